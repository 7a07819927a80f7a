// Creation of a library part through the host, and the safe part names made from file text.
#pragma once

#include "libparts/LibPartScript.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace libparts {

// Creates, fills and saves a part in the default IFC library folder and switches record i to it; 0 on
// success. A name that a part already holds is never overwritten: a fixed name that is taken is retried once
// with the time suffix.
int32_t Do_LibObjectFromCStr(ElemTable& table, RecordIndex i, int32_t kind, const char* name, const ScriptChunkList& script2D,
                             const ScriptChunkList& script3D, const char* key, const LibPartDescriptor* params,
                             const CXString* valueList, const char* ifcSection, bool uniqueName);

// The host element type of a library-part kind (0 outside 2 to 5).
int32_t ElemTypeOfKind(int32_t kind);

// A part name from file text: path separators, "..", control and reserved characters become "_", leading and
// trailing blanks and dots go, and the name is cut to kSafeNameChars bytes, between characters; an empty result
// becomes "IFC".
void MakeSafePartName(const char* text, char* out, int32_t size);

} // namespace libparts
