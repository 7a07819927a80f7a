// dlopen-based loading of add-on libraries.
#include "host/AddOnLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

namespace {
// Read at each Load, so a change affects later loads only; a library that is already open keeps
// the mode it was opened with.
bool gKeepMapped = false;
} // namespace

void AddOnLibrary::KeepMappedUntilExit(bool keep) { gKeepMapped = keep; }

AddOnLibrary::~AddOnLibrary() { Unload(); }

// Unloads first, so after any failure the object holds no library and no entry points from an
// earlier one.
bool AddOnLibrary::Load(const std::string& path, std::string& error) {
    Unload();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "add-on library not found: " + path;
        return false;
    }
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    // dlopen searches the library directories for a name without a slash; the resolved path makes
    // it open the file just checked.
    path_ = ec ? path : canonical.string();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call. RTLD_NODELETE
    // leaves the code mapped after dlclose, so addresses into it stay valid.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | (gKeepMapped ? RTLD_NODELETE : 0));
    if (!handle_) {
        const char* why = dlerror();
        error = "cannot load add-on library " + path_ + ": " + (why ? why : "unknown reason");
        return false;
    }
    getExported_ = reinterpret_cast<hostkit::GetExportedFuncAddrsFn>(dlsym(handle_, "GetExportedFuncAddrs"));
    setImported_ = reinterpret_cast<hostkit::SetImportedFuncAddrsFn>(dlsym(handle_, "SetImportedFuncAddrs"));
    if (!getExported_ || !setImported_) {
        error = "not an add-on library (GetExportedFuncAddrs or SetImportedFuncAddrs missing): " + path_;
        Unload();
        return false;
    }
    resources_ = win::FindResourceModule(path_.c_str());
    return true;
}

void AddOnLibrary::Unload() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    getExported_ = nullptr;
    setImported_ = nullptr;
    resources_ = win::kNoModule;
}

// A non-empty environment value wins; otherwise /opt/bin/host gives /opt/bin/libifc2x2.so.
std::string AddOnLibrary::DefaultPath() {
    if (const char* env = std::getenv("IFC2X2_ADDON"); env && *env)
        return env;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "libifc2x2.so";
    return (self.parent_path() / "libifc2x2.so").string();
}

} // namespace host
