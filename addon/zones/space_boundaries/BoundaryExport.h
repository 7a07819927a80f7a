// The space boundaries written into the export's IFC model: one second-level IfcRelSpaceBoundary per zone face
// with the face as connection surface (relative to the space's placement, lengths in millimetres), and an
// IfcVirtualElement with a relation on each side for every pair of zone faces that face each other across a gap
// no building element fills.
#pragma once

#include "binding/generated/entities/IfcConnectionGeometry.h"
#include "binding/generated/entities/IfcConnectionSurfaceGeometry.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcRelSpaceBoundary.h"
#include "binding/generated/entities/IfcSpace.h"
#include "geometry/Transforms.h"
#include "zones/space_boundaries/SpaceRelGeom.h"

class CXIfcExporter;

#include <unordered_map>
#include <vector>

namespace spacebound {

// PHYSICAL for an element that is not an IfcVirtualElement, VIRTUAL for none or a virtual one. Nothing is made
// (an empty handle) without a space.
IfcRelSpaceBoundary_Hnd CreateRelSpaceBoundary(CXIfcExporter& context, const IfcSpace_Hnd& space,
                                               const IfcElement_Hnd& element,
                                               const IfcConnectionGeometry_Hnd& geometry, bool internal);

// An IfcVirtualElement placed at the transform (origin in the file's length unit), relative to the placement of
// the product relativeTo when one is given, without representation.
IfcElement_Hnd CreateVirtualElement(CXIfcExporter& context, const geo::LocalTran& placement,
                                    const IfcAnyHandle& relativeTo = IfcAnyHandle());

// Face i of the zone as an IfcConnectionSurfaceGeometry relative to the space's placement; false when the
// face cannot be had or has no plane (a face emptied by the opening step).
bool CreateConnectionGeometry(CXSpaceRelGeom& zone, CXIfcExporter& context, int32_t face,
                              const geo::LocalTran& spacePlacement, IfcConnectionSurfaceGeometry_Hnd* out);

// One relation for every face of the zone not yet written, with the IFC element registered for the face's
// bounding element when it was exported. Always true.
bool WriteBoundaries(CXSpaceRelGeom& zone, CXIfcExporter& context, const geo::LocalTran& spacePlacement,
                     const IfcSpace_Hnd& space);

// The virtual boundaries of the zone at list position a with every later zone: for each pair of faces that name
// each other's zone and face each other within the tolerance between spaces (m), a virtual element and a
// relation on each side; both faces are then marked written. False when a face or space record is missing.
// With `byIndex` (ZoneListsByIndex) only the zones that a face names are visited, not every later zone.
using CXZoneListsByIndex = std::unordered_map<int32_t, std::vector<int32_t>>;
bool WriteVirtualBoundaries(CXIfcExporter& context, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                            CXIndexListTable& zoneLists, int32_t a, double spaceTolerance,
                            const CXZoneListsByIndex* byIndex = nullptr);

// The zone list positions by the element index of their zone, ascending; lists without a valid zone are left out.
CXZoneListsByIndex ZoneListsByIndex(const CXElemBoxList& boxes, const CXSpaceRelGeomTable& table,
                                    CXIndexListTable& zoneLists);

} // namespace spacebound
