// Load and unload of the add-on library: its resources join the platform's resource manager under the
// library's own path, and leave it at unload; the subsystems above the shell install their services.
#include "AddOnServices.h"

#include "binding/BindingStartup.h"
#include "hostlayer/AddOnModule.h"
#include "hostlayer/HostFunctions.h"
#include "services/Services.h"
#include "win/DebugOutput.h"
#include "win/WindowMessages.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

std::string LibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryPath), &info) && info.dli_fname) {
        std::error_code ec;
        std::filesystem::path canonical = std::filesystem::weakly_canonical(info.dli_fname, ec);
        return ec ? std::string(info.dli_fname) : canonical.string();
    }
    return "ifc2x2";
}

struct LibraryLifetime {
    LibraryLifetime() {
        // The add-on's file dialogs confirm a chosen name with this message: it must be known before one opens.
        fileNameOkMessage = win::RegisterWindowMessage("commdlg_FileNameOK");
        path = LibraryPath();
        RegisterAddOnResources(path.c_str());
        InstallAddOnServices();
        ReportUnfilledServices();
        InstallBindingServices();
    }
    ~LibraryLifetime() {
        UnregisterAddOnResources();
        if (g_addOnToken != 0) {
            std::string line = "Abnormal add-on termination (\"" + path + "\")\n";
            win::OutputDebugString(line.c_str());
            g_addOnToken = 0;
        }
    }
    std::string path;
    uint32_t fileNameOkMessage = 0;
};

LibraryLifetime g_lifetime;

} // namespace
