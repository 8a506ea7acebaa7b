#include "game/flow/gamecam.h"

#include "common/standin.h"
#include "engine/3d/actor.h"

#include <cstdint>

namespace {

std::int32_t gaDisplayedKind[2] = {};
std::int32_t gaTarget[2] = {0, 1};

bool IsPlayer(int player)
{
    return player == 0 || player == 1;
}

std::uint64_t IntegerSquareRoot(std::uint64_t value)
{
    std::uint64_t root = 0;
    std::uint64_t bit = std::uint64_t{1} << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// Scales a 16.16 vector to length 1.0; a zero vector stays zero.
void Normalise(std::int32_t v[3])
{
    const std::uint64_t sum = static_cast<std::uint64_t>(static_cast<std::int64_t>(v[0]) * v[0]) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(v[1]) * v[1]) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(v[2]) * v[2]);
    const std::int64_t length = static_cast<std::int64_t>(IntegerSquareRoot(sum));
    if (length == 0)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<std::int32_t>((static_cast<std::int64_t>(v[i]) << 16) / length);
}

void Cross(std::int32_t out[3], const std::int32_t a[3], const std::int32_t b[3])
{
    const std::int32_t x = QvFixedMul(a[1], b[2]) - QvFixedMul(a[2], b[1]);
    const std::int32_t y = QvFixedMul(a[2], b[0]) - QvFixedMul(a[0], b[2]);
    const std::int32_t z = QvFixedMul(a[0], b[1]) - QvFixedMul(a[1], b[0]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

}  // namespace

QV_STAND_IN QV_ACTOR* gpCameraActor[2] = {};

std::int32_t BlendFixed(std::int32_t a, std::int32_t b, std::int32_t t)
{
    return a + static_cast<std::int32_t>((static_cast<std::int64_t>(b) - a) * t >> 16);
}

QV_STAND_IN void InitCameras()
{
    for (int p = 0; p < 2; ++p) {
        gaDisplayedKind[p] = 0;
        gaTarget[p] = p;
    }
}

QV_STAND_IN int SetCameraMode(int player, int kind, int blend, int trackCamera)
{
    if (!IsPlayer(player))
        return 0;
    if (kind == kCameraKindTrack && trackCamera < 0)
        kind = kCameraKindOffsetRandom;
    const int previous = gaDisplayedKind[player];
    gaDisplayedKind[player] = kind;
    return previous;
}

QV_STAND_IN void UpdateCamera(int player) {}

QV_STAND_IN void SnapCamera(int player) {}

QV_STAND_IN void SetCameraTarget(int director, int hold, int player, int target)
{
    if (IsPlayer(player))
        gaTarget[player] = target;
}

QV_STAND_IN void SetCameraForCarState(int player, int blend) {}

QV_STAND_IN void InterpolateCamera(int player, std::int32_t fraction) {}

QV_STAND_IN void CameraFieldOfView(int player) {}

QV_STAND_IN int GetCameraView(int player)
{
    return IsPlayer(player) ? gaTarget[player] : 0;
}

void InterpolateMatrix(QV_MATRIX* out, const QV_MATRIX* a, const QV_MATRIX* b, std::int32_t tX,
                                   std::int32_t tYZ, std::int32_t tPos, int mode)
{
    std::int32_t x[3], y[3], z[3], position[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = BlendFixed(a->m[0][i], b->m[0][i], tX);
        position[i] = BlendFixed(a->m[3][i], b->m[3][i], tPos);
    }
    if (mode == 0) {
        for (int i = 0; i < 3; ++i)
            y[i] = BlendFixed(a->m[1][i], b->m[1][i], tYZ);
        Normalise(y);
        Cross(z, x, y);
        Normalise(z);
    } else {
        for (int i = 0; i < 3; ++i)
            z[i] = BlendFixed(a->m[2][i], b->m[2][i], tYZ);
        Normalise(z);
        Cross(y, z, x);
        Normalise(y);
    }
    Cross(x, y, z);
    *out = QV_MATRIX{};
    for (int i = 0; i < 3; ++i) {
        out->m[0][i] = x[i];
        out->m[1][i] = y[i];
        out->m[2][i] = z[i];
        out->m[3][i] = position[i];
    }
    out->m[3][3] = QV_FIXED_ONE;
}
