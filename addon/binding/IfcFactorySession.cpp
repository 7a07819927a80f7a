// The model factory's session forwarders: facade to implementation to session.
#include "binding/IfcFactorySession.h"

#include "edm/EdmSession.h"
#include "foundation/CXString.h"

namespace {

// Calls run from IfcFactory through IfcFactory_Imp to EdmSession, and each of the two layers tests
// its own pointer before going on. Both layers answer ErrorQuery with this value, so a caller
// cannot tell which of the two was absent, only that it is not the toolkit's 0 for no error.
constexpr int32_t kNoErrorCode = -1; // ErrorQuery without implementation or session

// Without a text the buffer is left empty, so a caller that shows it regardless shows nothing stale.
bool ClearErrorText(char* buffer, int32_t size) {
    // Callers pass their arguments on unchecked, so the test belongs here: with a size of 0 there
    // is no first byte to write, and only the false answer remains.
    if (buffer && size > 0)
        buffer[0] = '\0';
    return false;
}

} // namespace

IfcFactory_Imp::IfcFactory_Imp() : session_(new EdmSession) {}

// Goes through DeleteSession so that an earlier explicit call does no harm: the pointer is then
// null, and deleting null does nothing.
IfcFactory_Imp::~IfcFactory_Imp() { DeleteSession(); }

void IfcFactory_Imp::DeleteSession() {
    delete session_;
    // The forwarders below test this pointer, so clearing it turns later calls into neutral
    // answers instead of uses of a deleted session.
    session_ = nullptr;
}

bool IfcFactory_Imp::OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile,
                                          const char* schemaName, int32_t, bool reportStepIds) {
    // The unnamed integer ends here; the session's operation has no parameter for it.
    return session_ && session_->OpenOrCreateDatabase(record, schemaFile, schemaName, reportStepIds);
}

bool IfcFactory_Imp::PrepareDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                     bool reportStepIds) {
    return session_ && session_->PrepareDatabase(record, schemaFile, schemaName, reportStepIds);
}

bool IfcFactory_Imp::OpenModel(const EdmParameters& record) { return session_ && session_->OpenModel(record); }

bool IfcFactory_Imp::GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion,
                                        int32_t* databaseVersion) {
    // Without a session the && stops before the call, so both version outputs keep whatever the
    // caller had in them.
    return session_ && session_->GetDatabaseVersion(record, toolkitVersion, databaseVersion);
}

bool IfcFactory_Imp::ListLocalModels(const EdmParameters& record, EdmModelEntry** entries) {
    // The listing is a static function and takes nothing from session_; the pointer is tested only
    // to keep the rule that no session means no toolkit call. *entries is then left as it was.
    return session_ && EdmSession::ListLocalModels(record, entries);
}

bool IfcFactory_Imp::RemoteListModels(const EdmParameters& record, EdmModelEntry** entries) {
    return session_ && EdmSession::RemoteListModels(record, entries);
}

bool IfcFactory_Imp::RemoteExportModel(const EdmParameters& record) {
    return session_ && session_->RemoteExportModel(record);
}

bool IfcFactory_Imp::CloseAfterRemote(const EdmParameters&) { return session_ && session_->CloseAfterRemote(); }

bool IfcFactory_Imp::WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header) {
    return session_ && session_->WriteStepFile(record, path, header);
}

bool IfcFactory_Imp::WriteXmlFile(const EdmParameters& record, const char* path, const void*,
                                  const char* configurationText) {
    // The unnamed pointer is dropped here, and only the configuration text travels on with the
    // record and path.
    return session_ && session_->WriteXmlFile(record, path, configurationText);
}

bool IfcFactory_Imp::ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    return session_ && session_->ReadStepFile(record, path, header);
}

bool IfcFactory_Imp::ReadStepFileOpen(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    return session_ && session_->ReadStepFileOpen(record, path, header);
}

bool IfcFactory_Imp::ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    return session_ && session_->ReadXmlFile(record, path, configurationText);
}

bool IfcFactory_Imp::Close() { return session_ && session_->Close(); }

int32_t IfcFactory_Imp::ErrorQuery() { return session_ ? session_->ErrorQuery() : kNoErrorCode; }

bool IfcFactory_Imp::GetErrorText(int32_t code, char* buffer, int32_t size) {
    // Bad arguments and an absent session share one exit. ClearErrorText tests the buffer again,
    // so a null one may be handed to it.
    if (!session_ || !buffer || size <= 0)
        return ClearErrorText(buffer, size);
    // The text stays in a local because GetText's pointer is read by the copy below, which must
    // finish before the string is destroyed.
    CXString text = session_->GetErrorText(code);
    // An empty text counts as no text: the answer is false, not true with an empty buffer.
    if (text.IsEmpty())
        return ClearErrorText(buffer, size);
    StrCopyBounded(buffer, text.GetText(), size);
    return true;
}

// If constructing the implementation throws, the factory's own destructor does not run, as the
// object was never completed.
IfcFactory::IfcFactory() : imp_(new IfcFactory_Imp) {}

IfcFactory::~IfcFactory() {
    // This also ends the session, since the implementation's destructor deletes it. With the
    // protected constructor imp_ is null and nothing happens.
    delete imp_;
    imp_ = nullptr;
}

bool IfcFactory::OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                      int32_t reserved, bool reportStepIds) {
    // The reserved value is still passed on at this level; the implementation is where it stops.
    return imp_ && imp_->OpenOrCreateDatabase(record, schemaFile, schemaName, reserved, reportStepIds);
}

bool IfcFactory::PrepareDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                 bool reportStepIds) {
    return imp_ && imp_->PrepareDatabase(record, schemaFile, schemaName, reportStepIds);
}

bool IfcFactory::OpenModel(const EdmParameters& record) { return imp_ && imp_->OpenModel(record); }

bool IfcFactory::GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion) {
    return imp_ && imp_->GetDatabaseVersion(record, toolkitVersion, databaseVersion);
}

bool IfcFactory::ListLocalModels(const EdmParameters& record, EdmModelEntry** entries) {
    return imp_ && imp_->ListLocalModels(record, entries);
}

bool IfcFactory::RemoteListModels(const EdmParameters& record, EdmModelEntry** entries) {
    return imp_ && imp_->RemoteListModels(record, entries);
}

bool IfcFactory::RemoteExportModel(const EdmParameters& record) { return imp_ && imp_->RemoteExportModel(record); }

bool IfcFactory::CloseAfterRemote(const EdmParameters& record) { return imp_ && imp_->CloseAfterRemote(record); }

bool IfcFactory::WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header) {
    return imp_ && imp_->WriteStepFile(record, path, header);
}

bool IfcFactory::WriteXmlFile(const EdmParameters& record, const char* path, const void* reserved,
                              const char* configurationText) {
    return imp_ && imp_->WriteXmlFile(record, path, reserved, configurationText);
}

bool IfcFactory::ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    return imp_ && imp_->ReadStepFile(record, path, header);
}

bool IfcFactory::ReadStepFileOpen(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    return imp_ && imp_->ReadStepFileOpen(record, path, header);
}

bool IfcFactory::ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    return imp_ && imp_->ReadXmlFile(record, path, configurationText);
}

bool IfcFactory::Close() { return imp_ && imp_->Close(); }

int32_t IfcFactory::ErrorQuery() { return imp_ ? imp_->ErrorQuery() : kNoErrorCode; }

bool IfcFactory::GetErrorText(int32_t code, char* buffer, int32_t size) {
    // The buffer has to be cleared here as well, because without an implementation the clearing
    // inside its GetErrorText is never reached.
    return imp_ ? imp_->GetErrorText(code, buffer, size) : ClearErrorText(buffer, size);
}
