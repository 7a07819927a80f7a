// Alert and questions of the data access: the host's alerts, or the answers a test installed.
#include "edm/EdmUserQuestions.h"

#include "shell/HostLayer.h"

#include <cstdint>

namespace {
EdmAlertHook gAlertHook = nullptr;
EdmQuestionHook gQuestionHook = nullptr;

constexpr int32_t kYesButton = 1;

// Without an installed answer the host asks the user.
bool Ask(const char* question) {
    if (gQuestionHook)
        return gQuestionHook(question);
    return HostAlert(hostkit::kAlertQuestion, question, nullptr, "Yes", "No", nullptr) == kYesButton;
}
} // namespace

void SetEdmAlertHook(EdmAlertHook hook) { gAlertHook = hook; }
void SetEdmQuestionHook(EdmQuestionHook hook) { gQuestionHook = hook; }

void EdmShowErrorAlert(const char* text) {
    if (gAlertHook) {
        gAlertHook("Error!", text ? text : "", "Noticed");
        return;
    }
    HostAlert(hostkit::kAlertError, text ? text : "", nullptr, "Noticed", nullptr, nullptr);
}

bool EdmAskYesNo(const char* question) { return Ask(question); }

bool AskOverwriteServerModel() { return Ask("EDM Server Model already exist! Overwrite it?"); }
bool AskOverwriteLocalModel() { return Ask("EDM Local Model already exist! Overwrite it?"); }
