// Planar faces: building, measures, editing, tests and relations, the booleans' own cases and the operations
// in space.
#include "geometry/CXFace3DOperations.h"

#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace geo;

namespace {

CXFace2D Face(std::initializer_list<std::vector<Vec3>> loops) {
    CXFace2D face;
    bool first = true;
    for (const auto& loop : loops) {
        if (!first)
            face.StartHole();
        first = false;
        for (const Vec3& p : loop)
            face.AddPoint(p);
    }
    return face;
}

std::vector<Vec3> Square(double x0, double y0, double side) {
    return {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
}

// The entries of a list (a paged list or a face's own).
template <class List>
std::vector<int32_t> Entries(const List& l) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        v.push_back(l.At(i));
    return v;
}

double Area(const CXFace2D& face) {
    double total = 0, sum = 0;
    int32_t start = 0;
    bool outer = true;
    for (int32_t k = 0; k < face.indexList.GetCount(); ++k) {
        int32_t entry = face.indexList.At(k);
        if (entry >= 0)
            continue;
        sum = 0;
        for (int32_t j = start; j < k; ++j) {
            const Vec3& a = face.points.At(face.indexList.At(j));
            const Vec3& b = face.points.At(face.indexList.At(j + 1 < k ? j + 1 : start));
            sum += a.x * b.y - b.x * a.y;
        }
        total += outer ? std::fabs(sum) / 2 : -std::fabs(sum) / 2;
        outer = false;
        start = k + 1;
        if (entry == kLoopFace)
            break;
    }
    return total;
}

template <typename Face>
double TotalArea(const CXPagedArray<Face>& faces) {
    double total = 0;
    for (int32_t f = 0; f < faces.GetCount(); ++f)
        total += Area(faces.At(f));
    return total;
}

// A face in space from its corners (one loop).
CXFace3D Face3D(std::initializer_list<Vec3> corners, int32_t body = -1) {
    PointList points;
    IndexList loop;
    for (const Vec3& p : corners) {
        loop.Push(points.GetCount());
        points.Push(p);
    }
    loop.Push(kLoopFace);
    return CXFace3D(points, loop, body);
}

std::string ReportText(HostedAddOn& addOn) { return addOn.Host().ReportText(); }

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---- Building and measures ----

std::vector<int32_t> ReadEntries(const CXFace2D& face) {
    PointList points;
    IndexList list;
    face.GetPoints(points, list, nullptr);
    return Entries(list);
}

TEST(Face2D, LoopsAreBuiltWithTheirSeparatorsAndHoleStarts) {
    CXFace2D face;
    EXPECT_EQ(ReadEntries(face), (std::vector<int32_t>{-2}));
    for (const Vec3& p : {Vec3{0, 0, 5}, Vec3{4, 0, 0}, Vec3{0, 4, 0}})
        face.AddPoint(p);
    EXPECT_EQ(Entries(face.indexList), (std::vector<int32_t>{0, 1, 2, -2}));
    EXPECT_EQ(face.points.At(0).z, 0.0);
    face.StartHole();
    face.AddPoint({1, 1, 0});
    face.AddPoint({2, 1, 0});
    EXPECT_EQ(Entries(face.indexList), (std::vector<int32_t>{0, 1, 2, -1, 3, 4, -2}));
    EXPECT_EQ(Entries(face.holeStarts), (std::vector<int32_t>{4}));
    Vec3 p;
    EXPECT_TRUE(face.GetHolePoint(0, 1, p));
    EXPECT_EQ(p.x, 2.0);
    EXPECT_FALSE(face.GetHolePoint(0, 2, p));
    EXPECT_TRUE(face.GetOuterPoint(2, p));
    EXPECT_FALSE(face.GetOuterPoint(3, p));
}

// A face that never had a point holds no index page; every way of reaching such a face (made, copied from one,
// cleared, assigned over a face with points) must read and build like the face [-2].
TEST(Face2D, AFaceWithoutPointsReadsAndBuildsAsTheEndMarkAlone) {
    HostedAddOn addOn; // takes the report lines of the refused edits
    const CXFace2D fresh;
    CXFace2D square = Face({Square(0, 0, 4)});
    struct Case {
        const char* name;
        CXFace2D face;
    };
    std::vector<Case> cases;
    cases.push_back({"made", CXFace2D()});
    cases.push_back({"copied", CXFace2D(fresh)});
    CXFace2D cleared = square;
    cleared.Clear();
    cases.push_back({"cleared", cleared});
    CXFace2D freshCleared;
    freshCleared.Clear();
    cases.push_back({"made and cleared", freshCleared});
    CXFace2D assigned = square;
    assigned = fresh;
    cases.push_back({"assigned over points", assigned});
    CXFace3D reset(Face3D({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, 0));
    reset.Reset();
    cases.push_back({"3D face reset", reset});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXFace2D& face = c.face;
        EXPECT_EQ(ReadEntries(face), (std::vector<int32_t>{-2}));
        EXPECT_EQ(face.GetPointCount(), 0);
        EXPECT_EQ(face.GetOuterCount(), 0);
        Vec3 p;
        EXPECT_FALSE(face.GetOuterPoint(0, p));
        EXPECT_FALSE(face.ComputeAreaNormal());
        EXPECT_EQ(face.GetPerimeter(), 0.0);
        EXPECT_FALSE(face.IsPointInside({1, 1, 0}));
        EXPECT_FALSE(face.IsEqual(fresh));
        bool out = false;
        EXPECT_FALSE(face.IsConvex(out));
        CXFace2D copy(face);
        EXPECT_EQ(ReadEntries(copy), (std::vector<int32_t>{-2}));
        IndexList none;
        CXFace2D edited(face);
        EXPECT_FALSE(edited.DeleteIndices(none));
        CXFace2D holed(face);
        holed.StartHole();
        EXPECT_EQ(ReadEntries(holed), (std::vector<int32_t>{-1, -2}));
        EXPECT_EQ(Entries(holed.holeStarts), (std::vector<int32_t>{1}));
        for (const Vec3& q : Square(0, 0, 4))
            face.AddPoint(q);
        EXPECT_EQ(Entries(face.indexList), (std::vector<int32_t>{0, 1, 2, 3, -2}));
        EXPECT_TRUE(face.IsEqual(square));
        EXPECT_TRUE(face.IsPointInside({1, 1, 0}));
    }
}

TEST(Face2D, IndexListDropsPointsWithinTheToleranceOfTheLastKept) {
    PointList points;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0.000001, 0}, Vec3{1, 1, 0}})
        points.Push(p);
    IndexList list;
    for (int32_t k : {0, 1, 2, 3, -2})
        list.Push(k);
    CXFace2D face;
    EXPECT_TRUE(face.SetFromIndexList(points, list, nullptr));
    EXPECT_EQ(Entries(face.indexList), (std::vector<int32_t>{0, 1, 2, -2}));
    list.Get(0) = 7; // outside the point list
    EXPECT_FALSE(face.SetFromIndexList(points, list, nullptr));
}

TEST(Face2D, AreaPerimeterAndOrientationOfTheOuterLoop) {
    CXFace2D face = Face({Square(0, 0, 1), {{0.2, 0.2, 0}, {0.2, 0.4, 0}, {0.4, 0.4, 0}}});
    ASSERT_TRUE(face.ComputeAreaNormal());
    EXPECT_DOUBLE_EQ(face.areaNormal.z, 2.0);
    EXPECT_DOUBLE_EQ(face.GetAreaCached(), 1.0); // holes do not take part
    EXPECT_DOUBLE_EQ(face.GetPerimeter(), 4.0);
    bool ccw = false;
    EXPECT_TRUE(face.IsCounterClockwise(ccw));
    EXPECT_TRUE(ccw);
    face.AddPoint({5, 5, 0}); // the edit clears the cache
    EXPECT_FALSE(face.areaValid);
}

TEST(Face3D, PlaneSystemFromThePoints) {
    CXFace3D face = Face3D({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, 7);
    ASSERT_TRUE(face.hasPlane);
    EXPECT_EQ(face.bodyIndex, 7);
    EXPECT_NEAR(face.normal.z, 1.0, 1e-12);
    Vec3 p;
    ASSERT_TRUE(face.GetOuterPoint3D(2, p));
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    EXPECT_NEAR(p.z, 2, 1e-12);
    EXPECT_NEAR(face.GetAreaCached(), 1.0, 1e-12);

    CXFace3D line = Face3D({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_FALSE(line.hasPlane);
    EXPECT_EQ(line.GetPointCount(), 0);
}

// ---- The face's own lists ----

// A face's list must answer as a paged list of the same page size would after the same calls: counts, entries,
// the scratch element outside the count, and the allocation (the face reads its empty-list state from it).
TEST(FaceLists, AnswerAsAPagedListOfTheSamePageSize) {
    struct Step {
        const char* name;
        int32_t push;     // entries pushed (values go on counting)
        int32_t pop;      // then entries popped
        int32_t assign;   // then, when not negative, assigned from a list of this many entries
        bool clear;       // then cleared
    };
    const std::vector<Step> steps = {
        {"a page and one more", 17, 0, -1, false},  {"popped back into the first page", 0, 2, -1, false},
        {"a third page", 20, 0, -1, false},         {"assigned a smaller list", 0, 0, 5, false},
        {"assigned a longer list", 0, 0, 40, false}, {"popped empty and beyond", 0, 45, -1, false},
        {"refilled", 3, 0, -1, false},              {"cleared", 0, 0, -1, true},
        {"assigned an empty list", 0, 0, 0, false}, {"one entry after all", 1, 0, -1, false},
    };
    FaceIndexList faceList(kFaceIndexPage);
    IndexList pagedList(kFaceIndexPage, 16, 256, 2048);
    int32_t value = 100;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int32_t k = 0; k < step.push; ++k, ++value) {
            EXPECT_EQ(faceList.Push(value), value);
            pagedList.Push(value);
        }
        for (int32_t k = 0; k < step.pop; ++k) {
            int32_t fromFace = -7, fromPaged = -7;
            EXPECT_EQ(faceList.Pop(&fromFace), pagedList.Pop(&fromPaged));
            EXPECT_EQ(fromFace, fromPaged);
        }
        if (step.assign >= 0) {
            FaceIndexList faceSource(kFaceIndexPage);
            IndexList pagedSource(kFaceIndexPage, 16, 256, 2048);
            for (int32_t k = 0; k < step.assign; ++k) {
                faceSource.Push(k * 3);
                pagedSource.Push(k * 3);
            }
            faceList = faceSource;
            pagedList = pagedSource;
        }
        if (step.clear) {
            faceList.Clear();
            pagedList.Clear();
        }
        EXPECT_EQ(faceList.GetCount(), pagedList.GetCount());
        EXPECT_EQ(faceList.GetAllocated(), pagedList.GetAllocated());
        EXPECT_EQ(Entries(faceList), Entries(pagedList));
        EXPECT_EQ(faceList.At(faceList.GetCount()), 0);
        EXPECT_EQ(faceList.At(-1), 0);
        faceList.Get(faceList.GetCount() + 3) = 9;   // a write outside the count is lost
        EXPECT_EQ(faceList.At(faceList.GetCount() + 3), 0);
    }
}

// A face keeps each list in one block sized to what it holds: a copy's blocks hold exactly its entries, a face
// built point by point at most twice them, and the entries read the same through either.
TEST(FaceLists, AFaceHoldsEachListInOneBlockSizedToIt) {
    std::vector<Vec3> circle;
    for (int32_t k = 0; k < 1000; ++k)
        circle.push_back({std::cos(k * 0.00628), std::sin(k * 0.00628), 0});
    struct Case {
        const char* name;
        CXFace2D face;
        std::vector<int32_t> entries;   // the index list, empty to skip
    };
    std::vector<Case> cases;
    cases.push_back({"no points", CXFace2D(), {}});
    cases.push_back({"a triangle", Face({{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}), {0, 1, 2, -2}});
    cases.push_back({"a square with two holes",
                     Face({Square(0, 0, 10), {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}}),
                     {0, 1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -2}});
    cases.push_back({"a thousand points", Face({circle}), {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CXFace2D& built = c.face;
        if (!c.entries.empty())
            EXPECT_EQ(Entries(built.indexList), c.entries);
        for (const FaceIndexList* list : {&built.indexList, &built.holeStarts})
            EXPECT_LE(list->GetCapacity(), std::max(4, 2 * list->GetCount()));
        EXPECT_LE(built.points.GetCapacity(), std::max(4, 2 * built.points.GetCount()));

        CXFace3D copy;
        copy.AssignFace2D(built);
        EXPECT_EQ(copy.points.GetCapacity(), copy.points.GetCount());
        EXPECT_EQ(copy.indexList.GetCapacity(), copy.indexList.GetCount());
        EXPECT_EQ(copy.holeStarts.GetCapacity(), copy.holeStarts.GetCount());
        EXPECT_EQ(ReadEntries(copy), ReadEntries(built));
        EXPECT_EQ(copy.GetHoleCount(), built.GetHoleCount());
        for (int32_t k = 0; k < built.GetPointCount(); ++k)
            ASSERT_EQ(Distance(copy.points.At(k), built.points.At(k)), 0.0);
        if (built.GetPointCount() > 0)
            EXPECT_TRUE(copy.IsEqual(built));
    }
}

// A face set from a loop list takes each list's block once, of the size the list asks for: exactly its entries,
// or one more for a point dropped within the tolerance; set again from a shorter list it reads as a new face.
TEST(FaceLists, AFaceSetFromALoopListTakesEachBlockOnceAtItsSize) {
    PointList points;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{9, 0, 0}, Vec3{9, 9, 0}, Vec3{0, 9, 0}, Vec3{3, 3, 0}, Vec3{3, 6, 0},
                          Vec3{6, 6, 0}, Vec3{6, 3, 0}, Vec3{9, 0.000001, 0}})
        points.Push(p);
    struct Case {
        const char* name;
        std::vector<int32_t> loops;
        std::vector<int32_t> entries; // the face's index list
        int32_t spare;                // entries of the point and index blocks not used (dropped points)
    };
    const Case cases[] = {
        {"a square with two holes", {0, 1, 2, 3, -1, 4, 5, 6, -1, 7, 6, 5, -2},
         {0, 1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -2}, 0},
        {"a point dropped", {0, 1, 8, 2, 3, -2}, {0, 1, 2, 3, -2}, 1},
        {"without its end mark", {0, 1, 2}, {0, 1, 2, -2}, 0},
        {"a triangle", {0, 1, 2, -2}, {0, 1, 2, -2}, 0},
        {"no loops", {}, {-2}, 0},
    };
    CXFace2D reused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexList list;
        for (int32_t entry : c.loops)
            list.Push(entry);
        CXFace2D fresh;
        ASSERT_TRUE(fresh.SetFromIndexList(points, list, nullptr));
        ASSERT_TRUE(reused.SetFromIndexList(points, list, nullptr));
        for (const CXFace2D* face : {&fresh, &reused})
            EXPECT_EQ(Entries(face->indexList), c.entries);
        EXPECT_EQ(fresh.points.GetCapacity(), fresh.points.GetCount() + c.spare);
        EXPECT_EQ(fresh.indexList.GetCapacity(), fresh.indexList.GetCount() + c.spare);
        EXPECT_EQ(fresh.holeStarts.GetCapacity(), fresh.holeStarts.GetCount());
        EXPECT_EQ(Entries(reused.holeStarts), Entries(fresh.holeStarts));
        EXPECT_EQ(reused.points.GetAllocated(), fresh.points.GetAllocated());
        EXPECT_EQ(reused.indexList.GetAllocated(), fresh.indexList.GetAllocated());
        for (int32_t k = 0; k < fresh.GetPointCount(); ++k)
            ASSERT_EQ(Distance(reused.points.At(k), fresh.points.At(k)), 0.0);
    }
}

// Pushing an entry of the list itself when the block is full moves the block: the entry must be read first.
TEST(FaceLists, PushingAnEntryOfTheListItselfWhileItGrows) {
    FacePointList points(kFacePointPage);
    for (int32_t k = 0; k < 64; ++k) {
        if (points.GetCount() == points.GetCapacity() && points.GetCount() > 0) {
            const Vec3 first = points.At(0);
            points.Push(points.At(0));
            EXPECT_EQ(Distance(points.At(points.GetCount() - 1), first), 0.0);
        }
        points.Push({double(k), 1, 0});
    }
}

// ---- Editing ----

TEST(Face2D, SmoothRemovesAPointInTheMiddleOfASide) {
    CXFace2D face = Face({{{0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {1, 1, 0}, {0, 1, 0}}});
    bool changed = false;
    EXPECT_TRUE(face.Smooth(changed, 1));
    EXPECT_TRUE(changed);
    EXPECT_EQ(face.GetPointCount(), 4);
}

TEST(Face2D, SmoothOfACollinearTriangleFailsOnEveryLevelAndKeepsTheFace) {
    HostedAddOn addOn;
    addOn.Host().ClearReport();
    CXFace2D face = Face({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
    bool changed = false;
    EXPECT_FALSE(face.Smooth(changed, 1));
    EXPECT_FALSE(changed);
    EXPECT_EQ(face.GetPointCount(), 3);
    std::string text = ReportText(addOn);
    EXPECT_EQ(Count(text, "Delete Indices Inflate Outer Line"), 11);
    EXPECT_EQ(Count(text, "iteration reached max value"), 1);
    EXPECT_EQ(Count(text, "Smooth failure"), 10);
}

TEST(Face2D, DeleteIndicesDropsAHoleLeftWithTwoPoints) {
    CXFace2D face = Face({Square(0, 0, 10), Square(1, 1, 1), Square(5, 5, 1)});
    IndexList positions;
    positions.Push(5); // the first hole's first point
    positions.Push(6);
    ASSERT_TRUE(face.DeleteIndices(positions));
    EXPECT_EQ(face.GetHoleCount(), 1);
    EXPECT_EQ(face.GetPointCount(), 8);
    Vec3 p;
    ASSERT_TRUE(face.GetHolePoint(0, 0, p));
    EXPECT_EQ(p.x, 5.0);
}

// ---- Tests and relations ----

TEST(Face2D, BoxesOverlapWithinTheGap) {
    CXFace2D a = Face({Square(0, 0, 1)});
    EXPECT_TRUE(a.BoxesOverlap(Face({Square(1, 0, 1)})));
    EXPECT_FALSE(a.BoxesOverlap(Face({Square(1.0001, 0, 1)})));
}

TEST(Face2D, EqualityAllowsAnotherStartAndTheOtherDirection) {
    CXFace2D a = Face({Square(0, 0, 1)});
    EXPECT_TRUE(a.IsEqual(Face({{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}})));
    EXPECT_FALSE(a.IsEqual(Face({Square(2e-5, 0, 1)})));
}

struct InsideCase {
    const char* name;
    Vec3 point;
    bool inside;
};

TEST(Face2D, PointInsideByTheEvenOddRule) {
    CXFace2D ring = Face({Square(0, 0, 4), Square(1.5, 1.5, 1)});
    CXFace2D diamond = Face({{{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}});
    const InsideCase ringCases[] = {{"centre in the hole", {2, 2, 0}, false},
                                    {"between hole and outer loop", {0.5, 2, 0}, true},
                                    {"vertex", {0, 0, 0}, false},
                                    {"on a side", {2, 0, 0}, false},
                                    {"off the plane", {0.5, 2, 0.1}, false},
                                    {"outside", {5, 2, 0}, false}};
    for (const InsideCase& c : ringCases)
        EXPECT_EQ(ring.IsPointInside(c.point), c.inside) << c.name;
    EXPECT_TRUE(diamond.IsPointInside({0, 0, 0}));    // the ray passes through the vertex (1, 0)
    EXPECT_FALSE(diamond.IsPointInside({-2, 0, 0}));  // the ray passes through both side vertices
    // The extension of an edge through the point does not put the point on the boundary.
    CXFace2D ell = Face({{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}});
    EXPECT_TRUE(ell.IsPointInside({0.5, 1, 0}));
}

TEST(Face2D, ConvexSimpleAndValid) {
    bool convex = true;
    ASSERT_TRUE(Face({{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}).IsConvex(convex));
    EXPECT_FALSE(convex);
    ASSERT_TRUE(Face({Square(0, 0, 1)}).IsConvex(convex));
    EXPECT_TRUE(convex);
    // A loop that turns the wrong way only at its first vertex is not convex either.
    ASSERT_TRUE(Face({{{1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}).IsConvex(convex));
    EXPECT_FALSE(convex);

    CXFace2D bowTie = Face({{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}});
    bool first = false;
    EXPECT_FALSE(bowTie.IsValid(&first));
    EXPECT_TRUE(first);
    EXPECT_FALSE(bowTie.IsValid(&first));
    EXPECT_FALSE(first); // reported once
    EXPECT_TRUE(Face({Square(0, 0, 1)}).IsSimple(nullptr));
    // Two loops that cross are not simple.
    EXPECT_FALSE(Face({Square(0, 0, 2), Square(1.5, 1.5, 1)}).IsSimple(nullptr));
}

TEST(Face2D, RelationsOfNestedDisjointAndOverlappingFaces) {
    CXFace2D large = Face({Square(0, 0, 4)}), small = Face({Square(1, 1, 1)});
    int32_t code = -1;
    small.GetRelation(large, code);
    EXPECT_EQ(code, kFaceInsideOther);
    large.GetRelation(small, code);
    EXPECT_EQ(code, kFaceContainsOther);
    Face({Square(0, 0, 1)}).GetRelation(Face({Square(2, 0, 1)}), code);
    EXPECT_EQ(code, kFaceDisjoint);
    Face({Square(0, 0, 1)}).GetRelation(Face({Square(0.5, 0.5, 1)}), code);
    EXPECT_EQ(code, kFaceOverlapping);
    CXFace2D ell = Face({{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}}});
    Face({Square(0.2, 0.2, 0.5)}).GetRelation(ell, code);
    EXPECT_EQ(code, kFaceOverlapping); // a non-convex container never nests
}

TEST(Face3D, OppositeWithinTheHeightBand) {
    CXFace3D a = Face3D({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CXFace3D facing = Face3D({{0, 0, 0.3}, {0, 1, 0.3}, {1, 1, 0.3}, {1, 0, 0.3}});
    bool out = false;
    ASSERT_TRUE(a.IsOppositeWithin(facing, out, 0.9, 0.5, 0.5));
    EXPECT_TRUE(out);
    ASSERT_TRUE(a.IsOppositeWithin(facing, out, 0.9, 0.2, 0.5));
    EXPECT_FALSE(out);
    CXFace3D same = Face3D({{0, 0, 0.3}, {1, 0, 0.3}, {1, 1, 0.3}, {0, 1, 0.3}});
    EXPECT_FALSE(a.IsOppositeWithin(same, out, 0.9, 0.5, 0.5));
    EXPECT_TRUE(OppositeFacesNested(a, facing, 0.9, 0.5, 0.5));
}

TEST(Face3D, InsideABoxAndASector) {
    CXFace3D face = Face3D({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    LocalTran identity;
    bool out = false;
    ASSERT_TRUE(face.IsInsideBox(identity, {2, 2, 1}, out));
    EXPECT_TRUE(out);
    ASSERT_TRUE(face.IsInsideBox(identity, {1.9, 2, 1}, out));
    EXPECT_FALSE(out);
    // A vertical face on the circle of radius 5 between 0 and 0.2 radians.
    CXFace3D arcFace = Face3D({{5, 0, 0}, {5 * std::cos(0.2), 5 * std::sin(0.2), 0},
                               {5 * std::cos(0.2), 5 * std::sin(0.2), 3}, {5, 0, 3}});
    EXPECT_TRUE(arcFace.IsInsideSector(identity, 5, 0, 0.2, 0.1, 0.1));
    EXPECT_FALSE(arcFace.IsInsideSector(identity, 5, 0, 0.1, 0.1, 0.1));
}

// ---- Booleans in the plane: the cases of the algorithm itself ----

TEST(Face2DOperations, QuarterOverlapOfTwoSquares) {
    CXFace2DOperations ops;
    ASSERT_TRUE(ops.SetFaces(Face({Square(0, 0, 1)}), Face({Square(0.5, 0.5, 1)})));
    CXPagedArray<CXFace2D> both, minus;
    ASSERT_TRUE(ops.Intersect(both));
    ASSERT_EQ(both.GetCount(), 1);
    EXPECT_NEAR(Area(both.At(0)), 0.25, 1e-12);
    EXPECT_EQ(both.At(0).GetPointCount(), 4);
    ASSERT_TRUE(ops.Subtract(minus));
    ASSERT_EQ(minus.GetCount(), 1);
    EXPECT_NEAR(Area(minus.At(0)), 0.75, 1e-12);
    EXPECT_EQ(minus.At(0).GetPointCount(), 6); // the L-shaped hexagon
    // Subtract leaves B's loops as it found them: the intersection again gives the same answer.
    CXPagedArray<CXFace2D> again;
    ASSERT_TRUE(ops.Intersect(again));
    EXPECT_NEAR(TotalArea(again), 0.25, 1e-12);
}

TEST(Face2DOperations, NestedFacesAnswerFromCopies) {
    CXFace2D large = Face({Square(0, 0, 4)}), small = Face({Square(1, 1, 1)});
    CXFace2DOperations contains;
    ASSERT_TRUE(contains.SetFaces(large, small));
    EXPECT_EQ(contains.GetRelation(), kFaceContainsOther);
    CXPagedArray<CXFace2D> both, minus;
    ASSERT_TRUE(contains.Intersect(both));
    EXPECT_TRUE(both.At(0).IsEqual(small));
    ASSERT_TRUE(contains.Subtract(minus));
    ASSERT_EQ(minus.GetCount(), 1);
    EXPECT_EQ(minus.At(0).GetHoleCount(), 1);
    EXPECT_NEAR(Area(minus.At(0)), 15.0, 1e-12);

    CXFace2DOperations inside;
    ASSERT_TRUE(inside.SetFaces(small, large));
    CXPagedArray<CXFace2D> none;
    ASSERT_TRUE(inside.Subtract(none));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(Face2DOperations, FacesApartIntersectInNothingAndSubtractNothing) {
    CXFace2DOperations ops;
    ASSERT_TRUE(ops.SetFaces(Face({Square(0, 0, 1)}), Face({Square(5, 5, 1)})));
    EXPECT_EQ(ops.GetRelation(), kFaceDisjoint);
    CXPagedArray<CXFace2D> both, minus;
    EXPECT_TRUE(ops.Intersect(both));
    EXPECT_EQ(both.GetCount(), 0);
    // A − B of faces apart is A itself.
    EXPECT_TRUE(ops.Subtract(minus));
    ASSERT_EQ(minus.GetCount(), 1);
    EXPECT_NEAR(Area(minus.At(0)), 1.0, 1e-12);
}

TEST(Face2DOperations, ACommonSideRunningTheOtherWayIsShared) {
    CXFace2DOperations ops;
    ASSERT_TRUE(ops.SetFaces(Face({Square(0, 0, 1)}), Face({{{1, 0, 0}, {2, 0, 0}, {2, 1.5, 0}, {1, 1.5, 0}}})));
    CXPagedArray<CXFace2D> both;
    ops.Intersect(both);
    int32_t shared = 0;
    for (int32_t e = 0; e < ops.GetEdgeCount(); ++e) {
        const CXFaceEdgeInfo& edge = ops.GetEdge(e);
        if (edge.state != kEdgeSharedOpposite)
            continue;
        ++shared;
        EXPECT_EQ(ops.GetEdge(edge.partner).partner, e);
        EXPECT_EQ(ops.GetEdge(edge.partner).state, kEdgeSharedOpposite);
    }
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(both.GetCount(), 0);
}

TEST(Face2DOperations, AHoleInsideTheOtherFaceIsCarriedByTheIntersection) {
    CXFace2DOperations ops;
    ASSERT_TRUE(ops.SetFaces(Face({Square(0, 0, 4), Square(1, 1, 1)}), Face({Square(0.5, 0.5, 4)})));
    CXPagedArray<CXFace2D> both;
    ASSERT_TRUE(ops.Intersect(both));
    ASSERT_EQ(both.GetCount(), 1);
    EXPECT_EQ(both.At(0).GetHoleCount(), 1);
    EXPECT_NEAR(Area(both.At(0)), 3.5 * 3.5 - 1, 1e-12);
}

// Cases where touching loops meet in a single vertex or along a hole's side: the walk must keep the loops of
// the result apart and turn a walked hole into a hole.
struct DegenerateCase {
    const char* name;
    std::vector<std::vector<Vec3>> a, b;
    double intersection, difference;
};

TEST(Face2DOperations, TouchingLoopsTable) {
    const DegenerateCase cases[] = {
        {"B touches A's reflex corner from inside",
         {{{0, 3, 0}, {5, 3, 0}, {5, 6, 0}, {4, 6, 0}, {4, 7, 0}, {0, 7, 0}}},
         {{{1, 4, 0}, {4, 4, 0}, {4, 6, 0}, {1, 6, 0}}},
         6, 13},
        {"B shares a side with A's hole",
         {{{0, 2, 0}, {4, 2, 0}, {4, 7, 0}, {0, 7, 0}}, {{1, 3, 0}, {1, 4, 0}, {2, 4, 0}, {2, 3, 0}}},
         {{{1, 4, 0}, {3, 4, 0}, {3, 6, 0}, {1, 6, 0}}},
         4, 15},
        {"identical holes", {Square(0, 0, 4), Square(1, 1, 1)}, {Square(0, 0.5, 4), Square(1, 1, 1)}, 13, 2},
        {"squares meeting in one corner", {Square(0, 0, 1)}, {Square(1, 1, 1)}, 0, 1},
    };
    for (const DegenerateCase& c : cases) {
        CXFace2D a, b;
        for (size_t l = 0; l < c.a.size(); ++l) {
            if (l)
                a.StartHole();
            for (const Vec3& p : c.a[l])
                a.AddPoint(p);
        }
        for (size_t l = 0; l < c.b.size(); ++l) {
            if (l)
                b.StartHole();
            for (const Vec3& p : c.b[l])
                b.AddPoint(p);
        }
        CXFace2DOperations ops;
        ASSERT_TRUE(ops.SetFaces(a, b)) << c.name;
        CXPagedArray<CXFace2D> both, minus;
        ops.Intersect(both);
        ops.Subtract(minus);
        EXPECT_NEAR(TotalArea(both), c.intersection, 1e-9) << c.name;
        EXPECT_NEAR(TotalArea(minus), c.difference, 1e-9) << c.name;
    }
}

TEST(Face2DOperations, AVertexOfMoreThanSixteenEdgesFailsAsAFailure) {
    // Two fans whose spokes all return to the origin: nine visits of A and nine of B.
    auto fan = [](double phase) {
        std::vector<Vec3> loop;
        for (int k = 0; k < 9; ++k) {
            double a = phase + k * kTwoPi / 9;
            loop.push_back({3 * std::cos(a), 3 * std::sin(a), 0});
            loop.push_back({3 * std::cos(a + 0.2), 3 * std::sin(a + 0.2), 0});
            loop.push_back({0, 0, 0});
        }
        return loop;
    };
    CXFace2D a = Face({fan(0)}), b = Face({fan(0.3)});
    CXFace2DOperations ops;
    EXPECT_FALSE(ops.SetFaces(a, b));
    EXPECT_TRUE(ops.HasFailed());
    CXPagedArray<CXFace2D> result;
    EXPECT_FALSE(ops.Intersect(result));
    EXPECT_EQ(result.GetCount(), 0);

    EXPECT_FALSE(ops.Subtract(result));
    EXPECT_EQ(result.GetCount(), 0);
}

// ---- Operations in space ----

TEST(Face3DOperations, OppositeRectanglesInFrontOfEachOther) {
    CXFace3D a = Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, 3);
    CXFace3D b = Face3D({{2, 1, 0.2}, {2, 5, 0.2}, {6, 5, 0.2}, {6, 1, 0.2}}, 9);
    CXFace3DOperations ops(a, b, 1e-5, 0.5, 0.5);
    ASSERT_TRUE(ops.ready);
    EXPECT_EQ(ops.relation, kFaceOverlapping);
    CXPagedArray<CXFace3D> inside, outside;
    ASSERT_TRUE(ops.Intersect(inside));
    ASSERT_EQ(inside.GetCount(), 1);
    EXPECT_EQ(inside.At(0).bodyIndex, 3);
    EXPECT_NEAR(inside.At(0).GetAreaCached(), 4.0, 1e-9);
    EXPECT_TRUE(inside.At(0).planeTran.IsEqual(a.planeTran));
    ASSERT_TRUE(ops.Subtract(outside));
    EXPECT_NEAR(TotalArea(outside), 8.0, 1e-9);

    CXFace3DOperations same(a, Face3D({{0, 0, 0.2}, {4, 0, 0.2}, {4, 3, 0.2}, {0, 3, 0.2}}), 1e-5, 0.5, 0.5);
    EXPECT_FALSE(same.ready);
}

struct NothingCase {
    const char* name;
    CXFace3D b;           // against the 4 x 3 rectangle at z = 0 facing up, band 0.5 above and below
    bool findsNothing;    // told without the operation
};

TEST(Face3DOperations, PairsFoundToShareNothingIntersectInNothing) {
    const CXFace3D a = Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    // Facing down unless said otherwise (corners running clockwise seen from above).
    const NothingCase cases[] = {
        {"apart beside it", Face3D({{4.5, 0, 0.2}, {4.5, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}}), true},
        {"apart behind it", Face3D({{0, 3.5, 0.2}, {0, 5, 0.2}, {4, 5, 0.2}, {4, 3.5, 0.2}}), true},
        {"apart and tilted", Face3D({{5, 0, 0.1}, {5, 3, 0.1}, {7, 3, 0.3}, {7, 0, 0.3}}), true},
        {"within the box gap", Face3D({{4.00001, 0, 0.2}, {4.00001, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}}), false},
        {"sharing a side", Face3D({{4, 0, 0.2}, {4, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}}), false},
        {"overlapping", Face3D({{2, 1, 0.2}, {2, 5, 0.2}, {6, 5, 0.2}, {6, 1, 0.2}}), false},
        {"inside it", Face3D({{1, 1, 0.2}, {1, 2, 0.2}, {2, 2, 0.2}, {2, 1, 0.2}}), false},
        {"facing the same way", Face3D({{4.5, 0, 0.2}, {6, 0, 0.2}, {6, 3, 0.2}, {4.5, 3, 0.2}}), true},
        {"beyond the band", Face3D({{2, 1, 0.8}, {2, 5, 0.8}, {6, 5, 0.8}, {6, 1, 0.8}}), true},
    };
    for (const NothingCase& c : cases) {
        EXPECT_EQ(CXFace3DOperations::FindsNothing(a, c.b, 1e-5, 0.5, 0.5), c.findsNothing) << c.name;
        if (!c.findsNothing)
            continue;
        // The operation agrees: it intersects to nothing and succeeds.
        CXFace3DOperations ops(a, c.b, 1e-5, 0.5, 0.5);
        CXPagedArray<CXFace3D> inside;
        EXPECT_TRUE(ops.Intersect(inside)) << c.name;
        EXPECT_EQ(inside.GetCount(), 0) << c.name;
        EXPECT_TRUE(!ops.ready || ops.relation == kFaceDisjoint) << c.name;
    }
}

// The slab steps of the boundary pass ask FindsNothing with their own bands: a wall's footprint at the face's
// height (1e-5 each way), and a wall's bottom face a gap above it (gap + 1e-5 above, gap - 1e-5 below, so that
// the band lies wholly above the face). A pair told to share nothing must intersect in nothing there too.
struct BandCase {
    const char* name;
    CXFace3D b;
    double maxAbove, maxBelow;
    bool findsNothing;
};

TEST(Face3DOperations, PairsOfTheSlabStepsFoundToShareNothingIntersectInNothing) {
    const CXFace3D a = Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    const BandCase cases[] = {
        {"footprint over it", Face3D({{1, 1, 0}, {1, 2, 0}, {3, 2, 0}, {3, 1, 0}}), 1e-5, 1e-5, false},
        {"footprint beside it", Face3D({{4.2, 0, 0}, {4.2, 3, 0}, {4.6, 3, 0}, {4.6, 0, 0}}), 1e-5, 1e-5, true},
        {"wall base over it", Face3D({{1, 1, 0.2}, {1, 2, 0.2}, {3, 2, 0.2}, {3, 1, 0.2}}), 0.2 + 1e-5,
         0.2 - 1e-5, false},
        {"wall base beside it", Face3D({{4.2, 0, 0.2}, {4.2, 3, 0.2}, {4.6, 3, 0.2}, {4.6, 0, 0.2}}), 0.2 + 1e-5,
         0.2 - 1e-5, true},
        {"wall base higher than the gap", Face3D({{1, 1, 0.3}, {1, 2, 0.3}, {3, 2, 0.3}, {3, 1, 0.3}}),
         0.2 + 1e-5, 0.2 - 1e-5, true},
        // A gap of 0 puts the band's lower limit 1e-5 above the face: a base on the face lies outside it.
        {"wall base on the face, gap 0", Face3D({{1, 1, 0}, {1, 2, 0}, {3, 2, 0}, {3, 1, 0}}), 1e-5, -1e-5,
         true},
    };
    for (const BandCase& c : cases) {
        EXPECT_EQ(CXFace3DOperations::FindsNothing(a, c.b, 1e-5, c.maxAbove, c.maxBelow), c.findsNothing) << c.name;
        CXFace3DOperations ops(a, c.b, 1e-5, c.maxAbove, c.maxBelow);
        CXPagedArray<CXFace3D> inside;
        EXPECT_TRUE(ops.Intersect(inside)) << c.name;
        if (c.findsNothing) {
            EXPECT_EQ(inside.GetCount(), 0) << c.name;
            continue;
        }
        // The operation made from FindsNothing's checks is the operation the band would make.
        CXFace3DOperations checked(CXFace3DOperations::PairChecked{}, a, c.b);
        CXPagedArray<CXFace3D> checkedInside;
        EXPECT_EQ(checked.ready, ops.ready) << c.name;
        EXPECT_TRUE(checked.Intersect(checkedInside)) << c.name;
        ASSERT_EQ(checkedInside.GetCount(), inside.GetCount()) << c.name;
        for (int32_t k = 0; k < inside.GetCount(); ++k)
            EXPECT_NEAR(checkedInside.At(k).GetAreaCached(), inside.At(k).GetAreaCached(), 1e-12) << c.name;
    }
}

// Whether two faces hold the same lists and plane, to the bit.
bool SameFace(const CXFace3D& a, const CXFace3D& b) {
    if (a.points.GetCount() != b.points.GetCount() || a.indexList.GetCount() != b.indexList.GetCount() ||
        a.holeStarts.GetCount() != b.holeStarts.GetCount() || a.bodyIndex != b.bodyIndex ||
        !a.planeTran.IsEqual(b.planeTran))
        return false;
    for (int32_t k = 0; k < a.points.GetCount(); ++k)
        if (a.points.At(k).x != b.points.At(k).x || a.points.At(k).y != b.points.At(k).y ||
            a.points.At(k).z != b.points.At(k).z)
            return false;
    for (int32_t k = 0; k < a.indexList.GetCount(); ++k)
        if (a.indexList.At(k) != b.indexList.At(k))
            return false;
    for (int32_t k = 0; k < a.holeStarts.GetCount(); ++k)
        if (a.holeStarts.At(k) != b.holeStarts.At(k))
            return false;
    return true;
}

// A pass makes one operation and starts it for pair after pair: whatever a pair leaves (a graph of many edges, a
// face with holes, an answer from copies, a pair in another plane) must not reach the next one. Every pair of the
// table, in both orders, answers on the started operation exactly as on an operation made for it.
TEST(Face3DOperations, AnOperationStartedForPairAfterPairAnswersAsOneMadeForEach) {
    struct PairCase {
        const char* name;
        CXFace3D a, b;
    };
    PointList holedPoints;
    IndexList holedLoops;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{9, 0, 0}, Vec3{9, 9, 0}, Vec3{0, 9, 0}, Vec3{3, 3, 0}, Vec3{3, 6, 0},
                          Vec3{6, 6, 0}, Vec3{6, 3, 0}}) {
        if (holedPoints.GetCount() == 4)
            holedLoops.Push(kLoopHole);
        holedLoops.Push(holedPoints.GetCount());
        holedPoints.Push(p);
    }
    holedLoops.Push(kLoopFace);
    const CXFace3D withHole(holedPoints, holedLoops, 4);
    // Faces of several loops at height z (the outer loop first, then the holes, each given counter-clockwise).
    auto loopsAt = [](std::initializer_list<std::vector<Vec3>> loops, double z, int32_t body) {
        PointList points;
        IndexList list;
        bool first = true;
        for (const std::vector<Vec3>& loop : loops) {
            if (!first)
                list.Push(kLoopHole);
            first = false;
            for (const Vec3& p : loop) {
                list.Push(points.GetCount());
                points.Push(Vec3{p.x, p.y, z});
            }
        }
        list.Push(kLoopFace);
        return CXFace3D(points, list, body);
    };
    auto reversed = [](std::vector<Vec3> loop) {
        std::reverse(loop.begin(), loop.end());
        return loop;
    };
    const PairCase cases[] = {
        // The intersection keeps A's hole and B's hole inside it, which is dropped again; the parts cut from the
        // next pairs have fewer loops than this one.
        {"a hole inside the other face's hole", loopsAt({Square(0, 0, 10), Square(2, 2, 6)}, 0, 8),
         loopsAt({reversed(Square(-1, -1, 10)), reversed(Square(4, 4, 2))}, 0.1, 9)},
        {"three holes, one inside another", loopsAt({Square(0, 0, 10), Square(1, 1, 5), Square(7, 7, 2)}, 0, 8),
         loopsAt({reversed(Square(-1, -1, 10)), reversed(Square(2, 2, 1)), reversed(Square(3, 3, 1))}, 0.1, 9)},
        {"a face with two holes inside it", loopsAt({Square(0, 0, 10)}, 0, 8),
         loopsAt({reversed(Square(2, 2, 6)), reversed(Square(3, 3, 1)), reversed(Square(5, 5, 1))}, 0.1, 9)},
        {"overlapping", Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, 3),
         Face3D({{2, 1, 0.2}, {2, 5, 0.2}, {6, 5, 0.2}, {6, 1, 0.2}}, 9)},
        {"a comb over a face with a hole", withHole,
         Face3D({{1, 1, 0.1}, {1, 8, 0.1}, {2, 8, 0.1}, {2, 2, 0.1}, {4, 2, 0.1}, {4, 8, 0.1}, {5, 8, 0.1},
                 {5, 2, 0.1}, {7, 2, 0.1}, {7, 8, 0.1}, {8, 8, 0.1}, {8, 1, 0.1}},
                7)},
        {"inside it", Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, 1),
         Face3D({{1, 1, 0.2}, {1, 2, 0.2}, {2, 2, 0.2}, {2, 1, 0.2}}, 2)},
        {"sharing a side", Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}),
         Face3D({{4, 0, 0.2}, {4, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}})},
        {"vertical, facing each other", Face3D({{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {0, 0, 3}}, 5),
         Face3D({{1, 0.2, 1}, {1, 0.2, 4}, {3, 0.2, 4}, {3, 0.2, 1}}, 6)},
        {"the triangle covering it", Face3D({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
         Face3D({{-1, -1, 0.1}, {-1, 3, 0.1}, {3, -1, 0.1}})},
    };
    auto answers = [](CXFace3DOperations& ops, CXPagedArray<CXFace3D>& inside, CXPagedArray<CXFace3D>& outside) {
        const bool intersected = ops.Intersect(inside);
        return std::pair(intersected, ops.Subtract(outside));
    };
    CXFace3DOperations started;
    for (int round = 0; round < 2; ++round) {
        for (size_t n = 0; n < std::size(cases); ++n) {
            const PairCase& c = cases[round == 0 ? n : std::size(cases) - 1 - n];
            SCOPED_TRACE(c.name);
            CXFace3DOperations made(CXFace3DOperations::PairChecked{}, c.a, c.b, 1, 2, 3, 4, 5, 6);
            started.Start(CXFace3DOperations::PairChecked{}, c.a, c.b, 1, 2, 3, 4, 5, 6);
            EXPECT_EQ(started.ready, made.ready);
            EXPECT_EQ(started.relation, made.relation);
            EXPECT_EQ(started.HasFailed(), made.HasFailed());
            EXPECT_EQ(started.bodyIndexA, made.bodyIndexA);
            EXPECT_EQ(started.bodyIndexB, made.bodyIndexB);
            EXPECT_EQ(started.faceIndexB, made.faceIndexB);
            EXPECT_TRUE(started.planeTran.IsEqual(made.planeTran));
            CXPagedArray<CXFace3D> madeInside, madeOutside, startedInside, startedOutside;
            EXPECT_EQ(answers(started, startedInside, startedOutside), answers(made, madeInside, madeOutside));
            ASSERT_EQ(startedInside.GetCount(), madeInside.GetCount());
            ASSERT_EQ(startedOutside.GetCount(), madeOutside.GetCount());
            for (int32_t k = 0; k < madeInside.GetCount(); ++k)
                EXPECT_TRUE(SameFace(startedInside.At(k), madeInside.At(k))) << "piece " << k << " inside";
            for (int32_t k = 0; k < madeOutside.GetCount(); ++k)
                EXPECT_TRUE(SameFace(startedOutside.At(k), madeOutside.At(k))) << "piece " << k << " outside";
        }
    }
}

// An operation asked to leave touching pairs (leaveTouching) makes no planar graph for faces whose boxes meet
// with no width in A's plane; such a pair has nothing in common, as the full operation finds. Faces that overlap,
// however thinly, are started as before.
TEST(Face3DOperations, PairsThatOnlyTouchAreLeftWithoutAGraphWhenAsked) {
    const CXFace3D a = Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    struct TouchCase {
        const char* name;
        CXFace3D b;   // facing down, 0.2 above A
        bool touching;
    };
    const TouchCase cases[] = {
        {"sharing a side", Face3D({{4, 0, 0.2}, {4, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}}), true},
        {"sharing part of a side", Face3D({{4, 1, 0.2}, {4, 2, 0.2}, {6, 2, 0.2}, {6, 1, 0.2}}), true},
        {"sharing a corner", Face3D({{4, 3, 0.2}, {4, 5, 0.2}, {6, 5, 0.2}, {6, 3, 0.2}}), true},
        {"along the far side", Face3D({{0, 3, 0.2}, {0, 5, 0.2}, {4, 5, 0.2}, {4, 3, 0.2}}), true},
        {"within the box gap", Face3D({{4.00001, 0, 0.2}, {4.00001, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}}), true},
        {"overlapping by a strip", Face3D({{3.99, 0, 0.2}, {3.99, 3, 0.2}, {6, 3, 0.2}, {6, 0, 0.2}}), false},
        {"overlapping", Face3D({{2, 1, 0.2}, {2, 5, 0.2}, {6, 5, 0.2}, {6, 1, 0.2}}), false},
    };
    CXFace3DOperations leaving;
    leaving.leaveTouching = true;
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXFace3DOperations made(CXFace3DOperations::PairChecked{}, a, c.b);
        ASSERT_TRUE(made.ready);
        CXPagedArray<CXFace3D> madeInside;
        ASSERT_TRUE(made.Intersect(madeInside));
        leaving.Start(CXFace3DOperations::PairChecked{}, a, c.b);
        EXPECT_EQ(leaving.ready, !c.touching);
        if (c.touching) {
            EXPECT_EQ(madeInside.GetCount(), 0);
            continue;
        }
        CXPagedArray<CXFace3D> inside;
        ASSERT_TRUE(leaving.Intersect(inside));
        ASSERT_EQ(inside.GetCount(), madeInside.GetCount());
        EXPECT_GT(inside.GetCount(), 0);
        for (int32_t k = 0; k < inside.GetCount(); ++k)
            EXPECT_TRUE(SameFace(inside.At(k), madeInside.At(k))) << "piece " << k;
    }
}

// A face's list that keeps its block (a scratch face) answers every call as a plain list does, counts and the
// allocation the paged list would report included, and only its block outlives a Clear or a smaller assignment.
TEST(FaceLists, AListKeepingItsBlockAnswersAsAPlainOne) {
    FaceIndexList plain(kFaceIndexPage), kept(kFaceIndexPage);
    kept.KeepBlock();
    auto listOf = [](int32_t count) {
        FaceIndexList list(kFaceIndexPage);
        for (int32_t k = 0; k < count; ++k)
            list.Push(100 + k);
        return list;
    };
    const FaceIndexList nine = listOf(9), three = listOf(3), twenty = listOf(20), none = listOf(0);
    struct Step {
        const char* name;
        std::function<void(FaceIndexList&)> apply;
    };
    const Step steps[] = {
        {"push 9", [](FaceIndexList& l) { for (int k = 0; k < 9; ++k) l.Push(k); }},
        {"assign 3", [&](FaceIndexList& l) { l = three; }},
        {"assign 9", [&](FaceIndexList& l) { l = nine; }},
        {"clear", [](FaceIndexList& l) { l.Clear(); }},
        {"push 2", [](FaceIndexList& l) { l.Push(7); l.Push(8); }},
        {"assign 20", [&](FaceIndexList& l) { l = twenty; }},
        {"pop", [](FaceIndexList& l) { l.Pop(); }},
        {"assign none", [&](FaceIndexList& l) { l = none; }},
        {"push 1", [](FaceIndexList& l) { l.Push(5); }},
    };
    int32_t capacity = 0;
    for (const Step& step : steps) {
        step.apply(plain);
        step.apply(kept);
        SCOPED_TRACE(step.name);
        ASSERT_EQ(kept.GetCount(), plain.GetCount());
        EXPECT_EQ(kept.GetAllocated(), plain.GetAllocated());
        for (int32_t k = 0; k < plain.GetCount(); ++k)
            EXPECT_EQ(kept.At(k), plain.At(k));
        EXPECT_GE(kept.GetCapacity(), capacity) << "the kept block shrank";
        capacity = kept.GetCapacity();
    }
    EXPECT_EQ(capacity, 20);
    EXPECT_EQ(FaceIndexList(kept).GetCapacity(), 1) << "a copy keeps a block of its own size";
}

TEST(Face3DOperations, ACorruptFaceIsReportedOnce) {
    HostedAddOn addOn;
    addOn.Host().ClearReport();
    CXFace3D good = Face3D({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    // A bow-tie whose plane comes from its first three points.
    CXFace3D bowTie = Face3D({{0, 0, 0.1}, {0, 2, 0.1}, {2, 0, 0.1}, {2, 2.0001, 0.1}, {1, 3, 0.1}, {3, 3, 0.1}});
    bowTie.indexList.Clear();
    for (int32_t k : {0, 1, 2, 3, -2})
        bowTie.indexList.Push(k);
    bowTie.areaValid = bowTie.simpleValid = false;
    // Asked first whether the pair shares nothing, as the boundary pass asks: the face is checked there.
    EXPECT_TRUE(CXFace3DOperations::FindsNothing(good, bowTie, 1e-5, 1, 1, 1, 2, 3, 1, 4, 5));
    CXFace3DOperations first(good, bowTie, 1e-5, 1, 1, 1, 2, 3, 1, 4, 5);
    EXPECT_FALSE(first.ready);
    CXFace3DOperations second(good, bowTie, 1e-5, 1, 1, 1, 2, 3, 1, 4, 5);
    std::string text = ReportText(addOn);
    EXPECT_EQ(Count(text, "The incoming face is corrupt"), 1) << text;
    EXPECT_EQ(Count(text, "TypeID=1; Index=4; iFace=5"), 1) << text;
}

TEST(Face3DOperations, SplitByArcBandCutsAVerticalFace) {
    // A vertical face of 4 x 3 at distance 5 from the centre, looking away from it, from x = -2 to 2; the
    // segment covers the angles on the right half of it.
    CXFace3D face = Face3D({{-2, 5, 0}, {2, 5, 0}, {2, 5, 3}, {-2, 5, 3}});
    ASSERT_TRUE(face.ComputeBoxCorners());
    CXPagedArray<CXFace3D> inside, outside;
    double right = std::atan2(5.0, 2.0), middle = kHalfPi;
    ASSERT_TRUE(face.SplitByArcBand({0, 0, 0}, {1, 0, 0}, (right + middle) / 2, (middle - right) / 2, 0, 3, inside,
                                    outside));
    EXPECT_NEAR(TotalArea(inside), 6.0, 1e-6);
    EXPECT_NEAR(TotalArea(outside), 6.0, 1e-6);
    // A segment in the middle of the face: the face reaches past both of its ends.
    double quarter = std::atan2(5.0, 1.0), threeQuarters = kPi - quarter;
    ASSERT_TRUE(face.SplitByArcBand({0, 0, 0}, {1, 0, 0}, kHalfPi, (threeQuarters - quarter) / 2, 0, 3, inside,
                                    outside));
    EXPECT_NEAR(TotalArea(inside), 6.0, 1e-6);
    EXPECT_NEAR(TotalArea(outside), 6.0, 1e-6);
    EXPECT_EQ(outside.GetCount(), 2);

    CXFace3D flat = Face3D({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(flat.ComputeBoxCorners());
    EXPECT_FALSE(flat.SplitByArcBand({0, 0, 0}, {1, 0, 0}, 0.5, 0.5, 0, 3, inside, outside));
    EXPECT_EQ(inside.GetCount() + outside.GetCount(), 0);
}

} // namespace
