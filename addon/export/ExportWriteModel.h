// The write model of an export: the local data-manager database opened from the connection record, a model
// started afresh, and the STEP or ifcXML write of that model. A file run opens it through the model access of
// the file runs (binding/IfcFileAccess.h): the database dialog when its option asks, the version check.
#pragma once

#include "binding/IfcFactorySession.h"
#include "edm/EdmParameters.h"

#include <filesystem>
#include <memory>
#include <string>

struct StepHeaderInfo;

class ExportWriteModel {
public:
    ExportWriteModel() = default;
    ~ExportWriteModel();
    ExportWriteModel(const ExportWriteModel&) = delete;
    ExportWriteModel& operator=(const ExportWriteModel&) = delete;

    // The connection record's defaults, then "edmParam.dat" when it is complete; a model name, when given,
    // replaces the record's. False when the database folder cannot be prepared.
    bool PrepareParameters(const char* modelName = nullptr);
    // Opens or creates the database and starts the record's model empty, current for the factory.
    bool Open(const char* modelName = nullptr);
    // The same for an export run (CreateStepWriteModel): first the database dialog when `ask` (Cancel: false),
    // then the database's version check (a refused one: false).
    bool OpenForRun(bool ask);
    bool IsOpen() const { return file_ != nullptr; }
    IfcFactory& Factory() { return *file_; }
    const EdmParameters& Parameters() const { return params_; }

    // Closes the model and writes it to path; true only when the data manager reported a complete write. A whole
    // file whose model cannot be stored in the database is named with a warning, and the previous model and
    // header model stay stored as they were.
    bool WriteStep(const std::filesystem::path& path, const StepHeaderInfo* header);
    // The same as an ifcXML file; the header texts, when given, travel in the header model of the database, where
    // the ifcXML write finds them.
    bool WriteXml(const std::filesystem::path& path, const StepHeaderInfo* header = nullptr);
    // Why the last WriteStep or WriteXml failed, as the data manager put it when a file could not be written (the
    // file and the system's reason); empty when it gave none.
    const std::string& WriteFailure() const { return writeFailure_; }
    // Reads a STEP file into the record's model and opens it; false when either step fails.
    bool ReadStep(const std::filesystem::path& path);
    // Closes the model and releases the factory.
    void Close();

private:
    EdmParameters params_{};
    std::unique_ptr<IfcFile> file_;
    std::string writeFailure_;
};
