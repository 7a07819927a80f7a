// Texts from projects, files and the add-on made safe to show on a terminal.
#include "host/TextEscape.h"

namespace host {

namespace {

// The length of the well-formed UTF-8 character at the start of text, 0 when it starts with none.
size_t CharacterLength(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so the caller must pass a non-empty text.
    const unsigned char c = byte(0);
    if (c < 0x80)
        return 1;
    size_t extra;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate.
        low = c == 0xE0 ? 0xA0 : low;
        high = c == 0xED ? 0x9F : high;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        low = c == 0xF0 ? 0x90 : low;
        // 0xF4 0x8F ends at U+10FFFF, the last code point.
        high = c == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // The size test comes first, so a character cut off at the end of the text is never read past
    // it.
    if (text.size() <= extra || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k <= extra; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return extra + 1;
}

} // namespace

// The limit counts output bytes and never splits a character: "a" plus a two-byte character with
// maxBytes 2 gives just "a". Each byte that starts no well-formed character becomes one '?'.
std::string FitUtf8(std::string_view text, size_t maxBytes) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = CharacterLength(text.substr(at));
        const size_t taken = length ? length : 1;
        if (out.size() + (length ? length : 1) > maxBytes)
            break;
        if (length)
            out.append(text.substr(at, length));
        else
            out += '?';
        at += taken;
    }
    return out;
}

// Line ends are spelled out before EscapeControls runs, since that keeps '\n' and drops the '\r'
// of a "\r\n".
std::string OneLine(const std::string& text, bool keepTabs) {
    std::string flat;
    flat.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            flat += "\\n";
        else if (c == '\r')
            flat += "\\r";
        else if (c == '\t' && !keepTabs)
            flat += "\\t";
        else
            flat += c;
    }
    return EscapeControls(flat);
}

std::string JoinedLines(const std::string& text) {
    std::string joined;
    joined.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] != '\r' && text[at] != '\n') {
            joined += text[at++];
            continue;
        }
        while (at < text.size() && (text[at] == '\r' || text[at] == '\n'))
            ++at;
        // Breaks at the start or end of the text add no space, and one already there is not
        // doubled: "a \r\n\nb" gives "a b".
        if (!joined.empty() && at < text.size() && joined.back() != ' ')
            joined += ' ';
    }
    return OneLine(joined);
}

std::string EscapeControls(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // a message's own line end, as the host's texts give it
        // The test needs the unsigned value: where char is signed, UTF-8 bytes from 0x80 up would
        // be negative and get escaped.
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) {
            out += "\\x";
            // High half first: 0x1B gives "\x1B".
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace host
