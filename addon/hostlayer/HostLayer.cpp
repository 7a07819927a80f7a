// Guarded wrappers of the host's foundation services.
#include "hostlayer/HostLayer.h"

#include "hostlayer/AddOnModule.h"
#include "hostlayer/Guarded.h"
#include "hostlayer/HostFunctions.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"
#include "hostkit/Listing.h"

#include <climits>
#include <cmath>
#include <cstring>

using namespace hostkit;

namespace {

// Turns requests of the add-on into calls through the host's function table, with a guard that
// makes a neutral answer of an empty slot or a thrown exception. The wrappers run from resource
// texts and memory blocks through environment requests to elements, attributes, library parts,
// stored data and user interaction. Two counters of state live here: this flag, which has to be
// set before resource texts can be read, and g_libraryChanges, which the library wrappers raise.
// Blocks made here for a caller are the caller's to release, through MemHandle::Kill or the
// matching dispose wrapper.
bool g_extensionInitialised = false;

constexpr int32_t kReportPiece = 255;

using shellguard::Guarded;
using shellguard::GuardedResult;
using shellguard::GuardedVoid;

// Copies at most size - 1 characters and adds an ending zero, cutting a longer text: with size 5,
// "Warning" becomes "Warn". A null buffer or a size below 1 writes nothing; text must not be null.
void CopyBounded(char* buffer, const char* text, int32_t size) {
    if (!buffer || size <= 0)
        return;
    size_t n = std::strlen(text);
    if (n >= size_t(size))
        n = size_t(size) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Shared path of GetLocStr and GetFixStr, which differ in slot and warning texts. The caller gets
// its own buffer back, so the call can stand inside an expression. Null comes back for a null
// buffer only; a failure shows as a warning in place of the wanted text.
char* GetResourceString(HostSlot slot, char* buffer, int32_t listId, int32_t item, int32_t size,
                        const char* failedText, const char* notInitedText) {
    if (!buffer)
        return nullptr;
    if (size > 0)
        buffer[0] = 0;
    if (!g_extensionInitialised) {
        CopyBounded(buffer, notInitedText, size);
        return buffer;
    }
    // The add-on's own resource module has to be active while the host looks the text up. The
    // guard around the call keeps a throwing host from skipping the reset that follows, which
    // would leave the add-on's module active.
    int32_t previous = UseOwnResModule();
    int32_t ok = Guarded<int32_t>(0, [&] { return CallHost<GetResStrFn>(slot, 0, buffer, listId, item, size); });
    ResetResModule(previous);
    if (!ok)
        CopyBounded(buffer, failedText, size);
    return buffer;
}

} // namespace

namespace MemHandle {

// Null covers both an empty slot and a host that throws, so callers check the handle before they
// dereference it. The block is theirs to release with Kill.
HostHandle Allocate(int32_t size) {
    return Guarded<HostHandle>(nullptr, [&] {
        return CallHost<AllocateHandleFn>(kSlotAllocateHandle, HostHandle(nullptr), size, int32_t(1));
    });
}

int32_t GetSize(HostHandle handle) {
    if (!handle)
        return 0;
    return Guarded<int32_t>(0, [&] { return CallHost<GetHandleSizeFn>(kSlotGetHandleSize, 0, handle); });
}

// Callers go on with the handle that comes back. A null argument is turned away and not taken as a
// request for a new block.
HostHandle Resize(HostHandle handle, int32_t size) {
    if (!handle)
        return nullptr;
    return Guarded<HostHandle>(nullptr, [&] {
        return CallHost<ResizeHandleFn>(kSlotResizeHandle, HostHandle(nullptr), handle, size);
    });
}

// Lock, Unlock and SetState6 use the same host service and differ in the state constant. True
// needs an explicit kOk, so a missing service counts as not locked.
bool Lock(HostHandle handle) {
    return Guarded<bool>(false, [&] {
        return CallHost<SetHandleStateFn>(kSlotSetHandleState, kErrMissingService, handle, kHandleLocked,
                                          int32_t(0)) == kOk;
    });
}

bool Unlock(HostHandle handle) {
    return Guarded<bool>(false, [&] {
        return CallHost<SetHandleStateFn>(kSlotSetHandleState, kErrMissingService, handle, kHandleUnlocked,
                                          int32_t(0)) == kOk;
    });
}

void SetState6(HostHandle handle, int32_t value) {
    GuardedVoid([&] {
        CallHost<SetHandleStateFn>(kSlotSetHandleState, kErrMissingService, handle, kHandleState6, value);
    });
}

// Takes the address of the handle so that it can be emptied here: a second Kill on the same place
// then does nothing. The place is emptied even when the host throws.
void Kill(HostHandle* place) {
    if (!place || !*place)
        return;
    GuardedVoid([&] { CallHostVoid<KillHandleFn>(kSlotKillHandle, *place); });
    *place = nullptr;
}

} // namespace MemHandle

int32_t HostCompareTexts(const char* a, const char* b, bool caseSensitive) {
    if (!a || !b)
        return -1;
    int32_t mode = caseSensitive ? kCompareExact : kCompareIgnoreCase;
    return Guarded<int32_t>(-1, [&] { return CallHost<CompareTextsFn>(kSlotCompareTexts, -1, a, b, mode); });
}

void HostUpperCaseText(char* text) {
    if (!text)
        return;
    GuardedVoid([&] { CallHostVoid<UpperCaseTextFn>(kSlotUpperCaseText, text); });
}

int32_t HostWideToNarrow(const char16_t* text, char* buffer, int32_t size) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<WideToNarrowFn>(kSlotWideToNarrow, 0, text, buffer, size, int32_t(0));
    });
}

int32_t HostNarrowToWide(const char* text, char16_t* buffer, int32_t size) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<NarrowToWideFn>(kSlotNarrowToWide, 0, text, buffer, size, int32_t(0));
    });
}

void HostConvertByteOrder(int32_t platformSign, void* value, int32_t size) {
    GuardedVoid([&] { CallHostVoid<ConvertByteOrderFn>(kSlotConvertByteOrder, platformSign, value, size); });
}

bool HostNewGuid(HostGuid* guid) {
    // The service has no result, and CallHostVoid passes over an empty slot in silence. Without
    // this test, true would come back with a GUID that nobody filled.
    if (!guid || !HostService<NewGuidFn>(kSlotNewGuid))
        return false;
    return Guarded<bool>(false, [&] {
        CallHostVoid<NewGuidFn>(kSlotNewGuid, guid);
        return true;
    });
}

bool HostGuidToText(const HostGuid* guid, char* buffer, int32_t size) {
    if (!guid || !buffer || size <= 0 || !HostService<GuidToTextFn>(kSlotGuidToText))
        return false;
    buffer[0] = 0;
    return Guarded<bool>(false, [&] {
        CallHostVoid<GuidToTextFn>(kSlotGuidToText, guid, buffer, size);
        return true;
    });
}

bool HostGuidFromText(const char* text, HostGuid* guid) {
    return Guarded<bool>(false, [&] {
        return CallHost<GuidFromTextFn>(kSlotGuidFromText, kErrMissingService, text, guid) == kOk;
    });
}

int32_t HostCompareGuids(const HostGuid* a, const HostGuid* b) {
    return Guarded<int32_t>(0, [&] { return CallHost<CompareGuidsFn>(kSlotCompareGuids, 0, a, b); });
}

char* GetLocStr(char* buffer, int32_t listId, int32_t item, int32_t size) {
    return GetResourceString(kSlotGetLocStr, buffer, listId, item, size,
                             "Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n",
                             "Warning at GetLocString: Extension is not inited yet/already!\n");
}

char* GetFixStr(char* buffer, int32_t listId, int32_t item, int32_t size) {
    return GetResourceString(kSlotGetFixStr, buffer, listId, item, size,
                             "Warning at GetFixString: QVAPI_Resource_GetFixStr Failed!\n",
                             "Warning at GetFixString: Extension is not inited yet/already!\n");
}

// The answer is meant to be handed to ResetResModule when the work is done, as GetResourceString
// does; -1 stands for an empty slot or a host that throws.
int32_t UseOwnResModule() {
    // Before Initialize the add-on has no token by which the host could tell its module; the add-on registered
    // the module itself at load and makes it active directly.
    if (g_addOnToken == 0 && AddOnResourceModule() != win::kNoModule)
        return win::SetActiveResourceModule(AddOnResourceModule());
    return Guarded<int32_t>(-1, [&] { return CallHost<UseOwnResModuleFn>(kSlotUseOwnResModule, -1); });
}

int32_t ResetResModule(int32_t previousModule) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<ResetResModuleFn>(kSlotResetResModule, kErrMissingService, previousModule);
    });
}

void LoadResourceBlock(uint32_t type, int32_t id, HostHandle* out) {
    LoadModuleResourceBlock(AddOnResourceModule(), type, id, out);
}

// Copies the payload of a resource into a new host block that the caller has to release. The
// resource starts with a four-byte length, followed by the payload. *out stays null if the
// resource is missing, its length does not fit or no block can be had.
void LoadModuleResourceBlock(int32_t module, uint32_t type, int32_t id, HostHandle* out) {
    if (!out)
        return;
    *out = nullptr;
    const win::ResourceEntry* entry = win::FindResource(module, type, id);
    // Fewer than four bytes cannot hold the length, and the test also keeps entry->size - 4 below
    // from going under zero.
    if (!entry || entry->size < 4)
        return;
    const unsigned char* p = entry->data;
    // Puts the length together byte by byte, lowest first, so that neither the machine's byte
    // order nor alignment matters: 16, 1, 0, 0 gives 16 + 256 = 272.
    int32_t length = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                             (uint32_t(p[3]) << 24));
    // A length with its top bit set is negative here and is refused along with 0. The second test
    // keeps the copy inside the resource: an entry of 20 bytes can carry at most 16.
    if (length <= 0 || uint32_t(length) > entry->size - 4)
        return;
    HostHandle handle = MemHandle::Allocate(length);
    if (!handle)
        return;
    std::memcpy(*handle, p + 4, size_t(length));
    *out = handle;
}

// Sends a text to the host's report in order, in pieces of at most 255 characters: 600 characters
// go out as 255, 255 and 90. An empty text still makes one call, a null text none.
void WriteReportText(const char* text, int32_t style, int32_t flag) {
    if (!text)
        return;
    size_t length = std::strlen(text);
    // Each piece has its own guard, so a host that throws on one does not keep the rest from being
    // sent.
    auto send = [&](const char* piece, int32_t pieceFlag) {
        GuardedVoid([&] { CallHostVoid<WriteReportFn>(kSlotWriteReport, piece, style, pieceFlag); });
    };
    if (length <= size_t(kReportPiece)) {
        send(text, flag);
        return;
    }
    char piece[kReportPiece + 1];
    for (size_t at = 0; at < length; at += kReportPiece) {
        size_t n = length - at < size_t(kReportPiece) ? length - at : size_t(kReportPiece);
        std::memcpy(piece, text + at, n);
        piece[n] = 0;
        // The caller's flag goes with the last piece and 0 with those before it, so the flag
        // reaches the host once, at the end of the whole text.
        send(piece, at + n >= length ? flag : 0);
    }
}

bool IsExtensionInitialised() { return g_extensionInitialised; }
// Until this is set, GetLocStr and GetFixStr answer a warning text without asking the host.
void SetExtensionInitialised(bool initialised) { g_extensionInitialised = initialised; }

// Decides whether a real field counts as changed: 1.0 and 1.0 + 1e-13 are the same, 1.0 and 1.0 +
// 1e-11 are not. The tolerance is absolute and does not grow with the values.
bool NotNearlyEqual(double a, double b) { return std::fabs(a - b) >= 1e-12; }

uint32_t HostNotFiniteRefusals() { return g_hostNotFiniteRefusals; }

// ---------------------------------------------------------------------------------------------------------
// Host services beyond the foundation.

namespace {

constexpr int32_t kNeutralResult = -1;

// Names the host slot a request goes to; None marks entry 0, which stands for no request.
enum class EnvService { A, B, C, D, None };

// Where passArgument is false the host gets 0, whatever argument the caller gave.
struct EnvEntry {
    HostCode code;
    EnvService service;
    bool passArgument;
};

// The environment requests by index; index 0 is no request.
const EnvEntry kEnvTable[] = {
    {0, EnvService::None, false},
    {MakeCode("GSTO"), EnvService::B, true},  {MakeCode("CSTO"), EnvService::B, true},
    {MakeCode("ZOOM"), EnvService::D, true},  {MakeCode("IPWD"), EnvService::C, true},
    {MakeCode("SPRP"), EnvService::C, true},  {MakeCode("SPRV"), EnvService::C, true},
    {MakeCode("CPWD"), EnvService::C, true},  {MakeCode("CANC"), EnvService::C, true},
    {MakeCode("EDRW"), EnvService::B, true},  {MakeCode("RDRW"), EnvService::D, true},
    {MakeCode("RBLD"), EnvService::D, true},  {MakeCode("GLIB"), EnvService::B, true},
    {MakeCode("SLIB"), EnvService::B, true},  {MakeCode("RLIB"), EnvService::B, true},
    {MakeCode("NLIB"), EnvService::B, true},  {MakeCode("ALIB"), EnvService::B, true},
    {MakeCode("CLIB"), EnvService::B, true},  {MakeCode("OWLP"), EnvService::B, true},
    {MakeCode("PROJ"), EnvService::B, true},  {MakeCode("SHAR"), EnvService::B, true},
    {MakeCode("GPLA"), EnvService::B, false}, {MakeCode("CPLA"), EnvService::B, false},
    {MakeCode("GI3D"), EnvService::B, false}, {MakeCode("GC3D"), EnvService::B, false},
    {MakeCode("APPL"), EnvService::B, true},  {MakeCode("PROJ"), EnvService::B, true},
    {MakeCode("SHAR"), EnvService::B, true},  {MakeCode("WSPS"), EnvService::B, true},
    {MakeCode("GPRN"), EnvService::B, true},  {MakeCode("CPRN"), EnvService::B, false},
    {MakeCode("GPRF"), EnvService::B, true},  {MakeCode("GNVI"), EnvService::B, false},
    {MakeCode("GSCL"), EnvService::A, false}, {MakeCode("CDRS"), EnvService::A, false},
    {MakeCode("GOFS"), EnvService::A, false}, {MakeCode("GLCO"), EnvService::A, false},
};
// Entry 0 is counted, so valid indices run from 1 to one below this size. An entry's place in the
// table is its index, so an entry put in between would shift the requests behind it.
constexpr int32_t kEnvTableSize = int32_t(sizeof kEnvTable / sizeof kEnvTable[0]);

// Sends 0 for both trailing arguments. It also serves requests that have no entry in the table,
// such as GDAT, CDAT and POLY.
int32_t RequestA(HostCode code, void* record) {
    return GuardedResult<EnvRequestFn>(kSlotEnvRequestA, code, record, intptr_t(0), intptr_t(0));
}

} // namespace

// Looks the request up by index and sends its code to the slot its entry names. CSTO, for example,
// goes to slot B with the caller's argument, GPLA to the same slot with 0. An index outside the
// table answers -1 without a host call.
int32_t EnvironmentRequest(int32_t index, void* record, intptr_t argument) {
    // This one request may also come as its four-letter code, which as a number would lie outside
    // the table and be refused below.
    if (index == MakeCode("GPRF"))
        index = kEnvGPRF;
    if (index < 1 || index >= kEnvTableSize)
        return kNeutralResult;
    const EnvEntry& e = kEnvTable[index];
    intptr_t arg = e.passArgument ? argument : 0;
    switch (e.service) {
    case EnvService::A:
        return RequestA(e.code, record);
    case EnvService::B:
        return GuardedResult<EnvRequestFn>(kSlotEnvRequestB, e.code, record, arg, intptr_t(0));
    case EnvService::C:
        return GuardedResult<EnvRequestFn>(kSlotEnvRequestC, e.code, record, arg, intptr_t(0));
    case EnvService::D:
        return GuardedResult<EnvRequestFn>(kSlotEnvRequestD, e.code, record, arg, intptr_t(0));
    case EnvService::None:
        break;
    }
    return kNeutralResult;
}

// On failure whatever the host wrote is dropped, so kind comes back as -1 and the versions at
// their defaults instead of half-filled values. Either pointer may be null if the caller does not
// need it.
int32_t GetApplicationInfo(int16_t* versionIndex, int16_t* release) {
    HostAppInfo info{};
    int32_t result = EnvironmentRequest(kEnvAPPL, &info, 0);
    if (result != kOk) {
        info = HostAppInfo{};
        info.kind = -1;
    }
    if (versionIndex)
        *versionIndex = info.versionIndex;
    if (release)
        *release = info.release;
    return info.kind;
}

int32_t HostRenameStoryRequest(HostStoryCommand* command) {
    if (!command)
        return kNeutralResult;
    // Overwrites whatever kind the caller left in the command, so this wrapper cannot send another
    // story request by mistake.
    command->kind = kStoryRename;
    return EnvironmentRequest(kEnvCSTO, command, 0);
}

int32_t HostGetCurrentDatabase(HostDatabaseInfo* database) { return RequestA(MakeCode("GDAT"), database); }
int32_t HostSetCurrentDatabase(HostDatabaseInfo* database) { return RequestA(MakeCode("CDAT"), database); }

int32_t HostSetElementChangeFlag(uint8_t flag) {
    return GuardedResult<EnvRequestFlagFn>(kSlotEnvRequestFlag, MakeCode("SECF"), flag);
}

namespace {
uint32_t g_libraryChanges = 0; // library calls that may have changed a part, counted since the add-on was loaded
} // namespace

uint32_t HostLibraryChangeCount() { return g_libraryChanges; }

// Counts before the call, so a reload that fails still counts as a possible change. The host's
// result is dropped: 0 comes back unless the host throws, which gives -1.
int32_t HostReloadLibraryParts(uint8_t flag) {
    ++g_libraryChanges;
    return Guarded<int32_t>(kNeutralResult, [&] {
        CallHost<EnvRequestFlagFn>(kSlotEnvRequestFlag, kErrMissingService, MakeCode("RLPC"), flag);
        return 0;
    });
}

int32_t HostLibraryTextsRequest(HostCode code, void* a, void* b) {
    return GuardedResult<EnvRequestTextsFn>(kSlotEnvRequestTexts, code, a, b);
}

int32_t HostPolygonRequest(void* record) { return RequestA(MakeCode("POLY"), record); }

// Registration and installation.

int32_t HostRegisterFileType(int32_t index, const char* extension, const char* name, HostCode typeCode,
                             HostCode creator, int32_t icon, int32_t flags) {
    if (!extension || !name)
        return kErrBadParameter;
    HostFileTypeRecord type{extension, name, typeCode, creator, icon, flags};
    return GuardedResult<RegisterFileTypeFn>(kSlotRegisterFileType, index, static_cast<const HostFileTypeRecord*>(&type));
}

int32_t HostRegisterMenu(int32_t menuListId, int32_t promptListId, int32_t position) {
    return GuardedResult<RegisterMenuFn>(kSlotRegisterMenu, menuListId, promptListId, position);
}

int32_t HostRegisterAddOnCommand(HostCode command, int32_t version) {
    return GuardedResult<RegisterAddOnCommandFn>(kSlotRegisterAddOnCommand, command, version);
}

int32_t HostRegisterSettingsPanel(int32_t panelId, int32_t toolType, HostCode variation, int32_t icon,
                                  int32_t titleList, int32_t pageDialog) {
    return GuardedResult<RegisterSettingsPanelFn>(kSlotRegisterSettingsPanel, panelId, toolType, variation, icon,
                                               titleList, pageDialog);
}

int32_t HostInstallSaveHandler(int32_t fileTypeIndex, SaveHandlerFn handler) {
    return GuardedResult<InstallSaveHandlerFn>(kSlotInstallSaveHandler, fileTypeIndex, handler);
}

int32_t HostInstallMenuHandler(int32_t menuListId, MenuHandlerFn handler) {
    return GuardedResult<InstallMenuHandlerFn>(kSlotInstallMenuHandler, menuListId, handler);
}

int32_t HostInstallCommandHandler(HostCode command, int32_t version, CommandHandlerFn handler) {
    return GuardedResult<InstallCommandHandlerFn>(kSlotInstallCommandHandler, command, version, handler);
}

int32_t HostInstallElementObserver(int32_t elemType, HostCode variation, NotificationHandlerFn handler) {
    return GuardedResult<InstallElementObserverFn>(kSlotInstallElementObserver, elemType, variation, handler);
}

int32_t HostInstallNewElementHandler(NotificationHandlerFn handler) {
    return GuardedResult<InstallNewElementHandlerFn>(kSlotInstallNewElementHandler, handler);
}

int32_t HostInstallProjectEventHandler(int32_t mask, ProjectEventHandlerFn handler) {
    return GuardedResult<InstallProjectEventHandlerFn>(kSlotInstallProjectEventHandler, mask, handler);
}

int32_t HostInstallPanelCallbacks(int32_t panelId, PanelCreateFn create, PanelDestroyFn destroy) {
    return GuardedResult<InstallPanelCallbacksFn>(kSlotInstallPanelCallbacks, panelId, create, destroy);
}

int32_t HostCallAddOnCommand(int32_t developerId, int32_t localId, HostCode command, int32_t version,
                             HostCommandRequest* request, HostHandle params) {
    return GuardedResult<CallAddOnCommandFn>(kSlotCallAddOnCommand, developerId, localId, command, version, request,
                                          params);
}

void HostSetApplicationMode(bool interactive) {
    GuardedVoid([&] { CallHostVoid<SetApplicationModeFn>(kSlotSetApplicationMode, int32_t(interactive ? 1 : 0)); });
}

// Elements.

int32_t HostGetElemCount(int32_t elemType) {
    return Guarded<int32_t>(0, [&] { return CallHost<GetElemCountFn>(kSlotGetElemCount, 0, elemType); });
}

// Reads an element into the record whose header names it, then replaces the story of a window or
// door by that of its wall. This costs a second host read for an opening; the result stays that of
// the first.
int32_t HostGetElement(HostElemRecord* elem) {
    if (!elem)
        return kErrBadParameter;
    int32_t result = GuardedResult<GetElementFn>(kSlotGetElement, elem);
    int32_t type = elem->header.typeId;
    if (result == kOk && (type == kElemWindow || type == kElemDoor)) {
        // An opening stands on the story of its wall.
        HostElemRecord wall{};
        wall.header.typeId = kElemWall;
        wall.header.guid = elem->window.ownerGuid;
        // If the wall cannot be read, the opening keeps the story the host gave it and the call
        // still succeeds.
        if (GuardedResult<GetElementFn>(kSlotGetElement, &wall) == kOk)
            elem->header.story = wall.header.story;
    }
    return result;
}

int32_t HostGetElemMemo(const HostGuid* guid, HostElemMemo* memo) {
    if (!guid || !memo)
        return kNeutralResult;
    // Releases what the memo still holds before the host fills it again, since overwritten handles
    // would be lost. The memo must therefore come in zeroed or filled earlier, not uninitialised.
    HostDisposeMemo(memo);
    return GuardedResult<GetElemMemoFn>(kSlotGetElemMemo, guid, memo);
}

int32_t HostGetElemDefaults(HostElemRecord* elem, HostElemMemo* memo) {
    if (memo)
        HostDisposeMemo(memo);
    return GuardedResult<GetElemDefaultsFn>(kSlotGetElemDefaults, elem, memo);
}

int32_t HostCreateElement(HostElemRecord* elem, const HostElemMemo* memo) {
    return GuardedResult<CreateElementFn>(kSlotCreateElement, elem, memo);
}

int32_t HostDeleteElements(HostHandle headers, int32_t count) {
    return GuardedResult<DeleteElementsFn>(kSlotDeleteElements, headers, count);
}

// Changes the fields of elem that are marked in mask, with changeFlag handed to the host first.
// What comes back is the result of the change itself; the results of the two flag calls are
// dropped.
int32_t HostChangeElement(HostElemRecord* elem, const HostElemRecord* mask, const HostElemMemo* memo,
                          uint8_t changeFlag) {
    return Guarded<int32_t>(kNeutralResult, [&] {
        CallHost<EnvRequestFlagFn>(kSlotEnvRequestFlag, kErrMissingService, MakeCode("SECF"), changeFlag);
        int32_t result = CallHost<ChangeElementFn>(kSlotChangeElement, kErrMissingService, elem, mask, memo);
        // Sets the flag to 0 and not to its former value, so one set earlier through
        // HostSetElementChangeFlag does not survive a change made here.
        CallHost<EnvRequestFlagFn>(kSlotEnvRequestFlag, kErrMissingService, MakeCode("SECF"), uint8_t(0));
        return result;
    });
}

int32_t HostChangeElemParams(HostHandle headers, int32_t count, const HostElemMemo* memo) {
    return GuardedResult<ChangeElemParamsFn>(kSlotChangeElemParams, headers, count, memo);
}

bool HostElementFilter(int32_t elemType, int32_t index, int32_t filter) {
    return Guarded<bool>(false, [&] {
        return CallHost<ElementFilterFn>(kSlotElementFilter, 0, elemType, index, filter) != 0;
    });
}

int32_t HostElementEdit(HostCode edit, HostHandle headers, int32_t count, const void* argument) {
    return GuardedResult<ElementEditFn>(kSlotElementEdit, edit, headers, count, argument);
}

void HostDisposeMemo(HostElemMemo* memo) {
    if (!memo)
        return;
    // Whether any slot holds a block, in one pass over all of them (most memos the add-on lets go hold none).
    uintptr_t any = 0;
    // Joins all handles bit by bit: the result is 0 exactly when every slot is null, and then the
    // host is not called.
    for (HostHandle h : memo->slot)
        any |= reinterpret_cast<uintptr_t>(h);
    if (any != 0)
        GuardedVoid([&] { CallHostVoid<DisposeMemoFn>(kSlotDisposeMemo, memo); });
}

int32_t HostGetSelection(HostSelectionInfo* info, HostHandle* items) {
    return GuardedResult<GetSelectionFn>(kSlotGetSelection, info, items);
}

int32_t HostSelectElements(const HostSelectionItem* items, int32_t count, bool add) {
    return GuardedResult<SelectElementsFn>(kSlotSelectElements, items, count, int32_t(add ? 1 : 0));
}

int32_t HostGetElemUserData(HostElemUserDataRecord* record) {
    return GuardedResult<ElemUserDataFn>(kSlotGetElemUserData, record);
}

int32_t HostSetElemUserData(HostElemUserDataRecord* record) {
    return GuardedResult<ElemUserDataFn>(kSlotSetElemUserData, record);
}

int32_t HostGetDefaultAddOnData(int32_t elemType, int32_t defaultIndex, HostDefaultDataRecord* record,
                                HostHandle* data) {
    return GuardedResult<DefaultAddOnDataFn>(kSlotGetDefaultAddOnData, elemType, defaultIndex, record, data);
}

int32_t HostSetDefaultAddOnData(int32_t elemType, int32_t defaultIndex, HostDefaultDataRecord* record,
                                HostHandle* data) {
    return GuardedResult<DefaultAddOnDataFn>(kSlotSetDefaultAddOnData, elemType, defaultIndex, record, data);
}

int32_t HostCloneElemDefault(int32_t elemType, int32_t defaultIndex, int32_t* newIndex) {
    return GuardedResult<CloneElemDefaultFn>(kSlotCloneElemDefault, elemType, defaultIndex, newIndex);
}

int32_t HostGetLinkedElements(const HostGuid* guid, HostHandle* links) {
    return GuardedResult<GetLinkedElementsFn>(kSlotGetLinkedElements, guid, links);
}

int32_t HostGetLinkFlags(const HostGuid* a, const HostGuid* b, int32_t* flags) {
    return GuardedResult<GetLinkFlagsFn>(kSlotGetLinkFlags, a, b, flags);
}

int32_t HostCreateLink(const HostGuid* a, const HostGuid* b, int32_t flags) {
    return GuardedResult<CreateLinkFn>(kSlotCreateLink, a, b, flags);
}

int32_t HostDeleteLink(const HostGuid* a, const HostGuid* b) {
    return GuardedResult<DeleteLinkFn>(kSlotDeleteLink, a, b);
}

int32_t HostCreateSolidLink(const HostGuid* target, const HostGuid* op, int32_t kind, int32_t flags) {
    return GuardedResult<CreateSolidLinkFn>(kSlotCreateSolidLink, target, op, kind, flags);
}

// Follows the links from an operator to its targets; HostGetSolidLinkOperators goes the other way
// with the same function type and another slot.
int32_t HostGetSolidLinkTargets(const HostGuid* op, HostHandle* guids) {
    return GuardedResult<GetSolidLinksFn>(kSlotGetSolidLinkTargets, op, guids);
}

int32_t HostGetSolidLinkOperators(const HostGuid* target, HostHandle* guids) {
    return GuardedResult<GetSolidLinksFn>(kSlotGetSolidLinkOperators, target, guids);
}

int32_t HostGetSolidLinkData(const HostGuid* guid, int32_t* kind, int32_t* flags) {
    return GuardedResult<GetSolidLinkDataFn>(kSlotGetSolidLinkData, guid, kind, flags);
}

int32_t HostGetSolidLinkOperation(const HostGuid* target, const HostGuid* op, int32_t* code) {
    return GuardedResult<GetSolidLinkOperationFn>(kSlotGetSolidLinkOperation, target, op, code);
}

// Failure shows as an empty GUID rather than a code. It is emptied again in case the host wrote
// part of one before it failed.
HostGuid HostGuidFromElemId(int32_t elemType, int32_t id) {
    HostGuid guid{};
    if (GuardedResult<GuidFromElemIdFn>(kSlotGuidFromElemId, elemType, id, &guid) != kOk)
        guid = HostGuid{};
    return guid;
}

int32_t HostElemIdFromGuid(const HostGuid* guid) {
    return Guarded<int32_t>(0, [&] { return CallHost<ElemIdFromGuidFn>(kSlotElemIdFromGuid, 0, guid); });
}

// Attributes.

int32_t HostGetAttributeCount(int32_t kind) {
    int32_t count = 0;
    // A failed call counts as no attributes, so a loop over the count does not run.
    if (GuardedResult<GetAttributeCountFn>(kSlotGetAttributeCount, kind, &count) != kOk)
        return 0;
    return count;
}

int32_t HostGetAttribute(HostAttributeRecord* attr) {
    if (!attr)
        return kErrBadParameter;
    if (attr->kind != kAttrMaterial)
        return GuardedResult<GetAttributeFn>(kSlotGetAttribute, attr);
    // A material comes with its texture object, which nobody here asked for.
    HostAttributeExtra extra{};
    int32_t result = GuardedResult<GetAttributeExtraFn>(kSlotGetAttributeExtra, attr, &extra);
    // Runs after a failure too, since the host may have filled part of extra by then. Without it
    // the blocks would be lost, because extra ends with this call.
    HostDisposeAttributeExtra(&extra);
    return result;
}

int32_t HostGetAttributeExtra(HostAttributeRecord* attr, HostAttributeExtra* extra) {
    return GuardedResult<GetAttributeExtraFn>(kSlotGetAttributeExtra, attr, extra);
}

int32_t HostCreateAttribute(HostAttributeRecord* attr, const HostAttributeExtra* extra) {
    return GuardedResult<CreateAttributeFn>(kSlotCreateAttribute, attr, extra);
}

int32_t HostChangeAttribute(const HostAttributeRecord* attr, const HostAttributeExtra* extra) {
    return GuardedResult<ChangeAttributeFn>(kSlotChangeAttribute, attr, extra);
}

void HostDisposeAttributeExtra(HostAttributeExtra* extra) {
    if (!extra || (!extra->skins && !extra->texture))
        return;
    GuardedVoid([&] { CallHostVoid<DisposeAttributeExtraFn>(kSlotDisposeAttributeExtra, extra); });
}

// Library parts.

int32_t HostGetLibPartCount() {
    int32_t count = 0;
    if (GuardedResult<GetLibPartCountFn>(kSlotGetLibPartCount, &count) != kOk)
        return 0;
    return count;
}

int32_t HostSearchLibPart(HostLibPartRecord* part) { return GuardedResult<SearchLibPartFn>(kSlotSearchLibPart, part); }
int32_t HostGetLibPart(HostLibPartRecord* part) { return GuardedResult<GetLibPartFn>(kSlotGetLibPart, part); }

int32_t HostGetLibPartSection(int32_t index, const HostSectionHeader* section, HostHandle* data) {
    return GuardedResult<GetLibPartSectionFn>(kSlotGetLibPartSection, index, section, data);
}

int32_t HostGetLibPartParams(int32_t index, double* a, double* b, int32_t* count, HostHandle* params) {
    return GuardedResult<GetLibPartParamsFn>(kSlotGetLibPartParams, index, a, b, count, params);
}

// Steps that can alter the library raise the count one by one: creating a part, ending a section,
// writing parameters and saving. Starting a section and writing into it do not count, since the
// end of the section does.
int32_t HostCreateLibPart(HostLibPartRecord* part) {
    ++g_libraryChanges;
    return GuardedResult<CreateLibPartFn>(kSlotCreateLibPart, part);
}

int32_t HostStartLibPartSection(const HostSectionHeader* section) {
    return GuardedResult<StartLibPartSectionFn>(kSlotStartLibPartSection, section);
}

int32_t HostWriteLibPartSection(const char* data, int32_t length) {
    return GuardedResult<WriteLibPartSectionFn>(kSlotWriteLibPartSection, data, length);
}

int32_t HostEndLibPartSection() {
    ++g_libraryChanges;
    return GuardedResult<EndLibPartSectionFn>(kSlotEndLibPartSection);
}

int32_t HostWriteLibPartParams(double defaultSizeA, double defaultSizeB, HostHandle params, int32_t count) {
    ++g_libraryChanges;
    return GuardedResult<WriteLibPartParamsFn>(kSlotWriteLibPartParams, defaultSizeA, defaultSizeB, params, count);
}

int32_t HostSaveLibPart(HostLibPartRecord* part) {
    ++g_libraryChanges;
    return GuardedResult<SaveLibPartFn>(kSlotSaveLibPart, part);
}

void HostDisposeLibPartParams(HostHandle* params) {
    if (!params || !*params)
        return;
    GuardedVoid([&] { CallHostVoid<DisposeLibPartParamsFn>(kSlotDisposeLibPartParams, params); });
    *params = nullptr;
}

// The pointer comes in by value, so the caller's own copy is not cleared and must not be used
// afterwards.
void HostDisposeLocation(HostFileLocation* location) {
    if (!location)
        return;
    GuardedVoid([&] { CallHostVoid<DisposeLocationFn>(kSlotDisposeLocation, location); });
}

// Project and module data.

bool HostReadProjectAddOnData(HostHandle* holder) {
    // Asks the host twice: first with a null handle for the size, then with a block of that size
    // to be filled. A caller that passes no holder stops after the first and learns just whether
    // the host answers with kOk.
    return Guarded<bool>(false, [&] {
        int32_t size = 0;
        if (CallHost<GetProjectAddOnDataFn>(kSlotGetProjectAddOnData, kErrMissingService, &size,
                                            HostHandle(nullptr)) != kOk)
            return false;
        if (!holder)
            return true;
        *holder = nullptr;
        // A size of 0 or less still asks for a block, so success always comes with a real handle,
        // even for empty data.
        HostHandle data = MemHandle::Allocate(size > 0 ? size : 0);
        if (!data)
            return false;
        // The host writes into the block, so it is locked for that call and unlocked before the
        // caller gets it.
        MemHandle::Lock(data);
        int32_t result = CallHost<GetProjectAddOnDataFn>(kSlotGetProjectAddOnData, kErrMissingService, &size, data);
        MemHandle::Unlock(data);
        if (result != kOk) {
            // A block that the host refused to fill is released here, and *holder stays null.
            MemHandle::Kill(&data);
            return false;
        }
        *holder = data;
        return true;
    });
}

int32_t HostStoreProjectAddOnData(HostHandle data) {
    return GuardedResult<SetProjectAddOnDataFn>(kSlotSetProjectAddOnData, data);
}

int32_t HostGetModuleDataSize(int32_t* size) {
    if (size)
        *size = 0;
    return GuardedResult<GetModuleDataSizeFn>(kSlotGetModuleDataSize, size);
}

int32_t HostGetModuleData(HostModuleDataInfo* info, HostHandle data) {
    return GuardedResult<GetModuleDataFn>(kSlotGetModuleData, info, data);
}

int32_t HostStoreModuleData(const HostModuleDataInfo* info, HostHandle data) {
    return GuardedResult<StoreModuleDataFn>(kSlotStoreModuleData, info, data);
}

int32_t HostGetPreferenceInt(int32_t domain, const char* key, const char* name, int32_t* value,
                             int32_t defaultValue, bool createWhenMissing) {
    return GuardedResult<GetPreferenceIntFn>(kSlotGetPreferenceInt, domain, key, name, value, defaultValue,
                                          int32_t(createWhenMissing ? 1 : 0));
}

// File system.

bool HostGetSpecialLocationPath(int32_t which, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return false;
    buffer[0] = 0;
    HostFileLocation* location = nullptr;
    if (GuardedResult<GetSpecialLocationFn>(kSlotGetSpecialLocation, which, &location) != kOk || !location)
        return false;
    bool ok = HostLocationPath(location, buffer, size);
    // The path has been copied into the buffer by now, so the location is released on success and
    // failure alike.
    HostDisposeLocation(location);
    return ok;
}

// The caller owns the location and gives it back with HostDisposeLocation, as
// HostGetSpecialLocationPath does with its own. Null answers a null path as well as a failed call.
HostFileLocation* HostNewLocation(const char* path) {
    HostFileLocation* location = nullptr;
    if (!path || GuardedResult<NewLocationFn>(kSlotNewLocation, path, &location) != kOk)
        return nullptr;
    return location;
}

bool HostLocationPath(const HostFileLocation* location, char* buffer, int32_t size) {
    if (!location || !buffer || size <= 0)
        return false;
    buffer[0] = 0;
    // A path that does not fit is no path: the host answers an error rather than a cut text.
    return GuardedResult<LocationToPathFn>(kSlotLocationToPath, location, buffer, size) == kOk;
}

bool HostLocationLastName(const HostFileLocation* location, char* buffer, int32_t size) {
    if (!location || !buffer || size <= 0)
        return false;
    buffer[0] = 0;
    return GuardedResult<LocationLastNameFn>(kSlotLocationLastName, location, buffer, size) == kOk;
}

// Interaction.

int32_t HostAlert(int32_t kind, const char* text, const char* detail, const char* button1, const char* button2,
                  const char* button3) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<AlertFn>(kSlotAlert, 0, kind, text, detail, button1, button2, button3);
    });
}

int32_t HostChooseFolder(const char* title, HostFileLocation* location) {
    return GuardedResult<ChooseFolderFn>(kSlotChooseFolder, title, location);
}

int32_t HostOpenCommandStep(const char* name) { return GuardedResult<OpenCommandStepFn>(kSlotOpenCommandStep, name); }
int32_t HostCloseCommandStep() { return GuardedResult<CloseCommandStepFn>(kSlotCloseCommandStep); }

int32_t HostProgressOpen(const char* title, int32_t phases) {
    return GuardedResult<ProgressOpenFn>(kSlotProgressOpen, title, phases);
}

int32_t HostProgressPhase(const char* text, int32_t maximum) {
    return GuardedResult<ProgressPhaseFn>(kSlotProgressPhase, text, maximum);
}

int32_t HostProgressValue(int32_t value) { return GuardedResult<ProgressValueFn>(kSlotProgressValue, value); }

int32_t HostProgressText(const char* text) { return GuardedResult<ProgressTextFn>(kSlotProgressText, text); }

bool HostProgressCancelled() {
    // If the host cannot answer, the work counts as not cancelled and goes on.
    return Guarded<bool>(false, [&] { return CallHost<ProgressCancelledFn>(kSlotProgressCancelled, 0) != 0; });
}

int32_t HostProgressClose() { return GuardedResult<ProgressCloseFn>(kSlotProgressClose); }

void HostWriteDebug(const char* text) {
    if (!text)
        return;
    GuardedVoid([&] { CallHostVoid<WriteDebugFn>(kSlotWriteDebug, text); });
}

int32_t HostRunDescribedDialog(const char* description, DescribedDialogEventFn callback, void* context) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<RunDescribedDialogFn>(kSlotRunDescribedDialog, 0, description, callback, context);
    });
}

int32_t HostDescribedDialogItem(intptr_t dialog, int32_t operation, int32_t item, int32_t value, const char* text,
                                char* out, int32_t outSize) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<DescribedDialogItemFn>(kSlotDescribedDialogItem, 0, dialog, operation, item, value, text, out,
                                               outSize);
    });
}

// Unlike HostGetElemMemo, this does not release what the memo holds, so a caller that uses a memo
// again disposes of it first.
int32_t HostGetZoneRelations(const HostGuid* zone, int32_t mask, HostZoneRelationMemo* memo) {
    return GuardedResult<GetZoneRelationsFn>(kSlotGetZoneRelations, zone, mask, memo);
}

void HostDisposeZoneRelations(HostZoneRelationMemo* memo) {
    if (!memo)
        return;
    GuardedVoid([&] { CallHostVoid<DisposeZoneRelationsFn>(kSlotDisposeZoneRelations, memo); });
}

// The listing database.

int32_t HostGetListComponents(int32_t elemType, int32_t elemIndex, HostHandle* entries, int32_t* count) {
    // Components, descriptors and properties share one function type and differ in the slot;
    // entries and count come back through the two pointers.
    return GuardedResult<GetListAssignmentsFn>(kSlotGetListComponents, elemType, elemIndex, entries, count);
}

int32_t HostGetListDescriptors(int32_t elemType, int32_t elemIndex, HostHandle* entries, int32_t* count) {
    return GuardedResult<GetListAssignmentsFn>(kSlotGetListDescriptors, elemType, elemIndex, entries, count);
}

int32_t HostGetListProperties(int32_t elemType, int32_t elemIndex, HostHandle* entries, int32_t* count) {
    return GuardedResult<GetListAssignmentsFn>(kSlotGetListProperties, elemType, elemIndex, entries, count);
}

int32_t HostListDatabaseCount() {
    int32_t count = 0;
    if (GuardedResult<ListDatabaseCountFn>(kSlotListDatabaseCount, &count) != kOk)
        return 0;
    return count;
}

int32_t HostListDatabaseGet(HostListDatabase* database) {
    return GuardedResult<ListDatabaseGetFn>(kSlotListDatabaseGet, database);
}

int32_t HostListDatabaseGetItem(HostListItem* item) { return GuardedResult<ListItemFn>(kSlotListDatabaseGetItem, item); }
int32_t HostListDatabaseSearch(HostListItem* item) { return GuardedResult<ListItemFn>(kSlotListDatabaseSearch, item); }
int32_t HostListDatabaseGetNext(HostListItem* item) { return GuardedResult<ListItemFn>(kSlotListDatabaseGetNext, item); }

// Memo conveniences.

namespace {

// Gives a memo slot a new block of count items. Slots are numbered from 1. The old block is
// replaced, not extended: its items are not copied over.
bool AllocateMemoItems(HostElemMemo* memo, int slot, int32_t count, int32_t itemSize) {
    // Dividing avoids the overflow that count * itemSize could run into: for 32-byte items the
    // largest count is 2147483647 / 32 = 67108863, which makes 2147483616 bytes.
    if (!memo || slot < 1 || slot > kMemoSlots || count < 0 || count > INT32_MAX / itemSize)
        return false;
    HostHandle block = MemHandle::Allocate(count * itemSize);
    if (!block)
        return false;
    // The old block is released after the new one exists, so a failed allocation leaves the memo
    // as it was.
    MemHandle::Kill(&(*memo)[slot]);
    (*memo)[slot] = block;
    return true;
}

} // namespace

bool AllocateMemoItems8(HostElemMemo* memo, int slot, int32_t count) { return AllocateMemoItems(memo, slot, count, 8); }
bool AllocateMemoItems32(HostElemMemo* memo, int slot, int32_t count) {
    return AllocateMemoItems(memo, slot, count, 32);
}

// Each condition protects the next, so the memo is indexed only with a number in range. An empty
// slot answers false, like a bad number.
bool LockMemoSlot(HostElemMemo* memo, int slot) {
    return memo && slot >= 1 && slot <= kMemoSlots && (*memo)[slot] && MemHandle::Lock((*memo)[slot]);
}

bool UnlockMemoSlot(HostElemMemo* memo, int slot) {
    return memo && slot >= 1 && slot <= kMemoSlots && (*memo)[slot] && MemHandle::Unlock((*memo)[slot]);
}

// Items are counted from 0, unlike slots, and a partial item at the end does not count: 100 bytes
// hold 100 / 32 = 3 items, so i may be 0 to 2. The pointer goes into the block itself and ends
// with it.
void* MemoItem32(HostHandle block, int32_t i) {
    if (!block || !*block || i < 0 || i >= MemHandle::GetSize(block) / 32)
        return nullptr;
    return *block + size_t(i) * 32;
}

// Changes up to five real fields of an element in one host call. Each change gives a byte offset
// in the record: the value is written into elem and the same bytes are marked in a blank mask. If
// no value differs, the call succeeds without asking the host.
bool HostChangeRealFields(HostElemRecord* elem, const RealFieldChange* changes, int32_t count) {
    if (!elem || (!changes && count > 0) || count < 0 || count > 5)
        return false;
    HostElemRecord mask{};
    bool changed = false;
    auto* bytes = reinterpret_cast<uint8_t*>(elem);
    for (int32_t i = 0; i < count; ++i) {
        size_t at = changes[i].offset;
        // The eight bytes of the double must lie behind the header and inside the record, so that
        // a change can reach neither the element's identity nor memory past the end.
        if (at < sizeof(HostElemHeader) || at + sizeof(double) > sizeof(HostElemRecord))
            return false;
        double old;
        // Copied as bytes, because an arbitrary offset need not be aligned for a double.
        std::memcpy(&old, bytes + at, sizeof old);
        // A value within the tolerance of the old one stays out of the mask, and elem keeps the
        // old value.
        if (!NotNearlyEqual(old, changes[i].value))
            continue;
        std::memcpy(bytes + at, &changes[i].value, sizeof(double));
        std::memset(reinterpret_cast<uint8_t*>(&mask) + at, 255, sizeof(double));
        changed = true;
    }
    if (!changed)
        return true;
    return HostChangeElement(elem, &mask, nullptr, 0) == kOk;
}

// Shifts the sill of a window or door: 0.9 with an offset of -0.2 becomes 0.7. Other element types
// are refused. The new sill is computed from the one in elem, so the record has to be up to date
// when it comes in.
bool HostMoveElementVertically(HostElemRecord* elem, double offset) {
    if (!elem || (elem->header.typeId != kElemWindow && elem->header.typeId != kElemDoor))
        return false;
    // A move down is a move as well: only an offset within the tolerance of zero leaves the element alone.
    if (!NotNearlyEqual(offset, 0.0))
        return true;
    // Windows and doors share one record part, so the sill is at the same place for both.
    HostElemRecord mask{};
    std::memset(&mask.window.sill, 255, sizeof mask.window.sill);
    const double oldSill = elem->window.sill;
    elem->window.sill = oldSill + offset;
    if (HostChangeElement(elem, &mask, nullptr, 0) == kOk)
        return true;
    // The host did not confirm the change, so the record gets its former sill back; a second
    // attempt then does not add the offset twice.
    elem->window.sill = oldSill;
    return false;
}
