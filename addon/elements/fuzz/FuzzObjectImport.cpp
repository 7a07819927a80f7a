// libFuzzer target of the element importers of objects, proxies, beams and columns: any bytes that the data
// manager reads as an IFC 2x2 model are handed, instance by instance, to the importer of each entity and to the
// common property sets. Every importer comes back (it makes host elements or nothing) and the classification
// of what it made stays within the object kinds.
#include "ElementImportFuzz.h"

#include "elements/objects/MemberImport.h"
#include "elements/objects/ObjectImport.h"

namespace {

void ImportEverything(SdaiModel model, CXIfcImporter& importer) {
    elementfuzz::ImportEach(model, importer,
                            {
                                {"IfcBeam", elements::ImportIfcBeam},
                                {"IfcColumn", elements::ImportIfcColumn},
                                {"IfcProxy", elements::ImportProxy},
                                {"IfcBuildingElementProxy", elements::ImportBuildingElementProxy},
                                {"IfcDistributionElement", elements::ImportIfcDistributionElement},
                                {"IfcFurnishingElement", elements::ImportIfcFurniture},
                                {"IfcMember", elements::ImportIfcStructuralElement},
                                {"IfcPlate", elements::ImportIfcStructuralElement},
                            });
    for (SdaiInstance id : elementfuzz::Extent(model, "IfcRoot"))
        elements::ReportUnhandledEntity(IfcAnyHandle(id));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return elementfuzz::RunOnInput(data, size, "elements", ImportEverything);
}
