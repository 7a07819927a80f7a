/* The data manager's C API for the model server: server contexts, remote listings, upload and download of
   models, remote repositories.

   The server is the program `edmserver` of this data manager, reached over TCP on this machine only. Each
   call below opens one connection, logs in with the context's user and password (the server checks the
   login on every connection), makes one request and closes the connection. Every wait is bounded (see
   edmiSetServerTimeout); a server that is down, refuses the login or answers something malformed makes the
   call fail with one of the codes below, never hang.

   Conventions as in sdai_model.h: a failed call records its code (sdaiErrorQuery) and calls the installed
   error handler with it, then answers the code. Arguments named `reservedN` are not used: pass 0. Texts
   passed in are copied. The lists handed out are null-terminated arrays of text pointers allocated as one
   block together with their texts: the caller releases the whole list with a single edmiFree.

   Names of server repositories and models are 1 to 127 characters among letters, digits, '_' and '-';
   the server refuses others (12). Not thread-safe: all calls come from one thread. */
#pragma once

#include "edmkit/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef SdaiId SdaiServerContext;

/* Error codes of the server calls (in addition to those of Types.h). */
enum EdmiServerErrorCode {
    edmiE_SERVER_UNREACHABLE = 11301, /* no server accepts connections at the context's address and port */
    edmiE_SERVER_ANSWER = 11302,      /* the server's answer is malformed, truncated, or the connection broke */
    edmiE_SERVER_TIMEOUT = 11303      /* the server did not answer within the time limit */
};

/* Defines a server context from eleven connection texts, in their context positions:
     text1 user name, text2 group (kept, not used), text3 password, text4 communication type ("TCP"),
     text5 kept (not used), text6 host: "127.0.0.1" or another loopback address, "localhost", or empty for
     127.0.0.1, text7 to text9 kept (not used), text10 port (decimal), text11 kept (not used).
   NULL texts count as empty. 16 when a context of that name exists (it stays as it was), 27 for a
   communication type other than "TCP" or a host that is not a loopback address (the login travels
   unencrypted and must not leave the machine), 12 for an empty name or a bad port. Defining contacts no
   server. */
EdmiError edmiDefineServerContext(const char* contextName, const char* text1, const char* text2, const char* text3,
                                  const char* text4, const char* text5, const char* text6, const char* text7,
                                  const char* text8, const char* text9, const char* text10, const char* text11,
                                  SdaiServerContext* context);

/* The id of the context of that name; 4 (and *context 0) when there is none. */
EdmiError edmiGetServerContextId(const char* contextName, SdaiServerContext* context);

/* The names of the server's repositories, in the order they were created. */
EdmiError edmiRemoteListRepositories(SdaiServerContext context, SdaiInteger reserved1, SdaiInteger reserved2,
                                     SdaiInteger reserved3, SdaiInteger reserved4, char*** repositoryNames,
                                     void* reserved5);

/* The server's models as texts "repository.model", repositories and models in creation order, limited by
   two queries (NULL or empty: no limit). A query is terms `ATTRIBUTE = 'text'` joined by AND, compared
   without regard to case; a quote inside the text is written twice. The repository query may ask NAME (the
   repository's name); the model query NAME (the name of the model's schema) and MODEL (the model's name).
   Example: repositoryQuery "NAME = 'Rep1'", modelQuery "NAME = 'IFC2X2_FINAL'". 12 for a malformed
   query. */
EdmiError edmiRemoteListModels(SdaiServerContext context, const char* repositoryQuery, SdaiInteger reserved1,
                               SdaiInteger reserved2, SdaiInteger reserved3, const char* modelQuery,
                               SdaiInteger reserved4, char*** modelNames, void* reserved5);

/* Upload: copies the local model `localRepository`/`localModel` of the open database (read from memory when
   it is open, from its file otherwise) to the server as `serverRepository`/`serverModel`, replacing a
   server model of that name; the server repository must exist (4). The server keeps the old model until
   the new one has been received and checked whole. Out values (each may be NULL): *instanceCount the
   instances sent, *byteCount the bytes of the model sent, *diagnosticsWritten 1 when diagnostics lines were
   written to `diagnosticsFile`, else 0. `diagnosticsFile`: an absolute path that receives a line for a
   failure; any other text (NULL, empty, or a path of another platform such as "C:\...") is ignored.
   13 without an open database, 4 without the local model. */
EdmiError edmiRemoteImportModel(SdaiServerContext context, const char* serverRepository, const char* serverModel,
                                const char* localRepository, const char* localModel, const char* diagnosticsFile,
                                SdaiInteger reserved1, SdaiInteger reserved2, SdaiInteger* instanceCount,
                                SdaiInteger* byteCount, SdaiInteger* diagnosticsWritten, void* reserved3);

/* Download: copies the server model `serverRepository`/`serverModel` into the open database as the new,
   closed model `localModel` of the local repository `localRepository` (which must exist: 4), compiling the
   model's schema into the database when the database lacks it. 16 when the local model exists: delete it
   first. When the transfer fails no local model is made. Out values and `diagnosticsFile` as for the
   upload (the instances and bytes received). */
EdmiError edmiRemoteExportModel(SdaiServerContext context, const char* serverRepository, const char* serverModel,
                                const char* localRepository, const char* localModel, const char* diagnosticsFile,
                                SdaiInteger reserved1, SdaiInteger reserved2, SdaiInteger* instanceCount,
                                SdaiInteger* byteCount, SdaiInteger* diagnosticsWritten);

/* Creates an empty repository on the server. 16 when one of that name exists (without regard to case). */
EdmiError edmiRemoteCreateRepository(SdaiServerContext context, const char* repositoryName, void* reserved);

/* How long a server call waits for the server at each step (connecting, and each transfer, which also gets
   one second per 64 KiB moved), in milliseconds; 10000 until set. Values below 1 are taken as 1. */
void edmiSetServerTimeout(SdaiInteger milliseconds);

/* What went wrong in the last failed server call, in words: the address, the step and the cause (never the
   password). A text to free with edmiFree; empty when the last server call succeeded. edmiGetErrorText
   gives the general text of the code. */
char* edmiGetServerErrorDetail(void);

#ifdef __cplusplus
}
#endif
