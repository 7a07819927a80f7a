// The toolkit call wrappers: the error convention (log lines, expected codes, neutral answers) and the wrappers
// with special rules.
#include "EdmFixture.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcAnySelect.h"
#include "binding/generated/IfcEnums.h"
#include "binding/IfcSimpleValues.h"
#include "edm/EdmSession.h"
#include "edm/EdmValueWrappers.h"
#include "edmkit/sdai.h"

#include <cstring>

namespace {

class EdmWrappersTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
    }

    void TearDown() override {
        session_.Close();
        EdmFixture::TearDown();
    }

    void Open() {
        ASSERT_TRUE(session_.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, false)) << TakeLog();
        TakeLog();
    }

    int32_t CallsNamed(const char* name) {
        int32_t n = 0;
        for (int32_t i = 0; i < edmiGetCallLogCount(); ++i)
            n += std::strcmp(edmiGetCallLogEntry(i), name) == 0;
        return n;
    }

    // The toolkit's own text for a code.
    std::string ToolkitText(int32_t code) {
        char* text = edmiGetErrorText(code);
        std::string copy = text ? text : "";
        edmiFree(text);
        return copy;
    }

    EdmParameters record_{};
    EdmSession session_;
};

TEST_F(EdmWrappersTest, LoggedErrorsHaveTheExactLinesAndExpectedCodesNone) {
    Open();
    SdaiRepository repository = 0;
    EXPECT_EQ(EdmOpenRepositoryByName("Missing", true, &repository, kEdmCodeNotFound), kEdmStatusFailed);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(EdmOpenRepositoryByName("Missing", true, &repository, 0), kEdmStatusFailed);
    EXPECT_EQ(TakeLog(), "Error - code:4, message: " + ToolkitText(4) + " -- EDMIOpenRepositoryBN\n");

    EdmLogUnknownError("SDAIOpenModelBN");
    EXPECT_EQ(TakeLog(), "Error - unknown:SDAIOpenModelBN\n");

    // Labels: the toolkit name with its first four letters in capitals, or the special ones.
    EXPECT_EQ(EdmOpenModelByName(session_.GetRepositoryId(), "NoModel", true), 0u);
    EXPECT_NE(TakeLog().find(" -- SDAIOpenModelBN\n"), std::string::npos);
    EXPECT_EQ(EdmGetDefinedType("IfcNoSuchType"), 0u);
    EXPECT_NE(TakeLog().find(" -- IfcNoSuchType\n"), std::string::npos);
    SdaiIterator none = 0;
    EdmBeginning(12345);
    EXPECT_NE(TakeLog().find(" -- SDAIMoveFirst\n"), std::string::npos);
    EdmDeleteIterator(&none); // slot holding 0: no call
    SdaiIterator bad = 777777;
    EdmDeleteIterator(&bad);
    EXPECT_EQ(bad, 777777u); // a failed deletion keeps the id
    EXPECT_NE(TakeLog().find(" -- SDAIDeleteIterator\n"), std::string::npos);
}

TEST_F(EdmWrappersTest, OpenDatabaseAlreadyOpenCountsAsSuccess) {
    Open();
    CXString path = EdmDatabasePath(record_);
    EXPECT_EQ(EdmOpenDatabase(path.GetText(), record_.databaseName, record_.databasePassword), 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmWrappersTest, DictionaryLookupsWaitForAnOpenDatabase) {
    EXPECT_FALSE(EdmDatabaseOpen);
    edmiSetCallLog(sdaiTRUE);
    EXPECT_EQ(EdmGetEntityDefinition("IFCWALL"), 0u);
    EXPECT_EQ(EdmGetAttrDefinition(1, "Name"), 0u);
    EXPECT_EQ(EdmGetDefinedType("IfcLabel"), 0u);
    EXPECT_EQ(edmiGetCallLogCount(), 0);
    edmiSetCallLog(sdaiFALSE);
    Open();
    EXPECT_NE(EdmGetEntityDefinition("IFCWALL"), 0u);
    session_.Close();
    EXPECT_EQ(EdmGetEntityDefinition("IFCWALL"), 0u);
}

TEST_F(EdmWrappersTest, InstanceCreationThrowsOnAndOthersAnswerNeutrally) {
    Open();
    SdaiEntity wall = EdmGetEntityDefinition("IFCWALL");
    session_.Close();
    TakeLog();
    EXPECT_THROW(EdmCreateInstance(wall), CXEMDIError);
    EXPECT_NE(TakeLog().find(" -- SDAICreateInstance\n"), std::string::npos);
    EXPECT_EQ(EdmCreateInstanceIn(0, wall), 0u);
    EXPECT_EQ(EdmGetEntityExtent(wall), 0u); // no current model: no call
    EXPECT_EQ(EdmGetMemberCount(0), 0);
    EXPECT_EQ(EdmCreateIterator(0), 0u);
}

TEST_F(EdmWrappersTest, AttributeGettersTreatUnsetAsAValueState) {
    Open();
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiEntity storey = EdmGetEntityDefinition("IFCBUILDINGSTOREY");
    SdaiInstance instance = EdmCreateInstance(storey);
    SdaiAttr elevation = EdmGetAttrDefinition(storey, "Elevation");
    SdaiAttr name = EdmGetAttrDefinition(storey, "Name");

    IfcReal real(4.5);
    EXPECT_TRUE(EdmGetAttrReal(instance, elevation, sdaiREAL, real));
    EXPECT_EQ(real.IsSet(), 0);
    EXPECT_TRUE(EdmPutAttrReal(instance, elevation, sdaiREAL, 3.25));
    EXPECT_TRUE(EdmGetAttrReal(instance, elevation, sdaiREAL, real));
    EXPECT_EQ(real.IsSet(), 2);
    EXPECT_DOUBLE_EQ(real.GetReal(), 3.25);

    IfcString text("kept");
    EXPECT_TRUE(EdmGetAttrString(instance, name, sdaiSTRING, text)); // unset: left as it was
    EXPECT_STREQ(text.GetText(), "kept");
    EXPECT_TRUE(EdmPutAttr(instance, name, sdaiSTRING, "Level 1"));
    EXPECT_TRUE(EdmGetAttrString(instance, name, sdaiSTRING, text));
    EXPECT_STREQ(text.GetText(), "Level 1");
    EXPECT_TRUE(EdmPutAttr(instance, name, sdaiSTRING, nullptr)); // null unsets
    char* raw = EdmGetAttrText(instance, name, sdaiSTRING);
    EXPECT_EQ(raw, nullptr);

    // An integer read where the toolkit reports the value unset, whatever way it says so.
    SdaiEntity wall = EdmGetEntityDefinition("IFCWALL");
    SdaiInstance w = EdmCreateInstance(wall);
    IfcInt count(7);
    EXPECT_TRUE(EdmGetAttrInt(w, EdmGetAttrDefinition(wall, "Tag"), sdaiINTEGER, count));
    EXPECT_EQ(count.IsSet(), 0);
    EXPECT_FALSE(EdmGetAttrInt(0, 1, sdaiINTEGER, count));
    EXPECT_EQ(TakeLog(), "");

    // A wrong type is an error: logged under the getter's label, the string made unset.
    EXPECT_TRUE(EdmPutAttr(instance, name, sdaiSTRING, "x"));
    IfcString wrong("y");
    EXPECT_FALSE(EdmGetAttrString(instance, elevation, sdaiSTRING, wrong));
    EXPECT_EQ(wrong.IsSet(), 0);
    EXPECT_NE(TakeLog().find(" -- SDAIGetAttrString\n"), std::string::npos);
    (void)point;
}

TEST_F(EdmWrappersTest, AppendTextAnswersItsRealResult) {
    Open();
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiInstance p = EdmCreateInstance(point);
    SdaiAggr coordinates = EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates"));
    EXPECT_TRUE(EdmAppendReal(coordinates, sdaiREAL, 1.0));
    EXPECT_FALSE(EdmAppendText(coordinates, sdaiSTRING, "not a number"));
    std::string log = TakeLog();
    EXPECT_NE(log.find(" -- SDAIAppend\n"), std::string::npos);
    EXPECT_EQ(log.find("Error", log.find("Error") + 1), std::string::npos); // one line
    EXPECT_FALSE(EdmAppendPointer(coordinates, sdaiSTRING, nullptr));
    EXPECT_FALSE(EdmAppendInstance(coordinates, 0));
    EXPECT_EQ(EdmGetMemberCount(coordinates), 1);
}

TEST_F(EdmWrappersTest, EntityNameOfInstanceLeavesNothingOpen) {
    Open();
    SdaiInstance wall = EdmCreateInstance(EdmGetEntityDefinition("IFCWALL"));
    char name[64] = "untouched";
    for (int i = 0; i < 3; ++i) {
        edmiSetCallLog(sdaiTRUE);
        EXPECT_EQ(EdmGetEntityNameOfInstance(wall, name, sizeof(name)), 0);
        EXPECT_EQ(CallsNamed("sdaiOpenModelBN"), CallsNamed("sdaiCloseModel"));
        EXPECT_EQ(CallsNamed("sdaiOpenRepositoryBN"), CallsNamed("sdaiCloseRepository"));
        edmiSetCallLog(sdaiFALSE);
    }
    EXPECT_STREQ(name, "IfcWall");
    char small[4];
    EXPECT_EQ(EdmGetEntityNameOfInstance(wall, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "Ifc");
    std::strcpy(name, "untouched");
    EXPECT_EQ(EdmGetEntityNameOfInstance(0, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmWrappersTest, StepIdIsTheInstanceIdUnlessReported) {
    Open();
    SdaiInstance wall = EdmCreateInstance(EdmGetEntityDefinition("IFCWALL"));
    EdmReportStepIds = false;
    EXPECT_EQ(EdmGetStepId(wall), int32_t(wall));
    EdmReportStepIds = true; // an instance made in this run has no file number
    EXPECT_EQ(EdmGetStepId(wall), int32_t(wall));
    EdmReportStepIds = false;
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmWrappersTest, InstanceByIndexMakesAHandleOfTheMembersEntity) {
    Open();
    SdaiEntity loop = EdmGetEntityDefinition("IFCPOLYLOOP");
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiInstance l = EdmCreateInstance(loop);
    SdaiAggr polygon = EdmCreateAggr(l, EdmGetAttrDefinition(loop, "Polygon"));
    SdaiInstance p = EdmCreateInstance(point);
    EXPECT_TRUE(EdmAppendInstance(polygon, p));
    IfcAnyHandle handle;
    ASSERT_TRUE(EdmGetInstanceByIndex(polygon, 0, handle));
    EXPECT_EQ(handle.GetInstanceId(), p);
    EXPECT_EQ(handle.GetEntityDefinition(), point);
    EXPECT_FALSE(EdmGetInstanceByIndex(polygon, 5, handle));
    EXPECT_NE(TakeLog().find(" -- SDAIIndexGet\n"), std::string::npos);
}

TEST_F(EdmWrappersTest, EnumerationsLogicalsAndSelectsTravelWithTheirKinds) {
    Open();
    SdaiEntity unit = EdmGetEntityDefinition("IFCSIUNIT");
    SdaiInstance u = EdmCreateInstance(unit);
    SdaiAttr name = EdmGetAttrDefinition(unit, "Name");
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
    EXPECT_EQ(read.Imp()->GetCode(), sdaiSTRING);
    EXPECT_EQ(read.Imp()->GetStoredTypeId(), label);
    IfcString text;
    EXPECT_TRUE(read.Imp()->GetString(&text));
    EXPECT_STREQ(text.GetText(), "Concrete");
    // A select without implementation unsets the attribute; reading it clears the select.
    EXPECT_TRUE(EdmPutAttrSelect(p, nominal, nullptr));
    ASSERT_TRUE(EdmGetAttrSelect(p, nominal, read));
    EXPECT_FALSE(read.HasValue());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
