// The host keeps an element's record compactly (its header and the body's bytes that are not zero): every
// record comes back the same byte for byte, and changes made through the host's services stay.
#include "HostFixture.h"

#include "host/Project.h"
#include "hostkit/Elements.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace hostkit;

namespace {

// The places where two records differ (empty when they are the same byte for byte).
std::vector<size_t> Differences(const HostElemRecord& a, const HostElemRecord& b) {
    std::vector<size_t> places;
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (size_t i = 0; i < sizeof a; ++i)
        if (x[i] != y[i])
            places.push_back(i);
    return places;
}

void SetByte(HostElemRecord& r, size_t place, unsigned char value) {
    reinterpret_cast<unsigned char*>(&r)[place] = value;
}

// A record of each type as the host starts one, with a name and a few numbers in its own part, and bytes
// that are not zero where its type keeps nothing: the body's first byte, the record's last byte, and lone
// bytes past its part, two in one 8-byte word and one in the next.
HostElemRecord Filled(int32_t type, bool stray) {
    HostElemRecord r = host::BuiltInDefault(type);
    r.header.guid = host::NewGuidValue();
    r.header.index = 7;
    r.header.modStamp = 42;
    switch (type) {
    case kElemWall:
        r.wall.end[0] = 5.5;
        std::strcpy(r.wall.materialName[1], "Brick");
        break;
    case kElemColumn: r.column.coreWidth = 0.45; break;
    case kElemBeam: r.beam.end[1] = -3.25; break;
    case kElemWindow:
    case kElemDoor: r.window.ownerGuid = host::NewGuidValue(); break;
    case kElemObject: r.object.position[0] = 1e300; break;
    default: break;
    }
    if (stray) {
        SetByte(r, sizeof r - 1, 0x81);
        SetByte(r, 2000, 0x01);
        SetByte(r, 2003, 0xFF);
        SetByte(r, 2010, 0x7F);
        SetByte(r, sizeof(HostElemHeader), 0x5A);
    }
    return r;
}

TEST(StoredRecordTest, EveryTypeComesBackByteForByteWithStrayBytes) {
    const int32_t types[] = {kElemWall, kElemColumn, kElemBeam, kElemWindow, kElemDoor, kElemObject,
                             kElemLamp, kElemSlab,   kElemRoof, kElemMesh,   kElemZone};
    for (int32_t type : types)
        for (bool stray : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(type) + (stray ? " with stray bytes" : ""));
            const HostElemRecord record = Filled(type, stray);
            const host::Element element(record);
            EXPECT_TRUE(Differences(element.RecordCopy(), record).empty());
            // A copy of the element, and the record built into a buffer that held other bytes.
            const host::Element copy = element;
            HostElemRecord into;
            std::memset(&into, 0xEE, sizeof into);
            copy.RecordInto(into);
            EXPECT_TRUE(Differences(into, record).empty());
            host::Element assigned(Filled(kElemSlab, !stray));
            assigned = copy;
            EXPECT_TRUE(Differences(assigned.RecordCopy(), record).empty());
            EXPECT_EQ(std::memcmp(&element.Header(), &record.header, sizeof record.header), 0);
            // The type's part read alone.
            const HostWall part = element.BodyPart<HostWall>();
            EXPECT_EQ(std::memcmp(&part, &record.wall, sizeof part), 0);
        }
}

TEST(StoredRecordTest, RecordsWithNoZerosOrOnlyZerosComeBack) {
    HostElemRecord full;
    std::memset(&full, 0xA5, sizeof full);
    EXPECT_TRUE(Differences(host::Element(full).RecordCopy(), full).empty());
    HostElemRecord empty{};
    EXPECT_TRUE(Differences(host::Element(empty).RecordCopy(), empty).empty());
    HostElemRecord alternating{};
    for (size_t i = 0; i < sizeof alternating; i += 2)
        SetByte(alternating, i, static_cast<unsigned char>(i % 251 + 1));
    EXPECT_TRUE(Differences(host::Element(alternating).RecordCopy(), alternating).empty());
}

TEST(StoredRecordTest, ChangesThroughEditSetRecordAndTheLastingRecordStay) {
    host::Element element(Filled(kElemWall, true));
    element.Edit([](HostElemRecord& r) { r.wall.thickness = 0.125; });
    EXPECT_DOUBLE_EQ(element.RecordCopy().wall.thickness, 0.125);
    element.MutableHeader().story = 3;
    EXPECT_EQ(element.RecordCopy().header.story, 3);

    HostElemRecord& lasting = element.Record();
    lasting.wall.height = 9.0;
    element.Edit([](HostElemRecord& r) { r.wall.bottom = -1.0; });
    element.MutableHeader().layer = 4;
    const HostElemRecord built = element.RecordCopy();
    EXPECT_DOUBLE_EQ(built.wall.height, 9.0);
    EXPECT_DOUBLE_EQ(built.wall.bottom, -1.0);
    EXPECT_DOUBLE_EQ(built.wall.thickness, 0.125);
    EXPECT_EQ(lasting.header.layer, 4);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&built)[sizeof built - 1], 0x81);
    // The reference stays good when the element moves.
    host::Element moved = std::move(element);
    EXPECT_EQ(&moved.Record(), &lasting);
}

// A library-part parameter keeps its record's used bytes: the record, copies of it and one assigned over a
// parameter that held other bytes come back the same byte for byte, and one with nothing in its texts and value
// reads as empty.
TEST(StoredRecordTest, ParametersAndTheirCopiesComeBackByteForByte) {
    HostLibPartParam zero;
    std::memset(&zero, 0, sizeof zero);
    HostLibPartParam item = zero;
    item.type = 2;
    std::strcpy(item.name, "lineWidth");
    const std::u16string description = u"Line width";
    std::memcpy(item.description, description.data(), description.size() * 2);
    item.number = 0.25;
    item.valueBytes[sizeof item.valueBytes - 1] = 0x42; // a stray byte at the value's end
    const host::StoredParam param(item);
    host::StoredParam copy = param;
    host::StoredParam assigned(zero);
    assigned = copy;
    host::StoredParam source = param;
    host::StoredParam moved = std::move(source);
    host::StoredParam movedOver(zero);
    host::StoredParam source2 = param;
    movedOver = std::move(source2);
    const host::StoredParam* const kept[] = {&param, &copy, &assigned, &moved, &movedOver};
    for (const host::StoredParam* p : kept) {
        const HostLibPartParam back = p->Item();
        EXPECT_EQ(std::memcmp(&back, &item, sizeof item), 0);
        EXPECT_EQ(p->Name(), "lineWidth");
        EXPECT_EQ(p->Description(), description);
        EXPECT_DOUBLE_EQ(p->Number(), 0.25);
    }

    // A parameter moved from reads as one without texts and value (its block went with the move).
    for (const host::StoredParam* from : {&source, &source2}) {
        EXPECT_TRUE(from->Name().empty());
        EXPECT_TRUE(from->Description().empty());
        EXPECT_TRUE(from->Text().empty());
        const HostLibPartParam back = from->Item();
        EXPECT_EQ(back.name[0], 0);
        EXPECT_EQ(back.valueBytes[sizeof back.valueBytes - 1], 0);
    }

    const host::StoredParam empty(zero);
    const host::StoredParam emptyCopy = empty;
    HostLibPartParam into;
    std::memset(&into, 0xEE, sizeof into);
    emptyCopy.ItemInto(into);
    EXPECT_EQ(std::memcmp(&into, &zero, sizeof into), 0);
    EXPECT_TRUE(emptyCopy.Name().empty());
    EXPECT_TRUE(emptyCopy.Text().empty());
    EXPECT_EQ(emptyCopy.Number(), 0.0);
}

// An array parameter's cells go with its copies and moves, byte for byte; a parameter of a single value holds none.
TEST(StoredRecordTest, ArrayCellsGoWithCopiesAndMoves) {
    HostLibPartParam item;
    std::memset(&item, 0, sizeof item);
    std::strcpy(item.name, "cells");
    const double doubles[3] = {1.5, -2.0, 1e300};
    const std::u16string texts(u"ab\0cde\0", 7);
    const std::string cases[] = {std::string(),
                                 std::string(reinterpret_cast<const char*>(doubles), sizeof doubles),
                                 std::string(reinterpret_cast<const char*>(texts.data()), texts.size() * 2)};
    for (const std::string& cells : cases) {
        SCOPED_TRACE(cells.size());
        const host::StoredParam param(item, cells);
        host::StoredParam copy = param;
        host::StoredParam assigned(item, std::string(40, 'x'));
        assigned = param;
        host::StoredParam source = param;
        host::StoredParam moved = std::move(source);
        const host::StoredParam* const kept[] = {&param, &copy, &assigned, &moved};
        for (const host::StoredParam* p : kept) {
            EXPECT_EQ(p->arrayBytes, cells);
            EXPECT_EQ(p->arrayBytes.empty(), cells.empty());
        }
        // A copy changed alone.
        copy.arrayBytes.append("yz", 2);
        EXPECT_EQ(param.arrayBytes, cells);
        EXPECT_EQ(copy.arrayBytes, cells + "yz");
        copy.arrayBytes.assign(nullptr, 0);
        EXPECT_TRUE(copy.arrayBytes.empty());
    }
}

// Listing entries go with an element's copies; an element given lists that are all empty keeps none.
TEST(StoredRecordTest, ListingEntriesGoWithCopiesAndEmptyListsAreNone) {
    host::Element element(Filled(kElemWall, false));
    EXPECT_TRUE(element.Listings().Empty());
    element.MutableListings().components = {host::ListEntry{"C1", 1, 0, 2}};
    element.MutableListings().properties = {host::ListEntry{"P", 1, 3, 0}, host::ListEntry{"Q", 2, 4, 0}};
    host::Element copy = element;
    element.MutableListings().components.clear();
    ASSERT_EQ(copy.Listings().components.size(), 1u);
    EXPECT_EQ(copy.Listings().components[0].code, "C1");
    EXPECT_EQ(copy.Listings().properties.size(), 2u);
    EXPECT_TRUE(element.Listings().components.empty());

    copy.SetListings(host::Listing{});
    EXPECT_TRUE(copy.Listings().Empty());
    host::Listing some;
    some.descriptors = {host::ListEntry{"D1", 1, 1, 0}};
    copy.SetListings(std::move(some));
    EXPECT_EQ(copy.Listings().descriptors.size(), 1u);
}

class StoredRecordServicesTest : public HostTest {};

TEST_F(StoredRecordServicesTest, ServicesHandOutTheRecordAsCreatedAndKeepChanges) {
    HostElemRecord wall = Defaults(kElemWall);
    wall.wall.end[0] = 6.0;
    std::strcpy(wall.wall.materialName[0], "Concrete");
    SetByte(wall, sizeof wall - 2, 0x33); // past the wall's part
    ASSERT_EQ(Call<CreateElementFn>(kSlotCreateElement, &wall, static_cast<const HostElemMemo*>(nullptr)), kOk);
    HostElemRecord got{};
    got.header.guid = wall.header.guid;
    ASSERT_EQ(Call<GetElementFn>(kSlotGetElement, &got), kOk);
    EXPECT_TRUE(Differences(got, wall).empty());

    // A change by mask: only the masked bytes change, the rest (the stray byte too) stays.
    HostElemRecord change = got;
    change.wall.height = 4.5;
    HostElemRecord mask{};
    std::memset(&mask.wall.height, 0xFF, sizeof mask.wall.height);
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &change, static_cast<const HostElemRecord*>(&mask),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kOk);
    // A move through the element editor.
    const double by[2] = {1.0, 2.0};
    HostElemHeader header = got.header;
    HostHandle headers = host::NewBlockFrom(&header, sizeof header);
    ASSERT_EQ(Call<ElementEditFn>(kSlotElementEdit, MakeCode("MOVE"), headers, 1, static_cast<const void*>(by)),
              kOk);
    host::FreeBlock(headers);

    HostElemRecord again{};
    again.header.guid = wall.header.guid;
    ASSERT_EQ(Call<GetElementFn>(kSlotGetElement, &again), kOk);
    EXPECT_DOUBLE_EQ(again.wall.height, 4.5);
    EXPECT_DOUBLE_EQ(again.wall.end[0], 7.0);
    EXPECT_DOUBLE_EQ(again.wall.end[1], 2.0);
    EXPECT_STREQ(again.wall.materialName[0], "Concrete");
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&again)[sizeof again - 2], 0x33);
    // Getting and changing kept the element compact: no whole record was held on to.
    EXPECT_FALSE(project().FindElement(wall.header.guid)->KeepsWholeRecord());
}

} // namespace
