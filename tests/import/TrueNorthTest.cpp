// The true north of an imported project: the direction of its representation contexts, turned by their world
// coordinate systems, as the host project's north.
#include "ImportFixture.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProject.h"
#include "import/ImportRun.h"
#include "import/TrueNorthImport.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Checks how the direction given by a project's contexts becomes an angle in the host project. The
// test splices each case's context lines into the text of a house model, opens the result and runs
// the import on its single project, after planting a known angle in the host. The return value,
// the host's angle afterwards and the log text added by the import are then compared with the
// case.
class TrueNorthTest : public ImportFixture {
protected:
    double HostNorth() { return hosted_->Host().CurrentProject().place.north; }
    // Changes a copy and hands it back whole through SetProject, so the project's other values
    // stay as they were.
    void SetHostNorth(double angle) {
        host::Project project = hosted_->Host().CurrentProject();
        project.place.north = angle;
        hosted_->Host().SetProject(std::move(project));
    }
};

TEST_F(TrueNorthTest, ContextsSetTheHostNorth) {
    const std::string house = ReadText(Fixture("house.ifc"));
    const std::string context = "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,$);";
    const std::string project = "(#15),#10);";
    // This system's x axis points along the world's y, a quarter turn: a north of (1,0) has angle
    // 0 inside it and comes out as 0 + pi/2.
    const std::string turned = "#90=IFCAXIS2PLACEMENT3D(#11,#12,#91);\n#91=IFCDIRECTION((0.,1.,0.));\n";
    // Angles run counterclockwise from x, and the direction's length does not matter: (0,2) gives
    // pi/2. For (-1,-1) the angle is -3pi/4, and adding 2pi gives the expected 5pi/4.
    struct Case {
        const char* what;
        std::string contexts; // replaces context #15 (the project lists #15 and #95)
        bool set;
        // Where set is false this is the 0.25 planted before the import, which has to survive it.
        double north;
        bool conflict;
    } cases[] = {
        {"north along y", "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,#80);\n"
                          "#80=IFCDIRECTION((0.,2.));",
         true, M_PI / 2, false},
        {"a negative angle is taken from 2 pi", "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,#80);\n"
                                                "#80=IFCDIRECTION((-1.,-1.));",
         true, 5 * M_PI / 4, false},
        {"turned by the world system", "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#90,#80);\n"
                                       "#80=IFCDIRECTION((1.,0.));\n" + turned,
         true, M_PI / 2, false},
        {"two contexts disagree: the first stays",
         "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,#80);\n#80=IFCDIRECTION((0.,1.));\n"
         "#95=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Plan',2,1.E-05,#14,#81);\n#81=IFCDIRECTION((1.,0.));",
         true, M_PI / 2, true},
        {"two contexts agree through their systems",
         "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,#80);\n#80=IFCDIRECTION((0.,1.));\n"
         "#95=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Plan',2,1.E-05,#90,#81);\n#81=IFCDIRECTION((1.,0.));\n" + turned,
         true, M_PI / 2, false},
        {"three ratios are no true north", "#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,#80);\n"
                                           "#80=IFCDIRECTION((0.,1.,0.));",
         false, 0.25, false},
        {"no true north", context, false, 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = house;
        // The literal must match the fixture character for character: a failed find returns npos,
        // and replace then throws std::out_of_range.
        text.replace(text.find(context), context.size(), c.contexts);
        if (c.contexts.find("#95=") != std::string::npos)
            text.replace(text.find(project), project.size(), "(#15,#95),#10);");
        std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(WriteFile("north.ifc", text).c_str(), false);
        ASSERT_TRUE(model) << LogText();
        IfcTypedAggregate<IfcProject_Hnd> projects;
        GetAllIfcProject(*model, projects);
        ASSERT_EQ(projects.GetMemberCount(), 1);
        SetHostNorth(0.25);
        // Measured after the file is opened, so messages from earlier cases or from reading the
        // file are not taken for this import's.
        const size_t logged = LogText().size();
        EXPECT_EQ(import::ImportTrueNorth(projects[0]), c.set);
        EXPECT_NEAR(HostNorth(), c.north, 1e-12);
        const bool conflict =
            LogText().find("different north directions", logged) != std::string::npos;
        EXPECT_EQ(conflict, c.conflict) << LogText().substr(logged);
        model->Close();
    }
}

} // namespace
