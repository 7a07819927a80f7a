// EdmParameters, the connection record of the local database and the model server (stored byte for byte as
// "edmParam.dat"), and the rule that keeps its two passwords in the platform's credential store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int32_t kEdmParametersSize = 2312;    // bytes of the record and of the file
inline constexpr int32_t kEdmParametersVersion = 1002; // the version Init writes
inline constexpr int32_t kEdmRequiredDatabaseVersion = 5100; // the database version the add-on works with

// All texts are zero-terminated 8-bit strings in fixed fields, unused bytes zero; the integer is little-endian
// in the file. "Context position" is a field's place among the eleven server connection texts.
struct EdmParameters {
    int32_t version;               // 1002 as Init writes it; 0 after the defaults; not examined on reading
    char databaseFolder[512];      // folder of the database folders and of the schema file
    char databaseName[128];        // also the name of the database's own folder in databaseFolder
    char databasePassword[128];    // in memory only: stored as zero bytes, kept in the credential store
    char serverField6[128];        // context position 6
    char serverField5[32];         // context position 5
    char communicationType[32];    // "TCP" or "HTTP"; context position 4
    char serverField7[128];        // context position 7
    char serverField9[128];        // context position 9
    char serverField8[32];         // context position 8
    char serverField11[128];       // context position 11
    char serverField10[32];        // context position 10
    char serverField1[128];        // context position 1
    char serverField2[128];        // context position 2
    char serverPassword[128];      // context position 3; in memory only, like databasePassword
    char repositoryName[128];      // local repository
    char modelName[128];           // local model
    char serverRepositoryName[128];
    char serverModelName[128];
    uint8_t keepInstanceNumbers;   // nonzero: STEP files are written with the instance numbers kept
    uint8_t padding[3];

    // Zero-fills the record and sets version 1002.
    EdmParameters& Init();
};

static_assert(sizeof(EdmParameters) == kEdmParametersSize, "the connection record is 2312 bytes");
static_assert(offsetof(EdmParameters, databaseFolder) == 4);
static_assert(offsetof(EdmParameters, databaseName) == 516);
static_assert(offsetof(EdmParameters, databasePassword) == 644);
static_assert(offsetof(EdmParameters, serverField6) == 772);
static_assert(offsetof(EdmParameters, serverField5) == 900);
static_assert(offsetof(EdmParameters, communicationType) == 932);
static_assert(offsetof(EdmParameters, serverField7) == 964);
static_assert(offsetof(EdmParameters, serverField9) == 1092);
static_assert(offsetof(EdmParameters, serverField8) == 1220);
static_assert(offsetof(EdmParameters, serverField11) == 1252);
static_assert(offsetof(EdmParameters, serverField10) == 1380);
static_assert(offsetof(EdmParameters, serverField1) == 1412);
static_assert(offsetof(EdmParameters, serverField2) == 1540);
static_assert(offsetof(EdmParameters, serverPassword) == 1668);
static_assert(offsetof(EdmParameters, repositoryName) == 1796);
static_assert(offsetof(EdmParameters, modelName) == 1924);
static_assert(offsetof(EdmParameters, serverRepositoryName) == 2052);
static_assert(offsetof(EdmParameters, serverModelName) == 2180);
static_assert(offsetof(EdmParameters, keepInstanceNumbers) == 2308);

// Credential-store keys: the database password under the database's folder and name, the server password under
// the server connection texts (every one but the password itself).
std::string EdmDatabaseCredentialKey(const EdmParameters& record);
std::string EdmServerCredentialKey(const EdmParameters& record);

// Puts the record's non-empty passwords into the credential store; false when one could not be stored.
bool EdmStorePasswords(const EdmParameters& record);
// Fills each empty password field from the credential store (left empty when the store has none).
void EdmFillPasswordsFromStore(EdmParameters& record);
// The record as it is stored: both passwords zeroed, the version little-endian.
void EdmToStoredImage(const EdmParameters& record, unsigned char (&image)[kEdmParametersSize]);
// The record from a stored image: false when a text field is not terminated within its bytes.
bool EdmFromStoredImage(const unsigned char (&image)[kEdmParametersSize], EdmParameters& record);
