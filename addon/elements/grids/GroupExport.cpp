// The host's grouping elements as IFC groups: each one that groups exported elements, or holds such a grouping
// element through its link, becomes an IfcGroup assigning them.
#include "elements/grids/GroupExport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcRelAssignsToGroup.h"
#include "elements/ElementGlobalId.h"
#include "elements/grids/GridConstants.h"
#include "elements/grids/GridExport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace elements {

using hostkit::HostGuid;
using namespace grid;

namespace {

// One grouping element of the host: what its IfcGroup will assign, and the grouping element that holds it.
struct HostGrouping {
    HostGuid guid{};
    HostGuid link{};
    IfcTypedAggregate<IfcObject_Hnd> related{true};
    bool hasMembers = false; // elements among the related, not only nested groups
    int32_t depth = 0;       // how many grouping elements hold it
};

HostGrouping* FindGrouping(std::vector<HostGrouping>& groupings, const HostGuid& guid) {
    for (HostGrouping& grouping : groupings)
        if (SameGuid(grouping.guid, guid))
            return &grouping;
    return nullptr;
}

std::vector<HostGrouping> ReadGroupings() {
    std::vector<HostGrouping> groupings;
    const int32_t count = GetElemCountOfType(kTypeGroup);
    ElemTable table(1);
    if (count <= 0 || table.Count() < 1)
        return groupings;
    for (int32_t index = 1; index <= count; ++index) {
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, kTypeGroup);
        table.SetElemIndex(kFirstRecord, index);
        const HostGuid* guid = table.GetGuid(kFirstRecord);
        if (!table.FetchElem(kFirstRecord) || table.GetTypeId(kFirstRecord) != kTypeGroup || !guid)
            continue;
        HostGrouping& grouping = groupings.emplace_back();
        grouping.guid = *guid;
        grouping.link = table.GetHostElem(kFirstRecord)->group.link;
    }
    // The depth along the links; a chain longer than there are grouping elements is a loop, which holds nothing.
    for (HostGrouping& grouping : groupings) {
        const HostGrouping* up = &grouping;
        while (!IsNullGuid(up->link) && grouping.depth <= int32_t(groupings.size())) {
            up = FindGrouping(groupings, up->link);
            if (!up)
                break;
            ++grouping.depth;
        }
        if (grouping.depth > int32_t(groupings.size()))
            grouping.link = HostGuid{};
    }
    return groupings;
}

// Every element this export wrote that the host puts in a grouping element ('GMGR' answers its group), added once
// to that group's related objects, in the order of the registry.
void CollectMembers(std::vector<HostGrouping>& groupings) {
    const IfcGuidRegistry& registry = TheGuidRegistry();
    std::set<int32_t> taken; // instances
    for (int32_t type = 1; type < kGuidTableCount; ++type) {
        const IfcGuidTable* entries = registry.GetTable(type);
        if (type == kTypeGroup || !entries)
            continue;
        for (int32_t k = 0; k < entries->GetCount(); ++k) {
            HostGuid element = entries->GetEntry(k).guid, group{};
            if (IsNullGuid(element) ||
                HostLibraryTextsRequest(hostkit::MakeCode("GMGR"), &element, &group) != 0 || IsNullGuid(group))
                continue;
            HostGrouping* grouping = FindGrouping(groupings, group);
            const IfcAnyHandle object = registry.FindObject(type, element);
            if (!grouping || !object.IsValid() || !taken.insert(object.GetInstanceId()).second)
                continue;
            grouping->related.AddHandle(AsIfcObject(object));
            grouping->hasMembers = true;
        }
    }
}

} // namespace

void ExportHostGroups(CXIfcExporter& exporter) {
    std::vector<HostGrouping> groupings = ReadGroupings();
    if (groupings.empty())
        return;
    CollectMembers(groupings);
    int32_t deepest = 0;
    for (const HostGrouping& grouping : groupings)
        deepest = std::max(deepest, grouping.depth);
    // The held before those holding them: a nested group is a related object of the group that holds it. A
    // group that assigns nothing is not written (the schema asks every group for its assignment).
    for (int32_t depth = deepest; depth >= 0; --depth)
        for (HostGrouping& grouping : groupings) {
            if (grouping.depth != depth || grouping.related.GetMemberCount() == 0)
                continue;
            IfcGroup_Hnd group = CreateIfcGroup(exporter.Factory(), GlobalIdFromElementGuid(kTypeGroup, grouping.guid),
                                                exporter.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel());
            if (!group.IsValid())
                continue;
            KeepGroupingGlobalId(grouping.guid, group);
            IfcObjectTypeEnum relatedType;
            relatedType.SetFromText(grouping.hasMembers ? "NOTDEFINED" : "GROUP");
            CreateIfcRelAssignsToGroup(exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(), IfcLabel(),
                                       IfcText(), grouping.related, relatedType, group);
            if (HostGrouping* holder = IsNullGuid(grouping.link) ? nullptr : FindGrouping(groupings, grouping.link))
                holder->related.AddHandle(IfcObject_Hnd(group));
        }
}

} // namespace elements
