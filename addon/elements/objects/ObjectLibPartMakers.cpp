/*
 * Feeds imported geometry to the library-part layer, which makes the part for the record that a
 * request names. The brep and wire makers pass the body straight on, while both extruded makers
 * share one routine that first restates the extrusion as an ExtrudedShape relative to an upright
 * placement. The makers keep nothing between calls: table, record index, names and optional
 * root-type parameters come with each request, and a request without a table is answered with
 * false.
 */
#include "elements/objects/ObjectLibPartMakers.h"

#include "elements/objects/ObjectExtrudedParts.h"
#include "geometry/CXExtruded.h"
#include "geometry/ProfileKinds.h"
#include "libparts/BrepLibPart.h"
#include "libparts/ExtrudedLibPart.h"
#include "libparts/IfcRootTypeParams.h"

namespace elements {

namespace {

// rootType params are the library-part layer's IfcRootTypeParams, or null.
const libparts::IfcRootTypeParams* RootParamsOf(const geo::LibPartRequest& request) {
    // The params pointer is untyped and the cast unchecked, so a request filled with another
    // parameter type would be misread.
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

// A section that the file gave as a rectangle profile stays one: the part carries it by its sizes, and the
// export writes it as a rectangle profile again. An outline that only happens to be rectangular keeps its rows.
void KeepRectangleSection(const geo::CXExtruded& extruded, libparts::ExtrudedShape& shape) {
    geo::CurveEvaluator section = extruded.profileShape;
    // Width and depth cannot express holes or cut polygons, so a section with either keeps its
    // outline, as does one whose kind is no longer arbitrary.
    if (section.ProfileKind != geo::kProfileRectangle || shape.profileKind != libparts::kProfileArbitrary ||
        !shape.holes.empty() || !shape.cutPolygons.empty())
        return;
    double width = 0, depth = 0;
    Vec3 centre, normal, xDirection;
    if (!section.GetRectangleParams(&width, &depth, &centre, &normal, &xDirection))
        return;
    shape.profileKind = libparts::kProfileRectangle;
    shape.width = width;
    shape.profileDepth = depth;
    // The position lies in the profile plane, so z is dropped: a 0.3 by 0.5 profile centred at
    // (0.1, 0) gets width 0.3, profileDepth 0.5 and position (0.1, 0, 0).
    shape.profilePosition = Vec3(centre.x, centre.y, 0);
    shape.profileDirection = xDirection;
}

bool MakeExtrudedPart(const geo::CXExtruded& extruded, const geo::LibPartRequest& request, bool xform) {
    if (!request.table || !request.typeName || !request.code)
        return false;
    libparts::ExtrudedShape shape;
    // The shape must be filled before KeepRectangleSection runs, since that step tests the kind
    // and the holes found in it.
    if (!ExtrudedShapeOf(extruded, UprightPlacementOf(extruded), shape))
        return false;
    KeepRectangleSection(extruded, shape);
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
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static ObjectLibPartMakers makers;
    return makers;
}

} // namespace elements
