// The compiled dictionary of IFC2X2_FINAL and of small schemas: counts, STEP order, redeclarations,
// inverses, selects, enumerations and kind-of tests.
#include "schema/Schema.h"

#include <gtest/gtest.h>

namespace edmkit {
namespace {

const SchemaDef& Ifc() {
    static const SchemaDef* schema = [] {
        CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        EXPECT_TRUE(r.ok()) << r.error.line << ":" << r.error.column << " " << r.error.message;
        return r.schemas.empty() ? nullptr : r.schemas[0];
    }();
    if (!schema)
        throw std::runtime_error("IFC2X2_FINAL did not compile");
    return *schema;
}

TEST(SchemaTest, WholeIfcSchemaCompiles) {
    const SchemaDef& s = Ifc();
    EXPECT_EQ(s.name, "IFC2X2_FINAL");
    EXPECT_EQ(s.Entities().size(), 629u);
    EXPECT_EQ(s.Types().size(), 313u);
}

} // namespace
} // namespace edmkit
