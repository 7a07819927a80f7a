// CXIfcTreeDialog, the IFC tree browser: the IFC model tree of the project in two tree views (the main one
// grouping elements under collector folders), the attribute panel of the selected node, creation and deletion
// of nodes, drag and drop into containers, zones and groups, and the tree saved with the project on OK. The
// shell keeps one of it as its tree-viewer holder (menu "Tree View...", project events).
#pragma once

#include "services/Services.h"
#include "tree/TreeServices.h"
#include "ui/DialogRunner.h"

#include <cstdint>
#include <memory>

class CXIfcBriselTree;
class CXPropertyComplex;

namespace ui {

class CXAttributeEditor;
class CXPropertyPanel;
class CXIfcTreeViewer;
class CXIfcTreeViewer_Collected;
class ProjectModelTree;

// Items of the browser dialogs 32422 (modal) and 32424 (modeless).
namespace treedlg {
inline constexpr int32_t kModalDialog = 32422;
inline constexpr int32_t kModelessDialog = 32424;
inline constexpr int32_t kOk = 1, kCancel = 2, kCreate = 3, kMainTree = 4, kFrame = 5, kTypePopup = 6,
                         kDelete = 7, kLayoutMenu = 8, kShowOnPlan = 9, kSecondTree = 10, kTreesMenu = 11,
                         kSelectInTree = 12, kSynchronize = 13, kReset = 14, kDump = 15;
inline constexpr int32_t kLastOwnItem = 15;   // items above belong to the open panel
// Layouts of the dialog: the trees with the panel, the trees alone (narrower by the panel), a bar with OK.
inline constexpr int32_t kLayoutTreeAndPanel = 0, kLayoutTreeOnly = 1, kLayoutCollapsed = 2, kLayoutCount = 3;
inline constexpr int32_t kCollapsedWidth = 150, kCollapsedHeight = 35;
inline constexpr int32_t kPanelMargin = 15;         // beside the panel's group box, with it in the tree-only width
inline constexpr int32_t kEventDragDrop = 17;
} // namespace treedlg

class CXIfcTreeDialog final : public services::ShellTreeViewerHolder, private DialogHandler {
public:
    // Without a tree the browser makes (and owns) one of the current project.
    explicit CXIfcTreeDialog(CXIfcBriselTree* tree = nullptr);
    ~CXIfcTreeDialog() override;
    CXIfcTreeDialog(const CXIfcTreeDialog&) = delete;
    CXIfcTreeDialog& operator=(const CXIfcTreeDialog&) = delete;

    // ---- the shell's holder ----
    services::ShellModelTree* GetTree() override;
    CXIfcBriselTree* ProjectTree(bool synchronise) override;
    bool Close() override;
    void Open() override { Open(false); }
    void CommitAndClearPanels() override;
    void LoadTreeFromProject() override;
    void LoadTreeFromProjectOnUse() override;
    void SaveTreeToProject(TreeForm form) override;

    // Runs the browser; true when a modal run ended with OK. A modeless run while open only answers true.
    bool Open(bool modal);
    bool Run(CXIfcBriselTree* tree, bool modal);

    // ---- what the viewers and viewer nodes use ----
    int32_t DialogId() const { return dialog_; }
    CXIfcBriselTree* Tree() const { return tree_; }
    CXIfcTreeViewer* GetActiveViewer() const;
    CXIfcTreeViewer_Collected* MainViewer() const { return mainViewer_.get(); }
    CXIfcTreeViewer* SecondViewer() const { return secondViewer_.get(); }
    void CommitPanel();
    void ShowAttributePanel(int32_t item);
    void ShowPropertyPanel(int32_t item);
    // The members of a complex property of the entry (a complex-property entry) in the property panel.
    void ShowComplexProperty(int32_t item, CXPropertyComplex* complex);
    bool IsOpen() const { return open_; }
    int32_t ActivePanel() const { return activePanel_; }
    int32_t Layout() const { return layout_; }
    CXAttributeEditor* AttributePanel() const { return attributePanel_.get(); }
    CXPropertyPanel* PropertyPanel() const { return propertyPanel_.get(); }

private:
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;
    int32_t HandleOpen(DialogRef dialog);
    int32_t HandleClick(int32_t item);
    void HandleChange(int32_t item);
    void HandleDrag(int32_t item);
    void UpdateButtons(int32_t treeView);
    void CreateNode();
    void DeleteSelected();
    void Synchronize();
    void ShowOnPlan();
    void SelectInTree();
    void AlignSiteOption();
    // The layout table from the dialog's current size, the stored mode applied (on opening).
    void ApplyLayout(DialogRef dialog, int32_t mode);
    // A layout chosen in the layout menu: the current size kept for the mode left, the new mode's size taken.
    void SwitchLayout(DialogRef dialog, int32_t mode);
    // Places the items for the dialog's height in the current layout.
    void ArrangeItems(DialogRef dialog);
    CXIfcBriselTree* EnsureTree();

    CXIfcBriselTree* tree_ = nullptr;
    std::unique_ptr<CXAttributeEditor> attributePanel_;
    std::unique_ptr<CXPropertyPanel> propertyPanel_;
    std::unique_ptr<CXIfcTreeViewer_Collected> mainViewer_;
    std::unique_ptr<CXIfcTreeViewer> secondViewer_;
    std::unique_ptr<ProjectModelTree> shellTree_;
    bool modal_ = true;
    bool open_ = false;
    bool readOnUse_ = false; // the tree is the one an import stored: its first use reads it with a progress window
    int32_t dialog_ = 0;
    bool owned_ = false;
    int32_t activePanel_ = 0;   // 0 none, 1 property panel, 2 attribute panel
    int32_t treeViews_ = 1;
    int32_t activeTreeView_ = treedlg::kMainTree;
    int32_t dropTreeView_ = treedlg::kMainTree;
    struct LayoutEntry {
        int32_t minWidth = 0, minHeight = 0, width = 0, height = 0;
        bool resizable = false;
    };
    int32_t layout_ = treedlg::kLayoutTreeAndPanel;
    LayoutEntry layouts_[treedlg::kLayoutCount];
};

} // namespace ui
