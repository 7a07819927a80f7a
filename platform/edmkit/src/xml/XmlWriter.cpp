// The ifcXML writer.
#include "xml/XmlWriter.h"

#include "xml/XmlNames.h"
#include "xml/XmlText.h"

#include "model/InstanceNumbers.h"
#include "step/StepOutput.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

namespace edmkit::xml {
namespace {

// Turns a model into an ifcXML document by appending markup to one string buffer. WriteXmlString
// and WriteXmlFile both run WriteDocument, which drives a Writer through the root element, the
// header, the numbering and then one element per instance. Within an instance, WriteContent,
// WriteTyped and WriteMember call each other through selects and aggregates until WriteScalar or
// WriteRef puts out the value. Numbering must come before the first instance, because ids and
// references are looked up in the same table. A failure is recorded in the shared XmlError and
// travels up as false, and the two entry points then discard the partial output.
constexpr size_t kFlushAt = 1u << 20; // bytes gathered before they go to the file
// Bounds the recursion of WriteContent. References do not add to it, since they are written as an
// id and not followed.
constexpr int kMaxNesting = 64;       // nested aggregates and typed values

// Element names for aggregate members whose type has no name of its own; null makes WriteMember
// fail.
const char* WrapperFor(uint8_t primitive) {
    switch (primitive) {
    case sdaiINTEGER: return "ex:long-wrapper";
    case sdaiREAL:
    case sdaiREAL8: return "ex:double-wrapper";
    case sdaiSTRING: return "ex:string-wrapper";
    case sdaiBOOLEAN: return "ex:boolean-wrapper";
    case sdaiLOGICAL: return "ex:logical-wrapper";
    case sdaiBINARY: return "ex:hexBinary-wrapper";
    default: return nullptr;
    }
}

// The base type a stored value has, for matching it with a defined type of a select.
uint8_t PrimitiveOf(uint8_t c) { return c == code::Tagged ? code::Unset : c; }

// UTC, without a zone suffix; stands in when the header model gives no time stamp.
std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// Holds references to the caller's buffer and error, which must outlive it. A null `file` means
// the document stays in the buffer and Flush does nothing.
class Writer {
public:
    Writer(std::string& buf, step::StepOutput* file, XmlError& err) : buf_(buf), file_(file), err_(err) {}

    // Instances keep their STEP numbers as element ids (i12); the others get unique ones.
    bool Number(const Model& model) {
        if (numbers_.Assign(model, true)) return true;
        return Fail("more instances than element ids");
    }

    // Called between instances, so the buffer may pass kFlushAt by the size of one instance. What
    // remains below the limit at the end is left for WriteXmlFile to put out.
    void Flush() {
        if (file_ && buf_.size() >= kFlushAt) {
            file_->Put(buf_);
            buf_.clear();
        }
    }

    // Copies without escaping, so it is for markup and schema names; free text goes through
    // PutText.
    void Put(std::string_view s) { buf_.append(s); }

    bool PutText(std::string_view s, bool attribute) {
        if (IsPlainXmlText(s)) {
            buf_.append(s);
            return true;
        }
        uint32_t bad = 0;
        if (AppendEscaped(buf_, s, attribute, bad)) return true;
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", unsigned(bad));
        return Fail(std::string("a string holds ") + hex + ", which XML 1.0 cannot carry");
    }

    void Header(const Model* header) {
        // Looks at the first instance of the entity that is not null and tries the attribute names
        // in order, which lets a field be found under either spelling. Without a header model,
        // entity, instance or usable value the answer is an empty string.
        auto text = [&](const char* entity, std::initializer_list<const char*> attrs) -> std::string {
            if (!header) return std::string();
            const EntityDef* e = header->Schema().FindEntity(entity);
            const Extent* x = e ? header->FindExtent(*e) : nullptr;
            if (!x) return std::string();
            for (size_t k = 0; k < x->members.size(); ++k) {
                const Instance* i = x->members[k];
                if (!i) continue;
                for (const char* name : attrs) {
                    const AttributeDef* a = e->FindAttribute(name);
                    // Position of the attribute in the instance's parallel code and word arrays;
                    // -1 when the entity lacks it.
                    const int32_t slot = a ? e->StepIndexOf(*a) : -1;
                    if (slot < 0) continue;
                    const uint8_t c = i->Codes()[slot];
                    const Word& w = i->Words()[slot];
                    if (c == code::String && w.text) return w.text;
                    if (c == code::Aggregate && w.aggr) {
                        std::string joined;
                        for (uint32_t k = 0; k < w.aggr->size; ++k) {
                            // Members that are not strings are skipped; "A" and "B" are joined as
                            // "A; B".
                            if (w.aggr->Codes()[k] != code::String || !w.aggr->Words()[k].text) continue;
                            if (!joined.empty()) joined += "; ";
                            joined += w.aggr->Words()[k].text;
                        }
                        return joined;
                    }
                }
                // Later instances are not consulted, even when this one had no value.
                break;
            }
            return std::string();
        };
        std::string stamp = text("file_name", {"time_stamp"});
        if (stamp.empty()) stamp = Now();
        const std::pair<const char*, std::string> fields[] = {
            {"name", text("file_name", {"name"})},
            {"time_stamp", stamp},
            {"author", text("file_name", {"author"})},
            {"organization", text("file_name", {"organisation", "organization"})},
            {"preprocessor_version", text("file_name", {"preprocessor_version"})},
            {"originating_system", text("file_name", {"originating_system"})},
            {"authorization", text("file_name", {"authorisation", "authorization"})},
            {"documentation", text("file_description", {"description"})},
        };
        Put("<ex:iso_10303_28_header>\n");
        for (const auto& [name, value] : fields) {
            Put("  <ex:");
            Put(name);
            Put(">");
            // A header text that XML cannot carry is left empty rather than failing the document.
            if (!PutText(value, false)) err_ = XmlError{};
            Put("</ex:");
            Put(name);
            Put(">\n");
        }
        Put("</ex:iso_10303_28_header>\n");
    }

    // Writes one element with a child for each attribute that is set and not derived. On failure
    // the element stays half written in the buffer, so the caller has to give up the whole
    // document.
    bool WriteInstance(const Instance& inst) {
        const EntityDef& e = inst.Entity();
        Put("<");
        Put(e.name);
        Put(" id=\"i");
        PutNumber(NumberOf(inst.id));
        Put("\"");
        bool open = false;
        for (uint32_t i = 0; i < inst.AttrCount(); ++i) {
            const uint8_t c = inst.Codes()[i];
            if (c == code::Unset || (i < e.stepDerived.size() && e.stepDerived[i])) continue;
            // The start tag is closed only when a first attribute turns up; an instance without
            // one ends as a self-closing element.
            if (!open) Put(">\n");
            open = true;
            const AttributeDef& a = *e.stepAttributes[i];
            Put("  <");
            Put(a.name);
            Put(">");
            if (!WriteContent(a.type, inst.Words()[i], c, 0)) {
                // The code that failed knows only the reason; the instance and the attribute are
                // added here, where both are at hand.
                err_.instance = "i" + std::to_string(NumberOf(inst.id));
                if (err_.detail.find(" in ") == std::string::npos) err_.detail += " in " + e.name + "." + a.name;
                return false;
            }
            Put("</");
            Put(a.name);
            Put(">\n");
        }
        if (open) {
            Put("</");
            Put(e.name);
            Put(">\n");
        } else {
            Put("/>\n");
        }
        return true;
    }

private:
    // Keeps the first error and always answers false, so callers can return it directly. Because a
    // recorded error blocks later ones, Header clears the error of a text it gives up on.
    bool Fail(std::string detail) {
        if (!err_) {
            err_.code = edmiE_XML_SYNTAX;
            err_.detail = std::move(detail);
        }
        return false;
    }

    uint32_t NumberOf(SdaiId id) const { return numbers_.Of(id); }

    void PutNumber(int64_t v) {
        // The longest value, -9223372036854775808, takes 20 characters.
        char tmp[24];
        buf_.append(tmp, std::to_chars(tmp, tmp + sizeof tmp, v).ptr);
    }

    bool WriteRef(SdaiId ref) {
        // InstanceById is not tied to the model being written; the number table is, and a 0 from
        // it means the target is not part of this document.
        const uint32_t n = NumberOf(ref);
        const Instance* target = Model::InstanceById(ref);
        if (!n || !target) return Fail("a reference to an instance outside the model");
        Put("<");
        Put(target->Entity().name);
        Put(" xsi:nil=\"true\" ref=\"i");
        PutNumber(n);
        Put("\"/>");
        return true;
    }

    // Goes by the stored code `c` alone, which also says which member of the word is valid; the
    // declared type plays no part.
    bool WriteScalar(const Word& w, uint8_t c) {
        switch (c) {
        case code::Integer: PutNumber(w.integer); return true;
        case code::Real: {
            // xs:double spells INF and NaN, but no IFC measure holds them, and a STEP file cannot: neither is
            // written, as in STEP.
            if (!std::isfinite(w.real)) return Fail("an infinite or NaN real");
            char tmp[kMaxDoubleChars];
            buf_.append(tmp, FormatXmlDouble(w.real, tmp));
            return true;
        }
        case code::Boolean: Put(w.bits ? "true" : "false"); return true;
        // 2 is true and 1 is unknown; anything else is written as false.
        case code::Logical: Put(w.bits == 2 ? "true" : w.bits == 1 ? "unknown" : "false"); return true;
        case code::String: return PutText(w.text ? std::string_view(w.text) : std::string_view(), false);
        case code::Binary: Put(w.text ? std::string_view(w.text) : std::string_view("0")); return true;
        case code::Enumeration: {
            // Shifts only A to Z, independent of the locale: ELEMENT becomes element. A null text
            // writes nothing.
            for (const char* p = w.text; p && *p; ++p)
                buf_.push_back(*p >= 'A' && *p <= 'Z' ? char(*p - 'A' + 'a') : *p);
            return true;
        }
        case code::ForwardRef: return Fail("an unresolved reference");
        default: return Fail("a value of an unknown kind");
        }
    }

    // The defined type of a select that an untagged value belongs to: the first leaf type of its kind.
    static const DefinedTypeDef* GuessType(const TypeDesc& t, const Word& w, uint8_t c) {
        const DefinedTypeDef* sel = t.Select();
        if (!sel) return nullptr;
        // The order of the select's types decides: where two of them are strings, an untagged
        // string is written as the first.
        for (const DefinedTypeDef* d : sel->selectTypes) {
            if (c == code::Enumeration) {
                // The code alone would fit every enumeration, so the literal has to belong to the
                // type.
                if (d->kind == DefinedTypeKind::Enumeration && w.text && d->LiteralIndex(w.text) >= 0) return d;
                continue;
            }
            if (d->kind == DefinedTypeKind::Simple && d->underlying.primitive == PrimitiveOf(c)) return d;
        }
        return nullptr;
    }

    // Wraps the value in an element named after its defined type, which tells a reader which
    // branch of a select was meant. Enumerations go straight to WriteScalar; other types continue
    // with their underlying type one level deeper.
    bool WriteTyped(const DefinedTypeDef& d, const Word& w, uint8_t c, int depth) {
        Put("<");
        Put(d.name);
        Put(">");
        if (d.kind == DefinedTypeKind::Enumeration) {
            if (c != code::Enumeration) return Fail("a value of " + d.name + " that is not one of its literals");
            if (!WriteScalar(w, c)) return false;
        } else if (!WriteContent(d.underlying, w, c, depth + 1)) {
            return false;
        }
        Put("</");
        Put(d.name);
        Put(">");
        return true;
    }

    // The content of an element whose declared type is `t`.
    bool WriteContent(const TypeDesc& t, const Word& w, uint8_t c, int depth) {
        if (depth > kMaxNesting) return Fail("values nested too deeply");
        switch (c) {
        case code::Tagged: {
            const TaggedValue* tv = w.tagged;
            const DefinedTypeDef* d = tv ? DefinedTypeById(tv->typeId) : nullptr;
            if (!d) return Fail("a select value without its type");
            // The tag outranks the declared type `t`, which is not looked at here.
            return WriteTyped(*d, tv->value, tv->code, depth);
        }
        // Handled before `t` is examined, so an entity inside a select needs no guessed type.
        case code::Instance: return WriteRef(w.ref);
        case code::Unset: return Fail("an unset value where one is required");
        default: break;
        }
        // The value is known to be untagged here, but a select needs the type named, so one is
        // chosen from the kind of value.
        if (t.primitive == sdaiADB) {
            const DefinedTypeDef* d = GuessType(t, w, c);
            if (!d) return Fail("a value of select " + (t.definedType ? t.definedType->name : std::string()) +
                                " without its type");
            return WriteTyped(*d, w, c, depth);
        }
        if (c == code::Aggregate) {
            if (t.primitive != sdaiAGGR || !t.element) return Fail("an aggregate where the schema has none");
            const Aggregate* a = w.aggr;
            // A null aggregate is written like one without members, as empty content.
            if (!a) return true;
            // Each level of aggregate adds one to the depth: in a list of lists the inner lists
            // are at 1 and their members at 2.
            for (uint32_t i = 0; i < a->size; ++i)
                if (!WriteMember(*t.element, a->Words()[i], a->Codes()[i], depth + 1)) return false;
            return true;
        }
        return WriteScalar(w, c);
    }

    // An attribute's value sits directly in the attribute's element, but a member needs an element
    // of its own. A member of a defined type X becomes <X>1.5</X>, a plain real
    // <ex:double-wrapper>1.5</ex:double-wrapper>.
    bool WriteMember(const TypeDesc& e, const Word& w, uint8_t c, int depth) {
        if (c == code::Instance) return WriteRef(w.ref);
        if (c == code::Tagged || e.primitive == sdaiADB) {
            if (c == code::Unset) {
                const DefinedTypeDef* sel = e.Select();
                if (!sel || (sel->selectTypes.empty() && sel->selectEntities.empty()))
                    return Fail("an unset member of a select");
                // The nil element keeps the member's place in the aggregate. No value says which
                // type applies, so the first of the select lends its name.
                Put("<");
                Put(!sel->selectTypes.empty() ? sel->selectTypes.front()->name : sel->selectEntities.front()->name);
                Put(" xsi:nil=\"true\"/>");
                return true;
            }
            // WriteTyped puts the element around a select value, so adding one here would wrap it
            // twice.
            return WriteContent(e, w, c, depth);
        }
        std::string_view name;
        // Owns the composed name that `name` then points to, so it must live until the end tag is
        // written.
        std::string nested;
        if (e.definedType) name = e.definedType->name;
        else if (e.entity) name = e.entity->name;
        else if (e.primitive == sdaiAGGR) name = nested = std::string("ex:") + kNestedAggregateElement;
        else if (const char* wrapper = WrapperFor(e.primitive)) name = wrapper;
        else return Fail("a member of a type that has no element");
        Put("<");
        Put(name);
        // As with selects, an unset member is kept as a nil element so that those after it do not
        // move up.
        if (c == code::Unset) {
            Put(" xsi:nil=\"true\"/>");
            return true;
        }
        Put(">");
        if (!WriteContent(e, w, c, depth)) return false;
        Put("</");
        Put(name);
        Put(">");
        return true;
    }

    std::string& buf_;
    step::StepOutput* file_;
    XmlError& err_;
    // Filled by Number; WriteInstance and WriteRef depend on it.
    InstanceNumbers numbers_;
};

// Answers false with a partial document in `buf`. On success the text after the last flush is
// still in `buf`, and the caller must put it out.
bool WriteDocument(std::string& buf, step::StepOutput* file, const Model& model, const Model* header,
                   const XmlWriteOptions& options, XmlError& err, uint64_t& count) {
    // Fail would keep an error left over from an earlier call.
    err = XmlError{};
    Writer w(buf, file, err);
    const std::string ns = options.nameSpace.empty() ? DefaultNamespace(model.Schema()) : options.nameSpace;
    const std::string location =
        options.schemaLocation.empty() ? DefaultSchemaLocation(model.Schema()) : options.schemaLocation;
    w.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ex:iso_10303_28 xmlns:ex=\"");
    w.Put(kCommonNamespace);
    w.Put("\" xmlns:xsi=\"");
    w.Put(kXsiNamespace);
    w.Put("\" xmlns=\"");
    // The namespace may come from the options, so it is escaped as an attribute value.
    if (!w.PutText(ns, true)) return false;
    // The schema's attribute defaults name its types with the prefix "ifc" (ex:itemType="ifc:IfcUnit"), and a
    // validating reader resolves them in the document: the prefix must be bound there too.
    w.Put("\" xmlns:ifc=\"");
    if (!w.PutText(ns, true)) return false;
    w.Put("\" xsi:schemaLocation=\"");
    // xsi:schemaLocation takes pairs of namespace and file, separated by white space.
    if (!w.PutText(ns + " " + location, true)) return false;
    w.Put("\" version=\"2.0\">\n");
    w.Header(header);
    w.Put("<uos id=\"uos_1\"");
    if (!options.configuration.empty()) {
        w.Put(" configuration=\"");
        if (!w.PutText(options.configuration, true)) return false;
        w.Put("\"");
    }
    w.Put(">\n");
    // Covers the whole model before any instance is written, because a reference may point to one
    // that comes later.
    if (!w.Number(model)) return false;
    count = 0;
    for (const Instance* i : model.Instances()) {
        // Null entries are neither written nor counted.
        if (!i) continue;
        if (!w.WriteInstance(*i)) return false;
        ++count;
        w.Flush();
    }
    w.Put("</uos>\n</ex:iso_10303_28>\n");
    return true;
}

} // namespace

bool WriteXmlString(std::string& out, const Model& model, const Model* header, const XmlWriteOptions& options,
                    XmlError& err) {
    out.clear();
    uint64_t count = 0;
    if (WriteDocument(out, nullptr, model, header, options, err, count)) return true;
    // The caller gets a whole document or an empty string, never a fragment.
    out.clear();
    return false;
}

bool WriteXmlFile(const std::string& path, const Model& model, const Model* header, const XmlWriteOptions& options,
                  XmlError& err, XmlWriteStats* stats) {
    step::StepOutput file;
    if (!file.Open(path)) {
        err = XmlError{};
        err.code = edmiE_IO;
        // errno is read at once, before another library call can change it.
        err.detail = path + ": " + std::strerror(errno);
        return false;
    }
    std::string buf;
    // A quarter more than the flush limit, 1310720 bytes, leaves room for the instance that
    // crosses it without growing the buffer.
    buf.reserve(kFlushAt + (kFlushAt >> 2));
    uint64_t count = 0;
    if (!WriteDocument(buf, &file, model, header, options, err, count)) {
        // Earlier parts may already have been handed to the output, so it is dropped instead of
        // committed; `err` was filled by WriteDocument.
        file.Abandon();
        return false;
    }
    // The rest that never reached the flush limit, including the closing tags. It has to go out
    // before the byte count is taken and the file committed.
    file.Put(buf);
    const uint64_t bytes = file.BytesWritten();
    if (!file.Commit()) {
        err = XmlError{};
        err.code = edmiE_IO;
        err.detail = path + ": " + std::strerror(errno);
        return false;
    }
    // Filled only after the commit succeeded; on failure the caller's values stay as they were.
    if (stats) {
        stats->instances = count;
        stats->bytes = bytes;
    }
    return true;
}

} // namespace edmkit::xml
