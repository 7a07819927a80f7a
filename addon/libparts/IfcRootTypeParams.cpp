// The IFC root type of an entity: its library-part parameters and value lists on import, its attribute
// values on export, and its share of the part hash.
#include "libparts/IfcRootTypeParams.h"

#include "binding/IfcFactorySession.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcColumn.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcCurtainWall.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcFlowController.h"
#include "binding/generated/entities/IfcFlowFitting.h"
#include "binding/generated/entities/IfcFlowSegment.h"
#include "binding/generated/entities/IfcFlowTerminal.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcRailing.h"
#include "binding/generated/entities/IfcRamp.h"
#include "binding/generated/entities/IfcRampFlight.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcStair.h"
#include "binding/generated/entities/IfcStairFlight.h"
#include "libparts/LibPartConstants.h"
#include "shell/ElemTable.h"

#include <cstring>
#include <strings.h>

namespace libparts {

namespace {

constexpr int32_t kParamTextBytes = 512; // buffer of one parameter text read from an element

// The value is the schema number exchanged with the enum classes; the row's place in its array
// carries no meaning.
struct EnumLiteral {
    const char* literal;
    int32_t value;
};

struct EnumTable {
    const char* rootType;
    const EnumLiteral* literals;
    int32_t count;
    // Export falls back to this value when the literal is missing or unknown; in each table below
    // it is the number of NOTDEFINED.
    int32_t defaultValue;
};

// Values are the literals' positions in the schema's enumerations.
constexpr EnumLiteral kCovering[] = {{"CEILING", 0}, {"FLOORING", 1}, {"CLADDING", 2},
                                     {"ROOFING", 3}, {"USERDEFINED", 8}, {"NOTDEFINED", 9}};
constexpr EnumLiteral kRailing[] = {
    {"HANDRAIL", 0}, {"GUARDRAIL", 1}, {"BALUSTRADE", 2}, {"USERDEFINED", 3}, {"NOTDEFINED", 4}};
constexpr EnumLiteral kRamp[] = {{"STRAIGHT_RUN_RAMP", 0}, {"TWO_STRAIGHT_RUN_RAMP", 1}, {"QUARTER_TURN_RAMP", 2},
                                 {"TWO_QUARTER_TURN_RAMP", 3}, {"HALF_TURN_RAMP", 4}, {"SPIRAL_RAMP", 5},
                                 {"USERDEFINED", 6}, {"NOTDEFINED", 7}};
constexpr EnumLiteral kStair[] = {
    {"STRAIGHT_RUN_STAIR", 0},          {"TWO_STRAIGHT_RUN_STAIR", 1},     {"QUARTER_WINDING_STAIR", 2},
    {"QUARTER_TURN_STAIR", 3},          {"HALF_WINDING_STAIR", 4},         {"HALF_TURN_STAIR", 5},
    {"TWO_QUARTER_WINDING_STAIR", 6},   {"TWO_QUARTER_TURN_STAIR", 7},     {"THREE_QUARTER_WINDING_STAIR", 8},
    {"THREE_QUARTER_TURN_STAIR", 9},    {"SPIRAL_STAIR", 10},              {"DOUBLE_RETURN_STAIR", 11},
    {"CURVED_RUN_STAIR", 12},           {"TWO_CURVED_RUN_STAIR", 13},      {"USERDEFINED", 14},
    {"NOTDEFINED", 15}};
// The lookups run to the count given here, so it must equal the length of the literal array: a new
// row in kCovering needs the 6 raised to 7. The last number is the default value, not an index.
// For IfcCovering it is 9, although the table has six rows.
constexpr EnumTable kEnumTables[] = {
    {"IfcCovering", kCovering, 6, 9}, {"IfcRailing", kRailing, 5, 4}, {"IfcRamp", kRamp, 8, 7}, {"IfcStair", kStair, 16, 15}};

// The root types whose entity WriteForLibPart makes from the part's parameters.
constexpr const char* kLibPartEntityRootTypes[] = {"IfcCurtainWall", "IfcCovering",   "IfcRailing",   "IfcRamp",
                                                   "IfcStair",       "IfcStairFlight", "IfcRampFlight"};

// Ignores case and accepts null, which matches nothing. WriteForLibPart and PartWritesEntity both
// decide by this list, so a root type added to it also needs a branch in WriteForLibPart's
// creation chain.
bool IsLibPartEntityRootType(const char* rootType) {
    for (const char* known : kLibPartEntityRootTypes)
        if (rootType && strcasecmp(rootType, known) == 0)
            return true;
    return false;
}

// The enumerated attribute of each root type with an export table.
const char* EnumAttributeOf(const char* rootType) {
    if (strcasecmp(rootType, "IfcCovering") == 0)
        return "CoveringType";
    if (strcasecmp(rootType, "IfcRailing") == 0)
        return "PredefinedType";
    // Root types without an enumeration, such as IfcBeam, end up here as well. That does no harm
    // in ReadEntityValues, because EntityEnumValue gives -1 for them and the enumeration branch is
    // then skipped.
    return "ShapeType"; // ramp and stair
}

// The position of record i's "Ifc2xRootType" parameter among its first parameters; -1 without it.
int32_t RootTypeParamIndex(ElemTable& table, RecordIndex i, CXString* value) {
    int32_t count = table.GetLibPartParamCount(i);
    // The search stops at kMaxRootParamSearch even when the part has more parameters, so a
    // root-type row placed beyond that position counts as absent.
    for (int32_t k = 0; k < count && k < kMaxRootParamSearch; ++k) {
        char name[64] = {}, text[kParamTextBytes] = {};
        int32_t kind = 0;
        if (!table.GetLibPartParam(i, k, name, &kind, nullptr, text, nullptr))
            continue;
        if (strcasecmp(name, "Ifc2xRootType") == 0) {
            // Kind 2 is text. A parameter of the right name but another kind still yields its
            // index, with an empty value, so callers that need a usable root type must test the
            // text as well. Without a match the caller's string is left untouched.
            if (value)
                *value = kind == 2 ? text : "";
            return k;
        }
    }
    return -1;
}

// Reads the attribute values of an element's root type from its parameters, from "Ifc2xRootType" onward.
class ElementAttributeValues {
public:
    // Load must succeed before Value is called: it sets rootType_, whose attributes Value looks
    // up, and first_, where Value begins its search. The table and the elements are held by
    // reference and have to outlive this object.
    ElementAttributeValues(CXRootConversion& table, ElemTable& elements, RecordIndex i)
        : table_(table), elements_(elements), i_(i) {}

    // Finds the root type and parses its attributes; false without a non-empty root type or with a failed parse.
    bool Load() {
        first_ = RootTypeParamIndex(elements_, i_, &rootType_);
        if (first_ < 0 || rootType_.IsEmpty())
            return false;
        // A negative count marks the failed parse; a root type that parses to zero attributes
        // still loads.
        return table_.GetAttributeCount(rootType_.GetText()) >= 0;
    }

    // The value text of the attribute of that IFC name; false when it is empty or missing.
    bool Value(const char* ifcName, CXString& value) {
        // Works in two steps: the conversion table translates the IFC attribute name into the
        // host's parameter name, then the element's parameters are searched for that host name.
        ConversionAttribute a;
        bool found = false;
        // The test of found comes first in the condition, so that no further GetAttribute call
        // overwrites the matching entry in a. The loop otherwise ends when GetAttribute refuses an
        // index past the last attribute.
        for (int32_t j = 0; !found && table_.GetAttribute(rootType_.GetText(), j, a); ++j)
            found = strcasecmp(a.name.GetText(), ifcName) == 0;
        if (!found)
            return false;
        int32_t count = elements_.GetLibPartParamCount(i_);
        // Starting at the root-type row keeps a parameter of the same name further up in the part
        // from being taken for the attribute. The limit applies to the absolute position k, not to
        // the distance from first_.
        for (int32_t k = first_; k < count && k < kMaxRootParamSearch; ++k) {
            char name[64] = {}, text[kParamTextBytes] = {};
            int32_t kind = 0;
            double number = 0;
            if (!elements_.GetLibPartParam(i_, k, name, &kind, &number, text, nullptr) ||
                strcasecmp(name, a.hostName.GetText()) != 0)
                continue;
            if (kind == 2)
                value = text;
            else if (kind == 1) {
                // A numeric parameter (kind 1) is turned into text, so callers deal with strings
                // whatever the parameter's type.
                value.Clear();
                AppendScriptReal(value, number);
            }
            else
                value.Clear();
            // The first parameter of that name decides. If it is empty or of an unsupported kind
            // the answer is false, and later parameters are not tried.
            return !value.IsEmpty();
        }
        return false;
    }

    const CXString& RootType() const { return rootType_; }

private:
    CXRootConversion& table_;
    ElemTable& elements_;
    RecordIndex i_;
    int32_t first_ = -1;
    CXString rootType_;
};

} // namespace

// Combining with XOR makes the result independent of the attributes' order, and an empty list
// gives 0. Default literals and entity values do not enter: elements that differ just in their
// values get the same hash, and ApplyToElement writes those values per element.
uint32_t IfcRootTypeParams::Hash() const {
    uint32_t h = 0;
    for (int32_t k = 0; k < attributes.GetCount(); ++k)
        h ^= TextHash(attributes.At(k).name.GetText()) ^ TextHash(attributes.At(k).type.GetText());
    return h;
}

// The result is a key of the conversion table, and an empty string means that the entity has no
// root type. Distribution elements are settled completely in the first branch: a flow element of
// none of the four kinds returns empty there and is not tested against the list below.
CXString RootTypeOfEntity(const IfcAnyHandle& entity) {
    if (IsIfcDistributionElement(entity)) {
        if (!IsIfcDistributionFlowElement(entity))
            return CXString();
        if (IsIfcFlowController(entity))
            return CXString("IfcFlowController");
        if (IsIfcFlowFitting(entity))
            return CXString("IfcFlowFitting");
        if (IsIfcFlowSegment(entity))
            return CXString("IfcFlowSegment");
        if (IsIfcFlowTerminal(entity))
            return CXString("IfcFlowTerminal");
        return CXString();
    }
    static const struct {
        bool (*test)(const IfcAnyHandle&);
        const char* name;
    } kinds[] = {{IsIfcCovering, "IfcCovering"}, {IsIfcCurtainWall, "IfcCurtainWall"}, {IsIfcRailing, "IfcRailing"},
                 {IsIfcStair, "IfcStair"},       {IsIfcRamp, "IfcRamp"},             {IsIfcColumn, "IfcColumn"},
                 {IsIfcBeam, "IfcBeam"}};
    for (const auto& k : kinds)
        if (k.test(entity))
            return CXString(k.name);
    // A slab has a root type only when its predefined type is set to ROOF. The key "IfcSlab_Roof"
    // is not an IFC entity name, so it cannot be used as one.
    if (IsIfcSlab(entity)) {
        IfcSlabTypeEnum type = AsIfcSlab(entity).GetPredefinedType();
        if (type.IsSet() && type.GetValue() == IfcSlabTypeEnum::ROOF)
            return CXString("IfcSlab_Roof");
    }
    return CXString();
}

// LoadRootType has to run before ReadEntityValues, since it clears the old values and fills the
// attribute list that the values are matched to. If the holder is not ready or the entity has no
// root type, the object keeps its earlier contents; if the parse fails, rootType is left empty.
bool IfcRootTypeParams::LoadForEntity(const IfcAnyHandle& entity, RootConversionHolder& holder) {
    if (!holder.Ensure())
        return false;
    CXString name = RootTypeOfEntity(entity);
    if (name.IsEmpty() || !LoadRootType(name.GetText(), *holder.Get()))
        return false;
    ReadEntityValues(entity);
    return true;
}

namespace {

// The literal of an enumeration value in the export table of a root type; null outside the table.
const char* EnumLiteralOf(const char* rootType, int32_t value) {
    // Compares the stored value rather than indexing the array, because kCovering has a gap: 3
    // gives "ROOFING" and 8 gives "USERDEFINED", while 4 to 7 give null. ReadEntityValues then
    // leaves the value empty and the attribute's default applies.
    for (const EnumTable& t : kEnumTables)
        if (strcasecmp(t.rootType, rootType) == 0)
            for (int32_t k = 0; k < t.count; ++k)
                if (t.literals[k].value == value)
                    return t.literals[k].literal;
    return nullptr;
}

// The enumeration value the entity sets for its root type's enumerated attribute; -1 when unset or none.
template <class Enum>
int32_t SetValueOf(const Enum& value) {
    return value.IsSet() ? value.GetValue() : -1;
}

// The name and the entity's class must agree before the handle is converted, so a root type loaded
// for another kind of entity yields -1 instead of a wrong conversion.
int32_t EntityEnumValue(const char* rootType, const IfcAnyHandle& entity) {
    if (strcasecmp(rootType, "IfcCovering") == 0 && IsIfcCovering(entity))
        return SetValueOf(AsIfcCovering(entity).GetPredefinedType());
    if (strcasecmp(rootType, "IfcRailing") == 0 && IsIfcRailing(entity))
        return SetValueOf(AsIfcRailing(entity).GetPredefinedType());
    if (strcasecmp(rootType, "IfcRamp") == 0 && IsIfcRamp(entity))
        return SetValueOf(AsIfcRamp(entity).GetShapeType());
    if (strcasecmp(rootType, "IfcStair") == 0 && IsIfcStair(entity))
        return SetValueOf(AsIfcStair(entity).GetShapeType());
    return -1;
}

template <class Text>
CXString TextIfSet(const Text& text) {
    // Unset attributes and null texts both become the empty string, which ApplyToElement takes as
    // the sign to use the default literal.
    return text.IsSet() == kIfcTrue && text.GetText() ? CXString(text.GetText()) : CXString();
}

} // namespace

// Builds entityValues parallel to attributes: entry k belongs to attribute k. ApplyToElement
// relies on this, so an attribute that is unknown, unnamed or unset on the entity still pushes an
// empty entry.
void IfcRootTypeParams::ReadEntityValues(const IfcAnyHandle& entity) {
    entityValues.Clear();
    if (rootType.IsEmpty() || !entity.IsValid())
        return;
    const char* enumAttribute = EnumAttributeOf(rootType.GetText());
    const int32_t enumValue = EntityEnumValue(rootType.GetText(), entity);
    for (int32_t k = 0; k < attributes.GetCount(); ++k) {
        const char* name = attributes.At(k).name.GetText();
        CXString value;
        // The empty branch guards the comparisons below against a null name and still reaches the
        // push at the end of the loop.
        if (!name) {
        } else if (strcasecmp(name, "Name") == 0 && IsIfcRoot(entity)) {
            value = TextIfSet(AsIfcRoot(entity).GetName());
        } else if (strcasecmp(name, "Description") == 0 && IsIfcRoot(entity)) {
            value = TextIfSet(AsIfcRoot(entity).GetDescription());
        } else if (strcasecmp(name, "ObjectType") == 0 && IsIfcObject(entity)) {
            value = TextIfSet(AsIfcObject(entity).GetObjectType());
        } else if (strcasecmp(name, "Tag") == 0 && IsIfcElement(entity)) {
            value = TextIfSet(AsIfcElement(entity).GetTag());
        } else if (strcasecmp(name, enumAttribute) == 0 && enumValue >= 0) {
            if (const char* literal = EnumLiteralOf(rootType.GetText(), enumValue))
                value = literal;
        }
        entityValues.Push(value);
    }
}

// The name must not point into this object's own rootType, which is cleared before the name is
// read.
bool IfcRootTypeParams::LoadRootType(const char* rootTypeName, CXRootConversion& table) {
    attributes.Clear();
    entityValues.Clear();
    rootType.Clear();
    if (!rootTypeName || !table.ParseEntityAttributes(rootTypeName, attributes))
        return false;
    // Set last, so a non-empty rootType means that the attributes were parsed; the other methods
    // test it for exactly that.
    rootType = rootTypeName;
    return true;
}

int32_t ParamTypeOfIfcType(const char* name) {
    if (!name)
        return kParamReal;
    size_t n = std::strlen(name);
    // The length test asks for at least one character before the suffix: "IfcRampTypeEnum" is
    // text, a bare "Enum" is not. Null and names not listed here become kParamReal.
    if (n >= 5 && strcasecmp(name + n - 4, "Enum") == 0)
        return kParamText;
    if (strcasecmp(name, "IfcBoolean") == 0)
        return kParamBooleanAlt;
    if (strcasecmp(name, "IfcLabel") == 0)
        return kParamText;
    if (strcasecmp(name, "IfcInteger") == 0)
        return kParamInteger;
    return kParamReal;
}

// An empty root type is no failure: the type object's parameters and the own-id parameter are
// still added. False means a null argument, in which case nothing was added.
bool IfcRootTypeParams::AddLibPartParams(LibPartDescriptor* params, CXString* valueList) const {
    if (!params || !valueList)
        return false;
    if (!rootType.IsEmpty())
        AddRootTypeParams(*params, *valueList);
    AddTypeObjectParams(typeObject, *params);
    if (ownIdParam)
        params->Add(CXParam(kOwnIdParam, "Own id", "0", kParamReal, false, false));
    return true;
}

// The order of the rows is fixed: "Title", "Ifc2xRootType", then attribute k at row k + 2.
// ApplyToElement computes the attribute from the row number, and ElementAttributeValues searches
// from "Ifc2xRootType" onward, so a row inserted between them breaks the first and an attribute
// moved ahead is lost to the second.
void IfcRootTypeParams::AddRootTypeParams(LibPartDescriptor& params, CXString& valueList) const {
    params.Add(CXParam("Title", "IFC 2x Parameters", "IFC 2x Parameters", kParamTitle, false, false));
    params.Add(CXParam("Ifc2xRootType", "RootType", rootType, kParamText, false, false));
    for (int32_t k = 0; k < attributes.GetCount(); ++k) {
        const ConversionAttribute& a = attributes.At(k);
        params.Add(CXParam(a.hostName, a.name, a.defaultLiteral, ParamTypeOfIfcType(a.type.GetText()), false, false));
    }
    // The opening line is written into an empty script; after existing script text the block
    // starts directly with its first values line.
    if (valueList.IsEmpty())
        valueList.Append("\n!! IFC2X Value List Begin !!\n");
    // A value list with a single entry, which limits the parameter to this root type. The
    // attributes below get a list only where the conversion table supplied one.
    valueList.Append("\nvalues \"Ifc2xRootType\" \"").Append(rootType).Append("\"\n");
    for (int32_t k = 0; k < attributes.GetCount(); ++k)
        if (!attributes.At(k).enumList.IsEmpty())
            valueList.Append("\nvalues \"").Append(attributes.At(k).hostName).Append("\" ")
                .Append(attributes.At(k).enumList).Append("\n");
    // Locking in the parameter script keeps the user from editing these attributes in the part's
    // settings.
    for (int32_t k = 0; k < attributes.GetCount(); ++k)
        if (attributes.At(k).disabled)
            valueList.Append("\nlock '").Append(attributes.At(k).hostName).Append("'\n");
    valueList.Append("\n!! IFC2X Value List End !!\n");
}

bool IfcRootTypeParams::ApplyToElement(ElemTable& table, RecordIndex i) const {
    if (!rootType.IsEmpty()) {
        LibPartDescriptor params;
        CXString scratch;
        // Rebuilds the rows that AddLibPartParams put into the part, to obtain the same names and
        // defaults; the value list produced along the way is discarded.
        AddRootTypeParams(params, scratch);
        for (int32_t k = 0; k < params.GetCount(); ++k) {
            const CXParam& p = params.At(k);
            // The attribute rows follow "Title" and "Ifc2xRootType".
            const int32_t attribute = k - 2;
            // The entity's own value wins when it is not empty, otherwise the row's default is
            // written. Rows 0 and 1 give -2 and -1 and so keep their fixed texts; row 2 takes
            // entityValues entry 0. The upper bound covers the case where the values were never
            // read and the list is empty.
            const char* value = attribute >= 0 && attribute < entityValues.GetCount() &&
                                        !entityValues.At(attribute).IsEmpty()
                                    ? entityValues.At(attribute).GetText()
                                    : p.value.GetText();
            // Rows are passed as text (kind 2) whatever type they were declared with.
            table.SetLibPartParam(i, p.name.GetText(), 2, 0.0, value); // a refusal changes nothing
        }
    }
    ApplyTypeObjectParams(typeObject, table, i);
    return true;
}

// The element's part must agree in three respects: the root type, the presence of type-object
// parameters and the presence of the own-id parameter. An empty rootType here makes no demand on
// the first.
bool IfcRootTypeParams::MatchesElement(ElemTable& table, RecordIndex i) const {
    if (!rootType.IsEmpty() && !IsElementRootType(rootType, table, i))
        return false;
    // A part made for another element's type object would hand its values on as this element's defaults.
    if (HasTypeObjectParams(table, i) != typeObject.IsSet())
        return false;
    // A wall's part without the own-id parameter cannot keep the wall's id.
    CXString ignored;
    // Compares presence, not content: a part with the parameter fails when ownIdParam is false,
    // just as a part without it fails when ownIdParam is true.
    return table.GetLibPartParamText(i, kOwnIdParam, ignored) == ownIdParam;
}

bool IsElementRootType(const CXString& rootType, ElemTable& table, RecordIndex i) {
    CXString value;
    // The index is tested first because value is filled in only when the parameter is found.
    // Letter case is ignored.
    return RootTypeParamIndex(table, i, &value) >= 0 && strcasecmp(value.GetText(), rootType.GetText()) == 0;
}

// True also when the parameter exists but is empty or not text; value is then empty.
bool FindRootTypeParam(ElemTable& table, RecordIndex i, CXString& value) { return RootTypeParamIndex(table, i, &value) >= 0; }

// False when the part has no root-type parameter, and also for root types in neither list, such as
// IfcFlowSegment, which RootTypeOfEntity can return.
bool PartWritesEntity(ElemTable& table, RecordIndex i) {
    // The members' and roof slabs' texts, which WriteForElement writes over what their exporters made.
    static constexpr const char* kElementTextRootTypes[] = {"IfcBeam", "IfcColumn", "IfcSlab_Roof"};
    CXString rootType;
    if (!FindRootTypeParam(table, i, rootType))
        return false;
    for (const char* known : kElementTextRootTypes)
        if (strcasecmp(rootType.GetText(), known) == 0)
            return true;
    return IsLibPartEntityRootType(rootType.GetText());
}

// The reverse of EnumLiteralOf, with a fallback. For "IfcRailing", "guardrail" gives 1, while a
// null or unknown literal gives the default 4. A root type without a table, such as "IfcBeam",
// gives -1, which is not a schema value.
int32_t ExportEnumValue(const char* rootType, const char* literal) {
    if (!rootType)
        return -1;
    for (const EnumTable& t : kEnumTables) {
        if (strcasecmp(t.rootType, rootType) != 0)
            continue;
        for (int32_t k = 0; literal && k < t.count; ++k)
            if (strcasecmp(t.literals[k].literal, literal) == 0)
                return t.literals[k].value;
        return t.defaultValue;
    }
    return -1;
}

// Overwrites texts on an entity that already exists. Empty or missing parameters are skipped, so
// what the exporter set stays in place. The entity has to be an IfcRoot, as it is converted
// without a test, whereas ObjectType and Tag are checked for their classes. True means that the
// root type loaded, even if no text was written.
bool IfcRootTypeParams::WriteForElement(CXRootConversion& table, ElemTable& elements, RecordIndex i, IfcAnyHandle& entity) {
    ElementAttributeValues values(table, elements, i);
    if (!values.Load())
        return false;
    CXString text;
    IfcRoot_Hnd root = AsIfcRoot(entity);
    if (values.Value("Name", text))
        root.SetName(IfcLabel(text.GetText()));
    if (values.Value("Description", text))
        root.SetDescription(IfcText(text.GetText()));
    if (values.Value("ObjectType", text) && IsIfcObject(entity))
        AsIfcObject(entity).SetObjectType(IfcLabel(text.GetText()));
    if (values.Value("Tag", text) && IsIfcElement(entity))
        AsIfcElement(entity).SetTag(IfcIdentifier(text.GetText()));
    return true;
}

// Creates a new entity from the part's parameters, unlike WriteForElement, which edits one. The
// handle created is assigned only on the paths that return true.
bool IfcRootTypeParams::WriteForLibPart(CXRootConversion& table, ElemTable& elements, RecordIndex i, IfcFactory& factory,
                                        const IfcOwnerHistory_Hnd& ownerHistory, const char* globalId,
                                        IfcElement_Hnd& created) {
    ElementAttributeValues values(table, elements, i);
    if (!values.Load())
        return false;
    // Points into values, which therefore has to stay alive until the creation chain is done.
    const char* rootType = values.RootType().GetText();
    if (!IsLibPartEntityRootType(rootType))
        return false;
    CXString name, description, objectType, tag, literal;
    // Attributes without a value keep these default-constructed objects and are passed on in that
    // state.
    IfcLabel nameValue, objectTypeValue;
    IfcText descriptionValue;
    if (values.Value("Name", name))
        nameValue = IfcLabel(name.GetText());
    if (values.Value("Description", description))
        descriptionValue = IfcText(description.GetText());
    if (values.Value("ObjectType", objectType))
        objectTypeValue = IfcLabel(objectType.GetText());
    // The tag is the one text with a substitute: without a value the element's GUID text is used.
    if (!values.Value("Tag", tag))
        tag = elements.GuidText(i);
    IfcIdentifier tagValue(tag.GetText());
    IfcGloballyUniqueId id(globalId ? globalId : "");
    // The result can be ignored, because a missing attribute leaves literal empty and
    // ExportEnumValue then returns the default. For a stair, "SPIRAL_STAIR" gives 10 and an empty
    // literal 15. Curtain walls and flights get -1, but their creation calls take no enumeration.
    values.Value(EnumAttributeOf(rootType), literal);
    int32_t enumValue = ExportEnumValue(rootType, literal.GetText());
    // The entity is created with empty placement and representation handles, so this function
    // gives it neither position nor geometry.
    const IfcObjectPlacement_Hnd noPlacement;
    const IfcProductRepresentation_Hnd noRepresentation;
    // The branches cover the same seven names as kLibPartEntityRootTypes; the final else catches a
    // name that was added to that list without a branch here.
    if (strcasecmp(rootType, "IfcCurtainWall") == 0)
        created = CreateIfcCurtainWall(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue,
                                       noPlacement, noRepresentation, tagValue);
    else if (strcasecmp(rootType, "IfcCovering") == 0)
        created = CreateIfcCovering(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue,
                                    noPlacement, noRepresentation, tagValue, IfcCoveringTypeEnum(enumValue));
    else if (strcasecmp(rootType, "IfcRailing") == 0)
        created = CreateIfcRailing(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue, noPlacement,
                                   noRepresentation, tagValue, IfcRailingTypeEnum(enumValue));
    else if (strcasecmp(rootType, "IfcRamp") == 0)
        created = CreateIfcRamp(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue, noPlacement,
                                noRepresentation, tagValue, IfcRampTypeEnum(enumValue));
    else if (strcasecmp(rootType, "IfcStair") == 0)
        created = CreateIfcStair(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue, noPlacement,
                                 noRepresentation, tagValue, IfcStairTypeEnum(enumValue));
    else if (strcasecmp(rootType, "IfcStairFlight") == 0)
        created = CreateIfcStairFlight(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue,
                                       noPlacement, noRepresentation, tagValue, IfcInt(), IfcInt(),
                                       IfcPositiveLengthMeasure(), IfcPositiveLengthMeasure());
    else if (strcasecmp(rootType, "IfcRampFlight") == 0)
        created = CreateIfcRampFlight(factory, id, ownerHistory, nameValue, descriptionValue, objectTypeValue,
                                      noPlacement, noRepresentation, tagValue);
    else
        return false;
    return true;
}

} // namespace libparts
