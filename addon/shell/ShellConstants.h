// Named values of the add-on shell: its identity towards the host, registrations, message numbers and limits.
#pragma once

#include "hostkit/HostApi.h"

#include <cstdint>

namespace shell {

using hostkit::MakeCode;

// The maker's developer id and the local ids of its IFC add-ons (module identities; settings of ours).
inline constexpr int32_t kMakerDeveloperId = 0x48564C53;   // the maker's developer id
inline constexpr int32_t kLocalIdIfc2x2 = 2202;             // this add-on
inline constexpr int32_t kLocalIdIfc2x3 = 2203;             // sibling, same user-data format
inline constexpr int32_t kLocalIdIfc2x4 = 2204;             // sibling, same user-data format
inline constexpr int32_t kLocalIdIfc2x = 2200;              // sibling, older user-data format
inline constexpr int32_t kLocalIdIfc2xOld = 2199;           // sibling, older user-data format (recognised only)

// Protocol answers.
inline constexpr int32_t kAcceptEnvironment = 2;
inline constexpr int32_t kRefuseEnvironment = 0;
inline constexpr int32_t kInitializeException = 9;
inline constexpr int32_t kPanelPageFailed = -7003;
inline constexpr int32_t kRequestFailed = -1;

// The host this add-on runs in: version index 12, release 1.
inline constexpr int16_t kRequiredVersionIndex = 12;
inline constexpr int16_t kRequiredRelease = 1;
inline constexpr int16_t kReleaseCeiling = 100;             // a release above this counts as 1

// Resources.
inline constexpr int32_t kAddOnNameList = 32000;           // 1 name, 2 description
inline constexpr int32_t kFileTypeNameList = 32500;        // 1 "IFC_2X2", 2 "IFCXML_2X2"
inline constexpr int32_t kMenuList = 32501;
inline constexpr int32_t kMenuPromptList = 32502;
inline constexpr int32_t kMenuPosition = 5;
inline constexpr int32_t kFileTypeIcon = 32500;
inline constexpr int32_t kFileTypeFlags = 8;
inline constexpr int32_t kPanelIcon = 32601;
inline constexpr int32_t kPanelTitleList = 151;
inline constexpr int32_t kPanelPageDialog = 32426;

// File types and add-on commands.
inline constexpr int32_t kFileTypeIfc = 1;
inline constexpr int32_t kFileTypeIfcXml = 2;
inline constexpr hostkit::HostCode kFileTypeCode = MakeCode("TEXT");
inline constexpr hostkit::HostCode kCreatorCode = MakeCode("YKQV");
inline constexpr hostkit::HostCode kCommandIfc = MakeCode("IFCI");
inline constexpr hostkit::HostCode kCommandIfcXml = MakeCode("IFXI");
inline constexpr int32_t kCommandIfcVersion = 1;
inline constexpr int32_t kCommandIfcXmlVersion = 2;

// Request kinds of the add-on commands.
inline constexpr int16_t kRequestImport = 1;
inline constexpr int16_t kRequestRefused = 2;
// The host's "merge" file handler: the file is imported into the open project (the merge dialog first).
inline constexpr int16_t kRequestMerge = 3;
inline constexpr int16_t kRequestExportFloorPlan = 4;
inline constexpr int16_t kRequestModulData = 7;

// Project events that the handler is installed for.
inline constexpr int32_t kProjectEventMaskInitialize = 1023;
inline constexpr int32_t kProjectEventMaskNotifications = 0x142000;

// Messages: list 131 errors, 132 warnings, 133 words, 135 labels.
inline constexpr int32_t kMsgMemoryFull = 14;               // 131
inline constexpr int32_t kMsgUnidentifiedFailure = 59;      // 131
inline constexpr int32_t kMsgCouldNotFree = 60;             // 131
inline constexpr int32_t kMsgNotRegistered = 86;            // 131, format: version text, release
inline constexpr int32_t kMsgFloorPlanOnly = 104;           // 131
inline constexpr int32_t kWarnFileNotLoaded = 46;           // 132
inline constexpr int32_t kWordErrorTitle = 1;               // 133 "Error:   "
inline constexpr int32_t kWordSelectLibraryPath = 43;       // 133

// The preference that decides whether the add-on follows the host from start-up.
inline constexpr int32_t kPreferenceDomain = 1;
inline constexpr const char* kPreferenceKey = "IFC\\IFC_2x2";
inline constexpr const char* kWakeUpModeName = "WakeUpMode";
inline constexpr int32_t kWakeUpFollow = 1;

// Folders and files.
inline constexpr const char* kMakerFolder = "Halvorsten";
inline constexpr const char* kLibraryFolder = "DEFAULT_IFC_LIB";
inline constexpr const char* kDatabaseFolder = "EDMDB";
inline constexpr const char* kImportStepName = "Reading IFC 2x2 File";

} // namespace shell
