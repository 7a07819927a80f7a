// The parameters of the swept-solid writers of an extrusion (CXExtruded::WriteIfc...): where the solid
// stands, what it sweeps and how far, what profile forms may be written, the half-spaces that clip it and the
// representation it ends in. Vectors are in object coordinates, lengths in model units.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcHalfSpaceSolid.h"
#include "binding/generated/entities/IfcProfileDef.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/CXIfcExporter.h"

namespace geo {

struct ExtrudedSolidParams {
    int32_t contextKind = exportctx::kContextDesign;
    int32_t contextSubKind = exportctx::kIdentifierPlan;
    int32_t representationType = exportctx::kRepSweptSolid;
    const char* identifier = "Body";
    Vec3 location;
    Vec3 axis{0, 0, 1};
    Vec3 refDirection{1, 0, 0};
    Vec3 direction{0, 0, 1};          // extruded solids
    Vec3 axisPoint;                    // revolved solids
    Vec3 axisDirection{0, 1, 0};       // revolved solids
    double depthOrAngle = 0;
    const CurveEvaluator* outer = nullptr;
    const CXProfile* holes = nullptr;
    bool simpleProfile = true;         // no voids; parametric profiles only then
    bool recognise = false;            // try the parametric profiles before the arbitrary one
    const IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>* halfSpaces = nullptr;
    IfcShapeRepresentation_Hnd result;
};

// The profile definition of an outer contour and its holes as the extrusion writers choose it.
bool WriteExtrusionProfile(CXIfcExporter& exporter, const ExtrudedSolidParams& params, IfcProfileDef_Hnd& out);

} // namespace geo
