// Clipping half-spaces and their list: copying, transforms, strip limits and the host's cut items.
#include "geometry/CutParams.h"

#include "hostkit/Elements.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace geo {

// Keeps cutting planes, each with an optional strip in XY and a boundary polygon, and carries a
// list of them to a host element. A plane holds the points p with Dot(normal, p) equal to
// distance; a strip holds those whose product with (stripX, stripY) lies between the two bounds,
// and a zero direction means no strip. Moves of a single cut go through MoveCut, which keeps
// plane, strip and boundary in step. The list separates reserved slots (capacity) from filled ones
// (count), and ApplyToHostElement writes capacity items, so the slots should be filled first.
CutParams& CutParams::operator=(const CutParams& other) {
    if (this == &other)
        return *this;
    normal = other.normal;
    distance = other.distance;
    lowerBound = other.lowerBound;
    upperBound = other.upperBound;
    stripX = other.stripX;
    stripY = other.stripY;
    boundary = other.boundary;
    return *this;
}

// ClearPoints leaves the boundary's curve kind alone, so it accepts or ignores new points just as
// before.
void CutParams::Reset() {
    normal = kOrigin;
    distance = lowerBound = upperBound = stripX = stripY = 0;
    boundary.ClearPoints();
}

namespace {

// Shared by the three moves, which differ only in how they map points, vectors and the boundary.
// Distances cannot be mapped directly, so each is turned into a point, moved, and measured again
// along the moved direction.
template <class PointFn, class VectorFn, class BoundaryFn>
void MoveCut(CutParams& cut, PointFn point, VectorFn vector, BoundaryFn moveBoundary) {
    // This point must be taken before the normal is replaced. With normal (0,0,1), distance 3 and
    // a shift of 2 upwards, it goes from (0,0,3) to (0,0,5) and the new distance is 5.
    Vec3 onPlane = cut.normal * cut.distance;
    cut.normal = vector(cut.normal);
    cut.distance = Dot(cut.normal, point(onPlane));
    Vec3 strip{cut.stripX, cut.stripY, 0};
    if (strip.Length() > kGeomEps) {
        // The bounds move as points on the two strip edges: direction (1,0) with bounds 2 and 5,
        // shifted by 10 in x, gives 12 and 15. In a mirror the direction turns too, so lower stays
        // below upper.
        Vec3 first = point(strip * cut.lowerBound), second = point(strip * cut.upperBound);
        Vec3 direction = vector(strip);
        // The strip stores x and y alone, so a direction tilted out of XY cannot be kept. Strip
        // and boundary are dropped, and the plane goes on without limits.
        if (std::fabs(direction.z) > kGeomEps) {
            cut.lowerBound = cut.upperBound = cut.stripX = cut.stripY = 0;
            cut.boundary.ClearPoints();
            return;
        }
        cut.stripX = direction.x;
        cut.stripY = direction.y;
        cut.lowerBound = Dot(first, direction);
        cut.upperBound = Dot(second, direction);
    }
    moveBoundary(cut.boundary);
}

} // namespace

void CutParams::Transform(const LocalTran& t) {
    MoveCut(
        *this, [&](const Vec3& p) { return t.TransformPoint(p); }, [&](const Vec3& v) { return t.TransformVector(v); },
        [&](CurveEvaluator& c) { c.Transform(t); });
}

void CutParams::InverseTransform(const LocalTran& t) {
    LocalTran inverse = t;
    MoveCut(
        *this,
        [&](const Vec3& p) {
            Vec3 out;
            inverse.InverseTransformPoint(p, &out);
            return out;
        },
        [&](const Vec3& v) {
            Vec3 out;
            inverse.InverseTransformVector(v, &out);
            return out;
        },
        [&](CurveEvaluator& c) { c.InverseTransform(t); });
}

void CutParams::Mirror(const Plane& plane) {
    MoveCut(
        *this, [&](const Vec3& p) { return plane.MirrorPoint(p); },
        [&](const Vec3& v) { return plane.MirrorVector(v); }, [&](CurveEvaluator& c) { c.Mirror(plane); });
}

// Lowers the plane by b along z, then rebuilds the boundary as the piece of the strip between y =
// c - a and y = c + a, lying on the lowered plane. Without a strip only the distance changes.
bool CutParams::Restrict(double a, double b, double c) {
    Vec3 p0 = normal * distance;
    p0.z -= b;
    double newDistance = Dot(normal, p0);
    Vec3 direction{stripX, stripY, 0};
    if (direction.Length() < kGeomEps) {
        distance = newDistance;
        return true;
    }
    // The corner heights below divide by normal.z, so an upright plane with a strip is refused
    // before anything has changed.
    if (std::fabs(normal.z) <= kCoordEps)
        return false;
    distance = newDistance;
    boundary.ClearPoints();
    // Strip edges parallel to the x axis never cross the lines of constant y, so no corners exist.
    // The strip is removed and false returned, though the plane has already been lowered.
    if (std::fabs(direction.x) <= kGeomEps) {
        lowerBound = upperBound = stripX = stripY = 0;
        return false;
    }
    Vec3 P = direction * lowerBound, Q = direction * upperBound;
    auto xOnLine = [&](const Vec3& base, double y) { return base.x - (y - base.y) * direction.y / direction.x; };
    double y1 = c - a, y2 = c + a;
    Vec3 corners[4] = {{xOnLine(P, y1), y1, 0}, {xOnLine(P, y2), y2, 0}, {xOnLine(Q, y2), y2, 0}, {xOnLine(Q, y1), y1, 0}};
    double pMin = std::min(corners[0].x, corners[1].x), pMax = std::max(corners[0].x, corners[1].x);
    double qMin = std::min(corners[2].x, corners[3].x), qMax = std::max(corners[2].x, corners[3].x);
    if (pMin <= qMin) {
        lowerBound = pMin;
        upperBound = qMax;
    } else {
        lowerBound = qMin;
        upperBound = pMax;
    }
    Vec3 base = normal * distance;
    // Lifts each corner onto the plane by solving the plane equation for z. With normal
    // (0.6,0,0.8) and distance 0, a corner at x = 4 gets z = -2.4 / 0.8 = -3.
    for (Vec3& corner : corners)
        corner.z = -((corner.x - base.x) * normal.x + (corner.y - base.y) * normal.y) / normal.z + base.z;
    for (const Vec3& corner : corners)
        boundary.AddPoint(corner);
    boundary.AddPoint(corners[0]);
    return true;
}

// Takes the first boundary edge that meets the contour at least twice and lays the strip parallel
// to it, wide enough for the whole boundary. Returns true even when no such edge exists and the
// strip stays as it was.
bool CutParams::FitStripToCurve(const CurveEvaluator& contour) {
    int32_t n = boundary.Points.GetCount();
    if (contour.Points.GetCount() < 2 || n < 2)
        return true;
    std::vector<Vec3> flat(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        flat[size_t(i)] = Vec3{boundary.Points.At(i).x, boundary.Points.At(i).y, 0};
    int32_t crossing = -1;
    std::vector<CXPagedArray<Vec3>> hits(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const Vec3 &s = flat[size_t(i)], &e = flat[size_t((i + 1) % n)];
        // A closed boundary repeats its first point, so the edge that wraps from last to first has
        // no length and is passed over.
        if (Distance(s, e) < kGeomEps)
            continue;
        contour.CollectSegmentIntersections(s, e, 0, &hits[size_t(i)]);
        if (crossing < 0 && hits[size_t(i)].GetCount() >= 2)
            crossing = i;
    }
    if (crossing < 0)
        return true;
    Vec3 edge = Normalized(flat[size_t((crossing + 1) % n)] - flat[size_t(crossing)]);
    // Square to the edge within XY: an edge along +x gives (0,1). For a boundary with corners
    // (0,0), (4,0), (4,2) and (0,2) the bounds become 0 and 2, before the small widening.
    Vec3 direction = Cross(kZAxis, edge);
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    auto take = [&](const Vec3& p) {
        double d = Dot(direction, p);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    };
    take(flat[size_t(crossing)]);
    for (int32_t i = 0; i < n; ++i) {
        // Hits on the chosen edge are left out because they share the offset of its start point,
        // taken above.
        if (i != crossing)
            for (int32_t k = 0; k < hits[size_t(i)].GetCount(); ++k)
                take(hits[size_t(i)].At(k));
        take(flat[size_t(i)]);
    }
    stripX = direction.x;
    stripY = direction.y;
    lowerBound = lo - kGeomEps;
    upperBound = hi + kGeomEps;
    return true;
}

// Replaces the boundary with the part of the strip that covers the contour's extent. A cut without
// a strip, or a contour without points, leaves it unchanged and still returns true.
bool BuildCutBoundaryOverCurve(const CurveEvaluator& contour, CutParams* cut) {
    if (!cut)
        return false;
    Vec3 direction{cut->stripX, cut->stripY, 0};
    if (direction.Length() < kGeomEps)
        return true;
    Vec3 minimum, size;
    if (!contour.GetExtent(&minimum, &size))
        return true;
    // Widens the box by half its size on each side, so an extent from 0 to 10 becomes -5 to 15 and
    // the polygon reaches past the contour.
    Vec3 lo = minimum - size * 0.5, hi = minimum + size * 1.5;
    Vec3 P = direction * cut->lowerBound, Q = direction * cut->upperBound;
    Vec3 corners[4];
    // Solves for the coordinate whose direction component is larger, which keeps the divisor away
    // from zero. Both branches list the corners in ring order.
    if (std::fabs(direction.y) < std::fabs(direction.x)) {
        auto x = [&](const Vec3& base, double y) { return base.x - (y - base.y) * direction.y / direction.x; };
        corners[0] = {x(P, lo.y), lo.y, 0};
        corners[1] = {x(P, hi.y), hi.y, 0};
        corners[2] = {x(Q, hi.y), hi.y, 0};
        corners[3] = {x(Q, lo.y), lo.y, 0};
    } else {
        auto y = [&](const Vec3& base, double x) { return base.y - (x - base.x) * direction.x / direction.y; };
        corners[0] = {lo.x, y(P, lo.x), 0};
        corners[1] = {hi.x, y(P, hi.x), 0};
        corners[2] = {hi.x, y(Q, hi.x), 0};
        corners[3] = {lo.x, y(Q, lo.x), 0};
    }
    cut->boundary.ClearPoints();
    for (const Vec3& corner : corners)
        cut->boundary.AddPoint(corner);
    cut->boundary.AddPoint(corners[0]);
    return true;
}

// ---- CXCutParams ----

void CXCutParams::Clear() {
    items.reset();
    capacity = count = 0;
    complete = true;
}

// Discards the old items and reserves n empty slots for Add or SetAt. Returns 0 when n is not
// positive or memory runs out, and the list is then empty.
int32_t CXCutParams::SetSize(int32_t n) {
    Clear();
    if (n <= 0)
        return 0;
    items.reset(new (std::nothrow) CutParams[size_t(n)]);
    if (!items)
        return 0;
    capacity = n;
    count = 0;
    complete = false;
    return n;
}

bool CXCutParams::SetAt(const CutParams& cut, int32_t i) {
    if (i < 0 || i >= capacity)
        return false;
    items[size_t(i)] = cut;
    // Writing past the filled part raises count over the gap, so the slots between count as filled
    // with whatever they hold.
    if (count < i + 1)
        count = i + 1;
    return true;
}

bool CXCutParams::Get(CutParams& out, int32_t i) const {
    if (i >= 0 && i < capacity && i < count) {
        out = items[size_t(i)];
        return true;
    }
    out.Reset();
    return false;
}

// Fills reserved slots first, then grows by one slot per call. After SetSize(2), the second Add
// sets complete and the third enlarges the list to 3. When memory runs out the old count comes
// back and the list is unchanged.
int32_t CXCutParams::Add(const CutParams& cut) {
    if (count < capacity) {
        items[size_t(count)] = cut;
        ++count;
        if (count == capacity)
            complete = true;
        return count;
    }
    std::unique_ptr<CutParams[]> grown(new (std::nothrow) CutParams[size_t(count) + 1]);
    if (!grown)
        return count;
    for (int32_t k = 0; k < count; ++k)
        grown[size_t(k)] = items[size_t(k)];
    // The new cut is copied before the old array is released, so a reference to an item of this
    // same list stays valid.
    grown[size_t(count)] = cut;
    bool hadItems = count > 0;
    items = std::move(grown);
    ++count;
    capacity = count;
    complete = hadItems || count > 0;
    return count;
}

CXCutParams& CXCutParams::operator=(const CXCutParams& other) {
    if (this == &other)
        return *this;
    Clear();
    if (other.capacity > 0) {
        items.reset(new (std::nothrow) CutParams[size_t(other.capacity)]);
        if (items) {
            capacity = other.capacity;
            complete = false;
            // Capacity is already reserved, so these calls fill slots without growing, and
            // complete turns true only if the source was full.
            for (int32_t k = 0; k < other.count; ++k)
                Add(other.items[size_t(k)]);
            return *this;
        }
    }
    capacity = count = 0;
    complete = false;
    return *this;
}

void CXCutParams::TransformAll(const LocalTran& t) {
    for (int32_t k = 0; k < capacity; ++k)
        items[size_t(k)].Transform(t);
}

void CXCutParams::InverseTransformAll(const LocalTran& t) {
    for (int32_t k = 0; k < capacity; ++k)
        items[size_t(k)].InverseTransform(t);
}

void CXCutParams::MirrorAll(const Plane& plane) {
    for (int32_t k = 0; k < capacity; ++k)
        items[size_t(k)].Mirror(plane);
}

bool CXCutParams::FitStripsToCurve(const CurveEvaluator& contour) {
    bool any = false;
    for (int32_t k = 0; k < capacity; ++k)
        any = items[size_t(k)].FitStripToCurve(contour) || any;
    return any;
}

void CXCutParams::DropCutsApartFromCurve(const CurveEvaluator& contour) {
    int32_t removed = 0, k = 0;
    while (k < capacity - removed) {
        CutParams& cut = items[size_t(k)];
        if (cut.boundary.Points.GetCount() > 1 && contour.ClassifyOverlap(cut.boundary) == 2) {
            // Closes the gap by shifting later items down. k stays put because the next item now
            // sits there and must be tested too.
            for (int32_t j = k; j + 1 < capacity - removed; ++j)
                items[size_t(j)] = items[size_t(j + 1)];
            ++removed;
            continue;
        }
        ++k;
    }
    if (removed > 0) {
        capacity -= removed;
        count = std::max(0, count - removed);
    }
}

// Writes each cut to the element's memo in the frame of t. It works on copies, so the list keeps
// its own coordinates. An element not in the table, a zone or a list without cuts gives false
// before anything is allocated.
bool CXCutParams::ApplyToHostElement(ElemTable& table, RecordIndex i, const LocalTran& t) const {
    if (!table.Contains(i) || table.GetTypeId(i) == hostkit::kElemZone || !HasCuts())
        return false;
    table.AllocMemoItems(i, capacity);
    for (int32_t k = 0; k < capacity; ++k) {
        CutParams cut = items[size_t(k)];
        cut.InverseTransform(t);
        // With the normal pointing straight down, a negative distance puts the plane above z = 0:
        // distance -2 means z = 2. Such a plane is moved to z = 0.
        if (std::fabs(cut.normal.z + 1) < kGeomEps && cut.distance < 0)
            cut.distance = 0;
        const double values[8] = {cut.normal.x, cut.normal.y, cut.normal.z, cut.distance,
                                  cut.lowerBound, cut.upperBound, cut.stripX, cut.stripY};
        table.SetMemoItem(i, k, values);
    }
    return true;
}

} // namespace geo
