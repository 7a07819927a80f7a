// The export side of the family: one factory callback and one exporter per entity over the generic element
// export, the covering records of the run and their relations, and the "Axis" of a curtain wall.
#include "elements/roofs/RoofFamily.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcCurtainWall.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcRailing.h"
#include "binding/generated/entities/IfcRamp.h"
#include "binding/generated/entities/IfcRampFlight.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "binding/generated/entities/IfcRoof.h"
#include "binding/generated/entities/IfcStair.h"
#include "binding/generated/entities/IfcStairFlight.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/GenericElementExport.h"
#include "foundation/CXPagedArray.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "libparts/LibraryIdentifiers.h"
#include "shell/ElemTable.h"

#include <cstring>

namespace elements {

namespace {

// Fills a request with the factory callback of one entity, lets the generic export write the
// element, and binds the tree node to the handle that comes back in the request. Coverings take
// two passes: RecordCoveringLink notes GUID pairs in the exporter, and ExportCoveringRelations
// later turns them into relations. The second pass finds both ends through the GUID registry, so
// it has to run once the elements and coverings can be found there. The curtain wall has an
// exporter of its own because its shape gets a further representation between the export and the
// binding.
constexpr int32_t kElemObject = 6;
constexpr int32_t kElemLamp = 7;

// Setting the value through its text lets one template serve the railing, ramp, roof, stair and
// covering enumerations, whose C++ types differ. An enumeration used with it must have the
// NOTDEFINED literal.
template <class Enum>
Enum NotDefinedValue() {
    Enum value;
    value.SetFromText("NOTDEFINED");
    return value;
}

// ---- callbacks ----

#define ROOFS_CALLBACK_SIGNATURE(Name)                                                                          \
    IfcObject_Hnd Name(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,          \
                       const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,           \
                       const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,                    \
                       const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag)

// The new handle goes out both through result and as the return value, so the two agree whichever
// one the generic export reads.
ROOFS_CALLBACK_SIGNATURE(NewIfcRailing) {
    result = CreateIfcRailing(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                              NotDefinedValue<IfcRailingTypeEnum>());
    return result;
}

ROOFS_CALLBACK_SIGNATURE(NewIfcRamp) {
    result = CreateIfcRamp(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                           NotDefinedValue<IfcRampTypeEnum>());
    return result;
}

// The creator of a flight takes no type enumeration, unlike that of the ramp, so nothing is passed
// after the tag.
ROOFS_CALLBACK_SIGNATURE(NewIfcRampFlight) {
    result = CreateIfcRampFlight(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag);
    return result;
}

ROOFS_CALLBACK_SIGNATURE(NewIfcRoof) {
    result = CreateIfcRoof(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                           NotDefinedValue<IfcRoofTypeEnum>());
    return result;
}

ROOFS_CALLBACK_SIGNATURE(NewIfcStair) {
    result = CreateIfcStair(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                            NotDefinedValue<IfcStairTypeEnum>());
    return result;
}

// Risers, treads and their sizes are not known from a library part: left unset.
ROOFS_CALLBACK_SIGNATURE(NewIfcStairFlight) {
    result = CreateIfcStairFlight(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                                  IfcInt(), IfcInt(), IfcPositiveLengthMeasure(), IfcPositiveLengthMeasure());
    return result;
}

ROOFS_CALLBACK_SIGNATURE(NewIfcCovering) {
    result = CreateIfcCovering(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                               NotDefinedValue<IfcCoveringTypeEnum>());
    return result;
}

ROOFS_CALLBACK_SIGNATURE(NewIfcCurtainWall) {
    result = CreateIfcCurtainWall(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag);
    return result;
}

#undef ROOFS_CALLBACK_SIGNATURE

// What the members differ in on export.
struct ExportMember {
    // Has the signature of the callbacks above; the generic export calls it through the request
    // once the common attributes are ready.
    ElementFactoryCallback factory;
    // Used for the report line of an element that was not written, not for creating the entity.
    const char* entityName;
    int32_t nodeType;
    // Copied into the request; of the rows below, the two flights set it.
    bool withBoundary;
};

const ExportMember kRailing{NewIfcRailing, "IfcRailing", roofs::kNodeRailing, false};
const ExportMember kRamp{NewIfcRamp, "IfcRamp", roofs::kNodeRamp, false};
const ExportMember kRampFlight{NewIfcRampFlight, "IfcRampFlight", roofs::kNodeRampFlight, true};
const ExportMember kRoof{NewIfcRoof, "IfcRoof", roofs::kNodeRoof, false};
const ExportMember kStair{NewIfcStair, "IfcStair", roofs::kNodeStair, false};
const ExportMember kStairFlight{NewIfcStairFlight, "IfcStairFlight", roofs::kNodeStairFlight, true};
const ExportMember kCovering{NewIfcCovering, "IfcCovering", roofs::kNodeCovering, false};
const ExportMember kCurtainWall{NewIfcCurtainWall, "IfcCurtainWall", roofs::kNodeCurtainWall, false};

// The generic export with the member's callback; the tree node is bound to what it wrote. An element the export
// could not write keeps its node unbound (a node bound to nothing would stand for an entity that is not in the
// file) and gets a report line; the generic export already reported a failed callback.
int16_t ExportMemberElement(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                            const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained,
                            const ExportMember& member, IfcObject_Hnd* written = nullptr) {
    // Lives for this one element: the inputs go in below, and the export leaves the written entity
    // in request.result.
    GenericExportRequest request;
    request.elementIndex = record;
    request.storeyPlacement = storeyPlacement;
    request.containedElements = contained;
    request.factory = member.factory;
    request.withBoundary = member.withBoundary;
    const int16_t answer = GenericElementExport(exporter, table, request);
    // The answer alone is not enough, since the handle must be valid too. A non-negative answer
    // with an invalid handle falls through both branches: no node is bound and no line is
    // reported.
    if (answer >= 0 && request.result.IsValid()) {
        BindTreeElementNode(exporter, member.nodeType, table, record, request.result);
    } else if (answer < 0) {
        const int32_t type = table.GetTypeId(record);
        // Objects and lamps get no line from here; their negative answer still goes back to the
        // caller.
        if (type != kElemObject && type != kElemLamp)
            ReportElementNotWritten(table, record, member.entityName);
    }
    // Filled after a failure as well, so a caller that passes a handle must test it before use.
    if (written)
        *written = request.result;
    return answer;
}

} // namespace

// Defined outside the unnamed namespace so that the generated functions have external linkage,
// while the rows and the shared routine stay private to this source. The exporters differ only in
// the row they pass.
#define ROOFS_MEMBER_EXPORTER(Name, Member)                                                                     \
    int16_t Name(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,                                   \
                 const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained) {               \
        return ExportMemberElement(exporter, table, record, storeyPlacement, contained, Member);              \
    }

ROOFS_MEMBER_EXPORTER(ExportRailing, kRailing)
ROOFS_MEMBER_EXPORTER(ExportRamp, kRamp)
ROOFS_MEMBER_EXPORTER(ExportRampFlight, kRampFlight)
ROOFS_MEMBER_EXPORTER(ExportRoof, kRoof)
ROOFS_MEMBER_EXPORTER(ExportStair, kStair)
ROOFS_MEMBER_EXPORTER(ExportStairFlight, kStairFlight)
ROOFS_MEMBER_EXPORTER(ExportCovering, kCovering)
#undef ROOFS_MEMBER_EXPORTER

int16_t ExportCurtainWall(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                          const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained) {
    // The axis goes onto the shape before the node is bound, so that the bound entity is complete.
    GenericExportRequest request;
    // The same steps as in ExportMemberElement, spelled out because that routine binds the node
    // itself and leaves no place for the axis in between.
    request.elementIndex = record;
    request.storeyPlacement = storeyPlacement;
    request.containedElements = contained;
    request.factory = kCurtainWall.factory;
    const int16_t answer = GenericElementExport(exporter, table, request);
    // Stricter than the test below: a positive answer still binds the node but adds no axis. The
    // result of the call is ignored, so a wall that gets no axis is exported and bound all the
    // same.
    if (answer == 0)
        AddCurtainWallAxis(table, record, request.result, exporter);
    if (answer >= 0 && request.result.IsValid()) {
        BindTreeElementNode(exporter, kCurtainWall.nodeType, table, record, request.result);
    } else if (answer < 0) {
        const int32_t type = table.GetTypeId(record);
        if (type != kElemObject && type != kElemLamp)
            ReportElementNotWritten(table, record, kCurtainWall.entityName);
    }
    return answer;
}

void RecordCoveringLink(CXIfcExporter& exporter, ElemTable& table, RecordIndex record) {
    const GUID* covering = table.GetGuid(record);
    // A null covering GUID must not get into the records, because ExportCoveringRelations reads it
    // as the mark of a record already taken.
    if (!covering || IsNullGuid(*covering))
        return;
    CXPagedArray<GUID> linked;
    if (!CollectLinkedElements(*covering, roofs::kCoveringLinkFlag, linked) || linked.GetCount() < 1)
        return;
    CXCoveringRecord entry;
    entry.covering = *covering;
    // One record holds one covered element, so of several links the first is kept and the others
    // are not exported.
    entry.covered = linked.At(0);
    exporter.AddCoveringRecord(entry);
}

// Writes one relation per covered element, not one per covering. For the records (C1, W1), (C2,
// W2), (C3, W1), the first pass takes C1 and C3 for W1, the second takes C2 for W2, and the third
// finds its record cleared and skips it.
void ExportCoveringRelations(CXIfcExporter& exporter) {
    // Read once: records are overwritten in place below, so the indices hold for the whole run.
    const int32_t count = exporter.GetCoveringCount();
    for (int32_t i = 0; i < count; ++i) {
        CXCoveringRecord first;
        if (!exporter.GetCoveringRecord(i, &first) || IsNullGuid(first.covering))
            continue;
        // The coverings of the same element, in record order; each record taken is cleared.
        CXPagedArray<GUID> coverings;
        coverings.Push(first.covering);
        CXCoveringRecord cleared = first;
        // Only the covering is nulled, which is what both loops test. It happens before the
        // lookups, so a group that fails them is used up too and is not tried again.
        cleared.covering = GUID{};
        exporter.SetCoveringRecord(i, cleared);
        // Starting after i is enough, because an earlier record with the same covered element
        // would already have taken this one.
        for (int32_t j = i + 1; j < count; ++j) {
            CXCoveringRecord later;
            if (!exporter.GetCoveringRecord(j, &later) || IsNullGuid(later.covering) ||
                !SameGuid(later.covered, first.covered))
                continue;
            coverings.Push(later.covering);
            later.covering = GUID{};
            exporter.SetCoveringRecord(j, later);
        }

        // The records hold host GUIDs, and the registry gives the entity written for each. If the
        // covered element has none, or it is not a building element, the whole group is dropped.
        IfcAnyHandle element = TheGuidRegistry().FindRoot(first.covered);
        if (!element.IsValid() || !IsIfcBuildingElement(element))
            continue;
        IfcTypedAggregate<IfcCovering_Hnd> related(true);
        for (int32_t k = 0; k < coverings.GetCount(); ++k) {
            IfcAnyHandle covering = TheGuidRegistry().FindRoot(coverings.At(k));
            // A covering that was not written, or was written as another entity, is left out
            // without losing the rest of its group.
            if (covering.IsValid() && IsIfcCovering(covering))
                related.AddHandle(AsIfcCovering(covering));
        }
        // The schema asks for at least one related covering, so an empty relation is not created.
        if (related.GetMemberCount() == 0)
            continue;
        CreateIfcRelCoversBldgElements(exporter.Factory(), NewIfcGlobalId(),
                                       exporter.GetOwnerHistory(), IfcLabel(), IfcText(),
                                       AsIfcBuildingElement(element), related);
    }
}

// The first table entry of the curtain wall kind wins. Without one the answer is an empty string,
// not null, and callers do not own the pointer.
const char* CurtainWallSubtypeUnId() {
    for (const libparts::StandardPartEntry& entry : libparts::kStandardParts)
        if (entry.kind == kind::kCurtainWall)
            return entry.unId;
    return "";
}

// Returns true only when the axis has been attached. Each earlier return leaves the wall's list of
// representations as it was, so the caller can carry on with the wall unchanged.
bool AddCurtainWallAxis(ElemTable& table, RecordIndex record, const IfcAnyHandle& curtainWall, CXIfcExporter& exporter) {
    if (!table.CheckObjectSubtype(record, CurtainWallSubtypeUnId()))
        return false;
    IfcCurtainWall_Hnd wall = AsIfcCurtainWall(curtainWall);
    if (!wall.IsValid() || table.GetTypeId(record) != kElemObject)
        return false;
    IfcProductRepresentation_Hnd shape = wall.GetRepresentation();
    // The axis joins an existing shape; a wall exported without one gets none made for it here.
    if (!shape.IsValid())
        return false;
    double a = 0, b = 0, height = 0;
    // The call fills three sizes, but only the first is used, as the length of the axis.
    if (!table.GetLibPartSizes(record, &a, &b, &height))
        return false;
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points(true);
    points.AddHandle(exporter.CreateCartesianPoint2D(0.0, 0.0));
    // The axis runs from the origin along x, with the host length scaled to the file's unit: with
    // a of 3 and a factor of 1000, it ends at (3000, 0).
    points.AddHandle(exporter.CreateCartesianPoint2D(a * CXAnyHandle::lengthFactor, 0.0));
    IfcPolyline_Hnd polyline = CreateIfcPolyline(exporter.Factory(), points);
    if (!polyline.IsValid())
        return false;
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items(true);
    items.AddHandle(polyline);
    IfcShapeRepresentation_Hnd axis =
        exporter.CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan, exportctx::kRepCurve2D,
                                      exportctx::kContextSelectorUnused, items, "Axis");
    if (!axis.IsValid())
        return false;
    // The present list is read, extended and set again, so that the representations the generic
    // export wrote stay beside the axis. Setting a list of the axis alone would drop them.
    IfcTypedAggregate<IfcRepresentation_Hnd> representations = shape.GetRepresentations();
    representations.AddHandle(axis);
    shape.SetRepresentations(representations);
    return true;
}

} // namespace elements
