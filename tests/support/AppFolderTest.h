// The fixtures of the tests that run the command line `ifc2x2` (IFC2X2_APP of the test target) in a folder of
// their own under the temporary folder, with the program's home in it: AppFolderTest gives each test a fresh
// folder, removed after the test; AppSuiteFolderTest gives a suite one folder, made before its first test and
// removed after its last, so that its tests share the runs of its set-up and what earlier tests wrote.
#pragma once

#include "support/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace test_support {

// The program with the home, ready for its arguments.
inline std::string AppWithHome(const std::filesystem::path& home) {
    return std::string("'") + IFC2X2_APP + "' --home '" + home.string() + "' ";
}

// Runs the program with the home; its standard output and error go to the file `report`, or nowhere when it is
// empty. The exit code.
inline int RunApp(const std::filesystem::path& home, const std::string& arguments,
                  const std::filesystem::path& report) {
    const std::string sink = report.empty() ? std::string("/dev/null") : "'" + report.string() + "'";
    return RunCommand(AppWithHome(home) + arguments + " > " + sink + " 2>&1");
}

// The folder `name` under the temporary folder, emptied (made when missing).
inline std::filesystem::path FreshTempFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

class AppFolderTest : public ::testing::Test {
protected:
    // The folder is "<lead><process id>", with "-<test name>" when perTest; keepOnFailure leaves the folder of a
    // failed test for a look.
    explicit AppFolderTest(std::string lead, bool perTest = false, bool keepOnFailure = false)
        : lead_(std::move(lead)), perTest_(perTest), keepOnFailure_(keepOnFailure) {}

    void SetUp() override {
        std::string name = lead_ + std::to_string(::getpid());
        if (perTest_)
            name += std::string("-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = FreshTempFolder(name);
    }
    void TearDown() override {
        std::error_code ec;
        if (!keepOnFailure_ || !HasFailure())
            std::filesystem::remove_all(folder_, ec);
    }
    // The program with the test's home, ready for its arguments.
    std::string App() const { return AppWithHome(folder_ / "home"); }
    // Runs the command line; its standard output and error (the report) in *report when given.
    int Run(const std::string& arguments, std::string* report = nullptr) {
        const std::filesystem::path out = folder_ / "report.txt";
        const int rc = RunApp(folder_ / "home", arguments, out);
        if (report)
            *report = ReadText(out);
        return rc;
    }

    std::filesystem::path folder_;

private:
    std::string lead_;
    bool perTest_;
    bool keepOnFailure_;
};

// The fixture of a suite whose tests share one folder. The suite's own SetUpTestSuite calls MakeFolder first and
// then makes the runs its tests read; the folder goes in TearDownTestSuite. `Suite` is the deriving fixture, so
// that every suite has a folder of its own.
template <class Suite>
class AppSuiteFolderTest : public ::testing::Test {
protected:
    // The folder is "<lead><process id>"; keepOnFailure leaves it for a look when a test of the program failed.
    static void MakeFolder(const std::string& lead, bool keepOnFailure = false) {
        folder_ = FreshTempFolder(lead + std::to_string(::getpid()));
        keepOnFailure_ = keepOnFailure;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!keepOnFailure_ || !::testing::UnitTest::GetInstance()->Failed())
            std::filesystem::remove_all(folder_, ec);
    }
    // A file of the suite's folder.
    static std::string Path(const std::string& name) { return (folder_ / name).string(); }
    // The program with the suite's home, ready for its arguments.
    static std::string App() { return AppWithHome(folder_ / "home"); }
    // Runs the command line with the suite's home; its standard output and error go to the folder's file
    // `report`, or nowhere when that is empty. The exit code.
    static int Run(const std::string& arguments, const std::string& report = "report.txt") {
        return RunApp(folder_ / "home", arguments, report.empty() ? std::filesystem::path() : folder_ / report);
    }

    static inline std::filesystem::path folder_;

private:
    static inline bool keepOnFailure_ = false;
};

} // namespace test_support
