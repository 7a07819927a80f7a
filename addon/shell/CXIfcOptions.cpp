// The options object and its file, the unit factors, the layer-side lists and the save scope.
#include "shell/CXIfcOptions.h"

#include "foundation/CXMessageLog.h"
#include "shell/CXLayerStateKeeper.h"
#include "shell/ElemTable.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordUtilities.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

using namespace hostkit;
using namespace ifcopt;
namespace fs = std::filesystem;

namespace {

// Keeps the option values in one flat byte block addressed by offset, with an optional run of
// layer names after it. CXIfcOptions::Get makes the object with defaults and loads the file over
// them; the static getters go through Get, so reading an option for the first time can open the
// file. The unit factors are a separate global, brought up to date by UpdateUnitFactors and not by
// setting a unit. Layer names are matched to layer indexes on demand and cached. CXElementsForSave
// reads the save scope once, in its constructor, and then tests elements against that snapshot.
constexpr const char* kDefaultLibraryFolder = "DEFAULT_IFC_LIB";
constexpr double kFeetPerMetre = 3.2808398950131;

std::unique_ptr<CXIfcOptions> g_options;
UnitFactors g_unitFactors;

// Both bounds are inclusive: the length unit entry {4, 1, 4} accepts 1, 2, 3 and 4 at offset 4 and
// refuses 0 and 5.
struct Range {
    int32_t offset, low, high;
};
// The checks a loaded block must pass.
constexpr Range kChecks[] = {{kOffLengthUnit, 1, 4}, {kOffAreaUnit, 1, 3},    {kOffVolumeUnit, 1, 3},
                             {kOffAngleUnit, 1, 3},  {kOffSiteExport, 0, 4},  {kOffSiteGeometry, 1, 3}};

// Despite its name this creates and loads the object when there is none yet; it gives null only
// when that creation throws.
CXIfcOptions* Existing() { return CXIfcOptions::Get(); }

// A missing options object reads as false here. That is why the options whose byte means "off"
// have their own functions below: negating this result would turn a missing object into true.
bool Flag(int32_t offset) {
    CXIfcOptions* o = Existing();
    return o && o->GetByte(offset) != 0;
}

} // namespace

UnitFactors& GetUnitFactors() { return g_unitFactors; }

CXIfcOptions::CXIfcOptions() { SetDefaults(); }

CXIfcOptions::~CXIfcOptions() = default;

// The constructor sets the defaults before Load runs, and the result of Load is not looked at: an
// absent file simply leaves the defaults in place. An exception from either step drops the
// half-made object, so the caller gets null and the next call tries again.
CXIfcOptions* CXIfcOptions::Get() {
    if (!g_options) {
        try {
            g_options = std::make_unique<CXIfcOptions>();
            g_options->Load();
        } catch (...) {
            g_options.reset();
        }
    }
    return g_options.get();
}

// Changes that were not saved are lost, and pointers obtained from Get are no longer valid. The
// next Get builds a new object and reads the file again.
void FreeIfcOptions() { g_options.reset(); }

// Tests g_options directly instead of calling Get, so that saving when nothing was ever loaded
// does not create an object; it returns false then.
bool SaveIfcOptions() { return g_options && g_options->Save(); }

// The block is a plain byte array, so values are copied out with memcpy; reading through a cast
// pointer would break the alignment and aliasing rules. The offset is not checked: the caller must
// leave room for 4 bytes before the end of the block, and GetReal needs 8.
int32_t CXIfcOptions::GetInt(int32_t offset) const {
    int32_t v;
    std::memcpy(&v, block_ + offset, 4);
    return v;
}

void CXIfcOptions::SetInt(int32_t offset, int32_t value) { std::memcpy(block_ + offset, &value, 4); }

double CXIfcOptions::GetReal(int32_t offset) const {
    double v;
    std::memcpy(&v, block_ + offset, 8);
    return v;
}

void CXIfcOptions::SetReal(int32_t offset, double value) { std::memcpy(block_ + offset, &value, 8); }

// Must give a block that IsValid accepts, because Load and Save fall back on it when validation
// fails. The size and the six checked settings are therefore set explicitly: zero would fail for
// all of them but the site export.
void CXIfcOptions::SetDefaults() {
    std::memset(block_, 0, sizeof block_);
    SetInt(kOffSize, kBlockSize);
    SetInt(kOffLengthUnit, 2);
    SetInt(kOffAreaUnit, 1);
    SetInt(kOffVolumeUnit, 1);
    SetInt(kOffAngleUnit, 1);
    SetInt(kOffSiteExport, 4);
    SetInt(kOffSiteGeometry, 1);
    // Offsets 28, 29, 33 and 34 are kOffDoorBrep, kOffObjectBrep, kOffShowOptions and
    // kOffKeepGuids. Option bytes not set here stay 0 from the memset, which for the names ending
    // in Off means that the option is on.
    SetByte(28, 1);
    SetByte(29, 1);
    SetByte(33, 1);
    SetByte(34, 1);
    SetByte(44, 1);
    SetReal(kOffSpaceTolerance, 400.0);
    extra_.clear();
    layersBuilt_ = false;
}

CXIfcOptions::Values CXIfcOptions::GetValues() const {
    Values values;
    std::memcpy(values.block.data(), block_, sizeof block_);
    values.extra = extra_;
    return values;
}

// Replaces the layer names along with the block, so the cached layer indexes no longer belong to
// them and must be built again.
void CXIfcOptions::SetValues(const Values& values) {
    std::memcpy(block_, values.block.data(), sizeof block_);
    extra_ = values.extra;
    layersBuilt_ = false;
}

// Checks the stored block size and the ranges in kChecks, nothing else; the save scope, for
// example, is not covered and is brought into range by GetSaveScope.
bool CXIfcOptions::IsValid() const {
    if (uint32_t(GetInt(kOffSize)) != uint32_t(kBlockSize))
        return false;
    for (const Range& check : kChecks) {
        int32_t v = GetInt(check.offset);
        if (v < check.low || v > check.high)
            return false;
    }
    return true;
}

fs::path CXIfcOptions::FilePath(const char* fileName, int32_t limit, bool* fits) {
    char folder[4096];
    *fits = false;
    if (!fileName || !GetMakerPrefsPath(folder, int32_t(sizeof folder)))
        return {};
    // The limit covers folder and file name together. For the 16 characters of "IFC2XPOption.dat",
    // the load limit of 510 allows a folder path of up to 493 characters, and the save limit of
    // 298 allows up to 281. A name longer than the limit makes the right side negative, so every
    // folder is refused.
    if (int32_t(std::strlen(folder)) >= limit - int32_t(std::strlen(fileName)))
        return {};
    *fits = true;
    return fs::path(folder) / fileName;
}

namespace {
// The extra block is read in chunks of this many bytes, so memory grows only with bytes the file really has.
constexpr uint32_t kExtraReadChunk = 64 * 1024;
} // namespace

// Grows the buffer by one chunk before each read. A stated size of 150000 is read as 65536, 65536
// and 18928 bytes; if the file ends earlier, the short count stops the loop with at most one chunk
// allocated in excess. On false, extra_ holds partial data that the caller has to clear.
bool CXIfcOptions::ReadExtraBlock(HostFile* file, uint32_t extraSize) {
    // The stated size is believed only as far as the file's bytes reach: it is never allocated up front.
    if (extraSize > uint32_t(INT32_MAX))
        return false;
    extra_.clear();
    while (extra_.size() < extraSize) {
        uint32_t chunk = std::min<uint32_t>(kExtraReadChunk, extraSize - uint32_t(extra_.size()));
        size_t at = extra_.size();
        extra_.resize(at + chunk);
        int32_t got = int32_t(chunk);
        int32_t result = ReadFileBytes(file, extra_.data() + at, &got);
        if (result != kOk || got != int32_t(chunk))
            return false;
    }
    return true;
}

namespace {

// The damage said last: the options are read more than once in a run, and each damage is said once.
std::string& ReportedDamage() {
    static std::string reported;
    return reported;
}

// One line of the report when an options file that is there cannot be used as it is.
void ReportDamagedOptions(const fs::path& path, const char* what, const char* consequence) {
    const std::string damage = path.string() + '\n' + what;
    if (ReportedDamage() == damage)
        return;
    ReportedDamage() = damage;
    gMessageLog.Append("Warning: the options file ").Append(path.string().c_str()).Append(" is damaged (")
        .Append(what).Append("); ").Append(consequence).Append("\n");
}

} // namespace

// Reads into a local block first, so a short file never leaves a mix of old and new values in
// block_. When the path does not fit or the file cannot be opened, the current values stay
// untouched; a short or invalid block resets everything to the defaults. Damaged layer lists alone
// do not fail the load: they are dropped and the other options are kept.
bool CXIfcOptions::Load(const char* fileName) {
    bool fits = false;
    fs::path path = FilePath(fileName, kLoadPathLimit, &fits);
    if (!fits)
        return false;
    HostFile* file = nullptr;
    if (OpenFileAtPath(path, &file, false) != kOk || !file)
        return false;
    uint8_t block[kBlockSize] = {};
    int32_t count = kBlockSize;
    bool complete = ReadFileBytes(file, block, &count) == kOk && count == kBlockSize;
    if (!complete) {
        CloseFile(file);
        SetDefaults();
        ReportDamagedOptions(path, "shorter than its block", "the default options are used");
        return false;
    }
    std::memcpy(block_, block, sizeof block_);
    extra_.clear();
    // The size comes from the block just copied in, so this has to follow the memcpy. Flag and
    // size must both be set for the extra block to be read; otherwise both are cleared, so that
    // they agree with the empty extra_.
    uint32_t extraSize = uint32_t(GetInt(kOffExtraSize));
    if (GetByte(kOffExtraPresent) && extraSize != 0) {
        bool ok = false;
        try {
            ok = ReadExtraBlock(file, extraSize);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (!ok) {
            extra_.clear();
            SetByte(kOffExtraPresent, 0);
            SetInt(kOffExtraSize, 0);
            ReportDamagedOptions(path, "its layer lists are cut short", "they are left out");
        }
    } else {
        SetByte(kOffExtraPresent, 0);
        SetInt(kOffExtraSize, 0);
    }
    SetInt(kOffExtraReserved, 0);
    // Older files may hold a password here; it is never kept.
    std::memset(block_ + kOffPassword, 0, kPasswordSize);
    CloseFile(file);
    layersBuilt_ = false;
    // Validation runs after the extra block was read; SetDefaults clears extra_ as well, so no
    // layer names survive from a refused block.
    if (!IsValid()) {
        SetDefaults();
        ReportDamagedOptions(path, "its size or a unit or site setting is out of range",
                             "the default options are used");
        return false;
    }
    ReportedDamage().clear();
    return true;
}

// An invalid block is replaced by the defaults in memory too, not just in the file. The reserved
// field and the password are cleared in the local image only, so the live block keeps what it
// holds there.
bool CXIfcOptions::Save(const char* fileName) {
    layersBuilt_ = false;
    bool fits = false;
    fs::path path = FilePath(fileName, kSavePathLimit, &fits);
    if (!fits)
        return false;
    if (!IsValid())
        SetDefaults();
    // Flag, size and data have to agree in the file, because Load expects the names right after
    // the block whenever flag and size are set. If one of the three is missing, the other two are
    // written as absent.
    if (extra_.empty() || !GetByte(kOffExtraPresent) || GetInt(kOffExtraSize) == 0) {
        SetByte(kOffExtraPresent, 0);
        SetInt(kOffExtraSize, 0);
    }
    uint8_t image[kBlockSize];
    std::memcpy(image, block_, sizeof image);
    std::memset(image + kOffExtraReserved, 0, 4);
    std::memset(image + kOffPassword, 0, kPasswordSize);
    // Written whole through a new file beside the old one, never through a link planted under the name.
    std::vector<uint8_t> bytes(image, image + kBlockSize);
    if (GetByte(kOffExtraPresent)) {
        const size_t extraSize = std::min<size_t>(extra_.size(), size_t(GetInt(kOffExtraSize)));
        bytes.insert(bytes.end(), extra_.begin(), extra_.begin() + ptrdiff_t(extraSize));
    }
    return WriteFileReplacing(path, bytes.data(), bytes.size());
}

int32_t CXIfcOptions::GetValue20() {
    CXIfcOptions* o = Existing();
    return o ? o->GetInt(kOffSiteExport) : 1;
}
int32_t CXIfcOptions::GetValue24() {
    CXIfcOptions* o = Existing();
    return o ? o->GetInt(kOffSiteGeometry) : 1;
}
int32_t CXIfcOptions::GetSaveScope() {
    CXIfcOptions* o = Existing();
    int32_t scope = o ? o->GetInt(kOffSaveScope) : 1;
    // The block's default is 0 (a fresh block is all zeros there): any value outside 1 to 5 saves all.
    return scope >= 1 && scope <= 5 ? scope : 1;
}
bool CXIfcOptions::GetFlag28() { return Flag(kOffDoorBrep); }
bool CXIfcOptions::GetFlag29() { return Flag(kOffObjectBrep); }
bool CXIfcOptions::GetFlag30() { return Flag(kOffAreaCalc); }
bool CXIfcOptions::GetFlag31() { return Flag(kOffExtended); }
bool CXIfcOptions::GetFlag33() { return Flag(kOffShowOptions); }
bool CXIfcOptions::GetKeepIfcGuids() { return Flag(kOffKeepGuids); }
bool CXIfcOptions::GetFlag38() { return Flag(kOffShowProjectData); }
bool CXIfcOptions::GetFlag39() { return Flag(kOffShowTree); }
bool CXIfcOptions::IsFlag46Clear() {
    CXIfcOptions* o = Existing();
    return o && o->GetByte(kOffBoundariesOff) == 0;
}
bool CXIfcOptions::GetFlag47() { return Flag(kOffDefaultDoor); }
bool CXIfcOptions::IsFlag48Clear() {
    CXIfcOptions* o = Existing();
    return o && o->GetByte(kOffContainmentOff) == 0;
}
double CXIfcOptions::GetReal1984() {
    CXIfcOptions* o = Existing();
    return o ? o->GetReal(kOffSpaceTolerance) : 0.0;
}
bool CXIfcOptions::GetFlag1992() { return Flag(kOffShowLibrary); }
bool CXIfcOptions::GetFlag1993() { return Flag(kOffShowDatabase); }

// Copies at most 255 characters into the 256 zeroed bytes, so longer text is cut and the last byte
// remains the terminator. Disabling the path, or passing null, also erases the stored text. Empty
// text leaves the flag on, but GetPath still reports no path because it tests the first character
// too.
void CXIfcOptions::SetPath(bool enabled, const char* text) {
    SetByte(kOffPsetEnabled, enabled ? 1 : 0);
    std::memset(block_ + kOffPsetPath, 0, kPsetPathChars + 1);
    if (enabled && text)
        std::strncpy(reinterpret_cast<char*>(block_ + kOffPsetPath), text, kPsetPathChars);
    else
        SetByte(kOffPsetEnabled, 0);
}

// A null buffer is allowed and just asks whether a path is set.
bool CXIfcOptions::GetPath(char* buffer) const {
    const char* text = reinterpret_cast<const char*>(block_ + kOffPsetPath);
    if (!GetByte(kOffPsetEnabled) || !text[0])
        return false;
    if (buffer)
        std::memcpy(buffer, text, strnlen(text, kPsetPathChars + 1) + 1);
    return true;
}

// Refuses text that does not fit instead of cutting it, and then leaves the old value in place.
// The size includes the terminator: the 32-byte database field takes up to 31 characters. The
// whole field is zeroed first, so no tail of a longer old value remains in the block or in the
// file.
bool CXIfcOptions::SetText(int32_t offset, int32_t size, const char* text) {
    if (!text || int32_t(std::strlen(text)) >= size)
        return false;
    std::memset(block_ + offset, 0, size_t(size));
    std::memcpy(block_ + offset, text, std::strlen(text));
    return true;
}

bool CXIfcOptions::SetLibraryPath(const CXString& path) {
    return SetText(kOffLibraryPath, kLibraryPathSize, path.GetText());
}

void CXIfcOptions::GetLibraryPath(CXString& path) const {
    const char* text = reinterpret_cast<const char*>(block_ + kOffLibraryPath);
    path.Clear();
    // Reads at most 511 characters, so a field loaded from a file without a terminator cannot run
    // into the next option.
    path.Append(text, int32_t(strnlen(text, kLibraryPathSize - 1)));
}

bool CXIfcOptions::SetEdmText1(const char* text) { return SetText(kOffEdmFolder, 256, text); }
bool CXIfcOptions::SetEdmText2(const char* text) { return SetText(kOffEdmDatabase, 32, text); }
bool CXIfcOptions::SetEdmText4(const char* text) { return SetText(kOffEdmRepository, 128, text); }
bool CXIfcOptions::SetEdmText5(const char* text) { return SetText(kOffEdmModel, 128, text); }

// Has to be called after the unit settings change, since neither Load nor SetInt does it. With
// length unit 2, a host length of 1.5 becomes 1500 in the file. Area unit 2 squares the feet per
// metre, giving about 10.764, and volume unit 2 cubes it, giving about 35.315. Angle unit 1
// multiplies by 180/pi, which turns radians into degrees.
void CXIfcOptions::UpdateUnitFactors() const {
    UnitFactors& f = g_unitFactors;
    switch (GetInt(kOffLengthUnit)) {
    case 1: f.length = 1.0; break;
    case 2: f.length = 1000.0; break;
    case 3: f.length = 39.370078740157; break;
    default: break;
    }
    switch (GetInt(kOffAreaUnit)) {
    case 1: f.area = 1.0; break;
    case 2: f.area = kFeetPerMetre * kFeetPerMetre; break;
    default: break;
    }
    switch (GetInt(kOffVolumeUnit)) {
    case 1: f.volume = 1.0; break;
    case 2: f.volume = kFeetPerMetre * kFeetPerMetre * kFeetPerMetre; break;
    default: break;
    }
    switch (GetInt(kOffAngleUnit)) {
    case 1: f.angle = 57.29577951308232; break;
    case 2: f.angle = 1.0; break;
    default: break;
    }
}

// Stores each name with a terminating zero and closes each list with one more zero. Exterior A and
// B with interior C become the 8 bytes A 0 B 0 0 C 0 0. An empty exterior list still writes its
// closing zero, which is how SplitLayerList knows that the names after it are interior ones.
// Switching the lists off, or passing two empty ones, removes the block.
void CXIfcOptions::SetLayerList(bool use, const CXPagedArray<CXString>& exterior,
                                const CXPagedArray<CXString>& interior) {
    extra_.clear();
    SetByte(kOffExtraPresent, 0);
    SetInt(kOffExtraSize, 0);
    layersBuilt_ = false;
    if (!use || (exterior.GetCount() == 0 && interior.GetCount() == 0))
        return;
    auto append = [&](const CXPagedArray<CXString>& names) {
        for (int32_t k = 0; k < names.GetCount(); ++k) {
            const CXString& n = names.At(k);
            extra_.insert(extra_.end(), n.GetText(), n.GetText() + n.GetLength());
            extra_.push_back(0);
        }
        extra_.push_back(0);
    };
    append(exterior);
    append(interior);
    SetByte(kOffExtraPresent, 1);
    SetInt(kOffExtraSize, int32_t(extra_.size()));
}

bool CXIfcOptions::SplitLayerList(CXPagedArray<CXString>& exterior, CXPagedArray<CXString>& interior) const {
    exterior.Clear();
    interior.Clear();
    if (extra_.empty() || !GetByte(kOffExtraPresent))
        return false;
    CXPagedArray<CXString>* list = &exterior;
    size_t k = 0;
    while (k < extra_.size()) {
        // A zero where a name should start closes the current list. In A 0 B 0 0 C 0 0 the zero at
        // index 4 switches to the interior list, and the one at index 7 ends the walk.
        if (extra_[k] == 0) {
            if (list == &interior)
                break;
            list = &interior;
            ++k;
            continue;
        }
        size_t end = k;
        while (end < extra_.size() && extra_[end] != 0)
            ++end;
        CXString name;
        name.Append(reinterpret_cast<const char*>(extra_.data() + k), int32_t(end - k));
        list->Push(name);
        k = end + 1;
    }
    return true;
}

// Turns the stored names into layer indexes once and keeps them until layersBuilt_ is cleared by
// Load, Save, SetValues, SetDefaults or SetLayerList. Returns false without touching the cached
// lists when no names are stored, so callers must test the result before using them.
bool CXIfcOptions::BuildLayerSides() {
    if (layersBuilt_)
        return true;
    CXPagedArray<CXString> exterior, interior;
    if (!SplitLayerList(exterior, interior))
        return false;
    exteriorLayers_.Clear();
    interiorLayers_.Clear();
    int32_t count = recenv::GetAttributeCount(kAttrLayer);
    auto contains = [](const CXPagedArray<CXString>& names, const char* name) {
        for (int32_t k = 0; k < names.GetCount(); ++k)
            if (CompareTextsNoCase(names.At(k).GetText(), name) == 0)
                return true;
        return false;
    };
    // Starts at 2, so layer 1 is in neither list even if its name is stored. The exterior names
    // are tried first, which makes a layer named in both lists an exterior one.
    for (int32_t index = 2; index <= count; ++index) {
        char name[256];
        recenv::GetLayerName(index, name);
        if (contains(exterior, name))
            exteriorLayers_.Push(int16_t(index));
        else if (contains(interior, name))
            interiorLayers_.Push(int16_t(index));
    }
    layersBuilt_ = true;
    return true;
}

int32_t CXIfcOptions::GetElementLayerSide(ElemTable& table, RecordIndex i) {
    if (!BuildLayerSides())
        return 2;
    int16_t layer = table.GetLayer(i);
    for (int32_t k = 0; k < exteriorLayers_.GetCount(); ++k)
        if (exteriorLayers_.At(k) == layer)
            return 1;
    for (int32_t k = 0; k < interiorLayers_.GetCount(); ++k)
        if (interiorLayers_.At(k) == layer)
            return 0;
    return 2;
}

// Keeps the caller's layer when it is already on the wanted side, otherwise replaces it with the
// lowest index of that side. On false the caller's value is unchanged.
bool CXIfcOptions::PickSideLayer(bool exterior, int16_t* layer) {
    if (!layer || !BuildLayerSides())
        return false;
    const CXPagedArray<int16_t>& side = exterior ? exteriorLayers_ : interiorLayers_;
    for (int32_t k = 0; k < side.GetCount(); ++k)
        if (side.At(k) == *layer)
            return true;
    if (side.GetCount() == 0)
        return false;
    *layer = side.At(0);
    return true;
}

// A stored path wins and is returned as it is, without testing that the folder exists; only the
// default folder is checked and created.
bool GetDefaultIfcLibraryFolder(fs::path& folder) {
    CXIfcOptions* o = CXIfcOptions::Get();
    if (o) {
        CXString stored;
        o->GetLibraryPath(stored);
        if (!stored.IsEmpty()) {
            folder = fs::path(stored.GetText());
            return true;
        }
    }
    fs::path data;
    if (!Location::ToAddOnDataFolder(data))
        return false;
    fs::path library = data / kDefaultLibraryFolder;
    if (ValidateFolderPath(library, false) != 0 && !EnsureFolder(library))
        return false;
    folder = library;
    return true;
}

bool CXSelElem::operator==(const CXSelElem& other) const {
    return type_ == other.type_ && std::memcmp(&guid_, &other.guid_, sizeof guid_) == 0;
}

// Scopes 2 and 4 filter by visible layer, 3 and 4 by the current story, 5 by selection, and 1 sets
// no filter. If the current story cannot be found, the story filter stays off and elements of all
// stories pass. The selection is also collected when the caller only wants it reported.
CXElementsForSave::CXElementsForSave(bool reportSelection) : reportSelection_(reportSelection) {
    int32_t scope = CXIfcOptions::GetSaveScope();
    if (scope == 2 || scope == 4) {
        layerFilter_ = true;
        int32_t count = recenv::GetAttributeCount(kAttrLayer);
        for (int32_t index = 1; index <= count; ++index)
            // The export shows every layer while it runs: the layers the user sees are those it did not show.
            if (CXLayerStateKeeper::IsShownToTheUser(index))
                visibleLayers_.Push(int16_t(index));
    }
    if (scope == 3 || scope == 4) {
        int16_t current = 0;
        if (GetCurrentStoryIndex(&current)) {
            storyFilter_ = true;
            currentStory_ = current;
        }
    }
    if (scope == 5) {
        selectionScope_ = true;
        CollectSelection();
    } else if (reportSelection) {
        CollectSelection();
    }
}

void CXElementsForSave::CollectSelection() {
    ElemTable table(1);
    if (table.Count() != 1)
        return;
    struct Context {
        CXPagedArray<CXSelElem>* selected;
    } context{&selected_};
    // The callback captures nothing, so the target list travels through the context pointer. The
    // record is released whether or not the fetch succeeded, and an element that cannot be fetched
    // is left out.
    ForEachSelectedElementIfAny(table, kFirstRecord, &context, [](ElemTable& t, RecordIndex i, void* c) {
        if (t.FetchElem(i))
            static_cast<Context*>(c)->selected->Push(CXSelElem(t.GetTypeId(i), *t.GetGuid(i)));
        t.ReleaseRecord(i);
        return true;
    });
}

bool CXElementsForSave::IsSelected(ElemTable& table, RecordIndex i) const {
    CXSelElem key(table.GetTypeId(i), *table.GetGuid(i));
    for (int32_t k = 0; k < selected_.GetCount(); ++k)
        if (selected_.At(k) == key)
            return true;
    return false;
}

// The selection scope decides alone; otherwise an element must pass each filter that is on. With
// an empty selection under scope 5, nothing is saved.
bool CXElementsForSave::IsElementSaved(ElemTable& table, RecordIndex i) const {
    if (selectionScope_)
        return IsSelected(table, i);
    bool saved = true;
    if (layerFilter_) {
        int16_t layer = table.GetLayer(i);
        saved = false;
        // visibleLayers_ was filled in ascending order, so the search can stop at the first larger
        // index: for layer 4 among 1, 3 and 7 it ends at 7 without a match. Layers of 0 or below
        // are not saved under this filter.
        if (layer > 0)
            for (int32_t k = 0; k < visibleLayers_.GetCount() && visibleLayers_.At(k) <= layer; ++k)
                if (visibleLayers_.At(k) == layer)
                    saved = true;
    }
    if (saved && storyFilter_)
        saved = table.GetStoryIndex(i) == currentStory_;
    return saved;
}

// The selected flag is true only if the object was constructed with reportSelection, even under
// scope 5, where the selection was collected anyway. It does not influence the returned result.
bool CXElementsForSave::IsElementSavedEx(ElemTable& table, RecordIndex i, bool* selected) const {
    if (selected)
        *selected = reportSelection_ && IsSelected(table, i);
    return IsElementSaved(table, i);
}
