// The brep and wire-model parts of imported bodies, through the library-part layer.
#include "libparts/BrepLibPart.h"

namespace elements {

bool MakeBrepPartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code, Vec3& size) {
    return libparts::MakeBrepLibPart(brep, table, i, kind, typeName, code, nullptr, nullptr, &size, nullptr, nullptr,
                                     nullptr, nullptr);
}

bool MakeWirePartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code) {
    return libparts::MakeWireLibPart(brep, table, i, kind, typeName, code, nullptr);
}

} // namespace elements
