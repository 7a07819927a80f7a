// The fast XML scanner: one pass over the bytes, a class table per byte, element names handed over as the
// handler's record of each (made once per distinct name), attributes and character data where they stand in
// the document.
#include "xml/XmlScanner.h"

#include "xml/XmlNames.h"
#include "xml/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace edmkit::xml {
namespace {

constexpr char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";
constexpr char kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";

// Byte classes of character data: bytes that end a plain run of text.
enum : uint8_t { kPlain = 0, kStop = 1 };
struct Tables {
    uint8_t text[256];      // kStop: '<', '&', '\r', ']', controls, bytes above 0x7F
    uint8_t attribute[256]; // kStop: quotes, '<', '&', white space but the space, controls, bytes above 0x7F
    uint8_t nameStart[256];
    uint8_t name[256];     // letters, digits, '.', '-', '_' (the colon is taken apart)
    uint8_t space[256];    // the space, tab, line feed and carriage return
    Tables() {
        for (int c = 0; c < 256; ++c) {
            text[c] = (c < 0x20 && c != '\t' && c != '\n') || c == '<' || c == '&' || c == '\r' || c == ']' || c >= 0x80
                          ? kStop
                          : kPlain;
            attribute[c] = c < 0x20 || c == '"' || c == '\'' || c == '<' || c == '&' || c >= 0x80 ? kStop : kPlain;
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            nameStart[c] = letter;
            name[c] = letter || (c >= '0' && c <= '9') || c == '.' || c == '-';
            space[c] = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        }
    }
};
const Tables kTables;

bool IsSpace(char c) { return kTables.space[uint8_t(c)]; }

template <class T>
T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first byte from `at` on that `stops`, or `end`: four bytes a step while there are four (a local pointer
// keeps the loop in registers).
template <class Stops>
[[gnu::always_inline]] inline const char* RunEnd(const char* at, const char* const end, Stops stops) {
    while (end - at >= 4) {
        if (stops(at[0])) return at;
        if (stops(at[1])) return at + 1;
        if (stops(at[2])) return at + 2;
        if (stops(at[3])) return at + 3;
        at += 4;
    }
    while (at < end && !stops(*at)) ++at;
    return at;
}

// The length of the well-formed UTF-8 sequence at p of a character XML allows (not U+FFFE, U+FFFF), 0 otherwise.
size_t CharLength(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
    const unsigned char c = p[0];
    size_t n;
    uint32_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (size_t(end - p) < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = p[k];
        if (d < lo || d > hi) return 0;
        lo = 0x80, hi = 0xBF;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

bool IsXmlChar(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Whether the n bytes at a and b are the same: eight or four bytes a step, the last step overlapping the one
// before.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (Load<uint64_t>(a + i) != Load<uint64_t>(b + i)) return false;
        return Load<uint64_t>(a + n - 8) == Load<uint64_t>(b + n - 8);
    }
    if (n >= 4) return Load<uint32_t>(a) == Load<uint32_t>(b) && Load<uint32_t>(a + n - 4) == Load<uint32_t>(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// An element name met in the document (ASCII, without a prefix), with the handler's record of it and the name
// of the start tag that came after it the last time: ifcXML repeats its shapes (an entity's attribute elements
// in their order, a reference inside each), so that name is most often the next one again.
struct Interned {
    std::string_view text;
    const ElementName* meaning;
    Interned* next = nullptr;
};

// Element names, each with the handler's record of it, asked once per distinct name: a document uses a few
// hundred names many times over. A name is found by its length and its first and last eight bytes (all of a
// name up to 16 bytes), the rest compared.
class NameTable {
public:
    NameTable() : slots_(1024), mask_(slots_.size() - 1) {}
    [[gnu::always_inline]] Interned& Intern(std::string_view name, ScanHandler& handler) {
        const char* p = name.data();
        const size_t n = name.size();
        uint64_t first = 0, last = 0;
        if (n >= 8) {
            std::memcpy(&first, p, 8);
            std::memcpy(&last, p + n - 8, 8);
        } else {
            for (size_t i = 0; i < n; ++i) first |= uint64_t(uint8_t(p[i])) << (8 * i);
        }
        uint64_t h = (first * 0xC2B2AE3D27D4EB4Full) ^ ((last ^ n) * 0x165667B19E3779F9ull);
        h ^= h >> 29;
        for (size_t i = size_t(h) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.name) break;
            if (slot.first == first && slot.last == last && slot.length == n &&
                (n <= 16 || std::memcmp(slot.name->text.data() + 8, p + 8, n - 16) == 0))
                return *slot.name;
        }
        return Add(name, first, last, h, handler);
    }

private:
    // A name seen for the first time.
    [[gnu::noinline]] Interned& Add(std::string_view name, uint64_t first, uint64_t last, uint64_t h,
                                    ScanHandler& handler) {
        const size_t n = name.size();
        if (2 * (count_ + 1) > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        size_t i = size_t(h) & mask;
        while (slots_[i].name) i = (i + 1) & mask;
        const std::string& key = keys_.emplace_back(name);
        Interned& interned = names_.emplace_back(Interned{key, &handler.NameOf(key)});
        slots_[i] = Slot{first, last, h, n, &interned};
        ++count_;
        return interned;
    }

    struct Slot {
        uint64_t first = 0, last = 0, hash = 0;
        size_t length = 0;
        Interned* name = nullptr;
    };
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        const size_t mask = mask_;
        for (const Slot& s : old) {
            if (!s.name) continue;
            size_t i = size_t(s.hash) & mask;
            while (slots_[i].name) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    size_t mask_;
    size_t count_ = 0;
    std::deque<std::string> keys_;
    std::deque<Interned> names_;
};

struct RawAttr {
    std::string_view prefix, local, qname;
    const char* value;  // in the document, or null when the value is in the scanner's own text
    size_t valueAt, valueLength;
};

class Scanner {
public:
    Scanner(const char* data, size_t size, ScanHandler& handler, const ScanPassed& passed)
        : begin_(data), p_(data), end_(data + size), handler_(handler), passed_(passed),
          nextPassed_(passed ? kScanPassedStep : SIZE_MAX) {
        emptyUri_ = Uri(std::string_view());
        xmlUri_ = Uri(kXmlNamespace);
    }

    bool Run() {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        if (StartsWith("<?xml") && p_ + 5 < end_ && IsSpace(p_[5]) && !Declaration()) return false;
        if (!Misc()) return false;
        if (p_ >= end_ || *p_ != '<' || p_ + 1 >= end_ || !kTables.nameStart[uint8_t(p_[1])]) return false;
        if (!Element()) return false;
        return Misc() && p_ == end_;
    }

private:
    bool StartsWith(std::string_view s) const {
        return size_t(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }
    void SkipSpace() {
        p_ = RunEnd(p_, end_, [](char c) { return !IsSpace(c); });
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, each part in its order, the encoding UTF-8.
    bool Declaration() {
        p_ += 5;
        std::string_view name, value;
        bool any = false;
        int stage = 0;
        for (;;) {
            const bool space = p_ < end_ && IsSpace(*p_);
            SkipSpace();
            if (StartsWith("?>")) {
                p_ += 2;
                return any;
            }
            if (!space || !DeclarationPair(name, value)) return false;
            if (name == "version" && stage == 0) {
                if (value != "1.0") return false;
                stage = 1, any = true;
            } else if (name == "encoding" && stage == 1) {
                if (value.size() != 5) return false;
                std::string upper(value);
                for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
                if (upper != "UTF-8") return false;
                stage = 2;
            } else if (name == "standalone" && stage >= 1 && stage < 3) {
                if (value != "yes" && value != "no") return false;
                stage = 3;
            } else {
                return false;
            }
        }
    }
    // "= quote" after an attribute's name, white space around the '=': answers the quote, 0 when it is not there.
    char OpenValue() {
        if (end_ - p_ >= 2 && p_[0] == '=' && (p_[1] == '"' || p_[1] == '\'')) { // most often: name="
            p_ += 2;
            return p_[-1];
        }
        SkipSpace();
        if (p_ >= end_ || *p_ != '=') return 0;
        ++p_;
        SkipSpace();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return 0;
        return *p_++;
    }
    bool DeclarationPair(std::string_view& name, std::string_view& value) {
        const char* at = p_;
        while (p_ < end_ && *p_ >= 'a' && *p_ <= 'z') ++p_;
        name = std::string_view(at, size_t(p_ - at));
        const char quote = OpenValue();
        if (!quote) return false;
        at = p_;
        while (p_ < end_ && *p_ != quote) {
            const char c = *p_++;
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_'))
                return false;
        }
        if (p_ >= end_) return false;
        value = std::string_view(at, size_t(p_ - at));
        ++p_;
        return true;
    }

    // White space, comments and processing instructions before and after the root element.
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (StartsWith("<!--")) {
                if (!Comment()) return false;
            } else if (StartsWith("<?")) {
                if (!ProcessingInstruction()) return false;
            } else {
                return true;
            }
        }
    }

    // Checks the characters of [from, to): XML characters in UTF-8.
    static bool CheckChars(const char* from, const char* to) {
        const auto* p = reinterpret_cast<const unsigned char*>(from);
        const auto* end = reinterpret_cast<const unsigned char*>(to);
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
                ++p;
                continue;
            }
            uint32_t cp = 0;
            const size_t n = CharLength(p, end, cp);
            if (!n) return false;
            p += n;
        }
        return true;
    }

    bool Comment() {
        p_ += 4;
        const char* at = p_;
        for (;;) {
            const char* dash = static_cast<const char*>(std::memchr(p_, '-', size_t(end_ - p_)));
            if (!dash || end_ - dash < 2) return false;
            if (dash[1] == '-') {
                if (end_ - dash < 3 || dash[2] != '>') return false; // "--" only ends a comment
                if (!CheckChars(at, dash)) return false;
                p_ = dash + 3;
                return true;
            }
            p_ = dash + 1;
        }
    }

    bool ProcessingInstruction() {
        p_ += 2;
        const char* at = p_;
        if (p_ >= end_ || !kTables.nameStart[uint8_t(*p_)]) return false;
        while (p_ < end_ && kTables.name[uint8_t(*p_)]) ++p_;
        std::string target(at, size_t(p_ - at));
        for (char& c : target) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (target == "xml") return false;
        if (StartsWith("?>")) {
            p_ += 2;
            return true;
        }
        if (p_ >= end_ || !IsSpace(*p_)) return false;
        const char* body = p_;
        for (;;) {
            const char* q = static_cast<const char*>(std::memchr(p_, '?', size_t(end_ - p_)));
            if (!q || end_ - q < 2) return false;
            if (q[1] == '>') {
                if (!CheckChars(body, q)) return false;
                p_ = q + 2;
                return true;
            }
            p_ = q + 1;
        }
    }

    // The end of the name characters from `at` (a local pointer keeps the loop in registers).
    const char* NameEnd(const char* at) const {
        return RunEnd(at, end_, [](char c) { return !kTables.name[uint8_t(c)]; });
    }

    // A name (ASCII), split at its one colon.
    bool QName(std::string_view& prefix, std::string_view& local, std::string_view& qname) {
        const char* at = p_;
        if (p_ >= end_ || !kTables.nameStart[uint8_t(*p_)]) return false;
        p_ = NameEnd(p_ + 1);
        prefix = std::string_view();
        if (p_ < end_ && *p_ == ':') {
            prefix = std::string_view(at, size_t(p_ - at));
            const char* localAt = ++p_;
            if (p_ >= end_ || !kTables.nameStart[uint8_t(*p_)]) return false;
            p_ = NameEnd(p_ + 1);
            local = std::string_view(localAt, size_t(p_ - localAt));
        } else {
            local = std::string_view(at, size_t(p_ - at));
        }
        if (p_ < end_ && (*p_ == ':' || static_cast<unsigned char>(*p_) >= 0x80)) return false;
        qname = std::string_view(at, size_t(p_ - at));
        return true;
    }

    // An entity or character reference at p_ ('&'), appended to out as UTF-8.
    bool Reference(std::string& out) {
        if (++references_ > kEntityExpansionLimit) return false;
        const char* semi = static_cast<const char*>(std::memchr(p_, ';', size_t(std::min<ptrdiff_t>(end_ - p_, 16))));
        if (!semi) return false;
        const std::string_view ref(p_ + 1, size_t(semi - p_ - 1));
        p_ = semi + 1;
        if (ref == "lt") return out.push_back('<'), true;
        if (ref == "gt") return out.push_back('>'), true;
        if (ref == "amp") return out.push_back('&'), true;
        if (ref == "quot") return out.push_back('"'), true;
        if (ref == "apos") return out.push_back('\''), true;
        if (ref.size() < 2 || ref[0] != '#') return false;
        uint32_t cp = 0;
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return false;
        for (char c : digits) {
            uint32_t d;
            if (c >= '0' && c <= '9') d = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
            else return false;
            cp = cp * (hex ? 16 : 10) + d;
        }
        if (!IsXmlChar(cp)) return false;
        PutUtf8(out, cp);
        return true;
    }

    // An attribute value after its opening quote: where it stands in the document when it holds no reference
    // and no white space but spaces, else normalised (white space as spaces, references replaced) into values_.
    bool AttributeValue(char quote, RawAttr& a) {
        const char* at = p_;
        p_ = RunEnd(p_, end_, [](char c) { return kTables.attribute[uint8_t(c)] != kPlain; });
        if (p_ < end_ && *p_ == quote) {
            a.value = at;
            a.valueLength = size_t(p_ - at);
            ++p_;
            return true;
        }
        a.value = nullptr;
        a.valueAt = values_.size();
        values_.append(at, size_t(p_ - at));
        for (;;) {
            if (p_ >= end_) return false;
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == uint8_t(quote)) {
                ++p_;
                a.valueLength = values_.size() - a.valueAt;
                return true;
            }
            if (c == '<') return false;
            if (c == '&') {
                if (!Reference(values_)) return false;
                continue;
            }
            if (c < 0x80) {
                if (c == '\r') {
                    values_.push_back(' ');
                    p_ += p_ + 1 < end_ && p_[1] == '\n' ? 2 : 1;
                    continue;
                }
                if (c == '\t' || c == '\n') values_.push_back(' ');
                else if (c < 0x20) return false;
                else values_.push_back(char(c));
                ++p_;
                continue;
            }
            uint32_t cp = 0;
            const size_t n = CharLength(reinterpret_cast<const unsigned char*>(p_),
                                        reinterpret_cast<const unsigned char*>(end_), cp);
            if (!n) return false;
            values_.append(p_, n);
            p_ += n;
        }
    }
    std::string_view Value(const RawAttr& a) const {
        return std::string_view(a.value ? a.value : values_.data() + a.valueAt, a.valueLength);
    }

    // A namespace's one text for the whole scan.
    const std::string* Uri(std::string_view value) { return &*uris_.emplace(value).first; }
    // The namespace a prefix is bound to; null when it is bound to none. The default namespace and the last
    // other prefix asked are kept until the bindings change (most tags ask for no other prefix or the same one).
    const std::string* Resolve(std::string_view prefix) {
        if (prefix.empty() && defaultNamespace_.version == bindingsChanged_) return defaultNamespace_.uri;
        Resolved& kept = prefix.empty() ? defaultNamespace_ : prefixed_;
        if (kept.version == bindingsChanged_ && prefix == kept.prefix) return kept.uri;
        const std::string* uri = nullptr;
        for (auto it = bindings_.rbegin(); !uri && it != bindings_.rend(); ++it)
            if (it->prefix == prefix) uri = it->uri;
        if (!uri && prefix.empty()) uri = emptyUri_;
        if (!uri && prefix == "xml") uri = xmlUri_;
        kept = Resolved{bindingsChanged_, prefix, uri};
        return uri;
    }
    // Leaves the bindings an element's start found (kNoBindings: it bound nothing).
    static constexpr size_t kNoBindings = SIZE_MAX;
    void EndBindings(size_t before) {
        if (before == kNoBindings) return;
        bindings_.resize(before);
        ++bindingsChanged_;
    }
    static bool DeclaresNamespace(const RawAttr& a) {
        return a.prefix.empty() ? a.local == "xmlns" : a.prefix == "xmlns";
    }

    // The namespace declarations of a tag (in raw_), bound for the element, with the bindings there were before;
    // false when one is not allowed.
    bool Bind(size_t& before) {
        before = bindings_.size();
        for (size_t i = 0; i < attrCount_; ++i) {
            const RawAttr& a = raw_[i];
            if (!DeclaresNamespace(a)) continue;
            const std::string_view value = Value(a);
            if (value == kXmlNamespace || value == kXmlnsNamespace) return false;
            if (!a.prefix.empty() && (value.empty() || a.local == "xml" || a.local == "xmlns")) return false;
            bindings_.push_back(Binding{a.prefix.empty() ? std::string_view() : a.local, Uri(value)});
        }
        ++bindingsChanged_;
        return true;
    }
    // The attributes of a tag that declares namespaces or whose values are in values_, resolved and handed over
    // again from raw_: a declaration may come after an attribute of its prefix, and values_ may have moved.
    bool ResolveAgain() {
        size_t n = 0;
        for (size_t i = 0; i < attrCount_; ++i) {
            const RawAttr& a = raw_[i];
            if (DeclaresNamespace(a)) continue;
            const std::string* uri = a.prefix.empty() ? emptyUri_ : Resolve(a.prefix);
            if (!uri) return false;
            if (!a.prefix.empty() && !Unique(n, *uri, a.local)) return false;
            attrs_[n++] = ScanAttribute{*uri, a.local, Value(a)};
        }
        attrsUsed_ = n;
        return true;
    }
    // Whether no attribute before the n-th has the same name in the same namespace (under another prefix).
    bool Unique(size_t n, const std::string& uri, std::string_view local) const {
        for (size_t k = 0; k < n; ++k)
            if (attrs_[k].uri.data() == uri.data() && attrs_[k].local == local) return false;
        return true;
    }

    // A start tag's attributes after its name, up to its '>' or "/>", in one pass: each name checked against the
    // names before it, its namespace resolved and its value handed over as it is read. A tag that declares
    // namespaces, names a prefix not bound yet or holds a value with references is resolved once more at its end.
    // False when the tag is not well-formed; `empty` tells "/>", `bindingsBefore` the bindings before the tag's
    // own (kNoBindings when it binds none).
    [[gnu::always_inline]] bool Attributes(bool& empty, size_t& bindingsBefore) {
        attrCount_ = 0;
        attrsUsed_ = 0;
        if (p_ < end_ && *p_ == '>') { // a tag without attributes
            ++p_;
            empty = false;
            return true;
        }
        values_.clear();
        bool again = false;
        for (;;) {
            const bool space = p_ < end_ && IsSpace(*p_);
            if (space) SkipSpace();
            if (p_ >= end_) return false;
            if (*p_ == '>') {
                ++p_;
                empty = false;
                break;
            }
            if (*p_ == '/') {
                if (p_ + 1 >= end_ || p_[1] != '>') return false;
                p_ += 2;
                empty = true;
                break;
            }
            if (!space) return false;
            if (attrCount_ == raw_.size()) {
                raw_.resize(2 * attrCount_ + 4);
                attrs_.resize(raw_.size());
            }
            // The attribute in this place of the tag before most often has the same name (the reference
            // elements' xsi:nil and ref, the instances' id): its name, prefix and local name are kept then.
            RawAttr& a = raw_[attrCount_];
            const size_t n = a.qname.size();
            if (n && size_t(end_ - p_) > n && p_[n] == '=' && SameBytes(p_, a.qname.data(), n)) p_ += n;
            else if (!QName(a.prefix, a.local, a.qname)) return false;
            const char quote = OpenValue();
            if (!quote || !AttributeValue(quote, a)) return false;
            for (size_t k = 0; k < attrCount_; ++k)
                if (raw_[k].qname == a.qname) return false;
            ++attrCount_;
            if (again) continue;
            if (!a.value || DeclaresNamespace(a)) {
                again = true;
                continue;
            }
            const std::string* uri = a.prefix.empty() ? emptyUri_ : Resolve(a.prefix);
            if (!uri) {
                again = true;
                continue;
            }
            if (!a.prefix.empty() && !Unique(attrsUsed_, *uri, a.local)) return false;
            attrs_[attrsUsed_++] = ScanAttribute{*uri, a.local, std::string_view(a.value, a.valueLength)};
        }
        return !again || ((!HasDeclarations() || Bind(bindingsBefore)) && ResolveAgain());
    }
    bool HasDeclarations() const {
        for (size_t i = 0; i < attrCount_; ++i)
            if (DeclaresNamespace(raw_[i])) return true;
        return false;
    }

    // A start tag at p_ ('<'), its content and its end tag; elements nest on an explicit stack.
    bool Element() {
        size_t depth = 0; // open elements, in open_
        for (;;) {
            // p_ is at '<' of a start tag
            if (size_t(p_ - begin_) >= nextPassed_) {
                passed_(size_t(p_ - begin_));
                nextPassed_ = size_t(p_ - begin_) + kScanPassedStep;
            }
            ++p_;
            std::string_view prefix, local, qname;
            Interned* name = Predicted();
            if (name) {
                local = qname = name->text;
                p_ += qname.size();
            } else if (!QName(prefix, local, qname)) {
                return false;
            }
            size_t bindingsBefore = kNoBindings;
            bool empty = false;
            if (!Attributes(empty, bindingsBefore)) return false;
            if (prefix == "xmlns" || prefix == "xml") return false;
            const std::string* uri = Resolve(prefix);
            if (!uri) return false;
            if (!name) {
                Interned& met = names_.Intern(local, handler_);
                if (prefix.empty()) {
                    if (last_) last_->next = &met;
                    last_ = &met;
                }
                name = &met;
            } else {
                last_ = name;
            }
            if (!handler_.StartElement(*uri, *name->meaning, attrs_.data(), attrsUsed_)) return false;
            if (empty) {
                if (!handler_.EndElement()) return false;
                EndBindings(bindingsBefore);
                if (depth == 0) return true;
            } else {
                if (depth == open_.size()) open_.resize(2 * depth + 16);
                open_[depth++] = Open{qname, bindingsBefore};
            }
            // Content up to the next start tag, or end tags until one is followed by content. White space after
            // an element's end or before a start tag is not handed over (see ScanHandler::Text).
            bool afterEnd = empty;
            for (;;) {
                if (afterEnd) {
                    SkipSpace();
                } else {
                    const char* text = p_;
                    SkipSpace();
                    if (!(p_ + 1 < end_ && *p_ == '<' && kTables.nameStart[uint8_t(p_[1])])) p_ = text;
                }
                afterEnd = false;
                if (!Content()) return false;
                // p_ is at '<'
                if (p_ + 1 < end_ && p_[1] == '/') {
                    p_ += 2;
                    const Open& o = open_[depth - 1];
                    if (!EndTagName(o.qname)) return false;
                    if (p_ < end_ && *p_ != '>') SkipSpace();
                    if (p_ >= end_ || *p_ != '>') return false;
                    ++p_;
                    if (!handler_.EndElement()) return false;
                    EndBindings(o.bindings);
                    if (--depth == 0) return true;
                    afterEnd = true;
                    continue;
                }
                if (p_ + 1 < end_ && p_[1] == '!') {
                    if (StartsWith("<!--")) {
                        if (!Comment()) return false;
                    } else if (StartsWith("<![CDATA[")) {
                        if (!CData()) return false;
                    } else {
                        return false;
                    }
                    continue;
                }
                if (p_ + 1 < end_ && p_[1] == '?') {
                    if (!ProcessingInstruction()) return false;
                    continue;
                }
                break; // a start tag
            }
        }
    }

    // The start tag's name at p_ when it is the one that came after the last start tag's name the last time: the
    // same bytes, ended as QName ends a name without a prefix (not by a name character, a colon or a byte above
    // 0x7F). Null otherwise.
    Interned* Predicted() const {
        Interned* guess = last_ ? last_->next : nullptr;
        if (!guess) return nullptr;
        const size_t n = guess->text.size();
        if (size_t(end_ - p_) <= n || !SameBytes(p_, guess->text.data(), n)) return nullptr;
        const unsigned char after = static_cast<unsigned char>(p_[n]);
        if (kTables.name[after] || after == ':' || after >= 0x80) return nullptr;
        return guess;
    }

    // The name of an end tag at p_: the open element's, passed over; false when it is another.
    bool EndTagName(std::string_view qname) {
        const size_t n = qname.size();
        if (size_t(end_ - p_) < n) return false;
        if (!SameBytes(p_, qname.data(), n)) return false;
        p_ += n;
        return true;
    }

    // Character data up to the next '<', handed over in runs.
    bool Content() {
        const char* run = p_;
        for (;;) {
            p_ = RunEnd(p_, end_, [](char c) { return kTables.text[uint8_t(c)] != kPlain; });
            if (p_ >= end_) return false;
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '<') return Flush(run, p_);
            if (c == ']') {
                if (end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>') return false;
                ++p_;
                continue;
            }
            if (c >= 0x80) {
                uint32_t cp = 0;
                const size_t n = CharLength(reinterpret_cast<const unsigned char*>(p_),
                                            reinterpret_cast<const unsigned char*>(end_), cp);
                if (!n) return false;
                p_ += n;
                continue;
            }
            if (!Flush(run, p_)) return false;
            if (c == '&') {
                piece_.clear();
                if (!Reference(piece_) || !Flush(piece_.data(), piece_.data() + piece_.size())) return false;
            } else if (c == '\r') { // a line end is a line feed
                p_ += p_ + 1 < end_ && p_[1] == '\n' ? 2 : 1;
                if (!handler_.Text("\n")) return false;
            } else {
                return false; // a control character
            }
            run = p_;
        }
    }

    bool CData() {
        p_ += 9;
        const char* at = p_;
        for (;;) {
            const char* q = static_cast<const char*>(std::memchr(p_, ']', size_t(end_ - p_)));
            if (!q || end_ - q < 3) return false;
            if (q[1] == ']' && q[2] == '>') {
                if (!CheckChars(at, q)) return false;
                p_ = q + 3;
                // line ends as line feeds
                const char* run = at;
                for (const char* s = at; s < q; ++s) {
                    if (*s != '\r') continue;
                    if (!Flush(run, s) || !handler_.Text("\n")) return false;
                    run = s + 1 < q && s[1] == '\n' ? s + 2 : s + 1;
                    if (s + 1 < q && s[1] == '\n') ++s;
                }
                return Flush(run, q);
            }
            p_ = q + 1;
        }
    }

    // Hands over the text [from, to), when there is any; answers whether the read goes on.
    bool Flush(const char* from, const char* to) {
        return from == to || handler_.Text(std::string_view(from, size_t(to - from)));
    }

    struct Binding {
        std::string_view prefix;
        const std::string* uri;
    };

    const char* const begin_;
    const char* p_;
    const char* const end_;
    ScanHandler& handler_;
    const ScanPassed& passed_;
    size_t nextPassed_;
    std::unordered_set<std::string> uris_;
    std::vector<Binding> bindings_;
    uint64_t bindingsChanged_ = 0; // counts the changes of bindings_
    struct Resolved {
        uint64_t version = UINT64_MAX; // of the bindings it was resolved in
        std::string_view prefix;
        const std::string* uri = nullptr;
    };
    Resolved defaultNamespace_, prefixed_;
    const std::string* emptyUri_ = nullptr;
    const std::string* xmlUri_ = nullptr;
    // The tag being read: its attributes as written (attrCount_ of raw_) and as handed over (attrsUsed_ of
    // attrs_); both only grow.
    std::vector<RawAttr> raw_;
    std::vector<ScanAttribute> attrs_;
    // The open elements' names and the bindings before each.
    struct Open {
        std::string_view qname;
        size_t bindings;
    };
    std::vector<Open> open_;
    size_t attrCount_ = 0, attrsUsed_ = 0;
    std::string values_;
    std::string piece_;
    NameTable names_;
    Interned* last_ = nullptr; // the name of the last start tag without a prefix
    size_t references_ = 0;
};

} // namespace

bool ScanXmlDocument(const char* data, size_t size, ScanHandler& handler, const ScanPassed& passed) {
    Scanner scanner(data, size, handler, passed);
    if (!scanner.Run() || handler.Stopped()) return false;
    handler.endDocument();
    return !handler.Stopped();
}

} // namespace edmkit::xml
