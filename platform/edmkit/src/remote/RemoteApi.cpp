// The C calls of the model server: all conversions between C arguments, the local database and the
// client happen here. Each call does its work in a function that answers a code, so every socket and
// buffer is released before a failure reaches the installed error handler (which may throw).
#include "edmkit/sdai_server.h"

#include "core/Errors.h"
#include "model/Database.h"
#include "model/ModelFile.h"
#include "remote/RemoteClient.h"
#include "schema/DatabaseSchemas.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

using namespace edmkit;
using namespace edmkit::remote;

namespace {

// Runs the C calls of the model server and turns each outcome into one code plus a detail text. A
// call looks up its context by id, does the work through a RemoteClient in an inner block or
// helper, and ends in Succeed or Failed, which keep g_detail in step with the code. Transfers
// share RunTransfer, which calls Upload or Download through a lambda and fills the out values
// before it reports. g_detail is shared by the calls, so a later outcome replaces an earlier text.
std::string g_detail; // of the last failed server call

// A null C string becomes an empty one, because constructing std::string from null is undefined.
// Past this point null and empty arguments look the same.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Clearing the detail here keeps edmiGetServerErrorDetail from handing out the text of an earlier
// failure after a success.
EdmiError Succeed() {
    g_detail.clear();
    ClearError();
    return edmiOK;
}

// The text is stored before Fail runs, so it can already be read if Fail leaves by an exception.
EdmiError Failed(EdmiError code, std::string detail) {
    g_detail = std::move(detail);
    return Fail(code);
}

// A list of texts as one block: the pointers, a null, then the texts they point to.
char** HandOutList(const std::vector<std::string>& names) {
    // One extra pointer slot holds the closing null. With 8-byte pointers, the names "A" and "BC"
    // take 3 * 8 bytes of pointers plus 2 and 3 bytes of text, 29 in all.
    size_t bytes = (names.size() + 1) * sizeof(char*);
    for (const std::string& n : names)
        bytes += n.size() + 1;
    // A single malloc block lets one free release the pointers and the texts together. An empty
    // list still gets a block holding just the null, so a null result means that memory ran out.
    char** list = static_cast<char**>(std::malloc(bytes));
    if (!list)
        return nullptr;
    // The texts start right behind the closing null slot; characters need no alignment, so no
    // padding is required.
    char* text = reinterpret_cast<char*>(list + names.size() + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        list[i] = text;
        // The extra byte copies the terminator that c_str() guarantees, and the same step moves
        // text to the next name's place.
        std::memcpy(text, names[i].c_str(), names[i].size() + 1);
        text += names[i].size() + 1;
    }
    list[names.size()] = nullptr;
    return list;
}

// Diagnostics go only to an absolute path of this platform; "C:\..." and the like are another's.
SdaiInteger WriteDiagnostics(const char* file, const char* call, EdmiError code, const std::string& detail) {
    if (!file || file[0] != '/')
        return 0;
    // Append mode keeps what earlier failed transfers wrote to the same file.
    std::ofstream out(file, std::ios::app);
    if (!out)
        return 0;
    out << call << ": error " << code << ": " << ErrorText(code) << " - " << detail << '\n';
    return out ? 1 : 0;
}

// Filled in as a transfer proceeds, so a failure part-way leaves the counts reached up to then.
struct Transfer {
    SdaiInteger instances = 0;
    SdaiInteger bytes = 0;
};

// The upload's work: the local model packed and sent.
EdmiError Upload(const ServerContext& ctx, const std::string& serverRepo, const std::string& serverModel,
                 const std::string& localRepo, const std::string& localModel, Transfer& t, std::string& detail) {
    Database* db = Database::Current();
    if (!db) {
        detail = "no local database is open";
        return edmiE_NOT_OPEN;
    }
    Repository* repo = db->FindRepository(localRepo);
    // A missing repository gives a null slot too, so both cases end in the same not-found answer
    // below.
    ModelSlot* slot = repo ? repo->FindModel(localModel) : nullptr;
    if (!slot) {
        detail = "the local model " + localRepo + "/" + localModel + " does not exist";
        return edmiE_NOT_FOUND;
    }
    if (slot->builtin != ModelSlot::Builtin::No) {
        detail = "the data manager's own models are not uploaded";
        return edmiE_BAD_PARAMETER;
    }
    // The schema is needed for its source text, which travels with the model so that a receiver
    // lacking the schema can compile it.
    const SchemaDef* schema = DatabaseSchemas::Instance().Find(slot->schemaName);
    if (!schema) {
        detail = "the schema " + slot->schemaName + " of the local model is not in the database";
        return edmiE_SCHEMA;
    }
    ModelPackage package;
    package.schemaName = schema->name;
    package.schemaText = schema->source;
    // Remembered so that the slot is left as it was found: a model already open stays open, and
    // one opened here is closed again.
    const bool wasOpen = slot->model != nullptr;
    if (wasOpen) {
        if (EdmiError e = db->Decoded(*slot)) {
            detail = "the local model could not be read";
            return e;
        }
    } else {
        // The true asks for read-only access; packing the model changes nothing in it.
        if (EdmiError e = db->OpenModel(*slot, true)) {
            detail = "the local model could not be read";
            return e;
        }
    }
    package.modelBytes = ModelFile::Encode(*slot->model);
    // Counted before the close below, since slot->model must not be relied on once the slot is
    // closed.
    t.instances = SdaiInteger(slot->model->InstanceCount());
    if (!wasOpen)
        db->CloseModel(*slot); // opened read-only here: nothing to save
    // Set before anything is sent, so a failed upload still reports the size and instance count of
    // what was packed.
    t.bytes = SdaiInteger(package.modelBytes.size());
    RemoteClient client(ctx);
    EdmiError e = client.PutModel(serverRepo, serverModel, package);
    // Copied out because the client and its text end with this function.
    detail = client.Detail();
    return e;
}

// The schema of a downloaded model in the local database: the one it has, or the server's text compiled.
EdmiError LocalSchema(const ModelPackage& package, const SchemaDef*& schema, std::string& detail) {
    DatabaseSchemas& dbs = DatabaseSchemas::Instance();
    // A local schema of that name wins, and the server's text is then neither compiled nor
    // compared with it.
    schema = dbs.Find(package.schemaName);
    if (schema)
        return edmiOK;
    // The text may define several schemas; the loop picks the one whose name matches the package.
    // Text that compiles but lacks that name leaves schema null and fails just like text that does
    // not compile.
    CompileResult r = SchemaRegistry::Instance().CompileText(package.schemaText);
    if (r.ok())
        for (const SchemaDef* s : r.schemas)
            if (NamesEqual(s->name, package.schemaName))
                schema = s;
    if (!schema) {
        detail = "the schema " + package.schemaName + " sent by the server does not compile";
        return edmiE_SCHEMA;
    }
    // Only the named schema is added, not the others that the same text may have defined.
    if (EdmiError e = dbs.Add({schema})) {
        detail = "the schema " + package.schemaName + " could not be stored in the database";
        return e;
    }
    return edmiOK;
}

// The download's work: the server model received, checked whole, then stored as a new local model.
EdmiError Download(const ServerContext& ctx, const std::string& serverRepo, const std::string& serverModel,
                   const std::string& localRepo, const std::string& localModel, Transfer& t, std::string& detail) {
    // The local checks come before any connection, so a missing repository or a taken name costs
    // no transfer.
    Database* db = Database::Current();
    if (!db) {
        detail = "no local database is open";
        return edmiE_NOT_OPEN;
    }
    Repository* repo = db->FindRepository(localRepo);
    if (!repo) {
        detail = "the local repository " + localRepo + " does not exist";
        return edmiE_NOT_FOUND;
    }
    if (repo->builtin) {
        detail = "the data manager's own repositories take no models";
        return edmiE_READ_ONLY;
    }
    if (localModel.empty()) {
        detail = "the local model needs a name";
        return edmiE_BAD_PARAMETER;
    }
    if (repo->FindModel(localModel)) {
        detail = "the local model " + localRepo + "/" + localModel + " exists; delete it first";
        return edmiE_ALREADY_EXISTS;
    }
    ModelPackage package;
    {
        // The block ends the client's life before the local work starts; the package owns its
        // strings and outlives it.
        RemoteClient client(ctx);
        if (EdmiError e = client.GetModel(serverRepo, serverModel, package)) {
            detail = client.Detail();
            return e;
        }
    }
    // Set as soon as the package has arrived, so a later local failure still reports the bytes
    // received.
    t.bytes = SdaiInteger(package.modelBytes.size());
    const SchemaDef* schema = nullptr;
    // A schema stored by this step stays in the database even when a later step of the download
    // fails.
    if (EdmiError e = LocalSchema(package, schema, detail))
        return e;
    ModelSlot* slot = nullptr;
    if (EdmiError e = db->CreateModel(*repo, localModel, schema->name, slot)) {
        detail = "the local model could not be created";
        return e;
    }
    // The bytes are decoded into a model that is not yet attached to the slot, so a decoding
    // failure leaves no half-filled model there.
    auto model = std::make_unique<Model>(slot->id, slot->name, slot->repository, *schema);
    if (EdmiError e = ModelFile::Decode(package.modelBytes, *model)) {
        // The model is released before its slot is deleted, as it was built from the slot's own
        // fields.
        model.reset();
        db->DeleteModel(*slot);
        detail = "the model sent by the server failed its checks";
        // A schema error keeps its own code; other decoding errors are reported as a bad server
        // answer, since the bytes came from there.
        return e == edmiE_SCHEMA ? e : edmiE_SERVER_ANSWER;
    }
    t.instances = SdaiInteger(model->InstanceCount());
    // Marked as changed and, below, as writable, so that CloseModel treats the new model as one to
    // save.
    model->SetDirty(true);
    slot->model = std::move(model);
    slot->readOnly = false;
    // Closing is the step that saves. If it fails the slot is deleted again, so a retry under the
    // same name is not stopped by the check for an existing model.
    if (EdmiError e = db->CloseModel(*slot)) {
        db->DeleteModel(*slot);
        detail = "the downloaded model could not be saved";
        return e;
    }
    return edmiOK;
}

// The pointer stays usable for the whole call and beyond, because the list of contexts only grows
// and owns each one through its own heap object.
const ServerContext* ContextOf(SdaiServerContext id) { return ServerContexts::Instance().FindById(id); }

EdmiError NoContext() { return Failed(edmiE_BAD_PARAMETER, "no server context has that id"); }

// The common frame of an upload and a download: the context check, the out values, and the diagnostics file
// written only when the transfer failed. A failed download reports no instances moved.
template <typename Move>
EdmiError RunTransfer(const char* call, SdaiServerContext context, const char* diagnosticsFile, bool zeroOnFailure,
                      SdaiInteger* instanceCount, SdaiInteger* byteCount, SdaiInteger* diagnosticsWritten,
                      Move move) {
    Transfer t;
    std::string detail;
    // The starting code is the answer for an unknown context id; a known one has it replaced by
    // the result of move.
    EdmiError e = edmiE_BAD_PARAMETER;
    const ServerContext* ctx = ContextOf(context);
    if (!ctx)
        detail = "no server context has that id";
    else
        e = move(*ctx, t, detail);
    // If a download decodes 500 instances and then cannot be saved, the caller gets 0 instances
    // but the full byte count. An upload passes false and keeps its 500.
    if (instanceCount)
        *instanceCount = (e && zeroOnFailure) ? 0 : t.instances;
    if (byteCount)
        *byteCount = t.bytes;
    SdaiInteger written = e ? WriteDiagnostics(diagnosticsFile, call, e, detail) : 0;
    if (diagnosticsWritten)
        *diagnosticsWritten = written;
    // Reported last, so the out values and the diagnostics file are complete even if Fail throws.
    return e ? Failed(e, detail) : Succeed();
}

} // namespace

extern "C" {

EdmiError edmiDefineServerContext(const char* contextName, const char* text1, const char* text2, const char* text3,
                                  const char* text4, const char* text5, const char* text6, const char* text7,
                                  const char* text8, const char* text9, const char* text10, const char* text11,
                                  SdaiServerContext* context) {
    LogCall("edmiDefineServerContext");
    // Zeroed before any check, so a failed call leaves 0, which FindById treats as no context.
    if (context)
        *context = 0;
    if (!context)
        return Failed(edmiE_BAD_PARAMETER, "no place for the context id");
    std::array<std::string, kContextTexts> texts = {Text(text1), Text(text2), Text(text3), Text(text4),
                                                    Text(text5), Text(text6), Text(text7), Text(text8),
                                                    Text(text9), Text(text10), Text(text11)};
    std::string detail;
    SdaiId id = 0;
    // Define reports through id and detail; the caller's variable gets the id only on success.
    EdmiError e = ServerContexts::Instance().Define(Text(contextName), texts, id, detail);
    for (std::string& s : texts) // the password copy does not linger
        std::fill(s.begin(), s.end(), '\0');
    if (e)
        return Failed(e, detail);
    *context = id;
    return Succeed();
}

EdmiError edmiGetServerContextId(const char* contextName, SdaiServerContext* context) {
    LogCall("edmiGetServerContextId");
    if (context)
        *context = 0;
    if (!context || !contextName)
        return Failed(edmiE_BAD_PARAMETER, "a context name and a place for its id are needed");
    // The name is matched exactly, including case.
    const ServerContext* ctx = ServerContexts::Instance().Find(contextName);
    if (!ctx)
        return Failed(edmiE_NOT_FOUND, "no server context is named " + std::string(contextName));
    *context = ctx->id;
    return Succeed();
}

EdmiError edmiRemoteListRepositories(SdaiServerContext context, SdaiInteger, SdaiInteger, SdaiInteger, SdaiInteger,
                                     char*** repositoryNames, void*) {
    LogCall("edmiRemoteListRepositories");
    if (repositoryNames)
        *repositoryNames = nullptr;
    if (!repositoryNames)
        return Failed(edmiE_BAD_PARAMETER, "no place for the list");
    const ServerContext* ctx = ContextOf(context);
    if (!ctx)
        return NoContext();
    std::string detail;
    EdmiError e;
    {
        std::vector<std::string> names;
        RemoteClient client(*ctx);
        // The empty query matches every repository; this call takes no filter from its caller.
        e = client.ListRepositories({}, names);
        detail = client.Detail();
        // HandOutList answers null only when memory runs out, so the caller's pointer is null
        // after any failure and non-null after success, even for an empty listing.
        if (!e && !(*repositoryNames = HandOutList(names))) {
            e = edmiE_BAD_PARAMETER;
            detail = "out of memory for the list";
        }
    }
    return e ? Failed(e, detail) : Succeed();
}

EdmiError edmiRemoteListModels(SdaiServerContext context, const char* repositoryQuery, SdaiInteger, SdaiInteger,
                               SdaiInteger, const char* modelQuery, SdaiInteger, char*** modelNames, void*) {
    LogCall("edmiRemoteListModels");
    if (modelNames)
        *modelNames = nullptr;
    if (!modelNames)
        return Failed(edmiE_BAD_PARAMETER, "no place for the list");
    const ServerContext* ctx = ContextOf(context);
    if (!ctx)
        return NoContext();
    std::string detail;
    EdmiError e;
    {
        std::vector<std::string> names;
        RemoteClient client(*ctx);
        // A null query becomes the empty one, which matches everything.
        e = client.ListModels(Text(repositoryQuery), Text(modelQuery), names);
        detail = client.Detail();
        if (!e && !(*modelNames = HandOutList(names))) {
            e = edmiE_BAD_PARAMETER;
            detail = "out of memory for the list";
        }
    }
    return e ? Failed(e, detail) : Succeed();
}

EdmiError edmiRemoteImportModel(SdaiServerContext context, const char* serverRepository, const char* serverModel,
                                const char* localRepository, const char* localModel, const char* diagnosticsFile,
                                SdaiInteger, SdaiInteger, SdaiInteger* instanceCount, SdaiInteger* byteCount,
                                SdaiInteger* diagnosticsWritten, void*) {
    LogCall("edmiRemoteImportModel");
    // Despite the call's name the local model is the source: it is sent to the server. The false
    // keeps the instance count of a failed upload.
    return RunTransfer("edmiRemoteImportModel", context, diagnosticsFile, false, instanceCount, byteCount,
                       diagnosticsWritten, [&](const ServerContext& ctx, Transfer& t, std::string& detail) {
                           return Upload(ctx, Text(serverRepository), Text(serverModel), Text(localRepository),
                                         Text(localModel), t, detail);
                       });
}

EdmiError edmiRemoteExportModel(SdaiServerContext context, const char* serverRepository, const char* serverModel,
                                const char* localRepository, const char* localModel, const char* diagnosticsFile,
                                SdaiInteger, SdaiInteger, SdaiInteger* instanceCount, SdaiInteger* byteCount,
                                SdaiInteger* diagnosticsWritten) {
    LogCall("edmiRemoteExportModel");
    // Here the server's model is the source and a new local model the target. The true sets the
    // instance count to 0 on failure.
    return RunTransfer("edmiRemoteExportModel", context, diagnosticsFile, true, instanceCount, byteCount,
                       diagnosticsWritten, [&](const ServerContext& ctx, Transfer& t, std::string& detail) {
                           return Download(ctx, Text(serverRepository), Text(serverModel), Text(localRepository),
                                           Text(localModel), t, detail);
                       });
}

EdmiError edmiRemoteCreateRepository(SdaiServerContext context, const char* repositoryName, void*) {
    LogCall("edmiRemoteCreateRepository");
    const ServerContext* ctx = ContextOf(context);
    if (!ctx)
        return NoContext();
    std::string detail;
    EdmiError e;
    {
        RemoteClient client(*ctx);
        e = client.CreateRepository(Text(repositoryName));
        // The detail is taken while the client still exists; Failed runs after the block, when the
        // client is gone.
        detail = client.Detail();
    }
    return e ? Failed(e, detail) : Succeed();
}

void edmiSetServerTimeout(SdaiInteger milliseconds) {
    LogCall("edmiSetServerTimeout");
    // Affects requests made after this call, whichever context they use; values of zero or less
    // end up as 1 ms.
    RemoteClient::SetTimeout(int(milliseconds));
}

// Gives an empty text after a successful call, since Succeed clears the detail.
char* edmiGetServerErrorDetail(void) { return HandOutText(g_detail.data(), g_detail.size()); }

} // extern "C"
