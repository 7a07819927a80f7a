// The export's write model.
#include "export/ExportWriteModel.h"

#include "binding/IfcFileAccess.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "edm/EdmFileFailure.h"
#include "export/ExportNotFinite.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"

#include <cstring>

namespace {

// The file is whole; the model stored beside it for later commands is not (the previous one stays).
void WarnModelNotStored(const std::string& failure) {
    gMessageLog.Append("\nWarning: the exported model could not be stored in the add-on's database (")
        .Append(failure.c_str())
        .Append("); the file is written\n");
}

} // namespace

ExportWriteModel::~ExportWriteModel() { Close(); }

bool ExportWriteModel::PrepareParameters(const char* modelName) {
    params_.Init();
    if (!SetDefaultEdmParams(params_))
        return false;
    ReadEdmParams(params_);
    if (modelName) {
        std::memset(params_.modelName, 0, sizeof params_.modelName);
        std::strncpy(params_.modelName, modelName, sizeof params_.modelName - 1);
    }
    return true;
}

bool ExportWriteModel::Open(const char* modelName) {
    Close();
    if (!PrepareParameters(modelName))
        return false;
    file_ = std::make_unique<IfcFile>();
    if (!file_->OpenOrCreateDatabase(params_, kEdmSchemaFileName, kIfcSchemaName, false)) {
        file_.reset();
        return false;
    }
    return true;
}

bool ExportWriteModel::OpenForRun(bool ask) {
    Close();
    if (!CreateStepWriteModel(file_, ask))
        return false;
    // The record the model was made with, as the model access left it in "edmParam.dat".
    params_.Init();
    if (!ReadEdmParams(params_) && !SetDefaultEdmParams(params_)) {
        Close();
        return false;
    }
    return true;
}

namespace {

// The file's data-manager session when it is open on a model, else null.
EdmSession* OpenModelSession(IfcFile& file) {
    EdmSession* session = file.Imp() ? file.Imp()->GetSession() : nullptr;
    return session && session->IsOpen() && session->GetModelId() != 0 ? session : nullptr;
}

} // namespace

bool ExportWriteModel::WriteStep(const std::filesystem::path& path, const StepHeaderInfo* header) {
    if (!file_)
        return false;
    // Written from the model in memory while it is open; closing stores it afterwards, as it did before.
    EdmSession* session = OpenModelSession(*file_);
    bool written = false;
    writeFailure_.clear();
    EdmForgetFileFailure();
    if (session) {
        exportrun::LeaveOutElementsNotFinite(session->GetModelId()); // what it cannot leave out fails the write
        written = session->WriteOpenModelStepFile(params_, path.string().c_str(), header);
        // The file's own failure, before the model's store can fail for the same full disk.
        if (!written)
            writeFailure_ = EdmFirstFileFailure();
        file_->Close();
        // The file is whole; the model stored beside it for later commands is not.
        const std::string storeFailure = EdmFirstFileFailure();
        if (written && !storeFailure.empty())
            WarnModelNotStored(storeFailure);
    } else {
        file_->Close();
        EdmForgetFileFailure();
        written = file_->WriteStepFile(params_, path.string().c_str(), header);
    }
    if (!written && writeFailure_.empty())
        writeFailure_ = EdmFirstFileFailure();
    file_.reset();
    return written;
}

bool ExportWriteModel::WriteXml(const std::filesystem::path& path, const StepHeaderInfo* header) {
    if (!file_)
        return false;
    if (EdmSession* open = OpenModelSession(*file_))
        exportrun::LeaveOutElementsNotFinite(open->GetModelId()); // what it cannot leave out fails the write
    // Stored and opened again before the write, so that the file numbers the instances as the stored model does.
    EdmForgetFileFailure();
    file_->Close();
    std::string storeFailure = EdmFirstFileFailure();
    IFCXString configuration;
    configuration.AppendDataResource(kIfcXmlConfigurationResource);
    writeFailure_.clear();
    EdmForgetFileFailure();
    bool written = false;
    EdmSession* session = file_->OpenModel(params_) && file_->Imp() ? file_->Imp()->GetSession() : nullptr;
    if (session) {
        written = session->WriteOpenModelXmlFile(path.string().c_str(), configuration.GetText(), header);
        if (!written)
            writeFailure_ = EdmFirstFileFailure();
        // Stores the header model after the model, or leaves the previous pair when the model cannot be stored.
        // A store that failed above fails here again for the same reason: its lines are in the report once.
        EdmForgetFileFailure();
        {
            const EdmRepeatedFileFailureScope repeated(!storeFailure.empty());
            file_->Close();
        }
        if (storeFailure.empty())
            storeFailure = EdmFirstFileFailure();
        if (written && !storeFailure.empty())
            WarnModelNotStored(storeFailure);
    } else {
        file_->Close();
        EdmForgetFileFailure();
        written = file_->WriteXmlFile(params_, path.string().c_str(), nullptr, configuration.GetText());
        if (!written)
            writeFailure_ = EdmFirstFileFailure();
    }
    file_.reset();
    return written;
}

bool ExportWriteModel::ReadStep(const std::filesystem::path& path) {
    Close();
    file_ = std::make_unique<IfcFile>();
    if (!file_->ReadStepFile(params_, path.string().c_str(), nullptr) || !file_->OpenModel(params_)) {
        file_.reset();
        return false;
    }
    return true;
}

void ExportWriteModel::Close() {
    if (file_) {
        file_->Close();
        file_.reset();
    }
}
