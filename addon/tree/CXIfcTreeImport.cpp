// The model tree's import operations: the spatial part of the tree built from an imported project, the node
// attributes and property sets read from IFC instances, the ramp, roof and stair containers, zones and groups
// rebuilt from the IFC relations, the zones of an element, and the node of an element an importer made.
#include "tree/CXIfcTree.h"

#include "binding/IfcExtentCollector.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcCurtainWall.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRamp.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelAssignsToGroup.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "binding/generated/entities/IfcRoof.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSite.h"
#include "binding/generated/entities/IfcSpace.h"
#include "binding/generated/entities/IfcSpatialStructureElement.h"
#include "binding/generated/entities/IfcStair.h"
#include "binding/generated/entities/IfcZone.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PropertySetExchange.h"
#include "psets/CXPropertySet.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "tree/CXAttributeSetFactory.h"
#include "tree/CXIfcTreeSync.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"
#include "tree/TreeState.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kLabelList135NonameProject = 26;
constexpr int32_t kLabelList135NonameSite = 27;
constexpr int32_t kLabelList135NonameBuilding = 28;
constexpr int32_t kLabelList135Zone = 45;
constexpr int32_t kLabelList135Group = 155;
// The deepest site-in-site nesting the spatial walk of the tree follows.
constexpr size_t kMaxSpatialNesting = 16;

template <class V>
bool IsSetValue(const V& value) {
    auto set = value.IsSet();
    if constexpr (std::is_same_v<decltype(set), bool>)
        return set;
    else
        return set == kIfcTrue;
}

const char* TextOf(const IfcString& text) { return IsSetValue(text) && text.GetText() ? text.GetText() : ""; }

CXString GlobalIdOf(const IfcRoot_Hnd& root) {
    IfcGloballyUniqueId id = root.GetGlobalId();
    return CXString(TextOf(id));
}

// An entry of list 135 followed by "#" and the instance id (unnamed containers, zones and groups).
CXString NumberedLabel(int32_t item, int32_t instanceId) {
    IFCXString label;
    label.AppendText135(item);
    CXString text(label.GetText());
    text.Append("#");
    text.AppendInt(instanceId);
    return text;
}

CXString FormattedLabel(int32_t item, int32_t instanceId) {
    IFCXString format;
    format.AppendText135(item);
    CXString text;
    text.Format(format.GetText(), int(instanceId));
    return text;
}

int32_t CompositionKind(const IfcSpatialStructureElement_Hnd& element) {
    IfcElementCompositionEnum kind = element.GetCompositionType();
    // An unset composition reads as the enumeration's default, PARTIAL.
    switch (kind.IsSet() ? kind.GetValue() : IfcElementCompositionEnum::PARTIAL) {
    case IfcElementCompositionEnum::COMPLEX: return 1;
    case IfcElementCompositionEnum::ELEMENT: return 0;
    default: return 2;
    }
}

bool IsEntity(const IfcAnyHandle& handle, const char* entity) {
    return handle.IsKindOf(EdmGetEntityDefinition(entity));
}

// The real-object nodes of a tree by the GlobalId of their IFC reference, made in one walk: Find answers what
// FindByName (a type) or FindByRefName (type 0) would, the first node in table order, as long as no node is
// added or removed.
class GlobalIdIndex {
public:
    // The keys are the nodes' own GlobalId texts, which stay where they are while no node is added or removed.
    GlobalIdIndex(const CXIfcTree& tree, const CXProgressSpan& progress) {
        const int32_t size = tree.Table().GetSize();
        CXProgressSpan walk = progress;
        for (int32_t i = 0; i < size; ++i) {
            walk.Advance(i);
            if (const IFCRealObjectNode* node = tree.NodeAt(i)) {
                const std::string_view id(node->GetIfcReference().globalId.GetText());
                anyType_.emplace(id, i);
                byType_.emplace(std::make_pair(node->GetNodeType(), id), i);
            }
        }
    }
    int32_t Find(const CXString& id, int32_t type) const {
        const std::string_view key(id.GetText());
        if (type == 0) {
            const auto found = anyType_.find(key);
            return found == anyType_.end() ? -1 : found->second;
        }
        const auto found = byType_.find(std::make_pair(type, key));
        return found == byType_.end() ? -1 : found->second;
    }

private:
    struct TypedKeyHash {
        size_t operator()(const std::pair<int32_t, std::string_view>& key) const {
            return std::hash<std::string_view>()(key.second) * 31u + size_t(key.first);
        }
    };
    std::unordered_map<std::string_view, int32_t> anyType_;
    std::unordered_map<std::pair<int32_t, std::string_view>, int32_t, TypedKeyHash> byType_;
};

// A zone or group node to move under the node of the zone or group whose relation names it.
struct GroupingMove {
    int32_t target;
    int32_t inner;
};

bool IsFolderNode(const CXTreeNode* node) {
    return node && (node->GetNodeType() == tree::kNodeZones || node->GetNodeType() == tree::kNodeGroups);
}

// Makes the moves in order, each as CXTree::MoveNode would make it: a move that would put a node below itself
// is refused. MoveNode finds that out by walking up from the target, which for groups nested n deep is n*n/2
// steps in all. When every node is moved at most once and starts as a child of a folder (as the nodes made
// from a file's zones and groups do), the nodes above a target are the targets it was moved under, up to one
// not moved yet, and then its folder: a node not moved yet lies above the target exactly when it is that last
// one, which a union-find of the moves answers in about constant time. Other moves are left to MoveNode.
void MoveGroupingNodes(CXTree& table, const std::vector<GroupingMove>& moves) {
    std::unordered_map<int32_t, int32_t> movedUnder; // a node moved so far -> the target it went under
    bool eachOnceFromAFolder = true;
    for (const GroupingMove& move : moves) {
        const CXTreeNode* inner = table.GetNode(move.inner);
        if (!inner || !IsFolderNode(table.GetNode(inner->up)) || !movedUnder.emplace(move.inner, -1).second) {
            eachOnceFromAFolder = false;
            break;
        }
    }
    if (!eachOnceFromAFolder) {
        for (const GroupingMove& move : moves)
            table.MoveNode(move.target, move.inner);
        return;
    }
    movedUnder.clear();
    // The last node above `node` reached through moves, the path halved on the way.
    auto topOf = [&movedUnder](int32_t node) {
        for (auto up = movedUnder.find(node); up != movedUnder.end(); up = movedUnder.find(node)) {
            const auto upper = movedUnder.find(up->second);
            if (upper != movedUnder.end())
                up->second = upper->second;
            node = up->second;
        }
        return node;
    };
    for (const GroupingMove& move : moves) {
        if (topOf(move.target) == move.inner) continue; // the target is the node itself or lies below it
        if (table.MoveNodeOutsideItsSubtree(table.GetNode(move.target), table.GetNode(move.inner)))
            movedUnder.emplace(move.inner, move.target);
    }
}

} // namespace

// ---- nodes from instances -----------------------------------------------------------------------------------------

bool CXIfcBriselTree::ImportNodeAttributes(IFCRealObjectNode* node, const IfcAnyHandle& handle) {
    if (!node)
        return false;
    handler_.current = &handle;
    node->AcceptAttributeReader(handler_);
    handler_.current = nullptr;
    return true;
}

bool CXIfcBriselTree::ImportNodePropertySets(IFCRealObjectNode* node, const IfcAnyHandle& handle) {
    if (!node)
        return false;
    pset::ImportPropertySets(handle, [node](const CXString& name) {
        return node->AddPropertySetNode(CXPropertySetFactoryXML::Instance(), name);
    });
    return true;
}

bool CXIfcBriselTree::MergeNodePropertySets(IFCRealObjectNode* source, IFCRealObjectNode* target) {
    if (!target)
        return false;
    if (source)
        target->MergePropertySetsFrom(*source);
    return true;
}

IFCRealObjectNode* CXIfcBriselTree::NewSpatialNode(int32_t code, const IfcAnyHandle& object, const char* globalId,
                                                   const char* name, int32_t nonameItem, int32_t parentIndex) {
    IFCTreeNode* created = IFCTreeNodeFactory::Instance().Create(code, tree::kNamingGiven, true, nullptr);
    auto* node = dynamic_cast<IFCRealObjectNode*>(created);
    if (!node) {
        delete created;
        return nullptr;
    }
    IfcObjectRef reference;
    reference.globalId = globalId;
    reference.instanceId = object.GetStepId();
    node->AcceptAttributeFactory(*GetAttributeFactory());
    node->SetIfcReference(reference);
    if (name && *name)
        node->SetNameC(name, true);
    else
        node->SetNameC(FormattedLabel(nonameItem, object.GetStepId()).GetText(), false);
    ImportNodeAttributes(node, object);
    ImportNodePropertySets(node, object);
    if (LinkNode(node, parentIndex < 0 ? nullptr : NodeRecordAt(parentIndex)) < 0) {
        delete node;
        return nullptr;
    }
    return node;
}

// ---- the spatial part -----------------------------------------------------------------------------------------------

bool CXIfcBriselTree::BuildFromProject() {
    try {
        if (!project_ || !project_->IsValid())
            return false;
        RemoveAllNodes();
        CreateFolderNodes();
        spatialPath_.clear();
        spatialBuilt_.clear();
        const int32_t containment = FindNodeByType(tree::kNodeContainment, 0);
        IfcLabel name = project_->GetName();
        IFCRealObjectNode* projectNode =
            NewSpatialNode(tree::kNodeProject, *project_, GlobalIdOf(*project_).GetText(), TextOf(name),
                           kLabelList135NonameProject, containment);
        if (!projectNode)
            return false;
        bool result = true;
        spatialPath_.push_back(project_->GetInstanceId());
        IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = project_->GetIsDecomposedBy();
        for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
            if (!IsIfcRelAggregates(relations[r]))
                continue;
            IfcTypedAggregate<IfcObject_Hnd> parts = relations[r].GetRelatedObjects();
            for (int32_t p = 0; p < parts.GetMemberCount(); ++p) {
                bool built = true;
                if (IsIfcSite(parts[p]))
                    built = ImportSiteNode(AsIfcSite(parts[p]), projectNode->me);
                else if (IsIfcBuilding(parts[p]))
                    built = ImportBuildingNode(AsIfcBuilding(parts[p]), projectNode->me);
                if (!built) {
                    result = false;
                    break;
                }
            }
        }
        spatialPath_.clear();
        CollectSpatialPath();
        return result;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        spatialPath_.clear();
        return false;
    }
}

bool CXIfcBriselTree::ImportSiteNode(const IfcSite_Hnd& site, int32_t parentIndex) {
    try {
        // A site that is already on the walk (a decomposition cycle), or nesting beyond reason, ends here.
        if (std::find(spatialPath_.begin(), spatialPath_.end(), site.GetInstanceId()) != spatialPath_.end() ||
            spatialPath_.size() > kMaxSpatialNesting)
            return true;
        if (!spatialBuilt_.insert(site.GetInstanceId()).second)
            return true;
        IfcLabel name = site.GetName();
        IFCRealObjectNode* node = NewSpatialNode(tree::kNodeSite, site, GlobalIdOf(site).GetText(), TextOf(name),
                                                 kLabelList135NonameSite, parentIndex);
        if (!node)
            return false;
        if (auto* complex = dynamic_cast<IFCComplexTreeNode*>(node))
            complex->compositionKind = CompositionKind(site);
        bool result = true;
        spatialPath_.push_back(site.GetInstanceId());
        IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = site.GetIsDecomposedBy();
        for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
            IfcTypedAggregate<IfcObject_Hnd> parts = relations[r].GetRelatedObjects();
            for (int32_t p = 0; p < parts.GetMemberCount(); ++p) {
                if (parts[p].IsDeletedObject())
                    continue;
                bool built = true;
                if (IsIfcBuilding(parts[p]))
                    built = ImportBuildingNode(AsIfcBuilding(parts[p]), node->me);
                else if (IsIfcSite(parts[p]))
                    built = ImportSiteNode(AsIfcSite(parts[p]), node->me);
                if (!built) {
                    result = false;
                    break;
                }
            }
        }
        spatialPath_.pop_back();
        return result;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        return false;
    }
}

bool CXIfcBriselTree::ImportBuildingNode(const IfcBuilding_Hnd& building, int32_t parentIndex) {
    try {
        if (std::find(spatialPath_.begin(), spatialPath_.end(), building.GetInstanceId()) != spatialPath_.end() ||
            !spatialBuilt_.insert(building.GetInstanceId()).second)
            return true;
        IfcLabel name = building.GetName();
        IFCRealObjectNode* node = NewSpatialNode(tree::kNodeBuilding, building, GlobalIdOf(building).GetText(),
                                                 TextOf(name), kLabelList135NonameBuilding, parentIndex);
        if (!node)
            return false;
        if (auto* complex = dynamic_cast<IFCComplexTreeNode*>(node))
            complex->compositionKind = CompositionKind(building);
        // The building's storeys get their nodes from the storey import.
        return true;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        return false;
    }
}

// ---- containers -----------------------------------------------------------------------------------------------------

bool CXIfcBriselTree::ImportContainers(IfcFactory&, SdaiEntity (*containerEntity)(), int32_t containerCode,
                                       const ContainerPart* partKinds, size_t partCount, int32_t madeType,
                                       const CXProgressSpan* progress) {
    try {
        // The containers only, in the order a walk of every product meets them: collecting every product of a
        // large model for each kind of container took seconds without a step.
        IfcTypedAggregate<IfcProduct_Hnd> containers;
        IfcCollectExtents(containers.Aggregate(), &containerEntity, 1);
        const int32_t count = containers.GetMemberCount();
        CXProgressSpan walk = progress ? progress->Part(0, 1, count) : CXProgressSpan(nullptr, 0, 0, 0);
        for (int32_t i = 0; i < count; ++i) {
            walk.Advance(i);
            IfcProduct_Hnd container = containers[i];
            // A container the import made into a host element of its own (one with a body) keeps that node,
            // and its parts go under it, so that the export writes its aggregation again.
            IFCRealObjectNode* made =
                madeType != 0 ? FindByName(GlobalIdOf(container).GetText(), madeType) : nullptr;
            IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = container.GetIsDecomposedBy();
            for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
                if (!relations[r].IsValid() || !IsIfcRelAggregates(relations[r]))
                    continue;
                std::vector<IFCRealObjectNode*> partNodes;
                IfcTypedAggregate<IfcObject_Hnd> parts = relations[r].GetRelatedObjects();
                for (int32_t p = 0; p < parts.GetMemberCount(); ++p)
                    for (size_t k = 0; k < partCount; ++k)
                        if (IsEntity(parts[p], partKinds[k].entity)) {
                            if (IFCRealObjectNode* found =
                                    FindByName(GlobalIdOf(parts[p]).GetText(), partKinds[k].nodeType))
                                partNodes.push_back(found);
                            break;
                        }
                if (partNodes.empty())
                    continue;
                if (made) {
                    for (IFCRealObjectNode* part : partNodes)
                        if (part != made)
                            Table().MoveNode(made, part);
                    continue;
                }
                IFCTreeNode* place = TreeParentOf(*this, *partNodes.front());
                IfcLabel name = container.GetName();
                CXString label = IsSetValue(name) ? CXString(TextOf(name))
                                                  : NumberedLabel(kLabelList135Zone, container.GetStepId());
                IFCRealObjectNode* node = NewSpatialNode(containerCode, container, GlobalIdOf(container).GetText(),
                                                         label.GetText(), kLabelList135Zone, place ? place->me : -1);
                if (!node)
                    continue;
                for (IFCRealObjectNode* part : partNodes)
                    Table().MoveNode(node, part);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        return false;
    }
}

bool CXIfcBriselTree::ImportRamps(IfcFactory& model, const CXProgressSpan* progress) {
    static const ContainerPart kParts[] = {{"IfcSlab", tree::kNodeSlab}, {"IfcRampFlight", tree::kNodeRampFlight}};
    return ImportContainers(model, &LookupIfcRampDefinitions, tree::kNodeRampContainer, kParts, std::size(kParts),
                            tree::kNodeRamp, progress);
}

bool CXIfcBriselTree::ImportRoofs(IfcFactory& model, const CXProgressSpan* progress) {
    static const ContainerPart kParts[] = {{"IfcSlab", tree::kNodeSlab}, {"IfcBeam", tree::kNodeBeam}};
    return ImportContainers(model, &LookupIfcRoofDefinitions, tree::kNodeRoofContainer, kParts, std::size(kParts),
                            tree::kNodeRoof, progress);
}

bool CXIfcBriselTree::ImportStairs(IfcFactory& model, const CXProgressSpan* progress) {
    static const ContainerPart kParts[] = {{"IfcSlab", tree::kNodeSlab}, {"IfcStairFlight", tree::kNodeStairFlight}};
    return ImportContainers(model, &LookupIfcStairDefinitions, tree::kNodeStairContainer, kParts, std::size(kParts),
                            tree::kNodeStair, progress);
}

bool CXIfcBriselTree::ImportCurtainWalls(IfcFactory& model, const CXProgressSpan* progress) {
    // What a curtain wall aggregates: its mullions, transoms and braces, its panels, and the beams, columns,
    // windows and doors some files make of them.
    static const ContainerPart kParts[] = {
        {"IfcMember", tree::kNodeMember}, {"IfcPlate", tree::kNodePlate},   {"IfcBeam", tree::kNodeBeam},
        {"IfcColumn", tree::kNodeColumn}, {"IfcWindow", tree::kNodeWindow}, {"IfcDoor", tree::kNodeDoor},
    };
    return ImportContainers(model, &LookupIfcCurtainWallDefinitions, tree::kNodeCurtainWallContainer, kParts, std::size(kParts),
                            tree::kNodeCurtainWall, progress);
}

// ---- zones and groups -----------------------------------------------------------------------------------------------

bool CXIfcBriselTree::ImportGroupings(IfcFactory& model, bool zones, const CXProgressSpan* progress) {
    try {
        // A third of the steps for the groups, one for the index of the tree, one for the relations.
        auto part = [progress](int32_t third, int64_t total) {
            return progress ? progress->Part(third, 3, total) : CXProgressSpan(nullptr, 0, 0, 0);
        };
        IfcTypedAggregate<IfcGroup_Hnd> groups;
        GetAllIfcGroup(model, groups);
        CXProgressSpan groupSteps = part(0, groups.GetMemberCount());
        const int32_t folder = FindNodeByType(zones ? tree::kNodeZones : tree::kNodeGroups, 0);
        // The node made for each group, by the group's instance: the first made wins, as a search of the made
        // nodes in order would find.
        std::unordered_map<SdaiInstance, int32_t> madeFor;
        std::vector<IfcRelAssignsToGroup_Hnd> relations;
        for (int32_t i = 0; i < groups.GetMemberCount(); ++i) {
            groupSteps.Advance(i);
            IfcGroup_Hnd group = groups[i];
            if (IsIfcZone(group) != zones)
                continue;
            IfcLabel name = group.GetName();
            CXString label = IsSetValue(name)
                                 ? CXString(TextOf(name))
                                 : NumberedLabel(zones ? kLabelList135Zone : kLabelList135Group, group.GetStepId());
            IFCRealObjectNode* node = NewSpatialNode(zones ? tree::kNodeZone : tree::kNodeGroup, group,
                                                     GlobalIdOf(group).GetText(), label.GetText(),
                                                     zones ? kLabelList135Zone : kLabelList135Group, folder);
            if (!node)
                continue;
            IfcRelAssignsToGroup_Hnd relation = group.GetIsGroupedBy();
            if (relation.IsValid())
                relations.push_back(relation);
            madeFor.emplace(group.GetInstanceId(), node->me);
        }
        // The members are found by GlobalId in an index of the tree made once: looking each up by a walk of
        // the whole tree made the import grow with the square of the groups.
        const GlobalIdIndex index(*this, part(1, Table().GetSize()));
        std::vector<GroupingMove> moves;
        CXProgressSpan relationSteps = part(2, int64_t(relations.size()));
        int64_t relationsDone = 0;
        for (const IfcRelAssignsToGroup_Hnd& relation : relations) {
            relationSteps.Advance(relationsDone++);
            IfcGroup_Hnd relating = relation.GetRelatingGroup();
            // Found through its group, the relation names it; an invalid handle would match no group, never the first.
            if (!relating.IsValid())
                continue;
            const auto target = madeFor.find(relating.GetInstanceId());
            if (target == madeFor.end())
                continue;
            IFCRealObjectNode* targetNode = NodeAt(target->second);
            IfcTypedAggregate<IfcObject_Hnd> members = relation.GetRelatedObjects();
            for (int32_t k = 0; k < members.GetMemberCount(); ++k) {
                IfcObject_Hnd member = members[k];
                if (!member.IsValid())
                    continue;
                const CXString id = GlobalIdOf(member);
                if (IsIfcZone(member) || (!zones && IsIfcGroup(member))) {
                    // A zone is found among the zone nodes, any other group among the group nodes.
                    const int32_t inner =
                        index.Find(id, IsIfcZone(member) ? tree::kNodeZone : tree::kNodeGroup);
                    if (inner >= 0)
                        moves.push_back({target->second, inner});
                } else if (zones && IsIfcSpace(member)) {
                    const int32_t space = index.Find(id, tree::kNodeSpace);
                    if (space >= 0)
                        targetNode->AddMember(space);
                } else if (!zones && IsIfcProduct(member)) {
                    const int32_t product = index.Find(id, 0);
                    if (product >= 0)
                        targetNode->AddMember(product);
                }
            }
        }
        MoveGroupingNodes(Table(), moves);
        return true;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        return false;
    }
}

namespace {

// A grouping relation whose RelatingGroup is unset or names no instance of the file reaches no group (the
// groups find their relations through it): its members stay outside every zone and group, and the report says so.
void ReportRelationsWithoutGroup(IfcFactory& model) {
    IfcTypedAggregate<IfcRelAssignsToGroup_Hnd> relations;
    GetAllIfcRelAssignsToGroup(model, relations);
    for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
        IfcRelAssignsToGroup_Hnd relation = relations[i];
        if (!relation.IsValid() || relation.GetRelatingGroup().IsValid())
            continue;
        gMessageLog.AppendFormat("Warning: #%d (IfcRelAssignsToGroup): it has no valid RelatingGroup; its %d related "
                                 "objects are assigned to no zone or group\n",
                                 int(relation.GetStepId()), int(relation.GetRelatedObjects().GetMemberCount()));
    }
}

} // namespace

bool CXIfcBriselTree::ImportZones(IfcFactory& model, const CXProgressSpan* progress) {
    try {
        ReportRelationsWithoutGroup(model);
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
    }
    return ImportGroupings(model, true, progress);
}

bool CXIfcBriselTree::ImportGroups(IfcFactory& model, const CXProgressSpan* progress) {
    return ImportGroupings(model, false, progress);
}

int32_t CXIfcBriselTree::CountZonesUnder(int32_t start, int32_t elementNode, std::vector<CXString>* names,
                                         int32_t depth) const {
    if (start < 0 || depth > Table().GetSize())
        return 0;
    int32_t count = 0;
    int32_t walk = start;
    // The children form a ring: the walk ends when it comes back to the first.
    for (int32_t guard = 0; guard <= Table().GetSize(); ++guard) {
        const CXTreeNode* node = Table().GetNode(walk);
        if (!node)
            break;
        const IFCRealObjectNode* zone = NodeAt(walk);
        if (zone && zone->GetNodeType() == tree::kNodeZone) {
            CXString name;
            if (zone->GetAttributeText(tree::kKeyName, &name) && !name.IsEmpty()) {
                for (int32_t m = 0; m < zone->GetMemberCount(); ++m)
                    if (zone->GetMember(m) == elementNode) {
                        ++count;
                        if (names)
                            names->push_back(name);
                    }
                count += CountZonesUnder(node->down, elementNode, names, depth + 1);
            }
        }
        walk = node->next;
        if (walk == start || walk < 0)
            break;
    }
    return count;
}

int32_t CXIfcBriselTree::CountZonesOfElement(const GUID& guid, std::vector<CXString>* names) const {
    const int32_t element = FindIndexByGuid(guid, 0);
    const int32_t folder = FindNodeByType(tree::kNodeZones, 0);
    if (element < 0 || folder < 0)
        return 0;
    const CXTreeNode* folderNode = Table().GetNode(folder);
    if (!folderNode || folderNode->down < 0)
        return 0;
    return CountZonesUnder(folderNode->down, element, names, 0);
}

// ---- element nodes ----------------------------------------------------------------------------------------------------

IFCRealObjectNode* CXIfcBriselTree::AddImportedElementNode(int32_t hostType, int32_t nodeType, ElemTable& table,
                                                           RecordIndex index, const IfcAnyHandle& handle,
                                                           const char* globalIdText) {
    if (!handle.IsValid())
        return nullptr;
    // The spatial nodes read from the file are listed first; what a file without a building lacks is made from
    // the project's own records, below the file's project and site when it has them.
    if (!NodeIndexOf(tree::kNodeBuilding, nullptr) && !CollectSpatialPath()) {
        for (int32_t type : {tree::kNodeProject, tree::kNodeSite})
            if (const int32_t found = FindNodeByType(type, 0); found >= 0)
                SpatialRoots().push_back(found);
        treesync::BuildSpatialNodesFromProject(*this, true);
    }
    GUID storyGuid{};
    const int32_t storyIndex = table.GetHostElem(index)->header.story;
    if (!GetStoryGuidByIndex(storyIndex, &storyGuid))
        return nullptr;
    // An element on a host story that came from no storey of the file: the storey nodes follow the host first.
    int32_t storeyNode = FindIndexByGuid(storyGuid, tree::kNodeStorey);
    if (storeyNode < 0) {
        treesync::SyncStoreyNodes(*this, nullptr);
        storeyNode = FindIndexByGuid(storyGuid, tree::kNodeStorey);
    }
    if (storeyNode < 0)
        return nullptr;
    // The file's name is read once into the node (its name and its "Name" attribute) and let go at once: a long
    // name is held by the data manager's model and the node, not by further copies while the node is filled.
    IFCTreeNode* created = nullptr;
    bool named = false;
    {
        IfcRoot_Hnd root = AsIfcRoot(handle);
        IfcLabel name = root.GetName();
        const char* label = root.IsValid() ? TextOf(name) : "";
        created = AddNode(nodeType, storeyNode, false, globalIdText, handle.GetStepId(), label);
        if (auto* made = dynamic_cast<IFCRealObjectNode*>(created))
            named = *label && made->GetName().IsEqualExact(label);
    }
    auto* node = dynamic_cast<IFCRealObjectNode*>(created);
    if (!node)
        return nullptr;
    GUID elementGuid{};
    std::memcpy(&elementGuid, &table.GetHostElem(index)->header.guid, sizeof elementGuid);
    // The node stands for the new host element, also where its class keeps no references of its own (the
    // not-handled element node of a building-element proxy): the reference is stored with it.
    node->SetKeepsHostRefs(true);
    node->AddHostElementRef(elementGuid, hostType, table.GetHostElem(index)->header.index);
    ImportNodeAttributes(node, handle);
    ImportNodePropertySets(node, handle);
    NotifyViewersNodeChanged(node);
    // Named again now that the node has its host element, which takes the name.
    if (named)
        node->SetNameC(node->GetName().GetText(), false);
    return node;
}
