// Bodies of the host's 3D model drawn from a polygon: a polygonal wall is its footprint extruded over its height,
// whatever its line and thickness say.
#include "HostFixture.h"

#include "host/Model3D.h"
#include "host/Script.h"

#include <cstring>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kVolumeTolerance = 1e-9;

struct Point {
    double x, y;
};

class PolygonBodiesTest : public HostTest {
protected:
    void SetUp() override {
        if (project().stories.empty())
            project().stories.push_back(host::Story{0, 1, "Ground", 0.0, 3.0});
        project().stories.front().level = -0.5;
    }

    // One contour, closed by repeating its first point, as the host keeps it (point 0 and end 0 unused).
    static void SetPolygon(host::Element& e, const std::vector<Point>& points) {
        std::vector<HostCoord> coords(1);
        for (const Point& p : points)
            coords.push_back(HostCoord{p.x, p.y});
        coords.push_back(HostCoord{points.front().x, points.front().y});
        const std::vector<int32_t> ends{0, int32_t(coords.size()) - 1};
        e.memo.slots[kMemoCoords].assign(reinterpret_cast<const char*>(coords.data()),
                                         coords.size() * sizeof(HostCoord));
        e.memo.slots[kMemoEnds].assign(reinterpret_cast<const char*>(ends.data()),
                                       ends.size() * sizeof(int32_t));
    }
    std::vector<host::Body3D> Bodies(const HostGuid& guid) {
        for (const host::Element3D& element : host::BuildModel3D(project()))
            if (std::memcmp(&element.guid, &guid, sizeof guid) == 0)
                return element.bodies;
        ADD_FAILURE() << "no body";
        return {};
    }
};

// A wall of a footprint with a bulge on its far face: the body is the footprint, not the line's rectangle of the
// wall's thickness.
TEST_F(PolygonBodiesTest, APolygonalWallIsItsFootprintExtruded) {
    host::Element wall;
    wall.Record() = host::BuiltInDefault(kElemWall);
    wall.Record().wall.form = 2;
    wall.Record().wall.end[0] = 6;
    wall.Record().wall.thickness = 0.2;
    wall.Record().wall.height = 3;
    wall.Record().wall.bottom = 0.1;
    SetPolygon(wall, {{0, 0}, {6, 0}, {6, 0.3}, {3, 0.6}, {0, 0.3}});
    const HostGuid guid = project().AddElement(std::move(wall)).Record().header.guid;
    const std::vector<host::Body3D> bodies = Bodies(guid);
    ASSERT_EQ(bodies.size(), 1u);
    const double area = 6 * 0.3 + 6 * 0.3 / 2;
    EXPECT_NEAR(host::script::BodyVolume(bodies.front()), area * 3, kVolumeTolerance);
    host::Vertex3D low{}, high{};
    ASSERT_TRUE(host::script::BodiesBox(bodies, low, high));
    EXPECT_NEAR(low.y, 0, kVolumeTolerance);
    EXPECT_NEAR(high.y, 0.6, kVolumeTolerance);
    EXPECT_NEAR(low.z, -0.5 + 0.1, kVolumeTolerance); // the story's level and the wall's bottom
    EXPECT_NEAR(high.z, -0.5 + 0.1 + 3, kVolumeTolerance);
}

} // namespace
