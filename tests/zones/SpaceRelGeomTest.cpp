/*
 * Tests the geometry kept for one element, its per-face boundary records, and the table that holds
 * many such geometries. A body is filled first; its faces are built from it when they are first
 * asked for, and after a release the next query builds them again. Records run parallel to the
 * faces by index and name the element behind a face and the face it is linked to. The remaining
 * tests cover outlines read from polygons, copying, and the registration of related elements,
 * where boxes, geometries and the zones' index lists must stay in step.
 */
#include "SpaceBoundaryFixtures.h"
#include "geometry/FaceBlockCache.h"
#include "zones/space_boundaries/SpaceRelGeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace spacebound;
using spacebound_test::AddBox;

namespace {

struct LimitCase {
    double angle, d1, d2;
    double wantAngle, wantD1, wantD2;
};

TEST(SpaceRelGeom, LimitsAreClampedToTheirRanges) {
    // The angle 2.0 exceeds half pi (about 1.571) and is cut to it, with the sign kept for -2.0.
    // Distances of 0 and -1 rise to the minimum, while 0.00001 passes unchanged.
    const LimitCase cases[] = {
        {2.0, 0.0, -1.0, kHalfPi, kMinDistance, kMinDistance},
        {-2.0, 0.01, 0.02, -kHalfPi, 0.01, 0.02},
        {0.1, 0.00001, 0.5, 0.1, 0.00001, 0.5},
    };
    for (const LimitCase& c : cases) {
        CXSpaceRelGeom g(c.angle, c.d1, c.d2);
        EXPECT_DOUBLE_EQ(g.angle, c.wantAngle);
        EXPECT_DOUBLE_EQ(g.distance1, c.wantD1);
        EXPECT_DOUBLE_EQ(g.distance2, c.wantD2);
    }
    CXSpaceRelGeom d;
    EXPECT_DOUBLE_EQ(d.angle, kDefaultAngle);
    EXPECT_DOUBLE_EQ(d.distance1, 0.00002);
    EXPECT_DOUBLE_EQ(d.distance2, 0.00002);
}

TEST(SpaceRelGeom, EmptyBodyHasNoFacesAndNoRecords) {
    CXSpaceRelGeom g;
    EXPECT_EQ(g.GetFaceCount(), 0);
    EXPECT_TRUE(g.InitRecords());
    EXPECT_EQ(g.records.GetCount(), 0);
    geo::CXFace3D* f = nullptr;
    // With no faces even index 0 is out of range, and a null out pointer is answered with false as
    // well.
    EXPECT_FALSE(g.GetFace(0, &f));
    EXPECT_FALSE(g.GetFace(-1, &f));
    EXPECT_FALSE(g.GetFace(0, nullptr));
}

TEST(SpaceRelGeom, BoxFacesArePlanarAndGetEmptyRecords) {
    CXSpaceRelGeom g;
    AddBox(g, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
    ASSERT_EQ(g.GetFaceCount(), 6);
    ASSERT_TRUE(g.InitRecords());
    ASSERT_EQ(g.records.GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        geo::CXFace3D* f = nullptr;
        ASSERT_TRUE(g.GetFace(i, &f));
        Vec3 n;
        EXPECT_TRUE(f->GetNormalIfPlanar(&n));
        const CXBoundaryRec& r = g.records.At(i);
        // In a fresh record element index 0 means no element, whereas links use -1, because 0 is a
        // valid face index.
        EXPECT_EQ(r.elemIndex, 0);
        EXPECT_EQ(r.linkedSpace, -1);
        EXPECT_EQ(r.linkedFace, -1);
        EXPECT_EQ(r.state, kStateUndecided);
        EXPECT_FALSE(r.curved);
        EXPECT_FALSE(r.written);
    }
    geo::CXFace3D* bottom = nullptr;
    ASSERT_TRUE(g.GetFace(0, &bottom));
    // AddBox appends the bottom first, so it is face 0, and its area is 4 x 3 = 12.
    EXPECT_NEAR(bottom->GetAreaCached(), 12.0, 1e-9);
}

TEST(SpaceRelGeom, FacesCanOnlyBeEditedWhileBuilt) {
    CXSpaceRelGeom g;
    AddBox(g, Vec3(0, 0, 0), Vec3(1, 1, 1));
    geo::CXFace3D spare;
    // The value -7 is one no call would return, so finding it afterwards shows that the refused
    // AddFace left the output alone. AddBox has only filled the body at this point; no face has
    // been built.
    int32_t index = -7;
    EXPECT_FALSE(g.AddFace(spare, &index));
    EXPECT_FALSE(g.SetFace(0, spare));
    EXPECT_EQ(index, -7);

    ASSERT_EQ(g.GetFaceCount(), 6);
    geo::CXFace3D* first = nullptr;
    ASSERT_TRUE(g.GetFace(0, &first));
    geo::CXFace3D copy = *first;
    ASSERT_TRUE(g.AddFace(copy, &index));
    EXPECT_EQ(index, 6);
    geo::CXFace3D* again = nullptr;
    ASSERT_TRUE(g.GetFace(0, &again));
    EXPECT_EQ(first, again);   // appending moved nothing

    // Releasing also loses the appended seventh face, since it was never part of the body: the
    // later count is 6, not 7. The local copy stays usable because it is an object of its own.
    ASSERT_TRUE(g.ReleaseFaces());
    EXPECT_FALSE(g.facesBuilt);
    EXPECT_FALSE(g.AddFace(copy, &index));
    EXPECT_FALSE(g.SetFace(0, copy));
    EXPECT_EQ(g.GetFaceCount(), 6);   // rebuilt from the body
}

// While the pass's block cache is open, a geometry's faces are built in blocks that other geometries' dropped
// faces gave back: built, extended, released and built again in any order, they read as the faces built without
// the cache, appending moves none of them, and they outlive the cache.
TEST(SpaceRelGeom, FacesBuiltFromKeptBlocksAreTheFacesBuiltAfresh) {
    // Reads all faces as plain points, building them first if they are not built, so that two
    // states of a geometry can be compared after its faces are gone.
    auto pointsOf = [](CXSpaceRelGeom& g) {
        std::vector<std::vector<Vec3>> faces;
        for (int32_t i = 0; i < g.GetFaceCount(); ++i) {
            geo::CXFace3D* face = nullptr;
            EXPECT_TRUE(g.GetFace(i, &face));
            geo::PointList points;
            geo::IndexList list;
            face->GetWorldPoints(points, list);
            faces.emplace_back();
            // Negative list entries are not point indices. They are kept as (entry, 0, 0), so a
            // difference in their place or value also shows up in the comparison.
            for (int32_t k = 0; k < list.GetCount(); ++k)
                faces.back().push_back(list.At(k) >= 0 ? points.At(list.At(k)) : Vec3(list.At(k), 0, 0));
        }
        return faces;
    };
    // Compares bytes without any tolerance, so even 0.0 against -0.0 would differ. Sizes are
    // checked first, which keeps memcmp inside both arrays.
    auto same = [](const std::vector<std::vector<Vec3>>& a, const std::vector<std::vector<Vec3>>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t f = 0; f < a.size(); ++f)
            if (a[f].size() != b[f].size() || std::memcmp(a[f].data(), b[f].data(), sizeof(Vec3) * a[f].size()) != 0)
                return false;
        return true;
    };
    // Six faces against twelve: blocks given back by one geometry then have to serve another with
    // a different face count.
    CXSpaceRelGeom small, large;
    AddBox(small, Vec3(0, 0, 0), Vec3(1, 2, 3));
    AddBox(large, Vec3(-5, 1, 0), Vec3(9, 8, 3));
    AddBox(large, Vec3(20, 20, 0), Vec3(21, 21, 1));
    // The reference points are read before the cache opens, and both geometries are then released
    // so that the rounds have to build again.
    const auto smallFresh = pointsOf(small);
    const auto largeFresh = pointsOf(large);
    small.ReleaseFaces();
    large.ReleaseFaces();

    // Declared outside the cache's scope so that it can be read after the cache has closed.
    CXSpaceRelGeom kept;
    {
        geo::FaceBlockCacheScope cache;
        for (int round = 0; round < 3; ++round) {
            // Rounds 0 and 2 start with the small body, round 1 with the large one. From round 1
            // on, the second geometry is still built from the round before, so its faces are
            // checked after the first was built, extended and released beside it.
            CXSpaceRelGeom& first = round == 1 ? large : small;
            CXSpaceRelGeom& second = round == 1 ? small : large;
            ASSERT_GT(first.GetFaceCount(), 0);
            geo::CXFace3D* face0 = nullptr;
            ASSERT_TRUE(first.GetFace(0, &face0));
            // Faces appended beyond the built ones take blocks of their own; the built ones stay where they are.
            for (int32_t extra = 0; extra < 3; ++extra) {
                // The face being copied lies in the very list that is appended to, so face0 stays
                // valid through the loop only because appending moves nothing.
                int32_t index = -1;
                ASSERT_TRUE(first.AddFace(*face0, &index));
            }
            geo::CXFace3D* again = nullptr;
            ASSERT_TRUE(first.GetFace(0, &again));
            EXPECT_EQ(again, face0);
            first.ReleaseFaces();
            EXPECT_GT(geo::FaceBlockCacheScope::KeptBlocks(), 0);
            EXPECT_TRUE(same(pointsOf(second), &second == &small ? smallFresh : largeFresh));
            // The three appended copies went with the release, so the rebuilt faces must match the
            // reference again.
            EXPECT_TRUE(same(pointsOf(first), &first == &small ? smallFresh : largeFresh));
            second.ReleaseFaces();
        }
        // Round 2 ended by releasing the large body, so this count builds its faces again and the
        // copy below has faces to take.
        ASSERT_GT(large.GetFaceCount(), 0);
        kept = large;   // its faces copied into blocks the cache hands out, read after it closed
        EXPECT_TRUE(same(pointsOf(small), smallFresh));
    }
    // Closing the scope empties the cache, but blocks still in use by small and kept must remain
    // readable.
    EXPECT_EQ(geo::FaceBlockCacheScope::KeptBlocks(), 0);
    EXPECT_TRUE(same(pointsOf(small), smallFresh));
    EXPECT_TRUE(same(pointsOf(kept), largeFresh));
}

TEST(SpaceRelGeom, RecordsAssignLinkAndCopyElements) {
    CXSpaceRelGeom g;
    AddBox(g, Vec3(0, 0, 0), Vec3(1, 1, 1));
    g.InitRecords();

    // The arguments are the face, then the linked space and the face in that space. A refused link
    // must leave the record undecided.
    EXPECT_FALSE(g.LinkFace(2, 1, 3));   // names no element
    EXPECT_EQ(g.records.At(2).state, kStateUndecided);

    ASSERT_TRUE(g.SetFaceElement(2, CXElemRef{kTypeWall, 5}));
    ASSERT_TRUE(g.LinkFace(2, 1, 3));
    EXPECT_EQ(g.records.At(2).linkedSpace, 1);
    EXPECT_EQ(g.records.At(2).linkedFace, 3);
    EXPECT_EQ(g.records.At(2).state, kStateInternal);

    // A fresh assignment forgets the link.
    ASSERT_TRUE(g.SetFaceElement(2, CXElemRef{kTypeSlab, 9}));
    EXPECT_EQ(g.records.At(2).linkedSpace, -1);
    EXPECT_EQ(g.records.At(2).state, kStateUndecided);
    // Element index 0 names nothing, so the call succeeds but clears the type too, instead of
    // storing a wall without an index.
    ASSERT_TRUE(g.SetFaceElement(3, CXElemRef{kTypeWall, 0}));
    EXPECT_EQ(g.records.At(3).elemType, 0);

    g.records.At(4).written = true;
    ASSERT_TRUE(g.CopyFaceElement(2, 4));
    EXPECT_EQ(g.records.At(4).elemType, kTypeSlab);
    EXPECT_EQ(g.records.At(4).elemIndex, 9);
    EXPECT_TRUE(g.records.At(4).written);   // flags stay

    // Index 6 is one past the six faces and is refused as a target. The same index is accepted
    // further down, once a seventh face exists.
    EXPECT_FALSE(g.SetFaceElement(6, CXElemRef{kTypeWall, 1}));
    EXPECT_FALSE(g.CopyFaceElement(2, 6));
    EXPECT_FALSE(g.CopyFaceElement(-1, 2));

    // A face appended later gets its record by growth.
    geo::CXFace3D* f = nullptr;
    ASSERT_TRUE(g.GetFace(0, &f));
    int32_t index = -1;
    ASSERT_TRUE(g.AddFace(geo::CXFace3D(*f), &index));
    ASSERT_TRUE(g.SetFaceElement(index, CXElemRef{kTypeZone, 2}));
    EXPECT_EQ(g.records.GetCount(), 7);
    EXPECT_EQ(g.records.At(index).elemType, kTypeZone);
}

TEST(SpaceRelGeom, CopyCarriesLimitsRecordsFacesAndOutline) {
    CXSpaceRelGeom g(0.1, 0.01, 0.02);
    AddBox(g, Vec3(0, 0, 0), Vec3(2, 1, 1));
    g.elemType = kTypeZone;
    g.elemIndex = 4;
    g.InitRecords();
    g.SetFaceElement(1, CXElemRef{kTypeSlab, 3});
    // Point 0 is a filler and ends {0, 3} makes points 1 to 3 the only contour, hence three
    // outline points in the copy. The arc begins at point 1.
    CXOutlinePolygon poly{{Vec3(), Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 0, 0)}, {0, 3}, {1}, {0.5}};
    ASSERT_TRUE(g.ReadOutline(kTypeZone, &poly));

    CXSpaceRelGeom c;
    c = g;
    CXSpaceRelGeom& alias = c;
    // An assignment that cleared its target before copying would lose the records, faces and
    // outline here.
    c = alias;   // self-assignment keeps everything
    EXPECT_DOUBLE_EQ(c.angle, 0.1);
    EXPECT_DOUBLE_EQ(c.distance2, 0.02);
    EXPECT_EQ(c.elemIndex, 4u);
    EXPECT_EQ(c.records.At(1).elemIndex, 3);
    // Reads the members directly, since GetFaceCount would build missing faces and hide that they
    // had not been copied.
    EXPECT_TRUE(c.facesBuilt);
    EXPECT_EQ(c.faces.GetCount(), 6);
    EXPECT_EQ(c.outline.GetCount(), 3);
    EXPECT_TRUE(c.hasArcs);
}

TEST(SpaceRelGeom, OutlineReadsTheFirstContourOfWallsAndZones) {
    // Points count from 1 and ends {0, 5} closes the contour at point 5, which repeats point 1.
    // The outline keeps that closing point, so a rectangle gives five entries.
    CXOutlinePolygon rect{{Vec3(), Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 0), Vec3(0, 3, 0), Vec3(0, 0, 0)},
                          {0, 5}, {}, {}};
    CXSpaceRelGeom column;
    EXPECT_FALSE(column.ReadOutline(kTypeColumn, &rect));
    EXPECT_EQ(column.outline.GetCount(), 0);

    CXSpaceRelGeom zone;
    ASSERT_TRUE(zone.ReadOutline(kTypeZone, &rect));
    ASSERT_EQ(zone.outline.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(zone.outline.At(i).arcAngle, 0.0);
    EXPECT_FALSE(zone.hasArcs);

    // Two contours with an arc from point 2: reading stops after the first contour's closing point.
    CXOutlinePolygon withHole = rect;
    for (const Vec3& p : {Vec3(1, 1, 0), Vec3(2, 1, 0), Vec3(2, 2, 0), Vec3(1, 1, 0)})
        withHole.points.push_back(p);
    // The ends are now {0, 5, 9}, so the hole is points 6 to 9 and must not reach the outline.
    withHole.ends.push_back(9);
    withHole.arcBegins = {2};
    withHole.arcAngles = {-0.75};
    CXSpaceRelGeom wall;
    ASSERT_TRUE(wall.ReadOutline(kTypeWall, &withHole));
    ASSERT_EQ(wall.outline.GetCount(), 5);
    EXPECT_TRUE(wall.hasArcs);
    // Polygon points count from 1 and outline entries from 0, so the arc beginning at point 2 is
    // found at entry 1.
    EXPECT_DOUBLE_EQ(wall.outline.At(1).arcAngle, -0.75);
    EXPECT_DOUBLE_EQ(wall.outline.At(0).arcAngle, 0.0);

    CXSpaceRelGeom none;
    EXPECT_FALSE(none.ReadOutline(kTypeZone, nullptr));
}

TEST(SpaceRelGeom, RelatedElementIsRegisteredOnceForSeveralZones) {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexList zoneA, zoneB;
    CXElemBox wall{kTypeWall, 7, Vec3(0, 0, 0), Vec3(1, 1, 1)};
    CXSpaceRelGeom geometry;
    geometry.elemType = kTypeWall;
    geometry.elemIndex = 7;
    // A refused call must add nothing to the other lists; the counts checked at the end would show
    // any leftover.
    EXPECT_FALSE(AddRelatedElement(wall, geometry, nullptr, &table, &zoneA));
    EXPECT_FALSE(AddRelatedElement(wall, geometry, &boxes, nullptr, &zoneA));
    EXPECT_FALSE(AddRelatedElement(wall, geometry, &boxes, &table, nullptr));

    // The zone takes entry 0 in both lists, so the first related element gets index 1. One index
    // serves boxes and table alike.
    boxes.Push(CXElemBox{kTypeZone, 1, Vec3(), Vec3()});
    table.Push(CXSpaceRelGeom());
    ASSERT_TRUE(AddRelatedElement(wall, geometry, &boxes, &table, &zoneA));
    // The wall is already known, so zone B only receives its index 1 and neither list grows.
    ASSERT_TRUE(AddRelatedElement(wall, geometry, &boxes, &table, &zoneB));
    // Same index 7 and same geometry, but the box has another type, so it counts as a different
    // element and gets entry 2.
    CXElemBox sameIndexOtherType{kTypeSlab, 7, Vec3(), Vec3()};
    ASSERT_TRUE(AddRelatedElement(sameIndexOtherType, geometry, &boxes, &table, &zoneB));
    EXPECT_EQ(boxes.GetCount(), 3);
    EXPECT_EQ(table.GetCount(), 3);
    ASSERT_EQ(zoneA.GetCount(), 1);
    ASSERT_EQ(zoneB.GetCount(), 2);
    EXPECT_EQ(zoneA.At(0), 1);
    EXPECT_EQ(zoneB.At(0), 1);
    EXPECT_EQ(zoneB.At(1), 2);
    EXPECT_EQ(table.At(1).elemIndex, 7u);
}

// A dropped geometry is given back whole: its entry stays, answering an empty geometry of the default limits, and
// the geometries beside it keep their contents and addresses; the last entry can be taken back too.
TEST(SpaceRelGeom, TableDropsOneGeometryAndKeepsTheOthersInPlace) {
    CXSpaceRelGeomTable table;
    for (int32_t i = 0; i < 3; ++i) {
        CXSpaceRelGeom& g = table.Append(0.5, 0.02, 0.03);
        AddBox(g, Vec3(i, 0, 0), Vec3(i + 1, 1, 1));
        g.elemIndex = static_cast<uint32_t>(i + 1);
        ASSERT_TRUE(g.BuildFaces());
    }
    // The address is taken before the drop, to show later that the neighbour has not moved.
    const CXSpaceRelGeom* last = &table.At(2);
    table.Drop(1);
    table.Drop(1);   // twice: nothing more to give back
    table.Drop(7);   // past the end: nothing
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_TRUE(table.Holds(0));
    EXPECT_FALSE(table.Holds(1));
    EXPECT_FALSE(table.Holds(3));
    const CXSpaceRelGeom& dropped = table.At(1);
    EXPECT_EQ(dropped.elemIndex, 0u);
    EXPECT_EQ(dropped.vertices.GetCount(), 0);
    // The entry was made with 0.02, so finding the default limit shows that the old limits went
    // with the contents.
    EXPECT_EQ(dropped.distance1, CXSpaceRelGeom().distance1);
    EXPECT_EQ(&table.At(2), last);
    EXPECT_EQ(table.At(2).elemIndex, 3u);
    EXPECT_EQ(table.At(2).GetFaceCount(), 6);
    EXPECT_EQ(table.At(0).distance2, 0.03);

    // Unlike Drop, which keeps the entry and the count, this shortens the table, and the next push
    // takes index 2 again.
    table.DropLast();
    EXPECT_EQ(table.GetCount(), 2);
    CXSpaceRelGeom copy;
    copy.elemIndex = 9;
    EXPECT_EQ(table.Push(copy).elemIndex, 9u);
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_TRUE(table.Holds(2));
}

} // namespace
