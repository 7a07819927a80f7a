// The EXPRESS lexer.
#include "express/Lexer.h"

#include <cstdio>

namespace express {
namespace {

// Cuts EXPRESS text into tokens on demand. Each call skips blanks and remarks, then lets the first
// character choose how the token is read. A single cursor moves forward through the text, and line
// breaks met while skipping are reported as they are passed, so that later positions come out
// right. Malformed input ends in a SyntaxError carrying a source position.
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

} // namespace

// Folds only the token's side, so the argument must be in capitals: "Entity" matches "ENTITY".
// Strings never match, whatever they contain.
bool Token::IsWord(std::string_view upperWord) const {
    if (kind != TokenKind::Identifier || text.size() != upperWord.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (Upper(text[i]) != upperWord[i])
            return false;
    return true;
}

void Lexer::SkipSpaceAndRemarks() {
    const uint32_t n = uint32_t(text_.size());
    while (at_ < n) {
        char c = text_[at_];
        if (c == '\n') {
            // The cursor moves first, so NewLine receives the offset of the new line's first
            // character.
            ++at_;
            NewLine(at_);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++at_;
        } else if (c == '(' && at_ + 1 < n && text_[at_ + 1] == '*') {
            // Embedded remarks nest; a counter keeps deep nesting off the stack.
            SourcePos start = PosAt(at_);
            at_ += 2;
            uint32_t depth = 1;
            while (depth > 0) {
                // The error points at the outermost opening, since the place where the text ran
                // out would not help find it.
                if (at_ >= n)
                    throw SyntaxError("unterminated remark", start);
                char d = text_[at_];
                if (d == '\n') {
                    ++at_;
                    NewLine(at_);
                } else if (d == '(' && at_ + 1 < n && text_[at_ + 1] == '*') {
                    ++depth;
                    // Both characters are consumed at once, so the star of "(*)" cannot also serve
                    // as the start of a closing "*)".
                    at_ += 2;
                } else if (d == '*' && at_ + 1 < n && text_[at_ + 1] == ')') {
                    --depth;
                    at_ += 2;
                } else {
                    ++at_;
                }
            }
        } else if (c == '-' && at_ + 1 < n && text_[at_ + 1] == '-') {
            // Stops before the line break and leaves it to the outer loop, which records the new
            // line.
            while (at_ < n && text_[at_] != '\n')
                ++at_;
        } else {
            break;
        }
    }
}

// At the end of the text it returns an End token, and does so again on further calls.
Token Lexer::Next() {
    SkipSpaceAndRemarks();
    const uint32_t n = uint32_t(text_.size());
    Token t;
    t.offset = at_;
    t.pos = PosAt(at_);
    if (at_ >= n) {
        t.kind = TokenKind::End;
        return t;
    }
    const uint32_t start = at_;
    char c = text_[at_];
    if (IsLetter(c)) {
        ++at_;
        while (at_ < n && (IsLetter(text_[at_]) || IsDigit(text_[at_]) || text_[at_] == '_'))
            ++at_;
        t.kind = TokenKind::Identifier;
    } else if (IsDigit(c)) {
        while (at_ < n && IsDigit(text_[at_]))
            ++at_;
        t.kind = TokenKind::Integer;
        // A dot belongs to the number only if a digit follows: "1.5" is one Real, while "1." gives
        // an Integer and then the symbol ".".
        if (at_ + 1 < n && text_[at_] == '.' && IsDigit(text_[at_ + 1])) {
            ++at_;
            while (at_ < n && IsDigit(text_[at_]))
                ++at_;
            t.kind = TokenKind::Real;
        }
        if (at_ < n && (text_[at_] == 'E' || text_[at_] == 'e')) {
            // Looks ahead with a separate index and moves the cursor only once a digit is found.
            // "2E5" is a Real, but "2E" leaves the Integer 2 and an identifier E.
            uint32_t e = at_ + 1;
            if (e < n && (text_[e] == '+' || text_[e] == '-'))
                ++e;
            if (e < n && IsDigit(text_[e])) {
                at_ = e;
                while (at_ < n && IsDigit(text_[at_]))
                    ++at_;
                t.kind = TokenKind::Real;
            }
        }
    } else if (c == '\'') {
        ++at_;
        for (;;) {
            if (at_ >= n)
                throw SyntaxError("unterminated string", t.pos);
            char d = text_[at_++];
            if (d == '\n')
                throw SyntaxError("line break inside a string", t.pos);
            if (d == '\'') {
                if (at_ < n && text_[at_] == '\'') {
                    ++at_; // '' stands for one quote
                    continue;
                }
                break;
            }
        }
        t.kind = TokenKind::String;
    } else if (c == '"') {
        // Here a quote cannot be doubled; the next one ends the literal. The kind is the same as
        // for plain strings, so only the opening quote kept in the text tells them apart.
        ++at_;
        while (at_ < n && text_[at_] != '"') {
            if (text_[at_] == '\n')
                throw SyntaxError("line break inside an encoded string", t.pos);
            ++at_;
        }
        if (at_ >= n)
            throw SyntaxError("unterminated encoded string", t.pos);
        ++at_;
        t.kind = TokenKind::String;
    } else if (c == '%') {
        ++at_;
        while (at_ < n && (text_[at_] == '0' || text_[at_] == '1'))
            ++at_;
        if (at_ == start + 1)
            throw SyntaxError("binary literal without digits", t.pos);
        t.kind = TokenKind::Binary;
    } else {
        t.kind = TokenKind::Symbol;
        // Past the end it yields a zero character, which matches no symbol, so the tests below
        // need no bounds checks.
        auto next = [&](uint32_t k) { return at_ + k < n ? text_[at_ + k] : '\0'; };
        uint32_t len = 1;
        switch (c) {
        case ':':
            // Longer symbols are tried first; otherwise ":=:" would be split into ":=" and ":".
            if (next(1) == '=' && next(2) == ':')
                len = 3; // :=:
            else if (next(1) == '<' && next(2) == '>' && next(3) == ':')
                len = 4; // :<>:
            else if (next(1) == '=')
                len = 2; // :=
            break;
        case '<':
            if (next(1) == '=' || next(1) == '>' || next(1) == '*')
                len = 2; // <= <> <*
            break;
        case '>':
            if (next(1) == '=')
                len = 2;
            break;
        case '*':
            if (next(1) == '*')
                len = 2;
            break;
        case '|':
            if (next(1) == '|')
                len = 2;
            break;
        // "(" and "-" arrive here only when they do not open a remark, as those were skipped
        // before.
        case ';': case ',': case '(': case ')': case '[': case ']': case '{': case '}': case '=':
        case '+': case '-': case '/': case '\\': case '.': case '?': case '@': case '&':
            break;
        default: {
            char shown[8];
            // Bytes outside printable ASCII are shown in hex. The cast to uint8_t prevents sign
            // extension, so byte C3 reads 0xC3.
            if (c >= 32 && c < 127)
                std::snprintf(shown, sizeof shown, "'%c'", c);
            else
                std::snprintf(shown, sizeof shown, "0x%02X", unsigned(uint8_t(c)));
            throw SyntaxError(std::string("unexpected character ") + shown, t.pos);
        }
        }
        at_ += len;
    }
    // The text is the raw slice of the source: quotes, the percent sign and doubled quotes stay in
    // it for the caller to decode.
    t.text = text_.substr(start, at_ - start);
    return t;
}

} // namespace express
