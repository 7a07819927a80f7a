// Project, attribute, file and text utilities of the element records and converters.
#include "shell/RecordUtilities.h"

#include "foundation/Guid.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "shell/RecordEnvironment.h"
#include "shell/Tolerances.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <system_error>

using namespace hostkit;
namespace fs = std::filesystem;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kMinutesPerTurn = 21600;     // 360 degrees in minutes
constexpr int32_t kMinutesHalfTurn = 10800;
constexpr int32_t kMinutesQuarterTurn = 5400;
constexpr int32_t kCityNameTries = 255;
constexpr int32_t kNewFillKind = 7;
constexpr uint8_t kNewFillPattern[8] = {134, 128, 188, 160, 182, 40, 40, 8};
// The sums add red, green and blue and so run from 0 to 3. The limits are 3/256 and 3 * 255/256: a
// pen with each channel at 1/255 sums to about 0.01176 and just misses black, one with each at
// 254/255 sums to about 2.98824 and just misses white.
constexpr double kDarkSum = 0.01171875;        // colour sums below count as black
constexpr double kLightSum = 2.98828125;       // colour sums above count as white
constexpr int32_t kMaxName = 255;

bool GetPlace(HostPlaceInfo& place) {
    return EnvironmentRequest(kEnvGPLA, &place, 0) == kOk;
}

bool SetPlace(HostPlaceInfo& place) {
    return EnvironmentRequest(kEnvCPLA, &place, 0) == kOk;
}

// Brings an angle in minutes into -10800 to 10800. Full turns go first, then one turn is added or
// taken off: 12000 (200 degrees) becomes -9600 (-160 degrees). Both ends of the range can come
// out, so 10800 and -10800 stay distinct although they are the same direction.
int32_t ReduceMinutes(int32_t value) {
    if (std::abs(value) > kMinutesPerTurn - 1)
        value %= kMinutesPerTurn;
    if (value > kMinutesHalfTurn)
        value -= kMinutesPerTurn;
    else if (value < -kMinutesHalfTurn)
        value += kMinutesPerTurn;
    return value;
}

// A host location for a path; the caller disposes of it.
HostFileLocation* LocationOf(const fs::path& path) {
    return HostNewLocation(path.string().c_str());
}

// An empty path from the host counts as failure, so callers never append their folder name to
// nothing. On failure the folder argument is left as it was.
bool SpecialFolder(int32_t which, fs::path& folder) {
    char buffer[4096];
    if (!HostGetSpecialLocationPath(which, buffer, int32_t(sizeof buffer)) || !buffer[0])
        return false;
    folder = fs::path(buffer);
    return true;
}

} // namespace

// On true the location belongs to the caller, who has to dispose of it. An untitled project can
// still come with a location; that one is released here, and the caller's pointer stays unchanged.
bool GetProjectLocation(HostFileLocation** location) {
    HostProjectInfo info{};
    if (!location || EnvironmentRequest(kEnvPROJ, &info, 0) != kOk)
        return false;
    if (!info.location || info.untitled) {
        hostrec::DisposeLocation(&info.location);
        return false;
    }
    *location = info.location;
    return true;
}

// The buffer needs room for 512 bytes: a name of up to 511 bytes is copied with its terminator,
// and a longer one is refused, not cut. The location is released as soon as the path has been
// taken from it, before the checks that can return early.
bool GetProjectFileName(char* buffer) {
    HostFileLocation* location = nullptr;
    if (!buffer || !GetProjectLocation(&location))
        return false;
    fs::path path = hostrec::LocationPath(location);
    hostrec::DisposeLocation(&location);
    std::string name = path.filename().string();
    if (name.empty() || name.size() >= 512)
        return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

// Several host units share one answer: 3, 4 and 5 all give 4, and 6 and 7 give 5. An unlisted host
// value gives false and leaves the unit untouched.
bool GetAreaUnitPreference(int32_t* unit) {
    HostPreferences prefs{};
    if (!unit || EnvironmentRequest(kEnvGPRF, &prefs, 3) != kOk)
        return false;
    switch (prefs.areaUnit) {
    case 0: *unit = 1; return true;
    case 1: *unit = 2; return true;
    case 2: *unit = 3; return true;
    case 3: case 4: case 5: *unit = 4; return true;
    case 6: case 7: *unit = 5; return true;
    default: return false;
    }
}

bool GetGeoLocation(double* value) {
    HostPlaceInfo place{};
    if (!value || !GetPlace(place))
        return false;
    *value = place.north;
    return true;
}

// The angle is in radians and is stored within one turn, from 0 up to but not including 2 pi. A
// negative angle is lifted above zero by whole turns, possibly one too many, which the next step
// takes off: -pi/2 becomes 3.5 pi and then 1.5 pi.
bool SetProjectNorth(double angle) {
    if (angle < 0.0)
        angle += (1.0 - std::floor(angle / kTwoPi)) * kTwoPi;
    if (angle >= kTwoPi)
        angle -= std::floor(angle / kTwoPi) * kTwoPi;
    // Catches a result that rounding in the subtraction above has left at a full turn.
    if (angle >= kTwoPi)
        angle -= kTwoPi;
    HostPlaceInfo place{};
    // The place record is read, changed in one field and written back whole; without the read, the
    // project's city and its other place settings would be overwritten with zeros.
    if (!GetPlace(place))
        return false;
    place.north = angle;
    return SetPlace(place);
}

// NoLocation tells a project without a city apart from a host call that failed. The six outputs
// must not be null and are written only with the answer Given. The city stores whole minutes, so
// seconds are always 0, and both parts carry the sign: 2850 gives 47 degrees 30 minutes, -2850
// gives -47 and -30.
GeoLocationAnswer ReadGeoLocationValues(int32_t* latDeg, int32_t* latMin, int32_t* latSec, int32_t* lonDeg,
                                        int32_t* lonMin, int32_t* lonSec) {
    HostPlaceInfo place{};
    if (!GetPlace(place))
        return GeoLocationAnswer::HostFailed;
    if (place.cityIndex <= 0)
        return GeoLocationAnswer::NoLocation;
    HostAttributeRecord city{};
    city.kind = kAttrCity;
    city.index = int16_t(place.cityIndex);
    if (HostGetAttribute(&city) != kOk)
        return GeoLocationAnswer::HostFailed;
    *latDeg = city.city.latitude / 60;
    *latMin = city.city.latitude % 60;
    *latSec = 0;
    *lonDeg = city.city.longitude / 60;
    *lonMin = city.city.longitude % 60;
    *lonSec = 0;
    return GeoLocationAnswer::Given;
}

bool GetGeoLocationValues(int32_t* latDeg, int32_t* latMin, int32_t* latSec, int32_t* lonDeg, int32_t* lonMin,
                          int32_t* lonSec) {
    return ReadGeoLocationValues(latDeg, latMin, latSec, lonDeg, lonMin, lonSec) == GeoLocationAnswer::Given;
}

// Seconds from 0 up are rounded to the nearest minute: 29 adds nothing, 45 adds one. A value
// beyond a pole is folded back over it: 100 degrees is 6000 minutes and becomes 10800 - 6000 =
// 4800, or 80 degrees. 200 degrees is first reduced to -9600 and then folded to -1200, or -20
// degrees.
int32_t LatitudeMinutes(int32_t degrees, int32_t minutes, int32_t seconds) {
    int32_t value = ReduceMinutes(degrees * 60 + minutes + (seconds + 30) / 60);
    if (value > kMinutesQuarterTurn)
        value = kMinutesHalfTurn - value;
    else if (value < -kMinutesQuarterTurn)
        value = -value - kMinutesHalfTurn;
    return value;
}

// Longitude wraps round and is not folded: 190 degrees is 11400 minutes and becomes -10200, or
// -170 degrees.
int32_t LongitudeMinutes(int32_t degrees, int32_t minutes, int32_t seconds) {
    return ReduceMinutes(degrees * 60 + (seconds + 30) / 60 + minutes);
}

// Makes the project use a city attribute with these coordinates. One that matches in latitude,
// longitude and name is taken over, so that applying the same site again does not add another
// city; otherwise a new one is created. The place record is then read and written back with only
// its city changed. False means that no city could be created or that the place could not be read
// or written.
bool ApplySiteLocation(int32_t latDeg, int32_t latMin, int32_t latSec, int32_t lonDeg, int32_t lonMin,
                       int32_t lonSec, const char* name) {
    int32_t latitude = LatitudeMinutes(latDeg, latMin, latSec);
    int32_t longitude = LongitudeMinutes(lonDeg, lonMin, lonSec);
    int32_t cityIndex = 0;
    int32_t count = recenv::GetAttributeCount(kAttrCity);
    // Attribute indices start at 1, so 0 can stand for "not found yet" and end the loop at the
    // first match.
    for (int32_t k = 1; k <= count && !cityIndex; ++k) {
        HostAttributeRecord city{};
        city.kind = kAttrCity;
        city.index = int16_t(k);
        if (HostGetAttribute(&city) == kOk && city.city.latitude == latitude &&
            city.city.longitude == longitude && CompareTexts(city.name, name ? name : "") == 0)
            cityIndex = k;
    }
    if (!cityIndex) {
        CXString base;
        MakeAttributeName(base, name ? name : "", nullptr);
        // The plain name is tried first, then the name with _1 to _255, until the host accepts
        // one: if "Site" is refused, "Site_1" follows. Any refusal leads to the next name, so a
        // host that accepts none is asked 256 times.
        for (int32_t attempt = 0; attempt <= kCityNameTries && !cityIndex; ++attempt) {
            HostAttributeRecord city{};
            city.kind = kAttrCity;
            CXString cityName;
            if (attempt == 0) {
                cityName = base;
            } else {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "_%d", attempt);
                // The suffix is added to the base name and not to the previous try, so the names
                // do not grow to "Site_1_2".
                MakeAttributeName(cityName, base.GetText(), suffix);
            }
            StrCopyBounded(city.name, cityName.GetText(), sizeof city.name);
            city.city.latitude = latitude;
            city.city.longitude = longitude;
            if (HostCreateAttribute(&city, nullptr) == kOk)
                cityIndex = city.index;
        }
    }
    if (!cityIndex)
        return false;
    HostPlaceInfo place{};
    if (!GetPlace(place))
        return false;
    place.cityIndex = cityIndex;
    return SetPlace(place);
}

bool GetDrawingScale(double* scale) {
    HostScaleInfo info{};
    if (!scale || EnvironmentRequest(kEnvGSCL, &info, 0) != kOk)
        return false;
    *scale = info.scale;
    return true;
}

bool GetStoryOffsets(double* a, double* b) {
    HostOffsetInfo info{};
    if (!a || !b || EnvironmentRequest(kEnvGOFS, &info, 0) != kOk)
        return false;
    *a = info.a;
    *b = info.b;
    return true;
}

// The sign of the host's count is dropped: -3 gives 3. The value is negated in 64 bits because the
// most negative 32-bit number has no positive counterpart.
bool Get3DCutInfo(bool* on, int32_t* count) {
    HostCut3DInfo info{};
    if (!on || !count || EnvironmentRequest(kEnvGC3D, &info, 0) != kOk)
        return false;
    *on = info.on != 0;
    // The magnitude of the most negative count has no 32-bit form: it is kept at the largest one.
    const int64_t planes = info.count;
    *count = int32_t(std::min<int64_t>(planes < 0 ? -planes : planes, INT32_MAX));
    return true;
}

bool GetSelectionKind(bool* one, bool* many) {
    HostSelectionInfo info{};
    if (HostGetSelection(&info, nullptr) != kOk)
        return true;
    if (one)
        *one = info.kind == 1;
    if (many)
        *many = info.kind > 1;
    return true;
}

// Adds the element type of each kind shown in the 3D image to the list, in the fixed order of the
// table. The list is not cleared first, so earlier entries stay, and nothing is added when the
// request fails. The three story outputs are optional.
bool Collect3DImageElements(CXPagedArray<int32_t>& types, bool* allStories, int16_t* first, int16_t* last) {
    HostImage3DInfo info{};
    if (EnvironmentRequest(kEnvGI3D, &info, 0) != kOk)
        return false;
    const std::pair<uint8_t, int32_t> shown[] = {{info.walls, 1},  {info.columns, 2}, {info.objects, 6},
                                                 {info.lamps, 7},  {info.slabs, 8},   {info.meshes, 10},
                                                 {info.roofs, 9},  {info.windows, 4}, {info.doors, 5},
                                                 {info.beams, 3},  {info.zones, 17}};
    for (const auto& [flag, type] : shown)
        if (flag)
            types.Push(type);
    if (allStories)
        *allStories = info.allStories != 0;
    if (first)
        *first = info.firstStory;
    if (last)
        *last = info.lastStory;
    return true;
}

bool EnvRequestEDRW(int32_t flag) {
    return EnvironmentRequest(kEnvEDRW, nullptr, flag) == kOk;
}
bool Redraw() { return EnvironmentRequest(kEnvRDRW, nullptr, 0) == kOk; }
bool Rebuild() { return EnvironmentRequest(kEnvRBLD, nullptr, 0) == kOk; }
bool AlwaysFalseCallback() { return false; }

bool GetProjectNotes() {
    uint8_t notes[512] = {};
    EnvironmentRequest(kEnvGPRN, notes, 0);
    return false;
}

// The name is cut to the attribute length before the host sees it, so the layer's name can be
// shorter than the one passed in. The index is set to 0 on failure, so it never keeps an old
// value.
bool CreateLayer(const char* name, int16_t* index) {
    HostAttributeRecord layer{};
    layer.kind = kAttrLayer;
    CXString text;
    MakeAttributeName(text, name ? name : "", nullptr);
    StrCopyBounded(layer.name, text.GetText(), sizeof layer.name);
    if (HostCreateAttribute(&layer, nullptr) != kOk) {
        if (index)
            *index = 0;
        return false;
    }
    if (index)
        *index = layer.index;
    return true;
}

int32_t FindOrCreateFill(const char* name) {
    // Only a fill answers: its callers put the index where a fill goes (a column's section, a composite's skin,
    // a library part's section fill), so a composite that bears the name does not stand in for the fill.
    if (int32_t fill = recenv::FindAttributeByName(kAttrFill, name))
        return fill;
    HostAttributeRecord fill{};
    fill.kind = kAttrFill;
    StrCopyBounded(fill.name, name, sizeof fill.name);
    fill.fill.fillKind = kNewFillKind;
    std::memcpy(fill.fill.pattern, kNewFillPattern, sizeof kNewFillPattern);
    // The result of the creation is not looked at: the search by name that follows decides, and it
    // gives 0 when no such fill came about.
    HostCreateAttribute(&fill, nullptr);
    return recenv::FindAttributeByName(kAttrFill, name);
}

// Chooses by the sum of the three colour channels. The first pen below the black limit is final,
// even if a later one is darker: sums of 0.6, 0.3, 0.005 and 0 choose pen 3. The white side works
// alike. Without such a pen the smallest or largest sum wins, and the first pen among equals. A
// side that finds none gives 0, and the result is then false.
bool FindDarkestAndLightestPens(int16_t* darkest, int16_t* lightest) {
    int32_t count = recenv::GetAttributeCount(kAttrPen);
    int16_t dark = 0, light = 0;
    double darkSum = 3.0, lightSum = 0.0;
    bool darkFixed = false, lightFixed = false;
    for (int32_t k = 1; k <= count; ++k) {
        HostAttributeRecord pen{};
        pen.kind = kAttrPen;
        pen.index = int16_t(k);
        // A pen that the host does not give is passed over, so gaps in the numbering do no harm.
        if (HostGetAttribute(&pen) != kOk)
            continue;
        double s = pen.pen.color.red + pen.pen.color.green + pen.pen.color.blue;
        if (!darkFixed && s < kDarkSum) {
            dark = int16_t(k);
            darkFixed = true;
        } else if (!darkFixed && s < darkSum) {
            dark = int16_t(k);
            darkSum = s;
        }
        if (!lightFixed && s > kLightSum) {
            light = int16_t(k);
            lightFixed = true;
        } else if (!lightFixed && s > lightSum) {
            light = int16_t(k);
            lightSum = s;
        }
    }
    if (darkest)
        *darkest = dark;
    if (lightest)
        *lightest = light;
    return dark > 0 && light > 0;
}

bool CreateCompositeAttribute(const char* name, int32_t skins, const int16_t* fills, const double* thicknesses,
                              int32_t flags) {
    if (skins <= 0 || !name || !*name || !fills || !thicknesses)
        return false;
    // The name must be free among the fills as well as the composites, and an existing attribute
    // is never changed.
    if (recenv::FindAttributeByName(kAttrComposite, name) || recenv::FindAttributeByName(kAttrFill, name))
        return false;
    int16_t dark = 1, light = 1;
    FindDarkestAndLightestPens(&dark, &light);
    // The skins travel in a handle that this function owns: it is released after the creation
    // whether that succeeded or not, so no path after the allocation may return before the Kill.
    HostHandle handle = MemHandle::Allocate(int32_t(skins * sizeof(HostCompositeSkin)));
    if (!handle)
        return false;
    auto* skin = reinterpret_cast<HostCompositeSkin*>(*handle);
    double total = 0.0;
    for (int32_t k = 0; k < skins; ++k) {
        skin[k].fill = fills[k];
        skin[k].contourPen = dark;
        skin[k].secondPen = dark;
        skin[k].thirdPen = light;
        skin[k].thickness = thicknesses[k];
        // The composite's own thickness is the sum of its skins: 0.1, 0.05 and 0.15 make 0.3.
        total += thicknesses[k];
    }
    HostAttributeRecord composite{};
    composite.kind = kAttrComposite;
    StrCopyBounded(composite.name, name, sizeof composite.name);
    composite.composite.skinCount = skins;
    composite.composite.flags = flags;
    composite.composite.thickness = total;
    HostAttributeExtra extra{};
    extra.skins = handle;
    bool ok = HostCreateAttribute(&composite, &extra) == kOk;
    MemHandle::Kill(&handle);
    return ok;
}

// Joins name and suffix within 255 bytes by shortening the name, so that the suffix which makes it
// unique survives: with "_12" at most 252 bytes of the name are kept. A suffix of 255 bytes or
// more is dropped, as it would leave no room for the name. The name must not point into out, which
// is cleared before the name is read.
void MakeAttributeName(CXString& out, const char* name, const char* suffix) {
    int32_t suffixLength = suffix ? int32_t(std::strlen(suffix)) : 0;
    if (suffixLength > kMaxName - 1)
        suffixLength = 0;
    int32_t room = kMaxName - suffixLength;
    out.Clear();
    out.Append(name ? name : "", std::min<int32_t>(room, name ? int32_t(std::strlen(name)) : 0));
    if (suffixLength)
        out.Append(suffix);
}

namespace Location {

bool ToAddOnDataFolder(fs::path& folder) {
    fs::path base;
    if (!SpecialFolder(kLocAddOnData, base))
        return false;
    folder = base / kMakerFolder;
    return true;
}

// Unlike the data folder above, this one is created when it does not exist. True tells that the
// path is known; the result of the creation is not part of the answer.
bool ToMakerPrefsFolder(fs::path& folder) {
    fs::path base;
    if (!SpecialFolder(kLocPreferences, base))
        return false;
    fs::path maker = base / kMakerFolder;
    HostFileLocation* location = LocationOf(maker);
    if (location && !hostrec::LocationExists(location))
        hostrec::CreateFolder(location);
    hostrec::DisposeLocation(&location);
    folder = maker;
    return true;
}

} // namespace Location

// The size counts the terminator, so a path of exactly that many bytes is refused, and nothing is
// written then.
bool GetMakerPrefsPath(char* buffer, int32_t size) {
    fs::path folder;
    if (!buffer || !Location::ToMakerPrefsFolder(folder))
        return false;
    std::string text = folder.string();
    if (int32_t(text.size()) >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Creates the missing parents first by calling itself: for a/b/c with only a present, b is made,
// then c. The comparison of the parent with the folder ends the recursion at a root, which is its
// own parent.
bool EnsureFolder(const fs::path& folder) {
    if (folder.empty())
        return false;
    if (ValidateFolderPath(folder, false) == 0)
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder && !EnsureFolder(folder.parent_path()))
        return false;
    HostFileLocation* location = LocationOf(folder);
    if (!location)
        return false;
    hostrec::CreateFolder(location);
    hostrec::DisposeLocation(&location);
    // The folder is checked again instead of trusting the creation call, so a folder that
    // something else made in the meantime counts as success.
    return ValidateFolderPath(folder, false) == 0;
}

// Answers 0 for a usable folder, 2 for an empty path or a missing folder, 3 for something that is
// not a folder, 4 for a folder that fails the write check, and 1 for any other failure. The write
// check runs only when it is asked for and the folder itself is in order, so 4 never hides one of
// the other answers.
int32_t ValidateFolderPath(const fs::path& path, bool needsWriting) {
    if (path.empty())
        return 2;
    HostFileLocation* location = LocationOf(path);
    if (!location)
        return 1;
    HostResult status = hostrec::FolderStatus(location, 0);
    HostResult writing = needsWriting && status == kOk ? hostrec::FolderStatus(location, 1) : kOk;
    hostrec::DisposeLocation(&location);
    if (status == kErrFolderMissing)
        return 2;
    if (status == kErrNotAFolder)
        return 3;
    if (status != kOk)
        return 1;
    return writing == kOk ? 0 : 4;
}

bool ReplaceFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (source.empty() || target.filename().empty() || !fs::is_regular_file(source, ec))
        return false;
    // rename() swaps the directory entry in one step; a failure leaves the old target in place.
    fs::rename(source, source.parent_path() / target.filename(), ec);
    return !ec;
}

// The old file stays until the new one is complete. Each way out after the opening has to end in
// either the close or the discard, since both dispose of the open file. A size of 0 skips the loop
// and leaves an empty file.
bool WriteFileReplacing(const fs::path& path, const void* bytes, size_t size) {
    HostFileLocation* location = LocationOf(path);
    if (!location)
        return false;
    HostFile* file = nullptr;
    const HostResult opened = hostrec::OpenFile(location, kFileReplace, &file);
    hostrec::DisposeLocation(&location);
    if (opened != kOk || !file)
        return false;
    const auto* data = static_cast<const char*>(bytes);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        // The write call takes a 32-bit count, so larger data goes in pieces: 3000000000 bytes are
        // written as 2147483647 and then 852516353.
        const int32_t piece = int32_t(std::min<size_t>(size - done, size_t(INT32_MAX)));
        ok = WriteFileBytes(file, data + done, piece) == kOk;
        done += size_t(piece);
    }
    // Closing renames the new file over the path; after a failed write it is discarded instead.
    if (!ok) {
        hostrec::DiscardFile(file);
        return false;
    }
    return CloseFile(file) == kOk;
}

bool ExtractResourceToFile(const fs::path& folder, const char* fileName, int32_t resourceId) {
    HostHandle data = nullptr;
    // The handle alone tells whether the resource was found. It is released on every path below,
    // also when the file cannot be opened.
    LoadResourceBlock(MakeCode("DATA"), resourceId, &data);
    if (!data)
        return false;
    HostFile* file = nullptr;
    bool ok = false;
    if (OpenFileAtPath(folder / fileName, &file, true) == kOk) {
        int32_t size = MemHandle::GetSize(data);
        ok = WriteFileBytes(file, *data, size) == kOk;
        // A failed close makes the whole extraction fail, even when every byte was accepted
        // before.
        if (CloseFile(file) != kOk)
            ok = false;
    }
    MemHandle::Kill(&data);
    return ok;
}

// Answers -1 when no location can be made for the path or there is no place for the file,
// otherwise the host's own result. An opened file has to go back through CloseFile.
int32_t OpenFileAtPath(const fs::path& path, HostFile** file, bool forWriting) {
    HostFileLocation* location = LocationOf(path);
    if (!location || !file)
        return -1;
    HostResult result = hostrec::OpenFile(location, forWriting ? kFileWrite : kFileRead, file);
    hostrec::DisposeLocation(&location);
    return result;
}

int32_t CloseFile(HostFile* file) { return file ? hostrec::CloseFile(file) : -1; }

int32_t ReadFileBytes(HostFile* file, void* buffer, int32_t* count) {
    return file ? hostrec::ReadFile(file, buffer, count) : -1;
}

int32_t WriteFileBytes(HostFile* file, const void* buffer, int32_t count) {
    return file ? hostrec::WriteFile(file, buffer, count) : -1;
}

// Both kinds of slash separate, whatever the platform. The result points into the path given and
// lives no longer than it; a path that ends in a separator gives an empty name, not null.
const char* FileNameFromPath(const char* path) {
    if (!path)
        return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// Works in place on a buffer of at least 512 bytes. The old extension must be four characters with
// its dot and is compared without regard to case; the new one may be of another length. With
// ".ifc" and ".ifcxml", "plan.IFC" becomes "plan.ifcxml". A path of four characters or fewer is
// refused because nothing would be left before the extension.
bool ReplaceExtension(const char* oldExtension, const char* newExtension, char* path) {
    if (!oldExtension || !newExtension || !path)
        return false;
    size_t length = std::strlen(path);
    if (length <= 4 || std::strlen(oldExtension) != 4)
        return false;
    if (CompareTextsNoCase(path + length - 4, oldExtension) != 0)
        return false;
    if (length - 4 + std::strlen(newExtension) >= 512)
        return false;
    std::strcpy(path + length - 4, newExtension);
    return true;
}

int32_t CompareTexts(const char* a, const char* b) { return HostCompareTexts(a, b, true); }
int32_t CompareTextsNoCase(const char* a, const char* b) { return HostCompareTexts(a, b, false); }

// The host compares in the "C" locale: its case folding changes a to z only; every other byte, a non-ASCII one
// too, stands as it is.
namespace {
char FoldedLetter(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }
} // namespace

// Compares a name in a fixed-size field that may fill it without a terminator: past storedSize the
// field reads as ended, so four stored bytes "WALL" equal the name "WALL". The name itself must be
// terminated. A name that ends before the stored text differs there, so the loop never reads
// beyond either one.
bool BoundedNameIs(const char* stored, size_t storedSize, const char* name, bool caseSensitive) {
    if (!stored || !name)
        return false;
    for (size_t k = 0;; ++k) {
        const char own = k < storedSize ? stored[k] : '\0';
        const char wanted = name[k];
        if (own == wanted) {
            if (own == '\0')
                return true;
            continue;
        }
        if (caseSensitive || FoldedLetter(own) != FoldedLetter(wanted))
            return false;
    }
}

// A null text equals nothing, not even another null. The exact mode compares bytes; any other mode
// goes to the host's comparison, which ignores case.
bool TextsEqual(const char* a, const char* b, int32_t mode) {
    if (!a || !b)
        return false;
    if (mode == kCompareExact)
        return std::strcmp(a, b) == 0;
    return HostCompareTexts(a, b, mode == kCompareExact) == 0;
}

// The caller's buffer must hold kPlainGuidLength + 1 characters.
void FormatGuidPlain(const HostGuid& g, char* text) {
    FormatGuid(g, GuidTextForm::Record, text, kPlainGuidLength + 1);
}

// Any character other than a hexadecimal digit counts as 0, as the records have always been read.
bool ParseGuidPlain(const char* text, HostGuid* guid) {
    return guid && ParseGuid(text, GuidTextForm::Record, *guid, true);
}

// The tolerance is absolute and does not grow with the values. A difference of exactly the
// tolerance is not near, and a NaN is near nothing.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) < shell::kNearlyEqual; }

void Vec3AddInPlace(Vec3& v, const Vec3& other) {
    v.x += other.x;
    v.y += other.y;
    v.z += other.z;
}

int32_t GetPlatformSign() { return kPlatformSign; }

bool IsKnownPlatformSign(int32_t sign) {
    return sign == kPlatformSignMac || sign == kPlatformSignWin || sign == kPlatformSignMacIntel;
}
