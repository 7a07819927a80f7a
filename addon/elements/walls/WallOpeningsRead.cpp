// The openings of an IFC wall read into opening records: the extruded body of each IfcOpeningElement measured
// in the wall's terms (width, height, depth, place along the wall, sill, outline), and the door or window that
// fills it placed in the wall. The style, lining and panel readers of the filling are in
// WallOpeningsReadStyles.cpp.
#include "elements/walls/WallOpeningsRead.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcArbitraryClosedProfileDef.h"
#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcProfileDef.h"
#include "binding/generated/entities/IfcRectangleProfileDef.h"
#include "binding/generated/entities/IfcRelFillsElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/walls/CXOpening.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/DoorWindowImport.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProfileImport.h"
#include "import/CXIfcImporter.h"
#include "math/VecMath.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <utility>

namespace walls {

namespace {

using geo::kYAxis;
using geo::kZAxis;
using math::Cross;
using math::Dot;

constexpr int32_t kPlanOutlinePoints = 5;     // a closed quadrilateral
constexpr int32_t kRebateOutlinePoints = 9;   // a closed outline with two rebates
constexpr int32_t kRebateCorners = 8;

Vec3 Plan(const Vec3& v) { return Vec3(v.x, v.y, 0); }

Vec3 Unit(const Vec3& v) {
    const double length = v.Length();
    return length > kGeomTolerance ? v * (1.0 / length) : Vec3(0, 0, 0);
}

// The height of the body's position in the wall placement, once the wall reader keeps one.
template <class Wall>
double BodyBaseOf(const Wall& wall) {
    if constexpr (requires { wall.read.bodyPlacement.origin.z; })
        return wall.read.bodyPlacement.origin.z;
    else if constexpr (requires { wall.bodyPlacement.origin.z; })
        return wall.bodyPlacement.origin.z;
    else
        return 0.0;
}

void Warn(int32_t item, int32_t stepId) {
    gMessageLog.AppendFormatText(IFCXString(MessageKind::Warning, item), int(stepId));
}

CXString GlobalIdOf(const IfcAnyHandle& handle) {
    char buffer[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(handle, &step, buffer, kGlobalIdBuffer);
    return CXString(buffer);
}

// The signed z of the outline's area vector over points 0 .. count-1 (the last closing the first).
double AreaZ(const geo::CurveEvaluator& contour, int32_t count) {
    double z = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Vec3& a = contour.Points.At(i);
        const Vec3& b = contour.Points.At(i + 1);
        z += a.x * b.y - b.x * a.y;
    }
    return z / 2;
}

int32_t SignOf(double value) { return value < 0 ? -1 : 1; }

// The rebate values of a nine-point plan outline (two rebates): inset depth, the two side widths and the
// width between the outer corners; nothing unless the two rebate corners lie three or five steps apart.
void ApplyRebateRule(const geo::CurveEvaluator& contour, const geo::LocalTran& t, const Vec3& low, CXOpening& o) {
    auto point = [&](int32_t i) { return contour.Points.At((i + kRebateCorners) % kRebateCorners); };
    const int32_t orientation = SignOf(AreaZ(contour, kRebateOutlinePoints));
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < kRebateCorners; ++i) {
        const Vec3 in = point(i) - point(i - 1);
        const Vec3 out = point(i + 1) - point(i);
        if (SignOf(Cross(in, out).z) != orientation) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0 || (last - first != 3 && last - first != 5))
        return;
    const Vec3 a = t.TransformPoint(point(first));
    const Vec3 b = t.TransformPoint(point(last));
    o.filling.insetDepth = std::fabs(low.y - a.y);
    const bool bIsLeft = b.x <= a.x;
    const Vec3 left = bIsLeft ? b : a, right = bIsLeft ? a : b;
    const int32_t leftIndex = bIsLeft ? last : first, rightIndex = bIsLeft ? first : last;
    const Vec3 q1 = t.TransformPoint(point(rightIndex + 1));
    const Vec3 q2 = t.TransformPoint(point(leftIndex - 1));
    o.filling.sideRight = (right - q1).Length();
    o.filling.sideLeft = (q2 - left).Length();
    o.params.width = (q1 - q2).Length();
}

void ClearRebates(CXDWParam& filling) {
    filling.insetDepth = filling.sideLeft = filling.sideRight = filling.extraA = filling.extraB = 0;
}

} // namespace

double WallBodyBase(const CXWallItem& wall) { return BodyBaseOf(wall); }

// ---- the wall's path ------------------------------------------------------------------------------------------

bool ToPathCoordinates(const CXWallItem& wall, double bodyBase, const Vec3& point, Vec3* pathPoint,
                       Vec3* pathDirection) {
    if (!pathPoint || !pathDirection)
        return false;
    const WallItemParams& w = wall.params;
    const Vec3 start = Plan(w.start);
    Vec3 centre;
    if (std::fabs(w.arcAngle) > kGeomTolerance && math::ArcCenter(start, Plan(w.end), w.arcAngle, centre)) {
        const Vec3 r0 = start - centre, r1 = Plan(point) - centre;
        const double radius = r0.Length();
        if (radius < kGeomTolerance || r1.Length() < kGeomTolerance)
            return false;
        double alpha = math::Angle(r0, r1);
        if ((Cross(r0, r1).z < 0) != (w.arcAngle < 0) && std::fabs(Cross(r0, r1).z) > kGeomTolerance)
            alpha = 2 * kPi - alpha;
        *pathPoint = Vec3(alpha * radius, 0, 0);
        const Vec3 radial = Unit(r1);
        *pathDirection = w.arcAngle > 0 ? Vec3(-radial.y, radial.x, 0) : Vec3(radial.y, -radial.x, 0);
    } else {
        const Vec3 along = Unit(Plan(w.end) - start);
        if (along.Length() < kGeomTolerance)
            return false;
        *pathPoint = Vec3(Dot(Plan(point) - start, along), 0, 0);
        *pathDirection = along;
    }
    pathPoint->z = point.z - (bodyBase + w.start.z);
    return true;
}

namespace {

// The across direction of the wall's path system there (its Y axis: the left normal of a straight wall, the
// radial direction of an arched one).
Vec3 AcrossOf(const geo::LocalTran& system) { return system.TransformVector(Vec3(0, 1, 0)); }

void WarnNotParallel(int32_t stepId) { Warn(kWarnNotParallel, stepId); }

} // namespace

bool PlaceDoorWindow(const CXWallItem& wall, DoorWindowPlacement& place) {
    const WallItemParams& w = wall.params;
    if (w.kind == kWallNone || w.kind == kWallPolygonal || w.kind == kWallObject || w.kind == kWallStandardPart)
        return true;
    if (place.direction.Length() <= kGeomTolerance)
        return false;
    const Vec3 direction = Unit(place.direction);
    const Vec3 normal = Cross(kZAxis, direction);
    if (std::fabs(w.arcAngle) > kGeomTolerance) {
        Vec3 centre;
        if (!math::ArcCenter(Plan(w.start), Plan(w.end), w.arcAngle, centre))
            return false;
        Vec3 onPath;
        geo::LocalTran system;
        if (!wall.PathPoint(place.distance, 0, 0, &onPath, &system))
            return false;
        const Vec3 radial = AcrossOf(system);
        bool side = Dot(normal, radial) < 0;
        if (place.flipSide)
            side = !side;
        if (Cross(radial, normal).Length() > kGeomTolerance)
            WarnNotParallel(place.instanceLabel);
        const double radius = (Plan(w.start) - centre).Length();
        const Vec3 p = Plan(place.position) - centre;
        double inner = 0, outer = 0;
        if (w.arcAngle > 0) {
            outer = w.flipped ? radius - w.refOffset : radius + w.thickness - w.refOffset;
            inner = outer - w.thickness;
        } else {
            inner = radius + w.refOffset - (w.flipped ? 0 : w.thickness);
            outer = inner + w.thickness;
        }
        const bool facesInner = w.arcAngle > 0 ? !side : side;
        place.depth = facesInner ? p.Length() - inner : outer - p.Length();
        place.side = side;
        place.result = place.insertion;
        const Vec3 fromCentre = Plan(place.insertion) - centre;
        const double reach = p.Length() * p.Length() - place.width * place.width / 4;
        if (fromCentre.Length() > kGeomTolerance && reach >= 0) {
            const Vec3 moved = centre + Unit(fromCentre) * std::sqrt(reach);
            place.result = Vec3(moved.x, moved.y, place.insertion.z);
        }
        return true;
    }
    if (w.kind != kWallStraight && w.kind != kWallTrapezoid && w.kind != kWallSlantedPath)
        return true;
    const Vec3 u = Unit(Plan(w.end - w.start));
    if (Cross(u, direction).Length() > kGeomTolerance)
        WarnNotParallel(place.instanceLabel);
    const double faceShift = w.refOffset - (w.flipped ? 0 : w.thickness);
    bool side = Dot(direction, u) < 0;
    if (place.flipSide)
        side = !side;
    const double y = Dot(Plan(place.position - w.start), Cross(kZAxis, u)) - faceShift;
    double depth = side ? y : w.thickness - y;
    if (place.mirrored)
        depth = w.thickness - depth;
    if (std::fabs(depth) > w.thickness + kGeomTolerance) {
        depth = 0;
        side = false;
    }
    place.depth = depth;
    place.side = side;
    Vec3 point;
    geo::LocalTran system;
    wall.PathPoint(place.distance, y + faceShift, place.insertion.z - w.start.z, &point, &system);
    // Projected onto the face line.
    place.result = point - AcrossOf(system) * y;
    return true;
}

bool FillingAcrossWall(const CXWallItem& wall, const Vec3& origin, const Vec3& xAxis, const Vec3& middle,
                       bool* rightFace, double* across) {
    const WallItemParams& w = wall.params;
    if (!rightFace || !across)
        return false;
    const Vec3 x = Unit(Plan(xAxis));
    if (x.Length() < kGeomTolerance)
        return false;
    if (std::fabs(w.arcAngle) > kGeomTolerance) {
        if (w.kind != kWallStraight && w.kind != kWallArched)
            return false;
        // Across the wall along the radius through the opening's middle, where the export measures it from the
        // right-hand face; the wall's direction there is the tangent.
        Vec3 centre;
        if (!math::ArcCenter(Plan(w.start), Plan(w.end), w.arcAngle, centre))
            return false;
        const Vec3 outwards = Unit(Plan(middle) - centre);
        const double radius = (Plan(w.start) - centre).Length();
        if (outwards.Length() < kGeomTolerance || radius < kGeomTolerance)
            return false;
        const double sense = w.arcAngle > 0 ? 1.0 : -1.0;
        const Vec3 left = outwards * -sense;
        const Vec3 u = Cross(left, kZAxis);
        *rightFace = Dot(x, u) < 0;
        *across = sense * (radius - Dot(Plan(origin) - centre, outwards)) - w.faceLow;
        return true;
    }
    // A polygonal wall's doors and windows stand between the faces of its straight reference line as well, and
    // so do those of a wall drawn from its section, between the faces of its record.
    if (w.kind != kWallStraight && w.kind != kWallTrapezoid && w.kind != kWallSlantedPath &&
        w.kind != kWallPolygonal && w.kind != kWallProfiled)
        return false;
    const Vec3 u = Unit(Plan(w.end - w.start));
    if (u.Length() < kGeomTolerance)
        return false;
    *rightFace = Dot(x, u) < 0;
    // A wall whose faces lean has its openings measured from the lowest across its whole section.
    const double low = w.kind == kWallSlantedPath && wall.read.hasSectionLow ? wall.read.sectionLow : w.faceLow;
    *across = Dot(Plan(origin - w.start), Cross(kZAxis, u)) - low;
    return true;
}

// ---- the faces of a wall drawn from its sections ------------------------------------------------------------

namespace {

// The extrusions of the "SweptSolid" representations among these, in order; only the first when asked.
void SweptSolidExtrusions(const IfcTypedAggregate<IfcRepresentation_Hnd>& representations,
                          IfcTypedAggregate<IfcExtrudedAreaSolid_Hnd>& extrusions, bool firstOnly) {
    for (int32_t r = 0; r < representations.GetMemberCount(); ++r) {
        const IfcRepresentation_Hnd representation = representations[r];
        if (!IsIfcShapeRepresentation(representation))
            continue;
        const IfcLabel type = representation.GetRepresentationType();
        if (type.IsSet() != kIfcTrue || strcasecmp(type.GetText(), "SweptSolid") != 0)
            continue;
        const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation.GetItems();
        for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
            if (!IsIfcExtrudedAreaSolid(items[k]))
                continue;
            extrusions.AddHandle(items[k]);
            if (firstOnly)
                return;
        }
    }
}

// The first extrusion of an opening's "SweptSolid" representations.
IfcExtrudedAreaSolid_Hnd OpeningExtrusion(const IfcOpeningElement_Hnd& opening) {
    const IfcProductRepresentation_Hnd shape = opening.GetRepresentation();
    if (!shape.IsValid())
        return IfcExtrudedAreaSolid_Hnd();
    IfcTypedAggregate<IfcExtrudedAreaSolid_Hnd> extrusions(true);
    SweptSolidExtrusions(shape.GetRepresentations(), extrusions, true);
    return extrusions.GetMemberCount() > 0 ? extrusions[0] : IfcExtrudedAreaSolid_Hnd();
}

// The span across a straight wall (left of its reference line positive) of an opening whose extrusion runs
// square across the wall; false for any other opening.
bool OpeningSpanAcross(const IfcOpeningElement_Hnd& opening, const WallItemParams& w, double* low, double* high) {
    const IfcExtrudedAreaSolid_Hnd solid = OpeningExtrusion(opening);
    if (!solid.IsValid())
        return false;
    geo::ExtrudedSolidReader extrusion;
    if (!extrusion.Read(solid) || extrusion.outline.Points.GetCount() < 1 || !(extrusion.depth > 0))
        return false;
    const geo::CurveEvaluator& contour = extrusion.outline;
    const double depth = extrusion.depth;
    geo::LocalTran placement, t;
    geo::GetProductLocalTran(placement, opening.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    placement.Multiply(t, extrusion.position);
    const Vec3 d = Unit(t.TransformVector(Unit(extrusion.direction)));
    const Vec3 u = Unit(Plan(w.end - w.start));
    if (u.Length() < kGeomTolerance || d.Length() < kGeomTolerance || std::fabs(Dot(d, u)) > kGeomTolerance ||
        std::fabs(d.z) > kGeomTolerance)
        return false;
    const Vec3 left = Cross(kZAxis, u);
    const double reach = depth * Dot(d, left);
    for (int32_t i = 0; i < contour.Points.GetCount(); ++i) {
        const double across = Dot(Plan(t.TransformPoint(contour.Points.At(i)) - w.start), left);
        const double a = std::min(across, across + reach), b = std::max(across, across + reach);
        *low = i == 0 ? a : std::min(*low, a);
        *high = i == 0 ? b : std::max(*high, b);
    }
    return std::isfinite(*low) && std::isfinite(*high);
}

} // namespace

void CXWallItem::RecordFacesFromOpenings(const IfcWall_Hnd& wall) {
    if (params.kind != kWallProfiled || read.polygons.GetCount() == 0 || IsArched())
        return;
    // The host draws the sections whatever the record's faces, and places the doors and windows between those
    // faces: the export writes each opening of such a wall through them, so the openings carry them back.
    double low = 0, high = 0;
    bool any = false, agree = true;
    const IfcTypedAggregate<IfcRelVoidsElement_Hnd> relations = wall.GetHasOpenings();
    IfcTypedIterator<IfcRelVoidsElement_Hnd> it(relations);
    for (int32_t k = 0; k < relations.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRelVoidsElement_Hnd relation = it.Current();
        if (!relation.IsValid())
            continue;
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(relation.GetRelatedOpeningElement());
        if (!opening.IsValid())
            continue;
        const IfcLabel type = opening.GetObjectType();
        if (type.IsSet() == kIfcTrue && type.GetText() && strcasecmp(type.GetText(), "Recess") == 0)
            continue;
        double a = 0, b = 0;
        if (!OpeningSpanAcross(opening, params, &a, &b))
            continue;
        if (!any) {
            low = a, high = b, any = true;
        } else if (std::fabs(a - low) > kFacesAgreement || std::fabs(b - high) > kFacesAgreement) {
            agree = false;
        }
    }
    if (any && agree && high - low > kGeomTolerance) {
        params.faceLow = low;
        params.thickness = params.thickness2 = high - low;
    }
}

// ---- the opening ------------------------------------------------------------------------------------------

bool CXOpening::FromIfc(const IfcOpeningElement_Hnd& opening, const CXWallItem& wall, CXIfcImporter* importer,
                        IfcAggregate* unplaced) {
    isValid = 0;
    hostType = 0;
    openingElement = opening;
    fillingElement = IfcBuildingElement_Hnd();
    if (!opening.IsValid())
        return false;
    openingGuidText = GlobalIdOf(opening);
    const IfcTypedAggregate<IfcRelFillsElement_Hnd> fills = opening.GetHasFillings();
    for (int32_t k = 0; k < fills.GetMemberCount() && !fillingElement.IsValid(); ++k) {
        const IfcRelFillsElement_Hnd relation = fills[k];
        if (!relation.IsValid())
            continue;
        const IfcElement_Hnd element = relation.GetRelatedBuildingElement();
        if (IsIfcDoor(element) || IsIfcWindow(element)) {
            hostType = IsIfcDoor(element) ? kTypeDoor : kTypeWindow;
            fillingElement = AsIfcBuildingElement(element);
        }
    }
    geo::GetProductLocalTran(placement, opening.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    placementSet = true;
    const IfcProductRepresentation_Hnd shape = opening.GetRepresentation();
    if (shape.IsValid() && FromIfcOpeningBody(shape.GetRepresentations(), wall, unplaced))
        isValid = 1;
    if (isValid)
        FromIfcFilling(wall);
    if (importer)
        importer->TraceElement(openingElement, fillingElement);
    if (!isValid && importer && fillingElement.IsValid()) {
        // The wall cannot take this door or window: it comes in on its own, not lost with the opening.
        gMessageLog.AppendFormat("Warning: the opening #%d cannot be placed in its wall; its filling #%d is imported "
                                 "on its own.\n",
                                 int(opening.GetStepId()), int(fillingElement.GetStepId()));
        ImportStandaloneFiller(*importer, opening, fillingElement);
    }
    return isValid != 0;
}

bool CXOpening::FromIfcOpeningBody(const IfcTypedAggregate<IfcRepresentation_Hnd>& representations,
                                   const CXWallItem& wall, IfcAggregate* unplaced) {
    IfcTypedAggregate<IfcExtrudedAreaSolid_Hnd> extrusions(true);
    SweptSolidExtrusions(representations, extrusions, false);
    return extrusions.GetMemberCount() > 0 && FromIfcExtrusion(extrusions, wall, unplaced);
}

bool CXOpening::FromIfcExtrusion(const IfcTypedAggregate<IfcExtrudedAreaSolid_Hnd>& extrusions,
                                 const CXWallItem& wall, IfcAggregate* unplaced) {
    if (extrusions.GetMemberCount() < 1)
        return false;
    const IfcExtrudedAreaSolid_Hnd solid = extrusions[0];
    const WallItemParams& w = wall.params;

    // Profile and frame.
    geo::ExtrudedSolidReader extrusion;
    if (!extrusion.Read(solid) || extrusion.outline.Points.GetCount() < 1)
        return false;
    if (extrusion.voids.GetCount() > 0)
        Warn(kWarnOpeningHoles, solid.GetStepId());
    const geo::CurveEvaluator& contour = extrusion.outline;
    const double depthE = extrusion.depth;
    geo::LocalTran t;
    placement.Multiply(t, extrusion.position);
    const Vec3 d = Unit(t.TransformVector(Unit(extrusion.direction)));
    if (d.Length() < kGeomTolerance)
        return false;
    globalDirection = d;

    // Outline, carried into the storey; the box of its points.
    outline.Clear();
    const int32_t count = contour.Points.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            for (int32_t a = 0; a < contour.Arcs.GetCount(); ++a) {
                const geo::CurveArc& arc = contour.Arcs.At(a);
                if (arc.To == i && arc.From == i - 1)
                    math::AppendArcPoints(contour.Points.At(i - 1), contour.Points.At(i), arc.Angle, kArcPointStep,
                                          [&](const Vec3& p) { outline.Push(t.TransformPoint(p)); });
                else if (arc.From == i && arc.To == i - 1)
                    math::AppendArcPoints(contour.Points.At(i - 1), contour.Points.At(i), -arc.Angle, kArcPointStep,
                                          [&](const Vec3& p) { outline.Push(t.TransformPoint(p)); });
            }
        }
        outline.Push(t.TransformPoint(contour.Points.At(i)));
    }
    Vec3 low = outline.At(0), high = outline.At(0);
    for (int32_t i = 1; i < outline.GetCount(); ++i) {
        const Vec3& p = outline.At(i);
        low = Vec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    profile = contour;
    profile.Transform(t);
    const Vec3 middle((low.x + high.x) / 2, (low.y + high.y) / 2, low.z);

    // Size and place.
    const double upright = std::fabs(d.z);
    bool sized = false;
    if (upright > kPlanProfileLimit) {
        const IfcProfileDef_Hnd area = solid.GetSweptArea();
        if (IsIfcRectangleProfileDef(area)) {
            ClearRebates(filling);
            params.width = std::fabs(low.y - high.y);
            params.depth = std::fabs(low.x - high.x);
            sized = true;
        } else if (IsIfcArbitraryClosedProfileDef(area)) {
            if (contour.Arcs.GetCount() == 2 && w.arcAngle > kGeomTolerance) {
                const geo::CurveArc& arc = contour.Arcs.At(0);
                ClearRebates(filling);
                params.width = (contour.Points.At(arc.To) - contour.Points.At(arc.From)).Length();
                params.depth = w.thickness;
            } else if (count == kPlanOutlinePoints) {
                params.depth = std::fabs(high.y - low.y);
                params.width = (high - low).Length();
            } else if (count == kRebateOutlinePoints) {
                ApplyRebateRule(contour, t, low, *this);
                filling.extraA = filling.extraB = 0;
                params.depth = w.thickness;
            } else {
                params.width = (high - low).Length();
                params.depth = w.thickness;
            }
            sized = true;
        }
        if (sized) {
            globalPosition = middle;
            globalXAxis = Cross(kYAxis, d);
            params.height = depthE;
        }
    } else if (upright < kPlanProfileLimit) {
        const Vec3 u = Unit(w.end - w.start);
        if (std::fabs(Dot(d, u)) >= kGeomTolerance && std::fabs(w.arcAngle) <= kGeomTolerance &&
            wall.IsStandardKind()) {
            globalPosition = low + d * (depthE / 2);
            params.height = high.z - low.z;
            params.width = depthE;
            params.depth = w.thickness;
            globalXAxis = d;
            globalDirection = Cross(kZAxis, d);
        } else {
            params.depth = depthE;
            globalPosition = middle;
            globalXAxis = Cross(kZAxis, d);
            params.height = high.z - low.z;
            params.width = std::hypot(high.x - low.x, high.y - low.y);
        }
        sized = true;
    }
    // An extrusion direction exactly at the limit, or a plan profile of another kind, gives no size: such an
    // opening cannot be measured and is not a usable opening.
    if (!sized)
        return false;

    // Place along the wall's path.
    if (!wall.IsStandardKind() && w.kind != kWallTrapezoid && w.kind != kWallSlantedPath && w.kind != kWallProfiled) {
        hostType = kTypeWindow;
    } else {
        Vec3 pathPoint, pathDirection;
        if (!ToPathCoordinates(wall, WallBodyBase(wall), globalPosition, &pathPoint, &pathDirection))
            return false;
        if (Cross(pathDirection, globalXAxis).Length() > kGeomTolerance) {
            if (!fillingElement.IsValid()) {
                if (unplaced)
                    unplaced->AddHandle(openingElement);
                return false;
            }
            Warn(kWarnProfileNotParallel, openingElement.GetStepId());
        }
        globalXAxis = pathDirection;
        // Above the wall's bottom: a wall read from its section has its bottom as a level, the others above their
        // body's base.
        params.position = Vec3(pathPoint.x, 0,
                               wall.read.baseIsLevel ? globalPosition.z - w.baseOffset : pathPoint.z - w.baseOffset);
        if (hostType == 0)
            hostType = params.position.z < kDoorSillLimit ? kTypeDoor : kTypeWindow;
    }

    // The outline and the profile in the opening's own system (its Y axis up).
    geo::LocalTran own = geo::TranFromPlacement(globalPosition, Cross(globalXAxis, kZAxis), globalXAxis);
    for (int32_t i = 0; i < outline.GetCount(); ++i) {
        Vec3 local;
        if (own.InverseTransformPoint(outline.At(i), &local))
            outline.Get(i) = local;
    }
    profile.InverseTransform(own);
    isValid = 1;
    return true;
}

void CXOpening::RestoreHeightInSlantedWall(const CXWallItem& wall) {
    const WallItemParams& w = wall.params;
    if (w.kind != kWallSlantedPath || !w.isSlanted)
        return;
    // The export gives the opening of a door or window in a wall whose faces lean the vertical extent of that
    // face over the filling's height (CXWallItem::AdjustForSlantedWall), read from the side byte of its record: a
    // door's left-face byte, a window's flip byte. The host stands the filling upright at the record's height,
    // which that extent over the face's sine gives back. The fitted band's first angle is the face of the side
    // byte clear, whichever way the wall is flipped.
    const bool sideByte = hostType == kTypeDoor ? filling.openingSide == 0 : filling.openingSide != filling.flipSide;
    const double lean = std::sin(sideByte ? w.slantAngle2 : w.slantAngle1);
    if (lean > kGeomTolerance)
        params.height /= lean;
}

bool CXOpening::FromIfcFilling(const CXWallItem& wall) {
    bool read = false;
    if (IsIfcDoor(fillingElement)) {
        hostType = kTypeDoor;
        read = filling.FromIfcDoor(fillingElement);
    } else if (IsIfcWindow(fillingElement)) {
        hostType = kTypeWindow;
        read = filling.FromIfcWindow(fillingElement);
    } else {
        return false;
    }
    if (!read || !fillingElement.IsValid())
        return read;
    filling.FromIfcAttributes(fillingElement);
    geo::GetProductLocalTran(filling.transform, fillingElement.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    filling.transformSet = true;

    DoorWindowPlacement place;
    place.position = filling.transform.TransformPoint(Vec3(0, 0, 0));
    place.insertion = globalPosition;
    place.direction = filling.transform.TransformVector(Vec3(1, 0, 0));
    place.distance = params.position.x;
    place.width = params.width;
    place.mirrored = filling.flipSide != 0;
    // The export places a window as it places a door, its x along the wall when it opens to the left-hand face;
    // in an arched wall, where that placement alone tells the side, a window's side is therefore not inverted (in
    // a straight wall the filling's placement decides below in any case).
    place.flipSide = hostType == kTypeWindow && !wall.IsArched();
    place.instanceLabel = fillingElement.GetStepId();
    place.result = globalPosition;
    const bool placed = PlaceDoorWindow(wall, place);
    bool rightFace = false;
    double across = 0;
    if (FillingAcrossWall(wall, place.position, place.direction, globalPosition, &rightFace, &across)) {
        // In a straight or curved wall the filling's own placement tells the host's side and reveal depth as
        // the export writes them: turned against the wall it opens to the right-hand face, otherwise to the
        // left-hand face, and it stands back from that face by the reveal depth less the lining depth.
        filling.openingSide = rightFace ? 1 : 0;
        const double lining = hostType == kTypeDoor ? filling.GetDoorLiningDepth() : filling.GetWindowLiningDepth();
        // The thickness between the faces the host places the filling by (the export measures a filling opening to
        // the left-hand face back from there).
        const double thickness = std::max(0.0, wall.params.thickness * HostAcrossFactor(wall.params));
        filling.revealDepth = std::clamp((rightFace ? across : thickness - across) + lining, 0.0, thickness);
        if (rightFace)
            std::swap(filling.sideLeft, filling.sideRight);
    } else if (placed) {
        filling.openingSide = place.side ? 1 : 0;
        if (place.side)
            std::swap(filling.sideLeft, filling.sideRight);
    }
    RestoreHeightInSlantedWall(wall);
    if (!wall.HasFreeFormBody())
        filling.stylePosition = place.result;
    filling.FromIfcBody(fillingElement);
    return placed;
}

} // namespace walls
