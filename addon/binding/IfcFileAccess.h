// The model access of the file runs: the IFC file of one import or export created, read, written and closed
// with the connection record of "edmParam.dat". Every file read (the import, the updates from a file) and
// every write of an IFC file goes through here, so that each gets the database dialog when its option asks
// for it, the database's version check, the schema name of a STEP header patched and the header reported
// after a read.
#pragma once

#include "binding/IfcFactorySession.h"
#include "edm/EdmFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The copy of a STEP file whose header names the schema otherwise, in the add-on data folder: the name's stem
// and extension, between which the maker's process id and six characters make each copy's name new. The copy is made exclusively (never
// through a link planted under a known name) and removed once the file has been read.
inline constexpr const char* kPatchedStepFileStem = "TEMPKelmir-";
inline constexpr const char* kPatchedStepFileExtension = ".IFC";
// Bytes of the file's start searched for FILE_SCHEMA: the header, however long its descriptions.
inline constexpr int32_t kPatchHeaderWindow = int32_t(1) << 20;
inline constexpr size_t kPatchCopyPiece = size_t(1) << 16; // bytes copied at a time behind the header
inline constexpr int32_t kPatchMinimumSize = 100; // shorter files are read as they are
// Labels of list 135: the database dialog's and the progress window's titles.
inline constexpr int32_t kReadingStepLabel = 121; // "Reading the STEP file"
inline constexpr int32_t kWritingStepLabel = 122; // "Writing the STEP file"
// The progress bar of a read: one step per percent of the file's bytes, then one per percent of the stored
// model opened again; its phases.
inline constexpr int32_t kReadProgressSteps = 100;
inline constexpr const char* kReadingPhaseText = "Reading the file";
inline constexpr const char* kPhaseOpenModel = "Opening the model";
inline constexpr const char* kPhaseStoreModel = "Storing the model";
// How many kinds of repairs of a lenient read the report shows before it counts the rest.
inline constexpr int32_t kMaxLenientLinesShown = 200;
// The file beside the import's trace that holds every line of a lenient read's report.
inline constexpr const char* kReaderReportFile = "reader_report.txt";

// Reads a STEP (or ifcXML) file into a fresh model of the local database and opens it; true with the file in
// `file`, which must be empty on entry. `ask` shows the database dialog first (Cancel answers false). The
// read is lenient: what does not fit the schema is skipped, each case on the report. A STEP file is read
// through PatchFileSchema and its header reported. A file that cannot be read gets one report line naming it
// and why; a database that cannot be opened, an error alert. On every failure the file is released and `file`
// stays empty. User-interface thread; does not throw.
bool ReadStepFileToModel(std::unique_ptr<IfcFile>& file, const char* path, bool ifcXml, bool ask);
// Closes the model a read left open (ReadStepFileToModel) when the import is done with it. Closing stores what the
// read and the import put into the model into the local database, which takes as long as a large file's read:
// the read's progress window shows it again, one step per percent of the instances written. A store that fails
// (a full disk) answers false with a report line giving the data manager's reason; the model then stays open,
// nothing of it dropped, and the database keeps the model an earlier run stored. User-interface thread; does not
// throw.
bool CloseReadModel(IfcFile& file);
// Creates an empty model of the record's database for an export; true with the file in `file`. `ask` shows
// the database dialog (with the keep-numbers box) first.
bool CreateStepWriteModel(std::unique_ptr<IfcFile>& file, bool ask);
// Writes the model to a STEP file (with the record's keep-number choice) and releases the file; the model
// name, when given, replaces the record's (127 characters). False, with the model left open, when
// "edmParam.dat" is not valid or there is no file or path; otherwise whether the data manager wrote the file.
bool FinishWithParams(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header,
                      const char* modelName);
// The same for an ifcXML document (configuration DATA 1004); the header texts travel in the header model.
bool FinishWithParams2(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header);
bool CloseAndDelete(std::unique_ptr<IfcFile>& file);
// The toolkit's last error as an error alert ("Error:   EDM Error - code:%d - <%s>").
void ReportError(IfcFactory& file);
// The same, preceded by "EDM Error - model pointer is NULL!!" when there is no file.
void ReportFileError(IfcFactory* file);
// The lines of a lenient read's report (each "line L, column C (#id): what was done"), grouped by what was done,
// instance numbers read alike: a kind met once keeps its line, a kind met more often gives one line with its
// count and first place. At most maxKinds kinds are listed; a last line counts the rest and names fullList, where
// every line was written, when it is not empty. Every line is a "Warning: " line.
std::string ReaderRepairsReport(const std::vector<std::string>& lines, int32_t maxKinds, const std::string& fullList);
// The file the STEP reader is to read: the source, or, when the source's FILE_SCHEMA spells IFC 2x2 otherwise
// (IFC2X2, IFC2x2), a new copy in the add-on data folder whose FILE_SCHEMA names IFC2X2_FINAL; empty when the
// source cannot be read or the copy not written.
std::string PatchFileSchema(const char* source);
// The same, with what the caller reports: the copy (or the source; empty on failure), the name the file's own
// FILE_SCHEMA gives when a copy was made, and the errno of a copy that could not be written (0 otherwise).
struct PatchedFile {
    std::string path;
    std::string schemaName;
    int writeError = 0;
};
PatchedFile PatchFileSchemaOf(const char* source);
// Where FILE_SCHEMA's first name lies in the start of a STEP file: `first` and `second` are its quotes.
// Comments and strings are passed over, so that neither a comment nor a description naming a schema is taken
// for it; false when the header ends (ENDSEC) or the window does before one is found.
bool FindFileSchemaName(std::string_view head, size_t& first, size_t& second);
// Removes the copy PatchFileSchema made of source once it has been read (nothing when `read` is the source).
void RemovePatchedCopy(const char* source, const std::string& read);
// The header of a file just read, one report line per text present.
void ReportStepHeader(const StepHeaderInfo& header);
