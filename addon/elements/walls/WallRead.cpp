// Reading an IfcWall into a wall item: placement, axis, body (extruded, revolved, clipped or a boundary
// representation, see BrepWall.cpp), cut planes and openings.
#include "binding/IfcAggregate.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcBuildingElementPart.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialList.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelAssociatesMaterial.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcFacetedBrep.h"
#include "binding/generated/entities/IfcManifoldSolidBrep.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "binding/generated/entities/IfcRevolvedAreaSolid.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "binding/generated/entities/IfcWall.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeoVec.h"
#include "geometry/Intersections.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CurveImport.h"
#include "geometry/ifc/CutParamsImport.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProfileImport.h"
#include "import/MaterialImport.h"
#include "math/VecMath.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <vector>

namespace walls {

namespace {

constexpr double kTol = kGeomTolerance;
constexpr double kTwoPi = 2 * kPi;
constexpr int32_t kMinFacetedArcPoints = 8; // a faceted arched body has at least this many points
constexpr int32_t kMaxRadii = 6;            // distinct radii a faceted arched body may show

// The storey's up direction in the system of a rigid transform: (0, 0, 1) exactly for a system standing upright
// without turning over, as the rows of such a transform hold it.
Vec3 UpInSystem(const geo::LocalTran& t) {
    return Vec3(t.TransformVector(Vec3(1, 0, 0)).z, t.TransformVector(Vec3(0, 1, 0)).z,
                t.TransformVector(Vec3(0, 0, 1)).z);
}

bool IdentifierIs(const IfcRepresentation_Hnd& rep, const char* a, const char* b = nullptr) {
    const IfcLabel id = rep.GetRepresentationIdentifier();
    if (id.IsSet() != kIfcTrue || !id.GetText()) return false;
    return std::strcmp(id.GetText(), a) == 0 || (b && std::strcmp(id.GetText(), b) == 0);
}

std::vector<IfcRepresentation_Hnd> ShapeRepresentations(const IfcWall_Hnd& wall) {
    std::vector<IfcRepresentation_Hnd> out;
    const IfcProductRepresentation_Hnd productRep = wall.GetRepresentation();
    if (!productRep.IsValid()) return out;
    const IfcTypedAggregate<IfcRepresentation_Hnd> list = productRep.GetRepresentations();
    IfcTypedIterator<IfcRepresentation_Hnd> it(list);
    for (int32_t k = 0; k < list.GetMemberCount() && it.IsValid(); ++k, it.Next())
        if (IsIfcShapeRepresentation(it.Current())) out.push_back(it.Current());
    return out;
}

std::vector<IfcRepresentationItem_Hnd> ItemsOf(const IfcRepresentation_Hnd& rep) {
    std::vector<IfcRepresentationItem_Hnd> out;
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = rep.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    for (int32_t k = 0; k < items.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRepresentationItem_Hnd item = geo::UnwrapStyledItem(it.Current());
        if (item.IsValid()) out.push_back(item);
    }
    return out;
}

// The section plane of a horizontal extrusion: x across the wall, y up.
void IntoSectionPlane(geo::CurveEvaluator& contour, const geo::LocalTran& solidTran,
                      const geo::LocalTran& wallSystem) {
    geo::CurveEvaluator out = contour;
    out.ClearPoints();
    for (int32_t k = 0; k < contour.Points.GetCount(); ++k) {
        Vec3 p = solidTran.TransformPoint(contour.Points.At(k));
        Vec3 local;
        geo::LocalTran inverse = wallSystem;
        inverse.InverseTransformPoint(p, &local);
        out.AddPoint(Vec3(local.y, local.z, 0));
    }
    for (int32_t k = 0; k < contour.Arcs.GetCount(); ++k)
        out.AddArc(contour.Arcs.At(k));
    contour = out;
}

// Whether the wall's own material is a list of materials.
bool HasMaterialList(const IfcWall_Hnd& wall) {
    const IfcTypedAggregate<IfcRelAssociates_Hnd> associations = wall.GetHasAssociations();
    for (int32_t k = 0; k < associations.GetMemberCount(); ++k) {
        const IfcRelAssociatesMaterial_Hnd relation = AsIfcRelAssociatesMaterial(associations[k]);
        if (relation.IsValid() && relation.GetRelatingMaterial().IsIfcMaterialList())
            return true;
    }
    return false;
}

// The fill of a part: that of its own material's name, else the first fill.
int16_t PartFill(const IfcObject_Hnd& part) {
    const IfcTypedAggregate<IfcRelAssociates_Hnd> associations = part.GetHasAssociations();
    for (int32_t k = 0; k < associations.GetMemberCount(); ++k) {
        const IfcRelAssociatesMaterial_Hnd relation = AsIfcRelAssociatesMaterial(associations[k]);
        if (!relation.IsValid() || !relation.GetRelatingMaterial().IsIfcMaterial())
            continue;
        const IfcLabel name = relation.GetRelatingMaterial().AsIfcMaterial().GetName();
        return import::FindOrCreateFillIndex(name.IsSet() == kIfcTrue && name.GetText() ? name.GetText() : "");
    }
    return 1;
}

// Drops the cuts (read in bodyAxes) that isTrim(cut, unit normal, distance) takes for an end's trim, keeping the
// others in their order; the number dropped.
template <class IsTrim>
int32_t DropCutsWhere(geo::CXCutParams& cuts, const geo::LocalTran& bodyAxes, IsTrim isTrim) {
    geo::CXCutParams kept;
    int32_t dropped = 0;
    for (int32_t k = 0; k < cuts.GetCapacity(); ++k) {
        const geo::CutParams* item = cuts.GetItem(k);
        if (!item)
            continue;
        geo::CutParams cut = *item;
        cut.Transform(bodyAxes);
        const double squared = geo::Dot(cut.normal, cut.normal);
        bool trim = false;
        if (squared > kTol) {
            const double norm = std::sqrt(squared);
            trim = isTrim(cut, cut.normal * (1.0 / norm), cut.distance / norm);
        }
        if (trim)
            ++dropped;
        else
            kept.Add(*item);
    }
    if (dropped > 0)
        cuts = kept;
    return dropped;
}

} // namespace

bool CXWallItem::ReadProfileParts(const IfcWall_Hnd& wall) {
    CXPagedArray<geo::CurveEvaluator> sections;
    CXPagedArray<int16_t> fills;
    const IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = wall.GetIsDecomposedBy();
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
        if (!IsIfcRelAggregates(relations[k]))
            continue;
        const IfcTypedAggregate<IfcObject_Hnd> related = relations[k].GetRelatedObjects();
        for (int32_t j = 0; j < related.GetMemberCount(); ++j) {
            const IfcObject_Hnd part = related[j];
            if (!IsIfcBuildingElementPart(part))
                continue;
            const int16_t fill = PartFill(part);
            const IfcProductRepresentation_Hnd shape = AsIfcProduct(part).GetRepresentation();
            if (!shape.IsValid())
                continue;
            const IfcTypedAggregate<IfcRepresentation_Hnd> representations = shape.GetRepresentations();
            for (int32_t r = 0; r < representations.GetMemberCount(); ++r) {
                for (const IfcRepresentationItem_Hnd& item : ItemsOf(representations[r])) {
                    if (!IsIfcExtrudedAreaSolid(item))
                        continue;
                    // The profile in its own plane: across the wall and up, as the section was drawn.
                    geo::ExtrudedSolidReader extrusion(geo::kCurvePolygon);
                    if (!extrusion.Read(item) || extrusion.outline.Points.GetCount() < 3)
                        continue;
                    sections.Push(extrusion.outline);
                    fills.Push(fill);
                }
            }
        }
    }
    if (sections.GetCount() == 0)
        return false;
    double low[2] = {0, 0}, high[2] = {0, 0};
    bool any = false;
    for (int32_t k = 0; k < sections.GetCount(); ++k)
        for (int32_t j = 0; j < sections.At(k).Points.GetCount(); ++j) {
            const Vec3& p = sections.At(k).Points.At(j);
            low[0] = any ? std::min(low[0], p.x) : p.x, high[0] = any ? std::max(high[0], p.x) : p.x;
            low[1] = any ? std::min(low[1], p.y) : p.y, high[1] = any ? std::max(high[1], p.y) : p.y;
            any = true;
        }
    // Kept mirrored across the axis, as the section of a single extrusion is (the host wall is then flipped).
    read.polygons.Clear();
    read.polygonMaterials.Clear();
    for (int32_t k = 0; k < sections.GetCount(); ++k) {
        geo::CurveEvaluator mirrored = sections.At(k);
        for (int32_t j = 0; j < mirrored.Points.GetCount(); ++j)
            mirrored.Points.Get(j).x = -mirrored.Points.At(j).x;
        for (int32_t j = 0; j < mirrored.Arcs.GetCount(); ++j)
            mirrored.Arcs.Get(j).Angle = -mirrored.Arcs.At(j).Angle;
        read.polygons.Push(mirrored);
        read.polygonMaterials.Push(fills.At(k));
    }
    params.kind = kWallProfiled;
    params.baseOffset = low[1];
    params.height = high[1] - low[1];
    params.thickness = params.thickness2 = high[0] - low[0];
    params.refOffset = 0;
    params.faceLow = low[0];
    read.hasHeight = read.hasThickness = read.hasOffset = true;
    return true;
}

bool CXWallItem::ReadFromIfc(const IfcWall_Hnd& wall, CXIfcImporter* importer, IfcAggregate* openingList) {
    isValid = 0;
    wallHandle = wall;
    read.hasPlacedAxis = false;
    if (!wall.IsValid()) return false;
    ResetUnits();
    geo::GetProductLocalTran(placement, wall.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    const std::vector<IfcRepresentation_Hnd> representations = ShapeRepresentations(wall);
    bool hasAxis = false;
    for (const IfcRepresentation_Hnd& rep : representations) {
        if (IdentifierIs(rep, "Axis", "Curve2D") && ReadAxis(rep)) {
            hasAxis = true;
            break;
        }
    }
    for (const IfcRepresentation_Hnd& rep : representations) {
        if (IdentifierIs(rep, "Body") && ReadBody(rep, wall, hasAxis)) break;
    }
    if (params.kind != kWallNone && params.kind != kWallObject && params.kind != kWallStandardPart) {
        if (cuts.HasCuts()) {
            cuts.TransformAll(placement);
            // Each cut keeps to the strip of the plan that the body covers.
            cuts.FitStripsToCurve(read.bodyContour);
        }
    }
    read.converted = params.kind != kWallNone && params.kind != kWallObject;
    if (read.converted) {
        // A wall of several sections is written as the box around them, its sections as its parts.
        if (HasMaterialList(wall))
            ReadProfileParts(wall);
        RecordFacesFromOpenings(wall);
        ReadOpenings(wall, importer, openingList);
        isValid = 1;
    }
    return isValid != 0;
}

bool CXWallItem::ReadAxis(const IfcRepresentation_Hnd& representation) {
    const std::vector<IfcRepresentationItem_Hnd> items = ItemsOf(representation);
    if (items.size() != 1) return false;
    geo::CurveEvaluator curve(geo::kCurveOpen, CXAnyHandle::lengthFactor);
    if (IsIfcPolyline(items[0]) || IsIfcTrimmedCurve(items[0]))
        geo::ReadBoundedCurve(curve, items[0], 0, true);
    else
        return false;
    if (curve.Points.GetCount() != 2) return false;
    params.start = placement.TransformPoint(curve.Points.At(0));
    params.end = placement.TransformPoint(curve.Points.At(1));
    read.hasPlacedAxis = true;
    read.placedAxisStart = curve.Points.At(0);
    read.placedAxisEnd = curve.Points.At(1);
    params.arcAngle = curve.Arcs.GetCount() == 1 ? curve.Arcs.At(0).Angle : 0.0;
    return true;
}

bool CXWallItem::ReadBody(const IfcRepresentation_Hnd& representation, const IfcWall_Hnd& wall,
                          bool hasAxis) {
    const std::vector<IfcRepresentationItem_Hnd> items = ItemsOf(representation);
    if (items.empty()) return false;
    if (items.size() == 1) {
        const IfcRepresentationItem_Hnd& item = items[0];
        if (IsIfcExtrudedAreaSolid(item)) return ReadExtrudedBody(item);
        if (IsIfcRevolvedAreaSolid(item)) return ReadRevolvedBody(item);
        if (IsIfcBooleanClippingResult(item)) {
            const IfcSweptAreaSolid_Hnd solid = geo::UnwrapClipping(item);
            IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> halfSpaces(true);
            if (geo::ReadHalfSpaceCuts(item, &halfSpaces) && halfSpaces.GetMemberCount() > 0)
                geo::ReadIfcClippings(cuts, halfSpaces, CXAnyHandle::lengthFactor);
            // The half-spaces stand in the axes of the wall's placement, which reading a section may move.
            const geo::LocalTran bodyAxes = placement;
            const bool sectionRead = IsIfcExtrudedAreaSolid(solid)   ? ReadExtrudedBody(solid)
                                     : IsIfcRevolvedAreaSolid(solid) ? ReadRevolvedBody(solid)
                                                                     : false;
            if (!sectionRead) return false;
            if (read.baseIsLevel)
                DropEndTrims(bodyAxes);
            // The wall's placement may have moved: to level 0 for a section, to the solid's own position for an
            // upright extrusion (a profile centred on a point half-way along the wall). The cuts kept go into it
            // from the axes they stand in, or they would move with it.
            cuts.TransformAll(bodyAxes);
            cuts.InverseTransformAll(placement);
            return true;
        }
        if (IsIfcManifoldSolidBrep(item) || IsIfcFacetedBrep(item))
            return ReadBrepBody(representation, wall, hasAxis);
        return false;
    }
    for (const IfcRepresentationItem_Hnd& item : items)
        if (IsIfcManifoldSolidBrep(item) || IsIfcFacetedBrep(item))
            return ReadBrepBody(representation, wall, false);
    return false;
}

int32_t CXWallItem::DropEndTrims(const geo::LocalTran& bodyAxes) {
    if (!cuts.HasCuts())
        return 0;
    if (IsArched())
        return DropArchedEndTrims(bodyAxes);
    Vec3 along = params.end - params.start;
    along.z = 0;
    const double length = along.Length();
    if (length <= kTol)
        return 0;
    along = geo::Normalized(along);
    const Vec3 left(-along.y, along.x, 0);
    const Vec3 start(params.start.x, params.start.y, 0);
    return DropCutsWhere(cuts, bodyAxes, [&](const geo::CutParams& cut, const Vec3& normal, double distance) {
        const double ahead = geo::Dot(normal, along);
        if (cut.boundary.Points.GetCount() != 0 || std::fabs(normal.z) > kTol || std::fabs(ahead) < kEndCutAlongWall)
            return false;
        // Where the plane meets the wall's faces, along the line from its begin.
        auto meets = [&](double across) { return (distance - geo::Dot(normal, start + left * across)) / ahead; };
        const double a = meets(params.faceLow), b = meets(params.faceLow + params.thickness);
        return ahead < 0 ? std::max(a, b) < length / 2 : std::min(a, b) > length / 2;
    });
}

int32_t CXWallItem::DropArchedEndTrims(const geo::LocalTran& bodyAxes) {
    const Vec3 start(params.start.x, params.start.y, 0), end(params.end.x, params.end.y, 0);
    Vec3 centre;
    if (!ArcCentre(&centre))
        return 0;
    centre.z = 0;
    // A point of the circle of radius r about the centre lies at centre + r (u cos t + w sin t), t the turn from
    // the begin the way the wall turns; the faces lie left of the line at faceLow and faceLow + thickness, nearer
    // a left turn's centre.
    const double radius = geo::Distance(start, centre), turn = std::fabs(params.arcAngle);
    const double sign = params.arcAngle > 0 ? 1.0 : -1.0;
    if (!(radius > kTol))
        return 0;
    const Vec3 u = (start - centre) * (1.0 / radius), w = geo::Cross(Vec3(0, 0, 1), u) * sign;
    const double faces[2] = {radius - sign * params.faceLow, radius - sign * (params.faceLow + params.thickness)};
    // The export bounds such a plane to a box around the end (it may meet the arc again further on).
    return DropCutsWhere(cuts, bodyAxes, [&](const geo::CutParams&, const Vec3& normal, double distance) {
        if (std::fabs(normal.z) > kTol)
            return false;
        // A plane taking off what lies beyond the begin (its normal against the wall's way there) or the end.
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            const double endTurn = atEnd ? turn : 0.0;
            const Vec3 travel = w * std::cos(endTurn) - u * std::sin(endTurn);
            const double ahead = geo::Dot(normal, travel);
            if (std::fabs(ahead) < kEndCutAlongWall || (ahead > 0) != (atEnd == 1))
                continue;
            // Where the plane meets both faces, within the half of the wall by that end.
            bool trim = true;
            for (double faceRadius : faces) {
                double t = 0;
                trim = trim && faceRadius > kTol &&
                       math::CircleMeetsPlane(centre, faceRadius, u, w, normal, distance, endTurn, &t) &&
                       (atEnd ? t > turn / 2 : t < turn / 2);
            }
            if (trim)
                return true;
        }
        return false;
    });
}

void CXWallItem::MeasureFootprintEnd(const geo::CurveEvaluator* contour, const geo::LocalTran* transform) {
    // The footprint's points at the reference line's start (its first point among them) span the wall's end face:
    // its faces across the line, where the doors and windows stand, as the host draws them from the thickness and
    // the line's offset. A footprint with no other point there keeps the host's.
    Vec3 along = params.end - params.start;
    along.z = 0;
    if (along.Length() <= kTol)
        return;
    along = geo::Normalized(along);
    Vec3 left(-along.y, along.x, 0);
    const geo::CurveEvaluator* points = &footprint;
    Vec3 origin = params.start, up(0, 0, 1);
    if (contour && transform && contour->Points.GetCount() == footprint.Points.GetCount() &&
        contour->Points.GetCount() > 0) {
        // The line runs along the contour's X when its end was put there: the contour's own numbers measure it.
        Vec3 x = transform->TransformVector(Vec3(1, 0, 0));
        x.z = 0;
        if (x.Length() > kTol && geo::Length(geo::Cross(geo::Normalized(x), along)) < kTol &&
            geo::Dot(x, along) > 0) {
            up = UpInSystem(*transform);
            along = Vec3(1, 0, 0);
            left = geo::Cross(up, along);
            points = contour;
            origin = contour->Points.At(0);
        }
    }
    double low = 0, high = 0;
    for (int32_t k = 0; k < points->Points.GetCount(); ++k) {
        Vec3 offset = points->Points.At(k) - origin;
        offset = offset - up * geo::Dot(offset, up);
        if (std::fabs(geo::Dot(offset, along)) > kTol)
            continue;
        const double across = geo::Dot(offset, left);
        low = std::min(low, across);
        high = std::max(high, across);
    }
    if (high - low <= kTol)
        return;
    params.thickness = params.thickness2 = high - low;
    params.faceLow = low;
    read.hasThickness = true;
}

bool CXWallItem::ReadExtrudedBody(const IfcAnyHandle& solid) {
    geo::ExtrudedSolidReader extrusion;
    if (!extrusion.Read(solid)) return false;
    geo::CurveEvaluator& contour = extrusion.outline;
    const geo::LocalTran& position = extrusion.position;
    const Vec3& direction = extrusion.direction;
    const double depth = extrusion.depth;
    read.bodyPlacement = position;
    geo::LocalTran A;
    placement.Multiply(A, position);
    const Vec3 zPrime = A.TransformVector(Vec3(0, 0, 1));
    const Vec3 sweep = geo::Normalized(direction);
    if (geo::Length(geo::Cross(zPrime, Vec3(0, 0, 1))) < kTol &&
        (std::fabs(sweep.x) > kTol || std::fabs(sweep.y) > kTol))
        return ReadInclinedBody(contour, A, sweep, depth);
    if (geo::Length(geo::Cross(zPrime, Vec3(0, 0, 1))) < kTol) {
        if (zPrime.z < -kTol) {
            A.origin = A.origin - Vec3(0, 0, depth);
            A.Touch();
        }
        placement = A;
        params.height = depth;
        read.hasHeight = true;
        if (contour.Points.GetCount() == 0) return false;
        if (std::fabs(params.arcAngle) > kTol && contour.Arcs.GetCount() == 0 &&
            !ConvertFacetsToArcs(contour, A))
            return false;
        if (MeasureProfile(contour, A)) {
            read.bodyContour = geo::CurveEvaluator(geo::kCurveOpen, 1.0);
            for (int32_t k = 0; k < contour.Points.GetCount(); ++k) {
                Vec3 p = A.TransformPoint(contour.Points.At(k));
                p.z = 0;
                read.bodyContour.AddPoint(p);
            }
            for (int32_t k = 0; k < contour.Arcs.GetCount(); ++k)
                read.bodyContour.AddArc(contour.Arcs.At(k));
            params.kind =
                std::fabs(params.thickness - params.thickness2) > kTol ? kWallTrapezoid : kWallStraight;
            return true;
        }
        const int32_t n = contour.Points.GetCount();
        if (n > 4 || contour.Arcs.GetCount() > 4) {
            params.kind = kWallPolygonal;
            footprint = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
            read.bodyContour = geo::CurveEvaluator(geo::kCurveOpen, 1.0);
            for (int32_t k = 0; k < n; ++k) {
                Vec3 p = A.TransformPoint(contour.Points.At(k));
                p.z = 0;
                footprint.AddPoint(p);
                read.bodyContour.AddPoint(p);
            }
            for (int32_t k = 0; k < contour.Arcs.GetCount(); ++k) {
                footprint.AddArc(contour.Arcs.At(k));
                read.bodyContour.AddArc(contour.Arcs.At(k));
            }
            const Vec3 first = footprint.Points.At(0);
            const int32_t closing = (footprint.Points.At(n - 1) - first).Length() < kTol ? 1 : 0;
            const int32_t endIndex = n == 2 ? 1 : n == 3 ? 2 : (n - closing - 1) / 2;
            params.start = first;
            params.end = footprint.Points.At(endIndex);
            // The wall's X axis runs along its reference line: the end point is taken on that line, so that a
            // footprint whose middle point lies off it (a bulge on one face) keeps the line's direction, and the
            // doors and windows placed along the line keep theirs.
            Vec3 along = A.TransformVector(Vec3(1, 0, 0));
            along.z = 0;
            if (along.Length() > kTol) {
                along = geo::Normalized(along);
                const double length = geo::Dot(params.end - first, along);
                if (length > kTol)
                    params.end = first + along * length;
            }
            MeasureFootprintEnd(&contour, &A);
            return true;
        }
        return false;
    }
    if (std::fabs(zPrime.z) < kTol) {
        // The section of the wall extruded along it.
        const Vec3 along = A.TransformVector(geo::Normalized(direction));
        if ((params.start - params.end).Length() < kTol && std::fabs(along.z) < kTol) {
            params.start = A.origin;
            params.end = A.origin + along * depth;
        }
        Vec3 axis = params.end - params.start;
        axis.z = 0;
        if (axis.Length() > kTol &&
            geo::Length(geo::Cross(geo::Normalized(axis), geo::Normalized(along))) < kTol) {
            const geo::LocalTran wallSystem = geo::TranFromPlacement(Vec3(params.start.x, params.start.y, 0),
                                                                     Vec3(0, 0, 1), geo::Normalized(axis));
            IntoSectionPlane(contour, A, wallSystem);
            double w = 0, h = 0;
            Vec3 centre, normal, x;
            geo::CurveEvaluator probe = contour;
            if (probe.GetRectangleParams(&w, &h, &centre, &normal, &x)) {
                if (std::fabs(x.y) > std::fabs(x.x)) std::swap(w, h);
                params.kind = kWallStraight;
                params.baseOffset = centre.y - h / 2;
                params.height = h;
                params.thickness = params.thickness2 = w;
                params.faceLow = centre.x - w / 2;
                params.refOffset = -params.faceLow;
                params.flipped = params.faceLow >= -kTol ? 1 : 0;
                read.hasHeight = read.hasThickness = read.hasOffset = true;
                read.polygons.Clear();
            } else if (!ReadSlantedBand(contour)) {
                Vec3 minimum, size;
                if (!contour.GetExtent(&minimum, &size)) return false;
                // The section keeps its heights from the wall's base (its lowest point), where the host
                // stands it and the export reads it; the base's level goes into the wall's bottom.
                geo::CurveEvaluator mirrored = contour;
                for (int32_t k = 0; k < mirrored.Points.GetCount(); ++k) {
                    mirrored.Points.Get(k).x = -mirrored.Points.At(k).x;
                    mirrored.Points.Get(k).y -= minimum.y;
                }
                read.polygons.Push(mirrored);
                params.kind = kWallProfiled;
                params.baseOffset = minimum.y;
                params.height = size.y;
                params.thickness = params.thickness2 = size.x;
                params.refOffset = 0;
                params.faceLow = minimum.x;
                read.hasHeight = read.hasThickness = read.hasOffset = true;
            }
            // The section's heights are levels: the wall's system lies at level 0.
            placement = geo::TranFromPlacement(Vec3(params.start.x, params.start.y, 0), Vec3(0, 0, 1),
                                               geo::Normalized(axis));
            read.baseIsLevel = true;
            return true;
        }
    }
    // An inclined extrusion, or a section that does not run along the axis: the depth is the wall's
    // thickness.
    params.thickness = params.thickness2 = depth;
    read.hasThickness = true;
    return true;
}

bool CXWallItem::ReadSlantedBand(const geo::CurveEvaluator& section) {
    double w = 0, h = 0, leftAngle = kHalfPi, rightAngle = kHalfPi;
    Vec3 corner;
    if (!section.FitToWallPath(&w, &h, &corner, &leftAngle, &rightAngle)) return false;
    params.kind = kWallSlantedPath;
    params.baseOffset = corner.y;
    params.height = h;
    params.thickness = params.thickness2 = w;
    // The fit hands out the bottom's right end (x negated), which is the left-hand face: the band spans
    // [-corner.x - w, -corner.x] across the line at the base.
    params.faceLow = -corner.x - w;
    params.refOffset = -params.faceLow;
    params.flipped = params.faceLow >= -kTol ? 1 : 0;
    params.slantAngle1 = leftAngle;
    params.slantAngle2 = rightAngle;
    params.isSlanted = 1;
    // Doors and windows are placed across the wall from the section's lowest point, as the export places them.
    read.sectionLow = section.Points.At(0).x;
    for (int32_t k = 1; k < section.Points.GetCount(); ++k)
        read.sectionLow = std::min(read.sectionLow, section.Points.At(k).x);
    read.hasSectionLow = true;
    read.hasHeight = read.hasThickness = read.hasOffset = true;
    read.polygons.Clear();
    return true;
}

bool CXWallItem::ReadInclinedBody(const geo::CurveEvaluator& contour, const geo::LocalTran& solidTran,
                                  const Vec3& sweep, double depth) {
    // A slanted wall leans across its line: its faces along the line tilt, its ends stay upright. So the lean
    // is measured in the plane across the wall (the sweep's y and z, the wall running along the solid's X),
    // and the band it sweeps there is read as the band of a section extruded along the wall is, which makes
    // the reading the inverse of how a slanted wall goes out. A sweep leaning along the line tilts the ends
    // instead, which no slanted wall draws: that body is left to the generic path, which keeps it.
    if (std::fabs(sweep.x) > kTol || std::fabs(sweep.z) < kTol || depth <= kTol) return false;
    geo::CurveEvaluator probe = contour;
    double w = 0, h = 0;
    Vec3 centre, normal, x;
    if (!probe.GetRectangleParams(&w, &h, &centre, &normal, &x)) return false;
    // Only a rectangle square to the solid's axes has its length along the line and its thickness across.
    if (std::fabs(std::fabs(x.x) - 1) > kTol && std::fabs(std::fabs(x.y) - 1) > kTol) return false;
    if (std::fabs(x.y) > std::fabs(x.x)) std::swap(w, h);
    const double footStart = centre.x - w / 2, footRight = centre.y - h / 2;

    const Vec3 along = solidTran.TransformVector(Vec3(1, 0, 0));
    Vec3 axis(along.x, along.y, 0);
    if (axis.Length() <= kTol) return false;
    axis = geo::Normalized(axis);
    const Vec3 lineStart = solidTran.TransformPoint(Vec3(footStart, 0, 0));
    const Vec3 lineEnd = solidTran.TransformPoint(Vec3(footStart + w, 0, 0));
    geo::LocalTran wallSystem =
        geo::TranFromPlacement(Vec3(lineStart.x, lineStart.y, 0), Vec3(0, 0, 1), axis);

    // The band at the wall's start: the foot's two corners there and the same two carried along the sweep.
    const Vec3 lean = sweep * depth;
    const Vec3 corners[4] = {Vec3(footStart, footRight, 0), Vec3(footStart, footRight + h, 0),
                             Vec3(footStart, footRight + h, 0) + lean, Vec3(footStart, footRight, 0) + lean};
    geo::CurveEvaluator band(geo::kCurvePolygon, 1.0);
    for (int32_t k = 0; k <= 4; ++k) {
        Vec3 local;
        wallSystem.InverseTransformPoint(solidTran.TransformPoint(corners[k % 4]), &local);
        band.AddPoint(Vec3(local.y, local.z, 0));
    }
    if (!ReadSlantedBand(band)) return false;
    params.start = Vec3(lineStart.x, lineStart.y, 0);
    params.end = Vec3(lineEnd.x, lineEnd.y, 0);
    params.arcAngle = 0;
    // The band's heights are levels: the wall's system lies at level 0.
    placement = wallSystem;
    read.baseIsLevel = true;
    return true;
}

bool CXWallItem::MeasureProfile(const geo::CurveEvaluator& contour, const geo::LocalTran& transform) {
    const int32_t n = contour.Points.GetCount();
    if (n == 0) return false;
    geo::LocalTran t = transform;
    if (std::fabs(params.arcAngle) < kTol) {
        // Measured in the solid's own system when the axis was read in the wall's placement (transform is that
        // placement composed with the solid's position): there the contour's across-values are the file's.
        Vec3 from = params.start, to = params.end, up(0, 0, 1);
        bool inSolid = false;
        if (read.hasPlacedAxis) {
            geo::LocalTran position = read.bodyPlacement;
            Vec3 a, b;
            if (position.InverseTransformPoint(read.placedAxisStart, &a) &&
                position.InverseTransformPoint(read.placedAxisEnd, &b)) {
                from = a;
                to = b;
                up = UpInSystem(t);
                inSolid = true;
            }
        }
        Vec3 axis = to - from;
        axis = axis - up * geo::Dot(axis, up);
        if (axis.Length() < kTol) return false;
        geo::LocalTran path = geo::TranFromPlacement(from, up, geo::Normalized(axis));
        double minimum = 1e300, maximum = -1e300;
        int32_t parallel = 0;
        double alongAxis = 0;   // the across-value of the last side found parallel to the axis
        std::vector<Vec3> local(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) {
            Vec3 q;
            const Vec3& p = contour.Points.At(k);
            path.InverseTransformPoint(inSolid ? p : t.TransformPoint(p), &q);
            local[size_t(k)] = q;
            minimum = std::min(minimum, q.y);
            maximum = std::max(maximum, q.y);
        }
        for (int32_t k = 1; k < n; ++k) {
            const Vec3 edge = local[size_t(k)] - local[size_t(k - 1)];
            if (edge.Length() > kTol && std::fabs(edge.y) < kTol * std::max(1.0, edge.Length())) {
                ++parallel;
                alongAxis = local[size_t(k)].y;
                // A side along the axis between the faces (a step in the footprint) leaves no band of one
                // width: the footprint is taken as the polygon it is.
                if (std::fabs(alongAxis - minimum) > kTol && std::fabs(alongAxis - maximum) > kTol) return false;
            }
        }
        params.thickness = params.thickness2 = maximum - minimum;
        params.faceLow = minimum;
        params.refOffset = -minimum;
        params.flipped = minimum >= -kTol ? 1 : 0;
        if (parallel == 1 && n == 5) {
            // A quadrilateral with one side along the axis: its widths across the axis at its two ends, the
            // end nearer the axis's start first.
            std::vector<Vec3> corners(local.begin(), local.begin() + 4);
            std::sort(corners.begin(), corners.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
            params.thickness = std::fabs(corners[1].y - corners[0].y);
            params.thickness2 = std::fabs(corners[3].y - corners[2].y);
            // The right face is given at the start, whichever face runs straight (the host keeps the face on the
            // reference line's side straight: the left one, or the right one when the wall lies left of its line).
            params.faceLow = std::min(corners[0].y, corners[1].y);
            // The host keeps straight the face on its reference line's side; a quadrilateral whose straight side
            // is the other face is no trapezoid of the host (drawn as one, it would stand shifted across by the
            // difference of its widths) and is taken as the polygon it is.
            const bool lowStraight = params.faceLow >= -kTol;
            const double straightFace = lowStraight ? params.faceLow : params.faceLow + params.thickness;
            if (std::fabs(params.thickness - params.thickness2) > kTol && std::fabs(alongAxis - straightFace) > kTol)
                return false;
        }
    } else {
        if (contour.Arcs.GetCount() == 0) return false;
        Vec3 centre;
        if (!geo::ArcCenterFromChord(params.start, params.end, params.arcAngle, centre)) return false;
        Vec3 radial = params.start - centre;
        radial.z = 0;
        const double r = radial.Length();
        double smallest = 1e300, largest = -1e300;
        for (int32_t k = 0; k < contour.Arcs.GetCount(); ++k) {
            const geo::CurveArc& arc = contour.Arcs.At(k);
            for (int32_t index : {arc.From, arc.To}) {
                if (index < 0 || index >= n) continue;
                Vec3 p = t.TransformPoint(contour.Points.At(index)) - centre;
                p.z = 0;
                smallest = std::min(smallest, p.Length());
                largest = std::max(largest, p.Length());
            }
        }
        if (smallest > largest) return false;
        params.thickness = params.thickness2 = largest - smallest;
        // Local y grows to the left of the path: towards the centre of a left turn.
        const double sign = params.arcAngle > 0 ? 1.0 : -1.0;
        const double yA = sign * (r - largest), yB = sign * (r - smallest);
        params.faceLow = std::min(yA, yB);
        params.refOffset = -params.faceLow;
        params.flipped = params.faceLow >= -kTol ? 1 : 0;
    }
    params.material = 1;
    read.hasThickness = read.hasOffset = true;
    return true;
}

bool CXWallItem::ConvertFacetsToArcs(geo::CurveEvaluator& contour, const geo::LocalTran& transform) {
    const int32_t n = contour.Points.GetCount();
    if (n < kMinFacetedArcPoints || contour.Arcs.GetCount() > 0) return false;
    Vec3 centre;
    if (!geo::ArcCenterFromChord(params.start, params.end, params.arcAngle, centre)) return false;
    geo::LocalTran t = transform;
    std::vector<double> radii;
    std::vector<int32_t> counts;
    for (int32_t k = 0; k < n; ++k) {
        Vec3 p = t.TransformPoint(contour.Points.At(k)) - centre;
        p.z = 0;
        const double d = p.Length();
        size_t j = 0;
        while (j < radii.size() && std::fabs(radii[j] - d) > kTol)
            ++j;
        if (j < radii.size()) {
            ++counts[j];
            continue;
        }
        if (radii.size() == size_t(kMaxRadii)) {
            gMessageLog.Append("Error : Contradicting wallpath (curve) and wallbody (polygon) definitions\n");
            return false;
        }
        radii.push_back(d);
        counts.push_back(1);
    }
    if (radii.size() < 2) return false;
    double r1 = radii[0], r2 = radii[1];
    if (radii.size() > 2) {
        int32_t anchor1 = -1, anchor2 = -1;
        for (size_t j = 0; j < radii.size(); ++j) {
            if (counts[j] < 2) continue;
            if (anchor1 < 0 || radii[j] > radii[size_t(anchor1)]) anchor1 = int32_t(j);
            if (anchor2 < 0 || radii[j] < radii[size_t(anchor2)]) anchor2 = int32_t(j);
        }
        if (anchor1 < 0 || anchor2 < 0 || anchor1 == anchor2) return false;
        auto groupRadius = [&](int32_t anchor, int32_t other) {
            double largestSingle = -1, smallestSingle = 1e300;
            bool any = false;
            for (size_t j = 0; j < radii.size(); ++j) {
                if (int32_t(j) == anchor || counts[j] != 1) continue;
                const double toMine = std::fabs(radii[j] - radii[size_t(anchor)]);
                const double toOther = std::fabs(radii[j] - radii[size_t(other)]);
                const bool mine = anchor == anchor1 ? toMine < toOther : toMine <= toOther;
                if (!mine) continue;
                any = true;
                largestSingle = std::max(largestSingle, radii[j]);
                smallestSingle = std::min(smallestSingle, radii[j]);
            }
            if (!any) return radii[size_t(anchor)];
            return radii[size_t(anchor)] < largestSingle ? largestSingle : smallestSingle;
        };
        r1 = groupRadius(anchor1, anchor2);
        r2 = groupRadius(anchor2, anchor1);
    }
    Vec3 toEnd = params.end - centre, toStart = params.start - centre;
    toEnd.z = toStart.z = 0;
    toEnd = geo::Normalized(toEnd);
    toStart = geo::Normalized(toStart);
    auto back = [&](const Vec3& p) {
        Vec3 q;
        t.InverseTransformPoint(Vec3(p.x, p.y, t.origin.z), &q);
        q.z = 0;
        return q;
    };
    const Vec3 c0 = back(centre);
    const Vec3 e1 = back(centre + toEnd * r1), s1 = back(centre + toStart * r1);
    const Vec3 s2 = back(centre + toStart * r2), e2 = back(centre + toEnd * r2);
    contour.ClearPoints();
    contour.Arcs.Clear();
    geo::AddArcSegment(contour, e1, s1, -params.arcAngle, c0);
    contour.AddPoint(s2);
    geo::AddArcSegment(contour, s2, e2, params.arcAngle, c0);
    contour.AddPoint(e1);
    gMessageLog.Append("Warning : Polygon faceted wall converted back to curved wall!\n");
    return true;
}

bool CXWallItem::ReadRevolvedBody(const IfcAnyHandle& solid) {
    geo::CurveEvaluator contour(geo::kCurveOpen, CXAnyHandle::lengthFactor);
    geo::CXProfile voids;
    geo::LocalTran position;
    Vec3 axisLocation, axisDirection(0, 0, 1);
    double angle = 0;
    geo::RevolvedSolidFrame frame;
    frame.voids = &voids;
    frame.placement = &position;
    frame.axisLocation = &axisLocation;
    frame.axisDirection = &axisDirection;
    frame.angle = &angle;
    if (!geo::ReadIfcProfileDefRevolved(solid, contour, frame)) return false;
    read.bodyPlacement = position;
    geo::LocalTran A;
    placement.Multiply(A, position);
    const unsigned long step = (unsigned long)(wallHandle.GetStepId());
    const Vec3 axis = A.TransformVector(axisDirection);
    auto report = [&](const char* text, const Vec3* vector, const double* value) {
        gMessageLog.Append(text);
        if (vector) gMessageLog.AppendVec3(*vector);
        if (value) gMessageLog.AppendReal(*value);
        gMessageLog.Append("! Wall instNum:");
        gMessageLog.AppendUnsigned(step);
        gMessageLog.Append("\n");
    };
    if (geo::Length(geo::Cross(axis, Vec3(0, 0, 1))) > kTol) {
        report("Error: Revolved wall revolving axis:", &axis, nullptr);
        return false;
    }
    const Vec3 normal = A.TransformVector(Vec3(0, 0, 1));
    if (std::fabs(normal.z) > kTol) {
        report("Error: Revolved wall non horiztal axis placement:", &normal, nullptr);
        return false;
    }
    // A revolution about an axis pointing down turns clockwise, as a wall of a negative arc angle does.
    double turn = std::fmod(axis.z < 0 ? -angle : angle, kTwoPi);
    if (std::fabs(turn) < kTol || std::fabs(turn) > kTwoPi - kTol) {
        report("Error: Revolved wall angle:", nullptr, &turn);
        return false;
    }
    const Vec3 pivot = A.TransformPoint(axisLocation);
    if ((params.start - params.end).Length() < kTol) {
        params.arcAngle = turn;
        params.start = Vec3(A.origin.x, A.origin.y, A.origin.z);
        const Vec3 r = params.start - pivot;
        params.end = Vec3(pivot.x + r.x * std::cos(turn) - r.y * std::sin(turn),
                          pivot.y + r.x * std::sin(turn) + r.y * std::cos(turn), params.start.z);
    } else if (!(params.arcAngle * turn > 0 && std::fabs(params.arcAngle) <= std::fabs(turn) + kTol)) {
        // The wall's axis keeps its arc where the revolution turns its way and covers it: one that reaches past
        // the ends, clipped there, is the body of a wall whose joins trim it.
        params.arcAngle = turn;
    }
    Vec3 chord = params.end - params.start;
    chord.z = 0;
    if (chord.Length() < kTol) return false;
    // The section: x across the wall (to the left of the path), y up. It is read where it stands, across the path
    // in the profile's plane at the wall's radius (the path runs along the plane's normal there): across the chord,
    // every width would come out narrower by the cosine of half the arc's angle.
    Vec3 across = geo::Cross(Vec3(0, 0, 1), normal);
    across.z = 0;
    const Vec3 fromPivot(params.start.x - pivot.x, params.start.y - pivot.y, 0), origin(A.origin.x - pivot.x,
                                                                                         A.origin.y - pivot.y, 0);
    if (across.Length() < kTol || fromPivot.Length() < kTol) return false;
    across = geo::Normalized(across);
    const double side = std::fabs(geo::Dot(origin, across)) > kTol ? geo::Dot(origin, across) : geo::Dot(fromPivot, across);
    const Vec3 radial = across * (side < 0 ? -1.0 : 1.0);
    const Vec3 standing = Vec3(pivot.x, pivot.y, 0) + radial * fromPivot.Length();
    const Vec3 along = geo::Cross(Vec3(0, 0, 1), radial) * (turn > 0 ? 1.0 : -1.0);
    const geo::LocalTran wallSystem = geo::TranFromPlacement(standing, Vec3(0, 0, 1), along);
    IntoSectionPlane(contour, A, wallSystem);
    double w = 0, h = 0;
    Vec3 centre, n, x;
    geo::CurveEvaluator probe = contour;
    if (probe.GetRectangleParams(&w, &h, &centre, &n, &x)) {
        if (std::fabs(x.y) > std::fabs(x.x)) std::swap(w, h);
        params.kind = kWallStraight;
        params.baseOffset = centre.y - h / 2;
        params.height = h;
        params.thickness = params.thickness2 = w;
        params.faceLow = centre.x - w / 2;
        params.refOffset = -params.faceLow;
        read.hasHeight = read.hasThickness = read.hasOffset = true;
        placement = geo::TranFromPlacement(Vec3(params.start.x, params.start.y, 0), Vec3(0, 0, 1),
                                           geo::Normalized(chord));
        read.baseIsLevel = true;
        return true;
    }
    if (ReadSlantedBand(contour)) {
        // A band whose faces lean: a slanted wall along the arc, as an extruded body's band is along a line.
        placement = geo::TranFromPlacement(Vec3(params.start.x, params.start.y, 0), Vec3(0, 0, 1),
                                           geo::Normalized(chord));
        read.baseIsLevel = true;
        return true;
    }
    Vec3 minimum, size;
    if (!contour.GetExtent(&minimum, &size)) return false;
    geo::CurveEvaluator mirrored = contour;
    for (int32_t k = 0; k < mirrored.Points.GetCount(); ++k)
        mirrored.Points.Get(k).x = -mirrored.Points.At(k).x;
    read.polygons.Push(mirrored);
    params.kind = kWallProfiled;
    params.baseOffset = minimum.y;
    params.height = size.y;
    params.thickness = params.thickness2 = size.x;
    params.refOffset = 0;
    params.faceLow = minimum.x;
    read.hasHeight = read.hasThickness = read.hasOffset = true;
    placement = geo::TranFromPlacement(Vec3(params.start.x, params.start.y, 0), Vec3(0, 0, 1),
                                       geo::Normalized(chord));
    read.baseIsLevel = true;
    return true;
}

bool CXWallItem::ReadOpenings(const IfcWall_Hnd& wall, CXIfcImporter* importer, IfcAggregate* openingList) {
    const IfcTypedAggregate<IfcRelVoidsElement_Hnd> relations = wall.GetHasOpenings();
    IfcTypedIterator<IfcRelVoidsElement_Hnd> it(relations);
    for (int32_t k = 0; k < relations.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRelVoidsElement_Hnd relation = it.Current();
        if (!relation.IsValid()) continue;
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(relation.GetRelatedOpeningElement());
        if (!opening.IsValid()) continue;
        const IfcLabel type = opening.GetObjectType();
        if (type.IsSet() == kIfcTrue && type.GetText() && strcasecmp(type.GetText(), "Recess") == 0) continue;
        // An opening voids one element; a further relation that has it void this wall too would bring its door
        // or window in once more: the element its own relation names takes it.
        const IfcRelVoidsElement_Hnd own = opening.GetVoidsElements();
        if (own.IsValid() && own.IsSameInstance(relation) != kIfcTrue) {
            gMessageLog.AppendFormat("Warning: the opening #%d voids more than one element; it is read with #%d "
                                     "only, not with #%d.\n",
                                     int(opening.GetStepId()), int(own.GetRelatingBuildingElement().GetStepId()),
                                     int(wall.GetStepId()));
            continue;
        }
        CXOpening wallOpening;
        wallOpening.lengthFactor = lengthFactor;
        if (!wallOpening.FromIfc(opening, *this, importer, openingList)) continue;
        if (wallOpening.hostType == kTypeDoor)
            doors.Push(wallOpening);
        else if (wallOpening.hostType == kTypeWindow)
            windows.Push(wallOpening);
    }
    return true;
}

} // namespace walls
