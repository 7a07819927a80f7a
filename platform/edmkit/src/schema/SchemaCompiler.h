// Turns parsed EXPRESS schemas into the dictionary of Schema.h: resolves names, inheritance, STEP attribute
// order, redeclarations, inverse attributes, selects and enumerations, and hands out ids.
#pragma once

#include "schema/Schema.h"

#include "express/Ast.h"

#include <memory>

namespace edmkit {

class SchemaCompiler {
public:
    // Compiles one parsed schema; on failure answers null and fills `error` (line and column of the
    // offending declaration). Ids are allocated only for a schema that compiled.
    static std::unique_ptr<SchemaDef> Compile(const express::Schema& ast, std::string source, CompileError& error);
};

} // namespace edmkit
