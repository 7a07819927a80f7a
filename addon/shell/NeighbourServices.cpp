// The least bodies of the services that the subsystems above the shell provide: they keep the shell's
// handlers running end to end before those subsystems exist, doing nothing that could harm a project.
#include "shell/NeighbourServices.h"

#include "foundation/IFCXString.h"
#include "shell/CXDataContainer.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/HostLayer.h"
#include "shell/LibPartUnIdIndex.h"
#include "shell/UserData.h"

#include <cstring>

using namespace hostkit;

namespace {

// The tree browser's controller without the browser: it holds no tree and shows no dialog, so that the handlers
// that need a holder run through.
class LeastTreeViewerHolder : public ShellTreeViewerHolder {
public:
    ShellModelTree* GetTree() override { return nullptr; }
    bool Close() override { return false; }
    void Open() override {}
    void CommitAndClearPanels() override {}
    void LoadTreeFromProject() override {}
    void SaveTreeToProject(int32_t) override {}
};

void ShowAlert(int32_t kind, const char* text) {
    IFCXString button(MessageKind::Word, shell::kWordNoticed);
    HostAlert(kind, text ? text : "", nullptr, button.GetText(), nullptr, nullptr);
}

bool ChooseFolderWithHost(CXString& path, int32_t titleIndex) {
    IFCXString title(MessageKind::Word, titleIndex);
    HostFileLocation* location = HostNewLocation(path.GetText());
    if (!location)
        return false;
    bool chosen = HostChooseFolder(title.GetText(), location) == kOk;
    char buffer[1024];
    if (chosen && HostLocationPath(location, buffer, sizeof buffer))
        path = buffer;
    else
        chosen = false;
    HostDisposeLocation(location);
    return chosen;
}

// The IFC identity in the 52-byte header that the element record table puts before an element's user-data
// blocks; false when the element has none or it is not a header of a known writer.
bool ReadElemIfcHeaderFromUserData(int32_t, const GUID& guid, ElemIfcHeaderInfo* info) {
    CXUserData data(guid);
    HostHandle area = nullptr;
    if (data.GetRaw(nullptr, nullptr, &area) != kOk || !area) {
        MemHandle::Kill(&area);
        return false;
    }
    ElemUserDataHeader header{};
    bool ok = MemHandle::GetSize(area) >= int32_t(sizeof header);
    if (ok)
        std::memcpy(&header, *area, sizeof header);
    MemHandle::Kill(&area);
    ok = ok && (header.platformSign == kPlatformSignWin || header.platformSign == kPlatformSignMac ||
                header.platformSign == kPlatformSignMacIntel);
    if (!ok || !info)
        return ok;
    int32_t stepId = header.stepId;
    if (header.platformSign != kPlatformSignWin)
        HostConvertByteOrder(header.platformSign, &stepId, int32_t(sizeof stepId));
    info->instanceNumber = uint32_t(stepId);
    char globalId[sizeof header.globalId + 1] = {};
    std::memcpy(globalId, header.globalId, sizeof header.globalId);
    info->globalId = globalId;
    return true;
}

void FillLeastBodies(ShellNeighbourServices& s) {
    // No export run yet: nothing is written, and the host is told so.
    s.exportIfcFile = [](const FilePathPair&, const FilePathPair&, bool, bool, bool) { return int32_t(kErrGeneral); };
    s.readIfcFile = [](const FilePathPair&, int32_t, int32_t) { return false; };
    s.closeIfcFileState = [] {};
    s.updatePropertySetsFromIfcFile = [] {};
    s.traceInstanceInfo = [](int32_t) { return TraceInstanceInfo{}; };

    s.makeTreeViewerHolder = [] { return std::unique_ptr<ShellTreeViewerHolder>(new LeastTreeViewerHolder()); };
    s.makeSettingsPanel = [](int32_t) { return std::unique_ptr<ShellSettingsPanel>(); };
    s.alertError = [](const char* text) { ShowAlert(kAlertError, text); };
    s.alertWarning = [](const char* text) { ShowAlert(kAlertWarning, text); };
    s.askYesNo = [](const char* question) {
        return HostAlert(kAlertQuestion, question ? question : "", nullptr, "Yes", "No", nullptr) == 1;
    };
    s.chooseFolderDialog = ChooseFolderWithHost;
    s.runOptionsDialogFromMenu = [] {};
    s.runUpdatePropertySetDialog = [] {};
    s.runEdmMenuCommand = [](int32_t) {};
    s.appendMergeEntry = [](const CXString&, int32_t, const GUID&, uint32_t, uint32_t) {};
    s.appendMergePropertyEntry = [](const CXString&, int32_t) {};

    s.associateCoverings = [] {};
    s.runUsableAreaCommand = [] {};
    s.psetXmlFileCommand = [](int32_t, bool) { return true; };

    // The options, the project store and the library-part index are the shell's own (element records part).
    s.deleteOptions = [] { FreeIfcOptions(); };
    s.optionsLibraryPath = [] {
        CXString path;
        if (CXIfcOptions* options = CXIfcOptions::Get())
            options->GetLibraryPath(path);
        return path;
    };
    s.setOptionsLibraryPath = [](const CXString& path) {
        if (CXIfcOptions* options = CXIfcOptions::Get())
            options->SetLibraryPath(path);
    };
    s.optionsChooseLibraryFolder = [] { return false; };

    s.deleteProjectStore = [] { CXIfcProjectStore::Free(); };
    s.ensureProjectStore = [] { CXIfcProjectStore::InitRecords(true); };
    s.releaseProjectStoreRecord = [] { CXIfcProjectStore::DropRecords(); };
    s.saveProjectStore = [](const FilePathPair* second) {
        if (!second) {
            CXIfcProjectStore::Save(nullptr);
            return;
        }
        CXFileRecord file;
        file.name = second->name;
        file.path = second->path;
        CXIfcProjectStore::Save(&file);
    };
    s.reloadProjectStore = [] { CXIfcProjectStore::InitRecords(false); };

    s.replaceElemIfcDataStore = [] {
        FreeDataContainer();
        CreateDataContainer();
    };
    s.deleteElemIfcDataStore = [] { FreeDataContainer(); };
    s.elementCreated = [](int32_t, const GUID&) {};
    s.deleteLibPartUnIdIndex = [] { FreeLibPartUnIdIndex(); };
    s.readElemIfcHeader = ReadElemIfcHeaderFromUserData;
}

ShellNeighbourServices MakeLeastBodies() {
    ShellNeighbourServices s;
    FillLeastBodies(s);
    return s;
}

} // namespace

ShellNeighbourServices& Neighbours() {
    static ShellNeighbourServices services = MakeLeastBodies();
    return services;
}

void ResetNeighbourServices() {
    FillLeastBodies(Neighbours());
}
