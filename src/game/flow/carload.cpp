/*
 * Brings a stage's cars into memory and ties each to its physics records. LoadCars settles the
 * detail level, the car counts and the interior flag first, because LoadSingleCar and its helpers
 * read them as globals. LoadSingleCar then takes one car from its type and file name through body,
 * model, slot entry, start pose and physics records to the reflection shell. After the last car
 * the undriven ones are parked or hidden, and damage, lights and dirt are set up. gaCarSlots holds
 * plain pointers to the actors, and FreeCarData empties the tables without releasing what they
 * point at.
 */
#include "game/flow/school.h"
#include "game/flow/carload.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/c3d.h"
#include "engine/3d/light.h"
#include "engine/3d/mats.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/texmaker.h"
#include "game/car/carrieddamage.h"
#include "game/car/cartypes.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamestates.h"
#include "game/flow/gameservices.h"
#include "game/flow/loading.h"
#include "game/flow/mechanics.h"
#include "game/flow/netplay.h"
#include "game/flow/sstest.h"
#include "game/flow/stagefolders.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "game/fx/muddyup.h"
#include "host/win32/output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr const char* kSource = "Game/C_Files/Startup";

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kMediumAlways = 0;
constexpr int kMediumNever = 2;
constexpr int kNightSuffixDrop = 5;
constexpr int kSharedCourseLoadType = 5;
constexpr int kOwnCourseLoadType = 6;
constexpr int kNightTextureFlags = 2;
constexpr int kDayTextureFlags = 8;
constexpr int kWheelIds[kCarWheels] = {1, 2, 3, 4};
constexpr std::uint32_t kHalfHeightPartId = 6;
constexpr QV_VECTOR kParkPosition = {0, -100 * kOne, 0};
constexpr int kArrangementSplit = 1;
constexpr int kArrangementAlternate = 2;
constexpr int kArrangementHeadToHead = 3;
constexpr std::int32_t kCarLightRadius = 22 * kOne;
constexpr int kSharedCourseFade = 255;
constexpr int kReflectionLoadType = 5;
constexpr int kReflectionImageFlags = 1;
constexpr std::uint32_t kReflectionId = 111;

// Arrangements 1 and 3 count as split; rally school overrides the arrangement, as it does in the
// next two tests.
bool SplitScreen()
{
    const int arrangement = GetPlayerArrangement();
    return !gboInRallySchool && (arrangement == kArrangementSplit || arrangement == kArrangementHeadToHead);
}

bool TakingTurns()
{
    return !gboInRallySchool && GetPlayerArrangement() == kArrangementAlternate;
}

// Settles two things in LoadSingleCar: load type 5 instead of 6, and the node fade that goes with
// type 5.
bool SharesTheCourse()
{
    return !gboInRallySchool &&
           (IsSuperSpecialStage() || GetPlayerArrangement() == kArrangementHeadToHead || boThisIsPodiumStage);
}

// Compare game kinds through this and not through uMode itself, whose bits outside the mask would
// spoil an equality test.
int GameKind()
{
    return gpGame_Data->uMode & MODE_GAME_MASK;
}

// Searches depth first: an actor is tested before its children, and its children before its next
// sibling. An empty list gives null, so the pChild of a childless body can be passed as it is.
QV_ACTOR* FindInTree(QV_ACTOR* actor, std::uint32_t id)
{
    for (; actor != nullptr; actor = actor->pNext) {
        // The low 12 bits alone are compared, so an actor with uId 0x1006 is found as id 6.
        if ((actor->uId & 0xFFF) == id)
            return actor;
        if (QV_ACTOR* found = FindInTree(actor->pChild, id))
            return found;
    }
    return nullptr;
}

void ParkUndrivenCars()
{
    if (gboInRallySchool)
        return;
    if (GameKind() == GAME_MODE_CHAMPIONSHIP && IsSuperSpecialStage()) {
        // Without turns, a championship super special loads three cars and drives two; slot 2 is
        // the one left over.
        SetCarSlotDrawMask(2, kCarSlotNeverDrawn);
    } else if (boThisIsPodiumStage) {
        for (int car = 0; car < 3; ++car)
            ParkCarSlot(car);
    } else if (TakingTurns()) {
        // Matches ChooseCarCounts: a super special race in turns loads 2 x 2 = 4 models, while a
        // time trial there loads 2. The test against nNumCarsToLoad covers a load that was
        // clipped.
        const int parked = IsSuperSpecialStage() && GameKind() != GAME_MODE_TIME_TRIAL ? 4 : 2;
        for (int car = 0; car < parked && car < nNumCarsToLoad; ++car) {
            SetCarSlotDrawMask(car, kCarSlotInEveryViewport);
            ParkCarSlot(car);
        }
    }
}

bool AlternateSuperSpecialRace()
{
    return TakingTurns() && IsSuperSpecialStage() && GameKind() != GAME_MODE_TIME_TRIAL;
}

// Each driven car carries its light; players taking turns share one car on the road, so every
// slot's light hangs under the current player's car, and a super-special race of turns makes
// its lights elsewhere.
void CreateCarLights()
{
    if (!IsNightStage() && !IsBonusBit(37, 7))
        return;
    if (TakingTurns() && IsSuperSpecialStage())
        return;
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car) {
        // With turns, one driven car and gnCarLoadPlayer 1, the light of slot 0 hangs under the
        // model of slot 1.
        const int owner = TakingTurns() ? gnCarLoadPlayer : car;
        if (owner >= 0 && owner < kMaxCars && gaCarSlots[owner].pModel != nullptr)
            QvCreateSlotLight(gaCarSlots[owner].pModel, kCarLightRadius, car);
    }
}

void LogMediumDetailReasons()
{
    QvLog("Using Medium detail car as :");
    if (boThisIsPodiumStage)
        QvLog("boThisIsPodiumStage is TRUE");
    if (IsTwoPlayerGame())
        QvLog("IsTwoPlayerGame() is TRUE");
    QvLog(QvFormatString("gpGame_Data->Options.Graphics.uCarResolution has value %d",
                         gpGame_Data->Options.Graphics.uCarResolution));
    QvLog(QvFormatString("gpGame_Data->Options.Graphics.uObjectPriority has value %d",
                         gpGame_Data->Options.Graphics.uObjectPriority));
}

// Players taking turns on a super-special stage share the cars on the road.
bool TurnsOnSuperSpecial()
{
    return TakingTurns() && IsSuperSpecialStage();
}

bool ReflectionWanted(bool night)
{
    return !night && !gboMediumDetailCar && !TurnsOnSuperSpecial();
}

// A car file of the data path that the model loader refused damns the stage with its car. The
// name is given as the player would type it, without the separators the joins doubled.
void RefuseDamagedCarFile(const char* path)
{
    const char* data = QvGetCDPath();
    std::string full;
    for (const char c : std::string(data != nullptr ? data : "") + path) {
        if (c != '\\' || full.empty() || full.back() != '\\')
            full += c;
    }
    RefuseDamagedStageFile(full.c_str());
}

// The reflection map replaces the textures of the shell's current detail.
void ApplyReflectionMap(QV_ACTOR* shell, const char* folder)
{
    char path[2 * kCarPathSize];
    // snprintf returns the length it wanted, so 128 or more means the path was cut, and a cut name
    // must not be opened.
    if (std::snprintf(path, sizeof path, "%sref_map.bmp", folder) >= static_cast<int>(sizeof path))
        return;
    void* image = QvMallocLoadFile(path, QV_PATH_CD);
    if (image == nullptr)
        return;
    // The size belongs to the file read last, so no other load may come between reading the image
    // and this call.
    QV_TEXTURE* texture = QvImageToTexture(image, QvGetLastFileSize(), kReflectionImageFlags);
    QvHeapFree(image);
    if (texture == nullptr || shell->nType != QV_ACTOR_MODEL || shell->pModel == nullptr)
        return;
    auto* model = static_cast<QV_MODEL*>(shell->pModel);
    // Checked before Detail is indexed with it. Groups of the other detail levels keep the
    // textures they came with.
    if (model->uCurrentDetail >= QV_MAX_DETAIL_LEVELS)
        return;
    for (QV_MATERIAL_GROUP* group = model->Detail[model->uCurrentDetail].pFirstGroup; group != nullptr;
         group = group->pNext)
        group->nTexture = texture->nSlot;
}

// The translucent shell over the body that carries the reflection map; a car without the files
// simply has none.
void LoadReflection(int car, QV_ACTOR* body, const char* folder, const char* prefix)
{
    char path[2 * kCarPathSize];
    if (std::snprintf(path, sizeof path, "%s%sref.c3d", folder, prefix) >= static_cast<int>(sizeof path))
        return;
    auto* image = static_cast<std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_CD));
    if (image == nullptr)
        return;
    // The shell is given the body's first child to hang on, so the car's own model has to be built
    // under the body beforehand.
    QV_ACTOR* shell = QvProcessC3dObject(image, QvGetLastFileSize(), kReflectionLoadType, body->pChild, 1,
                                         kDayTextureFlags);
    QvHeapFree(image);
    if (QvC3dFileRefused())
        RefuseDamagedCarFile(path);
    if (shell == nullptr)
        return;
    ApplyReflectionMap(shell, folder);
    shell->uId = kReflectionId;
    gaCarDynamics[car].uShellActor = RefOfActor(shell);
}

// The first texture slot no texture uses yet, or the table's size when every slot is taken.
int GetFirstFreeTexture()
{
    int slot = 0;
    while (slot < QV_MAX_TEXTURES && QvGetTexture(slot) != nullptr)
        ++slot;
    QvLog(QvFormatString("First Free Texure : %d", slot));
    return slot;
}


}  // namespace

CAR_SLOT gaCarSlots[kMaxCars] = {};
int nNumCarsToLoad = 0;
BOOL gboDoInterior = FALSE;
std::int32_t gnCarLoadPlayer = 0;

void PreStageInitHook() {}

void SetUpCarDamage()
{
    // A requested reset is looked at first, so a podium stage reaches its own branch, with the
    // extra StoreCarriedDamage call, when no reset was asked for.
    if (gboResetCarDamage) {
        InitialiseDamage();
        // One use spends the flag, except in a time trial, where it stays set and the next loading
        // starts from fresh damage again.
        if (GameKind() != GAME_MODE_TIME_TRIAL)
            gboResetCarDamage = FALSE;
    } else if (boThisIsPodiumStage) {
        InitialiseDamage();
        StoreCarriedDamage();
        OutputDebugString("*** PODIUM STAGE, RESET CAR DAMAGE COMPLETELY!\n");
    } else {
        InitialiseDamageStage();
    }
}

void SetUpCarDirt(int muddyCars)
{
    // LoadCars clears this flag on super special stages outside the school, so no dirt detail is
    // set up by it there.
    if (!gboDoInterior)
        return;
    for (int car = 0; car < muddyCars && car < kMaxCars; ++car) {
        QvLog(QvFormatString("nJ : %d  nMuddyCars : %d  gboMuddyCarInitialised[nJ] : %d", car, muddyCars,
                             gboMuddyCarInitialised[car]));
        if (gboMuddyCarInitialised[car])
            continue;
        if (CarPaintingPossible()) {
            QvLog(QvFormatString("About to Detail Node in Startup for Player : %d", car));
            InitialiseMuddyCarDetailNode(gaCarSlots[car].pModel, 0, car);
        }
        // Set even when painting was not possible, so the car is passed over until something
        // clears the flag.
        gboMuddyCarInitialised[car] = 1;
    }
}

// Setting 2 vetoes medium detail even on the podium and in split screen, and setting 0 forces it.
// With another value, such as 1, the podium and split screen get medium detail and other stages
// full detail.
bool MediumDetailWanted()
{
    const int resolution = gpGame_Data->Options.Graphics.uCarResolution;
    return (boThisIsPodiumStage || SplitScreen() || resolution == kMediumAlways) && resolution != kMediumNever;
}

// Starts from one car per viewport and lets special cases replace that. The order of the tests
// matters: the podium wins over a super special stage, and the championship's three cars win over
// the pair for a ghost.
CAR_COUNTS ChooseCarCounts()
{
    CAR_COUNTS counts{gnNumViewports, gnNumViewports};
    const bool ghost = GhostAvailable();
    if (gboInRallySchool || gboNetworkGame)
        return {1, 1};
    if (boThisIsPodiumStage)
        counts = {3, 1};
    else if (GameKind() == GAME_MODE_CHAMPIONSHIP && IsSuperSpecialStage())
        counts = {3, 2};
    else if (ghost || IsSuperSpecialStage())
        counts = GameKind() == GAME_MODE_TIME_TRIAL && IsSuperSpecialStage() && !SplitScreen() ? CAR_COUNTS{1, 1}
                                                                                               : CAR_COUNTS{2, 2};
    // Both players' cars are loaded but one player's are driven at a time, so {2, 2} becomes 4 to
    // load and still 2 to drive.
    if (TakingTurns())
        counts.load *= 2;
    return counts;
}

bool CarModelName(char* out, std::size_t size, const char* prefix, const char* suffix, bool night, bool medium)
{
    int written = 0;
    if (night && medium) {
        char joined[kCarPathSize];
        std::snprintf(joined, sizeof joined, "%s%s", prefix, suffix);
        // For carnight, 8 - 5 keeps 3 characters and the result is cardaymed.C3D. Five characters
        // keep none and give daymed.C3D; fewer are refused.
        const int keep = static_cast<int>(std::strlen(joined)) - kNightSuffixDrop;
        if (keep < 0)
            return false;
        written = std::snprintf(out, size, "%.*sdaymed.C3D", keep, joined);
    } else {
        written = std::snprintf(out, size, "%s%s%s.C3D", prefix, suffix, medium ? "med" : "");
    }
    return written > 0 && static_cast<std::size_t>(written) < size;
}

void InitialiseCarMechanicsData(QV_ACTOR* model, QV_ACTOR* body, int car, int carType, const QV_ANGLES* angles,
                                const QV_VECTOR* position)
{
    QvLog(QvFormatString("*** InitialiseCarMechanicsData Called for : paCar %d  paBodyDummy %d  nCarNumber %d  "
                         "nCarType %d",
                         model != nullptr, body != nullptr, car, carType));
    if (car < 0 || car >= kMaxCars) {
        QvTryBoolFailed(QvFormatString("Car %d has no physics records", car), __LINE__, kSource);
        return;
    }
    // The pose goes in before LocalMatrix is copied below, as the copies are meant to hold the
    // start pose.
    for (QV_ACTOR* actor : {model, body}) {
        QvSetActorRotation(actor, angles);
        QvSetActorPosition(actor, position);
    }
    gaCarActorSets[car] = CAR_ACTOR_SET{body, model};
    if (model != nullptr) {
        // Previous and current pose start equal, so there is no movement between them before the
        // first physics step.
        gaBodyPose[car][kPosePrevious] = model->LocalMatrix;
        gaBodyPose[car][kPoseCurrent] = model->LocalMatrix;
    }
    // InitialiseHead reads the body reference out of this dynamics record, so the record has to be
    // set up before it is called.
    InitialiseCar(&gaCarDynamics[car], &gaCarMechanics[car], model, carType, position, car);
    if (!gboMediumDetailCar) {
        InitialiseMuddyCar(&gaCarDynamics[car], &gaCarMechanics[car], model, 0, carType, car);
        InitialiseHead(&gaCarDynamics[car], carType, car);
    }
}

// Fills one slot and returns 1, or returns 0 on a failure, at which LoadCars stops. The detail and
// interior flags and gpCarStartSet must be set beforehand.
int LoadSingleCar(int car)
{
    QvLog(QvFormatString("LoadSingleCar (int nCarNumber %d)", car));
    if (car < 0 || car >= kMaxCars)
        return 0;
    char folder[kCarPathSize];
    char prefix[kCarPathSize];
    const int carType = SetPlayerCarTypes(car, folder, sizeof folder, prefix, sizeof prefix);
    if (carType < 0 || carType >= kCarTypeCount) {
        QvTryBoolFailed(QvFormatString("Car %d has no car type", car), __LINE__, kSource);
        return 0;
    }
    const bool night = IsNightStage() != 0;
    char name[kCarPathSize];
    char path[2 * kCarPathSize];
    if (!CarModelName(name, sizeof name, prefix, "", night, gboMediumDetailCar != 0) ||
        std::snprintf(path, sizeof path, "%s\\%s", folder, name) >= static_cast<int>(sizeof path)) {
        QvTryBoolFailed("Car model name does not fit", __LINE__, kSource);
        return 0;
    }
    QV_ACTOR* body = QvCreateActor(gpWorldActor);
    if (body == nullptr)
        return 0;
    // The body carries no model of its own. The car's model is built beneath it, and the part
    // searches below start from its children.
    QvSetActorModel(body, QV_ACTOR_DUMMY, nullptr);
    const auto* image = static_cast<const std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_CD));
    if (image == nullptr)
        return 0;
    const int loadType = SharesTheCourse() ? kSharedCourseLoadType : kOwnCourseLoadType;
    // The first free texture slot is read before and after the model is built; the two numbers
    // bound the car's textures, the end being exclusive. The reflection map is loaded after the
    // second reading.
    const int firstTexture = GetFirstFreeTexture();
    QV_ACTOR* model = QvProcessC3dObject(image, QvGetLastFileSize(), loadType, body, 1,
                                         night ? kNightTextureFlags : kDayTextureFlags);
    QvHeapFree(const_cast<std::uint8_t*>(image));
    if (QvC3dFileRefused())
        RefuseDamagedCarFile(path);
    if (model == nullptr)
        return 0;
    if (loadType == kSharedCourseLoadType)
        NetPlay_SetNodeFade(model, kSharedCourseFade);
    gCarDirtState[car].nFirstTexture = firstTexture;
    gCarDirtState[car].nEndTexture = GetFirstFreeTexture();
    CAR_SLOT& slot = gaCarSlots[car];
    // Clearing the slot first leaves the half height at zero when the part is missing and drops
    // whatever an earlier car left here.
    slot = {};
    slot.uCarType = static_cast<std::uint8_t>(carType);
    slot.pBody = body;
    slot.pModel = model;
    if (const QV_ACTOR* part = FindInTree(body->pChild, kHalfHeightPartId); part != nullptr && part->pModel != nullptr) {
        const auto* partModel = static_cast<const QV_MODEL*>(part->pModel);
        // In fixed point, an extent of 1.5 scaled by 2.0 gives 3.0, which the bonus bit halves to
        // 1.5.
        slot.nHalfHeight = QvFixedMul(partModel->Extent.y, part->Scale[1]);
        if (IsBonusBit(37, 2))
            slot.nHalfHeight /= 2;
    }
    // A wheel that is not found stays null in the slot.
    for (int wheel = 0; wheel < kCarWheels; ++wheel)
        slot.apWheel[wheel] = FindInTree(body->pChild, static_cast<std::uint32_t>(kWheelIds[wheel]));
    if (gpCarStartSet == nullptr) {
        QvTryBoolFailed("No start positions for the cars", __LINE__, kSource);
        return 0;
    }
    // On a super special stage cars 0 and 1 take start entries 0 and 1. A third car there, and a
    // car on another stage, takes entry 0.
    const int entry = IsSuperSpecialStage() && !gboInRallySchool && car < 2 ? car : 0;
    InitialiseCarMechanicsData(model, body, car, carType, &gpCarStartSet->aAngles[entry],
                               &gpCarStartSet->avPosition[entry]);
    if (!gboInRallySchool && !gboDoInterior && TurnsOnSuperSpecial() && car != gnCarLoadPlayer) {
        QvLog("Not doing ref. map yet as 2 Player Alt and gboDoInterior is false");
        return 1;
    }
    if (ReflectionWanted(night))
        LoadReflection(car, body, folder, prefix);
    if (gboInRallySchool)
        StoreSchoolCar();
    return 1;
}

// Stops at the first car that fails. The mask is logged and has no other effect here.
int LoadCars(int mask)
{
    const int resolution = gpGame_Data->Options.Graphics.uCarResolution;
    // Has to be known before the loop, as the model name, the reflection shell and the cockpit
    // setup depend on it.
    gboMediumDetailCar = MediumDetailWanted() ? 1 : 0;
    if (resolution == kMediumNever)
        QvLog("Forcing no med. res as Car Resolution High");
    QvLog(QvFormatString("gboMediumDetailCar : %d", gboMediumDetailCar));
    QvLog(QvFormatString("uCarResolution : %d", resolution));
    if (gboMediumDetailCar)
        LogMediumDetailReasons();
    const CAR_COUNTS counts = ChooseCarCounts();
    if (gboInRallySchool)
        gnNumViewports = 1;
    // The slot table ends at kMaxCars, so a doubled count is clipped. The driven count is not,
    // which is why loops over gnNumMechCars test a bound of their own.
    nNumCarsToLoad = counts.load < kMaxCars ? counts.load : kMaxCars;
    gnNumMechCars = counts.mechanics;
    QvLog(QvFormatString("nNumCarsToLoad %d", nNumCarsToLoad));
    // Also needed before the loop: InitialiseHead returns at once unless this is 1.
    gboDoInterior = IsSuperSpecialStage() && !gboInRallySchool ? FALSE : TRUE;
    for (int car = 0; car < nNumCarsToLoad; ++car) {
        if (!LoadSingleCar(car))
            return 0;
        Loading_Step();
    }
    QvAddDestructor(FreeCarData, "Car Data Destructor");
    ParkUndrivenCars();
    if (!AlternateSuperSpecialRace())
        SetUpCarDamage();
    for (int car = 0; car < gnNumMechCars && car < kDisplayCarSlots; ++car)
        std::fill(std::begin(gaWheelSpinAngle[car]), std::end(gaWheelSpinAngle[car]), std::int16_t{0});
    CreateCarLights();
    QvLog(QvFormatString("gnNumMechCars %d", gnNumMechCars));
    // With turns the other player's cars need their dirt detail too, so one driven car makes 2 to
    // prepare.
    SetUpCarDirt(TakingTurns() ? 2 * gnNumMechCars : gnNumMechCars);
    QvLog(QvFormatString("Cars loaded (mask %d)", mask));
    OutputDebugString("Cars loaded");
    return 1;
}

// Sets the mask on the slot's two actors and not on the parts beneath them. An unloaded slot holds
// null pointers, which are skipped.
void SetCarSlotDrawMask(int car, std::uint8_t drawMask)
{
    if (car < 0 || car >= kMaxCars)
        return;
    for (QV_ACTOR* actor : {gaCarSlots[car].pModel, gaCarSlots[car].pBody}) {
        if (actor != nullptr)
            actor->uDrawMask = drawMask;
    }
}

void ParkCarSlot(int car)
{
    if (car < 0 || car >= kMaxCars)
        return;
    for (QV_ACTOR* actor : {gaCarSlots[car].pModel, gaCarSlots[car].pBody}) {
        if (actor != nullptr)
            QvSetActorPosition(actor, &kParkPosition);
    }
}

// Forgets the actors without releasing them; gnNumMechCars keeps its value.
int FreeCarData()
{
    for (CAR_SLOT& slot : gaCarSlots)
        slot = {};
    for (CAR_ACTOR_SET& set : gaCarActorSets)
        set = {};
    nNumCarsToLoad = 0;
    return 1;
}
