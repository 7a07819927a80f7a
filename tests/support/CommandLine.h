// Small helpers of the tests that run the command line: files read and written whole, a shell command's exit
// code, and the matches of a pattern in a written file (compiled once in the support library, so that the test
// files that use them do not each compile the regular-expression engine).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace test_support {

std::string ReadText(const std::filesystem::path& file);

void WriteText(const std::filesystem::path& file, const std::string& text);

// The command's exit code; -1 when it did not end by itself.
int RunCommand(const std::string& command);

// How many times the regular expression `pattern` matches in `text`.
size_t CountOf(const std::string& text, const std::string& pattern);

} // namespace test_support
