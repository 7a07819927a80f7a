// The listing database: databases, items by number, by code and in turn, and an element's assignments.
#include "HostFixture.h"

#include "hostkit/Elements.h"
#include "hostkit/Listing.h"

using namespace hostkit;

namespace {

// Reads list data back through the host's call slots from a project seeded with one database and
// one wall. The first test hands in zeroed records holding a kind, a database number and an index
// or code, and finds the answer in the same record. The second asks for a wall's entries and gets
// a handle and a count, which it must free itself.
class ListingTest : public HostTest {
protected:
    void SetUp() override {
        host::ListDatabase db;
        db.name = "Building Materials";
        db.items[kListKey] = {host::ListItem{"K1", "Walls", "", "", 0.0, 0, ""}};
        db.items[kListUnit] = {host::ListItem{"M2", "square metre", "", "", 0.0, 0, ""}};
        db.items[kListComponent] = {host::ListItem{"C1", "Brick", "K1", "M2", 12.5, 3, ""},
                                    host::ListItem{"C2", "Plaster", "K1", "M2", 2.0, 0, ""}};
        db.items[kListDescriptor] = {host::ListItem{"D1", "", "K1", "", 0.0, 0, "Load-bearing brick wall."}};
        project().listDatabases.push_back(db);
        host::Element wall;
        wall.Record() = host::BuiltInDefault(kElemWall);
        // The first entry names its item by number with an empty code, the second by code with
        // index 0, so both kinds of reference are read back.
        wall.MutableListings().components = {host::ListEntry{"", 1, 2, kListRefByIndex},
                                             host::ListEntry{"C1", 1, 0, kListRefByCode}};
        wall.MutableListings().descriptors = {host::ListEntry{"D1", 1, 1, kListRefByIndex}};
        project().AddElement(wall);
    }
};

TEST_F(ListingTest, DatabasesAndItems) {
    int32_t count = 0;
    ASSERT_EQ(Call<ListDatabaseCountFn>(kSlotListDatabaseCount, &count), kOk);
    EXPECT_EQ(count, 1);
    HostListDatabase db{};
    db.id = 1;
    ASSERT_EQ(Call<ListDatabaseGetFn>(kSlotListDatabaseGet, &db), kOk);
    EXPECT_STREQ(db.name, "Building Materials");
    // Databases are numbered from 1, so with a single one seeded, 2 is the first number not found.
    db.id = 2;
    EXPECT_EQ(Call<ListDatabaseGetFn>(kSlotListDatabaseGet, &db), kErrNotFound);

    HostListItem item{};
    item.kind = kListComponent;
    item.databaseId = 1;
    item.index = 1;
    ASSERT_EQ(Call<ListItemFn>(kSlotListDatabaseGetItem, &item), kOk);
    EXPECT_STREQ(item.name, "Brick");
    EXPECT_STREQ(item.keyCode, "K1");
    EXPECT_DOUBLE_EQ(item.quantity, 12.5);
    EXPECT_EQ(item.unitRef, 3);

    HostListItem search{};
    search.kind = kListDescriptor;
    search.databaseId = 1;
    // Only the code is given here; the index starts at 0 and comes back as 1, the item's place
    // among the descriptors.
    std::snprintf(search.code, sizeof search.code, "D1");
    ASSERT_EQ(Call<ListItemFn>(kSlotListDatabaseSearch, &search), kOk);
    EXPECT_EQ(search.index, 1);
    ASSERT_NE(search.longText, nullptr);
    EXPECT_STREQ(*search.longText, "Load-bearing brick wall.");
    // The long text comes in a block the caller must free, or the handle count at the end would
    // not be zero.
    host::FreeBlock(search.longText);
    // Codes are matched by case: "d1" does not find "D1".
    std::snprintf(search.code, sizeof search.code, "d1");
    EXPECT_EQ(Call<ListItemFn>(kSlotListDatabaseSearch, &search), kErrNotFound);

    // The walk starts from a zeroed index and passes the same record back each time; the third
    // call must fail to end the loop.
    HostListItem walk{};
    walk.kind = kListComponent;
    walk.databaseId = 1;
    std::vector<std::string> codes;
    while (Call<ListItemFn>(kSlotListDatabaseGetNext, &walk) == kOk)
        codes.push_back(walk.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(ListingTest, TheAssignmentsOfAnElement) {
    HostHandle entries = nullptr;
    int32_t count = 0;
    ASSERT_EQ(Call<GetListAssignmentsFn>(kSlotGetListComponents, kElemWall, int32_t(1), &entries, &count), kOk);
    ASSERT_EQ(count, 2);
    auto* list = reinterpret_cast<HostListEntry*>(*entries);
    EXPECT_EQ(list[0].index, 2);
    EXPECT_EQ(list[1].refKind, kListRefByCode);
    EXPECT_STREQ(list[1].code, "C1");
    host::FreeBlock(entries);
    // The handle still holds the freed address here, so the null check below shows that an empty
    // list overwrites it.
    ASSERT_EQ(Call<GetListAssignmentsFn>(kSlotGetListProperties, kElemWall, int32_t(1), &entries, &count), kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(Call<GetListAssignmentsFn>(kSlotGetListDescriptors, kElemWall, int32_t(2), &entries, &count),
              kErrNotFound);
}

} // namespace
