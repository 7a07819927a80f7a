// The model factory's session forwarders.
#include "edm/IfcFactorySession.h"

#include "edm/EdmSession.h"

// Plain new throws on failure instead of returning null, so a constructed object starts with a
// session. Only DeleteSession leaves the pointer null.
IfcFactory_Imp::IfcFactory_Imp() : session_(new EdmSession) {}

IfcFactory_Imp::~IfcFactory_Imp() { DeleteSession(); }

// Deleting null does nothing, so repeated calls are harmless, as is the destructor's call after an
// earlier explicit one. The reset matters beyond that: SessionOf reads this pointer, and a null
// makes the forwarders answer failure instead of reaching a deleted session.
void IfcFactory_Imp::DeleteSession() {
    delete session_;
    session_ = nullptr;
}

IfcFactory::IfcFactory() : imp_(new IfcFactory_Imp) {}

// The session goes down with the implementation, so a pointer taken from Imp() or GetSession()
// must not be used after this.
IfcFactory::~IfcFactory() { delete imp_; }

namespace {
// Each forwarder asks again instead of keeping the pointer, because DeleteSession can be called
// through Imp() between two operations.
EdmSession* SessionOf(const IfcFactory_Imp* imp) { return imp ? imp->GetSession() : nullptr; }
} // namespace

bool IfcFactory::OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                      bool reportStepIds) {
    EdmSession* s = SessionOf(imp_);
    // False covers both a missing session and an operation that failed; the short circuit keeps
    // the null pointer from being used.
    return s && s->OpenOrCreateDatabase(record, schemaFile, schemaName, reportStepIds);
}

bool IfcFactory::OpenModel(const EdmParameters& record) {
    EdmSession* s = SessionOf(imp_);
    return s && s->OpenModel(record);
}

bool IfcFactory::GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion) {
    EdmSession* s = SessionOf(imp_);
    return s && s->GetDatabaseVersion(record, toolkitVersion, databaseVersion);
}

bool IfcFactory::ListLocalModels(const EdmParameters& record, EdmModelEntry** entries) {
    // The listing is a static function, so the session serves only as a gate here and is not
    // passed on.
    return SessionOf(imp_) && EdmSession::ListLocalModels(record, entries);
}

bool IfcFactory::RemoteListModels(const EdmParameters& record, EdmModelEntry** entries) {
    return SessionOf(imp_) && EdmSession::RemoteListModels(record, entries);
}

bool IfcFactory::RemoteExportModel(const EdmParameters& record) {
    EdmSession* s = SessionOf(imp_);
    return s && s->RemoteExportModel(record);
}

bool IfcFactory::CloseAfterRemote() {
    EdmSession* s = SessionOf(imp_);
    return s && s->CloseAfterRemote();
}

bool IfcFactory::WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header) {
    EdmSession* s = SessionOf(imp_);
    return s && s->WriteStepFile(record, path, header);
}

bool IfcFactory::WriteXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    EdmSession* s = SessionOf(imp_);
    return s && s->WriteXmlFile(record, path, configurationText);
}

bool IfcFactory::ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    EdmSession* s = SessionOf(imp_);
    return s && s->ReadStepFile(record, path, header);
}

bool IfcFactory::ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    EdmSession* s = SessionOf(imp_);
    return s && s->ReadXmlFile(record, path, configurationText);
}

bool IfcFactory::Close() {
    EdmSession* s = SessionOf(imp_);
    return s && s->Close();
}

int32_t IfcFactory::ErrorQuery() {
    EdmSession* s = SessionOf(imp_);
    return s ? s->ErrorQuery() : 0;
}

bool IfcFactory::GetErrorText(int32_t code, char* buffer, int32_t size) {
    EdmSession* s = SessionOf(imp_);
    // The buffer is left untouched on this path, so the caller must not read it after false.
    if (!s)
        return false;
    // The text is copied within the same expression that fetches it, so it stays valid even if
    // GetErrorText returns a temporary. The true that follows says a session was asked, not that
    // it knew the code.
    StrCopyBounded(buffer, s->GetErrorText(code).GetText(), size);
    return true;
}
