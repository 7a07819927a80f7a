// The host project model: lookups, element indices and stamps, defaults, GUID helpers.
#include "host/Project.h"

#include "ClearBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <random>
#include <utility>

namespace host {

using namespace hostkit;

namespace {
// A right angle in radians, used as the slant of the default column.
constexpr double kHalfPi = 1.5707963267948966;

// The name is cut to the size of the record's field and always ends with a terminator.
Attribute MakeAttribute(int32_t kind, int16_t index, const char* name) {
    Attribute a;
    a.record.kind = kind;
    a.record.index = index;
    std::snprintf(a.record.name, sizeof a.record.name, "%s", name);
    return a;
}

// The places of the record's parts (HostLibPartParam).
constexpr size_t kParamHeadFront = offsetof(HostLibPartParam, name);           // type, reserved0, arrayFlag
constexpr size_t kParamHeadBack = offsetof(HostLibPartParam, rows);            // rows, columns, flags, reserved1
constexpr size_t kParamHeadBackSize = offsetof(HostLibPartParam, number) - kParamHeadBack;
constexpr size_t kParamNameSize = sizeof(HostLibPartParam::name);
constexpr size_t kParamDescriptionSize = sizeof(HostLibPartParam::description);
constexpr size_t kParamValueSize = sizeof(HostLibPartParam::valueBytes);
// Both runs of head bytes are copied back to back into a Head, so together they must give exactly
// this size.
static_assert(kParamHeadFront + kParamHeadBackSize == 24);
// The value has to reach the very end of the record; otherwise its last bytes would be lost when
// an item is stored.
static_assert(offsetof(HostLibPartParam, number) + kParamValueSize == sizeof(HostLibPartParam));

// The size of bytes[0, size) without its trailing zero bytes; the zeros are skipped 64, then 8 at a time (a
// record's description and value are mostly zeros).
size_t UsedSize(const char* bytes, size_t size) {
    // For example, a 128-byte field holding "AB" loses its last 64 bytes here, then 56 more by
    // eights, and the byte loop takes the remaining 8 down to 2. The words are read through memcpy
    // because the field need not be aligned.
    while (size >= 64) {
        uint64_t words[8];
        std::memcpy(words, bytes + size - 64, 64);
        if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0)
            break;
        size -= 64;
    }
    while (size >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + size - 8, 8);
        if (word != 0)
            break;
        size -= 8;
    }
    while (size > 0 && bytes[size - 1] == 0)
        --size;
    return size;
}

// Copies the used bytes into a field of the record and clears the rest of it.
void PutUsed(char* field, size_t fieldSize, std::string_view used) {
    // The used part must not be longer than the field, or the size of the clearing below would
    // wrap around. The stored sizes keep this, since they were measured on the same fields.
    std::memcpy(field, used.data(), used.size());
    std::memset(field + used.size(), 0, fieldSize - used.size());
}

} // namespace

// The blocks come from malloc, here or in the hands of the caller of Adopt, so they must go back
// through free.
void HeldBytes::Free::operator()(char* p) const { std::free(p); }

// The source may lie inside the block already held. An empty input sets only the size and keeps
// the block for later use.
void HeldBytes::assign(const char* data, size_t size) {
    if (size == 0) {
        size_ = 0;
        return;
    }
    // Cutting the held bytes to a shorter front part needs no copying.
    if (data == data_.get() && size <= size_) {
        size_ = size;
        return;
    }
    if (size > capacity_) {
        char* fresh = static_cast<char*>(std::malloc(size));
        if (!fresh)
            throw std::bad_alloc();
        // The copy comes before the reset, because the reset frees the old block and the source
        // may point into it. If malloc fails, the held bytes are still unchanged.
        std::memcpy(fresh, data, size);
        data_.reset(fresh);
        capacity_ = size;
    } else {
        // The source and the target may overlap, which memcpy would not allow.
        std::memmove(data_.get(), data, size);
    }
    size_ = size;
}

// Takes over ownership of a block made by malloc; the caller must not free it afterwards. A null
// block leaves the object empty whatever size is given, and the capacity is the given size because
// nothing more is known of the block.
void HeldBytes::Adopt(char* data, size_t size) {
    data_.reset(data);
    size_ = data ? size : 0;
    capacity_ = size_;
}

StoredParam::StoredParam(const HostLibPartParam& item, std::string bytes) : arrayBytes(std::move(bytes)) {
    SetItem(item);
}

StoredParam::StoredParam(const StoredParam& other)
    : arrayBytes(other.arrayBytes), head_(other.head_), nameSize_(other.nameSize_),
      descriptionSize_(other.descriptionSize_), valueSize_(other.valueSize_) {
    if (other.used_) {
        // The length follows from the three sizes copied above, so they must be set before this
        // runs. A param whose fields are all zeros has no block.
        used_ = std::make_unique_for_overwrite<char[]>(UsedBytes());
        std::memcpy(used_.get(), other.used_.get(), UsedBytes());
    }
}

// The copy is built first and then moved in, so a failed allocation leaves this param as it was.
StoredParam& StoredParam::operator=(const StoredParam& other) {
    if (this != &other)
        *this = StoredParam(other);
    return *this;
}

// The sizes of the source go to zero along with its block; otherwise its accessors would read from
// a block it no longer has.
StoredParam::StoredParam(StoredParam&& other) noexcept
    : arrayBytes(std::move(other.arrayBytes)), head_(other.head_), nameSize_(std::exchange(other.nameSize_, 0)),
      descriptionSize_(std::exchange(other.descriptionSize_, 0)), valueSize_(std::exchange(other.valueSize_, 0)),
      used_(std::move(other.used_)) {}

StoredParam& StoredParam::operator=(StoredParam&& other) noexcept {
    if (this != &other) {
        arrayBytes = std::move(other.arrayBytes);
        head_ = other.head_;
        nameSize_ = std::exchange(other.nameSize_, 0);
        descriptionSize_ = std::exchange(other.descriptionSize_, 0);
        valueSize_ = std::exchange(other.valueSize_, 0);
        used_ = std::move(other.used_);
    }
    return *this;
}

void StoredParam::SetItem(const HostLibPartParam& item) {
    const char* raw = reinterpret_cast<const char*>(&item);
    Head fields{};
    auto* head = reinterpret_cast<char*>(&fields);
    std::memcpy(head, raw, kParamHeadFront);
    std::memcpy(head + kParamHeadFront, raw + kParamHeadBack, kParamHeadBackSize);
    const char* name = raw + offsetof(HostLibPartParam, name);
    const char* description = raw + offsetof(HostLibPartParam, description);
    const char* value = raw + offsetof(HostLibPartParam, number);
    const auto nameSize = uint8_t(UsedSize(name, kParamNameSize));
    const auto descriptionSize = uint16_t(UsedSize(description, kParamDescriptionSize));
    const auto valueSize = uint16_t(UsedSize(value, kParamValueSize));
    const size_t bytes = size_t(nameSize) + descriptionSize + valueSize;
    // The block is made before the sizes change, so that they always describe the block held.
    std::unique_ptr<char[]> used;
    if (bytes) {
        used = std::make_unique_for_overwrite<char[]>(bytes);
        std::memcpy(used.get(), name, nameSize);
        std::memcpy(used.get() + nameSize, description, descriptionSize);
        std::memcpy(used.get() + nameSize + descriptionSize, value, valueSize);
    }
    // Nothing from here on can throw, so the param changes either completely or not at all.
    head_ = fields;
    used_ = std::move(used);
    nameSize_ = nameSize;
    descriptionSize_ = descriptionSize;
    valueSize_ = valueSize;
}

// The reverse of SetItem: each field gets its used bytes back and zeros after them, so the record
// passed in may hold old data.
void StoredParam::ItemInto(HostLibPartParam& out) const {
    char* raw = reinterpret_cast<char*>(&out);
    const auto* head = reinterpret_cast<const char*>(&head_);
    std::memcpy(raw, head, kParamHeadFront);
    std::memcpy(raw + kParamHeadBack, head + kParamHeadFront, kParamHeadBackSize);
    PutUsed(raw + offsetof(HostLibPartParam, name), kParamNameSize, Used(0, nameSize_));
    PutUsed(raw + offsetof(HostLibPartParam, description), kParamDescriptionSize,
            Used(nameSize_, descriptionSize_));
    PutUsed(raw + offsetof(HostLibPartParam, number), kParamValueSize,
            Used(size_t(nameSize_) + descriptionSize_, valueSize_));
}

HostLibPartParam StoredParam::Item() const {
    // The record is left uninitialized because ItemInto fills its fields.
    HostLibPartParam item;
    ItemInto(item);
    return item;
}

// SetItem trims only zeros at the end, so bytes left behind an earlier terminator can still be
// stored; the name stops at the first zero. The view owns nothing and must not be used after the
// param changes or goes away.
std::string_view StoredParam::Name() const {
    std::string_view name = Used(0, nameSize_);
    return name.substr(0, name.find('\0'));
}

double StoredParam::Number() const {
    // Zero bytes trimmed from the end of the value are restored by starting from zeros. A value
    // longer than a double, such as a text, gives only its first 8 bytes.
    char bytes[sizeof(double)] = {};
    std::string_view value = Used(size_t(nameSize_) + descriptionSize_, valueSize_);
    std::memcpy(bytes, value.data(), std::min(value.size(), sizeof bytes));
    double number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

namespace {
// The UTF-16 text of a field's used bytes, up to its terminator; a last odd byte is the low byte of a character.
std::u16string TextOf(std::string_view used) {
    // Trimming can remove the zero high byte of the last character, so the count is rounded up.
    // "AB" is stored as the 3 bytes 41 00 42, which gives 2 characters, the second completed by
    // the zero already in place.
    std::u16string text((used.size() + 1) / 2, u'\0');
    std::memcpy(text.data(), used.data(), used.size());
    // When there is no terminator, find returns npos, the largest size, and min keeps the whole
    // text.
    text.resize(std::min(text.size(), text.find(u'\0')));
    return text;
}
} // namespace

// Text and Number read the same value bytes; which reading makes sense depends on the param's
// type, and neither method checks it.
std::u16string StoredParam::Text() const { return TextOf(Used(size_t(nameSize_) + descriptionSize_, valueSize_)); }

std::u16string StoredParam::Description() const { return TextOf(Used(nameSize_, descriptionSize_)); }

Project::Project() {
    app.kind = kAppInteractive;
    app.versionIndex = 12;
    app.release = 1;
    stories.push_back(Story{0, nextStoryId++, "Ground Floor", 0.0, 3.0});
    // What a fresh host holds: a black and a white pen, the default layer, a solid line, a solid fill and
    // a general material.
    Attribute black = MakeAttribute(kAttrPen, 1, "Pen 1");
    black.record.pen.width = 0.00025;
    Attribute white = MakeAttribute(kAttrPen, 2, "Pen 2");
    white.record.pen.color = HostColor{1.0, 1.0, 1.0};
    white.record.pen.width = 0.00025;
    // The order matters: FindAttribute takes an attribute's index as its place in the list counted
    // from 1.
    attributes[kAttrPen] = {black, white};
    attributes[kAttrLayer] = {MakeAttribute(kAttrLayer, 1, "Default Layer")};
    attributes[kAttrLineType] = {MakeAttribute(kAttrLineType, 1, "Solid Line")};
    attributes[kAttrFill] = {MakeAttribute(kAttrFill, 1, "Solid Fill")};
    Attribute general = MakeAttribute(kAttrMaterial, 1, "General");
    general.record.material.surface = HostColor{0.8, 0.8, 0.8};
    attributes[kAttrMaterial] = {general};
}

Story* Project::FindStory(int16_t index) {
    // Stories are ordered by index and consecutive: the story sits at its offset from the first one.
    if (!stories.empty()) {
        // With a first story of index -1, story 1 is expected at place 2. The stored index is
        // compared as well, so a gap in the numbering can't return the wrong story.
        const int32_t at = int32_t(index) - stories.front().index;
        if (at >= 0 && size_t(at) < stories.size() && stories[size_t(at)].index == index)
            return &stories[size_t(at)];
    }
    // Reached when the index is out of range or the stories are not consecutive; the scan then
    // decides.
    for (Story& s : stories)
        if (s.index == index)
            return &s;
    return nullptr;
}

// Casting const away is harmless here because the lookup changes nothing.
const Story* Project::FindStory(int16_t index) const { return const_cast<Project*>(this)->FindStory(index); }

// Indices count from 1. The lookup uses find rather than the subscript, so asking for an unknown
// kind does not add an empty list.
Attribute* Project::FindAttribute(int32_t kind, int32_t index) {
    auto it = attributes.find(kind);
    if (it == attributes.end() || index < 1 || index > int32_t(it->second.size()))
        return nullptr;
    return &it->second[size_t(index - 1)];
}

Attribute* Project::FindAttributeByName(int32_t kind, const char* name) {
    auto it = attributes.find(kind);
    if (it == attributes.end() || !name)
        return nullptr;
    // The comparison is case-sensitive and stops at the size of the field, so a stored name
    // without a terminator is not read past its end. The first match wins.
    for (Attribute& a : it->second)
        if (std::strncmp(a.record.name, name, sizeof a.record.name) == 0)
            return &a;
    return nullptr;
}

size_t Project::GuidKeyHash::operator()(const HostGuid& guid) const {
    static_assert(sizeof(HostGuid) == 16);
    uint64_t half[2];
    std::memcpy(half, &guid, sizeof half);
    // The multiplication keeps the two halves from cancelling out: with a plain exclusive or,
    // every GUID with equal halves would hash to 0, and swapping the halves would give the same
    // hash.
    return size_t(half[0] * 0x9E3779B97F4A7C15ull ^ half[1]);
}

bool Project::GuidKeyEqual::operator()(const HostGuid& a, const HostGuid& b) const { return SameGuid(a, b); }

namespace {

constexpr size_t kBodyOffset = sizeof(HostElemHeader);
constexpr size_t kBodySize = sizeof(HostElemRecord) - kBodyOffset;
// The body is kept by 8-byte words: a bit per word says whether it is kept (not all zeros), then the kept words.
constexpr size_t kWord = 8;
constexpr size_t kWords = kBodySize / kWord;
// Rounded up to whole mask words: 100 body words, for instance, would need (100 + 63) / 64 = 2.
constexpr size_t kMaskWords = (kWords + 63) / 64;
constexpr size_t kMaskBytes = kMaskWords * sizeof(uint64_t);
// The body must split into whole words, or its last bytes would never be stored.
static_assert(kBodyOffset % kWord == 0 && kBodySize % kWord == 0);

} // namespace

// Works in two passes: the first marks and counts the words that are not zero, the second copies
// them behind the mask. If just words 0 and 65 are set, mask[0] is 1, mask[1] is 2, and the block
// holds the mask plus two words.
void StoredRecord::Set(const HostElemRecord& record) {
    std::memcpy(&header_, &record.header, sizeof header_);
    const auto* body = reinterpret_cast<const unsigned char*>(&record) + kBodyOffset;
    uint64_t mask[kMaskWords] = {};
    size_t kept = 0;
    for (size_t i = 0; i < kWords; ++i) {
        uint64_t word;
        std::memcpy(&word, body + i * kWord, kWord);
        if (word != 0) {
            mask[i / 64] |= uint64_t(1) << (i % 64);
            ++kept;
        }
    }
    // A body of zeros needs no block; a null body_ stands for it everywhere in this class.
    if (kept == 0) {
        body_.reset();
        return;
    }
    auto words = std::make_unique_for_overwrite<uint64_t[]>(kMaskWords + kept);
    std::memcpy(words.get(), mask, kMaskBytes);
    uint64_t* at = words.get() + kMaskWords;
    // Clearing the lowest set bit on each turn visits the words in ascending order, and BodyInto
    // relies on that order to put them back.
    for (size_t m = 0; m < kMaskWords; ++m)
        for (uint64_t bits = mask[m]; bits != 0; bits &= bits - 1) {
            const size_t i = m * 64 + size_t(__builtin_ctzll(bits));
            std::memcpy(at, body + i * kWord, kWord);
            ++at;
        }
    body_ = std::move(words);
}

StoredRecord::StoredRecord(const StoredRecord& other) : header_(other.header_) {
    if (other.body_) {
        const size_t words = other.BodyWords();
        body_ = std::make_unique_for_overwrite<uint64_t[]>(words);
        std::memcpy(body_.get(), other.body_.get(), words * kWord);
    }
}

StoredRecord& StoredRecord::operator=(const StoredRecord& other) {
    if (this != &other)
        *this = StoredRecord(other);
    return *this;
}

// The length of the block is not stored anywhere. It is the mask plus one word for each bit set in
// it, so the mask must stay as Set wrote it.
size_t StoredRecord::BodyWords() const {
    if (!body_)
        return 0;
    size_t kept = 0;
    for (size_t m = 0; m < kMaskWords; ++m)
        kept += size_t(__builtin_popcountll(body_[m]));
    return kMaskWords + kept;
}

size_t StoredRecord::BodyBytes() const { return BodyWords() * kWord; }

// Unpacks the first size bytes of the body, so a caller can read just its front part without
// building the whole record.
void StoredRecord::BodyInto(void* out, size_t size) const {
    auto* into = static_cast<unsigned char*>(out);
    // Only kept words are copied below, so the places of the others must already be zero.
    ClearBytes(into, size);
    if (!body_)
        return;
    const uint64_t* mask = body_.get();
    const uint64_t* at = body_.get() + kMaskWords;
    for (size_t m = 0; m < kMaskWords; ++m)
        for (uint64_t bits = mask[m]; bits != 0; bits &= bits - 1) {
            const size_t place = (m * 64 + size_t(__builtin_ctzll(bits))) * kWord;
            // Places ascend, so the first one beyond the wanted size ends the work.
            if (place >= size)
                return;
            // The last word may be wanted only in part: with a size of 20, the word at place 16
            // gives 4 bytes.
            if (size - place >= kWord)
                std::memcpy(into + place, at, kWord);
            else
                std::memcpy(into + place, at, size - place);
            ++at;
        }
}

void StoredRecord::Into(HostElemRecord& out) const {
    auto* bytes = reinterpret_cast<unsigned char*>(&out);
    std::memcpy(bytes, &header_, sizeof header_);
    BodyInto(bytes + kBodyOffset, kBodySize);
}

const Listing Element::kNoListing;
static_assert(sizeof(Element) <= 256, "two elements share a deque node of 512 bytes");

// The whole record and the listing are duplicated rather than shared, so changing the copy never
// touches the original.
Element::Element(const Element& other)
    : memo(other.memo), userData(other.userData), deleted(other.deleted), stored_(other.stored_),
      whole_(other.whole_ ? std::make_unique<HostElemRecord>(*other.whole_) : nullptr),
      listing_(other.listing_ ? std::make_unique<Listing>(*other.listing_) : nullptr) {}

Listing& Element::MutableListings() {
    if (!listing_)
        listing_ = std::make_unique<Listing>();
    return *listing_;
}

// An empty listing is kept as a null pointer, so that an element without listings needs no
// allocation for them.
void Element::SetListings(Listing listing) {
    if (listing.Empty())
        listing_.reset();
    else
        listing_ = std::make_unique<Listing>(std::move(listing));
}

Element& Element::operator=(const Element& other) {
    if (this != &other)
        *this = Element(other);
    return *this;
}

// Switches the element from the packed form to a whole record that can be changed in place. Later
// calls return that same record.
HostElemRecord& Element::Record() {
    if (!whole_) {
        whole_ = std::make_unique<HostElemRecord>();
        stored_.Into(*whole_);
        // The packed copy is emptied, since changes made through the returned reference would
        // leave it out of date.
        stored_ = StoredRecord();
    }
    return *whole_;
}

Element* Project::FindElement(const HostGuid& guid) {
    if (IsNullGuid(guid))
        return nullptr;
    auto it = guidIndex_.find(guid);
    if (it == guidIndex_.end())
        return nullptr;
    Element* e = FindElement(it->second.first, it->second.second);
    // The entry may be out of date, because the element at that place may since have been deleted
    // or given another GUID. The GUID is therefore compared with the element's own before it is
    // returned.
    return e && SameGuid(e->Header().guid, guid) ? e : nullptr;
}

// Indices count from 1. A deleted element keeps its place in the list, so the indices of the
// others stay valid, but it is reported as null.
Element* Project::FindElement(int32_t type, int32_t index) {
    auto it = elements.find(type);
    if (it == elements.end() || index < 1 || index > int32_t(it->second.size()))
        return nullptr;
    Element& e = it->second[size_t(index - 1)];
    return e.deleted ? nullptr : &e;
}

// Completes the header before storing the element: the index is the next place in its type's list,
// and a GUID and a stamp are made only where they are missing. The type must already be set, as it
// chooses the list.
Element& Project::AddElement(Element&& element) {
    HostElemHeader& header = element.MutableHeader();
    ElementList& list = elements[header.typeId];
    header.index = int32_t(list.size() + 1);
    if (IsNullGuid(header.guid))
        header.guid = NewGuidValue();
    // An element that brings its own stamp keeps it, and the project's counter is raised to at
    // least that value. With a counter of 5, a stamp of 9 raises it to 9, while a stamp of 3
    // leaves it alone.
    if (header.modStamp == 0)
        header.modStamp = NextStamp();
    else if (header.modStamp > modStamp)
        modStamp = header.modStamp;
    header.hasMemo = element.memo.Empty() ? 0 : 1;
    // The header lies inside the element, so it must be read before the move below. If the GUID is
    // already known, the entry now leads to the new element.
    guidIndex_[header.guid] = {header.typeId, header.index};
    list.push_back(std::move(element));
    return list.back();
}

// Deleted elements are counted too, so this is the upper bound for indices, and a loop up to it
// must expect null from FindElement.
int32_t Project::ElementCount(int32_t type) const {
    auto it = elements.find(type);
    return it == elements.end() ? 0 : int32_t(it->second.size());
}

// The first request for a type puts its built-in default at index 1. An index of 0 or less asks
// for the current default. The result refers into a vector, so it must not be kept while defaults
// are added to that type.
ElemDefault& Project::Default(int32_t type, int32_t index) {
    std::vector<ElemDefault>& list = defaults[type];
    if (list.empty()) {
        ElemDefault d;
        d.record = BuiltInDefault(type);
        list.push_back(std::move(d));
    }
    if (index <= 0) {
        auto it = currentDefault.find(type);
        index = it == currentDefault.end() ? 1 : it->second;
    }
    // Covers both a given index and a current one beyond the list; either falls back to the first
    // default, which always exists by now.
    if (index < 1 || index > int32_t(list.size()))
        index = 1;
    return list[size_t(index - 1)];
}

bool Project::HasDefault(int32_t type, int32_t index) const {
    if (index <= 0)
        return true;
    auto it = defaults.find(type);
    // A type without a list counts as having one default, the built-in that Default would create.
    // Index 1 is therefore present and index 2 is not.
    int32_t count = it == defaults.end() || it->second.empty() ? 1 : int32_t(it->second.size());
    return index <= count;
}

// Derives the walls' link slots and flags anew from the owner GUIDs of the windows and doors. The
// old slots must go first, or each run would append the same openings again.
void Project::RebuildOpeningLinks() {
    ElementList& walls = elements[kElemWall];
    for (Element& wall : walls) {
        wall.memo.slots.erase(kMemoLinkedA);
        wall.memo.slots.erase(kMemoLinkedB);
    }
    for (int32_t type : {kElemWindow, kElemDoor}) {
        for (const Element& opening : elements[type]) {
            if (opening.deleted)
                continue;
            // The lookup gives null for a null GUID or a deleted owner, so such openings are
            // linked to no wall.
            Element* wall = FindElement(opening.BodyPart<HostOpening>().ownerGuid);
            if (!wall || wall->Header().typeId != kElemWall)
                continue;
            int slot = type == kElemWindow ? kMemoLinkedA : kMemoLinkedB;
            // The GUIDs lie back to back in the slot, 16 bytes each: three windows give 48 bytes,
            // in the order of the element list.
            wall->memo.slots[slot].append(reinterpret_cast<const char*>(&opening.Header().guid), sizeof(HostGuid));
        }
    }
    // Each wall's record is changed once, with both flags.
    for (Element& wall : walls) {
        // A slot exists here only if an opening was appended to it, as all were erased at the
        // start.
        const char linkedA = wall.memo.slots.count(kMemoLinkedA) ? 1 : 0;
        const char linkedB = wall.memo.slots.count(kMemoLinkedB) ? 1 : 0;
        wall.Edit([&](HostElemRecord& r) {
            r.wall.hasLinkedA = linkedA;
            r.wall.hasLinkedB = linkedB;
        });
        // Adding or erasing slots can change whether the memo is empty, so the flag is set again
        // for every wall, linked or not.
        wall.MutableHeader().hasMemo = wall.memo.Empty() ? 0 : 1;
    }
}

HostElemRecord BuiltInDefault(int32_t type) {
    // Everything not set below stays zero, and a type without a case gets just its type and layer
    // 1. The attribute indices of 1 refer to the first entries that the Project constructor
    // creates.
    HostElemRecord r{};
    r.header.typeId = type;
    r.header.layer = 1;
    switch (type) {
    case kElemWall:
        r.wall.refLine = 1;
        r.wall.height = 3.0;
        r.wall.thickness = 0.3;
        r.wall.endThickness = 0.3;
        r.wall.contourPen = 1;
        r.wall.fillOrComposite = 1;
        r.wall.material[0] = r.wall.material[1] = r.wall.material[2] = 1;
        break;
    case kElemColumn:
        r.column.height = 3.0;
        r.column.coreWidth = 0.3;
        r.column.coreDepth = 0.3;
        r.column.slantAngle = kHalfPi;
        r.column.attr[0] = 1;
        r.column.material = 1;
        r.column.fill = 1;
        break;
    case kElemBeam:
        r.beam.level = 2.6;
        r.beam.height = 0.4;
        r.beam.width = 0.2;
        r.beam.slantAngle = 0.0;
        r.beam.attr[0] = 1;
        r.beam.fill = 1;
        for (int16_t& m : r.beam.material)
            m = 1;
        break;
    case kElemWindow:
        r.window.width = 1.2;
        r.window.height = 1.5;
        r.window.sill = 0.9;
        r.window.attr[0] = 1;
        r.window.material = 1;
        break;
    case kElemDoor:
        r.door.width = 0.9;
        r.door.height = 2.1;
        r.door.attr[0] = 1;
        r.door.material = 1;
        break;
    case kElemObject:
    // Lamps get their defaults through the object member, with the same values as objects.
    case kElemLamp:
        r.object.a = 1.0;
        r.object.b = 1.0;
        r.object.attr[0] = 1;
        r.object.material = 1;
        break;
    case kElemSlab:
        r.slab.thickness = 0.25;
        r.slab.attr[0] = 1;
        r.slab.fillOrComposite = 1;
        r.slab.material[0] = r.slab.material[1] = r.slab.material[2] = 1;
        break;
    case kElemRoof:
        r.roof.thickness = 0.2;
        // Thirty degrees in radians.
        r.roof.slopeAngle = 0.5235987755982988;
        r.roof.sideFlag = 1;
        r.roof.attr[0] = 1;
        r.roof.fillOrComposite = 1;
        r.roof.material[0] = r.roof.material[1] = r.roof.material[2] = 1;
        break;
    case kElemMesh:
        r.mesh.skirtHeight = 0.1;
        r.mesh.attr[0] = 1;
        r.mesh.material = 1;
        break;
    case kElemZone:
        r.zone.height = 3.0;
        r.zone.floorThickness = 0.25;
        r.zone.attr[0] = 1;
        std::snprintf(r.zone.name, sizeof r.zone.name, "%s", "Room");
        std::snprintf(r.zone.number, sizeof r.zone.number, "%s", "1");
        break;
    case kElemLine:
        r.line.pen = 1;
        r.line.lineType = 1;
        break;
    case kElemArc:
        r.arc.ratio = 1.0;
        r.arc.pen = 1;
        r.arc.lineType = 1;
        break;
    default:
        break;
    }
    return r;
}

// Gives null for types that have no library part, so callers must check it. Otherwise the pointer
// leads into the record passed in, and writing through it changes that record.
int32_t* LibIndexOf(int32_t type, hostkit::HostElemRecord& record) {
    switch (type) {
    case hostkit::kElemWindow: return &record.window.libIndex;
    case hostkit::kElemDoor: return &record.door.libIndex;
    case hostkit::kElemObject: return &record.object.libIndex;
    case hostkit::kElemLamp: return &record.lamp.libIndex;
    case hostkit::kElemZone: return &record.zone.libIndex;
    default: return nullptr;
    }
}

HostGuid NewGuidValue() {
    // The engine is seeded once, on the first call, and then serves all later ones.
    static std::mt19937_64 engine{std::random_device{}()};
    HostGuid g{};
    uint64_t hi = engine(), lo = engine();
    std::memcpy(reinterpret_cast<unsigned char*>(&g), &hi, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&g) + 8, &lo, 8);
    // These two lines set the version 4 and variant bits of a random GUID: a data3 of 0x1ABC
    // becomes 0x4ABC, and a first data4 byte of 0xFF becomes 0xBF. The fixed bits also mean that
    // the result is never the null GUID.
    g.data3 = uint16_t((g.data3 & 0x0FFF) | 0x4000);
    g.data4[0] = uint8_t((g.data4[0] & 0x3F) | 0x80);
    return g;
}

// Fills all 36 characters, 32 digits and 4 hyphens, and adds no terminator, so callers must pass
// the length along.
void FormatGuidText(const HostGuid& g, char text[36]) {
    static const char kDigits[] = "0123456789ABCDEF";
    int at = 0;
    // Writes the highest digit first and pads with zeros: 0x2F as 4 digits gives "002F".
    auto hex = [&](uint32_t value, int digits) {
        for (int k = digits - 1; k >= 0; --k)
            text[at++] = kDigits[(value >> (4 * k)) & 0xF];
    };
    hex(g.data1, 8);
    text[at++] = '-';
    hex(g.data2, 4);
    text[at++] = '-';
    hex(g.data3, 4);
    text[at++] = '-';
    hex(g.data4[0], 2);
    hex(g.data4[1], 2);
    text[at++] = '-';
    for (int k = 2; k < 8; ++k)
        hex(g.data4[k], 2);
}

std::string GuidText(const HostGuid& g) {
    char text[36];
    FormatGuidText(g, text);
    return std::string(text, sizeof text);
}

// Accepts upper and lower case, with or without braces, and so reads back what GuidText writes. On
// failure g is left untouched.
bool ParseGuid(std::string_view input, HostGuid& g) {
    std::string_view t = input;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}')
        t = t.substr(1, 36);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return false;
    // Every other place holds a hexadecimal digit; each byte is the pair of digits at its place.
    struct HexValues {
        int8_t value[256];
        constexpr HexValues() : value{} {
            for (int c = 0; c < 256; ++c)
                value[c] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                           : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                           : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                                                  : int8_t(-1);
        }
    };
    static constexpr HexValues kHex;
    // The place of the first digit of each byte; the steps of 3 instead of 2 jump over the hyphens
    // at 8, 13, 18 and 23.
    static constexpr uint8_t kByteAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    unsigned char bytes[16];
    for (int k = 0; k < 16; ++k) {
        // The cast to uint8_t keeps characters above 127 from becoming negative table indices.
        const int hi = kHex.value[uint8_t(t[kByteAt[k]])], lo = kHex.value[uint8_t(t[kByteAt[k] + 1])];
        // A character that is no digit has the value -1, which makes the combined value negative
        // whichever of the two it is.
        if ((hi | lo) < 0)
            return false;
        bytes[k] = uint8_t(hi * 16 + lo);
    }
    // The text gives the highest byte first, so the numbers are put together by shifts, which
    // works for any byte order of the machine. The bytes of data4 are kept in text order and can
    // be copied.
    g.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.data4, bytes + 8, 8);
    return true;
}

} // namespace host
