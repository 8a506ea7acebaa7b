/*
 * Splits each car's body model into numbered parts, chains the material groups of a part's three
 * shapes into lists and fills the damage record with bounds, roles and thresholds.
 * InitialiseDamage starts a car undamaged; InitialiseDamageStage rebuilds the lists but leaves the
 * damage levels and wear factors alone. Both empty the one group table shared by the cars, so
 * handles from before are stale afterwards. The car's body actor and type must be set before
 * either runs, and ScanParts must come before the steps that walk the lists. DrawDamageDebug shows
 * the result on screen.
 */
#include "game/car/damageparts.h"

#include "engine/3d/actor.h"
#include "engine/3d/line.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "host/win32/keyboard.h"
#include "common/gamedata.h"
#include "game/car/carmaths.h"
#include "game/car/carrieddamage.h"
#include "game/car/damageeffects.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/flow/sstest.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Nodes for the cars' lists, taken in order and given back together by resetting the count. They
// point into the model's own vertex and normal arrays, so the model must outlive them.
DAMAGE_GROUP gaDamageGroups[kMaxDamageGroups];
CAR_WOBBLE gaCarWobble[kMaxCars];
int gnNumMechCars = 1;
int gboMediumDetailCar = 0;
int DamageDebugPart = 0;

namespace {

constexpr const char* kSource = "Game/C_Files/damage";

constexpr std::int32_t kOne = 65536;
// Part number is attribute minus 6: attribute 6 is part 0 and attribute 16 is part 10.
constexpr std::uint32_t kFirstPartAttribute = 6;
constexpr std::uint32_t kShellAttribute = 111;
// Just the low 12 bits of an actor's id carry the attribute; the bits above are ignored.
constexpr std::uint32_t kAttributeMask = 0xFFF;
constexpr int kShapes = 3;  // detail levels 0 (drawn), 1 (fully damaged), 2 (undamaged)
// Starting bounds of the box search, at 100.0 on either side; model coordinates must stay within
// that for the box to be right.
constexpr std::int32_t kBoxStart = 100 * kOne;
// A dent 0.05 deep or more gets the full darkening of 0.99, which leaves a hundredth of the
// normal's length.
constexpr std::int32_t kDentDepthScale = 0x0CCC;
constexpr std::int32_t kDentDarkening = 0xFD70;
constexpr int kThresholdParts = 11;
constexpr int kArrangementAlternate = 2;
constexpr int kDebugLastPart = 10;
constexpr std::int32_t kDebugMarkHeight = kOne * 3 / 10;
constexpr std::uint8_t kDebugMarkColour[4] = {255, 255, 0, 255};
constexpr DWORD kDebugTextColour = 0x00FFFFFF;
constexpr double kDebugFirstColumn = 0.1;
constexpr double kDebugColumnStep = 0.5;
constexpr double kDebugFirstRow = 0.45;
constexpr double kDebugRowStep = 0.02;

// Nodes in use, and so also the highest valid handle.
int gnDamageGroups = 0;

// Part numbers by role. One part can fill several roles: in the normal set part 1 is side A, a
// window and the mirror.
struct PartRoles {
    std::uint8_t uFront, uRear, uSideA, uSideB;
    std::uint8_t auGearbox[2];
    std::uint8_t auWindow[4];
    std::uint8_t uMirror;
    std::uint8_t auHeadlight[2];
};

constexpr PartRoles kNormalRoles{7, 10, 1, 2, {6, 3}, {1, 2, 4, 5}, 1, {8, 9}};
// The zero window entries are placeholders that MediumWindows overwrites according to the car
// type.
constexpr PartRoles kMediumRoles{7, 8, 5, 6, {7, 1}, {0, 0, 0, 0}, 1, {1, 1}};
// Fractions of 1.0, indexed by part: 0x8000 is 0.5 and 0x3333 is 0.2, while the headlight parts 8
// and 9 have the lowest, 0.1.
constexpr std::int32_t kNormalThresholds[kThresholdParts] = {0x8000, 0x3333, 0x3333, 0x8000, 0x3333, 0x3333,
                                                             0x8000, 0x8000, 0x1999, 0x1999, 0x8000};
constexpr std::int32_t kMediumThreshold = 0x3333;

// The window parts of the medium-detail models, by car type.
void MediumWindows(int nCarType, std::uint8_t out[4])
{
    static constexpr std::uint8_t kThree[4] = {3, 3, 3, 3};
    static constexpr std::uint8_t kFour[4] = {4, 4, 4, 4};
    static constexpr std::uint8_t kFourAndTwo[4] = {4, 4, 4, 2};
    static constexpr std::uint8_t kOnes[4] = {1, 1, 1, 1};
    static constexpr std::uint8_t kSeven[4] = {1, 1, 2, 1};
    // Used by type 4 and any type not listed below.
    const std::uint8_t* set = kFourAndTwo;
    switch (nCarType) {
    case 0: case 1: case 8:
        set = kThree;
        break;
    case 2: case 3: case 6: case 10:
        set = kFour;
        break;
    case 5: case 9: case 11:
        set = kOnes;
        break;
    case 7:
        set = kSeven;
        break;
    default:
        break;
    }
    std::copy(set, set + 4, out);
}

// Converts to 16.16, cutting off the rest: 1.5 becomes 98304. Coordinates must stay below 32768 in
// size to fit.
QV_VECTOR FixedPosition(const D3DLVERTEX& v)
{
    return QV_VECTOR{static_cast<std::int32_t>(v.x * 65536.0f), static_cast<std::int32_t>(v.y * 65536.0f),
                     static_cast<std::int32_t>(v.z * 65536.0f)};
}

// Takes the next node, links it in front of uNext and returns its handle. A full table is reported
// and gives kNoRef.
QvRef NewGroup(QV_MATERIAL_GROUP& group, QvRef uNext)
{
    if (gnDamageGroups >= kMaxDamageGroups) {
        QvTryBoolFailed("Damage group table full", __LINE__, kSource);
        return kNoRef;
    }
    DAMAGE_GROUP& node = gaDamageGroups[gnDamageGroups++];
    node.pVertices = group.pVertices;
    node.pNormals = group.pNormals;
    // The node's count has 16 bits, so a larger group is cut to 65535 vertices rather than
    // wrapping round to a small number.
    node.uNumVertices = static_cast<std::uint16_t>(std::min<std::uint32_t>(group.uNumVertices, 0xFFFF));
    node.nMaterial = group.nTexture;
    node.uNext = uNext;
    node.pGroup = &group;
    // The count was raised above, so the handle is the node's index plus one: the first node gets
    // handle 1.
    return static_cast<QvRef>(gnDamageGroups);
}

// Builds one shape's list by inserting at the front, so it runs in reverse model order; the
// nodes in model order come back in pOrder.
QvRef BuildShapeList(QV_MATERIAL_GROUP* pFirst, std::vector<QvRef>* pOrder)
{
    QvRef head = kNoRef;
    for (QV_MATERIAL_GROUP* group = pFirst; group != nullptr; group = group->pNext) {
        QvRef node = NewGroup(*group, head);
        // Nodes already taken for this shape stay in the table; the caller sees kNoRef and does
        // not count the part.
        if (node == kNoRef)
            return kNoRef;
        head = node;
        pOrder->push_back(node);
    }
    return head;
}

// Accepts a model child with an attribute from 6 to 111 and a first group in all three shapes,
// since the damage needs the drawn, damaged and undamaged one together.
bool CountsAsPart(const QV_ACTOR* child)
{
    std::uint32_t attribute = child->uId & kAttributeMask;
    if (attribute < kFirstPartAttribute || attribute > kShellAttribute)
        return false;
    const auto* model = static_cast<const QV_MODEL*>(child->pModel);
    if (model == nullptr || child->nType != QV_ACTOR_MODEL)
        return false;
    for (int level = 0; level < kShapes; ++level)
        if (model->Detail[level].pFirstGroup == nullptr)
            return false;
    return true;
}

// Finds the box around the drawn shape and stores its centre and half size. With x from -0.5 to
// 1.5 the centre is 0.5 and the half size 1.0.
void BoundDrawnShape(DAMAGE* pDamage, int nPart)
{
    QV_VECTOR low{kBoxStart, kBoxStart, kBoxStart};
    QV_VECTOR high{-kBoxStart, -kBoxStart, -kBoxStart};
    for (const DAMAGE_GROUP* node = DamageGroup(pDamage->pWorking[nPart]); node != nullptr; node = DamageGroup(node->uNext)) {
        for (int i = 0; i < node->uNumVertices; ++i) {
            QV_VECTOR p = FixedPosition(node->pVertices[i]);
            low = QV_VECTOR{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = QV_VECTOR{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    QV_VECTOR centre = VecAdd(high, VecMul(VecSub(low, high), kOne / 2));
    QV_VECTOR half = VecSub(high, centre);
    pDamage->PartCentre[nPart][0] = centre.x;
    pDamage->PartCentre[nPart][1] = centre.y;
    pDamage->PartCentre[nPart][2] = centre.z;
    pDamage->PartHalfSize[nPart][0] = half.x;
    pDamage->PartHalfSize[nPart][1] = half.y;
    pDamage->PartHalfSize[nPart][2] = half.z;
}

// One group with vertices is enough; empty groups beside it do no harm.
bool HasVertices(const QV_MATERIAL_GROUP* pFirst)
{
    for (const QV_MATERIAL_GROUP* group = pFirst; group != nullptr; group = group->pNext)
        if (group->uNumVertices > 0 && group->pVertices != nullptr)
            return true;
    return false;
}

int VertexCount(const QV_MATERIAL_GROUP* pFirst)
{
    int count = 0;
    for (const QV_MATERIAL_GROUP* group = pFirst; group != nullptr; group = group->pNext)
        count += group->uNumVertices;
    return count;
}

// The damage walks step through a part's three shapes together, group by group and vertex by
// vertex, so the shapes must be laid out alike.
bool LevelsAlike(const QV_MODEL& model)
{
    const QV_MATERIAL_GROUP* a = model.Detail[0].pFirstGroup;
    const QV_MATERIAL_GROUP* b = model.Detail[1].pFirstGroup;
    const QV_MATERIAL_GROUP* c = model.Detail[2].pFirstGroup;
    for (; a != nullptr && b != nullptr && c != nullptr; a = a->pNext, b = b->pNext, c = c->pNext) {
        if (a->uNumVertices != b->uNumVertices || a->uNumVertices != c->uNumVertices)
            return false;
    }
    // The loop stops at the shortest list, so all three must end together or the group counts
    // differ.
    return a == nullptr && b == nullptr && c == nullptr;
}

// Builds the three lists of a part, picks its swap groups and measures it. PartDamage and
// PartSmashed go back to zero here, so damage to be kept has to be written after the scan.
void ScanPart(DAMAGE* pDamage, const QV_ACTOR* child, int nPart)
{
    const auto* model = static_cast<const QV_MODEL*>(child->pModel);
    std::vector<QvRef> order[kShapes];
    // Detail 2 is the undamaged shape, 1 the fully damaged one and 0 the one drawn, so the indexes
    // run against the order of the record's fields.
    pDamage->pUndamaged[nPart] = BuildShapeList(model->Detail[2].pFirstGroup, &order[2]);
    pDamage->pDamaged[nPart] = BuildShapeList(model->Detail[1].pFirstGroup, &order[1]);
    pDamage->pWorking[nPart] = BuildShapeList(model->Detail[0].pFirstGroup, &order[0]);

    // Walks in model order and overwrites the swap handles until the materials first differ. With
    // undamaged materials 4, 5, 6 and damaged ones 4, 9, 6 it stops at the second group. This is
    // why BuildShapeList also returns pOrder: the lists themselves run backwards.
    std::size_t steps = std::min({order[0].size(), order[1].size(), order[2].size()});
    for (std::size_t i = 0; i < steps; ++i) {
        pDamage->pUndamagedSwap[nPart] = order[2][i];
        pDamage->pDamagedSwap[nPart] = order[1][i];
        pDamage->pWorkingSwap[nPart] = order[0][i];
        if (DamageGroup(order[2][i])->nMaterial != DamageGroup(order[1][i])->nMaterial)
            break;
    }
    // A list missing because the table ran full leaves the part uncounted and unmeasured.
    if (pDamage->pUndamaged[nPart] == kNoRef || pDamage->pDamaged[nPart] == kNoRef || pDamage->pWorking[nPart] == kNoRef)
        return;
    pDamage->PartDamage[nPart] = 0;
    pDamage->PartSmashed[nPart] = 0;
    BoundDrawnShape(pDamage, nPart);
    ++pDamage->nNoOfParts;
}

// Walks the children of the body actor and registers those that qualify. Without a body actor the
// record ends with no parts, which InitialiseDamage reports.
void ScanParts(DAMAGE* pDamage, const CAR_DYNAMICS* pDynamics)
{
    pDamage->nNoOfParts = 0;
    pDamage->nShellPart = -1;
    QvRef* tables[] = {pDamage->pUndamaged, pDamage->pDamaged, pDamage->pWorking,
                       pDamage->pUndamagedSwap, pDamage->pDamagedSwap, pDamage->pWorkingSwap};
    // Clears the handles of the previous scan, which would otherwise point at nodes now reused by
    // other groups.
    for (QvRef* table : tables)
        std::fill(table, table + kDamageParts, kNoRef);
    const QV_ACTOR* body = ActorOfRef(pDynamics->uBodyActor);
    if (body == nullptr)
        return;
    for (const QV_ACTOR* child = body->pChild; child != nullptr; child = child->pNext) {
        std::uint32_t attribute = child->uId & kAttributeMask;
        const bool shell = attribute == kShellAttribute;
        // The shell has no part number of its own and takes the count so far: after parts 0 to 10
        // it becomes 11. It must therefore follow the other parts among the children, and their
        // numbers must have no gaps.
        const int part =
            shell ? pDamage->nNoOfParts : static_cast<int>(attribute) - static_cast<int>(kFirstPartAttribute);
        // Must come before the number is used: an attribute below 6 gives a negative part, which
        // the upper limit check would let through.
        if (!CountsAsPart(child))
            continue;
        // Attributes from 36 up to the shell's would index past the 30 entries of the part tables.
        if (part >= kDamageParts) {
            QvTryBoolFailed(QvFormatString("Car part %d beyond the damage tables refused", part), __LINE__, kSource);
            continue;
        }
        const auto* model = static_cast<const QV_MODEL*>(child->pModel);
        // A part with nothing to draw is skipped without a report, as it would leave the box at
        // its inverted starting bounds.
        if (!HasVertices(model->Detail[0].pFirstGroup))
            continue;
        if (!LevelsAlike(*model)) {
            QvTryBoolFailed(QvFormatString("Car part %d refused: its three shapes differ in their vertices", part),
                            __LINE__, kSource);
            continue;
        }
        // Checked before the scan, so an accepted shell fits into ShellVertex whole.
        if (shell && VertexCount(model->Detail[0].pFirstGroup) > kShellVertices) {
            QvTryBoolFailed("Reflection shell with more vertices than the damage record holds refused", __LINE__,
                            kSource);
            continue;
        }
        if (shell)
            pDamage->nShellPart = part;
        ScanPart(pDamage, child, part);
    }
}

// Chooses by detail level which part numbers fill the roles; the car type matters just for the
// windows of a medium-detail car.
void SetRolesAndThresholds(DAMAGE* pDamage, int nCarType)
{
    const PartRoles& roles = gboMediumDetailCar ? kMediumRoles : kNormalRoles;
    pDamage->uFrontPart = roles.uFront;
    pDamage->uRearPart = roles.uRear;
    pDamage->uSideAPart = roles.uSideA;
    pDamage->uSideBPart = roles.uSideB;
    std::copy(roles.auGearbox, roles.auGearbox + 2, pDamage->uGearboxPart);
    std::copy(roles.auWindow, roles.auWindow + 4, pDamage->uWindowPart);
    if (gboMediumDetailCar)
        MediumWindows(nCarType, pDamage->uWindowPart);
    pDamage->uMirrorPart = roles.uMirror;
    std::copy(roles.auHeadlight, roles.auHeadlight + 2, pDamage->uHeadlightPart);
    // Covers parts 0 to 10; the thresholds of higher parts, such as the shell, keep what the
    // record held.
    for (int part = 0; part < kThresholdParts; ++part)
        pDamage->SmashThreshold[part] = gboMediumDetailCar ? kMediumThreshold : kNormalThresholds[part];
}

void ClearLamps(DAMAGE* pDamage)
{
    std::fill(std::begin(pDamage->LampBroken), std::end(pDamage->LampBroken), 0);
    pDamage->nLampsBroken = 0;
}

// Alternate play needs both players' records whatever gnNumMechCars says. Otherwise the count is
// clamped, so it cannot run past gaDamage.
int RecordsToSetUp()
{
    bool alternate = !gboInRallySchool && GetPlayerArrangement() == kArrangementAlternate;
    return alternate ? 2 : std::clamp(gnNumMechCars, 0, kMaxCars);
}

// The top bit tells that the key is down at this moment; the low bit, a press since the last
// query, is masked off.
bool KeyHeld(int key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// Developer text at a place given in fractions of the screen.
void DebugText(const char* text, double x, double y)
{
    // Falls back to a 640 by 480 screen while there is no display object.
    const double width = d2d != nullptr ? d2d->Width : 640;
    const double height = d2d != nullptr ? d2d->Height : 480;
    QvDebugText(text, static_cast<int>(x * width), static_cast<int>(y * height), kDebugTextColour);
}

std::int32_t TexelCoordinate(float value)
{
    return static_cast<std::int32_t>(value * 65536.0f);
}

// A short upright mark through the vertex where it lies in the world.
void MarkVertex(const CAR_DYNAMICS& car, const D3DLVERTEX& vertex)
{
    const QV_VECTOR local = FixedPosition(vertex);
    QV_VECTOR world{};
    // Turns the point by the car's matrix first, then moves it by the car's position; the other
    // order would rotate the position as well.
    MatrixTransformPoint(&world, &local, &car.mCar);
    world = VecAdd(world, car.vPosition);
    const QV_VECTOR top{world.x, world.y + kDebugMarkHeight, world.z};
    const QV_VECTOR bottom{world.x, world.y - kDebugMarkHeight, world.z};
    QvDrawLine(&top, &bottom, kDebugMarkColour, nullptr);
    QvDrawLine(&bottom, &top, kDebugMarkColour, nullptr);
}

}  // namespace

// Draws the chosen part's state as text and marks its vertices in the world. It changes nothing
// but the choice of part.
void DrawDamageDebug(int nSlot)
{
    if (nSlot < 0 || nSlot >= kMaxCars)
        return;
    // Steps once per call for as long as the key is held, wrapping between 0 and 10.
    if (KeyHeld('T') && ++DamageDebugPart > kDebugLastPart)
        DamageDebugPart = 0;
    if (KeyHeld('Y') && --DamageDebugPart < 0)
        DamageDebugPart = kDebugLastPart;
    const DAMAGE& damage = gaDamage[nSlot];
    const int part = DamageDebugPart;
    DebugText(QvFormatString("PART %d", part), kDebugFirstColumn, 0.35);
    DebugText("UV COORDS", kDebugFirstColumn, 0.40);
    const DAMAGE_GROUP* drawn = DamageGroup(damage.pWorking[part]);
    const DAMAGE_GROUP* whole = DamageGroup(damage.pUndamaged[part]);
    const DAMAGE_GROUP* dented = DamageGroup(damage.pDamaged[part]);
    double column = kDebugFirstColumn;
    // The three lists advance together and stop at the shortest, so row i shows the same vertex in
    // the undamaged and damaged shape.
    for (; drawn != nullptr && whole != nullptr && dented != nullptr; drawn = DamageGroup(drawn->uNext),
                                                                      whole = DamageGroup(whole->uNext),
                                                                      dented = DamageGroup(dented->uNext)) {
        const int count = std::min({drawn->uNumVertices, whole->uNumVertices, dented->uNumVertices});
        for (int i = 0; i < count; ++i) {
            MarkVertex(gaCarDynamics[nSlot], drawn->pVertices[i]);
            DebugText(QvFormatString("(%d %d)  (%d %d)", TexelCoordinate(whole->pVertices[i].tu),
                                     TexelCoordinate(whole->pVertices[i].tv), TexelCoordinate(dented->pVertices[i].tu),
                                     TexelCoordinate(dented->pVertices[i].tv)),
                      column, kDebugFirstRow + i * kDebugRowStep);
        }
        column += kDebugColumnStep;
    }
    DebugText(QvFormatString("CURRENT DAMAGE %d", damage.PartDamage[part]), kDebugFirstColumn, 0.20);
    DebugText(damage.PartSmashed[part] ? "PART IS SMASHED" : "PART IS NOT SMASHED", kDebugFirstColumn, 0.25);
    const DAMAGE_GROUP* wholeSwap = DamageGroup(damage.pUndamagedSwap[part]);
    const DAMAGE_GROUP* dentedSwap = DamageGroup(damage.pDamagedSwap[part]);
    // -1 stands for a part without swap groups.
    DebugText(QvFormatString("UNDAMAGED ID %d  DAMAGED ID %d", wholeSwap != nullptr ? wholeSwap->nMaterial : -1,
                             dentedSwap != nullptr ? dentedSwap->nMaterial : -1),
              kDebugFirstColumn, 0.30);
}

// Turns a handle back into its node. kNoRef and handles above the count give nullptr, which ends
// the list walks. A stale handle within the count still resolves, to whichever group holds that
// node now.
const DAMAGE_GROUP* DamageGroup(QvRef uRef)
{
    return (uRef == kNoRef || uRef > static_cast<QvRef>(gnDamageGroups)) ? nullptr : &gaDamageGroups[uRef - 1];
}

// Sets up the records from scratch: parts scanned, levels at zero, factors at 1.0.
void InitialiseDamage()
{
    QvLog("Start of InitialiseDamage...");
    // Done once before the loop because the cars share the table; resetting it per car would let
    // the second car overwrite the nodes of the first.
    gnDamageGroups = 0;
    ForgetDrawnShapes();
    for (int r = 0; r < RecordsToSetUp(); ++r) {
        DAMAGE* pDamage = &gaDamage[r];
        ScanParts(pDamage, &gaCarDynamics[r]);
        if (pDamage->nNoOfParts == 0) {
            QvTryBoolFailed("pDamage->nNoOfParts is 0: damage will not work on this car", __LINE__, kSource);
            // Avoids dividing by zero for a car without parts.
            pDamage->PartShare = 0;
        } else {
            // With 11 parts the share is 1 / 11, or 5957 in fixed point.
            pDamage->PartShare = QvFixedDiv(kOne, pDamage->nNoOfParts * kOne);
        }
        // 1.0 in a factor means no loss; drag and steering offset start at zero instead because
        // they are added effects.
        pDamage->FrontBrakeWear = pDamage->RearBrakeWear = kOne;
        pDamage->FrontBrakeFactor = pDamage->RearBrakeFactor = kOne;
        pDamage->EngineFactor = pDamage->GearboxFactor = kOne;
        pDamage->BrakeEfficiency = pDamage->SteerFactor = kOne;
        std::fill(std::begin(pDamage->WheelDrag), std::end(pDamage->WheelDrag), 0);
        pDamage->SteerOffset = 0;
        std::fill(std::begin(pDamage->DamageLevel), std::end(pDamage->DamageLevel), 0);
        ClearLamps(pDamage);
        SetRolesAndThresholds(pDamage, gaCarDynamics[r].nCarType);
        // Needs the lists from ScanParts and the shell's number, since it leaves the shell out.
        ShadeDentedNormals(pDamage);
        ResetCarWobble(r);
        // Just the first two slots are matched with a player entry.
        if (r < 2)
            ClearRepairGroups(&gpGame_Data->aPlayers[r]);
        StoreShellVertices(pDamage);
    }
    QvLog("End of InitialiseDamage.\n");
}

// Prepares the records for a stage without resetting DamageLevel, the wear and engine factors or
// PartShare, which stay as the record holds them. A super-special stage outside the rally school
// starts undamaged instead.
void InitialiseDamageStage()
{
    if (!gboInRallySchool && IsSuperSpecialStage()) {
        InitialiseDamage();
        return;
    }
    QvLog("Start of InitialiseDamageStage...");
    gnDamageGroups = 0;
    ForgetDrawnShapes();
    for (int r = 0; r < RecordsToSetUp(); ++r) {
        DAMAGE* pDamage = &gaDamage[r];
        ScanParts(pDamage, &gaCarDynamics[r]);
        ClearLamps(pDamage);
        // Brakes start a stage dry, whatever wear they carry.
        pDamage->BrakeEfficiency = kOne;
        pDamage->boBrakesWet = 0;
        SetRolesAndThresholds(pDamage, gaCarDynamics[r].nCarType);
        // Comes after ScanParts, whose zeroing of PartDamage and PartSmashed would wipe out any
        // values put there earlier.
        LoadCarriedDamage();
        ResetCarWobble(r);
        StoreShellVertices(pDamage);
    }
    QvLog("End of InitialiseDamageStage.");
}

// Reports the smashed flags of the two headlight parts. The mask and the remainder keep the slot
// within 0 to 7 and the part within 0 to 29.
void GetHeadlightDamage(std::int32_t* pFirst, std::int32_t* pSecond, const CAR_DYNAMICS* pDynamics)
{
    const DAMAGE& damage = gaDamage[pDynamics->nSlot & 7];
    *pFirst = damage.PartSmashed[damage.uHeadlightPart[0] % kDamageParts];
    *pSecond = damage.PartSmashed[damage.uHeadlightPart[1] % kDamageParts];
}

// Darkens dents by shortening the damaged shape's normals where a vertex lies nearer the part's
// origin than in the undamaged shape. The normals belong to the model and are scaled in place, so
// another call on the same model darkens them further.
void ShadeDentedNormals(DAMAGE* pDamage)
{
    // 1 / 0.05, about 20, so that the depth can be multiplied in the loop instead of divided.
    std::int32_t depthScale = QvFixedDiv(kOne, kDentDepthScale);
    for (int part = 0; part < std::min(pDamage->nNoOfParts, kDamageParts); ++part) {
        if (part == pDamage->nShellPart)
            continue;
        const DAMAGE_GROUP* whole = DamageGroup(pDamage->pUndamaged[part]);
        const DAMAGE_GROUP* dented = DamageGroup(pDamage->pDamaged[part]);
        for (; whole != nullptr && dented != nullptr; whole = DamageGroup(whole->uNext), dented = DamageGroup(dented->uNext)) {
            int count = std::min(whole->uNumVertices, dented->uNumVertices);
            for (int i = 0; i < count; ++i) {
                std::int32_t a = Length(FixedPosition(whole->pVertices[i]));
                std::int32_t b = Length(FixedPosition(dented->pVertices[i]));
                // Vertices that stay put or move outwards keep their normal, so the depth below is
                // positive.
                if (b >= a || dented->pNormals == nullptr)
                    continue;
                // A dent 0.02 deep gives k = 0.4 and a scale of 1 - 0.99 x 0.4, about 0.6.
                std::int32_t k = std::min(kOne, QvFixedMul(a - b, depthScale));
                float scale = static_cast<float>(kOne - QvFixedMul(kDentDarkening, k)) / 65536.0f;
                D3DVECTOR& n = dented->pNormals[i];
                n.x *= scale;
                n.y *= scale;
                n.z *= scale;
            }
        }
    }
}

void ResetCarWobble(int nSlot)
{
    gaCarWobble[nSlot & 7] = CAR_WOBBLE{};
}

// Copies the drawn shell's vertex positions into the record as one flat run. They follow the list,
// which has the groups in reverse model order, so code that pairs ShellVertex with vertices must
// walk the same list.
void StoreShellVertices(DAMAGE* pDamage)
{
    if (pDamage->nShellPart < 0 || pDamage->nShellPart >= kDamageParts)
        return;
    int stored = 0;
    for (const DAMAGE_GROUP* node = DamageGroup(pDamage->pWorking[pDamage->nShellPart]); node != nullptr;
         node = DamageGroup(node->uNext)) {
        for (int i = 0; i < node->uNumVertices; ++i) {
            // Stops before writing past the 100 entries; the vertices copied so far remain.
            if (stored == kShellVertices) {
                QvTryBoolFailed("Reflection shell has more vertices than the damage record holds", __LINE__, kSource);
                return;
            }
            QV_VECTOR p = FixedPosition(node->pVertices[i]);
            pDamage->ShellVertex[stored][0] = p.x;
            pDamage->ShellVertex[stored][1] = p.y;
            pDamage->ShellVertex[stored][2] = p.z;
            ++stored;
        }
    }
}
