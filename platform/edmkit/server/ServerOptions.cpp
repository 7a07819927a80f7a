// Command line, password sources and the login comparison of the server program.
#include "ServerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace edmserver {

namespace {

// Longest password file read.
constexpr size_t kMaxPasswordFile = 4096;
// Longest password a client's hello can carry (the protocol's limit of credentials).
constexpr size_t kMaxPassword = 1024;

// Accepts plain decimal digits only, so a sign, a space or an empty text fails, while leading
// zeros pass ("0080" gives 80). The cap of nine digits keeps the sum at 999999999 or less, which
// fits even a 32-bit long, so the loop needs no overflow check. `out` is written only on success.
bool ParseNumber(const std::string& text, long lo, long hi, long& out) {
    if (text.empty() || text.size() > 9)
        return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

} // namespace

const char* UsageText() {
    return "usage: edmserver --data DIR --user NAME [--port N] [--password-file FILE] [--timeout MS]\n"
           "                 [--login-delay MS]\n"
           "  The model server listens on 127.0.0.1 only. --port 0 (the default) picks a free port; the port\n"
           "  is printed on stdout. The password is read from FILE (readable by its owner only) or, without\n"
           "  --password-file, from the environment variable EDMSERVER_PASSWORD. After a refused login, logins from\n"
           "  the same address wait --login-delay milliseconds (default 50), twice as long after each further one.\n";
}

bool ConstantTimeEquals(std::string_view given, std::string_view expected) {
    // The length difference is recorded here instead of returned, so a wrong length still goes
    // through the whole loop. volatile keeps the compiler from dropping the accumulation or
    // leaving the loop early.
    volatile unsigned char diff = given.size() != expected.size() ? 1 : 0;
    const size_t n = expected.size();
    for (size_t i = 0; i < given.size(); ++i) {
        // The index wraps around the expected text: "abcd" against "ab" compares c with a and d
        // with b, and still fails because diff started at 1. The test of n avoids a modulo by zero
        // when the expected text is empty.
        unsigned char e = n ? static_cast<unsigned char>(expected[i % n]) : 0;
        diff = diff | (static_cast<unsigned char>(given[i]) ^ e);
    }
    return diff == 0;
}

bool ReadPasswordFile(const std::filesystem::path& file, std::string& password, std::string& error) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "the password file " + file.string() + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The checks ask the open descriptor, not the path, so they describe the very file that is
    // read below even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        error = "the password file " + file.string() + " is not a regular file";
        ok = false;
    } else if (ok && st.st_uid != ::geteuid()) {
        error = "the password file " + file.string() + " belongs to another user";
        ok = false;
    } else if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = "the password file " + file.string() + " may be read or changed by others; allow its owner only "
                "(chmod 600)";
        ok = false;
    } else if (ok && st.st_size > off_t(kMaxPasswordFile)) {
        error = "the password file " + file.string() + " is too long";
        ok = false;
    }
    std::string text;
    if (ok) {
        // One byte more than the limit, so the read loop can fill the buffer only if the file grew
        // past the limit after the size check; the text is then cut to 4096 bytes.
        char buf[kMaxPasswordFile + 1];
        size_t got = 0;
        for (;;) {
            ssize_t r = ::read(fd, buf + got, sizeof buf - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0 || (got += size_t(r)) == sizeof buf)
                break;
        }
        text.assign(buf, got > kMaxPasswordFile ? kMaxPasswordFile : got);
        std::memset(buf, 0, sizeof buf);
    }
    ::close(fd);
    if (!ok)
        return false;
    // The order matters: "abc\r\n" loses the \n first and then the \r. Only one line end goes, so
    // "abc\n\n" keeps its first \n as part of the password.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.empty()) {
        error = "the password file " + file.string() + " holds no password";
        return false;
    }
    password = std::move(text);
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, ServerOptions& out, std::string& error) {
    std::string passwordFile;
    bool haveData = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help ends the parsing before the required options and the password are checked, so a
        // caller must look at `help` before using the other settings.
        if (a == "--help" || a == "-h") {
            out.help = true;
            return true;
        }
        if (i + 1 >= args.size()) {
            error = "unknown option or missing value: " + a;
            return false;
        }
        // Each option consumes the argument after it, whatever it looks like: "--user --help" sets
        // the user name to "--help". A repeated option overrides the earlier one.
        const std::string& v = args[++i];
        long n = 0;
        if (a == "--port") {
            if (!ParseNumber(v, 0, 65535, n)) {
                error = "--port needs a number from 0 to 65535";
                return false;
            }
            out.port = uint16_t(n);
        } else if (a == "--data") {
            out.dataFolder = v;
            haveData = !v.empty();
        } else if (a == "--user") {
            out.user = v;
        } else if (a == "--password-file") {
            passwordFile = v;
        } else if (a == "--timeout") {
            if (!ParseNumber(v, 1, 3600000, n)) {
                error = "--timeout needs a number of milliseconds from 1 to 3600000";
                return false;
            }
            out.timeoutMs = int(n);
        } else if (a == "--login-delay") {
            // The upper bound equals kMaxLoginDelayMs in Server.h, where the doubling stops;
            // change the two together.
            if (!ParseNumber(v, 1, 2000, n)) {
                error = "--login-delay needs a number of milliseconds from 1 to 2000";
                return false;
            }
            out.loginDelayMs = int(n);
        } else {
            error = "unknown option: " + a;
            return false;
        }
    }
    if (!haveData) {
        error = "--data DIR is required";
        return false;
    }
    if (out.user.empty()) {
        error = "--user NAME is required";
        return false;
    }
    // An empty --password-file value counts as not given and falls through to the environment
    // variable.
    if (!passwordFile.empty()) {
        if (!ReadPasswordFile(passwordFile, out.password, error))
            return false;
    } else {
        char* env = std::getenv(kPasswordVariable);
        if (!env || !*env) {
            error = std::string("no password: set ") + kPasswordVariable + " or give --password-file";
            return false;
        }
        // The copy has to come first, because env points into the very bytes that are cleared
        // next.
        out.password = env;
        // unsetenv alone only drops the pointer: the bytes stay in the process's environment block, which
        // other processes of the user read in /proc/<pid>/environ.
        std::memset(env, 0, std::strlen(env));
        ::unsetenv(kPasswordVariable); // nothing started later inherits it
    }
    // Applies to both password sources: a file may hold up to 4096 bytes, but a password over 1024
    // is refused here, since no client's hello could carry it.
    if (out.password.size() > kMaxPassword || out.user.size() > kMaxPassword) {
        error = "the user name and the password may have at most " + std::to_string(kMaxPassword) + " bytes";
        return false;
    }
    return true;
}

} // namespace edmserver
