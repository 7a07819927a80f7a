// GUID texts, GlobalIds, legacy identifiers, placeholders and the time in seconds.
#include "foundation/Guid.h"
#include "support/HostedAddOn.h"
#include "win/Clock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

// Fills a GUID with one repeated byte, mostly as a marker: a call that fails must leave it, and
// one that succeeds must replace it.
GUID AllBytes(uint8_t value) {
    GUID guid;
    std::memset(&guid, value, sizeof guid);
    return guid;
}

// A refused conversion shows up as an empty string, which no valid id equals.
std::string GlobalIdOf(const GUID& guid) {
    char text[kGlobalIdSize];
    return GuidToGlobalId(guid, text, sizeof text) ? text : "";
}

// A GlobalId of one leading character and 21 copies of another.
std::string IdOf(char first, char rest) {
    std::string id(size_t(kGlobalIdLength), rest);
    id[0] = first;
    return id;
}

std::string TextOf(const GUID& guid) {
    char text[kGuidTextSize];
    return GuidToText(guid, text, sizeof text) ? text : "";
}

TEST(Guid, GlobalIdsOfKnownGuids) {
    GUID null{};
    EXPECT_EQ(GlobalIdOf(null), std::string(22, '0'));
    // 22 characters of 6 bits make 132 bits, 4 more than a GUID has. The first character therefore
    // carries only 2 bits and ends at '3', while the others reach '$', the digit 63.
    EXPECT_EQ(GlobalIdOf(AllBytes(0xFF)), IdOf('3', '$'));
    GUID back = AllBytes(0x55);
    ASSERT_TRUE(GlobalIdToGuid(std::string(22, '0').c_str(), back));
    EXPECT_EQ(std::memcmp(&back, &null, sizeof back), 0);

    GUID g{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(TextOf(g), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    std::string id = GlobalIdOf(g);
    GUID read{};
    ASSERT_TRUE(GlobalIdToGuid(id.c_str(), read));
    EXPECT_EQ(std::memcmp(&read, &g, sizeof g), 0);

    // A first character above 3 carries bits beyond 128: they are dropped.
    GUID high{};
    // '7' is binary 111. Its low two bits become the top of data1, 0xC0000000, and the third is
    // lost, so writing it back gives '3'.
    ASSERT_TRUE(GlobalIdToGuid(IdOf('7', '0').c_str(), high));
    EXPECT_EQ(high.data1, 0xC0000000u);
    EXPECT_EQ(GlobalIdOf(high), IdOf('3', '0'));
}

TEST(Guid, GlobalIdsRoundTrip) {
    // Each id begins with 0 to 3; a higher first character would lose bits and not come back the
    // same.
    const char* ids[] = {"0123456789ABCDEFGHIJab", "3$$$$$$$$$$$$$$$$$$$$$", "2xYz_$09aZAz19_$a0B1c2", "1RnUv2L3b5hPXjpyxdkPDi"};
    for (const char* id : ids) {
        GUID guid{};
        ASSERT_TRUE(GlobalIdToGuid(id, guid)) << id;
        EXPECT_EQ(GlobalIdOf(guid), id);
    }
}

// Each text form against the fixed layouts the add-on has always written.
TEST(Guid, TextFormsWriteAndReadTheirLayouts) {
    // All sixteen bytes differ, so any exchanged pair shows in the text, and the leading zeros
    // show that fields are padded.
    const GUID g{0x0A1B2C3D, 0x4E5F, 0x0607, {0x08, 0x19, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E, 0x7F}};
    struct Case {
        GuidTextForm form;
        const char* text;
    };
    // The forms differ only in the braces and in how the last eight bytes are split by hyphens.
    const Case cases[] = {
        {GuidTextForm::Braced, "{0A1B2C3D-4E5F-0607-0819-2A3B4C5D6E7F}"},
        {GuidTextForm::Hyphenated, "0A1B2C3D-4E5F-0607-0819-2A3B4C5D6E7F"},
        {GuidTextForm::Record, "0A1B2C3D-4E5F-0607-08-19-2A3B4C5D6E7F"},
        {GuidTextForm::Joined, "0A1B2C3D-4E5F-0607-08192A3B4C5D6E7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t length = int32_t(std::strlen(c.text));
        EXPECT_EQ(GuidTextLength(c.form), length);
        char text[64];
        ASSERT_NE(FormatGuid(g, c.form, text, sizeof text), nullptr);
        EXPECT_STREQ(text, c.text);
        // A failed call must leave the buffer as it was, not write part of the text.
        char tight[64] = "untouched";
        EXPECT_EQ(FormatGuid(g, c.form, tight, length), nullptr); // no room for the terminator
        EXPECT_STREQ(tight, "untouched");

        GUID back = AllBytes(0x55);
        ASSERT_TRUE(ParseGuid(c.text, c.form, back));
        EXPECT_EQ(std::memcmp(&back, &g, sizeof g), 0);
        // Writing gives upper case, but reading accepts both.
        std::string lower = c.text;
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(ParseGuid(lower.c_str(), c.form, back));
        EXPECT_EQ(std::memcmp(&back, &g, sizeof g), 0);

        // A stray character fails a strict read and counts as 0 in a lenient one; a hyphen out of place fails both.
        std::string stray = c.text;
        // Replaces the last hexadecimal digit, which in the braced form stands before the closing
        // brace.
        stray[stray.size() - (c.form == GuidTextForm::Braced ? 2 : 1)] = 'x';
        GUID kept = AllBytes(0x55);
        EXPECT_FALSE(ParseGuid(stray.c_str(), c.form, kept));
        EXPECT_EQ(kept.data1, 0x55555555u);
        ASSERT_TRUE(ParseGuid(stray.c_str(), c.form, kept, true));
        // The last byte was 7F; with its second digit read as 0 it becomes 70.
        EXPECT_EQ(kept.data4[7], 0x70);
        std::string moved = c.text;
        // Exchanging the first hyphen with the digit after it keeps the length, so only the
        // position can give it away.
        std::swap(moved[moved.find('-')], moved[moved.find('-') + 1]);
        EXPECT_FALSE(ParseGuid(moved.c_str(), c.form, kept, true));
        EXPECT_FALSE(ParseGuid((std::string(c.text) + "0").c_str(), c.form, kept, true));
    }
    GUID unused{};
    EXPECT_FALSE(ParseGuid(nullptr, GuidTextForm::Braced, unused));
    // The form is not guessed: a text without braces fails when the braced form is asked for.
    EXPECT_FALSE(ParseGuid("0A1B2C3D-4E5F-0607-0819-2A3B4C5D6E7F", GuidTextForm::Braced, unused));
}

TEST(Guid, MalformedTextsAndSmallBuffers) {
    GUID guid = AllBytes(0x11);
    // 21 characters, 23 characters, a hyphen that is no digit of the alphabet, an empty text and
    // null.
    const char* bad[] = {"012345678901234567890", "01234567890123456789012", "0123456789-12345678901", "", nullptr};
    for (const char* text : bad)
        EXPECT_FALSE(GlobalIdToGuid(text, guid)) << (text ? text : "null");
    EXPECT_EQ(guid.data1, 0x11111111u);

    // One byte short of the text and its terminator, so the call answers null and writes nothing.
    char small[kGuidTextSize - 1];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(GuidToText(guid, small, sizeof small), nullptr);
    EXPECT_EQ(small[0], 'x');
    char shortId[kGlobalIdSize - 1] = {};
    EXPECT_EQ(GuidToGlobalId(guid, shortId, sizeof shortId), nullptr);
    EXPECT_EQ(shortId[0], 0);
}

TEST(Guid, LegacyIdentifiers) {
    GUID guid{};
    // Digit values: '1' is 1, '0' is 0; the last character is the least significant digit.
    ASSERT_TRUE(GlobalId85ToGuid("00001000020000300004", guid));
    // Each group of five digits gives 32 bits. The second is split with its high half in data2 and
    // its low half in data3, so 2 lands in data3. The third and fourth fill data4 from the low
    // byte up, putting 3 in data4[0] and 4 in data4[4].
    EXPECT_EQ(guid.data1, 1u);
    EXPECT_EQ(guid.data2, 0u);
    EXPECT_EQ(guid.data3, 2u);
    EXPECT_EQ(guid.data4[0], 3);
    EXPECT_EQ(guid.data4[4], 4);
    ASSERT_TRUE(GlobalId85ToGuid("0001000000000000000_", guid));
    // The first group is "00010", a 1 in the second-lowest place of base 85.
    EXPECT_EQ(guid.data1, 85u);
    EXPECT_EQ(guid.data4[4], 84); // '_' is digit 84
    // Five digits of value 84 exceed 32 bits and wrap.
    ASSERT_TRUE(GlobalId85ToGuid("_____000000000000000", guid));
    // 85 to the fifth power less 1 is 4437053124; less 2 to the 32nd power this leaves 142085828.
    EXPECT_EQ(guid.data1, uint32_t(uint64_t(85) * 85 * 85 * 85 * 85 - 1));
    EXPECT_FALSE(GlobalId85ToGuid("0000100002000030000", guid));
    EXPECT_FALSE(GlobalId85ToGuid("0000100002000030000\"", guid)); // '"' is not in the alphabet

    CXString id = GlobalId85ToGlobalIdString("00001000020000300004");
    ASSERT_EQ(id.GetLength(), kGlobalIdLength);
    GUID again{};
    ASSERT_TRUE(GlobalIdToGuid(id.GetText(), again));
    EXPECT_EQ(again.data3, 2u);
    // A text that cannot be converted gives an empty string.
    EXPECT_EQ(GlobalId85ToGlobalIdString("short").GetLength(), 0);
}

TEST(Guid, AnyIdGivesTextOrDistinctPlaceholders) {
    char text[kGuidTextSize];
    // The call takes both the 22-character and the 20-character form without being told which one
    // it gets.
    EXPECT_TRUE(AnyIdToGuidText(std::string(22, '0').c_str(), text, sizeof text));
    EXPECT_STREQ(text, "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(AnyIdToGuidText("00001000020000300004", text, sizeof text));
    EXPECT_STREQ(text, "{00000001-0000-0002-0300-000004000000}");

    // False does not mean the buffer is unset: it receives a numbered placeholder. Its asterisks
    // keep it from being read as a real GUID.
    ASSERT_FALSE(AnyIdToGuidText("not an id", text, sizeof text));
    std::string first = text;
    ASSERT_FALSE(AnyIdToGuidText(nullptr, text, sizeof text));
    std::string second = text;
    // The first placeholders of the process (no other test here makes one).
    EXPECT_EQ(first, "{00000000-0000-0001-****-************}");
    EXPECT_EQ(second, "{00000000-0000-0002-****-************}");

    // Without room for a full text not even a placeholder is written.
    char small[kGuidTextSize - 1] = "untouched";
    EXPECT_FALSE(AnyIdToGuidText("x", small, sizeof small));
    EXPECT_STREQ(small, "untouched");

    CXString out("old");
    EXPECT_TRUE(AnyIdToGuidString(CXString("3$$$$$$$$$$$$$$$$$$$$$"), &out));
    EXPECT_STREQ(out.GetText(), "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
    // The target may be null when only the answer is wanted.
    EXPECT_FALSE(AnyIdToGuidString(CXString("bad"), nullptr));
}

TEST(Guid, NewGuidsAndGlobalIds) {
    HostedAddOn addOn;
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        // Every other one written into a buffer: both makers answer the same form.
        char buffer[kGlobalIdSize];
        CXString id = i % 2 == 0 ? NewGlobalIdString() : CXString(NewGlobalIdText(buffer));
        ASSERT_EQ(id.GetLength(), kGlobalIdLength);
        GUID guid{};
        EXPECT_TRUE(GlobalIdToGuid(id.GetText(), guid));
        EXPECT_EQ(guid.data3 >> 12, 4); // the host makes version-4 GUIDs
        seen.insert(id.GetText());
    }
    EXPECT_EQ(seen.size(), 20u);

    GUID kept = AllBytes(0x22);
    // The failure is set on the host's conversion to text, which shows that NewGuid depends on it
    // too; the GUID passed in must then stay as it was.
    addOn.Host().ThrowOnNextCall(hostkit::kSlotGuidToText);
    NewGuid(kept);
    EXPECT_EQ(kept.data1, 0x22222222u);
    addOn.EmptySlot(hostkit::kSlotNewGuid);
    NewGuid(kept);
    EXPECT_EQ(kept.data1, 0x22222222u);
    EXPECT_EQ(NewGlobalIdString().GetLength(), 0);
    // The buffer starts with other text to show that a failure ends in an empty string and not in
    // leftovers.
    char buffer[kGlobalIdSize] = "not written over";
    EXPECT_STREQ(NewGlobalIdText(buffer), "");
}

TEST(Guid, NowSecondsIsNotCutAt2038) {
    // This time is beyond 2147483647, the largest signed 32-bit value.
    win::SetFixedUnixTime(int64_t(4102444800)); // 2100-01-01
    EXPECT_EQ(NowSeconds(), int64_t(4102444800));
    // A time before 1970 is answered as 0, not as a negative number.
    win::SetFixedUnixTime(int64_t(-5));
    EXPECT_EQ(NowSeconds(), 0);
    // Goes back to the running clock; a fixed time left in place would reach later tests in the
    // same process.
    win::SetFixedUnixTime(std::nullopt);
    EXPECT_GT(NowSeconds(), int64_t(1600000000));
}

} // namespace
