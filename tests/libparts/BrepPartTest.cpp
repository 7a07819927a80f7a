// Brep and wire-model parts made through the simulated host: the part placed as an object gives back the
// source's volume and box, every section passes the interpreter, and reuse joins only equal parts.
#include "libparts/BrepLibPart.h"
#include "libparts/CXLibNameCollection.h"
#include "libparts/LibPartConstants.h"
#include "libparts/LibPartCreate.h"

#include "LibPartTestSupport.h"
#include "host/Model3D.h"
#include "host/Script.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"
#include "hostlayer/HostFunctions.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace libparts;
using namespace libparts_test;
using hostkit::kElemObject;

namespace {

using Outline = std::vector<std::pair<double, double>>;

// Fixture for parts made from bodies and wires. The name collection is reached through static
// calls and would outlive a test, so it is dropped on both sides of each one; otherwise an index
// built over one test's library could answer for the next test's.
class BrepPartTest : public RecordsTest {
protected:
    BrepPartTest() { CXLibNameCollection::Delete(); }
    ~BrepPartTest() override { CXLibNameCollection::Delete(); }

    // Makes the part on a fresh object record, places it with the given sizes at (10, 20) and answers the
    // bodies the host's 3D model builds for it.
    std::vector<host::Body3D> MakeAndPlace(const geo::CXBrep& brep, int32_t kind, Vec3* size, int32_t* libIndex) {
        // The table's one record must have its element type before the part is made, because the
        // part is made for that record. Kinds other than the lamp are placed as plain objects.
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, kind == kKindLamp ? hostkit::kElemLamp : kElemObject);
        Vec3 sizeOut{};
        // A fatal gtest assertion cannot stand in a function that returns a value, so a failure
        // here is only recorded and the run goes on; callers notice it by the empty result or by a
        // wrong index.
        EXPECT_TRUE(MakeBrepLibPart(brep, table, kFirstRecord, kind, "IFCFURNITURE", "FU", nullptr, nullptr, &sizeOut, nullptr,
                                    nullptr, nullptr, nullptr))
            << host().ReportText();
        if (size)
            *size = sizeOut;
        // Making the part has put its library index into the record. A lamp's record is read
        // through the same object member as an object's.
        hostkit::HostElemRecord* e = table.GetHostElem(kFirstRecord);
        if (libIndex)
            *libIndex = e->object.libIndex;
        e->object.position[0] = 10;
        e->object.position[1] = 20;
        // The placed sizes are split: x and y go into the fields a and b, while z has to go
        // through the part parameter ZZYZX. Leaving one out would place the body with a size other
        // than the one the part was made for.
        e->object.a = sizeOut.x;
        e->object.b = sizeOut.y;
        EXPECT_TRUE(table.SetLibPartParam(kFirstRecord, "ZZYZX", 1, sizeOut.z, nullptr));
        EXPECT_EQ(table.CreateHostElem(kFirstRecord), 0);
        // The model is built for the whole project, which also holds the elements of earlier calls
        // in the same test. The copied guid picks out the bodies of this call's element; if none
        // has it, the answer is an empty list.
        const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
        for (const host::Element3D& el : host::BuildModel3D(project()))
            if (std::memcmp(&el.guid, &guid, sizeof guid) == 0)
                return el.bodies;
        return {};
    }

    // Every section of a part passes the interpreter with the part's own variables.
    void ExpectSectionsPass(int32_t index) {
        // The fatal assertion leaves only this helper, not the test that called it, so a missing
        // part is reported and the caller's next lines still run.
        const host::LibPart* part = host().Library().Find(index);
        ASSERT_NE(part, nullptr);
        // The scripts name their sizes as variables, so they are run with the values stored in the
        // part itself: its parameters together with a and b.
        host::script::Variables vars = host::script::VariablesOf(part->params, part->a, part->b);
        struct {
            hostkit::HostCode code;
            host::script::Section section;
        } sections[] = {{hostkit::MakeCode("2DSC"), host::script::Section::Drawing2D},
                        {hostkit::MakeCode("3DSC"), host::script::Section::Body3D},
                        {hostkit::MakeCode("VLSC"), host::script::Section::ValueList}};
        for (const auto& s : sections) {
            // A part need not have each of the three sections, and one that is absent comes back
            // as null. It is skipped, so this helper proves that the present scripts run, not that
            // a given script exists.
            const host::LibSection* text = part->Section(s.code, 0);
            if (!text)
                continue;
            host::script::ScriptResult r = host::script::RunScript(s.section, text->bytes, vars);
            EXPECT_TRUE(r.ok) << part->name << ": " << r.error.text << "\n" << text->bytes;
        }
    }
};

// A prism given by its outlines and its height. The first outline is the outer one, and a hole
// follows with the opposite turn, so that the areas can simply be added up.
struct SolidCase {
    const char* name;
    std::vector<Outline> contours;
    double height;
};

} // namespace

TEST_F(BrepPartTest, PlacedPartsGiveBackVolumeAndBox) {
    const SolidCase cases[] = {
        {"cube", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 1},
        {"L prism", {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}}}, 2.5},
        {"through hole", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}, 0.75},
        {"offset box", {{{-2.5, 3}, {-1, 3}, {-1, 3.4}, {-2.5, 3.4}}}, 0.3},
    };
    for (const SolidCase& c : cases) {
        // The base lies at height 1 and not at 0, so that a part which loses the body's own
        // elevation fails the z checks below.
        geo::CXBrep brep = PrismBrep(c.contours, 1, 1 + c.height);
        double area = 0;
        // This sum needs signed areas. The hole runs clockwise and counts as negative: 16 - 1 =
        // 15, and times the height 0.75 the expected volume is 11.25. The L prism has 3 + 1 = 4,
        // times 2.5 gives 10.
        for (const Outline& o : c.contours)
            area += PolygonArea(o);
        double volume = area * c.height;
        int32_t index = 0;
        std::vector<host::Body3D> bodies = MakeAndPlace(brep, kKindObject, nullptr, &index);
        ASSERT_FALSE(bodies.empty()) << c.name;
        // The tolerance is relative, because the volumes range from 0.18 for the offset box to
        // 11.25 for the block with the hole.
        EXPECT_NEAR(TotalVolume(bodies), volume, 1e-6 * volume) << c.name;
        Vec3 lo, hi;
        ASSERT_TRUE(brep.GetBoundingBox(lo, hi));
        host::Vertex3D min, max;
        ASSERT_TRUE(host::script::BodiesBox(bodies, min, max));
        // The placed box is the body's own box moved by the insertion point (10, 20), with z
        // unmoved. For the offset box, whose corner is at (-2.5, 3), the least x and y are 7.5 and
        // 23. This fails if the script moves the body to its origin.
        EXPECT_NEAR(min.x, lo.x + 10, 1e-6) << c.name;
        EXPECT_NEAR(min.y, lo.y + 20, 1e-6) << c.name;
        EXPECT_NEAR(min.z, lo.z, 1e-6) << c.name;
        EXPECT_NEAR(max.x, hi.x + 10, 1e-6) << c.name;
        EXPECT_NEAR(max.y, hi.y + 20, 1e-6) << c.name;
        EXPECT_NEAR(max.z, hi.z, 1e-6) << c.name;
        ExpectSectionsPass(index);
    }
}

TEST_F(BrepPartTest, SecondImportOfTheSameShapesCreatesNoPart) {
    geo::CXBrep brep = PrismBrep({{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}}}, 0, 2);
    int32_t first = 0, second = 0, third = 0;
    MakeAndPlace(brep, kKindObject, nullptr, &first);
    // Counted after the first part is there, so that the two later calls must leave the number
    // exactly as it is.
    int32_t parts = host().Library().Count();
    MakeAndPlace(brep, kKindObject, nullptr, &second); // the same import
    CXLibNameCollection::Delete();                      // a second import builds its index from the library
    MakeAndPlace(brep, kKindObject, nullptr, &third);
    EXPECT_EQ(host().Library().Count(), parts);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
    const host::LibPart* part = host().Library().Find(first);
    ASSERT_NE(part, nullptr);
    uint32_t hash = 0;
    // Only a name from which the hash can be read back lets a new import find the part, since the
    // index is then built from the library. A part with another form of name would be made again.
    EXPECT_TRUE(CXLibNameCollection::HashOfName(part->name.c_str(), &hash)) << part->name;
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the fixed prefix, the short code FU passed by MakeAndPlace and the H before
    // the hash.
    EXPECT_EQ(part->name.rfind("IFC2XFUH", 0), 0u);
}

TEST_F(BrepPartTest, EqualSamplesOrEqualHashOfAnotherKindMakeANewPart) {
    // Two 10-gon prisms that differ only in vertex 1, which no sample slot takes (20 vertices).
    Outline a, b;
    for (int k = 0; k < 10; ++k) {
        // Ten corners on the unit circle, 36 degrees apart, counter-clockwise from (1, 0).
        double angle = 2 * M_PI * k / 10;
        a.push_back({std::cos(angle), std::sin(angle)});
    }
    b = a;
    // Pulling one corner in to 0.9 of the radius takes about 0.059 off the area (2.939 becomes
    // 2.880). That is far above the 1e-9 of the volume checks, so handing out the first part for
    // the second body would show in the volume as well as in the index.
    b[1] = {b[1].first * 0.9, b[1].second * 0.9};
    int32_t first = 0, second = 0;
    std::vector<host::Body3D> bodiesA = MakeAndPlace(PrismBrep({a}, 0, 1), kKindObject, nullptr, &first);
    std::vector<host::Body3D> bodiesB = MakeAndPlace(PrismBrep({b}, 0, 1), kKindObject, nullptr, &second);
    EXPECT_NE(first, second);
    EXPECT_NEAR(TotalVolume(bodiesA), PolygonArea(a), 1e-9);
    EXPECT_NEAR(TotalVolume(bodiesB), PolygonArea(b), 1e-9);
    // A lamp with the very same scripts as the object is a part of its own.
    int32_t lamp = 0;
    MakeAndPlace(PrismBrep({a}, 0, 1), kKindLamp, nullptr, &lamp);
    EXPECT_NE(lamp, first);
    ASSERT_NE(host().Library().Find(lamp), nullptr);
    // The kind is read from the stored part, so the test also fails if a new part was made but
    // still as an object.
    EXPECT_EQ(host().Library().Find(lamp)->kind, kKindLamp);
}

TEST_F(BrepPartTest, BodiesMovedByRoundingOnlyShareAPart) {
    // An L prism one metre wide: its inner corner moved along x by a rounding step (which the scripts' fifteen
    // decimals show) keeps the part of the first body, in the same import and in the next one; moved by more
    // than the tolerance it is a body of its own.
    const auto prism = [](double shift) {
        // Both ends of the inner vertical edge move together, so the outline keeps its right
        // angles and the volume is (1 + 0.5 + shift) * 2, which is 3 for no shift.
        return PrismBrep({{{0, 0}, {1, 0}, {1, 1}, {0.5 + shift, 1}, {0.5 + shift, 2}, {0, 2}}}, 0, 2);
    };
    int32_t first = 0;
    MakeAndPlace(prism(0), kKindObject, nullptr, &first);
    // A copy of the text, not a reference to it: the last check compares the library's script with
    // this earlier state, and a reference would compare the script with itself.
    const std::string firstScript = host().Library().Find(first)->Section(hostkit::MakeCode("3DSC"), 0)->bytes;
    struct Case {
        const char* what;
        double shift;
        bool newImport;
    };
    // The cases run in this order against one library. A shift of -3e-15 turns 0.5 into
    // 0.499999999999997 at fifteen decimals, so the script text differs although the body should
    // share the part.
    const Case cases[] = {
        {"a rounding step", -3e-15, false},
        {"a rounding step the other way", 4e-15, false},
        {"a rounding step, in the next import", -3e-15, true},
        {"beyond the tolerance", 2e-9, false},
        {"a millimetre", 1e-3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected result follows the constant. Should the tolerance be raised above 2e-9, the
        // fourth case would expect sharing and contradict its own label, so the shifts must be
        // kept on their sides of it.
        const bool shared = std::fabs(c.shift) < kScriptRoundingTolerance;
        if (c.newImport)
            CXLibNameCollection::Delete();
        // Taken anew for each case, because a case beyond the tolerance leaves one more part
        // behind.
        const int32_t parts = host().Library().Count();
        int32_t index = 0;
        std::vector<host::Body3D> bodies = MakeAndPlace(prism(c.shift), kKindObject, nullptr, &index);
        EXPECT_EQ(index == first, shared);
        EXPECT_EQ(host().Library().Count(), shared ? parts : parts + 1);
        // A shared part may differ from the asked volume by up to 8e-15, which this allows. For
        // the shift of 2e-9 the volume changes by 4e-9, so reusing the first part would fail here
        // too.
        EXPECT_NEAR(TotalVolume(bodies), (1.0 * 1 + (0.5 + c.shift) * 1) * 2, 1e-9);
    }
    // The first part's script is as it was written.
    EXPECT_EQ(host().Library().Find(first)->Section(hostkit::MakeCode("3DSC"), 0)->bytes, firstScript);
}

TEST_F(BrepPartTest, ManyPartsEachFindOnlyItsOwnAgain) {
    // Several distinct L prisms fill the index; each body made again (exactly, moved by a rounding step, in this
    // import and in the next, whose index comes from the library) finds the part of its own shape and no other.
    const auto prism = [](double inner) {
        return PrismBrep({{{0, 0}, {1, 0}, {1, 1}, {inner, 1}, {inner, 2}, {0, 2}}}, 0, 2);
    };
    // The steps of 0.1 are huge beside the rounding shifts of 3e-15, so a moved body is close to
    // exactly one of the five.
    const double inners[] = {0.2, 0.3, 0.4, 0.5, 0.6};
    std::vector<int32_t> made;
    for (double inner : inners) {
        int32_t index = 0;
        MakeAndPlace(prism(inner), kKindObject, nullptr, &index);
        made.push_back(index);
    }
    // Unless the five parts differ pairwise, the later checks could pass with one part answering
    // for several shapes.
    for (size_t a = 0; a < made.size(); ++a)
        for (size_t b = a + 1; b < made.size(); ++b)
            EXPECT_NE(made[a], made[b]);
    struct Case {
        const char* what;
        double shift;
        bool newImport;
    };
    const Case cases[] = {
        {"the same bodies", 0, false},
        {"moved by a rounding step", 3e-15, false},
        {"the same bodies, in the next import", 0, true},
        {"moved by a rounding step, in the next import", -3e-15, true},
    };
    // The library keeps its five parts through the cases, and only the index is dropped for a new
    // import. The inner loop tests k before lowering it, so the body sees 4 down to 0 and the
    // unsigned counter does not wrap inside it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.newImport)
            CXLibNameCollection::Delete();
        const int32_t parts = host().Library().Count();
        // Taken in the reverse order, so that each search meets the others' entries first.
        for (size_t k = made.size(); k-- > 0;) {
            int32_t index = 0;
            MakeAndPlace(prism(inners[k] + c.shift), kKindObject, nullptr, &index);
            EXPECT_EQ(index, made[k]) << inners[k];
        }
        EXPECT_EQ(host().Library().Count(), parts);
    }
}

TEST_F(BrepPartTest, IndexTakesOnlyGeneratedNames) {
    uint32_t hash = 0;
    // The hash is the eight hex digits between two letters H. Here 0000012A gives 0x12A, and the
    // text after the second H does not count.
    EXPECT_TRUE(CXLibNameCollection::HashOfName("IFC2XWAH0000012AH5f3e", &hash));
    EXPECT_EQ(hash, 0x12Au);
    // Small hex digits are read as well, and nothing has to follow the closing H.
    EXPECT_TRUE(CXLibNameCollection::HashOfName("IFC2XWAH0000abcdH", &hash));
    EXPECT_EQ(hash, 0xABCDu);
    // Three near misses: a G among the hex digits, a prefix in small letters, and a name that
    // lacks the closing H. Taking one of them would put a part into the index under a hash that
    // its name does not hold.
    EXPECT_FALSE(CXLibNameCollection::HashOfName("IFC2XWAH00G0012AH", &hash));
    EXPECT_FALSE(CXLibNameCollection::HashOfName("ifc2xWAH0000012AH", &hash));
    EXPECT_FALSE(CXLibNameCollection::HashOfName("IFC2XWAH0000012A", &hash));
}

TEST_F(BrepPartTest, DoorPartCutsItsWallHoleAndPasses) {
    geo::CXBrep brep = PrismBrep({{{0, 0}, {0.9, 0}, {0.9, 0.2}, {0, 0.2}}}, 0, 2.1);
    geo::PointList hole;
    // The outline has x along the door's width and y upwards, up to the height 2.1. Of its six
    // points one lies in the middle of the bottom edge and the last repeats the first, which
    // leaves the four corners that the script must name.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0.45, 0, 0}, Vec3{0.9, 0, 0}, Vec3{0.9, 2.1, 0}, Vec3{0, 2.1, 0}, Vec3{0, 0, 0}})
        hole.Push(p);
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemDoor);
    Vec3 size{};
    ASSERT_TRUE(MakeBrepLibPart(brep, table, kFirstRecord, kKindDoor, "IFCDOOR_ARBITRARY", "DO", &hole, nullptr, &size, nullptr,
                                nullptr, nullptr, nullptr));
    // A door's record keeps the library index in its window member, not in the object member that
    // objects and lamps use.
    int32_t index = table.GetHostElem(kFirstRecord)->window.libIndex;
    const host::LibPart* part = host().Library().Find(index);
    ASSERT_NE(part, nullptr);
    const std::string& script = part->Section(hostkit::MakeCode("3DSC"), 0)->bytes;
    EXPECT_NE(script.find("\nWALLHOLE 4, 1,"), std::string::npos) << script; // the collinear corner is gone
    // The pen of a door's frame comes from the host's door family, not from the part.
    host::script::Variables vars = host::script::VariablesOf(part->params, part->a, part->b);
    vars["YK_FRAME_PEN"] = host::script::Value{false, 1, {}};
    host::script::ScriptResult r = host::script::RunScript(host::script::Section::Body3D, script, vars);
    ASSERT_TRUE(r.ok) << r.error.text;
    // Finding the command in the text is not enough; the interpreter must also have carried it out
    // once.
    EXPECT_EQ(r.wallHoles, 1);
}

TEST_F(BrepPartTest, WireModelDrawsEachSegment) {
    geo::CXBrep wire;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{5, 5, 5}, Vec3{6, 5, 5}})
        wire.vertices.Push(p);
    // Entries from 0 up are vertex indices, and a negative one ends a run whatever its value. The
    // runs are 0-1-2, then 3 alone and 4 alone; if -3 did not end a run, a segment from 3 to 4
    // would be drawn as well.
    for (int32_t v : {0, 1, 2, -1, 3, -3, 4, -2})
        wire.loops.Push(v);
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    ASSERT_TRUE(MakeWireLibPart(wire, table, kFirstRecord, kKindObject, "IFCBUILDINGELEMENTPROXY", "PX", nullptr));
    int32_t index = table.GetHostElem(kFirstRecord)->object.libIndex;
    const host::LibPart* part = host().Library().Find(index);
    ASSERT_NE(part, nullptr);
    host::script::ScriptResult r = host::script::RunScript(
        host::script::Section::Body3D, part->Section(hostkit::MakeCode("3DSC"), 0)->bytes,
        host::script::VariablesOf(part->params, part->a, part->b));
    ASSERT_TRUE(r.ok) << r.error.text;
    EXPECT_EQ(r.lines.size(), 2u);   // two segments of the first polyline; single points draw nothing
    EXPECT_EQ(r.hotspots.size(), 2u);
    ExpectSectionsPass(index);
    // A wire model without vertices and loops gives no part and answers false.
    geo::CXBrep empty;
    EXPECT_FALSE(MakeWireLibPart(empty, table, kFirstRecord, kKindObject, "X", "PX", nullptr));
}

TEST_F(BrepPartTest, CreationSizesSubtypeAndSections) {
    // A and B end up in the part's own size fields and leave the parameter list, so of these three
    // only the depth remains there, under its name in capitals.
    LibPartDescriptor params;
    params.Add(CXParam("A", "width", "0.9", kParamLength, false, false));
    params.Add(CXParam("B", "height", "0.2", kParamLength, false, false));
    params.Add(CXParam("zzyzx", "depth", "2.1", kParamLength, false, false));
    ScriptChunkList script2D, script3D;
    script3D.Append("\nEXTRUDE 4, 0, 0, zzyzx, 63, 0,0,0, a,0,0, a,b,0, 0,b,0\n");
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    // The name holds a path upwards and a backslash. They become underscores, two for the leading
    // "../" and one for the backslash, so the name cannot lead into another folder and the file
    // lies directly in DEFAULT_IFC_LIB.
    ASSERT_EQ(Do_LibObjectFromCStr(table, kFirstRecord, kKindObject, "../Sizes\\Part", script2D, script3D, "IFCSTAIR", &params,
                                   nullptr, nullptr, false),
              0);
    const host::LibPart* part = host().Library().Find(table.GetHostElem(kFirstRecord)->object.libIndex);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name, "__Sizes_Part");
    EXPECT_TRUE(part->file.parent_path().filename() == "DEFAULT_IFC_LIB") << part->file;
    EXPECT_DOUBLE_EQ(part->a, 0.9);
    EXPECT_DOUBLE_EQ(part->b, 0.2);
    ASSERT_EQ(part->params.size(), 1u);
    EXPECT_EQ(part->params[0].Name(), "ZZYZX");
    EXPECT_DOUBLE_EQ(part->params[0].Number(), 2.1);
    EXPECT_EQ(part->parentUnId, LibPartSubtypeForKey("IFCSTAIR"));
    // A section that was not written is null rather than empty, which is what ExpectSectionsPass
    // relies on when it skips one.
    EXPECT_EQ(part->Section(hostkit::MakeCode("VLSC"), 0), nullptr);
    // The IFC section is looked up with -1, where the scripts are looked up with 0.
    ASSERT_NE(part->Section(hostkit::MakeCode("IFCS"), -1), nullptr);
    EXPECT_EQ(part->Section(hostkit::MakeCode("IFCS"), -1)->bytes, "IFCSTAIR");

    // The same fixed name again: the first part stays, the second gets a name of its own.
    ElemTable other(1);
    other.SetTypeId(kFirstRecord, kElemObject);
    ScriptChunkList different;
    different.Append("\nEXTRUDE 4, 0, 0, 1, 63, 0,0,0, 2,0,0, 2,2,0, 0,2,0\n");
    ASSERT_EQ(Do_LibObjectFromCStr(other, kFirstRecord, kKindObject, "../Sizes\\Part", script2D, different, nullptr, nullptr,
                                   nullptr, nullptr, false),
              0);
    const host::LibPart* second = host().Library().Find(other.GetHostElem(kFirstRecord)->object.libIndex);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->name, "__Sizes_Part");
    EXPECT_EQ(host().Library().Find(table.GetHostElem(kFirstRecord)->object.libIndex)->Section(hostkit::MakeCode("3DSC"), 0)->bytes,
              script3D.Text().GetText());

    ElemTable bad(1);
    bad.SetTypeId(kFirstRecord, kElemObject);
    // A zone stamp is a library part kind that cannot be made this way; it is answered with its
    // own error code.
    EXPECT_EQ(Do_LibObjectFromCStr(bad, kFirstRecord, hostkit::kLibZoneStamp, "Stamp", script2D, script3D, nullptr, nullptr, nullptr, nullptr, true),
              kErrIllegalKind);
}

TEST_F(BrepPartTest, NoLibraryFolderFailsWithALine) {
    // With this host function gone there is no folder to save into. The call has to end with its
    // own code and a report line, and leave the library as it was.
    addOn.EmptySlot(hostkit::kSlotGetSpecialLocation);
    ScriptChunkList script2D, script3D;
    script3D.Append("\nBLOCK 1, 1, 1\n");
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    int32_t count = host().Library().Count();
    EXPECT_EQ(Do_LibObjectFromCStr(table, kFirstRecord, kKindObject, "Part", script2D, script3D, nullptr, nullptr, nullptr,
                                   nullptr, true),
              kErrNoLibraryFolder);
    EXPECT_EQ(host().Library().Count(), count);
    EXPECT_NE(host().ReportText().find("err = no default IFC Library"), std::string::npos);
}

TEST_F(BrepPartTest, MappedItemMakesThePartOfItsSourceBrep) {
    geo::CXMappedItem item;
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    Vec3 size{};
    EXPECT_FALSE(MakeMappedItemLibPart(item, table, kFirstRecord, kKindObject, "IFCPROXY", "PX", nullptr, nullptr, &size, nullptr));
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->object.libIndex, 0); // no source brep: no part

    // The source brep does not exist until it is reset, so this must succeed before the next line
    // writes through the pointer. The same record is used again, which shows that the refused
    // attempt left it usable.
    ASSERT_NE(item.ResetSourceBrep(), nullptr);
    *item.sourceBrep = PrismBrep({{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}, 0, 0.5);
    ASSERT_TRUE(MakeMappedItemLibPart(item, table, kFirstRecord, kKindObject, "IFCPROXY", "PX", nullptr, nullptr, &size, nullptr));
    EXPECT_GT(table.GetHostElem(kFirstRecord)->object.libIndex, 0);
    EXPECT_NEAR(size.x, 2, 1e-12);
    EXPECT_NEAR(size.z, 0.5, 1e-12);
    table.ReleaseRecord(kFirstRecord);
}

namespace {

// The host's section writes, with an answer of our own for some of them (0: the host's answer).
struct SectionWrites {
    static inline hostkit::WriteLibPartSectionFn host = nullptr;
    static inline std::vector<hostkit::HostResult> answers;
    static inline size_t calls = 0;
    // Takes the answer at the position of the call. A 0 or a position past the end passes the
    // write on to the host; any other value is returned without the host having written anything.
    // With {0, kErrNotFinite}, the first write is real and the second is refused.
    static hostkit::HostResult Write(hostkit::AddOnToken token, const char* data, int32_t length) {
        const size_t k = calls++;
        return k < answers.size() && answers[k] != 0 ? answers[k] : host(token, data, length);
    }
};

} // namespace

// A part whose parameters or sections the host refuses answers the first refusal, as the host gave it (its codes
// are no flags: two of them or-ed make a third), and is not saved into the library half written; the host is
// left ready for the next part.
TEST_F(BrepPartTest, AFailedSectionAnswersTheFirstCodeAndSavesNoPart) {
    using hostkit::kErrBadParameter;
    using hostkit::kErrNotFinite;
    // Or-ing the two codes gives kErrNotFinite, so the first case, which expects kErrBadParameter,
    // tells a kept first code from a combined one. If the codes changed, that case would lose its
    // meaning, and this stops the build.
    static_assert((kErrBadParameter | kErrNotFinite) == kErrNotFinite);
    ScriptChunkList script2D, script3D;
    script2D.Append("\nHOTSPOT2 0, 0\n");
    script3D.Append("\nBLOCK 1, 1, 1\n");
    // The writes in order: the 2D script, the 3D script, the IFC section.
    const struct {
        const char* what;
        std::vector<hostkit::HostResult> answers;
        hostkit::HostResult expected;
    } cases[] = {
        {"every section refused, the first otherwise", {kErrBadParameter, kErrNotFinite, kErrNotFinite},
         kErrBadParameter},
        {"the 3D script refused", {0, kErrNotFinite, kErrBadParameter}, kErrNotFinite},
        {"the IFC section refused", {0, 0, kErrBadParameter}, kErrBadParameter},
    };
    hostkit::HostFunction& slot = g_hostFunctionTable.slot[hostkit::kSlotWriteLibPartSection];
    // The host's own function must be fetched before the slot is overwritten: Write passes calls
    // on to it, and it is put back at the end.
    SectionWrites::host = HostService<hostkit::WriteLibPartSectionFn>(hostkit::kSlotWriteLibPartSection);
    slot = reinterpret_cast<hostkit::HostFunction>(&SectionWrites::Write);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SectionWrites::answers = c.answers;
        // The answers are matched by call number, so the count has to start at 0 for each case.
        SectionWrites::calls = 0;
        const int32_t parts = host().Library().Count();
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, kElemObject);
        EXPECT_EQ(Do_LibObjectFromCStr(table, kFirstRecord, kKindObject, "Refused", script2D, script3D, "IFCPROXY",
                                       nullptr, nullptr, nullptr, true),
                  c.expected);
        EXPECT_EQ(host().Library().Count(), parts);
        EXPECT_EQ(table.GetHostElem(kFirstRecord)->object.libIndex, 0);
    }
    // The table is global, so the slot must be put back. The loop above uses only non-fatal
    // checks; a fatal one would leave the test before this line with the replaced function still
    // in place.
    slot = reinterpret_cast<hostkit::HostFunction>(SectionWrites::host);
    SectionWrites::answers.clear();
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    // The same name and scripts now succeed with the host's own function, which shows that the
    // refused attempts left no half-open part behind.
    ASSERT_EQ(Do_LibObjectFromCStr(table, kFirstRecord, kKindObject, "Refused", script2D, script3D, "IFCPROXY", nullptr,
                                   nullptr, nullptr, true),
              0);
    const host::LibPart* part = host().Library().Find(table.GetHostElem(kFirstRecord)->object.libIndex);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Section(hostkit::MakeCode("3DSC"), 0)->bytes, script3D.Text().GetText());
}
