// libFuzzer target of the readers of stored extruded-part scripts and parameter rows: any text gives cut
// planes with unit normals or none, and any rows give a profile whose loops have more than two points, or a
// failure; nothing is read beyond the input.
#include "libparts/ExtrudedInstance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size); // the stored section, terminated
    std::vector<libparts::ExtrusionCutPlane> planes;
    Check(libparts::ReadCutPlanesFromScript(text.c_str(), planes), "the script reader keeps what it read");
    for (const libparts::ExtrusionCutPlane& p : planes)
        Check(!std::isfinite(p.normal.Length()) || std::fabs(p.normal.Length() - 1) < 1e-9, "unit normals");

    libparts::ProfileRows scriptOutline;
    std::vector<libparts::ProfileRows> scriptHoles;
    if (libparts::ReadProfileFromScript(text.c_str(), scriptOutline, scriptHoles))
        Check(scriptOutline.size() > 2, "a script profile has more than two rows");
    std::vector<libparts::ProfileRows> subProfiles, subHoles;
    if (libparts::ReadSubProfilesFromScript(text.c_str(), subProfiles, subHoles))
        for (const libparts::ProfileRows& part : subProfiles)
            Check(part.size() > 2, "a part of a composite profile has more than two rows");
    const int32_t kind = libparts::ProfileKindOfIfcSection(text.c_str());
    Check(kind == libparts::kProfileNone || kind == libparts::kProfileRectangle || kind == libparts::kProfileCircle ||
              kind == libparts::kProfileArbitrary || kind == libparts::kProfileComposite,
          "a made part names one of its four profiles");
    const int32_t oneTransform = libparts::OneTransformProfileKind(text.c_str());
    Check(oneTransform == libparts::kProfileNone || oneTransform == libparts::kProfileI ||
              oneTransform == libparts::kProfileRectangle || oneTransform == libparts::kProfileCircle ||
              oneTransform == libparts::kProfileArbitrary,
          "a one-transform part names one of its four profiles");
    std::vector<libparts::ExtrusionCutPolygon> polygons;
    libparts::ReadCutPolygonsFromScript(text.c_str(), polygons);
    for (const libparts::ExtrusionCutPolygon& p : polygons)
        Check(p.rows.size() > 2, "a cut polygon has more than two rows");
    // The same polygons given in element terms through a turned frame: one per polygon read, unit directions.
    libparts::ExtrudedShape shape;
    shape.objectX = Vec3{0.8, 0, -0.6};
    shape.objectZ = Vec3{0.6, 0, 0.8};
    shape.axis = Vec3{0, 1, 0};
    if (libparts::ReadScriptCutPolygons(text.c_str(), shape)) {
        Check(shape.cutPolygons.size() == polygons.size(), "every polygon read is given in element terms");
        for (const libparts::ExtrusionCutPolygon& p : shape.cutPolygons)
            Check(!std::isfinite(p.direction.Length()) || std::fabs(p.direction.Length() - 1) < 1e-9,
                  "unit directions");
    }

    // The same bytes as rows of (x, y, status) values.
    libparts::ProfileRows rows;
    for (size_t at = 0; at + 3 * sizeof(int16_t) <= size && rows.size() < 64; at += 3 * sizeof(int16_t)) {
        int16_t v[3];
        std::memcpy(v, data + at, sizeof v);
        rows.push_back(libparts::ProfileRow{double(v[0]), double(v[1]), int32_t(v[2])});
    }
    libparts::ProfileRows outline;
    std::vector<libparts::ProfileRows> holes;
    if (libparts::ReadProfileFromRows(rows, outline, holes))
        Check(outline.size() > 2, "a profile has more than two rows");
    return 0;
}
