// The root conversion table (its tokenizer, index and attribute parse, and the shipped table) and the IFC
// parameters of library parts that it gives: the parameters and value lists of an imported entity's part, and
// the attribute values written back on export.
#include "libparts/CXRootConversion.h"
#include "libparts/IfcRootTypeParams.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcValueFixture.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcRailing.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcStair.h"
#include "foundation/CXMessageLog.h"
#include "hostkit/Elements.h"
#include "libparts/LibPartConstants.h"
#include "shell/ElemTable.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace libparts;

namespace {

// Copying into a std::string makes gtest compare and print the characters rather than the CXString
// object.
std::string Text(const CXString& s) { return s.GetText(); }

// A table of one root type whose attributes are the given element text.
std::string OneRootType(const std::string& attributes) {
    // The root type name is fixed, so callers ask for "IfcThing". The Properties element stays
    // empty and the attribute text is pasted in unchecked, which lets the format tests pass in
    // malformed elements.
    return "<IFC2X2RootConversion>\n <IfcRoot RootType=\"IfcThing\">\n  <Attributes>\n" + attributes +
           "  </Attributes>\n  <Properties/>\n </IfcRoot>\n</IFC2X2RootConversion>\n";
}

class ShippedTableTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so the holders local to a test are gone
    // before the add-on is.
    HostedAddOn addOn_;
};

TEST_F(ShippedTableTest, IndexesEveryRootTypeAndEachHasItsAttributes) {
    RootConversionHolder holder;
    ASSERT_TRUE(holder.PrepareAll());
    CXRootConversion& table = *holder.Get();
    // 21 root types give the indexes 0 to 20; index 21 must fail, because the loop below has no
    // other end than GetEntityName returning false.
    ASSERT_EQ(table.GetEntityCount(), 21);
    CXString name;
    ASSERT_TRUE(table.GetEntityName(0, name));
    EXPECT_EQ(Text(name), "IfcActuator");
    ASSERT_TRUE(table.GetEntityName(20, name));
    EXPECT_EQ(Text(name), "IfcRampFlight");
    EXPECT_FALSE(table.GetEntityName(21, name));
    int32_t total = 0;
    for (int32_t i = 0; table.GetEntityName(i, name); ++i) {
        int32_t n = table.GetAttributeCount(name.GetText());
        // Fatal when it fails, because the loop below reads the attributes 0 to 3 of this root
        // type.
        ASSERT_GE(n, 4) << name.GetText();
        const char* common[] = {"IFC2X2AName", "IFC2X2ADescription", "IFC2X2AObjectType", "IFC2X2ATag"};
        for (int32_t j = 0; j < 4; ++j) {
            ConversionAttribute a;
            ASSERT_TRUE(table.GetAttribute(name.GetText(), j, a));
            EXPECT_EQ(Text(a.hostName), common[j]) << name.GetText();
            EXPECT_EQ(Text(a.type), "IfcLabel") << name.GetText(); // a trailing blank in the quotes is dropped
        }
        total += n;
    }
    // The four common attributes of 21 root types make 84, so 46 of the 130 belong to particular
    // root types. A change to the shipped table has to be carried over here.
    EXPECT_EQ(total, 130);
}

TEST_F(ShippedTableTest, TheCoveringOffersItsLiteralsAndLocksItsAssociationNumbers) {
    RootConversionHolder holder;
    ASSERT_TRUE(holder.Ensure());
    CXPagedArray<ConversionAttribute> attributes;
    // The index compares names with their letter case, so the lower-case name fails while nothing
    // is parsed yet.
    EXPECT_FALSE(holder.Get()->ParseEntityAttributes("ifccovering", attributes));
    ASSERT_TRUE(holder.Get()->ParseEntityAttributes("IfcCovering", attributes));
    // Four common attributes at 0 to 3, CoveringType at 4 and three association numbers at 5 to 7;
    // the indexes used below rest on this order.
    ASSERT_EQ(attributes.GetCount(), 8);
    const ConversionAttribute& type = attributes.At(4);
    EXPECT_EQ(Text(type.name), "CoveringType");
    EXPECT_EQ(Text(type.defaultLiteral), "NOTDEFINED");
    // The literals are kept as one raw text with the quotes, commas, line breaks and indentation
    // of the table. The value list of a part takes this text over as it is, so a change of blanks
    // in the table shows up here and in the value list test.
    EXPECT_EQ(Text(type.enumList), "  \"CEILING\",\n    \"FLOORING\",\n    \"CLADDING\",\n    \"ROOFING\",\n    "
                                   "\"USERDEFINED\",\n    \"NOTDEFINED\"");
    for (int32_t j = 5; j < 8; ++j) {
        EXPECT_TRUE(attributes.At(j).disabled) << Text(attributes.At(j).name);
        // The IFC type name of the attribute decides the parameter type, and these three must come
        // out as integers, not texts.
        EXPECT_EQ(ParamTypeOfIfcType(attributes.At(j).type.GetText()), kParamInteger);
    }
    EXPECT_FALSE(attributes.At(4).disabled);
}

TEST(RootConversion, FlagsAreReadAsTheyAreWritten) {
    // The two attributes carry their flags in opposite order, so both orders have to parse.
    // Disabled is accepted as "true" in lower case, whereas Optional is not.
    CXRootConversion table(OneRootType(
                               "   <Attribute Name=\"A\" QVName=\"QA\" Type=\"IfcLabel\" Optional=\"TRUE\" Disabled=\"true\"/>\n"
                               "   <Attribute Name=\"B\" QVName=\"QB\" Type=\"IfcReal\" Disabled=\"FALSE\" Optional=\"true\"/>\n")
                               .c_str());
    // ReadEntity builds the index of root types; the attributes of a root type are parsed later,
    // when GetAttribute first asks for them.
    ASSERT_TRUE(table.ReadEntity());
    ConversionAttribute a, b;
    EXPECT_FALSE(table.GetAttribute("ifcthing", 0, a)); // the index knows names with their letter case
    // This call parses IfcThing and must stay between the two lower-case lookups: before it
    // "ifcthing" finds nothing, after it the kept parse answers.
    ASSERT_TRUE(table.GetAttribute("IfcThing", 0, a));
    ASSERT_TRUE(table.GetAttribute("ifcthing", 1, b)); // the last parse is found ignoring letter case
    EXPECT_TRUE(a.optional);
    EXPECT_TRUE(a.disabled);
    EXPECT_FALSE(b.optional); // only "TRUE" counts for Optional
    EXPECT_FALSE(b.disabled);
    EXPECT_TRUE(b.enumList.IsEmpty());
    // Two attributes leave 0 and 1 as valid indexes; one past the end and a negative index both
    // return false instead of reading outside the list.
    EXPECT_FALSE(table.GetAttribute("IfcThing", 2, b));
    EXPECT_FALSE(table.GetAttribute("IfcThing", -1, b));
}

TEST(RootConversion, TablesThatDoNotFollowTheFormatFail) {
    // Reading has two stages that fail separately. Indexing needs a header with RootType and a
    // closing tag, so faults inside an Attribute element surface only when the attributes are
    // parsed. An empty Attributes element passes both stages with no attributes.
    struct Case {
        const char* what;
        std::string text;
        // Expected result of ReadEntity.
        bool indexed;
        // Expected result of ParseEntityAttributes for IfcThing.
        bool parsed;
    } cases[] = {
        {"value with a blank", OneRootType("<Attribute Name=\"A B\" QVName=\"Q\" Type=\"IfcLabel\"/>\n"), true, false},
        {"value with a dash", OneRootType("<Attribute Name=\"A\" QVName=\"Q-1\" Type=\"IfcLabel\"/>\n"), true, false},
        {"attributes out of order", OneRootType("<Attribute QVName=\"Q\" Name=\"A\" Type=\"IfcLabel\"/>\n"), true, false},
        {"unknown flag", OneRootType("<Attribute Name=\"A\" QVName=\"Q\" Type=\"IfcLabel\" Hidden=\"TRUE\"/>\n"), true, false},
        {"broken literal list", OneRootType("<Attribute Name=\"A\" QVName=\"Q\" Type=\"E\"><Enum><X></Enum></Attribute>\n"), true, false},
        {"empty attributes", "<R><IfcRoot RootType=\"IfcThing\"><Attributes/><Properties/></IfcRoot></R>\n", true, true},
        {"header without the name", "<R><IfcRoot Kind=\"IfcThing\"></IfcRoot></R>\n", false, false},
        {"root type never closed", "<R><IfcRoot RootType=\"IfcThing\"><Attributes/>\n", false, false},
    };
    for (const Case& c : cases) {
        CXRootConversion table(c.text.c_str());
        EXPECT_EQ(table.ReadEntity(), c.indexed) << c.what;
        CXPagedArray<ConversionAttribute> attributes;
        // The parse is asked for even where indexing failed, and must then return false as well.
        EXPECT_EQ(table.ParseEntityAttributes("IfcThing", attributes), c.parsed) << c.what;
    }
}

// A table handed from holder to holder (one per imported slab) is indexed once and keeps the root type it parsed
// last; a table that fails to index fails in every holder, with its report line each time.
TEST(RootConversion, AHandedOnTableIsIndexedOnce) {
    HostedAddOn addOn;
    // Ownership travels with the raw pointer: Adopt gives the table to the holder, Release takes
    // it back before the holder goes out of scope, and the test deletes it at the end.
    auto* table = new CXRootConversion(OneRootType("<Attribute Name=\"A\" QVName=\"Q\" Type=\"IfcLabel\"/>\n").c_str());
    for (int holderCount = 0; holderCount < 3; ++holderCount) {
        RootConversionHolder holder;
        holder.Adopt(table);
        // No Ensure call comes in between, so the index must be there by the time the count is
        // asked. Entries added once more by a later holder would make the count 2.
        ASSERT_EQ(holder.Get()->GetEntityCount(), 1);
        ConversionAttribute a;
        // Fatal on failure, since the name is read from the attribute in the next step.
        ASSERT_TRUE(holder.Get()->GetAttribute("IfcThing", 0, a));
        EXPECT_STREQ(a.name.GetText(), "A");
        table = holder.Release();
    }
    // Asking an indexed table again gives the stored success; a table that failed gives false
    // below.
    EXPECT_TRUE(table->IndexOnce());
    delete table;

    // The header has Kind in place of RootType, which stops the indexing itself.
    auto* broken = new CXRootConversion("<R><IfcRoot Kind=\"IfcThing\"></IfcRoot></R>\n");
    for (int holderCount = 0; holderCount < 2; ++holderCount) {
        RootConversionHolder holder;
        holder.Adopt(broken);
        EXPECT_FALSE(holder.Ensure());
        // A failed table is still handed back, so the next holder gets the same object and must
        // fail and report again.
        broken = holder.Release();
    }
    EXPECT_FALSE(broken->IndexOnce());
    delete broken;
    const std::string report = addOn.Host().ReportText();
    const size_t first = report.find("Error: Conversion Parse FALSE!");
    ASSERT_NE(first, std::string::npos) << report;
    // Searching from one character behind the first hit finds a second line, so the report must
    // hold the message at least twice, matching the two holders.
    EXPECT_NE(report.find("Error: Conversion Parse FALSE!", first + 1), std::string::npos) << report;
}

// A root type with an empty Attributes element parses without error, as the format cases show; it
// is PrepareAll that refuses it.
TEST(RootConversion, ARootTypeWithoutAttributesIsReported) {
    HostedAddOn addOn;
    RootConversionHolder holder;
    // IfcEmpty stands beside a complete table with an outer element of its own, so the index has
    // to find root types at different depths: one directly under R, one inside the nested table.
    holder.Adopt(new CXRootConversion(
        ("<R><IfcRoot RootType=\"IfcEmpty\"><Attributes/></IfcRoot>" +
         OneRootType("<Attribute Name=\"A\" QVName=\"Q\" Type=\"IfcLabel\"/>\n") + "</R>\n")
            .c_str()));
    EXPECT_FALSE(holder.PrepareAll());
    ASSERT_EQ(holder.Get()->GetEntityCount(), 2);
    // The failure of PrepareAll does not spoil the table: the good root type can still be read.
    EXPECT_EQ(holder.Get()->GetAttributeCount("IfcThing"), 1);
}

// Imported entities and exported elements on a host with an IFC model.
class RootTypeParamsTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        // Kept before the factory is made and put back afterwards, because the tests create their
        // entities in the current model.
        SdaiModel model = EdmCurrentModel;
        factory_ = std::make_unique<IfcFactory>(); // a new session leaves no model current
        EdmCurrentModel = model;
        // Loading the table here lets the tests dereference holder_ without a check; after a fatal
        // failure in SetUp gtest skips the test body.
        ASSERT_TRUE(holder_.Ensure());
    }
    void TearDown() override {
        // Members are destroyed only after TearDown has run, so the factory is dropped by hand
        // before the base class takes the model down.
        factory_.reset();
        IfcModelTest::TearDown();
    }

    // An object whose parameters are those of the root type's part, with the given texts set.
    void ObjectOfRootType(ElemTable& table, const char* rootType,
                             const std::vector<std::pair<const char*, const char*>>& texts) {
        // Loaded by root type name without an entity, so the descriptor holds the defaults of the
        // table and no imported values.
        IfcRootTypeParams params;
        EXPECT_TRUE(params.LoadRootType(rootType, *holder_.Get()));
        LibPartDescriptor descriptor;
        CXString valueList;
        params.AddLibPartParams(&descriptor, &valueList);
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemObject);
        e.Record().header.typeId = hostkit::kElemObject;
        // The parameters live in the memo, so the record has to say that it has one.
        e.Record().header.hasMemo = 1;
        for (int32_t k = 0; k < descriptor.GetCount(); ++k) {
            // Zero-initialised, so the name and the text stay terminated after the bounded copies
            // below, and parameters that are not texts keep a value of zero.
            hostkit::HostLibPartParam item{};
            item.type = descriptor.At(k).type;
            std::strncpy(item.name, descriptor.At(k).name.GetText(), sizeof item.name - 1);
            // Starts from the default of the descriptor; a given text replaces it when the names
            // match ignoring letter case. An empty text counts as given, which is how a test
            // blanks Ifc2xRootType.
            std::string value = descriptor.At(k).value.GetText();
            for (const auto& [name, text] : texts)
                if (strcasecmp(descriptor.At(k).name.GetText(), name) == 0)
                    value = text;
            // Texts given for integer parameters are ignored. Each char is widened by itself and
            // at most 255 are copied, so the helper suits plain ASCII texts.
            if (item.type == kParamText)
                for (size_t c = 0; c < value.size() && c < 255; ++c)
                    item.text[c] = char16_t(value[c]);
            e.memo.params.emplace_back(item);
        }
        // The element is moved into the project, so from here on it is reached through the
        // returned reference, whose GUID identifies it to the table.
        const host::Element& stored = addOn_.Host().CurrentProject().AddElement(std::move(e));
        // The order counts: type and GUID name the element, FetchElem then reads its record and
        // LoadMemo the parameters. The callers release the record when they are done.
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        table.SetGuid(kFirstRecord, stored.RecordCopy().header.guid);
        EXPECT_TRUE(table.FetchElem(kFirstRecord));
        EXPECT_TRUE(table.LoadMemo(kFirstRecord));
    }

    HostedAddOn addOn_;
    // Loaded once in SetUp and used by both directions: import takes the holder itself, export the
    // table inside it.
    RootConversionHolder holder_;
    std::unique_ptr<IfcFactory> factory_;
};

TEST_F(RootTypeParamsTest, AnImportedCoveringGivesItsPartTheRootTypeParametersAndValueList) {
    IfcCovering_Hnd covering(New("IfcCovering"));
    covering.SetPredefinedType(IfcCoveringTypeEnum(IfcCoveringTypeEnum::FLOORING));
    IfcRootTypeParams params;
    ASSERT_TRUE(params.LoadForEntity(covering, holder_));
    EXPECT_EQ(Text(params.rootType), "IfcCovering");
    // Zero is what the hash of an empty text gives, so a loaded root type has to differ from it.
    EXPECT_NE(params.Hash(), 0u);

    LibPartDescriptor descriptor;
    CXString valueList;
    ASSERT_TRUE(params.AddLibPartParams(&descriptor, &valueList));
    // CoveringType is NOTDEFINED here although the entity is FLOORING: the part carries the
    // defaults of the table, and the value of the entity reaches the placed element through
    // ApplyToElement.
    struct Row {
        const char* name;
        const char* value;
        int32_t type;
    } rows[] = {{"Title", "IFC 2x Parameters", kParamTitle},   {"Ifc2xRootType", "IfcCovering", kParamText},
                {"IFC2X2AName", "", kParamText},                 {"IFC2X2ADescription", "", kParamText},
                {"IFC2X2AObjectType", "", kParamText},           {"IFC2X2ATag", "", kParamText},
                {"IFC2X2ACoveringType", "NOTDEFINED", kParamText}, {"IFC2X2AAssocUID", "", kParamInteger},
                {"IFC2X2AAssocType", "", kParamInteger},         {"IFC2X2AAssocSelfUID", "", kParamInteger}};
    // A title and the root type come first, then the eight attributes in table order: 2 + 8 = 10.
    ASSERT_EQ(descriptor.GetCount(), 10);
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(Text(descriptor.At(k).name), rows[k].name);
        EXPECT_EQ(Text(descriptor.At(k).value), rows[k].value) << rows[k].name;
        EXPECT_EQ(descriptor.At(k).type, rows[k].type) << rows[k].name;
    }
    std::string list = valueList.GetText();
    // Begin and end markers must be the very first and very last text of the list, hence position
    // 0 here and the length comparison at the end.
    EXPECT_EQ(list.find("\n!! IFC2X Value List Begin !!\n"), 0u);
    EXPECT_NE(list.find("\nvalues \"Ifc2xRootType\" \"IfcCovering\"\n"), std::string::npos);
    // Three blanks stand before the first literal: one from the values line and two that begin the
    // raw literal text of the table.
    EXPECT_NE(list.find("\nvalues \"IFC2X2ACoveringType\"   \"CEILING\",\n    \"FLOORING\""), std::string::npos);
    // The attributes marked disabled in the table become lock lines.
    for (const char* locked : {"IFC2X2AAssocUID", "IFC2X2AAssocType", "IFC2X2AAssocSelfUID"})
        EXPECT_NE(list.find(std::string("\nlock '") + locked + "'\n"), std::string::npos) << locked;
    EXPECT_EQ(list.rfind("\n!! IFC2X Value List End !!\n"), list.size() - std::strlen("\n!! IFC2X Value List End !!\n"));
}

TEST_F(RootTypeParamsTest, RootTypesOfEntities) {
    IfcSlab_Hnd floor(New("IfcSlab")), roof(New("IfcSlab"));
    floor.SetPredefinedType(IfcSlabTypeEnum(IfcSlabTypeEnum::FLOOR));
    roof.SetPredefinedType(IfcSlabTypeEnum(IfcSlabTypeEnum::ROOF));
    // Loading can fail for two reasons: the entity gives no root type name, or it gives one that
    // the table does not list. Only a roof slab has a root type, while a floor slab and a wall
    // give an empty name.
    struct Case {
        IfcAnyHandle entity;
        const char* rootType;
        bool loads;
    } cases[] = {
        {floor, "", false},
        {roof, "IfcSlab_Roof", true},
        {IfcAnyHandle(New("IfcCurtainWall")), "IfcCurtainWall", false}, // the table has no curtain walls
        {IfcAnyHandle(New("IfcFlowTerminal")), "IfcFlowTerminal", true},
        {IfcAnyHandle(New("IfcDistributionControlElement")), "", false},
        {IfcAnyHandle(New("IfcStair")), "IfcStair", true},
        {IfcAnyHandle(New("IfcWall")), "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(RootTypeOfEntity(c.entity)), c.rootType);
        IfcRootTypeParams params;
        EXPECT_EQ(params.LoadForEntity(c.entity, holder_), c.loads) << c.rootType;
    }
}

TEST_F(RootTypeParamsTest, AnImportedEntityHandsItsValuesToTheElementAndTheExportWritesThemAgain) {
    // A covering of FLOORING with its texts, and one that leaves its type and texts unset.
    IfcCovering_Hnd floor(New("IfcCovering"));
    floor.SetPredefinedType(IfcCoveringTypeEnum(IfcCoveringTypeEnum::FLOORING));
    floor.SetName(IfcLabel("Screed"));
    floor.SetObjectType(IfcLabel("Wet"));
    floor.SetTag(IfcIdentifier("F-1"));
    IfcCovering_Hnd bare(New("IfcCovering"));
    struct Case {
        const char* name;
        IfcCovering_Hnd covering;
        const char* literal;     // the element's IFC2X2ACoveringType
        const char* objectType;  // its IFC2X2AObjectType
        int32_t exported;        // the type of the covering written from the element
    };
    const Case cases[] = {{"flooring", floor, "FLOORING", "Wet", IfcCoveringTypeEnum::FLOORING},
                          {"unset", bare, "NOTDEFINED", "", IfcCoveringTypeEnum::NOTDEFINED}};
    for (const Case& c : cases) {
        IfcRootTypeParams params;
        ASSERT_TRUE(params.LoadForEntity(c.covering, holder_)) << c.name;
        ElemTable table(1);
        // The element starts with the table defaults, so FLOORING and "Wet" can only get there
        // through ApplyToElement.
        ObjectOfRootType(table, "IfcCovering", {});
        ASSERT_TRUE(params.ApplyToElement(table, kFirstRecord));
        CXString literal, objectType;
        ASSERT_TRUE(table.GetLibPartParamText(kFirstRecord, "IFC2X2ACoveringType", literal)) << c.name;
        EXPECT_EQ(Text(literal), c.literal) << c.name;
        ASSERT_TRUE(table.GetLibPartParamText(kFirstRecord, "IFC2X2AObjectType", objectType)) << c.name;
        EXPECT_EQ(Text(objectType), c.objectType) << c.name;
        IfcElement_Hnd created;
        // The way back: the writer reads the parameters of the element, not the imported entity,
        // and creates a new covering in created.
        ASSERT_TRUE(IfcRootTypeParams::WriteForLibPart(*holder_.Get(), table, kFirstRecord, *factory_, IfcOwnerHistory_Hnd(),
                                                       "2O2Fr$t4X7Zf8NOew3FLOH", created));
        EXPECT_EQ(AsIfcCovering(created).GetPredefinedType().GetValue(), c.exported) << c.name;
        table.ReleaseRecord(kFirstRecord);
    }
    // A railing's and a stair's enumerations come in the same way.
    IfcRailing_Hnd railing(New("IfcRailing"));
    railing.SetPredefinedType(IfcRailingTypeEnum(IfcRailingTypeEnum::GUARDRAIL));
    IfcStair_Hnd stair(New("IfcStair"));
    stair.SetShapeType(IfcStairTypeEnum(IfcStairTypeEnum::SPIRAL_STAIR));
    // The first entry spells out the tuple type and the second is built to match. The name host is
    // the parameter to read and hides the namespace host inside this loop.
    for (const auto& [entity, rootType, host, literal] :
         {std::tuple<IfcAnyHandle, const char*, const char*, const char*>{railing, "IfcRailing",
                                                                            "IFC2X2APredefinedType", "GUARDRAIL"},
          {stair, "IfcStair", "IFC2X2AShapeType", "SPIRAL_STAIR"}}) {
        IfcRootTypeParams params;
        ASSERT_TRUE(params.LoadForEntity(entity, holder_)) << rootType;
        ElemTable table(1);
        // The part must be of the same root type as the entity, as the enumeration parameters
        // differ in name: PredefinedType for the railing, ShapeType for the stair.
        ObjectOfRootType(table, rootType, {});
        ASSERT_TRUE(params.ApplyToElement(table, kFirstRecord));
        CXString value;
        ASSERT_TRUE(table.GetLibPartParamText(kFirstRecord, host, value)) << rootType;
        EXPECT_EQ(Text(value), literal) << rootType;
        table.ReleaseRecord(kFirstRecord);
    }
}

TEST_F(RootTypeParamsTest, AnExportedCoveringTakesItsTextsAndTheLiteralOfItsParameter) {
    // A literal is matched ignoring letter case. One that the enumeration does not know, or an
    // empty one, falls back to NOTDEFINED and the covering is still written.
    struct Case {
        const char* literal;
        int32_t expected;
    } cases[] = {{"FLOORING", IfcCoveringTypeEnum::FLOORING},
                 {"flooring", IfcCoveringTypeEnum::FLOORING},
                 {"CARPET", IfcCoveringTypeEnum::NOTDEFINED},
                 {"", IfcCoveringTypeEnum::NOTDEFINED}};
    for (const Case& c : cases) {
        ElemTable table(1);
        ObjectOfRootType(table, "IfcCovering", {{"IFC2X2AName", "Screed"}, {"IFC2X2ACoveringType", c.literal}});
        // The root type in the parameter is compared ignoring letter case, unlike the lookup in
        // the table index.
        EXPECT_TRUE(IsElementRootType(CXString("ifccovering"), table, kFirstRecord));
        IfcElement_Hnd created;
        ASSERT_TRUE(IfcRootTypeParams::WriteForLibPart(*holder_.Get(), table, kFirstRecord, *factory_, IfcOwnerHistory_Hnd(),
                                                       "2O2Fr$t4X7Zf8NOew3FLOH", created));
        ASSERT_TRUE(IsIfcCovering(created));
        IfcCovering_Hnd covering = AsIfcCovering(created);
        EXPECT_EQ(covering.GetPredefinedType().GetValue(), c.expected) << c.literal;
        EXPECT_STREQ(covering.GetName().GetText(), "Screed");
        EXPECT_STREQ(covering.GetTag().GetText(), table.GuidText(kFirstRecord).GetText()); // no Tag: the element's GUID
        table.ReleaseRecord(kFirstRecord);
    }
    // The lookup behind the literals returns the number of the enumerator, or -1 where nothing
    // matches, so a result has to be tested before it is used as an enumerator.
    EXPECT_EQ(ExportEnumValue("IfcStair", "spiral_stair"), 10);
    EXPECT_EQ(ExportEnumValue("IfcBeam", "X"), -1);
}

TEST_F(RootTypeParamsTest, ElementsWithoutRootTypeKeepWhatTheirExportWrote) {
    IfcBeam_Hnd beam(New("IfcBeam"));
    beam.SetName(IfcLabel("Beam 1"));
    ElemTable plain(1);
    // The part has all beam parameters, but a blank Ifc2xRootType counts as no root type; both
    // writers then return false and the beam keeps its name.
    ObjectOfRootType(plain, "IfcBeam", {{"Ifc2xRootType", ""}});
    EXPECT_FALSE(IfcRootTypeParams::WriteForElement(*holder_.Get(), plain, kFirstRecord, beam));
    EXPECT_STREQ(beam.GetName().GetText(), "Beam 1");
    IfcElement_Hnd created;
    EXPECT_FALSE(IfcRootTypeParams::WriteForLibPart(*holder_.Get(), plain, kFirstRecord, *factory_, IfcOwnerHistory_Hnd(), "x",
                                                    created));
    plain.ReleaseRecord(kFirstRecord);

    ElemTable typed(1);
    // Name is left empty while Description and Tag are filled, to show that the writer goes
    // parameter by parameter and does not clear what the beam already has.
    ObjectOfRootType(typed, "IfcBeam", {{"IFC2X2ADescription", "Steel"}, {"IFC2X2ATag", "B-7"}});
    ASSERT_TRUE(IfcRootTypeParams::WriteForElement(*holder_.Get(), typed, kFirstRecord, beam));
    EXPECT_STREQ(beam.GetName().GetText(), "Beam 1"); // an empty Name parameter writes nothing
    EXPECT_STREQ(beam.GetDescription().GetText(), "Steel");
    EXPECT_STREQ(beam.GetTag().GetText(), "B-7");
    CXString rootType;
    EXPECT_TRUE(FindRootTypeParam(typed, kFirstRecord, rootType));
    EXPECT_EQ(Text(rootType), "IfcBeam");
    EXPECT_FALSE(IfcRootTypeParams::WriteForLibPart(*holder_.Get(), typed, kFirstRecord, *factory_, IfcOwnerHistory_Hnd(), "x",
                                                    created)); // beams are written by their own export
    typed.ReleaseRecord(kFirstRecord);

    // A part made for another root type takes this one's parameters where it has them.
    ElemTable applied(1);
    ObjectOfRootType(applied, "IfcColumn", {});
    IfcRootTypeParams beamParams;
    ASSERT_TRUE(beamParams.LoadRootType("IfcBeam", *holder_.Get()));
    // Ifc2xRootType is among the shared parameters, so the element made as a column answers to
    // IfcBeam afterwards.
    EXPECT_TRUE(beamParams.ApplyToElement(applied, kFirstRecord));
    EXPECT_TRUE(IsElementRootType(CXString("IFCBEAM"), applied, kFirstRecord));
    applied.ReleaseRecord(kFirstRecord);
}

} // namespace
