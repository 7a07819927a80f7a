// CXString growth, comparison through the host, wildcard matching, bounded copies and HashName.
#include "foundation/CXString.h"

#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(CXString, GrowthFollowsCapacityAndGrowStepRules) {
    // A string that never held text has no buffer, yet GetText still answers an empty C string, so
    // callers need no null check.
    CXString s;
    EXPECT_FALSE(s.HasBuffer());
    EXPECT_STREQ(s.GetText(), "");
    s.AppendChar('a');
    EXPECT_EQ(s.GetCapacity(), 2); // a first allocation is exact
    s.AppendChar('b');
    EXPECT_EQ(s.GetCapacity(), 256); // 32 rounded up to the grow step
    EXPECT_STREQ(s.GetText(), "ab");

    // A grow step from 32 to 65536 is kept after rounding up to a multiple of 8, so 33 becomes 40
    // and 100 becomes 104. A request outside that range, such as 20 or 70000, falls back to 256.
    struct Case {
        int32_t requested, used;
    } cases[] = {{100, 104}, {20, 256}, {70000, 256}, {32, 32}, {65536, 65536}, {33, 40}};
    for (const Case& c : cases) {
        CXString t(4, c.requested);
        EXPECT_EQ(t.GetGrowStep(), c.used) << c.requested;
        EXPECT_EQ(t.GetCapacity(), 4);
    }
    // "xyz" needs 4 bytes with its terminator, more than the capacity of 1, so the buffer grows to
    // one whole step of 104.
    CXString t(1, 100);
    t.Append("xyz");
    EXPECT_EQ(t.GetCapacity(), 104);

    // A copy allocates just what the text needs, 3 characters and the terminator, but takes over
    // the grow step of its source.
    CXString copy(t);
    EXPECT_EQ(copy.GetCapacity(), 4);
    EXPECT_EQ(copy.GetGrowStep(), 104);
    CXString noBuffer;
    // Copying a string without a buffer gives one that has a buffer, so the two states are not
    // carried over by a copy.
    CXString emptyCopy(noBuffer);
    EXPECT_TRUE(emptyCopy.HasBuffer());
}

TEST(CXString, EditingOperations) {
    CXString s("  a b  ");
    s.Trim();
    EXPECT_STREQ(s.GetText(), "a b");
    CXString blanks("   ");
    blanks.Trim();
    EXPECT_STREQ(blanks.GetText(), "");
    EXPECT_EQ(blanks.GetLength(), 0);

    CXString t("abcdef");
    // Truncate(0) leaves the text alone instead of emptying it, as does a length equal to the
    // current one; Clear is the way to empty a string.
    t.Truncate(0);
    t.Truncate(6);
    EXPECT_STREQ(t.GetText(), "abcdef");
    t.Truncate(4);
    EXPECT_STREQ(t.GetText(), "abcd");
    t.KeepRight(4);
    EXPECT_STREQ(t.GetText(), "abcd");
    t.KeepRight(2);
    EXPECT_STREQ(t.GetText(), "cd");
    // In "cd" index 2 is the terminator, while 3 and -1 lie outside the text; all three read as 0.
    EXPECT_EQ(t.CharAt(1), 'd');
    EXPECT_EQ(t.CharAt(2), 0);
    EXPECT_EQ(t.CharAt(3), 0);
    EXPECT_EQ(t.CharAt(-1), 0);

    CXString u("x");
    // The count limits "abc" to "ab"; a null pointer, an empty text with count 3 and a count of 0
    // each add nothing. The chain continues after them, and 5000000000 needs more than 32 bits.
    u.Append("abc", 2).Append(nullptr).Append("", 3).Append("q", 0).AppendInt(-42).AppendLong(5000000000LL);
    EXPECT_STREQ(u.GetText(), "xab-425000000000");
    CXString extremes;
    // The two minimum values have no positive counterpart in their type, so a conversion that
    // simply negates them first would overflow.
    extremes.AppendInt(0).Append(" ").AppendInt(INT32_MIN).Append(" ").AppendLong(INT64_MIN).Append(" ").AppendLong(INT64_MAX);
    EXPECT_STREQ(extremes.GetText(), "0 -2147483648 -9223372036854775808 9223372036854775807");
    CXString r;
    r.AppendReal(1.5);
    EXPECT_STREQ(r.GetText(), "1.500000000000000");
    r.Clear();
    r.AppendReal(-1.7976931348623157e308); // a long %f result: must neither overflow nor be cut
    // The sign, 309 digits before the point, the point and 15 decimals make 326 characters.
    EXPECT_EQ(r.GetLength(), 1 + 309 + 1 + 15);

    // Appending a string's own text to itself.
    CXString self("abcdefgh");
    // The argument points into the buffer that growing may replace, so the source text has to
    // outlive the move. Offset 4 selects "efgh".
    self.Append(self.GetText() + 4);
    EXPECT_STREQ(self.GetText(), "abcdefghefgh");
    // The length to append is the 12 characters held before the call; the result is 24 long.
    self.Append(self);
    EXPECT_STREQ(self.GetText(), "abcdefghefghabcdefghefgh");
    // Offset 20 of 24 leaves "efgh", which is moved to the front of the same buffer that it is
    // read from.
    self.Assign(self.GetText() + 20);
    EXPECT_STREQ(self.GetText(), "efgh");
    // Assigning through the reference makes source and target one object, so the text must not be
    // released before it is copied.
    const CXString& same = self;
    self = same;
    EXPECT_STREQ(self.GetText(), "efgh");
    // The cast fixes which overload is called. A null text empties the string but leaves it with a
    // buffer.
    self.Assign(static_cast<const char*>(nullptr));
    EXPECT_TRUE(self.HasBuffer());
    EXPECT_EQ(self.GetLength(), 0);
}

TEST(CXString, FormatIsBoundedAndFormatTextKeepsTextForEmptyFormat) {
    CXString s;
    s.Format("%d-%s", 7, "x");
    EXPECT_STREQ(s.GetText(), "7-x");
    EXPECT_GE(s.GetCapacity(), 1024);
    std::string big(3000, 'z');
    // The formatted text would be 3001 characters. It is cut to 1023, which with the terminator
    // fills 1024 bytes.
    s.Format("%s!", big.c_str());
    EXPECT_EQ(s.GetLength(), 1023);
    EXPECT_EQ(std::strlen(s.GetText()), 1023u);
    // The argument is the last 23 characters of the 1023 held, and it lies in the buffer the
    // result goes to.
    s.Format("%s", s.GetText() + 1000); // its own text as argument
    EXPECT_EQ(s.GetLength(), 23);
    s.Format(nullptr);
    EXPECT_EQ(s.GetLength(), 0);

    s.Assign("keep");
    // An empty format leaves the old text, whereas the null format given to Format above empties
    // it.
    s.FormatText(CXString(""), 1);
    EXPECT_STREQ(s.GetText(), "keep");
    s.FormatText(CXString("n=%d"), 12);
    EXPECT_STREQ(s.GetText(), "n=12");
    // The string is both format and target, so the format must stay readable until the output is
    // complete.
    s.Assign("%s|%s");
    s.FormatText(s, "a", "b");
    EXPECT_STREQ(s.GetText(), "a|b");
}

TEST(CXString, ComparisonsGoThroughTheHost) {
    HostedAddOn addOn;
    // One string never had a buffer and the other has an empty one. IsEqualExact takes null as
    // equal to the first only, while IsEqual takes it as equal to neither.
    CXString never;
    CXString cleared("x");
    cleared.Clear();
    EXPECT_TRUE(never.IsEqualExact(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(cleared.IsEqualExact(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(never.IsEqual(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(cleared.IsEqual(static_cast<const char*>(nullptr)));

    CXString exx("EXX");
    EXPECT_TRUE(exx.IsEqual("exx"));
    EXPECT_FALSE(exx.IsEqualExact("exx"));
    EXPECT_TRUE(exx.IsEqualExact("EXX"));
    EXPECT_FALSE(exx.IsEqual("exxx"));
    EXPECT_TRUE(exx.IsEqual(CXString("eXx")));
    EXPECT_FALSE(exx.IsEqualExact(CXString("eXx")));
    EXPECT_TRUE(never.IsEqual(CXString()));
    EXPECT_FALSE(never.IsEqual(cleared)); // one without buffer
    EXPECT_TRUE(cleared.IsEqualExact(CXString("")));

    // The result is the difference at the first unequal character, not just a sign: the terminator
    // 0 minus 'c' gives -99, and the reverse gives 99.
    EXPECT_EQ(CXString("ab").Compare(CXString("abc")), -'c');
    EXPECT_EQ(CXString("abc").Compare(CXString("ab")), 'c');
    EXPECT_EQ(CXString().Compare(CXString("")), 0);
    // Against a string without a buffer the answer is a plain -1 or 1, not a character difference
    // such as -97.
    EXPECT_EQ(CXString().Compare(CXString("a")), -1);
    EXPECT_EQ(CXString("a").Compare(CXString()), 1);
    // As a signed character \x80 is -128 and sorts before 'a', which is 97.
    EXPECT_LT(CXString("\x80").Compare(CXString("a")), 0); // signed characters

    CXString text("Wall_Standard wall");
    int32_t pos = -1;
    // Starting at 1 skips the match at 0. The position found counts from the beginning of the
    // text, not from the starting offset.
    EXPECT_TRUE(text.FindNoCaseFrom("WALL", 1, pos));
    EXPECT_EQ(pos, 14);
    EXPECT_TRUE(text.FindNoCase("standard"));
    EXPECT_FALSE(text.FindNoCase(""));
    EXPECT_STREQ(text.GetText(), "Wall_Standard wall"); // searched on copies
    EXPECT_TRUE(text.FindFrom(CXString("wall"), 0, pos));
    EXPECT_EQ(pos, 14);
    // The text is 18 characters long, so a search from 18 has nothing left to look at.
    EXPECT_FALSE(text.FindFrom(CXString("wall"), 18, pos));
    // Find answers a pointer into the string's own text, here at the "S" of "Standard".
    EXPECT_EQ(text.Find("Stand"), text.GetText() + 5);
    EXPECT_EQ(text.Find(""), nullptr);
    EXPECT_EQ(CXString().Find("a"), nullptr);

    CXString upper("mixed Case");
    upper.ToUpper();
    EXPECT_STREQ(upper.GetText(), "MIXED CASE");
}

TEST(CXString, WildcardMatching) {
    // A closing '*' needs at least one character, so "ab*" refuses "ab". In "a*c" the star does
    // not stand for a run in the middle. '?' stands for exactly one character, the whole text must
    // be covered and case counts.
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"ab*", "abc", true},   {"ab*", "abcdef", true}, {"ab*", "ab", false},  {"ab*", "xbc", false},
        {"a*c", "abc", false},  {"a?c", "abc", true},    {"a?c", "abcd", false}, {"abc", "abc", true},
        {"abc", "abC", false},  {"**", "ab", true},      {"", "a", false},       {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CXString(c.pattern).MatchWildcard(c.text), c.match) << c.pattern << " / " << c.text;
    EXPECT_FALSE(CXString("a*").MatchWildcard(nullptr));
    EXPECT_FALSE(CXString("a*").MatchWildcard(CXString()));
    EXPECT_TRUE(CXString("a*").MatchWildcard(CXString("ab")));
}

TEST(CXString, BoundedCopies) {
    char buffer[5];
    // Five bytes hold four characters and the terminator. False reports that text was cut, though
    // the cut text is still written.
    EXPECT_FALSE(CXString("abcde").CopyTo(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_TRUE(CXString("abcd").CopyTo(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_FALSE(CXString("a").CopyTo(nullptr, 5));
    buffer[0] = 'q';
    // With size 0 nothing is written, not even a terminator, and the call still answers true; the
    // 'q' shows the buffer was left alone.
    EXPECT_TRUE(CXString("a").CopyTo(buffer, 0));
    EXPECT_EQ(buffer[0], 'q');

    char text[8] = "ab";
    EXPECT_TRUE(StrAppendBounded(text, "cd", sizeof text));
    EXPECT_STREQ(text, "abcd");
    // The size is that of the whole field, not the room left: 8 bytes less 4 used and 1 for the
    // terminator leave space for "efg".
    EXPECT_FALSE(StrAppendBounded(text, "efghij", sizeof text));
    EXPECT_STREQ(text, "abcdefg");
    EXPECT_FALSE(StrAppendBounded(text, "x", sizeof text));
    EXPECT_STREQ(text, "abcdefg");
    // An empty addition to a full field loses nothing, so it succeeds.
    EXPECT_TRUE(StrAppendBounded(text, "", sizeof text));
    EXPECT_FALSE(StrAppendBounded(nullptr, "x", 8));
    EXPECT_TRUE(StrAppendBounded(text, "x", 0));

    char unterminated[4] = {'a', 'b', 'c', 'd'}; // never read past its size
    EXPECT_FALSE(StrAppendBounded(unterminated, "x", sizeof unterminated));
    // Without a terminator inside the 4 bytes, the last one is given up for it and 'd' is lost.
    EXPECT_STREQ(unterminated, "abc");
}

// A text cut to a field is cut before the character that does not fit whole: "ü" is two bytes, "–" three.
TEST(CXString, BoundedCopiesCutOnACharacter) {
    struct Case {
        const char* text;
        int32_t size;
        const char* kept;
    };
    // The size includes the terminator. Size 3 leaves two bytes, "S" and \xC3, and the cut steps
    // back to "S" because \xC3 alone is half a character.
    const Case cases[] = {
        {"S\xC3\xBC" "d", 3, "S"},          // the first byte of "ü" would be the last one kept
        {"S\xC3\xBC" "d", 4, "S\xC3\xBC"},  // "ü" fits whole
        {"a\xE2\x80\x93", 3, "a"},          // two of the three bytes of "–"
        {"a\xE2\x80\x93", 4, "a"},
        {"a\xE2\x80\x93" "b", 5, "a\xE2\x80\x93"},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80"}, // no character to cut before: cut where the size says
        {"abcdef", 4, "abc"},
    };
    for (const Case& c : cases) {
        char field[8] = {};
        EXPECT_FALSE(StrCopyBounded(field, c.text, c.size)) << c.text;
        EXPECT_STREQ(field, c.kept) << c.text;
        // Appending to an empty field must cut at the same place as copying.
        char appended[8] = {};
        EXPECT_FALSE(StrAppendBounded(appended, c.text, c.size)) << c.text;
        EXPECT_STREQ(appended, c.kept) << c.text;
    }
    EXPECT_EQ(Utf8CutLength("S\xC3\xBC", 8), 3u) << "a text that fits is kept whole";
    EXPECT_EQ(Utf8CutLength(nullptr, 8), 0u);
}

TEST(CXString, HashNameAndHashStrings) {
    // Fewer than four characters form only a tail, packed with the first character highest:
    // 0x616263. A full word, as in the next check, has its first character lowest: 0x64636261.
    EXPECT_EQ(HashName("abc"), (uint32_t('a') << 16) | (uint32_t('b') << 8) | uint32_t('c'));
    EXPECT_EQ(HashName("abcd"), uint32_t('a') | (uint32_t('b') << 8) | (uint32_t('c') << 16) | (uint32_t('d') << 24));
    EXPECT_EQ(HashName(""), 0u);
    EXPECT_EQ(HashName(nullptr), 0u);
    // One tail byte: the word is rotated left by 1.
    uint32_t w = uint32_t('a') | (uint32_t('b') << 8) | (uint32_t('c') << 16) | (uint32_t('d') << 24);
    EXPECT_EQ(HashName("abcde"), uint32_t('e') ^ ((w << 1) | (w >> 31)));
    // No tail: the second word is rotated by 1, the first not at all.
    EXPECT_EQ(HashName("abcdabcd"), w ^ ((w << 1) | (w >> 31)));
    EXPECT_EQ(CXString("abcd").Hash(), HashName("abcd"));

    HostedAddOn addOn;
    CXHashString a("Name"), b(CXString("Name")), c("name"), empty;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(empty.GetHash(), 0u);
    // Assigning renews the hash along with the text; null gives hash 0 and an empty text rather
    // than a null one.
    a.Assign(nullptr);
    EXPECT_EQ(a.GetHash(), 0u);
    EXPECT_STREQ(a.GetText(), "");
    a.Assign("name");
    EXPECT_TRUE(a == c);
}

TEST(CXString, WideTextsConvertThroughTheHost) {
    HostedAddOn addOn;
    CXString s(u"W\u00e4nde");
    EXPECT_STREQ(s.GetText(), "W\xc3\xa4nde");
    // The length counts bytes, not characters: "ä" takes two, so five characters give 6.
    EXPECT_EQ(s.GetLength(), 6);
    CXString empty(u"");
    EXPECT_FALSE(empty.HasBuffer());
    s.AppendWide(u"!");
    EXPECT_STREQ(s.GetText(), "W\xc3\xa4nde!");
    s.AssignWide(u"ab");
    EXPECT_STREQ(s.GetText(), "ab");
    // The next conversion throws inside the host. The constructor must absorb that and leave an
    // empty string.
    addOn.Host().ThrowOnNextCall(hostkit::kSlotWideToNarrow);
    CXString failed(u"abc");
    EXPECT_EQ(failed.GetLength(), 0);
}

} // namespace
