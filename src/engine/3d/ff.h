// 16.16 fixed-point arithmetic, the angle, root and arc lookup tables, and the vector and
// matrix-row routines that the engine and the game share. 1.0 is 65536; an angle is a 16-bit
// count of 4096ths of a turn, and a table index is the angle masked with 0xFFF.
#pragma once

#include <cstdint>
#include <limits>

struct QV_VECTOR {
    std::int32_t x, y, z;
};
static_assert(sizeof(QV_VECTOR) == 12);

// Always copied whole, spare bytes included.
struct QV_ANGLES {
    std::int16_t x, y, z;
    std::int16_t spare;
};
static_assert(sizeof(QV_ANGLES) == 8);

// Rows 0..2 are the x, y and z axes of a frame in its parent, row 3 its origin; points are row
// vectors, so a product A x B applies A first.
struct QV_MATRIX {
    std::int32_t m[4][4];
};
static_assert(sizeof(QV_MATRIX) == 64);

constexpr std::int32_t QV_FIXED_ONE = 0x10000;
constexpr int QV_ANGLE_MASK = 0xFFF;
constexpr int QV_QUARTER_TURN = 1024;
constexpr int QV_TRIG_TABLE_SIZE = 4096;
constexpr int QV_ARCTAN_TABLE_SIZE = 512;

extern std::int32_t gSinTable[QV_TRIG_TABLE_SIZE];
extern std::int32_t gTanTable[QV_TRIG_TABLE_SIZE];
extern std::uint16_t gSqrtTable[QV_TRIG_TABLE_SIZE];
extern std::int16_t gArcSinTable[QV_TRIG_TABLE_SIZE];
extern std::int16_t gArcTanTable[QV_ARCTAN_TABLE_SIZE];

void QvBuildTrigTables();

// The exact 64-bit product shifted down with the floor; a result beyond 32 bits wraps.
inline std::int32_t QvFixedMul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

// Sums and differences wrap at 32 bits like the products do.
inline std::int32_t WrapSum(std::int32_t a, std::int32_t b, std::int32_t c = 0)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                                     static_cast<std::uint32_t>(c));
}

inline std::int32_t WrapDifference(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// A difference held at the ends of 32 bits, where a height taken below another must stay below
// it whatever a damaged file holds.
inline std::int32_t HeldDifference(std::int32_t a, std::int32_t b)
{
    using Limits = std::numeric_limits<std::int32_t>;
    const std::int64_t d = std::int64_t{a} - b;
    return d < Limits::min() ? Limits::min() : d > Limits::max() ? Limits::max() : static_cast<std::int32_t>(d);
}

// 16.16 of a float, truncated toward zero and held inside the range 16.16 can carry (an
// infinite value at its ends); NaN gives 0.
std::int32_t QvFloatToFixed(float value);

std::int32_t QvFixedDiv(std::int32_t a, std::int32_t b);
std::uint32_t QvFixedSqrt(std::uint32_t x);
std::int16_t QvFixedArcSin(std::int32_t x);
std::int16_t QvFixedArcTan(std::int32_t a, std::int32_t b);

inline std::int32_t QvSin(int angle)
{
    return gSinTable[angle & QV_ANGLE_MASK];
}

inline std::int32_t QvCos(int angle)
{
    return gSinTable[(angle + QV_QUARTER_TURN) & QV_ANGLE_MASK];
}

std::int32_t QvVecDot(const QV_VECTOR* a, const QV_VECTOR* b);
// dst must be neither a nor b.
void QvVecCross(QV_VECTOR* dst, const QV_VECTOR* a, const QV_VECTOR* b);
std::uint32_t QvVecLength(const QV_VECTOR* v);
void QvVecScale(QV_VECTOR* dst, const QV_VECTOR* src, std::int32_t s);
void QvVecDivide(QV_VECTOR* dst, const QV_VECTOR* src, std::int32_t s);
// Returns the squared length, which is 0 exactly when dst was set to the zero vector.
std::uint32_t QvVecNormalise(QV_VECTOR* dst, const QV_VECTOR* src);

// These copy columns 0..2 of the rows only; column 3 of the destination is left as it was.
QV_MATRIX* CopyMatrix(const QV_MATRIX* src, QV_MATRIX* dst);
QV_MATRIX* SetMatrix(QV_MATRIX* dst, const QV_MATRIX* src);
QV_VECTOR* GetMatrixPos(QV_VECTOR* v, const QV_MATRIX* m);
QV_VECTOR* GetMatrixRow0(QV_VECTOR* v, const QV_MATRIX* m);
QV_VECTOR* GetMatrixRow1(QV_VECTOR* v, const QV_MATRIX* m);
QV_VECTOR* GetMatrixRow2(QV_VECTOR* v, const QV_MATRIX* m);
QV_MATRIX* SetMatrixPos(const QV_VECTOR* v, QV_MATRIX* m);
QV_MATRIX* SetMatrixRow0(const QV_VECTOR* v, QV_MATRIX* m);
QV_MATRIX* SetMatrixRow1(const QV_VECTOR* v, QV_MATRIX* m);
QV_MATRIX* SetMatrixRow2(const QV_VECTOR* v, QV_MATRIX* m);
