// libFuzzer target of the vector-image reader: any bytes are either refused (nothing kept) or read into point
// records whose polygon and contour numbers stay within what the image declared; nothing is read outside the
// bytes given.
#include "geometry/VectorImage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    geo::CXVectorImagePolys polys;
    bool read = polys.ReadFromBytes(data, size);
    if (!read && polys.GetPointCount() != 0)
        std::abort();
    for (int32_t k = 0; k < polys.GetPointCount(); ++k) {
        geo::VectorImagePoint p;
        if (!polys.GetPoint(k, p) || p.polygon < 0 || p.polygon >= polys.GetPolygonCounter() || p.contour < 0 ||
            !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.angle))
            std::abort();
    }
    return 0;
}
