// Profiled and slanted walls on export: the slanted section of the two side angles, the body swept along the
// wall's axis (revolved for an arched wall) and clipped where its joins trim its ends, no bounding box, and for a
// wall of several profile sections one building-element part per section with its material; a section stands
// across the wall's line where the host draws it, whatever the faces of the record; the written files pass the
// checker.
#include "elements/walls/WallExport.h"

#include "binding/IfcGuidRegistry.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConstants.h"
#include "export/ExportMaterials.h"
#include "export/ExportOwnerHistory.h"
#include "hostlayer/HostLayer.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeometryIfcSupport.h"
#include "geometry/VectorImage.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/WallJoins.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <string>
#include <vector>

using namespace walls;
using namespace geoifc_test;

namespace {

constexpr double kPiValue = 3.14159265358979323846;

TEST(SlantedSection, TheSectionLeansEachFaceByItsAngle) {
    const double h = 3, t = 0.3, low = -0.1; // the faces at local y -0.1 and 0.2
    struct Case {
        const char* what;
        int32_t flags;
        bool flipped;
        double first, second;
        bool built;
        // The section's corners: base of the left face, its top, top of the right face, base of the right face.
        double x0, x1, x2, x3;
    } cases[] = {
        {"upright", kProfileSlantedAlike, false, kPiValue / 2, kPiValue / 2, true, 0.2, 0.2, -0.1, -0.1},
        // Both faces lean alike: the thickness across is t / sin, both faces run over h / tan(first).
        {"alike", kProfileSlantedAlike, false, 1.2, 1.2, true, 0.2 / std::sin(1.2),
         0.2 / std::sin(1.2) + h / std::tan(1.2), -0.1 / std::sin(1.2) + h / std::tan(1.2), -0.1 / std::sin(1.2)},
        {"alike, flipped", kProfileSlantedAlike, true, 1.2, 1.2, true, 0.2 / std::sin(1.2),
         0.2 / std::sin(1.2) - h / std::tan(1.2), -0.1 / std::sin(1.2) - h / std::tan(1.2), -0.1 / std::sin(1.2)},
        // Each face by its own angle, the thickness at the base as it is.
        {"apart", kProfileSlantedApart, false, 1.3, 1.1, true, 0.2, 0.2 + h / std::tan(1.3), -0.1 + h / std::tan(1.1),
         -0.1},
        {"apart, flipped", kProfileSlantedApart, true, 1.3, 1.1, true, 0.2, 0.2 - h / std::tan(1.1),
         -0.1 - h / std::tan(1.3), -0.1},
        {"first angle too flat", kProfileSlantedAlike, false, kPiValue / 6 - 0.01, kPiValue / 2, false, 0, 0, 0, 0},
        {"second angle too steep", kProfileSlantedApart, false, kPiValue / 2, 11 * kPiValue / 6 + 0.01, false, 0, 0,
         0, 0},
        // Stored records may hold anything: a face lying flat or an angle that is no number builds nothing.
        {"a face lying flat", kProfileSlantedAlike, false, kPiValue, kPiValue / 2, false, 0, 0, 0, 0},
        {"second face lying flat", kProfileSlantedApart, false, kPiValue / 2, kPiValue, false, 0, 0, 0, 0},
        {"no number", kProfileSlantedApart, false, std::nan(""), kPiValue / 2, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXWallItem item;
        item.params.height = h;
        item.params.thickness = t;
        item.params.faceLow = low;
        item.params.flipped = c.flipped ? 1 : 0;
        EXPECT_EQ(item.BuildSlantedSection(c.flags, c.first, c.second), c.built);
        if (!c.built) {
            EXPECT_EQ(item.polygons.GetCount(), 0);
            EXPECT_FALSE(item.params.isSlanted);
            continue;
        }
        ASSERT_EQ(item.polygons.GetCount(), 1);
        EXPECT_EQ(item.polygonMaterials.At(0), 0);
        EXPECT_TRUE(item.params.isSlanted);
        EXPECT_DOUBLE_EQ(item.params.slantAngle1, c.first);
        EXPECT_DOUBLE_EQ(item.params.slantAngle2, c.second);
        const geo::CurveEvaluator& section = item.polygons.At(0);
        ASSERT_EQ(section.Points.GetCount(), 5);
        const double xs[] = {c.x0, c.x1, c.x2, c.x3, c.x0};
        const double ys[] = {0, h, h, 0, 0};
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(section.Points.At(k).x, xs[k], 1e-12) << k;
            EXPECT_NEAR(section.Points.At(k).y, ys[k], 1e-12) << k;
        }
    }
}

TEST(SlantedSection, AnOpeningReachesAcrossTheLeaningWall) {
    CXWallItem item;
    item.params.height = 3;
    item.params.thickness = 0.3;
    item.params.faceLow = -0.15;
    double depth = 0.3, height = 2;
    Vec3 position(1, -0.15, 0.9);
    // An upright wall changes nothing.
    EXPECT_TRUE(item.AdjustForSlantedWall(false, &depth, &height, &position));
    EXPECT_EQ(depth, 0.3);
    EXPECT_EQ(height, 2);
    EXPECT_FALSE(item.AdjustForSlantedWall(false, nullptr, &height, &position));

    ASSERT_TRUE(item.BuildSlantedSection(kProfileSlantedApart, 1.3, 1.1));
    double low = 1e300, high = -1e300;
    for (int32_t k = 0; k < item.polygons.At(0).Points.GetCount(); ++k) {
        low = std::min(low, item.polygons.At(0).Points.At(k).x);
        high = std::max(high, item.polygons.At(0).Points.At(k).x);
    }
    struct Case {
        bool side;
        double angle; // the face the opening sits in
    } cases[] = {{false, 1.1}, {true, 1.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        depth = 0.3, height = 2;
        position = Vec3(1, -0.15, 0.9);
        EXPECT_TRUE(item.AdjustForSlantedWall(c.side, &depth, &height, &position));
        EXPECT_NEAR(depth, high - low, 1e-12);
        EXPECT_NEAR(position.y, low, 1e-12);
        EXPECT_EQ(position.x, 1);
        EXPECT_NEAR(height, 2 * std::sin(c.angle), 1e-12);
    }
}

// A text or enumeration attribute read back.
std::string TextAttr(SdaiInstance instance, const char* name) {
    char* value = nullptr;
    std::string out;
    if (sdaiGetAttrBN(instance, name, sdaiSTRING, &value) && value)
        out = value;
    if (value)
        edmiFree(value);
    return out;
}

double PolylineArea(SdaiInstance curve) {
    double area = 0;
    std::vector<SdaiInstance> points = InstanceList(curve, "Points");
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec3 p = PointOf(points[k]), q = PointOf(points[k + 1]);
        area += p.x * q.y - q.x * p.y;
    }
    return std::fabs(area) / 2;
}

class WallSectionsTest : public ExportModelTest {
protected:
    void SetUp() override {
        ExportModelTest::SetUp();
        std::string error;
        host::Project house;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json", house, error)) << error;
        addOn_.Host().SetProject(house);
        addOn_.Host().LoadProjectLibraries(error);
        exportrun::BeginMaterialCache();
        exporter_->SetMaterialServices(&materials_);
        exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
        TheGuidRegistry().ClearAll();
    }
    void TearDown() override {
        exportrun::EndMaterialCache();
        TheGuidRegistry().ClearAll();
        ExportModelTest::TearDown();
    }
    host::Element& AddWall(double bx, double by, double ex, double ey) {
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemWall);
        e.Record().wall.begin[0] = bx, e.Record().wall.begin[1] = by;
        e.Record().wall.end[0] = ex, e.Record().wall.end[1] = ey;
        return addOn_.Host().CurrentProject().AddElement(std::move(e));
    }
    // The host's wall fetched into a one-record table, with its memo.
    static void FetchWall(const hostkit::HostGuid& guid, ElemTable& table) {
        table.SetTypeId(kFirstRecord, hostkit::kElemWall);
        table.SetGuid(kFirstRecord, guid);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
        if (table.HasMemoFlag(kFirstRecord)) {
            ASSERT_TRUE(table.LoadMemo(kFirstRecord));
        }
    }
    // The host's wall read as the export reads it, a wall drawn from its section.
    static void ReadProfiledWall(const hostkit::HostGuid& guid, CXWallItem& item) {
        ElemTable table(1);
        ASSERT_NO_FATAL_FAILURE(FetchWall(guid, table));
        ASSERT_TRUE(item.FromHostElement(table, kFirstRecord));
        ASSERT_EQ(item.params.kind, kWallProfiled);
    }
    void ExportWall(const hostkit::HostGuid& guid) {
        ElemTable table(1);
        ASSERT_NO_FATAL_FAILURE(FetchWall(guid, table));
        EXPECT_EQ(ExportIfcWall(*exporter_, table, kFirstRecord, IfcAnyHandle(), &elements_), 0);
    }
    // The wall's representations by identifier.
    std::map<std::string, SdaiInstance> Representations(SdaiInstance product) {
        std::map<std::string, SdaiInstance> out;
        for (SdaiInstance rep : InstanceList(InstanceAttr(product, "Representation"), "Representations"))
            out[TextAttr(rep, "RepresentationIdentifier")] = rep;
        return out;
    }
    exportrun::RunMaterialServices materials_;
    IfcTypedAggregate<IfcProduct_Hnd> elements_{true};
};

TEST_F(WallSectionsTest, SlantedWallsSweepTheirSectionAlongTheAxis) {
    // Straight: an extrusion of the section as long as the wall; arched: the section revolved about the centre.
    host::Element& straight = AddWall(0, 300, 6, 300);
    straight.Record().wall.height = 3;
    straight.Record().wall.thickness = 0.3;
    straight.Record().wall.profileMode = kProfileSlantedAlike | 1;
    straight.Record().wall.profileLength[0] = straight.Record().wall.profileLength[1] = 1.3;
    const hostkit::HostGuid straightGuid = straight.Record().header.guid;
    host::Element& arched = AddWall(0, 310, 6, 310);
    arched.Record().wall.arcAngle = 1.0;
    arched.Record().wall.profileMode = kProfileSlantedApart | 1;
    arched.Record().wall.profileLength[0] = 1.4;
    arched.Record().wall.profileLength[1] = 1.5;
    const hostkit::HostGuid archedGuid = arched.Record().header.guid;
    ExportWall(straightGuid);
    ExportWall(archedGuid);
    SdaiModel model = WriteCheckAndReadBack("slanted-walls.ifc");
    ASSERT_NE(model, 0u);
    const double f = CXAnyHandle::lengthFactor;
    EXPECT_EQ(Extent(model, "IfcWallStandardCase").size(), 0u);
    std::vector<SdaiInstance> walls = Extent(model, "IfcWall");
    ASSERT_EQ(walls.size(), 2u);
    for (SdaiInstance wall : walls) {
        const std::string tag = TextAttr(wall, "Tag");
        const bool isStraight = tag.size() >= 12 && tag.substr(tag.size() - 12) == host::GuidText(straightGuid).substr(24);
        SCOPED_TRACE(isStraight ? "straight" : "arched");
        std::map<std::string, SdaiInstance> reps = Representations(wall);
        EXPECT_EQ(reps.size(), 2u);
        EXPECT_EQ(reps.count("Axis"), 1u);
        EXPECT_EQ(reps.count("BoundingBox"), 0u); // the host gives no body to measure
        ASSERT_EQ(reps.count("Body"), 1u);
        SdaiInstance solid = InstanceList(reps["Body"], "Items").at(0);
        SdaiInstance area = InstanceAttr(solid, "SweptArea");
        ASSERT_TRUE(IsA(area, "IfcArbitraryClosedProfileDef"));
        if (isStraight) {
            ASSERT_TRUE(IsA(solid, "IfcExtrudedAreaSolid"));
            EXPECT_NEAR(RealAttr(solid, "Depth") / f, 6, 1e-9);
            // A parallelogram as high as the wall and t / sin(angle) across.
            EXPECT_NEAR(PolylineArea(InstanceAttr(area, "OuterCurve")) / (f * f), 3 * 0.3 / std::sin(1.3), 1e-9);
        } else {
            EXPECT_TRUE(IsA(solid, "IfcRevolvedAreaSolid"));
        }
        // The layer set of the wall's thickness.
        std::vector<SdaiInstance> associations = InstanceList(wall, "HasAssociations");
        ASSERT_EQ(associations.size(), 1u);
        EXPECT_TRUE(IsA(InstanceAttr(associations[0], "RelatingMaterial"), "IfcMaterialLayerSetUsage"));
    }
}

TEST_F(WallSectionsTest, AWallOfSeveralProfileSectionsWritesOnePartPerSection) {
    host::Element& wall = AddWall(0, 320, 5, 320);
    wall.Record().wall.profileMode = 1;
    wall.Record().wall.profileValue = 1;
    const hostkit::HostGuid guid = wall.Record().header.guid;
    // Two sections side by side (across the wall, up), of the fills 2 and 3.
    CXPagedArray<geo::CurveEvaluator> sections;
    for (const auto& [x0, x1, top] : {std::tuple{-0.15, 0.0, 3.0}, std::tuple{0.0, 0.2, 2.0}}) {
        geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
        for (const Vec3& p : {Vec3(x0, 0, 0), Vec3(x1, 0, 0), Vec3(x1, top, 0), Vec3(x0, top, 0), Vec3(x0, 0, 0)})
            c.AddPoint(p);
        sections.Push(c);
    }
    CXPagedArray<int16_t> fills;
    fills.Push(2);
    fills.Push(3);
    hostkit::HostHandle image = geo::CurveEvaluatorList::ToVectorImage(sections, fills, 1);
    ASSERT_NE(image, nullptr);
    host::Element* stored = addOn_.Host().CurrentProject().FindElement(guid);
    stored->memo.slots[hostkit::kMemoExtraOut] = std::string(*image, size_t(MemHandle::GetSize(image)));
    stored->Record().header.hasMemo = 1;
    MemHandle::Kill(&image);

    ExportWall(guid);
    // Exported again unchanged: nothing more. Then higher: the wall is updated in place, its parts replaced.
    ExportWall(guid);
    addOn_.Host().CurrentProject().FindElement(guid)->Record().wall.height = 3.5;
    ExportWall(guid);
    SdaiModel model = WriteCheckAndReadBack("profiled-wall.ifc");
    ASSERT_NE(model, 0u);
    const double f = CXAnyHandle::lengthFactor;
    std::vector<SdaiInstance> walls = Extent(model, "IfcWall");
    ASSERT_EQ(walls.size(), 1u);
    // The body is the box around the sections, swept along the wall.
    SdaiInstance body = Representations(walls[0])["Body"];
    ASSERT_NE(body, 0u);
    SdaiInstance solid = InstanceList(body, "Items").at(0);
    EXPECT_NEAR(PolylineArea(InstanceAttr(InstanceAttr(solid, "SweptArea"), "OuterCurve")) / (f * f), 0.35 * 3, 1e-9);
    // The wall's material: the list of the sections' fills.
    std::vector<SdaiInstance> associations = InstanceList(walls[0], "HasAssociations");
    ASSERT_EQ(associations.size(), 1u);
    SdaiInstance list = InstanceAttr(associations[0], "RelatingMaterial");
    ASSERT_TRUE(IsA(list, "IfcMaterialList"));
    EXPECT_EQ(InstanceList(list, "Materials").size(), 2u);

    // One part per section, tagged with the wall's GUID, each swept as long as the wall with its own material.
    std::vector<SdaiInstance> parts = Extent(model, "IfcBuildingElementPart");
    ASSERT_EQ(parts.size(), 2u);
    std::vector<SdaiInstance> aggregates;
    for (SdaiInstance relation : Extent(model, "IfcRelAggregates"))
        if (InstanceAttr(relation, "RelatingObject") == walls[0])
            aggregates.push_back(relation);
    ASSERT_EQ(aggregates.size(), 1u);
    EXPECT_EQ(InstanceList(aggregates[0], "RelatedObjects").size(), 2u);
    std::vector<double> areas;
    for (SdaiInstance part : parts) {
        EXPECT_EQ(TextAttr(part, "Tag"), TextAttr(walls[0], "Tag"));
        SdaiInstance partSolid = InstanceList(Representations(part)["Body"], "Items").at(0);
        EXPECT_NEAR(RealAttr(partSolid, "Depth") / f, 5, 1e-9);
        areas.push_back(PolylineArea(InstanceAttr(InstanceAttr(partSolid, "SweptArea"), "OuterCurve")) / (f * f));
        std::vector<SdaiInstance> material = InstanceList(part, "HasAssociations");
        ASSERT_EQ(material.size(), 1u);
        EXPECT_TRUE(IsA(InstanceAttr(material[0], "RelatingMaterial"), "IfcMaterial"));
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], 0.2 * 2, 1e-9);
    EXPECT_NEAR(areas[1], 0.15 * 3, 1e-9);
}

TEST_F(WallSectionsTest, AWallDrawnFromItsSectionIsClippedWhereItsJoinsTrimIt) {
    // Each wall drawn from its section meets a plain wall 0.3 thick: end to end at an L (a mitre), or with its begin
    // on the plain wall's reference line at a T (the plain wall's face); alone, it stays square at both ends.
    enum Section { kSlanted, kStepped };
    struct Case {
        const char* name;
        Section section;
        double begin[2], end[2];               // the drawn wall, from a local origin
        bool plain;                            // with a plain wall
        double plainBegin[2], plainEnd[2];
        bool trimmed[2];                       // begin, end
    };
    const Case cases[] = {
        {"slanted, an L at its end", kSlanted, {0, 0}, {6, 0}, true, {6, 0}, {6, 4}, {false, true}},
        {"stepped, an L of 60 degrees at its begin", kStepped, {0, 0}, {5, 0}, true, {-2, 2 * std::sqrt(3.0)}, {0, 0},
         {true, false}},
        {"stepped, its begin on a plain wall's line", kStepped, {0, 0}, {0, 5}, true, {-3, 0}, {3, 0}, {true, false}},
        {"stepped, alone", kStepped, {0, 0}, {5, 0}, false, {}, {}, {false, false}},
    };
    // The stepped section's drawing: 0.2 across up to 1 m, then only its right half up to 3 m.
    geo::CurveEvaluator stepped(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(-0.1, 0, 0), Vec3(0.1, 0, 0), Vec3(0.1, 3, 0), Vec3(0, 3, 0), Vec3(0, 1, 0),
                          Vec3(-0.1, 1, 0), Vec3(-0.1, 0, 0)})
        stepped.AddPoint(p);
    CXPagedArray<geo::CurveEvaluator> drawing;
    drawing.Push(stepped);
    CXPagedArray<int16_t> fills;
    fills.Push(2);
    hostkit::HostHandle image = geo::CurveEvaluatorList::ToVectorImage(drawing, fills, 1);
    ASSERT_NE(image, nullptr);
    const std::string imageBytes(*image, size_t(MemHandle::GetSize(image)));
    MemHandle::Kill(&image);

    const double f = CXAnyHandle::lengthFactor;
    std::map<std::string, double> depths; // the drawn walls' sweeps, by the end of their tags
    size_t clipped = 0;
    double y = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plain) {
            host::Element& plain = AddWall(c.plainBegin[0], y + c.plainBegin[1], c.plainEnd[0], y + c.plainEnd[1]);
            plain.Record().wall.thickness = 0.3;
            plain.Record().wall.refLine = 1;
        }
        host::Element& wall = AddWall(c.begin[0], y + c.begin[1], c.end[0], y + c.end[1]);
        wall.Record().wall.height = 3;
        wall.Record().wall.thickness = 0.2;
        wall.Record().wall.refLine = 1; // the faces either side of the line
        if (c.section == kSlanted) {
            wall.Record().wall.profileMode = kProfileSlantedAlike;
            wall.Record().wall.profileLength[0] = wall.Record().wall.profileLength[1] = 1.3;
        } else {
            wall.Record().wall.profileMode = 1;
            wall.Record().wall.profileValue = 0;
            wall.memo.slots[hostkit::kMemoExtraOut] = imageBytes;
            wall.Record().header.hasMemo = 1;
        }
        const hostkit::HostGuid guid = wall.Record().header.guid;
        y += 20;

        CXWallItem item;
        ASSERT_NO_FATAL_FAILURE(ReadProfiledWall(guid, item));
        // One vertical plane per trimmed end, through the corners the host's outline has there, taking off what
        // lies beyond that end; the sweep reaches past it.
        host::WallJoins joins;
        ASSERT_TRUE(host::FindWallJoins(addOn_.Host().CurrentProject(),
                                        *addOn_.Host().CurrentProject().FindElement(guid), joins));
        const int32_t expected = int32_t(c.trimmed[0]) + int32_t(c.trimmed[1]);
        ASSERT_EQ(item.cuts.GetCount(), expected);
        const double length = std::hypot(c.end[0] - c.begin[0], c.end[1] - c.begin[1]);
        int32_t next = 0;
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            EXPECT_EQ((atEnd ? item.sweepAfter : item.sweepBefore) > 0, c.trimmed[atEnd]);
            if (!c.trimmed[atEnd]) continue;
            geo::CutParams cut;
            ASSERT_TRUE(item.cuts.Get(cut, next++));
            EXPECT_NEAR(cut.normal.z, 0, 1e-12);
            EXPECT_LT(cut.normal.x * (atEnd ? -1 : 1), 0);
            // Corners 1 and 4 at the begin, 2 and 3 at the end, in the storey.
            for (int corner : {atEnd ? 2 : 1, atEnd ? 3 : 4}) {
                Vec3 local;
                geo::LocalTran inverse = item.placement;
                ASSERT_TRUE(inverse.InverseTransformPoint(
                    Vec3(joins.outline[size_t(corner)].x, joins.outline[size_t(corner)].y, item.params.start.z),
                    &local));
                EXPECT_NEAR(cut.normal.x * local.x + cut.normal.y * local.y, cut.distance, 1e-9);
                EXPECT_LE(local.x, atEnd ? length + item.sweepAfter : length);
                EXPECT_GE(local.x, atEnd ? 0.0 : -item.sweepBefore);
            }
        }
        depths[host::GuidText(guid).substr(24)] = length + item.sweepBefore + item.sweepAfter;
        clipped += expected > 0;
        ExportWall(guid);
    }
    // The written bodies: the sweep, as long as the wall and what its trimmed ends reach past it, clipped by a
    // half-space per trimmed end.
    SdaiModel model = WriteCheckAndReadBack("clipped-section-walls.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcHalfSpaceSolid").size(), 3u);
    size_t found = 0;
    for (SdaiInstance wall : Extent(model, "IfcWall")) {
        const std::string tag = TextAttr(wall, "Tag");
        auto depth = depths.find(tag.size() >= 12 ? tag.substr(tag.size() - 12) : tag);
        if (depth == depths.end()) continue;
        ++found;
        SdaiInstance body = Representations(wall)["Body"];
        ASSERT_NE(body, 0u);
        SdaiInstance solid = InstanceList(body, "Items").at(0);
        const bool clippedBody = TextAttr(body, "RepresentationType") == "Clipping";
        EXPECT_EQ(IsA(solid, "IfcBooleanClippingResult"), clippedBody);
        while (IsA(solid, "IfcBooleanClippingResult"))
            solid = InstanceAttr(solid, "FirstOperand");
        ASSERT_TRUE(IsA(solid, "IfcExtrudedAreaSolid"));
        EXPECT_NEAR(RealAttr(solid, "Depth") / f, depth->second, 1e-6);
        clipped -= clippedBody;
    }
    EXPECT_EQ(found, std::size(cases));
    EXPECT_EQ(clipped, 0u);
}

TEST_F(WallSectionsTest, ACurvedWallDrawnFromItsSectionIsClippedWhereItsJoinsTrimIt) {
    // A curved wall drawn from its section meets a plain wall 0.3 thick: end to end at an L (its faces' circles
    // mitred with the plain wall's faces), or with its end on the plain wall's reference line at a T (the plain
    // wall's face); alone, it stays square. Its section revolves past each trimmed end, where a vertical plane
    // clips it within a box in plan around that end (the plane meets the arc again further on).
    struct Case {
        const char* name;
        double begin[2], end[2], arcAngle;      // the curved wall, from a local origin
        bool plain;                             // with a plain wall
        double plainBegin[2], plainEnd[2];
        bool trimmed[2];                        // begin, end
    };
    const Case cases[] = {
        {"turning left, an L at its begin", {4, 0}, {0, 4}, kPiValue / 2, true, {0, 0}, {4, 0}, {true, false}},
        {"turning right, its end on a plain wall's line", {0, 0}, {4, 4}, -kPiValue / 2, true, {4, 1}, {4, 8},
         {false, true}},
        {"turning left, alone", {4, 0}, {0, 4}, kPiValue / 2, false, {}, {}, {false, false}},
    };
    // The stepped section's drawing: 0.2 across up to 1 m, then only its right half up to 3 m.
    geo::CurveEvaluator stepped(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(-0.1, 0, 0), Vec3(0.1, 0, 0), Vec3(0.1, 3, 0), Vec3(0, 3, 0), Vec3(0, 1, 0),
                          Vec3(-0.1, 1, 0), Vec3(-0.1, 0, 0)})
        stepped.AddPoint(p);
    CXPagedArray<geo::CurveEvaluator> drawing;
    drawing.Push(stepped);
    CXPagedArray<int16_t> fills;
    fills.Push(2);
    hostkit::HostHandle image = geo::CurveEvaluatorList::ToVectorImage(drawing, fills, 1);
    ASSERT_NE(image, nullptr);
    const std::string imageBytes(*image, size_t(MemHandle::GetSize(image)));
    MemHandle::Kill(&image);

    const double radius = 4; // both arcs: a chord of 4 sqrt(2) over a quarter turn
    struct Written {
        double angle;  // of the revolution, radians
        double sense;  // of the wall's turn
        bool clipped;
    };
    std::map<std::string, Written> expected; // by the end of the walls' tags
    double y = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plain) {
            host::Element& plain = AddWall(c.plainBegin[0], y + c.plainBegin[1], c.plainEnd[0], y + c.plainEnd[1]);
            plain.Record().wall.thickness = 0.3;
            plain.Record().wall.refLine = 1;
        }
        host::Element& wall = AddWall(c.begin[0], y + c.begin[1], c.end[0], y + c.end[1]);
        wall.Record().wall.height = 3;
        wall.Record().wall.thickness = 0.2;
        wall.Record().wall.refLine = 1;
        wall.Record().wall.arcAngle = c.arcAngle;
        wall.Record().wall.profileMode = 1;
        wall.Record().wall.profileValue = 0;
        wall.memo.slots[hostkit::kMemoExtraOut] = imageBytes;
        wall.Record().header.hasMemo = 1;
        const hostkit::HostGuid guid = wall.Record().header.guid;
        y += 20;

        CXWallItem item;
        ASSERT_NO_FATAL_FAILURE(ReadProfiledWall(guid, item));
        host::WallJoins joins;
        ASSERT_TRUE(host::FindWallJoins(addOn_.Host().CurrentProject(),
                                        *addOn_.Host().CurrentProject().FindElement(guid), joins));
        const int32_t trimmedEnds = int32_t(c.trimmed[0]) + int32_t(c.trimmed[1]);
        ASSERT_EQ(item.cuts.GetCount(), trimmedEnds);
        int32_t next = 0;
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            EXPECT_EQ((atEnd ? item.sweepAfter : item.sweepBefore) > 0, c.trimmed[atEnd]);
            if (!c.trimmed[atEnd]) continue;
            geo::CutParams cut;
            ASSERT_TRUE(item.cuts.Get(cut, next++));
            EXPECT_NEAR(cut.normal.z, 0, 1e-12);
            // Away from the wall: against its way at the begin (local x), with it at the end.
            const double way = atEnd ? c.arcAngle : 0.0;
            EXPECT_EQ(cut.normal.x * std::cos(way) + cut.normal.y * std::sin(way) > 0, atEnd == 1);
            // The box in plan: closed, four corners, around both corners of the outline at that end, which lie on
            // the plane.
            ASSERT_EQ(cut.boundary.Points.GetCount(), 5);
            double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
            for (int32_t k = 0; k < 5; ++k) {
                const Vec3 p = cut.boundary.Points.At(k);
                low[0] = std::min(low[0], p.x), low[1] = std::min(low[1], p.y);
                high[0] = std::max(high[0], p.x), high[1] = std::max(high[1], p.y);
            }
            EXPECT_LT(high[0] - low[0], 1.0);
            EXPECT_LT(high[1] - low[1], 1.0);
            for (int corner : {atEnd ? 2 : 1, atEnd ? 3 : 4}) {
                Vec3 local;
                geo::LocalTran inverse = item.placement;
                ASSERT_TRUE(inverse.InverseTransformPoint(
                    Vec3(joins.outline[size_t(corner)].x, joins.outline[size_t(corner)].y, item.params.start.z),
                    &local));
                EXPECT_NEAR(cut.normal.x * local.x + cut.normal.y * local.y, cut.distance, 1e-9);
                EXPECT_TRUE(local.x > low[0] && local.x < high[0] && local.y > low[1] && local.y < high[1]);
            }
        }
        expected[host::GuidText(guid).substr(24)] = Written{
            std::fabs(c.arcAngle) + (item.sweepBefore + item.sweepAfter) / radius, c.arcAngle > 0 ? 1.0 : -1.0,
            trimmedEnds > 0};
        ExportWall(guid);
    }
    // The written bodies: the section revolved about the arc's centre (on its left, where the drawing's x runs, for
    // either turn) over the wall's angle and what its trimmed ends reach past it, clipped by a bounded half-space per
    // trimmed end.
    SdaiModel model = WriteCheckAndReadBack("clipped-curved-section-walls.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcPolygonalBoundedHalfSpace").size(), 2u);
    const double f = CXAnyHandle::lengthFactor;
    size_t found = 0;
    for (SdaiInstance wall : Extent(model, "IfcWall")) {
        const std::string tag = TextAttr(wall, "Tag");
        auto written = expected.find(tag.size() >= 12 ? tag.substr(tag.size() - 12) : tag);
        if (written == expected.end()) continue;
        ++found;
        SCOPED_TRACE(tag);
        SdaiInstance body = Representations(wall)["Body"];
        ASSERT_NE(body, 0u);
        EXPECT_EQ(TextAttr(body, "RepresentationType") == "Clipping", written->second.clipped);
        SdaiInstance solid = InstanceList(body, "Items").at(0);
        EXPECT_EQ(IsA(solid, "IfcBooleanClippingResult"), written->second.clipped);
        while (IsA(solid, "IfcBooleanClippingResult")) {
            EXPECT_TRUE(IsA(InstanceAttr(solid, "SecondOperand"), "IfcPolygonalBoundedHalfSpace"));
            solid = InstanceAttr(solid, "FirstOperand");
        }
        ASSERT_TRUE(IsA(solid, "IfcRevolvedAreaSolid"));
        EXPECT_NEAR(std::fabs(RealAttr(solid, "Angle") / CXAnyHandle::angleFactor), written->second.angle, 1e-9);
        EXPECT_NEAR(PointOf(InstanceAttr(InstanceAttr(solid, "Axis"), "Location")).x / f,
                    written->second.sense * radius, 1e-6);
    }
    EXPECT_EQ(found, std::size(cases));
}

TEST_F(WallSectionsTest, ASectionStandsAcrossTheLineWhereTheHostDrawsIt) {
    // The host draws a section's x to the right of the wall's line whatever the faces of its record: centred on
    // the line, right of it, or left of it (the record the host flips). The file holds the body on that side.
    const double t = 0.3, h = 3, shoulder = 2.5, top = 0.1;
    struct Case {
        const char* what;
        int32_t refLine;
        double y; // of the wall's line, along x from 0 to 5
    };
    const Case cases[] = {{"centred", 1, 300}, {"record right of the line", 0, 310}, {"record left of the line", 2, 320}};
    std::map<std::string, hostkit::HostGuid> guids;
    for (const Case& c : cases) {
        host::Element& wall = AddWall(0, c.y, 5, c.y);
        wall.Record().wall.thickness = t;
        wall.Record().wall.height = h;
        wall.Record().wall.refLine = c.refLine;
        wall.Record().wall.refOffset = 0;
        wall.Record().wall.profileMode = 1;
        wall.Record().wall.profileValue = 0;
        guids[c.what] = wall.Record().header.guid;
        // Across from the line, up: the top chamfered down to `top` wide from the shoulder.
        CXPagedArray<geo::CurveEvaluator> sections;
        geo::CurveEvaluator section(geo::kCurvePolygon, 1.0);
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(t, 0, 0), Vec3(t, shoulder, 0), Vec3(top, h, 0), Vec3(0, h, 0),
                              Vec3(0, 0, 0)})
            section.AddPoint(p);
        sections.Push(section);
        CXPagedArray<int16_t> fills;
        fills.Push(2);
        hostkit::HostHandle image = geo::CurveEvaluatorList::ToVectorImage(sections, fills, 1);
        ASSERT_NE(image, nullptr);
        host::Element* stored = addOn_.Host().CurrentProject().FindElement(wall.Record().header.guid);
        stored->memo.slots[hostkit::kMemoExtraOut] = std::string(*image, size_t(MemHandle::GetSize(image)));
        stored->Record().header.hasMemo = 1;
        MemHandle::Kill(&image);
        ExportWall(wall.Record().header.guid);
    }
    // Where the host draws each wall across its line: the whole body, and its top above the shoulder.
    struct Across {
        double low = 1e9, high = -1e9, topLow = 1e9, topHigh = -1e9;
        void Add(double across, bool above) {
            low = std::min(low, across), high = std::max(high, across);
            if (above) topLow = std::min(topLow, across), topHigh = std::max(topHigh, across);
        }
    };
    std::map<std::string, Across> drawn;
    for (const host::Element3D& element : host::BuildModel3D(addOn_.Host().CurrentProject()))
        for (const Case& c : cases)
            if (host::SameGuid(element.guid, guids[c.what])) {
                double base = 1e9;
                for (const host::Body3D& body : element.bodies)
                    for (const host::Vertex3D& v : body.vertices) base = std::min(base, v.z);
                for (const host::Body3D& body : element.bodies)
                    for (const host::Vertex3D& v : body.vertices) drawn[c.what].Add(v.y - c.y, v.z - base > shoulder + 0.1);
            }

    SdaiModel model = WriteCheckAndReadBack("sections-across.ifc");
    ASSERT_NE(model, 0u);
    const double f = CXAnyHandle::lengthFactor;
    std::vector<SdaiInstance> walls = Extent(model, "IfcWall");
    ASSERT_EQ(walls.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(drawn.count(c.what), 1u);
        // The wall of this line (its placement's origin at the line's begin, its x along the line, its y left).
        SdaiInstance wall = 0;
        for (SdaiInstance w : walls) {
            const Vec3 origin = PointOf(InstanceAttr(InstanceAttr(InstanceAttr(w, "ObjectPlacement"),
                                                                  "RelativePlacement"), "Location"));
            if (std::fabs(origin.y / f - c.y) < 1e-6) wall = w;
        }
        ASSERT_NE(wall, 0u);
        SdaiInstance solid = InstanceList(Representations(wall)["Body"], "Items").at(0);
        ASSERT_TRUE(IsA(solid, "IfcExtrudedAreaSolid"));
        // The section's plane: its x along the position's reference direction, its y up.
        SdaiInstance position = InstanceAttr(solid, "Position");
        const Vec3 origin = PointOf(InstanceAttr(position, "Location"));
        const Vec3 x = DirectionOf(InstanceAttr(position, "RefDirection"));
        Across written;
        for (SdaiInstance point : InstanceList(InstanceAttr(InstanceAttr(solid, "SweptArea"), "OuterCurve"), "Points")) {
            const Vec3 p = PointOf(point);
            written.Add((origin.y + x.y * p.x) / f, p.y / f > shoulder + 0.1);
        }
        const Across& host = drawn[c.what];
        EXPECT_NEAR(written.low, host.low, 1e-6);
        EXPECT_NEAR(written.high, host.high, 1e-6);
        EXPECT_NEAR(written.topLow, host.topLow, 1e-6);
        EXPECT_NEAR(written.topHigh, host.topHigh, 1e-6);
        // Right of the line: the host's drawing, not its mirror.
        EXPECT_NEAR(host.low, -t, 1e-6);
        EXPECT_NEAR(host.topHigh, 0, 1e-6);
    }
}

} // namespace
