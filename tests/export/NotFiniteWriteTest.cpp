// The write model's last guard: a number that is NaN or infinite, wherever it sits in the model, names the
// elements that use it, which are left out, and the rest of the file is written, as STEP and as ifcXML.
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
        text.insert(dataEnd, kConnectionLines);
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

    services::LeastUserInterface ui_;
    fs::path root_;
    std::unique_ptr<HostedAddOn> hosted_;
    ExportWriteModel model_;
};

TEST_P(NotFiniteWriteTest, TheElementsThatUseTheNumberAreNamedAndLeftOutAndTheRestIsWritten) {
    int loaded = 0;
    for (const Injection& at : kInjections) {
        SCOPED_TRACE(at.what);
        Load("NotFinite" + std::to_string(++loaded));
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
}

// A number that no element takes with it (the storey's level) is named, and the write fails as it says: nothing
// of the building is dropped unasked.
TEST_P(NotFiniteWriteTest, ANumberOfTheSpatialStructureFailsTheWriteWithALine) {
    Load("NotFinite");
    Inject({"the storey's level", 22, "IfcBuildingStorey", "Elevation", Place::Attribute, std::nan(""), {}, {}});
    const fs::path file = root_ / (std::string("written") + (GetParam() ? ".ifcxml" : ".ifc"));
    EXPECT_FALSE(Write(file));
    const std::string report = Report();
    EXPECT_NE(report.find("IfcBuildingStorey #"), std::string::npos) << report;
    EXPECT_NE(report.find("is not finite and no element that could be left out uses it"), std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(StepAndXml, NotFiniteWriteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IfcXml" : "Step"; });

} // namespace
