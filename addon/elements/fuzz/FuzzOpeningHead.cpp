// libFuzzer target of the reader of opening-head blocks in a wall part's stored 3D script: any text gives one
// head after another, each moving the reading position on within the text, or a failure; a head read has a
// depth that is not negative.
#include "elements/walls/CXOpening.h"
#include "elements/walls/WallConstants.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size); // the stored section, terminated
    CXPagedArray<walls::OpeningHeadParam> params;
    for (const char* name : {"A", "B", "ZZYZX"}) {
        walls::OpeningHeadParam p;
        p.name = name;
        p.type = walls::kParamLength;
        p.value = 2.0;
        params.Push(p);
    }
    CXPagedArray<Vec3> wallPoints;
    wallPoints.Push(Vec3(0, 0, 0));
    wallPoints.Push(Vec3(4, 0.3, 2.7));
    uint32_t scan = 0;
    for (int heads = 0; heads <= int(size); ++heads) {
        walls::CXOpening opening;
        const uint32_t before = scan;
        if (!opening.ReadOpeningHead(text.c_str(), scan, params, wallPoints, nullptr)) {
            Check(!opening.isValid, "a rejected head leaves the opening unusable");
            break;
        }
        Check(scan > before && scan <= text.size(), "each head moves the position on within the text");
        Check(opening.isValid && !(opening.params.depth < 0), "a head read has a depth that is not negative");
    }
    return 0;
}
