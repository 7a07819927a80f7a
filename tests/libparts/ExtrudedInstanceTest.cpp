// The fixed extruded parts: instance parameters written from an extrusion read back into the same
// extrusion, their limits, and the example library's parts placed through the host's interpreter.
#include "libparts/ExtrudedInstance.h"
#include "libparts/LibPartConstants.h"
#include "libparts/SteelSections.h"

#include "LibPartTestSupport.h"
#include "host/Model3D.h"
#include "host/Library.h"
#include "host/Script.h"
#include "hostlayer/HostLayer.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace libparts;
using namespace libparts_test;

namespace {

// Writes extrusions into the parameters and scripts of library parts, reads them back and compares
// the two, and places parts in the host to compare the bodies it builds. The usual path fills an
// ExtrudedShape, lets GetExtrudedLibPart write it into a record of an ElemTable and reads that
// record with ExtrudedFromLibPart; CreateHostElem then places it, and BuildModel3D gives the body,
// found by its guid. Parts are found by name in the example library, so the fixture loads it
// before a test body runs. Areas and corners are worked out by helpers here, apart from the code
// under test.
class ExtrudedInstanceTest : public RecordsTest {
protected:
    ExtrudedInstanceTest() {
        std::string error;
        EXPECT_TRUE(host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    }

    // Compares each component within an absolute 1e-9. Failures are reported at these lines and
    // not at the caller's, so the label has to tell which vector was wrong.
    void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-9) << what;
        EXPECT_NEAR(a.y, b.y, 1e-9) << what;
        EXPECT_NEAR(a.z, b.z, 1e-9) << what;
    }
};

// A rectangle given by its sizes and no outline rows, so the four rows read back later must come
// from 0.4 and 0.2. The reference direction is at right angles to the axis, as the read-back is
// compared with it unchanged.
ExtrudedShape Beam() {
    ExtrudedShape s;
    s.profileKind = kProfileRectangle;
    s.width = 0.4;
    s.profileDepth = 0.2;
    s.depth = 5;
    s.axis = Vec3{1, 0, 0};
    s.refDirection = Vec3{0, 0, 1};
    s.origin = Vec3{1, 2, 3};
    return s;
}

} // namespace

TEST_F(ExtrudedInstanceTest, ParametersReadBackIntoTheSameExtrusion) {
    ExtrudedShape beam = Beam();
    beam.cutPlanes.push_back(ExtrusionCutPlane{Vec3{1, 0, 0}, 4});
    // The normal has length 1 (0.36 + 0.64), because the one read back is compared with it
    // component by component.
    beam.cutPlanes.push_back(ExtrusionCutPlane{Vec3{0, 0.6, 0.8}, 3.1});
    ElemTable table(1);
    ASSERT_TRUE(GetExtrudedLibPart(beam, table, kFirstRecord, "Ifc2x2_BeamExtruded"));
    ExtrudedShape back;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
    EXPECT_EQ(back.profileKind, kProfileRectangle);
    EXPECT_DOUBLE_EQ(back.width, 0.4);
    EXPECT_DOUBLE_EQ(back.profileDepth, 0.2);
    EXPECT_NEAR(back.depth, 5, 1e-12);
    ExpectNear(back.origin, beam.origin, "origin");
    ExpectNear(back.axis, Vec3{1, 0, 0}, "axis");
    ExpectNear(back.refDirection, Vec3{0, 0, 1}, "reference direction");
    ASSERT_EQ(back.outer.size(), 4u);
    ASSERT_EQ(back.cutPlanes.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        ExpectNear(back.cutPlanes[k].normal, beam.cutPlanes[k].normal, "cut normal");
        EXPECT_NEAR(back.cutPlanes[k].distance, beam.cutPlanes[k].distance, 1e-9);
    }

    ExtrudedShape plate;
    plate.profileKind = kProfileArbitrary;
    plate.depth = 0.3;
    plate.outer = {ProfileRow{0, 0, 0}, ProfileRow{4, 0, 0}, ProfileRow{4, 4, 0}, ProfileRow{0, 4, 0}};
    plate.cutPolygons.push_back(ExtrusionCutPolygon{{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, Vec3{0, 0, 1}});
    ElemTable plateTable(1);
    ASSERT_TRUE(GetExtrudedLibPart(plate, plateTable, kFirstRecord, "Ifc2x2_PlateExtruded"));
    // back still holds the beam's data. Were rows appended to it, the outline would count 8 rows
    // and not 4, so these checks also show that the reader starts afresh.
    ASSERT_TRUE(ExtrudedFromLibPart(plateTable, kFirstRecord, back));
    EXPECT_EQ(back.profileKind, kProfileArbitrary);
    EXPECT_EQ(back.outer.size(), 4u);
    ASSERT_EQ(back.holes.size(), 1u); // the cut polygon along the extrusion is a hole
    EXPECT_EQ(back.holes[0].size(), 3u);
}

TEST_F(ExtrudedInstanceTest, TheElementsOwnCutPlanesAndSolidOperationsTrimTheExtrusion) {
    // The part's cut plane turns with the mirror; the element's own one (normal into the removed part, in the
    // placement's system) stays as the host keeps it.
    ExtrudedShape beam = Beam();
    beam.cutPlanes.push_back(ExtrusionCutPlane{Vec3{1, 0, 0}, 4});
    ElemTable table(1);
    ASSERT_TRUE(GetExtrudedLibPart(beam, table, kFirstRecord, "Ifc2x2_BeamExtruded"));
    ASSERT_TRUE(table.AllocMemoItems(kFirstRecord, 1));
    // The checks below show the layout: the first three numbers come back as the normal, the
    // fourth as the distance. The element's cut follows the part's own in the list, so this one is
    // cutPlanes[1].
    const double own[8] = {0.6, 0, 0.8, 2.5, 0, 0, 0, 0};
    ASSERT_TRUE(table.SetMemoItem(kFirstRecord, 0, own));
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "plain");
        // Nothing but this flag changes between the two readings: no parameter is written again,
        // so the turned normal must come from the reader.
        table.GetHostElem(kFirstRecord)->object.mirror = mirror ? 1 : 0;
        ExtrudedShape back;
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
        ASSERT_EQ(back.cutPlanes.size(), 2u);
        ExpectNear(back.cutPlanes[0].normal, Vec3{mirror ? -1.0 : 1.0, 0, 0}, "the part's cut");
        ExpectNear(back.cutPlanes[1].normal, Vec3{0.6, 0, 0.8}, "the element's own cut");
        EXPECT_NEAR(back.cutPlanes[1].distance, 2.5, 1e-12);
    }

    // A solid element operation on the element: its body is not the part's extrusion.
    table.GetHostElem(kFirstRecord)->object.mirror = 0;
    // The link joins two placed elements by their guids, so the element is created first and its
    // guid read afterwards.
    ASSERT_EQ(table.CreateHostElem(kFirstRecord), 0);
    const hostkit::HostGuid target = *table.GetGuid(kFirstRecord);
    // The operator is a column left as AddElement makes it, since the check is about the link and
    // not about the column's shape.
    const hostkit::HostGuid op = AddElement(hostkit::kElemColumn, [](host::Element&) {}).Record().header.guid;
    ExtrudedShape back;
    // A control: the placed element still reads as an extrusion, so the refusal after the link can
    // come from nothing but the link.
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
    ASSERT_EQ(HostCreateSolidLink(&target, &op, hostkit::MakeCode("SSUB"), 0), hostkit::kOk);
    EXPECT_FALSE(ExtrudedFromLibPart(table, kFirstRecord, back));
}

TEST_F(ExtrudedInstanceTest, ParametersAreReadOnlyWithTheirOwnType) {
    // The fixed part's extrusion length as a real number instead of a length: it is not the extrusion's, so
    // the length comes from ZZYZX.
    ElemTable table(1);
    // Three different lengths tell where the result came from: 5 is the depth of Beam, 7 goes into
    // exz with the wrong type, 5.5 into ZZYZX with the right one.
    ASSERT_TRUE(GetExtrudedLibPart(Beam(), table, kFirstRecord, "Ifc2x2_BeamExtruded"));
    // Redefining a parameter works by its position, so the loop reads the name at each position to
    // find the two it wants.
    for (int32_t k = 0; k < table.GetLibPartParamCount(kFirstRecord); ++k) {
        char name[40] = {};
        int32_t kind = 0, type = 0;
        double number = 0;
        char text[512] = {};
        ASSERT_TRUE(table.GetLibPartParam(kFirstRecord, k, name, &kind, &number, text, &type));
        if (std::strcmp(name, "exz") == 0)
            ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, k, "exz", kParamReal, "", nullptr, 7), 0);
        if (std::strcmp(name, "ZZYZX") == 0)
            ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, k, "ZZYZX", kParamLength, "", nullptr, 5.5), 0);
    }
    ExtrudedShape back;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
    EXPECT_NEAR(back.depth, 5.5, 1e-12);
}

TEST_F(ExtrudedInstanceTest, Limits) {
    ExtrudedShape beam = Beam();
    // Five cut planes are one too many: the part takes the four that are left after the pop_back
    // below. The distances 4 to 8 keep the planes apart.
    for (int k = 0; k < 5; ++k)
        beam.cutPlanes.push_back(ExtrusionCutPlane{Vec3{1, 0, 0}, 4.0 + k});
    ElemTable table(1);
    EXPECT_FALSE(GetExtrudedLibPart(beam, table, kFirstRecord, "Ifc2x2_BeamExtruded"));
    EXPECT_NE(host().ReportText().find("GetExtrudedLibPart return false;"), std::string::npos);
    beam.cutPlanes.pop_back();
    EXPECT_TRUE(GetExtrudedLibPart(beam, table, kFirstRecord, "Ifc2x2_BeamExtruded"));
    // The shape is the plain beam that other tests write without trouble, so this refusal is due
    // to the unknown part name.
    EXPECT_FALSE(GetExtrudedLibPart(Beam(), table, kFirstRecord, "No such part"));

    ExtrudedShape rows;
    rows.profileKind = kProfileArbitrary;
    rows.depth = 1;
    // Points on a unit circle 0.1 radians apart: the last stands at 4.9, short of a full turn of
    // about 6.28, so no point comes twice.
    for (int k = 0; k < 50; ++k)
        rows.outer.push_back(ProfileRow{std::cos(k * 0.1), std::sin(k * 0.1), 0});
    EXPECT_FALSE(GetExtrudedLibPart(rows, table, kFirstRecord, "Ifc2x2_MemberExtruded")); // 50 rows fill every row
    // With 49 rows one row stays free, and the part accepts the outline.
    rows.outer.pop_back();
    EXPECT_TRUE(GetExtrudedLibPart(rows, table, kFirstRecord, "Ifc2x2_MemberExtruded"));

    std::vector<ExtrusionCutPlane> planes;
    double seven[7] = {};
    EXPECT_FALSE(ReadCutPlanesFromValues(seven, 7, planes));
    ProfileRows outline;
    std::vector<ProfileRows> holes;
    // The sweep row (status 4000) has no centre row (status 900) before it, so the arc has nothing
    // to turn about and the rows are refused.
    EXPECT_FALSE(ReadProfileFromRows({{0, 0, 0}, {0, 90, 4000}, {1, 1, 0}}, outline, holes));
}

TEST_F(ExtrudedInstanceTest, ExampleFixedPartDrawsItsRectangle) {
    ExtrudedShape column;
    column.profileKind = kProfileRectangle;
    column.width = 0.5;
    column.profileDepth = 0.3;
    column.depth = 2.8;
    ElemTable table(1);
    ASSERT_TRUE(GetExtrudedLibPart(column, table, kFirstRecord, "Ifc2x2_ColumnExtruded"));
    ASSERT_EQ(table.CreateHostElem(kFirstRecord), 0);
    const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
    // The guid picks out the element just created. Finding it ends the test by returning, so the
    // line after the loop runs only when the element has no entry in the model.
    for (const host::Element3D& e : host::BuildModel3D(project()))
        if (std::memcmp(&e.guid, &guid, sizeof guid) == 0) {
            // 0.5 x 0.3 x 2.8 gives 0.42, which the body can only have if the three sizes reached
            // the part's script.
            EXPECT_NEAR(TotalVolume(e.bodies), 0.5 * 0.3 * 2.8, 1e-9);
            return;
        }
    ADD_FAILURE() << "the placed part has no body";
}

namespace {

// The enclosed area of profile rows: polygons by the shoelace formula, a full circle (point, centre, 360
// degrees) as a circle.
double RowsArea(const ProfileRows& rows) {
    // A three-row outline of this pattern counts as a full circle; the sweep itself is not looked
    // at. The radius is the distance from the start point to the centre.
    if (rows.size() == 3 && rows[1].status == 900 && rows[2].status == 4000)
        return M_PI * std::pow(std::hypot(rows[0].x - rows[1].x, rows[0].y - rows[1].y), 2);
    // Past the circle case each row is taken as a straight corner, so outlines with arcs do not
    // belong here. A 4 by 4 square sums to 32 and gives 16.
    double a = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const ProfileRow& p = rows[k];
        // The last row is joined to the first. If the outline already repeats its first point,
        // that edge has no length and adds 0.
        const ProfileRow& q = rows[(k + 1) % rows.size()];
        a += p.x * q.y - q.x * p.y;
    }
    // The sign of the sum tells the direction of travel, so fabs makes clockwise and
    // counter-clockwise rows equal.
    return std::fabs(a) / 2;
}

// Each hole is taken off as a positive area, whichever way its rows run. The result is right for
// holes that lie inside the outline and do not overlap.
double ShapeArea(const ExtrudedShape& s) {
    double area = RowsArea(s.outer);
    for (const ProfileRows& hole : s.holes)
        area -= RowsArea(hole);
    return area;
}

} // namespace

// Sets two paths against each other: the section read from the parameters gives area times length,
// and the host builds a body from the same record. No size is set here, so both work from the
// values that SetLibPartParams puts in the record.
TEST_F(ExtrudedInstanceTest, SteelSectionPartsReadBackAsTheBodyTheHostBuilds) {
    struct Case {
        const char* part;
        int32_t kind;
        double length;
        Vec3 axis;
        double tolerance; // relative: circles are faceted by the host
    } cases[] = {
        {"HEA Beam", kProfileI, 3.0, Vec3{1, 0, 0}, 1e-9},
        {"HEA Column", kProfileI, 3.0, Vec3{0, 0, 1}, 1e-9},
        {"RHS Column", kProfileTSInt, 3.0, Vec3{0, 0, 1}, 1e-9},
        {"CHS Column", kProfileP, 3.0, Vec3{0, 0, 1}, 0.01},
        {"W SB", kProfileI, 6.0, Vec3{1, 0, 0}, 1e-9}, // the second family lies along A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        table.SetElemType(kFirstRecord, hostkit::kElemObject, false);
        int32_t index = FindLibPartForElemType(hostkit::kElemObject, c.part);
        ASSERT_GT(index, 0);
        ASSERT_TRUE(table.SetLibIndex(kFirstRecord, index));
        ASSERT_TRUE(table.SetLibPartParams(kFirstRecord, index));
        ExtrudedShape shape;
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, shape));
        EXPECT_EQ(shape.profileKind, c.kind);
        EXPECT_NEAR(shape.depth, c.length, 1e-12);
        Vec3 axis = shape.axis;
        ExpectNear(axis, c.axis, "axis");
        // Worked out before the host element exists, so nothing the host does can flow into the
        // expected value.
        double expected = ShapeArea(shape) * shape.depth;

        ASSERT_EQ(table.CreateHostElem(kFirstRecord), 0);
        const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
        bool found = false;
        for (const host::Element3D& e : host::BuildModel3D(project()))
            if (std::memcmp(&e.guid, &guid, sizeof guid) == 0) {
                found = true;
                // Multiplying by expected makes the tolerance relative: the tube may differ by 1
                // percent, because facets do not enclose exactly the area of a circle, while the
                // other sections must agree to 1e-9 of their volume.
                EXPECT_NEAR(TotalVolume(e.bodies), expected, expected * c.tolerance);
            }
        EXPECT_TRUE(found);
        table.ReleaseRecord(kFirstRecord);
    }
    // Part names are matched by case, and the fixed extruded part is not a steel section.
    EXPECT_EQ(FindSteelSection("hea beam"), nullptr);
    EXPECT_EQ(FindSteelSection("Ifc2x2_BeamExtruded"), nullptr);
}

TEST_F(ExtrudedInstanceTest, SteelSizesKeptAsRealNumbersAreInTheIfcLengthUnit) {
    // A section part of another library keeps its sizes as real numbers in millimetres: read back, it gives the
    // same section as the example part that keeps them as lengths in metres.
    const int32_t metres = FindLibPartForElemType(hostkit::kElemObject, "HEA Column");
    ASSERT_GT(metres, 0);
    // A copy and not a reference: the edits below must not reach the library's own part, which is
    // the one compared against.
    host::LibPart millimetres = *host().Library().Find(metres);
    millimetres.name = "IPE Column";
    // A fresh identifier in two brace groups, so that the copy does not share the one of its
    // source.
    millimetres.unId = "{" + host::GuidText(host::NewGuidValue()) + "}-{" + host::GuidText(host::NewGuidValue()) + "}";
    int32_t changed = 0;
    for (host::StoredParam& p : millimetres.params)
        for (const char* size : {"ws", "ds", "wt", "ft", "rr"})
            if (p.Name() == size) {
                p.Edit([](hostkit::HostLibPartParam& item) {
                    item.type = kParamReal;
                    // Metres to millimetres: a 0.3 stored as a length becomes a 300 stored as a
                    // plain number.
                    item.number *= 1000;
                });
                ++changed;
            }
    // Guards the test itself: a size that was renamed in the library would stay unscaled, and the
    // two parts would then agree on it without showing anything.
    ASSERT_EQ(changed, 5);
    const int32_t realSizes = host().Library().Add(millimetres);
    ExtrudedShape shapes[2];
    // Both parts go through the same steps, k = 0 for the one in metres and k = 1 for the changed
    // copy, so a difference comes from the parts and not from the way they are read.
    for (int k = 0; k < 2; ++k) {
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        table.SetElemType(kFirstRecord, hostkit::kElemObject, false);
        const int32_t index = k == 0 ? metres : realSizes;
        ASSERT_TRUE(table.SetLibIndex(kFirstRecord, index));
        ASSERT_TRUE(table.SetLibPartParams(kFirstRecord, index));
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, shapes[k]));
        table.ReleaseRecord(kFirstRecord);
    }
    EXPECT_EQ(shapes[1].profileKind, kProfileI);
    EXPECT_NEAR(shapes[1].width, shapes[0].width, 1e-12);
    EXPECT_NEAR(shapes[1].profileDepth, shapes[0].profileDepth, 1e-12);
    EXPECT_NEAR(shapes[1].webThickness, shapes[0].webThickness, 1e-12);
    // The flange thickness has no check of its own; a wrong one would show in the area.
    EXPECT_NEAR(ShapeArea(shapes[1]), ShapeArea(shapes[0]), 1e-12);
    EXPECT_NEAR(shapes[1].depth, shapes[0].depth, 1e-12); // the length is a length either way
}

TEST_F(ExtrudedInstanceTest, SteelSectionTurnsAndCutPlanes) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemObject);
    table.SetElemType(kFirstRecord, hostkit::kElemObject, false);
    int32_t index = FindLibPartForElemType(hostkit::kElemObject, "HEA Column");
    ASSERT_TRUE(table.SetLibIndex(kFirstRecord, index));
    ASSERT_TRUE(table.SetLibPartParams(kFirstRecord, index));
    ASSERT_TRUE(table.SetLibPartParam(kFirstRecord, "rx", 1, 0.3, nullptr));
    ASSERT_TRUE(table.SetLibPartParam(kFirstRecord, "ang", 1, 0.5, nullptr));
    ExtrudedShape shape;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, shape)); // "Along axis": rx = -ang whatever rx holds
    // A turn of -0.5 about x takes (0, 0, 1) to (0, sin 0.5, cos 0.5), about (0, 0.479, 0.878).
    // The 0.3 in rx leaves no trace.
    ExpectNear(shape.objectZ, Vec3{0, std::sin(0.5), std::cos(0.5)}, "object z");
    ASSERT_TRUE(table.SetLibPartParam(kFirstRecord, "yk_rot_axis", 2, 0, "Along cross-section"));
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, shape)); // the turn goes to the extrusion's x rotation instead
    // Now rx counts: a turn of 0.3 about x gives (0, -sin 0.3, cos 0.3). The turn of -0.5 that
    // comes from ang has moved to the axis, which the next check shows.
    ExpectNear(shape.objectZ, Vec3{0, -std::sin(0.3), std::cos(0.3)}, "object z");
    ExpectNear(shape.axis, Vec3{0, std::sin(0.5), std::cos(0.5)}, "axis");
    table.ReleaseRecord(kFirstRecord);

    // Each block adds three transformations, ADD, ROTZ and ROTY, before its CUTPLANE. The first
    // takes them back with DEL 3; the second says DEL 2 and does not balance.
    const char* script = "EXTRUDE 4, 0, 0, 1, 0\n!CUTPLANES\nADD 0, 0, 2.5\nROTZ 0\nROTY 0\nCUTPLANE\nDEL 3\n"
                         "ADD 1, 0, 0\nROTZ 0\nROTY 90\nCUTPLANE\nDEL 2\n";
    std::vector<ExtrusionCutPlane> planes;
    ASSERT_TRUE(ReadCutPlanesFromScript(script, planes));
    ASSERT_EQ(planes.size(), 1u); // the second block's DEL 2 is malformed and ends the reading
    // Both rotations of the first block are 0, so the normal stays on z and the distance is the z
    // of its ADD, 2.5.
    ExpectNear(planes[0].normal, Vec3{0, 0, 1}, "cut normal");
    EXPECT_NEAR(planes[0].distance, 2.5, 1e-12);
    // Emptied first, because the next text has no !CUTPLANES block: reading it succeeds and must
    // add nothing.
    planes.clear();
    EXPECT_TRUE(ReadCutPlanesFromScript("EXTRUDE 4, 0, 0, 1, 0\n", planes));
    EXPECT_TRUE(planes.empty());
}

TEST_F(ExtrudedInstanceTest, RecognisedProfileTypesWriteTheirSizesAndCentres) {
    struct Case {
        int32_t type;
        std::vector<double> sizes;
        // The 9, 9 is a marker that differs from the expected centres: where it does not come
        // back, the centre was worked out afresh. For type 41 that gives half of 0.3 and half of
        // 0.29. Type 42 keeps the 0.03 and 0.02 it was given.
        double givenX, givenY;
        Vec3 direction;
        double cogx, cogy, prr;
    } cases[] = {
        {41, {0.3, 0.29, 0.014, 0.027, 0.0085}, 9, 9, Vec3{0, 1, 0}, 0.15, 0.145, M_PI / 2},
        {42, {0.1, 0.08, 0.01, 0.0, 0.0}, 0.03, 0.02, Vec3{1, 0, 0}, 0.03, 0.02, 0},
        {45, {0.1, 0.2, 0.01, 0.012, 0, 0}, 9, 9, Vec3{1, 0, 0}, 0.1, 0.1, 0},
        {20, {0.4}, 9, 9, Vec3{0, 1, 0}, 0, 0, 0}, // circles lie along x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ExtrudedShape column;
        column.profileKind = kProfileArbitrary;
        // The triangle fits none of the types, so the sizes written must come from recognized and
        // not from these rows.
        column.outer = {ProfileRow{0, 0, 0}, ProfileRow{0.3, 0, 0}, ProfileRow{0.3, 0.3, 0}};
        column.depth = 3;
        column.recognized.profileType = c.type;
        for (size_t k = 0; k < c.sizes.size(); ++k)
            column.recognized.sizes[k] = c.sizes[k];
        column.recognized.cogx = c.givenX;
        column.recognized.cogy = c.givenY;
        column.recognized.position = Vec3{0.1, 0.2, 0};
        column.recognized.direction = c.direction;
        ElemTable table(1);
        ASSERT_TRUE(GetExtrudedLibPart(column, table, kFirstRecord, "Ifc2x2_ColumnExtruded"));
        // -1 is none of the expected values, so a getter that reported success without writing a
        // number would be caught.
        double value = -1;
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "iProfileType", -1, &value));
        EXPECT_EQ(value, c.type);
        int32_t count = 0;
        const char* const* names = ProfileTypeSizeNames(c.type, &count);
        // Names and sizes are matched by position, so their counts must agree before the loop
        // indexes both.
        ASSERT_EQ(count, int32_t(c.sizes.size()));
        for (int32_t k = 0; k < count; ++k) {
            if (table.GetLibPartParamNumber(kFirstRecord, names[k], -1, &value)) { // the part may lack a size
                EXPECT_DOUBLE_EQ(value, c.sizes[size_t(k)]) << names[k];
            }
        }
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "cogx", -1, &value));
        EXPECT_DOUBLE_EQ(value, c.cogx);
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "cogy", -1, &value));
        EXPECT_DOUBLE_EQ(value, c.cogy);
        // The angle of direction in radians: (0, 1, 0) gives half pi for type 41 but 0 for the
        // circle, whose direction is not used.
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "prr", -1, &value));
        EXPECT_NEAR(value, c.prr, 1e-12);
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "ltpy", -1, &value));
        EXPECT_DOUBLE_EQ(value, 0.2);
        table.ReleaseRecord(kFirstRecord);
    }
    // An unknown type has no names, and the count pointer may be null.
    EXPECT_EQ(ProfileTypeSizeNames(99, nullptr), nullptr);
    ElemTable table(1);
    RecognizedProfile unknown;
    unknown.profileType = 99;
    EXPECT_FALSE(WriteRecognizedProfile(table, kFirstRecord, unknown));
}

TEST_F(ExtrudedInstanceTest, ProfileAndCutPolygonsReadBackFromTheWrittenScript) {
    ExtrudedShape plate;
    plate.profileKind = kProfileArbitrary;
    plate.depth = 0.3;
    plate.outer = {ProfileRow{0, 0, 0}, ProfileRow{4, 0, 0}, ProfileRow{4, 4, 0}, ProfileRow{0, 4, 0}};
    plate.holes.push_back({ProfileRow{1, 1, 0}, ProfileRow{1, 2, 0}, ProfileRow{2, 2, 0}, ProfileRow{2, 1, 0}});
    // Across the extrusion a cut polygon keeps its own section.
    plate.cutPolygons.push_back(
        ExtrusionCutPolygon{{{3, 3, 0}, {3.5, 3, 0}, {3.5, 3, 900}, {0, 90, 4000}}, Vec3{1, 0, 0}});
    ScriptChunkList script2D, script3D;
    LibPartDescriptor params;
    CXString valueList, ifcSection;
    // Works without a table or a placed part: the script text is all that the readers below are
    // given.
    ASSERT_TRUE(WriteExtrudedScripts(plate, "IFCPLATE", script2D, script3D, params, valueList, ifcSection, nullptr));
    CXString text = script3D.Text();

    ProfileRows outline;
    std::vector<ProfileRows> holes;
    ASSERT_TRUE(ReadProfileFromScript(text.GetText(), outline, holes)) << text.GetText();
    ASSERT_EQ(outline.size(), 5u); // closed with the first point again
    EXPECT_DOUBLE_EQ(outline[2].x, 4);
    EXPECT_DOUBLE_EQ(outline[4].y, 0);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].size(), 5u);

    std::vector<ExtrusionCutPolygon> polygons;
    ASSERT_TRUE(ReadCutPolygonsFromScript(text.GetText(), polygons)) << text.GetText();
    ASSERT_EQ(polygons.size(), 1u);
    ExpectNear(polygons[0].direction, Vec3{1, 0, 0}, "polygon direction");
    // At least four and not exactly four: the outline above came back with a closing row more, so
    // the count is left open here. Rows 2 and 3 of the arc keep their places either way.
    ASSERT_GE(polygons[0].rows.size(), 4u);
    EXPECT_EQ(polygons[0].rows[2].status, 900);
    EXPECT_EQ(polygons[0].rows[3].status, 4000);
    EXPECT_DOUBLE_EQ(polygons[0].rows[3].y, 90);

    // Rows the script reader takes as plain points but the parameter rows refuse.
    const char* plain = "!PROFILE SHAPE\nEXTRUDE 4, exx, exy, exz, 1+2+4+16+32,\n0, 0, 0,\n1, 0, 0,\n0, 90, 4000,\n0, 1, 0";
    EXPECT_TRUE(ReadProfileFromScript(plain, outline, holes));
    EXPECT_FALSE(ReadProfileFromRows({{0, 0, 0}, {1, 0, 0}, {0, 90, 4000}, {0, 1, 0}}, outline, holes));
    // The arc's centre is the first row here, so there is no point for the arc to start from, and
    // the script reader refuses it.
    const char* orphanCentre = "!PROFILE SHAPE\nEXTRUDE 2, exx, exy, exz, 1+2+4+16+32,\n0, 0, 900,\n0, 360, 4000";
    EXPECT_FALSE(ReadProfileFromScript(orphanCentre, outline, holes));
    // The last three numbers are the polygon's direction. 0, 0, 0 has no length, so no unit vector
    // can be made of it.
    const char* zero = "!CUTPOLYGONS\nCUTPOLYA 3, 1, 0,\n0, 0, 15,\n1, 0, 15,\n1, 1, 15,\n0, 0, 0";
    EXPECT_FALSE(ReadCutPolygonsFromScript(zero, polygons));
    // Text without a !CUTPOLYGONS block is no failure; there is just nothing to read.
    EXPECT_TRUE(ReadCutPolygonsFromScript("EXTRUDE", polygons));
}

TEST_F(ExtrudedInstanceTest, ProfileTypesKeepTheirKindWhenReadBack) {
    EXPECT_EQ(ProfileKindOfType(42), kProfileL);
    EXPECT_EQ(ProfileKindOfType(11), kProfileHollowRectangle);
    EXPECT_EQ(ProfileKindOfType(0), kProfileArbitrary);
    // An unknown type falls back to arbitrary, just like 0, which is what a profile without a
    // recognised type carries.
    EXPECT_EQ(ProfileKindOfType(99), kProfileArbitrary);
    ExtrudedShape angle;
    angle.profileKind = kProfileArbitrary;
    angle.depth = 2;
    angle.outer = {ProfileRow{0, 0, 0}, ProfileRow{0.1, 0, 0}, ProfileRow{0.1, 0.01, 0}, ProfileRow{0.01, 0.01, 0},
                   ProfileRow{0.01, 0.1, 0}, ProfileRow{0, 0.1, 0}};
    angle.recognized.profileType = 42;
    double sizes[] = {0.1, 0.1, 0.01, 0, 0};
    std::copy(std::begin(sizes), std::end(sizes), angle.recognized.sizes);
    ElemTable table(1);
    ASSERT_TRUE(GetExtrudedLibPart(angle, table, kFirstRecord, "Ifc2x2_MemberExtruded"));
    ExtrudedShape back;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
    // The shape went in as arbitrary; the angle's kind is derived from the type 42 that was
    // written with it.
    EXPECT_EQ(back.profileKind, kProfileL);
    EXPECT_EQ(back.outer.size(), 6u); // the written rows
}

namespace {

// The body of a shape in element terms: each outline corner at the start and at the end of the extrusion.
std::vector<Vec3> BodyCorners(const ExtrudedShape& s) {
    // Divides by the length, so none of the vectors passed in may be zero.
    auto unit = [](const Vec3& v) { return v * (1 / v.Length()); };
    // y is derived as z x x, so the object system is right-handed whatever the shape holds. A
    // mirror cannot hide in it and has to show in the outline and the other vectors.
    const Vec3 ox = unit(s.objectX), oz = unit(s.objectZ), oy = geo::Cross(oz, ox);
    // The axis is kept and ex is derived last, so any part of refDirection that runs along the
    // axis drops out. The two must not be parallel, or ey has no length.
    const Vec3 ez = unit(s.axis), ey = unit(geo::Cross(ez, s.refDirection)), ex = geo::Cross(ey, ez);
    auto object = [&](const Vec3& v) { return ox * v.x + oy * v.y + oz * v.z; };
    // Two steps, innermost first: origin and the three profile axes take a point into the object
    // system, and object() then takes it into the element's.
    auto place = [&](const Vec3& l) { return object(s.origin + ex * l.x + ey * l.y + ez * l.z); };
    std::vector<Vec3> corners;
    // The sweep is given in the profile's frame and need not follow the axis; depth is measured
    // along the sweep itself, also when it is slanted.
    const Vec3 sweep = unit(s.direction) * s.depth;
    // Each corner gives two entries, start and end, in the order of the outline, so callers can
    // compare two lists by index. Centre and sweep rows of arcs are skipped. The outline has to be
    // filled, as width and profileDepth are not looked at.
    for (const ProfileRow& r : s.outer)
        if (r.status == 0)
            for (const Vec3& p : {Vec3{r.x, r.y, 0}, Vec3{r.x, r.y, 0} + sweep})
                corners.push_back(place(p));
    return corners;
}

} // namespace

TEST_F(ExtrudedInstanceTest, AMirroredElementReadsBackAsTheMirrorImage) {
    ExtrudedShape member;
    member.profileKind = kProfileArbitrary;
    member.depth = 2.5;
    // A turn of 0.4 about y. The two vectors have length 1 and are at right angles: cos 0.4 sin
    // 0.4 less sin 0.4 cos 0.4 is 0.
    member.objectX = Vec3{std::cos(0.4), 0, -std::sin(0.4)};
    member.objectZ = Vec3{std::sin(0.4), 0, std::cos(0.4)};
    member.origin = Vec3{0.5, -0.2, 0.1};
    member.axis = geo::Normalized(Vec3{1, 0.5, 0.3});
    member.refDirection = geo::Normalized(geo::Cross(Vec3{0, 0, 1}, member.axis));
    // Slanted, so that the mirror also has to turn a sweep that leaves the axis.
    member.direction = geo::Normalized(Vec3{0.2, -0.1, 1});
    // An L with a rounded outer corner: no mirror image of it is the L turned.
    member.outer = {ProfileRow{0, 0, 0}, ProfileRow{0.3, 0, 0}, ProfileRow{0.3, 0.05, 0}, ProfileRow{0.05, 0.05, 0},
                    ProfileRow{0.05, 0.2, 0}, ProfileRow{0, 0.2, 0}};
    member.cutPlanes.push_back(ExtrusionCutPlane{geo::Normalized(Vec3{0.3, 0.4, 1}), 1.2});
    ElemTable table(1);
    ASSERT_TRUE(GetExtrudedLibPart(member, table, kFirstRecord, "Ifc2x2_MemberExtruded"));
    ExtrudedShape plain, mirrored;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, plain));
    // The flag is set on the record already written, so both readings use the same parameters.
    table.GetHostElem(kFirstRecord)->object.mirror = 1;
    ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, mirrored));

    const std::vector<Vec3> a = BodyCorners(plain), b = BodyCorners(mirrored);
    // Six corners, each at the start and at the end of the sweep.
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), a.size());
    // The mirror turns x into -x. Comparing by index also demands that the mirrored outline keeps
    // its order.
    for (size_t k = 0; k < a.size(); ++k)
        ExpectNear(b[k], Vec3{-a[k].x, a[k].y, a[k].z}, "body corner");
    // Needed beside the mirror check: two readings that are wrong in the same way could still be
    // mirror images of each other.
    const std::vector<Vec3> source = BodyCorners(member);
    for (size_t k = 0; k < a.size(); ++k)
        ExpectNear(a[k], source[k], "the plain element keeps the written body");
    ASSERT_EQ(mirrored.cutPlanes.size(), 1u);
    ExpectNear(mirrored.cutPlanes[0].normal, Vec3{-plain.cutPlanes[0].normal.x, plain.cutPlanes[0].normal.y,
                                                  plain.cutPlanes[0].normal.z}, "cut normal");
    // The mirror plane passes through the origin, so the distance of a cut plane from the origin
    // stays while its normal turns.
    EXPECT_NEAR(mirrored.cutPlanes[0].distance, plain.cutPlanes[0].distance, 1e-9);
    // For two unit vectors the cross product has length 1 when they are at right angles; a skewed
    // pair gives less.
    EXPECT_NEAR(geo::Dot(geo::Cross(mirrored.objectZ, mirrored.objectX), geo::Cross(mirrored.objectZ, mirrored.objectX)),
                1, 1e-9) << "the object system stays a rotation";
}

TEST_F(ExtrudedInstanceTest, MirroringTurnsArcsAndCutPolygons) {
    ExtrudedShape s;
    s.profileKind = kProfileL;
    // A quarter arc from (1, 0) about the origin: the start point, the centre row with status 900,
    // then the sweep row, whose y is the angle in degrees.
    s.outer = {ProfileRow{1, 0, 0}, ProfileRow{0, 0, 900}, ProfileRow{0, 90, 4000}};
    s.cutPolygons.push_back(ExtrusionCutPolygon{{{1, 2, 0}, {3, 2, 0}, {3, 2, 900}, {0, 45, 4000}}, Vec3{1, 2, 3}});
    // Works on the shape alone, with no part or host involved. x changes sign in corners, centres
    // and the polygon's direction, while a sweep row changes the sign of its angle instead.
    MirrorInPlane(s);
    EXPECT_EQ(s.profileKind, kProfileArbitrary) << "an L mirrored is no L turned";
    EXPECT_DOUBLE_EQ(s.outer[0].x, -1);
    EXPECT_DOUBLE_EQ(s.outer[2].y, -90) << "the arc turns the other way";
    const ProfileRows& rows = s.cutPolygons[0].rows;
    EXPECT_DOUBLE_EQ(rows[1].x, -3);
    EXPECT_DOUBLE_EQ(rows[2].x, -3);
    EXPECT_DOUBLE_EQ(rows[3].y, -45);
    ExpectNear(s.cutPolygons[0].direction, Vec3{-1, 2, 3}, "polygon direction");
    s.profileKind = kProfileI;
    MirrorInPlane(s);
    EXPECT_EQ(s.profileKind, kProfileI);
}

TEST_F(ExtrudedInstanceTest, CutPolygonsOfTheScriptReadBackInElementTerms) {
    ExtrudedShape s;
    s.profileKind = kProfileArbitrary;
    s.depth = 3;
    s.objectX = Vec3{std::cos(0.3), 0, -std::sin(0.3)};
    s.objectZ = Vec3{std::sin(0.3), 0, std::cos(0.3)};
    s.origin = Vec3{0.2, 0.1, 0.4};
    s.axis = geo::Normalized(Vec3{0.1, 0.2, 1});
    s.refDirection = geo::Normalized(geo::Cross(Vec3{0, 1, 0}, s.axis));
    s.outer = {ProfileRow{0, 0, 0}, ProfileRow{4, 0, 0}, ProfileRow{4, 4, 0}, ProfileRow{0, 4, 0}};
    // Across the extrusion, so the script keeps them as cut polygons.
    const ProfileRows square = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    const ProfileRows rounded = {{3, 1, 0}, {3.5, 1, 0}, {3.5, 1.5, 900}, {0, 90, 4000}};
    // Made unit length, since the direction read back is compared with it component by component.
    s.cutPolygons.push_back(ExtrusionCutPolygon{square, geo::Normalized(Vec3{0.6, 0, 1})});
    s.cutPolygons.push_back(ExtrusionCutPolygon{rounded, geo::Normalized(Vec3{-0.3, 0.5, 1})});
    ScriptChunkList script2D, script3D;
    LibPartDescriptor params;
    CXString valueList, ifcSection;
    ASSERT_TRUE(WriteExtrudedScripts(s, "IFCMEMBER", script2D, script3D, params, valueList, ifcSection, nullptr));
    const CXString text = script3D.Text();
    // Text without this block reads successfully with no polygons, so the check tells a gap in the
    // writing from one in the reading.
    ASSERT_NE(std::strstr(text.GetText(), "!CUTPOLYGONS"), nullptr);

    // The copy hands the reader the shape's object system, origin and axis, by which the script's
    // coordinates become those of the element. Its polygons are emptied so that the count below
    // covers just what was read.
    ExtrudedShape back = s;
    back.cutPolygons.clear();
    ASSERT_TRUE(ReadScriptCutPolygons(text.GetText(), back)) << text.GetText();
    ASSERT_EQ(back.cutPolygons.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const ExtrusionCutPolygon& given = s.cutPolygons[k];
        const ExtrusionCutPolygon& read = back.cutPolygons[k];
        ExpectNear(read.direction, given.direction, "direction");
        ASSERT_GE(read.rows.size(), given.rows.size());
        for (size_t r = 0; r < given.rows.size(); ++r) {
            EXPECT_EQ(read.rows[r].status, given.rows[r].status) << r;
            // y is compared in each row, since in a sweep row it holds the angle; x is compared in
            // the others only. The rows have passed through script text and are held to 1e-6, not
            // to the 1e-9 used for vectors.
            EXPECT_NEAR(read.rows[r].y, given.rows[r].y, 1e-6) << r;
            if (given.rows[r].status != 4000) {
                EXPECT_NEAR(read.rows[r].x, given.rows[r].x, 1e-6) << r;
            }
        }
    }
    const char* zero = "!CUTPOLYGONS\nCUTPOLYA 3, 1, 0,\n0, 0, 15,\n1, 0, 15,\n1, 1, 15,\n0, 0, 0";
    EXPECT_FALSE(ReadScriptCutPolygons(zero, back));
    // 1e308 is still a finite double, but its square is not, so the length of the direction
    // overflows and no unit vector comes of it.
    const char* endless = "!CUTPOLYGONS\nCUTPOLYA 3, 1, 0,\n0, 0, 15,\n1, 0, 15,\n1, 1, 15,\n1e308, 1e308, 1e308";
    std::vector<ExtrusionCutPolygon> polygons;
    EXPECT_FALSE(ReadCutPolygonsFromScript(endless, polygons)) << "a direction too long to make a unit vector of";
    // The refused polygon must not be left in the list.
    EXPECT_TRUE(polygons.empty());
}

namespace {

// The area inside rows (corners, and arcs as centre and sweep in degrees), and the extent of their corners in
// the frame turned by angle.
double AreaInside(const ProfileRows& rows) {
    // Two sums: the chords between successive points by the shoelace formula, and the segments
    // between an arc and its chord. A full circle has a chord of length 0, so its area comes from
    // the segments alone.
    double twice = 0, segments = 0;
    Vec3 first, current, centre;
    bool started = false;
    // Adds twice the signed area of the triangle between the origin and the edge, then moves on to
    // the edge's end.
    auto edgeTo = [&](const Vec3& p) {
        twice += current.x * p.y - p.x * current.y;
        current = p;
    };
    for (const ProfileRow& r : rows) {
        if (r.status == 900) {
            // A centre row draws nothing; the sweep row that follows turns about it.
            centre = Vec3{r.x, r.y, 0};
        } else if (r.status == 4000) {
            const double sweep = r.y / 57.29577951308232;
            const Vec3 arm = current - centre;
            // The end of an arc is not stored in the rows, so it is found by turning the arm from
            // the centre to the current point through the sweep.
            const Vec3 end = centre + Vec3{arm.x * std::cos(sweep) - arm.y * std::sin(sweep),
                                           arm.x * std::sin(sweep) + arm.y * std::cos(sweep), 0};
            // Radius squared over 2, times (sweep - sin sweep), with the sign of the sweep. A full
            // turn at radius 0.2 gives 0.02 x 2 pi, which is the pi x 0.04 expected of the circle
            // below.
            segments += arm.Length() * arm.Length() / 2 * (sweep - std::sin(sweep));
            edgeTo(end);
        } else if (!started) {
            first = current = Vec3{r.x, r.y, 0};
            started = true;
        } else {
            edgeTo(Vec3{r.x, r.y, 0});
        }
    }
    // Closes the outline; if the rows already return to their first point, this edge adds 0.
    edgeTo(first);
    // The sign is dropped after the two sums are joined, so that an arc curving inwards takes area
    // off the polygon instead of adding to it.
    return std::fabs(twice / 2 + segments);
}

void Extent(const ProfileRows& rows, double angle, Vec3& lo, Vec3& hi) {
    // The first corner sets both bounds, so the caller need not prepare lo and hi. Without a
    // corner row they stay as they were passed in.
    bool first = true;
    for (const ProfileRow& r : rows) {
        if (r.status != 0)
            continue;
        // Turns the point back by angle, so that the box is measured along the profile's own axes.
        const Vec3 p{r.x * std::cos(angle) + r.y * std::sin(angle), -r.x * std::sin(angle) + r.y * std::cos(angle), 0};
        lo = first ? p : Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), 0};
        hi = first ? p : Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
        first = false;
    }
}

} // namespace

TEST_F(ExtrudedInstanceTest, ParametricProfilesAreBuiltFromTheirSizes) {
    // Sizes in the order of the type's size names; the rows written with them are a stale triangle that the
    // rebuilt outline replaces. Areas without fillets; the extent is that of the corners in the profile frame,
    // its centre where the centre-of-gravity rule puts the outline.
    const double prr = 0.5;
    const Vec3 at{0.1, 0.2, 0};
    struct Case {
        int32_t type;
        std::vector<double> sizes;
        double cogx, cogy;
        int32_t kind;
        // The area inside the outer outline; 0 skips the check. The ellipse is expected as a
        // polygon of 16 corners, which gives 8 x 0.2 x 0.1 x sin(pi / 8), about 0.0612, against
        // 0.0628 for a true ellipse.
        double area;
        double width, depth; // extent of the corners (0: not checked)
        // For the L a cogx of 0.03 less half of 0.1 gives -0.02. For type 51 the centre's height
        // is the mean of six heights, one of them 0: 0.87 / 6 = 0.145, and less half of 0.3 that
        // is -0.005.
        double shiftX, shiftY; // of the extent's centre from the reference point, in the profile frame: the
                               // reference point lies off the centre by half a size less the centre of gravity
        size_t holes;
    } cases[] = {
        {10, {0.4, 0.2}, 0, 0, kProfileRectangle, 0.08, 0.4, 0.2, 0, 0, 0},
        {41, {0.3, 0.29, 0.014, 0, 0.0085}, 0, 0, kProfileI, 2 * 0.3 * 0.014 + (0.29 - 2 * 0.014) * 0.0085, 0.3, 0.29,
         0, 0, 0},
        {42, {0.1, 0.08, 0.01, 0, 0}, 0.03, 0.02, kProfileL, 0.01 * (0.1 + 0.08 - 0.01), 0.1, 0.08, 0.03 - 0.05,
         0.02 - 0.04, 0},
        {44, {0.1, 0.3, 0.01, 0.02, 0, 0}, 0.02, 0, kProfileU, 2 * 0.1 * 0.02 + (0.3 - 2 * 0.02) * 0.01, 0.1, 0.3,
         0.02 - 0.05, 0, 0},
        {43, {0.2, 0.3, 0.01, 0.02, 0, 0, 0}, 0, 0.2, kProfileT, 0.2 * 0.02 + (0.3 - 0.02) * 0.01, 0.2, 0.3, 0,
         0.2 - 0.15, 0},
        {45, {0.1, 0.2, 0.01, 0.012, 0, 0}, 0, 0, kProfileZ, 0, 0, 0.2, 0, 0, 0},
        {20, {0.4}, 0, 0, kProfileCircle, M_PI * 0.04, 0, 0, 0, 0, 0},
        {21, {0.4, 0.05}, 0, 0, kProfileHollowCircle, M_PI * 0.04, 0, 0, 0, 0, 1},
        // A C's four outer corners are rounded by its wall.
        {40, {0.1, 0.3, 0.01, 0.03, 0}, 0.04, 0, kProfileC,
         0.3 * 0.01 + 2 * 0.09 * 0.01 + 2 * 0.02 * 0.01 - 4 * 0.01 * 0.01 * (1 - M_PI / 4), 0.1, 0.3,
         0.04 - 0.05, 0, 0},
        {11, {0.2, 0.3, 0.02, 0, 0}, 0, 0, kProfileHollowRectangle, 0.2 * 0.3, 0.2, 0.3, 0, 0, 1},
        {22, {0.2, 0.1}, 0, 0, kProfileEllipse, 8 * 0.2 * 0.1 * std::sin(M_PI / 8), 0.4, 0.2, 0, 0, 0},
        {30, {0.4, 0.2, 0.05, 0.3}, 0, 0, kProfileTrapezium, (0.4 + 0.2) / 2 * 0.3, 0.4, 0.3, 0, 0, 0},
        {51, {0.2, 0.3, 0.04, 0, 0.05, 0.08, 0.1, 0.06}, 0, 0, kProfileRailF, 0, 0.2, 0.3,
         0, (0.05 + 0.08 + 0.2 + 0.24 + 0.3) / 6 - 0.15, 0},
        {50, {0.25, 0.15, 0.2, 0.3, 0.04, 0, 0.03, 0.05, 0.08, 0.1, 0.06}, 0, 0, kProfileRailA, 0, 0, 0.3, 0,
         (0.03 + 0.05 + 0.2 + 0.24 + 0.3) / 6 - 0.15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ExtrudedShape column;
        column.profileKind = kProfileArbitrary;
        column.outer = {ProfileRow{0, 0, 0}, ProfileRow{1, 0, 0}, ProfileRow{1, 1, 0}};
        column.depth = 3;
        column.recognized.profileType = c.type;
        for (size_t k = 0; k < c.sizes.size(); ++k)
            column.recognized.sizes[k] = c.sizes[k];
        column.recognized.cogx = c.cogx;
        column.recognized.cogy = c.cogy;
        column.recognized.position = at;
        // With a turn of 0.5 and a position of (0.1, 0.2), an outline built without its placement
        // would fail the extent checks.
        column.recognized.direction = Vec3{std::cos(prr), std::sin(prr), 0};
        ElemTable table(1);
        ASSERT_TRUE(GetExtrudedLibPart(column, table, kFirstRecord, "Ifc2x2_ColumnExtruded"));
        ExtrudedShape back;
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
        EXPECT_EQ(back.profileKind, c.kind);
        EXPECT_EQ(back.holes.size(), c.holes);
        // Walls taken off the outer sizes: radius 0.2 - 0.05 = 0.15 for the tube, and 0.2 - 0.04
        // by 0.3 - 0.04 for the hollow rectangle.
        const double holeArea = c.type == 21 ? M_PI * 0.15 * 0.15 : c.type == 11 ? 0.16 * 0.26 : 0;
        if (c.area > 0) {
            EXPECT_NEAR(AreaInside(back.outer) - (c.holes ? AreaInside(back.holes[0]) : 0), c.area - holeArea, 1e-9);
        }
        if (c.depth > 0) {
            const double angle = c.type == 20 || c.type == 21 ? 0 : prr; // circles lie along x
            Vec3 lo, hi;
            Extent(back.outer, angle, lo, hi);
            // A width of 0 skips the check across, so type 45 has just its height and the height
            // of its centre compared.
            if (c.width > 0) {
                EXPECT_NEAR(hi.x - lo.x, c.width, 1e-9);
            }
            EXPECT_NEAR(hi.y - lo.y, c.depth, 1e-9);
            // The box is measured in the turned frame, so the reference point is turned into it as
            // well before the two are compared.
            const Vec3 reference{at.x * std::cos(angle) + at.y * std::sin(angle),
                                 -at.x * std::sin(angle) + at.y * std::cos(angle), 0};
            if (c.width > 0) {
                EXPECT_NEAR((lo.x + hi.x) / 2 - reference.x, c.shiftX, 1e-9);
            }
            EXPECT_NEAR((lo.y + hi.y) / 2 - reference.y, c.shiftY, 1e-9);
        }
        table.ReleaseRecord(kFirstRecord);
    }
}

TEST_F(ExtrudedInstanceTest, AMirroredPartReadsBackAsTheBodyTheHostBuilds) {
    // The host mirrors a placed part's body before turning and moving it: the extrusion read back, placed
    // the same way, must cover the same box.
    // (The example part draws the profile's bounding rectangle: a rectangle off the extrusion's axis.)
    ExtrudedShape member;
    member.profileKind = kProfileRectangle;
    member.width = 0.3;
    member.profileDepth = 0.2;
    // The position and the turn of 0.2 put the rectangle off the axis, so that a mirror left out
    // on one side would show in the box.
    member.profilePosition = Vec3{0.4, 0.1, 0};
    member.profileDirection = Vec3{std::cos(0.2), std::sin(0.2), 0};
    member.depth = 2.5;
    member.axis = geo::Normalized(Vec3{1, 0.5, 0.3});
    member.refDirection = geo::Normalized(geo::Cross(Vec3{0, 0, 1}, member.axis));
    member.origin = Vec3{0.5, -0.2, 0.1};
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        ElemTable table(1);
        ASSERT_TRUE(GetExtrudedLibPart(member, table, kFirstRecord, "Ifc2x2_MemberExtruded"));
        // A reference into the record: the placement set here is there when the record is read and
        // when the host element is created from it.
        hostkit::HostObject& object = table.GetHostElem(kFirstRecord)->object;
        object.position[0] = 4;
        object.position[1] = 1;
        object.angle = 0.7;
        object.mirror = mirrored ? 1 : 0;
        ExtrudedShape back;
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
        // The box starts inside out, far beyond the size of the model, so that the first corner
        // sets all six bounds.
        Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const Vec3& p : BodyCorners(back)) {
            // Turn by 0.7 first, then move by (4, 1). Both are applied here because the extrusion
            // read back is in the element's own terms, without its placement; the mirror is
            // already in it.
            const Vec3 q{4 + std::cos(0.7) * p.x - std::sin(0.7) * p.y, 1 + std::sin(0.7) * p.x + std::cos(0.7) * p.y, p.z};
            lo = Vec3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = Vec3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
        ASSERT_EQ(table.CreateHostElem(kFirstRecord), 0);
        const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
        bool found = false;
        for (const host::Element3D& e : host::BuildModel3D(project())) {
            if (std::memcmp(&e.guid, &guid, sizeof guid) != 0)
                continue;
            found = true;
            // One box over the vertices of all the element's bodies. Boxes are compared, since the
            // host's vertices need not match the outline's corners in number or order.
            Vec3 blo{1e9, 1e9, 1e9}, bhi{-1e9, -1e9, -1e9};
            for (const host::Body3D& body : e.bodies)
                for (const host::Vertex3D& v : body.vertices) {
                    blo = Vec3{std::min(blo.x, v.x), std::min(blo.y, v.y), std::min(blo.z, v.z)};
                    bhi = Vec3{std::max(bhi.x, v.x), std::max(bhi.y, v.y), std::max(bhi.z, v.z)};
                }
            ExpectNear(lo, blo, "low corner of the box");
            ExpectNear(hi, bhi, "high corner of the box");
        }
        EXPECT_TRUE(found);
        table.ReleaseRecord(kFirstRecord);
    }
}

#include "geometry/ProfileKinds.h"
#include "geometry/ProfileOutlines.h"

#include <functional>

namespace {

// A profile contour as the IFC profile readers leave it: outline, kind, sizes, and the profile's position and
// x direction.
geo::CurveEvaluator Contour(const std::function<void(geo::CurveEvaluator&)>& make, const Vec3& at, double angle) {
    geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
    make(c);
    // The outline is made about its own origin first and then placed as a whole: turned by angle
    // about z and moved to at.
    c.Transform(geo::TranFromPlacement(at, Vec3{0, 0, 1}, Vec3{std::cos(angle), std::sin(angle), 0}));
    // Set after the transform and already in placed coordinates, so the transform cannot move them
    // a second time.
    c.Centre = at;
    c.RefDirection = Vec3{std::cos(angle), std::sin(angle), 0};
    return c;
}

} // namespace

TEST_F(ExtrudedInstanceTest, ProfileContoursAreRecognisedInTheirOrder) {
    const Vec3 at{0.1, 0.2, 0};
    const double angle = 0.5;
    struct Case {
        const char* what;
        std::function<void(geo::CurveEvaluator&)> make;
        int32_t type;
        std::vector<double> sizes; // in the order of the type's size parameters
        bool turned;               // the direction follows the profile (circles lie along x)
    };
    const Case cases[] = {
        {"I shape", [](geo::CurveEvaluator& c) { geo::MakeIShape(c, 0.2, 0.3, 0.01, 0.02, 0.005); }, 41,
         {0.2, 0.3, 0.02, 0.005, 0.01}, true},
        {"L shape", [](geo::CurveEvaluator& c) { geo::MakeLShape(c, 0.15, 0.1, 0.01, 0.004, 0.002, 0, 0.03, 0.05); },
         42, {0.1, 0.15, 0.01, 0.004, 0.002}, true},
        {"Z shape", [](geo::CurveEvaluator& c) { geo::MakeZShape(c, 0.2, 0.08, 0.01, 0.012, 0, 0); }, 45,
         {0.08, 0.2, 0.01, 0.012, 0, 0}, true},
        {"U shape", [](geo::CurveEvaluator& c) { geo::MakeUShape(c, 0.2, 0.08, 0.01, 0.015, 0, 0, 0, 0.02); }, 44,
         {0.08, 0.2, 0.01, 0.015, 0, 0}, true},
        {"T shape", [](geo::CurveEvaluator& c) { geo::MakeTShape(c, 0.2, 0.15, 0.02, 0.03, 0.001, 0.002, 0.003, 0, 0, 0.1); },
         43, {0.15, 0.2, 0.02, 0.03, 0.001, 0.002, 0.003}, true},
        {"rectangle", [](geo::CurveEvaluator& c) { geo::MakeRectangle(c, 0.3, 0.5); }, 10, {0.3, 0.5}, true},
        {"hollow rectangle", [](geo::CurveEvaluator& c) {
             geo::MakeRectangleHollow(c, 0.4, 0.2, 0.02, 0, 0);
             // The kind is set by hand here, as for the trapezium and the ellipse; the other
             // lambdas call just their make function.
             c.ProfileKind = geo::kProfileRectangleHollow;
         }, 11, {0.4, 0.2, 0.02}, true},
        {"trapezium", [](geo::CurveEvaluator& c) {
             geo::MakeTrapezium(c, 0.4, 0.2, 0.3, 0.05);
             c.ProfileKind = geo::kProfileTrapezium;
         }, 30, {0.4, 0.2, 0.05, 0.3}, true},
        {"circle", [](geo::CurveEvaluator& c) { geo::MakeCircle(c, 0.4); }, 20, {0.4}, false},
        {"hollow circle", [](geo::CurveEvaluator& c) { geo::MakeCircleHollow(c, 0.4, 0.05); }, 21, {0.4, 0.05}, false},
        {"ellipse", [](geo::CurveEvaluator& c) {
             geo::MakeEllipse(c, 0.3, 0.2);
             c.ProfileKind = geo::kProfileEllipse;
         }, 22, {0.3, 0.2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geo::CurveEvaluator contour = Contour(c.make, at, angle);
        RecognizedProfile found;
        ASSERT_TRUE(RecognizeProfile(contour, found));
        EXPECT_EQ(found.profileType, c.type);
        // Runs over the listed sizes, so those a case leaves out are not compared: the hollow
        // rectangle lists three.
        for (size_t k = 0; k < c.sizes.size(); ++k)
            EXPECT_NEAR(found.sizes[k], c.sizes[k], 1e-9) << "size " << k;
        if (c.type != 21) { // a hollow circle's reference point is the corner of its box
            ExpectNear(found.position, at, "position");
        }
        ExpectNear(found.direction, c.turned ? Vec3{std::cos(angle), std::sin(angle), 0} : Vec3{1, 0, 0}, "direction");
    }

    // An arbitrary outline, and a rectangular one read as arbitrary, have no type.
    geo::CurveEvaluator arbitrary(geo::kCurvePolygon, 1.0);
    arbitrary.ProfileKind = geo::kProfileArbitrary;
    // A unit square, closed by repeating its first point. By its corners it could pass as a
    // rectangle; the kind is what rules that out.
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 0}})
        arbitrary.AddPoint(p);
    RecognizedProfile none;
    // Filled beforehand, so that the zero position checked below shows that a failed recognition
    // clears what was there.
    none.position = at;
    EXPECT_FALSE(RecognizeProfile(arbitrary, none));
    EXPECT_EQ(none.profileType, 0);
    ExpectNear(none.position, Vec3{}, "no position");
    ExpectNear(none.direction, Vec3{1, 0, 0}, "no direction");
}

TEST_F(ExtrudedInstanceTest, RecognisedContoursComeBackFromTheFixedPart) {
    // The contour's type decides the parameters; read back, the part gives the contour's corners again.
    const Vec3 at{0.1, 0.2, 0};
    const double angle = 0.5;
    const std::pair<const char*, std::function<void(geo::CurveEvaluator&)>> cases[] = {
        {"I shape", [](geo::CurveEvaluator& c) { geo::MakeIShape(c, 0.2, 0.3, 0.01, 0.02, 0); }},
        {"rectangle", [](geo::CurveEvaluator& c) { geo::MakeRectangle(c, 0.3, 0.5); }},
        {"trapezium", [](geo::CurveEvaluator& c) {
             geo::MakeTrapezium(c, 0.4, 0.2, 0.3, 0.05);
             c.ProfileKind = geo::kProfileTrapezium;
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        const geo::CurveEvaluator contour = Contour(make, at, angle);
        ExtrudedShape column;
        column.profileKind = kProfileArbitrary;
        column.outer = {ProfileRow{0, 0, 0}, ProfileRow{1, 0, 0}, ProfileRow{1, 1, 0}}; // stands for no type
        column.depth = 3;
        ElemTable table(1);
        // The contour is passed beside the shape, and the type is recognised from it. Had the
        // triangle decided, the kind would come back as arbitrary.
        ASSERT_TRUE(GetExtrudedLibPart(column, contour, table, kFirstRecord, "Ifc2x2_ColumnExtruded"));
        ExtrudedShape back;
        ASSERT_TRUE(ExtrudedFromLibPart(table, kFirstRecord, back));
        EXPECT_NE(back.profileKind, kProfileArbitrary);
        size_t corners = 0;
        for (const ProfileRow& r : back.outer) {
            if (r.status != 0)
                continue;
            ++corners;
            bool near = false;
            // A corner may match any point of the contour, as the rows need not start at the same
            // one.
            for (int32_t k = 0; k < contour.Points.GetCount() && !near; ++k)
                near = geo::DistanceXY(contour.Points.At(k), Vec3{r.x, r.y, 0}) < 1e-6;
            EXPECT_TRUE(near) << "corner (" << r.x << ", " << r.y << ")";
        }
        // The other direction: the corners may be at most two fewer than the contour's points,
        // which leaves room for a repeated closing point. An empty contour would wrap the
        // subtraction to a huge number and fail.
        EXPECT_GE(corners + 1, size_t(contour.Points.GetCount()) - 1);
        table.ReleaseRecord(kFirstRecord);
    }
}
