// The frame of an exported model, piece by piece on a write model: units and their prefixes, owner history and
// application, the relation writers, the owner-history defaults, materials, the two tables, storey levels, the
// space containment test and the model tree's zones and groups.
#include "export/CXPersonOrgDefaults.h"
#include "export/CXTables.h"
#include "export/ExportConstants.h"
#include "export/ExportMaterials.h"
#include "export/ExportOwnerHistory.h"
#include "export/ExportProject.h"
#include "export/ExportSpaceContainment.h"
#include "export/ExportSpatial.h"
#include "foundation/Guid.h"
#include "geometry/CXExtruded.h"
#include "geometry/Transforms.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/CXIfcOptions.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "host/Host.h"
#include "hostkit/Attributes.h"

#include "ExportTestSupport.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcActorRole.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcMaterialLayer.h"
#include "binding/generated/entities/IfcMaterialLayerSet.h"
#include "binding/generated/entities/IfcPerson.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcTelecomAddress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace exportrun;

namespace {

class ExportFrameTest : public export_test::WriteModelTest {
protected:
    void SetUp() override {
        WriteModelTest::SetUp();
        saved_ = GetUnitFactors();
        context_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        context_.reset();
        GetUnitFactors() = saved_;
        WriteModelTest::TearDown();
    }
    // The text of the model as a STEP file (for checking what was written in which order).
    std::string StepText(const char* name) {
        std::filesystem::path file = folder_ / name;
        SdaiInteger written = 0, errors = 0;
        EdmWriteStepFile("Rep", nullptr, "M", file.c_str(), nullptr, nullptr, 0, 0, &written, &errors, nullptr);
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    IfcBuildingElementProxy_Hnd Proxy() {
        return CreateIfcBuildingElementProxy(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                             context_->GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(),
                                             IfcLocalPlacement_Hnd(), IfcProductRepresentation_Hnd(),
                                             IfcIdentifier(), IfcElementCompositionEnum());
    }
    UnitFactors saved_;
    std::unique_ptr<CXIfcExporter> context_;
};

TEST_F(ExportFrameTest, PrefixesFollowTheFactor) {
    struct Case {
        double factor;
        const char* prefix; // null: no prefix
        double after;
    };
    for (const Case& c : {Case{1000.0, "MILLI", 1000.0}, Case{100.0, "CENTI", 100.0}, Case{1.0, nullptr, 1.0},
                          Case{0.001, "KILO", 0.001}, Case{2.5, "MILLI", 1000.0}}) {
        double factor = c.factor;
        IfcSIPrefix prefix = SIPrefixFromFactor(factor, 1000.0, IfcSIPrefix(IfcSIPrefix::MILLI));
        if (c.prefix)
            EXPECT_STREQ(prefix.ToText(), c.prefix) << c.factor;
        else
            EXPECT_FALSE(prefix.IsSet()) << c.factor;
        EXPECT_DOUBLE_EQ(factor, c.after);
    }
    EXPECT_DOUBLE_EQ(SIPrefixFactor(IfcSIPrefix(IfcSIPrefix::CENTI)), 100.0);
    EXPECT_DOUBLE_EQ(SIPrefixFactor(IfcSIPrefix()), 1.0);
}

TEST_F(ExportFrameTest, UnitsAreWrittenFromTheFactors) {
    CreateOwnerHistory(*context_, kApplicationIdentifier, kOrganizationDescription);
    // Inches, square and cubic feet, radians.
    GetUnitFactors() = UnitFactors{kInchFactor, kSquareFootFactor, kCubicFootFactor, 1.0};
    IfcUnitAssignment_Hnd units = ExportUnitAssignment(*context_);
    EXPECT_EQ(units.GetUnits().GetMemberCount(), 9);
    std::string text = StepText("feet.ifc");
    EXPECT_NE(text.find("IFCMEASUREWITHUNIT(IFCPOSITIVELENGTHMEASURE(0.0254)"), std::string::npos);
    // Square and cubic feet are area and volume measures, not lengths.
    EXPECT_NE(text.find("IFCMEASUREWITHUNIT(IFCAREAMEASURE(0.09290304)"), std::string::npos);
    EXPECT_NE(text.find("IFCMEASUREWITHUNIT(IFCVOLUMEMEASURE(0.028316846592"), std::string::npos);
    EXPECT_NE(text.find("'SQUARE_FOOT'"), std::string::npos);
    EXPECT_NE(text.find("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)"), std::string::npos);
    EXPECT_NE(text.find("IFCDIMENSIONALEXPONENTS(3,0,0,0,0,0,0)"), std::string::npos);
}

TEST_F(ExportFrameTest, TheOptionsSetTheFactorsWhateverAnImportLeft) {
    CXIfcOptions* options = CXIfcOptions::Get();
    ASSERT_NE(options, nullptr);
    int32_t before = options->GetInt(ifcopt::kOffLengthUnit);
    options->SetInt(ifcopt::kOffLengthUnit, 9); // a code that sets nothing
    GetUnitFactors() = UnitFactors{39.37, 10.0, 20.0, 1.0}; // what an import may leave
    UpdateExportUnitFactors();
    EXPECT_DOUBLE_EQ(GetUnitFactors().length, kDefaultLengthFactor);
    options->SetInt(ifcopt::kOffLengthUnit, before);
}

TEST_F(ExportFrameTest, OneApplicationPerModelAndADefaultUser) {
    IfcOwnerHistory_Hnd first = CreateOwnerHistory(*context_, nullptr, nullptr);
    CXIfcExporter second(factory_.get(), nullptr, nullptr, nullptr);
    IfcOwnerHistory_Hnd other = CreateOwnerHistory(second, kApplicationIdentifier, kOrganizationDescription);
    EXPECT_NE(first.GetInstanceId(), other.GetInstanceId());
    EXPECT_EQ(context_->GetOwningApplication().GetInstanceId(), second.GetOwningApplication().GetInstanceId());
    EXPECT_STREQ(first.GetChangeAction().ToText(), "NOCHANGE");
    const char* name = nullptr;
    const char* version = nullptr;
    ApplicationTexts(42, &name, &version);
    EXPECT_STREQ(name, "QV");
    EXPECT_STREQ(version, "4.17");

    EXPECT_EQ(WriteAndCheck("owners.ifc"), "");
}

TEST_F(ExportFrameTest, RelationsTakeTheLatestListOfMembers) {
    CreateOwnerHistory(*context_, nullptr, nullptr);
    IfcBuildingStorey_Hnd storey = CreateIfcBuildingStorey(
        *factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()), context_->GetOwnerHistory(),
        IfcLabel("S"), IfcText(), IfcLabel(), IfcLocalPlacement_Hnd(), IfcProductRepresentation_Hnd(),
        IfcLabel(), IfcElementCompositionEnum(IfcElementCompositionEnum::ELEMENT), IfcLengthMeasure(0.0));
    IfcBuildingElementProxy_Hnd a = Proxy(), b = Proxy();
    IfcTypedAggregate<IfcProduct_Hnd> listA, listB, none;
    listA.AddHandle(a);
    listB.AddHandle(b);
    ExportContainment(*context_, storey, IfcLabel("C"), IfcText("D"), none);
    EXPECT_EQ(storey.GetContainsElements().GetMemberCount(), 0);
    ExportContainment(*context_, storey, IfcLabel("C"), IfcText("D"), listA);
    ExportContainment(*context_, storey, IfcLabel("C"), IfcText("D"), listB);
    ASSERT_EQ(storey.GetContainsElements().GetMemberCount(), 1);
    IfcTypedAggregate<IfcProduct_Hnd> members = storey.GetContainsElements().GetAt(0).GetRelatedElements();
    ASSERT_EQ(members.GetMemberCount(), 1);
    EXPECT_EQ(members.GetAt(0).GetInstanceId(), b.GetInstanceId());

    // Nesting onto an object that is already aggregated replaces the aggregation's members.
    IfcTypedAggregate<IfcObject_Hnd> first, second;
    first.AddHandle(a);
    second.AddHandle(b);
    ExportRelAggregates(*context_, storey, IfcLabel("A"), IfcText(), first);
    ExportRelNests(*context_, storey, IfcLabel("N"), IfcText(), second);
    EXPECT_EQ(Count(StepText("relations.ifc"), "IFCRELNESTS"), 0u);
    EXPECT_EQ(WriteAndCheck("relations-check.ifc"), "");
}

TEST_F(ExportFrameTest, OwnerHistoryDefaultsKeepWhatTheUserGave) {
    CXPersonOrgDefaults store;
    EXPECT_STREQ(store.person.familyName.GetText(), "Undefined");
    CXActorRoleEntry own;
    own.roleCode = 23;
    own.userDefinedRole = "Surveyor";
    CXActorRoleEntry none;
    store.person.roles.Push(own);
    store.person.roles.Push(none);
    CXAddressEntry both;
    both.town = "Aarhus";
    both.telephone = "123";
    CXAddressEntry described;
    described.purposeCode = 1;
    described.description = "Head office";
    store.person.addresses.Push(both);
    store.person.addresses.Push(described);
    store.person.middleNames.Push(CXString(""));

    CreateOwnerHistory(*context_, nullptr, nullptr);
    IfcPersonAndOrganization_Hnd result;
    ASSERT_TRUE(BuildPersonAndOrganization(store, *context_, &result));
    IfcPerson_Hnd person = result.GetThePerson();
    EXPECT_EQ(person.GetMiddleNames().GetMemberCount(), 0);
    IfcTypedAggregate<IfcActorRole_Hnd> roles = person.GetRoles();
    ASSERT_EQ(roles.GetMemberCount(), 2);
    // A user-defined role keeps its text; one without text gets the fixed one.
    EXPECT_STREQ(roles.GetAt(0).GetUserDefinedRole().GetText(), "Surveyor");
    EXPECT_STREQ(roles.GetAt(1).GetUserDefinedRole().GetText(), "not defined");
    EXPECT_STREQ(roles.GetAt(1).GetRole().ToText(), "USERDEFINED");
    // Telecom first, then postal; an address of only a description and a purpose is not written (a postal or
    // telecom address without any field of its kind breaks the schema's rule for it).
    IfcTypedAggregate<IfcAddress_Hnd> addresses = person.GetAddresses();
    ASSERT_EQ(addresses.GetMemberCount(), 2);
    EXPECT_TRUE(AsIfcTelecomAddress(addresses.GetAt(0)).IsValid());
    EXPECT_TRUE(AsIfcPostalAddress(addresses.GetAt(1)).IsValid());
    EXPECT_EQ(WriteAndCheck("person.ifc"), "");
}

TEST_F(ExportFrameTest, OneMaterialPerFillWithinARun) {
    CreateOwnerHistory(*context_, nullptr, nullptr);
    // Outside a run every call makes its own material and no layer set is written.
    EXPECT_NE(ExportIfcMaterialForFill(*context_, 3, "Brick").GetInstanceId(),
              ExportIfcMaterialForFill(*context_, 3, "Brick").GetInstanceId());
    int32_t kind = 9;
    EXPECT_FALSE(LayerSetUsage(*context_, 3, 0.2, 0.0, 7, 1, 1000.0, &kind).IsValid());
    EXPECT_EQ(kind, 0);

    ASSERT_TRUE(BeginMaterialCache());
    IfcMaterial_Hnd brick = ExportIfcMaterialForFill(*context_, 3, "Brick");
    EXPECT_EQ(ExportIfcMaterialForFill(*context_, 3, "Brick").GetInstanceId(), brick.GetInstanceId());
    EXPECT_FALSE(ExportIfcMaterialForFill(*context_, 4, "IFC_NOMATERIAL").IsValid());
    EXPECT_FALSE(ExportIfcMaterialForFill(*context_, 5, "IFC_INVALID").IsValid());
    EXPECT_FALSE(MaterialByFillIndex(*context_, 0).IsValid());
    EXPECT_TRUE(ExportMaterialAssociation(*context_, Proxy(), IfcMaterialSelect(brick)));
    EXPECT_FALSE(ExportMaterialAssociation(*context_, Proxy(), IfcMaterialSelect()));
    EndMaterialCache();
    EXPECT_FALSE(HasMaterialCache());
    EXPECT_EQ(WriteAndCheck("materials.ifc"), "");
}

// The host's fills and composites the material writers read, by index from 1 as the host numbers them.
class MaterialTablesTest : public ExportFrameTest {
protected:
    void SetUp() override {
        ExportFrameTest::SetUp();
        for (int32_t kind : {hostkit::kAttrFill, hostkit::kAttrComposite})
            addOn_.Host().CurrentProject().AttributesOf(kind).clear();
        for (const char* name : {"Concrete", "Brick", "Insulation", "IFC_NOMATERIAL", "Plaster"})
            Add(hostkit::kAttrFill, name, {});
        // The composites, as an element names them: negated.
        Add(hostkit::kAttrComposite, "Outer Wall", {{2, 0.18}, {3, 0.12}});
        Add(hostkit::kAttrComposite, "Rendered", {{1, 0.2}, {5, 0.02}});
        // A skin without thickness contributes nothing, so a later skin of its fill still does.
        Add(hostkit::kAttrComposite, "Thin First", {{2, 0.0}, {2, 0.2}, {5, 0.01}});
        Add(hostkit::kAttrComposite, "Reserved Skin", {{4, 0.1}, {1, 0.1}});
        Add(hostkit::kAttrComposite, "Brick Twice", {{2, 0.1}, {3, 0.1}, {2, 0.1}});
        CreateOwnerHistory(*context_, nullptr, nullptr);
        ASSERT_TRUE(BeginMaterialCache());
    }
    void TearDown() override {
        EndMaterialCache();
        ExportFrameTest::TearDown();
    }
    void Add(int32_t kind, const char* name, std::vector<std::pair<int16_t, double>> skins) {
        std::vector<host::Attribute>& list = addOn_.Host().CurrentProject().AttributesOf(kind);
        host::Attribute a;
        a.record.kind = kind;
        a.record.index = int16_t(list.size() + 1);
        std::strncpy(a.record.name, name, sizeof a.record.name - 1);
        for (const auto& [fill, thickness] : skins) {
            hostkit::HostCompositeSkin skin{};
            skin.fill = fill;
            skin.thickness = thickness;
            a.skins.push_back(skin);
            a.record.composite.thickness += thickness;
        }
        a.record.composite.skinCount = int32_t(a.skins.size());
        list.push_back(a);
    }
    static std::vector<std::string> MaterialNames(const IfcMaterialList_Hnd& list) {
        std::vector<std::string> names;
        IfcTypedAggregate<IfcMaterial_Hnd> materials = list.GetMaterials();
        for (int32_t k = 0; k < materials.GetMemberCount(); ++k)
            names.push_back(materials[k].GetName().GetText());
        return names;
    }
};

TEST_F(MaterialTablesTest, ACompositeBecomesTheListOfItsSkinsFills) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        int16_t index;
        Names expected; // empty: no list, the flag left as it was
    } cases[] = {
        {"the first composite", -1, {"Brick", "Insulation"}},
        {"a skin of the last fill", -2, {"Concrete", "Plaster"}},
        {"a first skin without thickness", -3, {"Brick", "Plaster"}},
        {"a skin of a reserved fill", -4, {"Concrete"}},
        {"the last composite, a fill twice", -5, {"Brick", "Insulation"}},
        {"past the last composite", -6, {}},
        {"no material", 0, {}},
        {"a fill, or a composite's index not negated", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t created = 7;
        IfcMaterialList_Hnd list = ExportIfcMaterialList(*context_, c.index, &created);
        EXPECT_EQ(list.IsValid(), !c.expected.empty());
        EXPECT_EQ(created, c.expected.empty() ? 7 : 1);
        if (list.IsValid())
            EXPECT_EQ(MaterialNames(list), c.expected);
    }
    // A list of fill indices keeps the first and the last fill, and passes over what names no fill.
    CXPagedArray<int16_t> fills;
    for (int16_t index : {1, 0, 5, -1, 3})
        fills.Push(index);
    int32_t created = 0;
    IfcMaterialList_Hnd list = ExportIfcMaterialListOfIndices(*context_, fills, &created);
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(MaterialNames(list), (Names{"Concrete", "Plaster", "Insulation"}));
    EXPECT_EQ(WriteAndCheck("material-lists.ifc"), "");
}

TEST_F(MaterialTablesTest, ALayerSetStacksTheSkinsOfACompositeOrOneFill) {
    struct Case {
        const char* what;
        int16_t index;
        double thickness;
        int32_t kind;
        const char* setName;
        int32_t layers;
    } cases[] = {
        {"the first fill", 1, 0.2, 1, "Concrete", 1},
        {"the last fill", 5, 0.2, 1, "Plaster", 1},
        {"past the last fill", 6, 0.2, 0, nullptr, 0},
        // An imported element without material: a layer without material named after the reserved fill would
        // come back as a composite of that name.
        {"the reserved fill", 4, 0.2, 0, nullptr, 0},
        {"the first composite", -1, 0.3, 2, "Outer Wall", 2},
        {"the last composite: a fill twice is two layers", -5, 0.3, 2, "Brick Twice", 3},
        {"a composite of another thickness", -1, 0.25, 0, nullptr, 0},
        {"past the last composite", -6, 0.3, 0, nullptr, 0},
        {"a reserved skin of measurable thickness", -4, 0.2, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t kind = 9;
        IfcMaterialLayerSetUsage_Hnd usage = LayerSetUsage(*context_, c.index, c.thickness, 0.0, 2, 1, 1.0, &kind);
        EXPECT_EQ(kind, c.kind);
        ASSERT_EQ(usage.IsValid(), c.kind != 0);
        if (!usage.IsValid())
            continue;
        IfcMaterialLayerSet_Hnd set = usage.GetForLayerSet();
        EXPECT_STREQ(set.GetLayerSetName().GetText(), c.setName);
        EXPECT_EQ(set.GetMaterialLayers().GetMemberCount(), c.layers);
    }
    // Elements of one material, thickness, offset and direction share one usage and its layer set; any
    // difference makes a usage of its own.
    const auto id = [this](int16_t index, double thickness, double offset, int32_t direction, uint8_t sense) {
        int32_t kind = 9;
        const IfcMaterialLayerSetUsage_Hnd usage =
            LayerSetUsage(*context_, index, thickness, offset, direction, sense, 1.0, &kind);
        EXPECT_EQ(kind, index < 0 ? 2 : 1);
        return usage.GetInstanceId();
    };
    const int32_t shared = id(-1, 0.3, 0.1, 2, 1);
    EXPECT_EQ(id(-1, 0.3, 0.1, 2, 1), shared);
    EXPECT_EQ(id(1, 0.2, 0.0, 2, 1), id(1, 0.2, 0.0, 2, 1));
    EXPECT_NE(id(-1, 0.3, 0.2, 2, 1), shared);
    EXPECT_NE(id(-1, 0.3, 0.1, 3, 1), shared);
    EXPECT_NE(id(-1, 0.3, 0.1, 2, 0), shared);
    EXPECT_NE(id(1, 0.3, 0.1, 2, 1), shared);
    // A thickness and an offset measured from a body, off in their last digits, share too; a micrometre apart
    // they do not.
    EXPECT_EQ(id(-1, 0.30000000000000071, 0.099999999999999645, 2, 1), shared);
    EXPECT_NE(id(-1, 0.300001, 0.1, 2, 1), shared);
    EXPECT_NE(id(-1, 0.3, 0.100001, 2, 1), shared);
    EXPECT_EQ(WriteAndCheck("layer-sets.ifc"), "");
}

// Usages that differ only in where the layers lie (offset, direction, sense) stack the same layers: they refer to
// one layer set. Another thickness or material is a set of its own.
TEST_F(MaterialTablesTest, UsagesOfOneMaterialAndThicknessShareTheirLayerSet) {
    const auto setOf = [this](int16_t index, double thickness, double offset, int32_t direction, uint8_t sense) {
        int32_t kind = 9;
        const IfcMaterialLayerSetUsage_Hnd usage =
            LayerSetUsage(*context_, index, thickness, offset, direction, sense, 1.0, &kind);
        EXPECT_EQ(kind, index < 0 ? 2 : 1);
        return std::pair{usage.GetInstanceId(), usage.GetForLayerSet().GetInstanceId()};
    };
    struct Case {
        const char* what;
        int16_t index;
        double thickness, offset;
        int32_t direction;
        uint8_t sense;
        bool sameSet;
    } cases[] = {
        {"another offset", -1, 0.3, -0.15, 2, 1, true},
        {"another direction", -1, 0.3, 0.0, 3, 1, true},
        {"the other sense", -1, 0.3, 0.0, 2, 0, true},
        {"a thickness off in its last digits", -1, 0.30000000000000071, 0.2, 2, 1, true},
        {"a fill of the same name as a skin", 2, 0.3, 0.0, 2, 1, false},
        {"another composite", -5, 0.3, 0.0, 2, 1, false},
    };
    const auto [firstUsage, firstSet] = setOf(-1, 0.3, 0.0, 2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [usage, set] = setOf(c.index, c.thickness, c.offset, c.direction, c.sense);
        EXPECT_NE(usage, firstUsage);
        EXPECT_EQ(set == firstSet, c.sameSet);
    }
    // A fill of two thicknesses is two sets; of one thickness at two offsets, one.
    EXPECT_NE(setOf(1, 0.2, 0.0, 2, 1).second, setOf(1, 0.25, 0.0, 2, 1).second);
    EXPECT_EQ(setOf(1, 0.2, 0.0, 2, 1).second, setOf(1, 0.2, -0.1, 2, 1).second);
    const std::string text = StepText("shared-layer-sets.ifc");
    EXPECT_EQ(Count(text, "IFCMATERIALLAYERSET("), 5u) << text;  // -1 at 0.3, 2, -5, 1 at 0.2 and at 0.25
    EXPECT_EQ(Count(text, "IFCMATERIALLAYER("), 2u + 1u + 3u + 1u + 1u) << text;
    EXPECT_EQ(WriteAndCheck("shared-layer-sets-checked.ifc"), "");
}

// Elements whose materials are the same list them through one IfcMaterialList within a run, whether the list
// comes from a composite or from fill indices; other materials or another order make a list of their own.
TEST_F(MaterialTablesTest, EqualMaterialListsAreWrittenOnceWithinARun) {
    const auto ofIndices = [this](std::vector<int16_t> indices) {
        CXPagedArray<int16_t> fills;
        for (int16_t index : indices)
            fills.Push(index);
        int32_t created = 0;
        IfcMaterialList_Hnd list = ExportIfcMaterialListOfIndices(*context_, fills, &created);
        EXPECT_EQ(created, 1);
        return list.GetInstanceId();
    };
    const auto ofComposite = [this](int16_t index) {
        int32_t created = 0;
        IfcMaterialList_Hnd list = ExportIfcMaterialList(*context_, index, &created);
        EXPECT_EQ(created, 1);
        return list.GetInstanceId();
    };
    const SdaiInstance outerWall = ofComposite(-1); // Brick, Insulation
    EXPECT_EQ(ofComposite(-1), outerWall);
    EXPECT_EQ(ofComposite(-5), outerWall) << "a fill twice is listed once: the same materials";
    EXPECT_EQ(ofIndices({2, 3}), outerWall);
    EXPECT_EQ(ofIndices({2, 0, 3}), outerWall) << "an index that names no fill adds nothing";
    EXPECT_NE(ofIndices({3, 2}), outerWall);
    EXPECT_NE(ofIndices({2, 3, 3}), outerWall);
    EXPECT_NE(ofComposite(-2), outerWall);
    const std::string text = StepText("shared-lists.ifc");
    EXPECT_EQ(Count(text, "IFCMATERIALLIST("), 4u) << text;
    EXPECT_EQ(WriteAndCheck("shared-lists-checked.ifc"), "");

    // Outside a run every call makes a list of its own.
    EndMaterialCache();
    EXPECT_NE(ofIndices({2, 3}), ofIndices({2, 3}));
    ASSERT_TRUE(BeginMaterialCache());
}

TEST_F(ExportFrameTest, TablesHoldNothingUntilTheyAreValid) {
    CXFillTable fills;
    EXPECT_FALSE(fills.IsValid());
    EXPECT_STREQ(fills.GetRecord(0).name.GetText(), "IfcInvalid");
    CXPagedArray<CXString> four;
    for (const char* name : {"a", "b", "c", "d"})
        four.Push(CXString(name));
    CXMatTable materials;
    materials.SetColumns(four, true);
    EXPECT_TRUE(materials.IsValid());
    fills.SetColumns(four, true);
    EXPECT_FALSE(fills.IsValid()); // a fill table has ten columns
    EXPECT_EQ(materials.GetColumnName(9).GetText()[0], '\0');
    IfcTable_Hnd table;
    EXPECT_EQ(FindIfcTableByName(*factory_, "Fill-Material Table", &table), 0);
    EXPECT_FALSE(table.IsValid());
}

// A table is looked up by its set name; the first one collected answers for two of one name.
TEST_F(ExportFrameTest, ATableIsFoundByItsSetNameAndTheFirstOfOneNameAnswers) {
    const auto newTable = [](const char* name) {
        IfcTable_Hnd table(EdmCreateInstance(EdmGetEntityDefinition("IfcTable")));
        if (name)
            table.SetName(IfcString(name));
        return table;
    };
    IfcTable_Hnd unnamed = newTable(nullptr), other = newTable("Surface-Material Table");
    IfcTable_Hnd first = newTable("Fill-Material Table"), second = newTable("Fill-Material Table");
    IfcTable_Hnd found;
    EXPECT_EQ(FindIfcTableByName(*factory_, "Fill-Material Table", &found), 2);
    EXPECT_EQ(found.GetInstanceId(), first.GetInstanceId());
    EXPECT_EQ(FindIfcTableByName(*factory_, "Surface-Material Table", nullptr), 2);
    IfcTable_Hnd none;
    EXPECT_EQ(FindIfcTableByName(*factory_, "", &none), 0); // an unset name matches no text, not even an empty one
    EXPECT_EQ(FindIfcTableByName(*factory_, "Fill-Material", &none), 0);
    EXPECT_FALSE(none.IsValid());
    EXPECT_NE(unnamed.GetInstanceId(), second.GetInstanceId());
    EXPECT_TRUE(other.IsValid());
}

// A zone's extrusion as the host gives it: the plan polygon (storey coordinates) swept up by the height from the
// zone's bottom.
geo::CXExtruded ZoneOver(const std::vector<Vec3>& polygon, double bottom, double height) {
    geo::CXExtruded zone;
    zone.objectTran = geo::TranFromPlacement(Vec3(0, 0, bottom), geo::kZAxis, geo::kXAxis);
    for (const Vec3& corner : polygon)
        zone.outer.AddPoint(corner);
    zone.depth = height;
    return zone;
}

// An element lies in a zone when its box corners, their midpoint and its footprint's other two corners at height
// 0 pass the zone's point test: the top of the zone is open, its bottom closed, its polygon (not its box) holds
// the element, and a zone raised above height 0 holds nothing.
TEST_F(ExportFrameTest, AnElementLiesInAZoneWhenItsBoxAndFootprintDo) {
    const std::vector<Vec3> square{Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0), Vec3(0, 0, 0)};
    const std::vector<Vec3> lShape{Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 4, 0), Vec3(5, 4, 0),
                                   Vec3(5, 10, 0), Vec3(0, 10, 0), Vec3(0, 0, 0)};
    struct Case {
        const char* what;
        const std::vector<Vec3>& polygon;
        double bottom;
        Vec3 p, q;
        bool inside;
    };
    const Case cases[] = {
        {"standing on the floor", square, 0, Vec3(1, 1, 0), Vec3(2, 2, 1), true},
        {"hanging from the ceiling", square, 0, Vec3(1, 1, 2), Vec3(2, 2, 2.9), true},
        {"across the polygon's edge", square, 0, Vec3(1, 1, 0), Vec3(12, 2, 1), false},
        {"up to the open top", square, 0, Vec3(1, 1, 0), Vec3(2, 2, 3), false},
        {"in the L", lShape, 0, Vec3(7, 1, 0), Vec3(9, 3, 1), true},
        {"in the corner the L leaves out", lShape, 0, Vec3(7, 6, 0), Vec3(8, 7, 1), false},
        {"across the L's inner corner", lShape, 0, Vec3(4, 3, 0), Vec3(6, 5, 1), false},
        {"in a zone raised above height 0", square, 1, Vec3(1, 1, 1.5), Vec3(2, 2, 2.5), false},
    };
    for (const Case& c : cases) {
        geo::CXExtruded zone = ZoneOver(c.polygon, c.bottom, 3);
        EXPECT_EQ(ElementInsideZone(c.p, c.q, zone, kSpaceTestTolerance), c.inside) << c.what;
    }
}

// A roof container of the tree takes the place of its exported parts in the storeys' containment and
// aggregates them; a container that stands for a host element, or whose first part was not exported, is not
// written.
TEST_F(ExportFrameTest, TheTreeWritesContainersInPlaceOfTheirParts) {
    CreateOwnerHistory(*context_, nullptr, nullptr);
    auto storey = [&](const char* name) {
        return CreateIfcBuildingStorey(
            *factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()), context_->GetOwnerHistory(),
            IfcLabel(name), IfcText(), IfcLabel(), IfcLocalPlacement_Hnd(), IfcProductRepresentation_Hnd(),
            IfcLabel(), IfcElementCompositionEnum(IfcElementCompositionEnum::ELEMENT), IfcLengthMeasure(0.0));
    };
    IfcBuildingStorey_Hnd lower = storey("Lower"), upper = storey("Upper");
    IfcBuildingElementProxy_Hnd slab = Proxy(), beam = Proxy(), other = Proxy(), alone = Proxy();
    IfcTypedAggregate<IfcProduct_Hnd> lowerElements, upperElements;
    for (const IfcBuildingElementProxy_Hnd& element : {slab, other, alone})
        lowerElements.AddHandle(element);
    upperElements.AddHandle(beam);
    ExportContainment(*context_, lower, IfcLabel("C"), IfcText("D"), lowerElements);
    ExportContainment(*context_, upper, IfcLabel("C"), IfcText("D"), upperElements);

    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    ASSERT_TRUE(tree);
    EXPECT_FALSE(ExportRoofs(*tree, context_.get())); // no container in the tree
    const int32_t containment = tree->FindNodeByType(tree::kNodeContainment, 0);
    auto node = [&](int32_t type, int32_t parent, const IfcAnyHandle* bound) {
        auto* made = dynamic_cast<IFCRealObjectNode*>(tree->AddNode(type, parent, false, nullptr, 0, "n"));
        if (made && bound)
            made->BindHandle(*bound);
        return made;
    };
    IFCRealObjectNode* roof = node(tree::kNodeRoofContainer, containment, nullptr);
    node(tree::kNodeSlab, roof->me, &slab);
    node(tree::kNodeBeam, roof->me, &beam);
    // A host roof's node with a part under it, and a container whose first part was not exported.
    IFCRealObjectNode* hostRoof = node(tree::kNodeRoof, containment, nullptr);
    GUID guid{};
    guid.data1 = 7;
    hostRoof->AddHostElementRef(guid, 9, 1);
    ASSERT_EQ(hostRoof->GetHostRefCount(), 1);
    node(tree::kNodeSlab, hostRoof->me, &alone);
    IFCRealObjectNode* unexported = node(tree::kNodeRoofContainer, containment, nullptr);
    node(tree::kNodeSlab, unexported->me, nullptr);
    node(tree::kNodeSlab, unexported->me, &alone);

    EXPECT_TRUE(ExportRoofs(*tree, context_.get()));
    const std::string text = StepText("containers.ifc");
    ASSERT_EQ(Count(text, "IFCROOF("), 1u);
    auto members = [](const IfcBuildingStorey_Hnd& s) {
        std::set<int32_t> ids;
        if (s.GetContainsElements().GetMemberCount() == 0)
            return ids;
        IfcTypedAggregate<IfcProduct_Hnd> list = s.GetContainsElements().GetAt(0).GetRelatedElements();
        for (int32_t k = 0; k < list.GetMemberCount(); ++k)
            ids.insert(list.GetAt(k).GetStepId());
        return ids;
    };
    const std::set<int32_t> lowerNow = members(lower), upperNow = members(upper);
    EXPECT_EQ(lowerNow.size(), 3u); // other, alone and the roof in place of the slab
    EXPECT_FALSE(lowerNow.count(slab.GetStepId()));
    EXPECT_TRUE(lowerNow.count(other.GetStepId()) && lowerNow.count(alone.GetStepId()));
    // The beam left its storey, whose relation held nothing else and is gone; the roof went to the first one only.
    EXPECT_TRUE(upperNow.empty());
    EXPECT_EQ(upper.GetContainsElements().GetMemberCount(), 0);
    const IfcAnyHandle* written = roof->GetHandle();
    EXPECT_TRUE(written == nullptr || !written->IsValid()); // the container binds no handle to its node
    EXPECT_EQ(Count(text, "IFCRELAGGREGATES("), 1u);
    // The same when an element leaves its storey for a space: a storey relation left empty goes.
    IfcBuildingStorey_Hnd single = storey("Single");
    IfcTypedAggregate<IfcProduct_Hnd> only;
    only.AddHandle(Proxy());
    ExportContainment(*context_, single, IfcLabel("C"), IfcText("D"), only);
    RemoveFromOtherContainment(only);
    EXPECT_EQ(single.GetContainsElements().GetMemberCount(), 0);
    EXPECT_EQ(WriteAndCheck("containers-check.ifc"), "");
    tree->ReleaseObjectHandles();
}

TEST_F(ExportFrameTest, TheTreeWritesZonesWithTheirExportedMembersOnly) {
    CreateOwnerHistory(*context_, nullptr, nullptr);
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    ASSERT_TRUE(tree);
    EXPECT_FALSE(ExportZones(*tree, context_.get()));
    EXPECT_FALSE(ExportZones(*tree, nullptr));
    int32_t folder = tree->FindNodeByType(tree::kNodeZones, 0);
    ASSERT_GE(folder, 0);
    IFCTreeNode* zone = tree->AddNode(tree::kNodeZone, folder, false, nullptr, 0, "Zone");
    IFCTreeNode* nested = tree->AddNode(tree::kNodeZone, zone->me, false, nullptr, 0, "Inner");
    IFCTreeNode* empty = tree->AddNode(tree::kNodeZone, zone->me, false, nullptr, 0, "Empty");
    IFCTreeNode* exported = tree->AddNode(tree::kNodeSpace, folder, false, nullptr, 0, "Space");
    IFCTreeNode* missing = tree->AddNode(tree::kNodeSpace, folder, false, nullptr, 0, "Unexported");
    ASSERT_TRUE(zone && nested && empty && exported && missing);
    auto* zoneNode = dynamic_cast<IFCRealObjectNode*>(zone);
    ASSERT_TRUE(zoneNode->AddMember(exported->me));
    ASSERT_TRUE(zoneNode->AddMember(missing->me));
    ASSERT_TRUE(dynamic_cast<IFCRealObjectNode*>(nested)->AddMember(exported->me));
    IfcBuildingElementProxy_Hnd space = Proxy();
    dynamic_cast<IFCRealObjectNode*>(exported)->BindHandle(space);

    EXPECT_TRUE(ExportZones(*tree, context_.get()));
    std::string text = StepText("zones.ifc");
    EXPECT_EQ(Count(text, "IFCZONE("), 2u);
    // The outer zone relates the exported space and the nested zone (NOTDEFINED), the nested one the space;
    // the empty zone is not written, and the unexported member never enters a relation.
    EXPECT_EQ(Count(text, "IFCRELASSIGNSTOGROUP("), 2u);
    EXPECT_NE(text.find(".NOTDEFINED.,#"), std::string::npos);
    EXPECT_EQ(WriteAndCheck("zones-check.ifc"), "");
    tree->ReleaseObjectHandles();
}

} // namespace
