/*
 * Turns the state of a player's car into six effects on a force feedback device: fading knocks,
 * steering weight, a steering pull and a surface rumble, beside a fixed spring.
 * InitStageForceFeedback makes the effects silent, StartForceFeedback sets them going, and
 * UpdateForceFeedback then runs once per tick and viewport. Each update keeps the previous values,
 * works out new ones and sends only those that differ. ForceFeedbackJolt and ForceFeedbackImpact
 * do not touch the device; they raise levels in the car's record that the next update plays and
 * lets fade.
 */
#include "game/car/forcefeedback.h"

#include "common/gamedata.h"
#include "engine/sys/ffeed.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/cartypes.h"
#include "game/car/damage.h"
#include "game/car/gamebits.h"
#include "game/car/surfaces.h"
#include "game/flow/gameservices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

CAR_FORCE_FEEDBACK gaCarForceFeedback[8] = {};
// While this is 0 UpdateForceFeedback does nothing, though jolts and impacts are still noted in
// the records.
int gboForceFeedbackStarted = 0;

namespace {

constexpr DWORD kForever = 0xFFFFFFFF;
constexpr int kNoTrigger = -1;
constexpr int kSine = 1;
// The full scale of gains and levels in this code, also used as their ceiling.
constexpr LONG kFull = 10000;
constexpr std::int32_t kMinimumStrength = 6553;  // 0.1
constexpr std::int32_t kOne = QV_FIXED_ONE;
// Directions are in hundredths of a degree, so these are 90 and 270 degrees.
constexpr LONG kRight = 9000;
constexpr LONG kLeft = 27000;

// The values are effect numbers and follow the order in which InitStageForceFeedback creates the
// effects. Changing one order without the other would send values to the wrong effect.
enum Effect { kJoltEffect, kImpactEffect, kSpringEffect, kWeightEffect, kSteeringEffect, kRumbleEffect };

constexpr DWORD kJoltPeriod = 35974;
constexpr DWORD kRumblePeriod = 100000;
constexpr DWORD kShortestRumblePeriod = 1000;
constexpr LONG kSpringStiffness = 7000;
constexpr LONG kSteeringMagnitude = 5000;

struct SurfaceRow {
    int surface;
    SURFACE_FORCE_FEEDBACK values;
};

constexpr SurfaceRow kSurfaceRows[] = {
    {DRY_TARMAC, {2000, 0, 0, 4000}},
    {WET_TARMAC, {2000, 0, 0, 4000}},
    {DUSTY_TARMAC, {2000, 0, 0, 4000}},
    {QUARRY_ROAD_MERGE, {4500, 7000, 10000, 0}},
    {DRY_GREY_GRAVEL_ROAD, {2000, 2000, 10000, 5000}},
    {WET_GREY_GRAVEL_ROAD, {2000, 2000, 10000, 5000}},
    {DRY_DUSTY_GREY_GRAVEL_ROAD, {2000, 2000, 10000, 5000}},
    {GRAVEL_AND_SNOW_ROAD, {1000, 2000, 10000, 1000}},
    {QUARRY, {8000, 10000, 10000, 0}},
    {QUARRY_AND_GRASS, {5500, 7000, 10000, 2000}},
    {DRY_DUSTY_RED_GRAVEL, {2000, 2000, 10000, 5000}},
    {DUSTY_ROCKY_RED_GRAVEL, {3000, 2500, 10000, 6000}},
    {DRY_GRASS1_AND_BIG_GREY_GRAVEL, {3000, 4000, 10000, 6000}},
    {DRY_GRASS1, {4000, 3000, 10000, 7000}},
    {DRY_GRASS2, {4000, 3000, 10000, 7000}},
    {WET_GRASS1, {3000, 3000, 10000, 6000}},
    {WET_GRASS2, {3000, 3000, 10000, 6000}},
    {DRY_YELLOW_GRASS, {4000, 3000, 10000, 7000}},
    {WET_YELLOW_GRASS, {3000, 3000, 10000, 6000}},
    {THICK_DRY_GRASS, {4000, 3000, 10000, 7000}},
    {THICK_WET_GRASS, {3000, 3000, 10000, 6000}},
    {DRY_YELLOW_GRASS_AND_DRY_GRASS_1, {4000, 3000, 10000, 7000}},
    {SCRUB, {4000, 3000, 10000, 7000}},
    {DRY_MUD1, {1000, 1500, 10000, 4000}},
    {DRY_MUD2, {1000, 1500, 10000, 4000}},
    {WET_MUD1, {3000, 1500, 10000, 7000}},
    {WET_MUD2, {3000, 1500, 10000, 7000}},
    {DAMP_MUD, {3000, 1500, 10000, 4000}},
    {DRY_MUD1_AND_LOOSE_GRAVEL, {2000, 1750, 10000, 5000}},
    {DRY_MUD1_THEN_YELLOW_GRASS, {2500, 2000, 10000, 5000}},
    {DRY_MUD1_THEN_DRY_GRASS1, {2500, 2000, 10000, 5000}},
    {WET_MUD1_WITH_SNOW_PATCHES, {2000, 2000, 10000, 5000}},
    {WET_MUD2_WITH_SNOW_PATCHES, {2000, 2000, 10000, 5000}},
    {DRY_MUDBANK, {4000, 3500, 10000, 0}},
    {WET_MUDBANK, {6000, 3500, 10000, 0}},
    {MUD_DITCH, {8000, 10000, 10000, 0}},
    {PLOUGHED_MUD, {8000, 4000, 3000, 0}},
    {DRY_DUSTY_MUD, {1000, 1500, 10000, 3000}},
    {GRASS_DITCH, {8000, 10000, 10000, 0}},
    {INDONESIA_WET_MUD, {4000, 1500, 10000, 6000}},
    {WET_MUD1_AND_WET_GRAVEL, {3000, 1750, 10000, 6000}},
    {WET_MUD1_AND_WET_GRASS1, {3500, 2000, 10000, 6000}},
    {WET_MUD1_AND_WET_YELLOW_GRASS, {3500, 2000, 10000, 6000}},
    {LIGHT_SNOW_ON_ROAD, {-500, 0, 0, 0}},
    {LIGHT_SNOW_ON_ICE, {-1000, 0, 0, 0}},
    {MEDIUM_SNOW_ON_ICE, {-1000, 0, 0, 0}},
    {LIGHT_SNOW_ON_GRASS, {-1000, 3000, 10000, 0}},
    {MEDIUM_SNOW_ON_GRASS, {-500, 3000, 10000, 0}},
    {LIGHT_SNOW_ON_WET_MUD1, {1000, 1500, 10000, 2000}},
    {MEDIUM_SNOW_ON_WET_MUD1, {1500, 1500, 10000, 2000}},
    {PACKED_DEEP_SNOW, {-1000, 0, 0, 0}},
    {POWDER_TERRAIN_SNOW_DEEP, {8000, 5000, 10000, 0}},
    {ICE, {-1000, 0, 0, 0}},
    {MUD_PATCHES_ON_SNOW, {-1000, 1500, 10000, 0}},
    {SLUSH, {3000, 1500, 10000, 6000}},
    {SNOW_BANK_FRONT, {8000, 5000, 10000, 0}},
    {SNOW_BANK_REAR, {8000, 5000, 10000, 0}},
    {TRACK_SAND, {2000, 1500, 10000, 5000}},
    {BEACH_SAND, {6000, 3000, 10000, 0}},
    {DRY_BEACH_GRASS, {6000, 3000, 10000, 0}},
    {SHALLOW_WATER, {9000, 8000, 10000, 0}},
    {DEEP_WATER, {9000, 8000, 10000, 0}},
    {SEA, {10000, 0, 0, 0}},
    {STREAM, {9000, 8000, 10000, 0}},
    {COBBLE_STONES, {3000, 3000, 4000, 3000}},
    {DRY_ROCK, {6000, 5000, 10000, 0}},
    {WET_ROCK, {1000, 5000, 10000, 0}},
    {ROCK_BANK, {6000, 5000, 10000, 0}},
    {STONE_BRIDGE, {1000, 0, 0, 0}},
    {WOODEN_BRIDGE, {1000, 3000, 4000, 0}},
    {ARMCO, {1000, 0, 0, 0}},
    {ROCK_FACE, {6000, 5000, 10000, 0}},
    {CATTLE_GRID, {2000, 8000, 10000, 0}},
    {MULCH, {5000, 4500, 10000, 0}},
    {BRACKEN, {5000, 4500, 10000, 0}},
    {DRY_LEAVES_ON_DRY_GRASS_1, {4000, 3000, 10000, 6000}},
};

// Spreads the rows into a table indexed by surface. A surface without a row keeps zeros and so
// adds neither weight nor rumble; of two rows for one surface the later would win. As the table is
// built at compile time, a surface number outside it stops the build.
constexpr std::array<SURFACE_FORCE_FEEDBACK, kSurfaceCount> BuildSurfaceTable()
{
    std::array<SURFACE_FORCE_FEEDBACK, kSurfaceCount> table{};
    for (const SurfaceRow& row : kSurfaceRows)
        table[row.surface] = row.values;
    return table;
}

constexpr std::array<SURFACE_FORCE_FEEDBACK, kSurfaceCount> SURFACE_FORCE_FEEDBACK_TABLE = BuildSurfaceTable();

float Real(std::int32_t fixed)
{
    return static_cast<float>(fixed) / 65536.0f;
}

// Ticks per second, which lets fades last equally long at both rates.
float TickRate()
{
    return gboFiftyHertz ? 50.0f : 25.0f;
}

// The device level of a strength: 10000 at full.
std::int32_t LevelOf(std::int32_t strength)
{
    return static_cast<std::int32_t>(10000.0f * Real(strength));
}

// The fall per tick that brings a full level of that strength and factor down in about a
// fifth of a second over the factor.
std::int32_t DecayOf(std::int32_t strength, std::int32_t factor)
{
    // At 25 ticks a full strength with factor 1 falls by 2000 a tick and is gone after five; half
    // strength starts at 5000, falls by 1000 and takes the same five. A factor of 2 halves the
    // time.
    const auto decay = static_cast<std::int32_t>((10000.0f / (0.2f * TickRate())) * (Real(strength) * Real(factor)));
    // At least 1, or a weak knock with a small factor would never die away.
    return std::max(decay, 1);
}

// Taking turns, the car of the one screen is driven by the player whose turn it is.
bool PlayerWantsForceFeedback(int viewport)
{
    // Without game data nobody wants it.
    return gpGame_Data != nullptr &&
           (gpGame_Data->aPlayers[DriverOfSlot(viewport)].Controls.uOptionFlags &
            PLAYER_CONTROLS_FORCE_FEEDBACK) != 0;
}

// Keeps the wheel's surface number inside the table whatever the mechanics hold.
int Surface(const CAR_MECHANICS& mech, int wheel)
{
    return std::clamp<int>(mech.anSurface[wheel], 0, kSurfaceCount - 1);
}

// The direction of a world vector as the driver feels it: 0 ahead, growing clockwise seen from
// above, turned half round so that the push is away from the blow.
float PushDegrees(const CAR_DYNAMICS& car, const QV_VECTOR& vector)
{
    QV_VECTOR v;
    MatrixTransformPointT(&v, &vector, &car.mCar);
    const std::int32_t x = v.x;
    // The sign change makes the angle grow clockwise; x is the forward part.
    const std::int32_t z = -v.z;
    float angle;
    if (x != 0) {
        // The arc tangent counts 4096 steps to the turn. It is taken from absolute values, giving
        // 0 to 90 degrees, and the signs then choose the quadrant.
        const float a = static_cast<float>(QvFixedArcTan(std::abs(z), std::abs(x))) * 360.0f / 4096.0f;
        if (x > 0)
            angle = z < 0 ? 360.0f - a : a;
        else
            angle = z >= 0 ? 180.0f - a : 180.0f + a;
    } else {
        // Straight to one side. A zero vector also ends here and gives 90, so its push is 270.
        angle = z >= 0 ? 90.0f : 270.0f;
    }
    // A blow from dead ahead has angle 0 and gives a push of 180. The result stays from 0 up to
    // but not including 360.
    angle += 180.0f;
    if (angle >= 360.0f)
        angle -= 360.0f;
    return angle;
}

// The low-speed stiffness: full at a standstill, none from 0.2 up.
std::int32_t LowSpeedWeight(std::int32_t speed)
{
    // 2621 is 0.04 and 13107 is 0.2. In between the weight falls in a straight line: a speed of
    // 0.12 is halfway and gives 5000.
    if (speed <= 2621)
        return 10000;
    if (speed >= 13107)
        return 0;
    return static_cast<std::int32_t>(10000.0f * (1.0f - std::min((Real(speed) - 0.04f) / 0.16f, 1.0f)));
}

// Works out how heavy the steering feels from the two front wheels, plus an amount for damaged
// front wheels. A car that is not upright gets the damage part alone.
void UpdateSteeringWeight(CAR_FORCE_FEEDBACK& feedback, const CAR_DYNAMICS& car, const CAR_MECHANICS& mech,
                          const DAMAGE& damage)
{
    const bool frontDown = car.aboWheelOnGround[0] || car.aboWheelOnGround[1];
    const std::int32_t low = frontDown ? LowSpeedWeight(car.nSpeed) : 0;
    std::int32_t sum = 0;
    if (mech.boUpright) {
        const float across = std::fabs(Real(Dot(car.vVelocity, car.avRow[2])));
        // Sideways speed up to 0.7 counts as no slide and from 1.0 as a full one.
        const float slide = std::clamp((across - 0.7f) / 0.3f, 0.0f, 1.0f);
        for (int w = 0; w < 2; ++w) {
            if (!car.aboWheelOnGround[w])
                continue;
            const SURFACE_FORCE_FEEDBACK& surface = SurfaceForceFeedback(Surface(mech, w));
            // From 0 down to -1000, reached when the static loss is -0.1 or lower; a loss of -0.05
            // gives -500.
            const auto grip = static_cast<std::int32_t>(-1000.0f *
                                                        std::clamp(-10.0f * Real(mech.anStaticLoss[w]), 0.0f, 1.0f));
            // With a base of 4000, a slide term of 7000, grip -500 and half a slide this is 3500 -
            // 3250 = 250. In a full slide grip cancels out and base minus slide term is left.
            const std::int32_t term =
                (surface.nWeightBase + grip) - static_cast<std::int32_t>(slide * static_cast<float>(surface.nSlideTerm + grip));
            sum += term + low;
        }
    }
    // Always halved, so with one front wheel in the air the steering carries only that wheel's
    // half. There is a ceiling but no floor: a negative weight is passed on as it is.
    std::int32_t weight = std::min(sum / 2, 10000);
    // The mean damage of the two front wheels adds up to 4000: one wheel at 1.0 and the other
    // whole gives 2000.
    const float front = (Real(damage.DamageLevel[WHEEL_0]) + Real(damage.DamageLevel[WHEEL_1])) / 2.0f;
    if (front > 0.0f)
        weight = std::min(weight + static_cast<std::int32_t>(4000.0f * front), 10000);
    feedback.nSteeringWeight = weight;
}

// Averages the surface roughness under the wheels, adds damaged suspension and scales gain and
// period by the speed over the ground.
void UpdateSurfaceRumble(CAR_FORCE_FEEDBACK& feedback, const CAR_DYNAMICS& car, const CAR_MECHANICS& mech,
                         const DAMAGE& damage)
{
    std::uint32_t total = 0;
    std::int32_t period = 0;
    if (mech.boUpright) {
        for (int w = 0; w < kCarWheels; ++w) {
            if (!car.aboWheelOnGround[w])
                continue;
            const SURFACE_FORCE_FEEDBACK& surface = SurfaceForceFeedback(Surface(mech, w));
            // A wheel in a soft object counts as a full rumble on top of its surface.
            total += static_cast<std::uint32_t>(surface.nRumble) + (car.aboInSoftObject[w] ? 10000u : 0u);
            // The largest value decides instead of a mean, so one wheel on a rough surface sets
            // the pace.
            period = std::max(period, surface.nRumblePeriod);
        }
    }
    // Divided by four even when fewer wheels touch, so each wheel in the air takes its share away.
    std::int32_t rumble = static_cast<std::int32_t>(std::min(total / 4, 10000u));
    // Suspension damage adds at most 2000, and it does so with all wheels off the ground too.
    const std::int32_t suspension = damage.DamageLevel[SUSPENSION];
    if (suspension != 0)
        rumble = std::min(rumble + std::min(static_cast<std::int32_t>(2000.0f * Real(suspension)), 2000), 10000);
    if (rumble != 0) {
        const QV_VECTOR sliding = Flatten(car.vVelocity, car.vGroundNormal);
        // Full effect from a speed of 1.3. At a standstill k is 0, so the rumble vanishes however
        // rough the surface or damaged the car.
        const float k = std::min(Real(Length(sliding)) / 1.3f, 1.0f);
        rumble = static_cast<std::int32_t>(static_cast<float>(rumble) * k);
        // A larger table value means a faster shake: 4000 at full speed gives 100000 - 40000 =
        // 60000, and 10000 gives 0, which the minimum below lifts to 1000.
        period = 100000 - static_cast<std::int32_t>(static_cast<float>(period) * k) * 10;
    }
    feedback.nGain5 = rumble;
    feedback.nPeriod5 = std::max(period, static_cast<std::int32_t>(kShortestRumblePeriod));
}

// The level is handed over before it is lowered, so a new knock plays for one tick at its full
// height. A level of 10000 with a decay of 2000 plays as 10000, 8000, 6000, 4000, 2000 and then 0.
void DecayForceFeedbackJolts(CAR_FORCE_FEEDBACK& feedback)
{
    feedback.nGain0 = feedback.nJoltLevel;
    feedback.nGain1 = feedback.nImpactLevel;
    feedback.nDirection1 = feedback.nImpactDirection;
    feedback.nJoltLevel = std::max(feedback.nJoltLevel - feedback.nJoltDecay, 0);
    feedback.nImpactLevel = std::max(feedback.nImpactLevel - feedback.nImpactDecay, 0);
}

// Adds the pull of uneven ground under the front wheels to that of bent steering, as a signed
// force that is split into gain and direction at the end.
void UpdateSteeringForce(CAR_FORCE_FEEDBACK& feedback, const CAR_DYNAMICS& car, const CAR_MECHANICS& mech,
                         const DAMAGE& damage)
{
    float sum = 0.0f;
    if (mech.boUpright) {
        for (int w = 0; w < 2; ++w) {
            if (!car.aboWheelOnGround[w])
                continue;
            const QV_VECTOR& wheelNormal = car.avCornerNormal[w];
            const float c = Real(Dot(car.vGroundNormal, wheelNormal));
            // 90 degrees minus the arc sine is the angle between the two normals. The limits keep
            // rounding from pushing the cosine outside the range that the arc sine accepts.
            float angle = c >= 1.0f ? 0.0f : 90.0f - std::asin(std::max(c, -1.0f)) * 180.0f / 3.14159265f;
            // The side of the car towards which the wheel's ground leans decides the sign, so
            // equal slopes on opposite sides cancel.
            if (Dot(wheelNormal, car.avRow[2]) > 0)
                angle = -angle;
            // Rough ground pulls harder: a rumble of 3000 gives about 0.87, and the limit of 1.5
            // is reached near 5174. A surface with no rumble gives no pull at all.
            const float gain =
                std::min(static_cast<float>(SurfaceForceFeedback(Surface(mech, w)).nRumble) * 19.0f / 65536.0f, 1.5f);
            sum += angle * gain;
        }
    }
    float force = 0.0f;
    if (sum != 0.0f) {
        // A weighted sum of 20 degrees is already full force; 10 degrees give 5000.
        const float x = sum / 20.0f;
        force = std::fabs(x) >= 1.0f ? std::copysign(10000.0f, x) : 10000.0f * x;
        const float speed = Real(car.nSpeed);
        // Fades the pull in with speed, none up to 0.04 and all of it from 0.5, so a parked car on
        // a slope does not drag at the wheel.
        const float factor = speed >= 0.5f ? 1.0f : speed <= 0.04f ? 0.0f : std::min((speed - 0.04f) / 0.46f, 1.0f);
        force *= factor;
    }
    // Added after the speed factor, so bent steering pulls at a standstill too. The offset counts
    // 4096 steps to the turn: 68 steps are the 5.98 degrees that give full force, and 34 give
    // 5000.
    if (damage.SteerOffset != 0) {
        const float degrees = static_cast<float>(damage.SteerOffset) * 360.0f / 4096.0f;
        force += 10000.0f * std::clamp(degrees / (391680.0f / 65536.0f), -1.0f, 1.0f);
    }
    force = std::clamp(force, -10000.0f, 10000.0f);
    // The device takes a gain without sign, so the sign becomes the direction. No force is stored
    // as right with gain 0.
    if (force > 0.0f) {
        feedback.nDirection4 = kLeft;
    } else {
        feedback.nDirection4 = kRight;
        force = -force;
    }
    feedback.nGain4 = static_cast<std::int32_t>(force);
}

// Has to run before new values are worked out. Run afterwards, it would make old and new equal and
// nothing would be sent.
void SaveForceFeedbackState(CAR_FORCE_FEEDBACK& feedback)
{
    feedback.nGain0Applied = feedback.nGain0;
    feedback.nGain1Applied = feedback.nGain1;
    feedback.nGain4Applied = feedback.nGain4;
    feedback.nGain5Applied = feedback.nGain5;
    feedback.nDirection1Applied = feedback.nDirection1;
    feedback.nDirection4Applied = feedback.nDirection4;
    feedback.nPeriod5Applied = feedback.nPeriod5;
    feedback.nSteeringWeightApplied = feedback.nSteeringWeight;
}

// A gain and a direction, each sent only when it changed, together when both did.
void ApplyGainAndDirection(int effect, std::int32_t gain, std::int32_t gainApplied, std::int32_t direction,
                           std::int32_t directionApplied)
{
    const bool gainChanged = gain != gainApplied;
    const bool directionChanged = direction != directionApplied;
    if (gainChanged && directionChanged)
        QvSetEffectGainAndDirection(effect, static_cast<DWORD>(gain), direction);
    else if (gainChanged)
        QvSetEffectGain(effect, static_cast<DWORD>(gain));
    else if (directionChanged)
        QvSetEffectDirection(effect, direction);
}

// The spring is absent because it keeps the stiffness it was made with. Gain and period of the
// rumble go in one call when both changed.
void ApplyForceFeedbackChanges(const CAR_FORCE_FEEDBACK& feedback)
{
    const bool gainChanged = feedback.nGain5 != feedback.nGain5Applied;
    const bool periodChanged = feedback.nPeriod5 != feedback.nPeriod5Applied;
    if (gainChanged && periodChanged)
        QvSetEffectTiming(kRumbleEffect, static_cast<DWORD>(feedback.nGain5), static_cast<DWORD>(feedback.nPeriod5));
    else if (gainChanged)
        QvSetEffectGain(kRumbleEffect, static_cast<DWORD>(feedback.nGain5));
    else if (periodChanged)
        QvSetEffectSamplePeriod(kRumbleEffect, static_cast<DWORD>(feedback.nPeriod5));
    if (feedback.nGain0 != feedback.nGain0Applied)
        QvSetEffectGain(kJoltEffect, static_cast<DWORD>(feedback.nGain0));
    ApplyGainAndDirection(kImpactEffect, feedback.nGain1, feedback.nGain1Applied, feedback.nDirection1,
                          feedback.nDirection1Applied);
    ApplyGainAndDirection(kSteeringEffect, feedback.nGain4, feedback.nGain4Applied, feedback.nDirection4,
                          feedback.nDirection4Applied);
    if (feedback.nSteeringWeight != feedback.nSteeringWeightApplied)
        QvSetEffectTypeParams(kWeightEffect, feedback.nSteeringWeight);
}

// Gives null for a slot outside the car range, which the public functions take as nothing to do.
CAR_FORCE_FEEDBACK* RecordOf(int slot)
{
    return slot >= 0 && slot < kMaxCars ? &gaCarForceFeedback[slot] : nullptr;
}

}  // namespace

const SURFACE_FORCE_FEEDBACK& SurfaceForceFeedback(int surface)
{
    // An unknown number gets the nearest end of the table. The reference is to a constant table
    // and stays valid.
    return SURFACE_FORCE_FEEDBACK_TABLE[std::clamp(surface, 0, kSurfaceCount - 1)];
}

void InitStageForceFeedback()
{
    // The effects are made afresh, silent and slack: the records start from them, or the first
    // tick would leave out what it finds unchanged since the last stage and play that stage's
    // knocks.
    for (CAR_FORCE_FEEDBACK& feedback : gaCarForceFeedback) {
        // Whether the device has one axis must outlast the wipe of the record.
        const std::int32_t oneAxis = feedback.boOneAxis;
        feedback = {};
        feedback.boOneAxis = oneAxis;
    }
    for (int v = 0; v < gnNumViewports && v < kMaxCars; ++v)
        gaCarForceFeedback[v].boOneAxis = 1;
    // The old effects go first, so that the ones made below are numbered from the start again, as
    // Effect expects.
    QvDeleteAllEffects();
    QvCreatePeriodicEffect(kSine, kForever, kJoltPeriod, kRight, kFull, 0, 0, 0, 0, 0, kNoTrigger);
    // The effect is made with full magnitude, so it needs gain 0 to stay quiet until a knock
    // arrives. The same holds for the other gains set here.
    QvSetEffectGain(kJoltEffect, 0);
    QvCreateConstantForceEffect(kForever, 0, kFull, 0, 0, 0, 0, kNoTrigger);
    QvSetEffectGain(kImpactEffect, 0);
    // With one axis the spring still takes its place in the numbering, but without stiffness.
    const LONG spring = gaCarForceFeedback[0].boOneAxis ? 0 : kSpringStiffness;
    QvCreateSpringEffect(kForever, spring, 0, spring, 0, kNoTrigger);
    QvCreateAdjustableDamperEffect(kForever, 0, 0, kNoTrigger);
    QvCreateConstantForceEffect(kForever, kRight, kSteeringMagnitude, 0, 0, 0, 0, kNoTrigger);
    QvSetEffectGain(kSteeringEffect, 0);
    QvCreatePeriodicEffect(kSine, kForever, kRumblePeriod, kRight, kFull, 0, 0, 0, 0, 0, kNoTrigger);
    QvSetEffectGain(kRumbleEffect, 0);
    QvSetEffectSamplePeriod(kRumbleEffect, kRumblePeriod);
    gboForceFeedbackStarted = 0;
}

void StartForceFeedback()
{
    // Both players are asked in a two-player game, and one who wants it is enough to start the
    // effects.
    const bool wanted = IsTwoPlayerGame() ? PlayerWantsForceFeedback(0) || PlayerWantsForceFeedback(1)
                                          : PlayerWantsForceFeedback(0);
    if (wanted) {
        for (int effect = 0; effect < kForceFeedbackEffects; ++effect)
            QvStartEffect(effect);
    }
    // Set even when nobody wants effects; UpdateForceFeedback asks for each viewport's player
    // itself.
    gboForceFeedbackStarted = 1;
}

void StopForceFeedback()
{
    for (int effect = 0; effect < kForceFeedbackEffects; ++effect)
        QvStopEffect(effect);
    gboForceFeedbackStarted = 0;
}

// Silences the knocks, the steering pull and the rumble. Only gains that were not yet 0 cause a
// call. The weight and the pending knock levels in the records are left alone.
void ResetForceFeedback()
{
    for (CAR_FORCE_FEEDBACK& feedback : gaCarForceFeedback) {
        SaveForceFeedbackState(feedback);
        feedback.nGain0 = feedback.nGain1 = feedback.nGain4 = feedback.nGain5 = 0;
        ApplyForceFeedbackChanges(feedback);
    }
}

void UpdateForceFeedback(int viewport)
{
    // The viewport number also serves as the car's slot in the arrays below, and only the first
    // two are served.
    CAR_FORCE_FEEDBACK* feedback = RecordOf(viewport);
    if (feedback == nullptr || !gboForceFeedbackStarted || viewport > 1 || !PlayerWantsForceFeedback(viewport))
        return;
    const CAR_DYNAMICS& car = gaCarDynamics[viewport];
    const CAR_MECHANICS& mech = gaCarMechanics[viewport];
    const DAMAGE& damage = gaDamage[viewport];
    // Saving comes first and sending last; the four steps between them write separate fields of
    // the record.
    SaveForceFeedbackState(*feedback);
    UpdateSteeringWeight(*feedback, car, mech, damage);
    UpdateSurfaceRumble(*feedback, car, mech, damage);
    DecayForceFeedbackJolts(*feedback);
    UpdateSteeringForce(*feedback, car, mech, damage);
    ApplyForceFeedbackChanges(*feedback);
}

void ForceFeedbackJolt(int slot, std::int32_t strength, std::int32_t decay)
{
    CAR_FORCE_FEEDBACK* feedback = RecordOf(slot);
    if (feedback == nullptr || strength <= kMinimumStrength)
        return;
    // Limits the level to 10000. Strengths of 0.1 and less have already been dropped.
    strength = std::min(strength, kOne);
    const std::int32_t level = LevelOf(strength);
    // A weaker knock does not cut short a stronger one that is still fading: 5000 is ignored while
    // the level is 6000 and takes over once it has sunk to 4000.
    if (feedback->nJoltLevel >= level)
        return;
    feedback->nJoltLevel = level;
    feedback->nJoltDecay = DecayOf(strength, decay);
}

void ForceFeedbackImpact(int slot, const QV_VECTOR* direction, std::int32_t strength, std::int32_t decay,
                         int ignoreOnOneAxis)
{
    CAR_FORCE_FEEDBACK* feedback = RecordOf(slot);
    if (feedback == nullptr || (feedback->boOneAxis && ignoreOnOneAxis) || strength <= kMinimumStrength)
        return;
    strength = std::min(strength, kOne);
    const std::int32_t level = LevelOf(strength);
    if (level > feedback->nImpactLevel) {
        if (feedback->boOneAxis) {
            // One axis gets double the level and half the decay factor. At 25 ticks, strength 0.5
            // with factor 1 starts at 10000 and falls by 500, lasting 20 ticks instead of the 5 it
            // has on two axes.
            feedback->nImpactLevel = level > 5000 ? 10000 : 2 * level;
            decay /= 2;
        } else {
            feedback->nImpactLevel = level;
        }
        feedback->nImpactDecay = DecayOf(strength, decay);
    }
    // The direction follows the latest blow even when its level was too weak to replace the
    // present one.
    const float push = PushDegrees(gaCarDynamics[slot], *direction);
    // One axis knows only right and left; a push of exactly 0 or 180 degrees, straight along the
    // car, gets direction 0. With two axes the angle is cut to whole degrees, so 123.7 becomes
    // 12300.
    if (feedback->boOneAxis)
        feedback->nImpactDirection = push > 0.0f && push < 180.0f ? kRight : push > 180.0f ? kLeft : 0;
    else
        feedback->nImpactDirection = static_cast<std::int32_t>(push) * 100;
}
