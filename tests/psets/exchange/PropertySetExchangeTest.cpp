// Property sets of the property model written onto an IFC object and read back: single values and complex
// properties by name and value, the set's GlobalId, sets already on the object, and the sets that the import
// leaves out.
#include "PsetExchangeFixture.h"

#include "psets/CXAttribute.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PropertySetExchange.h"
#include "psets/PsetConstants.h"

#include "edmkit/sdai.h"

#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

CXPropertySingleValue* Single(const char* name, const char* type, const char* text) {
    CXPropertySingleValue* p = CXPropertySetFactory::CreateSingleValue(name, type, false, true, nullptr);
    p->SetValueText(text);
    return p;
}

// Flattens a set into "name" or "complex/name" -> "value|type".
void Flatten(const CXProperty& property, const std::string& prefix, std::map<std::string, std::string>& out) {
    const std::string name = prefix + property.GetName().GetText();
    if (property.TypeCode() == psets::kCodeComplex) {
        const auto& complex = static_cast<const CXPropertyComplex&>(property);
        for (int32_t i = 0; i < complex.GetCount(); ++i)
            Flatten(*complex.GetProperty(i), name + "/", out);
    } else if (property.TypeCode() == psets::kCodeSingleValue) {
        const auto& single = static_cast<const CXPropertySingleValue&>(property);
        out[name] = std::string(single.value.GetText().GetText()) + "|" + single.value.GetDataType().GetText();
    }
}
std::map<std::string, std::string> Flatten(const CXPropertySet& set) {
    std::map<std::string, std::string> out;
    for (int32_t i = 0; i < set.GetCount(); ++i)
        Flatten(*set.GetProperty(i), "", out);
    return out;
}

class PropertySetExchangeTest : public PsetExchangeTest {
protected:
    // A set "Pset_Custom" with a length, a label, an integer, a complex property and a valueless property.
    std::unique_ptr<CXPropertySet> MakeSet(const char* name = "Pset_Custom") {
        auto set = std::make_unique<CXPropertySet>(name);
        set->SetGlobalId("2XQ$n5SLP5MBLyL442paFx");
        set->AddProperty(Single("Width", "IfcLengthMeasure", "2.500000000000000"));
        set->AddProperty(Single("Finish", "IfcLabel", "Oak"));
        set->AddProperty(Single("Count", "IfcInteger", "4"));
        CXPropertyComplex* frame = CXPropertySetFactory::CreateComplex("Frame", false);
        frame->AddProperty(Single("Depth", "IfcPositiveLengthMeasure", "0.120000000000000"));
        frame->AddProperty(CXPropertySetFactory::CreateSingleValue("Empty", "IfcLabel", false, true, nullptr));
        set->AddProperty(frame);
        set->AddProperty(CXPropertySetFactory::CreateSingleValue("NoValue", "IfcLabel", false, true, nullptr));
        return set;
    }
    std::vector<std::unique_ptr<CXPropertySet>> Import(const IfcAnyHandle& object) {
        std::vector<std::unique_ptr<CXPropertySet>> sets;
        pset::ImportPropertySets(object, [&](const CXString& name) {
            sets.push_back(std::make_unique<CXPropertySet>(name.GetText()));
            return sets.back().get();
        });
        return sets;
    }
};

TEST_F(PropertySetExchangeTest, ExportedSetsComeBackWithTheirNamesValuesAndGlobalId) {
    std::unique_ptr<CXPropertySet> set = MakeSet();
    pset::ExportPropertySets(target_, building_.wall, {set.get()});

    std::vector<std::unique_ptr<CXPropertySet>> back = Import(building_.wall);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_STREQ(back[0]->GetName().GetText(), "Pset_Custom");
    EXPECT_STREQ(back[0]->GetGlobalId().GetText(), "2XQ$n5SLP5MBLyL442paFx");
    std::map<std::string, std::string> expected = Flatten(*set);
    expected.erase("NoValue");
    expected.erase("Frame/Empty");
    EXPECT_EQ(Flatten(*back[0]), expected);
    ExpectValidFile("psets.ifc");
}

TEST_F(PropertySetExchangeTest, AReadPropertyOfANameTheSetHoldsFillsTheFirstOfThatNameInTheSetsOrder) {
    // Names are compared without letter case, and members of complex properties count where they stand.
    auto set = std::make_unique<CXPropertySet>("Pset_Repeated");
    set->AddProperty(Single("Width", "IfcLabel", "1"));
    CXPropertyComplex* frame = CXPropertySetFactory::CreateComplex("Frame", false);
    frame->AddProperty(Single("depth", "IfcLabel", "2"));
    set->AddProperty(frame);
    set->AddProperty(Single("WIDTH", "IfcLabel", "3"));
    set->AddProperty(Single("Depth", "IfcLabel", "4"));
    set->AddProperty(Single("Height", "IfcLabel", "5"));
    set->AddProperty(Single("height", "IfcLabel", "6"));
    pset::ExportPropertySets(target_, building_.wall, {set.get()});

    std::vector<std::unique_ptr<CXPropertySet>> back = Import(building_.wall);
    ASSERT_EQ(back.size(), 1u);
    // The export writes a single value once, whatever the case of its name: "WIDTH" and "height" find "Width" and
    // "Height" in the set and leave them as they are; "Depth" finds no single value (the complex member is none).
    EXPECT_EQ(back[0]->GetCount(), 3);
    EXPECT_EQ(Flatten(*back[0]), (std::map<std::string, std::string>{
                                     {"Width", "1|IfcLabel"}, {"Frame/depth", "4|IfcLabel"}, {"Height", "5|IfcLabel"}}));
}

TEST_F(PropertySetExchangeTest, ASecondExportFillsTheSameSetWithoutRepeatingSingleValues) {
    std::unique_ptr<CXPropertySet> set = MakeSet();
    pset::ExportPropertySets(target_, building_.wall, {set.get()});
    const int32_t singles = CountOf("IfcPropertySingleValue");
    pset::ExportPropertySets(target_, building_.wall, {set.get()});
    ASSERT_EQ(SetsNamed(building_.wall, "Pset_Custom").size(), 1u);
    // Only the complex property is written again (single values are looked up, complex ones are not).
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), singles + 1);
}

TEST_F(PropertySetExchangeTest, SetsWithoutValuesAndUnknownDataTypesWriteNothing) {
    auto empty = std::make_unique<CXPropertySet>("Pset_Empty");
    empty->AddProperty(CXPropertySetFactory::CreateSingleValue("A", "IfcLabel", false, true, nullptr));
    auto odd = std::make_unique<CXPropertySet>("Pset_Odd");
    odd->AddProperty(Single("B", "IfcNoSuchType", "1"));
    CXPropertyComplex* frame = CXPropertySetFactory::CreateComplex("Frame", false);
    frame->AddProperty(Single("C", "IfcNoSuchType", "1"));
    odd->AddProperty(frame);
    pset::ExportPropertySets(target_, building_.wall, {empty.get(), odd.get()});
    EXPECT_TRUE(SetsNamed(building_.wall, "Pset_Empty").empty());
    // A set, or a complex property, none of whose properties is written is left out: the schema wants one.
    EXPECT_TRUE(SetsNamed(building_.wall, "Pset_Odd").empty());
    EXPECT_EQ(CountOf("IfcComplexProperty"), 0);
}

TEST_F(PropertySetExchangeTest, TheImportLeavesOutTheHostsOwnSets) {
    struct Case {
        const char* name;
        bool imported;
    } cases[] = {{"PSet_Draughting", false}, {"QV_Components", false}, {"Pset of Halvorsten", false},
                 {"Pset of HALVORSTEN", true}, {"Pset_WallCommon", true}};
    for (const Case& c : cases) {
        auto set = std::make_unique<CXPropertySet>(c.name);
        set->AddProperty(Single("X", "IfcLabel", "1"));
        pset::ExportPropertySets(target_, building_.wall, {set.get()});
    }
    std::vector<std::unique_ptr<CXPropertySet>> back = Import(building_.wall);
    std::vector<std::string> names;
    for (const auto& set : back)
        names.push_back(set->GetName().GetText());
    EXPECT_EQ(names, (std::vector<std::string>{"Pset of HALVORSTEN", "Pset_WallCommon"}));
}

TEST_F(PropertySetExchangeTest, ComplexPropertiesNestedInACircleAreCut) {
    IfcComplexProperty_Hnd inner = pset::NewComplex(
        target_, "Inner", "U", {pset::NewSingleValue(target_, "X", IfcValue(IfcLabel("1")))});
    IfcComplexProperty_Hnd outer = pset::NewComplex(target_, "Outer", "U", {inner});
    pset::AppendMember(inner, outer); // a damaged file: Outer holds Inner, which holds Outer again
    IfcPropertySet_Hnd set = pset::NewPropertySet(target_, nullptr, "Pset_Loop", nullptr, {outer});
    pset::RelateSet(target_, building_.wall, set, nullptr, nullptr);
    std::vector<std::unique_ptr<CXPropertySet>> back = Import(building_.wall);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Flatten(*back[0]).count("Outer/Inner/X"), 1u);
    pset::DeletePropertySetDeep(set);
    EXPECT_EQ(CountOf("IfcComplexProperty"), 0);
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 0);
}

TEST_F(PropertySetExchangeTest, EveryReadKindOfPropertyFromAFile) {
    file_->Close();
    file_ = std::make_unique<IfcFile>();
    ASSERT_TRUE(file_->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, true));
    file_->Close();
    StepHeaderInfo header{};
    ASSERT_TRUE(file_->ReadStepFile(record_, PSET_EXCHANGE_FIXTURES "/import-kinds.ifc", &header));
    ASSERT_TRUE(file_->OpenModel(record_));
    SdaiAggr walls = EdmGetEntityExtent(EdmGetEntityDefinition("IfcWallStandardCase"));
    ASSERT_EQ(EdmGetMemberCount(walls), 1);
    SdaiInstance wall = 0;
    sdaiGetAggrByIndex(walls, 0, sdaiINSTANCE, &wall);

    std::vector<std::unique_ptr<CXPropertySet>> back = Import(IfcAnyHandle(wall));
    ASSERT_EQ(back.size(), 2u); // the object's own "QV_Database" is left out, its type object's is read
    EXPECT_STREQ(back[1]->GetName().GetText(), "QV_Database");
    const CXPropertySet& kinds = *back[0];
    EXPECT_STREQ(kinds.GetName().GetText(), "Pset_Kinds");
    EXPECT_STREQ(kinds.GetGlobalId().GetText(), "2aaaaaaaaaaaaaaaaaaaaa");
    ASSERT_EQ(kinds.GetCount(), 3); // the list value is not read; two single values of one name make one
    auto* range = dynamic_cast<CXPropertyBoundedValue*>(kinds.FindProperty("Range"));
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->hasUpper);
    EXPECT_FALSE(range->hasLower);
    EXPECT_STREQ(range->upper.GetText().GetText(), "3.500000000000000");
    auto* kind = dynamic_cast<CXPropertyEnumValue*>(kinds.FindProperty("Kind"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->values.GetCount(), 2);
    EXPECT_STREQ(kind->values.At(1).GetText().GetText(), "B");
    auto* width = dynamic_cast<CXPropertySingleValue*>(kinds.FindProperty("Width"));
    ASSERT_NE(width, nullptr);
    EXPECT_STREQ(width->value.GetText().GetText(), "3.000000000000000");
    EXPECT_STREQ(width->value.GetDataType().GetText(), "IfcLengthMeasure");
}

TEST_F(PropertySetExchangeTest, SetNamesCountLetterCase) {
    auto upper = std::make_unique<CXPropertySet>("PSET_WALLCOMMON");
    upper->AddProperty(Single("A", "IfcLabel", "1"));
    auto plain = std::make_unique<CXPropertySet>("Pset_WallCommon");
    plain->AddProperty(Single("a", "IfcLabel", "2"));
    pset::ExportPropertySets(target_, building_.wall, {upper.get(), plain.get()});
    EXPECT_EQ(SetsNamed(building_.wall, "PSET_WALLCOMMON").size(), 1u);
    EXPECT_EQ(SetsNamed(building_.wall, "Pset_WallCommon").size(), 1u);
}

// A value kept from an earlier project as NaN or an infinity is no number the file can hold: it is left out with a
// line naming it and its set, while the finite values of the same set and complex property go out as they were.
TEST_F(PropertySetExchangeTest, ValuesThatAreNotFiniteAreNamedAndNotWritten) {
    const char* const notFinite[] = {"NaN", "nan", "inf", "-INF", "Infinity", "1e999"};
    auto set = std::make_unique<CXPropertySet>("Pset_Kept");
    set->AddProperty(Single("Width", "IfcLengthMeasure", "2.500000000000000"));
    CXPropertyComplex* frame = CXPropertySetFactory::CreateComplex("Frame", false);
    frame->AddProperty(Single("Depth", "IfcPositiveLengthMeasure", "0.120000000000000"));
    frame->AddProperty(Single("Sill", "IfcLengthMeasure", "nan"));
    set->AddProperty(frame);
    for (size_t k = 0; k < std::size(notFinite); ++k)
        set->AddProperty(Single(("Bad" + std::to_string(k)).c_str(), "IfcLengthMeasure", notFinite[k]));
    host().ClearReport();
    pset::ExportPropertySets(target_, building_.wall, {set.get()});

    std::vector<std::unique_ptr<CXPropertySet>> back = Import(building_.wall);
    ASSERT_EQ(back.size(), 1u);
    const std::map<std::string, std::string> expected = {{"Width", "2.500000000000000|IfcLengthMeasure"},
                                                         {"Frame/Depth", "0.120000000000000|IfcPositiveLengthMeasure"}};
    EXPECT_EQ(Flatten(*back[0]), expected);
    std::string log;
    for (const auto& line : host().ReportLines())
        log += line.text + "\n";
    for (size_t k = 0; k < std::size(notFinite); ++k)
        EXPECT_NE(log.find("the property Bad" + std::to_string(k) +
                           " of the property set Pset_Kept is not a finite number; it is not written"),
                  std::string::npos)
            << notFinite[k] << "\n" << log;
    EXPECT_NE(log.find("the property Sill of the property set Pset_Kept is not a finite number"), std::string::npos)
        << log;
    host().ClearReport();
    ExpectValidFile("not-finite-psets.ifc");
}

// A large set keeps its properties in their order; a single value whose name the set already holds is written
// once, in the same export as in a later one, and a complex property's members go to the complex, not the set.
TEST_F(PropertySetExchangeTest, ALargeSetKeepsItsOrderAndWritesEachNameOnce) {
    constexpr int kProperties = 600;
    auto set = std::make_unique<CXPropertySet>("Pset_Large");
    for (int k = 0; k < kProperties; ++k)
        set->AddProperty(Single(("P" + std::to_string(k)).c_str(), "IfcInteger", std::to_string(k).c_str()));
    set->AddProperty(Single("P7", "IfcInteger", "-1")); // the name is taken: left out
    CXPropertyComplex* frame = CXPropertySetFactory::CreateComplex("Frame", false);
    frame->AddProperty(Single("Inner", "IfcLabel", "a"));
    frame->AddProperty(Single("P8", "IfcLabel", "b")); // a name of the set's single values: left out
    set->AddProperty(frame);
    pset::ExportPropertySets(target_, building_.wall, {set.get()});
    pset::ExportPropertySets(target_, building_.wall, {set.get()});

    const std::vector<IfcPropertySet_Hnd> written = SetsNamed(building_.wall, "Pset_Large");
    ASSERT_EQ(written.size(), 1u);
    const std::vector<IfcProperty_Hnd> members = pset::MembersOf(written[0]);
    ASSERT_EQ(members.size(), size_t(kProperties + 2)); // the complex property is written by each export
    for (int k = 0; k < kProperties; k += 97)
        EXPECT_STREQ(pset::TextOf(members[size_t(k)].GetName()).GetText(), ("P" + std::to_string(k)).c_str());
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), kProperties + 2);
    std::vector<std::unique_ptr<CXPropertySet>> back = Import(building_.wall);
    ASSERT_EQ(back.size(), 1u);
    const std::map<std::string, std::string> flat = Flatten(*back[0]);
    EXPECT_EQ(flat.at("P7"), "7|IfcInteger");
    EXPECT_EQ(flat.at("Frame/Inner"), "a|IfcLabel");
    EXPECT_EQ(flat.count("Frame/P8"), 0u);
}

} // namespace
