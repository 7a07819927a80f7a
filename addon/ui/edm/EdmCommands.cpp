// The data-manager commands of the menu.
#include "ui/edm/EdmCommands.h"

#include "binding/IfcFileAccess.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "export/ExportRun.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXIfcOptions.h"
#include "shell/FileHandlers.h"
#include "ui/Alerts.h"
#include "ui/ProgressDialog.h"
#include "ui/UiConstants.h"
#include "ui/edm/EdmDialogs.h"

#include <string>

namespace ui {

namespace {

constexpr int32_t kTransferLabel = 141;
constexpr int32_t kNoSuchLocalModel = 107;

std::string Label(int32_t number) {
    IFCXString text(MessageKind::Label, number);
    return text.GetText() ? text.GetText() : "";
}

struct CommandInfo {
    services::EdmCommand command;
    int32_t title;      // list 135
    bool serverDialog;
};
constexpr CommandInfo kCommands[] = {
    {services::EdmCommand::ImportFromServer, 126, true},
    {services::EdmCommand::ExportToServer, 127, true},
    {services::EdmCommand::ImportFromLocalDatabase, 128, false},
    {services::EdmCommand::ExportToLocalDatabase, 129, false},
    {services::EdmCommand::CopyLocalToServer, 130, true},
    {services::EdmCommand::CopyServerToLocal, 131, true},
};

// Hands the record's database to the options (the password stays in the credential store) and saves them.
void HandOverToOptions(const EdmParameters& record) {
    CXIfcOptions* options = CXIfcOptions::Get();
    if (!options)
        return;
    options->SetEdmText1(record.databaseFolder);
    options->SetEdmText2(record.databaseName);
    options->SetEdmText4(record.repositoryName);
    options->SetEdmText5(record.modelName);
    SaveIfcOptions();
}

// Exports the project into the local database's model that the options name (no options dialog, no file); true
// when it was written.
bool ExportToDatabaseModel() { return exportrun::ExportToEdmModel(false) == hostkit::kOk; }

bool Upload(const EdmParameters& record) {
    ScopedProgress progress(Label(kTransferLabel), 1);
    return EdmSession::RemoteImportModel(record);
}

// A model that the local database could not open for reading: what the database said, else which model.
void ReportUnopenedModel(IfcFactory& factory, const EdmParameters& record) {
    const int32_t code = factory.ErrorQuery();
    if (code != 0 && code != -1) {
        ReportError(factory);
        return;
    }
    const IFCXString format(MessageKind::Error, kNoSuchLocalModel);   // the prefix and the message
    CXString message;
    message.FormatText(format, record.modelName, record.repositoryName);
    AlertPrintf("%s", message.GetText() ? message.GetText() : "");
}

void Redraw() {
    EnvironmentRequest(kEnvEDRW, nullptr, 1);
    EnvironmentRequest(kEnvRBLD, nullptr, 0);
    EnvironmentRequest(kEnvRDRW, nullptr, 0);
}

// Runs the command on the record its dialog filled; true when it did its work.
bool RunChosen(services::EdmCommand command, EdmParameters& record) {
    switch (command) {
    case services::EdmCommand::ExportToLocalDatabase:
        HandOverToOptions(record);
        return ExportToDatabaseModel();
    case services::EdmCommand::ExportToServer:
        HandOverToOptions(record);
        return ExportToDatabaseModel() && Upload(record);
    case services::EdmCommand::CopyLocalToServer:
        return Upload(record);
    case services::EdmCommand::CopyServerToLocal: {
        IfcFactory factory;
        bool downloaded = false;
        {
            ScopedProgress progress(Label(kTransferLabel), 1);
            downloaded = factory.RemoteExportModel(record);
        }
        if (downloaded)
            factory.Close();
        return downloaded;
    }
    case services::EdmCommand::ImportFromServer: {
        IfcFactory factory;
        bool downloaded = false;
        {
            ScopedProgress progress(Label(kTransferLabel), 1);
            downloaded = factory.RemoteExportModel(record);
        }
        if (!downloaded)
            return false;
        bool imported = ImportOpenModel(factory);
        factory.CloseAfterRemote(record);
        if (imported)
            Redraw();
        return imported;
    }
    case services::EdmCommand::ImportFromLocalDatabase: {
        IfcFactory factory;
        if (!factory.OpenModel(record)) {
            ReportUnopenedModel(factory, record);
            return false;
        }
        bool imported = ImportOpenModel(factory);
        factory.Close();
        if (imported)
            Redraw();
        return imported;
    }
    }
    return false;
}

} // namespace

services::EdmCommandResult RunEdmCommand(services::EdmCommand command) {
    using services::EdmCommandResult;
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands)
        if (c.command == command)
            info = &c;
    if (!info)
        return EdmCommandResult::Failed;
    // The dialog opens on the stored record; without one, on the local database that the file runs use.
    EdmParameters record;
    record.Init();
    if (!ReadEdmParams(record)) {
        EdmParameters defaults;
        if (SetDefaultEdmParams(defaults)) {
            defaults.version = record.version;
            record = defaults;
        } else {
            record.Init();
        }
    }
    std::string title = Label(info->title);
    bool ok = info->serverDialog ? RunEdmServerDialog(record, title.c_str()) : RunEdmDialog(record, title.c_str(), false);
    if (!ok)
        return EdmCommandResult::Cancelled;
    WriteEdmParams(record);
    return RunChosen(command, record) ? EdmCommandResult::Done : EdmCommandResult::Failed;
}

} // namespace ui
