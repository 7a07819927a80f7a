// Parameters, chunked scripts, the text hash, edge classification and the body script primitives; every
// body script is run through the host's interpreter.
#include "libparts/LibPartConstants.h"
#include "libparts/LibPartCreate.h"
#include "libparts/LibPartScript.h"

#include "LibPartTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

using namespace libparts;
using namespace libparts_test;

namespace {

// The search goes on one character behind each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Builds vertex loops for the tests; -2 ends a polygon, so {0, 1, 2, -2, 0, 1, 3, -2} is two
// triangles.
geo::IndexList Indices(std::initializer_list<int32_t> values) {
    geo::IndexList list;
    for (int32_t v : values)
        list.Push(v);
    return list;
}

// Runs the joined text of the chunks, so a break between two chunks must not disturb the script.
host::script::ScriptResult RunBody(const ScriptChunkList& chunks) {
    return host::script::RunScript(host::script::Section::Body3D, chunks.Text().GetText(), {});
}

} // namespace

TEST(TextHash, KnownValuesAndIgnoredCharacters) {
    EXPECT_EQ(TextHash(""), 0u);
    EXPECT_EQ(TextHash("abc"), 0x12Au);
    // Blanks and characters above 122 take no part but count as positions.
    EXPECT_NE(TextHash("a bc"), TextHash("abc"));
    // The brace has code 123, just above the limit, and stands where the other text has its blank,
    // so b and c keep their positions and the hashes agree.
    EXPECT_EQ(TextHash("a{bc") , TextHash("a bc"));
}

// A script real is written exactly as printf's "%.15f" writes it, for every kind of value a body can hold.
TEST(AppendScriptReal, WritesWhatFifteenFixedDecimalsOfPrintfWrite) {
    // Covers both signed zeros, values at or below the last decimal (1e-16, 5e-16),
    // 9007199254740993, which a double cannot hold exactly, both ends of the range, and infinities
    // and NaNs with either sign.
    const double values[] = {0.0,     -0.0,         1.0,     -2.5,          0.1 + 0.2,    1e-16,     5e-16,
                             123.456, -0.000000001, 1e15,    9007199254740993.0, 1e300, -1e300,   5e-324,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        // The longest text is -1e300: a sign, 301 digits, the point and 15 decimals make 318
        // characters.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%*.*f", 1, 15, v);
        // The text in front shows that the number is appended and does not replace what is there.
        CXString text("x=");
        AppendScriptReal(text, v);
        EXPECT_EQ(std::string(text.GetText()), std::string("x=") + expected) << v;
    }
}

TEST(ScriptChunkList, LinesAreNeverSplitAndChunkingShowsInTheHash) {
    ScriptChunkList lines;
    std::string line(1000, 'x');
    for (int k = 0; k < 3; ++k)
        lines.Append((line + "\n").c_str());
    EXPECT_EQ(lines.GetCount(), 2); // 2002 characters fill the first chunk of 3000; the third line does not fit
    ScriptChunkList whole;
    // The joined 3003 characters go in as one piece and stay one chunk although they exceed 3000:
    // the limit decides when a new chunk starts and does not cut a piece. The text is equal, yet
    // the hash differs.
    whole.Append(lines.Text());
    EXPECT_EQ(whole.GetCount(), 1);
    EXPECT_STREQ(whole.Text().GetText(), lines.Text().GetText());
    EXPECT_NE(whole.Hash(), lines.Hash());
    ScriptChunkList again;
    for (int k = 0; k < 3; ++k)
        again.Append((line + "\n").c_str());
    EXPECT_EQ(again.Hash(), lines.Hash());
}

TEST(SameScriptWithinRounding, RealsMovedByRoundingOnlyAreTheSame) {
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    // The tolerance grows with the number: near 1234567 a gap of 2e-10 passes and 1e-8 does not,
    // while near 0.5 a gap of 2e-15 passes and 2e-9 does not. Digits inside a name such as x1.5
    // are no real, and 0.0 does not match the integer 0.
    const Case cases[] = {
        // What a rounding step leaves in the fifteenth decimal, around zero and below a round number.
        {"VERT -0.500000000000000, 0.000000000000000, -0.000000000000001    !#1\n",
         "VERT -0.500000000000000, 0.000000000000000, 0.000000000000000    !#1\n", true},
        {"VERT 0.5, 0.0, 0.099999999999999    !#3\n", "VERT 0.5, 0.0, 0.100000000000000    !#3\n", true},
        {"mul a, b, 1.0\nLINE2 a * (-0.5), (0.0)", "mul a, b, 1.0\nLINE2 a * (-0.499999999999998), (0.0)", true},
        {"HOTSPOT 1234567.123456789000000, 0.0", "HOTSPOT 1234567.123456789200000, 0.0", true},
        // A real difference, however small beside the body or the number.
        {"VERT 0.500000002000000, 0.0, 0.0", "VERT 0.500000000000000, 0.0, 0.0", false},
        {"HOTSPOT 1234567.123456780000000, 0.0", "HOTSPOT 1234567.123456790000000, 0.0", false},
        {"VERT 0.5, 0.0, 0.0", "VERT -0.5, 0.0, 0.0", false},
        // Integers, names, quoted texts and comments are the frame: compared exactly.
        {"EDGE 1, 2, 1, 2, 0    !#1\n", "EDGE 1, 3, 1, 2, 0    !#1\n", false},
        {"EDGE 1, 2, 1, 2, 0    !#1\n", "EDGE 1, 2, 1, 2, 0    !#2\n", false},
        {"PGON 4, 1, -1, 1, 2", "PGON 4, 1, 1, 1, 2", false},
        {"VERT 0.5, 0.0, 0.0", "VECT 0.5, 0.0, 0.0", false},
        {"TEXT2 0, 0, \"0.100000000000000\"", "TEXT2 0, 0, \"0.099999999999999\"", false},
        {"! at 0.100000000000000\n", "! at 0.099999999999999\n", false},
        {"a-0.1", "a+0.1", false},
        {"x1.5", "x1.500000000000001", false},
        {"VERT 0.5, 0.0", "VERT 0.5, 0.0, 0.0", false},
        {"VERT 0.5, 0.0", "VERT 0.5, 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " | " + c.second);
        EXPECT_EQ(SameScriptWithinRounding(c.first, c.second), c.same);
        // The comparison must not depend on which script comes first.
        EXPECT_EQ(SameScriptWithinRounding(c.second, c.first), c.same);
        // Scripts that count as the same must share the frame hash, or a search by hash would miss
        // them. The reverse is not required: different reals may leave the frame equal.
        if (c.same)
            EXPECT_EQ(ScriptFrameHash(c.first, 7), ScriptFrameHash(c.second, 7));
    }
    EXPECT_NE(ScriptFrameHash("EDGE 1, 2", 7), ScriptFrameHash("EDGE 1, 3", 7));
}

TEST(ClassifyEdgeUse, SameDirectionOpenAndClosed) {
    geo::CXBrep cube = PrismBrep({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, 1);
    // In the closed cube the two faces at an edge run through it in opposite directions, which
    // gives 3. A single square has edges with one face and gives 2. Two triangles that both run
    // from 0 to 1 give 1.
    EXPECT_EQ(ClassifyEdgeUse(cube.loops), 3);
    EXPECT_EQ(ClassifyEdgeUse(Indices({0, 1, 2, 3, -2})), 2);
    EXPECT_EQ(ClassifyEdgeUse(Indices({0, 1, 2, -2, 0, 1, 3, -2})), 1);
    // A lone index forms no edge, and the result is the same 3 as for the closed cube.
    EXPECT_EQ(ClassifyEdgeUse(Indices({0})), 3);
}

TEST(WriteBodyScript, ClosedCubeLinesAndVolume) {
    geo::CXBrep cube = PrismBrep({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, 1);
    geo::IndexList starts;
    starts.Push(0);
    // Collects where each polygon begins: at 0 and behind each -2 that a vertex follows. With four
    // indices and a -2 per face that gives 0, 5, 10 and so on; the bound keeps k + 1 inside the
    // list.
    for (int32_t k = 0; k + 1 < cube.loops.GetCount(); ++k)
        if (cube.loops.At(k) == -2 && cube.loops.At(k + 1) >= 0)
            starts.Push(k + 1);
    geo::IndexList loops;
    // The script writer gets the loops without the closing -3, so copying stops there.
    for (int32_t k = 0; k < cube.loops.GetCount() && cube.loops.At(k) != -3; ++k)
        loops.Push(cube.loops.At(k));
    ScriptChunkList chunks;
    WriteBodyScript(cube.vertices, loops, starts, chunks);
    std::string text = chunks.Text().GetText();
    // A cube has 8 corners, 6 faces with one normal each, and 6 * 4 / 2 = 12 edges, since two
    // faces share an edge.
    EXPECT_EQ(Count(text, "VERT "), 8);
    EXPECT_EQ(Count(text, "VECT "), 6);
    EXPECT_EQ(Count(text, "EDGE "), 12);
    EXPECT_EQ(Count(text, "PGON 4, "), 6);
    EXPECT_EQ(Count(text, ", -1, 0    !#"), 0); // every edge has both polygons
    EXPECT_NE(text.find("BODY 1    !#1\n"), std::string::npos);
    // Script numbers start at 1, so the vertex with index 1 is number 2.
    EXPECT_NE(text.find("VERT 1.000000000000000, 0.000000000000000, 0.000000000000000    !#2\n"), std::string::npos);
    host::script::ScriptResult r = RunBody(chunks);
    ASSERT_TRUE(r.ok) << r.error.text;
    ASSERT_EQ(r.bodies.size(), 1u);
    EXPECT_NEAR(host::script::BodyVolume(r.bodies[0]), 1.0, 1e-12);
}

TEST(WriteBodyScript, OpenFaceAndSameDirectionFaces) {
    geo::PointList points;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}})
        points.Push(p);
    ScriptChunkList open;
    // The square is one open face: its four edges name polygon 1 on one side and -1, no polygon,
    // on the other. BODY is 0 here, 1 for the closed cube and -1 for faces of the same direction.
    WriteBodyScript(points, Indices({0, 1, 2, 3, -2}), Indices({0}), open);
    std::string text = open.Text().GetText();
    EXPECT_EQ(Count(text, "EDGE "), 4);
    EXPECT_EQ(Count(text, ", 1, -1, 0    !#"), 4);
    EXPECT_NE(text.find("BODY 0    !#1"), std::string::npos);
    EXPECT_TRUE(RunBody(open).ok);

    ScriptChunkList twice;
    // The second triangle starts at 4, behind the -2 at 3. Both use the edge from 0 to 1 in the
    // same direction, so each becomes a body of its own and the edge is written twice: 3 + 3 = 6
    // edges without polygons.
    WriteBodyScript(points, Indices({0, 1, 2, -2, 0, 1, 3, -2}), Indices({0, 4}), twice);
    text = twice.Text().GetText();
    EXPECT_EQ(Count(text, "BODY -1"), 2);
    EXPECT_EQ(Count(text, ", -1, -1, 0    !#"), 6);
    host::script::ScriptResult r = RunBody(twice);
    ASSERT_TRUE(r.ok) << r.error.text;
    EXPECT_EQ(r.bodies.size(), 2u);
}

TEST(WriteBodyScript, ElevenReferencesBreakAfterFive) {
    geo::PointList points;
    geo::IndexList loops;
    for (int k = 0; k < 11; ++k) {
        double a = 2 * M_PI * k / 11;
        points.Push(Vec3{std::cos(a), std::sin(a), 0});
        loops.Push(k);
    }
    loops.Push(-2);
    ScriptChunkList chunks;
    WriteBodyScript(points, loops, Indices({0}), chunks);
    std::string text = chunks.Text().GetText();
    size_t pgon = text.find("PGON 11, 1, -1");
    ASSERT_NE(pgon, std::string::npos);
    std::string first = text.substr(pgon, text.find('\n', pgon) - pgon);
    // Two separators belong to the head "PGON 11, 1, -1"; each further one precedes an edge
    // reference, so 7 - 2 = 5.
    EXPECT_EQ(Count(first, ", ") - 2, 5);
    size_t next = text.find('\n', pgon) + 1;
    std::string second = text.substr(next, text.find('\n', next) - next);
    // The rest of the references stand on the next line, where six have five separators between
    // them; 5 + 6 gives the eleven edges.
    EXPECT_EQ(Count(second, ", ") + 1, 6);
    EXPECT_TRUE(RunBody(chunks).ok);
}

TEST(LibPartSubtype, KeysIdentifiersAndStairs) {
    EXPECT_EQ(LibPartSubtypeForKey(nullptr), nullptr);
    const char* own = "{11111111-2222-3333-4444-555555555555}-{00000000-0000-0000-0000-000000000000}";
    // Compares addresses, not texts: a key that is already an identifier pair comes back as the
    // same pointer, so the result lives no longer than the text of the caller.
    EXPECT_EQ(LibPartSubtypeForKey(own), own);
    EXPECT_EQ(LibPartSubtypeForKey("IFCNOTHING"), nullptr);
    EXPECT_STREQ(LibPartSubtypeForKey("IFCBEAM_STANDARD"), LibPartSubtypeForKey("IFCBEAM_ARBITRARY"));
    EXPECT_STRNE(LibPartSubtypeForKey("IFCBEAM_STANDARD"), LibPartSubtypeForKey("IFCCOLUMN_STANDARD"));
    EXPECT_TRUE(IsStairSubtype(LibPartSubtypeForKey("IFCSTAIR")));
    // Keys are matched with their letter case.
    EXPECT_EQ(LibPartSubtypeForKey("ifcstair"), nullptr);
    EXPECT_FALSE(IsStairSubtype(LibPartSubtypeForKey("IFCSTAIRFLIGHT")));
}

TEST(MakeSafePartName, FileTextCannotLeaveTheFolder) {
    // Path and wildcard characters and control characters each become one underscore, and so does
    // a pair of dots: "../../" gives four. Blanks and a single dot at the ends are dropped, and a
    // name with nothing left becomes "IFC".
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Chair 1", "Chair 1"},
        {"../../etc/passwd", "____etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there\nnew", "tab_here_new"},
        {"  ..  ", "_"}, {" . ", "IFC"},
        {"", "IFC"},
        {nullptr, "IFC"},
    };
    for (const Case& c : cases) {
        // One more than the longest part name, for the terminating zero.
        char out[kPartNameChars + 1];
        MakeSafePartName(c.text, out, int32_t(sizeof out));
        EXPECT_STREQ(out, c.expected) << (c.text ? c.text : "(null)");
    }
    char out[kPartNameChars + 1];
    MakeSafePartName(std::string(500, 'n').c_str(), out, int32_t(sizeof out));
    EXPECT_EQ(std::string(out).size(), size_t(kSafeNameChars));
    // A long name of two-byte letters is cut between letters, never inside one.
    std::string umlauts;
    for (int k = 0; k < 100; ++k)
        umlauts += "\xC3\xBC";
    MakeSafePartName(("a" + umlauts).c_str(), out, int32_t(sizeof out));
    // The limit counts bytes: "a" and 31 letters of two bytes fill 63. Without the "a" a 63rd byte
    // would be half a letter, so the name ends after 62.
    EXPECT_EQ(std::string(out), "a" + umlauts.substr(0, 62));
    MakeSafePartName(umlauts.c_str(), out, int32_t(sizeof out));
    EXPECT_EQ(std::string(out), umlauts.substr(0, 62));
}
