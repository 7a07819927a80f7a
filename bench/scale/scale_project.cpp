// Writes a host project of N elements for the whole-system benchmark, or counts a project's elements by type.
//
//   scale_project N -o PROJECT [--stories K] [--library FOLDER]
//   scale_project --count PROJECT          one line "type count" per element type, in name order
#include "ScaleProject.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: scale_project N -o PROJECT [--stories K] [--library FOLDER]\n"
                 "       scale_project --count PROJECT\n");
    return 2;
}

int Count(const char* file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scale_project: cannot read %s\n", file);
        return 1;
    }
    for (const auto& [type, count] : scale::CountElementsByType(nlohmann::json::parse(in)))
        std::printf("%s %zu\n", type.c_str(), count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc == 3 && std::string(argv[1]) == "--count")
        return Count(argv[2]);
    if (argc < 2)
        return Usage();
    scale::ScaleProjectSpec spec;
    spec.library = IFC2X2_EXAMPLE_LIBRARY;
    char* end = nullptr;
    spec.elements = std::strtoull(argv[1], &end, 10);
    if (*end != '\0' || spec.elements == 0)
        return Usage();
    std::string output;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "-o")
            output = argv[i + 1];
        else if (option == "--stories")
            spec.stories = std::atoi(argv[i + 1]);
        else if (option == "--library")
            spec.library = argv[i + 1];
        else
            return Usage();
    }
    if (output.empty() || argc % 2 != 0)
        return Usage();
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << scale::MakeScaleProject(spec).dump(1) << '\n';
    if (!out.flush()) {
        std::fprintf(stderr, "scale_project: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "scale_project: %s\n", e.what());
    return 1;
}
