// The guarded host layer: one wrapper per host service, each answering a neutral result when the host throws
// (-1 for result codes, 0 for counts and sizes, false for flags, null for pointers, nothing for releases).
#pragma once

#include "hostkit/Environment.h"
#include "hostkit/HostApi.h"

#include <cstdint>

using hostkit::HostHandle;

// Relocatable host memory blocks. The function that allocates a handle releases it on every path.
namespace MemHandle {
HostHandle Allocate(int32_t size);                 // cleared; null on failure
int32_t GetSize(HostHandle handle);                // 0 for null
HostHandle Resize(HostHandle handle, int32_t size); // keeps the contents; null on failure or for a null handle
bool Lock(HostHandle handle);
bool Unlock(HostHandle handle);
void SetState6(HostHandle handle, int32_t value);
void Kill(HostHandle* place);                      // releases and nulls the place
} // namespace MemHandle

// Text services. caseSensitive false is the host's mode 0 (ignores letter case), true mode 1.
int32_t HostCompareTexts(const char* a, const char* b, bool caseSensitive); // -1 when a text is missing
void HostUpperCaseText(char* text);
// UTF-16 to the host's 8-bit code page: with a null buffer the size needed including the terminator.
int32_t HostWideToNarrow(const char16_t* text, char* buffer, int32_t size);
int32_t HostNarrowToWide(const char* text, char16_t* buffer, int32_t size);
// Converts a 2, 4 or 8-byte value in place from the byte order of the given platform sign.
void HostConvertByteOrder(int32_t platformSign, void* value, int32_t size);

// GUID services.
bool HostNewGuid(hostkit::HostGuid* guid);
bool HostGuidToText(const hostkit::HostGuid* guid, char* buffer, int32_t size); // 36 characters
bool HostGuidFromText(const char* text, hostkit::HostGuid* guid);
int32_t HostCompareGuids(const hostkit::HostGuid* a, const hostkit::HostGuid* b);

// Resource strings of the add-on's own lists; both answer the buffer (null for a null buffer).
char* GetLocStr(char* buffer, int32_t listId, int32_t item, int32_t size);
char* GetFixStr(char* buffer, int32_t listId, int32_t item, int32_t size);
// Makes the add-on's resource module active and answers the previous one (-1); restores it (0).
int32_t UseOwnResModule();
int32_t ResetResModule(int32_t previousModule);
// A resource of the add-on's module ('DATA', 'TEXT', ...) copied into a new handle; null when absent or bad.
void LoadResourceBlock(uint32_t type, int32_t id, HostHandle* out);
// The same from a given resource module: the block's first 32-bit word is the length of the payload after it;
// a block under 4 bytes, or a length that is not positive or exceeds the rest, gives no handle.
void LoadModuleResourceBlock(int32_t module, uint32_t type, int32_t id, HostHandle* out);

// The report window: texts over 255 characters go in pieces of 255, the flag only with the last.
void WriteReportText(const char* text, int32_t style, int32_t flag);

// Set by Initialize, cleared by FreeData: resource strings are read only while it is set.
bool IsExtensionInitialised();
void SetExtensionInitialised(bool initialised);

// True when two reals differ by 1e-12 or more.
bool NotNearlyEqual(double a, double b);

// How many times the host refused a number that is not finite (a NaN or an infinity in an element, a story,
// an attribute, a library part or the project's place) since the add-on was loaded: the import compares the
// count before and after each instance it converts and names the instance whose values were refused.
uint32_t HostNotFiniteRefusals();

// ---------------------------------------------------------------------------------------------------------
// Host services beyond the foundation. Each wrapper calls one service inside a catch-all and answers the
// neutral result when the host throws or the service's slot is empty; a missing slot answers
// kErrMissingService where a host result is expected. Records and handles that a service hands out belong
// to the caller, who releases them through the matching wrapper.

// Environment requests by index (1 to 36, and the code 'GPRF' itself); -1 for an unknown index.
int32_t EnvironmentRequest(int32_t index, void* record, intptr_t argument);
inline constexpr int32_t kEnvGSTO = 1, kEnvCSTO = 2, kEnvZOOM = 3, kEnvIPWD = 4, kEnvSPRP = 5, kEnvSPRV = 6,
                         kEnvCPWD = 7, kEnvCANC = 8, kEnvEDRW = 9, kEnvRDRW = 10, kEnvRBLD = 11, kEnvGLIB = 12,
                         kEnvSLIB = 13, kEnvRLIB = 14, kEnvNLIB = 15, kEnvALIB = 16, kEnvCLIB = 17,
                         kEnvOWLP = 18, kEnvPROJ = 19, kEnvSHAR = 20, kEnvGPLA = 21, kEnvCPLA = 22,
                         kEnvGI3D = 23, kEnvGC3D = 24, kEnvAPPL = 25, kEnvPROJ2 = 26, kEnvSHAR2 = 27,
                         kEnvWSPS = 28, kEnvGPRN = 29, kEnvCPRN = 30, kEnvGPRF = 31, kEnvGNVI = 32,
                         kEnvGSCL = 33, kEnvCDRS = 34, kEnvGOFS = 35, kEnvGLCO = 36;
// The application kind (0 interactive, 1 3D engine; -1 on failure), version index and release.
int32_t GetApplicationInfo(int16_t* versionIndex = nullptr, int16_t* release = nullptr);
// A story change of kind 5 (rename): sets the record's kind and issues 'CSTO'; -1 for a null record.
int32_t HostRenameStoryRequest(hostkit::HostStoryCommand* command);
// The current drawing database ('GDAT') and making one current ('CDAT').
int32_t HostGetCurrentDatabase(hostkit::HostDatabaseInfo* database);
int32_t HostSetCurrentDatabase(hostkit::HostDatabaseInfo* database);
int32_t HostSetElementChangeFlag(uint8_t flag);                  // 'SECF'
int32_t HostReloadLibraryParts(uint8_t flag);                    // 'RLPC': 0 whatever the host answers
int32_t HostLibraryTextsRequest(hostkit::HostCode code, void* a, void* b); // 'GLUI', 'CLST'
int32_t HostPolygonRequest(void* record);                        // 'POLY'

// Registration and installation.
int32_t HostRegisterFileType(int32_t index, const char* extension, const char* name, hostkit::HostCode typeCode,
                             hostkit::HostCode creator, int32_t icon, int32_t flags);
int32_t HostRegisterMenu(int32_t menuListId, int32_t promptListId, int32_t position);
int32_t HostRegisterAddOnCommand(hostkit::HostCode command, int32_t version);
int32_t HostRegisterSettingsPanel(int32_t panelId, int32_t toolType, hostkit::HostCode variation, int32_t icon,
                                  int32_t titleList, int32_t pageDialog);
int32_t HostInstallSaveHandler(int32_t fileTypeIndex, hostkit::SaveHandlerFn handler);
int32_t HostInstallMenuHandler(int32_t menuListId, hostkit::MenuHandlerFn handler);
int32_t HostInstallCommandHandler(hostkit::HostCode command, int32_t version, hostkit::CommandHandlerFn handler);
int32_t HostInstallElementObserver(int32_t elemType, hostkit::HostCode variation,
                                   hostkit::NotificationHandlerFn handler);
int32_t HostInstallNewElementHandler(hostkit::NotificationHandlerFn handler);
int32_t HostInstallProjectEventHandler(int32_t mask, hostkit::ProjectEventHandlerFn handler);
int32_t HostInstallPanelCallbacks(int32_t panelId, hostkit::PanelCreateFn create, hostkit::PanelDestroyFn destroy);
int32_t HostCallAddOnCommand(int32_t developerId, int32_t localId, hostkit::HostCode command, int32_t version,
                             hostkit::HostCommandRequest* request, HostHandle params);
void HostSetApplicationMode(bool interactive);

// Elements.
int32_t HostGetElemCount(int32_t elemType);                      // 0 on failure
int32_t HostGetElement(hostkit::HostElemRecord* elem);           // doors and windows get the wall's story
int32_t HostGetElemMemo(const hostkit::HostGuid* guid, hostkit::HostElemMemo* memo);
int32_t HostGetElemDefaults(hostkit::HostElemRecord* elem, hostkit::HostElemMemo* memo);
int32_t HostCreateElement(hostkit::HostElemRecord* elem, const hostkit::HostElemMemo* memo);
int32_t HostDeleteElements(HostHandle headers, int32_t count);
int32_t HostChangeElement(hostkit::HostElemRecord* elem, const hostkit::HostElemRecord* mask,
                          const hostkit::HostElemMemo* memo, uint8_t changeFlag);
int32_t HostChangeElemParams(HostHandle headers, int32_t count, const hostkit::HostElemMemo* memo);
bool HostElementFilter(int32_t elemType, int32_t index, int32_t filter);
int32_t HostElementEdit(hostkit::HostCode edit, HostHandle headers, int32_t count, const void* argument);
void HostDisposeMemo(hostkit::HostElemMemo* memo);
int32_t HostGetSelection(hostkit::HostSelectionInfo* info, HostHandle* items);
int32_t HostSelectElements(const hostkit::HostSelectionItem* items, int32_t count, bool add);
int32_t HostGetElemUserData(hostkit::HostElemUserDataRecord* record);
int32_t HostSetElemUserData(hostkit::HostElemUserDataRecord* record);
int32_t HostGetDefaultAddOnData(int32_t elemType, int32_t defaultIndex, hostkit::HostDefaultDataRecord* record,
                                HostHandle* data);
int32_t HostSetDefaultAddOnData(int32_t elemType, int32_t defaultIndex, hostkit::HostDefaultDataRecord* record,
                                HostHandle* data);
int32_t HostCloneElemDefault(int32_t elemType, int32_t defaultIndex, int32_t* newIndex);
int32_t HostGetLinkedElements(const hostkit::HostGuid* guid, HostHandle* links);
int32_t HostGetLinkFlags(const hostkit::HostGuid* a, const hostkit::HostGuid* b, int32_t* flags);
int32_t HostCreateLink(const hostkit::HostGuid* a, const hostkit::HostGuid* b, int32_t flags);
int32_t HostDeleteLink(const hostkit::HostGuid* a, const hostkit::HostGuid* b);
int32_t HostCreateSolidLink(const hostkit::HostGuid* target, const hostkit::HostGuid* op, int32_t kind,
                            int32_t flags);
int32_t HostGetSolidLinkTargets(const hostkit::HostGuid* op, HostHandle* guids);
int32_t HostGetSolidLinkOperators(const hostkit::HostGuid* target, HostHandle* guids);
int32_t HostGetSolidLinkData(const hostkit::HostGuid* guid, int32_t* kind, int32_t* flags);
int32_t HostGetSolidLinkOperation(const hostkit::HostGuid* target, const hostkit::HostGuid* op, int32_t* code);
hostkit::HostGuid HostGuidFromElemId(int32_t elemType, int32_t id); // null GUID on failure
int32_t HostElemIdFromGuid(const hostkit::HostGuid* guid);         // 0 on failure

// Attributes (for kind 6 the extra object that the host attaches is released).
int32_t HostGetAttributeCount(int32_t kind);                       // 0 on failure
int32_t HostGetAttribute(hostkit::HostAttributeRecord* attr);
int32_t HostGetAttributeExtra(hostkit::HostAttributeRecord* attr, hostkit::HostAttributeExtra* extra);
int32_t HostCreateAttribute(hostkit::HostAttributeRecord* attr, const hostkit::HostAttributeExtra* extra);
int32_t HostChangeAttribute(const hostkit::HostAttributeRecord* attr, const hostkit::HostAttributeExtra* extra);
void HostDisposeAttributeExtra(hostkit::HostAttributeExtra* extra);

// Library parts.
int32_t HostGetLibPartCount();                                     // 0 on failure
int32_t HostSearchLibPart(hostkit::HostLibPartRecord* part);
int32_t HostGetLibPart(hostkit::HostLibPartRecord* part);
int32_t HostGetLibPartSection(int32_t index, const hostkit::HostSectionHeader* section, HostHandle* data);
int32_t HostGetLibPartParams(int32_t index, double* a, double* b, int32_t* count, HostHandle* params);
int32_t HostCreateLibPart(hostkit::HostLibPartRecord* part);
int32_t HostStartLibPartSection(const hostkit::HostSectionHeader* section);
int32_t HostWriteLibPartSection(const char* data, int32_t length);
int32_t HostEndLibPartSection();
int32_t HostWriteLibPartParams(double defaultSizeA, double defaultSizeB, HostHandle params, int32_t count);
int32_t HostSaveLibPart(hostkit::HostLibPartRecord* part);
// Grows with every call above that may change the library (creating, writing, saving, reloading parts), so
// that what was learnt from the library can tell whether it still holds.
uint32_t HostLibraryChangeCount();
void HostDisposeLibPartParams(HostHandle* params);
void HostDisposeLocation(hostkit::HostFileLocation* location);

// Project add-on data: true when the project holds data of the add-on; with a holder the data is read into
// a new handle of its size (the caller releases it).
bool HostReadProjectAddOnData(HostHandle* holder);
int32_t HostStoreProjectAddOnData(HostHandle data);
// Module data of the add-on: the host's answers (kErrNoModuleData when the project holds none).
int32_t HostGetModuleDataSize(int32_t* size);
int32_t HostGetModuleData(hostkit::HostModuleDataInfo* info, HostHandle data);
int32_t HostStoreModuleData(const hostkit::HostModuleDataInfo* info, HostHandle data);

// The preference store: the integer value under key and name, defaultValue when missing; -1 on failure.
int32_t HostGetPreferenceInt(int32_t domain, const char* key, const char* name, int32_t* value,
                             int32_t defaultValue, bool createWhenMissing);

// File system: special locations (2 the host program, 5 add-on data, 7 preferences), paths and files.
bool HostGetSpecialLocationPath(int32_t which, char* buffer, int32_t size); // false when it does not fit
hostkit::HostFileLocation* HostNewLocation(const char* path);            // null on failure
bool HostLocationPath(const hostkit::HostFileLocation* location, char* buffer, int32_t size);
bool HostLocationLastName(const hostkit::HostFileLocation* location, char* buffer, int32_t size);

// Interaction.
int32_t HostAlert(int32_t kind, const char* text, const char* detail, const char* button1, const char* button2,
                  const char* button3);                              // the button chosen; 0 on failure
int32_t HostChooseFolder(const char* title, hostkit::HostFileLocation* location);
int32_t HostOpenCommandStep(const char* name);
int32_t HostCloseCommandStep();
int32_t HostProgressOpen(const char* title, int32_t phases);
int32_t HostProgressPhase(const char* text, int32_t maximum);
int32_t HostProgressValue(int32_t value);
int32_t HostProgressText(const char* text);
bool HostProgressCancelled();
int32_t HostProgressClose();
void HostWriteDebug(const char* text);
// A modal dialog of the add-on's own from a description text; the closing item, 0 on failure. Item access
// inside the callback: the number read, 1 for done, 0 on failure.
int32_t HostRunDescribedDialog(const char* description, hostkit::DescribedDialogEventFn callback, void* context);
int32_t HostDescribedDialogItem(intptr_t dialog, int32_t operation, int32_t item, int32_t value, const char* text,
                                char* out, int32_t outSize);

// The zone relations of a zone's memo by part mask (hostkit::kZonePartWalls, kZonePartColumns).
int32_t HostGetZoneRelations(const hostkit::HostGuid* zone, int32_t mask, hostkit::HostZoneRelationMemo* memo);
void HostDisposeZoneRelations(hostkit::HostZoneRelationMemo* memo);

// The listing database: the components, descriptors and properties assigned to an element (a new handle of
// HostListEntry and its count), the databases and their items.
namespace hostkit {
struct HostListDatabase;
struct HostListItem;
}
int32_t HostGetListComponents(int32_t elemType, int32_t elemIndex, HostHandle* entries, int32_t* count);
int32_t HostGetListDescriptors(int32_t elemType, int32_t elemIndex, HostHandle* entries, int32_t* count);
int32_t HostGetListProperties(int32_t elemType, int32_t elemIndex, HostHandle* entries, int32_t* count);
int32_t HostListDatabaseCount();                                   // 0 on failure
int32_t HostListDatabaseGet(hostkit::HostListDatabase* database);
int32_t HostListDatabaseGetItem(hostkit::HostListItem* item);
int32_t HostListDatabaseSearch(hostkit::HostListItem* item);
int32_t HostListDatabaseGetNext(hostkit::HostListItem* item);

// Memo conveniences: a cleared block of count items of 8 or 32 bytes put into a memo slot (false when it
// cannot be made), locking and unlocking a slot that holds a block, and item i of a block of 32-byte items
// (null when i is negative or beyond the block).
bool AllocateMemoItems8(hostkit::HostElemMemo* memo, int slot, int32_t count);
bool AllocateMemoItems32(hostkit::HostElemMemo* memo, int slot, int32_t count);
bool LockMemoSlot(hostkit::HostElemMemo* memo, int slot);
bool UnlockMemoSlot(hostkit::HostElemMemo* memo, int slot);
void* MemoItem32(HostHandle block, int32_t i);

// Changes up to five real fields of an element, given by their byte offsets in the record: a field that
// differs by 1e-12 or more takes its new value and its mask bytes 255; the host is asked only when one did.
// True when nothing changed or the host answered 0.
struct RealFieldChange {
    size_t offset;   // of the double within HostElemRecord
    double value;
};
bool HostChangeRealFields(hostkit::HostElemRecord* elem, const RealFieldChange* changes, int32_t count);

// Moves a window or door (element types 4 and 5) vertically: its sill rises by the offset through
// HostChangeElement. An offset within 1e-12 of zero changes nothing and answers true; any other element type
// answers false, as does a refused change (the record then keeps its old sill).
bool HostMoveElementVertically(hostkit::HostElemRecord* elem, double offset);
