// Extrusions from host elements: contours read from element polygons and sections, the extrusions of the
// example project's columns, beams, slabs and zones measured against the host's own bodies, roofs with
// holes, cut planes, clipping openings, and the queries and comparison of extrusions.
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/VectorImage.h"

#include "host/ProjectFile.h"
#include "hostlayer/HostLayer.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using namespace geo;
using namespace hostkit;

namespace {

// Copies the raw memory of the array, so T must be a plain struct or number type. The length is
// passed explicitly because the data holds zero bytes: three int32_t ends give a string of 12
// bytes, where a constructor without a length would stop at the first zero.
template <typename T, size_t N>
std::string Bytes(const T (&items)[N]) {
    return std::string(reinterpret_cast<const char*>(items), sizeof items);
}

// Adds the points as they come and does not close the contour. A caller that wants a closed one
// repeats the first point at the end, which PlanArea relies on.
CurveEvaluator Polygon(std::initializer_list<Vec3> points) {
    CurveEvaluator c(kCurveOpen, 1.0);
    for (const Vec3& p : points)
        c.AddPoint(p);
    return c;
}

// The unit-square box extrusion of the given depth standing on the origin.
CXExtruded Box(double depth) {
    CXExtruded e;
    e.outer = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    e.outer.ProfileKind = kProfileRectangle;
    // The direction and the axes keep their constructor values. The tests using Box count on these
    // meaning a sweep straight up from z = 0, so a change of those defaults shows up here.
    e.depth = depth;
    e.SetStatusFlag(true);
    return e;
}

// Shoelace formula in x and y; z and arcs are ignored. There is no wrap from the last point to the
// first, so the contour must repeat its start. For the unit square the terms are 0, 1, 1 and 0,
// giving 2 / 2 = 1. The absolute value makes the result independent of the running direction, and
// a contour of fewer than two points has area 0.
double PlanArea(const CurveEvaluator& c) {
    double twice = 0;
    for (int32_t k = 0; k + 1 < c.Points.GetCount(); ++k)
        twice += c.Points.At(k).x * c.Points.At(k + 1).y - c.Points.At(k + 1).x * c.Points.At(k).y;
    return std::fabs(twice) / 2;
}

class ExtrudedHostTest : public RecordsTest {
protected:
    // Loads one element into the table's first record. The guid names the element to fetch, so it
    // has to be set after the clear and before FetchElem. The tests make tables of one record and
    // therefore use kFirstRecord throughout.
    bool Fetch(ElemTable& table, const HostGuid& guid) {
        table.ClearRecord(kFirstRecord);
        table.SetGuid(kFirstRecord, guid);
        return table.FetchElem(kFirstRecord);
    }
    // The extrusion of the element of record 0, the body the host's model gives it and its volume.
    static bool ExtrusionAndBody(ElemTable& table, CXExtruded& e, CXBrep& body, double& volume) {
        TranMat34 identity;
        identity.SetIdentity();
        // The chain stops at the first failure: no body is built for an element that is not an
        // extrusion, and volume keeps the caller's value unless GetVolume is reached. The identity
        // leaves the body where the host places it, which is why callers add the storey level to
        // the extrusion's points before comparing.
        return e.FromElement(table, kFirstRecord) && body.FromElement(table, kFirstRecord, identity, false) && body.GetVolume(volume);
    }
};

} // namespace

TEST_F(ExtrudedHostTest, SlabContoursAreRenumberedFromZero) {
    const host::Element& slab = AddElement(kElemSlab, [](host::Element& e) {
        e.Record().slab.level = 0.3;
        e.Record().slab.thickness = 0.3;
        // Entry 0 is a filler, since the polygon data counts from 1. With ends 0, 5, 10 the first
        // contour is entries 1 to 5 and the second is entries 6 to 10, both with their first point
        // repeated.
        const HostCoord coords[] = {{0, 0}, {0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}, {2, 1}, {2, 3}, {4, 3}, {4, 1}, {2, 1}};
        const int32_t ends[] = {0, 5, 10};
        // The arc's vertices are numbered through the whole polygon. The hole starts at entry 6,
        // so 7 and 8 must come out as 7 - 6 = 1 and 8 - 6 = 2 in the hole's own contour.
        const HostPolyArc arcs[] = {{7, 8, 0.5}};
        e.memo.slots[kMemoCoords] = Bytes(coords);
        e.memo.slots[kMemoEnds] = Bytes(ends);
        e.memo.slots[kMemoArcs] = Bytes(arcs);
        // The counts have to agree with the memo arrays: 10 coordinates without the filler, 2
        // contours, 1 arc.
        e.Record().slab.poly = HostPolyCounts{10, 2, 1};
    });
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, slab.RecordCopy().header.guid));
    CurveEvaluator hole(kCurveOpen, 1.0);
    ASSERT_TRUE(hole.FromHostElement(table, kFirstRecord, 2));
    ASSERT_EQ(hole.Points.GetCount(), 5);
    EXPECT_EQ(hole.Points.At(0).x, 2);
    EXPECT_EQ(hole.Points.At(2).y, 3);
    ASSERT_EQ(hole.Arcs.GetCount(), 1);
    EXPECT_EQ(hole.Arcs.At(0).From, 1);
    EXPECT_EQ(hole.Arcs.At(0).To, 2);
    EXPECT_EQ(hole.Arcs.At(0).Angle, 0.5);
    CurveEvaluator outer(kCurveOpen, 1.0);
    ASSERT_TRUE(outer.FromHostElement(table, kFirstRecord, 1));
    // The arc lies between vertices of the hole, so reading the outline must leave it out instead
    // of attaching it to a side with a similar number.
    EXPECT_EQ(outer.Arcs.GetCount(), 0);
    CurveEvaluator missing(kCurveOpen, 1.0);
    // Contours are numbered from 1. Both 0 and a number past the last contour are refused.
    EXPECT_FALSE(missing.FromHostElement(table, kFirstRecord, 3));
    EXPECT_FALSE(missing.FromHostElement(table, kFirstRecord, 0));

    // The extrusion: outer contour and both holes... here one hole, at z 0 in the slab's own system.
    CXExtruded e;
    ASSERT_TRUE(e.FromElement(table, kFirstRecord));
    EXPECT_EQ(e.holes.GetCount(), 1);
    // A slab's hole runs along the slab's own sweep and gets no vector of its own; compare the
    // roof test, where there is one vector for each hole.
    EXPECT_EQ(e.holeVectors.GetCount(), 0);
    EXPECT_NEAR(e.depth, 0.3, 1e-12);
    EXPECT_NEAR(e.GetLocalTran().origin.z, 0.0, 1e-12); // level minus thickness
    for (int32_t k = 0; k < e.holes.GetContour(0).Points.GetCount(); ++k)
        EXPECT_EQ(e.holes.GetContour(0).Points.At(k).z, 0.0);
}

TEST_F(ExtrudedHostTest, BeamSectionHangsBelowItsLevelAndHasOneContour) {
    const host::Element& beam = AddElement(kElemBeam, [](host::Element& e) {
        HostBeam& b = e.Record().beam;
        b.begin[0] = 0;
        b.begin[1] = 0;
        b.end[0] = 4;
        b.end[1] = 0;
        // In the section's system x runs along the height from -0.2 to 0, so the body hangs below
        // its level. y runs across the width, moved by the offset: -0.4 / 2 - 0.1 = -0.3 to 0.4 /
        // 2 - 0.1 = 0.1.
        b.height = 0.2;
        b.width = 0.4;
        b.verticalOffset = 0.1;
    });
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, beam.RecordCopy().header.guid));
    CurveEvaluator section(kCurveOpen, 1.0);
    ASSERT_TRUE(section.FromHostElement(table, kFirstRecord, 1));
    Vec3 lo, size;
    ASSERT_TRUE(section.GetExtent(&lo, &size));
    EXPECT_NEAR(lo.x, -0.2, 1e-12);
    EXPECT_NEAR(lo.x + size.x, 0, 1e-12);
    EXPECT_NEAR(lo.y, -0.3, 1e-12);
    EXPECT_NEAR(lo.y + size.y, 0.1, 1e-12);
    CurveEvaluator second(kCurveOpen, 1.0);
    // The plain beam section is a single outline, so asking for contour 2 must fail and not return
    // the first one again.
    EXPECT_FALSE(second.FromHostElement(table, kFirstRecord, 2));
}

TEST_F(ExtrudedHostTest, ExampleProjectExtrusionsFillTheHostsBodies) {
    host::Project house;
    std::string error;
    ASSERT_TRUE(host::LoadProject(IFC2X2_SOURCE_DIR "/examples/house.json", house, error)) << error;
    host().SetProject(house);
    // Collects the element types that were really measured. Without it the test would also pass on
    // a project holding none of them, because the loop body would not run.
    std::set<int32_t> types;
    for (const auto& [type, elements] : project().elements) {
        if (type != kElemColumn && type != kElemBeam && type != kElemSlab && type != kElemZone)
            continue;
        for (const host::Element& element : elements) {
            SCOPED_TRACE(host::ElemTypeName(type));
            ElemTable table(1);
            ASSERT_TRUE(Fetch(table, element.RecordCopy().header.guid));
            CXExtruded e;
            CXBrep body;
            double volume = 0;
            ASSERT_TRUE(ExtrusionAndBody(table, e, body, volume));
            // Straight prisms: the section's area (without its holes) times the depth.
            double section = PlanArea(e.outer);
            for (int32_t h = 0; h < e.holes.GetCount(); ++h)
                section -= PlanArea(e.holes.GetContour(h));
            // Area times depth is the volume only while the sweep is perpendicular to the section.
            // The tolerance is relative, so a large slab and a thin column are held to the same
            // precision.
            EXPECT_NEAR(section * e.depth, volume, 1e-9 * volume);
            // The world box of the extrusion against the body's.
            Vec3 lo, size, bodyLo, bodyHi;
            ASSERT_TRUE(e.GetBoundingBox(&lo, &size));
            ASSERT_TRUE(body.GetBoundingBox(bodyLo, bodyHi));
            // The extrusion is placed relative to its storey and the body in the whole model, so
            // the storey's level is added to z before the two are compared.
            const double level = GetStoryLevel(table.GetStoryIndex(kFirstRecord));
            // The box starts inside out, so that the first point passed to MinMax sets both ends.
            Vec3 worldLo{1e30, 1e30, 1e30}, worldHi{-1e30, -1e30, -1e30};
            // The bits of the counter choose the corner: bit 0 takes the far x, bit 1 the far y,
            // bit 2 the far z. Corner 5 (binary 101) is far in x and z and near in y. All eight
            // are needed because the local system may be turned. For a turned element whose
            // outline does not fill its own box this would give too large a result; the custom
            // section test transforms the outline's vertices instead.
            for (int corner = 0; corner < 8; ++corner) {
                Vec3 p{lo.x + (corner & 1 ? size.x : 0), lo.y + (corner & 2 ? size.y : 0),
                       lo.z + e.startOffset + (corner & 4 ? size.z : 0)};
                MinMax(e.GetLocalTran().TransformPoint(p) + Vec3{0, 0, level}, worldLo, worldHi);
            }
            for (double d : {worldLo.x - bodyLo.x, worldLo.y - bodyLo.y, worldLo.z - bodyLo.z, worldHi.x - bodyHi.x,
                             worldHi.y - bodyHi.y, worldHi.z - bodyHi.z})
                EXPECT_NEAR(d, 0, 1e-9);
            types.insert(type);
        }
    }
    // At least one column, beam, slab and zone must have passed through the loop.
    EXPECT_EQ(types.size(), 4u);
}

TEST_F(ExtrudedHostTest, CustomSectionExtrusionsFillTheHostsBodies) {
    // An L (area 0.06) drawn as the host keeps a member's own section.
    CXPagedArray<CurveEvaluator> contours;
    // The area is the foot 0.3 x 0.1 plus the upright 0.1 x 0.3 above it, 0.03 + 0.03 = 0.06. An L
    // has no symmetry that could hide a mirrored or turned section when its box is compared below.
    contours.Push(Polygon({{0, 0, 0}, {0.3, 0, 0}, {0.3, 0.1, 0}, {0.1, 0.1, 0}, {0.1, 0.4, 0}, {0, 0.4, 0}, {0, 0, 0}}));
    CXPagedArray<int16_t> fills;
    fills.Push(int16_t(11));
    HostHandle image = CurveEvaluatorList::ToVectorImage(contours, fills, 1);
    ASSERT_NE(image, nullptr);
    // The bytes are copied with the size taken from the handle, since the drawing is binary. The
    // copy must be made before the handle is released, and it then serves the elements of every
    // case.
    const std::string drawing(reinterpret_cast<const char*>(*image), size_t(MemHandle::GetSize(image)));
    MemHandle::Kill(&image);
    struct Case {
        const char* what;
        int32_t type;
        // For a column the angle is a rotation about its axis, and the slant is not used.
        double x, y, angle, slant; // a beam runs 4 from (x, y) along the angle
    };
    const Case cases[] = {
        {"beam along x", kElemBeam, 1, 2, 0, 0},
        {"turned, inclined beam", kElemBeam, 1, 2, 0.9, 0.4},
        {"beam inclined downward", kElemBeam, -3, 1, 2.5, -0.3},
        {"column", kElemColumn, 1, 2, 0, 0},
        {"turned column", kElemColumn, 3, 4, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::Element& element = AddElement(c.type, [&](host::Element& e) {
            if (c.type == kElemBeam) {
                HostBeam& b = e.Record().beam;
                b.begin[0] = c.x;
                b.begin[1] = c.y;
                // The end point is set 4 away from the start in plan. The slant goes in as a
                // separate angle, so the end coordinates are the same for a level and an inclined
                // beam.
                b.end[0] = c.x + 4 * std::cos(c.angle);
                b.end[1] = c.y + 4 * std::sin(c.angle);
                b.level = 2.5;
                b.slantAngle = c.slant;
                b.customSection = 1;
            } else {
                HostColumn& col = e.Record().column;
                col.position[0] = c.x;
                col.position[1] = c.y;
                col.angle = c.angle;
                // A second rotation of half the angle is given on top of the first. The turned
                // column therefore has 0.5 and 0.25, and leaving either out would show in the box
                // comparison.
                col.additionalRotation = c.angle / 2;
                col.height = 3;
                col.customSection = 1;
            }
            // Both slots get the same drawing, so the result does not depend on which of them is
            // read.
            e.memo.slots[kMemoExtraIn] = e.memo.slots[kMemoExtraOut] = drawing;
            e.Record().header.hasMemo = 1;
        });
        ElemTable table(1);
        ASSERT_TRUE(Fetch(table, element.RecordCopy().header.guid));
        CXExtruded e;
        CXBrep body;
        double volume = 0;
        ASSERT_TRUE(ExtrusionAndBody(table, e, body, volume));
        // The direction need not be of unit length. Normalized and multiplied by the depth, it is
        // the vector from the start section to the end section.
        const Vec3 sweep = Normalized(e.direction) * e.depth;
        // The volume of a prism is its base area times the height measured perpendicular to the
        // base. The outline's plane is horizontal in its own system, so that height is the z part
        // of the sweep, taken positive because the sweep may point down or be oblique.
        EXPECT_NEAR(PlanArea(e.outer) * std::fabs(sweep.z), volume, 1e-9);
        // Beams come to 0.06 x 4 = 0.24 and columns to 0.06 x 3 = 0.18. The slant does not change
        // the volume.
        EXPECT_NEAR(volume, 0.06 * (c.type == kElemBeam ? 4 : 3), 1e-9);
        // The section's corners at both ends of the sweep, in the model, against the host's body.
        Vec3 bodyLo, bodyHi;
        ASSERT_TRUE(body.GetBoundingBox(bodyLo, bodyHi));
        const double level = GetStoryLevel(table.GetStoryIndex(kFirstRecord));
        const LocalTran solid = e.GetSolidTran();
        Vec3 worldLo{1e30, 1e30, 1e30}, worldHi{-1e30, -1e30, -1e30};
        // A solid with straight edges reaches its extremes at its vertices, so the outline's
        // points at t = 0 and t = 1 are enough to give its exact box, in whatever way the solid is
        // turned.
        for (int32_t k = 0; k < e.outer.Points.GetCount(); ++k)
            for (double t : {0.0, 1.0})
                MinMax(solid.TransformPoint(e.outer.Points.At(k) + sweep * t) + Vec3{0, 0, level}, worldLo, worldHi);
        for (double d : {worldLo.x - bodyLo.x, worldLo.y - bodyLo.y, worldLo.z - bodyLo.z, worldHi.x - bodyHi.x,
                         worldHi.y - bodyHi.y, worldHi.z - bodyHi.z})
            EXPECT_NEAR(d, 0, 1e-9);
    }
}

TEST_F(ExtrudedHostTest, RoofHolesGetUpwardVectors) {
    // A pivotLength of 0 makes the two pivot points coincide, which is how the second half of the
    // test takes the roof's direction away while the polygon stays the same.
    auto addRoof = [this](double pivotLength, int32_t roofKind) -> const host::Element& {
        return AddElement(kElemRoof, [&](host::Element& e) {
            HostRoof& f = e.Record().roof;
            f.level = 3;
            f.thickness = 0.2;
            f.slopeAngle = 0.5;
            f.pivotBegin[0] = 0;
            f.pivotBegin[1] = 0;
            f.pivotEnd[0] = pivotLength;
            f.pivotEnd[1] = 0;
            f.sideFlag = 1;
            f.roofKind = roofKind;
            const HostCoord coords[] = {{0, 0}, {0, 0}, {8, 0}, {8, 6}, {0, 6}, {0, 0}, {1, 1}, {1, 2},
                                        {2, 2}, {2, 1}, {1, 1}, {4, 1}, {4, 2}, {5, 2}, {5, 1}, {4, 1}};
            // Three contours after the filler entry: the 8 x 6 outline in 1 to 5 and two square
            // holes in 6 to 10 and 11 to 15.
            const int32_t ends[] = {0, 5, 10, 15};
            e.memo.slots[kMemoCoords] = Bytes(coords);
            e.memo.slots[kMemoEnds] = Bytes(ends);
            f.poly = HostPolyCounts{15, 3, 0};
        });
    };
    const host::Element& roof = addRoof(8, 0);
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, roof.RecordCopy().header.guid));
    CXExtruded e;
    ASSERT_TRUE(e.FromElement(table, kFirstRecord));
    EXPECT_EQ(e.holes.GetCount(), 2);
    ASSERT_EQ(e.holeVectors.GetCount(), 2);
    // Vector k belongs to hole k, so the two lists must have the same length. The upward check is
    // made on the stored vector; the inverse transform is there to show that the roof's frame can
    // be inverted.
    for (int32_t k = 0; k < 2; ++k) {
        Vec3 inRoof;
        LocalTran frame = e.GetLocalTran();
        ASSERT_TRUE(frame.InverseTransformVector(e.holeVectors.GetVector(k), &inRoof));
        EXPECT_GT(e.holeVectors.GetVector(k).z, 0);
    }
    EXPECT_GT(e.direction.z, 0);

    // Without a pivot line no extrusion vector can be read: not an extrusion.
    const host::Element& flat = addRoof(0, 0);
    ElemTable flatTable(1);
    ASSERT_TRUE(Fetch(flatTable, flat.RecordCopy().header.guid));
    CXExtruded none;
    EXPECT_FALSE(none.FromElement(flatTable, kFirstRecord));
    // A failed read must also leave the status flag off, because the flag can be asked later
    // without the return value at hand.
    EXPECT_FALSE(none.GetStatusFlag());
}

TEST_F(ExtrudedHostTest, MarkedObjectsAreNeverExtrusions) {
    int32_t part = AddLibPart(1, "Generic", "", kGenericObjectSubtype);
    const host::Element& object = AddElement(kElemObject, [&](host::Element& e) { e.Record().object.libIndex = part; });
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, object.RecordCopy().header.guid));
    CXExtruded e;
    EXPECT_FALSE(e.FromElement(table, kFirstRecord));
    // The guid text is filled in even when the element is refused, so the caller can still tell
    // which element it was. The outline stays empty.
    EXPECT_EQ(e.GetGuidText().Compare(table.GuidText(kFirstRecord)), 0);
    EXPECT_EQ(e.outer.Points.GetCount(), 0);
}

TEST_F(ExtrudedHostTest, BeamCutPlanesAreKeptAcrossTheBeam) {
    const host::Element& beam = AddElement(kElemBeam, [](host::Element& e) {
        HostBeam& b = e.Record().beam;
        b.begin[0] = 1;
        b.begin[1] = 1;
        b.end[0] = 1;
        b.end[1] = 5;
        b.height = 0.3;
        b.width = 0.2;
        // The item is zeroed before its eight values are copied in, so no field is left undefined.
        // The slot gets the bytes of exactly one item, which makes one cut plane.
        HostMemoItem item{};
        const double values[8] = {0, 0, 1, 0.1, 0, 0, 0, 0};
        std::memcpy(item.value, values, sizeof values);
        e.memo.slots[kMemoItems].assign(reinterpret_cast<const char*>(&item), sizeof item);
    });
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, beam.RecordCopy().header.guid));
    CXExtruded e;
    ASSERT_TRUE(e.FromElement(table, kFirstRecord));
    ASSERT_EQ(e.cutPlanes.GetCount(), 1);
    const Vec3 x = e.GetLocalTran().TransformVector(kXAxis);
    EXPECT_NEAR(x.z, 0, 1e-12);
    // The beam runs from (1, 1) to (1, 5). The local x axis must be horizontal and have no part
    // along y, so it can point either way across the beam.
    EXPECT_NEAR(Dot(x, Vec3{0, 1, 0}), 0, 1e-12); // across the beam, which runs along y
    CutParams cut;
    ASSERT_TRUE(e.cutPlanes.Get(cut, 0));
    EXPECT_NEAR(cut.normal.z, 1, 1e-12); // a horizontal cut stays horizontal in the turned system
}

TEST(ExtrudedContours, OffsetOrientAndBoundingRectangle) {
    CurveEvaluator square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    ASSERT_TRUE(square.OffsetPolygon(0.1));
    ASSERT_EQ(square.Points.GetCount(), 5);
    // A positive offset grows a counter-clockwise square. A corner moves by 0.1 along both axes,
    // (1, 0) to (1.1, -0.1), and the closing point has to move with the first.
    const Vec3 expected[] = {{-0.1, -0.1, 0}, {1.1, -0.1, 0}, {1.1, 1.1, 0}, {-0.1, 1.1, 0}, {-0.1, -0.1, 0}};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(square.Points.At(k).x, expected[k].x, 1e-12) << k;
        EXPECT_NEAR(square.Points.At(k).y, expected[k].y, 1e-12) << k;
    }
    CurveEvaluator repeated = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    // The repeated corner (1, 1) makes a side of length zero. Such a side has no direction to
    // offset along, so the whole call is refused.
    EXPECT_FALSE(repeated.OffsetPolygon(0.1));

    CurveEvaluator clockwise = Polygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    // Reversing five points sends vertex k to 4 - k. The arc from 1 to 2 becomes 4 - 2 = 2 to 4 -
    // 1 = 3, and its angle changes sign so that it still bulges to the same side.
    clockwise.AddArc(CurveArc{1, 2, -0.3});
    ASSERT_TRUE(clockwise.OrientTo(kZAxis));
    EXPECT_EQ(clockwise.Points.At(1).x, 1);
    EXPECT_EQ(clockwise.Points.At(1).y, 0);
    ASSERT_EQ(clockwise.Arcs.GetCount(), 1);
    EXPECT_EQ(clockwise.Arcs.At(0).From, 2);
    EXPECT_EQ(clockwise.Arcs.At(0).To, 3);
    EXPECT_EQ(clockwise.Arcs.At(0).Angle, 0.3);
    // The x axis lies in the contour's plane, so neither running direction can be said to face it.
    EXPECT_FALSE(clockwise.OrientTo(kXAxis));

    CXPagedArray<CurveEvaluator> list;
    list.Push(Polygon({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}}));
    CurveEvaluator box(kCurveOpen, 1.0);
    EXPECT_FALSE(box.FromPolygonList(list)); // the corner (2, 2) of the L's box is no vertex
    // The rectangle is filled in even though the result is false; false says that it is not fully
    // covered by vertices.
    EXPECT_EQ(box.Points.GetCount(), 5);
    // The second contour supplies the missing corner (2, 2). Corners are looked for over the whole
    // list, not within one contour.
    list.Push(Polygon({{1.5, 1.5, 0}, {2, 2, 0}}));
    CurveEvaluator covered(kCurveOpen, 1.0);
    EXPECT_TRUE(covered.FromPolygonList(list));
    CXPagedArray<CurveEvaluator> empty;
    EXPECT_FALSE(covered.FromPolygonList(empty));
}

TEST(ExtrudedQueries, PointsOnTheBottomAreInsideAndOnTheTopOutside) {
    CXExtruded e = Box(2);
    e.objectTran = TranFromPlacement(Vec3{10, 0, 0}, kZAxis, kXAxis);
    EXPECT_TRUE(e.TestPoint(Vec3{10.5, 0.5, 0}, 1e-5));
    // The sweep is half open: z = 0 belongs to it and z = 2 does not, so a point on the face
    // between two stacked extrusions counts for just one of them. The tolerance of 1e-5 does not
    // change that.
    EXPECT_FALSE(e.TestPoint(Vec3{10.5, 0.5, 2}, 1e-5));
    EXPECT_TRUE(e.TestPoint(Vec3{10.5, 0.5, 1.9}, 1e-5));
    EXPECT_FALSE(e.TestPoint(Vec3{11.5, 0.5, 1}, 1e-5));
}

TEST(ExtrudedQueries, TheBoxHoldsEveryCornerOfATurnedExtrusion) {
    // A unit square turned by 45 degrees about the vertical and swept up by 2.
    CXExtruded e = Box(2);
    e.refDirection = Normalized(Vec3{1, 1, 0});
    Vec3 minimum, size;
    ASSERT_TRUE(e.GetBoundingBox(&minimum, &size));
    // The corner (1, 0) turns to (0.707, 0.707), (0, 1) to (-0.707, 0.707) and (1, 1) to (0,
    // 1.414). Both plan sizes are therefore the diagonal, and the minimum x is negative although
    // the outline has no negative x.
    EXPECT_NEAR(minimum.x, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(minimum.y, 0, 1e-12);
    EXPECT_NEAR(size.x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(size.y, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(size.z, 2, 1e-12);
}

TEST(ExtrudedQueries, BeamAxesAndProfileNormals) {
    // A beam section standing across the x axis: 0.2 wide along y, 0.3 high.
    auto section = [](const Vec3& x, const Vec3& up) {
        CXExtruded e;
        const Vec3 a = x * 0.2, b = up * 0.3;
        e.outer = Polygon({{0, 0, 0}, a, a + b, b, {0, 0, 0}});
        e.outer.ProfileKind = kProfileRectangle;
        e.depth = 4;
        return e;
    };
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    struct Case {
        const char* what;
        CXExtruded e;
        Vec3 direction;
        bool beam;
    } cases[] = {
        {"upright section", section(kYAxis, kZAxis), kZAxis, true},
        {"section lying flat", section(kYAxis, kXAxis), kZAxis, true},
        {"section turned in its plane", section(Vec3{0, c, s}, Vec3{0, -s, c}), kZAxis, false},
        {"swept sideways", section(kYAxis, kZAxis), Vec3{0, 0.5, 1}, false},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.e.direction = k.direction;
        EXPECT_EQ(k.e.CheckBeamAxis(), k.beam);
    }

    // The profile normal points up whichever way the outline runs; a line has none.
    for (bool clockwise : {false, true}) {
        CXExtruded e = Box(1);
        if (clockwise)
            e.outer = Polygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
        Vec3 n;
        ASSERT_TRUE(e.GetProfileNormal(n));
        EXPECT_NEAR(n.z, 1, 1e-12);
        EXPECT_TRUE(e.IsProfileNormalParallel(kZAxis));
        EXPECT_TRUE(e.IsDirectionParallel(kZAxis));
    }
    CXExtruded line = Box(1);
    // Three points on one line span no plane and so give no normal.
    line.outer = Polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Vec3 none;
    EXPECT_FALSE(line.GetProfileNormal(none));
    // The sweep is judged in the storey: a box whose object system lies on its side sweeps along y.
    CXExtruded lying = Box(1);
    lying.objectTran = TranFromPlacement(Vec3{0, 0, 0}, Vec3{0, -1, 0}, kXAxis);
    EXPECT_FALSE(lying.IsDirectionParallel(kZAxis));
    // The object's z axis is (0, -1, 0), so the sweep runs along -y and is still parallel to y:
    // the check ignores the sign.
    EXPECT_TRUE(lying.IsDirectionParallel(kYAxis));
}

TEST(ExtrudedQueries, Comparison) {
    CXExtruded a = Box(2);
    a.holes.AddContour(Polygon({{0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.4, 0.4, 0}, {0.2, 0.2, 0}}));
    a.holeVectors.AddVector(Vec3{0, 0, 1});
    CXExtruded same;
    same = a;
    // The results checked here are 1 for the same body in the same place, 2 for the same body
    // moved, and 3 for different bodies. A null pointer is accepted where the movement is not
    // wanted.
    EXPECT_EQ(a.Compare(same, nullptr), 1);

    // The same body moved: the contours move with their object system.
    CXExtruded moved;
    moved = a;
    const LocalTran shift = TranFromPlacement(Vec3{3, 4, 0}, kZAxis, Vec3{0, 1, 0});
    moved.objectTran = shift;
    moved.outer.Transform(shift);
    moved.holes.GetContour(0).Transform(shift);
    LocalTran relative;
    ASSERT_EQ(a.Compare(moved, &relative), 2);
    // The shift turns x onto y and moves by (3, 4, 0), so (1, 0, 0) goes to (0, 1, 0) + (3, 4, 0)
    // = (3, 5, 0). This fixes the sense of the result: from a to moved, not back.
    const Vec3 image = relative.TransformPoint(Vec3{1, 0, 0});
    EXPECT_NEAR(image.x, 3, 1e-12);
    EXPECT_NEAR(image.y, 5, 1e-12);

    CXExtruded extraHole;
    extraHole = a;
    extraHole.holes.AddContour(Polygon({{0.6, 0.6, 0}, {0.8, 0.6, 0}, {0.8, 0.8, 0}, {0.6, 0.6, 0}}));
    extraHole.holeVectors.AddVector(Vec3{0, 0, 1});
    EXPECT_EQ(a.Compare(extraHole, nullptr), 3);
    CXExtruded deeper;
    deeper = a;
    deeper.depth = 2.1;
    EXPECT_EQ(a.Compare(deeper, nullptr), 3);
}

TEST(ExtrudedQueries, Footprints) {
    CXExtruded box = Box(3);
    box.outer.SetElevation(1);
    CurveEvaluator plan(kCurveOpen, 1.0);
    ASSERT_TRUE(box.GetFootprint(plan));
    ASSERT_EQ(plan.Points.GetCount(), 5);
    // The outline was lifted to z = 1, but a footprint is laid down at z = 0.
    EXPECT_EQ(plan.Points.At(2).z, 0);
    EXPECT_EQ(plan.Points.At(2).x, 1);

    CXExtruded wall;
    // The outline stands upright in the plane x = 0, so its own plan area is nothing. The
    // footprint comes from sweeping its width of 1 along x by 2, a closed rectangle of area 2.
    wall.outer = Polygon({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}});
    wall.direction = kXAxis;
    wall.depth = 2;
    CurveEvaluator footprint(kCurveOpen, 1.0);
    ASSERT_TRUE(wall.GetFootprint(footprint));
    ASSERT_EQ(footprint.Points.GetCount(), 5);
    EXPECT_NEAR(PlanArea(footprint), 2, 1e-12);
    EXPECT_TRUE(IsNear(footprint.Points.At(0), footprint.Points.At(4), 1e-12));
}

TEST(ExtrudedQueries, SimpleColumns) {
    CXExtruded column = Box(3);
    EXPECT_TRUE(column.IsVerticalSimpleColumn());
    CXExtruded holed = Box(3);
    holed.holes.AddContour(Polygon({{0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.4, 0.4, 0}, {0.2, 0.2, 0}}));
    EXPECT_FALSE(holed.IsVerticalSimpleColumn());
    CXExtruded round;
    round.outer = Polygon({{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}});
    round.outer.ProfileKind = kProfileCircle;
    // For a circle this slot holds the diameter, here 2 for the radius of 1 that the points show.
    // No arcs are added, so the kind and the slot are what mark the shape as round.
    round.outer.Params[kSlotDepth] = 2;
    round.depth = 3;
    EXPECT_TRUE(round.IsVerticalSimpleColumn());
    // Even a lean of one in a thousand is no longer vertical.
    round.direction = Vec3{0.001, 0, 1};
    EXPECT_FALSE(round.IsVerticalSimpleColumn());
    EXPECT_NEAR(column.GetVerticalHeight(), 3, 1e-12);
}

TEST(ExtrudedQueries, ClippedOpenings) {
    CurveEvaluator boundary = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    CutParams horizontal;
    horizontal.normal = kZAxis;
    horizontal.distance = 2;
    CXExtruded e;
    // Starts as true, so that the false expected below proves that the call wrote it.
    bool below = true;
    ASSERT_TRUE(e.FromClippedOpening(LocalTran(), boundary, horizontal, &below));
    EXPECT_FALSE(below);
    EXPECT_NEAR(e.depth, 0.1, 1e-12);
    Vec3 lo, size;
    ASSERT_TRUE(e.outer.GetExtent(&lo, &size));
    // The outline grows by 0.05 on every side, from -0.05 to 1.05, which makes the sizes 1 + 2 x
    // 0.05 = 1.1. It is carried up to the cut plane at z = 2.
    EXPECT_NEAR(lo.x, -0.05, 1e-12);
    EXPECT_NEAR(size.x, 1.1, 1e-12);
    EXPECT_NEAR(size.y, 1.1, 1e-12);
    EXPECT_NEAR(lo.z, 2, 1e-12);
    // What the library-part makers read: the grown outline in the extrusion's plane, that plane's system.
    ASSERT_TRUE(e.profileShape.GetExtent(&lo, &size));
    EXPECT_NEAR(lo.x, -0.05, 1e-12);
    EXPECT_NEAR(lo.y, -0.05, 1e-12);
    EXPECT_NEAR(lo.z, 0, 1e-12);
    EXPECT_NEAR(size.x, 1.1, 1e-12);
    EXPECT_NEAR(size.y, 1.1, 1e-12);
    EXPECT_NEAR(e.extrusionTran.origin.z, 2, 1e-12);
    EXPECT_NEAR(e.extrusionTran.TransformVector(kZAxis).z, 1, 1e-12);

    CutParams vertical;
    // A vertical plane runs along the direction in which the flat boundary would be carried onto
    // it, so no outline can be formed there.
    vertical.normal = kXAxis;
    vertical.distance = 1;
    CXExtruded none;
    EXPECT_FALSE(none.FromClippedOpening(LocalTran(), boundary, vertical, &below));
}
