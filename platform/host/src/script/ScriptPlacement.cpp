// Scripts of placed parts: the variables a part's script sees, the bodies of placed objects, lamps, doors and
// windows in the host's 3D model, and the measures of bodies.
#include "ScriptPlacement.h"

#include "host/Host.h"
#include "host/Script.h"
#include "hostkit/Library.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace host::script {

namespace {

constexpr int32_t kParamAngle = 3;
constexpr double kRadiansToDegrees = 57.29577951308232;

std::string Upper(std::string_view text) {
    std::string s;
    for (char c : text)
        s += char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Narrow(std::u16string_view text) {
    std::string s;
    for (char16_t c : text)
        s += c < 0x80 ? char(c) : '?';
    return s;
}

} // namespace

Variables VariablesOf(const std::vector<StoredParam>& params, double a, double b) {
    Variables vars;
    vars["A"] = Value{false, a, {}};
    vars["B"] = Value{false, b, {}};
    vars["ZZYZX"] = Value{false, 1.0, {}};
    for (const StoredParam& p : params) {
        std::string name = Upper(p.Name());
        if (name.empty())
            continue;
        if (p.ArrayFlag() != 0) {
            // An array of numbers is seen by its cells; one of texts is not seen.
            const std::string_view bytes = p.arrayBytes.view();
            const size_t cells = size_t(std::max(p.Rows(), 0)) * size_t(std::max(p.Columns(), 0));
            if (p.Type() == hostkit::kParamText || cells == 0 || bytes.size() != cells * sizeof(double))
                continue;
            std::vector<double> values(cells);
            std::memcpy(values.data(), bytes.data(), bytes.size());
            if (p.Type() == kParamAngle)
                for (double& cell : values)
                    cell *= kRadiansToDegrees;
            vars[name] = Value::Array(std::move(values), p.Columns());
            continue;
        }
        if (p.Type() == hostkit::kParamText)
            vars[name] = Value{true, 0, Narrow(p.Text())};
        else if (p.Type() == kParamAngle)
            vars[name] = Value{false, p.Number() * kRadiansToDegrees, {}};
        else
            vars[name] = Value{false, p.Number(), {}};
    }
    return vars;
}

std::vector<StoredParam> MergeParams(const std::vector<StoredParam>& defaults, const std::vector<StoredParam>& own) {
    std::vector<StoredParam> merged = defaults;
    for (const StoredParam& p : own) {
        std::string name = Upper(p.Name());
        auto it = std::find_if(merged.begin(), merged.end(), [&](const StoredParam& d) {
            return Upper(d.Name()) == name;
        });
        if (it != merged.end())
            *it = p;
        else
            merged.push_back(p);
    }
    return merged;
}

double BodyVolume(const Body3D& body) {
    double volume = 0;
    for (std::span<const int32_t> polygon : body.polygons) {
        std::vector<Vertex3D> loop;
        auto flush = [&]() {
            for (size_t k = 1; k + 1 < loop.size(); ++k) {
                const Vertex3D &p = loop[0], &q = loop[k], &r = loop[k + 1];
                volume += p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) + p.z * (q.x * r.y - q.y * r.x);
            }
            loop.clear();
        };
        for (int32_t ref : polygon) {
            if (ref == 0) {
                flush();
                continue;
            }
            size_t e = size_t(std::abs(ref) - 1);
            if (e >= body.edges.size())
                continue;
            int32_t v = ref > 0 ? body.edges[e].v1 : body.edges[e].v2;
            if (v >= 1 && size_t(v) <= body.vertices.size())
                loop.push_back(body.vertices[size_t(v - 1)]);
        }
        flush();
    }
    return volume / 6;
}

bool BodiesBox(const std::vector<Body3D>& bodies, Vertex3D& min, Vertex3D& max) {
    double inf = std::numeric_limits<double>::infinity();
    min = Vertex3D{inf, inf, inf};
    max = Vertex3D{-inf, -inf, -inf};
    bool any = false;
    for (const Body3D& body : bodies)
        for (const Vertex3D& v : body.vertices) {
            min = Vertex3D{std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
            max = Vertex3D{std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
            any = true;
        }
    return any;
}

namespace {

struct Plan {
    double x = 0, y = 0;
};

// Where a door or window stands in its wall: its part's local system in the model. The part's x runs along the
// wall, its y up from the sill and its z across the wall, from the face the filling opens to into the wall; the
// origin lies in the middle of the opening's width, the reveal depth in from that face. The system is
// right-handed; a mirrored filling turns its x round, and its bodies are mirrored with it.
struct FillingSystem {
    double origin[3] = {0, 0, 0};
    double x[2] = {1, 0}, z[2] = {0, 1};
    bool mirrored = false;
};

bool FillingSystemOf(const Project& project, const hostkit::HostOpening& o, FillingSystem& system) {
    const Element* owner = project.FindElement(o.ownerGuid);
    if (!owner || owner->Header().typeId != hostkit::kElemWall)
        return false;
    const hostkit::HostWall w = owner->BodyPart<hostkit::HostWall>();
    const Plan a{w.begin[0], w.begin[1]}, b{w.end[0], w.end[1]};
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (!(chord > 0) || !std::isfinite(o.centerPosition) || !std::isfinite(o.sill))
        return false;
    // The point of the reference line at the opening's centre and the wall's direction there.
    Plan p, u;
    if (w.arcAngle == 0) {
        u = Plan{(b.x - a.x) / chord, (b.y - a.y) / chord};
        p = Plan{a.x + u.x * o.centerPosition, a.y + u.y * o.centerPosition};
    } else {
        const double t = std::tan(w.arcAngle / 2);
        if (t == 0 || !std::isfinite(t))
            return false;
        const Plan c{(a.x + b.x - (b.y - a.y) / t) / 2, (a.y + b.y + (b.x - a.x) / t) / 2};
        const double r = std::hypot(a.x - c.x, a.y - c.y), turn = w.arcAngle > 0 ? 1.0 : -1.0;
        const double angle = std::atan2(a.y - c.y, a.x - c.x) + turn * o.centerPosition / r;
        p = Plan{c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
        u = Plan{-turn * std::sin(angle), turn * std::cos(angle)};
    }
    const Plan left{-u.y, u.x};
    // The faces across the reference line (left positive), as the wall's body has them.
    double low = -w.thickness / 2, high = w.thickness / 2;
    if (w.refLine == 0) {
        low = w.refOffset - w.thickness;
        high = w.refOffset;
    } else if (w.refLine == 2) {
        low = -w.refOffset;
        high = w.thickness - w.refOffset;
    }
    const double reveal = std::clamp(o.frame[0], 0.0, std::max(0.0, w.thickness));
    const bool openingSide = o.orientation[1] != 0;
    // From the right-hand face leftwards into the wall, or from the left-hand face rightwards.
    const double across = openingSide ? low + reveal : high - reveal;
    const double zSign = openingSide ? 1.0 : -1.0;
    system.z[0] = left.x * zSign, system.z[1] = left.y * zSign;
    // x = y × z with y up: the right-handed system.
    system.x[0] = -system.z[1], system.x[1] = system.z[0];
    system.mirrored = o.orientation[0] != o.orientation[1];
    if (system.mirrored)
        system.x[0] = -system.x[0], system.x[1] = -system.x[1];
    const Story* story = project.FindStory(owner->Header().story);
    system.origin[0] = p.x + left.x * across;
    system.origin[1] = p.y + left.y * across;
    system.origin[2] = (story ? story->level : 0.0) + w.bottom + o.sill;
    return true;
}

// Turns a body inside out: every loop of every polygon runs the other way (its edge references reversed and
// negated), and the polygons on the two sides of each edge change places.
void ReverseOrientation(Body3D& body) {
    for (std::span<int32_t> polygon : body.polygons) {
        auto begin = polygon.begin();
        while (begin != polygon.end()) {
            auto end = std::find(begin, polygon.end(), 0);
            std::reverse(begin, end);
            for (auto it = begin; it != end; ++it)
                *it = -*it;
            begin = end == polygon.end() ? end : end + 1;
        }
    }
    for (Edge3D& edge : body.edges)
        std::swap(edge.left, edge.right);
}

// The run of a script, kept by `runs` when there is one (its bodies are then copied, as the run stays kept).
ScriptResult RunOnce(std::string_view text, const Variables& variables, ScriptRuns* runs) {
    if (!runs)
        return RunScript(Section::Body3D, text, variables);
    const ScriptResult& kept = runs->Run(text, variables);
    if (!kept.ok || kept.bodies.empty())
        return ScriptResult{};
    ScriptResult run;
    run.ok = true;
    run.bodies = kept.bodies;
    return run;
}

// The bodies of a door or window, placed in its wall; A and B of its script are the opening's width and height.
bool FillingBodies(const Project& project, const Element& e, std::vector<Body3D>& bodies, ScriptRuns* runs) {
    const hostkit::HostOpening o = e.BodyPart<hostkit::HostOpening>();
    FillingSystem system;
    if (!FillingSystemOf(project, o, system))
        return false;
    const LibPart* part = std::as_const(Host::Current().Library()).Find(o.libIndex);
    const LibSection* section = part ? part->Section(hostkit::MakeCode("3DSC"), 0) : nullptr;
    if (!section)
        return false;
    Variables vars = VariablesOf(MergeParams(part->params, e.memo.params), o.width, o.height);
    vars["A"] = Value{false, o.width, {}};
    vars["B"] = Value{false, o.height, {}};
    ScriptResult run = RunOnce(section->bytes, vars, runs);
    if (!run.ok || run.bodies.empty())
        return false;
    for (Body3D& body : run.bodies) {
        for (Vertex3D& v : body.vertices)
            v = Vertex3D{system.origin[0] + system.x[0] * v.x + system.z[0] * v.z,
                         system.origin[1] + system.x[1] * v.x + system.z[1] * v.z, system.origin[2] + v.y};
        if (system.mirrored)
            ReverseOrientation(body);
        bodies.push_back(std::move(body));
    }
    return true;
}

} // namespace

bool PlacedPartBodies(const Project& project, const Element& e, std::vector<Body3D>& bodies, ScriptRuns* runs) {
    int32_t type = e.Header().typeId;
    if (!Host::HasCurrent())
        return false;
    if (type == hostkit::kElemDoor || type == hostkit::kElemWindow)
        return FillingBodies(project, e, bodies, runs);
    if (type != hostkit::kElemObject && type != hostkit::kElemLamp)
        return false;
    const hostkit::HostObject o = e.BodyPart<hostkit::HostObject>();
    const LibPart* part = std::as_const(Host::Current().Library()).Find(o.libIndex);
    if (!part)
        return false;
    const LibSection* section = part->Section(hostkit::MakeCode("3DSC"), 0);
    if (!section)
        return false;
    ScriptResult run =
        RunOnce(section->bytes, VariablesOf(MergeParams(part->params, e.memo.params), o.a, o.b), runs);
    if (!run.ok || run.bodies.empty())
        return false;
    const Story* story = project.FindStory(e.Header().story);
    double c = std::cos(o.angle), s = std::sin(o.angle);
    double z0 = (story ? story->level : 0.0) + o.level;
    for (Body3D& body : run.bodies) {
        for (Vertex3D& v : body.vertices) {
            double x = o.mirror ? -v.x : v.x;
            v = Vertex3D{o.position[0] + c * x - s * v.y, o.position[1] + s * x + c * v.y, z0 + v.z};
        }
        if (o.mirror)
            for (Edge3D& edge : body.edges)
                std::swap(edge.v1, edge.v2);
        bodies.push_back(std::move(body));
    }
    return true;
}

} // namespace host::script
