// CXPagedArray: the system's list container; elements live in fixed pages under up to three index levels.
//
// Why pages: an element never moves once its page exists, so a reference handed out by Get, At or Push
// stays valid until Clear or destruction, however much the array grows. Every access is total: an index
// that holds no element answers the scratch element (reset from the default element first while the
// defaults flag is set), so callers that must know compare the index with GetCount().
//
// Element i lives at root[i / div3 % fan3][i / div2 % fan2][i / div1 % fan1][i % pageSize]. Levels that
// have no table yet are stood in for by the array's own slots (the level-3 slot points at the level-2 slot,
// that at the level-1 slot, that at the page slot), each acting as a one-entry table, so the one expression
// holds at every depth. When a deeper table is made its entry 0 takes over the structure so far; the slots
// below it keep stale copies and the tree is therefore always freed from its deepest table.
//
// Class elements (anything not trivially copyable) are default-constructed with their page and destroyed
// with it; plain elements of a new page are zeroed, which is one of the values "undefined" allows and keeps
// reads of never-written elements well defined. One thread at a time; no locks.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace cxpaged {
// The default geometry: 32 × 256 × 2048 × 64 = 2^30 elements.
inline constexpr int32_t kPageSize = 32;
inline constexpr int32_t kLevel1FanOut = 256;
inline constexpr int32_t kLevel2FanOut = 2048;
inline constexpr int32_t kLevel3FanOut = 64;
inline constexpr int32_t kDefaultShift1 = 5;  // log2 of the level-1 divisor, 32
inline constexpr int32_t kDefaultShift2 = 13; // log2 of the level-2 divisor, 8192
inline constexpr int32_t kDefaultShift3 = 24; // log2 of the level-3 divisor, 2^24
static_assert((1 << kDefaultShift1) == kPageSize && (1 << kDefaultShift2) == kPageSize * kLevel1FanOut &&
              (1 << kDefaultShift3) == kPageSize * kLevel1FanOut * kLevel2FanOut);
} // namespace cxpaged

template <class T>
class CXPagedArray {
public:
    // An empty array of the default geometry.
    CXPagedArray() { SetGeometry(cxpaged::kPageSize, cxpaged::kLevel1FanOut, cxpaged::kLevel2FanOut, cxpaged::kLevel3FanOut); }
    // An empty array of the given geometry. A geometry with a value that is not positive, or whose capacity
    // does not fit a 32-bit index, falls back to the default geometry; a level-1 or level-2 fan-out of 1
    // becomes 2. All four are required so that a
    // list of integers built from one value takes the value constructor.
    CXPagedArray(int32_t pageSize, int32_t fan1, int32_t fan2, int32_t fan3) {
        SetGeometry(pageSize, fan1, fan2, fan3);
    }
    // The default geometry with fill and default elements v and the defaults flag on.
    explicit CXPagedArray(const T& v) : CXPagedArray() {
        m_fill = v;
        m_default = v;
        m_defaults = true;
    }
    // Same geometry and contents as other; the auto-grow flag starts off.
    CXPagedArray(const CXPagedArray& other) {
        SetGeometry(other.m_pageSize, other.m_fan1, other.m_fan2, other.m_fan3);
        *this = other;
    }
    ~CXPagedArray() { Clear(); }

    // Element-wise copy from the last element down, so the first write sizes this array. The scratch
    // element and the auto-grow flag stay this array's own.
    CXPagedArray& operator=(const CXPagedArray& other) {
        if (this == &other)
            return *this;
        if (other.m_count < m_count || other.m_allocated < m_allocated)
            Clear();
        m_defaults = other.m_defaults;
        if (m_defaults) {
            m_fill = other.m_fill;
            m_default = other.m_default;
        }
        const bool autoGrow = m_autoGrow;
        m_autoGrow = true;
        for (int32_t n = other.m_count - 1; n >= 0; --n)
            Get(n) = other.At(n);
        m_autoGrow = autoGrow;
        return *this;
    }

    // Element i; with the auto-grow flag set an index at or past the count creates the pages up to i and
    // raises the count to i + 1.
    T& Get(int32_t i) {
        if (static_cast<uint32_t>(i) < static_cast<uint32_t>(m_count))
            return Element(i);
        return GetOutside(i);
    }
    // Element i without growth.
    T& At(int32_t i) {
        if (static_cast<uint32_t>(i) < static_cast<uint32_t>(m_count))
            return Element(i);
        return Scratch();
    }
    const T& At(int32_t i) const {
        if (static_cast<uint32_t>(i) < static_cast<uint32_t>(m_count))
            return Element(i);
        return Scratch();
    }

    // Appends a copy of v and answers the stored element; the scratch element when no page could be added.
    T& Push(const T& v) {
        if (m_count == m_allocated)
            AddPage();
        if (m_count < m_allocated) {
            T& e = Element(m_count);
            e = v;
            ++m_count;
            return e;
        }
        return Scratch();
    }

    // Drops the elements from n on, as that many Pops would: they stay in their pages, so refilling the array
    // reuses them without allocating.
    void Truncate(int32_t n) {
        if (m_count <= m_allocated && n < m_count)
            m_count = n > 0 ? n : 0;
    }

    // Removes the last element, copying it to out. The element stays in its page: a later Push or growth
    // exposes it again. On an empty array out receives the default element and the answer is false.
    bool Pop(T* out = nullptr) {
        if (m_count > 0 && m_count <= m_allocated) {
            if (out)
                *out = Element(m_count - 1);
            --m_count;
            return true;
        }
        if (out)
            *out = m_default;
        return false;
    }

    // Frees every page and table. Geometry, flags and the fill, default and scratch elements are kept.
    void Clear() {
        if (m_level3 != ChainedLevel3())
            FreeLevel3(m_level3);
        else if (m_level2 != ChainedLevel2())
            FreeLevel2(m_level2);
        else if (m_level1 == ChainedLevel1())
            FreePage(m_page);
        else
            FreeLevel1(m_level1);
        m_page = nullptr;
        m_level1 = ChainedLevel1();
        m_level2 = ChainedLevel2();
        m_level3 = ChainedLevel3();
        m_count = 0;
        m_allocated = 0;
    }

    // Moves the elements into one page of exactly their count, without index tables, for a list that is read
    // from here on rather than grown: a short list no longer carries the rest of a page, a longer one no longer
    // a level-1 table. The geometry becomes that page size with small tables, so that the list can still grow (by
    // pages of that size). Elements move, so references handed out before are no longer valid. False, with the
    // array as it was, for an empty array, one that already is one page of its count, a count too large for such
    // a geometry, or a failed allocation.
    bool Fit() {
        constexpr int32_t kFitFanOut = 16;
        const int32_t n = m_count;
        if (n <= 0 || (GetDepth() == 0 && m_pageSize == n && m_allocated == n))
            return false;
        const int64_t lower = int64_t(n) * kFitFanOut * kFitFanOut;
        if (lower > INT32_MAX)
            return false;
        const int32_t fan3 = static_cast<int32_t>(std::min<int64_t>(cxpaged::kLevel3FanOut, INT32_MAX / lower));
        std::allocator<T> alloc;
        T* page;
        try {
            page = alloc.allocate(size_t(n));
        } catch (const std::bad_alloc&) {
            return false;
        }
        int32_t made = 0;
        try {
            for (; made < n; ++made)
                ::new (static_cast<void*>(page + made)) T(Element(made));
        } catch (...) {
            std::destroy_n(page, made);
            alloc.deallocate(page, size_t(n));
            throw;
        }
        Clear();
        SetGeometry(n, kFitFanOut, kFitFanOut, fan3);
        m_page = page;
        m_allocated = n;
        m_count = n;
        return true;
    }

    // Creates the next page: exactly one page and at most one table per level. Refused without auto-grow
    // while slots already made are unused, and at the capacity limit. A failed allocation leaves the array
    // as it was; an element constructor that throws does too, and its exception propagates.
    bool AddPage() {
        if ((!m_autoGrow && m_count != m_allocated) || m_allocated >= m_limit)
            return false;
        const int32_t n = m_allocated;
        const int32_t i1 = Index1(n), i2 = Index2(n), i3 = Index3(n);
        if (!m_page)
            return AllocPage(m_page);
        if (m_level1 == ChainedLevel1()) {
            Page* table = nullptr;
            if (!AllocLevel1(table, i1))
                return false;
            table[0] = m_page;
            m_level1 = table;
            return true;
        }
        if (m_level2 == ChainedLevel2()) {
            if (i2 == 0)
                return AllocPage(m_level1[i1]);
            Level1* table = nullptr;
            if (!AllocLevel2(table, i2, i1))
                return false;
            table[0] = m_level1;
            m_level2 = table;
            return true;
        }
        if (m_level3 == ChainedLevel3()) {
            if (i3 == 0) {
                if (i1 == 0)
                    return AllocLevel1(m_level2[i2], 0);
                return AllocPage(m_level2[i2][i1]);
            }
            Level2* table = nullptr;
            if (!AllocLevel3(table, i3, i2, i1))
                return false;
            table[0] = m_level2;
            m_level3 = table;
            return true;
        }
        if (i1 != 0)
            return AllocPage(m_level3[i3][i2][i1]);
        if (i2 != 0)
            return AllocLevel1(m_level3[i3][i2], 0);
        return AllocLevel2(m_level3[i3], 0, 0);
    }

    // The first call of either sets both the fill and the default element and switches defaults on.
    void SetFill(const T& v) {
        if (!m_defaults) {
            m_defaults = true;
            m_default = v;
        }
        m_fill = v;
    }
    void SetDefault(const T& v) {
        if (!m_defaults) {
            m_defaults = true;
            m_fill = v;
        }
        m_default = v;
    }

    bool Contains(const T& v) const {
        for (int32_t i = 0; i < m_count; ++i)
            if (At(i) == v)
                return true;
        return false;
    }

    // The stored pointer, or null outside 0 .. count - 1 (pointer lists).
    T GetOrNull(int32_t i) const
        requires std::is_pointer_v<T>
    {
        return static_cast<uint32_t>(i) < static_cast<uint32_t>(m_count) ? Element(i) : T();
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetAllocated() const { return m_allocated; }
    int32_t GetCapacityLimit() const { return m_limit; }
    int32_t GetPageSize() const { return m_pageSize; }
    bool IsAutoGrow() const { return m_autoGrow; }
    void SetAutoGrow(bool autoGrow) { m_autoGrow = autoGrow; }
    bool HasDefaults() const { return m_defaults; }
    const T& GetFill() const { return m_fill; }
    const T& GetDefault() const { return m_default; }
    // Index tables in use: 0 (at most one page), 1, 2 or 3.
    int32_t GetDepth() const {
        if (m_level3 != ChainedLevel3())
            return 3;
        if (m_level2 != ChainedLevel2())
            return 2;
        return m_level1 != ChainedLevel1() ? 1 : 0;
    }

private:
    using Page = T*;
    using Level1 = Page*;
    using Level2 = Level1*;
    using Level3 = Level2*;

    static constexpr bool kPlain = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;

    void SetGeometry(int32_t pageSize, int32_t fan1, int32_t fan2, int32_t fan3) {
        // Growth tells "a deeper table is due" by a non-zero index at the next level, which a level-1 or
        // level-2 table of one entry never has; such a table gets two entries.
        if (fan1 == 1)
            fan1 = 2;
        if (fan2 == 1)
            fan2 = 2;
        const int64_t limit = int64_t(pageSize) * fan1 * fan2 * fan3;
        if (pageSize <= 0 || fan1 <= 0 || fan2 <= 0 || fan3 <= 0 || limit > INT32_MAX) {
            pageSize = cxpaged::kPageSize;
            fan1 = cxpaged::kLevel1FanOut;
            fan2 = cxpaged::kLevel2FanOut;
            fan3 = cxpaged::kLevel3FanOut;
        }
        m_pageSize = pageSize;
        m_fan1 = fan1;
        m_fan2 = fan2;
        m_fan3 = fan3;
        m_div1 = pageSize;
        m_div2 = m_div1 * fan1;
        m_div3 = m_div2 * fan2;
        m_limit = m_div3 * fan3;
        m_defaultGeometry = pageSize == cxpaged::kPageSize && fan1 == cxpaged::kLevel1FanOut &&
                            fan2 == cxpaged::kLevel2FanOut && fan3 == cxpaged::kLevel3FanOut;
        // Power-of-two geometries index with shifts and masks instead of divisions.
        m_pow2 = IsPow2(pageSize) && IsPow2(fan1) && IsPow2(fan2) && IsPow2(fan3);
        if (m_pow2) {
            m_shift1 = Log2(m_div1);
            m_shift2 = Log2(m_div2);
            m_shift3 = Log2(m_div3);
            m_mask0 = pageSize - 1;
            m_mask1 = fan1 - 1;
            m_mask2 = fan2 - 1;
            m_mask3 = fan3 - 1;
        }
    }
    static bool IsPow2(int32_t v) { return (v & (v - 1)) == 0; }
    static int32_t Log2(int32_t v) {
        int32_t s = 0;
        while ((int32_t(1) << s) < v)
            ++s;
        return s;
    }

    int32_t Index1(int32_t i) const { return m_pow2 ? ((i >> m_shift1) & m_mask1) : i / m_div1 % m_fan1; }
    int32_t Index2(int32_t i) const { return m_pow2 ? ((i >> m_shift2) & m_mask2) : i / m_div2 % m_fan2; }
    int32_t Index3(int32_t i) const { return m_pow2 ? ((i >> m_shift3) & m_mask3) : i / m_div3 % m_fan3; }

    // Four index steps and four loads at every depth. Only for 0 <= i < allocated.
    T& Element(int32_t i) const {
        using namespace cxpaged;
        // The default geometry, which nearly every list has, indexes with constant shifts and masks.
        if (m_defaultGeometry)
            return m_level3[(i >> kDefaultShift3) & (kLevel3FanOut - 1)][(i >> kDefaultShift2) & (kLevel2FanOut - 1)]
                           [(i >> kDefaultShift1) & (kLevel1FanOut - 1)][i & (kPageSize - 1)];
        if (m_pow2)
            return m_level3[(i >> m_shift3) & m_mask3][(i >> m_shift2) & m_mask2][(i >> m_shift1) & m_mask1]
                           [i & m_mask0];
        return m_level3[i / m_div3 % m_fan3][i / m_div2 % m_fan2][i / m_div1 % m_fan1][i % m_pageSize];
    }

    T& Scratch() const {
        if (m_defaults)
            m_scratch = m_default;
        return m_scratch;
    }

    // Get beyond the count: growth when allowed, otherwise the scratch element.
    T& GetOutside(int32_t i) {
        if (i >= 0 && m_autoGrow && i >= m_count && i < m_limit) {
            while (i >= m_allocated && AddPage()) {
            }
            if (i < m_allocated)
                m_count = i + 1;
        }
        if (static_cast<uint32_t>(i) < static_cast<uint32_t>(m_count))
            return Element(i);
        return Scratch();
    }

    // The slot chain of an array without tables: each slot stands in for a one-entry table.
    Level1 ChainedLevel1() const { return const_cast<Level1>(&m_page); }
    Level2 ChainedLevel2() const { return const_cast<Level2>(&m_level1); }
    Level3 ChainedLevel3() const { return const_cast<Level3>(&m_level2); }

    // Creates one page into slot; slot is written only on success.
    bool AllocPage(Page& slot) {
        std::allocator<T> alloc;
        T* page;
        try {
            page = alloc.allocate(size_t(m_pageSize));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if constexpr (kPlain) {
            if (m_defaults)
                std::uninitialized_fill_n(page, m_pageSize, m_fill);
            else
                std::memset(static_cast<void*>(page), 0, sizeof(T) * size_t(m_pageSize));
        } else {
            try {
                std::uninitialized_value_construct_n(page, m_pageSize);
            } catch (...) {
                alloc.deallocate(page, size_t(m_pageSize));
                throw;
            }
            if (m_defaults) {
                try {
                    for (int32_t k = 0; k < m_pageSize; ++k)
                        page[k] = m_fill;
                } catch (...) {
                    std::destroy_n(page, m_pageSize);
                    alloc.deallocate(page, size_t(m_pageSize));
                    throw;
                }
            }
        }
        slot = page;
        m_allocated += m_pageSize;
        return true;
    }

    template <class Entry>
    static Entry* NewTable(int32_t fan) {
        return new (std::nothrow) Entry[size_t(fan)]();
    }

    // A table of the given level into slot, with the path below it down to a new page. On failure every
    // part made is freed and slot is left untouched.
    bool AllocLevel1(Level1& slot, int32_t i1) {
        if (i1 < 0 || i1 >= m_fan1)
            return false;
        Level1 table = NewTable<Page>(m_fan1);
        if (!table)
            return false;
        bool ok = false;
        try {
            ok = AllocPage(table[i1]);
        } catch (...) {
            delete[] table;
            throw;
        }
        if (!ok) {
            delete[] table;
            return false;
        }
        slot = table;
        return true;
    }
    bool AllocLevel2(Level2& slot, int32_t i2, int32_t i1) {
        if (i2 < 0 || i2 >= m_fan2)
            return false;
        Level2 table = NewTable<Level1>(m_fan2);
        if (!table)
            return false;
        bool ok = false;
        try {
            ok = AllocLevel1(table[i2], i1);
        } catch (...) {
            delete[] table;
            throw;
        }
        if (!ok) {
            delete[] table;
            return false;
        }
        slot = table;
        return true;
    }
    bool AllocLevel3(Level3& slot, int32_t i3, int32_t i2, int32_t i1) {
        if (i3 < 0 || i3 >= m_fan3)
            return false;
        Level3 table = NewTable<Level2>(m_fan3);
        if (!table)
            return false;
        bool ok = false;
        try {
            ok = AllocLevel2(table[i3], i2, i1);
        } catch (...) {
            delete[] table;
            throw;
        }
        if (!ok) {
            delete[] table;
            return false;
        }
        slot = table;
        return true;
    }

    void FreePage(Page& slot) {
        if (!slot)
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            std::destroy_n(slot, m_pageSize);
        std::allocator<T>().deallocate(slot, size_t(m_pageSize));
        slot = nullptr;
    }
    void FreeLevel1(Level1& slot) {
        for (int32_t k = 0; k < m_fan1; ++k)
            FreePage(slot[k]);
        delete[] slot;
        slot = nullptr;
    }
    void FreeLevel2(Level2& slot) {
        for (int32_t k = 0; k < m_fan2; ++k)
            if (slot[k])
                FreeLevel1(slot[k]);
        delete[] slot;
        slot = nullptr;
    }
    void FreeLevel3(Level3& slot) {
        for (int32_t k = 0; k < m_fan3; ++k)
            if (slot[k])
                FreeLevel2(slot[k]);
        delete[] slot;
        slot = nullptr;
    }

    int32_t m_pageSize = cxpaged::kPageSize;
    int32_t m_fan1 = cxpaged::kLevel1FanOut;
    int32_t m_fan2 = cxpaged::kLevel2FanOut;
    int32_t m_fan3 = cxpaged::kLevel3FanOut;
    int32_t m_div1 = 0;
    int32_t m_div2 = 0;
    int32_t m_div3 = 0;
    int32_t m_limit = 0;
    // Constructed in this order and destroyed in the reverse: fill, default, scratch.
    T m_fill{};
    T m_default{};
    mutable T m_scratch{};
    int32_t m_count = 0;
    int32_t m_allocated = 0;
    Page m_page = nullptr;
    Level1 m_level1 = ChainedLevel1();
    Level2 m_level2 = ChainedLevel2();
    Level3 m_level3 = ChainedLevel3();
    bool m_defaults = false;
    bool m_autoGrow = false;
    bool m_pow2 = true;
    bool m_defaultGeometry = true;
    int32_t m_shift1 = 0;
    int32_t m_shift2 = 0;
    int32_t m_shift3 = 0;
    int32_t m_mask0 = 0;
    int32_t m_mask1 = 0;
    int32_t m_mask2 = 0;
    int32_t m_mask3 = 0;
};
