// The model tree core: construction, folders, nodes, lookups, the GUID index and the viewers.
#include "tree/CXIfcTree.h"

#include "binding/generated/entities/IfcProject.h"
#include "foundation/FreedBlocks.h"
#include "hostlayer/HostLayer.h"
#include "tree/CXAttributeSetFactory.h"
#include "shell/Progress.h"
#include "tree/CXIfcTreeViewer.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"
#include "tree/TreeState.h"

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <new>
#include <typeinfo>

namespace {

// Equality of the raw bytes is what the callers here use; the sign gives only a bytewise order,
// not the order of the GUID's fields.
int CompareGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)); }

// The cast of a table node to one of the tree's node classes, answered from the node's dynamic type: whether a
// node casts, and where the class's part of it lies, depend on that type alone. The library's cast searches the
// class hierarchy on every call, and the export asks for a node at every step of its tree walks; the tree has a
// handful of node classes, each cast once here per thread.
template <typename Target>
Target* CastNode(CXTreeNode* node) {
    // The null test must come before typeid, which throws std::bad_typeid when applied to a
    // dereferenced null pointer.
    if (!node)
        return nullptr;
    struct Known {
        const std::type_info* type;
        bool casts;
        std::ptrdiff_t offset;
    };
    // The limit bounds the cache, not the answers: once 16 types are held, a further type simply
    // goes through dynamic_cast on each call. Each Target has its own cache per thread, so no
    // locking is needed.
    constexpr size_t kKnownTypes = 16;
    thread_local Known known[kKnownTypes];
    thread_local size_t knownCount = 0;
    // Known by the address of the type's description: one dynamic type has one, so an address met again is the
    // same type (a type described at two addresses is merely found twice).
    const std::type_info* type = &typeid(*node);
    for (size_t k = 0; k < knownCount; ++k)
        if (known[k].type == type)
            return known[k].casts ? reinterpret_cast<Target*>(reinterpret_cast<char*>(node) + known[k].offset)
                                  : nullptr;
    Target* cast = dynamic_cast<Target*>(node);
    // A failed cast is remembered as well, so a folder node asked for as a real object is turned
    // down without another search. Its offset of 0 is never used, because casts is tested first.
    if (knownCount < kKnownTypes)
        known[knownCount++] = Known{type, cast != nullptr,
                                    cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(node) : 0};
    return cast;
}

} // namespace

// Null when the table yields no node for the up link, or when the node there is not an
// IFCTreeNode.
IFCTreeNode* TreeParentOf(const CXIfcTree& tree, const IFCTreeNode& node) {
    return dynamic_cast<IFCTreeNode*>(tree.Table().GetNode(node.up));
}

// ---- lifetime -------------------------------------------------------------------------------------------------------

CXIfcTree::CXIfcTree(CXAttributeSetFactory* factory) : table_(std::make_unique<CXTree>()), factory_(factory) {
    // A new tree already has its folders, so the table has to exist by now; it is made in the
    // initialiser list.
    CreateFolderNodes();
    int16_t versionIndex = 0, release = 0;
    // The version index goes in the upper 16 bits and the release in the lower: 27 and 3 give 27 *
    // 65536 + 3 = 1769475. Going through uint16_t keeps a negative release from spreading its sign
    // bits over the upper half. When the call fails, the key stays 0.
    if (GetApplicationInfo(&versionIndex, &release) >= 0)
        hostVersionKey_ = int32_t((uint32_t(uint16_t(versionIndex)) << 16) | uint16_t(release));
}

// The body runs before the members are destroyed, so the node table still exists while each viewer
// clears itself. Viewers are not owned and are not deleted here.
CXIfcTree::~CXIfcTree() {
    for (CXIfcTreeViewer*& viewer : viewers_)
        if (viewer) {
            viewer->Clear();
            viewer = nullptr;
        }
}

CXIfcBriselTree::CXIfcBriselTree(IfcProject_Hnd* project, CXAttributeSetFactory* factory)
    : CXIfcTree(factory), project_(project) {}

CXIfcBriselTree::~CXIfcBriselTree() { handler_.current = nullptr; }

// The caller owns the tree. Any exception from the allocation or the constructor becomes null
// here, so callers test the result instead of catching.
CXIfcBriselTree* CreateBriselTree(IfcProject_Hnd* project) {
    try {
        return new CXIfcBriselTree(project, &CXAttributeSetFactoryHardCoded::Instance());
    } catch (...) {
        return nullptr;
    }
}

// ---- node access ----------------------------------------------------------------------------------------------------

int32_t CXIfcTree::FindNodeByType(int32_t type, int32_t start) const {
    // A negative start counts as 0 and empty slots are passed over. To go through all nodes of a
    // type, call again with the last answer plus 1 until -1 comes back.
    for (int32_t i = std::max(start, 0); i < table_->GetSize(); ++i)
        if (const CXTreeNode* node = table_->GetNode(i); node && node->GetNodeType() == type)
            return i;
    return -1;
}

IFCRealObjectNode* CXIfcTree::NodeAt(int32_t i) const { return CastNode<IFCRealObjectNode>(table_->GetNode(i)); }

IFCTreeNode* CXIfcTree::NodeRecordAt(int32_t i) const { return CastNode<IFCTreeNode>(table_->GetNode(i)); }

// Searches only the spatial root list, not the table, so a node counts only after
// CollectSpatialPath or AddNode has listed it. On false, index is left unwritten.
bool CXIfcTree::NodeIndexOf(int32_t type, int32_t* index) const {
    for (int32_t listed : spatialRoots_) {
        const IFCRealObjectNode* node = NodeAt(listed);
        if (node && node->GetNodeType() == type) {
            if (index)
                *index = listed;
            return true;
        }
    }
    return false;
}

int32_t CXIfcTree::FindIndexByGuid(const GUID& guid, int32_t type) const {
    // Storeys are never put in the index, so a search for that type has to scan. With an index,
    // type 0 means any type that the index holds.
    if (type != tree::kNodeStorey && guidIndexBuilt_) {
        auto found = guidIndex_.find(guid);
        if (found == guidIndex_.end())
            return -1;
        // Nodes of different types may stand for one host element: the type decides among them.
        const GuidNodeSlots& slots = found->second;
        for (size_t k = 0; k < slots.Size(); ++k) {
            const int32_t index = slots.At(k);
            const IFCRealObjectNode* node = NodeAt(index);
            // An index that follows new nodes may hold a slot whose node was removed or replaced since.
            if (guidIndexFollows_ &&
                (!node || node->GetHostRefCount() == 0 || CompareGuid(node->GetHostRef(0)->guid, guid) != 0))
                continue;
            if (type == 0 || (node && node->GetNodeType() == type))
                return index;
        }
        return -1;
    }
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        const IFCRealObjectNode* node = NodeAt(i);
        if (!node || node->GetHostRefCount() == 0)
            continue;
        // Only the first host reference of a node counts, here as in the index.
        if (CompareGuid(node->GetHostRef(0)->guid, guid) == 0 && (type == 0 || node->GetNodeType() == type))
            return i;
    }
    return -1;
}

// A miss hands -1 to NodeAt, so the table has to answer null for an index outside it.
IFCRealObjectNode* CXIfcTree::FindByGuid(const GUID& guid, int32_t type) const {
    return NodeAt(FindIndexByGuid(guid, type));
}

IFCRealObjectNode* CXIfcBriselTree::FindByName(const char* text, int32_t type) const {
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        IFCRealObjectNode* node = NodeAt(i);
        // The text is compared with the GlobalId, not with the node's name. Null counts as the
        // empty text and so matches a node whose GlobalId is empty.
        if (node && node->GetNodeType() == type && node->GetIfcReference().globalId.IsEqualExact(text ? text : ""))
            return node;
    }
    return nullptr;
}

IFCRealObjectNode* CXIfcTree::FindByRefName(const char* text) const {
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        IFCRealObjectNode* node = NodeAt(i);
        if (node && node->GetIfcReference().globalId.IsEqualExact(text ? text : ""))
            return node;
    }
    return nullptr;
}

IFCRealObjectNode* CXIfcTree::FindSpaceByName(const char* text) const {
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        auto* node = dynamic_cast<IFCSpaceTreeNode*>(table_->GetNode(i));
        if (node && node->GetName().IsEqualExact(text ? text : ""))
            return node;
    }
    return nullptr;
}

bool CXIfcTree::IsInSpatialStructure(const IFCTreeNode* node) const {
    if (!node)
        return false;
    const int32_t type = node->GetNodeType();
    // Project and site lie above the building, so the upward walk below could not reach it from
    // them; these three types are looked up in the spatial root list instead.
    if (type == tree::kNodeProject || type == tree::kNodeSite || type == tree::kNodeBuilding)
        return std::find(spatialRoots_.begin(), spatialRoots_.end(), node->me) != spatialRoots_.end();
    int32_t building = -1;
    if (!NodeIndexOf(tree::kNodeBuilding, &building))
        return false;
    const CXTreeNode* walk = node;
    // A chain of up links cannot be longer than the table, so the guard ends the walk if the links
    // ever form a cycle.
    for (int32_t guard = table_->GetSize(); walk && guard >= 0; --guard) {
        if (walk->me == building)
            return true;
        walk = table_->GetNode(walk->up);
    }
    return false;
}

// Lists the first building and its ancestors from the bottom up, stopping below the containment
// folder. With building 7 under site 6 under project 5 under containment 1, the list becomes 7, 6,
// 5. Without a building the old list is still cleared and the answer is false.
bool CXIfcTree::CollectSpatialPath() {
    spatialRoots_.clear();
    if (table_->GetCounter().Count(tree::kNodeBuilding) <= 0)
        return false;
    const int32_t building = FindNodeByType(tree::kNodeBuilding, 0);
    const int32_t containment = FindNodeByType(tree::kNodeContainment, 0);
    const CXTreeNode* walk = table_->GetNode(building);
    for (int32_t guard = table_->GetSize(); walk && guard >= 0; --guard) {
        if (std::find(spatialRoots_.begin(), spatialRoots_.end(), walk->me) == spatialRoots_.end())
            spatialRoots_.push_back(walk->me);
        if (walk->up < 0 || walk->up == containment)
            break;
        walk = table_->GetNode(walk->up);
    }
    return true;
}

// ---- changing the tree -------------------------------------------------------------------------------------------------

int32_t CXIfcTree::LinkNode(IFCTreeNode* node, IFCTreeNode* parent) {
    // On -1 the node was not taken by the table and still belongs to the caller, which must delete
    // it, as AddNode and CreateFolderNodes do.
    CXTreeNode* added = table_->AddNode(parent, node);
    return added ? added->me : -1;
}

IFCTreeNode* CXIfcBriselTree::AddNode(int32_t type, int32_t parentIndex, bool asSpatialRoot, const char* globalIdText,
                                      int32_t instanceId, const char* label) {
    if (parentIndex < -1 || parentIndex >= table_->GetSize())
        return nullptr;
    IFCTreeNode* parent = parentIndex == -1 ? nullptr : NodeRecordAt(parentIndex);
    // A spatial root gets the default naming and its label argument is ignored; other nodes are
    // created with the label given.
    IFCTreeNode* node = asSpatialRoot
                            ? IFCTreeNodeFactory::Instance().Create(type, tree::kNamingDefault, true, nullptr)
                            : IFCTreeNodeFactory::Instance().Create(type, tree::kNamingGiven, true, label);
    if (!node)
        return nullptr;
    // Linking comes first because it settles the node's slot, which the spatial root list records.
    const int32_t index = LinkNode(node, parent);
    if (index < 0) {
        delete node;
        return nullptr;
    }
    if (asSpatialRoot)
        spatialRoots_.push_back(index);
    if (auto* real = dynamic_cast<IFCRealObjectNode*>(node)) {
        IfcObjectRef reference;
        // A null or empty text gets a newly made GlobalId, so a real-object node does not start
        // with an empty one by omission.
        reference.globalId = globalIdText && *globalIdText ? CXString(globalIdText) : NewGlobalIdString();
        reference.instanceId = instanceId;
        real->SetIfcReference(reference);
    }
    // Viewers are told last, when the node is linked and already has its IFC reference.
    for (CXIfcTreeViewer* viewer : viewers_)
        if (viewer)
            viewer->NodeAdded(*node);
    return node;
}

bool CXIfcTree::CreateFolderNodes() {
    IFCTreeNodeFactory& factory = IFCTreeNodeFactory::Instance();
    auto add = [&](int32_t code, IFCTreeNode* parent) -> IFCTreeNode* {
        IFCTreeNode* node = factory.Create(code, tree::kNamingGiven, true, nullptr);
        if (node && LinkNode(node, parent) < 0) {
            delete node;
            return nullptr;
        }
        return node;
    };
    IFCTreeNode* root = add(tree::kNodeFile, nullptr);
    if (!root)
        return false;
    add(tree::kNodeContainment, root);
    IFCTreeNode* grouping = add(tree::kNodeGrouping, root);
    if (!grouping)
        return false;
    add(tree::kNodeZones, grouping);
    add(tree::kNodeGroups, grouping);
    return true;
}

void CXIfcTree::RemoveAllNodes(CXProgress* progress) {
    // The index holds slots of the nodes about to go, so it is dropped before the first one is
    // deleted.
    FreeGuidIndex();
    if (progress) {
        // The size is read before the removal empties the table. The extra step is the one made
        // after RemoveAll, for the remainder that fills no whole block.
        progress->Start(progress->GetPhase(), table_->GetSize() / tree::kNodesPerProgressStep + 1);
        table_->RemoveAll(
            [progress] {
                MergeFreedBlocks();
                progress->Increment(1);
            },
            tree::kNodesPerProgressStep);
        progress->Increment(1);
    } else {
        table_->RemoveAll();
    }
    loaded_ = 0;
}

// RemoveAllNodes leaves the spatial root list alone and takes the folders with it, so the list is
// emptied and the folders are made anew. Attached viewers stay attached.
void CXIfcTree::Reset() {
    RemoveAllNodes();
    spatialRoots_.clear();
    CreateFolderNodes();
}

// The spatial root list and the GUID index are not changed here; a caller that goes on using them
// has to bring them up to date.
void CXIfcTree::RemoveNode(IFCTreeNode* node, bool notifyViewers, bool withChildren) {
    if (!node)
        return;
    // The viewer items must be fetched while the node still exists. An empty viewer slot
    // contributes -1, so that items[i] still belongs to viewers_[i] after the deletion.
    std::vector<int32_t> items;
    if (notifyViewers)
        for (CXIfcTreeViewer* viewer : viewers_)
            items.push_back(viewer ? node->GetViewerItem(viewer) : -1);
    const int32_t parentIndex = node->up;
    const CXTreeNode* parent = table_->GetNode(parentIndex);
    if (parentIndex >= 0 && parent && !dynamic_cast<const IFCTreeNode*>(parent))
        return;
    // Kept for the viewers' rebuild; from the next call on, node must no longer be used.
    const int32_t grandParent = parent ? parent->up : -1;
    if (!table_->DeleteNode(node->me, withChildren))
        return;
    if (!notifyViewers)
        return;
    for (size_t i = 0; i < viewers_.size(); ++i) {
        CXIfcTreeViewer* viewer = viewers_[i];
        if (!viewer)
            continue;
        viewer->RemoveNodeItems(items[i]);
        // When the children go too, removing the item is enough. When they outlive the node, their
        // place in the view has changed and the viewer rebuilds from the parent.
        if (!withChildren)
            viewer->RebuildFrom(parentIndex, grandParent);
    }
}

size_t CXIfcTree::GuidHash::operator()(const GUID& guid) const noexcept {
    uint64_t halves[2];
    static_assert(sizeof halves == sizeof(GUID));
    std::memcpy(halves, &guid, sizeof halves);
    // Multiplying one half first keeps the halves from cancelling out: with a plain XOR, every
    // GUID with two equal halves would hash to 0. Equal bytes give equal hashes, as GuidEqual
    // requires.
    return size_t(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
}

bool CXIfcTree::GuidEqual::operator()(const GUID& a, const GUID& b) const noexcept { return CompareGuid(a, b) == 0; }

// The spatial root list must be filled beforehand, since IsInSpatialStructure finds the building
// there. With an empty list the index comes out empty yet counts as built, and lookups through it
// answer -1.
void CXIfcTree::RebuildGuidIndex(bool followNewNodes) {
    FreeGuidIndex();
    guidIndex_.reserve(size_t(std::max<int32_t>(table_->GetSize(), 0)));
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        const IFCRealObjectNode* node = NodeAt(i);
        if (!node || node->GetHostRefCount() == 0 || node->GetNodeType() == tree::kNodeStorey ||
            !IsInSpatialStructure(node))
            continue;
        // Slots are visited in ascending order, which is what Append needs.
        guidIndex_[node->GetHostRef(0)->guid].Append(i);
    }
    // Set only after the filling, so an exception on the way leaves lookups scanning the table
    // instead of using half an index.
    guidIndexBuilt_ = true;
    guidIndexFollows_ = followNewNodes;
}

// The node must already be linked and have its host reference, as both are read here. The filter
// is the same as in RebuildGuidIndex, so either way in gives the same kind of entries. If the node
// had another GUID before, that entry stays and FindIndexByGuid skips it.
void CXIfcTree::NoteHostReference(const IFCRealObjectNode& node) {
    if (!guidIndexBuilt_ || !guidIndexFollows_ || node.GetHostRefCount() == 0 ||
        node.GetNodeType() == tree::kNodeStorey || !IsInSpatialStructure(&node))
        return;
    guidIndex_[node.GetHostRef(0)->guid].InsertSorted(node.me);
}

// The order is not checked: the caller must pass a slot above those already held.
void CXIfcTree::GuidNodeSlots::Append(int32_t slot) {
    if (first_ < 0)
        first_ = slot;
    else
        rest_.push_back(slot);
}

// With 4 and 9 held, inserting 2 moves 4 to the front of the list and gives 2, 4, 9; inserting 6
// then gives 2, 4, 6, 9, and inserting 9 again changes nothing.
void CXIfcTree::GuidNodeSlots::InsertSorted(int32_t slot) {
    if (first_ < 0 || slot == first_) {
        first_ = slot;
        return;
    }
    if (slot < first_) {
        rest_.insert(rest_.begin(), first_);
        first_ = slot;
        return;
    }
    auto place = std::lower_bound(rest_.begin(), rest_.end(), slot);
    if (place == rest_.end() || *place != slot)
        rest_.insert(place, slot);
}

void CXIfcTree::FreeGuidIndex() {
    // Swapping with an empty map gives back the bucket array as well, which clear() may keep.
    // Until the next rebuild, lookups scan the table.
    decltype(guidIndex_)().swap(guidIndex_);
    guidIndexBuilt_ = false;
    guidIndexFollows_ = false;
}

void CXIfcTree::ReleaseObjectHandles() {
    for (int32_t i = 0; i < table_->GetSize(); ++i)
        if (IFCRealObjectNode* node = NodeAt(i))
            node->ReleaseHandle();
}

// ---- viewers ------------------------------------------------------------------------------------------------------------

int32_t CXIfcTree::FindViewerSlot(const CXIfcTreeViewer* viewer, int32_t* firstFree) const {
    if (firstFree)
        *firstFree = -1;
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(viewers_.size()); ++i) {
        if (firstFree && *firstFree < 0 && !viewers_[size_t(i)])
            *firstFree = i;
        if (found < 0 && viewer && viewers_[size_t(i)] == viewer)
            found = i;
        // One pass serves both questions, so it ends only when the viewer is found and, if asked
        // for, a free slot too. A null viewer is never found.
        if (found >= 0 && (!firstFree || *firstFree >= 0))
            break;
    }
    return found;
}

int32_t CXIfcTree::AttachViewer(CXIfcTreeViewer* viewer) {
    int32_t firstFree = -1;
    const int32_t slot = FindViewerSlot(viewer, &firstFree);
    if (slot >= 0)
        return slot;
    // An emptied slot is used again before the list grows, so the slot numbers of other viewers do
    // not move.
    if (firstFree >= 0) {
        viewers_[size_t(firstFree)] = viewer;
        return firstFree;
    }
    viewers_.push_back(viewer);
    return int32_t(viewers_.size()) - 1;
}

void CXIfcTree::DetachViewer(CXIfcTreeViewer* viewer) {
    const int32_t slot = FindViewerSlot(viewer, nullptr);
    // The slot is blanked, not erased: erasing would shift the slot numbers that AttachViewer has
    // handed out.
    if (slot >= 0)
        viewers_[size_t(slot)] = nullptr;
    // The nodes are asked to drop the viewer even if it had no slot.
    for (int32_t i = 0; i < table_->GetSize(); ++i)
        if (IFCTreeNode* node = NodeRecordAt(i))
            node->RemoveViewer(viewer);
}

void CXIfcTree::NotifyViewersNodeChanged(IFCTreeNode* node) {
    // Without a viewer nobody shows the label: it is not made (the tree's synchronisation asks for every node).
    if (!node || std::none_of(viewers_.begin(), viewers_.end(), [](const CXIfcTreeViewer* v) { return v; }))
        return;
    CXString label;
    node->GetLabel(label);
    for (CXIfcTreeViewer* viewer : viewers_)
        if (viewer)
            viewer->RenameNodeItem(node->GetViewerItem(viewer), label);
}

void CXIfcTree::NotifyViewersAt(int32_t index, bool notifyViewers, bool withChildren) {
    if (index < 0)
        return;
    // Despite its name, this removes the node; notifyViewers only decides whether the viewers hear
    // of it. A slot without an IFCTreeNode gives null, which RemoveNode ignores.
    RemoveNode(NodeRecordAt(index), notifyViewers, withChildren);
}

// ---- process-wide stream state -------------------------------------------------------------------------------------

namespace {
// Both values are shared by all trees of the process, so each set replaces what an earlier one
// left.
int32_t gLastTreeStreamVersion = 0;
bool gOlderTreeRead = false;
} // namespace

namespace tree {
int32_t LastTreeStreamVersion() { return gLastTreeStreamVersion; }
void SetLastTreeStreamVersion(int32_t version) { gLastTreeStreamVersion = version; }
bool OlderTreeRead() { return gOlderTreeRead; }
void SetOlderTreeRead(bool older) { gOlderTreeRead = older; }
} // namespace tree
