// The compiled dictionary of IFC2X2_FINAL and of small schemas: counts, STEP order, redeclarations,
// inverses, selects, enumerations, kind-of tests and compile errors.
#include "schema/Schema.h"

#include "edmkit/sdai.h"
#include "schema/DatabaseSchemas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace edmkit {
namespace {

// Compiles the IFC text on the first call and hands out the same object from then on, so the tests
// share one dictionary and may compare its parts by address. The check inside the lambda is
// EXPECT_TRUE because ASSERT macros return void and can't stand in a function that returns a
// value.
const SchemaDef& Ifc() {
    static const SchemaDef* schema = [] {
        CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        EXPECT_TRUE(r.ok()) << r.error.line << ":" << r.error.column << " " << r.error.message;
        return r.schemas.empty() ? nullptr : r.schemas[0];
    }();
    // This test sits outside the static initialiser, so a failed compile is remembered as null:
    // each later caller throws at once instead of compiling the text again.
    if (!schema)
        throw std::runtime_error("IFC2X2_FINAL did not compile");
    return *schema;
}

// Throws on an unknown name because a reference can't express "not found". The exception ends the
// calling test as a failure, which lets callers chain straight into fields without a null check.
const EntityDef& Entity(const SchemaDef& s, const char* name) {
    const EntityDef* e = s.FindEntity(name);
    if (!e)
        throw std::runtime_error(std::string("no entity ") + name);
    return *e;
}

// Keeps the order of the input, so comparing the result with a Strings list checks the sequence as
// well as the members.
std::vector<std::string> Names(const std::vector<const AttributeDef*>& attrs) {
    std::vector<std::string> out;
    for (auto* a : attrs)
        out.push_back(a->name);
    return out;
}

using Strings = std::vector<std::string>;

TEST(SchemaTest, WholeIfcSchemaCompiles) {
    const SchemaDef& s = Ifc();
    EXPECT_EQ(s.name, "IFC2X2_FINAL");
    EXPECT_EQ(s.Entities().size(), 629u);
    EXPECT_EQ(s.Types().size(), 313u);
    size_t enums = 0, selects = 0;
    for (auto& t : s.Types()) {
        // Each comparison adds 0 or 1. The two kinds counted here make 161 + 42 = 203 of the 313
        // types, which leaves 110 of other kinds.
        enums += t->kind == DefinedTypeKind::Enumeration;
        selects += t->kind == DefinedTypeKind::Select;
    }
    EXPECT_EQ(enums, 161u);
    EXPECT_EQ(selects, 42u);
    size_t functions = 0, rules = 0;
    for (auto& a : s.Algorithms()) {
        functions += a.kind == AlgorithmDef::Kind::Function;
        rules += a.kind == AlgorithmDef::Kind::Rule;
    }
    EXPECT_EQ(functions, 37u);
    EXPECT_EQ(rules, 3u);
    // IfcObjectDefinition belongs to later editions; in 2x2 IfcObject derives from IfcRoot directly.
    EXPECT_EQ(s.FindEntity("IfcObjectDefinition"), nullptr);
    // at(0) throws if the supertype list is empty, so a lost supertype fails this test instead of
    // reading past the end.
    EXPECT_EQ(Entity(s, "IfcObject").supertypes.at(0), s.FindEntity("IfcRoot"));
}

TEST(SchemaTest, LookupsIgnoreCaseAndIdsMapBack) {
    const SchemaDef& s = Ifc();
    const EntityDef& wall = Entity(s, "IfcWall");
    // Comparing addresses shows that every spelling reaches the one stored definition, not an
    // equal copy.
    EXPECT_EQ(s.FindEntity("IFCWALL"), &wall);
    EXPECT_EQ(s.FindEntity("ifcwall"), &wall);
    EXPECT_EQ(wall.upperName, "IFCWALL");
    EXPECT_EQ(s.FindEntity("IfcWal"), nullptr);
    EXPECT_EQ(s.FindType("ifclabel"), s.FindType("IfcLabel"));
    EXPECT_EQ(s.FindType("IfcWall"), nullptr); // entities and types are told apart
    // Every entity in lower and in mixed case (names of all lengths, hashed eight bytes at a time).
    for (const auto& e : s.Entities()) {
        // Both strings start in upper case. The loop lowers all of the first but only indexes 0,
        // 3, 6 and so on of the second, so IFCWALL gives ifcwall and iFCwALl.
        std::string lower = e->upperName, mixed = e->upperName;
        for (size_t i = 0; i < lower.size(); ++i) {
            // The cast is needed because std::tolower is undefined for negative values other than
            // EOF, and char may be signed.
            lower[i] = char(std::tolower(static_cast<unsigned char>(lower[i])));
            if (i % 3 == 0)
                mixed[i] = lower[i];
        }
        EXPECT_EQ(s.FindEntity(lower), e.get()) << lower;
        EXPECT_EQ(s.FindEntity(mixed), e.get()) << mixed;
    }

    // These lookups take an id and no schema, so an id alone has to lead back to its definition
    // among all compiled schemas.
    EXPECT_EQ(EntityById(wall.id), &wall);
    EXPECT_EQ(SchemaById(s.id), &s);
    const AttributeDef* tag = wall.FindAttribute("tag");
    // Stops the test before the next lines dereference the pointer; an EXPECT would carry on into
    // a null access.
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(AttributeById(tag->id), tag);
    EXPECT_EQ(DefinedTypeById(s.FindType("IfcLabel")->id), s.FindType("IfcLabel"));
    EXPECT_EQ(EntityById(tag->id), nullptr); // an id of another kind is not an entity
    // Zero stands for "no entity". The C-style calls tested further down rely on this when they
    // answer 0 for a failed lookup.
    EXPECT_EQ(EntityById(0), nullptr);

    // Compiling the same text again answers the same schema, so cached ids stay good.
    CompileResult again = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
    ASSERT_TRUE(again.ok());
    // The address must match, not only the content: Ifc() keeps its pointer for the whole run, and
    // a second object would split the dictionary between old and new callers.
    EXPECT_EQ(again.schemas.at(0), &s);
    EXPECT_EQ(SchemaRegistry::Instance().Find("ifc2x2_final"), &s);
}

// Two different texts share one schema name. The steps depend on their order: the name moves from
// the first schema to the second and then back, while both objects keep living.
TEST(SchemaTest, ATextCompiledAgainKeepsItsIds) {
    SchemaRegistry& reg = SchemaRegistry::Instance();
    const char* first = "SCHEMA again_test; ENTITY a; x : INTEGER; END_ENTITY; END_SCHEMA;";
    const char* second = "SCHEMA again_test; ENTITY a; y : REAL; END_ENTITY; END_SCHEMA;";
    CompileResult a = reg.CompileText(first);
    CompileResult b = reg.CompileText(second);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.schemas[0], b.schemas[0]);
    EXPECT_EQ(reg.Find("again_test"), b.schemas[0]); // the newer text wins the name
    // Both schemas declare an entity a, yet the ids differ, so an id held from one text can't
    // silently resolve to the attributes of the other.
    EXPECT_NE(a.schemas[0]->FindEntity("a")->id, b.schemas[0]->FindEntity("a")->id);
    // The old schema stays alive behind its ids.
    EXPECT_EQ(EntityById(a.schemas[0]->FindEntity("a")->id), a.schemas[0]->FindEntity("a"));
    // The first text is recognised and answers its existing schema, but the compile still rebinds
    // the name. The name therefore follows the text compiled last, not the schema created last.
    CompileResult again = reg.CompileText(first);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.schemas[0], a.schemas[0]);
    EXPECT_EQ(reg.Find("again_test"), a.schemas[0]);
}

TEST(SchemaTest, WallHasInheritedAttributesInStepOrder) {
    const EntityDef& wall = Entity(Ifc(), "IfcWall");
    EXPECT_FALSE(wall.isAbstract);
    // Slots run from the root supertype downwards: four from IfcRoot, then ObjectType from
    // IfcObject, two placement and shape attributes, and Tag from IfcElement last. Reordering them
    // would shift values between attributes in a STEP file.
    EXPECT_EQ(Names(wall.stepAttributes), (Strings{"GlobalId", "OwnerHistory", "Name", "Description", "ObjectType",
                                                   "ObjectPlacement", "Representation", "Tag"}));
    // stepDerived runs parallel to stepAttributes with one flag per slot, hence eight entries even
    // when nothing is derived.
    EXPECT_EQ(wall.stepDerived, std::vector<bool>(8, false));
    for (size_t i = 0; i < wall.stepAttributes.size(); ++i) {
        // The stored index and the computed one agree here because each supertype on this single
        // chain only appends slots. With several supertypes they can differ, as the diamond test
        // shows, so StepIndexOf is the one to use for a given entity.
        EXPECT_EQ(wall.stepAttributes[i]->stepIndex, int32_t(i));
        EXPECT_EQ(wall.StepIndexOf(*wall.stepAttributes[i]), int32_t(i));
    }
    // IfcWall declares nothing itself, so each attribute looked up on it in this test has to come
    // from a supertype.
    EXPECT_TRUE(wall.ownAttributes.empty());
    const AttributeDef* owner = wall.FindAttribute("OwnerHistory");
    EXPECT_EQ(owner->owner, Ifc().FindEntity("IfcRoot"));
    EXPECT_FALSE(owner->optional);
    EXPECT_EQ(owner->type.primitive, sdaiINSTANCE);
    EXPECT_EQ(owner->type.entity, Ifc().FindEntity("IfcOwnerHistory"));
    const AttributeDef* name = wall.FindAttribute("Name");
    EXPECT_TRUE(name->optional);
    // The type keeps both ends: the primitive says how the value is stored, and definedType
    // remembers that it was declared as IfcLabel.
    EXPECT_EQ(name->type.primitive, sdaiSTRING);
    EXPECT_EQ(name->type.definedType, Ifc().FindType("IfcLabel"));
    EXPECT_TRUE(Entity(Ifc(), "IfcRoot").isAbstract);
    // Inverses of every supertype are reachable from the wall.
    EXPECT_NE(wall.FindAttribute("IsDecomposedBy"), nullptr);
    // inverseAttributes gathers inherited entries, unlike ownAttributes. If it held only own ones,
    // the wall would have none while IfcElement has at least the ten it declares.
    EXPECT_EQ(wall.inverseAttributes.size(), Entity(Ifc(), "IfcElement").inverseAttributes.size());
}

TEST(SchemaTest, SIUnitRedeclaresDimensionsAsDerived) {
    const SchemaDef& s = Ifc();
    const EntityDef& si = Entity(s, "IfcSIUnit");
    const EntityDef& named = Entity(s, "IfcNamedUnit");
    // A redeclaration counts as an own attribute, so Dimensions is listed here although
    // IfcNamedUnit declared it first. It comes after the explicit attributes because it is
    // derived.
    EXPECT_EQ(Names(si.ownAttributes), (Strings{"Prefix", "Name", "Dimensions"}));
    // Inherited slots come first and the redeclaration opens no slot of its own: two slots from
    // IfcNamedUnit plus Prefix and Name make four, not five.
    EXPECT_EQ(Names(si.stepAttributes), (Strings{"Dimensions", "UnitType", "Prefix", "Name"}));
    // The derived flag belongs to the entity, not to the shared attribute. Slot 0 is derived for
    // IfcSIUnit and stays an ordinary value for IfcNamedUnit, as the next line checks.
    EXPECT_EQ(si.stepDerived, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(named.stepDerived, (std::vector<bool>{false, false}));

    const AttributeDef* own = si.FindAttribute("Dimensions");
    const AttributeDef* inherited = named.FindAttribute("Dimensions");
    ASSERT_TRUE(own && inherited);
    // The redeclaration is a separate definition with its own id, so code that compares attributes
    // by id must be ready for two Dimensions.
    EXPECT_NE(own, inherited);
    EXPECT_NE(own->id, inherited->id);
    EXPECT_EQ(own->kind, AttrKind::Derived);
    EXPECT_EQ(own->owner, &si);
    EXPECT_EQ(own->redeclares, inherited);
    // The stored index is -1 because this definition sits in no slot list. StepIndexOf follows
    // redeclares to the inherited attribute, which holds slot 0, and answers 0.
    EXPECT_EQ(own->stepIndex, -1);
    EXPECT_EQ(si.StepIndexOf(*own), 0); // the slot of what it redeclares
    // The derivation is kept as text and compared exactly, down to the space before the
    // parenthesis, so a change in how expressions are written back shows up here.
    EXPECT_EQ(own->expression, "IfcDimensionsForSiUnit (SELF.Name)");
    EXPECT_EQ(inherited->kind, AttrKind::Explicit);
    EXPECT_EQ(inherited->stepIndex, 0);

    // Every slot that a subtype derives is marked, wherever it sits in the inherited list.
    const EntityDef& sub = Entity(s, "IfcGeometricRepresentationSubContext");
    // Ten slots in all, of which indexes 2 to 5 are derived. The derived run lies in the middle,
    // so counting flags from either end would mark the wrong slots.
    EXPECT_EQ(sub.stepDerived, (std::vector<bool>{false, false, true, true, true, true, false, false, false, false}));
    EXPECT_EQ(Entity(s, "IfcOrientedEdge").stepDerived, (std::vector<bool>{true, true, false, false}));

    // A derived attribute that redeclares nothing takes no STEP slot.
    const EntityDef& op = Entity(s, "IfcCartesianTransformationOperator");
    EXPECT_EQ(Names(op.ownAttributes), (Strings{"Axis1", "Axis2", "LocalOrigin", "Scale", "Scl", "Dim"}));
    // Six own attributes less the two derived ones, Scl and Dim, leave four values for an instance
    // in a STEP file.
    EXPECT_EQ(op.StepAttributeCount(), 4u);
    EXPECT_EQ(Names(op.derivedAttributes), (Strings{"Scl", "Dim"}));
}

TEST(SchemaTest, OwnAttributeListsMatchTheSchemaDeclarations) {
    const SchemaDef& s = Ifc();
    // The explicit attribute comes first, followed by the inverses. Unlike stepAttributes, this
    // list has no inherited entries but does have attributes that never appear in a STEP record.
    EXPECT_EQ(Names(Entity(s, "IfcElement").ownAttributes),
              (Strings{"Tag", "FillsVoids", "ConnectedTo", "HasCoverings", "HasProjections", "HasPorts", "HasOpenings",
                       "IsConnectionRealization", "ProvidesBoundaries", "ConnectedFrom", "ContainedInStructure"}));
    EXPECT_EQ(Names(Entity(s, "IfcObject").ownAttributes),
              (Strings{"ObjectType", "IsDefinedBy", "HasAssociations", "HasAssignments", "Decomposes", "IsDecomposedBy"}));
    EXPECT_EQ(Entity(s, "IfcScheduleTimeControl").ownAttributes.size(), 19u);
    // An entity without declarations of its own gives an empty list; the supertype's attributes
    // are not filled in.
    EXPECT_TRUE(Entity(s, "Ifc2DCompositeCurve").ownAttributes.empty());
}

TEST(SchemaTest, InverseAttributesKnowTheirTarget) {
    const SchemaDef& s = Ifc();
    const EntityDef& object = Entity(s, "IfcObject");
    const AttributeDef* by = object.FindAttribute("IsDecomposedBy");
    ASSERT_NE(by, nullptr);
    EXPECT_EQ(by->kind, AttrKind::Inverse);
    // An inverse is worked out from the entities that refer to this one, so it has no slot and no
    // position.
    EXPECT_EQ(by->stepIndex, -1);
    EXPECT_EQ(by->inverseEntity, s.FindEntity("IfcRelDecomposes"));
    // The inverted attribute is stored as a resolved pointer, not as a name. It has to be checked
    // before the next lines read its name and owner.
    ASSERT_NE(by->invertedAttr, nullptr);
    EXPECT_EQ(by->invertedAttr->name, "RelatingObject");
    EXPECT_EQ(by->invertedAttr->owner, s.FindEntity("IfcRelDecomposes"));
    EXPECT_EQ(by->type.primitive, sdaiAGGR);
    EXPECT_EQ(by->type.aggregate, AggrKind::Set);
    // The bounds describe a set from zero to no limit. The open upper bound is a named constant,
    // so code that loops or compares up to upper must test for kUnboundedBound first.
    EXPECT_EQ(by->type.lower, 0);
    EXPECT_EQ(by->type.upper, kUnboundedBound);
    EXPECT_EQ(by->type.element->entity, s.FindEntity("IfcRelDecomposes"));

    const AttributeDef* decomposes = object.FindAttribute("Decomposes");
    // An upper bound of 1 means that an object is part of at most one whole, but the attribute is
    // still an aggregate and not a single reference.
    EXPECT_EQ(decomposes->type.upper, 1);
    EXPECT_EQ(decomposes->invertedAttr->name, "RelatedObjects");
    // The inverted attribute is inherited by the subtype that the inverse names.
    const AttributeDef* fills = Entity(s, "IfcElement").FindAttribute("FillsVoids");
    EXPECT_EQ(fills->invertedAttr->owner, s.FindEntity("IfcRelFillsElement"));
}

TEST(SchemaTest, SelectsAreFlattened) {
    const SchemaDef& s = Ifc();
    const DefinedTypeDef* value = s.FindType("IfcValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, DefinedTypeKind::Select);
    // alternativeTypes keeps the three names as declared, while selectTypes below holds the 97
    // leaves left after nested selects are opened. The size is asserted because the next lines
    // index into the list.
    ASSERT_EQ(value->alternativeTypes.size(), 3u);
    EXPECT_EQ(value->alternativeTypes[0]->name, "IfcMeasureValue");
    EXPECT_EQ(value->alternativeTypes[2]->name, "IfcDerivedMeasureValue");
    EXPECT_EQ(value->selectTypes.size(), 97u);
    // Flattening keeps the declared order: the front leaf comes from the first alternative,
    // IfcMeasureValue, and the back leaf from the last, IfcDerivedMeasureValue.
    EXPECT_EQ(value->selectTypes.front()->name, "IfcVolumeMeasure");
    EXPECT_EQ(value->selectTypes.back()->name, "IfcIonConcentrationMeasure");
    EXPECT_TRUE(value->selectEntities.empty());
    EXPECT_TRUE(value->SelectAcceptsType(*s.FindType("IfcLabel")));
    EXPECT_FALSE(value->SelectAcceptsType(*s.FindType("IfcWallTypeEnum")));
    EXPECT_FALSE(value->SelectAcceptsType(*s.FindType("IfcMeasureValue"))); // a select is not a leaf

    const DefinedTypeDef* placement = s.FindType("IfcAxis2Placement");
    // Entities among the alternatives go to a list of their own, so acceptance has one test for
    // types and another for entities.
    EXPECT_EQ(placement->selectEntities.size(), 2u);
    EXPECT_TRUE(placement->SelectAcceptsEntity(Entity(s, "IfcAxis2Placement3D")));
    EXPECT_FALSE(placement->SelectAcceptsEntity(Entity(s, "IfcWall")));

    const AttributeDef* nominal = Entity(s, "IfcPropertySingleValue").FindAttribute("NominalValue");
    // A select attribute has the primitive sdaiADB because the value must carry its actual type
    // with it. Select() leads from the attribute to the list of types it may hold.
    EXPECT_EQ(nominal->type.primitive, sdaiADB);
    EXPECT_EQ(nominal->type.Select(), value);
}

TEST(SchemaTest, EnumerationLiteralsAndIndexes) {
    const SchemaDef& s = Ifc();
    const DefinedTypeDef* e = s.FindType("IfcWallTypeEnum");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, DefinedTypeKind::Enumeration);
    EXPECT_EQ(e->literals, (Strings{"STANDARD", "POLYGONAL", "SHEAR", "USERDEFINED", "NOTDEFINED"}));
    // Indexes count from zero in declaration order, so SHEAR, the third literal, gives 2.
    EXPECT_EQ(e->LiteralIndex("SHEAR"), 2);
    // The lookup takes the dotted STEP spelling and ignores case: .notdefined. matches NOTDEFINED,
    // the fifth literal, index 4.
    EXPECT_EQ(e->LiteralIndex(".notdefined."), 4);
    // An unknown literal answers -1, since 0 is already the index of STANDARD. Callers must test
    // the sign before they use the result as an index.
    EXPECT_EQ(e->LiteralIndex("ELEMENTED"), -1);
    EXPECT_EQ(e->LiteralIndex(""), -1);
    const AttributeDef* type = Entity(s, "IfcWallType").FindAttribute("PredefinedType");
    EXPECT_EQ(type->type.primitive, sdaiENUMERATION);
    EXPECT_EQ(type->type.Enumeration(), e);
}

TEST(SchemaTest, DefinedAndAggregateTypesResolveToPrimitives) {
    const SchemaDef& s = Ifc();
    const DefinedTypeDef* positive = s.FindType("IfcPositiveLengthMeasure");
    // A chain of defined types is followed to its end for the primitive, while definedType names
    // only the next link: IfcPositiveLengthMeasure leads to IfcLengthMeasure, which is REAL.
    EXPECT_EQ(positive->underlying.primitive, sdaiREAL);
    EXPECT_EQ(positive->underlying.definedType, s.FindType("IfcLengthMeasure"));
    const DefinedTypeDef* guid = s.FindType("IfcGloballyUniqueId");
    EXPECT_EQ(guid->underlying.primitive, sdaiSTRING);
    // Width and the fixed flag go together: with the flag the string has exactly 22 characters,
    // without it the width is only a maximum.
    EXPECT_EQ(guid->underlying.width, 22);
    EXPECT_TRUE(guid->underlying.fixedWidth);
    EXPECT_TRUE(s.FindType("IfcCountMeasure")->underlying.isNumber);
    EXPECT_EQ(s.FindType("IfcLogical")->underlying.primitive, sdaiLOGICAL);
    EXPECT_EQ(s.FindType("IfcBoolean")->underlying.primitive, sdaiBOOLEAN);

    const DefinedTypeDef* complex = s.FindType("IfcComplexNumber");
    EXPECT_EQ(complex->underlying.primitive, sdaiAGGR);
    EXPECT_EQ(complex->underlying.aggregate, AggrKind::Array);
    // For an ARRAY the bounds are index limits, so 1 to 2 means exactly two members. For the LIST
    // further down, bounds 1 and 3 are member counts, so one to three coordinates are allowed.
    EXPECT_EQ(complex->underlying.lower, 1);
    EXPECT_EQ(complex->underlying.upper, 2);
    EXPECT_EQ(complex->underlying.element->primitive, sdaiREAL);

    const AttributeDef* coords = Entity(s, "IfcCartesianPoint").FindAttribute("Coordinates");
    EXPECT_EQ(coords->type.primitive, sdaiAGGR);
    EXPECT_EQ(coords->type.aggregate, AggrKind::List);
    EXPECT_EQ(coords->type.lower, 1);
    EXPECT_EQ(coords->type.upper, 3);
    EXPECT_EQ(coords->type.element->primitive, sdaiREAL);
    // The element has a full type description of its own, so a member keeps its defined type as
    // well as its primitive, and nested aggregates can be followed the same way.
    EXPECT_EQ(coords->type.element->definedType, s.FindType("IfcLengthMeasure"));

    // An attribute of a defined aggregate type keeps its defined type and its aggregate shape.
    const AttributeDef* lat = Entity(s, "IfcSite").FindAttribute("RefLatitude");
    EXPECT_EQ(lat->type.primitive, sdaiAGGR);
    EXPECT_EQ(lat->type.definedType, s.FindType("IfcCompoundPlaneAngleMeasure"));
    EXPECT_EQ(lat->type.element->primitive, sdaiINTEGER);

    // LIST OF UNIQUE keeps the flag.
    const AttributeDef* rel = Entity(s, "IfcConstraintAggregationRelationship").FindAttribute("RelatedConstraints");
    EXPECT_TRUE(rel->type.uniqueMembers);
}

TEST(SchemaTest, KindOfFollowsTheSupertypeChain) {
    const SchemaDef& s = Ifc();
    const EntityDef& standard = Entity(s, "IfcWallStandardCase");
    const EntityDef& wall = Entity(s, "IfcWall");
    // The rows cover an entity against itself, ancestors at several distances, a parent against
    // its child, two siblings, and unrelated branches. The relation holds upwards only, so
    // swapping the two names of a true row gives false unless they are equal.
    struct Case {
        const char* entity;
        const char* kind;
        bool expected;
    } cases[] = {
        {"IfcWallStandardCase", "IfcWallStandardCase", true},
        {"IfcWallStandardCase", "IfcWall", true},
        {"IfcWallStandardCase", "IfcBuildingElement", true},
        {"IfcWallStandardCase", "IfcRoot", true},
        {"IfcWall", "IfcWallStandardCase", false},
        {"IfcSlab", "IfcWall", false},
        {"IfcRelAggregates", "IfcRelDecomposes", true},
        {"IfcRelAggregates", "IfcObject", false},
        {"IfcSIUnit", "IfcNamedUnit", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Entity(s, c.entity).IsKindOf(Entity(s, c.kind)), c.expected) << c.entity << " / " << c.kind;
    // The subtype link is the supertype link seen from above; the two must agree, or walking down
    // the tree would miss entities that IsKindOf accepts.
    EXPECT_EQ(wall.subtypes.size(), 1u);
    EXPECT_EQ(wall.subtypes[0], &standard);
    // Entities of another schema are never kinds of each other.
    const SchemaDef& header = SchemaRegistry::Instance().HeaderSchema();
    EXPECT_FALSE(wall.IsKindOf(*header.FindEntity("file_name")));
}

TEST(SchemaTest, HeaderAndSystemSchemasAreBuiltIn) {
    const SchemaDef& header = SchemaRegistry::Instance().HeaderSchema();
    EXPECT_EQ(header.name, "header_section_schema");
    // The name lookup ignores case and must reach the same object as the accessor, so ids taken by
    // either path can be mixed.
    EXPECT_EQ(&header, SchemaRegistry::Instance().Find("HEADER_SECTION_SCHEMA"));
    const EntityDef* name = header.FindEntity("file_name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Names(name->stepAttributes), (Strings{"name", "time_stamp", "author", "organisation",
                                                    "preprocessor_version", "originating_system", "authorisation"}));
    EXPECT_EQ(Names(header.FindEntity("file_description")->stepAttributes),
              (Strings{"description", "implementation_level"}));
    const AttributeDef* ids = header.FindEntity("file_schema")->FindAttribute("schema_identifiers");
    EXPECT_EQ(ids->type.aggregate, AggrKind::List);
    EXPECT_TRUE(ids->type.uniqueMembers);
    EXPECT_EQ(ids->type.element->primitive, sdaiSTRING);
    EXPECT_EQ(ids->type.element->width, 1024);
    EXPECT_EQ(&header, &SchemaRegistry::Instance().HeaderSchema()); // compiled once

    const SchemaDef& system = SchemaRegistry::Instance().SystemSchema();
    EXPECT_EQ(system.name, kSystemSchemaName);
    const EntityDef* manager = system.FindEntity("EXPRESS_DATA_MANAGER");
    ASSERT_NE(manager, nullptr);
    // REPOSITORIES is an aggregate, so the entity it refers to is found on its element type.
    // SCHEMA in the next check is a single reference and carries the entity directly.
    EXPECT_EQ(manager->FindAttribute("REPOSITORIES")->type.element->entity, system.FindEntity("EDM_REPOSITORY"));
    EXPECT_EQ(system.FindEntity("EDM_MODEL")->FindAttribute("SCHEMA")->type.entity, system.FindEntity("EDM_SCHEMA"));
    EXPECT_NE(system.FindEntity("EDM_SCHEMA")->FindAttribute("NAME"), nullptr);
}

TEST(SchemaTest, DiamondInheritanceKeepsEachAttributeOnce) {
    // Here bottom reaches top along two paths, and only the path through right derives a. Slots
    // are collected supertype by supertype: left brings a and b, right adds only c because a is
    // already present, and d comes last.
    CompileResult r = SchemaRegistry::Instance().CompileText(R"(
SCHEMA diamond_test;
ENTITY top; a : INTEGER; END_ENTITY;
ENTITY left SUBTYPE OF (top); b : INTEGER; END_ENTITY;
ENTITY right SUBTYPE OF (top); c : REAL; DERIVE SELF\top.a : INTEGER := 1; END_ENTITY;
ENTITY bottom SUBTYPE OF (left, right); d : STRING; END_ENTITY;
END_SCHEMA;)");
    ASSERT_TRUE(r.ok()) << r.error.message;
    const SchemaDef& s = *r.schemas.at(0);
    const EntityDef& bottom = *s.FindEntity("bottom");
    EXPECT_EQ(Names(bottom.stepAttributes), (Strings{"a", "b", "c", "d"}));
    // One deriving path is enough: a is marked in slot 0 of bottom although left leaves it
    // explicit.
    EXPECT_EQ(bottom.stepDerived, (std::vector<bool>{true, false, false, false}));
    const AttributeDef* c = s.FindEntity("right")->FindAttribute("c");
    // The stored index is valid for the declaring entity only. In right the slots are a, c; in
    // bottom they are a, b, c, d, so c moves from 1 to 2 and reading slot 1 would give b.
    EXPECT_EQ(c->stepIndex, 1);             // in right
    EXPECT_EQ(bottom.StepIndexOf(*c), 2); // moved in bottom
    EXPECT_TRUE(bottom.IsKindOf(*s.FindEntity("left")));
    EXPECT_TRUE(bottom.IsKindOf(*s.FindEntity("right")));
    EXPECT_FALSE(s.FindEntity("left")->IsKindOf(*s.FindEntity("right")));
}

TEST(SchemaTest, SemanticErrorsCarryTheirPlace) {
    struct Case {
        const char* what;
        const char* text;
        // Zero means that the line is not checked. It is used for the two cycles, where more than
        // one declaration takes part in the error.
        uint32_t line;
        const char* message; // a part of the message
    } cases[] = {
        {"unknown supertype", "SCHEMA s;\nENTITY a SUBTYPE OF (nobody);\nEND_ENTITY;\nEND_SCHEMA;", 2, "nobody"},
        {"supertype cycle",
         "SCHEMA s;\nENTITY a SUBTYPE OF (b); END_ENTITY;\nENTITY b SUBTYPE OF (a); END_ENTITY;\nEND_SCHEMA;", 0,
         "own supertype"},
        {"unknown attribute type", "SCHEMA s;\nENTITY a;\n  x : Missing;\nEND_ENTITY;\nEND_SCHEMA;", 3, "Missing"},
        {"entity declared twice", "SCHEMA s;\nENTITY a; END_ENTITY;\nENTITY A; END_ENTITY;\nEND_SCHEMA;", 3,
         "twice"},
        {"type named like an entity", "SCHEMA s;\nENTITY a; END_ENTITY;\nTYPE a = INTEGER; END_TYPE;\nEND_SCHEMA;", 3,
         "twice"},
        {"attribute declared twice", "SCHEMA s;\nENTITY a;\n x : INTEGER;\n X : REAL;\nEND_ENTITY;\nEND_SCHEMA;", 4,
         "twice"},
        {"type through itself", "SCHEMA s;\nTYPE a = b; END_TYPE;\nTYPE b = a; END_TYPE;\nEND_SCHEMA;", 0,
         "itself"},
        {"redeclaring a non-supertype",
         "SCHEMA s;\nENTITY a; x : INTEGER; END_ENTITY;\nENTITY b;\nDERIVE\n SELF\\a.x : INTEGER := 1;\nEND_ENTITY;\n"
         "END_SCHEMA;",
         5, "not a supertype"},
        {"redeclaring a missing attribute",
         "SCHEMA s;\nENTITY a; END_ENTITY;\nENTITY b SUBTYPE OF (a);\nDERIVE\n SELF\\a.y : INTEGER := 1;\nEND_ENTITY;\n"
         "END_SCHEMA;",
         5, "no attribute y"},
        {"inverse for a missing attribute",
         "SCHEMA s;\nENTITY a;\nINVERSE\n r : SET OF b FOR nothing;\nEND_ENTITY;\nENTITY b; END_ENTITY;\nEND_SCHEMA;", 4,
         "nothing"},
        {"inverse for an attribute of another entity",
         "SCHEMA s;\nENTITY a;\nINVERSE\n r : b FOR other;\nEND_ENTITY;\nENTITY b; other : c; END_ENTITY;\n"
         "ENTITY c; END_ENTITY;\nEND_SCHEMA;",
         4, "cannot refer"},
        {"inverse of a non-entity", "SCHEMA s;\nTYPE t = INTEGER; END_TYPE;\nENTITY a;\nINVERSE\n r : t FOR x;\n"
                                    "END_ENTITY;\nEND_SCHEMA;",
         5, "must refer to an entity"},
        {"unknown select alternative", "SCHEMA s;\nTYPE t = SELECT (nowhere); END_TYPE;\nEND_SCHEMA;", 2, "nowhere"},
        {"duplicate literal", "SCHEMA s;\nTYPE t = ENUMERATION OF (x, y, X); END_TYPE;\nEND_SCHEMA;", 2, "twice"},
        {"generic attribute", "SCHEMA s;\nENTITY a;\n x : GENERIC;\nEND_ENTITY;\nEND_SCHEMA;", 3, "GENERIC"},
        {"syntax error", "SCHEMA s;\nENTITY a\n x : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;", 3, "expected ';'"},
    };
    // All texts use the schema name s, so if one of them were registered despite its error, the
    // lookup after the loop would find it.
    for (const Case& c : cases) {
        CompileResult r = SchemaRegistry::Instance().CompileText(c.text);
        EXPECT_FALSE(r.ok()) << c.what;
        // A failed compile hands back no partial schema, so callers need not sort usable results
        // from broken ones.
        EXPECT_TRUE(r.schemas.empty()) << c.what;
        if (c.line) {
            EXPECT_EQ(r.error.line, c.line) << c.what << ": " << r.error.message;
        }
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << c.what << ": " << r.error.message;
    }
    // A failed text registers nothing, so a good schema of the same name is still found.
    EXPECT_EQ(SchemaRegistry::Instance().Find("s"), nullptr);
    // A file that can't be read comes back as an ordinary failed result, not as an exception. Its
    // line is 0 because there is no text to point into.
    CompileResult missing = SchemaRegistry::Instance().CompileFile("/nonexistent/schema.exp");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.line, 0u);
}

// A fresh folder for one test, removed afterwards.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // The process id keeps parallel test runs apart and the test name keeps tests of one run
        // apart. current_test_info() is null outside a running test, so build this object only
        // inside a test body.
        path = std::filesystem::temp_directory_path() /
               ("edmkit_schema_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that died early may have left a folder of this name.
        // Removing it first guarantees an empty start.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Binary mode writes line ends as given. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the next call reads it. The parent folder must already
// exist.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(SchemaTest, CallsLookUpTheDictionary) {
    // The schema must be compiled before the calls look for it. No database may be open here:
    // while one is, the calls see only the schemas that database holds.
    const SchemaDef& s = Ifc();
    SdaiSchema schema = 0;
    EXPECT_EQ(edmiGetSchema("IFC2X2_FINAL", &schema), edmiOK);
    EXPECT_EQ(schema, s.id);
    EXPECT_EQ(edmiGetSchema("NO_SUCH_SCHEMA", &schema), edmiE_NOT_FOUND);
    // The variable still held the id from the successful call, so 0 proves that a failed lookup
    // clears its output.
    EXPECT_EQ(schema, 0u);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_NOT_FOUND);
    EXPECT_EQ(edmiGetSchema(nullptr, &schema), edmiE_BAD_PARAMETER);

    SdaiEntity wall = 0;
    EXPECT_EQ(edmiGetEntityInSchemaBN("IFC2X2_FINAL", "IFCWALL", &wall), edmiOK);
    EXPECT_EQ(wall, s.FindEntity("IfcWall")->id);
    // A successful call resets the stored error, so the code has to be queried before the next
    // call is made.
    EXPECT_EQ(sdaiErrorQuery(), edmiOK);
    // Starting from 99 makes the later check for 0 meaningful; from 0 it would pass even if the
    // call never wrote.
    SdaiEntity none = 99;
    EXPECT_EQ(edmiGetEntityInSchemaBN("IFC2X2_FINAL", "IfcNothing", &none), edmiE_NOT_FOUND);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(edmiGetEntityInSchemaBN("OTHER", "IfcWall", &none), edmiE_NOT_FOUND);

    // Inherited attributes are found from the subtype; a redeclaration wins over the inherited one.
    EXPECT_EQ(sdaiGetAttrDefinition(wall, "GlobalId"), s.FindEntity("IfcRoot")->FindAttribute("GlobalId")->id);
    SdaiEntity si = 0, named = 0;
    edmiGetEntityInSchemaBN("IFC2X2_FINAL", "IfcSIUnit", &si);
    edmiGetEntityInSchemaBN("IFC2X2_FINAL", "IfcNamedUnit", &named);
    SdaiAttr siDimensions = sdaiGetAttrDefinition(si, "Dimensions");
    SdaiAttr namedDimensions = sdaiGetAttrDefinition(named, "Dimensions");
    // Both ids are checked against 0 first, because a failed lookup on one side would also make
    // the two ids differ.
    EXPECT_NE(siDimensions, 0u);
    EXPECT_NE(namedDimensions, 0u);
    EXPECT_NE(siDimensions, namedDimensions);
    // This call returns the id itself, so 0 is its only sign of failure and the reason has to be
    // queried: an unknown name gives edmiE_NOT_FOUND, an invalid entity edmiE_BAD_PARAMETER.
    EXPECT_EQ(sdaiGetAttrDefinition(wall, "NoSuchAttribute"), 0u);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_NOT_FOUND);
    EXPECT_EQ(sdaiGetAttrDefinition(0, "Name"), 0u);
    EXPECT_EQ(sdaiGetAttrDefinition(siDimensions, "Name"), 0u); // an attribute id is no entity
    EXPECT_EQ(sdaiErrorQuery(), edmiE_BAD_PARAMETER);

    EXPECT_EQ(edmiGetDefinedTypeBN("IFC2X2_FINAL", "IfcLabel"), s.FindType("IfcLabel")->id);
    EXPECT_EQ(edmiGetDefinedTypeBN("IFC2X2_FINAL", "IfcValue"), s.FindType("IfcValue")->id);
    EXPECT_EQ(edmiGetDefinedTypeBN("IFC2X2_FINAL", "IfcWall"), 0u);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_NOT_FOUND);

    SdaiEntity fileName = 0;
    EXPECT_EQ(edmiGetEntityInSchemaBN(kHeaderSchemaName, "file_name", &fileName), edmiOK);
    EXPECT_NE(sdaiGetAttrDefinition(fileName, "organisation"), 0u);
}

TEST(SchemaTest, ErrorsReachTheInstalledHandler) {
    // The handler is a plain function pointer, so the lambda can't capture and needs a static
    // list. It is cleared because a static survives when the test is repeated in one process.
    static std::vector<EdmiError> seen;
    seen.clear();
    // The previous handler is saved and put back before the comparison, so a failing check can't
    // leave this one installed for later tests.
    SdaiErrorHandler old = edmiGetErrorHandler();
    sdaiSetErrorHandler([](EdmiError code) { seen.push_back(code); });
    SdaiSchema schema = 0;
    edmiGetSchema("NO_SUCH_SCHEMA", &schema);
    sdaiGetAttrDefinition(0, "x");
    sdaiSetErrorHandler(old);
    // The list must match exactly, which shows one report per failing call, in call order.
    EXPECT_EQ(seen, (std::vector<EdmiError>{edmiE_NOT_FOUND, edmiE_BAD_PARAMETER}));
}

TEST(SchemaTest, CompileFileReportsErrorsAndCounts) {
    TempFolder dir;
    WriteFile(dir.path / "bad.exp", "SCHEMA compile_bad;\nENTITY a\n  x : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;\n");
    // Starting at -1 proves that both counters are written, even the warning count of 0.
    SdaiInteger errors = -1, warnings = -1;
    std::string diagnostics = (dir.path / "bad.log").string();
    EXPECT_EQ(edmiCompileFile((dir.path / "bad.exp").c_str(), diagnostics.c_str(), nullptr, 0x40000000, &errors,
                              &warnings),
              edmiE_SCHEMA);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(warnings, 0);
    std::ifstream log(diagnostics);
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line.rfind("3:3: ", 0), 0u) << line;
    SdaiSchema schema = 0;
    EXPECT_EQ(edmiGetSchema("compile_bad", &schema), edmiE_NOT_FOUND);

    // An unreadable file is told apart from a faulty schema by its code. The counters and the
    // diagnostics path are optional and may be null, as here; the next line shows that the file
    // name is not.
    EXPECT_EQ(edmiCompileFile((dir.path / "missing.exp").c_str(), nullptr, nullptr, 0, &errors, nullptr), edmiE_IO);
    EXPECT_EQ(edmiCompileFile(nullptr, nullptr, nullptr, 0, nullptr, nullptr), edmiE_BAD_PARAMETER);

    WriteFile(dir.path / "good.exp", "SCHEMA compile_good;\nENTITY a; x : INTEGER; END_ENTITY;\nEND_SCHEMA;\n");
    EXPECT_EQ(edmiCompileFile((dir.path / "good.exp").c_str(), nullptr, nullptr, 0, &errors, &warnings), edmiOK);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(edmiGetSchema("COMPILE_GOOD", &schema), edmiOK);
}

TEST(SchemaTest, DatabaseKeepsItsSchemasAcrossOpens) {
    TempFolder dir;
    DatabaseSchemas& db = DatabaseSchemas::Instance();
    // An empty folder is a valid database, so opening it needs no separate step to create one.
    ASSERT_EQ(db.Open(dir.path), edmiOK);
    SdaiSchema schema = 0;
    // A fresh database holds only the built-in schemas, even when the process knows more.
    Ifc();
    // Ifc() compiles through the registry and bypasses the database, so the schema is known to the
    // process but not visible through these calls.
    EXPECT_EQ(edmiGetSchema("IFC2X2_FINAL", &schema), edmiE_NOT_FOUND);
    EXPECT_EQ(edmiGetSchema(kHeaderSchemaName, &schema), edmiOK);
    EXPECT_EQ(edmiGetSchema(kSystemSchemaName, &schema), edmiOK);
    SdaiEntity wall = 0;
    EXPECT_EQ(edmiGetEntityInSchemaBN("IFC2X2_FINAL", "IfcWall", &wall), edmiE_NOT_FOUND);

    // Compiling through the API while a database is open also stores the text under the schemas
    // folder, named after the schema. That copy is what the second open reads.
    EXPECT_EQ(edmiCompileFile(IFC2X2_SCHEMA_EXP, nullptr, nullptr, 0x40000000, nullptr, nullptr), edmiOK);
    EXPECT_EQ(edmiGetSchema("IFC2X2_FINAL", &schema), edmiOK);
    EXPECT_EQ(schema, Ifc().id); // the same text gives the same schema and ids
    EXPECT_TRUE(std::filesystem::exists(dir.path / "schemas" / "IFC2X2_FINAL.exp"));
    db.Close();

    // Closing and opening again makes the database find its schemas from the folder. The registry
    // recognises the stored text, so the id is the one Ifc() already holds.
    ASSERT_EQ(db.Open(dir.path), edmiOK);
    EXPECT_EQ(edmiGetSchema("IFC2X2_FINAL", &schema), edmiOK);
    EXPECT_EQ(schema, Ifc().id);
    EXPECT_EQ(edmiGetEntityInSchemaBN("IFC2X2_FINAL", "IfcWall", &wall), edmiOK);
    EXPECT_EQ(wall, Ifc().FindEntity("IfcWall")->id);
    db.Close();

    // A stored text that no longer compiles fails the open, and the database counts as closed.
    WriteFile(dir.path / "schemas" / "BROKEN.exp", "SCHEMA broken; ENTITY x SUBTYPE OF (y); END_ENTITY; END_SCHEMA;");
    // The stored text names the undeclared supertype y. The valid IFC text beside it doesn't
    // rescue the open: one bad schema makes the whole call fail.
    EXPECT_EQ(db.Open(dir.path), edmiE_SCHEMA);
    EXPECT_FALSE(db.IsOpen());
}

} // namespace
} // namespace edmkit
