// Reading the simple defined types of an EXPRESS schema text and filing them by base kind.
#include "foundation/IfcSimpleTypeTables.h"

#include "foundation/IFCXString.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A cursor over a text of known length.
class WordReader {
public:
    // A null text gets length 0, so the bounds check in each loop fails before the pointer is
    // read.
    WordReader(const char* text, int32_t length) : text_(text), length_(text ? length : 0) {}

    // Moves to the first non-blank character after the next line break; false at the end of the text.
    bool NextLine() {
        // After ReadWord the position may be on the line break itself, and then the search ends at
        // once and no line is lost. Parse calls this before its first read, so the text's first
        // line is passed over.
        while (pos_ < length_ && text_[pos_] != '\n')
            ++pos_;
        return SkipBlanks();
    }

    // The next word (after blanks); false at the end of the text.
    bool ReadWord(CXString& word) {
        word.Clear();
        if (!SkipBlanks())
            return false;
        int32_t start = pos_;
        while (pos_ < length_ && !IsBlank(text_[pos_]))
            ++pos_;
        int32_t n = pos_ - start;
        // The position has already passed the whole word, and only the appended part is limited:
        // of 1030 characters the first 1022 are kept, and the next read starts behind all 1030.
        word.Append(text_ + start, n < IfcTypeEntryList::kMaxWord ? n : IfcTypeEntryList::kMaxWord);
        return true;
    }

private:
    bool SkipBlanks() {
        while (pos_ < length_ && IsBlank(text_[pos_]))
            ++pos_;
        return pos_ < length_;
    }

    const char* text_;
    int32_t length_;
    int32_t pos_ = 0;
};

// A word that is none of these, such as the name of another defined type, stays unresolved here
// and is followed later by Resolve.
int32_t KindOfWord(const CXString& word) {
    if (word.IsEqualExact("REAL"))
        return kIfcKindReal;
    if (word.IsEqualExact("BOOLEAN"))
        return kIfcKindBoolean;
    if (word.IsEqualExact("INTEGER") || word.IsEqualExact("NUMBER"))
        return kIfcKindInteger;
    if (word.IsEqualExact("STRING"))
        return kIfcKindString;
    return kIfcKindUnresolved;
}

} // namespace

void IfcTypeEntryList::Parse(const char* text, int32_t length) {
    WordReader reader(text, length);
    CXString word, name, equals, underlying;
    while (reader.NextLine()) {
        if (!reader.ReadWord(word) || !word.IsEqualExact("TYPE"))
            continue;
        // A read fails only at the end of the text, so there is nothing left to parse and the loop
        // ends instead of going on to another line.
        if (!reader.ReadWord(name) || !reader.ReadWord(equals) || !reader.ReadWord(underlying))
            break;
        if (!equals.IsEqualExact("="))
            continue;
        // Takes off a semicolon joined to the word: "REAL;" has length 5 and becomes "REAL". A
        // lone ";" is kept.
        int32_t n = underlying.GetLength();
        if (n > 1 && underlying.CharAt(n - 1) == ';')
            underlying.Truncate(n - 1);
        // These get no entry, so a type whose chain leads to one finds no matching name in Resolve
        // and stays unresolved.
        if (underlying.IsEqualExact("ENUMERATION") || underlying.IsEqualExact("SELECT"))
            continue;
        IfcTypeEntry entry;
        entry.kind = KindOfWord(underlying);
        entry.name = name;
        entry.nameHash = HashName(name.GetText());
        entry.underlying = underlying;
        entry.underlyingHash = HashName(underlying.GetText());
        entries_.Push(entry);
    }
    // Entries resolved earlier in this pass keep their kind, which can shorten later chains.
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        if (entries_.At(i).kind == kIfcKindUnresolved)
            entries_.At(i).kind = Resolve(i);
}

// Looks for the entry named by the current one's underlying type and moves there until an entry
// with a known kind turns up. With A = B and B = REAL, entry A finds B in the first step and
// returns kIfcKindReal. The kind of the starting entry itself is not consulted, so this is for
// unresolved entries, as Parse uses it.
int32_t IfcTypeEntryList::Resolve(int32_t index) const {
    if (index < 0 || index >= entries_.GetCount())
        return kIfcKindUnresolved;
    int32_t current = index;
    // The step limit also ends circular declarations such as A = B with B = A, which would
    // otherwise loop for ever.
    for (int32_t step = 0; step < kMaxResolveSteps; ++step) {
        const IfcTypeEntry& from = entries_.At(current);
        int32_t next = -1;
        for (int32_t i = 0; i < entries_.GetCount() && next < 0; ++i) {
            const IfcTypeEntry& e = entries_.At(i);
            // The hash rules out most names cheaply; the text comparison decides, since different
            // names can share a hash. The first match in list order wins, and an entry never
            // matches itself.
            if (i != current && e.nameHash == from.underlyingHash && e.name.IsEqualExact(from.underlying))
                next = i;
        }
        if (next < 0)
            return kIfcKindUnresolved;
        if (entries_.At(next).kind != kIfcKindUnresolved)
            return entries_.At(next).kind;
        current = next;
    }
    return kIfcKindUnresolved;
}

bool IfcTypeEntryList::GetEntry(int32_t index, CXString& name, int32_t& kind) const {
    // The false result is also what ends the loop in BuildFrom.
    if (index < 0 || index >= entries_.GetCount()) {
        name.Clear();
        kind = kIfcKindUnresolved;
        return false;
    }
    const IfcTypeEntry& e = entries_.At(index);
    name = e.name;
    kind = e.kind;
    return true;
}

bool IfcSimpleTypeTables::Build() {
    // The block adds no terminator to the bytes, so the length has to travel with them. It frees
    // them when this method returns.
    CXResourceBlock schema(IfcTypeEntryList::kSchemaResource);
    if (!schema.GetData() || schema.GetLength() <= 0)
        return false;
    BuildFrom(reinterpret_cast<const char*>(schema.GetData()), schema.GetLength());
    return true;
}

// Nothing empties the lists first, so a second call adds to what is already there.
void IfcSimpleTypeTables::BuildFrom(const char* text, int32_t length) {
    IfcTypeEntryList entries;
    entries.Parse(text, length);
    // The four basic names are filed directly and need no declaration in the text.
    lists_[kIfcKindString].AddUnique("IfcString");
    lists_[kIfcKindInteger].AddUnique("IfcInteger");
    lists_[kIfcKindReal].AddUnique("IfcReal");
    lists_[kIfcKindBoolean].AddUnique("IfcBoolean");
    CXString name;
    int32_t kind = kIfcKindUnresolved;
    // Kinds 0 to 3 serve as indexes into lists_; kind 4 would lie past its end, so unresolved
    // types are left out.
    for (int32_t i = 0; entries.GetEntry(i, name, kind); ++i)
        if (kind >= kIfcKindBoolean && kind < kIfcKindUnresolved)
            lists_[kind].AddUnique(name.GetText());
}

// Searches the lists in kind order, so a name present in two of them gets the lower kind.
int32_t IfcSimpleTypeTables::Lookup(const char* typeName) const {
    for (int32_t kind = kIfcKindBoolean; kind < kIfcKindUnresolved; ++kind)
        if (lists_[kind].Find(typeName) >= 0)
            return kind;
    return kIfcKindUnresolved;
}
