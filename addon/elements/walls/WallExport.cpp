// The export of one host wall: the IfcWall or IfcWallStandardCase with placement, axis, body and bounding box,
// material, quantities, openings, doors and windows, created or updated in place.
#include "elements/walls/WallExport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "binding/generated/entities/IfcWallStandardCase.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConnections.h"
#include "elements/walls/WallConstants.h"
#include "elements/walls/WallRegistry.h"
#include "export/ExportMaterials.h"
#include "export/ExportQuantities.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTreeExport.h"

#include <cmath>
#include <map>
#include <memory>

using math::ArcCenter;
using math::Cross;
using math::Normalized;

namespace walls {

namespace {

// Turns one host wall into its IFC entity, with ExportIfcWall steering and the CXWallItem methods
// writing the pieces. The item is read from the host record, the GUID registry is asked for an
// IfcWall already made, and that wall is compared with the parameters kept in WrittenWalls. A wall
// that is the same or only moved takes a short path that refreshes properties and quantities.
// Otherwise material and placement are written first, then the entity is made or updated, and
// shape, openings and connections follow, because they need its handle.
constexpr const char* kQuantityDescription = "QTO_CLASSIFICATION";

// What each IfcWall of this process was written from, by instance id (ids are never reused in a process).
std::map<int64_t, WallItemParams>& WrittenWalls() {
    // Entries are added or replaced by ExportIfcWall alone and nothing removes them, so the map
    // lives as long as the process.
    static std::map<int64_t, WallItemParams> written;
    return written;
}

} // namespace

// Fills only params, wallHandle and isValid; the footprint, cuts, polygons and brep of the item
// stay as the caller had them. When it answers false the item is untouched.
bool ReadWallItemFromIfc(CXWallItem& item, const IfcWall_Hnd& wall) {
    auto found = WrittenWalls().find(int64_t(wall.GetInstanceId()));
    if (!wall.IsValid() || found == WrittenWalls().end())
        return false;
    item.params = found->second;
    item.wallHandle = wall;
    item.isValid = 1;
    return true;
}

// ---- placement and representation -------------------------------------------------------------------------

IfcLocalPlacement_Hnd CXWallItem::CreatePlacement(CXIfcExporter& exporter, const IfcAnyHandle& storey) const {
    // Only the origin is a length and takes lengthFactor; the two axes are directions and stay
    // unscaled. With a factor of 1000 an origin at (2, 3, 0) is written as (2000, 3000, 0).
    const Vec3 origin = placement.TransformPoint(Vec3(0, 0, 0)) * lengthFactor;
    IfcAxis2Placement3D_Hnd axes = exporter.CreateAxis2Placement3D(origin, placement.TransformVector(Vec3(0, 0, 1)),
                                                                   placement.TransformVector(Vec3(1, 0, 0)));
    return exporter.CreateLocalPlacement(storey, IfcAxis2Placement(axes));
}

// Brings the wall's start and end into its own system, scales them and drops their height, since
// the axis is a 2D curve. An end that cannot be transformed, or a curve that cannot be made, gives
// an empty handle, and WriteRepresentation then leaves the axis out.
IfcShapeRepresentation_Hnd CXWallItem::WriteAxis(CXIfcExporter& exporter) const {
    geo::LocalTran inverse = placement;
    Vec3 a, b;
    if (!inverse.InverseTransformPoint(params.start, &a) || !inverse.InverseTransformPoint(params.end, &b))
        return IfcShapeRepresentation_Hnd();
    a = a * lengthFactor;
    b = b * lengthFactor;
    IfcCartesianPoint_Hnd first = exporter.CreateCartesianPoint2D(a.x, a.y);
    IfcCartesianPoint_Hnd last = exporter.CreateCartesianPoint2D(b.x, b.y);
    IfcRepresentationItem_Hnd item;
    // The test is exact: any angle other than 0, however small, is written as a trimmed circle.
    if (params.arcAngle == 0) {
        IfcTypedAggregate<IfcCartesianPoint_Hnd> points(true);
        points.AddHandle(first);
        points.AddHandle(last);
        item = exporter.CreatePolyline(points);
    } else {
        item = geo::WriteIfcTrimmedCircle(exporter, Vec3(a.x, a.y, 0), Vec3(b.x, b.y, 0), params.arcAngle, first, last);
    }
    if (!item.IsValid())
        return IfcShapeRepresentation_Hnd();
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items(true);
    items.AddHandle(item);
    return exporter.CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan, exportctx::kRepCurve2D,
                                         exportctx::kContextSelectorUnused, items, "Axis");
}

// The wall's kind and data pick one source for the body: the extruded footprint, the section
// polygons, or the brep. The branches exclude each other, so a writer that fails does not pass the
// wall on to the next source. A profiled wall without polygons does reach the brep branch.
IfcShapeRepresentation_Hnd CXWallItem::WriteWallBody(CXIfcExporter& exporter, const IfcAnyHandle& wall) const {
    if (IsStandardKind() || params.kind == kWallTrapezoid || params.kind == kWallPolygonal) {
        geo::ExtrudedSolidParams solid;
        // Declared outside the branch below because solid keeps a pointer to it until the writer
        // has run.
        IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> halfSpaces(true);
        if (cuts.HasCuts()) {
            cuts.WriteIfcHalfSpaces(exporter, lengthFactor, halfSpaces);
            solid.representationType = exportctx::kRepClipping;
            solid.halfSpaces = &halfSpaces;
        }
        // The scale is set on a copy, so the item's own footprint keeps its scale for later
        // readers.
        geo::CurveEvaluator outer = footprint;
        outer.Scale = lengthFactor;
        // The solid starts at the origin of the wall's own system and rises along its Z. The
        // position in the building is already in the placement from CreatePlacement; giving it
        // here too would apply it twice.
        solid.location = Vec3(0, 0, 0);
        solid.axis = Vec3(0, 0, 1);
        solid.refDirection = Vec3(1, 0, 0);
        solid.direction = Vec3(0, 0, 1);
        solid.depthOrAngle = params.height;
        solid.outer = &outer;
        geo::CXExtruded writer;
        writer.WriteIfcSolidWithCuts(exporter, solid.contextKind, solid);
        if (solid.result.IsValid())
            return solid.result;
    } else if (params.kind == kWallProfiled && polygons.GetCount() > 0) {
        IfcShapeRepresentation_Hnd representation;
        geo::LocalTran system;
        Vec3 offset;
        if (polygons.GetCount() == 1) {
            const geo::CXExtruded extrusion = SectionExtrusion(polygons.At(0));
            if (!IsArched())
                extrusion.WriteBodyRep(exporter, false, representation, system, offset);
            else
                extrusion.WriteWallBodyRep(exporter, false, params.start, params.end, params.arcAngle, representation,
                                           system, offset, sweepBefore, sweepAfter);
        } else {
            // Several sections: the body is the box around them, straight also for an arched wall; the
            // sections themselves go out as the wall's parts.
            geo::CurveEvaluator around(geo::kCurvePolygon, 1.0);
            around.FromPolygonList(polygons);
            SectionExtrusion(around).WriteBodyRep(exporter, false, representation, system, offset);
            // The parts are attached to the wall entity, so ExportIfcWall has to create the wall
            // before it asks for the representation.
            WriteProfileParts(exporter, wall);
        }
        if (representation.IsValid())
            return representation;
    } else if (brep.valid) {
        geo::CXBrep body = brep;
        IfcShapeRepresentation_Hnd representation;
        if (body.WriteIfcMapped(exporter, representation, noMemoItems != 0, "Body") && representation.IsValid())
            return representation;
    }
    // Reached when no branch fits the wall as well as when the chosen writer gave nothing. The
    // export goes on: the wall keeps its axis and box and merely lacks a body.
    gMessageLog.Append("Error: WriteWallBody failed!\n");
    return IfcShapeRepresentation_Hnd();
}

// Collects axis, body and box in this order. Each is optional and is left out when its writer
// gives no valid handle, so one failure does not cost the wall the others.
IfcProductDefinitionShape_Hnd CXWallItem::WriteRepresentation(CXIfcExporter& exporter, const IfcAnyHandle& wall) const {
    if (!isValid)
        return IfcProductDefinitionShape_Hnd();
    IfcTypedAggregate<IfcRepresentation_Hnd> representations(true);
    if (IsStandardKind() || params.kind == kWallTrapezoid || params.kind == kWallStandardPart ||
        params.kind == kWallProfiled) {
        IfcShapeRepresentation_Hnd axis = WriteAxis(exporter);
        if (axis.IsValid())
            representations.AddHandle(axis);
    }
    IfcShapeRepresentation_Hnd body = WriteWallBody(exporter, wall);
    if (body.IsValid())
        representations.AddHandle(body);
    Vec3 corner, size;
    if (GetBodyExtent(&corner, &size)) {
        geo::CXBBox box;
        IfcShapeRepresentation_Hnd boxRep;
        box.WriteIfcBoundingBox(boxRep, exporter, corner, size);
        if (boxRep.IsValid())
            representations.AddHandle(boxRep);
    }
    return exporter.CreateProductDefinitionShape(representations);
}

// ---- material and quantities ------------------------------------------------------------------------------

IfcMaterialSelect CXWallItem::WriteMaterial(CXIfcExporter& exporter, int32_t* materialKind) const {
    int32_t scratch = 0;
    // Callers that do not need the kind may pass null; the rest of the method then writes to
    // scratch. The kind stays 0 when no material is found and also for a material list.
    int32_t& kind = materialKind ? *materialKind : scratch;
    kind = 0;
    IfcMaterialSelect select;
    // This branch returns even when no usage could be made, so such a wall never falls back to a
    // single material or a list.
    if (IsStandardKind() || params.isSlanted) {
        // Layers stack from the right-hand face (faceLow) to the left one, along the wall's local Y.
        IfcMaterialLayerSetUsage_Hnd usage = exportrun::LayerSetUsage(
            exporter, params.material, params.thickness, params.faceLow, 2, 1, lengthFactor, &kind);
        if (usage.IsValid())
            select = IfcMaterialSelect(usage);
        return select;
    }
    // Section materials win over params.material, which counts only when there are no polygons.
    // Its sign then decides: 12 is looked up as a fill index and gives one material, -5 goes to
    // the list export, and 0 leaves the select empty.
    if (polygons.GetCount() >= 2) {
        int32_t created = 0;
        IfcMaterialList_Hnd list = exportrun::ExportIfcMaterialListOfIndices(exporter, polygonMaterials, &created);
        if (list.IsValid())
            select = IfcMaterialSelect(list);
    } else if (polygons.GetCount() == 1) {
        IfcMaterial_Hnd material = exportrun::MaterialByFillIndex(exporter, polygonMaterials.At(0));
        if (material.IsValid()) {
            kind = 1;
            select = IfcMaterialSelect(material);
        }
    } else if (params.material > 0) {
        IfcMaterial_Hnd material = exportrun::MaterialByFillIndex(exporter, params.material);
        if (material.IsValid()) {
            kind = 1;
            select = IfcMaterialSelect(material);
        }
    } else if (params.material < 0) {
        int32_t created = 0;
        IfcMaterialList_Hnd list = exportrun::ExportIfcMaterialList(exporter, params.material, &created);
        if (list.IsValid())
            select = IfcMaterialSelect(list);
    }
    return select;
}

bool CXWallItem::ExportQuantities(CXIfcExporter& exporter, ElemTable& table, RecordIndex index,
                                  const IfcAnyHandle& wall) const {
    if (!CXIfcOptions::GetFlag30())
        return false;
    // Volume, skin volumes and footprint area as every element gets them, with the two side areas in the same
    // unnamed set.
    geo::CXBrep body;
    geo::TranMat34 identity;
    identity.SetIdentity();
    if (!body.FromElement(table, index, identity, true))
        return false;
    // The file draws the body clipped by the wall's own cut planes (in the wall's system), and so it is measured.
    geo::CXCutParams cutsOnStory = cuts;
    // The body and the wall's line are in the storey's system, so the cuts have to be brought
    // there. This is done on a copy, as the member must stay in the wall's system for
    // WriteWallBody.
    cutsOnStory.TransformAll(placement);
    // Clipping has to come before the side areas are taken, or they would include the parts the
    // cuts remove.
    body.ClipByCuts(cutsOnStory, nullptr);
    double left = 0, right = 0;
    bool found = false;
    Vec3 u = params.end - params.start;
    u.z = 0;
    // u is the wall's unit direction in plan: from (1, 1) to (4, 5) the difference (3, 4) has
    // length 5 and gives (0.6, 0.8). A line shorter than the tolerance has no direction and takes
    // X instead of being normalized.
    u = u.Length() < kGeomTolerance ? Vec3(1, 0, 0) : Normalized(u);
    // Kinds that match none of these branches leave found false; they get no side areas but still
    // go through the classification export below.
    if (params.kind == kWallStraight) {
        found = body.GetSideAreas(left, right, u);
    } else if (params.kind == kWallArched || params.kind == kWallStandardOther) {
        Vec3 centre;
        ArcCentre(&centre);
        // The brep answers the faces towards the centre and away from it: the centre lies on the left of a wall
        // turning left and on the right of one turning right.
        if (params.arcAngle < 0)
            found = body.GetSideAreas3(right, left, centre);
        else
            found = body.GetSideAreas3(left, right, centre);
    } else if (params.kind == kWallTrapezoid) {
        const double sign = params.flipped ? -1.0 : 1.0;
        // The normal points to the right of u, and the slanting face follows from the change in
        // thickness. For a wall from (0, 0) to (10, 0), unflipped, with thickness 0.2 and
        // thickness2 0.3, the shift is (0, -0.1) and moved points from (0, 0) to (10, -0.1).
        // Flipped, the shift is (0, 0.1) and moved takes the place of the first direction instead
        // of the second.
        const Vec3 normal(u.y, -u.x, 0);
        const Vec3 shift = normal * ((params.thickness2 - params.thickness) * sign);
        const Vec3 moved = Normalized((params.end + shift) - params.start);
        found = params.flipped ? body.GetSideAreas2(left, right, moved, u) : body.GetSideAreas2(left, right, u, moved);
    }
    // The side areas come from the brep already in the file's area unit, like its volume and footprint.
    exportrun::QuantityList sides;
    if (found) {
        // Each side is tested by itself, so one area can be written without the other.
        if (exportrun::IsWritableQuantity(wall, "NetSideAreaLeft", left))
            sides.Push(exportrun::ExportQuantityArea(exporter, "NetSideAreaLeft", kQuantityDescription, left));
        if (exportrun::IsWritableQuantity(wall, "NetSideAreaRight", right))
            sides.Push(exportrun::ExportQuantityArea(exporter, "NetSideAreaRight", kQuantityDescription, right));
    }
    // The list is passed on even when it is empty, together with the same transformed cuts that
    // clipped the body above.
    return exportrun::ExportQuantityClassification(exporter, table, index, wall, &sides, &cutsOnStory);
}

bool CXWallItem::ExportOpenings(CXIfcExporter& exporter, const IfcAnyHandle& wall,
                                IfcTypedAggregate<IfcProduct_Hnd>* elements) {
    for (int32_t k = 0; k < doors.GetCount(); ++k) {
        CXOpening& opening = doors.Get(k);
        // Only a valid opening without a filling is written as a bare hole; an invalid one takes
        // the door writer as well. The windows below follow the same rule.
        if (!opening.isValid || opening.filling.kind != kFillNone)
            opening.WriteIfcWallDoor(exporter, params, wall, elements, isExternal, !params.isSlanted);
        else
            opening.WriteIfcOpening(exporter, params, wall, elements);
    }
    for (int32_t k = 0; k < windows.GetCount(); ++k) {
        CXOpening& opening = windows.Get(k);
        if (!opening.isValid || opening.filling.kind != kFillNone)
            opening.WriteIfcWallWindow(exporter, params, wall, elements, isExternal, !params.isSlanted);
        else
            opening.WriteIfcOpening(exporter, params, wall, elements);
    }
    for (int32_t k = 0; k < kind19Windows.GetCount(); ++k)
        kind19Windows.Get(k).WriteIfcWallPart(exporter, params, wall, elements);
    return true;
}

// ---- the export step --------------------------------------------------------------------------------------

int16_t ExportIfcWall(CXIfcExporter& exporter, ElemTable& table, RecordIndex index, const IfcAnyHandle& storey,
                      IfcTypedAggregate<IfcProduct_Hnd>* elements) {
    // With std::nothrow a failed allocation gives null, which is answered as kWallNoItem, instead
    // of throwing.
    std::unique_ptr<CXWallItem> item(new (std::nothrow) CXWallItem());
    if (!item)
        return kWallNoItem;
    item->FromHostElement(table, index);
    const IfcIdentifier tag(table.GuidText(index).GetText());

    IfcWall_Hnd wall;
    const hostkit::HostGuid* guid = table.GetGuid(index);
    // Without a GUID there is nothing to look up: wall stays invalid and the element is written as
    // a new entity.
    if (guid) {
        IfcAnyHandle existing = TheGuidRegistry().FindObject(table.GetTypeId(index), *guid);
        if (existing.IsValid())
            wall = AsIfcWall(existing);
    }
    if (wall.IsValid()) {
        // The wall is in the model already: the same wall keeps everything, a moved one gets a new placement.
        CXWallItem written;
        // A wall found in the registry but not in WrittenWalls has nothing to be compared with and
        // goes on to the full update below.
        if (ReadWallItemFromIfc(written, wall)) {
            geo::LocalTran moved;
            const int32_t same = written.CompareGeometry(*item, &moved);
            // Of the answers, 1 leaves the placement alone and 2 relocates the wall by moved; any
            // other answer means a full update. Openings, material, connections and tree node are
            // not written again on this path.
            if (same == 1 || same == 2) {
                pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, index, wall);
                item->ExportQuantities(exporter, table, index, wall);
                pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, index, wall);
                // The wall now stands where the host's wall is: a later comparison measures from there, or
                // the move would be applied once more.
                if (same == 2 && exporter.RelocateToStoreyPlacement(wall, moved, item->lengthFactor))
                    WrittenWalls()[int64_t(wall.GetInstanceId())] = item->params;
                // When the relocation did not succeed, the stored parameters were left alone, so
                // the next comparison still measures from the old place.
                return kWallWritten;
            }
        }
    }
    // An element without a usable wall now leaves the wall an earlier step wrote as it stands.
    if (!item->isValid)
        return wall.IsValid() ? kWallWritten : kWallNotWritten;
    // The material comes before the entity because its kind helps decide which class is created.
    int32_t materialKind = 0;
    IfcMaterialSelect material = item->WriteMaterial(exporter, &materialKind);
    IfcLocalPlacement_Hnd placement = item->CreatePlacement(exporter, storey);
    if (!placement.IsValid())
        return wall.IsValid() ? kWallWritten : kWallNotWritten;
    // Taken before wall is assigned below, since the steps after creation still need to tell a new
    // wall from an updated one.
    const bool created = !wall.IsValid();
    if (created) {
        // IfcWallStandardCase is meant for walls with a material layer set usage, so a standard
        // shape whose material gave kind 0 becomes a plain IfcWall. The class is chosen only here;
        // an update keeps the entity and its class.
        const bool standard = materialKind != 0 && item->IsStandardKind();
        const IfcGloballyUniqueId id = elements::GetElementGlobalId(table, index);
        if (standard)
            wall = CreateIfcWallStandardCase(exporter.Factory(), id, exporter.GetOwnerHistory(), IfcLabel(), IfcText(),
                                             IfcLabel(), placement, IfcProductRepresentation_Hnd(), tag);
        else
            wall = CreateIfcWall(exporter.Factory(), id, exporter.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(),
                                 placement, IfcProductRepresentation_Hnd(), tag);
        if (!wall.IsValid())
            return kWallNotWritten;
        // The caller may pass no list. Only a newly created wall is added; an updated one is not
        // added again.
        if (elements)
            elements->AddHandleToSet(wall);
        TableGuidElements registry(table);
        RegisterElementHandle(registry, index, wall);
    } else {
        wall.SetObjectPlacement(placement);
    }
    // Done for new and updated walls alike, so that the next export compares against the geometry
    // written now.
    WrittenWalls()[int64_t(wall.GetInstanceId())] = item->params;
    IfcProductDefinitionShape_Hnd shape = item->WriteRepresentation(exporter, wall);
    // An invalid shape is not set: an updated wall then keeps its earlier representation and a new
    // one stays without.
    if (shape.IsValid())
        wall.SetRepresentation(shape);
    if (created)
        exportrun::ExportMaterialAssociation(exporter, wall, material);
    item->ExportOpenings(exporter, wall, elements);
    if (item->IsStandardKind())
        ExportWallConnections(exporter, table, index, wall);
    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, index, wall);
    if (CXIfcTree* tree = exporter.GetTree())
        BindExportedElement(*tree, kNodeWall, table, index, wall, exporter);
    item->ExportQuantities(exporter, table, index, wall);
    // The exterior state has three values; an unknown one writes no property at all rather than a
    // false IsExternal.
    if (item->isExternal != kExteriorUnknown)
        pset::ExportBooleanProperty(elements::PropertyTargetOf(exporter), wall, "Pset_WallCommon",
                                    "IsExternal", item->isExternal == kExterior ? 1 : 0);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, index, wall);
    // Only an element with a GUID has its wall registered, where its fillings and relations find it.
    return guid ? kWallWritten : kWallNotWritten;
}

} // namespace walls
