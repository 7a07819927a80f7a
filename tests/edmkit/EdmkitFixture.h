// A small schema covering every kind of value, a database in a fresh temporary folder, and an error
// handler that records codes (or throws, as the add-on's does).
#pragma once

#include "edmkit/sdai.h"
#include "schema/Schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace edmkit_test {

// Holder has one optional attribute for each kind of value, so a test can set one and leave the
// rest unset. AmountSelect mixes string, real, integer and list members, while ItemSelect offers
// only entities. Mark and Marking are not subtypes of Root, so they have neither Name nor the
// Relations inverse.
inline const char* kTestSchema = R"(SCHEMA TEST_MODEL;
TYPE Label = STRING; END_TYPE;
TYPE Length = REAL; END_TYPE;
TYPE CountMeasure = INTEGER; END_TYPE;
TYPE ColourEnum = ENUMERATION OF (RED, GREEN, BLUE); END_TYPE;
TYPE CompoundAngle = LIST [3:4] OF INTEGER; END_TYPE;
TYPE AmountSelect = SELECT (Label, Length, CountMeasure, CompoundAngle); END_TYPE;
TYPE ItemSelect = SELECT (Point, Line); END_TYPE;

ENTITY Root ABSTRACT SUPERTYPE OF (ONEOF(Point, Line, Holder, Relation, Chain));
  Name : OPTIONAL Label;
INVERSE
  Relations : SET [0:?] OF Relation FOR Related;
END_ENTITY;

ENTITY Point SUBTYPE OF (Root);
  Coordinates : LIST [1:3] OF Length;
INVERSE
  UsedBy : SET [0:?] OF Line FOR Ends;
END_ENTITY;

ENTITY Line SUBTYPE OF (Root);
  Ends : LIST [2:2] OF Point;
END_ENTITY;

ENTITY Holder SUBTYPE OF (Root);
  Count : OPTIONAL INTEGER;
  Ratio : OPTIONAL REAL;
  Flag : OPTIONAL BOOLEAN;
  Maybe : OPTIONAL LOGICAL;
  Text : OPTIONAL STRING;
  Blob : OPTIONAL BINARY;
  Colour : OPTIONAL ColourEnum;
  Target : OPTIONAL Root;
  Items : OPTIONAL SET [0:?] OF Root;
  Amount : OPTIONAL AmountSelect;
  Item : OPTIONAL ItemSelect;
  Nested : OPTIONAL LIST [0:?] OF LIST [0:?] OF INTEGER;
END_ENTITY;

ENTITY Relation SUBTYPE OF (Root);
  Relating : Root;
  Related : SET [1:?] OF Root;
END_ENTITY;

ENTITY Chain SUBTYPE OF (Root);
  Links : LIST [0:?] OF Point;
END_ENTITY;

ENTITY Mark;
  Text : OPTIONAL Label;
END_ENTITY;

ENTITY Marking;
  Marks : LIST [0:?] OF Mark;
  About : OPTIONAL Root;
END_ENTITY;

END_SCHEMA;
)";

// Codes the handler saw, in order.
inline std::vector<EdmiError>& SeenCodes() {
    // A static inside an inline function is a single object for the whole program, so the handler
    // and the tests share it, and codes outlive a test until SetUp clears them.
    static std::vector<EdmiError> codes;
    return codes;
}
inline void RecordingHandler(EdmiError code) { SeenCodes().push_back(code); }

struct ToolkitError {
    EdmiError code;
};
// Adds nothing to SeenCodes, so LastSeen does not report codes thrown this way.
inline void ThrowingHandler(EdmiError code) { throw ToolkitError{code}; }

// A database "db" with repository "Rep" and an open read-write model "M" of the test schema.
class EdmkitTest : public ::testing::Test {
protected:
    // The steps depend on each other: the repository needs an open database, and the model needs
    // the repository. A failed ASSERT leaves SetUp early; GoogleTest then skips the test body but
    // still runs TearDown.
    void SetUp() override {
        // Compiled once per process; later tests reuse the same definition pointers, which must
        // therefore stay valid between tests.
        static const std::vector<const edmkit::SchemaDef*> compiled =
            edmkit::SchemaRegistry::Instance().CompileText(kTestSchema).schemas;
        ASSERT_EQ(compiled.size(), 1u);
        schema = compiled[0];
        sdaiSetErrorHandler(RecordingHandler);
        SeenCodes().clear();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id keep parallel test processes out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("edmkit_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left. The folder is not
        // recreated here, so edmiCreateDatabase starts from a path whose parent does not exist.
        std::filesystem::remove_all(folder);
        path = (folder / "db").string();
        ASSERT_EQ(edmiCreateDatabase(path.c_str(), "db", "secret"), 0);
        ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0);
        ASSERT_EQ(edmiCreateRepository("Rep", &repo), 0);
        // The schema name must match the SCHEMA header in kTestSchema.
        model = sdaiCreateModelBN(repo, "M", "TEST_MODEL");
        ASSERT_NE(model, 0u);
        ASSERT_EQ(sdaiOpenModel(model, sdaiRW), model);
    }
    void TearDown() override {
        // A test may have left ThrowingHandler installed; an exception from the close would skip
        // the folder removal below.
        sdaiSetErrorHandler(RecordingHandler);
        edmiCloseDatabase("secret");
        std::filesystem::remove_all(folder);
    }

    // The lookup result is dereferenced at once, so the name must be declared in kTestSchema.
    SdaiEntity Entity(const char* name) { return schema->FindEntity(name)->id; }
    SdaiAttr Attr(const char* entity, const char* attr) { return schema->FindEntity(entity)->FindAttribute(attr)->id; }
    SdaiInstance New(const char* entity) { return sdaiCreateInstance(model, Entity(entity)); }
    SdaiId TypeId(const char* name) { return schema->FindType(name)->id; }
    // Returns 0 when nothing was recorded.
    EdmiError LastSeen() { return SeenCodes().empty() ? 0 : SeenCodes().back(); }

    const edmkit::SchemaDef* schema = nullptr;
    std::filesystem::path folder;
    std::string path;
    SdaiRepository repo = 0;
    SdaiModel model = 0;
};

} // namespace edmkit_test
