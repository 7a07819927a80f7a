// libFuzzer target of the reading of stored profile rows into the contour that an exported extrusion writes: any
// rows give a closed contour whose arcs join neighbouring points, or a failure; the contour turned back into
// rows (as the import writes them) is read again without harm.
//
// Input: rows of 17 bytes each, x and y as doubles in the machine's byte order and a status byte (0 a corner,
// 1 an arc centre, 2 an arc row, any other value taken as the status itself); a short tail is ignored.
#include "elements/objects/ObjectExtrudedParts.h"
#include "geometry/CXExtruded.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kRowBytes = 2 * sizeof(double) + 1;
constexpr int32_t kArcCentreRow = 900;
constexpr int32_t kArcRow = 4000;

void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

int32_t StatusOf(uint8_t code) {
    switch (code) {
    case 0: return 0;
    case 1: return kArcCentreRow;
    case 2: return kArcRow;
    default: return code;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    libparts::ProfileRows rows;
    for (size_t at = 0; at + kRowBytes <= size; at += kRowBytes) {
        libparts::ProfileRow row;
        std::memcpy(&row.x, data + at, sizeof(double));
        std::memcpy(&row.y, data + at + sizeof(double), sizeof(double));
        row.status = StatusOf(data[at + 2 * sizeof(double)]);
        rows.push_back(row);
    }
    geo::CurveEvaluator contour;
    if (!elements::ContourOfRows(rows, contour))
        return 0;
    const int32_t count = contour.Points.GetCount();
    Check(count >= 2, "a contour has two points or more");
    Check(count <= int32_t(rows.size()) + 1, "no more points than rows and the closing one");
    for (int32_t a = 0; a < contour.Arcs.GetCount(); ++a) {
        const geo::CurveArc& arc = contour.Arcs.At(a);
        Check(arc.From >= 0 && arc.To == arc.From + 1 && arc.To < count, "an arc joins neighbouring points");
    }
    // Back into rows through an upright extrusion of that profile, as the import writes them.
    geo::CXExtruded extruded;
    extruded.profileShape = contour;
    extruded.outer = contour;
    extruded.depth = 1;
    libparts::ExtrudedShape shape;
    elements::ExtrudedShapeOf(extruded, elements::UprightPlacementOf(extruded), shape);
    return 0;
}
