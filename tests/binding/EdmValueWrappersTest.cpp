// The toolkit call wrappers that read and write the binding's values: unset values, handles of aggregate
// members, enumerations, logicals and selects.
#include "binding/EdmValueWrappers.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcAnySelect.h"
#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcEnums.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"

#include "edm/EdmFixture.h"

namespace {

// Runs the EDM call wrappers against a database that is opened for each test and closed after it,
// checking both what a wrapper returns and what it leaves in the value object handed to it. SetUp
// opens or creates the database once the base fixture is ready. Each test then creates its own
// instances, writes attributes through the Put wrappers and reads them back through the Get
// wrappers. The log is part of the result: TakeLog() is compared with an empty string or searched
// for the label of the getter that failed.
class EdmValueWrappersTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        // A failed assertion here makes googletest skip the test body but still run TearDown, so
        // Close() is also reached when the session did not open.
        ASSERT_TRUE(session_.OpenOrCreateDatabase(DefaultRecord(), kEdmSchemaFileName, kIfcSchemaName, false))
            << TakeLog();
        // Discards what opening the database logged, so that a later TakeLog() shows only what the
        // test itself caused.
        TakeLog();
    }

    void TearDown() override {
        // The session closes before the base fixture is taken down, the reverse of the order in
        // SetUp.
        session_.Close();
        EdmFixture::TearDown();
    }

    EdmSession session_;
};

TEST_F(EdmValueWrappersTest, AttributeGettersTreatUnsetAsAValueState) {
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiEntity storey = EdmGetEntityDefinition("IFCBUILDINGSTOREY");
    SdaiInstance instance = EdmCreateInstance(storey);
    SdaiAttr elevation = EdmGetAttrDefinition(storey, "Elevation");
    SdaiAttr name = EdmGetAttrDefinition(storey, "Name");

    IfcReal real(4.5);
    // Reading an unset real succeeds and makes the target unset, so the 4.5 it started with is
    // gone. The string getter further down behaves differently and leaves its target alone.
    EXPECT_TRUE(EdmGetAttrReal(instance, elevation, sdaiREAL, real));
    EXPECT_EQ(real.IsSet(), 0);
    EXPECT_TRUE(EdmPutAttrReal(instance, elevation, sdaiREAL, 3.25));
    EXPECT_TRUE(EdmGetAttrReal(instance, elevation, sdaiREAL, real));
    // A set value answers 2 here, not 1, so code that compares IsSet() with 1 would miss it.
    EXPECT_EQ(real.IsSet(), 2);
    EXPECT_DOUBLE_EQ(real.GetReal(), 3.25);

    IfcString text("kept");
    EXPECT_TRUE(EdmGetAttrString(instance, name, sdaiSTRING, text)); // unset: left as it was
    EXPECT_STREQ(text.GetText(), "kept");
    EXPECT_TRUE(EdmPutAttr(instance, name, sdaiSTRING, "Level 1"));
    EXPECT_TRUE(EdmGetAttrString(instance, name, sdaiSTRING, text));
    EXPECT_STREQ(text.GetText(), "Level 1");
    EXPECT_TRUE(EdmPutAttr(instance, name, sdaiSTRING, nullptr)); // null unsets
    // The raw getter has no value object to mark as unset, so a null pointer is how it reports the
    // missing text.
    char* raw = EdmGetAttrText(instance, name, sdaiSTRING);
    EXPECT_EQ(raw, nullptr);

    // An integer read where the toolkit reports the value unset, whatever way it says so.
    SdaiEntity wall = EdmGetEntityDefinition("IFCWALL");
    SdaiInstance w = EdmCreateInstance(wall);
    IfcInt count(7);
    // Tag was not written on the new wall, so the read counts as a success and the 7 is cleared.
    EXPECT_TRUE(EdmGetAttrInt(w, EdmGetAttrDefinition(wall, "Tag"), sdaiINTEGER, count));
    EXPECT_EQ(count.IsSet(), 0);
    // Instance 0 makes the getter return false, yet the empty log expected next shows that this
    // case is not logged as an error.
    EXPECT_FALSE(EdmGetAttrInt(0, 1, sdaiINTEGER, count));
    EXPECT_EQ(TakeLog(), "");

    // A wrong type is an error: logged under the getter's label, the string made unset.
    EXPECT_TRUE(EdmPutAttr(instance, name, sdaiSTRING, "x"));
    IfcString wrong("y");
    // Elevation still holds the real 3.25 written above. Asking for it as a string fails, and the
    // old "y" must not survive as if it had been read.
    EXPECT_FALSE(EdmGetAttrString(instance, elevation, sdaiSTRING, wrong));
    EXPECT_EQ(wrong.IsSet(), 0);
    EXPECT_NE(TakeLog().find(" -- SDAIGetAttrString\n"), std::string::npos);
    (void)point;
}

TEST_F(EdmValueWrappersTest, InstanceByIndexMakesAHandleOfTheMembersEntity) {
    SdaiEntity loop = EdmGetEntityDefinition("IFCPOLYLOOP");
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiInstance l = EdmCreateInstance(loop);
    SdaiAggr polygon = EdmCreateAggr(l, EdmGetAttrDefinition(loop, "Polygon"));
    SdaiInstance p = EdmCreateInstance(point);
    EXPECT_TRUE(EdmAppendInstance(polygon, p));
    IfcAnyHandle handle;
    // Fatal, because the checks that follow read the handle this call fills.
    ASSERT_TRUE(EdmGetInstanceByIndex(polygon, 0, handle));
    EXPECT_EQ(handle.GetInstanceId(), p);
    // The handle started untyped; its entity comes from the member that was read.
    EXPECT_EQ(handle.GetEntityDefinition(), point);
    // The list has one member, so index 5 is out of range: the call returns false and logs under
    // its own label.
    EXPECT_FALSE(EdmGetInstanceByIndex(polygon, 5, handle));
    EXPECT_NE(TakeLog().find(" -- SDAIIndexGet\n"), std::string::npos);
}

TEST_F(EdmValueWrappersTest, EnumerationsLogicalsAndSelectsTravelWithTheirKinds) {
    SdaiEntity unit = EdmGetEntityDefinition("IFCSIUNIT");
    SdaiInstance u = EdmCreateInstance(unit);
    SdaiAttr name = EdmGetAttrDefinition(unit, "Name");
    // The starting value 3 only serves to show whether reading an unset enumeration touches the
    // target.
    IfcSIUnitName literal(3);
    EXPECT_TRUE(EdmGetAttrEnum(u, name, sdaiENUMERATION, literal)); // unset: left as it was
    EXPECT_EQ(literal.GetValue(), 3);
    EXPECT_TRUE(EdmPutAttr(u, name, sdaiENUMERATION, "METRE"));
    EXPECT_TRUE(EdmGetAttrEnum(u, name, sdaiENUMERATION, literal));
    EXPECT_STREQ(literal.ToText(), "METRE");

    // An unknown logical stays unknown, and reads as set.
    SdaiEntity curve = EdmGetEntityDefinition("IFCCOMPOSITECURVE");
    SdaiInstance c = EdmCreateInstance(curve);
    SdaiAttr selfIntersect = EdmGetAttrDefinition(curve, "SelfIntersect");
    // Code 1 is the unknown logical. It must come back as code 1 with IsSet() at 2, so that
    // "unknown" is not mistaken for "no value".
    EXPECT_TRUE(EdmPutAttrSimple(c, selfIntersect, sdaiLOGICAL, 1));
    IfcLogical logical;
    EXPECT_TRUE(EdmGetAttrLogical(c, selfIntersect, sdaiLOGICAL, logical));
    EXPECT_EQ(logical.GetCode(), 1);
    EXPECT_EQ(logical.IsSet(), 2);

    // A defined-type text in a select attribute comes back with its type.
    SdaiEntity property = EdmGetEntityDefinition("IFCPROPERTYSINGLEVALUE");
    SdaiInstance p = EdmCreateInstance(property);
    SdaiAttr nominal = EdmGetAttrDefinition(property, "NominalValue");
    SdaiDefinedType label = EdmGetDefinedType("IfcLabel");
    ASSERT_NE(label, 0u);
    IfcAnySelect written(new IfcAnySelect_Imp);
    written.Imp()->SetString(label, sdaiSTRING, "Concrete");
    EXPECT_TRUE(EdmPutAttrSelect(p, nominal, &written));
    IfcAnySelect read(new IfcAnySelect_Imp);
    ASSERT_TRUE(EdmGetAttrSelect(p, nominal, read));
    EXPECT_TRUE(read.HasValue());
    // Both facts are checked because neither implies the other: the code gives the primitive kind,
    // the stored type id tells which defined type the text belongs to.
    EXPECT_EQ(read.Imp()->GetCode(), sdaiSTRING);
    EXPECT_EQ(read.Imp()->GetStoredTypeId(), label);
    IfcString text;
    EXPECT_TRUE(read.Imp()->GetString(&text));
    EXPECT_STREQ(text.GetText(), "Concrete");
    // A select without implementation unsets the attribute; reading it clears the select.
    EXPECT_TRUE(EdmPutAttrSelect(p, nominal, nullptr));
    // The select still holds "Concrete" from the earlier read, so an empty result proves that
    // reading an unset attribute clears it.
    ASSERT_TRUE(EdmGetAttrSelect(p, nominal, read));
    EXPECT_FALSE(read.HasValue());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
