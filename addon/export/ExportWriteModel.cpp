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

bool ExportWriteModel::WriteStep(const std::filesystem::path& path, const StepHeaderInfo* header) {
    if (!file_)
        return false;
    // Written from the model in memory while it is open; closing stores it afterwards, as it did before.
    EdmSession* session = file_->Imp() ? file_->Imp()->GetSession() : nullptr;
    bool written = false;
    writeFailure_.clear();
    EdmForgetFileFailure();
    if (session && session->IsOpen() && session->GetModelId() != 0) {
        exportrun::LeaveOutElementsNotFinite(session->GetModelId()); // what it cannot leave out fails the write
        written = session->WriteOpenModelStepFile(params_, path.string().c_str(), header);
        // The file's own failure, before the model's store can fail for the same full disk.
        if (!written)
            writeFailure_ = EdmFirstFileFailure();
        file_->Close();
        // The file is whole; the model stored beside it for later commands is not.
        if (written && !EdmFirstFileFailure().empty())
            gMessageLog.Append("\nWarning: the exported model could not be stored in the add-on's database (")
                .Append(EdmFirstFileFailure().c_str())
                .Append("); the file is written\n");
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
    EdmSession* open = file_->Imp() ? file_->Imp()->GetSession() : nullptr;
    if (open && open->IsOpen() && open->GetModelId() != 0)
        exportrun::LeaveOutElementsNotFinite(open->GetModelId()); // what it cannot leave out fails the write
    file_->Close();
    if (header && file_->OpenModel(params_)) {
        if (EdmSession* session = file_->Imp() ? file_->Imp()->GetSession() : nullptr)
            session->WriteHeaderModel(params_.repositoryName, params_.modelName, header);
        file_->Close();
    }
    IFCXString configuration;
    configuration.AppendDataResource(kIfcXmlConfigurationResource);
    writeFailure_.clear();
    EdmForgetFileFailure();
    bool written = file_->WriteXmlFile(params_, path.string().c_str(), nullptr, configuration.GetText());
    if (!written)
        writeFailure_ = EdmFirstFileFailure();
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
