// The session side of the model factory. IfcFactory is a facade over IfcFactory_Imp, which owns one
// data-manager session: each session operation of the facade forwards to the operation of the same name on the
// implementation, and the implementation to the session. The creation functions (Create<E>(factory, ...)) and
// extent collectors (GetAll<E>(factory, list)) are generated free functions, declared in the header of their
// entity.
//
// What any factory creates or collects belongs to the process-wide current model (EdmCurrentModel) that a
// session operation last opened; the factory keeps no model of its own. Destroying a factory closes its
// session, so no model is open and none is current afterwards.
#pragma once

#include "edm/EdmParameters.h"
#include "edmkit/Types.h"

#include <cstdint>

class EdmSession;
struct EdmModelEntry;
struct StepHeaderInfo;

// Without a session every operation answers its neutral result without a toolkit call: false, -1 for
// ErrorQuery, an empty buffer for GetErrorText, nothing for Close.
class IfcFactory_Imp final {
public:
    // Allocates and constructs the session.
    IfcFactory_Imp();
    // Deletes the session (which closes it).
    ~IfcFactory_Imp();
    IfcFactory_Imp(const IfcFactory_Imp&) = delete;
    IfcFactory_Imp& operator=(const IfcFactory_Imp&) = delete;

    // Deletes the session when there is one; the pointer is null afterwards.
    void DeleteSession();
    EdmSession* GetSession() const { return session_; }

    bool OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                              int32_t reserved, bool reportStepIds);
    bool PrepareDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                         bool reportStepIds);
    bool OpenModel(const EdmParameters& record);
    bool GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion);
    // The two listings need a session to exist, but use the caller's record alone.
    bool ListLocalModels(const EdmParameters& record, EdmModelEntry** entries);
    bool RemoteListModels(const EdmParameters& record, EdmModelEntry** entries);
    bool RemoteExportModel(const EdmParameters& record);
    bool CloseAfterRemote(const EdmParameters& record);
    bool WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header);
    bool WriteXmlFile(const EdmParameters& record, const char* path, const void* reserved,
                      const char* configurationText);
    bool ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    bool ReadStepFileOpen(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    bool ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText);
    bool Close();
    int32_t ErrorQuery();
    bool GetErrorText(int32_t code, char* buffer, int32_t size);

private:
    EdmSession* session_;
};

// A factory is never copied: the copy would share the owned implementation.
class IfcFactory {
public:
    IfcFactory();
    virtual ~IfcFactory();
    IfcFactory(const IfcFactory&) = delete;
    IfcFactory& operator=(const IfcFactory&) = delete;

    // Opens (creating what is missing) the record's database and repository and starts its model afresh; true
    // when the model is open and current. The word `reserved` is not used (callers pass 0).
    bool OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                              int32_t reserved, bool reportStepIds);
    bool OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                              bool reportStepIds) {
        return OpenOrCreateDatabase(record, schemaFile, schemaName, 0, reportStepIds);
    }
    // Opens (creating what is missing) the record's database, repository and schema, and closes them again;
    // the record's stored model stays until a read replaces it and is stored. True when all of it is there.
    bool PrepareDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                         bool reportStepIds);
    bool OpenModel(const EdmParameters& record);
    bool GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion);
    // The arrays belong to the caller (delete[]); *entries must be null on entry, else the answer is false and
    // the array is left alone.
    bool ListLocalModels(const EdmParameters& record, EdmModelEntry** entries);
    bool RemoteListModels(const EdmParameters& record, EdmModelEntry** entries);
    bool RemoteExportModel(const EdmParameters& record);
    // The record is not used; true with a session.
    bool CloseAfterRemote(const EdmParameters& record);
    bool WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header);
    // `reserved` is not used (callers pass null).
    bool WriteXmlFile(const EdmParameters& record, const char* path, const void* reserved,
                      const char* configurationText);
    bool ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    // Reads the file into the record's model and keeps it open as OpenModel would (no store and decode between);
    // false, with the session closed, when the read fails.
    bool ReadStepFileOpen(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    bool ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText);
    // Closes what the session holds open; false, with nothing done, without a session.
    bool Close();
    // The toolkit's current error code (0: none); -1 without implementation or session.
    int32_t ErrorQuery();
    // The toolkit's text for a code into the buffer (cut to fit, terminated); false when there is no text, no
    // implementation or no session, the buffer then left empty.
    bool GetErrorText(int32_t code, char* buffer, int32_t size);

    IfcFactory_Imp* Imp() const { return imp_; }

    // The entity name of an instance from the dictionary model into the buffer (cut to fit, terminated);
    // false, with the buffer as it was, when no name was found.
    static bool GetEntityNameOfInstance(SdaiInstance instance, char* buffer, int32_t size);

protected:
    // The one way to a factory without implementation (a failed allocation of the implementation throws out of
    // the public constructor instead); for tests of the neutral answers, never for production code.
    struct WithoutImplementation {};
    explicit IfcFactory(WithoutImplementation) : imp_(nullptr) {}

private:
    IfcFactory_Imp* imp_;
};

// The factory of the STEP and ifcXML read and write drivers, which make it on the heap and delete it through
// an IfcFactory pointer; it adds nothing but its own class.
class IfcFile : public IfcFactory {
public:
    IfcFile() = default;
    ~IfcFile() override = default;
};
