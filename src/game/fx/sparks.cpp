/*
 * Keeps the sparks of all cars in one ring of fixed slots. Sparks_Emit adds new ones at uWrite
 * from a car's emitter, Sparks_Update moves the live ones and frees the spent ones at uOldest, and
 * Sparks_Draw draws the live stretch as lines. uLive has to agree with the two indexes, because
 * equal indexes mean either an empty or a full ring. InitialiseSparks must run before the first
 * draw, as it also fills the ring's colour. The back-fire slots are set up separately and share no
 * state with the ring.
 */
#include "game/fx/sparks.h"

#include "engine/3d/line.h"
#include "engine/sys/debug.h"
#include "engine/sys/rand.h"
#include "game/car/carmaths.h"
#include "game/fx/effects.h"

#include <algorithm>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kWeakest = kOne / 4;
constexpr std::int32_t kSpeedShare = 24576;    // 0.375
constexpr std::int32_t kSlowest = 4915;        // 0.075
constexpr std::int32_t kRise = 19661;          // 0.3
constexpr std::int32_t kSpread = 6554;         // 0.1
constexpr std::int32_t kStreakLength = 19661;  // 0.3
constexpr std::uint8_t kSparkLife = 8;
constexpr std::uint8_t kFirstDrawnCounter = 7;
constexpr std::uint8_t kSparkColour[4] = {255, 240, 150, 255};
constexpr std::int32_t kFlameHalfSize = 6554;  // 0.1
constexpr std::uint32_t kFlameAlpha = 200;
constexpr std::int32_t kBackFireCoolDown = 100;
constexpr std::int32_t kBackFireSecondCoolDown = 2;


// A random fraction, negated half the time.
std::int32_t SignedFraction()
{
    const std::int32_t value = QvRandFraction();
    return QvRandFraction() > kOne / 2 ? -value : value;
}


// The caller must leave room: the slot at uWrite is taken and uLive raised without a check, so a
// call on a full ring would overwrite the oldest spark.
void EmitSpark(const SPARK_EMITTER& emitter, std::int32_t speedScale)
{
    // The direction turned a quarter about the vertical, so the spread stays level and only the
    // rise tilts the spark.
    const QV_VECTOR side{-emitter.vDirection.z, 0, emitter.vDirection.x};
    const std::int32_t a = QvRandFraction();
    const std::int32_t rise = SignedFraction();
    const std::int32_t spread = SignedFraction();
    // At the weakest intensity, 0.25, speedScale is 6144, so any fraction below about 0.8 ends at
    // the floor of 4915. Without the floor a fraction near 0 would leave the spark with the car's
    // motion alone.
    const std::int32_t speed = std::max(QvFixedMul(speedScale, a), kSlowest);
    SPARK& spark = gSparkRing.aSpark[gSparkRing.uWrite];
    gSparkRing.uWrite = static_cast<std::uint8_t>((gSparkRing.uWrite + 1) % kSparks);
    ++gSparkRing.uLive;
    spark.vPosition = emitter.vContactPoint;
    const QV_VECTOR sideways = VecMul(side, QvFixedMul(spread, kSpread));
    const QV_VECTOR raw{emitter.vDirection.x + sideways.x, emitter.vDirection.y + QvFixedMul(rise, kRise) + sideways.y,
                        emitter.vDirection.z + sideways.z};
    QV_VECTOR v;
    QvVecNormalise(&v, &raw);
    spark.vStreak = VecMul(v, QvFixedMul(kStreakLength, emitter.nIntensity));
    const QV_VECTOR moving = VecMul(v, speed);
    // The car's motion is added after the streak is set, so the streak shows the heading relative
    // to the car while the spark still travels along with it.
    spark.vVelocity = {moving.x + emitter.vCarMotion.x, moving.y + emitter.vCarMotion.y,
                       moving.z + emitter.vCarMotion.z};
    spark.uCounter = kSparkLife;
}

}  // namespace

SPARK_EMITTER gaSparkEmitter[8] = {};
SPARK_RING gSparkRing = {};
BACK_FIRE gBackFire = {};

void InitialiseSparks()
{
    gSparkRing.uWrite = 0;
    gSparkRing.uOldest = 0;
    gSparkRing.uLive = 0;
    for (SPARK_EMITTER& emitter : gaSparkEmitter)
        emitter.boActive = 0;
    for (int c = 0; c < 4; ++c)
        gSparkRing.auColour[c] = kSparkColour[c];
}

void ClearSparkEmitters()
{
    for (SPARK_EMITTER& emitter : gaSparkEmitter)
        emitter.boActive = 0;
}

void Sparks_Emit(int car)
{
    if (car < 0 || car >= kMaxCars)
        return;
    SPARK_EMITTER& emitter = gaEffectCarView[car].Sparks;
    const int room = kSparks - gSparkRing.uLive;
    if (!emitter.boActive || room == 0)
        return;
    emitter.nIntensity = std::clamp(emitter.nIntensity, kWeakest, kOne);
    const std::int32_t speedScale = QvFixedMul(emitter.nIntensity, kSpeedShare);
    // One to nine sparks, cut to the free slots: with 95 live, at most 5.
    const int count = std::min(QvRand() % 9 + 1, room);
    for (int i = 0; i < count; ++i)
        EmitSpark(emitter, speedScale);
}

void Sparks_Update()
{
    // An empty ring has equal indexes, which the count below would take for 100 sparks.
    if (gSparkRing.uLive == 0)
        return;
    const int oldest = gSparkRing.uOldest;
    const int count = oldest < gSparkRing.uWrite ? gSparkRing.uWrite - oldest : kSparks - oldest + gSparkRing.uWrite;
    for (int i = 0; i < count; ++i) {
        SPARK& spark = gSparkRing.aSpark[(oldest + i) % kSparks];
        // All sparks start with the same counter, so they run out in the order they were emitted
        // and the one to free is at uOldest. The loop indexes from the copy in oldest, so moving
        // uOldest doesn't shift it.
        if (spark.uCounter == 0) {
            gSparkRing.uOldest = static_cast<std::uint8_t>((gSparkRing.uOldest + 1) % kSparks);
            --gSparkRing.uLive;
            continue;
        }
        --spark.uCounter;
        spark.vPosition = {spark.vPosition.x + spark.vVelocity.x, spark.vPosition.y + spark.vVelocity.y,
                           spark.vPosition.z + spark.vVelocity.z};
    }
}

void Sparks_Draw(int car)
{
    if (gSparkRing.uLive == 0 || car < 0 || car >= kMaxCars || gaEffectCarView[car].boCarCamera)
        return;
    for (int i = 0; i < gSparkRing.uLive; ++i) {
        const SPARK& spark = gSparkRing.aSpark[(gSparkRing.uOldest + i) % kSparks];
        // A spark starts at 8 and is first drawn at 6, after its second update; it then shows down
        // to 0.
        if (spark.uCounter >= kFirstDrawnCounter)
            continue;
        const QV_VECTOR end{spark.vPosition.x + spark.vStreak.x, spark.vPosition.y + spark.vStreak.y,
                            spark.vPosition.z + spark.vStreak.z};
        QvDrawLine(&end, &spark.vPosition, gSparkRing.auColour, nullptr);
    }
}

void InitBackFires()
{
    QvLog("Start InitBackFires");
    for (int i = 0; i < kBackFires; ++i) {
        QV_3D_BITMAP& flame = gBackFire.aFlame[i];
        flame = QV_3D_BITMAP{};
        flame.Extent[0] = flame.Extent[1] = -kFlameHalfSize;
        flame.Extent[3] = flame.Extent[4] = kFlameHalfSize;
        flame.uColour1 = kFlameAlpha;
        // The last flame links back to the first, so the slots form a closed ring.
        flame.pNext = &gBackFire.aFlame[(i + 1) % kBackFires];
        gBackFire.anCounter[i] = 0;
    }
    gBackFire.nCoolDown = kBackFireCoolDown;
    gBackFire.nSecondCoolDown = kBackFireSecondCoolDown;
    QvLog("Reset back fires");
    QvLog("End InitBackFires");
}
