// The placement of an imported product's geometry inside its generated part: the twelve transform numbers
// "T11" to "T34" that the part's script applies, and the size parameters.
#include "geometry/GeoVec.h"
#include "geometry/ifc/ProductTransform.h"
#include "foundation/CXMessageLog.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace geo;

namespace {

constexpr int32_t kNumberParam = 1;
constexpr double kUnset = -7.0;
const char* const kNames[3][4] = {{"T11", "T12", "T13", "T14"}, {"T21", "T22", "T23", "T24"}, {"T31", "T32", "T33", "T34"}};

class TransformParamsTest : public RecordsTest {
protected:
    // Record 0: an object whose part declares the twelve transform numbers and its height, all at kUnset.
    void PrepareObject(ElemTable& table) {
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        ASSERT_EQ(table.AllocLibPartParams(kFirstRecord, 13), 0);
        int32_t k = 0;
        for (const auto& row : kNames)
            for (const char* name : row)
                ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, k++, name, kNumberParam, "", "", kUnset), 0);
        ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, k, "ZZYZX", kNumberParam, "", "", kUnset), 0);
    }
    double Param(ElemTable& table, const char* name) {
        double v = 0;
        EXPECT_TRUE(table.GetLibPartParamNumber(kFirstRecord, name, 0, &v)) << name;
        return v;
    }
    // Where the twelve numbers of record 0 put the point p.
    Vec3 Place(ElemTable& table, const Vec3& p) {
        double t[3][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                t[r][c] = Param(table, kNames[r][c]);
        auto row = [&](int r) { return t[r][0] * p.x + t[r][1] * p.y + t[r][2] * p.z + t[r][3]; };
        return Vec3{row(0), row(1), row(2)};
    }
    std::string Report() {
        gMessageLog.Append("\n"); // completes a pending line
        return host().ReportText();
    }
};

TEST_F(TransformParamsTest, TheNumbersPlaceThePartAsTheOperatorAndTheTiltDo) {
    ElemTable table(1);
    PrepareObject(table);
    // A product tilted about x by a quarter turn, holding a mapped item turned about z, moved and scaled.
    const LocalTran tilt = TranFromPlacement(Vec3{0, 0, 0}, Vec3{0, -1, 0}, kXAxis);
    const Vec3 origin{0.5, 1, 0}, a1{0, 1, 0}, a2{-1, 0, 0}, a3{0, 0, 1}, scale{2, 3, 4};
    SetTransformParams(table, kFirstRecord, tilt, origin, a1, a2, a3, scale);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 2, 3}}) {
        const Vec3 expected =
            tilt.TransformVector(origin + a1 * (scale.x * p.x) + a2 * (scale.y * p.y) + a3 * (scale.z * p.z));
        const Vec3 placed = Place(table, p);
        EXPECT_LT(Distance(placed, expected), 1e-12) << p.x << " " << p.y << " " << p.z;
    }

    SetObjectSizeParams(table, kFirstRecord, nullptr);
    EXPECT_EQ(Param(table, "ZZYZX"), kUnset);
    const Vec3 size{2, 3, 4};
    SetObjectSizeParams(table, kFirstRecord, &size);
    EXPECT_EQ(Param(table, "ZZYZX"), 4.0);
    EXPECT_EQ(Report().find("Error"), std::string::npos);
}

TEST_F(TransformParamsTest, AnUprightProductTurnedAboutTheVerticalGetsTheIdentityExactly) {
    // Products standing upright at any turn: what is left of their transform for the part is no turn at all, and
    // the numbers say so exactly (no -0.000000 where others of the part read 0.000000), so that objects of one
    // part and one size read alike.
    ElemTable table(1);
    PrepareObject(table);
    for (int step = 0; step < 20; ++step) {
        const double angle = 2 * 3.14159265358979323846 * step / 20;
        SCOPED_TRACE(step);
        const LocalTran t = TranFromPlacement(Vec3{3 * std::cos(angle) + 5, 3 * std::sin(angle) + 5, 0}, kZAxis,
                                              Vec3{std::cos(angle), std::sin(angle), 0});
        LocalTran residual;
        ASSERT_TRUE(SplitPlacementTransform(t, &residual));
        SetTransformParams(table, kFirstRecord, residual, kOrigin, kXAxis, kYAxis, kZAxis, Vec3{0.45, 0.45, 0.9});
        const double expected[3][4] = {{0.45, 0, 0, 0}, {0, 0.45, 0, 0}, {0, 0, 0.9, 0}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                if (expected[r][c] == 0)
                    EXPECT_EQ(std::signbit(Param(table, kNames[r][c])) ? -1 : Param(table, kNames[r][c]), 0.0)
                        << kNames[r][c];
                else
                    EXPECT_NEAR(Param(table, kNames[r][c]), expected[r][c], 1e-12) << kNames[r][c];
            }
    }
}

TEST_F(TransformParamsTest, ADegenerateMatrixIsReportedAndSetsNothing) {
    ElemTable table(1);
    PrepareObject(table);
    SetTransformParams(table, kFirstRecord, LocalTran(), Vec3{0, 0, 0}, kXAxis, kYAxis, kZAxis, Vec3{1e-4, 1e-4, 1e-4});
    EXPECT_NE(Report().find("Error: Transform determinans:"), std::string::npos);
    for (const auto& row : kNames)
        for (const char* name : row)
            EXPECT_EQ(Param(table, name), kUnset) << name;
}

} // namespace
