// Attributes by name, stories, library-part names, versions and the environment request table.
#include "ShellSession.h"

#include "shell/EnvironmentServices.h"
#include "hostkit/Library.h"
#include "shell/ElemTable.h"
#include "hostlayer/HostLayer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hostkit;

namespace {

// The name is cut to the size of the record's field and always terminated. The index is the
// caller's duty: the tests pass the one that follows the entries already in the list, counted from
// 1.
host::Attribute MakeAttr(int32_t kind, int16_t index, const char* name) {
    host::Attribute a;
    a.record.kind = kind;
    a.record.index = index;
    std::snprintf(a.record.name, sizeof a.record.name, "%s", name);
    return a;
}

// Each test gets its own session, so changes to the project don't reach the next test. A failed
// start in SetUp is fatal and keeps the test body from running.
struct EnvFixture : ::testing::Test {
    ShellSession s;
    void SetUp() override { ASSERT_TRUE(s.Start()); }
    host::Project& P() { return s.Host().CurrentProject(); }
};

TEST_F(EnvFixture, FillsCompositesAndLayers) {
    P().attributes[kAttrFill].push_back(MakeAttr(kAttrFill, 2, "Brick"));
    // "Brick" now exists twice, as fill 2 and as composite 3, which the lookups below depend on.
    P().attributes[kAttrComposite] = {MakeAttr(kAttrComposite, 1, "C1"), MakeAttr(kAttrComposite, 2, "C2"),
                                      MakeAttr(kAttrComposite, 3, "Brick")};
    char name[256];
    // The sign picks the list: -3 reads composite 3, while 2 reads fill 2.
    EXPECT_TRUE(GetFillOrCompositeName(-3, name));
    EXPECT_STREQ(name, "Brick");
    EXPECT_TRUE(GetFillOrCompositeName(2, name));
    EXPECT_STREQ(name, "Brick");
    // For a name found in both lists the composite wins, so the answer is -3 and not 2. Zero
    // stands for no match.
    EXPECT_EQ(FindFillOrCompositeIndex("Brick"), -3);
    EXPECT_EQ(FindFillOrCompositeIndex("Solid Fill"), 1);
    EXPECT_EQ(FindFillOrCompositeIndex("nothing"), 0);
    CXString text;
    // False doesn't mean an empty text: the placeholder with the index asked for is still written.
    EXPECT_FALSE(GetPenNameOrMissing(9, &text));
    EXPECT_STREQ(text.GetText(), "Missing Pen (9)");
    EXPECT_TRUE(GetFillNameOrMissing(1, &text));
    EXPECT_STREQ(text.GetText(), "Solid Fill");

    host::Attribute layer = MakeAttr(kAttrLayer, 2, "Walls");
    layer.record.layer.flags = kLayerHidden | kLayerLocked;
    P().attributes[kAttrLayer].push_back(layer);
    EXPECT_FALSE(IsLayerShown(2));
    int32_t index = 0;
    // The lookup by name also changes the layer: it clears the hidden and locked flags set above.
    // The check that layer 2 is not shown must therefore come before it.
    EXPECT_TRUE(FindLayerByName("Walls", &index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(P().attributes[kAttrLayer][1].record.layer.flags, 0);
    EXPECT_TRUE(IsLayerShown(2));
    EXPECT_TRUE(SetLayerFlags(2, false, true));
    // Both start as the opposite of the expected values, so the checks fail if the call leaves
    // either one unwritten.
    bool hidden = true, locked = false;
    EXPECT_TRUE(GetLayerFlags(2, &hidden, &locked));
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(locked);
    EXPECT_FALSE(GetLayerFlags(0, &hidden, &locked));
    EXPECT_STREQ(GetLayerName(7).GetText(), "Undefined layer");
    EXPECT_EQ(GetLayerCount(), 2);
}

TEST_F(EnvFixture, StoriesByIdAndTheResetForImport) {
    P().stories.push_back(host::Story{1, P().nextStoryId++, "First", 3.0, 3.0});
    P().stories.push_back(host::Story{2, P().nextStoryId++, "Second", 6.0, 3.0});
    StoryInfo stories;
    // The project starts with one story, so the two added here make three.
    ASSERT_EQ(stories.Load(), 3);
    GUID id = stories.GetGuid(1);
    // The GUID carries the story's own id in data1, which lets a story be found again without
    // relying on its position.
    EXPECT_EQ(id.data1, uint32_t(P().stories[1].id));
    int32_t index = -1;
    EXPECT_TRUE(FindStoryIndexById(id, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(RenameStory(id, "Upper"));
    EXPECT_EQ(P().stories[1].name, "Upper");
    // Making story 2 current also fills the cache read below, with its index and its level of 6.0.
    EXPECT_TRUE(SetCurrentStory(2, true));
    double level = 0;
    EXPECT_TRUE(GetStoryCache(&index, &level));
    EXPECT_EQ(index, 2);
    EXPECT_DOUBLE_EQ(level, 6.0);
    ClearStoryCache();
    EXPECT_FALSE(GetStoryCache(&index, &level));
    EXPECT_TRUE(ResetStoriesForImport());
    ASSERT_EQ(P().stories.size(), 1u);
    EXPECT_DOUBLE_EQ(P().stories[0].height, 2.9);
    EXPECT_EQ(P().currentStory, 0);
    // A single story is kept, made current and set again.
    EXPECT_TRUE(ResetStoriesForImport());
    EXPECT_EQ(P().stories.size(), 1u);
}

TEST_F(EnvFixture, VersionsNamesAndTexts) {
    double version = 0;
    int32_t release = 0;
    EXPECT_TRUE(GetHostVersion(&version, &release));
    EXPECT_DOUBLE_EQ(version, 12.0);
    // Index 7 moves the reported version from 12.0 to 13.0, and the stored release 11 is reported
    // as 1.
    P().app.versionIndex = 7;
    P().app.release = 11;
    EXPECT_TRUE(GetHostVersion(&version, &release));
    EXPECT_DOUBLE_EQ(version, 13.0);
    EXPECT_EQ(release, 1);

    // A name of 123 characters gives way to the suffix: the whole stays within 123 and still ends in hexadecimal.
    char name[256];
    std::memset(name, 'a', 123);
    name[123] = 0;
    MakeUniqueLibPartName(name);
    EXPECT_EQ(std::strlen(name), 123u);
    // The suffix may itself begin with the digit 'a', so the count can run past the kept part of
    // the name. The check of the remaining characters holds either way.
    const size_t kept = std::strspn(name, "a");
    EXPECT_LT(kept, 123u);
    EXPECT_EQ(std::strspn(name + kept, "0123456789abcdef"), 123u - kept);
    std::strcpy(name, "Wall");
    MakeUniqueLibPartName(name);
    EXPECT_EQ(std::string(name, 4), "Wall");
    EXPECT_GT(std::strlen(name), 5u);
    EXPECT_EQ(std::strspn(name + 4, "0123456789abcdef"), std::strlen(name) - 4);
    // Two names made of one name in the same second differ.
    char again[256];
    std::strcpy(again, "Wall");
    MakeUniqueLibPartName(again);
    EXPECT_STRNE(name, again);

    EXPECT_EQ(CompareNoCaseAscii("abc", "ABC"), 0);
    EXPECT_LT(CompareNoCaseAscii("abc", "abd"), 0);
    // A null sorts before a string, and two nulls are equal.
    EXPECT_EQ(CompareNoCaseAscii(nullptr, "a"), -1);
    EXPECT_EQ(CompareNoCaseAscii(nullptr, nullptr), 0);
    EXPECT_EQ(CompareNoCaseAscii("a", nullptr), 1);
    // An array and not a pointer to a literal, since the text is changed in place. The result 4 is
    // the length, with the unchanged '-' counted.
    char upper[] = "ab-z";
    EXPECT_EQ(StrToUpperAscii(upper), 4);
    EXPECT_STREQ(upper, "AB-Z");
}

TEST_F(EnvFixture, RequestTableAndDirectRequests) {
    // Cleared so that the sizes checked below count only the requests made from here on.
    s.Host().requestLog.clear();
    HostPreferences prefs{};
    EXPECT_EQ(EnvironmentRequest(MakeCode("GPRF"), &prefs, 3), kOk);
    ASSERT_EQ(s.Host().requestLog.size(), 1u);
    EXPECT_EQ(s.Host().requestLog[0].code, MakeCode("GPRF"));
    EXPECT_EQ(prefs.kind, 3);
    // Neither 0 nor 37 is a request the table knows. Both are refused before the host is called,
    // so the log still holds one entry.
    EXPECT_EQ(EnvironmentRequest(0, &prefs, 0), -1);
    EXPECT_EQ(EnvironmentRequest(37, &prefs, 0), -1);
    EXPECT_EQ(s.Host().requestLog.size(), 1u);
    int16_t version = 0, release = 0;
    EXPECT_EQ(GetApplicationInfo(&version, &release), kAppInteractive);
    EXPECT_EQ(version, 12);
    EXPECT_EQ(HostRenameStoryRequest(nullptr), -1);
    // An exception thrown by the host doesn't reach the caller; it comes back as -1.
    s.Host().ThrowOnNextCall(kSlotEnvRequestB);
    EXPECT_EQ(EnvironmentRequest(kEnvAPPL, &prefs, 0), -1);
    EXPECT_EQ(HostReloadLibraryParts(1), 0);
    EXPECT_EQ(s.Host().libraryReloads, 1);
}

TEST_F(EnvFixture, StoryNameOfARecordAndLibraryPartLocations) {
    ElemTable table(2);
    ASSERT_EQ(table.Count(), 2);
    table.GetHostElem(kFirstRecord)->header.typeId = elemrec::kStoryRecordType;
    std::snprintf(table.GetDesc(kFirstRecord)->story.name, sizeof table.GetDesc(kFirstRecord)->story.name, "%s",
                  "A story name that is longer than thirty-two characters");
    table.GetHostElem(RecordAt(1))->header.typeId = kElemWall;
    // The answer is the first 32 characters, up to and including "than".
    EXPECT_STREQ(GetStoryNameOfRecord(table, kFirstRecord).GetText(), "A story name that is longer than");
    // A record of another type and a position beyond the two records give the same error text, so
    // the caller gets a printable name in both cases.
    EXPECT_STREQ(GetStoryNameOfRecord(table, RecordAt(1)).GetText(), "Internal Error (Story)!");
    EXPECT_STREQ(GetStoryNameOfRecord(table, RecordAt(5)).GetText(), "Internal Error (Story)!");
    HostLibPartRecord part{};
    part.location = HostNewLocation("/tmp");
    // The record's pointer is cleared along with the release, so it can't be used or released a
    // second time.
    ReleaseLibPartLocation(&part);
    EXPECT_EQ(part.location, nullptr);
}

} // namespace
