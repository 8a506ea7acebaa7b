/*
 * Collects the dirt thrown at a car's four corners and paints it as random splats into the car's
 * body surface. The Add functions total amounts per car, corner and kind; a paint pass takes those
 * totals in one go, turns them into splat counts and chooses a place and a brush for each splat.
 * The splats end in Stamp, which clips the brush and writes it texel by texel: mud replaces body
 * texels, while snow and dust move them a step towards a colour. Both halves meet in
 * gCarDirtState, and the upload must follow painting for the device texture to show the result.
 */
#include "game/fx/muddypaint.h"

#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/ff.h"
#include "engine/3d/mats.h"
#include "engine/sys/rand.h"
#include "engine/sys/surf.h"
#include "game/car/carrecords.h"
#include "game/fx/effectimages.h"
#include "game/fx/effects.h"
#include "game/fx/muddyup.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kHalf = kOne / 2;
constexpr std::int32_t kSteerLimit = kOne * 3 / 2;
constexpr std::int32_t kReachScale = 45875;      // 0.7
constexpr std::int32_t kRearHeightScale = 58982;  // 0.9
constexpr int kMinimumReach = 32;
constexpr int kStampSide = 32;
constexpr int kStampHalf = kStampSide / 2;
constexpr int kSideHeightMargin = 12;
constexpr int kMudWindowMargin = 16;
constexpr int kRearWindowMargin = 12;
constexpr int kMudSideCap = 240;
constexpr int kMudRearCap = 80;
constexpr int kMudFloorCap = 170;
constexpr int kMudPerSplat = 6;
// The spreads are the ranges of the random distance. As the height is complete beyond 1024, a
// spread of 1274 gives about a fifth of the splats the whole height and 2048 gives it to about
// half.
constexpr int kSideSpread = 1274;
constexpr int kRightFloorSpread = 2048;
constexpr int kRearSpread = 3500;
// A marker, not a distance: PlaceRearSplat tests for it before dividing by the spread.
// PlaceSideSplat has no such test, so box splats must go through the rear splat functions.
constexpr int kBoxSpread = -1;
constexpr int kSineReach = 1024;  // a quarter turn: beyond it a splat takes the whole height
constexpr int kMudBoxChance = 10;
constexpr int kTintBoxChance = 5;
constexpr int kBandKeepChance = 10;
constexpr int kBandMudGrid = 32;
constexpr int kBandTintStep = 34;
constexpr int kTexelLimit = 255;
constexpr int kProtectedIndices = 5;  // 8-bit indices 0..4
constexpr int kTintStillDistance = 5;
// At most one more than the still distance. The nearest texel that is tinted lies 6 away, and 6 *
// 6 / 6 lands on the colour without passing it.
constexpr int kTintStep = 6;

enum CORNER { FRONT_LEFT, FRONT_RIGHT, REAR_LEFT, REAR_RIGHT };

// Every in-texture splat the passes place: a start, how far and how high it may land from it and
// in which direction, the rows and columns it may paint, and the spread of its random distance.
struct SPLAT {
    int startU;
    int startV;
    // Signed: a negative steer value makes a side's reach negative, and the splat then runs
    // against du.
    int reach;
    int heightReach;
    int du;
    int dv;
    // When Stamp clips, the top row is still painted and the bottom row is the first one left out.
    int top;
    int bandLow;
    int bandHigh;
    int bottom;
    // Both limits are themselves excluded. The mud splats test them; the snow and dust splats do
    // not.
    int windowLow;
    int windowHigh;
    int spread;
};

bool IsSlot(int player)
{
    return player >= 0 && player < kMaxCars;
}

bool IsCorner(int corner)
{
    return corner >= 0 && corner < kMuddyCorners;
}

// Amounts add up until the next paint pass takes them, while the steer value is overwritten, so a
// pass works with the latest one. A car or wheel out of range is ignored.
void AddDirt(int car, int wheel, int kind, int amount, std::int32_t steer)
{
    if (!IsSlot(car) || !IsCorner(wheel))
        return;
    MUDDY_DIRT& dirt = gCarDirtState[car].aDirt[wheel][kind];
    // Paired with the exchange in Take: an add lands either before or after it, so no amount is
    // lost or painted twice.
    std::atomic_ref(dirt.nAmount).fetch_add(amount, std::memory_order_relaxed);
    std::atomic_ref(dirt.nSteer).store(steer, std::memory_order_relaxed);
}

// The amounts of a kind as the pass finds them, taken away from the tick in one step each.
struct TAKEN {
    std::int32_t amount[kMuddyCorners];
    std::int32_t steer[kMuddyCorners];

    bool Empty() const { return std::all_of(std::begin(amount), std::end(amount), [](std::int32_t a) { return a == 0; }); }
};

// Amounts are reset to 0 as they are read, so whatever a pass then skips, through a cap or a low
// steer value, is gone. The steer value is read without being cleared.
TAKEN Take(MUDDY_CAR& car, int kind)
{
    TAKEN taken{};
    for (int corner = 0; corner < kMuddyCorners; ++corner) {
        MUDDY_DIRT& dirt = car.aDirt[corner][kind];
        taken.amount[corner] = std::atomic_ref(dirt.nAmount).exchange(0, std::memory_order_relaxed);
        taken.steer[corner] = std::atomic_ref(dirt.nSteer).load(std::memory_order_relaxed);
    }
    return taken;
}

int Random()
{
    return QvRand();
}

// Takes the sign of the random number, as the platform's remainder does; a divisor of 0 gives 0.
int RandomMod(int n)
{
    return n != 0 ? Random() % n : 0;
}

// For random numbers of zero or more the offset is -8 to 8, then divided by 1, 2 or 3, which
// gathers the results around 0. An offset of 7 becomes 7, 3 or 2.
int Jitter()
{
    const int offset = RandomMod(17) - 8;
    return offset / (RandomMod(3) + 1);
}

// The reach of a splat along a side or up it: texels times the 16.16 steer, over 0.7 or 0.9.
int ScaleReach(int texels, std::int32_t steer, std::int32_t scale)
{
    return static_cast<int>(static_cast<std::int64_t>(texels) * steer / scale);
}

// The height a splat at random distance s may land from the start: the whole height reach
// beyond a quarter turn, the sine's share of it below.
int SplatHeight(int s, int heightReach)
{
    if (s > kSineReach)
        return heightReach;
    return std::abs(QvFixedMul(QvSin(s), heightReach * kOne)) >> 16;
}

// A missing texture becomes a null brush, which Stamp ignores, so callers need no check of their
// own.
QV_SURFACE* SourceOf(QV_TEXTURE* texture)
{
    return texture != nullptr ? texture->pSourceSurface : nullptr;
}

QV_SURFACE* ClotBrush(int brush)
{
    return SourceOf(gapEffectImages[IMAGES_CLOD_A][std::clamp(brush, 0, kMudBrushes - 1)]);
}

// Snow shares the clod images with mud and changes brush with distance. Dust has a single image,
// so the brush number is ignored for it.
QV_SURFACE* TintBrush(MUDDY_TINT tint, int brush)
{
    return tint == TINT_SNOW ? ClotBrush(brush) : SourceOf(gapEffectImages[IMAGES_CAR_DUST][0]);
}

// The side set-up: where a front wheel's splats start on its side, which way they run, and how
// far and high they reach for the steer value.
struct SIDE {
    SPLAT splat;
    bool paints;
};

// Splats start at the front end of the side, on its sill row, and run towards the other end. The
// two flags say which way round the side lies in the texture, so du and dv mirror the same set-up
// for either layout.
SIDE SetUpSide(const MUDDY_CAR& car, int corner, std::int32_t steer, bool reverse, bool mud)
{
    const bool left = corner == FRONT_LEFT;
    const MUDDY_RECT& r = car.aRegion[left ? REGION_LEFT_SIDE : REGION_RIGHT_SIDE];
    const bool sillHigh = (left ? car.boLeftSillHighV : car.boRightSillHighV) != 0;
    const bool frontLow = (left ? car.boLeftFrontLowU : car.boRightFrontLowU) != 0;
    SPLAT splat{};
    splat.startV = sillHigh ? r.nBottom : r.nTop;
    splat.dv = sillHigh ? -1 : 1;
    splat.startU = frontLow ? r.nLeft : r.nRight;
    splat.du = frontLow ? 1 : -1;
    // Mud keeps 16 texels away from the far end of the side. That is needed because the reach can
    // exceed the side's width; snow and dust get the full width here.
    splat.windowLow = frontLow || !mud ? r.nLeft : r.nLeft + kMudWindowMargin;
    splat.windowHigh = frontLow && mud ? r.nRight - kMudWindowMargin : r.nRight;
    splat.bottom = r.nBottom;
    splat.spread = kSideSpread;
    // Reversing flips the sign first. Then a value from 0 up to 0.5 counts as none, higher ones
    // stop at 1.5, and negative ones stop at -1.5 without a dead zone.
    std::int32_t s = reverse ? -steer : steer;
    if (s < 0)
        s = std::max(s, -kSteerLimit);
    else if (s < kHalf)
        s = 0;
    else
        s = std::min(s, kSteerLimit);
    // A side 140 texels wide at a steer of 1.0 gives a reach of 200; at the limit of 1.5 it is
    // about 2.14 times the width.
    splat.reach = ScaleReach(r.nRight - r.nLeft, s, kReachScale);
    // Limits a backward run to the start column, so that with du = 1 it ends at column 0 and not
    // left of the texture.
    if (splat.reach < 0 && splat.reach < -splat.startU)
        splat.reach = -splat.startU;
    splat.heightReach = ScaleReach(r.nBottom - r.nTop - kSideHeightMargin, s, kReachScale);
    // A reach of 32 texels or less, either way, paints nothing on this side. That also covers the
    // reach of 0 from a weak steer.
    return {splat, std::abs(splat.reach) > kMinimumReach};
}

MUDDY_STAMP StampAt(int x, int y)
{
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kStampSide, kStampSide};
}

// Where a side or floor splat lands: its distance along from the start, its rise (signed, in
// the splat's row direction) and its brush.
struct SIDE_PLACE {
    int d;
    int rise;
    int brush;
    bool valid;
};

// The distance is a random share of the reach, and the brush number grows with it. With reach 200
// and spread 1274, s = 637 gives d = 100 and brush 100 * 8 / 200 = 4 or 5, capped at the last
// brush. The rise is then drawn from 0 to the height allowed at s.
SIDE_PLACE PlaceSideSplat(const SPLAT& a)
{
    // The brush number divides by the reach, so a reach of 0 has to leave here.
    if (a.reach == 0)
        return {0, 0, 0, false};
    const auto s = static_cast<std::int16_t>(RandomMod(a.spread));
    const int d = s * a.reach / a.spread;
    const int brush = std::min(std::abs(d * 8 / a.reach + RandomMod(2)), kMudBrushes - 1);
    const int h = SplatHeight(s, a.heightReach);
    return {d, RandomMod(h + 1) * a.dv, brush, true};
}

void MuddyUp_MudSplat(const SPLAT& a, int player)
{
    const SIDE_PLACE place = PlaceSideSplat(a);
    const int u = a.startU + place.d * a.du;
    // Tests the splat's centre before jitter. The stamp can still overlap the window's edge, by
    // half its side plus the jitter.
    if (!place.valid || u <= a.windowLow || u >= a.windowHigh)
        return;
    const int x = u + Jitter();
    const int y = a.startV + place.rise + Jitter();
    // The place is the centre of the splat, while a stamp is positioned by its top left corner,
    // hence the half side taken off.
    MuddyUp_StampMud(ClotBrush(place.brush), player, StampAt(x - kStampHalf, y - kStampHalf), a.bottom);
}

// Where a rear or box splat lands: its distance and rise from the start, and its brush.
struct REAR_PLACE {
    int d;
    int r;
    int brush;
    bool valid;
};

// Box splats are spread evenly over their rectangle with a random brush. Others crowd towards the
// start, as the random number is divided by 1, 2 or 3, and their brush number grows with both
// distance and rise.
REAR_PLACE PlaceRearSplat(const SPLAT& a)
{
    if (a.reach == 0 || a.heightReach == 0)
        return {0, 0, 0, false};
    if (a.spread == kBoxSpread) {
        const int d = RandomMod(a.reach);
        const int r = RandomMod(a.heightReach);
        return {d, r, RandomMod(kMudBrushes), true};
    }
    // Worked through with spread 3500, reach 200 and height reach 60: a draw of 3000 divided by 3
    // gives s = 1000 and d = 57, so the brush starts at 57 * 5 / 200 = 1. A rise of 30 adds 30 * 5
    // / 60 = 2 and the last draw 0 or 1, making brush 3 or 4.
    const int numerator = RandomMod(a.spread);
    const auto s = static_cast<std::int16_t>(numerator / (RandomMod(3) + 1));
    const int d = s * a.reach / a.spread;
    int brush = std::min(d * 5 / a.reach, kMudBrushes - 1);
    const int h = SplatHeight(s, a.heightReach);
    const int r = RandomMod(h + 1);
    brush = std::min(brush + r * 5 / a.heightReach + RandomMod(2), kMudBrushes - 1);
    return {d, r, std::max(brush, 0), true};
}

// Keeps splat centres off the band, its two edge rows included. The row is tested before jitter
// and a stamp is 32 rows high, so stamps still overlap the band; Stamp thins those out. Boxes with
// a band of 0 to 0 lose just the centres on row 0.
bool OutsideBand(const SPLAT& a, int v)
{
    return v < a.bandLow || v > a.bandHigh;
}

MUDDY_STAMP RearStamp(const SPLAT& a, const REAR_PLACE& place)
{
    const int x = a.startU - kStampHalf + (place.d + Jitter()) * a.du;
    const int y = a.startV - kStampHalf + (place.r + Jitter()) * a.dv;
    return StampAt(x, y);
}

void MuddyUp_MudRearSplat(const SPLAT& a, int player)
{
    const REAR_PLACE place = PlaceRearSplat(a);
    if (!place.valid)
        return;
    const int u = a.startU + place.d * a.du;
    const int v = a.startV + place.r * a.dv;
    // The rear's mud obeys both limits: the band across it and the column margins at its sides.
    // The snow and dust counterpart checks the band alone.
    if (!OutsideBand(a, v) || u <= a.windowLow || u >= a.windowHigh)
        return;
    MuddyUp_StampMudRear(ClotBrush(place.brush), player, RearStamp(a, place), a.top, a.bandLow, a.bandHigh,
                         a.bottom);
}

void MuddyUp_TintSplat(const SPLAT& a, int player, MUDDY_TINT tint)
{
    const SIDE_PLACE place = PlaceSideSplat(a);
    if (!place.valid)
        return;
    const int x = a.startU - kStampHalf + place.d * a.du + Jitter();
    const int y = a.startV - kStampHalf + place.rise + Jitter();
    MuddyUp_StampTint(TintBrush(tint, place.brush), player, StampAt(x, y), a.bottom, tint);
}

void MuddyUp_TintRearSplat(const SPLAT& a, int player, MUDDY_TINT tint)
{
    const REAR_PLACE place = PlaceRearSplat(a);
    if (!place.valid || !OutsideBand(a, a.startV + place.r * a.dv))
        return;
    MuddyUp_StampTintRear(TintBrush(tint, place.brush), player, RearStamp(a, place), a.top, a.bandLow,
                          a.bandHigh, a.bottom, tint);
}

// A splat anywhere in a rectangle of the texture: a box behind a rear wheel, the floor pan, or
// the whole texture.
SPLAT BoxSplat(int left, int top, int width, int height, int du, int bandLow, int bandHigh, int bottomRow,
               int topRow)
{
    SPLAT a{};
    a.startU = left;
    a.startV = top;
    a.reach = width;
    a.heightReach = height;
    a.du = du;
    a.dv = 1;
    a.top = topRow;
    a.bandLow = bandLow;
    a.bandHigh = bandHigh;
    a.bottom = bottomRow;
    a.windowLow = 0;
    a.windowHigh = kTexelLimit;
    a.spread = kBoxSpread;
    return a;
}

SPLAT RearBox(const MUDDY_RECT& box)
{
    // The box limits where the centres land, not what is painted: the row limits are 0 and 255, so
    // a stamp may spill over the box's edges.
    return BoxSplat(box.nLeft, box.nTop, box.nRight - box.nLeft, box.nBottom - box.nTop, 1, 0, 0, kTexelLimit, 0);
}

SPLAT WholeTexture()
{
    return BoxSplat(0, 0, kTexelLimit, kTexelLimit, 1, 0, 0, kTexelLimit, 0);
}

// The floor pan from a front corner, starting at its left edge (corner 0) or its right edge.
SPLAT FloorSplat(const MUDDY_RECT& floor, int corner, int spread)
{
    SPLAT a{};
    a.startU = corner == FRONT_LEFT ? floor.nLeft : floor.nRight;
    a.startV = floor.nTop;
    a.reach = floor.nRight - floor.nLeft;
    a.heightReach = floor.nBottom - floor.nTop;
    a.du = corner == FRONT_LEFT ? 1 : -1;
    a.dv = 1;
    a.bottom = floor.nBottom;
    a.windowLow = floor.nLeft;
    a.windowHigh = floor.nRight;
    a.spread = spread;
    return a;
}

// Negative values also become 0, so a rear wheel turning that way leaves no seam of splats. The
// cap of 1.0 keeps the rear's reach within about 1.43 times its width.
std::int32_t RearSteer(std::int32_t steer)
{
    return steer < kHalf ? 0 : std::min(steer, kOne);
}

// A car without mechanics counts as driving forwards.
bool Reversing(const CAR_MECHANICS* mechanics)
{
    return mechanics != nullptr && mechanics->nGear == kGearReverse;
}

// Throws mud from one bottom corner of the rear, inwards and upwards. Nothing is painted while
// reversing, and the amount already taken is dropped.
void PaintMudRear(MUDDY_CAR& car, int player, int corner, const TAKEN& taken, bool reverse)
{
    MUDDY_DIRT& dirt = car.aDirt[corner][DIRT_MUD];
    if (reverse || dirt.nSplats >= kMudRearCap || taken.amount[corner] <= 0)
        return;
    const MUDDY_RECT& rear = car.aRegion[REGION_REAR];
    const std::int32_t s = RearSteer(taken.steer[corner]);
    const bool left = corner == REAR_LEFT;
    SPLAT a{};
    a.startU = left ? rear.nLeft : rear.nRight;
    a.startV = rear.nBottom;
    a.reach = ScaleReach(rear.nRight - rear.nLeft, s, kReachScale);
    // Two thirds of the rear's height, scaled by the steer over 0.9: a rear 90 texels high at 1.0
    // gives 60 * 65536 / 58982 = 66 rows.
    a.heightReach = ScaleReach((rear.nBottom - rear.nTop) * 2 / 3, s, kRearHeightScale);
    a.du = left ? 1 : -1;
    a.dv = -1;
    a.top = rear.nTop;
    a.bandLow = car.nRearSeamLow;
    a.bandHigh = car.nRearSeamHigh;
    a.bottom = rear.nBottom;
    a.windowLow = rear.nLeft + kRearWindowMargin;
    a.windowHigh = rear.nRight - kRearWindowMargin;
    a.spread = kRearSpread;
    if (a.reach > kMinimumReach) {
        // Whole groups of six make a splat and the remainder is dropped: 20 gives 3. The cap is
        // tested before the batch, so the count can end above it: 79 plus a batch of 10 gives 89.
        // Splats rejected by the window or band are counted too.
        const int n = taken.amount[corner] / kMudPerSplat;
        for (int i = 0; i < n; ++i)
            MuddyUp_MudRearSplat(a, player);
        dirt.nSplats += n;
    }
    // Rolled once per pass, even when the reach was too short for the rear itself, and not counted
    // against the cap.
    if (RandomMod(kMudBoxChance) == 0)
        MuddyUp_MudRearSplat(RearBox(car.aRegion[left ? REGION_REAR_LEFT_BOX : REGION_REAR_RIGHT_BOX]), player);
}

// The budgets of the snow or dust pass.
struct TINT_BUDGET {
    int sideCap;
    int sideDivisor;
    int rearCap;
    int rearDivisor;
    int floorCap;
};

TINT_BUDGET BudgetOf(MUDDY_TINT tint)
{
    const MUDDY_BUDGETS& b = gMuddyBudgets;
    if (tint == TINT_SNOW)
        return {b.nSnowSideCap, b.nSnowSideDivisor, b.nSnowRearCap, b.nSnowRearDivisor, b.nSnowFloorCap};
    return {b.nDustSideCap, b.nDustSideDivisor, b.nDustRearCap, b.nDustRearDivisor, b.nDustFloorCap};
}

int KindOf(MUDDY_TINT tint)
{
    return tint == TINT_SNOW ? DIRT_SNOW : DIRT_DUST;
}

// At most one splat per front corner and pass, whatever the amount. It is tested against the count
// kept for the side but does not add to it, and it runs before the sides, so it sees the count
// from before this pass.
void PaintTintFloor(MUDDY_CAR& car, int player, const TAKEN& taken, MUDDY_TINT tint, const TINT_BUDGET& budget)
{
    const MUDDY_RECT& floor = car.aRegion[REGION_FLOOR_PAN];
    for (int corner : {FRONT_LEFT, FRONT_RIGHT}) {
        if (car.aDirt[corner][KindOf(tint)].nSplats >= budget.floorCap || taken.amount[corner] <= 0 ||
            taken.steer[corner] <= kHalf)
            continue;
        if (tint == TINT_SNOW) {
            MuddyUp_TintSplat(FloorSplat(floor, corner, kSideSpread), player, tint);
        } else {
            // Dust lands anywhere in the floor pan.
            SPLAT a = BoxSplat(corner == FRONT_LEFT ? floor.nLeft : floor.nRight, floor.nTop,
                               floor.nRight - floor.nLeft, floor.nBottom - floor.nTop, corner == FRONT_LEFT ? 1 : -1,
                               floor.nTop, floor.nTop, floor.nBottom, floor.nTop);
            MuddyUp_TintRearSplat(a, player, tint);
        }
    }
}

void PaintTintSides(MUDDY_CAR& car, int player, const TAKEN& taken, MUDDY_TINT tint, const TINT_BUDGET& budget,
                    bool reverse)
{
    for (int corner : {FRONT_LEFT, FRONT_RIGHT}) {
        MUDDY_DIRT& dirt = car.aDirt[corner][KindOf(tint)];
        if (dirt.nSplats >= budget.sideCap || taken.amount[corner] <= 0)
            continue;
        const SIDE side = SetUpSide(car, corner, taken.steer[corner], reverse, false);
        if (!side.paints)
            continue;
        // The left side's repetitions also dust the whole texture twice; the right side's once
        // for dust and not at all for snow.
        const int wholeTexture = corner == FRONT_LEFT ? 2 : (tint == TINT_DUST ? 1 : 0);
        // With a divisor of 4, an amount of 12 gives 3 repetitions: on the left 3 side splats and
        // 6 over the whole texture. Just the 3 are added to the count.
        const int n = taken.amount[corner] / budget.sideDivisor;
        for (int i = 0; i < n; ++i) {
            MuddyUp_TintSplat(side.splat, player, tint);
            for (int k = 0; k < wholeTexture; ++k)
                MuddyUp_TintRearSplat(WholeTexture(), player, tint);
        }
        dirt.nSplats += n;
    }
}

// Unlike the mud, this also paints while reversing, and the steer value works as a switch: below
// 0.5 nothing, otherwise the full width of the rear, with splats spread evenly over it.
void PaintTintRear(MUDDY_CAR& car, int player, const TAKEN& taken, MUDDY_TINT tint, const TINT_BUDGET& budget)
{
    const MUDDY_RECT& rear = car.aRegion[REGION_REAR];
    const int height = rear.nBottom - rear.nTop;
    for (int corner : {REAR_LEFT, REAR_RIGHT}) {
        MUDDY_DIRT& dirt = car.aDirt[corner][KindOf(tint)];
        if (dirt.nSplats >= budget.rearCap || taken.amount[corner] <= 0)
            continue;
        const int reach = taken.steer[corner] < kHalf ? 0 : rear.nRight - rear.nLeft;
        if (reach <= kMinimumReach)
            continue;
        const bool left = corner == REAR_LEFT;
        // The right corner's band lies about the rear's bottom edge, not about the seam.
        SPLAT a = BoxSplat(left ? rear.nLeft : rear.nRight, rear.nTop, reach, height, left ? 1 : -1,
                           left ? car.nRearSeamLow : rear.nBottom - height / 10,
                           left ? car.nRearSeamHigh : rear.nBottom + height / 10, rear.nBottom, rear.nTop);
        const SPLAT box = RearBox(car.aRegion[left ? REGION_REAR_LEFT_BOX : REGION_REAR_RIGHT_BOX]);
        const int n = taken.amount[corner] / budget.rearDivisor;
        for (int i = 0; i < n; ++i) {
            MuddyUp_TintRearSplat(a, player, tint);
            // Rolled for every repetition, so the box behind the wheel gets about one extra splat
            // for five on the rear, outside the count.
            if (RandomMod(kTintBoxChance) == 0)
                MuddyUp_TintRearSplat(box, player, tint);
        }
        dirt.nSplats += n;
    }
}

// The taken amounts are shared by the floor, the sides and the rear, so Take must run once, ahead
// of all three.
void PaintTint(CAR_MECHANICS* mechanics, int player, MUDDY_TINT tint)
{
    if (!IsSlot(player))
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    // Checked before Take: dirt that arrives before the tint is ready stays in the totals and is
    // painted by a later pass.
    if (!(tint == TINT_SNOW ? car.boSnowReady : car.boDustReady))
        return;
    const TAKEN taken = Take(car, KindOf(tint));
    if (taken.Empty())
        return;
    const TINT_BUDGET budget = BudgetOf(tint);
    PaintTintFloor(car, player, taken, tint, budget);
    PaintTintSides(car, player, taken, tint, budget, Reversing(mechanics));
    PaintTintRear(car, player, taken, tint, budget);
}

// A locked surface and what painting needs of it.
class LockedSurface {
public:
    LockedSurface(QV_SURFACE* surface, DWORD flags)
    {
        if (surface == nullptr || surface->lpSurface == nullptr)
            return;
        // DirectDraw requires the size to be filled in before the call.
        m_desc.dwSize = sizeof m_desc;
        if (surface->lpSurface->Lock(nullptr, &m_desc, DDLOCK_WAIT | flags, nullptr) == DD_OK)
            m_surface = surface->lpSurface;
    }
    ~LockedSurface()
    {
        if (m_surface != nullptr)
            m_surface->Unlock(m_desc.lpSurface);
    }
    // A copy would unlock the same surface a second time.
    LockedSurface(const LockedSurface&) = delete;
    LockedSurface& operator=(const LockedSurface&) = delete;

    bool Locked() const { return m_surface != nullptr; }
    int Bits() const { return static_cast<int>(m_desc.ddpfPixelFormat.dwRGBBitCount); }
    int Width() const { return static_cast<int>(m_desc.dwWidth); }
    int Height() const { return static_cast<int>(m_desc.dwHeight); }
    // Steps by the pitch, which may be larger than the bytes of a row's visible texels.
    std::uint8_t* Row(int y) const
    {
        return static_cast<std::uint8_t*>(m_desc.lpSurface) + static_cast<std::ptrdiff_t>(y) * m_desc.lPitch;
    }
    // Brushes are read as rows packed at their width.
    std::uint8_t* PackedRow(int y) const
    {
        return static_cast<std::uint8_t*>(m_desc.lpSurface) +
               static_cast<std::ptrdiff_t>(y) * Width() * (Bits() / 8);
    }

private:
    IDirectDrawSurface* m_surface = nullptr;
    DDSURFACEDESC m_desc{};
};

// How a stamp paints one texel: the brush value and the body texel in, the new texel out.
enum STAMP_KIND { STAMP_MUD, STAMP_TINT };

// Body texels holding either of these two values are left alone by mud as well as by snow and
// dust.
bool Protected16(std::uint16_t texel)
{
    return texel == 0 || texel == gMuddyTexelFormat.uMask;
}

// The texel one step closer to the colour, in the 16-bit formats; within 5 it stays.
std::uint16_t Tint16(std::uint16_t texel, const std::uint8_t colour[3])
{
    // Shifts the sum into 16.16 for the root and the result back. The largest sum, 11657 in 565,
    // still fits the upper 16 bits.
    auto root = [](int sum) { return static_cast<int>(QvFixedSqrt(static_cast<std::uint32_t>(sum) << 16) >> 16); };
    if (!gMuddyTexelFormat.bo565) {
        const int r = (texel >> 10) & 31;
        const int g = (texel >> 5) & 31;
        const int b = texel & 31;
        const int dr = colour[0] - r;
        const int dg = colour[1] - g;
        const int db = colour[2] - b;
        const int dist = root(dr * dr + dg * dg + db * db);
        if (dist <= kTintStillDistance)
            return texel;
        // The top bit is not part of the colour and is carried over unchanged.
        return static_cast<std::uint16_t>((texel & 0x8000) | (r + dr * kTintStep / dist) << 10 |
                                          (g + dg * kTintStep / dist) << 5 | (b + db * kTintStep / dist));
    }
    const bool bgr = gMuddyTexelFormat.boBgr != 0;
    const int high = (texel >> 11) & 31;
    const int low = texel & 31;
    const int r = bgr ? low : high;
    const int b = bgr ? high : low;
    const int g = (texel >> 5) & 63;
    // Red and blue have half of green's range in 565, so their differences are doubled to weigh
    // the same in the distance. The doubled divisor below undoes it: red 10 towards 20, the others
    // equal, gives a distance of 20 and a step of 20 * 6 / 40 = 3.
    const int dr = 2 * (colour[0] - r);
    const int dg = colour[1] - g;
    const int db = 2 * (colour[2] - b);
    const int dist = root(dr * dr + dg * dg + db * db);
    if (dist <= kTintStillDistance)
        return texel;
    const int red = r + dr * kTintStep / (2 * dist);
    const int blue = b + db * kTintStep / (2 * dist);
    const int green = g + dg * kTintStep / dist;
    return static_cast<std::uint16_t>((bgr ? blue : red) << 11 | green << 5 | (bgr ? red : blue));
}

// The rows thinned out in a rear stamp, and the stamp as a whole.
struct BAND {
    int low;
    int high;
    bool rear;
};

// Counts the brush texels met in the band rows of the snow and dust rear stamps, program-wide.
std::uint32_t guBandTexelCount = 0;

// Mud in the band is kept where the product of column and row offset divides by 32: row 0
// entirely, row 16 at even columns, row 1 at column 0 only. Snow and dust keep one texel in 34 by
// a running count, so their pattern shifts from stamp to stamp. The band's edge rows count as band
// for snow and dust but not for mud.
bool PaintedInBand(STAMP_KIND kind, const BAND& band, int row, int cell)
{
    if (kind == STAMP_MUD) {
        if (band.low < row && row < band.high)
            return cell % kBandMudGrid == 0;
        return true;
    }
    if (band.low <= row && row <= band.high)
        return guBandTexelCount++ % kBandTintStep == 0;
    return true;
}

// The one place where body texels are written. Top and bottom clip the rows, the band thins out
// rear stamps, and the tint matters for STAMP_TINT alone.
void Stamp(QV_SURFACE* brushSurface, int player, const MUDDY_STAMP& stamp, int top, int bottom, const BAND& band,
           STAMP_KIND kind, MUDDY_TINT tint)
{
    if (brushSurface == nullptr || !IsSlot(player) || gCarDirtState[player].pBodySurface == nullptr)
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    // Set before locking and clipping, so a stamp that ends up painting nothing still asks for an
    // upload.
    car.uDirty = 1;
    const LockedSurface brush(brushSurface, DDLOCK_READONLY);
    if (!brush.Locked())
        return;
    const LockedSurface body(car.pBodySurface, 0);
    // Texels are copied without conversion, so brush and body must have the same depth, 8 or 16
    // bits.
    if (!body.Locked() || body.Bits() != brush.Bits() || (body.Bits() != 8 && body.Bits() != 16))
        return;
    // Brush texel (i, j) lands on body texel (stamp.x + i, stamp.y + j).
    const int firstColumn = std::max(0, -stamp.x);
    const int firstRow = std::max(0, top - stamp.y);
    // These are end positions within the brush, not counts. On a body 256 wide, a stamp at x = 240
    // paints brush columns 0 to 15, and one at x = -5 starts at column 5. With bottom = 200 and y
    // = 180, rows end at 20.
    const int columns = std::min({static_cast<int>(stamp.width), brush.Width(), body.Width() - stamp.x});
    const int rows = std::min({static_cast<int>(stamp.height), brush.Height(), body.Height() - stamp.y,
                               bottom - stamp.y});
    if (firstColumn >= columns || firstRow >= rows)
        return;
    if (band.rear) {
        const int y = stamp.y + firstRow;
        const int h = rows - firstRow;
        // Looks at the clipped stamp's two ends only. With a band from 100 to 108, a stamp over
        // rows 104 to 135 is dropped nine times in ten, while one over rows 95 to 126 spans the
        // band and goes on to be thinned texel by texel.
        const bool crosses = (band.low < y && y < band.high) || (band.low < y + h && y + h < band.high);
        if (crosses && RandomMod(kBandKeepChance) != 0)
            return;
    }
    const bool sixteen = body.Bits() == 16;
    // An 8-bit body takes its new index from the car's own table; a 16-bit body is computed from
    // the colour.
    const std::uint8_t* table = tint == TINT_SNOW ? car.auSnowTable : car.auDustTable;
    const std::uint8_t* colour = tint == TINT_SNOW ? gauSnowColour : gauDustColour;
    // Neighbouring texels mostly hold the same value: the last step taken is taken again.
    std::uint16_t lastTexel = 0;
    // The starting pair of zeros cannot give a wrong match, because a body texel of 0 is protected
    // and does not get as far as the comparison.
    std::uint16_t lastTinted = 0;
    for (int j = firstRow; j < rows; ++j) {
        const int row = stamp.y + j;
        const std::uint8_t* from = brush.PackedRow(j);
        std::uint8_t* to = body.Row(row);
        // Offsets from the clipped rectangle's corner, multiplied: the grid of the mud's band rows.
        const auto cell = [&](int i) { return (i - firstColumn) * (j - firstRow); };
        for (int i = firstColumn; i < columns; ++i) {
            const int column = stamp.x + i;
            if (sixteen) {
                std::uint16_t value;
                std::uint16_t texel;
                std::memcpy(&value, from + 2 * i, 2);
                std::memcpy(&texel, to + 2 * column, 2);
                // The order matters: empty brush texels must drop out first, since PaintedInBand
                // advances the running count for snow and dust. Protected body texels are tested
                // last and do count.
                if (value == 0 || (band.rear && !PaintedInBand(kind, band, row, cell(i))) || Protected16(texel))
                    continue;
                if (kind == STAMP_MUD) {
                    texel = value;
                } else if (texel == lastTexel) {
                    texel = lastTinted;
                } else {
                    lastTexel = texel;
                    texel = lastTinted = Tint16(texel, colour);
                }
                std::memcpy(to + 2 * column, &texel, 2);
            } else {
                const std::uint8_t value = from[i];
                std::uint8_t& texel = to[column];
                // Same order of tests as for 16 bits, with the lowest five indices in the place of
                // the protected values.
                if (value == 0 || (band.rear && !PaintedInBand(kind, band, row, cell(i))) || texel < kProtectedIndices)
                    continue;
                texel = kind == STAMP_MUD ? value : table[texel];
            }
        }
    }
}

}  // namespace

// The spin given to the three Add functions is what the paint passes read as the steer value.
void MuddyUp_AddBodyDirt(int car, int wheel, int count, std::int32_t spin)
{
    AddDirt(car, wheel, DIRT_MUD, count, spin);
}

// Spray dirt is painted by the snow pass, and wheel dirt by the dust pass.
void MuddyUp_AddSprayDirt(int car, int wheel, int amount, std::int32_t spin)
{
    AddDirt(car, wheel, DIRT_SNOW, amount, spin);
}

void MuddyUp_AddWheelDirt(int car, int wheel, int amount, std::int32_t spin)
{
    AddDirt(car, wheel, DIRT_DUST, amount, spin);
}

// Paints the sides, then the rear, then the floor pan, all from one set of taken amounts. There is
// no ready flag as for snow and dust, since mud copies the brush and needs no tint table.
void MuddyUp_PaintMud(CAR_MECHANICS* mechanics, CAR_DYNAMICS*, int player)
{
    if (!IsSlot(player))
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    const TAKEN taken = Take(car, DIRT_MUD);
    if (taken.Empty())
        return;
    const bool reverse = Reversing(mechanics);
    for (int corner : {FRONT_LEFT, FRONT_RIGHT}) {
        MUDDY_DIRT& dirt = car.aDirt[corner][DIRT_MUD];
        if (dirt.nSplats >= kMudSideCap || taken.amount[corner] <= 0)
            continue;
        const SIDE side = SetUpSide(car, corner, taken.steer[corner], reverse, true);
        if (!side.paints)
            continue;
        const int n = taken.amount[corner] / kMudPerSplat;
        for (int i = 0; i < n; ++i)
            MuddyUp_MudSplat(side.splat, player);
        dirt.nSplats += n;
    }
    PaintMudRear(car, player, REAR_LEFT, taken, reverse);
    PaintMudRear(car, player, REAR_RIGHT, taken, reverse);
    const MUDDY_RECT& floor = car.aRegion[REGION_FLOOR_PAN];
    for (int corner : {FRONT_LEFT, FRONT_RIGHT}) {
        // Shares the side's counter after this pass has added to it. With a cap of 170 against
        // 240, the floor pan stops taking mud while the side still does.
        if (car.aDirt[corner][DIRT_MUD].nSplats < kMudFloorCap && taken.amount[corner] > 0 &&
            taken.steer[corner] > kHalf)
            MuddyUp_MudSplat(FloorSplat(floor, corner, corner == FRONT_LEFT ? kSideSpread : kRightFloorSpread),
                             player);
    }
}

void MuddyUp_PaintSnow(CAR_MECHANICS* mechanics, CAR_DYNAMICS*, int player)
{
    PaintTint(mechanics, player, TINT_SNOW);
}

void MuddyUp_PaintDust(CAR_MECHANICS* mechanics, CAR_DYNAMICS*, int player)
{
    PaintTint(mechanics, player, TINT_DUST);
}

// Copies the painted texture to the device one, and only when a stamp has marked the car. If a
// condition fails, the mark stays set and a later call can still upload.
void MuddyUp_UploadBodyTexture(int player)
{
    if (!IsSlot(player) || !CarPaintingPossible() || QvIsZBufferlessHSR())
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    if (!car.uDirty || !MuddyUp_Paintable(player) || car.pBodyTexture == nullptr)
        return;
    IDirect3DTexture2* device = car.pBodyTexture->lpTexture;
    IDirect3DTexture2* source = car.pBodyTexture->lpTexture2;
    if (device == nullptr || source == nullptr)
        return;
    device->Load(source);
    car.uDirty = 0;
}

// Side and floor stamps have no band and may start at row 0, so the bottom row is their one limit
// besides the texture's edges. The dust tint passed on has no effect on mud.
void MuddyUp_StampMud(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int bottom)
{
    Stamp(brush, player, stamp, 0, bottom, BAND{0, 0, false}, STAMP_MUD, TINT_DUST);
}

void MuddyUp_StampMudRear(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int top, int bandLow,
                          int bandHigh, int bottom)
{
    Stamp(brush, player, stamp, top, bottom, BAND{bandLow, bandHigh, true}, STAMP_MUD, TINT_DUST);
}

void MuddyUp_StampTint(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int bottom, MUDDY_TINT tint)
{
    Stamp(brush, player, stamp, 0, bottom, BAND{0, 0, false}, STAMP_TINT, tint);
}

void MuddyUp_StampTintRear(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int top, int bandLow,
                           int bandHigh, int bottom, MUDDY_TINT tint)
{
    Stamp(brush, player, stamp, top, bottom, BAND{bandLow, bandHigh, true}, STAMP_TINT, tint);
}
