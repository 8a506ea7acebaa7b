/*
 * Switches the surface effects on or off for a stage and turns the cars' particles into
 * camera-facing quads. InitializeEffects has to run first, since it sets gboEffectsOn, loads the
 * images and works out the wheel factors. DrawAllEffects then takes the cars one by one:
 * DrawCarEffects walks part of a car's particle pool, asks LookOfSprite for shape, image and
 * alpha, and collects the visible ones in gSprites. QueueSortedSprites hands them over at the end.
 * Drawing also writes to the pool, because a particle whose images have run out is given up here.
 */
#include "game/fx/effectdraw.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/tri.h"
#include "engine/sys/debug.h"
#include "game/car/gamebits.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamecam.h"
#include "game/flow/stagecond.h"
#include "game/fx/effectparams.h"
#include "game/fx/effects.h"
#include "game/fx/particles.h"
#include "game/fx/sparks.h"
#include "game/fx/tyremarks.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr const char* kSource = "Game/C_Files/Effects";

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kOwnViewportSprites = EffectsValue(EP_DRAW_DIRT_MY_VIEWPORT);
constexpr int kOtherViewportSprites = EffectsValue(EP_DRAW_DIRT_OTHER_VIEWPORT);
constexpr std::int32_t kInitialFollowSize = EffectsFixed(EP_INITIAL_FOLLOW_SIZE);
constexpr std::int32_t kMaxDustSize = EffectsFixed(EP_MAX_DUST_SIZE);
// Vegetation, snow, clods and stones are drawn only strictly between these two distances; clouds
// and spray ignore them.
constexpr std::int32_t kNearest = 3 * kOne;
constexpr std::int32_t kFarthest = 100 * kOne;
constexpr int kLeastCloudAlpha = 4;
constexpr int kNightCloudAlpha = 80;
constexpr int kSmallDisplayAlphaScale = 3;
constexpr std::uint8_t kSnowAlpha = 60;
constexpr std::uint8_t kSprayAlpha = 110;
constexpr std::int32_t kGrassAgeScale = 45875;      // 0.7
constexpr std::int32_t kSprayAgeScale = 163840;     // 2.5
constexpr std::uint8_t kSurfaceEffectType = QV_3DBMP_SCREEN;
constexpr std::int32_t kFallbackNear = 51118;       // 0.78
constexpr std::int32_t kFallbackFar = 14417;        // 0.22
constexpr int kStormyRainCountry = 6;
constexpr int kStormyRainStage = 2;
constexpr int kDarkRainCountry = 7;
constexpr int kDarkRainStage = 6;
constexpr int kRain = 3;
constexpr int kStormySeverity = 2;
constexpr std::uint8_t kNightMud = 50;
constexpr std::uint8_t kSchoolRainMud = 110;
constexpr std::uint8_t kStormyRainMud = 120;
constexpr std::uint8_t kDarkRainMud = 50;

struct SPRITE_ENTRY {
    QV_3D_BITMAP request;
    QV_TEXTURE* texture;
    std::int32_t depth;
    int mirror;
};

// One car's quads in one viewport. DrawCarEffects resets gnSprites and refills the list for each
// car, so sprites of two cars are not sorted against each other.
std::array<SPRITE_ENTRY, kEffectSprites> gSprites;
std::array<int, kEffectSprites> gSpriteOrder;
int gnSprites = 0;

// Sets x and y of two opposite corners relative to the particle. Both shapes are 2 * size wide and
// high: with size 10 the centred one spans x -10 to 10, the side-anchored one 0 to 20, and both
// span y -10 to 10. The z entries are not touched and stay zero from the cleared look.
void Shape(SPRITE_LOOK& look, SPRITE_SHAPE shape, std::int32_t size)
{
    const std::int32_t left = shape == SHAPE_CENTRED ? -size : 0;
    const std::int32_t right = shape == SHAPE_CENTRED ? size : 2 * size;
    look.cornerA[0] = left;
    look.cornerA[1] = -size;
    look.cornerB[0] = right;
    look.cornerB[1] = size;
}

bool InWindow(std::int32_t distance)
{
    return distance > kNearest && distance < kFarthest;
}

void LookOfCloud(SPRITE_LOOK& look, const EFFECT_SPRITE& sprite, int alphaScale)
{
    // The cloud grows with its age from the initial size. The clamp bounds it in both directions,
    // so a negative product is limited too.
    std::int32_t size = QvFixedMul(sprite.nSize, sprite.nTime) + kInitialFollowSize;
    size = std::clamp(size, -kMaxDustSize, kMaxDustSize);
    // Shifting by half the quad's height puts its lower y edge at the particle's own position,
    // since -size + size is 0.
    look.position.y += size;
    Shape(look, SHAPE_CENTRED, size);
    // An intensity of 100 at scale 3 gives 300 and is cut to 255, because the result has to fit a
    // byte. At night the floor of 80 also keeps the cloud above the drawing threshold.
    int alpha = std::min(sprite.uIntensity * alphaScale, 255);
    if (GetStageTimeOfDay() == kTimeOfDayNight)
        alpha = std::max(alpha, kNightCloudAlpha);
    look.alpha = static_cast<std::uint8_t>(alpha);
    look.drawn = alpha > kLeastCloudAlpha;
    // Loose sand jumps to the last image on its first tick, as 1 * 8 is cut to 7, while the other
    // clouds move on one image a tick. The age stops at 7, so a cloud is never freed through its
    // images.
    const int age = sprite.uKind == EFFECT_LOOSE_SAND ? sprite.nTicks * 8 : sprite.nTicks;
    look.image = std::min(age, 7);
}

// An image index of an age, or past the set's end: the particle has had its day.
void TakeImage(SPRITE_LOOK& look, int image, int count)
{
    // Freed makes DrawCarEffects give up the slot, whereas a look that is merely not drawn keeps
    // its particle.
    if (image >= count) {
        look.drawn = false;
        look.freed = true;
    } else {
        look.image = image;
    }
}

// The quad runs 6 * s along x from the particle and spans 4 * s in y; side and camera only move
// that span. When facing, left spray takes y from -4 * s to 0 and right spray 0 to 4 * s.
// Otherwise left takes -s to 3 * s and right -3 * s to s.
void LookOfSpray(SPRITE_LOOK& look, const EFFECT_SPRITE& sprite, bool facing)
{
    const std::int32_t s = sprite.nSize;
    look.alpha = kSprayAlpha;
    look.mirror = (facing && sprite.uVariant == kSprayRightSide) || (!facing && sprite.uVariant == kSprayLeftSide);
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (facing) {
        a = sprite.uVariant == kSprayLeftSide ? -4 * s : 0;
        b = sprite.uVariant == kSprayLeftSide ? 0 : 4 * s;
    } else {
        a = sprite.uVariant == kSprayLeftSide ? -s : -3 * s;
        b = sprite.uVariant == kSprayLeftSide ? 3 * s : s;
    }
    look.cornerA[1] = a;
    look.cornerB[0] = 6 * s;
    look.cornerB[1] = b;
    // At 2.5 images per unit of nTime, the 32 splash images run out when nTime reaches 12.8.
    TakeImage(look, QvFixedMul(sprite.nTime, kSprayAgeScale) >> 16, EffectImageCount(IMAGES_WATER_SPLASH));
}

void LogMissingImage(const EFFECT_SPRITE& sprite)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[0];
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    QvLog(QvFormatString("Under Wheels : %d %d %d %d", mechanics.anSurface[0], mechanics.anSurface[1],
                         mechanics.anSurface[2], mechanics.anSurface[3]));
    QvLog(QvFormatString("On Ground ?  : %d %d %d %d", dynamics.aboWheelOnGround[0], dynamics.aboWheelOnGround[1],
                         dynamics.aboWheelOnGround[2], dynamics.aboWheelOnGround[3]));
    for (const auto& weights : gaEffectCar[0].aaWeight) {
        QvLog(QvFormatString("%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", weights[0], weights[1], weights[2],
                             weights[3], weights[4], weights[5], weights[6], weights[7], weights[8], weights[9],
                             weights[10], weights[11], weights[12], weights[13], weights[14], weights[15]));
    }
    QvLog(QvFormatString("Kind : %d  Time : %d  Draw : %d", sprite.uKind, sprite.nTime, sprite.uFlags & SPRITE_DRAW));
}

QV_TEXTURE* ImageOf(const SPRITE_LOOK& look)
{
    // An index out of range and an image that was not loaded both give null, which DrawCarEffects
    // logs and skips.
    if (look.imageSet < 0 || look.imageSet >= kEffectImageSets || look.image < 0 || look.image >= kMaxImagesPerSet)
        return nullptr;
    return gapEffectImages[look.imageSet][look.image];
}

std::int32_t Distance(const QV_VECTOR& a, const QV_VECTOR& b)
{
    const QV_VECTOR d{a.x - b.x, a.y - b.y, a.z - b.z};
    return static_cast<std::int32_t>(QvVecLength(&d));
}

// The camera looks the way the car goes.
bool CameraFacesCar(int car)
{
    // The look vector has no y, so pitch plays no part. Only the sign of the dot product counts,
    // and an exact right angle passes as facing.
    const std::int16_t heading = gaEffectCarView[car].nCameraHeading;
    const QV_VECTOR look{QvSin(heading), 0, QvCos(heading)};
    return QvVecDot(&look, &gaEffectCarView[car].vForward) >= 0;
}

bool CockpitShown(int player)
{
    return player >= 0 && player < kCockpitPlayers && gaCockpit[player].boInteriorShown;
}

// Row 3 of the world matrix holds the position. Without a camera the origin is returned, and
// distances are then measured from there.
QV_VECTOR CameraPoint(int player)
{
    const QV_ACTOR* camera = player >= 0 && player < 2 ? gpCameraActor[player] : nullptr;
    if (camera == nullptr)
        return {};
    return {camera->WorldMatrix.m[3][0], camera->WorldMatrix.m[3][1], camera->WorldMatrix.m[3][2]};
}

void QueueSortedSprites()
{
    // Sorting indices avoids moving whole requests about. Farther quads go first so that nearer
    // ones blend over them; quads of equal depth come in no fixed order.
    for (int i = 0; i < gnSprites; ++i)
        gSpriteOrder[i] = i;
    std::sort(gSpriteOrder.begin(), gSpriteOrder.begin() + gnSprites,
              [](int a, int b) { return gSprites[a].depth > gSprites[b].depth; });
    for (int i = 0; i < gnSprites; ++i) {
        SPRITE_ENTRY& entry = gSprites[gSpriteOrder[i]];
        entry.request.pNext = nullptr;
        QvDraw3DBitmap(&entry.request, 1, entry.texture, kSurfaceEffectType, entry.mirror);
    }
}

bool RainStorm()
{
    return GetStageWeather() == kRain && GetStageWeatherSeverity() >= kStormySeverity;
}

// The brightness of flung clods on a dark or stormy stage, or 0 when they take the stage's light.
std::uint8_t FixedMudBrightness()
{
    // The order of the tests matters: a stormy night gives 50 rather than a rain value, and the
    // school is settled before the stage number is read. A storm on any stage but the two named
    // gives 0.
    if (GetStageTimeOfDay() == kTimeOfDayNight)
        return kNightMud;
    if (!RainStorm())
        return 0;
    if (gboInRallySchool)
        return kSchoolRainMud;
    const int country = RallyOf(gpGame_Data->uRallyStage);
    const int stage = StageOf(gpGame_Data->uRallyStage);
    if (country == kStormyRainCountry && stage == kStormyRainStage)
        return kStormyRainMud;
    if (country == kDarkRainCountry && stage == kDarkRainStage)
        return kDarkRainMud;
    return 0;
}

}  // namespace

// Starts from a cleared look, so an unknown kind or a particle outside the distance window comes
// back neither drawn nor freed. Such a particle keeps its slot, and its images are not checked for
// having run out while it is out of range.
SPRITE_LOOK LookOfSprite(const EFFECT_SPRITE& sprite, std::int32_t distance, bool facing, int alphaScale)
{
    SPRITE_LOOK look{};
    look.position = sprite.vPosition;
    look.imageSet = sprite.nImageSet;
    look.alpha = 255;
    switch (sprite.uKind) {
    case EFFECT_DUST:
    case EFFECT_LOOSE_SAND:
    case EFFECT_GREY_GRAVEL_DUST:
    case EFFECT_RED_GRAVEL_DUST:
        LookOfCloud(look, sprite, alphaScale);
        break;
    case EFFECT_VEGETATION:
        if (!InWindow(distance))
            return look;
        look.drawn = true;
        Shape(look, SHAPE_SIDE_ANCHORED, sprite.nSize);
        // Leaves take one image per unit of nTime, the other plants 0.7: a set of 16 lasts leaves
        // until 16 and grass until about 22.9.
        TakeImage(look,
                  sprite.nImageSet == IMAGES_LEAVES ? sprite.nTime >> 16 : QvFixedMul(sprite.nTime, kGrassAgeScale) >> 16,
                  EffectImageCount(sprite.nImageSet));
        break;
    case EFFECT_POWDER_SNOW:
    case EFFECT_SNOW_CLOUD:
        if (!InWindow(distance))
            return look;
        look.drawn = true;
        // Snow grows by the same formula as the clouds but without their size limit.
        Shape(look, SHAPE_SIDE_ANCHORED, QvFixedMul(sprite.nSize, sprite.nTime) + kInitialFollowSize);
        look.alpha = kSnowAlpha;
        look.mirror = (sprite.uFlags & PARTICLE_FIRST_WHEEL) ? 1 : 0;
        // The halving is done before the shift, as / binds tighter than >>. Each image lasts two
        // units of nTime, so a set of 16 ends at 32.
        TakeImage(look, sprite.nTime / 2 >> 16, EffectImageCount(sprite.nImageSet));
        break;
    case EFFECT_MUD:
        if (!InWindow(distance))
            return look;
        look.drawn = true;
        look.imageSet = sprite.uVariant == 0 ? IMAGES_CLOD_A : IMAGES_CLOD_B;
        Shape(look, SHAPE_CENTRED, sprite.nSize);
        // With three ticks per image, the 8 clod images are used up at tick 24.
        TakeImage(look, sprite.nTicks / 3, EffectImageCount(look.imageSet));
        break;
    case EFFECT_GREY_STONE:
    case EFFECT_RED_STONE:
    case EFFECT_DRY_MUD:
        if (!InWindow(distance))
            return look;
        look.drawn = true;
        // Multiplying before halving loses less to rounding: 5 gives 7, where halving first would
        // give 6.
        Shape(look, SHAPE_CENTRED, sprite.nSize * 3 / 2);
        if (sprite.uKind == EFFECT_DRY_MUD) {
            look.imageSet = IMAGES_DRY_MUD;
            TakeImage(look, sprite.nTicks, EffectImageCount(IMAGES_DRY_MUD));
        } else {
            look.imageSet = sprite.uKind == EFFECT_GREY_STONE ? IMAGES_GREY_GRAVEL : IMAGES_RED_GRAVEL;
            // Stones hold each image for 8 ticks and end at tick 64; dry mud changes every tick
            // and ends at 16.
            TakeImage(look, sprite.nTicks / 8, EffectImageCount(look.imageSet));
        }
        break;
    case EFFECT_SPRAY:
        look.drawn = true;
        LookOfSpray(look, sprite, facing);
        break;
    default:
        break;
    }
    return look;
}

// SetTrackSurfaceEffects must have summed the stage's surfaces before this runs, because
// LoadEffectImages picks its sets by those totals.
void InitializeEffects()
{
    QvLog("Started InitializeEffects");
    gboFixedMudBrightness = 0;
    guFixedMudBrightness = FixedMudBrightness();
    if (guFixedMudBrightness != 0) {
        gboFixedMudBrightness = 1;
        QvLog(QvFormatString("Fixed Mud Brightness : %d", guFixedMudBrightness));
    }
    if (QvGet3DBitmapsEnabled() == 1 && !IsBonusBit(38, 1)) {
        gboEffectsOn = 1;
        QvLog("Have 3D Hardware which can do 3D Bitmaps so doing effects");
        LoadEffectImages();
        ResetWheelEmitters();
        QvLog("Triangles Initialised");
        QvInitialiseTriangles();
    } else {
        gboEffectsOn = 0;
        QvLog("Triangles Initialised as otherwise brake lights crash it");
        // The triangles are set up in both branches, since the brake lights need them even when
        // there are no effects.
        QvInitialiseTriangles();
        QvLog("No 3D Hardware or does not support 3D Bitmaps so No effects");
        QvLog("Or its a secret mode");
    }
    for (int player = 0; player < gnNumViewports && player < kMaxCars; ++player) {
        SetupWheelFactors(player);
        gaEffectCar[player].Barrier.boSet = 0;
    }
    InitBackFires();
    QvLog("Ended InitializeEffects");
}

// Expresses the wheel's x as a share of the way from the rear body corner to the front one. With
// front 2, rear -2 and the wheel at 1.12, near is 3.12 / 4 = 0.78 and far 0.22. A missing wheel
// actor leaves the car's earlier factors unchanged.
void SetupWheelFactors(int player)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[player];
    const QV_ACTOR* wheel = ActorOfRef(dynamics.auWheelActor[0]);
    if (wheel == nullptr) {
        QvLog(QvFormatString("SetupWheelFactors returning as wheel actor NULL for Player : %d", player));
        return;
    }
    EFFECT_CAR& car = gaEffectCar[player];
    const std::int32_t x = wheel->LocalMatrix.m[3][0];
    const std::int32_t front = dynamics.avBodyCorner[0].x;
    const std::int32_t rear = dynamics.avBodyCorner[2].x;
    // Equal corners would make the division below one by zero, so fixed factors stand in.
    if (front == rear) {
        car.nNearFactor = kFallbackNear;
        car.nFarFactor = kFallbackFar;
        QvTryBoolFailed("Could not determine wheel contact factors", __LINE__, kSource);
        return;
    }
    car.nNearFactor = QvFixedDiv(x - rear, front - rear);
    car.nFarFactor = kOne - car.nNearFactor;
    QvLog(QvFormatString("Near %d  Far %d", car.nNearFactor, car.nFarFactor));
}

void DrawAllEffects(int viewport)
{
    if (!gboEffectsOn)
        return;
    for (int car = 0; car < gnNumViewports && car < kMaxCars; ++car)
        DrawCarEffects(viewport, car);
}

// Sprites beyond the list's capacity are dropped silently. One added before DrawCarEffects resets
// the count is lost, so calls belong between that reset and QueueSortedSprites.
void AddEffectSprite(QV_TEXTURE* texture, std::int32_t depth, const QV_3D_BITMAP& request, int mirror)
{
    if (gnSprites >= kEffectSprites)
        return;
    gSprites[gnSprites++] = {request, texture, depth, mirror};
}

void DrawCarEffects(int viewport, int car)
{
    const int alphaScale = gpGame_Data->Options.Graphics.uScreenSize == 0 ? kSmallDisplayAlphaScale : 1;
    gnSprites = 0;
    const bool own = viewport == car;
    // This return comes before the tyre marks, so the car's own cockpit view leaves those out as
    // well.
    if (own && CockpitShown(car))
        return;
    const int count = own ? kOwnViewportSprites : kOtherViewportSprites;
    const QV_VECTOR camera = CameraPoint(car);
    if (GetStageTimeOfDay() != kTimeOfDayNight)
        DrawTyreMarks(car);
    EFFECT_CAR& pool = gaEffectCar[car];
    const bool forward = gaEffectCarView[car].nSpeed > 0;
    bool facingKnown = false;
    bool facing = false;
    for (int i = 0; i < count; ++i) {
        // Walks up through the ring of slots when the car moves forward and down otherwise. Adding
        // 199 keeps the left side of % from going negative for counts up to 199; a negative result
        // would index before the array.
        const int slot = forward ? (pool.nNext + i - count + 199) % kEffectParticles
                                 : (pool.nNext - i + 199) % kEffectParticles;
        EFFECT_SPRITE& sprite = pool.aSprite[slot];
        if (!(sprite.uFlags & SPRITE_DRAW))
            continue;
        // The answer is the same for every spray of this car, so it is worked out once, and only
        // when a spray turns up.
        if (sprite.uKind == EFFECT_SPRAY && !facingKnown) {
            facing = CameraFacesCar(car);
            facingKnown = true;
        }
        const std::int32_t distance = Distance(camera, sprite.vPosition);
        const SPRITE_LOOK look = LookOfSprite(sprite, distance, facing, alphaScale);
        if (look.freed) {
            // Clearing the flags removes SPRITE_DRAW too, so viewports drawn later no longer show
            // the particle either.
            sprite.uFlags = 0;
            pool.aboFreeRequest[slot] = 1;
            continue;
        }
        if (!look.drawn)
            continue;
        QV_3D_BITMAP request{};
        request.Position = look.position;
        for (int k = 0; k < 3; ++k) {
            request.Extent[k] = look.cornerA[k];
            request.Extent[3 + k] = look.cornerB[k];
        }
        request.uColour1 = look.alpha;
        request.uCopied = 1;
        request.uColour2 = sprite.uBrightness;
        QV_TEXTURE* texture = ImageOf(look);
        if (texture == nullptr) {
            LogMissingImage(sprite);
            continue;
        }
        // The depth comes from the look's position, not the particle's, because LookOfCloud has
        // moved clouds in y.
        AddEffectSprite(texture, Distance(camera, look.position), request, look.mirror);
    }
    QueueSortedSprites();
}
