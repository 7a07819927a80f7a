// The process-wide id space.
#include "core/IdSpace.h"

#include <cstdlib>
#include <new>

namespace edmkit {

void IdSpace::FreeChunk::operator()(Chunk* c) const { std::free(c); }

IdSpace& IdSpace::Instance() {
    static IdSpace* space = new IdSpace; // lives until exit: objects may release ids during static teardown
    return *space;
}

void IdSpace::Set(SdaiId id, uint64_t value) {
    size_t c = id >> kChunkBits;
    if (c >= chunks_.size())
        chunks_.resize(c + 1);
    if (!chunks_[c]) {
        if (!value)
            return;
        // Zeroed: every id of a new chunk names nothing.
        Chunk* fresh = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk)));
        if (!fresh) throw std::bad_alloc();
        chunks_[c].reset(fresh);
    }
    Chunk& chunk = *chunks_[c];
    uint64_t& e = chunk.entries[id & (kChunkSize - 1)];
    chunk.live += (value != 0) - (e != 0);
    e = value;
    // A chunk all of whose ids were handed out and released again will never be used: free it.
    if (chunk.live == 0 && (uint64_t(c) + 1) * kChunkSize <= next_)
        chunks_[c].reset();
}

SdaiId IdSpace::Allocate(ObjectKind kind, void* object) {
    SdaiId id = next_++;
    Set(id, Pack(kind, object));
    return id;
}

SdaiId IdSpace::AllocateRange(uint32_t n) {
    SdaiId first = next_;
    next_ += n;
    return first;
}

void IdSpace::Bind(SdaiId id, ObjectKind kind, void* object) {
    if (id != 0 && id < next_)
        Set(id, Pack(kind, object));
}

void IdSpace::Release(SdaiId id) {
    if (id != 0 && id < next_)
        Set(id, 0);
}

} // namespace edmkit
