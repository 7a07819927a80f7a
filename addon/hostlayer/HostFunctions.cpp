// Storage of the received host function table and the add-on token.
#include "hostlayer/HostFunctions.h"

#include <cstring>

// Holds the one copy of the host's function table through which CallHost reaches a service;
// installing null empties the slots, so that later calls answer their missing value.
hostkit::HostFunctionTable g_hostFunctionTable{};
bool g_hostTableReceived = false;
hostkit::AddOnToken g_addOnToken = 0;
uint32_t g_hostNotFiniteRefusals = 0;

void InstallHostFunctionTable(const hostkit::HostFunctionTable* table, hostkit::AddOnToken token) {
    if (table) {
        std::memcpy(&g_hostFunctionTable, table, sizeof g_hostFunctionTable);
        g_hostTableReceived = true;
    } else {
        g_hostFunctionTable = hostkit::HostFunctionTable{};
        g_hostTableReceived = false;
    }
    g_addOnToken = token;
}
