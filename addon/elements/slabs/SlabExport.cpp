#include "elements/slabs/SlabExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayerSetUsage.h"
#include "binding/generated/entities/IfcMaterialList.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcSlab.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/slabs/SlabConstants.h"
#include "elements/slabs/SlabLibPartExtrusion.h"
#include "export/ExportMaterials.h"
#include "export/ExportQuantities.h"
#include "foundation/Guid.h"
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

// What the element is written from (the representation-type codes of the "Body" it gives).
enum class SlabGeometryKind : int32_t {
    Extrusion = exportctx::kRepSweptSolid,
    Brep = exportctx::kRepBrep,
    None = exportctx::kRepNotDefined,
};

// How the element's extrusion compares with that of the instance reused for it.
enum class ExtrusionMatch { SamePlace, Moved, Different };

// The two exporters differ only in these.
struct SlabKind {
    int32_t hostType;
    int32_t predefinedType;
    const char* entityName;
};

const SlabKind kFloor{kElemSlab, kSlabFloor, "IfcSlab"};
const SlabKind kRoof{kElemRoof, kSlabRoof, "IfcSlab"};

struct SlabGeometry {
    SlabGeometryKind kind = SlabGeometryKind::None;
    geo::CXExtruded extruded;
    geo::CXBrep body;
    geo::LocalTran localSystem;
    CXString name, description;
};

bool ReadSlabGeometry(ElemTable& table, int32_t i, const SlabKind& slab, SlabGeometry& g) {
    g.extruded.SetSlabMode(true);
    const int32_t type = table.GetTypeId(i);
    if (type == slab.hostType && g.extruded.FromElement(table, i)) {
        g.kind = SlabGeometryKind::Extrusion;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (type == kElemObject && ReadLibPartExtrusion(table, i, g.extruded)) {
        ReadNameAndDescriptionParams(table, i, g.name, g.description);
        g.kind = SlabGeometryKind::Extrusion;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (type != kElemObject && type != slab.hostType)
        return false;
    Vec3 origin, zAxis, xAxis;
    if (!table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr))
        return false;
    geo::TranMat34 planar;
    planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
    if (!g.body.FromElement(table, i, planar, true))
        return false;
    geo::LocalPlace place(origin, zAxis, xAxis);
    g.localSystem = geo::LocalTran(&place);
    g.kind = SlabGeometryKind::Brep;
    return true;
}

// The reused instance of the element: an IfcSlab of the exporter's PredefinedType registered for its GUID.
IfcSlab_Hnd FindReusedSlab(ElemTable& table, int32_t i, const SlabKind& slab) {
    IfcSlab_Hnd found = AsIfcSlab(FindRegisteredObject(table, i, table.GetTypeId(i)));
    if (!found.IsValid())
        return IfcSlab_Hnd();
    const IfcSlabTypeEnum predefined = found.GetPredefinedType();
    return predefined.IsSet() && predefined.GetValue() == slab.predefinedType ? found : IfcSlab_Hnd();
}

ExtrusionMatch MatchReusedSlab(const IfcSlab_Hnd& existing, const SlabGeometry& g) {
    if (g.kind != SlabGeometryKind::Extrusion)
        return ExtrusionMatch::Different;
    geo::CXProduct product(existing);
    IfcRepresentation_Hnd first;
    if (!product.GetShapeRepresentation(0, &first))
        return ExtrusionMatch::Different;
    IfcShapeRepresentation_Hnd shape = AsIfcShapeRepresentation(first);
    const IfcLabel type = shape.IsValid() ? shape.GetRepresentationType() : IfcLabel();
    const int32_t code = exportctx::RepresentationTypeCodeOf(type.IsSet() == kIfcTrue ? type.GetText() : nullptr);
    if (code != exportctx::kRepSweptSolid && code != exportctx::kRepClipping)
        return ExtrusionMatch::Different;
    geo::LocalTran placed;
    geo::GetProductLocalTran(placed, existing.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    geo::CXExtruded old;
    if (!geo::ReadIfc(old, first, placed, true))
        return ExtrusionMatch::Different;
    geo::CXExtruded mine(g.extruded);
    mine.PlaceProfiles();
    switch (mine.Compare(old, nullptr)) {
    case 1: return ExtrusionMatch::SamePlace;
    case 2: return ExtrusionMatch::Moved;
    default: return ExtrusionMatch::Different;
    }
}

// The placement origin: the local system moved by the extrusion's start offset along its own z.
geo::LocalTran PlacementTran(const geo::LocalTran& system, const Vec3& offset) {
    geo::LocalTran moved = system;
    moved.origin = system.TransformPoint(offset);
    moved.Touch();
    return moved;
}

bool WriteSlabRepresentation(CXIfcExporter& exporter, ElemTable& table, int32_t i, SlabGeometry& g,
                             IfcSlab_Hnd& slab, Vec3& offset) {
    IfcTypedAggregate<IfcRepresentation_Hnd> list;
    Vec3 boxMin, boxMax;
    bool haveBox = false;
    if (g.kind == SlabGeometryKind::Extrusion) {
        IfcShapeRepresentation_Hnd body;
        geo::LocalTran system;
        if (g.extruded.WriteBodyRep(exporter, true, body, system, offset) && body.IsValid()) {
            list.AddHandle(body);
            g.localSystem = system;
        }
        Vec3 size;
        if (g.extruded.GetBoundingBox(&boxMin, &size)) {
            // The box lies in object coordinates, which the placement moves by the start offset.
            boxMax = boxMin + size - offset;
            boxMin = boxMin - offset;
            haveBox = true;
        }
    } else {
        IfcShapeRepresentation_Hnd body;
        if (g.body.WriteIfcMapped(exporter, body, table.GetMemoItemCount(i) == 0, "Body") && body.IsValid())
            list.AddHandle(body);
        haveBox = g.body.GetBoundingBox(boxMin, boxMax);
    }
    if (haveBox) {
        IfcShapeRepresentation_Hnd box;
        geo::CXBBox().WriteIfcBoundingBox(box, exporter, boxMin, boxMax - boxMin);
        if (box.IsValid())
            list.AddHandle(box);
    }
    if (list.GetMemberCount() == 0)
        return false;
    slab.SetRepresentation(exporter.CreateProductDefinitionShape(list));
    return true;
}

IfcGloballyUniqueId SlabGlobalId(ElemTable& table, int32_t i) {
    // A slab keeps the GlobalId stored for it in its add-on data.
    char stored[kGlobalIdSize + 8] = {};
    if (table.ReadUserDataHeader(i, stored, nullptr) && stored[0] != 0)
        return IfcGloballyUniqueId(stored);
    return IfcGloballyUniqueId(NewGlobalIdString().GetText());
}

void WriteSlabMaterial(CXIfcExporter& exporter, ElemTable& table, int32_t i, const SlabGeometry& g,
                       const IfcSlab_Hnd& slab) {
    if (g.kind == SlabGeometryKind::Extrusion) {
        IfcMaterialLayerSetUsage_Hnd usage = g.extruded.WriteIfcSlabMaterial(exporter);
        if (usage.IsValid())
            exportrun::ExportMaterialAssociation(exporter, slab, IfcMaterialSelect(usage));
        return;
    }
    IfcMaterial_Hnd material = exportrun::ExportIfcMaterial(exporter, table, i);
    if (material.IsValid()) {
        exportrun::ExportMaterialAssociation(exporter, slab, IfcMaterialSelect(material));
        return;
    }
    IfcMaterialList_Hnd list = exportrun::ExportIfcMaterialListOfElement(exporter, table, i);
    if (list.IsValid())
        exportrun::ExportMaterialAssociation(exporter, slab, IfcMaterialSelect(list));
}

int16_t ExportSlabOfKind(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request,
                         const SlabKind& kind) {
    const int32_t i = request.record;
    if (i < 0 || i >= table.Count())
        return kNotExported;
    SlabGeometry g;
    if (!ReadSlabGeometry(table, i, kind, g))
        return kNotExported;

    IfcSlab_Hnd slab = FindReusedSlab(table, i, kind);
    const bool fresh = !slab.IsValid();
    const ExtrusionMatch match = fresh ? ExtrusionMatch::Different : MatchReusedSlab(slab, g);
    if (fresh) {
        slab = CreateIfcSlab(exporter.Factory(), SlabGlobalId(table, i), exporter.GetOwnerHistory(),
                             IfcLabel(g.name.GetText()), IfcText(g.description.GetText()), IfcLabel(),
                             IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(),
                             IfcIdentifier(table.GuidText(i).GetText()), IfcSlabTypeEnum(kind.predefinedType));
        if (!slab.IsValid()) {
            ReportElementNotWritten(table, i, kind.entityName);
            return kNotExported;
        }
        if (request.containedElements)
            request.containedElements->AddHandle(slab);
        RegisterExportedElement(table, i, slab);
    }

    Vec3 offset;
    if (!slab.GetRepresentation().IsValid() || match == ExtrusionMatch::Different)
        WriteSlabRepresentation(exporter, table, i, g, slab, offset);
    if (!slab.GetObjectPlacement().IsValid() || match != ExtrusionMatch::SamePlace) {
        const IfcAnyHandle storey = request.storey ? *request.storey : IfcAnyHandle();
        slab.SetObjectPlacement(
            exporter.CreateElementPlacement(storey, PlacementTran(g.localSystem, offset), CXAnyHandle::lengthFactor));
    }
    if (match == ExtrusionMatch::Different && g.kind == SlabGeometryKind::Extrusion)
        g.extruded.WriteIfcHoleOpenings(exporter, AsIfcElement(slab));
    if (fresh)
        WriteSlabMaterial(exporter, table, i, g, slab);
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

int16_t ExportFloorSlab(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request) {
    return ExportSlabOfKind(exporter, table, request, kFloor);
}

int16_t ExportRoofAsSlab(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request) {
    return ExportSlabOfKind(exporter, table, request, kRoof);
}

} // namespace elements
