// The door or window that fills an IFC wall opening, read into its filling description: the door or window
// style (operation, construction, lining and panels), a filler style named by "PSet_FillerStyle" with its
// mirror flags, the IFC attributes, the swing side of the extended properties, and the body.
#include "elements/walls/DoorWindowParams.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcDoorLiningProperties.h"
#include "binding/generated/entities/IfcDoorPanelProperties.h"
#include "binding/generated/entities/IfcDoorStyle.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcProperty.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcPropertySetDefinition.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "binding/generated/entities/IfcRelDefines.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcTypeObject.h"
#include "binding/generated/entities/IfcWindow.h"
#include "binding/generated/entities/IfcWindowLiningProperties.h"
#include "binding/generated/entities/IfcWindowPanelProperties.h"
#include "binding/generated/entities/IfcWindowStyle.h"
#include "elements/walls/WallConstants.h"
#include "elements/walls/WallOpeningsRead.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "psets/ElementProperties.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace walls {

namespace {

// Both names are matched with strcmp in FromIfcFillerStyle, so a difference in case or a stray
// space means the set or the property is not recognised.
constexpr const char* kFillerStyleSet = "PSet_FillerStyle";
constexpr const char* kFillerStyleName = "FillerStyleName";

// The code of a literal in a table of (literal, code), else the fallback.
struct LiteralCode {
    // Compared as text, so it must be spelled exactly as the binding's literal.
    const char* literal;
    int32_t code;
    // Hand of the operation. Only the door style reader looks at it, and it becomes the filling's
    // mirrored flag unless the extended properties decide otherwise.
    bool left;
};

// A left and a right variant share one code and differ only in the hand: SINGLE_SWING_LEFT and
// SINGLE_SWING_RIGHT are both 0, with left true for the first. USERDEFINED and NOTDEFINED have
// codes of their own, so the generic style is reached only when no row matches.
constexpr LiteralCode kDoorOperations[] = {
    {"SINGLE_SWING_LEFT", 0, true},
    {"SINGLE_SWING_RIGHT", 0, false},
    {"DOUBLE_DOOR_SINGLE_SWING", 1, false},
    {"DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT", 4, true},
    {"DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT", 4, false},
    {"DOUBLE_SWING_LEFT", 2, true},
    {"DOUBLE_SWING_RIGHT", 2, false},
    {"DOUBLE_DOOR_DOUBLE_SWING", 3, false},
    {"SLIDING_TO_LEFT", 5, true},
    {"SLIDING_TO_RIGHT", 5, false},
    {"DOUBLE_DOOR_SLIDING", 6, false},
    {"FOLDING_TO_LEFT", 7, true},
    {"FOLDING_TO_RIGHT", 7, false},
    {"DOUBLE_DOOR_FOLDING", 8, false},
    {"REVOLVING", 9, false},
    {"ROLLINGUP", 10, false},
    {"USERDEFINED", 11, false},
    {"NOTDEFINED", 12, false},
};

// The codes do not follow the row order: TRIPLE_PANEL_HORIZONTAL has code 4 but stands after code
// 8. The code must therefore come from the matched row, never from its index. No window row has a
// hand.
constexpr LiteralCode kWindowOperations[] = {
    {"SINGLE_PANEL", 0, false},          {"DOUBLE_PANEL_VERTICAL", 1, false},
    {"DOUBLE_PANEL_HORIZONTAL", 2, false}, {"TRIPLE_PANEL_VERTICAL", 3, false},
    {"TRIPLE_PANEL_BOTTOM", 5, false},   {"TRIPLE_PANEL_TOP", 6, false},
    {"TRIPLE_PANEL_LEFT", 7, false},     {"TRIPLE_PANEL_RIGHT", 8, false},
    {"TRIPLE_PANEL_HORIZONTAL", 4, false}, {"USERDEFINED", 9, false},
    {"NOTDEFINED", 10, false},
};

// Linear search that answers a pointer into the static table, or null when nothing matches.
// Callers must test for null before reading the code or the hand.
template <size_t N>
const LiteralCode* FindLiteral(const LiteralCode (&table)[N], const char* literal) {
    // LiteralOf answers null for a value outside its literals, and building a string_view
    // comparison from null would be undefined.
    if (!literal)
        return nullptr;
    // The string_view on the left makes this a comparison of characters; two plain pointers would
    // compare addresses.
    for (const LiteralCode& row : table)
        if (std::string_view(row.literal) == literal)
            return &row;
    return nullptr;
}

// The literal text of an enumeration value (its last literal when unset).
template <class E>
const char* LiteralOf(const E& value) {
    // The range check protects the literal array from a negative or too large index. The null it
    // gives instead ends as "no row" in FindLiteral and as the generic operation in the style
    // readers.
    const int32_t index = value.GetValue();
    return index >= 0 && index < E::LiteralCount() ? E::Literals()[index] : nullptr;
}

// The position of an enumeration value when it is below count, else the fallback.
template <class E>
int32_t PositionOr(const E& value, int32_t count, int32_t fallback) {
    // The callers pass their "not defined" constant both as count and as fallback. Positions below
    // it are kept unchanged, so the host's codes must stay in the order of the IFC enumeration,
    // and everything else collapses to "not defined".
    const int32_t index = value.GetValue();
    return index >= 0 && index < count ? index : fallback;
}

// Divides a given length by the factor: with a factor of 1000, a depth of 70 is stored as 0.07. An
// unset measure leaves both the flag and the value as they were, so a default or an earlier
// reading survives. The answer tells whether this call found a value.
template <class Measure>
bool ReadLength(const Measure& measure, double factor, uint8_t& set, double& value) {
    if (measure.IsSet() != kIfcTrue)
        return false;
    set = 1;
    value = measure.GetReal() / factor;
    return true;
}

// Same contract as ReadLength but without the division, because a ratio does not depend on the
// length unit.
template <class Measure>
bool ReadRatio(const Measure& measure, uint8_t& set, double& value) {
    if (measure.IsSet() != kIfcTrue)
        return false;
    set = 1;
    value = measure.GetReal();
    return true;
}

// A factor of zero or below is replaced by 1, so ReadLength never divides by zero or flips a sign.
double Factor() { return CXAnyHandle::lengthFactor > 0 ? CXAnyHandle::lengthFactor : 1.0; }

// An unset flag counts as false, as does any code other than true.
bool IsTrue(const IfcBoolean& flag) { return flag.IsSet() == kIfcTrue && flag.GetCode() == kIfcTrue; }

// An unset label empties the target, so text from an earlier reading does not linger.
void TextOf(const IfcLabel& label, CXString& out) { out = label.IsSet() == kIfcTrue ? label.GetText() : ""; }

// A vector in the wall's frame: the inverse of the wall's transform applied to it.
Vec3 InWallFrame(geo::LocalTran& wall, const Vec3& v) {
    Vec3 out = v;
    wall.InverseTransformVector(v, &out);
    return out;
}

// The tolerance is absolute and its bounds are included.
bool Near(double value, double target) { return std::fabs(value - target) <= kGeomTolerance; }

// The mirroring the extended properties give, when they are there: a window's "REFLECTED", a door's hinge at the
// start differing from its swing to the interior. They say it of any door or window, also one whose style
// names no side, so they decide over the style's hand.
void ReadMirroring(const IfcBuildingElement_Hnd& element, bool isDoor, CXDWParam& filling) {
    // Runs after the style's hand has been stored, since it overwrites mirrored. When the
    // properties are missing it writes nothing and the style's hand stands. A door needs both of
    // its flags: swing to interior 1 with hinge at start 0 gives mirrored 1, while two equal flags
    // give 0.
    uint8_t reflected = 0, toInterior = 0, hinge = 0;
    if (!isDoor && pset::ImportExtendedFlag(element, "REFLECTED", &reflected))
        filling.mirrored = reflected != 0 ? 1 : 0;
    else if (isDoor && pset::ImportExtendedFlag(element, "SWING TO INTERIOR", &toInterior) &&
             pset::ImportExtendedFlag(element, "HINGE AT START", &hinge))
        filling.mirrored = (toInterior != 0) != (hinge != 0) ? 1 : 0;
}

// The swing flags of the extended properties: flipSide when both are given.
void ReadSwingSide(const IfcBuildingElement_Hnd& element, CXDWParam& filling) {
    // Equal flags flip the side, also when both are 0; 1 and 0 give 0. If either property is
    // missing, flipSide keeps its value.
    uint8_t toInterior = 0, refSide = 0;
    if (pset::ImportExtendedFlag(element, "SWING TO INTERIOR", &toInterior) &&
        pset::ImportExtendedFlag(element, "REFSIDE", &refSide))
        filling.flipSide = (toInterior != 0) == (refSide != 0) ? 1 : 0;
}

} // namespace

// ---- panels and linings -------------------------------------------------------------------------------------

bool CXDoorPanel::FromIfc(const IfcDoorPanelProperties_Hnd& panel) {
    // Always answers true: a missing measure only leaves its flag unset. The depth is a length and
    // is scaled, the width is a ratio and is not.
    ReadLength(panel.GetPanelDepth(), Factor(), depthSet, depth);
    ReadRatio(panel.GetPanelWidth(), widthSet, width);
    operation = PositionOr(panel.GetPanelOperation(), kDoorPanelOperationNotDefined, kDoorPanelOperationNotDefined);
    static constexpr int32_t kPositions[] = {0, 1, 2};
    const int32_t where = panel.GetPanelPosition().GetValue();
    // The bounds are tested before the table is indexed, so an unset or unknown position cannot
    // read outside the three entries.
    position = where >= 0 && where < 3 ? kPositions[where] : kDoorPanelPositionNotDefined;
    return true;
}

bool CXWindowPanel::FromIfc(const IfcWindowPanelProperties_Hnd& panel) {
    ReadLength(panel.GetFrameDepth(), Factor(), frameDepthSet, frameDepth);
    ReadLength(panel.GetFrameThickness(), Factor(), frameThicknessSet, frameThickness);
    operation = PositionOr(panel.GetOperationType(), kWindowPanelOperationNotDefined, kWindowPanelOperationNotDefined);
    const int32_t where = panel.GetPanelPosition().GetValue();
    // The five positions 0 to 4 pass through unchanged; anything else becomes "not defined".
    position = where >= 0 && where < 5 ? where : kWindowPanelPositionNotDefined;
    return true;
}

// Each slot number ties a value to its flag in liningSet, and the threshold calculation at the end
// relies on slots 0, 2, 3 and 5. Renumbering a slot here means changing that calculation and
// whatever else reads the array.
bool CXDoorParameters::FromIfcLining(const IfcDoorLiningProperties_Hnd& set) {
    const double f = Factor();
    ReadLength(set.GetLiningDepth(), f, liningSet[0], lining[0]);
    ReadLength(set.GetLiningThickness(), f, liningSet[1], lining[1]);
    ReadLength(set.GetLiningOffset(), f, liningSet[2], lining[2]);
    ReadLength(set.GetThresholdDepth(), f, liningSet[3], lining[3]);
    ReadLength(set.GetThresholdThickness(), f, liningSet[4], lining[4]);
    // The answer is kept because liningSet[5] alone could still be set from an earlier reading,
    // and only an offset read just now may be converted below.
    const bool offsetGiven = ReadLength(set.GetThresholdOffset(), f, liningSet[5], lining[5]);
    ReadLength(set.GetTransomThickness(), f, liningSet[6], lining[6]);
    ReadLength(set.GetTransomOffset(), f, liningSet[7], lining[7]);
    ReadLength(set.GetCasingThickness(), f, liningSet[8], lining[8]);
    ReadLength(set.GetCasingDepth(), f, liningSet[9], lining[9]);
    // The host keeps the threshold's offset from the far side of the lining.
    auto given = [&](int32_t k) { return liningSet[k] ? lining[k] : 0.0; };
    // Must follow the readings of slots 0, 2 and 3; a missing one counts as 0. With a lining depth
    // of 0.10, a lining offset of 0.02 and a threshold depth of 0.08, base is 0.04.
    const double base = given(0) + given(2) - given(3);
    if (offsetGiven) {
        // Measures the offset from the other side: with a base of 0.04, a given offset of 0.01
        // becomes 0.03. Doing this twice would undo it.
        lining[5] = base - lining[5];
    } else if (liningSet[3]) {
        // A threshold depth without an offset is treated as offset 0, so the slot gets base itself
        // and is marked as set. With neither given, the slot stays untouched.
        lining[5] = base;
        liningSet[5] = 1;
    }
    return true;
}

// The slots do not follow the reading order: 0, 1, 2 and 5 are thicknesses and depths divided by
// the factor, while 3, 4, 6 and 7 are transom and mullion offsets kept as ratios. Reading an
// offset with ReadLength would wrongly scale it by the file's unit.
bool CXWindowParameters::FromIfcLining(const IfcWindowLiningProperties_Hnd& set) {
    const double f = Factor();
    ReadLength(set.GetLiningDepth(), f, liningSet[0], lining[0]);
    ReadLength(set.GetLiningThickness(), f, liningSet[1], lining[1]);
    ReadLength(set.GetTransomThickness(), f, liningSet[2], lining[2]);
    ReadLength(set.GetMullionThickness(), f, liningSet[5], lining[5]);
    ReadRatio(set.GetFirstTransomOffset(), liningSet[3], lining[3]);
    ReadRatio(set.GetSecondTransomOffset(), liningSet[4], lining[4]);
    ReadRatio(set.GetFirstMullionOffset(), liningSet[6], lining[6]);
    ReadRatio(set.GetSecondMullionOffset(), liningSet[7], lining[7]);
    return true;
}

// ---- styles -----------------------------------------------------------------------------------------------

bool CXDoorParameters::FromIfcStyle(const IfcDoorStyle_Hnd& style, bool* leftHand) {
    parametric = IsTrue(style.GetParameterTakesPrecedence()) ? 1 : 0;
    const LiteralCode* row = FindLiteral(kDoorOperations, LiteralOf(style.GetOperationType()));
    operation = row ? row->code : kDoorStyleGeneric;
    // Written whenever the caller asks for it, also as false when the operation is unknown, so an
    // earlier style's hand does not carry over.
    if (leftHand)
        *leftHand = row && row->left;
    construction = PositionOr(style.GetConstructionType(), kDoorConstructionNotDefined, kDoorConstructionNotDefined);
    // Reading a second style replaces the panels instead of adding to them.
    panels.Clear();
    const IfcTypedAggregate<IfcPropertySetDefinition_Hnd> sets = style.GetHasPropertySets();
    for (int32_t k = 0; k < sets.GetMemberCount(); ++k) {
        const IfcPropertySetDefinition_Hnd set = sets[k];
        // Lining and panel sets may come in any order, and sets of other kinds are passed over.
        if (IsIfcDoorLiningProperties(set)) {
            FromIfcLining(AsIfcDoorLiningProperties(set));
        } else if (IsIfcDoorPanelProperties(set)) {
            CXDoorPanel panel(kDoorPanelOperationNotDefined, kDoorPanelPositionNotDefined);
            panel.FromIfc(AsIfcDoorPanelProperties(set));
            panels.Push(panel);
        }
    }
    // Only after the loop is the number of panels known. A lone panel loses the position it was
    // read with, even "not defined"; with two or more panels the values read are kept.
    if (panels.GetCount() == 1)
        panels.Get(0).position = 3;
    return true;
}

// Follows the door style's path, but reports no hand, so a window's mirroring can come only from
// the extended properties.
bool CXWindowParameters::FromIfcStyle(const IfcWindowStyle_Hnd& style) {
    parametric = IsTrue(style.GetParameterTakesPrecedence()) ? 1 : 0;
    const LiteralCode* row = FindLiteral(kWindowOperations, LiteralOf(style.GetOperationType()));
    operation = row ? row->code : kWindowStyleGeneric;
    construction =
        PositionOr(style.GetConstructionType(), kWindowConstructionNotDefined, kWindowConstructionNotDefined);
    panels.Clear();
    const IfcTypedAggregate<IfcPropertySetDefinition_Hnd> sets = style.GetHasPropertySets();
    for (int32_t k = 0; k < sets.GetMemberCount(); ++k) {
        const IfcPropertySetDefinition_Hnd set = sets[k];
        if (IsIfcWindowLiningProperties(set)) {
            FromIfcLining(AsIfcWindowLiningProperties(set));
        } else if (IsIfcWindowPanelProperties(set)) {
            CXWindowPanel panel(kWindowPanelPositionNotDefined);
            panel.FromIfc(AsIfcWindowPanelProperties(set));
            panels.Push(panel);
        }
    }
    // Replaces the position of a lone panel, as for doors, with a value outside the 0 to 4 that
    // the panel reader passes through.
    if (panels.GetCount() == 1)
        panels.Get(0).position = 5;
    return true;
}

// ---- the filling ------------------------------------------------------------------------------------------

namespace {

// Walks the element's definitions: the style through readStyle, anything else through the filler-style
// reader (kind set to styledKind when one is found). Answers whether the style's parameters take precedence.
template <class ReadStyle>
bool ReadDefinitions(CXDWParam& filling, const IfcBuildingElement_Hnd& element, int32_t styledKind,
                     ReadStyle&& readStyle) {
    // Becomes true once one style takes precedence and stays true for the remaining relations.
    bool precedence = false;
    const IfcTypedAggregate<IfcRelDefines_Hnd> relations = element.GetIsDefinedBy();
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
        const IfcRelDefines_Hnd relation = relations[k];
        if (!relation.IsValid())
            continue;
        const IfcRelDefinesByType_Hnd byType = AsIfcRelDefinesByType(relation);
        if (byType.IsValid()) {
            // Set by readStyle when the type is a style it handles. Such a relation is finished;
            // one with another type goes on to FromIfcFillerStyle, which accepts property
            // relations only.
            bool taken = false;
            // readStyle must stay on the left of the ||: the other way round, a style after one
            // with precedence would not be read at all.
            precedence = readStyle(byType.GetRelatingType(), taken) || precedence;
            if (taken)
                continue;
        }
        if (filling.FromIfcFillerStyle(relation, element))
            filling.kind = styledKind;
    }
    return precedence;
}

} // namespace

// Answers false before changing anything when the element is not a door. Otherwise the order
// matters: definitions first, then the style's hand and the kind, and last the extended
// properties, which may override the hand.
bool CXDWParam::FromIfcDoor(const IfcBuildingElement_Hnd& element) {
    if (!IsIfcDoor(element))
        return false;
    bool left = false;
    const bool precedence =
        ReadDefinitions(*this, element, kFillDoorStyled, [&](const IfcTypeObject_Hnd& type, bool& taken) {
            // Leaving taken false hands the relation back to the walk.
            if (!IsIfcDoorStyle(type))
                return false;
            taken = true;
            styleGiven = 1;
            const IfcDoorStyle_Hnd style = AsIfcDoorStyle(type);
            door.FromIfcStyle(style, &left);
            return IsTrue(style.GetParameterTakesPrecedence());
        });
    // left stays false when no door style was found, so mirrored is reset here in any case.
    mirrored = left ? 1 : 0;
    // Precedence wins over a filler style: a door with both ends as kFillDoor, although the walk
    // had set kFillDoorStyled. Without precedence the styled kind is kept, and a door with neither
    // becomes kFillDoorOther.
    if (precedence)
        kind = kFillDoor;
    else if (kind != kFillDoorStyled)
        kind = kFillDoorOther;
    ReadMirroring(element, true, *this);
    ReadSwingSide(element, *this);
    return true;
}

bool CXDWParam::FromIfcWindow(const IfcBuildingElement_Hnd& element) {
    if (!IsIfcWindow(element))
        return false;
    // No window style supplies a hand, so the flag starts at 0 and only "REFLECTED" can raise it.
    mirrored = 0;
    const bool precedence =
        ReadDefinitions(*this, element, kFillWindowStyled, [&](const IfcTypeObject_Hnd& type, bool& taken) {
            if (!IsIfcWindowStyle(type))
                return false;
            taken = true;
            styleGiven = 1;
            const IfcWindowStyle_Hnd style = AsIfcWindowStyle(type);
            window.FromIfcStyle(style);
            return IsTrue(style.GetParameterTakesPrecedence());
        });
    // Same ranking as for doors: the style's parameters, then a filler style, then the plain
    // window kind.
    if (precedence)
        kind = kFillWindow;
    else if (kind != kFillWindowStyled)
        kind = kFillWindowOther;
    ReadMirroring(element, false, *this);
    ReadSwingSide(element, *this);
    return true;
}

// Succeeds only if the relation carries the named property set, the set holds the style name as a
// label, and filling, opening and wall form a chain of local placements. The mirror flags and
// hasStylePart are written only when all of this holds.
bool CXDWParam::FromIfcFillerStyle(const IfcRelDefines_Hnd& relation, const IfcBuildingElement_Hnd& element) {
    const IfcRelDefinesByProperties_Hnd byProperties = AsIfcRelDefinesByProperties(relation);
    if (!byProperties.IsValid())
        return false;
    const IfcPropertySet_Hnd set = AsIfcPropertySet(byProperties.GetRelatingPropertyDefinition());
    if (!set.IsValid())
        return false;
    const IfcLabel setName = set.GetName();
    if (setName.IsSet() != kIfcTrue || std::strcmp(setName.GetText(), kFillerStyleSet) != 0)
        return false;
    bool named = false;
    const IfcTypedAggregate<IfcProperty_Hnd> properties = set.GetHasProperties();
    for (int32_t k = 0; k < properties.GetMemberCount() && !named; ++k) {
        const IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(properties[k]);
        if (!single.IsValid())
            continue;
        const IfcIdentifier propertyName = single.GetName();
        if (propertyName.IsSet() != kIfcTrue || std::strcmp(propertyName.GetText(), kFillerStyleName) != 0)
            continue;
        const IfcValue value = single.GetNominalValue();
        const IfcLabel label = value.AsIfcLabel();
        // A property with the right name but another value type ends the search with false; later
        // properties are not tried.
        if (label.IsSet() != kIfcTrue)
            return false;
        // Stored before the placements are checked, so a false answer can still leave the name
        // changed. hasStylePart is then not set by this call, and unless an earlier one set it,
        // FromIfcAttributes replaces the name with the element's own.
        name = label.GetText();
        named = true;
    }
    if (!named)
        return false;
    // The filling, its opening and the wall, each placed relative to the next.
    const IfcObjectPlacement_Hnd fillingPlace = element.GetObjectPlacement();
    // A filling placed directly in a storey, for instance, does not give the three links, and the
    // mirror flags could not be worked out from it.
    if (!IsIfcLocalPlacement(fillingPlace))
        return false;
    const IfcObjectPlacement_Hnd openingPlace = AsIfcLocalPlacement(fillingPlace).GetPlacementRelTo();
    if (!IsIfcLocalPlacement(openingPlace))
        return false;
    const IfcObjectPlacement_Hnd wallPlace = AsIfcLocalPlacement(openingPlace).GetPlacementRelTo();
    if (!IsIfcLocalPlacement(wallPlace))
        return false;
    geo::LocalTran fillingTran, openingTran, wallTran;
    geo::LocalTranFromObjectPlacement(fillingTran, fillingPlace);
    geo::LocalTranFromObjectPlacement(openingTran, openingPlace);
    geo::LocalTranFromObjectPlacement(wallTran, wallPlace);
    // The axes are turned out of their own frames and then into the wall's, so the wall's own
    // rotation in the building does not affect the flags.
    const Vec3 openingZ = InWallFrame(wallTran, openingTran.TransformVector(Vec3(0, 0, 1)));
    const Vec3 fillingY = InWallFrame(wallTran, fillingTran.TransformVector(Vec3(0, 1, 0)));
    const Vec3 openingX = InWallFrame(wallTran, openingTran.TransformVector(Vec3(1, 0, 0)));
    // Each flag tests one axis against one wall direction: the opening's Z against the wall's X,
    // the filling's Y against its Y, the opening's X against its Z. An opening Z of (-1, 0, 0) in
    // the wall's frame sets styleMirrorX; (0, -1, 0) does not, as its x is 0.
    styleMirrorX = Near(openingZ.x, kMirroredAxis) ? 1 : 0;
    styleMirrorY = Near(fillingY.y, kMirroredAxis) ? 1 : 0;
    styleMirrorZ = Near(openingX.z, kMirroredAxis) ? 1 : 0;
    // Tells FromIfcAttributes to keep the style name.
    hasStylePart = 1;
    return true;
}

// Has to run after FromIfcDoor or FromIfcWindow, because it checks whether a filler style has
// already supplied the name. The other texts are always overwritten, with an empty string when the
// attribute is unset. An invalid element changes nothing.
void CXDWParam::FromIfcAttributes(const IfcBuildingElement_Hnd& element) {
    if (!element.IsValid())
        return;
    if (!hasStylePart || name.IsEmpty())
        TextOf(element.GetName(), name);
    const IfcText text = element.GetDescription();
    description = text.IsSet() == kIfcTrue ? text.GetText() : "";
    TextOf(element.GetObjectType(), objectType);
    const IfcIdentifier identifier = element.GetTag();
    tag = identifier.IsSet() == kIfcTrue ? identifier.GetText() : "";
}

// False means no usable body, not that nothing was read: the transform and the bounding box may
// already be filled, each with its own flag.
bool CXDWParam::FromIfcBody(const IfcBuildingElement_Hnd& element) {
    if (!IsIfcDoor(element) && !IsIfcWindow(element))
        return false;
    const geo::CXProduct product(element);
    IfcRepresentation_Hnd representation;
    // Without a shape representation no body is found.
    if (!product.FindBodyRepresentation(&representation) || !product.GetTransform(&transform))
        return false;
    // Set before the geometry is tried, so the placement remains available when the body cannot be
    // read.
    transformSet = true;
    Vec3 scale(1, 1, 1);
    const geo::CXShapeRep shape(representation);
    // For a mapped shape the geometry lies in the mapped representation, so that one is read
    // instead and the item's scale is remembered for the vertices. Without mapped items the scale
    // stays 1.
    if (shape.HasMappedItems()) {
        IfcRepresentation_Hnd mapped;
        geo::LocalTran mappingOrigin;
        if (!geo::GetItemTransform(shape, mapped, mappingOrigin, scale) || !mapped.IsValid())
            return false;
        representation = mapped;
    }
    // Starts from an empty body so that nothing of an earlier reading is left in it.
    body = geo::CXBrep();
    if (!geo::ReadIfc(body, representation)) {
        geo::CXBrep box;
        // Fallback for a representation without a readable body: boxSet is true only if a bounding
        // box was read and its corners could be taken. The answer is still false, so callers must
        // look at boxSet themselves.
        boxSet = geo::ReadIfcBoundingBox(box, representation) && box.GetBoundingBox(boxLow, boxHigh);
        return false;
    }
    // Exact comparison is enough here, since it only skips the work for an unscaled body.
    if (scale.x != 1 || scale.y != 1 || scale.z != 1)
        body.ScaleVertices(scale);
    return body.valid;
}

} // namespace walls
