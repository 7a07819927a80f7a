// The IFC tree browser and the project's model tree as the shell sees it.
#include "ui/IfcTreeDialog.h"

#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/Diagnostics.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/ShellState.h"
#include "psets/CXPropertySet.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeSync.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "ui/Alerts.h"
#include "ui/AttributeEditor.h"
#include "ui/PropertyPanel.h"
#include "ui/TreeViewers.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ui {

using namespace treedlg;

// The tree read from the project. A project without a stored tree empties it (what it held came from another
// project) and leaves its loaded flag clear, so that its first use makes it from the host model.
void LoadProjectTree(CXIfcBriselTree& tree) {
    bool missing = false;
    tree.LoadFromProject(&missing);
    if (missing)
        tree.Reset();
}

// The project's model tree behind the shell's interface: the browser's tree, loaded from the project on first use.
class ProjectModelTree final : public services::ShellModelTree {
public:
    // Holds a reference, so this object has to be destroyed before the tree; the destructor of
    // CXIfcTreeDialog keeps that order.
    explicit ProjectModelTree(CXIfcBriselTree& tree) : tree_(tree) {}

    bool IsSynchronised() const override { return synchronised_; }
    void ClearSynchronised() override { synchronised_ = false; }
    // The kind of refresh asked for makes no difference: each call runs the same RefreshTree. The
    // flag set afterwards spares ProjectTree a second run until ClearSynchronised is called.
    void Refresh(TreeRefresh) override {
        treesync::RefreshTree(tree_, true);
        synchronised_ = true;
    }
    void LoadFromProject() override { LoadProjectTree(tree_); }
    void SaveToProject(TreeForm form) override { tree_.SaveToProject(form == TreeForm::OldIds); }
    void SyncStoreyNodes() override { treesync::SyncStoreyNodes(tree_, nullptr); }
    // Index 0 is a valid node; a negative index means that none was found.
    bool HasNodeOfType(hostkit::HostCode nodeType) const override { return tree_.FindNodeByType(nodeType, 0) >= 0; }
    void BuildSpatialNodesFromProject() override {
        treesync::BuildSpatialNodesFromProject(tree_, CXIfcOptions::GetValue20() != 0);
    }
    void ConvertHostReferences(int32_t databaseIndex, int32_t databaseId, TreeForm form) override {
        tree_.ConvertHostReferences(databaseIndex, databaseId, form == TreeForm::OldIds);
    }
    int32_t FindIndexByGuid(const GUID& guid) const override { return tree_.FindIndexByGuid(guid, 0); }
    // The viewers show the node's label again (the element behind it changed); the node stays.
    void NotifyViewersAt(int32_t nodeIndex) override { tree_.NotifyViewersNodeChanged(tree_.NodeRecordAt(nodeIndex)); }
    // A null globalId turns the call into a plain test for existence. When no node is found the
    // caller's string is not touched.
    bool FindGlobalIdByGuid(const GUID& guid, int32_t nodeType, CXString* globalId) const override {
        const IFCRealObjectNode* node = tree_.FindByGuid(guid, nodeType);
        if (!node)
            return false;
        if (globalId)
            *globalId = node->GetIfcReference().globalId;
        return true;
    }

private:
    CXIfcBriselTree& tree_;
    bool synchronised_ = false;
};

// A tree handed in stays the caller's; one created here is marked as owned and deleted by the
// destructor. If none can be created, shellTree_ stays null too and the methods that need a tree
// do nothing.
CXIfcTreeDialog::CXIfcTreeDialog(CXIfcBriselTree* tree) : tree_(tree) {
    TreeParams();
    if (!tree_) {
        tree_ = CreateBriselTree(nullptr);
        owned_ = tree_ != nullptr;
    }
    if (tree_)
        shellTree_ = std::make_unique<ProjectModelTree>(*tree_);
}

CXIfcTreeDialog::~CXIfcTreeDialog() {
    // An open modeless dialog would call a gone handler: it is closed while this object still answers.
    Close();
    // The viewers detach from the tree before it goes.
    mainViewer_.reset();
    secondViewer_.reset();
    attributePanel_.reset();
    propertyPanel_.reset();
    // The shell's view refers to the tree, so it goes before the tree is deleted.
    shellTree_.reset();
    if (owned_)
        delete tree_;
}

// Gives access to the tree and reads it on the first call after its loaded flag was cleared; later
// calls return it as it is. The result can be null when the constructor could not make a tree.
CXIfcBriselTree* CXIfcTreeDialog::EnsureTree() {
    // A project without a stored tree leaves the loaded flag clear: the tree is then made from the host model.
    if (tree_ && !tree_->IsLoaded()) {
        if (readOnUse_) {
            // The tree an import stored, read in a progress window of its own (a large model's takes seconds).
            readOnUse_ = false;
            // The progress window lives as long as this block, so it is gone before the tree is
            // handed out.
            CXProgress reading{IFCXString(kReadTreeTitle)};
            reading.Start(CXString(kPhaseReadTree), 1);
            tree_->LoadFromProject(nullptr, &reading);
        } else {
            tree_->LoadFromProject(nullptr);
        }
    }
    return tree_;
}

// With synchronise set, the tree is refreshed from the host model unless that was already done
// since the last ClearSynchronised. Loading comes first, as a read after the refresh would replace
// its result.
CXIfcBriselTree* CXIfcTreeDialog::ProjectTree(bool synchronise) {
    CXIfcBriselTree* tree = EnsureTree();
    if (tree && synchronise && shellTree_ && !shellTree_->IsSynchronised())
        shellTree_->Refresh(TreeRefresh::OnRequest);
    return tree;
}

// Loads but does not synchronise. The returned object still belongs to this dialog and ends with
// it.
services::ShellModelTree* CXIfcTreeDialog::GetTree() {
    EnsureTree();
    return shellTree_.get();
}

// The answer is taken first because the closing event clears open_. A modal dialog is reported as
// open but not closed from here; it ends through its own buttons.
bool CXIfcTreeDialog::Close() {
    bool wasOpen = open_;
    if (!modal_ && open_ && dialog_ > 0)
        hostdlg::CloseModeless(dialog_);
    return wasOpen;
}

void CXIfcTreeDialog::LoadTreeFromProject() {
    // An immediate read settles any read still waiting for first use.
    readOnUse_ = false;
    if (tree_)
        LoadProjectTree(*tree_);
}

void CXIfcTreeDialog::LoadTreeFromProjectOnUse() {
    if (!tree_)
        return;
    // A tree on screen is read at once; otherwise EnsureTree reads it when it is first asked for.
    if (open_) {
        LoadTreeFromProject();
        return;
    }
    // Emptying the tree and clearing its loaded flag makes the next EnsureTree read it again, and
    // readOnUse_ makes that read show its progress window.
    tree_->Reset();
    tree_->SetLoaded(false);
    readOnUse_ = true;
}

void CXIfcTreeDialog::SaveTreeToProject(TreeForm form) {
    if (!tree_)
        return;
    // Only a tree shown in the browser holds edits of its own. A closed browser's tree may be older than the
    // project's: the export and import runs store the tree they worked on (with the GlobalIds they gave), and
    // saving the held copy over it would lose those; it is read again instead.
    if (!open_) {
        // A tree that was never loaded needs no read here, since EnsureTree will fetch the
        // project's copy when it is asked for.
        if (tree_->IsLoaded())
            LoadTreeFromProject();
        return;
    }
    tree_->SaveToProject(form == TreeForm::OldIds);
}

void CXIfcTreeDialog::CommitAndClearPanels() {
    if (!tree_)
        return;
    // The panel's values are written into nodes of the tree, so this has to come before the tree
    // is emptied.
    CommitPanel();
    tree_->Reset();
}

bool CXIfcTreeDialog::Open(bool modal) {
    if (!modal && open_ && !modal_) {
        // Already on screen: the host brings it to the front.
        return true;
    }
    // Panels and viewers of an earlier run hold that run's dialog handle. They are dropped here,
    // and HandleOpen makes new ones for the new dialog.
    attributePanel_.reset();
    propertyPanel_.reset();
    mainViewer_.reset();
    secondViewer_.reset();
    if (!EnsureTree())
        return false;
    return Run(tree_, modal);
}

// A modal run answers true for OK. A modeless opening returns false at once, because no closing
// item exists yet, so false does not mean here that the dialog failed to open.
bool CXIfcTreeDialog::Run(CXIfcBriselTree* tree, bool modal) {
    if (!tree)
        return false;
    tree_ = tree;
    modal_ = modal;
    treeViews_ = 1;
    // The same handler object serves every run. If failed stayed set from an earlier one,
    // Trampoline would cancel this dialog at its first event.
    failed = false;
    if (modal) {
        int32_t closing = 0;
        // After a handler has failed, Trampoline answers the closing event itself and HandleEvent
        // never sees it. open_ must therefore be cleared here as well, or the browser would count
        // as open for good.
        try {
            closing = RunModalDialog(kModalDialog, *this);
        } catch (...) {
            open_ = false;
            throw;
        }
        open_ = false;
        return closing == kOk;
    }
    dialog_ = OpenModelessDialog(kModelessDialog, *this);
    return false;
}

// The active tree is the one last clicked or dragged from, as noted by HandleChange and
// HandleDrag. Before that there may be none, and the answer is null.
CXIfcTreeViewer* CXIfcTreeDialog::GetActiveViewer() const {
    if (activeTreeView_ == kMainTree)
        return mainViewer_.get();
    if (activeTreeView_ == kSecondTree)
        return secondViewer_.get();
    return nullptr;
}

// Ends the panel in view, where activePanel_ is 1 for properties, 2 for attributes and 0 for none.
// Storing must come before closing, because the edited values are in the controls that closing
// removes. It is called before another panel is shown and before a node is deleted or dropped; a
// second call in a row finds 0 and stores nothing.
void CXIfcTreeDialog::CommitPanel() {
    if (!mainViewer_)
        return;
    if (activePanel_ == 1 && propertyPanel_) {
        propertyPanel_->StoreAll(*mainViewer_);
        propertyPanel_->Close();
    }
    if (activePanel_ == 2 && attributePanel_) {
        attributePanel_->Store(*mainViewer_);
        attributePanel_->RemoveItems();
    }
    activePanel_ = 0;
}

void CXIfcTreeDialog::ShowPropertyPanel(int32_t item) {
    CommitPanel();
    CXIfcTreeViewer* viewer = mainViewer_.get();
    if (!viewer || !propertyPanel_)
        return;
    // The entry's own text serves as the name of the set to show, unless the node turns out to be
    // a property set node below.
    std::string setName = hostdlg::DialogRef(dialog_).Entry(kMainTree, item, 254);
    int32_t ancestor = viewer->FindRealAncestor(viewer->GetItemIndex(item));
    IFCTreeViewerNode* ancestorNode = viewer->NodeAt(ancestor);
    // The entry clicked need not stand for a real object itself. The node that owns the set is
    // looked up through FindRealAncestor, and the status of that ancestor's entry decides whether
    // the panel is read-only.
    auto* real = dynamic_cast<IFCRealObjectNode*>(viewer->GetTreeNode(viewer->GetTreeNodeIndex(ancestor)));
    if (!real || !ancestorNode)
        return;
    // For a property set node the name comes from its first set and not from the entry's text,
    // which is only what the tree displays.
    if (real->GetNodeType() == tree::kNodePropertySet)
        if (const CXPropertySet* first = real->GetPropertySet(0))
            setName = first->GetName().GetText() ? std::string(first->GetName().GetText()).substr(0, 255) : "";
    propertyPanel_->ShowPropertySet(real, ancestorNode->status == kStatusReadOnly, ancestor, setName.c_str());
    activePanel_ = 1;
}

// Works as ShowPropertyPanel does, but the property is handed in, so the ancestor is needed for
// its read-only status and its index alone.
void CXIfcTreeDialog::ShowComplexProperty(int32_t item, CXPropertyComplex* complex) {
    CommitPanel();
    CXIfcTreeViewer* viewer = mainViewer_.get();
    if (!viewer || !propertyPanel_ || !complex)
        return;
    int32_t ancestor = viewer->FindRealAncestor(viewer->GetItemIndex(item));
    IFCTreeViewerNode* ancestorNode = viewer->NodeAt(ancestor);
    if (!ancestorNode)
        return;
    propertyPanel_->ShowComplexProperty(complex, ancestorNode->status == kStatusReadOnly, ancestor);
    activePanel_ = 1;
}

// Here the attributes belong to the direct parent of the clicked entry, one step up, and not to
// whatever FindRealAncestor would give. If that parent is no real object node, the former panel
// has still been stored and closed, and no new one appears.
void CXIfcTreeDialog::ShowAttributePanel(int32_t item) {
    CommitPanel();
    CXIfcTreeViewer* viewer = mainViewer_.get();
    if (!viewer || !attributePanel_)
        return;
    int32_t entry = viewer->GetItemIndex(item);
    int32_t parent = viewer->ParentIndexOf(entry);
    IFCTreeViewerNode* parentNode = viewer->NodeAt(parent);
    auto* real = dynamic_cast<IFCRealObjectNode*>(viewer->GetTreeNode(viewer->GetTreeNodeIndex(parent)));
    if (!real || !parentNode)
        return;
    attributePanel_->Open(real, parentNode->status == kStatusReadOnly, parent);
    activePanel_ = 2;
}

int32_t CXIfcTreeDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    switch (event) {
    case kEventOpen: return HandleOpen(dialog);
    case kEventClose:
        // The viewers are emptied but kept as objects; they are destroyed by the next Open or by
        // the destructor.
        if (mainViewer_)
            mainViewer_->ClearTree();
        if (secondViewer_)
            secondViewer_->ClearTree();
        open_ = false;
        // The layout survives the dialog with the project.
        CXIfcProjectStore::SetTreeDialogValue(layout_);
        return -1;
    case kEventClick: {
        // A modeless dialog gets its events long after the scope in OpenModelessDialog has ended,
        // so the add-on's resources are made active again for texts loaded while handling the
        // click.
        OwnResourceModule own;
        return HandleClick(item);
    }
    case kEventChange: {
        OwnResourceModule own;
        HandleChange(item);
        return 0;
    }
    case kEventDragDrop:
        HandleDrag(item);
        return 0;
    default: return 0;
    }
}

int32_t CXIfcTreeDialog::HandleOpen(DialogRef dialog) {
    dialog.Hide(kReset);
    dialog.Hide(kDump);
    if (!tree_)
        return kCancel;
    // The viewers and panels below are built with this handle, and a modal run has no other place
    // where it is set, so it must come first.
    dialog_ = dialog.Handle();
    // A tree without a file node gives a negative index; the viewers are then attached but stay
    // empty.
    int32_t file = tree_->FindNodeByType(tree::kNodeFile, 0);
    mainViewer_ = std::make_unique<CXIfcTreeViewer_Collected>(dialog_, kMainTree, TreeParams());
    mainViewer_->SetBrowser(this);
    mainViewer_->AttachTree(tree_);
    if (file >= 0)
        mainViewer_->Rebuild(file);
    secondViewer_ = std::make_unique<CXIfcTreeViewer>(dialog_, kSecondTree);
    secondViewer_->SetBrowser(this);
    secondViewer_->AttachTree(tree_);
    if (file >= 0)
        secondViewer_->Rebuild(file);
    attributePanel_ = std::make_unique<CXAttributeEditor>(dialog_, kFrame, kMainTree);
    propertyPanel_ = std::make_unique<CXPropertyPanel>(dialog_, kFrame);
    activePanel_ = 0;
    // Nothing is selected yet, so the buttons that act on a node start hidden. The second tree
    // starts hidden too, in step with treeViews_ being 1.
    for (int32_t hidden : {kCreate, kTypePopup, kDelete, kShowOnPlan, kSecondTree})
        dialog.Hide(hidden);
    open_ = true;
    if (!modal_)
        dialog.Hide(kCancel);
    dialog.Select(kMainTree, 0);
    // The layout comes from the project, where the closing event stores it. It has to follow the
    // hiding above, as it moves the items and shows the trees menu again.
    ApplyLayout(dialog, CXIfcProjectStore::GetTreeDialogValue());
    return 0;
}

void CXIfcTreeDialog::ApplyLayout(DialogRef dialog, int32_t mode) {
    // A stored number outside the known layouts falls back to the tree with its panel.
    if (mode < 0 || mode >= kLayoutCount)
        mode = kLayoutTreeAndPanel;
    int32_t width = 0, height = 0;
    if (!dialog.GetDialogSize(width, height))
        return;
    // The width that the panel takes up, and so the difference between the two large layouts.
    const int32_t panel = dialog.GetRect(kFrame).Width() + kPanelMargin;
    layouts_[kLayoutTreeAndPanel] = {width, height, 0, 0, true};
    layouts_[kLayoutTreeOnly] = {std::max(width - panel, 0), height, 0, 0, true};
    layouts_[kLayoutCollapsed] = {kCollapsedWidth, kCollapsedHeight, kCollapsedWidth, kCollapsedHeight, false};
    const LayoutEntry& chosen = layouts_[mode];
    if (width < chosen.minWidth || height < chosen.minHeight) {
        width = std::max(width, chosen.minWidth);
        height = std::max(height, chosen.minHeight);
    }
    LayoutEntry& full = layouts_[kLayoutTreeAndPanel];
    LayoutEntry& treeOnly = layouts_[kLayoutTreeOnly];
    // The size just read is taken as the size of the chosen layout, and the other one is derived
    // from it. With a panel width of 400, a 900 wide dialog in the full layout gives 500 for the
    // tree alone; in the tree-only layout it gives 1300 for the full one.
    if (mode == kLayoutTreeAndPanel) {
        full.width = width;
        full.height = height;
        treeOnly.width = std::max(width - panel, 0);
        treeOnly.height = height;
    } else if (mode == kLayoutTreeOnly) {
        full.width = width + panel;
        full.height = height;
        treeOnly.width = width;
        treeOnly.height = height;
    } else {
        // The collapsed size says nothing about the larger layouts, so both start from their
        // minimum when the user switches to them.
        for (LayoutEntry* e : {&full, &treeOnly}) {
            e->width = e->minWidth;
            e->height = e->minHeight;
        }
    }
    // ArrangeItems reads both layout_ and the dialog's current size, so it must come after this
    // line and after the resize.
    layout_ = mode;
    dialog.SetResizable(chosen.resizable);
    dialog.SetMinSize(chosen.minWidth, chosen.minHeight);
    dialog.Resize(0, chosen.width, chosen.height);
    ArrangeItems(dialog);
}

void CXIfcTreeDialog::SwitchLayout(DialogRef dialog, int32_t mode) {
    if (mode == layout_ || mode < 0 || mode >= kLayoutCount)
        return;
    int32_t width = 0, height = 0;
    if (dialog.GetDialogSize(width, height)) {
        // Keeps the size of the layout being left, so that coming back restores what the user had
        // set: a full layout widened to 1000 returns at 1000. This must happen while layout_ still
        // names the old layout.
        layouts_[layout_].width = width;
        layouts_[layout_].height = height;
    }
    layout_ = mode;
    const LayoutEntry& chosen = layouts_[mode];
    dialog.SetResizable(chosen.resizable);
    dialog.SetMinSize(chosen.minWidth, chosen.minHeight);
    dialog.Resize(0, chosen.width, chosen.height);
    ArrangeItems(dialog);
    // The rows of an open panel lie inside the frame that was just moved or resized, so they are
    // laid out again.
    if (activePanel_ == 1 && propertyPanel_)
        propertyPanel_->Layout(true);
    else if (activePanel_ == 2 && attributePanel_)
        attributePanel_->Layout(true);
}

void CXIfcTreeDialog::ArrangeItems(DialogRef dialog) {
    int32_t width = 0, height = 0;
    if (!dialog.GetDialogSize(width, height))
        return;
    // Three rows of buttons from the bottom up, as unsigned 16-bit places.
    const int32_t rowA = uint16_t(height - 39), rowB = uint16_t(rowA - 38), rowC = uint16_t(rowB - 38);
    // Both helpers work on the vertical side alone: an item keeps its left edge when moved and its
    // width when resized.
    auto moveTo = [&](int32_t item, int32_t top) { dialog.Move(item, dialog.GetRect(item).left, top); };
    auto resizeTo = [&](int32_t item, int32_t itemHeight) {
        dialog.Resize(item, dialog.GetRect(item).Width(), itemHeight);
    };
    dialog.Show(kTreesMenu, layout_ != kLayoutCollapsed);
    if (layout_ != kLayoutCollapsed) {
        // With rowC at 485, one tree gets a height of 435. Two trees get (485 - 65) / 2 = 210
        // each, and the second starts at 260 and ends at 470, which is 15 above the first row of
        // buttons.
        if (treeViews_ == 1) {
            resizeTo(kMainTree, rowC - 50);
        } else {
            const int32_t half = (rowC - 65) / 2;
            resizeTo(kMainTree, half);
            moveTo(kSecondTree, half + 50);
            resizeTo(kSecondTree, half);
        }
        for (int32_t item : {kCreate, kTypePopup})
            moveTo(item, rowC);
        for (int32_t item : {kDelete, kSynchronize})
            moveTo(item, rowB);
        for (int32_t item : {kShowOnPlan, kSelectInTree})
            moveTo(item, rowA);
    }
    if (layout_ == kLayoutTreeAndPanel) {
        moveTo(kFrame, 8);
        // With rowA at 561 the frame runs from 8 to 547, which leaves 14 above the lowest buttons.
        resizeTo(kFrame, rowA - 22);
        moveTo(kOk, rowA);
        moveTo(kCancel, rowA);
        moveTo(kReset, rowB);
        moveTo(kDump, rowB);
    } else if (layout_ == kLayoutTreeOnly) {
        moveTo(kFrame, 15);
        moveTo(kOk, rowA);
    } else {
        moveTo(kOk, 5);
    }
}

// Brings the site option in line with the tree: 0 becomes 1 when a site node exists, and another
// value becomes 0 when none does. A non-zero value with a site is kept as the user chose it, and
// the options are saved only when something changed.
void CXIfcTreeDialog::AlignSiteOption() {
    CXIfcOptions* options = CXIfcOptions::Get();
    if (!options || !tree_)
        return;
    bool hasSite = tree_->FindNodeByType(tree::kNodeSite, 0) >= 0;
    int32_t site = options->GetInt(ifcopt::kOffSiteExport);
    if (hasSite && site == 0)
        options->SetInt(ifcopt::kOffSiteExport, 1);
    else if (!hasSite && site != 0)
        options->SetInt(ifcopt::kOffSiteExport, 0);
    else
        return;
    options->Save();
}

int32_t CXIfcTreeDialog::HandleClick(int32_t item) {
    if (!tree_)
        return 0;
    switch (item) {
    case kOk:
        // The panel is stored first so that its edits are part of the tree that is saved two steps
        // later. Cancel skips all three steps.
        CommitPanel();
        AlignSiteOption();
        tree_->SaveToProject(false);
        return kOk;
    case kCancel: return kCancel;
    case kCreate:
        CreateNode();
        // Creating a node can change what the selected entry allows, so the buttons are set again.
        UpdateButtons(kMainTree);
        return 0;
    case kDelete: DeleteSelected(); return 0;
    case kSynchronize: Synchronize(); return 0;
    case kShowOnPlan: ShowOnPlan(); return 0;
    case kSelectInTree: SelectInTree(); return 0;
    default:
        // Check boxes of the panels' rows arrive as clicks.
        if (item > kLastOwnItem)
            HandleChange(item);
        return 0;
    }
}

void CXIfcTreeDialog::HandleChange(int32_t item) {
    // Numbers above the dialog's own items belong to the rows the panels append, so the change
    // goes to whichever panel is in view. Without one it is dropped.
    if (item > kLastOwnItem) {
        if (activePanel_ == 1 && propertyPanel_)
            propertyPanel_->ItemClicked(item);
        else if (activePanel_ == 2 && attributePanel_)
            attributePanel_->HandleChange(item);
        return;
    }
    if (item == kMainTree || item == kSecondTree) {
        CXIfcTreeViewer* viewer = item == kMainTree ? static_cast<CXIfcTreeViewer*>(mainViewer_.get())
                                                    : secondViewer_.get();
        if (!viewer)
            return;
        // Noted for both trees because DeleteSelected works on the active one. The panel and the
        // buttons follow the main tree alone, hence the return for the second tree.
        activeTreeView_ = item;
        if (item != kMainTree)
            return;
        hostdlg::DialogRef dialog(dialog_);
        int32_t selected = dialog.Selected(kMainTree);
        UpdateButtons(kMainTree);
        // Edits of the node being left are stored before the newly selected one reacts. This also
        // happens when nothing is selected, so an emptied selection closes the panel.
        CommitPanel();
        if (selected > 0)
            if (IFCTreeViewerNode* node = viewer->GetViewerNode(selected))
                node->Select();
        return;
    }
    if (item == kTreesMenu) {
        hostdlg::DialogRef dialog(dialog_);
        // Entry 1 stands for one tree and entry 2 for both, the same numbers treeViews_ holds, so
        // picking the present state changes nothing.
        int32_t entry = dialog.Selected(kTreesMenu);
        if (entry == treeViews_ || entry < 1 || entry > 2)
            return;
        dialog.Show(kSecondTree, entry == 2);
        treeViews_ = entry;
        // The trees share the height left above the buttons: one tree takes it all, two split it.
        ArrangeItems(dialog);
        return;
    }
    if (item == kLayoutMenu) {
        hostdlg::DialogRef dialog(dialog_);
        // Menu entries count from 1 and layouts from 0, so entry 2 means layout 1, and layout_ + 1
        // is the entry of the layout already shown.
        const int32_t entry = dialog.Selected(kLayoutMenu);
        if (entry < 1 || entry > kLayoutCount || entry == layout_ + 1)
            return;
        // Leaves the menu without a selection. Should this arrive as a change of its own, entry 0
        // fails the range test above.
        dialog.Select(kLayoutMenu, 0);
        SwitchLayout(dialog, entry - 1);
    }
}

void CXIfcTreeDialog::UpdateButtons(int32_t treeView) {
    hostdlg::DialogRef dialog(dialog_);
    int32_t selected = dialog.Selected(treeView);
    IFCTreeViewerNode* node = selected > 0 && mainViewer_ ? mainViewer_->GetViewerNode(selected) : nullptr;
    if (!node) {
        for (int32_t hidden : {kCreate, kTypePopup, kShowOnPlan, kDelete})
            dialog.Hide(hidden);
        return;
    }
    dialog.Show(kShowOnPlan, node->CanShowOnPlan());
    // The order counts: FillCreateMenu fills the popup whose entries are then counted. A node that
    // cannot create anything stops at the first test, and the popup and its button are hidden
    // together.
    bool create = node->CanCreate() && node->FillCreateMenu(kTypePopup) && dialog.EntryCount(kTypePopup) > 0;
    dialog.Show(kTypePopup, create);
    dialog.Show(kCreate, create);
    dialog.Show(kDelete, node->CanDelete());
}

void CXIfcTreeDialog::CreateNode() {
    hostdlg::DialogRef dialog(dialog_);
    if (!mainViewer_ || !tree_ || dialog.EntryCount(kMainTree) == 0)
        return;
    if (IFCTreeViewerNode* node = mainViewer_->GetViewerNode(dialog.Selected(kMainTree)))
        node->Create(kTypePopup);
}

void CXIfcTreeDialog::DeleteSelected() {
    CXIfcTreeViewer* viewer = GetActiveViewer();
    hostdlg::DialogRef dialog(dialog_);
    if (!viewer || dialog.EntryCount(activeTreeView_) == 0)
        return;
    // The entry is read before the panel is committed, and the commit comes before the deletion,
    // while the edited node still exists to take the values.
    int32_t selected = dialog.Selected(activeTreeView_);
    if (IFCTreeViewerNode* node = viewer->GetViewerNode(selected)) {
        CommitPanel();
        node->Delete(true);
    }
    dialog.Hide(kDelete);
}

void CXIfcTreeDialog::Synchronize() {
    if (!tree_ || !mainViewer_)
        return;
    // The viewers show nodes that the refresh may replace or remove, so they are emptied first and
    // built again from the refreshed tree.
    mainViewer_->ClearTree();
    if (secondViewer_)
        secondViewer_->ClearTree();
    int32_t file = tree_->FindNodeByType(tree::kNodeFile, 0);
    treesync::RefreshTree(*tree_, true);
    tree_->CheckGUIDs();
    // Node indices can change in a refresh, so the file node is looked up again before the viewers
    // are rebuilt from it.
    file = tree_->FindNodeByType(tree::kNodeFile, 0);
    for (CXIfcTreeViewer* viewer : {static_cast<CXIfcTreeViewer*>(mainViewer_.get()), secondViewer_.get()}) {
        if (!viewer)
            continue;
        viewer->AttachTree(tree_);
        if (file >= 0)
            viewer->Rebuild(file);
    }
}

namespace {

constexpr int32_t kNoSelectionWarning = 34;   // list 132: "No element is selected!"

// The host's selection codes of an element type; none for types that cannot be selected from the tree.
std::vector<int32_t> SelectionCodes(int32_t elemType) {
    // Each code returned makes one selection item, so a single zone gives three items with the
    // same guid, while a wall gives one. An empty list means that ShowOnPlan skips the element.
    switch (elemType) {
    case hostkit::kElemWall: return {1};
    case hostkit::kElemColumn: return {5};
    case hostkit::kElemBeam: return {6};
    case hostkit::kElemWindow: return {9};
    case hostkit::kElemDoor: return {11};
    case hostkit::kElemObject: return {13};
    case hostkit::kElemLamp: return {14};
    case hostkit::kElemSlab: return {15};
    case hostkit::kElemRoof: return {17};
    case hostkit::kElemZone: return {34, 33, 35};
    default: return {};
    }
}

} // namespace

void CXIfcTreeDialog::ShowOnPlan() {
    hostdlg::DialogRef dialog(dialog_);
    if (!mainViewer_)
        return;
    auto* real = dynamic_cast<IFCRealObjectNode*>(mainViewer_->GetTreeNodeOfItem(dialog.Selected(kMainTree)));
    if (!real)
        return;
    // The present selection is cleared before the node's elements are gathered, so the plan ends
    // up with these elements alone, or with none if the node has nothing to select.
    HostSelectElements(nullptr, 0, false);
    std::vector<hostkit::HostSelectionItem> items;
    for (int32_t i = 0; i < real->GetHostRefCount(); ++i) {
        if (real->GetNodeType() == tree::kNodeStorey) {
            // A storey's references name stories, which the plan shows rather than selects.
            int32_t story = 0;
            if (const HostElementRef* reference = real->GetHostRef(i))
                if (FindStoryIndexById(reference->guid, &story))
                    SetCurrentStory(story, false);
            // A storey changes the current story and adds no items. With several references, the
            // last story found is the one shown.
            continue;
        }
        hostkit::HostElemRecord record{};
        // A reference whose element cannot be found is skipped, and the remaining ones are still
        // selected.
        if (!real->GetHostElementRef(record, i))
            continue;
        // The plan shows the story of the node's first element, where the selection can be seen.
        if (i == 0)
            SetCurrentStory(record.header.story, false);
        for (int32_t code : SelectionCodes(record.header.typeId)) {
            hostkit::HostSelectionItem item{};
            item.kind = code;
            item.guid = record.header.guid;
            item.elemIndex = record.header.index;
            items.push_back(item);
        }
    }
    // The items are passed in one call after the loop, so the elements of the node are selected
    // together.
    if (!items.empty())
        HostSelectElements(items.data(), int32_t(items.size()), true);
}

namespace {

// The element types whose elements the tree holds nodes of: a plan selection of other elements selects nothing.
bool HasTreeNodes(int32_t elemType) {
    // This list is wider than that of SelectionCodes: a mesh can be found in the tree from the
    // plan, though it cannot be selected on the plan from the tree.
    switch (elemType) {
    case hostkit::kElemWall:
    case hostkit::kElemDoor:
    case hostkit::kElemWindow:
    case hostkit::kElemBeam:
    case hostkit::kElemColumn:
    case hostkit::kElemMesh:
    case hostkit::kElemSlab:
    case hostkit::kElemRoof:
    case hostkit::kElemObject:
    case hostkit::kElemLamp:
    case hostkit::kElemZone: return true;
    default: return false;
    }
}

} // namespace

void CXIfcTreeDialog::SelectInTree() {
    if (!mainViewer_ || !tree_)
        return;
    std::vector<hostkit::HostGuid> selected;
    ElemTable table(1);
    // If the single record is not there, the list stays empty and the warning below is shown.
    if (table.Count() == 1)
        ForEachSelectedElementIfAny(table, kFirstRecord, &selected, [](ElemTable& t, RecordIndex i, void* context) {
            if (t.FetchElem(i)) {
                const int32_t type = t.GetTypeId(i);
                // Reported for each element that can be fetched, including types the tree has no
                // nodes for.
                ReportSelectedElement(type, *t.GetGuid(i));
                if (HasTreeNodes(type))
                    static_cast<std::vector<hostkit::HostGuid>*>(context)->push_back(*t.GetGuid(i));
            }
            // One record is used again for each element, so it is released in every round, even
            // after a failed fetch. The guid has been copied into the list by then. Answering true
            // goes on to the next element.
            t.ReleaseRecord(i);
            return true;
        });
    // Also reached when elements are selected but all of them are of types without nodes in the
    // tree.
    if (selected.empty()) {
        AlertWarning(IFCXString(MessageKind::Warning, kNoSelectionWarning));
        return;
    }
    hostdlg::DialogRef dialog(dialog_);
    dialog.Select(kMainTree, 0);
    for (const hostkit::HostGuid& guid : selected) {
        const IFCRealObjectNode* node = tree_->FindByGuid(guid, 0);
        if (!node)
            continue;
        // Goes from the node to its item in this viewer and from there to the entry in the
        // dialog's list. A result of 0 or less means there is no entry to select.
        int32_t entry = mainViewer_->GetItemOf(node->GetViewerItem(mainViewer_.get()));
        if (entry > 0)
            dialog.Select(kMainTree, entry);  // the kit's tree holds one selection: the last element's node
    }
}

void CXIfcTreeDialog::HandleDrag(int32_t item) {
    hostdlg::DialogRef dialog(dialog_);
    int32_t sourceItem = 0, sourceEntry = 0, phase = 0, targetEntry = 0;
    // Both ends of the drag must be known before any state is changed.
    if (!dialog.DragSource(sourceItem, sourceEntry) || !dialog.DragTarget(phase, targetEntry))
        return;
    if (item != kMainTree && item != kSecondTree)
        return;
    // The tree dragged from becomes the active one, so a following delete acts there. The event's
    // own item is the tree under the pointer and may be the other one.
    activeTreeView_ = sourceItem;
    CXIfcTreeViewer* source = sourceItem == kMainTree ? static_cast<CXIfcTreeViewer*>(mainViewer_.get())
                                                      : secondViewer_.get();
    CXIfcTreeViewer* drop = item == kMainTree ? static_cast<CXIfcTreeViewer*>(mainViewer_.get()) : secondViewer_.get();
    dropTreeView_ = item;
    if (!source || !drop)
        return;
    IFCTreeViewerNode* dragged = source->GetViewerNode(sourceEntry);
    IFCTreeViewerNode* target = drop->GetViewerNode(targetEntry);
    // An end without a node, such as a drop below the last entry, is refused.
    if (!dragged || !target) {
        dialog.RefuseDrop();
        return;
    }
    // While hovering, the target is merely asked whether it would take the node; nothing is stored
    // or moved until the drop itself.
    if (phase == hostkit::kDialogDragHover) {
        if (target->RefusesDrop(dragged))
            dialog.RefuseDrop();
        return;
    }
    std::vector<CXIfcTreeViewer*> viewers{source, drop};
    // A drop can change the tree under an open panel, so its edits are stored and the panel is
    // closed first.
    CommitPanel();
    target->Drop(dragged, tree_, viewers, true);
}

} // namespace ui
