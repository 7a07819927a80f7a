// CXBrep: the kernel's polyhedral body. A vertex list and a flat loop list describe faces with holes grouped
// into bodies, with a placement, a box and an optional shareable-geometry description.
//
// The loop list: every face is its outer loop (three or more vertex indices, the closing edge implied), then
// each inner loop introduced by -1, then -2; -3 follows the -2 of a body's last face. Outer loops run
// counter-clockwise seen from outside (their area vector points outwards), inner loops the other way. A face
// start is the position of a face's first index; a body end is the position of the body's -3 or the one just
// after it, so the faces of body b start at or after end[b-1] and below end[b].
//
// Guarantees: every operation answers false (or -1) on empty input or an index out of range and leaves the
// brep unchanged; indices read from the list are checked against the vertex count before use.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CXMappableObj.h"
#include "geometry/PolygonMeasures.h"
#include "geometry/Transforms.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;
class CXIfcExporter;
class IfcLocalPlacement_Hnd;
class IfcObjectPlacement_Hnd;
class IfcShapeRepresentation_Hnd;
class IfcRepresentationItem_Hnd;
class IfcConnectedFaceSet_Hnd;
class IfcGeometricSetSelect;
class IfcCurve_Hnd;
template <class T>
class IfcTypedAggregate;

namespace geo {

class CXCutParams;

class CXBrep : public CXAnyHandle {
public:
    CXBrep() = default;
    CXBrep(const CXBrep& other);
    CXBrep& operator=(const CXBrep& other);
    ~CXBrep() override;

    // ---- Basic operations ----
    bool SetPlacement(const LocalTran& tran);
    bool GetBoundingBox(Vec3& min, Vec3& max) const;
    int32_t GetBodyCount() const { return bodyEnds.GetCount(); }
    int32_t FindVertex(const Vec3& p, int32_t body) const;
    bool TransformVertices(const LocalTran& tran);
    bool TransformBy(const LocalTran& tran);
    bool TransformBack(const LocalTran& tran);
    bool ScaleVertices(const Vec3& s);
    bool InflateAboutCentroid(double d);
    bool MirrorX();
    bool MirrorY();
    bool GetFace(int32_t face, PointList& points, IndexList& loops, int32_t* body) const;
    bool AddFace(const PointList& points, int32_t& face);
    bool AddFaceWithLoops(const PointList& points, const IndexList& loops, int32_t& face);
    // Appends a closed box body of six faces looking out, its corners low and low + size; false (nothing
    // added) when an extent is below kGeomEps or not a number.
    bool AddBox(const Vec3& low, const Vec3& size);
    bool SplitLastTwoFaces();
    bool HasConcaveLoop() const;
    int32_t CompareVertices(const CXBrep& other) const;

    // ---- From host elements, and quantities ----
    // Appends the element's bodies as the host's 3D model holds them; true when more than two vertices result.
    static bool ReadHostBodies(ElemTable& table, RecordIndex i, PointList& vertices, IndexList& loops,
                               IndexList& faceStarts, IndexList& bodyEnds, bool* closed);
    bool FromElement(ElemTable& table, RecordIndex i, const TranMat34& elemTran, bool withStoryLevel);
    // The element of record i expressed relative to the transformation lifted to the level (the story's level
    // when none is given).
    bool FromElementWithTran(ElemTable& table, RecordIndex i, const LocalTran& tran, const double* level);
    bool FromElementNoOpenings(ElemTable& table, RecordIndex i, const TranMat34& elemTran, bool withStoryLevel);
    static bool GetElementModelBox(ElemTable& table, RecordIndex i, Vec3& min, Vec3& max);
    bool GetVolume(double& out) const;
    bool GetVolumeAllBodies(double& out) const;
    // The bodies less what the cuts take off, as a file draws them clipped: the cuts are given in the brep's
    // coordinates, and those that a boundary polygon limits are left out. Each face keeps what lies on the inner
    // side of every plane, and each plane closes what it took off with faces of its own (a fan of triangles,
    // some of them running against the others where the cut face is not convex, so that their sum is the cut
    // face). volume receives the volume of the cut closed bodies as GetVolume gives it, or 0 when the brep holds
    // none. False, the brep unchanged, when no cut applies.
    bool ClipByCuts(const CXCutParams& cuts, double* volume);
    bool GetFootprintArea(double& out) const;
    bool GetSideAreas(double& left, double& right, const Vec3& direction) const;
    bool GetSideAreas2(double& first, double& second, const Vec3& direction1, const Vec3& direction2) const;
    bool GetSideAreas3(double& towards, double& away, const Vec3& point) const;
    // The export run switches this on while the index of the host's 3D model is built; bodies are then read
    // through the index (zones always from the host's bodies).
    static void SetUseModelIndex(bool on);

    // ---- Face queries and top outlines ----
    bool IsAxisRectangle(double* bottom, double* height, double* depth, double* offset) const;
    bool CollectTopFaceVertices(IndexList& vertexList, IndexList* faceStartList, int32_t body) const;
    bool CollectLoopPoints(PointList& points, IndexList& loopEnds, CXPagedArray<double>& angles, LocalPlace& place,
                           double& thickness) const;
    bool BuildTopOutlines(PointList& points, IndexList& outLoops, IndexList& outFaceStarts, int32_t body) const;
    // The faces joined to face by shared outer-loop edges, directly or through others; false when face is out of
    // range or already visited.
    bool GroupFaces(const IndexList& loopList, const IndexList& faceStartList, int32_t face, std::vector<bool>* visited,
                    IndexList* group) const;
    bool FindGroupBoundaryEdges(const IndexList& loopList, const IndexList& faceStartList, IndexList& firstEnds,
                                IndexList& secondEnds, IndexList& groupStarts) const;
    bool TraceOutline(const IndexList& firstEnds, const IndexList& secondEnds, std::vector<bool>& used,
                      IndexList& out) const;

    // ---- Written to IFC (the IFC-facing library) ----
    // The placement relative to parent: origin times the length factor, the images of z and x.
    IfcLocalPlacement_Hnd WritePlacement(const IfcObjectPlacement_Hnd& parent, CXIfcExporter& exporter) const;
    // Appends a faceted brep per closed body, or one surface model of open shells; true when items holds any.
    bool WriteIfcItems(CXIfcExporter& exporter, IfcTypedAggregate<IfcRepresentationItem_Hnd>& items) const;
    // The brep as the items of a shape representation named name (a new one, or before the items of a valid
    // one); with share, a mapped item of an earlier element with the same shareable geometry.
    bool WriteIfcMapped(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd& representation, bool share,
                        const char* name);
    // The plan outlines of the upward faces as curve-bounded planes of a "Boundary" geometric set.
    bool WriteIfcBoundary(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd& representation) const;
    // The vertices of body's upward faces as points of a geometric set.
    bool WriteIfcPoints(CXIfcExporter& exporter, IfcTypedAggregate<IfcGeometricSetSelect>* elements, int32_t body,
                        bool selectFaces) const;
    // The upward faces of all bodies, one connected face set each.
    bool WriteIfcFaceSet(CXIfcExporter& exporter, IfcTypedAggregate<IfcConnectedFaceSet_Hnd>* faceSets,
                         bool selectFaces) const;

    // ---- Opening analysis and fitting ----
    bool AnalyseOpeningBody(PointList& planes, PointList& holePoints, IndexList& holeEnds) const;
    bool FitOpening(const Vec3& origin, const Vec3& axis, const Vec3& direction, double width, double height,
                    PointList& outline, const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset);
    bool FitOpeningByFaceOutline(const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline,
                                 const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset);
    bool FitOpeningByCorners(const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline,
                             const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset);

    PointList vertices;
    IndexList loops;
    IndexList faceStarts;
    IndexList bodyEnds;
    bool valid = false;
    bool closed = false;
    LocalTran placement;
    Vec3 boxMin;
    Vec3 boxMax;
    CXMappableObj* attached = nullptr;
    int32_t skippedPosition = -1;

private:
    void AppendFaceEnd(int32_t start);
    void SetBoxFromUsedVertices();
    bool SideLoops(void (*visit)(void*, const Vec3& n, double area, bool inner), void* context) const;
};

// Face f of a loop list as the closed two-dimensional composite curves of its outer and inner loops (lengths
// times the length factor); false when f is not a face.
bool WriteFaceBoundaryCurves(CXIfcExporter& exporter, const PointList& vertices, const IndexList& loops,
                             const IndexList& faceStarts, int32_t f, IfcCurve_Hnd& outer,
                             IfcTypedAggregate<IfcCurve_Hnd>& inner);

// How the directed edges of a loop list are used: 1 a repeated directed edge (or fewer than two entries),
// 2 some edge without its reverse, 3 every edge matched by its reverse.
int32_t CountEdgeUses(const IndexList& loops);

} // namespace geo
