#include "zones/space_boundaries/BoundaryPass.h"

#include "zones/space_boundaries/OpeningSteps.h"

namespace spacebound {

namespace {

bool Cancelled(const std::function<bool()>& cancelled) { return cancelled && cancelled(); }

void Step(const CXBoundaryPassSettings& settings) {
    if (settings.step)
        settings.step();
}

bool ValidIndex(int32_t i, const CXSpaceRelGeomTable& table) { return i >= 0 && i < table.GetCount(); }

} // namespace

bool SplitByRelatedElements(CXIndexList& zoneList, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                            const CXBoundaryPassSettings& settings, CXBoundaryReport* report) {
    if (zoneList.GetCount() == 0 || !ValidIndex(zoneList.At(0), table))
        return true;
    CXSpaceRelGeom& zone = table.At(zoneList.At(0));
    for (int32_t k = 1; k < zoneList.GetCount(); ++k)
        if (ValidIndex(zoneList.At(k), table))
            table.At(zoneList.At(k)).BuildFaces();
    bool ok = true;
    for (int32_t k = 1; k < zoneList.GetCount(); ++k) {
        if (Cancelled(settings.cancelled)) {
            ok = false;
            break;
        }
        const int32_t e = zoneList.At(k);
        if (!ValidIndex(e, table) || e >= boxes.GetCount())
            continue;
        const CXElemBox& box = boxes.At(e);
        if (box.type == kTypeWall && settings.readWall) {
            // The wall's windows and doors take their part of the zone's faces before the wall does.
            CXWallOpenings wall;
            if (!settings.readWall(box.index, wall))
                continue;
            CutWallOpenings(zone, table.At(e), wall, report);
        }
        SplitByGeometry(zone, table.At(e), CXElemRef{box.type, box.index}, 0, 0, 0, report);
        Step(settings);
    }
    for (int32_t k = 1; k < zoneList.GetCount(); ++k)
        if (ValidIndex(zoneList.At(k), table))
            table.At(zoneList.At(k)).ReleaseFaces();
    return ok;
}

bool ComputeElementSpaceBoundaries(const CXBoundaryPassSettings& settings, const CXElemBoxList& boxes,
                                   CXSpaceRelGeomTable& table, CXIndexListTable& zoneLists, CXBoundaryReport* report) {
    const int32_t n = zoneLists.GetCount();
    if (n != settings.spaceRecordCount || boxes.GetCount() != table.GetCount())
        return false;
    if (n == 0)
        return true;
    // The zone of list i, or null for an empty or broken list.
    auto zoneOf = [&](int32_t i) -> CXSpaceRelGeom* {
        CXIndexList& list = zoneLists.At(i);
        return list.GetCount() > 0 && ValidIndex(list.At(0), table) ? &table.At(list.At(0)) : nullptr;
    };
    for (int32_t i = 0; i < n; ++i)
        if (CXSpaceRelGeom* zone = zoneOf(i))
            zone->InitRecords();
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (CXSpaceRelGeom* zone = zoneOf(i))
            MatchCurvedWalls(*zone, boxes, table, zoneLists.At(i), settings.readWall);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (CXSpaceRelGeom* zone = zoneOf(i))
            MatchCurvedZones(*zone, boxes, table);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (!SplitByRelatedElements(zoneLists.At(i), boxes, table, settings, report))
            return false;
        Step(settings);
    }
    for (int32_t a = 0; a < n; ++a) {
        CXSpaceRelGeom* zoneA = zoneOf(a);
        for (int32_t b = a + 1; zoneA && b < n; ++b) {
            if (Cancelled(settings.cancelled))
                return false;
            CXSpaceRelGeom* zoneB = zoneOf(b);
            if (!zoneB)
                continue;
            CXSpaceRelGeom before;
            before = *zoneA;   // B is split by A as it was before A's split
            SplitByGeometry(*zoneA, *zoneB, CXElemRef{static_cast<int32_t>(zoneB->elemType),
                                                      static_cast<int32_t>(zoneB->elemIndex)},
                            settings.spaceTolerance - zoneA->distance1, 0, 0, report);
            SplitByGeometry(*zoneB, before, CXElemRef{static_cast<int32_t>(before.elemType),
                                                      static_cast<int32_t>(before.elemIndex)},
                            settings.spaceTolerance - zoneB->distance1, 0, 0, report);
            Step(settings);
        }
        if (zoneA && settings.writeVirtual)
            settings.writeVirtual(a);
    }
    for (int32_t a = 0; a < n; ++a) {
        CXSpaceRelGeom* zoneA = zoneOf(a);
        for (int32_t b = a + 1; zoneA && b < n; ++b) {
            if (Cancelled(settings.cancelled))
                return false;
            if (CXSpaceRelGeom* zoneB = zoneOf(b))
                PairElementFaces(*zoneA, zoneLists.At(a).At(0), *zoneB, zoneLists.At(b).At(0), report);
            Step(settings);
        }
    }
    for (int32_t i = 0; i < n; ++i)
        if (CXSpaceRelGeom* zone = zoneOf(i)) {
            SplitByWallFootprints(*zone, boxes, table);
            MarkCoveredFaces(*zone, boxes, table);
        }
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (CXSpaceRelGeom* zone = zoneOf(i))
            ResolveNarrowFaces(*zone);
        Step(settings);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (zoneOf(i) && settings.writeZone)
            settings.writeZone(i);
        Step(settings);
    }
    return true;
}

} // namespace spacebound
