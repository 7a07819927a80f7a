// Extrusions written to IFC: the profile definition (parametric when recognised, else arbitrary with or
// without voids), extruded and revolved area solids, their clipping chains, the "Body" representations of
// elements and curved walls, the openings of slab and roof holes, and the materials of an extrusion.
#include "geometry/ifc/ExtrudedIfc.h"

#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcArbitraryProfileDefWithVoids.h"
#include "binding/generated/entities/IfcAxis1Placement.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3D.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "binding/generated/entities/IfcRevolvedAreaSolid.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/Intersections.h"
#include "geometry/ifc/ProductIfc.h"

#include <cmath>
#include <cstring>
#include <string>

namespace geo {

namespace {

// Writes extruded and revolved bodies as IFC solids and wraps them into shape representations.
// WriteBodyRep, WriteWallBodyRep and WriteIfcHoleOpenings fill an ExtrudedSolidParams from the
// object; from there the path runs through the profile, the solid and its clippings to
// params.result. WriteSharedBodyRep stands above WriteBodyRep and maps a body already written
// under an equal key. Placements and depths stay in host units until the solid writers multiply
// them by the static CXAnyHandle::lengthFactor, which therefore has to be set before a body is
// written.
constexpr double kMaxDepth = 1e20;             // depths from here on are written as they are
constexpr int32_t kDepthWarning = 41;          // warning list item: the corrected extrusion depth
constexpr double kMinCosine = kMinArcSweep;    // a hole vector this close to the profile plane is skipped
constexpr int32_t kDimensionCode = exportctx::kContextSelectorUnused;

IfcProfileTypeEnum Area() { return IfcProfileTypeEnum(IfcProfileTypeEnum::AREA); }

// The parametric profile of the contour, tried kind by kind in a fixed order.
bool WriteParametricProfile(CXIfcExporter& exporter, CurveEvaluator& c, bool simple, IfcProfileDef_Hnd& out) {
    // A contour that is not simple has holes to keep, so it skips the plain shapes and can match
    // just the two hollow kinds.
    if (simple && c.WriteIfcRectangleProfileDef(exporter, out, kXAxis))
        return true;
    if (simple && c.RecognizeCircle() && c.WriteIfcCircleProfileDef(exporter, out))
        return true;
    if (simple && c.WriteIfcEllipseProfileDef(exporter, out))
        return true;
    // The hollow kinds are settled by ProfileKind alone. If their writer fails, no other shape is
    // tried and the caller falls back to an arbitrary profile.
    if (c.ProfileKind == kProfileCircleHollow)
        return c.WriteIfcCircleHollowProfileDef(exporter, out);
    if (c.ProfileKind == kProfileRectangleHollow)
        return c.WriteIfcRectangleHollowProfileDef(exporter, out);
    if (!simple)
        return false;
    // The first writer that accepts the contour ends the chain, so the order decides when a
    // contour would suit more than one shape.
    return c.WriteIfcTrapeziumProfileDef(exporter, out) || c.WriteIfcIShapeProfileDef(exporter, out) ||
           c.WriteIfcLShapeProfileDef(exporter, out) || c.WriteIfcZShapeProfileDef(exporter, out) ||
           c.WriteIfcUShapeProfileDef(exporter, out) || c.WriteIfcTShapeProfileDef(exporter, out) ||
           c.WriteIfcCShapeProfileDef(exporter, out) || c.WriteIfcCraneRailFShapeProfileDef(exporter, out) ||
           c.WriteIfcCraneRailAShapeProfileDef(exporter, out);
}

} // namespace

// Tries a parametric profile when asked to, then falls back to the plain curve, with the holes as
// inner curves if they are to be kept. False means that no usable profile came out, and the solid
// writers then create no solid.
bool WriteExtrusionProfile(CXIfcExporter& exporter, const ExtrudedSolidParams& params, IfcProfileDef_Hnd& out) {
    if (!params.outer)
        return false;
    // The recognisers take a contour they may change, so they work on a copy and the object's own
    // outline stays as it is.
    CurveEvaluator outer = *params.outer;
    if (params.recognise && WriteParametricProfile(exporter, outer, params.simpleProfile, out))
        return out.IsValid();
    IfcCurve_Hnd outerCurve;
    if (!outer.WriteIfcCurve(exporter, outerCurve))
        return false;
    // A simple profile leaves out holes even when there are some. Slabs rely on this: their
    // outline is written filled and WriteIfcHoleOpenings writes the holes as openings.
    if (params.simpleProfile || !params.holes) {
        out = exporter.CreateArbitraryClosedProfile(outerCurve);
        return out.IsValid();
    }
    IfcTypedAggregate<IfcCurve_Hnd> inner;
    for (int32_t k = 0; k < params.holes->GetCount(); ++k) {
        IfcCurve_Hnd curve;
        // One hole that cannot be written fails the whole profile, so a body is not written with a
        // void silently missing.
        if (!params.holes->GetContour(k).WriteIfcCurve(exporter, curve))
            return false;
        inner.AddHandle(curve);
    }
    out = CreateIfcArbitraryProfileDefWithVoids(exporter.Factory(), Area(), IfcLabel(), outerCurve, inner);
    return out.IsValid();
}

bool CXExtruded::WriteIfcExtrudedAreaSolid(CXIfcExporter& exporter, IfcSolidModel_Hnd& solid,
                                           const ExtrudedSolidParams& params) const {
    double written = params.depthOrAngle;
    // The check is made in host units, before scaling. A depth of 0 or -2 is raised to kGeomEps,
    // while 2e20 gets the warning but keeps its value.
    if (written < kGeomEps || written >= kMaxDepth) {
        const double corrected = written < kGeomEps ? kGeomEps : written;
        IFCXString format;
        format.AppendWarning(kDepthWarning);
        gMessageLog.AppendFormatText(format, written, corrected);
        written = corrected;
    }
    IfcProfileDef_Hnd profile;
    if (!WriteExtrusionProfile(exporter, params, profile))
        return false;
    const double f = CXAnyHandle::lengthFactor;
    // A solid standing in the axes of its representation takes the run's world placement, not a copy of it.
    IfcAxis2Placement3D_Hnd position =
        exporter.CreateAxis2Placement3D(params.location * f, params.axis, params.refDirection);
    // The direction is read in the axes of position, not in those of the representation, and as a
    // pure direction it takes no length factor.
    solid = exporter.CreateExtrudedAreaSolid(profile, position, exporter.CreateDirection(params.direction), written * f);
    return solid.IsValid();
}

bool CXExtruded::WriteIfcRevolvedAreaSolid(CXIfcExporter& exporter, IfcSolidModel_Hnd& solid,
                                           const ExtrudedSolidParams& params) const {
    IfcProfileDef_Hnd profile;
    if (!WriteExtrusionProfile(exporter, params, profile))
        return false;
    const double f = CXAnyHandle::lengthFactor;
    IfcAxis2Placement3D_Hnd position =
        exporter.NewAxis2Placement3D(exporter.CreateCartesianPoint3D(params.location * f),
                                     exporter.CreateDirection(params.axis), exporter.CreateDirection(params.refDirection));
    // The axis of revolution, too, is given in the axes of position, which is why WriteWallBodyRep
    // states its point relative to the section.
    IfcAxis1Placement_Hnd axis = CreateIfcAxis1Placement(
        exporter.Factory(), exporter.CreateCartesianPoint3D(params.axisPoint * f), exporter.CreateDirection(params.axisDirection));
    // The sweep comes in radians and keeps its sign. The angle factor turns it into the file's
    // unit, the reverse of the division made when circle parameters are read.
    solid = CreateIfcRevolvedAreaSolid(exporter.Factory(), profile, position, axis,
                                       IfcPlaneAngleMeasure(params.depthOrAngle * CXAnyHandle::angleFactor));
    return solid.IsValid();
}

// Puts the half-spaces on the solid one by one and hands back the outermost item. False is no
// failure here: it says that nothing was clipped, and result then holds the solid itself.
bool CXExtruded::WriteIfcClippings(CXIfcExporter& exporter, const IfcSolidModel_Hnd& solid,
                                   const IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>* halfSpaces,
                                   IfcRepresentationItem_Hnd* result) const {
    if (!result)
        return false;
    IfcRepresentationItem_Hnd operand = solid;
    int32_t made = 0;
    if (halfSpaces) {
        IfcTypedIterator<IfcHalfSpaceSolid_Hnd> it(*halfSpaces);
        for (int32_t k = 0; k < halfSpaces->GetMemberCount(); ++k, it.Next()) {
            // Each result becomes the first operand of the next, so half-spaces A and B give
            // (solid - A) - B.
            operand = CreateIfcBooleanClippingResult(exporter.Factory(), IfcBooleanOperator(IfcBooleanOperator::DIFFERENCE),
                                                     IfcBooleanOperand(operand), IfcBooleanOperand(*it));
            ++made;
        }
    }
    *result = operand;
    return made > 0;
}

namespace {

// The common path of extruded and revolved bodies, which differ just in the write callable. It
// returns true even when no solid could be written, so callers have to look at params.result to
// learn whether there is a representation.
template <class WriteSolid>
bool SolidWithCuts(const CXExtruded& extruded, CXIfcExporter& exporter, int32_t contextKind,
                   ExtrudedSolidParams& params, WriteSolid write) {
    IfcSolidModel_Hnd solid;
    // Cleared first, so that a failed write cannot leave the representation of an earlier call
    // behind.
    params.result = IfcShapeRepresentation_Hnd();
    if (!write(solid))
        return true;
    // The solid itself, or the outermost clipping when there are half-spaces.
    IfcRepresentationItem_Hnd item;
    extruded.WriteIfcClippings(exporter, solid, params.halfSpaces, &item);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(item);
    params.result = exporter.CreateRepresentation(contextKind, params.contextSubKind, params.representationType,
                                                  kDimensionCode, items, params.identifier);
    return true;
}

} // namespace

bool CXExtruded::WriteIfcSolidWithCuts(CXIfcExporter& exporter, int32_t contextKind,
                                       ExtrudedSolidParams& params) const {
    return SolidWithCuts(*this, exporter, contextKind, params,
                         [&](IfcSolidModel_Hnd& solid) { return WriteIfcExtrudedAreaSolid(exporter, solid, params); });
}

// Takes the same path as WriteIfcSolidWithCuts, but depthOrAngle is a sweep in radians and
// axisPoint and axisDirection must be filled in as well.
bool CXExtruded::WriteIfcRevolvedSolidWithCuts(CXIfcExporter& exporter, int32_t contextKind,
                                               ExtrudedSolidParams& params) const {
    return SolidWithCuts(*this, exporter, contextKind, params,
                         [&](IfcSolidModel_Hnd& solid) { return WriteIfcRevolvedAreaSolid(exporter, solid, params); });
}

// Describes the object's own extrusion to WriteIfcSolidWithCuts and returns the placement that
// goes with the body. The result is true even if representation stays invalid, and objectSystem
// and offset are handed back without the length factor.
bool CXExtruded::WriteBodyRep(CXIfcExporter& exporter, bool recognise, IfcShapeRepresentation_Hnd& representation,
                              LocalTran& objectSystem, Vec3& offset) const {
    IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> halfSpaces;
    ExtrudedSolidParams params;
    if (HasCutItems()) {
        cutPlanes.WriteIfcHalfSpaces(exporter, CXAnyHandle::lengthFactor, halfSpaces);
        params.representationType = exportctx::kRepClipping;
        // The params hold plain pointers to this local list and to the object's contours, so they
        // must not outlive this call.
        params.halfSpaces = &halfSpaces;
    }
    params.simpleProfile = holes.GetCount() == 0 || slabMode;
    params.location = origin;
    params.axis = axis;
    params.refDirection = refDirection;
    params.direction = direction;
    params.depthOrAngle = depth;
    params.outer = &outer;
    params.holes = &holes;
    params.recognise = recognise;
    WriteIfcSolidWithCuts(exporter, params.contextKind, params);
    representation = params.result;
    objectSystem = objectTran;
    offset = Vec3{0, 0, startOffset};
    return true;
}

namespace {

// The bytes of the values a written solid is made of, appended to a key: equal keys write equal solids. A
// negative zero counts as zero.
void AppendReal(std::string& key, double value) {
    // Adding positive zero turns -0.0 into +0.0 and changes no other number. The two compare equal
    // but differ in their bytes, and would otherwise give two keys for one body.
    value += 0.0;
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    // The match is exact to the last bit: 0.1 + 0.2 and 0.3 make different keys. The length is
    // passed because the bytes may contain zeros.
    key.append(bytes, sizeof bytes);
}

void AppendInt(std::string& key, int32_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    key.append(bytes, sizeof bytes);
}

void AppendVec(std::string& key, const Vec3& v) {
    AppendReal(key, v.x);
    AppendReal(key, v.y);
    AppendReal(key, v.z);
}

// Everything of a contour that its profile writers read: kind, points, arcs, scale and the parametric values.
void AppendContour(std::string& key, const CurveEvaluator& c) {
    AppendInt(key, c.ProfileKind);
    AppendInt(key, c.CurveKind);
    AppendInt(key, c.Closed ? 1 : 0);
    AppendReal(key, c.Scale);
    // The counts go in before the items so that neighbouring lists cannot run into each other.
    // Three points and no arcs add 4 + 72 + 4 bytes.
    AppendInt(key, c.Points.GetCount());
    for (int32_t k = 0; k < c.Points.GetCount(); ++k)
        AppendVec(key, c.Points.At(k));
    AppendInt(key, c.Arcs.GetCount());
    for (int32_t k = 0; k < c.Arcs.GetCount(); ++k) {
        AppendInt(key, c.Arcs.At(k).From);
        AppendInt(key, c.Arcs.At(k).To);
        AppendReal(key, c.Arcs.At(k).Angle);
    }
    AppendVec(key, c.Centre);
    AppendVec(key, c.RefDirection);
    for (double value : c.Params)
        AppendReal(key, value);
}

} // namespace

// Collects the values WriteBodyRep turns into the solid. A new member that affects the written
// solid has to be added here too, or differing bodies would share one representation. On false the
// key is left empty.
bool CXExtruded::SharedBodyKey(bool recognise, std::string& key) const {
    key.clear();
    // Half-spaces are written from cut planes that may carry boundaries of their own, and composite
    // profiles are not written by the body writer: such bodies are written each time.
    if (HasCutItems() || components.GetCount() > 0)
        return false;
    // Both flags change the profile for the same contours: recognise allows parametric shapes, and
    // slabMode leaves the holes out.
    AppendInt(key, recognise ? 1 : 0);
    AppendInt(key, slabMode ? 1 : 0);
    AppendReal(key, CXAnyHandle::lengthFactor);
    // The object's placement, startOffset and fillIndex are left out on purpose of sharing: they
    // are not part of the solid, so equal bodies in different places still match.
    AppendVec(key, origin);
    AppendVec(key, axis);
    AppendVec(key, refDirection);
    AppendVec(key, direction);
    AppendReal(key, depth);
    AppendContour(key, outer);
    // Holes count in slab mode as well, although the body is then written filled, so slabs that
    // differ in their holes alone are written separately.
    AppendInt(key, holes.GetCount());
    for (int32_t k = 0; k < holes.GetCount(); ++k)
        AppendContour(key, holes.GetContour(k));
    return true;
}

// Of three elements with equal keys, the first writes the body directly, the second creates the
// map and refers to it, and the third refers to the same map. Bodies without a key go straight to
// WriteBodyRep.
bool CXExtruded::WriteSharedBodyRep(CXIfcExporter& exporter, bool recognise,
                                    IfcShapeRepresentation_Hnd& representation, LocalTran& objectSystem,
                                    Vec3& offset) const {
    std::string key;
    if (!SharedBodyKey(recognise, key))
        return WriteBodyRep(exporter, recognise, representation, objectSystem, offset);
    CXIfcExporter::SharedBody* shared = exporter.FindSharedBody(key);
    if (!shared) {
        if (!WriteBodyRep(exporter, recognise, representation, objectSystem, offset))
            return false;
        exporter.AddSharedBody(key, representation);
        return true;
    }
    // The map is made at the second use, so a body that occurs once gets none. It is stored
    // through the pointer for the sharers that follow.
    if (!shared->map.IsValid()) {
        // The map stands at the origin of the axes the body was written in, which every sharer's placement
        // gives it.
        const IfcAxis2Placement3D_Hnd mapOrigin = exporter.CreateAxis2Placement3D(kOrigin, kZAxis, kXAxis);
        shared->map = CreateIfcRepresentationMap(exporter.Factory(), IfcAxis2Placement(mapOrigin),
                                                 shared->representation);
    }
    // The key already covers all sizes, so the mapped body is used at scale 1.
    const IfcCartesianTransformationOperator_Hnd target = exporter.CreateScalingOperator3D(1.0);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(exporter.CreateMappedItem(shared->map, target));
    // Default params supply the same context and identifier that WriteBodyRep uses, so mapped and
    // direct bodies differ in representation type but not in role.
    const ExtrudedSolidParams params;
    representation = exporter.CreateRepresentation(params.contextKind, params.contextSubKind, exportctx::kRepMapped,
                                                   kDimensionCode, items, params.identifier);
    // The placement is this object's own, not that of the element whose body is being shared.
    objectSystem = objectTran;
    offset = Vec3{0, 0, startOffset};
    return true;
}

// Writes a curved wall by revolving its cross-section about the upright axis through the arc's
// centre. The arc is worked out in plan, the section is then expressed in the object's axes, and
// the reaches lengthen the sweep beyond the wall's two ends. It fails when the arc has no centre
// or the object system cannot be inverted.
bool CXExtruded::WriteWallBodyRep(CXIfcExporter& exporter, bool recognise, const Vec3& wallStart, const Vec3& wallEnd,
                                  double arcAngle, IfcShapeRepresentation_Hnd& representation, LocalTran& objectSystem,
                                  Vec3& offset, double reachBefore, double reachAfter) const {
    IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> halfSpaces;
    ExtrudedSolidParams params;
    if (HasCutItems()) {
        cutPlanes.WriteIfcHalfSpaces(exporter, CXAnyHandle::lengthFactor, halfSpaces);
        params.representationType = exportctx::kRepClipping;
        params.halfSpaces = &halfSpaces;
    }
    params.simpleProfile = holes.GetCount() == 0 || slabMode;
    const Vec3 s{wallStart.x, wallStart.y, 0}, e{wallEnd.x, wallEnd.y, 0};
    Vec3 c;
    if (!ArcCenter(s, e, arcAngle, &c))
        return false;
    const double radius = Distance(s, c), sense = arcAngle > 0 ? 1.0 : -1.0;
    // Reaches are lengths along the arc, so dividing by the radius gives radians: 0.5 on a radius
    // of 5 is 0.1. A negative reach counts as none.
    const double before = std::max(0.0, reachBefore) / radius, after = std::max(0.0, reachAfter) / radius;
    // The section stands across the arc where the revolution starts: at the wall's start, or turned back from it.
    Vec3 first = s;
    if (before > 0) {
        // The turn runs against the wall's sense. A left turn with 0.1 before rotates the start by
        // -0.1 about the centre.
        const double turn = -sense * before, dx = s.x - c.x, dy = s.y - c.y;
        first = Vec3{c.x + dx * std::cos(turn) - dy * std::sin(turn), c.y + dx * std::sin(turn) + dy * std::cos(turn), 0};
    }
    // The section's x runs to the left of the wall (towards the centre of a left turn, away from that of a right
    // one), its plane's normal along the wall's way; the axis stands up through the centre.
    const Vec3 towardsCentre = Normalized(c - first);
    // With the centre at (0, 0) and the start at (5, 0), a left turn gives u = (-1, 0, 0) and v =
    // (0, 1, 0), a right turn u = (1, 0, 0) and v = (0, -1, 0). In both cases v points the way the
    // wall runs.
    const Vec3 u = towardsCentre * sense, v = Vec3{towardsCentre.y, -towardsCentre.x, 0} * sense;
    LocalTran object = objectTran;
    Vec3 mu, mv, location = kOrigin;
    if (!object.InverseTransformVector(u, &mu) || !object.InverseTransformVector(v, &mv))
        return false;
    // Without a reach before, the section stays at the object's origin, which therefore has to
    // stand at the wall's start. The object's own height is used so that the turned-back point
    // gains no height of its own in an upright system.
    if (before > 0 && !object.InverseTransformPoint(Vec3{first.x, first.y, objectTran.origin.z}, &location))
        return false;
    const LocalTran position = TranFromPlacement(location, mv, mu);
    params.location = position.origin;
    params.axis = position.TransformVector(kZAxis);
    params.refDirection = position.TransformVector(kXAxis);
    // In the section's axes the centre lies on x, at +5 for a left turn of radius 5 and at -5 for
    // a right one, and y points up.
    params.axisPoint = Vec3{sense * radius, 0, 0};
    params.axisDirection = kYAxis;
    // The sweep grows at both ends in its own sense: -1.2 with 0.1 before and 0.1 after becomes
    // -1.4. The part before is made good by the section having been turned back.
    params.depthOrAngle = arcAngle + sense * (before + after);
    params.outer = &outer;
    params.holes = &holes;
    params.recognise = recognise;
    WriteIfcRevolvedSolidWithCuts(exporter, params.contextKind, params);
    representation = params.result;
    objectSystem = objectTran;
    offset = Vec3{0, 0, startOffset};
    return true;
}

// Writes one opening element per hole and ties it to the given element. A hole that cannot be
// written is passed over and the rest go on, so false means just that there were no holes.
bool CXExtruded::WriteIfcHoleOpenings(CXIfcExporter& exporter, const IfcElement_Hnd& element) const {
    const int32_t count = holes.GetCount();
    if (count == 0)
        return false;
    // One set of axes serves all the openings, while each gets its own local placement relative to
    // the element. The hole solids can therefore use the same origin and axes as the body.
    IfcAxis2Placement3D_Hnd shared = exporter.CreateAxis2Placement3D(kOrigin, kZAxis, kXAxis);
    LocalTran solid = GetSolidTran();
    // The thickness square to the profile plane: a depth of 0.2 along a direction 60 degrees off
    // the normal gives 0.1.
    const double thickness = std::cos(Angle(direction, kZAxis)) * depth;
    for (int32_t i = 0; i < count; ++i) {
        Vec3 q = direction;
        double length = depth;
        // A hole without a vector of its own follows the body's direction and depth.
        if (i < holeVectors.GetCount()) {
            if (!solid.InverseTransformVector(holeVectors.GetVector(i), &q))
                continue;
            const double cosine = std::cos(Angle(q, kZAxis));
            // This also drops vectors that point backwards, whose cosine is negative, and keeps
            // the division below away from zero.
            if (cosine < kMinCosine)
                continue;
            // Lengthened so that a slanted hole still ends at the body's far face: thickness 0.1
            // and a vector 60 degrees off the normal give 0.2.
            length = thickness / cosine;
        }
        ExtrudedSolidParams params;
        params.location = origin;
        params.axis = axis;
        params.refDirection = refDirection;
        params.direction = q;
        params.depthOrAngle = length;
        params.outer = &holes.GetContour(i);
        params.simpleProfile = true;
        WriteIfcSolidWithCuts(exporter, params.contextKind, params);
        // The call above returns true even without a solid, so the result itself is tested before
        // an opening is created for it.
        if (!params.result.IsValid())
            continue;
        IfcTypedAggregate<IfcRepresentation_Hnd> representations;
        representations.AddHandle(params.result);
        Vec3 boxMin, boxSize;
        IfcShapeRepresentation_Hnd box;
        // The box is an extra representation, and an opening is written without it when it cannot
        // be had.
        if (GetHoleBox(i, &boxMin, &boxSize) && CXBBox().WriteIfcBoundingBox(box, exporter, boxMin, boxSize).IsValid())
            representations.AddHandle(box);
        IfcProductDefinitionShape_Hnd shape = exporter.CreateProductDefinitionShape(representations);
        IfcLocalPlacement_Hnd placement = exporter.CreateLocalPlacement(element, IfcAxis2Placement(shared));
        // All openings of one body carry the same guidText as their tag and are told apart by
        // their new global ids.
        IfcOpeningElement_Hnd opening = CreateIfcOpeningElement(
            exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
            IfcLabel(), IfcText(), IfcLabel(), placement, shape, IfcIdentifier(guidText.GetText()));
        // This relation is what makes the opening cut the element; the placement alone would not.
        CreateIfcRelVoidsElement(exporter.Factory(), NewIfcGlobalId(),
                                 exporter.GetOwnerHistory(), IfcLabel(), IfcText(), element, opening);
    }
    return true;
}

IfcMaterialLayerSetUsage_Hnd CXExtruded::WriteIfcSlabMaterial(CXIfcExporter& exporter) const {
    // The host's composite fits the upright thickness of a sloped roof; the layers lie across its plane, each as
    // much thinner as the roof's body is.
    const double across = std::cos(Angle(direction, kZAxis)) * depth;
    const double upright = GetUprightThickness();
    // On a roof pitched at 30 degrees, an upright thickness of 0.2 has about 0.173 across, a ratio
    // of 0.866, so a layer of 0.1 is written as 0.0866 times the length factor. Without a usable
    // upright thickness the layers keep their size.
    const double acrossPerUpright = upright > kGeomEps ? across / upright : 1.0;
    int32_t kind = 0;
    return ExportIfcMaterialLayerSetUsage(exporter, fillIndex, upright, upright, 3, 0,
                                          CXAnyHandle::lengthFactor * acrossPerUpright, &kind);
}

// Looks up the same fillIndex as WriteIfcSlabMaterial, but yields a single material instead of a
// layer set.
IfcMaterial_Hnd CXExtruded::GetMaterial(CXIfcExporter& exporter) const {
    return ExportIfcMaterialByIndex(exporter, fillIndex);
}

} // namespace geo
