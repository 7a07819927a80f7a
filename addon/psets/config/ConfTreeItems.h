// The entries of the conversion configuration: index-linked tree items and the tree tables that hold them.
//
// A tree table is a paged array of one item class plus a blank item. An item's index is its identity and never
// changes; nothing is removed. Links are indices (-1 for none): children of one parent form a circular doubly
// linked ring headed by the parent's first-child link, roots form a ring headed by item 0. A parent and its
// children may live in different tables; the links of the parent then index the child table and the child's
// parent link indexes the parent table.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>

class CXTreeItem {
public:
    CXTreeItem() = default;
    CXTreeItem(const CXTreeItem&) = default;
    CXTreeItem& operator=(const CXTreeItem&) = default;
    virtual ~CXTreeItem() = default;

    void CopyLinks(const CXTreeItem& other) { *this = other; }

    int32_t parent = -1;
    int32_t firstChild = -1;
    int32_t next = -1;
    int32_t previous = -1;
    int32_t self = -1;
};

// A group item of a conversion table: the index of a group of the group table.
class CXLongTI : public CXTreeItem {
public:
    CXLongTI() = default;
    explicit CXLongTI(int32_t v) : value(v) {}
    void Assign(const CXLongTI& other) { *this = other; }
    bool IsSame(const CXLongTI& other) const { return value == other.value; }

    int32_t value = -1;
};

// A named item: a group or a set name. Compared by hash first; the hash is taken over the exact characters,
// so names differing only in letter case are different names.
class CXStringTI : public CXTreeItem {
public:
    CXStringTI() = default;
    explicit CXStringTI(const char* text) { SetText(text); }
    void Assign(const CXStringTI& other) { *this = other; }
    void SetText(const char* text);
    bool IsSame(const CXStringTI& other) const;
    // This item's text is the wildcard pattern, the other's the text matched.
    bool MatchesPattern(const CXStringTI& other) const;

    CXString text;
    uint32_t hash = 0;
};

// A library-part name pattern for one element type, or (GUID flag set) the unique identifier of a parent part.
class CXLibNameTI : public CXStringTI {
public:
    CXLibNameTI() = default;
    void Set(int32_t type, const char* name, bool isGuid);
    void Assign(const CXLibNameTI& other) { *this = other; }
    bool IsSame(const CXLibNameTI& other) const;
    bool Matches(const CXLibNameTI& key) const;

    int32_t elemType = 0;
    bool guidFlag = false;
};

// One conversion row: which host parameter becomes which IFC property or quantity.
class CXPsetConfRow : public CXTreeItem {
public:
    CXPsetConfRow() = default;
    void Assign(const CXPsetConfRow& other) { *this = other; }
    // Same object, or same kind, the six texts equal ignoring case, same conversion and optional flag; the
    // unit is not compared.
    bool IsSame(const CXPsetConfRow& other) const;

    int32_t kind = 0;
    CXString ifcName;
    CXString ifcType;
    CXString hostName;
    CXString hostType;
    CXString calcIfcVal;  // applied on import, over "IfcParam"
    CXString calcQVVal;   // applied on export, over "QVParam"
    int32_t conversion = 0;
    bool optional = false;
    CXString unit;
};

// A table of tree items of one class.
template <class Item>
class CXTreeTable {
public:
    int32_t GetCount() const { return items_.GetCount(); }
    // Element i; the array's scratch element out of range.
    Item& At(int32_t i) { return items_.At(i); }
    const Item& At(int32_t i) const { return items_.At(i); }
    // A copy of item i; the blank item out of range.
    Item CopyAt(int32_t i) const { return InRange(i) ? items_.At(i) : Item(); }
    bool InRange(int32_t i) const { return i >= 0 && i < items_.GetCount(); }

    // Appends a copy of item, linked under parent (an item of ParentTable) or as a root; its index, -1 when
    // the array refused.
    template <class Parent>
    int32_t Append(const Item& item, Parent* parent) {
        int32_t n = items_.GetCount();
        Item& added = items_.Push(item);
        if (items_.GetCount() != n + 1)
            return -1;
        added.self = n;
        if (parent) {
            if (parent->firstChild < 0) {
                added.next = n;
                added.previous = n;
                parent->firstChild = n;
            } else {
                int32_t first = parent->firstChild;
                int32_t last = items_.At(first).previous;
                added.next = first;
                added.previous = last;
                items_.At(first).previous = n;
                items_.At(last).next = n;
            }
            added.parent = parent->self;
        } else {
            added.next = 0;
            if (n > 0) {
                added.previous = n - 1;
                items_.At(0).previous = n;
                items_.At(n - 1).next = n;
            }
        }
        return n;
    }
    int32_t AppendRoot(const Item& item) { return Append<CXTreeItem>(item, nullptr); }

    // The index of the first item equal to item under parent (following the ring) or among all items
    // (without parent); -1 when none.
    template <class Parent>
    int32_t Find(const Item& item, const Parent* parent) const {
        if (!parent) {
            for (int32_t i = 0; i < items_.GetCount(); ++i)
                if (items_.At(i).IsSame(item))
                    return i;
            return -1;
        }
        int32_t first = parent->firstChild;
        if (!InRange(first))
            return -1;
        int32_t i = first;
        // The ring is walked at most once round; a corrupt ring cannot loop for ever.
        for (int32_t steps = 0; steps < items_.GetCount() && InRange(i); ++steps) {
            if (items_.At(i).IsSame(item))
                return i;
            i = items_.At(i).next;
            if (i == first)
                break;
        }
        return -1;
    }

    template <class Parent>
    int32_t FindOrAppend(const Item& item, Parent* parent) {
        int32_t found = Find<Parent>(item, parent);
        return found >= 0 ? found : Append<Parent>(item, parent);
    }

private:
    CXPagedArray<Item> items_;
};
