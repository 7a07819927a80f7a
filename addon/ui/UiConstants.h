// The user interface's numbers: dialog resources, item numbers the code shares, message entries and limits.
#pragma once

#include <cstdint>

namespace ui {

// Dialog resources (addon/resources/dialogs).
inline constexpr int32_t kServerDialog = 32412;        // the model-server dialog
inline constexpr int32_t kDatabaseDialog = 32415;      // "EDM database"
inline constexpr int32_t kUpdatePsetDialog = 32420;    // "Update Property Set"
inline constexpr int32_t kCreatePropertyDialog = 32425; // "Create User Defined IFC Property"
inline constexpr int32_t kAddressDialog = 32428;       // "Address"
inline constexpr int32_t kRoleDialog = 32430;          // "Role type"
inline constexpr int32_t kNameListDialog = 32432;      // "Edit"
inline constexpr int32_t kProgressDialog = 32530;      // the progress window
inline constexpr int32_t kOptionsDialog = 32590;       // "IFC 2x Edition 2 Options"
inline constexpr int32_t kExteriorLayersDialog = 32601; // "Exterior Layers"
inline constexpr int32_t kSelectionDialog = 32602;     // "Selection"
inline constexpr int32_t kMergeDialog = 32605;         // "IFC Merge"

// The merge cache: how deep the marking follows aggregations and containment (spatial structures are shallow;
// deeper is a damaged or hostile file).
inline constexpr int32_t kMaxMergeDepth = 256;

// The options dialog's pages, in tab order, and the first of them.
inline constexpr int32_t kFirstOptionsPage = 32581;
inline constexpr int32_t kOptionsPageCount = 9;
inline constexpr int32_t kUnitsPage = 32581, kExportPage = 32582, kPsetPage = 32583, kExteriorPage = 32584,
                         kFilterPage = 32585, kPersonPage = 32586, kOrganizationPage = 32587, kImportPage = 32588,
                         kMiscPage = 32589;
// The range of the Export page's "Tolerance between spaces [mm]" field.
inline constexpr double kSpaceToleranceLowest = 0.0;
inline constexpr double kSpaceToleranceHighest = 10000.0;

// Host dialog events as the dialogs' handlers receive them.
inline constexpr int32_t kEventOpen = 1;
inline constexpr int32_t kEventClose = 3;
inline constexpr int32_t kEventClick = 4;
inline constexpr int32_t kEventDoubleClick = 5;
inline constexpr int32_t kEventChange = 6;

inline constexpr int32_t kOkItem = 1;
inline constexpr int32_t kCancelItem = 2;

// Entries of message list 133 (dialog words).
inline constexpr int32_t kWordErrorTitle = 3;    // "Error!"
inline constexpr int32_t kWordWarningTitle = 4;  // "Warning!"
inline constexpr int32_t kWordYes = 11;
inline constexpr int32_t kWordNo = 12;
inline constexpr int32_t kWordConfigFileTitle = 38;  // "Select the XML configuration file."
inline constexpr int32_t kWordConfigFileType = 39;   // "Please, select the XML configuration file..."
inline constexpr int32_t kWordLibraryPathTitle = 43; // "Select IFC library path"
inline constexpr int32_t kWordDatabasePathTitle = 44; // "Select Express Data Manager database path"

// Host alert kinds of the add-on's alerts.
inline constexpr int32_t kAlertKindError = -1;
inline constexpr int32_t kAlertKindWarning = -2;

// Buffers of the formatted alerts, each with its terminating zero.
inline constexpr int32_t kAlertPrintfBuffer = 2048;
inline constexpr int32_t kStringAlertPrintfBuffer = 1024;
inline constexpr int32_t kAlertYesNoBuffer = 512;

// Choosers: the path buffer of a file request, the name and path buffers of ChooseFileForPath.
inline constexpr int32_t kChooserPathBuffer = 300;
inline constexpr int32_t kChooserNameBuffer = 64;
inline constexpr int32_t kChooserFullPathBuffer = 512;

// The progress window of the model tree read from the project on its first use after an import.
inline constexpr const char* kReadTreeTitle = "Reading IFC 2x2 File";
inline constexpr const char* kPhaseReadTree = "Reading the model tree";

// Texts read from dialog items into fixed fields.
inline constexpr int32_t kPathTextLimit = 511;    // paths (a 512-byte field)
inline constexpr int32_t kLayerNameLimit = 255;   // layer names of the Exterior page
inline constexpr int32_t kListEntryLimit = 511;   // entries read from a list

} // namespace ui
