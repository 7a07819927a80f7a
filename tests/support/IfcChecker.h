// The independent IFC checker, run on a STEP file that a test wrote, and the XML schema validator, run on an
// ifcXML file that a test wrote.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

inline std::string CheckerFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where a passed verdict is kept: a name made of a hash of the bytes of the file and of what judged it (the tool
// and its schemas), in a folder of the build tree. The verdict depends on nothing else, so a fixture of the
// source tree (read by many tests, each a program of its own) is judged once per build tree rather than at every
// load.
inline std::filesystem::path PassedMark(const char* folder, std::initializer_list<std::filesystem::path> parts) {
    uint64_t hash = 1469598103934665603ull; // FNV-1a, 64 bits
    for (const std::filesystem::path& part : parts) {
        const std::string bytes = CheckerFileText(part);
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        hash ^= 0xff; // parts of other lengths never run together into the same stream
        hash *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.passed", static_cast<unsigned long long>(hash));
    return std::filesystem::path(IFC2X2_BINARY_DIR) / folder / name;
}

// Runs the tool's command on the file unless the mark says it passed before: empty when it passes (the mark is
// then made), else its report, or notRun when it printed nothing. The report is written to the temporary folder
// and removed, never beside the file (which may be a fixture of the source tree).
inline std::string JudgedOnce(const std::filesystem::path& file, const std::filesystem::path& mark, const char* tool,
                              std::string command, const char* notRun) {
    std::error_code ec;
    if (std::filesystem::exists(mark, ec))
        return std::string();
    static std::atomic<int> counter{0};
    std::string name = tool;
    name.append("-").append(std::to_string(::getpid())).append("-").append(std::to_string(counter++)).append(".txt");
    const std::filesystem::path report = std::filesystem::temp_directory_path() / name;
    command.append(" '").append(file.string()).append("' > '").append(report.string()).append("' 2>&1");
    const int status = std::system(command.c_str());
    std::string text = CheckerFileText(report);
    std::filesystem::remove(report, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::filesystem::create_directories(mark.parent_path(), ec);
        std::ofstream(mark) << file.string() << "\n";
        return std::string();
    }
    return text.empty() ? std::string(notRun) : text;
}

// Empty when the checker passed the file, else its report (or why it did not run).
inline std::string IfcCheckerReport(const std::filesystem::path& file) {
    const std::filesystem::path mark = PassedMark(
        "ifccheck-passed", {file, std::filesystem::path(IFC2X2_IFCCHECK), std::filesystem::path(IFC2X2_SCHEMA_EXP)});
    std::string command = "python3 '";
    command.append(IFC2X2_IFCCHECK).append("' --schema '").append(IFC2X2_SCHEMA_EXP).append("'");
    return JudgedOnce(file, mark, "ifccheck", command, "the checker did not run");
}

// For EXPECT_TRUE / ASSERT_TRUE: the checker's report is the failure message.
inline ::testing::AssertionResult PassesIfcChecker(const std::filesystem::path& file) {
    std::string report = IfcCheckerReport(file);
    if (report.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.string() << ":\n" << report;
}

// The ifcXML validator (tests/support/IfcXmlValidator.cpp) and the schemas it reads: the IFC 2x2 XML schema and,
// beside it, the common part that the schema imports by a URL.
inline std::filesystem::path IfcXmlValidatorProgram() {
    return std::filesystem::path(IFC2X2_BINARY_DIR) / "bin" / "ifcxml_validate";
}
inline std::filesystem::path IfcXmlCommonSchema() {
    return std::filesystem::path(IFC2X2_SCHEMA_XSD).parent_path() / "ex.xsd";
}

// Empty when the file is valid against the IFC 2x2 XML schema and every `ref` names an `id` of the file, else
// the validator's report (or why it did not run).
inline std::string IfcXmlValidatorReport(const std::filesystem::path& file) {
    // The verdict is kept by content as the checker's is: the file, the validator's source and both schemas.
    const std::filesystem::path mark =
        PassedMark("ifcxml-passed", {file, std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests/support/IfcXmlValidator.cpp",
                                     std::filesystem::path(IFC2X2_SCHEMA_XSD), IfcXmlCommonSchema()});
    std::string command = "'";
    command.append(IfcXmlValidatorProgram().string()).append("' --schema '").append(IFC2X2_SCHEMA_XSD);
    command.append("' --common '").append(IfcXmlCommonSchema().string()).append("'");
    return JudgedOnce(file, mark, "ifcxml-validate", command, "the ifcXML validator did not run");
}

inline ::testing::AssertionResult PassesIfcXmlValidator(const std::filesystem::path& file) {
    std::string report = IfcXmlValidatorReport(file);
    if (report.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.string() << ":\n" << report;
}

} // namespace test_support
