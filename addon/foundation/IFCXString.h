// IFCXString, the text of a message from the add-on's own string lists, and CXResourceBlock, a data resource.
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

struct Vec3;

// The add-on's message lists, addressed by list and 1-based entry.
inline constexpr int32_t kErrorList = 131;   // error messages, most ending in \r\n
inline constexpr int32_t kWarningList = 132; // warning messages
inline constexpr int32_t kWordList = 133;    // dialog words, alert titles and buttons
inline constexpr int32_t kNameList = 134;    // fixed names and short labels
inline constexpr int32_t kLabelList = 135;   // report and tree labels, progress texts
inline constexpr int32_t kFixedList = 143;   // product and build identification (not localised)

// The word list's entry every layer shows on its alerts' button.
inline constexpr int32_t kWordNoticed = 7; // "Noticed"
inline constexpr int32_t kErrorPrefixWord = 1;   // "Error:   "
inline constexpr int32_t kWarningPrefixWord = 2; // "Warning: "
inline constexpr int32_t kMessageEntryBuffer = 512; // entries are read into this many bytes (511 characters)

// Which list a numbered constructor reads.
enum class MessageKind {
    Error,   // "Error:   " and an entry of list 131
    Warning, // "Warning: " and an entry of list 132
    Word,    // list 133
    Name,    // list 134
    Label,   // list 135
};

// A CXString filled from the message lists. A missing entry reads as the resource service's warning text.
class IFCXString : public CXString {
public:
    IFCXString() = default;
    IFCXString(MessageKind kind, int32_t number);
    IFCXString(const char* text) : CXString(text) {}
    IFCXString(int32_t initialCapacity, int32_t growStep) : CXString(initialCapacity, growStep) {}
    IFCXString(const CXString& other) : CXString(other) {}
    IFCXString(const IFCXString& other) = default;
    ~IFCXString() override = default;

    IFCXString& AppendText133(int32_t number);
    IFCXString& AppendText134(int32_t number);
    IFCXString& AppendText135(int32_t number);
    IFCXString& AppendError(int32_t number);
    IFCXString& AppendWarning(int32_t number);
    IFCXString& AppendFixText143(int32_t number);
    IFCXString& AssignWarning(int32_t number);
    IFCXString& AssignLabel(int32_t number);
    // The whole text of the add-on's 'TEXT' or 'DATA' resource; number 0 empties the string instead.
    IFCXString& AppendTextResource(int32_t number);
    IFCXString& AppendDataResource(int32_t number);
    IFCXString& AppendCharFormatted(char c);
    IFCXString& AppendVec3(const Vec3& v);

    IFCXString& operator+=(const char* text);
    IFCXString& operator+=(const CXString& text);
    IFCXString& operator+=(int32_t value);
    IFCXString& operator=(const char* text);
    IFCXString& operator=(const CXString& text);
    IFCXString& operator=(const IFCXString& text);

private:
    IFCXString& AppendEntry(int32_t list, int32_t number);
    IFCXString& AppendResource(uint32_t type, int32_t number);
};

// A byte copy of one of the add-on's 'DATA' resources; empty when absent, empty or not allocatable.
class CXResourceBlock {
public:
    explicit CXResourceBlock(int32_t number);
    ~CXResourceBlock();
    CXResourceBlock(const CXResourceBlock&) = delete;
    CXResourceBlock& operator=(const CXResourceBlock&) = delete;

    const unsigned char* GetData() const { return data_; }
    int32_t GetLength() const { return length_; }

private:
    unsigned char* data_ = nullptr;
    int32_t length_ = 0;
};
