// The example house's project without its elements, for tests that draw their own elements on its stories.
#pragma once

#include "support/CommandLine.h"

#include <filesystem>
#include <nlohmann/json.hpp>

// The example house's project without its elements, selection and links: its stories and settings, and the
// example library or none.
inline nlohmann::json EmptyHouseProject(bool withLibrary) {
    const std::filesystem::path examples(HOST_EXAMPLES_DIR);
    nlohmann::json project = nlohmann::json::parse(test_support::ReadText(examples / "house.json"));
    project["elements"] = nlohmann::json::array();
    project["selection"] = nlohmann::json::array();
    project["links"] = nlohmann::json::array();
    project["libraries"] =
        withLibrary ? nlohmann::json::array({(examples / "library").string()}) : nlohmann::json::array();
    return project;
}
