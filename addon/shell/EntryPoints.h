// The bodies of the four entry points, called by the protocol frame once the host table has arrived.
#pragma once

#include "hostkit/HostApi.h"

int32_t CheckEnvironmentBody(void* environmentRecord);
hostkit::HostResult RegisterInterfaceBody();
hostkit::HostResult InitializeBody();
hostkit::HostResult FreeDataBody();
