// Test fixture for the schema binding: the add-on hosted in-process, and a fresh data-manager database in a
// temporary folder with the IFC 2x2 schema compiled and one open model made current, all through the toolkit
// call wrappers.
#pragma once

#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace binding_test {

// Gives each test a database of its own and removes it afterwards. SetUp is a chain in which each
// step builds on the one before: create and open the database, compile the schema, create a
// repository, then create and open a model in it. The small helpers find entities and attributes
// by name in that schema and record which toolkit calls a piece of code makes.
inline constexpr const char* kPassword = "pw";

class IfcModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        EdmInstallErrorHandler();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id keep tests running in parallel out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ifc_binding_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                   std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::string path = (folder_ / "db").string();
        ASSERT_EQ(EdmCreateDatabase(path.c_str(), "db", kPassword), 0);
        ASSERT_EQ(EdmOpenDatabase(path.c_str(), "db", kPassword), 0);
        SdaiInteger errors = 0, warnings = 0;
        ASSERT_EQ(EdmCompileFile(IFC2X2_SCHEMA_EXP, 0, &errors, &warnings), 0);
        // Schema errors are reported through the out parameter, so they are checked in addition to
        // the call's result.
        ASSERT_EQ(errors, 0);
        SdaiRepository repository = 0;
        ASSERT_EQ(EdmCreateRepository("Rep", &repository), 0);
        SdaiModel model = EdmCreateModel(repository, "M", "IFC2X2_FINAL");
        ASSERT_NE(model, 0u);
        ASSERT_EQ(EdmOpenModel(model, true), model);
        EdmCurrentModel = model;
    }

    void TearDown() override {
        // TearDown also runs when an ASSERT has ended SetUp early, so the model or database may
        // not exist here.
        EdmCurrentModel = 0;
        EdmCloseDatabase(kPassword);
        std::filesystem::remove_all(folder_);
    }

    SdaiInstance New(const char* entity) { return EdmCreateInstance(EdmGetEntityDefinition(entity)); }
    SdaiAttr Attr(const char* entity, const char* attribute) {
        return EdmGetAttrDefinition(EdmGetEntityDefinition(entity), attribute);
    }

    // The toolkit calls made while `run` runs, by name.
    template <class F>
    std::vector<std::string> CallsDuring(F&& run) {
        edmiSetCallLog(1);
        run();
        std::vector<std::string> calls;
        for (SdaiInteger i = 0; i < edmiGetCallLogCount(); ++i)
            calls.emplace_back(edmiGetCallLogEntry(i));
        edmiSetCallLog(0);
        return calls;
    }
    static int Count(const std::vector<std::string>& calls, const std::string& name) {
        int n = 0;
        for (const auto& c : calls)
            n += c == name;
        return n;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the toolkit calls in
    // both run with the add-on hosted.
    HostedAddOn addOn_;
    std::filesystem::path folder_;
};

} // namespace binding_test
