// The paged array: growth on access and by append, stable addresses, the scratch element, copying, and the
// state after a failed page.
#include "foundation/CXPagedArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// A class element that counts its lives and can be told to fail its n-th construction from now.
struct Counted {
    static inline int live = 0;
    static inline int failAfter = -1;
    int value = -1;
    Counted() {
        if (failAfter == 0) {
            failAfter = -1;
            throw std::runtime_error("no more");
        }
        if (failAfter > 0)
            --failAfter;
        ++live;
    }
    Counted(int v) : Counted() { value = v; }
    Counted(const Counted& o) : Counted() { value = o.value; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

class PagedArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Counted::live = 0;
        Counted::failAfter = -1;
    }
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

TEST_F(PagedArrayTest, AccessOutsideAnswersTheScratchElement) {
    CXPagedArray<int32_t> a;
    int32_t& s = a.At(0);
    EXPECT_EQ(&a.Get(0), &s);
    EXPECT_EQ(&a.Get(-1), &s);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetAllocated(), 0);

    a.Push(1);
    EXPECT_EQ(&a.At(1), &s);
    s = 99; // without defaults the scratch keeps what was written
    EXPECT_EQ(a.At(5), 99);

    a.SetDefault(7);
    a.At(1) = 42;
    EXPECT_EQ(a.At(1), 7);
    a.Get(-1) = 42;
    EXPECT_EQ(a.Get(-1), 7);
    const CXPagedArray<int32_t>& c = a;
    EXPECT_EQ(c.At(3), 7);
    EXPECT_EQ(c.At(0), 1);
}

TEST_F(PagedArrayTest, GetWithAutoGrowCreatesThePagesUpToTheIndex) {
    CXPagedArray<int32_t> a;
    a.SetAutoGrow(true);
    a.Get(0) = 3;
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetAllocated(), 32);
    EXPECT_EQ(a.GetDepth(), 0);

    CXPagedArray<int32_t> b;
    b.SetFill(5);
    b.SetAutoGrow(true);
    b.Get(100) = 1;
    EXPECT_EQ(b.GetCount(), 101);
    EXPECT_EQ(b.GetAllocated(), 128);
    EXPECT_EQ(b.GetDepth(), 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(b.At(i), 5) << i;
    EXPECT_EQ(b.At(100), 1);

    // Plain elements of a page made without defaults read as zero.
    CXPagedArray<double> d;
    d.SetAutoGrow(true);
    d.Get(40) = 1.5;
    EXPECT_EQ(d.At(39), 0.0);

    const int32_t limit = a.GetCapacityLimit();
    EXPECT_EQ(limit, 1 << 30);
    a.Get(limit) = 8;
    a.Get(-1) = 8;
    EXPECT_EQ(a.GetAllocated(), 32);
    EXPECT_EQ(a.GetCount(), 1);
}

TEST_F(PagedArrayTest, PushDeepensOneLevelAtATimeAndNeverMovesElements) {
    CXPagedArray<int32_t> a;
    std::vector<int32_t*> addresses;
    for (int32_t i = 0; i < 8193; ++i) {
        addresses.push_back(&a.Push(i));
        if (i == 31 || i == 32 || i == 8191) {
            EXPECT_EQ(a.GetDepth(), i == 31 ? 0 : 1) << i;
        }
    }
    EXPECT_EQ(a.GetDepth(), 2);
    EXPECT_EQ(a.GetAllocated(), 8192 + 32);
    for (int32_t i = 0; i < 8193; ++i) {
        ASSERT_EQ(&a.At(i), addresses[size_t(i)]) << i;
        ASSERT_EQ(a.At(i), i);
    }
}

// Small geometries reach every level and the capacity limit with few elements; a vector is the oracle.
TEST_F(PagedArrayTest, EveryGeometryIndexesLikeAVector) {
    struct Geometry {
        int32_t page, fan1, fan2, fan3;
    };
    for (const Geometry g : {Geometry{2, 2, 2, 2}, Geometry{3, 3, 3, 3}, Geometry{5, 2, 2, 2}, Geometry{1, 4, 1, 3}, Geometry{4, 1, 3, 1}}) {
        SCOPED_TRACE(testing::Message() << g.page << "," << g.fan1 << "," << g.fan2 << "," << g.fan3);
        CXPagedArray<int32_t> a(g.page, g.fan1, g.fan2, g.fan3);
        const int32_t limit = g.page * std::max(g.fan1, 2) * std::max(g.fan2, 2) * g.fan3;
        ASSERT_EQ(a.GetCapacityLimit(), limit);
        std::vector<int32_t*> addresses;
        for (int32_t i = 0; i < limit; ++i)
            addresses.push_back(&a.Push(1000 + i));
        EXPECT_EQ(a.GetCount(), limit);
        EXPECT_EQ(a.GetAllocated(), limit);
        int32_t& refused = a.Push(-5);
        EXPECT_EQ(a.GetCount(), limit);
        EXPECT_EQ(&refused, &a.At(limit));
        for (int32_t i = 0; i < limit; ++i) {
            ASSERT_EQ(&a.At(i), addresses[size_t(i)]) << i;
            ASSERT_EQ(a.At(i), 1000 + i) << i;
        }
        a.Clear();
        EXPECT_EQ(a.GetDepth(), 0);
        a.SetAutoGrow(true);
        a.Get(limit - 1) = 4;
        EXPECT_EQ(a.GetCount(), limit);
    }
    // A geometry that is not positive or does not fit an index falls back to the default.
    EXPECT_EQ(CXPagedArray<int32_t>(0, 2, 2, 2).GetCapacityLimit(), 1 << 30);
    EXPECT_EQ(CXPagedArray<int32_t>(1 << 20, 1 << 10, 2, 2).GetCapacityLimit(), 1 << 30);
    // The export's list of one element type: page size n, fan-outs 2, 2, 2.
    CXPagedArray<int32_t> perType(7, 2, 2, 2);
    EXPECT_EQ(perType.GetCapacityLimit(), 56);
}

TEST_F(PagedArrayTest, TheDefaultGeometryReachesItsThirdLevel) {
    CXPagedArray<uint8_t> a;
    a.SetAutoGrow(true);
    a.Get(0) = 1;
    uint8_t* first = &a.At(0);
    const int32_t third = 1 << 24;
    a.Get(third) = 2;
    EXPECT_EQ(a.GetDepth(), 3);
    EXPECT_EQ(a.GetCount(), third + 1);
    EXPECT_EQ(a.GetAllocated(), third + 32);
    EXPECT_EQ(&a.At(0), first);
    EXPECT_EQ(a.At(third), 2);
    a.Get(third + 40) = 3;
    EXPECT_EQ(a.At(third + 40), 3);
    EXPECT_EQ(a.At(third), 2);
    a.Clear();
    EXPECT_EQ(a.GetDepth(), 0);
    EXPECT_EQ(a.GetCount(), 0);
}

// Fit: the elements in one page of their count, for lists of one page, of a level-1 table and of a level-2
// table; the list still grows and copies after it, and a list already fitted or empty is left alone.
TEST_F(PagedArrayTest, FitHoldsTheElementsInOnePageOfTheirCount) {
    for (const int32_t n : {1, 5, 32, 33, 100, 8193}) {
        SCOPED_TRACE(n);
        CXPagedArray<int32_t> a;
        a.SetFill(-7);
        for (int32_t i = 0; i < n; ++i)
            a.Push(3 * i);
        // A list of 32 already is one page of its count.
        ASSERT_EQ(a.Fit(), n != 32);
        EXPECT_EQ(a.GetDepth(), 0);
        EXPECT_EQ(a.GetPageSize(), n);
        EXPECT_EQ(a.GetAllocated(), n);
        ASSERT_EQ(a.GetCount(), n);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(a.At(i), 3 * i) << i;
        EXPECT_FALSE(a.Fit());
        EXPECT_EQ(a.GetFill(), -7);
        // Growth past the page adds pages of the fitted size under a table.
        for (int32_t i = n; i < 3 * n + 2; ++i)
            a.Push(3 * i);
        EXPECT_EQ(a.GetDepth(), 1);
        for (int32_t i = 0; i < 3 * n + 2; ++i)
            ASSERT_EQ(a.At(i), 3 * i) << i;
        CXPagedArray<int32_t> copy(a);
        EXPECT_EQ(copy.GetCount(), 3 * n + 2);
        EXPECT_EQ(copy.At(3 * n + 1), 3 * (3 * n + 1));
        a.SetAutoGrow(true);
        a.Get(3 * n + 5) = 1;
        EXPECT_EQ(a.At(3 * n + 3), -7);
    }
    CXPagedArray<int32_t> empty;
    EXPECT_FALSE(empty.Fit());
    EXPECT_EQ(empty.GetDepth(), 0);
    EXPECT_EQ(empty.GetAllocated(), 0);
}

// Class elements: the spares of the last page go with it, and a copy that throws leaves the list as it was.
TEST_F(PagedArrayTest, FitDestroysTheSparesAndSurvivesAFailedCopy) {
    CXPagedArray<Counted> a;
    const int own = Counted::live;   // the array's fill, default and scratch elements
    for (int32_t i = 0; i < 70; ++i)
        a.Push(Counted(i));
    EXPECT_EQ(Counted::live, own + 96);
    Counted::failAfter = 40;
    EXPECT_THROW(a.Fit(), std::runtime_error);
    EXPECT_EQ(Counted::live, own + 96);
    EXPECT_EQ(a.GetDepth(), 1);
    ASSERT_EQ(a.GetCount(), 70);
    ASSERT_TRUE(a.Fit());
    EXPECT_EQ(Counted::live, own + 70);
    for (int32_t i = 0; i < 70; ++i)
        ASSERT_EQ(a.At(i).value, i) << i;
    a.Clear();
    EXPECT_EQ(Counted::live, own);
}

TEST_F(PagedArrayTest, PopAndPushReuseTheSlot) {
    CXPagedArray<int32_t> a;
    a.SetDefault(-3);
    int32_t out = 0;
    EXPECT_FALSE(a.Pop(&out));
    EXPECT_EQ(out, -3);
    EXPECT_FALSE(a.Pop());

    int32_t* slot = &a.Push(11);
    EXPECT_TRUE(a.Pop(&out));
    EXPECT_EQ(out, 11);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(&a.Push(12), slot);
    EXPECT_EQ(a.GetAllocated(), 32);

    // Without auto-grow no page is added while made slots are unused.
    EXPECT_FALSE(a.AddPage());
}

TEST_F(PagedArrayTest, ClearDestroysEveryElementOnceAndKeepsTheSpares) {
    {
        CXPagedArray<Counted> a(2, 2, 2, 2);
        a.SetFill(Counted(4));
        for (int i = 0; i < 16; ++i)
            a.Push(Counted(i));
        EXPECT_EQ(a.GetDepth(), 3);
        EXPECT_EQ(Counted::live, 16 + 3);
        a.Clear();
        EXPECT_EQ(Counted::live, 3);
        EXPECT_EQ(a.GetCount(), 0);
        EXPECT_EQ(a.GetFill().value, 4);
        a.Push(Counted(1));
        EXPECT_EQ(a.GetAllocated(), 2);
        EXPECT_EQ(a.GetDepth(), 0);
        a.SetAutoGrow(true);
        EXPECT_EQ(a.Get(4).value, 4);
    }
    EXPECT_EQ(Counted::live, 0);
}

// A page whose elements cannot be made leaves the array as it was, at each level it would have deepened.
TEST_F(PagedArrayTest, AFailedPageLeavesTheArrayAsItWas) {
    CXPagedArray<Counted> a(2, 2, 2, 2);
    for (int32_t n : {0, 2, 4, 8}) {
        SCOPED_TRACE(n);
        while (a.GetCount() < n)
            a.Push(Counted(a.GetCount()));
        const int32_t depth = a.GetDepth();
        const int live = Counted::live;
        Counted::failAfter = 1; // the page's second element fails
        EXPECT_THROW(a.Push(Counted(0)), std::runtime_error);
        EXPECT_EQ(Counted::live, live);
        EXPECT_EQ(a.GetCount(), n);
        EXPECT_EQ(a.GetAllocated(), n);
        EXPECT_EQ(a.GetDepth(), depth);
        a.Push(Counted(n)); // the same path is built when allocation works again
        a.Pop();
    }
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(a.At(i).value, i);
}

TEST_F(PagedArrayTest, AssignmentCopiesElementsButNotScratchOrAutoGrow) {
    CXPagedArray<int32_t> big;
    big.SetFill(9);
    for (int32_t i = 0; i < 100; ++i)
        big.Push(i);

    CXPagedArray<int32_t> target;
    target.Push(-1);
    int32_t* kept = &target.At(0);
    target.At(50) = 77; // the scratch element
    target = big;
    EXPECT_EQ(&target.At(0), kept);
    EXPECT_EQ(target.GetCount(), 100);
    EXPECT_EQ(target.GetAllocated(), 128);
    EXPECT_FALSE(target.IsAutoGrow());
    EXPECT_TRUE(target.HasDefaults());
    EXPECT_EQ(target.GetFill(), 9);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(target.At(i), i);

    CXPagedArray<int32_t> small;
    small.Push(5);
    target.SetAutoGrow(true);
    target = small;
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetAllocated(), 32);
    EXPECT_TRUE(target.IsAutoGrow());
    EXPECT_EQ(target.At(0), 5);

    const CXPagedArray<int32_t>& self = target;
    target = self;
    EXPECT_EQ(target.GetCount(), 1);

    CXPagedArray<int32_t> empty;
    target = empty;
    EXPECT_EQ(target.GetCount(), 0);
    EXPECT_EQ(target.GetAllocated(), 0);
}

TEST_F(PagedArrayTest, ListsOfListsCopyTheirElementsDeeply) {
    CXPagedArray<CXPagedArray<int32_t>> table;
    CXPagedArray<int32_t> row;
    row.SetFill(0);
    row.Push(1);
    row.Push(2);
    table.Push(row);
    table.Push(row);
    table.At(1).Push(3);
    CXPagedArray<CXPagedArray<int32_t>> copy(table);
    table.At(0).At(0) = 10;
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.At(0).At(0), 1);
    EXPECT_EQ(copy.At(1).GetCount(), 3);
    EXPECT_EQ(copy.At(1).At(2), 3);
    EXPECT_EQ(copy.At(5).GetCount(), 0);
}

TEST_F(PagedArrayTest, FillAndDefaultAndSearches) {
    CXPagedArray<int32_t> a;
    a.SetFill(5);
    EXPECT_EQ(a.GetFill(), 5);
    EXPECT_EQ(a.GetDefault(), 5);
    a.SetFill(7);
    EXPECT_EQ(a.GetFill(), 7);
    EXPECT_EQ(a.GetDefault(), 5);

    CXPagedArray<int32_t> zeroed(0);
    EXPECT_TRUE(zeroed.HasDefaults());
    EXPECT_EQ(zeroed.At(3), 0);
    zeroed.Push(4);
    zeroed.Push(8);
    EXPECT_TRUE(zeroed.Contains(8));
    EXPECT_FALSE(zeroed.Contains(0));

    int x = 0;
    CXPagedArray<int*> pointers;
    pointers.Push(&x);
    EXPECT_EQ(pointers.GetOrNull(0), &x);
    EXPECT_EQ(pointers.GetOrNull(1), nullptr);
    EXPECT_EQ(pointers.GetOrNull(-1), nullptr);
}

} // namespace
