// The house through the command line's export and import: every door and window comes back as a host door or
// window in the wall that stands where its wall stood, with the same width, height, place along the wall and
// sill within a millimetre. Doors and windows come with their walls, so the test needs the wall import.
#include "elements/ConverterTable.h"

#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;

constexpr double kSame = 0.001; // host metres the round trip keeps

// The wall lines of two elements agree (same story, same begin and end).
bool SameLine(const host::Element& a, const host::Element& b) {
    for (int k = 0; k < 2; ++k)
        if (std::abs(a.RecordCopy().wall.begin[k] - b.RecordCopy().wall.begin[k]) > kSame ||
            std::abs(a.RecordCopy().wall.end[k] - b.RecordCopy().wall.end[k]) > kSame)
            return false;
    return a.RecordCopy().header.story == b.RecordCopy().header.story;
}

hostkit::HostOpening OpeningOf(const host::Element& e) {
    return e.BodyPart<hostkit::HostOpening>();
}

class DoorWindowImportHouse : public test_support::AppFolderTest {
protected:
    DoorWindowImportHouse() : AppFolderTest("ifc2x2-house-doors-") {}
};

TEST_F(DoorWindowImportHouse, DoorsAndWindowsComeBackInTheirWallsWithTheirSizes) {
    if (!elements::Converters().Importer(services::ImporterKind::Wall))
        GTEST_SKIP() << "this build imports no walls, and doors and windows come with their walls";
    const fs::path& folder = folder_;
    const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    ASSERT_EQ(Run("export '" + house.string() + "' -o '" + (folder / "house.ifc").string() + "'"), 0);
    ASSERT_EQ(Run("import '" + (folder / "house.ifc").string() + "' -o '" + (folder / "imported.json").string() + "'"),
              0);
    std::string error;
    host::Project original, back;
    ASSERT_TRUE(host::LoadProject(house, original, error)) << error;
    ASSERT_TRUE(host::LoadProject(folder / "imported.json", back, error)) << error;
    int compared = 0;
    for (int32_t type : {hostkit::kElemDoor, hostkit::kElemWindow}) {
        for (const host::Element& before : original.elements[type]) {
            const hostkit::HostOpening& was = OpeningOf(before);
            SCOPED_TRACE(host::GuidText(before.RecordCopy().header.guid));
            const host::Element* wallBefore = original.FindElement(was.ownerGuid);
            ASSERT_NE(wallBefore, nullptr);
            const host::Element* after = nullptr;
            for (const host::Element& e : back.elements[type]) {
                const host::Element* wallAfter = back.FindElement(OpeningOf(e).ownerGuid);
                if (!e.deleted && wallAfter && SameLine(*wallBefore, *wallAfter) &&
                    std::abs(OpeningOf(e).centerPosition - was.centerPosition) <= kSame)
                    after = &e;
            }
            ASSERT_NE(after, nullptr) << ReadText(folder / "report.txt");
            EXPECT_NEAR(OpeningOf(*after).width, was.width, kSame);
            EXPECT_NEAR(OpeningOf(*after).height, was.height, kSame);
            EXPECT_NEAR(OpeningOf(*after).sill, was.sill, kSame);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 7);
}

} // namespace
