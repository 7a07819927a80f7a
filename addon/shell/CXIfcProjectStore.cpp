// The project store and its image in the project's add-on data.
#include "shell/CXIfcProjectStore.h"

#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "hostlayer/HostLayer.h"
#include "shell/RecordUtilities.h"
#include "shell/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace hostkit;
using namespace projstore;

namespace {

// Keeps the GlobalIds of project, site, building and storeys, the file record, property-set path
// and record list in one global store, and converts it to and from a tagged byte image in the
// project's add-on data. Read or InitRecords fetches the image and Parse fills the store; Save has
// BuildImage write it back. In between, the getters hand out stored GlobalIds and create missing
// ones in memory, which last only if Save runs afterwards. Ensure makes an empty store without
// reading the project, so holdsProjectData_ records whether saving may replace the stored data.
constexpr int32_t kHeaderSize = 4;          // platform sign and version
// The record lengths below include these 8 bytes. The tree value record, for example, is 8 for tag
// and length, 4 for the value and 64 zeros, together 76. BuildImage must write exactly these
// sizes, because Parse stops at a record of another length.
constexpr int32_t kTagHeaderSize = 8;       // tag and length
constexpr int32_t kFileRecordLength = 356;
constexpr int32_t kGlobalIdRecordLength = 32;
constexpr int32_t kStoreyLength = 40;
constexpr int32_t kTextRecordLength = 524;
constexpr int32_t kTreeValueLength = 76;
constexpr int32_t kGlobalIdChars = 22;

std::unique_ptr<CXIfcProjectStore> g_store;

struct ImageWriter {
    std::vector<uint8_t> bytes;
    // Writes the bytes of the value in this machine's order, and the argument's type decides how
    // many. A changed type shifts everything behind it in the image, hence the explicit int16_t
    // cast on the platform sign.
    template <typename T>
    void Put(T value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    }
    // Takes up the full field whatever the text length: longer text is cut to field - 1 characters
    // and the rest is zero, so a terminator always fits.
    void PutText(const char* text, int32_t field) {
        size_t at = bytes.size();
        bytes.resize(at + size_t(field), 0);
        size_t n = std::min(std::strlen(text), size_t(field - 1));
        std::memcpy(bytes.data() + at, text, n);
    }
    void PutZeros(int32_t count) { bytes.resize(bytes.size() + size_t(count), 0); }
    void Tag(int32_t tag, int32_t length) {
        Put(tag);
        Put(length);
    }
};

template <typename T>
T Get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A text field read up to its terminator, at most max characters.
CXString TextField(const uint8_t* p, int32_t field, int32_t max) {
    CXString text;
    text.Append(reinterpret_cast<const char*>(p), int32_t(strnlen(reinterpret_cast<const char*>(p),
                                                                 size_t(std::min(field, max)))));
    return text;
}

// Zeroes the whole target first, so null gives an empty text and nothing of a longer old text
// stays behind the new one.
void CopyText(char* target, int32_t size, const char* text) {
    std::memset(target, 0, size_t(size));
    if (text)
        StrCopyBounded(target, text, size);
}

// The length a record of a known tag must have (the record list: its least length); 0 for other tags.
int32_t RequiredLength(int32_t tag) {
    switch (tag) {
    case kTagRecords: return 12;
    case kTagFile: return kFileRecordLength;
    case kTagProject:
    case kTagSite:
    case kTagBuilding: return kGlobalIdRecordLength;
    case kTagStorey: return kStoreyLength;
    case kTagCarried:
    case kTagPsetPath: return kTextRecordLength;
    case kTagTreeValue: return kTreeValueLength;
    default: return 0;
    }
}

// Brings an image written on a platform of the other byte order into this one's, as far as the store reads
// it; texts and values whose meaning depends on the writer's platform are cleared instead. Each record's
// length is checked against what its tag needs before anything in it is swapped or cleared: a record of
// another length ends the conversion there, as it ends the walk of Parse.
bool ConvertForeign(std::vector<uint8_t>& image, int32_t sign) {
    auto swap = [&](size_t at, int32_t size) { HostConvertByteOrder(sign, image.data() + at, size); };
    swap(0, 2);
    swap(2, 2);
    size_t at = kHeaderSize;
    while (at + kTagHeaderSize <= image.size()) {
        // Tag and length have to be swapped before they are read; the checks below depend on their
        // values in this machine's order.
        swap(at, 4);
        swap(at + 4, 4);
        int32_t tag = Get<int32_t>(image.data() + at), length = Get<int32_t>(image.data() + at + 4);
        if (length <= 0 || size_t(length) > image.size() - at)
            return tag == kTagEnd;
        int32_t required = RequiredLength(tag);
        if (required == 0)
            return false;
        if (tag == kTagRecords ? length < required : length != required)
            return true;
        uint8_t* payload = image.data() + at + kTagHeaderSize;
        switch (tag) {
        case kTagRecords: {
            swap(at + 8, 4);
            int32_t n = Get<int32_t>(payload);
            // The count comes from the image, so the loop is also bounded by the record length:
            // record k is touched only if it ends within it. Just the first 4 bytes of each record
            // are swapped.
            for (int32_t k = 0; k < n && 12 + size_t(k + 1) * kRecordSize <= size_t(length); ++k)
                swap(at + 12 + size_t(k) * kRecordSize, 4);
            break;
        }
        case kTagFile:
            // The file name stays; the path and the two values after it are cleared.
            std::memset(payload + kFileNameSize, 0, kFilePathSize + 8);
            break;
        case kTagStorey:
            swap(at + 8 + kGlobalIdField, 8);
            break;
        case kTagCarried:
        case kTagPsetPath:
            std::memset(payload, 0, kTextField);
            // Only the first of the two flag bytes is cleared. For the property-set path the
            // second one survives, so GetPsetPath then reports that a choice was made and gives an
            // empty path.
            payload[kTextField] = 0;
            break;
        case kTagTreeValue:
            swap(at + 8, 4);
            break;
        default: // project, site and building: texts only
            break;
        }
        at += size_t(length);
    }
    return true;
}

} // namespace

// The name is the GUID text of the new GlobalId, and stays empty if the GlobalId cannot be
// converted.
CXObjectData CXObjectData::MakeNew() {
    CXString globalId = NewGlobalIdString();
    char guidText[kGuidTextSize] = {};
    GUID guid{};
    if (GlobalIdToGuid(globalId.GetText(), guid))
        GuidToText(guid, guidText, kGuidTextSize);
    return CXObjectData(globalId.GetText(), guidText);
}

void CXObjectData::AssignNames(const CXObjectData& other) {
    globalId_ = other.globalId_;
    name_ = other.name_;
}

void CXBuildingStoreyData::Assign(const CXBuildingStoreyData& other) {
    AssignNames(other);
    elevation_ = other.elevation_;
    value_ = other.value_;
}

CXIfcProjectStore::CXIfcProjectStore() = default;

CXIfcProjectStore::~CXIfcProjectStore() { MemHandle::Kill(&records_); }

CXIfcProjectStore* CXIfcProjectStore::Current() { return g_store.get(); }

// Swallows a failed creation and returns null, so callers test the pointer instead of catching
// exceptions.
CXIfcProjectStore* CXIfcProjectStore::Ensure() {
    if (!g_store) {
        try {
            g_store = std::make_unique<CXIfcProjectStore>();
        } catch (...) {
            return nullptr;
        }
    }
    return g_store.get();
}

// The handle starts with the count, followed by the records. A missing handle, or one too small
// for the count, counts as 0.
int32_t CXIfcProjectStore::RecordCount() const {
    if (!records_ || MemHandle::GetSize(records_) < 4)
        return 0;
    return Get<int32_t>(reinterpret_cast<const uint8_t*>(*records_));
}

// Builds a list of one record: the 4-byte count, then the record itself. The last text starts at
// 520 and takes 128 bytes, so kRecordSize must be at least 648. The old list is freed first, so a
// failed allocation leaves none.
bool CXIfcProjectStore::MakeDefaultRecords() {
    MemHandle::Kill(&records_);
    records_ = MemHandle::Allocate(4 + kRecordSize);
    if (!records_)
        return false;
    uint8_t* p = reinterpret_cast<uint8_t*>(*records_);
    int32_t one = 1, two = 2, twentyTwo = 22;
    std::memcpy(p, &one, 4);
    uint8_t* r = p + 4;
    std::memcpy(r + 0, &two, 4);
    std::memcpy(r + 4, &twentyTwo, 4);
    CopyText(reinterpret_cast<char*>(r + 136), 256, "Building Design");
    CopyText(reinterpret_cast<char*>(r + 520), 128, "Buiding Designer Office");
    return true;
}

// The result says whether project data was found, not whether the store is usable: without data it
// is false although default records have been made. With skipReading the project is not asked, and
// true means only that records exist.
bool CXIfcProjectStore::InitRecords(bool skipReading) {
    // Has to be taken before Ensure, which would make g_store non-null and hide that the store is
    // new.
    bool fresh = !g_store;
    CXIfcProjectStore* store = Ensure();
    if (!store)
        return false;
    bool found = true;
    if (!skipReading) {
        HostHandle data = nullptr;
        found = HostReadProjectAddOnData(&data) && data;
        if (found && fresh) {
            // A store made on load takes the whole image: the GlobalIds are what must survive.
            store->Parse(reinterpret_cast<const uint8_t*>(*data), MemHandle::GetSize(data));
        } else if (found && !store->records_) {
            // A store that exists but has no records may hold GlobalIds made in this run, so the
            // image is parsed into a temporary store and only its records are taken over. Clearing
            // the temporary's pointer keeps its destructor from freeing the handle now owned by
            // the store.
            CXIfcProjectStore parsed;
            if (parsed.Parse(reinterpret_cast<const uint8_t*>(*data), MemHandle::GetSize(data)) && parsed.records_) {
                store->records_ = parsed.records_;
                parsed.records_ = nullptr;
            }
        }
        MemHandle::Kill(&data);
        // A fresh store took the whole image; without project data there is nothing it could replace.
        if (fresh || !found)
            store->holdsProjectData_ = true;
    }
    if (!store->records_ && !store->MakeDefaultRecords())
        return false;
    return found;
}

// Returns false if the header or the record list cannot be used. Once the list has been read the
// result is true, even if a later record is damaged: the walk ends there and everything read
// before it is kept. The caller keeps ownership of data, which is copied because a foreign image
// is converted in place.
bool CXIfcProjectStore::Parse(const uint8_t* data, int32_t size) {
    if (!data || size < kHeaderSize)
        return false;
    std::vector<uint8_t> image(data, data + size);
    int16_t sign = Get<int16_t>(image.data());
    int16_t version = Get<int16_t>(image.data() + 2);
    // A sign that is neither of the two known native ones is swapped and tested again. If it then
    // is a known sign other than the Windows one, the image has the other byte order and is
    // converted; anything else is refused.
    if (sign != kPlatformSignWin && sign != kPlatformSignMacIntel) {
        int16_t swapped = sign;
        HostConvertByteOrder(kPlatformSignMac, &swapped, 2);
        if (!IsKnownPlatformSign(swapped) || swapped == kPlatformSignWin)
            return false;
        if (!ConvertForeign(image, swapped))
            return false;
        // The version was read before the conversion, so it is read again in the right byte order.
        version = Get<int16_t>(image.data() + 2);
    }
    if (version != kVersion)
        return false;
    const uint8_t* p = image.data();
    size_t at = kHeaderSize;
    // The record list comes first; its count must agree with its length and with the data.
    if (at + 12 > image.size() || Get<int32_t>(p + at) != kTagRecords)
        return false;
    int32_t length = Get<int32_t>(p + at + 4);
    int32_t n = Get<int32_t>(p + at + 8);
    // The 16 is the 4-byte header plus the 12 bytes in front of the first record. Limiting n by
    // the data size first keeps kRecordSize * n from overflowing in the comparison after it. The
    // old records are freed only after all these checks, so a refused list leaves them in place.
    if (n < 0 || n > (size - 16) / kRecordSize || length != 12 + kRecordSize * n ||
        at + size_t(length) > image.size())
        return false;
    MemHandle::Kill(&records_);
    records_ = MemHandle::Allocate(4 + kRecordSize * n);
    if (!records_)
        return false;
    std::memcpy(*records_, p + at + 8, size_t(4 + kRecordSize * n));
    at += size_t(length);
    while (at + kTagHeaderSize <= image.size()) {
        int32_t tag = Get<int32_t>(p + at);
        length = Get<int32_t>(p + at + 4);
        // This is also the normal end: the end tag is written with length 0.
        if (length <= 0 || at + size_t(length) > image.size())
            break;
        const uint8_t* payload = p + at + kTagHeaderSize;
        bool known = true;
        switch (tag) {
        case kTagFile:
            if (length != kFileRecordLength)
                return true;
            file_.name = TextField(payload, kFileNameSize, kFileNameSize - 1);
            file_.path = TextField(payload + kFileNameSize, kFilePathSize, kFilePathSize - 1);
            file_.value1 = Get<int32_t>(payload + kFileNameSize + kFilePathSize);
            file_.value2 = Get<int32_t>(payload + kFileNameSize + kFilePathSize + 4);
            break;
        case kTagProject:
        case kTagSite:
        case kTagBuilding: {
            // The length is checked before the text is read: a shorter record ends where its bytes end.
            if (length != kGlobalIdRecordLength)
                return true;
            CXString id = TextField(payload, kGlobalIdField, kGlobalIdField - 1);
            if (id.GetLength() != kGlobalIdChars)
                return true;
            CXPagedArray<CXObjectData>& list = tag == kTagProject ? projects_ : tag == kTagSite ? sites_ : buildings_;
            // Only the first id of each kind is taken, so an id already in the store is not
            // replaced by the image.
            if (list.GetCount() == 0)
                list.Push(CXObjectData(id.GetText()));
            break;
        }
        case kTagStorey: {
            if (length != kStoreyLength)
                return true;
            CXString id = TextField(payload, kGlobalIdField, kGlobalIdField - 1);
            if (id.GetLength() != kGlobalIdChars)
                return true;
            PushStorey(CXBuildingStoreyData(id.GetText(), Get<double>(payload + kGlobalIdField)));
            break;
        }
        case kTagCarried:
        case kTagPsetPath: {
            if (length != kTextRecordLength)
                return true;
            CXString text = TextField(payload, kTextField, kTextChars);
            char* target = tag == kTagCarried ? carried_ : psetPath_;
            CopyText(target, kTextChars + 1, text.GetText());
            if (tag == kTagCarried) {
                carriedFlags_[0] = payload[kTextField];
                carriedFlags_[1] = payload[kTextField + 1];
            } else {
                psetGiven_ = payload[kTextField];
                psetSet_ = payload[kTextField + 1];
            }
            break;
        }
        case kTagTreeValue:
            if (length != kTreeValueLength)
                return true;
            treeValue_ = Get<int32_t>(payload);
            break;
        default:
            known = false;
            break;
        }
        // The break in the default case leaves only the switch, so this flag is needed to end the
        // loop at an unknown tag.
        if (!known)
            break;
        at += size_t(length);
    }
    return true;
}

// Throws away the current store first, together with GlobalIds that were not saved. Without
// project data it returns false and no store exists afterwards. With data it returns true even if
// Parse refuses the image, and the store then has the default records.
bool CXIfcProjectStore::Read() {
    g_store.reset();
    HostHandle data = nullptr;
    if (!HostReadProjectAddOnData(&data) || !data)
        return false;
    CXIfcProjectStore* store = Ensure();
    if (!store) {
        MemHandle::Kill(&data);
        return false;
    }
    store->MakeDefaultRecords();
    store->Parse(reinterpret_cast<const uint8_t*>(*data), MemHandle::GetSize(data));
    // Parse frees the old records before allocating new ones, so a failed allocation there can
    // leave the store without any.
    if (!store->records_)
        store->MakeDefaultRecords();
    store->holdsProjectData_ = true;
    MemHandle::Kill(&data);
    return true;
}

// On success the caller owns the new handle and must kill it. Fails without a store, without at
// least one record, or when the handle is smaller than its count demands.
bool CXIfcProjectStore::BuildImage(HostHandle* image) {
    CXIfcProjectStore* s = g_store.get();
    if (!s || !image || !s->records_)
        return false;
    int32_t n = s->RecordCount();
    if (n <= 0 || MemHandle::GetSize(s->records_) < 4 + kRecordSize * n)
        return false;
    ImageWriter w;
    w.Put(int16_t(GetPlatformSign()));
    w.Put(kVersion);
    // Has to be the first record, because Parse refuses an image that starts with any other tag.
    w.Tag(kTagRecords, 12 + kRecordSize * n);
    const uint8_t* records = reinterpret_cast<const uint8_t*>(*s->records_);
    w.bytes.insert(w.bytes.end(), records, records + 4 + size_t(kRecordSize) * size_t(n));
    if (!s->file_.name.IsEmpty()) {
        w.Tag(kTagFile, kFileRecordLength);
        w.PutText(s->file_.name.GetText(), kFileNameSize);
        w.PutText(s->file_.path.GetText(), kFilePathSize);
        w.Put(s->file_.value1);
        w.Put(s->file_.value2);
    }
    auto putIds = [&](int32_t tag, CXPagedArray<CXObjectData>& list) {
        for (int32_t k = 0; k < list.GetCount(); ++k) {
            w.Tag(tag, kGlobalIdRecordLength);
            w.PutText(list.At(k).GlobalId().GetText(), kGlobalIdField);
        }
    };
    putIds(kTagProject, s->projects_);
    putIds(kTagSite, s->sites_);
    putIds(kTagBuilding, s->buildings_);
    // Only GlobalId and elevation of a storey are written; its name and value are not in the image
    // and are gone after the next read.
    for (int32_t k = 0; k < s->stories_.GetCount(); ++k) {
        w.Tag(kTagStorey, kStoreyLength);
        w.PutText(s->stories_.At(k).GlobalId().GetText(), kGlobalIdField);
        w.Put(s->stories_.At(k).Elevation());
    }
    w.Tag(kTagCarried, kTextRecordLength);
    w.PutText(s->carried_, kTextField);
    w.Put(s->carriedFlags_[0]);
    w.Put(s->carriedFlags_[1]);
    w.PutZeros(2);
    w.Tag(kTagPsetPath, kTextRecordLength);
    w.PutText(s->psetPath_, kTextField);
    w.Put(s->psetGiven_);
    w.Put(s->psetSet_);
    w.PutZeros(2);
    w.Tag(kTagTreeValue, kTreeValueLength);
    w.Put(s->treeValue_);
    w.PutZeros(64);
    w.Tag(kTagEnd, 0);
    HostHandle handle = MemHandle::Allocate(int32_t(w.bytes.size()));
    if (!handle)
        return false;
    std::memcpy(*handle, w.bytes.data(), w.bytes.size());
    *image = handle;
    return true;
}

// Makes a store and default records if needed. The file record is taken over before anything can
// fail, so it stays in the store even if nothing is written. True can also mean that the stored
// data was deliberately left alone.
bool CXIfcProjectStore::Save(const CXFileRecord* file) {
    CXIfcProjectStore* s = Ensure();
    if (!s)
        return false;
    if (file)
        s->file_ = *file;
    if (!s->records_ && !s->MakeDefaultRecords())
        return false;
    HostHandle image = nullptr;
    if (!BuildImage(&image))
        return false;
    // The image goes back to the project, so the GlobalIds survive the next read; but never over stored
    // data that this store did not read (a default or fresh store would drop the stored GlobalIds).
    if (!s->holdsProjectData_ && HostReadProjectAddOnData(nullptr)) {
        MemHandle::Kill(&image);
        return true;
    }
    bool stored = HostStoreProjectAddOnData(image) == kOk;
    MemHandle::Kill(&image);
    // From here on the project's data is this store's own image, so later saves may replace it.
    if (stored)
        s->holdsProjectData_ = true;
    return stored;
}

bool CXIfcProjectStore::ApplyFlagsAndSave() {
    CXIfcProjectStore* s = Current();
    if (!s)
        return Save(nullptr);
    // Works on a copy because Save assigns its argument to s->file_; passing that member itself
    // would assign it to itself.
    CXFileRecord file = s->file_;
    return Save(&file);
}

void CXIfcProjectStore::Free() { g_store.reset(); }

// Frees just the record list and keeps the GlobalIds. InitRecords can fetch the list from the
// project again; a Save before that writes the default records instead.
void CXIfcProjectStore::DropRecords() {
    if (g_store)
        MemHandle::Kill(&g_store->records_);
}

// The new id is put into the list, so repeated calls give the same id while the store lives.
CXString CXIfcProjectStore::FirstOrNew(CXPagedArray<CXObjectData>& list) {
    if (list.GetCount() == 0)
        list.Push(CXObjectData::MakeNew());
    return list.At(0).GlobalId();
}

bool CXIfcProjectStore::HasProjectData() {
    CXIfcProjectStore* s = Ensure();
    return s && s->projects_.GetCount() > 0;
}

CXString CXIfcProjectStore::GetProjectGlobalId() {
    CXIfcProjectStore* s = Ensure();
    return s ? FirstOrNew(s->projects_) : CXString();
}

// Unlike the project id, the site and building ids do not create a store: without one the result
// is an empty text.
CXString CXIfcProjectStore::GetSiteGlobalId() { return g_store ? FirstOrNew(g_store->sites_) : CXString(); }

CXString CXIfcProjectStore::GetBuildingGlobalId() {
    return g_store ? FirstOrNew(g_store->buildings_) : CXString();
}

// Reuses the earliest added storey within the tolerance, otherwise adds one with a new GlobalId,
// so asking again for the same elevation gives the same id. It can return the same id for two
// storeys at one level; GetUnusedStoreyGlobalId tells those apart.
CXString CXIfcProjectStore::GetStoreyGlobalId(double elevation) {
    CXIfcProjectStore* s = g_store.get();
    if (!s)
        return CXString();
    const int32_t near = s->FirstStoreyNear(elevation);
    if (near >= 0)
        return s->stories_.At(near).GlobalId();
    CXObjectData fresh = CXObjectData::MakeNew();
    s->PushStorey(CXBuildingStoreyData(fresh.GlobalId().GetText(), fresh.Name().GetText(), elevation));
    return fresh.GlobalId();
}

void CXIfcProjectStore::SetSpatialGlobalIds(const char* project, const char* site, const char* building) {
    // A store that has read the project's data, so that saving it replaces that data.
    if (!g_store)
        InitRecords(false);
    CXIfcProjectStore* s = g_store.get();
    if (!s)
        return;
    // Null or empty text leaves the stored id alone, so a caller can set just one of the three.
    // Only the first entry of a list is replaced.
    auto keep = [](CXPagedArray<CXObjectData>& list, const char* globalId) {
        if (!globalId || !*globalId)
            return;
        // The name is the GlobalId's GUID text, as for a GlobalId made here.
        char guidText[kGuidTextSize] = {};
        GUID guid{};
        if (GlobalIdToGuid(globalId, guid))
            GuidToText(guid, guidText, kGuidTextSize);
        CXObjectData data(globalId, guidText);
        if (list.GetCount() == 0)
            list.Push(data);
        else
            list.At(0) = data;
    };
    keep(s->projects_, project);
    keep(s->sites_, site);
    keep(s->buildings_, building);
}

// Tries the matching storeys in the order they were added. With two storeys at one elevation and
// the first id already in used, the second is returned; with both used, a new one is added. The
// set is not changed here: the caller must insert the returned id, or the next call gives it
// again.
CXString CXIfcProjectStore::GetUnusedStoreyGlobalId(double elevation, const std::set<std::string>& used) {
    CXIfcProjectStore* s = g_store.get();
    if (!s)
        return CXString();
    for (int32_t k : s->StoreysNear(elevation)) {
        ++s->storeysExamined_;
        const CXBuildingStoreyData& d = s->stories_.At(k);
        if (!used.count(d.GlobalId().GetText()))
            return d.GlobalId();
    }
    CXObjectData fresh = CXObjectData::MakeNew();
    s->PushStorey(CXBuildingStoreyData(fresh.GlobalId().GetText(), fresh.Name().GetText(), elevation));
    return fresh.GlobalId();
}

std::vector<int32_t> CXIfcProjectStore::StoreysNear(double elevation) const {
    std::vector<int32_t> near;
    if (!std::isfinite(elevation))
        return near; // no elevation is within the tolerance of one that is not finite
    // The window is twice the tolerance wide on each side so that rounding of the bounds loses no candidate;
    // the tolerance test itself is the one the stored storeys were always matched with.
    const double reach = 2 * shell::kStoryLevelTolerance;
    auto at = storeysByElevation_.lower_bound(elevation - reach);
    for (; at != storeysByElevation_.end() && at->first <= elevation + reach; ++at)
        if (std::fabs(at->first - elevation) < shell::kStoryLevelTolerance)
            near.insert(near.end(), at->second.begin(), at->second.end());
    // The map yields candidates by elevation, but callers need them in the order the storeys were
    // added, which is the order of their indexes.
    std::sort(near.begin(), near.end());
    return near;
}

// Gives what the first entry of StoreysNear would be, or -1 if there is none, without building a
// list. Looking at front() is enough because PushStorey appends growing indexes, so the front is
// the smallest of its elevation.
int32_t CXIfcProjectStore::FirstStoreyNear(double elevation) const {
    if (!std::isfinite(elevation))
        return -1;
    const double reach = 2 * shell::kStoryLevelTolerance;
    int32_t first = -1;
    for (auto at = storeysByElevation_.lower_bound(elevation - reach);
         at != storeysByElevation_.end() && at->first <= elevation + reach; ++at)
        if (std::fabs(at->first - elevation) < shell::kStoryLevelTolerance &&
            (first < 0 || at->second.front() < first))
            first = at->second.front();
    return first;
}

// Storeys must be added through here, or the two lookup maps miss them. The count is read before
// the push and so equals the index the new storey will get. An elevation that is not finite stays
// out of the elevation map, since a NaN key would break its ordering; such a storey can still be
// found by its GlobalId.
void CXIfcProjectStore::PushStorey(const CXBuildingStoreyData& storey) {
    storeysByGlobalId_[storey.GlobalId().GetText()].push_back(stories_.GetCount());
    if (std::isfinite(storey.Elevation()))
        storeysByElevation_[storey.Elevation()].push_back(stories_.GetCount());
    stories_.Push(storey);
}

// Skips the storey if an entry with the same GlobalId, an elevation within the tolerance and value
// 0 exists. The same id at a clearly different elevation is added as a second entry. Does nothing
// without a store.
void CXIfcProjectStore::AddStorey(const char* globalId, const char* applicationName, double elevation) {
    CXIfcProjectStore* s = g_store.get();
    if (!s || !globalId)
        return;
    const auto same = s->storeysByGlobalId_.find(globalId);
    if (same != s->storeysByGlobalId_.end())
        for (int32_t k : same->second) {
            const CXBuildingStoreyData& d = s->stories_.At(k);
            if (CompareTexts(d.GlobalId().GetText(), globalId) == 0 &&
                std::fabs(d.Elevation() - elevation) < shell::kStoryLevelTolerance && d.Value() == 0)
                return;
        }
    s->PushStorey(CXBuildingStoreyData(globalId, applicationName ? applicationName : "", elevation));
}

// Any call marks the choice as made through psetSet_. Not given clears the flag but keeps the old
// text; given with a null path changes neither flag nor text. Returns null when there is no store.
CXIfcProjectStore* CXIfcProjectStore::SetPsetPath(bool given, const char* path) {
    CXIfcProjectStore* s = g_store.get();
    if (!s)
        return nullptr;
    if (!given) {
        s->psetGiven_ = 0;
    } else if (path) {
        s->psetGiven_ = 1;
        CopyText(s->psetPath_, kTextChars + 1, path);
    }
    s->psetSet_ = 1;
    return s;
}

// False means that no choice was ever recorded; true with an empty buffer means that the choice
// was to have no path. The buffer needs room for kTextChars + 1 characters, and null asks only
// whether a choice exists.
bool CXIfcProjectStore::GetPsetPath(char* buffer) {
    CXIfcProjectStore* s = g_store.get();
    if (!s || !s->psetSet_)
        return false;
    if (buffer) {
        if (s->psetGiven_ && s->psetPath_[0])
            std::memcpy(buffer, s->psetPath_, std::strlen(s->psetPath_) + 1);
        else
            buffer[0] = 0;
    }
    return true;
}

// The result is true in both cases; without a store the record is reset to an empty one, so the
// caller's old contents do not survive.
bool CXIfcProjectStore::GetFileInfo(CXFileRecord& record) {
    if (g_store)
        record = g_store->file_;
    else
        record = CXFileRecord{};
    return true;
}

void CXIfcProjectStore::SetFileInfo(const CXFileRecord& record) {
    if (CXIfcProjectStore* s = Ensure())
        s->file_ = record;
}

// Creates a store if there is none, while the getter below does not and returns 0 instead.
void CXIfcProjectStore::SetTreeDialogValue(int32_t value) {
    if (CXIfcProjectStore* s = Ensure())
        s->treeValue_ = value;
}

int32_t CXIfcProjectStore::GetTreeDialogValue() { return g_store ? g_store->treeValue_ : 0; }

// Null counts as empty text for either part, and nothing is put between the two.
CXString ConcatNames(const char* first, const char* second) {
    CXString text(first ? first : "");
    text.Append(second ? second : "");
    return text;
}
