// The connection record's file "edmParam.dat" in the maker's preferences folder, and the record's defaults.
// Small stand-ins of the user interface's record operations, until its EDM dialogs are built.
#pragma once

#include "edm/EdmParameters.h"

#include <filesystem>

inline constexpr const char* kEdmParamsFileName = "edmParam.dat";
inline constexpr const char* kEdmSchemaFileName = "Ifc2x2_final.exp";
inline constexpr int32_t kIfcSchemaResource = 252;        // DATA resource: the IFC 2x2 EXPRESS schema
inline constexpr const char* kDefaultRepositoryName = "IfcRep1";
inline constexpr const char* kDefaultModelName = "IfcModel1";

// The file's full path; empty when there is no preferences folder.
std::filesystem::path EdmParamsFilePath();

// Takes the file into the record only when it is exactly 2312 bytes, every text field is terminated, and the
// database folder, database name, database password, repository and model are non-empty; true when taken.
// Passwords: a password still stored in the file (an older file) is taken, moved into the credential store and
// the file rewritten without it; an empty password field is filled from the store.
bool ReadEdmParams(EdmParameters& record);
// Writes the record as 2312 bytes with both password fields zeroed, after putting the passwords into the
// credential store; the old file is replaced only by a complete new one. True when all was written.
bool WriteEdmParams(const EdmParameters& record);
// Creates or empties the file.
bool ClearEdmParamsFile();

// The default database name and password are settings, not built into the program: the name comes from
// $IFC2X2_EDM_DATABASE (else "IfcDatabase"); the password from the credential store, where one is made up
// and kept the first time. Empty when no password can be kept.
std::string EdmDefaultDatabaseName();
std::string EdmDefaultDatabasePassword();
// Whether a SetDefaultEdmParams of this process has written the line that says why the local database cannot be
// used (its folder cannot be locked, its credentials cannot be read).
bool EdmSetupFailureSaid();

// Zero-fills the record, then sets the database folder ("EDMDB" in the add-on data folder), the default name
// and password, repository "IfcRep1" and model "IfcModel1"; creates "EDMDB" and the database's folder in it
// when missing and writes the IFC 2x2 schema resource there as "Ifc2x2_final.exp". True when the folders exist
// or were made (false too when the folder path does not fit its field or no default password can be kept).
bool SetDefaultEdmParams(EdmParameters& record);
