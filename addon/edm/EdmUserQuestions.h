// The few user-interface services that the data access needs: an error alert and the yes/no questions, shown
// through the host's alerts. Small stand-ins until the dialogs of the user interface exist; tests install
// answers of their own.
#pragma once

// Shows an alert with a title, a text and one button.
using EdmAlertHook = void (*)(const char* title, const char* text, const char* button);
// Asks a yes/no question; true for yes.
using EdmQuestionHook = bool (*)(const char* question);

// Null gives back the host's alerts (a host without them answers no: nothing is overwritten unasked).
void SetEdmAlertHook(EdmAlertHook hook);
void SetEdmQuestionHook(EdmQuestionHook hook);

// An error alert: title "Error!", button "Noticed".
void EdmShowErrorAlert(const char* text);
// A yes/no question with the buttons "Yes" and "No"; true for yes.
bool EdmAskYesNo(const char* question);
// "EDM Server Model already exist! Overwrite it?"; true for yes.
bool AskOverwriteServerModel();
// "EDM Local Model already exist! Overwrite it?"; true for yes.
bool AskOverwriteLocalModel();
