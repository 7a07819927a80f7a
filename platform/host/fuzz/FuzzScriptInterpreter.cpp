// libFuzzer target of the script interpreter: any bytes, run as each section, either build bodies whose
// edges and polygons refer to what exists, or are refused with a line number; nothing crashes or hangs.
#include "host/Script.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace host::script;

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Variables vars;
    for (const char* name : {"A", "B", "ZZYZX", "EXX", "EXY", "EXZ", "WS", "DS", "YK_FILL_MAT", "YK_FILL_PEN"})
        vars[name] = Value{false, 1.0, {}};
    for (Section section : {Section::Body3D, Section::Drawing2D, Section::ValueList}) {
        ScriptResult r = RunScript(section, text, vars);
        if (!r.ok) {
            Check(r.bodies.empty(), "a refused script builds nothing");
            Check(r.error.text.rfind("line ", 0) == 0 || r.error.line == 0, "a refusal names its line");
            continue;
        }
        for (const host::Body3D& body : r.bodies) {
            for (const host::Edge3D& e : body.edges)
                Check(e.v1 >= 1 && e.v2 >= 1 && size_t(e.v1) <= body.vertices.size() &&
                          size_t(e.v2) <= body.vertices.size(),
                      "edges refer to vertices of the body");
            for (const auto& polygon : body.polygons)
                for (int32_t ref : polygon)
                    Check(ref == 0 || size_t(std::abs(ref)) <= body.edges.size(), "polygons refer to edges");
            (void)BodyVolume(body);
        }
    }
    return 0;
}
