// The library-part makers of the geometry conversion: imported bodies become generated library parts through
// the library-part layer (brep and wire-model parts). Installed by the add-on at load.
#pragma once

#include "geometry/ifc/ShapeConversion.h"

namespace elements {

class ObjectLibPartMakers : public geo::LibPartMakers {
public:
    bool MakeBrepLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request, Vec3& size) override;
    bool MakeWireLibPart(const geo::CXBrep& brep, const geo::LibPartRequest& request) override;
    // Extruded parts are made by their callers from the extrusion's shape: these answer false, and the
    // conversion goes on with the body's other items.
    bool MakeExtrudedLibPart(const geo::CXExtruded& extruded, const geo::LibPartRequest& request) override;
    bool MakeExtrudedLibPartXForm(const geo::CXExtruded& extruded, const geo::LibPartRequest& request) override;
};

// The program's makers (installed with geo::SetLibPartMakers).
ObjectLibPartMakers& TheObjectLibPartMakers();

} // namespace elements
