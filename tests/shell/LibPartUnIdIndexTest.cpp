// Library-part UnID texts and the index of the loaded parts.
#include "RecordsFixture.h"

#include "hostkit/Library.h"
#include "shell/LibPartUnIdIndex.h"

namespace {

// kA1 and kA2 share the first GUID and differ only in the second, while kB1 shares its second GUID
// with kA1 and differs in the first. A comparison of the wrong half would therefore show at once.
const char* kA1 = "{11111111-2222-3333-4444-555555555555}-{AAAAAAAA-0000-0000-0000-000000000001}";
const char* kA2 = "{11111111-2222-3333-4444-555555555555}-{AAAAAAAA-0000-0000-0000-000000000002}";
const char* kB1 = "{99999999-2222-3333-4444-555555555555}-{AAAAAAAA-0000-0000-0000-000000000001}";

class LibPartUnIdIndexTest : public RecordsTest {
protected:
    // The index outlives a test object, so it is dropped here and the next test cannot look into
    // entries of an earlier library.
    ~LibPartUnIdIndexTest() override { FreeLibPartUnIdIndex(); }
};

TEST_F(LibPartUnIdIndexTest, TextsParseAndCompareByMainGuid) {
    LibPartUnId unId{};
    ASSERT_EQ(ParseUnId(" \t{11111111-2222-3333-4444-555555555555}-{AAAAAAAA-0000-0000-0000-000000000001}",
                        unId),
              0);
    CXString text;
    FormatUnId(unId, text);
    EXPECT_STREQ(text.GetText(), kA1);
    LibPartUnId unchanged = unId;
    // Blanks are skipped before the text, as above, but one between the two GUIDs is an error.
    EXPECT_EQ(ParseUnId("{11111111-2222-3333-4444-555555555555} -{AAAAAAAA-0000-0000-0000-000000000001}", unId),
              kUnIdParseError);
    // 60 + 4 digits add up to the 64 of two GUIDs, yet the split is wrong, so a check of the total
    // alone would not do.
    EXPECT_EQ(ParseUnId(("{" + std::string(60, '1') + "}-{" + std::string(4, '1') + "}").c_str(), unId),
              kUnIdParseError);
    // A failed parse must leave the caller's value untouched.
    EXPECT_EQ(std::memcmp(&unId, &unchanged, sizeof unId), 0);
    EXPECT_TRUE(IsSameUnId(kA1, kA2));
    EXPECT_FALSE(IsSameUnId(kA1, kB1));
    EXPECT_TRUE(IsSameUnId("rubbish", "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}"));
}

TEST_F(LibPartUnIdIndexTest, TheIndexFindsPartsOfAnyRevision) {
    int32_t index = 0;
    EXPECT_FALSE(GetLibPartIndexByUnId(kA1, &index)); // an empty library
    FreeLibPartUnIdIndex();
    AddLibPart(hostkit::kLibObject, "Other", kB1);
    int32_t a = AddLibPart(hostkit::kLibObject, "Part", kA1);
    ASSERT_TRUE(GetLibPartIndexByUnId(kA2, &index));
    EXPECT_EQ(index, a);
    CXString text;
    ASSERT_TRUE(GetUnIdByLibPartIndex(a, &text));
    EXPECT_STREQ(text.GetText(), kA1);
    // Library parts count from 1 in the order they were added.
    ASSERT_TRUE(GetUnIdByLibPartIndex(1, &text));
    EXPECT_STREQ(text.GetText(), kB1);
    EXPECT_FALSE(GetUnIdByLibPartIndex(9, &text));
    EXPECT_FALSE(GetLibPartIndexByUnId(nullptr, &index));
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

} // namespace
