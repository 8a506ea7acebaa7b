#include "game/flow/carload.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/c3d.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/3d/light.h"
#include "game/car/carrieddamage.h"
#include "game/car/cartypes.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/gamestates.h"
#include "game/flow/gameservices.h"
#include "game/flow/mechanics.h"
#include "game/flow/sstest.h"
#include "game/flow/stagefolders.h"
#include "game/flow/trackcams.h"
#include "host/win32/output.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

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
constexpr std::uint8_t kNeverDrawn = 0;
constexpr std::uint8_t kEveryViewport = 255;
constexpr QV_VECTOR kParkPosition = {0, -100 * kOne, 0};
constexpr int kArrangementSplit = 1;
constexpr int kArrangementAlternate = 2;
constexpr int kArrangementHeadToHead = 3;
constexpr std::int32_t kCarLightRadius = 22 * kOne;

bool SplitScreen()
{
    const int arrangement = GetPlayerArrangement();
    return !gboInRallySchool && (arrangement == kArrangementSplit || arrangement == kArrangementHeadToHead);
}

bool TakingTurns()
{
    return !gboInRallySchool && GetPlayerArrangement() == kArrangementAlternate;
}

bool SharesTheCourse()
{
    return !gboInRallySchool &&
           (IsSuperSpecialStage() || GetPlayerArrangement() == kArrangementHeadToHead || boThisIsPodiumStage);
}

int GameKind()
{
    return gpGame_Data->uMode & MODE_GAME_MASK;
}

QV_ACTOR* FindInTree(QV_ACTOR* actor, std::uint32_t id)
{
    for (; actor != nullptr; actor = actor->pNext) {
        if ((actor->uId & 0xFFF) == id)
            return actor;
        if (QV_ACTOR* found = FindInTree(actor->pChild, id))
            return found;
    }
    return nullptr;
}

void SetDrawMask(int car, std::uint8_t drawMask)
{
    for (QV_ACTOR* actor : {gaCarSlots[car].pModel, gaCarSlots[car].pBody}) {
        if (actor != nullptr)
            actor->uDrawMask = drawMask;
    }
}

void Park(int car)
{
    for (QV_ACTOR* actor : {gaCarSlots[car].pModel, gaCarSlots[car].pBody}) {
        if (actor != nullptr)
            QvSetActorPosition(actor, &kParkPosition);
    }
}

void ParkUndrivenCars()
{
    if (gboInRallySchool)
        return;
    if (GameKind() == GAME_MODE_CHAMPIONSHIP && IsSuperSpecialStage()) {
        SetDrawMask(2, kNeverDrawn);
    } else if (boThisIsPodiumStage) {
        for (int car = 0; car < 3; ++car)
            Park(car);
    } else if (TakingTurns()) {
        const int parked = IsSuperSpecialStage() && GameKind() != GAME_MODE_TIME_TRIAL ? 4 : 2;
        for (int car = 0; car < parked && car < nNumCarsToLoad; ++car) {
            SetDrawMask(car, kEveryViewport);
            Park(car);
        }
    }
}

bool AlternateSuperSpecialRace()
{
    return TakingTurns() && IsSuperSpecialStage() && GameKind() != GAME_MODE_TIME_TRIAL;
}

void SetUpDamage()
{
    if (AlternateSuperSpecialRace())
        return;
    if (gboResetCarDamage) {
        InitialiseDamage();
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
        const int owner = TakingTurns() ? gnCarLoadPlayer : car;
        if (owner >= 0 && owner < kMaxCars && gaCarSlots[owner].pModel != nullptr)
            QvCreateSlotLight(gaCarSlots[owner].pModel, kCarLightRadius, car);
    }
}

}  // namespace

CAR_SLOT gaCarSlots[kMaxCars] = {};
int nNumCarsToLoad = 0;
BOOL gboDoInterior = FALSE;
std::int32_t gnCarLoadPlayer = 0;

void PreStageInitHook() {}

bool MediumDetailWanted()
{
    const int resolution = gpGame_Data->Options.Graphics.uCarResolution;
    return (boThisIsPodiumStage || SplitScreen() || resolution == kMediumAlways) && resolution != kMediumNever;
}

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
    for (QV_ACTOR* actor : {model, body}) {
        QvSetActorRotation(actor, angles);
        QvSetActorPosition(actor, position);
    }
    gaCarActorSets[car] = CAR_ACTOR_SET{body, model};
    if (model != nullptr) {
        gaBodyPose[car][kPosePrevious] = model->LocalMatrix;
        gaBodyPose[car][kPoseCurrent] = model->LocalMatrix;
    }
    InitialiseCar(&gaCarDynamics[car], &gaCarMechanics[car], model, carType, position, car);
}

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
    QvSetActorModel(body, QV_ACTOR_DUMMY, nullptr);
    const auto* image = static_cast<const std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_CD));
    if (image == nullptr)
        return 0;
    const int loadType = SharesTheCourse() ? kSharedCourseLoadType : kOwnCourseLoadType;
    QV_ACTOR* model = QvProcessC3dObject(image, QvGetLastFileSize(), loadType, body, 1,
                                         night ? kNightTextureFlags : kDayTextureFlags);
    if (model == nullptr)
        return 0;
    CAR_SLOT& slot = gaCarSlots[car];
    slot = {};
    slot.uCarType = static_cast<std::uint8_t>(carType);
    slot.pBody = body;
    slot.pModel = model;
    if (const QV_ACTOR* part = FindInTree(body->pChild, kHalfHeightPartId); part != nullptr && part->pModel != nullptr) {
        const auto* partModel = static_cast<const QV_MODEL*>(part->pModel);
        slot.nHalfHeight = QvFixedMul(partModel->Extent.y, part->Scale[1]);
        if (IsBonusBit(37, 2))
            slot.nHalfHeight /= 2;
    }
    for (int wheel = 0; wheel < kCarWheels; ++wheel)
        slot.apWheel[wheel] = FindInTree(body->pChild, static_cast<std::uint32_t>(kWheelIds[wheel]));
    if (gpCarStartSet == nullptr) {
        QvTryBoolFailed("No start positions for the cars", __LINE__, kSource);
        return 0;
    }
    const int entry = IsSuperSpecialStage() && !gboInRallySchool && car < 2 ? car : 0;
    InitialiseCarMechanicsData(model, body, car, carType, &gpCarStartSet->aAngles[entry],
                               &gpCarStartSet->avPosition[entry]);
    return 1;
}

int LoadCars(int mask)
{
    const int resolution = gpGame_Data->Options.Graphics.uCarResolution;
    gboMediumDetailCar = MediumDetailWanted() ? 1 : 0;
    if (resolution == kMediumNever)
        QvLog("Forcing no med. res as Car Resolution High");
    QvLog(QvFormatString("gboMediumDetailCar : %d", gboMediumDetailCar));
    QvLog(QvFormatString("uCarResolution : %d", resolution));
    const CAR_COUNTS counts = ChooseCarCounts();
    if (gboInRallySchool)
        gnNumViewports = 1;
    nNumCarsToLoad = counts.load < kMaxCars ? counts.load : kMaxCars;
    gnNumMechCars = counts.mechanics;
    QvLog(QvFormatString("nNumCarsToLoad %d", nNumCarsToLoad));
    gboDoInterior = IsSuperSpecialStage() && !gboInRallySchool ? FALSE : TRUE;
    for (int car = 0; car < nNumCarsToLoad; ++car) {
        if (!LoadSingleCar(car))
            return 0;
    }
    QvAddDestructor(FreeCarData, "Car Data Destructor");
    ParkUndrivenCars();
    SetUpDamage();
    CreateCarLights();
    QvLog(QvFormatString("gnNumMechCars %d", gnNumMechCars));
    QvLog(QvFormatString("Cars loaded (mask %d)", mask));
    OutputDebugString("Cars loaded");
    return 1;
}

int FreeCarData()
{
    for (CAR_SLOT& slot : gaCarSlots)
        slot = {};
    for (CAR_ACTOR_SET& set : gaCarActorSets)
        set = {};
    nNumCarsToLoad = 0;
    return 1;
}
