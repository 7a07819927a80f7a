// Host projects of a chosen number of elements for the whole-system benchmark: stories of rooms in a grid, each
// room with its walls, a door and a window in them, a column, a beam, a slab with a hole, a chair and a zone.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace scale {

// What the generator builds; the defaults are those of the benchmark.
struct ScaleProjectSpec {
    std::size_t elements = 1000;             // exact number of elements the project holds
    int stories = 4;                         // the rooms are spread evenly over this many stories
    std::filesystem::path library;           // the library folder holding the door, window, chair and zone stamp
};

// The project as the host's project file holds it (docs/host-project-format.md). Throws std::runtime_error when
// the library folder lacks one of the parts the rooms use.
nlohmann::json MakeScaleProject(const ScaleProjectSpec& spec);

// The number of elements of each type ("wall", "door", ...) in a project file's JSON.
std::map<std::string, std::size_t> CountElementsByType(const nlohmann::json& project);

}  // namespace scale
