// The conversion of property values between text and the IFC 2x2 value select, over the table of the 80
// data-type names the system understands.
#include "psets/CXPropertyHandler.h"

#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "psets/CXPropertyValue.h"
#include "psets/PsetConstants.h"

namespace {

// The base type of a row's defined type: it decides the text form and the value kind.
enum class Base { None, String, Integer, Real, Number, Boolean, Logical };

// The logical codes of the text form ("1" UNKNOWN, "2" FALSE, "3" TRUE).
constexpr int32_t kTextUnknown = 1;
// Counted from 1 in the order of the "UNKNOWN|FALSE|TRUE" choices of CXPropertySingleValue. They
// are not the toolkit's kIfc codes; the two helpers below translate between the sets.
constexpr int32_t kTextFalse = 2;
constexpr int32_t kTextTrue = 3;

// Builds the row's defined-type value from the number or text already read.
struct Number {
    // Filled for the Real and Number bases.
    double real = 0.0;
    // Carries three things, depending on the base: a whole number, 0 or 1 for a boolean, or a kIfc
    // code for a logical.
    int32_t integer = 0;
    // Not owned: the text must stay readable until the builder has run.
    const char* text = "";
};
using Builder = IfcValue (*)(const Number& input);

// One instance per defined type. T wraps the plain number before the select is made, so the select
// knows which measure it holds; all instances share one signature and so fit the table's build
// column.
template <class T>
IfcValue BuildReal(const Number& input) { return IfcValue(T(input.real)); }
// The same for types on an integer base, such as IfcTimeStamp.
template <class T>
IfcValue BuildInteger(const Number& input) { return IfcValue(T(input.integer)); }
// The same for text. The "IfcString" row uses it with IfcLabel, so a value of that name is
// exported as a label.
template <class T>
IfcValue BuildString(const Number& input) { return IfcValue(T(input.text)); }
// Any integer other than 0 counts as true.
IfcValue BuildBoolean(const Number& input) { return IfcValue(IfcBoolean(input.integer != 0)); }
// Expects a kIfc code, not a text code from 1 to 3, so LogicalCodeFromText has to run first.
IfcValue BuildLogical(const Number& input) { return IfcValue(IfcLogical(input.integer)); }

// One row serves both directions. Export finds it by name, fills a Number according to base and
// calls build; import finds it by the type id that lookup gives and uses base to choose how the
// content is read.
struct ValueTypeRow {
    const char* name;       // the data-type name of a value record, and the IFC defined type it stands for
    // Must suit the builder: it decides which field of Number is filled, and a builder that reads
    // another field would see only the default there.
    Base base;
    bool positive;          // never below psets::kMinPositiveMeasure on export
    // A function and not a stored id, so that the id is asked for when a value is imported and not
    // while the table is being set up.
    SdaiId (*lookup)();     // the toolkit id of the defined type; null where import never gives the name
    // Import also passes over a row without a builder, so a type is converted in both directions
    // or in neither.
    Builder build;          // null: the type is not converted
};

// In the order of the system's table: lookups by name take the first equal row.
const ValueTypeRow kValueTypes[] = {
    {"IfcString", Base::String, false, nullptr, &BuildString<IfcLabel>},
    {"IfcInteger", Base::Integer, false, &LookupIfcIntegerTypeId, &BuildInteger<IfcInteger>},
    {"IfcReal", Base::Real, false, &LookupRealTypeId, &BuildReal<IfcReal>},
    {"IfcBoolean", Base::Boolean, false, &LookupBooleanTypeId, &BuildBoolean},
    {"IfcIdentifier", Base::String, false, &LookupIfcIdentifierTypeId, &BuildString<IfcIdentifier>},
    {"IfcText", Base::String, false, &LookupIfcTextTypeId, &BuildString<IfcText>},
    {"IfcLabel", Base::String, false, &LookupIfcLabelTypeId, &BuildString<IfcLabel>},
    {"IfcLogical", Base::Logical, false, &LookupLogicalTypeId, &BuildLogical},
    {"IfcVolumeMeasure", Base::Real, false, &LookupIfcVolumeMeasureTypeId, &BuildReal<IfcVolumeMeasure>},
    {"IfcTimeMeasure", Base::Real, false, &LookupIfcTimeMeasureTypeId, &BuildReal<IfcTimeMeasure>},
    {"IfcThermodynamicTemperatureMeasure", Base::Real, false, &LookupIfcThermodynamicTemperatureMeasureTypeId, &BuildReal<IfcThermodynamicTemperatureMeasure>},
    {"IfcSolidAngleMeasure", Base::Real, false, &LookupIfcSolidAngleMeasureTypeId, &BuildReal<IfcSolidAngleMeasure>},
    {"IfcPositiveRatioMeasure", Base::Real, true, &LookupIfcPositiveRatioMeasureTypeId, &BuildReal<IfcPositiveRatioMeasure>},
    {"IfcRatioMeasure", Base::Real, false, &LookupIfcRatioMeasureTypeId, &BuildReal<IfcRatioMeasure>},
    {"IfcPositivePlaneAngleMeasure", Base::Real, true, &LookupIfcPositivePlaneAngleMeasureTypeId, &BuildReal<IfcPositivePlaneAngleMeasure>},
    {"IfcPlaneAngleMeasure", Base::Real, false, &LookupIfcPlaneAngleMeasureTypeId, &BuildReal<IfcPlaneAngleMeasure>},
    {"IfcParameterValue", Base::Real, false, &LookupIfcParameterValueTypeId, &BuildReal<IfcParameterValue>},
    {"IfcNumericMeasure", Base::Number, false, &LookupIfcNumericMeasureTypeId, &BuildReal<IfcNumericMeasure>},
    {"IfcMassMeasure", Base::Real, false, &LookupIfcMassMeasureTypeId, &BuildReal<IfcMassMeasure>},
    {"IfcPositiveLengthMeasure", Base::Real, true, &LookupIfcPositiveLengthMeasureTypeId, &BuildReal<IfcPositiveLengthMeasure>},
    {"IfcLengthMeasure", Base::Real, false, &LookupIfcLengthMeasureTypeId, &BuildReal<IfcLengthMeasure>},
    {"IfcElectricCurrentMeasure", Base::Real, false, &LookupIfcElectricCurrentMeasureTypeId, &BuildReal<IfcElectricCurrentMeasure>},
    {"IfcDescriptiveMeasure", Base::String, false, &LookupIfcDescriptiveMeasureTypeId, &BuildString<IfcDescriptiveMeasure>},
    {"IfcCountMeasure", Base::Number, false, &LookupIfcCountMeasureTypeId, &BuildReal<IfcCountMeasure>},
    {"IfcContextDependentMeasure", Base::Real, false, &LookupIfcContextDependentMeasureTypeId, &BuildReal<IfcContextDependentMeasure>},
    {"IfcAreaMeasure", Base::Real, false, &LookupIfcAreaMeasureTypeId, &BuildReal<IfcAreaMeasure>},
    {"IfcAmountOfSubstanceMeasure", Base::Real, false, &LookupIfcAmountOfSubstanceMeasureTypeId, &BuildReal<IfcAmountOfSubstanceMeasure>},
    {"IfcLuminousIntensityMeasure", Base::Real, false, &LookupIfcLuminousIntensityMeasureTypeId, &BuildReal<IfcLuminousIntensityMeasure>},
    {"IfcNormalisedRatioMeasure", Base::Real, false, &LookupIfcNormalisedRatioMeasureTypeId, &BuildReal<IfcNormalisedRatioMeasure>},
    {"IfcVolumetricFlowRateMeasure", Base::Real, false, &LookupIfcVolumetricFlowRateMeasureTypeId, &BuildReal<IfcVolumetricFlowRateMeasure>},
    {"IfcTimeStamp", Base::Integer, false, &LookupIfcTimeStampTypeId, &BuildInteger<IfcTimeStamp>},
    {"IfcThermalTransmittanceMeasure", Base::Real, false, &LookupIfcThermalTransmittanceMeasureTypeId, &BuildReal<IfcThermalTransmittanceMeasure>},
    {"IfcThermalResistanceMeasure", Base::Real, false, &LookupIfcThermalResistanceMeasureTypeId, &BuildReal<IfcThermalResistanceMeasure>},
    {"IfcThermalAdmittanceMeasure", Base::Real, false, &LookupIfcThermalAdmittanceMeasureTypeId, &BuildReal<IfcThermalAdmittanceMeasure>},
    {"IfcPressureMeasure", Base::Real, false, &LookupIfcPressureMeasureTypeId, &BuildReal<IfcPressureMeasure>},
    {"IfcPowerMeasure", Base::Real, false, &LookupIfcPowerMeasureTypeId, &BuildReal<IfcPowerMeasure>},
    {"IfcMassFlowRateMeasure", Base::Real, false, &LookupIfcMassFlowRateMeasureTypeId, &BuildReal<IfcMassFlowRateMeasure>},
    {"IfcMassDensityMeasure", Base::Real, false, &LookupIfcMassDensityMeasureTypeId, &BuildReal<IfcMassDensityMeasure>},
    {"IfcLinearVelocityMeasure", Base::Real, false, &LookupIfcLinearVelocityMeasureTypeId, &BuildReal<IfcLinearVelocityMeasure>},
    {"IfcKinematicViscosityMeasure", Base::Real, false, &LookupIfcKinematicViscosityMeasureTypeId, &BuildReal<IfcKinematicViscosityMeasure>},
    {"IfcIntegerCountRateMeasure", Base::Integer, false, &LookupIfcIntegerCountRateMeasureTypeId, &BuildInteger<IfcIntegerCountRateMeasure>},
    {"IfcHeatFluxDensityMeasure", Base::Real, false, &LookupIfcHeatFluxDensityMeasureTypeId, &BuildReal<IfcHeatFluxDensityMeasure>},
    {"IfcFrequencyMeasure", Base::Real, false, &LookupIfcFrequencyMeasureTypeId, &BuildReal<IfcFrequencyMeasure>},
    {"IfcEnergyMeasure", Base::Real, false, &LookupIfcEnergyMeasureTypeId, &BuildReal<IfcEnergyMeasure>},
    {"IfcElectricVoltageMeasure", Base::Real, false, &LookupIfcElectricVoltageMeasureTypeId, &BuildReal<IfcElectricVoltageMeasure>},
    {"IfcDynamicViscosityMeasure", Base::Real, false, &LookupIfcDynamicViscosityMeasureTypeId, &BuildReal<IfcDynamicViscosityMeasure>},
    {"IfcCompoundPlaneAngleMeasure", Base::None, false, nullptr, nullptr},
    {"IfcAngularVelocityMeasure", Base::Real, false, &LookupIfcAngularVelocityMeasureTypeId, &BuildReal<IfcAngularVelocityMeasure>},
    {"IfcThermalConductivityMeasure", Base::Real, false, &LookupIfcThermalConductivityMeasureTypeId, &BuildReal<IfcThermalConductivityMeasure>},
    {"IfcMolecularWeightMeasure", Base::Real, false, &LookupIfcMolecularWeightMeasureTypeId, &BuildReal<IfcMolecularWeightMeasure>},
    {"IfcVaporPermeabilityMeasure", Base::Real, false, &LookupIfcVaporPermeabilityMeasureTypeId, &BuildReal<IfcVaporPermeabilityMeasure>},
    {"IfcMoistureDiffusivityMeasure", Base::Real, false, &LookupIfcMoistureDiffusivityMeasureTypeId, &BuildReal<IfcMoistureDiffusivityMeasure>},
    {"IfcIsothermalMoistureCapacityMeasure", Base::Real, false, &LookupIfcIsothermalMoistureCapacityMeasureTypeId, &BuildReal<IfcIsothermalMoistureCapacityMeasure>},
    {"IfcSpecificHeatCapacityMeasure", Base::Real, false, &LookupIfcSpecificHeatCapacityMeasureTypeId, &BuildReal<IfcSpecificHeatCapacityMeasure>},
    {"IfcMonetaryMeasure", Base::Real, false, &LookupIfcMonetaryMeasureTypeId, &BuildReal<IfcMonetaryMeasure>},
    {"IfcMagneticFluxDensityMeasure", Base::Real, false, &LookupIfcMagneticFluxDensityMeasureTypeId, &BuildReal<IfcMagneticFluxDensityMeasure>},
    {"IfcMagneticFluxMeasure", Base::Real, false, &LookupIfcMagneticFluxMeasureTypeId, &BuildReal<IfcMagneticFluxMeasure>},
    {"IfcLuminousFluxMeasure", Base::Real, false, &LookupIfcLuminousFluxMeasureTypeId, &BuildReal<IfcLuminousFluxMeasure>},
    {"IfcForceMeasure", Base::Real, false, &LookupIfcForceMeasureTypeId, &BuildReal<IfcForceMeasure>},
    {"IfcInductanceMeasure", Base::Real, false, &LookupIfcInductanceMeasureTypeId, &BuildReal<IfcInductanceMeasure>},
    {"IfcIlluminanceMeasure", Base::Real, false, &LookupIfcIlluminanceMeasureTypeId, &BuildReal<IfcIlluminanceMeasure>},
    {"IfcElectricResistanceMeasure", Base::Real, false, &LookupIfcElectricResistanceMeasureTypeId, &BuildReal<IfcElectricResistanceMeasure>},
    {"IfcElectricConductanceMeasure", Base::Real, false, &LookupIfcElectricConductanceMeasureTypeId, &BuildReal<IfcElectricConductanceMeasure>},
    {"IfcElectricChargeMeasure", Base::Real, false, &LookupIfcElectricChargeMeasureTypeId, &BuildReal<IfcElectricChargeMeasure>},
    {"IfcDoseEquivalentMeasure", Base::Real, false, &LookupIfcDoseEquivalentMeasureTypeId, &BuildReal<IfcDoseEquivalentMeasure>},
    {"IfcElectricCapacitanceMeasure", Base::Real, false, &LookupIfcElectricCapacitanceMeasureTypeId, &BuildReal<IfcElectricCapacitanceMeasure>},
    {"IfcAbsorbedDoseMeasure", Base::Real, false, &LookupIfcAbsorbedDoseMeasureTypeId, &BuildReal<IfcAbsorbedDoseMeasure>},
    {"IfcRadioActivityMeasure", Base::Real, false, &LookupIfcRadioActivityMeasureTypeId, &BuildReal<IfcRadioActivityMeasure>},
    {"IfcRotationalFrequencyMeasure", Base::Real, false, &LookupIfcRotationalFrequencyMeasureTypeId, &BuildReal<IfcRotationalFrequencyMeasure>},
    {"IfcTorqueMeasure", Base::Real, false, &LookupIfcTorqueMeasureTypeId, &BuildReal<IfcTorqueMeasure>},
    {"IfcAccelerationMeasure", Base::Real, false, &LookupIfcAccelerationMeasureTypeId, &BuildReal<IfcAccelerationMeasure>},
    {"IfcLinearForceMeasure", Base::Real, false, &LookupIfcLinearForceMeasureTypeId, &BuildReal<IfcLinearForceMeasure>},
    {"IfcLinearStiffnessMeasure", Base::Real, false, &LookupIfcLinearStiffnessMeasureTypeId, &BuildReal<IfcLinearStiffnessMeasure>},
    {"IfcModulusOfSubgradeReactionMeasure", Base::Real, false, &LookupIfcModulusOfSubgradeReactionMeasureTypeId, &BuildReal<IfcModulusOfSubgradeReactionMeasure>},
    {"IfcModulusOfElasticityMeasure", Base::Real, false, &LookupIfcModulusOfElasticityMeasureTypeId, &BuildReal<IfcModulusOfElasticityMeasure>},
    {"IfcMomentOfInertiaMeasure", Base::Real, false, &LookupIfcMomentOfInertiaMeasureTypeId, &BuildReal<IfcMomentOfInertiaMeasure>},
    {"IfcPlanarForceMeasure", Base::Real, false, &LookupIfcPlanarForceMeasureTypeId, &BuildReal<IfcPlanarForceMeasure>},
    {"IfcRotationalStiffnessMeasure", Base::Real, false, &LookupIfcRotationalStiffnessMeasureTypeId, &BuildReal<IfcRotationalStiffnessMeasure>},
    {"IfcShearModulusMeasure", Base::Real, false, &LookupIfcShearModulusMeasureTypeId, &BuildReal<IfcShearModulusMeasure>},
    {"IfcLinearMomentMeasure", Base::Real, false, &LookupIfcLinearMomentMeasureTypeId, &BuildReal<IfcLinearMomentMeasure>},
};
constexpr int32_t kValueTypeCount = int32_t(sizeof kValueTypes / sizeof kValueTypes[0]);
// Holds the table to the stated size: a row added or lost by accident stops the build, and a
// deliberate change has to alter this number too.
static_assert(kValueTypeCount == 80);

// A plain search from the top, which is what makes the first of several equal names win. The
// result points into the constant table, so it stays valid and needs no freeing. Null means that
// the name is not in the table.
const ValueTypeRow* FindRow(const CXString& dataType) {
    for (const ValueTypeRow& row : kValueTypes) {
        if (dataType.IsEqual(row.name))
            return &row;
    }
    return nullptr;
}

// The row of the defined type a select holds (by the type id that travels with the value); null when the
// select holds no type of the table.
const ValueTypeRow* FindHeldRow(const IfcValue& in) {
    const IfcAnySelect_Imp* imp = in.Imp();
    // A select without an implementation object or without entries has no type to look for.
    // Callers may rely on this: a row returned from here means that in.Imp() is not null.
    if (!imp || imp->GetCount() < 1)
        return nullptr;
    const SdaiId held = imp->GetStoredTypeId();
    // Zero stands for no type. Without this test it could be taken for a match with a lookup that
    // answers 0 itself.
    if (held == 0)
        return nullptr;
    for (const ValueTypeRow& row : kValueTypes) {
        // The pointer is tested before the call because some rows have none: "IfcString" and
        // "IfcCompoundPlaneAngleMeasure" are never found here. A label therefore imports as
        // "IfcLabel", even if it was exported from an "IfcString" value.
        if (row.lookup && row.build && row.lookup() == held)
            return &row;
    }
    return nullptr;
}

// Anything but 2 and 3 becomes unknown, so an empty or odd entry is never turned into a definite
// answer: 3 gives kIfcTrue, while 1, 0 and 7 all give kIfcUnknown.
int32_t LogicalCodeFromText(int32_t textCode) {
    switch (textCode) {
    case kTextFalse: return kIfcFalse;
    case kTextTrue: return kIfcTrue;
    default: return kIfcUnknown;
    }
}

// The way back, with the same fallback. The codes 1, 2 and 3 survive a round trip; a 7 goes out as
// kIfcUnknown and comes back as 1.
int32_t TextFromLogicalCode(int32_t code) {
    switch (code) {
    case kIfcFalse: return kTextFalse;
    case kIfcTrue: return kTextTrue;
    default: return kTextUnknown;
    }
}

} // namespace

CXValueKind GetValueKind(const CXString& dataType) {
    const ValueTypeRow* row = FindRow(dataType);
    // A name outside the table and a known name that is not converted get the same answer, so the
    // caller cannot tell the two apart.
    if (!row)
        return kValueUnsupported;
    switch (row->base) {
    case Base::String: return kValueText;
    case Base::Integer: return kValueInteger;
    case Base::Real:
    // Both bases are kept as a real number. They are separate in the table, but every switch in
    // this file treats them alike.
    case Base::Number: return kValueReal;
    case Base::Boolean: return kValueBoolean;
    case Base::Logical: return kValueLogical;
    // Listed by name in place of a default, so that a compiler can warn when a new base is left
    // out of the switch.
    case Base::None: break;
    }
    return kValueUnsupported;
}

int32_t GetValueTypeCount() { return kValueTypeCount; }

// Valid positions run from 0 to 79, in table order; null beyond them also lets a caller loop until
// the names end.
const char* GetValueTypeName(int32_t i) { return i >= 0 && i < kValueTypeCount ? kValueTypes[i].name : nullptr; }

// Turns a value record into a select in three steps: find the row by data-type name, read the
// record in the form its base asks for, let the builder wrap it. On false, out has not been
// touched.
bool CXPropertyHandler_Brisel::ValueToIfcValue(const CXPropertyValue& value, IfcValue& out) {
    const ValueTypeRow* row = FindRow(value.GetDataType());
    // The second test is for a name that is known but has no conversion,
    // "IfcCompoundPlaneAngleMeasure"; calling its null builder would crash.
    if (!row || !row->build)
        return false;
    // Just one field is filled below, the one that the row's builder reads; the others keep their
    // defaults.
    Number input;
    switch (row->base) {
    case Base::String: input.text = value.GetText().GetText(); break;
    case Base::Integer: input.integer = value.ToLong(); break;
    case Base::Real:
    case Base::Number:
        input.real = value.ToReal();
        // Written as a negated >= and not as <, so that a NaN is caught too: every comparison with
        // NaN is false, and the negation makes it true. With -2.5 or NaN in an
        // "IfcPositiveLengthMeasure" the minimum goes out instead; in an "IfcLengthMeasure" the
        // number passes unchanged. Only the exported number is raised, not the record.
        if (row->positive && !(input.real >= psets::kMinPositiveMeasure))
            input.real = psets::kMinPositiveMeasure;
        break;
    case Base::Boolean: input.integer = value.ToBool() ? 1 : 0; break;
    // The record holds the text code, the builder wants the toolkit's: 2 goes out as kIfcFalse.
    case Base::Logical: input.integer = LogicalCodeFromText(value.ToLong()); break;
    // Not reached with the present table, whose only row of this base has no builder and was
    // turned away above.
    case Base::None: return false;
    }
    // The only write to out, made once the input is complete.
    out = row->build(input);
    return true;
}

// Every path returns true, so the result does not tell whether anything was taken over. A caller
// who needs to know has to look at the value's data type and content afterwards.
bool CXPropertyHandler_Brisel::IfcValueToValue(CXPropertyValue& value, const IfcValue& in) {
    const ValueTypeRow* row = FindHeldRow(in);
    // An empty select or a type outside the table leaves the value entirely as it was.
    if (!row)
        return true;
    // Set before the test for content, so a select that has a type but no content still passes its
    // type on. The name is the table's own spelling.
    value.SetDataType(row->name);
    // Needs no null test, because FindHeldRow gives a row only when the object exists.
    const IfcAnySelect_Imp* imp = in.Imp();
    if (!imp->IsSet())
        return true;
    switch (row->base) {
    case Base::String: {
        // Taken from where the value holds it (the codes GetString answers): a property's text of some
        // megabytes is not copied on the way.
        const SdaiSelect* record = imp->ToolkitRecord();
        // The text pointer is read only under the type codes that use it, and a null one is passed
        // over; the value then has its new data type, but no text is set.
        if ((record->type == sdaiSTRING || record->type == sdaiBINARY || record->type == sdaiENUMERATION) &&
            record->value.stringVal)
            value.SetText(record->value.stringVal);
        break;
    }
    case Base::Integer: {
        int32_t n = 0;
        // The number is taken only when the select reports success; otherwise the 0 above is not
        // written into the value.
        if (imp->GetIntOrBoolean(&n))
            value.SetLong(n);
        break;
    }
    case Base::Real:
    case Base::Number: {
        double x = 0.0;
        int32_t n = 0;
        // A real is tried first. If the select holds an integer instead, as a count may, that is
        // widened: 5 becomes 5.0, and a double holds every 32-bit integer exactly.
        if (imp->GetReal(&x))
            value.SetReal(x);
        else if (imp->GetIntOrBoolean(&n)) // a number held as an integer
            value.SetReal(double(n));
        break;
    }
    // Only kIfcTrue gives true; any other code, unknown included, becomes false, as a boolean has
    // no third state.
    case Base::Boolean: value.SetBool(in.AsIfcBoolean().GetCode() == kIfcTrue); break;
    case Base::Logical: {
        // Read straight from the select's record when it holds a logical: no value object is made on the way.
        const SdaiSelect* record = imp->ToolkitRecord();
        // The integer field is read only if the record says it is a logical; for any other storage
        // the select's own conversion supplies the code.
        const int32_t code = record->type == sdaiLOGICAL ? record->value.intVal : in.AsIfcLogical().GetCode();
        // Back to the text codes, the form that ValueToIfcValue expects: kIfcTrue is stored as 3.
        value.SetLong(TextFromLogicalCode(code));
        break;
    }
    // Not reached: FindHeldRow skips rows without a builder, and the only row of this base has
    // none.
    case Base::None: break;
    }
    return true;
}
