// The export of host library-part objects and lamps by their object kind: a classified object goes to the
// exporter of its kind (this family's or another family's through the converter table), everything else
// becomes an IfcBuildingElementProxy. Objects of the opening kind are written in a second pass, after the
// elements they cut, as IfcOpeningElement voiding those elements.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcElement.h"
#include "elements/ObjectKind.h"
#include "services/Services.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// The answer of the kind's exporter (0 written); -1 for a kind that has no exporter.
int16_t ExportObjectByKind(ObjectKind objectKind, const services::ElementExportRequest& request);

// 0 when the object was handled (written, skipped or left as it was), -1 when the record is neither an object
// nor a lamp. The converter of host types 6 and 7 in the first pass.
int16_t ExportLibraryObject(const services::ElementExportRequest& request);

// 0 when an opening was written, -1 otherwise. The converter of objects in the second pass.
int16_t ExportOpeningObject(const services::ElementExportRequest& request);

// The registered IFC elements that record i's object subtracts from; true when there is one at least.
bool CollectOpeningTargets(ElemTable& table, RecordIndex record, IfcTypedAggregate<IfcElement_Hnd>& targets);

// One IfcRelVoidsElement per target for the opening written for record i.
void WriteOpeningVoids(ElemTable& table, RecordIndex record, const IfcTypedAggregate<IfcElement_Hnd>& targets,
                       CXIfcExporter& exporter);

// Whether the element was written as part of the site (the site export's list of the run).
bool SiteContains(CXIfcExporter& exporter, int32_t elemType, int32_t elemIndex);

} // namespace elements
