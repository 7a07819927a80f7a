// Entry point bodies: refuse to load until the shell is complete.
#include "shell/EntryPoints.h"

int32_t CheckEnvironmentBody(void*) { return 0; }
hostkit::HostResult RegisterInterfaceBody() { return hostkit::kErrGeneral; }
hostkit::HostResult InitializeBody() { return hostkit::kErrGeneral; }
hostkit::HostResult FreeDataBody() { return hostkit::kOk; }
