// The toolkit call wrappers: the error convention (log lines, expected codes, neutral answers) and the wrappers
// with special rules.
#include "EdmFixture.h"

#include "edm/EdmSession.h"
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

// The handler of the fixture's session, counting the errors it throws.
int gThrownErrors = 0;
void CountingErrorHandler(EdmiError code) {
    try {
        EdmErrorHandler(code);
    } catch (...) {
        ++gThrownErrors;
        throw;
    }
}

// An attribute without value reads as no instance without an error thrown; any other error of the read is still
// thrown, caught and logged, and the handler throws the unset code outside such a read.
TEST_F(EdmWrappersTest, UnsetAttributeReadsAsNoValueWithoutAThrow) {
    Open();
    SdaiEntity placementEntity = EdmGetEntityDefinition("IFCLOCALPLACEMENT");
    SdaiInstance placement = EdmCreateInstance(placementEntity);
    SdaiAttr relativeTo = EdmGetAttrDefinition(placementEntity, "PlacementRelTo");
    SdaiInstance parent = EdmCreateInstance(placementEntity);
    EdmSetErrorHandler(&CountingErrorHandler);
    gThrownErrors = 0;

    SdaiInteger word = 7;
    EXPECT_TRUE(EdmGetAttr(placement, relativeTo, sdaiINSTANCE, &word));
    EXPECT_EQ(word, 0);
    EXPECT_EQ(gThrownErrors, 0);

    EXPECT_TRUE(EdmPutAttrWord(placement, relativeTo, sdaiINSTANCE, int32_t(parent)));
    EXPECT_TRUE(EdmGetAttr(placement, relativeTo, sdaiINSTANCE, &word));
    EXPECT_EQ(SdaiInstance(word), parent);

    word = 7;
    EXPECT_FALSE(EdmGetAttr(placement, relativeTo, sdaiREAL, &word)); // a wrong type is still an error
    EXPECT_EQ(word, 0);
    EXPECT_EQ(gThrownErrors, 1);
    EXPECT_NE(TakeLog().find(" -- SDAIGetAttr\n"), std::string::npos);

    EXPECT_THROW(EdmErrorHandler(kEdmCodeValueUnset), CXEMDIError);
    EdmInstallErrorHandler();
    EXPECT_EQ(TakeLog(), "");
}

// One read answers what a test followed by a read answered: set, unset (no log line, the out value untouched,
// also for an attribute the subtype derives, which the read alone refuses), or a logged failure.
TEST_F(EdmWrappersTest, ReadAttrAnswersAsTheAttributeTestAndReadDid) {
    Open();
    SdaiEntity placementEntity = EdmGetEntityDefinition("IFCLOCALPLACEMENT");
    SdaiInstance placement = EdmCreateInstance(placementEntity);
    SdaiInstance parent = EdmCreateInstance(placementEntity);
    SdaiAttr relativeTo = EdmGetAttrDefinition(placementEntity, "PlacementRelTo");
    SdaiInstance unit = EdmCreateInstance(EdmGetEntityDefinition("IFCSIUNIT"));
    SdaiAttr dimensions = EdmGetAttrDefinition(EdmGetEntityDefinition("IFCNAMEDUNIT"), "Dimensions");
    ASSERT_NE(dimensions, 0u);

    struct Case {
        const char* what;
        SdaiInstance instance;
        SdaiAttr attribute;
        int32_t typeCode;
        bool link; // PlacementRelTo holds the parent
        int32_t answer;
        SdaiInteger word;
        bool logged;
    };
    const Case cases[] = {
        {"unset", placement, relativeTo, sdaiINSTANCE, false, 0, 7, false},
        {"set", placement, relativeTo, sdaiINSTANCE, true, 1, SdaiInteger(parent), false},
        {"derived in the subtype", unit, dimensions, sdaiINSTANCE, false, 0, 7, false},
        {"wrong type", placement, relativeTo, sdaiREAL, true, -1, 7, true},
        {"no such instance", 999999, relativeTo, sdaiINSTANCE, false, -1, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdmPutAttrWord(placement, relativeTo, sdaiINSTANCE, c.link ? int32_t(parent) : 0);
        TakeLog();
        SdaiInteger word = 7;
        EXPECT_EQ(EdmReadAttr("ReadLabel", c.instance, c.attribute, c.typeCode, &word), c.answer);
        if (c.typeCode == sdaiINSTANCE)
            EXPECT_EQ(word, c.word);
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(" -- ReadLabel\n") != std::string::npos, c.logged) << log;
        if (!c.logged)
            EXPECT_EQ(log, "");
    }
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

// An owned iterator is deleted on every path: at scope end, on reset, and after a move hands it on once.
TEST_F(EdmWrappersTest, OwnedIteratorsAreDeletedOnce) {
    Open();
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiInstance p = EdmCreateInstance(point);
    SdaiAggr coordinates = EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates"));
    ASSERT_TRUE(EdmAppendReal(coordinates, sdaiREAL, 1.0));
    edmiSetCallLog(sdaiTRUE);
    {
        EdmIterator first(coordinates);
        ASSERT_NE(first.Id(), 0u);
        EXPECT_TRUE(EdmMoveNext(first.Id()));
        EdmIterator second(std::move(first));
        EXPECT_EQ(first.Id(), 0u);
        second.Reset(coordinates); // the first toolkit iterator goes, a new one comes
        EdmIterator none(0);
        EXPECT_EQ(none.Id(), 0u);
    }
    edmiSetCallLog(sdaiFALSE);
    EXPECT_EQ(CallsNamed("sdaiCreateIterator"), 2);
    EXPECT_EQ(CallsNamed("sdaiDeleteIterator"), 2);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
