// The STEP scanner (stage 1) and the value conversions: tokens, scan errors with their place, string escapes,
// reals that read back bit for bit.
#include "step/StepScanner.h"
#include "step/StepText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace edmkit::step;

namespace {

// Drives the STEP scanner and the string, real and integer conversions with small hand-written
// texts and compares the results exactly. Two forms of ScanAll loop over ScanBatch until AtEnd:
// this one flattens the batches into pairs of kind and text for inputs that must scan, the other
// hands back the error of inputs that must not. Decode runs both string decoders on one body and
// holds them to the same answer. The encoder and real formatter tests feed their output back
// through Decode, the scanner and ParseStepReal, so a change to one side of a pair shows up here.
std::vector<std::pair<TokenKind, std::string>> ScanAll(const std::string& text, size_t target = 1) {
    StepScanner sc(text.data(), text.size());
    TokenBatch batch;
    StepError err;
    std::vector<std::pair<TokenKind, std::string>> out;
    while (!sc.AtEnd()) {
        EXPECT_TRUE(sc.ScanBatch(batch, target, err)) << err.Message();
        // EXPECT_TRUE records a failure but does not leave the loop, so a scan that stopped with
        // an error has to break out here.
        if (err) break;
        // The text is copied out because the same batch is filled again on the next round.
        for (const Token& t : batch.tokens) out.emplace_back(t.kind(), std::string(batch.Text(text.data(), t)));
    }
    return out;
}

TEST(StepScanner, TokensOfAnInstance) {
    // The semicolons inside the comment must give no token. Without them the first statement still
    // ends in exactly one Semicolon.
    std::string text = "#7=IFCCARTESIANPOINT((0.,-1.5E-3)) ; /* a comment; with ; */\n"
                       "#8=X('it''s',.T.,$,*,\"3F\",#7,-12,ISO-10303-21,END-ISO-10303-21);";
    auto toks = ScanAll(text);
    using K = TokenKind;
    // Token text is the raw source: the string keeps its outer quotes and its doubled quote, the
    // binary its double quotes, and a number its sign. Undoing escapes is left to the decoder.
    std::vector<std::pair<TokenKind, std::string>> want = {
        {K::InstanceName, "#7"}, {K::Equals, "="}, {K::Keyword, "IFCCARTESIANPOINT"}, {K::LParen, "("},
        {K::LParen, "("}, {K::Real, "0."}, {K::Comma, ","}, {K::Real, "-1.5E-3"}, {K::RParen, ")"},
        {K::RParen, ")"}, {K::Semicolon, ";"}, {K::InstanceName, "#8"}, {K::Equals, "="}, {K::Keyword, "X"},
        {K::LParen, "("}, {K::String, "'it''s'"}, {K::Comma, ","}, {K::Enumeration, ".T."}, {K::Comma, ","},
        {K::Dollar, "$"}, {K::Comma, ","}, {K::Star, "*"}, {K::Comma, ","}, {K::Binary, "\"3F\""},
        {K::Comma, ","}, {K::InstanceName, "#7"}, {K::Comma, ","}, {K::Integer, "-12"}, {K::Comma, ","},
        {K::IsoStart, "ISO-10303-21"}, {K::Comma, ","}, {K::IsoEnd, "END-ISO-10303-21"}, {K::RParen, ")"},
        {K::Semicolon, ";"}};
    EXPECT_EQ(toks, want);
}

TEST(StepScanner, BatchesEndOnStatementsAndReuseTheBuffer) {
    std::string text;
    // Each statement gives nine tokens, and the semicolon inside 'x;y' belongs to the String
    // token. It must neither end a batch nor be counted below.
    for (int i = 1; i <= 1000; ++i) text += "#" + std::to_string(i) + "=A(1,'x;y');\n";
    StepScanner sc(text.data(), text.size());
    TokenBatch batch;
    StepError err;
    size_t statements = 0, batches = 0;
    while (!sc.AtEnd()) {
        ASSERT_TRUE(sc.ScanBatch(batch, 100, err));
        ++batches;
        // back() and front() need a batch that holds at least one token, so the newline after the
        // last statement must not lead to another, empty batch.
        ASSERT_EQ(batch.tokens.back().kind(), TokenKind::Semicolon);
        for (const Token& t : batch.tokens) statements += t.kind() == TokenKind::Semicolon;
        // A batch that starts with '#' shows that the one before it stopped exactly at its
        // statement's end and left nothing over.
        EXPECT_EQ(batch.Text(text.data(), batch.tokens.front()).front(), '#');
    }
    EXPECT_EQ(statements, 1000u);
    // 1000 statements in more than 50 batches means fewer than 20 to a batch on average, so the
    // target does cut the text up.
    EXPECT_GT(batches, 50u);
}

// Scans the whole text a statement at a time; false with the error where the scan stopped.
bool ScanAll(std::string text, StepError& err) {
    // The scanner gets a pointer and a length; the by-value parameter keeps those characters alive
    // until the function returns.
    StepScanner sc(text.data(), text.size());
    TokenBatch batch;
    bool ok = true;
    while (ok && !sc.AtEnd()) ok = sc.ScanBatch(batch, 1, err);
    return ok;
}

TEST(StepScanner, ErrorsNameTheirPlace) {
    // Lines and columns count from 1. The id is that of the instance being scanned, or 0 between
    // statements, as for the comment that follows a finished #2.
    struct Case {
        const char* text;
        StepErrorCode code;
        uint32_t line, column;
        uint64_t id;
    };
    // An unclosed string or enumeration is placed at its opening character, a malformed number
    // mostly at the character that does not fit: in 1.E) the digits start at column 6 and the ')'
    // standing where an exponent digit is due is column 9. A line break inside a string restarts
    // the column, so after the 16 letters k to z the control byte is at column 17. A doubled quote
    // counts as two columns: a to h take 7 to 14, the quotes 15 and 16, i to x 17 to 32, and the
    // byte is at 33.
    const Case cases[] = {
        {"#1=A('abc", StepErrorCode::UnterminatedString, 1, 6, 1},
        {"#1=A(1);\n#2=B(2);\n/* never closed", StepErrorCode::UnterminatedComment, 3, 1, 0},
        {"#1=A(1);\n#22=B(.X);", StepErrorCode::UnterminatedEnum, 2, 7, 22},
        {"#1=A(#);", StepErrorCode::BadInstanceName, 1, 6, 1},
        {"#1=A(1.E);", StepErrorCode::BadNumber, 1, 9, 1},
        {"#1=A(1E5);", StepErrorCode::BadNumber, 1, 7, 1},
        {"#1=A(.5);", StepErrorCode::BadNumber, 1, 6, 1},
        {"#1=A(-);", StepErrorCode::BadNumber, 1, 6, 1},
        {"#1=A(\"4F\");", StepErrorCode::BadBinary, 1, 6, 1},
        {"#1=A(\"0G\");", StepErrorCode::BadBinary, 1, 8, 1},
        {"#1=A('a\x01');", StepErrorCode::ControlCharacter, 1, 8, 1},
        {"#1=A('abcdefghij\nklmnopqrstuvwxyz\x02');", StepErrorCode::ControlCharacter, 2, 17, 1},
        {"#1=A('abcdefgh''ijklmnopqrstuvwx\x1f');", StepErrorCode::ControlCharacter, 1, 33, 1},
        {"#1=A(1);\n\n  #3=A(@);", StepErrorCode::UnexpectedCharacter, 3, 8, 3},
        {"#1=A(1) / 2;", StepErrorCode::UnexpectedCharacter, 1, 9, 1},
        {"#1=A(12abc);", StepErrorCode::BadNumber, 1, 8, 1},
    };
    for (const Case& c : cases) {
        StepError err;
        const bool ok = ScanAll(c.text, err);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text << ": " << err.Message();
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_EQ(err.column, c.column) << c.text;
        EXPECT_EQ(err.instanceId, c.id) << c.text;
        EXPECT_NE(err.Message().find("line " + std::to_string(c.line)), std::string::npos);
    }
}

// A '.' that starts no enumeration value is told as what was found after it, with how such a value is written.
TEST(StepScanner, ABadEnumerationValueSaysWhatWasFound) {
    struct Case {
        const char* text;
        const char* found;
    };
    // The character found is worded by its sort: a space or line break by name, a printable one in
    // quotes, another as a hexadecimal byte. A long value is cut after 32 characters, the dot
    // included, so of the 36 letters in the last case 31 are shown before the "...".
    const Case cases[] = {
        {"#1=A(.NOT AN ENUMERATION);", "'.NOT' is followed by a space, not by the '.' that closes it"},
        {"#1=A(.X\n.);", "'.X' is followed by a line break, not by the '.' that closes it"},
        {"#1=A(.);", "'.' is followed by ')', not by a name"},
        {"#1=A(.\x01.);", "'.' is followed by the byte 0x01, not by a name"},
        {"#1=A(.ELEMENT", "the file ends after '.ELEMENT'"},
        {"#1=A(.ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ)", "'.ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE...' is followed by ')', not by the '.' that closes it"},
    };
    for (const Case& c : cases) {
        StepError err;
        const bool ok = ScanAll(c.text, err);
        ASSERT_FALSE(ok) << c.text;
        EXPECT_EQ(err.code, StepErrorCode::UnterminatedEnum) << c.text;
        // The place is the opening dot at column 6 in each case, not the character that broke the
        // value.
        EXPECT_EQ(err.Message(), "line 1, column 6 (#1): bad enumeration value: " + std::string(c.found) +
                                     " (an enumeration value is written between dots, as .ELEMENT.)")
            << c.text;
    }
}

// Decodes both ways: appended to a text, and where it will stay, in a block of exactly the body's size (the
// address sanitizer sees a byte written past it).
std::string Decode(const std::string& body, bool* ok = nullptr) {
    std::string out;
    size_t at = 0;
    bool r = DecodeStepString(body, out, at);
    // The body's size is enough because no escape decodes to more bytes than it is written with:
    // \S\D is four characters and gives two bytes. An empty body asks for a zero-length array,
    // which new allows.
    std::unique_ptr<char[]> block(new char[body.size()]);
    size_t length = 0, inPlaceAt = 0;
    const bool inPlace = DecodeStepStringInto(body, block.get(), length, inPlaceAt);
    EXPECT_EQ(inPlace, r) << body;
    if (r && inPlace) {
        EXPECT_LE(length, body.size()) << body;
        EXPECT_EQ(std::string(block.get(), length), out) << body;
    } else {
        // On failure the two decoders must also agree on the offset where they stopped.
        EXPECT_EQ(inPlaceAt, at) << body;
    }
    // Without an ok pointer the body is expected to decode; a caller that passes one judges the
    // result itself.
    if (ok) {
        *ok = r;
    } else {
        EXPECT_TRUE(r) << body;
    }
    return out;
}

TEST(StepText, DecodesEveryEscape) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"it''s", "it's"},
        {"a\\\\b", "a\\b"},
        {"\\S\\D", "\xC3\x84"},                       // 0xC4 in ISO 8859-1: A umlaut
        {"\\PB\\\\S\\9", "\xC5\xA1"},                 // 0xB9 in ISO 8859-2: U+0161, s with caron
        {"\\PH\\\\S\\_", "\xE2\x80\x97"},            // 0xDF in ISO 8859-8: U+2017, three bytes of four
        {"\\X\\E9t\\X\\E9", "\xC3\xA9t\xC3\xA9"},
        {"\\X2\\00E9006D\\X0\\!", "\xC3\xA9m!"},
        {"\\X2\\D83DDE00\\X0\\", "\xF0\x9F\x98\x80"}, // surrogate pair
        {"\\X4\\0001F600\\X0\\", "\xF0\x9F\x98\x80"},
        {"folded\r\n line", "folded line"},
        {"\\S\\''", "\xC2\xA7"},                        // \S\' is the section sign
        {"caf\xC3\xA9", "caf\xC3\xA9"},               // raw UTF-8 passes through
    };
    for (auto& [in, want] : cases) {
        EXPECT_EQ(Decode(in), want) << in;
    }
    for (const char* bad : {"a\\b", "\\X\\G0", "\\X2\\00E\\X0\\", "\\X2\\D83D\\X0\\", "\\X2\\DE00\\X0\\",
                            "\\X4\\00110000\\X0\\", "\\PZ\\", "\\", "\\X2\\0041"}) {
        // Starts as true so that the check fails if Decode does not set it.
        bool ok = true;
        Decode(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(StepText, EncodeThenDecodeGivesTheText) {
    const char* texts[] = {"", "plain ASCII 123", "it's a \\ path", "caf\xC3\xA9 \xE2\x82\xAC 10",
                           "\xF0\x9F\x98\x80 beyond the plane", "line\nbreak\ttab", "\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9"};
    for (const char* t : texts) {
        std::string enc;
        EncodeStepString(t, enc);
        // Guards the substr below, where size() - 2 would wrap round for anything shorter than the
        // two quotes.
        ASSERT_GE(enc.size(), 2u);
        EXPECT_EQ(enc.front(), '\'');
        EXPECT_EQ(enc.back(), '\'');
        for (unsigned char c : enc) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << t;
        EXPECT_EQ(Decode(enc.substr(1, enc.size() - 2)), t) << enc;
    }
    std::string enc;
    EncodeStepString("caf\xC3\xA9", enc);
    EXPECT_EQ(enc, "'caf\\X2\\00E9\\X0\\'");
    enc.clear();
    EncodeStepString("\xFF", enc); // not UTF-8: taken as ISO 8859-1
    EXPECT_EQ(enc, "'\\X2\\00FF\\X0\\'");
}

// Every byte at every place of a text longer than a word, among plain characters: the byte is written as the
// single characters are (a printable one as itself, a quote or backslash doubled, any other escaped) and the text
// reads back as it was.
TEST(StepText, EachByteAtEachPlaceIsWrittenAsAlone) {
    for (int byte = 1; byte < 256; ++byte) {
        std::string alone;
        EncodeStepString(std::string(1, char(byte)), alone);
        const std::string inner = alone.substr(1, alone.size() - 2);
        // 19 characters are two groups of eight and three over, so the byte stands at each place
        // of a full group and also in the remainder.
        for (size_t at = 0; at < 19; ++at) {
            std::string text(19, 'a');
            text[at] = char(byte);
            std::string enc;
            EncodeStepString(text, enc);
            // The plain characters on both sides must come through untouched. A quote at place 2
            // gives two a's, two quotes and 16 a's between the outer quotes.
            const std::string expected = "'" + std::string(at, 'a') + inner + std::string(18 - at, 'a') + "'";
            ASSERT_EQ(enc, expected) << "byte " << byte << " at " << at;
            // A lone byte from 0x80 up is not UTF-8 and is encoded as ISO 8859-1, so it reads back
            // as two bytes (0xE9 as C3 A9) and not as the text that went in.
            if (byte < 0x80)
                EXPECT_EQ(Decode(enc.substr(1, enc.size() - 2)), text) << enc;
        }
    }
}

TEST(StepText, RealsReadBackBitForBit) {
    // Chosen for the edges: both zeros, the largest and smallest normal values, subnormals down to
    // the last bit, and powers of ten on both sides of the switch to an exponent.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1e-5, 1e308, -1e308,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-324 * 3,
                             2.2250738585072009e-308, 123456789012345680.0, 3.141592653589793, 1.0 / 3.0,
                             -2.5e-300, 1e21, 1e22, 100.0, 12345.678};
    for (double v : values) {
        char buf[kMaxStepRealChars];
        char* e = FormatStepReal(v, buf);
        ASSERT_NE(e, nullptr);
        // The formatter returns the end of what it wrote, and the length is taken from that
        // pointer, not from a terminating zero.
        std::string s(buf, e);
        // Valid STEP REAL: digit, '.', optional 'E' exponent.
        size_t dot = s.find('.');
        ASSERT_NE(dot, std::string::npos) << s;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(s[dot - 1]))) << s;
        EXPECT_EQ(s.find('e'), std::string::npos) << s;
        if (size_t ex = s.find('E'); ex != std::string::npos) {
            EXPECT_LT(dot, ex) << s;
        }
        // The scanner takes it as one Real token.
        auto toks = ScanAll(s);
        ASSERT_EQ(toks.size(), 1u) << s;
        EXPECT_EQ(toks[0].first, TokenKind::Real) << s;
        // 7 is none of the values, so a parser that returned true without storing a result would
        // be caught.
        double back = 7;
        ASSERT_TRUE(ParseStepReal(s, back)) << s;
        // Compares bits because == holds 0.0 and -0.0 equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << s;
    }
    char buf[kMaxStepRealChars];
    EXPECT_EQ(std::string(buf, FormatStepReal(1.0, buf)), "1.");
    EXPECT_EQ(std::string(buf, FormatStepReal(0.5, buf)), "0.5");
    EXPECT_EQ(std::string(buf, FormatStepReal(1e-5, buf)), "1.E-05");
    EXPECT_EQ(std::string(buf, FormatStepReal(-0.0, buf)), "-0.");
    // Infinity and NaN have no STEP form, so a caller must test for null before using the result
    // as an end pointer.
    EXPECT_EQ(FormatStepReal(std::numeric_limits<double>::infinity(), buf), nullptr);
    EXPECT_EQ(FormatStepReal(std::nan(""), buf), nullptr);
    double v;
    EXPECT_TRUE(ParseStepReal("+2.5", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_TRUE(ParseStepReal("1.E-400", v)); // underflow reads as zero
    EXPECT_EQ(v, 0.0);
    // Overflow is refused instead of giving infinity, unlike the underflow above, which is
    // accepted as zero.
    EXPECT_FALSE(ParseStepReal("1.E400", v));
    int64_t i;
    EXPECT_TRUE(ParseStepInteger("-42", i));
    EXPECT_EQ(i, -42);
    // Twenty nines exceed the int64_t maximum of about 9.22e18; the value is refused, not wrapped
    // or clamped.
    EXPECT_FALSE(ParseStepInteger("99999999999999999999", i));
}

} // namespace
