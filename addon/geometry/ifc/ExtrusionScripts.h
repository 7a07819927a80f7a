// Library-part scripts for clipped extrusions: the QDL text that rebuilds every extruded area solid of a body
// representation (bare, clipped by half-spaces, or placed by mapped items) with its cut planes, and the
// generated parameters of the part. The library-part layer creates the part from what is written here and
// attaches it to the element record; this layer writes text only.
#pragma once

#include "foundation/CXString.h"
#include "geometry/CutParams.h"
#include "geometry/ifc/ProductIfc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace geo {

// A numeric library-part parameter of the generated part.
struct GeneratedParam {
    const char* name;
    int32_t typeCode;         // 10 fill type, 11 pen, 9 material
    const char* value;
    int32_t descriptionName;  // entry of the name list (134) that describes it
};

// What the creation of the part needs: the 2D and 3D script chunks (the scripts are their concatenation),
// the parameter script, the part name and the generated parameters in their order.
struct ClippedExtrusionScripts {
    std::vector<CXString> script2D;
    std::vector<CXString> script3D;
    CXString parameterScript;
    CXString partName;
    std::vector<GeneratedParam> params;
};

// The statements of one extruded area solid: a CUTPLANE group per cut plane, the solid's XFORM and EXTRUDE with
// its vertices, "DEL 1" and a CUTEND per cut plane. False (text untouched) when the profile cannot be read or
// has two points or fewer.
bool WriteExtrusionScript(const IfcAnyHandle& solid, const CXCutParams& cuts, CXString* text);
// The scripts of the representation for a product placed by t (a tilt goes into the script, the upright rest
// is the element's placement); code is the two letters of the part name ("IFC2X" + code). False, with nothing
// to create, when the representation is invalid or holds no extruded solid.
bool WriteLibPartScripts(const CXShapeRep& rep, const char* docName, const char* code, const LocalTran& t,
                         ClippedExtrusionScripts& out);

} // namespace geo
