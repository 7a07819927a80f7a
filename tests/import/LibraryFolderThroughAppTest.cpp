// The folder of generated library parts through the command line: a file imported into a new project, then into
// another new project with the same home, finds the parts the first import generated instead of generating them
// again; the folder holds each part once, and each project names the folder once.
#include "host/Host.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "support/AppFolderTest.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LibraryFolderThroughAppTest : public test_support::AppFolderTest {
protected:
    LibraryFolderThroughAppTest() : AppFolderTest("ifc2x2-library-folder-") {}

    fs::path LibraryFolder() const { return folder_ / "home" / "AddOnData" / "Halvorsten" / "DEFAULT_IFC_LIB"; }
    std::vector<std::string> PartFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(LibraryFolder(), ec))
            if (e.path().extension() == ".libpart")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The project's library folders and the number of its parts that load from them; -1 when it does not load.
    int32_t LoadedParts(const fs::path& file, std::vector<std::string>& folders) {
        host::Host host;
        host::Project project;
        std::string error;
        if (!host::LoadProject(file, project, error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        folders = project.libraries;
        host.SetProject(std::move(project));
        host.SetProjectFile(fs::absolute(file));
        if (!host.LoadProjectLibraries(error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        return host.Library().Count();
    }
};

TEST_F(LibraryFolderThroughAppTest, ASecondNewProjectReusesThePartsTheFirstImportGenerated) {
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    std::string report;
    ASSERT_EQ(Run("export '" + house.string() + "' -o '" + (folder_ / "house.ifc").string() + "'", &report), 0)
        << report;
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "house.ifc"), "");
    ASSERT_EQ(Run("import '" + (folder_ / "house.ifc").string() + "' -o '" + (folder_ / "first.json").string() + "'",
                  &report),
              0)
        << report;
    const std::vector<std::string> generated = PartFiles();
    ASSERT_FALSE(generated.empty()) << "the house's bodies make library parts";
    ASSERT_EQ(Run("import '" + (folder_ / "house.ifc").string() + "' -o '" + (folder_ / "second.json").string() + "'",
                  &report),
              0)
        << report;
    EXPECT_EQ(PartFiles(), generated);

    // Both projects load the same parts from the one folder they name.
    for (const char* name : {"first.json", "second.json"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> folders;
        EXPECT_EQ(LoadedParts(folder_ / name, folders), int32_t(generated.size()));
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_TRUE(fs::equivalent(fs::path(folders[0]).is_absolute() ? fs::path(folders[0]) : folder_ / folders[0],
                                   LibraryFolder()));
    }
}

} // namespace
