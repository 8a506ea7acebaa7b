#include "game/flow/cockpit.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/rand.h"
#include "common/standin.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/flow/carcams.h"
#include "game/flow/carload.h"
#include "game/flow/gameservices.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefolders.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "headqv";

constexpr const char* kInteriorFolder = "OBJECTS\\CARS\\INTERIORS\\";
constexpr const char* kWiperFile = "WIPER37.C3D";
constexpr int kFixedLoadType = 9;
constexpr int kArmLoadType = 5;
constexpr int kHidden = 0;
constexpr int kWiperPhases = 1000;
constexpr int kLeverCarType = 9;
constexpr int kRainKind = 3;
constexpr int kHeavyRainKind = 4;
constexpr std::int16_t kWiperLift = 50;
constexpr std::int16_t kParkedLeftWiperTurn = 4046;
constexpr QV_VECTOR kEyeFromWheel = {-0x5587, 0x3FE7, 0};
// Out of sight until the arms are placed on the wheel.
constexpr QV_VECTOR kRightArmStart = {0x1999, 0x645999, 0x428C};
constexpr QV_VECTOR kLeftArmStart = {0x1999, 0x645999, 0x753D};
constexpr QV_VECTOR kGearLever = {0x65CE, 0x451E, -0x51E};

struct INTERIOR {
    const char* dashboard;
    const char* wheel;
    const char* leftArm;
    const char* rightArm;
    std::int32_t steeringSide;
    const char* log;
};

constexpr INTERIOR kInteriors[kCarTypes] = {
    {"KESTRADO.C3D", "WHEEL5.C3D", "LARMRED.C3D", "RARMRED.C3D", 1, "Loading Kestra Dash"},
    {"LUMA.C3D", "WHEEL.C3D", "LARMYEL.C3D", "RARMYEL.C3D", 1, "Loading Luma Solta Interior"},
    {"BREKA.C3D", "WHEEL.C3D", "LARMGRE.C3D", "RARMGRE.C3D", 1, "Loading Breka Interior"},
    {"ARVO.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Arvo Interior"},
    {"TR300.C3D", "WHEEL3.C3D", "LARMBLU.C3D", "RARMBLU.C3D", 1, "Loading TR300 Interior"},
    {"MK2.C3D", "WHEEL3.C3D", "LARMBLU.C3D", "RARMBLU.C3D", 0, "Loading MarkII Interior"},
    {"SORAKA.C3D", "WHEEL5.C3D", "LARMRED.C3D", "RARMRED.C3D", 1, "Loading Sorakami Interior"},
    {"PICO.C3D", "WHEEL7.C3D", "LARMRED.C3D", "RARMRED.C3D", 1, "Loading Pico Interior"},
    {"VELLAN.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Vellan Interior"},
    {"KAIRYU.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Kairyu Interior"},
    {"TNWERK.C3D", "WHEEL3.C3D", "LARMBLU.C3D", "RARMBLU.C3D", 1, "Loading Hale Interior"},
    {"VOLNE.C3D", "WHEEL5.C3D", "LARMYEL.C3D", "RARMYEL.C3D", 1, "Loading Volane Interior"},
    {"M4RINT.C3D", "M4RWHL.C3D", "M4RLARM.C3D", "M4RRARM.C3D", 1, "Loading M4R Interior"},
    {"ZEPHRA.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Zephra Interior"},
};
constexpr INTERIOR kOtherInterior = {"KESTRADO.C3D", "WHEEL.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1,
                                     "Loading Kestra Interior"};

constexpr QV_VECTOR kWheelPositions[kCarTypes] = {
    {0x2F20, 0x4018, 0x5DF3}, {0x60B0, 0x386A, 0x501B}, {0x752A, 0x2160, 0x5681}, {0x3CD9, 0x3D89, 0x5163},
    {0x300C, 0x2160, 0x53F2}, {0x300C, 0x386A, -0x553A}, {0x5672, 0x334B, 0x5163}, {0x60B0, 0x30BC, 0x57C9},
    {0x60B0, 0x386A, 0x57C9}, {0x300C, 0x386A, 0x434E}, {0x3F68, 0x334B, 0x553A}, {0x25CE, 0x4537, 0x52AA},
    {0xBF68, 0x30BC, 0},      {0x729B, 0x23EF, 0x5A58},
};

struct WIPER_PAIR {
    QV_VECTOR rightPosition;
    QV_ANGLES rightAngles;
    QV_VECTOR leftPosition;
    QV_ANGLES leftAngles;
};

constexpr WIPER_PAIR kLateWipers = {
    {0xD678, 0x3AA5, 0x1194}, {983, 4, 487, 0}, {0xD678, 0x3AA5, 0xA42F}, {983, 4, 437, 0}};

constexpr WIPER_PAIR kWipers[kCarTypes] = {
    {{0xEDE8, 0x3E8D, 0x1194}, {983, 4, 597, 0}, {0xEDE8, 0x3E8D, 0xA42F}, {983, 4, 547, 0}},
    {{0xEDE8, 0x3E8D, 0x1194}, {983, 4, 597, 0}, {0xDA60, 0x36BD, 0xA42F}, {1083, 4, 507, 0}},
    {{0xEDE8, 0x36BD, 0xFA0}, {983, 4, 597, 0}, {0xEDE8, 0x32D5, 0x9C5F}, {983, 4, 547, 0}},
    {{0xDA60, 0x32D5, 0x1194}, {983, 4, 397, 0}, {0xD678, 0x32D5, 0x9C5F}, {983, 4, 347, 0}},
    {{0xD678, 0x2EED, 0xFA0}, {983, 4, 447, 0}, {0xCEA8, 0x2B05, 0x9C5F}, {983, 4, 447, 0}},
    {{0xCEA8, 0x3E8D, -0x9C5F}, {3011, 4, 447, 0}, {0xCEA8, 0x3E8D, 0xFA0}, {3011, 4, 397, 0}},
    {{0xF5B8, 0x3E8D, 0x1194}, {983, -146, 597, 0}, {0xEDE8, 0x3E8D, 0xA42F}, {983, -146, 547, 0}},
    {{0xEDE8, 0x3E8D, 0x1194}, {983, -46, 597, 0}, {0xEDE8, 0x36BD, 0xA42F}, {1083, -46, 547, 0}},
    {{0xEDE8, 0x36BD, 0x1194}, {983, 4, 447, 0}, {0xE618, 0x2EED, 0x9C5F}, {1083, 4, 397, 0}},
    {{0xD678, 0x32D5, 0x1194}, {983, 4, 597, 0}, {0xD678, 0x32D5, 0xA42F}, {983, 4, 547, 0}},
    {{0xD678, 0x2B05, 0x1194}, {983, 4, 447, 0}, {0xD678, 0x2B05, 0xA42F}, {983, 4, 397, 0}},
    kLateWipers,
    kLateWipers,
    kLateWipers,
};

constexpr std::int32_t kRightSwing[kCarTypes] = {80, 80, 80, 80, 80, -60, 85, 80, 80, 80, 80, 80, 80, 80};
constexpr std::int32_t kLeftSwing[kCarTypes] = {60, 54, 60, 66, 63, -80, 69, 53, 60, 65, 65, 65, 65, 65};

bool IsCarType(int carType)
{
    return carType >= 0 && carType < kCarTypes;
}

QV_VECTOR Add(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

QV_ANGLES Lifted(const QV_ANGLES& angles, std::int16_t x, std::int16_t y)
{
    return {static_cast<std::int16_t>(angles.x + x), static_cast<std::int16_t>(angles.y + y), angles.z, 0};
}

// Builds an interior model under the body and places it; null when the file is missing.
QV_ACTOR* LoadInteriorModel(const char* file, int loadType, int transparent, int loadFlags, QV_ACTOR* body,
                            const QV_VECTOR& position, const QV_ANGLES& angles)
{
    char path[2 * kInteriorFileSize];
    std::snprintf(path, sizeof path, "%s%s", kInteriorFolder, file);
    auto* image = static_cast<std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_CD));
    if (image == nullptr)
        return nullptr;
    QV_ACTOR* actor = QvProcessC3dObject(image, QvGetLastFileSize(), loadType, body, transparent, loadFlags);
    QvHeapFree(image);
    if (actor == nullptr)
        return nullptr;
    QvSetActorPosition(actor, &position);
    QvSetActorRotation(actor, &angles);
    actor->uDrawMask = kHidden;
    return actor;
}

bool Raining()
{
    const int weather = GetStageWeather();
    return weather == kRainKind || weather == kHeavyRainKind;
}

// In the rain both wipers stand lifted off the screen; dry, a left-hand wheel parks the left
// wiper turned over to its side.
void SetWiperRestAngles(int player)
{
    const COCKPIT& cockpit = gaCockpit[player];
    QV_ANGLES right = cockpit.RightWiper.BaseAngles;
    QV_ANGLES left = cockpit.LeftWiper.BaseAngles;
    if (Raining()) {
        right = Lifted(right, kWiperLift, 0);
        left = Lifted(left, kWiperLift, 0);
    } else if (cockpit.nSteeringSide == 1) {
        left = Lifted(left, 0, kParkedLeftWiperTurn);
    }
    if (QV_ACTOR* wiper = gapInteriorActor[player][INTERIOR_RIGHT_WIPER])
        QvSetActorRotation(wiper, &right);
    if (QV_ACTOR* wiper = gapInteriorActor[player][INTERIOR_LEFT_WIPER])
        QvSetActorRotation(wiper, &left);
}

void TakeWiperValues(int carType, int player)
{
    const int row = IsCarType(carType) ? carType : 0;
    COCKPIT& cockpit = gaCockpit[player];
    cockpit.RightWiper = {kWipers[row].rightPosition, kWipers[row].rightAngles, kRightSwing[row]};
    cockpit.LeftWiper = {kWipers[row].leftPosition, kWipers[row].leftAngles, kLeftSwing[row]};
}

QV_ACTOR* LoadWiper(int player, const WIPER& wiper, const char* name, QV_ACTOR* body)
{
    const QV_ANGLES lifted = {kWiperLift, 0, 0, 0};
    QV_ACTOR* actor =
        LoadInteriorModel(gaCockpit[player].aszFile[4], kFixedLoadType, 1, 2, body, wiper.vPosition, lifted);
    if (actor == nullptr)
        QvLog(QvFormatString("Failed to load %s", name));
    else
        QvLog(QvFormatString("Loaded %s %d", name, player));
    return actor;
}

}  // namespace

QV_ACTOR* gapInteriorActor[kCockpitPlayers][INTERIOR_ACTORS] = {};
COCKPIT gaCockpit[kCockpitPlayers] = {};

void ClearInteriorActors()
{
    for (auto& actors : gapInteriorActor)
        for (QV_ACTOR*& actor : actors)
            actor = nullptr;
}

void AssignInteriorFileNames(int carType, int player)
{
    if (player < 0 || player >= kCockpitPlayers)
        return;
    COCKPIT& cockpit = gaCockpit[player];
    const INTERIOR* interior = &kOtherInterior;
    const int row = IsCarType(carType) ? carType : 0;
    if (IsCarType(carType))
        interior = &kInteriors[carType];
    else
        QvLog(QvFormatString("ERROR What Car Type is this ? nCarType : %d", carType));
    QvLog(interior->log);
    cockpit.vWheelPosition = kWheelPositions[row];
    cockpit.vEyePosition = Add(kWheelPositions[row], kEyeFromWheel);
    cockpit.nSteeringSide = interior->steeringSide;
    const char* files[kInteriorFiles] = {interior->dashboard, interior->wheel, interior->leftArm, interior->rightArm,
                                         kWiperFile};
    for (int file = 0; file < kInteriorFiles; ++file)
        std::snprintf(cockpit.aszFile[file], kInteriorFileSize, "%s", files[file]);
    QvLog("Finished assigning filenames");
}

void InitialiseHead(CAR_DYNAMICS* car, int carType, int player)
{
    QvLog(QvFormatString("gboDoInterior was %d", gboDoInterior));
    if (gboDoInterior != 1) {
        QvLog("gboDoInterior was false so later..");
        return;
    }
    if (!gboInRallySchool && IsTwoPlayerAlternate() && gnCarLoadPlayer == 1 &&
        carType != (gpGame_Data->aPlayers[1].uCarType & 0x0F)) {
        QvLog("Late Fix to stop mix colour gloves");
        return;
    }
    if (player < 0 || player >= kCockpitPlayers) {
        QvTryBoolFailed(QvFormatString("No cockpit for player %d", player), __LINE__, kSource);
        return;
    }
    QvLog(QvFormatString("About to do dashboard for car type %d", carType));
    QvLog(QvFormatString("Player : %d", player));
    COCKPIT& cockpit = gaCockpit[player];
    std::memset(cockpit.aszFile, 0, sizeof cockpit.aszFile);
    AssignInteriorFileNames(carType, player);
    QvLog(QvFormatString("File Pointers Dash %s Wheel %s Left Arm %s Right Arm %s FileNameWiper %s", cockpit.aszFile[0],
                         cockpit.aszFile[1], cockpit.aszFile[2], cockpit.aszFile[3], cockpit.aszFile[4]));
    QV_ACTOR* body = car != nullptr ? ActorOfRef(car->uBodyActor) : nullptr;
    if (body == nullptr) {
        QvTryBoolFailed("Failed to find car body", 1246, kSource);
        return;
    }
    QV_ACTOR** actors = gapInteriorActor[player];
    const QV_ANGLES level{};
    QvLog(QvFormatString("About to load %s", cockpit.aszFile[0]));
    actors[INTERIOR_DASHBOARD] = LoadInteriorModel(cockpit.aszFile[0], kFixedLoadType, 1, 8, body, QV_VECTOR{}, level);
    QvLog("Dashboard loaded");
    actors[INTERIOR_RIGHT_ARM] = LoadInteriorModel(cockpit.aszFile[3], kArmLoadType, 0, 2, body, kRightArmStart, level);
    QvLog(QvFormatString("nPlayer : %d  RightArm[nPlayer] : %d", player, actors[INTERIOR_RIGHT_ARM] != nullptr));
    actors[INTERIOR_WHEEL] =
        LoadInteriorModel(cockpit.aszFile[1], kFixedLoadType, 1, 2, body, cockpit.vWheelPosition, level);
    QvLog(QvFormatString("About to load %s  nPlayer %d", cockpit.aszFile[2], player));
    actors[INTERIOR_LEFT_ARM] = LoadInteriorModel(cockpit.aszFile[2], kFixedLoadType, 0, 2, body, kLeftArmStart, level);
    QvLog(QvFormatString("nPlayer : %d  LeftArm[nPlayer] : %d", player, actors[INTERIOR_LEFT_ARM] != nullptr));
    TakeWiperValues(carType, player);
    actors[INTERIOR_RIGHT_WIPER] = LoadWiper(player, cockpit.RightWiper, "WiperRight", body);
    actors[INTERIOR_LEFT_WIPER] = LoadWiper(player, cockpit.LeftWiper, "WiperLeft", body);
    SetWiperRestAngles(player);
    cockpit.boInteriorShown = 0;
    cockpit.nWiperPhase = QvRand() % kWiperPhases;
    cockpit.vGearLeverTarget = carType == kLeverCarType ? kGearLever : QV_VECTOR{};
    QvLog("Completed Initialise Head");
}

// Until the cockpit view is built, no draw mask changes and the cockpit's eye sits where the
// driver's eye view puts it.

QV_STAND_IN void SetInteriorShade(int car, int shadedCar, int interiorOn, int bodyEverywhere) {}

QV_STAND_IN void Cockpit_ActorCreate(CAMERA_VIEW* view, const QV_MATRIX* car, int displayedKind, int carType,
                                     int variant)
{
    InCarCam_Init(view, car, displayedKind, carType, kInCarEye);
}

QV_STAND_IN void Cockpit_ActorUpdate(CAMERA_VIEW* view, const QV_MATRIX* car, int snap)
{
    InCarCam_Follow(view, car, snap);
}

QV_STAND_IN void Cockpit_ActorRemove(CAMERA_VIEW* view, CAR_DYNAMICS* car) {}
