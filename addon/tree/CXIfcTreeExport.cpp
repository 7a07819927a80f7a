// The tree's export operations.
#include "tree/CXIfcTreeExport.h"

#include "binding/IfcNewGlobalId.h"
#include "psets/PropertySetExchange.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcCurtainWall.h"
#include "binding/generated/entities/IfcRamp.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelAssignsToGroup.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRoof.h"
#include "binding/generated/entities/IfcStair.h"
#include "binding/generated/entities/IfcZone.h"
#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace treeexport {

bool IsValidGlobalIdText(const char* text) {
    if (!text || std::strlen(text) != 22)
        return false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        if (!ok)
            return false;
    }
    return true;
}

CXString GlobalIdForNode(const IFCRealObjectNode& node) {
    CXString text;
    if (node.GetAttributeText(tree::kKeyGlobalId, &text) && IsValidGlobalIdText(text.GetText()))
        return text;
    const CXString& reference = node.GetIfcReference().globalId;
    if (IsValidGlobalIdText(reference.GetText()))
        return reference;
    return NewGlobalIdString();
}

} // namespace treeexport

using namespace treeexport;

namespace {

// The shape of a container is mandatory in the schema; the tree does not know it.
template <class E>
E NotDefined() {
    E value;
    value.SetFromText("NOTDEFINED");
    return value;
}

IFCRealObjectNode* RealNodeAt(const CXIfcTree& tree, int32_t index) {
    return dynamic_cast<IFCRealObjectNode*>(tree.NodeRecordAt(index));
}

// Calls visit for every node of the type, in slot order.
void ForEachNodeOfType(const CXIfcTree& tree, int32_t type, const std::function<void(IFCRealObjectNode&)>& visit) {
    int32_t first = tree.FindNodeByType(type, 0);
    for (int32_t index = first; index >= 0;) {
        if (IFCRealObjectNode* node = RealNodeAt(tree, index))
            visit(*node);
        int32_t next = tree.FindNodeByType(type, index + 1);
        if (next < 0 || next == first)
            break;
        index = next;
    }
}

// The handles of a node's children in ring order, up to the first child that is no real-object node or was
// not exported.
IfcTypedAggregate<IfcObject_Hnd> ExportedChildren(const CXIfcTree& tree, const IFCRealObjectNode& node) {
    IfcTypedAggregate<IfcObject_Hnd> parts;
    const CXTree& table = tree.Table();
    int32_t first = node.down;
    for (int32_t index = first; index >= 0;) {
        IFCRealObjectNode* child = RealNodeAt(tree, index);
        if (!child || !child->GetHandle() || !child->GetHandle()->IsValid())
            break;
        parts.AddHandle(*child->GetHandle());
        CXTreeNode* raw = table.GetNode(index);
        if (!raw || raw->next == first || raw->next < 0)
            break;
        index = raw->next;
    }
    return parts;
}

template <class Create>
bool ExportContainers(CXIfcTree& tree, CXIfcExporter* context, int32_t nodeType, Create create) {
    if (!context || tree.FindNodeByType(nodeType, 0) < 0)
        return false;
    ForEachNodeOfType(tree, nodeType, [&](IFCRealObjectNode& node) {
        IfcTypedAggregate<IfcObject_Hnd> parts = ExportedChildren(tree, node);
        if (parts.GetMemberCount() == 0)
            return;
        if (node.GetHostRefCount() > 0) {
            // The node stands for a host element, written with its body by its own converter: only the
            // aggregation of its parts is left to write, when that element was written.
            const IfcAnyHandle* written = node.GetHandle();
            if (written && written->IsValid() && IsIfcObject(*written))
                ExportContainerAggregation(*context, AsIfcObject(*written), parts);
            return;
        }
        IfcObject_Hnd container = create(GlobalIdForNode(node));
        WriteNodeAttributes(tree, &node, container);
        WriteNodePropertySets(tree, &node, container, *context);
        ExportContainerAggregation(*context, container, parts);
    });
    return true;
}

// A zone or group whose nested zones and groups are being written: what its relation will hold.
struct OpenGrouping {
    IFCRealObjectNode* node = nullptr;
    int32_t type = 0;
    IfcTypedAggregate<IfcObject_Hnd> related; // the nested ones add themselves through a pointer to it
    bool hasMembers = false;
};

// Writes a zone or group once its nested ones are written: a group must group something, so one without
// exported members or nested groups is not written, since the schema asks every group for exactly one
// assignment.
void WriteGrouping(CXIfcTree& tree, OpenGrouping& grouping, CXIfcExporter& context,
                   IfcTypedAggregate<IfcObject_Hnd>* enclosing, std::set<std::string>* written) {
    if (grouping.related.GetMemberCount() == 0)
        return;
    IFCRealObjectNode* node = grouping.node;
    const CXString globalId = GlobalIdForNode(*node);
    IfcGloballyUniqueId id(globalId.GetText());
    if (written)
        written->insert(globalId.GetText());
    IfcGroup_Hnd group = grouping.type == tree::kNodeZone
                             ? IfcGroup_Hnd(CreateIfcZone(context.Factory(), id, context.GetOwnerHistory(),
                                                          IfcLabel(), IfcText(), IfcLabel()))
                             : CreateIfcGroup(context.Factory(), id, context.GetOwnerHistory(), IfcLabel(),
                                              IfcText(), IfcLabel());
    WriteNodeAttributes(tree, node, group);
    WriteNodePropertySets(tree, node, group, context);
    if (enclosing)
        enclosing->AddHandle(group);
    IfcObjectTypeEnum relatedType;
    relatedType.SetFromText(grouping.hasMembers ? "NOTDEFINED" : "GROUP");
    CreateIfcRelAssignsToGroup(context.Factory(), NewIfcGlobalId(),
                               context.GetOwnerHistory(), IfcLabel(), IfcText(), grouping.related,
                               relatedType, group);
}

// The zones or groups of the ring from first on, and those nested in them, each after the ones nested in it
// (a nested one is a member of the relation of the one it is in). The walk keeps its own stack, since zones
// and groups may be nested as deep as an imported file nested them, and visits each node of the tree at most
// once.
void ExportGroupingLevel(CXIfcTree& tree, int32_t first, CXIfcExporter& context,
                         IfcTypedAggregate<IfcObject_Hnd>* enclosing, std::set<std::string>* written) {
    const CXTree& table = tree.Table();
    struct Level {
        int32_t first;
        int32_t index; // the node of the ring to visit next, -1 when the ring is done
        IfcTypedAggregate<IfcObject_Hnd>* enclosing;
    };
    std::vector<Level> levels{{first, first, enclosing}};
    std::deque<OpenGrouping> open; // open[k] holds the zone or group of levels[k + 1]; its elements never
                                   // move (a last one without nested ones is written and dropped at once)
    auto advance = [&table](Level& level) {
        const CXTreeNode* raw = table.GetNode(level.index);
        level.index = !raw || raw->next < 0 || raw->next == level.first ? -1 : raw->next;
    };
    for (int64_t visits = 0; !levels.empty();) {
        Level& level = levels.back();
        CXTreeNode* raw = level.index >= 0 ? table.GetNode(level.index) : nullptr;
        if (!raw || ++visits > int64_t(table.GetSize())) {
            levels.pop_back();
            if (levels.empty())
                break;
            WriteGrouping(tree, open.back(), context, levels.back().enclosing, written);
            open.pop_back();
            advance(levels.back());
            continue;
        }
        IFCRealObjectNode* node = RealNodeAt(tree, level.index);
        const int32_t type = raw->GetNodeType();
        if (!node || (type != tree::kNodeZone && type != tree::kNodeGroup)) {
            advance(level);
            continue;
        }
        OpenGrouping& grouping = open.emplace_back();
        grouping.node = node;
        grouping.type = type;
        for (int32_t m = 0; m < node->GetMemberCount(); ++m) {
            IFCRealObjectNode* member = RealNodeAt(tree, node->GetMember(m));
            // Only exported members enter the relation: a member without a valid instance would leave a hole
            // in the list.
            if (member && member->GetHandle() && member->GetHandle()->IsValid()) {
                grouping.related.AddHandle(*member->GetHandle());
                grouping.hasMembers = true;
            }
        }
        if (raw->down >= 0) {
            levels.push_back({raw->down, raw->down, &grouping.related});
            continue;
        }
        WriteGrouping(tree, grouping, context, level.enclosing, written);
        open.pop_back();
        advance(level);
    }
}

bool ExportGroupingFolder(CXIfcTree& tree, CXIfcExporter* context, int32_t folderType,
                          std::set<std::string>* written) {
    if (!context)
        return false;
    int32_t folder = tree.FindNodeByType(folderType, 0);
    CXTreeNode* raw = folder >= 0 ? tree.Table().GetNode(folder) : nullptr;
    if (!raw || raw->down < 0)
        return false;
    ExportGroupingLevel(tree, raw->down, *context, nullptr, written);
    return true;
}

} // namespace

bool WriteNodeAttributes(CXIfcTree& tree, IFCRealObjectNode* node, const IfcAnyHandle& handle) {
    if (!node)
        return false;
    if (auto* brisel = dynamic_cast<CXIfcBriselTree*>(&tree)) {
        CXAttributeHandler_Brisel& handler = brisel->Handler();
        const IfcAnyHandle* previous = handler.current;
        handler.current = &handle;
        node->AcceptAttributeWriter(handler);
        handler.current = previous;
    }
    return true;
}

bool WriteNodePropertySets(CXIfcTree&, IFCRealObjectNode* node, const IfcAnyHandle& handle, CXIfcExporter& context) {
    if (!node)
        return false;
    std::vector<const CXPropertySet*> sets;
    for (int32_t i = 0; i < node->GetPropertySetCount(); ++i)
        sets.push_back(node->GetPropertySet(i));
    pset::ExportTarget target{context.GetFactory(), context.GetOwnerHistory()};
    pset::ExportPropertySets(target, handle, sets);
    return true;
}

void BindExportedNode(CXIfcTree& tree, IFCRealObjectNode* node, const IfcAnyHandle& handle, CXIfcExporter& context) {
    if (!node || !handle.IsValid())
        return;
    WriteNodeAttributes(tree, node, handle);
    WriteNodePropertySets(tree, node, handle, context);
    node->BindHandle(handle);
}

IFCRealObjectNode* BindExportedElement(CXIfcTree& tree, int32_t nodeType, const ElemTable& table, RecordIndex record,
                                       const IfcAnyHandle& handle, CXIfcExporter& context) {
    const hostkit::HostGuid* guid = table.GetGuid(record);
    if (!guid)
        return nullptr;
    IFCRealObjectNode* node = tree.FindByGuid(*guid, nodeType);
    if (node)
        BindExportedNode(tree, node, handle, context);
    return node;
}

bool ExportContainerAggregation(CXIfcExporter& context, const IfcObject_Hnd& container,
                                const IfcTypedAggregate<IfcObject_Hnd>& parts) {
    std::set<int32_t> partIds;
    IfcTypedIterator<IfcObject_Hnd> it(parts);
    for (int32_t k = 0; k < parts.GetMemberCount(); ++k, it.Next())
        partIds.insert((*it).GetStepId());
    std::set<int32_t> handled;
    // A container written as an element of its own stands in its storey already.
    IfcElement_Hnd containerElement = AsIfcElement(container);
    bool containerPlaced =
        containerElement.IsValid() && containerElement.GetContainedInStructure().GetMemberCount() > 0;
    IfcTypedIterator<IfcObject_Hnd> part(parts);
    for (int32_t k = 0; k < parts.GetMemberCount(); ++k, part.Next()) {
        IfcElement_Hnd element = AsIfcElement(*part);
        if (!element.IsValid())
            continue;
        IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> relations = element.GetContainedInStructure();
        if (relations.GetMemberCount() == 0)
            continue;
        IfcRelContainedInSpatialStructure_Hnd relation = relations.GetAt(0);
        if (!relation.IsValid() || !handled.insert(relation.GetStepId()).second)
            continue;
        IfcTypedAggregate<IfcProduct_Hnd> old = relation.GetRelatedElements();
        IfcTypedAggregate<IfcProduct_Hnd> kept;
        IfcTypedIterator<IfcProduct_Hnd> member(old);
        for (int32_t m = 0; m < old.GetMemberCount(); ++m, member.Next())
            if (!partIds.count((*member).GetStepId()))
                kept.AddHandle(*member);
        if (!containerPlaced && IsIfcProduct(container)) {
            kept.AddHandle(container);
            containerPlaced = true;
        }
        // A relation left without elements goes: an empty list is no value, and the parts would stay in it.
        if (kept.GetMemberCount() == 0)
            relation.DeleteInstance();
        else
            relation.SetRelatedElements(kept);
    }
    IfcRelAggregates_Hnd aggregation =
        CreateIfcRelAggregates(context.Factory(), NewIfcGlobalId(),
                               context.GetOwnerHistory(), IfcLabel(), IfcText(), container, parts);
    aggregation.SetRelatedObjects(parts);
    return true;
}

bool ExportRamps(CXIfcTree& tree, CXIfcExporter* context) {
    return ExportContainers(tree, context, tree::kNodeRamp, [&](const CXString& id) -> IfcObject_Hnd {
        return CreateIfcRamp(context->Factory(), IfcGloballyUniqueId(id.GetText()), context->GetOwnerHistory(),
                             IfcLabel(), IfcText(), IfcLabel(), IfcObjectPlacement_Hnd(),
                             IfcProductRepresentation_Hnd(), IfcIdentifier(), NotDefined<IfcRampTypeEnum>());
    });
}

bool ExportRoofs(CXIfcTree& tree, CXIfcExporter* context) {
    return ExportContainers(tree, context, tree::kNodeRoof, [&](const CXString& id) -> IfcObject_Hnd {
        return CreateIfcRoof(context->Factory(), IfcGloballyUniqueId(id.GetText()), context->GetOwnerHistory(),
                             IfcLabel(), IfcText(), IfcLabel(), IfcObjectPlacement_Hnd(),
                             IfcProductRepresentation_Hnd(), IfcIdentifier(), NotDefined<IfcRoofTypeEnum>());
    });
}

bool ExportStairs(CXIfcTree& tree, CXIfcExporter* context) {
    return ExportContainers(tree, context, tree::kNodeStair, [&](const CXString& id) -> IfcObject_Hnd {
        return CreateIfcStair(context->Factory(), IfcGloballyUniqueId(id.GetText()), context->GetOwnerHistory(),
                              IfcLabel(), IfcText(), IfcLabel(), IfcObjectPlacement_Hnd(),
                              IfcProductRepresentation_Hnd(), IfcIdentifier(), NotDefined<IfcStairTypeEnum>());
    });
}

bool ExportCurtainWalls(CXIfcTree& tree, CXIfcExporter* context) {
    return ExportContainers(tree, context, tree::kNodeCurtainWall, [&](const CXString& id) -> IfcObject_Hnd {
        return CreateIfcCurtainWall(context->Factory(), IfcGloballyUniqueId(id.GetText()),
                                    context->GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(),
                                    IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcIdentifier());
    });
}

bool ExportZones(CXIfcTree& tree, CXIfcExporter* context, std::set<std::string>* written) {
    return ExportGroupingFolder(tree, context, tree::kNodeZones, written);
}

bool ExportGroups(CXIfcTree& tree, CXIfcExporter* context, std::set<std::string>* written) {
    return ExportGroupingFolder(tree, context, tree::kNodeGroups, written);
}
