// Encoding and decoding of stored models, and the file helpers of the database folder.
#include "model/ModelFile.h"

#include "core/Errors.h"
#include "core/ReplacingFile.h"
#include "model/Bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace edmkit {

namespace {

constexpr char kMagic[8] = {'E', 'D', 'M', 'K', 'M', 'O', 'D', 'L'};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
constexpr int kMaxDepth = 32; // nesting of aggregates and tagged values in a stored value
constexpr size_t kReleaseStep = 8u << 20; // pages of a mapped file are given back in steps of this size

struct Encoder {
    ByteWriter& w;
    const std::vector<uint32_t>& ordinal; // model position -> ordinal + 1
    const Model& model;

    void Value(const Word& word, uint8_t c, int depth) {
        switch (c) {
        case code::Integer:
        case code::Boolean:
        case code::Logical:
            w.CodeU32(c, uint32_t(word.integer));
            break;
        case code::Real: {
            uint64_t bits;
            std::memcpy(&bits, &word.real, 8);
            w.CodeU64(c, bits);
            break;
        }
        case code::String:
        case code::Binary:
        case code::Enumeration:
            w.U8(c);
            w.Str(word.text);
            break;
        case code::Instance: {
            Instance* target = Model::InstanceById(word.ref);
            uint32_t ord = target && &target->Owner() == &model ? ordinal[target->modelPos] : 0;
            if (!ord) {
                w.U8(code::Unset);
                break;
            }
            w.CodeU32(c, ord - 1);
            break;
        }
        case code::Aggregate: {
            const Aggregate& a = *word.aggr;
            if (depth >= kMaxDepth) {
                w.U8(code::Unset);
                break;
            }
            w.U8(c);
            w.U8(a.kind);
            w.U32(a.size);
            const Word* words = a.Words();
            const uint8_t* codes = a.Codes();
            for (uint32_t i = 0; i < a.size; ++i)
                Value(words[i], codes[i], depth + 1);
            break;
        }
        case code::Tagged: {
            const DefinedTypeDef* def = DefinedTypeById(word.tagged->typeId);
            if (!def) {
                Value(word.tagged->value, word.tagged->code, depth + 1);
                break;
            }
            w.U8(c);
            w.Str(def->name);
            Value(word.tagged->value, word.tagged->code, depth + 1);
            break;
        }
        default:
            w.U8(code::Unset);
            break;
        }
    }
};

struct Decoder {
    ByteReader& r;
    Model& model;
    std::vector<std::pair<SlotRef, uint32_t>>& refs;
    bool bad = false;

    // `type`: the declared type of the slot when known, so enumeration literals can point at the schema's
    // own texts instead of copies; `en`: the enumeration of a tagged value.
    void Value(SlotRef s, int depth, const TypeDesc* type, const DefinedTypeDef* en = nullptr) {
        uint8_t c = r.U8();
        switch (c) {
        case code::Integer:
            Model::SetInteger(s, r.I32());
            break;
        case code::Boolean:
        case code::Logical: {
            int32_t v = r.I32();
            if (v < 0 || v > 2)
                bad = true;
            s.word->bits = v;
            *s.code = c;
            break;
        }
        case code::Real:
            Model::SetReal(s, r.F64());
            break;
        case code::String:
        case code::Binary:
            Model::SetText(s, c, model.CopyText(r.Str()));
            break;
        case code::Enumeration: {
            std::string_view text = r.Str();
            if (!en && type)
                en = type->Enumeration();
            int32_t i = en ? en->LiteralIndex(text) : -1;
            Model::SetText(s, c, i >= 0 ? en->literals[size_t(i)].c_str() : model.CopyText(text));
            break;
        }
        case code::Instance: {
            // In a model filled from empty, an instance's ordinal is its position: references to instances
            // already made are set at once, only forward ones wait.
            uint32_t ord = r.U32();
            const auto& made = model.Instances();
            if (ord < made.size()) {
                Model::SetInstance(s, *made[ord]);
            } else {
                refs.emplace_back(s, ord);
                Model::SetUnset(s);
            }
            break;
        }
        case code::Aggregate: {
            uint8_t kind = r.U8();
            uint32_t n = r.U32();
            if (depth >= kMaxDepth || kind > sdaiARRAY_KIND || n > r.Remaining()) {
                bad = true;
                return;
            }
            Aggregate* a = model.NewAggregate(s, kind, n);
            const TypeDesc* element = type ? type->element : nullptr;
            for (uint32_t i = 0; i < n && !bad && r.ok(); ++i)
                Value(a->Member(i), depth + 1, element);
            break;
        }
        case code::Tagged: {
            std::string_view typeName = r.Str();
            const DefinedTypeDef* def = r.ok() ? model.Schema().FindType(typeName) : nullptr;
            if (!def || depth >= kMaxDepth) {
                bad = true;
                return;
            }
            TaggedValue* t = model.NewTagged(s, *def);
            Value(SlotRef{&t->value, &t->code}, depth + 1, &def->underlying,
                  def->kind == DefinedTypeKind::Enumeration ? def : nullptr);
            if (t->code == code::Tagged || t->code == code::Unset) // a defined type holds one plain value
                bad = true;
            break;
        }
        case code::Unset:
            Model::SetUnset(s);
            break;
        default:
            bad = true;
        }
    }
};

// Who Save tells how far it has come (set by SetStoreProgress).
ModelFile::LoadProgress g_storeProgress = nullptr;
void* g_storeProgressUser = nullptr;

// Everything after the header: schema, entity names, instances. `progress` is told how far the store has come
// of the instances, every few thousand, so that a large model's store is not a silent wait: the instances are
// gone through twice (numbered, then written), each pass counting for half of them.
void WriteBody(const Model& model, ByteWriter& w, ModelFile::LoadProgress progress = nullptr,
               void* progressUser = nullptr) {
    w.Str(model.Schema().name);
    // Entities in first-use order, and instance ordinals.
    std::vector<uint32_t> entityOrdinal(model.Schema().Entities().size(), 0);
    std::vector<const EntityDef*> entities;
    // The ordinals are written in the numbering pass, one per model position (0 for a deleted instance): a
    // table made zeroed first would be a silent pass over fresh memory before the first step (seconds at a
    // million elements).
    std::vector<uint32_t> ordinal;
    ordinal.reserve(model.Instances().size());
    const int64_t expected = int64_t(model.InstanceCount());
    if (progress)
        progress(0, expected, progressUser);
    uint32_t count = 0;
    for (const Instance* inst : model.Instances()) {
        if (!inst) {
            ordinal.push_back(0);
            continue;
        }
        ordinal.push_back(++count); // at the instance's model position: positions are the indices of Instances()
        if (progress && (count & 0xFFF) == 0)
            progress(std::min<int64_t>(count, expected) / 2, expected, progressUser);
        uint32_t& e = entityOrdinal[inst->Entity().index];
        if (!e) {
            entities.push_back(&inst->Entity());
            e = uint32_t(entities.size());
        }
    }
    w.U32(uint32_t(entities.size()));
    for (const EntityDef* e : entities)
        w.Str(e->name);
    w.U32(count);
    Encoder enc{w, ordinal, model};
    uint32_t written = 0;
    for (const Instance* inst : model.Instances()) {
        if (!inst)
            continue;
        w.U32(entityOrdinal[inst->Entity().index] - 1);
        w.U32(inst->StepId());
        w.U16(inst->AttrCount());
        for (uint32_t i = 0; i < inst->AttrCount(); ++i)
            enc.Value(inst->Words()[i], inst->Codes()[i], 0);
        w.FlushIfFull();
        if (progress && (++written & 0xFFF) == 0)
            progress(int64_t(count) / 2 + int64_t(written) / 2, count, progressUser);
    }
    if (progress)
        progress(count, count, progressUser);
}

} // namespace

std::string ModelFile::Encode(const Model& model) {
    ByteWriter w;
    w.Bytes(kMagic, 8);
    w.U32(kFormatVersion);
    w.U32(0);
    w.U64(0); // body length, patched below
    w.U64(0); // checksum, patched below
    WriteBody(model, w);
    const size_t bodyLen = w.Size() - kHeaderSize;
    w.PatchU64(16, bodyLen);
    w.PatchU64(24, Checksum(w.Buffer().data() + kHeaderSize, bodyLen));
    return std::move(w.Buffer());
}

bool ModelFile::Save(const Model& model, const std::string& path) {
    ReplacingFile replacing;
    const int fd = replacing.Create(path, Durability::Synced);
    if (fd < 0)
        return false;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f)
        return false;
    replacing.Release(); // the stream closes it
    char header[kHeaderSize] = {};
    bool ok = std::fwrite(header, 1, kHeaderSize, f) == kHeaderSize;
    ByteWriter w(f);
    w.WriteBackAsItGoes(fd, kHeaderSize);

    WriteBody(model, w, g_storeProgress, g_storeProgressUser);
    ok = w.Finish() && ok;

    ByteWriter head;
    head.Bytes(kMagic, 8);
    head.U32(kFormatVersion);
    head.U32(0);
    head.U64(w.Written());
    head.U64(w.Sum());
    ok = ok && std::fseek(f, 0, SEEK_SET) == 0 &&
         std::fwrite(head.Buffer().data(), 1, kHeaderSize, f) == kHeaderSize;
    ok = ok && std::fflush(f) == 0 && ::fsync(fd) == 0;
    int reason = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok)
        NoteIoFailure(path, reason);
    return ok && replacing.Commit();
}

// Checks the header and checksum of stored bytes; answers the body's length or an error. `checked(offset)` is
// told how far the checksum has come, every few megabytes.
template <typename Checked>
static EdmiError CheckStored(const char* data, size_t size, uint64_t& bodyLen, Checked&& checked) {
    if (size < kHeaderSize || std::memcmp(data, kMagic, 8) != 0)
        return edmiE_CORRUPT;
    ByteReader head(data + 8, kHeaderSize - 8);
    uint32_t format = head.U32();
    head.U32();
    bodyLen = head.U64();
    uint64_t sum = head.U64();
    if (format != ModelFile::kFormatVersion || bodyLen != size - kHeaderSize)
        return edmiE_CORRUPT;
    constexpr uint64_t kChecksumStep = uint64_t(4) << 20;
    uint64_t h = Checksum(nullptr, 0);
    for (uint64_t at = 0; at < bodyLen; at += kChecksumStep) {
        const uint64_t n = std::min(kChecksumStep, bodyLen - at);
        h = Checksum(data + kHeaderSize + at, size_t(n), h);
        checked(kHeaderSize + at + n);
    }
    if (sum != h)
        return edmiE_CORRUPT;
    return edmiOK;
}

// Fills the model from a checked body. `consumed(offset)` is told how far the reading has come, so that a
// mapped file can give back the pages behind it.
template <typename Consumed>
static EdmiError DecodeBody(const char* body, uint64_t bodyLen, Model& model, Consumed&& consumed) {
    ByteReader r(body, bodyLen);
    std::string_view schemaName = r.Str();
    if (!r.ok())
        return edmiE_CORRUPT;
    if (!NamesEqual(schemaName, model.Schema().name))
        return edmiE_SCHEMA;
    uint32_t entityCount = r.U32();
    if (entityCount > r.Remaining())
        return edmiE_CORRUPT;
    std::vector<const EntityDef*> entities;
    for (uint32_t i = 0; i < entityCount && r.ok(); ++i) {
        const EntityDef* e = model.Schema().FindEntity(r.Str());
        if (!e)
            return r.ok() ? edmiE_SCHEMA : edmiE_CORRUPT;
        entities.push_back(e);
    }
    uint32_t count = r.U32();
    if (!model.Instances().empty())
        return edmiE_BAD_PARAMETER;
    if (!r.ok() || count > r.Remaining())
        return edmiE_CORRUPT;
    model.Reserve(count);
    std::vector<std::pair<SlotRef, uint32_t>> refs; // forward references
    Decoder dec{r, model, refs};
    const auto& made = model.Instances();
    for (uint32_t i = 0; i < count && r.ok() && !dec.bad; ++i) {
        uint32_t e = r.U32();
        uint32_t stepId = r.U32();
        uint16_t attrs = r.U16();
        if (!r.ok() || e >= entities.size() || attrs != entities[e]->stepAttributes.size()) {
            dec.bad = true;
            break;
        }
        Instance* inst = model.CreateInstance(*entities[e], stepId);
        for (uint32_t a = 0; a < attrs && r.ok() && !dec.bad; ++a)
            dec.Value(inst->Slot(a), 0, &entities[e]->stepAttributes[a]->type);
        if ((i & 0xFFF) == 0)
            consumed(bodyLen - r.Remaining());
    }
    if (dec.bad || !r.ok() || r.Remaining() != 0)
        return edmiE_CORRUPT;
    for (auto& [slot, ord] : refs) {
        if (ord >= made.size())
            return edmiE_CORRUPT;
        Model::SetInstance(slot, *made[ord]);
    }
    return edmiOK;
}

EdmiError ModelFile::Decode(const std::string& bytes, Model& model) {
    uint64_t bodyLen = 0;
    if (EdmiError e = CheckStored(bytes.data(), bytes.size(), bodyLen, [](uint64_t) {}))
        return e;
    EdmiError e = DecodeBody(bytes.data() + kHeaderSize, bodyLen, model, [](uint64_t) {});
    if (e) {
        model.Clear();
        return e;
    }
    model.SetDirty(false);
    return edmiOK;
}

namespace {
ModelFile::LoadProgress g_loadProgress = nullptr;
void* g_loadProgressUser = nullptr;
} // namespace

void ModelFile::SetLoadProgress(LoadProgress progress, void* user) {
    g_loadProgress = progress;
    g_loadProgressUser = user;
}

void ModelFile::SetStoreProgress(LoadProgress progress, void* user) {
    g_storeProgress = progress;
    g_storeProgressUser = user;
}

bool ModelFile::LoadWatched() { return g_loadProgress != nullptr; }

namespace {

// The checksum a stored file's header carries (0 for a file too short to have one).
uint64_t HeaderSum(const char* data, size_t size) {
    if (size < kHeaderSize)
        return 0;
    ByteReader head(data + 24, 8);
    return head.U64();
}

// A stored model's file mapped for reading whole; an empty file is a damaged one.
EdmiError MapStored(const std::string& path, void*& map, size_t& size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return edmiE_IO;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) {
        ::close(fd);
        return edmiE_IO;
    }
    size = size_t(st.st_size);
    if (size == 0) {
        ::close(fd);
        return edmiE_CORRUPT;
    }
    map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return edmiE_IO;
    return edmiOK;
}

} // namespace

EdmiError ModelFile::Check(const std::string& path, Seal& seal) {
    void* map = nullptr;
    size_t size = 0;
    if (const EdmiError opened = MapStored(path, map, size))
        return opened;
    const char* data = static_cast<const char*>(map);
    ::madvise(map, size, MADV_SEQUENTIAL);
    uint64_t bodyLen = 0;
    const EdmiError e = CheckStored(data, size, bodyLen, [](uint64_t) {});
    if (!e)
        seal = Seal{uint64_t(size), HeaderSum(data, size)};
    ::munmap(map, size);
    return e;
}

EdmiError ModelFile::Load(const std::string& path, Model& model, const Seal* checked) {
    void* map = nullptr;
    size_t size = 0;
    if (const EdmiError opened = MapStored(path, map, size))
        return opened;
    const char* data = static_cast<const char*>(map);
    // The pages of the file are handed back as the reading passes them (they stay in the page cache), so a
    // load holds the model and a small window of the file, not both whole.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    size_t released = 0;
    auto release = [&](uint64_t upTo) {
        size_t end = (size_t(upTo) / page) * page;
        if (end > released + kReleaseStep) {
            ::madvise(const_cast<char*>(data) + released, end - released, MADV_DONTNEED);
            released = end;
        }
    };
    // The progress runs over the file twice: the checksum pass, then the decoding.
    const LoadProgress progress = g_loadProgress;
    void* const user = g_loadProgressUser;
    const int64_t total = 2 * int64_t(size);
    uint64_t bodyLen = 0;
    EdmiError e = edmiOK;
    if (checked && checked->size == size && size >= kHeaderSize && checked->sum == HeaderSum(data, size)) {
        bodyLen = size - kHeaderSize; // checked when it was opened, and still the file that was checked
        if (progress)
            progress(int64_t(size), total, user);
    } else {
        e = CheckStored(data, size, bodyLen, [&](uint64_t at) {
            if (progress)
                progress(int64_t(at), total, user);
        });
    }
    if (!e) {
        release(size); // the checksum pass touched every page
        released = 0;
        ::madvise(map, size, MADV_SEQUENTIAL);
        e = DecodeBody(data + kHeaderSize, bodyLen, model, [&](uint64_t at) {
            release(at + kHeaderSize);
            if (progress)
                progress(int64_t(size + kHeaderSize + at), total, user);
        });
    }
    ::munmap(map, size);
    if (e) {
        model.Clear();
        return e;
    }
    model.SetDirty(false);
    return edmiOK;
}

void ByteWriter::MoreRoom(size_t n) { out_.resize(std::max({out_.size() * 2, used_ + n, size_t(4096)})); }

void ByteWriter::LongStr(std::string_view s) {
    U32(uint32_t(s.size()));
    Flush();
    sum_ = Checksum(s.data(), s.size(), sum_);
    written_ += s.size();
    if (std::fwrite(s.data(), 1, s.size(), sink_) != s.size())
        ok_ = false;
}

void ByteWriter::Flush() {
    if (!sink_ || used_ == 0)
        return;
    sum_ = Checksum(out_.data(), used_, sum_);
    written_ += used_;
    if (std::fwrite(out_.data(), 1, used_, sink_) != used_)
        ok_ = false;
    used_ = 0;
    if (fd_ >= 0 && written_ - sentTo_ >= kWriteBackEvery)
        WriteBack();
}

// Advice to the kernel only: a failure here leaves the pages to the sync at the end, which reports it.
void ByteWriter::WriteBack() {
    if (std::fflush(sink_) != 0) {
        ok_ = false;
        return;
    }
    if (sentTo_ > waitedTo_) {
        ::sync_file_range(fd_, off_t(base_ + waitedTo_), off_t(sentTo_ - waitedTo_),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        waitedTo_ = sentTo_;
    }
    ::sync_file_range(fd_, off_t(base_ + sentTo_), off_t(written_ - sentTo_), SYNC_FILE_RANGE_WRITE);
    sentTo_ = written_;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff n = in.tellg();
    if (n < 0)
        return false;
    in.seekg(0);
    out.resize(size_t(n));
    if (n > 0 && !in.read(out.data(), n))
        return false;
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
    return WriteFileReplacing(path, data.data(), data.size(), Durability::Synced);
}

} // namespace edmkit
