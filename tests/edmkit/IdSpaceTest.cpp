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

// Fake instances: the id space only hands their addresses back.
edmkit::Instance* FakeInstance(size_t i) {
    alignas(8) static char objects[70000][8];
    return reinterpret_cast<edmkit::Instance*>(objects[i % 70000]);
}

// Instances of one model made in a row: their chunks answer from the model's list and hold no entries. A deleted
// instance (its place emptied, its id released) and the instances of a closed model find nothing, even when the
// list is filled again from its start.
TEST(IdSpaceTest, InstancesOfOneModelInARowAreFoundThroughItsList) {
    IdSpace& ids = IdSpace::Instance();
    const size_t bytesBefore = ids.ChunkBytesHeld();
    edmkit::InstanceList list; // grows (and moves) while ids are handed out
    std::vector<SdaiId> made;
    constexpr uint32_t n = 40000;
    for (uint32_t pos = 0; pos < n; ++pos) {
        list.push_back(FakeInstance(pos));
        made.push_back(ids.AllocateInstance(list.back(), &list, pos));
    }
    EXPECT_LT(ids.ChunkBytesHeld() - bytesBefore, n); // under a byte an id (entries: 8)
    for (uint32_t pos = 0; pos < n; ++pos)
        ASSERT_EQ(ids.Find<edmkit::Instance>(made[pos], ObjectKind::Instance), FakeInstance(pos)) << pos;
    EXPECT_EQ(ids.Find<edmkit::Instance>(made[7], ObjectKind::Aggregate), nullptr);
    EXPECT_EQ(ids.Lookup(made.back() + 1).kind, ObjectKind::None); // not handed out yet

    // Deleting: the place is emptied, then the id released (twice: no effect on its neighbours).
    list[123] = nullptr;
    ids.Release(made[123]);
    ids.Release(made[123]);
    EXPECT_EQ(ids.Lookup(made[123]).kind, ObjectKind::None);
    // Every other id of that chunk released but one: the chunk stays and answers it.
    for (uint32_t pos = 0; pos < n; ++pos)
        if (pos != 123 && pos != 124)
            ids.Release(made[pos]);
    EXPECT_EQ(ids.Find<edmkit::Instance>(made[124], ObjectKind::Instance), FakeInstance(124));
    EXPECT_EQ(ids.Lookup(made[125]).kind, ObjectKind::None);
    // The model closes: its last id goes, its list is emptied, and made anew for another model.
    ids.Release(made[124]);
    list.clear();
    std::vector<SdaiId> again;
    for (uint32_t pos = 0; pos < 10; ++pos) {
        list.push_back(FakeInstance(50000 + pos));
        again.push_back(ids.AllocateInstance(list.back(), &list, pos));
    }
    for (SdaiId id : {made.front(), made[124], made[n - 10], made.back()})
        EXPECT_EQ(ids.Lookup(id).kind, ObjectKind::None) << id;
    for (uint32_t pos = 0; pos < 10; ++pos)
        EXPECT_EQ(ids.Find<edmkit::Instance>(again[pos], ObjectKind::Instance), FakeInstance(50000 + pos));
    for (SdaiId id : again)
        ids.Release(id);
    EXPECT_LE(ids.ChunkBytesHeld(), bytesBefore + 1024); // only the current chunk of instances stays, a small one
}

// Chunks whose ids stop following one list (two models making instances in turn, a gap in the positions) answer
// every id as before; other objects made between instances take their ids elsewhere and leave the instances'
// chunks small.
TEST(IdSpaceTest, InstanceChunksSharedOrBrokenAnswerEveryId) {
    struct Case {
        const char* name;
        int lists;       // models making instances in turn
        bool gap;        // one position skipped halfway
        bool others;     // another object made after each instance
        bool staysSmall; // the chunks of instances stay without entries
    };
    const Case cases[] = {
        {"one model", 1, false, false, true},
        {"instances and other objects in turn", 1, false, true, true},
        {"two models in turn", 2, false, false, false},
        {"a gap in the positions", 1, true, false, false},
        {"two models and other objects", 2, false, true, false},
    };
    IdSpace& ids = IdSpace::Instance();
    alignas(8) static char other[8];
    constexpr uint32_t n = 12000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t bytesBefore = ids.ChunkBytesHeld();
        edmkit::InstanceList lists[2];
        struct Made {
            SdaiId id;
            int list;
            uint32_t pos;
        };
        std::vector<Made> made;
        std::vector<SdaiId> others;
        for (uint32_t i = 0; i < n; ++i) {
            const int l = int(i % uint32_t(c.lists));
            if (c.gap && i == n / 2)
                lists[l].push_back(nullptr); // a place no id names
            const uint32_t pos = uint32_t(lists[l].size());
            lists[l].push_back(FakeInstance(i));
            made.push_back({ids.AllocateInstance(lists[l].back(), &lists[l], pos), l, pos});
            if (c.others)
                others.push_back(ids.Allocate(ObjectKind::Aggregate, other));
        }
        // Under a byte an instance id, beside the chunks of entries of the other objects (8 bytes an id).
        constexpr size_t kEntryChunkBytes = 4096 * 8 + 8;
        if (c.staysSmall)
            EXPECT_LT(ids.ChunkBytesHeld() - bytesBefore, n + (c.others ? (n / 4096 + 2) * kEntryChunkBytes : 0));
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(ids.Find<edmkit::Instance>(made[i].id, ObjectKind::Instance), FakeInstance(i)) << i;
        for (SdaiId id : others) {
            ASSERT_EQ(ids.Find<char>(id, ObjectKind::Aggregate), other);
            ASSERT_EQ(ids.Find<edmkit::Instance>(id, ObjectKind::Instance), nullptr);
        }
        // One instance deleted in the middle, one at the end.
        for (uint32_t i : {n / 2 + 1, n - 1}) {
            lists[made[i].list][made[i].pos] = nullptr;
            ids.Release(made[i].id);
            EXPECT_EQ(ids.Lookup(made[i].id).kind, ObjectKind::None);
        }
        EXPECT_EQ(ids.Find<edmkit::Instance>(made[n / 2].id, ObjectKind::Instance), FakeInstance(n / 2));
        EXPECT_EQ(ids.Find<edmkit::Instance>(made[n / 2 + 2].id, ObjectKind::Instance), FakeInstance(n / 2 + 2));
        // The models close.
        for (const Made& m : made)
            ids.Release(m.id);
        for (SdaiId id : others)
            ids.Release(id);
        for (edmkit::InstanceList& l : lists)
            l.clear();
        for (uint32_t i : {0u, n / 2, n - 2})
            EXPECT_EQ(ids.Lookup(made[i].id).kind, ObjectKind::None);
        EXPECT_LE(ids.ChunkBytesHeld(), bytesBefore + 2 * kEntryChunkBytes + 1024);
    }
}

} // namespace
