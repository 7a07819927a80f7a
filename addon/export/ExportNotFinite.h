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
// Answers false when a value no element can take with it is found (a project, site, building or storey, or an
// instance no element uses): it is reported, nothing is left out, and the write fails as it says. Called with
// the model open.
bool LeaveOutElementsNotFinite(SdaiModel model);

} // namespace exportrun
