// IfcSimpleTypeTables: which IFC defined types are at bottom a boolean, an integer, a real or a string,
// read from the EXPRESS schema that the add-on carries.
#pragma once

#include "foundation/CXNameList.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>

// Base kinds of a simple defined type.
enum IfcSimpleKind : int32_t {
    kIfcKindBoolean = 0,
    kIfcKindInteger = 1, // INTEGER and NUMBER
    kIfcKindReal = 2,
    kIfcKindString = 3,
    kIfcKindUnresolved = 4,
};

// One declaration "TYPE name = underlying;".
struct IfcTypeEntry {
    int32_t kind = kIfcKindUnresolved;
    CXString name;
    uint32_t nameHash = 0;
    CXString underlying;
    uint32_t underlyingHash = 0;
};

class IfcTypeEntryList {
public:
    static constexpr int32_t kMaxWord = 1022;      // longer words are cut; the rest is passed over
    static constexpr int32_t kMaxResolveSteps = 10; // longer chains of defined types stay unresolved
    static constexpr int32_t kSchemaResource = 250; // the DATA resource holding the schema text

    // Appends the simple defined types of a schema text of the given length (no terminator needed), then
    // resolves the unresolved ones in list order.
    void Parse(const char* text, int32_t length);
    // The base kind of entry index, following its chain of defined types.
    int32_t Resolve(int32_t index) const;
    // Copies the name of entry index into name and its kind into kind; false (empty name, kind 4) outside.
    bool GetEntry(int32_t index, CXString& name, int32_t& kind) const;
    int32_t GetCount() const { return entries_.GetCount(); }

private:
    CXPagedArray<IfcTypeEntry> entries_;
};

class IfcSimpleTypeTables {
public:
    IfcSimpleTypeTables() = default;
    ~IfcSimpleTypeTables() = default;
    IfcSimpleTypeTables(const IfcSimpleTypeTables&) = delete;
    IfcSimpleTypeTables& operator=(const IfcSimpleTypeTables&) = delete;

    // Fills the lists from the schema resource; false when the resource is missing or empty.
    bool Build();
    // Fills the lists from a schema text (what Build does with the resource).
    void BuildFrom(const char* text, int32_t length);
    // 0 boolean, 1 integer, 2 real, 3 string, 4 none of them.
    int32_t Lookup(const char* typeName) const;

    const CXNameList& GetList(int32_t kind) const { return lists_[kind]; }

private:
    CXNameList lists_[4]; // boolean, integer, real and string types, in kind order
};
