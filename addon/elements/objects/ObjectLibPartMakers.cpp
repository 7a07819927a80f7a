#include "elements/objects/ObjectLibPartMakers.h"

namespace elements {

// The library-part layer's makers (ObjectLibPartBodies.cpp: the two headers declare different mapped items).
bool MakeBrepPartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code, Vec3& size);
bool MakeWirePartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code);

bool ObjectLibPartMakers::MakeBrepLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request, Vec3& size) {
    return request.table &&
           MakeBrepPartOfBody(brep, *request.table, request.index, request.kind, request.typeName, request.code, size);
}

bool ObjectLibPartMakers::MakeWireLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request) {
    return request.table &&
           MakeWirePartOfBody(brep, *request.table, request.index, request.kind, request.typeName, request.code);
}

bool ObjectLibPartMakers::MakeExtrudedLibPart(const geo::CXExtruded&, const geo::LibPartRequest&) { return false; }

bool ObjectLibPartMakers::MakeExtrudedLibPartXForm(const geo::CXExtruded&, const geo::LibPartRequest&) {
    return false;
}

ObjectLibPartMakers& TheObjectLibPartMakers() {
    static ObjectLibPartMakers makers;
    return makers;
}

} // namespace elements
