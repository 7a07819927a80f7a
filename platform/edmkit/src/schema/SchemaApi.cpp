// The C calls of schema compilation and dictionary lookup: argument checks and conversions over
// SchemaRegistry and DatabaseSchemas.
#include "edmkit/sdai_schema.h"

#include "core/Errors.h"
#include "schema/DatabaseSchemas.h"
#include "schema/Schema.h"

#include <fstream>

using namespace edmkit;

namespace {

// Each C call here logs itself, checks its arguments, does its work through the registry or the
// open database, and ends in Fail or ClearError. Lookups by schema name go through
// DatabaseSchemas, so their answer depends on which database is open, while the attribute lookup
// starts from an entity id. This helper serves a failed compilation: it replaces the file's
// content with one line such as "12:5: message", and does nothing for a null or empty file name.
void WriteDiagnostics(const char* file, const CompileError& error) {
    if (!file || !*file)
        return;
    std::ofstream out(file, std::ios::trunc);
    out << error.line << ":" << error.column << ": " << error.message << "\n";
}

} // namespace

extern "C" {

EdmiError edmiCompileFile(const char* path, const char* diagnosticsFile, const char* reserved, SdaiInteger options,
                          SdaiInteger* errorCount, SdaiInteger* warningCount) {
    LogCall("edmiCompileFile");
    // Both counts are optional. Compilation stops at the first error, so errorCount ends as 0 or
    // 1.
    if (errorCount)
        *errorCount = 0;
    if (warningCount)
        *warningCount = 0;
    if (!path || !*path)
        return Fail(edmiE_BAD_PARAMETER);
    CompileResult r = SchemaRegistry::Instance().CompileFile(path);
    if (!r.ok()) {
        if (errorCount)
            *errorCount = 1;
        WriteDiagnostics(diagnosticsFile, r.error);
        return Fail(r.error.line == 0 ? edmiE_IO : edmiE_SCHEMA);
    }
    DatabaseSchemas& db = DatabaseSchemas::Instance();
    if (db.IsOpen()) {
        // If storing fails, the schemas stay registered in the process and errorCount stays 0,
        // because the text itself did compile.
        if (EdmiError e = db.Add(r.schemas))
            return Fail(e);
    }
    ClearError();
    return edmiOK;
}

EdmiError edmiGetSchema(const char* schemaName, SdaiSchema* schema) {
    LogCall("edmiGetSchema");
    if (schema)
        *schema = 0;
    if (!schemaName || !schema)
        return Fail(edmiE_BAD_PARAMETER);
    const SchemaDef* s = DatabaseSchemas::Instance().Find(schemaName);
    if (!s)
        return Fail(edmiE_NOT_FOUND);
    *schema = s->id;
    ClearError();
    return edmiOK;
}

EdmiError edmiGetEntityInSchemaBN(const char* schemaName, const char* entityName, SdaiEntity* entity) {
    LogCall("edmiGetEntityInSchemaBN");
    if (entity)
        *entity = 0;
    if (!schemaName || !entityName || !entity)
        return Fail(edmiE_BAD_PARAMETER);
    const SchemaDef* s = DatabaseSchemas::Instance().Find(schemaName);
    // An unknown schema and an unknown entity in a known schema give the same error.
    const EntityDef* e = s ? s->FindEntity(entityName) : nullptr;
    if (!e)
        return Fail(edmiE_NOT_FOUND);
    *entity = e->id;
    ClearError();
    return edmiOK;
}

SdaiAttr sdaiGetAttrDefinition(SdaiEntity entity, const char* attributeName) {
    LogCall("sdaiGetAttrDefinition");
    const EntityDef* e = EntityById(entity);
    // An id of another kind yields a null entity and counts as a bad parameter; an unknown
    // attribute name is reported as not found instead.
    if (!e || !attributeName) {
        Fail(edmiE_BAD_PARAMETER);
        return 0;
    }
    const AttributeDef* a = e->FindAttribute(attributeName);
    if (!a) {
        Fail(edmiE_NOT_FOUND);
        return 0;
    }
    ClearError();
    return a->id;
}

// Returns the id directly, with 0 for failure; only the code given to Fail separates a null
// argument from an unknown name.
SdaiDefinedType edmiGetDefinedTypeBN(const char* schemaName, const char* typeName) {
    LogCall("edmiGetDefinedTypeBN");
    if (!schemaName || !typeName) {
        Fail(edmiE_BAD_PARAMETER);
        return 0;
    }
    const SchemaDef* s = DatabaseSchemas::Instance().Find(schemaName);
    const DefinedTypeDef* t = s ? s->FindType(typeName) : nullptr;
    if (!t) {
        Fail(edmiE_NOT_FOUND);
        return 0;
    }
    ClearError();
    return t->id;
}

} // extern "C"
