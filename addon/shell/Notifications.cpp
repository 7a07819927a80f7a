// Element notifications, project events, the wake-up preference, the menu handler and the settings-page
// callbacks.
#include "shell/Notifications.h"

#include "foundation/IFCXString.h"
#include "hostkit/Elements.h"
#include "shell/ElemEventQueue.h"
#include "shell/EnvironmentServices.h"
#include "shell/FileHandlers.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ModulData.h"
#include "shell/Diagnostics.h"
#include "shell/ShellConstants.h"
#include "shell/ShellState.h"

using namespace hostkit;
using namespace shell;

namespace {


constexpr int32_t kHighestNotifiedType = 10;
constexpr int32_t kNoteDeletedOrOther = 2;
constexpr int32_t kNoteGroupEnd = -1;
constexpr HostCode kBuildingNode = MakeCode("IFBN");

// Drops the holder for a new or closed project and starts a fresh side-file object.
void DropProjectState() {
    ResetProjectState();
    DropTreeViewerHolder();
    services::SideFile().Run(services::SideFileCommand::CreateNew);
    gShellFlags.pendingChanges = false;
}

void LoadProjectTreeAndFollow() {
    services::SideFile().Run(services::SideFileCommand::Open);
    if (ShellTreeViewerHolder* holder = EnsureTreeViewerHolder())
        holder->LoadTreeFromProject();
    SetNotifications(true);
}

// The command step of a menu item (a label of list 135), 0 when the item runs without one.
int32_t CommandStepLabel(int32_t item) {
    switch (item) {
    case 4: return 132;
    case 5: return 133;
    case 9: return 177;
    case 11: return 134;
    case 12: return 135;
    case 13: return 128;
    case 14: return 129;
    case 15: return 130;
    case 16: return 131;
    default: return 0;
    }
}

// Runs the item's command; the data-manager commands answer whether they did their work, and a run that moved or
// imported nothing must not pass for one that did.
HostResult RunMenuItem(int32_t item) {
    switch (item) {
    case 1:
        ReportSelection();
        break;
    case 2:
        if (ShellTreeViewerHolder* holder = TreeViewerHolder()) {
            if (ShellModelTree* tree = holder->GetTree())
                tree->Refresh(TreeRefresh::OnRequest);
            holder->Open();
        }
        break;
    case 3:
        services::Ui().RunOptionsDialog();
        break;
    case 4:
        CXIfcProjectStore::InitRecords(false);
        services::Runs().UpdatePropertySetsFromFile();
        break;
    case 5:
        services::Elements().AssociateCoverings();
        break;
    case 6:
        services::Ui().RunUpdatePropertiesDialog();
        break;
    case 7:
        ImportSiblingPropertiesAndHierarchy();
        break;
    case 9:
        services::Zones().RunUsableAreaCommand();
        break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        switch (services::Edm().Run(services::EdmCommand(item))) {
        case services::EdmCommandResult::Done:
            return kOk;
        case services::EdmCommandResult::Cancelled:
            return kErrCancel;
        case services::EdmCommandResult::Failed:
            return kErrGeneral;
        }
        return kErrGeneral;
    default:
        break; // 8 (updates) and 10 do nothing
    }
    return kOk;
}

} // namespace


void ReloadProjectData() {
    if (ShellTreeViewerHolder* holder = TreeViewerHolder())
        holder->Close();
    CXIfcProjectStore::InitRecords(false);
    if (GetModulDataSize() > 0)
        LoadProjectTreeAndFollow();
}

void ConvertTreeReferences(TreeForm form) {
    ShellModelTree* tree = HolderTree();
    if (!tree)
        return;
    HostDatabaseInfo kept{};
    HostGetCurrentDatabase(&kept);
    tree->ConvertHostReferences(kept.index, kept.id, form);
    HostSetCurrentDatabase(&kept);
    tree->SaveToProject(form);
}

void SyncTreeSpatialNodes() {
    ShellModelTree* tree = HolderTree();
    if (!tree)
        return;
    if (!tree->HasNodeOfType(kBuildingNode))
        tree->BuildSpatialNodesFromProject();
    tree->SyncStoreyNodes();
}

extern "C" HostResult ElementNotificationHandler(const HostNotificationRecord* note) {
    try {
        if (!note || gShellFlags.busy || !TreeViewerHolder())
            return kOk;
        int32_t type = note->elemType;
        if ((type < 0 || type > kHighestNotifiedType) && type != kElemZone)
            return kOk;
        switch (note->kind) {
        case kNoteCreated:
            EnqueueCreated(type, note->guid);
            gShellFlags.pendingChanges = true;
            break;
        case kNoteModified:
            EnqueueModified(type, note->guid);
            gShellFlags.pendingChanges = true;
            break;
        case kNoteEndOfChanges:
            if (gShellFlags.pendingChanges) {
                if (ShellModelTree* tree = HolderTree())
                    tree->ClearSynchronised();
                gShellFlags.pendingChanges = false;
            }
            break;
        case kNoteDeletedOrOther:
        case kNoteDeleted:
        case kNoteGroupEnd:
            gShellFlags.pendingChanges = false;
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return kOk;
}

extern "C" HostResult ProjectEventHandler(int32_t eventCode) {
    try {
        // The skip is meant for the host's own event after a save or an import. Closing or quitting is never
        // such an event, nor is a new or opened project after a save: skipping it would carry the old project's
        // tree and records into the next project.
        const bool projectChange = eventCode == kEventNewProject || eventCode == kEventNewAndReset ||
                                   eventCode == kEventOpen || eventCode == kEventOpenShared;
        const bool ownRunCannotCause = eventCode == kEventClose || eventCode == kEventQuit ||
                                       (projectChange && !gShellFlags.skipIsImportedOpen);
        if (gShellFlags.busy || (gShellFlags.skipNextProjectEvent && !ownRunCannotCause)) {
            gShellFlags.skipNextProjectEvent = false;
            gShellFlags.skipIsImportedOpen = false;
            return kOk;
        }
        gShellFlags.skipNextProjectEvent = false;
        gShellFlags.skipIsImportedOpen = false;
        PassApplicationModeToHost();
        switch (eventCode) {
        case kEventNewProject:
        case kEventNewAndReset:
            DropProjectState();
            WakeUp(true);
            break;
        case kEventOpen:
        case kEventOpenShared:
            // The host may open a project without closing the one before: nothing of that one (its records,
            // its tree, its side file) may pass into this one.
            if (ShellTreeViewerHolder* holder = TreeViewerHolder())
                holder->Close();
            DeleteTreeViewerHolder();
            ForgetPreviousProject();
            services::SideFile().Run(services::SideFileCommand::CreateNew);
            gShellFlags.pendingChanges = false;
            CXIfcProjectStore::InitRecords(false);
            if (GetModulDataSize() > 0)
                LoadProjectTreeAndFollow();
            else
                WakeUp(true);
            break;
        case kEventSave:
            // The host hears when the side file beside the project could not be written (the report says why).
            if (!services::SideFile().Run(services::SideFileCommand::Save))
                return kErrFileIO;
            break;
        case kEventClose:
            DropProjectState();
            ForgetCoshareStamp();
            SetNotifications(false);
            break;
        case kEventQuit:
            ResetProjectState();
            break;
        case kEventSendChanges:
            ReloadProjectData();
            ConvertTreeReferences(TreeForm::Current);
            break;
        case kEventReceiveChanges:
            ReloadProjectData();
            ConvertTreeReferences(TreeForm::OldIds);
            break;
        case kEventStoriesChanged:
            if (ShellModelTree* tree = HolderTree())
                tree->SyncStoreyNodes();
            break;
        case kEventSpatialChanged:
            SyncTreeSpatialNodes();
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return kOk;
}

extern "C" HostResult MenuCommandHandler(const HostMenuRecord* menu) {
    try {
        // A user command means that the host's own event after a save or an import did not come: the next
        // project event is the user's and must be followed (a close would otherwise keep the old project's
        // tree and records).
        gShellFlags.skipNextProjectEvent = false;
        gShellFlags.skipIsImportedOpen = false;
        PassApplicationModeToHost();
        SetNotifications(true);
        FlushElemEvents();
        if (!menu)
            return kOk;
        int32_t label = CommandStepLabel(menu->itemIndex);
        if (label == 0)
            return RunMenuItem(menu->itemIndex);
        IFCXString step(MessageKind::Label, label);
        HostOpenCommandStep(step.GetText());
        HostResult result = kOk;
        try {
            result = RunMenuItem(menu->itemIndex);
        } catch (...) {
            HostCloseCommandStep();
            throw;
        }
        HostCloseCommandStep();
        return result;
    } catch (...) {
    }
    return kOk;
}

extern "C" HostResult CreatePanelPageCallback(int32_t panelId, intptr_t a, intptr_t b, intptr_t c) {
    try {
        ShellSettingsPanel* panel = SettingsPanelObject(panelId);
        if (panel && panel->CreatePage(services::SettingsPageRequest{a, b, c}))
            return kOk;
    } catch (...) {
    }
    return kPanelPageFailed;
}

extern "C" HostResult DestroyPanelPageCallback(int32_t panelId) {
    try {
        if (ShellSettingsPanel* panel = SettingsPanelObject(panelId))
            panel->DestroyPage();
    } catch (...) {
    }
    return kOk;
}
