// Bodies of the host's 3D model for trapezoidal walls: the footprint runs from the start thickness to the end
// thickness, the face on the reference line's side straight, and is extruded over the wall's height.
#include "HostFixture.h"

#include "host/Model3D.h"
#include "host/Script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kSame = 1e-9;

struct TrapezoidCase {
    const char* name;
    int32_t refLine;
    double refOffset;
    // Across the line (left of it positive), where the faces lie at the start and at the end.
    double startLow, startHigh, endLow, endHigh;
};

class TrapezoidWallBodiesTest : public HostTest {
protected:
    void SetUp() override {
        if (project().stories.empty())
            project().stories.push_back(host::Story{0, 1, "Ground", 0.0, 3.0});
    }
    std::vector<host::Body3D> Bodies(const HostGuid& guid) {
        for (const host::Element3D& element : host::BuildModel3D(project()))
            if (std::memcmp(&element.guid, &guid, sizeof guid) == 0)
                return element.bodies;
        ADD_FAILURE() << "no body";
        return {};
    }
};

// A wall along x, 6 long, 3 high, 0.3 thick at its start and 0.5 at its end: its body holds 7.2 m³
// and its corners lie on the faces the case gives, at its two ends.
TEST_F(TrapezoidWallBodiesTest, TheFootprintRunsFromTheStartToTheEndThickness) {
    const TrapezoidCase cases[] = {
        {"right of its line", 0, 0, -0.3, 0, -0.5, 0},
        {"right of a line inside it", 0, 0.1, -0.2, 0.1, -0.4, 0.1},
        {"on its centre line", 1, 0, -0.15, 0.15, -0.35, 0.15},
        {"left of its line", 2, 0, 0, 0.3, 0, 0.5},
        {"left of a line outside it", 0, 0.35, 0.05, 0.35, 0.05, 0.55},
    };
    double y = 0; // each case's wall on a line of its own, apart from the others
    for (const TrapezoidCase& c : cases) {
        SCOPED_TRACE(c.name);
        y += 10;
        host::Element wall;
        wall.Record() = host::BuiltInDefault(kElemWall);
        HostWall& w = wall.Record().wall;
        w.form = 1;
        w.refLine = c.refLine;
        w.refOffset = w.endOffset = c.refOffset;
        w.begin[1] = w.end[1] = y;
        w.end[0] = 6;
        w.thickness = 0.3;
        w.endThickness = 0.5;
        w.height = 3;
        const HostGuid guid = project().AddElement(std::move(wall)).Record().header.guid;
        const std::vector<host::Body3D> bodies = Bodies(guid);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_NEAR(host::script::BodyVolume(bodies.front()), 6 * 0.4 * 3, kSame);
        // Each end's corners, lowest across first.
        std::vector<double> atStart, atEnd;
        for (const host::Vertex3D& v : bodies.front().vertices) {
            if (std::fabs(v.z) > kSame)
                continue;
            if (std::fabs(v.x) < kSame)
                atStart.push_back(v.y - y);
            else if (std::fabs(v.x - 6) < kSame)
                atEnd.push_back(v.y - y);
        }
        std::sort(atStart.begin(), atStart.end());
        std::sort(atEnd.begin(), atEnd.end());
        ASSERT_EQ(atStart.size(), 2u);
        ASSERT_EQ(atEnd.size(), 2u);
        EXPECT_NEAR(atStart[0], c.startLow, kSame);
        EXPECT_NEAR(atStart[1], c.startHigh, kSame);
        EXPECT_NEAR(atEnd[0], c.endLow, kSame);
        EXPECT_NEAR(atEnd[1], c.endHigh, kSame);
    }
}

// A trapezoid without an end thickness ends in an edge of the thinnest end rather than losing its body.
TEST_F(TrapezoidWallBodiesTest, AnUnsetEndThicknessGivesAThinEnd) {
    host::Element wall;
    wall.Record() = host::BuiltInDefault(kElemWall);
    HostWall& w = wall.Record().wall;
    w.form = 1;
    w.refLine = 0;
    w.end[0] = 6;
    w.thickness = 0.3;
    w.endThickness = 0;
    w.height = 3;
    const HostGuid guid = project().AddElement(std::move(wall)).Record().header.guid;
    const std::vector<host::Body3D> bodies = Bodies(guid);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NEAR(host::script::BodyVolume(bodies.front()), 6 * (0.3 + 0.00001) / 2 * 3, 1e-9);
}

} // namespace
