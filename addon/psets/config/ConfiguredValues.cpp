// Configured property and quantity values: reading and writing single values and simple quantities of the
// configured sets, the area unit of a quantity and the zone-list property.
#include "psets/config/ConfiguredValues.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcConversionBasedUnit.h"
#include "binding/generated/entities/IfcDimensionalExponents.h"
#include "binding/generated/entities/IfcElementQuantity.h"
#include "binding/generated/entities/IfcMeasureWithUnit.h"
#include "binding/generated/entities/IfcNamedUnit.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPhysicalQuantity.h"
#include "binding/generated/entities/IfcPhysicalSimpleQuantity.h"
#include "binding/generated/entities/IfcProperty.h"
#include "binding/generated/entities/IfcPropertyListValue.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcPropertySetDefinition.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "binding/generated/entities/IfcQuantityArea.h"
#include "binding/generated/entities/IfcQuantityLength.h"
#include "binding/generated/entities/IfcQuantityVolume.h"
#include "binding/generated/entities/IfcRelDefines.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "binding/generated/entities/IfcSIUnit.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "foundation/Guid.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"
#include "psets/PsetIfc.h"
#include "psets/config/ConfigConstants.h"
#include "shell/CXIfcOptions.h"

#include <cmath>
#include <cstdio>

using namespace psetcfg;

namespace {

// Text of a string value; empty for an unset one.
CXString TextOf(const IfcString& value) {
    return CXString(value.IsSet() == kIfcTrue ? value.GetText() : nullptr);
}

// An unset value equals nothing, not even an empty text, so unnamed members and units are passed
// over in the name searches below.
bool SameNoCase(const IfcString& value, const char* text) {
    return value.IsSet() == kIfcTrue && text && TextOf(value).IsEqual(text);
}

// The member list of a property set, as handles.
IfcTypedAggregate<IfcProperty_Hnd> MembersOf(const IfcPropertySet_Hnd& set) { return set.GetHasProperties(); }

// The position the row addresses: index when it lies inside, else the last member of the row's name; -1 when
// none.
template <class Member, class NameOf>
int32_t ResolvePosition(const IfcTypedAggregate<Member>& members, int32_t index, const CXString& name,
                        NameOf nameOf) {
    int32_t count = members.GetMemberCount();
    // An index that lies inside wins without a look at the name there. A negative one, or one past
    // the end, falls through to the name search.
    if (index >= 0 && index < count)
        return index;
    int32_t found = -1;
    // The loop runs on after a match so that the last of several equal names counts: with members
    // Width, Height, width and the name "Width", found goes from 0 to 2.
    for (int32_t i = 0; i < count; ++i)
        if (SameNoCase(nameOf(members.GetAt(i)), name.GetText()))
            found = i;
    return found;
}

// Takes the whole number at the start of the text and ignores what follows: "12.7" and "12 mm"
// both give 12. When no number is there, value keeps what the caller put in, so callers set it to
// 0 first.
bool ReadInt(const CXString& text, int32_t* value) { return std::sscanf(text.GetText(), "%d", value) == 1; }
// A number that is not finite (the text "nan", "inf", or beyond the double range) reads as nothing: a file
// cannot carry it.
bool ReadReal(const CXString& text, double* value) {
    if (std::sscanf(text.GetText(), "%lf", value) == 1 && std::isfinite(*value))
        return true;
    *value = 0.0;
    return false;
}

// The nominal value a row's data type makes of its text. For a new property an unreadable integer or real
// refuses (false); for an existing one it becomes 0.
bool MakeNominalValue(const ConfValueRow& row, bool existing, IfcValue& out) {
    // A boolean is written as a number in the text: "1" and "-3" give true, "0" gives false. Text
    // without a leading number, the word "true" included, gives false and is not refused, for a
    // new property either.
    if (row.dataType.IsEqual("IfcBoolean")) {
        int32_t n = 0;
        bool read = ReadInt(row.value, &n);
        out = IfcValue(IfcBoolean(read && n != 0));
        return true;
    }
    if (row.dataType.IsEqual("IfcInteger")) {
        int32_t n = 0;
        // On a failed read n is still 0 from its initialisation, which is the value an existing
        // property then gets.
        if (!ReadInt(row.value, &n) && !existing)
            return false;
        out = IfcValue(IfcInteger(n));
        return true;
    }
    if (row.dataType.IsEqual("IfcReal")) {
        double x = 0.0;
        if (!ReadReal(row.value, &x) && !existing)
            return false;
        // The factor turns the row's number into the model's; ReadConfPropertyValue divides by the
        // same factor. With factor 0.5 the text "3" is stored as 1.5 and read back as "3.000000".
        out = IfcValue(IfcReal(x * row.factor));
        return true;
    }
    if (row.dataType.IsEqual("IfcString")) {
        // "IfcString" names no type of its own in the value: the text is held as an IfcLabel.
        out = IfcValue(IfcLabel(row.value.GetText()));
        return true;
    }
    // Any text type of the value select ("IfcLabel", "IfcText", "IfcIdentifier", ...) holds the text as that
    // type.
    if (GetValueKind(row.dataType) == kValueText) {
        CXPropertyValue text;
        text.SetDataType(row.dataType);
        text.SetText(row.value);
        return CXPropertyHandler_Brisel::ValueToIfcValue(text, out);
    }
    // A data type that none of the branches takes is refused for new and existing properties
    // alike, and out stays untouched.
    return false;
}

// Relates a new set definition to the object alone.
void RelateToObject(const ConfExportContext& context, const IfcObject_Hnd& object,
                    const IfcPropertySetDefinition_Hnd& definition) {
    // Every call makes a relation of its own with this object as its one related object, so the
    // new definition applies to no other element.
    IfcTypedAggregate<IfcObject_Hnd> related(true);
    related.AddHandleToSet(object);
    CreateIfcRelDefinesByProperties(*context.factory, NewIfcGlobalId(),
                                    context.ownerHistory, IfcLabel(), IfcText(), related, definition);
}

// The set starts with an empty member list and is related to the object at once; callers append
// their property afterwards. If they fail in between, the empty set stays in the model. An invalid
// handle comes back when the factory made no set, and then no relation is made either.
IfcPropertySet_Hnd CreateSet(const ConfExportContext& context, const IfcObject_Hnd& object, const char* setName) {
    IfcTypedAggregate<IfcProperty_Hnd> none(true);
    IfcPropertySet_Hnd set = CreateIfcPropertySet(*context.factory,
                                                  NewIfcGlobalId(),
                                                  context.ownerHistory, IfcLabel(setName), IfcText(), none);
    if (set.IsValid())
        RelateToObject(context, object, set);
    return set;
}

// A value that is not finite (only a damaged or hostile file holds one) is no value: false, out unchanged.
bool FormatFixed(CXString& out, double value) {
    if (!std::isfinite(value))
        return false;
    // "%f" writes six decimals: 2.5 becomes "2.500000", and a value as small as 0.0000001 becomes
    // "0.000000".
    out.Format("%f", value);
    return true;
}

// Ties a row's measure type to the quantity entity that holds it and to the project factor of that
// dimension. None stands for a data type that quantities are not written or read for.
enum class QuantityKind { None, Area, Volume, Length };

QuantityKind KindOfType(const CXString& dataType) {
    if (dataType.IsEqual("IfcAreaMeasure"))
        return QuantityKind::Area;
    if (dataType.IsEqual("IfcVolumeMeasure"))
        return QuantityKind::Volume;
    if (dataType.IsEqual("IfcLengthMeasure"))
        return QuantityKind::Length;
    return QuantityKind::None;
}

// Writing multiplies by this factor and reading divides by it, so both directions must take the
// same member of UnitFactors. None gives 1.0, which leaves a value as it is.
double ProjectFactorOf(QuantityKind kind) {
    const UnitFactors& factors = GetUnitFactors();
    switch (kind) {
    case QuantityKind::Area: return factors.area;
    case QuantityKind::Volume: return factors.volume;
    case QuantityKind::Length: return factors.length;
    case QuantityKind::None: break;
    }
    return 1.0;
}

// The wanted area unit of a name: SI square metre, or a conversion-based unit of that name and factor.
struct WantedUnit {
    // Stays false for a name WantedUnitOf does not know; the other members then mean nothing.
    bool valid = false;
    // Set for the square metre, which is looked for as an SI unit and is never created here.
    bool metre = false;
    // Points to a string literal, so it needs no owner and stays valid when the struct is copied.
    const char* conversionName = "";
    // Square metres in one unit, for instance 0.09290304 for the square foot. It stays 0 for the
    // square metre, where it is not used.
    double factor = 0.0;
};

WantedUnit WantedUnitOf(const char* unitName) {
    WantedUnit wanted;
    CXString name(unitName);
    // Rows spell this unit SQUARE_METER while the SI unit name in the model is SQUARE_METRE. The
    // metre flag bridges the two, because comparing the texts would not match.
    if (name.IsEqual("SQUARE_METER")) {
        wanted.valid = wanted.metre = true;
    } else if (name.IsEqual("SQUARE_FOOT")) {
        wanted = {true, false, "SQUARE_FOOT", kSquareFootInSquareMetres};
    } else if (name.IsEqual("SQUARE_INCH")) {
        wanted = {true, false, "SQUARE_INCH", kSquareInchInSquareMetres};
    }
    return wanted;
}

bool IsAreaUnit(const IfcNamedUnit_Hnd& unit) {
    IfcUnitEnum type = unit.GetUnitType();
    // A unit whose type is unset does not count as an area unit.
    return type.IsSet() && type.GetValue() == IfcUnitEnum::AREAUNIT;
}

bool IsSquareMetre(const IfcSIUnit_Hnd& unit) {
    IfcSIUnitName name = unit.GetName();
    return name.IsSet() && name.GetValue() == IfcSIUnitName::SQUARE_METRE;
}

} // namespace

// Walks the object's defining relations and returns the first property set of that name, in the
// order of the relations; an invalid handle means none. Relations of another sort, such as those
// to a type, and definitions that are not property sets, such as element quantities, are passed
// over.
IfcPropertySet_Hnd FindPropertySetByName(const IfcObject_Hnd& object, const char* setName, bool exactCase) {
    if (!object.IsValid() || !setName)
        return IfcPropertySet_Hnd();
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = object.GetIsDefinedBy();
    for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
        IfcRelDefines_Hnd relation = relations.GetAt(i);
        if (!IsIfcRelDefinesByProperties(relation))
            continue;
        IfcRelDefinesByProperties_Hnd byProperties = AsIfcRelDefinesByProperties(relation);
        IfcPropertySetDefinition_Hnd definition = byProperties.GetRelatingPropertyDefinition();
        if (!IsIfcPropertySet(definition))
            continue;
        IfcPropertySet_Hnd set = AsIfcPropertySet(definition);
        IfcLabel name = set.GetName();
        // A set without a name is skipped, so an empty setName does not pick up an unnamed one.
        if (name.IsSet() != kIfcTrue)
            continue;
        // The exact comparison keeps apart sets whose names differ only in letter case;
        // WriteZoneListProperty asks for it.
        bool equal = exactCase ? TextOf(name).IsEqualExact(setName) : TextOf(name).IsEqual(setName);
        if (equal)
            return set;
    }
    return IfcPropertySet_Hnd();
}

bool GetPropertyNameAt(const IfcPropertySet_Hnd& set, int32_t index, CXString& name) {
    name.Clear();
    if (!set.IsValid())
        return false;
    IfcTypedAggregate<IfcProperty_Hnd> members = MembersOf(set);
    // The upper bound is tested before the negative case, so index -1 succeeds with an empty name
    // even for a set without members. False tells a caller counting upwards that the members are
    // used up.
    if (index >= members.GetMemberCount())
        return false;
    if (index < 0)
        return true;
    name = TextOf(members.GetAt(index).GetName());
    return true;
}

// Reads one member's value into row.value as text. False means the set is invalid, the member is
// not a single value, or its value has no readable kind or is not finite. A row that addresses no
// member is no failure: the result is true and row.value keeps what it held.
bool ReadConfPropertyValue(const IfcPropertySet_Hnd& set, int32_t index, ConfValueRow& row) {
    if (!set.IsValid())
        return false;
    IfcTypedAggregate<IfcProperty_Hnd> members = MembersOf(set);
    int32_t at = ResolvePosition(members, index, row.name, [](const IfcProperty_Hnd& p) { return p.GetName(); });
    if (at < 0)
        return true;
    IfcProperty_Hnd property = members.GetAt(at);
    if (!IsIfcPropertySingleValue(property))
        return false;
    IfcValue nominal = AsIfcPropertySingleValue(property).GetNominalValue();
    CXPropertyValue value;
    CXPropertyHandler_Brisel::IfcValueToValue(value, nominal);
    // The kind comes from the type the stored value has in the model, not from row.dataType, so a
    // property whose type differs from the configured one is still read.
    switch (GetValueKind(value.GetDataType())) {
    // Whatever is not plainly true, an unset or unknown value included, reads as "0". The texts
    // "1" and "0" are the form MakeNominalValue reads back.
    case kValueBoolean: row.value = nominal.AsIfcBoolean().GetCode() == kIfcTrue ? "1" : "0"; return true;
    case kValueInteger: row.value.Format("%d", value.ToLong()); return true;
    case kValueReal: {
        double raw = 0.0;
        // Tests the number as stored, so the refusal does not depend on what the conversion to
        // CXPropertyValue makes of a NaN or infinity.
        if (nominal.Imp() && nominal.Imp()->GetReal(&raw) && !std::isfinite(raw))
            return false;
        // Undoes the multiplication in MakeNominalValue. A factor of 0 gives an infinity or NaN
        // here, which FormatFixed refuses, so the row then reads as failed with its value
        // unchanged.
        return FormatFixed(row.value, value.ToReal() / row.factor);
    }
    case kValueText: row.value = nominal.AsIfcLabel().IsSet() == kIfcTrue ? value.GetText() : CXString(); return true;
    default: return false;
    }
}

// Reads a quantity as text in project units. As with properties, an absent member gives true and
// leaves row.value alone. Here row.dataType decides what is expected: a row of type IfcAreaMeasure
// that addresses an IfcQuantityVolume gives false.
bool ReadConfQuantityValue(const IfcElementQuantity_Hnd& quantities, int32_t index, ConfValueRow& row) {
    if (!quantities.IsValid())
        return false;
    IfcTypedAggregate<IfcPhysicalQuantity_Hnd> members = quantities.GetQuantities();
    int32_t at =
        ResolvePosition(members, index, row.name, [](const IfcPhysicalQuantity_Hnd& q) { return q.GetName(); });
    if (at < 0)
        return true;
    IfcPhysicalQuantity_Hnd quantity = members.GetAt(at);
    if (!IsIfcPhysicalSimpleQuantity(quantity))
        return false;
    const UnitFactors& factors = GetUnitFactors();
    switch (KindOfType(row.dataType)) {
    case QuantityKind::Area:
        if (!IsIfcQuantityArea(quantity))
            return false;
        // With an area factor of 0.5 a stored 3.0 reads as "6.000000"; writing the text "6"
        // without a unit of its own stores 3.0 again.
        return FormatFixed(row.value, AsIfcQuantityArea(quantity).GetAreaValue().GetReal() / factors.area);
    case QuantityKind::Volume:
        if (!IsIfcQuantityVolume(quantity))
            return false;
        return FormatFixed(row.value, AsIfcQuantityVolume(quantity).GetVolumeValue().GetReal() / factors.volume);
    case QuantityKind::Length:
        if (!IsIfcQuantityLength(quantity))
            return false;
        return FormatFixed(row.value, AsIfcQuantityLength(quantity).GetLengthValue().GetReal() / factors.length);
    case QuantityKind::None: break;
    }
    return false;
}

// Writes one row: a negative row.index appends a new property, any other replaces the value at
// that position. The set goes in and out: when it is invalid, a new one is created and handed
// back, so passing the same handle for the following rows gathers them in one set.
bool WriteConfProperty(const ConfExportContext& context, const IfcObject_Hnd& object, IfcPropertySet_Hnd& set,
                       const ConfValueRow& row) {
    if (!context.factory)
        return false;
    // An index addresses a member of a set that exists; without this test a new, empty set would
    // be created for a row that cannot be written.
    if (row.index >= 0 && !set.IsValid())
        return false;
    if (!set.IsValid()) {
        set = CreateSet(context, object, row.setName.GetText());
        if (!set.IsValid())
            return false;
    }
    IfcTypedAggregate<IfcProperty_Hnd> members = set.GetHasProperties();
    // No search by name happens here, so a negative index adds a property even if the set holds
    // one of that name. A caller that wants to replace must find the position first.
    if (row.index < 0) {
        IfcValue nominal;
        // A new property with an unreadable number is refused, but a set created just above stays
        // in the model and in the caller's handle for the next row.
        if (!MakeNominalValue(row, false, nominal))
            return false;
        IfcPropertySingleValue_Hnd property =
            CreateIfcPropertySingleValue(*context.factory, IfcIdentifier(row.name.GetText()), IfcText(), nominal,
                                         IfcUnit());
        if (!property.IsValid())
            return false;
        members.AddHandle(property);
        set.SetHasProperties(members);
        return true;
    }
    // Negative indices were dealt with above, so the upper bound is all that is left to test
    // before GetAt.
    if (row.index >= members.GetMemberCount())
        return false;
    IfcProperty_Hnd member = members.GetAt(row.index);
    if (!IsIfcPropertySingleValue(member))
        return false;
    IfcValue nominal;
    // For an existing property an unreadable number overwrites the old value with 0: the text
    // "abc" with type IfcInteger stores 0. The value is made before anything is changed, so a
    // refused data type leaves the property and its sharing as they were.
    if (!MakeNominalValue(row, true, nominal))
        return false;
    IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
    if (pset::IsSharedMember(member)) {
        // Other sets list this member too: this set gets a copy of its own with the new value.
        IfcPropertySingleValue_Hnd own = CreateIfcPropertySingleValue(
            *context.factory, single.GetName(), single.GetDescription(), nominal, single.GetUnit());
        // Tested before the sharing record or the list is touched, so a failed creation leaves the
        // set with its old member.
        if (!own.IsValid())
            return false;
        pset::LeaveSharedMember(member);
        std::vector<IfcProperty_Hnd> listed = pset::MembersOf(set);
        // The copy takes the position of the shared member, so indices other rows hold into this
        // set still address the same properties.
        listed[size_t(row.index)] = own;
        pset::SetMembers(set, listed);
        return true;
    }
    pset::ForgetSharedMember(member); // its content changes: later sets get a member of their own
    single.SetNominalValue(nominal);
    return true;
}

// The counterpart of WriteConfProperty for quantities, with the same use of row.index and of the
// handle that goes in and out. The difference lies in the number: it is scaled to the project's
// units unless the row names an area unit that could be found or made.
bool WriteConfQuantity(const ConfExportContext& context, const IfcObject_Hnd& object,
                       IfcElementQuantity_Hnd& quantities, const ConfValueRow& row) {
    if (!context.factory)
        return false;
    if (row.index >= 0 && !quantities.IsValid())
        return false;
    if (!quantities.IsValid()) {
        IfcTypedAggregate<IfcPhysicalQuantity_Hnd> none(true);
        // The set name is given twice, as the name and as the method of measurement of the element
        // quantity.
        quantities = CreateIfcElementQuantity(*context.factory, NewIfcGlobalId(),
                                              context.ownerHistory, IfcLabel(row.setName.GetText()), IfcText(),
                                              IfcLabel(row.setName.GetText()), none);
        if (!quantities.IsValid())
            return false;
        RelateToObject(context, object, quantities);
    }
    IfcNamedUnit_Hnd unit;
    // The result is ignored on purpose: it is false for a unit that was created, though the handle
    // is then filled. Whether there is a unit is told by unit.IsValid() below.
    if (!row.unit.IsEmpty())
        FindOrCreateAreaUnit(context, row.unit.GetText(), &unit);
    double value = 0.0;
    // An unreadable text gives 0.0 here, so even a new quantity is written with 0, unlike a new
    // real property, which is refused.
    ReadReal(row.value, &value);
    QuantityKind kind = KindOfType(row.dataType);
    // A number with a unit of its own is already given in that unit. With an area factor of 0.5
    // the text "10" is stored as 5.0 without a unit, but as 10.0 when the row's SQUARE_FOOT was
    // found or made.
    if (!unit.IsValid())
        value *= ProjectFactorOf(kind);
    IfcTypedAggregate<IfcPhysicalQuantity_Hnd> members = quantities.GetQuantities();
    if (row.index < 0) {
        IfcPhysicalQuantity_Hnd quantity;
        IfcLabel name(row.name.GetText());
        switch (kind) {
        case QuantityKind::Area:
            quantity = CreateIfcQuantityArea(*context.factory, name, IfcText(), unit, IfcAreaMeasure(value));
            break;
        case QuantityKind::Volume:
            quantity = CreateIfcQuantityVolume(*context.factory, name, IfcText(), unit, IfcVolumeMeasure(value));
            break;
        case QuantityKind::Length:
            quantity = CreateIfcQuantityLength(*context.factory, name, IfcText(), unit, IfcLengthMeasure(value));
            break;
        // Reached before a quantity is created, but after the element quantity may have been; that
        // one stays, related to the object.
        case QuantityKind::None: return false;
        }
        if (!quantity.IsValid())
            return false;
        members.AddHandle(quantity);
        quantities.SetQuantities(members);
        return true;
    }
    if (row.index >= members.GetMemberCount())
        return false;
    IfcPhysicalQuantity_Hnd quantity = members.GetAt(row.index);
    if (!IsIfcPhysicalSimpleQuantity(quantity))
        return false;
    // Row type and entity must agree for the value to be set. When they differ the quantity keeps
    // its old value and the result is still true.
    if (kind == QuantityKind::Area && IsIfcQuantityArea(quantity))
        AsIfcQuantityArea(quantity).SetAreaValue(IfcAreaMeasure(value));
    else if (kind == QuantityKind::Volume && IsIfcQuantityVolume(quantity))
        AsIfcQuantityVolume(quantity).SetVolumeValue(IfcVolumeMeasure(value));
    else if (kind == QuantityKind::Length && IsIfcQuantityLength(quantity))
        AsIfcQuantityLength(quantity).SetLengthValue(IfcLengthMeasure(value));
    return true;
}

// Looks for the unit among the project's units, then among those created earlier in the run, and
// last creates it. True means that the project itself lists the unit or builds a listed one on it.
// A reused or new conversion-based unit comes back through unit with the result false, so callers
// must look at the handle; it is left untouched when there is no unit to give.
bool FindOrCreateAreaUnit(const ConfExportContext& context, const char* unitName, IfcNamedUnit_Hnd* unit) {
    if (!unit)
        return false;
    WantedUnit wanted = WantedUnitOf(unitName);
    if (!wanted.valid)
        return false;
    // The first SI area unit met in the project, kept as the base for a conversion-based unit
    // should one have to be created.
    IfcSIUnit_Hnd projectSiArea;
    if (context.project.IsValid()) {
        IfcUnitAssignment_Hnd assignment = context.project.GetUnitsInContext();
        // Without a unit assignment an empty list is walked, and the search goes on as for a
        // project without area units.
        IfcTypedAggregate<IfcUnit> units = assignment.IsValid() ? assignment.GetUnits() : IfcTypedAggregate<IfcUnit>();
        for (IfcTypedIterator<IfcUnit> it(units); it.IsValid(); it.Next()) {
            IfcUnit member = it.Current();
            if (!member.IsIfcNamedUnit())
                continue;
            IfcNamedUnit_Hnd named = member.AsIfcNamedUnit();
            if (!IsAreaUnit(named))
                continue;
            if (IsIfcConversionBasedUnit(named)) {
                IfcConversionBasedUnit_Hnd converted = AsIfcConversionBasedUnit(named);
                IfcMeasureWithUnit_Hnd factor = converted.GetConversionFactor();
                // A project that measures in square feet may list no square metre of its own, yet
                // its foot is defined through one. That component is an existing SI unit and
                // serves as the wanted unit.
                if (wanted.metre && factor.IsValid()) {
                    IfcUnit component = factor.GetUnitComponent();
                    if (component.IsIfcNamedUnit() && IsIfcSIUnit(component.AsIfcNamedUnit()) &&
                        IsSquareMetre(AsIfcSIUnit(component.AsIfcNamedUnit()))) {
                        *unit = component.AsIfcNamedUnit();
                        return true;
                    }
                }
                // The match is by name alone, ignoring case; the factor stored with the project's
                // unit is not compared. The metre test keeps a wanted square metre from matching
                // here.
                if (SameNoCase(converted.GetName(), wanted.metre ? "" : wanted.conversionName) && !wanted.metre) {
                    *unit = named;
                    return true;
                }
            } else if (IsIfcSIUnit(named)) {
                IfcSIUnit_Hnd si = AsIfcSIUnit(named);
                if (!projectSiArea.IsValid())
                    projectSiArea = si;
                if (wanted.metre && IsSquareMetre(si)) {
                    *unit = named;
                    return true;
                }
            }
        }
    }
    // A square metre that was not found is not created, and a conversion-based unit needs an SI
    // area unit to be expressed in. In either case the caller's handle stays as it was.
    if (wanted.metre || !projectSiArea.IsValid() || !context.factory)
        return false;
    // The list is optional. With it, several rows naming SQUARE_FOOT share one unit entity;
    // without it, every call that gets this far creates another.
    if (context.createdUnits) {
        for (int32_t i = 0; i < context.createdUnits->GetCount(); ++i) {
            const IfcNamedUnit_Hnd& created = context.createdUnits->At(i);
            if (IsIfcConversionBasedUnit(created) && IsAreaUnit(created) &&
                SameNoCase(AsIfcConversionBasedUnit(created).GetName(), wanted.conversionName)) {
                *unit = created;
                return false;
            }
        }
    }
    IfcFactory& f = *context.factory;
    // The conversion factor reads as so many of the base unit in one wanted unit: 0.09290304 for
    // the square foot, 0.00064516 for the square inch.
    IfcMeasureWithUnit_Hnd factor =
        CreateIfcMeasureWithUnit(f, IfcValue(IfcPositiveLengthMeasure(wanted.factor)), IfcUnit(projectSiArea));
    // The exponents stand in the order length, mass, time, current, temperature, amount of
    // substance, luminous intensity; an area is length to the power 2 and nothing else.
    IfcDimensionalExponents_Hnd dimensions = CreateIfcDimensionalExponents(
        f, IfcInt(2), IfcInt(0), IfcInt(0), IfcInt(0), IfcInt(0), IfcInt(0), IfcInt(0));
    IfcConversionBasedUnit_Hnd created = CreateIfcConversionBasedUnit(
        f, dimensions, IfcUnitEnum(IfcUnitEnum::AREAUNIT), IfcLabel(wanted.conversionName), factor);
    if (created.IsValid()) {
        *unit = created;
        // The new unit is not entered in the project's unit assignment, so the search above will
        // not meet it again; this list is what lets a later row find it.
        if (context.createdUnits)
            context.createdUnits->Push(*unit);
    }
    return false;
}

// Stores the zone names as one list property in the named set, which is created when the object
// has none of exactly that name. Properties already in the set are not searched for propertyName,
// so call it once for an object and property: a second call appends a second list.
bool WriteZoneListProperty(const ConfExportContext& context, const IfcObject_Hnd& object, const char* setName,
                           const char* propertyName, const CXPagedArray<CXString>& zoneNames) {
    // Tested first so that an object without zones gets no empty set.
    if (!context.factory || zoneNames.GetCount() == 0)
        return false;
    IfcPropertySet_Hnd set = FindPropertySetByName(object, setName, true);
    if (!set.IsValid())
        set = CreateSet(context, object, setName);
    if (!set.IsValid())
        return false;
    IfcTypedAggregate<IfcValue> values(true);
    // The names keep their order, and a name given twice is listed twice.
    for (int32_t i = 0; i < zoneNames.GetCount(); ++i)
        values.Aggregate()->AppendSelect(IfcValue(IfcLabel(zoneNames.At(i).GetText())));
    IfcPropertyListValue_Hnd list =
        CreateIfcPropertyListValue(*context.factory, IfcIdentifier(propertyName), IfcText(), values, IfcUnit());
    // A set created above stays related to the object even when the list could not be made.
    if (!list.IsValid())
        return false;
    IfcTypedAggregate<IfcProperty_Hnd> members = set.GetHasProperties();
    members.AddHandle(list);
    set.SetHasProperties(members);
    return true;
}
