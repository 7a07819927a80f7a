// Spaces on export: host zones (host type 17) and library-part objects of the space kind become IfcSpace with
// their number (Name), name (LongName), a swept or mapped "Body" and a bounding box, and a classification
// reference for the zone's category. The spaces are aggregated by their storey; a space record in the export
// context places each one for the space containment and the space boundaries that run after the storeys.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcSpace.h"
#include "foundation/CXString.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// The texts of one exported space.
struct SpaceTexts {
    CXString number;       // IfcSpace Name
    CXString name;         // IfcSpace LongName
    CXString categoryCode; // ItemReference of the classification reference
    CXString categoryName; // Name of the classification reference
};

// The texts of record i: a zone's number, name and category, or a space object's "number", "name" and
// "category" parameters ("NotDefined" each when missing, the code "0"). False for a zone on the usable-area
// layer and for a record that is neither a zone nor an object: nothing of it is exported.
bool ReadSpaceTexts(ElemTable& table, RecordIndex record, SpaceTexts& texts);

struct SpaceExportRequest {
    RecordIndex record{};
    const IfcAnyHandle* storey = nullptr;                   // the IfcBuildingStorey; placement parent
    IfcTypedAggregate<IfcObject_Hnd>* aggregated = nullptr; // the storey's aggregated objects; may be null
};

// 0 when an IfcSpace was written or an existing one left or moved; -1 when nothing was written (a usable-area
// zone, an element without geometry, or a geometry that could not be written, which is reported).
int16_t ExportSpace(CXIfcExporter& exporter, ElemTable& table, const SpaceExportRequest& request);

// Associates the space with the classification reference {code, name}: an equal reference of the model is
// reused through the relation that points to it, else a new reference and relation are made. False when the
// space was associated with nothing (also for an empty name or code, or an invalid space).
bool ExportSpaceClassification(const IfcSpace_Hnd& space, const CXString& code, const CXString& name,
                               CXIfcExporter& exporter);

} // namespace elements
