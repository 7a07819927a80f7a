// Updates from a file: the objects of a file matched to the tree's nodes by GlobalId take their property sets;
// a path too short to name a file reads nothing.
#include "ImportFixture.h"

#include "import/UpdateFromFile.h"
#include "shell/ShellState.h"
#include "tree/TreeServices.h"
#include "ui/ExteriorLayersDialog.h"
#include "ui/UiConstants.h"
#include "ui/UiServices.h"
#include "psets/CXPropertySet.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "support/IfcChecker.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class UpdateFromFileTest : public ImportFixture {};

TEST_F(UpdateFromFileTest, MatchedNodesTakeThePropertySetsOfTheFile) {
    ASSERT_TRUE(import::ReadIfcFile(Fixture("house.ifc").c_str(), false)) << LogText();
    std::string text = ReadText(Fixture("house.ifc"));
    text.insert(text.find("ENDSEC;\nEND-ISO"),
                "#40=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('R-1'),$);\n"
                "#41=IFCPROPERTYSET('0PsetStorey00000000000',#5,'Pset_BuildingStoreyCommon',$,(#40));\n"
                "#42=IFCRELDEFINESBYPROPERTIES('0DefinesStorey00000000',#5,$,$,(#24),#41);\n");
    const std::filesystem::path file = WriteFile("with-pset.ifc", text);
    ASSERT_TRUE(test_support::PassesIfcChecker(file));
    hosted_->Host().ClearReport();
    EXPECT_GE(import::OpenIfcFileForMerge(file.c_str(), 1), 1);
    const std::string log = LogText();
    EXPECT_NE(log.find("Found: 0Lz9HJv9PE1eM_3w0oK7rf matches."), std::string::npos) << log;
    EXPECT_NE(log.find("Number of updated GUID elements: 0"), std::string::npos) << log;

    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    bool missing = true;
    ASSERT_TRUE(tree->LoadFromProject(&missing));
    IFCRealObjectNode* storey = tree->FindByName("0Lz9HJv9PE1eM_3w0oK7rf", tree::kNodeStorey);
    ASSERT_NE(storey, nullptr);
    CXPropertySet* set = storey->FindPropertySet("Pset_BuildingStoreyCommon");
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->FindProperty(CXString("Reference")), nullptr);
}

// "Update properties...": Proceed in its dialog merges the file's sets into the project's own tree, the one the
// tree browser shows, and stores it with the project.
TEST_F(UpdateFromFileTest, TheUpdateDialogMergesIntoTheBrowsersTree) {
    ASSERT_TRUE(import::ReadIfcFile(Fixture("house.ifc").c_str(), false)) << LogText();
    std::string text = ReadText(Fixture("house.ifc"));
    text.insert(text.find("ENDSEC;\nEND-ISO"),
                "#40=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('R-1'),$);\n"
                "#41=IFCPROPERTYSET('0PsetStorey00000000000',#5,'Pset_BuildingStoreyCommon',$,(#40));\n"
                "#42=IFCRELDEFINESBYPROPERTIES('0DefinesStorey00000000',#5,$,$,(#24),#41);\n");
    const std::filesystem::path file = WriteFile("with-pset.ifc", text);
    services::ScopedService<services::UserInterface> realUi(AddOnUserInterface());
    struct DropHolder {
        ~DropHolder() { DeleteTreeViewerHolder(); }
    } dropHolder;
    CXIfcBriselTree* browsed = ProjectTreeOfOwner(ProjectTreeAccess::Loaded);
    ASSERT_NE(browsed, nullptr);

    hosted_->Host().Dialogs().Script(host::DialogScript{
        ui::kUpdatePsetDialog,
        {{host::DialogAction::Kind::SetText, 4, file.string(), 0, 0}, {host::DialogAction::Kind::Click, 1, {}, 0, 0}}});
    ui::UpdatePsetRecord record;
    ASSERT_TRUE(ui::RunUpdatePropertySetDialog(record));
    EXPECT_NE(LogText().find("Found: 0Lz9HJv9PE1eM_3w0oK7rf matches."), std::string::npos) << LogText();

    std::unique_ptr<CXIfcBriselTree> stored(CreateBriselTree(nullptr));
    ASSERT_TRUE(stored->LoadFromProject(nullptr));
    for (CXIfcBriselTree* tree : {browsed, stored.get()}) {
        IFCRealObjectNode* storey = tree->FindByName("0Lz9HJv9PE1eM_3w0oK7rf", tree::kNodeStorey);
        ASSERT_NE(storey, nullptr);
        EXPECT_NE(storey->FindPropertySet("Pset_BuildingStoreyCommon"), nullptr);
    }
}

// The model an update reads is stored in the local database as it closes: a store the system refuses (here the
// file-size limit of the process, as a full disk refuses it) fails the update with a line giving the reason,
// instead of an update that answers as done.
TEST_F(UpdateFromFileTest, AModelThatCannotBeStoredFailsTheUpdate) {
    ASSERT_TRUE(import::ReadIfcFile(Fixture("house.ifc").c_str(), false)) << LogText();
    // The house with a property described by some hundred kilobytes: its model is larger than the limit below.
    std::string text = ReadText(Fixture("house.ifc"));
    text.insert(text.find("ENDSEC;\nEND-ISO"),
                "#40=IFCPROPERTYSINGLEVALUE('Reference','" + std::string(size_t(100) << 10, 'd') +
                    "',IFCIDENTIFIER('R-1'),$);\n"
                    "#41=IFCPROPERTYSET('0PsetStorey00000000000',#5,'Pset_BuildingStoreyCommon',$,(#40));\n"
                    "#42=IFCRELDEFINESBYPROPERTIES('0DefinesStorey00000000',#5,$,$,(#24),#41);\n");
    const std::string file = WriteFile("described.ifc", text).string();
    const struct {
        const char* what;
        bool (*update)(const char* path);
    } cases[] = {
        {"merge", [](const char* path) { return import::OpenIfcFileForMerge(path, 1) == -1; }},
        {"update", [](const char* path) { return !import::UpdateFromIfcFile(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            hosted_->Host().ClearReport();
            // SIGXFSZ ignored: a write beyond the limit fails with EFBIG instead of ending the process. The
            // database's small files fit; the model of the file does not.
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {32768, 32768};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool failed = c.update(file.c_str());
            const std::string log = LogText();
            const bool said = log.find("the model read from the file could not be stored in the add-on's database (") !=
                                  std::string::npos &&
                              log.find("(File too large)") != std::string::npos;
            if (!failed || !said)
                std::fprintf(stderr, "%s\n", log.c_str());
            ::_exit(failed && said ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST_F(UpdateFromFileTest, APathOfFourCharactersReadsNothing) {
    EXPECT_EQ(import::OpenIfcFileForMerge("a.if", 1), 0);
    EXPECT_EQ(import::OpenIfcFileForMerge(nullptr, 1), 0);
    EXPECT_EQ(LogText().find("cannot be read"), std::string::npos);
}

} // namespace

namespace {

// With host elements selected only the nodes of selected elements are updated; none of the house's storeys
// stands for a selected wall, so nothing is updated until the selection is cleared.
TEST_F(UpdateFromFileTest, WithElementsSelectedOnlyTheirNodesAreUpdated) {
    LoadProject(std::filesystem::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json");
    ASSERT_TRUE(import::ReadIfcFile(Fixture("house.ifc").c_str(), false)) << LogText();
    host::Project& project = hosted_->Host().CurrentProject();
    ASSERT_FALSE(project.elements[1].empty());  // walls
    project.selection = {project.elements[1].front().Record().header.guid};
    hosted_->Host().ClearReport();
    EXPECT_EQ(import::OpenIfcFileForMerge(Fixture("house.ifc").c_str(), 1), 0);
    EXPECT_EQ(LogText().find("Found: 0Lz9HJv9PE1eM_3w0oK7rf"), std::string::npos) << LogText();

    project.selection.clear();
    hosted_->Host().ClearReport();
    EXPECT_GE(import::OpenIfcFileForMerge(Fixture("house.ifc").c_str(), 1), 1);
    EXPECT_NE(LogText().find("Found: 0Lz9HJv9PE1eM_3w0oK7rf matches."), std::string::npos) << LogText();
}

} // namespace
