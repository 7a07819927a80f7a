// Bodies of the host's 3D model drawn from a polygon: a polygonal wall is its footprint extruded over its height
// (whatever its line and thickness say), and a slab or roof loses the upright prisms subtracted from it ('SSUB')
// as holes, when they pass through its whole thickness inside its outline; other subtractions leave it whole.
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
        e.memo.slots[kMemoCoords].assign(reinterpret_cast<const char*>(coords.data()), coords.size() * sizeof(HostCoord));
        e.memo.slots[kMemoEnds].assign(reinterpret_cast<const char*>(ends.data()), ends.size() * sizeof(int32_t));
    }
    HostGuid AddSlab(const std::vector<Point>& points, double level, double thickness) {
        host::Element e;
        e.Record() = host::BuiltInDefault(kElemSlab);
        e.Record().slab.level = level;
        e.Record().slab.thickness = thickness;
        SetPolygon(e, points);
        return project().AddElement(std::move(e)).Record().header.guid;
    }
    HostGuid AddRoof(const std::vector<Point>& points, double level, double thickness) {
        host::Element e;
        e.Record() = host::BuiltInDefault(kElemRoof);
        e.Record().roof.level = level;
        e.Record().roof.thickness = thickness;
        SetPolygon(e, points);
        return project().AddElement(std::move(e)).Record().header.guid;
    }
    double Volume(const HostGuid& guid) {
        for (const host::Element3D& element : host::BuildModel3D(project()))
            if (std::memcmp(&element.guid, &guid, sizeof guid) == 0) {
                double volume = 0;
                for (const host::Body3D& body : element.bodies)
                    volume += host::script::BodyVolume(body);
                return volume;
            }
        ADD_FAILURE() << "no body";
        return 0;
    }
};

std::vector<Point> Rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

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
    const double area = 6 * 0.3 + 6 * 0.3 / 2;
    EXPECT_NEAR(Volume(guid), area * 3, kVolumeTolerance);
}

// A 4 x 3 slab or roof, 0.2 thick, and a subtracted 1 x 1 prism of each placing: only a prism through the whole
// thickness, inside the outline, makes a hole.
TEST_F(PolygonBodiesTest, AnUprightPrismSubtractedThroughASlabOrRoofIsAHole) {
    const double whole = 4 * 3 * 0.2, holed = (4 * 3 - 1) * 0.2;
    struct Case {
        const char* what;
        int32_t type;
        std::vector<Point> prism;
        double prismLevel, prismThickness; // a slab: its top and how far down it goes
        HostCode operation;
        double volume;
    } cases[] = {
        {"slab, through", kElemSlab, Rectangle(1, 1, 2, 2), 1.5, 1.0, MakeCode("SSUB"), holed},
        {"roof, through", kElemRoof, Rectangle(1, 1, 2, 2), 1.5, 1.0, MakeCode("SSUB"), holed},
        {"slab, partly through", kElemSlab, Rectangle(1, 1, 2, 2), 1.5, 0.55, MakeCode("SSUB"), whole},
        {"slab, over its edge", kElemSlab, Rectangle(3.5, 1, 4.5, 2), 1.5, 1.0, MakeCode("SSUB"), whole},
        {"slab, an intersection", kElemSlab, Rectangle(1, 1, 2, 2), 1.5, 1.0, MakeCode("SINT"), whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project().elements.clear();
        project().solidLinks.clear();
        // The target from 0.8 to 1.0 above the story.
        const HostGuid target = c.type == kElemSlab ? AddSlab(Rectangle(0, 0, 4, 3), 1.0, 0.2)
                                                    : AddRoof(Rectangle(0, 0, 4, 3), 0.8, 0.2);
        const HostGuid prism = AddSlab(c.prism, c.prismLevel, c.prismThickness);
        project().solidLinks.push_back(host::SolidLink{target, prism, int32_t(c.operation), 0});
        EXPECT_NEAR(Volume(target), c.volume, kVolumeTolerance);
        EXPECT_NEAR(Volume(prism), c.prismThickness, kVolumeTolerance);
    }
}

} // namespace
