// Writes a realistic IFC 2x2 STEP file of a chosen size for the STEP reader and writer benchmarks: a project
// with site, building and storeys; walls, slabs and columns with local placements and extruded solids; proxies
// with faceted breps; property sets with typed values; containment, aggregation and property relations.
//
//   edmkit_step_generate FILE [MEGABYTES=100] [--unconverted] [--later-schema] [--relations]
//
// --unconverted adds products an import does not convert (a virtual element in every storey, an annotation in
// no storey). --later-schema writes the file as modellers of a later IFC edition write one that names
// IFC2X2_FINAL (StepGenerator.h): a lenient read repairs or skips some of every element's instances.
// --relations connects the walls of a storey in a row and gives every slab a covering.
#include "StepGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    edmkit::bench::GeneratorOptions options;
    for (bool more = true; more && argc > 2;) {
        more = false;
        if (std::strcmp(argv[argc - 1], "--unconverted") == 0) {
            options.unconvertedProducts = more = true;
            --argc;
        } else if (std::strcmp(argv[argc - 1], "--later-schema") == 0) {
            options.laterSchema = more = true;
            --argc;
        } else if (std::strcmp(argv[argc - 1], "--relations") == 0) {
            options.relations = more = true;
            --argc;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [MEGABYTES=100] [--unconverted] [--later-schema] [--relations]\n", argv[0]);
        return 2;
    }
    double mb = argc > 2 ? std::atof(argv[2]) : 100.0;
    uint64_t bytes = 0;
    if (!edmkit::bench::GenerateIfcFile(argv[1], uint64_t(mb * 1e6), options, &bytes)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %.1f MB\n", argv[1], double(bytes) / 1e6);
    return 0;
}
