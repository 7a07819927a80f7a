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

void IdSpace::CoverChunk(size_t c) {
    if (c < chunkCount_)
        return;
    if (c >= chunkRoom_)
        ReserveChunks(std::max(c + 1, 2 * chunkRoom_));
    std::fill(chunks_ + chunkCount_, chunks_ + c + 1, nullptr);
    chunkCount_ = c + 1;
}

void IdSpace::Set(SdaiId id, uint64_t value) {
    size_t c = id >> kChunkBits;
    if (c >= chunkCount_) {
        if (!value)
            return;
        CoverChunk(c);
    }
    if (IsSeries(chunks_[c])) {
        if (!value) {
            ReleaseInSeries(c, id);
            return;
        }
        Unfold(c);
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
    if (chunk.live == 0 && Exhausted(c))
        FreeChunk(c);
}

bool IdSpace::Exhausted(size_t c) const {
    if (c >= nextChunk_)
        return false;
    for (const Stream& s : streams_)
        if (s.next < s.end && size_t(s.next >> kChunkBits) == c)
            return false;
    return true;
}

void IdSpace::FreeChunk(size_t c) {
    if (IsSeries(chunks_[c]))
        delete AsSeries(chunks_[c]);
    else
        std::free(chunks_[c]);
    chunks_[c] = nullptr;
}

SdaiId IdSpace::AllocateInstanceSlow(struct Instance* inst, const InstanceList* list, uint32_t pos) {
    Stream& s = streams_[size_t(IdLife::Series)];
    if (s.next == s.end)
        EnterChunk(s);
    const SdaiId id = s.next++;
    const size_t c = id >> kChunkBits;
    const uint32_t off = id & (kChunkSize - 1);
    Chunk* chunk = chunks_[c];
    if (IsSeries(chunk)) {
        SeriesChunk& series = *AsSeries(chunk);
        if (series.live == 0) { // a fresh chunk, or one whose ids were all released: a new series starts
            series.list = list;
            series.firstOffset = off;
            series.firstPos = pos;
            series.count = 1;
            series.live = 1;
            return id;
        }
        if (series.list == list && off == series.firstOffset + series.count && pos == series.firstPos + series.count) {
            ++series.count;
            ++series.live;
            return id;
        }
        chunk = Unfold(c);
    }
    chunk->entries[off] = Pack(ObjectKind::Instance, inst);
    ++chunk->live;
    return id;
}

void IdSpace::ReleaseInSeries(size_t c, SdaiId id) {
    SeriesChunk& series = *AsSeries(chunks_[c]);
    const uint32_t off = id & (kChunkSize - 1);
    uint64_t& word = series.released[off >> 6];
    const uint64_t bit = uint64_t{1} << (off & 63);
    if (word & bit || off - series.firstOffset >= series.count)
        return; // released already, or never handed out to this series
    word |= bit;
    if (--series.live == 0) {
        // Nothing of the list is named any more: forget it (the list may go with its model).
        series.list = nullptr;
        series.count = 0;
        if (Exhausted(c))
            FreeChunk(c);
    }
}

IdSpace::Chunk* IdSpace::Unfold(size_t c) {
    SeriesChunk* series = AsSeries(chunks_[c]);
    Chunk* full = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk)));
    if (!full) throw std::bad_alloc();
    for (uint32_t i = 0; i < series->count; ++i) {
        const uint32_t off = series->firstOffset + i;
        if (series->released[off >> 6] >> (off & 63) & 1)
            continue;
        const size_t pos = size_t(series->firstPos) + i;
        if (struct Instance* inst = pos < series->list->size() ? (*series->list)[pos] : nullptr) {
            full->entries[off] = Pack(ObjectKind::Instance, inst);
            ++full->live;
        }
    }
    delete series;
    chunks_[c] = full;
    return full;
}

void IdSpace::EnterChunk(Stream& s) {
    const size_t c = nextChunk_;
    if (c >= (size_t(1) << (32 - kChunkBits)))
        throw std::length_error("edmkit: the id space is used up");
    CoverChunk(c);
    Chunk* fresh;
    if (&s == &streams_[size_t(IdLife::Series)]) {
        fresh = Tagged(new SeriesChunk());
    } else {
        fresh = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk)));
        if (!fresh) throw std::bad_alloc();
    }
    chunks_[c] = fresh;
    ++nextChunk_;
    // The chunk left behind may hold only released ids by now (unless it was freed when its last id, already
    // handed out, was released). The series life finds its chunk in the table (it may have been unfolded).
    const size_t leftIndex = s.end ? size_t((s.end - 1) >> kChunkBits) : 0;
    Chunk* left = s.chunk;
    if (&s == &streams_[size_t(IdLife::Series)]) {
        left = s.end && leftIndex < chunkCount_ ? chunks_[leftIndex] : nullptr;
        if (left && (IsSeries(left) ? AsSeries(left)->live : left->live) == 0)
            FreeChunk(leftIndex);
        left = nullptr;
    }
    s.chunk = fresh;
    s.next = SdaiId(c << kChunkBits);
    s.end = SdaiId((c + 1) << kChunkBits);
    if (s.next == 0)
        s.next = 1; // id 0 is no object
    if (left && leftIndex < chunkCount_ && chunks_[leftIndex] == left && left->live == 0)
        FreeChunk(leftIndex);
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

size_t IdSpace::ChunkBytesHeld() const {
    size_t bytes = 0;
    for (size_t c = 0; c < chunkCount_; ++c)
        if (chunks_[c])
            bytes += IsSeries(chunks_[c]) ? sizeof(SeriesChunk) : sizeof(Chunk);
    return bytes;
}

} // namespace edmkit
