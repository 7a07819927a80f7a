/*
 * Matches facets of curved zones to walls and to other zones by comparing outline arcs instead of
 * planes. FindArcFaces does the geometric search for both uses: the wall steps assign the faces it
 * finds and then cut openings out of them, while the zone steps mark them internal. Results are
 * kept in the zone's face records, which later calls read to skip faces already taken, so the
 * order of the walls matters. Cutting replaces and appends faces, so face pointers must not be
 * held across it.
 */
#include "zones/space_boundaries/CurvedSteps.h"

#include "math/VecMath.h"

#include <cmath>

namespace spacebound {

namespace {

const Vec3 kUp(0, 0, 1);
constexpr double kTwoPi = 6.283185307179586;

struct Arc {
    Vec3 start;
    Vec3 end;
    double sweep = 0.0;
    Vec3 centre;
};

// The last outline point's arc runs back to the first point. A negative angle means the arc is
// drawn clockwise, so its ends are swapped to make every arc here run counter-clockwise. Edges
// that are nearly straight, or for which no centre is found, are left out.
std::vector<Arc> OutlineArcs(const CXSpaceRelGeom& g) {
    std::vector<Arc> arcs;
    const int32_t n = g.outline.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const CXOutlinePoint& a = g.outline.At(i);
        if (std::fabs(a.arcAngle) <= kFlatTolerance)
            continue;
        const Vec3& b = g.outline.At(i + 1 < n ? i + 1 : 0).point;
        Vec3 centre;
        if (!math::ArcCenter(a.point, b, a.arcAngle, centre))
            continue;
        Arc arc;
        arc.start = a.arcAngle > 0 ? a.point : b;
        arc.end = a.arcAngle > 0 ? b : a.point;
        arc.sweep = std::fabs(a.arcAngle);
        arc.centre = centre;
        arcs.push_back(arc);
    }
    return arcs;
}

double PlanDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

// Compares each arc of self with each arc of other in plan. A face that qualifies under more than
// one pair of arcs is listed more than once, so callers should do only work on it that can be
// repeated.
bool FindArcFaces(CXSpaceRelGeom& self, const CXSpaceRelGeom& other, std::vector<int32_t>* out,
                  double radiusTolerance, bool skipAssigned, bool skipInternal) {
    if (!self.hasArcs || !other.hasArcs)
        return false;
    bool found = false;
    const std::vector<Arc> mine = OutlineArcs(self), theirs = OutlineArcs(other);
    for (const Arc& a : mine) {
        const double radius = PlanDistance(a.start, a.centre);
        for (const Arc& b : theirs) {
            // The centres must coincide first, which is why the second arc's radius can be
            // measured from the first arc's centre.
            if (PlanDistance(a.centre, b.centre) >= kFlatTolerance ||
                std::fabs(radius - PlanDistance(b.start, a.centre)) >= radiusTolerance)
                continue;
            // The frame's x axis points at the first arc's start, so that arc begins at angle 0
            // and only its end and the other arc need angles.
            const Vec3 x(a.start.x - a.centre.x, a.start.y - a.centre.y, 0.0);
            geo::LocalTran local = geo::TranFromPlacement(Vec3(a.centre.x, a.centre.y, 0.0), kUp, x);
            auto angleOf = [&](const Vec3& p) {
                Vec3 q;
                local.InverseTransformPoint(Vec3(p.x, p.y, 0.0), &q);
                return math::SafeAtan2(q.y, q.x);
            };
            // Angles past half a turn come back negative and are unwrapped in this order: own end,
            // other start, other end. With an own arc of 0 to 270 degrees and another from 200 to
            // 300, the raw values -90, -160 and -60 become 270, 200 and 300, and the common range
            // is 200 to 270. A start just before 0, such as -30 against an own end of 90, stays
            // negative and is clipped to 0.
            double ea = angleOf(a.end), sb = angleOf(b.start), eb = angleOf(b.end);
            if (ea < 0)
                ea += kTwoPi;
            if (sb < 0 && sb + kTwoPi < ea)
                sb += kTwoPi;
            if (sb > eb)
                eb += kTwoPi;
            if (ea < sb || eb <= 0)
                continue;
            const double from = std::max(sb, 0.0), to = std::min(eb, ea);
            for (int32_t j = 0; j < self.GetFaceCount(); ++j) {
                // A face without a record counts as neither assigned nor internal, so the skips
                // let it through.
                const bool hasRecord = j < self.records.GetCount();
                if (skipAssigned && hasRecord && self.records.At(j).elemIndex != 0)
                    continue;
                if (skipInternal && hasRecord && self.records.At(j).state == kStateInternal)
                    continue;
                geo::CXFace3D* face = nullptr;
                Vec3 n;
                // Only planar, vertical facets can belong to the cylinder; floors and ceilings
                // drop out here.
                if (!self.GetFace(j, &face) || !face->GetNormalIfPlanar(&n) ||
                    std::fabs(math::Dot(n, kUp)) > kFlatTolerance)
                    continue;
                if (face->IsInsideSector(local, radius, from, to, radiusTolerance, radiusTolerance) && out)
                    out->push_back(j);
            }
            // Set for the pair of arcs, even when no face lies on it; a caller that needs faces
            // must look at the list.
            found = true;
        }
    }
    return found;
}

bool CutArcOpening(CXSpaceRelGeom& zone, const CXElemRef& wallRef, const Vec3& start, const Vec3& centre,
                   const CXOpeningData& opening) {
    const double radius = (start - centre).Length();
    if (radius < kFlatTolerance)
        return false;
    // Lengths along the arc become angles by dividing by the radius: with radius 5, position 2 and
    // width 1 the middle is at 0.5 and the half width is 0.1, so the window spans 0.4 to 0.6
    // radians from start.
    const double centreAngle = (opening.width / 2 + opening.position) / radius;
    const double halfAngle = opening.width / 2 / radius;
    const double bottom = start.z + opening.sill;
    bool cut = false;
    // The count is read anew on each turn, so pieces appended below are visited too. Those given
    // to the opening fail the wall test; those left to the wall are tried again and stay whole if
    // the band takes nothing from them.
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        if (i >= zone.records.GetCount())
            break;
        const CXBoundaryRec record = zone.records.At(i);
        if (!record.curved || record.elemType != wallRef.type || record.elemIndex != wallRef.index)
            continue;
        geo::CXFace3D* face = nullptr;
        if (!zone.GetFace(i, &face) || !face->ComputeBoxCorners())
            continue;
        CXPieceList inside, outside;
        if (!face->SplitByArcBand(centre, start, centreAngle, halfAngle, bottom, opening.height, inside, outside) ||
            inside.GetCount() == 0)
            continue;
        // Copies first: the face's storage is replaced below.
        auto assign = [&](int32_t index, const CXElemRef& ref) {
            CXBoundaryRec& r = zone.records.At(index);
            r.elemType = ref.type;
            r.elemIndex = ref.index;
            r.curved = true;
        };
        const CXElemRef openingRef{opening.type, opening.index};
        // The first inside piece takes over the face's own place, so existing face indices stay
        // valid; the other pieces go to the end.
        zone.SetFace(i, inside.At(0));
        assign(i, openingRef);
        for (int32_t k = 1; k < inside.GetCount(); ++k) {
            int32_t index = -1;
            if (zone.AddFace(inside.At(k), &index) && zone.CopyFaceElement(i, index))
                assign(index, openingRef);
        }
        for (int32_t k = 0; k < outside.GetCount(); ++k) {
            int32_t index = -1;
            // Face i already names the opening by now, so the copied record does too, and assign
            // must put the wall back.
            if (zone.AddFace(outside.At(k), &index) && zone.CopyFaceElement(i, index))
                assign(index, wallRef);
        }
        cut = true;
    }
    return cut;
}

void MatchCurvedWall(CXSpaceRelGeom& zone, const CXSpaceRelGeom& wallGeometry, const CXElemRef& wallRef,
                     const WallReader& readWall) {
    if (!zone.hasArcs || wallRef.type != kTypeWall)
        return;
    std::vector<int32_t> faces;
    // Faces already assigned or internal are skipped, so an earlier wall in the list keeps what it
    // took.
    FindArcFaces(zone, wallGeometry, &faces, kWallArcRadiusTolerance, true, true);
    if (faces.empty())
        return;
    for (int32_t j : faces) {
        // Assignment comes before the cutting because CutArcOpening finds its faces by this wall
        // reference and the curved mark. If the wall cannot be read, the faces stay with the wall
        // uncut.
        zone.SetFaceElement(j, wallRef);
        zone.records.At(j).curved = true;
    }
    CXWallOpenings wall;
    if (!readWall || !readWall(wallRef.index, wall))
        return;
    Vec3 centre;
    if (!math::ArcCenter(wall.wall.start, wall.wall.end, wall.wall.arcAngle, centre))
        return;
    // An opening's window is measured counter-clockwise from the point it is cut from, while its position runs
    // along the wall from the wall's start: a wall drawn clockwise is cut from its end, with the position taken
    // from that end, or its openings would be looked for off the wall.
    const bool clockwise = wall.wall.arcAngle < 0;
    const Vec3& from = clockwise ? wall.wall.end : wall.wall.start;
    const double arcLength = PlanDistance(wall.wall.start, centre) * std::fabs(wall.wall.arcAngle);
    for (CXOpeningData opening : wall.openings) {
        // On an arc 10 long, an opening at position 2 with width 1 covers 2 to 3 from the start,
        // which is 7 to 8 from the end, so its position becomes 7. The loop variable is a copy, so
        // the wall's data keeps its own position.
        if (clockwise)
            opening.position = arcLength - opening.position - opening.width;
        CutArcOpening(zone, wallRef, from, centre, opening);
    }
}

// A place in the zone's list indexes both the boxes and the table, so the two must stay in step.
// True means only that the zone has arcs, not that a wall matched.
bool MatchCurvedWalls(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                      const CXIndexList& zoneList, const WallReader& readWall) {
    if (!zone.hasArcs)
        return false;
    for (int32_t k = 0; k < zoneList.GetCount(); ++k) {
        const int32_t e = zoneList.At(k);
        if (e < 0 || e >= boxes.GetCount() || e >= table.GetCount())
            continue;
        const CXElemBox& box = boxes.At(e);
        if (box.type == kTypeWall && table.At(e).hasArcs)
            MatchCurvedWall(zone, table.At(e), CXElemRef{box.type, box.index}, readWall);
    }
    return true;
}

bool MarkSharedArcFaces(CXSpaceRelGeom& zone, const CXSpaceRelGeom& other) {
    if (!zone.hasArcs)
        return false;
    std::vector<int32_t> faces;
    // Assigned faces are not skipped here: a face already given to a wall still becomes internal
    // when another zone shares its arc.
    FindArcFaces(zone, other, &faces, kZoneArcRadiusTolerance, false, true);
    for (int32_t j : faces)
        if (j < zone.records.GetCount())
            zone.records.At(j).state = kStateInternal;
    return true;
}

bool MatchCurvedZones(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table) {
    if (!zone.hasArcs)
        return false;
    const CXElemBox* own = nullptr;
    for (int32_t k = 0; k < boxes.GetCount() && !own; ++k)
        if (boxes.At(k).type == kTypeZone && boxes.At(k).index == static_cast<int32_t>(zone.elemIndex))
            own = &boxes.At(k);
    if (!own)
        return false;
    for (int32_t k = 0; k < boxes.GetCount() && k < table.GetCount(); ++k) {
        const CXElemBox& box = boxes.At(k);
        // Zones that only touch in height are still compared: with this zone at 0 to 3 and another
        // at 3 to 6, neither test excludes it.
        if (box.type != kTypeZone || box.index == own->index || box.min.z > own->max.z || box.max.z < own->min.z)
            continue;
        if (table.At(k).hasArcs)
            MarkSharedArcFaces(zone, table.At(k));
    }
    return true;
}

} // namespace spacebound
