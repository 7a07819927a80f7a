// The received host function table, the add-on token and the stub call through a slot.
#pragma once

#include "hostkit/HostApi.h"

#include <cstdint>
#include <type_traits>

// The copy of the host's table (SetImportedFuncAddrs), whether it arrived, and the token of Initialize.
extern hostkit::HostFunctionTable g_hostFunctionTable;
extern bool g_hostTableReceived;
extern hostkit::AddOnToken g_addOnToken;

// The service in a slot, or null when the slot is empty.
template <typename Fn>
inline Fn HostService(hostkit::HostSlot slot) {
    return reinterpret_cast<Fn>(g_hostFunctionTable.slot[slot]);
}

// How many times the host refused a number that is not finite (kErrNotFinite) since the add-on was loaded.
extern uint32_t g_hostNotFiniteRefusals;

// The stub of a host service: calls the slot's service with the token first, or answers 'missing' when the
// slot is empty (kErrMissingService for services that answer a host result, null for pointers).
template <typename Fn, typename R, typename... Args>
inline R CallHost(hostkit::HostSlot slot, R missing, Args... args) {
    Fn fn = HostService<Fn>(slot);
    if (!fn)
        return missing;
    if constexpr (std::is_same_v<R, hostkit::HostResult>) {
        const R result = fn(g_addOnToken, args...);
        if (result == hostkit::kErrNotFinite)
            ++g_hostNotFiniteRefusals;
        return result;
    } else {
        return fn(g_addOnToken, args...);
    }
}

// The stub of a host service without result: does nothing when the slot is empty.
template <typename Fn, typename... Args>
inline void CallHostVoid(hostkit::HostSlot slot, Args... args) {
    if (Fn fn = HostService<Fn>(slot))
        fn(g_addOnToken, args...);
}

// Installs a table and token directly, as the protocol does; used by tests that run the add-on's code in-process.
void InstallHostFunctionTable(const hostkit::HostFunctionTable* table, hostkit::AddOnToken token);
