// The process-wide id space: every data-manager object gets a 32-bit id that is never reused, and ids map
// back to their objects in constant time. Ids are dense, so the map is a table of 8-byte entries (the
// object's address with its kind in the top byte, which user-space addresses on x86-64 never use), kept in
// chunks of 4096: a chunk whose ids have all been handed out and released is freed, so short-lived objects
// (scratch aggregates, iterators, the instances of closed models) do not make the table grow for ever.
// Objects that live briefly (IdLife::Brief) take their ids from chunks of their own, so that their released
// ids do not keep the chunks of lasting objects (instances, a model's aggregate ids) half empty: an import
// makes a scratch aggregate or an iterator for nearly every aggregate it reads, as many as it has instances.
// Ids of one life count up; ids of the lives interleave by chunks.
// Instances take their ids from chunks of their own as well (AllocateInstance): a chunk whose ids name instances
// of one model made in a row keeps no entries, only the model's instance list and the position in it of the
// chunk's first instance, and a bitmap of the ids released (about 560 bytes for 4096 ids instead of 32 KB). Such
// a chunk turns into one of entries as soon as its ids stop following the list (another model's instances, or a
// gap in the positions).
#pragma once

#include "core/BigAllocator.h"
#include "edmkit/Types.h"

#include <cstdint>

namespace edmkit {

struct Instance;
using InstanceList = BigVector<Instance*>; // a model's instances by position

// How long an object is expected to keep its id.
enum class IdLife : uint8_t {
    Lasting, // for as long as its model or the database is open
    Brief,   // made and released again soon (scratch aggregates, iterators, inverse views)
    Series   // instances (AllocateInstance only)
};

enum class ObjectKind : uint8_t {
    None,
    Session,
    Repository,
    Model,
    Schema,
    Entity,
    Attribute,
    DefinedType,
    Instance,
    Aggregate,
    Iterator,
    Other
};

struct IdEntry {
    ObjectKind kind = ObjectKind::None;
    void* object = nullptr;
};

class IdSpace {
public:
    // The one id space. It is initialised as a constant and never destroyed (objects may release ids during
    // static teardown), so reaching it is a plain load, without a guard of a function-local static.
    static IdSpace& Instance() { return space_; }

    // A new id for an object; ids of one life count up from 1 and are never given twice.
    SdaiId Allocate(ObjectKind kind, void* object, IdLife life = IdLife::Lasting) {
        Stream& s = streams_[size_t(life)];
        if (s.next == s.end)
            EnterChunk(s);
        const SdaiId id = s.next++; // a fresh id's entry is empty: no count to correct
        s.chunk->entries[id & (kChunkSize - 1)] = Pack(kind, object);
        ++s.chunk->live;
        return id;
    }
    // A new id for the instance at position pos of a model's instance list. While the ids of a chunk follow
    // one list position by position, the chunk answers them from the list: the list must name the instance at
    // that position for as long as the id is not released (a deleted instance's place is emptied).
    SdaiId AllocateInstance(struct Instance* inst, const InstanceList* list, uint32_t pos) {
        Stream& s = streams_[size_t(IdLife::Series)];
        if (s.next != s.end) { // the next place of the chunk's series: count it
            Chunk* chunk = chunks_[s.next >> kChunkBits];
            if (IsSeries(chunk)) {
                SeriesChunk& series = *AsSeries(chunk);
                const uint32_t off = s.next & (kChunkSize - 1);
                if (series.live && series.list == list && off == series.firstOffset + series.count &&
                    pos == series.firstPos + series.count) {
                    ++series.count;
                    ++series.live;
                    return s.next++;
                }
            }
        }
        return AllocateInstanceSlow(inst, list, pos);
    }
    // Makes room for n more ids without growing the chunk list again (bulk creation).
    void Reserve(size_t n) { ReserveChunks(nextChunk_ + n / kChunkSize + 2); }
    // Reserves n consecutive ids and answers the first (bulk creation of instances).
    SdaiId AllocateRange(uint32_t n);
    void Bind(SdaiId id, ObjectKind kind, void* object);
    // Forgets the object of an id; the id stays used.
    void Release(SdaiId id) {
        const size_t c = id >> kChunkBits;
        if (c < chunkCount_ && IsSeries(chunks_[c])) {
            ReleaseInSeries(c, id);
            return;
        }
        if (c < chunkCount_ && chunks_[c]) {
            Chunk& chunk = *chunks_[c];
            uint64_t& e = chunk.entries[id & (kChunkSize - 1)];
            if (e && chunk.live > 1) { // a bound id whose chunk stays: else the general path decides
                e = 0;
                --chunk.live;
                return;
            }
        }
        if (id != 0)
            Set(id, 0);
    }

    IdEntry Lookup(SdaiId id) const {
        uint64_t e = Entry(id);
        return IdEntry{ObjectKind(e >> kKindShift), reinterpret_cast<void*>(e & kAddressMask)};
    }
    template <typename T>
    T* Find(SdaiId id, ObjectKind kind) const {
        uint64_t e = Entry(id);
        return ObjectKind(e >> kKindShift) == kind ? reinterpret_cast<T*>(e & kAddressMask) : nullptr;
    }
    // The next id that Allocate would give a lasting object (lasting ids below it have been handed out).
    SdaiId NextId() const {
        const Stream& s = streams_[size_t(IdLife::Lasting)];
        return s.next < s.end ? s.next : SdaiId(nextChunk_ << kChunkBits);
    }
    // Chunks of the table held (for tests of its density).
    size_t ChunksHeld() const;
    // Bytes the chunks hold (for tests of the series chunks' size).
    size_t ChunkBytesHeld() const;

private:
    static constexpr unsigned kChunkBits = 12;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr unsigned kKindShift = 56;
    static constexpr uint64_t kAddressMask = (uint64_t{1} << kKindShift) - 1;
    static uint64_t Pack(ObjectKind kind, void* object) {
        return (uint64_t(kind) << kKindShift) | (reinterpret_cast<uint64_t>(object) & kAddressMask);
    }
    struct Chunk {
        uint64_t entries[kChunkSize];
        uint32_t live;
    };
    // A chunk of instance ids that follow one model's instance list: ids firstOffset .. firstOffset + count - 1
    // of the chunk name the instances at positions firstPos .. firstPos + count - 1 of the list. Its address in
    // the chunk table carries a set low bit.
    struct SeriesChunk {
        uint32_t live = 0;
        uint32_t firstOffset = 0;
        uint32_t count = 0;
        uint32_t firstPos = 0;
        const InstanceList* list = nullptr;
        uint64_t released[kChunkSize / 64] = {}; // a set bit: the id was released
    };
    static bool IsSeries(const Chunk* c) { return reinterpret_cast<uintptr_t>(c) & 1; }
    static SeriesChunk* AsSeries(Chunk* c) {
        return reinterpret_cast<SeriesChunk*>(reinterpret_cast<uintptr_t>(c) & ~uintptr_t{1});
    }
    static const SeriesChunk* AsSeries(const Chunk* c) { return AsSeries(const_cast<Chunk*>(c)); }
    static Chunk* Tagged(SeriesChunk* s) { return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(s) | 1); }
    static uint64_t SeriesEntry(const SeriesChunk& s, SdaiId id);
    uint64_t Entry(SdaiId id) const {
        size_t c = id >> kChunkBits;
        if (c >= chunkCount_)
            return 0;
        const Chunk* chunk = chunks_[c];
        if (IsSeries(chunk))
            return SeriesEntry(*AsSeries(chunk), id);
        return chunk ? chunk->entries[id & (kChunkSize - 1)] : 0;
    }
    void ReleaseInSeries(size_t c, SdaiId id);
    SdaiId AllocateInstanceSlow(struct Instance* inst, const InstanceList* list, uint32_t pos);
    // Turns a series chunk into one of entries (its ids stopped following the list).
    Chunk* Unfold(size_t c);
    void FreeChunk(size_t c);
    // Where a life takes its next ids: the rest of one chunk.
    struct Stream {
        SdaiId next = 0;
        SdaiId end = 0;
        Chunk* chunk = nullptr;
    };
    void Set(SdaiId id, uint64_t value);
    void ReserveChunks(size_t n);
    // Makes the table of chunks reach chunk c (new slots empty).
    void CoverChunk(size_t c);
    // Gives the stream a fresh chunk (made at once, so that allocating needs no test of it).
    void EnterChunk(Stream& s);
    // Whether a chunk will hand out no more ids (every id of it given, or it was left behind).
    bool Exhausted(size_t c) const;

    constexpr IdSpace() = default;
    static IdSpace space_;

    // The chunk table and the chunks come from malloc/calloc (calloc takes fresh heap memory as it is, already
    // zero, instead of clearing it), so that the space has no destructor.
    Chunk** chunks_ = nullptr;
    size_t chunkCount_ = 0;
    size_t chunkRoom_ = 0;
    size_t nextChunk_ = 0; // the first chunk no life has entered (id 0, in chunk 0, is no object)
    Stream streams_[3];
};

inline uint64_t IdSpace::SeriesEntry(const SeriesChunk& s, SdaiId id) {
    const uint32_t off = id & (kChunkSize - 1);
    if (s.released[off >> 6] >> (off & 63) & 1)
        return 0;
    const uint32_t i = off - s.firstOffset; // wraps for ids before the series
    if (i >= s.count)
        return 0;
    const size_t pos = size_t(s.firstPos) + i;
    if (pos >= s.list->size())
        return 0;
    struct Instance* inst = (*s.list)[pos];
    return inst ? Pack(ObjectKind::Instance, inst) : 0;
}

} // namespace edmkit
