/*
 * Turns what each wheel drives over into particles and moves them until they are gone.
 * EmitAllEffects works per viewport car: ComputeWheelPoints places the wheels, UpdateWheelWeights
 * turns the surface under a wheel into weights, the emitters spawn from those, and
 * KeepWheelHistory stores the points for the next tick. UpdateAllEffects ages and moves live
 * particles, and InterpolateEffectParticles copies them to sprites, blended between their last two
 * positions. They share gaEffectCar, where each car has a ring of particle slots. Positions,
 * speeds and times are 16.16 fixed point.
 */
#include "game/fx/particles.h"
#include "game/fx/muddypaint.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/rand.h"
#include "game/car/carmaths.h"
#include "game/car/gamebits.h"
#include "game/flow/stagecond.h"
#include "game/fx/effectparams.h"
#include "game/fx/muddyup.h"
#include "game/fx/tyremarks.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

constexpr int kDirtyWheels = EffectsValue(EP_DIRTY_WHEELS);
constexpr std::int32_t kBodyInset = 10158;          // 0.155 inward along the axle
constexpr std::int32_t kAirFriction = EffectsFixed(EP_FUNC_AIR_FRIC_SOLID);
constexpr std::int32_t kTerminalFall = -622592;     // -9.5
constexpr std::int32_t kCloudGrowth = EffectsFixed(EP_FOLLOW_SIZE_GROWTH);
constexpr std::int32_t kMinDirtVertical = EffectsFixed(EP_MIN_DIRT_VERTICAL);
constexpr std::int16_t kDustFadeStep = EffectsValue(EP_GAS_ALPHA_DELTA);
constexpr std::int16_t kSnowFadeStep = EffectsValue(EP_DRY_SNOW_ALPHA_DELTA);
constexpr std::int32_t kSprayWetness = EffectsValue(EP_SPRAY_WETNESS);
constexpr int kParticleLifeTicks = 5000;
constexpr std::int32_t kFallLimit = 20 * kOne;
constexpr std::int32_t kDriftDamping = 62259;       // 0.95
constexpr std::int32_t kCloudSink = 52;
constexpr std::int32_t kSprayDamping = 52429;       // 0.8
constexpr std::int32_t kSprayWobbleAge = 6 * kOne;
constexpr std::int32_t kFreeHeight = -100 * kOne;
constexpr std::int32_t kFlungAlongSpeed = 19661;    // |A| above 0.3 makes flung dirt plentiful
constexpr std::int32_t kStoneCrossSpeed = 2 * kOne;
constexpr std::int32_t kStoneAlongSpeed = 78643;    // 1.2
constexpr int kStonesAtAnySpeed = 24;
constexpr int kBigStoneWeight = 28;
constexpr std::int32_t kFlungScale = 13107;         // 0.2
constexpr std::int32_t kFlungSpeedLimit = 91750;    // 1.4
constexpr std::int32_t kLaunchOffset = kOne / 4;
constexpr std::int32_t kCarSpeedShare = 52429;      // 0.8
constexpr std::int32_t kSpraySize = 19661;          // 0.3
constexpr std::int32_t kMphPerSpeedUnit = 4395368;  // 67.07
constexpr std::int32_t kSprayMaxSize = 26214;       // 0.4
constexpr std::int32_t kSlowCar = 2 * kOne;
constexpr std::int32_t kCloudStep = 9830;           // 0.15
constexpr std::int32_t kSlideCross = 13107;         // 0.2
constexpr std::int32_t kSlipShare = kOne / 10;
constexpr int kCloudsPerSide = 3;
constexpr int kCloudEnergy = 15000;
constexpr std::int32_t kDustScale = kOne;
constexpr std::int32_t kSnowScale = 2 * kOne;
constexpr std::int16_t kBarrierPuff = 200;
constexpr std::uint8_t kNightBrightness = 50;
constexpr int kDustlessWeather[] = {3, 4};
constexpr int kSchoolCountry = 7;

struct FlungSize {
    int type;
    std::int32_t base;
    std::int32_t spread;
};
// A size is the base plus a random part below the spread, so a grey stone stays under 0.2 and a
// big one under 0.3.
constexpr FlungSize kFlungSizes[] = {
    {FLUNG_MULCH, 13762, 2621}, {EFFECT_GREY_STONE, 6553, 6553}, {FLUNG_BIG_GREY_STONE, 9830, 9830},
    {EFFECT_DRY_MUD, 11796, 1966},
};
// Used when no entry above matches, so its type is never compared.
constexpr FlungSize kOtherFlungSize = {0, 17694, 3276};

// Each kind of cloud's images and how fast it fades; any other kind looks like dust.
struct CloudLook {
    std::uint8_t kind;
    int imageSet;
    std::int16_t fadeStep;
};
constexpr CloudLook kDustCloud = {EFFECT_DUST, IMAGES_DUST, kDustFadeStep};
constexpr CloudLook kCloudLooks[] = {
    {EFFECT_GREY_GRAVEL_DUST, IMAGES_GREY_GRAVEL_DUST, kDustFadeStep},
    {EFFECT_RED_GRAVEL_DUST, IMAGES_RED_GRAVEL_DUST, kDustFadeStep},
    {EFFECT_LOOSE_SAND, IMAGES_LOOSE_SAND, kSnowFadeStep},
    {EFFECT_POWDER_SNOW, IMAGES_DRY_SNOW, kSnowFadeStep},
    {EFFECT_SNOW_CLOUD, IMAGES_SNOW_CLOUD, kSnowFadeStep},
};

// Entry i of both tables belongs to particle type FLUNG_GRASS1 + i. EmitVegetation builds the type
// from the index and SpawnFlyingDirt turns it back, so the tables and those type numbers must keep
// one common order.
constexpr int kVegetationImages[] = {IMAGES_GRASS1, IMAGES_GRASS2, IMAGES_YELLOW_GRASS, IMAGES_LEAVES, IMAGES_MULCH};
constexpr EFFECT_WEIGHT kVegetationWeights[] = {WEIGHT_GRASS1, WEIGHT_GRASS2, WEIGHT_YELLOW_GRASS, WEIGHT_LEAVES,
                                                WEIGHT_MULCH};

// Weights that a wheel on the ground adds up, and those it takes as they are.
constexpr EFFECT_WEIGHT kAccumulated[] = {WEIGHT_MUD,       WEIGHT_DUST,       WEIGHT_GREY_GRAVEL_DUST,
                                          WEIGHT_RED_GRAVEL_DUST, WEIGHT_SOLID_SAND, WEIGHT_LOOSE_SAND,
                                          WEIGHT_DRY_SNOW};
constexpr EFFECT_WEIGHT kDecayingSlowly[] = {WEIGHT_DUST,       WEIGHT_GREY_GRAVEL_DUST, WEIGHT_RED_GRAVEL_DUST,
                                             WEIGHT_DRY_SNOW,   WEIGHT_LOOSE_SAND,       WEIGHT_SOLID_SAND};
constexpr EFFECT_WEIGHT kDusty[] = {WEIGHT_DUST, WEIGHT_GREY_GRAVEL_DUST, WEIGHT_RED_GRAVEL_DUST, WEIGHT_LOOSE_SAND};
// Countries where grass stays green and throws no dust.
constexpr bool kGreenCountry[] = {true, false, true, false, true, true, true, true, false};




// a + (b - a) x t
QV_VECTOR Along(const QV_VECTOR& a, const QV_VECTOR& b, std::int32_t t)
{
    return VecAdd(a, VecMul(VecSub(b, a), t));
}

// n a + f b
QV_VECTOR Mix(const QV_VECTOR& a, std::int32_t n, const QV_VECTOR& b, std::int32_t f)
{
    return VecAdd(VecMul(a, n), VecMul(b, f));
}

// A random fraction of the unit interval in 4000 steps.
std::int32_t RandomStep()
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(QvRand() % 4000) * kOne / 4000);
}

bool IsNight()
{
    return GetStageTimeOfDay() == kTimeOfDayNight;
}

// Mean of the tint's three low bytes, the top byte ignored: 0x00FF8040 gives (64 + 128 + 255) / 3
// = 149.
std::uint8_t TintBrightness()
{
    const std::uint32_t tint = guEffectTint;
    return static_cast<std::uint8_t>(((tint & 0xFF) + ((tint >> 8) & 0xFF) + ((tint >> 16) & 0xFF)) / 3);
}

std::uint8_t CloudBrightness()
{
    return IsNight() ? kNightBrightness : TintBrightness();
}

// The rally school counts as country 7, whose entry in kGreenCountry is true, so its grass throws
// no dust.
int EffectCountryOfStage()
{
    return gboInRallySchool ? kSchoolCountry : RallyOf(gpGame_Data->uRallyStage);
}

// Hands out slots in turn without asking whether one is still live, so a full ring loses its
// oldest particle. A pending free request for the slot is cleared, or InterpolateEffectParticles
// would remove the new particle on behalf of the old one. The slot comes back zeroed and not live;
// the caller has to set the flags.
EFFECT_PARTICLE& NextParticle(int car)
{
    EFFECT_CAR& pool = gaEffectCar[car];
    EFFECT_PARTICLE& particle = pool.aParticle[pool.nNext];
    pool.aboFreeRequest[pool.nNext] = 0;
    pool.nNext = (pool.nNext + 1) % kEffectParticles;
    particle = EFFECT_PARTICLE{};
    return particle;
}

// The axle behind the car as it goes: the rear one, or the front one in reverse.
int TrailingWheel(int car)
{
    return gaCarMechanics[car].nGear == kGearReverse ? 0 : 2;
}

int LeadingWheel(int car)
{
    return gaCarMechanics[car].nGear == kGearReverse ? 2 : 0;
}

std::int32_t AlongSpeed(int car, int wheel)
{
    return gaCarMechanics[car].anSpinDiff[wheel];
}

std::int32_t CrossSpeed(int car, int wheel)
{
    return gaCarMechanics[car].anSideSpeed[wheel];
}

std::int32_t Spin(int car, int wheel)
{
    return gaCarMechanics[car].anRolling[wheel];
}

const QV_VECTOR& AxleForward(int car, int wheel)
{
    return wheel < 2 ? gaCarMechanics[car].vFrontForwardDir : gaCarMechanics[car].vRearForwardDir;
}

const QV_VECTOR& AxleSide(int car, int wheel)
{
    return wheel < 2 ? gaCarMechanics[car].vFrontLateralDir : gaCarMechanics[car].vRearLateralDir;
}

// The point the particle leaves from: a random share t of the wheel's path since the last tick.
QV_VECTOR PathPoint(int car, int wheel, std::int32_t t)
{
    // A share of 0 is where the wheel is now, a share of one where it was last tick.
    const WHEEL_STATE& state = gaEffectCar[car].aWheel[wheel];
    return Along(state.vBody, state.vLastBody, t);
}

// vOrigin and vVelocity are the launch values from which MoveBallistic computes every later
// position, so for ballistic kinds nothing may change them afterwards.
void SpawnFlyingDirt(int car, const QV_VECTOR& point, const QV_VECTOR& velocity, std::int32_t time, int type)
{
    EFFECT_PARTICLE& p = NextParticle(car);
    p.vPosition = p.vOrigin = p.vPrevious = point;
    p.vVelocity = velocity;
    p.uFlags = PARTICLE_LIVE;
    p.nTime = time;
    p.nTicks = 0;
    p.uBrightness = gboFixedMudBrightness ? guFixedMudBrightness : TintBrightness();
    const FlungSize* size = &kOtherFlungSize;
    for (const FlungSize& entry : kFlungSizes) {
        if (entry.type == type)
            size = &entry;
    }
    p.nSize = size->base + QvRand() % size->spread;
    // The big stone serves only to choose a size and becomes an ordinary grey stone once that is
    // looked up; IsBallistic does not know the other type.
    if (type == FLUNG_BIG_GREY_STONE)
        type = EFFECT_GREY_STONE;
    p.uVariant = static_cast<std::uint8_t>(QvRand() & 1);
    if (type >= FLUNG_GRASS1 && type <= FLUNG_MULCH) {
        p.nImageSet = kVegetationImages[type - FLUNG_GRASS1];
        p.uKind = EFFECT_VEGETATION;
        // Adds an age of just under 2.0 at most. MoveDrifting does not read the time, so this
        // changes no motion, only the nTime passed on to the sprite.
        p.nTime += std::abs(QvRand()) & 0x1FFFF;
    } else {
        p.nImageSet = kNoImageSet;
        p.uKind = static_cast<std::uint8_t>(type);
    }
}

// The launch of one clod: a velocity from the wheel's spin and slide, scattered by a random yaw
// and elevation, with the car's own velocity.
void FlingOne(int car, int wheel, int weight, int type)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const CAR_MECHANICS& mechanics = gaCarMechanics[car];
    const std::int32_t spin = Spin(car, wheel);
    const std::int32_t t = RandomStep();
    const QV_VECTOR start = PathPoint(car, wheel, t);
    // A clod born half way back along the path is half a tick old at birth, so its first move
    // already carries it that much further.
    const std::int32_t birth = QvFixedMul(t, kEffectTimePerTick);

    // The minus makes a positive spin throw against the forward direction. Both parts are limited
    // to 1.4 and then scaled by 0.2, so neither adds more than 0.28 along its direction.
    const std::int32_t forward = std::clamp(-spin, -kFlungSpeedLimit, kFlungSpeedLimit);
    const std::int32_t side = std::clamp(CrossSpeed(car, wheel), -kFlungSpeedLimit, kFlungSpeedLimit);
    QV_VECTOR v = VecMul(Mix(mechanics.vFrontForwardDir, forward, mechanics.vFrontLateralDir, side), kFlungScale);

    const int yaw = ((std::abs(QvRand()) & 4095) - 2048) / 18;
    // Both new values are worked out from the unrotated v before either is stored.
    const std::int32_t x = QvFixedMul(v.x, QvCos(yaw)) + QvFixedMul(v.z, QvSin(yaw));
    const std::int32_t z = QvFixedMul(v.z, QvCos(yaw)) - QvFixedMul(v.x, QvSin(yaw));
    v.x = x;
    v.z = z;
    const int rise = std::abs(QvRand()) & 4095;
    // With a divisor of 10 a rise of 2000 gives an elevation of 200 angle units, with 19 only 105.
    // A remainder of ten plus ten can never be zero.
    const int elevation = rise / (QvRand() % 10 + 10);
    // This lift comes from the wheel's own throw, before its level part is halved and the car's
    // velocity joins. A second lift follows from the combined speed, so a fast car throws higher.
    v.y = QvFixedMul(std::abs(v.x) + std::abs(v.z), QvSin(elevation));
    v.x /= 2;
    v.z /= 2;
    v = VecAdd(v, dynamics.vVelocity);
    v.y += QvFixedMul((std::abs(v.x) + std::abs(v.z)) / 2, QvSin(elevation));
    v.x = QvFixedMul(v.x, QvCos(elevation));
    v.z = QvFixedMul(v.z, QvCos(elevation));

    QV_VECTOR offset = VecMul(AxleForward(car, wheel), QvCos(elevation));
    // Starts the clod on the side it is thrown to, a quarter of a unit from the path point.
    if (spin > 0)
        offset = VecMul(offset, -kOne);
    offset = VecMul(VecAdd(offset, VecMul(dynamics.avRow[1], QvSin(elevation))), kLaunchOffset);
    const QV_VECTOR point = VecAdd(start, offset);

    // Grey gravel of weight 28 throws big stones and weight 24 ordinary ones, whatever their rise.
    // Anything else is dropped unless it leaves upward fast enough, so the count from
    // EmitFlyingDirt is only an upper limit.
    if (type == EFFECT_GREY_STONE && weight == kBigStoneWeight)
        SpawnFlyingDirt(car, point, v, birth, FLUNG_BIG_GREY_STONE);
    else if ((type == EFFECT_GREY_STONE && weight == kStonesAtAnySpeed) || v.y > kMinDirtVertical)
        SpawnFlyingDirt(car, point, v, birth, type);
}

void EmitFlyingDirt(int car, int weight, int wheel, int type)
{
    if (weight < 1)
        return;
    // With weight 20 on a slipping wheel a draw of 17 gives four clods, 14 gives two and 10 gives
    // one. A weight of 13 or less never gives more than one. The early return above keeps the
    // remainder from dividing by zero.
    const int g = std::abs(AlongSpeed(car, wheel)) > kFlungAlongSpeed ? QvRand() % weight : 0;
    const int count = g > 15 ? 4 : g > 12 ? 2 : 1;
    if (type == EFFECT_MUD)
        MuddyUp_AddBodyDirt(car, wheel, count, std::abs(Spin(car, wheel)));
    for (int i = 0; i < count; ++i)
        FlingOne(car, wheel, weight, type);
}

void EmitGravel(int car, int wheel)
{
    const std::int32_t* weights = gaEffectCar[car].aaWeight[wheel];
    const int grey = weights[WEIGHT_GREY_GRAVEL];
    const int red = weights[WEIGHT_RED_GRAVEL];
    if (grey == 0 && red == 0)
        return;
    // Stones need a sideways speed over 2.0 or a slip over 1.2, unless the grey weight is 24 or
    // more. Just the heavier kind is thrown, and red wins a tie.
    if (std::abs(CrossSpeed(car, wheel)) > kStoneCrossSpeed || std::abs(AlongSpeed(car, wheel)) > kStoneAlongSpeed ||
        grey >= kStonesAtAnySpeed) {
        if (grey > red)
            EmitFlyingDirt(car, grey, wheel, EFFECT_GREY_STONE);
        else
            EmitFlyingDirt(car, red, wheel, EFFECT_RED_STONE);
    }
}

void EmitDryMud(int car, int wheel)
{
    const int weight = gaEffectCar[car].aaWeight[wheel][WEIGHT_DRY_MUD];
    if (weight != 0 &&
        (std::abs(CrossSpeed(car, wheel)) > kStoneCrossSpeed || std::abs(AlongSpeed(car, wheel)) > kStoneAlongSpeed))
        EmitFlyingDirt(car, weight, wheel, EFFECT_DRY_MUD);
}

void EmitVegetation(int car, int wheel)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    for (int i = 0; i < static_cast<int>(std::size(kVegetationWeights)); ++i) {
        const int weight = gaEffectCar[car].aaWeight[wheel][kVegetationWeights[i]];
        if (weight <= 0)
            continue;
        const int g = std::abs(AlongSpeed(car, wheel)) > kStoneAlongSpeed ? QvRand() % weight : 0;
        // Unlike flung dirt this may give none: at a weight of 13 or less the draw stays at 12 or
        // below, and nothing is thrown.
        const int count = g > 15 ? 2 : g > 12 ? 1 : 0;
        for (int n = 0; n < count; ++n) {
            const QV_VECTOR start = PathPoint(car, wheel, RandomStep());
            QV_VECTOR velocity = VecMul(AxleSide(car, wheel), CrossSpeed(car, wheel) / 4);
            velocity.y = 0;
            velocity = VecAdd(velocity, VecMul(dynamics.vVelocity, kCarSpeedShare));
            SpawnFlyingDirt(car, start, velocity, 0, FLUNG_GRASS1 + i);
        }
    }
}

void SpawnSprayParticle(int car, const QV_VECTOR& position, const QV_VECTOR& velocity, std::int32_t time,
                        std::int32_t size, std::uint8_t side)
{
    EFFECT_PARTICLE& p = NextParticle(car);
    p.vPosition = p.vOrigin = p.vPrevious = position;
    p.vVelocity = velocity;
    p.uFlags = PARTICLE_LIVE;
    p.nTime = time;
    p.nTicks = 0;
    p.uKind = EFFECT_SPRAY;
    p.nSize = size;
    p.uVariant = side;
    p.nImageSet = IMAGES_WATER_SPLASH;
    p.uBrightness = CloudBrightness();
}

void EmitWaterSpray(int car)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const CAR_MECHANICS& mechanics = gaCarMechanics[car];
    const int first = LeadingWheel(car);
    for (int wheel = first; wheel < first + 2; ++wheel) {
        if (gaEffectCar[car].aaWeight[wheel][WEIGHT_WET] < kSprayWetness)
            continue;
        const bool right = (wheel & 1) != 0;
        const std::uint8_t side = right ? kSprayRightSide : kSprayLeftSide;
        for (int i = 0; i < 3; ++i) {
            // Three drops a wheel, at shares 0, 0.5 and 1 of its path, spread the spray evenly
            // over the ground covered since the last tick.
            const std::int32_t share = i * kOne / 2;
            const QV_VECTOR position = PathPoint(car, wheel, share);
            const std::int32_t speed = dynamics.nSpeed;
            // Grows with speed: where the speed times 67.07 is 45 the size is 0.3, and from 60 on
            // the cap of 0.4 holds.
            const std::int32_t size = std::min(
                QvFixedMul(QvFixedMul(kSpraySize, speed), kMphPerSpeedUnit) / 45, kSprayMaxSize);
            // A draw of 9 gives 72/240, or 0.3 of the speed, sideways. Left and right wheels take
            // opposite signs, so their sprays go opposite ways.
            std::int32_t lateral = speed * (QvRand() % 12 + 63) / 120 / 2;
            if (right)
                lateral = -lateral;
            lateral += QvFixedMul(lateral, (QvRand() - QvRand()) / 4);
            const QV_VECTOR velocity = VecAdd(VecMul(mechanics.vRearLateralDir, lateral), dynamics.vVelocity);
            SpawnSprayParticle(car, position, velocity, share, size, side);
        }
    }
}

void SpawnCloudParticle(int car, const QV_VECTOR& point, const QV_VECTOR& velocity, std::int16_t intensity,
                        std::int32_t time, std::int32_t growth, std::uint8_t kind, bool firstWheel)
{
    EFFECT_PARTICLE& p = NextParticle(car);
    p.vPosition = p.vOrigin = p.vPrevious = point;
    p.vVelocity = velocity;
    p.nTime = time;
    p.nTicks = 0;
    p.uFlags = static_cast<std::uint8_t>(PARTICLE_LIVE | (firstWheel ? PARTICLE_FIRST_WHEEL : 0));
    p.uKind = kind;
    p.uBrightness = CloudBrightness();
    p.nIntensity = intensity;
    p.nSize = growth;
    const CloudLook* look = &kDustCloud;
    for (const CloudLook& entry : kCloudLooks) {
        if (entry.kind == kind)
            look = &entry;
    }
    p.nImageSet = look->imageSet;
    p.nFadeStep = look->fadeStep;
}

// Clouds behind one axle, from wheel a and wheel b, each as thick as its weight.
void EmitDustPair(int car, int a, int b, EFFECT_WEIGHT table, std::uint8_t kind, std::int32_t sizeScale)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const EFFECT_CAR& pool = gaEffectCar[car];
    const QV_VECTOR& bodyA = pool.aWheel[a].vBody;
    const QV_VECTOR path = VecSub(pool.aWheel[a].vLastBody, bodyA);
    const QV_VECTOR across = VecSub(pool.aWheel[b].vBody, bodyA);
    const QV_VECTOR& carVelocity = dynamics.vVelocity;
    const auto speed = static_cast<std::int32_t>(QvVecLength(&carVelocity));
    for (int wheel : {a, b}) {
        const bool first = wheel == a;
        int k = pool.aaWeight[wheel][table];
        const std::int32_t along = AlongSpeed(car, wheel);
        const std::int32_t cross = CrossSpeed(car, wheel);
        // Below a speed of 2.0 the wheel's slip is added, so spinning wheels raise dust even when
        // the car stands still.
        const std::int32_t f = speed < kSlowCar ? std::abs(along) + speed : speed;
        // Weight 20 at speed 3 gives 20 x 20, and a draw of 50 makes the energy 20000: one cloud
        // at 15000 each. A draw of 30 gives 12000 and no cloud.
        const int energy = k * (QvFixedDiv(f, kCloudStep) >> 16) * (QvRand() % 100);
        const QV_VECTOR velocity = VecAdd(carVelocity, VecMul(gaCarMechanics[car].vRearForwardDir, QvFixedMul(along, kSlipShare)));
        const std::int32_t slide = (std::abs(cross) - kSlideCross) / 2;
        const std::int32_t slip = std::abs(along) - kSlideCross;
        // Sliding or slipping makes clouds half as thick again, not more numerous, because the
        // energy has already been taken. Slip 0.8 with cross speed 0.2 gives 0.6 and 0, over the
        // limit of 0.5, so a weight of 20 becomes 30.
        if (slide + slip > kOne / 2 && (slide > 0 || slip > 0))
            k = k * 3 / 2;
        const int count = std::min(energy / kCloudEnergy, kCloudsPerSide);
        for (int i = 0; i < count; ++i) {
            const std::int32_t t = RandomStep();
            // Place across the axle, 0 at wheel a and one at wheel b. Draws of 3000 and 12000 give
            // 0.25, or 0.75 for the second wheel, so each wheel's clouds gather near it. A scale
            // of two, as for snow, brings the 0.25 down to 0.125.
            const std::int32_t spread = QvFixedDiv((QvRand() % 6000) << 16, sizeScale);
            std::int32_t h = QvFixedDiv(spread, (QvRand() % 8000 + 8000) << 16);
            if (!first)
                h = kOne - h;
            const QV_VECTOR point =
                VecSub(VecAdd(VecAdd(bodyA, VecMul(across, h)), VecMul(path, t)), VecMul(velocity, t));
            SpawnCloudParticle(car, point, velocity, static_cast<std::int16_t>(k), t, kCloudGrowth, kind, first);
        }
    }
}

void EmitDust(int car)
{
    const int a = TrailingWheel(car);
    EmitDustPair(car, a, a + 1, WEIGHT_DUST, EFFECT_DUST, kDustScale);
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        const int dust = gaEffectCar[car].aaWeight[wheel][WEIGHT_DUST];
        // The amount handed on is a whole number of at most 2, since the remainder stops at 99.
        MuddyUp_AddWheelDirt(car, wheel, (QvRand() * dust % 100) / 40, Spin(car, wheel));
    }
}

void EmitGravelDust(int car)
{
    const int a = TrailingWheel(car);
    EmitDustPair(car, a, a + 1, WEIGHT_GREY_GRAVEL_DUST, EFFECT_GREY_GRAVEL_DUST, kDustScale);
    EmitDustPair(car, a, a + 1, WEIGHT_RED_GRAVEL_DUST, EFFECT_RED_GRAVEL_DUST, kDustScale);
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        const std::int32_t* weights = gaEffectCar[car].aaWeight[wheel];
        const int red = QvRand() * weights[WEIGHT_RED_GRAVEL_DUST] % 100;
        const int grey = QvRand() * weights[WEIGHT_GREY_GRAVEL_DUST] % 100;
        MuddyUp_AddWheelDirt(car, wheel, (red + grey) / 40, Spin(car, wheel));
    }
}

// A puff of snow a third of the way up the box's edge above the corner that scraped a barrier.
void ServeBarrierRequest(int car, std::uint8_t kind)
{
    BARRIER_REQUEST& request = gaEffectCar[car].Barrier;
    if (request.boSet) {
        // The mask keeps the number inside the four lower corners; the corner above each is four
        // further on. The request does not have to be checked when it is made.
        const int corner = request.nCorner & 3;
        const QV_VECTOR& low = gaCarDynamics[car].avCorner[corner];
        const QV_VECTOR& high = gaCarDynamics[car].avCorner[corner + 4];
        const std::int32_t share = QvRand() % 8000 + 15660;
        SpawnCloudParticle(car, Along(low, high, share), QV_VECTOR{}, kBarrierPuff, 0, kCloudGrowth, kind, false);
    }
    request.boSet = 0;
}

void EmitDrySnow(int car)
{
    // One kind is chosen for the whole car in this call, barrier puff included. Both axles raise
    // snow, not just the trailing one as with dust.
    const std::uint8_t kind = QvRand() % 2 == 0 ? EFFECT_POWDER_SNOW : EFFECT_SNOW_CLOUD;
    EmitDustPair(car, 0, 1, WEIGHT_DRY_SNOW, kind, kSnowScale);
    EmitDustPair(car, 2, 3, WEIGHT_DRY_SNOW, kind, kSnowScale);
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        const int snow = gaEffectCar[car].aaWeight[wheel][WEIGHT_DRY_SNOW];
        MuddyUp_AddSprayDirt(car, wheel, (QvRand() * snow % 100) / 40, Spin(car, wheel));
    }
    // Served on every call, whatever the snow weight, so a request is not left over for a later
    // tick.
    ServeBarrierRequest(car, kind);
}

void EmitLooseSand(int car)
{
    const int a = TrailingWheel(car);
    EmitDustPair(car, a, a + 1, WEIGHT_LOOSE_SAND, EFFECT_LOOSE_SAND, kDustScale);
}

void KeepWheelHistory(int car)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    EFFECT_CAR& pool = gaEffectCar[car];
    pool.nWheelsOnGround = 0;
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        WHEEL_STATE& state = pool.aWheel[wheel];
        // Has to follow all emitters of the tick: they need the last points and the new ones side
        // by side, and ComputeWheelPoints overwrites vBody at the next tick.
        state.vLastBody = state.vBody;
        state.vLastGround = state.vGround;
        state.boLastContact = dynamics.aboWheelOnGround[wheel];
        state.nLastSurface = gaCarMechanics[car].anSurface[wheel];
        if (dynamics.aboWheelOnGround[wheel] && dynamics.auCornerClear[wheel] == 0) {
            ++state.nContactRun;
            ++pool.nWheelsOnGround;
        } else {
            state.nContactRun = 0;
        }
    }
}

bool IsBallistic(std::uint8_t kind)
{
    return kind == EFFECT_MUD || kind == EFFECT_GREY_STONE || kind == EFFECT_RED_STONE || kind == EFFECT_DRY_MUD;
}

bool IsCloud(std::uint8_t kind)
{
    return kind == EFFECT_DUST || kind == EFFECT_LOOSE_SAND || kind == EFFECT_GREY_GRAVEL_DUST ||
           kind == EFFECT_RED_GRAVEL_DUST;
}

bool Fades(std::uint8_t kind)
{
    return IsCloud(kind) || kind == EFFECT_POWDER_SNOW || kind == EFFECT_SNOW_CLOUD;
}

// 1 - e^-x by the first terms of its series.
std::int32_t OneLessDecay(std::int32_t x)
{
    // Stopping at the fifth power suits small x only: at 1.0 the result is 0.6333 against a true
    // 0.6321, and beyond that the error grows quickly.
    const std::int32_t x2 = QvFixedMul(x, x);
    const std::int32_t x3 = QvFixedMul(x2, x);
    const std::int32_t x4 = QvFixedMul(x3, x);
    const std::int32_t x5 = QvFixedMul(x4, x);
    const std::int32_t decay = kOne - x + x2 / 2 - x3 / 6 + x4 / 24 - x5 / 120;
    return kOne - decay;
}

// Falls from its launch against air friction toward a terminal speed; true when it has come
// down through its launch height.
bool MoveBallistic(EFFECT_PARTICLE& p)
{
    const QV_VECTOR terminal{0, kTerminalFall, 0};
    // Works the position out afresh from launch values and age instead of adding steps, so no
    // error builds up: origin plus terminal speed times t, plus the launch speed's excess over
    // terminal times (1 - e^-kt) / k. At t = 0 the reach is 0 and the particle sits at its origin,
    // which does not count as having come down.
    const std::int32_t reach = QvFixedDiv(OneLessDecay(QvFixedMul(kAirFriction, p.nTime)), kAirFriction);
    p.vPosition = VecAdd(VecAdd(p.vOrigin, VecMul(terminal, p.nTime)), VecMul(VecSub(p.vVelocity, terminal), reach));
    return p.vPosition.y < p.vOrigin.y;
}

bool MoveSpray(EFFECT_PARTICLE& p)
{
    // Damping before each step limits the whole flight to about four times the launch velocity,
    // the sum of 0.8, 0.64 and so on. No gravity is added.
    p.vVelocity = VecMul(p.vVelocity, kSprayDamping);
    if (p.nTime > kSprayWobbleAge) {
        const std::int32_t grow = (QvRand() - QvRand()) / 40;
        const std::int32_t jitter = (QvRand() - QvRand()) / 40;
        p.nSize = p.nSize + QvFixedMul(p.nSize, grow) + jitter;
    }
    p.vPosition = VecAdd(p.vPosition, p.vVelocity);
    return p.vPosition.y < p.vOrigin.y - kFallLimit;
}

bool MoveDrifting(EFFECT_PARTICLE& p)
{
    // Moves first and damps after, so the total travel nears twenty times the starting velocity.
    // Clouds also sink, and their fall settles where a twentieth of it equals 52: about 0.016 a
    // tick.
    p.vPosition = VecAdd(p.vPosition, p.vVelocity);
    p.vVelocity = VecMul(p.vVelocity, kDriftDamping);
    if (IsCloud(p.uKind))
        p.vVelocity.y -= kCloudSink;
    if (p.vPosition.y < p.vOrigin.y - kFallLimit)
        return true;
    // Dust and snow end when their intensity drops below 0. Vegetation neither fades nor sinks, so
    // it ends by falling 20 units below its origin or by the tick limit in StepCarEffects.
    if (Fades(p.uKind)) {
        p.nIntensity = static_cast<std::int16_t>(p.nIntensity - p.nFadeStep);
        return p.nIntensity < 0;
    }
    return false;
}

}  // namespace

EFFECT_CAR gaEffectCar[kMaxCars] = {};
std::int32_t ganEmissionTick[kMaxCars] = {};
std::uint32_t guEffectTint = 0;
std::int32_t gboEffectsOn = 0;
std::int32_t gboFixedMudBrightness = 0;
std::uint8_t guFixedMudBrightness = 0;

// A table or surface out of range weighs 0, so an unknown surface adds nothing to a wheel.
std::int32_t SurfaceWeight(int table, int surface)
{
    if (table < 0 || table >= kEffectWeights || surface < 0 || surface >= kSurfaceCount)
        return 0;
    return SURFACE_EFFECT_WEIGHTS[table][surface];
}

void ComputeWheelPoints(int car)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    EFFECT_CAR& pool = gaEffectCar[car];
    // Each point mixes a near corner and a far one, so the two factors must add up to one for it
    // to lie on the line between them. vGround comes from the previous corners, vBody from the
    // current ones moved inward.
    const std::int32_t n = pool.nNearFactor;
    const std::int32_t f = pool.nFarFactor;
    const QV_VECTOR* shown = dynamics.avPrevCorner;
    const QV_VECTOR* body = dynamics.avCorner;
    // Wheels 0 and 1 sit near the front corners, 2 and 3 near the rear ones.
    constexpr int kFront[kCarWheels] = {0, 1, 0, 1};
    constexpr int kRear[kCarWheels] = {2, 3, 2, 3};
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        const bool front = wheel < 2;
        const std::int32_t toFront = front ? n : f;
        const std::int32_t toRear = front ? f : n;
        WHEEL_STATE& state = pool.aWheel[wheel];
        state.vGround = Mix(shown[kFront[wheel]], toFront, shown[kRear[wheel]], toRear);
        state.vBody = Mix(body[kFront[wheel]], toFront, body[kRear[wheel]], toRear);
        const std::int32_t inset = (wheel & 1) ? kBodyInset : -kBodyInset;
        state.vBody = VecAdd(state.vBody, VecMul(AxleSide(car, wheel), inset));
    }
}

void UpdateWheelWeights(int car, int wheel)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const int surface = gaCarMechanics[car].anSurface[wheel];
    std::int32_t* weights = gaEffectCar[car].aaWeight[wheel];
    if (dynamics.aboWheelOnGround[wheel]) {
        if (surface < 0 || surface >= kSurfaceCount)
            QvLog(QvFormatString("Surface out of range : %d", surface));
        for (int table = 0; table < kEffectWeights; ++table) {
            const bool accumulated = std::find(std::begin(kAccumulated), std::end(kAccumulated), table) !=
                                     std::end(kAccumulated);
            // Accumulated weights carry over and level off against the decay below: a surface mud
            // weight of 10 gives 8, then 14, then 19, and settles at 36. The others are replaced
            // by the surface's value.
            weights[table] = (accumulated ? weights[table] : 0) + SurfaceWeight(table, surface);
        }
    } else {
        // In the air mud and dry mud stay on the wheel; mud goes on losing a fifth each tick, dry
        // mud nothing.
        for (int table = 0; table < kEffectWeights; ++table) {
            if (table != WEIGHT_MUD && table != WEIGHT_DRY_MUD)
                weights[table] = 0;
        }
    }
    weights[WEIGHT_MUD] = weights[WEIGHT_MUD] * 4 / 5;
    for (EFFECT_WEIGHT table : kDecayingSlowly)
        weights[table] = weights[table] * 45 / 50;
    // Truncation dries the last of it: 100 becomes 40 but 2 becomes 0, and the dust test below
    // then sees a dry wheel.
    weights[WEIGHT_WET] = weights[WEIGHT_WET] * 20 / 50;

    const int country = EffectCountryOfStage();
    const int weather = GetStageWeather();
    const bool dustlessWeather = std::find(std::begin(kDustlessWeather), std::end(kDustlessWeather), weather) !=
                                 std::end(kDustlessWeather);
    const bool greenGrass = country >= 0 && country < static_cast<int>(std::size(kGreenCountry)) &&
                            kGreenCountry[country] && surface >= DRY_GRASS1 && surface <= SCRUB;
    // Comes after the build-up and decay, so that dust gathered on earlier ticks is dropped as
    // well as the new.
    if (dustlessWeather || weights[WEIGHT_WET] != 0 || greenGrass) {
        for (EFFECT_WEIGHT table : kDusty)
            weights[table] = 0;
    }
}

void EmitCarEffects(int car)
{
    for (int wheel = 0; wheel < kDirtyWheels; ++wheel) {
        UpdateWheelWeights(car, wheel);
        EmitFlyingDirt(car, gaEffectCar[car].aaWeight[wheel][WEIGHT_MUD], wheel, EFFECT_MUD);
        EmitGravel(car, wheel);
        EmitDryMud(car, wheel);
        EmitVegetation(car, wheel);
    }
    ++ganEmissionTick[car];
    EmitWaterSpray(car);
    if (!IsNight())
        LayTyreMarks(car);
    EmitDust(car);
    EmitGravelDust(car);
    EmitDrySnow(car);
    EmitLooseSand(car);
    KeepWheelHistory(car);
}

void EmitAllEffects()
{
    if (!gboEffectsOn)
        return;
    for (int car = 0; car < gnNumViewports && car < kMaxCars; ++car) {
        ComputeWheelPoints(car);
        EmitCarEffects(car);
    }
}

void StepCarEffects(int car)
{
    EFFECT_CAR& pool = gaEffectCar[car];
    for (int slot = 0; slot < kEffectParticles; ++slot) {
        EFFECT_PARTICLE& p = pool.aParticle[slot];
        if (!(p.uFlags & PARTICLE_LIVE))
            continue;
        p.vPrevious = p.vPosition;
        bool gone = false;
        if (IsBallistic(p.uKind))
            gone = MoveBallistic(p);
        else if (p.uKind == EFFECT_SPRAY)
            gone = MoveSpray(p);
        else
            gone = MoveDrifting(p);
        if (!gone) {
            // Age advances after the move, so the first move uses the birth time. The tick limit
            // ends whatever the movers leave alive.
            p.nTime += kEffectTimePerTick;
            gone = ++p.nTicks > kParticleLifeTicks;
        }
        if (gone)
            FreeEffectParticle(car, slot);
    }
}

// With effects off the particles stop where they are rather than vanish; KillAllEffectStuff
// removes them.
void UpdateAllEffects()
{
    if (!gboEffectsOn)
        return;
    for (int car = 0; car < gnNumViewports && car < kMaxCars; ++car)
        StepCarEffects(car);
}

void InterpolateEffectParticles(int car, std::int32_t fraction)
{
    if (car < 0 || car >= kMaxCars)
        return;
    EFFECT_CAR& pool = gaEffectCar[car];
    for (int slot = 0; slot < kEffectParticles; ++slot) {
        // Requests to free a slot are carried out here, before the copy, so the slot shows no
        // sprite this time.
        if (pool.aboFreeRequest[slot]) {
            FreeEffectParticle(car, slot);
            pool.aboFreeRequest[slot] = 0;
        }
        const EFFECT_PARTICLE& p = pool.aParticle[slot];
        EFFECT_SPRITE& sprite = pool.aSprite[slot];
        sprite.uFlags = 0;
        if (!(p.uFlags & PARTICLE_LIVE))
            continue;
        // Fraction 0 shows the previous position and one the current. Blending starts with the
        // second step; until then the current position is used.
        sprite.vPosition = p.nTicks < 2 ? p.vPosition : Along(p.vPrevious, p.vPosition, fraction);
        sprite.nReserved = p.nReserved;
        sprite.nSize = p.nSize;
        sprite.nTime = p.nTime;
        sprite.nTicks = p.nTicks;
        sprite.nImageSet = p.nImageSet;
        sprite.uVariant = p.uVariant;
        sprite.uKind = p.uKind;
        sprite.uBrightness = p.uBrightness;
        sprite.uIntensity = static_cast<std::uint8_t>(p.nIntensity);
        // The first-wheel bit is copied in place, so no sprite flag may use the same bit.
        sprite.uFlags = static_cast<std::uint8_t>(SPRITE_DRAW | (p.uFlags & PARTICLE_FIRST_WHEEL));
    }
}

// Takes car and slot unchecked. The slot's sprite and free request are left alone, so callers that
// need those cleared do it themselves.
void FreeEffectParticle(int car, int slot)
{
    EFFECT_PARTICLE& p = gaEffectCar[car].aParticle[slot];
    p.uFlags = 0;
    p.uKind = EFFECT_NONE;
    p.nSize = 0;
    p.nTime = 0;
    p.nReserved = 0;
    p.vPosition.y = kFreeHeight;
}

// Covers every car, with a viewport or not, and the sprite flags too, so that nothing old is drawn
// before the next copy.
void KillAllEffectStuff()
{
    QvLog("KillAllEffectStuff");
    for (int car = 0; car < kMaxCars; ++car) {
        for (int slot = 0; slot < kEffectParticles; ++slot) {
            FreeEffectParticle(car, slot);
            gaEffectCar[car].aSprite[slot].uFlags = 0;
            gaEffectCar[car].aboFreeRequest[slot] = 0;
        }
    }
    QvLog("End of KillAllEffectStuff");
}

// There is one request per car: a second one made before ServeBarrierRequest runs replaces the
// first.
void RequestWheelEffect(int car, int corner, std::int32_t value)
{
    if (car < 0 || car >= kMaxCars)
        return;
    BARRIER_REQUEST& request = gaEffectCar[car].Barrier;
    request.boSet = 1;
    request.nCorner = corner;
    request.nValue = value;
}

// Needed because several weights build up over ticks and would carry over. Live particles stay,
// but new ones start again from slot 0 and overwrite them.
void ResetWheelWeights()
{
    for (EFFECT_CAR& pool : gaEffectCar) {
        for (auto& weights : pool.aaWeight) {
            for (std::int32_t& weight : weights)
                weight = 0;
        }
        pool.nNext = 0;
    }
}
