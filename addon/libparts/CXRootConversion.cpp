// The root conversion table: its tokenizer, the index of root types and the parse of one root type.
#include "libparts/CXRootConversion.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"

#include <cstring>
#include <new>
#include <strings.h>

namespace libparts {

namespace {

// Takes an unsigned char because a signed char may hold bytes above 127 as negative values, which
// would fail the last test and split a non-ASCII name. "-" and "." are no word characters, so A-B
// is three tokens.
bool IsWordChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c > 127;
}

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Reads the tokens of text[pos, end).
class Tokens {
public:
    Tokens(const char* text, int32_t pos, int32_t end) : text_(text), pos_(pos), end_(end) {}

    // The next token; false at the end of the range.
    bool Next() {
        // The old token goes first, so whenever the answer is false Token() is empty and does not
        // repeat the last word.
        token_.clear();
        while (pos_ < end_ && IsBlank(text_[pos_]))
            ++pos_;
        if (pos_ >= end_)
            return false;
        tokenStart_ = pos_;
        if (!IsWordChar(static_cast<unsigned char>(text_[pos_]))) {
            token_.push_back(text_[pos_++]);
            return true;
        }
        int32_t first = pos_;
        while (pos_ < end_ && IsWordChar(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        if (pos_ >= end_)
            return false; // a word cut by the end of the text is no token
        // Only the copy is cut; pos_ has passed the whole run, so a word of 300 characters gives
        // its first 254 and the next token starts after the 300th.
        token_.assign(text_ + first, size_t(std::min(pos_ - first, kTokenChars)));
        return true;
    }
    // A token that does not match is consumed all the same, so the readers below give up at the
    // first mismatch and do not try another reading.
    bool NextIs(const char* word) { return Next() && strcasecmp(token_.c_str(), word) == 0; }
    bool NextIsExact(const char* text) { return Next() && token_ == text; }
    bool NextWord() { return Next() && IsWordChar(static_cast<unsigned char>(token_[0])); }
    // Skips to the token after the next "<" that is followed by the element name.
    bool SeekElement(const char* name) {
        // Two tokens in a row must fit, so a closing tag does not match: in "</Attribute" the "/"
        // stands between. Names compare as whole tokens, so a search for "Attribute" passes over
        // "Attributes".
        bool afterOpen = false;
        while (Next()) {
            if (afterOpen && strcasecmp(token_.c_str(), name) == 0)
                return true;
            afterOpen = token_ == "<";
        }
        return false;
    }

    const std::string& Token() const { return token_; }
    int32_t Position() const { return pos_; }
    int32_t TokenStart() const { return tokenStart_; }

private:
    // Borrowed, so the text must outlive the reader.
    const char* text_;
    int32_t pos_;
    int32_t end_;
    int32_t tokenStart_ = 0;
    std::string token_;
};

constexpr const char* kQuote = "\"";

// name = "value": the value (one word) into out.
bool ReadValue(Tokens& t, std::string& out) {
    // The value must be one word between the quotes: an empty value fails at NextWord, and "two
    // words" fails at the closing quote because the second word comes there.
    if (!t.NextIsExact("=") || !t.NextIsExact(kQuote) || !t.NextWord())
        return false;
    out = t.Token();
    return t.NextIsExact(kQuote);
}

bool ReadNamedValue(Tokens& t, const char* name, std::string& out) { return t.NextIs(name) && ReadValue(t, out); }

// <Enum><LITERAL/>...</Enum> after the attribute's ">".
bool ReadEnum(Tokens& t, ConversionAttribute& a) {
    if (!t.NextIsExact("<") || !t.NextIs("Enum") || !t.NextIsExact(">"))
        return false;
    for (;;) {
        if (!t.NextIsExact("<") || !t.Next())
            return false;
        if (t.Token() == "/")
            return t.NextIs("Enum") && t.NextIsExact(">");
        if (!IsWordChar(static_cast<unsigned char>(t.Token()[0])))
            return false;
        // Copied because the next two reads overwrite the token.
        std::string literal = t.Token();
        if (!t.NextIsExact("/") || !t.NextIsExact(">"))
            return false;
        // For the literals A and B the list becomes two blanks and "A", a comma, a line break,
        // then four blanks and "B": two from the separator and two from the literal itself.
        if (!a.enumList.IsEmpty())
            a.enumList.Append(",\n  ");
        a.enumList.Append("  \"").Append(literal.c_str()).Append("\"");
        a.defaultLiteral = literal.c_str();
    }
}

// One attribute after "<" "Attribute".
bool ReadAttribute(Tokens& t, ConversionAttribute& a) {
    std::string name, hostName, type;
    // All three are required, in this order; a missing or misplaced one fails the attribute.
    if (!ReadNamedValue(t, "Name", name) || !ReadNamedValue(t, "QVName", hostName) || !ReadNamedValue(t, "Type", type))
        return false;
    a.name = name.c_str();
    a.hostName = hostName.c_str();
    a.type = type.c_str();
    bool seenOptional = false, seenDisabled = false;
    for (;;) {
        if (!t.Next())
            return false;
        // A reference to the reader's own token, which ReadValue overwrites, so it is compared
        // only before that call.
        const std::string& token = t.Token();
        std::string value;
        // The two options may come in either order but only once: a repeated one reaches the last
        // branch, is no "/" and fails the attribute.
        if (!seenOptional && strcasecmp(token.c_str(), "Optional") == 0) {
            if (!ReadValue(t, value))
                return false;
            seenOptional = true;
            a.optional = value == "TRUE";
        } else if (!seenDisabled && strcasecmp(token.c_str(), "Disabled") == 0) {
            if (!ReadValue(t, value))
                return false;
            seenDisabled = true;
            a.disabled = strcasecmp(value.c_str(), "TRUE") == 0;
        } else if (token == ">") {
            // An attribute left open with ">" must hold an Enum; anything else inside it fails.
            return ReadEnum(t, a);
        } else {
            // The ">" after the "/" stays unread; the next SeekElement passes over it.
            return token == "/";
        }
    }
}

} // namespace

// Loads the text only; the index stays empty until ReadEntity or IndexOnce runs.
CXRootConversion::CXRootConversion() {
    IFCXString text;
    text.AppendDataResource(kRootConversionResource);
    text_ = text;
    length_ = text_.GetLength();
}

// A null text becomes an empty table, which ReadEntity indexes with success as one without root
// types.
CXRootConversion::CXRootConversion(const char* text) : text_(text ? text : "") { length_ = text_.GetLength(); }

bool CXRootConversion::ReadEntity() {
    index_.Clear();
    // The attributes parsed last belong to the old index, so EnsureParsed has to parse again.
    parsedValid_ = false;
    Tokens t(text_.GetText(), 0, length_);
    for (;;) {
        if (!t.SeekElement("IfcRoot"))
            return true;
        if (!t.NextIs("RootType") || !t.NextIsExact("=") || !t.NextIsExact(kQuote) || !t.NextWord())
            return false;
        XmlToken entry;
        entry.name = t.Token().c_str();
        // The range starts just behind the name, at its closing quote, which the search for
        // "Attributes" later skips.
        entry.start = t.Position();
        // The range ends where the closing "</IfcRoot" begins.
        bool closed = false, afterOpen = false, afterSlash = false;
        int32_t openAt = -1;
        // The flags follow "<", "/" and the name over three tokens, while openAt keeps the place
        // of the latest "<". At the match that is the "<" of the closing tag.
        while (t.Next()) {
            if (afterSlash && strcasecmp(t.Token().c_str(), "IfcRoot") == 0) {
                closed = true;
                break;
            }
            afterSlash = afterOpen && t.Token() == "/";
            afterOpen = t.Token() == "<";
            if (afterOpen)
                openAt = t.TokenStart();
        }
        if (!closed)
            return false;
        entry.end = openAt;
        index_.Push(entry);
    }
}

bool CXRootConversion::IndexOnce() {
    // A failure is remembered as well, so a faulty text is not read a second time.
    if (indexedOnce_ < 0)
        indexedOnce_ = ReadEntity() ? 1 : 0;
    return indexedOnce_ == 1;
}

bool CXRootConversion::GetEntityName(int32_t i, CXString& name) const {
    if (i < 0 || i >= index_.GetCount())
        return false;
    name = index_.At(i).name;
    return true;
}

bool CXRootConversion::ParseEntityAttributes(const char* rootType, CXPagedArray<ConversionAttribute>& attributes) {
    attributes.Clear();
    if (!rootType)
        return false;
    const XmlToken* entry = nullptr;
    // The first entry wins when a name is indexed twice.
    for (int32_t k = 0; k < index_.GetCount() && !entry; ++k)
        if (std::strcmp(index_.At(k).name.GetText(), rootType) == 0)
            entry = &index_.At(k);
    if (!entry)
        return false;
    // Limited to the entry's range, so the searches below cannot run on into the next root type.
    Tokens t(text_.GetText(), entry->start, entry->end);
    if (!t.SeekElement("Attributes"))
        return true; // a root type without an Attributes element has no attributes
    if (!t.Next() || t.Token() == "/")
        return true;  // <Attributes/>
    while (t.SeekElement("Attribute")) {
        ConversionAttribute a;
        if (!ReadAttribute(t, a))
            return false;
        attributes.Push(a);
    }
    return true;
}

bool CXRootConversion::EnsureParsed(const char* rootType) {
    if (!rootType)
        return false;
    // Only a successful parse is reused; after a failure the next call parses again.
    if (parsedValid_ && strcasecmp(parsedName_.GetText(), rootType) == 0)
        return true;
    parsedName_ = rootType;
    parsedValid_ = ParseEntityAttributes(rootType, attributes_);
    return parsedValid_;
}

bool CXRootConversion::GetAttribute(const char* rootType, int32_t j, ConversionAttribute& attribute) {
    // EnsureParsed must come before the range test, since attributes_ may still hold another root
    // type's list.
    if (!EnsureParsed(rootType) || j < 0 || j >= attributes_.GetCount())
        return false;
    attribute = attributes_.At(j);
    return true;
}

int32_t CXRootConversion::GetAttributeCount(const char* rootType) {
    return EnsureParsed(rootType) ? attributes_.GetCount() : -1;
}

bool RootConversionHolder::Ensure() {
    // The table is kept even when indexing fails, so later calls answer false without a second
    // message. A failed allocation leaves table_ null and is tried again.
    if (!table_) {
        table_ = new (std::nothrow) CXRootConversion();
        if (!table_)
            return false;
        indexed_ = table_->IndexOnce();
        if (!indexed_)
            gMessageLog.Append("Error: Conversion Parse FALSE!\n");
    }
    return indexed_;
}

void RootConversionHolder::Adopt(CXRootConversion* table) {
    // Adopting the table already held must not delete it. A null table just empties the holder.
    if (table != table_)
        delete table_;
    table_ = table;
    indexed_ = table_ && table_->IndexOnce();
    if (table_ && !indexed_)
        gMessageLog.Append("Error: Conversion Parse FALSE!\n");
}

bool RootConversionHolder::PrepareAll() {
    if (!Ensure())
        return false;
    bool result = true;
    CXString name;
    if (!table_->GetEntityName(0, name))
        return false;
    for (int32_t i = 0; i < kMaxRootTypes && table_->GetEntityName(i, name); ++i) {
        ConversionAttribute attribute;
        // A root type that fails to parse is reported here like one with an empty list, and the
        // loop goes on so that one run names them all.
        if (!table_->GetAttribute(name.GetText(), 0, attribute)) {
            gMessageLog.Append("Error EntityName:").Append(name).Append(" has no attributes!\n");
            result = false;
            continue;
        }
        for (int32_t j = 1; j < kMaxRootAttributes && table_->GetAttribute(name.GetText(), j, attribute); ++j) {
        }
    }
    return result;
}

CXRootConversion* RootConversionHolder::Release() {
    // Ownership leaves with the pointer: clearing table_ keeps the destructor from deleting it,
    // and a later Ensure creates a new table.
    CXRootConversion* table = table_;
    table_ = nullptr;
    indexed_ = false;
    return table;
}

} // namespace libparts
