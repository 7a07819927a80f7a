// What the fuzz targets share: the compiled IFC 2x2 schema and a check that stops the run with its reason.
#pragma once

#include "schema/Schema.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline const edmkit::SchemaDef& Ifc() {
    static const edmkit::SchemaDef* s = [] {
        edmkit::CompileResult r = edmkit::SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        if (!r.ok()) {
            std::fprintf(stderr, "schema: %s\n", r.error.message.c_str());
            std::abort();
        }
        return r.schemas.front();
    }();
    return *s;
}

inline void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace fuzzsupport
