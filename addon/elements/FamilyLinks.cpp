// The hooks by which one element family reaches the converters of another beside it: the opening elements that
// void an imported slab, roof, beam or column are converted by the wall family's opening import. The families
// do not include each other; the element layer above them connects them once, while the converter table fills.
#include "elements/ConverterTable.h"

#include "binding/generated/entities/IfcElement.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/roofs/RoofFamily.h"
#include "elements/slabs/SlabOpeningHooks.h"
#include "elements/walls/WallOpeningImport.h"

namespace elements {

namespace {

// The roof family hands over the IFC object it imported.
void ImportRoofOpenings(CXIfcImporter& importer, const IfcAnyHandle& element, int32_t elemType,
                        const GUID& hostGuid) {
    const IfcElement_Hnd asElement = AsIfcElement(element);
    if (asElement.IsValid())
        walls::ImportRecess(elemType, &hostGuid, importer, asElement, false);
}

} // namespace

void LinkFamilies() {
    SlabOpeningImporters slabOpenings;
    slabOpenings.importRecess = &walls::ImportRecess;
    slabOpenings.importRecessRect = &walls::ImportRecessRect;
    slabOpenings.importRecessPoly = &walls::ImportRecessPoly;
    slabOpenings.importOpeningElement = &walls::ImportOpeningElement;
    SetSlabOpeningImporters(slabOpenings);
    SetRoofOpeningImport(&ImportRoofOpenings);
    SetElementRecessImport(&walls::ImportRecess);
}

} // namespace elements
