// The host's script interpreter: statements, checks with line numbers, and the bodies it builds.
#include "host/Script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace host::script;

namespace {

Variables Vars(std::initializer_list<std::pair<const char*, double>> values) {
    Variables v;
    for (auto& [name, number] : values)
        v[name] = Value{false, number, {}};
    return v;
}

double TotalVolume(const ScriptResult& r) {
    double sum = 0;
    for (const host::Body3D& b : r.bodies)
        sum += BodyVolume(b);
    return sum;
}

const char* kCube = R"(
VERT 0, 0, 0
VERT 1, 0, 0
VERT 1, 1, 0
VERT 0, 1, 0
VERT 0, 0, 1
VERT 1, 0, 1
VERT 1, 1, 1
VERT 0, 1, 1
EDGE 1, 2, 1, 3, 0
EDGE 2, 3, 1, 4, 0
EDGE 3, 4, 1, 5, 0
EDGE 4, 1, 1, 6, 0
EDGE 5, 6, 2, 3, 0
EDGE 6, 7, 2, 4, 0
EDGE 7, 8, 2, 5, 0
EDGE 8, 5, 2, 6, 0
EDGE 1, 5, 3, 6, 0
EDGE 2, 6, 3, 4, 0
EDGE 3, 7, 4, 5, 0
EDGE 4, 8, 5, 6, 0
PGON 4, 0, -1, -4, -3, -2, -1
PGON 4, 0, -1, 5, 6, 7, 8
PGON 4, 0, -1, 1, 10, -5, -9
PGON 4, 0, -1, 2, 11, -6, -10
PGON 4, 0, -1, 3, 12, -7, -11
PGON 4, 0, -1, 4, 9, -8, -12
BODY 1
)";

} // namespace

TEST(ScriptInterpreter, PrimitiveCubeIsClosedWithUnitVolume) {
    ScriptResult r = RunScript(Section::Body3D, kCube, {});
    ASSERT_TRUE(r.ok) << r.error.text;
    ASSERT_EQ(r.bodies.size(), 1u);
    EXPECT_NEAR(BodyVolume(r.bodies[0]), 1.0, 1e-12);
}

TEST(ScriptInterpreter, TransformationsApplyInLocalOrder) {
    std::string text = "ADD 10, 0, 0\nROTZ 90\nmul 2, 3, 4\n" + std::string(kCube) + "DEL 3\n";
    ScriptResult r = RunScript(Section::Body3D, text, {});
    ASSERT_TRUE(r.ok) << r.error.text;
    host::Vertex3D lo, hi;
    ASSERT_TRUE(BodiesBox(r.bodies, lo, hi));
    EXPECT_NEAR(lo.x, 7, 1e-12);
    EXPECT_NEAR(hi.x, 10, 1e-12);
    EXPECT_NEAR(lo.y, 0, 1e-12);
    EXPECT_NEAR(hi.y, 2, 1e-12);
    EXPECT_NEAR(hi.z, 4, 1e-12);
    EXPECT_NEAR(TotalVolume(r), 24, 1e-9);
}

struct ExtrudeCase {
    const char* name;
    const char* script;
    double volume;
};

TEST(ScriptInterpreter, ExtrusionsCutsAndArcs) {
    const double circle72 = 0.5 * 72 * std::sin(2 * M_PI / 72); // faceted unit circle
    const ExtrudeCase cases[] = {
        {"box", "EXTRUDE 4, 0, 0, 2, 1+2+4+16+32,\n0, 0, 0,\n3, 0, 0,\n3, 1, 0,\n0, 1, 0", 6},
        {"clockwise rows", "EXTRUDE 4, 0, 0, 2, 63, 0, 0, 0, 0, 1, 0, 3, 1, 0, 3, 0, 0", 6},
        {"oblique", "EXTRUDE 4, 5, 1, 2, 63, 0, 0, 0, 3, 0, 0, 3, 1, 0, 0, 1, 0", 6},
        {"downward", "EXTRUDE 4, 0, 0, -2, 63, 0, 0, 0, 3, 0, 0, 3, 1, 0, 0, 1, 0", 6},
        {"hole", "EXTRUDE 9, 0, 0, 1, 63, 0,0,0, 4,0,0, 4,4,0, 0,4,0, 0,0,700, 1,1,0, 2,1,0, 2,2,0, 1,2,0", 15},
        {"circle", "EXTRUDE 2, 0, 0, 1, 63, 0, 0, 900, 1, 360, 4000", circle72},
        {"half-space cut", "ADD 0, 0, 1\nCUTPLANE\nDEL 1\nEXTRUDE 4, 0, 0, 2, 63, 0,0,0, 3,0,0, 3,1,0, 0,1,0\nCUTEND", 3},
        {"slanted cut", "ADD 0, 0, 1\nROTY 45\nCUTPLANE\nDEL 2\nEXTRUDE 4, 0, 0, 2, 63, -1,0,0, 1,0,0, 1,1,0, -1,1,0\nCUTEND",
         2},
        {"polygon cut", "CUTPOLYA 4, 1, 0,\n1, 1, 15,\n2, 1, 15,\n2, 2, 15,\n1, 2, 15,\n0, 0, 1\n"
                        "EXTRUDE 4, 0, 0, 1, 63, 0,0,0, 4,0,0, 4,4,0, 0,4,0\nCUTEND", 15},
    };
    for (const ExtrudeCase& c : cases) {
        ScriptResult r = RunScript(Section::Body3D, c.script, {});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.text;
        EXPECT_NEAR(TotalVolume(r), c.volume, 1e-9 * std::max(1.0, c.volume)) << c.name;
    }
}

struct HoleCase {
    const char* name;
    const char* script;
    double volume;
    size_t maxBodies; // the pieces the cut leaves: at most one beside each side of the hole
};

// A polygon cut takes its hole out of the body in a few pieces, however many triangles its polygon falls into:
// a round hole through a box is cut, not refused as too complex.
TEST(ScriptInterpreter, PolygonCutsTakeTheirHoleOutInFewPieces) {
    const double circle72 = 0.5 * 72 * std::sin(2 * M_PI / 72); // faceted unit circle
    const char* box = "EXTRUDE 4, 0, 0, 1, 63, 0,0,0, 4,0,0, 4,4,0, 0,4,0\nCUTEND";
    const std::string round = "CUTPOLYA 2, 1, 0,\n2, 2, 900,\n1, 360, 4000,\n0, 0, 1\n" + std::string(box);
    const std::string square = "CUTPOLYA 4, 1, 0, 1,1,15, 3,1,15, 3,3,15, 1,3,15, 0,0,1\n" + std::string(box);
    const std::string ell = "CUTPOLYA 6, 1, 0, 1,1,15, 3,1,15, 3,2,15, 2,2,15, 2,3,15, 1,3,15, 0,0,1\n" + std::string(box);
    const std::string twoRound = "CUTPOLYA 2, 1, 0,\n1, 1, 900,\n0.5, 360, 4000,\n0, 0, 1\n"
                                 "CUTPOLYA 2, 1, 0,\n3, 3, 900,\n0.5, 360, 4000,\n0, 0, 1\n" +
                                 std::string(box) + "\nCUTEND";
    // A cut direction along one side of the polygon sweeps no volume: the body stays whole, in one piece.
    const char* edgeOn = "CUTPOLYA 3, 1, 0, 2,0,15, 1,1,15, 0,0,15, 1,0,0\n"
                         "ADD 0, 0, -0.5\nEXTRUDE 4, 0, 0, 1, 63, 0,0,0, 4,0,0, 4,1,0, 0,1,0\nDEL 1\nCUTEND";
    const HoleCase cases[] = {
        {"round", round.c_str(), 16 - circle72, 72},
        {"two round", twoRound.c_str(), 16 - 2 * 0.25 * circle72, 2 * 72},
        {"square", square.c_str(), 12, 4},
        {"L-shaped", ell.c_str(), 13, 8},
        {"along the direction", edgeOn, 4, 1},
    };
    for (const HoleCase& c : cases) {
        ScriptResult r = RunScript(Section::Body3D, c.script, {});
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error.text;
        if (!r.ok)
            continue;
        EXPECT_NEAR(TotalVolume(r), c.volume, 1e-9) << c.name;
        EXPECT_LE(r.bodies.size(), c.maxBodies) << c.name;
    }
}

// A comb of `teeth` teeth cut out of a box of the comb's width: each valley between two teeth is a corner that is
// not convex, which every ear of the polygon must be tested against. The rows are put into the buffer in a loop.
std::string CombCut(int teeth) {
    return "n = " + std::to_string(teeth) +
           "\nPUT 0, 0, 15, 2 * n, 0, 15\n"
           "FOR i = 1 TO n\n  k = n - i\n  PUT 2 * k + 2, 2, 15, 2 * k + 1, 1, 15\nNEXT i\n"
           "CUTPOLYA NSP / 3, 1, 0, GET(NSP), 0, 0, 1\n"
           "EXTRUDE 4, 0, 0, 1, 63, 0,0,0, 2 * n,0,0, 2 * n,3,0, 0,3,0\nCUTEND\n";
}

// The ears of a polygon cut are searched in a number of steps bounded by the polygon's corners that are not
// convex: a comb of some teeth is cut; one whose search would pass the bound is refused with a line that says
// so, at once, rather than searched for minutes.
TEST(ScriptInterpreter, APolygonCutOfManyValleysIsSplitOrRefusedInBoundedSteps) {
    const struct {
        int teeth;
        bool ok;
    } cases[] = {{3, true}, {6, true}, {8000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.teeth);
        ScriptResult r = RunScript(Section::Body3D, CombCut(c.teeth), {});
        ASSERT_EQ(r.ok, c.ok) << r.error.text;
        if (c.ok) {
            // The box of 2n by 3 less the comb of 3n - 1.
            EXPECT_NEAR(TotalVolume(r), 3.0 * c.teeth + 1, 1e-9);
        } else {
            EXPECT_NE(r.error.text.find("CUTPOLYA: the polygon has too many corners that are not convex"),
                      std::string::npos)
                << r.error.text;
            EXPECT_TRUE(r.bodies.empty());
        }
    }
}

TEST(ScriptInterpreter, TangentArcsFollowTheLastSegment) {
    // A unit square whose last corner is rounded by a quarter circle of radius 0.5.
    ScriptResult r = RunScript(Section::Body3D,
                               "EXTRUDE 5, 0, 0, 1, 63, 0,0,0, 1,0,0, 1,0.5,0, 0.5,90,2000, 0,1,0", {});
    ASSERT_TRUE(r.ok) << r.error.text;
    host::Vertex3D lo, hi;
    ASSERT_TRUE(BodiesBox(r.bodies, lo, hi));
    EXPECT_NEAR(hi.x, 1, 1e-9);
    EXPECT_NEAR(hi.y, 1, 1e-9);
    double quarter = 0.25 * 0.5 * 72 * std::sin(2 * M_PI / 72) * 0.25; // faceted quarter disc of radius 0.5
    EXPECT_NEAR(TotalVolume(r), 1 - 0.25 + quarter, 1e-9);
}

TEST(ScriptInterpreter, VariablesAndExpressions) {
    ScriptResult r = RunScript(Section::Body3D, "x1 = ws/2\ny1 = -(ds - 1) * 2\nEXTRUDE 4, 0, 0, zzyzx, 63, "
                                                "-x1, 0, 0, x1, 0, 0, x1, y1, 0, -x1, y1, 0",
                               Vars({{"WS", 4}, {"DS", 2}, {"ZZYZX", 3}}));
    ASSERT_TRUE(r.ok) << r.error.text;
    EXPECT_NEAR(std::fabs(TotalVolume(r)), 4 * 2 * 3, 1e-9);
}

// A part that draws its profile from array parameters: the rows put into the buffer in a loop and extruded with
// GET, as the fixed extruded parts of the example library draw theirs.
TEST(ScriptInterpreter, LoopsArraysAndTheBufferDrawAProfile) {
    Variables vars = Vars({{"N", 5}, {"ZZYZX", 0.5}});
    vars["PROFILE"] = Value::Array({1, 1, 3, 1, 3, 2, 1, 2, 1, 1, 0, 0}, 2);
    vars["PSTATUS"] = Value::Array({0, 0, 0, 0, 0, 0}, 1);
    const char* script = "FOR i = 1 TO n\n  PUT Profile[i][1], profile[i][2], PStatus[i]\nNEXT i\n"
                         "EXTRUDE NSP / 3, 0, 0, ZZYZX, 63, GET(NSP)\n"
                         "FOR j = 3 TO 1\n  SPHERE 1\nNEXT j\n"
                         "FOR k = 2 TO 1 STEP -1\nFOR m = 1 TO 2\n  PUT k\nNEXT m\nNEXT k\nADD GET(NSP - 1)\nDEL 1\nx = 1 / NSP\n";
    ScriptResult r = RunScript(Section::Body3D, script, vars);
    ASSERT_TRUE(r.ok) << r.error.text;
    ASSERT_EQ(r.bodies.size(), 1u);
    EXPECT_NEAR(std::fabs(TotalVolume(r)), 2 * 1 * 0.5, 1e-9);
    host::Vertex3D lo, hi;
    ASSERT_TRUE(BodiesBox(r.bodies, lo, hi));
    EXPECT_NEAR(lo.x, 1, 1e-12);
    EXPECT_NEAR(hi.y, 2, 1e-12);

    const std::pair<const char*, const char*> refused[] = {
        {"x = Profile", "read by its cells"},
        {"x = Profile[7][1]", "no cell [7][1]"},
        {"x = Profile[1][3]", "no cell [1][3]"},
        {"x = Profile[0.5]", "whole number from 1"},
        {"x = n[1]", "not an array"},
        {"FOR i = 1 TO 2\nPUT i", "has no NEXT"},
        {"NEXT i", "NEXT without FOR"},
        {"FOR i = 1 TO 2\nNEXT j", "closes the loop of I"},
        {"FOR i = 1 TO 2 STEP 0\nNEXT i", "STEP must not be 0"},
        {"FOR i = 2 TO 1\nPUT i", "has no NEXT"},
        {"PUT 1, 2\nADD GET(3)", "buffer holds 2"},
    };
    for (const auto& [text, words] : refused) {
        ScriptResult bad = RunScript(Section::Body3D, text, vars);
        EXPECT_FALSE(bad.ok) << text;
        EXPECT_NE(bad.error.text.find(words), std::string::npos) << text << " -> " << bad.error.text;
    }
}

struct RefusalCase {
    Section section;
    const char* script;
    int line;
    const char* words;
};

TEST(ScriptInterpreter, RefusesWithTheLine) {
    const RefusalCase cases[] = {
        {Section::Body3D, "ADD 1, 2, 3\nSPHERE 1", 2, "not a statement"},
        {Section::Body3D, "\n\nMATERIAL yk_fill_mat", 3, "\"YK_FILL_MAT\" is not defined"},
        {Section::Body3D, "ADD 1, 2, 3\nDEL 2", 2, "removes more transformations"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 3, 1, -1, 0", 3, "outside 1 to 2"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 2, -1.1e54, -1, 0", 3, "-1.1e+54 is not a polygon number"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 2, 1, 0.5, 0", 3, "0.5 is not a polygon number"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 2, 1, -1, 0\nPGON 1.1e28, 0, -1, 1", 4, "announces 1.1e+28"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 2, 1, -1, 0\nPGON 1, 1e30, -1, 1", 4, "vector 1e+30"},
        {Section::Body3D, "BODY 1e40", 1, "not 1e+40"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 2, 1, -1, 0\nPGON 1, 0, -1, 2", 4, "outside 1 to 1"},
        {Section::Body3D, "VERT 0,0,0\nVERT 1,0,0\nEDGE 1, 2, 1, -1, 0\nPGON 2, 0, -1, 1", 4, "announces 2"},
        {Section::Body3D, "CUTEND", 1, "no cut"},
        {Section::Body3D, "CUTPLANE", 1, "not closed by CUTEND"},
        {Section::Body3D, "ADD 1, 2", 1, "takes 3 values"},
        {Section::Body3D, "PROJECT2 3, 270, 2", 1, "2D section"},
        {Section::Drawing2D, "HOTSPOT2 0, 0\nVERT 0, 0, 0", 2, "3D section"},
        {Section::ValueList, "HIDEPARAMETER A", 1, "not defined"},
        {Section::Body3D, "x = 1 / 0", 1, "division by zero"},
        {Section::Body3D, "x = 1 $ 2", 1, "not part of the language"},
        {Section::Body3D, "VERT 0,0,0", 1, "not closed by BODY"},
    };
    for (const RefusalCase& c : cases) {
        ScriptResult r = RunScript(c.section, c.script, {});
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.error.line, c.line) << c.script << " -> " << r.error.text;
        EXPECT_NE(r.error.text.find(c.words), std::string::npos) << c.script << " -> " << r.error.text;
        EXPECT_TRUE(r.bodies.empty());
    }
}

TEST(ScriptInterpreter, OtherSectionsAndWires) {
    EXPECT_TRUE(RunScript(Section::Drawing2D, "\n!\n! 2D\nPROJECT2 3, 270.0, 1\nHOTSPOT2 0, 0", {}).ok);
    EXPECT_TRUE(RunScript(Section::ValueList, "\nHIDEPARAMETER \"A\", \"B\", \"ZZYZX\"\nvalues \"X\" \"a\", \"b\"", {}).ok);
    EXPECT_FALSE(RunScript(Section::ValueList, "HIDEPARAMETER \"A\" \"B\"", {}).ok);
    EXPECT_TRUE(RunScript(Section::ValueList, "values \"X\", \"a\", \"b\"\nlock 'Y'", {}).ok);
    ScriptResult wire = RunScript(Section::Body3D, "LIN_ 0, 0, 0, 1, 2, 3\nHOTSPOT 0, 0, 0", {});
    ASSERT_TRUE(wire.ok);
    EXPECT_EQ(wire.lines.size(), 1u);
    EXPECT_EQ(wire.hotspots.size(), 1u);
    ScriptResult hole = RunScript(Section::Body3D, "WALLHOLE 4, 1,\n 0, 0, 15,\n 1, 0, 15,\n 1, 1, 15,\n 0, 1, 15,\n"
                                                   "  0.0, 0.0, 1.0\n", {});
    ASSERT_TRUE(hole.ok) << hole.error.text;
    EXPECT_EQ(hole.wallHoles, 1);
}

TEST(ScriptInterpreter, StoredExampleSectionsStillRun) {
    Variables vars = Vars({{"A", 1.2}, {"B", 0.1}, {"ZZYZX", 1.4}});
    vars["ROOM_NAME"] = Value{true, 0, "Office"};
    ScriptResult block = RunScript(Section::Body3D, "BLOCK A, B, ZZYZX\n", vars);
    ASSERT_TRUE(block.ok) << block.error.text;
    EXPECT_NEAR(TotalVolume(block), 1.2 * 0.1 * 1.4, 1e-12);
    EXPECT_TRUE(RunScript(Section::Drawing2D, "RECT2 0, 0, A, B\n", vars).ok);
    EXPECT_TRUE(RunScript(Section::Drawing2D, "TEXT2 0, 0, ROOM_NAME\n", vars).ok);
}

// Kept runs answer as fresh runs do: the same script and values give the same bodies, another script or other
// values (also one more text value) their own, and a run pushed out by later ones is made again.
TEST(ScriptRuns, AKeptRunIsTheRunOfItsScriptAndValues) {
    const char* prism = "EXTRUDE 4, 0, 0, zzyzx, 63, 0, 0, 0, a, 0, 0, a, 1, 0, 0, 1, 0";
    const char* other = "EXTRUDE 4, 0, 0, zzyzx, 63, 0, 0, 0, a, 0, 0, a, 2, 0, 0, 2, 0";
    auto vars = [](double a, double height) { return Vars({{"A", a}, {"ZZYZX", height}}); };
    Variables named = vars(1, 1);
    named["NAME"] = Value{true, 0, "x"};
    struct Run {
        const char* script;
        Variables variables;
    };
    std::vector<Run> runs{{prism, vars(1, 1)}, {prism, vars(2, 1)}, {prism, vars(1, 1)}, {other, vars(1, 1)},
                          {prism, named},     {prism, vars(1, 3)}};
    for (int i = 0; i < 12; ++i)
        runs.push_back({prism, vars(3 + i, 1)}); // more distinct runs than are kept
    runs.push_back({prism, vars(1, 1)});
    runs.push_back({prism, vars(2, 1)});
    ScriptRuns kept;
    for (const Run& run : runs) {
        const ScriptResult fresh = RunScript(Section::Body3D, run.script, run.variables);
        const ScriptResult& answer = kept.Run(run.script, run.variables);
        ASSERT_TRUE(fresh.ok) << fresh.error.text;
        ASSERT_EQ(answer.ok, fresh.ok);
        ASSERT_EQ(answer.bodies.size(), fresh.bodies.size());
        EXPECT_DOUBLE_EQ(TotalVolume(answer), TotalVolume(fresh));
        for (size_t b = 0; b < fresh.bodies.size(); ++b) {
            ASSERT_EQ(answer.bodies[b].vertices.size(), fresh.bodies[b].vertices.size());
            for (size_t v = 0; v < fresh.bodies[b].vertices.size(); ++v) {
                EXPECT_EQ(answer.bodies[b].vertices[v].x, fresh.bodies[b].vertices[v].x);
                EXPECT_EQ(answer.bodies[b].vertices[v].y, fresh.bodies[b].vertices[v].y);
                EXPECT_EQ(answer.bodies[b].vertices[v].z, fresh.bodies[b].vertices[v].z);
            }
        }
    }
}
