// Small shared utilities of the element records and converters: project and view requests, attribute
// creation with the add-on's naming rules, the maker's folders and files, and text, GUID and number helpers.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "math/Vec3.h"
#include "hostkit/Environment.h"
#include "hostkit/HostApi.h"

#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr const char* kMakerFolder = "Halvorsten";
inline constexpr int32_t kPlainGuidLength = 37;
inline constexpr int32_t kPlatformSign = 22359;

// Project and view requests.
bool GetProjectLocation(hostkit::HostFileLocation** location);
bool GetProjectFileName(char* buffer /* 512 */);
bool GetAreaUnitPreference(int32_t* unit);
bool GetGeoLocation(double* value);
bool SetProjectNorth(double angle);
// What the host answered about the project's geographic location.
enum class GeoLocationAnswer {
    Given,      // the location's latitude and longitude were written
    NoLocation, // the project has no location (no city chosen): nothing to write, nothing wrong
    HostFailed, // the host did not answer, or names a city it does not have
};
GeoLocationAnswer ReadGeoLocationValues(int32_t* latDeg, int32_t* latMin, int32_t* latSec, int32_t* lonDeg,
                                        int32_t* lonMin, int32_t* lonSec);
// True when the location was given (ReadGeoLocationValues).
bool GetGeoLocationValues(int32_t* latDeg, int32_t* latMin, int32_t* latSec, int32_t* lonDeg, int32_t* lonMin,
                          int32_t* lonSec);
bool ApplySiteLocation(int32_t latDeg, int32_t latMin, int32_t latSec, int32_t lonDeg, int32_t lonMin,
                       int32_t lonSec, const char* name);
bool GetDrawingScale(double* scale);
bool GetStoryOffsets(double* a, double* b);
bool Get3DCutInfo(bool* on, int32_t* count);
bool GetSelectionKind(bool* one, bool* many);
bool Collect3DImageElements(CXPagedArray<int32_t>& types, bool* allStories, int16_t* first, int16_t* last);
bool EnvRequestEDRW(int32_t flag);
bool Redraw();
bool Rebuild();
bool AlwaysFalseCallback();
// Asks the host for the project notes ('GPRN') and answers false: the notes are not used.
bool GetProjectNotes();

// Latitude and longitude in whole minutes as the city attribute keeps them.
int32_t LatitudeMinutes(int32_t degrees, int32_t minutes, int32_t seconds);
int32_t LongitudeMinutes(int32_t degrees, int32_t minutes, int32_t seconds);

// Attributes.
bool CreateLayer(const char* name, int16_t* index);
int32_t FindOrCreateFill(const char* name);
bool CreateCompositeAttribute(const char* name, int32_t skins, const int16_t* fills, const double* thicknesses,
                              int32_t flags);
bool FindDarkestAndLightestPens(int16_t* darkest, int16_t* lightest);
void MakeAttributeName(CXString& out, const char* name, const char* suffix);

// Folders and files. Paths are std::filesystem paths.
namespace Location {
bool ToAddOnDataFolder(std::filesystem::path& folder);
bool ToMakerPrefsFolder(std::filesystem::path& folder);
} // namespace Location
bool GetMakerPrefsPath(char* buffer, int32_t size);
// Creates the folder and its missing parents through the host; true when it exists afterwards.
bool EnsureFolder(const std::filesystem::path& folder);
int32_t ValidateFolderPath(const std::filesystem::path& path, bool needsWriting);
// Puts the source file in place of the target (the target's name in the source's folder) in one step: the
// target is either the old or the new file, never missing.
bool ReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target);
// Replaces the file at path by size bytes through the host's replacing files (kFileReplace): they go into a new
// file beside it, created exclusively under an unpredictable name (so that nothing planted under a fixed name is
// followed or written through), which is renamed over the path when it is complete; the path holds the old or
// the new file, never a part. A path that exists and is no regular file (a folder, a pipe, a device) is left
// alone. False when the file could not be written.
bool WriteFileReplacing(const std::filesystem::path& path, const void* bytes, size_t size);
bool ExtractResourceToFile(const std::filesystem::path& folder, const char* fileName, int32_t resourceId);
int32_t OpenFileAtPath(const std::filesystem::path& path, hostkit::HostFile** file, bool forWriting);
int32_t CloseFile(hostkit::HostFile* file);
int32_t ReadFileBytes(hostkit::HostFile* file, void* buffer, int32_t* count);
int32_t WriteFileBytes(hostkit::HostFile* file, const void* buffer, int32_t count);
const char* FileNameFromPath(const char* path);
bool ReplaceExtension(const char* oldExtension, const char* newExtension, char* path /* 512 */);

// Texts, GUIDs and numbers.
int32_t CompareTexts(const char* a, const char* b);       // respects letter case
int32_t CompareTextsNoCase(const char* a, const char* b); // ignores letter case
bool TextsEqual(const char* a, const char* b, int32_t mode);
// A name of a fixed field (ended by its terminator or by the field's end) compared with `name` by the host's rule,
// without a host call: exact, or with only the letters a to z folded. False for a missing name.
bool BoundedNameIs(const char* stored, size_t storedSize, const char* name, bool caseSensitive);
void FormatGuidPlain(const hostkit::HostGuid& guid, char* text /* 38 */);
bool ParseGuidPlain(const char* text, hostkit::HostGuid* guid);
bool NearlyEqual(double a, double b);
void Vec3AddInPlace(Vec3& v, const Vec3& other);
int32_t GetPlatformSign();
bool IsKnownPlatformSign(int32_t sign);
