// Extrusions read from IFC.
#include "geometry/ifc/ExtrudedImport.h"

#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CutParamsImport.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/ProfileImport.h"

#include <algorithm>
#include <strings.h>

namespace geo {

namespace {

// Calls visit(node) for each clipping result of the chain and visit.End(first operand) at its end; a chain that
// reaches the depth bound is reported.
template <class Visit>
void WalkClippingChain(const IfcAnyHandle& clipping, Visit& visit) {
    IfcAnyHandle current = clipping;
    int32_t visited = 0;
    while (visited < kMaxClippingDepth && IsIfcBooleanClippingResult(current)) {
        const IfcBooleanClippingResult_Hnd node = AsIfcBooleanClippingResult(current);
        const IfcBooleanOperator op = node.GetOperator();
        if (!op.IsSet() || op.GetValue() != IfcBooleanOperator::DIFFERENCE)
            break;
        ++visited;
        visit(node);
        const IfcBooleanOperand first = node.GetFirstOperand();
        if (!first.IsIfcBooleanResult()) {
            visit.End(first);
            break;
        }
        current = first.AsIfcBooleanResult();
    }
    if (visited == kMaxClippingDepth)
        gMessageLog.AppendFormat("Error:   #%d (IfcBooleanClippingResult): a chain of more than %d clippings (or a "
                                 "cycle); it is cut before #%d\n",
                                 int(clipping.GetStepId()), int(kMaxClippingDepth), int(current.GetStepId()));
}

struct SolidFinder {
    IfcSweptAreaSolid_Hnd* result;
    void operator()(const IfcBooleanClippingResult_Hnd&) {}
    void End(const IfcBooleanOperand& first) {
        if (first.IsIfcSolidModel() && IsIfcSweptAreaSolid(first.AsIfcSolidModel()))
            *result = AsIfcSweptAreaSolid(first.AsIfcSolidModel());
    }
};

struct HalfSpaceCollector {
    IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>* list;
    bool found = false;
    void operator()(const IfcBooleanClippingResult_Hnd& node) {
        const IfcBooleanOperand second = node.GetSecondOperand();
        if (second.IsIfcHalfSpaceSolid()) {
            list->AddHandle(second.AsIfcHalfSpaceSolid());
            found = true;
        }
    }
    void End(const IfcBooleanOperand&) {}
};

template <class T>
std::vector<T> Members(const IfcTypedAggregate<T>& list) {
    std::vector<T> out;
    IfcTypedIterator<T> it(list);
    for (int32_t k = 0; k < list.GetMemberCount() && it.IsValid(); ++k, it.Next())
        out.push_back(it.Current());
    return out;
}

// Whether a contour encloses anything: three points, or two joined by an arc (a whole circle).
bool EnclosesArea(const CurveEvaluator& c) {
    const int32_t points = c.Points.GetCount();
    return points >= 3 || (points == 2 && c.Arcs.GetCount() > 0);
}

// Whether the profile read has an outline (its own or one of a composite's).
bool HasOutline(const CXExtruded& e) {
    if (EnclosesArea(e.outer))
        return true;
    for (int32_t k = 0; k < e.components.GetCount(); ++k)
        if (EnclosesArea(e.components.GetContour(k)))
            return true;
    return false;
}

bool IsVertical(const Vec3& v) { return std::fabs(std::fabs(v.z) - 1.0) < kGeomEps; }

} // namespace

IfcSweptAreaSolid_Hnd UnwrapClipping(const IfcAnyHandle& clipping) {
    IfcSweptAreaSolid_Hnd result;
    SolidFinder finder{&result};
    WalkClippingChain(clipping, finder);
    return result;
}

bool ReadHalfSpaceCuts(const IfcAnyHandle& clipping, IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>* halfSpaces) {
    if (!halfSpaces)
        return false;
    HalfSpaceCollector collector{halfSpaces};
    WalkClippingChain(clipping, collector);
    return collector.found;
}

bool ReadIfc(CXExtruded& e, const IfcAnyHandle& representation, const LocalTran& objectTran, bool level) {
    e.valid = false;
    if (!representation.IsValid())
        return false;
    const IfcRepresentation_Hnd rep(representation.GetInstanceId());
    const std::vector<IfcRepresentationItem_Hnd> items = Members(rep.GetItems());
    if (items.size() > 1) {
        int32_t solids = 0;
        for (const IfcRepresentationItem_Hnd& item : items)
            solids += IsIfcBooleanClippingResult(item) || IsIfcExtrudedAreaSolid(item) ? 1 : 0;
        if (solids > 1)
            return false;
    }
    const double lengthFactor = CXAnyHandle::lengthFactor;
    IfcExtrudedAreaSolid_Hnd solid; // typed: an untyped empty handle would not take an assignment
    e.cutPlanes.Clear();
    for (const IfcRepresentationItem_Hnd& member : items) {
        const IfcRepresentationItem_Hnd item = UnwrapStyledItem(member);
        if (IsIfcBooleanClippingResult(item)) {
            const IfcSweptAreaSolid_Hnd swept = UnwrapClipping(item);
            if (IsIfcExtrudedAreaSolid(swept)) {
                solid = AsIfcExtrudedAreaSolid(swept);
                IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> halfSpaces(true);
                ReadHalfSpaceCuts(item, &halfSpaces);
                ReadIfcClippings(e.cutPlanes, halfSpaces, lengthFactor);
                e.cutPlanes.TransformAll(objectTran);
                break;
            }
        } else if (IsIfcExtrudedAreaSolid(item)) {
            solid = AsIfcExtrudedAreaSolid(item);
            break;
        }
    }
    if (!solid.IsValid())
        return false;

    e.outer = CurveEvaluator(kCurveOpen, lengthFactor);
    e.holes = CXProfile();
    e.holeVectors = CXCutVectorList();
    e.components = CXProfile();
    ProfileSolidFrame frame;
    frame.voids = &e.holes;
    frame.placement = &e.extrusionTran;
    frame.axis = &e.axis;
    frame.direction = &e.direction;
    frame.refDirection = &e.refDirection;
    frame.depth = &e.depth;
    if (!ReadIfcProfileDef(solid, e.outer, frame) && !ReadIfcCompositeProfileDef(solid, e.components, frame))
        return false;
    if (!HasOutline(e)) {
        // A profile of curves that cannot be read gives no outline: no element is made without geometry, the
        // caller goes on to a library part.
        gMessageLog.Append("Warning: An extruded profile gives no outline, InstNum:#")
            .AppendInt(solid.GetStepId())
            .Append("\n");
        return false;
    }

    e.origin = e.extrusionTran.origin;
    LocalPlace extrusionPlace(e.origin, e.extrusionTran.TransformVector(kZAxis),
                              e.extrusionTran.TransformVector(kXAxis));
    const LocalTran placed(objectTran, &extrusionPlace);
    e.profileShape = e.outer;
    e.profileTran = e.outer.GetPlacement();
    e.outer.Transform(placed);
    const Vec3 sweep = placed.TransformVector(e.direction);
    for (int32_t k = 0; k < e.holes.GetCount(); ++k) {
        e.holes.GetContour(k).Transform(placed);
        e.holeVectors.AddVector(sweep);
    }
    if (IsVertical(placed.TransformVector(kZAxis)))
        e.cutPlanes.DropCutsApartFromCurve(e.outer);
    e.objectTran = objectTran;

    const Vec3 objectZ = objectTran.TransformVector(kZAxis);
    if (level && Cross(objectZ, kZAxis).Length() > kGeomEps) {
        Vec3 x = objectTran.TransformVector(kXAxis);
        x.z = 0;
        if (x.Length() < kGeomEps)
            x = kXAxis;
        LocalTran levelled = TranFromPlacement(objectTran.origin, kZAxis, Normalized(x));
        Vec3 o, z, r;
        levelled.InverseTransformPoint(placed.origin, &o);
        levelled.InverseTransformVector(placed.TransformVector(kZAxis), &z);
        levelled.InverseTransformVector(placed.TransformVector(kXAxis), &r);
        e.extrusionTran = TranFromPlacement(o, z, r);
        e.origin = o;
        e.axis = e.extrusionTran.TransformVector(kZAxis);
        e.refDirection = e.extrusionTran.TransformVector(kXAxis);
        e.objectTran = levelled;
    }

    CurveEvaluator footprint(kCurveOpen, lengthFactor);
    if (e.GetFootprint(footprint))
        e.cutPlanes.FitStripsToCurve(footprint);
    e.valid = true;
    return true;
}

namespace {

// The extent along `axis` (a unit vector in parent coordinates) that an extrusion read by ReadIfc spans: its
// profile's points and the same swept along its direction for its depth. False without a profile.
bool SpanAlong(const CXExtruded& e, const Vec3& axis, double* low, double* high) {
    const int32_t n = e.outer.Points.GetCount();
    if (n == 0)
        return false;
    const double rise = Dot(e.GetSolidTran().TransformVector(Normalized(e.direction)), axis) * e.depth;
    *low = *high = Dot(e.outer.Points.At(0), axis);
    for (int32_t k = 0; k < n; ++k) {
        const double along = Dot(e.outer.Points.At(k), axis);
        *low = std::min({*low, along, along + rise});
        *high = std::max({*high, along, along + rise});
    }
    return true;
}

} // namespace

bool ReadIfcOpeningHoles(CXExtruded& e, const IfcElement_Hnd& element, std::vector<IfcOpeningElement_Hnd>* unhandled) {
    // A hole goes through the whole slab: an opening that stops inside it (a pocket that its file does not call a
    // recess) is cut by the opening import to its own depth.
    // Measured along the slab's own extrusion, so that a sloping roof's thickness is what an opening must span.
    const Vec3 across = Normalized(e.GetSolidTran().TransformVector(Normalized(e.direction)));
    double slabLow = 0, slabHigh = 0;
    const bool slabSpan = SpanAlong(e, across, &slabLow, &slabHigh);
    bool answer = true;
    for (const IfcRelVoidsElement_Hnd& relation : Members(element.GetHasOpenings())) {
        const IfcFeatureElementSubtraction_Hnd related = relation.GetRelatedOpeningElement();
        if (!related.IsValid()) {
            answer = false;
            continue;
        }
        if (!IsIfcOpeningElement(related))
            continue;
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(related);
        // A recess is cut by the opening import as an object of its own depth, which knows it by this text in
        // any letter case: as a hole it would go through the whole slab besides.
        const IfcLabel objectType = opening.GetObjectType();
        if (objectType.GetText() && strcasecmp(objectType.GetText(), kRecessObjectType) == 0)
            continue;
        LocalTran placement;
        GetProductLocalTran(placement, opening.GetObjectPlacement(), CXAnyHandle::lengthFactor);
        IfcRepresentation_Hnd body;
        if (!CXProduct(opening).FindBodyRepresentation(&body))
            continue;
        CXExtruded openingBody;
        if (!ReadIfc(openingBody, body, placement, true) || openingBody.outer.Points.GetCount() == 0) {
            answer = false;
            continue;
        }
        const Vec3 d = openingBody.GetSolidTran().TransformVector(openingBody.direction);
        if (Cross(d, kZAxis).Length() > 0.1) {
            if (unhandled)
                unhandled->push_back(opening);
            continue;
        }
        double openingLow = 0, openingHigh = 0;
        const bool through = slabSpan && SpanAlong(openingBody, across, &openingLow, &openingHigh) &&
                             openingLow <= slabLow + kOpeningThroughTolerance &&
                             openingHigh >= slabHigh - kOpeningThroughTolerance;
        CurveEvaluator hole(kCurveOpen, CXAnyHandle::lengthFactor);
        hole = openingBody.outer;
        bool fits = through && hole.IsInside(e.outer);
        for (int32_t k = 0; fits && k < e.holes.GetCount(); ++k)
            fits = hole.IsDisjoint(e.holes.GetContour(k));
        if (fits) {
            e.holes.AddContour(hole);
            e.holeVectors.AddVector(d);
        } else if (unhandled) {
            unhandled->push_back(opening);
        }
    }
    return answer;
}

} // namespace geo
