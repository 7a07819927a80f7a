// The host of one run, driven in-process: its folders under home, a project loaded and the add-on library of
// the build loaded up to Initialize; saves go through the add-on's file types.
//
// Once an add-on library was unloaded, what its process-wide caches held (the compiled schema, the registries)
// is no longer reachable from any loaded module and cannot be told from a leak: the test files that unload it
// answer the sanitizer's leak checker (__lsan_is_turned_off) with AddOnUnloaded().
#pragma once

#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/Protocol.h"
#include "host/Registry.h"
#include "hostkit/Environment.h"

#include <filesystem>
#include <string>
#include <utility>

namespace test_support {

// Set once an add-on library was unloaded in this process.
inline bool& AddOnUnloaded() {
    static bool unloaded = false;
    return unloaded;
}

class HostRun {
public:
    explicit HostRun(const std::filesystem::path& home) : session_(host_) { host_.Files().SetRoot(home); }
    ~HostRun() {
        session_.Unload();
        AddOnUnloaded() = true;
    }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    bool Start(const std::filesystem::path& project) {
        std::string error;
        host::Project loaded;
        if (!host::LoadProject(project, loaded, error))
            return false;
        host_.SetProject(std::move(loaded));
        host_.SetProjectFile(std::filesystem::absolute(project));
        host_.LoadProjectLibraries(error);
        if (!session_.Load(AddOnLibrary().string(), error) || !session_.IsRunning())
            return false;
        session_.ProjectEvent(hostkit::kEventOpen);
        return true;
    }
    // The host closes the open project (unless told not to, as a host may) and opens the given one.
    bool Reopen(const std::filesystem::path& project, bool closeFirst = true) {
        if (closeFirst)
            session_.ProjectEvent(hostkit::kEventClose);
        std::string error;
        host::Project loaded;
        if (!host::LoadProject(project, loaded, error))
            return false;
        host_.SetProject(std::move(loaded));
        host_.SetProjectFile(std::filesystem::absolute(project));
        session_.ProjectEvent(hostkit::kEventOpen);
        return true;
    }
    // Saves as the file's type ("ifc" or "ifcxml") from the floor plan.
    hostkit::HostResult Save(const std::filesystem::path& file, const char* extension = "ifc") {
        const host::FileTypeRegistration* type = session_.Record()->FileTypeByExtension(extension);
        if (!type)
            return hostkit::kErrGeneral;
        host_.CurrentProject().currentDatabase = hostkit::kDatabaseFloorPlan;
        return session_.Save(type->index, hostkit::kViewFloorPlan, file.string());
    }
    bool SaveProject(const std::filesystem::path& file) {
        std::string error;
        return host::SaveProject(file, host_.CurrentProject(), error);
    }
    host::Host& Host() { return host_; }

    static std::filesystem::path AddOnLibrary() {
        return std::filesystem::path(IFC2X2_BINARY_DIR) / "bin" / "libifc2x2.so";
    }

private:
    host::Host host_;
    host::AddOnSession session_;
};

} // namespace test_support
