#include "elements/objects/ObjectLibPartMakers.h"

#include "elements/objects/ObjectExtrudedParts.h"
#include "libparts/BrepLibPart.h"
#include "libparts/ExtrudedLibPart.h"
#include "libparts/IfcRootTypeParams.h"

namespace elements {

namespace {

// rootType params are the library-part layer's IfcRootTypeParams, or null.
const libparts::IfcRootTypeParams* RootParamsOf(const geo::LibPartRequest& request) {
    return request.rootType ? static_cast<const libparts::IfcRootTypeParams*>(request.rootType->params) : nullptr;
}

} // namespace

bool ObjectLibPartMakers::MakeBrepLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request, Vec3& size) {
    return request.table && libparts::MakeBrepLibPart(brep, *request.table, request.index, request.kind,
                                                      request.typeName, request.code, nullptr, nullptr, &size,
                                                      RootParamsOf(request), nullptr, nullptr, nullptr);
}

bool ObjectLibPartMakers::MakeWireLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request) {
    return request.table && libparts::MakeWireLibPart(brep, *request.table, request.index, request.kind,
                                                      request.typeName, request.code, RootParamsOf(request));
}

namespace {

bool MakeExtrudedPart(const geo::CXExtruded& extruded, const geo::LibPartRequest& request, bool xform) {
    if (!request.table || !request.typeName || !request.code)
        return false;
    libparts::ExtrudedShape shape;
    if (!ExtrudedShapeOf(extruded, UprightPlacementOf(extruded), shape))
        return false;
    const libparts::IfcRootTypeParams* root = RootParamsOf(request);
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
