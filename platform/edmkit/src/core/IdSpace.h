// The process-wide id space: every data-manager object gets a 32-bit id that is never reused, and ids map
// back to their objects in constant time. Ids are dense, so the map is a table of 8-byte entries (the
// object's address with its kind in the top byte, which user-space addresses on x86-64 never use), kept in
// chunks of 4096: a chunk whose ids have all been handed out and released is freed, so short-lived objects
// (scratch aggregates, iterators, the instances of closed models) do not make the table grow for ever.
// Objects that live briefly (IdLife::Brief) take their ids from chunks of their own, so that their released
// ids do not keep the chunks of lasting objects (instances, a model's aggregate ids) half empty: an import
// makes a scratch aggregate or an iterator for nearly every aggregate it reads, as many as it has instances.
// Ids of one life count up; ids of the two lives interleave by chunks.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>

namespace edmkit {

// How long an object is expected to keep its id.
enum class IdLife : uint8_t {
    Lasting, // for as long as its model or the database is open
    Brief    // made and released again soon (scratch aggregates, iterators, inverse views)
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
    // Makes room for n more ids without growing the chunk list again (bulk creation).
    void Reserve(size_t n) { ReserveChunks(nextChunk_ + n / kChunkSize + 2); }
    // Reserves n consecutive ids and answers the first (bulk creation of instances).
    SdaiId AllocateRange(uint32_t n);
    void Bind(SdaiId id, ObjectKind kind, void* object);
    // Forgets the object of an id; the id stays used.
    void Release(SdaiId id) {
        const size_t c = id >> kChunkBits;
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
    uint64_t Entry(SdaiId id) const {
        size_t c = id >> kChunkBits;
        return c < chunkCount_ && chunks_[c] ? chunks_[c]->entries[id & (kChunkSize - 1)] : 0;
    }
    // Where a life takes its next ids: the rest of one chunk.
    struct Stream {
        SdaiId next = 0;
        SdaiId end = 0;
        Chunk* chunk = nullptr;
    };
    void Set(SdaiId id, uint64_t value);
    void ReserveChunks(size_t n);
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
    Stream streams_[2];
};

} // namespace edmkit
