// Prints the host's 3D model of a project, as the host computes it for its 3D window with every element type
// and story shown: what an export is compared with (tests/app/roundtrip_oracle.py, property "building").
//
//   host_model3d PROJECT
//
// One JSON object per line: {"story": index, "name", "level"} for each story, then
// {"element": GUID, "type": type name, "story": index, "box": [x0, y0, z0, x1, y1, z1], "volume", "closed"}
// for each element with a body, in metres, the volume of all its bodies together; a zone has its "number" and the
// "planes" of its body's faces ([nx, ny, nz, d]: unit normal, distance from the origin) beside it, a closed door
// or window its body's "centroid". The host draws a roof flat
// over its plan, its thickness upright; a sloped roof is printed on its slope: each point of its body raised by
// its distance from the pivot line on the rising side times the slope's tangent (lowered on the other side),
// which keeps its volume, with "slope" (radians) and "thickness" beside it; a beam that rises, drawn flat too, is
// printed rising along its length by its slant's tangent, its section upright, with "slant" beside it (one drawn
// from a section it keeps rises in the host's model already). The host
// facets arcs
// (host::ArcSegments); a curved wall whose body is an upright prism is printed with its arcs, the volume and box
// its faceted arcs approximate, as a file draws them; another curved wall keeps its facets and has its "radius",
// its reference line's, beside it. A wall, column or beam that planes of its own cut (its memo's items, which the
// host's model leaves out) is printed cut by them, as a file draws it, with "cut" beside it. Exit 0: printed; 1: the
// project or its libraries could not be read.
#include "host/Host.h"
#include "host/MemberSection.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/WallSection.h"
#include "hostkit/Elements.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", std::abs(value) < 5e-7 ? 0.0 : value);
    return text;
}

// A text as a JSON string (bytes that are no UTF-8 replaced).
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body's volume from its polygons: each polygon's loops (an edge number's sign gives its direction, 0
// starts a hole) as cones from the origin; with `moment`, the volume's first moment about the origin added to it
// (the centroid times the volume).
double SignedVolume(const host::Body3D& body, double* moment = nullptr) {
    double volume = 0;
    for (auto polygon : body.polygons) {
        const host::Vertex3D* first = nullptr;
        for (int32_t ref : polygon) {
            if (ref == 0) {
                first = nullptr;
                continue;
            }
            const host::Edge3D& edge = body.edges[size_t(std::abs(ref)) - 1];
            const host::Vertex3D& from = body.vertices[size_t(ref > 0 ? edge.v1 : edge.v2) - 1];
            const host::Vertex3D& to = body.vertices[size_t(ref > 0 ? edge.v2 : edge.v1) - 1];
            if (!first)
                first = &from;
            // The triangle (first, from, to) of the loop's fan.
            const double cx = from.y * to.z - from.z * to.y;
            const double cy = from.z * to.x - from.x * to.z;
            const double cz = from.x * to.y - from.y * to.x;
            const double cone = (first->x * cx + first->y * cy + first->z * cz) / 6.0;
            volume += cone;
            if (moment) {
                moment[0] += cone * (first->x + from.x + to.x) / 4.0;
                moment[1] += cone * (first->y + from.y + to.y) / 4.0;
                moment[2] += cone * (first->z + from.z + to.z) / 4.0;
            }
        }
    }
    return volume;
}

// A roof's body on its slope (see above).
void Slope(const hostkit::HostRoof& roof, host::Body3D& body) {
    const double dx = roof.pivotEnd[0] - roof.pivotBegin[0], dy = roof.pivotEnd[1] - roof.pivotBegin[1];
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return;
    const double rise = std::tan(roof.slopeAngle) * (roof.sideFlag ? 1.0 : -1.0);
    for (host::Vertex3D& v : body.vertices)
        v.z += rise * (dx * (v.y - roof.pivotBegin[1]) - dy * (v.x - roof.pivotBegin[0])) / length;
}

// A curved wall's body is a prism whose faces' arcs the host facets: the volume and box of the arcs themselves,
// found from the body's points on its two face circles about the wall's centre. False (nothing changed) for a
// body that is no upright prism about that centre.
bool Unfacet(const hostkit::HostWall& wall, const host::Body3D& body, double& volume, double low[3], double high[3]) {
    const double cx = (wall.begin[0] + wall.end[0]) / 2, cy = (wall.begin[1] + wall.end[1]) / 2;
    const double dx = wall.end[0] - wall.begin[0], dy = wall.end[1] - wall.begin[1];
    const double chord = std::hypot(dx, dy);
    if (chord <= 0 || body.vertices.empty())
        return false;
    // The centre lies on the chord's perpendicular, on the side the arc turns to: the one about which the body's
    // points lie closest to two circles.
    const double away = chord / 2 / std::tan(std::abs(wall.arcAngle) / 2);
    double ox = 0, oy = 0, inner = 0, outer = 0;
    const double z0 = low[2], z1 = high[2];
    // Upright: each point of its foot has one above it on its top, and each of its top one below it (a band
    // leaning across its arc has its faces on other circles at its top than at its foot).
    auto above = [&](const host::Vertex3D& p, double z) {
        return std::any_of(body.vertices.begin(), body.vertices.end(), [&](const host::Vertex3D& q) {
            return std::abs(q.z - z) <= 1e-9 && std::hypot(q.x - p.x, q.y - p.y) <= 1e-6;
        });
    };
    for (const host::Vertex3D& v : body.vertices)
        if (!above(v, std::abs(v.z - z0) <= 1e-9 ? z1 : z0))
            return false;
    for (double side : {1.0, -1.0}) {
        const double x = cx - dy / chord * away * side, y = cy + dx / chord * away * side;
        double near = 1e300, far = 0;
        for (const host::Vertex3D& v : body.vertices) {
            if (std::abs(v.z - z0) > 1e-9 && std::abs(v.z - z1) > 1e-9)
                return false;
            near = std::min(near, std::hypot(v.x - x, v.y - y));
            far = std::max(far, std::hypot(v.x - x, v.y - y));
        }
        if (side > 0 || far - near < outer - inner)
            ox = x, oy = y, inner = near, outer = far;
    }
    const double mid = std::atan2((wall.begin[1] + wall.end[1]) / 2 - oy, (wall.begin[0] + wall.end[0]) / 2 - ox);
    double change = 0;
    for (double radius : {outer, inner}) {
        std::vector<double> angles;
        for (const host::Vertex3D& v : body.vertices)
            if (v.z == z0 && std::abs(std::hypot(v.x - ox, v.y - oy) - radius) < 1e-6) {
                // Unwrapped about the direction of the chord's middle.
                angles.push_back(std::remainder(std::atan2(v.y - oy, v.x - ox) - mid, 2 * M_PI));
            }
        std::sort(angles.begin(), angles.end());
        double segments = 0;
        for (size_t i = 1; i < angles.size(); ++i) {
            const double phi = angles[i] - angles[i - 1];
            if (phi > 1e-9)
                segments += radius * radius / 2 * (phi - std::sin(phi));
        }
        // The outer arc bulges out of its chords, the inner one into the wall.
        change += radius == outer ? segments : -segments;
        if (angles.size() < 2)
            continue;
        for (double axis : {0.0, M_PI / 2, M_PI, 3 * M_PI / 2}) {
            const double a = std::remainder(axis - mid, 2 * M_PI);
            if (a > angles.front() && a < angles.back()) {
                const double x = ox + radius * std::cos(axis), y = oy + radius * std::sin(axis);
                low[0] = std::min(low[0], x);
                low[1] = std::min(low[1], y);
                high[0] = std::max(high[0], x);
                high[1] = std::max(high[1], y);
            }
        }
    }
    volume += change * (z1 - z0);
    return true;
}

// The outer loops of a body's polygons as points.
std::vector<std::vector<host::Vertex3D>> Faces(const host::Body3D& body) {
    std::vector<std::vector<host::Vertex3D>> faces;
    for (auto polygon : body.polygons) {
        std::vector<host::Vertex3D> loop;
        for (int32_t ref : polygon) {
            if (ref == 0)
                break;
            const host::Edge3D& edge = body.edges[size_t(std::abs(ref)) - 1];
            loop.push_back(body.vertices[size_t(ref > 0 ? edge.v1 : edge.v2) - 1]);
        }
        faces.push_back(std::move(loop));
    }
    return faces;
}

// The planes that cut a wall, a column or a beam (its memo's items: a unit normal and a distance in the element's
// own axes, whose origin is a wall's begin on its bottom, a column's position at its foot, a beam's begin at its
// level, and whose x runs towards a wall's or beam's end or along a column's angle; the normal points into the part
// cut off), as a world normal and a point of the plane. The host's model leaves them out; a file draws them. A cut
// limited to a strip of the plan (its items' last four values: the strip's bounds along its direction, measured in
// the element's axes) acts only between the two bounds, as a polygon-bounded half-space of a file does.
struct Cut {
    host::Vertex3D normal, at;
    bool limited = false;
    host::Vertex3D strip{0, 0, 0}; // the strip's world direction in the plan, unit
    double lower = 0, upper = 0;   // its bounds along it, from the world origin
};
std::vector<Cut> ElementCuts(const host::Project& project, const host::Element& e, int32_t type) {
    std::vector<Cut> cuts;
    auto slot = e.memo.slots.find(hostkit::kMemoItems);
    if (slot == e.memo.slots.end())
        return cuts;
    const hostkit::HostElemRecord record = e.RecordCopy();
    double ox = 0, oy = 0, oz = 0, dx = 0, dy = 0;
    if (type == hostkit::kElemWall) {
        ox = record.wall.begin[0], oy = record.wall.begin[1], oz = record.wall.bottom;
        dx = record.wall.end[0] - ox, dy = record.wall.end[1] - oy;
    } else if (type == hostkit::kElemColumn) {
        ox = record.column.position[0], oy = record.column.position[1], oz = record.column.level;
        dx = std::cos(record.column.angle), dy = std::sin(record.column.angle);
    } else if (type == hostkit::kElemBeam) {
        ox = record.beam.begin[0], oy = record.beam.begin[1], oz = record.beam.level;
        dx = record.beam.end[0] - ox, dy = record.beam.end[1] - oy;
    } else {
        return cuts;
    }
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return cuts;
    double level = 0;
    for (const host::Story& story : project.stories)
        if (story.index == e.Header().story)
            level = story.level;
    const double ux = dx / length, uy = dy / length;
    for (size_t at = 0; at + sizeof(hostkit::HostMemoItem) <= slot->second.size(); at += sizeof(hostkit::HostMemoItem)) {
        hostkit::HostMemoItem item;
        std::memcpy(&item, slot->second.data() + at, sizeof item);
        const double* v = item.value;
        if (std::abs(std::hypot(v[0], v[1], v[2]) - 1) > 1e-6)
            continue;
        const host::Vertex3D n{v[0] * ux - v[1] * uy, v[0] * uy + v[1] * ux, v[2]};
        Cut cut;
        cut.normal = n;
        cut.at = {ox + n.x * v[3], oy + n.y * v[3], level + oz + n.z * v[3]};
        const double stripLength = std::hypot(v[6], v[7]);
        if (stripLength > 1e-5) {
            const double sx = v[6] / stripLength, sy = v[7] / stripLength;
            cut.limited = true;
            cut.strip = {sx * ux - sy * uy, sx * uy + sy * ux, 0};
            const double origin = cut.strip.x * ox + cut.strip.y * oy;
            cut.lower = v[4] / stripLength + origin;
            cut.upper = v[5] / stripLength + origin;
        }
        cuts.push_back(cut);
    }
    return cuts;
}

// The part of a face where beyond(p) <= 0, for beyond linear in p.
template <class Beyond>
std::vector<host::Vertex3D> Kept(const std::vector<host::Vertex3D>& face, Beyond beyond) {
    std::vector<host::Vertex3D> kept;
    for (size_t i = 0; i < face.size(); ++i) {
        const host::Vertex3D& a = face[i];
        const host::Vertex3D& b = face[(i + 1) % face.size()];
        const double da = beyond(a), db = beyond(b);
        if (da <= 0)
            kept.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const double t = da / (da - db);
            kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
        }
    }
    return kept;
}

// The faces less what lies beyond the plane (within its strip, for a limited cut); the faces the cut leaves in the
// plane, and in the strip's bounding planes, are left out.
void Clip(std::vector<std::vector<host::Vertex3D>>& faces, const Cut& cut) {
    auto beyond = [&](const host::Vertex3D& p) {
        return (p.x - cut.at.x) * cut.normal.x + (p.y - cut.at.y) * cut.normal.y + (p.z - cut.at.z) * cut.normal.z;
    };
    if (!cut.limited) {
        for (auto& face : faces)
            face = Kept(face, beyond);
        return;
    }
    auto along = [&](const host::Vertex3D& p) { return p.x * cut.strip.x + p.y * cut.strip.y; };
    std::vector<std::vector<host::Vertex3D>> pieces;
    for (const auto& face : faces) {
        std::vector<host::Vertex3D> within = Kept(face, [&](const host::Vertex3D& p) { return cut.lower - along(p); });
        within = Kept(within, [&](const host::Vertex3D& p) { return along(p) - cut.upper; });
        for (auto piece : {Kept(face, [&](const host::Vertex3D& p) { return along(p) - cut.lower; }),
                           Kept(face, [&](const host::Vertex3D& p) { return cut.upper - along(p); }),
                           Kept(within, beyond)})
            if (piece.size() >= 3)
                pieces.push_back(std::move(piece));
    }
    faces = std::move(pieces);
}

// The volume of faces closed by faces that each lie in the plane of the cut or in a bounding plane of its strip:
// the flux of the field (p . v) v / |v|^2, whose divergence is 1, for v along both planes (zero through the missing
// faces). False when the plane stands across the strip (v vanishes).
bool StripCutVolume(const std::vector<std::vector<host::Vertex3D>>& faces, const Cut& cut, double& volume) {
    const host::Vertex3D& n = cut.normal;
    const host::Vertex3D& d = cut.strip;
    const host::Vertex3D v{n.y * d.z - n.z * d.y, n.z * d.x - n.x * d.z, n.x * d.y - n.y * d.x};
    const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared < 1e-12)
        return false;
    volume = 0;
    for (const auto& face : faces)
        for (size_t i = 1; i + 1 < face.size(); ++i) {
            const host::Vertex3D &a = face[0], &b = face[i], &c = face[i + 1];
            const host::Vertex3D ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
            const host::Vertex3D area{(ab.y * ac.z - ab.z * ac.y) / 2, (ab.z * ac.x - ab.x * ac.z) / 2,
                                      (ab.x * ac.y - ab.y * ac.x) / 2};
            const double centre = ((a.x + b.x + c.x) * v.x + (a.y + b.y + c.y) * v.y + (a.z + b.z + c.z) * v.z) / 3;
            volume += centre / squared * (v.x * area.x + v.y * area.y + v.z * area.z);
        }
    return true;
}

// The volume of closed faces, or of faces closed by a face in the plane through `apex`: cones from the apex.
double FacesVolume(const std::vector<std::vector<host::Vertex3D>>& faces, const host::Vertex3D& apex) {
    double volume = 0;
    for (const auto& face : faces)
        for (size_t i = 1; i + 1 < face.size(); ++i) {
            const host::Vertex3D a{face[0].x - apex.x, face[0].y - apex.y, face[0].z - apex.z};
            const host::Vertex3D b{face[i].x - apex.x, face[i].y - apex.y, face[i].z - apex.z};
            const host::Vertex3D c{face[i + 1].x - apex.x, face[i + 1].y - apex.y, face[i + 1].z - apex.z};
            volume += (a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x)) / 6;
        }
    return volume;
}

bool Closed(const host::Body3D& body) {
    return std::all_of(body.edges.begin(), body.edges.end(),
                       [](const host::Edge3D& e) { return e.left != 0 && e.right != 0; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: host_model3d PROJECT\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    host::Host host;
    host::Project project;
    std::string error;
    if (!host::LoadProject(file, project, error)) {
        std::fprintf(stderr, "host_model3d: %s\n", error.c_str());
        return 1;
    }
    project.view3D.shownTypes = {hostkit::kElemWall, hostkit::kElemColumn, hostkit::kElemBeam, hostkit::kElemWindow,
                                 hostkit::kElemDoor, hostkit::kElemObject, hostkit::kElemLamp, hostkit::kElemSlab,
                                 hostkit::kElemRoof, hostkit::kElemMesh, hostkit::kElemZone};
    project.view3D.allStories = true;
    host.SetProject(project);
    host.SetProjectFile(std::filesystem::absolute(file));
    if (!host.LoadProjectLibraries(error)) {
        std::fprintf(stderr, "host_model3d: %s\n", error.c_str());
        return 1;
    }
    const host::Project& current = host.CurrentProject();
    for (const host::Story& story : current.stories)
        std::printf("{\"story\": %d, \"name\": %s, \"level\": %s}\n", story.index, Quoted(story.name).c_str(),
                    Number(story.level).c_str());
    for (host::Element3D& element : host::BuildModel3D(current)) {
        const host::Element* e = current.FindElement(element.guid);
        std::string extra;
        if (e && element.type == hostkit::kElemZone) {
            // A space of the file carries its zone's number as its name.
            const hostkit::HostZone zone = e->RecordCopy().zone;
            extra = ", \"number\": " + Quoted(std::string(zone.number, strnlen(zone.number, sizeof zone.number)));
        }
        if (e && element.type == hostkit::kElemBeam) {
            const hostkit::HostBeam beam = e->RecordCopy().beam;
            const double dx = beam.end[0] - beam.begin[0], dy = beam.end[1] - beam.begin[1];
            const double length = std::hypot(dx, dy);
            // A beam drawn from a section it keeps already rises in the host's model.
            std::vector<host::SectionPolygon> section;
            std::string unread;
            const auto drawing = e->memo.slots.find(hostkit::kMemoExtraOut);
            const bool drawn = host::HasCustomSection(beam) && drawing != e->memo.slots.end() &&
                               host::ReadWallSection(drawing->second, section, unread);
            if (beam.slantAngle != 0 && length > 0 && !drawn) {
                const double rise = std::tan(beam.slantAngle) / length;
                for (host::Body3D& body : element.bodies)
                    for (host::Vertex3D& v : body.vertices)
                        v.z += rise * (dx * (v.x - beam.begin[0]) + dy * (v.y - beam.begin[1]));
                extra = ", \"slant\": " + Number(beam.slantAngle);
            }
        }
        if (e && element.type == hostkit::kElemRoof) {
            const hostkit::HostRoof roof = e->RecordCopy().roof;
            if (roof.slopeAngle != 0) {
                for (host::Body3D& body : element.bodies)
                    Slope(roof, body);
                extra = ", \"slope\": " + Number(roof.slopeAngle) + ", \"thickness\": " + Number(roof.thickness);
            }
        }
        const hostkit::HostWall wall = e ? e->RecordCopy().wall : hostkit::HostWall{};
        const bool curved = e && element.type == hostkit::kElemWall && wall.arcAngle != 0;
        const double inf = std::numeric_limits<double>::infinity();
        double low[3] = {inf, inf, inf}, high[3] = {-inf, -inf, -inf};
        double volume = 0, moment[3] = {0, 0, 0};
        bool closed = true;
        const std::vector<Cut> cuts = e ? ElementCuts(current, *e, element.type) : std::vector<Cut>{};
        for (const host::Body3D& body : element.bodies) {
            auto faces = Faces(body);
            for (const Cut& cut : cuts)
                Clip(faces, cut);
            for (const auto& face : faces)
                for (const host::Vertex3D& v : face) {
                    const double p[3] = {v.x, v.y, v.z};
                    for (int k = 0; k < 3; ++k) {
                        low[k] = std::min(low[k], p[k]);
                        high[k] = std::max(high[k], p[k]);
                    }
                }
            double stripVolume = 0;
            if (cuts.size() == 1 && cuts.front().limited) {
                if (StripCutVolume(faces, cuts.front(), stripVolume))
                    volume += stripVolume;
                else
                    closed = false; // a plane across its own strip: its faces between the bounds are not measured
            } else {
                volume += cuts.empty() ? SignedVolume(body, moment) : FacesVolume(faces, cuts.front().at);
            }
            closed = closed && Closed(body);
        }
        const double signedVolume = volume;
        volume = std::abs(volume);
        if (cuts.size() > 1)
            closed = false;  // more than one plane: the faces between them are not measured
        if (!cuts.empty())
            extra += ", \"cut\": true";
        if (curved && cuts.empty()) {
            // The arcs as the file draws them, when the body is the prism they were faceted for.
            const double chord = std::hypot(wall.end[0] - wall.begin[0], wall.end[1] - wall.begin[1]);
            if (element.bodies.size() != 1 || !Unfacet(wall, element.bodies.front(), volume, low, high))
                extra = ", \"radius\": " + Number(chord / (2 * std::sin(std::abs(wall.arcAngle) / 2)));
        }
        if (!(low[0] <= high[0]))
            continue;
        if ((element.type == hostkit::kElemDoor || element.type == hostkit::kElemWindow) && closed && volume > 0)
            extra += ", \"centroid\": [" + Number(moment[0] / signedVolume) + ", " + Number(moment[1] / signedVolume) +
                     ", " + Number(moment[2] / signedVolume) + "]";
        if (element.type == hostkit::kElemZone) {
            // The planes of a zone's faces, each its unit normal and its distance from the origin: where the space
            // boundaries of its space lie.
            std::string planes;
            for (const host::Body3D& body : element.bodies)
                for (const auto& face : Faces(body)) {
                    double n[3] = {0, 0, 0};
                    for (size_t i = 0; i < face.size(); ++i) {
                        const host::Vertex3D& a = face[i];
                        const host::Vertex3D& b = face[(i + 1) % face.size()];
                        n[0] += (a.y - b.y) * (a.z + b.z);
                        n[1] += (a.z - b.z) * (a.x + b.x);
                        n[2] += (a.x - b.x) * (a.y + b.y);
                    }
                    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    if (face.size() < 3 || length < 1e-12)
                        continue;
                    const double d = (n[0] * face[0].x + n[1] * face[0].y + n[2] * face[0].z) / length;
                    planes += std::string(planes.empty() ? "" : ", ") + "[" + Number(n[0] / length) + ", " +
                              Number(n[1] / length) + ", " + Number(n[2] / length) + ", " + Number(d) + "]";
                }
            extra += ", \"planes\": [" + planes + "]";
        }
        const int story = e ? e->Header().story : 0;
        std::printf("{\"element\": \"%s\", \"type\": \"%s\", \"story\": %d, \"box\": [%s, %s, %s, %s, %s, %s], "
                    "\"volume\": %s, \"closed\": %s%s}\n",
                    host::GuidText(element.guid).c_str(), host::ElemTypeName(element.type), story,
                    Number(low[0]).c_str(), Number(low[1]).c_str(), Number(low[2]).c_str(), Number(high[0]).c_str(),
                    Number(high[1]).c_str(), Number(high[2]).c_str(), Number(volume).c_str(),
                    closed ? "true" : "false", extra.c_str());
    }
    return 0;
}
