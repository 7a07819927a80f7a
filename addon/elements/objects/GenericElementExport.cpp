/*
 * Writes host objects and lamps as IFC entities, each with a placement, a shape, a type object,
 * properties and a material. A kind number selects a row of a table that pairs a factory callback
 * with a model-tree node type; the generic export works out the geometry, calls the callback and
 * returns the new handle in the request, and the kind's export then binds that handle to the tree
 * node. Geometry comes from a profiled extrusion if the library part describes one, otherwise from
 * the element's body, otherwise just the placement is written. The callbacks for bars, meshes and
 * tendons read their dimensions back from the bounding box in the finished shape, so the
 * representations must exist before the callback runs. The exporter holds state for the current
 * element: its axes are set at the start, its handle near the end, and then the record is
 * committed.
 */
#include "elements/objects/GenericElementExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcUnboundCreations.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBoundingBox.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcBuildingElementPart.h"
#include "binding/generated/entities/IfcDistributionControlElement.h"
#include "binding/generated/entities/IfcDistributionFlowElement.h"
#include "binding/generated/entities/IfcFlowController.h"
#include "binding/generated/entities/IfcFlowFitting.h"
#include "binding/generated/entities/IfcFlowMovingDevice.h"
#include "binding/generated/entities/IfcFlowSegment.h"
#include "binding/generated/entities/IfcFlowStorageDevice.h"
#include "binding/generated/entities/IfcFlowTerminal.h"
#include "binding/generated/entities/IfcFlowTreatmentDevice.h"
#include "binding/generated/entities/IfcFooting.h"
#include "binding/generated/entities/IfcFurnishingElement.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcMember.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcPile.h"
#include "binding/generated/entities/IfcPlate.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcProxy.h"
#include "binding/generated/entities/IfcReinforcingBar.h"
#include "binding/generated/entities/IfcReinforcingMesh.h"
#include "binding/generated/entities/IfcTendon.h"
#include "binding/generated/entities/IfcTendonAnchor.h"
#include "binding/generated/entities/IfcTransportElement.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/ElementTypeObjects.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "export/ExportMaterials.h"
#include "geometry/CXExtruded.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CXBrep.h"
#include "geometry/GeoConstants.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "math/VecMath.h"
#include "tree/TreeConstants.h"
#include "psets/ElementProperties.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace elements {

namespace {

constexpr int32_t kElemObject = 6;
constexpr int32_t kElemLamp = 7;
constexpr int32_t kParamTypeText = 12;     // host parameter type of a text parameter
constexpr int32_t kMaxParamsScanned = 1000; // the parameter scan for the IFC texts stops after this many
constexpr int32_t kLibPartNameSize = 256;   // 255 characters of a library-part name
constexpr int32_t kParamTextSize = 512;
constexpr const char* kNoName = "NoName";
constexpr const char* kNameParam = "IFC2x2AName";
constexpr const char* kDescriptionParam = "IFC2x2ADescription";

// Model-tree node types of the entities (the IFC model tree's node kinds).
constexpr int32_t kNodeControlElement = 123, kNodeFlowElement = 127, kNodeTreatmentDevice = 148,
                  kNodeMovingDevice = 137, kNodeController = 152, kNodeStorageDevice = 150, kNodeFitting = 130,
                  kNodeSegment = 131, kNodeTerminal = 132, kNodeFurniture = 167, kNodeFooting = 177,
                  kNodeMember = 178, kNodePile = 179, kNodeReinforcingBar = 180, kNodeReinforcingMesh = 181,
                  kNodeTendon = 182, kNodeTendonAnchor = 183, kNodePlate = 184, kNodeTransport = 185,
                  kNodeElementPart = 186;

// NOTDEFINED, the last literal of each predefined-type enumeration.
constexpr int32_t kFootingNotDefined = 5, kPileNotDefined = 4, kTendonNotDefined = 5;
// Unlike the three values above, this one is passed on as the literal's name and not as its
// position in the enumeration.
constexpr const char* kDistributionPointNotDefined = "NOTDEFINED";

bool IsObjectOrLamp(int32_t type) { return type == kElemObject || type == kElemLamp; }

// The planar host transform of the element's placement axes, and the axes handed to the element record.
geo::TranMat34 ElementFrame(CXIfcExporter& exporter, ElemTable& table, RecordIndex record) {
    // Starts as the identity, which is also the answer for a record without placement axes.
    // Besides returning the frame, the function hands the axes to the exporter, so calling it has
    // a side effect on the current element record.
    geo::TranMat34 tran;
    tran.SetIdentity();
    Vec3 origin, zAxis, xAxis;
    if (table.GetPlacementAxes(record, &origin, &zAxis, &xAxis, nullptr)) {
        exporter.SetCurrentElementAxes(origin, zAxis, xAxis);
        // The frame keeps the origin and the turn about the vertical, taken from the x axis alone:
        // an x axis of (0, 1, 0) gives a quarter turn. A tilt of the z axis is not part of the
        // frame; it reaches the exporter through the full axes above.
        tran.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
    }
    return tran;
}

bool IsProxy(const IfcAnyHandle& handle) { return IsIfcProxy(handle) || IsIfcBuildingElementProxy(handle); }

// The placement of an extrusion's object system, moved by its start offset, under the storey's placement.
IfcLocalPlacement_Hnd PlacementUnder(CXIfcExporter& exporter, const IfcObjectPlacement_Hnd& storeyPlacement,
                                     const geo::LocalTran& system, const Vec3& offset) {
    // The offset is given in the extrusion's own system, so it is transformed first and scaled to
    // the file's length unit afterwards. With a system at (2, 0, 0) without rotation, an offset of
    // (0, 0, 0.5) and a length factor of 1000 the location becomes (2000, 0, 500). The two
    // directions below are transformed as vectors and need no scaling.
    const Vec3 location = system.TransformPoint(offset) * CXAnyHandle::lengthFactor;
    IfcAxis2Placement3D_Hnd relative = exporter.CreateAxis2Placement3DAt(
        location.x, location.y, location.z, exporter.CreateDirection(system.TransformVector(geo::kZAxis)),
        exporter.CreateDirection(system.TransformVector(geo::kXAxis)));
    return CreateIfcLocalPlacement(exporter.Factory(), storeyPlacement, IfcAxis2Placement(relative));
}

// The placement of the element's frame under the storey's, as a body read in that frame writes it.
IfcLocalPlacement_Hnd FramePlacement(CXIfcExporter& exporter, const IfcObjectPlacement_Hnd& storeyPlacement,
                                     const geo::TranMat34& frame) {
    Vec3 origin, zAxis, xAxis;
    geo::TranMat34::GetOriginAndAxes(frame, origin, zAxis, xAxis);
    // A Brep without any geometry serves as carrier of the placement, so that elements with and
    // without a body go through the same WritePlacement and come out in the same form.
    geo::CXBrep framed;
    framed.placement = geo::TranFromPlacement(origin, zAxis, xAxis);
    return framed.WritePlacement(storeyPlacement, exporter);
}

} // namespace

// An existing proxy's faceted "Body" against the new body: 1 same shape in place, 2 moved (the proxy then got
// a new placement), 0 otherwise.
int32_t CompareWithExistingProxy(CXIfcExporter& exporter, const IfcAnyHandle& existing, const geo::CXBrep& body) {
    // A handle that is not a product, a product without a body representation, a body without Brep
    // items and a body that cannot be read each end in 0, which the caller treats as a different
    // shape.
    IfcProduct_Hnd product = AsIfcProduct(existing);
    if (!product.IsValid())
        return 0;
    geo::LocalTran tran;
    geo::GetProductLocalTran(tran, product.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    geo::CXProduct wrapped(product);
    IfcRepresentation_Hnd bodyRep;
    if (!wrapped.FindBodyRepresentation(&bodyRep))
        return 0;
    geo::CXShapeRep shape(bodyRep);
    if (!shape.HasBrepItems())
        return 0;
    geo::CXBrep old;
    if (!geo::ReadIfc(old, bodyRep))
        return 0;
    // The old body gets the placement of its product before the comparison. Without it an element
    // that merely moved could not be told from one that stayed where it was.
    old.SetPlacement(tran);
    const int32_t same = body.CompareVertices(old);
    if (same == 1)
        return 1;
    // Here the shape is the same at another place: the existing entity is kept and just its
    // placement is rewritten from the new body. Any comparison result other than 1 and 2 falls
    // through to 0.
    if (same == 2) {
        exporter.RelocateToStoreyPlacement(existing, body.placement, CXAnyHandle::lengthFactor);
        return 2;
    }
    return 0;
}

// Both texts are cleared first, so a missing parameter leaves an empty text and not the caller's
// old value. The scan does not stop at a match: if a name occurs twice, the later text parameter
// wins.
void ReadNameAndDescriptionParams(ElemTable& table, RecordIndex record, CXString& name, CXString& description) {
    name.Clear();
    description.Clear();
    const int32_t count = std::min(table.GetLibPartParamCount(record), kMaxParamsScanned);
    for (int32_t k = 0; k < count; ++k) {
        // The buffers are declared inside the loop so that each pass starts with zeroed text and
        // nothing from the previous parameter can be compared or copied.
        char paramName[kParamTextSize] = {};
        char text[kParamTextSize] = {};
        int32_t kind = 0, type = 0;
        double number = 0;
        // Parameters that cannot be read or are not of text type are passed over before the name
        // is looked at, so a numeric parameter with one of the two names has no effect.
        if (!table.GetLibPartParam(record, k, paramName, &kind, &number, text, &type) || type != kParamTypeText)
            continue;
        if (std::strcmp(paramName, kNameParam) == 0)
            name = text;
        else if (std::strcmp(paramName, kDescriptionParam) == 0)
            description = text;
    }
}

// Gives a null placement handle for a storey that is not a product.
IfcObjectPlacement_Hnd StoreyPlacementOf(const IfcAnyHandle& storey) {
    IfcProduct_Hnd product = AsIfcProduct(storey);
    return product.IsValid() ? product.GetObjectPlacement() : IfcObjectPlacement_Hnd();
}

// Answers 0 when the element was handled, including when an existing proxy was kept, and
// kNotExported when the request has no factory, the record is neither object nor lamp, or no
// entity could be made. The request is both input and output: result holds the entity that the
// caller binds to the tree.
int16_t GenericElementExport(CXIfcExporter& exporter, ElemTable& table, GenericExportRequest& request) {
    const RecordIndex i = request.elementIndex;
    if (!request.factory || !IsObjectOrLamp(table.GetTypeId(i)))
        return kNotExported;
    // Computed before any geometry, because it also sets the exporter's current axes. The same
    // frame is used to read the body and to place an element that has none.
    const geo::TranMat34 frame = ElementFrame(exporter, table, i);
    request.result = FindRegisteredObject(table, i, kElemObject);

    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    IfcProductDefinitionShape_Hnd productShape;
    IfcObjectPlacement_Hnd placement;
    CXString nameText, descriptionText;
    // Set when an earlier proxy stays the element's entity, which turns off the creation step
    // further down.
    bool leaveExistingProxy = false;

    bool materialKnown = false;
    IfcMaterial_Hnd extrudedMaterial;
    geo::CXExtruded extruded;
    geo::CXBrep body;
    // The extrusion is tried first and the body is not read when it succeeds, so the comparison
    // with an existing proxy takes place just in the body branch.
    if (ExtrudedOfLibPart(table, i, extruded)) {
        // A profiled-extrusion part goes out as the extrusion it describes, with the IFC texts it came with.
        ReadNameAndDescriptionParams(table, i, nameText, descriptionText);
        // Set even if the extrusion turns out to have no material. In that case no material is
        // written for the element, and the general material export does not step in.
        materialKnown = true;
        IfcShapeRepresentation_Hnd bodyRep;
        // Both values are filled by the shared body call below and are needed twice afterwards,
        // for the box and for the placement, so that call has to stay ahead of them.
        geo::LocalTran system;
        Vec3 offset;
        // Elements whose extrusions are equal in their own axes (members of one section and length) map
        // one body.
        if (extruded.WriteSharedBodyRep(exporter, true, bodyRep, system, offset) && bodyRep.IsValid())
            representations.AddHandle(bodyRep);
        Vec3 boxMin, size;
        if (extruded.GetBoundingBox(&boxMin, &size)) {
            // The box lies in object coordinates, which the placement moves by the start offset.
            IfcShapeRepresentation_Hnd box;
            // The box is shifted back by the offset because the placement adds it again. A box
            // starting at height 0.5 with a start offset of 0.5 is written from 0; without the
            // subtraction it would stand half a unit above the body.
            geo::CXBBox().WriteIfcBoundingBox(box, exporter, boxMin - offset, size);
            if (box.IsValid())
                representations.AddHandle(box);
        }
        productShape = exporter.CreateProductDefinitionShape(representations);
        placement = PlacementUnder(exporter, request.storeyPlacement, system, offset);
        extrudedMaterial = extruded.GetMaterial(exporter);
    } else if (body.FromElement(table, i, frame, true)) {
        if (!IsProxy(request.result))
            request.result = FindRegisteredObject(table, i, kElemObject);
        if (IsProxy(request.result)) {
            // An unchanged or moved proxy needs nothing more, so the export ends here: no new
            // representation, properties or material are written, and request.result still names
            // the proxy for the caller.
            if (CompareWithExistingProxy(exporter, request.result, body) != 0)
                return 0;
            leaveExistingProxy = true;
        }
        IfcShapeRepresentation_Hnd bodyRep;
        if (body.WriteIfcMapped(exporter, bodyRep, table.GetMemoItemCount(i) == 0, "Body") && bodyRep.IsValid())
            representations.AddHandle(bodyRep);
        if (request.withBoundary) {
            IfcShapeRepresentation_Hnd boundary;
            if (body.WriteIfcBoundary(exporter, boundary) && boundary.IsValid())
                representations.AddHandle(boundary);
        }
        // This box is more than an extra view of the element: the reinforcing bar, mesh and tendon
        // callbacks take their thickness from it. It must be in the list before the product shape
        // is created, or those elements would go out as proxies.
        AppendBoundingBoxRepresentation(exporter, body, representations);
        // Without any representation productShape stays null and the problem is reported, yet the
        // export goes on: the element is still created, with a placement and no shape.
        if (representations.GetMemberCount() > 0)
            productShape = exporter.CreateProductDefinitionShape(representations);
        else
            ReportElementBodyWithoutFaces(table, i, true);
        placement = body.WritePlacement(request.storeyPlacement, exporter);
    } else {
        // The missing body is reported just for elements that have no registered entity from
        // before.
        if (!request.result.IsValid())
            ReportElementWithoutBody(table, i, true);
        // Without a body the element still stands where the host has it.
        placement = FramePlacement(exporter, request.storeyPlacement, frame);
    }

    // Skipped for a kept proxy, so that it gets no second entity, type object or registration. The
    // property and material steps after this block still run for it.
    if (!leaveExistingProxy) {
        const IfcText description(descriptionText.GetText());
        char partName[kLibPartNameSize] = {};
        // A library-part name that cannot be read and one that is empty count alike, and the
        // entity is then called NoName.
        const bool named = table.GetLibPartName(i, partName, kLibPartNameSize) && partName[0];
        // The handle found at the start is dropped here. If it were kept, the validity check after
        // the factory call could pass on the old entity although no new one was made.
        request.result = IfcObject_Hnd();
        const IfcGloballyUniqueId id = GetElementGlobalId(table, i);
        // The entity that the part's root type asks for comes first. Either entity gets the type object of its
        // entity and part: a covering or railing that an import made keeps the type the file gave it.
        if (!WriteRootTypeEntity(exporter, table, i, id, placement, productShape, request.result)) {
            // The same global id goes to the root type's entity and to this fallback, so the
            // element keeps its id whichever of the two is written. The tag carries the record's
            // own GUID text, and the object type is left empty.
            request.factory(request.result, exporter, id, exporter.GetOwnerHistory(),
                            IfcLabel(named ? partName : kNoName), description, IfcLabel(), placement, productShape,
                            IfcIdentifier(table.GuidText(i).GetText()));
            // The factory reports failure through an invalid handle. Leaving here keeps a missing
            // entity out of the type relation, the storey's contents and the registration.
            if (!request.result.IsValid()) {
                ReportElementNotWritten(table, i, "entity");
                return kNotExported;
            }
        }
        // Has to follow the creation, since the relation to the type object needs the element's
        // handle.
        ExportElementType(exporter, request.result, table, i);
        // Openings are kept out of the list of contained elements, as are entities that are not
        // IfcElement, for instance an IfcProxy. The list itself is optional and may be null.
        if (IsIfcElement(request.result) && !IsIfcOpeningElement(request.result) && request.containedElements)
            request.containedElements->AddHandle(request.result);
        RegisterExportedElement(table, i, request.result);
    }

    // Openings skip this whole block: they get no properties, layer, colour or material, and no
    // element record is committed for them.
    if (request.result.IsValid() && !IsIfcOpeningElement(request.result)) {
        // The parameter conversion of the element runs once, inside its element properties.
        pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, request.result);
        pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, request.result);
        // There are three cases: the general material export for elements with a body or with a
        // placement alone, the extrusion's own material where it has one, and nothing for an
        // extrusion without a material.
        if (!materialKnown)
            ExportElementMaterial(exporter, table, i, request.result);
        else if (extrudedMaterial.IsValid())
            exportrun::ExportMaterialAssociation(exporter, request.result, IfcMaterialSelect(extrudedMaterial));
        // The handle must be set before the commit, which closes the record that was begun with
        // the element's axes.
        exporter.SetCurrentElementHandle(request.result);
        exporter.CommitElementRecord();
    }
    return 0;
}

// ---- callbacks ----

#define ELEMENTS_PLAIN_CALLBACK(Entity)                                                                         \
    IfcObject_Hnd New##Entity(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,   \
                              const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,    \
                              const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,             \
                              const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {           \
        result = Create##Entity(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag); \
        return result;                                                                                          \
    }

// These entities have no attributes beyond those common to the callback's signature, so one macro
// body covers them. Each function both fills the result parameter and returns it. An entity with
// further attributes needs a callback of its own, as below.
ELEMENTS_PLAIN_CALLBACK(IfcDistributionFlowElement)
ELEMENTS_PLAIN_CALLBACK(IfcFlowTreatmentDevice)
ELEMENTS_PLAIN_CALLBACK(IfcFlowMovingDevice)
ELEMENTS_PLAIN_CALLBACK(IfcFlowController)
ELEMENTS_PLAIN_CALLBACK(IfcFlowStorageDevice)
ELEMENTS_PLAIN_CALLBACK(IfcFlowFitting)
ELEMENTS_PLAIN_CALLBACK(IfcFlowSegment)
ELEMENTS_PLAIN_CALLBACK(IfcFlowTerminal)
ELEMENTS_PLAIN_CALLBACK(IfcFurnishingElement)
ELEMENTS_PLAIN_CALLBACK(IfcOpeningElement)
ELEMENTS_PLAIN_CALLBACK(IfcMember)
ELEMENTS_PLAIN_CALLBACK(IfcPlate)
ELEMENTS_PLAIN_CALLBACK(IfcBuildingElementPart)
#undef ELEMENTS_PLAIN_CALLBACK

IfcObject_Hnd NewIfcDistributionControlElement(IfcObject_Hnd& result, CXIfcExporter& exporter,
                                               const IfcGloballyUniqueId& id, const IfcOwnerHistory_Hnd& history,
                                               const IfcLabel& name, const IfcText& text,
                                               const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                                               const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // The trailing empty identifier is the control element id, an optional attribute that is left
    // unset.
    result = CreateIfcDistributionControlElement(exporter.Factory(), id, history, name, text, objectType, placement,
                                                 shape, tag, IfcIdentifier());
    return result;
}

// The host keeps no function of a distribution point: it goes out as not defined.
IfcObject_Hnd NewIfcElectricDistributionPoint(IfcObject_Hnd& result, CXIfcExporter& exporter,
                                              const IfcGloballyUniqueId& id, const IfcOwnerHistory_Hnd& history,
                                              const IfcLabel& name, const IfcText& text, const IfcLabel& objectType,
                                              const IfcObjectPlacement_Hnd& placement,
                                              const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    result = CreateIfcElectricDistributionPoint(exporter.Factory(), id, history, name, text, objectType, placement,
                                                shape, tag, kDistributionPointNotDefined);
    return result;
}

// Also the fallback of the bar, mesh and tendon callbacks when the shape gives no usable
// dimensions, which is why it takes exactly the same parameters.
IfcObject_Hnd NewIfcBuildingElementProxy(IfcObject_Hnd& result, CXIfcExporter& exporter,
                                         const IfcGloballyUniqueId& id, const IfcOwnerHistory_Hnd& history,
                                         const IfcLabel& name, const IfcText& text, const IfcLabel& objectType,
                                         const IfcObjectPlacement_Hnd& placement,
                                         const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    result = CreateIfcBuildingElementProxy(exporter.Factory(), id, history, name, text, objectType, placement, shape,
                                           tag, IfcElementCompositionEnum(IfcElementCompositionEnum::ELEMENT));
    return result;
}

namespace {

// The predefined type of a footing is mandatory in the schema, so NOTDEFINED is written and the
// attribute is not left empty.
IfcObject_Hnd NewIfcFooting(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                            const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                            const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                            const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    result = CreateIfcFooting(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                              IfcFootingTypeEnum(kFootingNotDefined));
    return result;
}

IfcObject_Hnd NewIfcPile(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                         const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                         const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                         const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // The predefined type is mandatory and goes out as NOTDEFINED, while the construction type is
    // optional and stays unset.
    result = CreateIfcPile(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                           IfcPileTypeEnum(kPileNotDefined), IfcPileConstructionEnum());
    return result;
}

// The extents of an element's bounding box, smallest first, in the file's length unit: from the box
// representation that the export wrote into its shape. False without one.
bool BoxExtents(const IfcProductRepresentation_Hnd& shape, double extents[3]) {
    // Walks the representations in order and decides on the first bounding box item it meets;
    // later boxes are not looked at. A null shape gives false, and null representations are
    // skipped.
    if (!shape.IsValid())
        return false;
    IfcTypedAggregate<IfcRepresentation_Hnd> representations = shape.GetRepresentations();
    for (int32_t r = 0; r < representations.GetMemberCount(); ++r) {
        if (!representations[r].IsValid())
            continue;
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representations[r].GetItems();
        for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
            if (!IsIfcBoundingBox(items[k]))
                continue;
            const IfcBoundingBox_Hnd box(items[k].GetInstanceId());
            extents[0] = box.GetXDim().GetReal();
            extents[1] = box.GetYDim().GetReal();
            extents[2] = box.GetZDim().GetReal();
            // Sorting makes the result independent of how the element lies in its axes: dimensions
            // of 6000, 16 and 16 become 16, 16 and 6000, so the first value is the thickness.
            std::sort(extents, extents + 3);
            // As the values are sorted, a positive smallest one proves all three positive. A flat
            // box with a zero extent gives false, which keeps a zero out of the positive length
            // measures; the array is filled even then.
            return extents[0] > 0;
        }
    }
    return false;
}

// The cross-section area, in the file's area unit, of a round bar of that diameter in the file's length unit.
double RoundBarArea(double diameter) {
    // Length and area have separate factors in the file, so the diameter goes back to metres
    // before the area is formed. For a diameter of 16 with a length factor of 1000, d is 0.016 and
    // the area 0.000201 square metres; an area factor of 1000000 turns that into about 201.
    const double d = diameter / CXAnyHandle::lengthFactor; // host metres
    return geo::kPi * d * d / 4.0 * CXAnyHandle::areaFactor;
}

IfcObject_Hnd NewIfcReinforcingBar(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                                   const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                                   const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                                   const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // The host keeps no bar dimensions: the file's mandatory diameter and area are those of a round bar as thick
    // as the element's body; an element without a body goes out as a proxy.
    double extents[3] = {};
    // The callback may thus return an entity of another class than its name says, so callers
    // should test the handle's type and not infer it from the kind.
    if (!BoxExtents(shape, extents))
        return NewIfcBuildingElementProxy(result, exporter, id, history, name, text, objectType, placement, shape, tag);
    // The smallest extent serves as diameter. That also holds for a bar bent in one plane: a box
    // of 16 by 400 by 1200 still gives 16. Steel grade, bar length and surface are optional and
    // stay unset.
    result = CreateIfcReinforcingBar(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                                     IfcLabel(), IfcPositiveLengthMeasure(extents[0]),
                                     IfcAreaMeasure(RoundBarArea(extents[0])), IfcPositiveLengthMeasure(),
                                     IfcReinforcingBarRoleEnum(IfcReinforcingBarRoleEnum::NOTDEFINED),
                                     IfcReinforcingBarSurfaceEnum());
    return result;
}

IfcObject_Hnd NewIfcReinforcingMesh(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                                    const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                                    const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                                    const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // Likewise a mesh: the bars of both directions lie on each other within its body's thickness, and without
    // a spacing of its own the bars stand at the mesh's edges (the spacing is its length and its width).
    double extents[3] = {};
    if (!BoxExtents(shape, extents))
        return NewIfcBuildingElementProxy(result, exporter, id, history, name, text, objectType, placement, shape, tag);
    // Two layers of bars share the thickness, so each gets half of it. A box of 10 by 2000 by 5000
    // gives a diameter of 5 in both directions, and the last two arguments, the spacings, become
    // 5000 and 2000. Mesh length and width are left unset.
    const double diameter = extents[0] / 2.0;
    result = CreateIfcReinforcingMesh(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                                      IfcLabel(), IfcPositiveLengthMeasure(), IfcPositiveLengthMeasure(),
                                      IfcPositiveLengthMeasure(diameter), IfcPositiveLengthMeasure(diameter),
                                      IfcAreaMeasure(RoundBarArea(diameter)), IfcAreaMeasure(RoundBarArea(diameter)),
                                      IfcPositiveLengthMeasure(extents[2]), IfcPositiveLengthMeasure(extents[1]));
    return result;
}

IfcObject_Hnd NewIfcTendon(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                           const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                           const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                           const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // A tendon as a bar.
    double extents[3] = {};
    if (!BoxExtents(shape, extents))
        return NewIfcBuildingElementProxy(result, exporter, id, history, name, text, objectType, placement, shape, tag);
    // Predefined type, diameter and area are mandatory and get values. The force, prestress,
    // friction, slip and curvature attributes are optional and are left empty, as is the steel
    // grade.
    result = CreateIfcTendon(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                             IfcLabel(), IfcTendonTypeEnum(kTendonNotDefined), IfcPositiveLengthMeasure(extents[0]),
                             IfcAreaMeasure(RoundBarArea(extents[0])), IfcForceMeasure(), IfcPressureMeasure(),
                             IfcNormalisedRatioMeasure(), IfcPositiveLengthMeasure(), IfcPositiveLengthMeasure());
    return result;
}

IfcObject_Hnd NewIfcTendonAnchor(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                                 const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                                 const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                                 const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // An anchor has no mandatory dimensions, so unlike the tendon it needs no bounding box and
    // stays an anchor even without a body.
    result = CreateIfcTendonAnchor(exporter.Factory(), id, history, name, text, objectType, placement, shape, tag,
                                   IfcLabel());
    return result;
}

IfcObject_Hnd NewIfcTransportElement(IfcObject_Hnd& result, CXIfcExporter& exporter, const IfcGloballyUniqueId& id,
                                     const IfcOwnerHistory_Hnd& history, const IfcLabel& name, const IfcText& text,
                                     const IfcLabel& objectType, const IfcObjectPlacement_Hnd& placement,
                                     const IfcProductRepresentation_Hnd& shape, const IfcIdentifier& tag) {
    // The transport type and the capacities by weight and by number are optional, and all three
    // stay unset.
    result = CreateIfcTransportElement(exporter.Factory(), id, history, name, text, objectType, placement, shape,
                                       tag, IfcTransportElementTypeEnum(), IfcMassMeasure(), IfcCountMeasure());
    return result;
}

// Keeps the entity's callback and its tree node type together, so that an element is bound to a
// node that fits the entity it was written as. A node type of 0 means that the kind is not bound
// to the tree.
struct KindEntry {
    ObjectKind kind;
    ElementFactoryCallback factory;
    int32_t nodeType;
};

// Several kinds may share a callback and node type, as the footing, member, pile and plate kinds
// do with their standard variants. A new kind needs a row here, otherwise its export answers
// kNotExported.
constexpr KindEntry kKindEntries[] = {
    {41, NewIfcDistributionControlElement, kNodeControlElement},
    {42, NewIfcDistributionFlowElement, kNodeFlowElement},
    {43, NewIfcFlowTreatmentDevice, kNodeTreatmentDevice},
    {44, NewIfcFlowMovingDevice, kNodeMovingDevice},
    {45, NewIfcFlowController, kNodeController},
    {46, NewIfcFlowStorageDevice, kNodeStorageDevice},
    {47, NewIfcFlowFitting, kNodeFitting},
    {48, NewIfcFlowSegment, kNodeSegment},
    {49, NewIfcFlowTerminal, kNodeTerminal},
    {kind::kFurniture, NewIfcFurnishingElement, kNodeFurniture},
    {kind::kFurnishingElement, NewIfcFurnishingElement, kNodeFurniture},
    {kind::kOpening, NewIfcOpeningElement, 0},
    {61, NewIfcFooting, kNodeFooting},
    {kind::kStandardFooting, NewIfcFooting, kNodeFooting},
    {62, NewIfcMember, kNodeMember},
    {kind::kStandardMember, NewIfcMember, kNodeMember},
    {63, NewIfcPile, kNodePile},
    {kind::kStandardPile, NewIfcPile, kNodePile},
    {64, NewIfcReinforcingBar, kNodeReinforcingBar},
    {65, NewIfcReinforcingMesh, kNodeReinforcingMesh},
    {66, NewIfcTendon, kNodeTendon},
    {67, NewIfcTendonAnchor, kNodeTendonAnchor},
    {68, NewIfcPlate, kNodePlate},
    {kind::kStandardPlate, NewIfcPlate, kNodePlate},
    {kind::kBuildingElementPart, NewIfcBuildingElementPart, kNodeElementPart},
    {kind::kTransportElement, NewIfcTransportElement, kNodeTransport},
};

// The pointer refers to the constant table and stays valid for the whole run. It is null for a
// kind without a row, which both callers check.
const KindEntry* EntryOfKind(ObjectKind objectKind) {
    for (const KindEntry& entry : kKindEntries)
        if (entry.kind == objectKind)
            return &entry;
    return nullptr;
}

// The generic export with the kind's callback, then the tree binding under the binding rule: the distribution
// family always, furniture unless the answer is kNotExported, the structural family when the answer is 0 or
// more, openings never.
int16_t ExportOfKind(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                     const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained, ObjectKind objectKind) {
    const KindEntry* entry = EntryOfKind(objectKind);
    if (!entry)
        return kNotExported;
    GenericExportRequest request;
    // Just these four fields are filled. The boundary option keeps the request's default, and the
    // result is written by the generic export.
    request.elementIndex = record;
    request.storeyPlacement = storeyPlacement;
    request.containedElements = contained;
    request.factory = entry->factory;
    int32_t nodeType = entry->nodeType;
    // A controller that an import made from an electric distribution point goes out as one again, with the
    // attributes its node keeps.
    if (nodeType == kNodeController && HasTreeElementNode(exporter, tree::kNodeElectricDistributionPoint, table, record)) {
        // Callback and node type have to change together: with one of them alone, the entity would
        // be bound to a node of a different type.
        request.factory = NewIfcElectricDistributionPoint;
        nodeType = tree::kNodeElectricDistributionPoint;
    }
    // Runs before any binding, because the binding needs the handle it leaves in request.result.
    // An answer of 0 can also mean a kept proxy, which is then bound like a new entity.
    const int16_t answer = GenericElementExport(exporter, table, request);
    const bool distribution = objectKind >= kind::kDistributionControl && objectKind <= kind::kFlowTerminal;
    if (nodeType == 0 || !(distribution || answer >= 0))
        return answer;
    // A lamp that an import made from a light fixture keeps its attributes on the light-fixture node.
    if (table.GetTypeId(record) == kElemLamp &&
        BindTreeElementNode(exporter, tree::kNodeLightFixture, table, record, request.result))
        return answer;
    // Reached by objects, and by lamps for which the light-fixture binding above returned false.
    BindTreeElementNode(exporter, nodeType, table, record, request.result);
    return answer;
}

} // namespace

// Gives the bare callback of a kind, or null for an unknown one. Creating an entity through it
// involves none of the steps around it, such as type object, properties and tree binding.
ElementFactoryCallback FactoryOfKind(ObjectKind objectKind) {
    const KindEntry* entry = EntryOfKind(objectKind);
    return entry ? entry->factory : nullptr;
}

// Each wrapper fixes one kind and leaves the rest to ExportOfKind, so the kind number given here
// must have a row in the table above.
#define ELEMENTS_KIND_EXPORTER(Name, Kind)                                                                      \
    int16_t Name(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,                                   \
                 const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained) {               \
        return ExportOfKind(exporter, table, record, storeyPlacement, contained, Kind);                        \
    }

ELEMENTS_KIND_EXPORTER(ExportDistributionControlElement, 41)
ELEMENTS_KIND_EXPORTER(ExportDistributionFlowElement, 42)
ELEMENTS_KIND_EXPORTER(ExportFlowTreatmentDevice, 43)
ELEMENTS_KIND_EXPORTER(ExportFlowMovingDevice, 44)
ELEMENTS_KIND_EXPORTER(ExportFlowController, 45)
ELEMENTS_KIND_EXPORTER(ExportFlowStorageDevice, 46)
ELEMENTS_KIND_EXPORTER(ExportFlowFitting, 47)
ELEMENTS_KIND_EXPORTER(ExportFlowSegment, 48)
ELEMENTS_KIND_EXPORTER(ExportFlowTerminal, 49)
ELEMENTS_KIND_EXPORTER(ExportFurnishingElement, kind::kFurniture)
#undef ELEMENTS_KIND_EXPORTER

int16_t ExportStructuralObject(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                               const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained,
                               ObjectKind objectKind) {
    // Lets through openings and two inclusive ranges of kinds. Distribution and furniture kinds
    // have rows in the table too, but are meant to go through their own functions above. A kind
    // within the ranges that has no row still ends in kNotExported.
    const bool structural = objectKind == kind::kOpening ||
                            (objectKind >= kind::kFooting && objectKind <= kind::kBuildingElementPart) ||
                            (objectKind >= kind::kStandardMember && objectKind <= kind::kTransportElement);
    if (!structural)
        return kNotExported;
    return ExportOfKind(exporter, table, record, storeyPlacement, contained, objectKind);
}

// Touches none of its arguments and gives the same answer as a refused export, so a caller can
// treat both alike.
int16_t ExportUnsupportedElement(CXIfcExporter&, const IfcObjectPlacement_Hnd&, ContainedElements*) {
    return kNotExported;
}

} // namespace elements
