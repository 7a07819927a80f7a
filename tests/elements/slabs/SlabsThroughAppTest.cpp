// Slabs and roofs through the command line: the example house's slabs (one with two holes) and roofs are
// exported as IfcSlab FLOOR and ROOF with the holes as opening elements voiding their slab, and the file passes
// the checker; the import gives back host slabs and roofs with the same polygons, levels and thicknesses, and a
// second import of the file into that project creates nothing. A hand-written file takes every import road; another
// has the layer-set offsets of slabs checked against their bodies.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using nlohmann::json;

constexpr double kSame = 0.001; // host metres and radians: what the round trip keeps
constexpr const char* kHoledSlab = "A1000000-";

int CountMatches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

std::vector<const json*> OfType(const json& project, const char* type) {
    std::vector<const json*> out;
    for (const json& e : project["elements"])
        if (e["type"] == type)
            out.push_back(&e);
    return out;
}

// The plan points of a polygon memo (contours in order).
std::vector<std::pair<double, double>> Coords(const json& e) {
    std::vector<std::pair<double, double>> out;
    for (const json& p : e["memo"]["coords"])
        out.emplace_back(p[0].get<double>(), p[1].get<double>());
    return out;
}

// The contours of a polygon memo, each as its corners (its closing point dropped).
std::vector<std::vector<std::pair<double, double>>> Contours(const json& e) {
    const auto points = Coords(e);
    std::vector<std::vector<std::pair<double, double>>> out;
    size_t first = 0;
    for (const json& end : e["memo"]["ends"]) {
        const size_t last = std::min(points.size(), size_t(end.get<int>()));
        if (last <= first)
            break;
        out.emplace_back(points.begin() + long(first), points.begin() + long(last) - 1);
        first = last;
    }
    return out;
}

bool SameCorners(const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& p : a) {
        bool found = false;
        for (const auto& q : b)
            found = found || (std::abs(p.first - q.first) <= kSame && std::abs(p.second - q.second) <= kSame);
        if (!found)
            return false;
    }
    return true;
}

// The same outlines and holes, in order, each up to the corner it starts at and its sense.
bool SamePolygon(const json& a, const json& b) {
    const auto ca = Contours(a), cb = Contours(b);
    if (ca.size() != cb.size())
        return false;
    for (size_t k = 0; k < ca.size(); ++k)
        if (!SameCorners(ca[k], cb[k]))
            return false;
    return true;
}

class SlabsThroughAppTest : public test_support::AppSuiteFolderTest<SlabsThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-slabs-");
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        exported_ = Run("export '" + house.string() + "' -o '" + Path("house.ifc") + "'") == 0;
        imported_ = exported_ && Run("import '" + Path("house.ifc") + "' -o '" + Path("imported.json") + "'") == 0;
        importedTwice_ = imported_ && Run("import '" + Path("house.ifc") + "' '" + Path("imported.json") + "' -o '" +
                                          Path("twice.json") + "'") == 0;
        const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" / "slabs.ifc";
        fixtureImported_ = Run("import '" + fixture.string() + "' -o '" + Path("slabs.json") + "'", "slabs.log") == 0;
        layersImported_ = Run("import '" + LayersFixture().string() + "' -o '" + Path("layers.json") + "'",
                              "layers.log") == 0;
    }
    // Three floor slabs with layer sets, two of them swept down from their tops.
    static fs::path LayersFixture() {
        return fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" / "slab-layer-offsets.ifc";
    }
    static inline bool exported_ = false, imported_ = false, importedTwice_ = false, fixtureImported_ = false,
                       layersImported_ = false;
};

TEST_F(SlabsThroughAppTest, EverySlabIsWrittenWithItsHolesAsOpenings) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(folder_ / "house.ifc");
    EXPECT_EQ(CountMatches(file, "IFCSLAB\\([^;]*\\.FLOOR\\.\\);"), 3);
    EXPECT_EQ(CountMatches(file, "IFCSLAB\\([^;]*\\.ROOF\\.\\);"), 2);
    // The slab with two holes: two opening elements void it, each with a swept body.
    std::smatch slab;
    ASSERT_TRUE(std::regex_search(file, slab, std::regex("#(\\d+)=IFCSLAB\\([^;]*" + std::string(kHoledSlab),
                                                         std::regex::icase)));
    const std::string id = slab[1];
    EXPECT_EQ(CountMatches(file, "IFCRELVOIDSELEMENT\\([^;]*,#" + id + ",#\\d+\\);"), 2);
    EXPECT_EQ(CountMatches(file, "IFCRELVOIDSELEMENT\\([^;]*,#\\d+,#\\d+\\);") -
                  CountMatches(file, "IFCRELVOIDSELEMENT\\([^;]*,#" + id + ",#\\d+\\);"),
              CountMatches(file, "IFCOPENINGELEMENT\\(") - 2)
        << "every other opening voids another element";
    // Slabs carry their layer set, their body is an extrusion.
    EXPECT_GE(CountMatches(file, "IFCMATERIALLAYERSETUSAGE\\([^;]*\\.AXIS3\\."), 1);
    EXPECT_GE(CountMatches(file, "IFCSHAPEREPRESENTATION\\([^;]*'Body','SweptSolid'"), 5);
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "house.ifc"), "");
}

TEST_F(SlabsThroughAppTest, SlabsAndRoofsComeBackWithTheirHoles) {
    ASSERT_TRUE(imported_);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(folder_ / "imported.json"));
    // The import gives new host GUIDs: an element is found by type, story and outline.
    const auto slabsBack = OfType(back, "slab");
    ASSERT_EQ(slabsBack.size(), OfType(original, "slab").size());
    for (const json* before : OfType(original, "slab")) {
        SCOPED_TRACE(before->at("guid").get<std::string>());
        const json* after = nullptr;
        for (const json* e : slabsBack)
            if (e->value("story", 0) == before->value("story", 0) && SamePolygon(*e, *before))
                after = e;
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->value("polyContours", 0), before->value("polyContours", 0));
        EXPECT_NEAR(after->value("level", 0.0), before->value("level", 0.0), kSame);
        EXPECT_NEAR(after->value("thickness", 0.25), before->value("thickness", 0.25), kSame);
    }
    const auto roofsBack = OfType(back, "roof");
    ASSERT_EQ(roofsBack.size(), OfType(original, "roof").size());
    for (const json* before : OfType(original, "roof")) {
        SCOPED_TRACE(before->at("guid").get<std::string>());
        const json* after = nullptr;
        for (const json* e : roofsBack)
            if (e->value("story", 0) == before->value("story", 0) && SamePolygon(*e, *before))
                after = e;
        ASSERT_NE(after, nullptr);
        EXPECT_NEAR(after->value("slopeAngle", 0.0), before->value("slopeAngle", 0.0), kSame);
        EXPECT_NEAR(after->value("level", 0.0), before->value("level", 0.0), kSame);
        EXPECT_NEAR(after->value("thickness", 0.2), before->value("thickness", 0.2), kSame);
        // The pivot lines lie on one line and the roofs rise to the same side.
        auto rising = [](const json& roof, double& bx, double& by, double& dx, double& dy) {
            const bool left = roof.value("sideFlag", 1) != 0;
            const json& b = roof[left ? "pivotBegin" : "pivotEnd"];
            const json& e = roof[left ? "pivotEnd" : "pivotBegin"];
            bx = b[0].get<double>(), by = b[1].get<double>();
            dx = e[0].get<double>() - bx, dy = e[1].get<double>() - by;
            const double length = std::hypot(dx, dy);
            dx /= length, dy /= length;
        };
        double bx0, by0, dx0, dy0, bx1, by1, dx1, dy1;
        rising(*before, bx0, by0, dx0, dy0);
        rising(*after, bx1, by1, dx1, dy1);
        EXPECT_NEAR(dx1, dx0, kSame);
        EXPECT_NEAR(dy1, dy0, kSame);
        EXPECT_NEAR((bx1 - bx0) * dy0 - (by1 - by0) * dx0, 0.0, kSame) << "off the original pivot line";
    }
}

TEST_F(SlabsThroughAppTest, ASecondImportCreatesNothing) {
    ASSERT_TRUE(importedTwice_);
    const json once = json::parse(ReadText(folder_ / "imported.json"));
    const json twice = json::parse(ReadText(folder_ / "twice.json"));
    std::map<std::string, int> before, after;
    for (const json& e : once["elements"])
        ++before[e["type"].get<std::string>()];
    for (const json& e : twice["elements"])
        ++after[e["type"].get<std::string>()];
    EXPECT_EQ(after, before);
    EXPECT_EQ(after["slab"], 3);
    EXPECT_EQ(after["roof"], 2);
}

TEST_F(SlabsThroughAppTest, EveryImportRoadOfTheHandWrittenFile) {
    ASSERT_TRUE(fixtureImported_) << ReadText(folder_ / "slabs.log");
    const json back = json::parse(ReadText(folder_ / "slabs.json"));
    auto find = [&](const char* type, double x, double y) -> const json* {
        for (const json* e : OfType(back, type))
            for (const auto& p : Coords(*e))
                if (std::abs(p.first - x) < kSame && std::abs(p.second - y) < kSame)
                    return e;
        return nullptr;
    };
    struct SlabCase {
        const char* what;
        double x, y;      // a corner of its outline
        double level, thickness;
        int contours;
    } slabs[] = {
        {"LANDING: a floor slab", 4, 3, 0.2, 0.2, 1},
        {"unset type: a floor slab", 9, 3, 0.3, 0.3, 1},
        {"the through-opening becomes a hole", 26, 4, 0.25, 0.25, 2},
    };
    for (const SlabCase& k : slabs) {
        SCOPED_TRACE(k.what);
        const json* slab = find("slab", k.x, k.y);
        ASSERT_NE(slab, nullptr);
        EXPECT_NEAR(slab->value("level", 0.0), k.level, kSame);
        EXPECT_NEAR(slab->value("thickness", 0.25), k.thickness, kSame); // a default thickness is not written
        EXPECT_EQ(slab->value("polyContours", 0), k.contours);
    }
    EXPECT_EQ(OfType(back, "slab").size(), 3u);

    const double slope = M_PI / 6;
    struct RoofCase {
        const char* what;
        double x, y;
        double slopeAngle, level, thickness;
    } roofs[] = {
        {"a flat brep plate of a floor slab", 32, 2, 0, 0, 0.25},
        {"a sloped roof extrusion", 4, 10 + 3 * std::cos(slope), slope, 0, 0.2 / std::cos(slope)},
    };
    for (const RoofCase& k : roofs) {
        SCOPED_TRACE(k.what);
        const json* roof = find("roof", k.x, k.y);
        ASSERT_NE(roof, nullptr);
        EXPECT_NEAR(roof->value("slopeAngle", 0.0), k.slopeAngle, kSame);
        EXPECT_NEAR(roof->value("level", 0.0), k.level, kSame);
        EXPECT_NEAR(roof->value("thickness", 0.2), k.thickness, kSame);
    }
    EXPECT_EQ(OfType(back, "roof").size(), 2u);

    // The tetrahedron of a roof slab becomes an object with a generated roof-slab part; the slab of a mapped
    // item alone creates nothing, and the proxy it aggregates comes in instead.
    const auto objects = OfType(back, "object");
    EXPECT_EQ(objects.size(), 2u);
    for (const json* o : objects)
        EXPECT_GT(o->value("libIndex", 0), 0);
    int roofSlabParts = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_ / "home"))
        if (entry.path().extension() == ".libpart")
            roofSlabParts += ReadText(entry.path()).find("IFCROOFSLAB_ARBITRARY") != std::string::npos;
    EXPECT_EQ(roofSlabParts, 1);
}

// The offset of a slab's layer set is checked against where the body starts along the layers' axis: the
// extrusion's origin, less the body's height where that axis points against the extrusion's own z axis (the
// direction the profile is swept in is not asked).
TEST_F(SlabsThroughAppTest, ALayerSetsOffsetIsMeasuredAlongTheExtrusionsOwnAxis) {
    EXPECT_TRUE(test_support::PassesIfcChecker(LayersFixture()));
    const std::string report = ReadText(folder_ / "layers.log");
    ASSERT_TRUE(layersImported_) << report;
    const std::string offsetWarning = "The position of the slab is different than the positioning of the attached "
                                      "material layers (offset). The slab body will have precedence. InstNum:#";
    struct Case {
        const char* slab;
        int instance;
        bool warned;
    } cases[] = {
        {"placed at its bottom, swept up, layers from 0", 209, false},
        {"placed at its top, swept down, layers from 0.3", 215, false},
        {"placed at its top, swept down, layers from 0", 225, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report.find(offsetWarning + std::to_string(c.instance)) != std::string::npos, c.warned)
            << c.slab << "\n" << report;
    EXPECT_EQ(report.find("The thickness of the floor slab is different"), std::string::npos) << report;
}

} // namespace
