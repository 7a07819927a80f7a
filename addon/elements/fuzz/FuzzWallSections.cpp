// libFuzzer target of the section readers of a profiled or slanted wall's stored record: a flag byte, a side
// byte and the two side angles (doubles) lead the input, the rest is the wall's profile drawing. Any input gives
// sections of finite points with a material each, or none.
#include "elements/walls/CXWallItem.h"
#include "geometry/VectorImage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

constexpr size_t kLead = 2 + 2 * sizeof(double);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kLead)
        return 0;
    double angles[2];
    std::memcpy(angles, data + 2, sizeof angles);
    walls::CXWallItem item;
    item.params.height = 3.0;
    item.params.thickness = 0.3;
    item.params.faceLow = -0.15;
    item.params.flipped = data[1] & 1;
    const bool slanted = item.BuildSlantedSection(data[0], angles[0], angles[1]);
    Check(!slanted || item.polygons.GetCount() == 1, "a slanted wall has one section");
    geo::CXVectorImagePolys image;
    if (image.ReadFromBytes(data + kLead, size - kLead))
        item.ReadProfileImage(image);
    Check(item.polygons.GetCount() == item.polygonMaterials.GetCount(), "every section has its material");
    for (int32_t k = 0; k < item.polygons.GetCount(); ++k) {
        const geo::CurveEvaluator& section = item.polygons.At(k);
        Check(section.Points.GetCount() > 1, "a section has more than one point");
        for (int32_t j = 0; j < section.Points.GetCount(); ++j) {
            const Vec3& p = section.Points.At(j);
            Check(std::isfinite(p.x) && std::isfinite(p.y), "section points are finite");
        }
    }
    return 0;
}
