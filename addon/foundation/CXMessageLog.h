// CXMessageLog, the program's one report writer: gathers appended text into lines for the host's report window.
#pragma once

#include "foundation/IFCXString.h"

#include <cstdarg>
#include <cstdint>

struct Vec3;

// Texts are split at line breaks ("\n", or "\r" in a text without "\n"); each finished line goes to the report
// window through the guarded report writer. Before the add-on is initialised the text waits in the current
// line. Every append answers the log, so calls chain.
class CXMessageLog {
public:
    static constexpr int32_t kLineCapacity = 256;   // initial capacity and grow step of the line strings
    static constexpr int32_t kKeptLineBuffer = 1024; // a sent line's buffer up to this size is kept for reuse
    static constexpr int32_t kFormatBuffer = 1024;   // formatted texts are cut to kFormatBuffer - 1 characters
    static constexpr int32_t kReportStyle = 0;      // style of the report window's lines
    static constexpr int32_t kReportLineEnd = 1;    // the report window ends the line after the text

    CXMessageLog();
    ~CXMessageLog();
    CXMessageLog(const CXMessageLog&) = delete;
    CXMessageLog& operator=(const CXMessageLog&) = delete;

    CXMessageLog& Append(const char* text);
    CXMessageLog& Append(const CXString& text);
    CXMessageLog& AppendShort(int16_t value);
    CXMessageLog& AppendInt(int32_t value);
    CXMessageLog& AppendLong(int64_t value);
    CXMessageLog& AppendUnsigned(uint64_t value);
    CXMessageLog& AppendReal(double value);
    CXMessageLog& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The format is a message text of the string lists; an empty one appends nothing.
    template <typename... Args>
    CXMessageLog& AppendFormatText(const CXString& format, Args... args) {
        return AppendFormatTextArgs(&format, args...);
    }
    CXMessageLog& AppendLabel(int32_t number); // list 135 entry
    CXMessageLog& AppendVec3(const Vec3& v);   // "(x, y, z)"
    // Adds count bytes of a piece to the current line and sends the line when a break ended the piece.
    CXMessageLog& PutPiece(const char* piece, int32_t count);
    CXMessageLog& EndLine();

    int32_t GetLineCount() const { return lineCount_; }
    const IFCXString& GetCurrentLine() const { return line_; }

private:
    CXMessageLog& AppendFormatArgs(const char* format, va_list args);
    // va_start needs a last named parameter that is not a reference.
    CXMessageLog& AppendFormatTextArgs(const CXString* format, ...);

    IFCXString line_;
    IFCXString scratch_;
    bool pending_ = false;
    int32_t lineCount_ = 0;
};

// The one report log of the add-on, defined in its place among the program-wide globals (Globals.cpp).
extern CXMessageLog gMessageLog;
