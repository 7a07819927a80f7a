// Doors and windows on import: a door in an opening of a wall is left to its wall; a door that fills no
// opening, whose opening voids no element (its wall is missing) or that sits in a cyclic opening relation
// comes in as a free host object with a generated part, once, with the fill of its material or, without one,
// the reserved fill "IFC_NOMATERIAL"; a creation the host refuses is a failure.
#include "elements/walls/DoorWindowImport.h"

#include "elements/ConverterTable.h"

#include "OpeningImportFixture.h"

using namespace walls;

namespace openings_test {

TEST_F(OpeningFileTest, ADoorInAWallOpeningIsLeftToItsWall) {
    bool fillsWall = false;
    EXPECT_TRUE(IsWallOpeningFiller(At<IfcAnyHandle>(kDoor), &fillsWall));
    EXPECT_TRUE(fillsWall);
    EXPECT_FALSE(IsWallOpeningFiller(At<IfcAnyHandle>(kWall), &fillsWall));
    const int32_t before = LiveObjects();
    EXPECT_TRUE(ImportDoorWindow(At<IfcAnyHandle>(kDoor), *importer_));
    EXPECT_EQ(LiveObjects(), before);
    // Not a door or window: not this importer's.
    EXPECT_FALSE(ImportDoorWindow(At<IfcAnyHandle>(kWall), *importer_));
}

TEST_F(OpeningFileTest, DoorsOutsideAWallComeInOnTheirOwnOnce) {
    struct Case {
        int32_t door;
        const char* line; // the report line the case gives, if any
        const char* fill; // the fill the object takes: its material's, or the reserved one without material
    } cases[] = {
        {kLostDoor,
         "Warning: the door or window #301 fills an opening of no element; it is imported on its own.",
         "IFC_NOMATERIAL"},
        {kCyclicDoor, nullptr, "Oak"},
        {kFreeDoor, nullptr, "IFC_NOMATERIAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        bool fillsWall = true;
        EXPECT_TRUE(IsWallOpeningFiller(At<IfcAnyHandle>(c.door), &fillsWall));
        EXPECT_FALSE(fillsWall);
        const int32_t before = LiveObjects();
        EXPECT_TRUE(ImportDoorWindow(At<IfcAnyHandle>(c.door), *importer_));
        ASSERT_EQ(LiveObjects(), before + 1);
        const host::Element& made = Project().elements[hostkit::kElemObject].back();
        EXPECT_GT(made.RecordCopy().object.libIndex, 0);
        EXPECT_GT(FindFillByName(c.fill), 0) << c.fill;
        EXPECT_EQ(made.RecordCopy().object.attr[6], FindFillByName(c.fill)) << c.fill;
        if (c.line) {
            const std::string report = Report();
            EXPECT_NE(report.find(c.line), std::string::npos) << report;
        }
        // A second visit in the same import makes nothing more.
        EXPECT_TRUE(ImportDoorWindow(At<IfcAnyHandle>(c.door), *importer_));
        EXPECT_EQ(LiveObjects(), before + 1);
    }
    // The three doors have one body: one generated part serves them all.
    const auto& objects = Project().elements[hostkit::kElemObject];
    const int32_t part = objects.back().RecordCopy().object.libIndex;
    for (size_t k = objects.size() - 3; k < objects.size(); ++k)
        EXPECT_EQ(objects[k].RecordCopy().object.libIndex, part);
}

TEST_F(OpeningFileTest, TheFillingsOfAWallThatBecameNoHostWallComeInAsObjects) {
    const int32_t before = LiveObjects();
    EXPECT_TRUE(ImportWallOpeningFillers(*importer_, At<IfcElement_Hnd>(kWall)));
    EXPECT_EQ(LiveObjects(), before + 1); // the one door of the wall's openings
    // A wall without openings brings nothing.
    EXPECT_FALSE(ImportWallOpeningFillers(*importer_, At<IfcElement_Hnd>(kFreeDoor)));
}

TEST_F(OpeningFileTest, ACreationTheHostRefusesIsAFailure) {
    addOn_.EmptySlot(hostkit::kSlotCreateElement);
    EXPECT_FALSE(ImportStandaloneFiller(*importer_, IfcOpeningElement_Hnd(), At<IfcAnyHandle>(kFreeDoor)));
    const std::string report = Report();
    EXPECT_NE(report.find("#501 could not be created"), std::string::npos) << report;
}

TEST_F(OpeningFileTest, TheConverterTableSendsDoorsAndWindowsHere) {
    EXPECT_EQ(elements::Converters().Importer(services::ImporterKind::DoorWindow), &ImportDoorWindow);
}

} // namespace openings_test
