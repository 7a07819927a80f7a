// Named codes, stream versions and limits of the property model, the property-set definitions and the
// element field tables.
#pragma once

#include "foundation/CXTree.h"

#include <cstdint>

namespace psets {

// Class codes of stored properties (first character in the high byte).
inline constexpr int32_t kCodeSingleValue = CXFourCharCode('P', 'R', 'S', 'V');    // 0x50525356
inline constexpr int32_t kCodeEnumValue = CXFourCharCode('P', 'R', 'E', 'V');      // 0x50524556
inline constexpr int32_t kCodeListValue = CXFourCharCode('P', 'R', 'L', 'V');      // 0x50524C56
inline constexpr int32_t kCodeBoundedValue = CXFourCharCode('P', 'R', 'B', 'V');   // 0x50524256
inline constexpr int32_t kCodeTableValue = CXFourCharCode('P', 'R', 'T', 'V');     // 0x50525456
inline constexpr int32_t kCodeReferenceValue = CXFourCharCode('P', 'R', 'R', 'V'); // 0x50525256
inline constexpr int32_t kCodeComplex = CXFourCharCode('P', 'R', 'C', 'P');        // 0x50524350
// The abstract base's code; in place of a property it ends the properties of a stored set.
inline constexpr int32_t kCodeBase = CXFourCharCode('P', 'R', 'S', 'P');           // 0x50525350

// Class codes of stored attributes.
inline constexpr int32_t kCodeAttribute = CXFourCharCode('A', 'T', 'N', 'R');       // 0x41544E52
inline constexpr int32_t kCodeAttributeSelect = CXFourCharCode('A', 'T', 'S', 'L'); // 0x4154534C
inline constexpr int32_t kCodeAttributeSet = CXFourCharCode('A', 'T', 'S', 'T');    // 0x41545354

// Stream versions (the number the model tree's stream carries) at which the stored forms change.
inline constexpr int32_t kVersionNameOnly = 6;        // up to here a set stores only its name
inline constexpr int32_t kVersionTextIds = 8;         // up to here GlobalId and Name as texts, properties a name
inline constexpr int32_t kVersionNoDefinitionIndex = 10; // up to here a set stores no definition index
inline constexpr int32_t kNewestStreamVersion = 14;   // the newest version written; newer streams are refused

// The definition index of a set that is re-expanded from the property-set definitions when it is read.
inline constexpr int32_t kDefinitionIndexExpand = -1;

// Guards of the readers of stored data.
inline constexpr int32_t kMinStoredPropertyBytes = 10; // class code, empty name, flags and one more byte
inline constexpr int32_t kMinStoredAttributeBytes = 10; // key, empty text, kind and flags
inline constexpr int32_t kMinStoredValueBytes = 8;     // a value record of two empty texts
inline constexpr int32_t kMaxNestingDepth = 32;        // nested attribute sets and complex properties

// Attribute keys of the property model (indices of the attribute key table).
inline constexpr int32_t kKeyGlobalId = 1;
inline constexpr int32_t kKeyName = 2;
inline constexpr int32_t kKeyDescription = 3;
inline constexpr int32_t kKeyUsageName = 26;

// Attribute kinds.
inline constexpr int32_t kAttrKindUndefined = 0;
inline constexpr int32_t kAttrKindInteger = 1;
inline constexpr int32_t kAttrKindReal = 2;
inline constexpr int32_t kAttrKindBoolean = 3;
inline constexpr int32_t kAttrKindText = 4;
inline constexpr int32_t kAttrKindEnumeration = 5;
inline constexpr int32_t kAttrKindSet = 6;

// The add-on's DATA resource of the property-set definitions and the title its parse runs under.
inline constexpr int32_t kDefinitionsResource = 1002;
inline constexpr const char* kDefinitionsTitle = "IFC2X2PropertySet";
// The user value of each pop-up item of set names: the node type of a property-set node of the model tree.
inline constexpr int32_t kPropertySetNodeType = 121;

// Value conversion: the least value of the positive measures.
inline constexpr double kMinPositiveMeasure = 0.00001;

} // namespace psets
