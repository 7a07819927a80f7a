// The parameter conversion runs against host elements of the simulated host and a model made through the
// binding: the export of configured parameters with the example configuration, their import back into the
// element's parameters, expressions, the report lines of failing rows and the update run.
#include "ConfigFixture.h"

#include "binding/IfcBinding.h"
#include "hostkit/Library.h"
#include "psets/config/ConfigConstants.h"
#include "psets/config/ParamConversion.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"

#include <string>

using namespace psetcfg;

namespace {

// The type codes given to the host parameters. The configuration names its types by words in
// QVPARAMTYPE instead, such as "Length" for a parameter stored with kLength.
constexpr int32_t kLength = 2, kInteger = 1, kReal = 4, kText = 12;

// Each test sets a configuration, adds host elements and converts between their parameters and the
// one wall of the model. Because the wall is the same in both directions, a value exported from
// one table can be imported into a second table that starts with different values.
class ParamConversionTest : public ConfigModelTest {
protected:
    // The options and the unit factors are reached through global accessors and outlive the
    // fixture, so both are put back here. Otherwise the configuration path or the length factor of
    // one test would still be in force in the next.
    void TearDown() override {
        // There may be no options object, in which case there is no path to reset.
        if (CXIfcOptions* options = CXIfcOptions::Get())
            options->SetPath(false, nullptr);
        GetUnitFactors() = UnitFactors{};
        ConfigModelTest::TearDown();
    }
    // The loaded configuration is dropped before the path is set. UseConfigurationText reuses one
    // file name, so the path alone would not show that the text behind it has changed.
    void UseConfiguration(const std::filesystem::path& path) {
        FreeConversionConfig();
        CXIfcOptions* options = CXIfcOptions::Get();
        ASSERT_NE(options, nullptr);
        options->SetPath(true, path.string().c_str());
    }
    // Each call overwrites the same file in the test's folder, so a test can change its
    // configuration halfway through.
    void UseConfigurationText(const std::string& text) {
        std::filesystem::path path = root_ / "conversion.xml";
        WriteText(path, text);
        UseConfiguration(path);
    }
    // A table of the furniture group with the parameters the example configuration names.
    hostkit::HostGuid AddTable(const char* libName, double topHeight, int32_t seats, const char16_t* finish,
                               double edge1, double edge2) {
        // The library part's name decides whether the element is converted: the groups in the
        // configurations match it with patterns such as "Table*", which is why the chairs of some
        // tests stay outside.
        int32_t lib = AddLibPart(hostkit::kLibObject, libName);
        host::Element& e = AddElement(hostkit::kElemObject, [&](host::Element& el) {
            el.Record().object.libIndex = lib;
            // The parameters are kept in the element's memo, so the record has to say that there
            // is one.
            el.Record().header.hasMemo = 1;
            el.memo.params.push_back(Param("TopHeight", kLength, topHeight));
            el.memo.params.push_back(Param("Seats", kInteger, seats));
            el.memo.params.push_back(Param("Finish", kText, 0, finish));
            el.memo.params.push_back(Param("TopArea", kReal, 1.2));
            // An array parameter with two rows and one column. The configuration addresses its
            // cells counting from 1, so "Edges(2)" is the second cell, edge2.
            host::StoredParam edges = Param("Edges", kReal, 0);
            edges.Edit([&](hostkit::HostLibPartParam& item) {
                item.arrayFlag = 2;
                item.rows = 2;
                item.columns = 1;
            });
            double cells[2] = {edge1, edge2};
            // The cells are stored as the raw bytes of the doubles. The bytes are copied, so the
            // local array may go out of scope.
            edges.arrayBytes.assign(reinterpret_cast<const char*>(cells), sizeof cells);
            el.memo.params.push_back(edges);
        });
        // Tests keep the identifier and not the element, and look the element up again whenever
        // they need its present state.
        return e.Record().header.guid;
    }
    IfcObject_Hnd Wall() { return AsIfcObject(building_.wall); }
    // The value of a host parameter as the host keeps it.
    double HostNumber(const hostkit::HostGuid& guid, const char* name) {
        // The element is looked up on each call, so the answer shows what an import has sent to
        // the host. A missing element or parameter gives -1, which no test expects as a value. The
        // name must match in its exact letter case.
        host::Element* e = project().FindElement(guid);
        if (!e)
            return -1;
        for (const host::StoredParam& p : e->memo.params)
            if (p.Name() == name)
                return p.Number();
        return -1;
    }
    std::u16string HostText(const hostkit::HostGuid& guid, const char* name) {
        host::Element* e = project().FindElement(guid);
        // A missing element is treated as one without parameters and gives the empty text. The
        // list in the loop is a temporary, which the range loop keeps alive until it ends.
        for (const host::StoredParam& p : e ? e->memo.params : std::vector<host::StoredParam>())
            if (p.Name() == name)
                return p.Text();
        return u"";
    }
    // Reads a property as the model holds it: with the default factor of 1 no unit conversion is
    // undone, so a length shows in the project's unit. A property that is not found marks the test
    // as failed but does not stop it.
    double Real(const IfcPropertySet_Hnd& set, const char* name, double factor = 1.0) {
        ConfValueRow row;
        row.name = name;
        row.factor = factor;
        EXPECT_TRUE(ReadConfPropertyValue(set, -1, row));
        return std::atof(row.value.GetText());
    }
};

// Indices are written counting from 1 and returned counting from 0, so "Grid(2)(3)" gives 1 and 2.
// A single index leaves the second at 0. Brackets without a number still count as indexed, with -1
// for both indices, the same pair that a plain name gives.
TEST(ParamNames, SplitIntoNameAndIndices) {
    struct Case {
        const char* text;
        bool indexed;
        const char* name;
        int32_t first, second;
    } cases[] = {
        {"Width", false, "Width", -1, -1},
        {"Grid(2)", true, "Grid", 1, 0},
        {"Grid(2)(3)", true, "Grid", 1, 2},
        {"Grid()", true, "Grid", -1, -1},
        {"Grid(x)", true, "Grid", -1, -1},
        {"", false, "", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value 7 is not among the expected results, so an index that the parser left
        // untouched would show.
        int32_t first = 7, second = 7;
        CXString name;
        EXPECT_EQ(ParseParamName(c.text, &first, &name, &second), c.indexed);
        EXPECT_STREQ(name.GetText(), c.name);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    // With no output to fill, the answer is false even for a name that has an index, and the null
    // pointers must not be written through.
    EXPECT_FALSE(ParseParamName("A(1)", nullptr, nullptr, nullptr));
    // A name longer than the 255 characters read is taken from its first 255.
    std::string longName(400, 'n');
    CXString name;
    EXPECT_FALSE(ParseParamName(longName.c_str(), nullptr, &name, nullptr));
    EXPECT_EQ(name.GetLength(), 255);
}

TEST_F(ParamConversionTest, ExampleConfigurationExportsAndImportsTheFurnitureParameters) {
    UseConfiguration(PSETS_EXAMPLES_DIR "/config_ifc2x2.xml");
    // The host keeps lengths in metres here: 0.75 has to appear as 750 in the model, whose length
    // unit is the millimetre.
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    // The last row of the furniture group (the zone list) finds no zones: the run answers its false.
    ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall());

    IfcPropertySet_Hnd furniture = FindPropertySetByName(Wall(), "Pset_Furniture");
    ASSERT_TRUE(furniture.IsValid());
    EXPECT_DOUBLE_EQ(Real(furniture, "TopHeight"), 750.0); // the length factor of the project
    EXPECT_DOUBLE_EQ(Real(furniture, "Seats"), 4.0);
    ConfValueRow finish;
    finish.name = "Finish";
    ASSERT_TRUE(ReadConfPropertyValue(furniture, -1, finish));
    EXPECT_STREQ(finish.value.GetText(), "Oak");
    IfcPropertySet_Hnd link = FindPropertySetByName(Wall(), "Pset_HostLink");
    ASSERT_TRUE(link.IsValid());
    ConfValueRow id;
    id.name = "HostIdentifier";
    ASSERT_TRUE(ReadConfPropertyValue(link, -1, id));
    // The link set must name the exported host element itself, so its text is compared with the
    // identifier of this table.
    char guidText[40];
    FormatGuidPlain(table, guidText);
    EXPECT_STREQ(id.value.GetText(), guidText);
    EXPECT_EQ(TakeLog(), "");

    // The import writes the IFC values back into another table's parameters and sends them to the host.
    hostkit::HostGuid other = AddTable("Table 2", 0.1, 1, u"Pine", 0, 0);
    ConvertParamsOnImport(hostkit::kElemObject, other, Wall(), true);
    // The way back divides by the length factor: 750 / 1000 = 0.75 replaces the 0.1 set above.
    EXPECT_DOUBLE_EQ(HostNumber(other, "TopHeight"), 0.75);
    EXPECT_DOUBLE_EQ(HostNumber(other, "Seats"), 4.0);
    EXPECT_EQ(HostText(other, "Finish"), u"Oak");
    EXPECT_EQ(TakeLog(), "");
    FreePsetGlobals();
    EXPECT_EQ(WriteAndCheck(root_ / "conversion.ifc"), 0);
}

TEST_F(ParamConversionTest, QuantitiesWithExpressionAndUnitLandInTheirOwnSets) {
    UseConfiguration(PSETS_EXAMPLES_DIR "/config_ifc2x2.xml");
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    // Here the run is started directly and not through ConvertParamsOnExport, so the test first
    // makes sure that the configuration has rows for this mode.
    ASSERT_TRUE(IsConversionAvailable(kModeExport));
    RunParamConversion(&context_, hostkit::kElemObject, table, Wall(), kModeExport);
    EXPECT_EQ(TakeLog(), "");
    int32_t quantitySets = 0;
    IfcElementQuantity_Hnd qto;
    // Quantity sets are found by walking the wall's relations and comparing entity names, as
    // property sets hang on the same list.
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = Wall().GetIsDefinedBy();
    for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
        // A relation need not lead to a property definition; the validity test below passes over a
        // handle that holds nothing.
        IfcPropertySetDefinition_Hnd d = AsIfcRelDefinesByProperties(relations.GetAt(i)).GetRelatingPropertyDefinition();
        CXString entity;
        if (d.IsValid() && d.GetEntityName(entity) && entity.IsEqual("IfcElementQuantity")) {
            ++quantitySets;
            // The definition is wrapped again as a quantity set by its instance id, which is sound
            // only after the entity name has been compared. The last hit is kept, and the count
            // asserted after the loop makes it the only one.
            qto = IfcElementQuantity_Hnd(d.GetInstanceId());
        }
    }
    ASSERT_EQ(quantitySets, 1);
    ConfValueRow perimeter;
    perimeter.name = "Perimeter";
    // A quantity is read with its measure type as well as its name; the perimeter is a length and
    // the area below is an area.
    perimeter.dataType = "IfcLengthMeasure";
    ASSERT_TRUE(ReadConfQuantityValue(qto, -1, perimeter));
    EXPECT_DOUBLE_EQ(std::atof(perimeter.value.GetText()), 1.6); // Edges(2) = 0.8, QVParam*2
    ConfValueRow area;
    area.name = "TopArea";
    area.dataType = "IfcAreaMeasure";
    ASSERT_TRUE(ReadConfQuantityValue(qto, -1, area));
    EXPECT_DOUBLE_EQ(std::atof(area.value.GetText()), 1.2);
    EXPECT_EQ(WriteAndCheck(root_ / "quantities.ifc"), 0);
}

// One group with two quantity sets of one row each. The sets carry no name, only a
// MethodOfMeasurement, so the conversion has to notice where the rows of the first set end and
// those of the second begin.
const char* kTwoQuantitySets = R"(<Ifc_Pset_Config><Groups><Group Name="Tables"><LibName Type="Object" Name="Table*"/>
</Group></Groups><Mapping><Command Name="Save"><Group Name="Tables">
<IfcElementQuantity MethodOfMeasurement="Qto_A"><IfcQuantityLength Name="H" Type="IfcLengthMeasure" QVPARAMNAME="TopHeight" QVPARAMTYPE="Length"/></IfcElementQuantity>
<IfcElementQuantity MethodOfMeasurement="Qto_B"><IfcQuantityArea Name="S" Type="IfcAreaMeasure" QVPARAMNAME="TopArea" QVPARAMTYPE="Area"/></IfcElementQuantity>
</Group></Command></Mapping></Ifc_Pset_Config>)";

// If the rows were gathered across sets, one of the sets would hold two quantities or both rows
// would land in a single set.
TEST_F(ParamConversionTest, EachElementQuantityKeepsOnlyItsOwnRows) {
    UseConfigurationText(kTwoQuantitySets);
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    ASSERT_TRUE(ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall()));
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = Wall().GetIsDefinedBy();
    int32_t checked = 0;
    for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
        IfcPropertySetDefinition_Hnd d = AsIfcRelDefinesByProperties(relations.GetAt(i)).GetRelatingPropertyDefinition();
        CXString entity;
        // The entity name is compared only when the handle is valid and the name could be read;
        // other definitions on the wall are passed over.
        if (!d.IsValid() || !d.GetEntityName(entity) || !entity.IsEqual("IfcElementQuantity"))
            continue;
        IfcElementQuantity_Hnd qto(d.GetInstanceId());
        EXPECT_EQ(qto.GetQuantities().GetMemberCount(), 1) << qto.GetMethodOfMeasurement().GetText();
        ++checked;
    }
    // The check inside the loop says nothing if the loop finds no set, so the number of sets seen
    // is tested as well.
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(WriteAndCheck(root_ / "two-sets.ifc"), 0);
}

// Each row takes a different path: a missing parameter, a missing but optional one, a formula that
// does not parse, a valid formula with its placeholder in small letters, and a measure type that
// does not suit the integer parameter.
const char* kFailingRows = R"(<Ifc_Pset_Config><Usage><AbsentWarning Value="On"/></Usage><Groups><Group Name="Tables">
<LibName Type="Object" Name="Table*"/></Group></Groups><Mapping><Command Name="All"><Group Name="Tables">
<IfcPropertySet Name="Pset_Rows">
<IfcSimpleProperty Name="Missing" Type="IfcReal" QVPARAMNAME="NoSuchParam" QVPARAMTYPE="Real"/>
<IfcSimpleProperty Name="Quiet" Type="IfcReal" QVPARAMNAME="NoSuchEither" QVPARAMTYPE="Real" OPTIONAL="True"/>
<IfcSimpleProperty Name="Broken" Type="IfcReal" QVPARAMNAME="TopHeight" QVPARAMTYPE="Length" CalcQVVal="QVParam*(" CalcIfcVal="((IfcParam"/>
<IfcSimpleProperty Name="Doubled" Type="IfcReal" QVPARAMNAME="TopHeight" QVPARAMTYPE="Length" CalcQVVal="qvparam*2"/>
<IfcSimpleProperty Name="Wrong" Type="IfcAreaMeasure" QVPARAMNAME="Seats" QVPARAMTYPE="Integer"/>
</IfcPropertySet></Group></Command></Mapping></Ifc_Pset_Config>)";

// One bad row must not stop the others: the rows after the missing parameter are still converted,
// and the set is still written.
TEST_F(ParamConversionTest, FailingRowsAreReportedOneLineEachAndExpressionsThatDoNotParseLeaveTheValue) {
    UseConfigurationText(kFailingRows);
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall());
    std::string log = TakeLog();
    // The whole line is compared from the library part's name to the property type, because a user
    // finds the faulty configuration row by these names.
    EXPECT_NE(log.find("Error: 'Undefined Parameter'! Libpart name: 'Table 1' Parameter name: 'NoSuchParam' type: "
                       "'Real' PropertySet name: 'Pset_Rows' Property name: 'Missing' type: 'IfcReal'."),
              std::string::npos)
        << log;
    // A row marked OPTIONAL is skipped without a report when its parameter is missing.
    EXPECT_EQ(log.find("NoSuchEither"), std::string::npos);
    // This can only come from the row "Wrong": the two missing parameters never reach the writing,
    // and "Broken" and "Doubled" are read back below.
    EXPECT_NE(log.find("'Write property failure'"), std::string::npos);
    IfcPropertySet_Hnd set = FindPropertySetByName(Wall(), "Pset_Rows");
    // The set has to exist in spite of the failed rows, and the reads below need a valid handle.
    ASSERT_TRUE(set.IsValid());
    EXPECT_DOUBLE_EQ(Real(set, "Broken"), 0.75);  // not evaluated: the value as read
    EXPECT_DOUBLE_EQ(Real(set, "Doubled"), 1.5);  // "QVParam" found whatever its letter case

    // A library part that no group takes is warned about.
    hostkit::HostGuid chair = AddTable("Chair", 0.4, 1, u"Ash", 0, 0);
    // The name "Chair" does not match "Table*", so nothing is converted and the answer is false.
    // The number in the warning is the type of the element, here an object.
    EXPECT_FALSE(ConvertParamsOnExport(context_, hostkit::kElemObject, chair, Wall()));
    EXPECT_NE(TakeLog().find("Warning: LibName=Chair has no conversion. TypeID:6 !"), std::string::npos);

    // The import side: a broken CalcIfcVal leaves the value read.
    hostkit::HostGuid other = AddTable("Table 2", 0.1, 1, u"Pine", 0, 0);
    ConvertParamsOnImport(hostkit::kElemObject, other, Wall(), true);
    // The failed export rows left no property in the set, so the import has nothing to read for
    // them and reports that.
    EXPECT_NE(TakeLog().find("'Property not found'"), std::string::npos);
    FreePsetGlobals();
}

// Each way has its own formula: the export's over the host value before the unit factor, the import's over the
// IFC value after it, its placeholder in any letter case.
TEST_F(ParamConversionTest, EachWayAppliesItsFormulaToTheHostSideOfTheUnitFactor) {
    // The order of formula and factor is visible in the numbers, because the formula adds a
    // constant. A pure multiplication would give the same result either way round.
    UseConfigurationText(R"(<Ifc_Pset_Config><Groups><Group Name="Tables"><LibName Type="Object" Name="Table*"/>
</Group></Groups><Mapping><Command Name="All"><Group Name="Tables"><IfcPropertySet Name="Pset_Formulas">
<IfcSimpleProperty Name="TopHeight" Type="IfcReal" QVPARAMNAME="TopHeight" QVPARAMTYPE="Length" CONVERSION="Length"
 CalcQVVal="QVParam*2+0.5" CalcIfcVal="(ifcparam-0.5)/2"/>
</IfcPropertySet></Group></Command></Mapping></Ifc_Pset_Config>)");
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    ASSERT_TRUE(ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall()));
    IfcPropertySet_Hnd set = FindPropertySetByName(Wall(), "Pset_Formulas");
    ASSERT_TRUE(set.IsValid());
    // With the factor applied first, the result would be 750 * 2 + 0.5 = 1500.5 instead of 2000.
    EXPECT_DOUBLE_EQ(Real(set, "TopHeight"), 2000.0); // 0.75 * 2 + 0.5, then in the project's millimetres

    hostkit::HostGuid other = AddTable("Table 2", 0.1, 1, u"Pine", 0, 0);
    ConvertParamsOnImport(hostkit::kElemObject, other, Wall(), true);
    // The 2000 is first brought back to 2 and then put through the formula. The other way round,
    // (2000 - 0.5) / 2 / 1000 would give 0.99975.
    EXPECT_DOUBLE_EQ(HostNumber(other, "TopHeight"), 0.75); // (2 - 0.5) / 2
    EXPECT_EQ(TakeLog(), "");
    FreePsetGlobals();
}

// A row names a parameter, and a property of its set, in any letter case, as the host's own look-ups do, both
// ways; a text type other than "IfcString" holds the text as itself.
TEST_F(ParamConversionTest, ParametersAreNamedInAnyLetterCaseBothWays) {
    // "SEATS" and "finish" differ from the host's "Seats" and "Finish" in letter case only, so an
    // exact comparison would report both as undefined.
    UseConfigurationText(R"(<Ifc_Pset_Config><Groups><Group Name="Tables"><LibName Type="Object" Name="Table*"/>
</Group></Groups><Mapping><Command Name="All"><Group Name="Tables"><IfcPropertySet Name="Pset_Case">
<IfcSimpleProperty Name="Seats" Type="IfcInteger" QVPARAMNAME="SEATS" QVPARAMTYPE="Integer"/>
<IfcSimpleProperty Name="Finish" Type="IfcText" QVPARAMNAME="finish" QVPARAMTYPE="String"/>
</IfcPropertySet></Group></Command></Mapping></Ifc_Pset_Config>)");
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    ASSERT_TRUE(ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall()));
    IfcPropertySet_Hnd set = FindPropertySetByName(Wall(), "Pset_Case");
    ASSERT_TRUE(set.IsValid());
    EXPECT_DOUBLE_EQ(Real(set, "Seats"), 4.0);
    ConfValueRow finish;
    finish.name = "Finish";
    ASSERT_TRUE(ReadConfPropertyValue(set, -1, finish));
    // The text must come back as it was stored, without quotes or other additions.
    EXPECT_STREQ(finish.value.GetText(), "Oak");
    EXPECT_EQ(TakeLog(), "");

    hostkit::HostGuid other = AddTable("Table 2", 0.1, 1, u"Pine", 0, 0);
    ConvertParamsOnImport(hostkit::kElemObject, other, Wall(), true);
    // On the way back the same names are used to find the host parameters to write to.
    EXPECT_DOUBLE_EQ(HostNumber(other, "Seats"), 4.0);
    EXPECT_EQ(HostText(other, "Finish"), u"Oak");
    EXPECT_EQ(TakeLog(), "");

    // A row naming the set's property in another letter case finds it too, as the readers of the set do.
    UseConfigurationText(R"(<Ifc_Pset_Config><Groups><Group Name="Tables"><LibName Type="Object" Name="Table*"/>
</Group></Groups><Mapping><Command Name="All"><Group Name="Tables"><IfcPropertySet Name="Pset_Case">
<IfcSimpleProperty Name="SEATS" Type="IfcInteger" QVPARAMNAME="Seats" QVPARAMTYPE="Integer"/>
</IfcPropertySet></Group></Command></Mapping></Ifc_Pset_Config>)");
    // The wall still holds "Seats" from the export above, while the new configuration asks for
    // "SEATS". Nothing is exported again, so the value can only come from that older property.
    hostkit::HostGuid third = AddTable("Table 3", 0.1, 1, u"Pine", 0, 0);
    ConvertParamsOnImport(hostkit::kElemObject, third, Wall(), true);
    EXPECT_DOUBLE_EQ(HostNumber(third, "Seats"), 4.0);
    EXPECT_EQ(TakeLog(), "");
    FreePsetGlobals();
    EXPECT_EQ(WriteAndCheck(root_ / "letter-case.ifc"), 0);
}

// The "Legs" parameter does not exist on the tables and the row is optional, so the first set is
// never created. This makes the step to the second set start without a current set.
const char* kAbsentSetFirst = R"(<Ifc_Pset_Config><Groups><Group Name="Tables"><LibName Type="Object" Name="Table*"/>
</Group></Groups><Mapping><Command Name="All"><Group Name="Tables">
<IfcPropertySet Name="Pset_Absent"><IfcSimpleProperty Name="Legs" Type="IfcInteger" QVPARAMNAME="Legs" QVPARAMTYPE="Integer" OPTIONAL="True"/></IfcPropertySet>
<IfcPropertySet Name="Pset_Furniture"><IfcSimpleProperty Name="Seats" Type="IfcInteger" QVPARAMNAME="Seats" QVPARAMTYPE="Integer"/></IfcPropertySet>
</Group></Command></Mapping></Ifc_Pset_Config>)";

// The first set of the rows is not on the object and none of its rows is written: the rows of the next set still
// find that set's properties, to overwrite on export and to read on import.
TEST_F(ParamConversionTest, ASetTheObjectLacksDoesNotHideTheNextSet) {
    UseConfigurationText(kAbsentSetFirst);
    // WriteConfProperty fills this handle with the set it creates. The handle is kept through the
    // export, and the reads below go to that original set, not to one looked up later.
    IfcPropertySet_Hnd set;
    ConfValueRow seats;
    seats.setName = "Pset_Furniture";
    seats.name = "Seats";
    seats.dataType = "IfcInteger";
    // The set starts with 8 and the table with 6, so the value read later tells whether the
    // existing property was overwritten.
    seats.value = "8";
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, seats));

    hostkit::HostGuid table = AddTable("Table 1", 0.75, 6, u"Oak", 1.2, 0.8);
    // The optional row that is left out does not spoil the answer: the run still counts as
    // successful.
    EXPECT_TRUE(ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall()));
    EXPECT_EQ(TakeLog(), "");
    int32_t sets = 0;
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = Wall().GetIsDefinedBy();
    for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
        IfcPropertySetDefinition_Hnd d = AsIfcRelDefinesByProperties(relations.GetAt(i)).GetRelatingPropertyDefinition();
        // The name of a set is optional in IFC. An invalid definition gets an unset label here, so
        // both cases are handled by the same test below.
        const IfcLabel name = d.IsValid() ? d.GetName() : IfcLabel();
        // Adds 1 for a match and 0 otherwise. The text pointer is tested first, since a
        // std::string must not be made from null.
        sets += name.IsSet() == kIfcTrue && name.GetText() && std::string(name.GetText()) == "Pset_Furniture";
    }
    // A second set of this name would mean that the export had not found the existing one and had
    // created its own.
    EXPECT_EQ(sets, 1);
    EXPECT_DOUBLE_EQ(Real(set, "Seats"), 6.0);
    // One member shows that the property was overwritten in place and not added a second time
    // beside the old one.
    EXPECT_EQ(set.GetHasProperties().GetMemberCount(), 1);

    hostkit::HostGuid other = AddTable("Table 2", 0.1, 1, u"Pine", 0, 0);
    ConvertParamsOnImport(hostkit::kElemObject, other, Wall(), true);
    EXPECT_EQ(TakeLog(), "");
    // The second table began with 1; the 6 comes from the wall, so the import also got past the
    // missing first set.
    EXPECT_DOUBLE_EQ(HostNumber(other, "Seats"), 6.0);
    FreePsetGlobals();
    EXPECT_EQ(WriteAndCheck(root_ / "absent-first.ifc"), 0);
}

TEST_F(ParamConversionTest, ReportLinesKeepLongNamesWhole) {
    // At 1500 characters the name alone is longer than common fixed text buffers, and it stands in
    // the middle of the report line with more text after it.
    std::string longName(1500, 'p');
    UseConfigurationText(std::string(R"(<Ifc_Pset_Config><Groups><Group Name="Tables"><LibName Type="Object" Name="Table*"/>
</Group></Groups><Mapping><Command Name="Save"><Group Name="Tables"><IfcPropertySet Name="S">
<IfcSimpleProperty Name="N" Type="IfcReal" QVPARAMTYPE="Real" QVPARAMNAME=")") + longName +
                         R"("/></IfcPropertySet></Group></Command></Mapping></Ifc_Pset_Config>)");
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    ConvertParamsOnExport(context_, hostkit::kElemObject, table, Wall());
    std::string log;
    // The texts are joined without a separator, so the search below works whether the report is
    // held in one entry or several.
    for (const auto& line : host().ReportLines())
        log += line.text;
    // Besides the whole name this also covers what follows it, so a line cut off behind the name
    // would fail too.
    EXPECT_NE(log.find(longName + "' type: 'Real' PropertySet name: 'S'"), std::string::npos);
    // The report was read in place here and not through TakeLog, so it is emptied explicitly.
    host().ClearReport();
    FreePsetGlobals();
}

TEST_F(ParamConversionTest, NoExportRowsLeaveTheElementAloneWithoutWarning) {
    // The only command is "Load", so there is nothing to do on export, although AbsentWarning is
    // on and the chair belongs to no group. A warning for every element would be useless noise
    // with such a configuration.
    UseConfigurationText(R"(<Ifc_Pset_Config><Usage><AbsentWarning Value="On"/></Usage><Mapping><Command Name="Load">
<Group Name="Nothing"><IfcPropertySet Name="S"><IfcSimpleProperty Name="N" Type="IfcReal" QVPARAMNAME="A" QVPARAMTYPE="Real"/>
</IfcPropertySet></Group></Command></Mapping></Ifc_Pset_Config>)");
    hostkit::HostGuid chair = AddTable("Chair", 0.4, 1, u"Ash", 0, 0);
    EXPECT_FALSE(ConvertParamsOnExport(context_, hostkit::kElemObject, chair, Wall()));
    EXPECT_EQ(TakeLog(), "");
    // The set named in the import rows must not be created by an export.
    EXPECT_FALSE(FindPropertySetByName(Wall(), "S").IsValid());
    FreePsetGlobals();
}

TEST_F(ParamConversionTest, AnElementNotInTheProjectIsNotConverted) {
    UseConfiguration(PSETS_EXAMPLES_DIR "/config_ifc2x2.xml");
    hostkit::HostGuid table = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    hostkit::HostGuid gone = table;
    // Flipping some bits gives an identifier that differs from the table's and belongs to no
    // element of the project.
    gone.data1 ^= 0x5a5a5a5au;
    EXPECT_FALSE(ConvertParamsOnExport(context_, hostkit::kElemObject, gone, Wall()));
    EXPECT_EQ(TakeLog(), "");   // no element, so no warning that its library part has no conversion
    // Nothing may be left on the wall either: the missing element has to be noticed before the
    // first set is written.
    EXPECT_FALSE(FindPropertySetByName(Wall(), "Pset_Furniture").IsValid());
    FreePsetGlobals();
}

TEST_F(ParamConversionTest, UpdateRunTakesOnlyElementsWithTheirStoredGlobalId) {
    UseConfiguration(PSETS_EXAMPLES_DIR "/config_ifc2x2.xml");
    // The wall's property set carries the values; two tables, only the first with the wall's GlobalId stored.
    IfcPropertySet_Hnd set;
    ConfValueRow row;
    row.setName = "Pset_Furniture";
    row.name = "Seats";
    row.dataType = "IfcInteger";
    row.value = "8";
    // The set is written directly and not by an export, so the 8 differs from the 4 seats of both
    // tables and its arrival can be seen.
    ASSERT_TRUE(WriteConfProperty(context_, Wall(), set, row));
    hostkit::HostGuid stored = AddTable("Table 1", 0.75, 4, u"Oak", 1.2, 0.8);
    hostkit::HostGuid plain = AddTable("Table 2", 0.75, 4, u"Oak", 1.2, 0.8);
    {
        // The block ends the life of the record table before the update run starts, so the run
        // does not meet records still held by the test.
        ElemTable records(1);
        // Type and identifier have to be in the record before the fetch, which uses them to find
        // the element; the GlobalId is stored only once the element has been fetched.
        records.SetTypeId(kFirstRecord, hostkit::kElemObject);
        records.SetGuid(kFirstRecord, stored);
        ASSERT_TRUE(records.FetchElem(kFirstRecord));
        // This stored GlobalId is the only link between the first table and the wall. The second
        // table gets none, although its library part fits the same group.
        ASSERT_TRUE(records.UpdateUserDataHeader(kFirstRecord, building_.wall.GetGlobalId().GetText(), 1));
    }
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    roots.AddHandle(building_.wall);
    // The project has no host element that carries its GlobalId. It is in the list to show that
    // such an entry is passed over without making the run fail.
    roots.AddHandle(building_.project);
    ASSERT_TRUE(UpdateElementsFromIfcModel(roots));
    EXPECT_DOUBLE_EQ(HostNumber(stored, "Seats"), 8.0);
    // Matching the library part is not enough for an update: without a stored GlobalId the table
    // keeps its 4 seats.
    EXPECT_DOUBLE_EQ(HostNumber(plain, "Seats"), 4.0);
    EXPECT_EQ(GetConversionConfig(), nullptr); // the update run lets go of the configuration
}

} // namespace
