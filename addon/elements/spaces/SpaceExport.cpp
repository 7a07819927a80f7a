#include "elements/spaces/SpaceExport.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcClassification.h"
#include "binding/generated/entities/IfcClassificationReference.h"
#include "binding/generated/entities/IfcRelAssociatesClassification.h"
#include "binding/generated/entities/IfcSpace.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/ElementShape.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/spaces/SpaceConstants.h"
#include "export/ExportQuantities.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <cmath>
#include <cstring>

namespace elements {

using namespace spaces;

namespace {

const Vec3 kUp(0, 0, 1);
const Vec3 kEast(1, 0, 0);

// What was written for a space: its shape, its placement and the placement's transform relative to the storey.
struct WrittenShape {
    IfcProductDefinitionShape_Hnd shape;
    IfcLocalPlacement_Hnd placement;
    geo::LocalTran placementTran;
};

IfcLabel LabelOrUnset(const CXString& text) { return text.IsEmpty() ? IfcLabel() : IfcLabel(text.GetText()); }

bool SameText(const IfcString& value, const char* text) {
    return value.IsSet() == kIfcTrue && value.GetText() && std::strcmp(value.GetText(), text) == 0;
}

geo::LocalTran ExtrusionPlacement(const geo::CXExtruded& extruded) {
    return PlacementTran(extruded.GetLocalTran(), Vec3(0, 0, extruded.startOffset));
}

// How an existing space matches the element's extrusion: 1 same shape and place, 2 same shape elsewhere, 0 else.
int32_t MatchExistingExtrusion(const IfcSpace_Hnd& existing, const geo::CXExtruded& extruded) {
    geo::CXProduct product(existing);
    IfcRepresentation_Hnd body;
    if (!product.FindBodyRepresentation(&body))
        return 0;
    geo::LocalTran placed;
    geo::GetProductLocalTran(placed, existing.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    geo::CXExtruded old;
    if (!geo::ReadIfc(old, body, placed, true))
        return 0;
    geo::CXExtruded mine(extruded);
    mine.PlaceProfiles();
    const int32_t answer = mine.Compare(old, nullptr);
    return answer == 1 || answer == 2 ? answer : 0;
}

// The same for the element's body against an existing faceted-brep body.
int32_t MatchExistingBody(const IfcSpace_Hnd& existing, const geo::CXBrep& body) {
    geo::CXProduct product(existing);
    IfcRepresentation_Hnd representation;
    if (!product.FindBodyRepresentation(&representation))
        return 0;
    geo::CXShapeRep shape(representation);
    geo::CXBrep old;
    if (!shape.HasBrepItems() || !geo::ReadIfc(old, representation))
        return 0;
    geo::LocalTran placed;
    geo::GetProductLocalTran(placed, existing.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    old.SetPlacement(placed);
    const int32_t answer = body.CompareVertices(old);
    return answer == 1 || answer == 2 ? answer : 0;
}

void AddBoundingBox(CXIfcExporter& exporter, const Vec3& corner, const Vec3& size,
                    IfcTypedAggregate<IfcRepresentation_Hnd>& list) {
    IfcShapeRepresentation_Hnd box;
    geo::CXBBox().WriteIfcBoundingBox(box, exporter, corner, size);
    if (box.IsValid())
        list.AddHandle(box);
}

// The swept "Body", the box and the placement of an extrusion; false when the body could not be written.
bool WriteExtrudedShape(CXIfcExporter& exporter, const geo::CXExtruded& extruded, const IfcAnyHandle& storey,
                        WrittenShape& out) {
    IfcShapeRepresentation_Hnd body;
    geo::LocalTran system;
    Vec3 offset;
    // The arbitrary profile keeps the zone's outline point for point.
    if (!extruded.WriteBodyRep(exporter, false, body, system, offset) || !body.IsValid())
        return false;
    IfcTypedAggregate<IfcRepresentation_Hnd> list;
    list.AddHandle(body);
    Vec3 corner, size;
    if (extruded.GetBoundingBox(&corner, &size))
        AddBoundingBox(exporter, corner - offset, size, list); // the placement moves the object system by offset
    out.placementTran = PlacementTran(system, offset);
    out.shape = exporter.CreateProductDefinitionShape(list);
    out.placement = exporter.CreateElementPlacement(storey, out.placementTran, CXAnyHandle::lengthFactor);
    return out.shape.IsValid() && out.placement.IsValid();
}

// The mapped "Body", the box and the placement of a body of the 3D model; false when the body was not written.
bool WriteBodyShape(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, geo::CXBrep& body,
                    const IfcAnyHandle& storey, WrittenShape& out) {
    IfcShapeRepresentation_Hnd representation;
    if (!body.WriteIfcMapped(exporter, representation, table.GetMemoItemCount(i) == 0, "Body") ||
        !representation.IsValid())
        return false;
    IfcTypedAggregate<IfcRepresentation_Hnd> list;
    list.AddHandle(representation);
    Vec3 low, high;
    if (body.GetBoundingBox(low, high))
        AddBoundingBox(exporter, low, high - low, list);
    out.placementTran = body.placement;
    out.shape = exporter.CreateProductDefinitionShape(list);
    out.placement = body.WritePlacement(StoreyPlacementOf(storey), exporter);
    return out.shape.IsValid() && out.placement.IsValid();
}

// The space record for the space containment and the space boundaries: the space's placement in the model,
// its origin raised by the story's level.
void RecordSpace(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const IfcSpace_Hnd& space,
                 const geo::LocalTran& placement) {
    if (!CXIfcOptions::IsFlag46Clear() && !CXIfcOptions::IsFlag48Clear())
        return;
    CXSpaceRec record;
    record.elemType = table.GetTypeId(i);
    record.elemIndex = table.GetElemIndex(i);
    if (const hostkit::HostGuid* guid = table.GetGuid(i))
        record.guid = *guid;
    record.space = space;
    Vec3 origin = placement.origin;
    origin.z += GetStoryLevel(table.GetStoryIndex(i));
    record.tran = geo::TranFromPlacement(origin, placement.TransformVector(kUp), placement.TransformVector(kEast));
    exporter.AddSpaceRecord(record);
}

void ExportSpaceProperties(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const IfcSpace_Hnd& space) {
    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, space);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, space);
}

// The space's node of the model tree names the zone: its Name is the zone's number, its LongName the zone's
// name. A node made before it knew them (empty) takes them now, so that binding it does not blank them out of
// the space. The node alone changes: the zone holds the texts already.
void CompleteSpaceNode(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const SpaceTexts& texts) {
    CXIfcTree* tree = exporter.GetTree();
    const hostkit::HostGuid* guid = table.GetGuid(i);
    IFCRealObjectNode* node = tree && guid ? tree->FindByGuid(*guid, tree::kNodeSpace) : nullptr;
    if (!node)
        return;
    if (node->GetName().IsEmpty() && !texts.number.IsEmpty())
        node->IFCRealObjectNode::SetNameC(texts.number.GetText(), true);
    const char* longName = node->GetLongName();
    if ((!longName || !*longName) && !texts.name.IsEmpty())
        node->IFCRealObjectNode::SetLongNameC(texts.name.GetText());
}

// The signed plan area of a closed contour whose segments are straight or circular arcs, and its length: the
// polygon of its points, plus for each arc the circular segment between its chord and the arc.
double ContourPlanArea(const geo::CurveEvaluator& contour, double* length) {
    double twiceArea = 0, arcArea = 0, perimeter = 0;
    const int32_t n = contour.Points.GetCount();
    for (int32_t k = 0; k + 1 < n; ++k) {
        const Vec3& a = contour.Points.At(k);
        const Vec3& b = contour.Points.At(k + 1);
        twiceArea += a.x * b.y - b.x * a.y;
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        const geo::CurveArc* arc = contour.FindArc(k);
        // A record of the reversed segment sweeps the other way along this one.
        const double sweep = !arc ? 0.0 : arc->From == k ? arc->Angle : -arc->Angle;
        const double half = std::fabs(sweep) / 2;
        if (chord <= 0 || std::sin(half) <= 0) {
            perimeter += chord;
            continue;
        }
        const double radius = chord / (2 * std::sin(half));
        perimeter += radius * 2 * half;
        arcArea += std::copysign(radius * radius / 2 * (2 * half - std::sin(2 * half)), sweep);
    }
    if (length)
        *length = perimeter;
    return twiceArea / 2 + arcArea;
}

// A zone whose outline has collapsed onto a line or a point (or is thinner than the tolerance) bounds no room:
// as a space it would carry a profile without area and get boundaries from the walls it lies in.
bool ZoneOutlineHasNoArea(ElemTable& table, RecordIndex i) {
    geo::CurveEvaluator outline(geo::kCurvePolygon, 1.0);
    if (!outline.FromHostElement(table, i, 1))
        return false; // no outline to judge: the geometry steps decide
    double perimeter = 0;
    const double area = std::fabs(ContourPlanArea(outline, &perimeter));
    return area <= kMinZoneOutlineWidth * perimeter / 2;
}

void ReportZoneWithoutArea(ElemTable& table, RecordIndex i, const SpaceTexts& texts) {
    gMessageLog.AppendFormat("Warning: The outline of the zone '%s' (number '%s', %s) has no area; the zone is "
                             "not exported.",
                             texts.name.GetText(), texts.number.GetText(), table.GuidText(i).GetText());
    gMessageLog.EndLine();
}

void ReportGeometryNotWritten(ElemTable& table, RecordIndex i) {
    gMessageLog.AppendFormat("Error:   The body of the space %s could not be written; the space is left out.",
                             table.GuidText(i).GetText());
    gMessageLog.EndLine();
}

} // namespace

bool ReadSpaceTexts(ElemTable& table, RecordIndex record, SpaceTexts& texts) {
    texts = SpaceTexts();
    const int32_t type = table.GetTypeId(record);
    if (type == kElemZone) {
        ElemRecord* zone = table.PrepareZone(record);
        if (!zone)
            return false;
        const ZoneDesc& d = zone->desc.zone;
        if (std::strncmp(d.layerName, kUsableAreaLayer, sizeof d.layerName) == 0)
            return false;
        texts.number = d.number;
        texts.name = d.name;
        if (!table.GetZoneCategory(record, texts.categoryCode, texts.categoryName)) {
            texts.categoryCode = "";
            texts.categoryName = "";
        }
        return true;
    }
    if (type != kElemObject)
        return false;
    table.PrepareObject(record);
    table.EnsureMemo(record);
    auto read = [&](const char* name, CXString& out) {
        if (!table.GetLibPartParamText(record, name, out))
            out = kNotDefined;
    };
    read(kNumberParam, texts.number);
    read(kNameParam, texts.name);
    read(kCategoryParam, texts.categoryName);
    texts.categoryCode = kObjectCategoryCode;
    return true;
}

bool ExportSpaceClassification(const IfcSpace_Hnd& space, const CXString& code, const CXString& name,
                               CXIfcExporter& exporter) {
    if (!space.IsValid() || code.IsEmpty() || name.IsEmpty())
        return false;
    IfcFactory& factory = exporter.Factory();
    IfcClassificationReference_Hnd reference;
    IfcTypedAggregate<IfcClassificationReference_Hnd> references;
    GetAllIfcClassificationReference(factory, references);
    for (int32_t k = 0; k < references.GetMemberCount() && !reference.IsValid(); ++k) {
        const IfcClassificationReference_Hnd candidate = references.GetAt(k);
        if (SameText(candidate.GetItemReference(), code.GetText()) && SameText(candidate.GetName(), name.GetText()))
            reference = candidate;
    }
    if (reference.IsValid()) {
        IfcTypedAggregate<IfcRelAssociatesClassification_Hnd> relations;
        GetAllIfcRelAssociatesClassification(factory, relations);
        for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
            IfcRelAssociatesClassification_Hnd relation = relations.GetAt(k);
            const IfcClassificationNotationSelect relating = relation.GetRelatingClassification();
            if (!relating.IsIfcClassificationReference() ||
                relating.AsIfcClassificationReference().IsSameInstance(reference) != kIfcTrue)
                continue;
            return IfcAddToInstanceSet(relation, "RelatedObjects", space);
        }
        // A reference that no relation uses yet (another exporter's) still classifies the space: it gets its own
        // relation below instead of losing its category.
    } else {
        reference = CreateIfcClassificationReference(factory, IfcLabel(), IfcIdentifier(code.GetText()),
                                                     IfcLabel(name.GetText()), IfcClassification_Hnd());
        if (!reference.IsValid())
            return false;
    }
    IfcTypedAggregate<IfcRoot_Hnd> related(true);
    related.AddHandleToSet(space);
    const IfcRelAssociatesClassification_Hnd relation = CreateIfcRelAssociatesClassification(
        factory, NewIfcGlobalId(), exporter.GetOwnerHistory(), IfcLabel(),
        IfcText(), related, IfcClassificationNotationSelect(reference));
    return relation.IsValid();
}

int16_t ExportSpace(CXIfcExporter& exporter, ElemTable& table, const SpaceExportRequest& request) {
    const RecordIndex i = request.record;
    SpaceTexts texts;
    if (!ReadSpaceTexts(table, i, texts))
        return kNotExported;
    const int32_t type = table.GetTypeId(i);
    if (type == kElemZone && ZoneOutlineHasNoArea(table, i)) {
        ReportZoneWithoutArea(table, i, texts);
        return kNotExported;
    }
    geo::TranMat34 planar;
    planar.SetIdentity();
    if (type == kElemObject) {
        Vec3 origin, zAxis, xAxis;
        if (table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr)) {
            exporter.SetCurrentElementAxes(origin, zAxis, xAxis);
            planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
        }
    }
    const IfcAnyHandle found = FindRegisteredObject(table, i, type);
    IfcSpace_Hnd existing = IsIfcSpace(found) ? AsIfcSpace(found) : IfcSpace_Hnd();
    const IfcAnyHandle storey = request.storey ? *request.storey : IfcAnyHandle();

    WrittenShape written;
    bool shapeWritten = false;
    geo::CXExtruded extruded;
    geo::CXBrep body;
    if (extruded.FromElement(table, i)) {
        if (existing.IsValid()) {
            const int32_t match = MatchExistingExtrusion(existing, extruded);
            if (match != 0) {
                ExportSpaceProperties(exporter, table, i, existing);
                if (match == 2)
                    existing.SetObjectPlacement(exporter.CreateElementPlacement(
                        storey, ExtrusionPlacement(extruded), CXAnyHandle::lengthFactor));
                return 0;
            }
        }
        shapeWritten = WriteExtrudedShape(exporter, extruded, storey, written);
    } else if (body.FromElement(table, i, planar, true)) {
        if (existing.IsValid()) {
            const int32_t match = MatchExistingBody(existing, body);
            if (match == 2)
                existing.SetObjectPlacement(body.WritePlacement(StoreyPlacementOf(storey), exporter));
            if (match != 0)
                return 0;
        }
        shapeWritten = WriteBodyShape(exporter, table, i, body, storey, written);
    } else {
        return kNotExported;
    }
    // A space is written whole or not at all: without its body there is no IfcSpace, no record and no node.
    if (!shapeWritten) {
        ReportGeometryNotWritten(table, i);
        return kNotExported;
    }

    IfcSpace_Hnd space = existing;
    const bool fresh = !existing.IsValid();
    if (fresh) {
        IfcElementCompositionEnum composition(IfcElementCompositionEnum::COMPLEX);
        IfcInternalOrExternalEnum interior(IfcInternalOrExternalEnum::INTERNAL);
        space = CreateIfcSpace(exporter.Factory(), StoredOrNewGlobalId(table, i), exporter.GetOwnerHistory(),
                               LabelOrUnset(texts.number), IfcText(), IfcLabel(), written.placement, written.shape,
                               LabelOrUnset(texts.name), composition, interior, IfcLengthMeasure());
        if (!space.IsValid()) {
            ReportElementNotWritten(table, i, "IfcSpace");
            return kNotExported;
        }
        if (!texts.categoryCode.IsEmpty() && !texts.categoryName.IsEmpty())
            ExportSpaceClassification(space, texts.categoryCode, texts.categoryName, exporter);
    } else {
        space.SetObjectPlacement(written.placement);
        space.SetRepresentation(written.shape);
    }
    RecordSpace(exporter, table, i, space, written.placementTran);
    if (fresh) {
        if (request.aggregated)
            request.aggregated->AddHandle(space);
        RegisterExportedElement(table, i, space);
    }
    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, space);
    exportrun::ExportQuantityClassification(exporter, table, i, space);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, space);
    CompleteSpaceNode(exporter, table, i, texts);
    BindTreeElementNode(exporter, tree::kNodeSpace, table, i, space);
    return 0;
}

} // namespace elements
