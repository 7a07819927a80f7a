// The STEP writer.
#include "step/StepWriter.h"

#include "model/InstanceNumbers.h"
#include "step/StepOutput.h"
#include "step/StepText.h"

#include <charconv>
#include <cstring>
#include <ctime>

namespace edmkit::step {
namespace {

// Streams a model out as the text of an exchange file through one StepOutput. WriteStepFile opens
// the output, writes the header section, has the instances numbered and then writes them in the
// model's order. WriteInstance and WriteHeaderInstance walk the attributes and hand each value to
// WriteValue, which calls itself for aggregates and tagged values. Number has to run before the
// first data instance, because references are looked up in the table it fills. The Writer borrows
// the output and the error record from WriteStepFile, and a false result travels up with the first
// failure kept in that record.
constexpr size_t kSmallValue = 64; // room reserved for a number, a reference or a punctuation run

class Writer {
public:
    Writer(StepOutput& out, StepError& err) : out_(out), err_(err) {}

    // Maps instance ids of the model to the numbers they get in the file; false when they cannot be unique.
    bool Number(const Model& model, bool keep) {
        if (numbers_.Assign(model, keep)) return true;
        return Fail(StepErrorCode::NotWritable, "more instances than STEP instance numbers");
    }
    // WriteValue takes a 0 from here as a reference that leads out of the model.
    uint32_t NumberOf(SdaiId id) const { return numbers_.Of(id); }
    // True when the live instances are numbered 1, 2, 3, ... in the model's order.
    bool NumberedInOrder() const { return numbers_.InOrder(); }

    // Writes the instance as #number=...; `number` is its NumberOf.
    bool WriteInstance(const edmkit::Instance& inst, uint32_t number) {
        const EntityDef& e = inst.Entity();
        // Beside the name this needs '#', at most ten digits, '=' and '(', which is 13 bytes and
        // fits kSmallValue. The bytes are written straight into the reserved room, and Advance
        // then says how much of it was used.
        char* p = out_.Reserve(kSmallValue + e.upperName.size());
        *p++ = '#';
        // The largest 32-bit number has ten digits, so 12 characters are enough and the error code
        // needs no check.
        p = std::to_chars(p, p + 12, number).ptr;
        *p++ = '=';
        std::memcpy(p, e.upperName.data(), e.upperName.size());
        p += e.upperName.size();
        *p++ = '(';
        out_.Advance(p);
        const Word* words = inst.Words();
        const uint8_t* codes = inst.Codes();
        const uint32_t n = inst.AttrCount();
        for (uint32_t i = 0; i < n; ++i) {
            if (i) out_.Put(',');
            // A derived attribute is written as '*' whatever the model holds for it. stepDerived
            // may be shorter than the attribute list; positions past its end count as not derived.
            if (i < e.stepDerived.size() && e.stepDerived[i]) {
                out_.Put('*');
                continue;
            }
            if (!WriteValue(words[i], codes[i], 0)) {
                // The error carries the number used in the file, not the model's id. The detail
                // gains the place once, so a bad real ends up as "an infinite or NaN real in
                // Entity.attribute".
                err_.instanceId = number;
                if (err_.detail.find(" in ") == std::string::npos && i < e.stepAttributes.size())
                    err_.detail += " in " + e.name + "." + e.stepAttributes[i]->name;
                return false;
            }
        }
        p = out_.Reserve(4);
        *p++ = ')';
        *p++ = ';';
        *p++ = '\n';
        out_.Advance(p);
        return true;
    }

    // A header entity whose unset texts must still be written as texts.
    bool WriteHeaderInstance(const edmkit::Instance& inst) {
        const EntityDef& e = inst.Entity();
        out_.Put(e.upperName);
        out_.Put('(');
        for (uint32_t i = 0; i < inst.AttrCount(); ++i) {
            if (i) out_.Put(',');
            uint8_t c = inst.Codes()[i];
            const TypeDesc& t = e.stepAttributes[i]->type;
            if (c == code::Unset && !e.stepAttributes[i]->optional) {
                if (t.primitive == sdaiAGGR) out_.Put("('')");
                else if (NamesEqual(e.stepAttributes[i]->name, "time_stamp")) out_.Put("'" + Now() + "'");
                else out_.Put("''");
                continue;
            }
            if (c == code::Aggregate) {
                // Lists of header texts: members left unset (a second description line that was not
                // given) are left out; a list with none holds one empty text.
                const Aggregate* a = inst.Words()[i].aggr;
                out_.Put('(');
                // Commas follow the count of members written, not k, so a list of 'a', unset, 'b'
                // gives ('a','b'). A null aggregate skips the loop and ends like an empty one.
                uint32_t written = 0;
                for (uint32_t k = 0; a && k < a->size; ++k) {
                    if (a->Codes()[k] == code::Unset) continue;
                    if (written++) out_.Put(',');
                    if (!WriteValue(a->Words()[k], a->Codes()[k], 1)) return false;
                }
                // The opening bracket is already out, so the empty case adds only the rest of
                // ('').
                out_.Put(written ? ")" : "'')");
                continue;
            }
            if (!WriteValue(inst.Words()[i], c, 0)) return false;
        }
        out_.Put(");\n");
        return true;
    }

    // The code alone decides which member of the word is read, so both must come from the same
    // position. depth grows by one with every aggregate or tagged value around the value. Bytes
    // put before a failure are not taken back.
    bool WriteValue(const Word& w, uint8_t c, int depth) {
        char* p;
        switch (c) {
        case code::Unset:
            out_.Put('$');
            return true;
        case code::Integer:
            p = out_.Reserve(kSmallValue);
            // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot
            // run out of room.
            out_.Advance(std::to_chars(p, p + kSmallValue, w.integer).ptr);
            return true;
        case code::Real: {
            p = out_.Reserve(kSmallValue);
            // kSmallValue covers the kMaxStepRealChars the formatter needs. On null nothing is
            // advanced, so the reserved room leaves no trace in the output.
            char* e = FormatStepReal(w.real, p);
            if (!e) return Fail(StepErrorCode::NotWritable, "an infinite or NaN real");
            out_.Advance(e);
            return true;
        }
        case code::Boolean:
            out_.Put(w.bits ? ".T." : ".F.");
            return true;
        case code::Logical:
            // Logicals are held as 2 for true, 1 for unknown and otherwise false, unlike booleans,
            // where every non-zero value is true.
            out_.Put(w.bits == 2 ? ".T." : w.bits == 1 ? ".U." : ".F.");
            return true;
        case code::String: {
            std::string_view s = w.text ? std::string_view(w.text) : std::string_view();
            // The worst case decides the path: 100 bytes reserve 2 + 1200 + 8 = 1210. A text whose
            // worst case exceeds the output's buffer cannot be encoded in place and goes through
            // scratch_, which is reused for the next long one.
            size_t need = MaxEncodedStepString(s.size());
            if (need <= StepOutput::kBufferSize) {
                p = out_.Reserve(need);
                out_.Advance(EncodeStepString(s, p));
            } else {
                scratch_.clear();
                EncodeStepString(s, scratch_);
                out_.Put(scratch_);
            }
            return true;
        }
        case code::Binary:
            out_.Put('"');
            // The first digit of a STEP binary counts its unused bits, so "0" alone is an empty
            // binary.
            out_.Put(w.text ? std::string_view(w.text) : std::string_view("0"));
            out_.Put('"');
            return true;
        case code::Enumeration:
            out_.Put('.');
            out_.Put(w.text ? std::string_view(w.text) : std::string_view());
            out_.Put('.');
            return true;
        case code::Instance: {
            uint32_t n = NumberOf(w.ref);
            if (!n) return Fail(StepErrorCode::ModelError, "a reference to an instance outside the model");
            p = out_.Reserve(kSmallValue);
            *p++ = '#';
            out_.Advance(std::to_chars(p, p + 12, n).ptr);
            return true;
        }
        case code::Aggregate: {
            // This bounds the recursion. An attribute's own aggregate has depth 0, so 65 directly
            // nested aggregates pass and the 66th fails.
            if (depth > 64) return Fail(StepErrorCode::NotWritable, "aggregates nested too deeply");
            const Aggregate* a = w.aggr;
            out_.Put('(');
            if (a) {
                const Word* words = a->Words();
                const uint8_t* codes = a->Codes();
                for (uint32_t i = 0; i < a->size; ++i) {
                    if (i) out_.Put(',');
                    if (!WriteValue(words[i], codes[i], depth + 1)) return false;
                }
            }
            out_.Put(')');
            return true;
        }
        case code::Tagged: {
            const TaggedValue* t = w.tagged;
            const DefinedTypeDef* type = t ? DefinedTypeById(t->typeId) : nullptr;
            if (!type) return Fail(StepErrorCode::ModelError, "a select value without its type");
            out_.Put(type->upperName);
            out_.Put('(');
            if (!WriteValue(t->value, t->code, depth + 1)) return false;
            out_.Put(')');
            return true;
        }
        default:
            // Every code without a case above lands here, so a new kind of value needs its own
            // case before it can be written.
            return Fail(StepErrorCode::ModelError, "an unresolved reference");
        }
    }

    // Gives the time in UTC without a zone mark. The text has 19 characters, well within the
    // buffer.
    static std::string Now() {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
        return buf;
    }

private:
    // Keeps the first failure and ignores later ones. It always answers false, so callers can
    // return its result directly.
    bool Fail(StepErrorCode code, const char* detail) {
        if (!err_) {
            err_.code = code;
            err_.detail = detail;
        }
        return false;
    }

    StepOutput& out_;
    StepError& err_;
    InstanceNumbers numbers_;
    std::string scratch_;
};

} // namespace

bool WriteStepFile(const std::string& path, const Model& model, const Model* header, const StepWriteOptions& options,
                   StepError& err, StepWriteStats* stats) {
    StepOutput out;
    if (!out.Open(path)) {
        err.code = StepErrorCode::FileOpen;
        err.detail = path + ": " + std::strerror(errno);
        return false;
    }
    Writer w(out, err);
    out.Put("ISO-10303-21;\nHEADER;\n");
    bool wroteHeader = false;
    if (header) {
        const SchemaDef& hs = header->Schema();
        const char* order[] = {"file_description", "file_name", "file_schema"};
        bool have[3] = {};
        for (int k = 0; k < 3; ++k) {
            const EntityDef* e = hs.FindEntity(order[k]);
            const Extent* x = e ? header->FindExtent(*e) : nullptr;
            if (!x) continue;
            // Null members are passed over and the first live instance is written; further ones
            // are ignored, as a header holds one of each of these entities.
            for (size_t m = 0; m < x->members.size(); ++m) {
                const Instance* i = x->members[m];
                if (!i) continue;
                if (!w.WriteHeaderInstance(*i)) return false;
                have[k] = true;
                break;
            }
        }
        wroteHeader = have[0] && have[1] && have[2];
        if (!wroteHeader) {
            // A partial header model cannot give a valid header; start over with the default one.
            out.Abandon();
            if (!out.Open(path)) {
                err.code = StepErrorCode::FileOpen;
                err.detail = path + ": " + std::strerror(errno);
                return false;
            }
            out.Put("ISO-10303-21;\nHEADER;\n");
        }
    }
    if (!wroteHeader) {
        out.Put("FILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','" + Writer::Now() + "',(''),(''),'','','');\n");
        std::string schema;
        // The encoder adds the quotes itself, so none are put around the name below.
        EncodeStepString(model.Schema().name, schema);
        out.Put("FILE_SCHEMA((" + schema + "));\n");
    }
    out.Put("ENDSEC;\nDATA;\n");
    // Header entities carry no numbers, so numbering can wait until here, but it must precede the
    // first WriteInstance.
    if (!w.Number(model, options.keepStepIds)) {
        out.Abandon();
        return false;
    }
    uint64_t count = 0;
    // When the numbers run in order, the count of instances written gives the next one without a
    // lookup. Empty places do not raise the count: first, null, second become #1 and #2.
    const bool inOrder = w.NumberedInOrder();
    for (const Instance* i : model.Instances()) {
        if (!i) continue;
        if (!w.WriteInstance(*i, inOrder ? uint32_t(count + 1) : w.NumberOf(i->id))) {
            out.Abandon();
            return false;
        }
        ++count;
    }
    out.Put("ENDSEC;\nEND-ISO-10303-21;\n");
    uint64_t bytes = out.BytesWritten();
    if (!out.Commit()) {
        err.code = StepErrorCode::FileWrite;
        err.detail = path + ": " + std::strerror(errno);
        return false;
    }
    // Filled only after Commit succeeded, so a failed write leaves the caller's stats untouched.
    if (stats) {
        stats->instances = count;
        stats->bytes = bytes;
    }
    return true;
}

} // namespace edmkit::step
