// The in-process shell session of the tests.
#include "ShellSession.h"

#include "shell/AddOnModule.h"
#include "shell/ElemEventQueue.h"
#include "shell/HostFunctions.h"
#include "shell/HostLayer.h"
#include "shell/ModulData.h"
#include "shell/ShellState.h"

#include <cstring>
#include <unistd.h>

using namespace hostkit;

extern "C" void GetExportedFuncAddrs(ExportRecord* record);
extern "C" HostResult SetImportedFuncAddrs(const HostFunctionTable* table);

int32_t FakeTree::FindIndexByGuid(const GUID& guid) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (std::memcmp(&nodes[i], &guid, sizeof guid) == 0)
            return int32_t(i);
    return -1;
}

bool FakeTree::FindGlobalIdByGuid(const GUID& guid, int32_t, CXString* globalId) const {
    int32_t i = FindIndexByGuid(guid);
    if (i < 0 || size_t(i) >= globalIds.size())
        return false;
    *globalId = globalIds[size_t(i)].c_str();
    return true;
}

ShellSession::ShellSession(int32_t appKind, int16_t versionIndex, int16_t release)
    : host_(std::make_unique<host::Host>()) {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    host_->Files().SetRoot(root_);
    host_->CurrentProject().app.kind = appKind;
    host_->CurrentProject().app.versionIndex = versionIndex;
    host_->CurrentProject().app.release = release;

    ResetNeighbourServices();
    ShellNeighbourServices& n = Neighbours();
    auto note = [this](const char* what) { log.push_back(what); };
    n.exportIfcFile = [this](const FilePathPair& t, const FilePathPair& s, bool from3D, bool xml, bool silent) {
        HostDatabaseInfo db{};
        HostGetCurrentDatabase(&db);
        exports_.push_back(ExportCall{t, s, from3D, xml, silent, db.type});
        log.push_back("export");
        return int32_t(kOk);
    };
    n.readIfcFile = [this](const FilePathPair&, int32_t, int32_t format) {
        log.push_back(format ? "read-xml" : "read-step");
        return readSucceeds;
    };
    n.closeIfcFileState = [note] { note("close-file-state"); };
    n.makeTreeViewerHolder = [this] {
        log.push_back("holder-made");
        return std::unique_ptr<ShellTreeViewerHolder>(new FakeHolder(log));
    };
    n.psetXmlFileCommand = [this](int32_t command, bool) {
        log.push_back("side-file-" + std::to_string(command));
        return true;
    };
    // The shell's own stores are really freed, so that no test hands its state to the next.
    ShellNeighbourServices least = n;
    n.deleteOptions = [note, least] {
        note("delete-options");
        least.deleteOptions();
    };
    n.deleteProjectStore = [note, least] {
        note("delete-store");
        least.deleteProjectStore();
    };
    n.ensureProjectStore = [note] { note("ensure-store"); };
    n.releaseProjectStoreRecord = [note] { note("release-store-record"); };
    n.saveProjectStore = [this](const FilePathPair* second) { log.push_back(second ? "save-store" : "save-store-0"); };
    n.reloadProjectStore = [note] { note("reload-store"); };
    n.replaceElemIfcDataStore = [note] { note("replace-data-store"); };
    n.deleteElemIfcDataStore = [note] { note("delete-data-store"); };
    n.elementCreated = [note](int32_t, const GUID&) { note("element-created"); };
    n.deleteLibPartUnIdIndex = [note] { note("delete-unid-index"); };
    n.updatePropertySetsFromIfcFile = [note] { note("update-psets"); };
    n.runOptionsDialogFromMenu = [note] { note("options-dialog"); };
    n.associateCoverings = [note] { note("associate-coverings"); };

    win::ModuleHandle module = RegisterAddOnResources("ifc2x2-shell-test");
    token_ = host_->AttachAddOn(module);
    host_->SetActiveAddOn(token_);
    InstallHostFunctionTable(nullptr, 0);
}

ShellSession::~ShellSession() {
    if (initialised_)
        FreeData();
    gShellFlags = ShellFlags{};
    DeleteElemEvents();
    DeleteTreeViewerHolder();
    ForgetCoshareStamp();
    ResetNeighbourServices();
    Neighbours().deleteOptions();
    Neighbours().deleteProjectStore();
    SetExtensionInitialised(false);
    InstallHostFunctionTable(nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

bool ShellSession::Start() {
    GetExportedFuncAddrs(&exports);
    SetImportedFuncAddrs(&host_->FunctionTable());
    description = HostAddOnDescription{};
    checkResult = reinterpret_cast<CheckEnvironmentFn>(exports.checkEnvironment)(&description);
    Record().developerId = description.developerId;
    Record().localId = description.localId;
    if (checkResult != 2)
        return false;
    registerResult = reinterpret_cast<RegisterInterfaceFn>(exports.registerInterface)();
    initializeResult = reinterpret_cast<InitializeFn>(exports.initialize)(token_);
    initialised_ = true;
    return initializeResult == kOk;
}

HostResult ShellSession::FreeData() {
    initialised_ = false;
    return reinterpret_cast<FreeDataFn>(exports.freeData)();
}

HostResult ShellSession::Save(int32_t fileType, int16_t view, const std::string& path, const char* second) {
    SaveHandlerFn handler = Record().SaveHandler(fileType);
    if (!handler)
        return kErrMissingService;
    HostFileLocation* location = HostNewLocation(path.c_str());
    HostFileRecord file{};
    file.fileTypeIndex = int16_t(fileType);
    file.viewKind = view;
    file.location = location;
    file.secondName = second;
    HostResult result = handler(&file);
    HostDisposeLocation(location);
    return result;
}

HostResult ShellSession::Command(HostCode code, int32_t version, HostCommandRequest* request, HostHandle params,
                                 int32_t silent) {
    CommandHandlerFn handler = Record().CommandHandler(code, version);
    return handler ? handler(request, params, silent) : kErrMissingService;
}

HostResult ShellSession::Menu(int32_t item) {
    MenuHandlerFn handler = Record().MenuHandler(32501);
    if (!handler)
        return kErrMissingService;
    HostMenuRecord menu{};
    menu.menuListId = 32501;
    menu.itemIndex = item;
    return handler(&menu);
}

HostResult ShellSession::Notify(int32_t kind, int32_t elemType, HostCode variation, const GUID& guid) {
    HostNotificationRecord note{};
    note.kind = kind;
    note.elemType = elemType;
    note.variation = variation;
    note.guid = guid;
    bool heard = false;
    auto it = Record().observers.find({elemType, variation});
    if (it != Record().observers.end()) {
        it->second(&note);
        heard = true;
    }
    if (kind == kNoteCreated && Record().newElementHandler) {
        Record().newElementHandler(&note);
        heard = true;
    }
    // Kinds without an element come through the new-element handler.
    if (!heard && Record().newElementHandler && kind != kNoteCreated) {
        Record().newElementHandler(&note);
        heard = true;
    }
    return heard ? kOk : kErrMissingService;
}

HostResult ShellSession::Event(int32_t code) {
    std::vector<ProjectEventHandlerFn> called;
    HostResult result = kErrMissingService;
    for (const auto& [mask, handler] : Record().projectEventHandlers) {
        if ((mask & code) == 0)
            continue;
        bool seen = false;
        for (ProjectEventHandlerFn h : called)
            seen = seen || h == handler;
        if (seen)
            continue;
        called.push_back(handler);
        result = handler(code);
    }
    return result;
}

FakeHolder* ShellSession::Holder() { return static_cast<FakeHolder*>(TreeViewerHolder()); }
FakeTree* ShellSession::Tree() { return Holder() ? Holder()->tree.get() : nullptr; }

bool ShellSession::Logged(const std::string& entry) const { return Count(entry) > 0; }

int ShellSession::Count(const std::string& entry) const {
    int n = 0;
    for (const std::string& e : log)
        n += e == entry ? 1 : 0;
    return n;
}

std::vector<std::string> ShellSession::Alerts() const {
    std::vector<std::string> texts;
    for (const auto& e : host_->UserInteraction().EventsOf("alert"))
        texts.push_back(e.text);
    return texts;
}

GUID AddElement(host::Host& host, int32_t type) {
    host::Element e;
    e.record.header.typeId = type;
    return host.CurrentProject().AddElement(std::move(e)).record.header.guid;
}
