// The C API of STEP physical files over the reader and writer: repository and model lookup, the header
// model, error texts and codes.
#include "edmkit/sdai_file.h"
#include "edmkit/sdai_memory.h"

#include "core/Errors.h"
#include "model/Database.h"
#include "schema/Schema.h"
#include "step/StepFile.h"
#include "step/StepWriter.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace edmkit::step {
namespace {

std::string g_lastStepError;
std::vector<std::string> g_lastStepReport; // the lines of the last lenient read
EdmiStepReadProgress g_readProgress = nullptr;
void* g_readProgressUser = nullptr;

bool Empty(const char* s) { return !s || !*s; }

EdmiError CodeFor(const StepError& e) {
    switch (e.code) {
    case StepErrorCode::FileOpen:
    case StepErrorCode::FileChanged:
    case StepErrorCode::FileWrite: return edmiE_IO;
    case StepErrorCode::OutOfMemory: return edmiE_OUT_OF_MEMORY;
    default: return edmiE_STEP_SYNTAX;
    }
}

// Writes the report lines of a read (`report`, may be null) and, after a failure, its error text to the
// diagnostic file.
void WriteDiagnostics(const char* diagnosticFile, const std::vector<std::string>* report) {
    if (Empty(diagnosticFile) || ((!report || report->empty()) && g_lastStepError.empty())) return;
    if (FILE* f = std::fopen(diagnosticFile, "w")) {
        if (report)
            for (const std::string& line : *report) std::fprintf(f, "%s\n", line.c_str());
        if (!g_lastStepError.empty()) std::fprintf(f, "%s\n", g_lastStepError.c_str());
        std::fclose(f);
    }
}

// Records a failure's text (and writes it to the diagnostic file), then reports the code. Last thing a
// call does: the installed handler may throw.
EdmiError Report(EdmiError code, std::string text, const char* diagnosticFile,
                 const std::vector<std::string>* report = nullptr) {
    g_lastStepError = std::move(text);
    WriteDiagnostics(diagnosticFile, report);
    return Fail(code);
}

// A model slot opened for the call, closed again at the end when it was closed before.
struct OpenedModel {
    Database* db = nullptr;
    ModelSlot* slot = nullptr;
    bool openedHere = false;
    ~OpenedModel() {
        if (openedHere && slot && slot->model) db->CloseModel(*slot);
    }
    // Deferred: a stored model is checked but not decoded (the read replaces it whole).
    EdmiError Open(Database& d, ModelSlot& s, bool readOnly, bool deferred = false) {
        db = &d;
        slot = &s;
        openedHere = !s.model;
        return deferred ? d.OpenModelDeferred(s, readOnly) : d.OpenModel(s, readOnly);
    }
};

// Puts what was read into a model slot: in place when the model was read directly into it, else replacing
// its old instances. The model is marked changed so that closing saves it.
void Install(ModelSlot& slot, std::unique_ptr<Model>& fresh) {
    if (fresh) slot.model = std::move(fresh);
    slot.decodePending = false;
    slot.model->SetDirty(true);
}

} // namespace
} // namespace edmkit::step

using namespace edmkit;
using namespace edmkit::step;

extern "C" EdmiError edmiReadStepFile(const char* fileName, const char* diagnosticFile, const char*,
                                      const char* repositoryName, const char* headerModelName,
                                      const char* modelName, const char* schemaName, const char*, SdaiInteger,
                                      SdaiInteger options, SdaiInteger* instancesRead) {
    LogCall("edmiReadStepFile");
    if (instancesRead) *instancesRead = 0;
    g_lastStepError.clear();
    g_lastStepReport.clear();
    const bool lenient = (options & EDMI_STEP_LENIENT) != 0;
    const bool keepOpen = (options & EDMI_STEP_KEEP_OPEN) != 0;
    if (Empty(fileName) || Empty(repositoryName) || Empty(modelName))
        return Report(edmiE_BAD_PARAMETER, "file, repository and model names are required", diagnosticFile);
    Database* db = Database::Current();
    if (!db) return Report(edmiE_NOT_OPEN, "no database is open", diagnosticFile);
    Repository* repo = db->FindRepository(repositoryName);
    if (!repo) return Report(edmiE_NOT_FOUND, std::string("no repository ") + repositoryName, diagnosticFile);
    SchemaRegistry& reg = SchemaRegistry::Instance();
    const SchemaDef& headerSchema = reg.HeaderSchema();

    // Models made by this call are removed again when the read fails.
    ModelSlot* createdTarget = nullptr;
    ModelSlot* createdHeader = nullptr;
    auto undo = [&] {
        if (createdTarget) db->DeleteModel(*createdTarget);
        if (createdHeader) db->DeleteModel(*createdHeader);
    };

    ModelSlot* hs = nullptr;
    if (!Empty(headerModelName)) {
        hs = repo->FindModel(headerModelName);
        if (hs && !NamesEqual(hs->schemaName, headerSchema.name))
            return Report(edmiE_SCHEMA, std::string("model ") + headerModelName + " is not a header model",
                          diagnosticFile);
        if (!hs) {
            if (EdmiError e = db->CreateModel(*repo, headerModelName, headerSchema.name, hs))
                return Report(e, std::string("cannot create header model ") + headerModelName, diagnosticFile);
            createdHeader = hs;
        }
    }
    auto header = std::make_unique<Model>(hs ? hs->id : 0, hs ? hs->name : std::string(), repo, headerSchema);

    OpenedModel target;
    std::unique_ptr<Model> fresh; // used when the target model already holds instances
    EdmiError setupError = edmiOK;
    std::string setupText;
    auto refuse = [&](EdmiError e, std::string text, StepError& err) -> Model* {
        setupError = e;
        setupText = std::move(text);
        err.code = StepErrorCode::ModelError;
        err.detail = setupText;
        return nullptr;
    };
    ModelChooser choose = [&](const std::vector<std::string>& names, StepError& err) -> Model* {
        ModelSlot* slot = repo->FindModel(modelName);
        if (!slot) {
            std::string schema = !Empty(schemaName) ? schemaName : names.front();
            if (!reg.Find(schema)) return refuse(edmiE_SCHEMA, "the database knows no schema " + schema, err);
            if (EdmiError e = db->CreateModel(*repo, modelName, schema, slot))
                return refuse(e, std::string("cannot create model ") + modelName, err);
            createdTarget = slot;
        }
        // The model the file replaces is not decoded: its stored instances would be dropped unread.
        if (EdmiError e = target.Open(*db, *slot, false, true))
            return refuse(e, std::string("cannot open model ") + modelName, err);
        if (!slot->decodePending && slot->model->InstanceCount() == 0) return slot->model.get();
        fresh = std::make_unique<Model>(slot->id, slot->name, repo, slot->model->Schema());
        return fresh.get();
    };
    StepError err;
    StepReadStats stats;
    ReadReport report;
    ReadProgress progress;
    if (g_readProgress)
        progress = [fn = g_readProgress, user = g_readProgressUser](uint64_t done, uint64_t total) {
            fn(int64_t(done), int64_t(total), user);
        };
    bool read = false;
    try {
        read = ReadStepFile(fileName, *header, choose, err, &stats, lenient ? &report : nullptr, progress);
    } catch (const std::bad_alloc&) {
        // What was read so far goes with the models this call made (below): the memory it held comes back.
        err = StepError{};
        err.code = StepErrorCode::OutOfMemory;
        err.detail = "the file needs more memory than the system or the data manager's limit gives";
        if (fresh) fresh.reset();
        else if (target.slot && target.slot->model && target.slot != createdTarget) target.slot->model->Clear();
    }
    g_lastStepReport = report.Lines();
    if (!read) {
        if (target.slot && target.slot == createdTarget) {
            target.openedHere = false;
            db->CloseModel(*target.slot);
        }
        undo();
        if (setupError) return Report(setupError, setupText, diagnosticFile);
        return Report(CodeFor(err), std::string(fileName) + ": " + err.Message(), diagnosticFile,
                      &g_lastStepReport);
    }
    Install(*target.slot, fresh);
    if (keepOpen) target.openedHere = false; // the caller goes on with the model: no save and decode between
    if (hs) {
        OpenedModel hdr;
        if (EdmiError e = hdr.Open(*db, *hs, false))
            return Report(e, std::string("cannot open header model ") + headerModelName, diagnosticFile);
        Install(*hs, header);
    }
    if (instancesRead) *instancesRead = SdaiInteger(stats.instances);
    WriteDiagnostics(diagnosticFile, &g_lastStepReport);
    ClearError();
    return edmiOK;
}

extern "C" void edmiSetStepReadProgress(EdmiStepReadProgress fn, void* user) {
    LogCall("edmiSetStepReadProgress");
    g_readProgress = fn;
    g_readProgressUser = user;
}

extern "C" EdmiError edmiWriteStepFile(const char* repositoryName, const char* headerModelName,
                                       const char* modelName, const char* fileName, const char* diagnosticFile,
                                       const char*, SdaiInteger options, SdaiInteger, SdaiInteger* instancesWritten,
                                       SdaiInteger* errorCount, SdaiInteger*) {
    LogCall("edmiWriteStepFile");
    if (instancesWritten) *instancesWritten = 0;
    if (errorCount) *errorCount = 1;
    g_lastStepError.clear();
    if (Empty(fileName) || Empty(repositoryName) || Empty(modelName))
        return Report(edmiE_BAD_PARAMETER, "file, repository and model names are required", diagnosticFile);
    Database* db = Database::Current();
    if (!db) return Report(edmiE_NOT_OPEN, "no database is open", diagnosticFile);
    Repository* repo = db->FindRepository(repositoryName);
    if (!repo) return Report(edmiE_NOT_FOUND, std::string("no repository ") + repositoryName, diagnosticFile);
    ModelSlot* slot = repo->FindModel(modelName);
    if (!slot) return Report(edmiE_NOT_FOUND, std::string("no model ") + modelName, diagnosticFile);
    OpenedModel model;
    if (EdmiError e = model.Open(*db, *slot, true))
        return Report(e, std::string("cannot open model ") + modelName, diagnosticFile);
    // A missing or foreign header model does not stop the write: the default header is written instead.
    OpenedModel header;
    const Model* headerModel = nullptr;
    if (!Empty(headerModelName)) {
        ModelSlot* hs = repo->FindModel(headerModelName);
        if (hs && NamesEqual(hs->schemaName, kHeaderSchemaName) && header.Open(*db, *hs, true) == edmiOK)
            headerModel = hs->model.get();
    }
    StepWriteOptions opt;
    opt.keepStepIds = (options & EDMI_STEP_KEEP_INSTANCE_NUMBERS) != 0;
    StepError err;
    StepWriteStats stats;
    bool written = false;
    try {
        written = WriteStepFile(fileName, *slot->model, headerModel, opt, err, &stats);
    } catch (const std::bad_alloc&) {
        err = StepError{};
        err.code = StepErrorCode::OutOfMemory;
        err.detail = "the file was not written";
    }
    if (!written)
        return Report(CodeFor(err), std::string(fileName) + ": " + err.Message(), diagnosticFile);
    if (instancesWritten) *instancesWritten = SdaiInteger(stats.instances);
    if (errorCount) *errorCount = 0;
    ClearError();
    return edmiOK;
}

extern "C" const char* edmiGetStepErrorText(void) { return g_lastStepError.c_str(); }

extern "C" SdaiInteger edmiGetStepReportCount(void) { return SdaiInteger(g_lastStepReport.size()); }

extern "C" const char* edmiGetStepReportLine(SdaiInteger index) {
    if (index < 0 || size_t(index) >= g_lastStepReport.size()) return nullptr;
    return g_lastStepReport[size_t(index)].c_str();
}
