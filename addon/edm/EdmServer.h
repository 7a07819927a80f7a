// Model listings of the local database and of the model server, and the server context (EdmSession's listing
// and transfer operations are in EdmServer.cpp).
#pragma once

#include "edm/EdmText.h"

#include <cstdint>
#include <filesystem>

// One line of a listing. A listing is an array allocated with new[] (the count stored in front), one entry
// longer than what was counted; receivers walk it to the first entry whose repository is unset and free it
// with one delete[].
struct EdmModelEntry {
    CXString repository; // repository name
    CXString model;      // model name; unset for a repository listed without models
    CXString schema;     // schema name of the model; unset when the model is

    EdmModelEntry() = default; // three unset texts
    void Assign(const EdmModelEntry& other);
};

inline constexpr const char* kEdmContextPrefix = "YKTest";
inline constexpr int32_t kEdmContextNameLength = 14;  // the prefix and eight hexadecimal digits
inline constexpr int32_t kEdmTraceBegin = 1024;      // trace code at the start of every server operation
inline constexpr int32_t kEdmTraceEnd = 2048;        // ... and at its end
inline constexpr int32_t kEdmQueryLimit = 511;       // characters of a server query
inline constexpr const char* kUploadDiagnosticsFile = "EDMRemoteImportModel_diag.txt";
inline constexpr const char* kDownloadDiagnosticsFile = "EDMRemoteExportModel_diag.txt";

// The running hash of the context name: for each character c (a signed 8-bit value),
// h := ((h >> 15, sign kept) + 2h) xor c in wrapping 32-bit arithmetic; a null text leaves h unchanged.
int32_t EdmContextNameHash(int32_t h, const char* text);

// A server query term NAME = '<text>' with the text's quotes doubled; empty when the term would not fit the
// query limit (a cut term would change what is asked).
std::string EdmServerNameQuery(const char* text);

// The server diagnostics files, in the add-on data folder.
std::filesystem::path EdmServerDiagnosticsPath(const char* fileName);
