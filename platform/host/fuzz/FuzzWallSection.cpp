// libFuzzer target of the reader of a profiled wall's section drawing: any bytes either give polygons whose
// contours have three points or more, all finite, or fail with one line and no polygon.
#include "HostFuzz.h"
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
    return 0;
}
