#include "elements/objects/ObjectLibPartMakers.h"

#include "elements/objects/ObjectExtrudedParts.h"
#include "libparts/ExtrudedLibPart.h"
#include "libparts/IfcRootTypeParams.h"

namespace elements {

// The library-part layer's makers (ObjectLibPartBodies.cpp: the two headers declare different mapped items);
// rootParams are the library-part layer's IfcRootTypeParams, or null.
bool MakeBrepPartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code, const void* rootParams, Vec3& size);
bool MakeWirePartOfBody(const geo::CXBrep& brep, ElemTable& table, int32_t i, int32_t kind, const char* typeName,
                        const char* code, const void* rootParams);

namespace {

const void* RootParamsOf(const geo::LibPartRequest& request) {
    return request.rootType ? request.rootType->params : nullptr;
}

} // namespace

bool ObjectLibPartMakers::MakeBrepLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request, Vec3& size) {
    return request.table && MakeBrepPartOfBody(brep, *request.table, request.index, request.kind, request.typeName,
                                               request.code, RootParamsOf(request), size);
}

bool ObjectLibPartMakers::MakeWireLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request) {
    return request.table && MakeWirePartOfBody(brep, *request.table, request.index, request.kind, request.typeName,
                                               request.code, RootParamsOf(request));
}

namespace {

bool MakeExtrudedPart(const geo::CXExtruded& extruded, const geo::LibPartRequest& request, bool xform) {
    if (!request.table || !request.typeName || !request.code)
        return false;
    libparts::ExtrudedShape shape;
    if (!ExtrudedShapeOf(extruded, UprightPlacementOf(extruded), shape))
        return false;
    const auto* root = static_cast<const libparts::IfcRootTypeParams*>(RootParamsOf(request));
    return xform ? libparts::MakeExtrudedLibPartXForm(shape, *request.table, request.index, request.typeName,
                                                      request.code, root)
                 : libparts::MakeExtrudedLibPart(shape, *request.table, request.index, request.typeName, request.code,
                                                 root);
}

} // namespace

bool ObjectLibPartMakers::MakeExtrudedLibPart(const geo::CXExtruded& extruded, const geo::LibPartRequest& request) {
    return MakeExtrudedPart(extruded, request, false);
}

bool ObjectLibPartMakers::MakeExtrudedLibPartXForm(const geo::CXExtruded& extruded,
                                                   const geo::LibPartRequest& request) {
    return MakeExtrudedPart(extruded, request, true);
}

ObjectLibPartMakers& TheObjectLibPartMakers() {
    static ObjectLibPartMakers makers;
    return makers;
}

} // namespace elements
