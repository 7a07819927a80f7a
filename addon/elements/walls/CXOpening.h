// CXOpening: one opening of a wall with its size, place, outline and the door or window that fills it. On
// export it is filled from a host door or window of the wall and written as an IfcOpeningElement voiding the
// wall, with the IfcDoor or IfcWindow that fills it.
//
// Notation: the opening's placement is a system in the wall's local system (X along the wall, Z up); its
// profile lies in the placement's XZ plane (x along the wall, centred on the origin, y up from the sill) and
// is extruded through the wall along the placement's -Y for params.depth.
#pragma once

#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/walls/DoorWindowParams.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/CurveEvaluator.h"
#include "geometry/Transforms.h"
#include "hostkit/Elements.h"

#include <cstdint>

class CXIfcExporter;
class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;
class IfcAggregate;

namespace geo {
struct OpeningClippingRequest;
}
template <class T>
class IfcTypedAggregate;

namespace walls {

class CXWallItem;
struct WallItemParams;

struct CXOpeningParams {
    virtual ~CXOpeningParams() = default;
    double height = 0;
    double width = 0;
    Vec3 position;              // x along the wall from its start, y across, z sill
    Vec3 direction{1, 0, 0};
    double depth = 0;
    double baseShift = 0;
    double acrossShift = 0;     // where the body starts across the wall from the placement (negative: right)
    // A second sweep of the profile through the wall, where the wall's body reaches beyond the faces the first
    // one spans: where it starts across the wall from the placement, and how deep (0: none).
    double sectionShift = 0;
    double sectionDepth = 0;
};

// One parameter of a wall part as the opening-head reader takes it: its name, host parameter type and value.
struct OpeningHeadParam {
    CXString name;
    int32_t type = 0;
    double value = 0;
};

// A filler-kind host element: the door or window that fills the opening, loaded for one writer call.
struct FillerBody;

class CXOpening : public ConvertUnit {
public:
    CXOpening() { ResetUnits(); }
    CXOpening(const CXOpening& other) : ConvertUnit() { *this = other; }
    // Copies every member but the unit factors and the host GUID.
    CXOpening& operator=(const CXOpening& other);

    bool IsDoor() const;
    bool IsWindow() const;

    // Export: fills the opening from a host door (type 5) or window (type 4) of the wall; false when the
    // element cannot be loaded or its parameter set cannot be read.
    bool FromHostDoorWindow(int32_t elemType, const hostkit::HostGuid& guid, const CXWallItem& wall);
    // The two systems of a filling with a style part.
    bool ComputeStyleSystems();
    // Import: the clipping openings of an element's extrusion (the maker behind CXExtruded::AddOpeningClippings);
    // true when the last cut made its opening object.
    static bool AddClippings(const geo::OpeningClippingRequest& request);
    // Import: reads an opening of an IfcWall with its filling into this record, in the wall's terms; an opening
    // that cannot be placed in the wall goes to unplaced (when given). The answer is isValid.
    bool FromIfc(const IfcOpeningElement_Hnd& opening, const CXWallItem& wall, CXIfcImporter* importer,
                 IfcAggregate* unplaced);
    // The steps of FromIfc: the extruded body of the opening's "SweptSolid" representations, its first
    // extrusion measured in the wall's terms, and the door or window that fills it placed in the wall.
    bool FromIfcOpeningBody(const IfcTypedAggregate<IfcRepresentation_Hnd>& representations, const CXWallItem& wall,
                            IfcAggregate* unplaced);
    bool FromIfcExtrusion(const IfcTypedAggregate<IfcExtrudedAreaSolid_Hnd>& extrusions, const CXWallItem& wall,
                          IfcAggregate* unplaced);
    bool FromIfcFilling(const CXWallItem& wall);
    // Import, in a wall whose faces lean: the filling's height from its opening's, once its side is known.
    void RestoreHeightInSlantedWall(const CXWallItem& wall);
    // Import: the library part of the door or window (record index of table) that fills this opening: a
    // generated filler part of the filling's body with the hole it cuts (a block of the opening's size for a door
    // or window typed by a style but written without a body), or the wall-hole part of the outline for any other
    // filling without a body. The answer is the record's library index, 0 when no part was made.
    int32_t CreateFillerPart(ElemTable& table, RecordIndex index, const WallItemParams& wall) const;
    // Import: a window opening of a hole outline found in a brep wall body (points in the wall's local system,
    // z from the wall's base); false for fewer than three points.
    bool FromOutline(const CXPagedArray<Vec3>& points, const CXWallItem& wall);
    // Export: reads the next opening-head block of a wall part's 3D script from scan on (scan moves past the
    // block). partParams are the part's parameters (its "A", "B" and "ZZYZX" scale the block), wallPoints the
    // vertices of the wall's body in the part's system; guid, when given, becomes the opening's host GUID. False
    // when no further block is found or the block is malformed.
    bool ReadOpeningHead(const char* script, uint32_t& scan, const CXPagedArray<OpeningHeadParam>& partParams,
                         const CXPagedArray<Vec3>& wallPoints, const hostkit::HostGuid* guid);

    // ---- written to IFC ----
    IfcOpeningElement_Hnd WriteIfcOpening(CXIfcExporter& exporter, const WallItemParams& wall,
                                          const IfcAnyHandle& wallHandle,
                                          IfcTypedAggregate<IfcProduct_Hnd>* elements);
    IfcDoor_Hnd WriteIfcWallDoor(CXIfcExporter& exporter, const WallItemParams& wall, const IfcAnyHandle& wallHandle,
                                 IfcTypedAggregate<IfcProduct_Hnd>* elements, int32_t exterior, bool share);
    IfcWindow_Hnd WriteIfcWallWindow(CXIfcExporter& exporter, const WallItemParams& wall,
                                     const IfcAnyHandle& wallHandle, IfcTypedAggregate<IfcProduct_Hnd>* elements,
                                     int32_t exterior, bool share);
    // A window of a wall-like part, written as an IfcWall of its own where its opening would be.
    IfcWall_Hnd WriteIfcWallPart(CXIfcExporter& exporter, const WallItemParams& wall, const IfcAnyHandle& wallHandle,
                                 IfcTypedAggregate<IfcProduct_Hnd>* elements);
    // The placement of the door or window in its opening.
    IfcLocalPlacement_Hnd WriteFillerPlacement(CXIfcExporter& exporter, const IfcAnyHandle& opening) const;
    IfcLocalPlacement_Hnd WriteOpeningPlacement(CXIfcExporter& exporter, const IfcAnyHandle& wallHandle) const;
    IfcProductDefinitionShape_Hnd WriteOpeningShape(CXIfcExporter& exporter) const;
    // The opening's profile (in its plane, swept along +Y from start) moved into the first style system, and
    // start with it.
    void IntoStyleSystem(geo::CurveEvaluator& outline, Vec3& start, double shift, double depth) const;
    // The filler's representations in its own system (its placement, already written): the body the host's 3D
    // model gives the door or window, as a faceted brep when the option "Door/Window as BREP" is on, and its
    // bounding box; size gets the box's extent. A filling the host gives no body is described by the box of its
    // opening. False when the host element cannot be loaded.
    bool WriteFillerShape(CXIfcExporter& exporter, const IfcObjectPlacement_Hnd& system,
                          IfcProductDefinitionShape_Hnd& shape, Vec3& size) const;
    // The same from the host element already loaded (record 0 of host, with its memo; loaded false when it
    // could not be); the record is only read.
    bool WriteFillerShape(CXIfcExporter& exporter, ElemTable& host, bool loaded, const IfcObjectPlacement_Hnd& system,
                          IfcProductDefinitionShape_Hnd& shape, Vec3& size) const;

    uint8_t isValid = 0;
    int32_t hostType = 0;
    int32_t elementIndex = 0;
    hostkit::HostGuid hostGuid{};
    CXString openingGuidText;
    CXString hostGuidText;
    CXOpeningParams params;
    CXDWParam filling;
    geo::LocalTran placement;
    bool placementSet = false;
    CXPagedArray<Vec3> outline;
    CXPagedArray<int32_t> outlineIndices;
    Vec3 globalPosition;
    Vec3 globalXAxis;
    double wallBase = 0;
    Vec3 globalDirection;
    geo::CurveEvaluator profile;
    IfcBuildingElement_Hnd fillingElement;
    IfcOpeningElement_Hnd openingElement;

private:
    // The common steps of the door and window writers; false when nothing was written.
    bool WriteFiller(CXIfcExporter& exporter, const WallItemParams& wall, const IfcAnyHandle& wallHandle,
                     IfcTypedAggregate<IfcProduct_Hnd>* elements, int32_t exterior, bool share,
                     IfcBuildingElement_Hnd& out);
    // Import, for CreateFillerPart: the filling's body in its own system (as the host places its part), and the
    // filler part made of a body in that system with the hole it cuts.
    void FillerBodyInOwnSystem(const WallItemParams& wall, geo::CXBrep& body) const;
    int32_t MakeFillerPart(ElemTable& table, RecordIndex index, bool isWindow, const geo::CXBrep& body,
                           const CXPagedArray<Vec3>& hole, const CXPagedArray<int32_t>* loops) const;
};

// The wall-hole part of a door (isWindow false) or window with no body of its own, for record index: a part
// that only cuts the outline's hole, scaled to the unit box, reused when an equal one exists. The answer is the
// record's library index, 0 when the outline is empty or no part was made.
int32_t CreateWallHolePart(ElemTable& table, RecordIndex index, bool isWindow, const CXPagedArray<Vec3>& outline,
                           const CXPagedArray<int32_t>* indices);

// The text kept to limit - 15 characters followed by the decimal of its name hash XOR mix, when it is longer;
// otherwise the text itself (limits of 15 and below keep every text).
CXString ShortenName(const char* text, int32_t limit, uint32_t mix);

} // namespace walls
