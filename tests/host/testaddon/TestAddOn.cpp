// A small add-on for testing the host's side of the protocol end to end: it registers the two file types,
// the menu and the import command that the real add-on registers, and a settings panel; installs handlers
// for all of them and reports what it is asked.
//
// Built twice: as an add-on that accepts the environment and, with TEST_ADDON_REFUSE, as one that refuses.
#include "hostkit/Elements.h"
#include "hostkit/Environment.h"
#include "hostkit/HostApi.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace hostkit;

namespace {

// Reports what the host asks of it, calling back through a copied table of host functions.
// SetImportedFuncAddrs has to fill that table first: until g_received is set, CheckEnvironment
// answers 0 and RegisterInterface, Initialize and FreeData answer kErrGeneral. Initialize then
// stores the token that the handlers pass with their service calls. The handlers are installed
// under the same numbers that RegisterInterface registers (file types 1 and 2, menu 32501, command
// IFCI, panel 301), so the two lists have to change together.
HostFunctionTable g_table{};
bool g_received = false;
AddOnToken g_token = 0;

// Fn must be the signature that belongs to the slot, as the cast checks nothing. An empty slot
// gives a null pointer.
template <typename Fn>
Fn Service(HostSlot slot) {
    return reinterpret_cast<Fn>(g_table.slot[slot]);
}

void Report(const std::string& text) {
    // With an empty slot the text is dropped silently, so callers need no test of their own.
    if (auto fn = Service<WriteReportFn>(kSlotWriteReport))
        fn(g_token, text.c_str(), 0, 0);
}

int32_t ApplicationKind() {
    HostAppInfo info{};
    auto request = Service<EnvRequestFn>(kSlotEnvRequestB);
    // The host writes its answer into info, so kind is read only after kOk; an empty slot or a
    // failed request gives -1.
    if (!request || request(g_token, MakeCode("APPL"), &info, 0, 0) != kOk)
        return -1;
    return info.kind;
}

HostResult SaveHandler(const HostFileRecord* file) {
    char path[1024] = {};
    if (Service<LocationToPathFn>(kSlotLocationToPath)(g_token, file->location, path, sizeof path) != kOk)
        return kErrBadParameter;
    // Mode "w" empties an existing file, so a second save to the same path replaces the first.
    FILE* out = std::fopen(path, "w");
    if (!out)
        return kErrGeneral;
    int32_t walls = Service<GetElemCountFn>(kSlotGetElemCount)(g_token, kElemWall);
    std::fprintf(out, "type %d view %d walls %d\n", file->fileTypeIndex, file->viewKind, walls);
    std::fclose(out);
    Report("saved " + std::string(path) + "\n");
    return kOk;
}

HostResult CommandHandler(HostCommandRequest* request, HostHandle params, int32_t silent) {
    // A null request counts as kind 1, the opening of a file, unless params says otherwise below.
    int kind = request ? request->requestKind : 1;
    // A handle points to the block's pointer, so both levels are tested. The block must hold at
    // least two bytes; its leading 16-bit number overrides the request's kind.
    if (params && *params) {
        int16_t first;
        std::memcpy(&first, *params, sizeof first);
        kind = first;
    }
    Report("command kind " + std::to_string(kind) + (silent ? " silent" : "") + "\n");
    if (kind == 1) {
        // Opening a file creates one wall from the defaults.
        HostElemRecord wall{};
        wall.header.typeId = kElemWall;
        if (Service<GetElemDefaultsFn>(kSlotGetElemDefaults)(g_token, &wall, nullptr) != kOk)
            return kErrGeneral;
        // Only the end's x is set; the begin and all other values stay as the defaults gave them.
        wall.wall.end[0] = 4.0;
        return Service<CreateElementFn>(kSlotCreateElement)(g_token, &wall, nullptr);
    }
    // The report is already written here, so a command answered with an error still shows up in
    // it.
    return kind == 2 ? kErrGeneral : -1;
}

// A long run as the real add-on shows it: the bar in percent, the count under it.
void CountWithProgress(int32_t total) {
    auto text = Service<ProgressTextFn>(kSlotProgressText);
    auto value = Service<ProgressValueFn>(kSlotProgressValue);
    // Opening comes last in the test, so a missing text or value function returns before a
    // progress display is opened that nothing would close.
    if (!text || !value || Service<ProgressOpenFn>(kSlotProgressOpen)(g_token, "Counting", 1) != kOk)
        return;
    Service<ProgressPhaseFn>(kSlotProgressPhase)(g_token, "Items", 100);
    for (int32_t k = 0; k <= total; ++k) {
        text(g_token, (std::to_string(k) + "/" + std::to_string(total)).c_str());
        // The product is widened to 64 bits because k * 100 leaves the 32-bit range from k =
        // 21474837. With a total of 1000, k = 999 gives 99 and the inclusive last step gives 100.
        // The total must not be 0, as k = 0 is still divided by it.
        value(g_token, int32_t(int64_t(k) * 100 / total));
    }
    Service<ProgressCloseFn>(kSlotProgressClose)(g_token);
}

HostResult MenuHandler(const HostMenuRecord* menu) {
    Report("menu " + std::to_string(menu->menuListId) + " item " + std::to_string(menu->itemIndex) + "\n");
    if (menu->itemIndex == 4)
        CountWithProgress(1000);
    // The alert is answered before this second line is reported, so the menu line above comes
    // first and the answer follows it.
    if (menu->itemIndex == 5)
        Report("answered " + std::to_string(Service<AlertFn>(kSlotAlert)(g_token, kAlertQuestion, "Go on?", "", "", "", "")) + "\n");
    return kOk;
}

HostResult Observer(const HostNotificationRecord* note) {
    Report("observed kind " + std::to_string(note->kind) + " type " + std::to_string(note->elemType) + "\n");
    return kOk;
}

HostResult NewElement(const HostNotificationRecord* note) {
    Report("new element type " + std::to_string(note->elemType) + "\n");
    return kOk;
}

HostResult ProjectEvent(int32_t code) {
    Report("event " + std::to_string(code) + "\n");
    return kOk;
}

int32_t PageEvent(int32_t, int32_t event, int32_t item, intptr_t) {
    Report("page event " + std::to_string(event) + " item " + std::to_string(item) + "\n");
    return 0;
}

HostResult PanelCreate(int32_t panelId, intptr_t dialog, intptr_t toolType, intptr_t page) {
    Report("panel " + std::to_string(panelId) + " created\n");
    // In a tool's settings dialog: the page's procedure.
    if (auto* record = reinterpret_cast<HostPanelPage*>(page)) {
        Report("page on dialog " + std::string(dialog > 0 ? "yes" : "no") + " for type " + std::to_string(toolType) +
               "\n");
        // Events of the page reach PageEvent only through this pointer; with a null page just the
        // panel's creation is reported.
        record->callback = PageEvent;
        record->userData = 0;
    }
    return kOk;
}

HostResult PanelDestroy(int32_t panelId) {
    Report("panel " + std::to_string(panelId) + " destroyed\n");
    return kOk;
}

extern "C" int32_t CheckEnvironment(void* record) {
    if (!g_received)
        return 0;
    auto* description = static_cast<HostAddOnDescription*>(record);
    // The size bound cuts a text too long for its field and still ends it with a zero.
    std::snprintf(description->name, sizeof description->name, "Test Add-On");
    std::snprintf(description->description, sizeof description->description, "Exercises the host protocol.");
    description->developerId = 7;
    description->localId = 99;
#ifdef TEST_ADDON_REFUSE
    // The refusal comes after the description is filled in, so the host has the name and ids in
    // both builds.
    return 0;
#else
    return 2;
#endif
}

extern "C" HostResult RegisterInterface() {
    if (!g_received)
        return kErrGeneral;
    // In a host of another kind nothing is registered, yet the answer is kOk.
    if (ApplicationKind() != kAppInteractive)
        return kOk;
    HostFileTypeRecord step{"ifc", "TEST_FILE", MakeCode("TEXT"), MakeCode("TSTA"), 32500, 8};
    HostFileTypeRecord xml{"ifcxml", "TEST_XML", MakeCode("TEXT"), MakeCode("TSTA"), 32500, 8};
    HostResult result = Service<RegisterFileTypeFn>(kSlotRegisterFileType)(g_token, 1, &step);
    // Or-ing the results lets the later calls run after a failure; the combined value may match no
    // single error code.
    result |= Service<RegisterFileTypeFn>(kSlotRegisterFileType)(g_token, 2, &xml);
    result |= Service<RegisterMenuFn>(kSlotRegisterMenu)(g_token, 32501, 32502, 5);
    result |= Service<RegisterAddOnCommandFn>(kSlotRegisterAddOnCommand)(g_token, MakeCode("IFCI"), 1);
    result |= Service<RegisterSettingsPanelFn>(kSlotRegisterSettingsPanel)(g_token, 301, 1, 0, 32601, 151, 32426);
    return result;
}

extern "C" HostResult Initialize(AddOnToken token) {
    if (!g_received)
        return kErrGeneral;
    // Stored before the first service call below, as each of them passes g_token.
    g_token = token;
    HostResult result = Service<InstallSaveHandlerFn>(kSlotInstallSaveHandler)(g_token, 1, SaveHandler);
    result |= Service<InstallSaveHandlerFn>(kSlotInstallSaveHandler)(g_token, 2, SaveHandler);
    // The save handlers are installed for every kind of host, the rest only for an interactive
    // one.
    if (ApplicationKind() != kAppInteractive)
        return result;
    result |= Service<InstallMenuHandlerFn>(kSlotInstallMenuHandler)(g_token, 32501, MenuHandler);
    result |= Service<InstallCommandHandlerFn>(kSlotInstallCommandHandler)(g_token, MakeCode("IFCI"), 1,
                                                                             CommandHandler);
    result |= Service<InstallElementObserverFn>(kSlotInstallElementObserver)(g_token, kElemWall, 0, Observer);
    result |= Service<InstallNewElementHandlerFn>(kSlotInstallNewElementHandler)(g_token, NewElement);
    result |= Service<InstallProjectEventHandlerFn>(kSlotInstallProjectEventHandler)(g_token, 1023, ProjectEvent);
    result |= Service<InstallPanelCallbacksFn>(kSlotInstallPanelCallbacks)(g_token, 301, PanelCreate, PanelDestroy);
    return result;
}

extern "C" HostResult FreeData() {
    if (!g_received)
        return kErrGeneral;
    // Reported before the token is cleared, because Report passes it to the host.
    Report("freed\n");
    g_token = 0;
    return kOk;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void GetExportedFuncAddrs(ExportRecord* record) {
    // Clears the whole record, so a field not set below reads as zero.
    std::memset(record, 0, sizeof *record);
    record->interfaceVersion = kInterfaceVersion;
    // The four functions have internal linkage in the unnamed namespace, so the host reaches them
    // only by these addresses.
    record->checkEnvironment = reinterpret_cast<void*>(&CheckEnvironment);
    record->registerInterface = reinterpret_cast<void*>(&RegisterInterface);
    record->initialize = reinterpret_cast<void*>(&Initialize);
    record->freeData = reinterpret_cast<void*>(&FreeData);
    record->protocolValue = kProtocolValue;
}

extern "C" __attribute__((visibility("default"))) HostResult SetImportedFuncAddrs(const HostFunctionTable* table) {
    if (!table)
        return kErrBadParameter;
    // The whole table is copied, so the caller's need not outlive this call. A null table returns
    // earlier and leaves the former state as it was.
    std::memcpy(&g_table, table, sizeof g_table);
    g_received = true;
    return kOk;
}
