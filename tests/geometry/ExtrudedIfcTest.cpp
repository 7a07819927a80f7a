// Extrusions written to IFC and read back: the area of every profile kind's written definition against the
// contour's own area, the volume that a clipped extrusion's written half-spaces leave, the curves of
// contours, and the choice between profile voids and slab openings.
#include "GeometryIfcSupport.h"

#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcIShapeProfileDef.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcRectangleProfileDef.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/ExtrudedIfc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace geo;
using namespace geoifc_test;

namespace {

constexpr double kScale = 1000.0; // contours exchanged in millimetres

std::string EntityName(SdaiInstance instance) {
    // The buffer is zeroed, so a call that writes nothing yields an empty name.
    char name[128] = {};
    EdmGetEntityNameOfInstance(instance, name, int32_t(sizeof name));
    std::string text(name);
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The area enclosed by a contour of straight and circular segments.
double ContourArea(const CurveEvaluator& c) {
    double twice = 0;
    for (int32_t k = 0; k + 1 < c.Points.GetCount(); ++k) {
        const Vec3 a = c.Points.At(k), b = c.Points.At(k + 1);
        twice += a.x * b.y - b.x * a.y;
        if (const CurveArc* arc = c.FindArc(k)) {
            const double chord = Distance(a, b), theta = std::fabs(arc->Angle);
            // The chord is 2 r sin(theta / 2), solved here for r, so an arc must have an angle
            // other than zero.
            const double r = chord / (2 * std::sin(theta / 2));
            // Twice the area between an arc and its chord is r * r * (theta - sin theta). An arc
            // with a positive angle adds it, a negative one takes it away. For a circle of radius
            // 0.2 in four quarters, the square gives 0.16 and the arcs 4 x 0.04 x 0.5708 = 0.0913;
            // half the sum is 0.1257, which is pi x 0.04.
            twice += (arc->Angle > 0 ? 1 : -1) * r * r * (theta - std::sin(theta));
        }
    }
    // The sign is dropped after summing. A clockwise contour has both its chord terms and its
    // outward arcs negative, so the two still add up.
    return std::fabs(twice) / 2;
}

double PolylineArea(SdaiInstance curve) {
    std::vector<Vec3> p;
    for (SdaiInstance point : InstanceList(curve, "Points"))
        p.push_back(PointOf(point));
    double twice = 0;
    // Needs a polyline that repeats its first point. Comparing k + 1 with the size, not k with
    // size - 1, keeps the unsigned arithmetic from wrapping on an empty list.
    for (size_t k = 0; k + 1 < p.size(); ++k)
        twice += p[k].x * p[k + 1].y - p[k + 1].x * p[k].y;
    return std::fabs(twice) / 2;
}

// The area of a written profile definition, from its attributes alone.
double ProfileArea(SdaiInstance profile) {
    // The exact entity name is compared, so a hollow rectangle is not mistaken for the plain
    // rectangle it is derived from in the schema. The formulas count sharp corners, as the test
    // contours do; fillet radii do not enter.
    const std::string type = EntityName(profile);
    auto a = [&](const char* name) { return RealAttr(profile, name); };
    const double pi = 3.141592653589793;
    if (type == "IFCRECTANGLEHOLLOWPROFILEDEF")
        return a("XDim") * a("YDim") - (a("XDim") - 2 * a("WallThickness")) * (a("YDim") - 2 * a("WallThickness"));
    if (type == "IFCRECTANGLEPROFILEDEF")
        return a("XDim") * a("YDim");
    if (type == "IFCCIRCLEHOLLOWPROFILEDEF") {
        const double r = a("Radius"), ri = r - a("WallThickness");
        return pi * (r * r - ri * ri);
    }
    if (type == "IFCCIRCLEPROFILEDEF")
        return pi * a("Radius") * a("Radius");
    if (type == "IFCELLIPSEPROFILEDEF")
        return pi * a("SemiAxis1") * a("SemiAxis2");
    if (type == "IFCTRAPEZIUMPROFILEDEF")
        return (a("BottomXDim") + a("TopXDim")) / 2 * a("YDim");
    if (type == "IFCISHAPEPROFILEDEF")
        return 2 * a("OverallWidth") * a("FlangeThickness") +
               (a("OverallDepth") - 2 * a("FlangeThickness")) * a("WebThickness");
    if (type == "IFCLSHAPEPROFILEDEF")
        return a("Depth") * a("Thickness") + (a("Width") - a("Thickness")) * a("Thickness");
    if (type == "IFCUSHAPEPROFILEDEF" || type == "IFCZSHAPEPROFILEDEF")
        return 2 * a("FlangeWidth") * a("FlangeThickness") + (a("Depth") - 2 * a("FlangeThickness")) * a("WebThickness");
    if (type == "IFCTSHAPEPROFILEDEF")
        return a("FlangeWidth") * a("FlangeThickness") + (a("Depth") - a("FlangeThickness")) * a("WebThickness");
    if (type == "IFCCSHAPEPROFILEDEF") {
        const double t = a("WallThickness");
        // Back, two arms and two lips, shortened where they meet: 0.001 + 2 x 0.095 x 0.005 + 2 x
        // 0.025 x 0.005 = 0.0022.
        return a("Depth") * t + 2 * (a("Width") - t) * t + 2 * (a("Girth") - t) * t;
    }
    if (type == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
        double area = PolylineArea(InstanceAttr(profile, "OuterCurve"));
        for (SdaiInstance inner : InstanceList(profile, "InnerCurves"))
            area -= PolylineArea(inner);
        return area;
    }
    if (type == "IFCARBITRARYCLOSEDPROFILEDEF")
        return PolylineArea(InstanceAttr(profile, "OuterCurve"));
    ADD_FAILURE() << "no area for " << type;
    // The failure is recorded here; the zero then also fails the caller's comparison, so an
    // unknown kind cannot pass unnoticed.
    return 0;
}

// Makes a contour of the polygon kind, which WriteIfcPolyline accepts. The profile kind is stored
// as given and not checked against the points, so a case has to supply matching ones.
CurveEvaluator Outline(std::initializer_list<Vec3> points, int32_t kind) {
    CurveEvaluator c(kCurvePolygon, kScale);
    for (const Vec3& p : points)
        c.AddPoint(p);
    c.ProfileKind = kind;
    return c;
}

// Slots not listed keep the value the contour was made with, which lets a case leave out an
// optional size. Values are in the unit of the points, before kScale is applied.
void SetSlots(CurveEvaluator& c, std::initializer_list<std::pair<int32_t, double>> slots) {
    for (const auto& [slot, value] : slots)
        c.Params[slot] = value;
}

struct ProfileCase {
    // Also written as the representation's identifier and used to find the case again after
    // reading, so the names must differ from each other.
    const char* name;
    // In capitals, since EntityName returns capitals.
    const char* entity;
    std::function<CurveEvaluator()> make;
};

std::vector<ProfileCase> ProfileCases() {
    const double pi = 3.141592653589793;
    return {
        {"rectangle", "IFCRECTANGLEPROFILEDEF",
         [] { return Outline({{0, 0, 0}, {0.3, 0, 0}, {0.3, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0}}, kProfileRectangle); }},
        {"circle", "IFCCIRCLEPROFILEDEF",
         [] {
             CurveEvaluator c = Outline({{0, -0.2, 0}, {0.2, 0, 0}, {0, 0.2, 0}, {-0.2, 0, 0}, {0, -0.2, 0}}, kProfileCircle);
             // The four points are the quarter points, counter-clockwise from the bottom, and an
             // arc joins each one to the next. Without the arcs the expected area would be that of
             // the square, 0.08 instead of 0.1257.
             for (int32_t k = 0; k < 4; ++k)
                 c.AddArc(CurveArc{k, k + 1, kHalfPi});
             // The diameter, twice the radius of 0.2.
             c.Params[kSlotDepth] = 0.4;
             return c;
         }},
        {"ellipse", "IFCELLIPSEPROFILEDEF",
         [pi] {
             CurveEvaluator c(kCurvePolygon, kScale);
             for (int32_t k = 0; k <= 16; ++k)
                 c.AddPoint(Vec3{0.3 * std::cos(2 * pi * (k % 16) / 16), 0.2 * std::sin(2 * pi * (k % 16) / 16), 0});
             c.ProfileKind = kProfileEllipse;
             return c;
         }},
        {"hollow circle", "IFCCIRCLEHOLLOWPROFILEDEF",
         [] {
             const double r = 0.2, ri = 0.15;
             // One closed path goes round both circles: points 0 to 4 are the outer one
             // counter-clockwise, 5 to 9 the inner one clockwise, and the last step returns. The
             // line between the circles is passed once each way and cancels, leaving pi x (0.04 -
             // 0.0225).
             CurveEvaluator c = Outline({{0, -r, 0}, {r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}, {0, -ri, 0},
                                         {-ri, 0, 0}, {0, ri, 0}, {ri, 0, 0}, {0, -ri, 0}, {0, -r, 0}},
                                        kProfileCircleHollow);
             for (int32_t k = 0; k < 4; ++k)
                 c.AddArc(CurveArc{k, k + 1, kHalfPi});
             // Starts at 5 because side 4 is the straight step inward. The angles are negative as
             // the inner circle runs clockwise, so ContourArea subtracts the full inner circle.
             for (int32_t k = 5; k < 9; ++k)
                 c.AddArc(CurveArc{k, k + 1, -kHalfPi});
             SetSlots(c, {{kSlotDepth, 2 * r}, {kSlotThickness, r - ri}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"hollow rectangle", "IFCRECTANGLEHOLLOWPROFILEDEF",
         [] {
             // Built like the hollow circle, with the inner ring running the other way: 0.4 x 0.2
             // - 0.36 x 0.16 = 0.0224. The wall of 0.02 must match the gap between the rings.
             CurveEvaluator c = Outline({{-0.2, -0.1, 0}, {0.2, -0.1, 0}, {0.2, 0.1, 0}, {-0.2, 0.1, 0}, {-0.2, -0.1, 0},
                                         {-0.18, -0.08, 0}, {-0.18, 0.08, 0}, {0.18, 0.08, 0}, {0.18, -0.08, 0},
                                         {-0.18, -0.08, 0}, {-0.2, -0.1, 0}},
                                        kProfileRectangleHollow);
             // The inner radius is stored although the outline has sharp corners; the comparison
             // of areas does not take it into account.
             SetSlots(c, {{kSlotWidth, 0.4}, {kSlotDepth, 0.2}, {kSlotThickness, 0.02}, {kSlotInnerFilletRadius, 0.01}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"trapezium", "IFCTRAPEZIUMPROFILEDEF",
         [] { return Outline({{0.4, 0, 0}, {0.3, 0.2, 0}, {0.1, 0.2, 0}, {0, 0, 0}, {0.4, 0, 0}}, kProfileTrapezium); }},
        {"I", "IFCISHAPEPROFILEDEF",
         [] {
             const double w = 0.2, d = 0.3, tw = 0.01, tf = 0.02;
             CurveEvaluator c = Outline({{0, 0, 0}, {w, 0, 0}, {w, tf, 0}, {(w + tw) / 2, tf, 0}, {(w + tw) / 2, d - tf, 0},
                                         {w, d - tf, 0}, {w, d, 0}, {0, d, 0}, {0, d - tf, 0}, {(w - tw) / 2, d - tf, 0},
                                         {(w - tw) / 2, tf, 0}, {0, tf, 0}, {0, 0, 0}},
                                        kProfileIShape);
             // The thickness slot holds the web and the flange slot the flanges. The web is drawn
             // centred, between (w - tw) / 2 and (w + tw) / 2.
             SetSlots(c, {{kSlotWidth, w}, {kSlotDepth, d}, {kSlotThickness, tw}, {kSlotFlangeThickness, tf}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"L", "IFCLSHAPEPROFILEDEF",
         [] {
             const double w = 0.1, d = 0.15, t = 0.01;
             CurveEvaluator c = Outline({{0, 0, 0}, {w, 0, 0}, {w, t, 0}, {t, t, 0}, {t, d, 0}, {0, d, 0}, {0, 0, 0}},
                                        kProfileLShape);
             SetSlots(c, {{kSlotWidth, w}, {kSlotDepth, d}, {kSlotThickness, t}, {kSlotOffsetX, 0.03}, {kSlotOffsetY, 0.05}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"U", "IFCUSHAPEPROFILEDEF",
         [] {
             const double b = 0.08, d = 0.2, tw = 0.01, tf = 0.015;
             CurveEvaluator c = Outline({{0, 0, 0}, {b, 0, 0}, {b, tf, 0}, {tw, tf, 0}, {tw, d - tf, 0}, {b, d - tf, 0},
                                         {b, d, 0}, {0, d, 0}, {0, 0, 0}},
                                        kProfileUShape);
             SetSlots(c, {{kSlotWidth, b}, {kSlotDepth, d}, {kSlotThickness, tw}, {kSlotFlangeThickness, tf},
                          {kSlotOffsetX, 0.02}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"T", "IFCTSHAPEPROFILEDEF",
         [] {
             // Width and depth are equal here, so the two thicknesses are what tells the flange
             // from the web: 0.2 x 0.03 + 0.17 x 0.02 = 0.0094.
             const double b = 0.2, d = 0.2, tw = 0.02, tf = 0.03;
             CurveEvaluator c = Outline({{(b - tw) / 2, 0, 0}, {(b + tw) / 2, 0, 0}, {(b + tw) / 2, d - tf, 0}, {b, d - tf, 0},
                                         {b, d, 0}, {0, d, 0}, {0, d - tf, 0}, {(b - tw) / 2, d - tf, 0}, {(b - tw) / 2, 0, 0}},
                                        kProfileTShape);
             SetSlots(c, {{kSlotWidth, b}, {kSlotDepth, d}, {kSlotThickness, tw}, {kSlotFlangeThickness, tf},
                          {kSlotOffsetY, 0.05}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"Z", "IFCZSHAPEPROFILEDEF",
         [] {
             const double b = 0.08, d = 0.2, tw = 0.01, tf = 0.012;
             // The lower flange runs from 0 to 0.08 and the upper one from -0.07 to 0.01. Both are
             // 0.08 wide including the web they share.
             CurveEvaluator c = Outline({{0, 0, 0}, {b, 0, 0}, {b, tf, 0}, {tw, tf, 0}, {tw, d, 0}, {tw - b, d, 0},
                                         {tw - b, d - tf, 0}, {0, d - tf, 0}, {0, 0, 0}},
                                        kProfileZShape);
             SetSlots(c, {{kSlotWidth, b}, {kSlotDepth, d}, {kSlotThickness, tw}, {kSlotFlangeThickness, tf}});
             c.RefDirection = kXAxis;
             return c;
         }},
        {"C", "IFCCSHAPEPROFILEDEF",
         [] {
             const double w = 0.1, d = 0.2, t = 0.005, g = 0.03;
             // Clockwise from the outer bottom right corner; the bottom edge is split so that vertex 3 is the
             // bottom left corner, one width from vertex 0.
             CurveEvaluator c = Outline({{w, 0, 0}, {2 * w / 3, 0, 0}, {w / 3, 0, 0}, {0, 0, 0}, {0, d, 0}, {w, d, 0},
                                         {w, d - g, 0}, {w - t, d - g, 0}, {w - t, d - t, 0}, {t, d - t, 0}, {t, t, 0},
                                         {w - t, t, 0}, {w - t, g, 0}, {w, g, 0}, {w, 0, 0}},
                                        kProfileCShape);
             // No width is stored. The check reads Width from the written profile, so the writer
             // has to take it from the distance between vertices 3 and 0.
             SetSlots(c, {{kSlotDepth, d}, {kSlotThickness, t}, {kSlotGirth, g}, {kSlotOffsetX, 0.03}});
             return c;
         }},
        {"C without offset", "IFCCSHAPEPROFILEDEF",
         [] {
             // A C shape whose x offset was never stored still writes the required CentreOfGravityInX.
             const double w = 0.1, d = 0.2, t = 0.005, g = 0.03;
             CurveEvaluator c = Outline({{w, 0, 0}, {2 * w / 3, 0, 0}, {w / 3, 0, 0}, {0, 0, 0}, {0, d, 0}, {w, d, 0},
                                         {w, d - g, 0}, {w - t, d - g, 0}, {w - t, d - t, 0}, {t, d - t, 0}, {t, t, 0},
                                         {w - t, t, 0}, {w - t, g, 0}, {w, g, 0}, {w, 0, 0}},
                                        kProfileCShape);
             SetSlots(c, {{kSlotDepth, d}, {kSlotThickness, t}, {kSlotGirth, g}});
             return c;
         }},
        {"arbitrary", "IFCARBITRARYCLOSEDPROFILEDEF",
         [] { return Outline({{0, 0, 0}, {0.5, 0, 0}, {0.5, 0.1, 0}, {0.2, 0.4, 0}, {0, 0, 0}}, kProfileArbitrary); }},
    };
}

} // namespace

// Adds nothing to the export fixture; it gives the tests of extrusions a suite name of their own.
class ExtrudedIfcTest : public ExportModelTest {};

TEST_F(ExtrudedIfcTest, EveryProfileKindIsWrittenWithTheContoursArea) {
    const std::vector<ProfileCase> cases = ProfileCases();
    std::vector<double> expected;
    for (const ProfileCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        CurveEvaluator outline = tc.make();
        // The sixteen-sided polygon covers about 0.1837 and the ellipse 0.1885, so the exact
        // formula is used for it. The area is computed before the writer receives the contour by
        // pointer, so nothing the writer did to it could shift the expectation.
        expected.push_back(tc.name == std::string("ellipse") ? 3.141592653589793 * 0.3 * 0.2 : ContourArea(outline));
        ExtrudedSolidParams params;
        // A pointer to a local contour: it has to stay alive until the profile has been written.
        params.outer = &outline;
        params.recognise = true;
        params.simpleProfile = true;
        IfcProfileDef_Hnd profile;
        ASSERT_TRUE(WriteExtrusionProfile(*exporter_, params, profile));
        // Every profile gets a solid and a representation of its own, carrying the case's name.
        // That is what ties an instance in the file to its case, without counting on the order in
        // which instances are read back.
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
        IfcSolidModel_Hnd solid = CreateIfcExtrudedAreaSolid(*factory_, profile, exporter_->GetWorldAxis2Placement3D(),
                                                             exporter_->GetCachedZDirection(), IfcPositiveLengthMeasure(1));
        items.AddHandle(solid);
        exporter_->CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan, exportctx::kRepSweptSolid,
                                        exportctx::kContextSelectorUnused, items, tc.name);
    }
    SdaiModel model = WriteCheckAndReadBack("profiles.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> representations = Extent(model, "IfcShapeRepresentation");
    // A profile that was dropped or written twice is caught here, before the matching by name.
    ASSERT_EQ(representations.size(), cases.size());
    for (SdaiInstance representation : representations) {
        char* identifier = nullptr;
        sdaiGetAttrBN(representation, "RepresentationIdentifier", sdaiSTRING, &identifier);
        // Checked before the text is copied, as a std::string must not be built from a null
        // pointer.
        ASSERT_NE(identifier, nullptr);
        const std::string name(identifier);
        EdmFree(identifier); // texts read through the toolkit belong to the caller
        size_t k = 0;
        while (k < cases.size() && name != cases[k].name)
            ++k;
        ASSERT_LT(k, cases.size()) << name;
        SCOPED_TRACE(cases[k].name);
        SdaiInstance profile = InstanceAttr(InstanceList(representation, "Items")[0], "SweptArea");
        EXPECT_EQ(EntityName(profile), cases[k].entity);
        // Lengths in the file are a thousand times the contour's, so areas are a million times
        // larger: the rectangle's 300 x 500 = 150000 becomes 0.15.
        EXPECT_NEAR(ProfileArea(profile) / (kScale * kScale), expected[k], 1e-9 * expected[k]);
    }
}

TEST_F(ExtrudedIfcTest, AClippedExtrusionsHalfSpacesCutTheExpectedVolume) {
    CXExtruded box;
    box.outer = Outline({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}}, kProfileRectangle);
    box.depth = 3;
    box.SetStatusFlag(true);
    // Off everything above z = 2, and above the slanted plane x + z = 3.5.
    CutParams top, slanted;
    top.normal = kZAxis;
    top.distance = 2;
    // The normal (1, 0, 1) has length sqrt(2). It and the distance are divided by the same number,
    // so the plane stays x + z = 3.5.
    slanted.normal = Vec3{1, 0, 1} * (1 / std::sqrt(2.0));
    slanted.distance = 3.5 / std::sqrt(2.0);
    box.cutPlanes.Add(top);
    box.cutPlanes.Add(slanted);
    // Up to x = 1.5 the flat cut at 2 is the lower one: 1.5 x 2 = 3. From there to x = 2 the
    // height is 3.5 - x, whose integral is 5 - 4.125 = 0.875. Together 3.875.
    const double expected = 1.5 * 2 + (3.5 * 2 - 2 - (3.5 * 1.5 - 1.5 * 1.5 / 2)); // in y: width 1
    IfcShapeRepresentation_Hnd representation;
    LocalTran object;
    Vec3 offset;
    ASSERT_TRUE(box.WriteBodyRep(*exporter_, true, representation, object, offset));
    ASSERT_TRUE(representation.IsValid());
    EXPECT_STREQ(representation.GetRepresentationType().GetText(), "Clipping");

    SdaiModel model = WriteCheckAndReadBack("clipped.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> reps = Extent(model, "IfcShapeRepresentation");
    ASSERT_EQ(reps.size(), 1u);
    // Unwrap the clipping chain: the solid at the bottom, the half-spaces on the way.
    struct HalfSpace {
        Vec3 location, normal;
        bool agreement;
    };
    std::vector<HalfSpace> halfSpaces;
    SdaiInstance operand = InstanceList(reps[0], "Items")[0];
    // Each clipping result holds one half-space as its second operand and the rest of the chain as
    // its first. The loop ends at the first operand of another kind, which has to be the swept
    // solid. The order in which the cuts are found does not matter for the minimum taken below.
    while (EntityName(operand) == "IFCBOOLEANCLIPPINGRESULT") {
        SdaiInstance half = InstanceAttr(operand, "SecondOperand");
        SdaiInstance position = InstanceAttr(InstanceAttr(half, "BaseSurface"), "Position");
        SdaiBoolean agreement = sdaiFALSE;
        sdaiGetAttrBN(half, "AgreementFlag", sdaiBOOLEAN, &agreement);
        halfSpaces.push_back({PointOf(InstanceAttr(position, "Location")), DirectionOf(InstanceAttr(position, "Axis")),
                              agreement == sdaiTRUE});
        operand = InstanceAttr(operand, "FirstOperand");
    }
    ASSERT_EQ(halfSpaces.size(), 2u);
    ASSERT_EQ(EntityName(operand), "IFCEXTRUDEDAREASOLID");
    const double f = CXAnyHandle::lengthFactor;
    const double depth = RealAttr(operand, "Depth") / f;
    SdaiInstance profile = InstanceAttr(operand, "SweptArea");
    ASSERT_EQ(EntityName(profile), "IFCRECTANGLEPROFILEDEF");
    // A rectangle profile is placed by its centre, so the sums below start half a dimension before
    // it. The solid's own placement and any turn of the profile are not read: the box is expected
    // to be written along the axes, in the system of the half-spaces.
    const Vec3 centre = PointOf(InstanceAttr(InstanceAttr(profile, "Position"), "Location")) * (1 / f);
    const double xDim = RealAttr(profile, "XDim") / f, yDim = RealAttr(profile, "YDim") / f;
    // Integrate the kept column heights over the profile: within each half-space's plane, the material side
    // of the normal (agreement false) is removed.
    const int nx = 400, ny = 40;
    double volume = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = centre.x - xDim / 2 + (i + 0.5) * xDim / nx, y = centre.y - yDim / 2 + (j + 0.5) * yDim / ny;
            double high = depth;
            for (const HalfSpace& h : halfSpaces) {
                ASSERT_FALSE(h.agreement);
                const Vec3 n = h.normal, p = h.location * (1 / f);
                // Kept where n . (q - p) <= 0 along the column q = (x, y, z).
                ASSERT_GT(n.z, 0);
                // Solves n . (q - p) = 0 for z and keeps the lowest result. At x = 1.75 the
                // slanted plane gives 3.5 - 1.75 = 1.75, below the flat cut's 2 and the depth of
                // 3.
                high = std::min(high, (Dot(n, p) - n.x * x - n.y * y) / n.z);
            }
            // A plane passing below the base would give a negative height; such a column counts as
            // empty.
            volume += std::max(0.0, high) * (xDim / nx) * (yDim / ny);
        }
    EXPECT_NEAR(volume, expected, 1e-9 * expected);
}

// Cuts as the list holds them, written as half-spaces: a normal of another length than 1 goes out made unit, its
// distance with it, and the reference direction is picked by the normal's largest component; a cut without a
// normal (an item a half-space that could not be read left) is not written.
TEST_F(ExtrudedIfcTest, HalfSpacesAreWrittenWithUnitNormals) {
    struct Case {
        Vec3 normal;
        double distance;
        Vec3 location, refDirection; // as written, lengths in metres
    };
    // The written point is the normal times distance / length squared. For (0, 0, 2) and 6 that is
    // 6 / 4 x 2 = 3 in z; for (-3, 0, 0) and 3 it is -1 in x; for (0, 0.5, 0) and 1 it is 2 in y.
    // Making the normal unit without dividing the distance would move the planes to 6, -3 and 1.
    const Case cases[] = {
        {{0, 0, 2}, 6, {0, 0, 3}, {0, 1, 0}},
        {{-3, 0, 0}, 3, {-1, 0, 0}, {0, 1, 0}},
        {{0, 0.5, 0}, 1, {0, 2, 0}, {1, 0, 0}},
    };
    CXCutParams cuts;
    for (const Case& c : cases) {
        CutParams cut;
        cut.normal = c.normal;
        cut.distance = c.distance;
        cuts.Add(cut);
    }
    // The fourth cut has no normal. It must be skipped without making the whole call fail, so
    // three half-spaces are expected from four cuts.
    cuts.Add(CutParams());
    IfcTypedAggregate<IfcHalfSpaceSolid_Hnd> written(true);
    ASSERT_TRUE(cuts.WriteIfcHalfSpaces(*exporter_, CXAnyHandle::lengthFactor, written));
    ASSERT_EQ(written.GetMemberCount(), 3);
    SdaiModel model = WriteCheckAndReadBack("half-spaces.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> halfSpaces = Extent(model, "IfcHalfSpaceSolid");
    ASSERT_EQ(halfSpaces.size(), 3u);
    const double f = CXAnyHandle::lengthFactor;
    // Relies on the half-spaces being read back in the order in which they were written.
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        SdaiInstance position = InstanceAttr(InstanceAttr(halfSpaces[k], "BaseSurface"), "Position");
        const Vec3 location = PointOf(InstanceAttr(position, "Location")) * (1 / f);
        const Vec3 axis = DirectionOf(InstanceAttr(position, "Axis"));
        const Vec3 reference = DirectionOf(InstanceAttr(position, "RefDirection"));
        const Vec3 unit = Normalized(cases[k].normal);
        EXPECT_NEAR(Distance(location, cases[k].location), 0, 1e-9);
        EXPECT_NEAR(Distance(Normalized(axis), unit), 0, 1e-12);
        EXPECT_NEAR(Distance(Normalized(reference), cases[k].refDirection), 0, 1e-12);
        // Starts as true, so a flag that could not be read does not pass for the expected false.
        SdaiBoolean agreement = sdaiTRUE;
        sdaiGetAttrBN(halfSpaces[k], "AgreementFlag", sdaiBOOLEAN, &agreement);
        EXPECT_EQ(agreement, sdaiFALSE);
    }
}

TEST_F(ExtrudedIfcTest, ProfileVoidsOrSlabOpenings) {
    CXExtruded slab;
    slab.outer = Outline({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}}, kProfileRectangle);
    slab.holes.AddContour(Outline({{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}}, kProfileArbitrary));
    slab.depth = 0;
    IfcShapeRepresentation_Hnd voids;
    LocalTran object;
    Vec3 offset;
    ASSERT_TRUE(slab.WriteBodyRep(*exporter_, true, voids, object, offset));
    EXPECT_STREQ(voids.GetRepresentationType().GetText(), "SweptSolid");
    // The same slab is written a second time into the same model. In slab mode the hole is kept
    // out of the profile, which is then an ordinary rectangle; before, it became an inner curve.
    slab.SetSlabMode(true);
    IfcShapeRepresentation_Hnd plain;
    ASSERT_TRUE(slab.WriteBodyRep(*exporter_, true, plain, object, offset));
    SdaiModel model = WriteCheckAndReadBack("voids.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> solids = Extent(model, "IfcExtrudedAreaSolid");
    ASSERT_EQ(solids.size(), 2u);
    std::vector<std::string> kinds{EntityName(InstanceAttr(solids[0], "SweptArea")),
                                   EntityName(InstanceAttr(solids[1], "SweptArea"))};
    // Sorted so that the order of reading does not matter. That also makes it harmless to check
    // the depth on the first solid, as both were written from the same depth of 0.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds[0], "IFCARBITRARYPROFILEDEFWITHVOIDS");
    EXPECT_EQ(kinds[1], "IFCRECTANGLEPROFILEDEF");
    // A zero depth is written as the least depth.
    EXPECT_NEAR(RealAttr(solids[0], "Depth"), kGeomEps * CXAnyHandle::lengthFactor, 1e-12);
}

TEST_F(ExtrudedIfcTest, ContoursAsCurves) {
    CurveEvaluator square = Outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, kProfileArbitrary);
    IfcCurve_Hnd polyline;
    ASSERT_TRUE(square.WriteIfcCurve(*exporter_, polyline));
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points = AsIfcPolyline(polyline).GetPoints();
    ASSERT_EQ(points.GetMemberCount(), 5);
    // The closing point is the same instance as the first, not a second point with equal
    // coordinates.
    EXPECT_EQ(points[0].GetInstanceId(), points[4].GetInstanceId());

    CurveEvaluator circle = Outline({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}, kProfileArbitrary);
    for (int32_t k = 0; k < 4; ++k)
        circle.AddArc(CurveArc{k, k + 1, kHalfPi});
    IfcCurve_Hnd composite;
    ASSERT_TRUE(circle.WriteIfcCurve(*exporter_, composite));
    // A quarter circle from (1, 0) to (0, -1) with a negative angle: the one clockwise arc in the
    // model, and so the one trimmed curve expected with its sense reversed.
    CurveEvaluator clockwise = Outline({{1, 0, 0}, {0, -1, 0}}, kProfileArbitrary);
    clockwise.CurveKind = kCurveOpen;
    clockwise.AddArc(CurveArc{0, 1, -kHalfPi});
    IfcCurve_Hnd back;
    ASSERT_TRUE(clockwise.WriteIfcCurve(*exporter_, back));
    // Stops 0.01 short of its start, so it has four sides and does not close. The arc on its first
    // side is what makes it a composite curve and not a polyline.
    CurveEvaluator open = Outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.01, 0}}, kProfileArbitrary);
    open.AddArc(CurveArc{0, 1, 0.5});
    IfcCurve_Hnd gap;
    ASSERT_TRUE(open.WriteIfcCurve(*exporter_, gap));
    // The same points with another curve kind. The polyline writer refuses it for its kind alone,
    // while it accepts the square itself below.
    CurveEvaluator kindOne = square;
    kindOne.CurveKind = kCurveOpen;
    IfcCurve_Hnd none;
    EXPECT_FALSE(kindOne.WriteIfcPolyline(*exporter_, none));
    IfcCurve_Hnd boundary;
    ASSERT_TRUE(square.WriteIfcPolyline(*exporter_, boundary));

    // A polyline read back onto a contour that ends at its first point does not repeat it.
    CurveEvaluator path(kCurveOpen, kScale);
    path.AddPoint(Vec3{-1, 0, 0});
    path.AddPoint(Vec3{0, 0, 0});
    path.AppendIfcPolyline(AsIfcPolyline(polyline), true);
    // Two points are present and five are appended, but the polyline starts at (0, 0), where the
    // path ends, so 2 + 5 - 1 = 6. Point 2 is then (1, 0), back in metres because the path was
    // made with kScale.
    EXPECT_EQ(path.Points.GetCount(), 6);
    EXPECT_NEAR(path.Points.At(2).x, 1, 1e-12);

    SdaiModel model = WriteCheckAndReadBack("curves.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> curves = Extent(model, "IfcCompositeCurve");
    ASSERT_EQ(curves.size(), 3u);
    std::vector<size_t> segmentCounts;
    for (SdaiInstance c : curves)
        segmentCounts.push_back(InstanceList(c, "Segments").size());
    std::sort(segmentCounts.begin(), segmentCounts.end());
    // One segment for the clockwise quarter and four each for the circle and the open contour. The
    // square has no arcs and went out as a polyline, so it is not among them.
    EXPECT_EQ(segmentCounts, (std::vector<size_t>{1, 4, 4}));
    int senseFalse = 0, discontinuous = 0;
    for (SdaiInstance trimmed : Extent(model, "IfcTrimmedCurve")) {
        SdaiBoolean sense = sdaiTRUE;
        sdaiGetAttrBN(trimmed, "SenseAgreement", sdaiBOOLEAN, &sense);
        senseFalse += sense == sdaiFALSE;
    }
    for (SdaiInstance segment : Extent(model, "IfcCompositeCurveSegment")) {
        char* transition = nullptr;
        sdaiGetAttrBN(segment, "Transition", sdaiENUMERATION, &transition);
        // The text may be null and is tested before the comparison; it is released once for each
        // segment read. The count runs over the segments of all three curves together.
        discontinuous += transition && std::string(transition) == "DISCONTINUOUS";
        EdmFree(transition);
    }
    EXPECT_EQ(senseFalse, 1);
    EXPECT_EQ(discontinuous, 1);
}

TEST_F(ExtrudedIfcTest, AnArcTooFlatForACircleKeepsItsSegmentAsALine) {
    // A square whose second side carries an arc of almost no angle: the curve still runs through every side.
    CurveEvaluator square = Outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, kProfileArbitrary);
    // Over a side of length 1 this angle would mean a radius of about ten million. The side has to
    // become a line, because leaving the segment out would break the curve between its neighbours.
    square.AddArc(CurveArc{1, 2, 1e-7});
    square.AddArc(CurveArc{2, 3, kHalfPi / 2});
    IfcCurve_Hnd curve;
    ASSERT_TRUE(square.WriteIfcCurve(*exporter_, curve));
    SdaiModel model = WriteCheckAndReadBack("flat-arc.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> curves = Extent(model, "IfcCompositeCurve");
    ASSERT_EQ(curves.size(), 1u);
    std::vector<SdaiInstance> segments = InstanceList(curves[0], "Segments");
    ASSERT_EQ(segments.size(), 4u);
    std::vector<std::string> bases;
    // Straight sides are trimmed curves too, on a line, so the basis curve can be read in the same
    // way for both kinds of segment.
    for (SdaiInstance segment : segments)
        bases.push_back(EntityName(InstanceAttr(InstanceAttr(segment, "ParentCurve"), "BasisCurve")));
    EXPECT_EQ(bases, (std::vector<std::string>{"IFCLINE", "IFCLINE", "IFCCIRCLE", "IFCLINE"}));
}

TEST_F(ExtrudedIfcTest, ProfileWriterDetails) {
    // A rectangle whose first side runs along +y is turned so that its x axis is the side nearer to x.
    CurveEvaluator upright = Outline({{0, 0, 0}, {0, 2, 0}, {-1, 2, 0}, {-1, 0, 0}, {0, 0, 0}}, kProfileRectangle);
    IfcProfileDef_Hnd rectangle;
    ASSERT_TRUE(upright.WriteIfcRectangleProfileDef(*exporter_, rectangle, kXAxis));
    IfcRectangleProfileDef_Hnd written = AsIfcRectangleProfileDef(rectangle);
    EXPECT_NEAR(written.GetXDim().GetReal(), 1 * kScale, 1e-9);
    EXPECT_NEAR(written.GetYDim().GetReal(), 2 * kScale, 1e-9);
    IfcTypedAggregate<IfcReal> ratios = written.GetPosition().GetRefDirection().GetDirectionRatios();
    EXPECT_NEAR(ratios[0].GetReal(), -1, 1e-12);

    // Optional radii are written only when present.
    CurveEvaluator i = Outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, kProfileIShape);
    SetSlots(i, {{kSlotWidth, 0.2}, {kSlotDepth, 0.3}, {kSlotThickness, 0.01}, {kSlotFlangeThickness, 0.02}});
    IfcProfileDef_Hnd sharp, rounded;
    ASSERT_TRUE(i.WriteIfcIShapeProfileDef(*exporter_, sharp));
    // Set after the first profile was written, so the two differ in this slot alone. 0.01 in the
    // contour's unit is 10 in the file.
    i.Params[kSlotFilletRadius] = 0.01;
    ASSERT_TRUE(i.WriteIfcIShapeProfileDef(*exporter_, rounded));
    EXPECT_FALSE(AsIfcIShapeProfileDef(sharp).GetFilletRadius().IsSet());
    EXPECT_NEAR(AsIfcIShapeProfileDef(rounded).GetFilletRadius().GetReal(), 10, 1e-9);

    // A circle too small to have a radius is not written.
    CurveEvaluator dot = Outline({{0, 0, 0}, {0, 0, 0}}, kProfileCircle);
    // Half of this diameter is a radius of 0.000005. The call must fail and leave the handle
    // unset, so a caller cannot go on with a half-made profile.
    dot.Params[kSlotDepth] = 0.00001;
    IfcProfileDef_Hnd none;
    EXPECT_FALSE(dot.WriteIfcCircleProfileDef(*exporter_, none));
    EXPECT_FALSE(none.IsValid());
}

TEST_F(ExtrudedIfcTest, CurvedWallsAreRevolved) {
    CXExtruded wall;
    wall.outer = Outline({{0, 0, 0}, {0.3, 0, 0}, {0.3, 3, 0}, {0, 3, 0}, {0, 0, 0}}, kProfileArbitrary);
    wall.depth = 3;
    IfcShapeRepresentation_Hnd representation;
    LocalTran object;
    Vec3 offset;
    // The wall runs from the origin to (4, 0, 0) along an arc of a quarter turn, so the sweep is
    // an angle about an axis and not a length.
    ASSERT_TRUE(wall.WriteWallBodyRep(*exporter_, false, Vec3{0, 0, 0}, Vec3{4, 0, 0}, kHalfPi, representation, object,
                                      offset));
    ASSERT_TRUE(representation.IsValid());
    IfcShapeRepresentation_Hnd straight;
    // With an angle of zero there is no arc and no axis to turn about, so the curved form is
    // refused.
    EXPECT_FALSE(wall.WriteWallBodyRep(*exporter_, false, Vec3{0, 0, 0}, Vec3{4, 0, 0}, 0.0, straight, object, offset));
    SdaiModel model = WriteCheckAndReadBack("revolved.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> solids = Extent(model, "IfcRevolvedAreaSolid");
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_NEAR(RealAttr(solids[0], "Angle"), kHalfPi * CXAnyHandle::angleFactor, 1e-9);
    SdaiInstance axis = InstanceAttr(solids[0], "Axis");
    // The axis lies one radius away from the wall's start. A chord of 4 under 90 degrees has the
    // radius 4 / (2 sin 45) = 2.828, which is the square root of 8.
    EXPECT_NEAR(PointOf(InstanceAttr(axis, "Location")).x, std::sqrt(8.0) * CXAnyHandle::lengthFactor, 1e-6);
}
