// The IFC side of door and window parameter sets: IfcDoorStyle and IfcWindowStyle with their lining and panel
// property sets, related to the door or window by IfcRelDefinesByType.
#include "elements/walls/DoorWindowParams.h"

#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcDoorLiningProperties.h"
#include "binding/generated/entities/IfcDoorPanelProperties.h"
#include "binding/generated/entities/IfcDoorStyle.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPropertySetDefinition.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcShapeAspect.h"
#include "binding/generated/entities/IfcTypeObject.h"
#include "binding/generated/entities/IfcWindow.h"
#include "binding/generated/entities/IfcWindowLiningProperties.h"
#include "binding/generated/entities/IfcWindowPanelProperties.h"
#include "binding/generated/entities/IfcWindowStyle.h"
#include "elements/walls/WallConstants.h"
#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/CXIfcOptions.h"

#include <algorithm>
#include <cmath>

namespace walls {

namespace {


// A length written at least kMinLiningValue.
IfcPositiveLengthMeasure PositiveLength(double value, double factor) {
    // The floor is applied after scaling, so kMinLiningValue is compared in the unit of the
    // written file. IFC requires a positive length measure to be above zero, so a value of 0 is
    // raised to the minimum instead of being written as it is.
    return IfcPositiveLengthMeasure(std::max(value * factor, kMinLiningValue));
}

// Ratios carry no unit, so no factor is taken; a stored 1.2 is written as 1.0 and -0.1 as 0.0.
IfcNormalisedRatioMeasure Ratio(double value) { return IfcNormalisedRatioMeasure(std::clamp(value, 0.0, 1.0)); }

// The enumeration value of a literal by its text; NOTDEFINED (the last literal) when it has none.
template <class E>
E EnumByName(const char* literal) {
    // The comparison is exact and case-sensitive, so the names in the tables below must match the
    // schema's literals letter by letter; a misspelt one would end as NOTDEFINED without any
    // error.
    for (int32_t k = 0; k < E::LiteralCount(); ++k)
        if (std::string_view(E::Literals()[k]) == literal)
            return E(k);
    return E(E::LiteralCount() - 1);
}

// Uses the add-on's code directly as the enumeration's index, which holds only while both list
// their values in the same order. The count is the first code that no longer maps: with 7 for door
// panel operations, codes 0 to 6 pass through and 7, kDoorPanelOperationNotDefined, becomes
// NOTDEFINED.
template <class E>
E EnumByPosition(int32_t code, int32_t count) {
    if (code >= 0 && code < count)
        return E(code);
    return EnumByName<E>("NOTDEFINED");
}

// One add-on code covers both hands of an operation while IFC has a literal for each, so the code
// selects a row and leftOpening the table. Code 0 gives SINGLE_SWING_LEFT or SINGLE_SWING_RIGHT;
// code 1 gives DOUBLE_DOOR_SINGLE_SWING either way.
IfcDoorStyleOperationEnum DoorOperation(int32_t code, bool leftOpening) {
    static const char* const kLeft[] = {"SINGLE_SWING_LEFT",
                                        "DOUBLE_DOOR_SINGLE_SWING",
                                        "DOUBLE_SWING_LEFT",
                                        "DOUBLE_DOOR_DOUBLE_SWING",
                                        "DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT",
                                        "SLIDING_TO_LEFT",
                                        "DOUBLE_DOOR_SLIDING",
                                        "FOLDING_TO_LEFT",
                                        "DOUBLE_DOOR_FOLDING",
                                        "REVOLVING",
                                        "ROLLINGUP",
                                        "USERDEFINED"};
    // Must stay parallel to kLeft: the same index has to mean the same operation, and the entries
    // without a hand are repeated unchanged.
    static const char* const kRight[] = {"SINGLE_SWING_RIGHT",
                                         "DOUBLE_DOOR_SINGLE_SWING",
                                         "DOUBLE_SWING_RIGHT",
                                         "DOUBLE_DOOR_DOUBLE_SWING",
                                         "DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT",
                                         "SLIDING_TO_RIGHT",
                                         "DOUBLE_DOOR_SLIDING",
                                         "FOLDING_TO_RIGHT",
                                         "DOUBLE_DOOR_FOLDING",
                                         "REVOLVING",
                                         "ROLLINGUP",
                                         "USERDEFINED"};
    // Code 11, kDoorStyleUserDefined, is the last table entry; kDoorStyleGeneric, 12, falls
    // outside and is written as NOTDEFINED.
    if (code < 0 || code > 11)
        return EnumByName<IfcDoorStyleOperationEnum>("NOTDEFINED");
    return EnumByName<IfcDoorStyleOperationEnum>(leftOpening ? kLeft[code] : kRight[code]);
}

// Goes through the literal's text because the add-on's codes do not follow the schema's order:
// TRIPLE_PANEL_HORIZONTAL is code 4 here, but the enumeration lists it after TRIPLE_PANEL_RIGHT.
// Code 10, kWindowStyleGeneric, gives NOTDEFINED.
IfcWindowStyleOperationEnum WindowOperation(int32_t code) {
    static const char* const kNames[] = {"SINGLE_PANEL",          "DOUBLE_PANEL_VERTICAL", "DOUBLE_PANEL_HORIZONTAL",
                                         "TRIPLE_PANEL_VERTICAL", "TRIPLE_PANEL_HORIZONTAL", "TRIPLE_PANEL_BOTTOM",
                                         "TRIPLE_PANEL_TOP",      "TRIPLE_PANEL_LEFT",     "TRIPLE_PANEL_RIGHT",
                                         "USERDEFINED"};
    if (code < 0 || code > 9)
        return EnumByName<IfcWindowStyleOperationEnum>("NOTDEFINED");
    return EnumByName<IfcWindowStyleOperationEnum>(kNames[code]);
}

// ParameterTakesPrecedence: the derived style when it is defined, else whenever no body is written.
bool TakesPrecedence(bool parametric, bool definedOperation, bool cornerWindow) {
    // Both conditions are needed: a parametric filling with a generic or user-defined operation
    // still falls through to the option test below.
    if (parametric && definedOperation)
        return true;
    // The corner window flag counts only here; a parametric style with a defined operation takes
    // precedence even when the flag is set.
    return !CXIfcOptions::GetFlag28() && !cornerWindow;
}

} // namespace

// Appends the panel's set to the caller's list, from which WriteIfcStyle later builds the style.
// The depth is a length and is scaled, the width is a ratio and is not; a value whose set flag is
// 0 is passed as an empty measure.
bool CXDoorPanel::WriteIfc(CXIfcExporter& exporter, IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const {
    if (!sets)
        return false;
    // Codes 1 and 3 both become MIDDLE, so the distinction between them does not survive the
    // export; code 4, kDoorPanelPositionNotDefined, is beyond the table.
    static const char* const kPositions[] = {"LEFT", "MIDDLE", "RIGHT", "MIDDLE"};
    IfcDoorPanelPositionEnum where = position >= 0 && position <= 3
                                         ? EnumByName<IfcDoorPanelPositionEnum>(kPositions[position])
                                         : EnumByName<IfcDoorPanelPositionEnum>("NOTDEFINED");
    IfcDoorPanelProperties_Hnd panel = CreateIfcDoorPanelProperties(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(), IfcText(), depthSet ? PositiveLength(depth, lengthFactor) : IfcPositiveLengthMeasure(),
        EnumByPosition<IfcDoorPanelOperationEnum>(operation, 7),
        widthSet ? Ratio(width) : IfcNormalisedRatioMeasure(), where, IfcShapeAspect_Hnd());
    return sets->AddHandle(panel);
}

bool CXWindowPanel::WriteIfc(CXIfcExporter& exporter, IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const {
    if (!sets)
        return false;
    // Codes 1 and 5 share MIDDLE; code 6, kWindowPanelPositionNotDefined, takes the NOTDEFINED
    // branch.
    static const char* const kPositions[] = {"LEFT", "MIDDLE", "RIGHT", "BOTTOM", "TOP", "MIDDLE"};
    IfcWindowPanelPositionEnum where = position >= 0 && position <= 5
                                           ? EnumByName<IfcWindowPanelPositionEnum>(kPositions[position])
                                           : EnumByName<IfcWindowPanelPositionEnum>("NOTDEFINED");
    // Frame depth and thickness are written together or not at all; one given alone is dropped.
    const bool frame = frameDepthSet && frameThicknessSet;
    IfcWindowPanelProperties_Hnd panel = CreateIfcWindowPanelProperties(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(), IfcText(), EnumByPosition<IfcWindowPanelOperationEnum>(operation, 13), where,
        frame ? PositiveLength(frameDepth, lengthFactor) : IfcPositiveLengthMeasure(),
        frame ? PositiveLength(frameThickness, lengthFactor) : IfcPositiveLengthMeasure(),
        IfcShapeAspect_Hnd());
    return sets->AddHandle(panel);
}

bool CXDoorParameters::WriteIfcLining(CXIfcExporter& exporter,
                                      IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const {
    if (!sets)
        return false;
    const double f = lengthFactor;
    // Tells whether two lining values are both given. Depth and thickness, or thickness and
    // offset, go out as a pair, so a half-given pair leaves both attributes empty.
    auto pair = [&](int32_t a, int32_t b) { return liningSet[a] && liningSet[b]; };
    IfcPositiveLengthMeasure liningDepth, liningThickness, thresholdDepth, thresholdThickness, transomThickness,
        casingThickness, casingDepth;
    IfcLengthMeasure transomOffset, thresholdOffset;
    if (pair(0, 1))
        liningDepth = PositiveLength(lining[0], f), liningThickness = PositiveLength(lining[1], f);
    if (pair(3, 4))
        thresholdDepth = PositiveLength(lining[3], f), thresholdThickness = PositiveLength(lining[4], f);
    // The offset is a plain length measure without the positive minimum, so it may be zero or
    // negative.
    if (pair(6, 7))
        transomThickness = PositiveLength(lining[6], f), transomOffset = IfcLengthMeasure(lining[7] * f);
    if (pair(8, 9))
        casingThickness = PositiveLength(lining[8], f), casingDepth = PositiveLength(lining[9], f);
    if (liningSet[3]) {
        // The threshold offset is not stored but derived: lining depth less threshold depth less
        // value 5, with an unset value 0 or 5 counting as 0. Depths of 0.30 and 0.10 with value 5
        // at 0.05 give 0.15, which is then multiplied by the length factor.
        const double difference =
            (liningSet[0] ? lining[0] : 0.0) - lining[3] - (liningSet[5] ? lining[5] : 0.0);
        // The tolerance is tested before scaling, so the result does not depend on the file's
        // unit; an offset within it is left out.
        if (std::fabs(difference) > kGeomTolerance)
            thresholdOffset = IfcLengthMeasure(difference * f);
    }
    // The arguments follow the schema's attribute order; the empty IfcLengthMeasure between the
    // transom and threshold offsets is LiningOffset. Value 2 is not written here, and value 5
    // enters only through the threshold offset.
    IfcDoorLiningProperties_Hnd set = CreateIfcDoorLiningProperties(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(), IfcText(), liningDepth, liningThickness, thresholdDepth, thresholdThickness,
        transomThickness, transomOffset, IfcLengthMeasure(), thresholdOffset, casingThickness, casingDepth,
        IfcShapeAspect_Hnd());
    return sets->AddHandle(set);
}

bool CXWindowParameters::WriteIfcLining(CXIfcExporter& exporter,
                                        IfcTypedAggregate<IfcPropertySetDefinition_Hnd>* sets) const {
    if (!sets)
        return false;
    const double f = lengthFactor;
    IfcPositiveLengthMeasure liningDepth, liningThickness, transomThickness, mullionThickness;
    // Only depth and thickness are tied together; the transom and mullion thicknesses below each
    // depend on their own flag.
    if (liningSet[0] && liningSet[1])
        liningDepth = PositiveLength(lining[0], f), liningThickness = PositiveLength(lining[1], f);
    if (liningSet[2])
        transomThickness = PositiveLength(lining[2], f);
    if (liningSet[5])
        mullionThickness = PositiveLength(lining[5], f);
    // Values 3 and 4 are the two transom offsets and 6 and 7 the two mullion offsets, which IFC
    // holds as ratios; they are clamped to 0 to 1 and not scaled.
    auto ratio = [&](int32_t k) { return liningSet[k] ? Ratio(lining[k]) : IfcNormalisedRatioMeasure(); };
    IfcWindowLiningProperties_Hnd set = CreateIfcWindowLiningProperties(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(), IfcText(), liningDepth, liningThickness, transomThickness, mullionThickness, ratio(3),
        ratio(4), ratio(6), ratio(7), IfcShapeAspect_Hnd());
    return sets->AddHandle(set);
}

namespace {

// The style relation of one element; a list that would stay empty stays unset, as the schema wants.
void RelateStyle(CXIfcExporter& exporter, const IfcAnyHandle& element, const IfcTypeObject_Hnd& style,
                 const CXString& partName) {
    IfcTypedAggregate<IfcObject_Hnd> related(true);
    related.AddHandle(element);
    // The relation takes the part name as its label, the same name the style carries.
    CreateIfcRelDefinesByType(exporter.Factory(), NewIfcGlobalId(),
                              exporter.GetOwnerHistory(), IfcLabel(partName.GetText()), IfcText(), related,
                              style);
}

} // namespace

// The property sets are created first because the style takes their handles on creation, and the
// relation comes last because it needs the style. Each call creates a new style, so doors with
// equal parameters do not share one.
bool CXDoorParameters::WriteIfcStyle(CXIfcExporter& exporter, const IfcDoor_Hnd& door, const CXString& partName,
                                     bool leftOpening, bool cornerWindow) const {
    IfcTypedAggregate<IfcPropertySetDefinition_Hnd> sets(true);
    WriteIfcLining(exporter, &sets);
    // Each panel scales with its own lengthFactor from its ConvertUnit base, not with the one of
    // this record, so both must hold the same run's units.
    for (int32_t k = 0; k < panels.GetCount(); ++k)
        panels.At(k).WriteIfc(exporter, &sets);
    const bool precedence =
        TakesPrecedence(parametric != 0, operation != kDoorStyleUserDefined && operation != kDoorStyleGeneric,
                        cornerWindow);
    IfcDoorStyle_Hnd style = CreateIfcDoorStyle(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(partName.GetText()), IfcText(), IfcLabel(),
        sets.GetMemberCount() > 0 ? sets : IfcTypedAggregate<IfcPropertySetDefinition_Hnd>(),
        IfcTypedAggregate<IfcRepresentationMap_Hnd>(), IfcLabel(), DoorOperation(operation, leftOpening),
        EnumByPosition<IfcDoorStyleConstructionEnum>(construction, 8), IfcBoolean(precedence),
        IfcBoolean(false));
    // Without a valid door the style stays in the model unrelated, and the call still returns
    // true.
    if (style.IsValid() && door.IsValid())
        RelateStyle(exporter, door, style, partName);
    return true;
}

bool CXWindowParameters::WriteIfcStyle(CXIfcExporter& exporter, const IfcWindow_Hnd& window,
                                       const CXString& partName, bool cornerWindow) const {
    IfcTypedAggregate<IfcPropertySetDefinition_Hnd> sets(true);
    WriteIfcLining(exporter, &sets);
    for (int32_t k = 0; k < panels.GetCount(); ++k)
        panels.At(k).WriteIfc(exporter, &sets);
    const bool precedence = TakesPrecedence(
        parametric != 0, operation != kWindowStyleUserDefined && operation != kWindowStyleGeneric, cornerWindow);
    // The order differs from the door style: IfcWindowStyle takes the construction before the
    // operation. Construction codes 0 to 6 map by position, and 7 becomes NOTDEFINED.
    IfcWindowStyle_Hnd style = CreateIfcWindowStyle(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(partName.GetText()), IfcText(), IfcLabel(),
        sets.GetMemberCount() > 0 ? sets : IfcTypedAggregate<IfcPropertySetDefinition_Hnd>(),
        IfcTypedAggregate<IfcRepresentationMap_Hnd>(), IfcLabel(),
        EnumByPosition<IfcWindowStyleConstructionEnum>(construction, 7), WindowOperation(operation),
        IfcBoolean(precedence), IfcBoolean(false));
    if (style.IsValid() && window.IsValid())
        RelateStyle(exporter, window, style, partName);
    return true;
}

bool CXDWParam::WriteFillerStyle(CXIfcExporter& exporter, const IfcDoor_Hnd& doorHandle,
                                 const IfcWindow_Hnd& windowHandle) const {
    // The mirrored flag serves as the left-opening choice, so a mirrored door of operation 0 is
    // written as SINGLE_SWING_LEFT. Windows have no handed operations and take no such flag. An
    // empty hole, kFillNone, matches neither branch and writes nothing.
    if (IsDoor())
        door.WriteIfcStyle(exporter, doorHandle, partName, mirrored != 0, false);
    else if (IsWindow())
        window.WriteIfcStyle(exporter, windowHandle, partName, false);
    return true;
}

} // namespace walls
