// Zone records with their categories and stamps, and story records that find or insert host stories.
#include "RecordsFixture.h"

#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

using namespace hostkit;

namespace {

// Drives table records against a host project: InitStoryRecord fills a story record and
// CreateHostElem matches it to a host story or inserts one, while zone records get category,
// stamp, name and number through setters. The constructor resets the story import state and makes
// story 0 current, so the tests begin alike. ResolveStory builds a new table per call, so what
// links successive calls is the project and the import state, not the table. It returns the result
// code, 0 in these tests, and not a story index.
class ElemZoneStoryTest : public RecordsTest {
protected:
    ElemZoneStoryTest() {
        ResetStoryImportState();
        SetCurrentStory(0, true);
    }

    int32_t ResolveStory(double level, const char* name, int32_t number) {
        ElemTable table(1);
        table.InitStoryRecord(kFirstRecord, level, name, number);
        return table.CreateHostElem(kFirstRecord);
    }
};

TEST_F(ElemZoneStoryTest, StoryRecordsAreNamedAndNumbered) {
    ElemTable table(1);
    // An empty name is built from the number, so 3 gives "Ifc_Storey{#3}", while a given name is
    // kept as it is. The number also lands in the first GUID field.
    table.InitStoryRecord(kFirstRecord, 3.0, "", 3);
    EXPECT_EQ(table.GetTypeId(kFirstRecord), 51);
    EXPECT_STREQ(table.GetDesc(kFirstRecord)->story.name, "Ifc_Storey{#3}");
    EXPECT_EQ(table.GetGuid(kFirstRecord)->data1, 3u);
    table.InitStoryRecord(kFirstRecord, 3.0, "Level 1", 4);
    EXPECT_STREQ(table.GetDesc(kFirstRecord)->story.name, "Level 1");
}

TEST_F(ElemZoneStoryTest, AnEmptyProjectReusesItsFirstStory) {
    struct Case {
        double level, height;
    };
    for (Case c : {Case{3.0, 5.9}, Case{-1.0, 2.9}}) {
        // The constructor runs once per test, not per loop pass, so the second case needs its own
        // reset to be treated as a first import again.
        ResetStoryImportState();
        project().stories = {host::Story{0, 1, "Ground Floor", 0.0, 3.0}};
        EXPECT_EQ(ResolveStory(c.level, "First", 1), 0);
        ASSERT_EQ(project().stories.size(), 1u);
        EXPECT_EQ(project().stories[0].level, c.level);
        EXPECT_DOUBLE_EQ(project().stories[0].height, c.height);
        EXPECT_EQ(project().stories[0].name, "First");
    }
}

TEST_F(ElemZoneStoryTest, StoriesAreReusedByLevelOrInsertedInOrder) {
    // Without an element in the project, the lone story would be moved to the incoming level, as
    // in the preceding test, instead of being matched by level.
    AddElement(kElemWall, [](host::Element&) {}); // the project is not empty
    ElemTable table(1);
    table.InitStoryRecord(kFirstRecord, 0.0, "Ground", 1);
    ASSERT_EQ(table.CreateHostElem(kFirstRecord), 0);
    EXPECT_EQ(project().stories.size(), 1u);
    EXPECT_EQ(project().stories[0].name, "Ground");
    // The field that InitStoryRecord filled with the record's number now holds the id of the host
    // story it was resolved to.
    EXPECT_EQ(table.GetGuid(kFirstRecord)->data1, uint32_t(project().stories[0].id));

    // The levels arrive unsorted (6.0, 3.0, -3.0), so the order checked below must come from the
    // insertion and not from the order of calls.
    EXPECT_EQ(ResolveStory(6.0, "Second", 2), 0);
    EXPECT_EQ(ResolveStory(3.0, "First", 3), 0);
    EXPECT_EQ(ResolveStory(-3.0, "Cellar", 4), 0);
    ASSERT_EQ(project().stories.size(), 4u);
    std::vector<std::string> names;
    for (const host::Story& s : project().stories)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Cellar", "Ground", "First", "Second"}));
    // Indexes count from the ground story: Cellar is -1, Ground 0, First 1 and Second 2. The
    // height of First equals the gap to Second, 6.0 - 3.0 = 3.0.
    EXPECT_DOUBLE_EQ(project().FindStory(1)->level, 3.0);
    EXPECT_DOUBLE_EQ(project().FindStory(1)->height, 3.0);
    EXPECT_DOUBLE_EQ(project().FindStory(-1)->level, -3.0);

    // Name "x" and number 9 belong to no story, so the level alone has to select index 1.
    table.InitStoryRecord(kFirstRecord, 3.0, "x", 9);
    ASSERT_TRUE(table.MakeStoryCurrentByLevel(kFirstRecord));
    EXPECT_EQ(project().currentStory, 1);
    int16_t current = 0;
    ASSERT_TRUE(GetCurrentStoryIndex(&current));
    EXPECT_EQ(current, 1);
    EXPECT_DOUBLE_EQ(GetStoryLevel(2), 6.0);
    table.InitStoryRecord(kFirstRecord, -3.0, "x", 9);
    ASSERT_TRUE(table.MakeStoryCurrentByLevel(kFirstRecord));
    EXPECT_EQ(project().currentStory, -1);
    // 4.0 lies between First at 3.0 and Second at 6.0; the nearest story is not taken.
    table.InitStoryRecord(kFirstRecord, 4.0, "x", 9);
    EXPECT_FALSE(table.MakeStoryCurrentByLevel(kFirstRecord));
}

TEST_F(ElemZoneStoryTest, ZoneCategoriesStampsNamesAndNumbers) {
    int32_t stamp = AddLibPart(kLibZoneStamp, "Zone Stamp");
    host().Library().Find(stamp)->params = {Param("ROOM_NAME", kParamText, 0, u"Old"),
                                            Param("ROOM_NUMBER", kParamText, 0, u"0"),
                                            Param("ROOM_FL_THICK", 2, 0.12)};
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemZone, false));
    // With the flag false an unknown category makes the call fail; the same call with true creates
    // it and stores the index of the stamp found by name.
    EXPECT_FALSE(table.SetZoneCategoryAndStamp(kFirstRecord, "LIV", "Living", false, "Zone Stamp"));
    ASSERT_TRUE(table.SetZoneCategoryAndStamp(kFirstRecord, "LIV", "Living", true, "Zone Stamp"));
    EXPECT_EQ(table.GetZoneData(kFirstRecord)->libIndex, stamp);
    CXString code, name;
    ASSERT_TRUE(table.GetZoneCategory(kFirstRecord, code, name));
    EXPECT_STREQ(code.GetText(), "LIV");
    // The same name with another code keeps the existing code, and says so.
    ASSERT_TRUE(table.SetZoneCategoryAndStamp(kFirstRecord, "OTHER", "Living", true, "Zone Stamp"));
    EXPECT_NE(host().ReportText().find("with different id"), std::string::npos);

    // An overlong name is cut and still reported as success: 300 characters become 248.
    ASSERT_TRUE(table.SetZoneName(kFirstRecord, std::string(300, 'r').c_str()));
    EXPECT_EQ(std::strlen(table.GetZoneData(kFirstRecord)->name), 248u);
    ASSERT_TRUE(table.SetZoneNumber(kFirstRecord, "B.12"));
    char text[64];
    ASSERT_TRUE(table.GetLibPartParamTextAt(kFirstRecord, "ROOM_NUMBER", 0, text, sizeof text));
    EXPECT_STREQ(text, "B.12");
    // The element says 0.3 but the stamp's ROOM_FL_THICK says 0.12, and PrepareZone must let the
    // stamp parameter win.
    table.GetHostElem(kFirstRecord)->zone.floorThickness = 0.3;
    ASSERT_NE(table.PrepareZone(kFirstRecord), nullptr);
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->zone.room.flThick, 0.12);
    EXPECT_STREQ(table.GetDesc(kFirstRecord)->zone.room.number, "B.12");
    EXPECT_STREQ(table.GetDesc(kFirstRecord)->zone.stampName, "Zone Stamp");
    // No library part was added under 77, so the check succeeds by resetting the index to 0.
    table.GetZoneData(kFirstRecord)->libIndex = 77;
    ASSERT_TRUE(table.CheckZoneStamp(kFirstRecord));
    EXPECT_EQ(table.GetZoneData(kFirstRecord)->libIndex, 0);
}

TEST_F(ElemZoneStoryTest, CategoryColoursCycleThroughTen) {
    std::vector<double> reds;
    // Eleven names are needed to see the cycle wrap: index 10 gets the colour of index 0. The
    // names differ because an existing name would reuse its category.
    for (int k = 0; k < 11; ++k)
        ASSERT_GT(CreateZoneCategory("C", ("Category " + std::to_string(k)).c_str(), "Stamp"), 0);
    for (const host::Attribute& a : project().AttributesOf(kAttrZoneCategory))
        reds.push_back(a.record.zoneCategory.color.blue + 10 * a.record.zoneCategory.color.green +
                       100 * a.record.zoneCategory.color.red);
    ASSERT_EQ(reds.size(), 11u);
    EXPECT_EQ(reds[10], reds[0]);
    EXPECT_NE(reds[1], reds[0]);
}

} // namespace
