// Alert and questions of the data access, through the user interface's service.
#include "edm/EdmUserQuestions.h"

#include "services/Services.h"

void EdmShowErrorAlert(const char* text) { services::Ui().AlertWithTitle("Error!", text ? text : "", "Noticed"); }

bool EdmAskYesNo(const char* question) { return services::Ui().AskYesNo(question ? question : ""); }

bool AskOverwriteServerModel() { return EdmAskYesNo("EDM Server Model already exist! Overwrite it?"); }
bool AskOverwriteLocalModel() { return EdmAskYesNo("EDM Local Model already exist! Overwrite it?"); }
