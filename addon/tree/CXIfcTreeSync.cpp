// Tree synchronisation with the host model.
#include "tree/CXIfcTreeSync.h"

#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "psets/CXAttribute.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/config/PsetSideFile.h"
#include "services/Services.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/UserData.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"
#include "tree/IFCTreeNode.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace treesync {

namespace {

constexpr int32_t kRefreshTitle = 50;      // "IFC tree synchronization"
constexpr int32_t kStoreyPhase = 51;       // "Synchronizing building stories..."
constexpr int32_t kFreshSlotLimit = 8;     // a tree with fewer slots holds only its folders and a node or two
constexpr double kStoreyOrderTolerance = 0.00001;
constexpr int32_t kStoreyReferenceType = 0; // the host reference type of a storey node
constexpr int32_t kElemBeamType = 3;
constexpr int32_t kElemObjectType = 6;
constexpr int32_t kElemLampType = 7;
constexpr int32_t kElemSlabType = 8;
constexpr int32_t kElemRoofType = 9;          // host roofs
constexpr int32_t kElemZoneType = 17;
constexpr int32_t kNodeFlowTerminal = 132;    // a lamp's node
constexpr int32_t kObjectKindRoofSlab = 16;   // a library part standing for a roof slab
constexpr int32_t kObjectKindSpace = 72;      // a library part standing for a space
constexpr const char* kSlabTypeRoofPosition = "2"; // ROOF, the second literal of the slab type

struct SyncRow {
    int32_t hostType;
    int32_t phase;    // the phase text, list 135
    int32_t nodeType; // the node looked up
};

// The element synchronisation, in its fixed order. Objects take their node type from their library part's
// kind (any node type is looked up for them).
constexpr SyncRow kSyncRows[] = {
    {1, 57, tree::kNodeWall},  {2, 58, tree::kNodeColumn}, {4, 59, tree::kNodeWindow},
    {5, 60, tree::kNodeDoor},  {6, 61, 0},                 {7, 62, kNodeFlowTerminal},
    {8, 63, tree::kNodeSlab},  {9, 64, tree::kNodeSlab},   {17, 52, tree::kNodeSpace},
    {3, 65, tree::kNodeBeam},
};

// The node type of a host type's elements; objects and lamps answer 0 (their part's kind decides).
int32_t NodeTypeOfHostType(int32_t hostType) {
    if (hostType == kElemObjectType || hostType == kElemLampType)
        return 0;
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
    auto less = [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; };
    std::set<GUID, decltype(less)> seen(less);
    int32_t removed = 0;
    for (int32_t i = 0; i < tree.Table().GetSize(); ++i) {
        IFCRealObjectNode* node = tree.NodeAt(i);
        HostElementRef reference;
        if (!node || !ElementReference(*node, &reference) || GetElemIndexByGuid(reference.guid) <= 0)
            continue;
        if (seen.insert(reference.guid).second)
            continue;
        tree.RemoveNode(node, true, true);
        ++removed;
    }
    return removed;
}

namespace {

constexpr int32_t kStoredGlobalIdSize = 23;   // the header's 22 characters and a terminator

// The element's stamp: its add-on header carrying its node's GlobalId, so that the element keeps its IFC
// identity with the tree. Without a node the GlobalId the header holds stays (a new one when it holds none): an
// imported element keeps the GlobalId of its file. The instance number an import stored is kept.
struct ElementStamp {
    ElemTable& table;
    int32_t stepId;
    const char* storedId;
    void Write(const IFCRealObjectNode* node) const {
        if (!node && storedId && *storedId)
            return;
        const CXString globalId = node ? node->GetIfcReference().globalId : NewGlobalIdString();
        if (!globalId.IsEmpty())
            table.UpdateUserDataHeader(kFirstRecord, globalId.GetText(), stepId);
    }
};

// The name field of a host element record, used as its node's label; walls, columns, windows and doors have
// none in this host, zones give their number.
CXString ElementLabel(ElemTable& table, int32_t hostType) {
    const hostkit::HostElemRecord* elem = table.GetHostElem(kFirstRecord);
    auto text16 = [](const char* text) { return CXString(std::string(text, strnlen(text, 16)).c_str()); };
    switch (hostType) {
    case kElemBeamType:
        return text16(elem->beam.text);
    case kElemObjectType:
    case kElemLampType:
        return text16(elem->object.text);
    case kElemSlabType:
        return text16(elem->slab.text);
    case kElemRoofType:
        return text16(elem->roof.text);
    case kElemZoneType:
        return CXString(std::string(elem->zone.number, strnlen(elem->zone.number, sizeof elem->zone.number)).c_str());
    default:
        return CXString();
    }
}

CXString ZoneLongName(ElemTable& table) {
    const hostkit::HostZone& zone = table.GetHostElem(kFirstRecord)->zone;
    return CXString(std::string(zone.name, strnlen(zone.name, sizeof zone.name)).c_str());
}

// The storey node of a story: one of the building node's children (a few), never the whole table.
IFCRealObjectNode* StoreyNodeOf(CXIfcBriselTree& tree, const GUID& storyGuid) {
    IFCRealObjectNode* building = SpatialRootOfType(tree, tree::kNodeBuilding);
    if (!building)
        return tree.FindByGuid(storyGuid, tree::kNodeStorey);
    const CXTree& table = tree.Table();
    const int32_t first = building->down;
    int32_t steps = table.GetSize() + 1;
    for (int32_t index = first; index >= 0 && steps-- > 0;) {
        IFCRealObjectNode* node = tree.NodeAt(index);
        if (node && node->GetNodeType() == tree::kNodeStorey && node->GetHostRefCount() > 0 &&
            SameGuid(node->GetHostRef(0)->guid, storyGuid))
            return node;
        const CXTreeNode* raw = table.GetNode(index);
        if (!raw || raw->next < 0 || raw->next == first)
            break;
        index = raw->next;
    }
    return nullptr;
}

IFCRealObjectNode* StoreyNodeOfIndex(CXIfcBriselTree& tree, int32_t storyIndex) {
    GUID storyGuid{};
    if (!GetStoryGuidByIndex(storyIndex, &storyGuid))
        return nullptr;
    IFCRealObjectNode* storey = StoreyNodeOf(tree, storyGuid);
    if (!storey) {
        SyncStoreyNodes(tree, nullptr);
        storey = StoreyNodeOf(tree, storyGuid);
    }
    return storey;
}

// A created node's host reference, name and slab type.
void InitialiseElementNode(CXIfcBriselTree& tree, IFCRealObjectNode* node, const GUID& guid, int32_t hostType,
                           int32_t elemIndex, const CXString& label, bool roofSlab) {
    node->AddHostElementRef(guid, hostType, elemIndex);
    tree.NoteHostReference(*node);
    // A host roof goes out as a slab of type ROOF (an enumeration starts at its first literal, FLOOR).
    if (roofSlab)
        node->SetAttributeText(tree::kKeySlabType, kSlabTypeRoofPosition);
    // The base naming: the node and its NAME attribute take the label; the host keeps its own field. An element
    // with an empty name field leaves NAME unset, so that the name its exporter writes (a library part's name,
    // a zone's number) is not overwritten by an empty one.
    if (!label.IsEmpty())
        node->IFCRealObjectNode::SetNameC(label.GetText(), true);
    else if (CXAttribute* name = node->Attributes().FindByKey(tree::kKeyName); name && name->isOptional)
        name->isSet = 0;
}

// Objects and lamps: the node type follows the kind of the element's library part.
IFCRealObjectNode* UpdateObjectNode(CXIfcBriselTree& tree, ElemTable& table, int32_t hostType, int32_t elemIndex,
                                    const GUID& guid, const char* globalId, IFCRealObjectNode* storey, bool create,
                                    const ElementStamp& stamp) {
    int32_t objectKind = 0;
    if (!services::Elements().ClassifyObject(table, kFirstRecord, &objectKind))
        return nullptr;   // nothing can tell the part's kind: no node, and none taken away
    if (objectKind == 0) {
        IFCRealObjectNode* stale = create ? nullptr : tree.FindByGuid(guid, 0);
        if (stale && stale->GetNodeType() == tree::kNodeNotHandled) {
            // The node the import gave an element that no node class stands for (a building-element proxy):
            // it keeps the element's name, description and property sets for the export.
            stamp.Write(stale);
            return stale;
        }
        if (stale)
            tree.RemoveNode(stale, true, true);
        stamp.Write(nullptr);
        return nullptr;
    }
    int32_t nodeType = 0;
    if (!NodeTypeOfLibPartKind(objectKind, &nodeType) || nodeType == 0 || !storey)
        return nullptr;
    IFCRealObjectNode* node = tree.FindByGuid(guid, 0);
    // A lamp that an import made from a light fixture keeps the light-fixture node it came with, and a controller
    // made from an electric distribution point the distribution point's.
    const bool lightFixture = node && hostType == kElemLampType && node->GetNodeType() == tree::kNodeLightFixture;
    const bool distributionPoint = node && nodeType == tree::kNodeFlowController &&
                                   node->GetNodeType() == tree::kNodeElectricDistributionPoint;
    if (node && (node->GetNodeType() == nodeType || lightFixture || distributionPoint)) {
        tree.NotifyViewersNodeChanged(node);
        return node;   // an existing object node keeps its name
    }
    const bool replaced = node != nullptr;
    if (replaced)
        tree.RemoveNode(node, true, true);
    node = dynamic_cast<IFCRealObjectNode*>(tree.AddNode(nodeType, storey->me, false, globalId, 0, nullptr));
    if (!node)
        return nullptr;
    InitialiseElementNode(tree, node, guid, hostType, elemIndex, replaced ? CXString() : ElementLabel(table, hostType),
                          objectKind == kObjectKindRoofSlab);
    if (services::Elements().PartMakesEntity(table, kFirstRecord))
        LeaveAttributesToPart(*node);
    if (objectKind == kObjectKindSpace) {
        CXString number, name;
        if (table.GetLibPartParamText(kFirstRecord, "number", number))
            node->SetAttributeText(tree::kKeyName, number.GetText());
        if (table.GetLibPartParamText(kFirstRecord, "name", name))
            node->SetAttributeText(tree::kKeyLongName, name.GetText());
    }
    tree.NotifyViewersNodeChanged(node);
    stamp.Write(node);   // created or replaced
    return node;
}

// The GlobalId in the element's add-on data when that data was written for this very element: the add-on data
// of the same type and index may belong to another element, whose GUID it then carries.
bool GlobalIdLeftForElement(int32_t hostType, int32_t elemIndex, const GUID& elementGuid, CXString* globalId) {
    GUID owner{};
    CXString text;
    // Another add-on's bytes: only a well-formed GlobalId is taken.
    if (!CXZBUserData::GetDefaultsGlobalId(hostType, elemIndex, nullptr, &owner, &text) ||
        !treeexport::IsValidGlobalIdText(text.GetText()))
        return false;
    if (std::memcmp(&owner, &elementGuid, sizeof owner) != 0)
        return false;
    *globalId = text;
    return true;
}

} // namespace

void LeaveAttributesToPart(IFCRealObjectNode& node) {
    static constexpr int32_t kPartKeys[] = {tree::kKeyName,        tree::kKeyDescription,  tree::kKeyObjectType,
                                            tree::kKeyTag,         tree::kKeyCoveringType, tree::kKeyRailingType,
                                            tree::kKeyRampType,    tree::kKeyStairType};
    for (int32_t key : kPartKeys)
        if (CXAttribute* attribute = node.Attributes().FindByKey(key); attribute && attribute->isOptional)
            attribute->isSet = 0;
}

IFCRealObjectNode* UpdateElementNode(CXIfcBriselTree& tree, int32_t hostType, int32_t elemIndex, const char* globalId,
                                     bool create) {
    if (!SpatialRootOfType(tree, tree::kNodeBuilding))
        BuildSpatialNodesFromProject(tree, true);
    const bool object = hostType == kElemObjectType || hostType == kElemLampType;
    const int32_t nodeType = NodeTypeOfHostType(hostType);
    if (nodeType == 0 && !object)
        return nullptr;
    ElemTable table(1);
    if (table.Count() < 1)
        return nullptr;
    table.SetTypeId(kFirstRecord, hostType);
    table.SetElemIndex(kFirstRecord, elemIndex);
    if (!table.FetchElem(kFirstRecord) || !table.GetGuid(kFirstRecord))
        return nullptr;
    const GUID guid = *table.GetGuid(kFirstRecord);
    // Without a given GlobalId, the one the element's own add-on header keeps (written for this very element);
    // without that, one that this add-on or a sibling IFC add-on left in the element's add-on data for it.
    char storedId[kStoredGlobalIdSize] = {};
    int32_t storedStep = 0;
    const bool hasHeader = table.ReadUserDataHeader(kFirstRecord, storedId, &storedStep);
    if ((!globalId || !*globalId) && hasHeader && storedId[0])
        globalId = storedId;
    CXString siblingId;
    if ((!globalId || !*globalId) && GlobalIdLeftForElement(hostType, elemIndex, guid, &siblingId))
        globalId = siblingId.GetText();
    ElementStamp stamp{table, hasHeader ? storedStep : 0, hasHeader ? storedId : nullptr};
    IFCRealObjectNode* storey = nullptr;
    if (create || hostType == kElemObjectType) {
        storey = StoreyNodeOfIndex(tree, table.GetStoryIndex(kFirstRecord));
        if (!storey)
            return nullptr;
    }
    if (object)
        return UpdateObjectNode(tree, table, hostType, elemIndex, guid, globalId, storey, create, stamp);
    IFCRealObjectNode* node = nullptr;
    if (create) {
        node = dynamic_cast<IFCRealObjectNode*>(tree.AddNode(nodeType, storey->me, false, globalId, 0, nullptr));
        if (node) {
            InitialiseElementNode(tree, node, guid, hostType, elemIndex, ElementLabel(table, hostType),
                                  hostType == kElemRoofType);
            if (hostType == kElemZoneType)
                node->IFCRealObjectNode::SetLongNameC(ZoneLongName(table).GetText());
        }
    } else {
        node = tree.FindByGuid(guid, nodeType);
    }
    if (node)
        tree.NotifyViewersNodeChanged(node);
    if (create)
        stamp.Write(node);
    return node;
}

// A door or window node that is not under its element's storey node moves there.
void MoveOpeningToItsStorey(CXIfcBriselTree& tree, IFCRealObjectNode* node, int32_t hostType, int32_t elemIndex) {
    ElemTable table(1);
    if (table.Count() < 1)
        return;
    table.SetTypeId(kFirstRecord, hostType);
    table.SetElemIndex(kFirstRecord, elemIndex);
    if (!table.FetchElem(kFirstRecord))
        return;
    IFCRealObjectNode* storey = StoreyNodeOfIndex(tree, table.GetStoryIndex(kFirstRecord));
    if (storey && node->up != storey->me && tree.Table().MoveNode(storey->me, node))
        tree.NotifyViewersNodeChanged(node);
}

namespace {

// The children of a node in ring order; the walk is bounded by the table's size.
std::vector<int32_t> ChildIndices(const CXTree& table, const CXTreeNode* parent) {
    std::vector<int32_t> children;
    const int32_t first = parent ? parent->down : -1;
    int32_t steps = table.GetSize() + 1;
    for (int32_t index = first; index >= 0 && steps-- > 0;) {
        const CXTreeNode* raw = table.GetNode(index);
        if (!raw)
            break;
        children.push_back(index);
        if (raw->next < 0 || raw->next == first)
            break;
        index = raw->next;
    }
    return children;
}

} // namespace

void SortStoreyChildren(CXIfcBriselTree& tree) {
    IFCRealObjectNode* building = SpatialRootOfType(tree, tree::kNodeBuilding);
    if (!building)
        return;
    CXTree& table = tree.Table();
    struct Child {
        std::string label;
        CXTreeNode* node;
    };
    std::vector<std::vector<Child>> storeys;
    bool sorted = true;
    for (int32_t storeyIndex : ChildIndices(table, building)) {
        IFCRealObjectNode* storey = tree.NodeAt(storeyIndex);
        if (!storey || storey->GetNodeType() != tree::kNodeStorey)
            continue;
        const std::vector<int32_t> childIndices = ChildIndices(table, storey);
        if (childIndices.size() < 2)
            continue;
        std::vector<Child> children;
        children.reserve(childIndices.size());
        for (size_t c = 0; c < childIndices.size(); ++c) {
            CXTreeNode* raw = table.GetNode(childIndices[c]);
            auto* child = dynamic_cast<IFCTreeNode*>(raw);
            CXString label;
            if (child)
                child->GetLabel(label);
            children.push_back({label.GetText() ? label.GetText() : "", raw});
            if (c > 0 && children[c].label < children[c - 1].label)
                sorted = false;
        }
        storeys.push_back(std::move(children));
    }
    if (sorted)
        return;
    // Ascending by label, byte by byte (an empty label first); equal labels keep their order.
    for (std::vector<Child>& children : storeys) {
        std::stable_sort(children.begin(), children.end(),
                         [](const Child& a, const Child& b) { return a.label < b.label; });
        for (size_t k = 0; k + 1 < children.size(); ++k)
            table.SwapSiblings(children[k + 1].node, children[k].node, k == 0);
    }
}

void MergeXmlPropertySets(IFCRealObjectNode* node, int32_t hostType, const GUID& guid,
                          const SideFileSetIndex& side) {
    if (!node || side.IsEmpty())
        return;
    CXPagedArray<SideFileSetRead> sets;
    if (side.ReadSetsOf(hostType, guid, sets) == 0)
        return;
    CXPropertySetFactory* factory = CXPropertySetFactoryXML::InstanceOrNull();
    if (!factory)
        return;
    for (int32_t i = 0; i < sets.GetCount(); ++i) {
        const SideFileSetRead& read = sets.At(i);
        std::unique_ptr<CXPropertySet> set(factory->CreatePropertySet(read.setName, nullptr));
        if (!set || !set->filter)
            continue;   // a set the definitions do not know
        set->SetGlobalId(read.globalId.GetText());
        const int32_t count = std::min(read.names.GetCount(), read.values.GetCount());
        for (int32_t k = 0; k < count; ++k) {
            // The thermal rating of older files is the thermal transmittance coefficient.
            const CXString& given = read.names.At(k);
            const CXString name(given.IsEqualExact("ThermalRating") ? "ThermalTransmittanceCoefficient" : given.GetText());
            if (auto* single = dynamic_cast<CXPropertySingleValue*>(set->FindProperty(name)))
                single->SetValueText(read.values.At(k));
        }
        if (node->AddPropertySetIfNew(set.get()))
            set.release();
    }
}

void SyncElementNodes(CXIfcBriselTree& tree, CXProgress* progress, bool fresh) {
    const SideFileSetIndex sideSets;
    if (!fresh) {
        RemoveStaleElementNodes(tree);
        RemoveDuplicateElementNodes(tree);
        tree.RebuildGuidIndex();
    } else {
        // A tree built from nothing: the nodes made below are found again through the index, not a scan.
        tree.RebuildGuidIndex(true);
    }
    for (const SyncRow& row : kSyncRows) {
        int32_t count = GetElemCountOfType(row.hostType);
        if (count < 0)
            continue;
        StartPhase(progress, row.phase, count);
        for (int32_t index = 1; index <= count; ++index) {
            GUID guid = GetElemGuidByIndex(index, row.hostType);
            IFCRealObjectNode* existing = fresh ? nullptr : tree.FindByGuid(guid, row.nodeType);
            if (existing && (row.nodeType == tree::kNodeWindow || row.nodeType == tree::kNodeDoor))
                MoveOpeningToItsStorey(tree, existing, row.hostType, index);
            IFCRealObjectNode* node = UpdateElementNode(tree, row.hostType, index, nullptr, existing == nullptr);
            MergeXmlPropertySets(node, row.hostType, guid, sideSets);
            if (progress)
                progress->SetValue(index);
        }
    }
    tree.FreeGuidIndex();
    if (!fresh)
        RemoveStaleElementNodes(tree);
    SortStoreyChildren(tree);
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
