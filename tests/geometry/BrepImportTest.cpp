// IFC faces, shells, surface models and geometric sets read into breps, and clipping half-spaces into cuts.
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CutParamsImport.h"

#include "GeometryIfcFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

std::vector<int32_t> ListOf(const IndexList& list) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < list.GetCount(); ++k)
        out.push_back(list.At(k));
    return out;
}

class BrepImportTest : public GeometryIfcTest {
protected:
    CXBrep Read(int32_t representation) {
        CXBrep brep;
        ReadIfc(brep, At<IfcAnyHandle>(representation));
        return brep;
    }
};

TEST_F(BrepImportTest, AFacetedCubeSharesItsCorners) {
    Load("breps.ifc");
    const CXBrep cube = Read(10);
    ASSERT_TRUE(cube.valid);
    EXPECT_EQ(cube.vertices.GetCount(), 8);
    const std::vector<int32_t> loops = ListOf(cube.loops);
    ASSERT_EQ(loops.size(), 31u); // six loops of four, each ended by -2, then -3
    EXPECT_EQ(loops.back(), kLoopBody);
    EXPECT_EQ(ListOf(cube.faceStarts), (std::vector<int32_t>{0, 5, 10, 15, 20, 25, 31}));
    EXPECT_EQ(ListOf(cube.bodyEnds), (std::vector<int32_t>{30}));
    double volume = 0;
    ASSERT_TRUE(cube.GetVolume(volume));
    EXPECT_NEAR(volume, 1.0, 1e-9); // outward loops, in metres
    EXPECT_EQ(Report().find("Warning"), std::string::npos);
}

TEST_F(BrepImportTest, FacesByTheirBounds) {
    Load("breps.ifc");
    struct Case {
        const char* what;
        int32_t representation;
        std::vector<int32_t> loops;
    };
    const Case cases[] = {
        {"outer bound against the polygon", 21, {3, 2, 1, 0, kLoopFace, kLoopBody}},
        {"hole running the outer way is reversed", 22, {0, 1, 2, 3, kLoopHole, 6, 5, 4, kLoopFace, kLoopBody}},
        {"two bounds without an outer one", 23, {kLoopBody}},
        {"a single plain bound is the outer loop", 24, {0, 1, 2, 3, kLoopFace, kLoopBody}},
        {"non-planar quadrilateral", 25, {0, 1, 2, kLoopFace, 0, 2, 3, kLoopFace, kLoopBody}},
    };
    for (const Case& c : cases) {
        const CXBrep brep = Read(c.representation);
        EXPECT_TRUE(brep.valid) << c.what;
        EXPECT_EQ(ListOf(brep.loops), c.loops) << c.what;
    }
    EXPECT_NE(Report().find("Invalid direction of Inner Face, InstNum:#20"), std::string::npos);

    // Two face sets sharing a corner: the corner is a vertex of each, one body each.
    const CXBrep shared = Read(26);
    EXPECT_EQ(shared.vertices.GetCount(), 6);
    EXPECT_EQ(shared.GetBodyCount(), 2);
}

TEST_F(BrepImportTest, AnOpenClosedShellFallsApartIntoFaces) {
    Load("breps.ifc");
    const CXBrep brep = Read(11);
    ASSERT_TRUE(brep.valid);
    EXPECT_NE(Report().find("Geometry Representation Item is not MANIFOLD 2, InstNum:#11"), std::string::npos);
    ASSERT_EQ(brep.GetBodyCount(), 5);
    const std::vector<int32_t> loops = ListOf(brep.loops);
    const std::vector<int32_t> ends = ListOf(brep.bodyEnds);
    for (size_t b = 0; b < ends.size(); ++b) {
        EXPECT_EQ(loops[static_cast<size_t>(ends[b])], kLoopBody);
        EXPECT_EQ(loops[static_cast<size_t>(ends[b]) - 1], kLoopFace);
    }
    const std::vector<int32_t> starts = ListOf(brep.faceStarts);
    ASSERT_EQ(starts.size(), 6u);
    EXPECT_EQ(starts.back(), brep.loops.GetCount());
    for (size_t f = 0; f + 1 < starts.size(); ++f)
        EXPECT_GE(loops[static_cast<size_t>(starts[f])], 0);
}

TEST_F(BrepImportTest, AClosedShellWrittenAmissIsMendedAndStaysOneBody) {
    // Each is one closed body whose loops run outward, with no warning.
    struct Case {
        const char* what;
        int32_t representation;
        int32_t faces;
        double volume;
    };
    const Case cases[] = {
        {"the cube of #10 with its top and front faces turned", 12, 6, 1.0},
        {"the cube as a surface model with its bottom and right faces turned", 13, 6, 1.0},
        // The long top edges of its sides run past the corner where the two faces of its top meet.
        {"a block whose top is two faces", 16, 7, 2.0},
        {"that block with its front face turned", 17, 7, 2.0},
    };
    Load("breps.ifc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CXBrep brep = Read(c.representation);
        ASSERT_TRUE(brep.valid);
        EXPECT_EQ(brep.GetBodyCount(), 1);
        EXPECT_EQ(CountEdgeUses(brep.loops), 3);
        double volume = 0;
        ASSERT_TRUE(brep.GetVolume(volume));
        EXPECT_NEAR(volume, c.volume, 1e-9);
        EXPECT_EQ(ListOf(brep.faceStarts).size(), size_t(c.faces + 1));
    }
    EXPECT_EQ(Report().find("Warning"), std::string::npos) << Report();
}

TEST_F(BrepImportTest, GeometricSetsAndOtherItems) {
    Load("breps.ifc");
    const CXBrep set = Read(27);
    ASSERT_TRUE(set.valid);
    EXPECT_EQ(set.vertices.GetCount(), 4);
    EXPECT_EQ(ListOf(set.loops), (std::vector<int32_t>{0, 1, kLoopFace, 1, 2, 2, kLoopFace}));
    EXPECT_EQ(ListOf(set.faceStarts), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(set.GetBodyCount(), 0);

    EXPECT_FALSE(Read(28).valid); // a clipping result alone is no brep
    CXBrep brep;
    EXPECT_FALSE(ReadIfc(brep, At<IfcAnyHandle>(30))); // not a representation

    Load("placements-bad.ifc", false);
    IfcGeometricSet_Hnd shortLine = At<IfcGeometricSet_Hnd>(24);
    PointList vertices;
    IndexList runs, runStarts;
    EXPECT_TRUE(ReadGeometricSetPoints(shortLine, vertices, runs, runStarts, 1000.0));
    EXPECT_NE(Report().find("Less than two points for a polyline! InstNum : #23"), std::string::npos);
    EXPECT_EQ(ListOf(runs), (std::vector<int32_t>{0, 1, kLoopFace})); // the other polyline is still read
}

TEST_F(BrepImportTest, HalfSpacesBecomeCuts) {
    Load("breps.ifc");
    CutParams cut;
    ASSERT_TRUE(ReadIfcHalfSpaceSolid(At<IfcAnyHandle>(30), cut, 1000.0));
    EXPECT_NEAR(cut.normal.z, -1, 1e-12);
    EXPECT_NEAR(cut.distance, -3, 1e-12);

    ASSERT_TRUE(ReadIfcPolygonalBoundedHalfSpace(At<IfcAnyHandle>(31), cut, 1000.0));
    EXPECT_NEAR(cut.normal.z, 1, 1e-12);
    EXPECT_NEAR(cut.distance, 3, 1e-12);
    ASSERT_EQ(cut.boundary.Points.GetCount(), 5);
    EXPECT_NEAR(cut.boundary.Points.At(1).x, 3, 1e-12); // (2000, 0) moved by the position's (1000, 0, 0)
    EXPECT_NEAR(cut.boundary.Points.At(2).y, 1, 1e-12);

    EXPECT_FALSE(ReadIfcHalfSpaceSolid(At<IfcAnyHandle>(32), cut, 1000.0)); // on a curve-bounded plane
    EXPECT_NE(Report().find("Only elementary surface can be handled. InstNum: 32."), std::string::npos);

    IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> list(true);
    for (int32_t id : {30, 31, 32, 33})
        list.AddHandle(At<IfcHalfSpaceSolid_Hnd>(id));
    CXCutParams cuts;
    ASSERT_TRUE(ReadIfcClippings(cuts, list, 1000.0));
    EXPECT_EQ(cuts.GetCount(), 4);
    EXPECT_EQ(cuts.GetCapacity(), 4);
    EXPECT_TRUE(cuts.HasCuts());
    CutParams item;
    ASSERT_TRUE(cuts.Get(item, 2));
    EXPECT_EQ(item.normal.Length(), 0); // the unreadable one stays reset
    ASSERT_TRUE(cuts.Get(item, 3));
    EXPECT_NEAR(item.normal.z, -1, 1e-12); // the boxed one is read as its plane, with a report line
    EXPECT_NE(Report().find("Cannot handle boxed half space!"), std::string::npos);

    EXPECT_FALSE(ReadIfcClippings(cuts, IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>(true), 1000.0));
    EXPECT_EQ(cuts.GetCount(), 0);
}

} // namespace

namespace {

TEST_F(BrepImportTest, ExtrudedSolidsBecomePrisms) {
    Load("profiles.ifc");
    struct Case {
        const char* what;
        int32_t solid;
        int32_t corners; // of the profile
        double volume;
        double tolerance;
    };
    const Case cases[] = {
        {"rectangle 2 x 1 by 2.5", 10, 4, 5.0, 1e-9},
        // Its four quarter arcs in steps of at most 5 degrees, 19 to the quarter: a 76-gon close to the circle.
        {"a circle as the polygon along its arcs", 12, 76, kPi * 0.25 * 0.25 * 2.5, 2e-3},
        // A 3 x 3 outline with two 0.5 x 0.5 voids (a third, of a trimmed curve, is not read): three rings.
        {"voids as holes of its caps", 26, 12, (9 - 2 * 0.25) * 2.5, 1e-9},
        // The depth runs along the direction whatever the length of its ratios: (0, 0, 2) reaches 2.5 up, and
        // (0, 3, 4) leans the prism so that it rises 2.5 x 0.8.
        {"a direction of ratios (0, 0, 2)", 35, 4, 5.0, 1e-9},
        {"an oblique direction of ratios (0, 3, 4)", 36, 4, 2 * 2.5 * 0.8, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXBrep brep;
        ASSERT_TRUE(AddIfcExtrusionToBrep(At<IfcAnyHandle>(c.solid), brep.vertices, brep.loops, brep.faceStarts,
                                          brep.bodyEnds, 1000.0));
        brep.valid = true;
        EXPECT_EQ(brep.vertices.GetCount(), 2 * c.corners);
        EXPECT_EQ(brep.faceStarts.GetCount(), 2 + c.corners);
        EXPECT_EQ(brep.GetBodyCount(), 1);
        EXPECT_EQ(CountEdgeUses(brep.loops), 3); // closed
        double volume = 0;
        ASSERT_TRUE(brep.GetVolume(volume));
        EXPECT_NEAR(volume, c.volume, c.tolerance * c.volume); // positive: every face looks out
    }
}

} // namespace
