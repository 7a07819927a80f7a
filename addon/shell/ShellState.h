// The shell's program-wide state: the run flags read by the notifications, the tree-viewer holder and the
// settings-panel objects.
#pragma once

#include "services/Services.h"

#include <cstdint>
#include <memory>

struct ShellFlags {
    bool busy = false;                  // a save or an import runs
    bool skipNextProjectEvent = false;  // the host's own event after a save or an import is not ours to follow
    bool skipIsImportedOpen = false;    // that event is the open of the project an import made (a save opens none)
    bool pendingChanges = false;        // elements were created or modified since the last end of changes
    bool notificationsOn = false;       // the element observers and the notification handlers are installed
};
extern ShellFlags gShellFlags;

// The tree-viewer holder, or null.
ShellTreeViewerHolder* TreeViewerHolder();
// The holder, made on demand; null when it cannot be made.
ShellTreeViewerHolder* EnsureTreeViewerHolder();
// The holder's model tree, or null when there is no holder or it has no tree.
ShellModelTree* HolderTree();
// Closes the dialog, commits and clears the panels and deletes the holder (when there is one).
void DropTreeViewerHolder();
// Deletes the holder as it stands.
void DeleteTreeViewerHolder();

// The thirteen element settings panels in the order of their registration.
struct SettingsPanelEntry {
    int32_t panelId;
    int32_t toolType;
    hostkit::HostCode variation;
};
inline constexpr int kSettingsPanelCount = 13;
extern const SettingsPanelEntry kSettingsPanels[kSettingsPanelCount];
// The object of a panel id, or null (also for ids without a panel, such as 313).
ShellSettingsPanel* SettingsPanelObject(int32_t panelId);
void SetSettingsPanelObject(int32_t panelId, std::unique_ptr<ShellSettingsPanel> panel);
