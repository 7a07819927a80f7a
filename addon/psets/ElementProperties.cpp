// The element-level property data: extended properties, draughting set and flags, and the element steps.
#include "psets/ElementProperties.h"

#include "binding/IfcAnyValue_Imp.h"
#include "foundation/IFCXString.h"
#include "hostkit/Attributes.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"
#include "psets/ElemFieldTables.h"
#include "psets/LibPartParameters.h"
#include "psets/config/ConfiguredValues.h"
#include "psets/config/ParamConversion.h"
#include "psets/listing/ListingExchange.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/RecordEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace pset {

namespace {

// These are compared with ElemTable::GetTypeId, whose result is also matched against the hostkit
// type constants in the field tables, so both sets of numbers have to agree.
constexpr int32_t kTypeWindow = 4, kTypeDoor = 5, kTypeObject = 6, kTypeLamp = 7, kTypeZone = 17;

// The pointer is writable even though the table is const, because import stores fields through it.
// Callers check the record index before they ask for the bytes.
uint8_t* RecordBytes(const ElemTable& table, RecordIndex record) {
    return reinterpret_cast<uint8_t*>(table.GetHostElem(record));
}

// A field's place must lie inside the host record.
bool FieldFits(const ElemFieldRow& row, size_t width) {
    // The sign is tested first, since a negative place cast to size_t would become a huge number.
    // A field may end exactly at the record's end: eight bytes at sizeof minus 8 fit, at sizeof
    // minus 7 they do not.
    return row.place >= 0 && size_t(row.place) + width <= sizeof(hostkit::HostElemRecord);
}

// The default branch serves kFieldFill, so call this for the four attribute kinds only; any other
// kind would be looked up as a fill.
int32_t AttributeKindOf(int16_t fieldKind) {
    switch (fieldKind) {
    case kFieldPen: return hostkit::kAttrPen;
    case kFieldLineType: return hostkit::kAttrLineType;
    case kFieldMaterial: return hostkit::kAttrMaterial;
    default: return hostkit::kAttrFill;
    }
}

// Turns one record field into a property named after its row. An invalid handle means the field is
// left out, either because it does not fit the record or because its kind is unknown; the caller
// skips it and goes on with the next row.
IfcProperty_Hnd FieldValue(const ExportTarget& target, const ElemFieldRow& row, const uint8_t* bytes) {
    auto integer = [&](int32_t n) { return NewSingleValue(target, row.name, IfcValue(IfcInteger(n))); };
    switch (row.kind) {
    // The byte is unsigned, so a stored 0xFF is exported as 255 and not as -1.
    case kFieldByte: return FieldFits(row, 1) ? integer(bytes[row.place]) : IfcProperty_Hnd();
    case kFieldShort: {
        int16_t n = 0;
        if (!FieldFits(row, sizeof n))
            return IfcProperty_Hnd();
        // Copied with memcpy because the source is a byte offset, which a direct typed read could
        // not assume to be aligned. The value keeps its sign when it widens to 32 bits.
        std::memcpy(&n, bytes + row.place, sizeof n);
        return integer(n);
    }
    case kFieldInt: {
        int32_t n = 0;
        if (!FieldFits(row, sizeof n))
            return IfcProperty_Hnd();
        std::memcpy(&n, bytes + row.place, sizeof n);
        return integer(n);
    }
    case kFieldReal: {
        double x = 0;
        if (!FieldFits(row, sizeof x))
            return IfcProperty_Hnd();
        std::memcpy(&x, bytes + row.place, sizeof x);
        return NewSingleValue(target, row.name, IfcValue(IfcNumericMeasure(x)));
    }
    case kFieldText: {
        if (!FieldFits(row, row.size) || row.size == 0)
            return IfcProperty_Hnd();
        // strnlen stops at the field's capacity, so a text that fills its field without a
        // terminator is still read within bounds.
        std::string text(reinterpret_cast<const char*>(bytes + row.place),
                         strnlen(reinterpret_cast<const char*>(bytes + row.place), row.size));
        return NewSingleValue(target, row.name, IfcValue(IfcDescriptiveMeasure(text.c_str())));
    }
    case kFieldPen:
    case kFieldLineType:
    case kFieldMaterial:
    case kFieldFill: {
        int16_t index = 0;
        if (!FieldFits(row, sizeof index))
            return IfcProperty_Hnd();
        std::memcpy(&index, bytes + row.place, sizeof index);
        char name[kAttributeNameSize] = {};
        // Fills need their own lookup because one 16-bit field holds either a fill or, at zero or
        // below, a negated composite. Attributes travel by name because an index has meaning only
        // within one project.
        if (row.kind == kFieldFill)
            recenv::GetFillOrCompositeName(index, name);
        else if (row.kind == kFieldMaterial)
            recenv::GetMaterialName(index, name);
        else
            recenv::GetAttributeName(AttributeKindOf(row.kind), index, name);
        name[sizeof name - 1] = 0;
        return NewSingleValue(target, row.name, IfcValue(IfcDescriptiveMeasure(name)));
    }
    default: return IfcProperty_Hnd();
    }
}

// The first single value of the name (a member without a name qualifies) whose value passes accept.
template <class Accept>
IfcValue FindMemberValue(const IfcComplexProperty_Hnd& complex, const char* name, Accept accept) {
    for (const IfcProperty_Hnd& member : MembersOf(complex)) {
        IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
        // Testing for kTextsDiffer, and not for anything other than kTextsEqual, is what lets an
        // unnamed member through.
        if (!single.IsValid() || CompareText(single.GetName(), name) == kTextsDiffer)
            continue;
        IfcValue value = single.GetNominalValue();
        // A member with the right name but an unsuitable value does not end the search; a later
        // member of the same name can still supply it.
        if (value.Imp() && accept(value))
            return value;
    }
    return IfcValue();
}

} // namespace

// This text is the description of the exported sets and the start of their names.
// ExtendedPropertySetsOf compares the description with it, so sets written under a different
// identity text are not picked up on import.
CXString ApplicationIdentity() {
    IFCXString text;
    text.AppendFixText143(kIdentityItem);
    return text;
}

// The first two elements of data4 form separate groups, which gives six groups where the usual
// GUID text has five. Values are padded with zeros and in upper case: a data1 of 0x1A2B prints as
// 00001A2B.
CXString ExtendedGuidText(const hostkit::HostGuid& guid) {
    CXString text;
    text.Format("%08X-%04X-%04X-%02X-%02X-%02X%02X%02X%02X%02X%02X", unsigned(guid.data1), unsigned(guid.data2),
                unsigned(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

// ---- extended properties: export -------------------------------------------------------------------------------

void ExportExtendedPropertySet(const ExportTarget& target, std::vector<IfcPropertySet_Hnd>& sets,
                               const ElemTable& table, RecordIndex record) {
    const ElemFieldRow* rows = nullptr;
    const char* typeWord = nullptr;
    // The index is tested before GetTypeId uses it. A switched-off option, a bad index or a type
    // without a field table all leave sets as it was.
    if (!CXIfcOptions::GetFlag31() || !table.IsValidIndex(record) ||
        !ElemFieldTable(table.GetTypeId(record), &rows, &typeWord))
        return;
    // An element without a GUID still gets the GUID member, written as zeros, so the member list
    // starts the same way for every element.
    const hostkit::HostGuid* guid = table.GetGuid(record);
    std::vector<IfcProperty_Hnd> members;
    members.push_back(NewSingleValue(target, kGuidMemberName,
                                     IfcValue(IfcDescriptiveMeasure(
                                         ExtendedGuidText(guid ? *guid : hostkit::HostGuid{}).GetText()))));
    const uint8_t* bytes = RecordBytes(table, record);
    for (const ElemFieldRow* row = rows; row->kind != kFieldEnd; ++row) {
        IfcProperty_Hnd value = FieldValue(target, *row, bytes);
        if (value.IsValid())
            members.push_back(value);
    }
    // The type word as the name of this complex property is what FindExtendedProperties later uses
    // to find the element type and the rows.
    IfcComplexProperty_Hnd complex = NewComplex(target, typeWord, kExtendedUsageName, members);
    const CXString identity = ApplicationIdentity();
    CXString setName;
    setName.Format("%s %s", identity.GetText(), typeWord);
    IfcPropertySet_Hnd set = NewPropertySet(target, nullptr, setName.GetText(), identity.GetText(), {complex});
    if (set.IsValid())
        sets.push_back(set);
}

// Relations are picked by their own name and description, without looking at the set. This also
// takes the library-part sets, since ExportExtendedProperties relates them under the same two
// texts. The result is true even when nothing was found.
bool DeleteExtendedProperties(const IfcAnyHandle& object) {
    std::vector<IfcRelDefinesByProperties_Hnd> doomed;
    for (const IfcRelDefinesByProperties_Hnd& relation : PropertyRelationsOf(object))
        if (CompareText(relation.GetName(), kExtendedRelationName) == kTextsEqual &&
            CompareText(relation.GetDescription(), kExtendedDescription) == kTextsEqual)
            doomed.push_back(relation);
    // Deletion waits until the search is finished, so the object's relations do not change while
    // they are being walked.
    for (IfcRelDefinesByProperties_Hnd& relation : doomed) {
        // The set has to be fetched before its relation is deleted, because the relation is the
        // way to reach it.
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        relation.DeleteInstance();
        DeletePropertySetDeep(set);
    }
    return true;
}

bool ExportExtendedProperties(const ExportTarget& target, ElemTable& table, RecordIndex record,
                              const IfcAnyHandle& object) {
    if (!table.IsValidIndex(record))
        return false;
    // Removing the earlier sets first keeps a repeated export from doubling them. It happens
    // before the export option is tested, so with the option off the old field sets disappear and
    // no new ones take their place.
    DeleteExtendedProperties(object);
    std::vector<IfcPropertySet_Hnd> sets;
    ExportExtendedPropertySet(target, sets, table, record);
    const int32_t type = table.GetTypeId(record);
    if (type == kTypeDoor || type == kTypeWindow || type == kTypeZone || type == kTypeObject || type == kTypeLamp)
        ExportLibPartParameters(target, table, record, sets);
    bool related = false;
    for (const IfcPropertySet_Hnd& set : sets)
        related = RelateSet(target, object, set, kExtendedRelationName, kExtendedDescription).IsValid() || related;
    return related;
}

// ---- extended properties: import -------------------------------------------------------------------------------

std::vector<IfcPropertySet_Hnd> ExtendedPropertySetsOf(const IfcAnyHandle& object) {
    std::vector<IfcPropertySet_Hnd> sets;
    const CXString identity = ApplicationIdentity();
    for (const IfcRelDefinesByProperties_Hnd& relation : PropertyRelationsOf(object)) {
        if (CompareText(relation.GetName(), kExtendedRelationName) != kTextsEqual ||
            CompareText(relation.GetDescription(), kExtendedDescription) != kTextsEqual)
            continue;
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        // The relation's texts alone are not enough for import; the set's description must also
        // equal the application identity.
        if (set.IsValid() && CompareText(set.GetDescription(), identity.GetText()) == kTextsEqual)
            sets.push_back(set);
    }
    return sets;
}

// Answers with the first complex property whose name is a known type word, passing over sets and
// members without one. With a null found it just tells whether such a property exists.
bool FindExtendedProperties(const IfcAnyHandle& object, ExtendedFind* found) {
    for (const IfcPropertySet_Hnd& set : ExtendedPropertySetsOf(object)) {
        for (const IfcProperty_Hnd& member : MembersOf(set)) {
            IfcComplexProperty_Hnd complex = AsIfcComplexProperty(member);
            if (!complex.IsValid())
                continue;
            int32_t type = 0;
            const ElemFieldRow* rows = nullptr;
            if (!ElemFieldTableByName(TextOf(complex.GetName()).GetText(), &type, &rows))
                continue;
            if (found) {
                found->complex = complex;
                found->elemType = type;
                found->table = rows;
            }
            return true;
        }
    }
    return false;
}

// On failure the caller's value is left untouched, which is how the import loop keeps a record
// field whose property is missing or of another kind.
bool ReadExtendedInt(const IfcComplexProperty_Hnd& complex, const char* name, int32_t* value) {
    IfcValue found = FindMemberValue(complex, name, [](const IfcValue& v) { return v.IsIntegerValue(); });
    int32_t n = 0;
    if (!found.Imp() || !found.Imp()->GetIntOrBoolean(&n))
        return false;
    if (value)
        *value = n;
    return true;
}

bool ReadExtendedReal(const IfcComplexProperty_Hnd& complex, const char* name, double* value) {
    IfcValue found =
        FindMemberValue(complex, name, [](const IfcValue& v) { return v.IsNumberValue() || v.IsRealValue(); });
    double x = 0;
    int32_t n = 0;
    if (!found.Imp())
        return false;
    // A number may be stored as an integer even where a real is expected, so the integer reading
    // is the second attempt: a stored 3 is delivered as 3.0.
    if (!found.Imp()->GetReal(&x)) {
        if (!found.Imp()->GetIntOrBoolean(&n))
            return false;
        x = n;
    }
    if (!std::isfinite(x))
        return false; // only a damaged file holds one; the record field keeps its value
    if (value)
        *value = x;
    return true;
}

bool ReadExtendedText(const IfcComplexProperty_Hnd& complex, const char* name, CXString* text) {
    IfcValue found = FindMemberValue(complex, name, [](const IfcValue& v) { return v.IsStringValue(); });
    if (!found.Imp())
        return false;
    if (text) {
        IfcDescriptiveMeasure measure = found.AsIfcDescriptiveMeasure();
        // The text is appended, so callers pass an empty string. An unset measure appends nothing
        // but still counts as found, and import then blanks the text field.
        text->Append(measure.IsSet() == kIfcTrue ? measure.GetText() : "");
    }
    return true;
}

void CopyFixedText(void* record, int32_t place, uint32_t size, const char* text) {
    if (!record || size == 0 || place < 0)
        return;
    char* field = static_cast<char*>(record) + place;
    // Clears the whole field so that a null text leaves it empty and no tail of a longer earlier
    // text remains.
    std::memset(field, 0, size);
    if (text)
        std::strncpy(field, text, size);
    // strncpy writes no terminator when the text fills the field, so the last byte is given up for
    // it: "CONCRETE" in an 8-byte field is stored as "CONCRET".
    field[size - 1] = 0;
}

bool ImportExtendedFieldValues(const IfcAnyHandle& object, ElemTable& table, RecordIndex record) {
    ExtendedFind found;
    if (!object.IsValid() || !FindExtendedProperties(object, &found))
        return false;
    // The offsets belong to one type's part of the record, so properties of another element type
    // must not be applied: wall offsets would land on unrelated fields of a slab.
    if (!table.IsValidIndex(record) || table.GetTypeId(record) != found.elemType)
        return false;
    uint8_t* bytes = RecordBytes(table, record);
    for (const ElemFieldRow* row = found.table; row->kind != kFieldEnd; ++row) {
        // The receivers are declared per row because ReadExtendedText appends; a shared string
        // would carry one field's text into the next.
        int32_t n = 0;
        double x = 0;
        CXString text;
        switch (row->kind) {
        case kFieldByte:
            if (FieldFits(*row, 1) && ReadExtendedInt(found.complex, row->name, &n))
                bytes[row->place] = uint8_t(n);
            break;
        case kFieldShort:
            if (FieldFits(*row, 2) && ReadExtendedInt(found.complex, row->name, &n)) {
                int16_t s = int16_t(n);
                std::memcpy(bytes + row->place, &s, sizeof s);
            }
            break;
        case kFieldInt:
            if (FieldFits(*row, 4) && ReadExtendedInt(found.complex, row->name, &n))
                std::memcpy(bytes + row->place, &n, sizeof n);
            break;
        case kFieldReal:
            if (FieldFits(*row, 8) && ReadExtendedReal(found.complex, row->name, &x))
                std::memcpy(bytes + row->place, &x, sizeof x);
            break;
        case kFieldText:
            if (FieldFits(*row, row->size) && ReadExtendedText(found.complex, row->name, &text))
                CopyFixedText(bytes, row->place, row->size, text.GetText());
            break;
        case kFieldPen:
        case kFieldLineType:
        case kFieldMaterial:
        case kFieldFill: {
            if (!FieldFits(*row, 2) || !ReadExtendedText(found.complex, row->name, &text))
                break;
            int32_t index = recenv::FindAttributeByName(AttributeKindOf(row->kind), text.GetText());
            // The name is tried as a fill first and then as a composite, which is stored negated
            // to reverse the export: composite 12 becomes -12. A fill takes precedence when both
            // have the name.
            if (row->kind == kFieldFill && index <= 0) {
                const int32_t composite = recenv::FindAttributeByName(hostkit::kAttrComposite, text.GetText());
                index = composite > 0 ? -composite : 0;
            }
            // Zero stands for no match, and the record then keeps the index it already had.
            if (index != 0) {
                int16_t s = int16_t(index);
                std::memcpy(bytes + row->place, &s, sizeof s);
            }
            break;
        }
        default: break;
        }
    }
    // True means that matching properties were found for this element type, not that any field
    // changed.
    return true;
}

// Reads a single field without touching a record, so it also works before one exists. The element
// type is not compared, and the value is cut to its low byte.
bool ImportExtendedFlag(const IfcAnyHandle& object, const char* fieldName, uint8_t* value) {
    ExtendedFind found;
    if (!object.IsValid() || !FindExtendedProperties(object, &found))
        return false;
    int32_t n = 0;
    if (!ReadExtendedInt(found.complex, fieldName, &n))
        return false;
    if (value)
        *value = uint8_t(n & 0xFF);
    return true;
}

// ---- draughting and flags ------------------------------------------------------------------------------------

IfcPropertySet_Hnd FindObjectPropertySet(const IfcAnyHandle& object, const char* setName) {
    for (const IfcRelDefinesByProperties_Hnd& relation : PropertyRelationsOf(object)) {
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        if (set.IsValid() && CompareText(set.GetName(), setName) == kTextsEqual)
            return set;
    }
    return IfcPropertySet_Hnd();
}

// Adds properties to the named set of the object, replacing members of the same name and leaving
// the others. When the object has no such set, one is made and related to it.
void MergeIntoPropertySet(const ExportTarget& target, const IfcAnyHandle& object, const char* setName,
                          const std::vector<IfcProperty_Hnd>& properties) {
    IfcPropertySet_Hnd set = FindObjectPropertySet(object, setName);
    if (!set.IsValid()) {
        set = NewPropertySet(target, nullptr, setName, nullptr, properties);
        RelateSet(target, object, set, nullptr, nullptr);
        return;
    }
    std::vector<IfcProperty_Hnd> kept, replaced;
    for (const IfcProperty_Hnd& old : MembersOf(set)) {
        bool named = false;
        for (const IfcProperty_Hnd& added : properties)
            named = named || CompareText(old.GetName(), TextOf(added.GetName()).GetText()) == kTextsEqual;
        (named ? replaced : kept).push_back(old);
    }
    // New members go to the end, so a replaced one loses its place: a set of Layername, X and
    // Color merged with Layername and Color becomes X, Layername, Color.
    kept.insert(kept.end(), properties.begin(), properties.end());
    SetMembers(set, kept);
    // The replaced members leave the model with their whole trees, after the set no longer lists them.
    // A shared member that another set still lists stays for that set.
    for (IfcProperty_Hnd& old : replaced) {
        IfcComplexProperty_Hnd complex = AsIfcComplexProperty(old);
        if (complex.IsValid())
            DeleteComplexDeep(complex);
        else if (LeaveSharedMember(old))
            old.DeleteInstance();
    }
}

bool ExportElementLayerAndColor(const ExportTarget& target, ElemTable& table, RecordIndex record,
                                const IfcAnyHandle& object) {
    int32_t color = 0;
    CXString layer;
    // Colour and layer name are both required before anything is created, so a failure leaves the
    // object's draughting set as it was.
    if (!table.IsValidIndex(record) || !table.GetPenColor(record, &color) || !table.GetOwnerLayerName(record, layer))
        return false;
    // Within an export run the members are made once per layer name and per colour and listed by every set that
    // says the same (the sets and relationships stay each object's own); they are made in the order of a set made
    // afresh: the channels, the layer name, the colour.
    std::string colourKey = "C";
    // The prefixes keep the two kinds of key apart: colour 255 gives C255, while a layer named 255
    // gives L255.
    colourKey.append(std::to_string(color));
    std::string layerKey = "L";
    layerKey.append(layer.GetText() ? layer.GetText() : "");
    IfcProperty_Hnd colour = TakeSharedMember(colourKey);
    std::vector<IfcProperty_Hnd> channels;
    if (!colour.IsValid()) {
        const char* names[] = {"Red", "Green", "Blue"};
        // Red is the lowest byte, then green, then blue: colour 33023 (0x0080FF) gives 255, 128
        // and 0.
        for (int32_t c = 0; c < 3; ++c)
            channels.push_back(NewSingleValue(target, names[c], IfcValue(IfcInteger((color >> (8 * c)) & 0xFF))));
    }
    IfcProperty_Hnd layerName = TakeSharedMember(layerKey);
    if (!layerName.IsValid()) {
        layerName = NewSingleValue(target, "Layername", IfcValue(IfcLabel(layer.GetText())));
        KeepSharedMember(layerKey, layerName);
    }
    if (!colour.IsValid()) {
        colour = NewComplex(target, "Color", "Color", channels);
        KeepSharedMember(colourKey, colour);
    }
    MergeIntoPropertySet(target, object, kDraughtingSetName, {layerName, colour});
    return true;
}

// Any nonzero flag is written as true. Because the value is merged, other properties of the set
// stay and an earlier one of this name is replaced.
void ExportBooleanProperty(const ExportTarget& target, const IfcAnyHandle& object, const char* setName,
                           const char* propertyName, uint8_t flag) {
    MergeIntoPropertySet(target, object, setName,
                         {NewSingleValue(target, propertyName, IfcValue(IfcBoolean(flag != 0)))});
}

void ImportDraughtingPset(ElemTable& table, RecordIndex record, const IfcAnyHandle& object, bool keepColour) {
    IfcPropertySet_Hnd set = FindObjectPropertySet(object, kDraughtingSetName);
    if (!set.IsValid())
        return;
    char layer[kAttributeNameSize] = {};
    bool layerTaken = false;
    // Minus one marks a channel that was not read; it cannot be mistaken for a colour value, since
    // those are masked to 0 to 255.
    int32_t channels[3] = {-1, -1, -1};
    for (const IfcProperty_Hnd& member : MembersOf(set)) {
        IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
        if (single.IsValid() && CompareText(single.GetName(), "Layername") == kTextsEqual) {
            // The first Layername with a string value wins. One holding another kind of value
            // leaves the way open for a later member.
            if (layerTaken)
                continue;
            IfcValue value = single.GetNominalValue();
            if (value.IsStringValue()) {
                IfcLabel label = value.AsIfcLabel();
                std::snprintf(layer, sizeof layer, "%s", label.IsSet() == kIfcTrue ? label.GetText() : "");
                layerTaken = true;
            }
            continue;
        }
        IfcComplexProperty_Hnd color = AsIfcComplexProperty(member);
        // An unnamed complex property also passes as the colour, because just a definite
        // difference is refused. The channels inside it do need their exact names to be
        // recognised.
        if (keepColour || !color.IsValid() || CompareText(color.GetName(), "Color") == kTextsDiffer)
            continue;
        const char* names[] = {"Red", "Green", "Blue"};
        for (const IfcProperty_Hnd& part : MembersOf(color)) {
            IfcPropertySingleValue_Hnd channel = AsIfcPropertySingleValue(part);
            if (!channel.IsValid())
                continue;
            IfcValue value = channel.GetNominalValue();
            int32_t n = 0;
            if (!value.IsIntegerValue() || !value.Imp() || !value.Imp()->GetIntOrBoolean(&n))
                continue;
            for (int32_t c = 0; c < 3; ++c)
                if (CompareText(channel.GetName(), names[c]) == kTextsEqual)
                    channels[c] = n & 0xFF;
        }
    }
    // The pen is changed only when all three channels were read, so an incomplete colour has no
    // effect. The packing reverses the export: 255, 128 and 0 give 33023.
    if (channels[0] >= 0 && channels[1] >= 0 && channels[2] >= 0)
        table.SetPenByColor(record, channels[0] | (channels[1] << 8) | (channels[2] << 16));
    if (layerTaken)
        table.SetLayerByName(record, layer);
}

bool ImportWallCommonIsExternal(const IfcAnyHandle& object, uint8_t* value) {
    if (!value)
        return false;
    IfcPropertySet_Hnd set = FindObjectPropertySet(object, "Pset_WallCommon");
    for (const IfcProperty_Hnd& member : MembersOf(set)) {
        IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
        if (!single.IsValid() || CompareText(single.GetName(), "IsExternal") != kTextsEqual)
            continue;
        CXPropertyValue nominal;
        CXPropertyHandler_Brisel::IfcValueToValue(nominal, single.GetNominalValue());
        // Only a value typed exactly IfcBoolean with some text is accepted. Another type ends the
        // search with false and leaves the caller's value untouched.
        if (!nominal.GetDataType().IsEqualExact("IfcBoolean") || nominal.GetText().GetLength() == 0)
            return false;
        *value = nominal.ToBool() ? 1 : 0;
        return true;
    }
    return false;
}

// ---- the element steps ----------------------------------------------------------------------------------------

void ExportElementProperties(const ConfExportContext& context, ElemTable& table, RecordIndex record,
                             const IfcAnyHandle& object) {
    if (!table.IsValidIndex(record))
        return;
    const ExportTarget target{context.factory, context.ownerHistory};
    const int32_t type = table.GetTypeId(record);
    const hostkit::HostGuid* stored = table.GetGuid(record);
    const hostkit::HostGuid guid = stored ? *stored : hostkit::HostGuid{};
    // The result is not used: an element without extended properties still goes through the
    // parameter conversion and listing steps below.
    ExportExtendedProperties(target, table, record, object);
    // The same five types whose library-part parameters were exported above. The conversion
    // receives a zero GUID when the element has none.
    if (type == kTypeDoor || type == kTypeWindow || type == kTypeObject || type == kTypeLamp || type == kTypeZone)
        ConvertParamsOnExport(context, type, guid, AsIfcObject(object));
    std::vector<IfcPropertySet_Hnd> sets;
    // The listing sets are gathered in a list of their own and related by RelateListingSets, apart
    // from the extended relations that a repeated export deletes by name.
    ExportElementListingData(table, record, target, sets);
    RelateListingSets(target, sets, object);
}

} // namespace pset
