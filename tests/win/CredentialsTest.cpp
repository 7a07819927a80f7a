// The per-user credential store: round trips, owner-only permissions, and files that must not be trusted.
#include "win/Credentials.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the credential store against a real folder on disk, a new one for each test, and checks
// both what the store answers and what its file holds. SetUp points the store at a path that does
// not exist yet; a test then lets its first store call create the folder, or builds it by hand
// with an unsuitable file inside. The folder setting outlives a test, so TearDown clears it before
// deleting the files.
class CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array,
        // and root_ can be taken from it only after the call.
        char pattern[] = "/tmp/credtestXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "store";
        win::SetCredentialFolder(folder_);
    }
    void TearDown() override {
        win::SetCredentialFolder(std::nullopt);
        fs::remove_all(root_);
    }
    std::string FileText() {
        // Reads the file directly instead of through the store, so a test can compare contents the
        // store refuses to load. A missing file gives an empty string.
        std::ifstream in(folder_ / "credentials", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path root_, folder_;
};

TEST_F(CredentialsTest, StoresReplacesAndDeletesSecretsOfAnyBytes) {
    EXPECT_FALSE(win::LoadCredential("db").has_value());
    // The explicit length 13 keeps the zero byte and the two characters after it; built from the
    // literal alone, the string would end after "word" with 10 characters.
    const std::string odd("pa ss\nword\0x\xff", 13);
    ASSERT_TRUE(win::StoreCredential("db", odd));
    ASSERT_TRUE(win::StoreCredential("server key\nwith line", "s2"));
    EXPECT_EQ(win::LoadCredential("db"), odd);
    EXPECT_EQ(win::LoadCredential("server key\nwith line"), "s2");
    ASSERT_TRUE(win::StoreCredential("db", "new"));
    EXPECT_EQ(win::LoadCredential("db"), "new");
    EXPECT_TRUE(win::DeleteCredential("db"));
    EXPECT_FALSE(win::LoadCredential("db").has_value());
    EXPECT_EQ(win::LoadCredential("server key\nwith line"), "s2");
    // Deleting a name that was never stored counts as success, while storing under an empty name
    // is refused.
    EXPECT_TRUE(win::DeleteCredential("never there"));
    EXPECT_FALSE(win::StoreCredential("", "x"));
    // The secret is not in the file in plain text form.
    EXPECT_EQ(FileText().find("s2 "), std::string::npos);
}

TEST_F(CredentialsTest, FileAndFolderAreOwnerOnly) {
    ASSERT_TRUE(win::StoreCredential("k", "v"));
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / "credentials").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No temporary files are left behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(folder_))
        (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(CredentialsTest, FileReadableByOthersIsNotTrustedNorOverwritten) {
    ASSERT_TRUE(win::StoreCredential("k", "v"));
    ::chmod((folder_ / "credentials").c_str(), 0644);
    EXPECT_FALSE(win::LoadCredential("k").has_value());
    EXPECT_FALSE(win::StoreCredential("k2", "v2"));
    ::chmod((folder_ / "credentials").c_str(), 0600);
    EXPECT_EQ(win::LoadCredential("k"), "v");
    // The refused store left no trace: once the mode is 0600 again, the old entry loads and the
    // new one is absent.
    EXPECT_FALSE(win::LoadCredential("k2").has_value());
}

TEST_F(CredentialsTest, DamagedFileIsRefusedAndKept) {
    fs::create_directories(folder_);
    {
        // The inner scope closes the stream, so the text is on disk before the store looks at the
        // file.
        std::ofstream out(folder_ / "credentials");
        out << "something else\n";
    }
    ::chmod((folder_ / "credentials").c_str(), 0600);
    EXPECT_FALSE(win::LoadCredential("k").has_value());
    EXPECT_FALSE(win::StoreCredential("k", "v"));
    EXPECT_EQ(FileText(), "something else\n");
}

TEST_F(CredentialsTest, SymbolicLinkInPlaceOfTheFileIsRefused) {
    fs::create_directories(folder_);
    std::ofstream(root_ / "elsewhere") << "ifc2x2-credentials 1\n";
    fs::create_symlink(root_ / "elsewhere", folder_ / "credentials");
    EXPECT_FALSE(win::LoadCredential("k").has_value());
    EXPECT_FALSE(win::StoreCredential("k", "v"));
}

// The folder is checked like the file: a link in its place, a folder others may write into and a folder of
// another user are all refused, and their contents are left as they are.
TEST_F(CredentialsTest, AFolderThatCannotBeTrustedIsRefused) {
    ASSERT_TRUE(win::StoreCredential("k", "v"));
    const std::string stored = FileText();
    struct Case {
        const char* what;
        // Runs inside the loop, not when the table is built, so each change to the folder is made
        // only for its own case and undone before the next.
        std::function<fs::path()> make; // answers the folder to use
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to the folder",
         [&] {
             fs::path link = root_ / "link";
             fs::create_symlink(folder_, link);
             return link;
         },
         false},
        {"a folder others may write into",
         [&] {
             // Adds one bit to the mode the store gave the folder, 0700 becoming 0702.
             fs::permissions(folder_, fs::perms::others_write, fs::perm_options::add);
             return folder_;
         },
         false},
        {"a folder of another user",
         [&] {
             EXPECT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
             return folder_;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The skip comes before make(), so without root the chown is never tried.
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        fs::path folder = c.make();
        win::SetCredentialFolder(folder);
        EXPECT_FALSE(win::LoadCredential("k").has_value());
        EXPECT_FALSE(win::StoreCredential("k", "other"));
        EXPECT_FALSE(win::DeleteCredential("k"));
        // Restore a trusted folder before the next case; what it holds is unchanged.
        EXPECT_EQ(::chown(folder_.c_str(), ::geteuid(), ::getegid()), 0);
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
        win::SetCredentialFolder(folder_);
        // Compares the whole file, which shows that the refused store and the refused delete both
        // left it alone.
        EXPECT_EQ(FileText(), stored);
        EXPECT_EQ(win::LoadCredential("k"), "v");
    }
}

} // namespace
