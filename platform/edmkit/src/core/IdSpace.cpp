// The process-wide id space.
#include "core/IdSpace.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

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
    if (chunk.live == 0 && Exhausted(c)) {
        std::free(chunks_[c]);
        chunks_[c] = nullptr;
    }
}

bool IdSpace::Exhausted(size_t c) const {
    if (c >= nextChunk_)
        return false;
    for (const Stream& s : streams_)
        if (s.next < s.end && size_t(s.next >> kChunkBits) == c)
            return false;
    return true;
}

void IdSpace::EnterChunk(Stream& s) {
    const size_t c = nextChunk_;
    if (c >= (size_t(1) << (32 - kChunkBits)))
        throw std::length_error("edmkit: the id space is used up");
    if (c >= chunkCount_) {
        if (c >= chunkRoom_)
            ReserveChunks(std::max(c + 1, 2 * chunkRoom_));
        std::fill(chunks_ + chunkCount_, chunks_ + c + 1, nullptr);
        chunkCount_ = c + 1;
    }
    Chunk* fresh = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk)));
    if (!fresh) throw std::bad_alloc();
    chunks_[c] = fresh;
    ++nextChunk_;
    // The chunk left behind may hold only released ids by now (unless it was freed when its last id, already
    // handed out, was released).
    Chunk* left = s.chunk;
    const size_t leftIndex = s.end ? size_t((s.end - 1) >> kChunkBits) : 0;
    s.chunk = fresh;
    s.next = SdaiId(c << kChunkBits);
    s.end = SdaiId((c + 1) << kChunkBits);
    if (s.next == 0)
        s.next = 1; // id 0 is no object
    if (left && leftIndex < chunkCount_ && chunks_[leftIndex] == left && left->live == 0) {
        std::free(left);
        chunks_[leftIndex] = nullptr;
    }
}

SdaiId IdSpace::AllocateRange(uint32_t n) {
    // Consecutive ids from fresh chunks; the lasting life goes on after them (its ids keep counting up).
    Stream& s = streams_[size_t(IdLife::Lasting)];
    const SdaiId first = nextChunk_ == 0 ? 1 : SdaiId(nextChunk_ << kChunkBits);
    const uint64_t end = uint64_t(first) + n;
    if (end > (uint64_t(1) << 32))
        throw std::length_error("edmkit: the id space is used up");
    const size_t lastChunk = size_t(end >> kChunkBits); // the chunk of the first id after the range
    nextChunk_ = lastChunk;
    ReserveChunks(lastChunk + 1);
    // The lasting life enters the chunk the range ends in and goes on with the ids after the range.
    EnterChunk(s);
    s.next = SdaiId(end);
    return first;
}

void IdSpace::Bind(SdaiId id, ObjectKind kind, void* object) {
    if (id == 0 || size_t(id >> kChunkBits) >= nextChunk_)
        return;
    for (const Stream& s : streams_)
        if (id >= s.next && id < s.end)
            return; // not handed out yet
    Set(id, Pack(kind, object));
}

size_t IdSpace::ChunksHeld() const {
    size_t n = 0;
    for (size_t c = 0; c < chunkCount_; ++c)
        n += chunks_[c] != nullptr;
    return n;
}

} // namespace edmkit
