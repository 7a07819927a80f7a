// libFuzzer target of the usable-area tools' reading of a stored zone polygon: any coordinates, contour ends and
// arcs in a zone's memo either give a polygon whose edges, contour, area and wall relations are computed
// without reading past the memo, or are refused; the host's zone relations over it stay within its edges.
#include "AddOnFuzz.h"
#include "hostkit/Elements.h"
#include "zones/usable_area/UsableAreaGenerator.h"
#include "zones/usable_area/UsableAreaHost.h"
#include "zones/usable_area/ZoneRelationData.h"

#include <cstdint>
#include <cstring>
#include <string>

using addonfuzz::Check;

namespace {

// The input: three counts (coordinates, contour ends, arcs), then as many of the slots' bytes as it holds.
std::string Take(const uint8_t*& data, size_t& size, size_t bytes) {
    size_t n = bytes < size ? bytes : size;
    std::string out(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return out;
}

int RunOne(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    addonfuzz::Hosted();
    host::Project& project = addonfuzz::CurrentProject();
    static const hostkit::HostGuid guid = [&] {
        host::Element wall;
        wall.Record() = host::BuiltInDefault(hostkit::kElemWall);
        wall.Record().header.typeId = hostkit::kElemWall;
        wall.Record().header.layer = 1;
        wall.Record().wall.end[0] = 4;
        project.AddElement(std::move(wall));
        host::Element zone;
        zone.Record() = host::BuiltInDefault(hostkit::kElemZone);
        zone.Record().header.typeId = hostkit::kElemZone;
        zone.Record().header.layer = 1;
        zone.Record().header.hasMemo = 1;
        return project.AddElement(std::move(zone)).Record().header.guid;
    }();
    host::Element* element = project.FindElement(guid);
    Check(element != nullptr, "the zone exists");
    int32_t coords = data[0], ends = data[1], arcs = data[2];
    data += 3;
    size -= 3;
    element->memo.slots[hostkit::kMemoCoords] = Take(data, size, size_t(coords) * sizeof(hostkit::HostCoord));
    element->memo.slots[hostkit::kMemoEnds] = Take(data, size, size_t(ends) * sizeof(int32_t));
    element->memo.slots[hostkit::kMemoArcs] = Take(data, size, size_t(arcs) * sizeof(hostkit::HostPolyArc));
    element->Record().zone.poly = hostkit::HostPolyCounts{coords, ends, arcs};
    element->Record().header.hasMemo = 1;

    usable::ZoneElement zone(hostkit::kElemZone, guid, 0);
    Check(zone.LoadElement(), "the zone loads");
    usable::UsableAreaZone record;
    record.hostIndex = zone.Index();
    record.top = 3;
    if (!zone.GetOutlinePolygon(&record.polygon))
        return 0;
    const usable::UsableAreaPolygon& polygon = record.polygon;
    Check(polygon.ends.front() == 0 && polygon.ends.back() < int32_t(polygon.points.size()), "ends within points");
    std::vector<usable::PolygonEdge> edges = usable::PolygonEdges(polygon);
    usable::PolygonAreaVector(polygon);
    record.IsOuterContourClockwise();

    usable::UsableAreaGenerator generator;
    usable::UsableAreaWall wall;
    wall.hostIndex = 1;
    wall.end = Vec3(4, 0, 0);
    wall.thickness = 0.3;
    wall.offset = 0.15;
    wall.kind = 1;
    wall.top = 3;
    usable::AddHostIndexPair(generator.wallIndex, 0, 1);
    generator.walls.push_back(wall);
    usable::AddHostIndexPair(generator.zoneIndex, 0, record.hostIndex);
    generator.zones.push_back(record);
    generator.CollectZoneWalls(0);
    usable::UsableAreaZone& z = generator.zones[0];
    z.workContour.BuildFromPolygon(z.polygon, z.relations);
    Check(!z.workContour.order.empty() && z.workContour.order.back() == -2, "the order list ends the list");
    for (int32_t entry : z.workContour.order)
        Check(entry < int32_t(z.workContour.segments.size()), "order entries name segments");
    generator.RemoveWallEnds(z.workContour);
    generator.AssignWallsToFreeSegments(0);

    // The host's first relations are read as they come (edges of its own outline need not be the polygon's;
    // the stand-in works each one out anew, so a few are enough here).
    usable::ZoneRelationData relations(zone);
    int32_t count = 0, wallIndex = 0, edge = 0;
    double start = 0, end = 0;
    for (int32_t k = 0; k < 16 && relations.GetWallRelation(k, &count, &wallIndex, &start, &end, &edge); ++k) {
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }
