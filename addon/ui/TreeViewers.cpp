// The tree viewers: entries of a tree view kept in step with the IFC model tree.
#include "ui/TreeViewers.h"

#include "foundation/CX_Expat_XMLParser.h"
#include "foundation/CXMLTag.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostDialogs.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "ui/IfcTreeDialog.h"
#include "ui/TreeViewerNodes.h"
#include "ui/UiConstants.h"

#include <cstdlib>

namespace ui {

namespace {

constexpr int32_t kTreeParamsResource = 1003;
constexpr int32_t kLabelAttributes = 38;    // list 135: "Attributes"
constexpr int32_t kLabelPropertySets = 39;  // list 135: "Property sets"
constexpr int32_t kLabelProperties = 88;    // list 135: "Properties"
constexpr int32_t kPropertyComplexCode = CXFourCharCode('P', 'R', 'C', 'P');
constexpr int32_t kMaxComplexDepth = 32;    // complex properties nest shallowly; deeper is a damaged set
constexpr int32_t kMaxRevealDepth = 256;    // the tree's nesting; deeper is a damaged table

// The text is copied into the returned string because the IFCXString dies on return; a missing
// entry yields an empty label. Callers pass c_str() of the temporary straight into InsertItem,
// which is valid only until that call's full expression ends, so the pointer must not be kept.
std::string Label135(int32_t entry) {
    IFCXString text(MessageKind::Label, entry);
    return text.GetText() ? text.GetText() : "";
}

hostdlg::DialogRef Dlg(int32_t dialog) { return hostdlg::DialogRef(dialog); }

} // namespace

// The initialiser runs once, so a failed read is remembered too: later calls return the same null
// and do not try again. A CXIfcTreeViewer_Collected given null still works, but puts its nodes in
// the tree without folders.
const CXMLParser* TreeParams() {
    // Parsed once and kept for the process: the XML reader must not be deleted after the XML platform is shut.
    static CX_Expat_XMLParser* parser = [] {
        auto* p = new CX_Expat_XMLParser();
        IFCXString text;
        text.AppendDataResource(kTreeParamsResource);
        if (text.GetLength() == 0 || !p->Parse(CXString("IfcTreeParams (ResID:1003)"), text)) {
            delete p;
            return static_cast<CX_Expat_XMLParser*>(nullptr);
        }
        return p;
    }();
    return parser;
}

// ---- CXIfcTreeViewer ------------------------------------------------------------------------------------------------

CXIfcTreeViewer::CXIfcTreeViewer(int32_t dialog, int32_t treeView) : dialog_(dialog), treeView_(treeView) {}

// The viewer detaches itself so that the tree keeps no pointer to it. tree_ is a plain pointer, so
// a tree that goes away first must have had the viewer cleared through Clear().
CXIfcTreeViewer::~CXIfcTreeViewer() {
    DeleteAllNodes();
    ClearTree();
}

::CXIfcTree* CXIfcTreeViewer::GetTree() const { return tree_; }

// Once a browser is set, its dialog id replaces the one given to the constructor. An id of 0 or
// less means that no dialog is open, and the methods that touch the tree view test for that first.
int32_t CXIfcTreeViewer::GetDialogId() const {
    if (browser_)
        return browser_->DialogId();
    return dialog_;
}

bool CXIfcTreeViewer::ClearTree() {
    if (!tree_)
        return false;
    tree_->DetachViewer(this);
    tree_ = nullptr;
    return true;
}

void CXIfcTreeViewer::DeleteAllNodes() { nodes_.clear(); }

bool CXIfcTreeViewer::AttachTree(CXIfcBriselTree* tree) {
    if (!tree)
        return false;
    // Viewer nodes hold indexes into the old tree's table, which mean nothing in another tree, so
    // they go before the switch. Attaching only makes the link; Rebuild is what empties and
    // refills the tree view.
    if (tree != tree_) {
        DeleteAllNodes();
        ClearTree();
    }
    tree->AttachViewer(this);
    tree_ = tree;
    return true;
}

// Null has two causes: an index out of range, or a slot emptied by RemoveNodeItemsAt. Callers
// therefore have to test the result even for an index that was valid earlier.
IFCTreeViewerNode* CXIfcTreeViewer::NodeAt(int32_t index) const {
    if (index < 0 || index >= int32_t(nodes_.size()))
        return nullptr;
    return nodes_[size_t(index)].get();
}

int32_t CXIfcTreeViewer::GetItemIndex(int32_t item) const {
    if (GetDialogId() <= 0 || item <= 0)
        return -1;
    // InsertItem stores the viewer-node index plus 1 as the entry's value. A value of 5 gives
    // index 4, and a value of 0 gives -1, the same answer as for no entry.
    return Dlg(GetDialogId()).EntryValue(treeView_, item) - 1;
}

IFCTreeViewerNode* CXIfcTreeViewer::GetViewerNode(int32_t item) const {
    if (item <= 0 || GetDialogId() <= 0)
        return nullptr;
    return NodeAt(GetItemIndex(item));
}

int32_t CXIfcTreeViewer::GetItemOf(int32_t index) const {
    const IFCTreeViewerNode* node = NodeAt(index);
    return node ? node->item : -1;
}

// Translates a viewer-node index into an index of the model tree's table; the two number ranges
// are unrelated. Only RealIFC nodes qualify: a Reference node also has a TreeIndex, but gives -1
// here so that it is not taken for the node itself.
int32_t CXIfcTreeViewer::GetTreeNodeIndex(int32_t index) const {
    if (!tree_ || tree_->Table().GetSize() == 0 || nodes_.empty())
        return -1;
    const IFCTreeViewerNode* node = NodeAt(index);
    if (!node || node->Kind() != kViewerRealIFC)
        return -1;
    return node->TreeIndex();
}

IFCTreeNode* CXIfcTreeViewer::GetTreeNode(int32_t treeNodeIndex) const {
    if (!tree_ || treeNodeIndex < 0)
        return nullptr;
    return tree_->NodeRecordAt(treeNodeIndex);
}

IFCTreeNode* CXIfcTreeViewer::GetTreeNodeOfItem(int32_t item) const {
    if (item <= 0)
        return nullptr;
    return GetTreeNode(GetTreeNodeIndex(GetItemIndex(item)));
}

int32_t CXIfcTreeViewer::ParentIndexOf(int32_t index) const {
    const IFCTreeViewerNode* node = NodeAt(index);
    if (!node || GetDialogId() <= 0)
        return -1;
    int32_t parent = Dlg(GetDialogId()).TreeParent(treeView_, node->item);
    return parent > 0 ? GetItemIndex(parent) : -1;
}

// An unknown or removed index becomes entry 0, which clears the selection instead of leaving the
// previous entry selected.
void CXIfcTreeViewer::SelectIndex(int32_t index) const {
    if (GetDialogId() <= 0)
        return;
    int32_t item = GetItemOf(index);
    Dlg(GetDialogId()).Select(treeView_, item > 0 ? item : 0);
}

// Climbs the parent entries, starting with the entry itself, to the nearest one that shows a tree
// node. From a property set below "Property sets" that takes two steps up. The guard ends the
// climb after at most one step more than there are viewer nodes, should the parent links ever form
// a loop.
int32_t CXIfcTreeViewer::FindRealAncestor(int32_t index) const {
    for (int32_t guard = int32_t(nodes_.size()); index >= 0 && guard >= 0; --guard) {
        const IFCTreeViewerNode* node = NodeAt(index);
        if (!node)
            return -1;
        if (node->Kind() == kViewerRealIFC)
            return index;
        index = ParentIndexOf(index);
    }
    return -1;
}

std::vector<int32_t> CXIfcTreeViewer::ChildItems(int32_t item) const {
    std::vector<int32_t> out;
    hostdlg::DialogRef dialog = Dlg(GetDialogId());
    int32_t count = dialog.EntryCount(treeView_);
    // The scan can start behind the entry because a parent is added before its children and so has
    // the lower number. Item 0 stands for the top level and gives the entries without a parent.
    for (int32_t e = item + 1; e <= count; ++e)
        if (dialog.TreeParent(treeView_, e) == item)
            out.push_back(e);
    return out;
}

void CXIfcTreeViewer::ResyncItems() {
    // All entries are zeroed first, so that a viewer node without a matching entry ends up with 0
    // and not with a stale number. Example: indexes 0, 1 and 2 sit at entries 1, 2 and 3; when
    // entry 2 goes, the old entry 3 becomes 2 but keeps its value 3, so index 2 gets item 2.
    for (auto& node : nodes_)
        if (node)
            node->item = 0;
    hostdlg::DialogRef dialog = Dlg(GetDialogId());
    int32_t count = dialog.EntryCount(treeView_);
    for (int32_t e = 1; e <= count; ++e)
        if (IFCTreeViewerNode* node = NodeAt(dialog.EntryValue(treeView_, e) - 1))
            node->item = e;
}

// The tree node may still remember an index whose viewer node has been removed. Checking the slot
// makes such a node count as not shown, so RevealNode can insert it again.
int32_t CXIfcTreeViewer::ViewerIndexOf(const IFCTreeNode& node) const {
    int32_t index = node.GetViewerItem(this);
    return NodeAt(index) ? index : -1;
}

// Returns the new viewer-node index, or -1 with nothing added. A parentIndex of -1 means the top
// level, whereas any other index without a live entry is refused, so a child never slips to the
// top by mistake.
int32_t CXIfcTreeViewer::InsertItem(int32_t kind, int32_t parentIndex, const char* label, int32_t style, int32_t status,
                                    int32_t treeNodeIndex) {
    if (!tree_ || GetDialogId() <= 0 || treeView_ <= 0)
        return -1;
    int32_t parentItem = 0;
    if (parentIndex != -1) {
        const IFCTreeViewerNode* parent = NodeAt(parentIndex);
        if (!parent || parent->item <= 0)
            return -1;
        parentItem = parent->item;
    }
    // The viewer node is made before the entry, so a kind that MakeViewerNode does not know leaves
    // no orphan entry in the tree view.
    std::unique_ptr<IFCTreeViewerNode> node = MakeViewerNode(kind, this, treeNodeIndex);
    if (!node)
        return -1;
    hostdlg::DialogRef dialog = Dlg(GetDialogId());
    int32_t item = dialog.AppendTreeNode(treeView_, parentItem, label ? label : "");
    if (item <= 0)
        return -1;
    // The index is the position the node is about to take in nodes_, so nothing may be added to
    // nodes_ between here and the push_back. Slots are emptied but not erased on removal, which
    // keeps the indexes stored in entry values and tree nodes valid.
    int32_t index = int32_t(nodes_.size());
    dialog.SetEntryValue(treeView_, item, index + 1);
    node->item = item;
    if (style != 0)
        node->style = style;
    if (status != 0)
        node->status = status;
    nodes_.push_back(std::move(node));
    // Only a RealIFC entry is reported back to the tree node. A reference shows the same tree node
    // elsewhere and must not replace the index of its main entry.
    if (kind == kViewerRealIFC)
        if (IFCTreeNode* treeNode = GetTreeNode(treeNodeIndex))
            treeNode->SetViewerItem(this, index);
    return index;
}

int32_t CXIfcTreeViewer::OnNodeAdded(IFCTreeNode& node) {
    // If the parent is not shown in this viewer, parentIndex stays -1 and the node is added at the
    // top level.
    int32_t parentIndex = -1;
    if (IFCTreeNode* parent = GetTreeNode(node.up))
        parentIndex = ViewerIndexOf(*parent);
    CXString label;
    node.GetLabel(label);
    int32_t index = InsertItem(kViewerRealIFC, parentIndex, label.GetText(), 0, 0, node.me);
    if (index >= 0)
        SelectIndex(index);
    return index;
}

// The plain viewer shows no property sets, so it answers -1, as a failed insertion does;
// CXIfcTreeViewer_All overrides this.
int32_t CXIfcTreeViewer::AddPropertySetItem(int32_t, const char*) { return -1; }

// Hook that RevealNode asks before it inserts a node. Answering false does not just skip that
// node: it ends the walk over the remaining siblings too.
bool CXIfcTreeViewer::AcceptsNode(IFCTreeNode&, int32_t) { return true; }

// Hook that RevealNode calls right after inserting a node, with the new viewer-node index. False
// ends the walk over the siblings, as with AcceptsNode.
bool CXIfcTreeViewer::AddNodeDetails(IFCTreeNode&, int32_t) { return true; }

void CXIfcTreeViewer::RenameNodeItem(int32_t index, const CXString& label) {
    if (!tree_ || nodes_.empty() || GetDialogId() <= 0 || treeView_ <= 0)
        return;
    const IFCTreeViewerNode* node = NodeAt(index);
    if (!node || node->item <= 0)
        return;
    Dlg(GetDialogId()).SetEntryText(treeView_, node->item, label.GetText() ? label.GetText() : "");
}

bool CXIfcTreeViewer::RemoveNodeItemsAt(int32_t index) {
    if (!tree_ || GetDialogId() <= 0)
        return false;
    IFCTreeViewerNode* node = NodeAt(index);
    if (!node || node->item <= 0)
        return false;
    // The entry and its descendants: their viewer nodes go, then the entry with everything below it.
    std::vector<int32_t> pending{node->item};
    // The whole subtree is collected before anything is deleted, because the entry numbers and
    // parent links it relies on change with the deletion.
    std::vector<int32_t> subtree;
    while (!pending.empty()) {
        int32_t item = pending.back();
        pending.pop_back();
        subtree.push_back(item);
        for (int32_t child : ChildItems(item))
            pending.push_back(child);
    }
    // Copied now because the loop below destroys the viewer node that holds this number, along
    // with those of its descendants.
    int32_t item = node->item;
    for (int32_t e : subtree) {
        int32_t i = GetItemIndex(e);
        // The slot is emptied, not erased: erasing would shift all later indexes away from the
        // values stored in the entries and the tree nodes.
        if (i >= 0 && i < int32_t(nodes_.size()))
            nodes_[size_t(i)].reset();
    }
    if (!Dlg(GetDialogId()).DeleteTreeNode(treeView_, item))
        return false;
    ResyncItems();
    return true;
}

// Shows the node a, its siblings after it and everything below them; b is the table index of their
// parent in the model tree, not a viewer-node index, with -1 for the top level. tree_ must be set,
// which RebuildFromNode checks. True means that the walk ran, even if it stopped before the last
// sibling.
bool CXIfcTreeViewer::RevealNode(int32_t a, int32_t b) {
    const CXTree& table = tree_->Table();
    const CXTreeNode* first = table.GetNode(a);
    const CXTreeNode* walk = first;
    // Each call reveals one level; the recursion depth is the tree's nesting, bounded by the table size.
    static thread_local int32_t depth = 0;
    // Tested before the counter goes up, so this early return leaves the count balanced. Every
    // exit from the loop below has to be a break, not a return, to reach the matching decrement.
    if (depth > kMaxRevealDepth)
        return false;
    ++depth;
    for (int32_t guard = table.GetSize(); walk && guard > 0; --guard) {
        auto* node = dynamic_cast<IFCTreeNode*>(const_cast<CXTreeNode*>(walk));
        if (!node)
            break;
        int32_t parentIndex = -1;
        if (b != -1) {
            if (IFCTreeNode* parent = GetTreeNode(b))
                parentIndex = ViewerIndexOf(*parent);
        }
        // Nodes already shown are not inserted twice, but their children are still visited below,
        // so a repeated call fills in only what is absent.
        if (ViewerIndexOf(*node) < 0) {
            if (!AcceptsNode(*node, parentIndex))
                break;
            CXString label;
            node->GetLabel(label);
            int32_t index = InsertItem(kViewerRealIFC, parentIndex, label.GetText(), 0, 0, node->me);
            if (index < 0 || !AddNodeDetails(*node, index))
                break;
        }
        if (const CXTreeNode* child = table.GetDown(node))
            RevealNode(child->me, node->me);
        walk = table.GetNext(walk);
        // Ends the walk when the sibling links lead back to the starting node; the guard covers
        // links that circle without passing it.
        if (walk == first)
            break;
    }
    --depth;
    return true;
}

bool CXIfcTreeViewer::RebuildFromNode(int32_t nodeIndex, int32_t parentIndex) {
    if (!tree_ || GetDialogId() <= 0 || treeView_ <= 0)
        return false;
    // An empty table is filled from the project on first use. nodeIndex is checked only
    // afterwards, since no index could be valid before that.
    if (tree_->Table().GetSize() == 0) {
        tree_->BuildFromProject();
        if (tree_->Table().GetSize() == 0)
            return false;
    }
    if (!tree_->Table().GetNode(nodeIndex))
        return false;
    return RevealNode(nodeIndex, parentIndex);
}

bool CXIfcTreeViewer::Rebuild(int32_t treeNodeIndex) {
    if (!tree_ || GetDialogId() <= 0 || treeView_ <= 0)
        return false;
    Dlg(GetDialogId()).ClearEntries(treeView_);
    // Each tree node must forget its old index before the viewer nodes are numbered again from 0.
    // Otherwise a remembered index could hit a new, unrelated viewer node, and ViewerIndexOf would
    // report a node as shown that is not.
    for (int32_t i = 0; i < tree_->Table().GetSize(); ++i)
        if (IFCTreeNode* node = tree_->NodeRecordAt(i))
            node->RemoveViewer(this);
    DeleteAllNodes();
    return RebuildFromNode(treeNodeIndex, -1);
}

// Both indexes are viewer-node indexes, and the member must itself be shown as a RealIFC entry.
// With check set, the membership is first added to the model and a refusal adds no entry; without
// it the model already holds the member and only the entry is made.
int32_t CXIfcTreeViewer::AddReferenceItem(int32_t targetIndex, int32_t memberIndex, bool check) {
    if (!tree_ || GetDialogId() <= 0 || treeView_ <= 0 || memberIndex == -1)
        return -1;
    const IFCTreeViewerNode* member = NodeAt(memberIndex);
    if (!member || member->Kind() != kViewerRealIFC)
        return -1;
    IFCTreeNode* memberNode = GetTreeNode(member->TreeIndex());
    if (!memberNode)
        return -1;
    if (check) {
        const IFCTreeViewerNode* target = NodeAt(targetIndex);
        if (!target || target->Kind() != kViewerRealIFC)
            return -1;
        auto* targetNode = dynamic_cast<IFCRealObjectNode*>(GetTreeNode(target->TreeIndex()));
        if (!targetNode || !targetNode->AddMember(memberNode->me))
            return -1;
    }
    int32_t index = InsertItem(kViewerReference, targetIndex, memberNode->GetName().GetText(), kStyleReference, 0,
                               memberNode->me);
    if (index >= 0)
        SelectIndex(index);
    return index;
}

// ---- CXIfcTreeViewer_All ----------------------------------------------------------------------------------------------

int32_t CXIfcTreeViewer_All::OnNodeAdded(IFCTreeNode& node) {
    int32_t index = CXIfcTreeViewer::OnNodeAdded(node);
    if (index < 0)
        return index;
    // A newly added node gets just its fixed entries here. AddNodeDetails is the counterpart for
    // nodes read from an existing tree, and also lists their property sets and members.
    NodeAt(index)->style = kStyleBold;
    InsertItem(kViewerAttribute, index, Label135(kLabelAttributes).c_str(), 0, 0, -1);
    if (node.GetNodeType() == tree::kNodePropertySet)
        InsertItem(kViewerPropTag, index, Label135(kLabelProperties).c_str(), 0, 0, -1);
    else
        InsertItem(kViewerPropertyGroup, index, Label135(kLabelPropertySets).c_str(), 0, 0, -1);
    SelectIndex(index);
    return index;
}

int32_t CXIfcTreeViewer_All::AddPropertySetItem(int32_t parentIndex, const char* name) {
    return InsertItem(kViewerPropTag, parentIndex, name, 0, 0, -1);
}

// Adds the complex properties nested in complex, each below its parent; simple properties get no
// entry. AddNodeDetails starts at depth 1, so the outermost complex property and up to 32 levels
// within it are shown, and the call at depth 33 returns at once.
void CXIfcTreeViewer_All::AddComplexItems(int32_t parentIndex, const CXPropertyComplex& complex, int32_t depth) {
    if (depth > kMaxComplexDepth)
        return;
    for (int32_t i = 0; i < complex.GetCount(); ++i) {
        auto* inner = dynamic_cast<CXPropertyComplex*>(complex.GetProperty(i));
        if (!inner)
            continue;
        int32_t index = InsertItem(kViewerPropComplx, parentIndex, inner->GetName().GetText(), 0, 0, -1);
        // A failed insertion gives index -1, for which NodeAt returns null, so the cast also
        // guards against descending below an entry that does not exist. The pointer stored here is
        // borrowed from the property set, which must outlive the viewer node.
        if (auto* node = dynamic_cast<IFCTreeViewerNode_PropComplx*>(NodeAt(index))) {
            node->complex = inner;
            AddComplexItems(index, *inner, depth + 1);
        }
    }
}

bool CXIfcTreeViewer_All::AddNodeDetails(IFCTreeNode& node, int32_t index) {
    IFCTreeViewerNode* entry = NodeAt(index);
    if (!tree_ || !entry)
        return false;
    entry->style = kStyleBold;
    // A node that is not a real object gets the bold style and no further entries, but the method
    // still returns true so that RevealNode goes on to its children and siblings.
    if (auto* real = dynamic_cast<IFCRealObjectNode*>(&node)) {
        InsertItem(kViewerAttribute, index, Label135(kLabelAttributes).c_str(), 0, 0, -1);
        if (node.GetNodeType() == tree::kNodePropertySet) {
            InsertItem(kViewerPropTag, index, Label135(kLabelProperties).c_str(), 0, 0, -1);
        } else {
            int32_t group = InsertItem(kViewerPropertyGroup, index, Label135(kLabelPropertySets).c_str(), 0, 0, -1);
            // The group test sits in the loop condition because a parent index of -1 would put the
            // sets at the top level if "Property sets" could not be inserted. The setIndex test
            // below does the same for complex properties.
            for (int32_t s = 0; group >= 0 && s < real->GetPropertySetCount(); ++s) {
                const CXPropertySet* set = real->GetPropertySet(s);
                if (!set)
                    continue;
                int32_t setIndex = InsertItem(kViewerPropTag, group, set->GetName().GetText(), 0, 0, -1);
                for (int32_t p = 0; setIndex >= 0 && p < set->GetCount(); ++p) {
                    auto* complex = dynamic_cast<CXPropertyComplex*>(set->GetProperty(p));
                    if (!complex || complex->TypeCode() != kPropertyComplexCode)
                        continue;
                    int32_t c = InsertItem(kViewerPropComplx, setIndex, complex->GetName().GetText(), 0, 0, -1);
                    if (auto* cnode = dynamic_cast<IFCTreeViewerNode_PropComplx*>(NodeAt(c))) {
                        cnode->complex = complex;
                        AddComplexItems(c, *complex, 1);
                    }
                }
            }
        }
        for (int32_t m = 0; m < real->GetMemberCount(); ++m) {
            IFCTreeNode* member = GetTreeNode(real->GetMember(m));
            // The members' own entries are looked up, so a member that this viewer does not show
            // at this moment gives -1 and gets no reference.
            if (member)
                AddReferenceItem(index, ViewerIndexOf(*member), false);
        }
        int32_t type = node.GetNodeType();
        // Zones, groups, property sets and property-set folders are exempt: they lie outside the
        // spatial structure by nature and stay editable.
        if (!tree_->IsInSpatialStructure(&node) && type != tree::kNodeZone && type != tree::kNodeGroup &&
            type != tree::kNodePropertySet && type != tree::kNodePsetFolder)
            entry->status = kStatusReadOnly;
    }
    return true;
}

// ---- CXIfcTreeViewer_Collected ------------------------------------------------------------------------------------

CXIfcTreeViewer_Collected::CXIfcTreeViewer_Collected(int32_t dialog, int32_t treeView, const CXMLParser* treeParams)
    : CXIfcTreeViewer_All(dialog, treeView), treeParams_(treeParams) {}

int32_t CXIfcTreeViewer_Collected::InsertItem(int32_t kind, int32_t parentIndex, const char* label, int32_t style,
                                              int32_t status, int32_t treeNodeIndex) {
    // Only tree nodes are redirected into folders; attributes, property sets and references stay
    // directly under the parent they were given. Because OnNodeAdded and RevealNode both insert
    // through this virtual method, the grouping applies to single additions and to rebuilds alike.
    if (kind == kViewerRealIFC)
        if (auto* real = dynamic_cast<IFCRealObjectNode*>(GetTreeNode(treeNodeIndex))) {
            int32_t collector = FindOrCreateCollectors(*real, parentIndex);
            if (collector >= 0)
                parentIndex = collector;
        }
    return CXIfcTreeViewer::InsertItem(kind, parentIndex, label, style, status, treeNodeIndex);
}

const CXIfcTreeViewer_Collected::CachedPath* CXIfcTreeViewer_Collected::FindCachedPath(int32_t nodeType) const {
    for (const CachedPath& p : paths_)
        if (p.nodeType == nodeType)
            return &p;
    return nullptr;
}

// Folders are matched by their tag index, not their label, so two folders with the same text stay
// separate. Only direct children of the parent are searched, so the same tag can have one folder
// under each parent.
int32_t CXIfcTreeViewer_Collected::FindCollectorChild(int32_t parentIndex, int32_t key) const {
    int32_t parentItem = parentIndex == -1 ? 0 : GetItemOf(parentIndex);
    if (parentItem < 0)
        return -1;
    for (int32_t child : ChildItems(parentItem)) {
        int32_t index = GetItemIndex(child);
        auto* collector = dynamic_cast<const IFCTreeViewerNode_Collector*>(NodeAt(index));
        if (collector && collector->key == key)
            return index;
    }
    return -1;
}

int32_t CXIfcTreeViewer_Collected::AddCollectorItem(int32_t tag, int32_t parentIndex, int32_t key) {
    const CXMLTag* collector = treeParams_ ? treeParams_->GetTag(tag) : nullptr;
    std::string label;
    if (collector) {
        CXString value;
        // A non-zero ResId takes precedence and selects a label from the message list. An absent,
        // zero or non-numeric ResId falls back to the Name attribute, and without either the
        // folder has an empty label.
        long resId = collector->GetAttribute("ResId", value) && value.GetText() ? std::atol(value.GetText()) : 0;
        if (resId != 0)
            label = Label135(int32_t(resId));
        else if (collector->GetAttribute("Name", value) && value.GetText())
            label = value.GetText();
    }
    // The base method is called directly, since a folder goes exactly where FindOrCreateCollectors
    // wants it and needs no redirection.
    int32_t index = CXIfcTreeViewer::InsertItem(kViewerCollector, parentIndex, label.c_str(), 0, 0, -1);
    if (auto* node = dynamic_cast<IFCTreeViewerNode_Collector*>(NodeAt(index))) {
        node->key = key;
        node->label = label;
    }
    return index;
}

// Returns the innermost folder for the node's type under parentIndex, creating absent folders on
// the way. With -1 InsertItem keeps the original parent; that happens without parameters, for a
// type with no tag or no folders, or if the outermost folder cannot be added.
int32_t CXIfcTreeViewer_Collected::FindOrCreateCollectors(IFCRealObjectNode& node, int32_t parentIndex) {
    if (!treeParams_)
        return -1;
    const CachedPath* path = FindCachedPath(node.GetNodeType());
    if (!path) {
        const char* typeName = node.GetIfcTypeName();
        if (!typeName || !*typeName)
            return -1;
        int32_t found = treeParams_->FindTag(typeName, 0);
        if (found < 0)
            return -1;
        CachedPath record;
        record.nodeType = node.GetNodeType();
        for (int32_t& p : record.path)
            p = -1;
        const CXTree& tags = treeParams_->tags;
        // The walk starts two levels above the type's tag and climbs while the tags are
        // CollectorNode, so path[0] is the innermost folder. At most kPathLength folders are kept,
        // counted from the inside; unused places stay -1.
        const CXTreeNode* walk = tags.GetUp(tags.GetUp(tags.GetNode(found)));
        for (int32_t k = 0; walk && k < kPathLength;) {
            const auto* tag = dynamic_cast<const CXMLTag*>(walk);
            if (!tag || !tag->name.IsEqual("CollectorNode"))
                break;
            record.path[k++] = walk->me;
            walk = tags.GetUp(walk);
        }
        // A path without folders is cached too, which saves the search next time. The pointer into
        // paths_ holds only until the next push_back, and nothing below adds to the vector.
        paths_.push_back(record);
        path = &paths_.back();
    }
    int32_t current = parentIndex;
    bool finding = true;
    int32_t innermost = -1;
    // Runs backwards to go from the outermost folder inwards. With path {12, 7, -1, ...} the
    // places 31 to 2 are skipped, then folder 7 is found or created under parentIndex and folder
    // 12 under folder 7.
    for (int32_t k = kPathLength - 1; k >= 0; --k) {
        int32_t tag = path->path[k];
        if (tag == -1)
            continue;
        int32_t next = finding ? FindCollectorChild(current, tag) : -1;
        if (next < 0) {
            // A folder just created has no children, so all deeper ones must be created as well
            // and the search is switched off.
            finding = false;
            next = AddCollectorItem(tag, current, tag);
            if (next < 0)
                return innermost;
        }
        current = next;
        innermost = next;
    }
    return innermost;
}

} // namespace ui
