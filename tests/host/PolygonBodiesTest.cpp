// Bodies of the host's 3D model drawn from a polygon: a polygonal wall is its footprint extruded over its height,
// whatever its line and thickness say.
#include "HostFixture.h"

#include "host/Model3D.h"
#include "host/Script.h"

#include <cmath>
#include <cstdio>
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
    HostGuid AddSlab(const std::vector<Point>& points, double level, double thickness) {
        host::Element e;
        e.Record() = host::BuiltInDefault(kElemSlab);
        e.Record().slab.level = level;
        e.Record().slab.thickness = thickness;
        SetPolygon(e, points);
        return project().AddElement(std::move(e)).Record().header.guid;
    }
    // A roof whose pivot line runs from (0, 0) along x, rising towards y.
    HostGuid AddRoof(const std::vector<Point>& points, double level, double thickness, double slope) {
        host::Element e;
        e.Record() = host::BuiltInDefault(kElemRoof);
        e.Record().roof.level = level;
        e.Record().roof.thickness = thickness;
        e.Record().roof.slopeAngle = slope;
        e.Record().roof.pivotBegin[0] = e.Record().roof.pivotBegin[1] = 0;
        e.Record().roof.pivotEnd[0] = 4;
        e.Record().roof.pivotEnd[1] = 0;
        e.Record().roof.sideFlag = 1;
        SetPolygon(e, points);
        return project().AddElement(std::move(e)).Record().header.guid;
    }
    // An object at the plan's origin and the given level whose part draws the given 3D script.
    HostGuid AddDrawn(const std::string& script, double level) {
        host::LibPart part;
        part.kind = 4;
        part.name = "Drawn " + std::to_string(++parts_);
        char unId[80];
        std::snprintf(unId, sizeof unId, "{F2220000-0000-4000-8000-%012d}-{00000000-0000-0000-0000-000000000000}",
                      parts_);
        part.unId = unId;
        part.sections.push_back(host::LibSection{MakeCode("3DSC"), 0, script});
        host::Element e;
        e.Record() = host::BuiltInDefault(kElemObject);
        e.Record().object.libIndex = host.Library().Add(part);
        e.Record().object.position[0] = e.Record().object.position[1] = 0;
        e.Record().object.level = level;
        e.Record().object.angle = 0;
        return project().AddElement(std::move(e)).Record().header.guid;
    }
    double Volume(const HostGuid& guid) {
        double volume = 0;
        for (const host::Body3D& body : Bodies(guid))
            volume += host::script::BodyVolume(body);
        return volume;
    }
    int parts_ = 0;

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

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A 4 x 3 slab or roof, 0.2 thick, from 0.3 to 0.5 in the model, and a 1 x 1 prism subtracted from it: a prism
// through the whole thickness, inside the outline, makes a hole, upright or, in a sloped roof, across its plane
// (as an opening object of an imported roof's hole stands); one only partly through, over the edge, upright
// beside a sloped roof's rise, or another operation, leaves the element whole.
TEST_F(PolygonBodiesTest, APrismSubtractedThroughASlabOrRoofIsAHole) {
    const std::vector<Point> outline{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    const double whole = 4 * 3 * 0.2, holed = (4 * 3 - 1) * 0.2;
    const double slope = 0.3, c = std::cos(slope);
    const std::string upright = "EXTRUDE 4, 0, 0, 0.5, 63, 1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0\n";
    const std::string across = "ROTX " + Number(slope * 180 / 3.14159265358979323846) + "\nEXTRUDE 4, 0, 0, " +
                               Number(0.2 * c) + ", 63, 1, " + Number(1 / c) + ", 0, 2, " + Number(1 / c) +
                               ", 0, 2, " + Number(2 / c) + ", 0, 1, " + Number(2 / c) + ", 0\n";
    struct Case {
        const char* what;
        int32_t type;
        double slope;
        std::string prism;
        double prismLevel; // from the story; the element's bottom is 0.8 above it
        HostCode operation;
        double volume;
    } cases[] = {
        {"slab, upright through", kElemSlab, 0, upright, 0.7, MakeCode("SSUB"), holed},
        {"flat roof, upright through", kElemRoof, 0, upright, 0.7, MakeCode("SSUB"), holed},
        {"slab, partly through", kElemSlab, 0, upright, 0.9, MakeCode("SSUB"), whole},
        {"slab, over its edge", kElemSlab, 0, "ADD 2.5, 0, 0\n" + upright, 0.7, MakeCode("SSUB"), whole},
        {"slab, an intersection", kElemSlab, 0, upright, 0.7, MakeCode("SINT"), whole},
        {"sloped roof, across its plane", kElemRoof, slope, across, 0.8, MakeCode("SSUB"), holed},
        {"sloped roof, across it but short", kElemRoof, slope, "mul 1, 1, 0.5\n" + across, 0.8, MakeCode("SSUB"),
         whole},
        {"sloped roof, upright through its rise", kElemRoof, slope,
         "EXTRUDE 4, 0, 0, 2, 63, 1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0\n", 0.7, MakeCode("SSUB"), holed},
        {"sloped roof, upright below its rise", kElemRoof, slope, upright, 0.7, MakeCode("SSUB"), whole},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        project().elements.clear();
        project().solidLinks.clear();
        const HostGuid target = k.type == kElemSlab ? AddSlab(outline, 1.0, 0.2) : AddRoof(outline, 0.8, 0.2, k.slope);
        const HostGuid prism = AddDrawn(k.prism, k.prismLevel);
        project().solidLinks.push_back(host::SolidLink{target, prism, int32_t(k.operation), 0});
        EXPECT_NEAR(Volume(target), k.volume, kVolumeTolerance);
    }
}

// Many 1 x 1 prisms subtracted from 10 x 10 slabs (0.2 thick): each prism clear of the holes made before makes a
// hole of its own, one inside or across a hole made before makes none, whatever the order of the links.
TEST_F(PolygonBodiesTest, ManyPrismsSubtractedFromSlabsMakeOneHoleEach) {
    const std::string upright = "EXTRUDE 4, 0, 0, 0.5, 63, 1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0\n";
    struct Cut {
        int slab;
        double x, y; // the prism's move: its foot is (1 + x, 1 + y) to (2 + x, 2 + y)
    };
    struct Case {
        const char* what;
        std::vector<Point> slabOrigins;
        std::vector<Cut> cuts;
        std::vector<int> holes; // per slab
    };
    std::vector<Cut> grid, twice, crossing, alternating;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            grid.push_back(Cut{0, 2.0 * i, 2.0 * j});
    twice = grid;
    twice.insert(twice.end(), grid.rbegin(), grid.rend());
    crossing = grid;
    for (double d : {0.5, -0.5, 0.25})
        crossing.push_back(Cut{0, 2 + d, 2 - d});
    for (int k = 0; k < 8; ++k)
        alternating.push_back(Cut{k % 2, 2.0 * (k / 2), 1.0 + k % 2});
    const Case cases[] = {
        {"a grid of prisms", {{0, 0}}, grid, {16}},
        {"each prism again, in the hole of the first", {{0, 0}}, twice, {16}},
        {"prisms across holes made before", {{0, 0}}, crossing, {16}},
        {"the links of two slabs in turn", {{0, 0}, {20, 0}}, alternating, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project().elements.clear();
        project().solidLinks.clear();
        std::vector<HostGuid> slabs;
        for (const Point& o : c.slabOrigins)
            slabs.push_back(AddSlab({{o.x, o.y}, {o.x + 10, o.y}, {o.x + 10, o.y + 10}, {o.x, o.y + 10}}, 1.0, 0.2));
        for (const Cut& cut : c.cuts) {
            const Point& o = c.slabOrigins[size_t(cut.slab)];
            const HostGuid prism =
                AddDrawn("ADD " + Number(o.x + cut.x) + ", " + Number(o.y + cut.y) + ", 0\n" + upright, 0.7);
            project().solidLinks.push_back(host::SolidLink{slabs[size_t(cut.slab)], prism, int32_t(MakeCode("SSUB")), 0});
        }
        for (size_t k = 0; k < slabs.size(); ++k)
            EXPECT_NEAR(Volume(slabs[k]), (100 - c.holes[k]) * 0.2, kVolumeTolerance) << "slab " << k;
    }
}

// A slab cut before is taken as it is cut when another link subtracts it: a 1 x 1 slab standing through a larger
// slab would cut a hole into it, but once holed itself it is no upright prism, and the larger slab stays whole.
TEST_F(PolygonBodiesTest, ASlabCutBeforeIsSubtractedAsCut) {
    const HostGuid large = AddSlab({{-2, -2}, {8, -2}, {8, 8}, {-2, 8}}, 1.0, 0.2); // 0.3 to 0.5
    const HostGuid small = AddSlab({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.2, 0.6);      // 0.1 to 0.7
    const HostGuid prism = AddDrawn("ADD 0.2, 0.2, 0\nmul 0.2, 0.2, 2\n"
                                    "EXTRUDE 4, 0, 0, 0.5, 63, 1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0\n",
                                    0.5);
    project().solidLinks.push_back(host::SolidLink{small, prism, int32_t(MakeCode("SSUB")), 0});
    project().solidLinks.push_back(host::SolidLink{large, small, int32_t(MakeCode("SSUB")), 0});
    EXPECT_NEAR(Volume(small), (1 - 0.04) * 0.6, kVolumeTolerance);
    EXPECT_NEAR(Volume(large), 10 * 10 * 0.2, kVolumeTolerance);
}

} // namespace
