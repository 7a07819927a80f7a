// The server program's settings: command line, and the password from the environment or an owner-only file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace edmserver {

// The environment variable that may carry the password; once read, its bytes are cleared in the process's
// environment block and it is removed from the environment.
inline constexpr const char* kPasswordVariable = "EDMSERVER_PASSWORD";

// The first wait of a login after a refused one, in milliseconds.
inline constexpr int kDefaultLoginDelayMs = 50;

struct ServerOptions {
    uint16_t port = 0;                 // 0: the system picks a free port, printed on stdout
    std::filesystem::path dataFolder;  // holds the server's database
    std::string user;
    std::string password;              // never printed or logged
    int timeoutMs = 10000;             // each wait on a client
    int loginDelayMs = kDefaultLoginDelayMs;            // the first wait after a refused login; it doubles with each further one
    bool help = false;
};

// Fills `out` from the arguments (without the program name) and the password sources: --password-file
// when given, else the environment variable. False with a message in `error` for anything missing or
// wrong (the message never holds the password).
bool ParseOptions(const std::vector<std::string>& args, ServerOptions& out, std::string& error);

// Reads a password file: it must be a regular file of this user that neither group nor others may read
// or write, and not a symbolic link. One trailing line end is dropped; an empty password is refused.
bool ReadPasswordFile(const std::filesystem::path& file, std::string& password, std::string& error);

// Compares a login text with the expected one in time that depends on the given text's length only, never
// on the expected text or on where the two differ.
bool ConstantTimeEquals(std::string_view given, std::string_view expected);

const char* UsageText();

} // namespace edmserver
