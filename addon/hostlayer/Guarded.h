// The guard of every host wrapper: a host call inside a catch-all, answering a neutral result when the host
// throws, so that no host exception crosses into the add-on's own code. Private to the host layer and the shell.
#pragma once

#include "hostlayer/HostFunctions.h"

namespace shellguard {

template <typename R, typename Call>
R Guarded(R neutral, Call call) {
    try {
        return call();
    } catch (...) {
        return neutral;
    }
}

template <typename Call>
void GuardedVoid(Call call) {
    try {
        call();
    } catch (...) {
    }
}

// A host service that answers a result code: kErrMissingService for an empty slot, -1 when the host throws.
template <typename Fn, typename... Args>
hostkit::HostResult GuardedResult(hostkit::HostSlot slot, Args... args) {
    return Guarded<hostkit::HostResult>(-1, [&] { return CallHost<Fn>(slot, hostkit::kErrMissingService, args...); });
}

} // namespace shellguard
