#include "elements/objects/BeamColumnExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcColumn.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "elements/ConverterTable.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/ElementShape.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/objects/ObjectClassification.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "export/ExportMaterials.h"
#include "export/ExportQuantities.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/ProfileKinds.h"
#include "geometry/SolidOperation.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "libparts/IfcRootTypeParams.h"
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

// Whether the solid element operations on record i change its body beyond what its extrusion carries: the
// extrusion takes the subtractions extruded upward or downward as clipping half-spaces, and a subtraction by an
// opening object goes out as that opening voiding the element; any other subtraction, an intersection or an
// addition would be lost, so such an element is written as the host's body.
bool ChangedBeyondItsExtrusion(ElemTable& table, RecordIndex i) {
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
        operatorTable.SetTypeId(kFirstRecord, kElemObject);
        operatorTable.SetGuid(kFirstRecord, operations.GetRecord(k).operatorGuid);
        if (!operatorTable.FetchElem(kFirstRecord) || operatorTable.GetTypeId(kFirstRecord) != kElemObject ||
            ClassifyLibraryObject(operatorTable, kFirstRecord) != kind::kOpening)
            return true;
    }
    return false;
}

// The element's shape: the extrusion of a native member, else the host's body of an object.
bool ReadGeometry(ElemTable& table, RecordIndex i, const MemberKind& member, ElementShape& g) {
    const int32_t type = table.GetTypeId(i);
    if (type == member.hostType && !ChangedBeyondItsExtrusion(table, i) && g.extruded.FromElement(table, i)) {
        g.kind = ShapeKind::Extrusion;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (type != kElemObject && type != member.hostType)
        return false;
    if (type == kElemObject && ExtrudedOfLibPart(table, i, g.extruded)) {
        // A profiled-extrusion part goes out as the extrusion it describes.
        ReadNameAndDescriptionParams(table, i, g.name, g.description);
        g.kind = ShapeKind::Extrusion;
        g.localSystem = g.extruded.GetLocalTran();
        return true;
    }
    if (!ReadHostBody(table, i, g))
        return false;
    if (type == kElemObject)
        ReadNameAndDescriptionParams(table, i, g.name, g.description);
    return true;
}

int16_t ExportMember(CXIfcExporter& exporter, ElemTable& table, const MemberExportRequest& request,
                     const MemberKind& member) {
    const RecordIndex i = request.record;
    ElementShape g;
    if (!ReadGeometry(table, i, member, g))
        return kNotExported;

    IfcAnyHandle found = FindRegisteredObject(table, i, table.GetTypeId(i));
    IfcProduct_Hnd instance = member.isEntity(found) ? AsIfcProduct(found) : IfcProduct_Hnd();
    const ExtrusionMatch match =
        instance.IsValid() ? MatchReusedExtrusion(instance, g) : ExtrusionMatch::Different;
    const bool fresh = !instance.IsValid();
    if (fresh) {
        instance = AsIfcProduct(member.create(exporter, StoredOrNewGlobalId(table, i), IfcLabel(g.name.GetText()),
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
    if (!instance.GetRepresentation().IsValid() || match == ExtrusionMatch::Different) {
        // A beam's profile is written as a parametric one only when it is a circle or a rectangle.
        const int32_t profile = g.extruded.GetProfileKind();
        const bool recognise = !(table.GetTypeId(i) == kElemBeam && profile != geo::kProfileCircle &&
                                 profile != geo::kProfileRectangle);
        WriteBodyAndBox(exporter, table, i, g, recognise, instance, offset);
    }
    if (!instance.GetObjectPlacement().IsValid() || match != ExtrusionMatch::SamePlace) {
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
            g.kind == ShapeKind::Extrusion ? g.extruded.GetMaterial(exporter) : IfcMaterial_Hnd();
        if (material.IsValid())
            exportrun::ExportMaterialAssociation(exporter, instance, IfcMaterialSelect(material));
        else if (g.kind == ShapeKind::Body)
            ExportElementMaterial(exporter, table, i, instance);
    }
    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, instance);
    // An object of a part generated for an imported member gives back the member's IFC texts.
    if (libparts::CXRootConversion* conversion = exporter.GetRootConversion()) {
        IfcAnyHandle entity = instance;
        libparts::IfcRootTypeParams::WriteForElement(*conversion, table, i, entity);
    }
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
