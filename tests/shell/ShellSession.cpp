// The in-process shell session of the tests.
#include "ShellSession.h"

#include "hostlayer/AddOnModule.h"
#include "shell/ElemEventQueue.h"
#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ModulData.h"
#include "shell/ShellState.h"

#include <cstring>
#include <stdexcept>
#include <unistd.h>

using namespace hostkit;

// Plays the host's part towards the add-on's entry points, so that tests can drive the shell in
// their own process. The constructor sets up a simulated host on a temporary folder and installs
// recording services; Start then goes through the loading handshake. After it, Save, Command,
// Menu, Notify and Event look up the handlers registered with the host and call them directly.
// What the shell asks of the services ends up in the session's log, which Logged and Count search.
// Much of the shell's state is process-wide, so the destructor has to reset it for the next
// session.
extern "C" void GetExportedFuncAddrs(ExportRecord* record);
extern "C" HostResult SetImportedFuncAddrs(const HostFunctionTable* table);

// Compares the GUIDs byte by byte and answers the position of the first match, or -1.
// FindGlobalIdByGuid uses that position as an index.
int32_t FakeTree::FindIndexByGuid(const GUID& guid) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (std::memcmp(&nodes[i], &guid, sizeof guid) == 0)
            return int32_t(i);
    return -1;
}

// The GlobalIds run parallel to the nodes: entry i belongs to node i. The list may be shorter than
// the nodes; a node without an entry answers false and leaves the output untouched.
bool FakeTree::FindGlobalIdByGuid(const GUID& guid, int32_t, CXString* globalId) const {
    int32_t i = FindIndexByGuid(guid);
    if (i < 0 || size_t(i) >= globalIds.size())
        return false;
    *globalId = globalIds[size_t(i)].c_str();
    return true;
}

HostResult RecordingRuns::Export(const services::ExportRequest& request) {
    // The hook runs before anything is recorded, so a test can look at the shell's state at the
    // moment of the call.
    if (before)
        before("export");
    HostDatabaseInfo db{};
    // The database is read during the call, so the record tells which one was current when the
    // shell exported, even if the shell switches back afterwards.
    HostGetCurrentDatabase(&db);
    s_.exports_.push_back(ExportCall{request.target, request.second,
                                     request.source == services::ExportSource::Window3D,
                                     request.format == services::FileFormat::IfcXml, request.silent, db.type});
    s_.log.push_back("export");
    return kOk;
}

bool RecordingRuns::Import(const services::ImportRequest& request) {
    if (before)
        before("import");
    // A merge leaves two entries, "merge" and then the read; other modes leave the read alone. The
    // answer is whatever the test set in readSucceeds.
    if (request.mode == services::ImportMode::Merge)
        s_.log.push_back("merge");
    s_.log.push_back(request.format == services::FileFormat::IfcXml ? "read-xml" : "read-step");
    return s_.readSucceeds;
}

void RecordingRuns::CloseFileState() {
    if (before)
        before("close");
    s_.log.push_back("close-file-state");
}
void RecordingRuns::UpdatePropertySetsFromFile() { s_.log.push_back("update-psets"); }

std::unique_ptr<ShellTreeViewerHolder> RecordingUi::MakeTreeViewerHolder() {
    if (makeNoHolder)
        return nullptr;
    s_.log.push_back("holder-made");
    return std::make_unique<FakeHolder>(s_.log);
}

void RecordingUi::RunOptionsDialog() { s_.log.push_back("options-dialog"); }

bool RecordingSideFile::Run(services::SideFileCommand command) {
    // Throws before logging, so a failed Delete leaves no entry.
    if (throwOnDelete && command == services::SideFileCommand::Delete)
        throw std::runtime_error("side file");
    s_.log.push_back("side-file-" + std::to_string(int(command)));
    return true;
}

void RecordingElements::AssociateCoverings() { s_.log.push_back("associate-coverings"); }

ShellSession::ShellSession(int32_t appKind, int16_t versionIndex, int16_t release)
    : host_(std::make_unique<host::Host>()) {
    static int counter = 0;
    // The process id and the counter keep sessions apart, between processes running side by side
    // and within one. Leftovers under the same name are cleared first.
    root_ = std::filesystem::temp_directory_path() /
            ("shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    host_->Files().SetRoot(root_);
    host_->CurrentProject().app.kind = appKind;
    host_->CurrentProject().app.versionIndex = versionIndex;
    host_->CurrentProject().app.release = release;

    services::UninstallAll();
    services::Install(&runs);
    services::Install(&ui);
    services::Install(&sideFile);
    services::Install(&elements);

    win::ModuleHandle module = RegisterAddOnResources("ifc2x2-shell-test");
    token_ = host_->AttachAddOn(module);
    host_->SetActiveAddOn(token_);
    // No host function table is in place until Start hands one over.
    InstallHostFunctionTable(nullptr, 0);
}

ShellSession::~ShellSession() {
    // Frees only if Start got as far as initialising and the test has not called FreeData itself.
    // It comes first because the add-on's clean-up may still need the services and function table
    // removed below.
    if (initialised_)
        FreeData();
    gShellFlags = ShellFlags{};
    DeleteElemEvents();
    DeleteTreeViewerHolder();
    ForgetCoshareStamp();
    services::UninstallAll();
    // The shell's own stores are really freed, so that no test hands its state to the next.
    FreeIfcOptions();
    CXIfcProjectStore::Free();
    SetExtensionInitialised(false);
    InstallHostFunctionTable(nullptr, 0);
    // With an error code the removal reports failure without throwing, which a destructor must not
    // let out.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

bool ShellSession::Start() {
    // The entry points are called through the addresses filled in here, so this has to come before
    // every call below, and before FreeData.
    GetExportedFuncAddrs(&exports);
    SetImportedFuncAddrs(&host_->FunctionTable());
    description = HostAddOnDescription{};
    checkResult = reinterpret_cast<CheckEnvironmentFn>(exports.checkEnvironment)(&description);
    // The ids the add-on gave in its description are copied to the host's record of it before it
    // registers anything.
    Record().developerId = description.developerId;
    Record().localId = description.localId;
    // Only the answer 2 lets loading go on. With any other, nothing is registered and initialised_
    // stays unset, so the destructor skips FreeData.
    if (checkResult != 2)
        return false;
    registerResult = reinterpret_cast<RegisterInterfaceFn>(exports.registerInterface)();
    initializeResult = reinterpret_cast<InitializeFn>(exports.initialize)(token_);
    // Set even when initialize reports an error, so that the destructor still frees what was set
    // up.
    initialised_ = true;
    return initializeResult == kOk;
}

HostResult ShellSession::FreeData() {
    // Cleared before the call, so the destructor does not free a second time.
    initialised_ = false;
    return reinterpret_cast<FreeDataFn>(exports.freeData)();
}

HostResult ShellSession::Save(int32_t fileType, int16_t view, const std::string& path, const char* second) {
    SaveHandlerFn handler = Record().SaveHandler(fileType);
    if (!handler)
        return kErrMissingService;
    // The location belongs to this function: the handler only borrows it for the call, and it is
    // disposed of once the result is held.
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
    // Observers are found by the exact pair of element type and variation. A created element goes
    // to the new-element handler as well, so one note can reach both; other kinds go there only
    // when no observer heard them. The handlers' own results are not passed on.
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
    // A handler registered under several masks is called once per event: for code 4, masks 4 and 6
    // both match, but the same handler runs only the first time. With several handlers the result
    // of the last one called is answered.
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

// The cast relies on the holder having been made by RecordingUi, which makes only FakeHolder
// objects.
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
    e.Record().header.typeId = type;
    // The GUID is read from the stored element, since e has been moved from.
    return host.CurrentProject().AddElement(std::move(e)).Record().header.guid;
}
