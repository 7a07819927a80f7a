// Brep outlines and site geometry written to IFC: the plan outlines of the upward faces as curve-bounded
// planes of a "Boundary" set, and the vertices and faces of a terrain's upward faces.
#include "geometry/CXBrep.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcConnectedFaceSet.h"
#include "binding/generated/entities/IfcCurve.h"
#include "binding/generated/entities/IfcCurveBoundedPlane.h"
#include "binding/generated/entities/IfcFace.h"
#include "binding/generated/entities/IfcFaceBound.h"
#include "binding/generated/entities/IfcFaceOuterBound.h"
#include "binding/generated/entities/IfcGeometricSet.h"
#include "binding/generated/entities/IfcPlane.h"
#include "binding/generated/entities/IfcPolyLoop.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/ifc/BrepLoops.h"
#include "geometry/ifc/CXIfcExporter.h"

#include <unordered_map>
#include <vector>

namespace geo {

namespace {

// One loop of a face, from position k up to its end marker, as a closed polyline in a composite curve of
// one segment; an empty handle for an empty loop. k moves onto the marker.
IfcCurve_Hnd WriteLoopCurve(CXIfcExporter& exporter, const PointList& vertices, const IndexList& loops, int32_t& k) {
    // Host coordinates are multiplied by the length factor to become IFC lengths, the reverse of
    // reading, which divides by it.
    const double f = CXAnyHandle::lengthFactor;
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    IfcCartesianPoint_Hnd first;
    for (; k < loops.GetCount() && loops.At(k) >= 0; ++k) {
        const int32_t v = loops.At(k);
        // A vertex number past the end of the list is passed over and the loop goes on with its
        // next corner, so the curve joins the neighbours directly.
        if (v >= vertices.GetCount())
            continue;
        IfcCartesianPoint_Hnd point = exporter.CreateCartesianPoint(vertices.At(v) * f);
        if (!first.IsValid())
            first = point;
        points.AddHandle(point);
    }
    if (!first.IsValid())
        return IfcCurve_Hnd();
    // The loop list holds each corner once, so the curve is closed by naming the first point's own
    // instance again: a triangle of three corners becomes a polyline of four points whose ends are
    // one instance, not two equal ones.
    points.AddHandle(first);
    return exporter.CreateOneSegmentCurve(exporter.CreatePolyline(points));
}

} // namespace

// Writes face f as one outer curve and its holes. A true answer says only that f is a face number;
// outer can still be an empty handle when the face has no usable vertex, so the caller has to test
// it. Curves in inner are added to what is already there.
bool WriteFaceBoundaryCurves(CXIfcExporter& exporter, const PointList& vertices, const IndexList& loops,
                             const IndexList& faceStarts, int32_t f, IfcCurve_Hnd& outer,
                             IfcTypedAggregate<IfcCurve_Hnd>& inner) {
    if (f < 0 || f >= faceStarts.GetCount())
        return false;
    int32_t k = faceStarts.At(f);
    outer = WriteLoopCurve(exporter, vertices, loops, k);
    // WriteLoopCurve leaves k on the marker that ended the loop. In 0 1 2 3 -1 4 5 6 -2 the outer
    // curve stops at position 4, the hole is read from position 5, and the -2 at position 8 ends
    // the face. The marker must be stepped over first, or the hole would read as empty.
    while (k < loops.GetCount() && loops.At(k) == kLoopHole) {
        ++k;
        IfcCurve_Hnd hole = WriteLoopCurve(exporter, vertices, loops, k);
        if (hole.IsValid())
            inner.AddHandle(hole);
    }
    return true;
}

// Builds the outlines in lists of its own, leaving the brep untouched, and puts all of them on one
// shared world plane. The answer is the validity of the handle, so a representation the caller
// passes in valid stays as it is and counts as success when no outline is found.
bool CXBrep::WriteIfcBoundary(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd& representation) const {
    PointList points;
    IndexList outlineLoops, outlineStarts;
    if (!BuildTopOutlines(points, outlineLoops, outlineStarts, -1) || outlineStarts.GetCount() == 0)
        return representation.IsValid();
    IfcPlane_Hnd plane = CreateIfcPlane(exporter.Factory(), exporter.GetWorldAxis2Placement3D());
    IfcTypedAggregate<IfcGeometricSetSelect> elements;
    for (int32_t f = 0; f < outlineStarts.GetCount(); ++f) {
        IfcCurve_Hnd outer;
        IfcTypedAggregate<IfcCurve_Hnd> inner(true); // the set is mandatory, also when empty
        if (!WriteFaceBoundaryCurves(exporter, points, outlineLoops, outlineStarts, f, outer, inner) ||
            !outer.IsValid())
            continue;
        elements.AddHandle(CreateIfcCurveBoundedPlane(exporter.Factory(), plane, outer, inner));
    }
    if (elements.GetMemberCount() > 0) {
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
        items.AddHandle(CreateIfcGeometricSet(exporter.Factory(), elements));
        representation = exporter.CreateRepresentation(exportctx::kContextOutline, exportctx::kIdentifierPlan,
                                                       exportctx::kRepGeometricSet, exportctx::kContextSelectorUnused,
                                                       items, "Boundary");
    }
    return representation.IsValid();
}

// Adds the top vertices as three-dimensional points, unlike the outlines, whose points keep only x
// and y. The answer tells whether there were top vertices; the caller's list is added to, not
// cleared.
bool CXBrep::WriteIfcPoints(CXIfcExporter& exporter, IfcTypedAggregate<IfcGeometricSetSelect>* elements,
                            int32_t body, bool /*selectFaces*/) const {
    if (!elements)
        return false;
    IndexList top;
    CollectTopFaceVertices(top, nullptr, body);
    for (int32_t k = 0; k < top.GetCount(); ++k)
        elements->AddHandle(exporter.CreateCartesianPoint3D(vertices.At(top.At(k)) * CXAnyHandle::lengthFactor));
    return top.GetCount() > 0;
}

bool CXBrep::WriteIfcFaceSet(CXIfcExporter& exporter, IfcTypedAggregate<IfcConnectedFaceSet_Hnd>* faceSets,
                             bool /*selectFaces*/) const {
    if (!faceSets)
        return false;
    IndexList top, faces;
    CollectTopFaceVertices(top, &faces, -1);
    // Vertices written as one point are one corner (the first vertex of that point), so that no loop names a
    // point twice: a face whose loop passes a corner twice goes out as the simple loops it is made of.
    std::unordered_map<int32_t, IfcCartesianPoint_Hnd> points;
    // Maps each top vertex to the vertex that stands for its written point. If vertices 3 and 7
    // both come out as one point, 3 is recorded first and 7 maps to 3, so the loop 3 4 5 7 8 9
    // becomes 3 4 5 3 8 9.
    std::unordered_map<int32_t, int32_t> corners;
    std::unordered_map<SdaiInstance, int32_t> firstOfPoint;
    for (int32_t k = 0; k < top.GetCount(); ++k) {
        const int32_t v = top.At(k);
        const IfcCartesianPoint_Hnd point =
            exporter.CreateCartesianPoint3D(vertices.At(v) * CXAnyHandle::lengthFactor);
        points.emplace(v, point);
        const SdaiInstance id = point.GetInstanceId();
        // emplace keeps an earlier entry and returns it, which is how the first vertex of a point
        // wins. A point without an instance id cannot be compared, so its vertex stands for
        // itself.
        corners.emplace(v, id != 0 ? firstOfPoint.emplace(id, v).first->second : v);
    }
    bool written = false;
    CornerLoop corner;
    for (int32_t f = 0; f < faces.GetCount(); ++f) {
        corner.clear();
        // Reading stops at the first negative marker, so only the outer loop of a face is taken.
        for (int32_t k = faces.At(f); k < loops.GetCount() && loops.At(k) >= 0; ++k) {
            auto it = corners.find(loops.At(k));
            if (it != corners.end())
                corner.push_back(it->second);
        }
        // CleanLoop changes corner before either branch uses it, so the copied loop is already the
        // cleaned one. The example 3 4 5 3 8 9 passes 3 twice and is split there into two
        // triangles.
        for (const CornerLoop& piece : CleanLoop(corner) ? std::vector<CornerLoop>{corner} : SplitLoop(corner)) {
            // A loop with two corners can pass each of them once and still enclose nothing, so the
            // length is tested here for both branches.
            if (piece.size() < 3)
                continue;
            IfcTypedAggregate<IfcCartesianPoint_Hnd> loop;
            // The lookup cannot miss: a corner number is itself a top vertex, and each of those
            // was entered in points above.
            for (int32_t v : piece)
                loop.AddHandle(points.at(v));
            IfcTypedAggregate<IfcFaceBound_Hnd> bounds;
            bounds.AddHandle(CreateIfcFaceOuterBound(exporter.Factory(), CreateIfcPolyLoop(exporter.Factory(), loop),
                                                     IfcBoolean(true)));
            IfcTypedAggregate<IfcFace_Hnd> faceList;
            faceList.AddHandle(CreateIfcFace(exporter.Factory(), bounds));
            // Each piece gets a face set of its own with a single face, so one brep face can add
            // several sets.
            faceSets->AddHandle(CreateIfcConnectedFaceSet(exporter.Factory(), faceList));
            written = true;
        }
    }
    return written;
}

} // namespace geo
