// The data-manager session: open-or-create of the local database, schema and model, closing, versions, and the
// STEP and ifcXML files with their header.
#include "EdmFixture.h"

#include "edm/EdmFiles.h"
#include "edm/EdmSession.h"
#include "edmkit/sdai.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The ifcXML configuration of the export (the text the add-on's configuration resource carries).
const char* kXmlConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<configuration id="i-ifc2x2" xmlns="urn:iso.org:standard:10303:part(28):version(2):xmlschema:common">
  <option inheritance="true" exp-type="unspecified" exp-attribute="double-tag" flatten="false" sparse="true"
          tagless="false" naming-convention="preserve-case"/>
  <type select="NUMBER" map="xs:double"/>
</configuration>
)";

// Binary mode keeps line ends as they were written, so the searches see the file's own bytes. A
// file that cannot be opened gives an empty string, and shows up only as a failed search in the
// caller.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a new fixture object, and with it a fresh record_ that it may overwrite freely.
// The record's names select the database and model, so changing one redirects the later session
// calls that take the record.
class EdmSessionTest : public EdmFixture {
protected:
    // Fixes the schema file and schema name, leaving record_ and the step number switch as the
    // only variables. A test that needs an unknown schema calls the session directly.
    bool OpenOrCreate(EdmSession& session, bool reportStepIds = false) {
        return session.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, reportStepIds);
    }

    // A small, valid placement in the current model: point, direction and axis placement.
    SdaiInstance MakePlacement() {
        // Needs an open database and a current model: the helpers take no session and work on
        // global state. One call adds exactly one point, one direction and one axis placement,
        // which is what the expected counts of 1 rest on.
        SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
        SdaiInstance p = EdmCreateInstance(point);
        SdaiAggr coordinates = EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates"));
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns an instance.
        for (double v : {0.0, 1.5, -2.25})
            EXPECT_TRUE(EdmAppendReal(coordinates, sdaiREAL, v));
        SdaiEntity direction = EdmGetEntityDefinition("IFCDIRECTION");
        SdaiInstance d = EdmCreateInstance(direction);
        SdaiAggr ratios = EdmCreateAggr(d, EdmGetAttrDefinition(direction, "DirectionRatios"));
        for (double v : {0.0, 0.0, 1.0})
            EXPECT_TRUE(EdmAppendReal(ratios, sdaiREAL, v));
        SdaiEntity placement = EdmGetEntityDefinition("IFCAXIS2PLACEMENT3D");
        SdaiInstance a = EdmCreateInstance(placement);
        // References are stored as the 32-bit id of the target instance, so the point and the
        // direction have to exist before the placement can refer to them.
        EXPECT_TRUE(EdmPutAttrWord(a, EdmGetAttrDefinition(placement, "Location"), sdaiINSTANCE, int32_t(p)));
        EXPECT_TRUE(EdmPutAttrWord(a, EdmGetAttrDefinition(placement, "Axis"), sdaiINSTANCE, int32_t(d)));
        return a;
    }

    // Goes from name to definition to extent in the current model. Without a current model the
    // extent is 0 and so is the count, so a result of 0 means an empty model only after a
    // successful open.
    int32_t CountOf(const char* entityName) {
        return EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition(entityName)));
    }

    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
    }

    EdmParameters record_{};
};

TEST_F(EdmSessionTest, OpenOrCreateMakesDatabaseRepositorySchemaAndModel) {
    fs::path databaseFolder = record_.databaseFolder;
    // A precondition of the open: the schema text must already lie in the folder. Stopping here
    // keeps a missing file from appearing as a failed open.
    ASSERT_TRUE(fs::exists(databaseFolder / "Ifc2x2_final.exp"));
    EdmSession session;
    ASSERT_TRUE(OpenOrCreate(session));
    EXPECT_TRUE(session.IsOpen());
    EXPECT_NE(session.GetModelId(), 0u);
    // This equality is what makes the global helpers act on the session's own model.
    EXPECT_EQ(EdmGetCurrentModel(), session.GetModelId());
    EXPECT_TRUE(EdmDatabaseOpen);
    EXPECT_EQ(fs::path(session.GetDatabasePath()), databaseFolder / record_.databaseName);
    EXPECT_STREQ(session.GetHeaderText(EdmSession::kName), record_.databaseName);
    // A nonzero definition shows that the schema was compiled and that the dictionary can be read
    // through the new database.
    EXPECT_NE(EdmGetEntityDefinition("IFCWALL"), 0u);
    // Creating a database, repository and model expects codes that leave no log line.
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(session.Close());
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(EdmGetCurrentModel(), 0u);
    EXPECT_FALSE(EdmDatabaseOpen);
    // Closed twice: nothing but clearing the current model.
    edmiSetCallLog(sdaiTRUE);
    EXPECT_TRUE(session.Close());
    EXPECT_EQ(edmiGetCallLogCount(), 0);
    edmiSetCallLog(sdaiFALSE);
}

TEST_F(EdmSessionTest, OpenOrCreateStartsFromAnEmptyModelWithoutCompilingAgain) {
    {
        // This session is not closed by hand. The inner scope destroys it before the second
        // session opens the same database.
        EdmSession session;
        ASSERT_TRUE(OpenOrCreate(session));
        MakePlacement();
        // Shows that the model has content first; otherwise the count of 0 after the second open
        // would prove nothing.
        EXPECT_EQ(CountOf("IFCCARTESIANPOINT"), 1);
    }
    EdmSession session;
    edmiSetCallLog(sdaiTRUE);
    ASSERT_TRUE(OpenOrCreate(session));
    bool compiled = false, deleted = false;
    // Each flag stays true once its call is seen, so the position in the log does not matter.
    // Reopening has to reuse the compiled schema but delete the old model.
    for (int32_t i = 0; i < edmiGetCallLogCount(); ++i) {
        std::string call = edmiGetCallLogEntry(i);
        compiled = compiled || call == "edmiCompileFile";
        deleted = deleted || call == "sdaiDeleteModel";
    }
    edmiSetCallLog(sdaiFALSE);
    EXPECT_FALSE(compiled);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CountOf("IFCCARTESIANPOINT"), 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmSessionTest, OpenModelOpensTheExistingModelOnly) {
    {
        EdmSession session;
        ASSERT_TRUE(OpenOrCreate(session));
        MakePlacement();
    }
    EdmSession session;
    ASSERT_TRUE(session.OpenModel(record_));
    // The placement from the first session is still there: unlike open-or-create, this open keeps
    // the model's content.
    EXPECT_EQ(CountOf("IFCAXIS2PLACEMENT3D"), 1);
    session.Close();

    // The database exists here and only the model is missing, so the failure comes after toolkit
    // calls have been made. The checks below require the session to undo those steps.
    strcpy(record_.modelName, "NoSuchModel");
    EXPECT_FALSE(session.OpenModel(record_));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(EdmGetCurrentModel(), 0u);
    EXPECT_FALSE(EdmDatabaseOpen);
    EXPECT_NE(TakeLog().find("-- SDAIOpenModelBN"), std::string::npos);

    strcpy(record_.databaseName, "NoDatabaseHere");
    edmiSetCallLog(sdaiTRUE);
    EXPECT_FALSE(session.OpenModel(record_));
    EXPECT_EQ(edmiGetCallLogCount(), 0); // no folder: no toolkit call
    edmiSetCallLog(sdaiFALSE);
}

TEST_F(EdmSessionTest, FailedModelCreationLeavesNothingOpen) {
    EdmSession session;
    // The unknown schema makes the call fail late, with the database already open. The session id,
    // current model and open flag must all be reset, and the same session object must remain
    // usable.
    EXPECT_FALSE(session.OpenOrCreateDatabase(record_, kEdmSchemaFileName, "NO_SUCH_SCHEMA", false));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(session.GetSessionId(), 0u);
    EXPECT_EQ(EdmGetCurrentModel(), 0u);
    EXPECT_FALSE(EdmDatabaseOpen);
    // Another open works: the database was closed.
    EXPECT_TRUE(OpenOrCreate(session));
}

TEST_F(EdmSessionTest, DatabaseVersionNeedsAnExistingDatabase) {
    EdmSession session;
    int32_t toolkit = 0, version = 0;
    EXPECT_FALSE(session.GetDatabaseVersion(record_, &toolkit, &version)); // folder made, but no database yet
    // The first call met a folder without a database; removing the folder tests the other case.
    // The open that follows must therefore also work when the folder is gone.
    fs::remove_all(fs::path(record_.databaseFolder) / record_.databaseName);
    EXPECT_FALSE(session.GetDatabaseVersion(record_, &toolkit, &version));
    ASSERT_TRUE(OpenOrCreate(session));
    session.Close();
    // Drops the lines logged so far.
    TakeLog();
    EXPECT_TRUE(session.GetDatabaseVersion(record_, &toolkit, &version));
    EXPECT_EQ(version, kEdmRequiredDatabaseVersion);
    EXPECT_NE(toolkit, 0);
}

TEST_F(EdmSessionTest, StepFileRoundTripWithHeader) {
    fs::path file = root_ / "out.ifc";
    {
        EdmSession session;
        ASSERT_TRUE(OpenOrCreate(session));
        MakePlacement();
        // The write opens the database by itself from the record, so the session is closed first.
        // Afterwards the database must be closed again and the repository id back at 0.
        session.Close();
        StepHeaderInfo header{};
        header.description1 = "ViewDefinition [CoordinationView]";
        header.author = "A. Author";
        header.organisation = "Org";
        header.authorisation = "none";
        // Fields the write fixes whatever the caller says.
        header.implementationLevel = "9;9";
        header.preprocessorVersion = "other";
        header.originatingSystem = "other";
        header.schemaIdentifier = "IFC4";
        ASSERT_TRUE(session.WriteStepFile(record_, file.c_str(), &header));
        EXPECT_FALSE(EdmDatabaseOpen);
        EXPECT_EQ(session.GetRepositoryId(), 0u);
    }
    EXPECT_TRUE(test_support::PassesIfcChecker(file));
    std::string text = ReadFile(file);
    // With description2 left null the list has one entry, and the level is 2;1 although the caller
    // gave 9;9.
    EXPECT_NE(text.find("FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');"), std::string::npos)
        << text;
    // The two values given as "other" are replaced, while the caller's authorisation "none" passes
    // through.
    EXPECT_NE(text.find("'PreProc - EDM 4.5.0033','Windows System','none');"), std::string::npos) << text;
    EXPECT_NE(text.find("FILE_SCHEMA(('IFC2X2_FINAL'));"), std::string::npos);
    // The header's name was left null; the file takes the database name instead.
    EXPECT_NE(text.find(std::string("FILE_NAME('") + record_.databaseName + "'"), std::string::npos);

    // Import: open-or-create, close, read, open the model.
    strcpy(record_.modelName, "Imported");
    EdmSession session;
    // True turns on the reporting of file numbers, which the comparison at the end of this test
    // needs. With it off, EdmGetStepId answers the instance id.
    ASSERT_TRUE(OpenOrCreate(session, true));
    session.Close();
    StepHeaderInfo read{};
    // Starts non-null so that the null expected below proves that the read overwrites the field.
    read.reserved = "x";
    ASSERT_TRUE(session.ReadStepFile(record_, file.c_str(), &read));
    EXPECT_EQ(read.reserved, nullptr);
    EXPECT_STREQ(read.description1, "ViewDefinition [CoordinationView]");
    EXPECT_EQ(read.description2, nullptr);
    EXPECT_STREQ(read.implementationLevel, "2;1");
    EXPECT_STREQ(read.name, record_.databaseName);
    ASSERT_NE(read.timeStamp, nullptr);
    // The form YYYY-MM-DDThh:mm:ss has 19 characters: 14 digits and 5 separators.
    EXPECT_EQ(strlen(read.timeStamp), 19u);
    EXPECT_STREQ(read.author, "A. Author");
    EXPECT_STREQ(read.organisation, "Org");
    EXPECT_STREQ(read.preprocessorVersion, "PreProc - EDM 4.5.0033");
    EXPECT_STREQ(read.originatingSystem, "Windows System");
    EXPECT_STREQ(read.authorisation, "none");
    EXPECT_STREQ(read.schemaIdentifier, "IFC2X2_FINAL");
    ASSERT_TRUE(session.OpenModel(record_));
    EXPECT_EQ(CountOf("IFCCARTESIANPOINT"), 1);
    EXPECT_EQ(CountOf("IFCDIRECTION"), 1);
    // Read instances report their numbers in the file.
    SdaiAggr points = EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"));
    SdaiIterator it = EdmCreateIterator(points);
    EdmBeginning(it);
    // The iterator starts before the first member, so one move is needed before an instance can be
    // fetched.
    ASSERT_TRUE(EdmMoveNext(it));
    SdaiInstance point = 0;
    EdmGetIteratorInstance(it, &point);
    EdmDeleteIterator(&it);
    // For a step number of 12 this looks for "#12=IFCCARTESIANPOINT"; the leading # and the = make
    // the whole number match.
    EXPECT_NE(text.find("#" + std::to_string(EdmGetStepId(point)) + "=IFCCARTESIANPOINT"), std::string::npos);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmSessionTest, StepWriteOptionsAndHeaderModelReplacement) {
    EdmSession session;
    ASSERT_TRUE(OpenOrCreate(session));
    MakePlacement();
    session.Close();
    StepHeaderInfo header{};
    header.description1 = "first";
    header.description2 = "second";
    ASSERT_TRUE(session.WriteStepFile(record_, (root_ / "a.ifc").c_str(), &header));
    EXPECT_STREQ(session.GetHeaderModelName(), "IfcModel1_HDR");
    // Only description1 changes, so the second file must show "again" beside the old "second". A
    // header model left over from the first write would still give "first".
    header.description1 = "again";
    record_.keepInstanceNumbers = 1;
    ASSERT_TRUE(session.WriteStepFile(record_, (root_ / "b.ifc").c_str(), &header));
    std::string b = ReadFile(root_ / "b.ifc");
    EXPECT_NE(b.find("FILE_DESCRIPTION(('again','second'),'2;1');"), std::string::npos) << b;
    EXPECT_TRUE(test_support::PassesIfcChecker(root_ / "b.ifc"));

    EXPECT_TRUE(test_support::PassesIfcChecker(root_ / "a.ifc"));
    // A null header record: the file is still written, with the toolkit's own header.
    ASSERT_TRUE(session.WriteStepFile(record_, (root_ / "c.ifc").c_str(), nullptr));
    EXPECT_TRUE(test_support::PassesIfcChecker(root_ / "c.ifc"));
    // A read with a null header record still reads the file.
    EdmParameters other = record_;
    // No model of this name was created beforehand, so the read has to make it for the open below
    // to succeed.
    strcpy(other.modelName, "ReadBack");
    ASSERT_TRUE(session.ReadStepFile(other, (root_ / "c.ifc").c_str(), nullptr));
    ASSERT_TRUE(session.OpenModel(other));
    EXPECT_EQ(CountOf("IFCDIRECTION"), 1);
    session.Close();
    EXPECT_FALSE(session.ReadHeaderModel(record_.repositoryName, record_.modelName, nullptr));
    // A missing database folder: false before any toolkit call.
    EdmParameters missing = record_;
    strcpy(missing.databaseName, "Elsewhere");
    EXPECT_FALSE(session.WriteStepFile(missing, (root_ / "d.ifc").c_str(), &header));
    EXPECT_FALSE(fs::exists(root_ / "d.ifc"));
    // Covers the whole test: neither the null headers nor the missing folder may leave a log line.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmSessionTest, IfcXmlRoundTrip) {
    fs::path file = root_ / "out.ifcxml";
    EdmSession session;
    ASSERT_TRUE(OpenOrCreate(session));
    MakePlacement();
    session.Close();
    StepHeaderInfo header{};
    header.description1 = "xml";
    ASSERT_TRUE(session.WriteStepFile(record_, (root_ / "first.ifc").c_str(), &header)); // makes the header model
    EXPECT_TRUE(test_support::PassesIfcChecker(root_ / "first.ifc"));
    ASSERT_TRUE(session.WriteXmlFile(record_, file.c_str(), kXmlConfiguration));
    std::string xml = ReadFile(file);
    EXPECT_NE(xml.find("http://www.iai-tech.org/ifcXML/IFC2x2/FINAL"), std::string::npos);
    EXPECT_NE(xml.find("ifc2x2_final.xsd"), std::string::npos);
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(file));
    // The log is empty only because the STEP write above made the header model; without one the
    // ifcXML write logs an error.
    EXPECT_EQ(TakeLog(), "");

    // A second write finds the configuration and does not create it again.
    edmiSetCallLog(sdaiTRUE);
    ASSERT_TRUE(session.WriteXmlFile(record_, (root_ / "again.ifcxml").c_str(), kXmlConfiguration));
    bool created = false;
    for (int32_t i = 0; i < edmiGetCallLogCount(); ++i)
        created = created || std::string(edmiGetCallLogEntry(i)) == "edmiCreateXMLConfiguration";
    edmiSetCallLog(sdaiFALSE);
    EXPECT_FALSE(created);
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(root_ / "again.ifcxml"));

    strcpy(record_.modelName, "FromXml");
    ASSERT_TRUE(session.ReadXmlFile(record_, file.c_str(), nullptr));
    ASSERT_TRUE(session.OpenModel(record_));
    EXPECT_EQ(CountOf("IFCAXIS2PLACEMENT3D"), 1);
    EXPECT_EQ(CountOf("IFCCARTESIANPOINT"), 1);
    session.Close();
    // Back to STEP: the model read from ifcXML is still valid IFC.
    ASSERT_TRUE(session.WriteStepFile(record_, (root_ / "fromxml.ifc").c_str(), nullptr));
    EXPECT_TRUE(test_support::PassesIfcChecker(root_ / "fromxml.ifc"));

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(root_ / "bad.ifcxml") << "<not xml";
    EXPECT_FALSE(session.ReadXmlFile(record_, (root_ / "bad.ifcxml").c_str(), nullptr));
    EXPECT_NE(TakeLog().find("-- EDMIReadXMLDocument"), std::string::npos);
}

TEST_F(EdmSessionTest, IfcXmlWriteOfModelWithoutHeaderModelLogsOnce) {
    EdmSession session;
    ASSERT_TRUE(OpenOrCreate(session));
    MakePlacement();
    session.Close();
    // No STEP write came before, so there is no header model to open. That costs one log line, but
    // the write still succeeds and the file must validate.
    ASSERT_TRUE(session.WriteXmlFile(record_, (root_ / "x.ifcxml").c_str(), kXmlConfiguration));
    std::string log = TakeLog();
    EXPECT_NE(log.find("-- SDAIOpenModelBN"), std::string::npos) << log;
    // Searches again from one character after the first "Error"; finding nothing means there is a
    // single error. The check above ensures that there is at least one.
    EXPECT_EQ(log.find("Error", log.find("Error") + 1), std::string::npos) << log;
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(root_ / "x.ifcxml"));
}

} // namespace

