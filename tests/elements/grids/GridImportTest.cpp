// The grid import on a simulated host with the example library: grid markers on the story of the grid's
// height, one per axis from its first segment; structural axes as a tag object with lines and arcs tied by
// their grouping element; an axis without a curve leaves nothing behind; a grid imported again is not doubled;
// virtual intersections of two arcs give no point; a project without the grid parts gets a marker part of the
// add-on's own.
#include "elements/grids/GridImport.h"

#include "binding/generated/entities/IfcGrid.h"
#include "binding/generated/entities/IfcGridAxis.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "binding/generated/entities/IfcVirtualGridIntersection.h"
#include "elements/grids/GridConstants.h"
#include "export/ExportTestSupport.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CurveEvaluator.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "hostkit/Elements.h"
#include "import/CXIfcImporter.h"
#include "libparts/LibraryIdentifiers.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace elements;

namespace {

constexpr double kSame = 1e-6;   // host metres
constexpr double kPi = 3.14159265358979323846;

std::string TextOf(const std::u16string& text) {
    std::string s;
    for (char16_t c : text)
        s.push_back(char(c));
    return s;
}

const host::StoredParam* Param(const host::Element& e, const char* name) {
    for (const host::StoredParam& p : e.memo.params)
        if (p.Name() == name)
            return &p;
    return nullptr;
}

class GridImportTest : public export_test::WriteModelTest {
protected:
    void SetUp() override {
        WriteModelTest::SetUp();
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
        std::string error;
        ASSERT_TRUE(Host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
        host::Project& project = Host().CurrentProject();
        project.stories = {{0, 1, "Ground", 0.0, 2.8}, {1, 2, "Upper", 2.8, 3.2}, {2, 3, "Top", 6.0, 3.0}};
        project.nextStoryId = 4;
        Host().ClearReport();
    }
    void TearDown() override {
        exporter_.reset();
        WriteModelTest::TearDown();
    }
    host::Host& Host() { return addOn_.Host(); }
    std::vector<const host::Element*> Elements(int32_t type) {
        std::vector<const host::Element*> out;
        for (const host::Element& e : Host().CurrentProject().elements[type])
            if (!e.deleted)
                out.push_back(&e);
        return out;
    }
    // The structural part only: the marker part is taken out of the library's reach.
    void HideMarkerPart() {
        const int32_t index = Host().Library().FindByName(4, "Grid Marker");
        ASSERT_GT(index, 0);
        host::LibPart* part = Host().Library().Find(index);
        part->name = "Retired Marker";
        part->unId = "{E5000001-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}";
    }
    // A curve of points in millimetres, with an arc over one segment when sweep is not 0.
    IfcCurve_Hnd Curve(std::vector<Vec3> points, int32_t arcFrom = -1, double sweep = 0) {
        geo::CurveEvaluator curve(geo::kCurveOpen, 1.0);
        for (const Vec3& p : points)
            curve.AddPoint(p);
        if (arcFrom >= 0)
            curve.AddArc(geo::CurveArc{arcFrom, arcFrom + 1, sweep});
        IfcCurve_Hnd out;
        EXPECT_TRUE(curve.WriteIfcCurve(*exporter_, out));
        return out;
    }
    // An arc in millimetres, counter-clockwise from start to end over the sweep, as a trimmed circle: the form in
    // which the export writes an arc axis and the placement reader reads it.
    IfcCurve_Hnd TrimmedArc(const Vec3& start, const Vec3& end, double sweep) {
        const IfcTrimmedCurve_Hnd arc = geo::WriteIfcTrimmedCircle(
            *exporter_, start, end, sweep, exporter_->CreateCartesianPoint2D(start.x, start.y),
            exporter_->CreateCartesianPoint2D(end.x, end.y));
        EXPECT_TRUE(arc.IsValid());
        return IfcCurve_Hnd(arc);
    }
    IfcGridAxis_Hnd Axis(const char* tag, const IfcCurve_Hnd& curve) {
        return CreateIfcGridAxis(exporter_->Factory(), IfcLabel(tag), curve, IfcBoolean(true));
    }
    // A grid at the height (millimetres) with the axes.
    IfcGrid_Hnd Grid(double height, const std::vector<IfcGridAxis_Hnd>& u, const std::vector<IfcGridAxis_Hnd>& v,
                     const char* globalId = "3aGrid0000000000000001") {
        IfcTypedAggregate<IfcGridAxis_Hnd> uAxes(true), vAxes(true);
        for (const IfcGridAxis_Hnd& axis : u)
            uAxes.AddHandle(axis);
        for (const IfcGridAxis_Hnd& axis : v)
            vAxes.AddHandle(axis);
        IfcAxis2Placement3D_Hnd at = exporter_->CreateAxis2Placement3D(Vec3(0, 0, height), geo::kZAxis, geo::kXAxis);
        IfcLocalPlacement_Hnd placement = exporter_->CreateLocalPlacement(IfcAnyHandle(), IfcAxis2Placement(at));
        return CreateIfcGrid(exporter_->Factory(), IfcGloballyUniqueId(globalId), IfcOwnerHistory_Hnd(), IfcLabel(),
                             IfcText(), IfcLabel(), placement, IfcProductRepresentation_Hnd(), uAxes, vAxes,
                             IfcTypedAggregate<IfcGridAxis_Hnd>(false));
    }
    bool Import(const IfcGrid_Hnd& grid) {
        CXIfcImporter::Scope scope;
        return ImportGrid(grid, *CXIfcImporter::Get());
    }

    HostedAddOn addOn_;
    std::unique_ptr<CXIfcExporter> exporter_;
};

} // namespace

TEST_F(GridImportTest, MarkersStandOnTheStoryOfTheGridsHeightOnePerAxisAndNotTwice) {
    // At 3.0 the grid belongs to the story of level 2.8: its markers lie 0.2 above it.
    const IfcGrid_Hnd grid =
        Grid(3000, {Axis("A", Curve({Vec3(0, 0, 0), Vec3(10000, 0, 0), Vec3(10000, 5000, 0)}))},
             {Axis("1", Curve({Vec3(2000, -1000, 0), Vec3(2000, 9000, 0)}))});
    ASSERT_TRUE(Import(grid));
    const std::vector<const host::Element*> groups = Elements(grid::kTypeGroup);
    const std::vector<const host::Element*> markers = Elements(grid::kTypeObject);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(markers.size(), 2u);
    struct Expected {
        const char* tag;
        double x, y, angle, length;
    } expected[] = {{"A", 0, 0, 0, 10}, {"1", 2, -1, kPi / 2, 10}};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(expected[k].tag);
        const host::Element& m = *markers[k];
        EXPECT_EQ(m.RecordCopy().header.story, 1);
        EXPECT_EQ(m.RecordCopy().header.variation, hostkit::MakeCode("GREL"));
        EXPECT_TRUE(SameGuid(m.RecordCopy().object.guidField, groups[0]->RecordCopy().header.guid));
        EXPECT_NEAR(m.RecordCopy().object.position[0], expected[k].x, kSame);
        EXPECT_NEAR(m.RecordCopy().object.position[1], expected[k].y, kSame);
        EXPECT_NEAR(m.RecordCopy().object.level, 0.2, kSame);
        EXPECT_NEAR(m.RecordCopy().object.angle, expected[k].angle, kSame);
        ASSERT_NE(Param(m, grid::kParamTag), nullptr);
        EXPECT_EQ(TextOf(Param(m, grid::kParamTag)->Text()), expected[k].tag);
        EXPECT_EQ(TextOf(Param(m, grid::kParamType)->Text()), "Line");
        EXPECT_NEAR(Param(m, grid::kParamLength)->Number(), expected[k].length, kSame);
    }
    // The same grid again (its GlobalId is kept with its grouping element): nothing more.
    ASSERT_TRUE(Import(grid));
    EXPECT_EQ(Elements(grid::kTypeGroup).size(), 1u);
    EXPECT_EQ(Elements(grid::kTypeObject).size(), 2u);
}

TEST_F(GridImportTest, AnArcAxisBecomesAnArcMarker) {
    // A quarter counter-clockwise from (5, 0) about the origin.
    const IfcGrid_Hnd grid = Grid(0, {Axis("R", Curve({Vec3(5000, 0, 0), Vec3(0, 5000, 0)}, 0, kPi / 2))},
                                  {Axis("1", Curve({Vec3(0, 0, 0), Vec3(8000, 0, 0)}))});
    ASSERT_TRUE(Import(grid));
    const std::vector<const host::Element*> markers = Elements(grid::kTypeObject);
    ASSERT_EQ(markers.size(), 2u);
    const host::Element& arc = *markers[0];
    EXPECT_EQ(arc.RecordCopy().header.story, 0);
    EXPECT_EQ(TextOf(Param(arc, grid::kParamType)->Text()), "Arc");
    EXPECT_NEAR(arc.RecordCopy().object.position[0], 0, kSame);
    EXPECT_NEAR(arc.RecordCopy().object.position[1], 0, kSame);
    EXPECT_NEAR(arc.RecordCopy().object.angle, 0, kSame);
    EXPECT_NEAR(Param(arc, grid::kParamRadius)->Number(), 5, kSame);
    EXPECT_NEAR(Param(arc, grid::kParamAngle)->Number(), kPi / 2, kSame);
}

TEST_F(GridImportTest, AStructuralAxisOfALineAndAnArcIsATagALineAndAnArcTiedByItsGroupingElement) {
    HideMarkerPart();
    // Along x from the origin to (4, 0), then a half circle counter-clockwise to (4, 4).
    const IfcGrid_Hnd grid =
        Grid(0, {Axis("A", Curve({Vec3(0, 0, 0), Vec3(4000, 0, 0), Vec3(4000, 4000, 0)}, 1, kPi))},
             {Axis("1", Curve({Vec3(1000, -1000, 0), Vec3(1000, 5000, 0)}))});
    ASSERT_TRUE(Import(grid));
    const std::vector<const host::Element*> groups = Elements(grid::kTypeGroup);
    ASSERT_EQ(groups.size(), 3u); // the grid and one per axis
    const hostkit::HostGuid gridGuid = groups[0]->RecordCopy().header.guid;
    const hostkit::HostGuid axisGuid = groups[1]->RecordCopy().header.guid;
    EXPECT_TRUE(SameGuid(groups[1]->RecordCopy().group.link, gridGuid));
    EXPECT_TRUE(SameGuid(groups[2]->RecordCopy().group.link, gridGuid));

    const std::vector<const host::Element*> tags = Elements(grid::kTypeObject);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_TRUE(SameGuid(tags[0]->RecordCopy().object.guidField, axisGuid));
    // The tag lies 0.5 beyond the axis's start, against its first segment.
    EXPECT_NEAR(tags[0]->RecordCopy().object.position[0], -0.5, kSame);
    EXPECT_NEAR(tags[0]->RecordCopy().object.position[1], 0, kSame);
    ASSERT_NE(Param(*tags[0], grid::kParamMark), nullptr);
    EXPECT_EQ(TextOf(Param(*tags[0], grid::kParamMark)->Text()), "A");

    const std::vector<const host::Element*> lines = Elements(grid::kTypeLine);
    const std::vector<const host::Element*> arcs = Elements(grid::kTypeArc);
    ASSERT_EQ(lines.size(), 2u); // one per axis
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(SameGuid(lines[0]->RecordCopy().line.guidField, axisGuid));
    EXPECT_NEAR(lines[0]->RecordCopy().line.end[0], 4, kSame);
    const hostkit::HostArc& arc = arcs[0]->RecordCopy().arc;
    EXPECT_TRUE(SameGuid(arc.guidField, axisGuid));
    EXPECT_NEAR(arc.center[0], 4, kSame);
    EXPECT_NEAR(arc.center[1], 2, kSame);
    EXPECT_NEAR(arc.radius, 2, kSame);
    EXPECT_NEAR(arc.beginAngle, -kPi / 2, kSame);
    EXPECT_NEAR(arc.endAngle, kPi / 2, kSame);
    EXPECT_NEAR(arc.ratio, 1, kSame);
}

TEST_F(GridImportTest, AStructuralAxisWithoutACurveLeavesNoGroupingElementBehind) {
    HideMarkerPart();
    const IfcGrid_Hnd grid = Grid(0, {Axis("A", Curve({Vec3(0, 0, 0)})), Axis("B", Curve({Vec3(0, 0, 0), Vec3(5000, 0, 0)}))},
                                  {Axis("1", Curve({Vec3(1000, -1000, 0), Vec3(1000, 5000, 0)}))});
    ASSERT_TRUE(Import(grid));
    EXPECT_EQ(Elements(grid::kTypeGroup).size(), 3u) << "the grid, B and 1";
    EXPECT_EQ(Elements(grid::kTypeObject).size(), 2u);
}

TEST_F(GridImportTest, WithoutAGridPartTheAddOnFilesAMarkerPartOfItsOwnOnce) {
    // A project without the host's grid parts (a file from elsewhere in a project without the sender's library).
    HideMarkerPart();
    host::LibPart* structural = Host().Library().Find(Host().Library().FindByName(4, "Structural Grid"));
    ASSERT_NE(structural, nullptr);
    structural->name = "Retired Grid";
    structural->unId = "{E5000002-0000-4000-8000-000000000002}-{00000000-0000-0000-0000-000000000000}";
    // The add-on files its parts in its data folder, under the host's folders of this test.
    std::filesystem::create_directories(folder_ / "home");
    Host().Files().SetRoot(folder_ / "home");
    const int32_t partsBefore = Host().Library().Count();
    ASSERT_TRUE(Import(Grid(0, {Axis("A", Curve({Vec3(0, 0, 0), Vec3(5000, 0, 0)}))},
                            {Axis("1", Curve({Vec3(1000, -1000, 0), Vec3(1000, 5000, 0)}))})));
    gMessageLog.Append("\n");
    EXPECT_EQ(Host().ReportText().find("Creation of Grid element is failed"), std::string::npos) << Host().ReportText();
    ASSERT_EQ(Elements(grid::kTypeGroup).size(), 1u);
    const std::vector<const host::Element*> markers = Elements(grid::kTypeObject);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(Host().Library().Count(), partsBefore + 1);
    const host::LibPart* part = Host().Library().Find(markers[0]->RecordCopy().object.libIndex);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name, libparts::kGridMarkerPartName);
    EXPECT_TRUE(Host().Library().DerivesFrom(part->unId, libparts::kGridMarkerTypeUnId));
    EXPECT_EQ(markers[1]->RecordCopy().object.libIndex, markers[0]->RecordCopy().object.libIndex);
    EXPECT_EQ(TextOf(Param(*markers[1], grid::kParamTag)->Text()), "1");
    EXPECT_NEAR(Param(*markers[1], grid::kParamLength)->Number(), 6, kSame);

    // Another grid finds the part by its name and files no second one.
    ASSERT_TRUE(Import(Grid(0, {Axis("B", Curve({Vec3(0, 9000, 0), Vec3(5000, 9000, 0)}))},
                            {Axis("2", Curve({Vec3(3000, 8000, 0), Vec3(3000, 12000, 0)}))}, "3aGrid0000000000000002")));
    EXPECT_EQ(Elements(grid::kTypeObject).size(), 4u);
    EXPECT_EQ(Host().Library().Count(), partsBefore + 1);
}

// Concentric arcs (the rings of a radial grid) never meet: no point, and the output is left as it was.
TEST_F(GridImportTest, TwoArcsGiveNoIntersectionPoint) {
    IfcGridAxis_Hnd first = Axis("R", TrimmedArc(Vec3(5000, 0, 0), Vec3(0, 5000, 0), kPi / 2));
    IfcGridAxis_Hnd second = Axis("S", TrimmedArc(Vec3(4000, 0, 0), Vec3(0, 4000, 0), kPi / 2));
    IfcTypedAggregate<IfcGridAxis_Hnd> axes(true);
    axes.AddHandle(first);
    axes.AddHandle(second);
    IfcTypedAggregate<IfcLengthMeasure> offsets(true);
    offsets.Aggregate()->AppendReal(IfcLengthMeasure(0.0));
    offsets.Aggregate()->AppendReal(IfcLengthMeasure(0.0));
    Vec3 point(7, 7, 7);
    EXPECT_FALSE(VirtualGridIntersectionPoint(CreateIfcVirtualGridIntersection(exporter_->Factory(), axes, offsets),
                                              point, nullptr));
    EXPECT_EQ(point.x, 7);
}

// Two arcs that cross (radius 5 about the origin and about (6, 0), each a quarter) meet at (3, 4): a placement
// there, and one 0.5 off the first arc and raised 1.5, stand where the file puts them, turned along the first
// arc; swapped, the second arc gives the direction.
TEST_F(GridImportTest, TwoCrossingArcsMeetWhereTheyCross) {
    IfcGridAxis_Hnd first = Axis("R", TrimmedArc(Vec3(5000, 0, 0), Vec3(0, 5000, 0), kPi / 2));
    IfcGridAxis_Hnd second = Axis("S", TrimmedArc(Vec3(6000, 5000, 0), Vec3(1000, 0, 0), kPi / 2));
    struct Case {
        const char* what;
        bool swapped;
        double offsets[3];
        Vec3 point, direction;
    } cases[] = {
        {"on the crossing", false, {0, 0, 0}, Vec3(3000, 4000, 0), Vec3(-0.8, 0.6, 0)},
        {"0.5 off the first arc, raised", false, {500, 0, 1500}, Vec3(7750.0 / 3, 3687.5, 1500), Vec3(-0.8, 0.6, 0)},
        {"the second arc first", true, {0, 0, 0}, Vec3(3000, 4000, 0), Vec3(-0.8, -0.6, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IfcTypedAggregate<IfcGridAxis_Hnd> axes(true);
        axes.AddHandle(c.swapped ? second : first);
        axes.AddHandle(c.swapped ? first : second);
        IfcTypedAggregate<IfcLengthMeasure> offsets(true);
        for (double d : c.offsets)
            offsets.Aggregate()->AppendReal(IfcLengthMeasure(d));
        Vec3 point, direction;
        ASSERT_TRUE(VirtualGridIntersectionPoint(CreateIfcVirtualGridIntersection(exporter_->Factory(), axes, offsets),
                                                 point, &direction));
        EXPECT_NEAR(point.x, c.point.x, 1e-6);
        EXPECT_NEAR(point.y, c.point.y, 1e-6);
        EXPECT_NEAR(point.z, c.point.z, 1e-6);
        EXPECT_NEAR(direction.x, c.direction.x, 1e-9);
        EXPECT_NEAR(direction.y, c.direction.y, 1e-9);
    }
}

TEST_F(GridImportTest, AGridPlacedOnItsOwnAxesIsNotFollowedForever) {
    IfcGridAxis_Hnd u = Axis("A", Curve({Vec3(0, 0, 0), Vec3(5000, 0, 0)}));
    IfcGridAxis_Hnd v = Axis("1", Curve({Vec3(1000, -1000, 0), Vec3(1000, 5000, 0)}));
    IfcGrid_Hnd grid = Grid(0, {u}, {v});
    IfcTypedAggregate<IfcGridAxis_Hnd> axes(true);
    axes.AddHandle(u);
    axes.AddHandle(v);
    IfcTypedAggregate<IfcLengthMeasure> offsets(true);
    offsets.Aggregate()->AppendReal(IfcLengthMeasure(0.0));
    offsets.Aggregate()->AppendReal(IfcLengthMeasure(0.0));
    IfcGridPlacement_Hnd onItself = CreateIfcGridPlacement(
        exporter_->Factory(), CreateIfcVirtualGridIntersection(exporter_->Factory(), axes, offsets),
        IfcVirtualGridIntersection_Hnd());
    grid.SetObjectPlacement(onItself);
    CXIfcImporter::Scope scope;
    CXIfcImporter::Get()->grids = IfcTypedAggregate<IfcGrid_Hnd>(true);
    ASSERT_TRUE(CXIfcImporter::Get()->grids.AddHandle(grid));
    geo::LocalTran transform;
    EXPECT_TRUE(GetGridTransformOfAxis(u, transform));
    Vec3 location, axis, reference;
    GridIntersectionPoint(onItself, location, axis, reference); // answers, whatever it finds
}

TEST(GridStories, AHeightFindsTheHighestStoryBelowIt) {
    HostedAddOn addOn;
    host::Project& project = addOn.Host().CurrentProject();
    project.stories = {{-1, 4, "Cellar", -3.0, 3.0}, {0, 1, "Ground", 0.0, 2.8}, {1, 2, "Upper", 2.8, 3.2},
                       {2, 3, "Top", 6.0, 3.0}};
    project.nextStoryId = 5;
    struct Case {
        double z;
        int16_t story;
        double level;
    } cases[] = {{3.0, 1, 2.8}, {6.0, 2, 6.0}, {5.999999, 2, 6.0}, {0.0, 0, 0.0}, {-1.0, -1, -3.0}};
    for (const Case& c : cases) {
        int16_t story = 99;
        double level = 99;
        ASSERT_TRUE(FindStoryForLevel(c.z, story, level)) << c.z;
        EXPECT_EQ(story, c.story) << c.z;
        EXPECT_DOUBLE_EQ(level, c.level) << c.z;
    }
    int16_t story = 99;
    double level = 99;
    EXPECT_FALSE(FindStoryForLevel(-10.0, story, level));
}
