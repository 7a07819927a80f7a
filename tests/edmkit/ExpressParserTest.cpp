// The EXPRESS lexer and parser: the whole IFC2X2_FINAL schema, a table of constructs, and syntax errors
// with their line and column.
#include "express/Lexer.h"
#include "express/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace express {
namespace {

using Strings = std::vector<std::string>;

// Parses one schema that is expected to be good.
Schema ParseOne(const std::string& body) {
    ParseResult r = Parse("SCHEMA t;\n" + body + "\nEND_SCHEMA;\n");
    // Reports the position but carries on, because the ASSERT macros return void and cannot be
    // used in a function that returns a Schema. The throw below ends the test instead, before an
    // absent element is touched.
    EXPECT_TRUE(r.ok()) << r.errorPos.line << ":" << r.errorPos.column << " " << r.error;
    if (r.schemas.size() != 1)
        throw std::runtime_error("no schema");
    // An element of a local is not moved implicitly, so without std::move the whole schema would
    // be copied.
    return std::move(r.schemas[0]);
}

TEST(ExpressParserTest, ParsesTheWholeIfcSchema) {
    ParseResult r = ParseFile(IFC2X2_SCHEMA_EXP);
    ASSERT_TRUE(r.ok()) << r.errorPos.line << ":" << r.errorPos.column << " " << r.error;
    // Must be fatal, since the reference below binds to the first element.
    ASSERT_EQ(r.schemas.size(), 1u);
    const Schema& s = r.schemas[0];
    EXPECT_EQ(s.name, "IFC2X2_FINAL");
    EXPECT_EQ(s.entities.size(), 629u);
    EXPECT_EQ(s.types.size(), 313u);
    EXPECT_EQ(s.algorithms.size(), 40u);
    // The first and last names check that declarations keep their source order, which the counts
    // alone would not show.
    EXPECT_EQ(s.entities.front().name, "Ifc2DCompositeCurve");
    EXPECT_EQ(s.types.front().name, "IfcAbsorbedDoseMeasure");
    EXPECT_EQ(s.types.front().pos.line, 28u);
    const Algorithm& last = s.algorithms.back();
    EXPECT_EQ(last.kind, Algorithm::Kind::Rule);
    EXPECT_EQ(last.name, "IfcSingleProjectInstance");
    // The stored text runs from the keyword to the closing semicolon: 29 is the length of the
    // expected header, 9 that of END_RULE;.
    EXPECT_EQ(last.text.substr(0, 29), "RULE IfcSingleProjectInstance");
    EXPECT_EQ(last.text.substr(last.text.size() - 9), "END_RULE;");
}

TEST(ExpressParserTest, EntityWithEverySection) {
    Schema s = ParseOne(R"(
ENTITY IfcThing
 ABSTRACT SUPERTYPE OF (ONEOF (IfcA, IfcB) ANDOR IfcC)
 SUBTYPE OF (IfcRoot, IfcOther);
  Name, Label : OPTIONAL IfcLabel;
  Points : LIST [2:?] OF UNIQUE IfcCartesianPoint;
  Matrix : ARRAY [1:3] OF OPTIONAL ARRAY [1:3] OF REAL;
  Flags : SET [0:4] OF BAG OF LOGICAL;
  SELF\IfcRoot.Owner : IfcOwner;
 DERIVE
  Dim : IfcDimensionCount := Points[1].Dim;
  SELF\IfcRoot.Description : IfcText := 'a;b' + (* remark; *) 'c';
 INVERSE
  UsedBy : SET [0:?] OF IfcRel FOR RelatedThings;
  Single : IfcRel2 FOR IfcRel2.Thing;
 UNIQUE
  UR1 : Name;
  UR2 : Name, Label;
 WHERE
  WR1 : SIZEOF(QUERY(p <* Points | NOT(EXISTS(p)))) = 0;
  EXISTS(Name) OR (Label <> 'x');
END_ENTITY;)");
    ASSERT_EQ(s.entities.size(), 1u);
    const Entity& e = s.entities[0];
    EXPECT_TRUE(e.isAbstract);
    // The parentheses around the whole expression are dropped, while those belonging to ONEOF
    // stay.
    EXPECT_EQ(e.supertypeExpression, "ONEOF (IfcA, IfcB) ANDOR IfcC");
    EXPECT_EQ(e.subtypeOf, (Strings{"IfcRoot", "IfcOther"}));
    // "Name, Label" declares two attributes sharing one type and one OPTIONAL, so five
    // declarations give six entries.
    ASSERT_EQ(e.explicitAttributes.size(), 6u);
    EXPECT_EQ(e.explicitAttributes[0].name, "Name");
    EXPECT_EQ(e.explicitAttributes[1].name, "Label");
    EXPECT_TRUE(e.explicitAttributes[1].optional);
    EXPECT_EQ(e.explicitAttributes[1].type.name, "IfcLabel");

    const TypeRef& points = e.explicitAttributes[2].type;
    EXPECT_EQ(points.kind, TypeKind::Aggregate);
    EXPECT_EQ(points.aggregate, AggregateKind::List);
    EXPECT_EQ(points.lower.value, 2);
    // A "?" bound sets a flag instead of a number, so unbounded must be checked before value is
    // used.
    EXPECT_TRUE(points.upper.unbounded);
    EXPECT_TRUE(points.unique);
    EXPECT_EQ(points.element->name, "IfcCartesianPoint");

    const TypeRef& matrix = e.explicitAttributes[3].type;
    EXPECT_EQ(matrix.aggregate, AggregateKind::Array);
    // OPTIONAL after OF belongs to the array's members, and is held apart from the optional flag
    // of the attribute itself.
    EXPECT_TRUE(matrix.optionalMembers);
    EXPECT_EQ(matrix.element->aggregate, AggregateKind::Array);
    EXPECT_EQ(matrix.element->upper.value, 3);
    EXPECT_EQ(matrix.element->element->kind, TypeKind::Real);

    const TypeRef& flags = e.explicitAttributes[4].type;
    EXPECT_EQ(flags.aggregate, AggregateKind::Set);
    EXPECT_EQ(flags.upper.value, 4);
    EXPECT_EQ(flags.element->aggregate, AggregateKind::Bag);
    // The inner BAG has no brackets, which is recorded as such and not filled in with bounds.
    EXPECT_FALSE(flags.element->hasBounds);
    EXPECT_EQ(flags.element->element->kind, TypeKind::Logical);

    // SELF\IfcRoot.Owner is split in two: the supertype goes to redeclaredEntity, and name holds
    // only the last part.
    EXPECT_EQ(e.explicitAttributes[5].redeclaredEntity, "IfcRoot");
    EXPECT_EQ(e.explicitAttributes[5].name, "Owner");

    ASSERT_EQ(e.derivedAttributes.size(), 2u);
    EXPECT_EQ(e.derivedAttributes[0].expression, "Points[1].Dim");
    EXPECT_EQ(e.derivedAttributes[1].redeclaredEntity, "IfcRoot");
    EXPECT_EQ(e.derivedAttributes[1].name, "Description");
    // Neither the semicolon in the string nor the one in the remark may end the expression.
    EXPECT_EQ(e.derivedAttributes[1].expression, "'a;b' + (* remark; *) 'c'"); // the text as written

    ASSERT_EQ(e.inverseAttributes.size(), 2u);
    EXPECT_EQ(e.inverseAttributes[0].type.aggregate, AggregateKind::Set);
    EXPECT_EQ(e.inverseAttributes[0].type.element->name, "IfcRel");
    EXPECT_EQ(e.inverseAttributes[0].inverseAttribute, "RelatedThings");
    // Without SET or BAG the type is the entity itself, with no aggregate around it.
    EXPECT_EQ(e.inverseAttributes[1].type.kind, TypeKind::Named);
    // The qualifier before the dot in "FOR IfcRel2.Thing" is stored separately from the attribute
    // name.
    EXPECT_EQ(e.inverseAttributes[1].inverseEntity, "IfcRel2");
    EXPECT_EQ(e.inverseAttributes[1].inverseAttribute, "Thing");

    ASSERT_EQ(e.uniqueRules.size(), 2u);
    EXPECT_EQ(e.uniqueRules[1].label, "UR2");
    EXPECT_EQ(e.uniqueRules[1].text, "Name, Label");
    ASSERT_EQ(e.whereRules.size(), 2u);
    EXPECT_EQ(e.whereRules[0].label, "WR1");
    EXPECT_EQ(e.whereRules[0].text, "SIZEOF(QUERY(p <* Points | NOT(EXISTS(p)))) = 0");
    // EXISTS is followed by a parenthesis, not a colon, so it starts the expression and is not
    // taken as a label.
    EXPECT_EQ(e.whereRules[1].label, "");
    EXPECT_EQ(e.whereRules[1].pos.line, 22u);
}

TEST(ExpressParserTest, TypeDeclarations) {
    // Each row parses as a schema of its own. The row "a = b" passes although b is declared
    // nowhere, so the parser records names without resolving them.
    struct Case {
        const char* text;
        TypeKind kind;
        // Filled for ENUMERATION and SELECT, with the spelling kept; the other kinds must leave it
        // empty.
        Strings items;
        // -1 means that no width was written.
        int32_t width;
        bool fixed;
    } cases[] = {
        {"TYPE a = INTEGER; END_TYPE;", TypeKind::Integer, {}, -1, false},
        {"TYPE a = REAL(6); END_TYPE;", TypeKind::Real, {}, 6, false},
        {"TYPE a = NUMBER; END_TYPE;", TypeKind::Number, {}, -1, false},
        {"TYPE a = boolean; END_TYPE;", TypeKind::Boolean, {}, -1, false}, // keywords ignore case
        {"TYPE a = LOGICAL; END_TYPE;", TypeKind::Logical, {}, -1, false},
        {"TYPE a = STRING(22) FIXED; END_TYPE;", TypeKind::String, {}, 22, true},
        {"TYPE a = STRING; END_TYPE;", TypeKind::String, {}, -1, false},
        {"TYPE a = BINARY(32); END_TYPE;", TypeKind::Binary, {}, 32, false},
        {"TYPE a = b; END_TYPE;", TypeKind::Named, {}, -1, false},
        {"TYPE a = ENUMERATION OF (x, Y_2, z); END_TYPE;", TypeKind::Enumeration, {"x", "Y_2", "z"}, -1, false},
        {"TYPE a = SELECT (p, q); END_TYPE;", TypeKind::Select, {"p", "q"}, -1, false},
        {"TYPE a = LIST [3:3] OF INTEGER; END_TYPE;", TypeKind::Aggregate, {}, -1, false},
        {"TYPE a = REAL;\nWHERE\n WR1 : SELF > 0;\nEND_TYPE;", TypeKind::Real, {}, -1, false},
    };
    for (const Case& c : cases) {
        Schema s = ParseOne(c.text);
        ASSERT_EQ(s.types.size(), 1u) << c.text;
        const TypeRef& t = s.types[0].underlying;
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.items, c.items) << c.text;
        EXPECT_EQ(t.width, c.width) << c.text;
        EXPECT_EQ(t.fixed, c.fixed) << c.text;
    }
    // A second rule shows that the semicolon ends one rule and that the next label is not
    // swallowed into its text.
    Schema w = ParseOne("TYPE a = REAL;\nWHERE\n WR1 : SELF > 0;\n WR2 : SELF < 10;\nEND_TYPE;");
    ASSERT_EQ(w.types[0].whereRules.size(), 2u);
    EXPECT_EQ(w.types[0].whereRules[1].text, "SELF < 10");
}

TEST(ExpressParserTest, AlgorithmsAndOtherBlocksAreKeptAsText) {
    Schema s = ParseOne(R"(
CONSTANT
  dummy_gri : IfcGeometricRepresentationItem := IfcGeometricRepresentationItem();
END_CONSTANT;
FUNCTION outer (a : LIST [0:?] OF GENERIC : T) : ARRAY OF GENERIC : T;
  FUNCTION inner (x : INTEGER) : INTEGER;
    RETURN (x + 1);
  END_FUNCTION;
  LOCAL s : STRING := 'END_FUNCTION;'; END_LOCAL;
  -- a tail remark with END_FUNCTION;
  RETURN (a);
END_FUNCTION;
PROCEDURE p (VAR x : INTEGER);
  x := 1;
END_PROCEDURE;
RULE r FOR (e);
WHERE
  WR1 : SIZEOF(e) <= 1;
END_RULE;
ENTITY e; END_ENTITY;)");
    // The constant block counts as one entry, and inner stays within the text of outer, so the
    // result is four and not five.
    ASSERT_EQ(s.algorithms.size(), 4u);
    EXPECT_EQ(s.algorithms[0].kind, Algorithm::Kind::Constant);
    EXPECT_EQ(s.algorithms[1].kind, Algorithm::Kind::Function);
    EXPECT_EQ(s.algorithms[1].name, "outer");
    // Checks that outer ends at its own END_FUNCTION, and not at the one closing inner, the one in
    // the string or the one in the tail remark.
    EXPECT_NE(s.algorithms[1].text.find("RETURN (a);\nEND_FUNCTION;"), std::string::npos);
    EXPECT_EQ(s.algorithms[2].kind, Algorithm::Kind::Procedure);
    EXPECT_EQ(s.algorithms[3].kind, Algorithm::Kind::Rule);
    EXPECT_EQ(s.algorithms[3].name, "r");
    // Finding the entity shows that parsing resumed at the right place after the skipped blocks.
    EXPECT_EQ(s.entities.size(), 1u);
}

TEST(ExpressParserTest, RemarksNestAndSeveralSchemasParse) {
    // If the inner "*)" closed the whole remark, "still outer" would be read as code and the parse
    // would fail.
    ParseResult r = Parse("(* outer (* inner *) still outer *)\nSCHEMA a 'v1'; -- tail\nEND_SCHEMA;\n"
                          "SCHEMA b; ENTITY x; END_ENTITY; END_SCHEMA;");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.schemas.size(), 2u);
    // The version is stored without its quotes.
    EXPECT_EQ(r.schemas[0].version, "v1");
    EXPECT_EQ(r.schemas[1].entities.size(), 1u);
    EXPECT_EQ(r.schemas[1].pos.line, 4u);
}

TEST(ExpressParserTest, SyntaxErrorsCarryLineAndColumn) {
    struct Case {
        const char* what;
        const char* text;
        uint32_t line;
        uint32_t column;
    } cases[] = {
        {"empty text", "", 1, 1},
        {"no schema", "ENTITY a; END_ENTITY;", 1, 1},
        {"missing semicolon after entity name", "SCHEMA s;\nENTITY a\n  b : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;", 3, 3},
        {"missing END_SCHEMA", "SCHEMA s;\nENTITY a;\nEND_ENTITY;\n", 4, 1},
        {"missing END_ENTITY", "SCHEMA s;\nENTITY a;\n b : INTEGER;\nEND_SCHEMA;", 4, 1},
        {"attribute without type", "SCHEMA s;\nENTITY a;\n  b : ;\nEND_ENTITY;\nEND_SCHEMA;", 3, 7},
        {"ARRAY without bounds", "SCHEMA s;\nTYPE t = ARRAY OF REAL;\nEND_TYPE;\nEND_SCHEMA;", 2, 16},
        {"upper bound below lower", "SCHEMA s;\nTYPE t = LIST [3:1] OF REAL;\nEND_TYPE;\nEND_SCHEMA;", 2, 18},
        {"unbalanced WHERE", "SCHEMA s;\nENTITY a;\nWHERE\n  WR1 : (x > 1;\nEND_ENTITY;\nEND_SCHEMA;", 4, 15},
        {"derive without :=", "SCHEMA s;\nENTITY a;\nDERIVE\n  d : REAL;\nEND_ENTITY;\nEND_SCHEMA;", 4, 11},
        {"inverse without FOR", "SCHEMA s;\nENTITY a;\nINVERSE\n  i : SET OF b;\nEND_ENTITY;\nEND_SCHEMA;", 4, 15},
        {"unterminated remark", "SCHEMA s;\n(* open (* nested *)\nEND_SCHEMA;", 2, 1},
        {"unterminated string", "SCHEMA s;\nTYPE t = REAL;\nWHERE\n  WR1 : 'abc;\nEND_TYPE;", 4, 9},
        {"stray character", "SCHEMA s;\nENTITY a;\n  b # INTEGER;\nEND_ENTITY;\nEND_SCHEMA;", 3, 5},
        {"byte outside ASCII", "SCHEMA s;\nENTITY \xC3\xA9;\nEND_ENTITY;\nEND_SCHEMA;", 2, 8},
        {"unterminated function", "SCHEMA s;\nFUNCTION f : INTEGER;\n  RETURN (1);\nEND_SCHEMA;", 4, 1},
        {"enumeration without OF", "SCHEMA s;\nTYPE t = ENUMERATION (a, b);\nEND_TYPE;\nEND_SCHEMA;", 2, 22},
        {"width too large", "SCHEMA s;\nTYPE t = STRING(99999999999);\nEND_TYPE;\nEND_SCHEMA;", 2, 17},
    };
    for (const Case& c : cases) {
        ParseResult r = Parse(c.text);
        EXPECT_FALSE(r.ok()) << c.what;
        // A failed parse returns no schemas, not even a partly read one.
        EXPECT_TRUE(r.schemas.empty()) << c.what;
        EXPECT_EQ(r.errorPos.line, c.line) << c.what << ": " << r.error;
        EXPECT_EQ(r.errorPos.column, c.column) << c.what << ": " << r.error;
    }
    ParseResult missing = ParseFile("/nonexistent/file.exp");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.errorPos.line, 0u);
}

TEST(ExpressParserTest, DeepNestingIsRefusedNotRecursedInto) {
    // One level of parser recursion for each LIST would exhaust the stack at this depth, so the
    // parser has to stop at a limit and report it.
    std::string deep = "SCHEMA s;\nTYPE t = ";
    for (int i = 0; i < 100000; ++i)
        deep += "LIST OF ";
    deep += "REAL;\nEND_TYPE;\nEND_SCHEMA;";
    ParseResult r = Parse(deep);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("nested too deeply"), std::string::npos) << r.error;

    // These parentheses are never closed, so an imbalance error would also be possible; the
    // message check requires the depth limit to trigger first.
    std::string parens = "SCHEMA s;\nTYPE t = REAL;\nWHERE\n WR1 : " + std::string(100000, '(') + ";\nEND_TYPE;\nEND_SCHEMA;";
    r = Parse(parens);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("nested too deeply"), std::string::npos) << r.error;

    // Opens and closes are equal in number, so this is valid input, and the nesting limit must not
    // apply to remarks.
    std::string remarks = "SCHEMA s;\n";
    for (int i = 0; i < 100000; ++i)
        remarks += "(*";
    for (int i = 0; i < 100000; ++i)
        remarks += "*)";
    remarks += "\nEND_SCHEMA;";
    EXPECT_TRUE(Parse(remarks).ok()); // remarks nest without recursion
}

TEST(ExpressParserTest, LexerTokens) {
    // Operators must be matched at their longest: ":=:" is one token, not ":=" followed by ":",
    // and "<*" is not "<" and "*".
    Lexer lex("a_1 := :=: :<>: <* <= <> ** || 12 3.5 1.0E-3 'it''s' \"0041\" %0101 ?");
    std::vector<std::pair<TokenKind, std::string>> got;
    // The End token stops the loop and is not collected.
    for (Token t = lex.Next(); t.kind != TokenKind::End; t = lex.Next())
        got.push_back({t.kind, std::string(t.text)});
    // Token text is the raw source: strings keep their quotes and the doubled apostrophe, and
    // binaries keep the percent sign. Both quote styles give the String kind, and an exponent
    // stays part of its real number.
    std::vector<std::pair<TokenKind, std::string>> expected = {
        {TokenKind::Identifier, "a_1"}, {TokenKind::Symbol, ":="},  {TokenKind::Symbol, ":=:"},
        {TokenKind::Symbol, ":<>:"},    {TokenKind::Symbol, "<*"},  {TokenKind::Symbol, "<="},
        {TokenKind::Symbol, "<>"},      {TokenKind::Symbol, "**"},  {TokenKind::Symbol, "||"},
        {TokenKind::Integer, "12"},     {TokenKind::Real, "3.5"},   {TokenKind::Real, "1.0E-3"},
        {TokenKind::String, "'it''s'"}, {TokenKind::String, "\"0041\""}, {TokenKind::Binary, "%0101"},
        {TokenKind::Symbol, "?"},
    };
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace express
