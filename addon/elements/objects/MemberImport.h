// Beams and columns on import: an IfcBeam or IfcColumn becomes a native host beam (host type 3) or column
// (type 2) when its body is an extrusion that the host element can carry, else a library-part object.
#pragma once

#include "binding/IfcAnyHandle.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;

namespace geo {
class CXExtruded;
}

namespace elements {

// The import entries (called by the import dispatch; also for the beams of an imported roof). True: the
// object was taken (whether or not a host element could be made of it).
bool ImportIfcBeam(const IfcAnyHandle& beam, CXIfcImporter& importer);
bool ImportIfcColumn(const IfcAnyHandle& column, CXIfcImporter& importer);

// Record i described as the host element of the member: 0 when it describes one, -1 otherwise.
int32_t ImportBeamBody(const IfcAnyHandle& beam, CXIfcImporter& importer, int32_t record, ElemTable& table);
int32_t ImportColumnBody(const IfcAnyHandle& column, CXIfcImporter& importer, int32_t record, ElemTable& table);

// The native element of an extrusion read with the product's full transform: record i (already of the beam
// or column type) gets the section, place and level. Only rectangle (beams) and rectangle or circle (columns)
// profiles swept straight along the member are carried; false otherwise (the record's geometry is then left
// as it was).
bool NativeColumnFromExtrusion(const geo::CXExtruded& extruded, ElemTable& table, int32_t record);
bool NativeBeamFromExtrusion(const geo::CXExtruded& extruded, ElemTable& table, int32_t record);

} // namespace elements
