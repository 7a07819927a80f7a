// The attribute model: attributes, selects and sets, their stored records and the property owners' sets.
#include "psets/CXAttribute.h"

#include "foundation/CXStream.h"
#include "foundation/Guid.h"
#include "hostlayer/HostLayer.h"
#include "psets/PsetConstants.h"
#include "psets/StreamChecks.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace {
constexpr uint8_t kFlagSet = 0x01;
constexpr uint8_t kFlagOptional = 0x02;
constexpr uint8_t kFlagReadOnly = 0x04;
constexpr size_t kFirstChildren = 4;   // children a set makes room for with its first
} // namespace

int32_t IntegerOfText(const char* text) {
    if (!text)
        return 0;
    const long long value = std::strtoll(text, nullptr, 10);
    return int32_t(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

// ---- CXAttrText --------------------------------------------------------------------------------------------

CXAttrText::CXAttrText(const CXAttrText& other) noexcept : block_(other.block_) {
    if (block_)
        block_->refs.fetch_add(1, std::memory_order_relaxed);
}

CXAttrText& CXAttrText::operator=(const CXAttrText& other) noexcept {
    // Taken before the release: a text given itself would otherwise lose its block to Release's null.
    Block* block = other.block_;
    if (block)
        block->refs.fetch_add(1, std::memory_order_relaxed);
    Release();
    block_ = block;
    return *this;
}

void CXAttrText::Release() noexcept {
    if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

bool CXAttrText::Assign(const char* text) {
    if (!text) {
        Release();
        return true;
    }
    const size_t n = std::strlen(text);
    if (n >= size_t(std::numeric_limits<int32_t>::max())) {
        Release();
        return false;
    }
    return Assign(text, int32_t(n));
}

bool CXAttrText::IsSameAs(const char* text, int32_t length) const {
    const size_t n = text && length > 0 ? strnlen(text, size_t(length)) : 0;
    if (!block_)
        return n == 0;
    return size_t(block_->length) == n && std::memcmp(block_->text, text, n) == 0;
}

bool CXAttrText::Assign(const char* text, int32_t length) {
    const size_t n = text && length > 0 ? strnlen(text, size_t(length)) : 0;
    if (n == 0) {
        Release();
        return true;
    }
    // The same text again keeps its block: a long name read anew is not held twice while it is replaced.
    if (block_ && size_t(block_->length) == n && std::memcmp(block_->text, text, n) == 0)
        return true;
    void* raw = ::operator new(offsetof(Block, text) + n + 1, std::nothrow);
    if (!raw) {
        Release(); // as a text that cannot take the new one: empty
        return false;
    }
    Block* block = new (raw) Block;
    block->refs.store(1, std::memory_order_relaxed);
    block->length = int32_t(n);
    // The text may lie in the block replaced: copied before that goes.
    std::memcpy(block->text, text, n);
    block->text[n] = 0;
    Release();
    block_ = block;
    return true;
}

bool CXAttrText::IsEqual(const char* text) const {
    if (!text || std::strlen(text) != size_t(GetLength()))
        return false;
    return HostCompareTexts(GetText(), text, false) == 0;
}

bool CXAttrText::IsEqualExact(const char* text) const {
    if (!text || std::strlen(text) != size_t(GetLength()))
        return false;
    return HostCompareTexts(GetText(), text, true) == 0;
}

// As a copy of a CXString holding the text would be: with a buffer also when empty.
CXString CXAttrText::ToString() const { return CXString(GetText()); }

// Written and read as a CXString holding the text would be, straight from and into the block: a long text is not
// held once more on its way.
CXStream& operator<<(CXStream& stream, const CXAttrText& text) {
    stream.WriteText(text.GetText(), text.GetLength());
    return stream;
}

CXStream& operator>>(CXStream& stream, CXAttrText& text) {
    int32_t length = 0;
    const char* bytes = stream.ReadTextInPlace(&length);
    if (!text.Assign(bytes, length))
        throw ExceptionCXStream(ExceptionCXStream::kAllocation); // the stream is past the text already
    return stream;
}

// ---- CXAttribute -------------------------------------------------------------------------------------------

namespace {

// The enumeration lists given to attributes, numbered from 1 in the order first given; a list is known by its
// address (static texts) or, failing that, by its content, so that the table holds each list once.
struct EnumerationLists {
    std::mutex lock;
    std::vector<const char*> lists{""};
};

EnumerationLists& Lists() {
    static EnumerationLists* lists = new EnumerationLists();
    return *lists;
}

} // namespace

const char* CXAttribute::Enumeration() const {
    if (enumeration_ == 0)
        return "";
    EnumerationLists& all = Lists();
    std::lock_guard<std::mutex> guard(all.lock);
    return all.lists[enumeration_];
}

void CXAttribute::SetEnumeration(const char* list) {
    if (!list || !*list) {
        enumeration_ = 0;
        return;
    }
    EnumerationLists& all = Lists();
    std::lock_guard<std::mutex> guard(all.lock);
    for (size_t i = 1; i < all.lists.size(); ++i) {
        if (all.lists[i] == list || std::strcmp(all.lists[i], list) == 0) {
            enumeration_ = uint16_t(i);
            return;
        }
    }
    if (all.lists.size() > std::numeric_limits<uint16_t>::max())
        throw std::length_error("too many enumeration lists");
    all.lists.push_back(list);
    enumeration_ = uint16_t(all.lists.size() - 1);
}

void CXAttribute::Read(CXStream& stream, int32_t /*depth*/) {
    key = psets::ReadInt32(stream);
    stream >> value;
    kind = int32_t(int8_t(psets::ReadByte(stream)));
    const uint8_t flags = psets::ReadByte(stream);
    isSet = (flags & kFlagSet) ? 1 : 0;
    isOptional = (flags & kFlagOptional) ? 1 : 0;
    isReadOnly = (flags & kFlagReadOnly) ? 1 : 0;
}

int32_t CXAttribute::GetTypeCode() const { return psets::kCodeAttribute; }

void CXAttribute::Write(CXStream& stream) const {
    stream << key << value << uint8_t(kind & 0xFF);
    stream << uint8_t((isSet ? kFlagSet : 0) | (isOptional ? kFlagOptional : 0) | (isReadOnly ? kFlagReadOnly : 0));
}

CXAttribute* CXAttribute::Clone() const {
    CXAttribute* copy = new (std::nothrow) CXAttribute();
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

void CXAttribute::CopyFrom(const CXAttribute& other) {
    key = other.key;
    value = other.value; // shared until either is given another text
    enumeration_ = other.enumeration_;
    kind = other.kind;
    isSet = other.isSet;
    isOptional = other.isOptional;
    isReadOnly = other.isReadOnly;
}

void CXAttribute::SetText(const CXString& text) {
    value.Assign(text);
    isSet = 1;
}

void CXAttribute::SetTextC(const char* text) {
    value.Assign(text);
    isSet = 1;
}

void CXAttribute::ShareText(const CXAttrText& text) {
    value = text;
    isSet = 1;
}

// ---- CXAttributeSelect -------------------------------------------------------------------------------------

namespace {
// What every new select starts with, shared by all of them.
const CXAttrText& NewSelectText() {
    static const CXAttrText text("0");
    return text;
}
} // namespace

CXAttributeSelect::CXAttributeSelect() : selectText(NewSelectText()) {}

void CXAttributeSelect::Read(CXStream& stream, int32_t depth) {
    CXAttribute::Read(stream, depth);
    stream >> selectText;
}

int32_t CXAttributeSelect::GetTypeCode() const { return psets::kCodeAttributeSelect; }

void CXAttributeSelect::Write(CXStream& stream) const {
    CXAttribute::Write(stream);
    stream << selectText;
}

CXAttribute* CXAttributeSelect::Clone() const {
    CXAttributeSelect* copy = new (std::nothrow) CXAttributeSelect();
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

void CXAttributeSelect::CopyFrom(const CXAttribute& other) {
    CXAttribute::CopyFrom(other);
    if (const auto* select = dynamic_cast<const CXAttributeSelect*>(&other))
        selectText = select->selectText;
}

// ---- CXAttributeSet ----------------------------------------------------------------------------------------

CXAttributeSet::CXAttributeSet() { kind = psets::kAttrKindSet; }

CXAttributeSet::~CXAttributeSet() { RemoveAll(); }

void CXAttributeSet::RemoveAll() {
    for (int32_t i = 0; i < count_; ++i) {
        CXAttribute* child = children_[i];
        if (child->inBlock_)
            child->~CXAttribute();
        else
            delete child;
    }
    if (capacity_ > 0)
        delete[] children_;
    children_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    // Every object of the block was a child of this set or of a set within it: all of them are ended now.
    if (block_) {
        ::operator delete(block_);
        block_ = nullptr;
    }
}

void CXAttributeSet::Read(CXStream& stream, int32_t depth) {
    if (depth > psets::kMaxNestingDepth)
        throw ExceptionCXStream(ExceptionCXStream::kType);
    CXAttribute::Read(stream, depth);
    const int32_t count = psets::ReadCount(stream, psets::kMinStoredAttributeBytes + 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = psets::ReadInt32(stream);
        CXAttribute* child = CreateByTypeCode(code);
        // A record carries no length: after an unknown class nothing that follows can be trusted.
        if (!child)
            throw ExceptionCXStream(ExceptionCXStream::kType);
        try {
            child->Read(stream, depth + 1);
        } catch (...) {
            delete child;
            throw;
        }
        AddChild(child);
    }
}

int32_t CXAttributeSet::GetTypeCode() const { return psets::kCodeAttributeSet; }

namespace {

// CXAttribute::Write's record.
void GatherRecord(psets::PartBuffer& out, const CXAttribute& attribute) {
    out.Int32(attribute.key);
    out.TextOf(attribute.value);
    out.Byte(uint8_t(attribute.kind & 0xFF));
    out.Byte(uint8_t((attribute.isSet ? kFlagSet : 0) | (attribute.isOptional ? kFlagOptional : 0) |
                     (attribute.isReadOnly ? kFlagReadOnly : 0)));
}

} // namespace

void CXAttributeSet::Write(CXStream& stream) const {
    psets::PartBuffer out(stream);
    WriteTo(out);
    out.WriteTo(stream);
}

void CXAttributeSet::WriteTo(psets::PartBuffer& out) const {
    GatherRecord(out, *this);
    out.Int32(GetCount());
    for (int32_t i = 0; i < count_; ++i) {
        const CXAttribute* child = children_[i];
        const int32_t code = child->GetTypeCode();
        out.Int32(code);
        // Each class answers its own code only.
        switch (code) {
        case psets::kCodeAttributeSet: static_cast<const CXAttributeSet*>(child)->WriteTo(out); break;
        case psets::kCodeAttributeSelect:
            GatherRecord(out, *child);
            out.TextOf(static_cast<const CXAttributeSelect*>(child)->selectText);
            break;
        default: GatherRecord(out, *child); break;
        }
    }
}

CXAttribute* CXAttributeSet::Clone() const {
    CXAttributeSet* copy = new (std::nothrow) CXAttributeSet();
    if (copy)
        copy->Assign(*this);
    return copy;
}

CXAttribute* CXAttributeSet::GetAt(int32_t i) const {
    return i >= 0 && i < count_ ? children_[i] : nullptr;
}

bool CXAttributeSet::Grow() {
    const int32_t room = capacity_ < 0 ? -capacity_ : capacity_;
    // Room for a small set at once, then doubling.
    const int32_t wanted = room == 0 ? int32_t(kFirstChildren) : room * 2;
    if (wanted <= room)
        return false;
    CXAttribute** grown = new (std::nothrow) CXAttribute*[size_t(wanted)];
    if (!grown)
        return false;
    for (int32_t i = 0; i < count_; ++i)
        grown[i] = children_[i];
    if (capacity_ > 0)
        delete[] children_;
    children_ = grown;
    capacity_ = wanted;
    return true;
}

void CXAttributeSet::AddChild(CXAttribute* child) {
    if (!child)
        return;
    const int32_t room = capacity_ < 0 ? -capacity_ : capacity_;
    if (count_ == room && !Grow()) {
        delete child; // the list could not grow
        return;
    }
    children_[count_++] = child;
}

CXAttribute* CXAttributeSet::FindByKey(int32_t wanted) const {
    for (int32_t i = 0; i < count_; ++i) {
        CXAttribute* child = children_[i];
        if (child->GetTypeCode() == psets::kCodeAttributeSet) {
            // No class of attribute but the set answers the set's code.
            if (CXAttribute* hit = static_cast<const CXAttributeSet*>(child)->FindByKey(wanted))
                return hit;
        } else if (child->key == wanted) {
            return child;
        }
    }
    return nullptr;
}

namespace {

// A stored optional attribute that was left unset (by its user, or because another holds its value) stays so:
// the start value of the set read into (an enumeration's first literal) must not come back in its place.
void LeaveUnset(CXAttribute& target) {
    if (target.isOptional)
        target.isSet = 0;
}

} // namespace

void CXAttributeSet::CopyValuesFrom(const CXAttributeSet& source) {
    for (int32_t i = 0; i < source.count_; ++i) {
        const CXAttribute* from = source.children_[i];
        if (from->GetTypeCode() == psets::kCodeAttributeSet) {
            if (const auto* nested = dynamic_cast<const CXAttributeSet*>(from))
                CopyValuesFrom(*nested);
            continue;
        }
        CXAttribute* target = FindByKey(from->key);
        if (target && (!from->isOptional || from->isSet)) {
            target->isSet = 1;
            target->value = from->value;
        } else if (target) {
            LeaveUnset(*target);
        }
    }
}

namespace {

// What CopyValuesFrom takes of a stored attribute.
struct StoredValue {
    int32_t key = 0;
    CXString value;
    bool taken = false; // not optional, or set
};

// The stream's reads as the walk below asks for them; select texts are read into `scratch` and dropped.
struct StreamReads {
    CXStream& stream;
    CXString& scratch;
    int32_t Int32() { return psets::ReadInt32(stream); }
    int32_t Count(int32_t minBytes) { return psets::ReadCount(stream, minBytes); }
    void SkipText() { stream >> scratch; }
};

// One attribute record as CXAttribute::Read reads it, kept in `into`.
void ReadStoredRecord(StreamReads& in, StoredValue& into) {
    into.key = psets::ReadInt32(in.stream);
    in.stream >> into.value;
    psets::ReadByte(in.stream); // the kind
    const uint8_t flags = psets::ReadByte(in.stream);
    into.taken = !(flags & kFlagOptional) || (flags & kFlagSet);
}

// What CopyValuesFrom takes of a stored attribute read in place: its text stays in the stream's bytes.
struct StoredSpan {
    int32_t key = 0;
    int32_t offset = 0; // of the text, up to its first zero byte
    int32_t length = 0;
    bool taken = false;
};

// The same record on the bytes in place.
void ReadStoredRecord(psets::InPlaceReader& in, StoredSpan& into) {
    into.key = in.Int32();
    in.TextSpan(into.offset, into.length);
    in.Byte(); // the kind
    const uint8_t flags = in.Byte();
    into.taken = !(flags & kFlagOptional) || (flags & kFlagSet);
}

// A stored set read as CXAttributeSet::Read reads it (the same checks, in the same order), keeping the values of
// its attributes, those of nested sets in place, in `values` from `used` on; the records stay for the next set.
// The set's own record goes to `own`, which nobody reads after.
template <class Reader, class Value>
void ReadStoredValues(Reader& in, int32_t depth, std::vector<Value>& values, size_t& used, Value& own) {
    if (depth > psets::kMaxNestingDepth)
        throw ExceptionCXStream(ExceptionCXStream::kType);
    ReadStoredRecord(in, own);
    const int32_t count = in.Count(psets::kMinStoredAttributeBytes + 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = in.Int32();
        if (code == psets::kCodeAttributeSet) {
            ReadStoredValues(in, depth + 1, values, used, own);
            continue;
        }
        if (code != psets::kCodeAttribute && code != psets::kCodeAttributeSelect)
            throw ExceptionCXStream(ExceptionCXStream::kType);
        if (used == values.size())
            values.emplace_back();
        ReadStoredRecord(in, values[used++]);
        if (code == psets::kCodeAttributeSelect)
            in.SkipText(); // the select text, which CopyValuesFrom does not take
    }
}

// The attributes FindByKey searches, in the order it searches them.
void CollectSearched(const CXAttributeSet& set, std::vector<CXAttribute*>& out) {
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* child = set.GetAt(i);
        if (child->GetTypeCode() == psets::kCodeAttributeSet)
            CollectSearched(*static_cast<const CXAttributeSet*>(child), out);
        else
            out.push_back(child);
    }
}

// What a read set lends the next: a tree reads one set per node.
struct ValuesScratch {
    std::vector<StoredValue> values;
    StoredValue ownValue;
    std::vector<StoredSpan> spans;
    std::vector<CXAttribute*> searched;
    CXString text;
    StoredSpan own;
};

} // namespace

void CXAttributeSet::ReadValuesFrom(CXStream& stream, const CXAttrText* known) {
    // One buffer for the whole program (the add-on runs on the host's one thread). Not thread_local: a thread
    // object with a destructor pins the library in memory after the host unloads it, so a reload would find the
    // statics of the last load.
    static ValuesScratch scratch;
    ValuesScratch& kept = scratch;
    size_t used = 0;
    psets::InPlaceReader in(stream);
    if (!in.Usable()) {
        StreamReads reads{stream, kept.text};
        ReadStoredValues(reads, 0, kept.values, used, kept.ownValue);
        for (size_t k = 0; k < used; ++k) {
            const StoredValue& from = kept.values[k];
            CXAttribute* target = FindByKey(from.key);
            if (target && from.taken) {
                target->isSet = 1;
                if (known && known->IsSameAs(from.value.GetText(), from.value.GetLength()))
                    target->value = *known;
                else
                    target->value.Assign(from.value);
            } else if (target) {
                LeaveUnset(*target);
            }
        }
        return;
    }
    ReadStoredValues(in, 0, kept.spans, used, kept.own);
    // Every stored value is read before any is taken: a damaged set merges nothing.
    kept.searched.clear();
    CollectSearched(*this, kept.searched);
    for (size_t k = 0; k < used; ++k) {
        const StoredSpan& from = kept.spans[k];
        // FindByKey's answer: the first attribute of the key in its order.
        for (CXAttribute* target : kept.searched) {
            if (target->key != from.key)
                continue;
            if (!from.taken) {
                LeaveUnset(*target);
                break;
            }
            target->isSet = 1;
            // As assigning the text read: no text at all when it cannot be had.
            if (known && known->IsSameAs(in.At(from.offset), from.length))
                target->value = *known;
            else
                target->value.Assign(in.At(from.offset), from.length);
            break;
        }
    }
}

void CXAttributeSet::Assign(const CXAttributeSet& source) {
    if (&source == this)
        return;
    RemoveAll();
    CXAttribute::CopyFrom(source);
    for (int32_t i = 0; i < source.count_; ++i)
        AddChild(source.children_[i]->Clone());
}

namespace {

constexpr size_t kBlockAlign = alignof(CXAttribute*);
static_assert(alignof(CXAttribute) <= kBlockAlign && alignof(CXAttributeSelect) <= kBlockAlign &&
              alignof(CXAttributeSet) <= kBlockAlign);

constexpr size_t Aligned(size_t bytes) { return (bytes + kBlockAlign - 1) / kBlockAlign * kBlockAlign; }

} // namespace

bool CXAttributeSet::CompactSize(const CXAttributeSet& source, size_t& bytes) {
    bytes += Aligned(sizeof(CXAttribute*) * size_t(source.count_));
    for (int32_t i = 0; i < source.count_; ++i) {
        const CXAttribute* child = source.children_[i];
        switch (child->GetTypeCode()) {
        case psets::kCodeAttribute: bytes += Aligned(sizeof(CXAttribute)); break;
        case psets::kCodeAttributeSelect: bytes += Aligned(sizeof(CXAttributeSelect)); break;
        case psets::kCodeAttributeSet:
            bytes += Aligned(sizeof(CXAttributeSet));
            if (!CompactSize(*static_cast<const CXAttributeSet*>(child), bytes))
                return false;
            break;
        default: return false;
        }
    }
    return true;
}

void CXAttributeSet::PlaceChildren(const CXAttributeSet& source, char*& cursor) {
    children_ = reinterpret_cast<CXAttribute**>(cursor);
    capacity_ = -source.count_;
    cursor += Aligned(sizeof(CXAttribute*) * size_t(source.count_));
    for (int32_t i = 0; i < source.count_; ++i) {
        const CXAttribute* from = source.children_[i];
        CXAttribute* placed = nullptr;
        switch (from->GetTypeCode()) {
        case psets::kCodeAttributeSet: {
            auto* set = new (cursor) CXAttributeSet();
            cursor += Aligned(sizeof(CXAttributeSet));
            set->CXAttribute::CopyFrom(*from); // the children are placed below
            set->PlaceChildren(*static_cast<const CXAttributeSet*>(from), cursor);
            placed = set;
            break;
        }
        case psets::kCodeAttributeSelect:
        {
            auto* select = new (cursor) CXAttributeSelect();
            cursor += Aligned(sizeof(CXAttributeSelect));
            select->CXAttribute::CopyFrom(*from);
            select->selectText = static_cast<const CXAttributeSelect*>(from)->selectText;
            placed = select;
            break;
        }
        default:
            placed = new (cursor) CXAttribute();
            cursor += Aligned(sizeof(CXAttribute));
            placed->CXAttribute::CopyFrom(*from);
            break;
        }
        placed->inBlock_ = 1;
        children_[count_++] = placed;
    }
}

void CXAttributeSet::AssignChildrenCompact(const CXAttributeSet& source) {
    if (&source == this)
        return;
    RemoveAll();
    size_t bytes = 0;
    void* block = source.count_ > 0 && CompactSize(source, bytes) ? ::operator new(bytes, std::nothrow) : nullptr;
    if (!block) {
        for (int32_t i = 0; i < source.count_; ++i)
            AddChild(source.children_[i]->Clone());
        return;
    }
    block_ = block;
    char* cursor = static_cast<char*>(block);
    PlaceChildren(source, cursor);
}

CXAttribute* CXAttributeSet::CreateByTypeCode(int32_t code) {
    switch (code) {
    case psets::kCodeAttribute: return new (std::nothrow) CXAttribute();
    case psets::kCodeAttributeSelect: return new (std::nothrow) CXAttributeSelect();
    case psets::kCodeAttributeSet: return new (std::nothrow) CXAttributeSet();
    default: return nullptr;
    }
}

// ---- The property owners' attribute sets --------------------------------------------------------------------

namespace propattr {

CXAttribute* AddAttribute(CXAttributeSet& parent, int32_t key, int32_t kind, bool readOnly, bool optional,
                          const char* defaultText) {
    CXAttribute* attribute = kind == psets::kAttrKindEnumeration ? new (std::nothrow) CXAttributeSelect()
                                                                 : new (std::nothrow) CXAttribute();
    if (!attribute)
        return nullptr;
    if (kind == psets::kAttrKindEnumeration)
        attribute->SetTextC("1");
    if (defaultText)
        attribute->SetTextC(defaultText);
    attribute->key = key;
    attribute->kind = kind;
    attribute->isReadOnly = readOnly ? 1 : 0;
    attribute->isOptional = optional ? 1 : 0;
    parent.AddChild(attribute);
    return attribute;
}

void BuildPropertySetAttributes(CXAttributeSet& set) {
    const CXString globalId = NewGlobalIdString();
    AddAttribute(set, psets::kKeyGlobalId, psets::kAttrKindText, true, false,
                 globalId.IsEmpty() ? nullptr : globalId.GetText());
    AddAttribute(set, psets::kKeyName, psets::kAttrKindText, false, false, nullptr);
    AddAttribute(set, psets::kKeyDescription, psets::kAttrKindText, false, true, nullptr);
}

void BuildPropertyAttributes(CXAttributeSet& set) {
    AddAttribute(set, psets::kKeyName, psets::kAttrKindText, false, false, nullptr);
    AddAttribute(set, psets::kKeyDescription, psets::kAttrKindText, false, true, nullptr);
}

void BuildComplexPropertyAttributes(CXAttributeSet& set) {
    if (!set.FindByKey(psets::kKeyName))
        AddAttribute(set, psets::kKeyName, psets::kAttrKindText, false, false, nullptr);
    if (!set.FindByKey(psets::kKeyDescription))
        AddAttribute(set, psets::kKeyDescription, psets::kAttrKindText, false, true, nullptr);
    AddAttribute(set, psets::kKeyUsageName, psets::kAttrKindText, false, false, nullptr);
}

} // namespace propattr
