// A building made through the factory goes out as a STEP file that the checker accepts, and comes back with
// its spatial structure, its wall and the wall's extruded body.
#include "SampleBuilding.h"

#include "edm/EdmFixture.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

class RoundTripTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    EdmParameters record_{};
};

TEST_F(RoundTripTest, BuildingWithWallWritesAndReadsBack) {
    std::filesystem::path file = root_ / "building.ifc";
    {
        IfcFactory factory;
        ASSERT_TRUE(factory.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, false));
        binding_sample::SampleBuilder builder(factory);
        binding_sample::SampleBuilding made = builder.Build(5.0, 0.3, 2.7);
        ASSERT_TRUE(made.wall.IsValid());
        EXPECT_EQ(made.storey.GetContainsElements().GetMemberCount(), 1);
        factory.Close();
        StepHeaderInfo header{};
        header.description1 = "ViewDefinition [CoordinationView]";
        header.author = "binding test";
        ASSERT_TRUE(factory.WriteStepFile(record_, file.c_str(), &header));
    }
    ASSERT_EQ(IfcCheck(file), 0) << Read(file.string() + ".check") << Read(file);

    std::strcpy(record_.modelName, "ReadBack");
    IfcFactory factory;
    ASSERT_TRUE(factory.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, true));
    factory.Close();
    StepHeaderInfo read{};
    ASSERT_TRUE(factory.ReadStepFile(record_, file.c_str(), &read));
    ASSERT_TRUE(factory.OpenModel(record_));

    IfcTypedAggregate<IfcProject_Hnd> projects;
    factory.GetAllIfcProject(projects);
    ASSERT_EQ(projects.GetMemberCount(), 1);
    IfcProject_Hnd project = *IfcTypedIterator<IfcProject_Hnd>(projects);
    EXPECT_STREQ(project.GetName().GetText(), "Sample project");
    EXPECT_EQ(project.GetUnitsInContext().GetUnits().GetMemberCount(), 4);

    // Walk down: project, site, building, storey, wall.
    IfcObject_Hnd current = project;
    for (const char* expected : {"Site", "Building", "Ground floor"}) {
        IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = current.GetIsDecomposedBy();
        ASSERT_EQ(relations.GetMemberCount(), 1) << expected;
        IfcTypedAggregate<IfcObject_Hnd> parts = (*IfcTypedIterator<IfcRelDecomposes_Hnd>(relations)).GetRelatedObjects();
        ASSERT_EQ(parts.GetMemberCount(), 1);
        current = *IfcTypedIterator<IfcObject_Hnd>(parts);
        EXPECT_STREQ(current.GetName().GetText(), expected);
    }
    ASSERT_TRUE(current.IsIfcBuildingStorey());
    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> containment =
        current.AsIfcBuildingStorey().GetContainsElements();
    ASSERT_EQ(containment.GetMemberCount(), 1);
    IfcTypedAggregate<IfcProduct_Hnd> elements =
        (*IfcTypedIterator<IfcRelContainedInSpatialStructure_Hnd>(containment)).GetRelatedElements();
    ASSERT_EQ(elements.GetMemberCount(), 1);
    IfcProduct_Hnd wall = *IfcTypedIterator<IfcProduct_Hnd>(elements);
    EXPECT_TRUE(wall.IsIfcWallStandardCase());
    EXPECT_STREQ(wall.AsIfcWall().GetTag().GetText(), "W-1");

    IfcTypedAggregate<IfcRepresentation_Hnd> representations = wall.GetRepresentation().GetRepresentations();
    ASSERT_EQ(representations.GetMemberCount(), 1);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representations[0].GetItems();
    ASSERT_EQ(items.GetMemberCount(), 1);
    IfcExtrudedAreaSolid_Hnd solid = (*IfcTypedIterator<IfcRepresentationItem_Hnd>(items)).AsIfcExtrudedAreaSolid();
    ASSERT_TRUE(solid.IsValid());
    EXPECT_DOUBLE_EQ(solid.GetDepth().GetReal(), 2.7);
    IfcRectangleProfileDef_Hnd profile = solid.GetSweptArea().AsIfcRectangleProfileDef();
    EXPECT_DOUBLE_EQ(profile.GetXDim().GetReal(), 5.0);
    EXPECT_DOUBLE_EQ(profile.GetYDim().GetReal(), 0.3);

    IfcTypedAggregate<IfcProduct_Hnd> products;
    factory.GetAllIfcProduct(products);
    EXPECT_EQ(products.GetMemberCount(), 4);
    IfcTypedAggregate<IfcSite_Hnd> sites;
    factory.GetAllIfcSite(sites);
    IfcSite_Hnd site = *IfcTypedIterator<IfcSite_Hnd>(sites);
    IfcCompoundPlaneAngleMeasure latitude = site.GetRefLatitude();
    ASSERT_EQ(latitude.List().GetMemberCount(), 3);
    EXPECT_EQ(latitude.List()[1].GetInt(), 31);
}

} // namespace
