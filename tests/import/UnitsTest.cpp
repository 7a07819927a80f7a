// The units of an imported project: the file's length, area, volume and angle units per SI unit, in the import
// context and in the program-wide factors through which every reader of the run converts.
#include "ImportFixture.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProject.h"
#include "geometry/CXAnyHandle.h"
#include "import/CXIfcImporter.h"
#include "import/SpatialImport.h"
#include "shell/CXIfcOptions.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Checks that the units a project assigns end up as conversion factors, counted as file units per
// SI unit. Each test edits the unit entities in the text of a house model, opens the result,
// plants unrelated factors and then reads the units inside an importer scope. The results are
// compared in the importer, in the program-wide factors and, in the table test, in the statics of
// CXAnyHandle. Because those factors outlive a test, the fixture saves them beforehand and puts
// them back afterwards.
constexpr double kDegreesPerRadian = 180.0 / M_PI;

class UnitsTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        // A copy by value, since the tests overwrite the object that GetUnitFactors() refers to.
        saved_ = GetUnitFactors();
    }
    // The factors are restored first and CXAnyHandle is refreshed from them second; in the other
    // order its statics would keep the values of the last case and leak into later tests.
    void TearDown() override {
        GetUnitFactors() = saved_;
        CXAnyHandle::RefreshUnitFactors();
        ImportFixture::TearDown();
    }
    UnitFactors saved_;
};

TEST_F(UnitsTest, PrefixesAndConversionBasedUnitsGiveTheFactors) {
    const std::string house = ReadText(Fixture("house.ifc"));
    const std::string radian = "IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)";
    // These texts replace only the part between an entity's \"#n=\" and its closing semicolon. So
    // the first line has no number of its own and the last has no semicolon: the one already in
    // the file closes it.
    const std::string degree = "IFCCONVERSIONBASEDUNIT(#90,.PLANEANGLEUNIT.,'DEGREE',#91);\n"
                               "#90=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                               "#91=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#92);\n"
                               "#92=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)";
    // The degrees of one radian where the radians of one degree belong: mended with a warning.
    const std::string wrongDegree = "IFCCONVERSIONBASEDUNIT(#90,.PLANEANGLEUNIT.,'DEGREE',#91);\n"
                                    "#90=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                                    "#91=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(57.29577951308232),#92);\n"
                                    "#92=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)";
    // Uses the same numbers #90 to #92 as the degree texts, so one case cannot combine an inch
    // with either of them. The factor is the inverse of the stated size: 1 / 0.0254, about 39.37
    // inches to the metre.
    const std::string inch = "IFCCONVERSIONBASEDUNIT(#90,.LENGTHUNIT.,'INCH',#91);\n"
                             "#90=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n"
                             "#91=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.0254),#92);\n"
                             "#92=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)";
    // A unit of another kind in the angle's place: the plane angle keeps its default, degrees.
    const std::string noAngle = "IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.)";
    // The members with initializers come last, so a case that stops after the warning flag keeps
    // unprefixed area and volume units with factor 1.
    struct Case {
        const char* name;
        std::string length;
        std::string angle;
        // Units per metre, not metres per unit: MILLI gives 1000 and CENTI gives 100.
        double lengthFactor;
        double angleFactor;
        bool warned;
        // A prefixed area or volume unit: the prefix counts once per dimension.
        const char* area = "IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)";
        // The prefix is squared here: MILLI gives 1000 * 1000 = 1e6, and KILO gives 0.001 * 0.001
        // = 1e-6.
        double areaFactor = 1.0;
        const char* volume = "IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.)";
        // The prefix is cubed here: CENTI gives 100 * 100 * 100 = 1e6.
        double volumeFactor = 1.0;
    } cases[] = {
        {"metre, radian", "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", radian, 1.0, 1.0, false},
        {"millimetre", "IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)", radian, 1000.0, 1.0, false},
        {"centimetre", "IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.)", radian, 100.0, 1.0, false},
        {"degree", "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", degree, 1.0, 1.0 / 0.0174532925199433, false},
        {"wrong degree", "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", wrongDegree, 1.0, kDegreesPerRadian, true},
        {"inch", inch, radian, 1.0 / 0.0254, 1.0, false},
        {"no angle unit", "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", noAngle, 1.0, kDegreesPerRadian, false},
        {"square millimetres, cubic centimetres", "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", radian, 1.0, 1.0, false,
         "IFCSIUNIT(*,.AREAUNIT.,.MILLI.,.SQUARE_METRE.)", 1e6, "IFCSIUNIT(*,.VOLUMEUNIT.,.CENTI.,.CUBIC_METRE.)", 1e6},
        {"square kilometres", "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", radian, 1.0, 1.0, false,
         "IFCSIUNIT(*,.AREAUNIT.,.KILO.,.SQUARE_METRE.)", 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = house;
        const std::string length = "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)";
        // Each find takes the first match and must succeed, as replace throws std::out_of_range on
        // npos. A case that keeps the fixture's unit replaces the text with itself.
        text.replace(text.find(length), length.size(), c.length);
        text.replace(text.find(radian), radian.size(), c.angle);
        const std::string area = "IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)", volume = "IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.)";
        text.replace(text.find(area), area.size(), c.area);
        text.replace(text.find(volume), volume.size(), c.volume);
        // The log is emptied for each case, so the warning looked for below can only come from
        // this one.
        hosted_->Host().ClearReport();
        std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(WriteFile("units.ifc", text).c_str(), false);
        ASSERT_TRUE(model) << LogText();
        IfcTypedAggregate<IfcProject_Hnd> projects;
        GetAllIfcProject(*model, projects);
        ASSERT_EQ(projects.GetMemberCount(), 1);
        // Whatever the factors were before, the file's replace them.
        GetUnitFactors() = UnitFactors{7.0, 7.0, 7.0, 7.0};
        // Opened before Get() is called and renewed for each case, so the importer is used only
        // while its scope lives.
        CXIfcImporter::Scope scope;
        CXIfcImporter& importer = *CXIfcImporter::Get();
        import::ReadProjectUnits(importer, projects[0]);
        // The tolerance is relative because the factors run from 1e-6 to 1e6: a fixed 1e-9 would
        // allow an error of a thousandth in the square kilometre case.
        EXPECT_NEAR(importer.lengthFactor, c.lengthFactor, 1e-9 * c.lengthFactor);
        EXPECT_NEAR(importer.angleFactor, c.angleFactor, 1e-9 * c.angleFactor);
        EXPECT_NEAR(importer.areaFactor, c.areaFactor, 1e-9 * c.areaFactor);
        EXPECT_NEAR(importer.volumeFactor, c.volumeFactor, 1e-9 * c.volumeFactor);
        // The importer's values were checked against the case above; these comparisons show that
        // the shared factors hold the same numbers.
        EXPECT_DOUBLE_EQ(GetUnitFactors().length, importer.lengthFactor);
        EXPECT_DOUBLE_EQ(GetUnitFactors().angle, importer.angleFactor);
        EXPECT_DOUBLE_EQ(GetUnitFactors().area, importer.areaFactor);
        EXPECT_DOUBLE_EQ(CXAnyHandle::lengthFactor, importer.lengthFactor);
        EXPECT_DOUBLE_EQ(CXAnyHandle::angleFactor, importer.angleFactor);
        // Compares both ways: the wrong degree must be reported, and the correct one must not be.
        EXPECT_EQ(LogText().find("Fixed the 'DEGREE' conversion based unit") != std::string::npos, c.warned);
        if (c.warned)
            EXPECT_NE(LogText().find("Warning : Fixed the 'DEGREE' conversion based unit that contained the wrong "
                                     "value!!\n"),
                      std::string::npos)
                << LogText();
        model->Close();
    }
}

// A project without a unit assignment is read in the defaults: millimetres, square and cubic metres, degrees.
TEST_F(UnitsTest, ProjectWithoutUnitsTakesTheDefaults) {
    // Only the project's reference to its units becomes $, the STEP sign for an unset value; the
    // unit entities stay in the file but are no longer assigned.
    std::string text = ReadText(Fixture("house.ifc"));
    const std::string assigned = "(#15),#10);";
    text.replace(text.find(assigned), assigned.size(), "(#15),$);");
    std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(WriteFile("no-units.ifc", text).c_str(), false);
    ASSERT_TRUE(model) << LogText();
    IfcTypedAggregate<IfcProject_Hnd> projects;
    GetAllIfcProject(*model, projects);
    ASSERT_EQ(projects.GetMemberCount(), 1);
    // None of these is 1000 or 180/pi, so the length and angle checks fail if the defaults are
    // merely left unwritten.
    GetUnitFactors() = UnitFactors{1.0, 2.0, 3.0, 1.0};
    CXIfcImporter::Scope scope;
    import::ReadProjectUnits(*CXIfcImporter::Get(), projects[0]);
    const UnitFactors& run = GetUnitFactors();
    EXPECT_DOUBLE_EQ(run.length, 1000.0);
    EXPECT_DOUBLE_EQ(run.area, 1.0);
    EXPECT_DOUBLE_EQ(run.volume, 1.0);
    EXPECT_DOUBLE_EQ(run.angle, kDegreesPerRadian);
    EXPECT_DOUBLE_EQ(CXIfcImporter::Get()->lengthFactor, 1000.0);
    model->Close();
}

} // namespace
