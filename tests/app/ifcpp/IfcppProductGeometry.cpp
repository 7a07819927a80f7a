// Reads a STEP file with an independent IFC reader and its geometry engine and prints what each product is in
// the building: one JSON object per line.
//
//   ifcpp_product_geometry FILE.ifc
//
// {"product": GlobalId, "entity", "id", "name", "tag", "storey": {"name", "elevation"} or null,
//  "body": "Body" (the representation measured; "Box" when the product has only its bounding box; null without
//  a body), "box": [x0, y0, z0, x1, y1, z1], "volume", "closed", "placement": its ObjectPlacement's entity,
//  "plan area", "sides": [[nx, ny, area], ...] (what the body's faces cover: see Areas), "origin": [x, y, z],
//  "x axis": its placement's x direction, "centroid" (doors and windows of a closed body), "axes" (grids only):
//  {"u": [[tag, [x0, y0, z0], [x1, y1, z1]], ...], "v": [...]}}
//      every product, openings among them, with its body as the file writes it: openings are not subtracted,
//      so a wall's box and volume are those of its whole body; an element with openings has beside them its
//      "net box" and "net volume", less its openings as the engine cuts them.
//      Coordinates are the project's, in metres, whatever length unit the file has; "elevation" is the storey's
//      Elevation in metres (a storey's own line has its placement's height as the z of its "origin").
// {"opening": GlobalId, "element": GlobalId, "along": [dx, dy, dz], "opening span": [s0, s1],
//  "element span": [t0, t1]}
//      for each opening of an element: the line through the middle of the opening's body along the opening's
//      own axis on which the element's body is thinnest, and where the opening's body and the element's body
//      (the stretch of it around the middle, or the nearest one where the middle lies outside it) lie on it,
//      measured from the middle. An opening that cuts through its element spans it; "element span" is null when
//      no such line meets the element's body.
// {"boundary": the space's GlobalId, "element": GlobalId or null, "points": [[x, y, z], ...] or null}
//      for each space boundary: the outline of its connection surface (a plane bounded by a curve), placed by its
//      space, in the project's coordinates and metres; null where it has no such surface.
//
// The reader's warnings and errors go to standard error. Exit 0: read; 1: the file is cut short, or the reader
// found no instance, no project or no units of it; 2: the file could not be opened or the reader or the geometry
// engine gave up with an exception.
//
// The reader takes a file of an older schema through the newer one it knows, which keeps every entity and
// attribute the export writes.
#include "IfcppRead.h"

#include <ifcpp/geometry/Carve/GeometryConverter.h>
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/reader/ReaderSTEP.h>
#include <ifcpp/IFC4/include/IfcArbitraryClosedProfileDef.h>
#include <ifcpp/IFC4/include/IfcAxis2Placement3D.h>
#include <ifcpp/IFC4/include/IfcBooleanResult.h>
#include <ifcpp/IFC4/include/IfcBoundingBox.h>
#include <ifcpp/IFC4/include/IfcExtrudedAreaSolid.h>
#include <ifcpp/IFC4/include/IfcPolygonalBoundedHalfSpace.h>
#include <ifcpp/IFC4/include/IfcPolyline.h>
#include <ifcpp/IFC4/include/IfcProfileTypeEnum.h>
#include <ifcpp/IFC4/include/IfcBuildingStorey.h>
#include <ifcpp/IFC4/include/IfcCartesianPoint.h>
#include <ifcpp/IFC4/include/IfcCartesianTransformationOperator2D.h>
#include <ifcpp/IFC4/include/IfcCartesianTransformationOperator3D.h>
#include <ifcpp/IFC4/include/IfcDirection.h>
#include <ifcpp/IFC4/include/IfcReal.h>
#include <ifcpp/IFC4/include/IfcCircle.h>
#include <ifcpp/IFC4/include/IfcBoolean.h>
#include <ifcpp/IFC4/include/IfcPlacement.h>
#include <ifcpp/IFC4/include/IfcTrimmedCurve.h>
#include <ifcpp/IFC4/include/IfcTrimmingSelect.h>
#include <ifcpp/IFC4/include/IfcConnectionSurfaceGeometry.h>
#include <ifcpp/IFC4/include/IfcCurveBoundedPlane.h>
#include <ifcpp/IFC4/include/IfcDoor.h>
#include <ifcpp/IFC4/include/IfcPositiveLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcGloballyUniqueId.h>
#include <ifcpp/IFC4/include/IfcGrid.h>
#include <ifcpp/IFC4/include/IfcGridAxis.h>
#include <ifcpp/IFC4/include/IfcGridPlacement.h>
#include <ifcpp/IFC4/include/IfcIdentifier.h>
#include <ifcpp/IFC4/include/IfcLabel.h>
#include <ifcpp/IFC4/include/IfcLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcObjectPlacement.h>
#include <ifcpp/IFC4/include/IfcOpeningElement.h>
#include <ifcpp/IFC4/include/IfcPlane.h>
#include <ifcpp/IFC4/include/IfcProduct.h>
#include <ifcpp/IFC4/include/IfcProject.h>
#include <ifcpp/IFC4/include/IfcReal.h>
#include <ifcpp/IFC4/include/IfcRelAggregates.h>
#include <ifcpp/IFC4/include/IfcRelContainedInSpatialStructure.h>
#include <ifcpp/IFC4/include/IfcRelFillsElement.h>
#include <ifcpp/IFC4/include/IfcRelSpaceBoundary.h>
#include <ifcpp/IFC4/include/IfcRelVoidsElement.h>
#include <ifcpp/IFC4/include/IfcSpatialElement.h>
#include <ifcpp/IFC4/include/IfcVirtualGridIntersection.h>
#include <ifcpp/IFC4/include/IfcWindow.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Vec = carve::geom::vector<3>;

// Metres per length unit of the file.
double gLengthFactor = 1.0;

std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        const auto c = uint32_t(wc);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <class T>
std::string Text(const shared_ptr<T>& value) {
    return value ? Quoted(Utf8(value->m_value)) : "null";
}

std::string Number(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", std::abs(value) < 5e-7 ? 0.0 : value);
    return text;
}

std::string Point(const Vec& v) { return "[" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "]"; }

// A body in the project's coordinates: each face a loop of points, outward as the engine made it.
struct Body {
    std::vector<std::vector<Vec>> faces;
    bool closed = true;
    bool Empty() const { return faces.empty(); }
};

// The meshes of a representation's items, placed by the product's placement.
void AddMeshes(const RepresentationData& representation, const carve::math::Matrix& placement, Body& body) {
    for (const auto& item : representation.m_vec_item_data) {
        if (!item)
            continue;
        auto add = [&](const std::vector<shared_ptr<carve::mesh::MeshSet<3>>>& sets, bool closed) {
            for (const auto& set : sets) {
                if (!set)
                    continue;
                for (const auto* mesh : set->meshes) {
                    body.closed = body.closed && closed && mesh->isClosed();
                    for (const auto* face : mesh->faces) {
                        std::vector<Vec> loop;
                        const auto* e = face->edge;
                        do {
                            loop.push_back(placement * e->vert->v);
                            e = e->next;
                        } while (e != face->edge);
                        body.faces.push_back(std::move(loop));
                    }
                }
            }
        };
        add(item->m_meshsets, true);
        add(item->m_meshsets_open, false);
    }
}

double Volume(const Body& body) {
    double volume = 0;
    for (const auto& loop : body.faces)
        for (size_t i = 1; i + 1 < loop.size(); ++i)
            volume += carve::geom::dot(loop[0], carve::geom::cross(loop[i], loop[i + 1])) / 6.0;
    return std::abs(volume);
}

// What a body's faces cover, from their outward area vectors: "plan area" the largest area that the faces of one
// plane cover as seen from above (a prism's footprint, whichever way it is swept), "sides" the upright faces' areas
// by their outward horizontal direction.
std::string Areas(const Body& body) {
    struct Plane {
        Vec normal;
        double offset;
        double area;
    };
    std::vector<Plane> planes, sides;
    auto add = [](std::vector<Plane>& list, const Vec& normal, double offset, double area) {
        auto same = std::find_if(list.begin(), list.end(), [&](const Plane& plane) {
            return carve::geom::dot(plane.normal, normal) > 1 - 1e-9 && std::abs(plane.offset - offset) < 1e-6;
        });
        if (same == list.end())
            list.push_back({normal, offset, area});
        else
            same->area += area;
    };
    for (const auto& loop : body.faces) {
        Vec area = carve::geom::VECTOR(0.0, 0.0, 0.0);
        for (size_t i = 0; i < loop.size(); ++i)
            area += carve::geom::cross(loop[i], loop[(i + 1) % loop.size()]) * 0.5;
        const double size = area.length();
        if (size < 1e-12)
            continue;
        const Vec normal = area / size;
        if (std::abs(area.z) > 1e-6 * size)
            add(planes, normal, carve::geom::dot(normal, loop[0]), std::abs(area.z));
        else
            add(sides, normal, 0.0, size);
    }
    double plan = 0;
    for (const Plane& plane : planes)
        plan = std::max(plan, plane.area);
    std::string text = "\"plan area\": " + Number(plan) + ", \"sides\": [";
    for (size_t k = 0; k < sides.size(); ++k)
        text += (k ? ", [" : "[") + Number(sides[k].normal.x) + ", " + Number(sides[k].normal.y) + ", " +
                Number(sides[k].area) + "]";
    return text + "]";
}

// The centroid of a closed body's volume.
Vec Centroid(const Body& body) {
    double volume = 0;
    Vec moment = carve::geom::VECTOR(0.0, 0.0, 0.0);
    for (const auto& loop : body.faces)
        for (size_t i = 1; i + 1 < loop.size(); ++i) {
            const double cone = carve::geom::dot(loop[0], carve::geom::cross(loop[i], loop[i + 1])) / 6.0;
            volume += cone;
            moment += (loop[0] + loop[i] + loop[i + 1]) * (cone / 4.0);
        }
    return moment / volume;
}

void Bounds(const Body& body, Vec& low, Vec& high) {
    const double inf = std::numeric_limits<double>::infinity();
    low = carve::geom::VECTOR(inf, inf, inf);
    high = carve::geom::VECTOR(-inf, -inf, -inf);
    for (const auto& loop : body.faces)
        for (const Vec& p : loop)
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
}

// Where the line from `from` along the unit vector `along` crosses the body's faces, as distances along it.
std::vector<double> Crossings(const Body& body, const Vec& from, const Vec& along) {
    std::vector<double> at;
    for (const auto& loop : body.faces) {
        if (loop.size() < 3)
            continue;
        Vec normal = carve::geom::VECTOR(0.0, 0.0, 0.0);
        for (size_t i = 0; i < loop.size(); ++i)
            normal += carve::geom::cross(loop[i], loop[(i + 1) % loop.size()]);
        const double length = normal.length();
        if (length < 1e-12)
            continue;
        normal /= length;
        const double facing = carve::geom::dot(normal, along);
        if (std::abs(facing) < 1e-9)
            continue;
        const double t = carve::geom::dot(normal, loop[0] - from) / facing;
        const Vec hit = from + along * t;
        // Inside the loop: the crossings of a ray in the face's plane with its edges, seen along the normal's
        // largest component.
        int drop = 0;
        for (int k = 1; k < 3; ++k)
            if (std::abs(normal[k]) > std::abs(normal[drop]))
                drop = k;
        const int u = (drop + 1) % 3, v = (drop + 2) % 3;
        bool inside = false;
        for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const Vec& a = loop[i];
            const Vec& b = loop[j];
            if ((a[v] > hit[v]) != (b[v] > hit[v]) &&
                hit[u] < (b[u] - a[u]) * (hit[v] - a[v]) / (b[v] - a[v]) + a[u])
                inside = !inside;
        }
        if (inside)
            at.push_back(t);
    }
    std::sort(at.begin(), at.end());
    // A line through an edge or corner meets each face beside it: those count once.
    std::vector<double> distinct;
    for (double t : at)
        if (distinct.empty() || t - distinct.back() > 1e-7)
            distinct.push_back(t);
    return distinct;
}

// The stretch of the body the line lies in around its start, or none when the start lies outside it.
std::optional<std::pair<double, double>> SpanAround(const Body& body, const Vec& from, const Vec& along) {
    const std::vector<double> at = Crossings(body, from, along);
    // Where `from` lies outside the body, the stretch nearest to it: a wall leaning beside the middle of an opening
    // drawn square through its whole lean.
    std::optional<std::pair<double, double>> nearest;
    double gap = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < at.size(); i += 2) {
        if (at[i] <= 1e-7 && at[i + 1] >= -1e-7)
            return std::make_pair(at[i], at[i + 1]);
        const double away = std::min(std::abs(at[i]), std::abs(at[i + 1]));
        if (away < gap) {
            gap = away;
            nearest = std::make_pair(at[i], at[i + 1]);
        }
    }
    return nearest;
}

std::pair<double, double> Extent(const Body& body, const Vec& from, const Vec& along) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& loop : body.faces)
        for (const Vec& p : loop) {
            const double t = carve::geom::dot(p - from, along);
            low = std::min(low, t);
            high = std::max(high, t);
        }
    return {low, high};
}

// The transform of an object placement: a chain of local placements as the engine follows it.
carve::math::Matrix PlacementMatrix(GeometryConverter& geometry, const shared_ptr<IfcObjectPlacement>& placement,
                                    int entity);

// A grid axis in the project's coordinates: a straight line through the first and last point of its curve, or an
// arc of a circle. The engine facets a circle trimmed by Cartesian points at the wrong angles where the file's
// length unit is not the metre, so an arc is read here from its circle and trims.
struct Axis {
    Vec from, to;              // a line's ends (an arc's too)
    bool arc = false;
    Vec centre;                // an arc's circle
    double radius = 0;
    double start = 0, sweep = 0; // its angle at `from` and its signed sweep to `to` (counter-clockwise positive)
};

// A 2D or 3D Cartesian point of the file in metres.
Vec FilePoint(const shared_ptr<IfcCartesianPoint>& point) {
    Vec v = carve::geom::VECTOR(0.0, 0.0, 0.0);
    for (size_t i = 0; point && i < 3 && i < point->m_Coordinates.size(); ++i)
        if (point->m_Coordinates[i])
            v[i] = point->m_Coordinates[i]->m_value * gLengthFactor;
    return v;
}

// An IfcTrimmedCurve of an IfcCircle trimmed by Cartesian points, or a whole IfcCircle, as an arc in the grid's
// placement; false for any other curve.
bool ArcOf(const shared_ptr<IfcCurve>& curve, const carve::math::Matrix& place, Axis& axis) {
    auto trimmed = dynamic_pointer_cast<IfcTrimmedCurve>(curve);
    auto circle = dynamic_pointer_cast<IfcCircle>(trimmed ? trimmed->m_BasisCurve : curve);
    auto position = circle ? dynamic_pointer_cast<IfcPlacement>(circle->m_Position) : nullptr;
    if (!circle || !circle->m_Radius || !position)
        return false;
    const Vec centre = FilePoint(position->m_Location);
    Vec first = centre + carve::geom::VECTOR(circle->m_Radius->m_value * gLengthFactor, 0.0, 0.0), last = first;
    double sweep = 2 * M_PI;
    if (trimmed) {
        auto trimPoint = [](const std::vector<shared_ptr<IfcTrimmingSelect>>& trims) -> shared_ptr<IfcCartesianPoint> {
            for (const auto& trim : trims)
                if (auto point = dynamic_pointer_cast<IfcCartesianPoint>(trim))
                    return point;
            return nullptr;
        };
        const auto p1 = trimPoint(trimmed->m_Trim1), p2 = trimPoint(trimmed->m_Trim2);
        if (!p1 || !p2)
            return false;
        first = FilePoint(p1);
        last = FilePoint(p2);
        const double a1 = std::atan2(first.y - centre.y, first.x - centre.x);
        const double a2 = std::atan2(last.y - centre.y, last.x - centre.x);
        const bool along = !trimmed->m_SenseAgreement || trimmed->m_SenseAgreement->m_value;
        sweep = along ? a2 - a1 : a1 - a2;
        while (sweep <= 0)
            sweep += 2 * M_PI;
        if (!along)
            sweep = -sweep;
    }
    axis.arc = true;
    axis.centre = place * centre;
    axis.from = place * first;
    axis.to = place * last;
    axis.radius = circle->m_Radius->m_value * gLengthFactor;
    axis.start = std::atan2(axis.from.y - axis.centre.y, axis.from.x - axis.centre.x);
    // The placement turns the arc; a mirroring one turns its sense.
    const double turn = place._11 * place._22 - place._12 * place._21;
    axis.sweep = turn < 0 ? -sweep : sweep;
    return true;
}

bool AxisOf(GeometryConverter& geometry, const shared_ptr<IfcGridAxis>& gridAxis, Axis& axis) {
    if (!gridAxis || !gridAxis->m_AxisCurve)
        return false;
    shared_ptr<IfcGrid> grid;
    for (const auto* list : {&gridAxis->m_PartOfU_inverse, &gridAxis->m_PartOfV_inverse, &gridAxis->m_PartOfW_inverse})
        for (const auto& weak : *list)
            if (!grid)
                grid = weak.lock();
    if (!grid)
        return false;
    const carve::math::Matrix place = PlacementMatrix(geometry, grid->m_ObjectPlacement, grid->m_entity_id);
    if (ArcOf(gridAxis->m_AxisCurve, place, axis))
        return true;
    std::vector<Vec> points, starts;
    geometry.getRepresentationConverter()->getCurveConverter()->convertIfcCurve(gridAxis->m_AxisCurve, points, starts);
    if (points.size() < 2)
        return false;
    axis.from = place * points.front();
    axis.to = place * points.back();
    return (axis.to - axis.from).length() > 1e-9;
}

// The axis moved to its left by an offset: a line shifted, an arc's radius shrunk (counter-clockwise) or grown.
Axis Shifted(Axis axis, double by) {
    if (axis.arc) {
        axis.radius += axis.sweep > 0 ? -by : by;
        return axis;
    }
    Vec d = axis.to - axis.from;
    d.z = 0;
    const double length = d.length();
    const Vec left = carve::geom::VECTOR(-d.y / length, d.x / length, 0.0);
    axis.from += left * by;
    axis.to += left * by;
    return axis;
}

// How far an angle lies outside an arc's sweep (0 on it).
double OffArc(const Axis& arc, double angle) {
    double along = (angle - arc.start) * (arc.sweep < 0 ? -1 : 1);
    along = std::fmod(std::fmod(along, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
    const double sweep = std::abs(arc.sweep);
    return along <= sweep ? 0.0 : std::min(along - sweep, 2 * M_PI - along);
}

// The crossings in plan of a line (through a0 along d) or a circle with a circle.
void LineAndCircle(Vec a0, Vec d, const Axis& circle, std::vector<Vec>& out) {
    const double dx = a0.x - circle.centre.x, dy = a0.y - circle.centre.y;
    const double qa = d.x * d.x + d.y * d.y, qb = 2 * (dx * d.x + dy * d.y);
    const double qc = dx * dx + dy * dy - circle.radius * circle.radius;
    const double disc = qb * qb - 4 * qa * qc;
    if (qa < 1e-18 || disc < -1e-12)
        return;
    for (double sign : {-1.0, 1.0}) {
        const double t = (-qb + sign * std::sqrt(std::max(disc, 0.0))) / (2 * qa);
        out.push_back(carve::geom::VECTOR(a0.x + t * d.x, a0.y + t * d.y, a0.z));
    }
}

void CircleAndCircle(const Axis& a, const Axis& b, std::vector<Vec>& out) {
    const double dx = b.centre.x - a.centre.x, dy = b.centre.y - a.centre.y, dist = std::hypot(dx, dy);
    if (dist < 1e-12)
        return;
    const double along = (a.radius * a.radius - b.radius * b.radius + dist * dist) / (2 * dist);
    const double h2 = a.radius * a.radius - along * along;
    if (h2 < -1e-12)
        return;
    const double h = std::sqrt(std::max(h2, 0.0));
    const double mx = a.centre.x + along * dx / dist, my = a.centre.y + along * dy / dist;
    for (double sign : {-1.0, 1.0})
        out.push_back(carve::geom::VECTOR(mx - sign * h * dy / dist, my + sign * h * dx / dist, a.from.z));
}

// The crossing in plan of two axes, each moved to its left by its offset; of two crossings of an arc, the one on
// the arcs (the nearer to them when neither is).
bool Crossing(const Axis& first, double offsetA, const Axis& second, double offsetB, Vec& at) {
    const Axis a = Shifted(first, offsetA), b = Shifted(second, offsetB);
    if (!a.arc && !b.arc) {
        const Vec a0 = a.from, a1 = a.to, b0 = b.from, b1 = b.to;
        const double dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
        const double det = dax * dby - day * dbx;
        if (std::abs(det) < 1e-12)
            return false;
        const double t = ((b0.x - a0.x) * dby - (b0.y - a0.y) * dbx) / det;
        at = carve::geom::VECTOR(a0.x + t * dax, a0.y + t * day, a0.z);
        return true;
    }
    std::vector<Vec> found;
    if (a.arc && b.arc)
        CircleAndCircle(a, b, found);
    else if (a.arc)
        LineAndCircle(b.from, b.to - b.from, a, found);
    else
        LineAndCircle(a.from, a.to - a.from, b, found);
    double best = std::numeric_limits<double>::infinity();
    for (Vec p : found) {
        double off = 0;
        for (const Axis* arc : {&a, &b})
            if (arc->arc)
                off += OffArc(*arc, std::atan2(p.y - arc->centre.y, p.x - arc->centre.x));
        if (off < best) {
            best = off;
            p.z = a.from.z;
            at = p;
        }
    }
    return !found.empty();
}

// The direction of an axis at a point: a line's, or an arc's tangent in its sense.
Vec Along(const Axis& axis, const Vec& at) {
    if (!axis.arc)
        return axis.to - axis.from;
    const Vec radial = at - axis.centre;
    const double sense = axis.sweep < 0 ? -1 : 1;
    return carve::geom::VECTOR(-radial.y * sense, radial.x * sense, 0.0);
}

// A grid placement (which the engine leaves out): its origin where its two axes cross, moved by its offsets, its
// x axis towards the crossing its reference direction names, else along the first axis.
bool GridPlacementMatrix(GeometryConverter& geometry, const IfcGridPlacement& placement, double lengthFactor,
                         carve::math::Matrix& matrix) {
    auto point = [&](const shared_ptr<IfcVirtualGridIntersection>& crossing, Vec& at, Vec* along) {
        if (!crossing || crossing->m_IntersectingAxes.size() != 2)
            return false;
        Axis a, b;
        if (!AxisOf(geometry, crossing->m_IntersectingAxes[0], a) || !AxisOf(geometry, crossing->m_IntersectingAxes[1], b))
            return false;
        double offsets[3] = {0, 0, 0};
        for (size_t i = 0; i < 3 && i < crossing->m_OffsetDistances.size(); ++i)
            if (crossing->m_OffsetDistances[i])
                offsets[i] = crossing->m_OffsetDistances[i]->m_value * lengthFactor;
        if (!Crossing(a, offsets[0], b, offsets[1], at))
            return false;
        if (along)
            *along = Along(a, at);
        at.z += offsets[2];
        return true;
    };
    Vec origin, x;
    if (!point(placement.m_PlacementLocation, origin, &x))
        return false;
    Vec towards;
    if (auto second = dynamic_pointer_cast<IfcVirtualGridIntersection>(placement.m_PlacementRefDirection);
        second && point(second, towards, nullptr) && (towards - origin).length() > 1e-9)
        x = towards - origin;
    x.z = 0;
    x.normalize();
    const Vec y = carve::geom::VECTOR(-x.y, x.x, 0.0);
    matrix = carve::math::Matrix::IDENT();
    matrix._11 = x.x, matrix._12 = x.y, matrix._13 = 0;
    matrix._21 = y.x, matrix._22 = y.y, matrix._23 = 0;
    matrix._31 = 0, matrix._32 = 0, matrix._33 = 1;
    matrix._41 = origin.x, matrix._42 = origin.y, matrix._43 = origin.z;
    return true;
}

carve::math::Matrix PlacementMatrix(GeometryConverter& geometry, const shared_ptr<IfcObjectPlacement>& placement,
                                    int entity) {
    carve::math::Matrix matrix = carve::math::Matrix::IDENT();
    if (!placement)
        return matrix;
    if (auto grid = dynamic_pointer_cast<IfcGridPlacement>(placement)) {
        if (!GridPlacementMatrix(geometry, *grid, gLengthFactor, matrix))
            std::fprintf(stderr, "reader: the grid placement #%d of #%d names no crossing of two grid axes\n",
                         placement->m_entity_id, entity);
        return matrix;
    }
    auto shape = std::make_shared<ProductShapeData>(entity);
    std::unordered_set<IfcObjectPlacement*> applied;
    geometry.getRepresentationConverter()->getPlacementConverter()->convertIfcObjectPlacement(placement, shape, applied,
                                                                                              false);
    return shape->getTransform();
}

struct Product {
    shared_ptr<IfcProduct> ifc;
    carve::math::Matrix placement;
    Body body;
    std::string representation;  // the identifier of what `body` was made of
    Body net;                    // an element with openings: its body less its openings, as the engine cuts them
};

// The product's representations by identifier, as the engine makes them.
std::map<std::string, std::vector<shared_ptr<RepresentationData>>> Representations(GeometryConverter& geometry,
                                                                                  const IfcProduct& ifc) {
    std::map<std::string, std::vector<shared_ptr<RepresentationData>>> byIdentifier;
    if (!ifc.m_Representation)
        return byIdentifier;
    for (const auto& representation : ifc.m_Representation->m_Representations) {
        if (!representation)
            continue;
        auto data = std::make_shared<RepresentationData>();
        try {
            geometry.getRepresentationConverter()->convertIfcRepresentation(representation, data);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reader: #%d: %s\n", representation->m_entity_id, e.what());
            continue;
        } catch (const carve::exception& e) {
            std::fprintf(stderr, "reader: #%d: %s\n", representation->m_entity_id, e.str().c_str());
            continue;
        }
        const std::string identifier =
            representation->m_RepresentationIdentifier ? Utf8(representation->m_RepresentationIdentifier->m_value) : "";
        byIdentifier[identifier].push_back(data);
    }
    return byIdentifier;
}

// The bounding boxes among a product's representation items, which the engine leaves out, as closed boxes.
void AddBoundingBoxes(const IfcProduct& ifc, const carve::math::Matrix& placement, double lengthFactor, Body& body) {
    if (!ifc.m_Representation)
        return;
    for (const auto& representation : ifc.m_Representation->m_Representations)
        for (const auto& item : representation ? representation->m_Items
                                               : std::vector<shared_ptr<IfcRepresentationItem>>{}) {
            auto box = dynamic_pointer_cast<IfcBoundingBox>(item);
            if (!box || !box->m_Corner || !box->m_XDim || !box->m_YDim || !box->m_ZDim)
                continue;
            double corner[3] = {0, 0, 0};
            for (size_t k = 0; k < 3 && k < box->m_Corner->m_Coordinates.size(); ++k)
                if (box->m_Corner->m_Coordinates[k])
                    corner[k] = box->m_Corner->m_Coordinates[k]->m_value * lengthFactor;
            const double size[3] = {box->m_XDim->m_value * lengthFactor, box->m_YDim->m_value * lengthFactor,
                                    box->m_ZDim->m_value * lengthFactor};
            auto at = [&](int i, int j, int k) {
                return placement * carve::geom::VECTOR(corner[0] + i * size[0], corner[1] + j * size[1],
                                                       corner[2] + k * size[2]);
            };
            // Six faces, each counter-clockwise seen from outside.
            body.faces.push_back({at(0, 0, 0), at(0, 1, 0), at(1, 1, 0), at(1, 0, 0)});
            body.faces.push_back({at(0, 0, 1), at(1, 0, 1), at(1, 1, 1), at(0, 1, 1)});
            body.faces.push_back({at(0, 0, 0), at(1, 0, 0), at(1, 0, 1), at(0, 0, 1)});
            body.faces.push_back({at(1, 1, 0), at(0, 1, 0), at(0, 1, 1), at(1, 1, 1)});
            body.faces.push_back({at(0, 1, 0), at(0, 0, 0), at(0, 0, 1), at(0, 1, 1)});
            body.faces.push_back({at(1, 0, 0), at(1, 1, 0), at(1, 1, 1), at(1, 0, 1)});
        }
}

// The product's body: its "Body" representation, else every other one but its bounding box, else the box.
Product Measure(GeometryConverter& geometry, const shared_ptr<IfcProduct>& ifc) {
    Product product{ifc, PlacementMatrix(geometry, ifc->m_ObjectPlacement, ifc->m_entity_id), {}, "", {}};
    auto byIdentifier = Representations(geometry, *ifc);
    auto take = [&](const std::string& identifier) {
        for (const auto& data : byIdentifier[identifier])
            AddMeshes(*data, product.placement, product.body);
        if (!product.body.Empty())
            product.representation = identifier;
        return !product.body.Empty();
    };
    bool found = take("Body");
    for (auto it = byIdentifier.begin(); !found && it != byIdentifier.end(); ++it)
        if (it->first != "Box" && it->first != "Body")
            found = take(it->first);
    if (!found)
        found = take("Box");
    if (!found) {
        // A product of its bounding box only, whatever its representation is named.
        AddBoundingBoxes(*ifc, product.placement, gLengthFactor, product.body);
        if (!product.body.Empty())
            product.representation = "Box";
    }
    // An element with openings: its body made again and cut by them, as a viewer of the file shows it.
    auto element = dynamic_pointer_cast<IfcElement>(ifc);
    if (!element || element->m_HasOpenings_inverse.empty() || product.body.Empty() ||
        dynamic_pointer_cast<IfcGridPlacement>(ifc->m_ObjectPlacement))
        return product;
    auto shape = std::make_shared<ProductShapeData>(ifc->m_entity_id);
    shape->m_ifc_object_definition = ifc;
    std::unordered_set<IfcObjectPlacement*> applied;
    geometry.getRepresentationConverter()->getPlacementConverter()->convertIfcObjectPlacement(ifc->m_ObjectPlacement,
                                                                                              shape, applied, false);
    shape->m_vec_representations = Representations(geometry, *ifc)[product.representation];
    try {
        geometry.getRepresentationConverter()->subtractOpenings(element, shape);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reader: the openings of #%d: %s\n", ifc->m_entity_id, e.what());
        return product;
    } catch (const carve::exception& e) {
        std::fprintf(stderr, "reader: the openings of #%d: %s\n", ifc->m_entity_id, e.str().c_str());
        return product;
    }
    for (const auto& data : shape->m_vec_representations)
        AddMeshes(*data, shape->getTransform(), product.net);
    return product;
}

// The storey a product stands in: the spatial element that contains it, or that of the whole it is a part of.
shared_ptr<IfcBuildingStorey> StoreyOf(const shared_ptr<IfcObjectDefinition>& object, int depth = 0) {
    if (!object || depth > 64)
        return nullptr;
    if (auto storey = dynamic_pointer_cast<IfcBuildingStorey>(object))
        return storey;
    std::vector<shared_ptr<IfcObjectDefinition>> up;
    if (auto element = dynamic_pointer_cast<IfcElement>(object)) {
        for (const auto& weak : element->m_ContainedInStructure_inverse)
            if (auto rel = weak.lock())
                up.push_back(rel->m_RelatingStructure);
        for (const auto& weak : element->m_FillsVoids_inverse)
            if (auto rel = weak.lock(); rel && rel->m_RelatingOpeningElement)
                if (auto v = rel->m_RelatingOpeningElement->m_VoidsElements_inverse.lock())
                    up.push_back(v->m_RelatingBuildingElement);
    }
    if (auto grid = dynamic_pointer_cast<IfcGrid>(object))
        for (const auto& weak : grid->m_ContainedInStructure_inverse)
            if (auto rel = weak.lock())
                up.push_back(rel->m_RelatingStructure);
    for (const auto& weak : object->m_Decomposes_inverse)
        if (auto rel = weak.lock())
            up.push_back(rel->m_RelatingObject);
    for (const auto& next : up)
        if (auto storey = StoreyOf(next, depth + 1))
            return storey;
    return nullptr;
}

void PrintProduct(const Product& p, GeometryConverter& geometry, double lengthFactor) {
    const auto& ifc = p.ifc;
    std::string line = "{\"product\": " + Text(ifc->m_GlobalId) + ", \"entity\": " + Quoted(ifc->className()) +
                       ", \"id\": " + std::to_string(ifc->m_entity_id) + ", \"name\": " + Text(ifc->m_Name);
    auto element = dynamic_pointer_cast<IfcElement>(ifc);
    line += ", \"tag\": " + (element ? Text(element->m_Tag) : std::string("null"));
    if (auto storey = StoreyOf(ifc)) {
        line += ", \"storey\": {\"name\": " + Text(storey->m_Name) + ", \"elevation\": " +
                (storey->m_Elevation ? Number(storey->m_Elevation->m_value * lengthFactor) : "null") + "}";
    } else {
        line += ", \"storey\": null";
    }
    if (p.body.Empty()) {
        line += ", \"body\": null";
    } else {
        Vec low, high;
        Bounds(p.body, low, high);
        line += ", \"body\": " + Quoted(p.representation) + ", \"box\": [" + Number(low.x) + ", " + Number(low.y) +
                ", " + Number(low.z) + ", " + Number(high.x) + ", " + Number(high.y) + ", " + Number(high.z) +
                "], \"volume\": " + Number(Volume(p.body)) + ", \"closed\": " + (p.body.closed ? "true" : "false") +
                ", " + Areas(p.body);
        if (!p.net.Empty()) {
            Bounds(p.net, low, high);
            line += ", \"net box\": [" + Number(low.x) + ", " + Number(low.y) + ", " + Number(low.z) + ", " +
                    Number(high.x) + ", " + Number(high.y) + ", " + Number(high.z) + "], \"net volume\": " +
                    Number(Volume(p.net));
        }
        if ((dynamic_pointer_cast<IfcDoor>(ifc) || dynamic_pointer_cast<IfcWindow>(ifc)) && p.body.closed &&
            Volume(p.body) > 0)
            line += ", \"centroid\": " + Point(Centroid(p.body));
    }
    line += ", \"placement\": " +
            (ifc->m_ObjectPlacement ? Quoted(ifc->m_ObjectPlacement->className()) : std::string("null"));
    const Vec origin = p.placement * carve::geom::VECTOR(0.0, 0.0, 0.0);
    line += ", \"origin\": " + Point(origin) +
            ", \"x axis\": " + Point(p.placement * carve::geom::VECTOR(1.0, 0.0, 0.0) - origin);
    if (auto grid = dynamic_pointer_cast<IfcGrid>(ifc)) {
        auto axes = [&](const std::vector<shared_ptr<IfcGridAxis>>& list) {
            std::string out = "[";
            for (const auto& axis : list) {
                if (!axis || !axis->m_AxisCurve)
                    continue;
                std::vector<Vec> points, starts;
                geometry.getRepresentationConverter()->getCurveConverter()->convertIfcCurve(axis->m_AxisCurve, points,
                                                                                            starts);
                if (points.size() < 2)
                    continue;
                if (out.size() > 1)
                    out += ", ";
                out += "[" + Text(axis->m_AxisTag) + ", " + Point(p.placement * points.front()) + ", " +
                       Point(p.placement * points.back()) + "]";
            }
            return out + "]";
        };
        line += ", \"axes\": {\"u\": " + axes(grid->m_UAxes) + ", \"v\": " + axes(grid->m_VAxes) + "}";
    }
    std::printf("%s}\n", line.c_str());
}

// The opening's span of its element on the line through its middle along the opening's own axis on which the
// element is thinnest.
void PrintOpening(const Product& opening, const Product& element) {
    std::string line = "{\"opening\": " + Text(opening.ifc->m_GlobalId) + ", \"element\": " +
                       Text(element.ifc->m_GlobalId);
    if (opening.body.Empty() || element.body.Empty()) {
        std::printf("%s, \"along\": null}\n", line.c_str());
        return;
    }
    Vec low, high;
    Bounds(opening.body, low, high);
    const Vec middle = (low + high) * 0.5;
    const Vec origin = opening.placement * carve::geom::VECTOR(0.0, 0.0, 0.0);
    std::optional<std::pair<double, double>> best;
    Vec bestAxis{};
    for (const Vec& unit : {carve::geom::VECTOR(1.0, 0.0, 0.0), carve::geom::VECTOR(0.0, 1.0, 0.0),
                            carve::geom::VECTOR(0.0, 0.0, 1.0)}) {
        Vec axis = opening.placement * unit - origin;
        if (axis.length() < 1e-12)
            continue;
        axis.normalize();
        const auto span = SpanAround(element.body, middle, axis);
        if (span && (!best || span->second - span->first < best->second - best->first)) {
            best = span;
            bestAxis = axis;
        }
    }
    if (!best) {
        std::printf("%s, \"along\": null, \"element span\": null}\n", line.c_str());
        return;
    }
    const auto extent = Extent(opening.body, middle, bestAxis);
    std::printf("%s, \"along\": %s, \"opening span\": [%s, %s], \"element span\": [%s, %s]}\n", line.c_str(),
                Point(bestAxis).c_str(), Number(extent.first).c_str(), Number(extent.second).c_str(),
                Number(best->first).c_str(), Number(best->second).c_str());
}

// A space boundary's outline in the project's coordinates: the boundary of its plane, placed by its space.
void PrintBoundary(GeometryConverter& geometry, const IfcRelSpaceBoundary& rel, const std::map<int, Product>& products) {
    auto space = dynamic_pointer_cast<IfcProduct>(rel.m_RelatingSpace);
    if (!space)
        return;
    std::string line = "{\"boundary\": " + Text(space->m_GlobalId) + ", \"element\": " +
                       (rel.m_RelatedBuildingElement ? Text(rel.m_RelatedBuildingElement->m_GlobalId) : "null");
    auto surface = dynamic_pointer_cast<IfcConnectionSurfaceGeometry>(rel.m_ConnectionGeometry);
    auto plane = surface ? dynamic_pointer_cast<IfcCurveBoundedPlane>(surface->m_SurfaceOnRelatingElement) : nullptr;
    auto placed = products.find(space->m_entity_id);
    if (!plane || !plane->m_BasisSurface || !plane->m_BasisSurface->m_Position || !plane->m_OuterBoundary ||
        placed == products.end()) {
        std::printf("%s, \"points\": null}\n", line.c_str());
        return;
    }
    shared_ptr<TransformData> position;
    geometry.getRepresentationConverter()->getPlacementConverter()->convertIfcAxis2Placement3D(
        plane->m_BasisSurface->m_Position, position);
    std::vector<Vec> points, starts;
    geometry.getRepresentationConverter()->getCurveConverter()->convertIfcCurve(plane->m_OuterBoundary, points, starts);
    const carve::math::Matrix matrix = placed->second.placement * (position ? position->m_matrix
                                                                            : carve::math::Matrix::IDENT());
    std::string list;
    for (const Vec& point : points)
        list += (list.empty() ? "" : ", ") + Point(matrix * point);
    std::printf("%s, \"points\": [%s]}\n", line.c_str(), list.c_str());
}

// ---- transformation operators -----------------------------------------------------------------------------------
// The engine takes an operator's axes as the file gives them: an axis left out stays the default whatever the
// others say, and axes out of square shear the body. The schema derives the operator's axes (IfcBaseAxis): the
// given ones made unit and square, in their order, the missing ones completed. Each operator is given its derived
// axes, all of them, before the engine reads it; every direction is made unit first.

using Ratios = std::vector<double>;

std::optional<Ratios> RatiosOf(const shared_ptr<IfcDirection>& direction, size_t dimension) {
    if (!direction || direction->m_DirectionRatios.size() < dimension)
        return std::nullopt;
    Ratios v(dimension, 0.0);
    for (size_t i = 0; i < dimension; ++i)
        if (direction->m_DirectionRatios[i])
            v[i] = direction->m_DirectionRatios[i]->m_value;
    return v;
}

double Dot(const Ratios& a, const Ratios& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// v less its parts along the unit vectors, made unit; nullopt when nothing is left.
std::optional<Ratios> SquaredTo(Ratios v, std::initializer_list<const Ratios*> units) {
    for (const Ratios* u : units) {
        const double along = Dot(v, *u);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] -= along * (*u)[i];
    }
    const double length = std::sqrt(Dot(v, v));
    if (length < 1e-12)
        return std::nullopt;
    for (double& x : v)
        x /= length;
    return v;
}

shared_ptr<IfcDirection> DirectionOf(const Ratios& v) {
    auto direction = std::make_shared<IfcDirection>();
    for (double x : v)
        direction->m_DirectionRatios.push_back(std::make_shared<IfcReal>(x));
    return direction;
}

void SquareOperator2D(IfcCartesianTransformationOperator2D& op) {
    const auto axis1 = RatiosOf(op.m_Axis1, 2), axis2 = RatiosOf(op.m_Axis2, 2);
    Ratios u1{1, 0}, u2{0, 1};
    if (axis1) {
        u1 = SquaredTo(*axis1, {}).value_or(u1);
        u2 = {-u1[1], u1[0]};
        if (axis2 && Dot(*axis2, u2) < 0)
            u2 = {-u2[0], -u2[1]};
    } else if (axis2) {
        u2 = SquaredTo(*axis2, {}).value_or(u2);
        u1 = {u2[1], -u2[0]};
    }
    op.m_Axis1 = DirectionOf(u1);
    op.m_Axis2 = DirectionOf(u2);
}

void SquareOperator3D(IfcCartesianTransformationOperator3D& op) {
    const auto axis1 = RatiosOf(op.m_Axis1, 3), axis2 = RatiosOf(op.m_Axis2, 3), axis3 = RatiosOf(op.m_Axis3, 3);
    const Ratios x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const Ratios u3 = axis3 ? SquaredTo(*axis3, {}).value_or(z) : z;
    const Ratios firstGuess = axis1 ? *axis1 : (std::abs(Dot(u3, x)) < 1 - 1e-12 ? x : y);
    const Ratios u1 = SquaredTo(firstGuess, {&u3}).value_or(SquaredTo(y, {&u3}).value_or(x));
    const Ratios cross{u3[1] * u1[2] - u3[2] * u1[1], u3[2] * u1[0] - u3[0] * u1[2], u3[0] * u1[1] - u3[1] * u1[0]};
    const Ratios u2 = SquaredTo(axis2 ? *axis2 : y, {&u3, &u1}).value_or(cross);
    op.m_Axis1 = DirectionOf(u1);
    op.m_Axis2 = DirectionOf(u2);
    op.m_Axis3 = DirectionOf(u3);
}

// A direction of the file made unit: the engine sweeps an extrusion by its depth times its direction as given.
void MakeUnit(IfcDirection& direction) {
    double sum = 0;
    for (const auto& ratio : direction.m_DirectionRatios)
        if (ratio)
            sum += ratio->m_value * ratio->m_value;
    const double length = std::sqrt(sum);
    if (length < 1e-12 || std::abs(length - 1) < 1e-15)
        return;
    for (auto& ratio : direction.m_DirectionRatios)
        if (ratio)
            ratio = std::make_shared<IfcReal>(ratio->m_value / length);
}

// A placement whose axis runs along x and whose reference direction is left out: the engine takes x for it and
// builds no system; the schema takes y then (IfcFirstProjAxis).
void CompleteReferenceAlongX(IfcAxis2Placement3D& placement) {
    const auto axis = RatiosOf(placement.m_Axis, 3);
    if (placement.m_RefDirection || !axis)
        return;
    const auto z = SquaredTo(*axis, {});
    if (z && std::abs((*z)[0]) > 1 - 1e-12)
        placement.m_RefDirection = DirectionOf({0, 1, 0});
}

void SquareDirectionsAndOperators(const shared_ptr<BuildingModel>& model) {
    for (const auto& [id, entity] : model->getMapIfcEntities())
        if (auto direction = dynamic_pointer_cast<IfcDirection>(entity))
            MakeUnit(*direction);
    for (const auto& [id, entity] : model->getMapIfcEntities())
        if (auto placement = dynamic_pointer_cast<IfcAxis2Placement3D>(entity))
            CompleteReferenceAlongX(*placement);
    for (const auto& [id, entity] : model->getMapIfcEntities()) {
        if (auto op3 = dynamic_pointer_cast<IfcCartesianTransformationOperator3D>(entity))
            SquareOperator3D(*op3);
        else if (auto op2 = dynamic_pointer_cast<IfcCartesianTransformationOperator2D>(entity))
            SquareOperator2D(*op2);
    }
}

// ---- polygon-bounded half-spaces on an upright plane --------------------------------------------------------------
// The engine builds a polygon-bounded half-space as the boundary's prism cut off where its axis meets the base plane.
// A plane parallel to that axis (an upright cut bounded by a plan polygon, as a mitre at a join is written) is
// never met, and the engine takes the whole prism. The region the schema means is then the prism of the part of the
// polygon on the half-space's side of the plane: each such operand is given to the engine as that prism, reaching
// kUprightCutReach metres along its axis either way.

constexpr double kUprightCutReach = 1000;
constexpr double kParallel = 1e-9;

struct Frame {
    Ratios origin, x, y, z;
};

// An axis placement's origin and axes, as the schema derives them; nullopt without one.
std::optional<Frame> FrameOf(const shared_ptr<IfcAxis2Placement3D>& placement) {
    if (!placement)
        return std::nullopt;
    Frame frame;
    frame.origin = {0, 0, 0};
    if (placement->m_Location)
        for (size_t i = 0; i < 3 && i < placement->m_Location->m_Coordinates.size(); ++i)
            if (placement->m_Location->m_Coordinates[i])
                frame.origin[i] = placement->m_Location->m_Coordinates[i]->m_value;
    const Ratios x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    frame.z = SquaredTo(RatiosOf(placement->m_Axis, 3).value_or(z), {}).value_or(z);
    frame.x = SquaredTo(RatiosOf(placement->m_RefDirection, 3).value_or(x), {&frame.z})
                  .value_or(SquaredTo(y, {&frame.z}).value_or(x));
    frame.y = {frame.z[1] * frame.x[2] - frame.z[2] * frame.x[1], frame.z[2] * frame.x[0] - frame.z[0] * frame.x[2],
               frame.z[0] * frame.x[1] - frame.z[1] * frame.x[0]};
    return frame;
}

// The part of a plan polygon where inside(u, v) >= 0, for inside linear in (u, v).
template <class Inside>
std::vector<std::array<double, 2>> KeptPart(const std::vector<std::array<double, 2>>& polygon, Inside inside) {
    std::vector<std::array<double, 2>> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        const double da = inside(a[0], a[1]), db = inside(b[0], b[1]);
        if (da >= 0)
            kept.push_back(a);
        if ((da > 0 && db < 0) || (da < 0 && db > 0)) {
            const double t = da / (da - db);
            kept.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
        }
    }
    return kept;
}

shared_ptr<IfcCartesianPoint> PointAt(std::initializer_list<double> coordinates, int& nextId) {
    auto point = std::make_shared<IfcCartesianPoint>(nextId++);
    for (double c : coordinates)
        point->m_Coordinates.push_back(std::make_shared<IfcLengthMeasure>(c));
    return point;
}

// The prism of the half-space's part of the polygon, or null where the operand is none of this kind.
shared_ptr<IfcExtrudedAreaSolid> UprightCutPrism(const IfcPolygonalBoundedHalfSpace& bounded, double reach,
                                                  int& nextId) {
    const auto plane = dynamic_pointer_cast<IfcPlane>(bounded.m_BaseSurface);
    const auto outline = dynamic_pointer_cast<IfcPolyline>(bounded.m_PolygonalBoundary);
    if (!plane || !outline || !bounded.m_AgreementFlag)
        return nullptr;
    const std::optional<Frame> base = FrameOf(plane->m_Position), frame = FrameOf(bounded.m_Position);
    if (!base || !frame || std::abs(Dot(base->z, frame->z)) > kParallel)
        return nullptr;
    std::vector<std::array<double, 2>> polygon;
    for (const auto& point : outline->m_Points)
        if (point && point->m_Coordinates.size() >= 2 && point->m_Coordinates[0] && point->m_Coordinates[1])
            polygon.push_back({point->m_Coordinates[0]->m_value, point->m_Coordinates[1]->m_value});
    if (polygon.size() > 1 && polygon.front() == polygon.back())
        polygon.pop_back();
    // The half-space lies where the plane's normal points, unless the agreement flag is true.
    const double side = bounded.m_AgreementFlag->m_value ? -1 : 1;
    const std::vector<std::array<double, 2>> kept = KeptPart(polygon, [&](double u, double v) {
        double beyond = 0;
        for (size_t i = 0; i < 3; ++i)
            beyond += (frame->origin[i] + u * frame->x[i] + v * frame->y[i] - base->origin[i]) * base->z[i];
        return side * beyond;
    });
    if (kept.size() < 3)
        return nullptr;
    auto curve = std::make_shared<IfcPolyline>(nextId++);
    for (const auto& p : kept)
        curve->m_Points.push_back(PointAt({p[0], p[1]}, nextId));
    curve->m_Points.push_back(curve->m_Points.front());
    auto profile = std::make_shared<IfcArbitraryClosedProfileDef>(nextId++);
    profile->m_ProfileType = std::make_shared<IfcProfileTypeEnum>(IfcProfileTypeEnum::ENUM_AREA);
    profile->m_OuterCurve = curve;
    auto position = std::make_shared<IfcAxis2Placement3D>(nextId++);
    position->m_Location = PointAt({frame->origin[0] - reach * frame->z[0], frame->origin[1] - reach * frame->z[1],
                                    frame->origin[2] - reach * frame->z[2]},
                                   nextId);
    position->m_Axis = DirectionOf(frame->z);
    position->m_RefDirection = DirectionOf(frame->x);
    auto prism = std::make_shared<IfcExtrudedAreaSolid>(nextId++);
    prism->m_SweptArea = profile;
    prism->m_Position = position;
    prism->m_ExtrudedDirection = DirectionOf({0, 0, 1});
    prism->m_Depth = std::make_shared<IfcPositiveLengthMeasure>(2 * reach);
    return prism;
}

void BoundUprightCuts(const shared_ptr<BuildingModel>& model, double lengthFactor) {
    int nextId = model->getMaxUsedEntityId() + 1;
    for (const auto& [id, entity] : model->getMapIfcEntities()) {
        auto result = dynamic_pointer_cast<IfcBooleanResult>(entity);
        auto bounded = result ? dynamic_pointer_cast<IfcPolygonalBoundedHalfSpace>(result->m_SecondOperand) : nullptr;
        if (!bounded)
            continue;
        if (auto prism = UprightCutPrism(*bounded, kUprightCutReach / lengthFactor, nextId))
            result->m_SecondOperand = prism;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ifcpp_product_geometry FILE.ifc\n");
        return 2;
    }
    auto model = std::make_shared<BuildingModel>();
    auto reader = std::make_shared<ReaderSTEP>();
    if (int code = ifcpp_read::ReadFile(argv[1], model, reader, true))
        return code;
    const auto& entities = model->getMapIfcEntities();
    if (!model->getIfcProject()) {
        std::fprintf(stderr, "%s: the file holds no project\n", argv[1]);
        return 1;
    }
    // Without the project's units no length of the file can be read in metres.
    if (!model->getIfcProject()->m_UnitsInContext) {
        std::fprintf(stderr, "%s: the project has no units\n", argv[1]);
        return 1;
    }
    SquareDirectionsAndOperators(model);
    BoundUprightCuts(model, model->getUnitConverter()->getLengthInMeterFactor());
    try {
        GeometryConverter geometry(model);
        geometry.setMessageCallBack(reader.get(), &ifcpp_read::OnReaderMessage);
        // Arcs finely (720 segments to the circle: a chord of a 20 m radius lies within 0.2 mm of its arc), so
        // that a body is measured as the file draws it.
        geometry.getGeomSettings()->setNumVerticesPerCircle(720);
        geometry.getGeomSettings()->setNumVerticesPerCircleGivenRadius([](double) { return 720; });
        geometry.getGeomSettings()->setMinNumVerticesPerArc(2);
        const double lengthFactor = model->getUnitConverter()->getLengthInMeterFactor();
        gLengthFactor = lengthFactor;
        carve::setEpsilon(1.5e-05 * lengthFactor);
        std::map<int, Product> products;
        for (const auto& [id, entity] : entities)
            if (auto product = dynamic_pointer_cast<IfcProduct>(entity))
                products.emplace(id, Measure(geometry, product));
        for (const auto& [id, product] : products)
            PrintProduct(product, geometry, lengthFactor);
        for (const auto& [id, product] : products) {
            auto element = dynamic_pointer_cast<IfcElement>(product.ifc);
            if (!element)
                continue;
            for (const auto& weak : element->m_HasOpenings_inverse) {
                auto rel = weak.lock();
                if (!rel || !rel->m_RelatedOpeningElement)
                    continue;
                auto opening = products.find(rel->m_RelatedOpeningElement->m_entity_id);
                if (opening != products.end())
                    PrintOpening(opening->second, product);
            }
        }
        for (const auto& [id, entity] : entities)
            if (auto rel = dynamic_pointer_cast<IfcRelSpaceBoundary>(entity))
                PrintBoundary(geometry, *rel, products);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the geometry engine gave up: %s\n", argv[1], e.what());
        return 2;
    } catch (const carve::exception& e) {
        std::fprintf(stderr, "%s: the geometry engine gave up: %s\n", argv[1], e.str().c_str());
        return 2;
    }
    return 0;
}
