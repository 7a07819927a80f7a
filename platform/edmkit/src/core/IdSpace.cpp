// The process-wide id space.
#include "core/IdSpace.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace edmkit {

constinit IdSpace IdSpace::space_;

void IdSpace::ReserveChunks(size_t n) {
    if (n <= chunkRoom_)
        return;
    Chunk** grown = static_cast<Chunk**>(std::realloc(chunks_, n * sizeof(Chunk*)));
    if (!grown) throw std::bad_alloc();
    chunks_ = grown;
    chunkRoom_ = n;
}

void IdSpace::Set(SdaiId id, uint64_t value) {
    size_t c = id >> kChunkBits;
    if (c >= chunkCount_) {
        if (!value)
            return;
        if (c >= chunkRoom_)
            ReserveChunks(std::max(c + 1, 2 * chunkRoom_));
        std::fill(chunks_ + chunkCount_, chunks_ + c + 1, nullptr);
        chunkCount_ = c + 1;
    }
    if (!chunks_[c]) {
        if (!value)
            return;
        // Zeroed: every id of a new chunk names nothing.
        Chunk* fresh = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk)));
        if (!fresh) throw std::bad_alloc();
        chunks_[c] = fresh;
    }
    Chunk& chunk = *chunks_[c];
    uint64_t& e = chunk.entries[id & (kChunkSize - 1)];
    chunk.live += (value != 0) - (e != 0);
    e = value;
    // A chunk all of whose ids were handed out and released again will never be used: free it.
    if (chunk.live == 0 && (uint64_t(c) + 1) * kChunkSize <= next_) {
        std::free(chunks_[c]);
        chunks_[c] = nullptr;
    }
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


} // namespace edmkit
