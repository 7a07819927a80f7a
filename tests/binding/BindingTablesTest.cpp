// The generated binding against the schema: its sizes, and every entity and attribute cell filled by the
// compiled schema of a real database.
#include "binding/IfcAttributeAccess.h"
#include "binding/generated/IfcFactoryTables.h"
#include "binding/generated/IfcHandles.h"
#include "binding/IfcValueFixture.h"

#include <set>
#include <string>

namespace {

using binding_test::IfcModelTest;

// The lookup row of IfcRoot, read without looking anything up.
const IfcLookupInfo* RootLookup() {
    for (const IfcLookupInfo& row : gIfcLookups)
        if (std::string(row.name) == "IfcRoot")
            return &row;
    return nullptr;
}

// The two tests below need a program in which nothing has filled a cell yet: CTest runs each test in a program
// of its own; run together with the others in one program, they step aside once a cell is filled.
bool CellsFilledBefore() {
    const IfcLookupInfo* root = RootLookup();
    return root && *root->entityCell != 0;
}

TEST(BindingDictionary, LooksUpNothingWhileNoDatabaseIsOpen) {
    if (CellsFilledBefore())
        GTEST_SKIP() << "an earlier test of this program filled the cells";
    const IfcLookupInfo* root = RootLookup();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(LookupIfcRootDefinitions(), 0u);
    EXPECT_EQ(*root->entityCell, 0u);
    for (int32_t i = 0; i < root->explicitCount; ++i)
        EXPECT_EQ(root->cells[i], 0u);
    IfcWall_Hnd wall;
    EXPECT_EQ(wall.GetEntityDefinition(), 0u);
    EXPECT_EQ(LookupEntityDefinition(nullptr, nullptr), 0u);
}

// The first construction fills the cells of the whole chain, root first, and nothing else.
TEST_F(IfcModelTest, FirstConstructionLooksUpTheChainRootFirst) {
    if (CellsFilledBefore())
        GTEST_SKIP() << "an earlier test of this program filled the cells";
    auto calls = CallsDuring([] { IfcWallStandardCase_Hnd wall; });
    std::vector<std::string> entities, attributes;
    for (const std::string& call : calls)
        (call == "sdaiGetAttrDefinition" ? attributes : entities).push_back(call);
    // IfcRoot, IfcObject, IfcProduct, IfcElement, IfcBuildingElement, IfcWall, IfcWallStandardCase; their own
    // attributes: 4 + 6 + 3 + 11 + 0 + 0 + 0.
    EXPECT_EQ(entities.size(), 7u) << ::testing::PrintToString(calls);
    EXPECT_EQ(attributes.size(), 24u);
    EXPECT_NE(LookupIfcElementDefinitions(), 0u);
    EXPECT_NE(LookupIfcSlabDefinitions(), 0u);
}

TEST(BindingTables, HoldTheBoundEntitiesOfTheRule) {
    int abstract = 0, roots = 0, single = 0, aggregates = 0, inverses = 0;
    std::set<std::string> names;
    for (const IfcBoundEntityInfo& e : gIfcBoundEntities) {
        abstract += e.abstract;
        roots += e.supertype == nullptr;
        single += e.singleAccessors;
        aggregates += e.aggregateAccessors;
        inverses += e.inverseAccessors;
        names.insert(e.className);
        // Supertypes come first, so every base class is declared before its subclasses.
        if (e.supertype) {
            EXPECT_TRUE(names.count(std::string(e.supertype) + "_Hnd")) << e.name;
        }
    }
    EXPECT_EQ(kIfcHandleEntityCount, 269);
    EXPECT_EQ(abstract, 57);
    EXPECT_EQ(roots, 35);
    EXPECT_EQ(single, 416);
    EXPECT_EQ(aggregates, 57);
    EXPECT_EQ(inverses, 36);
    EXPECT_TRUE(names.count("IfcD2CompositeCurve_Hnd"));
    EXPECT_FALSE(names.count("Ifc2DCompositeCurve_Hnd"));
}

TEST(BindingTables, HoldTheDictionaryRowsCreationsTestsAndCollectors) {
    int bound = 0, explicitCells = 0, derivedCells = 0, inverseCells = 0, empty = 0;
    for (const IfcLookupInfo& row : gIfcLookups) {
        bound += row.bound;
        explicitCells += row.explicitCount;
        derivedCells += row.derivedCount;
        inverseCells += row.inverseCount;
        empty += row.explicitCount + row.derivedCount + row.inverseCount == 0;
    }
    EXPECT_EQ(kIfcLookupCount, 413);
    EXPECT_EQ(bound, 269);
    EXPECT_EQ(explicitCells, 738);
    EXPECT_EQ(derivedCells, 39);
    EXPECT_EQ(inverseCells, 59);
    EXPECT_EQ(empty, 92);

    EXPECT_EQ(kIfcCreationCount, 185);
    int handleTests = 0, implTests = 0, casts = 0;
    for (const IfcKindTestInfo& k : gIfcKindTests) {
        handleTests += k.handleTest;
        implTests += k.implTest;
        casts += k.cast;
    }
    EXPECT_EQ(handleTests, 150);
    EXPECT_EQ(implTests, 151);
    EXPECT_EQ(casts, 118);

    ASSERT_EQ(kIfcCollectorCount, 16);
    EXPECT_STREQ(gIfcCollectors[0].root, "IfcRoot");
    EXPECT_EQ(gIfcCollectors[0].entities, 245);
    EXPECT_EQ(gIfcCollectors[1].entities, 72);
    EXPECT_EQ(gIfcCollectors[2].entities, 10);
    EXPECT_EQ(gIfcCollectors[3].entities, 3);
}

// Every name the binding hands to the toolkit exists in the compiled schema, and the cells keep their ids.
TEST_F(IfcModelTest, EveryLookupFindsItsEntityAndAttributesInTheSchema) {
    for (const IfcLookupInfo& row : gIfcLookups) {
        SdaiEntity entity = row.lookup();
        ASSERT_NE(entity, 0u) << row.name;
        EXPECT_EQ(entity, EdmGetEntityDefinition(row.name)) << row.name;
        int32_t cells = row.explicitCount + row.derivedCount + row.inverseCount;
        for (int32_t i = 0; i < cells; ++i)
            EXPECT_NE(row.cells[i], 0u) << row.name << "." << row.attributes[i];
    }
    auto calls = CallsDuring([] {
        for (const IfcLookupInfo& row : gIfcLookups)
            row.lookup();
    });
    EXPECT_TRUE(calls.empty());
}

// A cell the toolkit could not fill stays 0 and is asked for again, alone: the cells already filled are not.
TEST_F(IfcModelTest, ARowLookupAsksAgainOnlyForTheCellsStillEmpty) {
    SdaiEntity entity = 0;
    SdaiAttr cells[3] = {};
    const char* const names[] = {"Tag", "NoSuchAttribute", "FillsVoids"};
    auto first = CallsDuring([&] { IfcLookupDefinitionsOfRow("IfcElement", entity, cells, names, 3); });
    EXPECT_EQ(entity, EdmGetEntityDefinition("IfcElement"));
    EXPECT_NE(cells[0], 0u);
    EXPECT_EQ(cells[1], 0u);
    EXPECT_NE(cells[2], 0u);
    EXPECT_EQ(Count(first, "sdaiGetAttrDefinition"), 3);
    const SdaiAttr tag = cells[0], fillsVoids = cells[2];
    auto again = CallsDuring([&] { EXPECT_EQ(IfcLookupDefinitions("IfcElement", entity, cells, names, 3), entity); });
    // The one attribute asked again (its error is reported again); the entity and the filled cells are not.
    EXPECT_EQ(Count(again, "sdaiGetAttrDefinition"), 1) << ::testing::PrintToString(again);
    EXPECT_EQ(Count(again, "edmiGetEntityInSchemaBN"), 0);
    EXPECT_EQ(cells[0], tag);
    EXPECT_EQ(cells[1], 0u);
    EXPECT_EQ(cells[2], fillsVoids);
}

TEST_F(IfcModelTest, SiUnitDimensionsHasACellApartFromTheNamedUnits) {
    const IfcLookupInfo *named = nullptr, *si = nullptr;
    for (const IfcLookupInfo& row : gIfcLookups) {
        if (std::string(row.name) == "IfcNamedUnit")
            named = &row;
        if (std::string(row.name) == "IfcSIUnit")
            si = &row;
    }
    ASSERT_TRUE(named && si);
    LookupIfcSIUnitDefinitions();
    ASSERT_EQ(si->derivedCount, 1);
    EXPECT_STREQ(si->attributes[si->explicitCount], "Dimensions");
    EXPECT_NE(si->cells[si->explicitCount], 0u);
    EXPECT_STREQ(named->attributes[0], "Dimensions");
}

} // namespace
