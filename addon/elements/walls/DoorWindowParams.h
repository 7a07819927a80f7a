// The parameter set of a door or window: style operation and construction, lining values and panels, in the
// records CXDoorParameters and CXWindowParameters, gathered with the filling's placement and attributes in
// CXDWParam. The vocabulary tables translate between the add-on's style names, the IFC enumerations and the
// host's library-part parameters; the records are read from a host element's parameters on export and
// written into a host door or window record on import.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/CXBrep.h"
#include "geometry/Transforms.h"
#include "math/Vec3.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;
class CXIfcExporter;
class IfcPropertySetDefinition_Hnd;
class IfcDoor_Hnd;
class IfcWindow_Hnd;
class IfcBuildingElement_Hnd;
class IfcRelDefines_Hnd;
class IfcDoorStyle_Hnd;
class IfcWindowStyle_Hnd;
class IfcDoorLiningProperties_Hnd;
class IfcWindowLiningProperties_Hnd;
class IfcDoorPanelProperties_Hnd;
class IfcWindowPanelProperties_Hnd;
namespace libparts {
class LibPartDescriptor;
}
template <class T>
class IfcTypedAggregate;

namespace walls {

// The four unit factors of the current run (length, area, volume, angle): 1.0, then the run's.
class ConvertUnit {
public:
    ConvertUnit() { ResetUnits(); }
    virtual ~ConvertUnit() = default;
    void ResetUnits();

    double lengthFactor = 1.0;
    double areaFactor = 1.0;
    double volumeFactor = 1.0;
    double angleFactor = 1.0;
};

// ---- vocabulary tables ------------------------------------------------------------------------------------
inline constexpr int32_t kDoorStyleGeneric = 12, kDoorStyleUserDefined = 11;
inline constexpr int32_t kWindowStyleGeneric = 10, kWindowStyleUserDefined = 9;
inline constexpr int32_t kDoorConstructionNotDefined = 8, kWindowConstructionNotDefined = 7;
inline constexpr int32_t kDoorPanelOperationNotDefined = 7, kDoorPanelPositionNotDefined = 4;
inline constexpr int32_t kWindowPanelOperationNotDefined = 13, kWindowPanelPositionNotDefined = 6;
inline constexpr int32_t kDoorLiningCount = 10, kWindowLiningCount = 8;

// Name to code (case ignored; the table's fallback when not found) and code to name (empty when not found).
int32_t DoorStyleCode(const char* name);
const char* DoorStyleName(int32_t code);
int32_t WindowStyleCode(const char* name);
const char* WindowStyleName(int32_t code);
int32_t DoorConstructionCode(const char* name);
const char* DoorConstructionName(int32_t code);   // "NOTDEFINED" when not in the table
int32_t WindowConstructionCode(const char* name);
const char* WindowConstructionName(int32_t code); // "NOTDEFINED" when not in the table
// A name not in the table leaves current unchanged.
int32_t DoorPanelOperationCode(const char* name, int32_t current);
int32_t DoorPanelPositionCode(const char* name, int32_t current);
int32_t WindowPanelOperationCode(const char* name);
const char* WindowPanelOperationName(int32_t code);
// "IFC_OPTYPE" value v of a host part as a style (v = 0 and values beyond the table: the generic style).
int32_t DoorStyleOfOpType(int32_t value);
int32_t WindowStyleOfOpType(int32_t value);

// ---- records ----------------------------------------------------------------------------------------------
class CXDoorPanel : public ConvertUnit {
public:
    CXDoorPanel(int32_t operationCode = kDoorPanelOperationNotDefined,
                int32_t positionCode = kDoorPanelPositionNotDefined)
        : operation(operationCode), position(positionCode) {}
    // Export: the leaf values of the panel's position; false for a position outside 0 to 4 or another type.
    bool ReadFromElement(ElemTable& table, RecordIndex record);
    // Import: true when every parameter could be set.
    bool WriteToRecord(ElemTable& table, RecordIndex record) const;
    // Appends one IfcDoorPanelProperties; false without a list.
    bool WriteIfc(CXIfcExporter& exporter, IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const;
    // Import: the values and codes of an IfcDoorPanelProperties; true.
    bool FromIfc(const IfcDoorPanelProperties_Hnd& panel);

    int32_t operation;
    int32_t position;
    uint8_t widthSet = 0;
    uint8_t depthSet = 0;
    double width = 0;   // ratio of the door width
    double depth = 0;   // length
};

class CXWindowPanel : public ConvertUnit {
public:
    explicit CXWindowPanel(int32_t positionCode = kWindowPanelPositionNotDefined) : position(positionCode) {}
    bool ReadFromElement(ElemTable& table, RecordIndex record);
    bool WriteToRecord(ElemTable& table, RecordIndex record) const;
    bool WriteIfc(CXIfcExporter& exporter, IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const;
    // Import: the values and codes of an IfcWindowPanelProperties; true.
    bool FromIfc(const IfcWindowPanelProperties_Hnd& panel);

    int32_t operation = kWindowPanelOperationNotDefined;
    int32_t position;
    uint8_t frameDepthSet = 0;
    uint8_t frameThicknessSet = 0;
    double frameDepth = 0;
    double frameThickness = 0;
};

class CXDoorParameters : public ConvertUnit {
public:
    CXDoorParameters() { ResetUnits(); }
    // Export from a host door, window or object record (element type 5, 4 or 6; else false). mirrorFlag is
    // the caller's mirror flag of an object (a door record answers its own).
    bool ReadFromElement(ElemTable& table, RecordIndex record, bool parametricFlag, bool mirrorFlag = false);
    bool ReadIfcLining(ElemTable& table, RecordIndex record);
    void WriteToRecord(ElemTable& table, RecordIndex record) const;
    // IfcDoorStyle with its lining and panel sets, related to the door; always true.
    bool WriteIfcStyle(CXIfcExporter& exporter, const IfcDoor_Hnd& door, const CXString& partName,
                       bool leftOpening, bool cornerWindow) const;
    bool WriteIfcLining(CXIfcExporter& exporter, IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const;
    // Import: the style's operation (leftHand tells a left-hand operation), construction, lining and panels.
    bool FromIfcStyle(const IfcDoorStyle_Hnd& style, bool* leftHand);
    bool FromIfcLining(const IfcDoorLiningProperties_Hnd& lining);

    uint8_t parametric = 0;
    int32_t construction = kDoorConstructionNotDefined;
    int32_t operation = kDoorStyleGeneric;
    CXPagedArray<CXDoorPanel> panels;
    uint8_t liningSet[kDoorLiningCount] = {};
    double lining[kDoorLiningCount] = {};
};

class CXWindowParameters : public ConvertUnit {
public:
    CXWindowParameters() { ResetUnits(); }
    bool ReadFromElement(ElemTable& table, RecordIndex record, bool parametricFlag);
    void WriteToRecord(ElemTable& table, RecordIndex record) const;
    bool WriteIfcStyle(CXIfcExporter& exporter, const IfcWindow_Hnd& window, const CXString& partName,
                       bool cornerWindow) const;
    bool WriteIfcLining(CXIfcExporter& exporter, IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const;
    // Import: the style's operation, construction, lining and panels.
    bool FromIfcStyle(const IfcWindowStyle_Hnd& style);
    bool FromIfcLining(const IfcWindowLiningProperties_Hnd& lining);

    uint8_t parametric = 0;
    int32_t construction = kWindowConstructionNotDefined;
    int32_t operation = kWindowStyleGeneric;
    CXPagedArray<CXWindowPanel> panels;
    uint8_t liningSet[kWindowLiningCount] = {};
    double lining[kWindowLiningCount] = {};
};

// Filling kinds of CXDWParam.
inline constexpr int32_t kFillNone = 0;          // an empty wall hole
inline constexpr int32_t kFillDoor = 1;          // door whose style parameters take precedence
inline constexpr int32_t kFillDoorOther = 2;
inline constexpr int32_t kFillDoorStyled = 3;
inline constexpr int32_t kFillWindow = 4;
inline constexpr int32_t kFillWindowOther = 5;
inline constexpr int32_t kFillWindowStyled = 6;

// The description of one door or window filling.
class CXDWParam : public ConvertUnit {
public:
    CXDWParam() { ResetUnits(); }
    bool IsDoor() const { return kind >= kFillDoor && kind <= kFillDoorStyled; }
    bool IsWindow() const { return kind >= kFillWindow && kind <= kFillWindowStyled; }
    // Lining value 0 when it is set and the kind fits (doors 1 and 2, windows 4 to 6); else 0.
    double GetDoorLiningDepth() const;
    double GetWindowLiningDepth() const;

    // Import: the IFC attributes and the door or window set into a door, window or object record.
    bool WriteToRecord(ElemTable& table, RecordIndex record) const;
    void WriteIfcAttributes(ElemTable& table, RecordIndex record) const;
    // The host part named by the style (kinds 1 and 4); 0 otherwise.
    int32_t FindHostLibPart() const;

    // Export from a host door or window that sits in a wall (record of type 5 or 4), or from a door/window
    // object (type 6) placed by wallTran; wallWidth and the reveal service come from the caller.
    bool ReadFromHostDoor(ElemTable& table, RecordIndex record, const geo::LocalTran* wallTran, double revealDepth);
    bool ReadFromHostWindow(ElemTable& table, RecordIndex record, const geo::LocalTran* wallTran, double revealDepth);
    bool ReadIfcAttributes(ElemTable& table, RecordIndex record);
    bool ReadStyleFlags(ElemTable& table, RecordIndex record);
    // Door kinds write the door style, window kinds the window style; always true.
    bool WriteFillerStyle(CXIfcExporter& exporter, const IfcDoor_Hnd& door, const IfcWindow_Hnd& window) const;

    // Import: the style of an IfcDoor or IfcWindow (false for another element), a filler style named by the
    // element's "PSet_FillerStyle", its Name, Description, ObjectType and Tag, and its body.
    bool FromIfcDoor(const IfcBuildingElement_Hnd& element);
    bool FromIfcWindow(const IfcBuildingElement_Hnd& element);
    bool FromIfcFillerStyle(const IfcRelDefines_Hnd& relation, const IfcBuildingElement_Hnd& element);
    void FromIfcAttributes(const IfcBuildingElement_Hnd& element);
    bool FromIfcBody(const IfcBuildingElement_Hnd& element);

    CXString partName;
    // The filling opens to the wall's right-hand face: the host's second orientation byte (export, read from the
    // host door or window), or the side its placement shows (import). A window's export then overwrites it with its description's b2
    // after the filling was placed (CXOpening::WriteFiller).
    uint8_t openingSide = 0;
    uint8_t mirrored = 0;
    uint8_t flipSide = 0;
    double insetDepth = 0;
    // The opening record's flag byte (HostOpening::flags[0]) that the import writes (ElemTable::InitOpeningRecord),
    // not an orientation byte; no file carries it, so an import writes 0. A window's export copies its
    // description's first flag (b1 clear) into it and writes it nowhere.
    uint8_t frameFlag = 0;
    double sideLeft = 0, sideRight = 0, extraA = 0, extraB = 0;
    Vec3 stylePosition;
    double revealOffset = 0;
    double revealDepth = 0; // import: the reveal depth the filling's placement shows, from its opening face
    // Import: the reveal depth the host record keeps, from the face the filling opens to: a rebated outline's
    // inset, else what the filling's placement shows.
    double RecordRevealDepth() const;
    // Import: the parameters that a part generated for this filling needs to keep what the filling's style gave
    // (operation, construction, the lining values and the panels that are given), each with the style's value;
    // the filling's record then keeps them, and the next export writes the same style.
    void AppendStyleParams(libparts::LibPartDescriptor& params) const;
    CXString name, description, tag, objectType;
    int32_t kind = kFillNone;
    CXDoorParameters door;
    CXWindowParameters window;
    geo::LocalTran transform;
    bool transformSet = false;
    geo::CXBrep body;
    // Import: the bounding box a filling written without a body gives in its own system (boxSet), which tells
    // how deep it stands in its opening.
    bool boxSet = false;
    Vec3 boxLow, boxHigh;
    uint8_t hasStylePart = 0;
    // Import: the element is typed by a door or window style, which gives its operation and what of its lining
    // and panels it gives.
    uint8_t styleGiven = 0;
    uint8_t styleMirrorX = 0, styleMirrorY = 0, styleMirrorZ = 0;
    geo::LocalTran styleSystem, styleSystem2;

private:
    bool ReadFromHostFilling(ElemTable& table, RecordIndex record, int32_t hostType, const geo::LocalTran* wallTran,
                             double revealDepth);
};

// Whether the host door or window is an empty wall hole (object kind 21 or 25, no part, or an IFC type
// section starting with "IFCDOOR_WALLHOLE" / "IFCWINDOW_WALLHOLE"); false for other types.
bool IsEmptyOrWallHoleFilling(ElemTable& table, RecordIndex record, bool* empty);

} // namespace walls
