/*
 * Turns a sliding wheel's path into a fading strip on the ground. LayTyreMarks ages a car's live
 * marks, then lays a new one for each wheel that passes the contact and surface tests and slides
 * hard enough. DrawTyreMarks works on a copy of the rings, so SnapshotTyreMarks has to run before
 * new marks show. It joins marks only when their stamps are consecutive, so ganEmissionTick must
 * advance by one between calls of LayTyreMarks for a skid to stay unbroken. ResetWheelEmitters
 * empties the rings and picks the dusty mud colour, which must be set before such marks are laid.
 */
#include "game/fx/tyremarks.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/tri.h"
#include "game/car/gamebits.h"
#include "game/car/surfaces.h"
#include "game/flow/stagecond.h"
#include "game/fx/effectparams.h"
#include "game/fx/particles.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int kLeastContactRun = 10;
constexpr int kLeastWheelsDown = 2;
// Speeds and lengths here are 16.16 fixed point, so 0.6 is 0.6 * 65536 = 39322.
constexpr std::int32_t kSlideStart = 39322;      // 0.6
constexpr int kLeastIntensity = 80;
constexpr std::int32_t kHalfWidth = 7864;        // 0.12
constexpr std::int32_t kHalfWidthSmallCar = 3932;
constexpr std::int32_t kHeightStep = EffectsFixed(EP_ABIT);
constexpr int kDecayLife = EffectsValue(EP_TRACK_DECAY_LIFE);
constexpr int kDecayRate = EffectsValue(EP_TRACK_DECAY_RATE);
constexpr int kLeastDrawnAlpha = 4;
constexpr int kTrackLightScale = 200;
constexpr int kAustralia = 3;
constexpr int kSchoolCountry = 7;

// Only the first count entries of surfaces are real. The rest are zero, which is itself a valid
// surface index, so a loop must stop at count.
struct MARK_SURFACES {
    std::uint8_t colour[3];
    std::uint8_t surfaces[10];
    int count;
};

constexpr MARK_SURFACES kMarkSurfaces[] = {
    {{2, 2, 2}, {DRY_TARMAC, DUSTY_TARMAC}, 2},
    {{5, 0, 0}, {WET_TARMAC}, 1},
    {{14, 12, 6}, {WET_GRASS1, WET_GRASS2, WET_YELLOW_GRASS, THICK_WET_GRASS}, 4},
    {{36, 9, 0},
     {DRY_MUD1, DRY_MUD2, DRY_MUD1_AND_LOOSE_GRAVEL, DRY_MUD1_THEN_YELLOW_GRASS, DRY_MUD1_THEN_DRY_GRASS1},
     5},
    {{20, 13, 0},
     {WET_MUD1, WET_MUD2, DAMP_MUD, WET_MUD1_WITH_SNOW_PATCHES, WET_MUD2_WITH_SNOW_PATCHES, WET_MUD1_AND_WET_GRAVEL,
      WET_MUD1_AND_WET_GRASS1, WET_MUD1_AND_WET_YELLOW_GRASS},
     8},
    {{0, 0, 0}, {DRY_DUSTY_MUD}, 1},
};

// Surfaces in no group keep the zeroed entry, whose boAllowed of 0 means that no marks are laid
// there.
constexpr std::array<TYRE_MARK_SURFACE, kSurfaceCount> BuildMarkSurfaces()
{
    std::array<TYRE_MARK_SURFACE, kSurfaceCount> table{};
    for (const MARK_SURFACES& group : kMarkSurfaces) {
        for (int i = 0; i < group.count; ++i)
            table[group.surfaces[i]] = {1, {group.colour[0], group.colour[1], group.colour[2], 0}};
    }
    return table;
}

constexpr std::array<TYRE_MARK_SURFACE, kSurfaceCount> kMarkSurfaceTable = BuildMarkSurfaces();

// Dusty mud takes the colour of the country's dust.
constexpr std::uint8_t kRedDustyMud[3] = {140, 74, 8};
constexpr std::uint8_t kPaleDustyMud[3] = {170, 155, 108};
std::uint8_t gauDustyMudColour[3] = {};

// Written only by SnapshotTyreMarks and read only by DrawTyreMarks, so laying a mark cannot change
// a ring halfway through drawing.
TYRE_MARK_RING gaDrawnMarks[kMaxCars][kCarWheels] = {};

// How far a speed in either direction exceeds the sliding threshold; zero or less means the tyre
// grips.
std::int32_t Slide(std::int32_t speed)
{
    return std::abs(speed) - kSlideStart;
}

// 0 when no mark is laid, else how dark the mark is.
int MarkIntensity(int car, int wheel)
{
    const CAR_MECHANICS& mechanics = gaCarMechanics[car];
    std::int32_t across = Slide(mechanics.anSideSpeed[wheel]);
    const std::int32_t along = Slide(mechanics.anSpinDiff[wheel]);
    if (across <= 0 && along <= 0)
        return 0;
    // Sideways slip counts half as much as wheel spin, and the threshold comes off before the
    // halving. Spin of 1.6 is 1.0 over and gives 255, while side speed needs 2.6 for the same. To
    // pass kLeastIntensity, spin must reach about 0.92 or side speed about 1.24.
    across /= 2;
    // The product is taken in 64 bits because an excess above about 128 units times 255 would
    // overflow 32.
    const std::int64_t intensity = static_cast<std::int64_t>(std::max(across, along)) * 255 >> 16;
    return static_cast<int>(std::min<std::int64_t>(intensity, 255));
}

// Both the surface under the wheel now and the last recorded one must take marks, as LayMark
// colours the mark by the last one. The contact run has to exceed ten, so a wheel that has just
// landed leaves nothing at first.
bool MarksAllowed(int car, int wheel)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const EFFECT_CAR& pool = gaEffectCar[car];
    const WHEEL_STATE& state = pool.aWheel[wheel];
    return dynamics.aboWheelOnGround[wheel] && state.nContactRun > kLeastContactRun &&
           pool.nWheelsOnGround >= kLeastWheelsDown && gaCarMechanics[car].boUpright &&
           dynamics.auCornerClear[wheel] == 0 && TyreMarkSurface(gaCarMechanics[car].anSurface[wheel]).boAllowed &&
           TyreMarkSurface(state.nLastSurface).boAllowed;
}

void LayMark(int car, int wheel, int intensity)
{
    TYRE_MARK_RING& ring = gaTyreMarks[car][wheel];
    const WHEEL_STATE& state = gaEffectCar[car].aWheel[wheel];
    // Advancing before writing means that the first mark after a reset goes into slot 1, and that
    // a full ring overwrites its oldest mark.
    ring.nNewest = (ring.nNewest + 1) % kTyreMarks;
    TYRE_MARK& mark = ring.aMark[ring.nNewest];
    const QV_VECTOR track{state.vLastBody.x - state.vBody.x, state.vLastBody.y - state.vBody.y,
                          state.vLastBody.z - state.vBody.z};
    // Square to the wheel's track in the ground: across the track and the car's up axis.
    const QV_VECTOR& up = gaCarDynamics[car].avRow[1];
    QV_VECTOR normal;
    QvVecCross(&normal, &track, &up);
    QV_VECTOR across;
    QvVecNormalise(&across, &normal);
    QvVecScale(&across, &across, IsBonusBit(37, 2) ? kHalfWidthSmallCar : kHalfWidth);
    // Each wheel gets its own height offset, 4 steps for wheel 0, 5 for wheel 1 and so on, so
    // strips of different wheels that cross do not lie in the same plane.
    const std::int32_t lower = kHeightStep * (wheel + 4);
    mark.vLeft = {state.vBody.x + across.x, state.vBody.y + across.y - lower, state.vBody.z + across.z};
    mark.vRight = {state.vBody.x - across.x, state.vBody.y - across.y - lower, state.vBody.z - across.z};
    mark.nAge = 0;
    mark.uIntensity = static_cast<std::uint8_t>(intensity);
    mark.boLive = 1;
    // DrawTyreMarks compares this stamp with the neighbouring mark's to tell one continuous skid
    // from two separate ones.
    mark.nStamp = ganEmissionTick[car];
    const TYRE_MARK_SURFACE surface = TyreMarkSurface(state.nLastSurface);
    // The tint's lowest byte scales colour channel 0, the next byte channel 1 and the third
    // channel 2; 255 leaves a channel unchanged.
    const std::uint32_t tint = guEffectTint;
    for (int c = 0; c < 3; ++c)
        mark.auColour[c] = static_cast<std::uint8_t>(surface.auColour[c] * ((tint >> (8 * c)) & 0xFF) / 255);
    mark.auColour[3] = surface.auColour[3];
    // The slot after the newest holds the oldest mark, the next to be overwritten. With no
    // intensity it is drawn clear, so the tail of a full strip fades out instead of ending
    // abruptly.
    ring.aMark[(ring.nNewest + 1) % kTyreMarks].uIntensity = 0;
}

void MarkColour(const TYRE_MARK& mark, std::uint8_t* colour)
{
    // A light value of 200 leaves the colour as it is and brighter light raises it. The largest
    // channel in the tables is 170, which at light 255 becomes 216, so the result fits a byte.
    const BYTE* light = gaTrackLightColours[0];
    for (int c = 0; c < 3; ++c)
        colour[c] = static_cast<std::uint8_t>(mark.auColour[c] * light[c] / kTrackLightScale);
    colour[3] = static_cast<std::uint8_t>(TyreMarkAlpha(mark));
}

}  // namespace

TYRE_MARK_RING gaTyreMarks[kMaxCars][kCarWheels] = {};

TYRE_MARK_SURFACE TyreMarkSurface(int surface)
{
    // Out-of-range ids get a zeroed entry, so MarksAllowed refuses them without a check of its
    // own.
    if (surface < 0 || surface >= kSurfaceCount)
        return {};
    TYRE_MARK_SURFACE entry = kMarkSurfaceTable[surface];
    if (surface == DRY_DUSTY_MUD) {
        for (int c = 0; c < 3; ++c)
            entry.auColour[c] = gauDustyMudColour[c];
    }
    return entry;
}

int TyreMarkAlpha(const TYRE_MARK& mark)
{
    int alpha = mark.uIntensity;
    // The loss grows with each tick past kDecayLife and is proportional to the starting intensity,
    // so faint and dark marks vanish at about the same age. The clamp holds older marks at zero.
    if (mark.nAge > kDecayLife)
        alpha -= mark.uIntensity * (mark.nAge - kDecayLife) * kDecayRate / kDecayLife;
    return std::clamp(alpha, 0, 255);
}

void ResetWheelEmitters()
{
    for (auto& wheels : gaTyreMarks) {
        for (TYRE_MARK_RING& ring : wheels) {
            for (TYRE_MARK& mark : ring.aMark) {
                mark.boLive = 0;
                mark.nAge = 0;
            }
            ring.nNewest = 0;
        }
    }
    // The school has a country number of its own, so it takes the pale colour whatever rally stage
    // is set.
    const int country = gboInRallySchool ? kSchoolCountry : RallyOf(gpGame_Data->uRallyStage);
    const std::uint8_t* colour = country == kAustralia ? kRedDustyMud : kPaleDustyMud;
    for (int c = 0; c < 3; ++c)
        gauDustyMudColour[c] = colour[c];
}

void LayTyreMarks(int car)
{
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        // Ageing comes before the tests, so old marks go on fading while the car grips or is in
        // the air.
        for (TYRE_MARK& mark : gaTyreMarks[car][wheel].aMark) {
            if (mark.boLive)
                ++mark.nAge;
        }
        if (!MarksAllowed(car, wheel))
            continue;
        const int intensity = MarkIntensity(car, wheel);
        if (intensity > kLeastIntensity)
            LayMark(car, wheel, intensity);
    }
}

void SnapshotTyreMarks(int car)
{
    if (car < 0 || car >= kMaxCars)
        return;
    for (int wheel = 0; wheel < kCarWheels; ++wheel)
        gaDrawnMarks[car][wheel] = gaTyreMarks[car][wheel];
}

void DrawTyreMarks(int car)
{
    if (car < 0 || car >= kMaxCars)
        return;
    for (const TYRE_MARK_RING& ring : gaDrawnMarks[car]) {
        // The loop stops one short of the ring size, because the last step would pair the oldest
        // mark with the newest.
        for (int k = 0; k < kTyreMarks - 1; ++k) {
            const int d = (ring.nNewest - k + kTyreMarks) % kTyreMarks;
            const int e = (d - 1 + kTyreMarks) % kTyreMarks;
            const TYRE_MARK& newer = ring.aMark[d];
            const TYRE_MARK& older = ring.aMark[e];
            // Stamps 41 and 42 are joined, while 41 and 45 leave a gap. A mark without a
            // consecutive neighbour is therefore not drawn at all.
            if (!newer.boLive || !older.boLive || older.nStamp + 1 != newer.nStamp)
                continue;
            // Only the newer end is tested; the older may be fully clear, which is how the tail of
            // a full ring tapers.
            if (TyreMarkAlpha(newer) <= kLeastDrawnAlpha)
                continue;
            std::uint8_t newColour[4];
            std::uint8_t oldColour[4];
            MarkColour(newer, newColour);
            MarkColour(older, oldColour);
            // The two triangles share the diagonal from the older left point to the newer right
            // one, and each corner carries its own mark's colour, so light and fading blend along
            // the strip.
            QvDrawTriangle(&older.vLeft, &newer.vRight, &newer.vLeft, oldColour, newColour, newColour);
            QvDrawTriangle(&older.vRight, &newer.vRight, &older.vLeft, oldColour, newColour, oldColour);
        }
    }
}
