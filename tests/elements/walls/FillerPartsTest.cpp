// Brep walls whose axis lies on none of their four sides; openings without a host part of their own: the
// hole outlines of a brep wall become window openings with the sizes of their box, the wall-hole part of a
// filling without a body is made once and reused, a filling with a style part gets a filler part named by its
// style with the style parameters, and the opening-head blocks of a wall part's 3D script are read back (or
// rejected when malformed).
#include "elements/walls/CXOpening.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallImport.h"

#include "OpeningImportFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace walls;

namespace {

// Keeps the corners in the order written, which the checks rely on when they pick a corner by
// index: for a rectangle listed from its lower left, At(0) is that corner and At(2) the one
// diagonally opposite.
CXPagedArray<Vec3> Points(std::initializer_list<Vec3> list) {
    CXPagedArray<Vec3> points;
    for (const Vec3& p : list)
        points.Push(p);
    return points;
}

// A prism of the given plan (counter-clockwise seen from above) from z 0 to height, as one body.
geo::CXBrep Prism(const std::vector<Vec3>& plan, double height) {
    // The bottom, the top and one side per plan edge close the body, so a plan of four corners
    // gives six faces. Each face is listed counter-clockwise as seen from outside. A plan given
    // clockwise would turn them all inside out.
    geo::CXBrep body;
    int32_t face = 0;
    geo::PointList bottom, top;
    // Walked backwards, the plan runs clockwise seen from above, so the normal of the bottom
    // points down and out of the body.
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        bottom.Push(Vec3(it->x, it->y, 0));
    for (const Vec3& p : plan)
        top.Push(Vec3(p.x, p.y, height));
    body.AddFace(bottom, face);
    body.AddFace(top, face);
    for (size_t k = 0; k < plan.size(); ++k) {
        const Vec3& a = plan[k];
        // The modulo closes the ring: with four corners, k = 3 joins plan[3] to plan[0].
        const Vec3& b = plan[(k + 1) % plan.size()];
        geo::PointList side;
        // Along the bottom from a to b, then back along the top. For the edge (0,0) to (4,0) this
        // gives a normal along -y, away from a plan that lies at y above 0.
        for (const Vec3& p : {Vec3(a.x, a.y, 0), Vec3(b.x, b.y, 0), Vec3(b.x, b.y, height), Vec3(a.x, a.y, height)})
            side.Push(p);
        body.AddFace(side, face);
    }
    return body;
}

// Gives AnalyseBrepWall a prism and a rough axis and checks the wall line it settles on. A plan
// with two right angles on one long side becomes a trapezoid with that side as its line; the other
// two plans become polygonal walls with a line of length 1 from the origin along x.
TEST(BrepWallPlans, FourCornerPlansAlongAnAxisOffTheirSides) {
    // The axis runs along the middle of each plan, on none of its sides.
    struct Case {
        const char* what;
        std::vector<Vec3> plan;
        int32_t kind;
        Vec3 start, end;
        // Thickness at the start and at the end of the line found. In the second row the line runs
        // from (4, 0.4) back to (0, 0.4), so the start has the 0.4 of x = 4 and the end the 0.2 of
        // x = 0.
        double thickness, thickness2;
        // 1 when the body lies to the left of the line. Both trapezoids do: the first runs along
        // +x with its body towards +y, the second along -x with its body towards -y.
        int32_t flipped;
    } cases[] = {
        {"two right angles at the long side", {{0, 0, 0}, {4, 0, 0}, {4, 0.4, 0}, {0, 0.2, 0}}, kWallTrapezoid,
         {0, 0, 0}, {4, 0, 0}, 0.2, 0.4, 1},
        {"the right angles on the far side", {{0, 0.2, 0}, {4, 0, 0}, {4, 0.4, 0}, {0, 0.4, 0}}, kWallTrapezoid,
         {4, 0.4, 0}, {0, 0.4, 0}, 0.4, 0.2, 1},
        {"a short thick block", {{0, 0, 0}, {0.4, 0, 0}, {0.4, 2, 0}, {0, 1.5, 0}}, kWallPolygonal,
         {0, 0, 0}, {1, 0, 0}, 0.4, 0.4, 0},
        {"a parallelogram", {{0, 0, 0}, {4, 0, 0}, {4.2, 0.3, 0}, {0.2, 0.3, 0}}, kWallPolygonal,
         {0, 0, 0}, {1, 0, 0}, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXWallItem wall;
        // These ends are input that the analysis replaces; none of the expected lines starts or
        // ends here.
        wall.params.start = Vec3(0.1, 0.15, 0);
        wall.params.end = Vec3(3.9, 0.2, 0);
        ASSERT_TRUE(wall.AnalyseBrepWall(Prism(c.plan, 2.5), false));
        EXPECT_EQ(wall.params.kind, c.kind);
        EXPECT_NEAR(wall.params.height, 2.5, 1e-9);
        EXPECT_NEAR((wall.params.start - c.start).Length(), 0, 1e-9);
        EXPECT_NEAR((wall.params.end - c.end).Length(), 0, 1e-9);
        EXPECT_NEAR(wall.params.thickness, c.thickness, 1e-9);
        EXPECT_NEAR(wall.params.thickness2, c.thickness2, 1e-9);
        // The polygonal rows hold a 0 here that is not compared.
        if (c.kind == kWallTrapezoid) EXPECT_EQ(wall.params.flipped, c.flipped);
    }
}

// Follows four loops through OpeningsFromLoops: the two faces of the window hole fall together
// into one window, the hole down to the base becomes a second, and the loop of two points is
// dropped without making the call fail.
TEST(BrepWallOpenings, EachHoleBecomesOneWindowWithTheSizesOfItsBox) {
    CXWallItem wall;
    wall.params.thickness = 0.3;
    // Sills are counted from the wall's base and not from z 0: the window's lower edge at z 1.5
    // gives the sill 1.0, and the hole starting at z 0.5 gives 0.
    wall.params.baseOffset = 0.5;
    // A window hole's two faces (front and back), a hole down to the base, and a loop too short to be one.
    const CXPagedArray<Vec3> points = Points({
        {1, 0, 1.5}, {2, 0, 1.5}, {2, 0, 2.7}, {1, 0, 2.7},
        {1, 0.3, 1.5}, {2, 0.3, 1.5}, {2, 0.3, 2.7}, {1, 0.3, 2.7},
        {3, 0, 0.5}, {3.9, 0, 0.5}, {3.9, 0, 2.6}, {3, 0, 2.6},
        {4, 0, 1}, {4.5, 0, 1},
    });
    CXPagedArray<int32_t> ends;
    // The points of all loops lie in one flat list, and each number is the index just after a
    // loop's last point. The loops are thus 0 to 3, 4 to 7, 8 to 11 and 12 to 13.
    for (int32_t end : {4, 8, 12, 14})
        ends.Push(end);
    ASSERT_TRUE(wall.OpeningsFromLoops(points, ends));
    // Even the hole that reaches the base, which has the shape of a doorway, is made a window.
    EXPECT_EQ(wall.doors.GetCount(), 0);
    ASSERT_EQ(wall.windows.GetCount(), 2);
    // Worked out from the loops: the first is 2 - 1 = 1.0 wide, 2.7 - 1.5 = 1.2 high and centred
    // on 1.5; the second is 3.9 - 3 = 0.9 wide, 2.6 - 0.5 = 2.1 high and centred on 3.45.
    struct Expected {
        double width, height, centre, sill;
    } expected[] = {{1.0, 1.2, 1.5, 1.0}, {0.9, 2.1, 3.45, 0.0}};
    for (int32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CXOpening& opening = wall.windows.At(k);
        EXPECT_EQ(opening.hostType, kTypeWindow);
        EXPECT_TRUE(opening.isValid);
        EXPECT_NEAR(opening.params.width, expected[k].width, 1e-9);
        EXPECT_NEAR(opening.params.height, expected[k].height, 1e-9);
        EXPECT_NEAR(opening.params.position.x, expected[k].centre, 1e-9);
        EXPECT_NEAR(opening.params.position.z, expected[k].sill, 1e-9);
        EXPECT_NEAR(opening.params.baseShift, expected[k].sill, 1e-9);
        // The outline relative to the opening's place: x along the wall, y up from the sill.
        ASSERT_EQ(opening.outline.GetCount(), 4);
        // Corner 0 is the lower left and corner 2 the upper right, so the first window runs from
        // (-0.5, 0) to (0.5, 1.2).
        EXPECT_NEAR(opening.outline.At(0).x, -expected[k].width / 2, 1e-9);
        EXPECT_NEAR(opening.outline.At(0).y, 0, 1e-9);
        EXPECT_NEAR(opening.outline.At(2).x, expected[k].width / 2, 1e-9);
        EXPECT_NEAR(opening.outline.At(2).y, expected[k].height, 1e-9);
    }
    // Two points enclose no area, so the outline is refused and the opening stays invalid.
    CXOpening tooFew;
    EXPECT_FALSE(tooFew.FromOutline(Points({{0, 0, 0}, {1, 0, 1}}), wall));
    EXPECT_FALSE(tooFew.isValid);
}

// ---- the wall-hole part -----------------------------------------------------------------------------------

using openings_test::OpeningFileTest;

// CreateWallHolePart answers with a library index, or 0 when it makes no part. Two window records
// with the same outline must get the same index, while a door with that outline must get another.
TEST_F(OpeningFileTest, AWallHolePartIsMadeOnceAndReused) {
    const CXPagedArray<Vec3> outline = Points({{-0.6, 0, 0}, {0.6, 0, 0}, {0.6, 1, 0}, {-0.6, 1, 0}});
    ElemTable table(2);
    for (RecordIndex i : table.Records()) {
        table.SetTypeId(i, kTypeWindow);
        ASSERT_TRUE(table.SetElemType(i, kTypeWindow, false));
    }
    const int32_t first = CreateWallHolePart(table, kFirstRecord, true, outline, nullptr);
    ASSERT_GT(first, 0) << Report();
    EXPECT_EQ(CreateWallHolePart(table, RecordAt(1), true, outline, nullptr), first);
    // A door's hole is a part of its own kind; no outline, no part.
    ElemTable door(1);
    door.SetTypeId(kFirstRecord, kTypeDoor);
    ASSERT_TRUE(door.SetElemType(kFirstRecord, kTypeDoor, false));
    const int32_t doorPart = CreateWallHolePart(door, kFirstRecord, false, outline, nullptr);
    EXPECT_GT(doorPart, 0);
    EXPECT_NE(doorPart, first);
    EXPECT_EQ(CreateWallHolePart(door, kFirstRecord, false, CXPagedArray<Vec3>(), nullptr), 0);
}

// The filling is put together by hand: its body comes from the fixture's door, while the style
// flag and the name are set here, so the naming of the part can be tested without a style in the
// file.
TEST_F(OpeningFileTest, AStyledFillerPartIsNamedByItsStyleAndCarriesTheStyleParameters) {
    CXWallItem wall;
    DescribeWall(wall);
    CXOpening opening;
    opening.hostType = kTypeDoor;
    opening.params.width = 0.9;
    opening.params.height = 2.1;
    opening.globalPosition = Vec3(4.2, 0.3, 0);
    opening.globalXAxis = Vec3(1, 0, 0);
    opening.outline = Points({{-0.45, 0, 0}, {0.45, 0, 0}, {0.45, 2.1, 0}, {-0.45, 2.1, 0}});
    ASSERT_TRUE(opening.filling.FromIfcBody(At<IfcBuildingElement_Hnd>(openings_test::kDoor)));
    opening.filling.hasStylePart = 1;
    opening.filling.name = "Oak entrance door, two panels"; // longer than 16 characters: shortened
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kTypeDoor);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kTypeDoor, false));
    const int32_t part = opening.CreateFillerPart(table, kFirstRecord, wall.params);
    ASSERT_GT(part, 0) << Report();
    char name[256] = {};
    ASSERT_TRUE(table.GetLibPartName(kFirstRecord, name, sizeof name));
    // rfind with position 0 looks at the start of the text alone, which makes this a check that
    // the name begins with these 16 characters.
    EXPECT_EQ(std::string(name).rfind("Oak entrance doo", 0), 0u) << name;
    EXPECT_STREQ(name, ShortenName("Oak entrance door, two panels", 31, 0).GetText());
    CXString styleName;
    // The parameter keeps the style's name in full, whatever was done to the name of the part.
    ASSERT_TRUE(table.GetLibPartParamText(kFirstRecord, "style_type_name", styleName));
    EXPECT_STREQ(styleName.GetText(), "Oak entrance door, two panels");
    // The two numbers are asked for just to show that the part has these parameters; their values
    // are not compared.
    double flag = -1;
    EXPECT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "style_mirror_X", -1, &flag));
    EXPECT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "QV_WallContours", -1, &flag));
}

// Runs the same window twice, changing the mirroring and the name. The inset of 0.1 stays as it is
// when upright; mirrored, it is counted from the other face of the 0.3 deep opening, so the frame
// gets 0.3 - 0.1 = 0.2.
TEST_F(OpeningFileTest, AStyledWindowMirroredUpsideDownMeasuresItsRevealFromTheOtherFace) {
    CXWallItem wall;
    DescribeWall(wall);
    for (const bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        CXOpening opening;
        opening.hostType = kTypeWindow;
        opening.isValid = 1;
        opening.params.width = 0.9;
        opening.params.height = 2.1;
        opening.params.depth = 0.3;
        opening.globalPosition = Vec3(4.2, 0.3, 0);
        opening.globalXAxis = Vec3(1, 0, 0);
        opening.outline = Points({{-0.45, 0, 0}, {0.45, 0, 0}, {0.45, 2.1, 0}, {-0.45, 2.1, 0}});
        // The door's body lends its geometry; the window type set above decides what is made.
        ASSERT_TRUE(opening.filling.FromIfcBody(At<IfcBuildingElement_Hnd>(openings_test::kDoor)));
        opening.filling.hasStylePart = 1;
        // A styled part is named by its style, so different names keep the parts of the two runs
        // apart.
        opening.filling.name = upsideDown ? "Upside down" : "Upright";
        opening.filling.insetDepth = 0.1;
        opening.filling.styleMirrorZ = upsideDown ? 1 : 0;
        ElemTable table(1);
        ASSERT_TRUE(CreateHostFilling(opening, table, kFirstRecord, false, wall.params)) << Report();
        ASSERT_GT(table.GetLibIndex(kFirstRecord), 0) << Report();
        EXPECT_NEAR(table.GetHostElem(kFirstRecord)->window.frame[0], upsideDown ? 0.2 : 0.1, 1e-9);
        // Starts at a value that neither run expects, so a number left unwritten fails the
        // comparison below.
        double mirroredZ = -1;
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "style_mirror_Z", -1, &mirroredZ));
        EXPECT_EQ(mirroredZ, upsideDown ? 1 : 0);
    }
}

// ---- opening heads ----------------------------------------------------------------------------------------

CXPagedArray<OpeningHeadParam> PartSizes() {
    // The values behind the names in the head's MUL line. They equal the length, thickness and
    // height of the wall body used below, so scaled results can be worked out by hand.
    CXPagedArray<OpeningHeadParam> params;
    // Spelling out the pair type on the first entry is enough for the compiler to read the others
    // the same way.
    for (const auto& [name, value] : {std::pair<const char*, double>{"A", 4.0}, {"B", 0.3}, {"ZZYZX", 2.7}}) {
        OpeningHeadParam p;
        p.name = name;
        p.type = kParamLength;
        p.value = value;
        params.Push(p);
    }
    return params;
}

// One head block as script text. The last number in each row of four in XFORM is the shift, here
// 0.5, 0 and 0.2 before scaling, and the rows stand the outline's y upright along the wall's z.
// The closing line can be replaced to build broken heads.
std::string Head(const char* guid, const char* del = "DEL 2") {
    return std::string("!Begin opening head\nGUID = \"") + guid +
           "\"\nDEPTH = 0.3\nMUL A, B, ZZYZX\n"
           "XFORM 1, 0, 0, 0.5, 0, 0, 1, 0, 0, 1, 0, 0.2\n"
           "CUTPOLY 4, 0, 0, 0.25, 0, 0.25, 0.5, 0, 0.5\n" +
           del + "\n";
}

TEST(OpeningHeads, EachHeadGivesItsGuidPlaceDepthAndOutline) {
    // The wall part's body: 4 long, 0.3 thick, 2.7 high.
    const CXPagedArray<Vec3> wallPoints = Points({{0, 0, 0}, {4, 0, 0}, {4, 0.3, 0}, {0, 0.3, 2.7}});
    // The BLOCK and ADD lines stand outside the heads and must be passed over.
    const std::string script = "BLOCK A, B, ZZYZX\n" + Head("first") + "ADD 1, 0, 0\n" + Head("second");
    uint32_t scan = 0;
    for (const char* guid : {"first", "second"}) {
        SCOPED_TRACE(guid);
        CXOpening opening;
        const uint32_t before = scan;
        // scan is both input and result: it moves past the head just read, so the second call
        // finds the second head. Left at 0, it would find the first one again.
        ASSERT_TRUE(opening.ReadOpeningHead(script.c_str(), scan, PartSizes(), wallPoints, nullptr));
        EXPECT_GT(scan, before);
        EXPECT_STREQ(opening.openingGuidText.GetText(), guid);
        EXPECT_TRUE(opening.isValid);
        // Origin (0.5 A, 0, 0.2 ZZYZX), the wall's thickness across it.
        EXPECT_NEAR(opening.params.position.x, 2.0, 1e-9);
        EXPECT_NEAR(opening.params.position.y, 0.0, 1e-9);
        EXPECT_NEAR(opening.params.position.z, 0.54, 1e-9);
        EXPECT_NEAR(opening.params.depth, 0.3, 1e-9);
        // The outline is scaled by the part's length along X and its height along Y, x turned by -t11.
        ASSERT_EQ(opening.profile.Points.GetCount(), 4);
        // Corner 2 of CUTPOLY is (0.25, 0.5): x becomes -(0.25 * 4) = -1.0 and y becomes 0.5 * 2.7
        // = 1.35.
        EXPECT_NEAR(opening.profile.Points.At(2).x, -1.0, 1e-9);
        EXPECT_NEAR(opening.profile.Points.At(2).y, 1.35, 1e-9);
    }
    // With scan behind the second head nothing is left to read, and the false answer is what ends
    // a loop over the heads.
    CXOpening none;
    EXPECT_FALSE(none.ReadOpeningHead(script.c_str(), scan, PartSizes(), wallPoints, nullptr));
}

TEST(OpeningHeads, AMalformedHeadIsRejected) {
    const CXPagedArray<Vec3> wallPoints = Points({{0, 0, 0}, {0, 0.3, 0}});
    // Each script spoils one thing. The short XFORM has 3 of its 12 numbers, and the last CUTPOLY
    // announces three corners but lists one.
    struct Case {
        const char* what;
        std::string script;
    } cases[] = {
        {"no closing DEL", Head("g", "")},
        {"DEL 1 in place of DEL 2", Head("g", "DEL 1")},
        {"an unquoted GUID", "!Begin opening head\nGUID = g\nDEPTH = 0.3\n"},
        {"a short XFORM", "!Begin opening head\nGUID = \"g\"\nDEPTH = 0.3\nMUL A, B, ZZYZX\nXFORM 1, 0, 0\n"
                          "CUTPOLY 0\nDEL 2\n"},
        {"fewer corners than CUTPOLY counts", "!Begin opening head\nGUID = \"g\"\nDEPTH = 0.3\nMUL A, B, ZZYZX\n"
                                              "XFORM 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0\nCUTPOLY 3, 0, 0\nDEL 2\n"},
        {"no head at all", "BLOCK 1, 1, 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXOpening opening;
        uint32_t scan = 0;
        EXPECT_FALSE(opening.ReadOpeningHead(c.script.c_str(), scan, PartSizes(), wallPoints, nullptr));
        // A refused head must also leave the opening marked invalid, for callers that look at the
        // flag and not at the answer.
        EXPECT_FALSE(opening.isValid);
    }
}

} // namespace
