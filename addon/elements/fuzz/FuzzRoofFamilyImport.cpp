// libFuzzer target of the importers of railings, ramps, roofs, stairs, their flights, coverings and curtain walls
// (the object-part road, the railing's generic script parts and fixed extruded parts, the containers' parts):
// any bytes that the data manager reads as an IFC 2x2 model are handed, instance by instance, to the importer of
// each entity, then the covering relations of the model to their importer. Every importer comes back.
#include "ElementImportFuzz.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "elements/roofs/RoofFamily.h"

namespace {

void ImportEverything(SdaiModel model, CXIfcImporter& importer) {
    elementfuzz::ImportEach(model, importer,
                            {
                                {"IfcRailing", elements::ImportRailing},
                                {"IfcRamp", elements::ImportRamp},
                                {"IfcRampFlight", elements::ImportRampFlight},
                                {"IfcRoof", elements::ImportRoof},
                                {"IfcStair", elements::ImportStair},
                                {"IfcStairFlight", elements::ImportStairFlight},
                                {"IfcCovering", elements::ImportIfcCovering},
                                {"IfcCurtainWall", elements::ImportIfcCurtainWall},
                            });
    IfcTypedAggregate<IfcRelCoversBldgElements_Hnd> relations(true);
    for (SdaiInstance id : elementfuzz::Extent(model, "IfcRelCoversBldgElements"))
        relations.AddHandle(IfcAnyHandle(id));
    elements::ImportCoveringRelations(relations);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return elementfuzz::RunOnInput(data, size, "roofs", ImportEverything);
}
