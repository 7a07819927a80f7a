// Extruded parts of every profile kind, clipped by planes and polygons: placed as objects, the host's
// interpreter gives back the source's volume and box.
#include "libparts/CXLibNameCollection.h"
#include "libparts/ExtrudedInstance.h"
#include "libparts/ExtrudedLibPart.h"
#include "libparts/LibPartConstants.h"
#include "libparts/LibPartCreate.h"

#include "LibPartTestSupport.h"
#include "host/Model3D.h"
#include "host/Script.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace libparts;
using namespace libparts_test;

namespace {

// The area of a circle of 72 straight segments, as the host facets arcs.
double FacetedDisc(double r) { return 0.5 * 72 * std::sin(2 * M_PI / 72) * r * r; }

// Each point becomes a row with status 0, a plain corner. Outlines with arcs can't be built here
// and write their ProfileRow values out with the statuses 900 and 4000.
ProfileRows Rows(std::initializer_list<std::pair<double, double>> points) {
    ProfileRows rows;
    for (auto [x, y] : points)
        rows.push_back(ProfileRow{x, y, 0});
    return rows;
}

// Axis, reference direction and origin keep the defaults of ExtrudedShape. The expected boxes of
// the cases rely on these defaults running the extrusion up z from 0 to the depth, with the
// profile's x and y on the world's.
ExtrudedShape Column(int32_t kind, double depth) {
    ExtrudedShape s;
    s.profileKind = kind;
    s.depth = depth;
    return s;
}

// The volume and the box corners are those of the placed body in model coordinates, so they
// include the effect of origin, axis, profile position and cuts.
struct ExtrudedCase {
    const char* name;
    ExtrudedShape shape;
    double volume;
    host::Vertex3D min, max;
};

class ExtrudedPartTest : public RecordsTest {
protected:
    // The name collection is static and outlives a test, so it is dropped both before and after
    // each one. Otherwise names gathered by one test could decide whether the next one makes a
    // part or reuses one.
    ExtrudedPartTest() { CXLibNameCollection::Delete(); }
    ~ExtrudedPartTest() override { CXLibNameCollection::Delete(); }

    // Makes and places the part; answers its bodies and library index, and checks every section of it.
    std::vector<host::Body3D> MakeAndPlace(const ExtrudedShape& shape, int32_t* index, bool xform = false) {
        // The record has to be typed as an object before a maker runs, since the makers refuse
        // other element types, as the wall at the end of the file shows. The checks in this
        // function are EXPECT because a gtest ASSERT needs a function returning void. A failure
        // that leaves no bodies comes back as an empty vector, which callers that use the bodies
        // stop on.
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        if (xform)
            EXPECT_TRUE(MakeExtrudedLibPartXForm(shape, table, kFirstRecord, "IFCBEAM_STANDARD", "BE", nullptr)) << host().ReportText();
        else
            EXPECT_TRUE(MakeExtrudedLibPart(shape, table, kFirstRecord, "IFCBEAM_STANDARD", "BE", nullptr)) << host().ReportText();
        // The maker has left the part's library index in the host element. It is read here, before
        // the element is created, and is the key for looking the part up afterwards.
        hostkit::HostElemRecord* e = table.GetHostElem(kFirstRecord);
        *index = e->object.libIndex;
        EXPECT_EQ(table.CreateHostElem(kFirstRecord), 0);
        const host::LibPart* part = host().Library().Find(*index);
        if (!part)
            return {};
        // The scripts run with the part's own stored parameters and its a and b sizes, so a script
        // that uses a parameter the maker did not store shows up here.
        host::script::Variables vars = host::script::VariablesOf(part->params, part->a, part->b);
        const host::LibSection* s2 = part->Section(hostkit::MakeCode("2DSC"), 0);
        const host::LibSection* s3 = part->Section(hostkit::MakeCode("3DSC"), 0);
        const host::LibSection* vl = part->Section(hostkit::MakeCode("VLSC"), 0);
        EXPECT_TRUE(s2 && host::script::RunScript(host::script::Section::Drawing2D, s2->bytes, vars).ok);
        EXPECT_TRUE(vl && host::script::RunScript(host::script::Section::ValueList, vl->bytes, vars).ok);
        // A missing 3D section is run as empty text, so that there is no null to dereference. This
        // run serves only to check the script and to print its error and text. The bodies handed
        // back are taken from the project's model below, where the placement is applied as well.
        host::script::ScriptResult r = host::script::RunScript(host::script::Section::Body3D, s3 ? s3->bytes : "", vars);
        EXPECT_TRUE(r.ok) << r.error.text << "\n" << (s3 ? s3->bytes : "");
        // A test places many parts in one project, so the element just made is picked out by its
        // guid and not by its position in the model.
        const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
        for (const host::Element3D& el : host::BuildModel3D(project()))
            if (std::memcmp(&el.guid, &guid, sizeof guid) == 0)
                return el.bodies;
        return {};
    }
};

// The expected numbers are worked out by hand from the geometry and not with the code under test.
// Three tests run over this list. The two for the one-transform maker skip the cases with cut
// planes or other profile kinds, so a new case has to hold for each test that admits it.
std::vector<ExtrudedCase> Cases() {
    std::vector<ExtrudedCase> cases;
    {
        // A rectangle is centred on the local origin: 0.4 by 0.3 gives x from -0.2 to 0.2 and y
        // from -0.15 to 0.15, and the volume is 0.4 * 0.3 * 3 = 0.36.
        ExtrudedShape s = Column(kProfileRectangle, 3);
        s.width = 0.4;
        s.profileDepth = 0.3;
        cases.push_back({"rectangle column", s, 0.36, {-0.2, -0.15, 0}, {0.2, 0.15, 3}});
    }
    {
        ExtrudedShape s = Column(kProfileRectangle, 5);
        // The local z runs along the world's x and the local x along the world's z, which leaves
        // the local y on the world's negative y. From the origin (1, 2, 3), x runs from 1 to 1 +
        // 5, y is 2 +- 0.1 and z is 3 +- 0.2.
        s.axis = Vec3{1, 0, 0};
        s.refDirection = Vec3{0, 0, 1};
        s.origin = Vec3{1, 2, 3};
        s.width = 0.4;   // along the local x, which is up
        s.profileDepth = 0.2;
        cases.push_back({"horizontal beam", s, 0.4, {1, 1.9, 2.8}, {6, 2.1, 3.2}});
    }
    {
        ExtrudedShape s = Column(kProfileCircle, 2);
        s.diameter = 0.5;
        // The profile position moves the section within its own plane: the centre (1, 0.5) and the
        // radius 0.25 give 0.75 to 1.25 in x and 0.25 to 0.75 in y. The box is exact in spite of
        // the facets, as 72 segments put a corner at every quarter turn.
        s.profilePosition = Vec3{1, 0.5, 0};
        cases.push_back({"circle", s, FacetedDisc(0.25) * 2, {0.75, 0.25, 0}, {1.25, 0.75, 2}});
    }
    {
        ExtrudedShape s = Column(kProfileI, 4);
        s.width = 0.2;
        s.profileDepth = 0.4;
        s.webThickness = 0.01;
        s.flangeThickness = 0.015;
        s.filletRadius = 0.02;
        // The first maker writes an I shape as its outline; fillets are arcs of -90 degrees around their centres.
        double x1 = 0.1, x2 = 0.005, y1 = 0.2, y2 = 0.2 - 0.015, r = s.filletRadius, x3 = x2 + r, y3 = y2 - r;
        // An arc takes three steps: the point where it starts, a 900 row with the centre and a
        // 4000 row with the angle in its second field. The first fillet starts at (0.025, -0.185),
        // turns by -90 around (0.025, -0.165) and ends at (0.005, -0.165) on the web, from where
        // the outline goes on to (x2, y3).
        s.outer = {{-x1, -y1, 0}, {x1, -y1, 0}, {x1, -y2, 0}, {x3, -y2, 0}, {x3, -y3, 900}, {0, -90, 4000},
                   {x2, y3, 0},   {x3, y3, 900}, {0, -90, 4000}, {x1, y2, 0}, {x1, y1, 0}, {-x1, y1, 0},
                   {-x1, y2, 0},  {-x3, y2, 0},  {-x3, y3, 900}, {0, -90, 4000}, {-x2, -y3, 0},
                   {-x3, -y3, 900}, {0, -90, 4000}, {-x1, -y2, 0}};
        // A fillet fills the square of side r in the corner less a quarter disc. The quarter disc
        // is made of 18 triangles of 5 degrees, to match the host's facets; the exact quarter
        // circle would miss the 1e-6 tolerance.
        double fillet = r * r - 18 * 0.5 * r * r * std::sin(5 * M_PI / 180);
        double area = 2 * 0.2 * 0.015 + 0.01 * (0.4 - 2 * 0.015) + 4 * fillet;
        cases.push_back({"I shape", s, area * 4, {-0.1, -0.2, 0}, {0.1, 0.2, 4}});
    }
    {
        ExtrudedShape s = Column(kProfileL, 1.5);
        // The area is the 3 by 1 foot plus the 1 by 1 upright, which makes 4.
        s.outer = Rows({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}});
        cases.push_back({"L shape as arbitrary", s, 4 * 1.5, {0, 0, 0}, {3, 2, 1.5}});
    }
    {
        ExtrudedShape s = Column(kProfileHollowRectangle, 0.5);
        s.outer = Rows({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        // The hole runs clockwise while the outline runs anticlockwise. The area is 16 - 1 = 15.
        s.holes.push_back(Rows({{1, 1}, {1, 2}, {2, 2}, {2, 1}}));
        cases.push_back({"hollow rectangle", s, 15 * 0.5, {0, 0, 0}, {4, 4, 0.5}});
    }
    {
        ExtrudedShape s = Column(kProfileHollowCircle, 1);
        // A whole circle is one start point, its centre and a turn of 360 degrees. The hole turns
        // by -360, against the outline.
        s.outer = {ProfileRow{1, 0, 0}, ProfileRow{0, 0, 900}, ProfileRow{0, 360, 4000}};
        s.holes.push_back({ProfileRow{0.5, 0, 0}, ProfileRow{0, 0, 900}, ProfileRow{0, -360, 4000}});
        cases.push_back({"hollow circle", s, FacetedDisc(1) - FacetedDisc(0.5), {-1, -1, 0}, {1, 1, 1}});
    }
    {
        ExtrudedShape s = Column(kProfileComposite, 2);
        s.subProfiles.push_back(Rows({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        // The two rectangles do not touch: x from 1 to 3 stays empty. The box spans the gap, but
        // the volume counts only (1 + 2) * 2 = 6.
        s.subProfiles.push_back(Rows({{3, 0}, {5, 0}, {5, 1}, {3, 1}}));
        cases.push_back({"composite", s, 6, {0, 0, 0}, {5, 1, 2}});
    }
    {
        ExtrudedShape s = Column(kProfileRectangle, 3);
        s.width = s.profileDepth = 1;
        // The part of the body below the plane is kept: of the height of 3, the plane at distance
        // 2 along z leaves 2.
        s.cutPlanes.push_back(ExtrusionCutPlane{Vec3{0, 0, 1}, 2});
        cases.push_back({"clipped flat", s, 2, {-0.5, -0.5, 0}, {0.5, 0.5, 2}});
    }
    {
        // A rectangle section has no rows for holes: the hole along the extrusion is cut through it.
        ExtrudedShape s = Column(kProfileRectangle, 2);
        s.width = s.profileDepth = 1;
        s.cutPolygons.push_back(
            ExtrusionCutPolygon{Rows({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}}), Vec3{0, 0, 1}});
        cases.push_back({"rectangle with a hole along", s, (1 - 0.16) * 2, {-0.5, -0.5, 0}, {0.5, 0.5, 2}});
    }
    {
        ExtrudedShape s = Column(kProfileCircle, 1);
        // The square's corners lie about 0.707 from the centre, well inside the radius of 1, so
        // the whole unit square comes off the disc's area.
        s.diameter = 2;
        s.cutPolygons.push_back(
            ExtrusionCutPolygon{Rows({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}), Vec3{0, 0, 1}});
        cases.push_back({"circle with a hole along", s, FacetedDisc(1) - 1, {-1, -1, 0}, {1, 1, 1}});
    }
    {
        ExtrudedShape s = Column(kProfileRectangle, 3);
        s.width = s.profileDepth = 1;
        // Normal and distance are both divided by the square root of 2, so the kept side is x + z
        // <= 2.5. The top slopes from z = 3 at x = -0.5 to z = 2 at x = 0.5, a mean height of 2.5
        // on a unit section, and the box still reaches 3 along one edge.
        s.cutPlanes.push_back(ExtrusionCutPlane{Vec3{1, 0, 1} * (1 / std::sqrt(2.0)), 2.5 / std::sqrt(2.0)});
        cases.push_back({"clipped slanted", s, 2.5, {-0.5, -0.5, 0}, {0.5, 0.5, 3}});
    }
    {
        ExtrudedShape s = Column(kProfileArbitrary, 2);
        s.outer = Rows({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        s.cutPolygons.push_back(ExtrusionCutPolygon{Rows({{1, 1}, {2, 1}, {2, 2}, {1, 2}}), Vec3{0, 0, 1}});
        cases.push_back({"cut polygon along the extrusion", s, 30, {0, 0, 0}, {4, 4, 2}});
    }
    {
        ExtrudedShape s = Column(kProfileArbitrary, 3);
        s.outer = Rows({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
        // The polygon lies in the plane z = 0 and is swept along the slanted direction, so it
        // takes away the points with z - x between 1 and 2. That is z from 0.5 to 1.5 at x = -0.5
        // and from 1.5 to 2.5 at x = 0.5, a height of 1 everywhere. Of the volume of 3, 2 is left
        // in two pieces, and the box does not change.
        s.cutPolygons.push_back(
            ExtrusionCutPolygon{Rows({{-2, -1}, {-1, -1}, {-1, 1}, {-2, 1}}), Vec3{1, 0, 1} * (1 / std::sqrt(2.0))});
        cases.push_back({"slanted cut polygon", s, 2, {-0.5, -0.5, 0}, {0.5, 0.5, 3}});
    }
    return cases;
}

} // namespace

TEST_F(ExtrudedPartTest, EveryProfileKindGivesBackVolumeAndBox) {
    for (const ExtrudedCase& c : Cases()) {
        int32_t index = 0;
        std::vector<host::Body3D> bodies = MakeAndPlace(c.shape, &index);
        ASSERT_FALSE(bodies.empty()) << c.name;
        // The tolerance is relative to the expected volume, so that thin sections are held as
        // strictly as large ones.
        EXPECT_NEAR(TotalVolume(bodies), c.volume, 1e-6 * c.volume) << c.name;
        host::Vertex3D lo, hi;
        ASSERT_TRUE(host::script::BodiesBox(bodies, lo, hi)) << c.name;
        // The box is compared against its longest edge and not against each coordinate, since
        // several expected coordinates are 0 and would leave no tolerance at all.
        double scale = std::max({c.max.x - c.min.x, c.max.y - c.min.y, c.max.z - c.min.z});
        // The first pair is spelled out because the type of the list is deduced from it; the bare
        // braces after it could not be deduced by themselves.
        for (auto [got, want] : {std::pair{lo.x, c.min.x}, {lo.y, c.min.y}, {lo.z, c.min.z}, {hi.x, c.max.x},
                                 {hi.y, c.max.y}, {hi.z, c.max.z}})
            EXPECT_NEAR(got, want, 1e-6 * scale) << c.name;
    }
}

TEST_F(ExtrudedPartTest, OneTransformPartsGiveBackTheSameBodies) {
    int32_t written = 0;
    for (const ExtrudedCase& c : Cases()) {
        int kind = c.shape.profileKind;
        if (!c.shape.cutPlanes.empty() ||
            (kind != kProfileRectangle && kind != kProfileCircle && kind != kProfileI && kind != kProfileArbitrary))
            continue; // the one-transform part carries no cut planes and only these sections
        int32_t index = 0;
        std::vector<host::Body3D> bodies = MakeAndPlace(c.shape, &index, true);
        ASSERT_FALSE(bodies.empty()) << c.name;
        ++written;
        EXPECT_NEAR(TotalVolume(bodies), c.volume, 1e-6 * c.volume) << c.name;
        host::Vertex3D lo, hi;
        ASSERT_TRUE(host::script::BodiesBox(bodies, lo, hi)) << c.name;
        double scale = std::max({c.max.x - c.min.x, c.max.y - c.min.y, c.max.z - c.min.z});
        for (auto [got, want] : {std::pair{lo.x, c.min.x}, {lo.y, c.min.y}, {lo.z, c.min.z}, {hi.x, c.max.x},
                                 {hi.y, c.max.y}, {hi.z, c.max.z}})
            EXPECT_NEAR(got, want, 1e-6 * scale) << c.name;
        // Equal bodies do not show which maker wrote the part, so the script text is checked too:
        // the transform must be there, and the cut plane marker and the closing DEL TOP of the
        // other maker must not.
        const host::LibPart* part = host().Library().Find(index);
        ASSERT_NE(part, nullptr);
        const host::LibSection* body = part->Section(hostkit::MakeCode("3DSC"), 0);
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body->bytes.find("\nXFORM\tT11, T12, T13, T14,"), std::string::npos) << c.name;
        EXPECT_EQ(body->bytes.find("!CUTPLANES"), std::string::npos) << c.name;
        EXPECT_EQ(body->bytes.find("DEL TOP"), std::string::npos) << c.name;
    }
    // Eight of the cases pass the filter at present. The bound keeps the test from succeeding with
    // nothing checked should the list or the filter change.
    EXPECT_GE(written, 3);

    // An L shape is refused by the one-transform maker, with the profile named in the report. The
    // same record then goes to the other maker, so a refusal must leave the record fit for use.
    ExtrudedShape angle = Column(kProfileL, 2);
    angle.outer = Rows({{0, 0}, {0.1, 0}, {0.1, 0.01}, {0.01, 0.01}, {0.01, 0.1}, {0, 0.1}});
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemObject);
    EXPECT_FALSE(MakeExtrudedLibPartXForm(angle, table, kFirstRecord, "IFCBEAM_STANDARD", "BE", nullptr));
    EXPECT_NE(host().ReportText().find("Unhandled profile: LShape_Profile"), std::string::npos);
    EXPECT_TRUE(MakeExtrudedLibPart(angle, table, kFirstRecord, "IFCBEAM_STANDARD", "BE", nullptr)); // written as arbitrary
}

TEST_F(ExtrudedPartTest, GeneratedPartsReadBackIntoTheSameBodies) {
    // Each part read back from its element (parameters and script sections) makes a part of the same body.
    for (const ExtrudedCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        ASSERT_TRUE(MakeExtrudedLibPart(c.shape, table, kFirstRecord, "IFCBEAM_STANDARD", "BE", nullptr));
        ExtrudedShape back;
        if (c.shape.profileKind == kProfileHollowCircle) {
            // Written as rows, a whole circle is a loop of one point and its arc: too short to be read as an
            // outline, so the part is not taken for an extrusion.
            EXPECT_FALSE(ExtrudedFromLibPart(table, kFirstRecord, back));
            // The part made in this test is never placed from this table, so its record is
            // released by hand on both ways out of the loop body.
            table.ReleaseRecord(kFirstRecord);
            continue;
        }
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
        // The kind is not compared here, because an L shape, for one, is written as an arbitrary
        // profile and need not come back as the kind it started from.
        EXPECT_EQ(back.cutPlanes.size(), c.shape.cutPlanes.size());
        EXPECT_NEAR(back.depth, c.shape.depth, 1e-9);
        // Placed with the parameters read back (a part with the same scripts may be reused for it).
        int32_t index = 0;
        // The shape read back goes through the same maker with a table of its own, so what reading
        // loses or changes shows up as a wrong volume or box.
        const std::vector<host::Body3D> bodies = MakeAndPlace(back, &index);
        ASSERT_FALSE(bodies.empty());
        EXPECT_NEAR(TotalVolume(bodies), c.volume, 1e-6 * c.volume);
        host::Vertex3D lo, hi;
        ASSERT_TRUE(host::script::BodiesBox(bodies, lo, hi));
        const double scale = std::max({c.max.x - c.min.x, c.max.y - c.min.y, c.max.z - c.min.z});
        for (auto [got, want] : {std::pair{lo.x, c.min.x}, {lo.y, c.min.y}, {lo.z, c.min.z}, {hi.x, c.max.x},
                                 {hi.y, c.max.y}, {hi.z, c.max.z}})
            EXPECT_NEAR(got, want, 1e-6 * scale);
        table.ReleaseRecord(kFirstRecord);
    }
}

// The function works on text alone and needs no host, hence a plain TEST without the fixture.
TEST(ExtrudedPartSections, TheIfcSectionNamesTheProfile) {
    // The first line may be any text, the second has to be SHAPE_EXTRUDED and the third a whole
    // profile word: PROFILE_RECT and PROFILE_ARBITRARYX are refused although one is the start of a
    // known word and the other only begins with one. Line ends with a carriage return and a
    // newline at the end are accepted.
    const std::pair<const char*, int32_t> cases[] = {
        {"IFCBEAM_STANDARD\nSHAPE_EXTRUDED\nPROFILE_RECTANGLE", kProfileRectangle},
        {"IFCSLAB\nSHAPE_EXTRUDED\nPROFILE_COMPOSITE\n", kProfileComposite},
        {"IFCCOLUMN\r\nSHAPE_EXTRUDED\nPROFILE_CIRCLE\r\n", kProfileCircle},
        {"X\nSHAPE_EXTRUDED\nPROFILE_ARBITRARY", kProfileArbitrary},
        {"X\nSHAPE_EXTRUDED\nPROFILE_ARBITRARYX", kProfileNone},
        {"X\nSHAPE_EXTRUDED\nPROFILE_RECT", kProfileNone},
        {"X\nSHAPE_EXTRUDED", kProfileNone},
        {"SHAPE_EXTRUDED\nPROFILE_CIRCLE", kProfileNone}, // no document name before it
        {"X\nSHAPE_BREP\nPROFILE_CIRCLE", kProfileNone},
        {"", kProfileNone},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(ProfileKindOfIfcSection(text), kind) << text;
    // A part without the section gives a null pointer, which has to answer the same as empty text.
    EXPECT_EQ(ProfileKindOfIfcSection(nullptr), kProfileNone);
}

TEST_F(ExtrudedPartTest, AMirroredCompositePartStaysComposite) {
    ExtrudedShape s = Column(kProfileComposite, 2);
    s.subProfiles.push_back(Rows({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    s.subProfiles.push_back(Rows({{3, 0}, {5, 0}, {5, 1}, {3, 1}}));
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemObject);
    ASSERT_TRUE(MakeExtrudedLibPart(s, table, kFirstRecord, "IFCSLAB", "SL", nullptr));
    // The mirror flag is set on the element after the part is made, so the scripts still describe
    // the unmirrored shape and it is the reader that has to apply the flag.
    table.GetHostElem(kFirstRecord)->object.mirror = 1;
    ExtrudedShape back;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
    EXPECT_EQ(back.profileKind, kProfileComposite);
    ASSERT_EQ(back.subProfiles.size(), 2u);
    // Starting both from 0 hides nothing, as the profile touches x = 0. The source spans 0 to 5
    // and mirrored it spans -5 to 0; a reader that ignored the flag would give 0 and 5 and fail
    // both checks.
    double lo = 0, hi = 0;
    for (const ProfileRows& part : back.subProfiles)
        for (const ProfileRow& r : part) {
            lo = std::min(lo, r.x);
            hi = std::max(hi, r.x);
        }
    EXPECT_NEAR(lo, -5, 1e-9); // the parts lie on the other side of the mirror plane
    EXPECT_NEAR(hi, 0, 1e-9);
    table.ReleaseRecord(kFirstRecord);
}

TEST_F(ExtrudedPartTest, OneTransformPartsReadBackIntoTheSameBodies) {
    int32_t read = 0;
    for (const ExtrudedCase& c : Cases()) {
        const int32_t kind = c.shape.profileKind;
        if (!c.shape.cutPlanes.empty() ||
            (kind != kProfileRectangle && kind != kProfileCircle && kind != kProfileI && kind != kProfileArbitrary))
            continue; // what the one-transform part carries
        SCOPED_TRACE(c.name);
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        ASSERT_TRUE(MakeExtrudedLibPartXForm(c.shape, table, kFirstRecord, "IFCBEAM_STANDARD", "BE", nullptr));
        ExtrudedShape back;
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
        EXPECT_EQ(back.profileKind, kind);
        ++read;
        // Made again as a part with the usual local systems, the shape read back gives the source's body.
        int32_t index = 0;
        // The third argument is left at false, so the shape goes through the other maker. The two
        // makers and the reader must agree on the same geometry for the numbers below to hold.
        const std::vector<host::Body3D> bodies = MakeAndPlace(back, &index);
        ASSERT_FALSE(bodies.empty());
        EXPECT_NEAR(TotalVolume(bodies), c.volume, 1e-6 * c.volume);
        host::Vertex3D lo, hi;
        ASSERT_TRUE(host::script::BodiesBox(bodies, lo, hi));
        const double scale = std::max({c.max.x - c.min.x, c.max.y - c.min.y, c.max.z - c.min.z});
        for (auto [got, want] : {std::pair{lo.x, c.min.x}, {lo.y, c.min.y}, {lo.z, c.min.z}, {hi.x, c.max.x},
                                 {hi.y, c.max.y}, {hi.z, c.max.z}})
            EXPECT_NEAR(got, want, 1e-6 * scale);
        table.ReleaseRecord(kFirstRecord);
    }
    EXPECT_GE(read, 4);
}

TEST_F(ExtrudedPartTest, OnlyPartsMadeForExtrusionsReadBack) {
    // Parts whose IFC section or script is not one of an extrusion's.
    struct Case {
        const char* what;
        // Null stands for a part made without an IFC section, as in the last case.
        const char* ifcSection;
        const char* script;
    } cases[] = {
        {"a brep part", "IFCPROXY\nSHAPE_BREP",
         "\nEXTRUDE 4, 0, 0, 1, 63, 0,0,0, 1,0,0, 1,1,0, 0,1,0\n"},
        {"no profile word", "IFCPROXY\nSHAPE_EXTRUDED",
         "\n!PROFILE SHAPE\nEXTRUDE 4, exx, exy, exz, 1+2+4+16+32,\n0, 0, 0,\n1, 0, 0,\n1, 1, 0,\n0, 1, 0\n"},
        {"a transform without profile section", nullptr, "\nXFORM\tT11, T12, T13, T14,\n\t\tT21, T22, T23, T24,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibPartDescriptor params;
        // The parameter for the extrusion's length is present in each case, so its absence can't
        // be what makes the reader refuse the part.
        params.Add(CXParam("exz", "Extrusion Z", "1", kParamLength, false, false));
        ScriptChunkList script2D, script3D;
        script3D.Append(c.script);
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        // This call reports success with 0, unlike the makers, which return true.
        ASSERT_EQ(Do_LibObjectFromCStr(table, kFirstRecord, kKindObject, "Part", script2D, script3D, "IFCPROXY", &params, nullptr,
                                       c.ifcSection, true),
                  0);
        ExtrudedShape back;
        EXPECT_FALSE(ExtrudedFromLibPart(table, kFirstRecord, back));
        table.ReleaseRecord(kFirstRecord);
    }
}

TEST_F(ExtrudedPartTest, SectionsOfTheScript) {
    ExtrudedShape plain = Column(kProfileRectangle, 3);
    plain.width = plain.profileDepth = 1;
    ScriptChunkList s2, s3;
    LibPartDescriptor params;
    CXString valueList, ifcSection;
    // The scripts are written without an element or a library part, so the text itself can be
    // compared.
    ASSERT_TRUE(WriteExtrudedScripts(plain, "IFCCOLUMN_STANDARD", s2, s3, params, valueList, ifcSection, nullptr));
    std::string text = s3.Text().GetText();
    // A shape without cuts must leave out the cut blocks and also CUTEND, which would otherwise
    // close a cut that was never opened.
    EXPECT_EQ(text.find("!CUTPLANES"), std::string::npos);
    EXPECT_EQ(text.find("!CUTPOLYGONS"), std::string::npos);
    EXPECT_EQ(text.find("CUTEND"), std::string::npos);
    EXPECT_NE(text.find("\n\nDEL 2\n\nDEL TOP"), std::string::npos);
    // The three lines are in the form that ProfileKindOfIfcSection reads, with the document name
    // first.
    EXPECT_STREQ(ifcSection.GetText(), "IFCCOLUMN_STANDARD\nSHAPE_EXTRUDED\nPROFILE_RECTANGLE");

    // A vertical local x axis takes the quarter-turn branch and no turn about z.
    ExtrudedShape upright = plain;
    upright.axis = Vec3{1, 0, 0};
    upright.refDirection = Vec3{0, 0, 1};
    ScriptChunkList t2, t3;
    LibPartDescriptor p2;
    ASSERT_TRUE(WriteExtrudedScripts(upright, "X", t2, t3, p2, valueList, ifcSection, nullptr));
    for (int32_t k = 0; k < p2.GetCount(); ++k) {
        if (std::string(p2.At(k).name.GetText()) == "exrz") {
            EXPECT_STREQ(p2.At(k).value.GetText(), "0.000000");
        }
        if (std::string(p2.At(k).name.GetText()) == "exry") {
            // A turn of -90 degrees about y carries the x axis (1, 0, 0) to (0, 0, 1), the wanted
            // reference direction. The tolerance of 1e-6 leaves room for a value rounded to six
            // decimals.
            EXPECT_NEAR(std::atof(p2.At(k).value.GetText()), -M_PI / 2, 1e-6);
        }
    }

    // Polygon-cut rows carry status + 15, arc rows a 0 in place of x.
    ExtrudedShape cut = Column(kProfileArbitrary, 3);
    cut.outer = Rows({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
    // The arc starts at (0, 0) and turns by 90 degrees around (1, 0). The direction is
    // deliberately usable without unit length here: only the written text is looked at.
    cut.cutPolygons.push_back(ExtrusionCutPolygon{{ProfileRow{0, 0, 0}, ProfileRow{1, 0, 900}, ProfileRow{0, 90, 4000}},
                                                  Vec3{1, 0, 1}});
    ScriptChunkList u2, u3;
    LibPartDescriptor p3;
    ASSERT_TRUE(WriteExtrudedScripts(cut, "X", u2, u3, p3, valueList, ifcSection, nullptr));
    text = u3.Text().GetText();
    // The 3 is the number of rows. The statuses 0 and 900 become 15 and 915, while the arc row
    // keeps 4000 and has a bare 0 in front of its angle.
    EXPECT_NE(text.find("CUTPOLYA 3, 1, 0,\n0.000000000000000, 0.000000000000000, 15,"), std::string::npos) << text;
    EXPECT_NE(text.find(", 915,\n0, 90.000000000000000, 4000"), std::string::npos) << text;
    EXPECT_NE(text.find("\nCUTEND\n\nDEL TOP"), std::string::npos);

    // A kind the writer doesn't know makes it return false and name the profile in the report.
    ExtrudedShape unhandled = Column(kProfileTSInt, 1);
    EXPECT_FALSE(WriteExtrudedScripts(unhandled, "X", u2, u3, p3, valueList, ifcSection, nullptr));
    EXPECT_NE(host().ReportText().find("Unhandled profile: TSIntShape_Profile"), std::string::npos);
}

// Polygons cut across the extrusion are closed after the profile, one CUTEND each, by both makers.
TEST_F(ExtrudedPartTest, EveryPolygonCutAcrossTheExtrusionIsClosedOnce) {
    ExtrudedShape shape = Column(kProfileArbitrary, 3);
    shape.outer = Rows({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
    const Vec3 slanted = Vec3{1, 0, 1} * (1 / std::sqrt(2.0));
    shape.cutPolygons.push_back(ExtrusionCutPolygon{Rows({{-2, -1}, {-1, -1}, {-1, 1}, {-2, 1}}), slanted});
    // This polygon lies at y from 2 to 3 and its direction has no y part, so it never meets the
    // section, which ends at y = 0.5. It still opens a cut in the script and has to be closed like
    // the first one.
    shape.cutPolygons.push_back(ExtrusionCutPolygon{Rows({{-2, 2}, {-1, 2}, {-1, 3}, {-2, 3}}), slanted});
    struct Case {
        const char* maker;
        bool xform;
        // The blank line before the first CUTEND is part of the text compared, so a third CUTEND
        // would fail the check as well. The one-transform script ends right after the cuts,
        // without DEL TOP.
        std::string end; // how the 3D script ends
    };
    for (const Case& c : {Case{"local systems", false, "\n\nCUTEND\nCUTEND\n\nDEL TOP"},
                          Case{"one transform", true, "\n\nCUTEND\nCUTEND"}}) {
        SCOPED_TRACE(c.maker);
        ScriptChunkList s2, s3;
        LibPartDescriptor params;
        CXString valueList, ifcSection;
        // The one-transform writer has no IFC section among its outputs, so ifcSection stays empty
        // in that case.
        ASSERT_TRUE(c.xform ? WriteExtrudedScriptsXForm(shape, "X", s2, s3, params, valueList, nullptr)
                            : WriteExtrudedScripts(shape, "X", s2, s3, params, valueList, ifcSection, nullptr));
        const std::string text = s3.Text().GetText();
        size_t cuts = 0;
        for (size_t at = text.find("CUTPOLYA"); at != std::string::npos; at = text.find("CUTPOLYA", at + 1))
            ++cuts;
        EXPECT_EQ(cuts, 2u);
        // The sizes are unsigned: with a text shorter than the ending, the subtraction below would
        // wrap around and substr would throw.
        ASSERT_GE(text.size(), c.end.size());
        EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end) << text;
    }
}

TEST_F(ExtrudedPartTest, ReuseAcrossImportsAndNoKindNoPart) {
    ExtrudedShape s = Column(kProfileRectangle, 3);
    s.width = 0.4;
    s.profileDepth = 0.3;
    int32_t first = 0, second = 0;
    MakeAndPlace(s, &first);
    int32_t count = host().Library().Count();
    // With the collection dropped, as at the start of a new import, the second making can't draw
    // on names gathered by the first. It has to find the equal part in the library, give back the
    // same index and add nothing.
    CXLibNameCollection::Delete();
    MakeAndPlace(s, &second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(host().Library().Count(), count);

    // A wall can't carry a library part. Besides the false result, the unchanged count shows that
    // the refused call leaves no stray part in the library.
    ElemTable wall(1);
    wall.SetTypeId(kFirstRecord, hostkit::kElemWall);
    EXPECT_FALSE(MakeExtrudedLibPart(s, wall, kFirstRecord, "IFCWALL_STANDARD", "WA", nullptr));
    EXPECT_EQ(host().Library().Count(), count);
}
