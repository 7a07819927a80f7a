// The few user-interface services that the data access needs: an error alert and the yes/no questions, asked
// through the user interface's service (the host's alerts until its dialogs exist; tests install their own).
#pragma once

// An error alert: title "Error!", button "Noticed".
void EdmShowErrorAlert(const char* text);
// A yes/no question with the buttons "Yes" and "No"; true for yes.
bool EdmAskYesNo(const char* question);
// "EDM Server Model already exist! Overwrite it?"; true for yes.
bool AskOverwriteServerModel();
// "EDM Local Model already exist! Overwrite it?"; true for yes.
bool AskOverwriteLocalModel();
