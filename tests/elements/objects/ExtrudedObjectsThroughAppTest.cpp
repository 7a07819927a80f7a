// Elements whose bodies are extruded solids only, through the command line: the import gives each a host object
// with a generated extruded part that the host evaluates to the solid's volume at the solid's place, and the
// export of the imported project passes the checker.
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kSame = 0.001;      // host metres: what the round trip keeps
constexpr double kArcVolume = 0.02;  // relative: a round profile is evaluated as a polygon

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t CountOf(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

fs::path AppFixture(const char* name) {
    return fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "app" / "fixtures" / name;
}

class ExtrudedObjectsThroughAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("ifc2x2-extruded-objects-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    int Run(const std::string& arguments, std::string* report) {
        const fs::path out = folder_ / "report.txt";
        const int rc = RunCommand(std::string("'") + IFC2X2_APP + "' --home '" + (folder_ / "home").string() + "' " +
                                  arguments + " > '" + out.string() + "' 2>&1");
        if (report)
            *report = ReadText(out);
        return rc;
    }
    // The host's bodies of every object of the imported project, with the parts the import generated loaded.
    std::vector<host::Element3D> ImportedBodies(const fs::path& imported) {
        host::Host host;
        host.Files().SetRoot(folder_ / "home");
        host::Project project;
        std::string error;
        EXPECT_TRUE(host::LoadProject(imported, project, error)) << error;
        host.SetProject(std::move(project));
        host.SetProjectFile(fs::absolute(imported));
        host.LoadProjectLibraries(error);
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "home"))
            if (entry.is_directory() && entry.path().filename() == "DEFAULT_IFC_LIB")
                EXPECT_TRUE(host.Library().LoadFolder(entry.path(), error)) << error;
        return host::BuildModel3D(host.CurrentProject());
    }
    fs::path folder_;
};

} // namespace

TEST_F(ExtrudedObjectsThroughAppTest, ProxiesAndRoofBecomeObjectsOfTheirSolids) {
    const fs::path imported = folder_ / "imported.json";
    std::string report;
    ASSERT_EQ(Run("import '" + AppFixture("extruded-proxy-and-roof.ifc").string() + "' -o '" + imported.string() + "'",
                  &report),
              0)
        << report;
    EXPECT_NE(report.find("not converted to QV element: 0"), std::string::npos) << report;

    struct Case {
        const char* what;
        double volume, tolerance;
        host::Vertex3D min, max;
    } cases[] = {
        // A 2 x 1 block whose profile is moved off the axis, turned a quarter about z.
        {"upright proxy", 1.0, 1e-6, {2, 4, 0}, {3, 6, 0.5}},
        // Lying on its side: the tilt stays in the part, the host object stands upright.
        {"tilted proxy", 0.8, 1e-6, {10, -0.5, 0.8}, {12, 0.5, 1.2}},
        {"round proxy", M_PI * 0.25 * 0.25 * 2, kArcVolume, {7.75, 7.75, 0}, {8.25, 8.25, 2}},
        // The L-shaped roof slab.
        {"roof", 22 * 0.3, 1e-6, {0, 0, 3}, {6, 5, 3.3}},
    };
    std::vector<host::Element3D> elements = ImportedBodies(imported);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool found = false;
        for (const host::Element3D& element : elements) {
            host::Vertex3D min, max;
            if (!host::script::BodiesBox(element.bodies, min, max) || std::fabs(min.x - c.min.x) > kSame ||
                std::fabs(min.y - c.min.y) > kSame || std::fabs(min.z - c.min.z) > kSame)
                continue;
            found = true;
            EXPECT_NEAR(max.x, c.max.x, kSame);
            EXPECT_NEAR(max.y, c.max.y, kSame);
            EXPECT_NEAR(max.z, c.max.z, kSame);
            double volume = 0;
            for (const host::Body3D& body : element.bodies)
                volume += host::script::BodyVolume(body);
            EXPECT_NEAR(volume, c.volume, c.volume * c.tolerance);
        }
        EXPECT_TRUE(found) << "no body at the solid's place";
    }

    // Exported again, the objects go out as a roof and proxies, and the file passes the checker.
    const fs::path again = folder_ / "again.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    const std::string file = ReadText(again);
    EXPECT_EQ(CountOf(file, "=IFCROOF\\("), 1u);
    EXPECT_EQ(CountOf(file, "=IFCBUILDINGELEMENTPROXY\\("), 3u);
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
}
