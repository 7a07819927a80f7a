// Reading extrusions from IFC: a body representation holding one extruded area solid (bare, in styled items,
// or clipped by a chain of DIFFERENCE clipping results with half-space second operands) into a CXExtruded,
// and the vertical through-openings of an imported slab into its holes.
//
// Chains are walked to kMaxClippingDepth levels; a chain that long (or a loop in the file) is reported once.
// Lengths are divided by the class-wide length factor.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcHalfSpaceSolid.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcSweptAreaSolid.h"
#include "geometry/CXExtruded.h"

#include <vector>

namespace geo {

// The swept-area solid at the end of the chain, or an empty handle.
IfcSweptAreaSolid_Hnd UnwrapClipping(const IfcAnyHandle& clipping);
// Appends the half-spaces of the chain; true when one was found (false without a list).
bool ReadHalfSpaceCuts(const IfcAnyHandle& clipping, IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>* halfSpaces);
// Fills the extrusion from the representation placed by objectTran; with `level` a tilted object system is
// levelled and the tilt moved into the extrusion system. Answers and stores the valid flag.
bool ReadIfc(CXExtruded& extruded, const IfcAnyHandle& representation, const LocalTran& objectTran, bool level);
// Adds the vertical through-openings of the slab element to the extrusion's holes; openings that cannot become
// holes go into `unhandled` (when given), recesses (kRecessObjectType, any letter case) nowhere: the opening
// import cuts them. False when an opening could not be read.
bool ReadIfcOpeningHoles(CXExtruded& extruded, const IfcElement_Hnd& element,
                         std::vector<IfcOpeningElement_Hnd>* unhandled);

} // namespace geo
