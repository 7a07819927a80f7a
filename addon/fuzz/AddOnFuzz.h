// What the add-on's fuzz targets share: the add-on's code hosted once per run on a host whose root is a fresh
// temporary folder, and a check that stops the run with its reason.
#pragma once

#include "host/Host.h"
#include "support/HostedAddOn.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace addonfuzz {

inline void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The hosted add-on, made on first use and kept for the whole run (its folder is removed at exit).
inline HostedAddOn& Hosted() {
    static struct Session {
        HostedAddOn addOn;
        std::filesystem::path root;
        Session() {
            root = std::filesystem::temp_directory_path() / ("ifc2x2-fuzz-" + std::to_string(::getpid()));
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
            addOn.Host().Files().SetRoot(root);
        }
        ~Session() {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } session;
    return session.addOn;
}

inline host::Project& CurrentProject() { return Hosted().Host().CurrentProject(); }

// Forgets what a run left in the host's report, so that runs do not pile up memory (which would also make
// libFuzzer look for leaks after every run).
inline void EndRun() { Hosted().Host().ClearReport(); }

} // namespace addonfuzz
