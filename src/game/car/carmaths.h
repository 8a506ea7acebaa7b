// Small 16.16 vector steps the car code repeats: sums, differences and scaled sums of
// QV_VECTORs, and the carrying of a vector between the world and a car's frame.
#pragma once

#include "engine/3d/ff.h"
#include "engine/3d/matrixop.h"

#include <algorithm>
#include <cstdint>

inline std::int32_t Sign(std::int32_t v)
{
    return v < 0 ? -1 : 1;
}

// a moved toward b by at most nStep.
inline std::int32_t Approach(std::int32_t a, std::int32_t b, std::int32_t nStep)
{
    return a < b ? std::min(a + nStep, b) : std::max(a - nStep, b);
}

inline QV_VECTOR VecAdd(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return QV_VECTOR{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline QV_VECTOR VecSub(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return QV_VECTOR{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline QV_VECTOR VecNeg(const QV_VECTOR& a)
{
    return QV_VECTOR{-a.x, -a.y, -a.z};
}

// v x s, each component a QvFixedMul.
inline QV_VECTOR VecMul(const QV_VECTOR& v, std::int32_t s)
{
    return QV_VECTOR{QvFixedMul(v.x, s), QvFixedMul(v.y, s), QvFixedMul(v.z, s)};
}

// v less its part along the unit axis.
inline QV_VECTOR Flatten(const QV_VECTOR& v, const QV_VECTOR& axis)
{
    return VecSub(v, VecMul(axis, QvVecDot(&axis, &v)));
}

inline std::int32_t Dot(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return QvVecDot(&a, &b);
}

inline QV_VECTOR Cross(const QV_VECTOR& a, const QV_VECTOR& b)
{
    QV_VECTOR out;
    QvVecCross(&out, &a, &b);
    return out;
}

inline QV_VECTOR Normalise(const QV_VECTOR& v)
{
    QV_VECTOR out;
    QvVecNormalise(&out, &v);
    return out;
}

inline std::int32_t Length(const QV_VECTOR& v)
{
    return static_cast<std::int32_t>(QvVecLength(&v));
}

// x row0 + y row1 + z row2: a vector of a frame with those rows carried to the world.
inline QV_VECTOR FromFrame(const QV_VECTOR rows[3], const QV_VECTOR& v)
{
    return VecAdd(VecAdd(VecMul(rows[0], v.x), VecMul(rows[1], v.y)), VecMul(rows[2], v.z));
}

// (v . row0, v . row1, v . row2): a world vector brought into the frame.
inline QV_VECTOR IntoFrame(const QV_VECTOR rows[3], const QV_VECTOR& v)
{
    return QV_VECTOR{Dot(v, rows[0]), Dot(v, rows[1]), Dot(v, rows[2])};
}

// A world vector in the frame of a matrix's rows (the transpose applied), and such a vector
// carried back to the world.
inline QV_VECTOR IntoMatrixFrame(const QV_MATRIX& m, const QV_VECTOR& v)
{
    QV_VECTOR out;
    MatrixTransformPointT(&out, &v, &m);
    return out;
}

inline QV_VECTOR OutOfMatrixFrame(const QV_MATRIX& m, const QV_VECTOR& v)
{
    QV_VECTOR out;
    MatrixTransformPoint(&out, &v, &m);
    return out;
}

inline void WriteMatrixRows(QV_MATRIX* pMatrix, const QV_VECTOR rows[3], const QV_VECTOR& position)
{
    SetMatrixRow0(&rows[0], pMatrix);
    SetMatrixRow1(&rows[1], pMatrix);
    SetMatrixRow2(&rows[2], pMatrix);
    SetMatrixPos(&position, pMatrix);
}

inline void ReadMatrixRows(const QV_MATRIX* pMatrix, QV_VECTOR rows[3])
{
    GetMatrixRow0(&rows[0], pMatrix);
    GetMatrixRow1(&rows[1], pMatrix);
    GetMatrixRow2(&rows[2], pMatrix);
}
