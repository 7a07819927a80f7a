// The readers of generated library-part scripts.
#include "foundation/ScriptScanner.h"

#include "foundation/CXString.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ScriptScanner;

namespace {

// Checks the readers that take a library-part script apart piece by piece. They share one
// position, passed by reference: each call starts where the last one stopped and moves it on, so a
// script line is read by calling them in the order of its parts. Each reader reports success as a
// bool and puts its value in an output argument. ReadElementText comes before them in use, as it
// fetches the script text through a callback.
TEST(ScriptScanner, BlanksCommentsAndCommas) {
    uint32_t pos = 0;
    // The comment counts as blank up to its line break at index 10. Two more blanks follow, so the
    // position stops on the X at 13.
    EXPECT_TRUE(SkipBlanks(" \t\r\n! note\n  X", pos));
    EXPECT_EQ(pos, 13u);
    pos = 0;
    // The comment runs to the end of the text, so nothing is left to read and the result is false.
    EXPECT_FALSE(SkipBlanks("  ! only a comment", pos));
    pos = 0;
    EXPECT_FALSE(SkipBlanks(nullptr, pos));
    pos = 0;
    // The blanks after the comma are skipped too, which leaves the position on the 3.
    EXPECT_TRUE(SkipComma(" , 3", pos));
    EXPECT_EQ(pos, 3u);
    pos = 0;
    // The comma is there but nothing follows it, and that counts as a failure.
    EXPECT_FALSE(SkipComma(" ,", pos));
    pos = 0;
    EXPECT_FALSE(SkipComma(" ;3", pos));
}

TEST(ScriptScanner, Identifiers) {
    HostedAddOn hosted;
    CXString out;
    uint32_t pos = 0;
    EXPECT_TRUE(ReadIdentifier("  ws", pos, out, true));
    EXPECT_STREQ(out.GetText(), "WS");
    pos = 0;
    // With false the word is added to what the string already holds: "WS" becomes "WSROTZ2".
    // Letters are turned to upper case in both modes.
    EXPECT_TRUE(ReadIdentifier("Rotz2_a", pos, out, false));
    EXPECT_STREQ(out.GetText(), "WSROTZ2");
    EXPECT_EQ(pos, 5u); // '_' ends the word
    pos = 0;
    EXPECT_FALSE(ReadIdentifier("2abc", pos, out, true));
}

TEST(ScriptScanner, Numbers) {
    struct RealCase {
        const char* text;
        bool ok;
        double value;
    };
    // A number must end at a character that may follow it. For a real that is a comma, a bracket
    // ")", a blank, the "!" of a comment or the end of the text. "3]" therefore fails as a real,
    // though it is a valid integer below.
    const RealCase reals[] = {
        {"-12.5,", true, -12.5}, {"-12.5a", false, 0}, {" 3)", true, 3},   {"0.125 ", true, 0.125},
        {"7!c", true, 7},        {"1.2.3,", false, 0}, {"3]", false, 0},   {"-,", false, 0},
        {"42", true, 42}, // the end of the text also ends a number
    };
    for (const RealCase& c : reals) {
        uint32_t pos = 0;
        // The start value of 99 shows that a failed read writes 0 and does not leave the output
        // alone.
        double v = 99;
        EXPECT_EQ(ReadReal(c.text, pos, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Both ends of the 32-bit range are accepted and one above the maximum is refused. The minimum
    // needs care, since its digits without the sign do not fit an int32_t.
    const IntCase ints[] = {
        {"3]", true, 3},        {"-17,", true, -17}, {"12x", false, 0},  {"2147483647,", true, 2147483647},
        {"-2147483648=", true, INT32_MIN}, {"2147483648,", false, 0}, {"99999999999999999999,", false, 0},
        {"5.", false, 0},
    };
    for (const IntCase& c : ints) {
        uint32_t pos = 0;
        int32_t v = 99;
        EXPECT_EQ(ReadInteger(c.text, pos, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ScriptScanner, AddPattern) {
    const char* script = "ADD 1.5, -2, 0.25\nROTZ 90 ! turn\n";
    uint32_t pos = 0;
    CXString word;
    double x = 0, y = 0, z = 0, angle = 0;
    ASSERT_TRUE(ReadIdentifier(script, pos, word, true));
    ASSERT_TRUE(ReadReal(script, pos, x));
    // ReadReal stops in front of the comma, so it has to be skipped before the next number.
    ASSERT_TRUE(SkipComma(script, pos));
    ASSERT_TRUE(ReadReal(script, pos, y));
    ASSERT_TRUE(SkipComma(script, pos));
    ASSERT_TRUE(ReadReal(script, pos, z));
    // The identifier reader passes the line break by itself, so a new script line needs no extra
    // call.
    ASSERT_TRUE(ReadIdentifier(script, pos, word, true));
    ASSERT_TRUE(ReadReal(script, pos, angle));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(z, 0.25);
    EXPECT_EQ(angle, 90);
    // Only the comment and a line break remain after the 90, so this is the end of the script.
    EXPECT_FALSE(SkipBlanks(script, pos));
}

TEST(ScriptScanner, StringsCharsAndWords) {
    CXString out;
    uint32_t pos = 0;
    EXPECT_TRUE(ReadString(" \"a b\" rest", pos, out));
    EXPECT_STREQ(out.GetText(), "a b");
    // The closing quote is at index 5, and the position ends just behind it.
    EXPECT_EQ(pos, 6u);

    out = "kept";
    pos = 0;
    // A string must close on its own line. The failure also empties the output, so "kept" is gone.
    EXPECT_FALSE(ReadString("\"broken\nline\"", pos, out));
    EXPECT_TRUE(out.IsEmpty());
    pos = 0;
    EXPECT_FALSE(ReadString("\"open", pos, out));
    pos = 0;
    EXPECT_FALSE(ReadString("x\"y\"", pos, out));

    pos = 0;
    EXPECT_FALSE(ExpectChar(" :", pos, '='));
    // The wrong character is consumed even though the call fails. A caller that wants to try
    // something else must keep the old position.
    EXPECT_EQ(pos, 2u);
    pos = 0;
    EXPECT_TRUE(ExpectChar(" =", pos, '='));

    out.Clear();
    pos = 0;
    // With true the blanks and tabs inside the word are dropped, and the comma at index 7 ends it.
    // With false, below, the inner blank stays and the line break ends the word.
    EXPECT_TRUE(ReadWord("  a b\tc,d", pos, out, true));
    EXPECT_STREQ(out.GetText(), "abc");
    EXPECT_EQ(pos, 7u);
    out.Clear();
    pos = 0;
    EXPECT_TRUE(ReadWord("a b\r\n", pos, out, false));
    EXPECT_STREQ(out.GetText(), "a b");
    pos = 0;
    EXPECT_FALSE(ReadWord("   ", pos, out, false));
}

TEST(ReadElementText, ProbesThenReadsTheWholeSection) {
    std::string section = "BLOCK 1, 2, 3\n";
    // Stands in for a section of 14 characters: it copies what fits, ends it with a zero and
    // returns the full length whatever the buffer size. The size must be at least 1, as 0 would
    // wrap around in the subtraction.
    auto reader = [&](char* buffer, int32_t size) {
        size_t n = std::min(section.size(), size_t(size) - 1);
        std::memcpy(buffer, section.data(), n);
        buffer[n] = 0;
        return int32_t(section.size());
    };
    auto text = ReadElementText(reader);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "BLOCK 1, 2, 3\n");

    // Lengths of zero and below and an empty reader all give a null result, so callers need one
    // check.
    EXPECT_FALSE(ReadElementText([](char*, int32_t) { return 0; }));
    EXPECT_FALSE(ReadElementText([](char*, int32_t) { return -1; }));
    EXPECT_FALSE(ReadElementText(SectionReader()));
    int32_t calls = 0;
    // The first call reports 20 characters and the second 21. The buffer was sized from the first
    // answer, so the text could be cut, and the result is refused.
    EXPECT_FALSE(ReadElementText([&](char* buffer, int32_t size) {
        buffer[0] = 0;
        return ++calls == 1 ? 20 : 21; // the section changed between the two reads
    }));
}

} // namespace
