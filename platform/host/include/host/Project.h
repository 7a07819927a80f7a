// The host project: stories, attributes, elements with their memos and user data, element defaults, links,
// selection, module and project add-on data, the place and the views. Loaded from and saved to JSON
// (ProjectFile.h); the host services work on it.
#pragma once

#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostkit/Environment.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

struct WallPlanIndex; // WallSection.cpp

// A module identity: the developer id and the add-on's local id.
using ModuleId = std::pair<int32_t, int32_t>;

struct Story {
    int16_t index = 0;
    int16_t id = 0;
    std::string name;
    double level = 0.0;
    double height = 3.0;
};

struct Attribute {
    hostkit::HostAttributeRecord record{};             // kind, index, name and the kind's part
    std::vector<hostkit::HostCompositeSkin> skins;     // composites
};

// An array parameter's cells as bytes. Almost every parameter is a single value: it holds a null pointer then,
// not the size, capacity and inline room of a text.
class ArrayBytes {
public:
    ArrayBytes() = default;
    explicit ArrayBytes(std::string bytes) {
        if (!bytes.empty())
            bytes_ = std::make_unique<std::string>(std::move(bytes));
    }
    ArrayBytes(const ArrayBytes& other) : ArrayBytes(std::string(other.view())) {}
    ArrayBytes& operator=(const ArrayBytes& other) {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    ArrayBytes(ArrayBytes&&) noexcept = default;
    ArrayBytes& operator=(ArrayBytes&&) noexcept = default;

    void assign(const char* data, size_t size) {
        if (size == 0)
            bytes_.reset();
        else if (bytes_)
            bytes_->assign(data, size);
        else
            bytes_ = std::make_unique<std::string>(data, size);
    }
    void append(const char* data, size_t size) {
        if (!bytes_)
            assign(data, size);
        else
            bytes_->append(data, size);
    }
    const char* data() const { return bytes_ ? bytes_->data() : ""; }
    size_t size() const { return bytes_ ? bytes_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {data(), size()}; }
    friend bool operator==(const ArrayBytes& a, const ArrayBytes& b) { return a.view() == b.view(); }
    friend bool operator==(const ArrayBytes& a, std::string_view b) { return a.view() == b; }

private:
    std::unique_ptr<std::string> bytes_; // null when there are none
};

// One library-part parameter as stored. The add-on's record (HostLibPartParam, 1,080 bytes) is mostly its
// description and its value, 512 bytes each and mostly zeros, and an element keeps its parameters for the whole
// run: the host keeps the record's fixed fields and the used part of its name, description and value (each up to
// its last byte that is not zero) and builds the whole record again where one is asked for, the same byte for
// byte. An array's handle is not kept (its place in the record is what was stored there, null when the parameter
// came through a handle): the array's bytes are.
class StoredParam {
public:
    StoredParam() = default;
    explicit StoredParam(const hostkit::HostLibPartParam& item, std::string arrayBytes = {});
    StoredParam(const StoredParam& other);
    StoredParam& operator=(const StoredParam& other);
    // A parameter moved from is left without texts and value (its sizes go with its block).
    StoredParam(StoredParam&& other) noexcept;
    StoredParam& operator=(StoredParam&& other) noexcept;

    // The whole record.
    hostkit::HostLibPartParam Item() const;
    // Writes the whole record into out (every byte of it).
    void ItemInto(hostkit::HostLibPartParam& out) const;
    void SetItem(const hostkit::HostLibPartParam& item);
    // Changes the record through change(HostLibPartParam&).
    template <class Change>
    void Edit(Change&& change) {
        hostkit::HostLibPartParam item = Item();
        change(item);
        SetItem(item);
    }

    // Fields of the record, read without building it.
    int32_t Type() const { return head_.type; }
    int16_t ArrayFlag() const { return head_.arrayFlag; }
    int32_t Rows() const { return head_.rows; }
    int32_t Columns() const { return head_.columns; }
    int16_t Flags() const { return head_.flags; }
    // The name up to its terminator (at most 32 bytes).
    std::string_view Name() const;
    // The value read as a number (item.number).
    double Number() const;
    // The value read as a text (item.text) and the description, each up to its terminator (at most 256
    // characters).
    std::u16string Text() const;
    std::u16string Description() const;

    // An array's cells: rows x columns doubles, or rows x columns terminated UTF-16 texts.
    ArrayBytes arrayBytes;

private:
    // The record's fields other than the name, the description and the value, in the record's order.
    struct Head {
        int32_t type;
        int16_t reserved0;
        int16_t arrayFlag;
        int32_t rows;
        int32_t columns;
        int16_t flags;
        uint8_t reserved1[6];
    };
    static_assert(sizeof(Head) == 24);

    size_t UsedBytes() const { return size_t(nameSize_) + descriptionSize_ + valueSize_; }
    std::string_view Used(size_t offset, size_t size) const {
        return std::string_view(used_ ? used_.get() : "", UsedBytes()).substr(offset, size);
    }

    Head head_{};
    uint8_t nameSize_ = 0;
    uint16_t descriptionSize_ = 0;
    uint16_t valueSize_ = 0;
    // The name's, the description's and the value's used bytes, one after the other (null when there are none):
    // a block of their size, without a text's size, capacity and inline room (an element keeps its parameters
    // for the whole run, and an imported project has several an element).
    std::unique_ptr<char[]> used_;
};

// The variable-length data of an element: the raw bytes of each memo slot; the parameters apart, since
// their arrays live in handles of their own.
struct Memo {
    std::map<int, std::string> slots;   // slot number (1-based) -> bytes; never kMemoParams
    std::vector<StoredParam> params;
    bool Empty() const { return slots.empty() && params.empty(); }
};

struct UserData {
    bool present = false;
    int16_t version = 0;
    uint16_t platformSign = 0;
    int32_t flags = 0;
    std::string bytes;
};

// One assignment of a listing-database item to an element (HostListEntry).
struct ListEntry {
    std::string code;
    int32_t databaseId = 0;
    int32_t index = 0;
    int32_t refKind = 0;
};

// The listing-database components, descriptors and properties assigned to an element.
struct Listing {
    std::vector<ListEntry> components;
    std::vector<ListEntry> descriptors;
    std::vector<ListEntry> properties;
    bool Empty() const { return components.empty() && descriptors.empty() && properties.empty(); }
};

// An element's record as the host keeps it while the project is open. The record (HostElemRecord, 2,760 bytes)
// is mostly zeros: each type uses the header and its own part of it, and text fields are mostly unused. The host
// keeps the header and the body's 8-byte words that are not all zeros (with a bit per word saying which), so
// that any record, stray bytes included, comes back the same byte for byte; the whole record is built where one
// is asked for.
class StoredRecord {
public:
    StoredRecord() = default;
    explicit StoredRecord(const hostkit::HostElemRecord& record) { Set(record); }
    StoredRecord(const StoredRecord& other);
    StoredRecord& operator=(const StoredRecord& other);
    StoredRecord(StoredRecord&&) noexcept = default;
    StoredRecord& operator=(StoredRecord&&) noexcept = default;

    const hostkit::HostElemHeader& Header() const { return header_; }
    hostkit::HostElemHeader& Header() { return header_; }
    // Writes the whole record into out (every byte of it).
    void Into(hostkit::HostElemRecord& out) const;
    void Set(const hostkit::HostElemRecord& record);
    // The first size bytes of the body (the type's part, at the same place for every type) into out.
    void BodyInto(void* out, size_t size) const;
    // The bytes kept for the body (for measuring).
    size_t BodyBytes() const;

private:
    size_t BodyWords() const;

    hostkit::HostElemHeader header_{};
    // The body (the record after its header): null when it is all zeros, else a bit per 8-byte word (48 bytes),
    // then the words whose bit is set, in order (their count is the bits set: the block holds no size).
    std::unique_ptr<uint64_t[]> body_;
};

class Element {
public:
    Element() = default;
    // An element of the record (taken once, not cleared first).
    explicit Element(const hostkit::HostElemRecord& from) : stored_(from) {}
    Element(const Element& other);
    Element& operator=(const Element& other);
    Element(Element&&) noexcept = default;
    Element& operator=(Element&&) noexcept = default;

    // The record's header, read or changed without building the record.
    const hostkit::HostElemHeader& Header() const { return whole_ ? whole_->header : stored_.Header(); }
    hostkit::HostElemHeader& MutableHeader() { return whole_ ? whole_->header : stored_.Header(); }
    // The whole record, built into out or returned.
    void RecordInto(hostkit::HostElemRecord& out) const {
        if (whole_)
            out = *whole_;
        else
            stored_.Into(out);
    }
    hostkit::HostElemRecord RecordCopy() const {
        hostkit::HostElemRecord out;
        RecordInto(out);
        return out;
    }
    // The type's part of the record (HostWall, HostOpening, ...), built without the rest of the record.
    template <class Part>
    Part BodyPart() const {
        static_assert(sizeof(Part) <= sizeof(hostkit::HostElemRecord) - sizeof(hostkit::HostElemHeader));
        Part part;
        if (whole_)
            std::memcpy(&part, reinterpret_cast<const char*>(whole_.get()) + sizeof(hostkit::HostElemHeader),
                        sizeof part);
        else
            stored_.BodyInto(&part, sizeof part);
        return part;
    }
    // Replaces the whole record.
    void SetRecord(const hostkit::HostElemRecord& record) {
        if (whole_)
            *whole_ = record;
        else
            stored_.Set(record);
    }
    // Changes the record through change(HostElemRecord&) and keeps the result.
    template <class Change>
    void Edit(Change&& change) {
        if (whole_) {
            change(*whole_);
            return;
        }
        hostkit::HostElemRecord record;
        stored_.Into(record);
        change(record);
        stored_.Set(record);
    }
    // The whole record as a lasting reference: from the first call on, this element keeps its whole record (the
    // reference stays good as long as the element). For places that hold on to the record; the host's own
    // services read and write through the calls above.
    hostkit::HostElemRecord& Record();
    // Whether the element keeps its whole record (Record() was called).
    bool KeepsWholeRecord() const { return whole_ != nullptr; }

    // The listing-database entries assigned to the element (empty lists when it has none).
    const Listing& Listings() const { return listing_ ? *listing_ : kNoListing; }
    // The entries to change (made when the element has none yet).
    Listing& MutableListings();
    // Replaces the entries (none kept when all lists are empty).
    void SetListings(Listing listing);

    Memo memo;
    UserData userData;
    bool deleted = false;

private:
    static const Listing kNoListing;

    StoredRecord stored_;
    std::unique_ptr<hostkit::HostElemRecord> whole_; // once Record() was called; stored_ is then out of date
    // Held apart: almost no element has any, and an element of 256 bytes or less shares its deque node (below).
    std::unique_ptr<Listing> listing_;
};

// The elements of one type, by index - 1. A project's elements stay for the whole run: a deque takes each one
// where it is added, without the spare room and the copies of a list that doubles as it grows (and without moving the elements already there).
// The deque's nodes hold 512 bytes: two elements share one.
using ElementList = std::deque<Element>;

// Add-on data registered on an element default.
struct DefaultAddOnData {
    ModuleId owner{0, 0};
    uint16_t platformSign = 0;
    int16_t version = 0;
    int32_t flags = 0;
    std::string bytes;
};

struct ElemDefault {
    hostkit::HostElemRecord record{};
    Memo memo;
    std::vector<DefaultAddOnData> addOnData;
};

struct Link {
    hostkit::HostGuid a{};
    hostkit::HostGuid b{};
    int32_t flags = 0;
};

struct SolidLink {
    hostkit::HostGuid target{};
    hostkit::HostGuid op{};
    int32_t kind = 0;
    int32_t flags = 0;
};

// One item of a listing database (HostListItem): keys and units have a code and a name; components add a key,
// a unit, a quantity and a unit reference; descriptors a key and a long text.
struct ListItem {
    std::string code;
    std::string name;
    std::string keyCode;
    std::string unitCode;
    double quantity = 0.0;
    int16_t unitRef = 0;
    std::string longText;
};

// A listing database: its items by kind (kListKey ... kListDescriptor), numbered from 1 within a kind.
struct ListDatabase {
    std::string name;
    std::map<int32_t, std::vector<ListItem>> items;
};

// A group of elements (the host's grouping element, type 28): its GUID and its members.
struct Group {
    hostkit::HostGuid guid{};
    std::vector<hostkit::HostGuid> members;
};

// Bytes in a block of the C library's heap, so that a memory handle's bytes (a large module data block) can be
// taken over as they are instead of copied.
class HeldBytes {
public:
    HeldBytes() = default;
    explicit HeldBytes(std::string_view bytes) { assign(bytes.data(), bytes.size()); }
    HeldBytes(const std::string& bytes) : HeldBytes(std::string_view(bytes)) {}
    HeldBytes(const HeldBytes& other) : HeldBytes(other.view()) {}
    HeldBytes& operator=(const HeldBytes& other) { return *this = other.view(); }
    HeldBytes(HeldBytes&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    HeldBytes& operator=(HeldBytes&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }
    HeldBytes& operator=(std::string_view bytes) {
        assign(bytes.data(), bytes.size());
        return *this;
    }
    HeldBytes& operator=(const std::string& bytes) { return *this = std::string_view(bytes); }
    HeldBytes& operator=(const char* text) { return *this = std::string_view(text); }

    // A copy of size bytes; the memory held is reused when it is large enough.
    void assign(const char* data, size_t size);
    // Takes over a block of size bytes from std::malloc (or std::realloc), which this then frees.
    void Adopt(char* data, size_t size);
    void clear() { assign(nullptr, 0); }

    const char* data() const { return data_ ? data_.get() : ""; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }
    friend bool operator==(const HeldBytes& a, std::string_view b) { return a.view() == b; }

private:
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

struct DataBlock {
    int32_t version = 0;
    uint16_t platformSign = 0;
    HeldBytes bytes;
};

struct Place {
    double north = 0.0;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    int32_t city = 0;
};

// What the 3D window shows.
struct View3D {
    std::vector<int32_t> shownTypes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};
    bool allStories = true;
    int16_t firstStory = 0;
    int16_t lastStory = 0;
    bool cutting = false;
    int32_t cutPlanes = 0;
};

struct ProjectInfo {
    std::string name = "Untitled";
    bool shared = false;
    int16_t userId = 0;
    std::string sharedLocation; // the shared project's file, when shared
};

class Project {
public:
    Project();

    // Application information answered to 'APPL'.
    hostkit::HostAppInfo app{};
    ProjectInfo info;
    Place place;
    View3D view3D;
    int32_t currentDatabase = hostkit::kDatabaseFloorPlan;
    int32_t areaUnit = 0;
    double drawingScale = 100.0;
    // The project offset answered to 'GOFS' (x, y in metres): where the project's origin lies in the world.
    double offsetX = 0.0;
    double offsetY = 0.0;

    std::vector<Story> stories;          // ordered by index, consecutive
    int16_t currentStory = 0;
    int16_t nextStoryId = 1;

    std::map<int32_t, std::vector<Attribute>> attributes;   // kind -> attributes by index - 1

    std::map<int32_t, ElementList> elements;                // type -> elements by index - 1; add through AddElement
    std::map<int32_t, std::vector<ElemDefault>> defaults;   // type -> defaults (index 1 is the first)
    std::map<int32_t, int32_t> currentDefault;              // type -> current default index
    std::vector<hostkit::HostGuid> selection;
    std::vector<Link> links;
    std::vector<SolidLink> solidLinks;
    std::vector<Group> groups;
    std::vector<ListDatabase> listDatabases;                // numbered from 1
    std::map<ModuleId, DataBlock> moduleData;
    std::map<ModuleId, std::string> projectData;
    std::vector<std::string> libraries;                     // library folders, as written in the file
    std::string notes;                                      // the project notes
    uint64_t modStamp = 1;
    // Counts the changes that no element stamp shows (deletions, stories): with modStamp it tells what the host
    // builds from the project (its 3D model, its zone relations) that it is out of date.
    uint64_t changeCount = 0;
    // The walls filed by the plan cells their footprints cover, for the join of a new wall's begin (WallSection.h):
    // grown as walls are added, dropped when a wall changes or goes (ForgetWallPlan).
    mutable std::shared_ptr<WallPlanIndex> wallPlan;
    // Counts the changes of walls already in the project (not their additions): what the host files its walls
    // in for their joins (WallJoins.h) is grown as walls are added and built again after such a change.
    uint64_t wallEdits = 0;
    void ForgetWallPlan() {
        wallPlan.reset();
        ++wallEdits;
    }

    // Stories.
    Story* FindStory(int16_t index);
    const Story* FindStory(int16_t index) const;
    int16_t FirstStory() const { return stories.empty() ? 0 : stories.front().index; }
    int16_t LastStory() const { return stories.empty() ? -1 : stories.back().index; }

    // Attributes of a kind (1-based index; null when there is none).
    std::vector<Attribute>& AttributesOf(int32_t kind) { return attributes[kind]; }
    Attribute* FindAttribute(int32_t kind, int32_t index);
    Attribute* FindAttributeByName(int32_t kind, const char* name);

    // Elements: by GUID across all types, or by type and 1-based index; deleted ones are not found.
    Element* FindElement(const hostkit::HostGuid& guid);
    Element* FindElement(int32_t type, int32_t index);
    const Element* FindElement(const hostkit::HostGuid& guid) const {
        return const_cast<Project*>(this)->FindElement(guid);
    }
    // Adds an element: fills in its index, a new GUID when it has none, and a stamp. The element's record is
    // large: an element handed over is moved into place, not copied again on the way.
    Element& AddElement(Element&& element);
    Element& AddElement(const Element& element) { return AddElement(Element(element)); }
    int32_t ElementCount(int32_t type) const;

    // Defaults of a type: the built-in record when the project defines none (created on demand).
    ElemDefault& Default(int32_t type, int32_t index = 0);
    bool HasDefault(int32_t type, int32_t index) const;

    uint64_t NextStamp() { return ++modStamp; }
    void NoteChange() { ++changeCount; }


    // The walls' lists of the windows (memo slot 26) and doors (slot 27) that sit in them, derived from the
    // openings' owner GUIDs; kept up to date by the element services and rebuilt after loading.
    void RebuildOpeningLinks();

private:
    // GUID -> (type, index): elements are looked up by GUID far more often than they are added.
    struct GuidKeyHash {
        size_t operator()(const hostkit::HostGuid& guid) const;
    };
    struct GuidKeyEqual {
        bool operator()(const hostkit::HostGuid& a, const hostkit::HostGuid& b) const;
    };
    std::unordered_map<hostkit::HostGuid, std::pair<int32_t, int32_t>, GuidKeyHash, GuidKeyEqual> guidIndex_;
};

// The library-part index field of an element record, or null for types that place no library part.
int32_t* LibIndexOf(int32_t type, hostkit::HostElemRecord& record);

// The built-in default record of an element type (what a fresh host holds before any settings).
hostkit::HostElemRecord BuiltInDefault(int32_t type);

// A new random GUID (version 4).
hostkit::HostGuid NewGuidValue();
using hostkit::IsNullGuid;
using hostkit::SameGuid;
std::string GuidText(const hostkit::HostGuid& g);
// The same text (36 characters, upper-case hex digits) into text[0..35], without a terminator: formatted digit by
// digit, as GUIDs are turned into text for every element the add-on asks about.
void FormatGuidText(const hostkit::HostGuid& g, char text[36]);
bool ParseGuid(std::string_view text, hostkit::HostGuid& g);

} // namespace host
