// What the host makes of a new wall: the section drawing of a profiled wall (read with every check of an
// outside reader, kept, offered back and swept along the wall as its body) and the join of a wall that begins
// inside another one.
#include "HostFixture.h"
#include "SectionDrawing.h"

#include "host/Model3D.h"
#include "host/Project.h"
#include "host/Script.h"
#include "host/WallJoins.h"
#include "host/WallSection.h"
#include "hostkit/Elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

using host_test::Drawing;
using host_test::Put;

TEST(WallSectionReadTest, ReadsTheContoursAndRefusesMalformedDrawings) {
    std::vector<host::SectionPolygon> polygons;
    std::string error;
    ASSERT_TRUE(host::ReadWallSection(Drawing().Bytes(), polygons, error)) << error;
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].contours.size(), 1u);
    EXPECT_EQ(polygons[0].contours[0].size(), 4u); // the closing point is dropped
    EXPECT_DOUBLE_EQ(polygons[0].contours[0][2].y, 2.8);
    Drawing withArc;
    withArc.arcs = 1;
    EXPECT_TRUE(host::ReadWallSection(withArc.Bytes(), polygons, error)) << error;

    struct Case {
        const char* what;
        std::string bytes;
    };
    Drawing beyond, badArc, notFinite, tooFew;
    beyond.contourEnd = 9;
    badArc.arcs = 1;
    badArc.arcEnd = 7;
    notFinite.points[1].first = std::numeric_limits<double>::quiet_NaN();
    tooFew.points = {{0, 0}, {1, 0}, {0, 0}};
    std::string truncated = Drawing().Bytes();
    truncated.resize(truncated.size() - 20);
    std::string negative = Drawing().Bytes();
    Put<int32_t>(negative, 128 + 52, -1);
    std::string outside = Drawing().Bytes();
    Put<int64_t>(outside, 128 + 64, int64_t(1) << 40);
    std::string unused = Drawing().Bytes();
    Put<int32_t>(unused, 64, 128);
    std::string noUsedSize = Drawing().Bytes();
    Put<int32_t>(noUsedSize, 64, 0);
    std::string shortRecord = Drawing().Bytes();
    Put<int32_t>(shortRecord, 128, 40);
    const Case cases[] = {
        {"shorter than the header", std::string(100, '\0')},
        {"no record", std::string(128, '\0')},
        {"a record running past the end", truncated},
        {"a used size that ends before the record", unused},
        {"no used size", noUsedSize},
        {"a negative count", negative},
        {"a block outside the record", outside},
        {"a polygon record shorter than its header", shortRecord},
        {"a contour end past the coordinates", beyond.Bytes()},
        {"an arc ending past the coordinates", badArc.Bytes()},
        {"a coordinate that is not a number", notFinite.Bytes()},
        {"a contour of two points", tooFew.Bytes()},
    };
    for (const Case& c : cases) {
        polygons.assign(1, host::SectionPolygon{});
        error.clear();
        EXPECT_FALSE(host::ReadWallSection(c.bytes, polygons, error)) << c.what;
        EXPECT_TRUE(polygons.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

class WallSectionTest : public HostTest {
protected:
    HostElemRecord Wall(double bx, double by, double ex, double ey) {
        HostElemRecord r{};
        r.header.typeId = kElemWall;
        EXPECT_EQ(Call<GetElemDefaultsFn>(kSlotGetElemDefaults, &r, static_cast<HostElemMemo*>(nullptr)),
                  kOk);
        r.wall.begin[0] = bx;
        r.wall.begin[1] = by;
        r.wall.end[0] = ex;
        r.wall.end[1] = ey;
        r.wall.refLine = 1; // centred on its line
        r.wall.thickness = 0.3;
        return r;
    }
    HostResult Create(HostElemRecord& r, const HostElemMemo* memo = nullptr) {
        return Call<CreateElementFn>(kSlotCreateElement, &r, memo);
    }
    HostResult Story(int32_t kind, int16_t index, double height = 3.0) {
        HostStoryCommand c{};
        c.kind = kind;
        c.index = index;
        c.height = height;
        return Call<EnvRequestFn>(kSlotEnvRequestB, MakeCode("CSTO"), static_cast<void*>(&c), intptr_t(0),
                                  intptr_t(0));
    }
    HostResult Delete(const HostElemRecord& r) {
        HostHandle headers = host::NewBlockFrom(&r.header, sizeof r.header);
        const HostResult result = Call<DeleteElementsFn>(kSlotDeleteElements, headers, int32_t(1));
        host::FreeBlock(headers);
        return result;
    }
};

TEST_F(WallSectionTest, AProfiledWallNeedsItsDrawingAndGetsItOfferedBack) {
    HostElemRecord bare = Wall(0, 0, 4, 0);
    bare.wall.profileMode = 1;
    bare.wall.profileValue = 0;
    EXPECT_EQ(Create(bare), kErrBadParameter);
    HostElemMemo memo{};
    memo[kMemoExtraIn] = host::NewBlockFrom(std::string(130, '\0'));
    HostElemRecord badDrawing = bare;
    EXPECT_EQ(Create(badDrawing, &memo), kErrBadParameter);
    host::FreeBlock(memo[kMemoExtraIn]);
    EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, kElemWall), 0);

    const std::string drawing = Drawing().Bytes();
    memo[kMemoExtraIn] = host::NewBlockFrom(drawing);
    HostElemRecord drawn = bare;
    ASSERT_EQ(Create(drawn, &memo), kOk);
    host::FreeBlock(memo[kMemoExtraIn]);
    HostElemMemo back{};
    ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, &drawn.header.guid, &back), kOk);
    ASSERT_NE(back[kMemoExtraOut], nullptr);
    EXPECT_EQ(host::BlockBytes(back[kMemoExtraOut]), drawing);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &back);

    // The wall's body is its section swept along it: the section's x to the right of the line (here -y), its
    // lowest point on the wall's bottom.
    bool found = false;
    for (const host::Element3D& element : host::BuildModel3D(project())) {
        if (!host::SameGuid(element.guid, drawn.header.guid)) continue;
        found = true;
        ASSERT_EQ(element.bodies.size(), 1u);
        const host::Body3D& body = element.bodies[0];
        EXPECT_NEAR(host::script::BodyVolume(body), 0.25 * 2.8 * 4, 1e-9);
        double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
        for (const host::Vertex3D& v : body.vertices) {
            const double c[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], c[k]);
                high[k] = std::max(high[k], c[k]);
            }
        }
        const double level = project().FindStory(drawn.header.story)->level + drawn.wall.bottom;
        const double expectLow[3] = {0, -0.3, level}, expectHigh[3] = {4, 0, level + 2.8};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], expectLow[k], 1e-9) << k;
            EXPECT_NEAR(high[k], expectHigh[k], 1e-9) << k;
        }
    }
    EXPECT_TRUE(found);

    // A profile attribute (profile value above 0) needs no drawing.
    HostElemRecord byAttribute = Wall(0, 2, 4, 2);
    byAttribute.wall.profileMode = 1;
    byAttribute.wall.profileValue = 3;
    EXPECT_EQ(Create(byAttribute), kOk);
}

TEST_F(WallSectionTest, ACurvedWallDrawnFromItsSectionIsTheSectionSweptAlongItsArc) {
    // A section filling the faces of a wall 0.3 thick right of its line and 2.8 high: swept along the arc it
    // is the plain wall's body; it differs from it only where the section does.
    Drawing full;
    full.points = {{0, 0}, {0.3, 0}, {0.3, 2.8}, {0, 2.8}, {0, 0}};
    Drawing notched; // the top 0.2 narrower on the left
    struct Case {
        const char* what;
        double arcAngle;
        const Drawing* drawing;
        double share; // of the body, against the plain wall's
    };
    // A faceted sweep's volume is the section's first moment about the arc's centre times the sum of the
    // sines of the facets' angles: the left-turning notched wall's share is the ratio of the two moments,
    // with x to the right of the line, away from the centre, at radius r + x.
    const double r = 2 / std::sin(0.5);
    const double fullMoment = 2.8 * (0.3 * r + 0.3 * 0.3 / 2);
    // The notched section spans x from y / 28 to 0.3 at the height y.
    const double notchedMoment =
        r * (0.84 - 2.8 * 2.8 / 56) + (0.09 * 2.8 - std::pow(2.8, 3) / (3 * 28 * 28)) / 2;
    const Case cases[] = {
        {"left turn", 1.0, &full, 1},
        {"right turn", -2.0, &full, 1},
        {"notched section", 1.0, &notched, notchedMoment / fullMoment},
    };
    double y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto curved = [&](double at) {
            HostElemRecord r = Wall(0, at, 4, at);
            r.wall.refLine = 0;
            r.wall.refOffset = 0;
            r.wall.height = 2.8;
            r.wall.arcAngle = c.arcAngle;
            return r;
        };
        HostElemRecord plain = curved(y);
        ASSERT_EQ(Create(plain), kOk);
        HostElemRecord drawn = curved(y + 10);
        drawn.wall.profileMode = 1;
        drawn.wall.profileValue = 0;
        HostElemMemo memo{};
        memo[kMemoExtraIn] = host::NewBlockFrom(c.drawing->Bytes());
        ASSERT_EQ(Create(drawn, &memo), kOk);
        host::FreeBlock(memo[kMemoExtraIn]);
        y += 20;

        double volume[2] = {0, 0}, lowY[2] = {1e9, 1e9}, highZ[2] = {0, 0};
        int found = 0;
        for (const host::Element3D& element : host::BuildModel3D(project())) {
            const int which = host::SameGuid(element.guid, plain.header.guid)   ? 0
                              : host::SameGuid(element.guid, drawn.header.guid) ? 1
                                                                                : -1;
            if (which < 0) continue;
            ++found;
            ASSERT_EQ(element.bodies.size(), 1u);
            volume[which] = host::script::BodyVolume(element.bodies[0]);
            for (const host::Vertex3D& v : element.bodies[0].vertices) {
                lowY[which] = std::min(lowY[which], v.y - (which == 1 ? 10 : 0));
                highZ[which] = std::max(highZ[which], v.z);
            }
        }
        ASSERT_EQ(found, 2);
        EXPECT_GT(volume[0], 0);
        EXPECT_NEAR(volume[1], volume[0] * c.share, 1e-9);
        EXPECT_NEAR(lowY[1], lowY[0], 1e-9);
        EXPECT_NEAR(highZ[1], highZ[0], 1e-9);
    }
}

TEST_F(WallSectionTest, AWallDrawnFromItsSectionIsTrimmedByItsJoinsAsAPlainWallIs) {
    // A plain wall 0.3 thick centred on its line from (0, 0) to (5, 0), and a wall drawn from a section filling
    // 0.3 right of its line, 2.8 high, running up from (bx, 0) to (bx, 4): its body lies at x in [bx, bx + 0.3].
    Drawing full;
    full.points = {{0, 0}, {0.3, 0}, {0.3, 2.8}, {0, 2.8}, {0, 0}};
    struct Case {
        const char* what;
        double bx, by;
        double lowY;   // the lowest y of the drawn wall's body (relative to the case's place)
        double volume;
        double cutX;   // the begin's points lie on x + y = cutX (relative), 0: on y = lowY
    };
    const Case cases[] = {
        // Their ends meet at (5, 0): a mitre from (5, 0.15) to (5.3, -0.15), the corner square shared between them.
        {"an L corner", 5, 0, -0.15, 0.3 * 4 * 2.8, 5.15},
        // Its begin on the plain wall's line: it stops at the plain wall's face.
        {"a T join", 2, 0, 0.15, 0.3 * 3.85 * 2.8, 0},
        {"joined to nothing", 2, 1, 1, 0.3 * 3 * 2.8, 0},
    };
    double y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostElemRecord plain = Wall(0, y, 5, y);
        ASSERT_EQ(Create(plain), kOk);
        HostElemRecord drawn = Wall(c.bx, y + c.by, c.bx, y + 4);
        drawn.wall.refLine = 0;
        drawn.wall.refOffset = 0;
        drawn.wall.height = 2.8;
        drawn.wall.profileMode = 1;
        drawn.wall.profileValue = 0;
        HostElemMemo memo{};
        memo[kMemoExtraIn] = host::NewBlockFrom(full.Bytes());
        ASSERT_EQ(Create(drawn, &memo), kOk);
        host::FreeBlock(memo[kMemoExtraIn]);

        bool found = false;
        for (const host::Element3D& element : host::BuildModel3D(project())) {
            if (!host::SameGuid(element.guid, drawn.header.guid)) continue;
            found = true;
            ASSERT_EQ(element.bodies.size(), 1u);
            EXPECT_NEAR(host::script::BodyVolume(element.bodies[0]), c.volume, 1e-9);
            double lowY = 1e9;
            for (const host::Vertex3D& v : element.bodies[0].vertices)
                lowY = std::min(lowY, v.y - y);
            EXPECT_NEAR(lowY, c.lowY, 1e-9);
            // The points of the begin (all below y 0.5 of the case) lie on its cut.
            for (const host::Vertex3D& v : element.bodies[0].vertices) {
                if (v.y - y > 0.5 + c.by) continue;
                if (c.cutX != 0)
                    EXPECT_NEAR(v.x + (v.y - y), c.cutX, 1e-9) << v.x << ", " << v.y - y;
                else
                    EXPECT_NEAR(v.y - y, c.lowY, 1e-9) << v.x << ", " << v.y - y;
            }
        }
        EXPECT_TRUE(found);
        y += 20;
    }
}

TEST_F(WallSectionTest, AWallBeginningInsideAnotherJoinsItsReferenceLine) {
    HostElemRecord outer = Wall(0, 0, 10, 0); // footprint y in [-0.15, 0.15]
    ASSERT_EQ(Create(outer), kOk);
    struct Case {
        const char* what;
        double bx, by, ex, ey;
        double expectX, expectY;
    };
    const Case cases[] = {
        {"inside, towards the outside", 5, 0.1, 5, 4, 5, 0},
        {"inside, slanting", 3, -0.1, 5, 1.9, 3.1, 0},
        {"on the far face", 6, 0.15, 6, 4, 6, 0.15},
        {"at the other wall's end", 10, 0, 10, 4, 10, 0},
        {"outside", 7, 0.5, 7, 4, 7, 0.5},
        {"parallel inside", 2, 0.1, 4, 0.1, 2, 0.1},
        {"the line would pass its end", 8, 0.1, 8, 0.05, 8, 0.1},
    };
    for (const Case& c : cases) {
        HostElemRecord w = Wall(c.bx, c.by, c.ex, c.ey);
        ASSERT_EQ(Create(w), kOk) << c.what;
        EXPECT_NEAR(w.wall.begin[0], c.expectX, 1e-9) << c.what;
        EXPECT_NEAR(w.wall.begin[1], c.expectY, 1e-9) << c.what;
        EXPECT_NEAR(w.wall.end[0], c.ex, 1e-12) << c.what;
        EXPECT_NEAR(w.wall.end[1], c.ey, 1e-12) << c.what;
    }
}

TEST_F(WallSectionTest, ABeginInsideAWallCrowdedOutOfItsPlaceIsNotJoined) {
    // As many walls as the host looks at, stacked on one line, then one more wall in the same plan cell: a new
    // wall is joined to a wall among the first, never to the one beyond them.
    for (size_t k = 0; k < host::kMaxWallsNear; ++k) {
        HostElemRecord crowded = Wall(0.5, 1, 1.5, 1);
        ASSERT_EQ(Create(crowded), kOk);
    }
    HostElemRecord beyond = Wall(2, 3, 3.5, 3);
    ASSERT_EQ(Create(beyond), kOk);
    struct Case {
        const char* what;
        double bx, by, ex, ey;
        double expectY;
    } cases[] = {
        {"inside a wall among the first", 1, 1.1, 1, 2.5, 1},
        {"inside the wall beyond them", 2.5, 3.1, 2.5, 3.9, 3.1},
    };
    for (const Case& c : cases) {
        HostElemRecord w = Wall(c.bx, c.by, c.ex, c.ey);
        ASSERT_EQ(Create(w), kOk) << c.what;
        EXPECT_NEAR(w.wall.begin[1], c.expectY, 1e-9) << c.what;
    }
}

} // namespace

// The walls are filed by plan cell for the join of a new wall's begin. Adding a story or deleting another element
// keeps what was filed (each new wall would file all walls again: one wall per story, added story by story, cost
// the square of the stories); a wall deleted, or moved to another story number, files them again.
TEST_F(WallSectionTest, TheWallsFiledForJoinsStayUntilAWallGoesOrChangesItsStory) {
    HostElemRecord upper = Wall(0, 0, 10, 0);
    ASSERT_EQ(Story(kStoryInsertAbove, 0), kOk);
    upper.header.story = 1;
    ASSERT_EQ(Create(upper), kOk);
    HostElemRecord joined = Wall(5, 0.1, 5, 4);
    joined.header.story = 1;
    ASSERT_EQ(Create(joined), kOk);
    EXPECT_NEAR(joined.wall.begin[1], 0, 1e-9);
    const host::WallPlanIndex* filed = project().wallPlan.get();
    ASSERT_NE(filed, nullptr);

    ASSERT_EQ(Story(kStoryInsertAbove, 1), kOk);
    HostElemRecord column = Defaults(kElemColumn);
    ASSERT_EQ(Create(column), kOk);
    ASSERT_EQ(Delete(column), kOk);
    HostElemRecord again = Wall(3, -0.1, 3, -4);
    again.header.story = 1;
    ASSERT_EQ(Create(again), kOk);
    EXPECT_NEAR(again.wall.begin[1], 0, 1e-9);
    EXPECT_EQ(project().wallPlan.get(), filed) << "a story added or a column deleted filed the walls again";

    // A story inserted under theirs moves the walls to story 2: a wall beginning inside one there is joined to it,
    // one on the new story 1 is not.
    ASSERT_EQ(Story(kStoryInsertAbove, 0), kOk);
    ASSERT_EQ(project().FindElement(upper.header.guid)->Header().story, 2);
    struct Case {
        const char* what;
        int16_t story;
        double expectY;
    } cases[] = {{"on the walls' new story", 2, 0}, {"on the new story below them", 1, 0.1}};
    for (const Case& c : cases) {
        HostElemRecord w = Wall(7, 0.1, 7, 4);
        w.header.story = c.story;
        ASSERT_EQ(Create(w), kOk) << c.what;
        EXPECT_NEAR(w.wall.begin[1], c.expectY, 1e-9) << c.what;
    }
    // The wall deleted: a wall beginning where it stood is not joined to it.
    ASSERT_EQ(Delete(upper), kOk);
    HostElemRecord after = Wall(8, 0.1, 8, 4);
    after.header.story = 2;
    ASSERT_EQ(Create(after), kOk);
    EXPECT_NEAR(after.wall.begin[1], 0.1, 1e-9);
}

TEST(SlantedSectionTest, TheFacesLeanByTheSideAngles) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t refLine; // 1 centred on the line, 0 with refOffset = thickness: the body left of the line
        double first, second;
        bool built;
        double topLeft, topRight; // the top's x (to the right of the line) at the left and the right face
    };
    const double h = 2, t = 0.2, m = h / std::tan(1.2), n = h / std::tan(1.0);
    const Case cases[] = {
        {"upright", 0, 1, 1.2, 1.2, false, 0, 0},
        {"alike", 2, 1, 1.2, 1.2, true, -0.1 / std::sin(1.2) - m, 0.1 / std::sin(1.2) - m},
        {"alike, body left of the line", 2, 0, 1.2, 1.2, true, -0.2 / std::sin(1.2) + m, m},
        {"apart", 4, 1, 1.0, 1.2, true, -0.1 - n, 0.1 - m},
        {"apart, body left of the line", 4, 0, 1.0, 1.2, true, -0.2 + m, n},
        {"first angle too flat", 2, 1, M_PI / 6 - 0.01, 1.2, false, 0, 0},
        {"second angle too steep", 4, 1, 1.2, 11 * M_PI / 6 + 0.01, false, 0, 0},
        {"a face lying flat", 4, 1, 1.2, M_PI, false, 0, 0},
        {"faces meeting below the top", 4, 1, 1.2, 1.0, false, 0, 0},
        {"not a number", 2, 1, std::nan(""), 1.2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostWall w{};
        w.begin[0] = w.begin[1] = 0;
        w.end[0] = 4;
        w.height = h;
        w.thickness = t;
        w.refLine = c.refLine;
        w.refOffset = c.refLine == 0 ? t : 0;
        w.profileMode = c.mode;
        w.profileLength[0] = c.first;
        w.profileLength[1] = c.second;
        std::vector<host::SectionPolygon> section;
        ASSERT_EQ(host::SlantedSection(w, section), c.built);
        if (!c.built) {
            EXPECT_TRUE(section.empty());
            continue;
        }
        ASSERT_EQ(section.size(), 1u);
        const std::vector<host::SectionPoint>& p = section[0].contours.at(0);
        ASSERT_EQ(p.size(), 4u);
        // The bottom stands where an upright wall's does (for bit 2, widened by the tilt).
        EXPECT_NEAR(p[0].y, 0, 1e-12);
        EXPECT_NEAR(p[3].y, 0, 1e-12);
        EXPECT_NEAR(p[1].y, h, 1e-12);
        EXPECT_NEAR(p[2].y, h, 1e-12);
        EXPECT_NEAR(p[1].x, c.topLeft, 1e-12);
        EXPECT_NEAR(p[2].x, c.topRight, 1e-12);
    }
}
