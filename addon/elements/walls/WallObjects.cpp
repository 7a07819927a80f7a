// Walls drawn as library-part objects on export: the object's body without its openings in the object's own
// system, the openings its part's script declares in opening-head blocks, and the axis of the host's standard
// wall part; and the windows of a wall-like part, written as walls of their own.
#include "elements/walls/CXWallItem.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/walls/WallConstants.h"
#include "elements/walls/WallRegistry.h"
#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTreeExport.h"

namespace walls {

namespace {

// The host library's standard wall part: objects whose part derives from it have their axis along "A".
constexpr const char* kStandardWallPartUnId =
    "{F0000024-5A11-4C0D-9E00-000000005024}-{00000000-0000-0000-0000-000000000000}";

void PushParam(CXPagedArray<OpeningHeadParam>& list, const char* name, double value) {
    OpeningHeadParam p;
    p.name = CXString(name);
    p.type = kParamLength;
    p.value = value;
    list.Push(p);
}

IfcLabel LabelOrUnset(const CXString& text) { return text.IsEmpty() ? IfcLabel() : IfcLabel(text.GetText()); }
IfcText TextOrUnset(const CXString& text) { return text.IsEmpty() ? IfcText() : IfcText(text.GetText()); }

} // namespace

bool CXWallItem::FromHostObject(ElemTable& table, RecordIndex index) {
    params.kind = kWallObject;
    isExternal = ExteriorStateOf(table, index);
    Vec3 origin, zAxis, xAxis;
    if (!table.GetPlacementAxes(index, &origin, &zAxis, &xAxis, nullptr))
        return false;
    geo::TranMat34 planar;
    planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
    geo::CXBrep body;
    if (!body.FromElementNoOpenings(table, index, planar, true) || !body.valid)
        return false;
    brep = body;
    noMemoItems = table.GetMemoItemCount(index) == 0 ? 1 : 0;
    placement = geo::TranFromPlacement(origin, zAxis, xAxis);
    params.storyIndex = table.GetStoryIndex(index);
    params.storyLevel = GetStoryLevel(params.storyIndex);
    params.baseOffset = origin.z;
    // The object's fill (or composite) is the wall's material.
    int16_t material = 0;
    if (table.GetCompositeOrFill(index, &material)) params.material = material;
    // What the comparison with an earlier export measures: the place, the direction and the body's height.
    params.start = origin;
    params.end = origin + xAxis;
    Vec3 low, high;
    if (brep.GetBoundingBox(low, high))
        params.height = high.z - low.z;
    isValid = 1;
    ReadLibraryPartOpenings(table, index);
    ReadStandardWallPart(table, index);
    return true;
}

bool CXWallItem::ReadLibraryPartOpenings(ElemTable& table, RecordIndex index) {
    CXString script;
    if (table.ReadLibPartSectionText(index, script) <= 0 || script.IsEmpty())
        return false;
    double a = 1, b = 1, height = 1;
    table.GetLibPartSizes(index, &a, &b, &height);
    CXPagedArray<OpeningHeadParam> partParams;
    PushParam(partParams, "A", a);
    PushParam(partParams, "B", b);
    double zzyzx = 0;
    if (table.GetLibPartParamNumber(index, "ZZYZX", -1, &zzyzx))
        PushParam(partParams, "ZZYZX", zzyzx);
    uint32_t scan = 0;
    for (;;) {
        CXOpening opening;
        const uint32_t before = scan;
        if (!opening.ReadOpeningHead(script.GetText(), scan, partParams, brep.vertices, nullptr) || scan <= before)
            break;
        // The head's outline is read with x counted against the cut's X axis; the opening writer lays x along
        // the placement's X, which is that axis.
        for (int32_t k = 0; k < opening.profile.Points.GetCount(); ++k)
            opening.profile.Points.Get(k).x = -opening.profile.Points.At(k).x;
        opening.hostGuidText = opening.openingGuidText;
        opening.wallBase = params.baseOffset;
        if (opening.IsDoor())
            doors.Push(opening);
        else if (opening.IsWindow() || (opening.isValid && opening.filling.kind == kFillNone))
            windows.Push(opening);
    }
    return true;
}

bool CXWallItem::ReadStandardWallPart(ElemTable& table, RecordIndex index) {
    if (!table.CheckObjectSubtype(index, kStandardWallPartUnId))
        return false;
    double length = 0;
    if (!table.GetLibPartSizes(index, &length, nullptr, nullptr))
        return false;
    params.start = placement.TransformPoint(Vec3(0, 0, 0));
    params.end = placement.TransformPoint(Vec3(length, 0, 0));
    params.kind = kWallStandardPart;
    return true;
}

// A window whose part is wall-like goes out as an IfcWall of its own, placed where its opening would be in
// the wall and described by the filling's box.
IfcWall_Hnd CXOpening::WriteIfcWallPart(CXIfcExporter& exporter, const WallItemParams& wall,
                                        const IfcAnyHandle& wallHandle, IfcTypedAggregate<IfcProduct_Hnd>* elements) {
    (void)wall;
    geo::LocalTran system = placement;
    if (filling.hasStylePart) {
        geo::LocalTran composed;
        placement.Multiply(composed, filling.styleSystem);
        system = composed;
    }
    const Vec3 origin = system.TransformPoint(Vec3(0, 0, 0)) * lengthFactor;
    IfcAxis2Placement3D_Hnd axes = exporter.CreateAxis2Placement3D(origin, system.TransformVector(Vec3(0, 0, 1)),
                                                                   system.TransformVector(Vec3(1, 0, 0)));
    IfcLocalPlacement_Hnd where = exporter.CreateLocalPlacement(wallHandle, IfcAxis2Placement(axes));
    IfcProductDefinitionShape_Hnd shape;
    Vec3 size;
    if (!WriteFillerShape(exporter, where, shape, size))
        return IfcWall_Hnd();
    // Written before (its wall changed and is written again): moved and reshaped in place.
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostType);
    table.SetElemIndex(kFirstRecord, elementIndex);
    const bool loaded = elementIndex > 0 && table.FetchElem(kFirstRecord) && (!table.HasMemoFlag(kFirstRecord) || table.LoadMemo(kFirstRecord));
    const hostkit::HostGuid* guid = loaded ? table.GetGuid(kFirstRecord) : nullptr;
    IfcWall_Hnd earlier = guid ? AsIfcWall(TheGuidRegistry().FindObject(hostType, *guid)) : IfcWall_Hnd();
    if (earlier.IsValid()) {
        earlier.SetObjectPlacement(where);
        if (shape.IsValid())
            earlier.SetRepresentation(shape);
        return earlier;
    }
    const IfcIdentifier tag(filling.tag.IsEmpty() ? hostGuidText.GetText() : filling.tag.GetText());
    IfcWall_Hnd part = CreateIfcWall(exporter.Factory(), elements::GlobalIdFromElement(hostType, elementIndex),
                                     exporter.GetOwnerHistory(), LabelOrUnset(filling.name),
                                     TextOrUnset(filling.description), LabelOrUnset(filling.objectType), where, shape,
                                     tag);
    if (!part.IsValid())
        return part;
    if (loaded) {
        TableGuidElements registry(table);
        RegisterElementHandle(registry, kFirstRecord, part);
        pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, kFirstRecord, part);
        pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, kFirstRecord, part);
        if (CXIfcTree* tree = exporter.GetTree())
            BindExportedElement(*tree, kNodeWall, table, kFirstRecord, part, exporter);
    }
    if (elements)
        elements->AddHandleToSet(part);
    return part;
}

} // namespace walls
