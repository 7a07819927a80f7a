// The modeler's 3D model: bodies built from the project's elements and the services that hand them out.
#include "host/Model3D.h"

#include "host/Host.h"
#include "host/MemberSection.h"
#include "host/WallJoins.h"
#include "host/WallSection.h"
#include "script/ScriptPlacement.h"
#include "hostkit/Model3D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace hostkit {
// The host's side of the opaque model.
struct HostModel3D {
    std::vector<host::Element3D> elements;
};
} // namespace hostkit

namespace host {

using namespace hostkit;

namespace {

std::vector<Element3D> g_extra;
uint64_t g_extraChanges = 0;   // counts the changes of g_extra

// What a built model depends on, cheap to take and compare: the project with its stamps and change count,
// its element and story lists, the library, the 3D window's settings and the extra elements of tests.
struct Model3DSource {
    const Project* project = nullptr;
    uint64_t modStamp = 0;
    uint64_t changeCount = 0;
    size_t elementSlots = 0;
    std::vector<std::pair<double, double>> storyLevels;   // level and height by story, in index order
    int32_t libraryParts = 0;
    std::vector<int32_t> shownTypes;
    bool allStories = true;
    int16_t firstStory = 0, lastStory = 0;
    uint64_t extraChanges = 0;
    size_t solidLinks = 0;        // the subtractions change the bodies of their targets
};

Model3DSource SourceOf(Host& host) {
    const Project& project = host.CurrentProject();
    Model3DSource source;
    source.project = &project;
    source.modStamp = project.modStamp;
    source.changeCount = project.changeCount;
    for (const auto& entry : project.elements)
        source.elementSlots += entry.second.size();
    for (const Story& story : project.stories)
        source.storyLevels.emplace_back(story.level, story.height);
    source.libraryParts = host.Library().Count();
    source.shownTypes = project.view3D.shownTypes;
    source.allStories = project.view3D.allStories;
    source.firstStory = project.view3D.firstStory;
    source.lastStory = project.view3D.lastStory;
    source.extraChanges = g_extraChanges;
    source.solidLinks = project.solidLinks.size();
    return source;
}

// Whether a model built from `source` is still the current one: SourceOf(host) == source, compared field by field
// without making the lists (asked at every body and identifier request of an export).
bool StillCurrent(const Model3DSource& source, Host& host) {
    const Project& project = host.CurrentProject();
    if (source.project != &project || source.modStamp != project.modStamp ||
        source.changeCount != project.changeCount || source.extraChanges != g_extraChanges ||
        source.allStories != project.view3D.allStories || source.firstStory != project.view3D.firstStory ||
        source.lastStory != project.view3D.lastStory || source.shownTypes != project.view3D.shownTypes ||
        source.storyLevels.size() != project.stories.size() || source.libraryParts != host.Library().Count() ||
        source.solidLinks != project.solidLinks.size())
        return false;
    for (size_t k = 0; k < project.stories.size(); ++k)
        if (source.storyLevels[k] != std::make_pair(project.stories[k].level, project.stories[k].height))
            return false;
    size_t elementSlots = 0;
    for (const auto& entry : project.elements)
        elementSlots += entry.second.size();
    return source.elementSlots == elementSlots;
}

// A GUID's bytes as a key, compared and ordered as the bytes are (as memcmp orders them), made without an
// allocation (a text of its 16 bytes would need one).
using GuidBytes = std::array<unsigned char, sizeof(HostGuid)>;

GuidBytes GuidKey(const HostGuid& guid) {
    GuidBytes key;
    std::memcpy(key.data(), &guid, sizeof guid);
    return key;
}

struct GuidBytesHash {
    size_t operator()(const GuidBytes& key) const {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, key.data(), 8);
        std::memcpy(&b, key.data() + 8, 8);
        return std::hash<uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};

} // namespace

// The 3D model as the component requests number it: bodies counted over the elements in model order.
struct Model3DCache {
    Model3DSource source;
    std::vector<Element3D> elements;
    std::vector<int32_t> bodiesBefore;                  // per element, the bodies of the elements before it
    int32_t bodyCount = 0;
    std::unordered_map<GuidBytes, size_t, GuidBytesHash> withBodies; // GUID -> first element of it with bodies
};

namespace {

// The model of the current project, built again only when what it is built from changed: the export asks for
// every element's bodies, and building the whole model for each of them made it quadratic in the model.
const Model3DCache& CurrentModel(Host& host) {
    if (host.model3DCache && StillCurrent(host.model3DCache->source, host))
        return *host.model3DCache;
    auto cache = std::make_shared<Model3DCache>();
    Model3DSource source = SourceOf(host);
    cache->elements = BuildModel3D(host.CurrentProject());
    cache->source = std::move(source);
    cache->bodiesBefore.reserve(cache->elements.size());
    for (size_t k = 0; k < cache->elements.size(); ++k) {
        const Element3D& e = cache->elements[k];
        cache->bodiesBefore.push_back(cache->bodyCount);
        cache->bodyCount += int32_t(e.bodies.size());
        if (!e.bodies.empty())
            cache->withBodies.emplace(GuidKey(e.guid), k);
    }
    host.model3DCache = std::move(cache);
    return *host.model3DCache;
}

double StoryLevel(const Project& project, int16_t story) {
    const Story* s = project.FindStory(story);
    return s ? s->level : 0.0;
}

double SignedArea(const std::vector<Vertex3D>& points) {
    double area = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const Vertex3D& a = points[k];
        const Vertex3D& b = points[(k + 1) % points.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// The centre of the arc from a to b with that signed sweep (counter-clockwise positive).
Vertex3D ArcCentre(const Vertex3D& a, const Vertex3D& b, double sweep) {
    double t = std::tan(sweep / 2);
    if (std::fabs(std::fabs(sweep) - M_PI) < 1e-9 || t == 0)
        return Vertex3D{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    return Vertex3D{(a.x + b.x - (b.y - a.y) / t) / 2, (a.y + b.y + (b.x - a.x) / t) / 2, 0};
}

// The points strictly between a and b on the arc of that sweep, faceted as the host facets arcs.
void AppendArcInterior(const Vertex3D& a, const Vertex3D& b, double sweep, std::vector<Vertex3D>& out) {
    Vertex3D c = ArcCentre(a, b, sweep);
    int n = ArcSegments(sweep);
    double start = std::atan2(a.y - c.y, a.x - c.x), r = std::hypot(a.x - c.x, a.y - c.y);
    for (int k = 1; k < n; ++k) {
        double angle = start + sweep * k / n;
        out.push_back(Vertex3D{c.x + r * std::cos(angle), c.y + r * std::sin(angle), 0});
    }
}

// Every contour of an element's polygon (memo slots 1 to 3) without its closing point, arcs faceted: the
// first contour counter-clockwise, the others (holes) clockwise.
std::vector<std::vector<Vertex3D>> Contours(const Element& e) {
    std::vector<std::vector<Vertex3D>> contours;
    auto coords = e.memo.slots.find(kMemoCoords);
    auto ends = e.memo.slots.find(kMemoEnds);
    if (coords == e.memo.slots.end() || ends == e.memo.slots.end())
        return contours;
    size_t n = coords->second.size() / sizeof(HostCoord);
    size_t m = ends->second.size() / sizeof(int32_t);
    if (n < 4 || m < 2)
        return contours;
    std::vector<HostCoord> c(n);
    std::memcpy(c.data(), coords->second.data(), n * sizeof(HostCoord));
    std::vector<int32_t> end(m);
    std::memcpy(end.data(), ends->second.data(), m * sizeof(int32_t));
    std::vector<HostPolyArc> arcs;
    auto arcSlot = e.memo.slots.find(kMemoArcs);
    if (arcSlot != e.memo.slots.end()) {
        arcs.resize(arcSlot->second.size() / sizeof(HostPolyArc));
        if (!arcs.empty())
            std::memcpy(arcs.data(), arcSlot->second.data(), arcs.size() * sizeof(HostPolyArc));
    }
    for (size_t contour = 1; contour < m; ++contour) {
        int32_t first = end[contour - 1] + 1, last = std::min<int32_t>(end[contour], int32_t(n) - 1);
        std::vector<Vertex3D> points;
        for (int32_t k = first; k <= last && k >= 1; ++k) {
            Vertex3D p{c[size_t(k)].x, c[size_t(k)].y, 0};
            if (!points.empty() && k > first) {
                for (const HostPolyArc& arc : arcs) {
                    if (arc.begin == k - 1 && arc.end == k && arc.angle != 0)
                        AppendArcInterior(points.back(), p, arc.angle, points);
                    else if (arc.begin == k && arc.end == k - 1 && arc.angle != 0)
                        AppendArcInterior(points.back(), p, -arc.angle, points);
                }
            }
            points.push_back(p);
        }
        if (points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y)
            points.pop_back();
        if (points.size() < 3)
            continue;
        double area = SignedArea(points);
        if ((contours.empty() && area < 0) || (!contours.empty() && area > 0))
            std::reverse(points.begin(), points.end());
        contours.push_back(std::move(points));
    }
    return contours;
}

// The outline of a straight wall whose faces lie at the side offsets s0 < s1 of its reference line at its start
// and e0 < e1 at its end (left of the line positive), counter-clockwise.
std::vector<Vertex3D> StraightOutline(const HostWall& w, double s0, double s1, double e0, double e1) {
    const double dx = w.end[0] - w.begin[0], dy = w.end[1] - w.begin[1], length = std::hypot(dx, dy);
    const double nx = -dy / length, ny = dx / length;
    std::vector<Vertex3D> outline = {
        Vertex3D{w.begin[0] + nx * s0, w.begin[1] + ny * s0, 0}, Vertex3D{w.end[0] + nx * e0, w.end[1] + ny * e0, 0},
        Vertex3D{w.end[0] + nx * e1, w.end[1] + ny * e1, 0}, Vertex3D{w.begin[0] + nx * s1, w.begin[1] + ny * s1, 0}};
    if (SignedArea(outline) < 0)
        std::reverse(outline.begin(), outline.end());
    return outline;
}

// The outline of a wall's footprint between the side offsets s0 < s1 of its reference line (left of it
// positive): a rectangle for a straight wall, an annular sector faceted like every arc for a curved one.
std::vector<Vertex3D> WallOutline(const HostWall& w, double s0, double s1) {
    if (w.arcAngle == 0)
        return StraightOutline(w, s0, s1, s0, s1);
    Vertex3D a{w.begin[0], w.begin[1], 0}, b{w.end[0], w.end[1], 0};
    std::vector<Vertex3D> line{a};
    AppendArcInterior(a, b, w.arcAngle, line);
    line.push_back(b);
    std::vector<Vertex3D> outline;
    Vertex3D c = ArcCentre(a, b, w.arcAngle);
    double side = w.arcAngle > 0 ? -1.0 : 1.0; // the left normal points to the centre of a left turn
    auto offset = [&](const Vertex3D& p, double s) {
        double r = std::hypot(p.x - c.x, p.y - c.y);
        return Vertex3D{p.x + side * s * (p.x - c.x) / r, p.y + side * s * (p.y - c.y) / r, 0};
    };
    for (const Vertex3D& p : line)
        outline.push_back(offset(p, s0));
    for (size_t k = line.size(); k-- > 0;)
        outline.push_back(offset(line[k], s1));
    if (SignedArea(outline) < 0)
        std::reverse(outline.begin(), outline.end());
    return outline;
}

// The thinnest end the host gives a trapezoidal wall (metres): a thinner or unset end thickness is taken as this.
constexpr double kMinEndThickness = 0.00001;
// A wall whose right face lies this close to its reference line, or left of it, lies left of its line.
constexpr double kLeftOfLineTolerance = 0.00001;

// The outline of a trapezoidal wall whose faces lie at the side offsets s0 < s1 at its start: the face on its
// reference line's side runs straight to the end (the left face, or the right one when the wall lies left of its
// line) and the other one meets the end thickness there. A trapezoid is straight whatever its arc angle says.
std::vector<Vertex3D> TrapezoidOutline(const HostWall& w, double s0, double s1) {
    const double endThickness = w.endThickness > kMinEndThickness ? w.endThickness : kMinEndThickness;
    const bool leftOfLine = s0 >= -kLeftOfLineTolerance;
    const double e0 = leftOfLine ? s0 : s1 - endThickness, e1 = leftOfLine ? s0 + endThickness : s1;
    return StraightOutline(w, s0, s1, e0, e1);
}

// A box over a rectangle given by an origin, a direction along its length, a length and a side range.
std::vector<Vertex3D> Rectangle(double ox, double oy, double dx, double dy, double length, double side0,
                                double side1) {
    double nx = -dy, ny = dx;
    return {Vertex3D{ox + nx * side0, oy + ny * side0, 0}, Vertex3D{ox + dx * length + nx * side0,
                                                                    oy + dy * length + ny * side0, 0},
            Vertex3D{ox + dx * length + nx * side1, oy + dy * length + ny * side1, 0},
            Vertex3D{ox + nx * side1, oy + ny * side1, 0}};
}

// ---- meshes ----

constexpr double kMeshEps = 1e-9;     // a point this close to an edge of the mesh's top is not inside it
constexpr double kMinSkirt = 1e-9;    // a thinner skirt leaves the mesh an open surface

double Turn(const Vertex3D& o, const Vertex3D& a, const Vertex3D& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool StrictlyInside(const Vertex3D& p, const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
    return Turn(a, b, p) > kMeshEps && Turn(b, c, p) > kMeshEps && Turn(c, a, p) > kMeshEps;
}

// The triangles of a counter-clockwise simple polygon (vertex numbers 0 to n - 1), cut ear by ear.
std::vector<std::vector<int32_t>> EarTriangles(const std::vector<Vertex3D>& points, int32_t n) {
    std::vector<std::vector<int32_t>> triangles;
    std::vector<int32_t> ring;
    for (int32_t k = 0; k < n; ++k)
        ring.push_back(k);
    while (ring.size() > 3) {
        bool cut = false;
        const size_t m = ring.size();
        for (size_t k = 0; k < m && !cut; ++k) {
            int32_t a = ring[(k + m - 1) % m], b = ring[k], c = ring[(k + 1) % m];
            if (Turn(points[size_t(a)], points[size_t(b)], points[size_t(c)]) <= kMeshEps)
                continue;
            bool blocked = false;
            for (int32_t other : ring)
                if (other != a && other != b && other != c &&
                    Turn(points[size_t(a)], points[size_t(b)], points[size_t(other)]) >= -kMeshEps &&
                    Turn(points[size_t(b)], points[size_t(c)], points[size_t(other)]) >= -kMeshEps &&
                    Turn(points[size_t(c)], points[size_t(a)], points[size_t(other)]) >= -kMeshEps)
                    blocked = true;
            if (blocked)
                continue;
            triangles.push_back({a, b, c});
            ring.erase(ring.begin() + std::ptrdiff_t(k));
            cut = true;
        }
        if (!cut)
            return {}; // not a simple polygon
    }
    if (ring.size() == 3)
        triangles.push_back(ring);
    return triangles;
}

// A mesh: its top triangulated over the outline (memo coordinates and levels of the first contour) and the
// level points inside it, and, with a skirt, the sides down to the skirt below the lowest point and a bottom.
bool MeshBody(const Element& e, double base, Body3D& body) {
    const HostElemRecord record = e.RecordCopy();
    const HostMesh& m = record.mesh;
    auto coords = e.memo.slots.find(kMemoCoords);
    auto ends = e.memo.slots.find(kMemoEnds);
    auto levels = e.memo.slots.find(kMemoMeshLevels);
    if (coords == e.memo.slots.end() || ends == e.memo.slots.end())
        return false;
    const size_t n = coords->second.size() / sizeof(HostCoord);
    const size_t endCount = ends->second.size() / sizeof(int32_t);
    if (n < 4 || endCount < 2)
        return false;
    std::vector<HostCoord> c(n);
    std::memcpy(c.data(), coords->second.data(), n * sizeof(HostCoord));
    std::vector<int32_t> end(endCount);
    std::memcpy(end.data(), ends->second.data(), endCount * sizeof(int32_t));
    std::vector<double> level;
    if (levels != e.memo.slots.end()) {
        level.resize(levels->second.size() / sizeof(double));
        if (!level.empty())
            std::memcpy(level.data(), levels->second.data(), level.size() * sizeof(double));
    }
    const double z0 = base + m.level;
    std::vector<Vertex3D> top;
    for (int32_t k = 1; k <= std::min<int32_t>(end[1], int32_t(n) - 1); ++k)
        top.push_back(Vertex3D{c[size_t(k)].x, c[size_t(k)].y, z0 + (size_t(k) < level.size() ? level[size_t(k)] : 0.0)});
    if (top.size() > 1 && top.front().x == top.back().x && top.front().y == top.back().y)
        top.pop_back();
    if (top.size() < 3)
        return false;
    if (SignedArea(top) < 0)
        std::reverse(top.begin(), top.end());
    const int32_t outline = int32_t(top.size());
    std::vector<std::vector<int32_t>> triangles = EarTriangles(top, outline);
    if (triangles.empty())
        return false;
    auto points = e.memo.slots.find(kMemoMeshPoints);
    if (points != e.memo.slots.end()) {
        const size_t count = points->second.size() / sizeof(HostMeshPoint);
        std::vector<HostMeshPoint> levelPoints(count);
        if (count > 0)
            std::memcpy(levelPoints.data(), points->second.data(), count * sizeof(HostMeshPoint));
        for (const HostMeshPoint& p : levelPoints) {
            const Vertex3D v{p.x, p.y, z0 + p.z};
            for (size_t t = 0; t < triangles.size(); ++t) {
                std::vector<int32_t> tri = triangles[t];
                if (!StrictlyInside(v, top[size_t(tri[0])], top[size_t(tri[1])], top[size_t(tri[2])]))
                    continue;
                const int32_t added = int32_t(top.size());
                top.push_back(v);
                triangles[t] = {tri[0], tri[1], added};
                triangles.push_back({tri[1], tri[2], added});
                triangles.push_back({tri[2], tri[0], added});
                break;
            }
        }
    }
    std::vector<Vertex3D> vertices = top;
    std::vector<Face3D> faces;
    for (const std::vector<int32_t>& tri : triangles)
        faces.push_back({tri});
    if (m.skirtHeight > kMinSkirt) {
        double lowest = top.front().z;
        for (const Vertex3D& v : top)
            lowest = std::min(lowest, v.z);
        const double bottomZ = lowest - m.skirtHeight;
        const int32_t first = int32_t(vertices.size());
        for (int32_t k = 0; k < outline; ++k)
            vertices.push_back(Vertex3D{top[size_t(k)].x, top[size_t(k)].y, bottomZ});
        std::vector<int32_t> bottom;
        for (int32_t k = outline - 1; k >= 0; --k)
            bottom.push_back(first + k);
        faces.push_back({bottom});
        for (int32_t k = 0; k < outline; ++k) {
            const int32_t a = k, b = (k + 1) % outline;
            faces.push_back({{first + a, first + b, b, a}});
        }
    }
    body = BodyFromFaces(vertices, faces);
    return true;
}

// The outline of a wall the host joins, as its joins trim it, arcs faceted as every arc of the model: the faces'
// points lie where the untrimmed wall's lie, so a wall joined to nothing keeps the body it always had.
bool JoinedOutline(const JoinedWallOutlines& outlines, const Element& e, std::vector<Vertex3D>& outline) {
    WallJoins joins;
    if (!outlines.Of(e, joins) || joins.outline.size() != 6)
        return false;
    outline.clear();
    for (int32_t k = 1; k <= 4; ++k) {
        const Vertex3D p{joins.outline[size_t(k)].x, joins.outline[size_t(k)].y, 0};
        if (!outline.empty())
            for (const HostPolyArc& arc : joins.arcs)
                if (arc.begin == k - 1 && arc.end == k && arc.angle != 0)
                    AppendArcInterior(outline.back(), p, arc.angle, outline);
        outline.push_back(p);
    }
    if (SignedArea(outline) < 0)
        std::reverse(outline.begin(), outline.end());
    return true;
}

// The cut lines of a wall drawn from its section at its two ends, as its joins trim its outline: the line from
// its low face's corner to its high face's at each end (square where nothing trims it). Null when the host does
// not join the wall.
const SectionEndCuts* SectionCutsOf(const JoinedWallOutlines* walls, const Element& e, SectionEndCuts& cuts) {
    WallJoins joins;
    if (!walls || !walls->Of(e, joins) || joins.outline.size() != 6)
        return nullptr;
    // Corners 1 to 4: begin and end on the low face, end and begin on the high face.
    const HostCoord* low[2] = {&joins.outline[1], &joins.outline[2]};
    const HostCoord* high[2] = {&joins.outline[4], &joins.outline[3]};
    for (int atEnd = 0; atEnd < 2; ++atEnd) {
        cuts.cut[atEnd] = true;
        cuts.from[atEnd][0] = low[atEnd]->x;
        cuts.from[atEnd][1] = low[atEnd]->y;
        cuts.to[atEnd][0] = high[atEnd]->x;
        cuts.to[atEnd][1] = high[atEnd]->y;
    }
    return &cuts;
}

bool BodyOf(const Project& project, const JoinedWallOutlines* walls, const Element& e, Body3D& body) {
    const HostElemRecord r = e.RecordCopy();
    double base = StoryLevel(project, r.header.story);
    switch (r.header.typeId) {
    case kElemWall: {
        const HostWall& w = r.wall;
        // A polygonal wall is its footprint polygon extruded up; its line only places its doors and windows.
        if (w.form == 2) {
            std::vector<std::vector<Vertex3D>> contours = Contours(e);
            if (contours.empty() || w.height <= 0)
                return false;
            body = PrismWithHoles(contours, base + w.bottom, base + w.bottom + w.height);
            return true;
        }
        double dx = w.end[0] - w.begin[0], dy = w.end[1] - w.begin[1];
        double length = std::hypot(dx, dy);
        if (length <= 0 || w.thickness <= 0 || w.height <= 0)
            return false;
        // A wall the host joins ends where its joins trim it (at a neighbour's face, or on a mitre), as in plan.
        std::vector<Vertex3D> joined;
        if (walls && JoinedOutline(*walls, e, joined)) {
            body = Prism(joined, base + w.bottom, base + w.bottom + w.height);
            return true;
        }
        double t = w.thickness, o = w.refOffset, s0 = -t / 2, s1 = t / 2;
        if (w.refLine == 0) {
            s0 = o - t;
            s1 = o;
        } else if (w.refLine == 2) {
            s0 = -o;
            s1 = t - o;
        }
        // A trapezoidal wall (form 1) changes its thickness from its start to its end.
        body = Prism(w.form == 1 ? TrapezoidOutline(w, s0, s1) : WallOutline(w, s0, s1), base + w.bottom,
                     base + w.bottom + w.height);
        return true;
    }
    case kElemColumn: {
        const HostColumn& c = r.column;
        double a = c.angle + c.additionalRotation;
        double dx = std::cos(a), dy = std::sin(a);
        double w = c.coreWidth + 2 * c.veneerThickness, d = c.coreDepth + 2 * c.veneerThickness;
        if (w <= 0 || d <= 0 || c.height <= 0)
            return false;
        if (c.value[0] == 1) {
            // A round column: a circle of its width about its position, faceted as every arc of the model.
            const int segments = ArcSegments(2 * M_PI);
            std::vector<Vertex3D> circle;
            for (int k = 0; k < segments; ++k) {
                const double t = 2 * M_PI * k / segments;
                circle.push_back(Vertex3D{c.position[0] + w / 2 * std::cos(t), c.position[1] + w / 2 * std::sin(t), 0});
            }
            body = Prism(circle, base + c.level, base + c.level + c.height);
            return true;
        }
        body = Prism(Rectangle(c.position[0] - dx * w / 2, c.position[1] - dy * w / 2, dx, dy, w, -d / 2, d / 2),
                     base + c.level, base + c.level + c.height);
        return true;
    }
    case kElemBeam: {
        const HostBeam& b = r.beam;
        double dx = b.end[0] - b.begin[0], dy = b.end[1] - b.begin[1];
        double length = std::hypot(dx, dy);
        if (length <= 0 || b.width <= 0 || b.height <= 0)
            return false;
        body = Prism(Rectangle(b.begin[0], b.begin[1], dx / length, dy / length, length, -b.width / 2, b.width / 2),
                     base + b.level - b.height, base + b.level);
        return true;
    }
    case kElemSlab:
    case kElemRoof:
    case kElemZone: {
        std::vector<std::vector<Vertex3D>> contours = Contours(e);
        if (contours.empty())
            return false;
        double z0 = 0, z1 = 0;
        if (r.header.typeId == kElemSlab) {
            z0 = base + r.slab.level - r.slab.thickness;
            z1 = base + r.slab.level;
        } else if (r.header.typeId == kElemRoof) {
            z0 = base + r.roof.level;
            z1 = z0 + r.roof.thickness;
        } else {
            z0 = base + r.zone.bottom;
            z1 = z0 + r.zone.height;
        }
        if (z1 <= z0)
            return false;
        body = PrismWithHoles(contours, z0, z1);
        return true;
    }
    case kElemMesh:
        return MeshBody(e, base, body);
    default:
        return false;
    }
}

HostModel3D* Model(HostModel3D* model) { return model; }

const Element3D* ElementAt(HostModel3D* model, int32_t element) {
    if (!model || element < 1 || element > int32_t(model->elements.size()))
        return nullptr;
    return &model->elements[size_t(element - 1)];
}

const Body3D* BodyAt(HostModel3D* model, int32_t element, int32_t body) {
    const Element3D* e = ElementAt(model, element);
    if (!e || body < 1 || body > int32_t(e->bodies.size()))
        return nullptr;
    return &e->bodies[size_t(body - 1)];
}

HostResult Model3DOpen(AddOnToken, HostModel3D** model) {
    Host& host = Host::Current();
    host.Enter(kSlotModel3DOpen);
    if (!model)
        return kErrBadParameter;
    *model = new HostModel3D{BuildModel3D(host.CurrentProject())};
    return kOk;
}

void Model3DClose(AddOnToken, HostModel3D* model) {
    Host::Current().Enter(kSlotModel3DClose);
    delete model;
}

int32_t Model3DElementCount(AddOnToken, HostModel3D* model) {
    Host::Current().Enter(kSlotModel3DElementCount);
    return model ? int32_t(model->elements.size()) : 0;
}

HostResult Model3DElement(AddOnToken, HostModel3D* model, int32_t element, Host3DElement* record) {
    Host::Current().Enter(kSlotModel3DElement);
    const Element3D* e = ElementAt(Model(model), element);
    if (!e || !record)
        return kErrBadIndex;
    std::memset(record, 0, sizeof *record);
    record->guid = e->guid;
    record->elemType = e->type;
    record->bodyCount = int32_t(e->bodies.size());
    return kOk;
}

HostResult Model3DBody(AddOnToken, HostModel3D* model, int32_t element, int32_t body, Host3DBody* record) {
    Host::Current().Enter(kSlotModel3DBody);
    const Body3D* b = BodyAt(model, element, body);
    if (!b || !record)
        return kErrBadIndex;
    std::memset(record, 0, sizeof *record);
    record->vertexCount = int32_t(b->vertices.size());
    record->edgeCount = int32_t(b->edges.size());
    record->polygonCount = int32_t(b->polygons.size());
    record->transform[0] = record->transform[5] = record->transform[10] = 1.0;
    return kOk;
}

HostResult Model3DPolygon(AddOnToken, HostModel3D* model, int32_t element, int32_t body, int32_t polygon,
                          Host3DPolygon* record) {
    Host::Current().Enter(kSlotModel3DPolygon);
    const Body3D* b = BodyAt(model, element, body);
    if (!b || !record || polygon < 1 || polygon > int32_t(b->polygons.size()))
        return kErrBadIndex;
    const std::span<const int32_t> refs = b->polygons[size_t(polygon - 1)];
    std::memset(record, 0, sizeof *record);
    record->edgeRefCount = int32_t(refs.size());
    record->edgeRefs = NewBlockFrom(refs.data(), refs.size() * sizeof(int32_t));
    return record->edgeRefs || refs.empty() ? kOk : kErrNoMemory;
}

HostResult Model3DEdge(AddOnToken, HostModel3D* model, int32_t element, int32_t body, int32_t edge,
                       Host3DEdge* record) {
    Host::Current().Enter(kSlotModel3DEdge);
    const Body3D* b = BodyAt(model, element, body);
    if (!b || !record || edge < 1 || edge > int32_t(b->edges.size()))
        return kErrBadIndex;
    const Edge3D& e = b->edges[size_t(edge - 1)];
    *record = Host3DEdge{e.v1, e.v2, e.left, e.right};
    return kOk;
}

HostResult Model3DVertex(AddOnToken, HostModel3D* model, int32_t element, int32_t body, int32_t vertex,
                         Host3DVertex* record) {
    Host::Current().Enter(kSlotModel3DVertex);
    const Body3D* b = BodyAt(model, element, body);
    if (!b || !record || vertex < 1 || vertex > int32_t(b->vertices.size()))
        return kErrBadIndex;
    const Vertex3D& v = b->vertices[size_t(vertex - 1)];
    *record = Host3DVertex{v.x, v.y, v.z};
    return kOk;
}

void Model3DRelease(AddOnToken, HostModel3D*, int32_t kind, void* record) {
    Host::Current().Enter(kSlotModel3DRelease);
    if (kind == k3DRecordPolygon && record) {
        auto* polygon = static_cast<Host3DPolygon*>(record);
        FreeBlock(polygon->edgeRefs);
        polygon->edgeRefs = nullptr;
    }
}

// The 3D component request. Its model is the 3D window's as the current project shows it: the body, count and
// identifier requests read the model built last (CurrentModel), built again whenever the project changed; the
// items of a body are read from the body kept as the current one.

// The body with the given number over the whole model, or null.
const Body3D* ModelBody(const Model3DCache& model, int32_t number) {
    if (number < 1 || number > model.bodyCount)
        return nullptr;
    // The last element whose bodies begin before the number holds it.
    auto after = std::upper_bound(model.bodiesBefore.begin(), model.bodiesBefore.end(), number - 1);
    size_t element = size_t(after - model.bodiesBefore.begin()) - 1;
    return &model.elements[element].bodies[size_t(number - 1 - model.bodiesBefore[element])];
}

std::shared_ptr<const ComponentBody3D> MakeComponentBody(std::shared_ptr<const Model3DCache> model,
                                                         const Body3D& body) {
    auto c = std::make_shared<ComponentBody3D>();
    c->model = std::move(model);
    c->body = &body;
    return c;
}

void FillBody(const Body3D& b, Host3DCompBody& out) {
    out.vertexCount = int32_t(b.vertices.size());
    out.edgeCount = int32_t(b.edges.size());
    out.polygonCount = int32_t(b.polygons.size());
    bool closed = !b.edges.empty();
    for (const Edge3D& e : b.edges)
        closed = closed && e.left > 0 && e.right > 0;
    out.flags = closed ? k3DBodyClosed : 0;
    out.transform[0] = out.transform[5] = out.transform[10] = 1.0;
    if (b.vertices.empty())
        return;
    double lo[3], hi[3];
    std::fill(lo, lo + 3, std::numeric_limits<double>::max());
    std::fill(hi, hi + 3, std::numeric_limits<double>::lowest());
    for (const Vertex3D& v : b.vertices) {
        const double p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        out.bounds[k] = lo[k];
        out.bounds[3 + k] = hi[k];
    }
}

// The count of a kind: bodies of the model, or items of the current body (0 without one).
HostResult CountComponents(Host& host, int32_t kind, int32_t& count) {
    const ComponentBody3D* current = host.current3DBody.get();
    switch (kind) {
    case k3DCompBody:
        count = CurrentModel(host).bodyCount;
        return kOk;
    case k3DCompPolygon:
        count = current ? int32_t(current->body->polygons.size()) : 0;
        return kOk;
    case k3DCompEdgeIndex:
        count = current ? int32_t(current->EdgeIndices().size()) : 0;
        return kOk;
    case k3DCompEdge:
        count = current ? int32_t(current->body->edges.size()) : 0;
        return kOk;
    case k3DCompVertex:
        count = current ? int32_t(current->body->vertices.size()) : 0;
        return kOk;
    default:
        return kErrBadParameter;
    }
}

bool InRange(int32_t index, size_t size) { return index >= 1 && size_t(index) <= size; }

HostResult FillComponent(Host& host, Host3DComponent& c) {
    const int32_t i = c.index;
    if (c.kind == k3DCompBody) {
        const Body3D* body = ModelBody(CurrentModel(host), i);
        if (!body)
            return kErrBadIndex;
        host.current3DBody = MakeComponentBody(host.model3DCache, *body);
        FillBody(*body, c.body);
        return kOk;
    }
    if (c.kind == k3DCompCount)
        return CountComponents(host, i, c.count.value);
    if (c.kind < k3DCompPolygon || c.kind > k3DCompVertex)
        return kErrBadParameter;
    const ComponentBody3D* current = host.current3DBody.get();
    if (!current)
        return kErrBadIndex;
    const Body3D& b = *current->body;
    switch (c.kind) {
    case k3DCompPolygon: {
        if (!InRange(i, b.polygons.size()))
            return kErrBadIndex;
        int32_t first = current->FirstEdge(size_t(i - 1));
        c.polygon.firstEdge = first;
        c.polygon.lastEdge = first + int32_t(b.polygons[size_t(i - 1)].size()) - 1;
        c.polygon.material = 0;
        return kOk;
    }
    case k3DCompEdgeIndex:
        if (!InRange(i, current->EdgeIndices().size()))
            return kErrBadIndex;
        c.edgeIndex.edge = current->EdgeIndices()[size_t(i - 1)];
        return kOk;
    case k3DCompEdge: {
        if (!InRange(i, b.edges.size()))
            return kErrBadIndex;
        const Edge3D& e = b.edges[size_t(i - 1)];
        c.edge = Host3DCompEdge{e.v1, e.v2, e.left, e.right};
        return kOk;
    }
    default: {
        if (!InRange(i, b.vertices.size()))
            return kErrBadIndex;
        const Vertex3D& v = b.vertices[size_t(i - 1)];
        c.vertex = Host3DCompVertex{v.x, v.y, v.z};
        return kOk;
    }
    }
}

HostResult Get3DComponent(AddOnToken, Host3DComponent* component) {
    Host& host = Host::Current();
    host.Enter(kSlotGet3DComponent);
    if (!component)
        return kErrBadParameter;
    HostResult result = FillComponent(host, *component);
    return result == kOk ? host.component3DAnswer : result;
}

HostResult Get3DComponentIds(AddOnToken, const HostGuid* elem, int32_t* firstBody, int32_t* lastBody) {
    Host& host = Host::Current();
    host.Enter(kSlotGet3DComponentIds);
    if (!elem || !firstBody || !lastBody)
        return kErrBadParameter;
    *firstBody = *lastBody = 0;
    const Model3DCache& model = CurrentModel(host);
    auto found = model.withBodies.find(GuidKey(*elem));
    if (found == model.withBodies.end())
        return kErrNotFound;
    *firstBody = model.bodiesBefore[found->second] + 1;
    *lastBody = model.bodiesBefore[found->second] + int32_t(model.elements[found->second].bodies.size());
    return kOk;
}

} // namespace

namespace {

// The edges of a body being made, by the vertex pair (v1, v2) each was first met as: a table of slots with open
// addressing, made once for the body at twice its corners (a body has as many edges as corners at most). A body
// is made for every element of the model; a node-based map allocated a node for every edge.
class EdgeTable {
public:
    explicit EdgeTable(size_t corners) {
        size_t size = 16;
        while (size < 2 * corners)
            size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }
    // The edge number (from 1) of the pair, or 0.
    int32_t Find(int32_t from, int32_t to) const {
        const uint64_t key = Key(from, to);
        for (size_t at = Start(key);; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.number == 0 || slot.key == key)
                return slot.number;
        }
    }
    // Files a pair that is not in the table.
    void Add(int32_t from, int32_t to, int32_t number) {
        const uint64_t key = Key(from, to);
        size_t at = Start(key);
        while (slots_[at].number != 0)
            at = (at + 1) & mask_;
        slots_[at] = Slot{key, number};
    }

private:
    struct Slot {
        uint64_t key = 0;
        int32_t number = 0; // 0: free
    };
    static uint64_t Key(int32_t from, int32_t to) { return uint64_t(uint32_t(from)) << 32 | uint32_t(to); }
    size_t Start(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

} // namespace

void PolygonList::erase(size_t i) {
    const size_t begin = Begin(i), count = ends_[i] - begin;
    refs_.erase(refs_.begin() + std::ptrdiff_t(begin), refs_.begin() + std::ptrdiff_t(begin + count));
    ends_.erase(ends_.begin() + std::ptrdiff_t(i));
    for (size_t k = i; k < ends_.size(); ++k)
        ends_[k] -= uint32_t(count);
}

namespace {

// Faces laid flat: every loop's vertex numbers one after the other, where each loop ends, and where each face's
// loops end (its outer loop first). The prisms of the model (a body for almost every element) are built in this
// form, one list each, rather than a list for every loop of every face.
struct FlatFaces {
    std::vector<int32_t> vertexNumbers;
    std::vector<uint32_t> loopEnds; // into vertexNumbers
    std::vector<uint32_t> faceEnds; // into loopEnds

    void reserve(size_t faces, size_t loops, size_t numbers) {
        faceEnds.reserve(faces);
        loopEnds.reserve(loops);
        vertexNumbers.reserve(numbers);
    }
    void EndLoop() { loopEnds.push_back(uint32_t(vertexNumbers.size())); }
    void EndFace() { faceEnds.push_back(uint32_t(loopEnds.size())); }
    size_t LoopBegin(size_t l) const { return l == 0 ? 0 : loopEnds[l - 1]; }
    size_t FaceBegin(size_t f) const { return f == 0 ? 0 : faceEnds[f - 1]; }
};

// Edges shared by two faces are one edge: numbered as first met, the left polygon the one that met it first.
Body3D BodyFromFlatFaces(std::vector<Vertex3D> vertices, const FlatFaces& faces) {
    Body3D body;
    body.vertices = std::move(vertices);
    const size_t loopCount = faces.loopEnds.size();
    size_t corners = faces.vertexNumbers.size() + loopCount;
    // Each loop's edges, and a 0 before each hole.
    size_t refCount = faces.vertexNumbers.size() + loopCount;
    size_t longestFace = 0;
    for (size_t f = 0; f < faces.faceEnds.size(); ++f) {
        const size_t loopsBegin = faces.FaceBegin(f), loopsEnd = faces.faceEnds[f];
        if (loopsEnd > loopsBegin) {
            refCount -= 1;
            longestFace = std::max(longestFace, faces.loopEnds[loopsEnd - 1] - faces.LoopBegin(loopsBegin) +
                                                    (loopsEnd - loopsBegin));
        }
    }
    // (v1, v2) as first met -> edge number.
    EdgeTable edgeOf(corners);
    body.edges.reserve(corners);
    body.polygons.reserve(faces.faceEnds.size(), refCount);
    std::vector<int32_t> refs;
    refs.reserve(longestFace);
    for (size_t f = 0; f < faces.faceEnds.size(); ++f) {
        int32_t polygon = int32_t(body.polygons.size()) + 1;
        refs.clear();
        for (size_t l = faces.FaceBegin(f); l < faces.faceEnds[f]; ++l) {
            const int32_t* loop = faces.vertexNumbers.data() + faces.LoopBegin(l);
            const size_t n = faces.loopEnds[l] - faces.LoopBegin(l);
            if (l > faces.FaceBegin(f))
                refs.push_back(0);
            for (size_t k = 0; k < n; ++k) {
                int32_t a = loop[k] + 1, b = loop[(k + 1) % n] + 1;
                if (const int32_t backward = edgeOf.Find(b, a)) {
                    body.edges[size_t(backward - 1)].right = polygon;
                    refs.push_back(-backward);
                } else if (const int32_t forward = edgeOf.Find(a, b)) {
                    body.edges[size_t(forward - 1)].left = polygon;
                    refs.push_back(forward);
                } else {
                    body.edges.push_back(Edge3D{a, b, polygon, 0});
                    int32_t number = int32_t(body.edges.size());
                    edgeOf.Add(a, b, number);
                    refs.push_back(number);
                }
            }
        }
        body.polygons.push_back(refs);
    }
    body.edges.shrink_to_fit();
    return body;
}

} // namespace

Body3D BodyFromFaces(const std::vector<Vertex3D>& vertices, const std::vector<Face3D>& faces) {
    FlatFaces flat;
    size_t loops = 0, numbers = 0;
    for (const Face3D& face : faces) {
        loops += face.size();
        for (const std::vector<int32_t>& loop : face)
            numbers += loop.size();
    }
    flat.reserve(faces.size(), loops, numbers);
    for (const Face3D& face : faces) {
        for (const std::vector<int32_t>& loop : face) {
            flat.vertexNumbers.insert(flat.vertexNumbers.end(), loop.begin(), loop.end());
            flat.EndLoop();
        }
        flat.EndFace();
    }
    return BodyFromFlatFaces(vertices, flat);
}

Body3D Prism(const std::vector<Vertex3D>& outline, double z0, double z1) {
    const size_t n = outline.size();
    std::vector<Vertex3D> vertices;
    vertices.reserve(2 * n);
    for (const Vertex3D& p : outline)
        vertices.push_back(Vertex3D{p.x, p.y, z0});
    for (const Vertex3D& p : outline)
        vertices.push_back(Vertex3D{p.x, p.y, z1});
    FlatFaces faces;
    faces.reserve(n + 2, n + 2, 6 * n);
    // The bottom, the top, then a side for every outline edge.
    for (size_t k = 0; k < n; ++k)
        faces.vertexNumbers.push_back(int32_t(n - 1 - k));
    faces.EndLoop();
    faces.EndFace();
    for (size_t k = 0; k < n; ++k)
        faces.vertexNumbers.push_back(int32_t(n + k));
    faces.EndLoop();
    faces.EndFace();
    for (size_t k = 0; k < n; ++k) {
        int32_t a = int32_t(k), b = int32_t((k + 1) % n);
        faces.vertexNumbers.insert(faces.vertexNumbers.end(), {a, b, b + int32_t(n), a + int32_t(n)});
        faces.EndLoop();
        faces.EndFace();
    }
    return BodyFromFlatFaces(std::move(vertices), faces);
}

Body3D PrismWithHoles(const std::vector<std::vector<Vertex3D>>& contours, double z0, double z1) {
    size_t corners = 0;
    for (const std::vector<Vertex3D>& contour : contours)
        corners += contour.size();
    std::vector<Vertex3D> vertices;
    vertices.reserve(2 * corners);
    // Every contour's bottom and top vertices, contour after contour.
    std::vector<int32_t> bases;
    bases.reserve(contours.size());
    for (const std::vector<Vertex3D>& contour : contours) {
        bases.push_back(int32_t(vertices.size()));
        for (const Vertex3D& p : contour)
            vertices.push_back(Vertex3D{p.x, p.y, z0});
        for (const Vertex3D& p : contour)
            vertices.push_back(Vertex3D{p.x, p.y, z1});
    }
    FlatFaces faces;
    faces.reserve(corners + 2, corners + 2 * contours.size(), 6 * corners);
    // The bottom with every contour as a loop, the top likewise, then the sides contour by contour.
    for (size_t c = 0; c < contours.size(); ++c) {
        const int32_t base = bases[c], n = int32_t(contours[c].size());
        for (int32_t k = 0; k < n; ++k)
            faces.vertexNumbers.push_back(base + n - 1 - k);
        faces.EndLoop();
    }
    faces.EndFace();
    for (size_t c = 0; c < contours.size(); ++c) {
        const int32_t base = bases[c], n = int32_t(contours[c].size());
        for (int32_t k = 0; k < n; ++k)
            faces.vertexNumbers.push_back(base + n + k);
        faces.EndLoop();
    }
    faces.EndFace();
    for (size_t c = 0; c < contours.size(); ++c) {
        const int32_t base = bases[c], n = int32_t(contours[c].size());
        for (int32_t k = 0; k < n; ++k) {
            int32_t a = base + k, b = base + (k + 1) % n;
            faces.vertexNumbers.insert(faces.vertexNumbers.end(), {a, b, b + n, a + n});
            faces.EndLoop();
            faces.EndFace();
        }
    }
    return BodyFromFlatFaces(std::move(vertices), faces);
}

int ArcSegments(double sweep) {
    int n = int(std::ceil(std::fabs(sweep) / (2 * M_PI) * kArcSegmentsPerCircle - 1e-9));
    return std::max(n, kMinArcSegments);
}

namespace {

// Vertices this close to a level lie on it (metres).
constexpr double kPrismLevelTolerance = 1e-6;

// Whether a body is an upright prism: every vertex on its bottom or its top level, each bottom vertex under a top
// one. Gives the loop of its bottom face (a face without holes) and the two levels.
bool UprightPrismFootprint(const Body3D& body, std::vector<Vertex3D>& loop, double& low, double& high) {
    if (body.vertices.empty())
        return false;
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (const Vertex3D& v : body.vertices) {
        low = std::min(low, v.z);
        high = std::max(high, v.z);
    }
    if (!(high - low > kPrismLevelTolerance))
        return false;
    std::vector<Vertex3D> bottom, top;
    for (const Vertex3D& v : body.vertices) {
        if (std::fabs(v.z - low) <= kPrismLevelTolerance)
            bottom.push_back(v);
        else if (std::fabs(v.z - high) <= kPrismLevelTolerance)
            top.push_back(v);
        else
            return false;
    }
    for (const Vertex3D& b : bottom)
        if (std::none_of(top.begin(), top.end(), [&](const Vertex3D& t) {
                return std::fabs(t.x - b.x) <= kPrismLevelTolerance && std::fabs(t.y - b.y) <= kPrismLevelTolerance;
            }))
            return false;
    for (std::span<const int32_t> polygon : body.polygons) {
        loop.clear();
        bool onBottom = true;
        for (int32_t ref : polygon) {
            const size_t edge = size_t(ref < 0 ? -int64_t(ref) : int64_t(ref));
            if (ref == 0 || edge > body.edges.size()) {
                onBottom = false;
                break;
            }
            const Edge3D& e = body.edges[edge - 1];
            const int32_t from = ref > 0 ? e.v1 : e.v2;
            if (from < 1 || size_t(from) > body.vertices.size() ||
                std::fabs(body.vertices[size_t(from) - 1].z - low) > kPrismLevelTolerance) {
                onBottom = false;
                break;
            }
            loop.push_back(body.vertices[size_t(from) - 1]);
        }
        if (onBottom && loop.size() >= 3)
            return true;
    }
    return false;
}

bool InsidePolygon(const Vertex3D& p, const std::vector<Vertex3D>& polygon) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vertex3D &a = polygon[i], &b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The system of a slab's or roof's plane, in which the element is the layer 0 <= w <= depth: u along the plane's
// level line, v up its slope, w across it. A slab's (and a flat roof's) is the plan moved to its bottom; a sloped
// roof's turns about its pivot line by its slope towards its rising side, where a prism across the roof stands
// upright. The host draws a roof's body as the prism of its plan and vertical thickness, which a prism across
// its plane cuts where the prism's foot, seen from above, lies.
struct PlaneSystem {
    Vertex3D origin;
    double ux = 1, uy = 0;       // the level line in plan
    double upx = 0, upy = 1;     // the rising side in plan
    double cosine = 1, sine = 0; // of the slope
    double depth = 0;            // the thickness across the plane

    Vertex3D Local(const Vertex3D& p) const {
        const double dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
        const double along = dx * upx + dy * upy;
        return Vertex3D{dx * ux + dy * uy, along * cosine + dz * sine, -along * sine + dz * cosine};
    }
    // The height of the element's bottom above the origin's level at a plan point (its slope's rise there).
    double BottomRise(const Vertex3D& p) const {
        return ((p.x - origin.x) * upx + (p.y - origin.y) * upy) * sine / cosine;
    }
    // The plan point under the plane's point (u, v).
    Vertex3D Plan(const Vertex3D& p) const {
        return Vertex3D{origin.x + p.x * ux + p.y * cosine * upx, origin.y + p.x * uy + p.y * cosine * upy, 0};
    }
};

PlaneSystem PlaneSystemOf(const Element& target, double bottom, double top) {
    PlaneSystem system;
    system.origin = Vertex3D{0, 0, bottom};
    system.depth = top - bottom;
    const HostElemRecord r = target.RecordCopy();
    if (r.header.typeId != kElemRoof || r.roof.slopeAngle == 0)
        return system;
    const HostRoof& roof = r.roof;
    const double dx = roof.pivotEnd[0] - roof.pivotBegin[0], dy = roof.pivotEnd[1] - roof.pivotBegin[1];
    const double length = std::hypot(dx, dy);
    if (!(length > kPrismLevelTolerance) || !(std::cos(roof.slopeAngle) > kPrismLevelTolerance))
        return system;
    system.origin = Vertex3D{roof.pivotBegin[0], roof.pivotBegin[1], bottom};
    system.ux = dx / length;
    system.uy = dy / length;
    // The rising side: left of the pivot line, or right of it when the side flag is off.
    const double side = roof.sideFlag ? 1.0 : -1.0;
    system.upx = -system.uy * side;
    system.upy = system.ux * side;
    system.cosine = std::cos(roof.slopeAngle);
    system.sine = std::sin(roof.slopeAngle);
    system.depth = (top - bottom) * system.cosine;
    return system;
}

// The holes of a slab's or roof's outline filed by plan cells, so that a point is tried only against the holes
// whose box holds it. A point outside a hole's box is outside the hole for InsidePolygon: no edge crosses its
// level, or every crossing lies on one side of it (an even count); the box is widened by a margin that covers
// the rounding of a crossing. The cells are as wide as the first hole of some size; a hole that would cover too
// many cells, or that lies beyond the grid's reach, is tried for every point.
class HoleCells {
public:
    void Add(size_t hole, const std::vector<Vertex3D>& loop) {
        all_.push_back(hole);
        double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
        for (const Vertex3D& p : loop) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        bool known = !loop.empty();
        for (const Vertex3D& p : loop)
            known = known && std::fabs(p.x) <= kReach && std::fabs(p.y) <= kReach;
        if (!known) {
            everywhere_.push_back(hole);
            return;
        }
        const double margin = kMarginShare * (1 + std::max({std::fabs(minX), std::fabs(minY), maxX, maxY}));
        if (cell_ == 0 && std::max(maxX - minX, maxY - minY) > 0)
            cell_ = std::max(std::max(maxX - minX, maxY - minY), kMinCell);
        if (cell_ == 0) {
            everywhere_.push_back(hole);
            return;
        }
        const int64_t x0 = CellOf(minX - margin), x1 = CellOf(maxX + margin);
        const int64_t y0 = CellOf(minY - margin), y1 = CellOf(maxY + margin);
        if (x1 - x0 >= kMaxCellsPerHole || y1 - y0 >= kMaxCellsPerHole ||
            (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerHole) {
            everywhere_.push_back(hole);
            return;
        }
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                cells_[Key(x, y)].push_back(hole);
    }

    // Whether inside(hole) holds for a hole that may hold the point.
    template <class Inside>
    bool Any(const Vertex3D& p, Inside&& inside) const {
        if (cell_ == 0 || !(std::fabs(p.x) <= kReach && std::fabs(p.y) <= kReach))
            return std::any_of(all_.begin(), all_.end(), inside);
        if (std::any_of(everywhere_.begin(), everywhere_.end(), inside))
            return true;
        auto found = cells_.find(Key(CellOf(p.x), CellOf(p.y)));
        return found != cells_.end() && std::any_of(found->second.begin(), found->second.end(), inside);
    }

private:
    static constexpr double kReach = 1e12;         // farther out, a point is tried against every hole
    static constexpr double kMinCell = 1e-6;       // the narrowest cell (a cell count stays within 64 bits)
    static constexpr double kMarginShare = 1e-9;   // of a coordinate's size, widening a hole's box
    static constexpr int64_t kMaxCellsPerHole = 1024;

    int64_t CellOf(double v) const { return int64_t(std::floor(v / cell_)); }
    static uint64_t Key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }

    double cell_ = 0;
    std::unordered_map<uint64_t, std::vector<size_t>> cells_;
    std::vector<size_t> everywhere_;
    std::vector<size_t> all_;
};

// A target of subtractions: its element in the model, its contours so far with their holes by cell, and its
// body's heights. A cut body is built again once, at the end or when another link takes the element as its
// operator, from the contours and the heights of the last cut (buildZ0, buildZ1).
struct CutTarget {
    size_t element = 0;
    std::vector<std::vector<Vertex3D>> contours;
    HoleCells holes;
    double z0 = 0, z1 = 0;
    double buildZ0 = 0, buildZ1 = 0;
    bool stale = false;
};

void BuildCutBody(std::vector<Element3D>& model, CutTarget& target) {
    if (!target.stale)
        return;
    model[target.element].bodies.front() = PrismWithHoles(target.contours, target.buildZ0, target.buildZ1);
    target.stale = false;
}

// The lowest and highest vertex of PrismWithHoles(contours, z0, z1), found as they are found on its vertices.
void PrismHeights(const std::vector<std::vector<Vertex3D>>& contours, double& z0, double& z1) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const std::vector<Vertex3D>& contour : contours)
        if (!contour.empty())
            for (double z : {z0, z1}) {
                low = std::min(low, z);
                high = std::max(high, z);
            }
    z0 = low;
    z1 = high;
}

// The subtractions ('SSUB') of prisms from slabs and roofs: a prism that stands across the element's plane
// (upright in a slab or a flat roof, across a sloped roof's slope), passes through its whole thickness and lies
// inside the outline, clear of the holes, becomes a hole of the target's body, as the modeler cuts it. Other
// operations and shapes leave the target as it is. Links are taken in their order; the model's elements are
// found by GUID through a map, and a new hole is tried only against the holes near it.
void ApplySubtractions(const Project& project, std::vector<Element3D>& model, script::ScriptRuns& runs) {
    const HostCode subtract = MakeCode("SSUB");
    // GUID -> the model's elements of it, in the model's order.
    std::unordered_map<GuidBytes, std::vector<size_t>, GuidBytesHash> elementsOf;
    for (size_t k = 0; k < model.size(); ++k)
        elementsOf[GuidKey(model[k].guid)].push_back(k);
    const auto firstOf = [&](const HostGuid& guid, bool oneBody) -> const size_t* {
        auto found = elementsOf.find(GuidKey(guid));
        if (found == elementsOf.end())
            return nullptr;
        for (const size_t& k : found->second)
            if (!oneBody || model[k].bodies.size() == 1)
                return &k;
        return nullptr;
    };
    std::map<GuidBytes, CutTarget> cut;             // target GUID -> its state
    std::unordered_map<size_t, CutTarget*> cutAt;   // model element -> its state as a target
    for (const SolidLink& link : project.solidLinks) {
        if (link.kind != subtract)
            continue;
        const Element* target = project.FindElement(link.target);
        const Element* op = project.FindElement(link.op);
        if (!target || !op || target->deleted || op->deleted ||
            (target->Header().typeId != kElemSlab && target->Header().typeId != kElemRoof))
            continue;
        const size_t* targetElement = firstOf(link.target, true);
        if (!targetElement)
            continue;
        std::vector<Body3D> opBodies;
        if (const size_t* opElement = firstOf(link.op, false)) {
            // An operator cut before by another link is taken as it is cut.
            if (auto state = cutAt.find(*opElement); state != cutAt.end())
                BuildCutBody(model, *state->second);
            opBodies = model[*opElement].bodies;
        } else if (!script::PlacedPartBodies(project, *op, opBodies, &runs))
            continue;
        auto [entry, fresh] = cut.try_emplace(GuidKey(link.target));
        CutTarget& state = entry->second;
        std::vector<std::vector<Vertex3D>>& contours = state.contours;
        if (fresh) {
            state.element = *targetElement;
            cutAt[state.element] = &state;
            contours = Contours(*target);
            for (size_t k = 1; k < contours.size(); ++k)
                state.holes.Add(k, contours[k]);
            state.z0 = std::numeric_limits<double>::infinity();
            state.z1 = -state.z0;
            for (const Vertex3D& v : model[state.element].bodies.front().vertices) {
                state.z0 = std::min(state.z0, v.z);
                state.z1 = std::max(state.z1, v.z);
            }
        }
        if (contours.empty())
            continue;
        const double z0 = state.z0, z1 = state.z1;
        const PlaneSystem system = PlaneSystemOf(*target, z0, z1);
        bool changed = false;
        for (const Body3D& body : opBodies) {
            std::vector<Vertex3D> loop;
            double low = 0, high = 0;
            // An upright prism passes through the element where it reaches below its bottom and above its top
            // under each corner of its foot.
            bool through = UprightPrismFootprint(body, loop, low, high) &&
                           std::all_of(loop.begin(), loop.end(), [&](const Vertex3D& p) {
                               const double bottom = z0 + system.BottomRise(p);
                               return low <= bottom + kPrismLevelTolerance &&
                                      high >= bottom + (z1 - z0) - kPrismLevelTolerance;
                           });
            if (!through && system.sine != 0) {
                // A prism across a sloped roof's plane: upright in the plane's system, through its thickness.
                Body3D local = body;
                for (Vertex3D& v : local.vertices)
                    v = system.Local(v);
                through = UprightPrismFootprint(local, loop, low, high) && low <= kPrismLevelTolerance &&
                          high >= system.depth - kPrismLevelTolerance;
                if (through)
                    for (Vertex3D& p : loop)
                        p = system.Plan(p);
            }
            if (!through)
                continue;
            const bool clear = std::all_of(loop.begin(), loop.end(), [&](const Vertex3D& p) {
                return InsidePolygon(p, contours.front()) &&
                       !state.holes.Any(p, [&](size_t hole) { return InsidePolygon(p, contours[hole]); });
            });
            if (!clear)
                continue;
            for (Vertex3D& p : loop)
                p.z = 0;
            if (SignedArea(loop) > 0)
                std::reverse(loop.begin(), loop.end());
            state.holes.Add(contours.size(), loop);
            contours.push_back(std::move(loop));
            changed = true;
        }
        if (changed) {
            // The body is built once its cuts are known; its heights are those it will have.
            state.buildZ0 = z0;
            state.buildZ1 = z1;
            state.stale = true;
            PrismHeights(contours, state.z0, state.z1);
        }
    }
    for (auto& [guid, state] : cut)
        BuildCutBody(model, state);
}

} // namespace

std::vector<Element3D> BuildModel3D(const Project& project) {
    std::vector<Element3D> model;
    script::ScriptRuns runs;
    // The walls filed once for the joins that trim every wall's body.
    std::unique_ptr<JoinedWallOutlines> walls;
    if (project.ElementCount(kElemWall) > 0)
        walls = std::make_unique<JoinedWallOutlines>(project);
    for (int32_t type : project.view3D.shownTypes) {
        auto it = project.elements.find(type);
        if (it == project.elements.end())
            continue;
        for (const Element& e : it->second) {
            if (e.deleted)
                continue;
            if (!project.view3D.allStories &&
                (e.Header().story < project.view3D.firstStory || e.Header().story > project.view3D.lastStory))
                continue;
            std::vector<Body3D> partBodies;
            if (script::PlacedPartBodies(project, e, partBodies, &runs)) {
                model.push_back(Element3D{e.Header().guid, type, std::move(partBodies)});
                continue;
            }
            const HostElemRecord record = e.RecordCopy();
            if (type == kElemWall && HasCustomSection(record.wall)) {
                // A wall drawn from its own section: the section swept along the wall, its ends trimmed by its joins
                // as a plain wall's outline is.
                auto drawing = e.memo.slots.find(kMemoExtraOut);
                std::vector<SectionPolygon> section;
                std::vector<Body3D> sectionBodies;
                std::string error;
                SectionEndCuts cuts;
                if (drawing != e.memo.slots.end() && ReadWallSection(drawing->second, section, error) &&
                    SectionBodies(record.wall, section, StoryLevel(project, e.Header().story) + record.wall.bottom,
                                  sectionBodies, SectionCutsOf(walls.get(), e, cuts))) {
                    model.push_back(Element3D{e.Header().guid, type, std::move(sectionBodies)});
                    continue;
                }
            }
            if ((type == kElemBeam && HasCustomSection(record.beam)) ||
                (type == kElemColumn && HasCustomSection(record.column))) {
                // A beam or column drawn from its own section: the section swept along the beam or up the
                // column. A drawing that cannot be read leaves the element its box.
                auto drawing = e.memo.slots.find(kMemoExtraOut);
                std::vector<SectionPolygon> section;
                std::vector<Body3D> sectionBodies;
                std::string error;
                const double base = StoryLevel(project, e.Header().story);
                if (drawing != e.memo.slots.end() && ReadWallSection(drawing->second, section, error) &&
                    (type == kElemBeam ? BeamSectionBodies(record.beam, section, base, sectionBodies)
                                       : ColumnSectionBodies(record.column, section, base, sectionBodies))) {
                    model.push_back(Element3D{e.Header().guid, type, std::move(sectionBodies)});
                    continue;
                }
            }
            if (type == kElemWall) {
                // A slanted wall: its leaning section swept along it, its ends trimmed by its joins.
                std::vector<SectionPolygon> section;
                std::vector<Body3D> sectionBodies;
                SectionEndCuts cuts;
                if (SlantedSection(record.wall, section) &&
                    SectionBodies(record.wall, section, StoryLevel(project, e.Header().story) + record.wall.bottom,
                                  sectionBodies, SectionCutsOf(walls.get(), e, cuts))) {
                    model.push_back(Element3D{e.Header().guid, type, std::move(sectionBodies)});
                    continue;
                }
            }
            Body3D body;
            if (!BodyOf(project, walls.get(), e, body))
                continue;
            // The body is moved in (a list written in braces would copy it).
            Element3D& element = model.emplace_back(Element3D{e.Header().guid, type, {}});
            element.bodies.reserve(1);
            element.bodies.push_back(std::move(body));
        }
    }
    if (!project.solidLinks.empty())
        ApplySubtractions(project, model, runs);
    model.insert(model.end(), g_extra.begin(), g_extra.end());
    // The model is kept while the project stays as it is: without the room its list grew into.
    model.shrink_to_fit();
    return model;
}

void SetExtraModel3DElements(std::vector<Element3D> elements) {
    g_extra = std::move(elements);
    ++g_extraChanges;
}

void InstallModel3DServices(HostFunctionTable& table) {
    PutService<Model3DOpenFn>(table, kSlotModel3DOpen, Model3DOpen);
    PutService<Model3DCloseFn>(table, kSlotModel3DClose, Model3DClose);
    PutService<Model3DElementCountFn>(table, kSlotModel3DElementCount, Model3DElementCount);
    PutService<Model3DElementFn>(table, kSlotModel3DElement, Model3DElement);
    PutService<Model3DBodyFn>(table, kSlotModel3DBody, Model3DBody);
    PutService<Model3DPolygonFn>(table, kSlotModel3DPolygon, Model3DPolygon);
    PutService<Model3DEdgeFn>(table, kSlotModel3DEdge, Model3DEdge);
    PutService<Model3DVertexFn>(table, kSlotModel3DVertex, Model3DVertex);
    PutService<Model3DReleaseFn>(table, kSlotModel3DRelease, Model3DRelease);
    PutService<Get3DComponentFn>(table, kSlotGet3DComponent, Get3DComponent);
    PutService<Get3DComponentIdsFn>(table, kSlotGet3DComponentIds, Get3DComponentIds);
}

} // namespace host
