// Extrusions written by the export side and read back by the import side: every profile kind, profile voids
// and clipping chains give back their source within 1e-6; and the clipping-chain and styled-item bounds; and the
// openings of a slab read as its holes.
#include "GeometryIfcSupport.h"

#include "geometry/CXExtruded.h"
#include "geometry/ProfileKinds.h"
#include "geometry/ProfileOutlines.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ExtrudedIfc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace geo;
using namespace geoifc_test;

namespace {

constexpr double kRoundTrip = 1e-6;

// The distinct vertices of a closed contour (the closing repeat left out).
std::vector<Vec3> Vertices(const CurveEvaluator& c) {
    std::vector<Vec3> out;
    for (int32_t k = 0; k < c.Points.GetCount(); ++k)
        out.push_back(c.Points.At(k));
    if (out.size() > 1 && Distance(out.front(), out.back()) < kRoundTrip)
        out.pop_back();
    return out;
}

// Every vertex of a lies within 1e-6 of a vertex of b and the other way round.
::testing::AssertionResult SameVertices(const CurveEvaluator& a, const CurveEvaluator& b) {
    const std::vector<Vec3> va = Vertices(a), vb = Vertices(b);
    auto covered = [](const std::vector<Vec3>& from, const std::vector<Vec3>& in) -> int {
        for (size_t k = 0; k < from.size(); ++k) {
            bool found = false;
            for (const Vec3& q : in)
                found = found || DistanceXY(from[k], q) < kRoundTrip;
            if (!found)
                return int(k);
        }
        return -1;
    };
    const int missingA = covered(va, vb), missingB = covered(vb, va);
    if (missingA < 0 && missingB < 0)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (missingA >= 0)
        failure << "source vertex " << missingA << " (" << va[size_t(missingA)].x << ", " << va[size_t(missingA)].y
                << ") not read back; ";
    if (missingB >= 0)
        failure << "read vertex " << missingB << " (" << vb[size_t(missingB)].x << ", " << vb[size_t(missingB)].y
                << ") not in the source";
    return failure;
}

// The area enclosed by a contour of straight and circular segments.
double ContourArea(const CurveEvaluator& c) {
    double twice = 0;
    for (int32_t k = 0; k + 1 < c.Points.GetCount(); ++k) {
        const Vec3 a = c.Points.At(k), b = c.Points.At(k + 1);
        twice += a.x * b.y - b.x * a.y;
        if (const CurveArc* arc = c.FindArc(k)) {
            const double chord = Distance(a, b), theta = std::fabs(arc->Angle);
            const double r = chord / (2 * std::sin(theta / 2));
            twice += (arc->Angle > 0 ? 1 : -1) * r * r * (theta - std::sin(theta));
        }
    }
    return std::fabs(twice) / 2;
}

struct ProfileCase {
    const char* name;
    std::function<void(CurveEvaluator&)> make;
};

// Outlines as the profile makers lay them out, moved off the origin so that positions are exercised.
std::vector<ProfileCase> ProfileCases() {
    return {
        {"rectangle", [](CurveEvaluator& c) { MakeRectangle(c, 0.3, 0.5); }},
        {"hollow rectangle", [](CurveEvaluator& c) {
             MakeRectangleHollow(c, 0.4, 0.2, 0.02, 0, 0);
             c.ProfileKind = kProfileRectangleHollow;
         }},
        {"circle", [](CurveEvaluator& c) { MakeCircle(c, 0.4); }},
        {"hollow circle", [](CurveEvaluator& c) { MakeCircleHollow(c, 0.4, 0.05); }},
        {"ellipse", [](CurveEvaluator& c) {
             c.ProfileKind = kProfileEllipse;
             c.Params[kSlotSemiAxis1] = 0.3;
             c.Params[kSlotSemiAxis2] = 0.2;
             MakeEllipse(c, 0.3, 0.2);
         }},
        {"trapezium", [](CurveEvaluator& c) {
             // Its top edge ends short of the bottom edge's end, so its box's middle is no corner's midpoint.
             c.ProfileKind = kProfileTrapezium;
             MakeTrapezium(c, 0.4, 0.2, 0.2, 0.05);
         }},
        {"I shape", [](CurveEvaluator& c) { MakeIShape(c, 0.2, 0.3, 0.01, 0.02, 0); }},
        {"L shape", [](CurveEvaluator& c) { MakeLShape(c, 0.15, 0.1, 0.01, 0, 0, 0, 0.05, 0.075); }},
        {"U shape", [](CurveEvaluator& c) { MakeUShape(c, 0.2, 0.08, 0.01, 0.015, 0, 0, 0, 0.04); }},
        {"T shape", [](CurveEvaluator& c) { MakeTShape(c, 0.2, 0.2, 0.02, 0.03, 0, 0, 0, 0, 0, 0.1); }},
        {"Z shape", [](CurveEvaluator& c) { MakeZShape(c, 0.2, 0.08, 0.01, 0.012, 0, 0); }},
        {"C shape", [](CurveEvaluator& c) {
             c.ProfileKind = kProfileCShape;
             c.Params[kSlotDepth] = 0.2;
             c.Params[kSlotWidth] = 0.1;
             c.Params[kSlotThickness] = 0.005;
             c.Params[kSlotGirth] = 0.03;
             c.Params[kSlotOffsetX] = 0.05;
             MakeCShape(c, 0.2, 0.1, 0.005, 0.03, 0, 0.05);
         }},
        {"arbitrary", [](CurveEvaluator& c) {
             c.ProfileKind = kProfileArbitrary;
             for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{0.5, 0, 0}, Vec3{0.5, 0.1, 0}, Vec3{0.2, 0.4, 0}, Vec3{0, 0, 0}})
                 c.AddPoint(p);
         }},
    };
}

class ExtrudedImportTest : public ExportModelTest {
protected:
    // The body representations of the model read back, by identifier of their extrusion's index.
    IfcRepresentation_Hnd BodyOf(SdaiModel model, size_t index) {
        std::vector<SdaiInstance> reps = Extent(model, "IfcShapeRepresentation");
        EXPECT_LT(index, reps.size());
        return index < reps.size() ? IfcRepresentation_Hnd(reps[index]) : IfcRepresentation_Hnd();
    }
};

TEST_F(ExtrudedImportTest, EveryProfileKindComesBack) {
    const std::vector<ProfileCase> cases = ProfileCases();
    std::vector<CXExtruded> sources(cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        CXExtruded& e = sources[k];
        e.outer = CurveEvaluator(kCurvePolygon, CXAnyHandle::lengthFactor);
        cases[k].make(e.outer);
        // Placed as a profile read from a file stands: its Position is the contour's centre, placement and
        // reference direction.
        // A circle is written without reference direction: unturned.
        const bool turned = std::strcmp(cases[k].name, "circle") != 0;
        const LocalTran position = TranFromPlacement({1.5, -0.5, 0}, kZAxis, turned ? Normalized(Vec3{1, 1, 0}) : kXAxis);
        e.outer.Transform(position);
        e.outer.Centre = position.origin;
        e.outer.RefDirection = position.TransformVector(kXAxis);
        e.outer.Placement = position;
        e.depth = 2.5;
        e.SetStatusFlag(true);
        IfcShapeRepresentation_Hnd representation;
        LocalTran object;
        Vec3 offset;
        ASSERT_TRUE(e.WriteBodyRep(*exporter_, true, representation, object, offset)) << cases[k].name;
    }
    SdaiModel model = WriteCheckAndReadBack("profiles-back.ifc");
    ASSERT_NE(model, 0u);
    EdmCurrentModel = model;
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        CXExtruded read;
        ASSERT_TRUE(ReadIfc(read, BodyOf(model, k), LocalTran(), false));
        EXPECT_TRUE(SameVertices(sources[k].outer, read.outer));
        EXPECT_EQ(read.outer.Arcs.GetCount(), sources[k].outer.Arcs.GetCount());
        EXPECT_NEAR(ContourArea(read.outer), ContourArea(sources[k].outer), kRoundTrip);
        EXPECT_NEAR(read.depth, 2.5, kRoundTrip);
        EXPECT_NEAR(read.GetSolidTran().TransformVector(read.direction).z, 1, kRoundTrip);
    }
}

// A hollow profile read from a file and written again stands where the file put it: the profile's Position is
// taken from the placed outline, not from where the profile maker lays it out.
TEST_F(ExtrudedImportTest, HollowProfilesReadBackGoOutAtTheirPlace) {
    const std::vector<ProfileCase> all = ProfileCases();
    std::vector<ProfileCase> cases;
    for (const ProfileCase& c : all)
        if (std::strncmp(c.name, "hollow", 6) == 0)
            cases.push_back(c);
    ASSERT_EQ(cases.size(), 2u);
    const LocalTran position = TranFromPlacement({1.5, -0.5, 0}, kZAxis, Normalized(Vec3{1, 1, 0}));
    std::vector<CurveEvaluator> sources;
    for (const ProfileCase& c : cases) {
        CXExtruded e;
        e.outer = CurveEvaluator(kCurvePolygon, CXAnyHandle::lengthFactor);
        c.make(e.outer);
        e.outer.Transform(position);
        e.outer.Centre = position.origin;
        e.outer.RefDirection = position.TransformVector(kXAxis);
        e.depth = 2.5;
        e.SetStatusFlag(true);
        sources.push_back(e.outer);
        IfcShapeRepresentation_Hnd representation;
        LocalTran object;
        Vec3 offset;
        ASSERT_TRUE(e.WriteBodyRep(*exporter_, true, representation, object, offset)) << c.name;
    }
    const SdaiModel written = EdmCurrentModel;
    SdaiModel model = WriteCheckAndReadBack("hollow-profiles.ifc");
    ASSERT_NE(model, 0u);
    // Read as the import reads them, then written out again as they were read.
    CXExtruded read[2];
    for (size_t k = 0; k < cases.size(); ++k) {
        EdmCurrentModel = model;
        ASSERT_TRUE(ReadIfc(read[k], BodyOf(model, k), LocalTran(), false)) << cases[k].name;
        ASSERT_TRUE(SameVertices(sources[k], read[k].outer)) << cases[k].name;
        EdmCurrentModel = written;
        IfcShapeRepresentation_Hnd representation;
        LocalTran object;
        Vec3 offset;
        ASSERT_TRUE(read[k].WriteBodyRep(*exporter_, true, representation, object, offset)) << cases[k].name;
    }
    SdaiModel again = WriteCheckAndReadBack("hollow-profiles-again.ifc");
    ASSERT_NE(again, 0u);
    EdmCurrentModel = again;
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        CXExtruded back;
        ASSERT_TRUE(ReadIfc(back, BodyOf(again, cases.size() + k), LocalTran(), false));
        EXPECT_EQ(back.outer.ProfileKind, sources[k].ProfileKind);
        EXPECT_TRUE(SameVertices(sources[k], back.outer));
    }
}

TEST_F(ExtrudedImportTest, VoidsAndClippingChainsComeBack) {
    CXExtruded slab;
    slab.outer = CurveEvaluator(kCurvePolygon, CXAnyHandle::lengthFactor);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 3, 0}, Vec3{0, 3, 0}, Vec3{0, 0, 0}})
        slab.outer.AddPoint(p);
    CurveEvaluator hole(kCurvePolygon, CXAnyHandle::lengthFactor);
    for (const Vec3& p : {Vec3{1, 1, 0}, Vec3{1, 2, 0}, Vec3{2, 2, 0}, Vec3{2, 1, 0}, Vec3{1, 1, 0}})
        hole.AddPoint(p);
    slab.holes.AddContour(hole);
    slab.depth = 0.25;
    slab.SetStatusFlag(true);
    IfcShapeRepresentation_Hnd representation;
    LocalTran object;
    Vec3 offset;
    ASSERT_TRUE(slab.WriteBodyRep(*exporter_, true, representation, object, offset));

    CXExtruded box;
    box.outer = CurveEvaluator(kCurvePolygon, CXAnyHandle::lengthFactor);
    MakeRectangle(box.outer, 2, 1);
    box.depth = 3;
    box.SetStatusFlag(true);
    CutParams top, slanted;
    top.normal = kZAxis;
    top.distance = 2;
    slanted.normal = Vec3{1, 0, 1} * (1 / std::sqrt(2.0));
    slanted.distance = 1.5 / std::sqrt(2.0);
    box.cutPlanes.Add(top);
    box.cutPlanes.Add(slanted);
    ASSERT_TRUE(box.WriteBodyRep(*exporter_, true, representation, object, offset));

    SdaiModel model = WriteCheckAndReadBack("voids-and-cuts.ifc");
    ASSERT_NE(model, 0u);
    EdmCurrentModel = model;
    // The two bodies in either order: the clipped one carries the cut planes.
    std::vector<SdaiInstance> reps = Extent(model, "IfcShapeRepresentation");
    ASSERT_EQ(reps.size(), 2u);
    CXExtruded first, second;
    ASSERT_TRUE(ReadIfc(first, IfcRepresentation_Hnd(reps[0]), LocalTran(), false));
    ASSERT_TRUE(ReadIfc(second, IfcRepresentation_Hnd(reps[1]), LocalTran(), false));
    const bool firstIsBox = first.cutPlanes.GetCount() > 0;
    const CXExtruded& slabBack = firstIsBox ? second : first;
    const CXExtruded& boxBack = firstIsBox ? first : second;
    EXPECT_TRUE(SameVertices(slab.outer, slabBack.outer));
    ASSERT_EQ(slabBack.holes.GetCount(), 1);
    EXPECT_TRUE(SameVertices(hole, slabBack.holes.GetContour(0)));
    ASSERT_EQ(slabBack.holeVectors.GetCount(), 1);
    EXPECT_NEAR(slabBack.holeVectors.GetVector(0).z, 1, kRoundTrip);

    EXPECT_TRUE(SameVertices(box.outer, boxBack.outer));
    ASSERT_EQ(boxBack.cutPlanes.GetCount(), 2);
    for (int32_t k = 0; k < 2; ++k) {
        CutParams source, read;
        ASSERT_TRUE(box.cutPlanes.Get(source, k));
        bool found = false;
        for (int32_t j = 0; j < 2 && !found; ++j) {
            ASSERT_TRUE(boxBack.cutPlanes.Get(read, j));
            found = Distance(read.normal, source.normal) < kRoundTrip && std::fabs(read.distance - source.distance) < kRoundTrip;
        }
        EXPECT_TRUE(found) << "cut " << k;
    }
}

} // namespace

#include "geometry/ifc/ProductIfc.h"

namespace {

TEST_F(ExtrudedImportTest, BoundingBoxesAreWrittenInFileUnits) {
    CXBBox flat;
    IfcShapeRepresentation_Hnd none;
    flat.WriteIfcBoundingBox(none, *exporter_, {0, 0, 0}, {2, 3, 0});
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(flat.box.IsValid());
    const int32_t origin = exporter_->GetCachedOrigin().GetStepId();
    CXBBox box;
    IfcShapeRepresentation_Hnd written;
    box.WriteIfcBoundingBox(written, *exporter_, {0, 0, 0}, {2, 3, 4});
    ASSERT_TRUE(written.IsValid());
    EXPECT_STREQ(written.GetRepresentationType().GetText(), "BoundingBox");
    EXPECT_EQ(box.box.GetCorner().GetStepId(), origin); // the shared origin point
    SdaiModel model = WriteCheckAndReadBack("box.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> boxes = Extent(model, "IfcBoundingBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(RealAttr(boxes[0], "XDim"), 2000, 1e-9);
    EXPECT_NEAR(RealAttr(boxes[0], "YDim"), 3000, 1e-9);
    EXPECT_NEAR(RealAttr(boxes[0], "ZDim"), 4000, 1e-9);
}

} // namespace

#include "GeometryIfcFixture.h"
#include "binding/generated/entities/IfcProduct.h"
#include "geometry/ifc/PlacementIfc.h"

namespace {

class SlabHolesTest : public geometry_test::GeometryIfcTest {
protected:
    // The slab #37 of a fixture (its body #35) read with the holes its openings make; the openings left to the
    // opening import go into `unhandled`.
    void ReadSlabWithHoles(const char* fixture, CXExtruded& slab, std::vector<IfcOpeningElement_Hnd>& unhandled) {
        Load(fixture);
        LocalTran placement;
        GetProductLocalTran(placement, At<IfcProduct_Hnd>(37).GetObjectPlacement(), CXAnyHandle::lengthFactor);
        ASSERT_TRUE(ReadIfc(slab, At<IfcRepresentation_Hnd>(35), placement, true));
        EXPECT_TRUE(ReadIfcOpeningHoles(slab, At<IfcElement_Hnd>(37), &unhandled));
    }
};

// The opening import cuts a recess as an object of its own depth whatever the letter case of its ObjectType;
// the slab's holes pass it over in the same way, else it would also go through the whole slab.
TEST_F(SlabHolesTest, ARecessInAnyLetterCaseIsNoHoleOfTheSlab) {
    CXExtruded slab;
    std::vector<IfcOpeningElement_Hnd> unhandled;
    ASSERT_NO_FATAL_FAILURE(ReadSlabWithHoles("slab-recess-letter-case.ifc", slab, unhandled));
    EXPECT_TRUE(unhandled.empty());
    ASSERT_EQ(slab.holes.GetCount(), 1); // the through-opening at (3, 2) alone
    Vec3 minimum, size;
    ASSERT_TRUE(slab.holes.GetContour(0).GetExtent(&minimum, &size));
    EXPECT_NEAR(minimum.x, 2.75, 1e-9);
    EXPECT_NEAR(minimum.y, 1.75, 1e-9);
}

} // namespace

namespace {

// Only an opening that goes through the whole slab and lies inside its outline becomes a hole of it: a pocket
// that is not called a recess, a notch across the edge and an opening flush with the edge are left to the
// opening import, each once; the through-openings, as deep as the slab or deeper, are the holes.
TEST_F(SlabHolesTest, OnlyOpeningsThroughTheSlabAndInsideItBecomeHoles) {
    CXExtruded slab;
    std::vector<IfcOpeningElement_Hnd> unhandled;
    ASSERT_NO_FATAL_FAILURE(ReadSlabWithHoles("slab-openings-through-and-not.ifc", slab, unhandled));
    std::vector<int32_t> left;
    for (const IfcOpeningElement_Hnd& opening : unhandled)
        left.push_back(opening.GetStepId());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{109, 149, 169}));
    // The holes' lower left corners: the through-opening at (3, 2) and the deeper one at (2, 1).
    std::vector<std::pair<double, double>> corners;
    for (int32_t k = 0; k < slab.holes.GetCount(); ++k) {
        Vec3 minimum, size;
        ASSERT_TRUE(slab.holes.GetContour(k).GetExtent(&minimum, &size));
        corners.emplace_back(std::round(minimum.x * 100) / 100, std::round(minimum.y * 100) / 100);
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<double, double>>{{1.75, 0.75}, {2.75, 1.75}}));
    EXPECT_EQ(slab.holeVectors.GetCount(), slab.holes.GetCount());
}

} // namespace

namespace {

class ExtrusionItemsTest : public geometry_test::GeometryIfcTest {};

// One extruded box in each wrapping a representation may give it: styled items are looked through up to twenty
// deep, a clipping chain of differences gives one cut plane per half-space, and a representation with two
// solids side by side, a deeper wrapping or a chain that is no difference is not read as an extrusion.
TEST_F(ExtrusionItemsTest, AnExtrusionIsReadThroughItsWrappings) {
    Load("extrusion-items.ifc");
    struct Case {
        int32_t representation;
        const char* what;
        bool read;
        int32_t cuts;
    } cases[] = {
        {110, "two styled items", true, 0},
        {130, "twenty styled items", true, 0},
        {131, "twenty-one styled items", false, 0},
        {140, "the box beside a clipping of it", false, 0},
        {160, "a chain of three clippings", true, 3},
        {170, "a chain whose top is a union", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXExtruded e;
        EXPECT_EQ(ReadIfc(e, At<IfcRepresentation_Hnd>(c.representation), LocalTran(), false), c.read);
        EXPECT_EQ(e.valid, c.read);
        if (!c.read)
            continue;
        EXPECT_NEAR(e.depth, 1.0, 1e-9);
        Vec3 minimum, size;
        ASSERT_TRUE(e.outer.GetExtent(&minimum, &size));
        EXPECT_NEAR(size.x, 1.0, 1e-9);
        EXPECT_NEAR(size.y, 0.5, 1e-9);
        EXPECT_EQ(e.cutPlanes.GetCount(), c.cuts);
    }
}

} // namespace
