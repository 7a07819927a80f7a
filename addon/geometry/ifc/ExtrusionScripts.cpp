// Scripts of library parts for clipped extrusions.
#include "geometry/ifc/ExtrusionScripts.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcBooleanResult.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3DnonUniform.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcHalfSpaceSolid.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "foundation/CXMessageLog.h"
#include "geometry/Intersections.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CutParamsImport.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/HandleKinds.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductTransform.h"
#include "geometry/ifc/ProfileImport.h"

#include <cmath>
#include <vector>

namespace geo {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int32_t kStatusVertex = 0;
constexpr int32_t kStatusContourEnd = -1;
constexpr int32_t kStatusArcCentre = 900;
constexpr int32_t kStatusArcAngle = 4000;
constexpr int32_t kStatusArcClose = 700;

void AppendEntry(CXString& v, double x, double y, int32_t status) {
    v.Append(",\n ");
    v.AppendReal(x);
    v.Append(", ");
    v.AppendReal(y);
    v.Append(", ");
    v.AppendInt(status);
}

// The vertices of a contour after its first: arcs as centre and angle entries.
void AppendContourTail(const CurveEvaluator& c, CXString& v, int32_t& count) {
    const int32_t n = c.Points.GetCount();
    int32_t arc = 0;
    for (int32_t i = 1; i < n; ++i) {
        const Vec3 p = c.Points.At(i);
        const bool last = i == n - 1;
        // Records of segments already passed (an arc without a centre among them) are not waited for: the
        // arcs after them keep their own centres.
        while (arc < c.Arcs.GetCount() && c.Arcs.At(arc).To < i)
            ++arc;
        Vec3 centre;
        if (arc < c.Arcs.GetCount() && c.Arcs.At(arc).To == i &&
            ArcCenter(c.Points.At(i - 1), p, c.Arcs.At(arc).Angle, &centre)) {
            AppendEntry(v, centre.x, centre.y, kStatusArcCentre);
            v.Append(",\n 0, ");
            v.AppendReal(c.Arcs.At(arc).Angle * kDegreesPerRadian);
            v.Append(", ");
            v.AppendInt(kStatusArcAngle);
            count += 2;
            if (last) {
                v.Append(",\n 0, 0, ");
                v.AppendInt(kStatusArcClose);
                ++count;
            }
            ++arc;
        } else {
            AppendEntry(v, p.x, p.y, last ? kStatusContourEnd : kStatusVertex);
            ++count;
        }
    }
}

// The solid and the cut planes of one item: a bare extruded solid, or one at the end of a clipping chain.
bool SolidOfItem(const IfcRepresentationItem_Hnd& item, IfcExtrudedAreaSolid_Hnd& solid, CXCutParams& cuts) {
    if (IsIfcBooleanClippingResult(item)) {
        const IfcSweptAreaSolid_Hnd swept = UnwrapClipping(item);
        if (!IsIfcExtrudedAreaSolid(swept))
            return false;
        solid = AsIfcExtrudedAreaSolid(swept);
        IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> halfSpaces(true);
        ReadHalfSpaceCuts(item, &halfSpaces);
        ReadIfcClippings(cuts, halfSpaces, CXAnyHandle::lengthFactor);
        return true;
    }
    if (IsIfcExtrudedAreaSolid(item)) {
        solid = AsIfcExtrudedAreaSolid(item);
        return true;
    }
    return false;
}

// One solid of a body written as an extrusion: the extruded solid and the planes that cut it (each taking off
// what lies on the side its normal points to).
struct CarvedSolid {
    IfcExtrudedAreaSolid_Hnd solid;
    CXCutParams cuts;
};

// The planes that bound a carved solid when it is convex, each as a cut taking off what lies outside it: the faces
// of an extrusion of one convex outline without voids, and its own cuts (plain planes, no bounded half-space).
// False for a solid that is not known to be convex.
bool ConvexPlanes(const CarvedSolid& carved, std::vector<CutParams>& planes) {
    ExtrudedSolidReader extrusion;
    if (!extrusion.Read(carved.solid) || extrusion.voids.GetCount() > 0 || extrusion.outline.Arcs.GetCount() > 0)
        return false;
    std::vector<Vec3> corners;
    for (int32_t k = 0; k < extrusion.outline.Points.GetCount(); ++k) {
        const Vec3 p = extrusion.outline.Points.At(k);
        if (corners.empty() || Distance(p, corners.back()) > kGeomEps)
            corners.push_back(p);
    }
    while (corners.size() > 1 && Distance(corners.front(), corners.back()) <= kGeomEps)
        corners.pop_back();
    const size_t n = corners.size();
    const Vec3 sweep = Normalized(extrusion.direction) * extrusion.depth;
    if (n < 3 || std::fabs(sweep.z) <= kGeomEps)
        return false;
    double turning = 0;
    for (size_t k = 0; k < n; ++k)
        turning += Cross(corners[k], corners[(k + 1) % n]).z;
    for (size_t k = 0; k < n; ++k) {
        const Vec3 bend = Cross(corners[(k + 1) % n] - corners[k], corners[(k + 2) % n] - corners[(k + 1) % n]);
        if (bend.z * turning < -kGeomEps)
            return false;
    }
    Vec3 centre = sweep * 0.5;
    for (const Vec3& p : corners)
        centre = centre + p * (1.0 / double(n));
    const LocalTran& position = extrusion.position;
    auto add = [&](Vec3 normal, const Vec3& at) {
        if (Dot(normal, centre - at) > 0)
            normal = normal * -1.0;
        CutParams plane;
        plane.normal = Normalized(position.TransformVector(normal));
        plane.distance = Dot(plane.normal, position.TransformPoint(at));
        planes.push_back(plane);
    };
    add(kZAxis, Vec3(0, 0, 0));
    add(kZAxis, sweep);
    for (size_t k = 0; k < n; ++k)
        add(Cross(corners[(k + 1) % n] - corners[k], sweep), corners[k]);
    for (int32_t k = 0; k < carved.cuts.GetCapacity(); ++k) {
        const CutParams* cut = carved.cuts.GetItem(k);
        if (!cut)
            continue;
        if (cut->boundary.Points.GetCount() > 0)
            return false;
        planes.push_back(*cut);
    }
    return true;
}

// The pieces of solids less a convex solid bounded by planes: each solid cut off outside each plane in turn,
// that is the part of it outside one plane and inside those before, so that the pieces do not overlap.
void AppendDifference(const std::vector<CarvedSolid>& solids, const std::vector<CutParams>& planes,
                      std::vector<CarvedSolid>& out) {
    for (const CarvedSolid& solid : solids) {
        for (size_t k = 0; k < planes.size(); ++k) {
            CarvedSolid piece = solid;
            for (size_t j = 0; j < k; ++j)
                piece.cuts.Add(planes[j]);
            CutParams outside = planes[k];
            outside.normal = outside.normal * -1.0;
            outside.distance = -outside.distance;
            piece.cuts.Add(outside);
            out.push_back(piece);
        }
    }
}

// A solid item as extruded solids and their cuts: an extrusion, a clipped extrusion, and a Boolean difference or
// union of such items whose second (for a union, either) operand is convex, as pieces that do not overlap; a
// difference by a half-space is a cut. False for anything else.
bool CarvedSolidsOf(const IfcAnyHandle& item, std::vector<CarvedSolid>& out, int32_t depth = 0) {
    if (depth > kMaxClippingDepth)
        return false;
    if (IsIfcExtrudedAreaSolid(item) || IsIfcBooleanClippingResult(item)) {
        CarvedSolid carved;
        if (!SolidOfItem(IfcRepresentationItem_Hnd(item.GetInstanceId()), carved.solid, carved.cuts))
            return false;
        out.push_back(carved);
        return true;
    }
    if (!IsKindOfEntity(item, LookupIfcBooleanResultDefinitions))
        return false;
    const IfcBooleanResult_Hnd result(item.GetInstanceId());
    const IfcBooleanOperator op = result.GetOperator();
    if (!op.IsSet() || (op.GetValue() != IfcBooleanOperator::DIFFERENCE && op.GetValue() != IfcBooleanOperator::UNION))
        return false;
    auto operand = [](const IfcBooleanOperand& value) -> IfcAnyHandle {
        if (value.IsIfcSolidModel())
            return value.AsIfcSolidModel();
        if (value.IsIfcBooleanResult())
            return value.AsIfcBooleanResult();
        if (value.IsIfcHalfSpaceSolid())
            return value.AsIfcHalfSpaceSolid();
        return IfcAnyHandle();
    };
    const IfcAnyHandle firstItem = operand(result.GetFirstOperand()), secondItem = operand(result.GetSecondOperand());
    std::vector<CarvedSolid> first, second;
    if (!CarvedSolidsOf(firstItem, first, depth + 1))
        return false;
    const bool difference = op.GetValue() == IfcBooleanOperator::DIFFERENCE;
    if (difference && IsKindOfEntity(secondItem, LookupIfcHalfSpaceSolidDefinitions)) {
        CutParams cut;
        if (!ReadIfcHalfSpaceSolid(secondItem, cut, CXAnyHandle::lengthFactor))
            return false;
        for (CarvedSolid& piece : first)
            piece.cuts.Add(cut);
        out.insert(out.end(), first.begin(), first.end());
        return true;
    }
    if (!CarvedSolidsOf(secondItem, second, depth + 1))
        return false;
    std::vector<CutParams> planes;
    if (second.size() == 1 && ConvexPlanes(second[0], planes)) {
        if (difference) {
            AppendDifference(first, planes, out);
        } else {
            out.push_back(second[0]);
            AppendDifference(first, planes, out);
        }
        return true;
    }
    planes.clear();
    if (difference || first.size() != 1 || !ConvexPlanes(first[0], planes))
        return false;
    out.push_back(first[0]);
    AppendDifference(second, planes, out);
    return true;
}

template <class T>
std::vector<T> Members(const IfcTypedAggregate<T>& list) {
    std::vector<T> out;
    IfcTypedIterator<T> it(list);
    for (int32_t k = 0; k < list.GetMemberCount() && it.IsValid(); ++k, it.Next())
        out.push_back(it.Current());
    return out;
}

// Writes the solids of the items; true when an item gave a solid.
bool WriteSolids(const std::vector<IfcRepresentationItem_Hnd>& items, std::vector<CXString>& chunks) {
    bool written = false;
    for (const IfcRepresentationItem_Hnd& member : items) {
        std::vector<CarvedSolid> solids;
        if (!CarvedSolidsOf(UnwrapStyledItem(member), solids))
            continue;
        for (const CarvedSolid& carved : solids) {
            CXString chunk;
            WriteExtrusionScript(carved.solid, carved.cuts, &chunk);
            if (chunk.GetLength() > 0)
                chunks.push_back(chunk);
        }
        written = true;
    }
    return written;
}

// The block of a mapped item: the target operator and the mapping origin as XFORMs around the solids of the
// mapped representation.
bool WriteMappedBlock(const IfcMappedItem_Hnd& mapped, std::vector<CXString>& chunks) {
    const IfcRepresentationMap_Hnd source = mapped.GetMappingSource();
    Vec3 location{0, 0, 0}, axis = kZAxis, refDirection = kXAxis;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(source.GetMappingOrigin(), location, axis, refDirection, is3D);
    const LocalTran mappingOrigin = TranFromPlacement(DivideBy(location, CXAnyHandle::lengthFactor), axis, refDirection);

    const IfcCartesianTransformationOperator_Hnd target = mapped.GetMappingTarget();
    double sx = 1, sy = 1, sz = 1;
    const IfcReal scale = target.GetScale();
    if (scale.IsSet() == kIfcTrue)
        sx = sy = sz = scale.GetReal();
    // The axes as the schema completes them: an operator that gives only some of its axes turns the block, and
    // its axes stretch nothing (only the scales do).
    Vec3 axes[3];
    ReadOperatorAxes(target, axes);
    if (IsIfcCartesianTransformationOperator3DnonUniform(target)) {
        const IfcCartesianTransformationOperator3DnonUniform_Hnd nonUniform =
            AsIfcCartesianTransformationOperator3DnonUniform(target);
        if (nonUniform.GetScale2().IsSet() == kIfcTrue)
            sy = nonUniform.GetScale2().GetReal();
        if (nonUniform.GetScale3().IsSet() == kIfcTrue)
            sz = nonUniform.GetScale3().GetReal();
    }
    // The operator's own origin is the translation of its XFORM, in host units.
    Vec3 origin;
    Vec3FromIfcCartesianPoint(origin, target.GetLocalOrigin());
    origin = DivideBy(origin, CXAnyHandle::lengthFactor);
    CXTranMat operatorMatrix;
    ComposeTransformMatrix(LocalTran(), origin, axes[0], axes[1], axes[2], Vec3{sx, sy, sz}, operatorMatrix);
    Vec3 columns[4];
    operatorMatrix.GetColumns(&columns[0], &columns[1], &columns[2], &columns[3]);
    CXString chunk;
    AppendXformText(chunk, columns[0], columns[1], columns[2], columns[3]);
    AppendXformOfTran(chunk, mappingOrigin);
    chunks.push_back(chunk);
    const bool written = WriteSolids(Members(source.GetMappedRepresentation().GetItems()), chunks);
    chunks.push_back(CXString("\n\nDEL 2\n"));
    return written;
}

} // namespace

bool WriteExtrusionScript(const IfcAnyHandle& solid, const CXCutParams& cuts, CXString* text) {
    if (!text)
        return false;
    ExtrudedSolidReader extrusion;
    if (!extrusion.Read(solid) || extrusion.outline.Points.GetCount() <= 2)
        return false;
    const CurveEvaluator& outer = extrusion.outline;
    const CXProfile& voids = extrusion.voids;
    const LocalTran& position = extrusion.position;
    const Vec3& direction = extrusion.direction;
    const double depth = extrusion.depth;

    CXString vertices;
    int32_t count = 1;
    const Vec3 first = outer.Points.At(0);
    AppendEntry(vertices, first.x, first.y, kStatusVertex);
    AppendContourTail(outer, vertices, count);
    for (int32_t k = 0; k < voids.GetCount(); ++k) {
        const CurveEvaluator& hole = voids.GetContour(k);
        if (hole.Points.GetCount() <= 2)
            continue;
        const Vec3 start = hole.Points.At(0);
        AppendEntry(vertices, start.x, start.y, kStatusVertex);
        ++count;
        AppendContourTail(hole, vertices, count);
    }

    CXString script;
    int32_t planes = 0;
    for (int32_t k = 0; k < cuts.GetCount(); ++k) {
        CutParams cut;
        if (!cuts.Get(cut, k) || cut.IsEmpty())
            continue;
        Vec3 n = cut.normal;
        const Vec3 location = n * cut.distance;
        n = Normalized(n);
        Vec3 r = std::fabs(n.z) < std::fabs(n.x) ? kZAxis : (std::fabs(n.y) < std::fabs(n.x) ? kYAxis : kXAxis);
        r = Normalized(r - n * Dot(r, n));
        AppendXformOfTran(script, TranFromPlacement(location, n, r));
        script.Append("\nCUTPLANE");
        script.Append("\nDEL 1");
        ++planes;
    }
    AppendXformOfTran(script, position);
    const Vec3 e = direction * depth;
    script.Append("\n\nEXTRUDE ");
    script.AppendInt(count);
    for (double value : {e.x, e.y, e.z}) {
        script.Append(", ");
        script.AppendReal(value);
    }
    script.Append(", 1+2+4+16+32");
    script.Append(vertices);
    script.Append("\nDEL 1");
    for (int32_t k = 0; k < planes; ++k)
        script.Append("\nCUTEND");
    script.Append("\n\n");
    text->Assign(script);
    return true;
}

bool WriteLibPartScripts(const CXShapeRep& rep, const char* docName, const char* code, const LocalTran& t,
                         ClippedExtrusionScripts& out) {
    if (!rep.representation.IsValid())
        return false;
    CXString header2D;
    header2D.Append("\n!\n! 2D SCRIPT (Generated by Quorvane IFC_2x2 extension)\n! DocName:");
    header2D.Append(docName);
    header2D.Append("\n!\n!\nPROJECT2 3, 270, 2\n");
    out.script2D.push_back(header2D);
    CXString header3D;
    header3D.Append("\n!\n! 3D SCRIPT (Generated by Quorvane IFC_2x2 extension)\n! DocName:");
    header3D.Append(docName);
    header3D.Append("\n!\n\nMATERIAL yk_fill_mat\nPEN yk_fill_pen\n");
    out.script3D.push_back(header3D);

    LocalTran upright;
    NormalizeLocalTran(t, &upright);
    const bool tilted = t.IsDifferent(upright);
    if (tilted) {
        Vec3 o, z, x;
        upright.InverseTransformPoint(kOrigin, &o);
        upright.InverseTransformVector(kZAxis, &z);
        upright.InverseTransformVector(kXAxis, &x);
        const LocalTran inverse = TranFromPlacement(o, z, x);
        LocalTran residual;
        inverse.Multiply(residual, t);
        CXString xform;
        AppendXformOfTran(xform, residual);
        out.script3D.push_back(xform);
        LocalTran back;
        upright.Multiply(back, residual);
        if (back.IsDifferent(t))
            gMessageLog.Append("\nError in Local Tran calculation!\n");
    }

    bool written = false;
    for (const IfcRepresentationItem_Hnd& member : Members(rep.representation.GetItems())) {
        const IfcRepresentationItem_Hnd item = UnwrapStyledItem(member);
        if (IsIfcMappedItem(item))
            written |= WriteMappedBlock(AsIfcMappedItem(item), out.script3D);
        else
            written |= WriteSolids({item}, out.script3D);
    }
    if (!written)
        return false;
    if (tilted)
        out.script3D.push_back(CXString("\n\nDEL 1\n"));
    out.params = {{"yk_fill_type", 10, "1", 40}, {"yk_fill_pen", 11, "1", 41}, {"yk_fill_mat", 9, "11", 39}};
    out.parameterScript.Append("\nHIDEPARAMETER \"A\", \"B\", \"ZZYZX\"\n");
    out.partName.Append("IFC2X");
    out.partName.Append(code);
    return true;
}

} // namespace geo
