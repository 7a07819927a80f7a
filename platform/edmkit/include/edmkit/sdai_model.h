/* The data manager's C API for databases, sessions, repositories, models, instances, attribute values,
   aggregates and iterators, and errors.

   Conventions:
   - Every call that fails records its code (sdaiErrorQuery) and calls the installed error handler with it
     before answering its neutral value: 0 for ids and counts, NULL for pointers, the code itself for calls
     that answer an EdmiError. The handler may throw; the data manager is consistent when it is called.
   - Three-valued answers (tests, sdaiNext, sdaiPrevious, sdaiIsKindOf) are sdaiTRUE (2), sdaiFALSE (0) or,
     after an error, sdaiFALSE.
   - Texts handed out (attribute and member texts, error texts, version texts) belong to the caller, who
     releases them with edmiFree. Texts passed in are copied.
   - Values travel by type code (enum SdaiPrimitiveType). Values going in are the variadic argument after the
     type code: SdaiInteger for codes 0, 2, 3; double for 1 and 18; const char* for 4, 5 (hex digits) and 6
     (the literal, with or without dots); SdaiInstance for 8; const SdaiSelect* for 10. Values coming out
     are written through the pointer argument: SdaiInteger* for 0, 2, 3 and 7 (7: the raw word of an integer,
     boolean, logical, instance or aggregate value); double* for 1 and 18; char** for 4, 5, 6 (a copy to
     free); SdaiInstance* for 8; SdaiAggr* for 9; SdaiSelect* for 10.
   - Not thread-safe: all calls come from one thread. */
#pragma once

#include "edmkit/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Errors, versions, tracing -------------------------------------------------------------------- */
void sdaiSetErrorHandler(SdaiErrorHandler handler);
SdaiErrorHandler edmiGetErrorHandler(void);
/* The code of the last call when it failed, 0 when it succeeded; the query resets it to 0. */
EdmiError sdaiErrorQuery(void);
char* edmiGetErrorText(EdmiError code);          /* a text for every code (unknown codes get a generic one) */
/* Releases what a call handed out to the caller (texts, lists of names); null is ignored. Short texts are slots
   the data manager keeps for them, whose blocks it frees at the close of the database or of a session when no
   such text is out; a text stays valid until it is released, whatever is closed meanwhile. */
void edmiFree(void* p);
EdmiError edmiVersion(SdaiInteger* interfaceVersion, SdaiInteger* toolkitVersion, char** name, char** text);
EdmiError edmiTrace(SdaiInteger code, SdaiInteger unused1, SdaiInteger unused2, SdaiInteger unused3);
/* The call log for tests: switching it on empties it; each call then appends its name. */
void edmiSetCallLog(SdaiBoolean on);
SdaiInteger edmiGetCallLogCount(void);
const char* edmiGetCallLogEntry(SdaiInteger index); /* owned by the log, valid until it changes */

/* ---- Databases and sessions ---------------------------------------------------------------------- */
/* A database is a folder (`path`, created when missing) holding a catalog and one file per model. One
   database is open at a time. Creating does not open. */
EdmiError edmiCreateDatabase(const char* path, const char* name, const char* password);
/* 11053 when this database is already open, 11054 when another is, 11141 for a wrong password or a path
   without a database, 11178 when the database has another version, 19 when its catalog is damaged. */
EdmiError edmiOpenDatabase(const char* path, const char* name, const char* password);
/* Saves the open models that were changed, closes everything. 11141 for a wrong password (stays open). */
EdmiError edmiCloseDatabase(const char* password);
/* The version of a database that need not be open: 4 when there is none at `path`. */
EdmiError edmiGetDatabaseVersion(const char* path, const char* name, SdaiInteger* version,
                                 SdaiInteger* formatVersion, SdaiInteger* reserved);
/* The version that databases are created with and must have to open (EDMI_DATABASE_VERSION); for tests. */
void edmiSetDatabaseVersion(SdaiInteger version);
SdaiSession sdaiOpenSession(void);
EdmiError sdaiCloseSession(SdaiSession session);

/* ---- Repositories ----------------------------------------------------------------------------------- */
/* Besides the user's repositories the open database has "DictionaryRepository" (one read-only model
   "<SCHEMA>_DICTIONARY_DATA" per known schema; sdaiGetAttrBN of an entity id and "Name" answers the
   entity's name) and "SystemRepository" (model "ExpressDataManager" of schema EXPRESS_DATA_MANAGER that
   lists the repositories and models when it is opened). */
EdmiError edmiCreateRepository(const char* name, SdaiRepository* repository);
EdmiError edmiOpenRepository(SdaiRepository repository, SdaiInteger mode); /* mode sdaiRO or sdaiRW */
EdmiError edmiOpenRepositoryBN(const char* name, SdaiInteger mode, SdaiRepository* repository); /* 4: none */
SdaiRepository sdaiOpenRepositoryBN(const char* name); /* read-write; 0 after an error */
EdmiError sdaiCloseRepository(SdaiRepository repository);

/* ---- Models ---------------------------------------------------------------------------------------- */
SdaiModel sdaiCreateModelBN(SdaiRepository repository, const char* name, const char* schemaName);
EdmiError sdaiDeleteModel(SdaiModel model); /* closes it first when open; removes it from the database */
SdaiModel sdaiOpenModel(SdaiModel model, SdaiInteger mode);
SdaiModel sdaiOpenModelBN(SdaiRepository repository, const char* name, SdaiInteger mode); /* 12: no such model */
EdmiError sdaiCloseModel(SdaiModel model); /* a model opened read-write is saved when it changed */
/* The progress of opening a stored model: sdaiOpenModel and sdaiOpenModelBN call `fn` on the calling thread
   while they read a model from its database folder (a pass that checks the stored bytes, then the decoding),
   every few megabytes or thousand instances, with how far they have come of `total` and `user`. `fn` must
   not call the data manager. Null switches it off; it stays set for later opens until changed. */
typedef void (*EdmiModelOpenProgress)(int64_t done, int64_t total, void* user);
void edmiSetModelOpenProgress(EdmiModelOpenProgress fn, void* user);
/* The progress of storing a model into its database folder (sdaiCloseModel of a changed model, and every
   other save of one): `fn` is called on the calling thread with the instances written of `total`, every few
   thousand, under the same rules as the open progress. Null switches it off. */
void edmiSetModelStoreProgress(EdmiModelOpenProgress fn, void* user);
/* The progress of building a model's reference index, which the first read of an inverse attribute or of
   the users of an instance makes (a pass over every instance of the model): `fn` is called on the calling
   thread with the instances gone through of `total` (twice the model's instances), every few thousand, under
   the same rules as the open progress. Null switches it off. */
void edmiSetModelIndexProgress(EdmiModelOpenProgress fn, void* user);
/* The process-wide current model: 0, or an open model; it becomes 0 when that model is closed or deleted
   or the database is closed. 13 when the model is not open. */
EdmiError edmiSetCurrentModel(SdaiModel model);
SdaiModel edmiGetCurrentModel(void);

/* ---- Instances --------------------------------------------------------------------------------------- */
SdaiInstance sdaiCreateInstance(SdaiModel model, SdaiEntity entity);
SdaiInstance sdaiCreateInstanceBN(SdaiModel model, const char* entityName);
SdaiEntity sdaiGetInstanceType(SdaiInstance instance);
SdaiModel sdaiGetInstanceModel(SdaiInstance instance);
SdaiInteger sdaiIsKindOf(SdaiInstance instance, SdaiEntity entity); /* sdaiTRUE or sdaiFALSE */
SdaiAggr sdaiGetEntityExtent(SdaiModel model, SdaiEntity entity);   /* the entity's own instances, read-only */
SdaiAggr sdaiGetEntityExtentBN(SdaiModel model, const char* entityName);
/* 11161 while other instances refer to it. */
EdmiError sdaiDeleteInstance(SdaiInstance instance);
/* Unsets every attribute, and removes every aggregate member, of other instances that refers to it. */
EdmiError edmiDeleteInstanceReferences(SdaiInstance instance);
/* Deletes the instance (11161 while referenced), then every instance it referred to, directly or through
   others, that is no longer referenced by any instance. */
EdmiError edmiDeepDeleteInstance(SdaiInstance instance);
/* The STEP entity number the instance was read with (0 when it has none). */
EdmiError edmiGetStepIdOfInstance(SdaiInstance instance, SdaiInteger* stepId);
SdaiInstance edmiGetInstanceByStepId(SdaiModel model, SdaiInteger stepId); /* 0 when none */

/* ---- Attribute values -------------------------------------------------------------------------------- */
/* Reads into `value` (see the conventions); answers `value`, or NULL after an error (26 when unset). An
   inverse attribute reads as an aggregate (code 9) of the referring instances, or with code 8 as the first
   of them. */
void* sdaiGetAttr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, void* value);
void* sdaiGetAttrBN(SdaiInstance instance, const char* attributeName, SdaiInteger type, void* value);
void sdaiPutAttr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, ...);
void sdaiPutAttrBN(SdaiInstance instance, const char* attributeName, SdaiInteger type, ...);
void sdaiUnsetAttr(SdaiInstance instance, SdaiAttr attribute);
SdaiInteger sdaiTestAttr(SdaiInstance instance, SdaiAttr attribute); /* sdaiTRUE when it holds a value */
SdaiInteger sdaiTestAttrBN(SdaiInstance instance, const char* attributeName);

/* ---- Aggregates and iterators ------------------------------------------------------------------------ */
SdaiAggr sdaiCreateAggr(SdaiInstance instance, SdaiAttr attribute); /* new, empty, replacing the old value */
SdaiAggr sdaiCreateAggrBN(SdaiInstance instance, const char* attributeName);
/* An aggregate of no instance. kind: enum SdaiAggrKind; elementType: the members' type code (or 21 for
   any); elementTypeId: their defined type, 0 for none. */
SdaiAggr edmiCreateScratchAggr(SdaiInteger kind, SdaiInteger unused1, SdaiInteger unused2,
                               SdaiInteger elementType, SdaiId elementTypeId);
/* Appends `count` members of `source` from `sourceIndex` (0-based) to the end of `target` (0 for all from
   the index). targetIndex must be 0. */
EdmiError edmiCopyAggr(SdaiAggr source, SdaiInteger sourceIndex, SdaiAggr target, SdaiInteger targetIndex,
                       SdaiInteger count);
/* Deletes a scratch aggregate, or empties and unsets an instance's aggregate attribute value. */
EdmiError edmiDeleteAggr(SdaiAggr aggregate);
/* Makes room for `count` more members (and a set's look-up of them), so that adding them one by one moves no
   members; the aggregate's members and every answer stay as they would be without it. */
EdmiError edmiReserveAggr(SdaiAggr aggregate, SdaiInteger count);
SdaiInteger sdaiGetMemberCount(SdaiAggr aggregate);
void sdaiAppend(SdaiAggr aggregate, SdaiInteger type, ...);
/* Lists append; sets keep each member once (adding a member already there changes nothing). */
void sdaiAdd(SdaiAggr aggregate, SdaiInteger type, ...);
/* Index from 0. A string member (codes 4 to 6) is copied into `value` as a char buffer of
   EDMI_STRING_BUFFER_SIZE bytes (cut to fit, always terminated); other codes as in the conventions. */
void* sdaiGetAggrByIndex(SdaiAggr aggregate, SdaiInteger index, SdaiInteger type, void* value);
void sdaiPutAggrByIndex(SdaiAggr aggregate, SdaiInteger index, SdaiInteger type, ...);

/* Whole aggregates of an attribute, written or read in one call. No aggregate id is handed out, so the data
   manager keeps nothing for the aggregate beyond its members (an id handed out is kept while its model is
   open). `type` gives the members' form in the caller's array: SdaiInteger for codes 0, 2, 3; double for 1
   and 18; const char* for 4, 5, 6 (written only); SdaiInstance for 8.
   edmiPutAttrAggr gives the attribute a new aggregate of its declared kind holding the `count` values in order
   (a set keeps each once), each checked as a member appended through an id is; `values` may be null when
   `count` is 0. edmiPutAttrAggrCopy does the same with the members of `source` (any aggregate id; nested
   aggregates are copied whole). On an error nothing changes: 12 for a missing instance, attribute, values or
   source, or a value naming no instance of the model; 14 for a type code of none of the forms above, an
   attribute that holds no aggregate or a value its members may not take; 26 for an unset member of `source`.
   edmiGetAttrAggr writes the member count of the attribute's aggregate to `count` and its first `capacity`
   members (as many as there are) to `values`; an inverse attribute reads as with sdaiGetAttr. 26 when the
   attribute or a member read is unset, 14 when it holds no aggregate or a member read is not of `type` (a
   nested aggregate among them), 12 for a missing instance, attribute or count, or values missing for a
   capacity; `count` is 0 after an error. */
EdmiError edmiPutAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, SdaiInteger count,
                          const void* values);
EdmiError edmiPutAttrAggrCopy(SdaiInstance instance, SdaiAttr attribute, SdaiAggr source);
EdmiError edmiGetAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, SdaiInteger capacity,
                          void* values, SdaiInteger* count);
/* Appends copies of all members of the attribute's aggregate to the end of `target`, as edmiCopyAggr does
   from that aggregate's id, without handing one out (an inverse attribute reads as with sdaiGetAttr). 12 for a
   missing instance, attribute or target, 26 when the attribute is unset, 14 when it holds no aggregate; a
   refused member (14, 26) leaves `target` as it was. */
EdmiError edmiCopyAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiAggr target);

/* An iterator starts before the first member. sdaiNext and sdaiPrevious answer sdaiTRUE when they moved onto
   a member, sdaiFALSE when they moved past the end (after the last, or before the first). */
SdaiIterator sdaiCreateIterator(SdaiAggr aggregate);
EdmiError sdaiDeleteIterator(SdaiIterator iterator);
void sdaiBeginning(SdaiIterator iterator);
void sdaiEnd(SdaiIterator iterator); /* after the last member */
SdaiInteger sdaiNext(SdaiIterator iterator);
SdaiInteger sdaiPrevious(SdaiIterator iterator);
/* Removes the current member; the iterator then stands between its neighbours (sdaiNext reaches the
   following member, sdaiPrevious the preceding one). */
void sdaiDelete(SdaiIterator iterator);
void* sdaiGetAggrByIterator(SdaiIterator iterator, SdaiInteger type, void* value); /* texts as char** */
void sdaiPutAggrByIterator(SdaiIterator iterator, SdaiInteger type, ...);

#ifdef __cplusplus
}
#endif
