// The openings and recesses of an imported element, as the wall, slab, roof and object importers call them: the
// opening elements that void a host element become hidden host objects subtracting from it. This family sits
// below the others and includes none of them.
//
// The host element type id and the GUID are those of record 0 of the table in which the caller has just
// created the host element that the openings cut.
#pragma once

#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "hostkit/Elements.h"

#include <cstdint>

class CXIfcImporter;
class IfcAggregate;

namespace openings {

// Converts each IfcOpeningElement of the list into a hidden host object subtracting from the host element;
// true when at least one opening became a host object.
bool ImportOpeningElement(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                          IfcAggregate& openings);

// The gatherers over the element's HasOpenings (with recessesOnly only the openings whose ObjectType is
// "Recess"): every opening (ImportRecess), the extruded ones (ImportRecessRect) or the brep, surface and mapped
// ones (ImportRecessPoly), handed to ImportOpeningElement. True when none qualifies, else its answer.
bool ImportRecess(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                  const IfcElement_Hnd& element, bool recessesOnly);
bool ImportRecessRect(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                      const IfcElement_Hnd& element, bool recessesOnly);
bool ImportRecessPoly(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                      const IfcElement_Hnd& element, bool recessesOnly);

// The openings of a host element made from a body: its extruded recesses, the other openings of a polygon body,
// then the openings that its reading did not take (leftOver, may be null or empty).
void ImportHostOpenings(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                        const IfcElement_Hnd& element, IfcAggregate* leftOver);

} // namespace openings
