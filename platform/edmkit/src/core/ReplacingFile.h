// A new file that replaces its target only once it is complete: the data manager's files (the catalog, the
// models, the schemas, the configurations, STEP files) are written this way.
//
// The new file is created beside the target under an unpredictable name ".NAME.XXXXXX" with O_CREAT | O_EXCL
// (mkostemp), so that nothing someone planted under a fixed name (a link to another file) is followed or
// written through, then renamed over the target: the target holds the old or the new file, never a part. A
// replaced target keeps its mode; a new one gets the mode a new file gets (0666 less the umask). A file never
// committed is removed.
//
// A synced file (the data manager's database files) is flushed to the disk before the rename and its folder
// after it, so that once Commit answers true the new file survives a power loss, and before that the old one.
#pragma once

#include <cstddef>
#include <utility>
#include <string>

namespace edmkit {

// Whether a committed file must reach the disk before Commit answers.
enum class Durability { Plain, Synced };

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { Discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the new file that is to replace target (a new file discarded first): its descriptor, or -1 (errno
    // kept). A target that exists and is no regular file (a folder, a pipe, a device) is refused (errno EISDIR
    // for a folder, EINVAL otherwise).
    int Create(const std::string& target, Durability durability = Durability::Plain);
    // Writes all bytes; false (errno kept) on a failed write.
    bool Write(const void* data, size_t size);
    // Hands the descriptor over: whoever takes it closes it (an fdopen stream's fclose), before Commit; for a
    // synced file it also flushes what it wrote to the disk (fsync) before closing it.
    int Release();
    // Closes the descriptor when it is still held and renames the new file over the target. False (errno
    // kept) leaves the target as it was and removes the new file.
    bool Commit();
    // Closes and removes the new file; the target is left as it was.
    void Discard();

    const std::string& Target() const { return target_; }

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    Durability durability_ = Durability::Plain;
};

// Replaces the file at path by the bytes, through a ReplacingFile.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size,
                        Durability durability = Durability::Plain);

// Flushes a folder's entries (a rename, a new or removed file in it) to the disk.
bool SyncFolder(const std::string& folder);

// Tests of crash safety stand in a crash here: called with the target just before each rename of a commit.
using ReplaceFaultHook = void (*)(const std::string& target);
void SetReplaceFaultHook(ReplaceFaultHook hook);

} // namespace edmkit
