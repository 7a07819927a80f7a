/*
 * Turns one host door or window record into an IfcDoor or IfcWindow with its placement, optional
 * body, overall size and style. ExportDoorWindow picks the converter from the object kind, runs
 * Load, then WriteIfc, and registers the element and writes its properties only once a valid
 * entity has come out. Load has to run first, because it fills the transform, body, size and part
 * name that WriteIfc reads. The door and window classes differ in their parameters and in the
 * entity they create, while place, body and size go through the shared base class. Overall sizes
 * are kept as read and scaled by the length factor only on writing.
 */
#include "elements/walls/DoorWindowExport.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/ElementGlobalId.h"
#include "elements/ElementPropertyContext.h"
#include "elements/ObjectKind.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/walls/WallConstants.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ProductIfc.h"
#include "libparts/LibraryIdentifiers.h"
#include "math/VecMath.h"
#include "psets/ElementProperties.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <memory>
#include <new>

namespace walls {

namespace {

constexpr int32_t kPartNameSize = 256; // 255 characters of a library-part name

IfcPositiveLengthMeasure LengthOrUnset(bool present, double value, double factor) {
    return present && value > kGeomTolerance ? IfcPositiveLengthMeasure(value * factor) : IfcPositiveLengthMeasure();
}

} // namespace

bool CXDoorWindow::GetOverallSize(double* widthOut, double* heightOut) const {
    Vec3 lo, hi;
    if (body.loops.GetCount() == 0 || !body.GetBoundingBox(lo, hi))
        return false;
    *widthOut = hi.x - lo.x;
    *heightOut = hi.z - lo.z;
    return true;
}

bool CXDoorWindow::CheckCornerWindow(ElemTable& table, RecordIndex i) {
    cornerWindow = false;
    // One matching subtype is enough; after it the || no longer queries the table.
    for (const char* subtype : libparts::kCornerWindowSubtypes)
        cornerWindow = cornerWindow || table.CheckObjectSubtype(i, subtype);
    return cornerWindow;
}

bool CXDoorWindow::BuildBody(ElemTable& table, RecordIndex i) {
    tag = table.GuidText(i);
    geo::TranMat34 planar;
    planar.SetIdentity();
    Vec3 origin, zAxis, xAxis;
    if (table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr)) {
        transform = geo::TranFromPlacement(origin, zAxis, xAxis);
        // planar carries the origin and only the turn about Z, taken from the X axis: (0, 1, 0)
        // gives a quarter turn. Any tilt stays in transform alone.
        planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
    }
    if (!body.FromElement(table, i, planar, true))
        return false;
    shareBody = table.GetMemoItemCount(i) == 0;
    return true;
}

bool CXDoorWindow::ReadOverallSize(ElemTable& table, RecordIndex i, double* widthOut, double* heightOut) {
    double a = 0, b = 0;
    if (table.GetLibPartParamNumber(i, "A", -1, &a) && table.GetLibPartParamNumber(i, "B", -1, &b)) {
        *widthOut = a;
        *heightOut = b;
        return true;
    }
    return GetOverallSize(widthOut, heightOut);
}

bool CXDoorWindow::WritesBody() const { return CXIfcOptions::GetFlag28() || cornerWindow; }

void CXDoorWindow::LoadPlaceAndSize(ElemTable& table, RecordIndex i) {
    // The element stands at its own place whether or not its body is written.
    Vec3 origin, zAxis, xAxis;
    if (table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr))
        transform = geo::TranFromPlacement(origin, zAxis, xAxis);
    // Has to come before WritesBody, which reads the flag set here.
    if (!CXIfcOptions::GetFlag28())
        CheckCornerWindow(table, i);
    if (WritesBody())
        BuildBody(table, i);
    // Runs after BuildBody because the fallback measures the body. With no body built and no "A"
    // and "B" on the part, the size stays absent.
    sizePresent = ReadOverallSize(table, i, &width, &height);
    char name[kPartNameSize] = {};
    if (table.GetLibPartName(i, name, kPartNameSize))
        partName = name;
    globalId = elements::GetElementGlobalId(table, i);
    // Set last, so that a Load which returned early at the parameters still counts as unloaded.
    loaded = true;
}

bool CXDoorWindow::WritePlacementAndShape(CXIfcExporter& exporter, const IfcAnyHandle& parent,
                                          IfcLocalPlacement_Hnd& placement, IfcProductDefinitionShape_Hnd& shape) {
    ConvertUnit units;
    placement = exporter.CreateElementPlacement(parent, transform, units.lengthFactor);
    if (!placement.IsValid())
        return false;
    // Having no body is not a failure: the element goes out with a placement and an empty shape.
    // The same holds when writing the body fails below.
    if (!WritesBody() || body.loops.GetCount() == 0)
        return true;
    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    IfcShapeRepresentation_Hnd bodyRep;
    if (!body.WriteIfcMapped(exporter, bodyRep, shareBody, "Body"))
        return true;
    if (bodyRep.IsValid())
        representations.AddHandle(bodyRep);
    elements::AppendBoundingBoxRepresentation(exporter, body, representations);
    if (representations.GetMemberCount() > 0)
        shape = exporter.CreateProductDefinitionShape(representations);
    return true;
}

bool CXDoor::Load(ElemTable& table, RecordIndex i) {
    double left = 1;
    // Read before the parameters, which take the opening side as an argument. The part holds it as
    // a number: 0 clears leftOpening, another value sets it, and a part without the parameter
    // keeps the default true.
    if (table.GetLibPartParamNumber(i, "ifc_left_opening", -1, &left))
        leftOpening = left != 0;
    if (!parameters.ReadFromElement(table, i, false, leftOpening))
        return false;
    LoadPlaceAndSize(table, i);
    return true;
}

bool CXDoor::WriteIfc(CXIfcExporter& exporter, const IfcAnyHandle& parent, IfcBuildingElement_Hnd& out) {
    out = IfcBuildingElement_Hnd();
    IfcLocalPlacement_Hnd placement;
    IfcProductDefinitionShape_Hnd shape;
    if (!WritePlacementAndShape(exporter, parent, placement, shape))
        return false;
    ConvertUnit units;
    // The three empty values are the name, description and object type. The tag is filled in
    // BuildBody, so an element exported without building a body gets none. Height comes before
    // width, as in the IFC entity.
    const IfcDoor_Hnd door = CreateIfcDoor(
        exporter.Factory(), globalId, exporter.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement, shape,
        tag.IsEmpty() ? IfcIdentifier() : IfcIdentifier(tag.GetText()),
        LengthOrUnset(sizePresent, height, units.lengthFactor), LengthOrUnset(sizePresent, width, units.lengthFactor));
    if (!door.IsValid())
        return false;
    parameters.WriteIfcStyle(exporter, door, partName, leftOpening, cornerWindow);
    out = door;
    return true;
}

bool CXWindow::Load(ElemTable& table, RecordIndex i) {
    if (!parameters.ReadFromElement(table, i, false))
        return false;
    LoadPlaceAndSize(table, i);
    return true;
}

bool CXWindow::WriteIfc(CXIfcExporter& exporter, const IfcAnyHandle& parent, IfcBuildingElement_Hnd& out) {
    out = IfcBuildingElement_Hnd();
    IfcLocalPlacement_Hnd placement;
    IfcProductDefinitionShape_Hnd shape;
    if (!WritePlacementAndShape(exporter, parent, placement, shape))
        return false;
    ConvertUnit units;
    const IfcWindow_Hnd window = CreateIfcWindow(
        exporter.Factory(), globalId, exporter.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement, shape,
        tag.IsEmpty() ? IfcIdentifier() : IfcIdentifier(tag.GetText()),
        LengthOrUnset(sizePresent, height, units.lengthFactor), LengthOrUnset(sizePresent, width, units.lengthFactor));
    if (!window.IsValid())
        return false;
    parameters.WriteIfcStyle(exporter, window, partName, cornerWindow);
    out = window;
    return true;
}

int16_t ExportDoorWindow(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const IfcAnyHandle& parent,
                         IfcTypedAggregate<IfcProduct_Hnd>* elements, int32_t objectKind) {
    std::unique_ptr<CXDoorWindow> converter;
    int32_t nodeType = 0;
    if (objectKind == elements::kind::kDoorExported) {
        converter.reset(new (std::nothrow) CXDoor());
        nodeType = kNodeDoor;
    } else if (objectKind == elements::kind::kWindowExported || objectKind == elements::kind::kWindowExported2) {
        converter.reset(new (std::nothrow) CXWindow());
        nodeType = kNodeWindow;
    }
    if (!converter)
        return -1;
    converter->Load(table, i);
    IfcBuildingElement_Hnd written;
    // The return value of Load can be ignored above because IsLoaded reports the same outcome.
    if (!converter->IsLoaded() || !converter->WriteIfc(exporter, parent, written) || !written.IsValid())
        return -1;
    if (elements)
        elements->AddHandleToSet(written);
    elements::RegisterExportedElement(table, i, written);
    pset::ExportElementProperties(elements::PropertyContextOf(exporter), table, i, written);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(exporter), table, i, written);
    elements::BindTreeElementNode(exporter, nodeType, table, i, written);
    return 0;
}

} // namespace walls
