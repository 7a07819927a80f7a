// Shared pieces of the host's JSON file codecs.
#include "JsonCodec.h"

#include "host/Registry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace host::codec {

using namespace hostkit;

void Fail(const std::string& place, const std::string& message) { throw FormatError{place, message}; }

namespace {
std::string Quoted(const char* key) { return std::string("field \"") + key + "\""; }
} // namespace

void RequireObject(const Json& value, const std::string& place) {
    if (!value.is_object())
        Fail(place, "expected an object");
}

void RequireArray(const Json& value, const std::string& place, const char* key) {
    if (!value.is_array())
        Fail(place, Quoted(key) + ": expected an array");
}

const Json& Need(const Json& obj, const char* key, const std::string& place) {
    auto it = obj.find(key);
    if (it == obj.end())
        Fail(place, Quoted(key) + " is missing");
    return *it;
}

double NumberField(const Json& obj, const char* key, const std::string& place, double fallback) {
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (!it->is_number())
        Fail(place, Quoted(key) + ": expected a number");
    double v = it->get<double>();
    if (!std::isfinite(v))
        Fail(place, Quoted(key) + ": not a finite number");
    return v;
}

int64_t IntField(const Json& obj, const char* key, const std::string& place, int64_t fallback, int64_t lo,
                 int64_t hi) {
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (!it->is_number_integer())
        Fail(place, Quoted(key) + ": expected an integer");
    if (it->is_number_unsigned() && (hi < 0 || it->get<uint64_t>() > uint64_t(hi)))
        Fail(place, Quoted(key) + ": " + std::to_string(it->get<uint64_t>()) + " is out of range " +
                        std::to_string(lo) + " to " + std::to_string(hi));
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi)
        Fail(place, Quoted(key) + ": " + std::to_string(v) + " is out of range " + std::to_string(lo) + " to " +
                        std::to_string(hi));
    return v;
}

std::string TextField(const Json& obj, const char* key, const std::string& place, const std::string& fallback) {
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (!it->is_string())
        Fail(place, Quoted(key) + ": expected a text");
    return it->get<std::string>();
}

bool BoolField(const Json& obj, const char* key, const std::string& place, bool fallback) {
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (!it->is_boolean())
        Fail(place, Quoted(key) + ": expected true or false");
    return it->get<bool>();
}

void OnlyKeys(const Json& obj, const std::string& place, const std::vector<std::string>& allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const std::string& a : allowed)
            ok = ok || a == it.key();
        if (!ok)
            Fail(place, "unknown field \"" + it.key() + "\"");
    }
}

namespace {

bool Listed(std::string_view key, std::initializer_list<std::string_view> allowed) {
    for (std::string_view a : allowed)
        if (a == key)
            return true;
    return false;
}

} // namespace

void OnlyKeys(const Json& obj, const std::string& place, std::initializer_list<std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!Listed(it.key(), allowed))
            Fail(place, "unknown field \"" + it.key() + "\"");
}

void OnlyKeys(const Json& obj, const std::string& place, std::initializer_list<std::string_view> allowed,
              const std::vector<FieldDesc>& fields) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& key = it.key();
        if (Listed(key, allowed))
            continue;
        bool field = false;
        for (const FieldDesc& f : fields)
            if (key == f.name) {
                field = true;
                break;
            }
        if (!field)
            Fail(place, "unknown field \"" + key + "\"");
    }
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

namespace {

// The four characters of three bytes as two pairs, each pair the two characters of twelve bits.
struct Base64Pairs {
    char pair[4096][2];
    Base64Pairs() {
        for (size_t v = 0; v < 4096; ++v) {
            pair[v][0] = kAlphabet[v >> 6];
            pair[v][1] = kAlphabet[v & 63];
        }
    }
};

} // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    Base64Append(bytes, out);
    return out;
}

void Base64Append(std::string_view bytes, std::string& out) {
    static const Base64Pairs pairs;
    // Written in place into the text grown to its final size: a large memo block is some thousands of characters.
    const size_t from = out.size();
    out.resize(from + (bytes.size() + 2) / 3 * 4, '=');
    char* to = out.data() + from;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, to += 4) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        std::memcpy(to, pairs.pair[v >> 12], 2);
        std::memcpy(to + 2, pairs.pair[v & 0xFFF], 2);
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        to[0] = kAlphabet[v >> 18];
        to[1] = kAlphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        to[0] = kAlphabet[v >> 18];
        to[1] = kAlphabet[(v >> 12) & 63];
        to[2] = kAlphabet[(v >> 6) & 63];
    }
}

bool Base64Decode(const std::string& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            int d;
            if (c == '=') {
                if (i + 4 != text.size() || k < 2)
                    return false;
                ++pad;
                d = 0;
            } else {
                if (pad)
                    return false;
                const char* p = std::strchr(kAlphabet, c);
                if (!p || !c)
                    return false;
                d = int(p - kAlphabet);
            }
            v = v << 6 | uint32_t(d);
        }
        bytes += char(v >> 16);
        if (pad < 2)
            bytes += char((v >> 8) & 0xFF);
        if (pad < 1)
            bytes += char(v & 0xFF);
    }
    return true;
}

std::string BytesField(const Json& obj, const char* key, const std::string& place) {
    std::string text = TextField(obj, key, place, "");
    std::string bytes;
    if (!Base64Decode(text, bytes))
        Fail(place, Quoted(key) + ": not base64 text");
    return bytes;
}

std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits) {
    size_t units = 0;
    while (units < maxUnits && text[units])
        ++units;
    // ASCII (the common case: names and codes) is one byte a unit; the rest grows the text as it goes.
    std::string out(units, '\0');
    size_t ascii = 0;
    while (ascii < units && text[ascii] < 0x80) {
        out[ascii] = char(text[ascii]);
        ++ascii;
    }
    out.resize(ascii);
    if (ascii == units)
        return out;
    for (size_t i = ascii; i < units; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    while (*p) {
        uint32_t cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (cp >= 0x80 && cp < 0xC0) {
            cp = 0xFFFD;
            extra = 0;
        } else if (extra) {
            cp &= 0x3F >> extra;
        }
        ++p;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

HostGuid GuidField(const Json& obj, const char* key, const std::string& place) {
    const Json& v = Need(obj, key, place);
    HostGuid g{};
    if (!v.is_string() || !ParseGuid(v.get<std::string>(), g))
        Fail(place, Quoted(key) + ": expected a GUID text (8-4-4-4-12 hexadecimal digits)");
    return g;
}

std::string CodeToText(HostCode code) { return CodeText(code); }

HostCode CodeFromText(const std::string& text, const std::string& place, const char* key) {
    // Four printable ASCII characters: a code of other bytes could not be written back as the same text.
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (text.size() != 4 || !printable)
        Fail(place, Quoted(key) + ": expected a four-character code");
    return MakeCode({text[0], text[1], text[2], text[3], 0});
}

size_t FieldBytes(const FieldDesc& f) {
    switch (f.kind) {
    case FieldKind::F64: return 8 * f.count;
    case FieldKind::I32: return 4 * f.count;
    case FieldKind::I16: return 2 * f.count;
    case FieldKind::U8: return f.count;
    case FieldKind::Text: return f.count;
    case FieldKind::Guid: return 16 * f.count;
    }
    return 0;
}

namespace {

// Well-formed UTF-8 as the JSON writer demands it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

Json ScalarAt(const FieldDesc& f, const unsigned char* at, size_t i) {
    switch (f.kind) {
    case FieldKind::F64: {
        double v;
        std::memcpy(&v, at + 8 * i, 8);
        return v;
    }
    case FieldKind::I32: {
        int32_t v;
        std::memcpy(&v, at + 4 * i, 4);
        return v;
    }
    case FieldKind::I16: {
        int16_t v;
        std::memcpy(&v, at + 2 * i, 2);
        return v;
    }
    case FieldKind::U8:
        return int(at[i]);
    case FieldKind::Guid: {
        HostGuid g;
        std::memcpy(&g, at + 16 * i, 16);
        return GuidText(g);
    }
    case FieldKind::Text:
        break;
    }
    return nullptr;
}

void PutScalar(const FieldDesc& f, unsigned char* at, size_t i, const Json& v, const std::string& place) {
    auto bad = [&](const char* what) { Fail(place, std::string("field \"") + f.name + "\": expected " + what); };
    switch (f.kind) {
    case FieldKind::F64: {
        if (!v.is_number())
            bad("a number");
        double d = v.get<double>();
        std::memcpy(at + 8 * i, &d, 8);
        return;
    }
    case FieldKind::I32: {
        if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
            bad("a 32-bit integer");
        int32_t n = int32_t(v.get<int64_t>());
        std::memcpy(at + 4 * i, &n, 4);
        return;
    }
    case FieldKind::I16: {
        if (!v.is_number_integer() || v.get<int64_t>() < INT16_MIN || v.get<int64_t>() > INT16_MAX)
            bad("a 16-bit integer");
        int16_t n = int16_t(v.get<int64_t>());
        std::memcpy(at + 2 * i, &n, 2);
        return;
    }
    case FieldKind::U8:
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
            bad("an integer from 0 to 255");
        at[i] = uint8_t(v.get<int64_t>());
        return;
    case FieldKind::Guid: {
        HostGuid g{};
        if (!v.is_string() || !ParseGuid(v.get<std::string>(), g))
            bad("a GUID text");
        std::memcpy(at + 16 * i, &g, 16);
        return;
    }
    case FieldKind::Text:
        return;
    }
}

} // namespace

namespace {

// Visits the fields whose bytes differ from the reference: `field(f, at, textLength)` for each one to write
// (textLength only for texts); answers whether the record must go whole into "raw".
template <typename OnField>
bool ChangedFields(const std::vector<FieldDesc>& fields, const void* record, const void* reference, size_t size,
                   size_t skipPrefix, OnField&& field) {
    const auto* rec = static_cast<const unsigned char*>(record);
    const auto* ref = static_cast<const unsigned char*>(reference);
    // One byte a record byte (not a bit): the field ranges are marked with memset and tested byte by byte. The
    // room is kept from one record to the next.
    thread_local std::vector<uint8_t> covered;
    covered.assign(size, 0);
    std::memset(covered.data(), 1, std::min(skipPrefix, size));
    for (const FieldDesc& f : fields) {
        size_t n = FieldBytes(f);
        std::memset(covered.data() + f.offset, 1, n);
        if (std::memcmp(rec + f.offset, ref + f.offset, n) == 0)
            continue;
        const unsigned char* at = rec + f.offset;
        if (f.kind == FieldKind::Text) {
            size_t len = strnlen(reinterpret_cast<const char*>(at), f.count);
            if (!ValidUtf8(at, len)) {
                // Bytes that are no UTF-8 text go through "raw", unchanged.
                std::memset(covered.data() + f.offset, 0, f.count);
                continue;
            }
            field(f, at, len);
            // Bytes behind the terminator are kept through "raw".
            for (size_t i = len; i < f.count; ++i)
                if (at[i] != 0)
                    covered[f.offset + i] = 0;
        } else {
            field(f, at, size_t(0));
        }
    }
    // Eight bytes equal to the reference need no look at what covers them.
    for (size_t i = 0; i < size;) {
        if (i + 8 <= size && std::memcmp(rec + i, ref + i, 8) == 0) {
            i += 8;
            continue;
        }
        if (!covered[i] && rec[i] != ref[i])
            return true;
        ++i;
    }
    return false;
}

void WriteScalar(PrettyText& out, const FieldDesc& f, const unsigned char* at, size_t i) {
    switch (f.kind) {
    case FieldKind::F64: {
        double v;
        std::memcpy(&v, at + 8 * i, 8);
        out.Number(v);
        return;
    }
    case FieldKind::I32: {
        int32_t v;
        std::memcpy(&v, at + 4 * i, 4);
        out.Integer(v);
        return;
    }
    case FieldKind::I16: {
        int16_t v;
        std::memcpy(&v, at + 2 * i, 2);
        out.Integer(v);
        return;
    }
    case FieldKind::U8:
        out.Integer(at[i]);
        return;
    case FieldKind::Guid: {
        HostGuid g;
        std::memcpy(&g, at + 16 * i, 16);
        WriteGuid(out, g);
        return;
    }
    case FieldKind::Text:
        return;
    }
}

} // namespace

void WriteFields(Json& obj, const std::vector<FieldDesc>& fields, const void* record, const void* reference,
                 size_t size, size_t skipPrefix) {
    const bool raw = ChangedFields(fields, record, reference, size, skipPrefix,
                                   [&](const FieldDesc& f, const unsigned char* at, size_t len) {
                                       if (f.kind == FieldKind::Text) {
                                           obj[f.name] = std::string(reinterpret_cast<const char*>(at), len);
                                       } else if (f.count == 1) {
                                           obj[f.name] = ScalarAt(f, at, 0);
                                       } else {
                                           Json list = Json::array();
                                           for (size_t i = 0; i < f.count; ++i)
                                               list.push_back(ScalarAt(f, at, i));
                                           obj[f.name] = std::move(list);
                                       }
                                   });
    if (raw)
        obj["raw"] = Base64Encode(std::string(static_cast<const char*>(record), size));
}

void WriteFields(PrettyText& out, const std::vector<FieldDesc>& fields, const void* record, const void* reference,
                 size_t size, size_t skipPrefix) {
    const bool raw = ChangedFields(fields, record, reference, size, skipPrefix,
                                   [&](const FieldDesc& f, const unsigned char* at, size_t len) {
                                       out.Key(f.name);
                                       if (f.kind == FieldKind::Text) {
                                           out.Text(std::string_view(reinterpret_cast<const char*>(at), len));
                                       } else if (f.count == 1) {
                                           WriteScalar(out, f, at, 0);
                                       } else {
                                           out.BeginLine();
                                           for (size_t i = 0; i < f.count; ++i)
                                               WriteScalar(out, f, at, i);
                                           out.EndLine();
                                       }
                                   });
    if (raw) {
        out.Key("raw");
        out.PlainText(Base64Encode(std::string(static_cast<const char*>(record), size)));
    }
}

void ReadFields(const Json& obj, const std::vector<FieldDesc>& fields, void* record, size_t size, size_t skipPrefix,
                const std::string& place, std::vector<std::string>& taken) {
    if (obj.contains("raw"))
        taken.push_back("raw");
    for (const FieldDesc& f : fields)
        if (obj.contains(f.name))
            taken.push_back(f.name);
    ReadFields(obj, fields, record, size, skipPrefix, place);
}

void ReadFields(const Json& obj, const std::vector<FieldDesc>& fields, void* record, size_t size, size_t skipPrefix,
                const std::string& place) {
    auto* rec = static_cast<unsigned char*>(record);
    if (obj.contains("raw")) {
        std::string raw = BytesField(obj, "raw", place);
        if (raw.size() != size)
            Fail(place, "field \"raw\": expected " + std::to_string(size) + " bytes, found " + std::to_string(raw.size()));
        std::memcpy(rec + skipPrefix, raw.data() + skipPrefix, size - skipPrefix);
    }
    if (!obj.is_object())
        return;
    // Each member is matched to its field once (a record has some dozens of fields, an object a few members);
    // the fields are then read in their own order, so that the first fault found is the same whatever the order
    // of the members. The room is kept from one record to the next.
    thread_local std::vector<const Json*> valueOf;
    valueOf.assign(fields.size(), nullptr);
    for (auto member = obj.begin(); member != obj.end(); ++member) {
        const std::string& key = member.key();
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name[0] == key[0] && key == fields[i].name) {
                valueOf[i] = &member.value();
                break;
            }
    }
    for (size_t k = 0; k < fields.size(); ++k) {
        if (!valueOf[k])
            continue;
        const FieldDesc& f = fields[k];
        const Json* it = valueOf[k];
        unsigned char* at = rec + f.offset;
        if (f.kind == FieldKind::Text) {
            if (!it->is_string())
                Fail(place, std::string("field \"") + f.name + "\": expected a text");
            std::string t = it->get<std::string>();
            if (t.size() >= f.count)
                Fail(place, std::string("field \"") + f.name + "\": longer than " + std::to_string(f.count - 1) +
                                " bytes");
            std::memcpy(at, t.c_str(), t.size() + 1);
        } else if (f.count == 1) {
            PutScalar(f, at, 0, *it, place);
        } else {
            if (!it->is_array() || it->size() != f.count)
                Fail(place, std::string("field \"") + f.name + "\": expected a list of " + std::to_string(f.count) +
                                " values");
            for (size_t i = 0; i < f.count; ++i)
                PutScalar(f, at, i, (*it)[i], place);
        }
    }
}

namespace {

// The values of an array parameter in order: each text of a text array (UTF-16, terminated each) as UTF-8 to
// text, each number of any other array to number.
template <typename OnText, typename OnNumber>
void ForEachArrayValue(const StoredParam& p, OnText&& text, OnNumber&& number) {
    if (p.Type() == kParamText) {
        std::u16string all(reinterpret_cast<const char16_t*>(p.arrayBytes.data()), p.arrayBytes.size() / 2);
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find(u'\0', start);
            if (end == std::u16string::npos)
                end = all.size();
            text(Utf16ToUtf8(all.c_str() + start, end - start));
            start = end + 1;
        }
        return;
    }
    size_t n = p.arrayBytes.size() / 8;
    for (size_t i = 0; i < n; ++i) {
        double d;
        std::memcpy(&d, p.arrayBytes.data() + 8 * i, 8);
        number(d);
    }
}

} // namespace

Json ParamToJson(const StoredParam& p) {
    // Read field by field: the whole record is not built for a save.
    Json j;
    j["name"] = std::string(p.Name());
    j["type"] = p.Type();
    const std::u16string description16 = p.Description();
    std::string description = Utf16ToUtf8(description16.c_str(), description16.size());
    if (!description.empty())
        j["description"] = description;
    if (p.Flags())
        j["flags"] = p.Flags();
    if (p.ArrayFlag() == 0) {
        if (p.Type() == kParamText) {
            const std::u16string text = p.Text();
            j["value"] = Utf16ToUtf8(text.c_str(), text.size());
        } else {
            j["value"] = p.Number();
        }
        return j;
    }
    if (p.ArrayFlag() != 2)
        j["arrayFlag"] = p.ArrayFlag();
    j["rows"] = p.Rows();
    j["columns"] = p.Columns();
    Json values = Json::array();
    ForEachArrayValue(
        p, [&](std::string text) { values.push_back(std::move(text)); }, [&](double d) { values.push_back(d); });
    j["values"] = std::move(values);
    return j;
}

void WriteGuid(PrettyText& out, const hostkit::HostGuid& guid) {
    char text[36];
    FormatGuidText(guid, text);
    out.PlainText(std::string_view(text, sizeof text));
}

void WriteParam(PrettyText& out, const StoredParam& p) {
    out.BeginObject();
    out.Key("name");
    out.Text(p.Name());
    out.Key("type");
    out.Value(p.Type());
    const std::u16string description16 = p.Description();
    std::string description = Utf16ToUtf8(description16.c_str(), description16.size());
    if (!description.empty()) {
        out.Key("description");
        out.Text(description);
    }
    if (p.Flags()) {
        out.Key("flags");
        out.Value(p.Flags());
    }
    if (p.ArrayFlag() == 0) {
        out.Key("value");
        if (p.Type() == kParamText) {
            const std::u16string text = p.Text();
            out.Text(Utf16ToUtf8(text.c_str(), text.size()));
        } else {
            out.Value(p.Number());
        }
        out.EndObject();
        return;
    }
    if (p.ArrayFlag() != 2) {
        out.Key("arrayFlag");
        out.Value(p.ArrayFlag());
    }
    out.Key("rows");
    out.Value(p.Rows());
    out.Key("columns");
    out.Value(p.Columns());
    out.Key("values");
    out.BeginLine();
    ForEachArrayValue(
        p, [&](const std::string& text) { out.Text(text); }, [&](double d) { out.Number(d); });
    out.EndLine();
    out.EndObject();
}

StoredParam ParamFromJson(const Json& v, const std::string& place) {
    RequireObject(v, place);
    OnlyKeys(v, place, {"name", "type", "description", "flags", "value", "arrayFlag", "rows", "columns", "values"});
    HostLibPartParam item{};
    std::string arrayBytes;
    std::string name = TextField(v, "name", place, "");
    if (name.empty() || name.size() >= sizeof item.name)
        Fail(place, "field \"name\": expected a text of 1 to 31 bytes");
    std::memcpy(item.name, name.c_str(), name.size() + 1);
    item.type = int32_t(IntField(v, "type", place, 0, 1, 15)); // 14 and 15: title rows of the parameter list
    if (!v.contains("type"))
        Fail(place, "field \"type\" is missing");
    std::u16string description = Utf8ToUtf16(TextField(v, "description", place, ""));
    if (description.size() >= 256)
        Fail(place, "field \"description\": longer than 255 characters");
    std::copy(description.begin(), description.end(), item.description);
    item.flags = int16_t(IntField(v, "flags", place, 0, INT16_MIN, INT16_MAX));
    if (v.contains("values")) {
        item.arrayFlag = int16_t(IntField(v, "arrayFlag", place, 2, 1, INT16_MAX));
        item.rows = int32_t(IntField(v, "rows", place, 0, 0, 1 << 20));
        item.columns = int32_t(IntField(v, "columns", place, 0, 0, 1 << 20));
        const Json& values = v["values"];
        RequireArray(values, place, "values");
        if (values.size() != size_t(item.rows) * size_t(item.columns))
            Fail(place, "field \"values\": expected rows x columns = " +
                            std::to_string(size_t(item.rows) * size_t(item.columns)) + " values");
        for (const Json& e : values) {
            if (item.type == kParamText) {
                if (!e.is_string())
                    Fail(place, "field \"values\": expected texts");
                std::u16string t = Utf8ToUtf16(e.get<std::string>());
                t.push_back(u'\0');
                arrayBytes.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
            } else {
                if (!e.is_number())
                    Fail(place, "field \"values\": expected numbers");
                double d = e.get<double>();
                arrayBytes.append(reinterpret_cast<const char*>(&d), 8);
            }
        }
        return StoredParam(item, std::move(arrayBytes));
    }
    const Json& value = Need(v, "value", place);
    if (item.type == kParamText) {
        if (!value.is_string())
            Fail(place, "field \"value\": expected a text");
        std::u16string t = Utf8ToUtf16(value.get<std::string>());
        if (t.size() >= 256)
            Fail(place, "field \"value\": longer than 255 characters");
        std::copy(t.begin(), t.end(), item.text);
    } else {
        if (!value.is_number())
            Fail(place, "field \"value\": expected a number");
        item.number = value.get<double>();
    }
    return StoredParam(item);
}

namespace {

bool Plain(const Json& v) { return !v.is_array() && !v.is_object(); }

// What a binary value of BorrowedBytes holds: where the bytes are, and how many.
struct BorrowedReference {
    const void* data;
    size_t size;
};
// The subtype that tells such a value from bytes held (no subtype).
constexpr std::uint64_t kBorrowedBytesSubtype = 0xB0;

// The bytes a binary value holds, or those it stands for.
std::string_view BytesOf(const Json::binary_t& bytes) {
    if (bytes.has_subtype() && bytes.subtype() == kBorrowedBytesSubtype && bytes.size() == sizeof(BorrowedReference)) {
        BorrowedReference held{};
        std::memcpy(&held, bytes.data(), sizeof held);
        return {static_cast<const char*>(held.data), held.size};
    }
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes the document indented two spaces a level, arrays of plain values on one line. One serializer writes
// every plain value and key straight into the text, so a large project costs no temporary text per value.
// Texts that are no UTF-8 (names an add-on gave in another code page) are written with replacement characters
// rather than not at all.
class PrettyWriter {
public:
    explicit PrettyWriter(std::string& out, const std::vector<std::string_view>* kept = nullptr)
        : out_(out), serializer_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace),
          kept_(kept) {}

    void Write(const Json& v, int depth) {
        if (v.is_object() && !v.empty()) {
            out_ += "{\n";
            size_t i = 0;
            for (auto it = v.begin(); it != v.end(); ++it, ++i) {
                out_.append(size_t(depth + 1) * 2, ' ');
                Key(it.key());
                Value(key_);
                out_ += ": ";
                Write(it.value(), depth + 1);
                out_ += i + 1 < v.size() ? ",\n" : "\n";
            }
            out_.append(size_t(depth) * 2, ' ');
            out_ += '}';
        } else if (v.is_array() && !v.empty() && !std::all_of(v.begin(), v.end(), Plain)) {
            out_ += "[\n";
            for (size_t i = 0; i < v.size(); ++i) {
                out_.append(size_t(depth + 1) * 2, ' ');
                Write(v[i], depth + 1);
                out_ += i + 1 < v.size() ? ",\n" : "\n";
            }
            out_.append(size_t(depth) * 2, ' ');
            out_ += ']';
        } else if (v.is_array()) {
            out_ += '[';
            for (size_t i = 0; i < v.size(); ++i) {
                if (i)
                    out_ += ", ";
                Value(v[i]);
            }
            out_ += ']';
        } else {
            Value(v);
        }
    }

    // The top-level object with the member `streamed` written from `next`, the text handed to `flush` in pieces.
    void WriteStreamed(const Json& v, const std::string& streamed, const std::function<bool(Json&)>& next,
                       const std::function<void(const std::string&)>& flush) {
        WriteStreamed(v, streamed, flush, [&](const std::function<void()>& spill) {
            // An array of documents: "[]" when there is none, else one line per document (a document is
            // an object or an array, or the array would have been written on one line).
            Json current;
            if (!next(current)) {
                out_ += "[]";
                return;
            }
            out_ += "[\n";
            for (;;) {
                out_.append(4, ' ');
                Write(current, 2);
                Json following;
                const bool more = next(following);
                out_ += more ? ",\n" : "\n";
                spill();
                if (!more)
                    break;
                current = std::move(following);
            }
            out_.append(2, ' ');
            out_ += ']';
        });
    }

    // The top-level object with the value of member `streamed` written by `list` (which calls `spill` after
    // each document), the text handed to `flush` in pieces.
    void WriteStreamed(const Json& v, const std::string& streamed, const std::function<void(const std::string&)>& flush,
                       const std::function<void(const std::function<void()>&)>& list) {
        constexpr size_t kPiece = size_t(1) << 20;
        std::function<void()> spill = [&] {
            if (out_.size() >= kPiece) {
                flush(out_);
                out_.clear();
            }
        };
        spill_ = &spill;
        struct Forget {
            const std::function<void()>*& spill;
            ~Forget() { spill = nullptr; }
        } forget{spill_};
        if (!v.is_object() || v.empty()) {
            Write(v, 0);
            return;
        }
        out_ += "{\n";
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            out_.append(2, ' ');
            Key(it.key());
            Value(key_);
            out_ += ": ";
            if (it.key() == streamed)
                list(spill);
            else
                Write(it.value(), 1);
            out_ += i + 1 < v.size() ? ",\n" : "\n";
            spill();
        }
        out_ += '}';
    }

private:
    // The key into the one text value kept for keys, whose room is reused.
    void Key(const std::string& key) { key_.get_ref<std::string&>().assign(key); }

    // A number that is not finite has no JSON form (the library would write null, which no load takes back):
    // the file is not written at all. Bytes (a document's binary value: a module's data block, which may be the
    // model tree of a large project) are written as their base64 text, a piece at a time, so that a streamed
    // text hands them on as they are written instead of holding them whole once more.
    void Value(const Json& v) {
        if (v.is_binary()) {
            const auto& bytes = v.get_binary();
            std::string_view all = BytesOf(bytes);
            if (kept_ && bytes.empty() && bytes.has_subtype() && bytes.subtype() < kept_->size())
                all = (*kept_)[size_t(bytes.subtype())];
            out_ += '"';
            for (size_t at = 0; at < all.size(); at += kBase64Piece) {
                Base64Append(all.substr(at, kBase64Piece), out_);
                if (spill_)
                    (*spill_)();
            }
            out_ += '"';
            return;
        }
        // A text of printable ASCII without quote or backslash (a base64 block) is written as it stands.
        if (v.is_string()) {
            const std::string& text = v.get_ref<const std::string&>();
            if (PrettyText::Plain(text)) {
                out_ += '"';
                out_ += text;
                out_ += '"';
                return;
            }
        }
        if (v.is_number_float() && !std::isfinite(v.get<double>()))
            throw std::runtime_error("field \"" + (key_.is_string() ? key_.get<std::string>() : std::string()) +
                                     "\": not a finite number");
        serializer_.dump(v, false, false, 0);
    }

    static constexpr size_t kBase64Piece = size_t(3) << 18; // bytes of binary per piece of text (1 MB of text)

    std::string& out_;
    nlohmann::detail::serializer<Json> serializer_;
    Json key_ = "";
    const std::function<void()>* spill_ = nullptr; // hands the text on while a streamed document is written
    const std::vector<std::string_view>* kept_ = nullptr; // bytes that empty binary values stand for (by subtype)
};

} // namespace

Json BorrowedBytes(const void* data, size_t size) {
    std::vector<std::uint8_t> reference(sizeof(BorrowedReference));
    const BorrowedReference held{data, size};
    std::memcpy(reference.data(), &held, sizeof held);
    return Json::binary(std::move(reference), kBorrowedBytesSubtype);
}

std::string Pretty(const Json& value, size_t room) {
    std::string out;
    out.reserve(room);
    PrettyWriter(out).Write(value, 0);
    out += '\n';
    return out;
}

void PrettyStreamed(const Json& value, const std::string& streamed, const std::function<bool(Json&)>& next,
                    const std::function<void(const std::string&)>& flush) {
    std::string out;
    PrettyWriter(out).WriteStreamed(value, streamed, next, flush);
    out += '\n';
    flush(out);
}

struct PrettyText::Escaper {
    explicit Escaper(std::string& out)
        : serializer(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> serializer;
};

PrettyText::PrettyText(std::string& out, int depth) : out_(out), depth_(depth) {}
PrettyText::~PrettyText() = default;

void PrettyText::BeforeValue() {
    if (levels_.empty())
        return;
    Level& top = levels_.back();
    if (top.kind == 'l') {
        out_ += top.count ? ",\n" : "[\n";
        Indent(size_t(depth_) + levels_.size());
    } else if (top.kind == 'p' && top.count) {
        out_ += ", ";
    }
    ++top.count;
}

void PrettyText::BeginObject() {
    BeforeValue();
    levels_.push_back({'o', 0});
}

void PrettyText::EndObject() {
    if (levels_.back().count == 0) {
        out_ += "{}";
    } else {
        out_ += '\n';
        Indent(size_t(depth_) + levels_.size() - 1);
        out_ += '}';
    }
    levels_.pop_back();
}

void PrettyText::Key(std::string_view key) {
    Level& top = levels_.back();
    const size_t indent = (size_t(depth_) + levels_.size()) * 2;
    lastKeySize_ = std::min(key.size(), sizeof lastKey_);
    std::memcpy(lastKey_, key.data(), lastKeySize_);
    // A short plain key is put together first and added to the text at once.
    char line[128];
    if (indent + key.size() + 6 <= sizeof line && Plain(key)) {
        char* to = line;
        *to++ = top.count ? ',' : '{';
        *to++ = '\n';
        std::memset(to, ' ', indent);
        to += indent;
        *to++ = '"';
        std::memcpy(to, key.data(), key.size());
        to += key.size();
        *to++ = '"';
        *to++ = ':';
        *to++ = ' ';
        out_.append(line, size_t(to - line));
        ++top.count;
        return;
    }
    out_ += top.count ? ",\n" : "{\n";
    ++top.count;
    Indent(indent / 2);
    WriteText(key);
    out_ += ": ";
}

void PrettyText::BeginList() {
    BeforeValue();
    levels_.push_back({'l', 0});
}

void PrettyText::EndList() {
    if (levels_.back().count == 0) {
        out_ += "[]";
    } else {
        out_ += '\n';
        Indent(size_t(depth_) + levels_.size() - 1);
        out_ += ']';
    }
    levels_.pop_back();
}

void PrettyText::BeginLine() {
    BeforeValue();
    out_ += '[';
    levels_.push_back({'p', 0});
}

void PrettyText::EndLine() {
    out_ += ']';
    levels_.pop_back();
}

void PrettyText::Number(double v) {
    // As the document's writer does; it would write null for a value that is not finite, which no load takes
    // back, so the file is not written at all.
    if (!std::isfinite(v))
        throw std::runtime_error("field \"" + std::string(lastKey_, lastKeySize_) + "\": not a finite number");
    BeforeValue();
    char buffer[64];
    char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, size_t(end - buffer));
}

void PrettyText::Integer(int64_t v) {
    BeforeValue();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, size_t(end - buffer));
}

void PrettyText::Unsigned(uint64_t v) {
    BeforeValue();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, size_t(end - buffer));
}

void PrettyText::Bool(bool v) {
    BeforeValue();
    out_ += v ? "true" : "false";
}

void PrettyText::Text(std::string_view v) {
    BeforeValue();
    WriteText(v);
}

void PrettyText::PlainText(std::string_view v) {
    BeforeValue();
    out_ += '"';
    out_.append(v.data(), v.size());
    out_ += '"';
}

bool PrettyText::Plain(std::string_view v) {
    // Eight bytes at a time (a base64 block is long): a byte is flagged when it is below 0x20, at or above 0x7F,
    // or a quote or a backslash (a byte equal to the pattern's becomes zero under the exclusive or).
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto zeroByte = [](uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    size_t i = 0;
    for (; i + 8 <= v.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, v.data() + i, 8);
        const uint64_t low = (w - 0x20 * kOnes) & ~w;        // below 0x20 (for bytes below 0x80)
        const uint64_t high = (w + 0x01 * kOnes) | w;        // 0x7F and above (carries stay in their byte)
        const uint64_t flagged = ((low | high) & kHighs) | zeroByte(w ^ (0x22 * kOnes)) | zeroByte(w ^ (0x5C * kOnes));
        if (flagged)
            return false;
    }
    for (; i < v.size(); ++i) {
        const char c = v[i];
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
            return false;
    }
    return true;
}

void PrettyText::WriteText(std::string_view v) {
    // Printable ASCII without quote or backslash is written as it stands; anything else goes through the
    // document's writer, which escapes it and replaces bytes that are no UTF-8.
    if (Plain(v)) {
        out_ += '"';
        out_.append(v.data(), v.size());
        out_ += '"';
        return;
    }
    if (!escaper_)
        escaper_ = std::make_unique<Escaper>(out_);
    escaper_->serializer.dump(Json(std::string(v)), false, false, 0);
}

void PrettyStreamedText(const Json& value, const std::string& streamed, const std::function<bool(PrettyText&)>& next,
                        const std::function<void(const std::string&)>& flush,
                        const std::vector<std::string_view>* kept) {
    std::string out;
    PrettyWriter(out, kept).WriteStreamed(value, streamed, flush, [&](const std::function<void()>& spill) {
        PrettyText list(out, 1);
        list.BeginList();
        while (next(list))
            spill();
        list.EndList();
    });
    out += '\n';
    flush(out);
}

std::string LineColumn(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// The library's document builder, watched: it remembers the last field name and the depth, and keeps the
// place and reason of a failure instead of throwing. When a streamed member is named, the items of that list
// (a member of the top-level object) are built one at a time, each as a document of its own, and handed on as
// soon as each is complete; the whole document keeps the list empty.
class WatchedBuilder {
public:
    static constexpr int kNumberOverflow = 406; // the JSON library's id of a number no double holds

    WatchedBuilder(Json& root, const char* streamedKey, StreamedItems* items)
        : document_(root, false), root_(&root), streamedKey_(streamedKey), items_(items) {}

    bool null() {
        return Value([](DomBuilder& b) { return b.null(); });
    }
    bool boolean(bool v) {
        return Value([v](DomBuilder& b) { return b.boolean(v); });
    }
    bool number_integer(Json::number_integer_t v) {
        return Value([v](DomBuilder& b) { return b.number_integer(v); });
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        return Value([v](DomBuilder& b) { return b.number_unsigned(v); });
    }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return Value([v, &s](DomBuilder& b) { return b.number_float(v, s); });
    }
    bool string(Json::string_t& v) {
        return Value([&v](DomBuilder& b) { return b.string(v); });
    }
    bool binary(Json::binary_t& v) {
        return Value([&v](DomBuilder& b) { return b.binary(v); });
    }
    bool key(Json::string_t& name) {
        lastKey_ = name;
        const bool streamed = streamedKey_ && depth_ == 1 && !inList_ && name == streamedKey_;
        // A name the object already has gives its value again: the new value replaces the old one in place
        // rather than being added at the end, so that member is the one a container opened next lands in.
        Json* object = !open_.empty() && open_.back()->is_object() ? open_.back() : nullptr;
        const size_t members = object ? object->size() : 0;
        bool ok = Target().key(name);
        repeated_ = nullptr;
        if (ok && object && object->size() == members) {
            auto found = object->find(name);
            if (found != object->end())
                repeated_ = &*found;
        }
        armed_ = streamed;
        return ok;
    }
    bool start_object(size_t n) {
        if (!Deeper())
            return false;
        return Open([n](DomBuilder& b) { return b.start_object(n); });
    }
    bool start_array(size_t n) {
        if (!Deeper())
            return false;
        if (armed_ && depth_ == 2) {
            // The streamed list itself: the document holds it empty, its items go one by one.
            armed_ = false;
            inList_ = true;
            listDepth_ = depth_;
            itemCount_ = 0;
            items_->Begin();
            const bool ok = document_.start_array(n);
            if (ok)
                Opened(false);
            return ok;
        }
        return Open([n](DomBuilder& b) { return b.start_array(n); });
    }
    bool end_object() {
        --depth_;
        return Close([](DomBuilder& b) { return b.end_object(); });
    }
    bool end_array() {
        --depth_;
        if (inList_ && !itemBuilder_ && depth_ + 1 == listDepth_) {
            inList_ = false;
            open_.pop_back();
            return document_.end_array();
        }
        return Close([](DomBuilder& b) { return b.end_array(); });
    }
    template <class Exception>
    bool parse_error(size_t position, const std::string& token, const Exception& e) {
        // An overflowing number is valid JSON that no double holds (the place is where the number begins);
        // everything else is malformed text (the place is where reading stopped).
        if (e.id == kNumberOverflow) {
            offset_ = position >= token.size() ? position - token.size() : 0;
            reason_ = "number " + token + " is out of range";
        } else {
            offset_ = position > 0 ? position - 1 : 0;
            reason_ = "not valid JSON";
        }
        return false;
    }

    size_t offset() const { return offset_; }
    const std::string& reason() const { return reason_; }
    const std::string& lastKey() const { return lastKey_; }
    bool tooDeep() const { return tooDeep_; }

private:
    bool Deeper() {
        if (++depth_ <= kMaxJsonDepth)
            return true;
        tooDeep_ = true;
        return false;
    }

    // Where the next event goes: the item being built, or the whole document.
    DomBuilder& Target() { return itemBuilder_ ? *itemBuilder_ : document_; }
    bool AtItem() const { return inList_ && !itemBuilder_; }

    // A plain value: a whole item when it stands in the streamed list.
    template <typename Put>
    bool Value(Put&& put) {
        armed_ = false;
        if (!AtItem())
            return put(Target());
        Json item;
        DomBuilder builder(item, false);
        put(builder);
        Deliver(item);
        return true;
    }

    template <typename Put>
    bool Open(Put&& put) {
        armed_ = false;
        const bool item = AtItem();
        if (item) {
            item_root_ = Json();
            itemBuilder_.emplace(item_root_, false);
        }
        const bool ok = put(Target());
        if (ok)
            Opened(item);
        return ok;
    }

    // The object or list just opened is noted, and given room for the members most have: the library's
    // object is a vector of (const name, value) pairs, which copies every member each time it grows. Only the
    // open containers are noted; a member is added only to the innermost, so their places do not move. A
    // container opened under a repeated name is the member that name already had.
    void Opened(bool item) {
        Json* made = nullptr;
        if (item)
            made = &item_root_;
        else if (open_.empty())
            made = root_;
        else if (Json* parent = open_.back(); parent->is_array())
            made = &parent->back();
        else if (repeated_)
            made = repeated_;
        else
            made = &parent->get_ref<Json::object_t&>().back().second;
        repeated_ = nullptr;
        if (made->is_object())
            made->get_ref<Json::object_t&>().reserve(kObjectRoom);
        else if (made->is_array())
            made->get_ref<Json::array_t&>().reserve(kArrayRoom);
        open_.push_back(made);
    }

    template <typename Put>
    bool Close(Put&& put) {
        if (!open_.empty())
            open_.pop_back();
        bool ok = put(Target());
        if (itemBuilder_ && depth_ == listDepth_) {
            itemBuilder_.reset();
            Deliver(item_root_);
            item_root_ = Json();
        }
        return ok;
    }

    void Deliver(Json& item) { items_->Item(item, itemCount_++); }

    static constexpr size_t kObjectRoom = 16; // members an object is given room for when opened
    static constexpr size_t kArrayRoom = 8;   // and a list

    DomBuilder document_;
    Json* root_;
    std::vector<Json*> open_; // the objects and lists open, outermost first
    const char* streamedKey_;
    StreamedItems* items_;
    Json* repeated_ = nullptr; // the member named by the last key when the object already had that name
    bool armed_ = false;  // the last event was the streamed member's key
    bool inList_ = false; // inside the streamed list
    size_t listDepth_ = 0;
    size_t itemCount_ = 0;
    Json item_root_;
    std::optional<DomBuilder> itemBuilder_;

    std::string lastKey_;
    std::string reason_;
    size_t offset_ = 0;
    size_t depth_ = 0;
    bool tooDeep_ = false;
};

// The host's own scan of a JSON text. For every text it takes on it hands the builder the events, in the order
// and with the values, that the library's parser gives, without the library's copy of every character read
// (most of the cost of a large project's load). What it does not take on, it leaves to the library: a text that
// is no valid JSON, a byte-order mark, a code point written as an escape of four hexadecimal digits, a number no
// integer of its sign or no double holds as written. The caller then reads the whole text again with the
// library's parser, from its start and into a fresh document, so that a fault is named where and as the library
// names it.
template <class Sax>
class JsonScan {
public:
    enum class Result {
        Read,    // the whole text, every event taken
        Refused, // the builder refused an event: the read stops there, as the library's would
        LeftOver // something the scan does not take on: the library reads the text again
    };

    JsonScan(const std::string& text, Sax& sax) : p_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

    Result Run() {
        if (p_ != end_ && uint8_t(*p_) == 0xEF)
            return Result::LeftOver; // a byte-order mark, or what starts like one
        std::vector<char> open; // '{' or '[' of each container open, outermost first
        for (;;) {
            // A value is due.
            SkipSpace();
            if (p_ == end_)
                return Result::LeftOver;
            switch (*p_) {
            case '{':
                ++p_;
                if (!sax_.start_object(size_t(-1)))
                    return Result::Refused;
                SkipSpace();
                if (p_ != end_ && *p_ == '}') {
                    ++p_;
                    if (!sax_.end_object())
                        return Result::Refused;
                    break;
                }
                open.push_back('{');
                if (Result r = Key(); r != Result::Read)
                    return r;
                continue;
            case '[':
                ++p_;
                if (!sax_.start_array(size_t(-1)))
                    return Result::Refused;
                SkipSpace();
                if (p_ != end_ && *p_ == ']') {
                    ++p_;
                    if (!sax_.end_array())
                        return Result::Refused;
                    break;
                }
                open.push_back('[');
                continue;
            case '"':
                if (!String())
                    return Result::LeftOver;
                if (!sax_.string(text_))
                    return Result::Refused;
                break;
            case 't':
                if (!Word("true", 4))
                    return Result::LeftOver;
                if (!sax_.boolean(true))
                    return Result::Refused;
                break;
            case 'f':
                if (!Word("false", 5))
                    return Result::LeftOver;
                if (!sax_.boolean(false))
                    return Result::Refused;
                break;
            case 'n':
                if (!Word("null", 4))
                    return Result::LeftOver;
                if (!sax_.null())
                    return Result::Refused;
                break;
            default:
                if (Result r = Number(); r != Result::Read)
                    return r;
                break;
            }
            // A value ended: the containers it closes are closed, up to the next value due.
            for (;;) {
                SkipSpace();
                if (open.empty())
                    return p_ == end_ ? Result::Read : Result::LeftOver;
                if (p_ == end_)
                    return Result::LeftOver;
                const char c = *p_++;
                if (c == ',') {
                    if (open.back() == '{')
                        if (Result r = Key(); r != Result::Read)
                            return r;
                    break;
                }
                if (c != (open.back() == '{' ? '}' : ']'))
                    return Result::LeftOver;
                open.pop_back();
                if (!(c == '}' ? sax_.end_object() : sax_.end_array()))
                    return Result::Refused;
            }
        }
    }

private:
    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // A member's name and its colon.
    Result Key() {
        SkipSpace();
        if (p_ == end_ || *p_ != '"' || !String())
            return Result::LeftOver;
        if (!sax_.key(text_))
            return Result::Refused;
        SkipSpace();
        if (p_ == end_ || *p_ != ':')
            return Result::LeftOver;
        ++p_;
        return Result::Read;
    }

    bool Word(const char* word, size_t length) {
        if (size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
            return false;
        p_ += length;
        return true;
    }

    // A string from its opening quote into text_: plain runs copied whole, the short escapes replaced, UTF-8
    // checked as the library checks it (no overlong form, no surrogate, nothing past U+10FFFF).
    bool String() {
        ++p_;
        text_.clear();
        const char* run = p_;
        for (;;) {
            if (p_ == end_)
                return false;
            const uint8_t c = uint8_t(*p_);
            if (c == '"') {
                text_.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                text_.append(run, p_);
                if (++p_ == end_)
                    return false;
                switch (*p_) {
                case '"': text_ += '"'; break;
                case '\\': text_ += '\\'; break;
                case '/': text_ += '/'; break;
                case 'b': text_ += '\b'; break;
                case 'f': text_ += '\f'; break;
                case 'n': text_ += '\n'; break;
                case 'r': text_ += '\r'; break;
                case 't': text_ += '\t'; break;
                default: return false; // a code point by its digits, or no escape at all
                }
                run = ++p_;
                continue;
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            const size_t n = Utf8Length(reinterpret_cast<const uint8_t*>(p_), size_t(end_ - p_));
            if (n == 0)
                return false;
            p_ += n;
        }
    }

    // The length of the well-formed UTF-8 sequence at s, 0 when there is none.
    static size_t Utf8Length(const uint8_t* s, size_t left) {
        auto in = [&](size_t i, uint8_t lo, uint8_t hi) { return i < left && s[i] >= lo && s[i] <= hi; };
        const uint8_t c = s[0];
        if (c >= 0xC2 && c <= 0xDF)
            return in(1, 0x80, 0xBF) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            return in(1, lo, hi) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            const uint8_t lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            return in(1, lo, hi) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // A number as the library reads it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, an integer when it has
    // neither fraction nor exponent (unsigned unless negative), else a double.
    Result Number() {
        const char* from = p_;
        const char* q = p_;
        if (q != end_ && *q == '-')
            ++q;
        if (q == end_ || !Digit(*q))
            return Result::LeftOver;
        if (*q == '0')
            ++q;
        else
            while (q != end_ && Digit(*q))
                ++q;
        bool integer = true;
        if (q != end_ && *q == '.') {
            integer = false;
            ++q;
            if (q == end_ || !Digit(*q))
                return Result::LeftOver;
            while (q != end_ && Digit(*q))
                ++q;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            integer = false;
            ++q;
            if (q != end_ && (*q == '+' || *q == '-'))
                ++q;
            if (q == end_ || !Digit(*q))
                return Result::LeftOver;
            while (q != end_ && Digit(*q))
                ++q;
        }
        p_ = q;
        bool ok;
        if (integer && *from == '-') {
            int64_t v = 0;
            const auto [at, ec] = std::from_chars(from, q, v);
            if (ec != std::errc() || at != q)
                return Result::LeftOver;
            ok = sax_.number_integer(v);
        } else if (integer) {
            uint64_t v = 0;
            const auto [at, ec] = std::from_chars(from, q, v);
            if (ec != std::errc() || at != q)
                return Result::LeftOver;
            ok = sax_.number_unsigned(v);
        } else {
            double v = 0;
            const auto [at, ec] = std::from_chars(from, q, v);
            if (ec != std::errc() || at != q || !std::isfinite(v))
                return Result::LeftOver;
            text_.assign(from, q);
            ok = sax_.number_float(v, text_);
        }
        return ok ? Result::Read : Result::Refused;
    }

    const char* p_;
    const char* const end_;
    Sax& sax_;
    std::string text_; // the last string, name or number read, kept from value to value
};

bool Parse(const std::string& text, const std::string& fileName, const char* streamedKey, StreamedItems* items,
           Json& out, std::string& error) {
    // The host's scan first; what it leaves over the library reads again, whole, into a fresh document (a
    // streamed list begins again there too).
    std::optional<Json> root(std::in_place);
    std::optional<WatchedBuilder> builder(std::in_place, *root, streamedKey, items);
    bool ok = false;
    try {
        const auto scanned = JsonScan<WatchedBuilder>(text, *builder).Run();
        if (scanned == JsonScan<WatchedBuilder>::Result::LeftOver) {
            builder.reset();
            root.emplace();
            builder.emplace(*root, streamedKey, items);
            ok = Json::sax_parse(text, &*builder);
        } else {
            ok = scanned == JsonScan<WatchedBuilder>::Result::Read;
        }
    } catch (const std::exception& e) {
        error = fileName + ": " + e.what();
        return false;
    }
    if (ok) {
        out = std::move(*root);
        return true;
    }
    std::string field = builder->lastKey().empty() ? "" : "field \"" + builder->lastKey() + "\": ";
    if (builder->tooDeep())
        error = fileName + ": " + field + "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    else if (builder->reason() == "not valid JSON")
        error = fileName + ": " + LineColumn(text, builder->offset()) + ": not valid JSON";
    else
        error = fileName + ": " + LineColumn(text, builder->offset()) + ": " + field + builder->reason();
    return false;
}

} // namespace

bool ParseJson(const std::string& text, const std::string& fileName, Json& out, std::string& error) {
    return Parse(text, fileName, nullptr, nullptr, out, error);
}

bool ParseJsonStreamed(const std::string& text, const std::string& fileName, const char* streamedKey,
                       StreamedItems& items, Json& out, std::string& error) {
    return Parse(text, fileName, streamedKey, &items, out, error);
}

} // namespace host::codec
