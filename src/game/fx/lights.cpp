/*
 * Keeps the cars' lamps: where they sit, whether they flicker, which viewport sees them, and the
 * outlines, glow sprites and trails drawn for them. The lamp tables are built at compile time;
 * InitialiseAllLights turns them into lamp centres, colours and textures in gCarLights, so the
 * glow textures must be loaded before it. Each frame UpdateCarLights works out flicker, visibility
 * and world positions, and DrawCarLightBeams reads them back for one viewport. BreakCarLight marks
 * spot lamps broken in the damage record, which the front glows then skip. The stage's ambient
 * colours and scene light are also set here.
 */
#include "game/fx/lights.h"

#include "common/engine_services.h"
#include "engine/sys/rand.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/3d/ff.h"
#include "engine/3d/light.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/tri.h"
#include "engine/sys/debug.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/texmaker.h"
#include "game/car/damage.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/car/cartypes.h"
#include "game/flow/gamecam.h"
#include "game/flow/mechanics.h"
#include "game/flow/stagecond.h"
#include "game/fx/effects.h"
#include "game/fx/sky.h"
#include "game/fx/weather.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kPointLight = 0;
constexpr std::int32_t kSceneLightDistance = 100 * kOne;
constexpr DWORD kGlowImageFlags = QVTF_BMP | QVTF_KEY_COLOUR | QVTF_MAY_QUARTER;
constexpr std::uint8_t kGlowDrawFlags = QV_3DBMP_SCREEN | QV_3DBMP_GLOW;
constexpr int kNoLampsHardwareClass = 6;
constexpr int kNightTimeOfDay = 8;
constexpr int kDaylightColour = 1;  // the track light that keeps the day's level at night too
constexpr int kSecondActorSet = 2;
constexpr int kHeadlampStrength = 200;
constexpr int kRearGlowStrength = 100;
constexpr int kReversingGlowStrength = 80;
// Straight behind the car, 90 degrees times 720 is 64800, just under 1.0, so the strongest glow
// stays inside the 16.16 unit range.
constexpr std::int32_t kRearIntensityStep = 720;      // 0.011 a degree
constexpr std::int32_t kFlickerIntensityStep = 360;  // 0.0055 a degree
// Together with the zero this gives five dim updates in a row: the counter passes 0, -1, -2, -3
// and -4 before a new steady spell is drawn.
constexpr int kFlickerRestart = -4;
constexpr std::int32_t kFlickerScale = 500 * kOne;
constexpr std::int32_t kFlickerCeiling = kOne * 6 / 5;  // 1.2
constexpr std::int32_t kOutlinePull = kOne;             // outlines drawn 1.0 towards the camera
constexpr std::int32_t kGlowPull = kOne / 4;
// A car that moves further than this along one axis between frames is taken to have been placed
// anew, and its trail is restarted.
constexpr std::int32_t kTrailJump = 4 * kOne;
constexpr std::int32_t kTrailWidthScale = kOne / 20;  // 0.05
constexpr std::int32_t kTrailSpan = kOne / 10;        // 0.1
constexpr int kTrailAlpha = 200;
constexpr std::int32_t kFirstLampBreak = kOne / 5;
constexpr std::int32_t kSecondLampBreak = kOne * 2 / 5;
constexpr std::int64_t kLampBreakReach = 10000LL * kOne;

// Glow sprites shared by every car: half size, alpha value.
struct GLOW_SPRITE {
    std::int32_t half;
    int alpha;
};
enum SPRITE { SPRITE_BRAKE, SPRITE_TAIL, SPRITE_REVERSING, SPRITE_HEADLAMP, SPRITE_HEADLAMP_SMALL, kSpriteCount };
// Rows follow the SPRITE order, as both DrawRearGlow and SetUpSprites index by it. DrawFrontGlows
// takes its strength from kHeadlampStrength directly, so changing the alpha of a headlamp row
// alone has no effect.
constexpr GLOW_SPRITE kSprites[kSpriteCount] = {
    {kOne / 5, kRearGlowStrength},           {kOne * 15 / 100, kRearGlowStrength},
    {kOne * 15 / 100, kReversingGlowStrength}, {kOne * 3 / 10, kHeadlampStrength},
    {kOne * 15 / 100, kHeadlampStrength},
};

// Copied by position into aauColour, so the rows must keep the order of the lamp colour indexes.
// The last three are the dimmer set shown during a flicker.
constexpr std::uint8_t kColours[kLampColours][4] = {
    {255, 10, 10, 128}, {180, 10, 10, 128}, {200, 200, 200, 128},
    {128, 5, 5, 120},   {128, 5, 5, 120},   {128, 128, 128, 120},
};
// The car type whose tail lamps are white.
constexpr int kWhiteTailType = 5;
constexpr std::uint8_t kWhiteTail[4] = {200, 200, 200, 128};
constexpr std::uint8_t kDimWhiteTail[4] = {128, 128, 128, 120};

// --- The lamp tables -------------------------------------------------------------------------

constexpr std::int32_t Fixed(double value)
{
    // Truncates towards zero, so -0.033 becomes -2162 and not -2163.
    return static_cast<std::int32_t>(value * kOne);
}

constexpr QV_VECTOR Point(double x, double y, double z)
{
    return {Fixed(x), Fixed(y), Fixed(z)};
}

// Regular outlines of 4, 5, 6 and 8 corners around the lamp's centre, (across, up), turning the
// same way as the tabulated outlines.
struct UNIT_POINT {
    double across;
    double up;
};
constexpr UNIT_POINT kSquare[] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
constexpr UNIT_POINT kPentagon[] = {{0, 1}, {-0.951, 0.309}, {-0.588, -0.809}, {0.588, -0.809}, {0.951, 0.309}};
constexpr UNIT_POINT kHexagon[] = {{1, 0}, {0.5, 0.866}, {-0.5, 0.866}, {-1, 0}, {-0.5, -0.866}, {0.5, -0.866}};
constexpr UNIT_POINT kOctagon[] = {{1, 0},  {0.707, 0.707},   {0, 1},  {-0.707, 0.707},
                                   {-1, 0}, {-0.707, -0.707}, {0, -1}, {0.707, -0.707}};

// A lamp of n corners at (x, y, z), half as high and as wide as given.
struct LAMP_PLACE {
    double x, y, z, halfUp, halfAcross;
};

constexpr LAMP_OUTLINE Ring(int n, const LAMP_PLACE& p)
{
    // Any count other than 4, 5 or 6 falls through to the octagon, which has eight corners, so n
    // must not exceed 8.
    const UNIT_POINT* unit = n == 4 ? kSquare : n == 5 ? kPentagon : n == 6 ? kHexagon : kOctagon;
    LAMP_OUTLINE outline{};
    outline.nPoints = n;
    // For a square brake lamp the first corner is one half-width out and one half-height down: z
    // 0.73 + 0.04 = 0.77 and y 0.04 - 0.06 = -0.02. x is the same for every corner, so the ring
    // stands upright across the car.
    for (int i = 0; i < n; ++i)
        outline.avPoint[i] = Point(p.x, p.y + unit[i].up * p.halfUp, p.z + unit[i].across * p.halfAcross);
    return outline;
}

// Where the lamps sit on the cars' bodies: the rear lamps in the corners of the tail, the
// reversing lamps further in, the centre lamp high over the rear window; headlamps and spot lamps
// across the nose.
constexpr LAMP_PLACE kBrakePlace = {-1.9, 0.04, 0.73, 0.06, 0.04};
constexpr LAMP_PLACE kTailPlace = {-1.9, -0.09, 0.68, 0.04, 0.09};
constexpr LAMP_PLACE kReversingPlace = {-1.9, -0.09, 0.46, 0.04, 0.06};
constexpr LAMP_PLACE kCentrePlace = {-1.31, 0.56, 0.0, 0.01, 0.1};
constexpr LAMP_PLACE kCentrePairPlace = {-1.31, 0.56, 0.2, 0.01, 0.06};
constexpr double kHeadlampX = 1.971;
constexpr double kHeadlampY = -0.033;
// Types with two headlamps use the first two entries, and those with four add the inner pair.
constexpr double kHeadlampZ[] = {-0.488, 0.492, -0.3, 0.3};
constexpr double kSpotX = 2.1;
constexpr double kSpotY = 0.03;

// The counts and kinds each car type has.
struct LAMP_COUNTS {
    int brake, tail, reversing;
    CENTRE_KIND centre;
    int headlamps, spots;
    bool tailHidden;
};
// Indexed by car type. Headlamps and spot lamps share one array in CAR_LAMPS, and the largest sum
// here is 8, so a bigger row needs a bigger array. Type 0's brake count is not read, because its
// measured outline brings its own.
constexpr LAMP_COUNTS kLampCounts[kCarTypeCount] = {
    {6, 6, 4, CENTRE_NONE, 2, 4, true},           {4, 4, 4, CENTRE_NONE, 2, 4, true},
    {4, 4, 6, CENTRE_WITH_BRAKES, 2, 2, true},    {4, 4, 4, CENTRE_NONE, 2, 6, false},
    {4, 4, 4, CENTRE_NONE, 2, 2, true},           {4, 4, 4, CENTRE_NONE, 2, 4, false},
    {4, 4, 4, CENTRE_PAIR_WITH_TAIL, 2, 4, true}, {6, 4, 4, CENTRE_NONE, 2, 4, false},
    {6, 4, 4, CENTRE_NONE, 4, 4, false},          {6, 6, 6, CENTRE_NONE, 2, 6, true},
    {4, 4, 4, CENTRE_NONE, 2, 4, false},          {5, 5, 5, CENTRE_WITH_BRAKES, 4, 4, true},
    {8, 8, 6, CENTRE_NONE, 4, 4, false},          {4, 4, 4, CENTRE_NONE, 2, 6, true},
};

// The first car type's brake lamps and nose lamps, and the third's centre lamp, as measured.
constexpr LAMP_OUTLINE kMeasuredBrake = {6,
                                         {Point(-1.798, 0.022, 0.760), Point(-1.826, 0.061, 0.740),
                                          Point(-1.891, 0.102, 0.711), Point(-1.931, 0.037, 0.701),
                                          Point(-1.897, 0.011, 0.716), Point(-1.891, -0.024, 0.722)}};
// Two headlamps followed by four spot lamps, matching the counts in type 0's row; the two must
// change together.
constexpr QV_VECTOR kMeasuredFront[] = {Point(1.971, -0.033, -0.488), Point(1.970, -0.034, 0.492),
                                        Point(2.114, 0.031, -0.303),  Point(2.033, 0.206, -0.111),
                                        Point(2.033, 0.205, 0.113),   Point(2.114, 0.030, 0.308)};
constexpr LAMP_OUTLINE kMeasuredCentre = {4,
                                          {Point(-1.303, 0.571, 0.104), Point(-1.303, 0.571, -0.104),
                                           Point(-1.326, 0.554, -0.104), Point(-1.326, 0.554, 0.104)}};
constexpr int kMeasuredType = 0;
constexpr int kMeasuredCentreType = 2;

// Builds one side's lamps, the one with positive z; the partner is mirrored when positions are set
// up or outlines drawn. The centre outline stays empty, with no points, for types without a centre
// lamp.
constexpr CAR_LAMPS BuildLamps(int type)
{
    const LAMP_COUNTS& c = kLampCounts[type];
    CAR_LAMPS lamps{};
    lamps.Brake = type == kMeasuredType ? kMeasuredBrake : Ring(c.brake, kBrakePlace);
    lamps.Tail = Ring(c.tail, kTailPlace);
    lamps.Reversing = Ring(c.reversing, kReversingPlace);
    lamps.nCentreKind = c.centre;
    if (type == kMeasuredCentreType)
        lamps.Centre = kMeasuredCentre;
    else if (c.centre == CENTRE_PAIR_WITH_TAIL)
        lamps.Centre = Ring(4, kCentrePairPlace);
    else if (c.centre == CENTRE_WITH_BRAKES)
        lamps.Centre = Ring(4, kCentrePlace);
    lamps.nHeadlamps = c.headlamps;
    lamps.nSpotLamps = c.spots;
    lamps.boTailHiddenWhileBraking = c.tailHidden;
    if (type == kMeasuredType) {
        for (int i = 0; i < 6; ++i)
            lamps.avFront[i] = kMeasuredFront[i];
        // Returns before the generated front lamps below, which would otherwise overwrite the
        // measured ones.
        return lamps;
    }
    // Headlamps fill the start of avFront and spot lamps follow at nHeadlamps + i, an order the
    // placing, drawing and breaking code rely on. Four spot lamps land at z -0.3, -0.1, 0.1 and
    // 0.3, the middles of four equal parts.
    for (int i = 0; i < c.headlamps; ++i)
        lamps.avFront[i] = Point(kHeadlampX, kHeadlampY, kHeadlampZ[i]);
    // Spot lamps in a row across the nose, evenly spread over 0.8.
    for (int i = 0; i < c.spots; ++i)
        lamps.avFront[c.headlamps + i] = Point(kSpotX, kSpotY, -0.4 + 0.8 * (i + 0.5) / c.spots);
    return lamps;
}

template <std::size_t... Type>
constexpr auto BuildAllLamps(std::index_sequence<Type...>)
{
    // Expands to one BuildLamps call per car type, so the array's index is the car type.
    return std::array<CAR_LAMPS, sizeof...(Type)>{BuildLamps(static_cast<int>(Type))...};
}

constexpr auto kLampTables = BuildAllLamps(std::make_index_sequence<kCarTypeCount>());

// --- Set-up ---------------------------------------------------------------------------------

QV_3D_BITMAP gaSprite[kSpriteCount] = {};

// Averages the corners, not the outlines, so when two are given the one with more corners weighs
// more. The sums are 64-bit to keep several 16.16 values from overflowing, and no corners at all
// give the zero vector instead of a division by zero.
QV_VECTOR Average(const LAMP_OUTLINE& a, const LAMP_OUTLINE* b = nullptr)
{
    std::int64_t sum[3] = {};
    int n = 0;
    for (const LAMP_OUTLINE* outline : {&a, b}) {
        if (outline == nullptr)
            continue;
        for (int i = 0; i < outline->nPoints; ++i) {
            sum[0] += outline->avPoint[i].x;
            sum[1] += outline->avPoint[i].y;
            sum[2] += outline->avPoint[i].z;
        }
        n += outline->nPoints;
    }
    if (n == 0)
        return {};
    return {static_cast<std::int32_t>(sum[0] / n), static_cast<std::int32_t>(sum[1] / n),
            static_cast<std::int32_t>(sum[2] / n)};
}

// z runs across the car, so negating it gives the same lamp on the other side.
QV_VECTOR Mirrored(const QV_VECTOR& v)
{
    return {v.x, v.y, -v.z};
}

bool HoverBonus()
{
    return IsBonusBit(38, 1) != 0;
}

bool WobbleBonus()
{
    return IsBonusBit(38, 0) != 0;
}

// Sets two opposite corners of a square, leaving the third component at 0. The sprites are shared,
// so repeating this for every car writes the same values again.
void SetUpSprites()
{
    for (int s = 0; s < kSpriteCount; ++s) {
        const std::int32_t h = kSprites[s].half;
        gaSprite[s] = QV_3D_BITMAP{};
        gaSprite[s].Extent[0] = -h;
        gaSprite[s].Extent[1] = -h;
        gaSprite[s].Extent[3] = h;
        gaSprite[s].Extent[4] = h;
    }
}

// The size must be asked for before another file is loaded, as it belongs to the last load. The
// file's buffer is freed once the texture is made; a missing file gives null, which DrawSprite
// skips.
QV_TEXTURE* LoadGlow(const char* name)
{
    const void* image = QvMallocLoadFile(name, QV_PATH_CD);
    if (image == nullptr)
        return nullptr;
    QV_TEXTURE* texture = QvImageToTexture(image, QvGetLastFileSize(), kGlowImageFlags);
    QvHeapFree(const_cast<void*>(image));
    return texture;
}

// --- Per frame ------------------------------------------------------------------------------

bool IsSlot(int car)
{
    return car >= 0 && car < kMaxCars;
}

int SlotOf(const CAR_DYNAMICS* dynamics)
{
    // Masking works as a wrap into the array only while kMaxCars is a power of two.
    return dynamics->nSlot & (kMaxCars - 1);
}

// Null for a type outside the table, so callers must check; CarLampsOf clamps the type instead.
const CAR_LAMPS* LampsOf(const CAR_DYNAMICS* dynamics)
{
    const int type = dynamics->nCarType;
    return type >= 0 && type < kCarTypeCount ? &kLampTables[static_cast<std::size_t>(type)] : nullptr;
}

bool LampsOn(const CAR_DYNAMICS* dynamics)
{
    return dynamics->boBrakeLights || dynamics->boHeadlights || dynamics->boReversingLights;
}

int ViewportsSeen()
{
    return gnNumViewports == 2 && !gboInRallySchool ? 2 : 1;
}

// Sound electrics never flicker. Damaged ones alternate: while the counter is positive the lamps
// are steady and it counts down, then five dim updates follow and a new steady spell is chosen.
void UpdateFlicker(CAR_LIGHT_STATE& lights, int slot)
{
    const std::int32_t level = gaDamage[slot].DamageLevel[ELECTRICS];
    if (level == 0) {
        lights.boFlicker = 0;
        return;
    }
    if (lights.nFlickerCounter >= 1) {
        lights.boFlicker = 0;
        --lights.nFlickerCounter;
        return;
    }
    lights.boFlicker = 1;
    if (lights.nFlickerCounter <= kFlickerRestart) {
        // Takes its random number from the weather's table and advances the shared index, wrapping
        // at the end.
        const std::int32_t r = gWeather.anRandom[gWeather.nRandomIndex];
        gWeather.nRandomIndex = (gWeather.nRandomIndex + 1) % kWeatherRandoms;
        // Worse damage means shorter steady spells. With a random value of 0.5, a level of 0.2
        // gives 500 * 0.5 * 1.0 = 250 updates, and a level of 1.0 gives 50.
        const std::int32_t span = QvFixedMul(QvFixedMul(kFlickerScale, r), kFlickerCeiling - level);
        lights.nFlickerCounter = static_cast<std::int16_t>(span >> 16);
    } else {
        --lights.nFlickerCounter;
    }
}

// How far the camera's view heading turns from square across the car, in 4096ths of a turn:
// up to a quarter turn towards the car's nose it sees the car's rear (at a quarter turn straight
// behind), below 0 its front. The angle between the two is a quarter turn less this.
int ViewTurn(const QV_ACTOR& car, int viewport)
{
    std::int16_t heading = 0;
    CameraHeadingToTarget(&heading, viewport);
    // The view direction is level, built from the heading alone, so the camera's pitch plays no
    // part in what counts as front or rear.
    const QV_VECTOR view{QvSin(heading), 0, QvCos(heading)};
    QV_VECTOR forward{car.WorldMatrix.m[0][0], car.WorldMatrix.m[0][1], car.WorldMatrix.m[0][2]};
    QV_VECTOR unit{};
    QvVecNormalise(&unit, &forward);
    const std::int32_t c = QvVecDot(&view, &unit);
    // Rounding can push the dot product of two unit vectors to or past 1.0, outside what the
    // arcsine takes, so both ends are answered directly. A product of 0.5 is 30 degrees, or about
    // 341.
    if (c >= kOne)
        return QV_QUARTER_TURN;
    if (c <= -kOne)
        return -QV_QUARTER_TURN;
    return QvFixedArcSin(c);
}

// Clears both flags for every viewport first, so with all lamps off nothing is placed or glows.
// Otherwise a viewport sees either the rear or the front, and exactly square across counts as the
// rear with intensity 0.
void UpdateVisibility(CAR_LIGHT_STATE& lights, const CAR_DYNAMICS* dynamics, const QV_ACTOR& car)
{
    for (int v = 0; v < kLightViewports; ++v) {
        lights.aboRearSeen[v] = 0;
        lights.aboFrontSeen[v] = 0;
        lights.anIntensity[v] = 0;
    }
    if (!LampsOn(dynamics))
        return;
    // So much a degree from square across the car.
    const std::int32_t step = lights.boFlicker ? kFlickerIntensityStep : kRearIntensityStep;
    for (int v = 0; v < ViewportsSeen(); ++v) {
        const int turn = ViewTurn(car, v);
        (turn >= 0 ? lights.aboRearSeen : lights.aboFrontSeen)[v] = 1;
        // Straight behind, 1024 * 360 * 720 / 4096 = 64800. The product is about 265 million,
        // which still fits 32 bits, but a step some eight times larger would not.
        lights.anIntensity[v] = std::abs(turn) * 360 * step / QV_TRIG_TABLE_SIZE;
    }
}

// The lamps and their glows shrink with the drawn body.
QV_VECTOR Shrunk(const QV_VECTOR& point, const DRAWN_BODY_SCALE& body)
{
    // The lift is added after scaling, so it is not shrunk itself; Unshrunk has to undo the two in
    // the opposite order.
    return {QvFixedMul(point.x, body.nScale), QvFixedMul(point.y, body.nScale) + body.nLift,
            QvFixedMul(point.z, body.nScale)};
}

QV_VECTOR Unshrunk(const QV_VECTOR& point, const DRAWN_BODY_SCALE& body)
{
    // The scale must not be zero here.
    return {QvFixedDiv(point.x, body.nScale), QvFixedDiv(point.y - body.nLift, body.nScale),
            QvFixedDiv(point.z, body.nScale)};
}

QV_VECTOR ToWorld(const QV_ACTOR& car, const QV_VECTOR& point, const DRAWN_BODY_SCALE& body)
{
    const QV_VECTOR shrunk = Shrunk(point, body);
    QV_VECTOR world{};
    QvApplyMatrixToVector(&world, &shrunk, &car.WorldMatrix);
    return world;
}

std::int32_t Distance(const QV_VECTOR& a, const QV_VECTOR& b)
{
    const QV_VECTOR d{a.x - b.x, a.y - b.y, a.z - b.z};
    return static_cast<std::int32_t>(QvVecLength(&d));
}

// Adds the lamp's world position to the front of its trail, with index 0 the newest point. The
// movement is measured against vLastBody, which DrawCarLightBeams stores after drawing, so it
// spans one drawn frame.
void FeedTrail(CAR_LIGHT_STATE& lights, int k, const QV_VECTOR& lamp, const CAR_DYNAMICS* dynamics)
{
    QV_VECTOR (&trail)[kTrailPoints] = lights.aavTrail[k];
    std::int32_t (&width)[kTrailPoints] = lights.aanTrailWidth[k];
    const QV_VECTOR& body = dynamics->vPosition;
    const QV_VECTOR& last = lights.vLastBody;
    if (std::abs(body.x - last.x) > kTrailJump || std::abs(body.y - last.y) > kTrailJump ||
        std::abs(body.z - last.z) > kTrailJump) {
        // After a jump every point is set to the lamp, which folds the ribbon to nothing;
        // otherwise it would stretch from the old place to the new one.
        std::fill(std::begin(trail), std::end(trail), lamp);
        std::fill(std::begin(width), std::end(width), 0);
        return;
    }
    // Source and destination overlap and move towards the end, so the copy must run backwards or
    // the first point would be smeared over the whole trail. The oldest point drops off.
    std::copy_backward(std::begin(trail), std::end(trail) - 1, std::end(trail));
    std::copy_backward(std::begin(width), std::end(width) - 1, std::end(width));
    trail[0] = lamp;
    // Faster movement widens the ribbon up to a limit: a step of 0.2 gives a spread of 0.6, which
    // times 0.05 is at most 0.03 of extra width, cut down by a random share.
    const std::int32_t spread = std::min(kOne, 3 * Distance(trail[0], trail[1]));
    const auto chance = static_cast<std::int32_t>(static_cast<std::int64_t>(QvRand()) * kOne / QV_RAND_MAX);
    width[0] = QvFixedMul(QvFixedMul(spread, kTrailWidthScale), chance);
}

// The headlight damage of a side also puts out that side's rear lamps, since the rear drawing and
// placing code ask here too.
bool SideDamaged(const CAR_DYNAMICS* dynamics, bool mirrored)
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    GetHeadlightDamage(&first, &second, dynamics);
    return (mirrored ? second : first) != 0;
}

void PlaceRearLamps(CAR_LIGHT_STATE& lights, const CAR_DYNAMICS* dynamics, const CAR_LAMPS& lamps,
                    const QV_ACTOR& car)
{
    struct LIT {
        REAR_LAMP lamp;
        bool on;
    };
    // These conditions mirror the ones under which the draw functions show each lamp. A lamp that
    // is drawn but not placed here would glow at a position left from an earlier frame.
    const LIT lit[] = {
        {LAMP_BRAKE, dynamics->boBrakeLights != 0},
        {LAMP_BRAKE_MIRRORED, dynamics->boBrakeLights != 0},
        {LAMP_TAIL, dynamics->boHeadlights != 0},
        {LAMP_TAIL_MIRRORED, dynamics->boHeadlights != 0},
        {LAMP_REVERSING, dynamics->boReversingLights != 0},
        {LAMP_REVERSING_MIRRORED, dynamics->boReversingLights != 0},
        {LAMP_CENTRE, (lamps.nCentreKind == CENTRE_WITH_BRAKES && dynamics->boBrakeLights) ||
                          (lamps.nCentreKind == CENTRE_PAIR_WITH_TAIL && dynamics->boHeadlights)},
        {LAMP_CENTRE_MIRRORED, lamps.nCentreKind == CENTRE_PAIR_WITH_TAIL && dynamics->boHeadlights},
    };
    // The trails are kept for a single viewport only; DrawBrakeLamps tests the same condition.
    const bool trails = HoverBonus() && gnNumViewports == 1;
    const DRAWN_BODY_SCALE body = DrawnBodyScale(SlotOf(dynamics));
    for (const LIT& l : lit) {
        // Centre lamps belong to neither side, so side damage does not put them out. Among the
        // others, an odd index is the mirrored lamp.
        const bool centre = l.lamp >= LAMP_CENTRE;
        if (!l.on || (!centre && SideDamaged(dynamics, (l.lamp & 1) != 0)))
            continue;
        lights.avLamp[l.lamp] = ToWorld(car, lights.avRearLamp[l.lamp], body);
        if (trails && (l.lamp == LAMP_BRAKE || l.lamp == LAMP_BRAKE_MIRRORED))
            FeedTrail(lights, l.lamp, lights.avLamp[l.lamp], dynamics);
    }
}

bool SpotLampsShown()
{
    return GetStageTimeOfDay() == kNightTimeOfDay && !gboMediumDetailCar;
}

void PlaceFrontLamps(CAR_LIGHT_STATE& lights, const CAR_DYNAMICS* dynamics, const CAR_LAMPS& lamps,
                     const QV_ACTOR& car)
{
    // Spot lamps come last, so leaving them out just shortens the run and the headlamps keep their
    // indexes.
    const int count = lamps.nHeadlamps + (SpotLampsShown() ? lamps.nSpotLamps : 0);
    const DRAWN_BODY_SCALE body = DrawnBodyScale(SlotOf(dynamics));
    // Front lamps share avLamp with the rear ones and start after them, at kRearLamps;
    // DrawFrontGlows reads them back with the same offset.
    for (int i = 0; i < count && i < kFrontLamps; ++i)
        lights.avLamp[kRearLamps + i] = ToWorld(car, lamps.avFront[i], body);
}

// --- Drawing --------------------------------------------------------------------------------

// The point moved a distance towards the target (not beyond it).
QV_VECTOR Toward(const QV_VECTOR& point, const QV_VECTOR& target, std::int32_t distance)
{
    const QV_VECTOR d{target.x - point.x, target.y - point.y, target.z - point.z};
    QV_VECTOR unit{};
    // With the point already on the target there is no direction to move in, so it stays where it
    // is.
    if (QvVecNormalise(&unit, &d) == 0)
        return point;
    return {point.x + QvFixedMul(unit.x, distance), point.y + QvFixedMul(unit.y, distance),
            point.z + QvFixedMul(unit.z, distance)};
}

// A world position in the frame of the car's body at its full size, along the car's normalised
// axes.
QV_VECTOR ToCarSpace(const QV_ACTOR& car, const QV_VECTOR& world, const DRAWN_BODY_SCALE& body)
{
    const QV_MATRIX& m = car.WorldMatrix;
    const QV_VECTOR d{world.x - m.m[3][0], world.y - m.m[3][1], world.z - m.m[3][2]};
    QV_VECTOR out{};
    std::int32_t* axis[3] = {&out.x, &out.y, &out.z};
    for (int row = 0; row < 3; ++row) {
        // The rows are normalised so that a scale in the car's matrix does not distort the
        // distances; Unshrunk then removes the drawn body's own scale and lift. The result can be
        // compared with the lamp tables directly.
        const QV_VECTOR raw{m.m[row][0], m.m[row][1], m.m[row][2]};
        QV_VECTOR unit{};
        QvVecNormalise(&unit, &raw);
        *axis[row] = QvVecDot(&d, &unit);
    }
    return Unshrunk(out, body);
}

// What one draw of one car's lamps needs, gathered by DrawCarLightBeams and passed down by
// reference. The camera may be null; cameraInCar is then zero and the glows and trails are
// skipped.
struct FRAME {
    CAR_DYNAMICS* dynamics;
    CAR_MECHANICS* mechanics;
    const CAR_LAMPS* lamps;
    CAR_LIGHT_STATE* lights;
    QV_ACTOR* car;
    QV_ACTOR* camera;
    QV_VECTOR cameraInCar;
    int viewport;
    DRAWN_BODY_SCALE body;
};

// The outline's corners, pulled towards the camera, in flat triangles in the car's frame; the
// mirrored partner is drawn from the same table.
void DrawOutline(const FRAME& f, const LAMP_OUTLINE& outline, const std::uint8_t* colour, bool mirrored)
{
    // Each list cuts its outline into two triangles fewer than it has corners, and the counts in
    // the switch must match. An empty outline reaches the default case and draws nothing.
    static constexpr int kTriangles4[][3] = {{0, 1, 2}, {3, 0, 2}};
    static constexpr int kTriangles5[][3] = {{0, 3, 4}, {0, 1, 3}, {1, 2, 3}};
    static constexpr int kTriangles6[][3] = {{0, 1, 4}, {5, 0, 4}, {1, 2, 3}, {4, 1, 3}};
    static constexpr int kTriangles8[][3] = {{0, 1, 7}, {1, 6, 7}, {1, 2, 6}, {2, 5, 6}, {2, 3, 4}, {2, 4, 5}};
    const int(*triangles)[3] = nullptr;
    int count = 0;
    switch (outline.nPoints) {
    case 4: triangles = kTriangles4; count = 2; break;
    case 5: triangles = kTriangles5; count = 3; break;
    case 6: triangles = kTriangles6; count = 4; break;
    case 8: triangles = kTriangles8; count = 6; break;
    default: return;
    }
    // The corners stay those of the unmirrored lamp and the mirroring is left to the draw call, so
    // the eye has to be mirrored as well; otherwise the partner would be pulled towards the wrong
    // side.
    const QV_VECTOR eye = mirrored ? Mirrored(f.cameraInCar) : f.cameraInCar;
    QV_VECTOR pulled[kMaxOutlinePoints];
    // The pull is made at full body size, where the tables and cameraInCar are given, and the
    // result is shrunk afterwards.
    for (int i = 0; i < outline.nPoints; ++i)
        pulled[i] = Shrunk(Toward(outline.avPoint[i], eye, kOutlinePull), f.body);
    for (int t = 0; t < count; ++t)
        QvDrawActorTriangle(f.car, &pulled[triangles[t][0]], &pulled[triangles[t][1]], &pulled[triangles[t][2]],
                            colour, mirrored ? 1 : 0);
}

void DrawSprite(const FRAME& f, SPRITE sprite, QV_TEXTURE* texture, const QV_VECTOR& at, int alpha)
{
    if (texture == nullptr)
        return;
    // A copy, because the extents are scaled per car and the shared sprite must keep its full
    // size.
    QV_3D_BITMAP request = gaSprite[sprite];
    for (std::int32_t& extent : request.Extent)
        extent = QvFixedMul(extent, f.body.nScale);
    request.Position = at;
    request.uColour1 = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    request.uColour2 = 255;
    QvDraw3DBitmap(&request, 1, texture, kGlowDrawFlags, 0);
}

QV_VECTOR CameraPosition(const QV_ACTOR* camera)
{
    return {camera->WorldMatrix.m[3][0], camera->WorldMatrix.m[3][1], camera->WorldMatrix.m[3][2]};
}

int ScaledAlpha(int alpha, std::int32_t intensity)
{
    // An alpha of 200 seen from straight behind or ahead, at intensity 64800, becomes 197.
    return static_cast<int>(static_cast<std::int64_t>(alpha) * intensity >> 16);
}

// Draws the sprite of one placed rear lamp if the viewport sees the rear. The centre lamp glows
// like a brake lamp when it works with the brakes; as a pair with the tail lamps it falls through
// to the reversing sprite and texture.
void DrawRearGlow(const FRAME& f, REAR_LAMP k)
{
    const CAR_LIGHT_STATE& lights = *f.lights;
    const bool hover = HoverBonus();
    if (!gboGlowEffects || !lights.aboRearSeen[f.viewport] || f.camera == nullptr ||
        (hover && (k == LAMP_TAIL || k == LAMP_TAIL_MIRRORED)))
        return;
    SPRITE sprite = SPRITE_REVERSING;
    LAMP_GLOW glow = GLOW_REVERSING;
    if (k == LAMP_BRAKE || k == LAMP_BRAKE_MIRRORED ||
        (k == LAMP_CENTRE && f.lamps->nCentreKind == CENTRE_WITH_BRAKES)) {
        sprite = SPRITE_BRAKE;
        glow = GLOW_BRAKE;
    } else if (k == LAMP_TAIL || k == LAMP_TAIL_MIRRORED) {
        sprite = SPRITE_TAIL;
        glow = GLOW_TAIL;
    }
    // Moved a quarter unit towards the camera so that the sprite is not buried in the bodywork
    // around the lamp.
    const QV_VECTOR at = Toward(lights.avLamp[k], CameraPosition(f.camera), kGlowPull);
    int alpha = ScaledAlpha(kSprites[sprite].alpha, lights.anIntensity[f.viewport]);
    int draws = 1;
    if (hover && sprite == SPRITE_BRAKE && f.mechanics != nullptr && f.mechanics->nFullBrake != 0) {
        // Here the brake force replaces the viewing angle as the measure of strength. A quarter of
        // full braking gives 0.25 + 0.5 = 0.75, an alpha of 191, and from half braking on it is
        // capped at 255. Drawing it twice makes the glow stronger.
        const std::int32_t force = QvFixedDiv(f.mechanics->nBrake, f.mechanics->nFullBrake) + kOne / 2;
        alpha = std::min(255, static_cast<int>(static_cast<std::int64_t>(255) * force >> 16));
        draws = 2;
    }
    for (int i = 0; i < draws; ++i)
        DrawSprite(f, sprite, lights.apGlow[glow], at, alpha);
}

// A red ribbon through the trail's points, turned to face the camera, fading along its length
// and out to its edges.
void DrawTrail(const FRAME& f, int k)
{
    const CAR_LIGHT_STATE& lights = *f.lights;
    if (f.camera == nullptr)
        return;
    const QV_VECTOR eye = CameraPosition(f.camera);
    const QV_VECTOR(&p)[kTrailPoints] = lights.aavTrail[k];
    QV_VECTOR edge[kTrailPoints][2];
    for (int i = 0; i < kTrailPoints; ++i) {
        // The last point has no following segment, so it takes the direction of the one before it.
        const int from = std::min(i, kTrailPoints - 2);
        const QV_VECTOR segment{p[from + 1].x - p[from].x, p[from + 1].y - p[from].y, p[from + 1].z - p[from].z};
        QV_VECTOR d{};
        QvVecNormalise(&d, &segment);
        const QV_VECTOR e{eye.x - p[i].x, eye.y - p[i].y, eye.z - p[i].z};
        const std::int32_t along = QvVecDot(&e, &d);
        // Removing the part of the eye vector that lies along the segment leaves the part square
        // to it, and its cross product with the segment points sideways as seen from the camera.
        // The scaling does not alter that direction, which is normalised below.
        const QV_VECTOR square{QvFixedMul(e.x - QvFixedMul(along, d.x), kTrailSpan),
                               QvFixedMul(e.y - QvFixedMul(along, d.y), kTrailSpan),
                               QvFixedMul(e.z - QvFixedMul(along, d.z), kTrailSpan)};
        QV_VECTOR cross{};
        QvVecCross(&cross, &square, &d);
        QV_VECTOR w{};
        QvVecNormalise(&w, &cross);
        QvVecScale(&w, &w, kTrailSpan + lights.aanTrailWidth[k][i]);
        edge[i][0] = {p[i].x + w.x, p[i].y + w.y, p[i].z + w.z};
        edge[i][1] = {p[i].x - w.x, p[i].y - w.y, p[i].z - w.z};
    }
    // On this hardware class all three corners of a triangle get the same alpha, so the ribbon
    // fades in steps from segment to segment instead of smoothly.
    const bool flat = QvGetHardwareClass() == 0;
    constexpr int kSegments = kTrailPoints - 1;
    for (int i = 0; i < kSegments; ++i) {
        // Falls in equal parts from 200 at the lamp to exactly 0 at the oldest point, and each
        // segment starts with the alpha the one before ended on.
        const auto start = static_cast<std::uint8_t>(kTrailAlpha - kTrailAlpha * i / kSegments);
        const auto end = static_cast<std::uint8_t>(kTrailAlpha - kTrailAlpha * (i + 1) / kSegments);
        const std::uint8_t centre0[4] = {255, 0, 0, start};
        const std::uint8_t centre1[4] = {255, 0, 0, flat ? start : end};
        const std::uint8_t side[4] = {255, 0, 0, static_cast<std::uint8_t>(flat ? start : 0)};
        for (const int s : {0, 1}) {
            QvDrawTriangle(&edge[i][s], &p[i], &p[i + 1], side, centre0, centre1);
            QvDrawTriangle(&edge[i][s], &p[i + 1], &edge[i + 1][s], side, centre1, side);
        }
    }
}

const std::uint8_t* ColourOf(const CAR_LIGHT_STATE& lights, LAMP_COLOUR bright, LAMP_COLOUR dim)
{
    return lights.aauColour[lights.boFlicker ? dim : bright];
}

void DrawBrakeLamps(const FRAME& f, bool type0)
{
    const std::uint8_t* colour = ColourOf(*f.lights, COLOUR_BRAKE, COLOUR_DIM_BRAKE);
    const bool trails = HoverBonus() && gnNumViewports == 1;
    for (bool mirrored : {false, true}) {
        if (SideDamaged(f.dynamics, mirrored))
            continue;
        DrawOutline(f, f.lamps->Brake, colour, mirrored);
        // The measured type lights its brake and tail outlines together, and InitialiseAllLights
        // accordingly puts a single glow at the average of both.
        if (type0)
            DrawOutline(f, f.lamps->Tail, colour, mirrored);
        const REAR_LAMP lamp = mirrored ? LAMP_BRAKE_MIRRORED : LAMP_BRAKE;
        DrawRearGlow(f, lamp);
        if (trails)
            DrawTrail(f, lamp);
    }
    // Outside the side loop, so the centre lamp still shines when both sides are damaged.
    if (f.lamps->nCentreKind == CENTRE_WITH_BRAKES) {
        DrawOutline(f, f.lamps->Centre, colour, false);
        DrawRearGlow(f, LAMP_CENTRE);
    }
}

void DrawReversingLamps(const FRAME& f)
{
    const std::uint8_t* colour = ColourOf(*f.lights, COLOUR_REVERSING, COLOUR_DIM_REVERSING);
    for (bool mirrored : {false, true}) {
        // The type with white tail lamps shows a reversing lamp on the mirrored side only.
        if ((!mirrored && f.dynamics->nCarType == kWhiteTailType) || SideDamaged(f.dynamics, mirrored))
            continue;
        DrawOutline(f, f.lamps->Reversing, colour, mirrored);
        DrawRearGlow(f, mirrored ? LAMP_REVERSING_MIRRORED : LAMP_REVERSING);
    }
}

// Draws the headlamps' and spot lamps' glows when the viewport sees the front. It is reached
// through DrawTailLamps, so it depends on the headlights being switched on.
void DrawFrontGlows(const FRAME& f)
{
    const CAR_LIGHT_STATE& lights = *f.lights;
    if (!gboGlowEffects || !lights.aboFrontSeen[f.viewport] || f.camera == nullptr)
        return;
    const QV_VECTOR eye = CameraPosition(f.camera);
    const int alpha = ScaledAlpha(kHeadlampStrength, lights.anIntensity[f.viewport]);
    auto glow = [&](int lamp) {
        const QV_VECTOR at = Toward(lights.avLamp[kRearLamps + lamp], eye, kGlowPull);
        // Two sprites of half size 0.3 and 0.15 at the same point give a bright core inside a
        // wider halo.
        DrawSprite(f, SPRITE_HEADLAMP, lights.apGlow[GLOW_HEADLAMP], at, alpha);
        DrawSprite(f, SPRITE_HEADLAMP_SMALL, lights.apGlow[GLOW_HEADLAMP], at, alpha);
    };
    if (SpotLampsShown()) {
        const DAMAGE& damage = gaDamage[SlotOf(f.dynamics)];
        // Broken spot lamps are left out one by one, by the same index BreakCarLight marks. The
        // headlamps below have no such check.
        for (int i = 0; i < f.lamps->nSpotLamps && i < kMaxSpotLamps; ++i)
            if (!damage.LampBroken[i])
                glow(f.lamps->nHeadlamps + i);
    }
    for (int i = 0; i < f.lamps->nHeadlamps; ++i)
        glow(i);
}

void DrawTailPair(const FRAME& f, bool type0)
{
    const CAR_DYNAMICS* d = f.dynamics;
    const std::uint8_t* colour = ColourOf(*f.lights, COLOUR_TAIL, COLOUR_DIM_TAIL);
    const bool hidden = d->boBrakeLights && f.lamps->boTailHiddenWhileBraking;
    for (bool mirrored : {false, true}) {
        if (SideDamaged(d, mirrored))
            continue;
        // Types that hide the tail lamps while braking lose only the outlines, which would be
        // drawn over the brighter brake lamps; the glow below is still drawn.
        if (!hidden) {
            DrawOutline(f, f.lamps->Tail, colour, mirrored);
            if (type0)
                DrawOutline(f, f.lamps->Brake, colour, mirrored);
        }
        DrawRearGlow(f, mirrored ? LAMP_TAIL_MIRRORED : LAMP_TAIL);
    }
}

void DrawTailLamps(const FRAME& f, bool type0)
{
    const CAR_DYNAMICS* d = f.dynamics;
    // White tail lamps shine as the reversing lamps while the car reverses; the nose stays lit.
    if (d->nCarType != kWhiteTailType || !d->boReversingLights)
        DrawTailPair(f, type0);
    if (f.lamps->nCentreKind == CENTRE_PAIR_WITH_TAIL) {
        // The pair lit with the tail lamps takes the reversing colour, in keeping with the sprite
        // DrawRearGlow picks for it.
        const std::uint8_t* centre = ColourOf(*f.lights, COLOUR_REVERSING, COLOUR_DIM_REVERSING);
        for (bool mirrored : {false, true}) {
            DrawOutline(f, f.lamps->Centre, centre, mirrored);
            DrawRearGlow(f, mirrored ? LAMP_CENTRE_MIRRORED : LAMP_CENTRE);
        }
    }
    DrawFrontGlows(f);
}

bool LampsHidden(const CAR_DYNAMICS* dynamics, int slot)
{
    return dynamics->nNightEvent != 0 || WobbleBonus() || dynamics->boWobble || boThisIsPodiumStage ||
           ganCarActorSet[slot] == kSecondActorSet;
}

}  // namespace

// One entry per car slot: written by InitialiseAllLights and UpdateCarLights, read by the drawing,
// which itself writes back just vLastBody.
CAR_LIGHT_STATE gCarLights[kMaxCars] = {};
QV_TEXTURE* gpHeadGlowTexture = nullptr;
QV_TEXTURE* gpBrakeGlowTexture = nullptr;

// Clamps an unknown type to the nearest end of the table, so the reference is always valid.
const CAR_LAMPS& CarLampsOf(int carType)
{
    return kLampTables[static_cast<std::size_t>(std::clamp(carType, 0, kCarTypeCount - 1))];
}

void InitialiseStageLights()
{
    InitStageConditions();
    SetDaylightSky(gaTrackLightColours[kDaylightColour][0]);
    QvSetC3dDefaultColours(1);
    QvSetAmbientLightStates(gaTrackLightColours[0], gaTrackLightColours[1], gaTrackLightColours[2],
                            gaTrackLightColours[3], gaTrackLightColours[4], gaTrackLightColours[5]);
}

void CreateSceneLight()
{
    const QV_VECTOR position{kSceneLightDistance, kSceneLightDistance, kSceneLightDistance};
    const QV_ANGLES angles{};
    // The light is created under the world actor, which therefore has to exist already; it sits
    // 100.0 out along each axis.
    QvCreateLight(kPointLight, kOne, kOne, kOne, &position, &angles, gpWorldActor);
    QvLog("Lights initialised");
}

void LoadHeadGlowTextures()
{
    // Cleared first, so that with glows switched off or a file missing the pointers are null and
    // DrawSprite draws nothing. InitialiseAllLights copies them per car, so a later reload does
    // not reach cars already set up.
    gpHeadGlowTexture = nullptr;
    gpBrakeGlowTexture = nullptr;
    if (!gboGlowEffects)
        return;
    gpHeadGlowTexture = LoadGlow("images\\headglow.bmp");
    gpBrakeGlowTexture = LoadGlow("images\\bglow2.bmp");
}

void InitialiseAllLights(CAR_DYNAMICS* dynamics, int car)
{
    if (dynamics == nullptr || !IsSlot(car))
        return;
    CAR_LIGHT_STATE& lights = gCarLights[car];
    lights.boFlicker = 0;
    lights.nFlickerCounter = 0;
    SetUpSprites();
    const bool whiteTail = dynamics->nCarType == kWhiteTailType;
    // The standard colours are restored first, because the slot may have held a car with white
    // tail lamps before.
    for (int c = 0; c < kLampColours; ++c)
        std::copy(kColours[c], kColours[c] + 4, lights.aauColour[c]);
    if (whiteTail) {
        std::copy(kWhiteTail, kWhiteTail + 4, lights.aauColour[COLOUR_TAIL]);
        std::copy(kDimWhiteTail, kDimWhiteTail + 4, lights.aauColour[COLOUR_DIM_TAIL]);
    }
    lights.apGlow[GLOW_BRAKE] = gpBrakeGlowTexture;
    // White tail lamps need the headlamp glow as well as the white outline colours, or they would
    // glow like brake lamps.
    lights.apGlow[GLOW_TAIL] = whiteTail ? gpHeadGlowTexture : gpBrakeGlowTexture;
    lights.apGlow[GLOW_REVERSING] = gpHeadGlowTexture;
    lights.apGlow[GLOW_HEADLAMP] = gpHeadGlowTexture;
    const CAR_LAMPS* lamps = LampsOf(dynamics);
    if (lamps == nullptr)
        return;
    const bool measured = dynamics->nCarType == kMeasuredType;
    QV_VECTOR(&rear)[kRearLamps] = lights.avRearLamp;
    // Lamp centres are kept in the car's frame at full body size; PlaceRearLamps moves them into
    // the world each frame.
    rear[LAMP_BRAKE] = measured ? Average(lamps->Brake, &lamps->Tail) : Average(lamps->Brake);
    rear[LAMP_TAIL] = measured ? rear[LAMP_BRAKE] : Average(lamps->Tail);
    rear[LAMP_REVERSING] = Average(lamps->Reversing);
    rear[LAMP_CENTRE] = lamps->nCentreKind != CENTRE_NONE ? Average(lamps->Centre) : QV_VECTOR{};
    // Depends on the lamps being numbered in pairs, each unmirrored one followed directly by its
    // partner.
    for (int k = LAMP_BRAKE; k < kRearLamps; k += 2)
        rear[k + 1] = Mirrored(rear[k]);
    if (lamps->nCentreKind != CENTRE_PAIR_WITH_TAIL)
        rear[LAMP_CENTRE_MIRRORED] = rear[LAMP_CENTRE];
}

// State is written under car but drawn under the car's own slot number, so the two must be the
// same. The flicker advances even when the type is unknown or the car has no actor.
void UpdateCarLights(CAR_DYNAMICS* dynamics, CAR_MECHANICS*, int car)
{
    if (dynamics == nullptr || !IsSlot(car))
        return;
    const CAR_LAMPS* lamps = LampsOf(dynamics);
    const QV_ACTOR* actor = ActorOfRef(dynamics->uCarActor);
    CAR_LIGHT_STATE& lights = gCarLights[car];
    UpdateFlicker(lights, SlotOf(dynamics));
    if (lamps == nullptr || actor == nullptr)
        return;
    UpdateVisibility(lights, dynamics, *actor);
    const bool rearSeen = lights.aboRearSeen[0] || lights.aboRearSeen[1];
    // The hover bonus places the rear lamps even when unseen, because the brake trails are fed
    // there and would otherwise have gaps when the view turns.
    if (rearSeen || HoverBonus())
        PlaceRearLamps(lights, dynamics, *lamps, *actor);
    if (lights.aboFrontSeen[0] || lights.aboFrontSeen[1])
        PlaceFrontLamps(lights, dynamics, *lamps, *actor);
}

void DrawCarLightBeams(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int viewport)
{
    if (dynamics == nullptr || viewport < 0 || viewport >= kLightViewports)
        return;
    const int slot = SlotOf(dynamics);
    const CAR_LAMPS* lamps = LampsOf(dynamics);
    QV_ACTOR* car = ActorOfRef(dynamics->uCarActor);
    QV_ACTOR* camera = gpCameraActor[viewport];
    if (lamps == nullptr || car == nullptr)
        return;
    FRAME f{dynamics, mechanics, lamps, &gCarLights[slot], car, camera, {}, viewport, DrawnBodyScale(SlotOf(dynamics))};
    if (camera != nullptr)
        f.cameraInCar = ToCarSpace(*car, CameraPosition(camera), f.body);
    // Runs before the test for hidden lamps, so the car part is handled even when no lamp is
    // drawn.
    PullCarPartTowardPoint(slot, &f.cameraInCar);
    if (LampsHidden(dynamics, slot))
        return;
    const bool type0 = dynamics->nCarType == kMeasuredType;
    // On this hardware class the brake and reversing lamps are left out, while the headlight
    // branch below still runs.
    const bool lampsDrawn = QvGetHardwareClass() != kNoLampsHardwareClass;
    if (dynamics->boBrakeLights && lampsDrawn)
        DrawBrakeLamps(f, type0);
    if (dynamics->boReversingLights && lampsDrawn)
        DrawReversingLamps(f);
    // Comes after the brake lamps, so for types that do not hide them the tail lamps are drawn
    // over the brake lamps.
    if (dynamics->boHeadlights)
        DrawTailLamps(f, type0);
    // Stored after drawing for FeedTrail to compare with next frame. Frames with hidden lamps
    // return earlier and leave the old position, so a car that has moved far meanwhile restarts
    // its trail.
    if (HoverBonus() && gnNumViewports == 1)
        gCarLights[slot].vLastBody = dynamics->vPosition;
}

// Breaks at most one spot lamp per call and two in total, driven by the damage of the front part;
// headlamps are not touched.
void BreakCarLight(CAR_DYNAMICS* dynamics)
{
    if (dynamics == nullptr)
        return;
    const CAR_LAMPS* lamps = LampsOf(dynamics);
    DAMAGE& damage = gaDamage[SlotOf(dynamics)];
    if (lamps == nullptr)
        return;
    const std::int32_t level = damage.PartDamage[damage.uFrontPart % kDamageParts];
    const int broken = damage.nLampsBroken;
    // The first lamp goes above 0.2 and the second above 0.4. A single hit to 0.5 breaks one lamp
    // now, and the second waits for the next call.
    if (!((level > kFirstLampBreak && broken == 0) || (level > kSecondLampBreak && broken == 1)))
        return;
    int nearest = -1;
    std::int64_t best = kLampBreakReach;
    for (int i = 0; i < lamps->nSpotLamps && i < kMaxSpotLamps; ++i) {
        if (damage.LampBroken[i])
            continue;
        // The lamp tables are in the car's frame, so the impact point has to be in that frame too.
        // At equal distance the lower index wins.
        const std::int32_t distance = Distance(lamps->avFront[lamps->nHeadlamps + i], dynamics->vImpactPoint);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    if (nearest < 0)
        return;
    damage.LampBroken[nearest] = 1;
    ++damage.nLampsBroken;
}
