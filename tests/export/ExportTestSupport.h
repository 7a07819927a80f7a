// Shared pieces of the export tests: a write model with a factory over it, and the independent checker.
#pragma once

#include "binding/IfcFactorySession.h"
#include "binding/IfcValueFixture.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace export_test {

// The checker's verdict on a STEP file: empty when it passed, else its report.
inline std::string CheckStepFile(const std::filesystem::path& file) { return test_support::IfcCheckerReport(file); }

// A fresh model made current, with a factory that creates into it.
class WriteModelTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        SdaiModel model = EdmCurrentModel;
        factory_ = std::make_unique<IfcFactory>(); // a new session leaves no model current
        EdmCurrentModel = model;
    }
    void TearDown() override {
        factory_.reset();
        IfcModelTest::TearDown();
    }
    // Writes the current model as a STEP file in the test's folder and answers the checker's verdict.
    std::string WriteAndCheck(const char* name) {
        std::filesystem::path file = folder_ / name;
        SdaiInteger written = 0, errors = 0;
        if (EdmWriteStepFile("Rep", nullptr, "M", file.c_str(), nullptr, nullptr, 0, 0, &written, &errors, nullptr) != 0)
            return "the model could not be written";
        return CheckStepFile(file);
    }
    std::unique_ptr<IfcFactory> factory_;
};

} // namespace export_test
