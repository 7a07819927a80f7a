// The transforms of imported products: the split of a product's transform T into the upright host placement N
// (T's origin, vertical axis, a horizontal reference direction) and the residual tilt R with T = N o R; IFC
// cartesian transformation operators; and transforms written into library parts, as the parameters "T11" to
// "T34" of an element and as XFORM statements of generated scripts.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "foundation/CXString.h"
#include "geometry/Transforms.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

// N of T; true when N was written or T is already upright (then N = T).
bool NormalizeLocalTran(const LocalTran& t, LocalTran* upright);
// R of T; true when R was written.
bool SplitPlacementTransform(const LocalTran& t, LocalTran* residual);

// Origin, axes and per-axis scale of an IfcCartesianTransformationOperator3D (or its non-uniform subtype).
struct TransformOperator {
    Vec3 origin{0, 0, 0};
    Vec3 axis1{1, 0, 0};
    Vec3 axis2{0, 1, 0};
    Vec3 axis3{0, 0, 1};
    Vec3 scale{1, 1, 1};
};
inline constexpr int32_t kPlanarOperator = 2;  // the dimension of an IfcCartesianTransformationOperator2D
inline constexpr int32_t kSpatialOperator = 3; // the dimension of an IfcCartesianTransformationOperator3D

// The axes of a cartesian transformation operator, each null when the file leaves it out (or gives a zero
// direction), completed into `axes`:
// - a 2D operator (no axis3 given or asked for: dimension 2) as the schema's base-axis rule does: axis 1 is
//   Axis1 normalised ((1, 0) without it); axis 2 is perpendicular to it, on the side Axis2 points to (to the
//   left without Axis2), so that Axis2 only chooses between a turn and a mirror; Axis2 alone gives axis 1 at its
//   right. The result is a unit, orthogonal pair in the plane z = 0.
// - a 3D operator as the schema's base-axis rule does: Axis3 (z without it) first, Axis1 square to it, Axis2
//   square to both (z x Axis1 without it; a given Axis2 keeps its side, so a mirroring operator mirrors).
void CompleteOperatorAxes(int32_t dimension, const Vec3* axis1, const Vec3* axis2, const Vec3* axis3, Vec3 axes[3]);
// The axes of any operator read from the file and completed by CompleteOperatorAxes (its dimension from its
// entity).
void ReadOperatorAxes(const IfcAnyHandle& op, Vec3 axes[3]);

// False for anything but a 3D operator (the axes and scale then hold their defaults, the origin is untouched).
// The axes are unit vectors, completed and made square as the schema's base-axis rule does (Axis3 or z, then
// Axis1 square to it, then Axis2 square to both, z x Axis1 when not given: a given Axis2 may make the set a
// mirroring one). Scale factors outside [kMinOperatorScale, kMaxOperatorScale] become 1.
bool ReadCartesianTransformationOperator(const IfcAnyHandle& op, Vec3& origin, Vec3& axis1, Vec3& axis2, Vec3& axis3,
                                         Vec3& scale);
bool ReadTransformationOperatorScale(const IfcAnyHandle& op, Vec3& scale);

// "A", "B" and "ZZYZX" of record i from the size, when one is given.
void SetObjectSizeParams(ElemTable& table, RecordIndex i, const Vec3* size);
// Writes the matrix M = rot(R) x translate(o) x axes(a1, a2, a3) x scale(s) into "T11" to "T34": a point p of the
// part lands at R (o + A S p), as a cartesian transformation operator places it; a degenerate matrix
// (|det| <= 1e-12) is reported and sets nothing.
void SetTransformParams(ElemTable& table, RecordIndex i, const LocalTran& residual, const Vec3& origin, const Vec3& axis1,
                        const Vec3& axis2, const Vec3& axis3, const Vec3& scale);
// The same matrix, for callers that write it elsewhere; false for a degenerate one (nothing reported).
bool ComposeTransformMatrix(const LocalTran& residual, const Vec3& origin, const Vec3& axis1, const Vec3& axis2,
                            const Vec3& axis3, const Vec3& scale, CXTranMat& out);

// "\n\nXFORM " and the x, y and z rows of the four columns, numbers with fifteen decimals.
CXString& AppendXformText(CXString& text, const Vec3& c1, const Vec3& c2, const Vec3& c3, const Vec3& c4);
void AppendXformOfTran(CXString& text, const LocalTran& t);

} // namespace geo
