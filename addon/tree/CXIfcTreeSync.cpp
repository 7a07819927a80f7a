// Tree synchronisation with the host model.
#include "tree/CXIfcTreeSync.h"

#include "foundation/IFCXString.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace treesync {

namespace {

constexpr int32_t kRefreshTitle = 50;      // "IFC tree synchronization"
constexpr int32_t kStoreyPhase = 51;       // "Synchronizing building stories..."
constexpr int32_t kFreshSlotLimit = 8;     // a tree with fewer slots holds only its folders and a node or two
constexpr double kStoreyOrderTolerance = 0.00001;
constexpr int32_t kStoreyReferenceType = 0; // the host reference type of a storey node
constexpr int32_t kElemRoofType = 9;          // host roofs
constexpr const char* kSlabTypeRoofPosition = "2"; // ROOF, the second literal of the slab type

struct SyncRow {
    int32_t hostType;
    int32_t phase;    // the phase text, list 135
    int32_t nodeType; // the node looked up
};

// The element synchronisation, in its fixed order. Objects and lamps take their node type from their library
// part's kind, which the tree cannot tell yet: they get no node here.
constexpr SyncRow kSyncRows[] = {
    {1, 57, tree::kNodeWall}, {2, 58, tree::kNodeColumn}, {4, 59, tree::kNodeWindow}, {5, 60, tree::kNodeDoor},
    {8, 63, tree::kNodeSlab}, {9, 64, tree::kNodeSlab},   {17, 52, tree::kNodeSpace}, {3, 65, tree::kNodeBeam},
};

int32_t NodeTypeOfHostType(int32_t hostType) {
    for (const SyncRow& row : kSyncRows)
        if (row.hostType == hostType)
            return row.nodeType;
    return 0;
}

IFCRealObjectNode* SpatialRootOfType(CXIfcBriselTree& tree, int32_t type) {
    int32_t index = -1;
    return tree.NodeIndexOf(type, &index) ? tree.NodeAt(index) : nullptr;
}

// The host reference 0 of a node: the element it stands for; false for nodes without one and storey nodes.
bool ElementReference(const IFCRealObjectNode& node, HostElementRef* out) {
    const HostElementRef* reference = node.GetHostRefCount() > 0 ? node.GetHostRef(0) : nullptr;
    if (!reference || reference->elemType == kStoreyReferenceType)
        return false;
    *out = *reference;
    return true;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

void StartPhase(CXProgress* progress, int32_t item, int32_t maximum) {
    if (!progress)
        return;
    IFCXString phase;
    phase.AssignLabel(item);
    progress->Start(phase, maximum);
}

// Places the storey nodes highest first: each next story is the highest strictly below the one placed last.
void OrderStoreyNodes(CXIfcBriselTree& tree, const StoryInfo& stories) {
    int32_t count = stories.GetCount();
    if (count < 2)
        return;
    double lowest = stories.GetLevel(0);
    int32_t current = 0;
    for (int32_t i = 1; i < count; ++i) {
        lowest = std::min(lowest, stories.GetLevel(i));
        if (stories.GetLevel(i) > stories.GetLevel(current))
            current = i;
    }
    for (int32_t step = 0; step < count; ++step) {
        int32_t next = -1;
        for (int32_t i = 0; i < count; ++i) {
            double level = stories.GetLevel(i);
            if (i == current || level >= stories.GetLevel(current) || level <= lowest - kStoreyOrderTolerance)
                continue;
            if (next < 0 || level > stories.GetLevel(next))
                next = i;
        }
        if (next < 0)
            break;
        IFCRealObjectNode* placed = tree.FindByGuid(stories.GetGuid(current), tree::kNodeStorey);
        IFCRealObjectNode* moving = tree.FindByGuid(stories.GetGuid(next), tree::kNodeStorey);
        if (placed && moving)
            tree.Table().SwapSiblings(moving, placed, step == 0);
        current = next;
    }
}

} // namespace

bool EnsureSpatialNodes(CXIfcBriselTree& tree, bool withSite, const char* projectId, const char* siteId,
                        const char* buildingId) {
    bool created = false;
    IFCRealObjectNode* project = SpatialRootOfType(tree, tree::kNodeProject);
    if (SpatialRootOfType(tree, tree::kNodeBuilding))
        return false;
    if (!project) {
        int32_t folder = tree.FindNodeByType(tree::kNodeContainment, 0);
        if (folder < 0)
            return false;
        project = dynamic_cast<IFCRealObjectNode*>(tree.AddNode(tree::kNodeProject, folder, true, projectId, 0, nullptr));
        created = project != nullptr;
    }
    IFCRealObjectNode* site = SpatialRootOfType(tree, tree::kNodeSite);
    if (!site && withSite) {
        if (!project) {
            SyncStoreyNodes(tree, nullptr);
            return created;
        }
        site = dynamic_cast<IFCRealObjectNode*>(tree.AddNode(tree::kNodeSite, project->me, true, siteId, 0, nullptr));
        created = site != nullptr;
    }
    if (project) {
        IFCRealObjectNode* parent = site ? site : project;
        created = tree.AddNode(tree::kNodeBuilding, parent->me, true, buildingId, 0, nullptr) != nullptr;
    }
    SyncStoreyNodes(tree, nullptr);
    return created;
}

bool BuildSpatialNodesFromProject(CXIfcBriselTree& tree, bool withSite) {
    CXString project = CXIfcProjectStore::GetProjectGlobalId();
    CXString site = CXIfcProjectStore::GetSiteGlobalId();
    CXString building = CXIfcProjectStore::GetBuildingGlobalId();
    return EnsureSpatialNodes(tree, withSite, project.GetText(), site.GetText(), building.GetText());
}

void SyncStoreyNodes(CXIfcBriselTree& tree, CXProgress* progress) {
    StoryInfo stories;
    int32_t count = stories.Load();
    if (count > 0)
        StartPhase(progress, kStoreyPhase, count);
    IFCRealObjectNode* building = SpatialRootOfType(tree, tree::kNodeBuilding);
    for (int32_t i = 0; i < count; ++i) {
        CXString name = stories.GetName(i);
        GUID guid = stories.GetGuid(i);
        if (IFCRealObjectNode* node = tree.FindByGuid(guid, tree::kNodeStorey)) {
            node->SetName(name, true);
            tree.NotifyViewersNodeChanged(node);
        } else if (building) {
            auto* created = dynamic_cast<IFCRealObjectNode*>(
                tree.AddNode(tree::kNodeStorey, building->me, false, nullptr, 0, ""));
            if (created) {
                created->AddHostElementRef(guid, kStoreyReferenceType, 0);
                created->SetName(name, true);
                tree.NotifyViewersNodeChanged(created);
            }
        }
        if (progress)
            progress->SetValue(i + 1);
    }
    OrderStoreyNodes(tree, stories);

    // Storey nodes of stories that are gone.
    if (!building)
        return;
    std::vector<IFCRealObjectNode*> gone;
    CXPagedArray<int32_t> unused;
    const CXTree& table = tree.Table();
    int32_t first = building->down;
    for (int32_t index = first; index >= 0;) {
        IFCRealObjectNode* node = tree.NodeAt(index);
        if (node && node->GetNodeType() == tree::kNodeStorey && node->GetHostRefCount() > 0) {
            const HostElementRef* reference = node->GetHostRef(0);
            bool known = false;
            for (int32_t i = 0; i < count && !known; ++i)
                known = SameGuid(stories.GetGuid(i), reference->guid) || stories.GetIndex(i) == reference->elemIndex;
            if (!known)
                gone.push_back(node);
        }
        const CXTreeNode* raw = table.GetNode(index);
        if (!raw || raw->next < 0 || raw->next == first)
            break;
        index = raw->next;
    }
    for (IFCRealObjectNode* node : gone)
        tree.RemoveNode(node, true, true);
}

int32_t RemoveStaleElementNodes(CXIfcBriselTree& tree) {
    int32_t removed = 0;
    for (int32_t i = 0; i < tree.Table().GetSize(); ++i) {
        IFCRealObjectNode* node = tree.NodeAt(i);
        HostElementRef reference;
        if (!node || !ElementReference(*node, &reference))
            continue;
        if (GetElemIndexByGuid(reference.guid) <= 0) {
            tree.RemoveNode(node, true, true);
            ++removed;
        }
    }
    return removed;
}

int32_t RemoveDuplicateElementNodes(CXIfcBriselTree& tree) {
    // Every node after the first of one host element goes, from two nodes on.
    std::vector<GUID> seen;
    int32_t removed = 0;
    for (int32_t i = 0; i < tree.Table().GetSize(); ++i) {
        IFCRealObjectNode* node = tree.NodeAt(i);
        HostElementRef reference;
        if (!node || !ElementReference(*node, &reference) || GetElemIndexByGuid(reference.guid) <= 0)
            continue;
        bool duplicate = std::any_of(seen.begin(), seen.end(), [&](const GUID& g) { return SameGuid(g, reference.guid); });
        if (!duplicate) {
            seen.push_back(reference.guid);
            continue;
        }
        tree.RemoveNode(node, true, true);
        ++removed;
    }
    return removed;
}

IFCRealObjectNode* UpdateElementNode(CXIfcBriselTree& tree, int32_t hostType, int32_t elemIndex, const char* globalId,
                                     bool create) {
    if (!SpatialRootOfType(tree, tree::kNodeBuilding))
        BuildSpatialNodesFromProject(tree, true);
    int32_t nodeType = NodeTypeOfHostType(hostType);
    if (nodeType == 0)
        return nullptr;
    ElemTable table(1);
    if (table.Count() < 1)
        return nullptr;
    table.SetTypeId(0, hostType);
    table.SetElemIndex(0, elemIndex);
    if (!table.FetchElem(0) || !table.GetGuid(0))
        return nullptr;
    GUID guid = *table.GetGuid(0);
    IFCRealObjectNode* storey = nullptr;
    if (create) {
        GUID storyGuid{};
        if (GetStoryGuidByIndex(table.GetStoryIndex(0), &storyGuid)) {
            storey = tree.FindByGuid(storyGuid, tree::kNodeStorey);
            if (!storey) {
                SyncStoreyNodes(tree, nullptr);
                storey = tree.FindByGuid(storyGuid, tree::kNodeStorey);
            }
        }
        if (!storey)
            return nullptr;
    }
    IFCRealObjectNode* node = nullptr;
    if (create) {
        node = dynamic_cast<IFCRealObjectNode*>(tree.AddNode(nodeType, storey->me, false, globalId, 0, ""));
        if (node)
            node->AddHostElementRef(guid, hostType, elemIndex);
        // A host roof goes out as a slab of type ROOF (an enumeration starts at its first literal, FLOOR).
        if (node && hostType == kElemRoofType)
            node->SetAttributeText(tree::kKeySlabType, kSlabTypeRoofPosition);
    } else {
        node = tree.FindByGuid(guid, nodeType);
    }
    if (node)
        tree.NotifyViewersNodeChanged(node);
    return node;
}

void SyncElementNodes(CXIfcBriselTree& tree, CXProgress* progress, bool fresh) {
    if (!fresh) {
        RemoveStaleElementNodes(tree);
        RemoveDuplicateElementNodes(tree);
        tree.RebuildGuidIndex();
    }
    for (const SyncRow& row : kSyncRows) {
        int32_t count = GetElemCountOfType(row.hostType);
        if (count < 0)
            continue;
        StartPhase(progress, row.phase, count);
        for (int32_t index = 1; index <= count; ++index) {
            GUID guid = GetElemGuidByIndex(index, row.hostType);
            bool found = !fresh && tree.FindByGuid(guid, row.nodeType) != nullptr;
            UpdateElementNode(tree, row.hostType, index, nullptr, !found);
            if (progress)
                progress->SetValue(index);
        }
    }
    if (!fresh) {
        tree.FreeGuidIndex();
        RemoveStaleElementNodes(tree);
    }
}

void RefreshTree(CXIfcBriselTree& tree, bool silent) {
    std::unique_ptr<CXProgress> progress;
    if (!silent) {
        IFCXString title;
        title.AssignLabel(kRefreshTitle);
        progress = std::make_unique<CXProgress>(title);
    }
    if (!tree.Table().Validate())
        tree.Reset();
    bool fresh = tree.Table().GetSize() < kFreshSlotLimit;
    BuildSpatialNodesFromProject(tree, true);
    SyncElementNodes(tree, progress.get(), fresh);
    tree.SetUpgradeFlag(false);
    tree.SetLoaded(true);
}

} // namespace treesync
