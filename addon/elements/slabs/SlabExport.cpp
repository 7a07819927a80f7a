/*
 * Turns a slab or roof record, or a library-part object classed as one, into an IfcSlab. Both
 * public functions run the same routine and differ by the SlabKind they pass. The record's
 * geometry is read into an ElementShape first, so a record without geometry leaves before any
 * entity is made. The routine then looks for a registered slab to update or creates one, and the
 * match between old and new extrusion decides whether body, placement and openings are written.
 * Properties, quantities, layer and the tree node follow for new and reused slabs alike.
 */
#include "elements/slabs/SlabExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayerSetUsage.h"
#include "binding/generated/entities/IfcMaterialList.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcSlab.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/ElementShape.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/slabs/SlabConstants.h"
#include "elements/slabs/SlabLibPartExtrusion.h"
#include "export/ExportMaterials.h"
#include "export/ExportQuantities.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "libparts/CXRootConversion.h"
#include "libparts/IfcRootTypeParams.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "shell/ElemTable.h"

namespace elements {

namespace {

using namespace slabs;

// The two exporters differ only in these.
struct SlabKind {
    // Besides library-part objects, the one record type this exporter accepts.
    int32_t hostType;
    // Written to a new slab and also required of a registered one before it is reused.
    int32_t predefinedType;
    const char* entityName;
};

const SlabKind kFloor{kElemSlab, kSlabFloor, "IfcSlab"};
const SlabKind kRoof{kElemRoof, kSlabRoof, "IfcSlab"};

// Tries the sources from most to least specific: the host element's own extrusion, the extrusion
// of a library part, then the host's body. A failed extrusion falls through to the body, while a
// foreign type is refused: a roof (9) read with kFloor is neither 6 nor 8.
bool ReadSlabGeometry(ElemTable& table, RecordIndex i, const SlabKind& slab, ElementShape& g) {
    // Set before either extrusion reader runs, as both fill this same object.
    g.extruded.SetSlabMode(true);
    const int32_t type = table.GetTypeId(i);
    if (type == slab.hostType && g.extruded.FromElement(table, i)) {
        g.kind = ShapeKind::Extrusion;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (type == kElemObject && ReadLibPartExtrusion(table, i, g.extruded)) {
        ReadNameAndDescriptionParams(table, i, g.name, g.description);
        g.kind = ShapeKind::Extrusion;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (type != kElemObject && type != slab.hostType)
        return false;
    return ReadHostBody(table, i, g);
}

// The reused instance of the element: an IfcSlab of the exporter's PredefinedType registered for its GUID.
IfcSlab_Hnd FindReusedSlab(ElemTable& table, RecordIndex i, const SlabKind& slab) {
    // Looked up under the record's own type, so an object classed as a floor slab is sought as 6,
    // not 8.
    IfcSlab_Hnd found = AsIfcSlab(FindRegisteredObject(table, i, table.GetTypeId(i)));
    if (!found.IsValid())
        return IfcSlab_Hnd();
    // An unset PredefinedType counts as no match. A slab registered as ROOF (1) is likewise not
    // reused by the floor exporter (0), which then creates a new one.
    const IfcSlabTypeEnum predefined = found.GetPredefinedType();
    return predefined.IsSet() && predefined.GetValue() == slab.predefinedType ? found : IfcSlab_Hnd();
}

// Writes at most one material association.
void WriteSlabMaterial(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const ElementShape& g,
                       const IfcSlab_Hnd& slab) {
    if (g.kind == ShapeKind::Extrusion) {
        IfcMaterialLayerSetUsage_Hnd usage = g.extruded.WriteIfcSlabMaterial(exporter);
        if (usage.IsValid())
            exportrun::ExportMaterialAssociation(exporter, slab, IfcMaterialSelect(usage));
        // An extrusion ends here even without a valid layer usage; it does not fall back to the
        // single material or the list.
        return;
    }
    IfcMaterial_Hnd material = exportrun::ExportIfcMaterial(exporter, table, i);
    if (material.IsValid()) {
        exportrun::ExportMaterialAssociation(exporter, slab, IfcMaterialSelect(material));
        return;
    }
    // Reached when the element gave no single material.
    IfcMaterialList_Hnd list = exportrun::ExportIfcMaterialListOfElement(exporter, table, i);
    if (list.IsValid())
        exportrun::ExportMaterialAssociation(exporter, slab, IfcMaterialSelect(list));
}

int16_t ExportSlabOfKind(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request,
                         const SlabKind& kind) {
    const RecordIndex i = request.record;
    if (!table.Contains(i))
        return kNotExported;
    ElementShape g;
    if (!ReadSlabGeometry(table, i, kind, g))
        return kNotExported;

    IfcSlab_Hnd slab = FindReusedSlab(table, i, kind);
    const bool fresh = !slab.IsValid();
    // A new slab counts as Different, so body, placement and an extrusion's openings are written
    // for it.
    const ExtrusionMatch match = fresh ? ExtrusionMatch::Different : MatchReusedExtrusion(slab, g);
    if (fresh) {
        // Representation and placement start empty and are set below, once the body has been
        // written.
        slab = CreateIfcSlab(exporter.Factory(), StoredOrNewGlobalId(table, i), exporter.GetOwnerHistory(),
                             IfcLabel(g.name.GetText()), IfcText(g.description.GetText()), IfcLabel(),
                             IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(),
                             IfcIdentifier(table.GuidText(i).GetText()), IfcSlabTypeEnum(kind.predefinedType));
        if (!slab.IsValid()) {
            ReportElementNotWritten(table, i, kind.entityName);
            return kNotExported;
        }
        // A reused slab is not added to the aggregate here, which avoids listing it twice.
        if (request.containedElements)
            request.containedElements->AddHandle(slab);
        RegisterExportedElement(table, i, slab);
    }

    Vec3 offset;
    // Must run before the placement is made, because PlacementTran takes the offset filled in
    // here.
    if (!slab.GetRepresentation().IsValid() || match == ExtrusionMatch::Different)
        WriteBodyAndBox(exporter, table, i, g, true, slab, offset);
    if (!slab.GetObjectPlacement().IsValid() || match != ExtrusionMatch::SamePlace) {
        // Without a storey the placement gets an empty handle as its parent.
        const IfcAnyHandle storey = request.storey ? *request.storey : IfcAnyHandle();
        slab.SetObjectPlacement(
            exporter.CreateElementPlacement(storey, PlacementTran(g.localSystem, offset), CXAnyHandle::lengthFactor));
    }
    // Skipped when a reused extrusion matches, so its openings are not written a second time.
    if (match == ExtrusionMatch::Different && g.kind == ShapeKind::Extrusion)
        g.extruded.WriteIfcHoleOpenings(exporter, AsIfcElement(slab));
    // A reused slab gets no further material association.
    if (fresh)
        WriteSlabMaterial(exporter, table, i, g, slab);
    // A library-part object (6) meets neither condition and is not prepared as a slab or roof.
    if (table.GetTypeId(i) == kElemSlab && kind.hostType == kElemSlab)
        table.PrepareSlab(i);
    else if (table.GetTypeId(i) == kElemRoof && kind.hostType == kElemRoof)
        table.PrepareRoof(i);

    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, slab);
    if (libparts::CXRootConversion* conversion = exporter.GetRootConversion()) {
        IfcAnyHandle entity = slab;
        libparts::IfcRootTypeParams::WriteForElement(*conversion, table, i, entity);
    }
    exportrun::ExportQuantityClassification(exporter, table, i, slab);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, slab);
    BindTreeElementNode(exporter, kNodeSlab, table, i, slab);
    return 0;
}

} // namespace

// Takes records of type 8 or 6; others give kNotExported.
int16_t ExportFloorSlab(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request) {
    return ExportSlabOfKind(exporter, table, request, kFloor);
}

// Takes records of type 9 or 6; others give kNotExported.
int16_t ExportRoofAsSlab(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request) {
    return ExportSlabOfKind(exporter, table, request, kRoof);
}

} // namespace elements
