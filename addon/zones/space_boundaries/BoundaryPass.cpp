#include "zones/space_boundaries/BoundaryPass.h"

#include "zones/space_boundaries/BoxGrid.h"
#include "zones/space_boundaries/OpeningSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace spacebound {

namespace {

bool Cancelled(const std::function<bool()>& cancelled) { return cancelled && cancelled(); }

void Step(const CXBoundaryPassSettings& settings, int32_t count = 1) {
    if (settings.step && count > 0)
        settings.step(count);
}

void Released(const CXBoundaryPassSettings& settings) {
    if (settings.released)
        settings.released();
}

bool ValidIndex(int32_t i, const CXSpaceRelGeomTable& table) { return i >= 0 && i < table.GetCount(); }

uint64_t ElementKey(int32_t type, int32_t index) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(index);
}

// For each zone list, the later zone lists whose zone may share faces with its zone: the zones are compared
// pair by pair only where their boxes come within twice the largest distance over which the pass matches
// faces (farther apart no two faces face each other within it). A zone without a box is near every zone.
std::vector<std::vector<int32_t>> NearZones(const std::vector<CXSpaceRelGeom*>& zones, double spaceTolerance) {
    double reach = std::fabs(spaceTolerance);
    std::vector<CXBoxGrid::Box> boxes(zones.size());
    for (size_t i = 0; i < zones.size(); ++i) {
        if (!zones[i]) {
            boxes[i].valid = false;
            continue;
        }
        reach = std::max({reach, std::fabs(zones[i]->distance1), std::fabs(zones[i]->distance2)});
        boxes[i].valid = zones[i]->GetBoundingBox(boxes[i].min, boxes[i].max);
    }
    const CXBoxGrid grid(std::move(boxes));
    std::vector<std::vector<int32_t>> near(zones.size());
    for (size_t a = 0; a < zones.size(); ++a) {
        if (!zones[a])
            continue;
        for (int32_t b : grid.Near(static_cast<int32_t>(a), 2 * reach + kNearZoneSlack))
            if (b > static_cast<int32_t>(a) && zones[static_cast<size_t>(b)])
                near[a].push_back(b);
    }
    return near;
}

// For each zone list, the later zone lists whose zone has faces on an element that its zone has faces on:
// only those can pair faces across a shared element.
std::vector<std::vector<int32_t>> ZonesSharingElements(const std::vector<CXSpaceRelGeom*>& zones) {
    // Every (element, zone) of the zones' records in one list, sorted: the zones of an element are then a run in
    // ascending order, without a list of its own for every element.
    std::vector<std::pair<uint64_t, int32_t>> onElement;
    for (size_t z = 0; z < zones.size(); ++z) {
        const CXSpaceRelGeom* zone = zones[z];
        if (!zone)
            continue;
        for (int32_t f = 0; f < zone->records.GetCount(); ++f) {
            const CXBoundaryRec& record = zone->records.At(f);
            if (record.elemIndex == 0 || record.elemType == kTypeZone)
                continue;
            const std::pair<uint64_t, int32_t> entry(
                ElementKey(static_cast<int32_t>(record.elemType), static_cast<int32_t>(record.elemIndex)),
                static_cast<int32_t>(z));
            if (onElement.empty() || onElement.back() != entry)
                onElement.push_back(entry);
        }
    }
    std::sort(onElement.begin(), onElement.end());
    onElement.erase(std::unique(onElement.begin(), onElement.end()), onElement.end());
    // The pairs of zones on one element (the first the lower), sorted and unique: each zone's later zones in order.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (size_t first = 0; first < onElement.size();) {
        size_t end = first + 1;
        while (end < onElement.size() && onElement[end].first == onElement[first].first)
            ++end;
        for (size_t i = first; i < end; ++i)
            for (size_t j = i + 1; j < end; ++j)
                pairs.emplace_back(onElement[i].second, onElement[j].second);
        first = end;
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<std::vector<int32_t>> sharing(zones.size());
    for (size_t p = 0; p < pairs.size();) {
        size_t end = p + 1;
        while (end < pairs.size() && pairs[end].first == pairs[p].first)
            ++end;
        std::vector<int32_t>& list = sharing[static_cast<size_t>(pairs[p].first)];
        list.reserve(end - p);
        for (; p < end; ++p)
            list.push_back(pairs[p].second);
    }
    return sharing;
}

// The walls with their openings, read from the host and made ready for the splits (PrepareWallOpenings) once
// for all the zones that list a wall rather than once per zone; a wall's openings are dropped after the last
// zone that lists it, so that only the walls still to come are held.
class WallReads {
public:
    WallReads(const WallReader& read, const CXElemBoxList& boxes, CXIndexListTable& zoneLists) : read_(read) {
        for (int32_t i = 0; i < zoneLists.GetCount(); ++i) {
            const CXIndexList& list = zoneLists.At(i);
            for (int32_t k = 1; k < list.GetCount(); ++k) {
                const int32_t e = list.At(k);
                if (e >= 0 && e < boxes.GetCount() && boxes.At(e).type == kTypeWall)
                    ++uses_[e];
            }
        }
    }

    // Splits the zone by the openings of the wall of box-list entry e (host index wallIndex, geometry
    // wallGeometry), read and prepared at the first zone that lists the wall. False, without a split, when the
    // reader refused the wall.
    bool Cut(CXSpaceRelGeom& zone, int32_t e, int32_t wallIndex, CXSpaceRelGeom& wallGeometry,
             CXBoundaryReport* report) {
        auto found = readings_.find(e);
        if (found == readings_.end()) {
            Reading reading;
            CXWallOpenings wall;
            reading.ok = read_(wallIndex, wall);
            if (reading.ok)
                PrepareWallOpenings(wallGeometry, wall, reading.openings);
            found = readings_.emplace(e, std::move(reading)).first;
        }
        const bool ok = found->second.ok;
        if (ok)
            CutPreparedOpenings(zone, found->second.openings, report);
        if (auto uses = uses_.find(e); uses == uses_.end() || --uses->second <= 0) {
            // The last zone that lists the wall is done with its openings.
            readings_.erase(found);
            if (uses != uses_.end())
                uses_.erase(uses);
        }
        return ok;
    }

private:
    struct Reading {
        bool ok = false;
        CXPreparedOpenings openings;
    };
    const WallReader& read_;
    std::unordered_map<int32_t, int32_t> uses_;   // box-list entry -> zone lists still to read it
    std::unordered_map<int32_t, Reading> readings_;
};

// The faces of the related elements kept from one zone's split to the next split that lists the element when
// that comes within kKeepWindow zone lists, rather than released and built again (an element between rooms is
// listed by each of them, a slab by all the rooms on it). An element listed again only later is released as
// before, so that the faces held stay those of the elements of a window of zones, however large the storey.
// The split only reads an element's faces; what a rebuild would change is the faces' cached checks, and those
// of a face not known to be sound are forgotten when the face is kept, so that a corrupt face is found (and
// reported) again by every zone's split, as with faces built anew.
// The window spans a row of rooms: zones are listed row by row, so a wall between two rows is listed again a
// row's length of zones later. Storeys of up to this many rooms a row keep those walls; the faces held stay
// those of a few rows of rooms.
constexpr int32_t kKeepWindow = 256;

class KeptElementFaces {
public:
    KeptElementFaces(const CXSpaceRelGeomTable& table, CXIndexListTable& zoneLists)
        : listedStart_(static_cast<size_t>(table.GetCount()) + 1, 0), next_(static_cast<size_t>(table.GetCount()), 0),
          kept_(static_cast<size_t>(table.GetCount()), false), zone_(static_cast<size_t>(table.GetCount()), false) {
        // Counted first, then filled: one list for all the elements, each element's run in it ascending.
        for (int round = 0; round < 2; ++round) {
            for (int32_t i = 0; i < zoneLists.GetCount(); ++i) {
                const CXIndexList& list = zoneLists.At(i);
                if (list.GetCount() == 0 || !ValidIndex(list.At(0), table))
                    continue;
                zone_[static_cast<size_t>(list.At(0))] = true;
                for (int32_t k = 1; k < list.GetCount(); ++k) {
                    if (!ValidIndex(list.At(k), table))
                        continue;
                    const size_t e = static_cast<size_t>(list.At(k));
                    if (round == 0)
                        ++listedStart_[e + 1];
                    else
                        listedBy_[static_cast<size_t>(next_[e]++)] = i;
                }
            }
            if (round == 0) {
                for (size_t e = 0; e + 1 < listedStart_.size(); ++e) {
                    listedStart_[e + 1] += listedStart_[e];
                    next_[e] = static_cast<size_t>(listedStart_[e]);
                }
                listedBy_.resize(static_cast<size_t>(listedStart_.back()));
            }
        }
        for (size_t e = 0; e < next_.size(); ++e)
            next_[e] = static_cast<size_t>(listedStart_[e]);
    }

    // Before a zone's split: the element's faces as a fresh build would leave them.
    void Build(CXSpaceRelGeom& element, int32_t e) {
        if (kept_[static_cast<size_t>(e)]) {
            kept_[static_cast<size_t>(e)] = false;
            if (element.facesBuilt) {
                ForgetUnsoundFaceChecks(element);
                return;
            }
        }
        element.BuildFaces();
    }

    // After the split of zone list `list`: released unless a zone list within the window lists the element too
    // (zones are released as before). With dropDone, an element that no later zone list lists is dropped from
    // the table when nothing after the splits reads it (all but walls and zones).
    void Release(CXSpaceRelGeomTable& table, int32_t e, int32_t list, bool keep, bool dropDone, bool wall) {
        CXSpaceRelGeom& element = table.At(e);
        const size_t i = static_cast<size_t>(e);
        const size_t end = static_cast<size_t>(listedStart_[i + 1]);
        size_t& next = next_[i];
        while (next < end && listedBy_[next] <= list)
            ++next;
        if (keep && !zone_[i] && next < end && listedBy_[next] <= list + kKeepWindow && element.facesBuilt) {
            kept_[i] = true;
            return;
        }
        if (dropDone && !zone_[i] && !wall && next == end)
            table.Drop(e);
        else
            element.ReleaseFaces();
    }

    // Gives back what is kept (after a split that stopped).
    void ReleaseAll(CXSpaceRelGeomTable& table) {
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i]) {
                table.At(static_cast<int32_t>(i)).ReleaseFaces();
                kept_[i] = false;
            }
    }

private:
    std::vector<int32_t> listedStart_;   // element -> where its run of listedBy_ starts (one entry more at the end)
    std::vector<int32_t> listedBy_;      // the zone lists that list each element, ascending, element by element
    std::vector<size_t> next_;           // the first of an element's zone lists not split yet (a place in listedBy_)
    std::vector<bool> kept_;      // faces kept by the last split for a later one
    std::vector<bool> zone_;      // the entry heads a zone list
};

bool SplitZone(CXIndexList& zoneList, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
               const CXBoundaryPassSettings& settings, CXBoundaryReport* report, WallReads* walls,
               KeptElementFaces* kept, int32_t listIndex) {
    if (zoneList.GetCount() == 0 || !ValidIndex(zoneList.At(0), table))
        return true;
    CXSpaceRelGeom& zone = table.At(zoneList.At(0));
    for (int32_t k = 1; k < zoneList.GetCount(); ++k)
        if (ValidIndex(zoneList.At(k), table)) {
            if (kept)
                kept->Build(table.At(zoneList.At(k)), zoneList.At(k));
            else
                table.At(zoneList.At(k)).BuildFaces();
        }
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
            if (walls) {
                if (!walls->Cut(zone, e, box.index, table.At(e), report))
                    continue;
            } else {
                CXWallOpenings wall;
                if (!settings.readWall(box.index, wall))
                    continue;
                CutWallOpenings(zone, table.At(e), wall, report);
            }
        }
        SplitByGeometry(zone, table.At(e), CXElemRef{box.type, box.index}, 0, 0, 0, report);
        Step(settings);
    }
    for (int32_t k = 1; k < zoneList.GetCount(); ++k)
        if (ValidIndex(zoneList.At(k), table)) {
            if (kept)
                kept->Release(table, zoneList.At(k), listIndex, ok, settings.releaseWritten,
                              zoneList.At(k) < boxes.GetCount() && boxes.At(zoneList.At(k)).type == kTypeWall);
            else
                table.At(zoneList.At(k)).ReleaseFaces();
        }
    return ok;
}

} // namespace

bool SplitByRelatedElements(CXIndexList& zoneList, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                            const CXBoundaryPassSettings& settings, CXBoundaryReport* report) {
    return SplitZone(zoneList, boxes, table, settings, report, nullptr, nullptr, -1);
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
    std::optional<WallReads> wallReads;
    if (settings.readWall)
        wallReads.emplace(settings.readWall, boxes, zoneLists);
    KeptElementFaces kept(table, zoneLists);
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled) ||
            !SplitZone(zoneLists.At(i), boxes, table, settings, report, wallReads ? &*wallReads : nullptr, &kept,
                       i)) {
            kept.ReleaseAll(table);
            return false;
        }
        Step(settings);
    }
    if (settings.releaseWritten) {
        // From here on the steps read the zones and, for the slab steps, the walls; the bodies of the other
        // elements (slabs, columns, beams, objects) have done their part and are given back now rather than
        // after the slab steps.
        std::vector<bool> isZone(static_cast<size_t>(table.GetCount()), false);
        for (int32_t i = 0; i < n; ++i)
            if (zoneOf(i))
                isZone[static_cast<size_t>(zoneLists.At(i).At(0))] = true;
        for (int32_t e = 0; e < table.GetCount() && e < boxes.GetCount(); ++e)
            if (!isZone[static_cast<size_t>(e)] && boxes.At(e).type != kTypeWall)
                table.Drop(e);
        Released(settings);
    }
    // Every pair of zones is a step of the progress; the pairs too far apart to share faces are passed over and
    // their steps taken together.
    std::vector<CXSpaceRelGeom*> zones(static_cast<size_t>(n));
    std::vector<int32_t> zonesAfter(static_cast<size_t>(n) + 1, 0);   // zone lists with a zone from i on
    for (int32_t i = n - 1; i >= 0; --i) {
        zones[static_cast<size_t>(i)] = zoneOf(i);
        zonesAfter[static_cast<size_t>(i)] = zonesAfter[static_cast<size_t>(i) + 1] + (zones[static_cast<size_t>(i)] ? 1 : 0);
    }
    const std::vector<std::vector<int32_t>> near = NearZones(zones, settings.spaceTolerance);
    for (int32_t a = 0; a < n; ++a) {
        CXSpaceRelGeom* zoneA = zones[static_cast<size_t>(a)];
        if (!zoneA)
            continue;
        int32_t passedOver = zonesAfter[static_cast<size_t>(a) + 1];
        for (int32_t b : near[static_cast<size_t>(a)]) {
            if (Cancelled(settings.cancelled))
                return false;
            CXSpaceRelGeom* zoneB = zones[static_cast<size_t>(b)];
            CXBeforeChange before;
            SplitByGeometry(*zoneA, *zoneB, CXElemRef{static_cast<int32_t>(zoneB->elemType),
                                                      static_cast<int32_t>(zoneB->elemIndex)},
                            settings.spaceTolerance - zoneA->distance1, 0, 0, report, &before);
            // B is split by A as it was before A's split (A itself when the split left it as it was).
            CXSpaceRelGeom& splitter = before.taken ? before.copy : *zoneA;
            SplitByGeometry(*zoneB, splitter, CXElemRef{static_cast<int32_t>(splitter.elemType),
                                                        static_cast<int32_t>(splitter.elemIndex)},
                            settings.spaceTolerance - zoneB->distance1, 0, 0, report);
            Step(settings);
            --passedOver;
        }
        Step(settings, passedOver);
        if (settings.writeVirtual)
            settings.writeVirtual(a);
    }
    const std::vector<std::vector<int32_t>> sharing = ZonesSharingElements(zones);
    for (int32_t a = 0; a < n; ++a) {
        CXSpaceRelGeom* zoneA = zones[static_cast<size_t>(a)];
        if (!zoneA)
            continue;
        for (int32_t b : sharing[static_cast<size_t>(a)]) {
            if (Cancelled(settings.cancelled))
                return false;
            PairElementFaces(*zoneA, zoneLists.At(a).At(0), *zones[static_cast<size_t>(b)], zoneLists.At(b).At(0),
                             report);
        }
        Step(settings, n - a - 1);
    }
    const CXWallIndex walls(boxes, table);
    for (int32_t i = 0; i < n; ++i)
        if (CXSpaceRelGeom* zone = zoneOf(i)) {
            SplitByWallFootprints(*zone, boxes, table, &walls);
            MarkCoveredFaces(*zone, boxes, table, &walls);
        }
    if (settings.releaseWritten) {
        std::vector<bool> isZone(static_cast<size_t>(table.GetCount()), false);
        for (int32_t i = 0; i < n; ++i)
            if (zoneOf(i))
                isZone[static_cast<size_t>(zoneLists.At(i).At(0))] = true;
        for (int32_t e = 0; e < table.GetCount(); ++e)
            if (!isZone[static_cast<size_t>(e)])
                table.Drop(e);
        Released(settings);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (CXSpaceRelGeom* zone = zoneOf(i))
            ResolveNarrowFaces(*zone);
        Step(settings);
    }
    // The zones are kept to the end, not dropped one by one as they are written: what the writing adds to the
    // heap would otherwise settle in the freed zones' memory in scattered pieces and keep it resident to the end
    // of the run, while a table given back after the last zone is freed in large runs that can be handed back.
    for (int32_t i = 0; i < n; ++i) {
        if (Cancelled(settings.cancelled))
            return false;
        if (CXSpaceRelGeom* zone = zoneOf(i); zone && settings.writeZone)
            settings.writeZone(i);
        Step(settings);
    }
    return true;
}

} // namespace spacebound
