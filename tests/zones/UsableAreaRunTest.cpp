// The usable-area tools on the simulated host: the command's dialog, generation on the example project's office
// floor, the category rules across a wall, recalculation, deletion, listing, the area unit and the zone
// relation reader.
#include "support/HostedAddOn.h"

#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "zones/usable_area/UsableAreaCommand.h"
#include "zones/usable_area/UsableAreaConstants.h"
#include "zones/usable_area/UsableAreaGenerator.h"
#include "zones/usable_area/UsableAreaHost.h"
#include "zones/usable_area/UsableAreaTools.h"
#include "zones/usable_area/ZoneRelationData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace usable;

namespace {

constexpr const char* kHouse = IFC2X2_SOURCE_DIR "/examples/house.json";
constexpr double kExact = 1e-6;

// The example's office floor: walls 0.3 thick round 0..10 x 0..6 (centred on their lines) and a 0.2 wall at
// x = 5; office 201 (west) wraps a column standing into the south wall, office 202 (east) has a window of 1.2 in
// the east wall whose frame sits 0.15 from the wall's outer face.
constexpr double kWestInner = 4.75 * 5.7;    // 0.15..4.9 x 0.15..5.85
constexpr double kEastInner = 4.75 * 5.7;    // 5.1..9.85 x 0.15..5.85
constexpr double kWallShare = 0.2 * 5.7;     // the interior wall's whole thickness along the rooms
constexpr double kWindowNiche = 1.2 * 0.15;

class UsableAreaRun : public ::testing::Test {
protected:
    void SetUp() override { Load([](host::Project&) {}); }

    template <typename Edit>
    void Load(Edit edit) {
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(kHouse, project, error)) << error;
        edit(project);
        host().SetProject(project);
        host().SetProjectFile(kHouse);
        ASSERT_TRUE(host().LoadProjectLibraries(error)) << error;
    }

    host::Host& host() { return hosted_.Host(); }
    host::Project& project() { return host().CurrentProject(); }

    // Runs the command with the tool chosen in its dialog, answering every question with Yes.
    void RunTool(int32_t item) {
        host::DialogScript script{kDialogId, {}};
        host::DialogAction click;
        click.item = item;
        script.actions.push_back(click);
        host().Dialogs().Script(script);
        for (int k = 0; k < 4; ++k)
            host().UserInteraction().ScriptAlertAnswer(1);
        RunUsableAreaCommand();
    }

    std::vector<const host::Element*> ZonesOnLayer(const char* layerName) {
        std::vector<const host::Element*> found;
        int32_t layer = 0;
        const auto& layers = project().AttributesOf(2);
        for (size_t k = 0; k < layers.size(); ++k)
            if (std::strcmp(layers[k].record.name, layerName) == 0)
                layer = int32_t(k) + 1;
        for (const host::Element& e : project().elements[hostkit::kElemZone])
            if (!e.deleted && e.RecordCopy().header.layer == layer)
                found.push_back(&e);
        return found;
    }

    static double PolygonArea(const host::Element& zone) {
        const std::string& bytes = zone.memo.slots.at(hostkit::kMemoCoords);
        std::vector<hostkit::HostCoord> p(bytes.size() / sizeof(hostkit::HostCoord));
        std::memcpy(p.data(), bytes.data(), bytes.size());
        double a = 0;
        for (size_t k = 1; k + 1 < p.size(); ++k)
            a += p[k].x * p[k + 1].y - p[k + 1].x * p[k].y;
        return std::fabs(a) / 2;
    }

    const host::Element* ZoneByNumber(const std::vector<const host::Element*>& zones, const char* number) {
        for (const host::Element* z : zones)
            if (std::strcmp(z->RecordCopy().zone.number, number) == 0)
                return z;
        return nullptr;
    }

    const host::Element* SourceZone(const char* number) {
        for (const host::Element& e : project().elements[hostkit::kElemZone])
            if (!e.deleted && std::strcmp(e.RecordCopy().zone.number, number) == 0 && e.RecordCopy().header.story == 2 &&
                e.RecordCopy().header.layer == 7)
                return &e;
        return nullptr;
    }

    static std::string TextParam(const host::Element& zone, const char* name) {
        for (const host::StoredParam& p : zone.memo.params)
            if (p.Name() == name) {
                std::string s;
                for (char16_t c : p.Text())
                    s += char(c);
                return s;
            }
        return "?";
    }

    static double RealParam(const host::Element& zone, const char* name) {
        for (const host::StoredParam& p : zone.memo.params)
            if (p.Name() == name)
                return p.Number();
        return NAN;
    }

    void SetCategory(host::Project& p, const char* number, const char* category) {
        for (host::Element& e : p.elements[hostkit::kElemZone])
            if (std::strcmp(e.Record().zone.number, number) == 0)
                for (host::StoredParam& param : e.memo.params)
                    if (param.Name() == "gsa_cat_ANSI_BOMA")
                        param.Edit([&](hostkit::HostLibPartParam& item) {
                            std::memset(item.text, 0, sizeof item.text);
                            for (size_t k = 0; category[k]; ++k)
                                item.text[k] = char16_t(category[k]);
                        });
    }

    HostedAddOn hosted_;
};

TEST_F(UsableAreaRun, GeneratesOneZonePerSourceZoneOnTheLayerAndWritesTheAreasBack) {
    int handles = host().LiveHandleCount();
    RunTool(kItemGeneration);
    EXPECT_EQ(host().LiveHandleCount(), handles);   // every memo, relation list and selection is released
    std::vector<const host::Element*> usable = ZonesOnLayer("GSA_USABLE_AREA");
    ASSERT_EQ(usable.size(), 2u);
    const host::Element* west = ZoneByNumber(usable, "201");
    const host::Element* east = ZoneByNumber(usable, "202");
    ASSERT_TRUE(west && east);
    EXPECT_EQ(west->RecordCopy().header.story, 2);
    EXPECT_STREQ(west->RecordCopy().zone.name, "Office West");
    // West ("01") against east ("02"): it keeps its wall faces; the column against the south wall is left in.
    EXPECT_NEAR(PolygonArea(*west), kWestInner, kExact);
    // East takes the interior wall's whole thickness and the window niche in the outer wall.
    EXPECT_NEAR(PolygonArea(*east), kEastInner + kWallShare + kWindowNiche, kExact);

    const host::Element* source = SourceZone("201");
    ASSERT_TRUE(source);
    EXPECT_NEAR(RealParam(*source, "gsa_usable_space_area"), kWestInner, kExact);
    EXPECT_NEAR(RealParam(*source, "gsa_rentable_space_area"), kWestInner, kExact);
    EXPECT_EQ(TextParam(*source, "gsa_area_unit"), "SQUARE_METER");
    std::string report = host().ReportText();
    EXPECT_NE(report.find("GSA Calc Area '201' cat-1 - net: 27.029999999999"), std::string::npos) << report;
    EXPECT_NE(report.find("GSA Calc Area '202' cat-2 - net: "), std::string::npos) << report;
    EXPECT_NE(report.find("[SQUARE_METER]"), std::string::npos);
    // The layer is hidden after the run.
    for (const host::Attribute& a : project().AttributesOf(2)) {
        if (std::strcmp(a.record.name, "GSA_USABLE_AREA") == 0) {
            EXPECT_TRUE(a.record.layer.flags & hostkit::kLayerHidden);
        }
    }
}

TEST_F(UsableAreaRun, CategoriesAcrossTheInteriorWallDecideWhoTakesIt) {
    struct Case {
        const char* east;
        double westArea;   // -1: no zone
        double eastArea;
        const char* eastRentable;
    };
    const Case cases[] = {
        {"01", kWestInner + kWallShare / 2, kEastInner + kWallShare / 2 + kWindowNiche, "usable"},
        {"05", kWestInner, kEastInner + kWallShare + kWindowNiche, "0.0"},
        {"00", kWestInner, -1, nullptr},
    };
    for (const Case& k : cases) {
        Load([&](host::Project& p) { SetCategory(p, "202", k.east); });
        host().ClearReport();
        RunTool(kItemGeneration);
        std::vector<const host::Element*> usable = ZonesOnLayer("GSA_USABLE_AREA");
        const host::Element* west = ZoneByNumber(usable, "201");
        const host::Element* east = ZoneByNumber(usable, "202");
        ASSERT_TRUE(west) << k.east;
        EXPECT_NEAR(PolygonArea(*west), k.westArea, kExact) << k.east;
        if (k.eastArea < 0) {
            EXPECT_EQ(east, nullptr);
            continue;
        }
        ASSERT_TRUE(east) << k.east;
        EXPECT_NEAR(PolygonArea(*east), k.eastArea, kExact) << k.east;
        const host::Element* source = SourceZone("202");
        double rentable = RealParam(*source, "gsa_rentable_space_area");
        if (std::string(k.eastRentable) == "usable") {
            EXPECT_NEAR(rentable, k.eastArea, kExact);
        } else {
            EXPECT_EQ(rentable, 0.0);
        }
    }
}

TEST_F(UsableAreaRun, RecalculationAndDeletionWorkOnTheGeneratedZones) {
    RunTool(kItemGeneration);
    // The source zones' parameters are cleared and recalculated from the usable-area zones, with nothing selected.
    for (host::Element& e : project().elements[hostkit::kElemZone])
        for (host::StoredParam& p : e.memo.params)
            if (p.Name() == "gsa_usable_space_area")
                p.Edit([](hostkit::HostLibPartParam& item) { item.number = 0; });
    project().selection.clear();
    RunTool(kItemRecalculation);
    EXPECT_NEAR(RealParam(*SourceZone("201"), "gsa_usable_space_area"), 27.075, 1e-12);
    EXPECT_NEAR(RealParam(*SourceZone("202"), "gsa_usable_space_area"), 28.395, 1e-12);
    // The zones of the first stories have no usable-area partner: warning 54, with their number as an integer.
    EXPECT_NE(host().ReportText().find("Error: Warning: Zone not found! number:101"), std::string::npos) << host().ReportText();

    RunTool(kItemDeletion);
    EXPECT_TRUE(ZonesOnLayer("GSA_USABLE_AREA").empty());
    EXPECT_NE(SourceZone("201"), nullptr);
}

TEST_F(UsableAreaRun, ARoomWhoseNewZoneCannotBeMadeKeepsItsOlderOne) {
    RunTool(kItemGeneration);
    const host::Element* before = ZoneByNumber(ZonesOnLayer("GSA_USABLE_AREA"), "201");
    ASSERT_NE(before, nullptr);
    const hostkit::HostGuid older = before->RecordCopy().header.guid;
    host().ClearReport();
    host().ThrowOnNextCall(hostkit::kSlotCreateElement);   // the first new zone, that of 201
    RunTool(kItemGeneration);
    EXPECT_NE(host().ReportText().find("Zone generation failed, Room Number:201"), std::string::npos)
        << host().ReportText();
    std::vector<const host::Element*> usable = ZonesOnLayer("GSA_USABLE_AREA");
    ASSERT_EQ(usable.size(), 2u);
    const host::Element* kept = ZoneByNumber(usable, "201");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::memcmp(&kept->Header().guid, &older, sizeof older), 0);
}

TEST_F(UsableAreaRun, DuplicatedUsableZonesOfOneRoomReportWarning55) {
    RunTool(kItemGeneration);
    // A second usable-area zone numbered 201: the first updates the source, the second is reported.
    host::Element copy = *ZoneByNumber(ZonesOnLayer("GSA_USABLE_AREA"), "201");
    copy.Record().header.guid.data4[7] ^= 0x5a;
    project().AddElement(copy);
    project().selection.clear();
    host().ClearReport();
    RunTool(kItemRecalculation);
    EXPECT_NE(host().ReportText().find("because of zone number multiplication! Number:201"), std::string::npos)
        << host().ReportText();
}

// Which room an existing usable-area zone was made for, as the generation reads the zones before it replaces
// any: the room of its number it lies on, on its storey; without one, the only room of its number; else none.
TEST_F(UsableAreaRun, AnOlderUsableZoneBelongsToTheRoomItLiesOn) {
    RunTool(kItemGeneration);
    auto renumber = [](host::Element& zone, const char* number) {
        std::strcpy(zone.Record().zone.number, number);
        for (host::StoredParam& param : zone.memo.params)
            if (param.Name() == "ROOM_NUMBER")
                param.Edit([&](hostkit::HostLibPartParam& item) {
                    std::memset(item.text, 0, sizeof item.text);
                    for (size_t k = 0; number[k]; ++k)
                        item.text[k] = char16_t(number[k]);
                });
    };
    const host::Element* west = SourceZone("201");
    const host::Element* east = SourceZone("202");
    ASSERT_TRUE(west && east);
    const int32_t westIndex = west->RecordCopy().header.index, eastIndex = east->RecordCopy().header.index;
    auto owners = [] {
        UsableAreaGenerator generator;
        generator.ReadZones(nullptr);
        std::vector<std::pair<std::string, int32_t>> found;
        for (const UsableAreaRoomRef& ref : generator.roomRefs)
            found.emplace_back(ref.roomNumber.GetText(), ref.owner);
        std::sort(found.begin(), found.end());
        return found;
    };
    using Owners = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(owners(), (Owners{{"201", westIndex}, {"202", eastIndex}}));

    // Both offices numbered 201: the usable-area zone 201 lies on the west office only; 202 has no room left.
    renumber(const_cast<host::Element&>(*east), "201");
    EXPECT_EQ(owners(), (Owners{{"201", westIndex}, {"202", 0}}));

    // The west office moved a storey down: neither office 201 on the usable-area zone's storey lies under it.
    const_cast<host::Element&>(*west).Record().header.story = 1;
    EXPECT_EQ(owners(), (Owners{{"201", 0}, {"202", 0}}));

    // The east office numbered 202 again, alone of its number: its usable-area zone is its own, and so is 201's
    // of the west office, though it stands on another storey now.
    renumber(const_cast<host::Element&>(*east), "202");
    EXPECT_EQ(owners(), (Owners{{"201", westIndex}, {"202", eastIndex}}));
}

// A selection of no zone (nothing, or only a wall) is no selection: the dialog counts no zone and offers no
// generation, and the listing lists every zone of the project.
TEST_F(UsableAreaRun, DialogCountsTheSelectionAndWithNoZoneSelectedOffersNoGeneration) {
    const hostkit::HostGuid wall = project().elements[hostkit::kElemWall].front().RecordCopy().header.guid;
    for (const bool wallSelected : {false, true}) {
        project().selection.clear();
        if (wallSelected)
            project().selection.push_back(wall);
        host().ClearReport();
        RunTool(kItemGeneration);   // disabled: the click is ignored and the listing runs
        const host::Dialog* dialog = host().Dialogs().LastDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetText(kItemCountText),
                  "Number of selected zones:0. (Number of selected 'GSA Usable space area' zones: 0.)");
        EXPECT_FALSE(dialog->Item(kItemGeneration).enabled);
        EXPECT_TRUE(ZonesOnLayer("GSA_USABLE_AREA").empty());
        std::string report = host().ReportText();
        EXPECT_NE(report.find("GSA zone listing:"), std::string::npos) << wallSelected;
        EXPECT_NE(report.find(" number;  name;  net area;"), std::string::npos) << report;
        EXPECT_NE(report.find("201; Office West; 0; 0; 0; SQUARE_METER; Office;"), std::string::npos) << report;
        EXPECT_NE(report.find("5 zones are listed"), std::string::npos) << wallSelected;
    }
}

TEST_F(UsableAreaRun, CancelRunsNothingAndAnEmptyLayerMatchIgnoresLetterCase) {
    host::DialogScript script{kDialogId, {}};
    host::DialogAction cancel;
    cancel.kind = host::DialogAction::Kind::Cancel;
    script.actions.push_back(cancel);
    host().Dialogs().Script(script);
    RunUsableAreaCommand();
    EXPECT_TRUE(host().ReportText().empty());

    // A zone on a layer named "gsa_usable_area" counts as a usable-area zone.
    RunTool(kItemGeneration);
    for (host::Attribute& a : project().AttributesOf(2))
        if (std::strcmp(a.record.name, "GSA_USABLE_AREA") == 0)
            std::strcpy(a.record.name, "gsa_usable_area");
    project().selection.clear();
    SelectedZoneList onLayer;
    EXPECT_TRUE(CollectZonesByLayer(true, false, onLayer));
    EXPECT_EQ(onLayer.size(), 2u);
}

TEST_F(UsableAreaRun, AreaUnitFollowsThePreference) {
    struct Case {
        int32_t preference;
        const char* name;
        double factor;
    };
    for (const Case& k : {Case{0, "SQUARE_METER", 1.0}, Case{3, "SQUARE_FOOT", 10.76391041670957},
                          Case{6, "SQUARE_INCH", 1550.003100006162}}) {
        project().areaUnit = k.preference;
        double factor = 1;
        CXString name;
        ASSERT_TRUE(GetAreaUnit(&factor, &name));
        EXPECT_STREQ(name.GetText(), k.name);
        EXPECT_NEAR(factor, k.factor, 1e-9);
    }
}

TEST_F(UsableAreaRun, ZoneRelationReaderLoadsOnePartAtATime) {
    const host::Element* west = SourceZone("201");
    ASSERT_TRUE(west);
    ZoneElement zone(hostkit::kElemZone, west->RecordCopy().header.guid, 0);
    ASSERT_TRUE(zone.LoadElement());
    ZoneRelationData relations(zone);
    EXPECT_EQ(relations.LoadedMask(), hostkit::kZonePartWalls);
    int32_t count = 0, wall = 0, edge = 0, column = 0;
    double start = 0, end = 0;
    ASSERT_TRUE(relations.GetWallRelation(0, &count, &wall, &start, &end, &edge));
    EXPECT_EQ(count, 5);   // the south wall on both sides of the column, east, north, west
    EXPECT_FALSE(relations.GetWallRelation(count, &count, &wall, &start, &end, &edge));
    EXPECT_EQ(count, 5);
    ASSERT_TRUE(relations.GetColumn(0, &count, &column));
    EXPECT_EQ(relations.LoadedMask(), hostkit::kZonePartColumns);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(column, 3);
    ASSERT_TRUE(relations.GetWallRelation(0, &count, &wall, &start, &end, &edge));
    EXPECT_EQ(relations.LoadedMask(), hostkit::kZonePartWalls);

    // A load that fails after the loaded part was released leaves nothing counted as loaded; the next read asks
    // again.
    host().ThrowOnNextCall(hostkit::kSlotGetZoneRelations);
    EXPECT_FALSE(relations.GetColumn(0, &count, &column));
    EXPECT_EQ(relations.LoadedMask(), 0);
    EXPECT_TRUE(relations.GetColumn(0, &count, &column));
    EXPECT_EQ(column, 3);

    // A reader made for a wall keeps the null GUID and loads nothing; the host finds no zone for it.
    ZoneElement wallElement(hostkit::kElemWall, hostkit::HostGuid{}, 9);
    ASSERT_TRUE(wallElement.LoadElement());
    ZoneRelationData none(wallElement);
    EXPECT_EQ(none.LoadedMask(), 0);
    EXPECT_FALSE(none.GetWallRelation(0, &count, &wall, &start, &end, &edge));
}

TEST_F(UsableAreaRun, ContourThatIsAColumnsOutlineIsRemoved) {
    // Column 3 of the office floor: 0.3 x 0.3 about (2.0, 0.15). A room outline and, as a second contour, the
    // column's own outline.
    UsableAreaGenerator g;
    UsableAreaRelations relations;
    relations.extra.push_back(3);
    auto segment = [](double x0, double y0, double x1, double y1) {
        UsableAreaSegment s;
        s.start = Vec3(x0, y0, 0);
        s.end = Vec3(x1, y1, 0);
        return s;
    };
    UsableAreaContour c;
    c.order = {c.Append(segment(0, -1, 4, -1)), c.Append(segment(4, -1, 4, 3)), c.Append(segment(4, 3, 0, 3)),
               c.Append(segment(0, 3, 0, -1)), -1,
               c.Append(segment(1.85, 0, 1.85, 0.3)), c.Append(segment(1.85, 0.3, 2.15, 0.3)),
               c.Append(segment(2.15, 0.3, 2.15, 0)), c.Append(segment(2.15, 0, 1.85, 0)), -1, -2};
    g.RemoveColumnOutlines(c, relations);
    EXPECT_EQ(c.order, (std::vector<int32_t>{0, 1, 2, 3, -1, -2}));
}

// Column 3 of the office floor, 0.3 x 0.3 about (2.0, 0.15), in three rooms: standing against the south wall (the
// wall segments on either side end at the column's corners), set into the south wall (they end on the column's
// sides) and in the corner between the south wall and a west wall. The segments round the column go; the wall
// segments stay, merged into one or joined at their lines' intersection.
TEST_F(UsableAreaRun, ColumnAgainstAWallOrInACornerIsCutOutOfTheContour) {
    struct Piece {
        double x0, y0, x1, y1;
        int32_t wall;
    };
    struct Case {
        const char* what;
        std::vector<Piece> before, after;
    };
    const Case cases[] = {
        {"against the wall",
         {{0, 0, 1.85, 0, 1}, {1.85, 0, 1.85, 0.3, 0}, {1.85, 0.3, 2.15, 0.3, 0}, {2.15, 0.3, 2.15, 0, 0},
          {2.15, 0, 4, 0, 1}, {4, 0, 4, 3, 2}, {4, 3, 0, 3, 3}, {0, 3, 0, 0, 4}},
         {{0, 0, 4, 0, 1}, {4, 0, 4, 3, 2}, {4, 3, 0, 3, 3}, {0, 3, 0, 0, 4}}},
        {"set into the wall",
         {{0, 0.1, 1.85, 0.1, 1}, {1.85, 0.1, 1.85, 0.3, 0}, {1.85, 0.3, 2.15, 0.3, 0}, {2.15, 0.3, 2.15, 0.1, 0},
          {2.15, 0.1, 4, 0.1, 1}, {4, 0.1, 4, 3, 2}, {4, 3, 0, 3, 3}, {0, 3, 0, 0.1, 4}},
         {{0, 0.1, 4, 0.1, 1}, {4, 0.1, 4, 3, 2}, {4, 3, 0, 3, 3}, {0, 3, 0, 0.1, 4}}},
        {"in the corner",
         {{4, 0, 4, 3, 2}, {4, 3, 1.85, 3, 3}, {1.85, 3, 1.85, 0.3, 4}, {1.85, 0.3, 2.15, 0.3, 0},
          {2.15, 0.3, 2.15, 0, 0}, {2.15, 0, 4, 0, 1}},
         {{4, 0, 4, 3, 2}, {4, 3, 1.85, 3, 3}, {1.85, 3, 1.85, 0, 4}, {1.85, 0, 4, 0, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UsableAreaGenerator g;
        UsableAreaRelations relations;
        relations.extra.push_back(3);
        UsableAreaContour c;
        for (const Piece& p : k.before) {
            UsableAreaSegment s;
            s.start = Vec3(p.x0, p.y0, 0);
            s.end = Vec3(p.x1, p.y1, 0);
            s.boundKind = p.wall ? 1 : 0;
            s.boundIndex = p.wall;
            c.order.push_back(c.Append(s));
        }
        c.order.push_back(-1);
        c.order.push_back(-2);
        g.RemoveColumnOutlines(c, relations);
        ASSERT_EQ(c.Length(), int32_t(k.after.size()) + 2);
        for (int32_t p = 0; p < int32_t(k.after.size()); ++p) {
            const UsableAreaSegment* s = c.At(p);
            const Piece& e = k.after[size_t(p)];
            ASSERT_NE(s, nullptr) << p;
            EXPECT_NEAR(s->start.x, e.x0, 1e-9) << p;
            EXPECT_NEAR(s->start.y, e.y0, 1e-9) << p;
            EXPECT_NEAR(s->end.x, e.x1, 1e-9) << p;
            EXPECT_NEAR(s->end.y, e.y1, 1e-9) << p;
            EXPECT_EQ(s->boundIndex, e.wall) << p;
        }
    }
}

TEST(UsableAreaCleaning, WallStubInsideTheRoomIsCutOutAndTheWallRunsStraight) {
    // A contour along wall 1, round a stub (wall 2) standing out of it, and on along wall 1.
    UsableAreaGenerator g;
    for (int32_t index : {1, 2}) {
        UsableAreaWall w;
        w.hostIndex = index;
        w.kind = 1;
        AddHostIndexPair(g.wallIndex, int32_t(g.walls.size()), index);
        g.walls.push_back(w);
    }
    auto segment = [](double x0, double y0, double x1, double y1, int32_t wall) {
        UsableAreaSegment s;
        s.start = Vec3(x0, y0, 0);
        s.end = Vec3(x1, y1, 0);
        s.boundKind = 1;
        s.boundIndex = wall;
        return s;
    };
    UsableAreaContour c;
    c.order = {c.Append(segment(0, 4, 0, 0, 0)), c.Append(segment(0, 0, 2, 0, 1)), c.Append(segment(2, 0, 2, 1, 2)),
               c.Append(segment(2, 1, 2.2, 1, 2)), c.Append(segment(2.2, 1, 2.2, 0, 2)),
               c.Append(segment(2.2, 0, 4, 0, 1)), c.Append(segment(4, 0, 4, 4, 0)), -1, -2};
    g.RemoveWallEnds(c);
    ASSERT_EQ(c.Length(), 5);
    EXPECT_NEAR(c.At(1)->end.x, 4, 1e-12);
    EXPECT_EQ(c.At(1)->boundIndex, 1);

    // A stub standing free: its three segments become one unbound segment across its root.
    UsableAreaContour free;
    free.order = {free.Append(segment(0, 4, 0, 0, 0)), free.Append(segment(2, 0, 2, 1, 2)),
                  free.Append(segment(2, 1, 2.2, 1, 2)), free.Append(segment(2.2, 1, 2.2, 0, 2)),
                  free.Append(segment(4, 0, 4, 4, 0)), -1, -2};
    g.RemoveWallEnds(free);
    ASSERT_EQ(free.Length(), 5);
    EXPECT_EQ(free.At(1)->boundKind, 0);
    EXPECT_NEAR(free.At(1)->end.x, 2.2, 1e-12);
    EXPECT_NEAR(free.At(1)->end.y, 0, 1e-12);
}

// Along a curved wall the two pieces on either side of a stub join into one arc when they turn about one centre;
// pieces about centres 0.1 or more apart are left as they are.
TEST(UsableAreaCleaning, WallStubOnACurvedWallJoinsTheArcsAboutOneCentre) {
    UsableAreaGenerator g;
    for (int32_t index : {1, 2}) {
        UsableAreaWall w;
        w.hostIndex = index;
        w.kind = index == 1 ? 2 : 1;
        AddHostIndexPair(g.wallIndex, int32_t(g.walls.size()), index);
        g.walls.push_back(w);
    }
    auto at = [](double radius, double angle, Vec3 centre = Vec3()) {
        return Vec3(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), 0);
    };
    auto segment = [](Vec3 start, Vec3 end, int32_t wall, double arc = 0) {
        UsableAreaSegment s;
        s.start = start;
        s.end = end;
        s.arcAngle = arc;
        s.boundKind = wall ? 1 : 0;
        s.boundIndex = wall;
        return s;
    };
    for (double shift : {0.0, 0.2}) {
        SCOPED_TRACE(shift);
        // The second piece turns about (shift, 0); its end lies on the circle about the origin either way.
        const Vec3 far = at(5, 1.2), centre(shift, 0, 0);
        const double radius = Flat(far - centre).Length();
        const double from = std::atan2(at(5, 0.75).y - centre.y, at(5, 0.75).x - centre.x);
        const double to = std::atan2(far.y - centre.y, far.x - centre.x);
        UsableAreaContour c;
        c.order = {c.Append(segment(Vec3(), at(5, 0.2), 0)),
                   c.Append(segment(at(5, 0.2), at(5, 0.7), 1, 0.5)),
                   c.Append(segment(at(5, 0.7), at(4, 0.7), 2)),
                   c.Append(segment(at(4, 0.7), at(4, 0.75), 2)),
                   c.Append(segment(at(4, 0.75), at(radius, from, centre), 2)),
                   c.Append(segment(at(radius, from, centre), far, 1, to - from)),
                   c.Append(segment(far, Vec3(), 0)),
                   -1,
                   -2};
        g.RemoveWallEnds(c);
        if (shift == 0.0) {
            ASSERT_EQ(c.Length(), 5);
            EXPECT_NEAR(c.At(1)->end.x, far.x, 1e-12);
            EXPECT_NEAR(c.At(1)->end.y, far.y, 1e-12);
            EXPECT_NEAR(c.At(1)->arcAngle, 1.0, 1e-9);
            EXPECT_EQ(c.At(1)->boundIndex, 1);
        } else {
            ASSERT_EQ(c.Length(), 9);
            EXPECT_NEAR(c.At(1)->arcAngle, 0.5, 1e-12);
            EXPECT_EQ(c.At(2)->boundIndex, 2);
        }
    }
}

} // namespace
