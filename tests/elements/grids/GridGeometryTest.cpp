// The grid export's records and intersections on a write model: points on axes, families of crossing markers,
// long arcs split, grids written with their axes, intersections and the grid placements of elements near them,
// read back through the grid import's placement reader; and the offset intersections of the import.
#include "elements/grids/GridConstants.h"
#include "elements/grids/GridExport.h"
#include "elements/grids/GridImport.h"

#include "binding/generated/entities/IfcGrid.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "binding/generated/entities/IfcVirtualGridIntersection.h"
#include "export/ExportTestSupport.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace elements;

namespace {

constexpr double kNear = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// Only data1 differs between two keys, which is enough to keep the records of different grids
// apart.
hostkit::HostGuid Key(uint32_t n) {
    hostkit::HostGuid guid{};
    guid.data1 = n;
    return guid;
}

// Records with the same key belong to one grid, so the default key puts the axes of a test
// together. The kind keeps the record's default, which counts as the first family until one of the
// marking functions changes it.
GridExportRecord Straight(const char* tag, const Vec3& start, const Vec3& end, uint32_t key = 1) {
    GridExportRecord record;
    record.tag = tag;
    record.start = start;
    record.end = end;
    record.key = Key(key);
    record.guidField = Key(key);
    return record;
}

// The arc runs counter-clockwise from start to end about the centre, so swapping the two ends
// describes the rest of the circle.
GridExportRecord Arc(const char* tag, const Vec3& centre, const Vec3& start, const Vec3& end, uint32_t key = 1) {
    GridExportRecord record = Straight(tag, start, end, key);
    record.kind = grid::kArcAxis;
    record.centre = centre;
    return record;
}

std::vector<int16_t> Kinds(const std::vector<GridExportRecord>& records) {
    std::vector<int16_t> kinds;
    for (const GridExportRecord& record : records)
        kinds.push_back(record.kind);
    return kinds;
}

// The tolerance holds for each coordinate by itself, not for the distance between the points; a
// tolerance of 0 asks for equal values.
void ExpectNear(const Vec3& a, const Vec3& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Two parallel axes along y, then three along x crossing them: the first two are one family.
std::vector<GridExportRecord> TwoByThree() {
    // The order matters, as the first record sets the direction of the first family. The axes at x
    // = 0 and 5 reach from y = -1 to 9, and those at y = 0, 4 and 8 from x = -1 to 11, so each
    // pair really crosses.
    return {Straight("A", Vec3(0, -1, 0), Vec3(0, 9, 0)), Straight("B", Vec3(5, -1, 0), Vec3(5, 9, 0)),
            Straight("1", Vec3(-1, 0, 0), Vec3(11, 0, 0)), Straight("2", Vec3(-1, 4, 0), Vec3(11, 4, 0)),
            Straight("3", Vec3(-1, 8, 0), Vec3(11, 8, 0))};
}

class GridGeometryTest : public export_test::WriteModelTest {
protected:
    // The base class comes first because the exporter is built on its factory. The report is
    // cleared so that a test reads only its own messages, and the grid helper must exist before
    // grids are written, as it holds the intersections they give.
    void SetUp() override {
        WriteModelTest::SetUp();
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
        addOn_.Host().ClearReport();
        CreateGridHelper();
    }
    // Taken down in the reverse order: the exporter goes before the base class ends the model
    // whose factory it was given.
    void TearDown() override {
        FreeGridHelper();
        exporter_.reset();
        WriteModelTest::TearDown();
    }
    std::string Report() {
        gMessageLog.Append("\n");
        return addOn_.Host().ReportText();
    }
    // The records written as grids of a storey-less export; the grids made.
    std::vector<IfcGrid_Hnd> Write(std::vector<GridExportRecord>& records) {
        // The aggregate starts empty and receives the grids made, so its members can be taken as
        // grids by their instance ids below.
        IfcTypedAggregate<IfcProduct_Hnd> contained(true);
        CreateIfcGrids(records, *exporter_, IfcAnyHandle(), contained);
        std::vector<IfcGrid_Hnd> grids;
        for (int32_t k = 0; k < contained.GetMemberCount(); ++k)
            grids.push_back(IfcGrid_Hnd(contained.GetAt(k).GetInstanceId()));
        return grids;
    }

    HostedAddOn addOn_;
    std::unique_ptr<CXIfcExporter> exporter_;
};

} // namespace

TEST(GridAxisPoints, OnSegmentsAndCounterClockwiseArcs) {
    const Vec3 o(0, 0, 0), e(4, 0, 0);
    struct Case {
        const char* what;
        Vec3 point;
        bool onSegment;
    } segmentCases[] = {
        {"inside", Vec3(2, 0, 0), true},          {"at the start", o, true},
        {"within the tolerance", Vec3(2, 2e-6, 0), true}, {"beside", Vec3(2, 0.001, 0), false},
        {"beyond the end", Vec3(5, 0, 0), false},
    };
    // A point 2e-6 beside the segment still counts and one 0.001 beside it does not, so the
    // tolerance lies between the two.
    for (const Case& c : segmentCases)
        EXPECT_EQ(PointOnSegment(e, o, c.point), c.onSegment) << c.what;
    // Without length there is no direction to measure along; only the point itself lies on such a
    // segment.
    EXPECT_FALSE(PointOnSegment(o, o, Vec3(1, 0, 0))) << "a segment without length";
    EXPECT_TRUE(PointOnSegment(o, o, o));

    const Vec3 east(1, 0, 0), north(0, 1, 0), south(0, -1, 0);
    const Vec3 between(std::sqrt(0.5), std::sqrt(0.5), 0);
    // The arguments are start, centre, end and the point asked about. The quarter from east to
    // north holds the point at 45 degrees and its own end, but not south.
    EXPECT_TRUE(PointOnArc(east, o, north, between));
    EXPECT_FALSE(PointOnArc(east, o, north, south));
    EXPECT_TRUE(PointOnArc(east, o, north, north));
    // From north counter-clockwise to east is three quarters: south lies on it.
    EXPECT_TRUE(PointOnArc(north, o, east, south));
    // The arc from north passes west and south before it reaches east; 45 degrees lies in the
    // quarter left out.
    EXPECT_FALSE(PointOnArc(north, o, east, between));
}

TEST(GridRecords, AxesAcrossTheFirstFormTheSecondFamilyUnlessTheirGridHasArcs) {
    std::vector<GridExportRecord> records = TwoByThree();
    MarkAxisFamilies(records);
    // The first axis runs along y, and so does the second: kind 0. The three along x lie across it
    // and become kind 1.
    EXPECT_EQ(Kinds(records), (std::vector<int16_t>{0, 0, 1, 1, 1}));

    // A grid with an arc is not sorted by direction; after the split its straight axes are radial (kind 0).
    std::vector<GridExportRecord> radial = {Straight("1", Vec3(0, 0, 0), Vec3(5, 0, 0), 2),
                                            Arc("R", Vec3(0, 0, 0), Vec3(3, 0, 0), Vec3(0, 3, 0), 2),
                                            Straight("2", Vec3(0, 0, 0), Vec3(0, 5, 0), 2)};
    // Set by hand to show that the family marking leaves a grid with an arc alone: the 1 is still
    // there after it, and only MarkRadialAxes turns it into 0. The arc keeps its kind 2 through
    // both.
    radial[2].kind = grid::kFamilyV;
    MarkAxisFamilies(radial);
    EXPECT_EQ(Kinds(radial), (std::vector<int16_t>{0, 2, 1}));
    MarkRadialAxes(radial);
    EXPECT_EQ(Kinds(radial), (std::vector<int16_t>{0, 2, 0}));
}

TEST(GridRecords, AnArcOfThreeQuartersIsSplitOppositeItsStart) {
    // 270 degrees counter-clockwise from (2, 0) about the origin ends at (0, -2).
    const std::vector<GridExportRecord> records = {Arc("R", Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, -2, 0)),
                                                   Arc("S", Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 2, 0))};
    // The cut lies 180 degrees from the start, at (-2, 0), which leaves pieces of 180 and 90
    // degrees. Both carry the tag of the whole arc and stand in its place, before the next record.
    const std::vector<GridExportRecord> out = SplitLongArcs(records);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].tag.GetText(), "R");
    EXPECT_STREQ(out[1].tag.GetText(), "R");
    ExpectNear(out[0].end, Vec3(-2, 0, 0), kNear);
    ExpectNear(out[1].start, Vec3(-2, 0, 0), kNear);
    ExpectNear(out[1].end, Vec3(0, -2, 0), kNear);
    EXPECT_STREQ(out[2].tag.GetText(), "S") << "a quarter stays whole";
}

TEST_F(GridGeometryTest, TwoParallelAndThreeCrossingMarkersGiveOneGridOfTwoAndThreeAxes) {
    std::vector<GridExportRecord> records = TwoByThree();
    // The families must be marked before writing: kind 0 goes to the U axes and kind 1 to the V
    // axes.
    MarkAxisFamilies(records);
    const std::vector<IfcGrid_Hnd> grids = Write(records);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0].GetUAxes().GetMemberCount(), 2);
    EXPECT_EQ(grids[0].GetVAxes().GetMemberCount(), 3);
    ASSERT_NE(CurrentGridIntersections(), nullptr);
    // Two axes times three crossing ones give six intersections.
    EXPECT_EQ(CurrentGridIntersections()->Count(), 6);
    // A grid whose axes are all of one kind is not written; a second key makes a grid of its own.
    std::vector<GridExportRecord> parallel = {Straight("A", Vec3(0, 0, 0), Vec3(0, 5, 0), 3),
                                              Straight("B", Vec3(3, 0, 0), Vec3(3, 5, 0), 3)};
    // No marking is done here, so both axes keep the same kind and there is nothing for them to
    // cross.
    EXPECT_TRUE(Write(parallel).empty());
}

TEST_F(GridGeometryTest, ALineThroughACircleMeetingTheArcOnceGivesOneIntersectionAndNoReport) {
    // The line meets the full circle at (1, 0) and (-1, 0), but the arc covers only the quarter
    // from (1, 0) to (0, 1), so the second point must be dropped.
    std::vector<GridExportRecord> records = {Straight("1", Vec3(-2, 0, 0), Vec3(2, 0, 0)),
                                             Arc("R", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0))};
    ASSERT_EQ(Write(records).size(), 1u);
    ASSERT_EQ(CurrentGridIntersections()->Count(), 1);
    const GridAxisRecord& at = CurrentGridIntersections()->At(0);
    ExpectNear(at.point, Vec3(1, 0, 0), 1e-9);
    EXPECT_EQ(at.flag, 1);
    // The arc's direction at an intersection is its tangent: at (1, 0), going counter-clockwise,
    // that is +y.
    ExpectNear(at.secondDirection, Vec3(0, 1, 0), 1e-9);
    EXPECT_EQ(Report().find("Arc x Line"), std::string::npos);

    // Meeting the arc twice is reported with both points.
    CreateGridHelper();
    // The helper was made anew so that the count starts from nothing. At y = 0.5 the line cuts the
    // upper half circle at x = -0.866 and 0.866, both on the arc.
    std::vector<GridExportRecord> twice = {Straight("1", Vec3(-2, 0.5, 0), Vec3(2, 0.5, 0)),
                                           Arc("R", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(-1, 0, 0))};
    Write(twice);
    EXPECT_EQ(CurrentGridIntersections()->Count(), 2);
    EXPECT_NE(Report().find("!2!Arc x Line ("), std::string::npos);
}

TEST_F(GridGeometryTest, ElementsNearAnIntersectionArePlacedOnTheGridAndReadBackWhereTheyStand) {
    // The first record starts at the origin along x: the grid's system is the storey's.
    std::vector<GridExportRecord> records = {Straight("1", Vec3(0, 0, 0), Vec3(10, 0, 0)),
                                             Straight("2", Vec3(0, 4, 0), Vec3(10, 4, 0)),
                                             Straight("A", Vec3(2, -1, 0), Vec3(2, 9, 0)),
                                             Straight("B", Vec3(6, -1, 0), Vec3(6, 9, 0))};
    // Axes 1 and 2 form the first family, A and B the second; they cross at (2, 0), (6, 0), (2, 4)
    // and (6, 4), the points the cases below are placed near.
    MarkAxisFamilies(records);
    ASSERT_EQ(Write(records).size(), 1u);
    ASSERT_EQ(CurrentGridIntersections()->Count(), 4);
    // The placement reader gives its lengths multiplied by this factor, so the expected origin is
    // scaled in the same way before comparing.
    const double f = CXAnyHandle::lengthFactor;
    struct Case {
        const char* what;
        Vec3 origin;
        double angle;        // of the element's x axis
        bool refDirection;   // written
    } cases[] = {
        {"on an intersection along the first axis", Vec3(6, 4, 0), 0.0, false},
        {"0.05 off along the first axis", Vec3(6.05, 4, 0), 0.0, false},
        {"along the second axis and raised", Vec3(2, 0.03, 0.05), kPi / 2, false},
        {"turned between the axes and off both", Vec3(5.96, 4.04, 0), 0.3, true},
        {"on an intersection, 1.5 above the grid", Vec3(2, 4, 1.5), 0.0, false},
        {"0.05 off both axes, below the grid", Vec3(6.05, 0.05, -0.8), kPi / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 x(std::cos(c.angle), std::sin(c.angle), 0);
        const geo::LocalTran placed = geo::TranFromPlacement(c.origin, geo::kZAxis, x);
        // The tolerance of 0.1 is measured in plan: 0.05 off both axes is about 0.071 away and
        // passes, and a height of 1.5 or -0.8 does not count against it.
        const IfcGridPlacement_Hnd placement = CreateGridPlacement(*exporter_, placed, 0.1);
        ASSERT_TRUE(placement.IsValid());
        // A reference direction is written only for the element turned by 0.3, whose x axis
        // follows neither grid axis. For the others the reader has to find the direction from the
        // axes.
        EXPECT_EQ(placement.GetPlacementRefDirection().IsValid(), c.refDirection);
        Vec3 location, axis, reference;
        ASSERT_TRUE(GridIntersectionPoint(placement, location, axis, reference));
        // Reading back must restore the full origin, including the offsets from the intersection
        // and the height, not just the intersection itself.
        ExpectNear(location, c.origin * f, 1e-6);
        ExpectNear(reference, x, 1e-9);
        ExpectNear(axis, geo::kZAxis, 0);
    }
    // Farther than the tolerance from every intersection: no grid placement.
    EXPECT_FALSE(CreateGridPlacement(*exporter_, geo::TranFromPlacement(Vec3(4, 2, 0), geo::kZAxis, geo::kXAxis), 0.1)
                     .IsValid());
    // The same origin was placed in the first case, so only the missing list can make it fail now.
    // TearDown frees the helper once more, which means that freeing it twice must do no harm.
    FreeGridHelper();
    EXPECT_FALSE(CreateGridPlacement(*exporter_, geo::TranFromPlacement(Vec3(6, 4, 0), geo::kZAxis, geo::kXAxis), 0.1)
                     .IsValid())
        << "no list outside a storey's export";
}

TEST(GridOffsets, OffsetIntersectionsMoveOffTheAxesAndUp) {
    // The three offsets are the distance from the first axis, the distance from the second, and
    // the height.
    const double raise[3] = {0, 0, 1.5};
    Vec3 out;
    ASSERT_TRUE(OffsetAxesIntersection(out, raise, Vec3(1, 2, 0), geo::kXAxis, geo::kYAxis));
    ExpectNear(out, Vec3(1, 2, 1.5), kNear);
    // 0.5 off the x axis (towards +y) and 0.25 off the y axis (towards -x), raised by 1.5 too.
    const double both[3] = {0.5, 0.25, 1.5};
    ASSERT_TRUE(OffsetAxesIntersection(out, both, Vec3(1, 2, 0), geo::kXAxis, geo::kYAxis));
    // A positive offset goes to the left of its axis: left of +x is +y, so y = 2 + 0.5, and left
    // of +y is -x, so x = 1 - 0.25.
    ExpectNear(out, Vec3(0.75, 2.5, 1.5), kNear);
    // The second direction is opposite and twice as long, yet still parallel: such axes have no
    // single crossing, and the call answers false.
    EXPECT_FALSE(OffsetAxesIntersection(out, both, Vec3(1, 2, 0), geo::kXAxis, Vec3(-2, 0, 0))) << "parallel axes";
}
