// The attribute key table and the enumeration helpers over it.
#include "tree/AttributeKeys.h"

#include "psets/CXAttribute.h"
#include "psets/PsetConstants.h"
#include "tree/TreeConstants.h"

#include <cstring>

namespace {

// Describes the attributes by number: each key has an internal name, a label and, for some, the
// permitted values as one list separated by '|'. A key is looked up by index, and its list can
// then be attached to an attribute as an enumeration. Two list helpers turn a value into its
// position and a position back into its value; both count from 1, so a position found by one can
// be handed to the other. The table is constant and nothing else is kept between calls.
constexpr const char* kTransportTypes = "ELEVATOR|ESCALATOR|MOVINGWALKWAY|USERDEFINED|NOTDEFINED";

// A row's place is its key, so rows must not be reordered or inserted without changing the key
// constants. An empty third text marks a key without an enumeration. The transport type list
// appears under two keys, which is why it is a shared constant.
constexpr AttributeKeyRecord kKeys[tree::kKeyCount] = {
    {"UNDEFINED", "Undefined attribute", ""},
    {"GLOBALID", "Ifc GUID", ""},
    {"NAME", "Name", ""},
    {"DESCRIPTION", "Description", ""},
    {"LONGNAME", "Long name", ""},
    {"PHASE", "Phase", ""},
    {"OBJECTTYPE", "Object type", ""},
    {"IFCROOT", "IFCRoot", ""},
    {"IFCOBJECT", "IFCObject", ""},
    {"IFCOWNERHIST", "IFCOwnerHistory", ""},
    {"IFCAPPLICATION", "IFCApplication", ""},
    {"IFCPERSON", "IFCPerson", ""},
    {"IFCACTORROLE", "IFCActor Role", ""},
    {"STATEENUM", "State", "READWRITE|READONLY|LOCKED|READWRITELOCKED|READONLYLOCKED"},
    {"IFC_ORGANIZATION", "IFC_ORGANIZATION", ""},
    {"IFC_PERSONANDORG", "IFC_PERSONANDORG", ""},
    {"ATTR_PERS_ID", "Person name", ""},
    {"ATTR_PERS_FAMNAM", "Person family name", ""},
    {"ATTR_PERS_GIVNAM", "Given name", ""},
    {"ATTR_PERS_MIDNAM", "Midname", ""},
    {"ATTR_PERS_PREFTITLE", "Prefix title", ""},
    {"ATTR_PERS_SUFFTITLE", "Suffix title", ""},
    {"IFC_ADDRESS", "IFCAddress", ""},
    {"ATTR_COMP_TYPE", "Comp. type", "COMPLEX|ELEMENT|PARTIAL"},
    {"ATTR_SPACE_INT_EXT", "Int/Ext", "Internal|External|Not Defined"},
    {"ATTR_SPACE_ELEV_FL", "Elev. w/ flooring", ""},
    {"ATTR_PROP_USAGE_NAME", "Usage name", ""},
    {"IFCELEMENT", "IFCElement", ""},
    {"ATTR_TAG", "Tag", ""},
    {"ATTR_SLABTYPE", "Type", "FLOOR|ROOF|LANDING|USERDEFINED|NOTDEFINED"},
    {"ATTR_STAIRTYPE", "Type",
     "STRAIGHT_RUN_STAIR|TWO_STRAIGHT_RUN_STAIR|QUARTER_WINDING_STAIR|QUARTER_TURN_STAIR|HALF_WINDING_STAIR|"
     "HALF_TURN_STAIR|TWO_QUARTER_WINDING_STAIR|TWO_QUARTER_TURN_STAIR|THREE_QUARTER_WINDING_STAIR|"
     "THREE_QUARTER_TURN_STAIR|SPIRAL_STAIR|DOUBLE_RETURN_STAIR|CURVED_RUN_STAIR|TWO_CURVED_RUN_STAIR|"
     "USERDEFINED|NOTDEFINED"},
    {"NumberOfRiser", "Nr. of risers", ""},
    {"NumberOfTreads", "Nr. of treads", ""},
    {"RiserHeight", "Riser height", ""},
    {"TreadLength", "Tread length", ""},
    {"ATTR_RAMPTYPE", "Type",
     "STRAIGHT_RUN_RAMP|TWO_STRAIGHT_RUN_RAMP|QUARTER_TURN_RAMP|TWO_QUARTER_TURN_RAMP|HALF_TURN_RAMP|SPIRAL_RAMP|"
     "USERDEFINED|NOTDEFINED"},
    {"ATTR_OVERALLHEIGHT", "Overall height", ""},
    {"ATTR_OVERALLWIDTH", "Overall width", ""},
    {"IfcCoveringTypeEnum", "Predefined type", "CEILING|FLOORING|CLADDING|ROOFING|USERDEFINED|NOTDEFINED"},
    {"IfcRoofTypeEnum", "ShapeType",
     "FLAT_ROOF|SHED_ROOF|GABLE_ROOF|HIP_ROOF|HIPPED_GABLE_ROOF|GAMBREL_ROOF|MANSARD_ROOF|BARREL_ROOF|RAINBOW_ROOF|"
     "BUTTERFLY_ROOF|PAVILION_ROOF|DOME_ROOF|FREEFORM|NOTDEFINED"},
    {"IfcRailingTypeEnum", "PredefinedType", "HANDRAIL|GUARDRAIL|BALUSTRADE|USERDEFINED|NOTDEFINED"},
    {"IfcTransportElementTypeEnum", "OperationType", kTransportTypes},
    {"IfcFootingTypeEnum", "PredefinedType",
     "FOOTING_BEAM|PAD_FOOTING|PILE_CAP|STRIP_FOOTING|USERDEFINED|NOTDEFINED"},
    {"IfcPileTypeEnum", "PredefinedType", "COHESION|FRICTION|SUPPORT|USERDEFINED|NOTDEFINED"},
    {"IfcPileConstructionTypeEnum", "ConstructionType",
     "CAST_IN_PLACE|COMPOSITE|PRECAST_CONCRETE|PREFAB_STEEL|USERDEFINED|NOTDEFINED"},
    {"IfcTransportElementTypeEnum", "OperationType", kTransportTypes},
    {"CapacityByWeight", "Cap. by weight", ""},
    {"CapacityByNumber", "Cap. by number", ""},
};

} // namespace

// Answers null for a key outside the table, so callers have to test the result. Key 0 is a real
// row, the undefined attribute.
const AttributeKeyRecord* AttributeKeyTable(int32_t key) {
    if (key < 0 || key >= tree::kKeyCount)
        return nullptr;
    return &kKeys[key];
}

bool FillEnumeration(CXAttribute& attribute, int32_t key) {
    const AttributeKeyRecord* record = AttributeKeyTable(key);
    // An unknown key and a key without a list are refused alike, and the attribute is left
    // unchanged.
    if (!record || record->enumeration[0] == '\0')
        return false;
    // Undefined and text attributes may become enumerations, and an enumeration may have its list
    // replaced; an attribute of another kind is not converted.
    if (attribute.kind != psets::kAttrKindUndefined && attribute.kind != psets::kAttrKindText &&
        attribute.kind != psets::kAttrKindEnumeration)
        return false;
    attribute.SetEnumeration(record->enumeration);
    attribute.kind = psets::kAttrKindEnumeration;
    return true;
}

// Answers the position from 1, or 0 when there is no match. In "CEILING|FLOORING|CLADDING",
// "FLOORING" gives 2, while "FLOOR" gives 0, because whole items are compared and case counts.
int32_t FindEnumerationItem(const char* list, const char* text) {
    if (!list || !text)
        return 0;
    const size_t textLength = std::strlen(text);
    int32_t position = 0;
    const char* item = list;
    while (true) {
        const char* end = std::strchr(item, '|');
        const size_t length = end ? size_t(end - item) : std::strlen(item);
        // Empty items are counted too, though they never match, which keeps the numbering in step
        // with GetEnumerationItem.
        ++position;
        // The lengths are compared first, since strncmp alone would accept a text that merely
        // begins with the item.
        if (length > 0 && length == textLength && std::strncmp(item, text, length) == 0)
            return position;
        if (!end)
            return 0;
        item = end + 1;
    }
}

// Copies item n, counted from 1, with a terminating zero; on false the output is untouched. An
// empty item between two separators succeeds and gives an empty text.
bool GetEnumerationItem(const char* list, int32_t n, char* out, int32_t size) {
    if (!list || !out || size <= 0 || n < 1 || list[0] == '\0')
        return false;
    const char* item = list;
    for (int32_t i = 1; i < n; ++i) {
        // Moves past n - 1 separators; running out of them means that the list has fewer than n
        // items.
        item = std::strchr(item, '|');
        if (!item)
            return false;
        ++item;
    }
    const char* end = std::strchr(item, '|');
    const size_t length = end ? size_t(end - item) : std::strlen(item);
    // Equality is refused as well, because the terminator needs a byte: "ROOF" fits a buffer of 5
    // but not one of 4. Nothing is truncated, as a shortened item would no longer match its list.
    if (length >= size_t(size))
        return false;
    std::memcpy(out, item, length);
    out[length] = '\0';
    return true;
}
