// A read-only private mapping of a whole file, for the readers that scan a file in memory (STEP, ifcXML)
// without a copy of it.
//
// The pages of a mapping that lie past the end of its file (the file was cut short while it was read) raise
// SIGBUS when touched, which would end the process. While a file is mapped its mapping is listed for a SIGBUS
// handler (installed on the first mapping; faults elsewhere go to the handler that was there before), which
// puts a page of zeros in the missing page's place and marks the mapping: the reader goes on over zeros (which
// fail or end its parse), and Changed() then tells the caller to refuse the read as a file that changed.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace edmkit {

struct MappingGuard;

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the regular file open on `fd` whose `fstat` is `st`; the mapping owns the descriptor from here on
    // and closes it. False (errno set, the descriptor still the caller's) when it cannot be mapped; an empty
    // file maps to no bytes.
    bool Map(int fd, const struct stat& st);
    // The reader is past `offset`: the pages behind it leave memory (they come back from the file if it reads
    // them again), and those ahead of it are mapped in one call.
    void Release(uint64_t offset);
    // The same for a reader of a part of the file, on any thread: the pages of [from, to) leave memory, and
    // those of [from, to) are mapped in one call.
    void ReleaseRange(uint64_t from, uint64_t to) const;
    void PopulateRange(uint64_t from, uint64_t to) const;
    const char* data() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }
    // Whether the file was cut short, grown or rewritten since it was mapped (as far as the mapping's faults,
    // its size and its modification time tell).
    bool Changed() const;

private:
    // Maps the pages of the window ahead of `offset` in one call, rather than one page fault at a time.
    void Populate(uint64_t offset);

    static constexpr uint64_t kReleaseStep = 2u << 20;    // pages behind the reader leave memory in steps of this
    static constexpr uint64_t kPopulateWindow = 8u << 20; // pages ahead of it are mapped in windows of this
    uint64_t populated_ = 0;
    int fd_ = -1;
    char* data_ = nullptr;
    size_t size_ = 0;
    uint64_t released_ = 0;
    struct stat opened_{};
    MappingGuard* guard_ = nullptr;
};

} // namespace edmkit
