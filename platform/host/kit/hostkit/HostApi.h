// The host's add-on kit: the protocol records, result codes, the slots of the host function table and the
// signature of the service in each slot. The add-on includes only this header of the host.
//
// Ownership: a service that hands out a memory handle or a record gives it to the caller, who releases it
// through the matching service (KillHandle, ...). Texts passed in are borrowed for the call only.
// Every service takes the add-on token first; all of them are called on the host's user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hostkit {

using AddOnToken = int32_t;
using HostResult = int32_t;
using HostHandle = char**; // a relocatable memory block: a pointer to the block pointer

// Host result codes.
inline constexpr HostResult kOk = 0;
inline constexpr HostResult kErrGeneral = int32_t(0x81060001u);
inline constexpr HostResult kErrException = int32_t(0x81060002u);
inline constexpr HostResult kErrCancel = int32_t(0x81060003u);
inline constexpr HostResult kErrBadParameter = int32_t(0x81060068u);
inline constexpr HostResult kErr3DFirst = int32_t(0x8106012Eu);
inline constexpr HostResult kErr3DSecond = int32_t(0x8106012Fu);
inline constexpr HostResult kErr3DThird = int32_t(0x81060130u);
inline constexpr HostResult kErr3DFourth = int32_t(0x81060132u);
inline constexpr HostResult kErrNoModuleData = int32_t(0x81060195u);
inline constexpr HostResult kErrMissingService = int32_t(0x81060387u);

// Platform signs of persisted data: this platform writes 22359 ("WW", little-endian).
inline constexpr int32_t kPlatformSignWin = 22359;
inline constexpr int32_t kPlatformSignMac = 19789;      // big-endian
inline constexpr int32_t kPlatformSignMacIntel = 28013; // little-endian

// The record handed to GetExportedFuncAddrs. The original 32-bit layout is 60 bytes of 32-bit words;
// here the four entry addresses are pointer-width, the field order stays.
struct ExportRecord {
    uint32_t interfaceVersion;    // 0x000C0001
    void* checkEnvironment;
    void* registerInterface;
    void* initialize;
    void* freeData;
    uint32_t protocolValue;       // 12001
    uint32_t reserved[9];         // zero
};
inline constexpr uint32_t kInterfaceVersion = 0x000C0001u;
inline constexpr uint32_t kProtocolValue = 12001u;

// The table of host services: kHostFunctionCount pointer-width slots, an empty slot is null.
inline constexpr int kHostFunctionCount = 424;
using HostFunction = void (*)();
struct HostFunctionTable {
    HostFunction slot[kHostFunctionCount];
};
static_assert(sizeof(HostFunctionTable) == kHostFunctionCount * sizeof(void*));

// A GUID in the usual layout.
struct HostGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(HostGuid) == 16);

// Whether a GUID is the null one: an element, story or link that is not there.
inline bool IsNullGuid(const HostGuid& guid) {
    static constexpr HostGuid kNull{};
    return std::memcmp(&guid, &kNull, sizeof guid) == 0;
}
inline bool SameGuid(const HostGuid& a, const HostGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A four-character code: its bytes spell the code from the high byte down ('APPL' = 0x4150504C).
using HostCode = int32_t;
constexpr HostCode MakeCode(const char (&code)[5]) {
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

// Handle states of SetHandleState.
inline constexpr int32_t kHandleLocked = 1;
inline constexpr int32_t kHandleUnlocked = 3;
inline constexpr int32_t kHandleState6 = 6;

// Text comparison modes.
inline constexpr int32_t kCompareIgnoreCase = 0;
inline constexpr int32_t kCompareExact = 1;

// The slots. Numbers are fixed once given: new services take new numbers below kHostFunctionCount.
enum HostSlot : int32_t {
    // Foundation services.
    kSlotCompareTexts = 0,      // CompareTextsFn
    kSlotUpperCaseText = 1,     // UpperCaseTextFn
    kSlotWideToNarrow = 2,      // WideToNarrowFn
    kSlotNarrowToWide = 3,      // NarrowToWideFn
    kSlotConvertByteOrder = 4,  // ConvertByteOrderFn
    kSlotNewGuid = 5,           // NewGuidFn
    kSlotGuidToText = 6,        // GuidToTextFn
    kSlotGuidFromText = 7,      // GuidFromTextFn
    kSlotCompareGuids = 8,      // CompareGuidsFn
    kSlotAllocateHandle = 9,    // AllocateHandleFn
    kSlotGetHandleSize = 10,    // GetHandleSizeFn
    kSlotResizeHandle = 11,     // ResizeHandleFn
    kSlotSetHandleState = 12,   // SetHandleStateFn
    kSlotKillHandle = 13,       // KillHandleFn
    kSlotGetLocStr = 14,        // GetResStrFn
    kSlotGetFixStr = 15,        // GetResStrFn
    kSlotUseOwnResModule = 16,  // UseOwnResModuleFn
    kSlotResetResModule = 17,   // ResetResModuleFn
    kSlotWriteReport = 18,      // WriteReportFn
    // Slots 19 to 29 are kept for further foundation services.

    // Registration and installation (answer kOk or a host error).
    kSlotRegisterFileType = 30,          // RegisterFileTypeFn
    kSlotRegisterMenu = 31,              // RegisterMenuFn
    kSlotRegisterAddOnCommand = 32,      // RegisterAddOnCommandFn
    kSlotRegisterSettingsPanel = 33,     // RegisterSettingsPanelFn
    kSlotInstallSaveHandler = 34,        // InstallSaveHandlerFn
    kSlotInstallMenuHandler = 35,        // InstallMenuHandlerFn
    kSlotInstallCommandHandler = 36,     // InstallCommandHandlerFn
    kSlotInstallElementObserver = 37,    // InstallElementObserverFn
    kSlotInstallNewElementHandler = 38,  // InstallNewElementHandlerFn
    kSlotInstallProjectEventHandler = 39, // InstallProjectEventHandlerFn
    kSlotInstallPanelCallbacks = 40,     // InstallPanelCallbacksFn
    kSlotCallAddOnCommand = 41,          // CallAddOnCommandFn: a command of another add-on
    kSlotSetApplicationMode = 42,        // SetApplicationModeFn: the add-on tells whether it runs interactively

    // Environment requests by four-character code (Environment.h holds their records).
    kSlotEnvRequestA = 50,               // EnvRequestFn: code, record, null, null
    kSlotEnvRequestB = 51,               // EnvRequestFn: code, record, argument, 0
    kSlotEnvRequestC = 52,               // EnvRequestFn: code, record, argument, 0
    kSlotEnvRequestD = 53,               // EnvRequestFn: code, record, argument, 0
    kSlotEnvRequestFlag = 54,            // EnvRequestFlagFn: 'SECF', 'RLPC'
    kSlotEnvRequestTexts = 55,           // EnvRequestTextsFn: 'GLUI', 'CLST'

    // The element database (Elements.h holds the records).
    kSlotGetElemCount = 60,              // GetElemCountFn
    kSlotGetElement = 61,                // GetElementFn
    kSlotGetElemMemo = 62,               // GetElemMemoFn
    kSlotGetElemDefaults = 63,           // GetElemDefaultsFn
    kSlotCreateElement = 64,             // CreateElementFn
    kSlotDeleteElements = 65,            // DeleteElementsFn
    kSlotChangeElement = 66,             // ChangeElementFn
    kSlotChangeElemParams = 67,          // ChangeElemParamsFn
    kSlotElementFilter = 68,             // ElementFilterFn
    kSlotElementEdit = 69,               // ElementEditFn
    kSlotDisposeMemo = 70,               // DisposeMemoFn
    kSlotGetSelection = 71,              // GetSelectionFn
    kSlotSelectElements = 72,            // SelectElementsFn
    kSlotGetElemUserData = 73,           // ElemUserDataFn
    kSlotSetElemUserData = 74,           // ElemUserDataFn
    kSlotGetDefaultAddOnData = 75,       // DefaultAddOnDataFn
    kSlotSetDefaultAddOnData = 76,       // DefaultAddOnDataFn
    kSlotCloneElemDefault = 77,          // CloneElemDefaultFn
    kSlotGetLinkedElements = 78,         // GetLinkedElementsFn
    kSlotGetLinkFlags = 79,              // GetLinkFlagsFn
    kSlotCreateLink = 80,                // CreateLinkFn
    kSlotDeleteLink = 81,                // DeleteLinkFn
    kSlotCreateSolidLink = 82,           // CreateSolidLinkFn
    kSlotGetSolidLinkTargets = 83,       // GetSolidLinksFn: targets of an operator
    kSlotGetSolidLinkOperators = 84,     // GetSolidLinksFn: operators of a target
    kSlotGetSolidLinkData = 85,          // GetSolidLinkDataFn
    kSlotGuidFromElemId = 86,            // GuidFromElemIdFn
    kSlotElemIdFromGuid = 87,            // ElemIdFromGuidFn
    kSlotGetSolidLinkOperation = 88,     // GetSolidLinkOperationFn: the code of one target-operator link

    // Attributes (Attributes.h).
    kSlotGetAttributeCount = 90,         // GetAttributeCountFn
    kSlotGetAttribute = 91,              // GetAttributeFn
    kSlotGetAttributeExtra = 92,         // GetAttributeExtraFn
    kSlotCreateAttribute = 93,           // CreateAttributeFn
    kSlotChangeAttribute = 94,           // ChangeAttributeFn
    kSlotDisposeAttributeExtra = 95,     // DisposeAttributeExtraFn

    // Library parts (Library.h).
    kSlotGetLibPartCount = 100,          // GetLibPartCountFn
    kSlotSearchLibPart = 101,            // SearchLibPartFn
    kSlotGetLibPart = 102,               // GetLibPartFn
    kSlotGetLibPartSection = 103,        // GetLibPartSectionFn
    kSlotGetLibPartParams = 104,         // GetLibPartParamsFn
    kSlotCreateLibPart = 105,            // CreateLibPartFn
    kSlotStartLibPartSection = 106,      // StartLibPartSectionFn
    kSlotWriteLibPartSection = 107,      // WriteLibPartSectionFn
    kSlotEndLibPartSection = 108,        // EndLibPartSectionFn
    kSlotWriteLibPartParams = 109,       // WriteLibPartParamsFn
    kSlotSaveLibPart = 110,              // SaveLibPartFn
    kSlotDisposeLibPartParams = 111,     // DisposeLibPartParamsFn

    // Project and module data.
    kSlotGetProjectAddOnData = 120,      // GetProjectAddOnDataFn
    kSlotSetProjectAddOnData = 121,      // SetProjectAddOnDataFn
    kSlotGetModuleDataSize = 122,        // GetModuleDataSizeFn
    kSlotGetModuleData = 123,            // GetModuleDataFn
    kSlotStoreModuleData = 124,          // StoreModuleDataFn

    // The preference store.
    kSlotGetPreferenceInt = 130,         // GetPreferenceIntFn
    kSlotSetPreferenceInt = 131,         // SetPreferenceIntFn

    // File system (Files.h).
    kSlotGetSpecialLocation = 140,       // GetSpecialLocationFn
    kSlotNewLocation = 141,              // NewLocationFn
    kSlotCopyLocation = 142,             // CopyLocationFn
    kSlotDisposeLocation = 143,          // DisposeLocationFn
    kSlotLocationToPath = 144,           // LocationToPathFn
    kSlotLocationAppend = 145,           // LocationAppendFn
    kSlotLocationLastName = 146,         // LocationLastNameFn
    kSlotLocationSetLastName = 147,      // LocationAppendFn: replaces the last name
    kSlotFolderStatus = 148,             // FolderStatusFn
    kSlotCreateFolder = 149,             // CreateFolderFn
    kSlotLocationExists = 150,           // LocationExistsFn
    kSlotOpenFile = 151,                 // OpenFileFn
    kSlotReadFile = 152,                 // ReadFileFn
    kSlotWriteFile = 153,                // WriteFileFn
    kSlotCloseFile = 154,                // CloseFileFn
    kSlotGetFileLength = 155,            // GetFileLengthFn

    // Interaction: answered by the user, or by a script in tests and the command line.
    kSlotAlert = 160,                    // AlertFn
    kSlotChooseFolder = 161,             // ChooseFolderFn
    kSlotOpenCommandStep = 162,          // OpenCommandStepFn
    kSlotCloseCommandStep = 163,         // CloseCommandStepFn
    kSlotProgressOpen = 164,             // ProgressOpenFn
    kSlotProgressPhase = 165,            // ProgressPhaseFn
    kSlotProgressValue = 166,            // ProgressValueFn
    kSlotProgressCancelled = 167,        // ProgressCancelledFn
    kSlotProgressClose = 168,            // ProgressCloseFn
    kSlotWriteDebug = 169,               // WriteDebugFn

    // The listing database (Listing.h).
    kSlotGetListComponents = 180,        // GetListAssignmentsFn: the components assigned to an element
    kSlotGetListDescriptors = 181,       // GetListAssignmentsFn: its descriptors
    kSlotGetListProperties = 182,        // GetListAssignmentsFn: its properties
    kSlotListDatabaseCount = 183,        // ListDatabaseCountFn
    kSlotListDatabaseGet = 184,          // ListDatabaseGetFn
    kSlotListDatabaseGetItem = 185,      // ListItemFn: by kind, database id and item number
    kSlotListDatabaseSearch = 186,       // ListItemFn: by kind, database id and code
    kSlotListDatabaseGetNext = 187,      // ListItemFn: the item after the given number (0: the first)
    // Slots 170 and up: the 3D model, the dialog kit and later services.

    // The modeler's 3D model (Model3D.h).
    kSlotModel3DOpen = 330,              // Model3DOpenFn
    kSlotModel3DClose = 331,             // Model3DCloseFn
    kSlotModel3DElementCount = 332,      // Model3DElementCountFn
    kSlotModel3DElement = 333,           // Model3DElementFn
    kSlotModel3DBody = 334,              // Model3DBodyFn
    kSlotModel3DPolygon = 335,           // Model3DPolygonFn
    kSlotModel3DEdge = 336,              // Model3DEdgeFn
    kSlotModel3DVertex = 337,            // Model3DVertexFn
    kSlotModel3DRelease = 338,           // Model3DReleaseFn
    kSlotGet3DComponent = 339,           // Get3DComponentFn: the 968-byte component request
    kSlotGet3DComponentIds = 340,        // Get3DComponentIdsFn: an element's first and last body

    // Interaction, continued.
    kSlotProgressText = 341,             // ProgressTextFn

    // The dialog kit: dialogs built from the calling add-on's dialog resources ('DLGT'), run modally or
    // modelessly with a callback, their items read and written through one service, the message pump.
    kSlotDialogRunModal = 350,           // DialogRunModalFn
    kSlotDialogOpenModeless = 351,       // DialogOpenModelessFn
    kSlotDialogClose = 352,              // DialogCloseFn
    kSlotDialogPump = 353,               // DialogPumpFn
    kSlotDialogItem = 354,               // DialogItemFn
    kSlotChooseFile = 355,               // ChooseFileFn
    // The add-on's own modal dialogs from a text description, and the zone relations of the element memo.
    kSlotRunDescribedDialog = 360,       // RunDescribedDialogFn
    kSlotDescribedDialogItem = 361,      // DescribedDialogItemFn
    kSlotGetZoneRelations = 362,         // GetZoneRelationsFn (Elements.h holds the record)
    kSlotDisposeZoneRelations = 363,     // DisposeZoneRelationsFn
    kSlotDiscardFile = 364,              // DiscardFileFn
};

// Signatures. Texts are 8-bit in the host's default code page unless said otherwise.
extern "C" {
// Compares two terminated texts; mode kCompareIgnoreCase or kCompareExact; <0, 0, >0 like strcmp.
using CompareTextsFn = int32_t (*)(AddOnToken, const char* a, const char* b, int32_t mode);
// Upper-cases a terminated text in place.
using UpperCaseTextFn = void (*)(AddOnToken, char* text);
// Converts a terminated UTF-16 text. With a null destination answers the bytes needed including the
// terminator; otherwise writes at most dstSize bytes (terminated) and answers the bytes written including it.
using WideToNarrowFn = int32_t (*)(AddOnToken, const char16_t* src, char* dst, int32_t dstSize, int32_t codePage);
// The reverse, counted in 16-bit units.
using NarrowToWideFn = int32_t (*)(AddOnToken, const char* src, char16_t* dst, int32_t dstSize, int32_t codePage);
// Swaps the bytes of a value of 2, 4 or 8 bytes in place when platformSign names the other byte order.
using ConvertByteOrderFn = void (*)(AddOnToken, int32_t platformSign, void* value, int32_t size);
// Generates a new GUID.
using NewGuidFn = void (*)(AddOnToken, HostGuid* guid);
// Writes the 36-character text of a GUID (8-4-4-4-12, upper-case hexadecimal) into a buffer of size bytes.
using GuidToTextFn = void (*)(AddOnToken, const HostGuid* guid, char* buffer, int32_t size);
// Reads the 36-character form (braces allowed); answers kOk or kErrBadParameter.
using GuidFromTextFn = HostResult (*)(AddOnToken, const char* text, HostGuid* guid);
// Orders two GUIDs: <0, 0, >0.
using CompareGuidsFn = int32_t (*)(AddOnToken, const HostGuid* a, const HostGuid* b);
// Allocates a relocatable block of size bytes, cleared when clear is set; null when it cannot.
using AllocateHandleFn = HostHandle (*)(AddOnToken, int32_t size, int32_t clear);
using GetHandleSizeFn = int32_t (*)(AddOnToken, HostHandle handle);
// Resizes a block keeping its contents (new bytes are zero); answers the handle or null.
using ResizeHandleFn = HostHandle (*)(AddOnToken, HostHandle handle, int32_t newSize);
using SetHandleStateFn = HostResult (*)(AddOnToken, HostHandle handle, int32_t state, int32_t value);
using KillHandleFn = void (*)(AddOnToken, HostHandle handle);
// Reads item 'item' of string list 'listId' of the active resource module into a buffer of size bytes.
using GetResStrFn = int32_t (*)(AddOnToken, char* buffer, int32_t listId, int32_t item, int32_t size);
// Makes the calling add-on's resource module the active one; answers the previously active module.
using UseOwnResModuleFn = int32_t (*)(AddOnToken);
using ResetResModuleFn = HostResult (*)(AddOnToken, int32_t previousModule);
// Writes one text of at most 255 characters to the report window.
using WriteReportFn = void (*)(AddOnToken, const char* text, int32_t style, int32_t flag);
}

// Handlers that the add-on installs and the host calls (records in Environment.h).
struct HostFileRecord;
struct HostCommandRequest;
struct HostMenuRecord;
struct HostNotificationRecord;
extern "C" {
// Writes the file named by the record; answers kOk or an error.
using SaveHandlerFn = HostResult (*)(const HostFileRecord* file);
// An add-on command: the request record (may be null), a parameter handle (may be null), the silent flag.
using CommandHandlerFn = HostResult (*)(HostCommandRequest* request, HostHandle params, int32_t silent);
using MenuHandlerFn = HostResult (*)(const HostMenuRecord* menu);
using NotificationHandlerFn = HostResult (*)(const HostNotificationRecord* note);
using ProjectEventHandlerFn = HostResult (*)(int32_t eventCode);
// A settings panel page: create with three host values (answers 0 or -7003), destroy.
using PanelCreateFn = HostResult (*)(int32_t panelId, intptr_t a, intptr_t b, intptr_t c);
// What a tool's settings dialog hands a panel's create callback: a = the page's dialog handle (its items are
// reached through DialogItemFn), b = the tool's element type (its element default is the current default of that
// type), c = a HostPanelPage* that the panel fills with the event procedure of its page. The procedure receives
// the page's events as a dialog callback does (open, clicks, changes, close with the item that closed the
// settings dialog: 1 OK, 2 Cancel); its answers are ignored.
using PanelDestroyFn = HostResult (*)(int32_t panelId);
}

struct HostFileTypeRecord;
struct HostFileLocation;   // opaque, host-owned: a path; released through DisposeLocation
struct HostFile;           // opaque, host-owned: an open file; released through CloseFile
struct HostElemRecord;
struct HostElemMemo;
struct HostSelectionInfo;
struct HostSelectionItem;
struct HostElemUserDataRecord;
struct HostDefaultDataRecord;
struct HostAttributeRecord;
struct HostAttributeExtra;
struct HostLibPartRecord;
struct HostSectionHeader;
struct HostModuleDataInfo;
struct HostListItem;
struct HostListDatabase;
struct HostZoneRelationMemo;

// Signatures of the services from slot 30 on. Unless told otherwise a service answers kOk or a host error,
// borrows the texts and records it is given for the call, and hands over what it allocates to the caller.
extern "C" {
// Registration: file type index (1-based, in registration order) and its record; texts required.
using RegisterFileTypeFn = HostResult (*)(AddOnToken, int32_t fileTypeIndex, const HostFileTypeRecord* type);
using RegisterMenuFn = HostResult (*)(AddOnToken, int32_t menuListId, int32_t promptListId, int32_t position);
using RegisterAddOnCommandFn = HostResult (*)(AddOnToken, HostCode command, int32_t version);
using RegisterSettingsPanelFn = HostResult (*)(AddOnToken, int32_t panelId, int32_t toolType, HostCode variation,
                                               int32_t icon, int32_t titleList, int32_t pageDialog);
using InstallSaveHandlerFn = HostResult (*)(AddOnToken, int32_t fileTypeIndex, SaveHandlerFn handler);
using InstallMenuHandlerFn = HostResult (*)(AddOnToken, int32_t menuListId, MenuHandlerFn handler);
using InstallCommandHandlerFn = HostResult (*)(AddOnToken, HostCode command, int32_t version,
                                               CommandHandlerFn handler);
// A null handler removes the observer of that type and variation (variation 0: none).
using InstallElementObserverFn = HostResult (*)(AddOnToken, int32_t elemType, HostCode variation,
                                                NotificationHandlerFn handler);
using InstallNewElementHandlerFn = HostResult (*)(AddOnToken, NotificationHandlerFn handler);
// The handler receives the events of the mask; installing null for a mask removes those events.
using InstallProjectEventHandlerFn = HostResult (*)(AddOnToken, int32_t eventMask, ProjectEventHandlerFn handler);
using InstallPanelCallbacksFn = HostResult (*)(AddOnToken, int32_t panelId, PanelCreateFn create,
                                               PanelDestroyFn destroy);
// Calls a command of the add-on with the given identity; answers its answer, or kErrMissingService when the
// host has no such add-on or command.
using CallAddOnCommandFn = HostResult (*)(AddOnToken, int32_t developerId, int32_t localId, HostCode command,
                                          int32_t version, HostCommandRequest* request, HostHandle params);
using SetApplicationModeFn = void (*)(AddOnToken, int32_t interactive);

// Environment requests: the record's layout is the code's (Environment.h).
using EnvRequestFn = HostResult (*)(AddOnToken, HostCode code, void* record, intptr_t arg1, intptr_t arg2);
using EnvRequestFlagFn = HostResult (*)(AddOnToken, HostCode code, uint8_t flag);
using EnvRequestTextsFn = HostResult (*)(AddOnToken, HostCode code, void* a, void* b);

// Elements. An element is named by the header's type and GUID, or by type and index when the GUID is null.
using GetElemCountFn = int32_t (*)(AddOnToken, int32_t elemType);
using GetElementFn = HostResult (*)(AddOnToken, HostElemRecord* elem);
// Fills every memo slot the element has with a new handle; the caller releases them with DisposeMemo.
using GetElemMemoFn = HostResult (*)(AddOnToken, const HostGuid* guid, HostElemMemo* memo);
// The current default of the header's type (and variation); the memo too when one is given.
using GetElemDefaultsFn = HostResult (*)(AddOnToken, HostElemRecord* elem, HostElemMemo* memo);
// Creates an element from the record and memo; fills in the header's index, GUID and stamp.
using CreateElementFn = HostResult (*)(AddOnToken, HostElemRecord* elem, const HostElemMemo* memo);
// Deletes the elements whose headers (HostElemHeader) the handle holds.
using DeleteElementsFn = HostResult (*)(AddOnToken, HostHandle headers, int32_t count);
// Changes the bytes of the element that the mask marks (a mask byte 255 takes the new byte); a memo, when
// given, replaces the slots it holds. The record receives the changed element.
using ChangeElementFn = HostResult (*)(AddOnToken, HostElemRecord* elem, const HostElemRecord* mask,
                                       const HostElemMemo* memo);
// Replaces the library-part parameters of the elements whose headers the handle holds; the headers come back.
using ChangeElemParamsFn = HostResult (*)(AddOnToken, HostHandle headers, int32_t count, const HostElemMemo* memo);
// 1 when the element passes the filter bits (0x01 visible layer, 0x02 current story, ...), else 0.
using ElementFilterFn = int32_t (*)(AddOnToken, int32_t elemType, int32_t index, int32_t filter);
// An edit of the elements whose headers the handle holds: 'STRE' (stretch by a HostEditPair), 'MOVE'.
using ElementEditFn = HostResult (*)(AddOnToken, HostCode edit, HostHandle headers, int32_t count, const void* arg);
using DisposeMemoFn = void (*)(AddOnToken, HostElemMemo* memo);
// The selection: the info and a new handle of HostSelectionItem (null when nothing is selected).
using GetSelectionFn = HostResult (*)(AddOnToken, HostSelectionInfo* info, HostHandle* items);
using SelectElementsFn = HostResult (*)(AddOnToken, const HostSelectionItem* items, int32_t count, int32_t add);
using ElemUserDataFn = HostResult (*)(AddOnToken, HostElemUserDataRecord* record);
// Add-on data on an element default (type, default index; index 0 is the current default).
using DefaultAddOnDataFn = HostResult (*)(AddOnToken, int32_t elemType, int32_t defaultIndex,
                                          HostDefaultDataRecord* record, HostHandle* data);
// Adds a copy of a default to the host's defaults; answers its index through newIndex.
using CloneElemDefaultFn = HostResult (*)(AddOnToken, int32_t elemType, int32_t defaultIndex, int32_t* newIndex);
// The elements linked to one: a new handle of HostLinkItem.
using GetLinkedElementsFn = HostResult (*)(AddOnToken, const HostGuid* guid, HostHandle* links);
using GetLinkFlagsFn = HostResult (*)(AddOnToken, const HostGuid* a, const HostGuid* b, int32_t* flags);
using CreateLinkFn = HostResult (*)(AddOnToken, const HostGuid* a, const HostGuid* b, int32_t flags);
using DeleteLinkFn = HostResult (*)(AddOnToken, const HostGuid* a, const HostGuid* b);
using CreateSolidLinkFn = HostResult (*)(AddOnToken, const HostGuid* target, const HostGuid* op, int32_t kind,
                                         int32_t flags);
// A new handle of HostGuid.
using GetSolidLinksFn = HostResult (*)(AddOnToken, const HostGuid* guid, HostHandle* guids);
using GetSolidLinkDataFn = HostResult (*)(AddOnToken, const HostGuid* guid, int32_t* kind, int32_t* flags);
// The operation code of the link by which op acts on target ('SSUB', 'SSUU', 'SSUD', 'SINT', 'SADD' or whatever
// code the link was made with); kErrNotFound when there is no such link, code untouched.
using GetSolidLinkOperationFn = HostResult (*)(AddOnToken, const HostGuid* target, const HostGuid* op, int32_t* code);
using GuidFromElemIdFn = HostResult (*)(AddOnToken, int32_t elemType, int32_t id, HostGuid* guid);
using ElemIdFromGuidFn = int32_t (*)(AddOnToken, const HostGuid* guid);

// Attributes: by kind and index, or by kind and name when the index is 0.
using GetAttributeCountFn = HostResult (*)(AddOnToken, int32_t kind, int32_t* count);
using GetAttributeFn = HostResult (*)(AddOnToken, HostAttributeRecord* attr);
using GetAttributeExtraFn = HostResult (*)(AddOnToken, HostAttributeRecord* attr, HostAttributeExtra* extra);
// Creates an attribute; fills in its index.
using CreateAttributeFn = HostResult (*)(AddOnToken, HostAttributeRecord* attr, const HostAttributeExtra* extra);
using ChangeAttributeFn = HostResult (*)(AddOnToken, const HostAttributeRecord* attr, const HostAttributeExtra* extra);
using DisposeAttributeExtraFn = void (*)(AddOnToken, HostAttributeExtra* extra);

// Library parts (indices from 1, in the host's order).
using GetLibPartCountFn = HostResult (*)(AddOnToken, int32_t* count);
// By kind and name, or by own unique id when the name is empty; sets the missing byte when not found.
using SearchLibPartFn = HostResult (*)(AddOnToken, HostLibPartRecord* part);
using GetLibPartFn = HostResult (*)(AddOnToken, HostLibPartRecord* part);
using GetLibPartSectionFn = HostResult (*)(AddOnToken, int32_t index, const HostSectionHeader* section,
                                           HostHandle* data);
// The default sizes and a new handle of HostLibPartParam items.
using GetLibPartParamsFn = HostResult (*)(AddOnToken, int32_t index, double* a, double* b, int32_t* count,
                                          HostHandle* params);
using CreateLibPartFn = HostResult (*)(AddOnToken, HostLibPartRecord* part);
using StartLibPartSectionFn = HostResult (*)(AddOnToken, const HostSectionHeader* section);
using WriteLibPartSectionFn = HostResult (*)(AddOnToken, const char* data, int32_t length);
using EndLibPartSectionFn = HostResult (*)(AddOnToken);
// Writes the 'PARD' section of the part being created from parameter items and the part's default sizes A and B.
using WriteLibPartParamsFn = HostResult (*)(AddOnToken, double defaultSizeA, double defaultSizeB, HostHandle params,
                                            int32_t count);
using SaveLibPartFn = HostResult (*)(AddOnToken, HostLibPartRecord* part);
using DisposeLibPartParamsFn = void (*)(AddOnToken, HostHandle* params);

// Project add-on data of the calling add-on: size, read into a handle of that size, replace.
using GetProjectAddOnDataFn = HostResult (*)(AddOnToken, int32_t* size, HostHandle data);
using SetProjectAddOnDataFn = HostResult (*)(AddOnToken, HostHandle data);
// Module data of the calling add-on: kErrNoModuleData when the project holds none.
using GetModuleDataSizeFn = HostResult (*)(AddOnToken, int32_t* size);
using GetModuleDataFn = HostResult (*)(AddOnToken, HostModuleDataInfo* info, HostHandle data);
using StoreModuleDataFn = HostResult (*)(AddOnToken, const HostModuleDataInfo* info, HostHandle data);

// Preferences under a key ("IFC\IFC_2x2") and a value name; domain 1 is the user's.
using GetPreferenceIntFn = HostResult (*)(AddOnToken, int32_t domain, const char* key, const char* name,
                                          int32_t* value, int32_t defaultValue, int32_t createWhenMissing);
using SetPreferenceIntFn = HostResult (*)(AddOnToken, int32_t domain, const char* key, const char* name,
                                          int32_t value);

// File locations and files.
using GetSpecialLocationFn = HostResult (*)(AddOnToken, int32_t which, HostFileLocation** location);
using NewLocationFn = HostResult (*)(AddOnToken, const char* path, HostFileLocation** location);
using CopyLocationFn = HostResult (*)(AddOnToken, const HostFileLocation* source, HostFileLocation** copy);
using DisposeLocationFn = void (*)(AddOnToken, HostFileLocation* location);
using LocationToPathFn = HostResult (*)(AddOnToken, const HostFileLocation* location, char* buffer, int32_t size);
using LocationAppendFn = HostResult (*)(AddOnToken, HostFileLocation* location, const char* name);
using LocationLastNameFn = HostResult (*)(AddOnToken, const HostFileLocation* location, char* buffer, int32_t size);
// kOk for a usable folder; kErrFolderMissing, kErrNotAFolder, kErrNotWritable otherwise.
using FolderStatusFn = HostResult (*)(AddOnToken, const HostFileLocation* location, int32_t needWriting);
using CreateFolderFn = HostResult (*)(AddOnToken, const HostFileLocation* location);
// 1 when the file or folder exists, else 0.
using LocationExistsFn = int32_t (*)(AddOnToken, const HostFileLocation* location);
// Modes: kFileRead, kFileWrite (created or truncated), kFileAppend, kFileReplace (a new file renamed over the
// location by CloseFile).
using OpenFileFn = HostResult (*)(AddOnToken, const HostFileLocation* location, int32_t mode, HostFile** file);
// count in: bytes wanted; out: bytes read. Reading fewer than wanted answers kErrEndOfFile.
using ReadFileFn = HostResult (*)(AddOnToken, HostFile* file, void* buffer, int32_t* count);
using WriteFileFn = HostResult (*)(AddOnToken, HostFile* file, const void* buffer, int32_t count);
using CloseFileFn = HostResult (*)(AddOnToken, HostFile* file);
// Closes a file without keeping what was written: a kFileReplace file is removed and its location left as it
// was (other files are closed as CloseFile closes them).
using DiscardFileFn = HostResult (*)(AddOnToken, HostFile* file);
using GetFileLengthFn = HostResult (*)(AddOnToken, const HostFileLocation* location, int64_t* length);

// Interaction. An alert answers the 1-based number of the button chosen.
using AlertFn = int32_t (*)(AddOnToken, int32_t kind, const char* text, const char* detail, const char* button1,
                            const char* button2, const char* button3);
// A folder dialog opening at the location; on kOk the location holds the choice; kErrCancel when cancelled.
using ChooseFolderFn = HostResult (*)(AddOnToken, const char* title, HostFileLocation* location);
using OpenCommandStepFn = HostResult (*)(AddOnToken, const char* name);
using CloseCommandStepFn = HostResult (*)(AddOnToken);
// Progress: a window with a title and a number of phases; a phase has a text and a maximum.
using ProgressOpenFn = HostResult (*)(AddOnToken, const char* title, int32_t phases);
using ProgressPhaseFn = HostResult (*)(AddOnToken, const char* text, int32_t maximum);
using ProgressValueFn = HostResult (*)(AddOnToken, int32_t value);
using ProgressCancelledFn = int32_t (*)(AddOnToken);
using ProgressCloseFn = HostResult (*)(AddOnToken);
// The text shown under the bar of the open progress window (such as "3/7"); replaced by the next one.
using ProgressTextFn = HostResult (*)(AddOnToken, const char* text);
using WriteDebugFn = void (*)(AddOnToken, const char* text);

// A modal dialog built from a description text (docs/dialog-answers.md, "Dialog descriptions"). The callback
// receives the dialog, the event (kDialogEvent...) and the item; it answers the item that closes the dialog,
// or 0 to keep it open. The run answers the item that closed it, 0 when the description is malformed.
using DescribedDialogEventFn = int32_t (*)(void* context, intptr_t dialog, int32_t event, int32_t item);
using RunDescribedDialogFn = int32_t (*)(AddOnToken, const char* description, DescribedDialogEventFn callback,
                                         void* context);
// One operation on an item of the dialog the callback was given (kDialogItem...): answers the number read
// (checked state, number) or 1 for done, 0 for a bad dialog or item. GetText writes into out (outSize bytes).
using DescribedDialogItemFn = int32_t (*)(AddOnToken, intptr_t dialog, int32_t operation, int32_t item,
                                          int32_t value, const char* text, char* out, int32_t outSize);

// The listing database. Assignments: a new handle of HostListEntry (null when none) and their count.
using GetListAssignmentsFn = HostResult (*)(AddOnToken, int32_t elemType, int32_t elemIndex, HostHandle* entries,
                                            int32_t* count);
using ListDatabaseCountFn = HostResult (*)(AddOnToken, int32_t* count);
using ListDatabaseGetFn = HostResult (*)(AddOnToken, HostListDatabase* database);
// kErrNotFound when there is no such item (for GetNext: no item after the given one).
using ListItemFn = HostResult (*)(AddOnToken, HostListItem* item);
// The zone relations of the parts in mask for the zone with the GUID (kErrNotFound for no zone).
using GetZoneRelationsFn = HostResult (*)(AddOnToken, const HostGuid* zone, int32_t mask, HostZoneRelationMemo* memo);
using DisposeZoneRelationsFn = void (*)(AddOnToken, HostZoneRelationMemo* memo);
}

// Dialogs. A dialog is named by a handle (>0) that the host gives it for as long as it is open; the callback
// receives it with every event and answers 0 to keep the dialog open or the item that closes it.
inline constexpr int32_t kDialogEventOpen = 1;
inline constexpr int32_t kDialogEventClose = 3;
inline constexpr int32_t kDialogEventClick = 4;
inline constexpr int32_t kDialogEventDoubleClick = 5;
inline constexpr int32_t kDialogEventChange = 6;
inline constexpr int32_t kDialogEventIdle = 20; // the pump ran with nothing for a modeless dialog
// Drag and drop between entries of tree views: delivered twice, first while the entry hovers over its target
// (kDialogDragHover; the callback may refuse through kDialogDragRefuse), then, unless refused, on the drop.
inline constexpr int32_t kDialogEventDragDrop = 17;
// A tool's settings dialog tells its add-on page that the tool's element default changed while the dialog is
// open; the item is the change mask: kToolDataRecord when the default's record changed (another library part
// was picked), kToolDataUserData when its add-on data changed (also when the page wrote it itself).
inline constexpr int32_t kDialogEventToolDataChanged = 21;
inline constexpr int32_t kToolDataRecord = 1;
inline constexpr int32_t kToolDataUserData = 2;
inline constexpr int32_t kDialogDragHover = 5;
inline constexpr int32_t kDialogDragDrop = 7;

// What DialogItemFn does to an item; "in" and "out" name the fields of HostDialogValue used.
enum HostDialogOp : int32_t {
    kDialogSetText = 1,        // in text
    kDialogGetText = 2,        // out buffer (terminated, cut to size)
    kDialogSetNumber = 3,      // in number: integer edits, check state, selection, bar values
    kDialogGetNumber = 4,      // out number
    kDialogSetReal = 5,        // in real
    kDialogGetReal = 6,        // out real
    kDialogEnable = 7,         // in number (0 disables)
    kDialogShow = 8,           // in number (0 hides)
    kDialogIsEnabled = 9,      // out number
    kDialogClearEntries = 10,  // pop-ups, lists, list boxes, trees
    kDialogAppendEntry = 11,   // in text; out number: the new entry (1-based), 0 when refused
    kDialogAppendTreeNode = 12, // in index (the parent node, 0 a root), text; out number: the node
    kDialogDeleteEntry = 13,   // in index; not for trees
    kDialogEntryCount = 14,    // out number
    kDialogGetEntry = 15,      // in index; out buffer
    kDialogSelect = 16,        // in index (0 none)
    kDialogSelected = 17,      // out number
    kDialogSetRange = 18,      // in number (minimum), index (maximum)
    kDialogSetTitle = 19,      // item 0; in text
    kDialogTreeParent = 20,    // in index; out number: the node's parent (0 a root)
    kDialogItemCount = 21,     // item 0; out number
    kDialogSetEntryValue = 22, // in index, number: the add-on's value of an entry
    kDialogGetEntryValue = 23, // in index; out number
    // Items appended while the dialog is open (panels that build their rows at run time), and placement.
    kDialogAppendItem = 24,    // item 0; in number (an item kind, HostDialogItemKind), text; out number: the item
    kDialogRemoveItemsFrom = 25, // removes the item and every item after it
    kDialogMove = 26,          // in number (left), index (top)
    kDialogResize = 27,        // in number (width), index (height)
    kDialogGetPosition = 28,   // out number (left), index (top)
    kDialogGetSize = 29,       // out number (width), index (height)
    kDialogDeleteTreeNode = 30, // in index: the node and the nodes below it go; later nodes move up
    kDialogDragSource = 31,    // item 0; out number (the tree view dragged from), index (the dragged entry)
    kDialogDragTarget = 32,    // item 0; out number (kDialogDragHover or kDialogDragDrop), index (target entry)
    kDialogDragRefuse = 33,    // item 0; in number (1 refuses the drop while hovering)
    kDialogSetEntry = 34,      // in index, text: renames an entry
    kDialogClickedCell = 35,   // item 0; out number (the column, 1-based), index (the row) of the click on a
                               // list-box row being delivered; kErrNotFound outside such a click
    // The dialog's frame: kDialogResize and kDialogGetSize on item 0 set and read its size.
    kDialogSetMinSize = 36,    // item 0; in number (width), index (height): the smallest size the user may drag
    kDialogSetResizable = 37,  // item 0; in number (0: the user cannot resize the dialog)
};
// Item kinds of kDialogAppendItem, in the order of the kit's dialog descriptions.
enum HostDialogItemKind : int32_t {
    kItemButton = 0, kItemText, kItemEditText, kItemEditInt, kItemEditReal, kItemEditLength, kItemEditAngle,
    kItemPassword, kItemCheckBox, kItemRadio, kItemPopup, kItemList, kItemListBox, kItemTreeView, kItemScrollBar,
    kItemProgressBar, kItemTabControl, kItemPushMenu, kItemSeparator
};
struct HostDialogValue {
    int32_t number;
    int32_t index;
    double real;
    const char* text;   // borrowed for the call
    char* buffer;       // the caller's
    int32_t size;       // of buffer, in bytes
};
extern "C" {
using DialogCallbackFn = int32_t (*)(int32_t dialog, int32_t event, int32_t item, intptr_t userData);
}
struct HostPanelPage {
    DialogCallbackFn callback;
    intptr_t userData;
};
extern "C" {
// Runs dialog resource `resourceId` of the active resource module modally; answers the item that closed it,
// 0 when there is no such dialog.
using DialogRunModalFn = int32_t (*)(AddOnToken, int32_t resourceId, DialogCallbackFn callback, intptr_t userData);
// Opens it modelessly and delivers the open event; answers its handle, 0 when there is no such dialog.
using DialogOpenModelessFn = int32_t (*)(AddOnToken, int32_t resourceId, DialogCallbackFn callback,
                                         intptr_t userData);
// Closes a modeless dialog (its callback receives the close event with item 0); kErrNotFound when not open.
using DialogCloseFn = HostResult (*)(AddOnToken, int32_t dialog);
// Hands the next waiting user action to the modeless dialog it belongs to; 1 when one was handled, 0 when none
// waited (nothing is delivered then).
using DialogPumpFn = int32_t (*)(AddOnToken);
// kErrNotFound for a dialog that is not open, kErrBadParameter for a missing item or value.
using DialogItemFn = HostResult (*)(AddOnToken, int32_t dialog, int32_t item, int32_t op, HostDialogValue* value);
// The system's open-file dialog for one file type (extension without the dot), starting in the location's
// folder (none: the user's last folder); on kOk the location holds the file chosen; kErrCancel when cancelled.
using ChooseFileFn = HostResult (*)(AddOnToken, const char* title, const char* typeDescription,
                                    const char* extension, HostFileLocation* location);
}

// Alert kinds.
inline constexpr int32_t kAlertError = 1;
inline constexpr int32_t kAlertWarning = 2;
inline constexpr int32_t kAlertInfo = 3;
inline constexpr int32_t kAlertQuestion = 4; // buttons "Yes" (1) and "No" (2) unless named

// Events of a described dialog are those of every dialog (kDialogEvent... above); its first is the open event.
inline constexpr int32_t kDialogEventInit = kDialogEventOpen;
// Item operations of a described dialog.
inline constexpr int32_t kDialogItemSetText = 1;
inline constexpr int32_t kDialogItemGetText = 2;
inline constexpr int32_t kDialogItemSetChecked = 3;
inline constexpr int32_t kDialogItemIsChecked = 4;
inline constexpr int32_t kDialogItemEnable = 5;
inline constexpr int32_t kDialogItemSetNumber = 6;
inline constexpr int32_t kDialogItemGetNumber = 7;

// Further host result codes.
inline constexpr HostResult kErrNotFound = int32_t(0x81060004u);
inline constexpr HostResult kErrDeleted = int32_t(0x81060005u);
inline constexpr HostResult kErrNoMemory = int32_t(0x81060006u);
inline constexpr HostResult kErrBadIndex = int32_t(0x81060069u);
// A number handed to the host is not finite (NaN or infinite): the project could not hold it.
inline constexpr HostResult kErrNotFinite = int32_t(0x8106006Au);
inline constexpr HostResult kErrNameTaken = int32_t(0x8106012Du);
inline constexpr HostResult kErrLibPartExists = int32_t(0x810600CCu);
inline constexpr HostResult kErrNotSupported = int32_t(0x81060386u);
inline constexpr HostResult kErrFolderMissing = int32_t(0x81010200u);
inline constexpr HostResult kErrNotAFolder = int32_t(0x81010202u);
inline constexpr HostResult kErrNotWritable = int32_t(0x81010203u);
inline constexpr HostResult kErrFileIO = int32_t(0x81010204u);
inline constexpr HostResult kErrEndOfFile = int32_t(0x81010205u);

// The entry points that the add-on hands over in the export record.
extern "C" {
using CheckEnvironmentFn = int32_t (*)(void* environmentRecord);
using RegisterInterfaceFn = HostResult (*)();
using InitializeFn = HostResult (*)(AddOnToken token);
using FreeDataFn = HostResult (*)();
using GetExportedFuncAddrsFn = void (*)(ExportRecord* record);
using SetImportedFuncAddrsFn = HostResult (*)(const HostFunctionTable* table);
}

} // namespace hostkit
