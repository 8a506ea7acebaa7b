/*
 * Dents, smashes, wobbles and restores the cars' drawn meshes. A blow becomes an amount from 0 to
 * 1, the vertices near the impact move from the undamaged toward the damaged shape, and a part
 * past its threshold takes its damaged texture. Ticks bend copies of the drawn groups and, for the
 * shell, the positions in the damage record; PublishCarMeshes then hands both to the display,
 * which draws the shell pulled slightly toward a point. The totals kept in gaDamage allow the
 * dented shape to be rebuilt after a restore. When the wobble is on, it replaces the dents by
 * swaying the undamaged shape.
 */
#include "game/car/impactdamage.h"

#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/damageeffects.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/wallcalls.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
// Blows below this leave the car as it is.
constexpr std::int32_t kDamageFloor = 0x2624;  // 0.149
// The blow above the floor that does full damage.
constexpr std::int32_t kFullDamageSpan = 0x10b43;  // 1.044
// Compared directly with a squared distance, which works because the square of one unit is one.
constexpr std::int32_t kImpactRadius = kOne;
constexpr std::int32_t kFullShake = kOne / 2;
constexpr std::uint32_t kShellAttribute = 111;
constexpr std::uint32_t kAttributeMask = 0xFFF;
constexpr std::uint32_t kPullBodyId = 5;
constexpr int kPullCarSlot = 2;
// The shell is drawn this much nearer the viewer than its shape: 1 / 3.33 of a unit.
constexpr std::int32_t kPullDivisor = 0x3547a;

// The wobble: a sway that lags the car's changes of speed and a shimmer over the body.
constexpr std::int32_t kSwayLift = 13107;        // 0.2
// Each call takes a fifth of the present sway back toward rest.
constexpr std::int32_t kSwaySpring = 13107;      // 0.2
constexpr std::int32_t kSwayStepLimit = 0x312;   // 0.012
constexpr std::int32_t kPhaseRate = 50 * kOne;
constexpr std::int32_t kPhaseSpeedGain = 13107;  // 0.2
constexpr std::int32_t kPhaseBase = 6553;        // 0.1
constexpr std::int32_t kShakeRate = 100 * kOne;
constexpr std::int32_t kShakeGain = 52428;       // 0.8
constexpr std::int32_t kShakeDepth = 3276;       // 0.05
constexpr std::int32_t kShakeFade = 1310;        // 0.02
constexpr std::int32_t kShimmerSpread = 300 * kOne;
constexpr std::int32_t kLeanBase = kOne / 2;
constexpr std::int32_t kLeanGain = 6 * kOne;
constexpr int kDegreesPerTurnStep = 5760;  // 16.16 degrees in a 4096th of a turn
constexpr int kFullTurn = 4096;

// The drawn shapes as the ticks shape them. The main thread draws the model's own arrays while
// ticks run, so the tick bends copies of them, by group number, and the display publishes the
// copies that changed into the models between ticks.
struct DrawnShape {
    const D3DLVERTEX* pSource = nullptr;  // the model's array the copy stands for
    std::vector<D3DLVERTEX> vertices;
    std::vector<D3DVECTOR> normals;
    bool boChanged = false;
};
// Holds one entry for each entry of gaDamageGroups, under the same index.
std::vector<DrawnShape> gaDrawnShapes(kMaxDamageGroups);
// The shell positions the display pulls toward the viewer, as last published.
std::int32_t gaShownShell[kMaxCars][kShellVertices][3];

// The tick's copy of a drawn group, made from the model's arrays when the group is first bent.
DrawnShape& ShapeOf(const DAMAGE_GROUP* node)
{
    DrawnShape& shape = gaDrawnShapes[static_cast<std::size_t>(node - gaDamageGroups)];
    // A group whose array or vertex count has changed gets a fresh copy. Otherwise the copy is
    // kept, because the bends of earlier blows add up in it.
    if (shape.pSource != node->pVertices || shape.vertices.size() != node->uNumVertices) {
        shape.pSource = node->pVertices;
        shape.vertices.assign(node->pVertices, node->pVertices + node->uNumVertices);
        if (node->pNormals != nullptr)
            shape.normals.assign(node->pNormals, node->pNormals + node->uNumVertices);
        else
            shape.normals.clear();
    }
    // Set on each call, even if no vertex changes afterwards, so that a new material alone gets
    // published too.
    shape.boChanged = true;
    return shape;
}

// The three shapes of a part walked in step: drawn (the tick's copy), undamaged, damaged.
struct PartWalk {
    const DAMAGE_GROUP* drawn;
    const DAMAGE_GROUP* whole;
    const DAMAGE_GROUP* dented;
    bool staged;
    D3DLVERTEX* vertices = nullptr;
    D3DVECTOR* normals = nullptr;

    // The shell's drawn shape is the display's own (it pulls it toward the viewer): the tick
    // shapes the shell only in the damage record, and its walks stage no copy.
    explicit PartWalk(const DAMAGE& damage, int part)
        : drawn(DamageGroup(damage.pWorking[part])), whole(DamageGroup(damage.pUndamaged[part])),
          dented(DamageGroup(damage.pDamaged[part])), staged(part != damage.nShellPart)
    {
        Stage();
    }
    bool Valid() const { return drawn != nullptr && whole != nullptr && dented != nullptr; }
    // The three shapes may differ in size, so only the vertices that all of them have are walked.
    int Count() const { return std::min({drawn->uNumVertices, whole->uNumVertices, dented->uNumVertices}); }
    void Next()
    {
        drawn = DamageGroup(drawn->uNext);
        whole = DamageGroup(whole->uNext);
        dented = DamageGroup(dented->uNext);
        Stage();
    }
    void Stage()
    {
        // For the shell, vertices and normals stay null, so a visitor must not write through them.
        if (!staged || !Valid())
            return;
        DrawnShape& shape = ShapeOf(drawn);
        vertices = shape.vertices.data();
        normals = shape.normals.empty() ? nullptr : shape.normals.data();
    }
};

// Calls visit(walk, i, k) for every vertex of a part: i its index in the walked groups, k its
// place among the shell's stored positions, or -1 past the last of them.
template <typename Visit>
void ForEachVertex(const DAMAGE& damage, int part, Visit visit)
{
    // Runs on across the part's groups, so k numbers the vertices of the whole part while i starts
    // again in each group.
    int k = 0;
    for (PartWalk walk(damage, part); walk.Valid(); walk.Next()) {
        const int count = walk.Count();
        for (int i = 0; i < count; ++i, ++k)
            visit(walk, i, k < kShellVertices ? k : -1);
    }
}

QV_VECTOR FixedOf(float x, float y, float z)
{
    return {static_cast<std::int32_t>(x * 65536.0f), static_cast<std::int32_t>(y * 65536.0f),
            static_cast<std::int32_t>(z * 65536.0f)};
}

QV_VECTOR PositionOf(const D3DLVERTEX& v)
{
    return FixedOf(v.x, v.y, v.z);
}

QV_VECTOR NormalOf(const D3DVECTOR* normals, int i)
{
    return normals != nullptr ? FixedOf(normals[i].x, normals[i].y, normals[i].z) : QV_VECTOR{};
}

// Colour and texture coordinates stay as they are, so a smashed part keeps its texture while it
// bends.
void WritePosition(D3DLVERTEX& v, const QV_VECTOR& p)
{
    v.x = static_cast<float>(p.x) / 65536.0f;
    v.y = static_cast<float>(p.y) / 65536.0f;
    v.z = static_cast<float>(p.z) / 65536.0f;
}

void WriteNormal(D3DVECTOR* normals, int i, const QV_VECTOR& n)
{
    if (normals == nullptr)
        return;
    normals[i] = {static_cast<float>(n.x) / 65536.0f, static_cast<float>(n.y) / 65536.0f,
                  static_cast<float>(n.z) / 65536.0f};
}

QV_VECTOR ShellAt(const DAMAGE& damage, int k)
{
    return {damage.ShellVertex[k][0], damage.ShellVertex[k][1], damage.ShellVertex[k][2]};
}

void SetShell(DAMAGE& damage, int k, const QV_VECTOR& p)
{
    damage.ShellVertex[k][0] = p.x;
    damage.ShellVertex[k][1] = p.y;
    damage.ShellVertex[k][2] = p.z;
}

// A walk steps through the drawn, undamaged and damaged shapes together, so a part lacking one of
// them is left alone.
bool HasPart(const DAMAGE& damage, int part)
{
    return damage.pWorking[part] != kNoRef && damage.pUndamaged[part] != kNoRef && damage.pDamaged[part] != kNoRef;
}

bool IsShell(const DAMAGE& damage, int part)
{
    return part == damage.nShellPart;
}

// A role byte of kDamageParts or above means that the car has no such part.
int RolePart(std::uint8_t role)
{
    return role < kDamageParts ? role : -1;
}

bool WobbleOption()
{
    return IsBonusBit(38, 0) != 0;
}

// The wobble replaces denting, so it switches damage off as well; bit 4 does so without bringing
// in the wobble.
bool DamageOff(const CAR_DYNAMICS* car)
{
    return WobbleOption() || IsBonusBit(38, 4) || car->boWobble;
}

bool WobbleMode(const CAR_DYNAMICS* car)
{
    return WobbleOption() || car->boWobble;
}

// 16.16 degrees as 4096ths of a turn.
int TurnSteps(std::int32_t degrees)
{
    return degrees / kDegreesPerTurnStep;
}

// A phase of 4000 moved on by 200 steps reaches 4200 and wraps to 104; exactly 4096 is left
// standing.
void AdvancePhase(std::int16_t& phase, std::int32_t degrees)
{
    int next = phase + TurnSteps(degrees);
    if (next > kFullTurn)
        next -= kFullTurn;
    phase = static_cast<std::int16_t>(next);
}

// Vertex counts and weights of the four quadrants of a medium-detail car (x < 0 counts 2,
// z < 0 counts 1), which stand for its side, front and rear parts.
struct Quadrants {
    std::int16_t anCount[4] = {};
    std::int32_t anWeight[4] = {};
};
Quadrants gQuadrants;

int QuadrantOf(const QV_VECTOR& p)
{
    return (p.x < 0 ? 2 : 0) + (p.z < 0 ? 1 : 0);
}

void SetQuadrantHits(DAMAGE& damage)
{
    std::int32_t mean[4];
    // An empty quadrant counts as 0, which also avoids a division by zero.
    for (int q = 0; q < 4; ++q)
        mean[q] = gQuadrants.anCount[q] == 0 ? 0 : QvFixedDiv(gQuadrants.anWeight[q], gQuadrants.anCount[q] * kOne);
    // The two sides are split by the sign of z, front and rear by the sign of x. Each vertex was
    // counted twice, so the sum of two quadrant means is their average: 10 vertices in each
    // quadrant with weights of 4 and 2 give 4 / 20 + 2 / 20 = 0.3, midway between 0.4 and 0.2.
    const struct {
        std::uint8_t role;
        int a, b;
    } kSums[] = {{damage.uSideAPart, 0, 2}, {damage.uSideBPart, 1, 3}, {damage.uFrontPart, 0, 1}, {damage.uRearPart, 2, 3}};
    for (const auto& sum : kSums) {
        if (RolePart(sum.role) >= 0)
            damage.PartHit[sum.role] = mean[sum.a] + mean[sum.b];
    }
}

// Bends one vertex toward its damaged shape by the weight; returns false when it was there
// already.
bool BendVertex(QV_VECTOR& p, QV_VECTOR& normal, const QV_VECTOR& whole, const QV_VECTOR& dented,
                const QV_VECTOR& wholeNormal, const QV_VECTOR& dentedNormal, std::int32_t weight)
{
    if (p.x == dented.x && p.y == dented.y && p.z == dented.z)
        return false;
    // The step is a share of the whole way from undamaged to damaged, not of what is left, so
    // blows add up evenly. Weights of 0.3, 0.5 and 0.4 carry a vertex to 0.3, 0.8 and then past
    // the end, where the test below stops it.
    const QV_VECTOR step = VecMul(VecSub(dented, whole), weight);
    p = VecAdd(p, step);
    normal = VecAdd(normal, VecMul(VecSub(dentedNormal, wholeNormal), weight));
    const std::int32_t steps[3] = {step.x, step.y, step.z};
    const std::int32_t now[3] = {p.x, p.y, p.z};
    const std::int32_t target[3] = {dented.x, dented.y, dented.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Passing the target on a single axis puts the whole vertex and its normal at the damaged
        // shape, so later blows find it there and return false.
        if ((steps[axis] > 0 && now[axis] > target[axis]) || (steps[axis] < 0 && now[axis] < target[axis])) {
            p = dented;
            normal = dentedNormal;
            break;
        }
    }
    return true;
}

// The impact point must be in the same frame as the model's vertices, since the two are subtracted
// directly. For the shell, the positions come from and return to the damage record.
void DeformPart(DAMAGE& damage, int part, const QV_VECTOR& impact, std::int32_t amount)
{
    const bool shell = IsShell(damage, part);
    const std::int32_t perRadius = QvFixedDiv(kOne, kImpactRadius);
    int seen = 0;
    std::int32_t touched = 0;
    std::int32_t moved = 0;
    ForEachVertex(damage, part, [&](const PartWalk& walk, int i, int k) {
        // Shell vertices past the stored positions have nowhere to keep a bend, so they are left
        // out of the average too.
        if (shell && k < 0)
            return;
        QV_VECTOR p = shell ? ShellAt(damage, k) : PositionOf(walk.vertices[i]);
        const int quadrant = QuadrantOf(p);
        if (gboMediumDetailCar)
            gQuadrants.anCount[quadrant] = static_cast<std::int16_t>(gQuadrants.anCount[quadrant] + 2);
        ++seen;
        const QV_VECTOR d = VecSub(p, impact);
        const std::int32_t d2 = QvFixedMul(d.x, d.x) + QvFixedMul(d.y, d.y) + QvFixedMul(d.z, d.z);
        if (d2 >= kImpactRadius)
            return;
        // The effect falls off with the squared distance: half a unit from the impact d2 is 0.25,
        // so an amount of 0.8 gives a weight of 0.6.
        const std::int32_t weight = QvFixedMul(kOne - QvFixedMul(d2, perRadius), amount);
        if (weight <= 0)
            return;
        // Added before the bend, so a vertex already at its damaged place still counts toward
        // PartHit, while PartDamage grows only through vertices that moved.
        touched += weight;
        if (gboMediumDetailCar)
            gQuadrants.anWeight[quadrant] += weight;
        QV_VECTOR normal = NormalOf(walk.normals, i);
        if (!BendVertex(p, normal, PositionOf(walk.whole->pVertices[i]), PositionOf(walk.dented->pVertices[i]),
                        NormalOf(walk.whole->pNormals, i), NormalOf(walk.dented->pNormals, i), weight))
            return;
        if (shell) {
            SetShell(damage, k, p);
        } else {
            WritePosition(walk.vertices[i], p);
            WriteNormal(walk.normals, i, normal);
        }
        moved += weight;
    });
    // With no vertex seen there is no average to take, and the division below would be by zero.
    if (seen == 0) {
        damage.PartHit[part] = 0;
        return;
    }
    // Turns both totals into averages over the vertices seen: 40 vertices with a moved total of 8
    // add 0.2 to PartDamage, which is held at one.
    const std::int32_t perVertex = QvFixedDiv(kOne, seen * kOne);
    damage.PartDamage[part] = std::min(kOne, damage.PartDamage[part] + QvFixedMul(moved, perVertex));
    damage.PartHit[part] = QvFixedMul(touched, perVertex);
}

void SetWorkingMaterial(const DAMAGE& damage, int part, QvRef source)
{
    const DAMAGE_GROUP* from = DamageGroup(source);
    const DAMAGE_GROUP* to = DamageGroup(damage.pWorkingSwap[part]);
    if (from == nullptr || to == nullptr)
        return;
    // A reference is one above the entry's index in gaDamageGroups.
    gaDamageGroups[damage.pWorkingSwap[part] - 1].nMaterial = from->nMaterial;
    // Called for its side effect: it marks the group changed, so that PublishCarMeshes passes the
    // new material on to the model.
    ShapeOf(to);
}

// Every drawn vertex of a part, or its shell positions, from the blend of its two shapes.
void BlendPart(DAMAGE& damage, int part, std::int32_t share)
{
    // Starts from the undamaged shape and not from the present one, so repeated calls give the
    // same result. A share of 0 is the undamaged shape, a share of one the damaged.
    const bool shell = IsShell(damage, part);
    ForEachVertex(damage, part, [&](const PartWalk& walk, int i, int k) {
        const QV_VECTOR whole = PositionOf(walk.whole->pVertices[i]);
        const QV_VECTOR p = VecAdd(whole, VecMul(VecSub(PositionOf(walk.dented->pVertices[i]), whole), share));
        if (shell) {
            if (k >= 0)
                SetShell(damage, k, p);
            return;
        }
        WritePosition(walk.vertices[i], p);
        const QV_VECTOR wholeNormal = NormalOf(walk.whole->pNormals, i);
        WriteNormal(walk.normals, i,
                    VecAdd(wholeNormal, VecMul(VecSub(NormalOf(walk.dented->pNormals, i), wholeNormal), share)));
    });
}

// The drawn shape of a part back to its undamaged shape, vertex by vertex whole; the shell's
// positions too, and with drawnShell its drawn vertices.
void RestorePart(DAMAGE& damage, int part, bool drawnShell)
{
    const bool shell = IsShell(damage, part);
    ForEachVertex(damage, part, [&](const PartWalk& walk, int i, int k) {
        // Copying the whole vertex also brings back the texture coordinates that SmashDamagedParts
        // replaced.
        if (!shell)
            walk.vertices[i] = walk.whole->pVertices[i];
        else if (k >= 0)
            SetShell(damage, k, PositionOf(walk.whole->pVertices[i]));
        // Written straight into the model's own array, since the walk stages no copy for the
        // shell.
        if (shell && drawnShell)
            walk.drawn->pVertices[i] = walk.whole->pVertices[i];
    });
    if (!shell)
        SetWorkingMaterial(damage, part, damage.pUndamagedSwap[part]);
}

// Moves the vertex by the same 0.3 of a unit whatever the distance: for a point 10 units away the
// offset is divided by 33.3. At distance zero the division is skipped. The base position is left
// alone, so repeated pulls do not add up.
void PullVertexTowardPoint(const QV_VECTOR& point, const QV_VECTOR& from, D3DLVERTEX& drawn)
{
    QV_VECTOR offset = VecSub(point, from);
    const std::int32_t length = Length(offset);
    if (length > 0)
        QvVecDivide(&offset, &offset, QvFixedMul(length, kPullDivisor));
    WritePosition(drawn, VecAdd(from, offset));
}

// The actor whose shell is pulled toward the first viewport's camera on a super-special stage,
// and the shell's source (undamaged) and drawn shapes.
QV_ACTOR* gpPullActor = nullptr;
const QV_MATERIAL_GROUP* gpPullSource = nullptr;
const QV_MATERIAL_GROUP* gpPullDrawn = nullptr;

}  // namespace

std::int32_t ApplyImpactDamage(CAR_DYNAMICS* car, int* smashKind)
{
    const std::int32_t blow = Length(car->vImpulseAccel);
    std::int32_t amount = 0;
    if (blow < kDamageFloor) {
        *smashKind = SMASH_NONE;
    } else {
        // Scales the part of the blow above the floor: a blow of 0.671 is 0.522 above it, half of
        // the 1.044 span, and gives 0.5. Anything from 1.193 up gives one.
        amount = std::min(kOne, QvFixedMul(blow - kDamageFloor, QvFixedDiv(kOne, kFullDamageSpan)));
        if (!DamageOff(car)) {
            const int slot = car->nSlot & 7;
            DAMAGE& damage = gaDamage[slot];
            const int front = RolePart(damage.uFrontPart);
            // Taken before the bending, so that on a night stage the light breaks only if this
            // blow added to the front's damage.
            const std::int32_t frontBefore = front >= 0 ? damage.PartDamage[front] : 0;
            DeformCarParts(car, amount);
            if (IsNightStage() && front >= 0 && damage.PartDamage[front] > frontBefore)
                BreakCarLight(car);
            *smashKind = SMASH_NONE;
            // Must follow the bending, because it compares the new PartDamage with the thresholds.
            SmashDamagedParts(&damage, slot, smashKind);
            UpdateDamagePenalties(&damage, slot);
        }
    }
    // Told about each impact, including those with an amount of 0 and those on a car whose damage
    // is off.
    if (gboInRallySchool)
        SchoolNoteDamage(amount);
    if (WobbleMode(car) && amount > 0) {
        CAR_WOBBLE& wobble = gaCarWobble[car->nSlot & 7];
        wobble.boShake = 1;
        // An amount of 0.3 shakes at 0.6; from half up the shake is full. A new blow replaces what
        // is left of the previous shake.
        wobble.nShake = amount >= kFullShake ? kOne : 2 * amount;
    }
    return amount;
}

DAMAGE* DeformCarParts(CAR_DYNAMICS* car, std::int32_t amount)
{
    DAMAGE& damage = gaDamage[car->nSlot & 7];
    // DeformPart adds to these totals across all parts, so they must start empty for each blow.
    if (gboMediumDetailCar)
        gQuadrants = Quadrants{};
    for (int part = 0; part < kDamageParts; ++part) {
        if (HasPart(damage, part))
            DeformPart(damage, part, car->vImpactPoint, amount);
    }
    if (gboMediumDetailCar)
        SetQuadrantHits(damage);
    return &damage;
}

void SmashDamagedParts(DAMAGE* damage, int, int* smashKind)
{
    for (int part = 0; part < kDamageParts; ++part) {
        // Each part is smashed once, until a restore clears its flag. Damage exactly at the
        // threshold does not smash it yet, and the shell is never smashed.
        if (!HasPart(*damage, part) || IsShell(*damage, part) || damage->PartSmashed[part] ||
            damage->PartDamage[part] <= damage->SmashThreshold[part])
            continue;
        // Only the texture coordinates switch to the damaged shape; the vertices stay where the
        // bending left them.
        ForEachVertex(*damage, part, [](const PartWalk& walk, int i, int) {
            walk.vertices[i].tu = walk.dented->pVertices[i].tu;
            walk.vertices[i].tv = walk.dented->pVertices[i].tv;
        });
        SetWorkingMaterial(*damage, part, damage->pDamagedSwap[part]);
        damage->PartSmashed[part] = 1;
        // When several such parts go in one call, the last in part order sets the kind. A part
        // with none of these roles leaves it unchanged.
        if (part == damage->uMirrorPart)
            *smashKind = SMASH_MIRROR;
        else if (std::find(std::begin(damage->uWindowPart), std::end(damage->uWindowPart), part) !=
                 std::end(damage->uWindowPart))
            *smashKind = SMASH_WINDOW;
        else if (std::find(std::begin(damage->uHeadlightPart), std::end(damage->uHeadlightPart), part) !=
                 std::end(damage->uHeadlightPart))
            *smashKind = SMASH_HEADLIGHT;
    }
}

void WobbleCarMesh(int carIndex)
{
    const int slot = carIndex & 7;
    const CAR_DYNAMICS& car = gaCarDynamics[slot];
    CAR_WOBBLE& wobble = gaCarWobble[slot];
    // The previous velocity less the present one points against the acceleration, so the body lags
    // behind the car. It is turned into the car's frame because the vertices are in that frame.
    QV_VECTOR push = IntoMatrixFrame(car.mCar, VecSub(car.vPrevVelocity, car.vVelocity));
    push.y = QvFixedMul(push.y, kSwayLift);
    const std::int32_t sway = Length(wobble.vSway);
    if (sway > 0)
        push = VecAdd(push, VecMul(Normalise(wobble.vSway), -QvFixedMul(sway, kSwaySpring)));
    // Limits the change of the sway in one call, so a sudden stop builds up over several calls
    // instead of making the body jump.
    if (Length(push) > kSwayStepLimit)
        push = VecMul(Normalise(push), kSwayStepLimit);
    wobble.vSway = VecAdd(wobble.vSway, push);
    // The ripple runs faster with speed: at rest the phase moves 5 degrees, or 56 steps, in a
    // call, and at a speed of one 15 degrees, or 170 steps.
    AdvancePhase(wobble.Phase, QvFixedMul(kPhaseRate, QvFixedMul(kPhaseSpeedGain, car.nSpeed) + kPhaseBase));
    std::int32_t shimmer = 0;
    if (wobble.boShake) {
        AdvancePhase(wobble.Phase, QvFixedMul(kShakeRate, QvFixedMul(kShakeGain, wobble.nShake) + kPhaseBase));
        // The depth is taken before the shake fades, so the first call shows it in full, at most
        // 0.05 of the vertex's position. A full shake dies away in 51 calls.
        shimmer = QvFixedMul(wobble.nShake, kShakeDepth);
        wobble.nShake -= kShakeFade;
        if (wobble.nShake <= 0) {
            wobble.nShake = 0;
            wobble.boShake = 0;
        }
    }
    DAMAGE& damage = gaDamage[slot];
    for (int part = 0; part < kDamageParts; ++part) {
        if (!HasPart(damage, part))
            continue;
        const bool shell = IsShell(damage, part);
        ForEachVertex(damage, part, [&](const PartWalk& walk, int i, int k) {
            // Built from the undamaged shape on each call, so neither sway nor shimmer piles up in
            // the vertices.
            const QV_VECTOR whole = PositionOf(walk.whole->pVertices[i]);
            // The phase differs by 300 degrees for each unit of x + y + z, so the shimmer travels
            // over the body instead of swelling all of it at once.
            const int angle = TurnSteps(QvFixedMul(kShimmerSpread, whole.x + whole.y + whole.z)) + wobble.Phase;
            QV_VECTOR p = VecMul(whole, kOne + QvFixedMul(shimmer, QvSin(angle)));
            const std::int32_t t = p.y + kLeanBase;
            // The lean grows with the square of the height above -0.5 and is zero below that,
            // which keeps the car's foot still: at y = 0 the sway counts 1.5 times, at y = 0.5 six
            // times.
            const std::int32_t lean = t > 0 ? QvFixedMul(QvFixedMul(kLeanGain, t), t) : 0;
            p = VecAdd(p, VecMul(wobble.vSway, lean));
            if (!shell)
                WritePosition(walk.vertices[i], p);
            else if (k >= 0)
                SetShell(damage, k, p);
        });
    }
}

void RestoreCarMeshes(CAR_DYNAMICS* car)
{
    DAMAGE& damage = gaDamage[car->nSlot & 7];
    for (int part = 0; part < kDamageParts; ++part) {
        if (HasPart(damage, part))
            RestorePart(damage, part, false);
        // Must be cleared before ApplyDamagedMeshes, which passes over parts still marked as
        // smashed and would leave them with the undamaged texture.
        damage.PartSmashed[part] = 0;
    }
    // A car that carries its damage is bent again from the stored totals; for the others the
    // totals are cleared to match the restored shape.
    if (car->boDamageApplies)
        ApplyDamagedMeshes(car);
    else
        std::fill(std::begin(damage.PartDamage), std::end(damage.PartDamage), 0);
}

void ApplyDamagedMeshes(CAR_DYNAMICS* car)
{
    const int slot = car->nSlot & 7;
    DAMAGE& damage = gaDamage[slot];
    for (int part = 0; part < kDamageParts; ++part) {
        if (HasPart(damage, part))
            BlendPart(damage, part, damage.PartDamage[part]);
    }
    // The damage is old, so the kind of smash is not reported to the caller.
    int discarded = SMASH_NONE;
    SmashDamagedParts(&damage, slot, &discarded);
}

void RepairCarMeshes(CAR_DYNAMICS* car)
{
    const int slot = car->nSlot & 7;
    DAMAGE& damage = gaDamage[slot];
    for (int part = 0; part < kDamageParts; ++part) {
        // Unlike RestoreCarMeshes, this resets the shell's drawn vertices along with its stored
        // positions.
        if (HasPart(damage, part))
            RestorePart(damage, part, true);
    }
    std::fill(std::begin(damage.PartDamage), std::end(damage.PartDamage), 0);
    std::fill(std::begin(damage.PartSmashed), std::end(damage.PartSmashed), 0);
    std::fill(std::begin(damage.PartHit), std::end(damage.PartHit), 0);
    std::fill(std::begin(damage.LampBroken), std::end(damage.LampBroken), 0);
    damage.nLampsBroken = 0;
    damage.BrakeEfficiency = kOne;
    damage.boBrakesWet = 0;
    // Comes last so that the penalties are worked out from the cleared damage.
    UpdateDamagePenalties(&damage, slot);
}

void PullCarPartTowardPoint(int slot, const QV_VECTOR* point)
{
    const DAMAGE& damage = gaDamage[slot & 7];
    const int shell = damage.nShellPart;
    // A car without a shell part has nothing to pull.
    if (shell < 0 || shell >= kDamageParts)
        return;
    // Reads the published positions, not those in the damage record, which a tick may be changing
    // meanwhile.
    const auto& shown = gaShownShell[slot & 7];
    int k = 0;
    for (const DAMAGE_GROUP* drawn = DamageGroup(damage.pWorking[shell]); drawn != nullptr;
         drawn = DamageGroup(drawn->uNext)) {
        // k carries on from group to group in the order in which the positions were stored;
        // vertices past the last stored one are left as they are.
        for (int i = 0; i < drawn->uNumVertices && k < kShellVertices; ++i, ++k)
            PullVertexTowardPoint(*point, QV_VECTOR{shown[k][0], shown[k][1], shown[k][2]}, drawn->pVertices[i]);
    }
}

void PublishCarMeshes()
{
    for (int g = 0; g < kMaxDamageGroups; ++g) {
        DrawnShape& shape = gaDrawnShapes[static_cast<std::size_t>(g)];
        const DAMAGE_GROUP& node = gaDamageGroups[g];
        // A copy made for another array or vertex count is not written out, since it would put one
        // model's shape into another or run past its end.
        if (!shape.boChanged || shape.pSource != node.pVertices || shape.vertices.size() != node.uNumVertices)
            continue;
        std::copy(shape.vertices.begin(), shape.vertices.end(), node.pVertices);
        if (node.pNormals != nullptr && shape.normals.size() == node.uNumVertices)
            std::copy(shape.normals.begin(), shape.normals.end(), node.pNormals);
        if (node.pGroup != nullptr)
            node.pGroup->nTexture = node.nMaterial;
        shape.boChanged = false;
    }
    // The shell's positions have no changed flag, so all slots are copied on each call.
    for (int slot = 0; slot < kMaxCars; ++slot)
        std::memcpy(gaShownShell[slot], gaDamage[slot].ShellVertex, sizeof gaShownShell[slot]);
}

void ForgetDrawnShapes()
{
    // Clearing the source makes ShapeOf take a fresh copy even when a new model's array has the
    // old address and size. Clearing the flag keeps a bend still waiting from being published.
    for (DrawnShape& shape : gaDrawnShapes) {
        shape.pSource = nullptr;
        shape.boChanged = false;
    }
}

void InitialisePullActor()
{
    // Cleared first, so that each early return below leaves UpdatePullActor with nothing to do.
    gpPullActor = nullptr;
    gpPullSource = gpPullDrawn = nullptr;
    QV_ACTOR* model = gaCarSlots[kPullCarSlot].pModel;
    QV_ACTOR* body = model != nullptr ? QvFindActorById(model->pChild, kPullBodyId) : nullptr;
    if (body == nullptr)
        return;
    QvLog("Actor pointed to");
    for (QV_ACTOR* child = body->pChild; child != nullptr; child = child->pNext) {
        QvLog("Got next actor");
        const std::uint32_t attribute = child->uId & kAttributeMask;
        QvLog(QvFormatString("Attribute %d", static_cast<int>(attribute)));
        // Only the low 12 bits of the id are compared; the first child that matches decides,
        // whether or not it proves usable.
        if (attribute != kShellAttribute)
            continue;
        const auto* shell = static_cast<const QV_MODEL*>(child->pModel);
        if (shell == nullptr || child->nType != QV_ACTOR_MODEL)
            return;
        gpPullActor = body;
        // Level 0 is the shape that is drawn and rewritten, level 2 the one the positions are read
        // from. Both pointers lead into the model, so this must run again when the model is
        // replaced.
        gpPullDrawn = shell->Detail[0].pFirstGroup;
        gpPullSource = shell->Detail[2].pFirstGroup;
        return;
    }
}

void UpdatePullActor()
{
    // Either actor may be absent, when no shell was found or the first camera is not set.
    if (gpPullActor == nullptr || gpCameraActor[0] == nullptr)
        return;
    const QV_MATRIX& pull = gpPullActor->WorldMatrix;
    const QV_MATRIX& camera = gpCameraActor[0]->WorldMatrix;
    // The position is in row 3 of a world matrix. The offset from body to camera is then turned by
    // the body's matrix, to be used with the shell's own vertex positions.
    const QV_VECTOR offset{camera.m[3][0] - pull.m[3][0], camera.m[3][1] - pull.m[3][1],
                           camera.m[3][2] - pull.m[3][2]};
    QV_VECTOR point;
    MatrixTransformPointT(&point, &offset, &pull);
    PullVerticesTowardPoint(&point, gpPullSource, gpPullDrawn);
}

void PullVerticesTowardPoint(const QV_VECTOR* point, const QV_MATERIAL_GROUP* source, const QV_MATERIAL_GROUP* drawn)
{
    // Stops at the end of the shorter chain and, within a group, at the smaller vertex count. The
    // source must be a separate shape from the drawn one, or each call would pull the vertices
    // further.
    for (; drawn != nullptr && source != nullptr; drawn = drawn->pNext, source = source->pNext) {
        const std::uint32_t count = std::min(drawn->uNumVertices, source->uNumVertices);
        for (std::uint32_t i = 0; i < count; ++i)
            PullVertexTowardPoint(*point, PositionOf(source->pVertices[i]), drawn->pVertices[i]);
    }
}
