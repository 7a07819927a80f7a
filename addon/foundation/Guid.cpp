// GUID and GlobalId conversions.
#include "foundation/Guid.h"

#include "hostlayer/HostLayer.h"
#include "win/Clock.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// A character's position is its digit value: '0' is 0, 'A' is 10, 'a' is 36, '_' is 62 and '$' is
// 63. Writing and reading GlobalIds both depend on this order, so moving one character changes the
// meaning of ids already stored.
constexpr char kBase64[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
const char kBase85[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&^|*+,-./:;<=>?~`@_";
// The extra one is the terminating zero; a character lost or doubled while editing an alphabet
// stops the build here.
static_assert(sizeof kBase64 == 64 + 1);
static_assert(sizeof kBase85 == 85 + 1);

// Characters per piece of a GlobalId. The first piece carries 8 bits and the other five 24 bits
// each: 8 + 5 * 24 = 128, the whole GUID in 22 characters.
constexpr int kGlobalIdPieces[6] = {2, 4, 4, 4, 4, 4};

// Distinguishes the placeholder texts of identifiers that could not be read.
std::atomic<uint32_t> g_placeholderCounter{0};

int DigitValue(const char* alphabet, size_t alphabetSize, char c) {
    if (c == 0)
        return -1;
    // The search covers the alphabet without its terminator, and the offset of the match is the
    // digit's value.
    const void* found = std::memchr(alphabet, c, alphabetSize);
    return found ? int(static_cast<const char*>(found) - alphabet) : -1;
}

// The groups of hexadecimal digits of each text form, in order, and whether braces enclose them.
struct GuidTextLayout {
    bool braced;
    int groups[6]; // digits per group, ending at the first 0
};

// The groups of each form add up to 32 digits, which DigitsOf and ParseGuid count on; a new form
// must keep that sum. Record fills all six entries and has no closing 0, so loops over the groups
// must also stop at 6.
const GuidTextLayout& LayoutOf(GuidTextForm form) {
    static const GuidTextLayout kBraced{true, {8, 4, 4, 4, 12, 0}};
    static const GuidTextLayout kHyphenated{false, {8, 4, 4, 4, 12, 0}};
    static const GuidTextLayout kRecord{false, {8, 4, 4, 2, 2, 12}};
    static const GuidTextLayout kJoined{false, {8, 4, 4, 16, 0, 0}};
    switch (form) {
    case GuidTextForm::Braced:
        return kBraced;
    case GuidTextForm::Record:
        return kRecord;
    case GuidTextForm::Joined:
        return kJoined;
    case GuidTextForm::Hyphenated:
    default:
        return kHyphenated;
    }
}

constexpr int kGuidDigits = 32;
const char kHexDigits[] = "0123456789ABCDEF";

// The GUID's 32 digit values, most significant first within each field.
void DigitsOf(const GUID& guid, uint8_t digits[kGuidDigits]) {
    for (int k = 0; k < 8; ++k)
        digits[k] = uint8_t((guid.data1 >> (28 - 4 * k)) & 0xF);
    // data2 gives digits 8 to 11 and data3 digits 12 to 15, both filled in the same pass.
    for (int k = 0; k < 4; ++k) {
        digits[8 + k] = uint8_t((guid.data2 >> (12 - 4 * k)) & 0xF);
        digits[12 + k] = uint8_t((guid.data3 >> (12 - 4 * k)) & 0xF);
    }
    for (int k = 0; k < 8; ++k) {
        digits[16 + 2 * k] = uint8_t(guid.data4[k] >> 4);
        digits[17 + 2 * k] = uint8_t(guid.data4[k] & 0xF);
    }
}

// The value of each character as a hexadecimal digit, -1 for any other.
struct HexTable {
    int8_t value[256];
    constexpr HexTable() : value{} {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? int8_t(c - '0')
                       : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                       : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                              : int8_t(-1);
    }
};
constexpr HexTable kHexTable;

// The cast keeps characters above 127 from becoming negative indices where char is signed.
int HexValue(char c) { return kHexTable.value[static_cast<unsigned char>(c)]; }

// Has the shape and length of a braced GUID, with the counter in the second and third groups: the
// first call gives {00000000-0000-0001-****-************}. The asterisks are no hexadecimal
// digits, so ParseGuid refuses the text unless otherAsZero is set.
void WritePlaceholder(char* buffer, int32_t size) {
    uint32_t counter = ++g_placeholderCounter;
    std::snprintf(buffer, size_t(size), "{%08X-%04X-%04X-****-************}", 0u, unsigned(counter >> 16),
                  unsigned(counter & 0xFFFF));
}

// The two GlobalId characters of each value of twelve bits.
struct Base64Pairs {
    // The pairs have no terminating zero and must be copied as exactly two characters. Value 100,
    // for example, is 1 * 64 + 36 and gives "1a".
    char pair[4096][2];
    constexpr Base64Pairs() : pair{} {
        for (int v = 0; v < 4096; ++v) {
            pair[v][0] = kBase64[v >> 6];
            pair[v][1] = kBase64[v & 63];
        }
    }
};
constexpr Base64Pairs kBase64Pairs;

// Each byte's two hexadecimal digits.
struct HexPairs {
    char pair[256][2];
    constexpr HexPairs() : pair{} {
        for (int v = 0; v < 256; ++v) {
            pair[v][0] = "0123456789ABCDEF"[v >> 4];
            pair[v][1] = "0123456789ABCDEF"[v & 0xF];
        }
    }
};
constexpr HexPairs kHexPairs;

// The hyphenated form (FormatGuid's GuidTextForm::Hyphenated), written a byte at a time.
void HyphenatedText(const GUID& guid, char (&out)[kHostGuidTextLength + 1]) {
    // Shifts take the numeric fields apart most significant byte first, so the text does not
    // depend on the machine's byte order.
    const uint8_t bytes[16] = {uint8_t(guid.data1 >> 24), uint8_t(guid.data1 >> 16), uint8_t(guid.data1 >> 8),
                               uint8_t(guid.data1),       uint8_t(guid.data2 >> 8),  uint8_t(guid.data2),
                               uint8_t(guid.data3 >> 8),  uint8_t(guid.data3),       guid.data4[0],
                               guid.data4[1],             guid.data4[2],             guid.data4[3],
                               guid.data4[4],             guid.data4[5],             guid.data4[6],
                               guid.data4[7]};
    char* o = out;
    for (int k = 0; k < 16; ++k) {
        // Hyphens go before bytes 4, 6, 8 and 10, which makes groups of 8, 4, 4, 4 and 12 digits.
        if (k == 4 || k == 6 || k == 8 || k == 10)
            *o++ = '-';
        std::memcpy(o, kHexPairs.pair[bytes[k]], 2);
        o += 2;
    }
    *o = 0;
}

} // namespace

// Reports no failure: when the host gives no GUID or no text, the caller's value stays as it was.
// A caller that must notice this sets guid to a known value first, as NewGlobalIdText does.
void NewGuid(GUID& guid) {
    GUID fresh{};
    if (!HostNewGuid(&fresh))
        return;
    char text[kHostGuidTextLength + 1] = {};
    if (!HostGuidToText(&fresh, text, sizeof text))
        return;
    text[kHostGuidTextLength] = 0;
    // The host's text is the hyphenated form of the GUID it made, as this side writes it: the GUID is then taken
    // as it came, without reading the text back digit by digit.
    char written[kHostGuidTextLength + 1];
    HyphenatedText(fresh, written);
    // The comparison includes the terminator and is case-sensitive. A host text with lowercase
    // digits therefore takes the ParseGuid path below, which accepts both cases.
    if (std::memcmp(written, text, sizeof written) == 0) {
        guid = fresh;
        return;
    }
    ParseGuid(text, GuidTextForm::Hyphenated, guid); // a malformed text leaves the caller's GUID alone
}

// Answers an empty text when no GUID could be made. The GUID starts as all zeros and NewGuid
// leaves it so on failure, so zeros afterwards are the sign of failure.
const char* NewGlobalIdText(char (&text)[kGlobalIdSize]) {
    text[0] = 0;
    GUID guid{};
    NewGuid(guid);
    static const GUID kNull{};
    if (std::memcmp(&guid, &kNull, sizeof guid) != 0)
        GuidToGlobalId(guid, text, sizeof text);
    return text;
}

CXString NewGlobalIdString() {
    char text[kGlobalIdSize];
    NewGlobalIdText(text);
    return text[0] ? CXString(text) : CXString();
}

// Length without the terminator: 32 digits, a hyphen between groups and two braces if any. Braced
// gives 32 + 4 + 2 = 38, Record 32 + 5 = 37, Joined 32 + 3 = 35.
int32_t GuidTextLength(GuidTextForm form) {
    const GuidTextLayout& layout = LayoutOf(form);
    int32_t length = layout.braced ? 2 : 0;
    for (int g = 0; g < 6 && layout.groups[g]; ++g)
        length += layout.groups[g] + (g > 0 ? 1 : 0);
    return length;
}

// size must include the terminator, so the braced form needs 39. A buffer that is too small is
// left untouched and null is answered.
char* FormatGuid(const GUID& guid, GuidTextForm form, char* buffer, int32_t size) {
    if (!buffer || size < GuidTextLength(form) + 1)
        return nullptr;
    const GuidTextLayout& layout = LayoutOf(form);
    uint8_t digits[kGuidDigits];
    DigitsOf(guid, digits);
    char* out = buffer;
    if (layout.braced)
        *out++ = '{';
    // digit runs on through all groups while k restarts in each, so the layout only decides where
    // the hyphens fall.
    for (int g = 0, digit = 0; g < 6 && layout.groups[g]; ++g) {
        if (g > 0)
            *out++ = '-';
        for (int k = 0; k < layout.groups[g]; ++k)
            *out++ = kHexDigits[digits[digit++]];
    }
    if (layout.braced)
        *out++ = '}';
    *out = 0;
    return buffer;
}

// The text must match the layout exactly, with nothing after it. guid is written only once
// everything has been checked, so a refusal leaves it unchanged. With otherAsZero, any other
// character in a digit's place counts as 0, but braces and hyphens must still be right.
bool ParseGuid(const char* text, GuidTextForm form, GUID& guid, bool otherAsZero) {
    if (!text)
        return false;
    const GuidTextLayout& layout = LayoutOf(form);
    // Read as it is checked: every new GUID of a run passes here, so the digits go straight into two words
    // (digits 0 to 15, then 16 to 31) and the length is checked on the way.
    const char* in = text;
    if (layout.braced && *in++ != '{')
        return false;
    uint64_t words[2] = {0, 0};
    for (int g = 0, digit = 0; g < 6 && layout.groups[g]; ++g) {
        if (g > 0 && *in++ != '-')
            return false;
        for (int k = 0; k < layout.groups[g]; ++k, ++digit) {
            const char c = *in++;
            // Tested before otherAsZero can apply; otherwise a short text would be read past its
            // end as zeros.
            if (c == 0)
                return false;
            int value = HexValue(c);
            if (value < 0) {
                if (!otherAsZero)
                    return false;
                value = 0;
            }
            uint64_t& word = words[digit >> 4];
            word = (word << 4) | uint64_t(value);
        }
    }
    if (layout.braced && *in++ != '}')
        return false;
    if (*in != 0)
        return false;
    // The first word holds data1, data2 and data3 from the top down: 0x0123456789ABCDEF gives
    // 0x01234567, 0x89AB and 0xCDEF.
    guid.data1 = uint32_t(words[0] >> 32);
    guid.data2 = uint16_t(words[0] >> 16);
    guid.data3 = uint16_t(words[0]);
    for (int k = 0; k < 8; ++k)
        guid.data4[k] = uint8_t(words[1] >> (56 - 8 * k));
    return true;
}

char* GuidToText(const GUID& guid, char* buffer, int32_t size) {
    return FormatGuid(guid, GuidTextForm::Braced, buffer, size);
}

// Cuts the 128 bits, most significant first, into one number of 8 bits and five of 24, then writes
// them through the pair table. A data1 of 0x12345678 gives 0x12, written "0I", and 0x345678,
// written "D5Pu". GlobalIdToGuid is the inverse.
char* GuidToGlobalId(const GUID& guid, char* buffer, int32_t size) {
    if (!buffer || size < kGlobalIdSize)
        return nullptr;
    const uint8_t* b = guid.data4;
    uint32_t numbers[6] = {
        guid.data1 >> 24,
        guid.data1 & 0xFFFFFF,
        (uint32_t(guid.data2) << 8) + (uint32_t(guid.data3) >> 8),
        (uint32_t(guid.data3 & 0xFF) << 16) + (uint32_t(b[0]) << 8) + b[1],
        (uint32_t(b[2]) << 16) + (uint32_t(b[3]) << 8) + b[4],
        (uint32_t(b[5]) << 16) + (uint32_t(b[6]) << 8) + b[7],
    };
    // Two characters of each twelve bits: the first piece (eight bits) is one pair, each other piece two.
    static_assert(kGlobalIdPieces[0] == 2 && kGlobalIdLength == 2 + 5 * 4);
    // Eight bits reach at most 255, written "3$", so a GlobalId made here starts with a character
    // from '0' to '3'.
    std::memcpy(buffer, kBase64Pairs.pair[numbers[0]], 2);
    char* o = buffer + 2;
    for (int piece = 1; piece < 6; ++piece, o += 4) {
        std::memcpy(o, kBase64Pairs.pair[numbers[piece] >> 12], 2);
        std::memcpy(o + 2, kBase64Pairs.pair[numbers[piece] & 0xFFF], 2);
    }
    *o = 0;
    return buffer;
}

// Needs exactly kGlobalIdLength characters of the alphabet, case-sensitive. guid is assigned only
// after all pieces are read, so it keeps its value on failure.
bool GlobalIdToGuid(const char* text, GUID& guid) {
    if (!text || std::strlen(text) != size_t(kGlobalIdLength))
        return false;
    uint32_t n[6];
    int at = 0;
    for (int piece = 0; piece < 6; ++piece) {
        n[piece] = 0;
        for (int d = 0; d < kGlobalIdPieces[piece]; ++d) {
            int digit = DigitValue(kBase64, 64, text[at++]);
            if (digit < 0)
                return false;
            n[piece] = n[piece] * 64 + uint32_t(digit);
        }
    }
    // Two characters can spell twelve bits, but only the low eight belong to the GUID; the mask
    // drops the rest, so a leading "40" reads like "00".
    guid.data1 = ((n[0] & 0xFF) << 24) + n[1];
    guid.data2 = uint16_t(n[2] >> 8);
    // data3 straddles two pieces: its high byte is the low byte of n[2], its low byte the top byte
    // of n[3].
    guid.data3 = uint16_t((n[2] << 8) + (n[3] >> 16));
    guid.data4[0] = uint8_t(n[3] >> 8);
    guid.data4[1] = uint8_t(n[3]);
    guid.data4[2] = uint8_t(n[4] >> 16);
    guid.data4[3] = uint8_t(n[4] >> 8);
    guid.data4[4] = uint8_t(n[4]);
    guid.data4[5] = uint8_t(n[5] >> 16);
    guid.data4[6] = uint8_t(n[5] >> 8);
    guid.data4[7] = uint8_t(n[5]);
    return true;
}

// Reads four groups of five base-85 digits, each group one 32-bit number with its most significant
// digit first. As in GlobalIdToGuid, guid changes only on success.
bool GlobalId85ToGuid(const char* text, GUID& guid) {
    if (!text || std::strlen(text) != size_t(kGlobalId85Length))
        return false;
    uint32_t q[4];
    for (int piece = 0; piece < 4; ++piece) {
        q[piece] = 0;
        for (int d = 0; d < 5; ++d) {
            int digit = DigitValue(kBase85, 85, text[5 * piece + d]);
            if (digit < 0)
                return false;
            q[piece] = q[piece] * 85u + uint32_t(digit); // wraps beyond 32 bits
        }
    }
    guid.data1 = q[0];
    guid.data2 = uint16_t(q[1] >> 16);
    guid.data3 = uint16_t(q[1]);
    for (int k = 0; k < 4; ++k) {
        // Unlike the GlobalId form, the bytes of data4 come least significant first: a q[2] of
        // 0x04030201 gives 1, 2, 3, 4.
        guid.data4[k] = uint8_t(q[2] >> (8 * k));
        guid.data4[4 + k] = uint8_t(q[3] >> (8 * k));
    }
    return true;
}

CXString GlobalId85ToGlobalIdString(const char* text) {
    GUID guid{};
    if (!GlobalId85ToGuid(text, guid))
        return CXString();
    char globalId[kGlobalIdSize];
    GuidToGlobalId(guid, globalId, sizeof globalId);
    return CXString(globalId);
}

// The two readers tell the id forms apart by length. False has two outcomes: a missing or too
// small buffer gets nothing, while an unreadable id leaves a numbered placeholder in the buffer,
// so that several unreadable ids stay distinct.
bool AnyIdToGuidText(const char* id, char* buffer, int32_t size) {
    if (!buffer || size < kGuidTextSize)
        return false;
    GUID guid{};
    if (GlobalIdToGuid(id, guid) || GlobalId85ToGuid(id, guid)) {
        GuidToText(guid, buffer, size);
        return true;
    }
    WritePlaceholder(buffer, size);
    return false;
}

bool AnyIdToGuidString(const CXString& id, CXString* out) {
    char text[128];
    bool ok = AnyIdToGuidText(id.GetText(), text, sizeof text);
    // out receives the placeholder too when the id is unreadable, so callers must look at the
    // result and not at whether the text is empty.
    if (out)
        out->Assign(text);
    return ok;
}

int64_t NowSeconds() {
    int64_t seconds = win::CurrentUnixTime();
    // A negative time is answered as 0, so callers never see a value below zero.
    return seconds < 0 ? 0 : seconds;
}
