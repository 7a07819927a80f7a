// The object classification: standard parts (also through a subtype), the IFC section of generated parts, the
// "Ifc2xRootType" parameter and the part name, in that order; lamps are always flow terminals.
#include "elements/objects/ObjectClassification.h"

#include "hostkit/Elements.h"
#include "libparts/LibraryIdentifiers.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

using namespace elements;

namespace {

constexpr int32_t kObjectPartKind = 4; // library-part kind of objects (6 is the zone stamp)

class ObjectClassificationTest : public RecordsTest {
protected:
    // An object (or lamp) placed with the library part; answers its classification.
    // The root type, when given, is an instance parameter of the object (its memo).
    ObjectKind Classify(int32_t libIndex, int32_t type = hostkit::kElemObject, const char16_t* rootType = nullptr) {
        host::Element& e = AddElement(type, [&](host::Element& el) {
            el.Record().object.libIndex = libIndex;
            if (rootType) {
                el.Record().header.hasMemo = 1;
                el.memo.params.push_back(Param("Ifc2xRootType", 12, 0, rootType));
            }
        });
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, type);
        table.SetGuid(kFirstRecord, e.Record().header.guid);
        EXPECT_TRUE(table.FetchElem(kFirstRecord));
        if (table.HasMemoFlag(kFirstRecord))
            EXPECT_TRUE(table.LoadMemo(kFirstRecord));
        const ObjectKind found = ClassifyLibraryObject(table, kFirstRecord);
        table.ReleaseRecord(kFirstRecord);
        return found;
    }
    // The IFC type section of a generated part has no sub-index (-1).
    int32_t AddPart(const std::string& name, const std::string& section = "", const std::string& unId = "",
                    const std::string& parent = "") {
        int32_t index = AddLibPart(kObjectPartKind, name, unId, parent);
        if (!section.empty())
            host().Library().Find(index)->sections.push_back({hostkit::MakeCode("IFCS"), -1, section});
        return index;
    }
};

} // namespace

TEST(ObjectKindKeys, SectionAndNameKeysInTheirOrder) {
    struct Case {
        const char* text;
        bool nameTest;
        ObjectKind expected;
    } cases[] = {
        {"IFCBEAM_ARBITRARY", false, kind::kBeamArbitrary},
        {"IFCBEAM_ARBITRARY_Chair", true, kind::kBeamArbitrary},
        {"IFCRAMPFLIGHT_1", true, kind::kRampFlight},      // before "IFCRAMP"
        {"IFCSTAIRFLIGHT", false, kind::kStairFlight},     // before "IFCSTAIR"
        {"IFCSTAIR", false, kind::kStair},
        {"IFCWALL_ARBITRARY", false, kind::kWall},
        {"IFCWALL_ARBITRARY", true, kind::kNone},          // a key of sections only
        {"IFCROOF", true, kind::kNone},
        {"IFCDISTRIBUTIONELEM", false, kind::kDistributionElement},
        {"IFCDISTRIBUTIONELEM", true, kind::kNone},        // the name needs the whole word
        {"IFCDISTRIBUTIONELEMENT", true, kind::kDistributionElement},
        {"IFCPROXY_ARBITRARY", false, kind::kNone},
        {"", false, kind::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindOfIfcTypeText(c.text, c.nameTest), c.expected) << c.text << " " << c.nameTest;
    EXPECT_EQ(KindOfRootType("IfcStairFlight"), kind::kStairFlight);
    EXPECT_EQ(KindOfRootType("ifcstairflight"), kind::kNone); // letter case counts
    EXPECT_EQ(KindOfRootType("IfcSlab_Roof"), kind::kRoofSlab);
}

TEST_F(ObjectClassificationTest, LampIsAlwaysAFlowTerminal) {
    EXPECT_EQ(Classify(AddPart("Ceiling Lamp"), hostkit::kElemLamp), kind::kFlowTerminal);
}

TEST_F(ObjectClassificationTest, StandardPartAndItsSubtype) {
    // The first entry of the table wins where a part appears twice (a beam profile part: 75, later 6).
    const char* beamProfile = libparts::kStandardParts[0].unId;
    EXPECT_EQ(GetLibraryPartKindByGuid(beamProfile), kind::kProfileBeam);
    EXPECT_EQ(GetLibraryPartKindByGuid(kNullLibPartUnId), kind::kNone);
    AddPart("Profile Beam", "", beamProfile);
    const int32_t derived = AddPart("My Beam", "", "", beamProfile);
    EXPECT_EQ(Classify(derived), kind::kProfileBeam);
}

TEST_F(ObjectClassificationTest, SectionThenRootTypeThenName) {
    EXPECT_EQ(Classify(AddPart("Part A", "IFCFURNITURE")), kind::kFurniture);
    // A proxy section tells nothing: the root type decides, then the name.
    EXPECT_EQ(Classify(AddPart("Part B", "IFCPROXY_ARBITRARY"), hostkit::kElemObject, u"IfcRailing"), kind::kRailing);
    EXPECT_EQ(Classify(AddPart("ifcbeam_arbitrary 12", "IFCPROXY_ARBITRARY")), kind::kBeamArbitrary);
    EXPECT_EQ(Classify(AddPart("Part C", "IFCPROXY_ARBITRARY")), kind::kNone);
    EXPECT_EQ(Classify(AddPart("Part D"), hostkit::kElemObject, u"IfcSensor"), kind::kSensor);
}

TEST_F(ObjectClassificationTest, OtherElementTypesAreNotClassified) {
    host::Element& wall = AddElement(hostkit::kElemWall, [](host::Element&) {});
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemWall);
    table.SetGuid(kFirstRecord, wall.Record().header.guid);
    EXPECT_EQ(ClassifyLibraryObject(table, kFirstRecord), kind::kNone);
}

TEST_F(ObjectClassificationTest, TheExampleLibrarysFixedExtrudedPartsGoOutAsTheirMembers) {
    // Filed under the standard profile and structural parts, each fixed part is exported by its member's
    // exporter, not as a proxy.
    std::string error;
    ASSERT_TRUE(host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    const struct {
        const char* part;
        ObjectKind kind;
    } cases[] = {{"Ifc2x2_BeamExtruded", kind::kProfileBeam},       {"Ifc2x2_ColumnExtruded", kind::kProfileColumn},
                 {"Ifc2x2_MemberExtruded", kind::kStandardMember},   {"Ifc2x2_PlateExtruded", kind::kStandardPlate},
                 {"Ifc2x2_FootingExtruded", kind::kStandardFooting}, {"Ifc2x2_PileExtruded", kind::kStandardPile}};
    for (const auto& c : cases) {
        const int32_t index = host().Library().FindByName(0, c.part);
        ASSERT_GT(index, 0) << c.part;
        EXPECT_EQ(Classify(index), c.kind) << c.part;
    }
}
