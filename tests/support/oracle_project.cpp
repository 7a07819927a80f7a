// Writes the host project of a seed for the round-trip oracle (OracleProject.h), through the host's own project
// reader and writer, or lists what the generator can make.
//
//   oracle_project --seed N -o PROJECT [--library FOLDER] [--keep I,J,...] [--order-seed M]
//                  [--describe]        also prints one line "number kind variant" per item the seed picks
//   oracle_project --variants          one line "kind variant" per variant the generator knows
#include "OracleProject.h"

#include "host/Project.h"
#include "host/ProjectFile.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: oracle_project --seed N -o PROJECT [--library FOLDER] [--keep I,J,...] [--order-seed M]\n"
                 "                      [--describe]\n"
                 "       oracle_project --variants\n");
    return 2;
}

uint64_t Number(const std::string& text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        throw std::invalid_argument("not a number: '" + text + "'");
    return value;
}

}  // namespace

int main(int argc, char** argv) try {
    oracle::OracleSpec spec;
    spec.library = IFC2X2_EXAMPLE_LIBRARY;
    std::string output;
    bool describe = false, seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--variants" && argc == 2) {
            for (const oracle::OracleItem& item : oracle::OracleVariants())
                std::printf("%s %s\n", item.kind.c_str(), item.variant.c_str());
            return 0;
        }
        if (option == "--describe") {
            describe = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--seed") {
            spec.seed = Number(value);
            seeded = true;
        } else if (option == "-o") {
            output = value;
        } else if (option == "--library") {
            spec.library = value;
        } else if (option == "--order-seed") {
            spec.orderSeed = Number(value);
        } else if (option == "--keep") {
            spec.keep.emplace();
            std::stringstream list(value);
            for (std::string number; std::getline(list, number, ',');)
                if (!number.empty())
                    spec.keep->insert(int(Number(number)));
        } else {
            return Usage();
        }
    }
    if (!seeded || output.empty())
        return Usage();

    oracle::OracleProject made = oracle::MakeOracleProject(spec);
    // The library is named relative to the project's folder, so that a kept project still finds it when the
    // source tree moves.
    const std::filesystem::path folder = std::filesystem::absolute(output).parent_path();
    made.project["libraries"] = {std::filesystem::absolute(spec.library).lexically_normal().lexically_relative(folder)
                                     .generic_string()};
    // The host reads the description as it reads any project file and writes the file itself: what the oracle
    // exports is a project the host could have saved.
    host::Project project;
    std::string error;
    if (!host::ProjectFromJsonText(made.project.dump(), output, project, error) ||
        !host::SaveProject(output, project, error)) {
        std::fprintf(stderr, "oracle_project: seed %llu: %s\n", static_cast<unsigned long long>(spec.seed),
                     error.c_str());
        return 1;
    }
    if (describe)
        for (const oracle::OracleItem& item : made.items)
            std::printf("%d %s %s\n", item.number, item.kind.c_str(), item.variant.c_str());
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "oracle_project: %s\n", e.what());
    return 1;
}
