// Test fixture of the data access: the add-on hosted in-process, its data folder, preferences folder and
// credential store in a fresh temporary folder, and helpers for the report log and for validating STEP files.
#pragma once

#include "edm/EdmFolders.h"
#include "edm/EdmParameters.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmState.h"
#include "edm/EdmUserQuestions.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "services/LeastServices.h"
#include "support/HostedAddOn.h"
#include "support/IfcChecker.h"
#include "win/Credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/wait.h>

// The user interface as the data access's tests answer it: the host's alerts unless a test gives an alert
// recorder or a question's answer.
class ScriptedUi : public services::LeastUserInterface {
public:
    using AlertFn = void (*)(const char* title, const char* text, const char* button);
    using QuestionFn = bool (*)(const char* question);
    AlertFn alert = nullptr;
    QuestionFn question = nullptr;
    void AlertWithTitle(const char* title, const char* text, const char* button) override {
        if (alert)
            alert(title, text, button);
        else
            LeastUserInterface::AlertWithTitle(title, text, button);
    }
    bool AskYesNo(const char* q) override { return question ? question(q) : LeastUserInterface::AskYesNo(q); }
};

class EdmFixture : public ::testing::Test {
protected:
    // Questions of the data access get this answer (null: the host's alert asks).
    void AnswerQuestionsWith(ScriptedUi::QuestionFn answer) { ui_.question = answer; }
    // Alerts of the data access go to this recorder (null: the host's alert shows them).
    void RecordAlertsWith(ScriptedUi::AlertFn recorder) { ui_.alert = recorder; }

    void SetUp() override {
        services::Install(&ui_);
        char pattern[] = "/tmp/edmtestXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetEdmAddOnDataFolder(root_ / "data");
        SetEdmPreferencesFolder(root_ / "prefs");
        win::SetCredentialFolder(root_ / "credentials");
        hosted_ = std::make_unique<HostedAddOn>();
        gMessageLog.EndLine();
        hosted_->Host().ClearReport();
    }

    void TearDown() override {
        gMessageLog.EndLine();
        hosted_.reset();
        services::Install(static_cast<services::UserInterface*>(nullptr));
        SetEdmAddOnDataFolder(std::nullopt);
        SetEdmPreferencesFolder(std::nullopt);
        win::SetCredentialFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The default record, as the callers start from it.
    EdmParameters DefaultRecord() {
        EdmParameters record;
        record.Init();
        EXPECT_TRUE(SetDefaultEdmParams(record));
        return record;
    }

    // The non-empty report lines written so far (the pending line included), each ended by "\n"; the report
    // starts afresh.
    std::string TakeLog() {
        gMessageLog.EndLine();
        std::string text;
        for (const auto& line : hosted_->Host().ReportLines()) {
            std::string t = line.text;
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
                t.pop_back();
            if (!t.empty())
                text += t + "\n";
        }
        hosted_->Host().ClearReport();
        return text;
    }


    std::filesystem::path root_;
    ScriptedUi ui_;
    std::unique_ptr<HostedAddOn> hosted_;
};
