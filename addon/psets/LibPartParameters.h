// The library part of an object, lamp, door or window in its extended properties: the complex property
// "LIBPARAM" with "API_LIBNAME" (the part's name) and the part's parameters (numbers, texts, and arrays as
// "Array" complex properties of "Vector" columns). Import places the element again as the part of that name
// when the host's libraries hold one, and gives its parameters the stored values.
#pragma once

#include "psets/PsetIfc.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace pset {

inline constexpr const char* kLibParamName = "LIBPARAM";
inline constexpr const char* kLibNameMember = "API_LIBNAME";
inline constexpr const char* kArrayUsage = "Array";
inline constexpr const char* kVectorUsage = "Vector";
inline constexpr int32_t kParamNameSize = 256;  // buffers of a parameter's name and text
inline constexpr int32_t kMaxArrayCells = 1 << 20; // an imported array's cells (rows x columns) at most

// Appends "LIBPARAM" to every set of the list that carries the application identity; nothing for element
// types without a library part or an element whose part cannot be named.
void ExportLibPartParameters(const ExportTarget& target, ElemTable& table, RecordIndex record,
                             const std::vector<IfcPropertySet_Hnd>& sets);
// True when an "API_LIBNAME" of the object's extended properties set the record's library part.
bool ImportExtendedProperties(const IfcAnyHandle& object, ElemTable& table, RecordIndex record);
// The decimal value of the digits of the text, every other character skipped; 0 without digits.
int32_t ParseDecimalDigits(const char* text);

} // namespace pset
