// Slabs on import: an IfcSlab becomes a host slab (type 8) when its body is a horizontal extrusion swept
// straight up, a host roof (type 9) when it is a sloped or flat plate (an extrusion across its plane, or a
// brep of two parallel faces), and otherwise a library-part object whose part is reused or generated from the
// body. PredefinedType ROOF starts at the roof road; every other value, unset included, at the slab road. The
// slab's openings become holes of a native slab or roof where they can, the others hidden opening objects.
// A slab whose GlobalId a host element of the project already holds (an earlier import of the same file) is
// not imported again. When no host element can be made of the slab, the parts it aggregates are imported.
#pragma once

#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcSlab.h"

#include <cstdint>
#include <vector>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
}

namespace elements {

// The import entry (called by the import dispatch for every IfcSlab, and by the roof, ramp and stair
// importers for the slabs of their aggregates). True: the object was taken, whether or not a host element
// could be made of it.
bool ImportSlab(const IfcAnyHandle& slab, CXIfcImporter& importer);

// Record i prepared as a host slab, roof or object from the slab's body: 0 on success, -1 on failure. The
// openings that did not become holes (and are no recesses) are appended to openings. The record lies on the
// layer its "PSet_Draughting" names, else on the host's default slab layer (roof layer for a ROOF slab).
int32_t ImportFloorSlabGeometry(CXIfcImporter& importer, const IfcSlab_Hnd& slab, ElemTable& table, RecordIndex record,
                                std::vector<IfcOpeningElement_Hnd>& openings);
// The same from the roof road: roof is the slab's ROOF flag (it selects the tags of a generated part).
int32_t ImportRoofSlabGeometry(RecordIndex record, ElemTable& table, const IfcSlab_Hnd& slab, CXIfcImporter& importer,
                               std::vector<IfcOpeningElement_Hnd>& openings, bool roof);

// The slab's material applied to record i; with the extrusion, warnings 28 and 29 when the layer set's
// thickness or offset disagree with the body (the body and the layer set stay as read). Always true.
bool ImportSlabMaterial(const geo::CXExtruded* extruded, const IfcSlab_Hnd& slab, ElemTable& table, RecordIndex record,
                        const CXIfcImporter& importer);

} // namespace elements
