// The toolkit call wrappers that find values no file can hold and leave instances out of a model, with the
// conventions of EdmWrappers.h (they are defined there, beside the other wrappers).
#pragma once

#include "edmkit/Types.h"

#include <vector>

// Leaves the instance out of its model with what only it referred to; a relation or other instance that referred
// to it and would be left without a required value goes with it. Label "EDMILeaveOutInstance".
bool EdmLeaveOutInstance(SdaiInstance instance);
// The instances referring to the instance, each once; empty after an error. Label "EDMIGetInstanceUsers".
std::vector<SdaiInstance> EdmGetInstanceUsers(SdaiInstance instance);
// The instances of the model holding an infinite or NaN real, which no file can hold; empty after an error.
// Label "EDMIGetNonFiniteInstances".
std::vector<SdaiInstance> EdmGetNonFiniteInstances(SdaiModel model);
