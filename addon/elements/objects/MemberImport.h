// Beams and columns on import: an IfcBeam or IfcColumn becomes a native host beam (host type 3) or column
// (type 2) when its body is an extrusion that the host element can carry, else a library-part object.
#pragma once

#include "binding/IfcAnyHandle.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
}

namespace elements {

// The import entries (called by the import dispatch; also for the beams of an imported roof). True: the
// object was taken (whether or not a host element could be made of it).
bool ImportIfcBeam(const IfcAnyHandle& beam, CXIfcImporter& importer);
bool ImportIfcColumn(const IfcAnyHandle& column, CXIfcImporter& importer);

// Record i described as the host element of the member: 0 when it describes one, -1 otherwise. The record
// lies on the layer its "PSet_Draughting" names, else on the host's default beam (column) layer.
int32_t ImportBeamBody(const IfcAnyHandle& beam, CXIfcImporter& importer, RecordIndex record, ElemTable& table);
int32_t ImportColumnBody(const IfcAnyHandle& column, CXIfcImporter& importer, RecordIndex record, ElemTable& table);

// The sections a native beam or column may take on: the standard ones only (a rectangle; for a column also a
// circle), or also any other outline without holes, which the element carries as its own section drawing.
enum class MemberSections { StandardOnly, AnyWithoutHoles };

// The native element of an extrusion read with the product's full transform: record i (already of the beam
// or column type) gets the section, place and level. A standard section must be swept straight along the
// member, facing the way in plan. Another outline (with AnyWithoutHoles; for a beam also a rectangle rising or
// falling on its way) becomes the record's section drawing: a column's profile must lie level and be swept
// straight up or down, the drawing's x along the column's angle (the profile's x
// axis); a beam's profile must stand upright and be swept across its plane without a sideways part, the
// drawing's x to the right of the beam and its y up, an upward or downward part of the sweep inclining the
// beam. False otherwise; a record refused before its drawing is attached keeps no drawing.
bool NativeColumnFromExtrusion(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex record,
                               MemberSections sections);
bool NativeBeamFromExtrusion(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex record,
                             MemberSections sections);

} // namespace elements
