// Listings of the local database and the server, the server context, upload and download of models.
#include "edm/EdmServer.h"

#include "edm/EdmFolders.h"
#include "edm/EdmSession.h"
#include "edm/EdmState.h"
#include "edm/EdmUserQuestions.h"
#include "edm/EdmWrappers.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemRepository = "SystemRepository";
constexpr const char* kSystemModel = "ExpressDataManager";
constexpr const char* kSystemSchema = "EXPRESS_DATA_MANAGER";
constexpr const char* kScratchModelSuffix = "_download";
constexpr size_t kScratchNameLimit = 100; // server and local model names stay within 127 characters

// Deletes a local model of that name when there is one.
void DeleteModelNamed(SdaiRepository repository, const char* name) {
    SdaiModel model = EdmOpenModelByName(repository, name, true, kEdmCodeNoSuchModel);
    if (model != 0) {
        EdmCloseModel(model);
        EdmDeleteModel(model);
    }
}

// The texts of a toolkit list up to the first null pointer or empty text.
std::vector<const char*> ListTexts(char** list) {
    std::vector<const char*> texts;
    for (char** p = list; p && *p && **p; ++p)
        texts.push_back(*p);
    return texts;
}

// The context id for the record: looked up by name, defined from the eleven connection texts when missing.
SdaiId ObtainContext(const EdmParameters& r) {
    char name[128];
    EdmSession::MakeContextName(r, name, sizeof(name));
    SdaiId context = 0;
    if (EdmGetServerContextId(name, &context, kEdmCodeNotFound) == 0 && context != 0)
        return context;
    context = 0;
    if (EdmDefineServerContext(name, r.serverField1, r.serverField2, r.serverPassword, r.communicationType,
                               r.serverField5, r.serverField6, r.serverField7, r.serverField8, r.serverField9,
                               r.serverField10, r.serverField11, &context) != 0)
        return 0;
    return context;
}

// Shows the toolkit's last error as a server error alert; answers its code. The toolkit's account of the failed
// server call (which server, at which step, what it answered: a refused login in the server's own words) is
// shown when there is one; the code's general text, which cannot tell a server's login from a local database's
// password, only without it.
int g_serverAlerts = 0; // shown so far in the run

int32_t AlertLastError(const char* label) {
    ++g_serverAlerts;
    int32_t code = EdmErrorQuery();
    const std::string detail = EdmServerErrorDetail();
    char* text = EdmGetErrorText(code);
    EdmAlertServerError(label, code, detail.empty() ? text : detail.c_str());
    EdmFree(text);
    return code;
}

// The model name in a server listing text "repository.model".
std::string ModelNameOf(const char* text, const char* repository) {
    size_t length = std::strlen(repository);
    if (std::strncmp(text, repository, length) == 0 && text[length] == '.')
        return text + length + 1;
    const char* dot = std::strchr(text, '.');
    return dot ? dot + 1 : text;
}

void Fill(EdmModelEntry& entry, const char* repository, const char* model, const char* schema) {
    EdmSetText(entry.repository, repository);
    EdmSetText(entry.model, model);
    EdmSetText(entry.schema, schema);
}

// The instances of an aggregate attribute, in member order.
std::vector<SdaiInstance> Members(SdaiInstance instance, SdaiAttr attribute) {
    return EdmAggregateMembers(instance, attribute);
}

// A value drawn once per run that the password is hashed after. The toolkit keeps the contexts of this run only, so
// the name of a context stays the same for the run while it tells nothing about the password that went into it.
int32_t PasswordSalt() {
    static const int32_t salt = [] {
        try {
            std::random_device device;
            return int32_t(device());
        } catch (...) {
            // No entropy source: the clock still keeps the salt from being known in advance.
            return int32_t(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return salt;
}

std::string TextAttribute(SdaiInstance instance, SdaiAttr attribute) {
    char* text = EdmGetAttrText(instance, attribute, sdaiSTRING);
    std::string value = text ? text : "";
    EdmFree(text);
    return value;
}

} // namespace

void EdmModelEntry::Assign(const EdmModelEntry& other) {
    EdmSetText(repository, EdmTextOrNull(other.repository));
    EdmSetText(model, EdmTextOrNull(other.model));
    EdmSetText(schema, EdmTextOrNull(other.schema));
}

int32_t EdmContextNameHash(int32_t h, const char* text) {
    if (!text)
        return h;
    for (const char* p = text; *p; ++p) {
        int32_t c = int32_t(static_cast<signed char>(*p));
        uint32_t sum = uint32_t(h >> 15) + 2u * uint32_t(h);
        h = int32_t(sum ^ uint32_t(c));
    }
    return h;
}

std::string EdmServerNameQuery(const char* text) {
    std::string query = "NAME = '";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'')
            query += '\'';
        query += *p;
    }
    query += "'";
    return int32_t(query.size()) <= kEdmQueryLimit ? query : std::string();
}

fs::path EdmServerDiagnosticsPath(const char* fileName) {
    fs::path folder = EdmAddOnDataFolder();
    if (folder.empty() || !EdmCreateFolder(folder))
        return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    return ec ? fs::path() : absolute / fileName;
}

namespace {

// The name "YKTest" and eight hexadecimal digits of h, the lowest four bits first.
std::string ContextNameOf(int32_t h) {
    std::string name(kEdmContextPrefix, 6);
    for (int i = 0; i < 8; ++i) {
        int nibble = (uint32_t(h) >> (4 * i)) & 15;
        name += char(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
    return name;
}

// The context names given in this run, by the connection texts they were given for. The running hash keeps
// only a few hundred values for the ports of one address, user and password, so two servers of one run could
// meet under one name, and a context defined for the first would send the second's transfers to the first.
// A name taken by other connection texts passes to the next free value.
std::mutex gContextNamesMutex;
std::unordered_map<std::string, std::string> gContextNameOfTexts;
std::unordered_set<std::string> gContextNamesGiven;

std::string ConnectionTexts(const EdmParameters& r) {
    std::string texts;
    auto add = [&texts](const char* field, size_t size) {
        texts.append(field, strnlen(field, size));
        texts += '\0';
    };
    add(r.serverField6, sizeof r.serverField6);
    add(r.serverField10, sizeof r.serverField10);
    add(r.serverField1, sizeof r.serverField1);
    add(r.serverPassword, sizeof r.serverPassword);
    return texts;
}

} // namespace

bool EdmSession::MakeContextName(const EdmParameters& r, char* buffer, int32_t size) {
    if (!buffer)
        return false;
    // The password goes into the name, so that a password corrected after a failed attempt finds no context
    // defined with the old one (a context cannot be defined again under its name). It goes in after a salt of
    // the run: a name shown in a log cannot be used to test guesses at the password.
    int32_t h = EdmContextNameHash(0, r.serverField6);
    h = EdmContextNameHash(h, r.serverField10);
    h = EdmContextNameHash(h, r.serverField1);
    h = EdmContextNameHash(h ^ PasswordSalt(), r.serverPassword);
    std::string name;
    {
        std::lock_guard<std::mutex> lock(gContextNamesMutex);
        const std::string texts = ConnectionTexts(r);
        auto given = gContextNameOfTexts.find(texts);
        if (given != gContextNameOfTexts.end()) {
            name = given->second;
        } else {
            name = ContextNameOf(h);
            while (gContextNamesGiven.count(name) != 0)
                name = ContextNameOf(h = int32_t(uint32_t(h) + 1u));
            gContextNamesGiven.insert(name);
            gContextNameOfTexts.emplace(texts, name);
        }
    }
    StrCopyBounded(buffer, name.c_str(), size);
    return true;
}

bool EdmSession::ListLocalModels(const EdmParameters& r, EdmModelEntry** entries) {
    if (!entries || *entries)
        return false;
    CXString path = EdmDatabasePath(r);
    if (path.IsEmpty() || !EdmFolderExists(path.GetText()))
        return false;
    if (EdmOpenDatabase(path.GetText(), r.databaseName, r.databasePassword) != 0)
        return false;
    SdaiSession session = EdmOpenSession();
    bool result = false;
    SdaiRepository repository = 0;
    SdaiModel model = 0;
    if (EdmOpenRepositoryByName(kSystemRepository, false, &repository) == 0 &&
        (model = EdmOpenModelByName(repository, kSystemModel, false)) != 0) {
        SdaiEntity managerEntity = EdmGetEntityInSchema(kSystemSchema, "EXPRESS_DATA_MANAGER");
        SdaiEntity repositoryEntity = EdmGetEntityInSchema(kSystemSchema, "EDM_REPOSITORY");
        SdaiEntity modelEntity = EdmGetEntityInSchema(kSystemSchema, "EDM_MODEL");
        SdaiEntity schemaEntity = EdmGetEntityInSchema(kSystemSchema, "EDM_SCHEMA");

        SdaiInstance manager = 0;
        {
            EdmIterator iterator(EdmGetModelExtent(model, managerEntity));
            EdmBeginning(iterator.Id());
            while (EdmMoveNext(iterator.Id()))
                EdmGetIteratorInstance(iterator.Id(), &manager);
        }
        int32_t repositoryCount = EdmGetMemberCount(EdmGetModelExtent(model, repositoryEntity));
        int32_t modelCount = EdmGetMemberCount(EdmGetModelExtent(model, modelEntity));

        int32_t capacity = 0;
        if (manager != 0 && repositoryCount != 0 && modelCount != 0) {
            capacity = repositoryCount + modelCount;
            *entries = new EdmModelEntry[size_t(capacity) + 1];
        }
        if (*entries && manager != 0) {
            result = true;
            int32_t filled = 0;
            SdaiAttr repositoryName = EdmGetAttrDefinition(repositoryEntity, "NAME");
            SdaiAttr models = EdmGetAttrDefinition(repositoryEntity, "MODELS");
            SdaiAttr modelName = EdmGetAttrDefinition(modelEntity, "NAME");
            SdaiAttr modelSchema = EdmGetAttrDefinition(modelEntity, "SCHEMA");
            SdaiAttr schemaName = EdmGetAttrDefinition(schemaEntity, "NAME");
            for (SdaiInstance rep : Members(manager, EdmGetAttrDefinition(managerEntity, "REPOSITORIES"))) {
                std::string name = TextAttribute(rep, repositoryName);
                std::vector<SdaiInstance> repModels = Members(rep, models);
                if (repModels.empty()) {
                    if (filled < capacity)
                        Fill((*entries)[filled++], name.c_str(), nullptr, nullptr);
                    continue;
                }
                for (SdaiInstance m : repModels) {
                    std::string mName = TextAttribute(m, modelName);
                    SdaiInteger schema = 0;
                    EdmGetAttr(m, modelSchema, sdaiINSTANCE, &schema);
                    std::string sName = schema ? TextAttribute(SdaiInstance(schema), schemaName) : std::string();
                    if (filled < capacity)
                        Fill((*entries)[filled++], name.c_str(), mName.c_str(), sName.c_str());
                }
            }
        }
        EdmCloseModel(model);
    }
    if (session != 0)
        EdmCloseSession(session);
    EdmCloseDatabase(r.databasePassword);
    return result;
}

bool EdmSession::RemoteListModels(const EdmParameters& r, EdmModelEntry** entries) {
    if (!entries || *entries)
        return false;
    EdmTrace(kEdmTraceBegin);
    SdaiId context = ObtainContext(r);
    if (context == 0)
        return false;
    char** repositories = nullptr;
    if (EdmRemoteListRepositories(context, &repositories) != 0) {
        if (AlertLastError("EDMIRemoteListModels") != 0) {
            EdmFree(repositories);
            return false;
        }
    }
    if (!repositories)
        return false;
    std::vector<const char*> repositoryNames = ListTexts(repositories);

    std::string modelQuery = EdmServerNameQuery(kIfcSchemaName);
    char** all = nullptr;
    EdmRemoteListModels(context, nullptr, modelQuery.c_str(), &all);
    size_t modelCount = ListTexts(all).size();
    EdmFree(all);

    size_t size = modelCount + repositoryNames.size() + 1;
    *entries = new EdmModelEntry[size];
    size_t filled = 0;
    for (const char* repository : repositoryNames) {
        if (filled >= size - 1)
            break;
        // The repository name comes from the server: it is quoted with its quotes doubled, never pasted raw.
        std::string repositoryQuery = EdmServerNameQuery(repository);
        char** list = nullptr;
        int32_t code = 0;
        if (repositoryQuery.empty())
            code = kEdmCodeNoSuchModel;
        else if (EdmRemoteListModels(context, repositoryQuery.c_str(), modelQuery.c_str(), &list) != 0)
            code = AlertLastError("EDMIRemoteListModels");
        if (code != 0 || !list) {
            Fill((*entries)[filled++], repository, nullptr, nullptr);
            EdmFree(list);
            continue;
        }
        for (const char* text : ListTexts(list)) {
            if (filled >= size - 1)
                break;
            std::string model = ModelNameOf(text, repository);
            Fill((*entries)[filled++], repository, model.c_str(), kIfcSchemaName);
        }
        EdmFree(list);
    }
    EdmFree(repositories);
    EdmTrace(kEdmTraceEnd);
    return false;
}

bool EdmSession::RemoteImportModel(const EdmParameters& r) {
    enum class Found { RepositoryMissing, RepositoryPresent, ModelPresent };
    Found state = Found::RepositoryMissing;
    const int alertsBefore = g_serverAlerts;
    {
        EdmSession probe;
        EdmModelEntry* listing = nullptr;
        probe.RemoteListModels(r, &listing);
        for (EdmModelEntry* e = listing; e && EdmTextOrNull(e->repository); ++e) {
            if (CXString(EdmTextOrNull(e->repository)).IsEqual(r.serverRepositoryName)) {
                state = Found::RepositoryPresent;
                if (EdmTextOrNull(e->model) && CXString(EdmTextOrNull(e->model)).IsEqual(r.serverModelName)) {
                    state = Found::ModelPresent;
                    break;
                }
            } else if (state != Found::RepositoryMissing) {
                break;
            }
        }
        delete[] listing;
    }

    EdmSession local;
    local.OpenModel(r);
    EdmTrace(kEdmTraceBegin);
    SdaiId context = ObtainContext(r);
    if (context == 0) {
        local.Close();
        return false;
    }
    // The listing shows a repository only with a model of the IFC schema in it: one that holds none may exist
    // all the same, and is then used as it is.
    if (state == Found::RepositoryMissing)
        EdmRemoteCreateRepository(context, r.serverRepositoryName, kEdmCodeExists);
    if (state == Found::ModelPresent && !AskOverwriteServerModel()) {
        local.Close();
        return false;
    }
    std::string diagnostics = EdmServerDiagnosticsPath(kUploadDiagnosticsFile).string();
    SdaiInteger sent = 0, bytes = 0, diagnosed = 0;
    int32_t status = EdmRemoteImportModel(context, r.serverRepositoryName, r.serverModelName, r.repositoryName,
                                          r.modelName, diagnostics.c_str(), &sent, &bytes, &diagnosed);
    // The diagnostics file lies in the add-on's data folder, where the user does not look: a failure it holds is
    // still told, unless the listing before the upload told the user already.
    if (status != 0 && (diagnosed == 0 || g_serverAlerts == alertsBefore))
        AlertLastError("EDMIRemoteImportModel");
    EdmTrace(kEdmTraceEnd);
    local.Close();
    // The answer is the transfer's own: a failed upload answered as success would be reported to the user as done.
    return status == 0;
}

bool EdmSession::RemoteExportModel(const EdmParameters& r) {
    Close();
    TakeNames(r);
    CXString path = EdmDatabasePath(r);
    if (path.IsEmpty() || !EdmFolderExists(path.GetText()))
        return false;
    EdmSetText(databasePath_, path.GetText());
    if (EdmOpenDatabase(path.GetText(), r.databaseName, r.databasePassword) != 0)
        return false;
    sessionId_ = EdmOpenSession();
    if (!OpenOrCreateRepository(EdmTextOrNull(repositoryName_))) {
        Close();
        return false;
    }
    SdaiModel existing = EdmOpenModelByName(repositoryId_, EdmTextOrNull(modelName_), true, kEdmCodeNoSuchModel);
    if (existing != 0) {
        EdmCloseModel(existing);
        if (!AskOverwriteLocalModel()) {
            Close();
            return false;
        }
    }
    EdmTrace(kEdmTraceBegin);
    // The context is defined here too when it is missing: the toolkit keeps contexts for the run only, and a
    // listing before the download may have used texts the user changed since (the password among them).
    SdaiId context = ObtainContext(r);
    bool delivered = false;
    if (context != 0) {
        std::string diagnostics = EdmServerDiagnosticsPath(kDownloadDiagnosticsFile).string();
        // The local model that the download replaces goes only once the server has delivered the new one:
        // the model first arrives under a scratch name.
        std::string scratch = std::string(r.modelName).substr(0, kScratchNameLimit) + kScratchModelSuffix;
        if (existing != 0)
            DeleteModelNamed(repositoryId_, scratch.c_str());
        SdaiInteger received = 0, bytes = 0, diagnosed = 0;
        int32_t status = EdmRemoteExportModel(context, r.serverRepositoryName, r.serverModelName, r.repositoryName,
                                              existing != 0 ? scratch.c_str() : r.modelName, diagnostics.c_str(),
                                              &received, &bytes, &diagnosed);
        // Told also when the diagnostics file holds it (it lies where the user does not look).
        if (status != 0)
            AlertLastError("EDMIRemoteExportModel");
        delivered = status == 0;
        if (delivered && existing != 0) {
            // The scratch copy goes only once the model has arrived under its own name: a second transfer that
            // fails leaves the server's model in it, never no copy at all.
            EdmDeleteModel(existing);
            delivered = EdmRemoteExportModel(context, r.serverRepositoryName, r.serverModelName, r.repositoryName,
                                             r.modelName, diagnostics.c_str(), &received, &bytes, &diagnosed) == 0;
            if (delivered)
                DeleteModelNamed(repositoryId_, scratch.c_str());
        }
    }
    if (existing != 0 && !delivered) {
        EdmTrace(kEdmTraceEnd);
        Close(); // the local model stays as it was, or the server's arrived under the scratch name
        return false;
    }
    EdmTrace(kEdmTraceEnd);
    modelId_ = EdmOpenModelByName(repositoryId_, EdmTextOrNull(modelName_), true);
    if (modelId_ == 0) {
        Close();
        return false;
    }
    open_ = true;
    EdmCurrentModel = modelId_;
    return true;
}
