// GUIDs, their braced texts and IFC GlobalIds (22 characters over 64 symbols), the legacy 20-character form,
// placeholder texts for unreadable identifiers, and the time in seconds for owner-history stamps.
#pragma once

#include "foundation/CXString.h"
#include "hostkit/HostApi.h"

#include <cstdint>

// A 128-bit GUID: 32-bit, two 16-bit fields and eight bytes b0 to b7 (data4).
using GUID = hostkit::HostGuid;

inline constexpr int32_t kGuidTextSize = 39;     // braced text "{........-....-....-....-............}" + 0
inline constexpr int32_t kGlobalIdLength = 22;   // characters of a GlobalId
inline constexpr int32_t kGlobalIdSize = 23;     // a GlobalId with its terminator
// A buffer for a GlobalId as read from a file's entity or an element's stored data: a file's text that is
// longer than a GlobalId is cut to 31 characters.
inline constexpr int32_t kGlobalIdBuffer = 32;
inline constexpr int32_t kGlobalId85Length = 20; // characters of a legacy identifier
inline constexpr int32_t kHostGuidTextLength = 36; // the host's unbraced text of a GUID

// A fresh GUID from the host; the GUID is left as it was when the host's text of it is not usable.
void NewGuid(GUID& guid);
// A fresh 22-character GlobalId; empty when no GUID could be made.
CXString NewGlobalIdString();
// The same written into text with its terminator (the empty text when no GUID could be made), for a caller that
// hands it straight on: no string is made for it.
const char* NewGlobalIdText(char (&text)[kGlobalIdSize]);

// The text forms of a GUID: its 32 hexadecimal digits (data1, data2, data3, then the eight bytes of data4, each
// field most significant digit first) in groups separated by hyphens.
enum class GuidTextForm : int32_t {
    Braced,     // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters): the add-on's own GUID text
    Hyphenated, // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters): the host's text of a GUID
    Record,     // "XXXXXXXX-XXXX-XXXX-XX-XX-XXXXXXXXXXXX" (37 characters): element records, clock bytes apart
    Joined,     // "XXXXXXXX-XXXX-XXXX-XXXXXXXXXXXXXXXX" (35 characters): data4 in one group, the process trace's
};
// The characters of a form's text, without terminator.
int32_t GuidTextLength(GuidTextForm form);
// The form's text in upper case with its terminator; null (nothing written) when size is below its length + 1.
char* FormatGuid(const GUID& guid, GuidTextForm form, char* buffer, int32_t size);
// Reads a text of the form: exactly its length, with its hyphens and braces in place, hexadecimal digits in either
// case. A strict read fails on any other character; with otherAsZero such a character counts as the digit 0. On
// failure the GUID is left as it was.
bool ParseGuid(const char* text, GuidTextForm form, GUID& guid, bool otherAsZero = false);

// The braced upper-case text; null (nothing written) when size is below kGuidTextSize.
char* GuidToText(const GUID& guid, char* buffer, int32_t size);
// The GlobalId and its terminator; null (nothing written) when size is below kGlobalIdSize.
char* GuidToGlobalId(const GUID& guid, char* buffer, int32_t size);
// False unless the text has exactly 22 characters of the GlobalId alphabet; excess bits of the first are dropped.
bool GlobalIdToGuid(const char* text, GUID& guid);
// False unless the text has exactly 20 characters of the legacy 85-character alphabet.
bool GlobalId85ToGuid(const char* text, GUID& guid);
CXString GlobalId85ToGlobalIdString(const char* text);

// The braced GUID text of a GlobalId or, failing that, a legacy identifier (true); otherwise a placeholder text
// that is distinct for every call while the add-on is loaded (false). Nothing is written to a buffer smaller
// than kGuidTextSize.
bool AnyIdToGuidText(const char* id, char* buffer, int32_t size);
// The same between strings; the result is assigned to out when one is given.
bool AnyIdToGuidString(const CXString& id, CXString* out);

// Seconds since 1970-01-01 00:00 UTC; 0 for a clock before 1970.
int64_t NowSeconds();
