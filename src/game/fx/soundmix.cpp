#include "game/fx/soundmix.h"

#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kFullPercent = 100;
constexpr std::int32_t kOne = QV_FIXED_ONE;
// Whole units squared: a point this far away or farther is not heard by its distance.
constexpr std::int64_t kDistanceCap = 400;
constexpr std::int32_t kFactorScale = 1000;
// At or below this factor the volume stays at a third.
constexpr std::int32_t kFarFactor = 333;
constexpr int kFarDivisor = 3;
// Vectors this long would overflow the normalisation's squares; they are shortened first.
constexpr std::int32_t kOverflowGuard = 100 * kOne;
constexpr std::int32_t kOverflowDivisor = 512;
constexpr std::int32_t kPanCurveGain = 750;
constexpr int kBalancePercent = 20;
constexpr int kDegreesPerPanUnit = 5760;  // 90 degrees a quarter turn, >> 16
constexpr int kMaxVolume = 32767;
constexpr int kBonusPitchOffset = 2000;
constexpr int kFarChaseKind = kCameraKindFarChase;
// Forward speed to miles an hour (16.16); road noises hear 1 to 100.
constexpr std::int32_t kMilesPerHour = 4395368;
constexpr std::int32_t kMaxRoadMph = 100;

// The options set them on the main thread; the tick reads them.
std::atomic<int> gnSpeechPercent{kFullPercent};
std::atomic<int> gnEffectsPercent{kFullPercent};
std::atomic<int> gnMusicPercent{kFullPercent};

bool IsSoundPlayer(int player)
{
    return player >= 0 && player < kSoundPlayers;
}

void SetScaled(int channel, int volume, int percent)
{
    QvSetQChannelVolume(channel, static_cast<int>(static_cast<std::int64_t>(volume) * percent / kFullPercent));
}

QV_VECTOR Position(const QV_MATRIX& m)
{
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

QV_VECTOR Difference(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The camera's heading as a direction in the ground plane.
QV_VECTOR CameraDirection(int player)
{
    std::int16_t heading = 0;
    CameraHeadingToTarget(&heading, player);
    return {QvSin(heading), 0, QvCos(heading)};
}

void GuardOverflow(QV_VECTOR& v)
{
    if (v.x < -kOverflowGuard || v.x > kOverflowGuard || v.z < -kOverflowGuard || v.z > kOverflowGuard) {
        v.x /= kOverflowDivisor;
        v.z /= kOverflowDivisor;
    }
}

std::int32_t DistanceFactor(const QV_VECTOR& listener, const QV_VECTOR& point)
{
    const QV_VECTOR d = Difference(listener, point);
    const std::int64_t x = d.x >> 16;
    const std::int64_t y = d.y >> 16;
    const std::int64_t z = d.z >> 16;
    const std::int64_t squared = std::min(x * x + y * y + z * z, kDistanceCap);
    return static_cast<std::int32_t>((kDistanceCap - squared) * kFactorScale / kDistanceCap);
}

// What the pan is taken from: the camera in the far chase view, else the car itself.
QV_VECTOR PanListener(int player)
{
    const CAMERA_VIEW& camera = gDisplayedCamera[player];
    return camera.nKind == kFarChaseKind ? Position(camera.mMatrix) : gaCarDynamics[player].vPosition;
}

// The pan of a direction from the pan listener; the direction is overwritten with the side
// vector it is measured against. Angles near an eighth of a turn are pushed outwards, so a sound
// slightly off centre pans hard to one side.
std::int16_t PanOf(QV_VECTOR& v, const QV_VECTOR& heading)
{
    GuardOverflow(v);
    QV_VECTOR n{};
    QvVecNormalise(&n, &v);
    v = {n.z, 0, -n.x};
    std::int32_t pan = -QvFixedArcSin(QvVecDot(&v, &heading));
    const std::int32_t cosine = gSinTable[(4 * pan + QV_QUARTER_TURN) & QV_ANGLE_MASK];
    const std::int32_t t = static_cast<std::int32_t>((static_cast<std::int64_t>(kOne - cosine) * kPanCurveGain) >> 16);
    pan = static_cast<std::int16_t>(pan + pan * t / kFactorScale);
    return static_cast<std::int16_t>(std::clamp(pan, -QV_QUARTER_TURN, QV_QUARTER_TURN));
}

int Degrees(std::int16_t pan)
{
    return (pan * kDegreesPerPanUnit) >> 16;
}

int ScaleByFactor(std::int32_t factor, int volume)
{
    return factor > kFarFactor ? static_cast<int>(static_cast<std::int64_t>(volume) * factor / kFactorScale)
                               : volume / kFarDivisor;
}

// The volume by a distance factor; outside the car's own views the facing then moves a share of
// it from the front (side -1) to the rear (side 1).
int BalancedVolume(int player, std::int32_t factor, int volume, int side)
{
    const int v = ScaleByFactor(factor, volume);
    if (IsCarCameraKind(player))
        return v;
    const std::int64_t share = static_cast<std::int64_t>(v) * kBalancePercent / kFullPercent;
    const auto balance = static_cast<int>((static_cast<std::int64_t>(gnFacingCosine) * (share << 16)) >> 32);
    return std::clamp(v + side * balance, 0, kMaxVolume);
}

}  // namespace

CAR_SOUND_LISTENER gaCarSoundListener[kSoundPlayers] = {};
std::int32_t gnFacingCosine = 0;

void SetSpeechVolume(int percent)
{
    gnSpeechPercent = percent;
}

void SetEffectsVolume(int percent)
{
    gnEffectsPercent = percent;
}

void SetMusicVolume(int percent)
{
    gnMusicPercent = percent;
}

void SetEffectsChannelVolume(int channel, int volume)
{
    SetScaled(channel, volume, gnEffectsPercent);
}

void SetSpeechChannelVolume(int channel, int volume)
{
    SetScaled(channel, volume, gnSpeechPercent);
}

void SetMusicChannelVolume(int channel, int volume)
{
    SetScaled(channel, volume, gnMusicPercent);
}

void UpdateCarSoundPositions(int player)
{
    if (!IsSoundPlayer(player))
        return;
    const CAR_DYNAMICS& car = gaCarDynamics[player];
    const QV_VECTOR heading = CameraDirection(player);
    QV_VECTOR forward = {car.avRow[0].x, 0, car.avRow[0].z};
    GuardOverflow(forward);
    QvVecNormalise(&forward, &forward);
    gnFacingCosine = QvVecDot(&forward, &heading);

    const QV_VECTOR listener = Position(gDisplayedCamera[player].mMatrix);
    QV_VECTOR along{};
    QvVecScale(&along, &car.avRow[0], car.vHalfBox.x);
    const QV_VECTOR front = {car.vPosition.x + along.x, car.vPosition.y + along.y, car.vPosition.z + along.z};
    const QV_VECTOR rear = Difference(car.vPosition, along);
    CAR_SOUND_LISTENER& out = gaCarSoundListener[player];
    out.nFrontFactor = DistanceFactor(listener, front);
    out.nMiddleFactor = DistanceFactor(listener, car.vPosition);
    out.nRearFactor = DistanceFactor(listener, rear);

    const QV_VECTOR panListener = PanListener(player);
    QV_VECTOR v = Difference(front, panListener);
    out.nFrontPan = PanOf(v, heading);
    v = Difference(rear, panListener);
    v.y = 0;
    out.nRearPan = PanOf(v, heading);
}

int GetFrontSoundAzimuth(int player)
{
    return IsSoundPlayer(player) && !IsCarCameraKind(player) ? Degrees(gaCarSoundListener[player].nFrontPan) : 0;
}

int GetRearSoundAzimuth(int player)
{
    return IsSoundPlayer(player) && !IsCarCameraKind(player) ? Degrees(gaCarSoundListener[player].nRearPan) : 0;
}

int ScaleVolumeByDistance(int player, int volume)
{
    return IsSoundPlayer(player) ? ScaleByFactor(gaCarSoundListener[player].nMiddleFactor, volume) : volume;
}

int ScaleFrontEngineVolume(int player, int volume)
{
    return IsSoundPlayer(player) ? BalancedVolume(player, gaCarSoundListener[player].nFrontFactor, volume, -1)
                                 : std::clamp(volume, 0, kMaxVolume);
}

int ScaleRearEngineVolume(int player, int volume)
{
    return IsSoundPlayer(player) ? BalancedVolume(player, gaCarSoundListener[player].nRearFactor, volume, 1)
                                 : std::clamp(volume, 0, kMaxVolume);
}

int ComputeSoundDirection(int player, QV_VECTOR* position)
{
    if (!IsSoundPlayer(player) || position == nullptr)
        return 0;
    const QV_VECTOR heading = CameraDirection(player);
    *position = Difference(*position, PanListener(player));
    return Degrees(PanOf(*position, heading));
}

std::uint16_t AdjustEnginePitch(int player, int frequency)
{
    return static_cast<std::uint16_t>(IsBonusBit(37, 2) ? frequency + kBonusPitchOffset : frequency);
}

int RoadSpeedMph(int player)
{
    if (!IsSoundPlayer(player))
        return 0;
    const std::int32_t mph = QvFixedMul(gaCarDynamics[player].nSpeed, kMilesPerHour);
    return mph < kOne ? 0 : std::min(mph, kMaxRoadMph * kOne) >> 16;
}
