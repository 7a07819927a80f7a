// The library-part makers of the geometry conversion: imported bodies become generated library parts through
// the library-part layer (brep, wire-model and extruded parts). The element commands service answers them.
#pragma once

#include "geometry/ifc/ShapeConversion.h"

namespace elements {

class ObjectLibPartMakers : public geo::LibPartMakers {
public:
    bool MakeBrepLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request, Vec3& size) override;
    bool MakeWireLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request) override;
    // The extrusion's part for an element placed upright at the extrusion's object system (its tilt stays in
    // the part). A request's root-type parameters, when given, are the library-part layer's IfcRootTypeParams.
    bool MakeExtrudedLibPart(const geo::CXExtruded& extruded, const geo::LibPartRequest& request) override;
    bool MakeExtrudedLibPartXForm(const geo::CXExtruded& extruded, const geo::LibPartRequest& request) override;
};

// The program's makers (services::ElementCommands::ImportLibPartMakers answers them).
ObjectLibPartMakers& TheObjectLibPartMakers();

} // namespace elements
