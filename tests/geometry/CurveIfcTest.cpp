// IFC curves read into contours: polylines, composite curves with their senses and nesting, trimmed lines,
// circles and ellipses.
#include "geometry/ifc/CurveImport.h"
#include "geometry/ifc/GeoIfcConstants.h"

#include "GeometryIfcFixture.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcPolyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

constexpr double kEps = 1e-9;

std::vector<Vec3> PointsOf(const CurveEvaluator& c) {
    std::vector<Vec3> out;
    for (int32_t k = 0; k < c.Points.GetCount(); ++k)
        out.push_back(c.Points.At(k));
    return out;
}

void ExpectPoints(const CurveEvaluator& c, const std::vector<Vec3>& expected) {
    const std::vector<Vec3> got = PointsOf(c);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].x, expected[k].x, kEps) << k;
        EXPECT_NEAR(got[k].y, expected[k].y, kEps) << k;
    }
}

class CurveIfcTest : public GeometryIfcTest {
protected:
    CurveEvaluator Contour() { return CurveEvaluator(kCurveOpen, 1000.0); }
};

TEST_F(CurveIfcTest, CompositeCurvesFollowTheirSegmentsSenses) {
    Load("curves.ifc");
    CurveEvaluator forward = Contour();
    ReadBoundedCurve(forward, At<IfcAnyHandle>(8), 0, true);
    ExpectPoints(forward, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}); // the joint point once
    CurveEvaluator backward = Contour();
    ReadBoundedCurve(backward, At<IfcAnyHandle>(8), 0, false);
    ExpectPoints(backward, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    // A segment whose parent is an unbounded line adds nothing.
    CurveEvaluator line = Contour();
    ReadBoundedCurve(line, At<IfcAnyHandle>(41), 0, true);
    EXPECT_EQ(line.Points.GetCount(), 0);
}

TEST_F(CurveIfcTest, TrimmedCirclesLinesAndEllipses) {
    Load("curves.ifc");
    struct ArcCase {
        int32_t id;
        std::vector<Vec3> points;
        std::vector<double> angles;
    };
    const ArcCase cases[] = {
        {12, {{1, 0, 0}, {0, 1, 0}}, {kHalfPi}},
        {13, {{1, 0, 0}, {0, 1, 0}}, {kHalfPi - kTwoPi}},                     // clockwise over three quarters
        {14, {{1, 0, 0}, {-1, 0, 0}, {1, 0, 0}}, {kPi, kPi}},                 // a full circle, whatever the sense
        {16, {{1, 0, 0}, {0, 1, 0}}, {kHalfPi}}, // trimmed by points under the parameter preference
        {17, {{1, 0, 0}, {0, 1, 0}}, {kHalfPi}},
    };
    for (const ArcCase& c : cases) {
        CurveEvaluator contour = Contour();
        ReadBoundedCurve(contour, At<IfcAnyHandle>(c.id), 0, true);
        SCOPED_TRACE(c.id);
        ExpectPoints(contour, c.points);
        ASSERT_EQ(contour.Arcs.GetCount(), static_cast<int32_t>(c.angles.size()));
        for (size_t k = 0; k < c.angles.size(); ++k) {
            EXPECT_NEAR(contour.Arcs.At(static_cast<int32_t>(k)).Angle, c.angles[k], 1e-12);
            EXPECT_EQ(contour.Arcs.At(static_cast<int32_t>(k)).From, static_cast<int32_t>(k));
        }
    }
    // Read backward, the quarter arc runs from its second trim to its first.
    CurveEvaluator backward = Contour();
    ReadBoundedCurve(backward, At<IfcAnyHandle>(12), 0, false);
    ExpectPoints(backward, {{0, 1, 0}, {1, 0, 0}});
    EXPECT_NEAR(backward.Arcs.At(0).Angle, -kHalfPi, 1e-12);

    // A trimmed line after a point adds only its far end.
    CurveEvaluator line = Contour();
    line.AddPoint({0, 0, 0});
    ReadBoundedCurve(line, At<IfcAnyHandle>(23), 0, true);
    ExpectPoints(line, {{0, 0, 0}, {2, 0, 0}});

    struct EllipseCase {
        int32_t id;
        Vec3 first, last, middle;
    };
    const double c45 = std::cos(kPi / 4);
    const EllipseCase ellipses[] = {
        {31, {2, 0, 0}, {0, 1, 0}, {2 * c45, c45, 0}},
        // Points in the third quadrant find their parameters there, under either preference.
        {34, {-2, 0, 0}, {0, -1, 0}, {-2 * c45, -c45, 0}},
        {35, {-2, 0, 0}, {0, -1, 0}, {-2 * c45, -c45, 0}},
    };
    for (const EllipseCase& c : ellipses) {
        CurveEvaluator contour = Contour();
        ReadBoundedCurve(contour, At<IfcAnyHandle>(c.id), 0, true);
        SCOPED_TRACE(c.id);
        ASSERT_EQ(contour.Points.GetCount(), kEllipseChords + 1);
        EXPECT_EQ(contour.Arcs.GetCount(), 0);
        const std::vector<Vec3> p = PointsOf(contour);
        EXPECT_NEAR(p.front().x, c.first.x, kEps);
        EXPECT_NEAR(p.front().y, c.first.y, kEps);
        EXPECT_NEAR(p.back().x, c.last.x, kEps);
        EXPECT_NEAR(p.back().y, c.last.y, kEps);
        EXPECT_NEAR(p[kEllipseChords / 2].x, c.middle.x, kEps);
        EXPECT_NEAR(p[kEllipseChords / 2].y, c.middle.y, kEps);
    }
}

TEST_F(CurveIfcTest, TrimsThatAgreeGiveTheSameContourUnderEveryTrimmingPreference) {
    // Each curve of the file comes three times, differing only in its trimming preference: cartesian,
    // parameter, unspecified. Where its point and parameter trims name the same places, all three read alike.
    Load("trimmed-curves.ifc");
    const char* const preferences[] = {"cartesian", "parameter", "unspecified"};
    struct Vertex {
        int32_t index;
        double x, y;
    };
    struct Case {
        const char* what;
        int32_t id;     // the cartesian one; the parameter and the unspecified ones follow idStep apart
        int32_t idStep;
        int32_t count;  // vertices
        std::vector<Vertex> vertices;
        std::vector<double> arcs; // angles, arc k from vertex k to k + 1
    };
    const int32_t e = kEllipseChords, q = kEllipseChords / 4, h = kEllipseChords / 2;
    const Case cases[] = {
        {"circle, whole from one place by point and parameter", 100, 1, 3, {{0, 1, 0}, {1, -1, 0}, {2, 1, 0}},
         {kPi, kPi}},
        {"the same against its sense", 110, 1, 3, {{0, 1, 0}, {1, -1, 0}, {2, 1, 0}}, {kPi, kPi}},
        {"circle, whole from a quarter turn on", 120, 1, 3, {{0, 0, 1}, {1, 0, -1}, {2, 0, 1}}, {kPi, kPi}},
        {"circle, a quarter", 140, 1, 2, {{0, 1, 0}, {1, 0, 1}}, {kHalfPi}},
        {"circle, three quarters against its sense", 150, 1, 2, {{0, 1, 0}, {1, 0, 1}}, {kHalfPi - kTwoPi}},
        {"ellipse, whole from one place by point and parameter", 200, 1, e + 1,
         {{0, 2, 0}, {q, 0, 1}, {h, -2, 0}, {e, 2, 0}}, {}},
        {"the same against its sense", 210, 1, e + 1, {{0, 2, 0}, {q, 0, -1}, {h, -2, 0}, {e, 2, 0}}, {}},
        {"line", 300, 1, 2, {{0, 1, 0}, {1, 3, 0}}, {}},
        {"line of a longer direction vector", 310, 1, 2, {{0, 1, 0}, {1, 3, 0}}, {}},
        {"composite: a quarter circle against its sense, then a polyline", 403, 10, 4,
         {{0, 0, 1}, {1, 1, 0}, {2, 0, 0}, {3, 0, 1}}, {-kHalfPi}},
    };
    for (const Case& c : cases) {
        for (int32_t p = 0; p < 3; ++p) {
            SCOPED_TRACE(std::string(c.what) + ", " + preferences[p]);
            const int32_t id = c.id + p * c.idStep;
            CurveEvaluator contour = Contour();
            ReadBoundedCurve(contour, At<IfcAnyHandle>(id), 0, true);
            // A count that differs is reported and the next case read: every case of the table is seen.
            EXPECT_EQ(contour.Points.GetCount(), c.count);
            EXPECT_EQ(contour.Arcs.GetCount(), static_cast<int32_t>(c.arcs.size()));
            if (contour.Points.GetCount() != c.count ||
                contour.Arcs.GetCount() != static_cast<int32_t>(c.arcs.size()))
                continue;
            for (const Vertex& v : c.vertices) {
                EXPECT_NEAR(contour.Points.At(v.index).x, v.x, kEps) << v.index;
                EXPECT_NEAR(contour.Points.At(v.index).y, v.y, kEps) << v.index;
            }
            for (int32_t k = 0; k < contour.Arcs.GetCount(); ++k) {
                EXPECT_EQ(contour.Arcs.At(k).From, k);
                EXPECT_EQ(contour.Arcs.At(k).To, k + 1);
                EXPECT_NEAR(contour.Arcs.At(k).Angle, c.arcs[static_cast<size_t>(k)], 1e-12);
            }
        }
    }
}

TEST_F(CurveIfcTest, NestingIsBoundedAndSelfContainingCurvesAreReported) {
    // Twenty-five composite curves, each the only segment of the next, around one polyline.
    const SdaiModel model = EdmCurrentModel;
    IfcFactory factory; // a new session leaves no model current
    EdmCurrentModel = model;
    auto point = [&](double x, double y) {
        IfcTypedAggregate<IfcLengthMeasure> c;
        c.Aggregate()->AppendReal(IfcLengthMeasure(x));
        c.Aggregate()->AppendReal(IfcLengthMeasure(y));
        return CreateIfcCartesianPoint(factory, c);
    };
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    points.AddHandle(point(0, 0));
    points.AddHandle(point(1000, 0));
    IfcCurve_Hnd curve = CreateIfcPolyline(factory, points);
    std::vector<IfcCompositeCurve_Hnd> levels;
    for (int k = 0; k < 25; ++k) {
        IfcTypedAggregate<IfcCompositeCurveSegment_Hnd> segments;
        segments.AddHandle(CreateIfcCompositeCurveSegment(
            factory, IfcTransitionCode(IfcTransitionCode::DISCONTINUOUS), IfcBoolean(true), curve));
        levels.push_back(CreateIfcCompositeCurve(factory, segments, IfcLogical(kIfcFalse)));
        curve = levels.back();
    }
    // The outermost curve nests the polyline 25 levels deep: too deep to reach.
    CurveEvaluator deep(kCurveOpen, 1000.0);
    ReadBoundedCurve(deep, levels.back(), 0, true);
    EXPECT_EQ(deep.Points.GetCount(), 0);
    // Twenty levels are read.
    CurveEvaluator shallow(kCurveOpen, 1000.0);
    ReadBoundedCurve(shallow, levels[kMaxCurveDepth - 1], 0, true);
    EXPECT_EQ(shallow.Points.GetCount(), 2);

    Load("placements-bad.ifc", false);
    CurveEvaluator loop(kCurveOpen, 1000.0);
    ReadBoundedCurve(loop, At<IfcAnyHandle>(21), 0, true);
    EXPECT_EQ(loop.Points.GetCount(), 0);
    EXPECT_NE(Report().find("A composite curve contains itself, InstNum:#21"), std::string::npos);
}

} // namespace
