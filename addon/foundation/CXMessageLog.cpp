// CXMessageLog: line splitting and sending to the host's report window.
#include "foundation/CXMessageLog.h"

#include "math/Vec3.h"
#include "hostlayer/HostLayer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kNumberBuffer = 32;
// "%g" never needs more than a sign, 6 digits, a point and a 4-character exponent.
static_assert(kNumberBuffer > 13);
} // namespace

CXMessageLog::CXMessageLog() : line_(kLineCapacity, kLineCapacity), scratch_(kLineCapacity, kLineCapacity) {}

CXMessageLog::~CXMessageLog() {
    // Text gathered without a closing break would be lost with line_, so it is ended here;
    // PutPiece still sends it only while the add-on is initialised.
    if (line_.GetLength() > 0)
        EndLine();
}

CXMessageLog& CXMessageLog::Append(const char* text) {
    if (!text)
        return *this;
    const char* rest = text;
    // The search covers only the rest of the text: "a\nb\rc" gives the pieces "a", "b" and "c",
    // because the "\r" counts once the last "\n" is behind.
    while (*rest) {
        // A "\r" breaks only a text that holds no "\n" at all.
        const char* lineBreak = std::strchr(rest, '\n');
        if (!lineBreak)
            lineBreak = std::strchr(rest, '\r');
        if (!lineBreak) {
            PutPiece(rest, int32_t(std::strlen(rest)));
            break;
        }
        // Must be set before PutPiece, which sends the line within the same call.
        pending_ = true;
        PutPiece(rest, int32_t(lineBreak - rest));
        rest = lineBreak + 1;
    }
    return *this;
}

CXMessageLog& CXMessageLog::Append(const CXString& text) {
    return Append(text.GetText());
}

CXMessageLog& CXMessageLog::AppendShort(int16_t value) {
    char text[kNumberBuffer];
    std::snprintf(text, sizeof text, "%d", int(value));
    return Append(text);
}

CXMessageLog& CXMessageLog::AppendInt(int32_t value) {
    char text[kNumberBuffer];
    std::snprintf(text, sizeof text, "%" PRId32, value);
    return Append(text);
}

CXMessageLog& CXMessageLog::AppendLong(int64_t value) {
    char text[kNumberBuffer];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return Append(text);
}

CXMessageLog& CXMessageLog::AppendUnsigned(uint64_t value) {
    char text[kNumberBuffer];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return Append(text);
}

CXMessageLog& CXMessageLog::AppendReal(double value) {
    char text[kNumberBuffer];
    std::snprintf(text, sizeof text, "%g", value);
    return Append(text);
}

CXMessageLog& CXMessageLog::AppendFormatArgs(const char* format, va_list args) {
    char text[kFormatBuffer] = {};
    std::vsnprintf(text, sizeof text, format, args); // longer results are cut, never overrun
    return Append(text);
}

CXMessageLog& CXMessageLog::AppendFormat(const char* format, ...) {
    if (!format)
        return *this;
    va_list args;
    va_start(args, format);
    AppendFormatArgs(format, args);
    va_end(args);
    return *this;
}

CXMessageLog& CXMessageLog::AppendFormatTextArgs(const CXString* format, ...) {
    if (!format || format->GetLength() == 0)
        return *this;
    va_list args;
    va_start(args, format);
    AppendFormatArgs(format->GetText(), args);
    va_end(args);
    return *this;
}

CXMessageLog& CXMessageLog::AppendLabel(int32_t number) {
    scratch_.AssignLabel(number);
    return Append(scratch_);
}

CXMessageLog& CXMessageLog::AppendVec3(const Vec3& v) {
    Append("(");
    // AppendLabel uses scratch_ too, so its text may still be in there.
    scratch_.Clear();
    scratch_.AppendVec3(v);
    Append(scratch_);
    return Append(")");
}

CXMessageLog& CXMessageLog::PutPiece(const char* piece, int32_t count) {
    line_.Append(piece, count);
    // Before initialisation a break is only remembered, not stored: "a\n" and "b\n" wait as "ab",
    // and the first piece after initialisation sends them together with itself as one line.
    if (!IsExtensionInitialised() || !pending_)
        return *this;
    if (line_.GetLength() > 0) {
        WriteReportText(line_.GetText(), kReportStyle, kReportLineEnd);
        ++lineCount_;
        // One very long line must not tie up its memory for good: beyond 1024 the buffer is given
        // back and a fresh one of 256 reserved.
        if (line_.GetCapacity() <= kKeptLineBuffer) {
            line_.Clear();
        } else {
            line_.FreeBuffer();
            line_.Reserve(kLineCapacity);
        }
    } else {
        // A break with nothing gathered still shows as a blank line, but lineCount_ does not count
        // it.
        WriteReportText("", kReportStyle, kReportLineEnd);
    }
    pending_ = false;
    return *this;
}

// Unlike Append, which drops the break, this passes "\n" on as text: after "abc" the line sent is
// "abc\n". With nothing gathered the line therefore still has a length and is counted.
CXMessageLog& CXMessageLog::EndLine() {
    pending_ = true;
    return PutPiece("\n", 1);
}
