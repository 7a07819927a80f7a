// The data-manager commands and the model access of the file runs.
#include "ui/edm/EdmCommands.h"

#include "edm/EdmDatabaseCheck.h"
#include "edm/EdmFolders.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXIfcOptions.h"
#include "shell/FileHandlers.h"
#include "ui/Alerts.h"
#include "ui/ProgressDialog.h"
#include "ui/UiConstants.h"
#include "ui/edm/EdmDialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace ui {

namespace {

constexpr int32_t kReadingStepLabel = 121, kWritingStepLabel = 122, kTransferLabel = 141;
constexpr int32_t kModelNullError = 102, kEdmErrorFormat = 103, kNoSuchLocalModel = 107;
constexpr int32_t kModelNameLimit = 127;
constexpr size_t kPatchBuffer = 2000;
constexpr const char* kFinalSchema = "IFC2X2_FINAL";

std::string Label(int32_t number) {
    IFCXString text(MessageKind::Label, number);
    return text.GetText() ? text.GetText() : "";
}

// The header of a file just read, one report line per text present.
void ReportStepHeader(const StepHeaderInfo& header) {
    struct Line {
        int32_t label;
        const char* value;
    };
    const Line lines[] = {{1, header.name},         {2, header.timeStamp},           {3, header.author},
                          {4, header.organisation}, {5, header.preprocessorVersion}, {6, header.originatingSystem},
                          {8, header.description1}};
    for (const Line& line : lines)
        if (line.value)
            gMessageLog.AppendLabel(line.label).Append(line.value).EndLine();
    if (header.description2)
        gMessageLog.Append("                     ").Append(header.description2).EndLine();
    if (header.implementationLevel)
        gMessageLog.AppendLabel(9).Append(header.implementationLevel).EndLine();
    if (header.schemaIdentifier)
        gMessageLog.Append("Schema identifier:   ").Append(header.schemaIdentifier);
}

} // namespace

void ReportError(IfcFactory& file) {
    int32_t code = file.ErrorQuery();
    char text[512] = {};
    if (code == 0 || code == -1 || !file.GetErrorText(code, text, sizeof text) || text[0] == '\0')
        std::strcpy(text, "Fatal Internal Error");
    IFCXString format(MessageKind::Word, kErrorPrefixWord);
    format.AppendError(kEdmErrorFormat);
    CXString message;
    message.FormatText(format, code, text);
    AlertPrintf("%s", message.GetText() ? message.GetText() : "");
}

void ReportFileError(IfcFactory* file) {
    if (!file) {
        IFCXString message(MessageKind::Error, kModelNullError);
        AlertError(message);
        return;
    }
    ReportError(*file);
}

std::string PatchFileSchema(const char* source) {
    if (!source)
        return {};
    std::ifstream in(fs::path(source), std::ios::binary);
    if (!in)
        return {};
    std::vector<char> buffer(kPatchBuffer, '\0');
    in.read(buffer.data(), kPatchReadSize);
    std::streamsize read = in.gcount();
    in.close();
    if (read <= kPatchMinimumSize)
        return source;
    std::string head(buffer.data(), size_t(read));
    std::string upper = head;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    size_t schema = upper.find("FILE_SCHEMA");
    if (schema == std::string::npos || head.find(kFinalSchema) != std::string::npos)
        return source;
    size_t first = head.find('\'', schema);
    size_t second = first == std::string::npos ? first : head.find('\'', first + 1);
    if (second == std::string::npos)
        return source;
    fs::path copy = EdmAddOnDataFolder();
    if (copy.empty() || !EdmCreateFolder(copy))
        return source;
    copy /= kPatchedStepFileName;
    // The copy is made new each time: the old one goes and the new one is created exclusively, so that a link
    // planted under its fixed name is never written through.
    ::unlink(copy.c_str());
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0)
            ::close(fd);
        return source;
    }
    bool ok = std::fwrite(head.data(), 1, first + 1, out) == first + 1;
    ok = ok && std::fputs(kFinalSchema, out) >= 0;
    ok = ok && std::fwrite(head.data() + second, 1, head.size() - second, out) == head.size() - second;
    std::ifstream rest(fs::path(source), std::ios::binary);
    ok = ok && bool(rest);
    if (ok) {
        rest.seekg(read);
        char piece[kPatchReadSize];
        while (ok && (rest.read(piece, sizeof piece) || rest.gcount() > 0))
            ok = std::fwrite(piece, 1, size_t(rest.gcount()), out) == size_t(rest.gcount());
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        ::unlink(copy.c_str());
        return {};
    }
    return copy.string();
}

bool ReadStepFileToModel(std::unique_ptr<IfcFile>& file, const char* path, bool ifcXml, bool ask) {
    if (file || !path)
        return false;
    EdmParameters record;
    record.Init();
    SetDefaultEdmParams(record);
    if (ask && !AskEdmParams(record, Label(kReadingStepLabel).c_str(), false))
        return false;
    ReadEdmParams(record);
    WriteEdmParams(record);
    try {
        auto fresh = std::make_unique<IfcFile>();
        // A model made before a refused version check is released here, never handed out.
        if (!EdmCheckDatabaseVersion(record))
            return false;
        if (!fresh->OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, true)) {
            ReportFileError(fresh.get());
            fresh->Close();
            return false;
        }
        fresh->Close();
        bool read = false;
        {
            ScopedProgress progress(Label(kReadingStepLabel), 1);
            if (ifcXml) {
                CXResourceBlock configuration(kIfcXmlConfigurationResource);
                std::string text(reinterpret_cast<const char*>(configuration.GetData() ? configuration.GetData()
                                                                                       : reinterpret_cast<const unsigned char*>("")),
                                 size_t(configuration.GetLength()));
                read = fresh->ReadXmlFile(record, path, text.c_str());
            } else {
                std::string source = PatchFileSchema(path);
                StepHeaderInfo header{};
                read = !source.empty() && fresh->ReadStepFile(record, source.c_str(), &header);
                // The patched copy served this read only.
                if (!source.empty() && source != path)
                    ::unlink(source.c_str());
                if (read)
                    ReportStepHeader(header);
            }
        }
        (void)read;
        if (!fresh->OpenModel(record)) {
            ReportFileError(fresh.get());
            fresh->Close();
            return false;
        }
        file = std::move(fresh);
        return true;
    } catch (...) {
        return false;
    }
}

bool CreateStepWriteModel(std::unique_ptr<IfcFile>& file, bool ask) {
    if (file)
        return false;
    EdmParameters record;
    record.Init();
    SetDefaultEdmParams(record);
    if (ask) {
        if (!AskEdmParams(record, Label(kWritingStepLabel).c_str(), true))
            return false;
    } else {
        ReadEdmParams(record);
        WriteEdmParams(record);
    }
    auto fresh = std::make_unique<IfcFile>();
    if (!EdmCheckDatabaseVersion(record))
        return false;
    if (!fresh->OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, false)) {
        ReportFileError(fresh.get());
        return false;
    }
    file = std::move(fresh);
    return true;
}

bool FinishWithParams(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header,
                      const char* modelName) {
    EdmParameters record;
    record.Init();
    if (!ReadEdmParams(record) || !file || !path)
        return false;
    if (modelName) {
        std::memset(record.modelName, 0, sizeof record.modelName);
        std::strncpy(record.modelName, modelName, kModelNameLimit);
    }
    file->Close();
    file->WriteStepFile(record, path, header);
    file.reset();
    return true;
}

bool FinishWithParams2(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header) {
    (void)header;
    EdmParameters record;
    record.Init();
    if (!ReadEdmParams(record) || !file)
        return false;
    file->Close();
    CXResourceBlock configuration(kIfcXmlConfigurationResource);
    std::string text(configuration.GetData() ? reinterpret_cast<const char*>(configuration.GetData()) : "",
                     configuration.GetData() ? size_t(configuration.GetLength()) : 0);
    file->WriteXmlFile(record, path, nullptr, text.c_str());
    file.reset();
    return true;
}

bool CloseAndDelete(std::unique_ptr<IfcFile>& file) {
    if (!file)
        return false;
    file->Close();
    file.reset();
    return true;
}

// ---- the menu's commands -------------------------------------------------------------------------------------

namespace {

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
    IFCXString format(MessageKind::Word, kErrorPrefixWord);
    format.AppendError(kNoSuchLocalModel);
    CXString message;
    message.FormatText(format, record.modelName, record.repositoryName);
    AlertPrintf("%s", message.GetText() ? message.GetText() : "");
}

void Redraw() {
    EnvironmentRequest(kEnvEDRW, nullptr, 1);
    EnvironmentRequest(kEnvRBLD, nullptr, 0);
    EnvironmentRequest(kEnvRDRW, nullptr, 0);
}

} // namespace

bool RunEdmCommand(services::EdmCommand command) {
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands)
        if (c.command == command)
            info = &c;
    if (!info)
        return false;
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
        return false;
    WriteEdmParams(record);
    switch (command) {
    case services::EdmCommand::ExportToLocalDatabase:
        HandOverToOptions(record);
        return services::Runs().ExportToDatabaseModel();
    case services::EdmCommand::ExportToServer:
        HandOverToOptions(record);
        return services::Runs().ExportToDatabaseModel() && Upload(record);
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

} // namespace ui
