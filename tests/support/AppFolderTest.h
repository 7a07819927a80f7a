// The fixture of the tests that run the command line `ifc2x2` (IFC2X2_APP of the test target): a fresh folder
// of the test's own under the temporary folder, removed after the test, with the program's home in it; Run
// runs the program with that home and keeps its report.
#pragma once

#include "support/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace test_support {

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
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!keepOnFailure_ || !HasFailure())
            std::filesystem::remove_all(folder_, ec);
    }
    // The program with the test's home, ready for its arguments.
    std::string App() const {
        return std::string("'") + IFC2X2_APP + "' --home '" + (folder_ / "home").string() + "' ";
    }
    // Runs the command line; its standard output and error (the report) in *report when given.
    int Run(const std::string& arguments, std::string* report = nullptr) {
        const std::filesystem::path out = folder_ / "report.txt";
        const int rc = RunCommand(App() + arguments + " > '" + out.string() + "' 2>&1");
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

} // namespace test_support
