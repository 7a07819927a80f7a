// The connection record's file and defaults.
#include "edm/EdmParamsFile.h"

#include "edm/EdmFolders.h"
#include "edm/EdmSession.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "shell/FailedWrites.h"
#include "win/Credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultDatabaseName = "IfcDatabase";
constexpr const char* kDefaultPasswordKey = "edm-default-database-password";
constexpr int kGeneratedPasswordBytes = 18;

// Replaces a file by a complete new one: written into a private temporary file beside it (created
// exclusively under an unpredictable name, so nothing planted there is followed), then renamed over it. A
// target that exists and is no regular file is left alone.
// Replaces path by the bytes through a new file renamed over it; false with errno telling why.
bool ReplaceFile(const fs::path& path, const void* data, size_t size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    int reason = 0;
    while (!reason && done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            reason = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    if (::close(fd) != 0 && !reason)
        reason = errno;
    if (!reason && ::rename(name.data(), path.c_str()) != 0)
        reason = errno;
    if (reason) {
        ::unlink(name.data());
        errno = reason;
        return false;
    }
    return true;
}

template <size_t N>
bool SetField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    if (text.size() >= N)
        return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

bool WriteImage(const EdmParameters& record) {
    fs::path path = EdmParamsFilePath();
    if (path.empty() || !EdmCreateFolder(path.parent_path()))
        return false;
    unsigned char image[kEdmParametersSize];
    EdmToStoredImage(record, image);
    return ReplaceFile(path, image, sizeof(image));
}

std::string MakePassword() {
    std::random_device device; // the system's entropy source
    static const char digits[] = "0123456789abcdef";
    std::string password;
    for (int i = 0; i < kGeneratedPasswordBytes; ++i) {
        unsigned byte = device() & 0xff;
        password.push_back(digits[byte >> 4]);
        password.push_back(digits[byte & 15]);
    }
    return password;
}

} // namespace

fs::path EdmParamsFilePath() {
    fs::path folder = EdmPreferencesFolder();
    return folder.empty() ? folder : folder / kEdmParamsFileName;
}

bool ReadEdmParams(EdmParameters& record) {
    fs::path path = EdmParamsFilePath();
    if (path.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != uintmax_t(kEdmParametersSize) || ec)
        return false;
    unsigned char image[kEdmParametersSize];
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(image), sizeof(image)) || in.peek() != EOF)
            return false;
    }
    EdmParameters read;
    if (!EdmFromStoredImage(image, read))
        return false;
    const bool clearPasswords = read.databasePassword[0] || read.serverPassword[0];
    EdmFillPasswordsFromStore(read);
    if (!read.databaseFolder[0] || !read.databaseName[0] || !read.databasePassword[0] || !read.repositoryName[0] ||
        !read.modelName[0])
        return false;
    // An older file with a password in the clear: the password moves to the store, and only once it is kept
    // there the file is rewritten without it.
    if (clearPasswords && EdmStorePasswords(read))
        WriteImage(read);
    std::memcpy(&record, &read, sizeof(record));
    return true;
}

bool WriteEdmParams(const EdmParameters& record) {
    if (!EdmStorePasswords(record))
        return false;
    return WriteImage(record);
}

bool ClearEdmParamsFile() {
    fs::path path = EdmParamsFilePath();
    if (path.empty() || !EdmCreateFolder(path.parent_path()))
        return false;
    return ReplaceFile(path, "", 0);
}

std::string EdmDefaultDatabaseName() {
    if (const char* name = std::getenv("IFC2X2_EDM_DATABASE"); name && *name)
        return name;
    return kDefaultDatabaseName;
}

std::string EdmDefaultDatabasePassword() {
    if (auto password = win::LoadCredential(kDefaultPasswordKey); password && !password->empty())
        return *password;
    std::string password = MakePassword();
    if (!win::StoreCredential(kDefaultPasswordKey, password))
        return {}; // a password that cannot be kept would lock the database after this run
    return password;
}

namespace {

// Whether SetDefaultEdmParams has said why the local database cannot be used (once a process).
bool& SetupFailureSaid() {
    static bool said = false;
    return said;
}

// Says once a process why the local database cannot be used.
void SaySetupFailure(const std::string& line) {
    if (!SetupFailureSaid())
        gMessageLog.AppendFormat("Error:   %s\n", line.c_str());
    SetupFailureSaid() = true;
}

} // namespace

bool EdmSetupFailureSaid() { return SetupFailureSaid(); }

bool SetDefaultEdmParams(EdmParameters& record) {
    std::memset(&record, 0, sizeof(record));
    fs::path dataFolder = EdmAddOnDataFolder();
    if (dataFolder.empty()) {
        SaySetupFailure("the host has no add-on data folder: the folder AddOnData of its home cannot be made there; "
                        "make the home a writable folder.");
        return false;
    }
    // The database and its schema are made and used under the data folder's lock: two runs started together
    // would otherwise create them at once, and leave them half made.
    std::string lockError;
    if (!EdmLockDataFolder(dataFolder, lockError)) {
        SaySetupFailure(lockError + ".");
        return false;
    }
    fs::path databaseFolder = dataFolder / kEdmDatabaseFolderName;
    std::string name = EdmDefaultDatabaseName();
    const std::optional<std::string> stored = win::LoadCredential(kDefaultPasswordKey);
    std::string password = EdmDefaultDatabasePassword();
    if (password.empty()) {
        const fs::path file = win::CredentialFolder() / "credentials";
        SaySetupFailure("the credentials file " + file.string() +
                        " cannot be read or replaced; remove it (the local database is then made anew).");
        return false;
    }
    if (!SetField(record.databaseFolder, databaseFolder.string()) || !SetField(record.databaseName, name) ||
        !SetField(record.databasePassword, password))
        return false;
    SetField(record.repositoryName, kDefaultRepositoryName);
    SetField(record.modelName, kDefaultModelName);
    // The name from the setting must stay one folder inside "EDMDB".
    CXString databasePath = EdmDatabasePath(record);
    if (!databasePath.IsEmpty() && (!stored || stored->empty()) && EdmFolderExists(databasePath.GetText())) {
        // The password of a database made earlier is lost (the credentials were emptied or replaced): nothing
        // opens it again, so it is made anew with the new password.
        std::error_code ec;
        fs::remove_all(databasePath.GetText(), ec);
        gMessageLog.AppendFormat("Warning: the local database %s was made with a password the credentials file no "
                                 "longer holds; it is made anew.\n",
                                 databasePath.GetText());
    }
    if (databasePath.IsEmpty())
        return false;
    if (!EdmCreateFolder(databasePath.GetText())) {
        const int reason = errno;
        SaySetupFailure(std::string("the local database folder ") + databasePath.GetText() + " cannot be made (" +
                        std::strerror(reason) + "); make room in the home or make it writable.");
        return false;
    }
    IFCXString schema;
    schema.AppendDataResource(kIfcSchemaResource);
    const fs::path schemaFile = databaseFolder / kEdmSchemaFileName;
    if (!schema.IsEmpty() && !ReplaceFile(schemaFile, schema.GetText(), size_t(schema.GetLength()))) {
        // The copy of an earlier run, whole, serves as well (the text is the add-on's own); anything else would
        // be compiled cut short.
        const int reason = errno;
        std::error_code ec;
        if (fs::file_size(schemaFile, ec) != size_t(schema.GetLength()) || ec) {
            shell::NoteFailedWrite(std::string("the schema file ") + kEdmSchemaFileName, databaseFolder, reason);
            SaySetupFailure(std::string("the schema file ") + kEdmSchemaFileName + " could not be written in " +
                            databaseFolder.string() + " (" + std::strerror(reason) +
                            "); make room in the home or make it writable.");
            return false;
        }
    }
    return true;
}
