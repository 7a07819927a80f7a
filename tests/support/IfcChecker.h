// The independent IFC checker, run on a STEP file that a test wrote.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Empty when the checker passed the file, else its report (or why it did not run). The report is written to
// the temporary folder and removed, never beside the file (which may be a fixture of the source tree).
inline std::string IfcCheckerReport(const std::filesystem::path& file) {
    static std::atomic<int> counter{0};
    std::string name = "ifccheck-";
    name.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++)).append(".txt");
    const std::filesystem::path report = std::filesystem::temp_directory_path() / name;
    std::string command = "python3 '";
    command.append(IFC2X2_IFCCHECK).append("' --schema '").append(IFC2X2_SCHEMA_EXP).append("' '");
    command.append(file.string()).append("' > '").append(report.string()).append("' 2>&1");
    const int status = std::system(command.c_str());
    std::string text;
    {
        std::ifstream in(report);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ec;
    std::filesystem::remove(report, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::string();
    return text.empty() ? std::string("the checker did not run") : text;
}

// For EXPECT_TRUE / ASSERT_TRUE: the checker's report is the failure message.
inline ::testing::AssertionResult PassesIfcChecker(const std::filesystem::path& file) {
    std::string report = IfcCheckerReport(file);
    if (report.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.string() << ":\n" << report;
}

} // namespace test_support
