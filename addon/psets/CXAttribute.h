// The attribute model of property sets, properties and model-tree nodes: CXAttribute, CXAttributeSelect and
// CXAttributeSet with their stored record, and the attribute sets that the property model gives its owners.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CXStream;
namespace psets {
class PartBuffer;
}

// The text of an integer attribute or property as a 32-bit value (leading digits, 0 without any). The text is the
// user's or a file's: a number beyond the range takes its nearest end.
int32_t IntegerOfText(const char* text);

// The text of an attribute: empty without any block, else one block of its length and bytes. Copies share the
// block (a node's set copied from its class's set shares the class's default texts); giving one of them a new
// text replaces its block and leaves the others as they were, so that a shared block is never changed.
class CXAttrText {
public:
    CXAttrText() = default;
    explicit CXAttrText(const char* text) { Assign(text); }
    CXAttrText(const CXAttrText& other) noexcept;
    CXAttrText& operator=(const CXAttrText& other) noexcept;
    ~CXAttrText() { Release(); }

    const char* GetText() const { return block_ ? block_->text : ""; }
    int32_t GetLength() const { return block_ ? block_->length : 0; }
    bool IsEmpty() const { return !block_; }
    // As CXString's: IsEqual ignores letter case, IsEqualExact respects it; both answer false for null.
    bool IsEqual(const char* text) const;
    bool IsEqualExact(const char* text) const;
    // The text up to its first zero byte or length bytes; false, and no text at all, when memory runs out (or the
    // text is too long for a 32-bit length).
    bool Assign(const char* text);
    bool Assign(const char* text, int32_t length);
    bool Assign(const CXString& text) { return Assign(text.GetText(), text.GetLength()); }
    void Clear() { Release(); }
    // A CXString of the text (one without buffer when empty).
    CXString ToString() const;
    // Whether both hold the same block (a copy not given a text since).
    bool SharesBlockWith(const CXAttrText& other) const { return block_ && block_ == other.block_; }
    // Whether the text equals the first `length` bytes of `text` up to a zero byte among them, as Assign(text,
    // length) would take them.
    bool IsSameAs(const char* text, int32_t length) const;

private:
    struct Block {
        std::atomic<int32_t> refs;
        int32_t length;
        char text[1];
    };
    void Release() noexcept;
    Block* block_ = nullptr;
};

CXStream& operator<<(CXStream& stream, const CXAttrText& text);
CXStream& operator>>(CXStream& stream, CXAttrText& text);

// One attribute: a key into the attribute key table, a value text and its kind and flags (32 bytes; a select 40,
// a set 56).
//
// Stored record (no version of its own): key (32 bits), value text (32-bit length and bytes), the low byte of
// the kind (read back sign-extended) and a flags byte (bit 0 IsSet, bit 1 IsOptional, bit 2 IsReadOnly). The
// enumeration text is not stored.
class CXAttribute {
public:
    CXAttribute() = default;
    virtual ~CXAttribute() = default;
    CXAttribute(const CXAttribute&) = delete;
    CXAttribute& operator=(const CXAttribute&) = delete;

    // Throw ExceptionCXStream when the data runs out or is not an attribute record.
    virtual void Read(CXStream& stream, int32_t depth = 0);
    virtual int32_t GetTypeCode() const;
    virtual void Write(CXStream& stream) const;
    // A new attribute of the same class and content; null when memory runs out.
    virtual CXAttribute* Clone() const;
    virtual void CopyFrom(const CXAttribute& other);

    void SetText(const CXString& text);
    void SetTextC(const char* text);
    // Takes the text's block itself: the attribute and the text's holder share one copy of a long text.
    void ShareText(const CXAttrText& text);

    // The "|"-separated list of an enumeration attribute ("" without one): static text (the attribute key
    // table's), never owned, so that each node's attributes do not carry a copy of the list.
    const char* Enumeration() const;
    void SetEnumeration(const char* list);

    int32_t key = 0;
    int32_t kind = 0;
    CXAttrText value;
    uint8_t isSet = 0;
    uint8_t isOptional = 0;
    uint8_t isReadOnly = 0;

private:
    friend class CXAttributeSet;
    // Made in the block of the set that owns it (AssignChildrenCompact): ended in place, never deleted on its own.
    uint8_t inBlock_ = 0;
    // The enumeration list by its number among the lists given to attributes (0 for none).
    uint16_t enumeration_ = 0;
};

// An enumeration attribute with its select text ("0" when new).
class CXAttributeSelect : public CXAttribute {
public:
    CXAttributeSelect();

    void Read(CXStream& stream, int32_t depth = 0) override;
    int32_t GetTypeCode() const override;
    void Write(CXStream& stream) const override;
    CXAttribute* Clone() const override;
    void CopyFrom(const CXAttribute& other) override;

    CXAttrText selectText;
};

// An ordered set of owned attributes, itself an attribute of kind 6. Stored as its own attribute record, the
// child count and per child its class code and record.
class CXAttributeSet : public CXAttribute {
public:
    CXAttributeSet();
    ~CXAttributeSet() override;

    // Appends the children read to those present. A child count that the data left cannot hold, an unknown
    // child class and nesting deeper than psets::kMaxNestingDepth throw ExceptionCXStream.
    void Read(CXStream& stream, int32_t depth = 0) override;
    int32_t GetTypeCode() const override;
    void Write(CXStream& stream) const override;
    // The record Write gives, gathered into out.
    void WriteTo(psets::PartBuffer& out) const;
    CXAttribute* Clone() const override;

    int32_t GetCount() const { return count_; }
    CXAttribute* GetAt(int32_t i) const;
    CXAttribute* GetAtOrNull(int32_t i) const { return GetAt(i); }
    void AddChild(CXAttribute* child); // takes ownership; null is ignored
    void RemoveAll();
    // The first attribute with the key, searching nested sets depth first; a nested set is never answered.
    CXAttribute* FindByKey(int32_t key) const;
    // Merges the values of source into this set by key (structure and flags of this set stay); an optional
    // attribute that source leaves unset is left unset here as well.
    void CopyValuesFrom(const CXAttributeSet& source);
    // Reads a stored set and merges its values into this set as Read into a set of its own and CopyValuesFrom
    // from it would, without making the stored set's attributes. Throws as Read does, and then merges nothing.
    // A value read that equals `known` takes its block rather than a copy of its own (a node's name and its
    // "Name" attribute hold one text).
    void ReadValuesFrom(CXStream& stream, const CXAttrText* known = nullptr);
    // Makes this set a deep copy of source.
    void Assign(const CXAttributeSet& source);
    // Replaces this set's children by a deep copy of source's children (this set's own key, value and flags
    // stay), every attribute and nested set of it (with their child lists) in one block that this set owns: a
    // node's attribute set is one allocation, not one per attribute. Children added later are separate objects
    // as ever. Copies child by child when the block cannot be had or source holds an attribute of another class.
    void AssignChildrenCompact(const CXAttributeSet& source);

    // A new empty attribute of the class of a stored code; null for any other code.
    static CXAttribute* CreateByTypeCode(int32_t code);

private:
    // Adds the bytes a deep copy of source's children takes in a block; false when a child answers a class
    // code of none of the three attribute classes (the classes answer their own codes only).
    static bool CompactSize(const CXAttributeSet& source, size_t& bytes);
    // Fills this set's children from source's in place at cursor (advanced), the list included.
    void PlaceChildren(const CXAttributeSet& source, char*& cursor);
    bool Grow();

    // The children in order. The list is the set's own (capacity_ entries) or, when capacity_ is negative, a
    // part of a block (-capacity_ entries) that the set does not free. Every model-tree node and property holds
    // sets of a few children.
    CXAttribute** children_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    // The block of AssignChildrenCompact, freed when the children are removed.
    void* block_ = nullptr;
};

// The attribute sets of the property model's owners (what the hard-coded attribute-set factory gives them).
namespace propattr {
// A property set: GlobalId (read-only, a new GlobalId), Name, Description (optional).
void BuildPropertySetAttributes(CXAttributeSet& set);
// Any property: Name, Description (optional).
void BuildPropertyAttributes(CXAttributeSet& set);
// A complex property: Name and Description unless present, then UsageName.
void BuildComplexPropertyAttributes(CXAttributeSet& set);
// Appends an attribute of the key and kind with the flags; a non-null default is applied as a set value.
CXAttribute* AddAttribute(CXAttributeSet& parent, int32_t key, int32_t kind, bool readOnly, bool optional,
                          const char* defaultText);
} // namespace propattr
