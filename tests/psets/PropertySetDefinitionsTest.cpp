// The property-set definitions: the add-on's resource DATA 1002 read by the XML factory, the filling of sets
// by name, the enumeration registry, and the rules for names, duplicates and property types without class.
#include "psets/CXEnumRegistry.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "hostlayer/HostDialogs.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Enumerations go into static registry functions, not into a factory, so one test's sets would
// otherwise decide what the next one finds. The registry is emptied on both sides of a test, and
// addOn_ is a member, so the hosted add-on is there before SetUp runs and still there in TearDown.
class DefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override { CXEnumRegistry::Clear(); }
    void TearDown() override { CXEnumRegistry::Clear(); }
    HostedAddOn addOn_;
};

// Answers a text for a null property too, so a missing property fails the comparison by name and
// does not end the test run.
std::string Name(const CXProperty* property) { return property ? property->GetName().GetText() : "<none>"; }

TEST_F(DefinitionsTest, EverySetOfTheResourceFillsASetByName) {
    CXPropertySetFactoryXML* factory = CXPropertySetFactoryXML::Instance();
    ASSERT_TRUE(factory->HasDefinitions());
    CXPagedArray<CXString> names;
    ASSERT_TRUE(factory->CollectSetNames(names));
    // A lower bound, not the exact number, so that the resource can gain sets without a change
    // here.
    EXPECT_GE(names.GetCount(), 100);
    std::set<std::string> seen;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        const CXString& name = names.At(i);
        SCOPED_TRACE(name.GetText());
        if (!seen.insert(name.GetText()).second)
            continue; // a name defined twice fills from its first definition
        CXPropertySet set(name.GetText());
        // Given a set, the factory fills it and returns the same pointer, so this one stays on the
        // stack and must not be deleted. Given nullptr, as in the tests below, it makes a set
        // which the caller has to delete.
        ASSERT_EQ(factory->CreatePropertySet(name, &set), &set);
        // The filter flag tells that a definition filled the set: a name without a definition
        // leaves it false.
        EXPECT_TRUE(set.filter);
        EXPECT_GT(set.GetCount(), 0);
        for (int32_t k = 0; k < set.GetCount(); ++k) {
            const CXProperty* property = set.GetProperty(k);
            EXPECT_FALSE(property->GetName().IsEmpty());
            // The state of a property fresh from a definition: it can be switched, can be edited
            // and holds no value until one is given.
            EXPECT_TRUE(property->switchable);
            EXPECT_FALSE(property->readOnly);
            EXPECT_FALSE(property->HasValue());
        }
    }
}

TEST_F(DefinitionsTest, TheSetsThatElementsUseAreDefined) {
    const char* required[] = {
        "Pset_WallCommon",        "Pset_DoorCommon",         "Pset_WindowCommon",        "Pset_SlabCommon",
        "Pset_BeamCommon",        "Pset_ColumnCommon",       "Pset_CoveringCommon",      "Pset_SpaceCommon",
        "Pset_RoofCommon",        "Pset_StairCommon",        "Pset_RampCommon",          "Pset_RailingCommon",
        "Pset_CurtainWallCommon", "Pset_FurnitureTypeCommon", "Pset_DoorPanelCommon",    "Pset_HardwareGroup",
        "Pset_SlabFloor",         "Pset_SlabRoof",           "Pset_SpaceElementInformation", "Pset_SpaceInventory",
        "Pset_SpaceProgramCirculation", "Pset_SpaceProgramCommon", "Pset_SpaceProgramOccupied",
        "Pset_SpaceProgramOccupiedStandard", "Pset_SpaceProgramTechnical", "Pset_WindowLiningCommon",
        "Pset_WindowPanelCommon", "Pset_WindowPanelFixed",   "Pset_WindowPanelPivoting", "Pset_WindowPanelSliding",
        "Pset_WindowPanelSwinging", "Pset_StairFlightCommon", "Pset_RampFlightCommon",   "Pset_ZoneCommon",
    };
    CXPropertySetFactoryXML* factory = CXPropertySetFactoryXML::Instance();
    for (const char* name : required) {
        std::unique_ptr<CXPropertySet> set(factory->CreatePropertySet(name, nullptr));
        // The pointer is asserted before it is used. An undefined name would pass here and fail on
        // the count, since the factory answers it with an empty set and not with null.
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->filter) << name;
        EXPECT_GT(set->GetCount(), 0) << name;
    }
}

TEST_F(DefinitionsTest, SpaceProgramCommonHasNineSingleValuesInDefinitionOrder) {
    std::unique_ptr<CXPropertySet> set(CXPropertySetFactoryXML::Instance()->CreatePropertySet("Pset_SpaceProgramCommon", nullptr));
    ASSERT_NE(set, nullptr);
    // Asserted, because the loop below reads the indices 0 to 8 without a further check.
    ASSERT_EQ(set->GetCount(), 9);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(set->GetProperty(i)->TypeCode(), psets::kCodeSingleValue);
    EXPECT_EQ(Name(set->GetProperty(0)), "StandardRequiredArea");
    EXPECT_STREQ(set->GetName().GetText(), "Pset_SpaceProgramCommon");
}

TEST_F(DefinitionsTest, UnknownNamesAndOtherLetterCaseGiveAnEmptySet) {
    CXPropertySetFactoryXML* factory = CXPropertySetFactoryXML::Instance();
    // One unknown name, one known name in lower case, and two words that occur in such documents
    // as an element name and a property name. The lookup has to compare set names only, and
    // exactly.
    for (const char* name : {"Pset_NoSuchSet", "pset_wallcommon", "PropertySetDefs", "Reference"}) {
        std::unique_ptr<CXPropertySet> set(factory->CreatePropertySet(name, nullptr));
        // An unknown name is no failure: the caller gets a set with the name asked for and no
        // properties. Null is kept for a factory without definitions, so a caller tells an unknown
        // name by the count or the filter flag.
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetCount(), 0) << name;
        EXPECT_FALSE(set->filter) << name;
        EXPECT_STREQ(set->GetName().GetText(), name);
    }
}

// A small document for the rules: classes, duplicates, enumerations and what gives no property.
const char* kRules = R"(<?xml version="1.0"?>
<PropertySetDefs>
  <PropertySetDef><Name>Pset_A</Name><Definition>first</Definition><PropertyDefs>
    <PropertyDef><Name>Single</Name><PropertyType><TypePropertySingleValue><DataType type=" IfcLengthMeasure "/><UnitType type="LENGTHUNIT"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>Enum</Name><PropertyType><TypePropertyEnumeratedValue><EnumList name="PEnum_Side"><EnumItem>LEFT</EnumItem><EnumItem>RIGHT</EnumItem></EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef>
    <PropertyDef><Name>Bounded</Name><PropertyType><TypePropertyBoundedValue><DataType type="IfcReal"/><ValueRangeDef><LowerBoundValue/><UpperBoundValue/></ValueRangeDef></TypePropertyBoundedValue></PropertyType></PropertyDef>
    <PropertyDef><Name>NoType</Name><PropertyType><TypePropertyBoundedValue><DataType/></TypePropertyBoundedValue></PropertyType></PropertyDef>
    <PropertyDef><Name>Reference</Name><PropertyType><TypePropertyReferenceValue reftype="IfcMaterial"/></PropertyType></PropertyDef>
    <PropertyDef><Name>Table</Name><PropertyType><TypePropertyTableValue/></PropertyType></PropertyDef>
    <PropertyDef><Name>List</Name><PropertyType><TypePropertyListValue/></PropertyType></PropertyDef>
    <PropertyDef><Name>Simple</Name><PropertyType><TypeSimpleProperty/></PropertyType></PropertyDef>
    <PropertyDef><Name>Complex</Name><PropertyType><TypeComplexProperty name="Complex">
      <PropertyDef><Name>Hidden</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    </TypeComplexProperty></PropertyType></PropertyDef>
    <PropertyDef><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
  </PropertyDefs></PropertySetDef>
  <PropertySetDef><Name>Pset_B</Name><PropertyDefs>
    <PropertyDef><Name>Enum</Name><PropertyType><TypePropertyEnumeratedValue><EnumList name="PEnum_Side"><EnumItem>UP</EnumItem></EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef>
  </PropertyDefs></PropertySetDef>
  <PropertySetDef><Name>Pset_A</Name><PropertyDefs>
    <PropertyDef><Name>Second</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
  </PropertyDefs></PropertySetDef>
</PropertySetDefs>)";

TEST_F(DefinitionsTest, TypeElementsGiveTheirClassesAndSimpleOrComplexTypesNone) {
    CXPropertySetFactoryXML factory(kRules);
    std::unique_ptr<CXPropertySet> set(factory.CreatePropertySet("Pset_A", nullptr));
    ASSERT_NE(set, nullptr);
    const std::pair<const char*, int32_t> expected[] = {
        {"Single", psets::kCodeSingleValue},   {"Enum", psets::kCodeEnumValue},   {"Bounded", psets::kCodeBoundedValue},
        {"NoType", psets::kCodeBoundedValue},  {"Reference", psets::kCodeReferenceValue},
        {"Table", psets::kCodeTableValue},     {"List", psets::kCodeListValue},
    };
    // Pset_A has ten property definitions at its top level. Simple, Complex and the one without a
    // name fall away, which leaves 10 - 3 = 7, in document order.
    ASSERT_EQ(set->GetCount(), 7); // the first Pset_A only; no simple, complex or nameless property
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Name(set->GetProperty(i)), expected[i].first);
        EXPECT_EQ(set->GetProperty(i)->TypeCode(), expected[i].second);
    }
    auto* single = dynamic_cast<CXPropertySingleValue*>(set->GetProperty(0));
    // The document writes the type with a blank on each side; the property must hold it trimmed.
    EXPECT_STREQ(single->value.GetDataType().GetText(), "IfcLengthMeasure");
    auto* bounded = dynamic_cast<CXPropertyBoundedValue*>(set->GetProperty(2));
    EXPECT_STREQ(bounded->upper.GetDataType().GetText(), "IfcReal");
    // A DataType element without a type attribute still gives the property. Its bounds then have
    // an empty data type.
    EXPECT_TRUE(dynamic_cast<CXPropertyBoundedValue*>(set->GetProperty(3))->lower.GetDataType().IsEmpty());
    EXPECT_STREQ(dynamic_cast<CXPropertyEnumValue*>(set->GetProperty(1))->enumerationName.GetText(), "PEnum_Side");
    // Hidden is defined inside the complex type. As that type gives no property, its inner
    // definitions must not slip into the set as properties of their own.
    EXPECT_EQ(set->FindProperty("Hidden"), nullptr);

    CXPagedArray<CXString> names;
    ASSERT_TRUE(factory.CollectSetNames(names));
    ASSERT_EQ(names.GetCount(), 3);
    EXPECT_STREQ(names.At(2).GetText(), "Pset_A"); // listed twice
}

TEST_F(DefinitionsTest, AnEnumerationKeepsTheItemsOfItsFirstDefinitionRead) {
    CXPropertySetFactoryXML factory(kRules);
    EXPECT_EQ(CXEnumRegistry::IndexOf("PEnum_Side"), -1); // known only once a set that uses it was made
    // The order of these two calls is the point of the test. Pset_B registers PEnum_Side with UP,
    // and Pset_A then brings LEFT and RIGHT for the same name, which are ignored: one item is
    // left, not two or three. Made the other way round, the sets would leave LEFT and RIGHT.
    std::unique_ptr<CXPropertySet> b(factory.CreatePropertySet("Pset_B", nullptr));
    std::unique_ptr<CXPropertySet> a(factory.CreatePropertySet("Pset_A", nullptr));
    const int32_t index = CXEnumRegistry::IndexOf("PEnum_Side");
    ASSERT_GE(index, 0);
    ASSERT_EQ(CXEnumRegistry::GetItemCount(index), 1);
    EXPECT_STREQ(CXEnumRegistry::GetItem(index, 0).GetText(), "UP");
    // Enumeration names are compared with their letter case.
    EXPECT_EQ(CXEnumRegistry::IndexOf("pENUM_side"), -1);
    // 99 is a marker: registering a known name answers false and must leave the index variable as
    // it was, so a caller cannot take the existing index from it.
    int32_t again = 99;
    EXPECT_FALSE(CXEnumRegistry::Register("PEnum_Side", again));
    EXPECT_EQ(again, 99);
}

TEST_F(DefinitionsTest, WithoutReadableDefinitionsNothingIsMade) {
    // Both elements are left open, so the text is not well-formed XML and the factory stays
    // without definitions.
    CXPropertySetFactoryXML broken("<PropertySetDefs><PropertySetDef>");
    EXPECT_FALSE(broken.HasDefinitions());
    // Null here, unlike the empty set for an unknown name in a readable document.
    EXPECT_EQ(broken.CreatePropertySet("Pset_A", nullptr), nullptr);
    CXPagedArray<CXString> names;
    EXPECT_FALSE(broken.CollectSetNames(names));
    // An external entity or DTD is never fetched: the document reads with the entity empty.
    CXPropertySetFactoryXML external(R"(<?xml version="1.0"?>
<!DOCTYPE PropertySetDefs SYSTEM "file:///etc/passwd" [<!ENTITY x SYSTEM "file:///etc/hostname">]>
<PropertySetDefs><PropertySetDef><Name>Pset_X&x;</Name><PropertyDefs/></PropertySetDef></PropertySetDefs>)");
    // A parser may also refuse such a document as a whole, and the test accepts that. If it is
    // read, there must be one name, with nothing in the place of the entity.
    if (external.HasDefinitions()) {
        CXPagedArray<CXString> listed;
        external.CollectSetNames(listed);
        ASSERT_EQ(listed.GetCount(), 1);
        EXPECT_STREQ(listed.At(0).GetText(), "Pset_X");
    }
}

} // namespace

namespace {

// The set-name pop-up: the defined names in document order, each with the property-set node type, the old
// entries gone; nothing without definitions.
struct PopupRun {
    // Borrowed: the factory has to outlive the dialog run.
    const CXPropertySetFactory* factory;
    bool filled = false;
};

// The dialog handler gets its PopupRun through the user data, as a number that is cast back to the
// pointer. It fills the pop-up on the open event, when the dialog's items can be reached, and
// leaves the outcome in the run for the test to check.
int32_t FillOnOpen(int32_t dialog, int32_t event, int32_t, intptr_t userData) {
    auto* run = reinterpret_cast<PopupRun*>(userData);
    if (event == hostkit::kDialogEventOpen)
        run->filled = run->factory->FillSetPopup(dialog, 2);
    return 0;
}

class SetPopupTest : public DefinitionsTest {
protected:
    // Runs a dialog whose item 2 is a pop-up holding "old"; answers the dialog as shown.
    const host::Dialog& Run(PopupRun& run) {
        // The button is item 1 and the pop-up item 2, which is the item number FillOnOpen and the
        // tests use. A line added before the pop-up would shift it.
        std::string error;
        EXPECT_TRUE(addOn_.Host().Dialogs().AddDescriptionText(
            "dialog 900 \"Sets\"\nbutton \"OK\"\npopup \"Set\" choices=\"old\"\n", error))
            << error;
        // The run lives in the calling test, so the pointer stays valid for the whole modal call.
        // The entries are read afterwards from the dialog the host has kept.
        hostdlg::RunModal(900, &FillOnOpen, reinterpret_cast<intptr_t>(&run));
        return *addOn_.Host().Dialogs().LastDialog();
    }
};

TEST_F(SetPopupTest, ThePopupListsEveryDefinedNameWithThePropertySetNodeType) {
    CXPropertySetFactoryXML factory(kRules);
    PopupRun run{&factory};
    const host::Dialog& shown = Run(run);
    EXPECT_TRUE(run.filled);
    // Three names and three entries, so the entry "old" was removed before the filling.
    ASSERT_EQ(shown.EntryCount(2), 3);
    const char* expected[] = {"Pset_A", "Pset_B", "Pset_A"};  // a name defined twice is listed twice
    // Entries count from 1 and the array from 0: entry 3 is compared with expected[2], the second
    // Pset_A.
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(shown.Entry(2, i), expected[i - 1]);
        EXPECT_EQ(shown.EntryValue(2, i), psets::kPropertySetNodeType);
    }
}

TEST_F(SetPopupTest, WithoutDefinitionsThePopupKeepsItsEntries) {
    CXPropertySetFactoryXML broken("<PropertySetDefs><PropertySetDef>");
    PopupRun run{&broken};
    const host::Dialog& shown = Run(run);
    // The filling must find out that there are no definitions before it clears the pop-up, or
    // "old" would be lost.
    EXPECT_FALSE(run.filled);
    ASSERT_EQ(shown.EntryCount(2), 1);
    EXPECT_EQ(shown.Entry(2, 1), "old");
}

TEST_F(SetPopupTest, TheResourceDefinitionsFillThePopup) {
    PopupRun run{CXPropertySetFactoryXML::Instance()};
    const host::Dialog& shown = Run(run);
    EXPECT_TRUE(run.filled);
    CXPagedArray<CXString> names;
    ASSERT_TRUE(CXPropertySetFactoryXML::Instance()->CollectSetNames(names));
    // The pop-up has to show as many entries as the factory lists names, names defined twice
    // included, so the count is taken from the list and not written as a number.
    EXPECT_EQ(shown.EntryCount(2), names.GetCount());
    EXPECT_EQ(shown.Entry(2, 1), names.At(0).GetText());
}

} // namespace
