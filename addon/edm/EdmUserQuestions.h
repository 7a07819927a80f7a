// The few user-interface services that the data access needs: an error alert and the two overwrite questions.
// Small stand-ins until the dialogs of the user interface exist; tests and the command line install answers.
#pragma once

// Shows an alert with a title, a text and one button.
using EdmAlertHook = void (*)(const char* title, const char* text, const char* button);
// Asks a yes/no question; true for yes.
using EdmQuestionHook = bool (*)(const char* question);

// Null gives back the defaults: an alert goes to the debug output, a question is answered no (nothing is
// overwritten without a user who said so).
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
