/*
 * Turns library-part objects and lamps into IFC entities in two passes. ExportLibraryObject serves
 * the first: it classifies the record, hands it to the exporter of its kind and, where there is
 * none or it answers nonzero, converts the body itself and writes a root-type entity or a proxy,
 * then attaches properties, material and tree node. ExportOpeningObject serves the second and
 * needs the first to be over, because it finds the elements to cut in the GUID registry. In both,
 * 0 means that the record needs no further converter.
 */
#include "elements/objects/ObjectKindExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcProxy.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "elements/ConverterTable.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/objects/ObjectClassification.h"
#include "foundation/Guid.h"
#include "geometry/CXBrep.h"
#include "geometry/SolidOperation.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ProductIfc.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <cstring>

namespace elements {

// The existing-proxy comparison of the generic export: 1 in place, 2 moved (relocated), 0 otherwise.
int32_t CompareWithExistingProxy(CXIfcExporter& exporter, const IfcAnyHandle& existing, const geo::CXBrep& body);

namespace {

constexpr int32_t kElemObject = 6;
constexpr int32_t kElemLamp = 7;
constexpr int32_t kLibPartNameSize = 256; // 255 characters of a library-part name
constexpr const char* kNoName = "NoName";

// ExportLibraryObject answers 0 for these kinds without writing them, so they never fall through
// to a proxy. The opening kind is among them because ExportOpeningObject writes it once its
// targets exist.
bool SkippedKind(ObjectKind k) {
    switch (k) {
    case kind::kDoor: case kind::kDoorEmptyHole: case kind::kDoorOther: case kind::kWindow:
    case kind::kWindowEmptyHole: case kind::kWindowOther: case kind::kOpening: case kind::kDesignGrid:
        return true;
    default:
        return false;
    }
}

// Kinds before whose export the element record of the run is begun.
bool BeginsElementRecord(ObjectKind k) {
    // The second half is a range test, so it depends on the order of the kind values: a kind
    // inserted between kDistributionControl and kFlowTerminal is included without a change here.
    return k == kind::kFurniture || k == kind::kFurnishingElement ||
           (k >= kind::kDistributionControl && k <= kind::kFlowTerminal);
}

// The proxy of an object without exporter: the IfcBuildingElementProxy with the body written for it.
IfcObject_Hnd WriteProxy(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const IfcGloballyUniqueId& id,
                        const IfcObjectPlacement_Hnd& placement, const IfcProductDefinitionShape_Hnd& shape) {
    char partName[kLibPartNameSize] = {};
    // The part name serves as both Name and ObjectType. Without one, or with an empty one, Name
    // becomes "NoName" and ObjectType stays unset, while the Tag still carries the GUID text that
    // identifies the object.
    const bool named = table.GetLibPartName(i, partName, kLibPartNameSize) && partName[0];
    IfcObject_Hnd proxy;
    NewIfcBuildingElementProxy(proxy, exporter, id, exporter.GetOwnerHistory(),
                               IfcLabel(named ? partName : kNoName), IfcText(), named ? IfcLabel(partName) : IfcLabel(),
                               placement, shape, IfcIdentifier(table.GuidText(i).GetText()));
    return proxy;
}

} // namespace

// A linear search in which type and index must both match: an entry of type 6 with index 12 does
// not answer for a lamp with index 12.
bool SiteContains(CXIfcExporter& exporter, int32_t elemType, int32_t elemIndex) {
    const CXElemList& list = exporter.SiteElems().elems;
    for (int32_t k = 0; k < list.GetCount(); ++k) {
        const CXElem& e = list.At(k);
        if (e.typeId == elemType && e.elemIndex == elemIndex)
            return true;
    }
    return false;
}

int16_t ExportObjectByKind(ObjectKind objectKind, const services::ElementExportRequest& request) {
    ElementExporter exporter = Converters().KindExporter(objectKind);
    // A kind without exporter gives the same nonzero answer as a request without context or table.
    // ExportLibraryObject takes it as the sign to go on to its own conversion.
    if (!exporter || !request.context || !request.table)
        return kNotExported;
    // The element record has to be begun before the exporter runs, since the exporter is what
    // writes during it.
    if (BeginsElementRecord(objectKind))
        request.context->BeginElementRecord(*request.table, request.record);
    return int16_t(exporter(request));
}

int16_t ExportLibraryObject(const services::ElementExportRequest& request) {
    if (!request.context || !request.table)
        return kNotExported;
    CXIfcExporter& exporter = *request.context;
    ElemTable& table = *request.table;
    const RecordIndex i = request.record;
    const int32_t type = table.GetTypeId(i);
    if (type != kElemObject && type != kElemLamp)
        return kNotExported;
    // An element already written with the site counts as handled; going on would write it a second
    // time.
    if (SiteContains(exporter, type, table.GetElemIndex(i)))
        return 0;

    Vec3 origin, zAxis, xAxis;
    geo::TranMat34 planar;
    planar.SetIdentity();
    // Only the origin and the turn about the vertical enter planar; a tilt of zAxis does not. An x
    // axis of (0, 1, 0) gives atan2(1, 0), a quarter turn. If the record yields no axes, the
    // identity stays.
    if (table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr))
        planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));

    const ObjectKind objectKind = ClassifyLibraryObject(table, i);
    if (SkippedKind(objectKind))
        return 0;
    // Only an answer of 0 ends the export here. A kind whose exporter is absent or fails goes on
    // to the general conversion below, keeping its objectKind.
    if (objectKind != kind::kNone && ExportObjectByKind(objectKind, request) == 0)
        return 0;

    IfcAnyHandle existing = FindRegisteredObject(table, i, type);
    // A miss under the record's own type is followed by a lookup under the lamp type, so an object
    // that was registered as a lamp is still found.
    if (!existing.IsValid())
        existing = FindRegisteredObject(table, i, kElemLamp);

    IfcProductDefinitionShape_Hnd shape;
    IfcObjectPlacement_Hnd placement;
    bool leaveExisting = false;
    geo::CXBrep body;
    const IfcObjectPlacement_Hnd storeyPlacement =
        request.storey ? StoreyPlacementOf(*request.storey) : IfcObjectPlacement_Hnd();
    if (body.FromElement(table, i, planar, true)) {
        if (existing.IsValid()) {
            // A nonzero comparison means that the existing entity already stands for this body, in
            // place or relocated, so nothing more is written. On 0 the entity is kept too, but
            // properties, material and tree node are still attached to it below.
            if (CompareWithExistingProxy(exporter, existing, body) != 0)
                return 0;
            leaveExisting = true;
        }
        IfcTypedAggregate<IfcRepresentation_Hnd> list;
        // An unclassified object gets its "Body" representation only with option flag 29 set. The
        // bounding-box step below runs either way, so such an object can still end up with a
        // shape.
        if (objectKind != kind::kNone || CXIfcOptions::GetFlag29()) {
            IfcShapeRepresentation_Hnd bodyRep;
            if (body.WriteIfcMapped(exporter, bodyRep, table.GetMemoItemCount(i) == 0, "Body") && bodyRep.IsValid())
                list.AddHandle(bodyRep);
        }
        AppendBoundingBoxRepresentation(exporter, body, list);
        // Shape and placement are made only when there is a representation to carry. Otherwise
        // shape stays invalid, which is what keeps the writing step below from creating an entity.
        if (list.GetMemberCount() > 0) {
            shape = exporter.CreateProductDefinitionShape(list);
            placement = body.WritePlacement(storeyPlacement, exporter);
        } else if (!existing.IsValid()) {
            ReportElementBodyWithoutFaces(table, i, false);
        }
    } else if (!existing.IsValid()) {
        ReportElementWithoutBody(table, i, false);
    }

    IfcObject_Hnd handle;
    // Starting from the existing entity lets the attachments at the end reach it even when no new
    // shape was made, for example when the element has no body now.
    handle = existing;
    if (!leaveExisting && shape.IsValid()) {
        // The entity that the part's root type asks for, else the proxy.
        IfcObject_Hnd rooted;
        const IfcGloballyUniqueId id = GetElementGlobalId(table, i);
        handle = WriteRootTypeEntity(exporter, table, i, id, placement, shape, rooted) ? rooted
                                                                                        : WriteProxy(exporter, table, i, id, placement, shape);
        if (IsIfcElement(handle) && request.elements)
            request.elements->AddHandle(handle);
        if (handle.IsValid())
            RegisterExportedElement(table, i, handle);
        else
            ReportElementNotWritten(table, i, "IfcBuildingElementProxy");
    }
    if (handle.IsValid()) {
        pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, handle);
        pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, handle);
        ExportElementMaterial(exporter, table, i, handle);
        BindTreeElementNode(exporter, 0, table, i, handle);
    }
    return 0;
}

// Reads the operation records in which this object is the operator and keeps the subtractions
// whose target GUID is registered as an IFC element. Targets not written so far are passed over,
// hence the second pass. The aggregate is not cleared first, so the answer also counts members it
// already had.
bool CollectOpeningTargets(ElemTable& table, RecordIndex record, IfcTypedAggregate<IfcElement_Hnd>& targets) {
    const hostkit::HostGuid* guid = table.GetGuid(record);
    if (!guid || IsNullGuid(*guid))
        return false;
    geo::CXSolidOperation operations(table.GetHostElem(record), *guid);
    operations.ReadOperatorRecords();
    for (int32_t k = 0; k < operations.GetCount(); ++k) {
        const geo::CXElemRefPair& pair = operations.GetRecord(k);
        if (pair.kind != geo::kSolidSubtract || IsNullGuid(pair.targetGuid))
            continue;
        IfcAnyHandle target = TheGuidRegistry().FindRoot(pair.targetGuid);
        if (IsIfcElement(target))
            targets.AddHandle(target);
    }
    return targets.GetMemberCount() > 0;
}

void WriteOpeningVoids(ElemTable& table, RecordIndex record, const IfcTypedAggregate<IfcElement_Hnd>& targets,
                       CXIfcExporter& exporter) {
    const hostkit::HostGuid* guid = table.GetGuid(record);
    if (!guid)
        return;
    // The opening is looked up by the record's own GUID, so it must have been written and
    // registered before this call; if it is not found, no relation is made.
    IfcOpeningElement_Hnd opening = AsIfcOpeningElement(TheGuidRegistry().FindRoot(*guid));
    if (!opening.IsValid())
        return;
    CXString objectType;
    // The comparison is exact in case and admits two words. Another text in the parameter leaves
    // the ObjectType as the opening's exporter set it.
    if (table.GetLibPartParamText(record, "IFC2x2AObjectType", objectType) && !objectType.IsEmpty() &&
        (std::strcmp(objectType.GetText(), "Recess") == 0 || std::strcmp(objectType.GetText(), "Opening") == 0))
        opening.SetObjectType(IfcLabel(objectType.GetText()));
    IfcTypedIterator<IfcElement_Hnd> it(targets);
    for (int32_t k = 0; k < targets.GetMemberCount(); ++k, it.Next())
        CreateIfcRelVoidsElement(exporter.Factory(), NewIfcGlobalId(),
                                 exporter.GetOwnerHistory(), IfcLabel(), IfcText(), *it, opening);
}

int16_t ExportOpeningObject(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.table->GetTypeId(request.record) != kElemObject)
        return kNotExported;
    if (ClassifyLibraryObject(*request.table, request.record) != kind::kOpening)
        return kNotExported;
    IfcTypedAggregate<IfcElement_Hnd> targets(true);
    // Targets are collected before anything is written, so an opening that cuts no written element
    // produces no entity at all.
    if (!CollectOpeningTargets(*request.table, request.record, targets))
        return kNotExported;
    // WriteOpeningVoids finds the opening in the registry, so the kind's exporter has to succeed
    // first.
    if (ExportObjectByKind(kind::kOpening, request) != 0)
        return kNotExported;
    WriteOpeningVoids(*request.table, request.record, targets, *request.context);
    return 0;
}

} // namespace elements
