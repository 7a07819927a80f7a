// Stage 2 of the STEP reader: instances from tokens.
#include "step/StepReader.h"

#include "step/StepText.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace edmkit::step {
namespace {

// Builds instances from the scanner's token batches by recursive descent, one statement at a time.
// On a whole file ReadHeader comes first: it keeps the schema names and stops just past DATA,
// where ReadData goes on; a part is read by ReadPart instead. The reading methods move pos_ over
// the tokens they take and answer false through Fail, whose error the callers pass up unchanged.
// References met before their instance wait in pending_ until ReadData settles them, or stay in
// their slots as STEP ids until ResolveAdopted. With report_ set, many errors are noted and
// repaired instead, which relies on skipped_, holed_ and the marks ReadParameter takes.
bool KeywordIs(std::string_view text, std::string_view word) { return NamesEqual(text, word); }

// A kind that is none of bag, set or array is stored as a list.
uint8_t AggregateKindCode(AggrKind k) {
    switch (k) {
    case AggrKind::Bag: return sdaiBAG_KIND;
    case AggrKind::Set: return sdaiSET_KIND;
    case AggrKind::Array: return sdaiARRAY_KIND;
    default: return sdaiLIST_KIND;
    }
}

// Parses the digits of "#123" (the scanner guarantees them); false beyond 32 bits or for #0.
bool InstanceNumber(std::string_view text, uint32_t& id) {
    // Held in 64 bits so that the check comes before any wrap: v is at most 4294967295 before a
    // step, so a step gives at most 42949672959. "#4294967296" fails on its last digit, and
    // leading zeros do not matter, so "#0012" is 12.
    uint64_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        v = v * 10 + uint64_t(text[i] - '0');
        if (v > UINT32_MAX) return false;
    }
    id = uint32_t(v);
    return v != 0;
}

// A member code of an aggregate member that lenient reading removes once the read is done.
constexpr uint8_t kRemovedMember = 31;
// CompactAggregates tells a removed member by this code alone, so it must differ from the codes a
// member can hold while the file is read, unset and unresolved ones included.
static_assert(kRemovedMember > code::ForwardRef && kRemovedMember != code::Unset);

// Errors that lenient reading repairs by leaving the value unset: the value is well-formed STEP, it just
// does not fit its attribute.
bool RepairableValueError(StepErrorCode code) {
    switch (code) {
    case StepErrorCode::ParameterKind:
    case StepErrorCode::BadEnumLiteral:
    case StepErrorCode::BadTypedParameter:
    case StepErrorCode::NumberOutOfRange:
    case StepErrorCode::DerivedMisuse:
    case StepErrorCode::BadStringEscape:
    case StepErrorCode::BadReferenceTarget:
        return true;
    // The rest, such as Expected, UnexpectedEnd and NestingTooDeep, end a lenient read as well,
    // because ReadParameter passes them up.
    default:
        return false;
    }
}

std::string Plural(size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// ReadComplexInstance compares this with its number of parts, the leaf's own part among them, so
// it counts on an entity's own bit being set in its ancestors.
size_t AncestorCount(const EntityDef& e) {
    size_t n = 0;
    for (uint64_t w : e.ancestors) n += size_t(std::popcount(w));
    return n;
}

} // namespace

StepReader::StepReader(const char* data, size_t size) : data_(data), size_(size), feed_(data, size, kTokensPerBatch) {
    // Room for a quarter more than the nominal batch, so that a batch running somewhat over it
    // does not make the vector grow.
    batch_.tokens.reserve(kTokensPerBatch + kTokensPerBatch / 4);
}

StepReader::StepReader(const char* data, size_t size, uint64_t begin, uint64_t limit)
    : data_(data), size_(size), feed_(data, size, kTokensPerPartBatch, begin, limit) {
    batch_.tokens.reserve(kTokensPerPartBatch + kTokensPerPartBatch / 4);
    // A part begins in the data section, past the file's opening, so NextStatement may call an
    // unfinished statement truncated from the first one on.
    started_ = true;
}

// Answers false in every case, so a caller can return it directly. currentId_ is recorded as it
// stands and must name the instance at fault before the call; ReadData sets it again for that
// reason when it goes back over pending_.
bool StepReader::Fail(StepErrorCode code, uint64_t offset, std::string detail) {
    if (err_->code != StepErrorCode::None) return false; // keep the first error
    err_->code = code;
    err_->offset = offset;
    err_->detail = std::move(detail);
    err_->instanceId = currentId_;
    if (!part_) Locate(offset, err_->line, err_->column); // a part's error is found again by a read on one thread
    return false;
}

// Counts newlines onward from the last place asked for, so a run of rising offsets costs one pass
// over the file. An offset before the last place costs a new count from the file's start, which is
// why callers ask in file order where they can.
void StepReader::Locate(uint64_t offset, uint32_t& line, uint32_t& column) {
    if (offset > size_) offset = size_;
    if (offset < locatedOffset_) { // before the last place: count again from the start
        locatedOffset_ = locatedLineStart_ = 0;
        locatedLine_ = 1;
    }
    const char* p = data_ + locatedOffset_;
    const char* const end = data_ + offset;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', size_t(end - p));
        if (!nl) break;
        p = static_cast<const char*>(nl) + 1;
        if (locatedLine_ < UINT32_MAX) ++locatedLine_;
        locatedLineStart_ = uint64_t(p - data_);
    }
    locatedOffset_ = offset;
    line = locatedLine_;
    // Columns count bytes from 1: with the line starting at offset 10, offset 12 is column 3.
    const uint64_t col = offset - locatedLineStart_ + 1;
    column = col > UINT32_MAX ? UINT32_MAX : uint32_t(col);
}

void StepReader::Note(uint64_t offset, const std::string& what) {
    if (report_->Full()) { // counted only: its place is not looked for
        report_->AddUnlisted(1);
        return;
    }
    uint32_t line = 0, column = 0;
    Locate(offset, line, column);
    std::string text = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (currentId_) text += " (#" + std::to_string(currentId_) + ")";
    report_->Add(text + ": " + what);
}

// Uses the line and column taken while the reference was read. Looking them up at the end of the
// read would send Locate back to the file's start.
void StepReader::NoteAt(const Pending& p, const std::string& what) {
    if (report_->Full()) {
        report_->AddUnlisted(1);
        return;
    }
    std::string text = "line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
    if (p.sourceId) text += " (#" + std::to_string(p.sourceId) + ")";
    report_->Add(text + ": " + what);
}

// Numbers below limit_ take one bit each and the others go into a set, so a single huge number
// cannot make the bit array huge. Number 130, for example, needs three words and sets bit 2 of
// word 2.
void StepReader::SkippedIds::Insert(uint32_t id) {
    if (id >= limit_) {
        beyond_.insert(id);
        return;
    }
    // Growing by at least half keeps rising numbers from resizing the array at each new word.
    if (id / 64 >= bits_.size()) bits_.resize(std::max<size_t>(id / 64 + 1, bits_.size() + bits_.size() / 2), 0);
    bits_[id / 64] |= uint64_t(1) << (id % 64);
}

// A word past the end of bits_ was never needed by Insert, so its numbers are not in the set.
bool StepReader::SkippedIds::Contains(uint32_t id) const {
    if (id >= limit_) return !beyond_.empty() && beyond_.count(id) != 0;
    return id / 64 < bits_.size() && (bits_[id / 64] >> (id % 64) & 1) != 0;
}

// Called with pos_ on the first token of a statement that has no ';'. If that token is a usable
// instance number the message names it; currentId_ is cleared first so that the previous instance
// is not blamed. The error's place is the file's end, not the statement's start.
bool StepReader::Truncated() {
    currentId_ = 0;
    if (batch_.tokens[pos_].kind() == TokenKind::InstanceName) {
        uint32_t id;
        if (InstanceNumber(batch_.Text(data_, batch_.tokens[pos_]), id)) currentId_ = id;
    }
    return Fail(StepErrorCode::UnexpectedEnd, size_,
                std::string("the file ends inside ") +
                    (currentId_ ? "instance #" + std::to_string(currentId_) : std::string("a statement")) +
                    ", before its ';'");
}

bool StepReader::ExpectedHere(const char* what) {
    // Cut to 40 bytes, since the token may be a string of any length.
    std::string found = Kind() == TokenKind::End ? "end of statement" : std::string(Text().substr(0, 40));
    return Fail(StepErrorCode::Expected, Offset(), std::string("expected ") + what + ", found " + found);
}

// Takes the token only when it matches. On a mismatch pos_ stays, so the error gives the place of
// the token found instead.
bool StepReader::Expect(TokenKind kind, const char* what) {
    if (Kind() != kind) return ExpectedHere(what);
    ++pos_;
    return true;
}

// Makes pos_ stand on the first token of a statement, loading a batch when the last one is used
// up. Call it between statements: a new batch replaces the tokens, so indices kept from before no
// longer hold. False with err empty means the tokens ran out, which the caller judges; false with
// err set is an error.
bool StepReader::NextStatement(StepError& err) {
    if (pos_ >= batch_.tokens.size()) {
        if (feed_.AtEnd()) return false;
        // A lenient read counts lines up to here while the pages are still there, so that a report line later
        // (or a place kept for the end) need not read the file again from an earlier place.
        if (report_ && !report_->Full()) {
            uint32_t line, column;
            Locate(feed_.Position(), line, column);
        }
        if (release_) release_(feed_.Position());
        pos_ = 0;
        if (!feed_.Next(batch_, err)) return false;
        if (batch_.tokens.empty()) return false;
    }
    // A file that does not even start like one is not called truncated.
    if (pos_ >= batch_.openTail && started_) return Truncated();
    return true;
}

uint64_t StepReader::NameCache::Hash(std::string_view s) {
    // The length and the first and last 8 bytes tell the names of a schema apart well enough; Find
    // compares the whole name anyway.
    uint64_t a = 0, b = 0;
    const size_t n = s.size();
    // For names of 8 to 15 bytes the two loads overlap: of 10 bytes, a takes 0 to 7 and b takes 2
    // to 9. Shorter names fill a alone, padded with zeros, and the length mixed in below tells
    // names apart whose padding would look the same.
    if (n >= 8) {
        std::memcpy(&a, s.data(), 8);
        std::memcpy(&b, s.data() + n - 8, 8);
    } else if (n) {
        std::memcpy(&a, s.data(), n);
    }
    uint64_t h = (a * 0x9E3779B97F4A7C15ull ^ b) * 0xFF51AFD7ED558CCDull ^ n;
    return h ^ (h >> 29);
}

// Probes slot after slot from the hash's low bits, which needs kSlots to be a power of two. On a
// miss, slot is where Put may store the name, or kSlots for not at all; on a hit it is left unset.
// The comparison is byte for byte, so another spelling of a name is another entry.
const void* StepReader::NameCache::Find(std::string_view s, uint64_t h, size_t& slot) const {
    for (size_t i = h & (kSlots - 1), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
        const Entry& e = slots[i];
        if (!e.def) {
            // Once half the slots are taken nothing more is stored. Probe runs stay short, and an
            // empty slot remains to end the search for a name that is not there.
            slot = used < kSlots / 2 ? i : kSlots;
            return nullptr;
        }
        if (e.hash == h && e.name == s) return e.def;
    }
    slot = kSlots;
    return nullptr;
}

// The slot must come from a Find of the same name with no other Put in between. A null def is not
// stored, because null marks an empty slot; an unknown name is therefore looked up in the schema
// each time it occurs. The name is copied, so the entry does not depend on the file's bytes.
void StepReader::NameCache::Put(size_t slot, std::string_view s, uint64_t h, const void* def) {
    if (slot >= kSlots || !def) return;
    slots[slot].hash = h;
    slots[slot].name.assign(s);
    slots[slot].def = def;
    ++used;
}

// One reader goes through two schemas, the header's and then the model's. A definition cached
// under the first must not answer for the second, so a change of schema empties both caches.
void StepReader::ResetCaches() {
    if (cachedSchema_ == schema_) return;
    entityCache_ = NameCache();
    typeCache_ = NameCache();
    cachedSchema_ = schema_;
}

// Null means the schema has no such entity; whether that is an error or a skipped instance is left
// to the caller.
const EntityDef* StepReader::LookupEntity(std::string_view name) {
    ResetCaches();
    const uint64_t h = NameCache::Hash(name);
    size_t slot;
    if (const void* d = entityCache_.Find(name, h, slot)) return static_cast<const EntityDef*>(d);
    const EntityDef* e = schema_->FindEntity(name);
    entityCache_.Put(slot, name, h, e);
    return e;
}

// Has a cache apart from the entities' because entries hold untyped pointers: in a shared one, a
// type and an entity of the same name would be cast to each other.
const DefinedTypeDef* StepReader::LookupType(std::string_view name) {
    ResetCaches();
    const uint64_t h = NameCache::Hash(name);
    size_t slot;
    if (const void* d = typeCache_.Find(name, h, slot)) return static_cast<const DefinedTypeDef*>(d);
    const DefinedTypeDef* t = schema_->FindType(name);
    typeCache_.Put(slot, name, h, t);
    return t;
}

// The common end of ReadHeader and ReadData. On failure the model is cleared, so the caller is not
// left with a half-read one. A failure with err still empty comes from tokens that ran out between
// statements, and gets its error here.
bool StepReader::Finish(StepError& err, bool ok) {
    model_->ExpectStepBytes(0);
    if (!ok || err) {
        if (!err) { // ended without a reported cause: the file stopped inside the structure
            uint64_t at = size_;
            err.code = StepErrorCode::UnexpectedEnd;
            err.offset = at;
            err.detail = "the file ends before END-ISO-10303-21;";
            Locate(at, err.line, err.column);
        }
        model_->Clear();
        // The records point into slots of the instances just cleared.
        pending_.clear();
        pending_.shrink_to_fit();
        return false;
    }
    return true;
}

// ---- Header ---------------------------------------------------------------------------------------------

bool StepReader::ReadHeader(Model& header, StepError& err) {
    // The helpers work through these members, so they are set before the first token is read.
    // ReadData sets them again for its own model and schema.
    err_ = &err;
    model_ = &header;
    schema_ = &header.Schema();
    arena_ = &header.BulkArena();
    currentId_ = 0;
    auto body = [&]() -> bool {
        if (!NextStatement(err)) return false;
        if (Kind() != TokenKind::IsoStart)
            return Fail(StepErrorCode::MissingHeader, Offset(), "the file must start with ISO-10303-21;");
        ++pos_;
        // From here on an unfinished statement is reported as a truncated file; before, the text
        // is not known to be a STEP file at all.
        started_ = true;
        if (!Expect(TokenKind::Semicolon, "';'")) return false;
        if (!NextStatement(err)) return false;
        if (Kind() != TokenKind::Keyword || !KeywordIs(Text(), "HEADER"))
            return Fail(StepErrorCode::MissingHeader, Offset(), "expected HEADER;");
        ++pos_;
        if (!Expect(TokenKind::Semicolon, "';'")) return false;
        const char* required[] = {"FILE_DESCRIPTION", "FILE_NAME", "FILE_SCHEMA"};
        size_t count = 0;
        const Instance* fileSchema = nullptr;
        for (;;) {
            if (!NextStatement(err)) return false;
            if (Kind() != TokenKind::Keyword) return ExpectedHere("a header entity or ENDSEC");
            std::string_view name = Text();
            uint64_t at = Offset();
            if (KeywordIs(name, "ENDSEC")) {
                ++pos_;
                if (!Expect(TokenKind::Semicolon, "';'")) return false;
                break;
            }
            // The first three header entities have a fixed order. From the fourth on, any entity
            // the header's schema knows is taken.
            if (count < 3 && !KeywordIs(name, required[count]))
                return Fail(StepErrorCode::BadHeader, at, std::string("expected ") + required[count]);
            const EntityDef* e = LookupEntity(name);
            if (!e) return Fail(StepErrorCode::BadHeader, at, "unknown header entity " + std::string(name));
            ++pos_;
            Instance* inst = NewInstance(*e, 0);
            if (!ReadEntityParameters(*inst, *e)) return false;
            if (!Expect(TokenKind::Semicolon, "';'")) return false;
            // The order check above makes the third entity FILE_SCHEMA. Its offset is kept because
            // ReadData reports a schema mismatch at this place, when the header's tokens may be
            // gone.
            if (count == 2) {
                fileSchema = inst;
                fileSchemaOffset_ = at;
            }
            ++count;
        }
        // count is the index of the first one missing, so it picks its name. Past this line
        // fileSchema is set, as the third entity was read.
        if (count < 3) return Fail(StepErrorCode::BadHeader, Offset(), std::string("missing ") + required[count]);
        // The schema names, from the first (and only) attribute of file_schema.
        schemaNames_.clear();
        const Instance& fs = *fileSchema;
        // An unset attribute, or an aggregate without strings, leaves schemaNames_ empty, which is
        // reported just below.
        if (fs.AttrCount() > 0 && fs.Codes()[0] == code::Aggregate) {
            const Aggregate* a = fs.Words()[0].aggr;
            for (uint32_t i = 0; i < a->size; ++i)
                if (a->Codes()[i] == code::String) schemaNames_.emplace_back(a->Words()[i].text);
        }
        if (schemaNames_.empty()) return Fail(StepErrorCode::BadHeader, fileSchemaOffset_, "FILE_SCHEMA names no schema");
        // The data section, or a section this reader does not take.
        if (!NextStatement(err)) return false;
        if (Kind() == TokenKind::Keyword &&
            (KeywordIs(Text(), "ANCHOR") || KeywordIs(Text(), "REFERENCE") || KeywordIs(Text(), "SIGNATURE")))
            return Fail(StepErrorCode::UnsupportedSection, Offset(), std::string(Text()) + " sections are not read");
        if (Kind() != TokenKind::Keyword || !KeywordIs(Text(), "DATA")) return ExpectedHere("DATA");
        // DATA may carry a name and schema list (a later edition); they add nothing here.
        while (Kind() != TokenKind::Semicolon && Kind() != TokenKind::End) ++pos_;
        return Expect(TokenKind::Semicolon, "';'");
    };
    // The body is a lambda so that each of its early returns still goes through Finish.
    bool ok = body();
    return Finish(err, ok);
}

// ---- Data -----------------------------------------------------------------------------------------------

namespace {

// The schema names of FILE_SCHEMA as a message shows them: each quoted, cut to kMaxNameShown bytes, with bytes
// that are no printable ASCII shown as '?', at most kMaxNamesShown of them.
std::string SchemaNamesText(const std::vector<std::string>& names) {
    constexpr size_t kMaxNameShown = 64, kMaxNamesShown = 4;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kMaxNamesShown; ++i) {
        text += i ? ", '" : "'";
        for (size_t k = 0; k < names[i].size() && k < kMaxNameShown; ++k) {
            const unsigned char c = static_cast<unsigned char>(names[i][k]);
            text += c >= 0x20 && c < 0x7F ? char(c) : '?';
        }
        text += names[i].size() > kMaxNameShown ? "...'" : "'";
    }
    if (names.size() > kMaxNamesShown) text += ", ...";
    return text;
}

} // namespace

// The statement loop of whole reads and parts alike. It ends well in two ways: after
// END-ISO-10303-21; with nothing behind it, or, for a part, when the feed stopped at the part's
// limit without an error. In a whole read, running out of tokens answers false with err empty, and
// Finish supplies the error.
bool StepReader::ReadStatements(StepError& err) {
    for (;;) {
        // Cleared for each statement, so an error between instances is not put down to the last
        // one read.
        currentId_ = 0;
        if (!NextStatement(err)) return part_ && !err && feed_.Stopped(); // a part ends at its limit
        TokenKind k = Kind();
        if (k == TokenKind::InstanceName) {
            uint32_t id;
            uint64_t at = Offset();
            std::string_view t = Text();
            if (!InstanceNumber(t, id))
                return Fail(StepErrorCode::NumberOutOfRange, at, "instance numbers run from #1 to #4294967295");
            currentId_ = id;
            ++pos_;
            if (!Expect(TokenKind::Equals, "'='")) return false;
            skippedStatement_ = false;
            if (!part_ && model_->FindByStepId(id)) { // a part's duplicates are found when it is adopted
                if (!report_)
                    return Fail(StepErrorCode::DuplicateInstance, at, "#" + std::to_string(id) + " is defined twice");
                // The number enters skipped_ although the first instance bears it. References
                // still reach the first instance, because ReadReference asks the model before
                // skipped_.
                if (!SkipInstance(at, "#" + std::to_string(id) + " is defined twice: the later instance skipped"))
                    return false;
            } else if (Kind() == TokenKind::Keyword) {
                std::string_view name = Text();
                const EntityDef* e = LookupEntity(name);
                if (!e || e->isAbstract) {
                    if (!report_) {
                        if (!e) return Fail(StepErrorCode::UnknownEntity, Offset(), std::string(name));
                        return Fail(StepErrorCode::AbstractEntity, Offset(), e->name);
                    }
                    std::string why;
                    // A full report only counts, so the text would be built for nothing at each
                    // further skipped instance.
                    if (!report_->Full())
                        why = (!e ? "unknown entity " + std::string(name) : "abstract entity " + e->name) +
                              ": instance skipped";
                    if (!SkipInstance(Offset(), why)) return false;
                } else {
                    ++pos_;
                    Instance* inst = NewInstance(*e, id);
                    if (!ReadEntityParameters(*inst, *e)) return false;
                }
            } else if (Kind() == TokenKind::LParen) {
                if (!ReadComplexInstance(id)) return false;
            } else {
                return ExpectedHere("an entity name");
            }
            // Serves read and skipped instances alike, since SkipInstance stops on the ';' without
            // taking it.
            if (!Expect(TokenKind::Semicolon, "';'")) return false;
            if (!skippedStatement_) ++instancesRead_;
            continue;
        }
        if (k == TokenKind::Keyword && KeywordIs(Text(), "ENDSEC")) {
            ++pos_;
            if (!Expect(TokenKind::Semicolon, "';'")) return false;
            if (!NextStatement(err)) return false;
            if (Kind() == TokenKind::Keyword && KeywordIs(Text(), "DATA")) { // a further data section
                while (Kind() != TokenKind::Semicolon && Kind() != TokenKind::End) ++pos_;
                if (!Expect(TokenKind::Semicolon, "';'")) return false;
                continue;
            }
            if (Kind() != TokenKind::IsoEnd) return ExpectedHere("END-ISO-10303-21 or DATA");
            ++pos_;
            if (!Expect(TokenKind::Semicolon, "';'")) return false;
            // True means another statement follows, which is an error. False is the good case
            // unless err was set while looking, for example by text the scanner could not take;
            // hence the answer !err below.
            if (NextStatement(err))
                return Fail(StepErrorCode::TrailingContent, Offset(), "nothing may follow END-ISO-10303-21;");
            // Tells a part that read through the file's end from one that stopped at its limit.
            if (part_) part_->sawEnd = true;
            return !err;
        }
        return ExpectedHere("an instance (#id=...) or ENDSEC");
    }
}

// A whole read creates the instance in the model at once. A part has no model: it makes the
// instance in its own arena and lists it with its STEP id in part_->run, in reading order.
Instance* StepReader::NewInstance(const EntityDef& entity, uint32_t stepId) {
    if (!part_) return model_->CreateInstance(entity, stepId);
    Instance* inst = Model::MakeDetachedInstance(part_->arena, entity);
    part_->run.Add(*inst, entity, stepId);
    return inst;
}

bool StepReader::ReadPart(const SchemaDef& schema, StepPart& part, StepError& err) {
    err_ = &err;
    // Without a model, whatever uses model_ must be kept behind a check of part_, as NewInstance,
    // ReadReference and the duplicate check do.
    model_ = nullptr;
    schema_ = &schema;
    part_ = &part;
    arena_ = &part.arena;
    currentId_ = 0;
    const bool ok = ReadStatements(err) && !err;
    // Set whether or not the read went well: it is how far this part's feed came, past its limit
    // when its last statement crossed it.
    part.end = feed_.Position();
    return ok;
}

namespace {

// Resolves the references held in one slot of declared type `type` (members of aggregates too); false at a
// reference to no instance or to one the type does not take.
bool ResolveSlot(const Model& model, const TypeDesc& type, Word& word, uint8_t& code,
                 bool (*fits)(const TypeDesc&, const Instance&)) {
    // The word holds the STEP id that ReadReference stored. It is looked up first, then
    // overwritten by the instance.
    if (code == code::ForwardRef) {
        const Instance* target = model.FindByStepId(uint32_t(word.bits));
        if (!target || !fits(type, *target)) return false;
        Model::SetInstance(SlotRef{&word, &code}, *target);
        return true;
    }
    if (code == code::Tagged) { // a select value through a defined type: the type's underlying one
        TaggedValue& tagged = *word.tagged;
        if (tagged.code != code::ForwardRef && tagged.code != code::Aggregate) return true;
        const DefinedTypeDef* defined = DefinedTypeById(tagged.typeId);
        // The target is checked against what the tag's own type holds, not against the select the
        // tagged value stands in.
        return defined && ResolveSlot(model, defined->underlying, tagged.value, tagged.code, fits);
    }
    if (code != code::Aggregate || !type.element) return true;
    const TypeDesc& elem = *type.element;
    // Members of other types, such as numbers or strings, hold no references. Leaving here spares
    // a walk over long lists of coordinates.
    if (elem.primitive != sdaiINSTANCE && elem.primitive != sdaiADB && elem.primitive != sdaiAGGR) return true;
    Aggregate& a = *word.aggr;
    Word* words = a.Words();
    uint8_t* codes = a.Codes();
    for (uint32_t i = 0; i < a.size; ++i)
        if (!ResolveSlot(model, elem, words[i], codes[i], fits)) return false;
    return true;
}

} // namespace

// Handles the instances from up to, but not including, to, the share of one call. Each STEP id
// must be filed in the model before the first call, because a number not found counts as an error
// here and not as one still to come. It stops at the first bad reference and leaves the earlier
// ones resolved.
bool StepReader::ResolveAdopted(Model& model, size_t from, size_t to) {
    const BigVector<Instance*>& all = model.Instances();
    for (size_t i = from; i < to; ++i) {
        Instance& inst = *all[i];
        const EntityDef& e = inst.Entity();
        const uint32_t n = uint32_t(e.stepAttributes.size());
        Word* words = inst.Words();
        uint8_t* codes = inst.Codes();
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t c = codes[k];
            if (c != code::ForwardRef && c != code::Aggregate && c != code::Tagged) continue;
            if (!ResolveSlot(model, e.stepAttributes[k]->type, words[k], codes[k], &ReferenceFits)) return false;
        }
    }
    return true;
}

// One match is enough: a file that names several schemas is read if the model's is among them.
bool StepReader::NamesSchema(const SchemaDef& schema) const {
    for (const std::string& s : schemaNames_)
        if (NamesEqual(s, schema.name)) return true;
    return false;
}

// Needs ReadHeader to have run on the same reader, for the schema names and the position. The
// statements are read first, then the waiting references are resolved and checked one by one, and
// last the aggregates that lost members are closed up.
bool StepReader::ReadData(Model& model, StepError& err) {
    err_ = &err;
    model_ = &model;
    schema_ = &model.Schema();
    arena_ = &model.BulkArena();
    currentId_ = 0;
    // Numbers below the file's size in bytes go into the bit array, which ties the memory for it
    // to a fraction of the file's size.
    skipped_.SetLimit(size_);
    auto body = [&]() -> bool {
        if (model.InstanceCount() == 0) model.ExpectStepBytes(size_ - feed_.Position());
        if (!NamesSchema(model.Schema()))
            return Fail(StepErrorCode::SchemaMismatch, fileSchemaOffset_,
                        "the file's schema is " + SchemaNamesText(schemaNames_) + ", not " + model.Schema().name);
        return ReadStatements(err);
    };
    bool ok = body();
    if (ok) {
        // Every reference must now find its instance, of an entity the attribute accepts.
        model.ResolveForwardReferences(nullptr);
        const Pending* dangling = nullptr;
        // Reports in file order; the references were read in it (a sort would need a second list's memory).
        const auto byOffset = [](const Pending& a, const Pending& b) { return a.offset < b.offset; };
        if (report_ && !std::is_sorted(pending_.begin(), pending_.end(), byOffset))
            std::stable_sort(pending_.begin(), pending_.end(), byOffset);
        for (const Pending& p : pending_) {
            const char* done = p.aggr ? ": reference removed from its aggregate" : ": attribute left unset";
            // A record without a slot was made by DropSkippedReference, which runs only in lenient
            // reading, so report_ is set here. It exists just to bring its line out in file order.
            if (!p.slot.word) { // dropped when it was read
                if (!report_->Full()) NoteAt(p, "#" + std::to_string(p.targetId) + " was skipped" + done);
                else report_->AddUnlisted(1);
                continue;
            }
            // ResolveForwardReferences left this slot without an instance, so no instance in the
            // model has the number. Strict reading remembers the earliest such place and goes on,
            // because a reference to a wrong entity, found anywhere in the list, is reported in
            // preference.
            if (*p.slot.code != code::Instance) {
                if (report_) {
                    if (!report_->Full())
                        NoteAt(p, "#" + std::to_string(p.targetId) +
                                      (skipped_.Contains(p.targetId) ? " was skipped" : " is not in the file") + done);
                    else
                        report_->AddUnlisted(1);
                    DropReference(p.slot, p.aggr);
                    continue;
                }
                if (!dangling || p.offset < dangling->offset) dangling = &p;
                continue;
            }
            const Instance* target = Model::InstanceById(p.slot.word->ref);
            if (target && !ReferenceFits(*p.type, *target)) {
                // Long past the statement that held the reference, currentId_ is set back so that
                // Fail and the error name the right instance.
                currentId_ = p.sourceId;
                std::string what = "#" + std::to_string(target->StepId()) + " is " + target->Entity().name + ", not " +
                                   TypeName(*p.type);
                if (report_) {
                    NoteAt(p, what + done);
                    DropReference(p.slot, p.aggr);
                    continue;
                }
                ok = Fail(StepErrorCode::BadReferenceTarget, p.offset, what);
                break;
            }
        }
        // These references were only counted while reading, because ReadParameter may take back
        // the ones that belong to a value it drops. Now the count is final.
        if (ok && report_) report_->AddUnlisted(droppedUnlisted_);
        // Has to wait until the loop above is done: closing the gaps moves members, and the slots
        // in pending_ would then point at others.
        if (ok) CompactAggregates();
        if (ok && dangling) {
            currentId_ = dangling->sourceId;
            ok = Fail(StepErrorCode::DanglingReference, dangling->offset, "no instance has this number");
        }
        pending_.clear();
        pending_.shrink_to_fit();
    }
    return Finish(err, ok);
}

// Expects exactly one value for each entry of stepAttributes. A ')' met before value i means i
// were found: for an entity of three, "(1,2)" stops at i = 2. RepairParameterCount takes the
// closing ')' itself, so its answer is returned as it is.
bool StepReader::ReadEntityParameters(Instance& inst, const EntityDef& e) {
    if (!Expect(TokenKind::LParen, "'('")) return false;
    const size_t n = e.stepAttributes.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            if (Kind() == TokenKind::Comma) {
                ++pos_;
            } else if (Kind() == TokenKind::RParen) {
                if (report_) return RepairParameterCount(e, n, i);
                return Fail(StepErrorCode::ParameterCount, Offset(),
                            e.name + " takes " + std::to_string(n) + " parameters, found " + std::to_string(i));
            } else {
                return ExpectedHere("','");
            }
        } else if (Kind() == TokenKind::RParen) {
            if (report_) return RepairParameterCount(e, n, 0);
            return Fail(StepErrorCode::ParameterCount, Offset(),
                        e.name + " takes " + std::to_string(n) + " parameters, found 0");
        }
        if (!ReadParameter(e, uint32_t(i), inst)) return false;
    }
    if (Kind() == TokenKind::Comma) {
        if (report_) return RepairParameterCount(e, n, n);
        return Fail(StepErrorCode::ParameterCount, Offset(),
                    e.name + " takes " + std::to_string(n) + " parameters, found more");
    }
    return Expect(TokenKind::RParen, "')'");
}

bool StepReader::ReadParameter(const EntityDef& e, uint32_t i, Instance& inst) {
    // The marks record the state before the value. A failure deep in an aggregate may come after
    // many references were noted, and undoing it goes back to here.
    const size_t start = pos_;
    const size_t pendingMark = pending_.size();
    const size_t droppedKeptMark = droppedKept_;
    const uint64_t droppedUnlistedMark = droppedUnlisted_;
    // An aggregate that failed returns without giving memberOf_ back, so it is cleared here.
    // Otherwise a single reference read next would be taken for a member of the abandoned
    // aggregate.
    memberOf_ = nullptr;
    SlotRef slot = inst.SlotIn(i, uint32_t(e.stepAttributes.size()));
    if (ReadValue(e.stepAttributes[i]->type, slot, e.stepDerived[i], 0)) return true;
    const std::string where = e.name + "." + e.stepAttributes[i]->name;
    if (err_->code == StepErrorCode::ParameterKind && err_->detail.find(" for ") == std::string::npos)
        err_->detail += " for " + where;
    if (!report_ || !RepairableValueError(err_->code)) return false;
    // The value is well-formed but does not fit: forget what was made of it and leave the attribute unset.
    const uint64_t at = err_->offset;
    // Saved before the error is reset. The reset is needed because Fail keeps the first error and
    // would ignore every later one.
    std::string what = std::string(StepErrorName(err_->code)) + ": " + err_->detail;
    *err_ = StepError();
    // Records made since the mark point into the value being given up; left in, ReadData would
    // report them for an attribute that is already unset.
    pending_.resize(pendingMark);
    droppedKept_ = droppedKeptMark;
    droppedUnlisted_ = droppedUnlistedMark;
    Model::SetUnset(slot);
    // The error may have struck in the middle of the value, so it is skipped again from its first
    // token as a whole.
    pos_ = start;
    SkipValue();
    if (what.find(where) == std::string::npos) what += " (" + where + ")";
    Note(at, what + ": attribute left unset");
    return true;
}

// Stops before the ',' or ')' that belongs to the enclosing list and leaves it to the caller. In
// "(1,(2,3)),5" it stops at the comma before 5, since the inner commas lie at depth 1 or 2. A ';'
// or the end of the tokens stops it even with parentheses open.
void StepReader::SkipValue() {
    int depth = 0;
    for (;;) {
        const TokenKind k = Kind();
        if (k == TokenKind::End || k == TokenKind::Semicolon) return;
        if (depth == 0 && (k == TokenKind::Comma || k == TokenKind::RParen)) return;
        if (k == TokenKind::LParen) ++depth;
        else if (k == TokenKind::RParen) --depth;
        ++pos_;
    }
}

// Called on the ')' that came too early or on the ',' after the last expected value, and takes the
// closing ')' in both cases. Missing values need no work, as slots start unset.
bool StepReader::RepairParameterCount(const EntityDef& e, size_t expected, size_t found) {
    const uint64_t at = Offset();
    if (found < expected) {
        Note(at, e.name + " takes " + Plural(expected, "parameter") + ", found " + std::to_string(found) +
                     ": the missing ones left unset");
        return Expect(TokenKind::RParen, "')'");
    }
    // With 3 expected and "(1,2,3,4,5)" given, the loop starts at the comma after 3 and skips two
    // values, so the note says 5 found and the last 2 dropped.
    size_t extra = 0;
    while (Kind() == TokenKind::Comma) {
        ++pos_;
        ++extra;
        SkipValue();
    }
    if (!Expect(TokenKind::RParen, "')'")) return false;
    if (report_->Full()) report_->AddUnlisted(1);
    else
        Note(at, e.name + " takes " + Plural(expected, "parameter") + ", found " + std::to_string(expected + extra) +
                     ": the last " + std::to_string(extra) + " dropped");
    return true;
}

// Remembers the number so that references to it are dropped as well; currentId_ must hold it.
// Stops on the ';' without taking it, and leaves nothing of the instance in the model when called
// before NewInstance.
bool StepReader::SkipInstance(uint64_t offset, const std::string& why) {
    Note(offset, why);
    skipped_.Insert(uint32_t(currentId_));
    skippedStatement_ = true;
    while (Kind() != TokenKind::Semicolon && Kind() != TokenKind::End) ++pos_;
    return true;
}

// A member cannot be taken out of its aggregate at once, because pending_ may hold the slots of
// its other members. It is marked, and CompactAggregates closes the gap at the end.
void StepReader::DropReference(SlotRef slot, Aggregate* aggr) {
    if (!aggr) {
        Model::SetUnset(slot);
        return;
    }
    slot.word->bits = 0;
    *slot.code = kRemovedMember;
    // Several drops in a row usually come from one aggregate, so comparing with the last entry
    // keeps the list short. Repeats that slip through are removed before compacting.
    if (holed_.empty() || holed_.back() != aggr) holed_.push_back(aggr);
}

// Moves the kept members forward over the removed ones and keeps their order: #5, removed, #7
// becomes #5, #7 with size 2. kept never passes i, so no member is overwritten before it was
// moved.
void StepReader::CompactAggregates() {
    // Sorted just to bring equal pointers together for unique; the order in which aggregates are
    // compacted does not matter.
    std::sort(holed_.begin(), holed_.end());
    holed_.erase(std::unique(holed_.begin(), holed_.end()), holed_.end());
    for (Aggregate* a : holed_) {
        uint8_t* codes = a->Codes();
        uint32_t kept = 0;
        for (uint32_t i = 0; i < a->size; ++i) {
            if (codes[i] == kRemovedMember) continue;
            a->Words()[kept] = a->Words()[i];
            codes[kept] = codes[i];
            ++kept;
        }
        for (uint32_t i = kept; i < a->size; ++i) codes[i] = code::Unset;
        a->size = kept;
    }
    holed_.clear();
}

// Goes over the statement twice, as in (A(1)B(2)): first for the entity names and the place of
// each '(', then for the values, which can be stored only once the instance's entity is known.
// Going back works because token indices stay valid within a statement. On success pos_ is past
// the outer ')'.
bool StepReader::ReadComplexInstance(uint32_t stepId) {
    const uint64_t at = Offset();
    ++pos_; // '('
    struct Part {
        const EntityDef* entity;
        size_t open; // token index of its '('
    };
    std::vector<Part> parts;
    while (Kind() == TokenKind::Keyword) {
        const EntityDef* e = LookupEntity(Text());
        if (!e) {
            if (report_) return SkipInstance(Offset(), "unknown entity " + std::string(Text()) + ": instance skipped");
            return Fail(StepErrorCode::UnknownEntity, Offset(), std::string(Text()));
        }
        // Each entity may be given once. The search for the leaf below depends on it, since it
        // compares a count of parts with a count of entities.
        for (const Part& p : parts) {
            if (p.entity != e) continue;
            if (report_) return SkipInstance(Offset(), e->name + " given twice: instance skipped");
            return Fail(StepErrorCode::BadComplexInstance, Offset(), e->name + " given twice");
        }
        ++pos_;
        if (Kind() != TokenKind::LParen) return ExpectedHere("'('");
        parts.push_back({e, pos_});
        int depth = 0;
        do { // skip to the matching ')'; read later, once the instance's entity is known
            if (Kind() == TokenKind::LParen) ++depth;
            else if (Kind() == TokenKind::RParen) --depth;
            else if (Kind() == TokenKind::End || Kind() == TokenKind::Semicolon) return ExpectedHere("')'");
            ++pos_;
        } while (depth > 0);
    }
    if (parts.empty()) return ExpectedHere("an entity name");
    if (Kind() != TokenKind::RParen) return ExpectedHere("')'");
    const size_t close = pos_;
    // The instance's entity: the one part of which every other part is a supertype, with all its supertypes.
    const EntityDef* leaf = nullptr;
    for (const Part& p : parts) {
        // With no part given twice, equal counts and every part a supertype of p, or p itself,
        // mean that the parts are exactly p's full set. An entity with three bits in its ancestors
        // needs three parts, neither more nor fewer.
        bool all = AncestorCount(*p.entity) == parts.size();
        for (const Part& q : parts) all = all && p.entity->IsKindOf(*q.entity);
        if (all) leaf = p.entity;
    }
    if (!leaf || leaf->isAbstract) {
        if (report_) {
            pos_ = close;
            return SkipInstance(at, !leaf ? "the partial entities are not one entity with all its supertypes: "
                                            "instance skipped"
                                          : "abstract entity " + leaf->name + ": instance skipped");
        }
        if (!leaf)
            return Fail(StepErrorCode::BadComplexInstance, at,
                        "the partial entities are not one entity with all its supertypes");
        return Fail(StepErrorCode::AbstractEntity, at, leaf->name);
    }
    Instance* inst = NewInstance(*leaf, stepId);
    for (const Part& p : parts) {
        // The parts may stand in any order: each is read from its own '(' and its values go where
        // stepIndex places them in the leaf.
        pos_ = p.open + 1;
        size_t i = 0, expected = 0;
        // Must apply the same test as the loop below. Redeclared attributes, and those that are
        // not explicit or have no step index, take no parameter in the partial entity.
        for (const AttributeDef* a : p.entity->ownAttributes)
            if (a->kind == AttrKind::Explicit && !a->redeclares && a->stepIndex >= 0) ++expected;
        for (const AttributeDef* a : p.entity->ownAttributes) {
            if (a->kind != AttrKind::Explicit || a->redeclares || a->stepIndex < 0) continue;
            if (i > 0 && Kind() != TokenKind::RParen && !Expect(TokenKind::Comma, "','")) return false;
            if (Kind() == TokenKind::RParen) {
                if (report_) {
                    if (!RepairParameterCount(*p.entity, expected, i)) return false;
                    // The repair has taken the ')'. i is still below expected, so the check after
                    // the loop is passed over.
                    break;
                }
                return Fail(StepErrorCode::ParameterCount, Offset(), p.entity->name + " has too few parameters");
            }
            ++i;
            // Read as an attribute of the leaf, because the leaf decides whether an attribute
            // inherited from a supertype is derived and so written as '*'.
            if (!ReadParameter(*leaf, uint32_t(a->stepIndex), *inst)) return false;
        }
        if (i == expected && Kind() != TokenKind::RParen) {
            if (report_ && Kind() == TokenKind::Comma) {
                if (!RepairParameterCount(*p.entity, expected, expected)) return false;
                continue;
            }
            return Fail(StepErrorCode::ParameterCount, Offset(), p.entity->name + " has too many parameters");
        }
    }
    pos_ = close + 1;
    return true;
}

// The attribute's type decides what is tried, and the token must match it; a mismatch breaks out
// of the switch to the errors at the end. '$' is taken for derived attributes too, '*' for those
// alone. depth counts the aggregates and typed parameters around the value.
bool StepReader::ReadValue(const TypeDesc& type, SlotRef slot, bool derived, int depth) {
    const TokenKind k = Kind();
    if (k == TokenKind::Dollar) { // unset; slots start unset
        ++pos_;
        return true;
    }
    if (k == TokenKind::Star) {
        if (!derived) return Fail(StepErrorCode::DerivedMisuse, Offset(), "'*' where the attribute is not derived");
        ++pos_;
        return true;
    }
    if (derived) return Fail(StepErrorCode::DerivedMisuse, Offset(), "a value where the attribute is derived");
    switch (type.primitive) {
    case sdaiINTEGER: {
        int64_t v;
        if (k != TokenKind::Integer) break;
        // The file may hold larger integers than the slot: 2147483648 parses as 64 bits and is
        // refused here rather than cut.
        if (!ParseStepInteger(Text(), v) || v < INT32_MIN || v > INT32_MAX)
            return Fail(StepErrorCode::NumberOutOfRange, Offset(), "integer beyond 32 bits");
        Model::SetInteger(slot, int32_t(v));
        ++pos_;
        return true;
    }
    case sdaiREAL:
    case sdaiREAL8: {
        double v;
        // An integer is taken for a real, so 5 is read as 5.0.
        if (k != TokenKind::Real && k != TokenKind::Integer) break;
        if (!ParseStepReal(Text(), v)) return Fail(StepErrorCode::NumberOutOfRange, Offset(), "real beyond double");
        Model::SetReal(slot, v);
        ++pos_;
        return true;
    }
    case sdaiBOOLEAN:
    case sdaiLOGICAL: {
        if (k != TokenKind::Enumeration) break;
        std::string_view t = Text();
        if (t == ".T.") Model::SetBoolean(slot, true);
        else if (t == ".F.") Model::SetBoolean(slot, false);
        else if (t == ".U." && type.primitive == sdaiLOGICAL) Model::SetLogical(slot, 1);
        else return Fail(StepErrorCode::BadEnumLiteral, Offset(), std::string(t) + " is not " + TypeName(type));
        // SetBoolean stored .T. and .F. just above, but in a LOGICAL attribute the value must
        // carry the logical code whichever of the three it is.
        if (type.primitive == sdaiLOGICAL) *slot.code = code::Logical;
        ++pos_;
        return true;
    }
    case sdaiSTRING:
        if (k != TokenKind::String) break;
        return ReadString(slot);
    case sdaiBINARY: {
        if (k != TokenKind::Binary) break;
        std::string_view t = Text();
        // Drops the quotes at both ends of the token and stores the digits as text.
        Model::SetText(slot, code::Binary, arena_->CopyText(t.substr(1, t.size() - 2)));
        ++pos_;
        return true;
    }
    case sdaiENUMERATION: {
        if (k != TokenKind::Enumeration) break;
        const DefinedTypeDef* en = type.Enumeration();
        std::string_view t = Text();
        int32_t i = en ? en->LiteralIndex(t.substr(1, t.size() - 2)) : -1;
        if (i < 0) return Fail(StepErrorCode::BadEnumLiteral, Offset(), std::string(t) + " is not in " + TypeName(type));
        // The text comes from the schema's literal and not from the file, so the value carries the
        // schema's spelling.
        Model::SetText(slot, code::Enumeration, en->literals[size_t(i)].c_str());
        ++pos_;
        return true;
    }
    case sdaiINSTANCE:
        if (k != TokenKind::InstanceName) break;
        return ReadReference(type, slot);
    case sdaiAGGR:
        if (k != TokenKind::LParen) break;
        return ReadAggregate(type, slot, depth);
    case sdaiADB:
        if (k == TokenKind::InstanceName) return ReadReference(type, slot);
        if (k == TokenKind::Keyword) return ReadTyped(type.Select(), slot, depth);
        if (k == TokenKind::End || k == TokenKind::Semicolon) return ExpectedHere("a value");
        return Fail(StepErrorCode::ParameterKind, Offset(),
                    "a value of select " + TypeName(type) + " needs its type, as in IFCLABEL('text')");
    default:
        break;
    }
    // A missing value is a syntax error, which ends a lenient read too. A value of the wrong kind
    // goes on to ParameterKind, which ReadParameter can repair by leaving the attribute unset.
    if (k == TokenKind::End || k == TokenKind::Semicolon || k == TokenKind::RParen || k == TokenKind::Comma)
        return ExpectedHere("a value");
    return Fail(StepErrorCode::ParameterKind, Offset(),
                std::string(TokenKindName(k)) + " where " + TypeName(type) + " is expected");
}

bool StepReader::ReadString(SlotRef slot) {
    std::string_view t = Text();
    std::string_view body = t.substr(1, t.size() - 2);
    if (IsPlainStepString(body)) {
        Model::SetText(slot, code::String, arena_->CopyText(body));
    } else {
        // Decoded where it stays: no escape grows, so the body's length is room enough; the bytes the decoding
        // leaves over stay zero and terminate the text.
        char* text = arena_->AllocateText(body.size());
        size_t at = 0, length = 0;
        // at counts from the start of body, so the error's place adds 1 for the opening quote.
        if (!DecodeStepStringInto(body, text, length, at))
            return Fail(StepErrorCode::BadStringEscape, Offset() + 1 + at, "bad escape in string");
        Model::SetText(slot, code::String, text);
    }
    ++pos_;
    return true;
}

// An attribute without a named entity, or a select that is not known, takes any instance.
// Otherwise the target may also be a subtype of the entity named. Other types take no reference.
bool StepReader::ReferenceFits(const TypeDesc& type, const Instance& target) {
    if (type.primitive == sdaiINSTANCE) return !type.entity || target.Entity().IsKindOf(*type.entity);
    if (type.primitive == sdaiADB) {
        const DefinedTypeDef* sel = type.Select();
        return !sel || sel->SelectAcceptsEntity(target.Entity());
    }
    return false;
}

// A whole read meets three cases: the target was read already and is checked at once, it was
// skipped and the reference is dropped, or it is not known yet and the slot waits in pending_ for
// ReadData.
bool StepReader::ReadReference(const TypeDesc& type, SlotRef slot) {
    uint32_t id;
    const uint64_t at = Offset();
    if (!InstanceNumber(Text(), id))
        return Fail(StepErrorCode::NumberOutOfRange, at, "instance numbers run from #1 to #4294967295");
    ++pos_;
    if (part_) { // resolved once every part is adopted (ResolveAdopted)
        slot.word->bits = id;
        *slot.code = code::ForwardRef;
        return true;
    }
    if (const Instance* target = model_->FindByStepId(id)) {
        if (!ReferenceFits(type, *target)) {
            std::string what = "#" + std::to_string(id) + " is " + target->Entity().name + ", not " + TypeName(type);
            // In lenient reading this does not go through Fail, after which ReadParameter would
            // unset the whole attribute. An aggregate thus loses this one member and keeps the
            // rest.
            if (!report_) return Fail(StepErrorCode::BadReferenceTarget, at, what);
            Note(at, what + (memberOf_ ? ": reference removed from its aggregate" : ": attribute left unset"));
            DropReference(slot, memberOf_);
            return true;
        }
        Model::SetInstance(slot, *target);
        return true;
    }
    if (report_ && skipped_.Contains(id)) {
        DropSkippedReference(slot, at, id);
        return true;
    }
    model_->SetReference(slot, id);
    // Holds pointers to the slot and to its type, so both must stay in place until ReadData has
    // gone through the list.
    Pending p{slot, &type, at, uint32_t(currentId_), id, memberOf_};
    if (report_ && !report_->Full()) Locate(at, p.line, p.column);
    pending_.push_back(p);
    return true;
}

void StepReader::DropSkippedReference(SlotRef slot, uint64_t offset, uint32_t targetId) {
    DropReference(slot, memberOf_);
    // The report lists at most kMaxReportLines lines, and those read in file order come first: a reference
    // beyond as many kept here comes after every line it can still list.
    if (report_->Full() || droppedKept_ >= kMaxReportLines) {
        ++droppedUnlisted_;
        return;
    }
    // Has no slot, as the reference is already dropped; the place is located now, while reading is
    // still near it.
    Pending p{SlotRef{nullptr, nullptr}, nullptr, offset, uint32_t(currentId_), targetId, memberOf_};
    Locate(offset, p.line, p.column);
    pending_.push_back(p);
    ++droppedKept_;
}

// Reads the members into one allocation, sized by counting them ahead. Depth is shared with
// ReadTyped, so the limit bounds the recursion however the two are mixed.
bool StepReader::ReadAggregate(const TypeDesc& type, SlotRef slot, int depth) {
    if (depth >= kMaxAggregateDepth)
        return Fail(StepErrorCode::NestingTooDeep, Offset(), "aggregates nested more than 64 deep");
    const uint64_t open = Offset();
    ++pos_; // '('
    // Count the members first so the aggregate is allocated once at its size.
    uint32_t count = 0;
    {
        // Members are counted by the commas at this level: "(1,(2,3),4)" has two, so three
        // members, and "()" has none. "(1,)" counts two, and reading the second then fails at the
        // ')'.
        int d = 0;
        size_t i = pos_;
        const size_t n = batch_.tokens.size();
        bool any = false;
        for (; i < n; ++i) {
            TokenKind k = batch_.tokens[i].kind();
            if (k == TokenKind::LParen) ++d;
            else if (k == TokenKind::RParen) {
                // At depth 0 this is the aggregate's own ')'. Leaving before any is set is what
                // makes "()" count zero.
                if (d-- == 0) break;
            } else if (k == TokenKind::Semicolon) {
                i = n;
                break;
            } else if (k == TokenKind::Comma && d == 0) {
                ++count;
            }
            any = true;
        }
        if (i >= n) return Fail(StepErrorCode::Expected, open, "aggregate not closed by ')'");
        if (any) ++count;
    }
    Aggregate* a = Model::NewAggregateIn(*arena_, slot, AggregateKindCode(type.aggregate), count);
    const TypeDesc& elem = *type.element;
    Aggregate* const outer = memberOf_;
    Word* const words = a->Words(); // made in one piece with all its members: they stay where they are
    uint8_t* const codes = a->Codes();
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 && !Expect(TokenKind::Comma, "','")) return false;
        if (Kind() == TokenKind::Dollar && !type.optionalMembers)
            return Fail(StepErrorCode::ParameterKind, Offset(), "'$' as a member of an aggregate without OPTIONAL");
        // DropReference has to know which aggregate holds the member being read. A nested
        // aggregate puts itself here while it is read and restores this one when it ends well.
        memberOf_ = a;
        if (!ReadValue(elem, SlotRef{words + i, codes + i}, false, depth + 1)) return false;
    }
    memberOf_ = outer;
    return Expect(TokenKind::RParen, "')'");
}

// Reads a value written with its type, NAME(value), into a tagged value whose inner slot is filled
// by ReadValue. Without a select to check against, any known type that is not itself a select is
// taken.
bool StepReader::ReadTyped(const DefinedTypeDef* select, SlotRef slot, int depth) {
    if (depth >= kMaxAggregateDepth)
        return Fail(StepErrorCode::NestingTooDeep, Offset(), "typed parameters nested more than 64 deep");
    const uint64_t at = Offset();
    std::string_view name = Text();
    const DefinedTypeDef* type = LookupType(name);
    if (!type) return Fail(StepErrorCode::BadTypedParameter, at, "no type " + std::string(name));
    if (type->kind == DefinedTypeKind::Select || (select && !select->SelectAcceptsType(*type)))
        return Fail(StepErrorCode::BadTypedParameter, at,
                    type->name + " is not a type of " + (select ? select->name : std::string("the select")));
    ++pos_;
    if (!Expect(TokenKind::LParen, "'('")) return false;
    TaggedValue* tv = Model::NewTaggedIn(*arena_, slot, *type);
    SlotRef inner{&tv->value, &tv->code};
    // ReadValue would accept '$' and leave a tag without a value, so it is refused before the
    // call.
    if (Kind() == TokenKind::Dollar || Kind() == TokenKind::Star)
        return Fail(StepErrorCode::ParameterKind, Offset(), "a typed parameter needs a value");
    if (type->kind == DefinedTypeKind::Enumeration) {
        // A description on the stack is enough here: reading an enumeration keeps no pointer to
        // its type, unlike a reference, whose type goes into pending_.
        TypeDesc en;
        en.primitive = sdaiENUMERATION;
        en.definedType = type;
        if (!ReadValue(en, inner, false, depth + 1)) return false;
    } else if (!ReadValue(type->underlying, inner, false, depth + 1)) {
        return false;
    }
    return Expect(TokenKind::RParen, "')'");
}

} // namespace edmkit::step
