// The side file's text object (CXMDFileXML over a memory text file) and its line-and-token reader: line
// reading, the tokenizer, the index of the set and group elements, the readers of set headers, property sets
// and groups, the hexadecimal GlobalId codec and the escaping of attribute values. The reader relies on the
// layout the side-file writer produces (docs/pset-side-file.md); it is a scanner, not an XML parser.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXStream.h"
#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "psets/config/ConfigConstants.h"

#include <cstdint>

class CXNameList;

// A text object over an abstract text file (not owned, fixed at construction).
class CXBaseFileXML {
public:
    explicit CXBaseFileXML(CXBaseFile* file) : file_(file) {}
    virtual ~CXBaseFileXML() = default;
    CXBaseFileXML(const CXBaseFileXML&) = delete;
    CXBaseFileXML& operator=(const CXBaseFileXML&) = delete;

    virtual void Init(int32_t argument) = 0;
    virtual void Open(const char* name) = 0;
    virtual void Save(const char* name) = 0;
    virtual void Close() {}

    CXBaseFile* File() const { return file_; }
    const char* Line() const { return line_; }
    int32_t LineLength() const { return lineLength_; }
    const CXString& Name() const { return name_; }

protected:
    friend class PsetXmlReader;
    char line_[psetcfg::kLineBufferChars] = {};
    int32_t lineLength_ = 0;
    CXString name_;        // the side-file path this text belongs to (never cut)
    CXBaseFile* file_;
};

class CXMDFileXML : public CXBaseFileXML {
public:
    explicit CXMDFileXML(CXBaseFile* file) : CXBaseFileXML(file) {}

    void Init(int32_t) override {}
    // Records the name and empties the text of a memory text file.
    void Open(const char* name) override;
    void Save(const char* name) override;
    // Empties the text.
    void Close() override;
    // True for a memory text file whose open flag is set.
    bool IsOpen(int32_t argument = 0) const;
    void Write(const char* text);
    void Write(const CXString& text) { Write(text.GetText()); }
    void SetName(const char* name);
};

// An indexed set element of the side file: its character range and the host element it belongs to.
struct SideFileSetEntry {
    int32_t start = -1;
    int32_t end = -1;
    int32_t elemType = 0;
    hostkit::HostGuid guid{};
};

struct SideFileGroupEntry {
    int32_t start = -1;
    int32_t end = -1;
    int32_t instNum = 0;
};

// What a set read gives back: its name, the properties' names, value words and value texts, its GlobalId.
struct SideFileSetRead {
    int32_t start = -1;
    int32_t end = -1;
    CXString setName;
    CXPagedArray<CXString> names;
    CXPagedArray<CXString> words;
    CXPagedArray<CXString> values;
    CXString globalId;              // the decoded GlobalId
};

struct SideFileGroupMember {
    int32_t elemType = 0;
    hostkit::HostGuid guid{};
};

struct SideFileGroupRead {
    CXString name;
    CXString purpose;
    CXString globalId;
    CXPagedArray<SideFileGroupMember> members;
};

// The readers; all work on the bound file's read position.
class PsetXmlReader {
public:
    explicit PsetXmlReader(CXBaseFileXML& text, const CXNameList* measureNames = nullptr)
        : text_(text), measures_(measureNames) {}

    // The next line (at most kLineBufferChars - 1 characters, its break included); false at the end of text.
    bool ReadLine();
    // The next token from position (advanced past it); false when none is left, for a negative position or a
    // token that grows to kMaxTokenChars characters. quoted: whether it was a quoted value (then unescaped).
    bool NextToken(int32_t& position, CXString& token, bool* quoted = nullptr);
    bool ReadIntAttr(int32_t& position, int32_t& value);
    bool ReadTextAttr(int32_t& position, CXString& value);
    void IndexFile(CXPagedArray<SideFileSetEntry>& sets, CXPagedArray<SideFileGroupEntry>& groups);
    bool ReadSetHeader(int32_t start, int32_t end, int32_t& elemType, hostkit::HostGuid& guid);
    bool ReadGroupHeader(int32_t start, int32_t end, int32_t& instNum);
    // Fills the record's outputs; the answer is always false (the outputs carry the result).
    bool ReadPropertySet(SideFileSetRead& record);
    // True when at least one member was read.
    bool ReadGroup(const SideFileGroupEntry& entry, SideFileGroupRead& group);

private:
    bool IsMeasureName(const CXString& token) const;
    bool Seek(int32_t position);

    CXBaseFileXML& text_;
    const CXNameList* measures_;
};

// The value words a set read accepts (the 92 measure names), null-terminated; and filling a list with them.
extern const char* const kSideFileMeasureNames[];
void FillMeasureNames(CXNameList& names);

// GlobalId codec: each character as two upper-case hexadecimal digits, high half first.
bool HexEncode(CXString& text);   // false (text unchanged) for more than kMaxHexEncodeChars characters
bool HexDecode(CXString& text);   // false (text unchanged) for more than kMaxHexDecodeDigits digits
int32_t HexDigitValue(char c);    // 0-9, A-F; 0 for anything else, lower-case letters included

// Attribute values: the XML escapes of & < > " ' and of line breaks on writing, and their undoing on reading
// (named and numeric character references; an unknown reference stays as it is).
CXString EscapeAttribute(const char* text);
CXString UnescapeAttribute(const char* text);
