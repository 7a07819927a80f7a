// Vectors, placements and transforms: fallbacks, chains, inverses and matrices.
#include "geometry/Transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace geo;

namespace {

// Checks the vector, placement and matrix code mostly where the plain formulas break down: lengths
// and divisors near zero, parallel axes, matrices without an inverse and parent chains that are
// too deep. The tests share no state, and each builds its own values. This helper compares
// component by component with an absolute tolerance, so large expected values need a wider one
// than the default. Where a test builds a parent chain, each child owns its parent, and releasing
// the lowest child releases the rest.
void ExpectVec(const Vec3& v, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(Vectors, FallbacksOfZeroLengthsAndDivisors) {
    ExpectVec(Normalized(Vec3{1e-13, 0, 0}), 1, 0, 0);
    // A divisor closer to zero than 1e-12 is replaced by 1e-12 with its sign kept: 1 / -1e-12 =
    // -1e12. The tolerance is 1 because neighbouring doubles of this size already lie about 1e-4
    // apart.
    ExpectVec(DivideBy(Vec3{1, 2, 3}, -1e-20), -1e12, -2e12, -3e12, 1);
    // Zero counts as positive, so the result is +1e12.
    ExpectVec(DivideBy(Vec3{1, 0, 0}, 0.0), 1e12, 0, 0, 1);
    EXPECT_EQ(Angle(Vec3{0, 0, 0}, Vec3{1, 0, 0}), 0.0);
    EXPECT_NEAR(Angle(Vec3{1, 0, 0}, Vec3{-1, 0, 0}), kPi, 1e-12);
    // The unsigned angle of a half turn is +pi, while the signed one comes out as -pi.
    EXPECT_NEAR(SignedAngleXY(Vec3{1, 0, 0}, Vec3{-1, 0, 0}), -kPi, 1e-12);
    // The second vector lies just below the negative x axis, so the angle is about -pi + 1e-9,
    // which the tolerance of 1e-8 covers.
    EXPECT_NEAR(AngleBetweenXY(Vec3{1, 0, 0}, Vec3{-1, -1e-9, 0}), -kPi, 1e-8);
    // These directions differ by about 72 degrees, but vectors this short are answered with
    // exactly 0.
    EXPECT_EQ(AngleBetweenXY(Vec3{1e-6, 1e-6, 0}, Vec3{-1e-6, 2e-6, 0}), 0.0);
    // Rounding can push the cosine of parallel vectors just above 1: the angle stays a number.
    Vec3 a{0.1, 0.2, 0.3};
    EXPECT_FALSE(std::isnan(Angle(a, a * 3.0)));
}

TEST(Placements, DegenerateAxesFallBackToTheIdentityRotation) {
    LocalPlace zero(Vec3{1, 2, 3}, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    LocalTran t(&zero);
    ExpectVec(t.TransformVector(Vec3{1, 0, 0}), 1, 0, 0);
    // The fallback replaces the rotation alone; the location still moves points.
    ExpectVec(t.TransformPoint(Vec3{0, 0, 0}), 1, 2, 3);
    // Axis and reference direction both point along z, so they leave the x direction undetermined.
    LocalPlace parallel(Vec3{}, Vec3{0, 0, 1}, Vec3{0, 0, 5});
    LocalTran u(&parallel);
    ExpectVec(u.TransformVector(Vec3{1, 0, 0}), 1, 0, 0);
    ExpectVec(u.TransformVector(Vec3{0, 1, 0}), 0, 1, 0);
}

TEST(Placements, ChainsUpToTheDepthLimitEvaluateAndDeeperOnesAreInvalid) {
    for (int depth : {10000, 10001}) {
        auto* root = new LocalPlace(Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0});
        LocalPlace* top = root;
        // Starts at 1 because the root counts towards the depth. Each placement moves by 1 in x,
        // so 10000 of them put the origin at x = 10000.
        for (int k = 1; k < depth; ++k) {
            auto* child = new LocalPlace();
            ASSERT_TRUE(child->SetWithParent(Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, top));
            top = child;
        }
        LocalTran t(top);
        if (depth == 10000) {
            EXPECT_TRUE(t.valid);
            ExpectVec(t.origin, 10000, 0, 0, 1e-6);
        } else {
            EXPECT_FALSE(t.valid);
            // An invalid transform is marked singular as well, so asking for its inverse fails
            // instead of giving a point.
            EXPECT_TRUE(t.singular);
            Vec3 out;
            EXPECT_FALSE(t.InverseTransformPoint(Vec3{}, &out));
        }
        delete top; // frees the whole chain without recursion
    }
}

TEST(Placements, SetWithParentRefusesAPlacementOfItsOwnChain) {
    auto* grandParent = new LocalPlace();
    auto* parent = new LocalPlace();
    ASSERT_TRUE(parent->SetWithParent(Vec3{}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, grandParent));
    // Lives on the stack and comes to own parent, which owns grandParent, so the test deletes none
    // of them.
    LocalPlace child;
    ASSERT_TRUE(child.SetWithParent(Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, parent));
    // The current parent, one above it, or the placement itself would be owned twice (or form a cycle).
    EXPECT_FALSE(child.SetWithParent(Vec3{}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, parent));
    EXPECT_FALSE(child.SetWithParent(Vec3{}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, grandParent));
    EXPECT_FALSE(child.SetWithParent(Vec3{}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, &child));
    // Would close a loop, since child already reaches grandParent through parent.
    EXPECT_FALSE(grandParent->SetWithParent(Vec3{}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, &child));
    EXPECT_EQ(child.GetParent(), parent);
    // The refused calls passed a zero location, so the 1 shows that a refusal changes nothing.
    ExpectVec(child.location, 1, 0, 0);
}

TEST(Transforms, SingularInverseIsRememberedAndComposedInverseRoundTrips) {
    LocalTran singular(Vec3{1, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{});
    Vec3 out{5, 5, 5};
    EXPECT_FALSE(singular.InverseTransformPoint(Vec3{1, 1, 1}, &out));
    // A failed inverse overwrites the output with zeros; the starting 5s make that visible.
    ExpectVec(out, 0, 0, 0);
    EXPECT_TRUE(singular.singular);
    EXPECT_FALSE(singular.InverseTransformPoint(Vec3{1, 1, 1}, &out));

    LocalTran t = TranFromPlacement(Vec3{1, 2, 3}, Vec3{0, 1, 1}, Vec3{1, 0, 0});
    Vec3 p{0.3, -4, 7}, q;
    ASSERT_TRUE(t.InverseTransformPoint(t.TransformPoint(p), &q));
    ExpectVec(q, p.x, p.y, p.z, 1e-12);
    LocalTran both;
    t.MultiplyInverse(both, t);
    EXPECT_TRUE(both.IsEqual(LocalTran()));
}

TEST(Transforms, MultiplyAndComposeWithInvalidOperands) {
    LocalTran a = TranFromPlacement(Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
    LocalTran invalid;
    invalid.valid = false;
    LocalTran out;
    // An invalid right operand acts as the identity, so the product is a itself and is valid.
    // ComposePlacement below instead passes the invalidity on.
    a.Multiply(out, invalid);
    EXPECT_TRUE(out.valid);
    EXPECT_TRUE(out.IsEqual(a));
    // A chain that loops cannot be built through SetWithParent; a deep one stands in for it.
    auto* top = new LocalPlace();
    for (int k = 0; k < 10001; ++k) {
        auto* child = new LocalPlace();
        child->SetWithParent(Vec3{}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, top);
        top = child;
    }
    a.ComposePlacement(out, top);
    EXPECT_FALSE(out.valid);
    // Composing does not take over the chain, so the test still has to release it.
    delete top;
}

TEST(Matrices, AxesAndHostMatrices) {
    CXTranMat m;
    ASSERT_TRUE(m.SetFromAxes(Vec3{1, 0, -1}, Vec3{0, 1, 0}, Vec3{0, 0, 1}));
    Vec3 x, y, z;
    m.GetColumns(&x, &y, &z, nullptr);
    // The part of (1, 0, -1) along z is removed, which leaves (1, 0, 0).
    ExpectVec(x, 1, 0, 0);
    CXTranMat before = m;
    // This x axis is parallel to z, so nothing would be left of it. The call refuses and leaves
    // the matrix as it was, byte for byte.
    EXPECT_FALSE(m.SetFromAxes(Vec3{0, 0, 2}, Vec3{0, 1, 0}, Vec3{0, 0, 1}));
    EXPECT_EQ(std::memcmp(before.m, m.m, sizeof m.m), 0);

    TranMat34 a, identity, out;
    a.SetPlanar(1, 2, 3, 0.7);
    identity.SetIdentity();
    // With the identity as second operand the result is the plain inverse of a, so a times it must
    // give the identity, translation column included.
    ASSERT_TRUE(TranMat34::InverseTimes(a, identity, out));
    TranMat34 product;
    TranMat34::Multiply(a, out, product);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0 : 0.0, 1e-12);
    TranMat34 singular{};
    // The matrix is all zeros, and out still holds the inverse from above, so the zeros expected
    // below have to be written by this call.
    TranMat34::InverseTimes(singular, identity, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out.m[r][c], 0.0);
}

TEST(Matrices, PlaneMirror) {
    // The normal comes first and need not have unit length; the point comes second. The plane is
    // therefore z = 1, and a height of 3 mirrors to 2 * 1 - 3 = -1. Vectors ignore the plane's
    // position, so their z just changes sign.
    Plane p(Vec3{0, 0, 2}, Vec3{0, 0, 1});
    ExpectVec(p.MirrorPoint(Vec3{1, 2, 3}), 1, 2, -1);
    ExpectVec(p.MirrorVector(Vec3{1, 2, 3}), 1, 2, -3);
}

} // namespace
