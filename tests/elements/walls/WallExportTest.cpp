// The house's walls exported into a write model: standard cases with axis, body and bounding box, layer-set
// usage, openings voiding the walls and filled by doors and windows with their styles; the written file passes
// the checker and reads back with each wall's body volume and each opening's size and place.
#include "elements/walls/WallExport.h"

#include "elements/ConverterTable.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcConnectionGeometry.h"
#include "binding/generated/entities/IfcRelConnectsPathElements.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/walls/CXOpening.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConnections.h"
#include "elements/walls/WallConstants.h"
#include "export/ExportMaterials.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/CXPagedArray.h"
#include "foundation/Guid.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CutParams.h"
#include "geometry/GeometryIfcSupport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/PlacementIfc.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/WallJoins.h"
#include "hostkit/Elements.h"
#include "math/VecMath.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"
#include "psets/ElementProperties.h"
#include "psets/PsetIfc.h"
#include "psets/listing/ListingExchange.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <ostream>
#include <string>

using namespace walls;
using namespace geoifc_test;

namespace {

// A text or enumeration attribute read back; the toolkit hands the text to the caller.
std::string TextAttr(SdaiInstance instance, const char* name, SdaiPrimitiveType type = sdaiSTRING) {
    char* value = nullptr;
    std::string out;
    if (sdaiGetAttrBN(instance, name, type, &value) && value)
        out = value;
    if (value)
        edmiFree(value);
    return out;
}


class WallExportTest : public ExportModelTest {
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
    // Exports every wall of the house; answers the written walls by host GUID text.
    int32_t ExportAllWalls(IfcTypedAggregate<IfcProduct_Hnd>& elements) {
        int32_t count = 0;
        for (const host::Element& e : addOn_.Host().CurrentProject().elements[hostkit::kElemWall]) {
            ElemTable table(1);
            table.SetTypeId(kFirstRecord, hostkit::kElemWall);
            table.SetGuid(kFirstRecord, e.RecordCopy().header.guid);
            if (!table.FetchElem(kFirstRecord) || (table.HasMemoFlag(kFirstRecord) && !table.LoadMemo(kFirstRecord)))
                continue;
            EXPECT_EQ(ExportIfcWall(*exporter_, table, kFirstRecord, IfcAnyHandle(), &elements), 0);
            ++count;
        }
        return count;
    }
    // Exports the wall of the GUID into the model.
    void ExportWall(const hostkit::HostGuid& guid, IfcTypedAggregate<IfcProduct_Hnd>& elements) {
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemWall);
        table.SetGuid(kFirstRecord, guid);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
        if (table.HasMemoFlag(kFirstRecord)) {
            ASSERT_TRUE(table.LoadMemo(kFirstRecord));
        }
        EXPECT_EQ(ExportIfcWall(*exporter_, table, kFirstRecord, IfcAnyHandle(), &elements), 0);
    }
    // Exports a wall 8 m long, 2.5 m high and 0.25 m thick with its quantities, writes the model to the file,
    // checks and reads it back: its areas and volumes by name, or false when the file does not read back.
    bool ExportAWallWithQuantities(const std::string& file, std::map<std::string, double>& values) {
        CXIfcOptions::Get()->SetByte(30, 1);
        host::Element& wall = AddWall(0, 50, 8, 50);
        wall.Record().wall.height = 2.5;
        wall.Record().wall.thickness = 0.25;
        IfcTypedAggregate<IfcProduct_Hnd> elements(true);
        ExportWall(wall.Record().header.guid, elements);
        CXIfcOptions::Get()->SetByte(30, 0);
        SdaiModel model = WriteCheckAndReadBack(file.c_str());
        if (model == 0)
            return false;
        for (SdaiInstance q : Extent(model, "IfcQuantityVolume"))
            values[TextAttr(q, "Name")] = RealAttr(q, "VolumeValue");
        for (SdaiInstance q : Extent(model, "IfcQuantityArea"))
            values[TextAttr(q, "Name")] = RealAttr(q, "AreaValue");
        return true;
    }

    host::Element& AddWall(double bx, double by, double ex, double ey) {
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemWall);
        e.Record().wall.begin[0] = bx, e.Record().wall.begin[1] = by;
        e.Record().wall.end[0] = ex, e.Record().wall.end[1] = ey;
        return addOn_.Host().CurrentProject().AddElement(std::move(e));
    }
    exportrun::RunMaterialServices materials_;
};

TEST_F(WallExportTest, AWallWithQuantitiesGetsItsVolumesAndSideAreas) {
    std::map<std::string, double> values;
    ASSERT_TRUE(ExportAWallWithQuantities("quantities.ifc", values));
    EXPECT_NEAR(values["NetVolume"], 8 * 0.25 * 2.5, 1e-9);
    EXPECT_NEAR(values["NetFootprintArea"], 8 * 0.25, 1e-9);
    EXPECT_NEAR(values["NetSideAreaLeft"], 8 * 2.5, 1e-9);
    EXPECT_NEAR(values["NetSideAreaRight"], 8 * 2.5, 1e-9);
}

// The quantities are written in the run's units: volumes by the volume unit, the footprint and both side areas
// by the area unit, each once, whatever the length unit.
struct WallQuantityUnits {
    const char* name;
    UnitFactors factors;
};

void PrintTo(const WallQuantityUnits& units, std::ostream* out) { *out << units.name; }

class WallQuantityUnitsTest : public WallExportTest, public ::testing::WithParamInterface<WallQuantityUnits> {
protected:
    void SetUp() override {
        WallExportTest::SetUp();
        saved_ = GetUnitFactors();
        GetUnitFactors() = GetParam().factors;
        CXAnyHandle::RefreshUnitFactors();
    }
    void TearDown() override {
        GetUnitFactors() = saved_;
        CXAnyHandle::RefreshUnitFactors();
        WallExportTest::TearDown();
    }
    UnitFactors saved_;
};

TEST_P(WallQuantityUnitsTest, VolumesAndAreasAreInTheRunsUnits) {
    const UnitFactors& f = GetParam().factors;
    std::map<std::string, double> values;
    ASSERT_TRUE(ExportAWallWithQuantities(std::string("quantities-") + GetParam().name + ".ifc", values));
    EXPECT_NEAR(values["NetVolume"], 8 * 0.25 * 2.5 * f.volume, 1e-6);
    EXPECT_NEAR(values["NetFootprintArea"], 8 * 0.25 * f.area, 1e-6);
    EXPECT_NEAR(values["NetSideAreaLeft"], 8 * 2.5 * f.area, 1e-6);
    EXPECT_NEAR(values["NetSideAreaRight"], 8 * 2.5 * f.area, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Units, WallQuantityUnitsTest,
                         ::testing::Values(WallQuantityUnits{"metre", {1.0, 1.0, 1.0, 1.0}},
                                           WallQuantityUnits{"millimetre", {1000.0, 1.0, 1.0, 1.0}},
                                           WallQuantityUnits{"inch_foot", {39.370078740157, 10.763910416709722,
                                                                           35.31466672148859, 1.0}}),
                         [](const ::testing::TestParamInfo<WallQuantityUnits>& info) {
                             return std::string(info.param.name);
                         });

// The wall's quantities are written in the file's area and volume units, each converted once: the side areas
// as the volume and the footprint (square and cubic feet multiply the metre values by 3.28084 squared and cubed).
TEST_F(WallExportTest, AWallsQuantitiesAreConvertedOnceIntoTheFileUnits) {
    constexpr double kFeet = 3.2808398950131;
    struct Case {
        const char* name;
        double area;
        double volume;
    };
    const Case cases[] = {
        {"square and cubic metres", 1.0, 1.0},
        {"square and cubic feet", kFeet * kFeet, kFeet * kFeet * kFeet},
    };
    const UnitFactors saved = GetUnitFactors();
    double y = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetUnitFactors().area = c.area;
        GetUnitFactors().volume = c.volume;
        CXAnyHandle::RefreshUnitFactors();
        CXIfcOptions::Get()->SetByte(30, 1);
        host::Element& wall = AddWall(0, y, 8, y);
        y += 10;
        wall.Record().wall.height = 2.5;
        wall.Record().wall.thickness = 0.25;
        IfcTypedAggregate<IfcProduct_Hnd> elements(true);
        ExportWall(wall.Record().header.guid, elements);
        CXIfcOptions::Get()->SetByte(30, 0);
        GetUnitFactors() = saved;
        CXAnyHandle::RefreshUnitFactors();
        SdaiModel model = WriteCheckAndReadBack("quantities-units.ifc");
        ASSERT_NE(model, 0u);
        // The model keeps the walls of the earlier cases: each wanted value must be among those of its name.
        std::multimap<std::string, double> values;
        for (SdaiInstance q : Extent(model, "IfcQuantityVolume"))
            values.emplace(TextAttr(q, "Name"), RealAttr(q, "VolumeValue"));
        for (SdaiInstance q : Extent(model, "IfcQuantityArea"))
            values.emplace(TextAttr(q, "Name"), RealAttr(q, "AreaValue"));
        auto written = [&values](const char* name, double wanted) {
            const auto range = values.equal_range(name);
            std::string seen;
            for (auto it = range.first; it != range.second; ++it) {
                if (std::fabs(it->second - wanted) <= 1e-9)
                    return ::testing::AssertionSuccess();
                seen += " " + std::to_string(it->second);
            }
            return ::testing::AssertionFailure() << name << " " << wanted << " not written; written:" << seen;
        };
        EXPECT_TRUE(written("NetVolume", 8 * 0.25 * 2.5 * c.volume));
        EXPECT_TRUE(written("NetFootprintArea", 8 * 0.25 * c.area));
        EXPECT_TRUE(written("NetSideAreaLeft", 8 * 2.5 * c.area));
        EXPECT_TRUE(written("NetSideAreaRight", 8 * 2.5 * c.area));
    }
}

// An arched wall's side areas are named by the side of the wall from its begin to its end: the left side is the
// concave one of a wall turning left (positive arc angle) and the convex one of a wall turning right.
TEST_F(WallExportTest, AnArchedWallsSideAreasFollowItsTurn) {
    struct Case {
        const char* name;
        double arcAngle;
        bool leftIsInner;
    };
    const Case cases[] = {
        {"turning left", 0.5, true},
        {"turning right", -0.5, false},
    };
    const double chord = 10, height = 3, thickness = 0.3;
    double y = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXIfcOptions::Get()->SetByte(30, 1);
        host::Element& wall = AddWall(0, y, chord, y);
        y += 20;
        wall.Record().wall.height = height;
        wall.Record().wall.thickness = thickness;
        wall.Record().wall.arcAngle = c.arcAngle;
        IfcTypedAggregate<IfcProduct_Hnd> elements(true);
        ExportWall(wall.Record().header.guid, elements);
        CXIfcOptions::Get()->SetByte(30, 0);
        SdaiModel model = WriteCheckAndReadBack("arched-sides.ifc");
        ASSERT_NE(model, 0u);
        // The model keeps the walls of the earlier cases: each wanted value must be among those of its name.
        std::multimap<std::string, double> values;
        for (SdaiInstance q : Extent(model, "IfcQuantityArea"))
            values.emplace(TextAttr(q, "Name"), RealAttr(q, "AreaValue"));
        // The two faces differ by thickness x angle x height (0.45); the host's facets stay well within 0.05.
        const double radius = chord / 2 / std::sin(std::fabs(c.arcAngle) / 2);
        const double inner = (radius - thickness / 2) * std::fabs(c.arcAngle) * height;
        const double outer = (radius + thickness / 2) * std::fabs(c.arcAngle) * height;
        auto written = [&values](const char* name, double wanted) {
            const auto range = values.equal_range(name);
            std::string seen;
            for (auto it = range.first; it != range.second; ++it) {
                if (std::fabs(it->second - wanted) <= 0.05)
                    return ::testing::AssertionSuccess();
                seen += " " + std::to_string(it->second);
            }
            return ::testing::AssertionFailure() << name << " " << wanted << " not written; written:" << seen;
        };
        EXPECT_TRUE(written("NetSideAreaLeft", c.leftIsInner ? inner : outer));
        EXPECT_TRUE(written("NetSideAreaRight", c.leftIsInner ? outer : inner));
    }
}

// A trapezoidal wall 6 m long and 3 m high whose thickness runs from 0.3 m at its start to 0.5 m at its end: the
// face on its reference line's side stays straight (the left one, or the right one when the wall lies left of its
// line) and the other leans out to the end thickness. The host's body gives the quantities: the trapezoid's
// volume and footprint, the straight face's area of length by height and the leaning face's of its slanted length
// by height; the written body is the same trapezoid.
struct TrapezoidWallCase {
    const char* name;
    int32_t refLine;
    double refOffset;
    bool straightLeft; // the left face is the straight one
    double lowest;     // across the line, left of it positive: where the body's lowest corner lies
};

void PrintTo(const TrapezoidWallCase& c, std::ostream* out) { *out << c.name; }

class TrapezoidWallQuantitiesTest : public WallExportTest,
                                    public ::testing::WithParamInterface<TrapezoidWallCase> {};

TEST_P(TrapezoidWallQuantitiesTest, VolumeAndSideAreasAreThoseOfTheTrapezoid) {
    const TrapezoidWallCase& c = GetParam();
    const double length = 6, height = 3, startThickness = 0.3, endThickness = 0.5;
    CXIfcOptions::Get()->SetByte(30, 1);
    host::Element& wall = AddWall(0, 50, length, 50);
    hostkit::HostWall& w = wall.Record().wall;
    w.form = 1;
    w.refLine = c.refLine;
    w.refOffset = w.endOffset = c.refOffset;
    w.height = height;
    w.thickness = startThickness;
    w.endThickness = endThickness;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(wall.Record().header.guid, elements);
    CXIfcOptions::Get()->SetByte(30, 0);
    SdaiModel model = WriteCheckAndReadBack((std::string("trapezoid-") + c.name + ".ifc").c_str());
    ASSERT_NE(model, 0u);
    std::map<std::string, double> values;
    for (SdaiInstance q : Extent(model, "IfcQuantityVolume"))
        values[TextAttr(q, "Name")] = RealAttr(q, "VolumeValue");
    for (SdaiInstance q : Extent(model, "IfcQuantityArea"))
        values[TextAttr(q, "Name")] = RealAttr(q, "AreaValue");
    const double volume = length * (startThickness + endThickness) / 2 * height; // 7.2
    const double straight = length * height;
    const double leaning = std::hypot(length, endThickness - startThickness) * height;
    EXPECT_NEAR(values["NetVolume"], volume, 1e-6);
    EXPECT_NEAR(values["NetFootprintArea"], volume / height, 1e-6);
    ASSERT_TRUE(values.count("NetSideAreaLeft") && values.count("NetSideAreaRight"));
    EXPECT_NEAR(values["NetSideAreaLeft"], c.straightLeft ? straight : leaning, 1e-6);
    EXPECT_NEAR(values["NetSideAreaRight"], c.straightLeft ? leaning : straight, 1e-6);

    // The body written (in the run's length unit): the footprint's trapezoid extruded over the height.
    const std::vector<SdaiInstance> solids = Extent(model, "IfcExtrudedAreaSolid");
    ASSERT_EQ(solids.size(), 1u);
    SdaiInstance curve = InstanceAttr(InstanceAttr(solids[0], "SweptArea"), "OuterCurve");
    ASSERT_TRUE(IsA(curve, "IfcPolyline"));
    double area = 0;
    const std::vector<SdaiInstance> points = InstanceList(curve, "Points");
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec3 p = PointOf(points[k]), q = PointOf(points[k + 1]);
        area += p.x * q.y - q.x * p.y;
    }
    const double f = CXAnyHandle::lengthFactor;
    EXPECT_NEAR(std::fabs(area) / 2 * RealAttr(solids[0], "Depth") / (f * f * f), volume, 1e-6);
    // Its box in the wall's own system (along the line, across it): the end thickness across, from the lowest corner.
    const std::vector<SdaiInstance> boxes = Extent(model, "IfcBoundingBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(PointOf(InstanceAttr(boxes[0], "Corner")).y / f, c.lowest, 1e-6);
    EXPECT_NEAR(RealAttr(boxes[0], "YDim") / f, endThickness, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Trapezoids, TrapezoidWallQuantitiesTest,
    ::testing::Values(TrapezoidWallCase{"right_of_its_line", 0, 0, true, -0.5},
                      TrapezoidWallCase{"right_of_a_line_inside_it", 0, 0.1, true, -0.4},
                      TrapezoidWallCase{"on_its_centre_line", 1, 0, true, -0.35},
                      TrapezoidWallCase{"left_of_its_line", 2, 0, false, 0},
                      // As an imported wall lying left of its line is stored: its line code 0, offset beyond it.
                      TrapezoidWallCase{"left_of_a_line_outside_it", 0, 0.35, false, 0.05}),
    [](const ::testing::TestParamInfo<TrapezoidWallCase>& info) { return std::string(info.param.name); });

// A wall of a composite gets, before its main quantities, one named by the fill of each skin of measurable
// thickness with that skin's share of the net volume.
TEST_F(WallExportTest, ACompositeWallGetsTheVolumeOfEachSkin) {
    host::Attribute* composite = addOn_.Host().CurrentProject().FindAttribute(hostkit::kAttrComposite, 1);
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->skins.size(), 2u); // Brick 0.18, Insulation 0.12
    hostkit::HostCompositeSkin thin = composite->skins[0];
    thin.fill = 1;
    thin.thickness = 0.0;
    composite->skins.push_back(thin);
    CXIfcOptions::Get()->SetByte(30, 1);
    host::Element& wall = AddWall(0, 60, 8, 60);
    wall.Record().wall.height = 2.5;
    wall.Record().wall.thickness = 0.3;
    wall.Record().wall.fillOrComposite = -1;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(wall.Record().header.guid, elements);
    CXIfcOptions::Get()->SetByte(30, 0);
    SdaiModel model = WriteCheckAndReadBack("skins.ifc");
    ASSERT_NE(model, 0u);
    std::map<std::string, double> volumes; // by the name of the element quantity ("" for the main one)
    for (SdaiInstance set : Extent(model, "IfcElementQuantity"))
        for (SdaiInstance q : InstanceList(set, "Quantities"))
            if (TextAttr(q, "Name") == "NetVolume")
                volumes[sdaiTestAttrBN(set, "Name") ? TextAttr(set, "Name") : ""] = RealAttr(q, "VolumeValue");
    const double net = 8 * 0.3 * 2.5;
    ASSERT_EQ(volumes.size(), 3u) << "the skin without thickness gets none";
    EXPECT_NEAR(volumes[""], net, 1e-9);
    EXPECT_NEAR(volumes["Brick"], net * 0.18 / 0.3, 1e-9);
    EXPECT_NEAR(volumes["Insulation"], net * 0.12 / 0.3, 1e-9);
}

// One item of a wall's connection list: the other wall and the inverted flag byte the host keeps.
std::string ConnectionItem(const hostkit::HostGuid& other, bool atEnd) {
    std::string item(24, '\0');
    std::memcpy(item.data(), &other, sizeof other);
    item[16] = atEnd ? 0 : 1;
    return item;
}

// A polygon memo: point 0 unused, then the points.
std::string Polygon(std::initializer_list<hostkit::HostCoord> points) {
    std::string bytes(sizeof(hostkit::HostCoord), '\0');
    for (const hostkit::HostCoord& p : points)
        bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
    return bytes;
}

TEST_F(WallExportTest, TwoWallsAtACornerAreConnectedOnceByTheLaterOne) {
    host::Element& a = AddWall(0, 100, 5, 100);
    const hostkit::HostGuid guidA = a.Record().header.guid;
    host::Element& b = AddWall(5, 100, 5, 104);
    const hostkit::HostGuid guidB = b.Record().header.guid;
    // The host keeps the join in both walls: A's end is joined (list 2), B's start (list 1), each naming the
    // other's end or start.
    addOn_.Host().CurrentProject().FindElement(guidA)->memo.slots[12] = ConnectionItem(guidB, false);
    addOn_.Host().CurrentProject().FindElement(guidB)->memo.slots[11] = ConnectionItem(guidA, true);
    // Their polygons as the host trims them at the join: they share the edge x = 4.85.
    addOn_.Host().CurrentProject().FindElement(guidA)->memo.slots[hostkit::kMemoCoords] =
        Polygon({{0, 99.85}, {4.85, 99.85}, {4.85, 100.15}, {0, 100.15}, {0, 99.85}});
    addOn_.Host().CurrentProject().FindElement(guidB)->memo.slots[hostkit::kMemoCoords] =
        Polygon({{4.85, 99.85}, {5.15, 99.85}, {5.15, 104}, {4.85, 104}, {4.85, 99.85}});
    for (const hostkit::HostGuid& g : {guidA, guidB})
        addOn_.Host().CurrentProject().FindElement(g)->Record().header.hasMemo = 1;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(guidA, elements);
    ExportWall(guidB, elements);
    SdaiModel model = WriteCheckAndReadBack("corner.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> relations = Extent(model, "IfcRelConnectsPathElements");
    ASSERT_EQ(relations.size(), 1u);
    EXPECT_EQ(TextAttr(relations[0], "RelatingConnectionType", sdaiENUMERATION), "ATSTART");
    EXPECT_EQ(TextAttr(relations[0], "RelatedConnectionType", sdaiENUMERATION), "ATEND");
    // The relating element is B, the wall exported second.
    SdaiInstance relatingWall = InstanceAttr(relations[0], "RelatingElement");
    EXPECT_NE(TextAttr(relatingWall, "Tag").find(host::GuidText(guidB).substr(24)), std::string::npos);
}

TEST_F(WallExportTest, TheHouseWallsAreConnectedOnceAtEveryCornerAndWhereTheInnerWallMeetsThem) {
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ASSERT_EQ(ExportAllWalls(elements), 13);
    SdaiModel model = WriteCheckAndReadBack("house-connections.ifc");
    ASSERT_NE(model, 0u);
    EdmCurrentModel = model;
    // Four corners on each of the three stories, and the two ends of the top story's inner wall on the outer
    // walls' reference lines.
    const std::vector<SdaiInstance> relations = Extent(model, "IfcRelConnectsPathElements");
    ASSERT_EQ(relations.size(), 14u);
    std::map<SdaiInstance, int> perWall;
    std::set<std::pair<SdaiInstance, SdaiInstance>> pairs;
    int corners = 0, onPath = 0;
    for (SdaiInstance relation : relations) {
        const SdaiInstance relating = InstanceAttr(relation, "RelatingElement");
        const SdaiInstance related = InstanceAttr(relation, "RelatedElement");
        ASSERT_NE(relating, related);
        EXPECT_TRUE(pairs.insert({std::min(relating, related), std::max(relating, related)}).second);
        ++perWall[relating];
        ++perWall[related];
        const std::string relatingType = TextAttr(relation, "RelatingConnectionType", sdaiENUMERATION);
        const std::string relatedType = TextAttr(relation, "RelatedConnectionType", sdaiENUMERATION);
        auto atAnEnd = [](const std::string& type) { return type == "ATSTART" || type == "ATEND"; };
        if (relatingType == "ATPATH" || relatedType == "ATPATH") {
            ++onPath;
        } else {
            EXPECT_TRUE(atAnEnd(relatingType) && atAnEnd(relatedType)) << relatingType << " " << relatedType;
            ++corners;
        }
        // The join's edge, written in each wall's own system, is the same edge of the plan.
        const SdaiInstance geometry = InstanceAttr(relation, "ConnectionGeometry");
        std::vector<Vec3> edges[2];
        const char* curves[2] = {"CurveOnRelatingElement", "CurveOnRelatedElement"};
        const SdaiInstance walls[2] = {relating, related};
        for (int side = 0; side < 2; ++side) {
            geo::LocalTran place;
            geo::LocalTranFromObjectPlacement(place, IfcProduct_Hnd(walls[side]).GetObjectPlacement());
            for (SdaiInstance point : InstanceList(InstanceAttr(geometry, curves[side]), "Points"))
                edges[side].push_back(place.TransformPoint(PointOf(point)));
        }
        ASSERT_EQ(edges[0].size(), 2u);
        ASSERT_EQ(edges[1].size(), 2u);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_LT((edges[0][k] - edges[1][k]).Length(), 1e-6 * CXAnyHandle::lengthFactor);
        // At least as long as the thinner wall is thick (the inner wall is 0.2 thick).
        EXPECT_GE((edges[0][1] - edges[0][0]).Length(), 0.2 * CXAnyHandle::lengthFactor - 1e-6);
    }
    EXPECT_EQ(corners, 12);
    EXPECT_EQ(onPath, 2);
    // Each wall meets its two neighbours; the two walls the inner wall stands on meet it too.
    std::map<int, int> wallsByCount;
    for (const auto& [wall, count] : perWall)
        ++wallsByCount[count];
    EXPECT_EQ(wallsByCount, (std::map<int, int>{{2, 11}, {3, 2}}));
}

TEST_F(WallExportTest, DoorsAndWindowsCarryTheHostsBodyWhenTheOptionAsksForIt) {
    // "Door/Window as BREP" on: each door and window has a "Body" brep (the leaf its part builds: the opening's
    // width and height, 0.1 across the wall) that stands in its opening, inside its wall, and a bounding box.
    addOn_.Host().SetProjectFile(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json");
    std::string error;
    ASSERT_TRUE(addOn_.Host().LoadProjectLibraries(error)) << error;
    CXIfcOptions::Get()->SetByte(28, 1);
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    const int32_t walls = ExportAllWalls(elements);
    CXIfcOptions::Get()->SetByte(28, 0);
    ASSERT_EQ(walls, 13);
    SdaiModel model = WriteCheckAndReadBack("house-filler-bodies.ifc");
    ASSERT_NE(model, 0u);
    EdmCurrentModel = model;
    const double f = CXAnyHandle::lengthFactor;
    host::Project& project = addOn_.Host().CurrentProject();
    int32_t fillers = 0;
    for (const char* entity : {"IfcDoor", "IfcWindow"}) {
        for (SdaiInstance filler : Extent(model, entity)) {
            SCOPED_TRACE(TextAttr(filler, "Tag"));
            // The host door or window by its Tag, and its wall.
            const host::Element* host = nullptr;
            for (int32_t type : {hostkit::kElemDoor, hostkit::kElemWindow})
                for (const host::Element& e : project.elements[type])
                    if (TextAttr(filler, "Tag").find(host::GuidText(e.RecordCopy().header.guid).substr(24)) !=
                        std::string::npos)
                        host = &e;
            ASSERT_NE(host, nullptr);
            const hostkit::HostOpening& o = host->RecordCopy().door;
            const host::Element* wall = project.FindElement(o.ownerGuid);
            ASSERT_NE(wall, nullptr);
            std::map<std::string, SdaiInstance> representations; // by type
            for (SdaiInstance rep : InstanceList(InstanceAttr(filler, "Representation"), "Representations"))
                representations[TextAttr(rep, "RepresentationType")] = rep;
            ASSERT_EQ(representations.count("Brep"), 1u);
            EXPECT_EQ(TextAttr(representations["Brep"], "RepresentationIdentifier"), "Body");
            EXPECT_EQ(representations.count("BoundingBox"), 1u);
            const std::vector<SdaiInstance> items = InstanceList(representations["Brep"], "Items");
            ASSERT_EQ(items.size(), 1u);
            ASSERT_TRUE(IsA(items[0], "IfcFacetedBrep"));
            EXPECT_NEAR(FacetedBrepVolume(items[0]) / (f * f * f), o.width * o.height * 0.1, 1e-6);
            // Its vertices: from the sill up through the opening's height (the walls stand in no storey here,
            // their placements at their bottoms), within the opening along the wall and within the wall across it.
            geo::LocalTran place;
            geo::LocalTranFromObjectPlacement(place, IfcProduct_Hnd(filler).GetObjectPlacement());
            const hostkit::HostWall& w = wall->RecordCopy().wall;
            const bool straight = w.arcAngle == 0;
            const Vec3 begin(w.begin[0], w.begin[1], 0), end(w.end[0], w.end[1], 0);
            const Vec3 along = math::Normalized(end - begin), left(-along.y, along.x, 0);
            for (SdaiInstance face : InstanceList(InstanceAttr(items[0], "Outer"), "CfsFaces"))
                for (SdaiInstance bound : InstanceList(face, "Bounds"))
                    for (SdaiInstance point : InstanceList(InstanceAttr(bound, "Bound"), "Polygon")) {
                        const Vec3 p = place.TransformPoint(PointOf(point)) * (1.0 / f);
                        EXPECT_GE(p.z, w.bottom + o.sill - 1e-6);
                        EXPECT_LE(p.z, w.bottom + o.sill + o.height + 1e-6);
                        if (!straight)
                            continue;
                        const double at = math::Dot(p - begin, along), across = math::Dot(p - begin, left);
                        EXPECT_GE(at, o.centerPosition - o.width / 2 - 1e-6);
                        EXPECT_LE(at, o.centerPosition + o.width / 2 + 1e-6);
                        EXPECT_GE(across, -w.thickness / 2 - 1e-6); // the house's walls stand on their lines
                        EXPECT_LE(across, w.thickness / 2 + 1e-6);
                    }
            ++fillers;
        }
    }
    EXPECT_EQ(fillers, 7);
}

TEST_F(WallExportTest, WithoutTheOptionDoorsAndWindowsCarryOnlyTheirBox) {
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ASSERT_EQ(ExportAllWalls(elements), 13);
    SdaiModel model = WriteCheckAndReadBack("house-filler-boxes.ifc");
    ASSERT_NE(model, 0u);
    for (const char* entity : {"IfcDoor", "IfcWindow"})
        for (SdaiInstance filler : Extent(model, entity)) {
            std::vector<std::string> types;
            for (SdaiInstance rep : InstanceList(InstanceAttr(filler, "Representation"), "Representations"))
                types.push_back(TextAttr(rep, "RepresentationType"));
            EXPECT_EQ(types, std::vector<std::string>{"BoundingBox"});
        }
    EXPECT_EQ(Extent(model, "IfcFacetedBrep").size(), 0u);
}

TEST_F(WallExportTest, ADoorOrWindowOfAStandardEmptyHolePartIsWrittenAsItsBareOpening) {
    // A door and a window whose parts derive from the host's standard empty-hole parts: each voids its wall
    // through an opening that carries its tag, and no door or window is written for it.
    struct Case {
        int32_t type;
        const char* guid;
        const char* standardPart;
    } cases[] = {
        {hostkit::kElemDoor, "00000000-0000-4000-8000-000000000031",
         "{F0000029-5A11-4C0D-9E00-000000005029}-{00000000-0000-0000-0000-000000000000}"},
        {hostkit::kElemWindow, "00000000-0000-4000-8000-000000000041",
         "{F000002D-5A11-4C0D-9E00-00000000502D}-{00000000-0000-0000-0000-000000000000}"},
    };
    addOn_.Host().SetProjectFile(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json");
    std::string error;
    ASSERT_TRUE(addOn_.Host().LoadProjectLibraries(error)) << error;
    host::Project& project = addOn_.Host().CurrentProject();
    int32_t serial = 0;
    for (const Case& c : cases) {
        hostkit::HostGuid guid{};
        ASSERT_TRUE(host::ParseGuid(c.guid, guid));
        host::Element* filler = project.FindElement(guid);
        ASSERT_NE(filler, nullptr);
        const host::LibPart* own = addOn_.Host().Library().Find(filler->Record().door.libIndex);
        ASSERT_NE(own, nullptr);
        host::LibPart hole = *own;
        hole.name += " hole";
        hole.unId = "{E1E4E40" + std::to_string(++serial) + "-0000-4000-8000-000000000400}-" +
                    "{00000000-0000-0000-0000-000000000000}";
        hole.parentUnId = c.standardPart;
        hole.file.clear();
        filler->Record().door.libIndex = addOn_.Host().Library().Add(hole);
    }
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ASSERT_EQ(ExportAllWalls(elements), 13);
    SdaiModel model = WriteCheckAndReadBack("house-empty-holes.ifc");
    ASSERT_NE(model, 0u);
    EdmCurrentModel = model;
    auto tagged = [&](const char* entity, const char* guid) {
        int n = 0;
        for (SdaiInstance instance : Extent(model, entity))
            n += TextAttr(instance, "Tag").find(std::string(guid).substr(24)) != std::string::npos;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        EXPECT_EQ(tagged(c.type == hostkit::kElemDoor ? "IfcDoor" : "IfcWindow", c.guid), 0);
        EXPECT_EQ(tagged("IfcOpeningElement", c.guid), 1);
    }
    // The other door and the other windows keep their fillings.
    EXPECT_EQ(Extent(model, "IfcDoor").size() + Extent(model, "IfcWindow").size(), 5u);
}

TEST_F(WallExportTest, AFillerThatCannotBeWrittenTakesItsOpeningAndVoidingRelationWithIt) {
    // A wall written, then a door entry whose host door is gone: its opening is written and voids the wall
    // until the filler fails; then both go again, and the report names the door.
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    host::Element& wall = AddWall(0, 300, 6, 300);
    ExportWall(wall.Record().header.guid, elements);
    const IfcAnyHandle written = TheGuidRegistry().FindObject(hostkit::kElemWall, wall.Record().header.guid);
    ASSERT_TRUE(written.IsValid());
    CXOpening entry;
    entry.hostType = hostkit::kElemDoor;
    entry.elementIndex = 999;
    entry.hostGuidText = "gone";
    entry.isValid = 1;
    entry.params.width = 0.9;
    entry.params.height = 2.1;
    entry.params.depth = 0.3;
    entry.filling.kind = kFillDoor;
    entry.placement = geo::TranFromPlacement(Vec3(2, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0));
    EXPECT_FALSE(
        entry.WriteIfcWallDoor(*exporter_, WallItemParams(), written, &elements, kExteriorUnknown, true).IsValid());
    EXPECT_FALSE(entry.openingElement.IsValid());
    SdaiModel model = WriteCheckAndReadBack("failed-filler.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcOpeningElement").size(), 0u);
    EXPECT_EQ(Extent(model, "IfcRelVoidsElement").size(), 0u);
    EXPECT_EQ(Extent(model, "IfcDoor").size(), 0u);
    EXPECT_NE(addOn_.Host().ReportText().find("the door or window gone could not be written"), std::string::npos)
        << addOn_.Host().ReportText();
}

TEST_F(WallExportTest, TheHouseWallsWithTheirOpeningsDoorsAndWindows) {
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ASSERT_EQ(ExportAllWalls(elements), 13);
    SdaiModel model = WriteCheckAndReadBack("house-walls.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcWallStandardCase").size() + Extent(model, "IfcWall").size(), 13u);
    EXPECT_EQ(Extent(model, "IfcOpeningElement").size(), 7u);
    EXPECT_EQ(Extent(model, "IfcRelVoidsElement").size(), 7u);
    EXPECT_EQ(Extent(model, "IfcRelFillsElement").size(), 7u);
    EXPECT_EQ(Extent(model, "IfcDoor").size(), 2u);
    EXPECT_EQ(Extent(model, "IfcWindow").size(), 5u);
    EXPECT_EQ(Extent(model, "IfcDoorStyle").size(), 2u);
    EXPECT_EQ(Extent(model, "IfcWindowStyle").size(), 5u);

    // The host records by the last twelve digits of their GUIDs.
    const double f = CXAnyHandle::lengthFactor;
    std::map<std::string, const host::Element*> hosts;
    for (const auto& [type, list] : addOn_.Host().CurrentProject().elements)
        for (const host::Element& e : list)
            hosts[host::GuidText(e.RecordCopy().header.guid).substr(24)] = &e;
    auto hostOf = [&](SdaiInstance product) -> const host::Element* {
        const std::string tag = TextAttr(product, "Tag");
        if (tag.size() < 12)
            return nullptr;
        auto found = hosts.find(tag.substr(tag.size() - 12));
        return found == hosts.end() ? nullptr : found->second;
    };
    // Each straight wall's body: its footprint area times its depth is the volume of the host wall as its joins
    // trim it (its outline as the host draws it, mitred at corners, stopped at a neighbour's face).
    int32_t straight = 0, axes = 0;
    std::vector<SdaiInstance> walls = Extent(model, "IfcWallStandardCase");
    for (SdaiInstance plain : Extent(model, "IfcWall"))
        walls.push_back(plain);
    for (SdaiInstance wall : walls) {
        const host::Element* e = hostOf(wall);
        ASSERT_NE(e, nullptr);
        const hostkit::HostWall& w = e->RecordCopy().wall;
        for (SdaiInstance rep : InstanceList(InstanceAttr(wall, "Representation"), "Representations")) {
            if (TextAttr(rep, "RepresentationIdentifier") == "Axis") {
                // The axis: a line for a straight wall, a trimmed circle for an arched one.
                const std::vector<SdaiInstance> items = InstanceList(rep, "Items");
                ASSERT_EQ(items.size(), 1u);
                EXPECT_TRUE(IsA(items[0], w.arcAngle == 0 ? "IfcPolyline" : "IfcTrimmedCurve"))
                    << host::GuidText(e->RecordCopy().header.guid);
                ++axes;
            }
            if (TextAttr(rep, "RepresentationIdentifier") != "Body")
                continue;
            SdaiInstance solid = InstanceList(rep, "Items").at(0);
            ASSERT_TRUE(IsA(solid, "IfcExtrudedAreaSolid"));
            SdaiInstance curve = InstanceAttr(InstanceAttr(solid, "SweptArea"), "OuterCurve");
            if (!IsA(curve, "IfcPolyline"))
                continue; // the curved wall's outline has arcs
            double area = 0;
            std::vector<SdaiInstance> points = InstanceList(curve, "Points");
            for (size_t k = 0; k + 1 < points.size(); ++k) {
                Vec3 p = PointOf(points[k]), q = PointOf(points[k + 1]);
                area += p.x * q.y - q.x * p.y;
            }
            const double volume = std::fabs(area) / 2 * RealAttr(solid, "Depth") / (f * f * f);
            host::WallJoins joins;
            ASSERT_TRUE(host::FindWallJoins(addOn_.Host().CurrentProject(), *e, joins));
            double outline = 0;
            for (size_t k = 1; k + 1 < joins.outline.size(); ++k)
                outline += joins.outline[k].x * joins.outline[k + 1].y - joins.outline[k + 1].x * joins.outline[k].y;
            EXPECT_NEAR(volume, std::fabs(outline) / 2 * w.height, 1e-6) << host::GuidText(e->RecordCopy().header.guid);
            ++straight;
        }
    }
    EXPECT_EQ(straight, 12);
    EXPECT_EQ(axes, 13);
    // Each opening: its place along the wall, its sill, width, height and depth are the host door's or
    // window's and the wall's.
    for (SdaiInstance opening : Extent(model, "IfcOpeningElement")) {
        SdaiInstance filling = InstanceAttr(InstanceList(opening, "HasFillings").at(0), "RelatedBuildingElement");
        const host::Element* e = hostOf(filling);
        ASSERT_NE(e, nullptr);
        const hostkit::HostOpening& o = e->RecordCopy().door;
        const host::Element* wall = addOn_.Host().CurrentProject().FindElement(o.ownerGuid);
        ASSERT_NE(wall, nullptr);
        Vec3 at = PointOf(InstanceAttr(InstanceAttr(InstanceAttr(opening, "ObjectPlacement"), "RelativePlacement"),
                                       "Location"));
        EXPECT_NEAR(at.x / f, o.centerPosition, 1e-6);
        EXPECT_NEAR(at.z / f, o.sill, 1e-6);
        SdaiInstance rep = InstanceList(InstanceAttr(opening, "Representation"), "Representations").at(0);
        SdaiInstance solid = InstanceList(rep, "Items").at(0);
        EXPECT_NEAR(RealAttr(solid, "Depth") / f, wall->RecordCopy().wall.thickness, 1e-6);
        Vec3 low(1e300, 1e300, 0), high(-1e300, -1e300, 0);
        for (SdaiInstance point : InstanceList(InstanceAttr(InstanceAttr(solid, "SweptArea"), "OuterCurve"), "Points")) {
            Vec3 p = PointOf(point);
            low = Vec3(std::min(low.x, p.x), std::min(low.y, p.y), 0);
            high = Vec3(std::max(high.x, p.x), std::max(high.y, p.y), 0);
        }
        EXPECT_NEAR((high.x - low.x) / f, o.width, 1e-6);
        EXPECT_NEAR((high.y - low.y) / f, o.height, 1e-6);
    }
}

} // namespace

namespace {

TEST_F(WallExportTest, AWallWithoutUsableGeometryIsReportedNotConverted) {
    // A polygonal wall whose polygon the host does not keep: nothing can be written.
    host::Element& wall = AddWall(0, 200, 4, 200);
    wall.Record().wall.form = 2;
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemWall);
    table.SetGuid(kFirstRecord, wall.Record().header.guid);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    services::ElementExportRequest request;
    request.context = exporter_.get();
    request.table = &table;
    request.elemType = hostkit::kElemWall;
    request.elements = &elements;
    elements::ConverterTable converters;
    elements::RegisterWallConverters(converters);
    ASSERT_NE(converters.Exporter(hostkit::kElemWall), nullptr);
    EXPECT_EQ(converters.Exporter(hostkit::kElemWall)(request), services::kElementNotConverted);
    EXPECT_EQ(elements.GetMemberCount(), 0);
    // A straight wall is converted.
    host::Element& straight = AddWall(0, 210, 4, 210);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, hostkit::kElemWall);
    table.SetGuid(kFirstRecord, straight.Record().header.guid);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    EXPECT_EQ(converters.Exporter(hostkit::kElemWall)(request), 0);
    EXPECT_EQ(elements.GetMemberCount(), 1);
}

} // namespace

namespace {

// The names of the property sets related to the object, one per relation, in relation order.
std::vector<std::string> SetNamesOf(const IfcAnyHandle& object) {
    std::vector<std::string> names;
    for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(object)) {
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        if (set.IsValid())
            names.push_back(pset::TextOf(set.GetName()).GetText());
    }
    return names;
}

// The "IsExterior" value of a door's or window's common set: "true", "false", or "none" without one.
std::string IsExteriorOf(const IfcAnyHandle& filler) {
    const IfcPropertySet_Hnd common =
        pset::FindObjectPropertySet(filler, IsIfcDoor(filler) ? "Pset_DoorCommon" : "Pset_WindowCommon");
    for (const IfcProperty_Hnd& member : pset::MembersOf(common)) {
        const IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
        if (!single.IsValid() || pset::CompareText(single.GetName(), "IsExterior") != pset::kTextsEqual)
            continue;
        CXPropertyValue nominal;
        CXPropertyHandler_Brisel::IfcValueToValue(nominal, single.GetNominalValue());
        return nominal.ToBool() ? "true" : "false";
    }
    return "none";
}

TEST_F(WallExportTest, DoorsAndWindowsTakeTheExteriorStateOfTheirWallsLayer) {
    // The house's walls lie on the layer "Walls": in the exterior list, in the interior list, or in neither.
    CXIfcOptions* options = CXIfcOptions::Get();
    struct Case {
        const char* wall; // the wall's GUID; it holds a door or a window
        const char* exterior;
        const char* interior;
        const char* expected;
    } cases[] = {
        {"00000000-0000-4000-8000-000000000001", "Walls", "Partitions", "true"},
        {"00000000-0000-4000-8000-000000000002", "Facade", "Walls", "false"},
        {"00000000-0000-4000-8000-000000000005", "Facade", "Partitions", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        CXPagedArray<CXString> exterior, interior;
        exterior.Push(CXString(c.exterior));
        interior.Push(CXString(c.interior));
        options->SetLayerList(true, exterior, interior);
        hostkit::HostGuid guid{};
        ASSERT_TRUE(host::ParseGuid(c.wall, guid));
        IfcTypedAggregate<IfcProduct_Hnd> elements(true);
        ExportWall(guid, elements);
        int32_t fillers = 0;
        for (int32_t k = 0; k < elements.GetMemberCount(); ++k) {
            const IfcAnyHandle product = elements.GetAt(k);
            if (!IsIfcDoor(product) && !IsIfcWindow(product))
                continue;
            EXPECT_EQ(IsExteriorOf(product), c.expected);
            ++fillers;
        }
        EXPECT_GT(fillers, 0);
    }
    options->SetLayerList(false, CXPagedArray<CXString>(), CXPagedArray<CXString>());
    FreeListingExchange();
    EXPECT_NE(WriteCheckAndReadBack("filler-exterior.ifc"), 0u);
}

TEST_F(WallExportTest, AWallCarriesItsPropertySetsOnceAlsoWhenExportedAgain) {
    // "Extended Properties" on and the layer "Walls" exterior.
    CXIfcOptions* options = CXIfcOptions::Get();
    options->SetByte(31, 1);
    CXPagedArray<CXString> exterior, interior;
    exterior.Push(CXString("Walls"));
    options->SetLayerList(true, exterior, interior);
    const host::Element& first = addOn_.Host().CurrentProject().elements[hostkit::kElemWall].front();
    const hostkit::HostGuid guid = first.RecordCopy().header.guid;

    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(guid, elements);
    const IfcAnyHandle wall = TheGuidRegistry().FindObject(hostkit::kElemWall, guid);
    ASSERT_TRUE(wall.IsValid());
    std::vector<std::string> names = SetNamesOf(wall);
    std::sort(names.begin(), names.end());
    // The first wall of the house carries a component and a descriptor of the listing database.
    EXPECT_EQ(names, (std::vector<std::string>{"Halvorsten QV120 WALL", "PSet_Draughting", "Pset_WallCommon",
                                               "QV_Components", "QV_Descriptors"}));
    uint8_t external = 0;
    EXPECT_TRUE(pset::ImportWallCommonIsExternal(wall, &external));
    EXPECT_EQ(external, 1);
    // Its doors and windows: the exterior flag of their wall.
    int32_t fillings = 0;
    for (int32_t k = 0; k < elements.GetMemberCount(); ++k) {
        const IfcAnyHandle product = elements.GetAt(k);
        const bool door = IsIfcDoor(product);
        if (!door && !IsIfcWindow(product))
            continue;
        IfcPropertySet_Hnd common = pset::FindObjectPropertySet(product, door ? "Pset_DoorCommon" : "Pset_WindowCommon");
        ASSERT_TRUE(common.IsValid());
        ASSERT_EQ(pset::MembersOf(common).size(), 1u);
        EXPECT_TRUE(pset::FindObjectPropertySet(product, "PSet_Draughting").IsValid());
        ++fillings;
    }
    EXPECT_GT(fillings, 0);

    // The same wall again into the model: updated in place, its sets written again, none twice.
    ExportWall(guid, elements);
    EXPECT_EQ(TheGuidRegistry().FindObject(hostkit::kElemWall, guid).GetInstanceId(), wall.GetInstanceId());
    std::vector<std::string> again = SetNamesOf(wall);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, names);

    options->SetByte(31, 0);
    options->SetLayerList(false, CXPagedArray<CXString>(), CXPagedArray<CXString>());
    FreeListingExchange();
    EXPECT_NE(WriteCheckAndReadBack("wall-sets.ifc"), 0u);
}

} // namespace

namespace {

TEST_F(WallExportTest, AWallWhoseShapeChangedKeepsEachOfItsDoorsAndWindowsOnce) {
    // The first wall of the house holds a door and windows; exported, made thicker and exported again into the
    // same model, its fillers and openings are moved and reshaped in place.
    const hostkit::HostGuid guid = addOn_.Host().CurrentProject().elements[hostkit::kElemWall].front().Record().header.guid;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(guid, elements);
    addOn_.Host().CurrentProject().FindElement(guid)->Record().wall.thickness = 0.4;
    ExportWall(guid, elements);
    SdaiModel model = WriteCheckAndReadBack("thicker-wall.ifc"); // no GlobalId twice
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcWall").size() + Extent(model, "IfcWallStandardCase").size(), 1u);
    const size_t fillers = Extent(model, "IfcDoor").size() + Extent(model, "IfcWindow").size();
    EXPECT_GT(fillers, 0u);
    EXPECT_EQ(Extent(model, "IfcOpeningElement").size(), fillers);
    EXPECT_EQ(Extent(model, "IfcRelVoidsElement").size(), fillers);
    EXPECT_EQ(Extent(model, "IfcRelFillsElement").size(), fillers);
    // Each opening reaches through the new thickness.
    const double f = CXAnyHandle::lengthFactor;
    for (SdaiInstance opening : Extent(model, "IfcOpeningElement")) {
        SdaiInstance rep = InstanceList(InstanceAttr(opening, "Representation"), "Representations").at(0);
        EXPECT_NEAR(RealAttr(InstanceList(rep, "Items").at(0), "Depth") / f, 0.4, 1e-9);
    }
}

} // namespace

namespace {

TEST_F(WallExportTest, AMovedWallStandsWhereItWasMovedToHoweverOftenItIsWrittenAgain) {
    const hostkit::HostGuid guid = AddWall(0, 400, 4, 400).Record().header.guid;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(guid, elements);
    const IfcProduct_Hnd wall = AsIfcProduct(TheGuidRegistry().FindObject(hostkit::kElemWall, guid));
    ASSERT_TRUE(wall.IsValid());
    const auto body = wall.GetRepresentation().GetInstanceId();
    struct Move {
        Vec3 begin, end;
    };
    // Moved along, then turned: each time written twice, and the wall keeps its body.
    for (const Move& move : {Move{{1, 402, 0}, {5, 402, 0}}, Move{{0, 500, 0}, {0, 504, 0}}}) {
        host::Element* host = addOn_.Host().CurrentProject().FindElement(guid);
        ASSERT_NE(host, nullptr);
        host->Record().wall.begin[0] = move.begin.x, host->Record().wall.begin[1] = move.begin.y;
        host->Record().wall.end[0] = move.end.x, host->Record().wall.end[1] = move.end.y;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            ExportWall(guid, elements);
            EXPECT_EQ(TheGuidRegistry().FindObject(hostkit::kElemWall, guid).GetInstanceId(), wall.GetInstanceId());
            EXPECT_EQ(wall.GetRepresentation().GetInstanceId(), body);
            geo::LocalTran place;
            geo::LocalTranFromObjectPlacement(place, wall.GetObjectPlacement());
            const double f = CXAnyHandle::lengthFactor;
            EXPECT_LT((place.TransformPoint(Vec3(0, 0, 0)) - move.begin * f).Length(), 1e-9 * f);
            EXPECT_LT((place.TransformPoint(Vec3(4 * f, 0, 0)) - move.end * f).Length(), 1e-9 * f);
        }
    }
}

TEST_F(WallExportTest, AnOpeningAPartDeclaresIsWrittenOnceWhenItsWallIsWrittenAgain) {
    host::Element& host = AddWall(0, 400, 4, 400);
    const hostkit::HostGuid guid = host.Record().header.guid;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    ExportWall(guid, elements);
    const IfcAnyHandle wall = TheGuidRegistry().FindObject(hostkit::kElemWall, guid);
    ASSERT_TRUE(wall.IsValid());
    // An opening that a wall part's script declares: no host element, a GUID of its own.
    CXOpening declared;
    declared.isValid = 1;
    declared.openingGuidText = "{3E1A0000-0000-4000-8000-0000000000A1}";
    declared.params.width = 0.8;
    declared.params.height = 1.0;
    declared.params.depth = 0.3;
    declared.placement = geo::TranFromPlacement(Vec3(1, 0, 0.5), Vec3(0, 0, 1), Vec3(1, 0, 0));
    WallItemParams params;
    const IfcOpeningElement_Hnd first = declared.WriteIfcOpening(*exporter_, params, wall, &elements);
    ASSERT_TRUE(first.IsValid());
    declared.params.depth = 0.4;
    const IfcOpeningElement_Hnd second = declared.WriteIfcOpening(*exporter_, params, wall, &elements);
    EXPECT_EQ(second.GetInstanceId(), first.GetInstanceId());
    SdaiModel model = WriteCheckAndReadBack("declared-opening.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> openings = Extent(model, "IfcOpeningElement");
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(Extent(model, "IfcRelVoidsElement").size(), 1u);
    // Its GlobalId is the one of its GUID, and it took the second depth.
    char globalId[kGlobalIdSize] = {};
    GUID declaredGuid{};
    ASSERT_TRUE(ParseGuid("{3E1A0000-0000-4000-8000-0000000000A1}", GuidTextForm::Braced, declaredGuid));
    ASSERT_NE(GuidToGlobalId(declaredGuid, globalId, int32_t(sizeof globalId)), nullptr);
    EXPECT_EQ(TextAttr(openings[0], "GlobalId"), globalId);
    SdaiInstance rep = InstanceList(InstanceAttr(openings[0], "Representation"), "Representations").at(0);
    EXPECT_NEAR(RealAttr(InstanceList(rep, "Items").at(0), "Depth") / CXAnyHandle::lengthFactor, 0.4, 1e-9);
}

} // namespace

// A cut plane as the host keeps it in a wall's memo: in the chord system of the wall (origin at the begin on
// the bottom, X towards the end), the normal pointing into the removed part.
std::string CutPlaneItem(const Vec3& normal, double distance) {
    hostkit::HostMemoItem item{};
    item.value[0] = normal.x, item.value[1] = normal.y, item.value[2] = normal.z, item.value[3] = distance;
    return std::string(reinterpret_cast<const char*>(&item), sizeof item);
}

TEST_F(WallExportTest, TheHostCutPlanesOfAWallClipItsBody) {
    struct Case {
        const char* name;
        double arcAngle;
        int32_t profileFlags; // the slanted-wall flags, 0 for an upright wall
    };
    const Case cases[] = {
        {"straight", 0.0, 0},
        {"arched", 0.5, 0},
        {"slanted", 0.0, kProfileSlantedAlike},
    };
    // A gable falling towards the end: the part above the plane through (4, 0, 2) with normal (1, 0, 1) goes.
    const Vec3 gable = math::Normalized(Vec3(1, 0, 1));
    const double distance = (4 + 2) / std::sqrt(2.0);
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    double x = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Element& wall = AddWall(x, 0, x, 8); // along y, so the wall's system is not the storey's
        x += 10;
        wall.Record().wall.height = 3;
        wall.Record().wall.arcAngle = c.arcAngle;
        if (c.profileFlags != 0) {
            wall.Record().wall.profileMode = c.profileFlags;
            wall.Record().wall.profileLength[0] = wall.Record().wall.profileLength[1] = 1.3;
        }
        const hostkit::HostGuid guid = wall.Record().header.guid;
        host::Element* stored = addOn_.Host().CurrentProject().FindElement(guid);
        stored->memo.slots[hostkit::kMemoItems] = CutPlaneItem(gable, distance);
        stored->Record().header.hasMemo = 1;

        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemWall);
        table.SetGuid(kFirstRecord, guid);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
        ASSERT_TRUE(table.LoadMemo(kFirstRecord));
        CXWallItem item;
        ASSERT_TRUE(item.FromHostElement(table, kFirstRecord));
        EXPECT_EQ(item.params.kind == kWallProfiled, c.profileFlags != 0);
        ASSERT_TRUE(item.cuts.HasCuts());
        geo::CutParams cut;
        ASSERT_TRUE(item.cuts.Get(cut, 0));
        // An arched wall's system turns X from the chord to the tangent at the begin: by -arcAngle / 2 about
        // Z.
        const double turn = c.arcAngle / 2;
        const Vec3 expected(gable.x * std::cos(turn), gable.x * std::sin(turn), gable.z);
        EXPECT_NEAR(cut.normal.x, expected.x, 1e-9);
        EXPECT_NEAR(cut.normal.y, expected.y, 1e-9);
        EXPECT_NEAR(cut.normal.z, expected.z, 1e-9);
        EXPECT_NEAR(cut.distance, distance, 1e-9); // the two systems share their origin

        ExportWall(guid, elements);
    }
    // Each wall's body is its solid clipped by the one half-space, in a representation of type "Clipping".
    SdaiModel model = WriteCheckAndReadBack("cut-walls.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcBooleanClippingResult").size(), std::size(cases));
    EXPECT_EQ(Extent(model, "IfcHalfSpaceSolid").size() +
                  Extent(model, "IfcPolygonalBoundedHalfSpace").size(),
              std::size(cases));
    size_t clippedBodies = 0;
    for (SdaiInstance r : Extent(model, "IfcShapeRepresentation"))
        clippedBodies += TextAttr(r, "RepresentationIdentifier") == "Body" &&
                         TextAttr(r, "RepresentationType") == "Clipping";
    EXPECT_EQ(clippedBodies, std::size(cases));
}

TEST_F(WallExportTest, ASlantedWallsQuantitiesAreThoseOfItsLeaningBody) {
    struct Case {
        const char* name;
        int32_t flags;
        double first, second;
        double length;
        double area; // of the section
    };
    const double h = 3, t = 0.3;
    const Case cases[] = {
        // Both faces lean alike: a parallelogram whose width across is the thickness over the sine.
        {"alike", kProfileSlantedAlike, 1.2, 1.2, 8, h * t / std::sin(1.2)},
        // Each its own angle: a trapezoid whose top is wider by the difference of the two leans.
        {"apart", kProfileSlantedApart, 1.1, 1.3, 6, h * (t + (h / std::tan(1.1) - h / std::tan(1.3)) / 2)},
    };
    CXIfcOptions::Get()->SetByte(30, 1);
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    double y = 200;
    for (const Case& c : cases) {
        host::Element& wall = AddWall(0, y, c.length, y);
        y += 20;
        wall.Record().wall.height = h;
        wall.Record().wall.thickness = t;
        wall.Record().wall.profileMode = c.flags;
        wall.Record().wall.profileLength[0] = c.first;
        wall.Record().wall.profileLength[1] = c.second;
        ExportWall(wall.Record().header.guid, elements);
    }
    CXIfcOptions::Get()->SetByte(30, 0);
    SdaiModel model = WriteCheckAndReadBack("slanted.ifc");
    ASSERT_NE(model, 0u);
    std::vector<double> volumes;
    for (SdaiInstance q : Extent(model, "IfcQuantityVolume"))
        if (TextAttr(q, "Name") == "NetVolume") volumes.push_back(RealAttr(q, "VolumeValue"));
    ASSERT_EQ(volumes.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(),
                                [&](double v) { return std::fabs(v - c.length * c.area) < 1e-6; }));
    }
}

// The import joins the walls of every path connection of the file; its answer is false when any pair could not
// be joined, wherever that pair stands in the list. Before, only the last pair's answer was given.
TEST_F(WallExportTest, ImportedPathConnectionsAnswerForEveryPair) {
    // A stops 0.5 short of B, which stands across its end: within reach, but across a gap its body keeps. C stops
    // 1.5 short of D: too far to join.
    const hostkit::HostGuid a = AddWall(0, 100, 4.5, 100).Record().header.guid;
    const hostkit::HostGuid b = AddWall(5, 98, 5, 102).Record().header.guid;
    const hostkit::HostGuid c = AddWall(0, 200, 3.5, 200).Record().header.guid;
    const hostkit::HostGuid d = AddWall(5, 198, 5, 202).Record().header.guid;
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    for (const hostkit::HostGuid& guid : {a, b, c, d})
        ExportWall(guid, elements);
    auto connection = [&](const hostkit::HostGuid& relating, const hostkit::HostGuid& related) {
        const IfcWall_Hnd relatingWall = AsIfcWall(TheGuidRegistry().FindObject(hostkit::kElemWall, relating));
        const IfcWall_Hnd relatedWall = AsIfcWall(TheGuidRegistry().FindObject(hostkit::kElemWall, related));
        EXPECT_TRUE(relatingWall.IsValid() && relatedWall.IsValid());
        return IfcRelConnectsElements_Hnd(CreateIfcRelConnectsPathElements(
            exporter_->Factory(), NewIfcGlobalId(), exporter_->GetOwnerHistory(), IfcLabel(), IfcText(),
            IfcConnectionGeometry_Hnd(), relatingWall, relatedWall, IfcTypedAggregate<IfcInt>(true),
            IfcTypedAggregate<IfcInt>(true), IfcConnectionTypeEnum(), IfcConnectionTypeEnum()));
    };
    const IfcRelConnectsElements_Hnd joined = connection(a, b), tooFar = connection(c, d);
    const struct {
        const char* name;
        std::vector<IfcRelConnectsElements_Hnd> relations;
        bool answer;
    } cases[] = {
        {"joined alone", {joined}, true},
        {"too far, then joined", {tooFar, joined}, false},
        {"joined, then too far", {joined, tooFar}, false},
        {"none", {}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        IfcTypedAggregate<IfcRelConnectsElements_Hnd> relations(true);
        for (const IfcRelConnectsElements_Hnd& relation : k.relations)
            relations.AddHandle(relation);
        EXPECT_EQ(ImportWallConnections(relations), k.answer);
    }
    // Both stayed where they were.
    const host::Element* wallA = addOn_.Host().CurrentProject().FindElement(a);
    const host::Element* wallC = addOn_.Host().CurrentProject().FindElement(c);
    ASSERT_TRUE(wallA && wallC);
    EXPECT_NEAR(wallA->RecordCopy().wall.end[0], 4.5, 1e-9);
    EXPECT_NEAR(wallC->RecordCopy().wall.end[0], 3.5, 1e-9);
}
