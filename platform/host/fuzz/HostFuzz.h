// What the host's fuzz targets share: a check that stops the run with its reason.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace hostfuzz {

inline void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace hostfuzz
