// The units of an imported project: the file's length, area, volume and angle units per SI unit.
#include "ImportFixture.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcHandles.h"
#include "import/CXIfcImporter.h"
#include "import/SpatialImport.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

class UnitsTest : public ImportFixture {};

TEST_F(UnitsTest, PrefixesAndConversionBasedUnitsGiveTheFactors) {
    const std::string house = ReadText(Fixture("house.ifc"));
    struct Case {
        const char* length;
        const char* angle;
        double lengthFactor;
        double angleFactor;
    } cases[] = {
        {"IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)", "IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)", 1.0, 1.0},
        {"IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)", "IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)", 1000.0, 1.0},
        {"IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.)", "IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)", 100.0, 1.0},
        {"IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)",
         "IFCCONVERSIONBASEDUNIT(#90,.PLANEANGLEUNIT.,'DEGREE',#91);\n#90=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
         "#91=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#92);\n"
         "#92=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)",
         1.0, 180.0 / M_PI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text = house;
        const std::string length = "IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)";
        const std::string angle = "IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)";
        text.replace(text.find(length), length.size(), c.length);
        text.replace(text.find(angle), angle.size(), c.angle);
        std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(WriteFile("units.ifc", text).c_str(), false);
        ASSERT_TRUE(model) << LogText();
        IfcTypedAggregate<IfcProject_Hnd> projects;
        GetAllIfcProject(*model, projects);
        ASSERT_EQ(projects.GetMemberCount(), 1);
        CXIfcImporter::Scope scope;
        import::ReadProjectUnits(*CXIfcImporter::Get(), projects[0]);
        EXPECT_DOUBLE_EQ(CXIfcImporter::Get()->lengthFactor, c.lengthFactor);
        EXPECT_DOUBLE_EQ(CXIfcImporter::Get()->angleFactor, c.angleFactor);
        model->Close();
    }
}

} // namespace
