/*
 * Checks the 16.16 fixed-point matrix and vector routines, and their float forms, against results
 * worked out by hand. Points are rows multiplied from the left, so translation sits in row 3, and
 * an angle of 1024 is a quarter turn. The trigonometry tables are built once for the suite, before
 * any test turns anything. Small helpers build placements and compare results within a slack
 * counted in raw units of 1/65536, where 0 demands an exact match.
 */
#include "engine/3d/matrixop.h"

#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = 0x10000;

class Matrices : public testing::Test {
protected:
    static void SetUpTestSuite() { QvBuildTrigTables(); }
};

// Returns a copy, made from the returned pointer before the local matrix goes out of scope.
QV_MATRIX Identity()
{
    QV_MATRIX m;
    return *MatrixIdentity(&m);
}

// The matrix starts uninitialised, so the turn has to be written first; the translation is then
// laid over it.
QV_MATRIX Placed(int angle, QV_VECTOR axis, QV_VECTOR translation)
{
    QV_MATRIX m;
    QvAxisAngleMatrix(&m, &axis, angle);
    return *QvSetMatrixTranslation(&m, &translation);
}

// Uses EXPECT for each axis, so one wrong component does not hide the others. A slack of 32 is
// about 0.0005.
void ExpectVector(const QV_VECTOR& v, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t slack = 0)
{
    EXPECT_LE(std::abs(v.x - x), slack) << v.x << " vs " << x;
    EXPECT_LE(std::abs(v.y - y), slack) << v.y << " vs " << y;
    EXPECT_LE(std::abs(v.z - z), slack) << v.z << " vs " << z;
}

void ExpectMatrix(const QV_MATRIX& a, const QV_MATRIX& b, std::int32_t slack = 0)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(a.m[r][c] - b.m[r][c]), slack) << "[" << r << "][" << c << "]";
}

TEST_F(Matrices, ProductAppliesTheLeftMatrixFirst)
{
    QV_MATRIX turn;
    MatrixRotationFromAngle(&turn, 1024);
    QV_MATRIX move = Identity();
    const QV_VECTOR t{5 * kOne, 0, 0};
    QvSetMatrixTranslation(&move, &t);

    QV_MATRIX both;
    MatrixMultiply(&both, &turn, &move);
    const QV_VECTOR p{kOne, 0, 0};
    QV_VECTOR out;
    // The turn takes (1, 0, 0) to (0, 1, 0) and the move then adds 5 to x, giving (5, 1, 0). In
    // the other order the point would become (6, 0, 0) and end at (0, 6, 0).
    QvApplyMatrixToVector(&out, &p, &both);
    ExpectVector(out, 5 * kOne, kOne, 0);
    EXPECT_EQ(both.m[3][3], kOne);
}

TEST_F(Matrices, ProductIntoEitherOperandMatchesASeparateDestination)
{
    const QV_MATRIX a = Placed(300, {0, kOne, 0}, {kOne, -2 * kOne, 3 * kOne});
    const QV_MATRIX b = Placed(-700, {kOne, 0, 0}, {-4 * kOne, kOne / 2, 0});
    QV_MATRIX separate;
    MatrixMultiply(&separate, &a, &b);

    // With the destination doubling as an operand, a product written element by element would read
    // values it had already replaced. Matching the separate result with no slack rules that out
    // for both sides.
    QV_MATRIX intoA = a;
    MatrixMultiply(&intoA, &intoA, &b);
    QV_MATRIX intoB = b;
    MatrixMultiply(&intoB, &a, &intoB);
    ExpectMatrix(intoA, separate);
    ExpectMatrix(intoB, separate);
}

TEST_F(Matrices, InverseOfAQuarterTurnIsExact)
{
    QV_MATRIX m;
    MatrixRotationFromAngle(&m, 1024);
    m.m[3][0] = 3 * kOne;
    m.m[3][1] = -2 * kOne;
    m.m[3][2] = 7 * kOne;
    QV_MATRIX inverse;
    QvInvertMatrix(&inverse, &m);

    // The inverse of a pure turn is its transpose. The translation is negated to (-3, 2, -7) and
    // sent through that: x becomes 2 * 1 = 2, y becomes -3 * -1 = 3, and z stays -7.
    QV_MATRIX expected = Identity();
    expected.m[0][0] = 0;
    expected.m[0][1] = -kOne;
    expected.m[1][0] = kOne;
    expected.m[1][1] = 0;
    expected.m[3][0] = 2 * kOne;  // (-3, 2, -7) through the transposed turn
    expected.m[3][1] = 3 * kOne;
    expected.m[3][2] = -7 * kOne;
    ExpectMatrix(inverse, expected);
}

TEST_F(Matrices, InverseUndoesAGeneralPlacement)
{
    const QV_MATRIX m = Placed(517, {0, kOne, 0}, {12 * kOne, -3 * kOne, 40 * kOne});
    QV_MATRIX tilted;
    const QV_VECTOR xAxis{kOne, 0, 0};
    QvAxisAngleMatrix(&tilted, &xAxis, -211);
    QV_MATRIX both;
    MatrixMultiply(&both, &tilted, &m);

    QV_MATRIX inverse, product;
    QvInvertMatrix(&inverse, &both);
    MatrixMultiply(&product, &both, &inverse);
    // Fixed-point rounding in the turns, the inverse and the product adds up, and the translation
    // of 40 magnifies it, so the result may be off by 24 raw units, about 0.0004.
    ExpectMatrix(product, Identity(), 24);

    QV_MATRIX inPlace = both;
    QvInvertMatrix(&inPlace, &inPlace);
    // No slack here: inverting in place must give the very same numbers as inverting into another
    // matrix.
    ExpectMatrix(inPlace, inverse);
}

TEST_F(Matrices, InverseOfASingularMatrixIsTheIdentityWithoutAReport)
{
    QV_MATRIX flat = Identity();
    // A zero z scale makes the determinant 0. The translation of 9 is there to show that the
    // answer is the plain identity and not a partly worked inverse.
    flat.m[2][2] = 0;
    flat.m[3][0] = 9 * kOne;
    QV_MATRIX out;
    ReportCapture capture;
    QvInvertMatrix(&out, &flat);
    EXPECT_EQ(capture.Count(), 0);
    ExpectMatrix(out, Identity());

    // A scale of 2 must come back as 0.5, which a routine that merely transposed the 3x3 part
    // would miss.
    QV_MATRIX doubled = Identity();
    for (int i = 0; i < 3; ++i)
        doubled.m[i][i] = 2 * kOne;
    QvInvertMatrix(&out, &doubled);
    EXPECT_EQ(out.m[1][1], kOne / 2);
}

TEST_F(Matrices, QuarterTurnsOfTheIdentity)
{
    // A row of a turned identity is where that axis ends up. MatrixRotateZ sends x to -y while
    // MatrixRotationFromAngle sends x to +y, so the two turn in opposite senses for the same
    // angle. Swapping one for the other mirrors the turn.
    struct Case {
        QV_MATRIX* (*rotate)(QV_MATRIX*, int);
        int row;
        QV_VECTOR expected;
    } const cases[] = {
        {MatrixRotateX, 1, {0, 0, -kOne}},
        {MatrixRotateY, 0, {0, 0, kOne}},
        {MatrixRotateZ, 0, {0, -kOne, 0}},
        {MatrixRotationFromAngle, 0, {0, kOne, 0}},
    };
    for (const Case& c : cases) {
        QV_MATRIX m = Identity();
        EXPECT_EQ(c.rotate(&m, 1024), &m);
        ExpectVector(QV_VECTOR{m.m[c.row][0], m.m[c.row][1], m.m[c.row][2]}, c.expected.x, c.expected.y,
                     c.expected.z);
        EXPECT_EQ(m.m[3][3], kOne);
    }
}

// Each product of a turn is truncated on its own, and a product that is taken away is taken
// away whole: a row of single units in the two turned columns, turned by an eighth, comes back
// (0, 0), where multiplying by a negated sine would leave a unit behind.
TEST_F(Matrices, TurnsTruncateEveryProductOnItsOwn)
{
    struct Case {
        QV_MATRIX* (*rotate)(QV_MATRIX*, int);
        int a, b;
    } const cases[] = {{MatrixRotateX, 1, 2}, {MatrixRotateY, 0, 2}, {MatrixRotateZ, 0, 1}};
    for (const Case& c : cases) {
        QV_MATRIX m{};
        m.m[1][c.a] = m.m[1][c.b] = 1;
        // A whole 1.0 in the first turned column proves that the turn took place, so the zeros
        // expected in row 1 are not just an emptied matrix.
        m.m[2][c.a] = kOne;
        c.rotate(&m, 512);
        EXPECT_EQ(m.m[1][c.a], 0) << c.a << c.b;
        EXPECT_EQ(m.m[1][c.b], 0) << c.a << c.b;
        // The cosine is the sine table read a quarter turn further on, and it goes through
        // QvFixedMul so that the expected value is truncated in the same way.
        const std::int32_t cosine = QvFixedMul(kOne, gSinTable[512 + 1024]);
        EXPECT_EQ(m.m[2][c.a], cosine) << c.a << c.b;
    }
}

TEST_F(Matrices, AxisAngleTurnsRightHanded)
{
    struct Case {
        // A quarter turn about each axis carries the next axis onto the one after it: x to y about
        // z, y to z about x, z to x about y.
        QV_VECTOR axis, from, to;
    } const cases[] = {
        {{0, 0, kOne}, {kOne, 0, 0}, {0, kOne, 0}},
        {{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}},
        {{0, kOne, 0}, {0, 0, kOne}, {kOne, 0, 0}},
    };
    for (const Case& c : cases) {
        QV_MATRIX m;
        QvAxisAngleMatrix(&m, &c.axis, 1024);
        QV_VECTOR out;
        EXPECT_EQ(MatrixTransformPoint(&out, &c.from, &m), 1);
        ExpectVector(out, c.to.x, c.to.y, c.to.z);
    }
}

TEST_F(Matrices, TransformsWithAndWithoutTranslation)
{
    const QV_MATRIX m = Placed(1024, {0, 0, kOne}, {10 * kOne, 20 * kOne, 30 * kOne});
    const QV_VECTOR p{2 * kOne, 0, kOne};
    QV_VECTOR out;
    // The turn takes (2, 0, 1) to (0, 2, 1), and the translation makes it (10, 22, 31).
    // MatrixTransformPoint below leaves the translation out and stops at (0, 2, 1).
    QvApplyMatrixToVector(&out, &p, &m);
    ExpectVector(out, 10 * kOne, 22 * kOne, 31 * kOne);
    MatrixTransformPoint(&out, &p, &m);
    ExpectVector(out, 0, 2 * kOne, kOne);
    // Applies the transposed turn, which undoes the one above, and does so with source and
    // destination the same vector.
    EXPECT_EQ(MatrixTransformPointT(&out, &out, &m), 1);
    ExpectVector(out, p.x, p.y, p.z);

    D3DVECTOR f;
    EXPECT_EQ(MatrixTransformToFloat(&f, &p, &m), 1);
    EXPECT_FLOAT_EQ(f.y, 22.0f);
    EXPECT_EQ(MatrixTransformXYZToFloat(&f, p.x, p.y, p.z, &m), 1);
    EXPECT_FLOAT_EQ(f.z, 31.0f);
    // The members are read as raw 16.16 coordinates: 0x4000 is 0.25 and -0x2000 is -0.125. The
    // turn moves the 0.25 from x to y, giving 20 + 0.25 and 30 - 0.125.
    const QV_ANGLES raw{0x4000, 0, -0x2000, 0};
    EXPECT_EQ(MatrixTransformXYToFloat(&f, &raw, &m), 1);
    EXPECT_FLOAT_EQ(f.x, 10.0f);
    EXPECT_FLOAT_EQ(f.y, 20.25f);
    EXPECT_FLOAT_EQ(f.z, 29.875f);
}

TEST_F(Matrices, TurningAboutAPivotIgnoresItsDepth)
{
    QV_MATRIX turn;
    MatrixRotationFromAngle(&turn, 1024);
    QV_VECTOR point{2 * kOne, kOne, 0};
    const QV_VECTOR pivot{kOne, kOne, 99 * kOne};
    QV_VECTOR out;
    MatrixTransformAroundPivot(&out, &point, &pivot, &turn);
    // The offset from the pivot, (1, 0), turns to (0, 1), and adding the pivot back gives (1, 2).
    // The pivot's z of 99 never enters.
    ExpectVector(out, kOne, 2 * kOne, 0);
    // The source point is used as working space and is left holding the turned offset, so a caller
    // that needs the original must keep a copy.
    ExpectVector(point, 0, kOne, 0);
}

TEST_F(Matrices, FloatFormsDivideBy65536)
{
    QV_MATRIX m = Identity();
    m.m[3][0] = 0x18000;
    m.m[0][1] = -0x4000;
    D3DMATRIX f;
    QvMatrixToFloat(&f, &m);
    // The float members count from 1, so _41 is m[3][0] and _12 is m[0][1].
    EXPECT_EQ(f._41, 1.5f);
    EXPECT_EQ(f._12, -0.25f);
    EXPECT_EQ(f._44, 1.0f);

    D3DMATRIX square;
    MatrixMultiplyFloat(&square, &f, &f);
    EXPECT_FLOAT_EQ(square._41, 3.0f);  // translation applied twice
    EXPECT_FLOAT_EQ(square._12, -0.5f);
}

TEST_F(Matrices, FloatNormaliseLeavesAZeroLengthVectorAlone)
{
    struct Case {
        D3DVECTOR in, out;
    } const cases[] = {
        {{3.0f, 0.0f, 4.0f}, {0.59998f, 0.0f, 0.79997f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.001f, -0.001f, 0.0f}, {0.001f, -0.001f, 0.0f}},  // below the smallest 16.16 root
    };
    for (const Case& c : cases) {
        D3DVECTOR v = c.in;
        EXPECT_EQ(QvNormaliseVector(&v), &v);
        EXPECT_NEAR(v.x, c.out.x, 1e-4);
        EXPECT_NEAR(v.y, c.out.y, 1e-4);
        EXPECT_NEAR(v.z, c.out.z, 1e-4);
    }
}

TEST_F(Matrices, AngleBetweenVectors)
{
    // Lengths of 256 raw units come out exact, so the cosines reach +-1.0 and the arc-sine
    // table's last entry; longer vectors read band-middle roots and land a few steps off.
    const QV_VECTOR x{256, 0, 0}, minusX{-256, 0, 0}, y{0, 256, 0}, zero{};
    // Equal vectors give 1 and opposite ones 2047, so code that tests for exactly 0 or 2048 would
    // miss them.
    EXPECT_EQ(QvAngleBetweenVectors(&x, &x), 1);
    EXPECT_EQ(QvAngleBetweenVectors(&x, &minusX), 2047);
    EXPECT_EQ(QvAngleBetweenVectors(&x, &y), 1024);

    ReportCapture capture;
    // A zero vector has no length to divide by. The division is reported once, and the answer is
    // the right angle that a cosine of 0 gives.
    EXPECT_EQ(QvAngleBetweenVectors(&x, &zero), 1024);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "DIVIDE BY ZERO"), 1);
}

TEST_F(Matrices, TriangleNormal)
{
    // Edges of 200 would give a cross product of 40000, beyond the 32767 that 16.16 can hold. The
    // three points on one line have no normal, and the result is (1, 1, 1), which is not of unit
    // length. The 65522 falls slightly short of 65536, and the slack of 32 covers small
    // differences in the root.
    struct Case {
        QV_VECTOR p1, p2, p3, normal;
    } const cases[] = {
        {{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}, {0, 0, 65522}},
        {{0, 0, 0}, {200 * kOne, 0, 0}, {0, 200 * kOne, 0}, {0, 0, 65522}},  // shrunk before the cross
        {{0, 0, 0}, {kOne, kOne, kOne}, {2 * kOne, 2 * kOne, 2 * kOne}, {kOne, kOne, kOne}},
    };
    for (const Case& c : cases) {
        QV_VECTOR n;
        QvTriangleNormal(&n, &c.p1, &c.p2, &c.p3);
        ExpectVector(n, c.normal.x, c.normal.y, c.normal.z, 32);
    }
}

}  // namespace
