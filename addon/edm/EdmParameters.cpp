// The connection record: initialisation, stored image, and the password rule.
#include "edm/EdmParameters.h"

#include "win/Credentials.h"

#include <cstring>

namespace {

constexpr char kKeySeparator = '\x1f'; // cannot occur in a field typed by the user

// Every text field with its size, so that images can be checked field by field.
struct TextField {
    // Counted from the start of the record. The stored image has the same layout, so one offset
    // serves both.
    size_t offset;
    size_t size;
};

// A text field missing from this table would be neither cleared behind its terminator on writing
// nor checked for one on reading. The version, keepInstanceNumbers and padding are no texts and
// stay out.
constexpr TextField kTextFields[] = {
    {offsetof(EdmParameters, databaseFolder), sizeof(EdmParameters::databaseFolder)},
    {offsetof(EdmParameters, databaseName), sizeof(EdmParameters::databaseName)},
    {offsetof(EdmParameters, databasePassword), sizeof(EdmParameters::databasePassword)},
    {offsetof(EdmParameters, serverField6), sizeof(EdmParameters::serverField6)},
    {offsetof(EdmParameters, serverField5), sizeof(EdmParameters::serverField5)},
    {offsetof(EdmParameters, communicationType), sizeof(EdmParameters::communicationType)},
    {offsetof(EdmParameters, serverField7), sizeof(EdmParameters::serverField7)},
    {offsetof(EdmParameters, serverField9), sizeof(EdmParameters::serverField9)},
    {offsetof(EdmParameters, serverField8), sizeof(EdmParameters::serverField8)},
    {offsetof(EdmParameters, serverField11), sizeof(EdmParameters::serverField11)},
    {offsetof(EdmParameters, serverField10), sizeof(EdmParameters::serverField10)},
    {offsetof(EdmParameters, serverField1), sizeof(EdmParameters::serverField1)},
    {offsetof(EdmParameters, serverField2), sizeof(EdmParameters::serverField2)},
    {offsetof(EdmParameters, serverPassword), sizeof(EdmParameters::serverPassword)},
    {offsetof(EdmParameters, repositoryName), sizeof(EdmParameters::repositoryName)},
    {offsetof(EdmParameters, modelName), sizeof(EdmParameters::modelName)},
    {offsetof(EdmParameters, serverRepositoryName), sizeof(EdmParameters::serverRepositoryName)},
    {offsetof(EdmParameters, serverModelName), sizeof(EdmParameters::serverModelName)},
};

// The search for the terminator stops at N, so a completely filled field yields all its N
// characters instead of running into the next field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Clearing first supplies the terminator. A text of N or more characters is cut without notice:
// 128 characters for a 128-byte field leave 127 and a zero.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// The separator goes before every part, even an empty one, so folder "ab" with name "c" and folder
// "a" with name "bc" give different keys.
void AppendPart(std::string& key, const std::string& part) {
    key.push_back(kKeySeparator);
    key += part;
}

} // namespace

EdmParameters& EdmParameters::Init() {
    std::memset(this, 0, sizeof(*this));
    version = kEdmParametersVersion;
    return *this;
}

std::string EdmDatabaseCredentialKey(const EdmParameters& r) {
    std::string key = "edm-database";
    AppendPart(key, FieldText(r.databaseFolder));
    AppendPart(key, FieldText(r.databaseName));
    return key;
}

// The order of the parts belongs to the key: with another order or selection, passwords stored
// earlier would no longer be found.
std::string EdmServerCredentialKey(const EdmParameters& r) {
    std::string key = "edm-server";
    for (const std::string& part :
         {FieldText(r.serverField1), FieldText(r.serverField2), FieldText(r.communicationType),
          FieldText(r.serverField5), FieldText(r.serverField6), FieldText(r.serverField7), FieldText(r.serverField8),
          FieldText(r.serverField9), FieldText(r.serverField10), FieldText(r.serverField11)})
        AppendPart(key, part);
    return key;
}

// An empty password is skipped, so it does not overwrite a stored one. A failure on the first does
// not keep the second from being tried.
bool EdmStorePasswords(const EdmParameters& r) {
    bool ok = true;
    if (r.databasePassword[0])
        ok = win::StoreCredential(EdmDatabaseCredentialKey(r), FieldText(r.databasePassword)) && ok;
    if (r.serverPassword[0])
        ok = win::StoreCredential(EdmServerCredentialKey(r), FieldText(r.serverPassword)) && ok;
    return ok;
}

// The keys are built from the record's other texts, so these must be filled in before the call. A
// password already in the record wins over the stored one.
void EdmFillPasswordsFromStore(EdmParameters& r) {
    if (!r.databasePassword[0]) {
        if (auto secret = win::LoadCredential(EdmDatabaseCredentialKey(r)))
            SetField(r.databasePassword, *secret);
    }
    if (!r.serverPassword[0]) {
        if (auto secret = win::LoadCredential(EdmServerCredentialKey(r)))
            SetField(r.serverPassword, *secret);
    }
}

// Works on a copy, so the caller's record keeps its passwords.
void EdmToStoredImage(const EdmParameters& record, unsigned char (&image)[kEdmParametersSize]) {
    EdmParameters copy;
    std::memcpy(&copy, &record, sizeof(copy));
    std::memset(copy.databasePassword, 0, sizeof(copy.databasePassword));
    std::memset(copy.serverPassword, 0, sizeof(copy.serverPassword));
    std::memset(copy.padding, 0, sizeof(copy.padding));
    // Unused bytes of every field are written as zero, whatever the record held behind a terminator.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&copy);
    // "TCP" in a 32-byte field keeps 3 bytes and gets 29 zeros; 32 characters without a terminator
    // keep 31.
    for (const TextField& f : kTextFields) {
        size_t length = strnlen(reinterpret_cast<const char*>(bytes + f.offset), f.size);
        if (length == f.size)
            length = f.size - 1; // an unterminated field is cut to keep the image well-formed
        std::memset(bytes + f.offset + length, 0, f.size - length);
    }
    std::memcpy(image, &copy, sizeof(copy));
    // Overwrites the version copied in the host's byte order: 1002 is 0x3EA, stored as EA 03 00
    // 00.
    uint32_t v = uint32_t(record.version);
    for (int i = 0; i < 4; ++i)
        image[i] = uint8_t(v >> (8 * i));
}

// Every field is checked before the record is touched, so it is unchanged on false. Passwords
// present in the image are taken over as they are.
bool EdmFromStoredImage(const unsigned char (&image)[kEdmParametersSize], EdmParameters& record) {
    for (const TextField& f : kTextFields) {
        if (std::memchr(image + f.offset, 0, f.size) == nullptr)
            return false;
    }
    std::memcpy(&record, image, sizeof(record));
    record.version = int32_t(uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 |
                             uint32_t(image[3]) << 24);
    return true;
}
