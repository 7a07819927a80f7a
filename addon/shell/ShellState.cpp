// The shell's program-wide state.
#include "shell/ShellState.h"

using hostkit::MakeCode;

// Keeps the run flags, one tree-viewer holder and one object slot per entry of kSettingsPanels.
// Holder and panels are owned by function-local statics built on first use, so the pointers handed
// out are borrowed and end when their slot is reset or refilled.
ShellFlags gShellFlags;

namespace {

std::unique_ptr<ShellTreeViewerHolder>& HolderSlot() {
    static std::unique_ptr<ShellTreeViewerHolder> holder;
    return holder;
}

std::unique_ptr<ShellSettingsPanel>& PanelSlot(int slot) {
    static std::unique_ptr<ShellSettingsPanel> panels[kSettingsPanelCount];
    return panels[slot];
}

// The slot is the place in kSettingsPanels, not an offset from the id: 311 gives 9 while 310 gives
// 10.
int PanelSlotOf(int32_t panelId) {
    for (int i = 0; i < kSettingsPanelCount; ++i)
        if (kSettingsPanels[i].panelId == panelId)
            return i;
    return -1;
}

} // namespace

const SettingsPanelEntry kSettingsPanels[kSettingsPanelCount] = {
    {301, 1, 0},  {302, 3, 0},  {303, 2, 0},  {304, 8, 0},
    {305, 9, 0},  {306, 5, 0},  {307, 4, 0},  {308, 6, 0},
    {309, 7, 0},  {311, 6, MakeCode("SYST")}, {310, 17, 0},
    {312, 6, MakeCode("SKLT")}, {314, 4, MakeCode("CRWD")},
};

ShellTreeViewerHolder* TreeViewerHolder() { return HolderSlot().get(); }

ShellTreeViewerHolder* EnsureTreeViewerHolder() {
    auto& holder = HolderSlot();
    if (!holder)
        holder = services::Ui().MakeTreeViewerHolder();
    return holder.get();
}

ShellModelTree* HolderTree() {
    ShellTreeViewerHolder* holder = TreeViewerHolder();
    return holder ? holder->GetTree() : nullptr;
}

void DropTreeViewerHolder() {
    ShellTreeViewerHolder* holder = TreeViewerHolder();
    if (!holder)
        return;
    // Both calls run on the holder itself, so the reset that destroys it comes last.
    holder->Close();
    holder->CommitAndClearPanels();
    HolderSlot().reset();
}

void DeleteTreeViewerHolder() { HolderSlot().reset(); }

ShellSettingsPanel* SettingsPanelObject(int32_t panelId) {
    int slot = PanelSlotOf(panelId);
    return slot < 0 ? nullptr : PanelSlot(slot).get();
}

void SetSettingsPanelObject(int32_t panelId, std::unique_ptr<ShellSettingsPanel> panel) {
    int slot = PanelSlotOf(panelId);
    // A panel with an unlisted id is not stored and is destroyed with the parameter.
    if (slot >= 0)
        PanelSlot(slot) = std::move(panel);
}
