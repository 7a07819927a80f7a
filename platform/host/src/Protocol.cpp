// The add-on protocol from the host's side: loading, the entry points, registrations, installations and
// firing the installed handlers.
#include "host/Protocol.h"

#include "host/FileSystem.h"
#include "hostkit/Elements.h"
#include "win/Resources.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace host {

using namespace hostkit;

namespace {

// Load compares the CheckEnvironment answer with this value for equality, so 2 is the only answer
// that lets registration go on.
constexpr int32_t kAcceptEnvironment = 2;

// Looks the token up in the current host. The services below test the result for null before they
// touch the record, because the token comes from the add-on.
AddOnRecord* RecordOf(AddOnToken token) {
    Host& host = Host::Current();
    return host.AddOn(token);
}

// Marks the add-on the host calls into for the duration of a call.
class ActiveScope {
public:
    // SetActiveAddOn hands back the token that was active before, and keeping it is what makes
    // scopes nestable. When add-on A calls a command of add-on B, the active token goes from A to
    // B and back to A when the inner scope ends.
    ActiveScope(Host& host, AddOnToken token) : host_(host), previous_(host.SetActiveAddOn(token)) {}
    ~ActiveScope() { host_.SetActiveAddOn(previous_); }
    // A copy would restore the previous token a second time, possibly after another scope has set
    // its own.
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    Host& host_;
    AddOnToken previous_;
};

// Every entry point and handler is called inside a catch: an exception that escapes the add-on's C
// boundary is its fault, and the host survives it as a general exception answer.
template <typename Fn, typename... Args>
HostResult Guarded(Fn fn, Args... args) {
    try {
        // The handler's own answer passes through unchanged, so a caller can't tell a returned
        // kErrException from a caught exception.
        return fn(args...);
    } catch (...) {
        return kErrException;
    }
}

// Registration services.

HostResult RegisterFileType(AddOnToken token, int32_t index, const HostFileTypeRecord* type) {
    Host::Current().Enter(kSlotRegisterFileType);
    AddOnRecord* r = RecordOf(token);
    // The null tests come before *type->extension is read, so the order matters. Indices start at
    // 1, and an empty extension is refused while an empty name is accepted.
    if (!r || !type || !type->extension || !type->name || !*type->extension || index < 1)
        return kErrBadParameter;
    // The index identifies a file type within one add-on, so a second registration of index 1 by
    // the same add-on fails and the first stays as it was. Another add-on may use index 1 too,
    // since each record has its own list.
    for (const FileTypeRegistration& f : r->fileTypes)
        if (f.index == index)
            return kErrBadParameter;
    r->fileTypes.push_back(FileTypeRegistration{index, type->extension, type->name, type->fileTypeCode,
                                                type->creatorCode, type->icon, type->flags});
    return kOk;
}

HostResult RegisterMenu(AddOnToken token, int32_t menuListId, int32_t promptListId, int32_t position) {
    Host::Current().Enter(kSlotRegisterMenu);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    // Unlike file types and commands, menus are not checked for duplicates: registering the same
    // list twice leaves two entries.
    r->menus.push_back(MenuRegistration{menuListId, promptListId, position});
    return kOk;
}

HostResult RegisterAddOnCommand(AddOnToken token, HostCode command, int32_t version) {
    Host::Current().Enter(kSlotRegisterAddOnCommand);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    // Code and version together form the key. The same code with versions 1 and 2 gives two
    // registrations, and only an exact repeat is refused.
    for (const CommandRegistration& c : r->commands)
        if (c.code == command && c.version == version)
            return kErrBadParameter;
    r->commands.push_back(CommandRegistration{command, version});
    return kOk;
}

HostResult RegisterSettingsPanel(AddOnToken token, int32_t panelId, int32_t toolType, HostCode variation,
                                 int32_t icon, int32_t titleList, int32_t pageDialog) {
    Host::Current().Enter(kSlotRegisterSettingsPanel);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    r->panels.push_back(PanelRegistration{panelId, toolType, variation, icon, titleList, pageDialog});
    return kOk;
}

HostResult InstallSaveHandler(AddOnToken token, int32_t fileTypeIndex, SaveHandlerFn handler) {
    Host::Current().Enter(kSlotInstallSaveHandler);
    AddOnRecord* r = RecordOf(token);
    if (!r || fileTypeIndex < 1)
        return kErrBadParameter;
    // A null handler means uninstall, here and in the menu, command, observer and project event
    // services. Erasing an index that has no handler changes nothing and still answers kOk. The
    // index needn't be registered as a file type first.
    if (handler)
        r->saveHandlers[fileTypeIndex] = handler;
    else
        r->saveHandlers.erase(fileTypeIndex);
    return kOk;
}

HostResult InstallMenuHandler(AddOnToken token, int32_t menuListId, MenuHandlerFn handler) {
    Host::Current().Enter(kSlotInstallMenuHandler);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    if (handler)
        r->menuHandlers[menuListId] = handler;
    else
        r->menuHandlers.erase(menuListId);
    return kOk;
}

HostResult InstallCommandHandler(AddOnToken token, HostCode command, int32_t version, CommandHandlerFn handler) {
    Host::Current().Enter(kSlotInstallCommandHandler);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    // The handler is stored under the same code and version pair that Command and CallAddOnCommand
    // look up, so a handler for version 1 doesn't answer a call for version 2.
    if (handler)
        r->commandHandlers[{command, version}] = handler;
    else
        r->commandHandlers.erase({command, version});
    return kOk;
}

HostResult InstallElementObserver(AddOnToken token, int32_t elemType, HostCode variation,
                                  NotificationHandlerFn handler) {
    Host::Current().Enter(kSlotInstallElementObserver);
    AddOnRecord* r = RecordOf(token);
    // Element types run from 1 to kElemTypeMax inclusive, so 0 can't be used here as a wildcard
    // for all types.
    if (!r || elemType < 1 || elemType > kElemTypeMax)
        return kErrBadParameter;
    if (handler)
        r->observers[{elemType, variation}] = handler;
    else
        r->observers.erase({elemType, variation});
    return kOk;
}

HostResult InstallNewElementHandler(AddOnToken token, NotificationHandlerFn handler) {
    Host::Current().Enter(kSlotInstallNewElementHandler);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    // There is one slot per add-on: a later handler replaces the earlier one, and null clears it.
    r->newElementHandler = handler;
    return kOk;
}

HostResult InstallProjectEventHandler(AddOnToken token, int32_t mask, ProjectEventHandlerFn handler) {
    Host::Current().Enter(kSlotInstallProjectEventHandler);
    AddOnRecord* r = RecordOf(token);
    // A mask of 0 shares no bit with any event, so ProjectEvent could never reach such a handler.
    if (!r || mask == 0)
        return kErrBadParameter;
    // The whole mask is the key, not its single bits. Installing under mask 3 leaves a handler
    // under mask 1 in place, and a null handler removes only the entry with exactly that mask.
    if (handler)
        r->projectEventHandlers[mask] = handler;
    else
        r->projectEventHandlers.erase(mask);
    return kOk;
}

HostResult InstallPanelCallbacks(AddOnToken token, int32_t panelId, PanelCreateFn create, PanelDestroyFn destroy) {
    Host::Current().Enter(kSlotInstallPanelCallbacks);
    AddOnRecord* r = RecordOf(token);
    if (!r)
        return kErrBadParameter;
    // Callbacks are taken only for a panel already in the record, so RegisterSettingsPanel has to
    // come before this call. Either callback may be null; PanelCreate and PanelDestroy test for
    // that when they run.
    bool registered = false;
    for (const PanelRegistration& p : r->panels)
        registered = registered || p.panelId == panelId;
    if (!registered)
        return kErrBadParameter;
    r->panelCallbacks[panelId] = PanelCallbacks{create, destroy};
    return kOk;
}

HostResult CallAddOnCommand(AddOnToken, int32_t developerId, int32_t localId, HostCode command, int32_t version,
                            HostCommandRequest* request, HostHandle params) {
    Host& host = Host::Current();
    host.Enter(kSlotCallAddOnCommand);
    // The callee is found by its developer and local ids, which Load copies from the description
    // the add-on fills in CheckEnvironment. The caller's own token is not used.
    AddOnRecord* callee = host.AddOnById(developerId, localId);
    if (!callee)
        return kErrMissingService;
    CommandHandlerFn handler = callee->CommandHandler(command, version);
    if (!handler)
        return kErrMissingService;
    // The callee becomes the active add-on while its handler runs, and the caller is active again
    // once this returns. The last argument, 1, is the silent flag that Command passes as well.
    ActiveScope active(host, callee->token);
    return Guarded(handler, request, params, int32_t(1));
}

void SetApplicationMode(AddOnToken token, int32_t interactive) {
    Host::Current().Enter(kSlotSetApplicationMode);
    // The service has no result to report an unknown token with, so such a call is ignored. For a
    // known one the record keeps the number of calls and the latest value.
    if (AddOnRecord* r = RecordOf(token)) {
        ++r->applicationModeCalls;
        r->lastApplicationMode = interactive;
    }
}

// Lets a unique_ptr free what MakeLocation returns through DeleteLocation, on every way out of the
// function that holds it.
struct LocationDeleter {
    void operator()(HostFileLocation* l) const { DeleteLocation(l); }
};
using LocationPtr = std::unique_ptr<HostFileLocation, LocationDeleter>;

} // namespace

AddOnSession::AddOnSession(Host& host) : host_(host) {}

AddOnSession::~AddOnSession() { Unload(); }

// The record is looked up by token each time instead of being kept as a pointer. A token of 0
// means nothing is attached.
AddOnRecord* AddOnSession::Record() const { return token_ ? host_.AddOn(token_) : nullptr; }

// Returns false only when the library can't be loaded, hands over a bad export record or rejects
// the function table. An add-on that refuses the environment or fails in Initialize still counts
// as loaded, and the stage tells the difference.
bool AddOnSession::Load(const std::string& path, std::string& error) {
    Unload();
    if (!library_.Load(path, error))
        return false;
    // Zeroing first means that an entry the library doesn't fill in reads as null and is caught by
    // the test below.
    std::memset(&exports_, 0, sizeof exports_);
    library_.GetExportedFuncAddrs()(&exports_);
    if (exports_.interfaceVersion != kInterfaceVersion || !exports_.checkEnvironment ||
        !exports_.registerInterface || !exports_.initialize || !exports_.freeData) {
        error = "the add-on library " + library_.Path() + " hands over a bad export record";
        library_.Unload();
        return false;
    }
    // The add-on gets its token and record before any of its entry points run, since the
    // registration services it may call need both.
    token_ = host_.AttachAddOn(library_.ResourceModule());
    AddOnRecord& record = *host_.AddOn(token_);
    record.path = library_.Path();
    HostResult tableResult = library_.SetImportedFuncAddrs()(&host_.FunctionTable());
    if (tableResult != kOk) {
        error = "the add-on library " + library_.Path() + " did not take the host function table";
        // loaded_ is still false here, so Unload would return at once. The record and the library
        // are therefore released by hand, in the same order Unload uses.
        host_.DetachAddOn(token_);
        token_ = 0;
        library_.Unload();
        return false;
    }
    // From here on Unload does the full teardown, whichever stage the add-on reaches.
    loaded_ = true;
    ActiveScope active(host_, token_);

    std::memset(&description_, 0, sizeof description_);
    description_.hostVersion = host_.CurrentProject().app.versionIndex;
    auto check = reinterpret_cast<CheckEnvironmentFn>(exports_.checkEnvironment);
    checkEnvironmentResult = Guarded(check, static_cast<void*>(&description_));
    // The add-on writes into these fixed-size buffers, so the last byte is forced to zero before
    // they are read as C strings. A text that fills the buffer loses its last character.
    description_.name[sizeof description_.name - 1] = 0;
    description_.description[sizeof description_.description - 1] = 0;
    record.name = description_.name;
    record.description = description_.description;
    record.developerId = description_.developerId;
    record.localId = description_.localId;
    // A refusing add-on keeps its library and record, so its name and the answer stay available to
    // StageText. With an answer of 1, for example, neither RegisterInterface nor Initialize is
    // called, and Unload later skips FreeData.
    if (checkEnvironmentResult != kAcceptEnvironment) {
        stage_ = Stage::Refused;
        return true;
    }
    registerResult = Guarded(reinterpret_cast<RegisterInterfaceFn>(exports_.registerInterface));
    initializeResult = Guarded(reinterpret_cast<InitializeFn>(exports_.initialize), token_);
    // Only the Initialize answer decides the stage. registerResult is kept for inspection but
    // doesn't stop Initialize from being called.
    stage_ = initializeResult == kOk ? Stage::Running : Stage::Registered;
    return true;
}

void AddOnSession::Unload(bool callFreeData) {
    if (!loaded_)
        return;
    // FreeData also runs after a failed Initialize, because the add-on may already hold data by
    // then. A refused add-on never got that far and isn't asked.
    if (callFreeData && (stage_ == Stage::Running || stage_ == Stage::Registered)) {
        // The inner block ends the scope before DetachAddOn, so the previous add-on is active
        // again by the time this token goes away.
        ActiveScope active(host_, token_);
        freeDataResult = Guarded(reinterpret_cast<FreeDataFn>(exports_.freeData));
    }
    host_.DetachAddOn(token_);
    token_ = 0;
    // The library goes last, because FreeData and the installed handlers are code inside it.
    library_.Unload();
    loaded_ = false;
    stage_ = Stage::NotLoaded;
}

std::string AddOnSession::StageText() const {
    char code[16];
    switch (stage_) {
    case Stage::NotLoaded:
        return "not loaded";
    case Stage::Refused:
        return "refused to load (CheckEnvironment answered " + std::to_string(checkEnvironmentResult) + ")";
    case Stage::Registered:
        // Ten characters and the terminator fit in the 16 bytes. The cast shows negative results
        // as their bit pattern, so -1 reads 0xFFFFFFFF.
        std::snprintf(code, sizeof code, "0x%08X", unsigned(initializeResult));
        return std::string("registered, but Initialize failed (") + code + ")";
    case Stage::Running:
        return "running";
    }
    return "unknown";
}

HostResult AddOnSession::Save(int32_t fileTypeIndex, int16_t viewKind, const std::string& path,
                              const char* secondName) {
    AddOnRecord* r = Record();
    SaveHandlerFn handler = r && IsRunning() ? r->SaveHandler(fileTypeIndex) : nullptr;
    if (!handler)
        return kErrMissingService;
    // Held in a local so that the location outlives the handler call; the file record only borrows
    // the pointer, as it does secondName.
    LocationPtr location(MakeLocation(path));
    ActiveScope active(host_, token_);
    HostFileRecord file{};
    file.fileTypeIndex = int16_t(fileTypeIndex);
    file.viewKind = viewKind;
    file.location = location.get();
    file.secondName = secondName;
    return Guarded(handler, static_cast<const HostFileRecord*>(&file));
}

HostResult AddOnSession::Command(HostCode code, int32_t version, HostCommandRequest* request, HostHandle params,
                                 bool silent) {
    AddOnRecord* r = Record();
    CommandHandlerFn handler = r && IsRunning() ? r->CommandHandler(code, version) : nullptr;
    if (!handler)
        return kErrMissingService;
    ActiveScope active(host_, token_);
    return Guarded(handler, request, params, int32_t(silent ? 1 : 0));
}

// Wraps a path in a request and goes through Command with the silent flag off. The location is
// freed on return, so the handler may use it only during the call.
HostResult AddOnSession::OpenFileCommand(HostCode code, int32_t version, int16_t kind, const std::string& path) {
    LocationPtr location(MakeLocation(path));
    HostCommandRequest request{};
    request.requestKind = kind;
    request.location = location.get();
    return Command(code, version, &request, nullptr, false);
}

HostResult AddOnSession::Menu(int32_t menuListId, int32_t item) {
    AddOnRecord* r = Record();
    MenuHandlerFn handler = r && IsRunning() ? r->MenuHandler(menuListId) : nullptr;
    if (!handler)
        return kErrMissingService;
    ActiveScope active(host_, token_);
    HostMenuRecord menu{};
    menu.menuListId = menuListId;
    menu.itemIndex = item;
    return Guarded(handler, static_cast<const HostMenuRecord*>(&menu));
}

int32_t AddOnSession::PumpDialogs(int32_t maxRounds) {
    if (!Record() || !IsRunning())
        return 0;
    ActiveScope active(host_, token_);
    int32_t rounds = 0;
    // A pump that throws still counts as a round, so maxRounds bounds the loop even if an action
    // fails each time or keeps queueing new ones. With a limit of 5 and two rounds of work, the
    // result is 2.
    while (rounds < maxRounds && host_.Dialogs().HasPendingActions()) {
        try {
            host_.Dialogs().Pump();
        } catch (...) {
        }
        ++rounds;
    }
    return rounds;
}

// Delivers one notification to the observer for exactly this type and variation and, for a created
// element, to the new element handler as well. kErrMissingService means that nobody was there to
// hear it.
HostResult AddOnSession::Notify(int32_t kind, int32_t elemType, HostCode variation, const HostGuid& guid,
                                int32_t elemIndex) {
    AddOnRecord* r = Record();
    if (!r || !IsRunning())
        return kErrMissingService;
    ActiveScope active(host_, token_);
    HostNotificationRecord note{};
    note.kind = kind;
    note.elemType = elemType;
    note.variation = variation;
    note.elemIndex = elemIndex;
    note.guid = guid;
    bool heard = false;
    HostResult result = kOk;
    auto observer = r->observers.find({elemType, variation});
    if (observer != r->observers.end()) {
        result = Guarded(observer->second, static_cast<const HostNotificationRecord*>(&note));
        heard = true;
    }
    if (kind == kNoteCreated && r->newElementHandler) {
        HostResult second = Guarded(r->newElementHandler, static_cast<const HostNotificationRecord*>(&note));
        // Both handlers are called even if the observer fails, but the observer's answer takes
        // precedence when there was one.
        result = heard ? result : second;
        heard = true;
    }
    return heard ? result : kErrMissingService;
}

HostResult AddOnSession::ProjectEvent(int32_t eventCode) {
    AddOnRecord* r = Record();
    if (!r || !IsRunning())
        return kErrMissingService;
    ActiveScope active(host_, token_);
    // One call per handler, however many of its masks hold the event.
    std::vector<ProjectEventHandlerFn> called;
    HostResult result = kErrMissingService;
    for (const auto& [mask, handler] : r->projectEventHandlers) {
        // One shared bit is enough. With A under masks 1 and 3 and B under mask 4, event 1 calls A
        // once and leaves B alone, while event 5 calls A once and B once.
        if ((mask & eventCode) == 0)
            continue;
        bool seen = false;
        for (ProjectEventHandlerFn h : called)
            seen = seen || h == handler;
        if (seen)
            continue;
        called.push_back(handler);
        // Each call overwrites the result, so the caller sees the answer of the handler called
        // last, and kErrMissingService if no mask matched.
        result = Guarded(handler, eventCode);
    }
    return result;
}

// The three values go to the add-on's callback untouched. RunToolSettings passes the page handle,
// the tool type and the address of the page in them.
HostResult AddOnSession::PanelCreate(int32_t panelId, intptr_t a, intptr_t b, intptr_t c) {
    AddOnRecord* r = Record();
    if (!r || !IsRunning())
        return kErrMissingService;
    auto it = r->panelCallbacks.find(panelId);
    if (it == r->panelCallbacks.end() || !it->second.create)
        return kErrMissingService;
    ActiveScope active(host_, token_);
    return Guarded(it->second.create, panelId, a, b, c);
}

// Shows the settings page registered for a tool and returns what RunPanelPage reports on closing,
// or 0 if no panel matches. An empty variation accepts any panel of that tool type.
int32_t AddOnSession::RunToolSettings(int32_t toolType, std::optional<HostCode> variation, int32_t* panelShown) {
    AddOnRecord* r = Record();
    if (!r || !IsRunning())
        return 0;
    // The search doesn't stop at the first hit, so among several matching panels the one
    // registered last is shown.
    const PanelRegistration* panel = nullptr;
    for (const PanelRegistration& p : r->panels)
        if (p.toolType == toolType && (!variation || p.variation == *variation))
            panel = &p;
    if (!panel)
        return 0;
    // The id is copied because panel points into the record's vector, which would move if the
    // add-on registered another panel while the page is open.
    const int32_t panelId = panel->panelId;
    // Written only once a panel has been found, so the caller's variable keeps its old value when
    // the function returns 0 above.
    if (panelShown)
        *panelShown = panelId;
    ActiveScope active(host_, token_);
    // The page is described among the add-on's resources.
    win::ModuleHandle previous = win::SetActiveResourceModule(r->resourceModule);
    bool created = false;
    int32_t closing = RunPanelPage(host_, panel->pageDialog, toolType, [&](int32_t handle, HostPanelPage& page) {
        // The callback's success is both handed to RunPanelPage and remembered, so that
        // PanelDestroy below is called only for a panel that was really created.
        created = PanelCreate(panelId, handle, toolType, reinterpret_cast<intptr_t>(&page)) == kOk;
        return created;
    });
    win::SetActiveResourceModule(previous);
    if (created)
        PanelDestroy(panelId);
    return closing;
}

HostResult AddOnSession::PanelDestroy(int32_t panelId) {
    AddOnRecord* r = Record();
    if (!r || !IsRunning())
        return kErrMissingService;
    auto it = r->panelCallbacks.find(panelId);
    if (it == r->panelCallbacks.end() || !it->second.destroy)
        return kErrMissingService;
    ActiveScope active(host_, token_);
    return Guarded(it->second.destroy, panelId);
}

// The functions above are local to this source, so add-ons reach them only through the table that
// Load hands over. Each entry's function type has to match its service's signature, and its slot
// is the one the service itself passes to Enter. A new service needs both.
void InstallProtocolServices(HostFunctionTable& table) {
    PutService<RegisterFileTypeFn>(table, kSlotRegisterFileType, RegisterFileType);
    PutService<RegisterMenuFn>(table, kSlotRegisterMenu, RegisterMenu);
    PutService<RegisterAddOnCommandFn>(table, kSlotRegisterAddOnCommand, RegisterAddOnCommand);
    PutService<RegisterSettingsPanelFn>(table, kSlotRegisterSettingsPanel, RegisterSettingsPanel);
    PutService<InstallSaveHandlerFn>(table, kSlotInstallSaveHandler, InstallSaveHandler);
    PutService<InstallMenuHandlerFn>(table, kSlotInstallMenuHandler, InstallMenuHandler);
    PutService<InstallCommandHandlerFn>(table, kSlotInstallCommandHandler, InstallCommandHandler);
    PutService<InstallElementObserverFn>(table, kSlotInstallElementObserver, InstallElementObserver);
    PutService<InstallNewElementHandlerFn>(table, kSlotInstallNewElementHandler, InstallNewElementHandler);
    PutService<InstallProjectEventHandlerFn>(table, kSlotInstallProjectEventHandler, InstallProjectEventHandler);
    PutService<InstallPanelCallbacksFn>(table, kSlotInstallPanelCallbacks, InstallPanelCallbacks);
    PutService<CallAddOnCommandFn>(table, kSlotCallAddOnCommand, CallAddOnCommand);
    PutService<SetApplicationModeFn>(table, kSlotSetApplicationMode, SetApplicationMode);
}

} // namespace host
