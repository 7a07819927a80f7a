// Private to the host: library-part parameters between stored form and the handles add-ons receive.
#pragma once

#include "host/Project.h"

#include <vector>

namespace host {

// A new handle of HostLibPartParam items, each array in a new handle of its own; null when memory fails
// (nothing is left allocated then).
hostkit::HostHandle HandleFromParams(const std::vector<StoredParam>& params);
// The items of a handle, each array's bytes copied out of its handle.
std::vector<StoredParam> ParamsFromHandle(hostkit::HostHandle params);
// Releases a parameter handle and the array handles its items hold.
void FreeParamHandle(hostkit::HostHandle params);

} // namespace host
