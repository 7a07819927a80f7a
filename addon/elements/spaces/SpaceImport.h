// Spaces on import: an IfcSpace first hands the elements it contains to the import visitor, then becomes a host
// zone from its extruded body (outline, base level and height) or, when its body is a faceted brep or a surface
// model, from that body's plan outline and its lowest and highest levels, with its number (Name), name (LongName, else
// Description), the category of its first usable classification reference and the zone stamp
// "Zone_Stamp_IFC_01". A space whose GlobalId a zone of the project already holds (an earlier import of the
// same file) makes no second zone.
#pragma once

#include "binding/IfcAnyHandle.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
struct PlanOutline;
}

namespace elements {

// The import entry of IfcSpace; true when the object was taken (always, for an IfcSpace).
bool ImportSpace(const IfcAnyHandle& space, CXIfcImporter& importer);

// Hands the products contained in the space to the import visitor, in the file's order.
void ImportSpaceContents(CXIfcImporter& importer, const IfcAnyHandle& space);

// Fills record i as a zone from the space's extruded body (or body of faces) and texts; 0 when the zone geometry
// was set, -1 otherwise (no placement, no body, a body that is no upright extrusion, or a body of faces without
// a plan outline). The texts and the category are set in either case.
int32_t ImportSpaceBody(ElemTable& table, const IfcAnyHandle& space, RecordIndex i, CXIfcImporter& importer,
                        geo::CXExtruded& extruded);

// Sets the category and stamp of zone record i from the space's first classification reference with a code or
// a name; true when one was set. References without either are reported and skipped.
bool ImportSpaceCategory(const IfcAnyHandle& space, ElemTable& table, RecordIndex i);

// Gives zone record i the extrusion's outline (holes as further contours), its base level relative to the
// record's story level and its height. False, the record untouched, unless the sweep is vertical, the profile
// level and the outline has at least three points.
bool ApplyExtrusionToZone(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex i, double storyLevel);

// Gives zone record i the outline (in world coordinates) with its holes, the base level of the outline's bottom
// relative to the record's story level and the height from bottom to top. False, the record untouched, for an
// outline with a fault, of less than three points, without area or without height.
bool ApplyPlanOutlineToZone(const geo::PlanOutline& outline, ElemTable& table, RecordIndex i, double storyLevel);

} // namespace elements
