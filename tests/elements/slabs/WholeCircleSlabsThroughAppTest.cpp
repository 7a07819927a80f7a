// Slabs outlined by whole circles through the command line: a composite curve of one circle trimmed from 0 to a
// full turn (in radians and millimetres, in degrees and metres) or clockwise from a trimming point round to it,
// a square with such a hole and a circle profile each become a native host slab of the circle's area and thickness, and standing
// upright, an object of a generated part; exported again, each file passes the checker and its bodies, read
// back, enclose the same areas.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::ReadText;

constexpr double kSame = 0.001;         // host metres: what the import keeps
constexpr double kAreaShare = 0.01;     // the area may differ by this share of itself
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0, y = 0;
};

// One contour of a polygon memo: its points (the closing repeat included) and the sweep of the segment that
// ends at each point (0 for a straight one).
struct MemoContour {
    std::vector<Point> points;
    std::vector<double> sweepTo;
};

std::vector<MemoContour> MemoContours(const json& slab) {
    const json& memo = slab["memo"];
    std::vector<Point> coords{Point{}}; // point 0 holds no vertex
    for (const json& p : memo["coords"])
        coords.push_back(Point{p[0].get<double>(), p[1].get<double>()});
    std::vector<double> sweepTo(coords.size(), 0.0);
    if (memo.contains("arcs"))
        for (const json& a : memo["arcs"]) {
            const size_t from = a[0].get<size_t>(), to = a[1].get<size_t>();
            if (to == from + 1 && to < coords.size())
                sweepTo[to] = a[2].get<double>();
        }
    std::vector<MemoContour> out;
    size_t first = 1;
    for (const json& end : memo["ends"]) {
        const size_t last = std::min(coords.size() - 1, end.get<size_t>());
        MemoContour c;
        for (size_t k = first; k <= last; ++k) {
            c.points.push_back(coords[k]);
            c.sweepTo.push_back(k > first ? sweepTo[k] : 0.0);
        }
        out.push_back(c);
        first = last + 1;
    }
    return out;
}

// The area a contour of straight and circular segments encloses.
double ContourArea(const MemoContour& c) {
    double twice = 0;
    for (size_t k = 1; k < c.points.size(); ++k) {
        const Point a = c.points[k - 1], b = c.points[k];
        twice += a.x * b.y - b.x * a.y;
        const double sweep = c.sweepTo[k], theta = std::fabs(sweep);
        if (theta > 0) {
            const double r = std::hypot(b.x - a.x, b.y - a.y) / (2 * std::sin(theta / 2));
            twice += (sweep > 0 ? 1 : -1) * r * r * (theta - std::sin(theta));
        }
    }
    return std::fabs(twice) / 2;
}

// The outline's area less its holes'.
double SlabArea(const json& slab) {
    const std::vector<MemoContour> contours = MemoContours(slab);
    double area = contours.empty() ? 0 : ContourArea(contours.front());
    for (size_t k = 1; k < contours.size(); ++k)
        area -= ContourArea(contours[k]);
    return area;
}

// The middle of the box of a slab's outline points.
Point OutlineMiddle(const json& slab) {
    const std::vector<MemoContour> contours = MemoContours(slab);
    if (contours.empty() || contours.front().points.empty())
        return Point{1e9, 1e9};
    Point lo = contours.front().points.front(), hi = lo;
    for (const Point& p : contours.front().points) {
        lo = Point{std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = Point{std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Point{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
}

const json* SlabAt(const json& project, Point middle) {
    for (const json& e : project["elements"])
        if (e["type"] == "slab") {
            const Point m = OutlineMiddle(e);
            if (std::fabs(m.x - middle.x) <= kSame && std::fabs(m.y - middle.y) <= kSame)
                return &e;
        }
    return nullptr;
}

struct CircleSlab {
    const char* what;
    const char* project; // the project its file was imported into
    Point middle;
    double area;
    double thickness;
    int contours;
};

const CircleSlab kSlabs[] = {
    {"circle from 0 to 2 pi, millimetres", "mm", {0, 0}, kPi * 2 * 2, 0.2, 1},
    {"circle clockwise from a trimming point", "mm", {6, 0}, kPi * 1.5 * 1.5, 0.22, 1},
    {"square with a whole-circle hole", "mm", {12, 0}, 16 - kPi, 0.2, 2},
    {"circle profile", "mm", {18, 0}, kPi, 0.2, 1},
    {"circle from 0 to 360 degrees, metres", "m", {1, 1}, kPi * 2.5 * 2.5, 0.3, 1},
};

class WholeCircleSlabsThroughAppTest : public test_support::AppSuiteFolderTest<WholeCircleSlabsThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-circle-slabs-");
        const fs::path fixtures = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import";
        for (const auto& [name, file] : {std::pair{"mm", "circle-slabs-mm.ifc"}, {"m", "circle-slab-metres.ifc"}}) {
            const std::string n = name;
            const bool in = Run("import '" + (fixtures / file).string() + "' -o '" + Path(n + ".json") + "'",
                                n + ".log") == 0;
            const bool out = in && Run("export '" + Path(n + ".json") + "' -o '" + Path(n + "-back.ifc") + "'",
                                       n + "-export.log") == 0;
            const bool again = out && Run("import '" + Path(n + "-back.ifc") + "' -o '" + Path(n + "-again.json") +
                                              "'",
                                          n + "-again.log") == 0;
            ran_ = ran_ && in && out && again;
        }
    }
    static json Project(const std::string& name) { return json::parse(ReadText(folder_ / (name + ".json"))); }
    static inline bool ran_ = true;
};

TEST_F(WholeCircleSlabsThroughAppTest, EachBecomesANativeSlabOfTheCirclesArea) {
    ASSERT_TRUE(ran_) << ReadText(folder_ / "mm.log") << ReadText(folder_ / "m.log");
    for (const CircleSlab& c : kSlabs) {
        SCOPED_TRACE(c.what);
        const json project = Project(c.project);
        const json* slab = SlabAt(project, c.middle);
        ASSERT_NE(slab, nullptr) << "no host slab there";
        EXPECT_EQ(slab->value("polyContours", 0), c.contours);
        EXPECT_NEAR(SlabArea(*slab), c.area, c.area * kAreaShare);
        EXPECT_NEAR(slab->value("thickness", 0.0), c.thickness, kSame);
    }
}

// Standing upright, no host slab takes a circle: each becomes an object of a generated part, and goes out again.
TEST_F(WholeCircleSlabsThroughAppTest, UprightOnesBecomeObjectsOfGeneratedParts) {
    ASSERT_TRUE(ran_);
    for (const char* name : {"mm", "mm-again"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> objects;
        const json project = Project(name);
        for (const json& e : project["elements"])
            if (e["type"] == "object")
                objects.push_back(e.value("text", ""));
        std::sort(objects.begin(), objects.end());
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0].rfind("Upright circ", 0), 0u) << objects[0];
        EXPECT_EQ(objects[1].rfind("Upright circ", 0), 0u) << objects[1];
    }
    EXPECT_EQ(ReadText(folder_ / "mm.log").find("could not be converted"), std::string::npos)
        << ReadText(folder_ / "mm.log");
}

TEST_F(WholeCircleSlabsThroughAppTest, ExportedBodiesEncloseTheSameAreas) {
    ASSERT_TRUE(ran_);
    for (const char* name : {"mm", "m"})
        EXPECT_EQ(test_support::IfcCheckerReport(folder_ / (std::string(name) + "-back.ifc")), "") << name;
    for (const CircleSlab& c : kSlabs) {
        SCOPED_TRACE(c.what);
        const json project = Project(std::string(c.project) + "-again");
        const json* slab = SlabAt(project, c.middle);
        ASSERT_NE(slab, nullptr);
        EXPECT_EQ(slab->value("polyContours", 0), c.contours);
        EXPECT_NEAR(SlabArea(*slab), c.area, c.area * kAreaShare);
        EXPECT_NEAR(slab->value("thickness", 0.0), c.thickness, kSame);
    }
}

} // namespace
