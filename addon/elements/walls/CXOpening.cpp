#include "elements/walls/CXOpening.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcRelFillsElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConstants.h"
#include "elements/walls/WallRegistry.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedIfc.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "psets/ElementProperties.h"
#include "shell/CXIfcOptions.h"
#include "math/VecMath.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTreeExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using math::ArcCenter;
using math::Cross;
using math::Normalized;

namespace walls {

namespace {


// At most this many placements lie between a filler's and its wall's.
constexpr int32_t kMaxFillerPlacementDepth = 8;

// The system of a placement in its wall's parent system (the storey's), in host metres: the placements from it up
// to the wall's placement composed, without the site's and the building's, so that it does not carry the rounding
// of a project offset. False when the wall's placement is not among its parents.
bool SystemInStorey(const IfcObjectPlacement_Hnd& placement, const IfcObjectPlacement_Hnd& wallPlacement,
                    double lengthFactor, geo::LocalTran& out) {
    if (!wallPlacement.IsValid() || !(lengthFactor > 0))
        return false;
    Vec3 origin(0, 0, 0), zAxis(0, 0, 1), xAxis(1, 0, 0);
    IfcLocalPlacement_Hnd level = AsIfcLocalPlacement(placement);
    for (int32_t depth = 0; level.IsValid() && depth < kMaxFillerPlacementDepth; ++depth) {
        Vec3 location, axis, refDirection;
        uint8_t is3D = 0;
        geo::GetAxis2PlacementVectors(level.GetRelativePlacement(), location, axis, refDirection, is3D);
        const geo::LocalTran step = geo::TranFromPlacement(location * (1.0 / lengthFactor), axis, refDirection);
        origin = step.TransformPoint(origin);
        zAxis = step.TransformVector(zAxis);
        xAxis = step.TransformVector(xAxis);
        if (level.GetInstanceId() == wallPlacement.GetInstanceId()) {
            out = geo::TranFromPlacement(origin, zAxis, xAxis);
            return true;
        }
        level = AsIfcLocalPlacement(level.GetPlacementRelTo());
    }
    return false;
}

IfcLabel LabelOrUnset(const CXString& text) { return text.IsEmpty() ? IfcLabel() : IfcLabel(text.GetText()); }
IfcText TextOrUnset(const CXString& text) { return text.IsEmpty() ? IfcText() : IfcText(text.GetText()); }

bool LoadFetched(ElemTable& table) { return table.FetchElem(kFirstRecord) && (!table.HasMemoFlag(kFirstRecord) || table.LoadMemo(kFirstRecord)); }

// The host door or window of the entry in record 0 of table, fetched with its memo: by GUID while the opening
// is read, by type and index afterwards (copies of an opening do not carry the GUID).
bool LoadHostElement(ElemTable& table, int32_t type, const hostkit::HostGuid& guid) {
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, type);
    table.SetGuid(kFirstRecord, guid);
    return LoadFetched(table);
}

bool LoadHostElement(ElemTable& table, int32_t type, int32_t index) {
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, type);
    table.SetElemIndex(kFirstRecord, index);
    return index > 0 && LoadFetched(table);
}

// What an earlier export of this model registered for the host element (type and index), or an empty handle.
IfcAnyHandle EarlierExport(int32_t type, int32_t index) {
    ElemTable table(1);
    const hostkit::HostGuid* guid = nullptr;
    if (!LoadHostElement(table, type, index) || !(guid = table.GetGuid(kFirstRecord)))
        return IfcAnyHandle();
    return TheGuidRegistry().FindObject(type, *guid);
}

// The same for the host element loaded in record 0 of table (loaded false when it could not be).
IfcAnyHandle EarlierExport(int32_t type, const ElemTable& table, bool loaded) {
    return loaded ? TheGuidRegistry().FindObject(type, *table.GetGuid(kFirstRecord)) : IfcAnyHandle();
}

// The opening of the GlobalId that voids the wall, or an empty handle.
IfcOpeningElement_Hnd VoidingOpening(const IfcAnyHandle& wall, const IfcGloballyUniqueId& id) {
    const IfcElement_Hnd element = AsIfcElement(wall);
    const char* wanted = id.IsSet() == kIfcTrue ? id.GetText() : nullptr;
    if (!element.IsValid() || !wanted)
        return IfcOpeningElement_Hnd();
    const IfcTypedAggregate<IfcRelVoidsElement_Hnd> voids = element.GetHasOpenings();
    for (int32_t k = 0; k < voids.GetMemberCount(); ++k) {
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(voids.GetAt(k).GetRelatedOpeningElement());
        if (!opening.IsValid())
            continue;
        const IfcGloballyUniqueId other = opening.GetGlobalId();
        if (other.IsSet() == kIfcTrue && std::strcmp(other.GetText(), wanted) == 0)
            return opening;
    }
    return IfcOpeningElement_Hnd();
}

} // namespace

CXString ShortenName(const char* text, int32_t limit, uint32_t mix) {
    CXString name(text ? text : "");
    if (limit > 15 && name.GetLength() > limit - 15) {
        CXHashString hashed(name.GetText());
        const uint32_t hash = uint32_t(hashed.GetHash()) ^ mix;
        name.Truncate(limit - 15);
        name.Append(CXString().Format("%u", hash));
    }
    return name;
}

CXOpening& CXOpening::operator=(const CXOpening& other) {
    if (this == &other)
        return *this;
    isValid = other.isValid;
    hostType = other.hostType;
    elementIndex = other.elementIndex;
    openingGuidText = other.openingGuidText;
    hostGuidText = other.hostGuidText;
    params = other.params;
    filling = other.filling;
    placement = other.placement;
    placementSet = other.placementSet;
    outline.Clear();
    for (int32_t k = 0; k < other.outline.GetCount(); ++k)
        outline.Push(other.outline.At(k));
    outlineIndices.Clear();
    for (int32_t k = 0; k < other.outlineIndices.GetCount(); ++k)
        outlineIndices.Push(other.outlineIndices.At(k));
    globalPosition = other.globalPosition;
    globalXAxis = other.globalXAxis;
    wallBase = other.wallBase;
    globalDirection = other.globalDirection;
    profile = other.profile;
    fillingElement = other.fillingElement;
    openingElement = other.openingElement;
    return *this;
}

bool CXOpening::IsDoor() const {
    return hostType == kTypeDoor || (hostType == kTypeObject && filling.IsDoor());
}

bool CXOpening::IsWindow() const {
    return hostType == kTypeWindow || (hostType == kTypeObject && filling.IsWindow());
}

bool CXOpening::FromHostDoorWindow(int32_t elemType, const hostkit::HostGuid& guid, const CXWallItem& wall) {
    hostType = elemType;
    hostGuid = guid;
    ElemTable table(1);
    if (!LoadHostElement(table, elemType, guid))
        return false;
    elementIndex = table.GetElemIndex(kFirstRecord);
    hostGuidText = table.GuidText(kFirstRecord);
    ElemRecord* record = elemType == kTypeDoor ? table.PrepareDoor(kFirstRecord) : table.PrepareWindow(kFirstRecord);
    if (!record)
        return false;
    const OpeningDesc& d = elemType == kTypeDoor ? record->desc.door : record->desc.window;
    const WallItemParams& w = wall.params;
    params.width = d.width;
    params.height = d.height;
    params.position = Vec3(d.start + d.width / 2, w.faceLow, d.sill);
    params.depth = w.thickness;
    params.direction = Vec3(1, 0, 0);
    // A polygonal wall's footprint may run beyond its record's faces where the opening stands: the opening
    // reaches across all of it there, or it would stop short of a face and not cut through.
    double low = 0, high = 0;
    const bool across =
        (w.kind == kWallPolygonal || w.kind == kWallTrapezoid) &&
        wall.FootprintAcross(params.position.x - d.width / 2, params.position.x + d.width / 2, &low, &high) &&
        high - low > kGeomTolerance;
    if (across && w.kind == kWallPolygonal) {
        params.position.y = low;
        params.depth = high - low;
    } else if (across) {
        // A trapezoidal wall grown thicker than at its begin runs beyond the record's faces on its slanted side.
        // The opening keeps its place on the right-hand face, by which its filling stands; its body starts that
        // much further right where the slanted face is the right-hand one.
        const double nearFace = std::min(low, w.faceLow), farFace = std::max(high, w.faceLow + w.thickness);
        params.acrossShift = nearFace - w.faceLow;
        params.depth = farFace - nearFace;
    }
    // A wall drawn from its own sections stands its doors and windows between its record's faces, wherever the
    // sections lie: where they reach beyond those faces, a second sweep reaches across both, so that the opening
    // cuts through the body. The first stays between the record's faces, which the import reads back from it.
    double sectionLow = 0, sectionHigh = 0;
    params.sectionShift = params.sectionDepth = 0;
    if (wall.SectionsAcross(&sectionLow, &sectionHigh)) {
        const double nearFace = std::min(sectionLow, w.faceLow);
        const double farFace = std::max(sectionHigh, w.faceLow + w.thickness);
        if (nearFace < w.faceLow - kGeomTolerance || farFace > w.faceLow + w.thickness + kGeomTolerance) {
            params.sectionShift = nearFace - w.faceLow;
            params.sectionDepth = farFace - nearFace;
        }
    }
    // In a slanted wall the opening reaches across the whole leaning section.
    const uint8_t side = elemType == kTypeDoor ? d.flags.door.opensToLeftFace : d.flags.window.flipByte;
    if (!wall.AdjustForSlantedWall(side != 0, &params.depth, &params.height, &params.position))
        return false;
    double sagitta = 0;
    Vec3 onPath = params.position;
    if (!wall.MapOpeningToArc(&params.width, &params.depth, &sagitta, &onPath, &params.direction))
        return false;
    if (wall.IsArched()) {
        // The opening starts at the right-hand face at its middle and reaches through the wall's curve. A
        // clockwise wall curves to the right: its faces bulge there by the sagitta at the opening's sides, and
        // the body starts that much further right.
        const Vec3 left(-params.direction.y, params.direction.x, 0);
        params.position = onPath + left * w.faceLow;
        params.position.z = d.sill;
        params.baseShift = sagitta;
        params.acrossShift = w.arcAngle < 0 ? sagitta : 0.0;
    }
    // The filling stands back by the reveal depth, kept inside the wall, from the face it opens to (the
    // right-hand one when the opening-side byte is set), as the host draws it; its system measures that place
    // across the wall from the right-hand face.
    const hostkit::HostOpening& host =
        elemType == kTypeDoor ? table.GetHostElem(kFirstRecord)->door : table.GetHostElem(kFirstRecord)->window;
    const double reveal = std::clamp(d.frame[0], 0.0, std::max(0.0, w.thickness));
    const double fromRightFace = host.orientation[1] != 0 ? reveal : std::max(0.0, w.thickness) - reveal;
    const bool read = elemType == kTypeDoor ? filling.ReadFromHostDoor(table, kFirstRecord, nullptr, fromRightFace)
                                            : filling.ReadFromHostWindow(table, kFirstRecord, nullptr, fromRightFace);
    if (!read)
        return false;
    if (filling.ReadStyleFlags(table, kFirstRecord))
        ComputeStyleSystems();
    filling.ReadIfcAttributes(table, kFirstRecord);
    placement = geo::TranFromPlacement(params.position, Vec3(0, 0, 1), params.direction);
    placementSet = true;
    isValid = params.width > kGeomTolerance && params.height > kGeomTolerance ? 1 : 0;
    return true;
}

bool CXOpening::ComputeStyleSystems() {
    if (!filling.hasStylePart)
        return false;
    const double width = params.width, height = params.height, depth = params.depth;
    const double reveal = filling.revealOffset;
    const bool mx = filling.styleMirrorX != 0, my = filling.styleMirrorY != 0, mz = filling.styleMirrorZ != 0;
    // The first system places the style's opening in the wall: its Z along the wall, its X up, from a corner of
    // the opening's box. A mirror in X turns it about the vertical, a mirror in Z about the wall's line, both
    // together about the normal of the wall; each keeps the box where it was, so that a reader of the file finds
    // each mirror in one axis: X in the Z axis along the wall, Z in the X axis pointing down.
    const Vec3 openingCorner(mx ? width / 2 : -width / 2, mx == mz ? depth : 0.0, mz ? height : 0.0);
    filling.styleSystem = geo::TranFromPlacement(openingCorner, Vec3(mx ? -1 : 1, 0, 0), Vec3(0, 0, mz ? -1 : 1));
    // The second places the filling in the opening, the reveal offset in from the wall's right-hand face: its X
    // along the wall, its Z up. A mirror in Y turns it about the vertical, a mirror in Z about the wall's normal;
    // the reader finds Y in its Y axis pointing back across the wall.
    const double along = my != mz ? -1.0 : 1.0;
    const Vec3 fillingCorner(-along * width / 2, reveal, mz ? height : 0.0);
    filling.styleSystem2 = geo::TranFromPlacement(fillingCorner, Vec3(0, 0, mz ? -1 : 1), Vec3(along, 0, 0));
    return true;
}

// ---- written to IFC ---------------------------------------------------------------------------------------

IfcLocalPlacement_Hnd CXOpening::WriteOpeningPlacement(CXIfcExporter& exporter, const IfcAnyHandle& wallHandle) const {
    geo::LocalTran system = placement;
    if (filling.hasStylePart) {
        geo::LocalTran composed;
        placement.Multiply(composed, filling.styleSystem);
        system = composed;
    }
    Vec3 origin = system.TransformPoint(Vec3(0, 0, 0)) * lengthFactor;
    IfcAxis2Placement3D_Hnd axes = exporter.CreateAxis2Placement3D(origin, system.TransformVector(Vec3(0, 0, 1)),
                                                                   system.TransformVector(Vec3(1, 0, 0)));
    return exporter.CreateLocalPlacement(wallHandle, IfcAxis2Placement(axes));
}

void CXOpening::IntoStyleSystem(geo::CurveEvaluator& outline, Vec3& start, double shift, double depth) const {
    // The opening is placed in its style's first system, so its body is written in that system: the same swept
    // solid in the wall, its profile moved onto the face where the system starts and turned with it, swept along
    // the system's Y, which runs across the wall from that face.
    geo::LocalTran first = filling.styleSystem;
    if (!first.ComputeInverse())
        return;
    const geo::LocalTran intoFirst(first.invRow0, first.invRow1, first.invRow2, first.invOrigin);
    const double nearFace = intoFirst.TransformPoint(Vec3(0, shift, 0)).y;
    const double farFace = intoFirst.TransformPoint(Vec3(0, shift + depth, 0)).y;
    const Vec3 styled(0, std::min(nearFace, farFace), 0);
    geo::LocalTran plain = geo::TranFromPlacement(start, Vec3(0, -1, 0), Vec3(1, 0, 0));
    geo::LocalTran solid = geo::TranFromPlacement(styled, Vec3(0, -1, 0), Vec3(1, 0, 0));
    geo::LocalTran fromPlain, profileMap;
    intoFirst.Multiply(fromPlain, plain);
    if (!solid.ComputeInverse())
        return;
    geo::LocalTran(solid.invRow0, solid.invRow1, solid.invRow2, solid.invOrigin).Multiply(profileMap, fromPlain);
    // A turn that shows the profile from its back reverses its arcs (Transform does); the plane of the profile
    // is the solid's start.
    outline.Transform(profileMap);
    outline.SetElevation(0);
    start = styled;
}

IfcProductDefinitionShape_Hnd CXOpening::WriteOpeningShape(CXIfcExporter& exporter) const {
    if (!isValid)
        return IfcProductDefinitionShape_Hnd();
    geo::CurveEvaluator outer(geo::kCurvePolygon, lengthFactor);
    if (profile.Points.GetCount() >= 3) {
        outer = profile;
        outer.Scale = lengthFactor;
    } else {
        const double w = params.width, h = params.height;
        outer.AddPoint(Vec3(-w / 2, 0, 0));
        outer.AddPoint(Vec3(w / 2, 0, 0));
        outer.AddPoint(Vec3(w / 2, h, 0));
        outer.AddPoint(Vec3(-w / 2, h, 0));
        outer.AddPoint(Vec3(-w / 2, 0, 0));
    }
    // The profile stands in the opening's XZ plane and is swept through the wall along +Y.
    const geo::CurveEvaluator profileOutline = outer;
    auto sweep = [&](double shift, double depth, geo::CurveEvaluator& outline) {
        geo::ExtrudedSolidParams solid;
        solid.location = Vec3(0, shift, 0);
        solid.axis = Vec3(0, -1, 0);
        solid.refDirection = Vec3(1, 0, 0);
        if (filling.hasStylePart)
            IntoStyleSystem(outline, solid.location, shift, depth);
        solid.direction = Vec3(0, 0, -1);
        solid.depthOrAngle = depth;
        solid.outer = &outline;
        return solid;
    };
    geo::ExtrudedSolidParams solid = sweep(params.acrossShift, params.depth, outer);
    geo::CXExtruded writer;
    writer.WriteIfcSolidWithCuts(exporter, solid.contextKind, solid);
    if (!solid.result.IsValid())
        return IfcProductDefinitionShape_Hnd();
    if (params.sectionDepth > kGeomTolerance) {
        // Both sweeps in one body: the first one alone is what a reader of the record's faces takes.
        geo::CurveEvaluator across = profileOutline;
        const geo::ExtrudedSolidParams second = sweep(params.sectionShift, params.sectionDepth, across);
        IfcSolidModel_Hnd secondSolid;
        if (writer.WriteIfcExtrudedAreaSolid(exporter, secondSolid, second)) {
            IfcTypedAggregate<IfcRepresentationItem_Hnd> items = solid.result.GetItems();
            items.AddHandle(secondSolid);
            solid.result.SetItems(items);
        }
    }
    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    representations.AddHandle(solid.result);
    return exporter.CreateProductDefinitionShape(representations);
}

// An opening of its own keeps its identity: a host element's GlobalId, or for an opening that a wall part's
// script declares, the GlobalId of the GUID the script gives it (a new one when that is no GUID).
static IfcGloballyUniqueId BareOpeningGlobalId(int32_t hostType, int32_t elementIndex, const CXString& guidText) {
    if (hostType != 0)
        return elements::GlobalIdFromElement(hostType, elementIndex);
    GUID guid{};
    char globalId[kGlobalIdSize] = {};
    if ((ParseGuid(guidText.GetText(), GuidTextForm::Braced, guid) ||
         ParseGuid(guidText.GetText(), GuidTextForm::Hyphenated, guid)) &&
        GuidToGlobalId(guid, globalId, int32_t(sizeof globalId)))
        return IfcGloballyUniqueId(globalId);
    return NewIfcGlobalId();
}

IfcOpeningElement_Hnd CXOpening::WriteIfcOpening(CXIfcExporter& exporter, const WallItemParams& wall,
                                                 const IfcAnyHandle& wallHandle,
                                                 IfcTypedAggregate<IfcProduct_Hnd>* elements) {
    (void)wall;
    IfcProductDefinitionShape_Hnd shape = WriteOpeningShape(exporter);
    IfcLocalPlacement_Hnd where = WriteOpeningPlacement(exporter, wallHandle);
    const bool bare = filling.kind == kFillNone && isValid;
    IfcGloballyUniqueId id = bare ? BareOpeningGlobalId(hostType, elementIndex, openingGuidText)
                                  : NewIfcGlobalId();
    if (bare) {
        // An opening of its own that this model holds already is moved and reshaped in place: a host
        // element's as registered, a declared one as it voids the wall under the same GlobalId.
        IfcOpeningElement_Hnd earlier =
            hostType != 0 ? AsIfcOpeningElement(EarlierExport(hostType, elementIndex)) : VoidingOpening(wallHandle, id);
        if (earlier.IsValid()) {
            earlier.SetObjectPlacement(where);
            if (shape.IsValid())
                earlier.SetRepresentation(shape);
            openingElement = earlier;
            return earlier;
        }
    }
    IfcOpeningElement_Hnd opening =
        CreateIfcOpeningElement(exporter.Factory(), id, exporter.GetOwnerHistory(), IfcLabel(), IfcText(),
                                IfcLabel("Opening"), where, shape, IfcIdentifier(hostGuidText.GetText()));
    openingElement = opening;
    if (!opening.IsValid() || !wallHandle.IsValid())
        return opening;
    if (bare) {
        ElemTable table(1);
        if (LoadHostElement(table, hostType, elementIndex)) {
            TableGuidElements registry(table);
            RegisterElementHandle(registry, kFirstRecord, opening);
        }
        if (elements)
            elements->AddHandleToSet(opening);
    }
    CreateIfcRelVoidsElement(exporter.Factory(), NewIfcGlobalId(),
                             exporter.GetOwnerHistory(), IfcLabel(), IfcText(), AsIfcElement(wallHandle),
                             opening);
    return opening;
}

bool CXOpening::WriteFillerShape(CXIfcExporter& exporter, const IfcObjectPlacement_Hnd& system,
                                 IfcProductDefinitionShape_Hnd& shape, Vec3& size) const {
    ElemTable table(1);
    const bool loaded = LoadHostElement(table, hostType, elementIndex);
    return WriteFillerShape(exporter, table, loaded, system, shape, size);
}

bool CXOpening::WriteFillerShape(CXIfcExporter& exporter, ElemTable& table, bool loaded,
                                 const IfcObjectPlacement_Hnd& system, IfcProductDefinitionShape_Hnd& shape,
                                 Vec3& size) const {
    if (!loaded)
        return false;
    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    // The body from the host's 3D model, expressed in the filler's own system: its written placement read back
    // in its storey's system, at the level of the element's story.
    geo::CXBrep body;
    geo::LocalTran own;
    const IfcProduct_Hnd wall = openingElement.IsValid() ? AsIfcProduct(openingElement.GetVoidsElements()
                                                                              .GetRelatingBuildingElement())
                                                         : IfcProduct_Hnd();
    const IfcObjectPlacement_Hnd wallPlacement =
        wall.IsValid() ? wall.GetObjectPlacement() : AsIfcLocalPlacement(system).GetPlacementRelTo();
    Vec3 low, high;
    const bool placed = SystemInStorey(system, wallPlacement, lengthFactor, own);
    const bool built = placed && body.FromElementWithTran(table, kFirstRecord, own, nullptr) && body.loops.GetCount() > 0;
    if (built && body.GetBoundingBox(low, high)) {
        // Each filler gets a body of its own: where it stands across its wall depends on the wall, so two
        // fillers of one part need not have one body in their own systems.
        IfcShapeRepresentation_Hnd bodyRep;
        if (CXIfcOptions::GetFlag28() && body.WriteIfcMapped(exporter, bodyRep, false, "Body") && bodyRep.IsValid())
            representations.AddHandle(bodyRep);
        elements::AppendBoundingBoxRepresentation(exporter, body, representations);
        size = high - low;
    } else {
        // No body: the filling is its opening's box in its own system, its width along X, its frame depth along Y
        // and its height along Z. Where the options ask for bodies and the host built none, a line says so.
        if (placed && !built && CXIfcOptions::GetFlag28())
            elements::ReportElementWithoutBody(table, kFirstRecord, true);
        double depth = 0, b = 0;
        if (table.GetLibPartParamNumber(kFirstRecord, "B", -1, &b) && b > kGeomTolerance)
            depth = b;
        if (depth <= kGeomTolerance || depth > params.depth)
            depth = params.depth;
        const Vec3 extent(params.width, depth, params.height);
        IfcShapeRepresentation_Hnd boxRep;
        geo::CXBBox().WriteIfcBoundingBox(boxRep, exporter, Vec3(0, 0, 0), extent);
        if (boxRep.IsValid())
            representations.AddHandle(boxRep);
        size = extent;
    }
    if (representations.GetMemberCount() > 0)
        shape = exporter.CreateProductDefinitionShape(representations);
    return true;
}

IfcLocalPlacement_Hnd CXOpening::WriteFillerPlacement(CXIfcExporter& exporter, const IfcAnyHandle& opening) const {
    // The filling's placement in the opening.
    geo::LocalTran system = filling.transformSet ? filling.transform : geo::LocalTran();
    if (filling.hasStylePart) {
        // The opening stands in its style's first system, so the filling's second system is read back through
        // it: the filling lands where the second system puts it in the opening's own placement.
        geo::LocalTran first = filling.styleSystem;
        if (first.ComputeInverse())
            geo::LocalTran(first.invRow0, first.invRow1, first.invRow2, first.invOrigin)
                .Multiply(system, filling.styleSystem2);
    }
    Vec3 origin = system.TransformPoint(Vec3(0, 0, 0)) * lengthFactor;
    IfcAxis2Placement3D_Hnd axes = exporter.CreateAxis2Placement3D(origin, system.TransformVector(Vec3(0, 0, 1)),
                                                                   system.TransformVector(Vec3(1, 0, 0)));
    return exporter.CreateLocalPlacement(opening, IfcAxis2Placement(axes));
}

bool CXOpening::WriteFiller(CXIfcExporter& exporter, const WallItemParams& wall, const IfcAnyHandle& wallHandle,
                            IfcTypedAggregate<IfcProduct_Hnd>* elements, int32_t exterior, bool share,
                            IfcBuildingElement_Hnd& out) {
    // Filler bodies are not shared (WriteFillerShape says why).
    (void)share;
    out = IfcBuildingElement_Hnd();
    const bool isDoor = hostType == kTypeDoor;
    // The host door or window, fetched once with its memo for all that reads it here. Only the window's
    // description below writes into its record, and it is put back as it was fetched.
    ElemTable host(1);
    const bool loaded = LoadHostElement(host, hostType, elementIndex);
    if (!isDoor) {
        // The window's reveal and rebate values travel with its description, copied in the description's order:
        // frameFlag takes its first flag (b1 clear, the left-hand face) and openingSide its second (b2). None of
        // the seven is written to the file, and nothing after this reads them: the filling's placement and hand
        // were taken from the orientation bytes themselves (b1 the face it opens to, b0 against b1 its
        // mirroring) when the filling was read from the host window, and the import sets its record's flag byte
        // and orientation bytes from what it reads in the file, not from these.
        const OpeningDesc fetched = host.GetDesc(kFirstRecord)->window;
        if (loaded)
            if (ElemRecord* record = host.PrepareWindow(kFirstRecord)) {
                const OpeningDesc& d = record->desc.window;
                filling.insetDepth = d.frame[0];
                filling.frameFlag = d.flags.window.opensToLeftFace;
                filling.sideLeft = d.frame[1];
                filling.sideRight = d.frame[2];
                filling.extraA = d.frame[3];
                filling.extraB = d.further[0];
                filling.openingSide = d.flags.window.flipByte;
                record->desc.window = fetched;
            }
    }
    // A filler this model holds already (its wall changed and is written again) is moved and reshaped in place
    // with its opening: a second one would repeat its GlobalId.
    IfcBuildingElement_Hnd earlier = AsIfcBuildingElement(EarlierExport(hostType, host, loaded));
    if (earlier.IsValid()) {
        out = earlier;
        fillingElement = earlier;
        const IfcTypedAggregate<IfcRelFillsElement_Hnd> fills = earlier.GetFillsVoids();
        IfcOpeningElement_Hnd opening =
            fills.GetMemberCount() > 0 ? fills.GetAt(0).GetRelatingOpeningElement() : IfcOpeningElement_Hnd();
        if (!opening.IsValid())
            return true;
        openingElement = opening;
        opening.SetObjectPlacement(WriteOpeningPlacement(exporter, wallHandle));
        const IfcProductDefinitionShape_Hnd openingShape = WriteOpeningShape(exporter);
        if (openingShape.IsValid())
            opening.SetRepresentation(openingShape);
        IfcProductDefinitionShape_Hnd shape;
        Vec3 size;
        const IfcLocalPlacement_Hnd where = WriteFillerPlacement(exporter, opening);
        if (WriteFillerShape(exporter, host, loaded, where, shape, size)) {
            earlier.SetObjectPlacement(where);
            if (shape.IsValid())
                earlier.SetRepresentation(shape);
        }
        return true;
    }
    IfcOpeningElement_Hnd opening = WriteIfcOpening(exporter, wall, wallHandle, elements);
    if (!opening.IsValid())
        return false;
    IfcLocalPlacement_Hnd where = WriteFillerPlacement(exporter, opening);
    IfcProductDefinitionShape_Hnd shape;
    Vec3 size;
    if (!WriteFillerShape(exporter, host, loaded, where, shape, size)) {
        // The filler failed: the opening and its voiding relation go again, so nothing points at them.
        IfcRelVoidsElement_Hnd voids = opening.GetVoidsElements();
        if (voids.IsValid())
            voids.DeleteInstance();
        opening.DeleteInstance();
        openingElement = IfcOpeningElement_Hnd();
        gMessageLog.AppendFormat("Error:   the door or window %s could not be written.\n", hostGuidText.GetText());
        return false;
    }
    double height = params.height > kGeomTolerance ? params.height : size.z;
    double width = params.width > kGeomTolerance ? params.width : size.x;
    IfcPositiveLengthMeasure overallHeight, overallWidth;
    if (height > kGeomTolerance)
        overallHeight = IfcPositiveLengthMeasure(height * lengthFactor);
    if (width > kGeomTolerance)
        overallWidth = IfcPositiveLengthMeasure(width * lengthFactor);
    const IfcGloballyUniqueId id = elements::GlobalIdFromElement(hostType, elementIndex);
    const IfcIdentifier tag(filling.tag.IsEmpty() ? hostGuidText.GetText() : filling.tag.GetText());
    IfcDoor_Hnd door;
    IfcWindow_Hnd window;
    if (isDoor) {
        door = CreateIfcDoor(exporter.Factory(), id, exporter.GetOwnerHistory(), LabelOrUnset(filling.name),
                             TextOrUnset(filling.description), LabelOrUnset(filling.objectType), where, shape, tag,
                             overallHeight, overallWidth);
        out = door;
    } else {
        window = CreateIfcWindow(exporter.Factory(), id, exporter.GetOwnerHistory(), LabelOrUnset(filling.name),
                                 TextOrUnset(filling.description), LabelOrUnset(filling.objectType), where, shape,
                                 tag, overallHeight, overallWidth);
        out = window;
    }
    if (!out.IsValid())
        return false;
    fillingElement = out;
    CreateIfcRelFillsElement(exporter.Factory(), NewIfcGlobalId(),
                             exporter.GetOwnerHistory(), IfcLabel(), IfcText(), opening, out);
    filling.WriteFillerStyle(exporter, door, window);
    if (loaded) {
        // Registered first, then its property sets (the parameter conversion runs once, inside the element
        // properties) and draughting set, then its tree node's sets.
        TableGuidElements registry(host);
        RegisterElementHandle(registry, kFirstRecord, out);
        pset::ExportElementProperties(elements::PropertyContextOf(exporter), host, kFirstRecord, out);
        pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), host, kFirstRecord, out);
        if (CXIfcTree* tree = exporter.GetTree())
            BindExportedElement(*tree, isDoor ? kNodeDoor : kNodeWindow, host, kFirstRecord, out, exporter);
    }
    if (elements)
        elements->AddHandleToSet(out);
    if (exterior != kExteriorUnknown)
        pset::ExportBooleanProperty(elements::PropertyTargetOf(exporter), out,
                                    isDoor ? "Pset_DoorCommon" : "Pset_WindowCommon", "IsExterior",
                                    exterior == kExterior ? 1 : 0);
    return true;
}

IfcDoor_Hnd CXOpening::WriteIfcWallDoor(CXIfcExporter& exporter, const WallItemParams& wall,
                                        const IfcAnyHandle& wallHandle, IfcTypedAggregate<IfcProduct_Hnd>* elements,
                                        int32_t exterior, bool share) {
    IfcBuildingElement_Hnd out;
    if (!WriteFiller(exporter, wall, wallHandle, elements, exterior, share, out))
        return IfcDoor_Hnd();
    return AsIfcDoor(out);
}

IfcWindow_Hnd CXOpening::WriteIfcWallWindow(CXIfcExporter& exporter, const WallItemParams& wall,
                                            const IfcAnyHandle& wallHandle,
                                            IfcTypedAggregate<IfcProduct_Hnd>* elements, int32_t exterior,
                                            bool share) {
    IfcBuildingElement_Hnd out;
    if (!WriteFiller(exporter, wall, wallHandle, elements, exterior, share, out))
        return IfcWindow_Hnd();
    return AsIfcWindow(out);
}

} // namespace walls
