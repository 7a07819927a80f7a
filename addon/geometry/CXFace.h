// CXFace2D and CXFace3D: planar faces with holes, kept in their own plane coordinates, with cached measures,
// the plane system that places a CXFace3D in space, and the tests and relations asked of them.
//
// Notation: the points lie in the face's plane (z = 0) and are addressed through an index list: the outer
// loop's indices, then for every hole -1 and the hole's indices, and always a final -2 ([-2] for a face
// without points; a face that never had a point or hole may hold an empty list instead, which reads the same:
// GetPoints answers [-2] for it). Loops close implicitly. holeStarts holds, for every hole, the position of its first index
// in the index list. An area vector is the sum of fan cross products of the outer loop: +z for a
// counter-clockwise loop, twice the enclosed area long; holes do not reduce it.
//
// Guarantees: nothing throws for geometric reasons; failures are false answers. The caches (box, area,
// convexity, simplicity) are filled on demand, also through const references, and cleared by every edit that
// can change them.
#pragma once

#include "geometry/CXFaceArray.h"
#include "geometry/PolygonMeasures.h"
#include "geometry/Transforms.h"

#include <cstdint>
#include <optional>

namespace geo {

// The page sizes a face's lists answer GetAllocated by (see CXFaceArray): a face holds a handful of points.
inline constexpr int32_t kFacePointPage = 8;
inline constexpr int32_t kFaceIndexPage = 16;
inline constexpr int32_t kFaceHolePage = 4;

// A face's own lists: its points, its index entries and its hole starts, each one block.
using FacePointList = CXFaceArray<Vec3>;
using FaceIndexList = CXFaceArray<int32_t>;

// t itself when its inverse is made, otherwise a copy in storage with the inverse made (or found singular): for
// a run of LocalTran::InverseMapped calls that would each copy t.
inline const LocalTran& WithInverse(const LocalTran& t, std::optional<LocalTran>& storage) {
    if (t.inverseValid)
        return t;
    storage.emplace(t);
    storage->ComputeInverse();
    return *storage;
}

class CXFace2D {
public:
    CXFace2D();
    CXFace2D(const CXFace2D& other) : CXFace2D() { *this = other; }
    CXFace2D& operator=(const CXFace2D& other);
    virtual ~CXFace2D() = default;

    // A scratch face, set again and again: its lists keep their blocks (CXFaceArray::KeepBlock).
    void KeepBlocks() {
        points.KeepBlock();
        indexList.KeepBlock();
        holeStarts.KeepBlock();
    }

    // ---- Building ----
    void Clear();
    void AddPoint(const Vec3& p);
    void StartHole();
    // Rebuilds the face from a loop list of one brep face (-1 between loops, negative at the end), mapping each
    // point back through tran when given; a point within 1e-5 of the last kept point of its loop is dropped.
    bool SetFromIndexList(const PointList& source, const IndexList& list, const LocalTran* tran);

    // ---- Reading ----
    bool GetOuterPoint(int32_t i, Vec3& p) const;
    bool GetHolePoint(int32_t h, int32_t j, Vec3& p) const;
    void GetPoints(PointList& outPoints, IndexList& outList, const LocalTran* tran) const;
    int32_t GetPointCount() const { return points.GetCount(); }
    int32_t GetHoleCount() const { return holeStarts.GetCount(); }
    int32_t GetOuterCount() const;
    // Every point p becomes to^-1(from(p)) with z = 0.
    void ChangePointSystem(const LocalTran& from, const LocalTran& to);

    // ---- Measures ----
    bool ComputeBox() const;
    bool GetBox(Vec3& min, Vec3& max) const;
    bool ComputeAreaNormal() const;
    double GetAreaCached() const;
    double GetPerimeter() const;
    bool IsCounterClockwise(bool& out) const;

    // ---- Editing ----
    bool DeleteIndices(const IndexList& positions);
    bool Smooth(bool& changed, int32_t depth);

    // ---- Tests and relations ----
    bool BoxesOverlap(const CXFace2D& other) const;
    bool IsEqual(const CXFace2D& other) const;
    // Even-odd rule; a point on the boundary is not inside.
    bool IsPointInside(const Vec3& p) const;
    bool IsConvex(bool& out) const;
    // out: true when this call computed the value (false when it came from the cache).
    bool IsSimple(bool* out) const;
    // out: true when this call found the fault first, so that callers report a corrupt face once.
    bool IsValid(bool* out) const;
    bool IsInsideConvex(const CXFace2D& other, bool& out) const;
    // 1 disjoint boxes, 4 equal, 2 this inside other, 3 other inside this, 0 overlapping or undecided.
    bool GetRelation(const CXFace2D& other, int32_t& code) const;

    FacePointList points{kFacePointPage};
    FaceIndexList indexList{kFaceIndexPage};
    FaceIndexList holeStarts{kFaceHolePage};

    mutable bool boxValid = false;
    mutable Vec3 boxMin;
    mutable Vec3 boxMax;
    mutable bool areaValid = false;
    mutable Vec3 areaNormal;
    mutable double area = 0.0;
    mutable bool convexValid = false;
    mutable bool convex = false;
    mutable bool simpleValid = false;
    mutable bool simple = false;

protected:
    void ClearCaches();
    // Empties the index list (without its end mark).
    void ResetIndexList();
    // Gives an empty index list its end mark before an edit writes into the list.
    void EnsureEndMark();
    // The point of index-list position pos (pos must hold a non-negative entry).
    const Vec3& PointAt(int32_t pos) const { return points.At(indexList.At(pos)); }
};

// The relation codes of GetRelation.
inline constexpr int32_t kFaceOverlapping = 0;
inline constexpr int32_t kFaceDisjoint = 1;
inline constexpr int32_t kFaceInsideOther = 2;
inline constexpr int32_t kFaceContainsOther = 3;
inline constexpr int32_t kFaceEqual = 4;

class CXFace3D : public CXFace2D {
public:
    CXFace3D();
    CXFace3D(const PointList& source, const IndexList& list);
    CXFace3D(const PointList& source, const IndexList& list, int32_t body);
    CXFace3D(const CXFace3D& other) : CXFace2D() { *this = other; }
    CXFace3D& operator=(const CXFace3D& other);
    ~CXFace3D() override = default;

    void AssignFace2D(const CXFace2D& face);
    void Reset();
    // Plane system from the outer loop (origin its first point, x towards the second, z its area normal); the
    // points are then taken into it. False, the face empty and without plane, for a degenerate outer loop.
    bool SetFromPoints3D(const PointList& source, const IndexList& list);

    bool GetOuterPoint3D(int32_t i, Vec3& p) const;
    void GetWorldPoints(PointList& outPoints, IndexList& outList) const { GetPoints(outPoints, outList, &planeTran); }

    void SetPlaneTran(const LocalTran& tran);
    bool GetPlaneTran(LocalTran& out) const;
    bool GetNormalIfPlanar(Vec3* out) const;
    bool NormalDot(const CXFace3D& other, double& out) const;
    bool ComputeBoxCorners() const;
    bool GetBoxCorners(Vec3& c0, Vec3& c1, Vec3* c2) const;
    bool MoveToPlaneOf(const CXFace3D& other);

    // ---- Tests in space ----
    // Heights of other's plane-box corners along this face's normal.
    bool GetHeightRange(const CXFace3D& other, double& zmin, double& zmax) const;
    bool IsOppositeWithin(const CXFace3D& other, bool& out, double minCos, double maxAbove, double maxBelow) const;
    // True when other, moved into this face's plane (MoveToPlaneOf), would have a box that does not overlap this
    // face's box (BoxesOverlap false): told from the corners of other's box, without moving its points. False
    // when that is not sure (boxes near each other, a face without plane or points, a singular plane system).
    bool IsApartInPlane(const CXFace3D& other) const;
    bool IsInsideBox(const LocalTran& boxTran, const Vec3& extents, bool& out) const;
    bool IsInsideSector(const LocalTran& tran, double radius, double startAngle, double endAngle, double outerTol,
                        double innerTol) const;

    // Splits this vertical face at the angular and height limits of one curved segment (CXFace3DOperations.cpp).
    bool SplitByArcBand(const Vec3& centre, const Vec3& startPoint, double midAngle, double halfAngle,
                        double zBottom, double height, CXPagedArray<CXFace3D>& inside,
                        CXPagedArray<CXFace3D>& outside);

    bool hasPlane = false;
    LocalTran planeTran;
    Vec3 normal;
    int32_t bodyIndex = -1;
    mutable bool cornersValid = false;
    mutable Vec3 corner0;
    mutable Vec3 corner1;
    mutable Vec3 corner2;
};

// True when faceB lies opposite faceA within the band and, moved into faceA's plane, nests with it (relations
// 2, 3 or 4).
bool OppositeFacesNested(const CXFace3D& faceA, const CXFace3D& faceB, double minCos, double maxAbove,
                         double maxBelow);

} // namespace geo
