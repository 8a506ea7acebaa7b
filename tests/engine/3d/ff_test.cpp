/*
 * Pins the results of the 16.16 fixed-point maths, where 0x10000 is 1.0 and a full turn is 4096
 * angle units. The FixedPoint fixture builds the global lookup tables before the tests that read
 * them; the FixedArithmetic and MatrixRows tests run without it. Many expected numbers lie
 * slightly off the true value, because they fix the rounding of the tables and of each step.
 */
#include "engine/3d/ff.h"

#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <cstring>
#include <limits>

namespace {

class FixedPoint : public testing::Test {
protected:
    static void SetUpTestSuite() { QvBuildTrigTables(); }
};

struct Entry {
    const char* table;
    int index;
    std::int64_t value;
};

// Widens each entry to 64 bits for one common comparison. A name matching none of the four reads
// the arc tangent table, so a new table needs its branch before the last return.
std::int64_t Read(const Entry& e)
{
    if (!std::strcmp(e.table, "sin"))
        return gSinTable[e.index];
    if (!std::strcmp(e.table, "tan"))
        return gTanTable[e.index];
    if (!std::strcmp(e.table, "sqrt"))
        return gSqrtTable[e.index];
    if (!std::strcmp(e.table, "asin"))
        return gArcSinTable[e.index];
    return gArcTanTable[e.index];
}

TEST_F(FixedPoint, TablesHoldTheirTellingValues)
{
    // Quarter turns lie 1024 entries apart. Fractions are cut toward zero: sine entry 4095 is
    // -100.5 before the cut. The root table holds band middles: entry 0 is the root of 0.5 / 4096,
    // and 0.01105 x 65536 = 724. The tangent has no finite value at 1024 and 3072, and both hold
    // the largest positive number.
    const Entry entries[] = {
        {"sin", 0, 0},         {"sin", 1024, 65536},     {"sin", 512, 46340},   {"sin", 3072, -65536},
        {"sin", 2048, 0},      {"sin", 4095, -100},      {"tan", 1024, 0x7FFFFFFF},
        {"tan", 3072, 0x7FFFFFFF}, {"tan", 512, 65535},  {"tan", 1023, 42722796},
        {"sqrt", 0, 724},      {"sqrt", 1024, 32775},    {"sqrt", 4095, 65531},
        {"asin", 0, 0},        {"asin", 4095, 1023},     {"atan", 0, 0},        {"atan", 511, 511},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(Read(e), e.value) << e.table << "[" << e.index << "]";
}

TEST_F(FixedPoint, AnglesWrapIntoTheTable)
{
    EXPECT_EQ(QvSin(-1), -100);
    EXPECT_EQ(QvSin(5120), QvSin(1024));
    EXPECT_EQ(QvCos(5120), QvCos(1024));
    EXPECT_EQ(QvCos(0), 65536);
    EXPECT_EQ(QvCos(-1024), 0);
}

TEST_F(FixedPoint, RebuildingWritesTheSameTables)
{
    const auto sine = std::to_array(gSinTable);
    const auto arcTan = std::to_array(gArcTanTable);
    QvBuildTrigTables();
    EXPECT_EQ(std::to_array(gSinTable), sine);
    EXPECT_EQ(std::to_array(gArcTanTable), arcTan);
}

// The full product is shifted down by 16 and cut to its low 32 bits: 0x7FFFFFFF x 0x20000 =
// 0xFFFFFFFE0000, which shifts to 0xFFFFFFFE, or -2.
TEST(FixedArithmetic, MultiplyFloorsAndWraps)
{
    struct Case {
        std::int32_t a, b, product;
    } const cases[] = {
        {0x18000, 0x18000, 0x24000},
        {-1, 0x8000, -1},                    // floor, not truncation toward zero
        {1, 0x8000, 0},
        {-0x10000, 0x10000, -0x10000},
        {-0x18000, -0x18000, 0x24000},
        {0x10000000, 0x10000000, 0},         // 2^40 keeps its low 32 bits
        {0x7FFFFFFF, 0x20000, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvFixedMul(c.a, c.b), c.product) << c.a << " * " << c.b;
}

// The dividend is scaled by 65536 first, so the first case is -65536 / 131072 = -0.5, cut to 0,
// where multiplying by one half floors to -1.
TEST(FixedArithmetic, DivideTruncatesTowardZero)
{
    struct Case {
        std::int32_t a, b, quotient;
    } const cases[] = {
        {-1, 0x20000, 0},
        {0x10000, 0x30000, 21845},
        {-0x10000, 0x30000, -21845},
        {0x30000, -0x20000, -0x18000},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvFixedDiv(c.a, c.b), c.quotient) << c.a << " / " << c.b;
}

// 1/131072 is half a fixed-point step, so both signs give 0. The largest value is just under
// 32768.0, while -32768.0 itself fits exactly.
TEST(FixedArithmetic, FloatsTruncateTowardZeroAndHoldAtTheRangesEnds)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::int32_t fixed;
    } const cases[] = {
        {1.5f, 0x18000},
        {-1.5f, -0x18000},
        {1.0f / 131072.0f, 0},
        {-1.0f / 131072.0f, 0},
        {40000.0f, 0x7FFFFFFF},
        {-32768.0f, -0x7FFFFFFF - 1},
        {-40000.0f, -0x7FFFFFFF - 1},
        {kInfinity, 0x7FFFFFFF},
        {-kInfinity, -0x7FFFFFFF - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvFloatToFixed(c.value), c.fixed) << c.value;
}

TEST(FixedArithmetic, DivideByZeroReportsOnceAndGivesMinusOne)
{
    for (std::int32_t a : {0, 0x10000, -0x7FFFFFFF - 1}) {
        // A fresh capture for each dividend makes the count of one hold per divide, not for the
        // whole loop.
        ReportCapture capture;
        EXPECT_EQ(QvFixedDiv(a, 0), -1);
        const std::string text = capture.Text();
        EXPECT_EQ(capture.Count(), 1);
        EXPECT_EQ(ReportCapture::Count(text, "DIVIDE BY ZERO"), 1);
        EXPECT_NE(text.find("Line 173, in qv_ff"), std::string::npos);
    }
}

// A root is a table entry scaled by a power of two, so the entry's error scales with it: 1.0 reads
// entry 1024, 32775 x 2 = 65550, and 4.0 gives 32775 x 4 = 131100.
TEST_F(FixedPoint, SquareRootReadsTheBandMiddle)
{
    struct Case {
        std::uint32_t x, root;
    } const cases[] = {
        {0, 0},
        {1, 256},
        {0x10000, 65550},           // a little more than 1.0
        {0x40000, 131100},          // a little more than 2.0
        {0x90000, 196628},          // 3.0 lies inside a band
        {0xFFFFFFFFu, 65531u << 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvFixedSqrt(c.x), c.root) << c.x;
}

// One half is 30 degrees, 341.3 units cut to 341. Arguments beyond 1.0 stop at 1023, and so does
// the lowest integer, whose negation does not fit in 32 bits.
TEST_F(FixedPoint, ArcSineClampsAndMirrors)
{
    struct Case {
        std::int32_t x;
        int angle;
    } const cases[] = {
        {0, 0},          {65536, 1023},      {-65536, -1023}, {0x8000, 341}, {-0x8000, -341},
        {0x20000, 1023}, {-0x7FFFFFFF - 1, -1023},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvFixedArcSin(c.x), c.angle) << c.x;
}

// Equal signs give a positive angle and opposite signs a negative one, so results stay within a
// quarter turn of zero. A zero first argument gives 0 even when the second is zero too; otherwise
// a zero second argument gives 1024 whatever the sign of the first.
TEST_F(FixedPoint, ArcTangentTakesQuadrantsFromTheSigns)
{
    struct Case {
        std::int32_t a, b;
        int angle;
    } const cases[] = {
        {0, 0, 0},          {0, -7, 0},           {-5, 0, 1024},         {5, 0, 1024},
        {1, 1, 511},        {-1, 1, -511},        {-1, -1, 511},         {1, -1, -511},
        {0x10000, 0x20000, 302}, {0x20000, 0x10000, 722}, {-0x20000, 0x10000, -722},
        {-0x7FFFFFFF - 1, 1, -1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvFixedArcTan(c.a, c.b), c.angle) << c.a << ", " << c.b;
}

// The squares are brought back to 16.16 before the root: 256 x 256 >> 16 = 1 still has one, but
// 255 x 255 >> 16 = 0 gives the zero vector. In the last case 39315 = 3 x 13105 and 52420 = 4 x
// 13105, one shared reciprocal.
TEST_F(FixedPoint, NormaliseComesBackShortAndZeroBelowTheSmallestRoot)
{
    struct Case {
        QV_VECTOR in, out;
        std::uint32_t squares;
    } const cases[] = {
        {{0x10000, 0, 0}, {65522, 0, 0}, 0x10000},   // a little below 1.0
        {{256, 0, 0}, {65536, 0, 0}, 1},
        {{255, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, -0x30000, 0x40000}, {0, -39315, 52420}, 25 * 0x10000},
    };
    for (const Case& c : cases) {
        QV_VECTOR v = c.in;
        EXPECT_EQ(QvVecNormalise(&v, &v), c.squares);
        EXPECT_EQ(v.x, c.out.x);
        EXPECT_EQ(v.y, c.out.y);
        EXPECT_EQ(v.z, c.out.z);
    }
}

TEST_F(FixedPoint, VectorLengthDotAndCross)
{
    const QV_VECTOR v{0x30000, 0x40000, 0};
    const std::uint32_t length = QvVecLength(&v);
    EXPECT_GT(length, 5u * 0x10000);
    EXPECT_LT(length, 5u * 0x10000 + 0x100);

    const QV_VECTOR x{0x10000, 0, 0}, y{0, 0x10000, 0};
    QV_VECTOR z;
    QvVecCross(&z, &x, &y);
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
    EXPECT_EQ(z.z, 0x10000);
    QV_VECTOR minusZ;
    QvVecCross(&minusZ, &y, &x);
    EXPECT_EQ(minusZ.z, -0x10000);

    const QV_VECTOR a{0x20000, -0x8000, 0x10000}, b{0x18000, 0x20000, -0x4000};
    EXPECT_EQ(QvVecDot(&a, &b), 0x30000 - 0x10000 - 0x4000);
}

TEST_F(FixedPoint, ScaleAndDivide)
{
    const QV_VECTOR v{0x20000, 0x40000, -0x60000};
    QV_VECTOR out;
    QvVecScale(&out, &v, 0x8000);
    EXPECT_EQ(out.x, 0x10000);
    EXPECT_EQ(out.y, 0x20000);
    EXPECT_EQ(out.z, -0x30000);

    QvVecDivide(&out, &v, 0x20000);
    EXPECT_EQ(out.x, 0x10000);
    EXPECT_EQ(out.y, 0x20000);
    EXPECT_EQ(out.z, -0x30000);

    QvVecDivide(&out, &v, 0x30000);  // one truncated reciprocal, then three floored products
    EXPECT_EQ(out.x, 43690);
    // The reciprocal of 3.0 is 21845, and -6 x 21845 = -131070; dividing the component directly
    // would give -131072.
    EXPECT_EQ(out.z, -131070);
}

TEST_F(FixedPoint, DivideByZeroReportsAndGivesTheZeroVector)
{
    const QV_VECTOR v{0x20000, -0x40000, 7};
    // The marks 1, 2, 3 show that the zeros are really written. QvFixedDiv returns -1 here, and
    // using that as the reciprocal would give -2, 4 and -1.
    QV_VECTOR out{1, 2, 3};
    ReportCapture capture;
    QvVecDivide(&out, &v, 0);
    EXPECT_EQ(capture.Count(), 1);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "DIVIDE BY ZERO"), 1) << "the divide's own report";
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
}

TEST(MatrixRows, CopiesLeaveColumnThreeAlone)
{
    QV_MATRIX src{}, dst{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // No source element equals the -1 in the destination, so copied and untouched elements
            // can be told apart.
            src.m[r][c] = 10 * r + c + 1;
            dst.m[r][c] = -1;
        }
    EXPECT_EQ(CopyMatrix(&src, &dst), &dst);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.m[r][c], src.m[r][c]);
        EXPECT_EQ(dst.m[r][3], -1);
    }

    QV_MATRIX other{};
    EXPECT_EQ(SetMatrix(&other, &src), &other);
    EXPECT_EQ(other.m[3][2], src.m[3][2]);
    EXPECT_EQ(other.m[3][3], 0);
}

TEST(MatrixRows, RowAccessUsesRowThreeForThePosition)
{
    QV_MATRIX m{};
    const QV_VECTOR pos{1, 2, 3}, axis{4, 5, 6};
    EXPECT_EQ(SetMatrixPos(&pos, &m), &m);
    SetMatrixRow1(&axis, &m);
    EXPECT_EQ(m.m[3][0], 1);
    EXPECT_EQ(m.m[3][2], 3);
    EXPECT_EQ(m.m[1][1], 5);
    QV_VECTOR out;
    EXPECT_EQ(GetMatrixPos(&out, &m), &out);
    EXPECT_EQ(out.z, 3);
    GetMatrixRow1(&out, &m);
    EXPECT_EQ(out.x, 4);
    GetMatrixRow0(&out, &m);
    EXPECT_EQ(out.y, 0);
}

}  // namespace
