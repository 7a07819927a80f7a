// The recycled storage of the binding's small objects: size classes, blocks freed on another thread than the
// one that took them, and use-after-free detection of the binding's objects under AddressSanitizer.
#include "binding/IfcBlockPool.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcAnyHandle.h"

#include <gtest/gtest.h>

#if defined(IFC_POOL_UNDER_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(IfcBlockPoolTest, AFreedBlockServesTheNextRequestOfItsSizeClassOnly) {
    struct Case {
        size_t taken, asked;
        bool sameBlock;
    };
    const Case cases[] = {
        {16, 16, true},   {9, 16, true},    {16, 9, true},   {24, 17, true},  {128, 121, true},
        {16, 17, false},  {17, 16, false},  {8, 16, false},  {120, 128, false},
    };
    for (const Case& c : cases) {
        IfcBlockPool pool;
        void* first = pool.TryTake(c.taken);
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xAB, c.taken); // the whole block asked for is usable
        pool.Give(first, c.taken);
        void* second = pool.TryTake(c.asked);
        ASSERT_NE(second, nullptr);
        std::memset(second, 0xCD, c.asked);
        EXPECT_EQ(second == first, c.sameBlock) << "taken " << c.taken << ", asked " << c.asked;
        pool.Give(second, c.asked);
    }
    EXPECT_TRUE(IfcBlockPool::Serves(kIfcPoolLargest));
    EXPECT_FALSE(IfcBlockPool::Serves(kIfcPoolLargest + 1));
    EXPECT_FALSE(IfcBlockPool::Serves(0));
}

TEST(IfcBlockPoolTest, BlocksOfOneClassNeverOverlapAcrossChunks) {
    IfcBlockPool pool;
    const size_t size = 40;
    const size_t count = 3 * kIfcPoolChunk / size; // several chunks
    std::vector<char*> blocks;
    for (size_t i = 0; i < count; ++i) {
        auto* block = static_cast<char*>(pool.TryTake(size));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(double), 0u);
        std::memset(block, int(i & 0x7F), size);
        blocks.push_back(block);
    }
    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i] - sorted[i - 1], std::ptrdiff_t(size));
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(blocks[i][size - 1], char(i & 0x7F)) << "block " << i << " was overwritten";
    for (char* block : blocks)
        pool.Give(block, size);
}

// One thread takes blocks and hands them over; another frees them while taking blocks of its own. No block
// may be handed out twice while it is held.
TEST(IfcBlockPoolTest, BlocksFreedOnAnotherThreadAreHandedOutOnceAgain) {
    IfcBlockPool pool;
    const size_t size = 16;
    const int rounds = 2000;
    std::vector<void*> madeByWorker(rounds);
    std::thread worker([&] {
        for (int i = 0; i < rounds; ++i)
            madeByWorker[i] = pool.TryTake(size);
    });
    std::vector<void*> mine;
    for (int i = 0; i < rounds; ++i) {
        mine.push_back(pool.TryTake(size));
        if (i % 3 == 0) {
            pool.Give(mine.back(), size);
            mine.pop_back();
        }
    }
    worker.join();
    std::thread freeing([&] {
        for (void* block : madeByWorker)
            pool.Give(block, size);
    });
    freeing.join();
    // The worker's blocks, freed on the other thread, come back here; none equals a block still held.
    std::set<void*> held(mine.begin(), mine.end());
    ASSERT_EQ(held.size(), mine.size());
    for (int i = 0; i < rounds; ++i) {
        void* block = pool.TryTake(size);
        ASSERT_TRUE(held.insert(block).second) << "block handed out twice";
    }
    for (void* block : held)
        pool.Give(block, size);
}

#if defined(IFC_POOL_UNDER_ASAN)

// The binding's objects bypass the pool under AddressSanitizer: a freed implementation stays poisoned while
// new ones are made, so a handle that outlives its implementation is reported instead of reading another's.
TEST(IfcBlockPoolTest, FreedBindingObjectsStayPoisonedUnderAddressSanitizer) {
    auto* imp = new IfcAnyHandle_Imp(1, 2);
    delete imp;
    auto* holder = new IfcAggregateHolder();
    delete holder;
    std::vector<IfcAnyHandle_Imp*> later;
    for (int i = 0; i < 64; ++i)
        later.push_back(new IfcAnyHandle_Imp(3, 4));
    auto* laterHolder = new IfcAggregateHolder();
    EXPECT_TRUE(__asan_address_is_poisoned(imp));
    EXPECT_TRUE(__asan_address_is_poisoned(holder));
    for (IfcAnyHandle_Imp* other : later)
        delete other;
    delete laterHolder;
}

TEST(IfcBlockPoolTest, BlocksHeldFreeByAPoolArePoisoned) {
    IfcBlockPool pool;
    void* block = pool.TryTake(24);
    EXPECT_FALSE(__asan_address_is_poisoned(block));
    pool.Give(block, 24);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_EQ(pool.TryTake(24), block);
    EXPECT_FALSE(__asan_address_is_poisoned(block));
    pool.Give(block, 24);
}

#endif

} // namespace
