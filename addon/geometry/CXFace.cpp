// Planar faces: building, copying, reading, the plane system, the cached measures and the two editing
// operations (DeleteIndices, Smooth).
#include "geometry/CXFace.h"

#include "foundation/CXMessageLog.h"

#include <algorithm>
#include <cmath>

namespace geo {

// ---- CXFace2D: building ----

// A new face holds no index page: its empty index list stands for the end mark alone until the first point or
// hole asks for the page (most faces are made to be assigned or set, and many never get a point).
CXFace2D::CXFace2D() = default;

void CXFace2D::EnsureEndMark() {
    if (indexList.GetCount() == 0)
        indexList.Push(kLoopFace);
}

CXFace2D& CXFace2D::operator=(const CXFace2D& other) {
    if (this == &other)
        return *this;
    points = other.points;
    indexList = other.indexList;
    holeStarts = other.holeStarts;
    boxValid = other.boxValid;
    boxMin = other.boxMin;
    boxMax = other.boxMax;
    areaValid = other.areaValid;
    areaNormal = other.areaNormal;
    area = other.area;
    convexValid = other.convexValid;
    convex = other.convex;
    simpleValid = other.simpleValid;
    simple = other.simple;
    return *this;
}

void CXFace2D::ClearCaches() {
    boxValid = false;
    areaValid = false;
    convexValid = false;
    simpleValid = false;
}

void CXFace2D::Clear() {
    points.Clear();
    holeStarts.Clear();
    ResetIndexList();
    // A list without a page stays empty (the end mark alone) rather than asking for a page for it.
    if (indexList.GetAllocated() > 0)
        indexList.Push(kLoopFace);
    ClearCaches();
}

void CXFace2D::ResetIndexList() {
    // A face is cleared on its way to being set (and the list of a new face holds its end mark): a list of one
    // page keeps it rather than giving it back and asking for it again for the first index.
    if (indexList.GetAllocated() > indexList.GetPageSize()) {
        indexList.Clear();
        return;
    }
    while (indexList.Pop()) {
    }
}

void CXFace2D::AddPoint(const Vec3& p) {
    EnsureEndMark();
    int32_t last = indexList.GetCount() - 1;
    indexList.Get(last) = points.GetCount();
    indexList.Push(kLoopFace);
    points.Push(Vec3{p.x, p.y, 0.0});
    ClearCaches();
}

void CXFace2D::StartHole() {
    EnsureEndMark();
    int32_t last = indexList.GetCount() - 1;
    indexList.Get(last) = kLoopHole;
    holeStarts.Push(indexList.GetCount());
    indexList.Push(kLoopFace);
}

bool CXFace2D::SetFromIndexList(const PointList& source, const IndexList& list, const LocalTran* tran) {
    Clear();
    ResetIndexList();
    // Each list in one block of the size the loop list asks for, rather than grown entry by entry (a dropped
    // point leaves a spare entry or two).
    int32_t numbers = 0, marks = 0;
    for (int32_t k = 0; k < list.GetCount(); ++k)
        (list.At(k) < 0 ? marks : numbers) += 1;
    const bool endMarked = list.GetCount() > 0 && list.At(list.GetCount() - 1) < 0;
    points.ReserveExact(numbers);
    indexList.ReserveExact(numbers + marks + (endMarked ? 0 : 1));
    if (marks > 1)
        holeStarts.ReserveExact(marks - 1);
    std::optional<LocalTran> storage;
    const LocalTran* inverse = tran ? &WithInverse(*tran, storage) : nullptr;
    int32_t loopStart = 0;   // position in indexList of the current loop's first entry
    bool firstLoop = true;
    bool haveKept = false;   // the current loop has a kept point
    Vec3 lastKept;
    for (int32_t k = 0; k < list.GetCount(); ++k) {
        int32_t entry = list.At(k);
        if (entry < 0) {
            indexList.Push(entry);
            if (!firstLoop)
                holeStarts.Push(loopStart);
            firstLoop = false;
            loopStart = indexList.GetCount();
            haveKept = false;
            continue;
        }
        if (entry >= source.GetCount()) {
            // An index outside the point list: the list does not describe this face.
            Clear();
            return false;
        }
        Vec3 p = source.At(entry);
        if (tran && !inverse->InverseMapped(source.At(entry), &p)) {
            Clear();
            return false;
        }
        p.z = 0.0;
        if (haveKept && Distance(p, lastKept) < kGeomEps)
            continue;
        indexList.Push(points.GetCount());
        points.Push(p);
        lastKept = p;
        haveKept = true;
    }
    if (indexList.GetCount() == 0 || indexList.At(indexList.GetCount() - 1) >= 0)
        indexList.Push(kLoopFace);
    ClearCaches();
    return true;
}

// ---- CXFace2D: reading ----

int32_t CXFace2D::GetOuterCount() const {
    int32_t n = 0;
    while (n < indexList.GetCount() && indexList.At(n) >= 0)
        ++n;
    return n;
}

bool CXFace2D::GetOuterPoint(int32_t i, Vec3& p) const {
    if (i < 0 || i >= indexList.GetCount() - 1)
        return false;
    if (holeStarts.GetCount() > 0 && i >= holeStarts.At(0) - 1)
        return false;
    int32_t index = indexList.At(i);
    if (index < 0 || index >= points.GetCount())
        return false;
    p = points.At(index);
    return true;
}

bool CXFace2D::GetHolePoint(int32_t h, int32_t j, Vec3& p) const {
    if (h < 0 || h >= holeStarts.GetCount() || j < 0)
        return false;
    int32_t pos = holeStarts.At(h) + j;
    if (pos >= indexList.GetCount())
        return false;
    int32_t index = indexList.At(pos);
    if (index < 0 || index >= points.GetCount())
        return false;
    p = points.At(index);
    return true;
}

void CXFace2D::GetPoints(PointList& outPoints, IndexList& outList, const LocalTran* tran) const {
    // As a list's assignment: the pages go first when the face's list is the smaller.
    const int32_t n = indexList.GetCount();
    if (n < outList.GetCount() || indexList.GetAllocated() < outList.GetAllocated())
        outList.Clear();
    const bool grow = outList.IsAutoGrow();
    outList.SetAutoGrow(true);
    for (int32_t k = n - 1; k >= 0; --k)
        outList.Get(k) = indexList.At(k);
    outList.SetAutoGrow(grow);
    if (outList.GetCount() == 0)
        outList.Push(kLoopFace);
    for (int32_t k = 0; k < points.GetCount(); ++k)
        outPoints.Push(tran ? tran->TransformPoint(points.At(k)) : points.At(k));
}

void CXFace2D::ChangePointSystem(const LocalTran& from, const LocalTran& to) {
    std::optional<LocalTran> storage;
    const LocalTran& inverse = WithInverse(to, storage);
    for (int32_t k = 0; k < points.GetCount(); ++k) {
        Vec3 q;
        if (!inverse.InverseMapped(from.TransformPoint(points.At(k)), &q))
            q = points.At(k);
        q.z = 0.0;
        points.Get(k) = q;
    }
    boxValid = false;
    areaValid = false;
}

// ---- CXFace2D: measures ----

bool CXFace2D::ComputeBox() const {
    if (boxValid)
        return true;
    int32_t n = GetOuterCount();
    for (int32_t k = 0; k < n; ++k) {
        const Vec3& p = PointAt(k);
        if (k == 0)
            boxMin = boxMax = p;
        else
            p.MinMax(boxMin, boxMax);
    }
    boxValid = n > 0;
    return boxValid;
}

bool CXFace2D::GetBox(Vec3& min, Vec3& max) const {
    if (!ComputeBox())
        return false;
    min = boxMin;
    max = boxMax;
    return true;
}

bool CXFace2D::ComputeAreaNormal() const {
    if (indexList.GetCount() < 3)
        return false;
    int32_t n = GetOuterCount();
    Vec3 sum;
    if (n > 0) {
        const Vec3& p0 = PointAt(0);
        for (int32_t i = 2; i < n; ++i)
            sum += Cross(PointAt(i - 1) - p0, PointAt(i) - p0);
    }
    areaNormal = sum;
    area = sum.Length() / 2;
    areaValid = true;
    return true;
}

double CXFace2D::GetAreaCached() const {
    if (!areaValid)
        ComputeAreaNormal();
    return area;
}

double CXFace2D::GetPerimeter() const {
    if (indexList.GetCount() <= 2)
        return 0.0;
    int32_t n = GetOuterCount();
    double sum = 0;
    for (int32_t i = 1; i < n; ++i)
        sum += Distance(PointAt(i - 1), PointAt(i));
    if (n > 1)
        sum += Distance(PointAt(n - 1), PointAt(0));
    return sum;
}

bool CXFace2D::IsCounterClockwise(bool& out) const {
    if (!areaValid && !ComputeAreaNormal())
        return false;
    if (areaNormal.Length() < kFaceNormalEps)
        return false;
    out = areaNormal.z >= kFaceNormalEps;
    return true;
}

// ---- CXFace2D: editing ----

bool CXFace2D::DeleteIndices(const IndexList& positions) {
    EnsureEndMark();
    PointList newPoints;
    IndexList newList;
    int32_t cursor = 0;
    int32_t loopStart = 0;    // position in newList after the last separator copied
    int32_t loopPoints = 0;   // points copied since then
    bool outerDone = false;
    for (int32_t k = 0; k < indexList.GetCount(); ++k) {
        if (cursor < positions.GetCount() && positions.At(cursor) == k) {
            ++cursor;
            continue;
        }
        int32_t entry = indexList.At(k);
        if (entry >= 0) {
            if (entry >= points.GetCount())
                continue;
            newList.Push(newPoints.GetCount());
            newPoints.Push(points.At(entry));
            ++loopPoints;
            continue;
        }
        if (loopPoints >= 3) {
            newList.Push(entry);
        } else if (!outerDone) {
            gMessageLog.Append("Error: CXFace2D::DeleteIndices Delete Indices Inflate Outer Line\n");
            return false;
        } else {
            // A hole left with fewer than three points is dropped with the separator that opened it; the
            // current separator takes that separator's place.
            while (newList.GetCount() > loopStart) {
                newList.Pop();
                newPoints.Pop();
            }
            newList.Pop();
            newList.Push(entry);
        }
        outerDone = true;
        loopStart = newList.GetCount();
        loopPoints = 0;
    }
    SetFromIndexList(newPoints, newList, nullptr);
    return true;
}

namespace {

// Whether the middle point of a window of three lies (nearly) on the line of the other two, with the small
// area the window spans.
bool IsDegenerateWindow(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    double a = Distance(p1, p2), b = Distance(p2, p3), c = Distance(p1, p3);
    bool collinear = std::fabs(a + b - c) < kGeomEps || std::fabs((a - b) - c) < kGeomEps ||
                     std::fabs(c + (a - b)) < kGeomEps;
    if (!collinear)
        return false;
    double s = (a + b + c) / 2;
    double product = s * (s - a) * (s - b) * (s - c);
    if (product < 0)
        return false;
    return std::sqrt(product) < kSmoothMaxArea;
}

} // namespace

bool CXFace2D::Smooth(bool& changed, int32_t depth) {
    if (indexList.GetCount() <= 3 || points.GetCount() <= 2)
        return false;
    int32_t n = GetOuterCount();
    IndexList marked;
    if (n < 3) {
        gMessageLog.Append("Error: CXFace2D::Smooth indeces\n");
    } else {
        for (int32_t k = 0; k + 2 < n; ++k)
            if (IsDegenerateWindow(PointAt(k), PointAt(k + 1), PointAt(k + 2)))
                marked.Push(k + 1);
    }
    if (marked.GetCount() == 0)
        return true;
    CXFace2D copy(*this);
    copy.DeleteIndices(marked);
    if (depth < kSmoothMaxDepth) {
        bool innerChanged = false;
        if (copy.Smooth(innerChanged, depth + 1)) {
            *this = copy;
            changed = true;
            return true;
        }
        gMessageLog.Append("Error: CXFace2D::Smooth failure!!!\n");
        return false;
    }
    gMessageLog.Append("Error: CXFace2D::Smooth iteration reached max value!!!\n");
    return false;
}

// ---- CXFace3D ----

CXFace3D::CXFace3D() = default;

CXFace3D::CXFace3D(const PointList& source, const IndexList& list) { SetFromPoints3D(source, list); }

CXFace3D::CXFace3D(const PointList& source, const IndexList& list, int32_t body) {
    SetFromPoints3D(source, list);
    bodyIndex = body;
}

CXFace3D& CXFace3D::operator=(const CXFace3D& other) {
    if (this == &other)
        return *this;
    CXFace2D::operator=(other);
    hasPlane = other.hasPlane;
    planeTran = other.planeTran;
    normal = other.normal;
    bodyIndex = other.bodyIndex;
    cornersValid = other.cornersValid;
    corner0 = other.corner0;
    corner1 = other.corner1;
    corner2 = other.corner2;
    return *this;
}

void CXFace3D::AssignFace2D(const CXFace2D& face) {
    if (&face == this)
        return;
    Reset();
    bodyIndex = -1;
    CXFace2D::operator=(face);
    planeTran.SetIdentity();
    normal = kZAxis;
    hasPlane = true;
}

void CXFace3D::Reset() {
    Clear();
    planeTran.SetIdentity();
    normal = kZAxis;
    hasPlane = false;
    cornersValid = false;
}

bool CXFace3D::SetFromPoints3D(const PointList& source, const IndexList& list) {
    Reset();
    int32_t n = 0;
    while (n < list.GetCount() && list.At(n) >= 0) {
        if (list.At(n) >= source.GetCount())
            return false;
        ++n;
    }
    if (n < 3)
        return false;
    const Vec3& o = source.At(list.At(0));
    Vec3 xDirection = Normalized(source.At(list.At(1)) - o);
    Vec3 sum;
    for (int32_t i = 2; i < n; ++i)
        sum += Cross(source.At(list.At(i - 1)) - o, source.At(list.At(i)) - o);
    double length = sum.Length();
    if (length < kFaceNormalEps)
        return false;
    SetPlaneTran(TranFromPlacement(o, DivideBy(sum, length), xDirection));
    return SetFromIndexList(source, list, &planeTran);
}

bool CXFace3D::GetOuterPoint3D(int32_t i, Vec3& p) const {
    if (!hasPlane || !GetOuterPoint(i, p))
        return false;
    p = planeTran.TransformPoint(p);
    return true;
}

void CXFace3D::SetPlaneTran(const LocalTran& tran) {
    planeTran = tran;
    // Made once here rather than in every copy that maps points into the plane (copies carry it).
    planeTran.ComputeInverse();
    normal = tran.TransformVector(kZAxis);
    hasPlane = true;
}

bool CXFace3D::GetPlaneTran(LocalTran& out) const {
    if (hasPlane)
        out = planeTran;
    return hasPlane;
}

bool CXFace3D::GetNormalIfPlanar(Vec3* out) const {
    if (!out || !hasPlane)
        return false;
    *out = normal;
    return true;
}

bool CXFace3D::NormalDot(const CXFace3D& other, double& out) const {
    if (!hasPlane || !other.hasPlane)
        return false;
    out = Dot(normal, other.normal);
    return true;
}

bool CXFace3D::ComputeBoxCorners() const {
    if (cornersValid)
        return true;
    if (!hasPlane || !ComputeBox())
        return false;
    corner0 = planeTran.TransformPoint(boxMin);
    corner1 = planeTran.TransformPoint(boxMax);
    corner2 = planeTran.TransformPoint(Vec3{boxMin.x, boxMax.y, 0.0});
    cornersValid = true;
    return true;
}

bool CXFace3D::GetBoxCorners(Vec3& c0, Vec3& c1, Vec3* c2) const {
    if (!ComputeBoxCorners())
        return false;
    c0 = corner0;
    c1 = corner1;
    if (c2)
        *c2 = corner2;
    return true;
}

bool CXFace3D::MoveToPlaneOf(const CXFace3D& other) {
    if (planeTran.IsEqual(other.planeTran))
        return true;
    if (!hasPlane || !other.hasPlane)
        return false;
    ChangePointSystem(planeTran, other.planeTran);
    planeTran = other.planeTran;
    cornersValid = false;
    return true;
}

} // namespace geo
