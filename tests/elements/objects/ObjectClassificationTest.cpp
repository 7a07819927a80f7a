// The object classification: standard parts (also through a subtype), the IFC section of generated parts, the
// "Ifc2xRootType" parameter and the part name, in that order; lamps are always flow terminals. Every object
// part of the example library classifies as the element it stands for and has what that element's road reads.
#include "elements/objects/ObjectClassification.h"

#include "hostkit/Elements.h"
#include "libparts/LibraryIdentifiers.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

namespace {

// A parameter that a road reads from a part: its name and host type (an array's cells have that type).
struct ReadParam {
    const char* name;
    int32_t type;
    bool array = false;
};

// What the export reads back from every profiled extrusion of a part: the placement, the extrusion and the
// profile's place.
const std::vector<ReadParam> kExtrusionParams = {
    {"ZZYZX", 2}, {"rx", 3},   {"ry", 3},   {"expx", 2}, {"expy", 2}, {"expz", 2}, {"exrx", 3},  {"exry", 3},
    {"exrz", 3},  {"exx", 2},  {"exy", 2},  {"exz", 2},  {"ltpx", 2}, {"ltpy", 2}, {"prr", 3}};

// The fixed extruded parts besides: the profile type with the sizes of every profile it can hold, the rows of
// an arbitrary profile, the cut planes, the section's fill and the IFC texts an import gives them.
std::vector<ReadParam> FixedPartParams(std::vector<ReadParam> extra = {}) {
    std::vector<ReadParam> params = kExtrusionParams;
    const std::vector<ReadParam> fixed = {
        {"iProfileType", 1},  {"ws", 2},          {"ds", 2},          {"wt", 2},         {"ft", 2},
        {"rr", 2},            {"tr", 2},          {"etr", 2},         {"Girth", 2},      {"bs", 2},
        {"SemiAxis1", 2},     {"SemiAxis2", 2},   {"BottomXDim", 2},  {"TopXDim", 2},    {"TopXOffset", 2},
        {"YDim", 2},          {"h", 4},           {"HeadWidth", 4},   {"BaseWidth2", 4}, {"BaseWidth4", 4},
        {"BaseDepth1", 4},    {"BaseDepth2", 4},  {"BaseDepth3", 4},  {"HeadDepth2", 4}, {"HeadDepth3", 4},
        {"cogx", 2},          {"cogy", 2},        {"Profile", 4, true}, {"PStatus", 1, true}, {"ProfileNr", 1},
        {"CutNr", 1},         {"CutVector", 4, true}, {"SectFill", 10}, {"IFC2x2AName", 12},
        {"IFC2x2ADescription", 12}};
    params.insert(params.end(), fixed.begin(), fixed.end());
    params.insert(params.end(), extra.begin(), extra.end());
    return params;
}

// A steel-section part: its section's sizes, the extrusion, and the turn about the section's axis.
std::vector<ReadParam> SteelPartParams(std::vector<ReadParam> sizes) {
    std::vector<ReadParam> params = kExtrusionParams;
    params.insert(params.end(), sizes.begin(), sizes.end());
    params.push_back({"ang", 3});
    params.push_back({"yk_rot_axis", 12});
    return params;
}

} // namespace

TEST_F(ObjectClassificationTest, EveryObjectPartOfTheExampleLibraryGoesOutAsItsElementWithWhatItsRoadReads) {
    // Each object and lamp part is filed under the standard part (or carries the section) that makes the export
    // write it as the element it stands for, and has the parameters that element's road reads back from it.
    std::string error;
    ASSERT_TRUE(host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    const std::vector<ReadParam> iSection = {{"ws", 2}, {"ds", 2}, {"wt", 2}, {"ft", 2}, {"rr", 2}};
    const std::vector<ReadParam> gridMarker = {{"QV_MarkerText_1", 12}, {"QV_Type", 12}, {"QV_Length", 2},
                                               {"QV_Radius", 2},        {"QV_Angle", 3}, {"QV_Extension", 2}};
    const struct {
        const char* part;
        ObjectKind kind;
        std::vector<ReadParam> params;
    } cases[] = {
        {"Ifc2x2_BeamExtruded", kind::kProfileBeam, FixedPartParams()},
        {"Ifc2x2_ColumnExtruded", kind::kProfileColumn, FixedPartParams()},
        {"Ifc2x2_MemberExtruded", kind::kStandardMember, FixedPartParams()},
        {"Ifc2x2_PlateExtruded", kind::kStandardPlate, FixedPartParams()},
        {"Ifc2x2_FootingExtruded", kind::kStandardFooting, FixedPartParams()},
        {"Ifc2x2_PileExtruded", kind::kStandardPile, FixedPartParams()},
        // The opening's object type ("Recess", "Opening") goes back onto the opening element.
        {"Ifc2x2_OpeningExtruded", kind::kOpening, FixedPartParams({{"IFC2x2AObjectType", 12}})},
        {"HEA Beam", kind::kProfileBeam, SteelPartParams(iSection)},
        {"HEA Column", kind::kProfileColumn, SteelPartParams(iSection)},
        // The second family's beams lie along their length A.
        {"W SB", kind::kProfileBeam, SteelPartParams({{"A", 2}, {"ws", 2}, {"ds", 2}, {"wt", 2}, {"ft", 2}})},
        {"RHS Column", kind::kProfileColumn, SteelPartParams({{"bs", 2}, {"ds", 2}, {"wt", 2}})},
        {"CHS Column", kind::kProfileColumn, SteelPartParams({{"ds", 2}, {"wt", 2}})},
        {"sample chair", kind::kFurniture, {}},
        {"sample toilet", kind::kFlowTerminal, {}},
        {"sample lamp", kind::kFlowTerminal, {}},
        {"sample railing", kind::kRailing, {}},
        {"sample box", kind::kNone, {}}, // a plain object: a proxy
        {"simple covering", kind::kCoveringStandard, {}},
        {"simple curtain wall", kind::kCurtainWall, {}},
        {"simple roof", kind::kRoof, {}},
        {"simple stair", kind::kStair, {}},
        // The grid export reads a marker's axis tag and geometry, a structural grid's tag.
        {"Grid Marker", kind::kDesignGrid, gridMarker},
        {"Grid Marker Type", kind::kDesignGrid, gridMarker},
        {"Structural Grid", kind::kDesignGrid, {{"mark", 12}}},
        {"Structural Grid Type", kind::kDesignGrid, {{"mark", 12}}},
    };
    std::set<std::string> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        listed.insert(c.part);
        const int32_t index = host().Library().FindByName(0, c.part);
        ASSERT_GT(index, 0);
        const host::LibPart& part = *host().Library().Find(index);
        EXPECT_EQ(Classify(index, part.kind == 5 ? hostkit::kElemLamp : hostkit::kElemObject), c.kind);
        for (const ReadParam& wanted : c.params) {
            const host::StoredParam* found = nullptr;
            for (const host::StoredParam& p : part.params)
                if (p.Name() == wanted.name)
                    found = &p;
            ASSERT_NE(found, nullptr) << wanted.name;
            EXPECT_EQ(found->Type(), wanted.type) << wanted.name;
            EXPECT_EQ(found->ArrayFlag() != 0, wanted.array) << wanted.name;
        }
    }
    // Every object and lamp part of the library is in the table.
    for (int32_t index = 1; index <= host().Library().Count(); ++index) {
        const host::LibPart& part = *host().Library().Find(index);
        if (part.kind == 4 || part.kind == 5)
            EXPECT_EQ(listed.count(part.name), 1u) << part.name;
    }
}
