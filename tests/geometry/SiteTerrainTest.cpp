// Site terrain meshes: one mesh record per geometric set, styled sets read like bare ones, a set that fails left
// out while the others stay, and the points placed in plan as the site is.
#include "geometry/ifc/SiteTerrain.h"

#include "GeometryIfcFixture.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

int32_t gBuilt = 0;
int32_t gFailAt = -1;
int32_t gLastPoints = 0;
std::vector<Vec3> gPoints; // the points of the last mesh built

bool FakeMesh(ElemTable&, RecordIndex, const PointList& points, const IndexList& loops, const IndexList&,
              const IndexList&, const IndexList&, const IndexList&) {
    gLastPoints = points.GetCount();
    gPoints.clear();
    for (int32_t k = 0; k < points.GetCount(); ++k)
        gPoints.push_back(points.At(k));
    if (gBuilt == gFailAt || loops.GetCount() == 0)
        return false;
    ++gBuilt;
    return true;
}

class SiteTerrainTest : public GeometryIfcTest {
protected:
    void SetUp() override {
        GeometryIfcTest::SetUp();
        gBuilt = 0;
        gFailAt = -1;
    }
};

TEST_F(SiteTerrainTest, OneMeshPerGeometricSet) {
    Load("products.ifc");
    const CXProduct site(At<IfcProduct_Hnd>(24));
    ElemTable table(3);
    int32_t index = 2;
    ASSERT_TRUE(ReadSiteTerrain(site, CXShapeRep(At<IfcRepresentation_Hnd>(45)), FakeMesh, &table, &index));
    EXPECT_EQ(gBuilt, 2);
    EXPECT_EQ(index, 4);            // two records further, on an empty one
    EXPECT_EQ(table.Count(), 5);
    EXPECT_EQ(table.GetTypeId(RecordAt(2)), 10);
    EXPECT_EQ(table.GetTypeId(RecordAt(3)), 10);
    EXPECT_EQ(table.GetTypeId(RecordAt(4)), 0);

    // Without geometric sets nothing is touched.
    int32_t untouched = 0;
    EXPECT_FALSE(ReadSiteTerrain(site, CXShapeRep(At<IfcRepresentation_Hnd>(43)), FakeMesh, &table, &untouched));
    EXPECT_EQ(untouched, 0);
}

TEST_F(SiteTerrainTest, AFailedSetIsLeftOutAndTheOthersStay) {
    Load("products.ifc");
    const CXProduct site(At<IfcProduct_Hnd>(24));
    ElemTable table(1);
    int32_t index = 0;
    gFailAt = 1; // the second set fails
    EXPECT_TRUE(ReadSiteTerrain(site, CXShapeRep(At<IfcRepresentation_Hnd>(45)), FakeMesh, &table, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.GetTypeId(kFirstRecord), 10); // the first mesh stays
    EXPECT_EQ(table.GetTypeId(RecordAt(1)), 0);   // the failed set's record is empty again

    // Without a mesh builder no terrain is made, and the table is as it was.
    int32_t none = 1;
    EXPECT_FALSE(ReadSiteTerrain(site, CXShapeRep(At<IfcRepresentation_Hnd>(45)), nullptr, &table, &none));
    EXPECT_EQ(none, 1);
    EXPECT_EQ(table.GetTypeId(RecordAt(1)), 0);
}

// A site placed away from the origin and turned: its terrain lies under the buildings placed on the site, its
// points moved and turned in plan with it, their heights above the site's, which is the mesh's level.
TEST_F(SiteTerrainTest, TheTerrainStandsWhereTheSitePlacesIt) {
    Load("site-terrain-placed.ifc");
    const CXProduct site(At<IfcProduct_Hnd>(18));
    ElemTable table(1);
    int32_t index = 0;
    ASSERT_TRUE(ReadSiteTerrain(site, CXShapeRep(At<IfcRepresentation_Hnd>(31)), FakeMesh, &table, &index));
    const Vec3 expected[] = {{100, 50, 0}, {100, 60, 0.5}, {92, 60, 1}, {92, 50, 0.5}, {96, 55, 2}};
    ASSERT_EQ(gPoints.size(), std::size(expected));
    for (size_t k = 0; k < gPoints.size(); ++k) {
        EXPECT_NEAR(gPoints[k].x, expected[k].x, 1e-9) << k;
        EXPECT_NEAR(gPoints[k].y, expected[k].y, 1e-9) << k;
        EXPECT_NEAR(gPoints[k].z, expected[k].z, 1e-9) << k;
    }
}

} // namespace
