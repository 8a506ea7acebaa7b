// The engine's matrix library: products, transforms, rotations, the general inverse, the
// rotation builders behind an actor's local matrix, and the few float routines for Direct3D.
// Every product is a QvFixedMul, so results are floored product by product.
#pragma once

#include "engine/3d/ff.h"
#include "host/d3d/d3dtypes.h"

#include <cstdint>

struct QV_ACTOR;

QV_MATRIX* MatrixIdentity(QV_MATRIX* dst);
QV_MATRIX* QvSetMatrixTranslation(QV_MATRIX* m, const QV_VECTOR* v);
// dst may be a or b.
QV_MATRIX* MatrixMultiply(QV_MATRIX* dst, const QV_MATRIX* a, const QV_MATRIX* b);
D3DMATRIX* MatrixMultiplyFloat(D3DMATRIX* dst, const D3DMATRIX* a, const D3DMATRIX* b);
// Each of the 16 values divided by 65536.0, row by row.
D3DMATRIX* QvMatrixToFloat(D3DMATRIX* dst, const QV_MATRIX* src);

QV_VECTOR* QvApplyMatrixToVector(QV_VECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m);
int MatrixTransformPoint(QV_VECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m);
int MatrixTransformPointT(QV_VECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m);
int MatrixTransformToFloat(D3DVECTOR* dst, const QV_VECTOR* v, const QV_MATRIX* m);
// The point is three 16-bit raw 16.16 values, such as an actor's angle record read as a vector.
int MatrixTransformXYToFloat(D3DVECTOR* dst, const QV_ANGLES* xyz, const QV_MATRIX* m);
int MatrixTransformXYZToFloat(D3DVECTOR* dst, std::int32_t x, std::int32_t y, std::int32_t z,
                              const QV_MATRIX* m);

// These three turn the opposite way to every other rotation of the engine.
QV_MATRIX* MatrixRotateX(QV_MATRIX* m, int angle);
QV_MATRIX* MatrixRotateY(QV_MATRIX* m, int angle);
QV_MATRIX* MatrixRotateZ(QV_MATRIX* m, int angle);
QV_MATRIX* MatrixRotationFromAngle(QV_MATRIX* dst, int angle);
void MatrixTransformAroundPivot(QV_VECTOR* out, QV_VECTOR* point, const QV_VECTOR* pivot,
                                const QV_MATRIX* m);
QV_MATRIX* QvAxisAngleMatrix(QV_MATRIX* dst, const QV_VECTOR* axis, int angle);
// A singular 3 x 3 part gives the identity.
QV_MATRIX* QvInvertMatrix(QV_MATRIX* dst, const QV_MATRIX* src);

void ActorMatrixFromAngles(QV_ACTOR* actor);
void ActorMatrixFromAngles2(QV_ACTOR* actor);
void ActorMatrixFromNegatedAngles(QV_ACTOR* actor);

// The 16.16 pixel offset of a point from the screen centre, y growing downward, through the
// projection m; it ignores the viewport's own scaling (and says so in a report on every call).
void QvApplyPerspectiveMatrixToVector(std::int32_t out[2], const QV_VECTOR* v, const QV_MATRIX* m);
// The 16.16 screen pixel of a world point seen by the camera actor; (-100.0, -100.0) for a point
// less than 1.0 in front of the camera.
void QvProjectPointToScreen(std::int32_t out[2], const QV_VECTOR* point, const QV_ACTOR* camera);

// A vector whose 16.16 length is 0 is left as it is.
D3DVECTOR* QvNormaliseVector(D3DVECTOR* v);
int QvAngleBetweenVectors(const QV_VECTOR* a, const QV_VECTOR* b);
void QvTriangleNormal(QV_VECTOR* out, const QV_VECTOR* p1, const QV_VECTOR* p2, const QV_VECTOR* p3);
