// "Selection" (32602): which project, site or building of an imported file's spatial structure to import. The
// choice goes into the tree's selection list (its spatial-root list): the chosen node and its ancestors.
#pragma once

#include "ui/DialogRunner.h"

#include <cstdint>
#include <vector>

class CXIfcTree;

namespace ui {

class SelectionDialog final : public DialogHandler {
public:
    explicit SelectionDialog(CXIfcTree& tree) : tree_(tree) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

    // The tree node each entry of the tree view shows (-1: an "Attributes" or "Properties" entry or a line).
    const std::vector<int32_t>& EntryNodes() const { return entryNodes_; }

private:
    void Show(DialogRef dialog, int32_t node, int32_t parentEntry, int32_t depth);
    bool Choose(int32_t node);
    CXIfcTree& tree_;
    std::vector<int32_t> entryNodes_;
};

// Without the option "Always show Project Data dialog before Open" and with exactly one building, chooses that
// building silently; otherwise runs the dialog. True when something was chosen (OK); false on Cancel. Throws
// std::bad_alloc when the dialog ran out of memory, passes on what the tree throws, and throws
// std::runtime_error when the dialog closed without OK or Cancel (the host could not show it, or its handler
// failed), so that the import ends as failed rather than as cancelled.
bool RunSelectionDialog(CXIfcTree& tree);

} // namespace ui
