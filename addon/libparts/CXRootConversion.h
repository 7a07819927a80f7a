// CXRootConversion: the table of IFC root types and the attributes that travel with their library parts
// (DATA resource 1001, root element "IFC2X2RootConversion"), indexed by a small tokenizer of its own and
// parsed one root type at a time.
//
// Format: one <IfcRoot RootType="name"> per root type holding <Attributes> with <Attribute Name="..."
// QVName="..." Type="..." [Optional="TRUE"] [Disabled="TRUE"]/> elements, each optionally followed by
// <Enum><LITERAL/>...</Enum>, and an empty <Properties/>. Every attribute value is one word.
//
// Tokens: blanks, tabs and line breaks separate; a run of word characters (Latin letters, digits, "_" and
// bytes above 127) is one token, of which the first kTokenChars characters count, and a run that reaches the
// end of the text is no token; any other character is a token of its own.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <string>

namespace libparts {

inline constexpr int32_t kRootConversionResource = 1001; // DATA resource of the table
inline constexpr int32_t kTokenChars = 254;              // characters of a word token that count
inline constexpr int32_t kMaxRootTypes = 1000;           // root types checked by PrepareAll
inline constexpr int32_t kMaxRootAttributes = 1000;      // attributes of one root type checked by PrepareAll

// One indexed root type: its name and the range of the text that holds its attributes.
struct XmlToken {
    CXString name;
    int32_t start = -1;
    int32_t end = -1;
};

// One parsed attribute of a root type.
struct ConversionAttribute {
    CXString name;           // the IFC attribute, e.g. "CoveringType"
    CXString hostName;       // the library-part parameter, e.g. "IFC2X2ACoveringType"
    CXString type;           // the IFC type, e.g. "IfcCoveringTypeEnum"
    CXString enumList;       // each literal as two blanks and the quoted literal, joined by ",\n  "
    bool optional = false;   // Optional was "TRUE" (letter case included)
    bool disabled = false;   // Disabled was "TRUE" in any letter case
    CXString defaultLiteral; // the last enumeration literal; empty without Enum
};

class CXRootConversion {
public:
    // The table of the add-on's resources.
    CXRootConversion();
    // A table from the given text (tests, other tables).
    explicit CXRootConversion(const char* text);
    virtual ~CXRootConversion() = default;
    CXRootConversion(const CXRootConversion&) = delete;
    CXRootConversion& operator=(const CXRootConversion&) = delete;

    // Indexes the root types; true when the whole text was indexed (a header that is not RootType="name"
    // fails).
    bool ReadEntity();
    // ReadEntity's answer, indexing only the first time: the text never changes, so a table handed from holder
    // to holder (one per imported slab or roof) keeps its index and the root type it parsed last.
    bool IndexOnce();
    int32_t GetEntityCount() const { return index_.GetCount(); }
    bool GetEntityName(int32_t i, CXString& name) const;
    // The attributes of the root type of that exact name (letter case included); false when it is not
    // indexed or a token is out of sequence.
    bool ParseEntityAttributes(const char* rootType, CXPagedArray<ConversionAttribute>& attributes);
    // Attribute j of the root type, parsed when it is not the one parsed last (names compared ignoring letter
    // case); false for j outside the list or a failed parse.
    bool GetAttribute(const char* rootType, int32_t j, ConversionAttribute& attribute);
    // The number of attributes of the root type (parsed as by GetAttribute); -1 when the parse fails.
    int32_t GetAttributeCount(const char* rootType);

private:
    bool EnsureParsed(const char* rootType);

    CXString text_;
    int32_t length_ = 0;
    CXPagedArray<XmlToken> index_;
    CXPagedArray<ConversionAttribute> attributes_;
    CXString parsedName_;
    bool parsedValid_ = false;
    int8_t indexedOnce_ = -1; // IndexOnce's answer: -1 not asked yet, else 0 or 1
};

// The table of one import or export run, made on first need.
class RootConversionHolder {
public:
    RootConversionHolder() = default;
    virtual ~RootConversionHolder() { delete table_; }
    RootConversionHolder(const RootConversionHolder&) = delete;
    RootConversionHolder& operator=(const RootConversionHolder&) = delete;

    // Creates and indexes the table when there is none; true when it exists and was indexed.
    bool Ensure();
    // Ensures the table and parses every root type, reporting those without attributes; true when all have.
    bool PrepareAll();
    CXRootConversion* Get() const { return table_; }
    // Uses the given table instead of the resource (owned from now on).
    void Adopt(CXRootConversion* table);
    // Hands the table to the caller, who deletes it; the holder is empty afterwards.
    CXRootConversion* Release();

private:
    CXRootConversion* table_ = nullptr;
    bool indexed_ = false;
};

} // namespace libparts

