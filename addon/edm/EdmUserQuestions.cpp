// Alert and overwrite questions of the data access, answered through installable hooks.
#include "edm/EdmUserQuestions.h"

#include "win/DebugOutput.h"

#include <string>

namespace {
EdmAlertHook gAlertHook = nullptr;
EdmQuestionHook gQuestionHook = nullptr;

bool Ask(const char* question) { return gQuestionHook ? gQuestionHook(question) : false; }
} // namespace

void SetEdmAlertHook(EdmAlertHook hook) { gAlertHook = hook; }
void SetEdmQuestionHook(EdmQuestionHook hook) { gQuestionHook = hook; }

void EdmShowErrorAlert(const char* text) {
    if (gAlertHook) {
        gAlertHook("Error!", text ? text : "", "Noticed");
        return;
    }
    std::string line = std::string("Error! ") + (text ? text : "") + "\n";
    win::OutputDebugString(line.c_str());
}

bool EdmAskYesNo(const char* question) { return Ask(question); }

bool AskOverwriteServerModel() { return Ask("EDM Server Model already exist! Overwrite it?"); }
bool AskOverwriteLocalModel() { return Ask("EDM Local Model already exist! Overwrite it?"); }
