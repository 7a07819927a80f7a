// The EXPRESS lexer: turns the text into tokens on demand, skipping white space, embedded remarks (nested
// "(* *)") and tail remarks ("--"). Tokens are views into the text; nothing is allocated per token.
#pragma once

#include "express/Ast.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace express {

// A syntax error with its place in the text.
class SyntaxError : public std::runtime_error {
public:
    SyntaxError(const std::string& message, SourcePos pos)
        : std::runtime_error(message), pos_(pos) {}
    SourcePos pos() const { return pos_; }

private:
    SourcePos pos_;
};

enum class TokenKind : uint8_t {
    End,
    Identifier, // also keywords: EXPRESS keywords are reserved words, compared without case
    Integer,
    Real,
    String,     // 'simple' or "encoded", text includes the quotes
    Binary,     // %0101
    Symbol,     // punctuation and operators, e.g. ";" ":=" "<*" ":<>:"
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    uint32_t offset = 0; // byte offset of the first character
    SourcePos pos;

    bool Is(std::string_view symbol) const { return kind == TokenKind::Symbol && text == symbol; }
    // A keyword or identifier equal to `upperWord` regardless of case (`upperWord` is upper case).
    bool IsWord(std::string_view upperWord) const;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // The next token; throws SyntaxError on an unterminated remark or string or a stray character.
    Token Next();
    std::string_view text() const { return text_; }

private:
    void SkipSpaceAndRemarks();
    SourcePos PosAt(uint32_t offset) const { return SourcePos{line_, offset - lineStart_ + 1}; }
    void NewLine(uint32_t offsetAfterBreak) {
        ++line_;
        lineStart_ = offsetAfterBreak;
    }

    std::string_view text_;
    uint32_t at_ = 0;
    uint32_t line_ = 1;
    uint32_t lineStart_ = 0;
};

} // namespace express
