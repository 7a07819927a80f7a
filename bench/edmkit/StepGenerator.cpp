// Writes a realistic IFC 2x2 STEP file of a chosen size for the STEP reader and writer benchmarks: a project
// with site, building and storeys; walls, slabs and columns with local placements and extruded solids; proxies
// with faceted breps; property sets with typed values; containment, aggregation and property relations.
//
//   edmkit_step_generate FILE [MEGABYTES=100]
#include "StepGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [MEGABYTES=100]\n", argv[0]);
        return 2;
    }
    double mb = argc > 2 ? std::atof(argv[2]) : 100.0;
    uint64_t bytes = 0;
    if (!edmkit::bench::GenerateIfcFile(argv[1], uint64_t(mb * 1e6), &bytes)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %.1f MB\n", argv[1], double(bytes) / 1e6);
    return 0;
}
