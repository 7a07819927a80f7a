// Texts from projects, files and the add-on made safe to show on a terminal.
#include "host/TextEscape.h"

namespace host {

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

std::string EscapeControls(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // a message's own line end, as the host's texts give it
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace host
