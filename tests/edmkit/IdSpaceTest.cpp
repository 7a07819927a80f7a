// The process-wide id space: ids are never given twice, released ids name nothing, and freed chunks stay
// answerable.
#include "core/IdSpace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using edmkit::IdSpace;
using edmkit::ObjectKind;

TEST(IdSpaceTest, IdsCountUpAndReleasedIdsNameNothingEvenAfterTheirChunkIsFreed) {
    IdSpace& ids = IdSpace::Instance();
    int objects[3];
    SdaiId first = ids.Allocate(ObjectKind::Other, &objects[0]);
    EXPECT_EQ(ids.Find<int>(first, ObjectKind::Other), &objects[0]);
    EXPECT_EQ(ids.Find<int>(first, ObjectKind::Instance), nullptr); // another kind finds nothing
    // Many short-lived objects: whole chunks are handed out and released.
    std::vector<SdaiId> temp;
    for (int i = 0; i < 20000; ++i)
        temp.push_back(ids.Allocate(ObjectKind::Iterator, &objects[1]));
    for (SdaiId id : temp)
        ids.Release(id);
    SdaiId later = ids.Allocate(ObjectKind::Other, &objects[2]);
    EXPECT_GT(later, temp.back());
    for (SdaiId id : {temp.front(), temp[10000], temp.back()})
        EXPECT_EQ(ids.Lookup(id).kind, ObjectKind::None);
    EXPECT_EQ(ids.Find<int>(first, ObjectKind::Other), &objects[0]); // a neighbour that lives on
    EXPECT_EQ(ids.Find<int>(later, ObjectKind::Other), &objects[2]);
    ids.Release(temp[5]); // twice: no effect
    EXPECT_EQ(ids.Lookup(0).kind, ObjectKind::None);
    EXPECT_EQ(ids.Lookup(0xFFFFFFF0u).kind, ObjectKind::None);
    // A reserved range is bound later, one by one.
    SdaiId range = ids.AllocateRange(5000);
    ids.Bind(range + 4999, ObjectKind::Other, &objects[1]);
    EXPECT_EQ(ids.Find<int>(range + 4999, ObjectKind::Other), &objects[1]);
    EXPECT_EQ(ids.Lookup(range).kind, ObjectKind::None);
    EXPECT_GE(ids.NextId(), range + 5000);
}

// Lasting ids made between many brief ones (an import makes a scratch aggregate or an iterator for nearly every
// aggregate it reads) fill chunks of their own: the brief ones, released, leave no half-empty chunk behind.
TEST(IdSpaceTest, BriefIdsReleasedLeaveTheLastingOnesDense) {
    IdSpace& ids = IdSpace::Instance();
    alignas(8) static char objects[2][8];
    const size_t before = ids.ChunksHeld();
    std::vector<SdaiId> lasting;
    for (int i = 0; i < 40000; ++i) {
        lasting.push_back(ids.Allocate(ObjectKind::Instance, objects[0]));
        SdaiId brief[3];
        for (SdaiId& b : brief)
            b = ids.Allocate(ObjectKind::Iterator, objects[1], edmkit::IdLife::Brief);
        for (SdaiId b : brief) {
            EXPECT_EQ(ids.Find<char>(b, ObjectKind::Iterator), objects[1]);
            ids.Release(b);
            EXPECT_EQ(ids.Lookup(b).kind, ObjectKind::None);
        }
    }
    // 40,000 lasting ids fill 10 chunks of 4096 (and a part of the one before them); 160,000 ids of one
    // life would have kept 40.
    EXPECT_LE(ids.ChunksHeld(), before + 12);
    for (SdaiId id : {lasting.front(), lasting[20000], lasting.back()})
        EXPECT_EQ(ids.Find<char>(id, ObjectKind::Instance), objects[0]);
    for (size_t i = 1; i < lasting.size(); ++i)
        ASSERT_GT(lasting[i], lasting[i - 1]); // lasting ids count up
    for (SdaiId id : lasting)
        ids.Release(id);
    EXPECT_LE(ids.ChunksHeld(), before + 2); // only the lives' current chunks stay
    SdaiId next = ids.Allocate(ObjectKind::Other, objects[0]);
    EXPECT_GT(next, lasting.back());
    EXPECT_EQ(ids.Lookup(lasting.back()).kind, ObjectKind::None);
    ids.Release(next);
}

} // namespace
