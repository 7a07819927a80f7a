// Opening elements on import: the openings of a hand-written wall become hidden host objects on the layer
// "IfcOpening2Hide" that subtract from the host wall; an opening that cannot be converted is reported with its
// GlobalId while the others are still converted, and no object stays on the hidden layer without its link. The
// same file's openings read in the wall's terms: sizes, sill, place along the wall, the filling door's style,
// and the openings that do not fit the wall.
#include "binding/generated/entities/IfcDoorLiningProperties.h"
#include "binding/generated/entities/IfcWindowStyle.h"
#include "elements/openings/OpeningImport.h"

#include "elements/walls/CXOpening.h"
#include "elements/walls/DoorWindowImport.h"
#include "elements/walls/DoorWindowParams.h"

#include "OpeningImportFixture.h"
#include "support/CommandLine.h"

#include <algorithm>
#include <cmath>

using namespace openings;
using namespace walls;

namespace openings_test {

// ---- opening elements and recesses ------------------------------------------------------------------------

TEST(OpeningFixture, TheOnlyDepartureFromTheSchemaIsTheLostDoorsOpening) {
    const std::string report = test_support::IfcCheckerReport(kOpeningFixtures / "wall-openings.ifc");
    EXPECT_NE(report.find("Errors:      1"), std::string::npos) << report;
    EXPECT_NE(report.find("#305 IfcOpeningElement .VoidsElements: [inverse_cardinality]"), std::string::npos)
        << report;
}

TEST_F(OpeningFileTest, TheRecessAloneCutsTheWallThroughTheFixedOpeningPart) {
    const int32_t before = LiveObjects();
    EXPECT_TRUE(ImportRecessRect(hostkit::kElemWall, &wallGuid_, *importer_, At<IfcElement_Hnd>(kWall), true));
    EXPECT_EQ(LiveObjects(), before + 1);
    EXPECT_EQ(HiddenObjects(), 1);
    EXPECT_EQ(LinksOntoWall(), 1);
    // The layer ends hidden, and the object is an instance of the fixed extruded opening part.
    bool hidden = false, locked = true;
    ASSERT_TRUE(GetLayerFlags(HiddenLayer(), &hidden, &locked));
    EXPECT_TRUE(hidden);
    const int32_t fixed = FindLibPartForElemType(hostkit::kElemObject, "Ifc2x2_OpeningExtruded");
    ASSERT_GT(fixed, 0);
    EXPECT_EQ(Project().elements[hostkit::kElemObject].back().Record().object.libIndex, fixed);
    EXPECT_EQ(Report().find("Unhandled Opening"), std::string::npos);
}

TEST_F(OpeningFileTest, AnOpeningWithoutBodyIsReportedAndTheOthersAreStillConverted) {
    // Recess, empty opening and door opening are extruded; the one without a body is reported and skipped.
    EXPECT_FALSE(ImportRecessRect(hostkit::kElemWall, &wallGuid_, *importer_, At<IfcElement_Hnd>(kWall), false));
    EXPECT_EQ(HiddenObjects(), 3);
    EXPECT_EQ(LinksOntoWall(), 3);
    const std::string report = Report();
    EXPECT_NE(report.find("Unhandled Opening - GUID:1NoBody000000000000P16"), std::string::npos) << report;
    // The shape gatherer meets the same opening without a body (and answers false) but no shaped opening.
    EXPECT_FALSE(ImportRecessPoly(hostkit::kElemWall, &wallGuid_, *importer_, At<IfcElement_Hnd>(kWall), false));
    EXPECT_EQ(HiddenObjects(), 3);
}

TEST_F(OpeningFileTest, EveryOpeningThatCanBeConvertedIsLinkedAndEachOtherGetsOneLine) {
    // An unconvertible opening in the middle of the list stops nothing.
    IfcAggregate* list = IfcAggregate::NewHandleList(true);
    for (int32_t id : {kEmptyOpening, kBoxOpening, kNoBodyOpening, kDoorOpening})
        list->AddHandle(At<IfcAnyHandle>(id));
    EXPECT_TRUE(ImportOpeningElement(hostkit::kElemWall, &wallGuid_, *importer_, *list));
    IfcAggregate::Release(list);
    EXPECT_EQ(HiddenObjects(), 2);
    EXPECT_EQ(LinksOntoWall(), 2);
    const std::string report = Report();
    EXPECT_NE(report.find("Unhandled Opening - GUID:1BoxBody00000000000P18"), std::string::npos) << report;
    EXPECT_NE(report.find("Unhandled Opening - GUID:1NoBody000000000000P16"), std::string::npos) << report;
    // An element without openings: nothing to do.
    EXPECT_TRUE(ImportRecess(hostkit::kElemWall, &wallGuid_, *importer_, At<IfcElement_Hnd>(kFreeDoor), false));
}

TEST_F(OpeningFileTest, AnObjectWhoseLinkCannotBeMadeDoesNotStayOnTheHiddenLayer) {
    addOn_.EmptySlot(hostkit::kSlotCreateSolidLink);
    ImportRecess(hostkit::kElemWall, &wallGuid_, *importer_, At<IfcElement_Hnd>(kWall), true);
    EXPECT_EQ(LinksOntoWall(), 0);
    EXPECT_EQ(HiddenObjects(), 0);
    EXPECT_NE(Report().find("could not be linked"), std::string::npos);
}

// ---- openings read in the wall's terms ----------------------------------------------------------------------

TEST_F(OpeningFileTest, AnUnfilledOpeningIsMeasuredAlongTheWall) {
    CXWallItem wall;
    DescribeWall(wall);
    struct Case {
        int32_t opening;
        double width, height, depth, centre, sill;
        int32_t hostType;
    } cases[] = {
        {kEmptyOpening, 1.0, 1.2, 0.3, 1.5, 0.9, kTypeWindow},
        {kRecess, 0.4, 0.4, 0.1, 3.5, 0.3, kTypeDoor}, // below 0.4 an unfilled opening is a door opening
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        CXOpening opening;
        ASSERT_TRUE(opening.FromIfc(At<IfcOpeningElement_Hnd>(c.opening), wall, nullptr, nullptr));
        EXPECT_NEAR(opening.params.width, c.width, 1e-9);
        EXPECT_NEAR(opening.params.height, c.height, 1e-9);
        EXPECT_NEAR(opening.params.depth, c.depth, 1e-9);
        EXPECT_NEAR(opening.params.position.x, c.centre, 1e-9);
        EXPECT_NEAR(opening.params.position.z, c.sill, 1e-9);
        EXPECT_EQ(opening.hostType, c.hostType);
        EXPECT_NEAR(opening.globalXAxis.x, 1.0, 1e-9);
        // The outline stands in the opening's system: centred on x = 0, from the sill up.
        double low = 1e9, high = -1e9, bottom = 1e9, top = -1e9;
        for (int32_t k = 0; k < opening.outline.GetCount(); ++k) {
            low = std::min(low, opening.outline.At(k).x), high = std::max(high, opening.outline.At(k).x);
            bottom = std::min(bottom, opening.outline.At(k).y), top = std::max(top, opening.outline.At(k).y);
        }
        EXPECT_NEAR(low, -c.width / 2, 1e-9);
        EXPECT_NEAR(high, c.width / 2, 1e-9);
        EXPECT_NEAR(bottom, 0, 1e-9);
        EXPECT_NEAR(top, c.height, 1e-9);
    }
    // Without a body, or swept exactly at the limit between a plan and an upright profile (no size can be
    // taken), the opening is not a usable opening.
    for (int32_t id : {kNoBodyOpening, kLimitOpening}) {
        CXOpening unusable;
        EXPECT_FALSE(unusable.FromIfc(At<IfcOpeningElement_Hnd>(id), wall, nullptr, nullptr)) << id;
        EXPECT_FALSE(unusable.isValid) << id;
    }
}

TEST_F(OpeningFileTest, APlanOutlineWithTwoRebatesGivesTheRebateValues) {
    CXWallItem wall;
    DescribeWall(wall);
    CXOpening opening;
    ASSERT_TRUE(opening.FromIfc(At<IfcOpeningElement_Hnd>(kRebatedOpening), wall, nullptr, nullptr));
    EXPECT_NEAR(opening.filling.insetDepth, 0.1, 1e-9);
    EXPECT_NEAR(opening.filling.sideLeft, 0.2, 1e-9);
    EXPECT_NEAR(opening.filling.sideRight, 0.2, 1e-9);
    EXPECT_NEAR(opening.params.width, 0.9, 1e-9);
    EXPECT_NEAR(opening.params.depth, 0.3, 1e-9);  // the wall's thickness
    EXPECT_NEAR(opening.params.height, 2.1, 1e-9); // the sweep
    EXPECT_NEAR(opening.params.position.x, 2.5, 1e-9);
    EXPECT_EQ(opening.hostType, kTypeDoor);
}

TEST_F(OpeningFileTest, TheFillingDoorBringsItsStyleLiningPanelAndAttributes) {
    CXWallItem wall;
    DescribeWall(wall);
    CXOpening opening;
    ASSERT_TRUE(opening.FromIfc(At<IfcOpeningElement_Hnd>(kDoorOpening), wall, nullptr, nullptr));
    EXPECT_EQ(opening.hostType, kTypeDoor);
    EXPECT_NEAR(opening.params.width, 0.9, 1e-9);
    EXPECT_NEAR(opening.params.height, 2.1, 1e-9);
    EXPECT_NEAR(opening.params.position.x, 4.2, 1e-9);
    EXPECT_NEAR(opening.params.position.z, 0.0, 1e-9);
    const CXDWParam& door = opening.filling;
    EXPECT_EQ(door.kind, kFillDoor);                 // the style's parameters take precedence
    EXPECT_EQ(door.mirrored, 1);                     // SINGLE_SWING_LEFT
    EXPECT_EQ(door.door.operation, 0);
    EXPECT_EQ(door.door.construction, 3);            // WOOD
    EXPECT_EQ(door.door.parametric, 1);
    ASSERT_TRUE(door.door.liningSet[0] && door.door.liningSet[5]);
    EXPECT_NEAR(door.door.lining[0], 0.1, 1e-12);
    EXPECT_NEAR(door.door.lining[5], 0.08, 1e-12);   // lining depth - threshold depth
    ASSERT_EQ(door.door.panels.GetCount(), 1);
    EXPECT_EQ(door.door.panels.At(0).position, 3);   // a single panel
    EXPECT_NEAR(door.door.panels.At(0).depth, 0.04, 1e-12);
    EXPECT_EQ(std::string(door.name.GetText()), "Front door");
    EXPECT_EQ(std::string(door.description.GetText()), "the way in");
    EXPECT_EQ(std::string(door.objectType.GetText()), "Entrance");
    EXPECT_EQ(std::string(door.tag.GetText()), "D-1");
    EXPECT_TRUE(door.body.valid);
    EXPECT_TRUE(door.transformSet);
}

TEST_F(OpeningFileTest, OpeningsThatDoNotFitTheWall) {
    // A wall at 45 degrees: the unfilled opening is not parallel and is handed back; the filled one is made
    // parallel.
    CXWallItem across;
    DescribeWall(across, Vec3(0, 0, 0), Vec3(5, 5, 0));
    IfcAggregate* unplaced = IfcAggregate::NewHandleList(true);
    CXOpening empty, door;
    EXPECT_FALSE(empty.FromIfc(At<IfcOpeningElement_Hnd>(kEmptyOpening), across, nullptr, unplaced));
    EXPECT_EQ(unplaced->GetMemberCount(), 1);
    EXPECT_TRUE(door.FromIfc(At<IfcOpeningElement_Hnd>(kDoorOpening), across, nullptr, unplaced));
    EXPECT_EQ(unplaced->GetMemberCount(), 1);
    IfcAggregate::Release(unplaced);
    std::string report = Report();
    EXPECT_NE(report.find("The opening profile is not parallel to the wall in the middle point of the opening. "
                          "The profile made to be parallel. InstNum:#209"),
              std::string::npos)
        << report;

    // A wall without a path: the door opening cannot be placed, and its door comes in on its own.
    CXWallItem pointlike;
    DescribeWall(pointlike, Vec3(1, 1, 0), Vec3(1, 1, 0));
    const int32_t before = LiveObjects();
    CXOpening lost;
    EXPECT_FALSE(lost.FromIfc(At<IfcOpeningElement_Hnd>(kDoorOpening), pointlike, importer_.get(), nullptr));
    EXPECT_EQ(LiveObjects(), before + 1);
    report = Report();
    EXPECT_NE(report.find("cannot be placed in its wall; its filling #214 is imported on its own"), std::string::npos)
        << report;
    // Reached again through the wall's fallback, it is not made twice.
    EXPECT_TRUE(ImportWallOpeningFillers(*importer_, At<IfcElement_Hnd>(kWall)));
    EXPECT_EQ(LiveObjects(), before + 1);
}

// Only "SweptSolid" representations give an opening's body, and of their extrusions only the first; a hole in its
// profile is named once and left out, the outer contour making the opening.
TEST_F(OpeningFileTest, TheFirstSweptSolidExtrusionMakesTheBodyAndItsHolesAreLeftOut) {
    CXWallItem wall;
    DescribeWall(wall);
    CXOpening opening;
    ASSERT_TRUE(opening.FromIfc(At<IfcOpeningElement_Hnd>(kEmptyOpening), wall, nullptr, nullptr));
    addOn_.Host().ClearReport();

    IfcTypedAggregate<IfcRepresentation_Hnd> holed(true), brep(true);
    holed.AddHandle(At<IfcRepresentation_Hnd>(967));
    brep.AddHandle(At<IfcRepresentation_Hnd>(968));
    EXPECT_FALSE(opening.FromIfcOpeningBody(brep, wall, nullptr));
    ASSERT_TRUE(opening.FromIfcOpeningBody(holed, wall, nullptr));
    EXPECT_NEAR(opening.params.width, 0.8, 1e-9); // the first extrusion's, not #126's 1.0
    EXPECT_NEAR(opening.params.height, 1.2, 1e-9);
    EXPECT_EQ(opening.outline.GetCount(), 5);     // the outer contour alone
    const std::string report = Report();
    EXPECT_EQ(test_support::CountOf(report, "Warning: Hole in the extrusion shaped opening. The holes are neglected, "
                                            "only the contour curve is used. Extrusion's InstNum: 966."),
              1u)
        << report;
}

// A door lining that gives its threshold offset keeps the host's offset from the lining's far side; a window
// style with one panel places it in the middle whatever its file says, and reads its panel and construction.
TEST_F(OpeningFileTest, AThresholdOffsetAndASingleWindowPanelAreReadAsTheHostKeepsThem) {
    CXDoorParameters door;
    ASSERT_TRUE(door.FromIfcLining(At<IfcDoorLiningProperties_Hnd>(980)));
    ASSERT_TRUE(door.liningSet[5]);
    EXPECT_NEAR(door.lining[5], 0.05, 1e-12); // 0.1 - 0.02 - 0.03

    CXWindowParameters window;
    ASSERT_TRUE(window.FromIfcStyle(At<IfcWindowStyle_Hnd>(982)));
    EXPECT_EQ(window.parametric, 0);
    EXPECT_EQ(window.operation, 0);    // SINGLE_PANEL
    EXPECT_EQ(window.construction, 0); // ALUMINIUM
    ASSERT_EQ(window.panels.GetCount(), 1);
    EXPECT_EQ(window.panels.At(0).position, 5); // a single panel, not TOP (4)
    EXPECT_EQ(window.panels.At(0).operation, 1); // SIDEHUNGLEFTHAND
    EXPECT_NEAR(window.panels.At(0).frameDepth, 0.06, 1e-12);
    EXPECT_NEAR(window.panels.At(0).frameThickness, 0.04, 1e-12);
}

} // namespace openings_test
