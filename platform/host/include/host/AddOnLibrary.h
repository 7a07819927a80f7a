// Loading an add-on library into the host: dlopen, its exported protocol functions and its resource module.
#pragma once

#include "hostkit/HostApi.h"
#include "win/Resources.h"

#include <string>

namespace host {

class AddOnLibrary {
public:
    AddOnLibrary() = default;
    ~AddOnLibrary();
    AddOnLibrary(const AddOnLibrary&) = delete;
    AddOnLibrary& operator=(const AddOnLibrary&) = delete;

    // Loads the library; false with a reason when it is missing or is not an add-on.
    bool Load(const std::string& path, std::string& error);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }

    const std::string& Path() const { return path_; }
    hostkit::GetExportedFuncAddrsFn GetExportedFuncAddrs() const { return getExported_; }
    hostkit::SetImportedFuncAddrsFn SetImportedFuncAddrs() const { return setImported_; }
    // The resource module the library registered at load, kNoModule when it registered none.
    win::ModuleHandle ResourceModule() const { return resources_; }

    // The add-on library beside the running program (or named by IFC2X2_ADDON).
    static std::string DefaultPath();

    // For a program that ends after its one session (the command line): libraries loaded from now on stay
    // mapped after Unload (their entry points are no longer called) until the process ends. Unmapping them
    // just before the end gains nothing, and hides from the address sanitizer's leak checker what their
    // globals still hold, which it then reports as lost blocks of an unknown module, one slow look-up per
    // frame. A process that loads a library again after Unload (to start it afresh) leaves this off.
    static void KeepMappedUntilExit(bool keep);

private:
    void* handle_ = nullptr;
    std::string path_;
    hostkit::GetExportedFuncAddrsFn getExported_ = nullptr;
    hostkit::SetImportedFuncAddrsFn setImported_ = nullptr;
    win::ModuleHandle resources_ = win::kNoModule;
};

} // namespace host
