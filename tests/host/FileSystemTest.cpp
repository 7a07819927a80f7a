// Special locations under the host root, location objects and files.
#include "HostFixture.h"

#include "host/FileSystem.h"
#include "hostkit/Environment.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace hostkit;

namespace {

// Drives locations and files through the host's slot calls, checking the result codes they return.
// A location handle is obtained, extended or copied, then passed to the folder, length, existence
// and open calls; the file handle that opening yields goes to the read, write, close or discard
// calls. Two tests start from special locations, while the last builds locations straight from
// paths under the root and inspects the disk with std::filesystem.
class FileSystemTest : public HostTest {
protected:
    // The returned string is built from the stack buffer, so it stays valid after the caller
    // disposes of the location.
    std::string PathOf(const HostFileLocation* location) {
        char buffer[1024];
        EXPECT_EQ(Call<LocationToPathFn>(kSlotLocationToPath, location, buffer, int32_t(sizeof buffer)), kOk);
        return buffer;
    }
};

TEST_F(FileSystemTest, SpecialLocationsLiveUnderTheRoot) {
    for (int32_t which : {kLocAddOnData, kLocPreferences, kLocTemporary, kLocApplication}) {
        HostFileLocation* location = nullptr;
        ASSERT_EQ(Call<GetSpecialLocationFn>(kSlotGetSpecialLocation, which, &location), kOk) << which;
        std::string path = PathOf(location);
        // Searching backwards from position 0 can match only at index 0, which makes this a prefix
        // test: a path outside the root gives npos.
        EXPECT_EQ(path.rfind(root.string(), 0), 0u) << path;
        EXPECT_TRUE(std::filesystem::is_directory(path));
        Call<DisposeLocationFn>(kSlotDisposeLocation, location);
    }
    HostFileLocation* location = nullptr;
    EXPECT_EQ(Call<GetSpecialLocationFn>(kSlotGetSpecialLocation, int32_t(99), &location), kErrNotFound);

    // This host is given no root here, so it has nothing to place a special location under and
    // answers with an empty optional.
    host::Host rootless;
    EXPECT_FALSE(rootless.Files().SpecialLocation(kLocAddOnData).has_value());
}

TEST_F(FileSystemTest, FilesAreWrittenAndReadThroughLocations) {
    HostFileLocation* folder = nullptr;
    ASSERT_EQ(Call<GetSpecialLocationFn>(kSlotGetSpecialLocation, kLocAddOnData, &folder), kOk);
    // Appending alters the handle in place and creates nothing on disk, hence the missing folder
    // reported until the create call.
    ASSERT_EQ(Call<LocationAppendFn>(kSlotLocationAppend, folder, "Maker"), kOk);
    EXPECT_EQ(Call<FolderStatusFn>(kSlotFolderStatus, static_cast<const HostFileLocation*>(folder), int32_t(1)),
              kErrFolderMissing);
    ASSERT_EQ(Call<CreateFolderFn>(kSlotCreateFolder, static_cast<const HostFileLocation*>(folder)), kOk);
    EXPECT_EQ(Call<FolderStatusFn>(kSlotFolderStatus, static_cast<const HostFileLocation*>(folder), int32_t(1)), kOk);

    // The file name goes onto a copy so that the first handle keeps naming the folder; both
    // handles need disposing at the end.
    HostFileLocation* file = nullptr;
    ASSERT_EQ(Call<CopyLocationFn>(kSlotCopyLocation, static_cast<const HostFileLocation*>(folder), &file), kOk);
    ASSERT_EQ(Call<LocationAppendFn>(kSlotLocationAppend, file, "options.dat"), kOk);
    EXPECT_EQ(Call<FolderStatusFn>(kSlotFolderStatus, static_cast<const HostFileLocation*>(file), int32_t(0)),
              kErrFolderMissing);
    HostFile* f = nullptr;
    ASSERT_EQ(Call<OpenFileFn>(kSlotOpenFile, static_cast<const HostFileLocation*>(file), kFileWrite, &f), kOk);
    ASSERT_EQ(Call<WriteFileFn>(kSlotWriteFile, f, static_cast<const void*>("abcdef"), int32_t(6)), kOk);
    ASSERT_EQ(Call<CloseFileFn>(kSlotCloseFile, f), kOk);
    int64_t length = 0;
    ASSERT_EQ(Call<GetFileLengthFn>(kSlotGetFileLength, static_cast<const HostFileLocation*>(file), &length), kOk);
    EXPECT_EQ(length, 6);

    ASSERT_EQ(Call<OpenFileFn>(kSlotOpenFile, static_cast<const HostFileLocation*>(file), kFileRead, &f), kOk);
    char buffer[16] = {};
    // The count goes in as the bytes wanted and comes back as the bytes read: 10 asked, 6
    // delivered. End of file is reported even though data arrived, and the zeroed buffer
    // terminates the text for the string comparison.
    int32_t count = 10;
    EXPECT_EQ(Call<ReadFileFn>(kSlotReadFile, f, static_cast<void*>(buffer), &count), kErrEndOfFile);
    EXPECT_EQ(count, 6);
    EXPECT_STREQ(buffer, "abcdef");
    Call<CloseFileFn>(kSlotCloseFile, f);

    // "options.dat" needs 12 bytes with its terminator, so 8 are too few.
    char name[8];
    EXPECT_EQ(Call<LocationLastNameFn>(kSlotLocationLastName, static_cast<const HostFileLocation*>(file), name,
                                       int32_t(sizeof name)),
              kErrBadParameter)
        << "a name that does not fit is refused, not cut";
    // Only the handle changes: options.dat keeps its name on disk, so x.dat does not exist and
    // cannot be opened for reading.
    ASSERT_EQ(Call<LocationAppendFn>(kSlotLocationSetLastName, file, "x.dat"), kOk);
    EXPECT_EQ(Call<LocationExistsFn>(kSlotLocationExists, static_cast<const HostFileLocation*>(file)), 0);
    EXPECT_EQ(Call<OpenFileFn>(kSlotOpenFile, static_cast<const HostFileLocation*>(file), kFileRead, &f), kErrNotFound);
    Call<DisposeLocationFn>(kSlotDisposeLocation, file);
    Call<DisposeLocationFn>(kSlotDisposeLocation, folder);
}

// A replacing file (kFileReplace) is written beside its location under a name of its own and renamed over it
// when it is closed: a link planted under the location's name plus ".tmp" is never followed, a discarded or
// failed file leaves the location as it was and no file behind, and a location that is no regular file is
// refused.
TEST_F(FileSystemTest, ReplacingFilesReplaceTheirLocationWhenClosed) {
    namespace fs = std::filesystem;
    const fs::path target = root / "side.xml";
    const fs::path victim = root / "victim.txt";
    std::ofstream(target) << "old";
    std::ofstream(victim) << "victim";
    // Writing through this link would change victim.txt, which the later check on its text would
    // reveal.
    fs::create_symlink(victim, root / "side.xml.tmp");
    const auto write = [&](const fs::path& path, const char* text, bool keep) {
        HostFileLocation* location = host::MakeLocation(path);
        HostFile* f = nullptr;
        HostResult result = Call<OpenFileFn>(kSlotOpenFile, static_cast<const HostFileLocation*>(location),
                                             kFileReplace, &f);
        // The location goes away while the file is still open, so writing and the final rename
        // must not depend on this handle.
        host::DeleteLocation(location);
        if (result != kOk)
            return result;
        EXPECT_EQ(Call<WriteFileFn>(kSlotWriteFile, f, static_cast<const void*>(text), int32_t(std::strlen(text))),
                  kOk);
        return keep ? Call<CloseFileFn>(kSlotCloseFile, f) : Call<DiscardFileFn>(kSlotDiscardFile, f);
    };
    auto text = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Discarding comes first, while "old" is still there to be preserved; the kept write then
    // replaces it.
    EXPECT_EQ(write(target, "discarded", false), kOk);
    EXPECT_EQ(text(target), "old");
    EXPECT_EQ(write(target, "new", true), kOk);
    EXPECT_EQ(text(target), "new");
    EXPECT_EQ(text(victim), "victim");
    // Folders are not counted, and a link to a regular file meets both conditions but adds just
    // one.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(root))
        files += entry.is_regular_file() || entry.is_symlink() ? 1 : 0;
    EXPECT_EQ(files, 3u) << "the side file, the victim and the link: nothing left behind";
    fs::create_directories(root / "folder.xml");
    EXPECT_EQ(write(root / "folder.xml", "x", true), kErrFileIO);
    EXPECT_TRUE(fs::is_directory(root / "folder.xml"));
}

} // namespace
