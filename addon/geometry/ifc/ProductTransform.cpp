// Transforms of imported products.
#include "geometry/ifc/ProductTransform.h"

#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3DnonUniform.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/PlacementIfc.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace geo {

namespace {

constexpr int32_t kNumberParam = 1; // library-part parameter value kind: a number

double BoundedScale(double s) { return s < kMinOperatorScale || s > kMaxOperatorScale ? 1.0 : s; }

// The scale of an operator known to be 3D.
Vec3 OperatorScale(const IfcAnyHandle& op) {
    const IfcCartesianTransformationOperator3D_Hnd op3D = AsIfcCartesianTransformationOperator3D(op);
    const IfcReal scale = op3D.GetScale();
    const double s = BoundedScale(scale.IsSet() == kIfcTrue ? scale.GetReal() : 1.0);
    if (!IsIfcCartesianTransformationOperator3DnonUniform(op))
        return Vec3{s, s, s};
    const IfcCartesianTransformationOperator3DnonUniform_Hnd nonUniform =
        AsIfcCartesianTransformationOperator3DnonUniform(op);
    const IfcReal scale2 = nonUniform.GetScale2(), scale3 = nonUniform.GetScale3();
    const double s2 = BoundedScale(scale2.IsSet() == kIfcTrue ? scale2.GetReal() : s);
    const double s3 = BoundedScale(scale3.IsSet() == kIfcTrue ? scale3.GetReal() : s);
    return Vec3{s, s2, s3};
}

// A unit vector perpendicular to the unit z, as near to `preferred` as possible.
Vec3 PerpendicularTo(const Vec3& z, const Vec3& preferred) {
    Vec3 v = preferred - z * Dot(preferred, z);
    if (v.Length() < kGeomEps) {
        const Vec3 other = std::fabs(z.x) < 0.9 ? kXAxis : kYAxis;
        v = other - z * Dot(other, z);
    }
    return Normalized(v);
}

} // namespace

bool NormalizeLocalTran(const LocalTran& t, LocalTran* upright) {
    // Upright when z leans by less than kGeomEps sideways: a test of z.z alone would let an axis a few
    // thousandths off the vertical pass (1 - cos leans quadratically), and the lean, over a long member, moves
    // its far end by centimetres.
    const Vec3 z = t.TransformVector(kZAxis);
    if (z.z > 0 && std::hypot(z.x, z.y) < kGeomEps) {
        if (upright)
            *upright = t;
        return true;
    }
    if (!upright)
        return false;
    Vec3 x = t.TransformVector(kXAxis);
    if (std::fabs(x.z) > std::fabs(z.z))
        x = z;
    x.z = 0;
    x = Normalized(x);
    *upright = TranFromPlacement(t.origin, kZAxis, x);
    return true;
}

bool SplitPlacementTransform(const LocalTran& t, LocalTran* residual) {
    LocalTran upright;
    NormalizeLocalTran(t, &upright);
    Vec3 p, q, r;
    upright.InverseTransformPoint(t.origin, &p);
    upright.InverseTransformVector(t.TransformVector(kZAxis), &q);
    upright.InverseTransformVector(t.TransformVector(kXAxis), &r);
    if (!residual)
        return false;
    *residual = TranFromPlacement(p, q, r);
    return true;
}

void CompleteOperatorAxes(int32_t dimension, const Vec3* axis1, const Vec3* axis2, const Vec3* axis3, Vec3 axes[3]) {
    axes[0] = kXAxis;
    axes[1] = kYAxis;
    axes[2] = kZAxis;
    if (dimension == kPlanarOperator) {
        // In the plane the second axis is the first turned a quarter to the left, or mirrored to the right.
        if (axis1) {
            axes[0] = Normalized(Vec3{axis1->x, axis1->y, 0});
            axes[1] = Cross(kZAxis, axes[0]);
            if (axis2 && Dot(*axis2, axes[1]) < 0)
                axes[1] = axes[1] * -1.0;
        } else if (axis2) {
            axes[1] = Normalized(Vec3{axis2->x, axis2->y, 0});
            axes[0] = Cross(axes[1], kZAxis);
        }
        return;
    }
    // The schema's base-axis rule: Axis3 (z when not given) first, Axis1 square to it (x when not given, y when
    // z is x), Axis2 square to both. Without Axis2 the third axis is z x Axis1 (the schema's default of y would
    // turn a set whose Axis1 points along -x or y into a mirrored or flat one); a given Axis2 keeps its side, so
    // that a mirroring operator mirrors. A given axis parallel to those before it counts as not given.
    const Vec3 z = axis3 ? Normalized(*axis3) : kZAxis;
    const Vec3 x = PerpendicularTo(z, axis1 ? Normalized(*axis1) : IsEqual(z, kXAxis) ? kYAxis : kXAxis);
    Vec3 y = Cross(z, x);
    if (axis2) {
        const Vec3 square = *axis2 - z * Dot(*axis2, z) - x * Dot(*axis2, x);
        if (square.Length() > kGeomEps * axis2->Length())
            y = Normalized(square);
    }
    axes[0] = x;
    axes[1] = y;
    axes[2] = z;
}

void ReadOperatorAxes(const IfcAnyHandle& op, Vec3 axes[3]) {
    const IfcCartesianTransformationOperator_Hnd any(op.GetInstanceId());
    Vec3 a1, a2, a3;
    const bool has1 = Vec3FromIfcDirection(any.GetAxis1(), a1) == kIfcTrue;
    const bool has2 = Vec3FromIfcDirection(any.GetAxis2(), a2) == kIfcTrue;
    if (!IsIfcCartesianTransformationOperator3D(op)) {
        CompleteOperatorAxes(kPlanarOperator, has1 ? &a1 : nullptr, has2 ? &a2 : nullptr, nullptr, axes);
        return;
    }
    const bool has3 = Vec3FromIfcDirection(AsIfcCartesianTransformationOperator3D(op).GetAxis3(), a3) == kIfcTrue;
    CompleteOperatorAxes(kSpatialOperator, has1 ? &a1 : nullptr, has2 ? &a2 : nullptr, has3 ? &a3 : nullptr, axes);
}

bool ReadCartesianTransformationOperator(const IfcAnyHandle& op, Vec3& origin, Vec3& axis1, Vec3& axis2, Vec3& axis3,
                                         Vec3& scale) {
    scale = Vec3{1, 1, 1};
    axis1 = kXAxis;
    axis2 = kYAxis;
    axis3 = kZAxis;
    if (!IsIfcCartesianTransformationOperator3D(op))
        return false;
    const IfcCartesianTransformationOperator3D_Hnd op3D = AsIfcCartesianTransformationOperator3D(op);
    Vec3FromIfcCartesianPoint(origin, op3D.GetLocalOrigin());
    Vec3 axes[3];
    ReadOperatorAxes(op, axes);
    axis1 = axes[0];
    axis2 = axes[1];
    axis3 = axes[2];
    scale = OperatorScale(op);
    return true;
}

bool ReadTransformationOperatorScale(const IfcAnyHandle& op, Vec3& scale) {
    scale = Vec3{1, 1, 1};
    if (!IsIfcCartesianTransformationOperator3D(op))
        return false;
    scale = OperatorScale(op);
    return true;
}

void SetObjectSizeParams(ElemTable& table, RecordIndex i, const Vec3* size) {
    if (!size)
        return;
    table.SetLibPartParam(i, "A", kNumberParam, size->x, nullptr);
    table.SetLibPartParam(i, "B", kNumberParam, size->y, nullptr);
    table.SetLibPartParam(i, "ZZYZX", kNumberParam, size->z, nullptr);
}

bool ComposeTransformMatrix(const LocalTran& residual, const Vec3& origin, const Vec3& axis1, const Vec3& axis2,
                            const Vec3& axis3, const Vec3& scale, CXTranMat& out) {
    out.SetIdentity();
    out.SetFromAxes(residual.TransformVector(kXAxis), residual.TransformVector(kYAxis),
                    residual.TransformVector(kZAxis));
    CXTranMat translate;
    translate.SetTranslation(origin);
    out.Multiply(translate);
    CXTranMat axes;
    if (!axes.SetFromAxes(axis1, axis2, axis3))
        axes.SetIdentity();
    out.Multiply(axes);
    // The operator scales, then turns by its axes, then moves to its origin: p lands at o + A S p.
    CXTranMat scaled;
    scaled.SetIdentity();
    scaled.ScaleColumns(scale);
    out.Multiply(scaled);
    return std::fabs(out.Determinant()) > kCoordEps;
}

void SetTransformParams(ElemTable& table, RecordIndex i, const LocalTran& residual, const Vec3& origin, const Vec3& axis1,
                        const Vec3& axis2, const Vec3& axis3, const Vec3& scale) {
    CXTranMat m;
    if (!ComposeTransformMatrix(residual, origin, axis1, axis2, axis3, scale, m)) {
        gMessageLog.Append("Error: Transform determinans:").AppendReal(m.Determinant()).Append("\n");
        return;
    }
    static const char* const kNames[3][4] = {
        {"T11", "T12", "T13", "T14"}, {"T21", "T22", "T23", "T24"}, {"T31", "T32", "T33", "T34"}};
    // The rounding left by turning a product back upright (a few 1e-17 where the entry is 0) goes: elements of
    // one part whose parameters read alike share one representation on export, and "-0.000000" does not read
    // like "0.000000".
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            table.SetLibPartParam(i, kNames[r][c], kNumberParam, std::fabs(m.m[r][c]) <= kCoordEps ? 0.0 : m.m[r][c],
                                  nullptr);
}

CXString& AppendXformText(CXString& text, const Vec3& c1, const Vec3& c2, const Vec3& c3, const Vec3& c4) {
    text.Append("\n\nXFORM ");
    const double rows[3][4] = {{c1.x, c2.x, c3.x, c4.x}, {c1.y, c2.y, c3.y, c4.y}, {c1.z, c2.z, c3.z, c4.z}};
    for (int r = 0; r < 3; ++r) {
        if (r > 0)
            text.Append(",\n ");
        for (int c = 0; c < 4; ++c) {
            if (c > 0)
                text.Append(", ");
            text.AppendReal(rows[r][c]);
        }
    }
    return text;
}

void AppendXformOfTran(CXString& text, const LocalTran& t) {
    AppendXformText(text, t.TransformVector(kXAxis), t.TransformVector(kYAxis), t.TransformVector(kZAxis), t.origin);
}

} // namespace geo
