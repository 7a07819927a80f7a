// The viewer nodes: what each kind of entry of the tree browser does.
#include "ui/TreeViewerNodes.h"

#include "foundation/IFCXString.h"
#include "hostlayer/HostDialogs.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeSync.h"
#include "tree/IFCTreeNode.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/TreeConstants.h"
#include "ui/IfcTreeDialog.h"

#include <string>

namespace ui {

namespace {

// Gives each entry of a viewer's item tree its behaviour: icon, selection, create menu, creation,
// deletion and drag and drop. MakeViewerNode picks the class for an entry kind. Entries backed by
// a tree node hold its index and look the node up again on each call, while the others work
// through their item, label or parent entry. Creation takes two steps that share one pop-up:
// FillCreateMenu writes the choices, then Create reads back the selected entry's value or text, so
// the pop-up must not change in between. Changes to the model go through the shared
// CXIfcBriselTree, and several viewers may have to follow them.
constexpr int32_t kSlabTypeKey = 29;              // the slab's PredefinedType attribute
constexpr const char* kSlabFloor = "1";
constexpr const char* kSlabRoof = "2";
constexpr const char* kSlabLanding = "3";
constexpr int16_t kPropertyIcon = 32525;

// Labels of list 135 the create menus offer.
constexpr int32_t kLabelProject = 30, kLabelSite = 31, kLabelBuilding = 32, kLabelZone = 45, kLabelGroup = 155,
                  kLabelRamps = 150, kLabelRoofs = 142, kLabelStairs = 143, kLabelIfcRamp = 67, kLabelRoof = 97,
                  kLabelStair = 53;

// Copies the text into a string while the local IFCXString still exists. A null text becomes an
// empty string, because std::string must not be built from a null pointer.
std::string Label135(int32_t entry) {
    IFCXString text(MessageKind::Label, entry);
    return text.GetText() ? text.GetText() : "";
}

// The reference is made afresh from the viewer's dialog id on each call, so no entry stores one.
hostdlg::DialogRef DialogOf(const CXIfcTreeViewer* viewer) { return hostdlg::DialogRef(viewer->GetDialogId()); }

// Appends a create entry to the pop-up with the node type as its value.
void AddEntry(hostdlg::DialogRef dialog, int32_t popup, const std::string& label, int32_t nodeType) {
    // Entry numbers start at 1. A result of 0 or less means nothing was appended, and then no
    // value may be set.
    int32_t entry = dialog.AppendEntry(popup, label);
    if (entry > 0)
        dialog.SetEntryValue(popup, entry, nodeType);
}

// The answer becomes the third argument of AddNode in CreateUnder. Storeys do not count, since
// CreateUnder never treats them as spatial even though they sit below a building.
bool IsSpatialType(int32_t type) {
    return type == tree::kNodeProject || type == tree::kNodeSite || type == tree::kNodeBuilding;
}

// Creates a node of a chosen type under a tree node; a building brings the host's storeys with it.
bool CreateUnder(CXIfcBriselTree& tree, int32_t type, int32_t parentIndex, const char* label) {
    // A null label is allowed and is what most node types pass. The storey sync has to follow the
    // creation, because it works on a tree that already holds the new building.
    IFCTreeNode* node = tree.AddNode(type, parentIndex, IsSpatialType(type), nullptr, 0, label);
    if (node && type == tree::kNodeBuilding)
        treesync::SyncStoreyNodes(tree, nullptr);
    return node != nullptr;
}

// An entry that stands for a node of the IFC tree. It handles the container nodes, the spatial
// nodes and the building elements alike, choosing by node type.
class IFCTreeViewerNode_RealIFC : public IFCTreeViewerNode {
public:
    IFCTreeViewerNode_RealIFC(CXIfcTreeViewer* viewer, int32_t treeIndex)
        : IFCTreeViewerNode(viewer), treeIndex_(treeIndex) {}
    // Takes this viewer off the node's list so that the node does not go on referring to it. The
    // node may already be gone from the tree, hence the null check.
    ~IFCTreeViewerNode_RealIFC() override {
        if (IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_))
            node->RemoveViewer(viewer_);
    }
    int32_t Kind() const override { return kViewerRealIFC; }
    int32_t TreeIndex() const override { return treeIndex_; }
    int16_t GetIconId() const override {
        const IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_);
        return node ? node->GetIconId() : 5;
    }

    // Returns false without a tree or for a node that is not removable. A node that no longer
    // exists counts as deleted and gives true. The viewers are told only when notify is set.
    bool Delete(bool notify) override {
        CXIfcBriselTree* tree = viewer_->Tree();
        if (!tree)
            return false;
        IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_);
        if (!node)
            return true;
        if (!node->IsRemovable())
            return false;
        if (notify) {
            // For a real object PrepareChildren has to succeed before the viewers are notified. A
            // node of another class has no such step and is notified at once.
            auto* real = dynamic_cast<IFCRealObjectNode*>(node);
            if (!real || real->PrepareChildren(tree->Table(), notify))
                tree->NotifyViewersAt(treeIndex_, true, false);
        }
        return true;
    }

    bool CanDelete() override {
        const IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_);
        return node && node->IsRemovable();
    }
    // Needs a real object that keeps host references and has at least one. dynamic_cast of a null
    // node gives null, so a vanished node answers false.
    bool CanShowOnPlan() override {
        auto* real = dynamic_cast<IFCRealObjectNode*>(viewer_->GetTreeNode(treeIndex_));
        return real && real->KeepsHostRefs() && real->GetHostRefCount() > 0;
    }
    bool CanCreate() override { return true; }

    // Offers what may be created below this node, judged by its type, and returns whether there is
    // a choice. Each entry carries the node type to create as its value, which Create reads back.
    // On a site, for example, the one possible entry is a building, and if CanAddNodeOfType
    // refuses it the menu stays empty and the result is false.
    bool FillCreateMenu(int32_t popup) override {
        hostdlg::DialogRef dialog = DialogOf(viewer_);
        CXIfcBriselTree* tree = viewer_->Tree();
        IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_);
        if (!tree || !node)
            return false;
        if (CanShowOnPlan())
            dialog.Show(treedlg::kShowOnPlan);
        // Entries left from a previously selected node have to go first, or Create could act on a
        // type that does not fit here.
        dialog.ClearEntries(popup);
        int32_t type = node->GetNodeType();
        switch (type) {
        case tree::kNodeGroups:
        case tree::kNodeGroup: AddEntry(dialog, popup, Label135(kLabelGroup), tree::kNodeGroup); break;
        case tree::kNodeZones:
        case tree::kNodeZone: AddEntry(dialog, popup, Label135(kLabelZone), tree::kNodeZone); break;
        case tree::kNodeContainment:
            if (CanAddNodeOfType(*tree, tree::kNodeProject, type))
                AddEntry(dialog, popup, Label135(kLabelProject), tree::kNodeProject);
            break;
        // All these entries share one node type, so the set is told apart by the entry's text
        // alone. Without a factory the menu stays empty.
        case tree::kNodePsetFolder: {
            CXPagedArray<CXString> names;
            if (CXPropertySetFactoryXML* factory = CXPropertySetFactoryXML::Instance())
                factory->CollectSetNames(names);
            for (int32_t i = 0; i < names.GetCount(); ++i)
                AddEntry(dialog, popup, names.At(i).GetText() ? names.At(i).GetText() : "", tree::kNodePropertySet);
            break;
        }
        case tree::kNodeProject:
            if (CanAddNodeOfType(*tree, tree::kNodeSite, type))
                AddEntry(dialog, popup, Label135(kLabelSite), tree::kNodeSite);
            if (CanAddNodeOfType(*tree, tree::kNodeBuilding, type))
                AddEntry(dialog, popup, Label135(kLabelBuilding), tree::kNodeBuilding);
            break;
        case tree::kNodeSite:
            if (CanAddNodeOfType(*tree, tree::kNodeBuilding, type))
                AddEntry(dialog, popup, Label135(kLabelBuilding), tree::kNodeBuilding);
            break;
        // The collector entries recognise themselves by these same three labels, so a change of
        // label here has to be made there too.
        case tree::kNodeStorey:
            AddEntry(dialog, popup, Label135(kLabelRamps), tree::kNodeRampContainer);
            AddEntry(dialog, popup, Label135(kLabelRoofs), tree::kNodeRoofContainer2);
            AddEntry(dialog, popup, Label135(kLabelStairs), tree::kNodeStairContainer);
            break;
        default: break;
        }
        int32_t count = dialog.EntryCount(popup);
        if (count > 0)
            dialog.Select(popup, 1);
        return count > 0;
    }

    bool Create(int32_t popup) override {
        hostdlg::DialogRef dialog = DialogOf(viewer_);
        CXIfcBriselTree* tree = viewer_->Tree();
        int32_t chosen = dialog.Selected(popup);
        if (!tree || chosen <= 0)
            return false;
        int32_t type = dialog.EntryValue(popup, chosen);
        // Only a property set needs its menu text, as the name of the set. For other types the
        // text is just a menu caption, so a null label goes to CreateUnder.
        std::string label = type == tree::kNodePropertySet ? dialog.Entry(popup, chosen) : std::string();
        return CreateUnder(*tree, type, treeIndex_, label.empty() ? nullptr : label.c_str());
    }

    // Nonzero means refused. This is a coarse test by node type; Drop also looks at the storey,
    // the host references and the slab's kind, so a drop accepted here can still move nothing.
    int16_t RefusesDrop(IFCTreeViewerNode* dragged) override {
        if (dragged == this || !dragged || dragged->Kind() != kViewerRealIFC)
            return 1;
        const IFCTreeNode* target = viewer_->GetTreeNode(treeIndex_);
        const IFCTreeNode* source = dragged->Viewer()->GetTreeNode(dragged->TreeIndex());
        if (!target || !source)
            return 1;
        return Accepts(target->GetNodeType(), *source) ? 0 : 1;
    }

    // Either adds the dragged node as a member of a zone or group, leaving it where it is in the
    // tree, or moves it below a stair, roof or ramp. Returns 1 after a move, and also for a drop
    // on itself or without a tree; a new membership returns 0.
    int16_t Drop(IFCTreeViewerNode* dragged, CXIfcBriselTree* tree, const std::vector<CXIfcTreeViewer*>& viewers,
                 bool last) override {
        if (dragged == this || !tree)
            return 1;
        if (!dragged || dragged->Kind() != kViewerRealIFC)
            return 0;
        auto* target = dynamic_cast<IFCRealObjectNode*>(viewer_->GetTreeNode(treeIndex_));
        auto* source = dynamic_cast<IFCRealObjectNode*>(dragged->Viewer()->GetTreeNode(dragged->TreeIndex()));
        if (!target || !source)
            return 0;
        int16_t result = 0;
        int32_t targetType = target->GetNodeType();
        int32_t sourceType = source->GetNodeType();
        // A zone takes spaces, and a group takes anything but groups and zones. A space dropped on
        // a zone is therefore a membership and never reaches the move below.
        bool membership = (targetType == tree::kNodeZone && sourceType == tree::kNodeSpace) ||
                          (targetType == tree::kNodeGroup && sourceType != tree::kNodeGroup &&
                           sourceType != tree::kNodeZone);
        if (membership) {
            // Item indexes belong to one viewer, and the dragged entry may come from another, so
            // both nodes are looked up in this viewer. The other viewers get the reference only if
            // it could be added here, each with its own indexes.
            int32_t thisIndex = target->GetViewerItem(viewer_);
            int32_t memberIndex = source->GetViewerItem(viewer_);
            if (viewer_->AddReferenceItem(thisIndex, memberIndex, true) >= 0)
                for (CXIfcTreeViewer* other : viewers)
                    if (other && other != viewer_) {
                        int32_t otherTarget = target->GetViewerItem(other);
                        int32_t otherMember = source->GetViewerItem(other);
                        if (other->NodeAt(otherTarget))
                            other->AddReferenceItem(otherTarget, otherMember, false);
                    }
            return 0;
        }
        bool moved = false;
        int32_t storey = source->GetHostStoreyIndex(tree);
        // Two nodes without a storey both give kStoreyNone, which must not pass as the same
        // storey.
        bool sameStorey = storey != tree::kStoreyNone && storey == target->GetHostStoreyIndex(tree);
        // Only a target without host elements of its own takes parts, and only from its own
        // storey.
        if (target->GetHostRefCount() == 0 && sameStorey) {
            bool slab = sourceType == tree::kNodeSlab;
            // False for anything that is not a slab, so the attribute is read for slabs only.
            auto slabIs = [&](const char* kind) { return slab && source->AttributeTextEquals(kSlabTypeKey, kind); };
            if (targetType == tree::kNodeStair &&
                (sourceType == tree::kNodeRailing || sourceType == tree::kNodeStairFlight || slabIs(kSlabFloor) ||
                 slabIs(kSlabLanding))) {
                // A slab becomes a landing under a stair: one with type "1" gets "3", and one that
                // already has "3" keeps it. A slab of type "2" fails the condition above and stays
                // where it is.
                if (slab)
                    source->SetAttributeText(kSlabTypeKey, kSlabLanding);
                moved = tree->Table().MoveNode(target->me, source->me);
            } else if (targetType == tree::kNodeRoof && (sourceType == tree::kNodeBeam || slabIs(kSlabRoof))) {
                // The slab keeps its type here, as only one that is already "2" gets in.
                moved = tree->Table().MoveNode(target->me, source->me);
            } else if (targetType == tree::kNodeRamp && (sourceType == tree::kNodeRampFlight || slabIs(kSlabFloor))) {
                if (slab)
                    source->SetAttributeText(kSlabTypeKey, kSlabLanding);
                moved = tree->Table().MoveNode(target->me, source->me);
            }
        }
        if (moved)
            result = 1;
        // Rebuilding waits for the call marked as last, so a drag of several entries does not
        // rebuild every viewer for each one. Each viewer is cleared, attached and rebuilt from the
        // file node before the moved node is selected, because its item index is new after the
        // rebuild.
        if (last && moved) {
            int32_t file = tree->FindNodeByType(tree::kNodeFile, 0);
            for (CXIfcTreeViewer* v : viewers) {
                if (!v)
                    continue;
                v->ClearTree();
                v->AttachTree(tree);
                if (file >= 0)
                    v->Rebuild(file);
                v->SelectIndex(source->GetViewerItem(v));
            }
        }
        return result;
    }

private:
    // The type test behind RefusesDrop. Keep it at least as wide as the conditions in Drop, or a
    // move that Drop supports would be refused beforehand.
    static bool Accepts(int32_t targetType, const IFCTreeNode& source) {
        int32_t type = source.GetNodeType();
        switch (targetType) {
        case tree::kNodeZone: return type == tree::kNodeSpace;
        case tree::kNodeStair:
            return type == tree::kNodeRailing || type == tree::kNodeStairFlight || type == tree::kNodeSlab;
        case tree::kNodeRamp: return type == tree::kNodeRampFlight || type == tree::kNodeSlab;
        case tree::kNodeRoof: return type == tree::kNodeSlab || type == tree::kNodeBeam;
        case tree::kNodeGroup:
            return dynamic_cast<const IFCRealObjectNode*>(&source) && type != tree::kNodeGroup &&
                   type != tree::kNodeZone;
        default: return false;
        }
    }

    // An index rather than a pointer, so the entry can outlive its node: GetTreeNode is asked each
    // time and its result checked for null.
    int32_t treeIndex_;
};

// An entry that shows a node a second time, as a member below a zone or group. Deleting it ends
// the membership and does not delete the node.
class IFCTreeViewerNode_Reference : public IFCTreeViewerNode {
public:
    IFCTreeViewerNode_Reference(CXIfcTreeViewer* viewer, int32_t treeIndex)
        : IFCTreeViewerNode(viewer), treeIndex_(treeIndex) {}
    int32_t Kind() const override { return kViewerReference; }
    int32_t TreeIndex() const override { return treeIndex_; }
    int16_t GetIconId() const override {
        if (!viewer_->Tree())
            return 0;
        const IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_);
        return node ? node->GetIconId() : 5;
    }
    bool Delete(bool) override {
        hostdlg::DialogRef dialog = DialogOf(viewer_);
        int32_t parentItem = dialog.TreeParent(viewer_->TreeViewItem(), item);
        if (parentItem <= 0)
            return true;
        if (!viewer_->Tree())
            return false;
        // Goes from the parent's dialog item to its viewer index and then to its tree index, which
        // are three separate numberings.
        int32_t parentTreeIndex = viewer_->GetTreeNodeIndex(viewer_->GetItemIndex(parentItem));
        if (auto* parent = dynamic_cast<IFCRealObjectNode*>(viewer_->GetTreeNode(parentTreeIndex))) {
            parent->RemoveMember(treeIndex_);
            // The membership is removed from the model first, then the entry from the view.
            // Nothing after this call uses the entry's own fields.
            viewer_->RemoveNodeItemsAt(viewer_->GetItemIndex(item));
        }
        return true;
    }
    bool CanDelete() override {
        const IFCTreeNode* node = viewer_->GetTreeNode(treeIndex_);
        return node && node->GetNodeType() == tree::kNodeSpace;
    }

private:
    int32_t treeIndex_;
};

class IFCTreeViewerNode_Attribute : public IFCTreeViewerNode {
public:
    using IFCTreeViewerNode::IFCTreeViewerNode;
    int32_t Kind() const override { return kViewerAttribute; }
    bool Select() override {
        if (CXIfcTreeDialog* browser = viewer_->Browser()) {
            browser->ShowAttributePanel(item);
            return true;
        }
        return false;
    }
};

// The heading above an object's property sets. It has no tree index of its own and reaches the
// object through its parent entry.
class IFCTreeViewerNode_PropertyGroup : public IFCTreeViewerNode {
public:
    using IFCTreeViewerNode::IFCTreeViewerNode;
    int32_t Kind() const override { return kViewerPropertyGroup; }
    bool CanCreate() override { return true; }
    bool FillCreateMenu(int32_t popup) override {
        hostdlg::DialogRef dialog = DialogOf(viewer_);
        dialog.ClearEntries(popup);
        if (auto* real = dynamic_cast<IFCRealObjectNode*>(ParentNode())) {
            std::vector<CXString> names;
            real->ListMissingStandardPropertySets(&names);
            // Only standard sets that the object still lacks are listed. The value is 0 because
            // Create works from the entry's text.
            for (const CXString& name : names)
                AddEntry(dialog, popup, name.GetText() ? name.GetText() : "", 0);
        }
        if (dialog.EntryCount(popup) > 0)
            dialog.Select(popup, 1);
        return true;
    }
    bool Create(int32_t popup) override {
        hostdlg::DialogRef dialog = DialogOf(viewer_);
        auto* real = dynamic_cast<IFCRealObjectNode*>(ParentNode());
        int32_t chosen = dialog.Selected(popup);
        if (!real || chosen <= 0)
            return false;
        std::string name = dialog.Entry(popup, chosen);
        // The view gets its new item only after the set was added to the object, so a failed
        // addition leaves no stray entry.
        if (real->AddPropertySetNode(CXPropertySetFactoryXML::Instance(), CXString(name.c_str())))
            viewer_->AddPropertySetItem(viewer_->GetItemIndex(item), name.c_str());
        return false;
    }

private:
    IFCTreeNode* ParentNode() const {
        int32_t parentItem = DialogOf(viewer_).TreeParent(viewer_->TreeViewItem(), item);
        return viewer_->GetTreeNodeOfItem(parentItem);
    }
};

// Serves the kinds that need no more than a kind and an icon; only kViewerProperty has an icon of
// its own.
class IFCTreeViewerNode_Plain : public IFCTreeViewerNode {
public:
    IFCTreeViewerNode_Plain(CXIfcTreeViewer* viewer, int32_t kind) : IFCTreeViewerNode(viewer), kind_(kind) {}
    int32_t Kind() const override { return kind_; }
    int16_t GetIconId() const override { return kind_ == kViewerProperty ? kPropertyIcon : 5; }

private:
    int32_t kind_;
};

} // namespace

// A collector has no type field, so its label decides what it can create. The comparison uses the
// same label lookup as the storey's create menu.
bool IFCTreeViewerNode_Collector::CanCreate() {
    return label == Label135(kLabelStairs) || label == Label135(kLabelRamps) || label == Label135(kLabelRoofs);
}

bool IFCTreeViewerNode_Collector::FillCreateMenu(int32_t popup) {
    hostdlg::DialogRef dialog = DialogOf(viewer_);
    dialog.ClearEntries(popup);
    if (label == Label135(kLabelRamps))
        AddEntry(dialog, popup, Label135(kLabelIfcRamp), tree::kNodeRamp);
    else if (label == Label135(kLabelRoofs))
        AddEntry(dialog, popup, Label135(kLabelRoof), tree::kNodeRoof);
    else if (label == Label135(kLabelStairs))
        AddEntry(dialog, popup, Label135(kLabelStair), tree::kNodeStair);
    int32_t count = dialog.EntryCount(popup);
    if (count > 0)
        dialog.Select(popup, 1);
    return count > 0;
}

bool IFCTreeViewerNode_Collector::Create(int32_t popup) {
    hostdlg::DialogRef dialog = DialogOf(viewer_);
    CXIfcBriselTree* tree = viewer_->Tree();
    int32_t chosen = dialog.Selected(popup);
    if (!tree || chosen <= 0)
        return false;
    // The nearest tree node: the collectors' parent entry, up through nested collectors.
    int32_t parent = -1;
    // A parent entry without a tree node gives a negative index and the walk goes one level up.
    // The guard allows at most as many steps as the viewer has nodes, so the loop ends even if the
    // parent chain does not.
    for (int32_t walk = dialog.TreeParent(viewer_->TreeViewItem(), item), guard = viewer_->NodeCount();
         walk > 0 && guard > 0; walk = dialog.TreeParent(viewer_->TreeViewItem(), walk), --guard) {
        parent = viewer_->GetTreeNodeIndex(viewer_->GetItemIndex(walk));
        if (parent >= 0)
            break;
    }
    if (parent < 0)
        return false;
    int32_t type = dialog.EntryValue(popup, chosen);
    std::string label = dialog.Entry(popup, chosen);
    return CreateUnder(*tree, type, parent, label.c_str());
}

// Needs both a browser dialog and the complex property, which MakeViewerNode does not set; until
// it is set, selecting the entry shows nothing and returns false.
bool IFCTreeViewerNode_PropComplx::Select() {
    CXIfcTreeDialog* browser = viewer_->Browser();
    if (!browser || !complex)
        return false;
    browser->ShowComplexProperty(item, complex);
    return true;
}

namespace {

class IFCTreeViewerNode_PropTag : public IFCTreeViewerNode {
public:
    using IFCTreeViewerNode::IFCTreeViewerNode;
    int32_t Kind() const override { return kViewerPropTag; }
    bool Select() override {
        CXIfcTreeDialog* browser = viewer_->Browser();
        if (!browser)
            return false;
        browser->ShowPropertyPanel(item);
        return true;
    }
};

} // namespace

// The tree index matters only for the real and reference kinds and is ignored for the rest. An
// unknown kind gives null, so callers have to check. The item, label and complex property are not
// passed here and must be set before a method that reads them is called.
std::unique_ptr<IFCTreeViewerNode> MakeViewerNode(int32_t kind, CXIfcTreeViewer* viewer, int32_t treeIndex) {
    switch (kind) {
    case kViewerRealIFC: return std::make_unique<IFCTreeViewerNode_RealIFC>(viewer, treeIndex);
    case kViewerReference: return std::make_unique<IFCTreeViewerNode_Reference>(viewer, treeIndex);
    case kViewerAttribute: return std::make_unique<IFCTreeViewerNode_Attribute>(viewer);
    case kViewerPropertyGroup: return std::make_unique<IFCTreeViewerNode_PropertyGroup>(viewer);
    case kViewerCollector: return std::make_unique<IFCTreeViewerNode_Collector>(viewer);
    case kViewerPropComplx: return std::make_unique<IFCTreeViewerNode_PropComplx>(viewer);
    case kViewerPropTag: return std::make_unique<IFCTreeViewerNode_PropTag>(viewer);
    case kViewerProperty:
    case kViewerAttribTag:
    case kViewerDummy: return std::make_unique<IFCTreeViewerNode_Plain>(viewer, kind);
    default: return nullptr;
    }
}

} // namespace ui
