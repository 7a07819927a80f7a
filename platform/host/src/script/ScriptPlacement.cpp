// Scripts of placed parts: the variables a part's script sees, the bodies of placed objects and lamps in
// the host's 3D model, and the measures of bodies.
#include "ScriptPlacement.h"

#include "host/Host.h"
#include "host/Script.h"
#include "hostkit/Library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

namespace host::script {

namespace {

constexpr int32_t kParamAngle = 3;
constexpr double kRadiansToDegrees = 57.29577951308232;

std::string Upper(const char* text, size_t max) {
    std::string s;
    for (size_t k = 0; k < max && text[k]; ++k)
        s += char(std::toupper(static_cast<unsigned char>(text[k])));
    return s;
}

std::string Narrow(const char16_t* text, size_t max) {
    std::string s;
    for (size_t k = 0; k < max && text[k]; ++k)
        s += text[k] < 0x80 ? char(text[k]) : '?';
    return s;
}

} // namespace

Variables VariablesOf(const std::vector<StoredParam>& params, double a, double b) {
    Variables vars;
    vars["A"] = Value{false, a, {}};
    vars["B"] = Value{false, b, {}};
    vars["ZZYZX"] = Value{false, 1.0, {}};
    for (const StoredParam& p : params) {
        if (p.item.arrayFlag != 0)
            continue;
        std::string name = Upper(p.item.name, sizeof p.item.name);
        if (name.empty())
            continue;
        if (p.item.type == hostkit::kParamText)
            vars[name] = Value{true, 0, Narrow(p.item.text, 256)};
        else if (p.item.type == kParamAngle)
            vars[name] = Value{false, p.item.number * kRadiansToDegrees, {}};
        else
            vars[name] = Value{false, p.item.number, {}};
    }
    return vars;
}

std::vector<StoredParam> MergeParams(const std::vector<StoredParam>& defaults, const std::vector<StoredParam>& own) {
    std::vector<StoredParam> merged = defaults;
    for (const StoredParam& p : own) {
        std::string name = Upper(p.item.name, sizeof p.item.name);
        auto it = std::find_if(merged.begin(), merged.end(), [&](const StoredParam& d) {
            return Upper(d.item.name, sizeof d.item.name) == name;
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
    for (const std::vector<int32_t>& polygon : body.polygons) {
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

bool PlacedPartBodies(const Project& project, const Element& e, std::vector<Body3D>& bodies) {
    int32_t type = e.record.header.typeId;
    if ((type != hostkit::kElemObject && type != hostkit::kElemLamp) || !Host::HasCurrent())
        return false;
    const hostkit::HostObject& o = type == hostkit::kElemObject ? e.record.object : e.record.lamp;
    const LibPart* part = std::as_const(Host::Current().Library()).Find(o.libIndex);
    if (!part)
        return false;
    const LibSection* section = part->Section(hostkit::MakeCode("3DSC"), 0);
    if (!section)
        return false;
    ScriptResult run = RunScript(Section::Body3D, section->bytes, VariablesOf(MergeParams(part->params, e.memo.params), o.a, o.b));
    if (!run.ok || run.bodies.empty())
        return false;
    const Story* story = project.FindStory(e.record.header.story);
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
