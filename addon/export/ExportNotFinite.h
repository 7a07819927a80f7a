// The last guard before an export's model is written: elements that hold a number no file can hold are left out.
#pragma once

#include "edmkit/Types.h"

namespace exportrun {

// The guards of the export leave out what they look at (coordinates, quantities, property values); a number
// that passes them NaN or infinite would stop the whole file from being written. Before the write, the model
// is searched for instances holding one; for each, the elements that use it (walking up the instances that
// refer to it, up to an element, or through a property, quantity, type or material relation to the elements it
// relates) are named in the report with their entity and GlobalId and left out of the model with what only they
// use; their relations follow them. The referrer index is built only when such a value is found, so an export
// without one pays for one pass over the model's values.
// A value under an object that cannot go (the project, a site, building, storey or space, another object that
// is no product) costs that object only what it can lose: a property or quantity of its sets, a representation of
// its shape, an associated relation is left out, with a warning naming the object by entity, GlobalId and name.
// Answers false when a value such an object stands on is found (its placement, its own attributes, the project's
// representation context), or one no element takes with it: the object (or the value) is named with what holds
// the value, nothing is left out, and the write fails as it says. Called with the model open.
bool LeaveOutElementsNotFinite(SdaiModel model);

} // namespace exportrun
