// The brep and wire-model parts of imported bodies, through the library-part layer.
#include "libparts/BrepLibPart.h"

namespace elements {

// Passes a brep on to the library-part layer, which reports the part's size through size.
// rootParams must point to IfcRootTypeParams or be null, as the cast is unchecked.
bool MakeBrepPartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code, const void* rootParams, Vec3& size) {
    return libparts::MakeBrepLibPart(brep, table, i, kind, typeName, code, nullptr, nullptr, &size,
                                     static_cast<const libparts::IfcRootTypeParams*>(rootParams), nullptr, nullptr,
                                     nullptr);
}

// The wire-model counterpart, with the same rule for rootParams; it hands back no size.
bool MakeWirePartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code, const void* rootParams) {
    return libparts::MakeWireLibPart(brep, table, i, kind, typeName, code,
                                     static_cast<const libparts::IfcRootTypeParams*>(rootParams));
}

} // namespace elements
