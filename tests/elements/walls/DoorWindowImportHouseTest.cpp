// The house through the command line's export and import: every door and window comes back as a host door or
// window in the wall that stands where its wall stood, with the same width, height, place along the wall and
// sill within a millimetre. Doors and windows come with their walls, so the test needs the wall import.
#include "elements/ConverterTable.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kSame = 0.001; // host metres the round trip keeps

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Coordinate(const json& element, const char* key, int k) {
    return element.contains(key) ? element[key][k].get<double>() : 0.0;
}

bool SameLine(const json& a, const json& b) {
    for (const char* key : {"begin", "end"})
        for (int k = 0; k < 2; ++k)
            if (std::abs(Coordinate(a, key, k) - Coordinate(b, key, k)) > kSame)
                return false;
    return a.value("story", 0) == b.value("story", 0);
}

const json* FindByGuid(const json& project, const std::string& guid) {
    for (const json& e : project["elements"])
        if (e.value("guid", "") == guid)
            return &e;
    return nullptr;
}

TEST(DoorWindowImportHouse, DoorsAndWindowsComeBackInTheirWallsWithTheirSizes) {
    if (!elements::Converters().Importer(services::ImporterKind::Wall))
        GTEST_SKIP() << "this build imports no walls, and doors and windows come with their walls";
    const fs::path folder = fs::temp_directory_path() / ("ifc2x2-house-doors-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string app = std::string("'") + IFC2X2_APP + "' --home '" + (folder / "home").string() + "' ";
    const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    ASSERT_EQ(RunCommand(app + "export '" + house.string() + "' -o '" + (folder / "house.ifc").string() + "' > /dev/null 2>&1"),
              0);
    ASSERT_EQ(RunCommand(app + "import '" + (folder / "house.ifc").string() + "' -o '" +
                  (folder / "imported.json").string() + "' > '" + (folder / "import.txt").string() + "' 2>&1"),
              0);
    const json original = json::parse(ReadText(house));
    const json back = json::parse(ReadText(folder / "imported.json"));
    int compared = 0;
    for (const json& before : original["elements"]) {
        const std::string type = before.value("type", "");
        if (type != "door" && type != "window")
            continue;
        SCOPED_TRACE(before["guid"].get<std::string>());
        const json* wallBefore = FindByGuid(original, before.value("ownerGuid", ""));
        ASSERT_NE(wallBefore, nullptr);
        const json* after = nullptr;
        for (const json& e : back["elements"]) {
            if (e.value("type", "") != type)
                continue;
            const json* wallAfter = FindByGuid(back, e.value("ownerGuid", ""));
            if (wallAfter && SameLine(*wallBefore, *wallAfter) &&
                std::abs(e.value("centerPosition", 0.0) - before.value("centerPosition", 0.0)) <= kSame)
                after = &e;
        }
        ASSERT_NE(after, nullptr) << ReadText(folder / "import.txt");
        for (const char* size : {"width", "height", "sill"})
            EXPECT_NEAR(after->value(size, 0.0), before.value(size, 0.0), kSame) << size;
        ++compared;
    }
    EXPECT_EQ(compared, 7);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
