// The object classification: the kind of IFC entity a host library-part object (host type 6) or lamp (type 7)
// stands for, from the host library's standard parts, the IFC type section of generated parts, the part's
// "Ifc2xRootType" parameter and, last, the part's name.
#pragma once

#include "elements/ObjectKind.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// The identifier of a library part without a standard part behind it ("none" in both halves).
inline constexpr const char* kNullLibPartUnId =
    "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}";

// The kind of record i; kind::kNone for a record that is neither an object nor a lamp, and when nothing tells.
// Reads the host library each time (nothing is cached).
ObjectKind ClassifyLibraryObject(ElemTable& table, RecordIndex record);

// The kind of the first standard part that the identified part is (the part itself or a subtype of it);
// kind::kNone for the null identifier and when no standard part matches.
ObjectKind GetLibraryPartKindByGuid(const char* unId);

// The standard-part kind of record i's library part (of any element type): that of its own identifier, else
// that of its parent's; kind::kNone when the identifiers cannot be read or neither is a standard part.
ObjectKind StandardPartKindOfRecord(ElemTable& table, RecordIndex record);

// The kind of an IFC type text (a part's IFC section, or an upper-cased part name when nameTest is set: the
// keys that only sections carry are then skipped); kind::kNone when no key begins the text.
ObjectKind KindOfIfcTypeText(const char* text, bool nameTest);

// The kind of an "Ifc2xRootType" value (compared exactly); kind::kNone for any other text.
ObjectKind KindOfRootType(const char* rootType);

} // namespace elements
