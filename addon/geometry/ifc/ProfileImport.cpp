// Profile definitions of swept solids read into contours.
#include "geometry/ifc/ProfileImport.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcArbitraryProfileDefWithVoids.h"
#include "binding/generated/entities/IfcAxis1Placement.h"
#include "binding/generated/entities/IfcCShapeProfileDef.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator2DnonUniform.h"
#include "binding/generated/entities/IfcCircleHollowProfileDef.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeProfileDef.h"
#include "binding/generated/entities/IfcCraneRailAShapeProfileDef.h"
#include "binding/generated/entities/IfcCraneRailFShapeProfileDef.h"
#include "binding/generated/entities/IfcDerivedProfileDef.h"
#include "binding/generated/entities/IfcEllipseProfileDef.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcIShapeProfileDef.h"
#include "binding/generated/entities/IfcLShapeProfileDef.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcRectangleHollowProfileDef.h"
#include "binding/generated/entities/IfcRevolvedAreaSolid.h"
#include "binding/generated/entities/IfcTShapeProfileDef.h"
#include "binding/generated/entities/IfcTrapeziumProfileDef.h"
#include "binding/generated/entities/IfcUShapeProfileDef.h"
#include "binding/generated/entities/IfcZShapeProfileDef.h"
#include "geometry/ProfileKinds.h"
#include "geometry/ProfileOutlines.h"
#include "geometry/ifc/CurveImport.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductTransform.h"

#include <vector>

namespace geo {

namespace {

// The profile transform T (origin in contour units) with its axes.
struct ProfileFrame {
    // Built from the scaled origin below, so it can be applied directly to outlines whose sizes
    // were divided by the same scale.
    LocalTran tran;
    // This is also the base point from which the readers derive the contour's Centre.
    Vec3 origin;
    // The profile's x axis after Position is applied; the readers store it as RefDirection and
    // shift centres along it.
    Vec3 x;
    // Taken from tran rather than from the file, so it agrees with the axes the outline is moved
    // by. It is needed where a centre of gravity shifts Centre along y.
    Vec3 y;
};

// Turns the Position of a parameterized profile into a frame in contour units. The placement is
// first built in file units, its x and z axes are taken from that, and a second transform is then
// made around the divided origin. Axes are directions and are not divided.
ProfileFrame FrameOf(const IfcAnyHandle& profile, double scale) {
    const IfcParameterizedProfileDef_Hnd parameterized(profile.GetInstanceId());
    LocalPlace place;
    LocalPlaceFromAxis2Placement2D(place, parameterized.GetPosition());
    const LocalTran t0(&place);
    ProfileFrame frame;
    frame.x = t0.TransformVector(kXAxis);
    const Vec3 z = t0.TransformVector(kZAxis);
    // Only the origin carries a length. With a scale of 1000, a Position at (500, 0) becomes (0.5,
    // 0), matching outline sizes divided by the same 1000. Using t0 itself would move a scaled
    // outline by an unscaled distance.
    frame.origin = DivideBy(t0.origin, scale);
    frame.tran = TranFromPlacement(frame.origin, z, frame.x);
    frame.y = frame.tran.TransformVector(kYAxis);
    return frame;
}

// For attributes that are read without asking whether they are set; scale must not be zero. A
// value of 200 at scale 1000 gives 0.2.
double Length(const IfcReal& value, double scale) { return value.GetReal() / scale; }
// For optional attributes. The fallback is already in contour units and is returned undivided, so
// callers can pass another slot's value. An attribute set to 0 stays 0 and does not take the
// fallback.
double LengthOr(const IfcReal& value, double scale, double fallback) {
    return value.IsSet() == kIfcTrue ? value.GetReal() / scale : fallback;
}

// Keeps a copy of the outline as the maker left it. It has to run after the maker and before
// Transform, otherwise LocalPoints would be empty or hold the placed points.
void CopyLocalPoints(CurveEvaluator& c) {
    // Clearing first keeps points of an earlier outline from staying in front of the new ones.
    c.LocalPoints.Clear();
    for (int32_t k = 0; k < c.Points.GetCount(); ++k)
        c.LocalPoints.Push(c.Points.At(k));
}

// Each reader asks this before it touches the contour. The table dispatch passes depth 0, so the
// limit matters to callers that hand in a depth of their own.
bool TooDeep(int32_t depth) { return depth >= kMaxCurveDepth; }

} // namespace

// Shows the order the parameterized readers share: sizes go into Params, the maker builds the
// outline from those slots, and Transform moves it into the profile's Position. The slots must be
// filled before the maker is called because they are its arguments, and they keep the unplaced
// sizes afterwards.
void ReadRectangleProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcRectangleProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotWidth] = Length(p.GetXDim(), c.Scale);
    c.Params[kSlotDepth] = Length(p.GetYDim(), c.Scale);
    c.ProfileKind = kProfileRectangle;
    c.Placement = f.tran;
    c.Centre = f.origin;
    MakeRectangle(c, c.Params[kSlotWidth], c.Params[kSlotDepth]);
    // Must follow the maker, since it moves the points the contour holds at that moment.
    c.Transform(f.tran);
}

// Works like the plain rectangle but with a wall thickness and two optional corner radii. Centre
// and RefDirection are written last because the maker sets values of its own for them.
void ReadRectangleHollowProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcRectangleHollowProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotWidth] = Length(p.GetXDim(), c.Scale);
    c.Params[kSlotDepth] = Length(p.GetYDim(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWallThickness(), c.Scale);
    // An unset radius becomes 0, which is passed on to the maker like any other radius; the same
    // holds for the outer one.
    c.Params[kSlotInnerFilletRadius] = LengthOr(p.GetInnerFilletRadius(), c.Scale, 0);
    c.Params[kSlotOuterFilletRadius] = LengthOr(p.GetOuterFilletRadius(), c.Scale, 0);
    c.ProfileKind = kProfileRectangleHollow;
    MakeRectangleHollow(c, c.Params[kSlotWidth], c.Params[kSlotDepth], c.Params[kSlotThickness],
                        c.Params[kSlotInnerFilletRadius], c.Params[kSlotOuterFilletRadius]);
    c.Placement = f.tran;
    c.Transform(f.tran);
    // The profile writer places a hollow kind by its stored reference point and direction: those of the file's
    // Position, not the maker's unplaced ones.
    c.Centre = f.origin;
    c.RefDirection = f.x;
}

void ReadCircleProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcCircleProfileDef_Hnd p(profile.GetInstanceId());
    // The depth slot holds the diameter while the file gives the radius: radius 50 at scale 1000
    // is stored as 0.1.
    c.Params[kSlotDepth] = 2.0 * Length(p.GetRadius(), c.Scale);
    MakeCircle(c, c.Params[kSlotDepth]);
    c.Transform(f.tran);
}

// The diameter is stored as for the full circle, whereas the wall thickness goes in undoubled.
// Radius 50 and wall 5 at scale 1000 give 0.1 and 0.005.
void ReadCircleHollowProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcCircleHollowProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = 2.0 * Length(p.GetRadius(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWallThickness(), c.Scale);
    MakeCircleHollow(c, c.Params[kSlotDepth], c.Params[kSlotThickness]);
    c.Transform(f.tran);
    c.Centre = f.origin; // as for the hollow rectangle: where the writer puts it
    c.RefDirection = f.x;
}

void ReadEllipseProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcEllipseProfileDef_Hnd p(profile.GetInstanceId());
    // Semi-axes are stored as given, not doubled as a circle's radius is, so code that reads these
    // slots must not treat them as full widths.
    c.Params[kSlotSemiAxis1] = Length(p.GetSemiAxis1(), c.Scale);
    c.Params[kSlotSemiAxis2] = Length(p.GetSemiAxis2(), c.Scale);
    c.ProfileKind = kProfileEllipse;
    MakeEllipse(c, c.Params[kSlotSemiAxis1], c.Params[kSlotSemiAxis2]);
    c.Transform(f.tran);
}

void ReadTrapeziumProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcTrapeziumProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotBottomXDim] = Length(p.GetBottomXDim(), c.Scale);
    c.Params[kSlotTopXDim] = Length(p.GetTopXDim(), c.Scale);
    c.Params[kSlotTrapeziumYDim] = Length(p.GetYDim(), c.Scale);
    // The offset keeps its sign: it is only divided by the scale, so a negative value reaches the
    // maker as negative.
    c.Params[kSlotTopXOffset] = Length(p.GetTopXOffset(), c.Scale);
    c.ProfileKind = kProfileTrapezium;
    MakeTrapezium(c, c.Params[kSlotBottomXDim], c.Params[kSlotTopXDim], c.Params[kSlotTrapeziumYDim],
                  c.Params[kSlotTopXOffset]);
    c.Transform(f.tran);
}

void ReadIShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcIShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotFlangeThickness] = Length(p.GetFlangeThickness(), c.Scale);
    // The thickness slot is shared between kinds: here it holds the web thickness, for hollow and
    // C shapes the wall thickness. The flange thickness has its own slot.
    c.Params[kSlotThickness] = Length(p.GetWebThickness(), c.Scale);
    c.Params[kSlotWidth] = Length(p.GetOverallWidth(), c.Scale);
    c.Params[kSlotDepth] = Length(p.GetOverallDepth(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetFilletRadius(), c.Scale, 0);
    c.ProfileKind = kProfileIShape;
    MakeIShape(c, c.Params[kSlotWidth], c.Params[kSlotDepth], c.Params[kSlotThickness], c.Params[kSlotFlangeThickness],
               c.Params[kSlotFilletRadius]);
    c.Placement = f.tran;
    // Taken between MakeIShape and Transform, so LocalPoints describes the section in its own axes
    // while Points ends up placed. Placement holds the transform that links the two.
    CopyLocalPoints(c);
    c.RefDirection = f.x;
    c.Centre = f.origin;
    c.Transform(f.tran);
}

// Reads an angle section. The maker is given half the width and half the depth as offsets; a
// centre of gravity from the file does not change those, it only shifts the stored Centre.
void ReadLShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcLShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetDepth(), c.Scale);
    // A missing width means equal legs, so the depth slot has to be filled before this line. Depth
    // 100 with no width gives a 100 by 100 angle.
    c.Params[kSlotWidth] = LengthOr(p.GetWidth(), c.Scale, c.Params[kSlotDepth]);
    c.Params[kSlotThickness] = Length(p.GetThickness(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetFilletRadius(), c.Scale, 0);
    c.Params[kSlotEdgeRadius] = LengthOr(p.GetEdgeRadius(), c.Scale, 0);
    // The slope is not a length, so it is not divided by Scale. It goes straight to the maker and
    // has no slot in Params.
    const double slope = p.GetLegSlope().GetReal();
    c.Params[kSlotOffsetX] = c.Params[kSlotWidth] / 2;
    c.Params[kSlotOffsetY] = c.Params[kSlotDepth] / 2;
    // Falling back to the half-width makes the later difference zero, so an unset centre of
    // gravity leaves Centre on the Position's origin. The y value works the same way.
    const double cx = LengthOr(p.GetCentreOfGravityInX(), c.Scale, c.Params[kSlotOffsetX]);
    const double cy = LengthOr(p.GetCentreOfGravityInY(), c.Scale, c.Params[kSlotOffsetY]);
    c.ProfileKind = kProfileLShape;
    MakeLShape(c, c.Params[kSlotDepth], c.Params[kSlotWidth], c.Params[kSlotThickness], c.Params[kSlotFilletRadius],
               c.Params[kSlotEdgeRadius], slope, c.Params[kSlotOffsetX], c.Params[kSlotOffsetY]);
    // The shift runs along the profile's own axes, so it turns with Position. With width 100 and a
    // centre of gravity at 30, the x part is 50 - 30 = 20 along f.x; with no centre of gravity in
    // the file it is 0.
    c.Centre = f.origin + f.x * (c.Params[kSlotOffsetX] - cx) + f.y * (c.Params[kSlotOffsetY] - cy);
    c.RefDirection = f.x;
    c.Placement = f.tran;
    CopyLocalPoints(c);
    c.Transform(f.tran);
}

// Follows the L shape, but only the x direction has a centre of gravity here, so Centre can move
// along f.x alone.
void ReadCShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcCShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetDepth(), c.Scale);
    c.Params[kSlotWidth] = Length(p.GetWidth(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWallThickness(), c.Scale);
    c.Params[kSlotGirth] = Length(p.GetGirth(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetInternalFilletRadius(), c.Scale, 0);
    c.Params[kSlotOffsetX] = c.Params[kSlotWidth] / 2;
    const double cx = LengthOr(p.GetCentreOfGravityInX(), c.Scale, c.Params[kSlotOffsetX]);
    c.ProfileKind = kProfileCShape;
    MakeCShape(c, c.Params[kSlotDepth], c.Params[kSlotWidth], c.Params[kSlotThickness], c.Params[kSlotGirth],
               c.Params[kSlotFilletRadius], c.Params[kSlotOffsetX]);
    // Width 80 with a centre of gravity at 25 moves Centre by 40 - 25 = 15 along the profile's x
    // axis. The outline itself is moved by the Position only.
    c.Centre = f.origin + f.x * (c.Params[kSlotOffsetX] - cx);
    c.RefDirection = f.x;
    c.Transform(f.tran);
}

// Needs no centre of gravity: Centre is simply the Position's origin. The flange width goes into
// the general width slot, and the two thicknesses are kept apart.
void ReadZShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcZShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetDepth(), c.Scale);
    c.Params[kSlotWidth] = Length(p.GetFlangeWidth(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWebThickness(), c.Scale);
    c.Params[kSlotFlangeThickness] = Length(p.GetFlangeThickness(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetFilletRadius(), c.Scale, 0);
    c.Params[kSlotEdgeRadius] = LengthOr(p.GetEdgeRadius(), c.Scale, 0);
    c.ProfileKind = kProfileZShape;
    MakeZShape(c, c.Params[kSlotDepth], c.Params[kSlotWidth], c.Params[kSlotThickness], c.Params[kSlotFlangeThickness],
               c.Params[kSlotFilletRadius], c.Params[kSlotEdgeRadius]);
    c.Centre = f.origin;
    c.RefDirection = f.x;
    c.Transform(f.tran);
}

// The mirror case of the C and U shapes: the centre of gravity counts along y only, so the
// half-depth is the offset and Centre moves along f.y.
void ReadTShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcTShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetDepth(), c.Scale);
    c.Params[kSlotWidth] = Length(p.GetFlangeWidth(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWebThickness(), c.Scale);
    c.Params[kSlotFlangeThickness] = Length(p.GetFlangeThickness(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetFilletRadius(), c.Scale, 0);
    // The general edge radius slot takes the flange's radius; the web's has a separate slot, so
    // the two must not be swapped in the maker's argument list.
    c.Params[kSlotEdgeRadius] = LengthOr(p.GetFlangeEdgeRadius(), c.Scale, 0);
    c.Params[kSlotWebEdgeRadius] = LengthOr(p.GetWebEdgeRadius(), c.Scale, 0);
    // Both slopes are handed over undivided, since they are not lengths, and are not kept in
    // Params.
    const double webSlope = p.GetWebSlope().GetReal(), flangeSlope = p.GetFlangeSlope().GetReal();
    c.Params[kSlotOffsetY] = c.Params[kSlotDepth] / 2;
    const double cy = LengthOr(p.GetCentreOfGravityInY(), c.Scale, c.Params[kSlotOffsetY]);
    c.ProfileKind = kProfileTShape;
    MakeTShape(c, c.Params[kSlotDepth], c.Params[kSlotWidth], c.Params[kSlotThickness], c.Params[kSlotFlangeThickness],
               c.Params[kSlotFilletRadius], c.Params[kSlotEdgeRadius], c.Params[kSlotWebEdgeRadius], webSlope,
               flangeSlope, c.Params[kSlotOffsetY]);
    // Depth 200 with a centre of gravity at 60 gives a shift of 100 - 60 = 40 along the profile's
    // y axis.
    c.Centre = f.origin + f.y * (c.Params[kSlotOffsetY] - cy);
    c.RefDirection = f.x;
    c.Transform(f.tran);
}

// Combines the two-thickness sizes of the T shape with the x-only centre of gravity of the C
// shape; the flange slope reaches the maker undivided.
void ReadUShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcUShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetDepth(), c.Scale);
    c.Params[kSlotWidth] = Length(p.GetFlangeWidth(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWebThickness(), c.Scale);
    c.Params[kSlotFlangeThickness] = Length(p.GetFlangeThickness(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetFilletRadius(), c.Scale, 0);
    c.Params[kSlotEdgeRadius] = LengthOr(p.GetEdgeRadius(), c.Scale, 0);
    const double slope = p.GetFlangeSlope().GetReal();
    c.Params[kSlotOffsetX] = c.Params[kSlotWidth] / 2;
    const double cx = LengthOr(p.GetCentreOfGravityInX(), c.Scale, c.Params[kSlotOffsetX]);
    c.ProfileKind = kProfileUShape;
    MakeUShape(c, c.Params[kSlotDepth], c.Params[kSlotWidth], c.Params[kSlotThickness], c.Params[kSlotFlangeThickness],
               c.Params[kSlotFilletRadius], c.Params[kSlotEdgeRadius], slope, c.Params[kSlotOffsetX]);
    c.Centre = f.origin + f.x * (c.Params[kSlotOffsetX] - cx);
    c.RefDirection = f.x;
    c.Transform(f.tran);
}

// The overall height goes into the depth slot, and half of it is the y offset for the maker. No
// general width slot is written for this kind: the head width is the only width read.
void ReadCraneRailFShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcCraneRailFShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetOverallHeight(), c.Scale);
    c.Params[kSlotHeadWidth] = Length(p.GetHeadWidth(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetRadius(), c.Scale, 0);
    c.Params[kSlotHeadDepth2] = Length(p.GetHeadDepth2(), c.Scale);
    c.Params[kSlotHeadDepth3] = Length(p.GetHeadDepth3(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWebThickness(), c.Scale);
    c.Params[kSlotBaseDepth1] = Length(p.GetBaseDepth1(), c.Scale);
    c.Params[kSlotBaseDepth2] = Length(p.GetBaseDepth2(), c.Scale);
    c.Params[kSlotOffsetY] = c.Params[kSlotDepth] / 2;
    const double cy = LengthOr(p.GetCentreOfGravityInY(), c.Scale, c.Params[kSlotOffsetY]);
    c.ProfileKind = kProfileCraneRailF;
    MakeCraneRailF(c, c.Params[kSlotDepth], c.Params[kSlotHeadWidth], c.Params[kSlotFilletRadius],
                   c.Params[kSlotHeadDepth2], c.Params[kSlotHeadDepth3], c.Params[kSlotThickness],
                   c.Params[kSlotBaseDepth1], c.Params[kSlotBaseDepth2], c.Params[kSlotOffsetY]);
    c.Centre = f.origin + f.y * (c.Params[kSlotOffsetY] - cy);
    c.RefDirection = f.x;
    c.Transform(f.tran);
}

// Unlike the F rail, this reader stores the file's centre of gravity itself as the y offset, with
// 0 when it is unset, and passes it to the maker. Centre therefore gets no further shift and stays
// on the Position's origin.
void ReadCraneRailAShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth) {
    if (TooDeep(depth))
        return;
    const ProfileFrame f = FrameOf(profile, c.Scale);
    const IfcCraneRailAShapeProfileDef_Hnd p(profile.GetInstanceId());
    c.Params[kSlotDepth] = Length(p.GetOverallHeight(), c.Scale);
    // The general width slot is filled from BaseWidth2, while BaseWidth4 has a slot of its own
    // further down.
    c.Params[kSlotWidth] = Length(p.GetBaseWidth2(), c.Scale);
    c.Params[kSlotFilletRadius] = LengthOr(p.GetRadius(), c.Scale, 0);
    c.Params[kSlotHeadWidth] = Length(p.GetHeadWidth(), c.Scale);
    c.Params[kSlotHeadDepth2] = Length(p.GetHeadDepth2(), c.Scale);
    c.Params[kSlotHeadDepth3] = Length(p.GetHeadDepth3(), c.Scale);
    c.Params[kSlotThickness] = Length(p.GetWebThickness(), c.Scale);
    c.Params[kSlotBaseWidth4] = Length(p.GetBaseWidth4(), c.Scale);
    c.Params[kSlotBaseDepth1] = Length(p.GetBaseDepth1(), c.Scale);
    c.Params[kSlotBaseDepth2] = Length(p.GetBaseDepth2(), c.Scale);
    c.Params[kSlotBaseDepth3] = Length(p.GetBaseDepth3(), c.Scale);
    c.Params[kSlotOffsetY] = LengthOr(p.GetCentreOfGravityInY(), c.Scale, 0);
    c.ProfileKind = kProfileCraneRailA;
    MakeCraneRailA(c, c.Params[kSlotDepth], c.Params[kSlotWidth], c.Params[kSlotFilletRadius],
                   c.Params[kSlotHeadWidth], c.Params[kSlotHeadDepth2], c.Params[kSlotHeadDepth3],
                   c.Params[kSlotThickness], c.Params[kSlotBaseWidth4], c.Params[kSlotBaseDepth1],
                   c.Params[kSlotBaseDepth2], c.Params[kSlotBaseDepth3], c.Params[kSlotOffsetY]);
    c.Centre = f.origin;
    c.RefDirection = f.x;
    c.Transform(f.tran);
}

namespace {

// An outer or inner curve of an arbitrary profile; true when it was of a kind that is read.
bool ReadProfileCurve(CurveEvaluator& c, const IfcAnyHandle& curve) {
    if (IsIfcPolyline(curve)) {
        c.AppendIfcPolyline(AsIfcPolyline(curve), true);
        return true;
    }
    if (IsIfcCompositeCurve(curve)) {
        ReadCompositeCurve(c, CurveReadRequest{curve, 0, true});
        return true;
    }
    // Nothing has been written to the contour at this point, so a caller can drop it.
    return false;
}

// Reads the outer curve into the contour and each inner curve into a contour of its own. With a
// null voids list the inner curves are skipped and only the outline is read.
void ReadArbitraryProfile(const IfcAnyHandle& profile, CurveEvaluator& c, CXProfile* voids) {
    const IfcArbitraryClosedProfileDef_Hnd arbitrary = AsIfcArbitraryClosedProfileDef(profile);
    ReadProfileCurve(c, arbitrary.GetOuterCurve());
    if (IsIfcArbitraryProfileDefWithVoids(profile) && voids) {
        const IfcTypedAggregate<IfcCurve_Hnd> inner = AsIfcArbitraryProfileDefWithVoids(profile).GetInnerCurves();
        IfcTypedIterator<IfcCurve_Hnd> it(inner);
        // Both the member count and the iterator limit the loop, so it ends at whichever runs out
        // first.
        for (int32_t k = 0; k < inner.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
            // A fresh contour per inner curve keeps the points of one hole out of the next. It is
            // added to the list only if its curve was of a kind that is read.
            CurveEvaluator hole(kCurveOpen, CXAnyHandle::lengthFactor);
            if (ReadProfileCurve(hole, it.Current()))
                voids->AddContour(hole);
        }
    }
    // No Params are filled on this path, so the kind set here tells such an outline apart from the
    // parameterized ones.
    c.ProfileKind = kProfileTransformed;
}

using ProfileReader = void (*)(CurveEvaluator&, const IfcAnyHandle&, int32_t);

// The parameterized kinds in test order: hollow kinds before the kinds they specialise.
struct ReaderEntry {
    // A test also accepts handles of entities derived from the one it names, which is why the
    // order of the table matters.
    bool (*test)(const IfcAnyHandle&);
    // Called only after the test of the same entry has accepted the handle; the reader does not
    // check the kind again.
    ProfileReader read;
};
// The first matching entry wins. A hollow rectangle also passes the plain rectangle test, so with
// the order reversed it would be read as a solid section and lose its wall. A new entry for a
// derived entity must stand above its base.
const ReaderEntry kReaders[] = {
    {IsIfcRectangleHollowProfileDef, ReadRectangleHollowProfileDef},
    {IsIfcCircleHollowProfileDef, ReadCircleHollowProfileDef},
    {IsIfcRectangleProfileDef, ReadRectangleProfileDef},
    {IsIfcCircleProfileDef, ReadCircleProfileDef},
    {IsIfcIShapeProfileDef, ReadIShapeProfileDef},
    {IsIfcEllipseProfileDef, ReadEllipseProfileDef},
    {IsIfcLShapeProfileDef, ReadLShapeProfileDef},
    {IsIfcCShapeProfileDef, ReadCShapeProfileDef},
    {IsIfcZShapeProfileDef, ReadZShapeProfileDef},
    {IsIfcUShapeProfileDef, ReadUShapeProfileDef},
    {IsIfcTShapeProfileDef, ReadTShapeProfileDef},
    {IsIfcCraneRailFShapeProfileDef, ReadCraneRailFShapeProfileDef},
    {IsIfcCraneRailAShapeProfileDef, ReadCraneRailAShapeProfileDef},
    {IsIfcTrapeziumProfileDef, ReadTrapeziumProfileDef},
};

// The operator of a derived profile as axes (completed as the schema does: a unit, orthogonal pair), origin
// (host units) and scales.
void ReadProfileOperator(const IfcAnyHandle& op, Vec3& axis1, Vec3& axis2, Vec3& origin, Vec3& scales) {
    const IfcCartesianTransformationOperator_Hnd ctOp(op.GetInstanceId());
    // Three axes are filled in, but a profile is flat, so only the first two are passed on.
    Vec3 axes[3];
    ReadOperatorAxes(op, axes);
    axis1 = axes[0];
    axis2 = axes[1];
    origin = Vec3{0, 0, 0};
    // Scales of 1 stand for an operator that sets none. The z component stays 1 in every case.
    scales = Vec3{1, 1, 1};
    Vec3 o;
    origin = DivideBy(Vec3FromIfcCartesianPoint(o, ctOp.GetLocalOrigin()), CXAnyHandle::lengthFactor);
    const IfcReal scale = ctOp.GetScale();
    // The general scale goes to both axes first, so that a separate y scale can replace it below.
    if (scale.IsSet() == kIfcTrue)
        scales.x = scales.y = scale.GetReal();
    // Scale 2 with Scale2 3 ends as (2, 3, 1); with Scale2 unset the result is (2, 2, 1), because
    // y keeps the general scale.
    if (IsIfcCartesianTransformationOperator2DnonUniform(op)) {
        const IfcReal scale2 = AsIfcCartesianTransformationOperator2DnonUniform(op).GetScale2();
        if (scale2.IsSet() == kIfcTrue)
            scales.y = scale2.GetReal();
    }
}

} // namespace

bool ReadProfileDefinition(const IfcAnyHandle& profileIn, CurveEvaluator& c, CXProfile* voids) {
    // A copy, because a derived profile is replaced by its parent below, after which the same
    // dispatch serves both cases.
    IfcAnyHandle profile = profileIn;
    // Stays invalid unless the profile is a derived one; its validity later decides whether an
    // operator has to be applied.
    IfcDerivedProfileDef_Hnd derived;
    if (IsIfcDerivedProfileDef(profile)) {
        derived = AsIfcDerivedProfileDef(profile);
        profile = derived.GetParentProfile();
    }
    // The caller's list may already hold voids, for instance from earlier members of a composite
    // profile. If it holds two, the operator below starts at index 2 and leaves those alone;
    // starting at 0 would move them a second time.
    const int32_t voidsBefore = voids ? voids->GetCount() : 0;
    if (IsIfcArbitraryClosedProfileDef(profile)) {
        ReadArbitraryProfile(profile, c, voids);
    } else {
        // Stays null when no test accepts the handle. A derived parent ends here as well, because
        // the unwrapping above happens only once.
        const ReaderEntry* entry = nullptr;
        for (const ReaderEntry& e : kReaders)
            if (e.test(profile)) {
                entry = &e;
                break;
            }
        if (!entry)
            return false;
        entry->read(c, profile, 0);
    }
    // The operator comes after the parent's own Position, which the reader has already applied to
    // the outline. Swapping the two would give a different result as soon as either of them
    // rotates, scales or shifts.
    if (derived.IsValid()) {
        Vec3 axis1, axis2, origin, scales;
        ReadProfileOperator(derived.GetOperator(), axis1, axis2, origin, scales);
        ApplyCartesianTransformation(c, axis1, axis2, origin, scales);
        // The voids read with the outline lie in the parent's coordinates as well.
        for (int32_t k = voidsBefore; voids && k < voids->GetCount(); ++k)
            ApplyCartesianTransformation(voids->GetContour(k), axis1, axis2, origin, scales);
    }
    return true;
}

namespace {

// Position, extrusion direction and depth of an extruded solid into the frame's outputs.
void ReadExtrudedFrame(const IfcExtrudedAreaSolid_Hnd& solid, const ProfileSolidFrame& frame) {
    Vec3 location, axis, refDirection;
    uint8_t is3D = 0;
    // The placement is read in file units, so its location is divided by the length factor below
    // while its axes are used as they come.
    GetAxis2PlacementVectors(IfcAxis2Placement(solid.GetPosition()), location, axis, refDirection, is3D);
    *frame.placement = TranFromPlacement(DivideBy(location, CXAnyHandle::lengthFactor), axis, refDirection);
    // A direction of any length: the solid runs its depth along the unit vector.
    Vec3 direction = kZAxis;
    // Kept apart from the default so that a failed read cannot disturb the (0, 0, 1) direction.
    Vec3 read;
    if (Vec3FromIfcDirection(solid.GetExtrudedDirection(), read) == kIfcTrue)
        direction = Normalized(read);
    *frame.depth = solid.GetDepth().GetReal() / CXAnyHandle::lengthFactor;
    // The remaining outputs are optional, and a null pointer means the caller does not want the
    // value. Placement and depth are written without such a test, so callers of this function must
    // have checked them.
    if (frame.direction)
        *frame.direction = direction;
    // Derived from the finished placement, not from the axis read above, so it matches the
    // transform the caller receives.
    if (frame.axis)
        *frame.axis = frame.placement->TransformVector(kZAxis);
    if (frame.refDirection)
        *frame.refDirection = frame.placement->TransformVector(kXAxis);
}

} // namespace

bool ReadIfcProfileDef(const IfcAnyHandle& solid, CurveEvaluator& outer, const ProfileSolidFrame& frame) {
    // Placement and depth are checked before anything is read, because the frame step writes
    // through them unconditionally.
    if (!frame.placement || !frame.depth || !IsIfcExtrudedAreaSolid(solid))
        return false;
    const IfcExtrudedAreaSolid_Hnd extruded = AsIfcExtrudedAreaSolid(solid);
    // The profile comes first, so a kind that is not read returns before any output of the frame
    // has been written.
    if (!ReadProfileDefinition(extruded.GetSweptArea(), outer, frame.voids))
        return false;
    ReadExtrudedFrame(extruded, frame);
    return true;
}

// Points a frame at the reader's own members and leaves axis and refDirection null, so those two
// are not computed. Outline and voids are not emptied first, so each solid takes a reader of its
// own.
bool ExtrudedSolidReader::Read(const IfcAnyHandle& solid) {
    ProfileSolidFrame frame;
    frame.voids = &voids;
    frame.placement = &position;
    frame.direction = &direction;
    frame.depth = &depth;
    return ReadIfcProfileDef(solid, outline, frame);
}

// Gathers the members' outlines in one list and the voids of all members in another, then reads
// the solid's frame once for all of them. The voids list does not record which outline a void
// belongs to.
bool ReadIfcCompositeProfileDef(const IfcAnyHandle& solid, CXProfile& outlines, const ProfileSolidFrame& frame) {
    if (!frame.placement || !frame.depth || !IsIfcExtrudedAreaSolid(solid))
        return false;
    const IfcExtrudedAreaSolid_Hnd extruded = AsIfcExtrudedAreaSolid(solid);
    const IfcProfileDef_Hnd area = extruded.GetSweptArea();
    // A single profile is refused here, just as ReadIfcProfileDef refuses a composite one, so a
    // caller that must handle both has to try both.
    if (!IsIfcCompositeProfileDef(area))
        return false;
    const IfcTypedAggregate<IfcProfileDef_Hnd> members = AsIfcCompositeProfileDef(area).GetProfiles();
    IfcTypedIterator<IfcProfileDef_Hnd> it(members);
    for (int32_t k = 0; k < members.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        // Each member starts from an empty contour, so outlines do not run together.
        CurveEvaluator outline(kCurveOpen, CXAnyHandle::lengthFactor);
        // A member of a kind that is not read, such as a nested composite, is left out without
        // failing the whole solid. Positions in outlines can therefore differ from the member
        // order in the file.
        if (ReadProfileDefinition(it.Current(), outline, frame.voids))
            outlines.AddContour(outline);
    }
    ReadExtrudedFrame(extruded, frame);
    return true;
}

// The counterpart for revolved solids: same order of checks, profile and placement, but with a
// rotation axis and an angle in place of direction and depth.
bool ReadIfcProfileDefRevolved(const IfcAnyHandle& solid, CurveEvaluator& outer, const RevolvedSolidFrame& frame) {
    if (!frame.placement || !frame.angle || !IsIfcRevolvedAreaSolid(solid))
        return false;
    const IfcRevolvedAreaSolid_Hnd revolved = AsIfcRevolvedAreaSolid(solid);
    // As with extruded solids, a failure here leaves the frame's outputs unwritten.
    if (!ReadProfileDefinition(revolved.GetSweptArea(), outer, frame.voids))
        return false;
    Vec3 location, axis, refDirection;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(IfcAxis2Placement(revolved.GetPosition()), location, axis, refDirection, is3D);
    *frame.placement = TranFromPlacement(DivideBy(location, CXAnyHandle::lengthFactor), axis, refDirection);
    // The axis has a placement of its own. Its location and direction are handed out as the file
    // states them, without the solid's Position applied; a caller that needs them in the outer
    // system has to apply the placement.
    const IfcAxis1Placement_Hnd axisPlacement = revolved.GetAxis();
    Vec3 axisLocation;
    Vec3FromIfcCartesianPoint(axisLocation, axisPlacement.GetLocation());
    axisLocation = DivideBy(axisLocation, CXAnyHandle::lengthFactor);
    // The default holds when no direction can be read. Unlike the extrusion direction, a direction
    // that is read keeps its length, so callers must not count on a unit vector.
    Vec3 axisDirection = kZAxis, read;
    if (Vec3FromIfcDirection(axisPlacement.GetAxis(), read) == kIfcTrue)
        axisDirection = read;
    *frame.angle = revolved.GetAngle().GetReal() / CXAnyHandle::angleFactor;
    // Location and direction are optional outputs; placement and angle were checked on entry and
    // are written without a test.
    if (frame.axisLocation)
        *frame.axisLocation = axisLocation;
    if (frame.axisDirection)
        *frame.axisDirection = axisDirection;
    return true;
}

} // namespace geo
