// libFuzzer target of the reader of a section drawing (a profiled wall's, a custom-section beam's or column's):
// any bytes either give polygons whose contours have three points or more, all finite, or fail with one line
// and no polygon; the polygons read sweep into closed bodies along a beam and up a column.
#include "HostFuzz.h"
#include "host/MemberSection.h"
#include "host/WallSection.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using hostfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string image(reinterpret_cast<const char*>(data), size);
    std::vector<host::SectionPolygon> polygons;
    std::string error;
    if (!host::ReadWallSection(image, polygons, error)) {
        Check(polygons.empty(), "a refused drawing gives no polygon");
        Check(!error.empty() && error.find('\n') == std::string::npos, "a refusal is one line");
        return 0;
    }
    Check(!polygons.empty(), "a read drawing has a polygon");
    for (const host::SectionPolygon& polygon : polygons) {
        Check(!polygon.contours.empty(), "a polygon has a contour");
        for (const auto& contour : polygon.contours) {
            Check(contour.size() >= 3, "a contour has three points");
            for (const host::SectionPoint& p : contour)
                Check(std::isfinite(p.x) && std::isfinite(p.y), "points are finite");
        }
    }
    hostkit::HostElemRecord record{};
    hostkit::HostBeam& beam = record.beam;
    beam.end[0] = 3;
    beam.end[1] = 4;
    beam.slantAngle = 0.3;
    hostkit::HostColumn column{};
    column.height = 3;
    column.angle = 0.5;
    std::vector<host::Body3D> bodies;
    for (int member = 0; member < 2; ++member) {
        const bool swept = member == 0 ? host::BeamSectionBodies(beam, polygons, 0, bodies)
                                       : host::ColumnSectionBodies(column, polygons, 0, bodies);
        Check(swept && bodies.size() == polygons.size(), "a read drawing sweeps into one body per polygon");
        for (const host::Body3D& body : bodies)
            for (const host::Edge3D& edge : body.edges)
                Check(edge.left != 0 && edge.right != 0, "a swept body is closed");
    }
    return 0;
}
