// The options dialog "IFC 2x Edition 2 Options" (32590): the options of CXIfcOptions on nine tab pages, with the
// page pop-up and the Previous and Next buttons.
//
// The kit shows the nine pages inside the one dialog: page P's item k is the dialog's item PageItem(P, k), so
// the pages keep their own item numbers in the code while the dialog numbers its items through.
#pragma once

#include "shell/CXIfcOptions.h"
#include "ui/DialogRunner.h"

#include <cstdint>
#include <optional>

namespace ui {

// The dialog's item of item k of options page P (32581 to 32589); 0 for a bad page or item.
int32_t PageItem(int32_t page, int32_t item);
// The page and page item of a dialog item; false for the main dialog's own items (1 to 7) and bad items.
bool SplitPageItem(int32_t dialogItem, int32_t* page, int32_t* item);

class OptionsDialog final : public DialogHandler {
public:
    explicit OptionsDialog(bool filterAllowed) : filterAllowed_(filterAllowed) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

    void FillPages(DialogRef dialog, bool reload);
    int32_t StorePages(DialogRef dialog);
    // The dialog closed without OK: the options "Restore Default" reset are put back as they were.
    void Abandon();

private:
    int32_t HandleClick(DialogRef dialog, int32_t item);
    void HandleChange(DialogRef dialog, int32_t item);
    void ShowPage(DialogRef dialog, int32_t entry);
    void FillSiteExport(DialogRef dialog);
    void FillPsetPage(DialogRef dialog);
    void FillExteriorPage(DialogRef dialog);
    void StoreLayers(DialogRef dialog);

    bool filterAllowed_;
    bool noSiteRefused_ = false;  // the stored tree has a site: "No site" cannot be chosen
    // The options before the first "Restore Default" of this run. The reset only shows the defaults; they are
    // stored, and the data-manager connection file emptied, when the dialog ends with OK.
    std::optional<CXIfcOptions::Values> beforeRestore_;
};

// The menu's "Options...": true when the dialog ended with OK.
bool RunOptionsDialogFromMenu(bool filterAllowed);
// Before an export: true when the export may go on (no dialog when "Show Options before Save" is off).
bool RunOptionsDialog();

} // namespace ui
