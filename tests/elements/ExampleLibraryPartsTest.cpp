// The library parts of the example projects: every element that names a part by its library index names one
// of its own kind (a zone a zone stamp, a window a window part, ...), as the host loads the project and its
// library; and an export of the example house reports no element under a part of another kind.
#include "host/Library.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Library.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The library-part kind of each host element type; 0: the type names no part.
const std::map<int32_t, int32_t> kPartKindOfType = {
    {1, 0},                        // wall
    {2, 0},                        // column
    {3, 0},                        // beam
    {4, hostkit::kLibWindow},      // window
    {5, hostkit::kLibDoor},        // door
    {6, hostkit::kLibObject},      // object
    {7, hostkit::kLibLamp},        // lamp
    {8, 0},                        // slab
    {9, 0},                        // roof
    {10, 0},                       // mesh
    {17, hostkit::kLibZoneStamp},  // zone
    {19, 0},                       // line
    {21, 0},                       // arc
    {28, 0},                       // group
};

std::vector<fs::path> ExampleProjects() {
    std::vector<fs::path> projects;
    for (const fs::directory_entry& entry : fs::directory_iterator(HOST_EXAMPLES_DIR))
        if (entry.path().extension() == ".json")
            projects.push_back(entry.path());
    return projects;
}

// The project's library as the host numbers it: its folders in order, relative to the project's folder.
bool LoadLibrary(const fs::path& file, const host::Project& project, host::LibraryStore& library) {
    std::string error;
    for (const std::string& folder : project.libraries) {
        fs::path path(folder);
        if (path.is_relative())
            path = file.parent_path() / path;
        if (!library.LoadFolder(path, error)) {
            ADD_FAILURE() << file << ": " << error;
            return false;
        }
    }
    return true;
}

TEST(ExampleLibraryParts, EveryElementNamesAPartOfItsOwnKind) {
    const std::vector<fs::path> projects = ExampleProjects();
    ASSERT_FALSE(projects.empty());
    for (const fs::path& file : projects) {
        SCOPED_TRACE(file.string());
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(file, project, error)) << error;
        host::LibraryStore library;
        ASSERT_TRUE(LoadLibrary(file, project, library));
        for (auto& [type, elements] : project.elements) {
            ASSERT_EQ(kPartKindOfType.count(type), 1u) << "element type " << type;
            const int32_t kind = kPartKindOfType.at(type);
            for (size_t k = 0; k < elements.size(); ++k) {
                hostkit::HostElemRecord record = elements[k].RecordCopy();
                const int32_t* index = host::LibIndexOf(type, record);
                if (kind == 0) {
                    EXPECT_EQ(index, nullptr) << "element type " << type;
                    continue;
                }
                ASSERT_NE(index, nullptr) << "element type " << type;
                const host::LibPart* part = library.Find(*index);
                ASSERT_NE(part, nullptr) << "element " << k + 1 << " of type " << type << ": index " << *index;
                EXPECT_EQ(part->kind, kind) << "element " << k + 1 << " of type " << type << " names \""
                                            << part->name << "\" (index " << *index << ")";
            }
        }
    }
}

struct HouseCase {
    const char* what;
    int32_t zoneLibIndex; // the library index every zone is given; 0 keeps the example's
};

const HouseCase kHouseCases[] = {
    {"as_the_example", 0},
    {"with_zones_naming_a_window_part", 3}, // "Corner Window Type A"
};

class ExampleHouseExport : public test_support::AppFolderTest, public ::testing::WithParamInterface<HouseCase> {
protected:
    ExampleHouseExport() : AppFolderTest("ifc2x2-example-parts-") {}
};

// The conversion configuration reports every element whose part it does not convert, by the part's name and
// the element's type: each name it gives is a part of the element type's kind, also for zones whose library
// index names a window part (they are reported without a name).
TEST_P(ExampleHouseExport, ReportsNoPartOfAnotherKind) {
    const fs::path example = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(example, project, error)) << error;
    host::LibraryStore library;
    ASSERT_TRUE(LoadLibrary(example, project, library));
    std::map<std::string, int32_t> kindOfName;
    for (int32_t i = 1; i <= library.Count(); ++i)
        kindOfName[library.Find(i)->name] = library.Find(i)->kind;

    fs::path house = example;
    if (GetParam().zoneLibIndex > 0) {
        for (host::Element& zone : project.elements[17])
            zone.Record().zone.libIndex = GetParam().zoneLibIndex;
        fs::create_directory_symlink(fs::path(HOST_EXAMPLES_DIR) / "library", folder_ / "library");
        house = folder_ / "house.json";
        ASSERT_TRUE(host::SaveProject(house, project, error)) << error;
    }
    const fs::path answers = folder_ / "answers.txt";
    test_support::WriteText(answers, "dialog 32590\n  check 35 on\n  text 37 \"" +
                                         (fs::path(HOST_EXAMPLES_DIR) / "config_ifc2x2.xml").string() + "\"\n  ok\n");
    const fs::path target = folder_ / "house.ifc";
    std::string report;
    ASSERT_EQ(Run("--answers '" + answers.string() + "' export '" + house.string() + "' -o '" + target.string() + "'",
                  &report),
              0)
        << report;
    const std::regex line("LibName=(.*) has no conversion\\. TypeID:(\\d+) !");
    std::map<int32_t, int> linesOfType;
    for (std::sregex_iterator m(report.begin(), report.end(), line), end; m != end; ++m) {
        const std::string name = (*m)[1];
        const int32_t type = std::stoi((*m)[2]);
        ++linesOfType[type];
        ASSERT_EQ(kPartKindOfType.count(type), 1u) << m->str();
        if (name.empty())
            continue; // names no part
        ASSERT_EQ(kindOfName.count(name), 1u) << m->str();
        EXPECT_EQ(kindOfName.at(name), kPartKindOfType.at(type)) << m->str();
    }
    // The house's five zones are among the elements reported.
    EXPECT_EQ(linesOfType[17], 5) << report;
    EXPECT_TRUE(test_support::PassesIfcChecker(target));
}

INSTANTIATE_TEST_SUITE_P(Zones, ExampleHouseExport, ::testing::ValuesIn(kHouseCases),
                         [](const ::testing::TestParamInfo<HouseCase>& info) { return info.param.what; });

} // namespace
