#include "elements/objects/BeamColumnExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcColumn.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "elements/ConverterTable.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/objects/ObjectClassification.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "export/ExportMaterials.h"
#include "export/ExportQuantities.h"
#include "foundation/Guid.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/SolidOperation.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "shell/ElemTable.h"

namespace elements {

namespace {

constexpr int32_t kElemColumn = 2;
constexpr int32_t kElemBeam = 3;
constexpr int32_t kElemObject = 6;
constexpr int32_t kNodeColumn = 115;
constexpr int32_t kNodeBeam = 116;
// How far a column may stand from an intersection of its storey's grid and still be placed on the grid.
constexpr double kColumnGridTolerance = 0.1;

enum class Geometry { None, Extruded, Brep };

// The two members differ only in these.
struct MemberKind {
    int32_t hostType;
    int32_t nodeType;
    bool (*isEntity)(const IfcAnyHandle&);
    IfcObject_Hnd (*create)(CXIfcExporter& exporter, const IfcGloballyUniqueId& id, const IfcLabel& name,
                            const IfcText& description, const IfcIdentifier& tag);
};

IfcObject_Hnd CreateBeam(CXIfcExporter& exporter, const IfcGloballyUniqueId& id, const IfcLabel& name,
                         const IfcText& description, const IfcIdentifier& tag) {
    return CreateIfcBeam(exporter.Factory(), id, exporter.GetOwnerHistory(), name, description, IfcLabel(),
                         IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), tag);
}

IfcObject_Hnd CreateColumn(CXIfcExporter& exporter, const IfcGloballyUniqueId& id, const IfcLabel& name,
                           const IfcText& description, const IfcIdentifier& tag) {
    return CreateIfcColumn(exporter.Factory(), id, exporter.GetOwnerHistory(), name, description, IfcLabel(),
                           IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), tag);
}

const MemberKind kBeam{kElemBeam, kNodeBeam, IsIfcBeam, CreateBeam};
const MemberKind kColumn{kElemColumn, kNodeColumn, IsIfcColumn, CreateColumn};

// The element's geometry: the extrusion of a native member, else the host's body of an object.
struct MemberGeometry {
    Geometry kind = Geometry::None;
    geo::CXExtruded extruded;
    geo::CXBrep body;
    geo::LocalTran localSystem;
    CXString name, description;
};

// Whether the solid element operations on record i change its body beyond what its extrusion carries: the
// extrusion takes the subtractions extruded upward or downward as clipping half-spaces, and a subtraction by an
// opening object goes out as that opening voiding the element; any other subtraction, an intersection or an
// addition would be lost, so such an element is written as the host's body.
bool ChangedBeyondItsExtrusion(ElemTable& table, int32_t i) {
    const ElemRecord* record = table.GetRecord(i);
    const hostkit::HostGuid* guid = table.GetGuid(i);
    if (!record || !guid)
        return false;
    geo::CXSolidOperation operations(&record->elem, *guid);
    operations.ReadRecords();
    for (int32_t k = 0; k < operations.GetCount(); ++k) {
        const int32_t kind = operations.GetRecordKind(k);
        if (kind == geo::kSolidIntersect || kind == geo::kSolidAdd)
            return true;
        if (kind != geo::kSolidSubtract)
            continue;
        ElemTable operatorTable(1);
        operatorTable.SetTypeId(0, kElemObject);
        operatorTable.SetGuid(0, operations.GetRecord(k).operatorGuid);
        if (!operatorTable.FetchElem(0) || operatorTable.GetTypeId(0) != kElemObject ||
            ClassifyLibraryObject(operatorTable, 0) != kind::kOpening)
            return true;
    }
    return false;
}

bool ReadGeometry(ElemTable& table, int32_t i, const MemberKind& member, MemberGeometry& g) {
    const int32_t type = table.GetTypeId(i);
    if (type == member.hostType && !ChangedBeyondItsExtrusion(table, i) && g.extruded.FromElement(table, i)) {
        g.kind = Geometry::Extruded;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (type != kElemObject && type != member.hostType)
        return false;
    if (type == kElemObject && ExtrudedOfLibPart(table, i, g.extruded)) {
        // A profiled-extrusion part goes out as the extrusion it describes.
        ReadNameAndDescriptionParams(table, i, g.name, g.description);
        g.kind = Geometry::Extruded;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    Vec3 origin, zAxis, xAxis;
    if (!table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr))
        return false;
    geo::TranMat34 planar;
    planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
    if (!g.body.FromElement(table, i, planar, true))
        return false;
    geo::LocalPlace place(origin, zAxis, xAxis);
    g.localSystem = geo::LocalTran(&place);
    g.kind = Geometry::Brep;
    if (type == kElemObject)
        ReadNameAndDescriptionParams(table, i, g.name, g.description);
    return true;
}

// How an existing instance matches: 2 same extrusion in the same place, 1 moved, 0 otherwise.
int32_t MatchExisting(const IfcProduct_Hnd& existing, const MemberGeometry& g) {
    if (g.kind != Geometry::Extruded)
        return 0;
    geo::CXProduct product(existing);
    IfcRepresentation_Hnd first;
    if (!product.GetShapeRepresentation(0, &first))
        return 0;
    IfcShapeRepresentation_Hnd shape = AsIfcShapeRepresentation(first);
    const IfcLabel type = shape.IsValid() ? shape.GetRepresentationType() : IfcLabel();
    const int32_t code = exportctx::RepresentationTypeCodeOf(type.IsSet() == kIfcTrue ? type.GetText() : nullptr);
    if (code != exportctx::kRepSweptSolid && code != exportctx::kRepClipping)
        return 0;
    geo::LocalTran placed;
    geo::GetProductLocalTran(placed, existing.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    geo::CXExtruded old;
    if (!geo::ReadIfc(old, first, placed, true))
        return 0;
    geo::CXExtruded mine(g.extruded);
    mine.PlaceProfiles();
    switch (mine.Compare(old, nullptr)) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

// The placement origin: the local system moved by the extrusion's start offset along its own z.
geo::LocalTran PlacementTran(const geo::LocalTran& system, const Vec3& offset) {
    geo::LocalTran moved = system;
    moved.origin = system.TransformPoint(offset);
    moved.Touch();
    return moved;
}

bool WriteRepresentation(CXIfcExporter& exporter, ElemTable& table, int32_t i, MemberGeometry& g,
                         IfcProduct_Hnd& product, Vec3& offset) {
    IfcTypedAggregate<IfcRepresentation_Hnd> list;
    Vec3 boxMin, boxMax;
    bool haveBox = false;
    if (g.kind == Geometry::Extruded) {
        IfcShapeRepresentation_Hnd body;
        const int32_t profile = g.extruded.GetProfileKind();
        const bool recognise = !(table.GetTypeId(i) == kElemBeam && profile != 8 && profile != 13);
        geo::LocalTran system;
        if (g.extruded.WriteBodyRep(exporter, recognise, body, system, offset) && body.IsValid()) {
            list.AddHandle(body);
            g.localSystem = system;
        }
        Vec3 size;
        if (g.extruded.GetBoundingBox(&boxMin, &size)) {
            boxMax = boxMin + size;
            // The box lies in object coordinates, which the placement moves by the start offset.
            boxMin = boxMin - offset;
            boxMax = boxMax - offset;
            haveBox = true;
        }
    } else {
        IfcShapeRepresentation_Hnd body;
        if (g.body.WriteIfcMapped(exporter, body, table.GetMemoItemCount(i) == 0, "Body") && body.IsValid())
            list.AddHandle(body);
        Vec3 worldMin, worldMax;
        if (g.body.GetBoundingBox(worldMin, worldMax)) {
            boxMin = worldMin;
            boxMax = worldMax;
            haveBox = true;
        }
    }
    if (haveBox) {
        IfcShapeRepresentation_Hnd box;
        geo::CXBBox().WriteIfcBoundingBox(box, exporter, boxMin, boxMax - boxMin);
        if (box.IsValid())
            list.AddHandle(box);
    }
    if (list.GetMemberCount() == 0)
        return false;
    product.SetRepresentation(exporter.CreateProductDefinitionShape(list));
    return true;
}

IfcGloballyUniqueId MemberGlobalId(ElemTable& table, int32_t i) {
    // A member keeps the GlobalId stored for it whatever the option of kept GlobalIds says.
    char stored[kGlobalIdSize + 8] = {};
    if (table.ReadUserDataHeader(i, stored, nullptr) && stored[0] != 0)
        return IfcGloballyUniqueId(stored);
    return IfcGloballyUniqueId(NewGlobalIdString().GetText());
}

int16_t ExportMember(CXIfcExporter& exporter, ElemTable& table, const MemberExportRequest& request,
                     const MemberKind& member) {
    const int32_t i = request.record;
    MemberGeometry g;
    if (!ReadGeometry(table, i, member, g))
        return kNotExported;

    IfcAnyHandle found = FindRegisteredObject(table, i, table.GetTypeId(i));
    IfcProduct_Hnd instance = member.isEntity(found) ? AsIfcProduct(found) : IfcProduct_Hnd();
    const int32_t match = instance.IsValid() ? MatchExisting(instance, g) : 0;
    const bool fresh = !instance.IsValid();
    if (fresh) {
        instance = AsIfcProduct(member.create(exporter, MemberGlobalId(table, i), IfcLabel(g.name.GetText()),
                                              IfcText(g.description.GetText()),
                                              IfcIdentifier(table.GuidText(i).GetText())));
        if (!instance.IsValid()) {
            ReportElementNotWritten(table, i, member.hostType == kElemBeam ? "IfcBeam" : "IfcColumn");
            return kNotExported;
        }
        if (request.containedElements)
            request.containedElements->AddHandle(instance);
        RegisterExportedElement(table, i, instance);
    }

    Vec3 offset;
    if (!instance.GetRepresentation().IsValid() || match == 0)
        WriteRepresentation(exporter, table, i, g, instance, offset);
    if (!instance.GetObjectPlacement().IsValid() || match != 2) {
        const IfcAnyHandle storey = request.storey ? *request.storey : IfcAnyHandle();
        const geo::LocalTran placed = PlacementTran(g.localSystem, offset);
        // A column standing on an intersection of its storey's grid is placed on the grid.
        IfcGridPlacement_Hnd onGrid;
        if (member.hostType == kElemColumn)
            if (GridPlacementMaker grid = Converters().GridPlacement())
                onGrid = grid(exporter, placed, kColumnGridTolerance);
        if (onGrid.IsValid())
            instance.SetObjectPlacement(onGrid);
        else
            instance.SetObjectPlacement(exporter.CreateElementPlacement(storey, placed, CXAnyHandle::lengthFactor));
    }

    if (fresh) {
        IfcMaterial_Hnd material =
            g.kind == Geometry::Extruded ? g.extruded.GetMaterial(exporter) : IfcMaterial_Hnd();
        if (material.IsValid())
            exportrun::ExportMaterialAssociation(exporter, instance, IfcMaterialSelect(material));
        else if (g.kind == Geometry::Brep)
            ExportElementMaterial(exporter, table, i, instance);
    }
    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, instance);
    exportrun::ExportQuantityClassification(exporter, table, i, instance);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, instance);
    BindTreeElementNode(exporter, member.nodeType, table, i, instance);
    return 0;
}

} // namespace

int16_t ExportBeam(CXIfcExporter& exporter, ElemTable& table, const MemberExportRequest& request) {
    return ExportMember(exporter, table, request, kBeam);
}

int16_t ExportColumn(CXIfcExporter& exporter, ElemTable& table, const MemberExportRequest& request) {
    return ExportMember(exporter, table, request, kColumn);
}

} // namespace elements
