// The six data-manager commands of the menu, and the model access of the file runs: the IFC file of one
// import or export created, read, written and closed with the connection record of "edmParam.dat".
#pragma once

#include "binding/IfcFactorySession.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParameters.h"
#include "shell/Services.h"

#include <memory>
#include <string>

namespace ui {

inline constexpr const char* kPatchedStepFileName = "TEMPKelmir.IFC";
inline constexpr int32_t kPatchReadSize = 1998;     // bytes of the header window searched for FILE_SCHEMA
inline constexpr int32_t kPatchMinimumSize = 100;   // shorter files are read as they are

// Menu items 11 to 16; answers whether the command did its work (false when cancelled or failed; a failure
// has been shown to the user).
bool RunEdmCommand(services::EdmCommand command);

// Reads a STEP (or ifcXML) file into a fresh model of the local database and opens it; true with the file in
// `file`, which must be empty on entry. `ask` shows the database dialog first (Cancel answers false). On every
// failure the file is released and `file` stays empty.
bool ReadStepFileToModel(std::unique_ptr<IfcFile>& file, const char* path, bool ifcXml, bool ask);
// Creates an empty model of the record's database for an export; true with the file in `file`.
bool CreateStepWriteModel(std::unique_ptr<IfcFile>& file, bool ask);
// Writes the model to a STEP file (with the record's keep-number choice) and releases the file; the model name,
// when given, replaces the record's (127 characters). False, with the model left open, when "edmParam.dat" is
// not valid or there is no file or path.
bool FinishWithParams(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header,
                      const char* modelName);
// The same for an ifcXML document (configuration DATA 1004).
bool FinishWithParams2(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header);
bool CloseAndDelete(std::unique_ptr<IfcFile>& file);
// The toolkit's last error as an error alert ("Error:   EDM Error - code:%d - <%s>").
void ReportError(IfcFactory& file);
// The same, preceded by "EDM Error - model pointer is NULL!!" when there is no file.
void ReportFileError(IfcFactory* file);
// The file the STEP reader is to read: the source, or a copy in the add-on data folder whose FILE_SCHEMA names
// IFC2X2_FINAL; empty when the source cannot be read.
std::string PatchFileSchema(const char* source);

} // namespace ui
