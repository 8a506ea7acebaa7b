#include "game/car/knockobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

QV_MATRIX Rows(const QV_VECTOR& x, const QV_VECTOR& y, const QV_VECTOR& z)
{
    QV_MATRIX m{};
    const QV_VECTOR rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    m.m[3][3] = kOne;
    return m;
}

void ExpectCorner(const QV_VECTOR& got, std::int32_t x, std::int32_t y, std::int32_t z, int k)
{
    EXPECT_EQ(got.x, x * kOne) << "corner " << k;
    EXPECT_EQ(got.y, y * kOne) << "corner " << k;
    EXPECT_EQ(got.z, z * kOne) << "corner " << k;
}

// The bottom face first, each face in the order (+x +z), (+x -z), (-x +z), (-x -z), along the
// box's own axes; a box turned a quarter about y takes its x half-size along -z.
TEST(BoxCorners, BottomFaceFirstInTheBoxsOwnAxes)
{
    const QV_VECTOR centre{10 * kOne, 20 * kOne, 30 * kOne};
    const QV_VECTOR half{1 * kOne, 2 * kOne, 3 * kOne};
    struct Case {
        QV_MATRIX orientation;
        std::int32_t expected[kBoxCorners][3];
    };
    const Case cases[] = {
        {Rows({kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}),
         {{11, 18, 33}, {11, 18, 27}, {9, 18, 33}, {9, 18, 27}, {11, 22, 33}, {11, 22, 27}, {9, 22, 33}, {9, 22, 27}}},
        {Rows({0, 0, -kOne}, {0, kOne, 0}, {kOne, 0, 0}),
         {{13, 18, 29}, {7, 18, 29}, {13, 18, 31}, {7, 18, 31}, {13, 22, 29}, {7, 22, 29}, {13, 22, 31}, {7, 22, 31}}},
    };
    for (const Case& c : cases) {
        QV_VECTOR corners[kBoxCorners];
        ComputeBoxCorners(corners, &centre, &c.orientation, &half);
        for (int k = 0; k < kBoxCorners; ++k)
            ExpectCorner(corners[k], c.expected[k][0], c.expected[k][1], c.expected[k][2], k);
    }
}

}  // namespace
