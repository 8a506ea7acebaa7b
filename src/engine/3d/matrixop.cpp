/*
 * This is 16.16 fixed-point matrix and vector arithmetic on row vectors: a point multiplies the
 * matrix from the left, and row 3 holds the translation. The rotation builders work out a full 3 x
 * 3 block first, then store it together with a translation row, which leaves column 3 as (0, 0, 0,
 * 1.0). Projection to the screen chains several steps: it inverts the camera's world matrix, takes
 * the point into camera space, applies the projection and adds the screen centre. That path reads
 * the global device and display records; the rest works on its arguments alone.
 */
#include "engine/3d/matrixop.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* kSource = "matrixop";
// The perspective routine's standing warning has always been reported from this line.
constexpr int kPerspectiveWarningLine = 585;
constexpr std::int32_t kOffScreen = -100 * QV_FIXED_ONE;

// Sums of products wrap at 32 bits, as the products themselves do.
std::int32_t Sum(std::int32_t a, std::int32_t b, std::int32_t c = 0, std::int32_t d = 0)
{
    // The addition is done unsigned because signed overflow is undefined in C++; 0x7FFFFFFF + 1
    // comes out as 0x80000000.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                                     static_cast<std::uint32_t>(c) + static_cast<std::uint32_t>(d));
}

// Negates with the same wrapping as Sum, so the lowest 32-bit value stays as it is instead of
// overflowing.
std::int32_t Neg(std::int32_t value)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
}

std::int32_t Mul(std::int32_t a, std::int32_t b)
{
    return QvFixedMul(a, b);
}

float ToFloat(std::int32_t value)
{
    return static_cast<float>(value / 65536.0);
}

// D3DMATRIX names its cells one by one; this table of member pointers lets loops reach them by row
// and column.
constexpr D3DVALUE D3DMATRIX::* kFloatCells[4][4] = {
    {&D3DMATRIX::_11, &D3DMATRIX::_12, &D3DMATRIX::_13, &D3DMATRIX::_14},
    {&D3DMATRIX::_21, &D3DMATRIX::_22, &D3DMATRIX::_23, &D3DMATRIX::_24},
    {&D3DMATRIX::_31, &D3DMATRIX::_32, &D3DMATRIX::_33, &D3DMATRIX::_34},
    {&D3DMATRIX::_41, &D3DMATRIX::_42, &D3DMATRIX::_43, &D3DMATRIX::_44},
};

// Row 3 is left untouched, so callers that build a whole matrix follow with SetTranslationRow.
void SetRows3(QV_MATRIX* dst, const std::int32_t rows[3][3])
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            dst->m[r][c] = rows[r][c];
        dst->m[r][3] = 0;
    }
}

void SetTranslationRow(QV_MATRIX* dst, const QV_VECTOR& v)
{
    dst->m[3][0] = v.x;
    dst->m[3][1] = v.y;
    dst->m[3][2] = v.z;
    dst->m[3][3] = QV_FIXED_ONE;
}

QV_MATRIX Translation(std::int32_t x, std::int32_t y)
{
    QV_MATRIX t;
    MatrixIdentity(&t);
    t.m[3][0] = x;
    t.m[3][1] = y;
    return t;
}

void TransformToFloat(D3DVECTOR* dst, std::int32_t x, std::int32_t y, std::int32_t z, const QV_MATRIX* m)
{
    // The transform is done in fixed point and only its result is converted, so the floats carry
    // the same flooring as QvApplyMatrixToVector.
    const QV_VECTOR v{x, y, z};
    QV_VECTOR out;
    QvApplyMatrixToVector(&out, &v, m);
    dst->x = ToFloat(out.x);
    dst->y = ToFloat(out.y);
    dst->z = ToFloat(out.z);
}

struct SinCos {
    std::int32_t s, c;
};

SinCos TableSinCos(int angle)
{
    return {QvSin(angle), QvCos(angle)};
}

// In every row, (a, b) becomes (a c + b s, b c - a s).
QV_MATRIX* TurnColumns(QV_MATRIX* m, int a, int b, std::int32_t s, std::int32_t c)
{
    // This multiplies by a rotation on the right, so the turn comes after what the matrix already
    // does. Row 3 is included, so a translation swings about the origin too. With s = 1.0 and c =
    // 0, the pair (1.0, 0) becomes (0, -1.0).
    for (auto& row : m->m) {
        // Both old values are needed for both results, so they are read before either cell is
        // written.
        const std::int32_t oldA = row[a], oldB = row[b];
        row[a] = Sum(Mul(oldA, c), Mul(oldB, s));
        row[b] = Sum(Mul(oldB, c), Neg(Mul(oldA, s)));
    }
    return m;
}

// Turns about z, then y, then x; the local matrix keeps column 3 = (0, 0, 0, 1.0).
void BuildZyxRotation(QV_MATRIX* dst, const QV_ANGLES& angles, const QV_VECTOR& position)
{
    const auto [sx, cx] = TableSinCos(angles.x);
    const auto [sy, cy] = TableSinCos(angles.y);
    const auto [sz, cz] = TableSinCos(angles.z);
    const std::int32_t czsy = Mul(cz, sy);
    const std::int32_t szsy = Mul(sz, sy);
    // Since products are floored, the place of a minus sign matters: Mul(-cy, sz) negates before
    // flooring and Neg(Mul(cy, sz)) after it. A true product of half a unit gives -1 the first way
    // and 0 the second, so rearranging these terms can change the low bits.
    const std::int32_t rows[3][3] = {
        {Mul(cz, cy), Sum(Mul(sz, cx), Mul(czsy, sx)), Sum(Mul(sz, sx), Neg(Mul(cx, czsy)))},
        {Mul(-cy, sz), Sum(Mul(cz, cx), Neg(Mul(sx, szsy))), Sum(Mul(cz, sx), Mul(cx, szsy))},
        {sy, Mul(-cy, sx), Mul(cy, cx)},
    };
    SetRows3(dst, rows);
    SetTranslationRow(dst, position);
}

}  // namespace

QV_MATRIX* MatrixIdentity(QV_MATRIX* dst)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst->m[r][c] = r == c ? QV_FIXED_ONE : 0;
    return dst;
}

QV_MATRIX* QvSetMatrixTranslation(QV_MATRIX* m, const QV_VECTOR* v)
{
    return SetMatrixPos(v, m);
}

// With row vectors, the product applies a first and b second.
QV_MATRIX* MatrixMultiply(QV_MATRIX* dst, const QV_MATRIX* a, const QV_MATRIX* b)
{
    // Both operands are copied before the first write, as dst may be one of them.
    const QV_MATRIX left = *a;
    const QV_MATRIX right = *b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst->m[r][c] = Sum(Mul(left.m[r][0], right.m[0][c]), Mul(left.m[r][1], right.m[1][c]),
                               Mul(left.m[r][2], right.m[2][c]), Mul(left.m[r][3], right.m[3][c]));
    return dst;
}

// Works in the same order as MatrixMultiply, a before b, and also copies its operands so that dst
// may be either.
D3DMATRIX* MatrixMultiplyFloat(D3DMATRIX* dst, const D3DMATRIX* a, const D3DMATRIX* b)
{
    const D3DMATRIX left = *a;
    const D3DMATRIX right = *b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            D3DVALUE sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += left.*kFloatCells[r][k] * right.*kFloatCells[k][c];
            dst->*kFloatCells[r][c] = sum;
        }
    return dst;
}

D3DMATRIX* QvMatrixToFloat(D3DMATRIX* dst, const QV_MATRIX* src)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst->*kFloatCells[r][c] = ToFloat(src->m[r][c]);
    return dst;
}

// Multiplies by the 3 x 3 part and adds row 3. Column 3 is ignored, so no perspective division
// takes place.
QV_VECTOR* QvApplyMatrixToVector(QV_VECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m)
{
    // The copy lets dst and v be the same vector, which MatrixTransformAroundPivot relies on.
    const QV_VECTOR p = *v;
    dst->x = Sum(Mul(p.x, m->m[0][0]), Mul(p.y, m->m[1][0]), Mul(p.z, m->m[2][0]), m->m[3][0]);
    dst->y = Sum(Mul(p.x, m->m[0][1]), Mul(p.y, m->m[1][1]), Mul(p.z, m->m[2][1]), m->m[3][1]);
    dst->z = Sum(Mul(p.x, m->m[0][2]), Mul(p.y, m->m[1][2]), Mul(p.z, m->m[2][2]), m->m[3][2]);
    return dst;
}

// Leaves the translation out, which suits directions and offsets; QvInvertMatrix uses it while row
// 3 of its result is not yet set.
int MatrixTransformPoint(QV_VECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m)
{
    const QV_VECTOR p = *v;
    dst->x = Sum(Mul(p.x, m->m[0][0]), Mul(p.y, m->m[1][0]), Mul(p.z, m->m[2][0]));
    dst->y = Sum(Mul(p.x, m->m[0][1]), Mul(p.y, m->m[1][1]), Mul(p.z, m->m[2][1]));
    dst->z = Sum(Mul(p.x, m->m[0][2]), Mul(p.y, m->m[1][2]), Mul(p.z, m->m[2][2]));
    return 1;
}

// Multiplies by the transpose of the 3 x 3 part. For a pure rotation the transpose is the inverse,
// so this undoes MatrixTransformPoint apart from rounding.
int MatrixTransformPointT(QV_VECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m)
{
    const QV_VECTOR p = *v;
    dst->x = Sum(Mul(m->m[0][0], p.x), Mul(m->m[0][1], p.y), Mul(m->m[0][2], p.z));
    dst->y = Sum(Mul(m->m[1][0], p.x), Mul(m->m[1][1], p.y), Mul(m->m[1][2], p.z));
    dst->z = Sum(Mul(m->m[2][0], p.x), Mul(m->m[2][1], p.y), Mul(m->m[2][2], p.z));
    return 1;
}

int MatrixTransformToFloat(D3DVECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m)
{
    TransformToFloat(dst, v->x, v->y, v->z, m);
    return 1;
}

// The three values are used as raw 16.16 numbers and not as angles: an x of 16384 enters the
// transform as 0.25.
int MatrixTransformXYToFloat(D3DVECTOR* dst, const QV_ANGLES* xyz, const QV_MATRIX* m)
{
    TransformToFloat(dst, xyz->x, xyz->y, xyz->z, m);
    return 1;
}

int MatrixTransformXYZToFloat(D3DVECTOR* dst, std::int32_t x, std::int32_t y, std::int32_t z,
                              const QV_MATRIX* m)
{
    TransformToFloat(dst, x, y, z, m);
    return 1;
}

// Mixes the y and z columns and leaves x alone; like its two siblings it changes m in place, on
// top of the transform it already holds.
QV_MATRIX* MatrixRotateX(QV_MATRIX* m, int angle)
{
    const auto [s, c] = TableSinCos(angle);
    return TurnColumns(m, 1, 2, s, c);
}

// The pair is (2, 0) and not (0, 2), keeping the cycle x, y, z; swapping the two would reverse the
// turn.
QV_MATRIX* MatrixRotateY(QV_MATRIX* m, int angle)
{
    const auto [s, c] = TableSinCos(angle);
    return TurnColumns(m, 2, 0, s, c);
}

QV_MATRIX* MatrixRotateZ(QV_MATRIX* m, int angle)
{
    const auto [s, c] = TableSinCos(angle);
    return TurnColumns(m, 0, 1, s, c);
}

// Overwrites dst with a turn about z whose m[0][1] is +s, whereas MatrixRotateZ applied to an
// identity gives -s there.
QV_MATRIX* MatrixRotationFromAngle(QV_MATRIX* dst, int angle)
{
    const auto [s, c] = TableSinCos(angle);
    MatrixIdentity(dst);
    dst->m[0][0] = c;
    dst->m[0][1] = s;
    dst->m[1][0] = -s;
    dst->m[1][1] = c;
    return dst;
}

// Shifts the pivot to the origin, applies m and shifts back, in x and y alone. The caller's point
// is used as working space and, unless it is also out, ends up holding the turned offset from the
// pivot. With pivot (2.0, 0), point (3.0, 0) and a quarter turn from MatrixRotationFromAngle, the
// point goes to (1.0, 0), then (0, 1.0), and out becomes (2.0, 1.0).
void MatrixTransformAroundPivot(QV_VECTOR* out, QV_VECTOR* point, const QV_VECTOR* pivot,
                                const QV_MATRIX* m)
{
    const QV_MATRIX toPivot = Translation(-pivot->x, -pivot->y);
    const QV_MATRIX back = Translation(pivot->x, pivot->y);
    QvApplyMatrixToVector(point, point, &toPivot);
    QvApplyMatrixToVector(point, point, m);
    QvApplyMatrixToVector(out, point, &back);
}

// The axis must already be of length 1.0, since it is not normalised here. Each diagonal cell is
// x² + c(1 - x²) for its own component, and the others combine the (1 - c) products with the sine
// terms. The axis (0, 0, 1.0) gives the rows (c, s, 0), (-s, c, 0) and (0, 0, 1.0), the same turn
// as MatrixRotationFromAngle.
QV_MATRIX* QvAxisAngleMatrix(QV_MATRIX* dst, const QV_VECTOR* axis, int angle)
{
    const auto [S, c] = TableSinCos(angle);
    const std::int32_t t = QV_FIXED_ONE - c;
    const std::int32_t x = axis->x, y = axis->y, z = axis->z;
    const std::int32_t xx = Mul(x, x), yy = Mul(y, y), zz = Mul(z, z);
    const std::int32_t xyt = Mul(Mul(x, y), t);
    const std::int32_t xzt = Mul(Mul(x, z), t);
    const std::int32_t yzt = Mul(Mul(y, z), t);
    const std::int32_t rows[3][3] = {
        {Sum(xx, Mul(c, QV_FIXED_ONE - xx)), Sum(xyt, Mul(z, S)), Sum(xzt, Neg(Mul(y, S)))},
        {Sum(xyt, Neg(Mul(z, S))), Sum(yy, Mul(c, QV_FIXED_ONE - yy)), Sum(yzt, Mul(x, S))},
        {Sum(xzt, Mul(y, S)), Sum(yzt, Neg(Mul(x, S))), Sum(zz, Mul(c, QV_FIXED_ONE - zz))},
    };
    SetRows3(dst, rows);
    SetTranslationRow(dst, QV_VECTOR{});
    return dst;
}

QV_MATRIX* QvInvertMatrix(QV_MATRIX* dst, const QV_MATRIX* src)
{
    const auto& m = src->m;
    // These three cofactors serve twice: they expand the determinant along the first column, and
    // they form the first row of the inverse once scaled.
    const std::int32_t c00 = Sum(Mul(m[1][1], m[2][2]), Neg(Mul(m[2][1], m[1][2])));
    const std::int32_t c10 = Sum(Mul(m[2][1], m[0][2]), Neg(Mul(m[2][2], m[0][1])));
    const std::int32_t c20 = Sum(Mul(m[1][2], m[0][1]), Neg(Mul(m[1][1], m[0][2])));
    const std::int32_t determinant = Sum(Mul(c00, m[0][0]), Mul(c10, m[1][0]), Mul(c20, m[2][0]));
    // A very small determinant also floors to 0. With a scale of 1/64 on the three axes, c00 is 16
    // raw units and 16 x 1024 / 65536 floors to 0, so the result is the identity and the
    // translation is lost as well.
    if (determinant == 0)
        return MatrixIdentity(dst);

    // The cofactors are multiplied by one reciprocal instead of being divided one by one. A
    // uniform scale of 2.0 has determinant 8.0, so inv is 0.125, and the cofactor 4.0 gives 0.5.
    const std::int32_t inv = QvFixedDiv(QV_FIXED_ONE, determinant);
    // All that is needed from src is read into locals before dst is written, so the two may be the
    // same matrix.
    const QV_VECTOR minusT{-m[3][0], -m[3][1], -m[3][2]};
    const std::int32_t rows[3][3] = {
        {Mul(c00, inv), Mul(c10, inv), Mul(c20, inv)},
        {Mul(Sum(Mul(m[1][2], m[2][0]), Neg(Mul(m[2][2], m[1][0]))), inv),
         Mul(Sum(Mul(m[2][2], m[0][0]), Neg(Mul(m[0][2], m[2][0]))), inv),
         Mul(Sum(Mul(m[0][2], m[1][0]), Neg(Mul(m[1][2], m[0][0]))), inv)},
        {Mul(Sum(Mul(m[2][1], m[1][0]), Neg(Mul(m[1][1], m[2][0]))), inv),
         Mul(Sum(Mul(m[0][1], m[2][0]), Neg(Mul(m[2][1], m[0][0]))), inv),
         Mul(Sum(Mul(m[1][1], m[0][0]), Neg(Mul(m[0][1], m[1][0]))), inv)},
    };
    SetRows3(dst, rows);
    QV_VECTOR translation;
    // The inverse's translation is the negated old one turned by the inverted 3 x 3 part, so that
    // part must already be in dst.
    MatrixTransformPoint(&translation, &minusT, dst);
    SetTranslationRow(dst, translation);
    return dst;
}

// Turns about z, then x, then y, and puts the actor's position in row 3. Row 2, the actor's own z
// axis, comes out as (cx sy, -sx, cx cy).
void ActorMatrixFromAngles(QV_ACTOR* actor)
{
    const auto [sx, cx] = TableSinCos(actor->Angles.x);
    const auto [sy, cy] = TableSinCos(actor->Angles.y);
    const auto [sz, cz] = TableSinCos(actor->Angles.z);
    const std::int32_t sysx = Mul(sy, sx);
    const std::int32_t cysx = Mul(cy, sx);
    const std::int32_t rows[3][3] = {
        {Sum(Mul(cz, cy), Mul(sz, sysx)), Mul(sz, cx), Sum(Mul(sz, cysx), Neg(Mul(cz, sy)))},
        {Sum(Mul(cz, sysx), Neg(Mul(sz, cy))), Mul(cz, cx), Sum(Mul(sz, sy), Mul(cz, cysx))},
        {Mul(cx, sy), -sx, Mul(cx, cy)},
    };
    SetRows3(&actor->LocalMatrix, rows);
    SetTranslationRow(&actor->LocalMatrix, actor->Position);
}

// Differs from ActorMatrixFromAngles in the order of the turns, z, y, x; the two orders generally
// part ways once several angles are non-zero.
void ActorMatrixFromAngles2(QV_ACTOR* actor)
{
    BuildZyxRotation(&actor->LocalMatrix, actor->Angles, actor->Position);
}

// Flips the signs of the angles and the position and then builds as ActorMatrixFromAngles2 does.
// The negated position is not rotated, so this does not stand in for QvInvertMatrix in general.
void ActorMatrixFromNegatedAngles(QV_ACTOR* actor)
{
    const QV_ANGLES& a = actor->Angles;
    // The negation is done in int and the cast brings it back to 16 bits, where -32768 wraps to
    // itself.
    const QV_ANGLES negated{static_cast<std::int16_t>(-a.x), static_cast<std::int16_t>(-a.y),
                            static_cast<std::int16_t>(-a.z), a.spare};
    const QV_VECTOR& p = actor->Position;
    BuildZyxRotation(&actor->LocalMatrix, negated, QV_VECTOR{-p.x, -p.y, -p.z});
}

namespace {

// Truncated toward zero; a value beyond the 32-bit range (a point on or behind the eye plane of
// an odd projection) saturates instead of being undefined, and NaN gives 0.
std::int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    // The upper test is >= because 2147483648.0f is one past the largest int32, which a float
    // cannot hold exactly; the lower limit is exact, so it passes through the cast.
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The display's size; before the display is set up, a screen of no size.
std::int32_t ScreenWidth()
{
    return d2d ? static_cast<std::int32_t>(d2d->Width) : 0;
}

std::int32_t ScreenHeight()
{
    return d2d ? static_cast<std::int32_t>(d2d->Height) : 0;
}

}  // namespace

void QvApplyPerspectiveMatrixToVector(std::int32_t out[2], const QV_VECTOR* v, const QV_MATRIX* m)
{
    QvTryBoolFailed("QvApplyPerspectiveMatrixToVector: This is not a correct implementation - does not take "
                    "viewport settings into consideration",
                    kPerspectiveWarningLine, kSource);
    // The columns stay in raw 16.16 units as floats; x and w carry the same factor of 65536, which
    // cancels in the division.
    const auto column = [&](int j) {
        return static_cast<float>(Sum(Mul(v->x, m->m[0][j]), Mul(v->y, m->m[1][j]), Mul(v->z, m->m[2][j]), m->m[3][j]));
    };
    const float x = column(0);
    const float y = column(1);
    const float w = column(3);
    if (!d2d)
        QvTryBoolFailed("QvApplyPerspectiveMatrixToVector: No display", __LINE__, kSource);
    const float halfWidth = static_cast<float>(ScreenWidth()) / 2.0f;
    const float halfHeight = static_cast<float>(ScreenHeight()) / 2.0f;
    // Computes x / w times half the width in pixels, then scales to 16.16. For x = 0.5, w = 1.0
    // and a width of 640 that is 160 pixels, stored as 10485760. A w of 0 gives an infinity or
    // NaN, which TruncateToInt32 turns into a defined value.
    out[0] = TruncateToInt32(x / (w / halfWidth) * 65536.0f);
    out[1] = TruncateToInt32(-(y / (w / halfHeight)) * 65536.0f);
}

void QvProjectPointToScreen(std::int32_t out[2], const QV_VECTOR* point, const QV_ACTOR* camera)
{
    // The off-screen answer is stored first, so both early returns below leave it in place.
    out[0] = out[1] = kOffScreen;
    if (!camera) {
        QvTryBoolFailed("QvProjectPointToScreen: Camera is NULL", __LINE__, kSource);
        return;
    }
    QV_MATRIX view;
    // The inverse of the camera's world matrix takes world points into camera space, where z is
    // the distance in front of it.
    QvInvertMatrix(&view, &camera->WorldMatrix);
    QV_VECTOR seen;
    QvApplyMatrixToVector(&seen, point, &view);
    if (seen.z < QV_FIXED_ONE)
        return;
    QvApplyPerspectiveMatrixToVector(out, &seen, &d3d->ProjectionMatrix);
    // The projection gives an offset from the centre, so half the screen is added: on a 640 x 480
    // display, offset (0, 0) becomes (320.0, 240.0).
    out[0] = Sum(out[0], (ScreenWidth() / 2) * QV_FIXED_ONE);
    out[1] = Sum(out[1], (ScreenHeight() / 2) * QV_FIXED_ONE);
}

D3DVECTOR* QvNormaliseVector(D3DVECTOR* v)
{
    // The length is measured in 16.16 but the division is done on the original floats. Components
    // smaller than 1/65536 truncate to 0, so a tiny vector counts as having no length; components
    // must stay within the 16.16 range, below 32768 in size.
    const QV_VECTOR fixed{static_cast<std::int32_t>(v->x * 65536.0f), static_cast<std::int32_t>(v->y * 65536.0f),
                          static_cast<std::int32_t>(v->z * 65536.0f)};
    const std::uint32_t length = QvVecLength(&fixed);
    if (length == 0)
        return v;
    const double scale = length / 65536.0;
    v->x = static_cast<float>(v->x / scale);
    v->y = static_cast<float>(v->y / scale);
    v->z = static_cast<float>(v->z / scale);
    return v;
}

// The cosine is the dot product over the product of the lengths, and the arc cosine is taken as a
// quarter turn minus the arc sine. Perpendicular vectors give a quarter turn and parallel ones
// about 0; the order of a and b makes no difference. Both vectors need a non-zero length, as the
// product is the divisor.
int QvAngleBetweenVectors(const QV_VECTOR* a, const QV_VECTOR* b)
{
    const auto lengthA = static_cast<std::int32_t>(QvVecLength(a));
    const auto lengthB = static_cast<std::int32_t>(QvVecLength(b));
    const std::int32_t cosine = QvFixedDiv(QvVecDot(a, b), Mul(lengthA, lengthB));
    return QV_QUARTER_TURN - QvFixedArcSin(cosine);
}

namespace {

constexpr std::int32_t kNormalLimit = 0x800000;  // 128.0: beyond it the cross product would wrap
constexpr std::int32_t kNormalShrink = 128;

// All three components are divided as soon as one is too large, which keeps the direction apart
// from truncation: (200.0, 64.0, 0) becomes (1.5625, 0.5, 0).
void ShrinkIfLarge(QV_VECTOR* v)
{
    const auto large = [](std::int32_t c) { return c > kNormalLimit || c < -kNormalLimit; };
    if (large(v->x) || large(v->y) || large(v->z)) {
        v->x /= kNormalShrink;
        v->y /= kNormalShrink;
        v->z /= kNormalShrink;
    }
}

}  // namespace

void QvTriangleNormal(QV_VECTOR* out, const QV_VECTOR* p1, const QV_VECTOR* p2, const QV_VECTOR* p3)
{
    // Both edges start at p2, so the winding of the points sets the side the normal points to:
    // swapping p1 and p3 reverses it.
    QV_VECTOR u{Sum(p3->x, Neg(p2->x)), Sum(p3->y, Neg(p2->y)), Sum(p3->z, Neg(p2->z))};
    QV_VECTOR v{Sum(p1->x, Neg(p2->x)), Sum(p1->y, Neg(p2->y)), Sum(p1->z, Neg(p2->z))};
    // Shrinking an edge changes the length of the cross product but hardly its direction, and the
    // length is dropped by the normalising below.
    ShrinkIfLarge(&u);
    ShrinkIfLarge(&v);
    QV_VECTOR n;
    QvVecCross(&n, &u, &v);
    ShrinkIfLarge(&n);
    if (QvVecNormalise(out, &n) == 0)
        *out = QV_VECTOR{QV_FIXED_ONE, QV_FIXED_ONE, QV_FIXED_ONE};
}
