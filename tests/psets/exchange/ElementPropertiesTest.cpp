// The element-level property data: the extended properties of a wall written and read back into its record,
// their deletion with every level of their tree, the draughting set merged and read back, the exterior flag,
// and the element property steps in their order and through an export run's context.
#include "PsetExchangeFixture.h"

#include "elements/ElementPropertyContext.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "psets/ElementProperties.h"
#include "psets/SharedPropertySets.h"
#include "psets/listing/ListingExchange.h"
#include "psets/listing/ListingRecords.h"
#include "psets/config/ConfiguredValues.h"
#include "shell/RecordEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <limits>
#include <memory>

namespace {

// Builds on the shared exchange fixture, which supplies the target file, the building with its
// wall, and the counting and lookup helpers. What is added here places a host wall with known
// field values, picks out the sets that count as extended properties, and totals the property
// instances so that a test can compare the file before and after a step.
class ElementPropertiesTest : public PsetExchangeTest {
protected:
    // The listing exchange is freed before the base fixture tears down. One test loads a listing
    // database through a call that hands nothing back to it, so that data has to be released here
    // and not by the test.
    void TearDown() override {
        FreeListingExchange();
        PsetExchangeTest::TearDown();
    }
    // Fills the two wall fields that the extended-property tests later check, info and
    // useCompositePens, while the element is being added. The returned GUID is what the tests pass
    // to Load to bring the wall into an ElemTable.
    hostkit::HostGuid AddPlainWall(const char* info, uint8_t useCompositePens) {
        host::Element& e = AddElement(hostkit::kElemWall, [&](host::Element& el) {
            // The size limit is that of the record's own field, so a longer info text would be cut
            // and still be terminated.
            std::snprintf(el.Record().wall.info, sizeof el.Record().wall.info, "%s", info);
            el.Record().wall.useCompositePens = useCompositePens;
        });
        return e.Record().header.guid;
    }
    // The extended-properties sets of the object.
    std::vector<IfcPropertySet_Hnd> ExtendedSets(const IfcAnyHandle& object) {
        std::vector<IfcPropertySet_Hnd> out;
        // A set is chosen by the description of its relationship, not by its own name or
        // description. A set related with kExtendedDescription is therefore counted even if
        // another application's name stands on it.
        for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(object))
            if (pset::TextOf(relation.GetDescription()).IsEqualExact(pset::kExtendedDescription))
                out.push_back(AsIfcPropertySet(relation.GetRelatingPropertyDefinition()));
        return out;
    }
    // Adds up the four entities an extended-properties tree is built from: single values, complex
    // properties, the set and its relationship. A leftover at one of these levels raises the
    // total, which is how an orphan shows even when no set lists it any more.
    int32_t PropertyInstances() {
        return CountOf("IfcPropertySingleValue") + CountOf("IfcComplexProperty") + CountOf("IfcPropertySet") +
               CountOf("IfcRelDefinesByProperties");
    }
};

// Writes a wall's record as extended properties, checks the tree level by level, then spoils the
// record and reads it back. The last steps read one field as a flag and try the import on a record
// of another type.
TEST_F(ElementPropertiesTest, AWallsExtendedPropertiesRestoreItsRecord) {
    SetExtendedOption(true);
    hostkit::HostGuid guid = AddPlainWall("Ext-01", 1);
    // The table holds one record. Load puts the wall into it, and the tests address it as
    // kFirstRecord.
    ElemTable table(1);
    Load(table, hostkit::kElemWall, guid);
    ASSERT_TRUE(pset::ExportExtendedProperties(target_, table, kFirstRecord, building_.wall));

    std::vector<IfcPropertySet_Hnd> sets = ExtendedSets(building_.wall);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_STREQ(pset::TextOf(sets[0].GetName()).GetText(), "Halvorsten QV120 WALL");
    EXPECT_STREQ(pset::TextOf(sets[0].GetDescription()).GetText(), "Halvorsten QV120");
    std::vector<IfcProperty_Hnd> members = pset::MembersOf(sets[0]);
    // The set lists one complex property for the record, and the thirteen fields are members of
    // that property, not of the set. Readers have to go down one level to find them.
    ASSERT_EQ(members.size(), 1u);
    std::vector<IfcProperty_Hnd> fields = pset::MembersOf(AsIfcComplexProperty(members[0]));
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(MemberNames(fields)[0], "Quorvane_GUID");
    CXString guidText;
    ASSERT_TRUE(pset::ReadExtendedText(AsIfcComplexProperty(members[0]), "Quorvane_GUID", &guidText));
    // The length is checked apart from the text, because the expected text below comes from the
    // code under test and would agree with itself even if both were cut short.
    EXPECT_EQ(guidText.GetLength(), 37);
    EXPECT_STREQ(guidText.GetText(), pset::ExtendedGuidText(guid).GetText());

    // Both fields are changed before the import, so finding the old values afterwards proves that
    // they came from the file and were not merely left standing in the record.
    std::snprintf(table.GetHostElem(kFirstRecord)->wall.info, 16, "%s", "changed");
    table.GetHostElem(kFirstRecord)->wall.useCompositePens = 0;
    ASSERT_TRUE(pset::ImportExtendedFieldValues(building_.wall, table, kFirstRecord));
    EXPECT_STREQ(table.GetHostElem(kFirstRecord)->wall.info, "Ext-01");
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->wall.useCompositePens, 1);
    // Nine is neither of the two flag values, so it shows whether the call wrote to the variable:
    // a field that is found turns it into 1, and a missing field must leave it at 9.
    uint8_t flag = 9;
    EXPECT_TRUE(pset::ImportExtendedFlag(building_.wall, "WALL USECOMPPENS", &flag));
    EXPECT_EQ(flag, 1);
    flag = 9;
    EXPECT_FALSE(pset::ImportExtendedFlag(building_.wall, "NO SUCH FIELD", &flag));
    EXPECT_EQ(flag, 9);
    table.SetTypeId(kFirstRecord, hostkit::kElemColumn); // a record of another type takes nothing
    EXPECT_FALSE(pset::ImportExtendedFieldValues(building_.wall, table, kFirstRecord));
    ExpectValidFile("extended.ifc");
}

// Exporting again must replace the earlier tree, not add to it. Instance totals are compared as
// well as sets, since a set could be replaced correctly while its old members stayed behind in the
// file.
TEST_F(ElementPropertiesTest, RepeatedExportsLeaveOneSetAndNoOrphans) {
    SetExtendedOption(true);
    hostkit::HostGuid guid = AddPlainWall("Ext-02", 0);
    ElemTable table(1);
    Load(table, hostkit::kElemWall, guid);
    // The baseline is taken after the fixture has built its file, so whatever property instances
    // that file already holds cancel out in the comparisons.
    const int32_t before = PropertyInstances();
    pset::ExportExtendedProperties(target_, table, kFirstRecord, building_.wall);
    const int32_t once = PropertyInstances();
    pset::ExportExtendedProperties(target_, table, kFirstRecord, building_.wall);
    pset::ExportExtendedProperties(target_, table, kFirstRecord, building_.wall);
    // Three exports must total the same as one. If the members of a replaced set were left behind,
    // the total would grow with the second and third export although a single set is still related
    // to the wall.
    EXPECT_EQ(PropertyInstances(), once);
    EXPECT_EQ(ExtendedSets(building_.wall).size(), 1u);

    SetExtendedOption(false); // the option off still deletes what an earlier export wrote
    // The result is false because nothing is written, yet the call still has an effect: the total
    // falls back to the baseline. Callers must not read false as meaning that the file is
    // unchanged.
    EXPECT_FALSE(pset::ExportExtendedProperties(target_, table, kFirstRecord, building_.wall));
    EXPECT_EQ(PropertyInstances(), before);
}

// Checks that deletion follows complex properties down to the lowest level and does not stop at
// the direct members of the set.
TEST_F(ElementPropertiesTest, DeletingExtendedPropertiesRemovesMembersOfMembers) {
    // Three levels of complex properties, as the library-part arrays write them.
    IfcComplexProperty_Hnd vector = pset::NewComplex(
        target_, "1", "Vector", {pset::NewSingleValue(target_, "1", IfcValue(IfcNumericMeasure(1.0)))});
    IfcComplexProperty_Hnd array = pset::NewComplex(target_, "Edges", "Array", {vector});
    // The finished tree is set, LIBPARAM, Edges, 1, and the single value at the bottom. Deleting
    // just the set and its direct member would leave two complex properties and the single value
    // as orphans.
    IfcComplexProperty_Hnd libparam = pset::NewComplex(target_, "LIBPARAM", "Quorvane", {array});
    IfcPropertySet_Hnd set = pset::NewPropertySet(target_, nullptr, "Halvorsten QV120 OBJECT", "Halvorsten QV120",
                                                  {libparam});
    // The relationship's description is what marks the set as extended properties, so the
    // hand-made set has to be related with the same constants the exporter uses, or the deletion
    // would not find it.
    pset::RelateSet(target_, building_.wall, set, pset::kExtendedRelationName, pset::kExtendedDescription);
    // Confirms that the file holds no complex properties besides these three, which makes the zero
    // counts after the deletion meaningful.
    ASSERT_EQ(CountOf("IfcComplexProperty"), 3);
    pset::DeleteExtendedProperties(building_.wall);
    EXPECT_EQ(CountOf("IfcComplexProperty"), 0);
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 0);
    EXPECT_EQ(CountOf("IfcPropertySet"), 0);
    ExpectValidFile("deleted.ifc");
}

TEST_F(ElementPropertiesTest, ASetOfAnotherApplicationIsIgnoredOnImport) {
    IfcComplexProperty_Hnd wall = pset::NewComplex(
        target_, "WALL", "Quorvane", {pset::NewSingleValue(target_, "INFO", IfcValue(IfcDescriptiveMeasure("x")))});
    // The relationship below carries the right name and description, and the member is called WALL
    // as in a real export. What differs is the name and description of the set itself, so the
    // refusal must come from them.
    IfcPropertySet_Hnd set = pset::NewPropertySet(target_, nullptr, "Other WALL", "Other application", {wall});
    pset::RelateSet(target_, building_.wall, set, pset::kExtendedRelationName, pset::kExtendedDescription);
    EXPECT_FALSE(pset::FindExtendedProperties(building_.wall, nullptr));
}

TEST_F(ElementPropertiesTest, RealsThatAreNotFiniteAreNotRead) {
    // Only a damaged file holds such a value; neither a record field nor a listing record takes it.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        // The value is stored without complaint; it is the two readers below that must turn it
        // away. NaN stands for a value that fails every ordinary comparison, and minus infinity
        // for one that passes many of them.
        IfcPropertySingleValue_Hnd single = pset::NewSingleValue(target_, "LEVEL", IfcValue(IfcNumericMeasure(bad)));
        IfcComplexProperty_Hnd complex = pset::NewComplex(target_, "OBJECT", "Quorvane", {single});
        // The 7.0 shows that a refused read leaves the caller's variable untouched.
        double level = 7.0;
        EXPECT_FALSE(pset::ReadExtendedReal(complex, "LEVEL", &level));
        EXPECT_EQ(level, 7.0);
        // The pointer is wrapped so that a record returned against expectation is freed when the
        // check fails.
        EXPECT_EQ(std::unique_ptr<CPropValue>(CreatePropValue(single)), nullptr);
    }
}

// Exports layer and colour twice into a draughting set that already holds a foreign member, then
// reads the set back onto a record moved to another layer.
TEST_F(ElementPropertiesTest, DraughtingSetIsMergedAndReadBack) {
    hostkit::HostGuid guid = AddPlainWall("", 0);
    ElemTable table(1);
    Load(table, hostkit::kElemWall, guid);
    int32_t color = 0;
    // Just the success of this call matters, as the colour is not compared later. It makes sure
    // that the record has a pen colour for the export to write.
    ASSERT_TRUE(table.GetPenColor(kFirstRecord, &color));
    // A member written by someone else comes first in the set. Merging must keep it and its place
    // while replacing members of the same name.
    pset::MergeIntoPropertySet(target_, building_.wall, pset::kDraughtingSetName,
                               {pset::NewSingleValue(target_, "Keep", IfcValue(IfcLabel("me")))});
    ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, building_.wall));
    // The second export meets its own Layername and Color in the set and has to replace them. The
    // checks below would find six members' worth of extra instances if the old ones were merely
    // unlisted or doubled.
    ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, building_.wall));
    std::vector<IfcPropertySet_Hnd> sets = SetsNamed(building_.wall, pset::kDraughtingSetName);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(MemberNames(pset::MembersOf(sets[0])), (std::vector<std::string>{"Keep", "Layername", "Color"}));
    EXPECT_EQ(CountOf("IfcComplexProperty"), 1);
    // One Keep, one Layername and three colour channels make five. Had the second export left the
    // replaced members in the file, there would be nine: Keep, two layer names and six channels.
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 1 + 1 + 3);

    // Read back onto a record on another layer: the layer is taken, the colour only from other applications.
    CXString layer;
    ASSERT_TRUE(table.GetOwnerLayerName(kFirstRecord, layer));
    // Moves the record off its layer first; otherwise the comparison would hold even if the import
    // did nothing.
    table.SetLayer(kFirstRecord, 0);
    pset::ImportDraughtingPset(table, kFirstRecord, building_.wall, true);
    CXString taken;
    ASSERT_TRUE(table.GetOwnerLayerName(kFirstRecord, taken));
    EXPECT_STREQ(taken.GetText(), layer.GetText());
    ExpectValidFile("draughting.ifc");
}

// Checks the pass over a finished file. Here the sets are written without a SharedMemberScope, so
// equal members exist as separate instances until ShareDraughtingMembers joins them.
TEST_F(ElementPropertiesTest, DraughtingMembersThatSayTheSameAreWrittenOnce) {
    struct Object {
        const char* layer;
        int32_t red, green, blue;
        IfcWallStandardCase_Hnd wall;
    };
    // The first two objects agree in both members, the third shares just the layer name with them,
    // and the fourth just the colour. This shows that the two members are shared independently of
    // each other.
    Object objects[] = {{"Walls", 10, 20, 30, {}}, {"Walls", 10, 20, 30, {}}, {"Walls", 40, 50, 60, {}},
                        {"Other", 10, 20, 30, {}}};
    for (Object& o : objects) {
        o.wall = NewWall();
        std::vector<IfcProperty_Hnd> channels;
        // The first entry is spelled out as a pair because it gives the list its element type; the
        // braced entries after it are converted to that type.
        for (const auto& [name, value] : {std::pair{"Red", o.red}, {"Green", o.green}, {"Blue", o.blue}})
            channels.push_back(pset::NewSingleValue(target_, name, IfcValue(IfcInteger(value))));
        pset::MergeIntoPropertySet(target_, o.wall, pset::kDraughtingSetName,
                                   {pset::NewSingleValue(target_, "Layername", IfcValue(IfcLabel(o.layer))),
                                    pset::NewComplex(target_, "Color", "Color", channels)});
        // Equal values of other sets stay each object's own.
        pset::MergeIntoPropertySet(target_, o.wall, "Pset_WallCommon",
                                   {pset::NewSingleValue(target_, "Reference", IfcValue(IfcLabel("R")))});
    }
    // Two layer names and two colours are left: the second wall's both members, the third's layer name and the
    // fourth's colour were copies.
    EXPECT_EQ(pset::ShareDraughtingMembers(*file_), 4);
    // The result above counts members of sets, so a colour counts once although its three channels
    // go with it.
    EXPECT_EQ(CountOf("IfcComplexProperty"), 2);
    // Two layer names, two colours of three channels and four Reference values make twelve. Before
    // the pass there were twenty: two layer names and two colours with six channels have gone, and
    // the four equal References remain.
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 2 + 2 * 3 + 4);
    std::vector<std::vector<IfcProperty_Hnd>> members;
    for (const Object& o : objects) {
        const std::vector<IfcPropertySet_Hnd> sets = SetsNamed(o.wall, pset::kDraughtingSetName);
        ASSERT_EQ(sets.size(), 1u) << "each object keeps a set of its own";
        members.push_back(pset::MembersOf(sets[0]));
        ASSERT_EQ(MemberNames(members.back()), (std::vector<std::string>{"Layername", "Color"}));
        ASSERT_EQ(SetsNamed(o.wall, "Pset_WallCommon").size(), 1u);
    }
    // Compares instance ids, not contents: equal values in two instances would not count as
    // shared. The third argument picks the member, 0 for Layername and 1 for Color, in the order
    // asserted above.
    const auto same = [&](size_t a, size_t b, size_t member) {
        return members[a][member].GetInstanceId() == members[b][member].GetInstanceId();
    };
    EXPECT_TRUE(same(0, 1, 0) && same(0, 1, 1) && same(0, 2, 0) && same(0, 3, 1));
    EXPECT_FALSE(same(0, 2, 1) || same(0, 3, 0));
    // Each colour keeps its own channels.
    std::vector<int32_t> read;
    for (const char* name : {"Red", "Green", "Blue"}) {
        int32_t value = -1;
        EXPECT_TRUE(pset::ReadExtendedInt(AsIfcComplexProperty(members[2][1]), name, &value)) << name;
        read.push_back(value);
    }
    // The third object's colour is the one that differs, so reading 40, 50 and 60 shows that it
    // was not joined with the 10, 20, 30 of the others.
    EXPECT_EQ(read, (std::vector<int32_t>{40, 50, 60}));
    ExpectValidFile("shared-draughting.ifc");
}

// Within an export run a wall's layer name and colour are made once and listed by every draughting set that says
// the same; each wall keeps a set and a relationship of its own, and a member no other set lists still goes when
// its set's member is replaced.
TEST_F(ElementPropertiesTest, DraughtingMembersAreMadeOncePerContentWithinARun) {
    ElemTable table(1);
    Load(table, hostkit::kElemWall, AddPlainWall("", 0));
    // The scope has to be open before the first export, and it stays open to the end of the test.
    // The exports and merges below therefore all belong to one run.
    pset::SharedMemberScope run;
    std::vector<IfcWallStandardCase_Hnd> walls;
    for (int32_t i = 0; i < 3; ++i) {
        walls.push_back(NewWall());
        ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, walls.back()));
    }
    EXPECT_EQ(CountOf("IfcComplexProperty"), 1);
    // One layer name and three channels, although three walls were written; without sharing there
    // would be twelve single values.
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 1 + 3);
    // Instance ids are gathered into sets, where repeated ids collapse. Three walls must give
    // three different property sets but just two different members, the layer name and the colour.
    std::set<SdaiInstance> sets, members;
    for (const IfcWallStandardCase_Hnd& wall : walls) {
        const std::vector<IfcPropertySet_Hnd> own = SetsNamed(wall, pset::kDraughtingSetName);
        ASSERT_EQ(own.size(), 1u);
        sets.insert(own[0].GetInstanceId());
        ASSERT_EQ(MemberNames(pset::MembersOf(own[0])), (std::vector<std::string>{"Layername", "Color"}));
        for (const IfcProperty_Hnd& member : pset::MembersOf(own[0]))
            members.insert(member.GetInstanceId());
    }
    EXPECT_EQ(sets.size(), 3u) << "each wall keeps a set of its own";
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(pset::ShareDraughtingMembers(*file_), 0) << "nothing left to share at the end";

    // The same wall written again takes the same members and deletes none of them.
    ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, walls[0]));
    // Replacing a member by the very same instance must not delete it, neither for this wall nor
    // for the two others that list it.
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 1 + 3);
    // A layer name only one set lists goes when that set's layer name is replaced.
    IfcWallStandardCase_Hnd alone = NewWall();
    pset::MergeIntoPropertySet(target_, alone, pset::kDraughtingSetName,
                               {pset::NewSingleValue(target_, "Layername", IfcValue(IfcLabel("First")))});
    pset::MergeIntoPropertySet(target_, alone, pset::kDraughtingSetName,
                               {pset::NewSingleValue(target_, "Layername", IfcValue(IfcLabel("Second")))});
    // The extra one is Second. First was listed by this set alone, so it must have been deleted
    // when it was replaced; otherwise six values would be counted here.
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), 1 + 3 + 1);
    ExpectValidFile("draughting-made-once.ifc");
}

// A writer that replaces a shared draughting member in one set, deletes it with its set or changes it in place
// leaves the other walls' sets listing the member as it was.
TEST_F(ElementPropertiesTest, WritersLeaveASharedDraughtingMemberToTheOtherSets) {
    ElemTable table(1);
    Load(table, hostkit::kElemWall, AddPlainWall("", 0));
    // The cases below keep a pointer to this text as an expected value, so the string must live,
    // unchanged, as long as they do.
    CXString layer;
    ASSERT_TRUE(table.GetOwnerLayerName(kFirstRecord, layer));
    // Gives an empty handle when the wall has no draughting set, which is the state the deletion
    // case leaves behind.
    const auto draughting = [](const IfcAnyHandle& wall) {
        const std::vector<IfcPropertySet_Hnd> sets = SetsNamed(wall, pset::kDraughtingSetName);
        return sets.empty() ? IfcPropertySet_Hnd() : sets[0];
    };
    // Reports "(none)" both for a wall without a draughting set and for a set without a Layername,
    // so the case table can state the result of the deletion as plain text.
    const auto layerOf = [&](const IfcAnyHandle& wall) {
        for (const IfcProperty_Hnd& member : pset::MembersOf(draughting(wall)))
            if (pset::TextOf(member.GetName()).IsEqualExact("Layername"))
                return std::string(
                    pset::TextOf(AsIfcPropertySingleValue(member).GetNominalValue().AsIfcLabel()).GetText());
        return std::string("(none)");
    };
    CXPagedArray<IfcNamedUnit_Hnd> units;
    struct Case {
        const char* name;
        // The writer is given the first wall alone. What happens to the second wall's set can
        // therefore come only through the members the two sets share.
        std::function<void(const IfcWallStandardCase_Hnd&)> write;
        const char* firstLayer; // the first wall's layer name afterwards
    };
    const Case cases[] = {
        {"a layer name merged over it",
         [&](const IfcWallStandardCase_Hnd& wall) {
             pset::MergeIntoPropertySet(target_, wall, pset::kDraughtingSetName,
                                        {pset::NewSingleValue(target_, "Layername", IfcValue(IfcLabel("Other")))});
         },
         "Other"},
        {"a colour merged over it",
         [&](const IfcWallStandardCase_Hnd& wall) {
             // This colour has a single channel on purpose. If the merge altered the shared
             // colour, the second wall's colour would no longer have the three channels checked
             // below.
             pset::MergeIntoPropertySet(target_, wall, pset::kDraughtingSetName,
                                        {pset::NewComplex(target_, "Color", "Color",
                                                           {pset::NewSingleValue(target_, "Red", IfcValue(IfcInteger(1)))})});
         },
         layer.GetText()},
        {"its set deleted deeply",
         [&](const IfcWallStandardCase_Hnd& wall) {
             const IfcPropertySet_Hnd set = draughting(wall);
             // The relationship is deleted before the set, so that none is left pointing to a
             // deleted definition. It is matched by instance id, which leaves the wall's other
             // relationships alone.
             for (IfcRelDefinesByProperties_Hnd relation : pset::PropertyRelationsOf(wall))
                 if (relation.GetRelatingPropertyDefinition().GetInstanceId() == set.GetInstanceId())
                     relation.DeleteInstance();
             // A deep deletion normally takes the members along. Here the second wall's set still
             // lists them, so they have to stay.
             pset::DeletePropertySetDeep(set);
         },
         "(none)"},
        {"the layer name written by its place",
         [&](const IfcWallStandardCase_Hnd& wall) {
             // This writer goes through the configured export and not through the merge. It finds
             // the member by its place in the set, index 0, and changes the value there, so it
             // needs its own protection for shared members.
             ConfExportContext conf{file_.get(), target_.ownerHistory, building_.project, &units, nullptr};
             ConfValueRow row;
             row.setName = pset::kDraughtingSetName;
             row.name = "Layername";
             row.dataType = "IfcString";
             row.value = "Other";
             row.index = 0;
             IfcPropertySet_Hnd set = draughting(wall);
             // A failed assertion leaves just this lambda, not the test; the checks after the
             // write still run and report the case by its trace name.
             ASSERT_TRUE(WriteConfProperty(conf, AsIfcObject(wall), set, row));
         },
         "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened inside the loop, so that each case starts a run of its own and does not take up
        // members that an earlier case has changed or deleted.
        pset::SharedMemberScope run;
        const IfcWallStandardCase_Hnd first = NewWall(), second = NewWall();
        ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, first));
        ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, second));
        c.write(first);
        EXPECT_EQ(layerOf(first), c.firstLayer);
        // The central check: whatever was done to the first wall, the second still names the layer
        // it was exported with.
        EXPECT_EQ(layerOf(second), layer.GetText());
        const std::vector<IfcProperty_Hnd> kept = pset::MembersOf(draughting(second));
        ASSERT_EQ(MemberNames(kept), (std::vector<std::string>{"Layername", "Color"}));
        EXPECT_EQ(pset::MembersOf(AsIfcComplexProperty(kept[1])).size(), 3u) << "the colour keeps its channels";
        // A wall written afterwards in the same run says what the second one says.
        const IfcWallStandardCase_Hnd third = NewWall();
        // The run may still remember the member the first wall was given. If that instance had
        // been changed in place, this wall would say Other; if it had been deleted, its set would
        // list something that no longer exists.
        ASSERT_TRUE(pset::ExportElementLayerAndColor(target_, table, kFirstRecord, third));
        EXPECT_EQ(layerOf(third), layer.GetText());
        EXPECT_EQ(pset::MembersOf(AsIfcComplexProperty(pset::MembersOf(draughting(third))[1])).size(), 3u);
    }
    ExpectValidFile("draughting-shared-writers.ifc");
}

// The plain values of property sets and element quantities are shared only when they say exactly the same: by
// entity, name, description, defined type and value bit for bit. Each row is a pair of values written into two
// sets of two walls, under names of its own.
TEST_F(ElementPropertiesTest, SetValuesThatSayExactlyTheSameAreWrittenOnce) {
    // One row of the table. sameName decides whether both values are written under one name, and
    // shared is the expected outcome, from which the expected counts further down are also
    // derived.
    struct Pair {
        const char* what;
        IfcValue first, second;
        bool sameName;
        bool shared;
    };
    const double tenth = 0.1;
    // The first three rows must be joined. Each remaining row differs in a single respect, name,
    // value, defined type, last bit or letter case, so a failure points to the comparison that is
    // too loose.
    const Pair pairs[] = {
        {"equal booleans", IfcValue(IfcBoolean(true)), IfcValue(IfcBoolean(true)), true, true},
        {"equal labels", IfcValue(IfcLabel("R")), IfcValue(IfcLabel("R")), true, true},
        {"equal lengths", IfcValue(IfcLengthMeasure(2.5)), IfcValue(IfcLengthMeasure(2.5)), true, true},
        {"other names", IfcValue(IfcBoolean(true)), IfcValue(IfcBoolean(true)), false, false},
        {"other values", IfcValue(IfcBoolean(true)), IfcValue(IfcBoolean(false)), true, false},
        {"other defined types", IfcValue(IfcLabel("R")), IfcValue(IfcIdentifier("R")), true, false},
        {"a length and a real", IfcValue(IfcLengthMeasure(2.5)), IfcValue(IfcReal(2.5)), true, false},
        // Equal to fifteen decimals, not to the bit.
        {"reals a bit apart", IfcValue(IfcReal(tenth)), IfcValue(IfcReal(std::nextafter(tenth, 1.0))), true, false},
        {"texts of other case", IfcValue(IfcLabel("r")), IfcValue(IfcLabel("R")), true, false},
    };
    std::vector<std::pair<IfcPropertySet_Hnd, IfcPropertySet_Hnd>> sets;
    for (const Pair& pair : pairs) {
        IfcWallStandardCase_Hnd a = NewWall(), b = NewWall();
        // The row number keeps rows apart. Without it, the true of the equal booleans and the true
        // in the row of other values would share a name as well and be joined across rows, which
        // would upset the count.
        const std::string name = "P" + std::to_string(sets.size());
        const std::string other = pair.sameName ? name : "Q" + std::to_string(sets.size());
        pset::MergeIntoPropertySet(target_, a, "Pset_WallCommon",
                                   {pset::NewSingleValue(target_, name.c_str(), pair.first)});
        pset::MergeIntoPropertySet(target_, b, "Pset_WallCommon",
                                   {pset::NewSingleValue(target_, other.c_str(), pair.second)});
        // The handles are kept for the checks after the pass. Using at(0) makes a missing set end
        // the test with an exception where plain indexing would read past the end.
        sets.emplace_back(SetsNamed(a, "Pset_WallCommon").at(0), SetsNamed(b, "Pset_WallCommon").at(0));
    }
    // A colour's channel is a member of its complex property, never of a set: it stays its own even where a set
    // lists a value equal to it.
    IfcWallStandardCase_Hnd coloured = NewWall();
    // The set written below lists a Red of 7 directly and also this colour with a Red of 7 inside.
    // The two are equal in everything but the level at which they stand.
    IfcComplexProperty_Hnd colour = pset::NewComplex(
        target_, "Color", "Color", {pset::NewSingleValue(target_, "Red", IfcValue(IfcInteger(7)))});
    pset::MergeIntoPropertySet(target_, coloured, "Pset_Colour",
                               {pset::NewSingleValue(target_, "Red", IfcValue(IfcInteger(7))), colour});

    // Two element quantities with an equal volume and different areas.
    const auto quantities = [&](double area) {
        IfcTypedAggregate<IfcPhysicalQuantity_Hnd> list(true);
        list.AddHandleToSet(CreateIfcQuantityVolume(*file_, IfcLabel("NetVolume"), IfcText("QTO_CLASSIFICATION"),
                                                    IfcNamedUnit_Hnd(), IfcVolumeMeasure(4.5)));
        list.AddHandleToSet(CreateIfcQuantityArea(*file_, IfcLabel("NetFootprintArea"),
                                                  IfcText("QTO_CLASSIFICATION"), IfcNamedUnit_Hnd(),
                                                  IfcAreaMeasure(area)));
        // Each element quantity gets a fresh global id and is related to a new wall, so the sets
        // themselves stay distinct and just the quantities in them can be shared.
        IfcElementQuantity_Hnd set = CreateIfcElementQuantity(*file_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                                              target_.ownerHistory, IfcLabel(), IfcText(),
                                                              IfcLabel(), list);
        pset::RelateSet(target_, NewWall(), set, nullptr, nullptr);
        return set;
    };
    IfcElementQuantity_Hnd firstQuantities = quantities(1.5), secondQuantities = quantities(1.25);

    // Counted from the table, here three, so that a row added later adjusts the expectations by
    // itself.
    const int32_t sharedPairs = int32_t(std::count_if(std::begin(pairs), std::end(pairs),
                                                      [](const Pair& pair) { return pair.shared; }));
    const int32_t valuesBefore = CountOf("IfcPropertySingleValue");
    // The three equal pairs and the one equal volume give four removed copies.
    EXPECT_EQ(pset::ShareEqualSetValues(*file_), sharedPairs + 1);
    // The volume is a quantity and not a single value, so this count falls by three while the
    // result above was four.
    EXPECT_EQ(CountOf("IfcPropertySingleValue"), valuesBefore - sharedPairs);
    for (size_t k = 0; k < std::size(pairs); ++k) {
        const std::vector<IfcProperty_Hnd> first = pset::MembersOf(sets[k].first);
        const std::vector<IfcProperty_Hnd> second = pset::MembersOf(sets[k].second);
        ASSERT_EQ(first.size(), 1u) << pairs[k].what;
        ASSERT_EQ(second.size(), 1u) << pairs[k].what;
        EXPECT_EQ(first[0].GetInstanceId() == second[0].GetInstanceId(), pairs[k].shared) << pairs[k].what;
        EXPECT_NE(sets[k].first.GetInstanceId(), sets[k].second.GetInstanceId()) << "each wall keeps its set";
    }
    EXPECT_EQ(pset::MembersOf(colour).size(), 1u);
    // The directly listed Red comes first in its set, so index 0 on both sides compares the set's
    // value with the colour's channel.
    EXPECT_NE(pset::MembersOf(colour)[0].GetInstanceId(),
              pset::MembersOf(SetsNamed(coloured, "Pset_Colour").at(0))[0].GetInstanceId());
    const auto instances = [](const IfcElementQuantity_Hnd& set) {
        std::set<SdaiInstance> ids;
        IfcTypedAggregate<IfcPhysicalQuantity_Hnd> list = set.GetQuantities();
        for (int32_t k = 0; k < list.GetMemberCount(); ++k)
            ids.insert(list.GetAt(k).GetInstanceId());
        return ids;
    };
    // The ordered sets meet the demand of set_intersection for sorted input. Two ids in each set
    // also rule out that a quantity was dropped from a list when it was shared.
    const std::set<SdaiInstance> firstIds = instances(firstQuantities), secondIds = instances(secondQuantities);
    ASSERT_EQ(firstIds.size(), 2u);
    ASSERT_EQ(secondIds.size(), 2u);
    std::vector<SdaiInstance> common;
    std::set_intersection(firstIds.begin(), firstIds.end(), secondIds.begin(), secondIds.end(),
                          std::back_inserter(common));
    EXPECT_EQ(common.size(), 1u) << "the volume only";
    EXPECT_EQ(CountOf("IfcQuantityVolume"), 1);
    EXPECT_EQ(CountOf("IfcQuantityArea"), 2);
    // The pass must be repeatable: a result of zero shows that a shared instance listed by several
    // sets is not counted again as a copy.
    EXPECT_EQ(pset::ShareEqualSetValues(*file_), 0) << "a second pass finds nothing left";
    ExpectValidFile("shared-values.ifc");
}

// Tries a colour with a missing channel, then a complete one, first as a file of the host product
// and then as a foreign file. Just the last import may change the record's pen colour.
TEST_F(ElementPropertiesTest, ColourChannelsTakeTheLowByteAndNeedAllThree) {
    hostkit::HostGuid guid = AddPlainWall("", 0);
    ElemTable table(1);
    Load(table, hostkit::kElemWall, guid);
    int32_t own = 0, wanted = -1;
    ASSERT_TRUE(table.GetPenColor(kFirstRecord, &own));
    // Looks for the first pen whose colour differs from the record's own. The import has to have
    // such a colour to change to, as otherwise an import that did nothing would pass.
    for (int32_t pen = 1; pen <= recenv::GetAttributeCount(hostkit::kAttrPen) && wanted < 0; ++pen) {
        int32_t c = 0;
        if (recenv::GetPenColor(pen, &c) && c != own)
            wanted = c;
    }
    ASSERT_GE(wanted, 0) << "the host needs two pens of different colours";
    auto channel = [&](const char* name, int32_t value) {
        return IfcProperty_Hnd(pset::NewSingleValue(target_, name, IfcValue(IfcInteger(value))));
    };
    // Red carries 256 more than the channel: only its low byte counts.
    IfcComplexProperty_Hnd partial = pset::NewComplex(target_, "Color", "Color", {channel("Red", 1), channel("Green", 2)});
    pset::MergeIntoPropertySet(target_, building_.wall, pset::kDraughtingSetName, {partial});
    // The last argument is false, as for a foreign file, which would allow the colour to be taken.
    // That the pen stays as it was is therefore due to the missing Blue.
    pset::ImportDraughtingPset(table, kFirstRecord, building_.wall, false);
    int32_t now = 0;
    ASSERT_TRUE(table.GetPenColor(kFirstRecord, &now));
    EXPECT_EQ(now, own);

    // The colour is split with red in the low byte, green in the next and blue above them. For a
    // red of 255 the file gets 511, and 511 cut to its low byte is 255 again.
    IfcComplexProperty_Hnd full = pset::NewComplex(
        target_, "Color", "Color",
        {channel("Red", (wanted & 0xFF) + 256), channel("Green", (wanted >> 8) & 0xFF), channel("Blue", wanted >> 16)});
    // Merging replaces the partial Color of the same name, so the set holds one complete colour
    // for the two imports below.
    pset::MergeIntoPropertySet(target_, building_.wall, pset::kDraughtingSetName, {full});
    pset::ImportDraughtingPset(table, kFirstRecord, building_.wall, true);
    ASSERT_TRUE(table.GetPenColor(kFirstRecord, &now));
    EXPECT_EQ(now, own); // a file of the host product keeps the pens
    pset::ImportDraughtingPset(table, kFirstRecord, building_.wall, false);
    ASSERT_TRUE(table.GetPenColor(kFirstRecord, &now));
    EXPECT_EQ(now, wanted);
}

// Reads the exterior flag from a value of the wrong type, from properly written booleans, and from
// a wall that has no such set.
TEST_F(ElementPropertiesTest, WallCommonIsExternalNeedsABoolean) {
    IfcWallStandardCase_Hnd integerWall = NewWall();
    // IsExternal is present but an integer, and a boolean is present but under another name. A
    // reader that matched just the name or just the type would take one of them.
    pset::MergeIntoPropertySet(target_, integerWall, "Pset_WallCommon",
                               {pset::NewSingleValue(target_, "IsExternal", IfcValue(IfcInteger(1))),
                                pset::NewSingleValue(target_, "Other", IfcValue(IfcBoolean(true)))});
    uint8_t flag = 7;
    EXPECT_FALSE(pset::ImportWallCommonIsExternal(integerWall, &flag));
    EXPECT_EQ(flag, 7);
    for (bool external : {true, false}) {
        IfcWallStandardCase_Hnd wall = NewWall();
        pset::ExportBooleanProperty(target_, wall, "Pset_WallCommon", "IsExternal", external ? 1 : 0);
        // Writing again must replace the member, as the single member below shows. The 2 stands
        // for any nonzero byte: it is written as true and comes back as 1.
        pset::ExportBooleanProperty(target_, wall, "Pset_WallCommon", "IsExternal", external ? 2 : 0);
        ASSERT_EQ(SetsNamed(wall, "Pset_WallCommon").size(), 1u);
        EXPECT_EQ(pset::MembersOf(SetsNamed(wall, "Pset_WallCommon")[0]).size(), 1u);
        ASSERT_TRUE(pset::ImportWallCommonIsExternal(wall, &flag));
        EXPECT_EQ(flag, external ? 1 : 0);
    }
    EXPECT_FALSE(pset::ImportWallCommonIsExternal(building_.wall, &flag));
    // The wall has no Pset_WallCommon, so the call must return false even with nowhere to put the
    // flag.
    EXPECT_FALSE(pset::ImportWallCommonIsExternal(building_.wall, nullptr));
}

TEST_F(ElementPropertiesTest, ElementStepsWriteExtendedPropertiesThenListingDataOnce) {
    SetExtendedOption(true);
    AddListingDatabase();
    // The wall gets one entry in each of its two listing lists, so that both the components set
    // and the descriptors set have something to write.
    hostkit::HostGuid guid = AddWall({ByIndex(1)}, {ByIndex(1)});
    ElemTable table(1);
    Load(table, hostkit::kElemWall, guid);
    // The listing database is loaded before the element step runs, since the wall's own listing
    // sets are expected from that step.
    ASSERT_TRUE(LoadListingDatabaseFromModel(building_.project));
    pset::ExportElementProperties(context_, table, kFirstRecord, building_.wall);
    std::vector<std::string> order;
    for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(building_.wall))
        order.push_back(pset::TextOf(AsIfcPropertySet(relation.GetRelatingPropertyDefinition()).GetName()).GetText());
    // Comparing the whole list checks three things at once: the extended set comes first, both
    // listing sets follow, and no set is written twice.
    EXPECT_EQ(order, (std::vector<std::string>{"Halvorsten QV120 WALL", "QV_Components", "QV_Descriptors"}));
    ExpectValidFile("steps.ifc");
}

// Runs the same writers with a context and a target derived from an exporter, instead of the
// fixture's own, and checks that the results carry the exporter's data and can be read back.
TEST_F(ElementPropertiesTest, TheElementStepsWriteThroughTheRunsContext) {
    SetExtendedOption(true);
    hostkit::HostGuid guid = AddPlainWall("Ext-03", 0);
    ElemTable table(1);
    Load(table, hostkit::kElemWall, guid);
    CXIfcExporter context(file_.get(), nullptr, nullptr, nullptr);
    // Owner history and project are set before the property context and target are taken from the
    // exporter, because the sets written through them must carry this owner history.
    context.SetOwnerHistory(target_.ownerHistory);
    context.SetProject(building_.project);

    // The steps in the order of a wall's export, each given what the element exporters take from the run.
    pset::ExportElementProperties(elements::PropertyContextOf(context), table, kFirstRecord, building_.wall);
    pset::ExportBooleanProperty(elements::PropertyTargetOf(context), building_.wall, "Pset_WallCommon",
                                "IsExternal", 1);
    pset::ExportElementLayerAndColor(elements::PropertyTargetOf(context), table, kFirstRecord, building_.wall);
    ASSERT_EQ(ExtendedSets(building_.wall).size(), 1u);
    // Every set written carries the run's owner history.
    for (const char* name : {"Pset_WallCommon", pset::kDraughtingSetName}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(SetsNamed(building_.wall, name).size(), 1u);
        // The instance ids must agree: an owner history that is merely equal in content but a
        // separate instance would fail here.
        EXPECT_EQ(SetsNamed(building_.wall, name)[0].GetOwnerHistory().GetInstanceId(),
                  target_.ownerHistory.GetInstanceId());
    }
    EXPECT_EQ(ExtendedSets(building_.wall)[0].GetOwnerHistory().GetInstanceId(),
              target_.ownerHistory.GetInstanceId());
    uint8_t flag = 0;
    EXPECT_TRUE(pset::ImportWallCommonIsExternal(building_.wall, &flag));
    EXPECT_EQ(flag, 1);
    // The record is changed first, so that Ext-03 can return only through the import.
    std::snprintf(table.GetHostElem(kFirstRecord)->wall.info, 16, "%s", "other");
    EXPECT_TRUE(pset::ImportExtendedFieldValues(building_.wall, table, kFirstRecord));
    EXPECT_STREQ(table.GetHostElem(kFirstRecord)->wall.info, "Ext-03");
    ExpectValidFile("service.ifc");
}

} // namespace
