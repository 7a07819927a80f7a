// Writes a realistic IFC 2x2 STEP file of a chosen size for the STEP reader and writer benchmarks: a project
// with site, building and storeys; walls, slabs and columns with local placements and extruded solids; proxies
// with faceted breps; property sets with typed values; containment, aggregation and property relations.
//
//   edmkit_step_generate FILE [MEGABYTES=100] [--unconverted] [--later-schema] [--relations]
//
// --unconverted adds products an import does not convert (a virtual element in every storey, an annotation in
// no storey). --later-schema writes the file as modellers of a later IFC edition write one that names
// IFC2X2_FINAL (StepGenerator.h): a lenient read repairs or skips some of every element's instances.
// --relations connects the walls of a storey in a row and gives every slab a covering. --help (or -h) prints the
// usage; an unknown option, a third word or a size that is not a number above 0 is refused with exit code 2
// before anything is written.
#include "StepGenerator.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage = "usage: %s FILE [MEGABYTES=100] [--unconverted] [--later-schema] [--relations]\n";

// A size in megabytes as a whole word: a positive finite number.
bool ReadMegabytes(const char* word, double* megabytes) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(word, &end);
    if (end == word || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0.0)
        return false;
    *megabytes = value;
    return true;
}

// Refuses the command line with a line naming what is wrong and the usage; exit code 2.
int Refuse(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::fprintf(stderr, kUsage, program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    edmkit::bench::GeneratorOptions options;
    const char* file = nullptr;
    const char* size = nullptr;
    // Options may stand anywhere; "--" ends them (a file name that starts with '-' follows it).
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char* word = argv[k];
        if (!optionsEnded && word[0] == '-' && word[1] != '\0') {
            if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
                std::printf(kUsage, program);
                return 0;
            }
            if (std::strcmp(word, "--") == 0)
                optionsEnded = true;
            else if (std::strcmp(word, "--unconverted") == 0)
                options.unconvertedProducts = true;
            else if (std::strcmp(word, "--later-schema") == 0)
                options.laterSchema = true;
            else if (std::strcmp(word, "--relations") == 0)
                options.relations = true;
            else
                return Refuse(program, std::string("unknown option '") + word + "'");
        } else if (!file) {
            file = word;
        } else if (!size) {
            size = word;
        } else {
            return Refuse(program, std::string("unexpected argument '") + word + "'");
        }
    }
    if (!file)
        return Refuse(program, "no FILE given");
    double mb = 100.0;
    if (size && !ReadMegabytes(size, &mb))
        return Refuse(program, std::string("'") + size + "' is not a size in megabytes (a number above 0)");
    uint64_t bytes = 0;
    if (!edmkit::bench::GenerateIfcFile(file, uint64_t(mb * 1e6), options, &bytes)) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    std::printf("%s: %.1f MB\n", file, double(bytes) / 1e6);
    return 0;
}
