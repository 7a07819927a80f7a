// Host projects made from a seed for the round-trip oracle: a seed picks the stories and a list of items (a wall
// of some form with its fillings, a junction of walls, a slab with a hole, a roof, a zone of some outline, library
// parts, groups, ...), each item drawn in a cell of its own from a seed of its own, so that any subset of the items
// can be made again alike when a failing project is shrunk. The current story and the selection (each item whole or
// not at all) come from seeds of their own too, for the export filters.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace oracle {

struct OracleSpec {
    uint64_t seed = 1;
    std::filesystem::path library;       // the example library (the parts the items place)
    std::optional<std::set<int>> keep;   // the items to make (by number from 0); all when unset
    uint64_t orderSeed = 0;              // 0: elements in drawing order; else the elements shuffled by this seed
};

// One item of a generated project: its number, kind and variant ("wall curved", "zone L-shaped", ...).
struct OracleItem {
    int number = 0;
    std::string kind;
    std::string variant;
};

struct OracleProject {
    nlohmann::json project;             // the project as its file holds it (docs/host-project-format.md)
    std::vector<OracleItem> items;      // every item the seed picks, kept or not
};

// Throws std::runtime_error when the library lacks one of the parts the items place.
OracleProject MakeOracleProject(const OracleSpec& spec);

// Every kind and variant the generator can make, in the order the coverage table lists them.
std::vector<OracleItem> OracleVariants();

}  // namespace oracle
