// The host's wall joins: which walls of a story meet at their ends (L joins, walls running on) or with an end on
// another's reference line (T joins), the outline of each wall trimmed at its joined ends (a mitre, the face of
// the other wall, a square end), and the join lists and outline in the wall's memo, which the host keeps as its
// own and finds again after a change.
#include "HostFixture.h"

#include "host/Model3D.h"
#include "host/WallJoins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kSame = 1e-9;

class WallJoinsTest : public HostTest {
protected:
    HostGuid AddWall(int16_t story, double bx, double by, double ex, double ey, double arc = 0) {
        host::Element e;
        e.Record() = host::BuiltInDefault(kElemWall);
        e.Record().header.story = story;
        e.Record().wall.begin[0] = bx, e.Record().wall.begin[1] = by;
        e.Record().wall.end[0] = ex, e.Record().wall.end[1] = ey;
        e.Record().wall.arcAngle = arc;
        return project().AddElement(std::move(e)).Record().header.guid;
    }
    host::WallJoins Joins(const HostGuid& wall) {
        host::WallJoins joins;
        EXPECT_TRUE(host::FindWallJoins(project(), *project().FindElement(wall), joins));
        return joins;
    }
};

struct Corner {
    double x, y;
};

// The outline's four corners: begin and end on the low face, end and begin on the high face.
void ExpectOutline(const host::WallJoins& joins, std::initializer_list<Corner> corners) {
    ASSERT_EQ(joins.outline.size(), 6u);
    EXPECT_EQ(joins.ends, (std::vector<int32_t>{0, 5}));
    size_t k = 1;
    for (const Corner& c : corners) {
        EXPECT_NEAR(joins.outline[k].x, c.x, kSame) << "corner " << k;
        EXPECT_NEAR(joins.outline[k].y, c.y, kSame) << "corner " << k;
        ++k;
    }
    EXPECT_EQ(std::memcmp(&joins.outline[5], &joins.outline[1], sizeof(HostCoord)), 0);
}

TEST_F(WallJoinsTest, ListsOfAnLJoinATJoinAndWallsRunningOn) {
    // Story 0: A runs east to B's begin (an L corner); C begins on A's line and runs south (a T). Story 1: F and
    // G run on along one line. Story 2: H lies where A lies, on a story of its own.
    const HostGuid a = AddWall(0, 0, 0, 5, 0), b = AddWall(0, 5, 0, 5, 4), c = AddWall(0, 2.5, 0, 2.5, -3);
    const HostGuid f = AddWall(1, 0, 0, 4, 0), g = AddWall(1, 4, 0, 8, 0), h = AddWall(2, 0, 0, 5, 0);
    struct Item {
        HostGuid other;
        int atBegin;
    };
    struct Case {
        const char* what;
        HostGuid wall;
        std::vector<Item> lists[4];
    } cases[] = {
        {"A: B at its end, C's begin on its line", a, {{}, {{b, 1}}, {}, {{c, 1}}}},
        {"B: A's end at its begin", b, {{{a, 0}}, {}, {}, {}}},
        {"C: its begin on A's line", c, {{}, {}, {{a, 1}}, {}}},
        {"F: G running on at its end", f, {{}, {{g, 1}}, {}, {}}},
        {"G: F at its begin", g, {{{f, 0}}, {}, {}, {}}},
        {"H: alone on its story", h, {{}, {}, {}, {}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const host::WallJoins joins = Joins(k.wall);
        for (int list = 0; list < 4; ++list) {
            SCOPED_TRACE(list + 1);
            ASSERT_EQ(joins.lists[list].size(), k.lists[list].size());
            for (size_t i = 0; i < k.lists[list].size(); ++i) {
                EXPECT_TRUE(host::SameGuid(joins.lists[list][i].other, k.lists[list][i].other));
                EXPECT_EQ(joins.lists[list][i].atBegin, k.lists[list][i].atBegin);
            }
        }
    }
}

TEST_F(WallJoinsTest, OutlinesMitredAtCornersStoppedAtFacesAndSquareWhereWallsRunOn) {
    // Walls 0.3 thick on their reference lines.
    const HostGuid a = AddWall(0, 0, 0, 5, 0), b = AddWall(0, 5, 0, 5, 4), c = AddWall(0, 2.5, 0, 2.5, -3);
    const HostGuid f = AddWall(1, 0, 0, 4, 0), g = AddWall(1, 4, 0, 8, 0);
    {
        SCOPED_TRACE("A: mitred at its end, where its outer face meets B's");
        ExpectOutline(Joins(a), {{0, -0.15}, {5.15, -0.15}, {4.85, 0.15}, {0, 0.15}});
    }
    {
        SCOPED_TRACE("B: the same mitre at its begin");
        ExpectOutline(Joins(b), {{5.15, -0.15}, {5.15, 4}, {4.85, 4}, {4.85, 0.15}});
    }
    {
        SCOPED_TRACE("C: its begin stops at A's face on its side");
        ExpectOutline(Joins(c), {{2.35, -0.15}, {2.35, -3}, {2.65, -3}, {2.65, -0.15}});
    }
    {
        SCOPED_TRACE("F and G: square where they run on");
        ExpectOutline(Joins(f), {{0, -0.15}, {4, -0.15}, {4, 0.15}, {0, 0.15}});
        ExpectOutline(Joins(g), {{4, -0.15}, {8, -0.15}, {8, 0.15}, {4, 0.15}});
    }
}

TEST_F(WallJoinsTest, ACurvedWallsMitreLiesOnItsFaces) {
    // A quarter circle turning clockwise about (8, 0), radius 4, from the end of a straight wall running east.
    const HostGuid straight = AddWall(0, 0, 0, 4, 0), curved = AddWall(0, 4, 0, 8, 4, -M_PI / 2);
    const host::WallJoins s = Joins(straight), k = Joins(curved);
    ASSERT_EQ(s.lists[1].size(), 1u);
    ASSERT_EQ(k.lists[0].size(), 1u);
    ASSERT_EQ(k.outline.size(), 6u);
    ASSERT_EQ(s.outline.size(), 6u);
    // The straight wall's end corners are the curved wall's begin corners, on its faces: the low face (right of
    // a clockwise turn, towards the centre) at radius 3.85, the high one at 4.15.
    const HostCoord sLow = s.outline[2], sHigh = s.outline[3], kLow = k.outline[1], kHigh = k.outline[4];
    EXPECT_NEAR(sLow.x, kLow.x, kSame);
    EXPECT_NEAR(sLow.y, kLow.y, kSame);
    EXPECT_NEAR(sHigh.x, kHigh.x, kSame);
    EXPECT_NEAR(sHigh.y, kHigh.y, kSame);
    EXPECT_NEAR(kLow.y, -0.15, kSame);
    EXPECT_NEAR(kHigh.y, 0.15, kSame);
    EXPECT_NEAR(std::hypot(kLow.x - 8, kLow.y), 3.85, kSame);
    EXPECT_NEAR(std::hypot(kHigh.x - 8, kHigh.y), 4.15, kSame);
    // Its faces are arcs turning as it turns: the low one from begin to end, the high one back.
    ASSERT_EQ(k.arcs.size(), 2u);
    EXPECT_EQ(k.arcs[0].begin, 1);
    EXPECT_EQ(k.arcs[0].end, 2);
    EXPECT_LT(k.arcs[0].angle, 0);
    EXPECT_GT(k.arcs[1].angle, 0);
    EXPECT_TRUE(s.arcs.empty());
}

TEST_F(WallJoinsTest, AnEndStoppedAtAFaceIsJoinedToTheWallsItStandsOn) {
    // Walls 0.3 thick on their reference lines. Story 0: W and E run on along one line at x = 5, and N begins at
    // their left faces there (not on either's line) and runs north. Story 1: a quarter circle C turning
    // counter-clockwise about the origin with radius 4, and R beginning at C's outer face on the 45 degree line
    // and running out along it. Story 2: S stops 0.05 short of the face of the wall A, and T ends within A's body
    // coming through its line from the other side.
    const HostGuid w = AddWall(0, 0, 0, 5, 0), e = AddWall(0, 5, 0, 10, 0), n = AddWall(0, 5, 0.15, 5, 4);
    const double diagonal = std::sqrt(0.5);
    const HostGuid c = AddWall(1, 4, 0, 0, 4, M_PI / 2);
    const HostGuid r = AddWall(1, 4.15 * diagonal, 4.15 * diagonal, 7 * diagonal, 7 * diagonal);
    const HostGuid a = AddWall(2, 0, 0, 6, 0), sShort = AddWall(2, 2, 0.2, 2, 3), t = AddWall(2, 4, -3, 4, 0.1);
    struct Item {
        HostGuid other;
        int atBegin;
    };
    struct Case {
        const char* what;
        HostGuid wall;
        std::vector<Item> lists[4];
    } cases[] = {
        {"W: E running on at its end, N's begin on its body", w, {{}, {{e, 1}}, {}, {{n, 1}}}},
        {"E: W at its begin, N's begin on its body", e, {{{w, 0}}, {}, {}, {{n, 1}}}},
        {"N: its begin on W and on E", n, {{}, {}, {{w, 1}, {e, 1}}, {}}},
        {"C: R's begin on its outer face", c, {{}, {}, {}, {{r, 1}}}},
        {"R: its begin on C", r, {{}, {}, {{c, 1}}, {}}},
        {"A: nothing stands on it", a, {{}, {}, {}, {}}},
        {"S: short of A's face", sShort, {{}, {}, {}, {}}},
        {"T: through A's line", t, {{}, {}, {}, {}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const host::WallJoins joins = Joins(k.wall);
        for (int list = 0; list < 4; ++list) {
            SCOPED_TRACE(list + 1);
            ASSERT_EQ(joins.lists[list].size(), k.lists[list].size());
            for (size_t i = 0; i < k.lists[list].size(); ++i) {
                EXPECT_TRUE(host::SameGuid(joins.lists[list][i].other, k.lists[list][i].other));
                EXPECT_EQ(joins.lists[list][i].atBegin, k.lists[list][i].atBegin);
            }
        }
    }
    // The ends that stand at a face keep their square ends there.
    ExpectOutline(Joins(n), {{5.15, 0.15}, {5.15, 4}, {4.85, 4}, {4.85, 0.15}});
    const host::WallJoins radial = Joins(r);
    ASSERT_EQ(radial.outline.size(), 6u);
    for (int k : {1, 4})
        EXPECT_NEAR(std::hypot(radial.outline[size_t(k)].x, radial.outline[size_t(k)].y),
                    std::hypot(4.15, 0.15), kSame);
}

// The body the 3D model draws for a wall: its bottom's corners in plan (in the order met) and its volume.
struct DrawnBody {
    std::vector<Corner> plan;
    double volume = 0;
};

DrawnBody DrawnBodyOf(const std::vector<host::Element3D>& model, const HostGuid& wall) {
    DrawnBody drawn;
    for (const host::Element3D& e : model) {
        if (!host::SameGuid(e.guid, wall))
            continue;
        EXPECT_EQ(e.bodies.size(), 1u);
        const host::Body3D& body = e.bodies.front();
        double bottom = body.vertices.front().z, top = bottom;
        for (const host::Vertex3D& v : body.vertices) {
            bottom = std::min(bottom, v.z);
            top = std::max(top, v.z);
        }
        for (const host::Vertex3D& v : body.vertices)
            if (v.z == bottom)
                drawn.plan.push_back({v.x, v.y});
        double area = 0;
        for (size_t k = 0; k < drawn.plan.size(); ++k) {
            const Corner& a = drawn.plan[k];
            const Corner& b = drawn.plan[(k + 1) % drawn.plan.size()];
            area += a.x * b.y - b.x * a.y;
        }
        drawn.volume = std::fabs(area) / 2 * (top - bottom);
    }
    return drawn;
}

TEST_F(WallJoinsTest, TheBodyOfAJoinedWallIsItsTrimmedOutlineSweptUp) {
    // Walls 0.3 thick and 3 high: A and B at an L corner, C begins on A's line (a T), D stands alone, and E
    // crosses A without either ending at the other.
    const HostGuid a = AddWall(0, 0, 0, 5, 0), b = AddWall(0, 5, 0, 5, 4), c = AddWall(0, 2.5, 0, 2.5, -3);
    const HostGuid d = AddWall(0, 10, 10, 14, 10), e = AddWall(0, 1, -1, 1, 1);
    const std::vector<host::Element3D> model = host::BuildModel3D(project());
    struct Case {
        const char* what;
        HostGuid wall;
        std::vector<Corner> plan;
    } cases[] = {
        {"A: mitred at its end, where its outer face meets B's", a, {{0, -0.15}, {5.15, -0.15}, {4.85, 0.15}, {0, 0.15}}},
        {"B: the same mitre at its begin", b, {{5.15, -0.15}, {5.15, 4}, {4.85, 4}, {4.85, 0.15}}},
        {"C: its begin stops at A's face", c, {{2.35, -0.15}, {2.35, -3}, {2.65, -3}, {2.65, -0.15}}},
        {"D: alone, its full prism", d, {{10, 9.85}, {14, 9.85}, {14, 10.15}, {10, 10.15}}},
        {"E: crossing A, its full prism", e, {{1.15, -1}, {1.15, 1}, {0.85, 1}, {0.85, -1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const DrawnBody drawn = DrawnBodyOf(model, k.wall);
        ASSERT_EQ(drawn.plan.size(), k.plan.size());
        // Each corner of the outline is a corner of the body's bottom, and the body holds nothing else.
        for (const Corner& corner : k.plan)
            EXPECT_TRUE(std::any_of(drawn.plan.begin(), drawn.plan.end(), [&](const Corner& v) {
                return std::fabs(v.x - corner.x) < kSame && std::fabs(v.y - corner.y) < kSame;
            })) << corner.x << ", " << corner.y;
        double area = 0;
        for (size_t i = 0; i < k.plan.size(); ++i)
            area += k.plan[i].x * k.plan[(i + 1) % k.plan.size()].y - k.plan[(i + 1) % k.plan.size()].x * k.plan[i].y;
        EXPECT_NEAR(drawn.volume, std::fabs(area) / 2 * 3.0, 1e-9);
    }
    // A curved wall at an L begins on the mitre with the straight wall's end: the two bodies share those corners.
    const HostGuid straight = AddWall(1, 0, 0, 4, 0), curved = AddWall(1, 4, 0, 8, 4, -M_PI / 2);
    const std::vector<host::Element3D> second = host::BuildModel3D(project());
    const host::WallJoins s = Joins(straight);
    const DrawnBody drawnCurve = DrawnBodyOf(second, curved);
    for (int k : {2, 3})
        EXPECT_TRUE(std::any_of(drawnCurve.plan.begin(), drawnCurve.plan.end(), [&](const Corner& v) {
            return std::fabs(v.x - s.outline[size_t(k)].x) < kSame && std::fabs(v.y - s.outline[size_t(k)].y) < kSame;
        })) << "corner " << k;
}

TEST_F(WallJoinsTest, AWallIsJoinedToNoMoreThanTheFirstWallsOfACellNearIt) {
    // More walls than the host looks at in one plan cell, all beginning at one point inside it and running out from
    // it: each is joined at its begin to the first kMaxWallsNear others in project order, however many there are.
    const size_t count = host::kMaxWallsNear + 6;
    std::vector<HostGuid> walls;
    for (size_t k = 0; k < count; ++k) {
        const double angle = 2 * M_PI * double(k) / double(count);
        walls.push_back(AddWall(0, 2, 2, 2 + 1.5 * std::cos(angle), 2 + 1.5 * std::sin(angle)));
    }
    const host::WallJoins first = Joins(walls.front()), last = Joins(walls.back());
    ASSERT_EQ(first.lists[0].size(), host::kMaxWallsNear);
    ASSERT_EQ(last.lists[0].size(), host::kMaxWallsNear);
    EXPECT_TRUE(host::SameGuid(first.lists[0].front().other, walls[1]));
    EXPECT_TRUE(host::SameGuid(last.lists[0].back().other, walls[host::kMaxWallsNear - 1]));
    // The first join shapes each begin: a mitre with the next wall round, a neighbour 0.35 degrees away.
    EXPECT_EQ(first.outline.size(), 6u);
}

TEST_F(WallJoinsTest, ALongWallAcrossABusyFloorIsJoinedAtItsFarEnd) {
    // Two short walls in each cell of a floor 92 m square (more walls than the host looks at in one cell, but few in
    // each), then a wall across it on the diagonal and, last of all, a wall at its far end (an L corner): the long
    // wall is joined there and mitred, however many walls the cells it crosses hold together.
    const int cellsAcross = 23;
    for (int i = 0; i < cellsAcross; ++i)
        for (int j = 0; j < cellsAcross; ++j)
            for (double y : {3.0, 3.5})
                AddWall(0, 4 * i + 0.5, 4 * j + y, 4 * i + 1, 4 * j + y);
    const double far = 4 * cellsAcross - 2;
    const HostGuid diagonal = AddWall(0, 2, 2, far, far), corner = AddWall(0, far, far, far, far - 5);
    const host::WallJoins joins = Joins(diagonal);
    ASSERT_EQ(joins.lists[1].size(), 1u);
    EXPECT_TRUE(host::SameGuid(joins.lists[1].front().other, corner));
    // The end is mitred: its low and high corners are no longer across the wall from each other.
    const HostCoord low = joins.outline[2], high = joins.outline[3];
    EXPECT_GT(std::fabs((low.x - high.x) + (low.y - high.y)), 0.01);
}

// The memo of each wall carries what the joins found for that wall alone give, whichever walls were asked about
// before it: a wall with many joins, a curved one (with arcs) and a lone one asked one after the other leave
// nothing in each other's memos.
TEST_F(WallJoinsTest, MemosAskedWallAfterWallCarryEachWallsOwnJoins) {
    const HostGuid a = AddWall(0, 0, 0, 5, 0), b = AddWall(0, 5, 0, 5, 4), c = AddWall(0, 2.5, 0, 2.5, -3);
    const HostGuid d = AddWall(0, 0, 0, 0, 4), e = AddWall(0, 5, 4, 0, 4, 0.5), h = AddWall(2, 0, 0, 5, 0);
    const HostGuid order[] = {a, e, h, c, a, b, d, h, e};
    for (const HostGuid& wall : order) {
        const std::vector<std::pair<int, std::string>> expected = host::WallJoinSlots(Joins(wall));
        HostElemMemo memo{};
        ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, &wall, &memo), kOk);
        std::vector<std::pair<int, std::string>> carried;
        for (int slot : {kMemoCoords, kMemoEnds, kMemoArcs, kMemoJoinsAtBegin, kMemoJoinsAtEnd, kMemoJoinsOnOthers,
                         kMemoJoinsOnItself})
            if (memo[slot])
                carried.emplace_back(slot, host::BlockBytes(memo[slot]));
        EXPECT_EQ(carried, expected);
        Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    }
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(WallJoinsTest, TheMemoCarriesTheJoinsAndTheHostKeepsThemItsOwn) {
    const HostGuid a = AddWall(0, 0, 0, 5, 0), b = AddWall(0, 5, 0, 5, 4);
    auto memoOf = [&](const HostGuid& wall, HostElemMemo& memo) {
        ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, &wall, &memo), kOk);
    };
    HostElemMemo memo{};
    memoOf(a, memo);
    // A's end is joined to B's begin: one item in slot 12, none in the other lists; the outline in slots 1, 2.
    ASSERT_NE(memo[kMemoJoinsAtEnd], nullptr);
    const std::string items = host::BlockBytes(memo[kMemoJoinsAtEnd]);
    ASSERT_EQ(items.size(), sizeof(HostWallJoin));
    HostWallJoin item{};
    std::memcpy(&item, items.data(), sizeof item);
    EXPECT_TRUE(host::SameGuid(item.other, b));
    EXPECT_EQ(item.atBegin, 1);
    for (int slot : {kMemoJoinsAtBegin, kMemoJoinsOnOthers, kMemoJoinsOnItself})
        EXPECT_EQ(memo[slot], nullptr) << slot;
    EXPECT_EQ(host::BlockSize(memo[kMemoCoords]), int32_t(6 * sizeof(HostCoord)));
    EXPECT_EQ(host::BlockSize(memo[kMemoEnds]), int32_t(2 * sizeof(int32_t)));

    // Handed back with a change, what the host derives is not kept: nothing of it is stored.
    HostElemRecord record = project().FindElement(a)->Record();
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &record, static_cast<const HostElemRecord*>(nullptr),
                                    static_cast<const HostElemMemo*>(&memo)),
              kOk);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    EXPECT_TRUE(project().FindElement(a)->memo.slots.empty());

    // B moved away: A is joined to nothing any more.
    HostElemRecord moved = project().FindElement(b)->Record();
    moved.wall.begin[1] = 1;
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &moved, static_cast<const HostElemRecord*>(nullptr),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kOk);
    memoOf(a, memo);
    EXPECT_EQ(memo[kMemoJoinsAtEnd], nullptr);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    EXPECT_EQ(host.LiveHandleCount(), 0);

    // A polygonal wall's outline is its own; the join lists are the host's for every wall.
    HostElemRecord polygonal = host::BuiltInDefault(kElemWall);
    polygonal.wall.form = 2;
    EXPECT_FALSE(host::IsDerivedWallSlot(polygonal, kMemoCoords));
    EXPECT_TRUE(host::IsDerivedWallSlot(polygonal, kMemoJoinsAtBegin));
    EXPECT_TRUE(host::IsDerivedWallSlot(project().FindElement(a)->Record(), kMemoCoords));
}

} // namespace
