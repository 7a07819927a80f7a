// Configured property and quantity values against a model made through the binding: writing and reading
// properties and quantities, the area units of quantities, the zone-list property; the written file passes the
// independent checker.
#include "ConfigFixture.h"

#include "binding/IfcBinding.h"
#include "psets/config/ConfigConstants.h"
#include "shell/CXIfcOptions.h"

#include <limits>

namespace {

// Writes properties, quantities, area units and a zone list onto the wall of the small building
// and checks them through the read functions or straight on the model's handles. The write
// functions take the set by reference: the first write fills an empty handle, and later writes
// with the same handle add to that set. They share context_, which brings the factory, the owner
// history, the project and the list of units made so far. WriteAndCheck closes the model, so it
// stands last in the tests that use it.
class ConfiguredValuesTest : public ConfigModelTest {
protected:
    // An index of -1 asks a write to add a new entry, while 0 or more points at an existing one by
    // its position. The factor keeps its default here, and a test that needs another sets it on
    // the returned row.
    ConfValueRow Row(const char* set, const char* name, const char* type, const char* value, int32_t index = -1) {
        ConfValueRow row;
        row.setName = set;
        row.name = name;
        row.dataType = type;
        row.value = value;
        row.index = index;
        return row;
    }
    // Validity is tested first, so an empty handle answers false and is not asked for its entity
    // name.
    static bool EntityIs(const IfcAnyHandle& handle, const char* name) {
        CXString entity;
        return handle.IsValid() && handle.GetEntityName(entity) && entity.IsEqual(name);
    }
    IfcObject_Hnd Wall() { return AsIfcObject(building_.wall); }
    // Counts the relations of the wall that lead to an IfcElementQuantity. The kind of relation is
    // tested before the cast, as a wall can also be defined by relations that carry no property
    // definition.
    int32_t QuantitySetCount() {
        int32_t n = 0;
        IfcTypedAggregate<IfcRelDefines_Hnd> relations = Wall().GetIsDefinedBy();
        for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
            IfcRelDefines_Hnd r = relations.GetAt(i);
            if (IsIfcRelDefinesByProperties(r) &&
                EntityIs(AsIfcRelDefinesByProperties(r).GetRelatingPropertyDefinition(), "IfcElementQuantity"))
                ++n;
        }
        return n;
    }
};

TEST_F(ConfiguredValuesTest, PropertiesAreWrittenIntoOneSetAndReadBack) {
    IfcPropertySet_Hnd set;
    ConfValueRow real = Row("Pset_Test", "Height", "IfcReal", "2.5");
    // The same factor is used for reading further down, so the text 2.5 comes back as 2.500000:
    // what the write applies, the read undoes.
    real.factor = 1000.0;
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, real));
    ASSERT_TRUE(set.IsValid());
    // An integer that does not read refuses a new property and adds nothing ...
    EXPECT_FALSE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Count", "IfcInteger", "abc")));
    // ... and so does a real that no file can carry.
    EXPECT_FALSE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Far", "IfcReal", "1e999")));
    EXPECT_FALSE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Far", "IfcReal", "nan")));
    // Only Height is in the set; the three refused rows left no empty property behind.
    EXPECT_EQ(set.GetHasProperties().GetMemberCount(), 1);
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Count", "IfcInteger", "7")));
    // The text "x" is no boolean word, yet the row is accepted, and it reads back as 0 below.
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Open", "IfcBoolean", "x")));
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Label", "IfcString", "Oak & \"pine\"")));
    // A text type of the value select holds the text as that type; a type that is no property value refuses.
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Note", "IfcText", "t")));
    EXPECT_FALSE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Odd", "IfcAreaMeasure", "t")));
    // ... but an existing one takes 0.
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Count", "IfcInteger", "abc", 1)));

    // The lookup ignores letter case unless its third argument is true, which is why the same name
    // fails in the second call.
    IfcPropertySet_Hnd found = FindPropertySetByName(Wall(), "PSET_TEST");
    ASSERT_TRUE(found.IsValid());
    EXPECT_EQ(found.GetInstanceId(), set.GetInstanceId());
    EXPECT_FALSE(FindPropertySetByName(Wall(), "PSET_TEST", true).IsValid());
    CXString name;
    // Positions follow the order of writing: Height 0, Count 1, Open 2, Label 3, Note 4. The
    // refused rows took no position, so 5 is past the end.
    EXPECT_TRUE(GetPropertyNameAt(found, 3, name));
    EXPECT_STREQ(name.GetText(), "Label");
    EXPECT_TRUE(GetPropertyNameAt(found, 4, name));
    EXPECT_STREQ(name.GetText(), "Note");
    EXPECT_FALSE(GetPropertyNameAt(found, 5, name));
    // A position of -1 is no failure: the answer is true and the name is emptied.
    EXPECT_TRUE(GetPropertyNameAt(found, -1, name));
    EXPECT_STREQ(name.GetText(), "");

    struct Expect {
        const char* name;
        const char* type;
        double factor;
        const char* value;
    } expects[] = {{"Height", "IfcReal", 1000.0, "2.500000"},
                   {"Count", "IfcInteger", 1.0, "0"},
                   {"Open", "IfcBoolean", 1.0, "0"},
                   {"Label", "IfcString", 1.0, "Oak & \"pine\""},
                   {"Note", "IfcText", 1.0, "t"}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        // The value starts out empty, so the expected text can only come from the model.
        ConfValueRow read = Row("Pset_Test", e.name, e.type, "");
        read.factor = e.factor;
        // With -1 as the position the property is found by the name in the row.
        ASSERT_TRUE(ReadConfPropertyValue(found, -1, read));
        EXPECT_STREQ(read.value.GetText(), e.value);
    }
    // A name that the set lacks still answers true and leaves the value as it was, so a caller
    // cannot tell from the answer alone that nothing was read.
    ConfValueRow missing = Row("Pset_Test", "Nothing", "IfcReal", "keep");
    EXPECT_TRUE(ReadConfPropertyValue(found, -1, missing));
    EXPECT_STREQ(missing.value.GetText(), "keep");
    EXPECT_EQ(WriteAndCheck(root_ / "properties.ifc"), 0);
}

TEST_F(ConfiguredValuesTest, QuantitiesShareTheirSetAndTakeTheProjectFactor) {
    // The factors are shared by all callers of GetUnitFactors, so they are set to their defaults
    // first and again near the end; otherwise the area factor of 2 would reach later writes.
    GetUnitFactors() = UnitFactors{};
    GetUnitFactors().area = 2.0;
    IfcElementQuantity_Hnd quantities;
    ASSERT_TRUE(WriteConfQuantity(context_, Wall(), quantities, Row("Qto", "Area1", "IfcAreaMeasure", "1.5")));
    ASSERT_TRUE(WriteConfQuantity(context_, Wall(), quantities, Row("Qto", "Area2", "IfcAreaMeasure", "3")));
    // IfcReal is a property type and no quantity measure, so the row is refused and the set stays
    // at two members.
    EXPECT_FALSE(WriteConfQuantity(context_, Wall(), quantities, Row("Qto", "Bad", "IfcReal", "3")));
    EXPECT_EQ(QuantitySetCount(), 1);
    EXPECT_EQ(quantities.GetQuantities().GetMemberCount(), 2);
    ConfValueRow read = Row("Qto", "Area2", "IfcAreaMeasure", "");
    ASSERT_TRUE(ReadConfQuantityValue(quantities, -1, read));
    // The project factor applies both ways: 3 is stored as 3 * 2 = 6, which the next check finds
    // in the model, and reading gives 3 again.
    EXPECT_STREQ(read.value.GetText(), "3.000000");
    EXPECT_DOUBLE_EQ(AsIfcQuantityArea(quantities.GetQuantities().GetAt(1)).GetAreaValue().GetReal(), 6.0);
    // An existing quantity of another kind keeps its value, and the answer is still true.
    EXPECT_TRUE(WriteConfQuantity(context_, Wall(), quantities, Row("Qto", "Area1", "IfcVolumeMeasure", "9", 0)));
    // Still the first write, 1.5 * 2 = 3; the volume of 9 was not taken over.
    EXPECT_DOUBLE_EQ(AsIfcQuantityArea(quantities.GetQuantities().GetAt(0)).GetAreaValue().GetReal(), 3.0);
    IfcElementQuantity_Hnd none;
    // Index 0 points at an existing quantity, but an empty handle has none, so the write fails and
    // does not start a set as -1 would.
    EXPECT_FALSE(WriteConfQuantity(context_, Wall(), none, Row("Qto", "Area1", "IfcAreaMeasure", "1", 0)));
    GetUnitFactors() = UnitFactors{};
    // A value beyond the double range reads as no number: 0.
    ASSERT_TRUE(WriteConfQuantity(context_, Wall(), quantities, Row("Qto", "Far", "IfcAreaMeasure", "1e999")));
    // The new quantity is at 2, after Area1 and Area2. A property refuses this same text, whereas
    // a quantity is added with 0.
    EXPECT_DOUBLE_EQ(AsIfcQuantityArea(quantities.GetQuantities().GetAt(2)).GetAreaValue().GetReal(), 0.0);
    EXPECT_EQ(WriteAndCheck(root_ / "quantities.ifc"), 0);
}

TEST_F(ConfiguredValuesTest, ValuesThatAreNotFiniteAreNotRead) {
    // Only a damaged or hostile file (an ifcXML "NaN", say) holds such a value; it must not reach a parameter.
    IfcPropertySet_Hnd set;
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, Row("Pset_Test", "Height", "IfcReal", "1")));
    // The value is set on the handle directly, because WriteConfProperty refuses the text "nan"
    // and could not bring it into the model.
    AsIfcPropertySingleValue(set.GetHasProperties().GetAt(0))
        .SetNominalValue(IfcValue(IfcReal(std::numeric_limits<double>::quiet_NaN())));
    IfcElementQuantity_Hnd quantities;
    ASSERT_TRUE(WriteConfQuantity(context_, Wall(), quantities, Row("Qto", "Area", "IfcAreaMeasure", "1")));
    // Infinity also has to bypass the write function, which turns a text beyond the double range
    // into 0.
    AsIfcQuantityArea(quantities.GetQuantities().GetAt(0))
        .SetAreaValue(IfcAreaMeasure(std::numeric_limits<double>::infinity()));

    // The text "keep" shows that a failed read leaves the value alone. Unlike a missing name, a
    // value that is not finite answers false.
    ConfValueRow property = Row("Pset_Test", "Height", "IfcReal", "keep");
    EXPECT_FALSE(ReadConfPropertyValue(set, -1, property));
    EXPECT_STREQ(property.value.GetText(), "keep");
    ConfValueRow quantity = Row("Qto", "Area", "IfcAreaMeasure", "keep");
    EXPECT_FALSE(ReadConfQuantityValue(quantities, -1, quantity));
    EXPECT_STREQ(quantity.value.GetText(), "keep");
}

TEST_F(ConfiguredValuesTest, AreaUnitsAreFoundOrMadeOncePerExport) {
    IfcNamedUnit_Hnd unit;
    // True means that the project already has the unit, and the name is matched without regard to
    // letter case.
    EXPECT_TRUE(FindOrCreateAreaUnit(context_, "square_meter", &unit));
    EXPECT_TRUE(IsIfcSIUnit(unit));
    IfcNamedUnit_Hnd inch1, inch2;
    // The answer is false although the handle is filled, so a caller must test the handle, not the
    // answer, to learn whether there is a unit.
    EXPECT_FALSE(FindOrCreateAreaUnit(context_, "SQUARE_INCH", &inch1));
    ASSERT_TRUE(IsIfcConversionBasedUnit(inch1));
    EXPECT_FALSE(FindOrCreateAreaUnit(context_, "SQUARE_INCH", &inch2));
    // The second request returns the unit made by the first; the list behind context_.createdUnits
    // holds it once.
    EXPECT_EQ(inch1.GetInstanceId(), inch2.GetInstanceId());
    EXPECT_EQ(createdUnits_.GetCount(), 1);
    // An inch is 0.0254 m, so a square inch is 0.0254 * 0.0254 = 0.00064516 square metres.
    EXPECT_DOUBLE_EQ(AsIfcConversionBasedUnit(inch1).GetConversionFactor().GetValueComponent().AsIfcPositiveLengthMeasure().GetReal(),
                     0.00064516);
    IfcNamedUnit_Hnd other;
    // An unknown unit name also answers false, but here the handle stays empty.
    EXPECT_FALSE(FindOrCreateAreaUnit(context_, "ACRE", &other));
    EXPECT_FALSE(other.IsValid());
    EXPECT_FALSE(FindOrCreateAreaUnit(context_, "SQUARE_FOOT", nullptr));

    ConfValueRow row;
    row.setName = "Qto";
    row.name = "Floor";
    row.dataType = "IfcAreaMeasure";
    row.value = "10";
    row.unit = "SQUARE_FOOT";
    IfcElementQuantity_Hnd quantities;
    ASSERT_TRUE(WriteConfQuantity(context_, Wall(), quantities, row));
    IfcQuantityArea_Hnd area = AsIfcQuantityArea(quantities.GetQuantities().GetAt(0));
    EXPECT_DOUBLE_EQ(area.GetAreaValue().GetReal(), 10.0); // with a unit the value is written as read
    EXPECT_TRUE(IsIfcConversionBasedUnit(area.GetUnit()));
    EXPECT_EQ(WriteAndCheck(root_ / "units.ifc"), 0);
}

TEST_F(ConfiguredValuesTest, WithoutAnSiAreaUnitNoSquareFootIsMade) {
    // The copy still points at the same createdUnits_ list, so the count at the end would show a
    // unit made through it.
    ConfExportContext bare = context_;
    bare.project = IfcProject_Hnd();
    IfcNamedUnit_Hnd unit;
    // A square foot is expressed through an SI area unit, and without a project there is none to
    // refer to.
    EXPECT_FALSE(FindOrCreateAreaUnit(bare, "SQUARE_FOOT", &unit));
    EXPECT_FALSE(unit.IsValid());
    EXPECT_EQ(createdUnits_.GetCount(), 0);
}

TEST_F(ConfiguredValuesTest, ZoneListProperty) {
    CXPagedArray<CXString> zones;
    // An empty list is refused, since there would be no value to write.
    EXPECT_FALSE(WriteZoneListProperty(context_, Wall(), "Pset_Zones", "Zones", zones));
    zones.Push(CXString("Kitchen"));
    zones.Push(CXString("Hall"));
    ASSERT_TRUE(WriteZoneListProperty(context_, Wall(), "Pset_Zones", "Zones", zones));
    IfcPropertySet_Hnd set = FindPropertySetByName(Wall(), "Pset_Zones", true);
    ASSERT_TRUE(set.IsValid());
    // The refused call left no property behind, so the list is the first member; it holds one
    // value for each of the two zones.
    IfcProperty_Hnd list = set.GetHasProperties().GetAt(0);
    ASSERT_TRUE(EntityIs(list, "IfcPropertyListValue"));
    EXPECT_EQ(IfcPropertyListValue_Hnd(list.GetInstanceId()).GetListValues().GetMemberCount(), 2);
    EXPECT_EQ(WriteAndCheck(root_ / "zones.ifc"), 0);
}

} // namespace
