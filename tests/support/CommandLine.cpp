// Small helpers of the tests that run the command line.
#include "support/CommandLine.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

namespace test_support {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed when the statement ends, so the text can be read back at once.
void WriteText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // system() gives a wait status, not the exit code: exit code 3 arrives as 768 on Linux.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t CountOf(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    // Matches do not overlap: "aa" counts once in "aaa".
    return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

} // namespace test_support
