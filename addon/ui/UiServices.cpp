// The user interface's services: alerts, the folder chooser, the options and update dialogs, and the
// data-manager commands of the menu, the IFC tree browser as the shell's tree-viewer holder, and the panels of
// the element settings pages.
#include "ui/UiServices.h"

#include "services/LeastServices.h"
#include "shell/ShellState.h"
#include "ui/Alerts.h"
#include "ui/Choosers.h"
#include "ui/ExteriorLayersDialog.h"
#include "ui/IfcTreeDialog.h"
#include "ui/MergeDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/SelectionDialog.h"
#include "ui/SettingsPanels.h"
#include "ui/UiConstants.h"
#include "ui/edm/EdmCommands.h"
#include "ui/edm/EdmDialogs.h"

namespace {

// Forwards the requests of the layers below to the ui functions, so those layers reach the dialogs
// through the abstract interface alone. Texts come in as C pointers that may be null, and the
// methods taking them pass an empty string on instead.
class UserInterfaceService final : public services::LeastUserInterface {
public:
    std::unique_ptr<services::ShellTreeViewerHolder> MakeTreeViewerHolder() override {
        return std::make_unique<ui::CXIfcTreeDialog>();
    }
    std::unique_ptr<services::ShellSettingsPanel> MakeSettingsPanel(int32_t panelId) override {
        return ui::MakeSettingsPanel(panelId);
    }
    // Only Error gets the error alert; a value of any other kind is shown as a warning.
    void Alert(services::AlertKind kind, const char* text) override {
        CXString message(text ? text : "");
        if (kind == services::AlertKind::Error)
            ui::AlertError(message);
        else
            ui::AlertWarning(message);
    }
    // Takes no kind: the alert goes out at error level.
    void AlertWithTitle(const char* title, const char* text, const char* button) override {
        ui::ShowAlert(hostkit::kAlertError, title ? title : "", text ? text : "", "", "", button ? button : "", "");
    }
    bool AskYesNo(const char* question) override { return ui::AskYesNo(CXString(question ? question : "")); }
    bool ChooseFolder(CXString& path, int32_t titleIndex) override { return ui::ChooseFolderDialog(path, titleIndex); }
    void RunOptionsDialog() override { ui::RunOptionsDialogFromMenu(false); }
    bool RunOptionsBeforeExport() override { return ui::RunOptionsDialog(); }
    // The cast gives null when there is no holder or the holder is of another type, and the export
    // then goes on without a browser. Otherwise the answer of Open decides whether it goes on.
    bool RunTreeBrowserBeforeExport() override {
        auto* browser = dynamic_cast<ui::CXIfcTreeDialog*>(EnsureTreeViewerHolder());
        return !browser || browser->Open(true);
    }
    bool RunSelectionDialog(CXIfcTree& tree) override { return ui::RunSelectionDialog(tree); }
    bool RunMergeDialog(IfcFactory& model, CXIfcImporter& context) override {
        return ui::MergeImportedFile(model, context);
    }
    bool ChooseIfcFileForUpdate(CXString& path) override { return ui::ChooseIfcFileForUpdate(path); }
    bool AskEdmDatabase(EdmParameters& record, const char* title, bool keepNumbersBox) override {
        return ui::AskEdmParams(record, title ? title : "", keepNumbersBox);
    }
    // The record lives for this one call, so nothing chosen in the dialog is carried over to the
    // next.
    void RunUpdatePropertiesDialog() override {
        // Proceed merges the chosen file's property sets into the matching nodes of the project's tree.
        ui::UpdatePsetRecord record;
        ui::RunUpdatePropertySetDialog(record);
    }
};

// Hands the command on and its result back unchanged, so done, cancelled and failed stay distinct
// for the caller.
class EdmCommandsService final : public services::EdmCommands {
public:
    services::EdmCommandResult Run(services::EdmCommand command) override { return ui::RunEdmCommand(command); }
};

} // namespace

// The local static is built on the first call and lives until the program ends, so callers may
// keep the reference.
services::UserInterface& AddOnUserInterface() {
    static UserInterfaceService service;
    return service;
}

services::EdmCommands& AddOnEdmCommands() {
    static EdmCommandsService service;
    return service;
}
