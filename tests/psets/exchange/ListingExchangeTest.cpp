// The listing-database records and their exchange: values read back from single values, record equality, the
// element fetchers, the complex-property tree written once per export and shared by the elements' sets, the
// tree read back from the model, the selected-element lists, and values stored into record fields and
// library-part parameters by name.
#include "PsetExchangeFixture.h"

#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "psets/ElemFieldTables.h"
#include "psets/listing/ListingExchange.h"
#include "psets/listing/ListingRecords.h"
#include "psets/listing/SelectedElements.h"
#include "shell/RecordEnvironment.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A listing export needs a current exchange, which LoadListingDatabaseFromModel creates while the
// extended option is on. ExportListing then writes an element's sets, and the exchange remembers
// the components, descriptors and keys already written so that later elements share them.
// FreeListingExchange ends the run; loading again rebuilds the records from the model.
class ListingExchangeTest : public PsetExchangeTest {
protected:
    // The current exchange is held outside the fixture, so it would outlive the test. It is freed
    // before the base class takes down its own state, and the next test starts without one.
    void TearDown() override {
        FreeListingExchange();
        PsetExchangeTest::TearDown();
    }
    // Exports the element's listing data and relates its sets to object.
    void ExportListing(const hostkit::HostGuid& guid, const IfcAnyHandle& object) {
        ElemTable table(1);
        Load(table, hostkit::kElemWall, guid);
        std::vector<IfcPropertySet_Hnd> sets;
        // Exporting only collects the sets; they are tied to the object in the next step. An
        // element without assignments leaves the list empty, and then no relation is written
        // either.
        ExportElementListingData(table, kFirstRecord, target_, sets);
        RelateListingSets(target_, sets, object);
    }
};

// The kind of value object follows from the IFC type of the nominal value: a label gives code 3, a
// length 2, an integer 1. The caller owns the returned object, hence the unique_ptr around the
// calls.
TEST_F(ListingExchangeTest, ValueObjectsTakeTheKindOfTheNominalValue) {
    struct Case {
        IfcValue value;
        int32_t typeCode;
    } cases[] = {{IfcValue(IfcLabel("Plaster")), 3}, {IfcValue(IfcLengthMeasure(2.5)), 2}, {IfcValue(IfcInteger(7)), 1}};
    for (const Case& c : cases) {
        IfcPropertySingleValue_Hnd single = pset::NewSingleValue(target_, "Probe", c.value);
        std::unique_ptr<CPropValue> value(CreatePropValue(single));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->TypeCode(), c.typeCode);
        EXPECT_STREQ(value->Name().GetText(), "Probe");
    }
    std::unique_ptr<CPropValue> integer(CreatePropValue(pset::NewSingleValue(target_, "N", IfcValue(IfcInteger(7)))));
    // An integer needs four bytes. A buffer one byte short is refused, not filled in part.
    char four[4], three[3];
    EXPECT_TRUE(integer->GetValue(four, sizeof four));
    EXPECT_FALSE(integer->GetValue(three, sizeof three));
    // A boolean has no value object of its own, so callers must be ready for null.
    EXPECT_EQ(CreatePropValue(pset::NewSingleValue(target_, "B", IfcValue(IfcBoolean(true)))), nullptr);
}

// A value finds its field through the row table of the element type, by name, and is stored only
// if its kind suits the field. The return value tells whether anything was stored.
TEST_F(ListingExchangeTest, ValuesGoIntoTheRecordFieldOfTheirNameAndKind) {
    const ElemFieldRow* wallFields = nullptr;
    const ElemFieldRow* columnFields = nullptr;
    const char* word = nullptr;
    ASSERT_TRUE(ElemFieldTable(hostkit::kElemWall, &wallFields, &word));
    ASSERT_TRUE(ElemFieldTable(hostkit::kElemColumn, &columnFields, &word));
    char lineType[256] = {};
    const int32_t lineTypeIndex = 1;
    // The name is asked from the host, so the test does not depend on what the line type at index
    // 1 is called. The value carries this name, while the record field takes the index.
    ASSERT_TRUE(recenv::GetAttributeName(hostkit::kAttrLineType, lineTypeIndex, lineType));
    auto value = [&](const char* name, IfcValue v) {
        return std::unique_ptr<CPropValue>(CreatePropValue(pset::NewSingleValue(target_, name, v)));
    };
    hostkit::HostElemRecord wall{}, column{};
    // Longer than the info field, to show that the text is shortened and still ends with its zero.
    const std::string longInfo(300, 'x');
    EXPECT_TRUE(value("INFO", IfcValue(IfcLabel(longInfo.c_str())))->StoreIntoRecord(&wall, wallFields));
    EXPECT_EQ(std::strlen(wall.wall.info), sizeof wall.wall.info - 1); // cut to the field
    EXPECT_TRUE(value("WALL USECOMPPENS", IfcValue(IfcInteger(1)))->StoreIntoRecord(&wall, wallFields));
    EXPECT_EQ(wall.wall.useCompositePens, 1);
    EXPECT_TRUE(value("WALL CONTLTYPE", IfcValue(IfcLabel(lineType)))->StoreIntoRecord(&wall, wallFields));
    EXPECT_EQ(wall.wall.lineType, lineTypeIndex);
    EXPECT_TRUE(value("COLUMN VENTHICK", IfcValue(IfcLengthMeasure(0.05)))->StoreIntoRecord(&column, columnFields));
    EXPECT_DOUBLE_EQ(column.column.veneerThickness, 0.05);
    EXPECT_TRUE(value("COLUMN CORETYPE", IfcValue(IfcInteger(2)))->StoreIntoRecord(&column, columnFields));
    EXPECT_EQ(column.column.coreType, 2);

    // Nothing is stored under another name, into a field of another kind or for a line type the host lacks.
    const hostkit::HostElemRecord before = wall;
    EXPECT_FALSE(value("NO SUCH FIELD", IfcValue(IfcInteger(4)))->StoreIntoRecord(&wall, wallFields));
    // The name exists, but an integer does not go into a text field; the next line tries the
    // reverse.
    EXPECT_FALSE(value("INFO", IfcValue(IfcInteger(4)))->StoreIntoRecord(&wall, wallFields));
    EXPECT_FALSE(value("WALL USECOMPPENS", IfcValue(IfcLabel("yes")))->StoreIntoRecord(&wall, wallFields));
    // Kind and field are right here, but the name cannot be turned into an index, so the earlier
    // line type must stay.
    EXPECT_FALSE(value("WALL CONTLTYPE", IfcValue(IfcLabel("no line type of this name")))->StoreIntoRecord(&wall, wallFields));
    // Comparing the whole record shows that the refused values changed no other field either.
    EXPECT_EQ(std::memcmp(&before, &wall, sizeof wall), 0);
}

// A property sets the parameter whose name is its own with "IFC_" in front, so "Height" goes to
// "IFC_Height".
TEST_F(ListingExchangeTest, ValuesSetThePrefixedParametersOfTheLibraryPart) {
    const int32_t lib = AddLibPart(hostkit::kLibObject, "Sign");
    host().Library().Find(lib)->params = {Param("IFC_Height", 4, 1.0), Param("IFC_Text", 12, 0, u"")};
    host::Element& e = AddElement(hostkit::kElemObject, [&](host::Element& el) {
        el.Record().object.libIndex = lib;
        el.Record().header.hasMemo = 1;
        el.memo.params = {Param("IFC_Height", 4, 1.0), Param("IFC_Text", 12, 0, u"")};
    });
    ElemTable table(1);
    Load(table, hostkit::kElemObject, e.Record().header.guid);
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    auto value = [&](const char* name, IfcValue v) {
        return std::unique_ptr<CPropValue>(CreatePropValue(pset::NewSingleValue(target_, name, v)));
    };
    // An integer is accepted for a real parameter: 3 is read back as 3.0 below.
    EXPECT_TRUE(value("Height", IfcValue(IfcInteger(3)))->SetAsParameter(table, kFirstRecord));
    EXPECT_TRUE(value("Text", IfcValue(IfcLabel("EXIT")))->SetAsParameter(table, kFirstRecord));
    // The part has no "IFC_Depth", so the value is refused; no parameter is added for it.
    EXPECT_FALSE(value("Depth", IfcValue(IfcLengthMeasure(2.0)))->SetAsParameter(table, kFirstRecord));
    // The table was made for one record, and a record beyond it is refused.
    EXPECT_FALSE(value("Height", IfcValue(IfcInteger(3)))->SetAsParameter(table, RecordAt(5)));
    double height = 0;
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "IFC_Height", -1, &height));
    EXPECT_DOUBLE_EQ(height, 3.0);
    CXString text;
    ASSERT_TRUE(table.GetLibPartParamText(kFirstRecord, "IFC_Text", text));
    EXPECT_STREQ(text.GetText(), "EXIT");
}

// Codes are compared without letter case, so "d1" equals "D1". The key code counts as well: "K2"
// against none makes the two differ.
TEST_F(ListingExchangeTest, DescriptorsDifferingInTheCaseOfTheirCodeAreEqual) {
    CXListElemDescriptor a, b;
    listing::CopyText(a.code, sizeof a.code, "d1");
    listing::CopyText(b.code, sizeof b.code, "D1");
    EXPECT_TRUE(listing::Equal(a, b));
    listing::CopyText(b.keyCode, sizeof b.keyCode, "K2");
    EXPECT_FALSE(listing::Equal(a, b));
}

TEST_F(ListingExchangeTest, FetchersReadTheAssignmentsAndSkipAnUnknownReferenceKind) {
    AddListingDatabase();
    // The first component refers to the database by index; the second entry has a reference kind
    // the fetcher does not know.
    hostkit::HostGuid wall = AddWall({ByIndex(1), host::ListEntry{"C2", 1, 0, 1}}, {ByIndex(1)});
    ElemTable table(1);
    Load(table, hostkit::kElemWall, wall);
    CXAPI_ElementComponents components(table, kFirstRecord);
    // The count covers every assignment, readable or not, so a caller has to check the result of
    // each GetComponent.
    ASSERT_EQ(components.Count(), 2);
    CXListElemComponent component;
    ASSERT_TRUE(components.GetComponent(0, &component));
    EXPECT_STREQ(component.name, "Plaster");
    EXPECT_STREQ(component.keyCode, "K1");
    EXPECT_DOUBLE_EQ(component.quantity, 12.5);
    EXPECT_FALSE(components.GetComponent(1, &component));
    // The reason for a failed fetch is kept in the fetcher, and the component before it stays
    // readable.
    EXPECT_EQ(components.LastResult(), listing::kResultBadReference);
    CXAPI_ElementDescriptors descriptors(table, kFirstRecord);
    CXListElemDescriptor descriptor;
    ASSERT_TRUE(descriptors.GetDescriptor(0, &descriptor));
    EXPECT_STREQ(descriptor.LongText(), "Load-bearing wall");
    CXListElemProperty property;
    // The wall was given components and descriptors but no properties, so even index 0 fails.
    EXPECT_FALSE(CXAPI_ElementProperties(table, kFirstRecord).GetProperty(0, &property));
}

TEST_F(ListingExchangeTest, TwoElementsShareOneComponentAndTheFileIsValid) {
    AddListingDatabase();
    SetExtendedOption(true);
    // The option has to be on before this call, and this call has to come before the first export;
    // otherwise there is no exchange for the elements to share.
    ASSERT_TRUE(LoadListingDatabaseFromModel(building_.project));
    hostkit::HostGuid first = AddWall({ByIndex(1)}, {ByIndex(1)});
    hostkit::HostGuid second = AddWall({ByIndex(1), ByIndex(2)}, {});
    IfcWallStandardCase_Hnd other = NewWall();
    ExportListing(first, building_.wall);
    ExportListing(second, other);

    // The database set, the database, three keys (a component's key is named after the component, the
    // descriptor's after the host's key), two components and the descriptor.
    EXPECT_EQ(CountOf("IfcComplexProperty"), 1 + 1 + 3 + 2 + 1);
    // The database tree hangs on the building in a single set, however many elements refer to it.
    ASSERT_EQ(SetsNamed(building_.building, listing::kBuildingSetName).size(), 1u);
    std::vector<IfcPropertySet_Hnd> firstSets = SetsNamed(building_.wall, listing::kComponentsSetName);
    std::vector<IfcPropertySet_Hnd> secondSets = SetsNamed(other, listing::kComponentsSetName);
    ASSERT_EQ(firstSets.size(), 1u);
    ASSERT_EQ(secondSets.size(), 1u);
    // Each wall has its own set, but the first member of both is the same instance, not an equal
    // copy.
    EXPECT_EQ(pset::MembersOf(firstSets[0])[0].GetInstanceId(), pset::MembersOf(secondSets[0])[0].GetInstanceId());
    EXPECT_EQ(SetsNamed(building_.wall, listing::kDescriptorsSetName).size(), 1u);
    EXPECT_TRUE(SetsNamed(other, listing::kDescriptorsSetName).empty()); // only components
    ExpectValidFile("listing.ifc");
}

TEST_F(ListingExchangeTest, ASecondRunReadsTheTreeBackAndWritesNoDuplicate) {
    AddListingDatabase();
    SetExtendedOption(true);
    hostkit::HostGuid wall = AddWall({ByIndex(1)}, {ByIndex(1)});
    ASSERT_TRUE(LoadListingDatabaseFromModel(building_.project));
    ExportListing(wall, building_.wall);
    // Counted after the first run, as the number the second run must not exceed.
    const int32_t complexes = CountOf("IfcComplexProperty");
    // Drops the records held in memory, so whatever the exchange holds after the next load was
    // read from the model.
    FreeListingExchange();

    ASSERT_TRUE(LoadListingDatabaseFromModel(building_.project));
    CXListingExchange* exchange = CurrentListingExchange();
    ASSERT_NE(exchange, nullptr);
    EXPECT_EQ(exchange->Databases().size(), 1u);
    EXPECT_EQ(exchange->Keys().size(), 2u); // the component's key and the descriptor's
    ASSERT_EQ(exchange->Components().size(), 1u);
    EXPECT_STREQ(exchange->Components()[0].unitCode, "M2");
    ASSERT_EQ(exchange->Descriptors().size(), 1u);
    EXPECT_STREQ(exchange->Descriptors()[0].LongText(), "Load-bearing wall");
    // The new wall needs sets of its own, yet their members are found among the records read back,
    // so the number of complex properties stays the same.
    ExportListing(wall, NewWall());
    EXPECT_EQ(CountOf("IfcComplexProperty"), complexes);
}

TEST_F(ListingExchangeTest, AnElementExportedAgainIntoTheModelKeepsOneSetOfEachName) {
    AddListingDatabase();
    SetExtendedOption(true);
    ASSERT_TRUE(LoadListingDatabaseFromModel(building_.project));
    hostkit::HostGuid wall = AddWall({ByIndex(1)}, {ByIndex(1)});
    hostkit::HostGuid other = AddWall({ByIndex(1)}, {});
    IfcWallStandardCase_Hnd otherWall = NewWall();
    // The other wall is exported first and shares component 1, so replacing the sets of the second
    // wall could damage it if shared members were deleted too.
    ExportListing(other, otherWall);
    ExportListing(wall, building_.wall);
    const int32_t complexes = CountOf("IfcComplexProperty");
    const int32_t sets = CountOf("IfcPropertySet");
    const int32_t relations = CountOf("IfcRelDefinesByProperties");
    // Exported twice more, since the set found by the third export was itself written by a repeat.
    ExportListing(wall, building_.wall);
    ExportListing(wall, building_.wall);
    EXPECT_EQ(SetsNamed(building_.wall, listing::kComponentsSetName).size(), 1u);
    EXPECT_EQ(SetsNamed(building_.wall, listing::kDescriptorsSetName).size(), 1u);
    // Equal totals show that replaced sets and their relations do not stay behind unattached in
    // the model.
    EXPECT_EQ(CountOf("IfcPropertySet"), sets);
    EXPECT_EQ(CountOf("IfcRelDefinesByProperties"), relations);
    // The records of the building's tree stay, and so do the sets of the other element that share them.
    EXPECT_EQ(CountOf("IfcComplexProperty"), complexes);
    ASSERT_EQ(SetsNamed(otherWall, listing::kComponentsSetName).size(), 1u);
    // The set must still have its member, not merely exist.
    EXPECT_EQ(pset::MembersOf(SetsNamed(otherWall, listing::kComponentsSetName)[0]).size(), 1u);
    ExpectValidFile("listing-again.ifc");
}

TEST_F(ListingExchangeTest, WithTheOptionOffNothingIsWritten) {
    AddListingDatabase();
    hostkit::HostGuid wall = AddWall({ByIndex(1)}, {ByIndex(1)});
    EXPECT_FALSE(LoadListingDatabaseFromModel(building_.project));
    // Without an exchange the export must simply write nothing; it is still called with a wall
    // that has assignments.
    ExportListing(wall, building_.wall);
    EXPECT_EQ(CountOf("IfcComplexProperty"), 0);
    EXPECT_EQ(CurrentListingExchange(), nullptr);
}

TEST_F(ListingExchangeTest, AnElementWithoutAssignmentsGetsNoSet) {
    AddListingDatabase();
    SetExtendedOption(true);
    hostkit::HostGuid wall = AddWall({}, {});
    // Compared with the count before the export, since the fixture's model may already have
    // relations.
    const int32_t relations = CountOf("IfcRelDefinesByProperties");
    ExportListing(wall, building_.wall);
    EXPECT_EQ(CountOf("IfcRelDefinesByProperties"), relations);
}

// An empty list contains no guid, and a filled one only those pushed; the default guid is not
// taken as a match for another.
TEST_F(ListingExchangeTest, SelectedElementListFindsGuids) {
    SelectedElementList list;
    hostkit::HostGuid some{7, 1, 2, {3}};
    EXPECT_FALSE(SelectedElementList::ContainsGuid(list, hostkit::HostGuid{}));
    list.Push(SelectedElement(17, some, 1));
    EXPECT_TRUE(SelectedElementList::ContainsGuid(list, some));
    EXPECT_FALSE(SelectedElementList::ContainsGuid(list, hostkit::HostGuid{}));
}

} // namespace
