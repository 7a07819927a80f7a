// Per-user credential store in an owner-only file.
#include "win/Credentials.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

// Keeps a map of keys to secrets in one text file: a header line, then a line per entry with key
// and secret in hex, parted by a space. Each load, store or delete works out the folder anew and
// reads the whole file, so only the chosen folder is held between calls. Store and delete change
// the map in memory and write it back whole, and only after a successful read.
constexpr const char* kFileName = "credentials";
constexpr const char* kFirstLine = "ifc2x2-credentials 1";
constexpr mode_t kFolderMode = 0700;
constexpr size_t kMaxFileSize = 1u << 20; // a credential file is tiny; anything larger is not ours

// A function-local static is built on first use, so a call made during another file's static
// initialization also finds it ready.
std::optional<std::filesystem::path>& ChosenFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

// Hex keeps spaces and newlines in a key or secret from breaking the line format: "a b" becomes
// 612062. The loop takes unsigned bytes, because a negative char would index outside the digits.
std::string ToHex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An empty text decodes to an empty one and succeeds. After a bad digit, out holds the bytes
// decoded so far, so callers must drop it on false.
bool FromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(char(hi * 16 + lo));
    }
    return true;
}

using Entries = std::map<std::string, std::string>;

enum class FolderState { Missing, Trusted, Untrusted };

// The folder itself is checked like the file: a link (whose target someone else may choose), a folder of
// another user or one that others may write into (and so swap the file in) is not trusted.
FolderState CheckFolder(const std::filesystem::path& folder) {
    struct stat st {};
    // lstat reports on a link itself, so a link fails the directory test below. Only ENOENT means
    // missing; other errors, such as a denied search, count as untrusted.
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? FolderState::Missing : FolderState::Untrusted;
    // 022 is the write bit of group and others: mode 0755 passes, 0775 does not.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        return FolderState::Untrusted;
    return FolderState::Trusted;
}

// Reads the store. Answers false when a file exists that must not be trusted or cannot be read; a missing file
// is an empty store.
bool ReadEntries(const std::filesystem::path& file, Entries& entries) {
    entries.clear();
    FolderState folder = CheckFolder(file.parent_path());
    // A missing folder reads as an empty store, which lets the first StoreCredential go on and
    // create it.
    if (folder != FolderState::Trusted)
        return folder == FolderState::Missing;
    // With O_NOFOLLOW a link in place of the file fails with an error other than ENOENT, so it is
    // refused and not taken for an empty store.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read below even if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && size_t(st.st_size) <= kMaxFileSize;
    std::string content;
    if (ok) {
        content.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < content.size()) {
            ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n <= 0) {
                ok = false;
                break;
            }
            got += size_t(n);
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    size_t pos = 0;
    bool first = true;
    // A file of zero bytes skips the loop and counts as an empty store; otherwise the first line
    // must be the header.
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        // A last line without a newline is still read; pos then passes the end and stops the loop.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != kFirstLine)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        // An entry with an empty secret ends in the space: for "61 " the space is at 2 and
        // substr(3) gives an empty text, which is valid. One bad line rejects the whole store.
        size_t space = line.find(' ');
        std::string key, secret;
        if (space == std::string::npos || !FromHex(line.substr(0, space), key) ||
            !FromHex(line.substr(space + 1), secret) || key.empty())
            return false;
        entries[key] = secret;
    }
    return true;
}

bool EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder.parent_path(), ec);
        // Only the last folder gets mode 0700 here. EEXIST is let through because another process
        // may have just made it, or a dangling link may bear the name; CheckFolder below decides.
        if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return CheckFolder(folder) == FolderState::Trusted;
}

// Replaces the file with the entries: a new owner-only file renamed over the old one.
bool WriteEntries(const std::filesystem::path& folder, const Entries& entries) {
    if (!EnsureFolder(folder))
        return false;
    std::string content = std::string(kFirstLine) + "\n";
    for (const auto& [key, secret] : entries)
        content += ToHex(key) + " " + ToHex(secret) + "\n";
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // swaps the file in one step. mkstemp writes the real name over the X letters in temp.
    std::string temp = (folder / (std::string(kFileName) + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data()); // created with mode 0600
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    // The data is flushed before the rename, so that a crash does not leave the final name on
    // unwritten contents.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), (folder / kFileName).c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

void SetCredentialFolder(std::optional<std::filesystem::path> folder) { ChosenFolder() = std::move(folder); }

std::filesystem::path CredentialFolder() {
    // A set folder wins even if its path is empty; the calls below then refuse to work.
    if (ChosenFolder())
        return *ChosenFolder();
    if (const char* home = std::getenv("IFC2X2_HOME"); home && *home)
        return std::filesystem::path(home);
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "ifc2x2";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "ifc2x2";
    return {};
}

bool StoreCredential(const std::string& key, const std::string& secret) {
    std::filesystem::path folder = CredentialFolder();
    if (key.empty() || folder.empty())
        return false;
    Entries entries;
    if (!ReadEntries(folder / kFileName, entries))
        return false; // never overwrite a store we could not read: it may hold other secrets
    auto it = entries.find(key);
    // An unchanged secret needs no write.
    if (it != entries.end() && it->second == secret)
        return true;
    entries[key] = secret;
    return WriteEntries(folder, entries);
}

std::optional<std::string> LoadCredential(const std::string& key) {
    std::filesystem::path folder = CredentialFolder();
    if (key.empty() || folder.empty())
        return std::nullopt;
    Entries entries;
    if (!ReadEntries(folder / kFileName, entries))
        return std::nullopt;
    auto it = entries.find(key);
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

bool DeleteCredential(const std::string& key) {
    std::filesystem::path folder = CredentialFolder();
    if (key.empty() || folder.empty())
        return false;
    Entries entries;
    if (!ReadEntries(folder / kFileName, entries))
        return false;
    // Nothing was erased, so the file is not rewritten, or created if it was missing.
    if (entries.erase(key) == 0)
        return true;
    return WriteEntries(folder, entries);
}

} // namespace win
