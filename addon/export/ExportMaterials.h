// The material side of exported elements: one IfcMaterial per host fill within a run (the export material
// cache), material lists of composites, layer sets with their usage, and the association of an element with its
// material. Lengths are host metres; the caller passes the run's length scale.
#pragma once

#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayerSetUsage.h"
#include "binding/generated/entities/IfcMaterialList.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/ifc/CXIfcExporter.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

// A record of the export material cache (and of the import's list of material names).
struct CXMaterialName {
    CXString name;
    int16_t fillIndex = 0;
    IfcMaterial_Hnd material;
};

namespace exportrun {

// The run's cache: created (replacing one left over) at the start, deleted at every end.
bool BeginMaterialCache();
void EndMaterialCache();
bool HasMaterialCache();

IfcMaterial_Hnd ExportIfcMaterialForFill(CXIfcExporter& context, int16_t fillIndex, const char* name);
IfcMaterial_Hnd MaterialByFillIndex(CXIfcExporter& context, int16_t fillIndex);
IfcMaterial_Hnd ExportIfcMaterial(CXIfcExporter& context, ElemTable& table, RecordIndex record);
IfcMaterialList_Hnd ExportIfcMaterialListOfIndices(CXIfcExporter& context, const CXPagedArray<int16_t>& fills,
                                                   int32_t* created);
// The composite comes as elements hold it, negated (ElemTable::GetCompositeOrFill); 0 or more writes nothing.
IfcMaterialList_Hnd ExportIfcMaterialList(CXIfcExporter& context, int16_t compositeIndex, int32_t* created);
IfcMaterialList_Hnd ExportIfcMaterialListOfElement(CXIfcExporter& context, ElemTable& table, RecordIndex record);
IfcMaterialLayerSetUsage_Hnd LayerSetUsage(CXIfcExporter& context, int16_t materialIndex, double thickness,
                                           double offset, int32_t direction, uint8_t positiveSense,
                                           double lengthScale, int32_t* kind);
// One IfcRelAssociatesMaterial for the element; false when the select holds no usable material.
bool ExportMaterialAssociation(CXIfcExporter& context, const IfcAnyHandle& element, const IfcMaterialSelect& material);

// The run's material services, installed into its context.
class RunMaterialServices : public ExportMaterialServices {
public:
    IfcMaterial_Hnd MaterialByIndex(CXIfcExporter& context, int16_t fillIndex) override {
        return MaterialByFillIndex(context, fillIndex);
    }
    IfcMaterialLayerSetUsage_Hnd LayerSetUsage(CXIfcExporter& context, int16_t materialIndex, double thickness,
                                               double offset, int32_t direction, uint8_t positiveSense,
                                               double lengthScale, int32_t* kind) override {
        return exportrun::LayerSetUsage(context, materialIndex, thickness, offset, direction, positiveSense,
                                        lengthScale, kind);
    }
};

} // namespace exportrun
