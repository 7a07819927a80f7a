// The write model's last guard: a number that is NaN or infinite, wherever it sits in the model, names the
// elements that use it, which are left out (or the part a storey or site can lose), and the rest of the file is
// written, as STEP and as ifcXML.
#include "export/ExportWriteModel.h"

#include "binding/IfcFactorySession.h"
#include "edm/EdmFolders.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "foundation/CXMessageLog.h"
#include "services/LeastServices.h"
#include "support/HostedAddOn.h"
#include "support/IfcChecker.h"
#include "win/Credentials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two building-element proxies on one storey: the Plinth (…8) with a set of its own, the Counter (…9) with a
// set of its own, and a set of loads related to both; added here, a connection of the two at a point (…H).
const char* const kPlinth = "3Np0000000000000000008";
const char* const kCounter = "3Np0000000000000000009";
const char* const kConnection = "3Np000000000000000000H";
const char* const kConnectionLines = "#60=IFCCARTESIANPOINT((1.,0.,0.));\n"
                                     "#61=IFCCONNECTIONPOINTGEOMETRY(#60,$);\n"
                                     "#62=IFCRELCONNECTSELEMENTS('3Np000000000000000000H',#5,$,$,#61,#36,#49);\n";

// Added too: a set of the storey and the Counter with two properties (…I, …J), a set of one quantity of the
// storey (…K, …L), and the site's terrain (a surface model of one face).
const char* const kStorey = "3Np0000000000000000006";
const char* const kSpatialLines =
    "#63=IFCPROPERTYSINGLEVALUE('StoreyHeight',$,IFCREAL(3.),$);\n"
    "#64=IFCPROPERTYSINGLEVALUE('Finish',$,IFCLABEL('Screed'),$);\n"
    "#65=IFCPROPERTYSET('3Np000000000000000000I',#5,'Storey_Common',$,(#63,#64));\n"
    "#66=IFCRELDEFINESBYPROPERTIES('3Np000000000000000000J',#5,$,$,(#22,#49),#65);\n"
    "#67=IFCQUANTITYAREA('StoreyGrossArea',$,$,120.);\n"
    "#68=IFCELEMENTQUANTITY('3Np000000000000000000K',#5,'Storey_Quantities',$,$,(#67));\n"
    "#69=IFCRELDEFINESBYPROPERTIES('3Np000000000000000000L',#5,$,$,(#22),#68);\n"
    "#70=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#71=IFCCARTESIANPOINT((30.,0.,0.));\n"
    "#72=IFCCARTESIANPOINT((0.,30.,0.));\n"
    "#73=IFCPOLYLOOP((#70,#71,#72));\n"
    "#74=IFCFACEOUTERBOUND(#73,.T.);\n"
    "#75=IFCFACE((#74));\n"
    "#76=IFCOPENSHELL((#75));\n"
    "#77=IFCSHELLBASEDSURFACEMODEL((#76));\n"
    "#78=IFCSHAPEREPRESENTATION(#13,'Body','SurfaceModel',(#77));\n"
    "#79=IFCPRODUCTDEFINITIONSHAPE('Terrain',$,(#78));\n";
const char* const kSite = "#16=IFCSITE('3Np0000000000000000002',#5,'Site',$,$,#15,$,";
const char* const kSiteWithTerrain = "#16=IFCSITE('3Np0000000000000000002',#5,'Site',$,$,#15,#79,";

// Where a test puts a number that is not finite: the instance (by its number in the fixture) and how.
enum class Place { Attribute, FirstMember, RealSelect };
struct Injection {
    const char* what;
    uint32_t stepId;
    const char* entity;
    const char* attribute;
    Place place;
    double value;
    std::vector<const char*> leftOut; // GlobalIds named and left out
    std::vector<const char*> kept;    // GlobalIds still written
    const char* ownerLine = nullptr;  // the report's line for the one owner that is no proxy
};

const Injection kInjections[] = {
    {"a coordinate of the Plinth's placement", 24, "IfcCartesianPoint", "Coordinates", Place::FirstMember,
     std::nan(""), {kPlinth, "3Np000000000000000000A", "3Np000000000000000000B", kConnection},
     {kCounter, "3Np000000000000000000E"}},
    {"the depth of the Counter's body", 46, "IfcExtrudedAreaSolid", "Depth", Place::Attribute, HUGE_VAL,
     {kCounter, "3Np000000000000000000C", "3Np000000000000000000D", kConnection}, {kPlinth, "3Np000000000000000000E"}},
    {"a property of the set both use", 56, "IfcPropertySingleValue", "NominalValue", Place::RealSelect, -HUGE_VAL,
     {kPlinth, kCounter, "3Np000000000000000000E", "3Np000000000000000000F", "3Np000000000000000000G", kConnection},
     {"3Np0000000000000000006"}},
    {"the point where the proxies meet", 60, "IfcCartesianPoint", "Coordinates", Place::FirstMember, std::nan(""),
     {kConnection}, {kPlinth, kCounter},
     "IfcRelConnectsElements '3Np000000000000000000H': a number of its IfcCartesianPoint is not finite; the relation "
     "is left out."},
};

// A number under the storey or the site that they can do without: the property, quantity or representation is
// named with the storey or site and left out, and the elements that share the set stay.
const Injection kSpatialInjections[] = {
    {"a property of the set of the storey and the Counter", 63, "IfcPropertySingleValue", "NominalValue",
     Place::RealSelect, std::nan(""), {"StoreyHeight"},
     {kStorey, kCounter, kPlinth, "3Np000000000000000000I", "3Np000000000000000000J", "Screed"},
     "IfcBuildingStorey '3Np0000000000000000006' 'Ground Floor': a number of its property 'StoreyHeight' "
     "(IfcPropertySingleValue) is not finite; the property is left out, and the rest is written."},
    {"the storey's one quantity", 67, "IfcQuantityArea", "AreaValue", Place::Attribute, HUGE_VAL,
     {"StoreyGrossArea", "3Np000000000000000000K", "3Np000000000000000000L"}, {kStorey, kCounter, kPlinth},
     "IfcBuildingStorey '3Np0000000000000000006' 'Ground Floor': a number of its quantity 'StoreyGrossArea' "
     "(IfcQuantityArea) is not finite; the quantity is left out, and the rest is written."},
    {"a corner of the site's terrain", 71, "IfcCartesianPoint", "Coordinates", Place::FirstMember, std::nan(""),
     {"Terrain", "SurfaceModel"}, {"3Np0000000000000000002", kStorey, kCounter, kPlinth},
     "IfcSite '3Np0000000000000000002' 'Site': a number of its representation 'Body' (IfcShapeRepresentation) is "
     "not finite; the representation is left out, and the rest is written."},
};

class NotFiniteWriteTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        services::Install(&ui_);
        char pattern[] = "/tmp/notfiniteXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetEdmAddOnDataFolder(root_ / "data");
        SetEdmPreferencesFolder(root_ / "prefs");
        win::SetCredentialFolder(root_ / "credentials");
        hosted_ = std::make_unique<HostedAddOn>();
        gMessageLog.EndLine();
        hosted_->Host().ClearReport();
        ASSERT_TRUE(model_.Open());
        model_.Close();
    }
    void TearDown() override {
        model_.Close();
        gMessageLog.EndLine();
        hosted_.reset();
        services::Install(static_cast<services::UserInterface*>(nullptr));
        SetEdmAddOnDataFolder(std::nullopt);
        SetEdmPreferencesFolder(std::nullopt);
        win::SetCredentialFolder(std::nullopt);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The fixture, with the connection, read into a model of its own.
    void Load(const std::string& modelName) {
        std::string text = Text(fs::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/stepfiles/named-proxies.ifc");
        const size_t dataEnd = text.rfind("ENDSEC;");
        ASSERT_NE(dataEnd, std::string::npos);
        text.insert(dataEnd, std::string(kConnectionLines) + kSpatialLines);
        const size_t site = text.find(kSite);
        ASSERT_NE(site, std::string::npos);
        text.replace(site, std::string(kSite).size(), kSiteWithTerrain);
        const fs::path fixture = root_ / "connected-proxies.ifc";
        std::ofstream(fixture, std::ios::binary) << text;
        ASSERT_TRUE(model_.PrepareParameters(modelName.c_str()));
        ASSERT_TRUE(model_.ReadStep(fixture));
    }
    SdaiModel ModelId() {
        EdmSession* session = model_.Factory().Imp() ? model_.Factory().Imp()->GetSession() : nullptr;
        return session ? session->GetModelId() : 0;
    }
    void Inject(const Injection& at) {
        SdaiInstance instance = edmiGetInstanceByStepId(ModelId(), SdaiInteger(at.stepId));
        ASSERT_NE(instance, 0u);
        const SdaiAttr attribute = EdmGetAttrDefinition(EdmGetEntityDefinition(at.entity), at.attribute);
        ASSERT_NE(attribute, 0u);
        switch (at.place) {
        case Place::Attribute:
            ASSERT_TRUE(EdmPutAttrReal(instance, attribute, sdaiREAL, at.value));
            break;
        case Place::FirstMember: {
            SdaiInteger aggregate = 0;
            ASSERT_TRUE(EdmGetAttr(instance, attribute, sdaiAGGR, &aggregate));
            ASSERT_TRUE(EdmPutRealByIndex(SdaiAggr(aggregate), 0, sdaiREAL, at.value));
            break;
        }
        case Place::RealSelect: {
            SdaiId real = EdmGetDefinedType("IfcReal");
            SdaiSelect value{};
            value.nTypes = 1;
            value.type = sdaiREAL;
            value.typePath = &real;
            value.value.realVal = at.value;
            ASSERT_TRUE(EdmPutAttr(instance, attribute, sdaiADB, &value));
            break;
        }
        }
    }
    bool Write(const fs::path& file) { return GetParam() ? model_.WriteXml(file) : model_.WriteStep(file, nullptr); }
    std::string Report() {
        gMessageLog.EndLine();
        std::string text;
        for (const auto& line : hosted_->Host().ReportLines())
            text += line.text;
        return text;
    }
    static std::string Text(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Verdict(const fs::path& file) {
        return GetParam() ? test_support::IfcXmlValidatorReport(file) : test_support::IfcCheckerReport(file);
    }

    // Loads the fixture, puts the number in, writes, and checks what went and what stayed.
    void WriteLeavingOut(const Injection& at) {
        SCOPED_TRACE(at.what);
        Load("NotFinite" + std::to_string(++loaded_));
        hosted_->Host().ClearReport();
        Inject(at);
        const fs::path file = root_ / (std::string("written") + (GetParam() ? ".ifcxml" : ".ifc"));
        ASSERT_TRUE(Write(file)) << Report() << model_.WriteFailure();
        const std::string report = Report();
        const std::string text = Text(file);
        for (const char* id : at.leftOut)
            EXPECT_EQ(text.find(id), std::string::npos) << id;
        for (const char* id : at.kept)
            EXPECT_NE(text.find(id), std::string::npos) << id;
        // One line for each element, by its entity and GlobalId, saying what held the number.
        for (const char* id : at.leftOut) {
            if (std::string(id) != kPlinth && std::string(id) != kCounter)
                continue;
            const std::string line = std::string("IfcBuildingElementProxy '") + id + "': a number of its " +
                                     at.entity + " is not finite; the element is left out.";
            EXPECT_NE(report.find(line), std::string::npos) << report;
        }
        if (at.ownerLine)
            EXPECT_NE(report.find(at.ownerLine), std::string::npos) << report;
        EXPECT_EQ(Verdict(file), "");
        hosted_->Host().ClearReport();
    }

    services::LeastUserInterface ui_;
    int loaded_ = 0;
    fs::path root_;
    std::unique_ptr<HostedAddOn> hosted_;
    ExportWriteModel model_;
};

TEST_P(NotFiniteWriteTest, TheElementsThatUseTheNumberAreNamedAndLeftOutAndTheRestIsWritten) {
    for (const Injection& at : kInjections)
        WriteLeavingOut(at);
}

TEST_P(NotFiniteWriteTest, WhatAStoreyOrSiteCanLoseIsLeftOutWithALineNamingIt) {
    for (const Injection& at : kSpatialInjections)
        WriteLeavingOut(at);
}

// A number the structure stands on (the storey's level, the placement of the site, building and storey and the
// project's context) names the objects by entity, GlobalId and name with what holds it, and the write fails as it
// says: nothing of the building is dropped unasked.
TEST_P(NotFiniteWriteTest, ANumberTheSpatialStructureStandsOnFailsTheWriteWithALineNamingIt) {
    const struct {
        Injection at;
        std::vector<const char*> lines;
    } cases[] = {
        {{"the storey's level", 22, "IfcBuildingStorey", "Elevation", Place::Attribute, std::nan(""), {}, {}},
         {"IfcBuildingStorey '3Np0000000000000000006' 'Ground Floor': a number of its own attributes "
          "(IfcBuildingStorey #"}},
        {{"the origin of every placement", 11, "IfcCartesianPoint", "Coordinates", Place::FirstMember, HUGE_VAL, {}, {}},
         {"IfcBuildingStorey '3Np0000000000000000006' 'Ground Floor': a number of its placement (IfcCartesianPoint #",
          "IfcSite '3Np0000000000000000002' 'Site': a number of its placement (IfcCartesianPoint #",
          "IfcProject '3Np0000000000000000001' 'named-proxies': a number of its IfcGeometricRepresentationContext "
          "(IfcCartesianPoint #"}},
    };
    for (const auto& [at, lines] : cases) {
        SCOPED_TRACE(at.what);
        Load("NotFinite" + std::to_string(++loaded_));
        hosted_->Host().ClearReport();
        Inject(at);
        const fs::path file = root_ / (std::string("written") + (GetParam() ? ".ifcxml" : ".ifc"));
        EXPECT_FALSE(Write(file));
        const std::string report = Report();
        for (const char* line : lines)
            EXPECT_NE(report.find(line), std::string::npos) << report;
        EXPECT_NE(report.find("is not finite, and it cannot be written without it; the file is not written."),
                  std::string::npos)
            << report;
        EXPECT_EQ(report.find("left out"), std::string::npos) << report;
        hosted_->Host().ClearReport();
    }
}

INSTANTIATE_TEST_SUITE_P(StepAndXml, NotFiniteWriteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IfcXml" : "Step"; });

} // namespace
