// Material import on the hosted add-on: layer sets become composites (at most 8 skins, found again when the
// same set comes back, renamed when the name is taken by another make), slabs flip their layers, and single
// materials, missing ones and those the element type cannot take become fills.
#include "ImportFixture.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcRoot.h"
#include "hostkit/Attributes.h"
#include "hostlayer/HostLayer.h"
#include "import/MaterialImport.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordUtilities.h"

#include <cstring>
#include <memory>

namespace {

class MaterialImportTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        model_ = import::OpenIfcModelFile(Fixture("materials.ifc").c_str(), false);
        ASSERT_TRUE(model_) << LogText();
        GetAllIfcRoot(*model_, roots_);
    }
    void TearDown() override {
        if (model_)
            model_->Close();
        model_.reset();
        ImportFixture::TearDown();
    }
    IfcRoot_Hnd Root(const char* globalId) {
        for (int32_t i = 0; i < roots_.GetMemberCount(); ++i) {
            IfcGloballyUniqueId id = roots_[i].GetGlobalId();
            if (id.GetText() && std::strcmp(id.GetText(), globalId) == 0)
                return roots_[i];
        }
        ADD_FAILURE() << globalId;
        return IfcRoot_Hnd();
    }
    int32_t CompositeCount() {
        return int32_t(hosted_->Host().CurrentProject().AttributesOf(hostkit::kAttrComposite).size());
    }
    std::string SkinName(int16_t composite, int32_t skin, double* thickness) {
        int32_t fill = 0;
        char name[kAttributeNameSize] = {};
        EXPECT_TRUE(GetCompositeSkin(-composite, nullptr, skin, &fill, name, thickness));
        return name;
    }

    std::unique_ptr<IfcFile> model_;
    IfcTypedAggregate<IfcRoot_Hnd> roots_;
};

TEST_F(MaterialImportTest, TenLayersBecomeEightSkinsAndTheSameSetIsFoundAgain) {
    import::CXMaterialReader reader;
    ASSERT_TRUE(reader.ReadElementMaterial(Root("0MatWall0000000000000a"), 1.0));
    ASSERT_EQ(reader.kind, import::CXMaterialReader::LayerSetUsage);
    ASSERT_EQ(reader.layerSet.layers.size(), 10u);
    // A layer whose material has no name is named with a counter of such layers.
    EXPECT_STREQ(reader.layerSet.layers[3].name.GetText(), "Undefined 1");
    EXPECT_NEAR(reader.layerSet.totalThickness, 0.1, 1e-12);

    const int32_t before = CompositeCount();
    const int16_t composite = reader.layerSet.CreateHostComposite(1);
    ASSERT_LT(composite, 0) << LogText();
    EXPECT_EQ(CompositeCount(), before + 1);
    char name[kAttributeNameSize] = {};
    int32_t skins = 0;
    double total = 0;
    ASSERT_TRUE(GetCompositeInfo(-composite, name, &skins, &total));
    EXPECT_STREQ(name, "Ten layers");
    EXPECT_EQ(skins, 8);
    EXPECT_NEAR(total, 0.1, 1e-9);
    double thickness = 0;
    EXPECT_EQ(SkinName(composite, 3, &thickness), "Undefined 1");
    EXPECT_EQ(SkinName(composite, 7, &thickness), "Brick");
    EXPECT_NEAR(thickness, 0.03, 1e-9);
    EXPECT_NE(LogText().find("the layers from the 9th will be merged into the 8th! (InstNum:#"), std::string::npos);

    // The same set again: the composite is found, nothing is made.
    EXPECT_EQ(reader.layerSet.CreateHostComposite(1), composite);
    EXPECT_EQ(CompositeCount(), before + 1);

    // Another make under the same name: a composite with a suffix and the renaming warning.
    import::CXMaterialLayerSetRec other;
    other.name = "Ten layers";
    other.stepId = 99;
    other.AddLayer({CXString("Brick"), 0.2});
    const int16_t renamed = other.CreateHostComposite(1);
    ASSERT_LT(renamed, 0);
    EXPECT_NE(renamed, composite);
    name[0] = 0; // an empty name asks by index
    ASSERT_TRUE(GetCompositeInfo(-renamed, name, &skins, &total));
    EXPECT_STREQ(name, "Ten layers_1");
    EXPECT_NE(LogText().find("Original name:'Ten layers'; Used name:'Ten layers_1'"), std::string::npos);
}

TEST_F(MaterialImportTest, ASlabFlipsItsUnnamedSetAndAColumnTakesTheInvalidFill) {
    import::CXMaterialReader slab;
    ASSERT_TRUE(slab.ReadElementMaterial(Root("0MatSlab0000000000000a"), 1.0));
    ASSERT_EQ(slab.kind, import::CXMaterialReader::LayerSetUsage);
    import::CXMaterialLayerSetRec copy = slab.layerSet;
    ASSERT_EQ(copy.positiveSense, 1);
    copy.Flip();
    EXPECT_EQ(copy.positiveSense, 0);
    EXPECT_NEAR(copy.offset, 0.25, 1e-12);
    const int16_t composite = copy.CreateHostComposite(2);
    ASSERT_LT(composite, 0);
    char name[kAttributeNameSize] = {};
    ASSERT_TRUE(GetCompositeInfo(-composite, name, nullptr, nullptr));
    EXPECT_EQ(std::string(name), "IFC#" + std::to_string(slab.layerSet.stepId));
    double thickness = 0;
    EXPECT_EQ(SkinName(composite, 0, &thickness), "Brick");
    EXPECT_NEAR(thickness, 0.05, 1e-12);
    const std::string log = LogText();
    EXPECT_NE(log.find("The material layer set has no name!"), std::string::npos);
    EXPECT_EQ(log.find("can't be used"), std::string::npos);

    import::CXMaterialReader column;
    ASSERT_TRUE(column.ReadElementMaterial(Root("0MatColumn00000000000a"), 1.0));
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, 2);
    column.ApplyToElement(table, kFirstRecord);
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->column.fill, FindFillByName("IFC_INVALID"));
    EXPECT_GT(FindFillByName("IFC_INVALID"), 0);
}

TEST_F(MaterialImportTest, BeamsTakeTheirTypesMaterialOrTheNoMaterialFill) {
    import::CXMaterialReader bare;
    EXPECT_FALSE(bare.ReadElementMaterial(Root("0MatBeamBare0000000000"), 1.0));
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, 3);
    bare.ApplyToElement(table, kFirstRecord);
    EXPECT_GT(FindFillByName("IFC_NOMATERIAL"), 0);
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->beam.fill, FindFillByName("IFC_NOMATERIAL"));

    import::CXMaterialReader typed;
    ASSERT_TRUE(typed.ReadElementMaterial(Root("0MatBeamTyped000000000"), 1.0));
    EXPECT_EQ(typed.kind, import::CXMaterialReader::Single);
    typed.ApplyToElement(table, kFirstRecord);
    EXPECT_GT(FindFillByName("Concrete"), 0);
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->beam.fill, FindFillByName("Concrete"));
    EXPECT_EQ(typed.GetFillIndex(), FindFillByName("Concrete"));
}

} // namespace

// A layer set equal to a composite of the project takes that composite whatever types it was made for: made for
// the element type (alone or with other types) or for no type in particular it stays as it was; one made only for
// other types is offered for the element type as well, not copied under a numbered name (a wall and a roof of one
// composite come back with one).
TEST_F(MaterialImportTest, AnEqualCompositeIsReusedAndOfferedForTheElementType) {
    const int16_t brick = import::FindOrCreateFillIndex("Brick");
    const int16_t insulation = import::FindOrCreateFillIndex("Insulation");
    ASSERT_GT(brick, 0);
    ASSERT_GT(insulation, 0);
    const int16_t fills[2] = {brick, insulation};
    const double thicknesses[2] = {0.18, 0.12};
    struct Case {
        const char* name;
        int32_t compositeFlags;
        int32_t flagsAfter;
    } cases[] = {{"For no type", 0, 0}, {"For walls", 1, 1}, {"For walls and slabs", 3, 3},
                 {"For slabs", 2, 3}, {"For roofs", 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CreateCompositeAttribute(c.name, 2, fills, thicknesses, c.compositeFlags));
        const int32_t existing = FindFillOrCompositeIndex(c.name);
        ASSERT_LT(existing, 0);
        import::CXMaterialLayerSetRec set;
        set.name = c.name;
        set.AddLayer({CXString("Brick"), 0.18});
        set.AddLayer({CXString("Insulation"), 0.12});
        const int32_t before = CompositeCount();
        EXPECT_EQ(set.CreateHostComposite(import::kUsageWalls), existing);
        EXPECT_EQ(CompositeCount(), before);
        hostkit::HostAttributeRecord attribute{};
        attribute.kind = hostkit::kAttrComposite;
        attribute.index = int16_t(-existing);
        ASSERT_EQ(HostGetAttribute(&attribute), hostkit::kOk);
        EXPECT_EQ(attribute.composite.flags, c.flagsAfter);
        double thickness = 0.0;
        EXPECT_EQ(SkinName(int16_t(existing), 1, &thickness), "Insulation");
        EXPECT_DOUBLE_EQ(thickness, 0.12);
    }
}

// A set named after the material of its only layer (as a wall of one fill goes out), imported where neither a
// fill nor a composite bears the name: the fill its skin needs takes the name first, so the set is that fill,
// not "IFC_NOMATERIAL"; imported again it finds the same fill, and no composite is made either time.
TEST_F(MaterialImportTest, ASetNamedAfterItsOnlyMaterialBecomesThatFill) {
    ASSERT_EQ(FindFillOrCompositeIndex("Mortar"), 0);
    import::CXMaterialLayerSetRec set;
    set.name = "Mortar";
    set.AddLayer({CXString("Mortar"), 0.25});
    const int32_t before = CompositeCount();
    const int16_t first = set.CreateHostComposite(import::kUsageWalls);
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, FindFillOrCompositeIndex("Mortar"));
    EXPECT_EQ(set.CreateHostComposite(import::kUsageWalls), first);
    EXPECT_EQ(CompositeCount(), before);
}

// A material whose name a composite of the project bears (a layer set imported before under the material's name):
// a beam, which takes a single fill, and a library part's section fill get a fill of that name, never the
// composite; a layer of that material gets the fill as its skin, and its set becomes a composite.
TEST_F(MaterialImportTest, AMaterialNamedLikeACompositeGetsAFill) {
    const int16_t brick = import::FindOrCreateFillIndex("Brick");
    ASSERT_GT(brick, 0);
    const double thickness = 0.2;
    ASSERT_TRUE(CreateCompositeAttribute("Concrete", 1, &brick, &thickness, 0));
    ASSERT_LT(FindFillOrCompositeIndex("Concrete"), 0);
    ASSERT_EQ(FindFillByName("Concrete"), 0);

    import::CXMaterialReader typed;
    ASSERT_TRUE(typed.ReadElementMaterial(Root("0MatBeamTyped000000000"), 1.0));
    ASSERT_EQ(typed.kind, import::CXMaterialReader::Single);
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, 3);
    typed.ApplyToElement(table, kFirstRecord);
    const int32_t concrete = FindFillByName("Concrete");
    ASSERT_GT(concrete, 0);
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->beam.fill, concrete);
    EXPECT_EQ(typed.GetFillIndex(), concrete);

    import::CXMaterialLayerSetRec set;
    set.name = "Cast";
    set.AddLayer({CXString("Plaster"), 0.02});
    set.AddLayer({CXString("Concrete"), 0.2});
    const int16_t composite = set.CreateHostComposite(import::kUsageWalls);
    ASSERT_LT(composite, 0);
    double skinThickness = 0;
    EXPECT_EQ(SkinName(composite, 1, &skinThickness), "Concrete");
    EXPECT_NEAR(skinThickness, 0.2, 1e-12);
}
