// Stage 1 of the STEP reader: the byte scanner.
#include "step/StepScanner.h"

#include <cstring>
#include <string>
#include <utility>

namespace edmkit::step {
namespace {

// What a byte can start. One table lookup per token start keeps the dispatch branch-predictable.
enum CharClass : uint8_t {
    // Zero on purpose: the table starts zero-filled, so a byte the Tables constructor does not
    // name is bad by default. NUL and the bytes from 0x80 up end that way in the default case of
    // ScanBatch.
    kBad = 0,
    kBlank,
    kLetter,   // A-Z a-z _ !
    kDigit,
    kSign,     // + -
    kHash,
    kQuote,    // '
    kDQuote,   // "
    kDot,
    kSlash,
    kPunct,    // ( ) , = ; $ *
};

// Filled once at compile time and read by every scanner. The index must be an unsigned byte: a
// plain char may be negative for bytes from 0x80 up and would read before the array.
struct Tables {
    uint8_t cls[256] = {};
    bool word[256] = {};   // continues a keyword or enumeration literal
    bool digit[256] = {};
    // Upper case only, so a binary token with a lower-case digit is refused, although HexValue in
    // StepText.cpp takes both cases.
    bool hex[256] = {};
    TokenKind punct[256] = {};
    constexpr Tables() {
        cls[uint8_t(' ')] = cls[uint8_t('\t')] = cls[uint8_t('\r')] = cls[uint8_t('\n')] = kBlank;
        cls[uint8_t('\f')] = cls[uint8_t('\v')] = kBlank;
        for (int c = 'A'; c <= 'Z'; ++c) cls[c] = kLetter, word[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) cls[c] = kLetter, word[c] = true;
        cls[uint8_t('_')] = kLetter, word[uint8_t('_')] = true;
        // '!' gets a class but no word flag: it can open a keyword but not continue one, so !A!B
        // is cut into two keywords.
        cls[uint8_t('!')] = kLetter;
        for (int c = '0'; c <= '9'; ++c) cls[c] = kDigit, word[c] = true, digit[c] = true, hex[c] = true;
        for (int c = 'A'; c <= 'F'; ++c) hex[c] = true;
        cls[uint8_t('+')] = cls[uint8_t('-')] = kSign;
        cls[uint8_t('#')] = kHash;
        cls[uint8_t('\'')] = kQuote;
        cls[uint8_t('"')] = kDQuote;
        cls[uint8_t('.')] = kDot;
        cls[uint8_t('/')] = kSlash;
        // Paired with the array k by position; a new punctuation byte needs an entry in both, at
        // the same index.
        const char* p = "(),=;$*";
        const TokenKind k[] = {TokenKind::LParen, TokenKind::RParen, TokenKind::Comma, TokenKind::Equals,
                               TokenKind::Semicolon, TokenKind::Dollar, TokenKind::Star};
        for (int i = 0; p[i]; ++i) cls[uint8_t(p[i])] = kPunct, punct[uint8_t(p[i])] = k[i];
    }
};
constexpr Tables kT;

// The first byte in [p, end) below 0x20 other than tab, line feed and carriage return, or null. Eight bytes
// at a time: a word with no byte below 0x20 is passed over whole, a word with one is looked at byte by byte.
const char* FindControl(const char* p, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const auto bad = [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return c < 0x20 && c != '\n' && c != '\r' && c != '\t';
    };
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        // Subtracting 0x20 from a byte below it sets the high bit, and ~w drops bytes that had it
        // already: 0x0A gives 0xEA and is flagged, 0x41 gives 0x21 and is not. A borrow can
        // falsely flag a higher byte, but only when a lower one really is below 0x20, so the
        // answer for the whole word is right.
        if (((w - kOnes * 0x20) & ~w & kHighs) != 0) { // some byte of this word is below 0x20
            // A flagged word may hold nothing worse than tabs and line breaks; then the loop finds
            // nothing and the search goes on with the next word.
            for (int i = 0; i < 8; ++i)
                if (bad(p[i])) return p + i;
        }
        p += 8;
    }
    // The last bytes, at most seven, which cannot be loaded as a word without reading past the
    // end.
    for (; p < end; ++p)
        if (bad(*p)) return p;
    return nullptr;
}

// At most this many bytes of a word are quoted in an error.
constexpr size_t kQuotedWord = 32;

// A byte as a reader would name it in an error.
std::string ByteShown(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') return "a space";
    if (c == '\n' || c == '\r') return "a line break";
    if (c == '\t') return "a tab";
    if (c > 0x20 && c < 0x7F) return std::string("'") + ch + "'";
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + kHex[c >> 4] + kHex[c & 15];
}

// Why the '.' at `dot` starts no enumeration value (the word after it stops at `stop`), said as what was found.
std::string EnumerationDetail(const char* dot, const char* stop, const char* end) {
    // The length counts the leading dot, so 1 means that no word byte followed it.
    const size_t length = size_t(stop - dot);
    const std::string word = length > kQuotedWord ? std::string(dot, kQuotedWord) + "..." : std::string(dot, length);
    std::string found;
    // This case has to come first, since the other two read *stop, which is out of bounds when the
    // input ends there.
    if (stop >= end)
        found = "the file ends after '" + word + "'";
    else if (length == 1)
        found = "'.' is followed by " + ByteShown(*stop) + ", not by a name";
    else
        found = "'" + word + "' is followed by " + ByteShown(*stop) + ", not by the '.' that closes it";
    return found + " (an enumeration value is written between dots, as .ELEMENT.)";
}

// A word ends at '-', so ScanBatch finds "ISO" or "END" first and then compares the bytes from
// that '-' on with one of these tails.
constexpr std::string_view kIsoTail = "-10303-21";
constexpr std::string_view kEndIsoTail = "-ISO-10303-21";

} // namespace

const char* TokenKindName(TokenKind kind) {
    switch (kind) {
    case TokenKind::End: return "end of file";
    case TokenKind::Keyword: return "keyword";
    case TokenKind::InstanceName: return "instance name";
    case TokenKind::Integer: return "integer";
    case TokenKind::Real: return "real";
    case TokenKind::String: return "string";
    case TokenKind::Enumeration: return "enumeration";
    case TokenKind::Binary: return "binary";
    case TokenKind::LParen: return "'('";
    case TokenKind::RParen: return "')'";
    case TokenKind::Comma: return "','";
    case TokenKind::Equals: return "'='";
    case TokenKind::Semicolon: return "';'";
    case TokenKind::Dollar: return "'$'";
    case TokenKind::Star: return "'*'";
    case TokenKind::IsoStart: return "ISO-10303-21";
    case TokenKind::IsoEnd: return "END-ISO-10303-21";
    }
    return "token";
}

void LocateOffset(const char* data, size_t size, uint64_t offset, uint32_t& line, uint32_t& column) {
    if (offset > size) offset = size;
    uint64_t lines = 1;
    const char* p = data;
    const char* end = data + offset;
    const char* lineStart = data;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', size_t(end - p));
        if (!nl) break;
        ++lines;
        p = static_cast<const char*>(nl) + 1;
        lineStart = p;
    }
    // Both numbers are counted in 64 bits and capped, so a huge file reports the largest value and
    // not a wrapped one.
    line = lines > UINT32_MAX ? UINT32_MAX : uint32_t(lines);
    uint64_t col = uint64_t(end - lineStart) + 1;
    column = col > UINT32_MAX ? UINT32_MAX : uint32_t(col);
}

// Answers false in every case, so that a caller can fill err and leave in one return statement. It
// changes nothing in the scanner.
bool StepScanner::Fail(StepErrorCode code, uint64_t offset, std::string detail, StepError& err) const {
    err.code = code;
    err.offset = offset;
    err.detail = std::move(detail);
    LocateOffset(data_, size_, offset, err.line, err.column);
    // The #id of the statement the error lies in, when it starts with one.
    err.instanceId = 0;
    // stmt_ is the byte just after the last ';', so the blanks before the statement are stepped
    // over first. Comments are not, and a statement that opens with one leaves instanceId at 0.
    uint64_t p = stmt_;
    while (p < offset && p < size_ && kT.cls[static_cast<unsigned char>(data_[p])] == kBlank) ++p;
    if (p < size_ && data_[p] == '#') {
        uint64_t id = 0;
        // The bound on id is tested before each step, so id * 10 plus a digit cannot overflow 64
        // bits however many digits the file holds.
        for (++p; p < size_ && p < offset + 1 && kT.digit[static_cast<unsigned char>(data_[p])] && id < UINT64_MAX / 10; ++p)
            id = id * 10 + uint64_t(data_[p] - '0');
        err.instanceId = id;
    }
    return false;
}

// The class of the byte at p picks a case; the case moves q to the token's end, emits [p, q) and
// sets p to q. pos_ is written only on the ways out that answer true, so after an error it still
// names the start of the batch, while batch.tokens holds whatever was cut before the bad byte.
bool StepScanner::ScanBatch(TokenBatch& batch, size_t targetTokens, StepError& err) {
    batch.tokens.clear();
    if (stopped_) {
        batch.base = pos_;
        return true;
    }
    batch.base = pos_;
    batch.openTail = TokenBatch::kNoOpenTail;
    const char* const begin = data_;
    const char* const end = data_ + size_;
    // Token offsets count from here and not from the start of the file, which lets 32 bits serve
    // files beyond 4 GB as long as one batch stays below that.
    const char* const base = data_ + pos_;
    const char* p = base;

    size_t statementTokens = 0; // index of the current statement's first token
    // Refuses a token whose offset passes 32 bits, whose length passes 27 bits, or that would be
    // one too many for its statement. Length and kind share a word: a Keyword (kind 1) of 18 bytes
    // is packed as 18 * 32 + 1 = 577.
    auto emit = [&](TokenKind kind, const char* from, const char* to) -> bool {
        size_t off = size_t(from - base);
        size_t len = size_t(to - from);
        if (off > UINT32_MAX || len > Token::kMaxLength ||
            batch.tokens.size() - statementTokens >= kMaxStatementTokens)
            return false;
        batch.tokens.push_back(Token{uint32_t(off), uint32_t(len << Token::kKindBits) | uint32_t(kind)});
        return true;
    };
    auto tooLong = [&](const char* at) { return Fail(StepErrorCode::TokenTooLong, uint64_t(at - begin),
                                                     "token or statement too long", err); };

    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (kT.cls[c]) {
        case kBlank:
            ++p;
            continue;
        case kPunct: {
            TokenKind k = kT.punct[c];
            if (!emit(k, p, p + 1)) return tooLong(p);
            ++p;
            if (k == TokenKind::Semicolon) {
                stmt_ = uint64_t(p - begin);
                statementTokens = batch.tokens.size();
                // The test is on where the next statement would start. With a limit of 100, a ';'
                // at offset 99 stops the scan; after one at 98 the statement starting at 99 is
                // still scanned whole, even past the limit. Scanners of adjoining ranges therefore
                // neither share nor miss a statement.
                if (stmt_ >= limit_) {
                    stopped_ = true;
                    pos_ = stmt_;
                    return true;
                }
                // Tested only after a ';', so the target is a threshold and not a cap: the batch
                // overshoots it by the rest of the statement, and a target of 0 still gives one
                // statement.
                if (batch.tokens.size() >= targetTokens) {
                    pos_ = uint64_t(p - begin);
                    return true;
                }
            }
            continue;
        }
        case kLetter: {
            const char* q = p + 1;
            while (q < end && kT.word[static_cast<unsigned char>(*q)]) ++q;
            TokenKind k = TokenKind::Keyword;
            // Only the two exchange markers may contain '-'. After other words the '-' is left for
            // the next token, so ISO-9 becomes a Keyword and the Integer -9.
            if (q < end && *q == '-') {
                std::string_view w(p, size_t(q - p));
                std::string_view rest(q, size_t(end - q));
                if (w == "ISO" && rest.substr(0, kIsoTail.size()) == kIsoTail) {
                    q += kIsoTail.size();
                    k = TokenKind::IsoStart;
                } else if (w == "END" && rest.substr(0, kEndIsoTail.size()) == kEndIsoTail) {
                    q += kEndIsoTail.size();
                    k = TokenKind::IsoEnd;
                }
            }
            if (c == '!' && q == p + 1)
                return Fail(StepErrorCode::UnexpectedCharacter, uint64_t(p - begin), "'!' without a keyword", err);
            if (!emit(k, p, q)) return tooLong(p);
            p = q;
            continue;
        }
        case kHash: {
            const char* q = p + 1;
            while (q < end && kT.digit[static_cast<unsigned char>(*q)]) ++q;
            if (q == p + 1)
                return Fail(StepErrorCode::BadInstanceName, uint64_t(p - begin), "'#' without digits", err);
            // '#' and at most 19 digits: the largest such number, 9999999999999999999, still fits
            // an unsigned 64-bit integer, and 20 digits might not. Leading zeros count as digits
            // here.
            if (q - p > 20)
                return Fail(StepErrorCode::BadInstanceName, uint64_t(p - begin), "instance name too large", err);
            if (!emit(TokenKind::InstanceName, p, q)) return tooLong(p);
            p = q;
            continue;
        }
        case kSign:
        case kDigit: {
            const char* q = p + (kT.cls[c] == kSign);
            const char* digits = q;
            while (q < end && kT.digit[static_cast<unsigned char>(*q)]) ++q;
            if (q == digits)
                return Fail(StepErrorCode::BadNumber, uint64_t(p - begin), "sign without digits", err);
            TokenKind k = TokenKind::Integer;
            // The '.' alone makes a Real, and the digits after it are optional, so 0. is whole. An
            // exponent is looked for only after the '.', which is why 1E5 ends in the error below
            // while 1.E5 passes.
            if (q < end && *q == '.') {
                k = TokenKind::Real;
                ++q;
                while (q < end && kT.digit[static_cast<unsigned char>(*q)]) ++q;
                if (q < end && (*q == 'E' || *q == 'e')) {
                    ++q;
                    if (q < end && (*q == '+' || *q == '-')) ++q;
                    const char* e = q;
                    while (q < end && kT.digit[static_cast<unsigned char>(*q)]) ++q;
                    if (q == e)
                        return Fail(StepErrorCode::BadNumber, uint64_t(q - begin), "exponent without digits", err);
                }
            } else if (q < end && (*q == 'E' || *q == 'e')) {
                return Fail(StepErrorCode::BadNumber, uint64_t(q - begin),
                            "a real needs a '.' before its exponent", err);
            }
            // Without this test 12ABC would come out as an Integer followed by a Keyword, and the
            // mistake would surface only later.
            if (q < end && kT.cls[static_cast<unsigned char>(*q)] == kLetter)
                return Fail(StepErrorCode::BadNumber, uint64_t(q - begin), "letter directly after a number", err);
            if (!emit(k, p, q)) return tooLong(p);
            p = q;
            continue;
        }
        case kQuote: {
            const char* q = p + 1;
            for (;;) {
                // The next quote, then the bytes before it checked for control characters a word at a time.
                const char* quote = static_cast<const char*>(std::memchr(q, '\'', size_t(end - q)));
                // Reported at the opening quote, because the missing one has no position of its
                // own.
                if (!quote)
                    return Fail(StepErrorCode::UnterminatedString, uint64_t(p - begin), "string not closed", err);
                if (const char* bad = FindControl(q, quote))
                    return Fail(StepErrorCode::ControlCharacter, uint64_t(bad - begin),
                                "control character inside a string", err);
                q = quote;
                // The pair stays inside the token: 'it''s' is one String of 7 bytes, and Decode
                // later turns the pair into one quote.
                if (q + 1 < end && q[1] == '\'') { // '' stands for one quote
                    q += 2;
                    continue;
                }
                break;
            }
            ++q; // closing quote
            if (!emit(TokenKind::String, p, q)) return tooLong(p);
            p = q;
            continue;
        }
        case kDot: {
            const char* q = p + 1;
            // Tested before the word loop, which accepts digits, so that .5 is reported as a bad
            // number and not as an unclosed enumeration.
            if (q < end && kT.digit[static_cast<unsigned char>(*q)])
                return Fail(StepErrorCode::BadNumber, uint64_t(p - begin), "a real needs a digit before its '.'",
                            err);
            while (q < end && kT.word[static_cast<unsigned char>(*q)]) ++q;
            if (q == p + 1 || q >= end || *q != '.')
                return Fail(StepErrorCode::UnterminatedEnum, uint64_t(p - begin), EnumerationDetail(p, q, end), err);
            ++q;
            if (!emit(TokenKind::Enumeration, p, q)) return tooLong(p);
            p = q;
            continue;
        }
        case kDQuote: {
            const char* q = p + 1;
            if (q >= end || *q < '0' || *q > '3')
                return Fail(StepErrorCode::BadBinary, uint64_t(p - begin), "binary must start with 0-3", err);
            ++q;
            while (q < end && kT.hex[static_cast<unsigned char>(*q)]) ++q;
            // A stray byte is reported where it stands; when the input simply ends, the opening
            // quote is reported instead.
            if (q >= end || *q != '"')
                return Fail(StepErrorCode::BadBinary, uint64_t(q < end ? q - begin : p - begin),
                            "binary holds only hex digits and ends with '\"'", err);
            ++q;
            if (!emit(TokenKind::Binary, p, q)) return tooLong(p);
            p = q;
            continue;
        }
        case kSlash: {
            if (p + 1 >= end || p[1] != '*')
                return Fail(StepErrorCode::UnexpectedCharacter, uint64_t(p - begin), "'/' that opens no comment",
                            err);
            const char* q = p + 2;
            for (;;) {
                const void* star = q < end ? std::memchr(q, '*', size_t(end - q)) : nullptr;
                if (!star)
                    return Fail(StepErrorCode::UnterminatedComment, uint64_t(p - begin), "comment not closed", err);
                q = static_cast<const char*>(star) + 1;
                if (q < end && *q == '/') {
                    ++q;
                    break;
                }
            }
            p = q;
            continue;
        }
        default:
            return Fail(StepErrorCode::UnexpectedCharacter, uint64_t(p - begin), "character that starts no token",
                        err);
        }
    }
    pos_ = size_;
    // Tokens left after the last ';' belong to an unfinished statement. The answer is still true,
    // so a caller has to look at openTail to notice; trailing blanks or comments add no token and
    // leave it unset.
    if (batch.tokens.size() > statementTokens) batch.openTail = statementTokens;
    return true;
}

} // namespace edmkit::step
