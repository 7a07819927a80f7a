// The connection record: its 2,312-byte file, the password rule with the credential store, the defaults, and the
// version check with the safe removal of an incompatible database.
#include "EdmFixture.h"

#include "edm/EdmDatabaseCheck.h"
#include "edm/EdmSession.h"
#include "edmkit/sdai.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so tests that look for text that must be
// absent check the size first.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream does not create folders, so the parent is made first. Old content is replaced, and
// the temporary stream closes at the end of the statement, so the next line already sees the
// bytes.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A record image as a file stored before passwords moved to the credential store.
std::string OldImage(const EdmParameters& record) {
    // The file has the record's own memory layout, so a raw copy of the struct serves as a file.
    // Unlike WriteEdmParams, it keeps both passwords in it.
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof(record));
    return bytes;
}

class EdmParamsTest : public EdmFixture {
protected:
    // Init zeroes the record first, so the bytes behind each copied text are zero and whole
    // records can be compared with memcmp. Both passwords contain "secret", so one search finds
    // either of them.
    EdmParameters Filled() {
        EdmParameters r;
        r.Init();
        std::strcpy(r.databaseFolder, (root_ / "data" / "EDMDB").c_str());
        std::strcpy(r.databaseName, "Db1");
        std::strcpy(r.databasePassword, "db-secret");
        std::strcpy(r.serverField1, "user");
        std::strcpy(r.serverField6, "127.0.0.1");
        std::strcpy(r.serverField10, "4711");
        std::strcpy(r.communicationType, "TCP");
        std::strcpy(r.serverPassword, "server-secret");
        std::strcpy(r.repositoryName, "IfcRep1");
        std::strcpy(r.modelName, "IfcModel1");
        r.keepInstanceNumbers = 1;
        return r;
    }
};

TEST_F(EdmParamsTest, InitZeroFillsAndSetsTheVersion) {
    EdmParameters r;
    // A non-zero pattern first, so that a byte Init leaves alone shows up in the loop below.
    std::memset(&r, 0xAB, sizeof(r));
    EXPECT_EQ(&r.Init(), &r);
    EXPECT_EQ(r.version, 1002);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);
    // The version fills the first four bytes, so the zero check starts behind it.
    for (size_t i = 4; i < sizeof(r); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(EdmParamsTest, WrittenFileHoldsNoPasswordAndReadsBackWithThem) {
    EdmParameters r = Filled();
    ASSERT_TRUE(WriteEdmParams(r));
    std::string bytes = FileBytes(EdmParamsFilePath());
    ASSERT_EQ(bytes.size(), 2312u);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    // 0x03EA is 3 * 256 + 234 = 1002. The explicit length 4 keeps the two zero bytes, which would
    // otherwise end the text.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xEA\x03\0\0", 4)); // 1002, little-endian
    EXPECT_EQ(bytes[2308], 1);

    EdmParameters read;
    read.Init();
    ASSERT_TRUE(ReadEdmParams(read));
    // Every byte is compared, so this also proves that both passwords came back from the
    // credential store, since the file does not hold them.
    EXPECT_EQ(std::memcmp(&read, &r, sizeof(r)), 0);
    // The passwords never reach the report log either.
    EXPECT_EQ(TakeLog().find("secret"), std::string::npos);
}

TEST_F(EdmParamsTest, OldFileWithPasswordsInTheClearIsReadAndRewrittenWithoutThem) {
    EdmParameters r = Filled();
    r.version = 0; // stored before versions were written: not examined
    WriteBytes(EdmParamsFilePath(), OldImage(r));
    EdmParameters read;
    read.Init();
    // Reading does the move itself: the passwords go to the caller and into the store, and the
    // file is then written again without them. The checks below follow each of these results.
    ASSERT_TRUE(ReadEdmParams(read));
    EXPECT_STREQ(read.databasePassword, "db-secret");
    EXPECT_STREQ(read.serverPassword, "server-secret");
    EXPECT_EQ(read.version, 0);
    std::string bytes = FileBytes(EdmParamsFilePath());
    ASSERT_EQ(bytes.size(), 2312u);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_EQ(win::LoadCredential(EdmDatabaseCredentialKey(r)), "db-secret");
    EXPECT_EQ(win::LoadCredential(EdmServerCredentialKey(r)), "server-secret");
}

TEST_F(EdmParamsTest, OldFileKeepsItsPasswordWhenTheStoreCannotTakeIt) {
    EdmParameters r = Filled();
    std::string image = OldImage(r);
    WriteBytes(EdmParamsFilePath(), image);
    fs::create_directories(root_ / "credentials");
    // The store's file exists but has content the store cannot use, so saving a password fails
    // while the record file itself stays readable.
    WriteBytes(root_ / "credentials" / "credentials", "not a store\n"); // an unusable store
    fs::permissions(root_ / "credentials" / "credentials", fs::perms::owner_read | fs::perms::owner_write);
    EdmParameters read;
    read.Init();
    ASSERT_TRUE(ReadEdmParams(read));
    EXPECT_STREQ(read.databasePassword, "db-secret");
    EXPECT_EQ(FileBytes(EdmParamsFilePath()), image); // not rewritten: the password would be lost
}

TEST_F(EdmParamsTest, RecordsThatAreNotAcceptedLeaveTheCallersRecord) {
    EdmParameters r = Filled();
    ASSERT_TRUE(WriteEdmParams(r));
    std::string good = FileBytes(EdmParamsFilePath());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // One byte too few and one too many: only exactly 2312 bytes are a record.
    std::vector<Case> cases = {{"2311 bytes", good.substr(0, 2311)}, {"2313 bytes", good + '\0'}, {"empty", ""}};
    std::string noModel = good;
    std::memset(noModel.data() + offsetof(EdmParameters, modelName), 0, 128);
    cases.push_back({"empty model name", noModel});
    std::string unterminated = good;
    // All 128 bytes become 'R' with no terminator, so a reader that trusted the text would run on
    // into the next field.
    std::memset(unterminated.data() + offsetof(EdmParameters, repositoryName), 'R', 128);
    cases.push_back({"unterminated repository", unterminated});
    for (const Case& c : cases) {
        WriteBytes(EdmParamsFilePath(), c.bytes);
        EdmParameters read;
        read.Init();
        // A marker in the caller's record: a refused file must not overwrite it, not even in part.
        std::strcpy(read.modelName, "mine");
        EXPECT_FALSE(ReadEdmParams(read)) << c.what;
        EXPECT_STREQ(read.modelName, "mine") << c.what;
    }
    // A database password from neither the file nor the store.
    win::DeleteCredential(EdmDatabaseCredentialKey(r));
    // The last case left a damaged file. With the good one back, the deleted credential is the
    // only reason left for the read to fail.
    WriteBytes(EdmParamsFilePath(), good);
    EdmParameters read;
    EXPECT_FALSE(ReadEdmParams(read));
}

TEST_F(EdmParamsTest, ClearEmptiesTheFile) {
    ASSERT_TRUE(WriteEdmParams(Filled()));
    ASSERT_TRUE(ClearEdmParamsFile());
    // Clearing keeps the file at zero bytes; file_size would throw if it were gone. An empty file
    // then reads as no record.
    EXPECT_EQ(fs::file_size(EdmParamsFilePath()), 0u);
    EdmParameters read;
    EXPECT_FALSE(ReadEdmParams(read));
}

TEST_F(EdmParamsTest, DefaultsNeedNoBuiltInPassword) {
    EdmParameters r = DefaultRecord();
    // Init set 1002 in DefaultRecord, so the 0 comes from SetDefaultEdmParams.
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(fs::path(r.databaseFolder), root_ / "data" / "EDMDB");
    EXPECT_STREQ(r.repositoryName, "IfcRep1");
    EXPECT_STREQ(r.modelName, "IfcModel1");
    EXPECT_GE(std::strlen(r.databasePassword), 16u);
    // Setting the defaults already creates the database's folder and puts the schema file beside
    // it, before a session opens anything.
    EXPECT_TRUE(fs::is_directory(fs::path(r.databaseFolder) / r.databaseName));
    std::string schema = FileBytes(fs::path(r.databaseFolder) / "Ifc2x2_final.exp");
    EXPECT_NE(schema.find("SCHEMA IFC2X2_FINAL;"), std::string::npos);
    // The same password the next time: it is kept in the store, not made up again.
    EdmParameters again = DefaultRecord();
    EXPECT_STREQ(again.databasePassword, r.databasePassword);

    // The database name is a setting too, but it must stay one folder inside "EDMDB".
    ::setenv("IFC2X2_EDM_DATABASE", "../Escaped", 1);
    // Joined to the folder this would be EDMDB/../Escaped, that is data/Escaped, which is why that
    // path is checked below.
    EdmParameters escaped;
    EXPECT_FALSE(SetDefaultEdmParams(escaped));
    ::unsetenv("IFC2X2_EDM_DATABASE");
    EXPECT_FALSE(fs::exists(root_ / "data" / "Escaped"));
}

TEST_F(EdmParamsTest, IncompatibleDatabaseIsDeletedOnlyWhenTheUserSaysSo) {
    EdmParameters r = DefaultRecord();
    {
        EdmSession session;
        // The version must be changed before the database is created, as it is stamped with the
        // one then in force. The required version is set again afterwards, so that the check finds
        // 5000 against 5100.
        edmiSetDatabaseVersion(5000);
        ASSERT_TRUE(session.OpenOrCreateDatabase(r, kEdmSchemaFileName, kIfcSchemaName, false));
        edmiSetDatabaseVersion(kEdmRequiredDatabaseVersion);
    }
    fs::path database = fs::path(r.databaseFolder) / r.databaseName;
    // Static, because the answer is a plain function pointer and its lambda can capture nothing.
    static std::string asked;
    AnswerQuestionsWith([](const char* q) {
        asked = q;
        return false;
    });
    // A "no" fails the check and leaves the database; the "yes" below deletes it and lets the
    // check pass.
    EXPECT_FALSE(EdmCheckDatabaseVersion(r));
    EXPECT_NE(asked.find("Current:5000 - requested:5100"), std::string::npos) << asked;
    EXPECT_TRUE(fs::exists(database));
    AnswerQuestionsWith([](const char*) { return true; });
    EXPECT_TRUE(EdmCheckDatabaseVersion(r));
    EXPECT_FALSE(fs::exists(database));
    // Now there is none: the check passes without a question, and open-or-create makes a new one.
    AnswerQuestionsWith([](const char*) -> bool { throw 1; });
    // The answer function now throws, so a question asked here would fail the test.
    EXPECT_TRUE(EdmCheckDatabaseVersion(r));
    EdmSession session;
    EXPECT_TRUE(session.OpenOrCreateDatabase(r, kEdmSchemaFileName, kIfcSchemaName, false));
}

// Each refused case differs from the valid record only in folder or name. The valid record is
// deleted last, which shows that the refusals come from those values and not from a deletion that
// never works.
TEST_F(EdmParamsTest, DeletionRefusesNamesAndFoldersOutsideTheDataFolder) {
    EdmParameters r = DefaultRecord();
    {
        EdmSession session;
        ASSERT_TRUE(session.OpenOrCreateDatabase(r, kEdmSchemaFileName, kIfcSchemaName, false));
    }
    fs::create_directories(root_ / "outside" / "Db");
    fs::create_directories(root_ / "data" / "EDMDB" / "NotADatabase");
    // The link's name is a plain one inside EDMDB, so only resolving it reveals that it leads
    // outside.
    fs::create_symlink(root_ / "outside" / "Db", root_ / "data" / "EDMDB" / "Link");
    struct Case {
        const char* what;
        std::string folder, name;
    };
    const std::string edmdb = (root_ / "data" / "EDMDB").string();
    // "separator" leads back to EDMDB itself, and "escaping folder" climbs from data/EDMDB to the
    // root and names its "outside" folder. "data folder itself" would take EDMDB with all its
    // databases and the schema file.
    std::vector<Case> cases = {
        {"empty name", edmdb, ""},
        {"dot dot", edmdb, ".."},
        {"separator", edmdb, "../EDMDB"},
        {"relative folder", "data/EDMDB", r.databaseName},
        {"outside", (root_ / "outside").string(), "Db"},
        {"escaping folder", edmdb + "/../..", "outside"},
        {"link to outside", edmdb, "Link"},
        {"not a database", edmdb, "NotADatabase"},
        {"data folder itself", (root_ / "data").string(), "EDMDB"},
    };
    for (const Case& c : cases) {
        EdmParameters bad = r;
        // Cleared first, so that no tail of the longer valid text stays behind a shorter one.
        std::memset(bad.databaseFolder, 0, sizeof(bad.databaseFolder));
        std::memset(bad.databaseName, 0, sizeof(bad.databaseName));
        std::strcpy(bad.databaseFolder, c.folder.c_str());
        std::strcpy(bad.databaseName, c.name.c_str());
        EXPECT_FALSE(DeleteEdmDatabaseFolder(bad)) << c.what;
    }
    EXPECT_TRUE(fs::exists(root_ / "outside" / "Db"));
    EXPECT_TRUE(fs::exists(root_ / "data" / "EDMDB" / "NotADatabase"));
    EXPECT_TRUE(fs::exists(root_ / "data" / "EDMDB" / "Ifc2x2_final.exp"));
    EXPECT_TRUE(DeleteEdmDatabaseFolder(r));
    EXPECT_FALSE(fs::exists(fs::path(r.databaseFolder) / r.databaseName));
    // Deletion takes the one database folder only; the schema file beside it stays.
    EXPECT_TRUE(fs::exists(root_ / "data" / "EDMDB" / "Ifc2x2_final.exp"));
}

} // namespace

namespace {

TEST_F(EdmParamsTest, FoldersAreTheHostsLocationsWithTheMakerFolder) {
    // Drops the folders SetUp had set, so that the host's own locations are asked for.
    SetEdmAddOnDataFolder(std::nullopt);
    SetEdmPreferencesFolder(std::nullopt);
    EXPECT_TRUE(EdmAddOnDataFolder().empty()); // a host without a root has no locations
    hosted_->Host().Files().SetRoot(root_ / "host");
    fs::path data = EdmAddOnDataFolder();
    fs::path prefs = EdmPreferencesFolder();
    EXPECT_EQ(data.filename(), "Halvorsten");
    EXPECT_EQ(prefs.filename(), "Halvorsten");
    EXPECT_NE(data, prefs);
    // rfind from position 0 can match only at the start, so this tests that the path begins with
    // the host's root.
    EXPECT_EQ(data.string().rfind((root_ / "host").string(), 0), 0u);
    EdmParameters r;
    ASSERT_TRUE(SetDefaultEdmParams(r));
    EXPECT_EQ(fs::path(r.databaseFolder), data / "EDMDB");
    EXPECT_EQ(EdmParamsFilePath(), prefs / "edmParam.dat");
}

} // namespace
