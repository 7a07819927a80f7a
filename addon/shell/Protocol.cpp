// The add-on protocol: the export record, the received host table and the frames of the four entry points.
#include "shell/EntryPoints.h"
#include "hostlayer/HostFunctions.h"

#include <cstring>

using namespace hostkit;

namespace {

// Until SetImportedFuncAddrs has run there is no host table to call through, so each of the four
// entry points fails before reaching its body. Here the failure answer is 0; the other three
// return kErrGeneral.
extern "C" int32_t CheckEnvironment(void* environmentRecord) {
    if (!g_hostTableReceived)
        return 0;
    return CheckEnvironmentBody(environmentRecord);
}

extern "C" HostResult RegisterInterface() {
    if (!g_hostTableReceived)
        return kErrGeneral;
    return RegisterInterfaceBody();
}

extern "C" HostResult Initialize(AddOnToken token) {
    if (!g_hostTableReceived)
        return kErrGeneral;
    // Stored before the body runs, so that the token is in place for whatever InitializeBody
    // calls.
    g_addOnToken = token;
    return InitializeBody();
}

extern "C" HostResult FreeData() {
    if (!g_hostTableReceived)
        return kErrGeneral;
    // The body runs while the token is still set; its result is kept across the reset.
    HostResult result = FreeDataBody();
    g_addOnToken = 0;
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void GetExportedFuncAddrs(ExportRecord* record) {
    if (!record)
        return;
    // Zeroing first leaves any field not assigned below at 0 or null.
    std::memset(record, 0, sizeof *record);
    record->interfaceVersion = kInterfaceVersion;
    record->checkEnvironment = reinterpret_cast<void*>(&CheckEnvironment);
    record->registerInterface = reinterpret_cast<void*>(&RegisterInterface);
    record->initialize = reinterpret_cast<void*>(&Initialize);
    record->freeData = reinterpret_cast<void*>(&FreeData);
    record->protocolValue = kProtocolValue;
}

extern "C" __attribute__((visibility("default"))) HostResult SetImportedFuncAddrs(const HostFunctionTable* table) {
    if (!table)
        return kErrBadParameter;
    // The table is copied, so the caller's pointer is not kept. The flag is raised after the copy,
    // so no entry point passes its check on an unfilled table.
    std::memcpy(&g_hostFunctionTable, table, sizeof g_hostFunctionTable);
    g_hostTableReceived = true;
    return kOk;
}
