// The session side of the model factory: IfcFactory_Imp owns one data-manager session and IfcFactory forwards
// the session operations to it one to one. A small stand-in: the factory's creation functions and handle
// collections belong to the entity handles and join these classes when they are built.
#pragma once

#include "binding/generated/IfcForward.h"
#include "edm/EdmParameters.h"
#include "edmkit/Types.h"

#include <cstdint>

class EdmSession;
struct EdmModelEntry;
struct StepHeaderInfo;

class IfcFactory_Imp {
public:
    // Allocates and constructs the session.
    IfcFactory_Imp();
    // Deletes the session (which closes it).
    virtual ~IfcFactory_Imp();
    IfcFactory_Imp(const IfcFactory_Imp&) = delete;
    IfcFactory_Imp& operator=(const IfcFactory_Imp&) = delete;

    // Deletes the session when there is one; the pointer is null afterwards.
    void DeleteSession();
    EdmSession* GetSession() const { return session_; }

#include "binding/generated/IfcFactoryImpCreate.inc"

private:
    EdmSession* session_;
};

// Each operation answers false (0) without a call when the implementation holds no session.
class IfcFactory {
public:
    IfcFactory();
    virtual ~IfcFactory();
    IfcFactory(const IfcFactory&) = delete;
    IfcFactory& operator=(const IfcFactory&) = delete;

    bool OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                              bool reportStepIds);
    bool OpenModel(const EdmParameters& record);
    bool GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion);
    // The two listings take the caller's record, not the session.
    bool ListLocalModels(const EdmParameters& record, EdmModelEntry** entries);
    bool RemoteListModels(const EdmParameters& record, EdmModelEntry** entries);
    bool RemoteExportModel(const EdmParameters& record);
    bool CloseAfterRemote();
    bool WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header);
    bool WriteXmlFile(const EdmParameters& record, const char* path, const char* configurationText);
    bool ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    bool ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText);
    bool Close();
    int32_t ErrorQuery();
    // The toolkit's text for a code into the buffer (cut to fit, terminated); false without a session.
    bool GetErrorText(int32_t code, char* buffer, int32_t size);

    IfcFactory_Imp* Imp() const { return imp_; }

#include "binding/IfcFactoryMembers.inc"

private:
    IfcFactory_Imp* imp_;
};
