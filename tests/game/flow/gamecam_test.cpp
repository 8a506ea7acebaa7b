#include "game/flow/gamecam.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

QV_MATRIX Pose(const std::int32_t rows[3][3], QV_VECTOR position)
{
    QV_MATRIX m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    m.m[3][3] = kOne;
    return m;
}

constexpr std::int32_t kFacingZ[3][3] = {{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}};
// A quarter turn about the vertical.
constexpr std::int32_t kFacingX[3][3] = {{0, 0, -kOne}, {0, kOne, 0}, {kOne, 0, 0}};

struct BLEND_CASE {
    const char* name;
    std::int32_t fraction;
    std::int32_t row0[3];
    std::int32_t positionX;
};

class MatrixBlend : public testing::TestWithParam<BLEND_CASE> {};

TEST_P(MatrixBlend, BlendsTheAxesAndThePositionByTheFraction)
{
    const BLEND_CASE& c = GetParam();
    const QV_MATRIX a = Pose(kFacingZ, {0, 0, 0});
    const QV_MATRIX b = Pose(kFacingX, {10 * kOne, 0, 0});
    QV_MATRIX out;
    InterpolateMatrix(&out, &a, &b, c.fraction, c.fraction, c.fraction, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out.m[0][i], c.row0[i], 4) << i;
    EXPECT_EQ(out.m[3][0], c.positionX);
    EXPECT_NEAR(out.m[1][1], kOne, 2) << "the up axis stays up";
    EXPECT_EQ(out.m[3][3], kOne);
    const std::int64_t dot = static_cast<std::int64_t>(out.m[1][0]) * out.m[2][0] +
                             static_cast<std::int64_t>(out.m[1][1]) * out.m[2][1] +
                             static_cast<std::int64_t>(out.m[1][2]) * out.m[2][2];
    EXPECT_NEAR(static_cast<double>(dot) / kOne, 0.0, 4.0) << "rows 1 and 2 stay at right angles";
}

INSTANTIATE_TEST_SUITE_P(
    Fractions, MatrixBlend,
    testing::Values(BLEND_CASE{"None", 0, {kOne, 0, 0}, 0},
                    // Half way round: row 0 is rebuilt from the normalised rows 1 and 2.
                    BLEND_CASE{"Half", kOne / 2, {46341, 0, -46341}, 5 * kOne},
                    BLEND_CASE{"Whole", kOne, {0, 0, -kOne}, 10 * kOne}),
    [](const testing::TestParamInfo<BLEND_CASE>& info) { return info.param.name; });

TEST(MatrixBlend, MayWriteOverItsFirstInput)
{
    QV_MATRIX a = Pose(kFacingZ, {0, 0, 0});
    const QV_MATRIX b = Pose(kFacingX, {10 * kOne, 0, 0});
    InterpolateMatrix(&a, &a, &b, kOne, kOne, kOne, 0);
    EXPECT_NEAR(a.m[0][2], -kOne, 2);
    EXPECT_EQ(a.m[3][0], 10 * kOne);
}

}  // namespace
