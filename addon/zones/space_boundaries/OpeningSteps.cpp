/*
 * Turns each window or door of a wall into two upright faces, back to back at the opening, and
 * splits a zone's faces with them. BuildOpeningFaces finds the base point and directions, adds the
 * faces through one of two helpers, then derives the allowances and the box. The openings are
 * either built on the spot for one zone (CutWallOpenings) or built once and reused
 * (PrepareWallOpenings, then CutPreparedOpenings). Both ways clear the zone's secondary bodies
 * inside the box before they split, and pass over an opening that cannot be built.
 */
#include "zones/space_boundaries/OpeningSteps.h"

#include "geometry/GeoConstants.h"
#include "math/VecMath.h"

#include <cmath>
#include <map>

namespace spacebound {

using math::Cross;
using math::Dot;
using math::Normalized;

namespace {

const Vec3 kUp(0, 0, 1);

bool IsHorizontalVector(const Vec3& v) { return std::fabs(Dot(v, kUp)) <= kFlatTolerance; }

// Positive angles turn counterclockwise seen from above. The z of v is dropped, so a point made
// from the result takes its height from the point it is added to.
Vec3 RotateZ(const Vec3& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return Vec3(v.x * c - v.y * s, v.x * s + v.y * c, 0.0);
}

} // namespace

// Each rectangle runs up, across and down, counterclockwise as seen from the side n points to. For
// n = (0, 1, 0), r is (-1, 0, 0), and width 2 and height 1 give the offsets (-1, 0, 0), (-1, 0,
// 1), (1, 0, 1), (1, 0, 0) from s. The normals must be horizontal and of unit length, or the width
// comes out wrong.
bool AddOpeningRectangles(const Vec3& s, const Vec3& p, double width, double height, const Vec3& q,
                          geo::CXBrep* body) {
    if (!body)
        return false;
    // One point and one loop list for both rectangles, kept from call to call (a static: the body copies them,
    // and the pass adds one opening at a time), so that their pages stay.
    static geo::PointList points;
    static geo::IndexList loops;
    for (const Vec3& n : {p, q}) {
        const Vec3 r = Cross(kUp, n);
        points.Truncate(0);
        Vec3 corner = s + r * (width / 2);
        points.Push(corner);
        corner = corner + kUp * height;
        points.Push(corner);
        corner = corner - r * width;
        points.Push(corner);
        corner = corner - kUp * height;
        points.Push(corner);
        loops.Truncate(0);
        for (int32_t k = 0; k < 4; ++k)
            loops.Push(k);
        loops.Push(-2);
        int32_t face = -1;
        if (!body->AddFaceWithLoops(points, loops, face))
            return false;
    }
    return true;
}

bool AddOpeningOutlineFaces(const geo::PointList& outline, const Vec3& l, const Vec3& F, const Vec3& p,
                            const Vec3& q, geo::CXBrep* body) {
    if (!body || outline.GetCount() <= 2 || !IsHorizontalVector(l) || !IsHorizontalVector(p) ||
        !IsHorizontalVector(q))
        return false;
    int32_t count = outline.GetCount();
    if ((outline.At(count - 1) - outline.At(0)).Length() <= kFlatTolerance) {
        // Three points with the last repeating the first leave only two corners, which bound no
        // face.
        if (count < 4)
            return false;
        --count;   // the closing point repeats the first
    }
    for (const Vec3& n : {p, q}) {
        // A normal against l is negated for the frame, so both faces lay the outline out from l's
        // side and it is not mirrored. Taking the points backwards (3, 2, 1, 0 for four) then
        // turns that face round toward n.
        const bool reversed = Dot(l, n) < 0;
        const Vec3 axis = reversed ? -n : n;
        const Vec3 ref = reversed ? -Cross(kUp, Normalized(n)) : Cross(kUp, Normalized(n));
        const geo::LocalTran place = geo::TranFromPlacement(F, axis, ref);
        geo::PointList points;
        for (int32_t k = 0; k < count; ++k)
            points.Push(place.TransformPoint(outline.At(reversed ? count - 1 - k : k)));
        int32_t face = -1;
        if (!body->AddFace(points, face))
            return false;
    }
    return true;
}

// The outputs are written only once both faces are in. After a false return, opening may already
// hold one face, so callers must discard it.
bool BuildOpeningFaces(CXSpaceRelGeom& wallGeometry, const CXWallData& wall, double centrePosition, double sill,
                       double width, double height, CXSpaceRelGeom& opening, double* distanceAllowance,
                       double* angleAllowance, geo::LocalTran* placement, Vec3* size) {
    if (!distanceAllowance || !angleAllowance || !placement || !size)
        return false;
    const bool curved = std::fabs(wall.arcAngle) > kFlatTolerance;
    Vec3 s, l, h;
    double length = 0.0, sagitta = 0.0;
    if (!curved) {
        const Vec3 run(wall.end.x - wall.start.x, wall.end.y - wall.start.y, 0.0);
        length = run.Length();
        h = Normalized(run);
        s = wall.start + h * centrePosition;
        l = Cross(kUp, h);
    } else {
        Vec3 centre;
        if (!math::ArcCenter(wall.start, wall.end, wall.arcAngle, centre))
            return false;
        const Vec3 d = wall.start - centre;
        // The length keeps the sign of the angle, so the test below refuses negative arcs as well
        // as tiny ones.
        length = d.Length() * wall.arcAngle;
        if (length < kFlatTolerance)
            return false;
        // The angle comes to centrePosition divided by the radius: with radius 5 and arc angle 0.8
        // the length is 4, and a centre at 2 turns by 0.4.
        const Vec3 rotated = RotateZ(d, centrePosition * wall.arcAngle / length);
        s = centre + rotated;
        l = Normalized(rotated);
        // rotated points away from the arc's centre, but the left of a counterclockwise arc is
        // toward it.
        if (wall.arcAngle > 0)
            l = -l;
        h = Cross(l, kUp);
        // Rise of the arc over the opening's chord: width 1 on radius 5 gives a half angle of 0.1
        // and about 0.025.
        sagitta = (1 - std::cos(width / length * wall.arcAngle / 2)) * d.Length();
    }
    s = s - l * wall.refOffset - l * (wall.thickness / 2) + Vec3(0, 0, sill);
    // Kept before the taper shift, because the box below applies a shift of its own.
    const Vec3 axisPoint = s;
    // Must come before the divisions by length that follow.
    if (length < kFlatTolerance)
        return false;
    const double diff = wall.endThickness - wall.thickness;
    // The axis moves by half the thickness gained up to the opening's centre: from 0.2 to 0.4,
    // halfway along, that is 0.05.
    const Vec3 taper = l * (centrePosition / length * diff / 2);
    s = wall.flipped ? s - taper : s + taper;

    Vec3 p = l, q = -l;
    if (std::fabs(wall.thickness - wall.endThickness) >= kFlatTolerance) {
        // Only one side of a tapered wall slants. p stays square to the wall's direction and q
        // leans by the thickness change over the length; flipped swaps the sides.
        const Vec3 slant = h * (wall.thickness - wall.endThickness);
        if (wall.flipped) {
            p = l;
            q = Normalized(-l * length + slant);
        } else {
            p = -l;
            q = Normalized(l * length + slant);
        }
    }

    const Vec3 F = s + kUp * (height / 2);
    // The same direction AddOpeningOutlineFaces uses as reference for a face toward l, so the
    // outline is fitted and placed in matching axes.
    const Vec3 u = Normalized(Cross(kUp, l));
    geo::PointList outline;
    const bool fitted = wallGeometry.FitOpening(F, l, u, width, height, outline, wall.start, wall.end,
                                                wall.arcAngle, wall.thickness);
    const bool added = fitted ? AddOpeningOutlineFaces(outline, l, F, p, q, &opening)
                              : AddOpeningRectangles(s, p, width, height, q, &opening);
    if (!added)
        return false;

    *distanceAllowance = (centrePosition * diff / length + wall.thickness) / 2 + sagitta;
    *angleAllowance = curved ? std::fabs(width / length * wall.arcAngle / 2) : 0.0;
    // Thickness change at the opening's thicker edge, so the box covers its whole width. From 0.2
    // to 0.4 over 4, with centre 2 and width 1, the far edge at 2.5 gives 0.125; a thinning wall
    // uses the near edge.
    const double k = diff < 0 ? diff * (centrePosition - width / 2) / length
                              : diff * (centrePosition + width / 2) / length;
    Vec3 origin = axisPoint + kUp * (height / 2);
    origin = wall.flipped ? origin - l * (k / 2) : origin + l * (k / 2);
    *placement = geo::TranFromPlacement(origin, kUp, h);
    *size = curved ? Vec3(width * kArcOpeningWidthFactor, (k + wall.thickness) * 2, height)
                   : Vec3(width, wall.thickness + k, height);
    return true;
}

void ClearBodiesInBox(CXSpaceRelGeom& zone, const geo::LocalTran& placement, const Vec3& size) {
    // Only faces of bodies other than the main one are emptied: a zone of one body (nearly every zone) keeps all
    // its faces whatever lies in the box, and is not tested face by face.
    bool otherBodies = false;
    for (int32_t i = 0; i < zone.GetFaceCount() && !otherBodies; ++i) {
        geo::CXFace3D* face = nullptr;
        otherBodies = zone.GetFace(i, &face) && face->bodyIndex != 0;
    }
    if (!otherBodies)
        return;
    // The box test itself takes half of each size plus the flatness tolerance.
    const Vec3 extents = size;
    std::map<int32_t, int32_t> insidePerBody;
    int32_t inside = 0;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* face = nullptr;
        bool in = false;
        if (!zone.GetFace(i, &face) || !face->hasPlane || !face->IsInsideBox(placement, extents, in) || !in)
            continue;
        ++insidePerBody[face->bodyIndex];
        ++inside;
    }
    // Faces of body 0 count here too, so one of its faces and one of another body are enough.
    if (inside < 2)
        return;
    // One face inside condemns its whole body: faces of that body outside the box are reset as
    // well.
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* face = nullptr;
        if (zone.GetFace(i, &face) && face->bodyIndex != 0 && insidePerBody.count(face->bodyIndex))
            face->Reset();
    }
}

void PrepareWallOpenings(CXSpaceRelGeom& wallGeometry, const CXWallOpenings& wall, CXPreparedOpenings& out) {
    out.openings.clear();
    out.openings.reserve(wall.openings.size());
    out.complete = wall.complete;
    for (const CXOpeningData& item : wall.openings) {
        CXPreparedOpening& made = out.openings.emplace_back();
        // position is the near edge, so half the width is added: 1.0 with width 0.9 gives a centre
        // of 1.45. A refused opening is dropped without changing complete.
        if (!BuildOpeningFaces(wallGeometry, wall.wall, item.position + item.width / 2, item.sill, item.width,
                               item.height, made.geometry, &made.distanceAllowance, &made.angleAllowance,
                               &made.placement, &made.size)) {
            out.openings.pop_back();
            continue;
        }
        made.element = CXElemRef{item.type, item.index};
        made.geometry.BuildFaces();
        // The box's inverse is made here once: every zone face the zones test against the box would otherwise
        // make it again on a copy.
        made.placement.ComputeInverse();
    }
}

void ForgetUnsoundFaceChecks(CXSpaceRelGeom& geometry) {
    if (!geometry.facesBuilt)
        return;
    for (int32_t f = 0; f < geometry.GetFaceCount(); ++f) {
        geo::CXFace3D& face = geometry.faces.At(f);
        // A check not yet made counts as unsound, as does a normal too short to give a direction.
        const bool sound = face.areaValid && face.simpleValid && face.simple &&
                           face.areaNormal.Length() >= geo::kFaceNormalEps;
        if (!sound) {
            face.boxValid = face.areaValid = face.convexValid = face.simpleValid = false;
            face.cornersValid = false;
        }
    }
}

bool CutPreparedOpenings(CXSpaceRelGeom& zone, CXPreparedOpenings& prepared, CXBoundaryReport* report) {
    for (CXPreparedOpening& opening : prepared.openings) {
        // Needed before every split, since the previous zone's split may have left cached results
        // on these shared faces.
        ForgetUnsoundFaceChecks(opening.geometry);
        if (opening.size.Length() > kFlatTolerance)
            ClearBodiesInBox(zone, opening.placement, opening.size);
        SplitByGeometry(zone, opening.geometry, opening.element, opening.distanceAllowance, 0.0,
                        opening.angleAllowance, report);
    }
    return prepared.complete;
}

bool CutWallOpenings(CXSpaceRelGeom& zone, CXSpaceRelGeom& wallGeometry, const CXWallOpenings& wall,
                     CXBoundaryReport* report) {
    for (const CXOpeningData& item : wall.openings) {
        CXSpaceRelGeom opening(kDefaultAngle, kDefaultDistance, kDefaultDistance);
        double distanceAllowance = 0.0, angleAllowance = 0.0;
        geo::LocalTran placement;
        Vec3 size;
        if (!BuildOpeningFaces(wallGeometry, wall.wall, item.position + item.width / 2, item.sill, item.width,
                               item.height, opening, &distanceAllowance, &angleAllowance, &placement, &size))
            continue;
        if (size.Length() > kFlatTolerance)
            ClearBodiesInBox(zone, placement, size);
        SplitByGeometry(zone, opening, CXElemRef{item.type, item.index}, distanceAllowance, 0.0, angleAllowance,
                        report);
    }
    return wall.complete;
}

} // namespace spacebound
