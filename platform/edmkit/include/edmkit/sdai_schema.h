/* The data manager's C API for schemas: compiling EXPRESS files and looking up the dictionary (schemas,
   entity, attribute and defined-type definitions).

   Dictionary ids are handed out when a schema is compiled and stay valid until the process ends; compiling
   the same text again (for instance when a database that holds it is opened again) answers the same ids.
   While a database is open, schemas are looked up among those compiled into it (the STEP header schema
   "header_section_schema" and the system schema "EXPRESS_DATA_MANAGER" are always there); with no database
   open, among all schemas the process has compiled. Failures are reported as the other calls report them
   (sdaiErrorQuery, the installed error handler). Not thread-safe. */
#pragma once

#include "edmkit/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Compiles every schema of an EXPRESS file and stores it in the open database (with none open, in the
   process only). `diagnosticsFile`, when not NULL or empty, receives one line per error ("line:column:
   message"); `reserved` is not used. `options` is accepted and not interpreted. errorCount and warningCount
   (either may be NULL) receive the counts. 24 when the text does not compile, 20 when the file cannot be
   read, 12 for a NULL path. A schema that fails leaves the database as it was. */
EdmiError edmiCompileFile(const char* path, const char* diagnosticsFile, const char* reserved,
                          SdaiInteger options, SdaiInteger* errorCount, SdaiInteger* warningCount);

/* The id of a schema by name (without regard to case). 4 when there is none. */
EdmiError edmiGetSchema(const char* schemaName, SdaiSchema* schema);

/* The entity definition of `entityName` in schema `schemaName`; 4 when the schema or the entity is
   missing, 12 for NULL arguments. `*entity` is 0 after a failure. */
EdmiError edmiGetEntityInSchemaBN(const char* schemaName, const char* entityName, SdaiEntity* entity);

/* The attribute definition of `attributeName` as seen from `entity`: the entity's own attributes first
   (so a redeclaration wins), then those it inherits. 0 after an error (4: no such attribute, 12: no such
   entity). */
SdaiAttr sdaiGetAttrDefinition(SdaiEntity entity, const char* attributeName);

/* The defined type (also enumeration and select types) `typeName` of schema `schemaName`; 0 after an
   error (4). */
SdaiDefinedType edmiGetDefinedTypeBN(const char* schemaName, const char* typeName);

#ifdef __cplusplus
}
#endif
