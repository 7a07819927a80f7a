// The IFC root-type parameters of an imported slab as the geometry conversion takes them (an opaque value with
// the two operations that the reuse of generated parts needs).
#pragma once

#include "geometry/ifc/RepresentationReuse.h"

namespace libparts {
class IfcRootTypeParams;
}

namespace elements {

// A reference over params (which must outlive it); matches and applies nothing for null.
geo::RootTypeParamsRef SlabRootTypeRef(const libparts::IfcRootTypeParams* params);

} // namespace elements
