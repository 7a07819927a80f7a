// The host file system: special locations under the host root, location objects and files.
#include "host/FileSystem.h"

#include "host/Host.h"
#include "host/SafeFiles.h"
#include "hostkit/Environment.h"
#include "win/Credentials.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace hostkit {
// The host's side of the opaque records.
// The path is held as its text: a location is made for every library part record read (thousands in an export) and
// mostly disposed of unread, and a path object's list of components is parsed, copied and freed with it.
struct HostFileLocation {
    // Path() builds a new object from this on each call. A change made to that object reaches the
    // location only when the text is assigned again, as LocationAppend does.
    std::string text;
    std::filesystem::path Path() const { return std::filesystem::path(text); }
};
struct HostFile {
    // Stays null while `replacement` is in use; OpenFile sets one of the two, and the other
    // functions tell the kinds apart by that.
    std::FILE* file = nullptr;
    // kFileReplace: the new file, renamed over the location when it is closed unless a write failed.
    std::unique_ptr<host::FileReplacement> replacement;
    // Set by WriteFile when a write to the replacement fails and not cleared again, so that
    // CloseFile does not put an incomplete file in place.
    bool failed = false;
};
} // namespace hostkit

namespace host {

using namespace hostkit;
namespace fs = std::filesystem;

// The credential folder follows the root, so both are set in one step.
void FileSystem::SetRoot(const fs::path& root) {
    root_ = root;
    win::SetCredentialFolder(root);
}

// Finds the folder for a location number and creates it if needed, so a folder that is returned
// was there a moment ago. An application folder set on its own goes first and works without a
// root; the other places lie below the root. No root or an unknown number gives no answer.
std::optional<fs::path> FileSystem::SpecialLocation(int32_t which) const {
    fs::path folder;
    if (which == kLocApplication && application_) {
        folder = *application_;
    } else {
        if (!root_)
            return std::nullopt;
        switch (which) {
        case kLocApplication:
            folder = *root_ / "Application";
            break;
        case kLocTemporary:
            folder = *root_ / "Temp";
            break;
        case kLocAddOnData:
            folder = *root_ / "AddOnData";
            break;
        case kLocPreferences:
            folder = *root_ / "Preferences";
            break;
        default:
            return std::nullopt;
        }
    }
    std::error_code ec;
    // Passing an error code keeps this from throwing. Its value is not looked at, because the
    // is_directory test decides, whether the folder is new or was there before.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    return folder;
}

// Gives the path alone; unlike SpecialLocation it neither creates nor checks anything on disk.
std::optional<fs::path> FileSystem::PreferencesFile() const {
    if (!root_)
        return std::nullopt;
    return *root_ / "preferences.json";
}

// The first variable that is set and not empty wins. With the first one unset and HOME as /h the
// root is /h/.ifc2x2; with neither there is none.
std::optional<fs::path> DefaultHostRoot() {
    if (const char* env = std::getenv("IFC2X2_HOME"); env && *env)
        return fs::path(env);
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".ifc2x2";
    return std::nullopt;
}

// Gives null when the record cannot be allocated, which the services here turn into kErrNoMemory.
// The location is the caller's until it goes to DeleteLocation.
HostFileLocation* MakeLocation(const fs::path& path) { return new (std::nothrow) HostFileLocation{path.native()}; }

void DeleteLocation(HostFileLocation* location) { delete location; }

fs::path LocationPath(const HostFileLocation* location) { return location ? location->Path() : fs::path(); }

void SetLocationPath(HostFileLocation* location, const fs::path& path) {
    if (location)
        location->text = path.native();
}

namespace {

// Copies the whole text or nothing: 5 characters need a size of at least 6 because of the
// terminator, and a smaller buffer is refused and left unchanged.
HostResult CopyText(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return kErrBadParameter;
    if (text.size() >= size_t(size))
        return kErrBadParameter;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kOk;
}

HostResult GetSpecialLocation(AddOnToken, int32_t which, HostFileLocation** location) {
    Host& host = Host::Current();
    host.Enter(kSlotGetSpecialLocation);
    if (!location)
        return kErrBadParameter;
    *location = nullptr;
    // The out pointer was cleared before this lookup, so a caller finds null there after
    // kErrNotFound.
    std::optional<fs::path> folder = host.Files().SpecialLocation(which);
    if (!folder)
        return kErrNotFound;
    *location = MakeLocation(*folder);
    return *location ? kOk : kErrNoMemory;
}

HostResult NewLocation(AddOnToken, const char* path, HostFileLocation** location) {
    Host::Current().Enter(kSlotNewLocation);
    if (!path || !location)
        return kErrBadParameter;
    *location = MakeLocation(path);
    return *location ? kOk : kErrNoMemory;
}

HostResult CopyLocation(AddOnToken, const HostFileLocation* source, HostFileLocation** copy) {
    Host::Current().Enter(kSlotCopyLocation);
    if (!source || !copy)
        return kErrBadParameter;
    *copy = new (std::nothrow) HostFileLocation{source->text};
    return *copy ? kOk : kErrNoMemory;
}

void DisposeLocation(AddOnToken, HostFileLocation* location) {
    Host::Current().Enter(kSlotDisposeLocation);
    DeleteLocation(location);
}

HostResult LocationToPath(AddOnToken, const HostFileLocation* location, char* buffer, int32_t size) {
    Host::Current().Enter(kSlotLocationToPath);
    if (!location)
        return kErrBadParameter;
    return CopyText(location->text, buffer, size);
}

HostResult LocationAppend(AddOnToken, HostFileLocation* location, const char* name) {
    Host::Current().Enter(kSlotLocationAppend);
    if (!location || !name || !*name)
        return kErrBadParameter;
    fs::path path = location->Path();
    // The operator adds a separator where one is needed: /d and /d/ both become /d/f with the name
    // f.
    path /= name;
    location->text = path.native();
    return kOk;
}

HostResult LocationLastName(AddOnToken, const HostFileLocation* location, char* buffer, int32_t size) {
    Host::Current().Enter(kSlotLocationLastName);
    if (!location)
        return kErrBadParameter;
    // A location that ends in a separator has an empty last name: /d/f.txt gives f.txt, while /d/
    // gives an empty text and still kOk.
    return CopyText(location->Path().filename().string(), buffer, size);
}

HostResult LocationSetLastName(AddOnToken, HostFileLocation* location, const char* name) {
    Host::Current().Enter(kSlotLocationSetLastName);
    if (!location || !name || !*name)
        return kErrBadParameter;
    fs::path path = location->Path();
    // Everything after the last separator is replaced, the extension included: /d/f.txt with the
    // name g becomes /d/g.
    path.replace_filename(name);
    location->text = path.native();
    return kOk;
}

// The tests run from the general to the special, so the code names the first obstacle: missing,
// then not a folder, then not writable. A path whose state cannot be read counts as missing.
HostResult FolderStatus(AddOnToken, const HostFileLocation* location, int32_t needWriting) {
    Host::Current().Enter(kSlotFolderStatus);
    if (!location)
        return kErrBadParameter;
    std::error_code ec;
    if (!fs::exists(location->Path(), ec))
        return kErrFolderMissing;
    if (!fs::is_directory(location->Path(), ec))
        return kErrNotAFolder;
    if (needWriting && ::access(location->text.c_str(), W_OK) != 0)
        return kErrNotWritable;
    return kOk;
}

// Missing parents are created too, and a folder that is already there counts as success, since the
// result depends on what exists afterwards.
HostResult CreateFolder(AddOnToken, const HostFileLocation* location) {
    Host::Current().Enter(kSlotCreateFolder);
    if (!location)
        return kErrBadParameter;
    std::error_code ec;
    fs::create_directories(location->Path(), ec);
    return fs::is_directory(location->Path(), ec) ? kOk : kErrFileIO;
}

int32_t LocationExists(AddOnToken, const HostFileLocation* location) {
    Host::Current().Enter(kSlotLocationExists);
    std::error_code ec;
    return location && fs::exists(location->Path(), ec) ? 1 : 0;
}

// Opens a file in one of two ways: kFileReplace writes through a FileReplacement, the other modes
// through a stdio stream. The handle belongs to the caller until CloseFile or DiscardFile, both of
// which free it.
HostResult OpenFile(AddOnToken, const HostFileLocation* location, int32_t mode, HostFile** file) {
    Host::Current().Enter(kSlotOpenFile);
    if (!location || !file)
        return kErrBadParameter;
    *file = nullptr;
    if (mode == kFileReplace) {
        // Held by a unique_ptr so that the record is freed when Open fails; release() hands it
        // over once it is ready.
        auto made = std::unique_ptr<HostFile>(new (std::nothrow) HostFile);
        if (!made)
            return kErrNoMemory;
        made->replacement = std::make_unique<host::FileReplacement>();
        std::string error;
        if (!made->replacement->Open(location->Path(), error))
            return kErrFileIO;
        *file = made.release();
        return kOk;
    }
    // kFileWrite empties an existing file as soon as it is opened, while kFileAppend adds to its
    // end.
    const char* how = mode == kFileRead ? "rb" : mode == kFileWrite ? "wb" : mode == kFileAppend ? "ab" : nullptr;
    if (!how)
        return kErrBadParameter;
    std::FILE* f = std::fopen(location->text.c_str(), how);
    // In read mode a failure is reported as kErrNotFound whatever its cause.
    if (!f)
        return mode == kFileRead ? kErrNotFound : kErrFileIO;
    *file = new (std::nothrow) HostFile{f, nullptr, false};
    if (!*file) {
        // Without a record nobody else could close the stream.
        std::fclose(f);
        return kErrNoMemory;
    }
    return kOk;
}

// Takes the wanted number of bytes in `count` and returns the number read there. A file opened
// with kFileReplace has no stream and is refused.
HostResult ReadFile(AddOnToken, HostFile* file, void* buffer, int32_t* count) {
    Host::Current().Enter(kSlotReadFile);
    if (!file || !count || *count < 0 || (!buffer && *count > 0) || !file->file)
        return kErrBadParameter;
    size_t wanted = size_t(*count);
    size_t got = std::fread(buffer, 1, wanted, file->file);
    *count = int32_t(got);
    // A short read still delivers its bytes: with 100 wanted and 40 left, count becomes 40 and the
    // result is kErrEndOfFile. Reading exactly the last bytes gives kOk, and the next read then
    // reports the end with count 0.
    if (got < wanted)
        return std::ferror(file->file) ? kErrFileIO : kErrEndOfFile;
    return kOk;
}

HostResult WriteFile(AddOnToken, HostFile* file, const void* buffer, int32_t count) {
    Host::Current().Enter(kSlotWriteFile);
    if (!file || count < 0 || (!buffer && count > 0))
        return kErrBadParameter;
    if (file->replacement) {
        std::string error;
        // After one failed write the later ones are refused without being tried, since their bytes
        // would follow a gap.
        if (file->failed || !file->replacement->Write(buffer, size_t(count), error)) {
            file->failed = true;
            return kErrFileIO;
        }
        return kOk;
    }
    // stdio buffers the bytes, so a full disk may show up only when CloseFile flushes them; its
    // result matters too.
    return std::fwrite(buffer, 1, size_t(count), file->file) == size_t(count) ? kOk : kErrFileIO;
}

// Ends the handle and reports whether the data arrived. The record is deleted on failure as well,
// so the handle must not be used or closed again after an error.
HostResult CloseFile(AddOnToken, HostFile* file) {
    Host::Current().Enter(kSlotCloseFile);
    if (!file)
        return kErrBadParameter;
    bool ok;
    if (file->replacement) {
        std::string error;
        // Commit runs only if no write failed; otherwise the file at the location is not replaced.
        ok = !file->failed && file->replacement->Commit(error);
    } else {
        ok = std::fclose(file->file) == 0;
    }
    delete file;
    return ok ? kOk : kErrFileIO;
}

// Ends the handle without putting a replacement in place. For a plain stream this is an ordinary
// close, and what was written stays in the file.
HostResult DiscardFile(AddOnToken, HostFile* file) {
    Host::Current().Enter(kSlotDiscardFile);
    if (!file)
        return kErrBadParameter;
    bool ok = true;
    if (file->replacement)
        file->replacement->Discard();
    else
        ok = std::fclose(file->file) == 0;
    delete file;
    return ok ? kOk : kErrFileIO;
}

HostResult GetFileLength(AddOnToken, const HostFileLocation* location, int64_t* length) {
    Host::Current().Enter(kSlotGetFileLength);
    if (!location || !length)
        return kErrBadParameter;
    std::error_code ec;
    auto size = fs::file_size(location->Path(), ec);
    // Any failure to get the size gives kErrNotFound, and `length` keeps its value.
    if (ec)
        return kErrNotFound;
    *length = int64_t(size);
    return kOk;
}

} // namespace

void InstallFileServices(HostFunctionTable& table) {
    PutService<GetSpecialLocationFn>(table, kSlotGetSpecialLocation, GetSpecialLocation);
    PutService<NewLocationFn>(table, kSlotNewLocation, NewLocation);
    PutService<CopyLocationFn>(table, kSlotCopyLocation, CopyLocation);
    PutService<DisposeLocationFn>(table, kSlotDisposeLocation, DisposeLocation);
    PutService<LocationToPathFn>(table, kSlotLocationToPath, LocationToPath);
    PutService<LocationAppendFn>(table, kSlotLocationAppend, LocationAppend);
    PutService<LocationLastNameFn>(table, kSlotLocationLastName, LocationLastName);
    // Shares the function type of LocationAppend, because both take a location and a name.
    PutService<LocationAppendFn>(table, kSlotLocationSetLastName, LocationSetLastName);
    PutService<FolderStatusFn>(table, kSlotFolderStatus, FolderStatus);
    PutService<CreateFolderFn>(table, kSlotCreateFolder, CreateFolder);
    PutService<LocationExistsFn>(table, kSlotLocationExists, LocationExists);
    PutService<OpenFileFn>(table, kSlotOpenFile, OpenFile);
    PutService<ReadFileFn>(table, kSlotReadFile, ReadFile);
    PutService<WriteFileFn>(table, kSlotWriteFile, WriteFile);
    PutService<CloseFileFn>(table, kSlotCloseFile, CloseFile);
    PutService<DiscardFileFn>(table, kSlotDiscardFile, DiscardFile);
    PutService<GetFileLengthFn>(table, kSlotGetFileLength, GetFileLength);
}

} // namespace host
