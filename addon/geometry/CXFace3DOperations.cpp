// Face operations in space: two opposite faces intersected and subtracted in the first face's plane, and the
// split of a vertical face at the band of one curved segment.
#include "geometry/CXFace3DOperations.h"

#include "foundation/CXMessageLog.h"

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

constexpr int32_t kCorruptFaceError = 97;   // "The incoming face is corrupt in the space relation calculations!"
constexpr int32_t kCorruptFaceDetails = 98; // "    (Element and face details: TypeID=%d; Index=%d; iFace=%d)"
constexpr int32_t kCorruptFaceLeftOut = 110; // "    (The face is left out of the space boundaries.)"

// Whether the face is valid; a fault found for the first time is reported with the face's details.
bool CheckFace(const CXFace3D& face, int32_t typeId, int32_t index, int32_t faceIndex) {
    bool firstTime = false;
    if (face.IsValid(&firstTime))
        return true;
    if (firstTime) {
        AppendGeometryError(kCorruptFaceError);
        if (typeId > 0 && index >= 0 && faceIndex >= 0) {
            IFCXString format;
            format.AppendError(kCorruptFaceDetails);
            gMessageLog.AppendFormatText(format, typeId, index, faceIndex);
        }
        // Every pair with a corrupt face is passed over: the user learns what the export leaves out for it.
        AppendGeometryError(kCorruptFaceLeftOut);
    }
    return false;
}

double CrossZ(const Vec3& a, const Vec3& b) { return a.x * b.y - a.y * b.x; }

// Whether the boxes of two faces in one plane meet with no width in x or in y (or miss each other): the faces
// then lie on either side of a line and have no area in common.
bool OnlyTouching(const CXFace2D& a, const CXFace2D& b) {
    if (!a.ComputeBox() || !b.ComputeBox())
        return false;
    const double widthX = std::min(a.boxMax.x, b.boxMax.x) - std::max(a.boxMin.x, b.boxMin.x);
    const double widthY = std::min(a.boxMax.y, b.boxMax.y) - std::max(a.boxMin.y, b.boxMin.y);
    return widthX <= 0 || widthY <= 0;
}

} // namespace

CXFace3DOperations::CXFace3DOperations(const CXFace3D& faceA, const CXFace3D& faceB, double minCos,
                                       double maxAbove, double maxBelow, int32_t typeIdA, int32_t indexA,
                                       int32_t faceIndexA, int32_t typeIdB, int32_t indexB, int32_t faceIndexB)
    : bodyIndexA(faceA.bodyIndex), bodyIndexB(faceB.bodyIndex), typeIdA(typeIdA), indexA(indexA),
      faceIndexA(faceIndexA), typeIdB(typeIdB), indexB(indexB), faceIndexB(faceIndexB) {
    planeTran.SetIdentity();
    bool within = false;
    if (!faceA.IsOppositeWithin(faceB, within, minCos, maxAbove, maxBelow) || !within)
        return;
    bool validA = CheckFace(faceA, typeIdA, indexA, faceIndexA);
    bool validB = CheckFace(faceB, typeIdB, indexB, faceIndexB);
    if (!validA || !validB)
        return;
    Prepare(faceA, faceB);
}

CXFace3DOperations::CXFace3DOperations(PairChecked, const CXFace3D& faceA, const CXFace3D& faceB, int32_t typeIdA,
                                       int32_t indexA, int32_t faceIndexA, int32_t typeIdB, int32_t indexB,
                                       int32_t faceIndexB)
    : bodyIndexA(faceA.bodyIndex), bodyIndexB(faceB.bodyIndex), typeIdA(typeIdA), indexA(indexA),
      faceIndexA(faceIndexA), typeIdB(typeIdB), indexB(indexB), faceIndexB(faceIndexB) {
    planeTran.SetIdentity();
    Prepare(faceA, faceB);
}

CXFace3DOperations::CXFace3DOperations() {
    planeTran.SetIdentity();
    movedB.KeepBlocks();
}

void CXFace3DOperations::Start(PairChecked, const CXFace3D& faceA, const CXFace3D& faceB, int32_t typeIdA,
                               int32_t indexA, int32_t faceIndexA, int32_t typeIdB, int32_t indexB,
                               int32_t faceIndexB) {
    Reset();
    ready = false;
    planeTran.SetIdentity();
    bodyIndexA = faceA.bodyIndex;
    bodyIndexB = faceB.bodyIndex;
    this->typeIdA = typeIdA;
    this->indexA = indexA;
    this->faceIndexA = faceIndexA;
    this->typeIdB = typeIdB;
    this->indexB = indexB;
    this->faceIndexB = faceIndexB;
    Prepare(faceA, faceB);
}

void CXFace3DOperations::Prepare(const CXFace3D& faceA, const CXFace3D& faceB) {
    movedB = faceB;
    if (!movedB.MoveToPlaneOf(faceA))
        return;
    if (leaveTouching && OnlyTouching(faceA, movedB))
        return;
    if (SetFaces(faceA, movedB)) {
        planeTran = faceA.planeTran;
        ready = true;
    }
}

bool CXFace3DOperations::FindsNothing(const CXFace3D& faceA, const CXFace3D& faceB, double minCos, double maxAbove,
                                      double maxBelow, int32_t typeIdA, int32_t indexA, int32_t faceIndexA,
                                      int32_t typeIdB, int32_t indexB, int32_t faceIndexB) {
    bool within = false;
    if (!faceA.IsOppositeWithin(faceB, within, minCos, maxAbove, maxBelow) || !within)
        return true;
    const bool validA = CheckFace(faceA, typeIdA, indexA, faceIndexA);
    const bool validB = CheckFace(faceB, typeIdB, indexB, faceIndexB);
    if (!validA || !validB)
        return true;
    // Faces the planar operations refuse (too few points) fail there rather than find nothing.
    if (faceA.GetPointCount() <= 2 || faceB.GetPointCount() <= 2 || faceA.indexList.GetCount() < 3 ||
        faceB.indexList.GetCount() < 3)
        return false;
    return faceA.IsApartInPlane(faceB);
}

bool CXFace3DOperations::Finish(bool planarOk, const CXPagedArray<CXFace2D>& faces, CXPagedArray<CXFace3D>& out) {
    if (!planarOk && HasFailed())
        return false;
    static const CXFace3D kEmptyFace;
    for (int32_t f = 0; f < faces.GetCount(); ++f) {
        // The face is made in its place in out and smoothed there: Smooth changes only the planar part, and
        // leaves it as it was when it fails.
        CXFace3D& face = out.Push(kEmptyFace);
        face.AssignFace2D(faces.At(f));
        bool changed = false;
        face.Smooth(changed, 1);
        face.SetPlaneTran(planeTran);
        face.bodyIndex = bodyIndexA;
    }
    return true;
}

CXPagedArray<CXFace2D>& CXFace3DOperations::EmptyResults() {
    // Faces that came out of an earlier call keep their blocks from here on; a page's faces not reached yet get
    // theirs when first filled, and keep them from the call after.
    for (int32_t f = 0; f < results_.GetCount(); ++f)
        results_.At(f).KeepBlocks();
    results_.Truncate(0);
    return results_;
}

bool CXFace3DOperations::Intersect(CXPagedArray<CXFace3D>& out) {
    if (!ready)
        return !HasFailed();
    CXPagedArray<CXFace2D>& faces = EmptyResults();
    bool ok = CXFace2DOperations::Intersect(faces);
    return Finish(ok, faces, out);
}

bool CXFace3DOperations::Subtract(CXPagedArray<CXFace3D>& out) {
    if (!ready)
        return !HasFailed();
    CXPagedArray<CXFace2D>& faces = EmptyResults();
    bool ok = CXFace2DOperations::Subtract(faces);
    return Finish(ok, faces, out);
}

bool CXFace3D::SplitByArcBand(const Vec3& centre, const Vec3& startPoint, double midAngle, double halfAngle,
                              double zBottom, double height, CXPagedArray<CXFace3D>& inside,
                              CXPagedArray<CXFace3D>& outside) {
    inside.Clear();
    outside.Clear();
    if (!hasPlane || !cornersValid)
        return false;
    double zTop = zBottom + height;
    if (corner0.z > zTop || corner1.z < zBottom || std::fabs(Dot(normal, kZAxis)) > kGeomEps)
        return false;
    LocalTran arc = TranFromPlacement(centre, kZAxis, startPoint - centre);
    PointList world;
    IndexList list;
    GetWorldPoints(world, list);
    if (world.GetCount() == 0)
        return false;
    double thetaMin = 0, thetaMax = 0;
    Vec3 p0;
    for (int32_t k = 0; k < world.GetCount(); ++k) {
        Vec3 q;
        if (!arc.InverseTransformPoint(world.At(k), &q))
            return false;
        if (k == 0)
            p0 = q;
        double theta = SafeAtan2(q.y, q.x);
        if (theta < 0)
            theta += kTwoPi;
        if (k == 0 || theta < thetaMin)
            thetaMin = theta;
        if (k == 0 || theta > thetaMax)
            thetaMax = theta;
    }
    double lo = midAngle - halfAngle, hi = midAngle + halfAngle, eps = kGeomEps;
    double b1 = 0, b2 = 0;
    if (thetaMin - eps < lo && thetaMax + eps > hi) {
        // The face reaches past both ends of the segment: the band is the segment's.
        b1 = lo;
        b2 = hi;
    } else if (lo < thetaMin + eps && thetaMin + eps < hi && hi < thetaMax + eps) {
        b1 = thetaMin;
        b2 = hi;
    } else if (thetaMin - eps < lo && lo < thetaMax + eps && thetaMax - eps < hi) {
        b1 = lo;
        b2 = thetaMax;
    } else if (lo < thetaMin + eps && thetaMin + eps < hi && lo < thetaMax + eps && thetaMax - eps < hi) {
        b1 = thetaMin;
        b2 = thetaMax;
    } else {
        return false;
    }
    Vec3 n;
    if (!arc.InverseTransformVector(normal, &n))
        return false;
    Vec3 side = Cross(kZAxis, n);
    if (side.Length() < kGeomEps)
        return false;
    Vec3 t = Normalized(side);
    // The points of the face's line seen from the centre at the band's limits: the line through p0 along t
    // meets the ray of angle b where p0 + s t is parallel to (cos b, sin b).
    auto limit = [&](double b, Vec3& out) {
        Vec3 ray{std::cos(b), std::sin(b), 0};
        double denominator = CrossZ(t, ray);
        if (std::fabs(denominator) < kCoordEps)
            return false;
        double s = -CrossZ(p0, ray) / denominator;
        out = arc.TransformPoint(p0 + t * s);
        return true;
    };
    Vec3 e1, e2;
    if (!limit(b1, e1) || !limit(b2, e2))
        return false;
    auto rectangle = [&](const Vec3& first, const Vec3& second) {
        PointList corners;
        corners.Push(Vec3{first.x, first.y, zBottom});
        corners.Push(Vec3{first.x, first.y, zTop});
        corners.Push(Vec3{second.x, second.y, zTop});
        corners.Push(Vec3{second.x, second.y, zBottom});
        IndexList loop;
        for (int32_t k = 0; k < 4; ++k)
            loop.Push(k);
        loop.Push(kLoopFace);
        return CXFace3D(corners, loop);
    };
    // The band rectangle must face this face: its corners run the other way round.
    CXFace3D band = rectangle(e1, e2);
    if (band.hasPlane && Dot(band.normal, normal) > 0)
        band = rectangle(e2, e1);
    if (!band.ComputeBoxCorners())
        return false;
    CXFace3DOperations operation(*this, band, kGeomEps, kGeomEps, kGeomEps);
    if (operation.ready && operation.relation != kFaceDisjoint) {
        operation.Intersect(inside);
        if (inside.GetCount() > 0)
            operation.Subtract(outside);
    }
    return inside.GetCount() > 0;
}

} // namespace geo
