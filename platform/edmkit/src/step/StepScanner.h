// Stage 1 of the STEP reader: one pass over the bytes into a flat array of token offsets and kinds.
//
// The scanner does not build anything. It cuts the bytes into tokens of ISO 10303-21 (keywords, #names,
// numbers, strings, enumerations, binaries, punctuation), skips blanks and comments, and hands them over in
// batches of whole statements (everything up to a ';'), so that the array it fills stays small however
// large the file is: the buffer is reserved once per file and reused for every batch. No token owns
// memory; a token is 8 bytes: its offset from the batch's base and its length and kind packed together.
// Values are converted later, by stage 2, only when an instance is built.
//
// Worked example, the bytes `#7=IFCCARTESIANPOINT((0.,1.5));` scanned from base 100 give
//   InstanceName(0,2) Equals(2,1) Keyword(3,18) LParen(21,1) LParen(22,1) Real(23,2) Comma(25,1)
//   Real(26,3) RParen(29,1) RParen(30,1) Semicolon(31,1)
// where (offset, length) are relative to 100. A string token spans its quotes; an enumeration its dots.
#pragma once

#include "step/StepError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace edmkit::step {

enum class TokenKind : uint8_t {
    End = 0,       // no more tokens (never stored; answered past the last one)
    Keyword,       // IFCWALL, HEADER, DATA, ENDSEC, FILE_NAME, !USER_KEYWORD
    InstanceName,  // #123
    Integer,       // -12
    Real,          // 1.5E-3
    String,        // 'text' (quotes included, escapes still encoded)
    Enumeration,   // .LITERAL. (dots included)
    Binary,        // "0AF" (quotes included)
    LParen,
    RParen,
    Comma,
    Equals,
    Semicolon,
    Dollar,        // unset
    Star,          // derived / omitted
    IsoStart,      // ISO-10303-21
    IsoEnd,        // END-ISO-10303-21
};

const char* TokenKindName(TokenKind kind);

struct Token {
    uint32_t offset;  // from the batch's base
    uint32_t packed;  // length << kKindBits | kind

    static constexpr unsigned kKindBits = 5;
    static constexpr uint32_t kMaxLength = (uint32_t{1} << (32 - kKindBits)) - 1;

    TokenKind kind() const { return static_cast<TokenKind>(packed & ((1u << kKindBits) - 1)); }
    uint32_t length() const { return packed >> kKindBits; }
};
static_assert(sizeof(Token) == 8);

// A run of whole statements. base is the file offset that token offsets count from.
struct TokenBatch {
    static constexpr size_t kNoOpenTail = ~size_t(0);
    uint64_t base = 0;
    std::vector<Token> tokens;
    // The index of the first token of a statement that the input ended inside (no ';' followed it), or
    // kNoOpenTail. Only the last batch of a file can have one: it marks a truncated file.
    size_t openTail = kNoOpenTail;

    std::string_view Text(const char* fileData, const Token& t) const {
        return {fileData + base + t.offset, t.length()};
    }
    uint64_t FileOffset(const Token& t) const { return base + t.offset; }
};

// The most tokens one statement may have (a hostile file could otherwise make the token buffer many times
// larger than itself): far beyond any real instance, whose largest aggregates hold some 10^5 members.
constexpr size_t kMaxStatementTokens = size_t(1) << 24;

// Line and column (both from 1) of a byte offset. Used only when an error is reported.
void LocateOffset(const char* data, size_t size, uint64_t offset, uint32_t& line, uint32_t& column);

class StepScanner {
public:
    StepScanner(const char* data, size_t size) : data_(data), size_(size), limit_(size) {}
    // A scanner of the statements that start at `begin` or later and before `limit` (a part of the data section
    // that a reader on another thread does not read): `begin` must be where a statement may start (just after a
    // ';'), and the scan stops after the first ';' that ends at `limit` or beyond. Offsets stay the file's.
    StepScanner(const char* data, size_t size, uint64_t begin, uint64_t limit)
        : data_(data), size_(size), pos_(begin), stmt_(begin), limit_(limit) {}

    // Clears the batch and fills it with the tokens of whole statements, starting where the last call
    // stopped, until it holds at least targetTokens tokens or the input ends. A statement is never split
    // across batches. Answers false and fills err (offset, line, column, #id) on bad bytes.
    bool ScanBatch(TokenBatch& batch, size_t targetTokens, StepError& err);

    bool AtEnd() const { return pos_ >= size_ || stopped_; }
    // The scan stopped at its limit (not at the end of the file).
    bool Stopped() const { return stopped_; }
    // Bytes before this offset will not be looked at again by the scanner.
    uint64_t Position() const { return pos_; }

private:
    bool Fail(StepErrorCode code, uint64_t offset, std::string detail, StepError& err) const;

    const char* data_;
    size_t size_;
    uint64_t pos_ = 0;
    uint64_t stmt_ = 0; // start of the statement being scanned, for the #id of an error
    uint64_t limit_;    // no statement starting here or later is scanned
    bool stopped_ = false;
};

} // namespace edmkit::step
