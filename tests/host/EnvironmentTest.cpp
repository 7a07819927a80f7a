// Environment requests by four-character code.
#include "HostFixture.h"

#include "host/FileSystem.h"
#include "host/Library.h"
#include "host/WallJoins.h"
#include "hostkit/Environment.h"
#include "hostkit/Library.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

class EnvironmentTest : public HostTest {
protected:
    HostResult Request(const char (&code)[5], void* record, intptr_t arg = 0, HostSlot slot = kSlotEnvRequestB) {
        return Call<EnvRequestFn>(slot, MakeCode(code), record, arg, intptr_t(0));
    }

    // The story table as (index, name, level) texts, for comparing whole tables.
    std::vector<std::string> Stories() {
        HostStoryInfo info{};
        EXPECT_EQ(Request("GSTO", &info), kOk);
        std::vector<std::string> out;
        auto* entries = reinterpret_cast<HostStoryEntry*>(*info.entries);
        for (int i = 0; i <= info.last - info.first; ++i)
            out.push_back(std::to_string(entries[i].index) + ":" + entries[i].name + "@" +
                          std::to_string(int(entries[i].level * 100)));
        Call<KillHandleFn>(kSlotKillHandle, info.entries);
        return out;
    }

    HostResult Story(int32_t kind, int16_t index, double height = 0, double level = 0, const char* name = "") {
        HostStoryCommand c{};
        c.kind = kind;
        c.index = index;
        c.height = height;
        c.level = level;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        return Request("CSTO", &c);
    }
};

struct GuidTextCase {
    HostGuid guid;
    const char* text;
};

TEST_F(EnvironmentTest, GuidsBecomeUpperCaseTextAndWhatFitsOfIt) {
    const GuidTextCase cases[] = {
        {HostGuid{0x0123ABCDu, 0x4E5Fu, 0x0A0Bu, {0x00, 0xFF, 0x10, 0x09, 0xA0, 0x0B, 0xC7, 0x3E}},
         "0123ABCD-4E5F-0A0B-00FF-1009A00BC73E"},
        {HostGuid{0u, 0u, 0u, {0, 0, 0, 0, 0, 0, 0, 0}}, "00000000-0000-0000-0000-000000000000"},
        {HostGuid{0xFFFFFFFFu, 0xFFFFu, 0xFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
    };
    for (const GuidTextCase& c : cases) {
        EXPECT_EQ(host::GuidText(c.guid), c.text);
        HostGuid back{};
        ASSERT_TRUE(host::ParseGuid(c.text, back)) << c.text;
        EXPECT_TRUE(host::SameGuid(back, c.guid)) << c.text;
        // Through the service: a buffer too short takes what fits, always terminated; none is left untouched.
        for (int32_t size : {40, 37, 36, 9, 1}) {
            char buffer[40];
            std::memset(buffer, '#', sizeof buffer);
            Call<hostkit::GuidToTextFn>(hostkit::kSlotGuidToText, &c.guid, buffer, size);
            EXPECT_EQ(std::string(buffer), std::string(c.text).substr(0, size_t(size) - 1)) << c.text << " " << size;
        }
        char untouched[4] = {'#', '#', '#', '\0'};
        Call<hostkit::GuidToTextFn>(hostkit::kSlotGuidToText, &c.guid, untouched, 0);
        EXPECT_STREQ(untouched, "###");
    }
}

// The service reads exactly 32 hexadecimal digits between the four dashes, with or without braces; any other
// text is refused and leaves the GUID as it was (a dash in place of a digit used to be skipped, reading a GUID
// from the digits that were left, or throwing out of the service when too few were).
TEST_F(EnvironmentTest, GuidTextIsReadOnlyWhenEveryDigitIsThere) {
    const HostGuid expected{0x0123ABCDu, 0x4E5Fu, 0x0A0Bu, {0x00, 0xFF, 0x10, 0x09, 0xA0, 0x0B, 0xC7, 0x3E}};
    for (const char* text : {"0123ABCD-4E5F-0A0B-00FF-1009A00BC73E", "{0123abcd-4e5f-0a0b-00ff-1009a00bc73e}"}) {
        HostGuid read{};
        EXPECT_EQ(Call<hostkit::GuidFromTextFn>(hostkit::kSlotGuidFromText, text, &read), kOk) << text;
        EXPECT_TRUE(host::SameGuid(read, expected)) << text;
    }
    for (const char* text : {"0123ABCD-4E5F-0A0B-00FF-1009A00BC73-", "-123ABCD-4E5F-0A0B-00FF-1009A00BC73E",
                             "0123ABCD-4E5F-0A0B-00FF-1009A00B--3E", "0123ABCD-4E5F-0A0B-00FF-1009A00BC73G",
                             "0123ABCD-4E5F-0A0B-00FF+1009A00BC73E", "0123ABCD-4E5F-0A0B-00FF-1009A00BC73",
                             "{0123ABCD-4E5F-0A0B-00FF-1009A00BC73E", ""}) {
        HostGuid read = expected;
        read.data1 = 7;
        EXPECT_EQ(Call<hostkit::GuidFromTextFn>(hostkit::kSlotGuidFromText, text, &read), kErrBadParameter) << text;
        EXPECT_EQ(read.data1, 7u) << text;
    }
}

// Texts compared ignoring case fold only a to z, and order by the upper case: "_" comes after "a" (after "A"),
// a byte above 0x7F is taken as it stands; the exact comparison orders by the bytes.
TEST_F(EnvironmentTest, TextsComparedIgnoringCaseOrderByTheirUpperCase) {
    struct Case {
        const char* a;
        const char* b;
        int ignoringCase; // the sign
        int exact;
    };
    const Case cases[] = {{"Zzyzx", "ZZYZX", 0, 1},  {"abc", "abd", -1, -1}, {"a", "", 1, 1},
                          {"_", "a", 1, -1},         {"", "", 0, 0},         {"\xe4", "\xc4", 1, 1},
                          {"name1", "NAME", 1, 1},   {"x{", "X[", 1, 1}};
    auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(Call<hostkit::CompareTextsFn>(hostkit::kSlotCompareTexts, c.a, c.b, kCompareIgnoreCase)),
                  c.ignoringCase)
            << c.a << " " << c.b;
        EXPECT_EQ(sign(Call<hostkit::CompareTextsFn>(hostkit::kSlotCompareTexts, c.a, c.b, kCompareExact)), c.exact)
            << c.a << " " << c.b;
    }
}

// A handle asked for cleared, and the part a resize adds, are all zeros even where the memory held other bytes
// (a block of the same size just given back), at sizes around the pieces the host clears in (1 KB) and past them.
TEST_F(EnvironmentTest, ClearedHandlesAndGrownPartsAreZerosOverReusedMemory) {
    auto allZero = [](const char* bytes, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    auto dirtied = [&](int32_t size) {
        HostHandle dirty = Call<AllocateHandleFn>(kSlotAllocateHandle, size, int32_t(0));
        ASSERT_NE(dirty, nullptr);
        std::memset(*dirty, 0xAB, size_t(size));
        Call<KillHandleFn>(kSlotKillHandle, dirty);
    };
    for (int32_t size : {1, 1023, 1024, 1025, 2656, 5000, 70000}) {
        SCOPED_TRACE("size " + std::to_string(size));
        dirtied(size);
        HostHandle cleared = Call<AllocateHandleFn>(kSlotAllocateHandle, size, int32_t(1));
        ASSERT_NE(cleared, nullptr);
        EXPECT_TRUE(allZero(*cleared, 0, size_t(size)));
        Call<KillHandleFn>(kSlotKillHandle, cleared);

        dirtied(size + 16);
        HostHandle grown = Call<AllocateHandleFn>(kSlotAllocateHandle, int32_t(8), int32_t(0));
        ASSERT_NE(grown, nullptr);
        std::memcpy(*grown, "abcdefgh", 8);
        ASSERT_EQ(Call<ResizeHandleFn>(kSlotResizeHandle, grown, size + 8), grown);
        EXPECT_EQ(std::memcmp(*grown, "abcdefgh", 8), 0);
        EXPECT_TRUE(allZero(*grown, 8, size_t(size) + 8));
        Call<KillHandleFn>(kSlotKillHandle, grown);
    }
}

// Blocks live at the same time never share memory, whatever was given back before them, and keep their own sizes
// and bytes while others of the same sizes come and go; bytes handed on from a block stay the holder's after the
// block is freed and others are made.
TEST_F(EnvironmentTest, BlocksMadeAfterOthersWereGivenBackKeepTheirOwnBytes) {
    struct Live {
        HostHandle handle;
        std::string bytes;
    };
    std::vector<Live> live;
    auto make = [&](size_t size, char fill) {
        const std::string bytes(size, fill);
        HostHandle h = host::NewBlockFrom(bytes.data(), bytes.size());
        ASSERT_NE(h, nullptr);
        live.push_back({h, bytes});
    };
    auto intact = [&] {
        for (const Live& l : live) {
            EXPECT_EQ(host::BlockSize(l.handle), int32_t(l.bytes.size()));
            EXPECT_EQ(host::BlockBytes(l.handle), l.bytes);
            EXPECT_EQ((*l.handle)[l.bytes.size()], 0) << "the byte past a block's end";
            for (const Live& other : live)
                if (&other != &l) {
                    EXPECT_NE(other.handle, l.handle);
                    EXPECT_NE(*other.handle, *l.handle);
                }
        }
    };
    const size_t sizes[] = {0, 1, 7, 23, 24, 40, 100, 500, 1015, 1016, 2000};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        char fill = char('a' + round * 12);
        for (size_t size : sizes)
            make(size, fill++);
        intact();
        // Every other block back, then as many again of the same sizes.
        for (size_t i = live.size(); i-- > 0;)
            if (i % 2 == 0) {
                host::FreeBlock(live[i].handle);
                live.erase(live.begin() + std::ptrdiff_t(i));
            }
        for (size_t size : sizes)
            make(size, fill++);
        intact();
    }

    // Bytes taken from a block of a kept size class are the holder's: neither freeing the emptied block nor making
    // blocks of that size afterwards touches them.
    HostHandle given = host::NewBlockFrom("given up", 8);
    host::HeldBytes held;
    ASSERT_TRUE(host::TakeBlockBytes(given, held));
    host::FreeBlock(given);
    for (int i = 0; i < 4; ++i)
        make(8, char('0' + i));
    EXPECT_EQ(held.view(), "given up");
    intact();

    for (const Live& l : live)
        host::FreeBlock(l.handle);
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(EnvironmentTest, ApplicationAndViewRequests) {
    HostAppInfo app{};
    ASSERT_EQ(Request("APPL", &app), kOk);
    EXPECT_EQ(app.kind, kAppInteractive);
    EXPECT_EQ(app.versionIndex, 12);
    EXPECT_EQ(app.release, 1);

    HostDatabaseInfo db{};
    ASSERT_EQ(Request("GDAT", &db, 0, kSlotEnvRequestA), kOk);
    EXPECT_EQ(db.type, kDatabaseFloorPlan);
    db.type = kDatabase3D;
    EXPECT_EQ(Request("CDAT", &db, 0, kSlotEnvRequestA), kOk);
    EXPECT_EQ(project().currentDatabase, kDatabase3D);
    host.refuseDatabaseChange = true;
    db.type = kDatabaseFloorPlan;
    EXPECT_NE(Request("CDAT", &db, 0, kSlotEnvRequestA), kOk);
    EXPECT_EQ(project().currentDatabase, kDatabase3D);
    ASSERT_EQ(host.requestLog.size(), 4u);
    EXPECT_EQ(host.requestLog[1].slot, kSlotEnvRequestA);
}

TEST_F(EnvironmentTest, TheProjectOffsetIsAnsweredAsStored) {
    HostOffsetInfo offset{1, 1};
    ASSERT_EQ(Request("GOFS", &offset, 0, kSlotEnvRequestA), kOk);
    EXPECT_EQ(offset.a, 0.0);
    EXPECT_EQ(offset.b, 0.0);
    project().offsetX = 250.5;
    project().offsetY = -12.0;
    ASSERT_EQ(Request("GOFS", &offset, 0, kSlotEnvRequestA), kOk);
    EXPECT_EQ(offset.a, 250.5);
    EXPECT_EQ(offset.b, -12.0);
}

TEST_F(EnvironmentTest, StoryChangesRenumberAroundIndexZero) {
    struct Step {
        int32_t kind;
        int16_t index;
        double height;
        const char* name;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps{
        {kStoryInsertAbove, 0, 3.0, "First", {"0:Ground Floor@0", "1:First@300"}},
        {kStoryInsertBelow, 0, 2.5, "Cellar", {"-1:Cellar@-250", "0:Ground Floor@0", "1:First@300"}},
        {kStoryInsertBelow, 1, 2.0, "Mezzanine", {"-1:Cellar@-250", "0:Ground Floor@0", "1:Mezzanine@100", "2:First@300"}},
        {kStoryRename, 2, 0.0, "A name longer than thirty-two characters",
         {"-1:Cellar@-250", "0:Ground Floor@0", "1:Mezzanine@100", "2:A name longer than thirty-two ch@300"}},
        {kStoryDelete, 1, 0.0, "", {"-1:Cellar@-250", "0:Ground Floor@0", "1:A name longer than thirty-two ch@300"}},
        {kStoryDelete, -1, 0.0, "", {"0:Ground Floor@0", "1:A name longer than thirty-two ch@300"}},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(Story(s.kind, s.index, s.height, 0.0, s.name), kOk) << s.name;
        EXPECT_EQ(Stories(), s.expected) << s.name;
    }
    EXPECT_EQ(Story(kStoryMakeCurrent, 1), kOk);
    EXPECT_EQ(project().currentStory, 1);
    EXPECT_EQ(Story(kStorySetHeightAndLevel, 0, 2.9, 0.5), kOk);
    EXPECT_DOUBLE_EQ(project().FindStory(0)->height, 2.9);
    EXPECT_DOUBLE_EQ(project().FindStory(0)->level, 0.5);
    EXPECT_EQ(Story(kStoryMakeCurrent, 7), kErrBadIndex);
    EXPECT_EQ(Story(kStoryInsertAbove, 0, 0.0), kErrBadParameter);
    EXPECT_EQ(Story(99, 0), kErrBadParameter);
    EXPECT_EQ(Story(kStoryDelete, 1), kOk);
    EXPECT_EQ(Story(kStoryDelete, 0), kErrBadParameter) << "the last story stays";
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

// What the project file cannot hold never gets in: a level or height that is not finite is refused, and a name
// is cut before the character that does not fit whole and keeps no byte that is no text.
TEST_F(EnvironmentTest, StoriesTakeNoNumberThatIsNotFiniteAndNoBrokenName) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Story(kStoryInsertAbove, 0, inf), kErrNotFinite);
    EXPECT_EQ(Story(kStorySetLevel, 0, 0.0, nan), kErrNotFinite);
    EXPECT_EQ(Story(kStorySetHeightAndLevel, 0, 3.0, -inf), kErrNotFinite);
    EXPECT_EQ(Story(kStorySetHeight, 0, nan), kErrNotFinite);
    EXPECT_EQ(Stories(), std::vector<std::string>{"0:Ground Floor@0"});
    // 30 bytes, then the two of "\u00FC": 32 in all; the first of a three-byte character at the 33rd.
    ASSERT_EQ(Story(kStoryRename, 0, 0.0, 0.0, "Untergeschoss \xE2\x80\x93" " Tiefgarage S\xC3\xBC\xE2\x80\x93"), kOk);
    EXPECT_EQ(project().FindStory(0)->name, "Untergeschoss \xE2\x80\x93" " Tiefgarage S\xC3\xBC");
    ASSERT_EQ(Story(kStoryRename, 0, 0.0, 0.0, "Keller \xC3 S\xFC" "d"), kOk);
    EXPECT_EQ(project().FindStory(0)->name, "Keller ? S?d");
}

// A story never lies farther than a project reaches (10,000 km): a level given so far, or one a story put above or
// below would reach, is refused and the stories stay as they were.
TEST_F(EnvironmentTest, StoriesTakeNoLevelBeyondAProjectsReach) {
    ASSERT_EQ(Story(kStorySetHeightAndLevel, 0, 2e5, 9.9e6), kOk);
    const struct {
        int32_t kind;
        double height;
        double level;
    } cases[] = {
        {kStorySetLevel, 0.0, 9.2e15},           {kStorySetLevel, 0.0, -1.00001e7},
        {kStorySetHeightAndLevel, 3.0, 1e59},    {kStoryInsertAbove, 3.0, 0.0}, // 9.9e6 + 2e5 above
        {kStoryInsertBelow, 2e7, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.height << " " << c.level);
        EXPECT_EQ(Story(c.kind, 0, c.height, c.level), kErrNotFinite);
    }
    EXPECT_EQ(Stories(), std::vector<std::string>{"0:Ground Floor@990000000"});
    EXPECT_EQ(Story(kStorySetLevel, 0, 0.0, -1e7), kOk) << "the bound itself is within reach";
}

// Story ids are 16-bit and never reused: once the last id is given, no story is added (the id would wrap).
TEST_F(EnvironmentTest, NoStoryIsAddedWhenTheIdsAreUsedUp) {
    project().nextStoryId = INT16_MAX - 1;
    ASSERT_EQ(Story(kStoryInsertAbove, 0, 3.0), kOk);
    EXPECT_EQ(project().FindStory(1)->id, INT16_MAX - 1);
    EXPECT_EQ(Story(kStoryInsertAbove, 1, 3.0), kErrGeneral);
    EXPECT_EQ(project().stories.size(), 2u);
    EXPECT_EQ(project().nextStoryId, INT16_MAX);
}

// A program about to end takes the project out of the host (to keep it out of its teardown): the taken project
// is whole, and the host goes on with an empty one, its 3D caches dropped with the old project.
TEST_F(EnvironmentTest, TakingTheProjectLeavesTheHostAnEmptyOne) {
    const size_t storiesOfANewProject = host::Project().stories.size();
    ASSERT_EQ(Story(kStoryInsertAbove, 0, 3.0), kOk);
    host::Element wall;
    wall.Record() = host::BuiltInDefault(1);
    wall.Record().header.story = 1;
    const HostGuid guid = project().AddElement(wall).Record().header.guid;
    host::WallJoins joins;
    host::FindWallJoins(host, *project().FindElement(guid), joins); // files the project's walls in the host's index
    ASSERT_NE(host.wallJoinIndex, nullptr);

    std::unique_ptr<host::Project> taken = host.TakeProject();
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken->FindElement(guid), nullptr);
    EXPECT_EQ(taken->stories.size(), storiesOfANewProject + 1);
    EXPECT_EQ(project().FindElement(guid), nullptr);
    EXPECT_EQ(project().stories.size(), storiesOfANewProject);
    EXPECT_EQ(host.wallJoinIndex, nullptr);
    // The host serves its empty project as one it started with.
    EXPECT_EQ(Story(kStoryInsertAbove, 0, 3.0), kOk);
    EXPECT_EQ(project().stories.size(), storiesOfANewProject + 1);
}

TEST_F(EnvironmentTest, DeletingAStoryDeletesItsElementsAndMovesTheOnesAbove) {
    ASSERT_EQ(Story(kStoryInsertAbove, 0, 3.0), kOk);
    ASSERT_EQ(Story(kStoryInsertAbove, 1, 3.0), kOk);
    host::Element on1, on2;
    on1.Record() = host::BuiltInDefault(1);
    on1.Record().header.story = 1;
    on2.Record() = host::BuiltInDefault(1);
    on2.Record().header.story = 2;
    HostGuid g1 = project().AddElement(on1).Record().header.guid;
    HostGuid g2 = project().AddElement(on2).Record().header.guid;
    ASSERT_EQ(Story(kStoryDelete, 1), kOk);
    EXPECT_EQ(project().FindElement(g1), nullptr);
    ASSERT_NE(project().FindElement(g2), nullptr);
    EXPECT_EQ(project().FindElement(g2)->Record().header.story, 1);
}

TEST_F(EnvironmentTest, ProjectPlaceAndSwitches) {
    HostProjectInfo info{};
    ASSERT_EQ(Request("PROJ", &info), kOk);
    EXPECT_EQ(info.untitled, 1);
    EXPECT_EQ(info.location, nullptr);
    host.SetProjectFile(root / "house.json");
    ASSERT_EQ(Request("PROJ", &info), kOk);
    EXPECT_EQ(info.untitled, 0);
    EXPECT_EQ(host::LocationPath(info.location), root / "house.json");
    Call<DisposeLocationFn>(kSlotDisposeLocation, info.location);

    HostPlaceInfo place{};
    place.north = 0.5;
    place.latitude = 47.5;
    EXPECT_EQ(Request("CPLA", &place, 0), kOk);
    HostPlaceInfo back{};
    EXPECT_EQ(Request("GPLA", &back, 0), kOk);
    EXPECT_DOUBLE_EQ(back.north, 0.5);
    place.cityIndex = 3;
    EXPECT_EQ(Request("CPLA", &place, 0), kErrBadParameter) << "no such city";
    place.cityIndex = 0;
    place.altitude = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Request("CPLA", &place, 0), kErrNotFinite);
    EXPECT_EQ(Request("GPLA", &back, 0), kOk);
    EXPECT_DOUBLE_EQ(back.altitude, 0.0);

    EXPECT_EQ(Call<EnvRequestFlagFn>(kSlotEnvRequestFlag, MakeCode("SECF"), uint8_t(1)), kOk);
    EXPECT_EQ(host.elementChangeFlag, 1);
    EXPECT_EQ(Call<EnvRequestFlagFn>(kSlotEnvRequestFlag, MakeCode("RLPC"), uint8_t(0)), kOk);
    EXPECT_EQ(host.libraryReloads, 1);
    EXPECT_EQ(Request("ZOOM", nullptr, 0, kSlotEnvRequestD), kOk);
    EXPECT_EQ(host.zoomRequests, 1);
}

TEST_F(EnvironmentTest, WhatThe3DWindowShows) {
    project().view3D.shownTypes = {kElemWall, kElemZone};
    project().view3D.cutting = true;
    project().view3D.cutPlanes = -2;
    HostImage3DInfo image{};
    ASSERT_EQ(Request("GI3D", &image, 0), kOk);
    EXPECT_EQ(image.walls, 1);
    EXPECT_EQ(image.zones, 1);
    EXPECT_EQ(image.slabs, 0);
    EXPECT_EQ(image.allStories, 1);
    HostCut3DInfo cut{};
    ASSERT_EQ(Request("GC3D", &cut, 0), kOk);
    EXPECT_EQ(cut.on, 1);
    EXPECT_EQ(cut.count, -2);
}

TEST_F(EnvironmentTest, LibraryFoldersAndProjectNotes) {
    host::LibPart part;
    part.kind = kLibObject;
    part.name = "Chair";
    part.unId = "{AAAAAAAA-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}";
    part.file = root / "libA" / "Chair.libpart";
    std::string error;
    ASSERT_TRUE(host.Library().Save(part, error)) << error;

    std::string paths = (root / "libA").string() + '\0';
    HostLibraryList list{};
    list.count = 1;
    list.paths = host::NewBlockFrom(paths);
    ASSERT_EQ(Request("SLIB", &list), kOk);
    EXPECT_EQ(host.Library().Count(), 1);
    list.count = 2;
    EXPECT_EQ(Request("ALIB", &list), kErrBadParameter) << "the count must match the paths";
    host::FreeBlock(list.paths);

    HostLibraryList got{};
    ASSERT_EQ(Request("GLIB", &got), kOk);
    EXPECT_EQ(got.count, 1);
    EXPECT_EQ(host::BlockBytes(got.paths), paths);
    host::FreeBlock(got.paths);
    EXPECT_EQ(Request("CLIB", nullptr), kOk);
    EXPECT_EQ(host.Library().Count(), 0);
    ASSERT_EQ(Request("NLIB", &got), kOk);
    EXPECT_EQ(got.count, 0);

    HostProjectNotes notes{};
    notes.text = host::NewBlockFrom(std::string("Built 1962."));
    ASSERT_EQ(Request("CPRN", &notes), kOk);
    host::FreeBlock(notes.text);
    HostProjectNotes back{};
    ASSERT_EQ(Request("GPRN", &back), kOk);
    EXPECT_EQ(host::BlockBytes(back.text), "Built 1962.");
    host::FreeBlock(back.text);
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(EnvironmentTest, UnknownCodesAndMissingRecordsAreRefused) {
    EXPECT_EQ(Request("WSPS", &project()), kErrNotSupported);
    EXPECT_EQ(Request("APPL", nullptr), kErrBadParameter);
    ASSERT_EQ(host.UnsupportedRequests().size(), 1u);
    EXPECT_EQ(host.UnsupportedRequests()[0], MakeCode("WSPS"));
}

TEST_F(EnvironmentTest, TheGroupOfAnElement) {
    host::Element a, b;
    a.Record() = host::BuiltInDefault(1);
    b.Record() = host::BuiltInDefault(1);
    HostGuid ga = project().AddElement(a).Record().header.guid;
    HostGuid gb = project().AddElement(b).Record().header.guid;
    HostGuid group = host::NewGuidValue();
    project().groups.push_back(host::Group{group, {ga}});
    HostGuid answer{};
    ASSERT_EQ(Call<EnvRequestTextsFn>(kSlotEnvRequestTexts, MakeCode("GMGR"), static_cast<void*>(&ga),
                                      static_cast<void*>(&answer)),
              kOk);
    EXPECT_TRUE(host::SameGuid(answer, group));
    HostGuid none{};
    ASSERT_EQ(Call<EnvRequestTextsFn>(kSlotEnvRequestTexts, MakeCode("GMGR"), static_cast<void*>(&gb),
                                      static_cast<void*>(&none)),
              kOk);
    EXPECT_TRUE(host::IsNullGuid(none));
}

TEST_F(EnvironmentTest, BaseLibraryPartIdsAndTheSubtypeTest) {
    int32_t selector = kBaseDoorPart;
    char unId[128] = {};
    ASSERT_EQ(Call<EnvRequestTextsFn>(kSlotEnvRequestTexts, MakeCode("GLUI"), static_cast<void*>(&selector),
                                      static_cast<void*>(unId)),
              kOk);
    EXPECT_STREQ(unId, host::kBaseDoorUnId);
    selector = 5;
    EXPECT_EQ(Call<EnvRequestTextsFn>(kSlotEnvRequestTexts, MakeCode("GLUI"), static_cast<void*>(&selector),
                                      static_cast<void*>(unId)),
              kErrBadParameter);
    // The same main GUID counts as the ancestor itself.
    std::string sameMain = std::string(host::kBaseDoorUnId).substr(0, 39) + "{11111111-0000-0000-0000-000000000000}";
    EXPECT_EQ(Call<EnvRequestTextsFn>(kSlotEnvRequestTexts, MakeCode("CLST"), (void*)sameMain.c_str(),
                                      (void*)host::kBaseDoorUnId),
              kOk);
    EXPECT_EQ(Call<EnvRequestTextsFn>(kSlotEnvRequestTexts, MakeCode("CLST"), (void*)host::kBaseWindowUnId,
                                      (void*)host::kBaseDoorUnId),
              kErrNotFound);
}

} // namespace
