// The stored form of property sets: byte-exact round trips of every class in every stream version, the
// re-expansion of sets made from definitions, and the refusal of damaged streams.
#include "foundation/CXStream.h"
#include "psets/CXAttribute.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "psets/StreamChecks.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ten properties, nine single values and one bounded value, and a set that uses one enumeration.
const char* kDefinitions = R"(<?xml version="1.0"?>
<PropertySetDefs>
  <PropertySetDef><Name>Pset_Ten</Name><PropertyDefs>
    <PropertyDef><Name>P1</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P2</Name><PropertyType><TypePropertySingleValue><DataType type="IfcReal"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P3</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P4</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P5</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P6</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P7</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P8</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P9</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
    <PropertyDef><Name>P10</Name><PropertyType><TypePropertyBoundedValue><DataType type="IfcReal"/></TypePropertyBoundedValue></PropertyType></PropertyDef>
  </PropertyDefs></PropertySetDef>
</PropertySetDefs>)";

// The tests need the hosted add-on for as long as they run. They write a set into a CXStream whose
// version was chosen first, read it into a fresh set, with a factory or without one, and then
// compare properties or whole streams.
class PropertyStreamTest : public ::testing::Test {
protected:
    HostedAddOn addOn_;
};

// The two flags are read-only and switchable, in this order. The caller owns the property until it
// hands it to AddProperty; a property that is not handed on has to be deleted, as the test of the
// base code does with a unique_ptr.
CXPropertySingleValue* Single(const char* name, const char* type, const char* text) {
    return CXPropertySetFactory::CreateSingleValue(name, type, false, true, text);
}

// A set holding a property of every class, values and flags set throughout.
std::unique_ptr<CXPropertySet> SetOfEveryClass() {
    // The set gets seven properties at its top level. Inner, Nested and Deep lie inside the
    // complex property and do not count there, which is why the round trip expects 7.
    auto set = std::make_unique<CXPropertySet>("Pset_Every");
    set->Attributes().FindByKey(psets::kKeyDescription)->SetTextC("all classes");
    auto* single = Single("Single", "IfcLengthMeasure", "2.5");
    single->readOnly = true;
    single->Attributes().FindByKey(psets::kKeyDescription)->SetTextC("a length");
    set->AddProperty(single);
    auto* enumerated = CXPropertySetFactory::CreateEnumValue("Enum", "PEnum_Side", false, true);
    enumerated->AddValue(CXPropertyValue("LEFT", "IfcLabel"));
    enumerated->AddValue(CXPropertyValue("RIGHT", "IfcLabel"));
    set->AddProperty(enumerated);
    auto* list = static_cast<CXPropertyListValue*>(CXPropertySetFactory::CreateListValue("List", "", false, true));
    // The flag is set by hand because the list gets no items. The reference below is treated the
    // same way, so that both classes have a value flag to carry through the stream.
    list->hasValue = true;
    set->AddProperty(list);
    // The one property here that is made not switchable. With the reserved flag set below, it
    // shows that each flag comes back as stored and not as a default.
    auto* bounded = CXPropertySetFactory::CreateBoundedValue("Bounded", "IfcReal", false, false);
    bounded->SetLowerBound(CXPropertyValue("1", "IfcReal"));
    bounded->SetUpperBound(CXPropertyValue("9", "IfcReal"));
    bounded->reserved = true;
    set->AddProperty(bounded);
    set->AddProperty(CXPropertySetFactory::CreateTableValue("Table", "", false, true));
    auto* reference = static_cast<CXPropertyReferenceValue*>(CXPropertySetFactory::CreateReferenceValue("Ref", "", true, true));
    reference->hasValue = true;
    set->AddProperty(reference);
    auto* complex = CXPropertySetFactory::CreateComplex("Complex", false);
    complex->Attributes().FindByKey(psets::kKeyUsageName)->SetTextC("usage");
    complex->AddProperty(Single("Inner", "IfcBoolean", "1"));
    auto* nested = CXPropertySetFactory::CreateComplex("Nested", true);
    // Reading marks every required attribute set, so a byte-exact round trip needs them set from the start.
    nested->Attributes().FindByKey(psets::kKeyUsageName)->SetTextC("");
    // Deep lies two levels down, in Nested within Complex, so that writing, reading and the search
    // by name all have to descend more than once.
    nested->AddProperty(Single("Deep", "IfcInteger", "-3"));
    complex->AddProperty(nested);
    set->AddProperty(complex);
    return set;
}

std::string Bytes(CXStream& stream) {
    std::string bytes(size_t(stream.GetDataLength()), '\0');
    // The read position is put back at the end, so looking at the bytes does not disturb a stream
    // that is being read.
    const int32_t readPos = stream.GetReadPos();
    stream.SetReadPos(0);
    stream.ReadBytes(bytes.data(), int32_t(bytes.size()));
    stream.SetReadPos(readPos);
    return bytes;
}

void FillStream(CXStream& stream, const std::string& bytes, int32_t version) {
    stream.Reset();
    // The version belongs to the stream and not to its bytes. The same bytes can therefore be
    // offered as another version, which the damaged-stream cases use for versions that are too new
    // or negative.
    stream.SetVersion(version);
    stream.WriteBytes(bytes.data(), int32_t(bytes.size()));
}

TEST_F(PropertyStreamTest, EveryClassRoundTripsByteForByteInEveryVersion) {
    auto original = SetOfEveryClass();
    for (int32_t version = 0; version <= psets::kNewestStreamVersion; ++version) {
        SCOPED_TRACE(version);
        CXStream first;
        // Set before writing, because Write chooses the stored form by the version of the stream.
        first.SetVersion(version);
        original->Write(first);
        CXPropertySet read;
        // With null in place of a factory, the set holds just what the stream gives, without
        // re-expansion.
        read.Read(first, nullptr);
        // Nothing may be left over. A field that Write stores and Read skips would show here, even
        // if the properties looked right.
        EXPECT_EQ(first.GetBytesLeft(), 0);
        EXPECT_EQ(read.GetCount(), 7);
        EXPECT_STREQ(read.GetName().GetText(), "Pset_Every");
        CXStream second;
        second.SetVersion(version);
        read.Write(second);
        // Comparing a second write with the first covers every field the version stores, without
        // naming them. Fields that an older version leaves out are missing from both streams, so
        // the check holds for version 0 as well.
        EXPECT_TRUE(first.IsEqual(second)) << Bytes(first).size() << " " << Bytes(second).size();
    }
}

TEST_F(PropertyStreamTest, VersionsDecideTheHeadAndTheBaseForm) {
    auto original = SetOfEveryClass();
    struct Case {
        int32_t version;
        bool globalIdKept;
        bool descriptionKept;
        int32_t definitionIndex; // what the read set holds
    };
    // Any number but 0 would do: a set read from a version that does not store the index has 0,
    // and the two must differ.
    original->definitionIndex = 5;
    // The cases stand on both sides of each change of form. The global id is stored from version
    // 7, the description of a property from 9 and the definition index from 11.
    const Case cases[] = {{6, false, false, 0}, {7, true, false, 0}, {8, true, false, 0},
                          {9, true, true, 0},   {10, true, true, 0}, {11, true, true, 5}, {14, true, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CXStream stream;
        stream.SetVersion(c.version);
        original->Write(stream);
        CXPropertySet read;
        read.Read(stream, nullptr);
        // Below version 7 the set that was read has a global id other than the original's, so the
        // id cannot serve to recognise a set across such a stream.
        EXPECT_EQ(read.GetGlobalId().IsEqualExact(original->GetGlobalId()), c.globalIdKept);
        const CXProperty* single = read.FindProperty("Single");
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(single->Attributes().FindByKey(psets::kKeyDescription)->value.IsEqualExact("a length"),
                  c.descriptionKept);
        // The read-only flag is expected in all the versions listed, also where the description is
        // lost.
        EXPECT_TRUE(single->readOnly);
        EXPECT_EQ(read.definitionIndex, c.definitionIndex);
    }
}

TEST_F(PropertyStreamTest, StoredFormsKeepValuesButNotItemsRowsOrBoundFlags) {
    auto original = SetOfEveryClass();
    CXStream stream;
    stream.SetVersion(psets::kNewestStreamVersion);
    original->Write(stream);
    CXPropertySet read;
    read.Read(stream, nullptr);
    // The cast checks two things at once: that the property is there and that it came back in its
    // own class.
    auto* bounded = dynamic_cast<CXPropertyBoundedValue*>(read.FindProperty("Bounded"));
    ASSERT_NE(bounded, nullptr);
    // The texts of the bounds and hasValue come back, but hasUpper and hasLower do not. After a
    // read, a false hasUpper does not mean that there is no upper bound: here its text is "9".
    EXPECT_STREQ(bounded->upper.GetText().GetText(), "9");
    EXPECT_TRUE(bounded->hasValue);
    EXPECT_FALSE(bounded->hasUpper);
    EXPECT_FALSE(bounded->hasLower);
    EXPECT_FALSE(bounded->switchable);
    EXPECT_TRUE(bounded->reserved);
    auto* enumerated = dynamic_cast<CXPropertyEnumValue*>(read.FindProperty("Enum"));
    ASSERT_NE(enumerated, nullptr);
    EXPECT_EQ(enumerated->values.GetCount(), 2);
    EXPECT_STREQ(enumerated->enumerationName.GetText(), "PEnum_Side");
    // The name is searched inside complex properties too, so Deep is found from the top of the
    // set.
    auto* deep = dynamic_cast<CXPropertySingleValue*>(read.FindProperty("Deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_STREQ(deep->value.GetText().GetText(), "-3");
    auto* reference = dynamic_cast<CXPropertyReferenceValue*>(read.FindProperty("Ref"));
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->hasValue);
    EXPECT_TRUE(reference->readOnly);
}

TEST_F(PropertyStreamTest, ASetFromADefinitionStoresItsValuesAndComesBackWhole) {
    CXPropertySetFactoryXML factory(kDefinitions);
    std::unique_ptr<CXPropertySet> set(factory.CreatePropertySet("Pset_Ten", nullptr));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetCount(), 10);
    EXPECT_TRUE(set->filter);
    // P3 and P7 are the third and seventh definitions, so their values are expected at the indices
    // 2 and 6 after the set is re-expanded.
    static_cast<CXPropertySingleValue*>(set->FindProperty("P3"))->SetValueText("three");
    static_cast<CXPropertySingleValue*>(set->FindProperty("P7"))->SetValueText("seven");

    CXStream stream;
    stream.SetVersion(psets::kNewestStreamVersion);
    set->Write(stream);
    // A set with the filter flag writes just the properties that hold a value. Read without
    // definitions, the stream shows what was stored: two of ten.
    CXPropertySet probe;
    probe.Read(stream, nullptr); // without definitions only the stored properties come back
    EXPECT_EQ(probe.GetCount(), 2);

    // The probe has read the stream to its end, so it has to be rewound for the second read.
    stream.SetReadPos(0);
    CXPropertySet read;
    // With the factory, the set is first filled with the ten definitions and the two stored values
    // then go to the properties of the same name. The order is that of the definition, and P1 is
    // there without a value.
    read.Read(stream, &factory);
    ASSERT_EQ(read.GetCount(), 10);
    EXPECT_TRUE(read.filter);
    EXPECT_STREQ(read.GetProperty(0)->GetName().GetText(), "P1");
    EXPECT_STREQ(read.GetProperty(9)->GetName().GetText(), "P10");
    EXPECT_TRUE(read.GetProperty(2)->HasValue());
    EXPECT_TRUE(read.GetProperty(6)->HasValue());
    EXPECT_FALSE(read.GetProperty(0)->HasValue());
    CXStream again;
    again.SetVersion(psets::kNewestStreamVersion);
    read.Write(again);
    // The set is filtered again after the read, so it writes the same two properties. Without the
    // flag it would now store all ten.
    EXPECT_TRUE(stream.IsEqual(again));
}

TEST_F(PropertyStreamTest, ADefinitionIndexOfZeroIsNeverReExpanded) {
    CXPropertySetFactoryXML factory(kDefinitions);
    std::unique_ptr<CXPropertySet> set(factory.CreatePropertySet("Pset_Ten", nullptr));
    // One value in a filtered set, so one property is stored.
    static_cast<CXPropertySingleValue*>(set->FindProperty("P1"))->SetValueText("one");
    CXStream old;
    old.SetVersion(10); // no definition index stored: it reads back as 0
    set->Write(old);
    CXPropertySet fromOld;
    // The factory knows Pset_Ten, and still the set stays at one property: index 0 keeps it from
    // being filled from the definition.
    fromOld.Read(old, &factory);
    EXPECT_EQ(fromOld.GetCount(), 1);
    EXPECT_EQ(fromOld.definitionIndex, 0);
    CXStream newer;
    newer.SetVersion(psets::kNewestStreamVersion);
    // The newest form stores the index, but what it stores is the 0 from the old stream. Saving an
    // old set again must not turn it into a set with ten properties at the next read.
    fromOld.Write(newer);
    CXPropertySet again;
    again.Read(newer, &factory);
    EXPECT_EQ(again.GetCount(), 1);
    EXPECT_FALSE(again.filter);
}

TEST_F(PropertyStreamTest, AStoredPropertyOfAnotherClassThanItsDefinedNamesakeIsDropped) {
    CXPropertySetFactoryXML factory(kDefinitions);
    // Made by its name alone and not by the factory, the set is still filled from the definition
    // when it is read back.
    CXPropertySet stored("Pset_Ten");
    // The definition has P2 as a single value; here it is stored as a bounded one with the same
    // data type, so the class is the only conflict.
    auto* bounded = CXPropertySetFactory::CreateBoundedValue("P2", "IfcReal", false, true);
    bounded->SetLowerBound(CXPropertyValue("1", "IfcReal"));
    stored.AddProperty(bounded);
    stored.AddProperty(Single("Extra", "IfcLabel", "kept"));
    CXStream stream;
    stream.SetVersion(psets::kNewestStreamVersion);
    stored.Write(stream);
    CXPropertySet read;
    read.Read(stream, &factory);
    ASSERT_EQ(read.GetCount(), 11); // ten defined, then the stored one the definition lacks
    EXPECT_EQ(read.FindProperty("P2")->TypeCode(), psets::kCodeSingleValue);
    // The defined P2 stays, without a value: the lower bound "1" is not carried over into the
    // other class.
    EXPECT_FALSE(read.FindProperty("P2")->HasValue());
    EXPECT_STREQ(read.GetProperty(10)->GetName().GetText(), "Extra");
}

TEST_F(PropertyStreamTest, TheBaseCodeEndsThePropertiesOfASet) {
    CXStream stream;
    // Version 6 has the shortest head of interest here: no global id is stored yet, so the stream
    // can be put together by hand from name, count and properties.
    stream.SetVersion(6);
    // The count announces two properties but one follows. The class code is written here because
    // the property's own Write does not store it.
    stream << CXString("Pset_Short") << int32_t(2) << psets::kCodeSingleValue;
    std::unique_ptr<CXPropertySingleValue>(Single("A", "IfcLabel", "x"))->Write(stream);
    stream << psets::kCodeBase << int32_t(0x12345678); // the last word is never read
    CXPropertySet read;
    read.Read(stream, nullptr);
    EXPECT_STREQ(read.GetName().GetText(), "Pset_Short");
    EXPECT_EQ(read.GetCount(), 1);
    // The four bytes are the marker word. The base code ended the reading although the count still
    // promised a second property.
    EXPECT_EQ(stream.GetBytesLeft(), 4);
}

// Damaged streams: each is refused with a stream exception and the set keeps what it held.
TEST_F(PropertyStreamTest, DamagedStreamsAreRefusedAndTheSetKeepsItsContent) {
    auto original = SetOfEveryClass();
    CXStream good;
    good.SetVersion(psets::kNewestStreamVersion);
    original->Write(good);
    const std::string bytes = Bytes(good);

    CXPropertySet empty("Pset_Empty");
    CXStream emptyStream;
    emptyStream.SetVersion(psets::kNewestStreamVersion);
    empty.Write(emptyStream);
    // The last four bytes of an empty set are its property count, so the count can be replaced
    // from the end without knowing how long the head is.
    const std::string emptyBytes = Bytes(emptyStream);

    std::string unknownClass = bytes;
    const std::string singleCode("VSRP"); // 'PRSV' in this platform's byte order
    // The first match is replaced, the class code of the first property. The new code has the same
    // length, so the data after it keeps its place and the unknown class is the only damage.
    unknownClass.replace(unknownClass.find(singleCode), 4, "XXXX");
    std::string hugeCount = emptyBytes;
    hugeCount.replace(hugeCount.size() - 4, 4, std::string("\x40\x42\x0f\x00", 4)); // 1,000,000
    std::string negativeCount = emptyBytes;
    // Four bytes of 0xFF are -1 as a signed 32-bit integer.
    negativeCount.replace(negativeCount.size() - 4, 4, std::string("\xff\xff\xff\xff", 4));

    struct Case {
        const char* what;
        std::string data;
        int32_t version;
        int32_t code;
    };
    const Case cases[] = {
        {"newer version", bytes, psets::kNewestStreamVersion + 1, ExceptionCXStream::kType},
        {"negative version", bytes, -1, ExceptionCXStream::kType},
        {"unknown class", unknownClass, psets::kNewestStreamVersion, ExceptionCXStream::kType},
        {"count beyond the data", hugeCount, psets::kNewestStreamVersion, ExceptionCXStream::kLength},
        {"negative count", negativeCount, psets::kNewestStreamVersion, ExceptionCXStream::kLength},
        {"cut short", bytes.substr(0, bytes.size() - 1), psets::kNewestStreamVersion, ExceptionCXStream::kNoMoreData},
        {"cut in an integer", bytes.substr(0, bytes.size() - 30), psets::kNewestStreamVersion, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target has a name, an id and a property of its own before the read. A Read that put
        // values into the set as they came would leave a mix, so it may change the set only once
        // the whole stream was accepted.
        CXPropertySet target("Keep");
        target.AddProperty(Single("Kept", "IfcLabel", "yes"));
        const CXString globalId = target.GetGlobalId();
        CXStream stream;
        FillStream(stream, c.data, c.version);
        try {
            target.Read(stream, nullptr);
            // Reached when Read returns without an exception, which is the failure for every case
            // here.
            ADD_FAILURE() << "accepted";
        } catch (const ExceptionCXStream& e) {
            // A code of -1 in the table means that any stream exception will do.
            if (c.code >= 0) {
                EXPECT_EQ(e.GetCode(), c.code);
            }
        }
        EXPECT_STREQ(target.GetName().GetText(), "Keep");
        EXPECT_TRUE(target.GetGlobalId().IsEqualExact(globalId));
        ASSERT_EQ(target.GetCount(), 1);
        EXPECT_STREQ(target.GetProperty(0)->GetName().GetText(), "Kept");
    }
}

TEST_F(PropertyStreamTest, ComplexPropertiesNestedBeyondTheLimitAreRefused) {
    // Builds a chain of the given number of complex properties: C0 in the set, then depth - 1
    // more, each inside the one before. A property is added to its parent first and filled
    // afterwards, through the pointer that stays usable after AddProperty.
    auto makeChain = [](int32_t depth) {
        auto set = std::make_unique<CXPropertySet>("Deep");
        CXPropertyComplex* outer = CXPropertySetFactory::CreateComplex("C0", false);
        set->AddProperty(outer);
        for (int32_t i = 1; i < depth; ++i) {
            CXPropertyComplex* inner = CXPropertySetFactory::CreateComplex("C", false);
            outer->AddProperty(inner);
            outer = inner;
        }
        return set;
    };
    // The last depth that is accepted and the first that is refused, so a limit shifted by one
    // fails on one side or the other.
    for (int32_t depth : {psets::kMaxNestingDepth, psets::kMaxNestingDepth + 1}) {
        CXStream stream;
        stream.SetVersion(psets::kNewestStreamVersion);
        // Writing succeeds at both depths; the limit is kept by Read. The set is a temporary that
        // is gone after this line, so the read depends on the stream alone.
        makeChain(depth)->Write(stream);
        CXPropertySet read;
        if (depth <= psets::kMaxNestingDepth) {
            EXPECT_NO_THROW(read.Read(stream, nullptr));
            // The set holds C0 alone; the others lie within it and do not raise the count.
            EXPECT_EQ(read.GetCount(), 1);
        } else {
            EXPECT_THROW(read.Read(stream, nullptr), ExceptionCXStream);
        }
    }
}

} // namespace

// A model-tree node reads its stored attribute values straight into the set its factory made
// (CXAttributeSet::ReadValuesFrom): the set must come out as reading the stored set whole and merging its values
// by key would leave it, the stream must be read to the same place, and damaged data must leave the set as it was.
namespace {

// The value is assigned directly and not by SetTextC, which would also mark the attribute as set.
// This way a test can have an attribute with a text that does not count as given.
CXAttribute* Plain(int32_t key, const char* value, bool optional, bool set) {
    auto* a = new CXAttribute();
    a->key = key;
    a->value.Assign(value);
    a->isOptional = optional ? 1 : 0;
    a->isSet = set ? 1 : 0;
    return a;
}

// Like Plain, but always marked as set, and with the select text as a second value that has to
// travel with the first.
CXAttribute* Select(int32_t key, const char* value, const char* selectText) {
    auto* a = new CXAttributeSelect();
    a->key = key;
    a->value.Assign(value);
    a->isSet = 1;
    a->selectText.Assign(selectText);
    return a;
}

// What a node's factory gives: 1, 2 (a select) and 4 at the top, 3 in a nested set, and 1 once more there (a set
// made twice holds its keys twice: the first of a key takes the value).
void BuildTarget(CXAttributeSet& target) {
    // The target's own values are in lower case and most stored ones in capitals, so the result
    // shows which side a value came from.
    target.AddChild(Plain(1, "one", false, false));
    target.AddChild(Select(2, "two", "0"));
    auto* nested = new CXAttributeSet();
    nested->key = 30;
    nested->AddChild(Plain(3, "three", false, false));
    nested->AddChild(Plain(1, "one again", false, false));
    target.AddChild(nested);
    target.AddChild(Plain(4, "four", true, false));
}

// Two attribute sets are compared by their stored bytes, which takes in keys, texts, flags and
// nesting in one comparison.
std::string Bytes(const CXAttributeSet& set) {
    CXStream stream;
    set.Write(stream);
    std::string bytes(size_t(stream.GetDataLength()), '\0');
    stream.SetReadPos(0);
    stream.ReadBytes(bytes.data(), int32_t(bytes.size()));
    return bytes;
}

} // namespace

TEST_F(PropertyStreamTest, StoredAttributeValuesReadStraightIntoASetMergeAsAStoredSetWould) {
    struct Case {
        const char* what;
        void (*build)(CXAttributeSet& stored);
        int32_t cut;     // bytes cut off the end of the stored data
        bool refused;    // the data is damaged: the read throws
    } cases[] = {
        {"plain, select and nested values, an optional one unset",
         [](CXAttributeSet& s) {
             s.AddChild(Plain(1, "ONE", false, true));
             s.AddChild(Select(2, "TWO", "3"));
             auto* nested = new CXAttributeSet();
             // The stored set nests key 3 in a set without a key of its own, while the target's
             // nested set has key 30. Values find their place by the key of the attribute, not by
             // the set around it.
             nested->AddChild(Plain(3, "THREE", false, true));
             s.AddChild(nested);
             s.AddChild(Plain(4, "FOUR", true, false));
         },
         0, false},
        {"a key given twice takes the later value; a key the set lacks is passed over",
         [](CXAttributeSet& s) {
             s.AddChild(Plain(1, "first", false, true));
             // The record of key 9 has no place in the target, but its bytes must still be read.
             // If they were not, the second value for key 1 would be looked for at the wrong
             // position.
             s.AddChild(Plain(9, "unknown", false, true));
             s.AddChild(Plain(1, "second", false, true));
             s.AddChild(Plain(4, "set optional", true, true));
         },
         0, false},
        {"data that ends inside a value",
         [](CXAttributeSet& s) {
             // This first value is whole and lies before the damage. A direct read that stored
             // values as it went would already have changed key 1 when it failed on key 3.
             s.AddChild(Plain(1, "ONE", false, true));
             s.AddChild(Plain(3, "a value cut short", false, true));
         },
         12, true},
        {"sets nested beyond the limit",
         [](CXAttributeSet& s) {
             CXAttributeSet* inner = &s;
             // The loop runs from 0 to the limit inclusive, so it makes one nested set more than
             // the limit.
             for (int32_t depth = 0; depth <= psets::kMaxNestingDepth; ++depth) {
                 auto* nested = new CXAttributeSet();
                 inner->AddChild(nested);
                 inner = nested;
             }
             inner->AddChild(Plain(1, "deep", false, true));
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXAttributeSet stored;
        c.build(stored);
        std::string data = Bytes(stored);
        data.resize(data.size() - size_t(c.cut));
        CXStream stream;
        stream.WriteBytes(data.data(), int32_t(data.size()));
        // The word shows whether a read goes past the end of the set. In the case that is cut
        // short, the last record lacks 12 bytes and these give back 4, so it still ends 8 bytes
        // too early and is refused.
        stream << int32_t(0x5A5A5A5A); // what follows the set in a node's record

        CXAttributeSet merged, direct;
        BuildTarget(merged);
        BuildTarget(direct);
        const std::string before = Bytes(direct);
        bool mergedThrew = false, directThrew = false;
        stream.SetReadPos(0);
        try {
            // The reference way: read the stored set whole, then copy its values by key. If the
            // read throws, the copying is not reached and the merged set stays as built.
            CXAttributeSet whole;
            whole.Read(stream);
            merged.CopyValuesFrom(whole);
        } catch (const ExceptionCXStream&) {
            mergedThrew = true;
        }
        const int32_t mergedEnd = stream.GetReadPos();
        // Both ways start from the same position in the same stream, so their results and end
        // positions can be compared.
        stream.SetReadPos(0);
        try {
            direct.ReadValuesFrom(stream);
        } catch (const ExceptionCXStream&) {
            directThrew = true;
        }
        EXPECT_EQ(mergedThrew, c.refused);
        EXPECT_EQ(directThrew, c.refused);
        EXPECT_EQ(Bytes(direct), Bytes(merged));
        if (c.refused) {
            // With damaged data, equal results are not enough, as both sets could have changed
            // alike. The bytes taken before the read show that nothing was touched.
            EXPECT_EQ(Bytes(direct), before);
        } else {
            // Guards against a test that passes because neither way stored anything.
            EXPECT_NE(Bytes(direct), before);
            // The end positions are compared for accepted data only; after a refusal the position
            // is left open.
            EXPECT_EQ(stream.GetReadPos(), mergedEnd);
        }

        // The same bytes marked as another platform's of the same byte order: they are not read in place but
        // through the stream, with the same outcome.
        stream.SetPlatformSign(hostkit::kPlatformSignMacIntel);
        CXAttributeSet foreignMerged, foreignDirect;
        BuildTarget(foreignMerged);
        BuildTarget(foreignDirect);
        bool foreignMergedThrew = false, foreignDirectThrew = false;
        stream.SetReadPos(0);
        try {
            CXAttributeSet whole;
            whole.Read(stream);
            foreignMerged.CopyValuesFrom(whole);
        } catch (const ExceptionCXStream&) {
            foreignMergedThrew = true;
        }
        const int32_t foreignMergedEnd = stream.GetReadPos();
        stream.SetReadPos(0);
        try {
            foreignDirect.ReadValuesFrom(stream);
        } catch (const ExceptionCXStream&) {
            foreignDirectThrew = true;
        }
        EXPECT_EQ(foreignMergedThrew, c.refused);
        EXPECT_EQ(foreignDirectThrew, c.refused);
        EXPECT_EQ(Bytes(foreignDirect), Bytes(foreignMerged));
        // Ties the two halves together: the values read in place and those read through the stream
        // must be the same.
        EXPECT_EQ(Bytes(foreignDirect), Bytes(direct));
        if (!c.refused)
            EXPECT_EQ(stream.GetReadPos(), foreignMergedEnd);
    }
}

namespace {

// One read of stored data, through the stream or through the reader in place.
enum class Read { Plain32, PlainByte, Int32, Byte, Count, Text, TextInPlace, Bytes8 };

// What a list of reads gives: each value, the failure code of the one that failed, and the read position after.
std::string ThroughStream(CXStream& stream, const std::vector<Read>& reads) {
    std::string out;
    try {
        for (Read read : reads) {
            switch (read) {
            // The variables start with odd values, -9, 99 and "old", the same ones as in InPlace.
            // If a read leaves its variable alone when the data ends, the text shows it, and both
            // ways must agree on that too.
            case Read::Plain32: { int32_t v = -9; stream >> v; out += std::to_string(v); break; }
            case Read::PlainByte: { uint8_t v = 99; stream >> v; out += std::to_string(v); break; }
            case Read::Int32: out += std::to_string(psets::ReadInt32(stream)); break;
            case Read::Byte: out += std::to_string(psets::ReadByte(stream)); break;
            case Read::Count: out += std::to_string(psets::ReadCount(stream, 3)); break;
            case Read::Text:
            case Read::TextInPlace: { CXString t("old"); stream >> t; out += t.GetText(); break; }
            // The dots show how many of the eight bytes a short read has filled.
            case Read::Bytes8: { char b[9] = "........"; stream.ReadBytes(b, 8); out.append(b, 8); break; }
            }
            // The comma keeps neighbouring values apart: 1 and 23 would otherwise look like 12 and
            // 3.
            out += ',';
        }
    } catch (const ExceptionCXStream& e) {
        // The values read before the failure stay in the text, so the two ways must fail at the
        // same read and with the same code.
        out += "fail " + std::to_string(e.GetCode());
    }
    return out + " at " + std::to_string(stream.GetReadPos());
}

std::string InPlace(CXStream& stream, const std::vector<Read>& reads) {
    std::string out;
    {
        // The reader lives in a block of its own and is gone before the stream is asked for its
        // read position below. Whatever it does with the position when it ends is thus part of the
        // comparison.
        psets::InPlaceReader in(stream);
        EXPECT_TRUE(in.Usable());
        try {
            for (Read read : reads) {
                switch (read) {
                case Read::Plain32: { int32_t v = -9; in.Plain(v); out += std::to_string(v); break; }
                case Read::PlainByte: { uint8_t v = 99; in.Plain(v); out += std::to_string(v); break; }
                case Read::Int32: out += std::to_string(in.Int32()); break;
                case Read::Byte: out += std::to_string(in.Byte()); break;
                case Read::Count: out += std::to_string(in.Count(3)); break;
                case Read::Text: { CXString t("old"); in.Text(t); out += t.GetText(); break; }
                case Read::TextInPlace: {
                    int32_t offset = -1, length = -1;
                    // The text is not copied: the call gives an offset and a length, and At turns
                    // the offset into a pointer to the bytes. The length must stop at a zero byte
                    // inside the text, because ThroughStream gives the text only up to there.
                    in.TextSpan(offset, length);
                    out.append(in.At(offset), size_t(length));
                    break;
                }
                case Read::Bytes8: { char b[9] = "........"; in.Bytes(b, 8); out.append(b, 8); break; }
                }
                out += ',';
            }
        } catch (const ExceptionCXStream& e) {
            out += "fail " + std::to_string(e.GetCode());
        }
    }
    return out + " at " + std::to_string(stream.GetReadPos());
}

} // namespace

TEST_F(PropertyStreamTest, ReadsInPlaceGiveWhatTheStreamsReadsGiveAtEveryCut) {
    // Length and bytes are given separately, so a case can announce a length that does not fit the
    // bytes, such as 9, 100 or -3 for three letters.
    auto text = [](CXStream& s, int32_t length, const char* bytes) {
        s << length;
        s.WriteBytes(bytes, int32_t(std::strlen(bytes)));
    };
    struct Case {
        const char* name;
        std::function<void(CXStream&)> write;
        std::vector<Read> reads;
    } cases[] = {
        {"every kind of read",
         [&](CXStream& s) {
             s << int32_t(-5);
             // Six bytes are announced and six follow, but the text is "ab". The read must still
             // pass all six, or the next one would give the letter c instead of 200.
             s << int32_t(6);
             s.WriteBytes("ab\0cde", 6); // a text ends at its first zero byte
             s << uint8_t(200) << int32_t(42) << int32_t(2);
             text(s, 0, "");
             s.WriteBytes("12345678", 8);
             s << uint8_t(7);
         },
         {Read::Plain32, Read::Text, Read::PlainByte, Read::Int32, Read::Count, Read::Text, Read::Bytes8,
          Read::Byte}},
        {"texts left in place",
         [&](CXStream& s) {
             s << int32_t(6);
             s.WriteBytes("ab\0cde", 6);
             text(s, 0, "");
             text(s, 3, "xyz");
         },
         {Read::TextInPlace, Read::TextInPlace, Read::TextInPlace, Read::Byte}},
        {"a text left in place beyond the data", [&](CXStream& s) { text(s, 9, "abc"); }, {Read::TextInPlace}},
        {"a negative text length", [&](CXStream& s) { text(s, -3, "abc"); }, {Read::Text}},
        {"a text beyond the data", [&](CXStream& s) { text(s, 100, "abc"); }, {Read::Text, Read::Byte}},
        {"a negative count", [&](CXStream& s) { s << int32_t(-1) << int32_t(0); }, {Read::Count}},
        {"a count beyond the data", [&](CXStream& s) { s << int32_t(4) << int32_t(0) << int32_t(0); },
         {Read::Count}},
    };
    for (const Case& c : cases) {
        CXStream whole;
        c.write(whole);
        // Each case is repeated with its data cut at every length, from no bytes at all to the
        // whole. The end of the data thus falls before, inside and after each field once.
        for (int32_t cut = 0; cut <= whole.GetDataLength(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
            // Two streams with equal content, because each way moves the read position of its own.
            CXStream a, b;
            if (cut > 0) {
                a.WriteBytes(*whole.GetHandle(), cut);
                b.WriteBytes(*whole.GetHandle(), cut);
            }
            // No expected text is written down: the ordinary stream reads are the standard,
            // failures and positions included.
            EXPECT_EQ(InPlace(b, c.reads), ThroughStream(a, c.reads));
        }
    }
    // Data of another byte order is read through the stream.
    CXStream foreign;
    foreign << int32_t(1);
    foreign.SetPlatformSign(hostkit::kPlatformSignMac);
    psets::InPlaceReader in(foreign);
    // Unlike the Mac Intel sign in the test above, this one stands for the other byte order. A
    // caller has to ask Usable first and go through the stream when it is false.
    EXPECT_FALSE(in.Usable());
}

TEST_F(PropertyStreamTest, AnAttributeSetRecordIsItsFieldsAsTheStreamWritesThem) {
    CXAttributeSet set;
    set.key = 7;
    auto* plain = new CXAttribute();
    plain->key = 1;
    // SetTextC also marks the attribute as set. With the optional flag below, this gives the flag
    // byte 0x03 in the expected record.
    plain->SetTextC("value");
    plain->kind = -2; // only the low byte is kept
    plain->isOptional = 1;
    auto* select = new CXAttributeSelect();
    select->key = 2;
    select->isReadOnly = 1;
    auto* nested = new CXAttributeSet();
    nested->key = 9;
    auto* inner = new CXAttribute(); // a value never given: no text of its own
    inner->key = 3;
    nested->AddChild(inner);
    set.AddChild(plain);
    set.AddChild(nested);
    set.AddChild(select);

    CXStream expected;
    // The fields that every attribute begins with: key, text, one byte for the kind and one for
    // the flags. A kind of -2 becomes 0xFE, that is 254.
    auto record = [&](int32_t key, const char* value, int32_t kind, uint8_t flags) {
        expected << key << CXString(value) << uint8_t(kind & 0xFF) << flags;
    };
    // A set is an attribute itself, so its own fields come first, then the number of children,
    // then each child as its class code and its record, in the order they were added.
    record(7, "", psets::kAttrKindSet, 0);
    expected << int32_t(3) << int32_t(psets::kCodeAttribute);
    record(1, "value", -2, 0x03);
    expected << int32_t(psets::kCodeAttributeSet);
    record(9, "", psets::kAttrKindSet, 0);
    expected << int32_t(1) << int32_t(psets::kCodeAttribute);
    record(3, "", 0, 0);
    expected << int32_t(psets::kCodeAttributeSelect);
    // 0x04 is the read-only flag alone; the select was given no value, so it is not marked as set.
    record(2, "", 0, 0x04);
    // A select adds its select text after the common fields, and "0" is what it holds when none
    // was given.
    expected << CXString("0");

    CXStream written;
    written << int32_t(12345); // the record goes where the stream stands
    // The write position goes back to the start, so the record has to overwrite the word. If Write
    // appended to the end instead, 12345 would still stand in front and the streams would differ.
    written.SetWritePos(0);
    set.Write(written);
    EXPECT_TRUE(written.IsEqual(expected));
}
