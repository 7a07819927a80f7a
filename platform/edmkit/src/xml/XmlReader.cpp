// The ifcXML reader: SAX2 events (of the fast scanner, or of the Xerces-C reader) into a model, with an explicit
// stack of open elements.
#include "xml/XmlReader.h"

#include "core/MappedFile.h"
#include "edmkit/sdai_memory.h"
#include "xml/XmlNames.h"
#include "xml/XmlScanner.h"
#include "xml/XmlText.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace edmkit::xml {

std::string XmlError::Message() const {
    std::string s;
    if (line) {
        s = "line " + std::to_string(line) + ", column " + std::to_string(column);
        if (!instance.empty()) s += " (" + instance + ")";
        s += ": ";
    }
    return s + detail;
}

// What an element's local name means to the reader, found once per distinct name (by the fast scanner's
// events once per scan, by the general reader's through the reader's table of names).
struct ElementName {
    std::string_view text;                     // UTF-8
    const EntityDef* entity = nullptr;         // the entity of that name
    const DefinedTypeDef* type = nullptr;      // the defined type of that name
    const DefinedTypeDef* valueType = nullptr; // the type of a value it names: <IfcLabel> or <IfcLabel-wrapper>
    const char* baseWrapper = nullptr;         // the wrapper of a base-type member it is (WrapperFor's text)
    bool numberWrapper = false;                // double-wrapper, long-wrapper or the draft's integer-wrapper
    bool integerWrapper = false;               // the draft's integer-wrapper
    bool root = false, header = false, uos = false, express = false, nestedAggregate = false;
};

namespace {

using xercesc::Attributes;
using xercesc::SAXParseException;

static_assert(sizeof(XMLCh) == sizeof(char16_t), "the XML reader hands over UTF-16");

std::u16string_view View(const XMLCh* s) {
    return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s)) : std::u16string_view();
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Narrow(const XMLCh* s) {
    std::string out;
    std::u16string_view v = View(s);
    AppendUtf8(out, v.data(), v.size());
    return out;
}

bool EqualsAscii(std::u16string_view s, std::string_view a) {
    if (s.size() != a.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (s[i] != char16_t(static_cast<unsigned char>(a[i]))) return false;
    return true;
}

uint8_t AggregateKindCode(AggrKind k) {
    switch (k) {
    case AggrKind::Bag: return sdaiBAG_KIND;
    case AggrKind::Set: return sdaiSET_KIND;
    case AggrKind::Array: return sdaiARRAY_KIND;
    default: return sdaiLIST_KIND;
    }
}

// The wrapper element of a member of a base type, and the base type a wrapper stands for.
const char* WrapperFor(uint8_t primitive) {
    switch (primitive) {
    case sdaiINTEGER: return "long-wrapper";
    case sdaiREAL:
    case sdaiREAL8: return "double-wrapper";
    case sdaiSTRING: return "string-wrapper";
    case sdaiBOOLEAN: return "boolean-wrapper";
    case sdaiLOGICAL: return "logical-wrapper";
    case sdaiBINARY: return "hexBinary-wrapper";
    default: return nullptr;
    }
}

bool IsNumber(uint8_t primitive) { return primitive == sdaiINTEGER || primitive == sdaiREAL || primitive == sdaiREAL8; }

// A defined type whose values are numbers (IfcReal, IfcLengthMeasure, IfcPositiveLengthMeasure, ...).
bool IsNumberType(const DefinedTypeDef& t) { return t.kind == DefinedTypeKind::Simple && IsNumber(t.underlying.primitive); }

// The wrapper of a base-type number (double-wrapper, long-wrapper, or the draft's integer-wrapper).
bool IsNumberWrapper(std::string_view name);

// Whether a reference to an instance of `e` fits a place of type `t` (an entity or a select).
bool Accepts(const TypeDesc& t, const EntityDef& e) {
    if (t.primitive == sdaiINSTANCE) return !t.entity || e.IsKindOf(*t.entity);
    if (t.primitive == sdaiADB) {
        const DefinedTypeDef* sel = t.Select();
        return !sel || sel->SelectAcceptsEntity(e);
    }
    return false;
}

bool IsNumberWrapper(std::string_view name) {
    for (const char* w : {"double-wrapper", "long-wrapper", kIntegerWrapper})
        if (name == w) return true;
    return false;
}

bool IsHex(std::string_view s) {
    if (s.empty() || s[0] < '0' || s[0] > '3') return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Watches the bytes of a document as the XML reader takes them, for the first one that is not UTF-8. The
// XML reader converts its input in blocks and reports a bad byte where the block starts; this finds its own
// line and column (characters, from 1).
class Utf8Watch {
public:
    void Feed(const uint8_t* p, size_t n) {
        if (prolog_.size() < kPrologBytes)
            prolog_.append(reinterpret_cast<const char*>(p), std::min(n, kPrologBytes - prolog_.size()));
        if (bad_) return;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = p[i];
            if (need_) {
                if (b < lo_ || b > hi_) return Bad(b);
                lo_ = 0x80, hi_ = 0xBF;
                --need_;
                continue;
            }
            if (b < 0x80) {
                if (b == '\n') ++line_, column_ = 0;
                else ++column_;
                continue;
            }
            ++column_;
            lo_ = 0x80, hi_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) need_ = 1;
            else if (b >= 0xE0 && b <= 0xEF) need_ = 2, lo_ = b == 0xE0 ? 0xA0 : 0x80, hi_ = b == 0xED ? 0x9F : 0xBF;
            else if (b >= 0xF0 && b <= 0xF4) need_ = 3, lo_ = b == 0xF0 ? 0x90 : 0x80, hi_ = b == 0xF4 ? 0x8F : 0xBF;
            else return Bad(b);
        }
    }
    // The first bad byte, when the document declares UTF-8 (or no encoding, which means UTF-8).
    bool Found(uint32_t& line, uint32_t& column, uint8_t& byte) const {
        if (!bad_ || !DeclaresUtf8()) return false;
        line = line_, column = column_, byte = badByte_;
        return true;
    }

private:
    static constexpr size_t kPrologBytes = 256;
    void Bad(uint8_t b) {
        bad_ = true;
        badByte_ = b;
        if (!need_) return; // the column already counts this lead byte
        need_ = 0;
        ++column_;          // a continuation was expected: the bad byte is one character further on
    }
    bool DeclaresUtf8() const {
        if (prolog_.rfind("<?xml", 0) != 0) return true;
        const size_t end = prolog_.find("?>");
        const size_t at = prolog_.find("encoding", 0);
        if (at == std::string::npos || (end != std::string::npos && at > end)) return true;
        size_t q = prolog_.find_first_of("\"'", at);
        if (q == std::string::npos) return true;
        std::string name = prolog_.substr(q + 1, prolog_.find(prolog_[q], q + 1) - q - 1);
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        return name == "UTF-8" || name == "UTF8";
    }
    std::string prolog_;
    uint32_t line_ = 1, column_ = 0;
    uint8_t need_ = 0, lo_ = 0x80, hi_ = 0xBF;
    bool bad_ = false;
    uint8_t badByte_ = 0;
};

// The document's bytes, from a file descriptor (so that the path needs no conversion to the reader's
// encoding) or from memory, passed through a Utf8Watch.
class WatchedStream : public xercesc::BinInputStream {
public:
    WatchedStream(int fd, const char* data, size_t size, Utf8Watch& watch)
        : fd_(fd), data_(data), size_(size), watch_(watch) {}
    ~WatchedStream() override {
        if (fd_ >= 0) ::close(fd_);
    }
    XMLFilePos curPos() const override { return pos_; }
    XMLSize_t readBytes(XMLByte* const buf, const XMLSize_t max) override {
        size_t n = 0;
        if (fd_ < 0) {
            n = std::min<size_t>(max, size_ - size_t(pos_));
            std::memcpy(buf, data_ + pos_, n);
        } else {
            for (;;) {
                ssize_t r = ::read(fd_, buf, max);
                if (r < 0 && errno == EINTR) continue;
                n = r > 0 ? size_t(r) : 0;
                break;
            }
        }
        pos_ += XMLFilePos(n);
        watch_.Feed(buf, n);
        return XMLSize_t(n);
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    int fd_;
    const char* data_;
    size_t size_;
    Utf8Watch& watch_;
    XMLFilePos pos_ = 0;
};

class WatchedSource : public xercesc::InputSource {
public:
    WatchedSource(int fd, const char* data, size_t size) : fd_(fd), data_(data), size_(size) {}
    ~WatchedSource() override {
        if (fd_ >= 0) ::close(fd_);
    }
    xercesc::BinInputStream* makeStream() const override {
        // The reader asks once; the stream takes the descriptor over.
        auto* self = const_cast<WatchedSource*>(this);
        const int fd = fd_;
        self->fd_ = -1;
        return new WatchedStream(fd, data_, size_, self->watch_);
    }
    const Utf8Watch& Watch() const { return watch_; }

private:
    int fd_;
    const char* data_;
    size_t size_;
    Utf8Watch watch_;
};

const XMLByte kNoBytes[] = {0};

// Thrown by a handler to stop the XML reader at once, after it recorded the error.
struct StopReading {};

enum class FrameKind : uint8_t {
    Document,  // before the root
    Root,      // ex:iso_10303_28
    Skip,      // the header and everything in it
    Uos,       // instances
    Entity,    // an instance: attribute elements
    Reference, // an element with `ref`: empty
    Nil,       // xsi:nil="true": empty
    Choice,    // one entity or defined-type element (an entity or select value)
    Text,      // a value as text
    Aggregate, // member elements
};

// Where a finished value goes: a slot that never moves, or the member list of an aggregate being read; with
// `tag`, wrapped in a tagged value of that defined type (a select value).
struct Dest {
    SlotRef slot{nullptr, nullptr};
    int32_t builder = -1;
    const DefinedTypeDef* tag = nullptr;
};

struct Frame {
    FrameKind kind = FrameKind::Document;
    uint32_t line = 0, column = 0;
    Dest dest;
    const TypeDesc* declared = nullptr; // schema-owned: what references here must fit
    const TypeDesc* value = nullptr;    // the type of the content (text, aggregate, choice); lives as the schema
    uint32_t nextKey = 0;               // Entity: where its next attribute element is looked for first
    Instance* inst = nullptr;           // Entity
    uint32_t idIndex = UINT32_MAX;      // Entity: its id, UINT32_MAX when it has none
    size_t seenBase = 0;                // Entity: its attributes in seen_
    uint32_t children = 0;              // Choice; Text: 1 when a typed wrapper inside gave the value
    int32_t builder = -1;               // Aggregate
    bool topLevel = false;              // Entity: a child of uos
    const AttributeDef* attribute = nullptr; // the content of an attribute element: which attribute
};

// A member of an aggregate being read; references that are not resolved yet are kept as ForwardRef with the
// id's index in the word until the members get their final slots.
struct Item {
    Word word{};
    uint8_t code = code::Unset;
    const TypeDesc* declared = nullptr;
    const EntityDef* named = nullptr;
    uint32_t line = 0, column = 0;
};

struct Builder {
    std::vector<Item> items;
    // A list or array of plain values (numbers, texts, ...), whose members mean what they mean by their place:
    // a member that cannot be read leaves the whole aggregate unset rather than moving the others up one place
    // (a direction (1, ?, 0) must not become (1, 0)).
    bool positional = false;
    bool spoiled = false;
};

// A reference to an id not defined yet, in a slot that does not move.
struct Pending {
    SlotRef slot;
    uint32_t idIndex;
    const TypeDesc* declared;
    const EntityDef* named;
    uint32_t line, column;
    uint32_t source; // id index of the instance holding the reference
    Aggregate* aggr; // the aggregate the slot is a member of, null for an attribute
};

// A member code of an aggregate member that lenient reading removes once references are resolved.
constexpr uint8_t kRemovedMember = 31;
static_assert(kRemovedMember > code::ForwardRef && kRemovedMember != code::Unset);

// Ids "i<N>" with N below this are looked up in a table indexed by N (at most 16 MB); the bound is fixed so
// that an id is always found the same way.
constexpr uint64_t kDenseIdLimit = 1u << 22;

struct AttrKey {
    const ElementName* name;
    uint32_t slot;
    bool derived;
};

// An attribute's value as an element gave it (UTF-8), or none: made for every element, so it is a pointer and a
// length and nothing else.
class Given {
public:
    Given& operator=(std::string_view value) {
        data_ = value.data() ? value.data() : "";
        size_ = value.size();
        return *this;
    }
    explicit operator bool() const { return data_ != nullptr; }
    std::string_view operator*() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }

private:
    const char* data_ = nullptr;
    size_t size_; // set with data_
};

// The attributes of an element that the reader looks at, read once as the element starts: values as UTF-8,
// held until the next element starts.
struct ElementAttrs {
    Given id, ref, href;
    Given schemaName; // doc:express's
    bool nil = false;
};

// The scanner's handler first: its events, many per element, reach the reader without an adjustment of `this`.
class Reader : public ScanHandler, public xercesc::DefaultHandler {
public:
    Reader(Model& model, const XmlReadOptions& options, XmlError& err, const Utf8Watch& utf8)
        : model_(model), err_(err), utf8_(utf8), report_(options.lenient), namespaces_(options.namespaces) {
        attrKeys_.resize(model.Schema().Entities().size());
        xsiNamespace_ = Widen(kXsiNamespace);
        // Frames are made once: an element fills only what its kind reads (Push).
        stack_.reset(new Frame[kMaxElementDepth + 2]);
    }

    bool Failed() const { return failed_; }
    // The last place the reader reported, for errors that come without one.
    void Position(uint32_t& line, uint32_t& column) const {
        if (line == 0) line = std::max(line_, lastLine_);
        if (column == 0) column = line_ >= lastLine_ ? column_ : lastColumn_;
    }
    bool Ended() const { return ended_; }
    uint64_t InstanceCount() const { return instances_; }

    // After the parse: every reference must find its instance.
    bool Finish() {
        if (failed_) return false;
        if (!ended_) return Fail(lastLine_, lastColumn_, "the document ends before its root element is closed");
        if (uosCount_ == 0) return Fail(lastLine_, lastColumn_, "the document holds no uos element");
        // References to instances skipped for their name get one line per name, the rest are counted.
        std::map<std::string, uint64_t> unlisted;
        for (const Pending& p : pending_) {
            Instance* target = targets_[p.idIndex];
            currentSource_ = p.source;
            const char* done = p.aggr ? ": reference removed from its aggregate" : ": attribute left unset";
            std::string misfit;
            bool listed = true;
            const auto skipped = target ? skippedIds_.end() : skippedIds_.find(p.idIndex);
            if (skipped != skippedIds_.end()) {
                auto [count, first] = unlisted.try_emplace(*skipped->second, 0);
                listed = first;
                if (first) misfit = "'" + IdName(p.idIndex) + "' was skipped (<" + *skipped->second + ">)";
                else ++count->second;
            } else if (!target) {
                misfit = "no instance has the id '" + IdName(p.idIndex) + "'";
            } else if (!Fits(*p.declared, p.named, *target)) {
                misfit = RefMismatch(*p.declared, p.named, *target, p.idIndex);
            }
            if (listed && misfit.empty()) {
                Model::SetInstance(p.slot, *target);
                continue;
            }
            if (listed && !Misvalue(p.line, p.column, misfit, done)) return false;
            if (!p.aggr) {
                Model::SetUnset(p.slot);
                continue;
            }
            *p.slot.code = kRemovedMember;
            if (holed_.empty() || holed_.back() != p.aggr) holed_.push_back(p.aggr);
        }
        pending_.clear();
        currentSource_ = UINT32_MAX;
        for (const auto& [name, count] : unlisted)
            if (count)
                report_->Add(std::to_string(count) + " more references to skipped <" + name +
                             "> elements removed or left unset");
        for (Aggregate* a : holed_) { // an aggregate may be listed more than once: compacting twice is harmless
            uint8_t* codes = a->Codes();
            uint32_t kept = 0;
            for (uint32_t i = 0; i < a->size; ++i) {
                if (codes[i] == kRemovedMember) continue;
                a->Words()[kept] = a->Words()[i];
                codes[kept++] = codes[i];
            }
            for (uint32_t i = kept; i < a->size; ++i) codes[i] = code::Unset;
            a->size = kept;
        }
        holed_.clear();
        return true;
    }

    // ---- SAX2 events ------------------------------------------------------------------------------------

    void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }
    void endDocument() override { ended_ = !failed_; }

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const,
                      const Attributes& attrs) override {
        if (failed_) return;
        generalName_.clear();
        AppendUtf8(generalName_, reinterpret_cast<const char16_t*>(localname), View(localname).size());
        auto known = elementNames_.find(generalName_);
        const ElementName& name = known != elementNames_.end() ? known->second : NameOf(generalName_);
        Start(GeneralUri(uri), name, Read(attrs));
    }

    // An element of namespace `uri` (one text per namespace) named `name`.
    void Start(std::string_view uri, const ElementName& name, const ElementAttrs& a) {
        if (failed_) return;
        Where(line_, column_);
        if (depth_ > kMaxElementDepth) {
            Fail(line_, column_, "elements nest more than " + std::to_string(kMaxElementDepth) + " deep");
            return;
        }
        ns_ = NamespaceOf(uri);
        elementUri_ = uri;
        Frame& top = Top();
        switch (top.kind) {
        case FrameKind::Document:
            if ((ns_ != Ns::Common && ns_ != Ns::Document) || !name.root) {
                Fail(line_, column_, std::string("expected the root element ex:") + kRootElement + ", found <" +
                                         std::string(name.text) + "> in \"" + std::string(uri) + "\"");
                return;
            }
            Push(FrameKind::Root);
            return;
        case FrameKind::Root: return StartRootChild(uri, name, a);
        case FrameKind::Skip: Push(FrameKind::Skip); return;
        case FrameKind::Uos: return StartTopInstance(uri, name, a);
        case FrameKind::Entity: return StartAttribute(name, a);
        case FrameKind::Reference:
            return Misfit("a reference (ref) has no content, found <" + std::string(name.text) + ">");
        case FrameKind::Nil:
            return Misfit("an element with xsi:nil=\"true\" has no content, found <" + std::string(name.text) + ">");
        case FrameKind::Text:
            if (StartWrappedNumber(name, a)) return;
            return Expected("the text of " + TypeName(*top.value), name.text);
        case FrameKind::Choice: return StartChoice(name, a);
        case FrameKind::Aggregate: return StartMember(name, a);
        }
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        if (failed_) return;
        Where(lastLine_, lastColumn_);
        if (depth_ <= 1) return;
        // The frame stays where it is until the next element starts.
        const Frame& f = stack_[--depth_];
        switch (f.kind) {
        case FrameKind::Uos:
            currentSource_ = UINT32_MAX;
            return;
        case FrameKind::Entity:
            seen_.resize(f.seenBase);
            if (f.topLevel) currentSource_ = UINT32_MAX;
            if (f.declared) Model::SetInstance(Open(f.dest), *f.inst);
            return;
        case FrameKind::Choice:
            if (f.children == 0)
                Misvalue(lastLine_, lastColumn_, "expected an element holding a value of " + TypeName(*f.value),
                         ": value left out");
            return;
        case FrameKind::Text:
            EndText(f);
            if (Top().kind == FrameKind::Text) text_.clear(); // a wrapper's text is not its holder's
            return;
        case FrameKind::Aggregate: return EndAggregate(f);
        default: return;
        }
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (failed_) return;
        Frame& top = Top();
        if (top.kind == FrameKind::Text) {
            AppendUtf8(text_, reinterpret_cast<const char16_t*>(chars), length);
            return;
        }
        if (top.kind == FrameKind::Skip) return;
        for (XMLSize_t i = 0; i < length; ++i) {
            const XMLCh c = chars[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                std::string found;
                AppendUtf8(found, reinterpret_cast<const char16_t*>(chars + i), std::min<size_t>(length - i, 20));
                return TextOutsideValue(found);
            }
        }
    }

    // ---- Events of the fast scanner ----------------------------------------------------------------------

    // The reader's record of a name: what the schema and the envelope make of it, found once.
    const ElementName& NameOf(std::string_view text) override {
        auto [it, added] = elementNames_.try_emplace(std::string(text));
        ElementName& n = it->second;
        if (!added) return n;
        n.text = it->first;
        const SchemaDef& schema = model_.Schema();
        n.entity = schema.FindEntity(text);
        n.type = schema.FindType(text);
        n.valueType = n.type;
        const std::string_view suffix(kWrapperSuffix);
        if (!n.valueType && text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix)
            n.valueType = schema.FindType(text.substr(0, text.size() - suffix.size()));
        for (uint8_t primitive : {sdaiINTEGER, sdaiREAL, sdaiSTRING, sdaiBOOLEAN, sdaiLOGICAL, sdaiBINARY})
            if (text == WrapperFor(primitive)) n.baseWrapper = WrapperFor(primitive);
        n.numberWrapper = IsNumberWrapper(text);
        n.integerWrapper = text == kIntegerWrapper;
        n.root = text == kRootElement;
        n.header = text == kHeaderElement;
        n.uos = text == kUosElement;
        n.express = text == kExpressElement;
        n.nestedAggregate = text == kNestedAggregateElement;
        return n;
    }

    [[gnu::flatten]] bool StartElement(std::string_view uri, const ElementName& name, const ScanAttribute* attrs,
                      size_t count) override {
        if (failed_) return false;
        Start(uri, name, Read(attrs, count));
        return !failed_;
    }
    bool EndElement() override {
        // A reference's or an unset value's element ends with nothing to do: it keeps out of the frame ends'
        // whole work.
        if (!failed_ && depth_ > 1) {
            const FrameKind kind = Top().kind;
            if (kind == FrameKind::Reference || kind == FrameKind::Nil) {
                Where(lastLine_, lastColumn_);
                --depth_;
                return true;
            }
        }
        return EndFrame();
    }
    [[gnu::flatten]] bool EndFrame() {
        endElement(nullptr, nullptr, nullptr);
        return !failed_;
    }
    bool Text(std::string_view utf8) override {
        if (failed_) return false;
        Frame& top = Top();
        if (top.kind == FrameKind::Text) {
            text_.append(utf8);
            return true;
        }
        if (top.kind == FrameKind::Skip) return true;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const char c = utf8[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                TextOutsideValue(std::string(utf8.substr(i, 20)));
                break;
            }
        }
        return !failed_;
    }
    bool Stopped() const override { return failed_; }

    void fatalError(const SAXParseException& e) override { ParseError(e); }
    void error(const SAXParseException& e) override { ParseError(e); }
    void warning(const SAXParseException&) override {}

    // External entities are never fetched: the first one fails the document.
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        if (!failed_) {
            uint32_t l = 0, c = 0;
            Where(l, c);
            Fail(l, c, "the external entity \"" + Narrow(systemId) + "\" is refused");
        }
        return new xercesc::MemBufInputSource(kNoBytes, 0, "", false);
    }

    // An internal entity may hold at most kMaxEntityValueChars characters: with the cap on references, that
    // bounds what the document's entities expand to whatever the file's size. A longer one stops the read at
    // its declaration, before anything expands it (the XML reader would otherwise go on through the DTD).
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
        const size_t length = View(value).size();
        if (failed_ || length <= kMaxEntityValueChars) return;
        uint32_t l = 0, c = 0;
        Where(l, c);
        Fail(l, c, "the entity '" + Narrow(name) + "' holds " + std::to_string(length) + " characters, more than the " +
                       std::to_string(kMaxEntityValueChars) + " an entity may hold");
        throw StopReading{};
    }

    // An attribute default of the DTD is copied into every element of its name that lacks the attribute, as an
    // entity is at every reference, but without counting against the cap on references: it is held to the same
    // bound as an internal entity's text, so that what the defaults add stays within a fixed amount per element.
    void attributeDecl(const XMLCh* const elementName, const XMLCh* const attributeName, const XMLCh* const,
                       const XMLCh* const, const XMLCh* const value) override {
        const size_t length = value ? View(value).size() : 0;
        if (failed_ || length <= kMaxEntityValueChars) return;
        uint32_t l = 0, c = 0;
        Where(l, c);
        Fail(l, c, "the default of the attribute '" + Narrow(attributeName) + "' of '" + Narrow(elementName) +
                       "' holds " + std::to_string(length) + " characters, more than the " +
                       std::to_string(kMaxEntityValueChars) + " an entity may hold");
        throw StopReading{};
    }

private:
    // ---- Errors ------------------------------------------------------------------------------------------

    void Where(uint32_t& line, uint32_t& column) const {
        if (!locator_) return;
        line = uint32_t(std::min<XMLFileLoc>(locator_->getLineNumber(), UINT32_MAX));
        column = uint32_t(std::min<XMLFileLoc>(locator_->getColumnNumber(), UINT32_MAX));
    }

    bool Fail(uint32_t line, uint32_t column, std::string detail) {
        if (failed_) return false;
        failed_ = true;
        err_.code = edmiE_XML_SYNTAX;
        err_.line = std::max<uint32_t>(line, 1);
        err_.column = std::max<uint32_t>(column, 1);
        err_.detail = std::move(detail);
        if (currentSource_ != UINT32_MAX) err_.instance = IdName(currentSource_);
        return false;
    }

    // Text that is not white space where elements are expected.
    void TextOutsideValue(const std::string& found) {
        Where(line_, column_);
        Misvalue(line_, column_, "expected an element, found the text \"" + found + "\"", ": text skipped");
    }

    void Expected(const std::string& what, std::string_view found) {
        std::string where;
        // An element of another namespace looks like the one expected: the namespace tells them apart.
        if (ns_ == Ns::Other)
            where = !elementUri_.empty() ? " in the namespace \"" + std::string(elementUri_) + "\"" : " in no namespace";
        Misfit("expected " + what + ", found <" + std::string(found) + ">" + where);
    }

    // " for ATTRIBUTE": the attribute whose value the text frame `f` holds (the nearest open one for a member).
    std::string OfAttribute(const Frame& f) const {
        const AttributeDef* a = f.attribute;
        for (size_t i = depth_; !a && i-- > 0 && stack_[i].kind != FrameKind::Entity;) a = stack_[i].attribute;
        return a ? " for " + a->name : std::string();
    }

    void ParseError(const SAXParseException& e) {
        if (failed_) return;
        uint32_t line = 0, column = 0;
        uint8_t byte = 0;
        if (utf8_.Found(line, column, byte)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", unsigned(byte));
            Fail(line, column, std::string("not well-formed XML: the byte ") + hex + " is not UTF-8");
            return;
        }
        Fail(uint32_t(std::min<XMLFileLoc>(e.getLineNumber(), UINT32_MAX)),
             uint32_t(std::min<XMLFileLoc>(e.getColumnNumber(), UINT32_MAX)),
             "not well-formed XML: " + Narrow(e.getMessage()));
    }

    // A part of the document that does not map onto the schema. A strict read fails; a lenient one reports
    // it and skips the element being started, with everything in it.
    void Misfit(std::string detail) {
        if (!report_) {
            Fail(line_, column_, std::move(detail));
            return;
        }
        Note(line_, column_, detail + ": element skipped" + SpoilListAtTop());
        Push(FrameKind::Skip);
    }
    // A member of a list of plain values is being skipped: the list goes with it (see Builder::positional).
    // Answers the words that say so on the report line, or nothing.
    std::string SpoilListAtTop() {
        const Frame& top = Top();
        if (top.kind != FrameKind::Aggregate || !SpoilList(top.builder)) return std::string();
        return kListLeftUnset;
    }
    // Marks the aggregate being built as spoiled when its members are positional; answers whether it is.
    bool SpoilList(int32_t builder) {
        if (builder < 0) return false;
        Builder& b = builders_[size_t(builder)];
        if (b.positional) b.spoiled = true;
        return b.positional;
    }
    static constexpr const char* kListLeftUnset = ", and the list it is a member of left unset";
    // The same for an element that a file has many of, most often an entity or attribute of a later edition of
    // the schema: a lenient read names each `key` once.
    void MisfitOnce(const std::string& key, std::string detail) {
        if (!report_) {
            Fail(line_, column_, std::move(detail));
            return;
        }
        const std::string spoiled = SpoilListAtTop();
        if (namedOnce_.insert(key).second)
            Note(line_, column_, detail + ": element skipped, here and wherever it comes again" + spoiled);
        Push(FrameKind::Skip);
    }
    // An element named after nothing of the schema, where an instance or value is expected. Its id is kept: the
    // references to it are then told apart from references to ids that no element has.
    void SkipUnknown(const ElementName& name, const ElementAttrs& a, const std::string& expected) {
        const std::string n(name.text);
        if (report_ && a.id && !a.ref) skippedIds_.try_emplace(IdIndex(*a.id), &*skippedNames_.insert(n).first);
        MisfitOnce("<" + n + ">", "expected " + expected + ", found <" + n + ">");
    }
    // A value that does not fit, found at its end: a strict read fails; a lenient one reports it and leaves
    // the value out. Answers whether the read goes on.
    bool Misvalue(uint32_t line, uint32_t column, const std::string& detail, const char* done) {
        if (!report_) return Fail(line, column, detail);
        Note(line, column, detail + done);
        return true;
    }
    void Note(uint32_t line, uint32_t column, const std::string& what) {
        std::string s = "line " + std::to_string(line) + ", column " + std::to_string(column);
        if (currentSource_ != UINT32_MAX) s += " (" + IdName(currentSource_) + ")";
        report_->Add(s + ": " + what);
    }

    std::string RefMismatch(const TypeDesc& declared, const EntityDef* named, const Instance& target, uint32_t idx) {
        if (named && !target.Entity().IsKindOf(*named))
            return "'" + IdName(idx) + "' is " + target.Entity().name + ", not " + named->name;
        return "'" + IdName(idx) + "' is " + target.Entity().name + ", not " + TypeName(declared);
    }

    static bool Fits(const TypeDesc& declared, const EntityDef* named, const Instance& target) {
        return (!named || target.Entity().IsKindOf(*named)) && Accepts(declared, target.Entity());
    }

    // ---- Frames ------------------------------------------------------------------------------------------

    // A frame of `kind` on the stack, with what every kind reads set; the caller sets what its kind reads besides.
    Frame& Push(FrameKind kind) {
        Frame& f = stack_[depth_++];
        f.kind = kind;
        f.line = line_;
        f.column = column_;
        f.children = 0;
        f.attribute = nullptr;
        return f;
    }
    Frame& Top() { return stack_[depth_ - 1]; }

    // The slot a finished value is written to: the destination's slot, or a new member of its aggregate.
    SlotRef Open(const Dest& d) {
        SlotRef s = d.slot;
        if (d.builder >= 0) {
            Item& it = builders_[size_t(d.builder)].items.emplace_back();
            it.line = line_;
            it.column = column_;
            s = SlotRef{&it.word, &it.code};
        }
        if (d.tag) {
            TaggedValue* tv = model_.NewTagged(s, *d.tag);
            s = SlotRef{&tv->value, &tv->code};
        }
        return s;
    }

    int32_t AcquireBuilder() {
        if (activeBuilders_ == builders_.size()) builders_.emplace_back();
        builders_[activeBuilders_].items.clear();
        builders_[activeBuilders_].positional = false;
        builders_[activeBuilders_].spoiled = false;
        return int32_t(activeBuilders_++);
    }

    // From the fast scanner: names and values as it has them.
    ElementAttrs Read(const ScanAttribute* attrs, size_t count) const {
        ElementAttrs a;
        for (const ScanAttribute* at = attrs; at != attrs + count; ++at) {
            const std::string_view name = at->local;
            if (at->uri.empty()) {
                if (Is(name, "id")) a.id = at->value;
                else if (Is(name, "ref")) a.ref = at->value;
                else if (Is(name, "href")) a.href = at->value;
                else if (name == kSchemaNameAttribute) a.schemaName = at->value;
            } else if (Is(name, "nil") && IsXsi(at->uri)) {
                a.nil = Is(at->value, "true") || Is(at->value, "1");
            }
        }
        return a;
    }
    // From the general XML reader: the values looked at are made UTF-8.
    ElementAttrs Read(const Attributes& attrs) {
        ElementAttrs a;
        for (XMLSize_t i = 0, n = attrs.getLength(); i < n; ++i) {
            const XMLCh* uri = attrs.getURI(i);
            const XMLCh* name = attrs.getLocalName(i);
            Given* to = nullptr;
            std::string* text = nullptr;
            if (!uri || !*uri) {
                if (Is(name, u"id")) to = &a.id, text = &attrTexts_[0];
                else if (Is(name, u"ref")) to = &a.ref, text = &attrTexts_[1];
                else if (Is(name, u"href")) to = &a.href, text = &attrTexts_[2];
                else if (EqualsAscii(View(name), kSchemaNameAttribute)) to = &a.schemaName, text = &attrTexts_[3];
            } else if (IsXsi(uri) && Is(name, u"nil")) {
                const XMLCh* v = attrs.getValue(i);
                a.nil = Is(v, u"true") || Is(v, u"1");
            }
            if (!to) continue;
            *text = Narrow(attrs.getValue(i));
            *to = *text;
        }
        return a;
    }
    // A name or value compared with a short text of known length.
    template <size_t N>
    static bool Is(std::string_view s, const char (&text)[N]) {
        return s.size() == N - 1 && std::memcmp(s.data(), text, N - 1) == 0;
    }
    static bool Is(const XMLCh* s, const char16_t* text) {
        while (*text && *s == *text) ++s, ++text;
        return *s == *text;
    }
    // The XML readers hand out one pointer per namespace: the text is compared once per pointer.
    bool IsXsi(const XMLCh* uri) const {
        if (uri == xsiUri_) return true;
        if (View(uri) != xsiNamespace_) return false;
        xsiUri_ = uri;
        return true;
    }
    bool IsXsi(std::string_view uri) const {
        if (uri.data() == xsiText_) return true;
        if (uri != kXsiNamespace) return false;
        xsiText_ = uri.data();
        return true;
    }

    // The index of an id, made on first sight (a definition or a reference). Ids "i<N>", which writers
    // give out densely, are found by their number; other ids by their text.
    uint32_t IdIndex(std::string_view value) {
        uint64_t n = 0;
        const size_t size = value.size();
        if (size >= 2 && size <= 11 && value[0] == 'i' && value[1] >= '1' && value[1] <= '9') {
            for (size_t i = 1; i < size; ++i) {
                const unsigned digit = unsigned(uint8_t(value[i])) - '0';
                if (digit > 9) {
                    n = 0;
                    break;
                }
                n = n * 10 + digit;
            }
            if (n > UINT32_MAX) n = 0;
        }
        if (n && n < kDenseIdLimit) {
            if (n >= byNumber_.size()) byNumber_.resize(size_t(std::max<uint64_t>(n + 1, byNumber_.size() * 2)), 0);
            uint32_t& slot = byNumber_[size_t(n)];
            if (!slot) {
                slot = uint32_t(targets_.size()) + 1;
                targets_.push_back(nullptr);
                idNames_.push_back(nullptr);
                idNumbers_.push_back(uint32_t(n));
            }
            return slot - 1;
        }
        key_.assign(value);
        auto [it, added] = ids_.try_emplace(key_, uint32_t(targets_.size()));
        if (added) {
            targets_.push_back(nullptr);
            idNames_.push_back(&it->first);
            idNumbers_.push_back(uint32_t(n));
        }
        return it->second;
    }

    std::string IdName(uint32_t idx) const {
        return idNames_[idx] ? *idNames_[idx] : "i" + std::to_string(idNumbers_[idx]);
    }

    // The general reader's namespace of an element as one text per namespace (its pointers stand for one
    // namespace each, so the text is made once per pointer).
    std::string_view GeneralUri(const XMLCh* uri) {
        if (uri != generalUri_ || !generalUriText_) {
            std::string text;
            if (uri) AppendUtf8(text, reinterpret_cast<const char16_t*>(uri), View(uri).size());
            generalUri_ = uri;
            generalUriText_ = &*generalUris_.insert(std::move(text)).first;
        }
        return *generalUriText_;
    }

    // Which namespace an element is in. The readers hand out one text per namespace, so the texts are compared
    // once per text.
    // Document: the draft's document namespace, which holds the root and what the root holds besides the
    // header and the uos.
    enum class Ns : uint8_t { Other, Uos, Common, Document };
    Ns NamespaceOf(std::string_view uri) {
        if (uri.data() == lastUos_ && lastUos_) return Ns::Uos;
        if (uri.data() == lastCommon_ && lastCommon_) return Ns::Common;
        if (!uosNamespace_.empty() && uri == uosNamespace_) {
            lastUos_ = uri.data();
            return Ns::Uos;
        }
        if (uri == kEarlyDocumentNamespace) return Ns::Document;
        if (uri == kCommonNamespace || uri == kEarlyCommonNamespace ||
            uri.substr(0, std::char_traits<char>::length(kPart28NamespacePrefix)) == kPart28NamespacePrefix) {
            lastCommon_ = uri.data();
            return Ns::Common;
        }
        return Ns::Other;
    }

    // The attribute elements an entity's instances hold, named as the reader's names.
    const std::vector<AttrKey>& KeysOf(const EntityDef& e) {
        std::vector<AttrKey>& keys = attrKeys_[e.index];
        if (keys.empty() && !e.stepAttributes.empty()) {
            for (size_t i = 0; i < e.stepAttributes.size(); ++i)
                keys.push_back(AttrKey{&NameOf(e.stepAttributes[i]->name), uint32_t(i), bool(e.stepDerived[i])});
        }
        return keys;
    }

    // ---- Envelope and instances --------------------------------------------------------------------------

    bool AcceptedNamespace(std::string_view ns) const {
        bool accepted = namespaces_.empty();
        for (const std::string& n : namespaces_) accepted = accepted || n == ns;
        return accepted;
    }

    // A child of the root: the header, a uos, or in the draft's document form doc:express (checked) and
    // doc:schema_population, which carry nothing for the model.
    void StartRootChild(std::string_view ns, const ElementName& name, const ElementAttrs& a) {
        if ((ns_ == Ns::Common || ns_ == Ns::Document) && name.header) {
            Push(FrameKind::Skip);
            return;
        }
        if (name.uos) return StartUos(ns);
        if (ns_ != Ns::Document) return Expected("ex:iso_10303_28_header or uos", name.text);
        if (name.express && !CheckSchemaName(a)) return;
        Push(FrameKind::Skip);
    }

    // doc:express names the schema of the data. Modelling programs write documents of the ifcXML 2x2 namespace
    // whose data is of IFC 2x3: a strict read refuses them, a lenient one says so once and then skips, element
    // by element, what this schema lacks. False when the read stops.
    bool CheckSchemaName(const ElementAttrs& a) {
        const std::string named(*a.schemaName);
        const std::string& own = model_.Schema().name;
        if (named.empty() || SameSchemaName(named, own)) return true;
        const std::string what =
            "the document's data is of the schema " + named.substr(0, 40) + " (doc:express), not " + own;
        if (!report_) return Fail(line_, column_, what);
        Note(line_, column_, what + ": read as " + own + ", skipping what it lacks");
        return true;
    }
    // "IFC2X2" and "ifc2x2_final" name IFC2X2_FINAL: a name is the schema's when it is the same up to case, or
    // the schema's up to an edition suffix ("_FINAL").
    static bool SameSchemaName(std::string_view named, std::string_view own) {
        if (named.size() > own.size()) return false;
        for (size_t i = 0; i < named.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(named[i])) != std::toupper(static_cast<unsigned char>(own[i])))
                return false;
        return named.size() == own.size() || own[named.size()] == '_';
    }

    void StartUos(std::string_view ns) {
        if (ns_ == Ns::Common || ns_ == Ns::Document) { // the envelope's uos: its first instance gives the namespace
            uosNamespace_.clear();
            adoptUos_ = true;
            lastUos_ = nullptr;
            ++uosCount_;
            Push(FrameKind::Uos);
            return;
        }
        adoptUos_ = false;
        if (!AcceptedNamespace(ns)) {
            Fail(line_, column_,
                 "expected a uos in the namespace " + namespaces_.front() + ", found one in \"" + std::string(ns) + "\"");
            return;
        }
        uosNamespace_.assign(ns);
        lastUos_ = nullptr;
        ++uosCount_;
        Push(FrameKind::Uos);
    }

    void StartTopInstance(std::string_view ns, const ElementName& name, const ElementAttrs& a) {
        if (adoptUos_ && ns_ == Ns::Other && AcceptedNamespace(ns)) {
            uosNamespace_.assign(ns);
            adoptUos_ = false;
            ns_ = Ns::Uos;
        }
        const EntityDef* e = ns_ == Ns::Uos ? name.entity : nullptr;
        if (!e) {
            const std::string expected = "an instance (an element named after an entity of " + model_.Schema().name + ")";
            if (ns_ == Ns::Uos) return SkipUnknown(name, a, expected);
            return Expected(expected, name.text);
        }
        if (a.ref) return Misfit("an instance of the uos is written whole, not as a reference (ref)");
        StartInstance(*e, a, nullptr, Dest{}, true);
    }

    void StartInstance(const EntityDef& e, const ElementAttrs& a, const TypeDesc* declared, const Dest& dest,
                       bool top) {
        if (e.isAbstract) return Misfit(e.name + " is abstract and has no instances of its own");
        uint32_t idx = UINT32_MAX;
        uint32_t stepId = 0;
        if (a.id) {
            idx = IdIndex(*a.id);
            if (targets_[idx]) return Misfit("the id '" + IdName(idx) + "' is defined twice");
            // "i<N>" keeps N as the instance's STEP id when no other instance has it.
            const uint32_t n = idNumbers_[idx];
            if (n && !model_.FindByStepId(n)) stepId = n;
        }
        Instance* inst = model_.CreateInstance(e, stepId);
        ++instances_;
        if (idx != UINT32_MAX) targets_[idx] = inst;
        if (top) currentSource_ = idx;
        Frame& f = Push(FrameKind::Entity);
        f.inst = inst;
        f.idIndex = idx;
        f.declared = declared;
        f.dest = dest;
        f.topLevel = top;
        f.nextKey = 0;
        f.seenBase = seen_.size();
        seen_.resize(seen_.size() + inst->AttrCount(), 0);
    }

    void StartAttribute(const ElementName& name, const ElementAttrs& a) {
        Frame& owner = Top();
        const EntityDef& e = owner.inst->Entity();
        const AttrKey* key = nullptr;
        if (ns_ == Ns::Uos) {
            // Attribute elements come in the order of the attributes, most often: the one after the last is
            // looked at first.
            const std::vector<AttrKey>& keys = KeysOf(e);
            if (owner.nextKey < keys.size() && keys[owner.nextKey].name == &name) key = &keys[owner.nextKey];
            for (size_t i = 0; !key && i < keys.size(); ++i)
                if (keys[i].name == &name) key = &keys[i];
            if (key) owner.nextKey = key->slot + 1;
        }
        if (!key) {
            const std::string n(name.text);
            const AttributeDef* other = ns_ == Ns::Uos ? e.FindAttribute(n) : nullptr;
            if (other && other->kind != AttrKind::Explicit)
                return MisfitOnce(e.name + "." + other->name,
                                  e.name + "." + other->name + " is " +
                                      (other->kind == AttrKind::Derived ? "derived" : "inverse") +
                                      " and is not written");
            // Most often an attribute that a later edition of the schema added.
            if (ns_ == Ns::Uos)
                return MisfitOnce(e.name + "." + n, "expected an attribute of " + e.name + ", found <" + n + ">");
            return Expected("an attribute of " + e.name, name.text);
        }
        if (key->derived)
            return Misfit(e.name + "." + e.stepAttributes[key->slot]->name + " is derived and is not written");
        uint8_t& seen = seen_[owner.seenBase + key->slot];
        if (seen) return Misfit(e.name + "." + e.stepAttributes[key->slot]->name + " is given twice");
        seen = 1;
        const TypeDesc& t = e.stepAttributes[key->slot]->type;
        Dest d;
        d.slot = owner.inst->Slot(key->slot);
        if (a.nil) return void(Push(FrameKind::Nil)); // the slot stays unset
        StartContent(&t, t, d, e.stepAttributes[key->slot]);
    }

    // The content of an element holding one value of type `t` (which lives as long as the schema), the value of
    // `attribute` when it is an attribute's.
    void StartContent(const TypeDesc* declared, const TypeDesc& t, const Dest& d,
                      const AttributeDef* attribute = nullptr) {
        FrameKind kind;
        switch (t.primitive) {
        case sdaiAGGR: kind = FrameKind::Aggregate; break;
        case sdaiINSTANCE:
        case sdaiADB: kind = FrameKind::Choice; break;
        default:
            kind = FrameKind::Text;
            text_.clear();
            break;
        }
        if (kind == FrameKind::Aggregate && !t.element) {
            Fail(line_, column_, "the schema gives no member type for " + TypeName(t));
            return;
        }
        const int32_t builder = kind == FrameKind::Aggregate ? AcquireBuilder() : -1;
        if (builder >= 0)
            builders_[size_t(builder)].positional =
                (t.aggregate == AggrKind::List || t.aggregate == AggrKind::Array) &&
                t.element->primitive != sdaiINSTANCE && t.element->primitive != sdaiADB;
        Frame& f = Push(kind);
        f.declared = declared;
        f.value = &t;
        f.dest = d;
        f.builder = builder;
        f.attribute = attribute;
    }

    // An element named after an entity where an instance is expected: a reference, an unset member, or an
    // instance written inline.
    void StartEntityElement(const EntityDef& e, const ElementAttrs& a, const TypeDesc* declared, const Dest& d,
                            bool optionalMember) {
        if (!Accepts(*declared, e)) return Misfit(e.name + " is not " + TypeName(*declared));
        if (a.href && !a.ref)
            return Misfit("a reference into another document (href=\"" + std::string(*a.href) + "\") is not read");
        if (a.ref) {
            const uint32_t idx = IdIndex(*a.ref);
            if (Instance* target = targets_[idx]) {
                if (!Fits(*declared, &e, *target)) return Misfit(RefMismatch(*declared, &e, *target, idx));
                Model::SetInstance(Open(d), *target);
            } else if (d.builder >= 0) {
                SlotRef s = Open(d);
                *s.code = code::ForwardRef;
                s.word->bits = idx;
                Item& it = builders_[size_t(d.builder)].items.back();
                it.declared = declared;
                it.named = &e;
            } else {
                pending_.push_back(Pending{d.slot, idx, declared, &e, line_, column_, currentSource_, nullptr});
            }
            Push(FrameKind::Reference);
            return;
        }
        if (a.nil) return StartNilMember(d, optionalMember);
        StartInstance(e, a, declared, d, false);
    }

    void StartNilMember(const Dest& d, bool optionalMember) {
        if (d.builder < 0 || !optionalMember)
            return Misfit("xsi:nil=\"true\" without a ref where a value is required");
        Open(Dest{SlotRef{nullptr, nullptr}, d.builder, nullptr}); // an unset member
        Push(FrameKind::Nil);
    }

    // A value of a defined type named by its element, in a select.
    void StartTyped(const DefinedTypeDef& dt, const ElementAttrs& a, Dest d, bool optionalMember) {
        if (a.nil) return StartNilMember(d, optionalMember);
        d.tag = &dt;
        if (dt.kind == DefinedTypeKind::Enumeration) {
            auto [it, added] = enumerations_.try_emplace(&dt);
            TypeDesc& en = it->second;
            if (added) {
                en.primitive = sdaiENUMERATION;
                en.definedType = &dt;
            }
            StartContent(nullptr, en, d);
        } else {
            StartContent(&dt.underlying, dt.underlying, d);
        }
    }

    void StartChoice(const ElementName& name, const ElementAttrs& a) {
        Frame& f = Top();
        if (f.children++ > 0) return Expected("the end of " + TypeName(*f.value) + " (one value only)", name.text);
        StartValueElement(name, a, *f.declared, f.dest, false);
    }

    // One element that holds a value of `t` (an entity or a select) for `d`. A number named by a type the select
    // does not have (<IfcReal> or <IfcLengthMeasure> where a trimming takes an IfcParameterValue) is read as the
    // select's number type when it has just one.
    void StartValueElement(const ElementName& name, const ElementAttrs& a, const TypeDesc& t, const Dest& d,
                           bool optionalMember) {
        if (ns_ == Ns::Uos || ns_ == Ns::Common) {
            if (const EntityDef* e = ns_ == Ns::Uos ? name.entity : nullptr)
                return StartEntityElement(*e, a, &t, d, optionalMember);
            if (t.primitive == sdaiADB) {
                const DefinedTypeDef* sel = t.Select();
                if (const DefinedTypeDef* dt = name.valueType) {
                    if (dt->kind == DefinedTypeKind::Select || (sel && !sel->SelectAcceptsType(*dt))) {
                        const DefinedTypeDef* number = sel && IsNumberType(*dt) ? OnlyNumberType(*sel) : nullptr;
                        if (!number) return Misfit(dt->name + " is not a type of " + TypeName(t));
                        dt = number;
                    }
                    return StartTyped(*dt, a, d, optionalMember);
                }
            }
            if (ns_ == Ns::Uos && !name.valueType)
                return SkipUnknown(name, a, "an element holding a value of " + TypeName(t));
        }
        Expected("an element holding a value of " + TypeName(t), name.text);
    }

    static const DefinedTypeDef* OnlyNumberType(const DefinedTypeDef& select) {
        const DefinedTypeDef* found = nullptr;
        for (const DefinedTypeDef* alternative : select.selectTypes) {
            if (!IsNumberType(*alternative)) continue;
            if (found) return nullptr;
            found = alternative;
        }
        return found;
    }

    // An element named after a number type (<IfcPositiveLengthMeasure>, <IfcReal-wrapper>, ex:double-wrapper)
    // wrapping the value of an attribute or member that is a number: its text is the value. False when the element
    // is not such a wrapper here.
    bool StartWrappedNumber(const ElementName& name, const ElementAttrs& a) {
        Frame& top = Top();
        if (!IsNumber(top.value->primitive) || top.children || !TrimXmlSpace(text_).empty()) return false;
        if (!IsNumberElement(name)) return false;
        if (a.nil) return false;
        top.children = 1;
        StartContent(top.declared, *top.value, top.dest);
        return true;
    }

    // In the envelope's or the schema's namespace: a base-type number wrapper, or an element named after a number
    // type or its wrapper.
    bool IsNumberElement(const ElementName& name) const {
        if (ns_ != Ns::Common && ns_ != Ns::Uos) return false;
        if (name.numberWrapper) return true;
        return name.valueType && IsNumberType(*name.valueType);
    }

    void StartMember(const ElementName& name, const ElementAttrs& a) {
        Frame& f = Top();
        const TypeDesc& e = *f.value->element;
        const bool optional = f.value->optionalMembers;
        const Dest d{SlotRef{nullptr, nullptr}, f.builder, nullptr};
        // Base-type wrappers, in the envelope's namespace or (later style) the schema's; a member of a simple
        // defined type may come in the wrapper of its base type.
        const bool simple = !e.definedType || e.definedType->kind == DefinedTypeKind::Simple;
        if ((ns_ == Ns::Common || ns_ == Ns::Uos) && simple) {
            const char* wrapper = WrapperFor(e.primitive);
            const bool nested = e.primitive == sdaiAGGR && !e.definedType && name.nestedAggregate;
            const bool draftInteger = e.primitive == sdaiINTEGER && name.integerWrapper;
            // A number member may come in any number's wrapper, of a base type or a defined one.
            const bool number = IsNumber(e.primitive) && IsNumberElement(name);
            if (nested || draftInteger || number || (wrapper && name.baseWrapper == wrapper)) {
                if (a.nil) return StartNilMember(d, optional);
                return StartContent(&e, e, d);
            }
        }
        if (ns_ == Ns::Uos) {
            if (e.primitive == sdaiINSTANCE || e.primitive == sdaiADB)
                return StartValueElement(name, a, e, d, optional);
            if (e.definedType) {
                if (name.valueType == e.definedType) {
                    if (a.nil) return StartNilMember(d, optional);
                    return StartContent(&e, e, d);
                }
            }
        }
        std::string want;
        if (e.definedType) want = e.definedType->name;
        else if (e.entity) want = e.entity->name;
        else if (e.primitive == sdaiAGGR) want = std::string("ex:") + kNestedAggregateElement;
        else if (const char* w = WrapperFor(e.primitive)) want = std::string("ex:") + w;
        else want = TypeName(e);
        Expected("a member " + want + " of " + TypeName(*f.value), name.text);
    }

    // ---- Values ------------------------------------------------------------------------------------------

    void EndText(const Frame& f) {
        const TypeDesc& t = *f.value;
        Word w{};
        uint8_t c = code::Unset;
        const std::string_view trimmed = TrimXmlSpace(text_);
        if (f.children) { // a typed wrapper inside gave the value; only white space may stand beside it
            if (!trimmed.empty())
                Misvalue(lastLine_, lastColumn_, "expected the end of " + TypeName(t) + ", found the text \"" +
                         std::string(trimmed.substr(0, 20)) + "\"", ": text skipped");
            return;
        }
        auto bad = [&](const std::string& what) {
            std::string shown(trimmed.substr(0, 40));
            const bool spoiled = report_ && SpoilList(f.dest.builder);
            const std::string done = spoiled ? std::string(": value left out") + kListLeftUnset : ": value left out";
            Misvalue(f.line, f.column, "expected " + what + ", found \"" + shown + "\"", done.c_str());
        };
        switch (t.primitive) {
        case sdaiINTEGER: {
            int64_t v;
            if (!ParseXmlLong(trimmed, v)) return bad("an integer (" + TypeName(t) + ")");
            if (v < INT32_MIN || v > INT32_MAX) return bad("an integer of 32 bits");
            w.integer = int32_t(v);
            c = code::Integer;
            break;
        }
        case sdaiREAL:
        case sdaiREAL8: {
            double v;
            if (!ParseXmlDouble(trimmed, v)) return bad("a real number (" + TypeName(t) + ")");
            // NaN and INF are numbers to XML, not to the model: no measure of a building is one, and what
            // reads the model would carry them into every file written from it.
            if (!std::isfinite(v)) return bad("a finite number (" + TypeName(t) + ")" + OfAttribute(f));
            w.real = v;
            c = code::Real;
            break;
        }
        case sdaiBOOLEAN:
            if (trimmed == "true" || trimmed == "1") w.bits = 2;
            else if (trimmed == "false" || trimmed == "0") w.bits = 0;
            else return bad("true or false");
            c = code::Boolean;
            break;
        case sdaiLOGICAL:
            if (trimmed == "true" || trimmed == "1") w.bits = 2;
            else if (trimmed == "false" || trimmed == "0") w.bits = 0;
            else if (trimmed == "unknown") w.bits = 1;
            else return bad("true, false or unknown");
            c = code::Logical;
            break;
        case sdaiSTRING:
            w.text = model_.CopyText(text_);
            c = code::String;
            break;
        case sdaiBINARY:
            if (!IsHex(trimmed)) return bad("a binary (hexadecimal digits after a digit 0 to 3)");
            w.text = model_.CopyText(trimmed);
            c = code::Binary;
            break;
        case sdaiENUMERATION: {
            const DefinedTypeDef* en = t.Enumeration();
            const int32_t i = en ? LiteralOf(*en, trimmed) : -1;
            if (i < 0) return bad("a literal of " + TypeName(t));
            w.text = en->literals[size_t(i)].c_str();
            c = code::Enumeration;
            break;
        }
        default:
            Fail(f.line, f.column, "the schema gives " + TypeName(t) + " no text form");
            return;
        }
        SlotRef s = Open(f.dest);
        *s.word = w;
        *s.code = c;
    }

    // The index of an enumeration's literal written in any case: the text found last for the same enumeration is
    // compared first (a document repeats its literals), then the schema's table.
    int32_t LiteralOf(const DefinedTypeDef& enumeration, std::string_view text) {
        FoundLiteral& last = lastLiterals_[&enumeration];
        if (last.index >= 0 && text == last.text) return last.index;
        const int32_t i = enumeration.LiteralIndex(text);
        if (i >= 0) last = FoundLiteral{std::string(text), i};
        return i;
    }

    void EndAggregate(const Frame& f) {
        Builder& b = builders_[size_t(f.builder)];
        if (b.spoiled) { // left unset; an aggregate that is itself a member counts as a member not read
            b.items.clear();
            --activeBuilders_;
            SpoilList(f.dest.builder);
            return;
        }
        const uint32_t n = uint32_t(b.items.size());
        SlotRef s = Open(f.dest);
        Aggregate* a = model_.NewAggregate(s, AggregateKindCode(f.value->aggregate), n);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const Item& it = b.items[i];
            SlotRef m = a->Member(kept);
            if (it.code != code::ForwardRef) {
                *m.word = it.word;
                *m.code = it.code;
                ++kept;
                continue;
            }
            const uint32_t idx = uint32_t(it.word.bits);
            if (Instance* target = targets_[idx]) {
                if (!Fits(*it.declared, it.named, *target)) {
                    if (!Misvalue(it.line, it.column, RefMismatch(*it.declared, it.named, *target, idx),
                                  ": reference removed from its aggregate"))
                        break;
                    continue;
                }
                Model::SetInstance(m, *target);
            } else {
                pending_.push_back(Pending{m, idx, it.declared, it.named, it.line, it.column, currentSource_, a});
            }
            ++kept;
        }
        a->size = kept;
        b.items.clear();
        --activeBuilders_;
    }

    Model& model_;
    XmlError& err_;
    const Utf8Watch& utf8_;
    ReadReport* report_;                     // lenient reading: where misfits are reported
    std::vector<Aggregate*> holed_;          // aggregates with members to remove once references resolve
    bool adoptUos_ = false;                  // a uos in the envelope's namespace: its first instance names the schema's
    const xercesc::Locator* locator_ = nullptr;
    uint32_t line_ = 0, column_ = 0;         // of the element being started
    uint32_t lastLine_ = 0, lastColumn_ = 0; // of the last element closed
    bool failed_ = false;
    bool ended_ = false;
    uint64_t instances_ = 0;
    uint32_t uosCount_ = 0;

    std::unordered_map<std::string, ElementName> elementNames_; // every name met, and the attributes' names
    std::unordered_map<const DefinedTypeDef*, TypeDesc> enumerations_; // the type of an enumeration's value
    struct FoundLiteral {
        std::string text;
        int32_t index = -1;
    };
    std::unordered_map<const DefinedTypeDef*, FoundLiteral> lastLiterals_;
    std::vector<std::vector<AttrKey>> attrKeys_;
    std::vector<std::string> namespaces_;
    std::u16string xsiNamespace_;
    std::string uosNamespace_;

    std::unique_ptr<Frame[]> stack_; // open elements: depth_ of them, the document's first
    size_t depth_ = 1;
    std::vector<uint8_t> seen_;
    std::vector<Builder> builders_;
    size_t activeBuilders_ = 0;
    std::string text_;

    std::unordered_map<std::string, uint32_t> ids_;
    std::vector<Instance*> targets_;
    std::vector<const std::string*> idNames_; // null for ids "i<N>"
    std::vector<uint32_t> idNumbers_;         // N of an id "i<N>", else 0
    std::vector<uint32_t> byNumber_;          // N -> index + 1
    Ns ns_ = Ns::Other;                       // of the element being started
    std::string_view elementUri_;             // the namespace of the element being started
    const char* lastUos_ = nullptr;           // where the text of the uos namespace is, once met
    const char* lastCommon_ = nullptr;
    mutable const XMLCh* xsiUri_ = nullptr;
    mutable const char* xsiText_ = nullptr;
    // The general reader's element: its name as UTF-8, and its namespaces as one text each.
    std::string generalName_;
    const XMLCh* generalUri_ = nullptr;
    const std::string* generalUriText_ = nullptr;
    std::unordered_set<std::string> generalUris_;
    std::string key_;
    std::string attrTexts_[4]; // id, ref, href, schema_name as the general reader's element gave them
    std::vector<Pending> pending_;
    uint32_t currentSource_ = UINT32_MAX;
    // Lenient reading: the keys of what was named once, the names of elements skipped as unknown and the ids
    // those elements had.
    std::unordered_set<std::string> namedOnce_;
    std::unordered_set<std::string> skippedNames_;
    std::unordered_map<uint32_t, const std::string*> skippedIds_;
};

bool Parse(const WatchedSource& source, Model& model, const XmlReadOptions& options, XmlError& err,
           XmlReadStats* stats) {
    using xercesc::XMLUni;
    err = XmlError{};
    bool ok = false;
    std::unique_ptr<Reader> handler;
    // Where an exception from inside the XML reader leaves the document: the last place the handler saw.
    auto stopped = [&](std::string detail, uint32_t line, uint32_t column) {
        if (err) return;
        if (handler) handler->Position(line, column);
        err.code = edmiE_XML_SYNTAX;
        err.line = std::max<uint32_t>(line, 1);
        err.column = std::max<uint32_t>(column, 1);
        err.detail = std::move(detail);
    };
    try {
        handler = std::make_unique<Reader>(model, options, err, source.Watch());
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(XMLSize_t(kEntityExpansionLimit));
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(handler.get());
        reader->setErrorHandler(handler.get());
        reader->setEntityResolver(handler.get());
        reader->setDeclarationHandler(handler.get());
        reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
        xercesc::XMLPScanToken token;
        if (reader->parseFirst(source, token)) {
            while (!handler->Failed() && reader->parseNext(token)) {
            }
        }
        reader->parseReset(token);
        ok = handler->Finish();
        if (ok && stats) stats->instances = handler->InstanceCount();
    } catch (const StopReading&) {
        // the handler recorded why
    } catch (const xercesc::XMLException& e) {
        stopped("the XML reader stopped: " + Narrow(e.getMessage()), 0, 0);
    } catch (const SAXParseException& e) {
        stopped("not well-formed XML: " + Narrow(e.getMessage()), uint32_t(e.getLineNumber()),
                uint32_t(e.getColumnNumber()));
    } catch (const std::bad_alloc&) {
        stopped("out of memory while reading the document", 0, 0);
        err.code = edmiE_OUT_OF_MEMORY;
    } catch (...) {
        stopped("the XML reader stopped", 0, 0);
    }
    if (!ok) {
        if (!err) stopped("the document could not be read", 0, 0);
        handler.reset();
        model.Clear();
    }
    return ok;
}

// The read of the fast scanner: true when it read the whole document into the model with nothing to report.
// Anything else (a document outside what it takes, not well-formed, not fitting the schema) leaves the model
// empty for the general XML reader, which reads the document again and words what it finds.
bool ScanRead(const char* data, size_t size, Model& model, const XmlReadOptions& options, XmlError& err,
              XmlReadStats* stats, const ScanPassed& passed = {}) {
    ReadReport notes;
    XmlReadOptions own;
    own.namespaces = options.namespaces;
    if (options.lenient) own.lenient = &notes;
    const Utf8Watch unused;
    bool ok = false;
    try {
        Reader handler(model, own, err, unused);
        ok = ScanXmlDocument(data, size, handler, passed) && handler.Finish() && notes.Count() == 0;
        if (ok && stats) stats->instances = handler.InstanceCount(), stats->scanned = true;
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        model.Clear();
        err = XmlError{};
    }
    return ok;
}

} // namespace

bool ReadXmlBuffer(const char* data, size_t size, Model& model, const XmlReadOptions& options, XmlError& err,
                   XmlReadStats* stats) {
    err = XmlError{};
    if (!options.generalReader && size && ScanRead(data, size, model, options, err, stats)) return true;
    WatchedSource source(-1, size ? data : "", size);
    return Parse(source, model, options, err, stats);
}

bool ReadXmlFile(const std::string& path, Model& model, const XmlReadOptions& options, XmlError& err,
                 XmlReadStats* stats) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        err = XmlError{};
        err.code = edmiE_IO;
        err.detail = path + ": " + (fd < 0 ? std::strerror(e) : "not a file");
        model.Clear();
        return false;
    }
    // The scanner reads the document where the file is mapped, with no copy of it: the pages it has passed
    // leave memory as it goes on (they come back from the file if they are read again), and the general reader
    // reads the same bytes when it must. A mapping whose file is cut short reads zeros past the cut instead of
    // stopping the process (MappedFile), and a file that changed is refused whatever the read made of it.
    if (options.generalReader || st.st_size == 0) {
        WatchedSource source(fd, nullptr, 0);
        return Parse(source, model, options, err, stats);
    }
    MappedFile file;
    if (!file.Map(fd, st)) {
        WatchedSource source(fd, nullptr, 0);
        return Parse(source, model, options, err, stats);
    }
    err = XmlError{};
    const ScanPassed passed = [&file, &options](size_t offset) {
        file.Release(offset);
        if (options.progress) options.progress(offset, file.size());
    };
    bool ok = ScanRead(file.data(), file.size(), model, options, err, stats, passed);
    if (!ok) {
        WatchedSource source(-1, file.data(), file.size());
        ok = Parse(source, model, options, err, stats);
    }
    if (file.Changed()) {
        model.Clear();
        err = XmlError{};
        err.code = edmiE_IO;
        err.detail = path + ": the file changed while it was read";
        return false;
    }
    return ok;
}

} // namespace edmkit::xml
