// Element quantities: net volume and net footprint area of an exported element from its body, and the share of
// the volume of each skin of a composite element ("Area/Volume calculation" on); and whether a quantity, a length
// or a whole element can be written in the file's units at all.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcPhysicalQuantity.h"
#include "foundation/CXPagedArray.h"

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;
namespace geo {
class CXCutParams;
}

namespace exportrun {

// Whether a quantity's value can be written. A value that is not finite (a degenerate or overflowing body, a
// damaged host value) cannot: a report line names the element and the quantity, which is left out, and the
// rest of the file is written as usual.
bool IsWritableQuantity(const IfcAnyHandle& element, const char* name, double value);

// Whether a length in host units stays finite once scaled to the file's length unit, with room left for the
// sums and differences of a few such lengths that a conversion makes (ends less begins, levels plus heights).
bool IsWritableLength(double hostLength);
// Whether the element of the record can be placed and drawn in the file: the origin of its placement and the box
// of its host body are writable lengths. An element that is not is named in the report (by its host GUID and
// `what` it is, a "wall" or a "zone": no GlobalId is made for it; a null `what` reports nothing, for a second
// pass over the same elements) and must be left out whole, with the openings, doors and windows it holds,
// before anything of it is made; the rest of the file is written as usual.
bool IsWritableElement(ElemTable& table, RecordIndex record, const char* what);

// A quantity of a value that is not finite is no quantity: a null handle, which the lists below leave out.
IfcPhysicalQuantity_Hnd ExportQuantityArea(CXIfcExporter& context, const char* name, const char* description,
                                           double area);
IfcPhysicalQuantity_Hnd ExportQuantityVolume(CXIfcExporter& context, const char* name, const char* description,
                                             double volume);
// One IfcElementQuantity of the list related to the element, null handles left out; nothing for an empty list.
void ExportElementQuantities(CXIfcExporter& context, const IfcAnyHandle& element,
                             const CXPagedArray<IfcPhysicalQuantity_Hnd>& quantities, const char* name = nullptr);
// The element's quantities from its body; false when the option is off or no body could be built. The skin
// volumes of a composite are written at once, each as a set named after its skin's fill; the main quantities go
// into one unnamed set, followed by the quantities of more (an element type's own, such as a wall's side areas),
// which the call may append to. The body is measured less what the cuts take off (planes of the element's own,
// relative to its story level as the body is, which the file draws it clipped by).
using QuantityList = CXPagedArray<IfcPhysicalQuantity_Hnd>;
bool ExportQuantityClassification(CXIfcExporter& context, ElemTable& table, RecordIndex record,
                                  const IfcAnyHandle& element, const QuantityList* more = nullptr,
                                  const geo::CXCutParams* cuts = nullptr);

} // namespace exportrun
