// CXEnumRegistry: the program's enumerations of property values, filled while property sets are created
// from the property-set definitions and read by the enumerated-value editors.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>

struct CXEnumeration {
    CXString name;                 // "PEnum_FailPosition", ...
    CXPagedArray<CXString> items;  // in the order of definition
};

class CXEnumRegistry {
public:
    // Index of the enumeration of that name (letter case counts); -1 when absent.
    static int32_t IndexOf(const char* name);
    // True, with the new index, when the name was new (an enumeration without items is appended); false when
    // it is known, index then unchanged.
    static bool Register(const char* name, int32_t& index);
    static void AddItem(int32_t index, const char* text);
    static int32_t GetCount();
    static int32_t GetItemCount(int32_t index);   // 0 for an index out of range
    static const CXString& GetName(int32_t index); // empty out of range
    static const CXString& GetItem(int32_t index, int32_t item); // empty out of range
    // Forgets every enumeration (tests; the program keeps them until exit).
    static void Clear();

private:
    static CXPagedArray<CXEnumeration>& Enumerations();
};
