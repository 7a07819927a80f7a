#include "zones/space_boundaries/CollectPass.h"

#include "export/ExportQuantities.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "zones/space_boundaries/BoxGrid.h"
#include "zones/space_boundaries/SpaceBoundaryHost.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace spacebound {

namespace {

constexpr int32_t kTitleLabel = 46;        // "Preprocessing space relations"
constexpr int32_t kPhaseLabel = 47;        // "Elements"
constexpr int32_t kZoneGeometryError = 96; // the zone's 3D geometry cannot be evaluated
constexpr int32_t kFilterBits = 0x20;      // the export filter of the elements taken in
// Widening of the box overlap test beyond the distance limits of the geometries.
constexpr double kBoxSlack = 0.00002;

// The element types scanned for related elements, in this order.
constexpr int32_t kRelatedTypes[] = {kTypeColumn, kTypeBeam, kTypeWall, kTypeSlab, kTypeRoof, kTypeObject};

void ReportZoneGeometry(const ElemTable& table) {
    IFCXString format(MessageKind::Error, kZoneGeometryError);
    gMessageLog.AppendFormatText(format, table.GetHostElem(kFirstRecord)->zone.name);
}

bool Apart(const CXElemBox& a, const CXElemBox& b, double slack) {
    return a.min.x - slack > b.max.x || b.min.x - slack > a.max.x || a.min.y - slack > b.max.y ||
           b.min.y - slack > a.max.y || a.min.z - slack > b.max.z || b.min.z - slack > a.max.z;
}

// A wall's box widened by the boxes of its windows and doors.
void WidenByOpenings(ElemParamList& wall, CXElemBox& box) {
    CXPagedArray<hostkit::HostGuid> guids;
    wall.CollectWindowGuids(guids);
    const int32_t windows = guids.GetCount();
    wall.CollectDoorGuids(guids);
    for (int32_t k = 0; k < guids.GetCount(); ++k) {
        const int32_t type = k < windows ? hostkit::kElemWindow : hostkit::kElemDoor;
        Vec3 lo, hi;
        if (!GetElem3DBox(type, GetElemIndexByGuid(guids.At(k)), lo, hi))
            continue;
        box.min = Vec3(std::min(box.min.x, lo.x), std::min(box.min.y, lo.y), std::min(box.min.z, lo.z));
        box.max = Vec3(std::max(box.max.x, hi.x), std::max(box.max.y, hi.y), std::max(box.max.z, hi.z));
    }
}

// Collects one zone; false when its element or body cannot be had (reported for the body). The zone lists stay
// in step with the space records either way: a zone that cannot be collected keeps its place with an empty
// list, so that it alone has no boundaries and the zones beside it keep theirs.
bool CollectZone(const CXSpaceRec& record, double angle, double distance1, double distance2, CXElemBoxList& boxes,
                 CXSpaceRelGeomTable& table, CXIndexListTable& zoneLists) {
    ElemParamList zone(record.elemType, record.elemIndex);
    if (!zone.LoadElement()) {
        zoneLists.Push(CXIndexList());
        return false;
    }
    // Filled in its place in the table, taken back when the zone cannot be collected.
    CXSpaceRelGeom& geometry = table.Append(angle, distance1, distance2);
    CXElemBox box{record.elemType, record.elemIndex, Vec3(), Vec3()};
    if (!FillFromHostElement(geometry, *zone.Table(), kFirstRecord) || !geometry.GetBoundingBox(box.min, box.max)) {
        table.DropLast();
        ReportZoneGeometry(*zone.Table());
        zoneLists.Push(CXIndexList());
        return false;
    }
    ReadHostOutline(geometry, zone);
    geometry.elemType = static_cast<uint32_t>(record.elemType);
    geometry.elemIndex = static_cast<uint32_t>(record.elemIndex);
    geometry.BuildFaces();
    CXIndexList list;
    list.Push(boxes.GetCount());
    boxes.Push(box);
    zoneLists.Push(list);
    return true;
}

} // namespace

bool IsBoundingObjectKind(int32_t kind) {
    return (kind >= 1 && kind <= 3) || (kind >= 16 && kind <= 18) || (kind >= 20 && kind <= 22) ||
           (kind >= 24 && kind <= 26) || kind == 28 || kind == 39 || (kind >= 57 && kind <= 60);
}

bool ComputeSpaceBoundaries(CXIfcExporter& context, CXElemBoxList* boxes, double distance1, double distance2,
                            double angle, CXSpaceRelGeomTable* table, CXIndexListTable* zoneLists,
                            const ObjectClassifier& classifyObject) {
    if (!boxes || !table || !zoneLists)
        return false;
    const int32_t spaces = context.GetSpaceRecordCount();
    int32_t maximum = spaces;
    for (int32_t type : kRelatedTypes)
        maximum += std::max(GetElemCountOfType(type), 0);
    IFCXString title;
    title.AssignLabel(kTitleLabel);
    CXProgress progress(title);
    IFCXString phase;
    phase.AssignLabel(kPhaseLabel);
    progress.Start(phase, maximum);
    auto cancelled = [&] {
        if (!progress.IsCancelled())
            return false;
        context.SetCancelled(true);
        return true;
    };

    int32_t counter = 0;
    int32_t collected = 0;
    for (int32_t i = 0; i < spaces; ++i) {
        if (cancelled())
            return false;
        progress.SetValue(counter++);
        CXSpaceRec record;
        if (!context.GetSpaceRecord(i, &record))
            zoneLists->Push(CXIndexList());
        else if (CollectZone(record, angle, distance1, distance2, *boxes, *table, *zoneLists))
            ++collected;
    }
    if (collected == 0)
        return true;

    // The collected zones' boxes, before related elements are appended to the box list, and filed by place: an
    // element is compared with the zones near it only. A zone left out has no box and takes no element.
    std::vector<int32_t> collectedLists;   // the zone list of each filed box
    std::vector<CXElemBox> zoneBoxes;
    std::vector<CXBoxGrid::Box> gridBoxes;
    for (int32_t z = 0; z < zoneLists->GetCount(); ++z) {
        if (zoneLists->At(z).GetCount() == 0)
            continue;
        collectedLists.push_back(z);
        zoneBoxes.push_back(boxes->At(zoneLists->At(z).At(0)));
        gridBoxes.push_back(CXBoxGrid::Box{zoneBoxes.back().min, zoneBoxes.back().max, true});
    }
    const CXBoxGrid zoneGrid(std::move(gridBoxes));
    std::vector<int32_t> allZones(zoneBoxes.size());
    for (size_t z = 0; z < allZones.size(); ++z)
        allZones[z] = static_cast<int32_t>(z);
    const double slack = std::max(distance1, distance2) + kBoxSlack;
    for (int32_t type : kRelatedTypes) {
        const int32_t count = GetElemCountOfType(type);
        for (int32_t index = 1; index <= count; ++index) {
            if (cancelled())
                return false;
            if (!ElementPassesFilter(type, index, kFilterBits))
                continue;
            progress.SetValue(counter++);
            ElemParamList element(type, index);
            if (!element.LoadElement())
                continue;
            ElemTable& record = *element.Table();
            // The export leaves out an element beyond the numbers of the file's length unit (and names it once):
            // its faces would only be reported here as corrupt.
            if (!exportrun::IsWritableElement(record, kFirstRecord, nullptr))
                continue;
            if (type == kTypeObject && (!classifyObject || !element.LoadMemo() ||
                                        !IsBoundingObjectKind(classifyObject(record))))
                continue;
            CXElemBox box{type, index, Vec3(), Vec3()};
            const bool hasBox = GetElem3DBox(type, index, box.min, box.max);
            if (hasBox && type == kTypeWall)
                WidenByOpenings(element, box);
            // The element's place in the box list once a zone took it: every zone near it refers to that one.
            int32_t position = -1;
            for (int32_t z : hasBox ? zoneGrid.Near(box.min, box.max, slack) : allZones) {
                if (hasBox && Apart(box, zoneBoxes[static_cast<size_t>(z)], slack))
                    continue;
                if (position < 0) {
                    // Made only for an element that a zone takes, in its place in the table.
                    CXSpaceRelGeom& geometry = table->Append(angle, distance1, distance2);
                    // A wall without body still bounds faces through its openings and outline.
                    if (!FillFromHostElement(geometry, record, kFirstRecord) && type != kTypeWall) {
                        table->DropLast();
                        break;
                    }
                    ReadHostOutline(geometry, element);
                    position = boxes->GetCount();
                    boxes->Push(box);
                }
                zoneLists->At(collectedLists[static_cast<size_t>(z)]).Push(position);
            }
        }
    }
    return true;
}

} // namespace spacebound
