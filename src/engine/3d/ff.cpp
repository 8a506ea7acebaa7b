/*
 * Provides 16.16 fixed-point conversion, division, roots and inverse trigonometry, with angles in
 * 4096ths of a turn, and the vector and matrix helpers built on them. QvBuildTrigTables has to run
 * first: the root and the inverse functions only look their answers up, and until then the tables
 * hold zeros. Vector lengths and normalising go through QvFixedSqrt and share its table's
 * accuracy.
 */
#include "engine/3d/ff.h"

#include "engine/sys/debug.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr const char* kSource = "qv_ff";
// The divide report names the header line it has always named, so logs stay comparable.
constexpr int kDivideReportLine = 173;
constexpr double kTwoPi = 6.283185307179586;
// 4096 / (2 * pi) / 65536: turns raw 16.16 radians into 4096ths of a turn.
constexpr double kRadianToAngle = 0.009947183943243459;
constexpr std::int32_t kTanInfinite = 0x7FFFFFFF;
constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;

std::uint32_t SumOfSquares(const QV_VECTOR* v)
{
    // Added as unsigned, so a sum from 32768.0 up to just under 65536.0, a length of 256, still
    // reads as positive.
    return static_cast<std::uint32_t>(QvFixedMul(v->x, v->x)) +
           static_cast<std::uint32_t>(QvFixedMul(v->y, v->y)) +
           static_cast<std::uint32_t>(QvFixedMul(v->z, v->z));
}

// A 16.16 radian value truncated to an integer, then scaled to 4096ths of a turn and truncated.
std::int16_t RadiansToTableAngle(double radians)
{
    const auto fixedRadians = static_cast<std::int32_t>(radians * 65536.0);
    return static_cast<std::int16_t>(static_cast<std::int32_t>(fixedRadians * kRadianToAngle));
}

std::int64_t Magnitude(std::int32_t value)
{
    // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    return value < 0 ? -static_cast<std::int64_t>(value) : value;
}

void ScaleEach(QV_VECTOR* dst, const QV_VECTOR* src, std::int32_t factor)
{
    const QV_VECTOR v = *src;
    dst->x = QvFixedMul(v.x, factor);
    dst->y = QvFixedMul(v.y, factor);
    dst->z = QvFixedMul(v.z, factor);
}

QV_VECTOR* GetRow(QV_VECTOR* v, const QV_MATRIX* m, int row)
{
    v->x = m->m[row][0];
    v->y = m->m[row][1];
    v->z = m->m[row][2];
    return v;
}

QV_MATRIX* SetRow(const QV_VECTOR* v, QV_MATRIX* m, int row)
{
    m->m[row][0] = v->x;
    m->m[row][1] = v->y;
    m->m[row][2] = v->z;
    return m;
}

}  // namespace

std::int32_t gSinTable[QV_TRIG_TABLE_SIZE];
std::int32_t gTanTable[QV_TRIG_TABLE_SIZE];
std::uint16_t gSqrtTable[QV_TRIG_TABLE_SIZE];
std::int16_t gArcSinTable[QV_TRIG_TABLE_SIZE];
std::int16_t gArcTanTable[QV_ARCTAN_TABLE_SIZE];

void QvBuildTrigTables()
{
    for (int i = 0; i < QV_TRIG_TABLE_SIZE; ++i) {
        const double angle = i / 4096.0 * kTwoPi;
        gSinTable[i] = static_cast<std::int32_t>(std::sin(angle) * 65536.0);
        // The quarter turns are overwritten below; converting their huge tangents would overflow.
        if (i != QV_QUARTER_TURN && i != 3 * QV_QUARTER_TURN)
            gTanTable[i] = static_cast<std::int32_t>(std::tan(angle) * 65536.0);
    }
    gTanTable[QV_QUARTER_TURN] = kTanInfinite;
    gTanTable[3 * QV_QUARTER_TURN] = kTanInfinite;

    // Entry i serves the 16 raw values from 16 * i on, and the added 8 takes the root at their
    // middle.
    for (int i = 0; i < QV_TRIG_TABLE_SIZE; ++i)
        gSqrtTable[i] = static_cast<std::uint16_t>(std::sqrt((16.0 * i + 8.0) / 65536.0) * 65536.0);
    for (int i = 0; i < QV_TRIG_TABLE_SIZE; ++i)
        gArcSinTable[i] = RadiansToTableAngle(std::asin(i / 4095.0));
    for (int i = 0; i < QV_ARCTAN_TABLE_SIZE; ++i)
        gArcTanTable[i] = RadiansToTableAngle(std::atan(i / 511.0));
}

std::int32_t QvFloatToFixed(float value)
{
    if (std::isnan(value))
        return 0;
    // Done in double, which holds both 32-bit limits exactly. The fraction is cut towards zero and
    // large values stop at the limits: 1.5 gives 98304 and 40000.0 gives 2147483647.
    const double fixed = std::trunc(static_cast<double>(value) * 65536.0);
    return static_cast<std::int32_t>(std::clamp(fixed, -2147483648.0, 2147483647.0));
}

std::int32_t QvFixedDiv(std::int32_t a, std::int32_t b)
{
    if (b == 0) {
        QvTryBoolFailed("DIVIDE BY ZERO", kDivideReportLine, kSource);
        return -1;
    }
    // A quotient beyond the 16.16 range keeps its low 32 bits.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * 65536 / b);
}

// Scales x by an even power of two into the table's range, then shifts the root back by half that
// power. For 25.0, raw 1638400, the highest bit is 20, e becomes 6, the index is 1600, the entry
// 40966, and 40966 << 3 is 327728, about 5.0007.
std::uint32_t QvFixedSqrt(std::uint32_t x)
{
    if (x == 0)
        return 0;
    const int highestBit = std::bit_width(x) - 1;
    int e = highestBit - 15;
    // An odd power has no whole half for the shift back. Rounding up leaves the index's highest
    // bit at 10 or 11, so it lies between 1024 and 4095.
    if (e & 1)
        ++e;
    const int indexShift = e + 4;
    const std::uint32_t index = indexShift >= 0 ? x >> indexShift : x << -indexShift;
    const std::uint32_t root = gSqrtTable[index];
    return e >= 0 ? root << (e / 2) : root >> (-e / 2);
}

std::int16_t QvFixedArcSin(std::int32_t x)
{
    // Values beyond 1.0 count as 1.0. Exactly 1.0 gives an index one past the end, which is moved
    // to the last entry.
    std::int64_t index = std::min<std::int64_t>(Magnitude(x), QV_FIXED_ONE) >> 4;
    if (index == QV_TRIG_TABLE_SIZE)
        index = QV_TRIG_TABLE_SIZE - 1;
    const std::int16_t angle = gArcSinTable[index];
    return x < 0 ? static_cast<std::int16_t>(-angle) : angle;
}

std::int16_t QvFixedArcTan(std::int32_t a, std::int32_t b)
{
    // Tested before b, so two zeros give 0, and past both tests the division below has no zero
    // divisor.
    if (a == 0)
        return 0;
    if (b == 0)
        return QV_QUARTER_TURN;
    const std::int64_t magA = Magnitude(a);
    const std::int64_t magB = Magnitude(b);
    // The smaller over the larger keeps the ratio within 0 to 1.0, which is all the table covers;
    // a steeper angle is taken from the quarter turn. For 2.0 over 1.0 the index is 256, the entry
    // 302 and the answer 1024 - 302 = 722.
    const std::int64_t ratio = (std::min(magA, magB) << 16) / std::max(magA, magB);
    std::int64_t index = ratio >> 7;
    if (index == QV_ARCTAN_TABLE_SIZE)
        index = QV_ARCTAN_TABLE_SIZE - 1;
    int angle = gArcTanTable[index];
    if (magA > magB)
        angle = QV_QUARTER_TURN - angle;
    if ((a < 0) != (b < 0))
        angle = -angle;
    return static_cast<std::int16_t>(angle);
}

std::int32_t QvVecDot(const QV_VECTOR* a, const QV_VECTOR* b)
{
    return WrapSum(QvFixedMul(a->x, b->x), QvFixedMul(a->y, b->y), QvFixedMul(a->z, b->z));
}

// dst must be neither a nor b, since x is written before y and z read the sources' x.
void QvVecCross(QV_VECTOR* dst, const QV_VECTOR* a, const QV_VECTOR* b)
{
    dst->x = WrapDifference(QvFixedMul(a->y, b->z), QvFixedMul(a->z, b->y));
    dst->y = WrapDifference(QvFixedMul(a->z, b->x), QvFixedMul(a->x, b->z));
    dst->z = WrapDifference(QvFixedMul(a->x, b->y), QvFixedMul(a->y, b->x));
}

std::uint32_t QvVecLength(const QV_VECTOR* v)
{
    return QvFixedSqrt(SumOfSquares(v));
}

void QvVecScale(QV_VECTOR* dst, const QV_VECTOR* src, std::int32_t s)
{
    ScaleEach(dst, src, s);
}

void QvVecDivide(QV_VECTOR* dst, const QV_VECTOR* src, std::int32_t s)
{
    if (s == 0) {
        QvTryBoolFailed("DIVIDE BY ZERO", __LINE__, kSource);
        *dst = QV_VECTOR{};
        return;
    }
    // Divisors of 2 raw units or less give a reciprocal that keeps only its low 32 bits.
    ScaleEach(dst, src, static_cast<std::int32_t>(kTwoTo32 / s));
}

// Returns the squared length, not the length. The smallest root other than 0 is 256, so the
// reciprocal is at most 16777216 and fits in 32 bits.
std::uint32_t QvVecNormalise(QV_VECTOR* dst, const QV_VECTOR* src)
{
    const std::uint32_t squares = SumOfSquares(src);
    const std::uint32_t length = QvFixedSqrt(squares);
    if (length == 0) {
        *dst = QV_VECTOR{};
        return squares;
    }
    ScaleEach(dst, src, static_cast<std::int32_t>(kTwoTo32 / length));
    return squares;
}

// Copies columns 0 to 2 of all four rows, the last being the position. The source comes first
// here, while SetMatrix takes the destination first.
QV_MATRIX* CopyMatrix(const QV_MATRIX* src, QV_MATRIX* dst)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            dst->m[row][column] = src->m[row][column];
    return dst;
}

QV_MATRIX* SetMatrix(QV_MATRIX* dst, const QV_MATRIX* src)
{
    return CopyMatrix(src, dst);
}

QV_VECTOR* GetMatrixPos(QV_VECTOR* v, const QV_MATRIX* m)
{
    return GetRow(v, m, 3);
}

QV_VECTOR* GetMatrixRow0(QV_VECTOR* v, const QV_MATRIX* m)
{
    return GetRow(v, m, 0);
}

QV_VECTOR* GetMatrixRow1(QV_VECTOR* v, const QV_MATRIX* m)
{
    return GetRow(v, m, 1);
}

QV_VECTOR* GetMatrixRow2(QV_VECTOR* v, const QV_MATRIX* m)
{
    return GetRow(v, m, 2);
}

QV_MATRIX* SetMatrixPos(const QV_VECTOR* v, QV_MATRIX* m)
{
    return SetRow(v, m, 3);
}

QV_MATRIX* SetMatrixRow0(const QV_VECTOR* v, QV_MATRIX* m)
{
    return SetRow(v, m, 0);
}

QV_MATRIX* SetMatrixRow1(const QV_VECTOR* v, QV_MATRIX* m)
{
    return SetRow(v, m, 1);
}

QV_MATRIX* SetMatrixRow2(const QV_VECTOR* v, QV_MATRIX* m)
{
    return SetRow(v, m, 2);
}
