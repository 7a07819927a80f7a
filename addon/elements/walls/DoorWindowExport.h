// Door and window objects on export: a host library-part object that the object classification takes for a
// door (kind 22) or a window (kinds 26 and 28) is written as an IfcDoor or IfcWindow at its place, with its
// body and bounding box when the option "Door/Window as BREP" asks for them (a corner window always), its
// overall size, and the door or window style that carries its lining and panel properties.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "elements/walls/DoorWindowParams.h"
#include "foundation/CXString.h"
#include "geometry/CXBrep.h"
#include "geometry/Transforms.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;
template <class T>
class IfcTypedAggregate;

namespace walls {

// What the door and window converters share: the element's placement, its body when built, and its sizes.
class CXDoorWindow {
public:
    CXDoorWindow() = default;
    CXDoorWindow(const CXDoorWindow&) = delete;
    CXDoorWindow& operator=(const CXDoorWindow&) = delete;
    virtual ~CXDoorWindow() = default;

    bool IsLoaded() const { return loaded; }
    // The width (X extent) and height (Z extent) of the body; false when it has no faces.
    virtual bool GetOverallSize(double* width, double* height) const;
    // Reads record i of the table (the host object, fetched with its memo); false when its parameters cannot
    // be read (the converter then stays unloaded).
    virtual bool Load(ElemTable& table, RecordIndex i) = 0;
    // Creates the IfcDoor or IfcWindow placed relative to parent; false (out empty) when nothing was written.
    virtual bool WriteIfc(CXIfcExporter& exporter, const IfcAnyHandle& parent, IfcBuildingElement_Hnd& out) = 0;

    // Whether the element's part derives from one of the host's corner-window parts (sets the flag).
    bool CheckCornerWindow(ElemTable& table, RecordIndex i);
    // The element's body from the host's 3D model in its own system; false when it cannot be built.
    bool BuildBody(ElemTable& table, RecordIndex i);
    // The part's "A" and "B", else the body's extent; false when neither gives both.
    bool ReadOverallSize(ElemTable& table, RecordIndex i, double* width, double* height);
    // The element's IfcLocalPlacement relative to the parent product's placement and, when the body is to be
    // written, its "Body" and "BoundingBox" representations; false when the placement could not be made.
    bool WritePlacementAndShape(CXIfcExporter& exporter, const IfcAnyHandle& parent, IfcLocalPlacement_Hnd& placement,
                                IfcProductDefinitionShape_Hnd& shape);
    const CXString& GetTag() const { return tag; }

    geo::LocalTran transform;
    geo::CXBrep body;
    bool shareBody = false;
    bool cornerWindow = false;
    CXString tag;
    bool loaded = false;

protected:
    // The steps both Load implementations share after the parameters were read.
    void LoadPlaceAndSize(ElemTable& table, RecordIndex i);
    // Whether the body is written: the option asks for door and window bodies, or a corner window.
    bool WritesBody() const;

    double width = 0, height = 0;
    bool sizePresent = false;
    CXString partName;
    IfcGloballyUniqueId globalId;
};

class CXDoor : public CXDoorWindow {
public:
    bool Load(ElemTable& table, RecordIndex i) override;
    bool WriteIfc(CXIfcExporter& exporter, const IfcAnyHandle& parent, IfcBuildingElement_Hnd& out) override;

    CXDoorParameters parameters;
    bool leftOpening = true;
};

class CXWindow : public CXDoorWindow {
public:
    bool Load(ElemTable& table, RecordIndex i) override;
    bool WriteIfc(CXIfcExporter& exporter, const IfcAnyHandle& parent, IfcBuildingElement_Hnd& out) override;

    CXWindowParameters parameters;
};

// Writes the door or window object of record i (objectKind 22, 26 or 28) placed relative to the parent product
// (the storey), registers
// it, writes its property sets and binds its tree node, and adds it to elements when given. 0 when it was
// written; -1 for another kind, or when the element cannot be loaded or placed.
int16_t ExportDoorWindow(CXIfcExporter& exporter, ElemTable& table, RecordIndex i, const IfcAnyHandle& parent,
                         IfcTypedAggregate<IfcProduct_Hnd>* elements, int32_t objectKind);

} // namespace walls
