// A building made through the factory goes out as a STEP file that the checker accepts and as an ifcXML file,
// and comes back from each with its spatial structure, its wall and the wall's extruded body. Every pass runs
// on an IfcFile in the order the file drivers use: the database version, a fresh model, the file operation,
// and deletion through the base class.
#include "SampleBuilding.h"

#include "edm/EdmFixture.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "foundation/IFCXString.h"
#include "support/IfcChecker.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

enum class Format { Step, Xml };

class RoundTripTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
        configuration_.AppendDataResource(kIfcXmlConfigurationResource);
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The version test that opens both passes: a database that exists has the version the add-on works with.
    // Answers whether there was one.
    bool CheckDatabaseVersion(IfcFactory& file) {
        int32_t toolkit = 0, version = 0;
        bool known = file.GetDatabaseVersion(record_, &toolkit, &version);
        if (known) {
            EXPECT_EQ(version, kEdmRequiredDatabaseVersion);
        }
        return known;
    }

    // The export: a fresh model, the building made in it, the session closed, the file written.
    void Write(Format format, const std::filesystem::path& path) {
        std::unique_ptr<IfcFactory> file(new IfcFile);
        CheckDatabaseVersion(*file);
        ASSERT_TRUE(file->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, false));
        binding_sample::SampleBuilder builder(*file);
        binding_sample::SampleBuilding made = builder.Build(5.0, 0.3, 2.7);
        ASSERT_TRUE(made.wall.IsValid());
        EXPECT_EQ(made.storey.GetContainsElements().GetMemberCount(), 1);
        file->Close();
        if (format == Format::Step) {
            StepHeaderInfo header{};
            header.description1 = "ViewDefinition [CoordinationView]";
            header.author = "binding test";
            ASSERT_TRUE(file->WriteStepFile(record_, path.c_str(), &header));
        } else {
            ASSERT_TRUE(file->WriteXmlFile(record_, path.c_str(), nullptr, configuration_.GetText()));
        }
    }

    // The import: a fresh model for the STEP numbers, closed, the file read into it, the model opened. Null
    // when a step failed; the file object then has been closed and deleted as the driver does.
    std::unique_ptr<IfcFactory> ReadBack(Format format, const std::filesystem::path& path) {
        std::unique_ptr<IfcFactory> file(new IfcFile);
        EXPECT_TRUE(CheckDatabaseVersion(*file));
        bool read = file->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, true);
        file->Close();
        StepHeaderInfo header{};
        if (read && format == Format::Step) {
            read = file->ReadStepFile(record_, path.c_str(), &header);
            if (read) {
                EXPECT_STREQ(header.author, "binding test");
            }
        } else if (read) {
            read = file->ReadXmlFile(record_, path.c_str(), configuration_.GetText());
        }
        if (read && file->OpenModel(record_))
            return file;
        // What the alert shows: a code of the toolkit (the session's last call may have cleared it) and text.
        int32_t code = file->ErrorQuery();
        EXPECT_GE(code, 0);
        char text[256] = "stale";
        file->GetErrorText(code, text, sizeof text);
        EXPECT_STRNE(text, "stale");
        file->Close();
        return nullptr;
    }

    EdmParameters record_{};
    IFCXString configuration_;
};

// The walk from the project down to the wall's body, on the model that was read.
void ExpectSampleBuilding(IfcFactory& factory) {
    IfcTypedAggregate<IfcProject_Hnd> projects;
    GetAllIfcProject(factory, projects);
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
    ASSERT_TRUE(IsIfcBuildingStorey(current));
    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> containment =
        AsIfcBuildingStorey(current).GetContainsElements();
    ASSERT_EQ(containment.GetMemberCount(), 1);
    IfcTypedAggregate<IfcProduct_Hnd> elements =
        (*IfcTypedIterator<IfcRelContainedInSpatialStructure_Hnd>(containment)).GetRelatedElements();
    ASSERT_EQ(elements.GetMemberCount(), 1);
    IfcProduct_Hnd wall = *IfcTypedIterator<IfcProduct_Hnd>(elements);
    EXPECT_TRUE(IsIfcWallStandardCase(wall));
    EXPECT_STREQ(AsIfcWall(wall).GetTag().GetText(), "W-1");

    IfcTypedAggregate<IfcRepresentation_Hnd> representations = wall.GetRepresentation().GetRepresentations();
    ASSERT_EQ(representations.GetMemberCount(), 1);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representations[0].GetItems();
    ASSERT_EQ(items.GetMemberCount(), 1);
    IfcExtrudedAreaSolid_Hnd solid = AsIfcExtrudedAreaSolid(*IfcTypedIterator<IfcRepresentationItem_Hnd>(items));
    ASSERT_TRUE(solid.IsValid());
    EXPECT_DOUBLE_EQ(solid.GetDepth().GetReal(), 2.7);
    IfcRectangleProfileDef_Hnd profile = AsIfcRectangleProfileDef(solid.GetSweptArea());
    EXPECT_DOUBLE_EQ(profile.GetXDim().GetReal(), 5.0);
    EXPECT_DOUBLE_EQ(profile.GetYDim().GetReal(), 0.3);

    IfcTypedAggregate<IfcProduct_Hnd> products;
    GetAllIfcProduct(factory, products);
    EXPECT_EQ(products.GetMemberCount(), 4);
    IfcTypedAggregate<IfcSite_Hnd> sites;
    GetAllIfcSite(factory, sites);
    IfcSite_Hnd site = *IfcTypedIterator<IfcSite_Hnd>(sites);
    IfcCompoundPlaneAngleMeasure latitude = site.GetRefLatitude();
    ASSERT_EQ(latitude.List().GetMemberCount(), 3);
    EXPECT_EQ(latitude.List()[1].GetInt(), 31);
}

TEST_F(RoundTripTest, BuildingGoesOutAsStepAndIfcXmlAndComesBackFromBoth) {
    ASSERT_FALSE(configuration_.IsEmpty());
    const std::filesystem::path step = root_ / "building.ifc";
    const std::filesystem::path xml = root_ / "building.ifcxml";
    Write(Format::Step, step);
    ASSERT_TRUE(test_support::PassesIfcChecker(step)) << Read(step);
    Write(Format::Xml, xml);
    EXPECT_NE(Read(xml).find(kIfcXmlNamespace), std::string::npos);
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(xml));

    for (Format format : {Format::Step, Format::Xml}) {
        SCOPED_TRACE(format == Format::Step ? "STEP" : "ifcXML");
        std::unique_ptr<IfcFactory> file = ReadBack(format, format == Format::Step ? step : xml);
        ASSERT_TRUE(file) << TakeLog();
        ExpectSampleBuilding(*file);
        // The end of the import run.
        file->Close();
        file.reset();
        EXPECT_EQ(EdmGetCurrentModel(), 0u);
    }

    // A file that is not STEP fails the read; the object is closed and deleted and no model is left current.
    const std::filesystem::path bad = root_ / "bad.ifc";
    std::ofstream(bad) << "not a STEP file";
    EXPECT_FALSE(ReadBack(Format::Step, bad));
    EXPECT_EQ(EdmGetCurrentModel(), 0u);
    EXPECT_FALSE(EdmDatabaseOpen);
}

} // namespace
