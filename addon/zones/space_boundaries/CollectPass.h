// The collect pass of the space boundaries: the space-relation geometry of every exported zone and of every
// column, beam, wall, slab, roof and object whose box touches a zone, with the lists of which elements touch
// which zone.
#pragma once

#include "zones/space_boundaries/SpaceRelGeom.h"

#include <functional>

class CXIfcExporter;
class ElemTable;

namespace spacebound {

// The object kind of the object or lamp in record 0 of the table (its memo loaded); objects take part only
// for the kinds a bounding element can have. An empty classifier relates no object.
using ObjectClassifier = std::function<int32_t(ElemTable& table)>;

// True for the object kinds the collect pass relates to zones.
bool IsBoundingObjectKind(int32_t kind);

// Fills the three containers from the context's space records and the host model: one zone list per space
// record, in their order, empty for a zone that could not be collected (its body or box cannot be made, which
// is reported) so that only that zone goes without boundaries. False at once when a container is missing, false
// when the user cancelled (the context's cancel flag is then set), true otherwise (also when no zone could be
// collected).
bool ComputeSpaceBoundaries(CXIfcExporter& context, CXElemBoxList* boxes, double distance1, double distance2,
                            double angle, CXSpaceRelGeomTable* table, CXIndexListTable* zoneLists,
                            const ObjectClassifier& classifyObject);

} // namespace spacebound
