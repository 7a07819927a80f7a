// Profiled and slanted walls on export: the section polygons of a host wall (from its slant angles or from the
// profile drawing it carries), their extrusion along the wall's axis, and the building-element parts of a wall
// of several sections.
//
// Notation: a section polygon lies in the wall's vertical section plane with x across the wall (the wall's
// local y, left of the reference line positive) and y up from the wall's base. The extrusion that carries it
// along the wall has its Z axis on the wall's local X and its X axis on the wall's local Y.
#include "elements/walls/CXWallItem.h"

#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuildingElementPart.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelAssociates.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "elements/walls/WallConstants.h"
#include "export/ExportMaterials.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/Guid.h"
#include "geometry/VectorImage.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedIfc.h"
#include "math/VecMath.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace walls {

namespace {

// Horizontal run of a face that leans by angle (radians from the ground) over height; 0 for an upright face.
double LeanOver(double angle, double height) {
    return std::fabs(angle - kHalfPi) > kGeomTolerance ? height / std::tan(angle) : 0.0;
}

} // namespace

bool CXWallItem::BuildSlantedSection(int32_t profileFlags, double firstAngle, double secondAngle) {
    // The angles come from a stored record: anything but numbers in range builds nothing.
    if (!std::isfinite(firstAngle) || !std::isfinite(secondAngle) || !std::isfinite(params.height) ||
        !std::isfinite(params.thickness) || !std::isfinite(params.faceLow))
        return false;
    if (firstAngle < kMinSlantAngle || secondAngle > kMaxSlantAngle)
        return false;
    const double height = params.height;
    double thickness = params.thickness;
    // The face the section starts at: the left-hand one, so that the base spans the footprint's width.
    double face = params.faceLow + params.thickness;
    double alpha = 0, beta = 0;
    if (profileFlags & kProfileSlantedAlike) {
        const double gamma = params.flipped ? firstAngle : kPi - firstAngle;
        alpha = beta = gamma;
        const double s = std::sin(gamma);
        if (std::fabs(s) < kGeomTolerance)
            return false; // a face lying flat has no section
        thickness /= s;
        face /= s;
    } else if (params.flipped) {
        alpha = secondAngle;
        beta = firstAngle;
    } else {
        alpha = kPi - firstAngle;
        beta = kPi - secondAngle;
    }
    if (std::fabs(std::sin(alpha)) < kGeomTolerance || std::fabs(std::sin(beta)) < kGeomTolerance)
        return false;
    const double leanA = LeanOver(alpha, height), leanB = LeanOver(beta, height);
    geo::CurveEvaluator section(geo::kCurvePolygon, 1.0);
    section.AddPoint(Vec3(face, 0, 0));
    section.AddPoint(Vec3(face - leanA, height, 0));
    section.AddPoint(Vec3(face - thickness - leanB, height, 0));
    section.AddPoint(Vec3(face - thickness, 0, 0));
    section.AddPoint(Vec3(face, 0, 0));
    params.slantAngle1 = firstAngle;
    params.slantAngle2 = secondAngle;
    params.isSlanted = 1;
    polygons.Push(section);
    polygonMaterials.Push(int16_t(0));
    return true;
}

bool CXWallItem::ReadSectionProfile(ElemTable& table, RecordIndex index) {
    ElemRecord* record = table.PrepareWall(index);
    if (!record)
        return false;
    const WallDesc& d = record->desc.wall;
    const int32_t flags = d.profileValue[0];
    if (flags == 0)
        return false;
    if (flags & (kProfileSlantedAlike | kProfileSlantedApart))
        return BuildSlantedSection(flags, d.profileLength[0], d.profileLength[1]);

    geo::CXVectorImagePolys image;
    return image.ReadFromVectorImage(table.GetExtraHandle(index)) && ReadProfileImage(image);
}

bool CXWallItem::ReadProfileImage(const geo::CXVectorImagePolys& image) {
    // One contour per polygon and contour of the profile drawing. The host draws the drawing's x to the right of
    // the wall's line, whatever the faces of its record; the section's x runs to the left (the wall's Y): each
    // contour is mirrored, so that the body stands in the file where the host draws it, for a flipped record as
    // for any other (the import mirrors the file's sections back).
    const int32_t before = polygons.GetCount();
    geo::CurveEvaluator contour(geo::kCurvePolygon, 1.0);
    int16_t fill = 0;
    auto finish = [&]() {
        if (contour.Points.GetCount() > 1) {
            for (int32_t k = 0; k < contour.Points.GetCount(); ++k)
                contour.Points.Get(k).x = -contour.Points.At(k).x;
            for (int32_t k = 0; k < contour.Arcs.GetCount(); ++k)
                contour.Arcs.Get(k).Angle = -contour.Arcs.At(k).Angle;
            polygons.Push(contour);
            polygonMaterials.Push(fill);
        }
        contour = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
    };
    int32_t polygon = -1, part = -1;
    for (int32_t k = 0; k < image.GetPointCount(); ++k) {
        geo::VectorImagePoint p;
        image.GetPoint(k, p);
        if (p.polygon != polygon || p.contour != part) {
            finish();
            polygon = p.polygon;
            part = p.contour;
            fill = p.fill;
        }
        const bool first = contour.Points.GetCount() == 0;
        contour.AddPoint(Vec3(p.x, p.y, 0));
        if (!first && std::fabs(p.angle) > kGeomTolerance) {
            const int32_t to = contour.Points.GetCount() - 1;
            contour.AddArc(geo::CurveArc{to - 1, to, p.angle});
        }
    }
    finish();
    return polygons.GetCount() > before;
}

bool CXWallItem::AdjustForSlantedWall(bool side, double* depth, double* height, Vec3* position) const {
    if (!depth || !height || !position)
        return false;
    if (!params.isSlanted || polygons.GetCount() == 0)
        return true;
    double low = 0, high = 0;
    bool any = false;
    for (int32_t k = 0; k < polygons.GetCount(); ++k) {
        const geo::CurveEvaluator& section = polygons.At(k);
        for (int32_t j = 0; j < section.Points.GetCount(); ++j) {
            const double x = section.Points.At(j).x;
            low = any ? std::min(low, x) : x;
            high = any ? std::max(high, x) : x;
            any = true;
        }
    }
    if (any && high - low > *depth) {
        *depth = high - low;
        position->y = low;
    }
    *height *= std::sin(side == (params.flipped != 0) ? params.slantAngle2 : params.slantAngle1);
    return true;
}

int32_t CXWallItem::AddJoinedEndCuts(ElemTable& table, RecordIndex index) {
    sweepBefore = sweepAfter = 0;
    geo::CurveEvaluator joined(geo::kCurvePolygon, 1.0);
    if (polygons.GetCount() == 0 || !JoinedOutline(table, index, joined) || joined.Points.GetCount() < 4)
        return 0;
    if (IsArched())
        return AddArchedEndCuts(joined);
    Vec3 localEnd;
    geo::LocalTran inverse = placement;
    if (!inverse.InverseTransformPoint(params.end, &localEnd))
        return 0;
    const double length = std::hypot(localEnd.x, localEnd.y);
    // The sections' reach across the wall (local y): the cut line is met by the points at its two sides.
    double low = 0, high = 0;
    bool any = false;
    for (int32_t k = 0; k < polygons.GetCount(); ++k)
        for (int32_t j = 0; j < polygons.At(k).Points.GetCount(); ++j) {
            const double x = polygons.At(k).Points.At(j).x;
            low = any ? std::min(low, x) : x;
            high = any ? std::max(high, x) : x;
            any = true;
        }
    if (!any || !(length > kGeomTolerance))
        return 0;
    int32_t trimmed = 0;
    for (int atEnd = 0; atEnd < 2; ++atEnd) {
        // The outline's corners: begin and end on the low face, end and begin on the high face.
        const Vec3 a = joined.Points.At(atEnd ? 1 : 0), b = joined.Points.At(atEnd ? 2 : 3);
        const double squareAt = atEnd ? length : 0.0;
        if (std::fabs(a.x - squareAt) <= kFaceTolerance && std::fabs(b.x - squareAt) <= kFaceTolerance)
            continue;
        const double dx = b.x - a.x, dy = b.y - a.y, run = std::hypot(dx, dy);
        if (!(run > 0) || std::fabs(dy) < kEndCutAlongWall * run)
            continue;
        auto cutAt = [&](double y) { return a.x + (y - a.y) * dx / dy; };
        const double first = std::min(cutAt(low), cutAt(high)), last = std::max(cutAt(low), cutAt(high));
        // The host slides the sections' points along the wall onto the cut line only while none passes the other end.
        if (!std::isfinite(first) || !std::isfinite(last) ||
            (atEnd ? first <= kEndCutClearance : last >= length - kEndCutClearance))
            continue;
        // The plane's normal points away from the wall, into the part the clipping removes.
        Vec3 normal(dy / run, -dx / run, 0);
        if ((normal.x > 0) != (atEnd == 1))
            normal = normal * -1.0;
        geo::CutParams cut;
        cut.normal = normal;
        cut.distance = normal.x * a.x + normal.y * a.y;
        cuts.Add(cut);
        // A margin past the farthest point keeps the sweep's end face off the plane.
        if (atEnd)
            sweepAfter = std::max(0.0, last - length) + kEndSweepMargin;
        else
            sweepBefore = std::max(0.0, -first) + kEndSweepMargin;
        ++trimmed;
    }
    return trimmed;
}

int32_t CXWallItem::AddArchedEndCuts(const geo::CurveEvaluator& joined) {
    Vec3 localEnd;
    geo::LocalTran inverse = placement;
    if (!inverse.InverseTransformPoint(params.end, &localEnd))
        return 0;
    // In the wall's local system the arc starts at the origin heading along x; its centre lies on the y axis, left
    // for a left turn. A point of the circle of radius r lies at centre + r (u cos t + w sin t), t the turn from the
    // begin the way the wall turns.
    const double chord = std::hypot(localEnd.x, localEnd.y), turn = std::fabs(params.arcAngle);
    const double sign = params.arcAngle > 0 ? 1.0 : -1.0;
    if (!(chord > kGeomTolerance) || !(turn < 2 * kPi))
        return 0;
    const double radius = chord / (2 * std::sin(turn / 2));
    const Vec3 centre(0, sign * radius, 0), u(0, -sign, 0), w(1, 0, 0);
    // The circles the sections' points run on: a point left of the line by x lies nearer a left turn's centre.
    std::vector<double> radii;
    for (int32_t k = 0; k < polygons.GetCount(); ++k)
        for (int32_t j = 0; j < polygons.At(k).Points.GetCount(); ++j) {
            radii.push_back(radius - sign * polygons.At(k).Points.At(j).x);
            if (!(radii.back() > kGeomTolerance))
                return 0;
        }
    if (radii.empty())
        return 0;
    auto turnOf = [&](const Vec3& p, double nearTurn) {
        const Vec3 d = p - centre;
        return nearTurn + std::remainder(std::atan2(geo::Dot(d, w), geo::Dot(d, u)) - nearTurn, 2 * kPi);
    };
    int32_t trimmed = 0;
    for (int atEnd = 0; atEnd < 2; ++atEnd) {
        // The outline's corners: begin and end on the low face, end and begin on the high face.
        const Vec3 a = joined.Points.At(atEnd ? 1 : 0), b = joined.Points.At(atEnd ? 2 : 3);
        const double endTurn = atEnd ? turn : 0.0;
        if (std::fabs(turnOf(a, endTurn) - endTurn) * radius <= kFaceTolerance &&
            std::fabs(turnOf(b, endTurn) - endTurn) * radius <= kFaceTolerance)
            continue;
        // The host slides the sections' points along the wall's direction at the end onto the cut line.
        const Vec3 travel = w * std::cos(endTurn) - u * std::sin(endTurn);
        const double dx = b.x - a.x, dy = b.y - a.y, run = std::hypot(dx, dy);
        if (!(run > 0) || std::fabs(dx * travel.y - dy * travel.x) < kEndCutAlongWall * run)
            continue;
        // The plane's normal points away from the wall, into the part the clipping removes.
        Vec3 normal(dy / run, -dx / run, 0);
        if ((geo::Dot(normal, travel) > 0) != (atEnd == 1))
            normal = normal * -1.0;
        const double distance = normal.x * a.x + normal.y * a.y;
        double first = 0, last = 0;
        bool meets = true;
        for (size_t k = 0; k < radii.size() && meets; ++k) {
            double t = 0;
            meets = math::CircleMeetsPlane(centre, radii[k], u, w, normal, distance, endTurn, &t);
            first = k == 0 ? t : std::min(first, t);
            last = k == 0 ? t : std::max(last, t);
        }
        // An end whose cut would reach past the other end stays square, as the host keeps it.
        const double clearance = kEndCutClearance / radius;
        if (!meets || (atEnd ? first <= clearance : last >= turn - clearance))
            continue;
        // How far along the line the revolution reaches past the end, with a margin that keeps its end face off
        // the plane.
        if (atEnd)
            sweepAfter = std::max(0.0, last - turn) * radius + kEndSweepMargin;
        else
            sweepBefore = std::max(0.0, -first) * radius + kEndSweepMargin;
        geo::CutParams cut;
        cut.normal = normal;
        cut.distance = distance;
        // The plane may meet the arc again further on: it clips only within a box in plan around what it takes off
        // here, from the revolution's end to the deepest point of the cut, square to the wall's way at the end.
        const double lowTurn = atEnd ? std::min(first, turn) : -sweepBefore / radius;
        const double highTurn = atEnd ? turn + sweepAfter / radius : std::max(last, 0.0);
        const Vec3 endPoint = centre + (u * std::cos(endTurn) + w * std::sin(endTurn)) * radius;
        const Vec3 side(-travel.y, travel.x, 0);
        double alongLow = 0, alongHigh = 0, sideLow = 0, sideHigh = 0;
        const auto [nearest, farthest] = std::minmax_element(radii.begin(), radii.end());
        for (int32_t k = 0; k <= kEndBoundSamples; ++k) {
            const double t = lowTurn + (highTurn - lowTurn) * k / kEndBoundSamples;
            for (double r : {*nearest, *farthest}) {
                const Vec3 d = centre + (u * std::cos(t) + w * std::sin(t)) * r - endPoint;
                const double along = geo::Dot(d, travel), across = geo::Dot(d, side);
                const bool firstSample = k == 0 && r == *nearest;
                alongLow = firstSample ? along : std::min(alongLow, along);
                alongHigh = firstSample ? along : std::max(alongHigh, along);
                sideLow = firstSample ? across : std::min(sideLow, across);
                sideHigh = firstSample ? across : std::max(sideHigh, across);
            }
        }
        alongLow -= kEndBoundMargin, alongHigh += kEndBoundMargin;
        sideLow -= kEndBoundMargin, sideHigh += kEndBoundMargin;
        for (const auto& [along, across] :
             {std::pair{alongLow, sideLow}, std::pair{alongHigh, sideLow}, std::pair{alongHigh, sideHigh},
              std::pair{alongLow, sideHigh}, std::pair{alongLow, sideLow}})
            cut.boundary.AddPoint(endPoint + travel * along + side * across);
        cuts.Add(cut);
        ++trimmed;
    }
    return trimmed;
}

geo::CXExtruded CXWallItem::SectionExtrusion(const geo::CurveEvaluator& section) const {
    geo::CXExtruded extrusion;
    geo::CurveEvaluator contour = section;
    contour.Scale = lengthFactor;
    Vec3 along = params.end - params.start;
    along.z = 0;
    const geo::LocalTran sectionSystem =
        geo::TranFromPlacement(Vec3(-sweepBefore, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));
    extrusion.FromWall(placement, sectionSystem, contour, along.Length() + sweepBefore + sweepAfter, cuts);
    extrusion.valid = true;
    return extrusion;
}

namespace {

// The building-element parts an earlier export aggregated into the wall.
std::vector<IfcObject_Hnd> PartsOf(const IfcObject_Hnd& wall) {
    std::vector<IfcObject_Hnd> parts;
    if (!wall.IsValid())
        return parts;
    const IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = wall.GetIsDecomposedBy();
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
        const IfcRelDecomposes_Hnd relation = relations.GetAt(k);
        if (!IsIfcRelAggregates(relation))
            continue;
        const IfcTypedAggregate<IfcObject_Hnd> related = relation.GetRelatedObjects();
        for (int32_t j = 0; j < related.GetMemberCount(); ++j)
            if (IsIfcBuildingElementPart(related.GetAt(j)))
                parts.push_back(related.GetAt(j));
    }
    return parts;
}

// Takes a part out of the model with the material relations that name it alone.
void DeletePart(IfcObject_Hnd part) {
    const IfcTypedAggregate<IfcRelAssociates_Hnd> associations = part.GetHasAssociations();
    std::vector<IfcRelAssociates_Hnd> alone;
    for (int32_t k = 0; k < associations.GetMemberCount(); ++k)
        if (associations.GetAt(k).GetRelatedObjects().GetMemberCount() == 1)
            alone.push_back(associations.GetAt(k));
    for (IfcRelAssociates_Hnd& relation : alone)
        relation.DeleteInstance();
    part.DeleteInstance();
}

} // namespace

bool CXWallItem::WriteProfileParts(CXIfcExporter& exporter, const IfcAnyHandle& wall) const {
    const std::vector<IfcObject_Hnd> earlier = PartsOf(AsIfcObject(wall));
    IfcTypedAggregate<IfcObject_Hnd> parts(true);
    const geo::LocalTran unmoved;
    for (int32_t k = 0; k < polygons.GetCount(); ++k) {
        const geo::CXExtruded extrusion = SectionExtrusion(polygons.At(k));
        IfcShapeRepresentation_Hnd body;
        geo::LocalTran system;
        Vec3 offset;
        if (!extrusion.WriteBodyRep(exporter, false, body, system, offset) || !body.IsValid())
            continue;
        IfcTypedAggregate<IfcRepresentation_Hnd> representations(true);
        representations.AddHandle(body);
        IfcBuildingElementPart_Hnd part = CreateIfcBuildingElementPart(
            exporter.Factory(), NewIfcGlobalId(),
            exporter.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(),
            exporter.CreateElementPlacement(wall, unmoved, lengthFactor),
            exporter.CreateProductDefinitionShape(representations), IfcIdentifier(guidText.GetText()));
        if (!part.IsValid())
            continue;
        const int16_t fill = polygonMaterials.At(k);
        if (fill > 0) {
            IfcMaterial_Hnd material = exportrun::MaterialByFillIndex(exporter, fill);
            if (material.IsValid())
                exportrun::ExportMaterialAssociation(exporter, part, IfcMaterialSelect(material));
        }
        parts.AddHandle(part);
    }
    exportrun::ExportRelAggregates(exporter, AsIfcObject(wall), IfcLabel(), IfcText(), parts);
    // The new parts stand in the wall's aggregation now: those of an earlier export go.
    if (parts.GetMemberCount() > 0)
        for (IfcObject_Hnd part : earlier)
            DeletePart(part);
    return true;
}

} // namespace walls
