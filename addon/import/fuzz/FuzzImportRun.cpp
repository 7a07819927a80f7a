// libFuzzer target of the whole import run: any bytes that the data manager reads as an IFC 2x2 STEP file are
// imported, as the command line imports them, into a fresh host project with one story. The run comes back; a
// file without exactly one IfcProject fails and leaves the project as it was; after an import that succeeded
// every root of the model holds a well-formed GlobalId that no other root holds.
#include "AddOnServices.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRoot.h"
#include "edm/EdmFolders.h"
#include "foundation/CXMessageLog.h"
#include "host/ProjectFile.h"
#include "import/ImportRun.h"
#include "psets/config/PsetSideFile.h"
#include "services/LeastServices.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/Diagnostics.h"
#include "shell/ElemTable.h"
#include "support/HostedAddOn.h"
#include "win/Credentials.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The hosted add-on with its services, data folder and host folders, made once per run.
struct Session {
    std::filesystem::path folder;
    services::LeastUserInterface ui;
    std::unique_ptr<HostedAddOn> addOn;
    Session() {
        folder =
            std::filesystem::temp_directory_path() / ("ifc2x2-fuzz-import-run-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        SetEdmAddOnDataFolder(folder / "data");
        SetEdmPreferencesFolder(folder / "prefs");
        win::SetCredentialFolder(folder / "credentials");
        addOn = std::make_unique<HostedAddOn>();
        InstallAddOnServices();
        services::Install(&ui);
        addOn->Host().Files().SetRoot(folder / "host");
        std::filesystem::create_directories(shell::TraceFolder());
    }
    ~Session() {
        addOn.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The host's project as it would be saved.
    std::string ProjectText() {
        const std::filesystem::path file = folder / "snapshot.json";
        std::string error;
        Check(host::SaveProject(file, addOn->Host().CurrentProject(), error), "the project saves");
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

bool IsWellFormedGlobalId(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    return text.size() == 22 && text[0] >= '0' && text[0] <= '3' &&
           text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    host::Project fresh;
    fresh.stories.push_back(host::Story{0, 1, "Story 1", 0.0, 3.0});
    fresh.nextStoryId = 2;
    session.addOn->Host().SetProject(std::move(fresh));
    const std::filesystem::path file = session.folder / "input.ifc";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(file.c_str(), false);
    if (!model) {
        CXIfcProjectStore::Free();
        gMessageLog.EndLine();
        session.addOn->Host().ClearReport();
        return 0;
    }
    IfcTypedAggregate<IfcProject_Hnd> projects;
    GetAllIfcProject(*model, projects);
    const int32_t projectCount = projects.GetMemberCount();
    const std::string before = session.ProjectText();
    ReloadLibraries(0);
    const bool imported = import::RunIfcImport(*model, false);
    ReloadLibraries(1);
    if (projectCount != 1) {
        Check(!imported, "a file without exactly one project fails");
        Check(session.ProjectText() == before,
              "a file without exactly one project leaves the project as it was");
    } else if (imported) {
        IfcTypedAggregate<IfcRoot_Hnd> roots;
        GetAllIfcRoot(*model, roots);
        std::unordered_set<std::string> seen;
        for (int32_t i = 0; i < roots.GetMemberCount(); ++i) {
            const IfcGloballyUniqueId id = roots[i].GetGlobalId();
            const std::string text = id.IsSet() == kIfcTrue && id.GetText() ? id.GetText() : "";
            Check(IsWellFormedGlobalId(text), "every root holds a well-formed GlobalId");
            Check(seen.insert(text).second, "no two roots hold one GlobalId");
        }
    }
    model->Close();
    // What the add-on keeps of a project goes with it, as when the host closes the project.
    PsetXmlFileCommand(3, 0);
    CXIfcProjectStore::Free();
    gMessageLog.EndLine();
    session.addOn->Host().ClearReport();
    return 0;
}
