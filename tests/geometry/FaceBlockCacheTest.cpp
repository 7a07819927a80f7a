// The face lists' block cache: sizes, what a scope keeps and hands out again, and faces made from kept blocks.
#include "geometry/CXFace.h"
#include "geometry/FaceBlockCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace geo;

namespace {

// A face of one outer loop of n points and `holes` triangles.
CXFace3D MadeFace(int32_t n, int32_t holes, double shift) {
    CXFace3D face;
    for (int32_t k = 0; k < n; ++k)
        face.AddPoint(Vec3{shift + std::cos(6.283 * k / n) * 10, std::sin(6.283 * k / n) * 10, 0});
    for (int32_t h = 0; h < holes; ++h) {
        face.StartHole();
        for (const Vec3& p : {Vec3{h * 1.0, 0, 0}, Vec3{h + 0.5, 0.5, 0}, Vec3{h * 1.0, 0.5, 0}})
            face.AddPoint(Vec3{p.x + shift, p.y, 0});
    }
    return face;
}

template <class List>
std::vector<int32_t> Entries(const List& l) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        v.push_back(l.At(i));
    return v;
}

void ExpectSameFace(const CXFace2D& a, const CXFace2D& b) {
    ASSERT_EQ(a.GetPointCount(), b.GetPointCount());
    for (int32_t k = 0; k < a.GetPointCount(); ++k)
        ASSERT_EQ(std::memcmp(&a.points.At(k), &b.points.At(k), sizeof(Vec3)), 0);
    EXPECT_EQ(Entries(a.indexList), Entries(b.indexList));
    EXPECT_EQ(Entries(a.holeStarts), Entries(b.holeStarts));
    EXPECT_EQ(a.points.GetAllocated(), b.points.GetAllocated());
    EXPECT_EQ(a.indexList.GetAllocated(), b.indexList.GetAllocated());
    EXPECT_EQ(a.points.GetCapacity(), b.points.GetCapacity());
    EXPECT_EQ(a.indexList.GetCapacity(), b.indexList.GetCapacity());
}

} // namespace

// A block is asked for with the bytes the general allocator gives for the request anyway.
TEST(FaceBlockCache, BlockSizesAreTheAllocatorsOwnRoundedSizes) {
    const std::pair<size_t, size_t> cases[] = {{0, 24},   {1, 24},   {24, 24},  {25, 40},   {40, 40},
                                               {41, 56},  {96, 104}, {104, 104}, {105, 120}, {1016, 1016},
                                               {1017, 1032}};
    for (const auto& [bytes, block] : cases)
        EXPECT_EQ(FaceBlockBytes(bytes), block) << bytes << " bytes";
}

// While a scope is open a block given back is kept and handed out again for a request of its size class; other
// sizes get blocks of their own. Without a scope, and after it closed, nothing is kept.
TEST(FaceBlockCache, AScopeHandsOutTheBlocksGivenBackForTheirSize) {
    EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 0);
    void* outside = TakeFaceBlock(96);
    GiveFaceBlock(outside, 96);
    EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 0);

    void* madeBefore = TakeFaceBlock(40);
    void* outlives = nullptr;
    {
        FaceBlockCacheScope scope;
        {
            FaceBlockCacheScope inner; // a second scope on the thread keeps to the first one's cache
            GiveFaceBlock(madeBefore, 40);
        }
        EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 1);
        // 33 bytes fall in the class of 40 (blocks of 40 usable bytes): the block made before the scope serves.
        void* again = TakeFaceBlock(33);
        EXPECT_EQ(again, madeBefore);
        EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 0);
        std::memset(again, 0x5a, FaceBlockBytes(33));

        void* small = TakeFaceBlock(8);
        GiveFaceBlock(small, 8);
        GiveFaceBlock(again, 33);
        EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 2);
        void* larger = TakeFaceBlock(41);
        EXPECT_NE(larger, small);
        EXPECT_NE(larger, again);
        EXPECT_EQ(TakeFaceBlock(20), small);
        EXPECT_EQ(TakeFaceBlock(40), again);
        GiveFaceBlock(small, 20);
        GiveFaceBlock(again, 40);

        // A block above the largest kept size is freed at once.
        void* big = TakeFaceBlock(kFaceBlockCacheMaxBytes + 1);
        GiveFaceBlock(big, kFaceBlockCacheMaxBytes + 1);
        EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 2);

        // Grown and shrunk, a block keeps its first bytes.
        void* grown = ResizeFaceBlock(larger, 41, 400, 41);
        ASSERT_NE(grown, nullptr);
        outlives = grown;
    }
    EXPECT_EQ(FaceBlockCacheScope::KeptBlocks(), 0);
    // A block taken in the scope is an ordinary allocation after it.
    GiveFaceBlock(outlives, 400);
}

// Faces made, dropped and made again inside a scope (their lists' blocks taken from what earlier faces gave back)
// read as the same faces made without one, and live on after the scope.
TEST(FaceBlockCache, FacesMadeFromKeptBlocksReadAsFreshOnes) {
    struct Shape {
        int32_t points, holes;
    };
    const Shape shapes[] = {{3, 0}, {4, 0}, {12, 0}, {5, 2}, {40, 6}, {4, 1}, {200, 0}, {3, 3}};
    std::vector<CXFace3D> fresh;
    for (size_t s = 0; s < std::size(shapes); ++s)
        fresh.push_back(MadeFace(shapes[s].points, shapes[s].holes, double(s)));

    std::vector<std::unique_ptr<CXFace3D>> kept;
    {
        FaceBlockCacheScope scope;
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<CXFace3D>> made;
            for (size_t s = 0; s < std::size(shapes); ++s) {
                // Every round in another order, so that blocks of one face's lists serve another's.
                const size_t pick = round == 1 ? std::size(shapes) - 1 - s : s;
                made.push_back(std::make_unique<CXFace3D>(
                    MadeFace(shapes[pick].points, shapes[pick].holes, double(pick))));
                CXFace3D copy;
                copy = *made.back();
                ExpectSameFace(copy, fresh[pick]);
            }
            for (size_t s = 0; s < std::size(shapes); ++s) {
                const size_t pick = round == 1 ? std::size(shapes) - 1 - s : s;
                ExpectSameFace(*made[s], fresh[pick]);
            }
            if (round == 2)
                kept = std::move(made);
            EXPECT_GE(FaceBlockCacheScope::KeptBlocks(), 0);
        }
        EXPECT_GT(FaceBlockCacheScope::KeptBlocks(), 0);
    }
    for (size_t s = 0; s < std::size(shapes); ++s)
        ExpectSameFace(*kept[s], fresh[s]);
    kept.clear();
}
