// Extrusion queries and comparison: axes, heights, profile normals, the simple-shape tests, boxes, the point
// containment test, the plan footprint, the comparison of two extrusions and the contour changes.
#include "geometry/CXExtruded.h"

#include "shell/ElemTable.h"

#include <cmath>

namespace geo {

// A profile point passes first through the extrusion's own placement (origin, axis, refDirection)
// and then through objectTran.
LocalTran CXExtruded::GetSolidTran() const {
    LocalTran out;
    objectTran.Multiply(out, TranFromPlacement(origin, axis, refDirection));
    return out;
}

// Uses direction as stored, without objectTran: a depth of 4 swept at 60 degrees to the z axis
// gives 4 * 0.5 = 2. A downward sweep counts the same as an upward one.
double CXExtruded::GetVerticalHeight() const { return std::fabs(Dot(Normalized(direction), kZAxis)) * depth; }

// Divides the vertical height by the cosine between the solid's z axis and the vertical: a height
// of 3 at a cosine of 0.5 gives 6. A level axis would mean dividing by almost zero, so the height
// is then returned undivided.
double CXExtruded::GetUprightThickness() const {
    const double cosine = std::fabs(Normalized(GetSolidTran().TransformVector(kZAxis)).z);
    return cosine > kGeomEps ? GetVerticalHeight() / cosine : GetVerticalHeight();
}

// origin is held in object coordinates, so v is turned into them first; normalizing keeps the
// length of v out of the result. If the inverse transform fails, v is used as it stands.
double CXExtruded::GetOriginOffsetAlong(const Vec3& v) const {
    LocalTran object = objectTran;
    Vec3 local;
    if (!object.InverseTransformVector(v, &local))
        local = v;
    return Dot(Normalized(local), origin);
}

// Opposite vectors count as parallel too. The product is not normalized, so the tolerance is only
// meaningful for a v of about unit length, and a zero v passes.
bool CXExtruded::IsDirectionParallel(const Vec3& v) const {
    return Length(Cross(GetSolidTran().TransformVector(direction), v)) < kGeomEps;
}

// Adds up the cross products of successive edges. Making each z positive keeps the corners of a
// flat outline from cancelling, whichever way it turns: a unit square gives (0, 0, 1) twice and so
// the normal (0, 0, 1), clockwise or not. Fewer than three points, or points on one line, give
// false and leave out untouched.
bool CXExtruded::GetProfileNormal(Vec3& out) const {
    const int32_t n = outer.Points.GetCount();
    if (n < 3)
        return false;
    Vec3 sum;
    for (int32_t a = 1; a <= n - 2; ++a) {
        Vec3 term = Cross(outer.Points.At(a) - outer.Points.At(a - 1), outer.Points.At(a + 1) - outer.Points.At(a));
        term.z = std::fabs(term.z);
        sum += term;
    }
    if (Length(sum) < kGeomEps)
        return false;
    out = Normalized(sum);
    return true;
}

// No transformation is applied, so v must be in the coordinates the outline currently stands in. A
// profile without a normal is parallel to nothing.
bool CXExtruded::IsProfileNormalParallel(const Vec3& v) const {
    Vec3 n;
    return GetProfileNormal(n) && Length(Cross(n, v)) < kGeomEps;
}

bool CXExtruded::IsRectangle() {
    return holes.GetCount() == 0 && outer.GetRectangleParams(nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool CXExtruded::IsCircle() { return holes.GetCount() == 0 && outer.GetCircleParams(nullptr, nullptr); }

bool CXExtruded::IsVerticalSimpleColumn() {
    return (IsRectangle() || IsCircle()) && IsProfileNormalParallel(kZAxis) && std::fabs(direction.x) < kGeomEps;
}

bool CXExtruded::CheckBeamAxis() {
    Vec3 normal, x;
    if (!outer.GetRectangleParams(nullptr, nullptr, nullptr, &normal, &x))
        return false;
    const Vec3 y = Normalized(Cross(normal, x));
    x = Normalized(x);
    if (std::fabs(Dot(x, kZAxis)) > kGeomEps)
        return false;
    // With x level, y has to be upright or level as well; a rectangle leaning in between fails.
    // For normal (0, 1, 0) and x (1, 0, 0), y is (0, 0, -1), which counts as vertical because its
    // sign does not matter here.
    const bool yVertical = Length(Cross(y, kZAxis)) <= kGeomEps;
    const bool yHorizontal = std::fabs(Dot(y, kZAxis)) <= kGeomEps;
    return (yVertical || yHorizontal) && std::fabs(direction.y) < kGeomEps;
}

// The box is in object coordinates: the extrusion's placement is applied, objectTran is not. Both
// outputs are written only on success.
bool CXExtruded::GetBoundingBox(Vec3* minimum, Vec3* size) const {
    Vec3 m, s;
    if (!minimum || !size || !outer.GetExtent(&m, &s))
        return false;
    // Every corner of the profile's extent at both ends of the sweep: a turned or tilted extrusion system moves
    // each of them to a different side of the box.
    const Vec3 sweep = direction * depth;
    const Vec3 acrossX{s.x, 0, 0}, acrossY{0, s.y, 0};
    const Vec3 corners[] = {m,         m + acrossX,         m + acrossY,         m + s,
                            m + sweep, m + acrossX + sweep, m + acrossY + sweep, m + s + sweep};
    const LocalTran system = TranFromPlacement(origin, axis, refDirection);
    Vec3 lo = system.TransformPoint(corners[0]), hi = lo;
    for (const Vec3& c : corners)
        MinMax(system.TransformPoint(c), lo, hi);
    *minimum = lo;
    *size = hi - lo;
    return true;
}

bool CXExtruded::GetHoleBox(int32_t i, Vec3* minimum, Vec3* size) const {
    if (!minimum || !size || i < 0 || i >= holes.GetCount())
        return false;
    Vec3 m, s;
    if (!holes.GetContour(i).GetExtent(&m, &s))
        return false;
    // The box goes with the hole's opening, which stands in the element's own coordinates: its solid starts at
    // the extrusion's origin there, not at the level the element's placement gives it.
    m.z = origin.z;
    // The full depth is taken upright whatever direction says: an origin.z of 1 and a depth of 3
    // give a box from 1 to 4.
    s.z = depth;
    *minimum = m;
    *size = s;
    return true;
}

// Treats the solid as an upright prism over the outline in object coordinates; direction plays no
// part. The tolerance widens the outline only, not the range of heights.
bool CXExtruded::TestPoint(const Vec3& point, double tolerance) {
    LocalTran object = objectTran;
    Vec3 p;
    if (!object.InverseTransformPoint(point, &p))
        return false;
    // The bottom face counts as inside, the top face and the last tolerance below it as outside.
    if (p.z < startOffset - kGeomEps || p.z > startOffset + depth - kGeomEps)
        return false;
    if (!extentValid) {
        Vec3 size;
        if (!outer.GetExtent(&extentMin, &size))
            return false;
        extentMax = extentMin + size;
        extentMin.z = extentMax.z = 0;
    }
    // The height is settled by now, so what remains is a test in plan; the extent turns away far
    // points before the outline itself is examined.
    p.z = 0;
    if (p.x < extentMin.x - tolerance || p.x > extentMax.x + tolerance || p.y < extentMin.y - tolerance ||
        p.y > extentMax.y + tolerance)
        return false;
    return outer.ContainsPoint(p, tolerance);
}

// Returns two opposite corners rather than a corner and a size as GetBoundingBox does, in the
// coordinates in which TestPoint takes its point.
bool CXExtruded::GetTestBox(double tolerance, Vec3* minimum, Vec3* maximum) const {
    Vec3 m, s;
    if (!minimum || !maximum || !outer.GetExtent(&m, &s))
        return false;
    // The solid TestPoint accepts, in object coordinates, widened by a little more than its own rounding so
    // that no point it takes falls outside through the transform.
    const double slack = tolerance + kGeomEps;
    const Vec3 lo(m.x - slack, m.y - slack, startOffset - 2 * kGeomEps);
    const Vec3 hi(m.x + s.x + slack, m.y + s.y + slack, startOffset + depth + kGeomEps);
    const Vec3 corners[] = {lo, Vec3(hi.x, lo.y, lo.z), Vec3(lo.x, hi.y, lo.z), Vec3(hi.x, hi.y, lo.z),
                            Vec3(lo.x, lo.y, hi.z), Vec3(hi.x, lo.y, hi.z), Vec3(lo.x, hi.y, hi.z), hi};
    Vec3 a = objectTran.TransformPoint(corners[0]), b = a;
    for (const Vec3& c : corners)
        MinMax(objectTran.TransformPoint(c), a, b);
    const Vec3 margin(kGeomEps, kGeomEps, kGeomEps);
    *minimum = a - margin;
    *maximum = b + margin;
    return true;
}

// Appends to out without clearing it. A flat profile swept upright is its own footprint, arcs
// included, so only the heights are dropped.
bool CXExtruded::GetFootprint(CurveEvaluator& out) const {
    if (IsProfileNormalParallel(kZAxis) && IsDirectionParallel(kZAxis)) {
        for (int32_t k = 0; k < outer.Points.GetCount(); ++k) {
            Vec3 p = outer.Points.At(k);
            p.z = 0;
            out.AddPoint(p);
        }
        for (int32_t k = 0; k < outer.Arcs.GetCount(); ++k)
            out.AddArc(outer.Arcs.At(k));
        return true;
    }
    Vec3 n;
    if (!GetProfileNormal(n))
        return false;
    // A vertical profile swept along its normal: its horizontal extent swept by the depth.
    if (std::fabs(Length(Cross(n, kZAxis)) - 1.0) <= kGeomEps && Length(Cross(direction, n)) < kGeomEps) {
        // In this system x runs along the sweep and y horizontally across it, so the extent's y
        // range is the width of the footprint.
        const LocalTran t = TranFromPlacement(objectTran.origin, kZAxis, n);
        CurveEvaluator copy = outer;
        copy.InverseTransform(t);
        Vec3 m, s;
        if (!copy.GetExtent(&m, &s))
            return true;
        const Vec3 b = Cross(kZAxis, n), base = objectTran.origin;
        // With n = (1, 0, 0), the base at zero, a width from 0 to 2 and a depth of 5, the points
        // are (0, 2), (0, 0), (5, 0), (5, 2) and again (0, 2) to close the outline.
        const Vec3 c1 = base + n * (m.x + s.x) + b * (m.y + s.y), c2 = base + n * m.x + b * m.y;
        for (const Vec3& p : {c1, c2, c2 + n * depth, c1 + n * depth, c1})
            out.AddPoint(p);
    }
    // Other shapes also end here with nothing added, so true alone does not tell that out received
    // points.
    return true;
}

namespace {

// Works on a copy, so comparing leaves the extrusions' contours as they are.
CurveEvaluator InObject(const CurveEvaluator& contour, const LocalTran& object) {
    CurveEvaluator copy = contour;
    copy.InverseTransform(object);
    return copy;
}

} // namespace

// Two equal columns standing 5 apart give 2: each contour is taken back through its own
// objectTran, so only the final comparison of the transformations sees the distance. Holes are
// matched by index; the same holes in another order give 3. Cut planes and startOffset are not
// compared.
int32_t CXExtruded::Compare(const CXExtruded& other, LocalTran* relative) const {
    constexpr int32_t kSame = 1, kMoved = 2, kDifferent = 3;
    if (std::fabs(depth - other.depth) > kGeomEps || !IsNear(direction, other.direction, kCoordEps))
        return kDifferent;
    if (InObject(outer, objectTran).IsDifferent(InObject(other.outer, other.objectTran)))
        return kDifferent;
    // The counts must agree before the loops below, which index the other's lists by this one's
    // counts.
    const int32_t holeCount = holes.GetCount();
    if (holeCount != other.holes.GetCount() || holeVectors.GetCount() != other.holeVectors.GetCount())
        return kDifferent;
    for (int32_t k = 0; k < holeVectors.GetCount(); ++k)
        if (IsDifferent(holeVectors.GetVector(k), other.holeVectors.GetVector(k)))
            return kDifferent;
    for (int32_t k = 0; k < holeCount; ++k)
        if (InObject(holes.GetContour(k), objectTran).IsDifferent(InObject(other.holes.GetContour(k), other.objectTran)))
            return kDifferent;
    if (!objectTran.IsDifferent(other.objectTran))
        return kSame;
    // Written only for a moved extrusion; with the results 1 and 3 the caller's value stays.
    if (relative) {
        LocalPlace place;
        objectTran.ToLocalPlace(place);
        other.objectTran.MultiplyInversePlacement(*relative, &place);
    }
    return kMoved;
}

// Moves the contours in place and leaves origin, axis and objectTran as they were, so a second
// call would move them again.
void CXExtruded::PlaceProfiles() {
    const LocalTran solid = GetSolidTran();
    outer.Transform(solid);
    for (int32_t k = 0; k < holes.GetCount(); ++k)
        holes.GetContour(k).Transform(solid);
}

// Outline and holes move together, since they must stay in one coordinate system.
void CXExtruded::InverseTransformContours(const LocalTran& tran) {
    outer.InverseTransform(tran);
    for (int32_t k = 0; k < holes.GetCount(); ++k)
        holes.GetContour(k).InverseTransform(tran);
}

// fillIndex changes even when writing the parameter fails; the result speaks only for the
// parameter.
bool CXExtruded::SetSectFill(ElemTable& table, RecordIndex i, int16_t fill) {
    fillIndex = fill;
    // A fill parameter, which the setter of real numbers passes over.
    return table.SetLibPartParam(i, "SectFill", 1, double(fill), nullptr);
}

// A count of 2 appends an empty line and two CUTEND lines; zero or less leaves the script alone
// and still succeeds.
bool CXExtruded::WriteCutPolygonEnd(CXString* script, int32_t count) {
    if (!script)
        return false;
    if (count <= 0)
        return true;
    CXString text("\n");
    for (int32_t k = 0; k < count; ++k)
        text.Append("\nCUTEND");
    script->Append(text);
    return true;
}

} // namespace geo
