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

} // namespace
