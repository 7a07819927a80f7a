// The small keyed containers: sorted key table, sorted string set, hashed name list, bit set, edge key and
// the handle reader.
#include "foundation/CXBit.h"
#include "foundation/CXEdge.h"
#include "foundation/CXHandleReader.h"
#include "foundation/CXNameList.h"
#include "foundation/CXSortedKeyTable.h"
#include "foundation/CXSortedStringContainer.h"
#include "math/Vec3.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Checks the small containers on their own: what they return for missing, repeated and
// out-of-range input, and in which order they keep their entries. The results for "not found"
// differ, 0 in the key table and -1 in the string set and the name list, so callers cannot treat
// them alike. The edge tests cover both the plain hash and the hasher used by the tables. The
// handle reader tests at the end follow a host handle from its allocation through Attach to its
// release, and count the live handles to prove it.
TEST(SortedKeyTable, KeysSortAsUnsignedAndGrowByWholeSteps) {
    CXSortedKeyTable t;
    EXPECT_EQ(t.Find(1), 0);
    EXPECT_EQ(t.Insert(0x80000000u, 5), 5);
    EXPECT_EQ(t.Insert(0x7FFFFFFFu, 6), 6);
    // The key inserted second comes first. Compared as signed numbers, 0x80000000 would be
    // negative and sort before 0x7FFFFFFF.
    EXPECT_EQ(t.GetItem(0).key, 0x7FFFFFFFu);
    EXPECT_EQ(t.Find(0x80000000u), 5);
    EXPECT_EQ(t.Find(0x7FFFFFFFu), 6);
    // A key that is already present is refused with 0 and keeps its first value. A stored value of
    // 0 could not be told from "not found".
    EXPECT_EQ(t.Insert(0x80000000u, 9), 0);
    EXPECT_EQ(t.Find(0x80000000u), 5);
    EXPECT_EQ(t.FindKey(uintptr_t(0x7FFFFFFFu)), 6);
    // The lower 32 bits equal a stored key, but bit 40 is set. Cutting the key to 32 bits would
    // wrongly find 6.
    EXPECT_EQ(t.FindKey(uintptr_t(0x7FFFFFFFu) | (uintptr_t(1) << 40)), 0);
    EXPECT_EQ(t.GetCapacity(), 4096);

    // Keys in a scrambled order; the 4097th insertion grows the table to 8192 items.
    for (uint32_t i = 0; i < 4095; ++i)
        ASSERT_EQ(t.Insert((i * 7919u) % 100003u + 1, int32_t(i + 1)), int32_t(i + 1));
    // Two keys from above and 4095 new ones. The new keys are distinct because 100003 is prime and
    // larger than the number of steps, and they stay at or below 100003, clear of the first two.
    EXPECT_EQ(t.GetCount(), 4097);
    EXPECT_EQ(t.GetCapacity(), 8192);
    // Strictly ascending neighbours prove both the order and that no key is stored twice.
    for (int32_t i = 1; i < t.GetCount(); ++i)
        ASSERT_LT(t.GetItem(i - 1).key, t.GetItem(i).key);
    for (uint32_t i = 0; i < 4095; ++i)
        ASSERT_EQ(t.Find((i * 7919u) % 100003u + 1), int32_t(i + 1));
    t.Free();
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.Find(0x80000000u), 0);
}

TEST(SortedStringContainer, KeepsEachTextOnceInByteOrder) {
    HostedAddOn addOn;
    CXSortedStringContainer c;
    CXString out("unchanged");
    // An index out of range leaves the output string untouched, so callers have to check the index
    // themselves.
    c.GetAt(0, out);
    EXPECT_STREQ(out.GetText(), "unchanged");
    EXPECT_EQ(c.LowerBound("x"), -1);
    EXPECT_EQ(c.Find("x"), -1);

    // Nine inserts with "11131" and "12111" given twice leave seven entries.
    for (const char* s : {"11111", "11211", "11311", "11141", "11131", "12111", "10111", "11131", "12111"})
        c.Insert(s);
    const std::vector<std::string> expected{"10111", "11111", "11131", "11141", "11211", "11311", "12111"};
    ASSERT_EQ(c.GetCount(), int32_t(expected.size()));
    for (int32_t i = 0; i < c.GetCount(); ++i) {
        c.GetAt(i, out);
        EXPECT_EQ(out.GetText(), expected[size_t(i)]);
    }
    EXPECT_EQ(c.Find("11141"), 3);
    // The first entry not below "11140" is "11141" at index 3. The next line has no such entry and
    // gives -1, not the count.
    EXPECT_EQ(c.LowerBound("11140"), 3);
    EXPECT_EQ(c.LowerBound("2"), -1);
    EXPECT_EQ(c.Insert("2"), 7);  // after the former last
    // An insert in front moves the entries behind it up by one. "11141" goes from index 3 to 4, so
    // indices kept from before are no longer valid.
    EXPECT_EQ(c.Insert("0"), 0);
    EXPECT_EQ(c.AddUnique("11141"), 4);
    EXPECT_EQ(c.GetCount(), 9);
}

TEST(SortedStringContainer, TextsDifferingInCaseAreSeparateEntries) {
    HostedAddOn addOn;
    CXSortedStringContainer c;
    EXPECT_EQ(c.AddUnique("wall"), 0);
    // Capital letters come before small ones in byte order, so "WALL" takes index 0 and pushes
    // "wall" to 1.
    EXPECT_EQ(c.AddUnique("WALL"), 0);
    EXPECT_EQ(c.AddUnique("wall"), 1);
    EXPECT_EQ(c.GetCount(), 2);
    CXString out;
    c.GetAt(0, out);
    EXPECT_STREQ(out.GetText(), "WALL");
}

TEST(NameList, FindsByHashAndExactText) {
    HostedAddOn addOn;
    CXNameList list;
    EXPECT_FALSE(list.AddUnique(nullptr));
    EXPECT_TRUE(list.AddUnique("IfcLabel"));
    EXPECT_EQ(list.GetEntry(0).uniqueHash, 1);
    EXPECT_FALSE(list.AddUnique("IfcLabel"));
    // The second add is refused, yet it clears the flag of the entry already there. A 0 therefore
    // does not prove that two different names share the hash.
    EXPECT_EQ(list.GetEntry(0).uniqueHash, 0);
    EXPECT_EQ(list.GetCount(), 1);

    // The array ends at the null pointer. The repeated "IfcReal" is not added again, but the call
    // still succeeds, and "IfcText" lands at index 2.
    const char* names[] = {"IfcReal", "IfcText", "IfcReal", nullptr};
    EXPECT_TRUE(list.AddNames(names));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Find("IfcText"), 2);
    EXPECT_EQ(list.Find("ifctext"), -1);
    EXPECT_EQ(list.Find(nullptr), -1);
    EXPECT_EQ(list.GetEntry(2).uniqueHash, 1);

    const char* none[] = {nullptr};
    CXNameList empty;
    // An array with no names before the null pointer gives false.
    EXPECT_FALSE(empty.AddNames(none));
}

TEST(NameList, NamesSharingAHashLoseTheirUniqueFlag) {
    HostedAddOn addOn;
    // Find two different names with the same hash among short texts.
    std::unordered_map<uint32_t, std::string> seen;
    std::string a, b;
    // Among 200000 names there are about 2e10 pairs. A hash spread evenly over 32 bits would give
    // four or five collisions, so one is very likely to turn up.
    for (int i = 0; i < 200000 && a.empty(); ++i) {
        std::string s = "n" + std::to_string(i);
        // emplace keeps the first name filed under a hash. When it inserts nothing, the iterator
        // leads to that earlier name, which differs from s because each number occurs once.
        auto [it, fresh] = seen.emplace(HashName(s.c_str()), s);
        if (!fresh) {
            a = it->second;
            b = s;
        }
    }
    ASSERT_FALSE(a.empty());
    CXNameList list;
    ASSERT_TRUE(list.AddUnique(a.c_str()));
    ASSERT_TRUE(list.AddUnique(b.c_str()));
    // Adding the second name clears the flag on both entries. Find must then compare the texts, as
    // the hash alone would give the wrong index for one of them.
    EXPECT_EQ(list.GetEntry(0).uniqueHash, 0);
    EXPECT_EQ(list.GetEntry(1).uniqueHash, 0);
    EXPECT_EQ(list.Find(a.c_str()), 0);
    EXPECT_EQ(list.Find(b.c_str()), 1);
}

TEST(Bit, UsesWholeWords) {
    CXBit bits(33);
    // 33 bits need two words of 32, so bit 40 is usable although it lies beyond the requested
    // size. Bits 64 and -1 are outside the capacity, where Set does nothing and Test gives false.
    EXPECT_EQ(bits.GetCapacity(), 64);
    EXPECT_EQ(bits.GetRequestedSize(), 33);
    bits.Set(40);
    bits.Set(64);
    bits.Set(-1);
    bits.Set(0);
    EXPECT_TRUE(bits.Test(40));
    EXPECT_TRUE(bits.Test(0));
    EXPECT_FALSE(bits.Test(64));
    EXPECT_FALSE(bits.Test(-1));
    EXPECT_FALSE(bits.Test(41));
    bits.Clear(40);
    EXPECT_FALSE(bits.Test(40));
    bits.ClearAll();
    EXPECT_FALSE(bits.Test(0));

    for (int32_t n : {0, -5}) {
        CXBit none(n);
        EXPECT_EQ(none.GetCapacity(), 0);
        none.Set(0);
        EXPECT_FALSE(none.Test(0));
    }
    // An exact multiple of 32 gets no extra word.
    EXPECT_EQ(CXBit(32).GetCapacity(), 32);
}

TEST(Edge, HashFoldsTheHalvesOfBothIndicesAsDoubles) {
    // 1.0 is 0x3FF0000000000000, 2.0 is 0x4000000000000000, 3.0 is 0x4008000000000000.
    EXPECT_EQ((CXEdge{1, 2}.Hash()), 0x3FF00000u ^ 0x40000000u);
    // As a double, 0 has no bits set, so the upper half of 3.0 is all that remains.
    EXPECT_EQ((CXEdge{0, 3}.Hash()), 0x40080000u);
    // Combining with XOR ignores the order, so an edge and its reverse share this hash. Equality
    // does respect direction, which lets the table below hold both as separate keys.
    EXPECT_EQ((CXEdge{2, 1}.Hash()), (CXEdge{1, 2}.Hash()));
    EXPECT_TRUE((CXEdge{1, 2} == CXEdge{1, 2}));
    EXPECT_FALSE((CXEdge{1, 2} == CXEdge{2, 1}));
    std::unordered_map<CXEdge, int32_t, CXEdgeHasher> table;
    table[CXEdge{1, 2}] = 1;
    table[CXEdge{2, 1}] = 2;
    EXPECT_EQ(table.at(CXEdge{1, 2}), 1);
}

// The edge tables of the brep analysis hold every directed edge of a loop list: the edges of one long loop and
// their reverses must spread over the table's buckets, or each lookup walks most of the table (a loop of 300,000
// points took minutes).
TEST(Edge, TheTablesHashSpreadsTheEdgesOfALongLoop) {
    constexpr int32_t kPoints = 20000;
    std::unordered_map<CXEdge, int32_t, CXEdgeHasher> table;
    // The modulo closes the loop with an edge from 19999 back to 0. With the reverses the table
    // gets 40000 distinct keys.
    for (int32_t i = 0; i < kPoints; ++i) {
        table.emplace(CXEdge{i, (i + 1) % kPoints}, i);
        table.emplace(CXEdge{(i + 1) % kPoints, i}, -i);
    }
    size_t largest = 0;
    for (size_t b = 0; b < table.bucket_count(); ++b)
        largest = std::max(largest, table.bucket_size(b));
    // The standard table grows to keep its average at or below one entry per bucket, so 16 leaves
    // room for chance but not for clustering.
    EXPECT_LE(largest, 16u);
    // Unlike Hash(), the hasher tells the two directions apart, so an edge and its reverse do not
    // collide by design.
    EXPECT_NE(CXEdgeHasher()(CXEdge{1, 2}), CXEdgeHasher()(CXEdge{2, 1}));
}

TEST(Vec3Operations, LengthAndBoxExtension) {
    EXPECT_DOUBLE_EQ((Vec3{2, 3, 6}.Length()), 7.0);
    Vec3 minimum{0, 0, 0};
    Vec3 maximum{1, 1, 1};
    // The point widens the box it is given: x = -1 lowers the minimum, y = 0.5 lies inside and
    // changes nothing, and z = 4 raises the maximum.
    Vec3{-1, 0.5, 4}.MinMax(minimum, maximum);
    EXPECT_EQ(minimum.x, -1);
    EXPECT_EQ(minimum.y, 0);
    EXPECT_EQ(maximum.y, 1);
    EXPECT_EQ(maximum.z, 4);
    Vec3 v{1, 2, 3};
    const Vec3& same = v;
    v = same;
    EXPECT_EQ(v.z, 3);
}

// Keeps a hosted add-on alive for the whole test body, because handles are allocated, counted and
// released through its host.
class HandleReaderTest : public ::testing::Test {
protected:
    // A handle points to the pointer to its bytes, hence the copy to *h. The caller owns the
    // result until a reader's Attach takes it.
    HostHandle MakeHandle(const char* bytes, int32_t size) {
        HostHandle h = MemHandle::Allocate(size);
        std::memcpy(*h, bytes, size_t(size));
        return h;
    }
    HostedAddOn addOn_;
};

TEST_F(HandleReaderTest, ReadsWholeValuesOrNothing) {
    {
        // The reader lives in an inner block so that its destructor has released the handle before
        // the count at the end.
        CXHandleReader r;
        char buffer[16] = {};
        EXPECT_FALSE(r.Read(buffer, 1));
        EXPECT_EQ(r.GetError(), CXHandleReader::kErrorBadRequest);

        HostHandle h = MakeHandle("0123456789abcdef", 16);
        // Just 13 of the 16 bytes count as data. On success the reader owns the handle and sets
        // the caller's variable to null, so it cannot be released twice.
        ASSERT_TRUE(r.Attach(&h, 13));
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(r.GetHandleSize(), 16);
        EXPECT_TRUE(r.Read(buffer, 8));
        EXPECT_EQ(std::string(buffer, 8), "01234567");
        std::memset(buffer, 0, sizeof buffer);
        // Five bytes are left and eight are asked for. The read fails as a whole: nothing is
        // copied and the position stays, as the later read of "89abc" shows.
        EXPECT_FALSE(r.Read(buffer, 8));
        EXPECT_EQ(r.GetError(), CXHandleReader::kErrorShort);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_FALSE(r.Read(nullptr, 1));
        EXPECT_EQ(r.GetError(), CXHandleReader::kErrorBadRequest);
        EXPECT_FALSE(r.Read(buffer, 0));
        EXPECT_EQ(r.GetError(), CXHandleReader::kErrorBadRequest);

        // Drops the eight bytes already read and moves the rest to the front: 13 - 8 leaves a
        // length of 5, with the position back at 0.
        r.Compact();
        EXPECT_EQ(r.GetDataLength(), 5);
        EXPECT_EQ(r.GetReadPosition(), 0);
        EXPECT_TRUE(r.Read(buffer, 5));
        EXPECT_EQ(std::string(buffer, 5), "89abc");
        // With no bytes left the error is kErrorAtEnd, while a request larger than what remains
        // gives kErrorShort.
        EXPECT_FALSE(r.Read(buffer, 1));
        EXPECT_EQ(r.GetError(), CXHandleReader::kErrorAtEnd);
    }
    EXPECT_EQ(addOn_.Host().LiveHandleCount(), 0);
}

TEST_F(HandleReaderTest, AttachRefusesLengthsTheHandleDoesNotHold) {
    CXHandleReader r;
    HostHandle h = MakeHandle("abcd", 4);
    // The handle holds four bytes, so a length of 5 is refused, as are 0 and -1. A refused attach
    // takes no ownership, and the same handle can still be attached below.
    EXPECT_FALSE(r.Attach(&h, 5));
    EXPECT_FALSE(r.Attach(&h, 0));
    EXPECT_FALSE(r.Attach(&h, -1));
    EXPECT_FALSE(r.Attach(nullptr, 4));
    HostHandle none = nullptr;
    EXPECT_FALSE(r.Attach(&none, 4));
    ASSERT_NE(h, nullptr); // still the caller's
    ASSERT_TRUE(r.Attach(&h, 4));

    // A second attach releases the first handle.
    HostHandle h2 = MakeHandle("wxyz", 4);
    ASSERT_TRUE(r.Attach(&h2, 2));
    // Two handles were made and one is alive: the second attach released the first.
    EXPECT_EQ(addOn_.Host().LiveHandleCount(), 1);
    // Free gives the handle back at once, without waiting for the reader's destructor, and resets
    // the data length.
    r.Free();
    EXPECT_EQ(addOn_.Host().LiveHandleCount(), 0);
    EXPECT_EQ(r.GetDataLength(), 0);
}

} // namespace
