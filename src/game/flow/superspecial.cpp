/*
 * Picks the side a player starts from on a super-special stage and the recording that goes with
 * it, then places the cars. LoadSuperSpecialReplay comes first and leaves the side and the
 * recording in arrays indexed by player. PositionSuperSpecialCars reads both, so it has to follow,
 * once the cars and the stage's start positions are loaded. It binds the cars to opposite start
 * entries, prepares their damage and dirt, and hands the recording on through gpreplSuperCPU.
 */
#include "game/flow/superspecial.h"

#include "common/gamedata.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/light.h"
#include "engine/3d/mats.h"
#include "engine/sys/debug.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/rand.h"
#include "game/car/carcontrols.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/carload.h"
#include "game/flow/gameservices.h"
#include "game/flow/replay.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefolders.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "game/fx/muddyup.h"
#include "game/hud/catseyes.h"
#include "game/hud/standings.h"
#include "host/win32/output.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/SuperSpecial";

constexpr int kPathSize = 260;
constexpr int kSoftwareHardwareClass = 6;
constexpr std::int32_t kCarLightRadius = 22 * QV_FIXED_ONE;
constexpr int kReplayNumber = 1;
// Car types 1, 2, 5, 7 and 11 meet the easier recordings.
constexpr std::uint16_t kLighterCars = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 7) | (1u << 11);

bool TimeTrial()
{
    return CurrentGameKind() == GAME_MODE_TIME_TRIAL;
}

bool TakingTurns()
{
    return IsTwoPlayerAlternate() != 0;
}

// A fair coin from the game's random number.
std::uint8_t RandomSide()
{
    // Scales 0 to 32767 up to 0 to 65536 and splits it at the half: 16383 gives 32766 and side 1,
    // 16384 gives 32769 and side 0.
    const auto fraction = static_cast<std::int32_t>(QvRand() / 32767.0 * 65536.0);
    return fraction < 0x8000 ? 1 : 0;
}

// The car's first and last texture, for the log.
const char* TextureName(int slot, char (&name)[sizeof QV_TEXTURE::Name + 1])
{
    const QV_TEXTURE* texture = QvGetTexture(slot);
    std::memset(name, 0, sizeof name);
    if (texture != nullptr)
        std::memcpy(name, texture->Name, sizeof texture->Name);
    return name;
}

void LogTextureRange(int car)
{
    // nEndTexture is one past the car's last texture, so the high name is looked up at nEndTexture
    // - 1. Each name has its own buffer because both are used in the same format call.
    const MUDDY_CAR& dirt = gCarDirtState[car];
    char low[sizeof QV_TEXTURE::Name + 1];
    char high[sizeof QV_TEXTURE::Name + 1];
    QvLog(QvFormatString("Player : %1d  nLowNo : %03d  nHighNo : %03d  nLowName : %s  nHighName : %s  "
                         "gboMuddyCarInitialised : %d",
                         car, dirt.nFirstTexture, dirt.nEndTexture, TextureName(dirt.nFirstTexture, low),
                         TextureName(dirt.nEndTexture - 1, high), gboMuddyCarInitialised[car]));
}

// The car type comes from the loaded slot, but the model and body come from the slot numbered like
// the car itself; the two differ when slot and car do.
void BindCar(int car, int slot, int entry)
{
    const CAR_SLOT& loaded = gaCarSlots[slot];
    const CAR_SLOT& actors = gaCarSlots[car];
    InitialiseCarMechanicsData(actors.pModel, actors.pBody, car, loaded.uCarType, &gpCarStartSet->aAngles[entry],
                               &gpCarStartSet->avPosition[entry]);
}

bool CleanCopyPossible()
{
    return QvGetHardwareClass() != kSoftwareHardwareClass && QvGet3DBitmapsEnabled() && !gboMediumDetailCar &&
           !gboCarDirtBlocked[0] && !gboCarDirtBlocked[1];
}

}  // namespace

// Indexed by player: 1 stands for an 'R' recording and start entry 0, 0 for an 'L' recording and
// start entry 1.
std::uint8_t gauSuperSpecialSide[2] = {};
// Indexed by car, not by player: car 0 has the side of the player being placed, car 1 the opposite
// one.
std::uint8_t gauSuperSpecialCarSide[2] = {};
REPLAY_HEADER* gapreplSuperSpecial[2] = {};

char SuperSpecialReplayLetter(int skill, int carType)
{
    // The range check keeps the shift inside the mask; a car type of -1, when there is no
    // opponent, counts as not lighter. At skill 1, type 5 gives 'N' and type 4 gives 'I'.
    const bool lighter = carType >= 0 && carType < 16 && ((kLighterCars >> carType) & 1) != 0;
    if (skill <= 0)
        return 'N';
    if (skill == 1)
        return lighter ? 'N' : 'I';
    return lighter ? 'I' : 'E';
}

bool SuperSpecialReplayPath(char* path, int size, const char* stageFolder, int side, char letter)
{
    const char* data = QvGetCDPath();
    const int written = std::snprintf(path, static_cast<std::size_t>(size), "%s%s%c%d%c.SSR", data != nullptr ? data : "",
                                      stageFolder, side ? 'R' : 'L', kReplayNumber, letter);
    // snprintf returns the length it needed, so a result equal to the size already means a cut
    // name.
    if (written < 0 || written >= size) {
        QvTryBoolFailed("The super-special recording's name does not fit", __LINE__, kSource);
        return false;
    }
    return true;
}

void LoadSuperSpecialReplay(const char* stageFolder, int player)
{
    const int p = player & 1;
    // Cleared before any early return, so a recording from an earlier load is not taken for this
    // one.
    gapreplSuperSpecial[p] = nullptr;
    if (TimeTrial()) {
        gauSuperSpecialSide[p] = RandomSide();
        return;
    }
    const char letter = SuperSpecialReplayLetter(CurrentSkill(), SuperSpecialOpponentCar(p));
    const int place = DriverPositionByTotal(gnPlayerDriverRow[p]);
    // Odd places take side 1 and even places side 0, so neighbours such as third and fourth start
    // on opposite sides.
    gauSuperSpecialSide[p] = (place - 1) % 2 == 0 ? 1 : 0;
    char path[kPathSize];
    if (!SuperSpecialReplayPath(path, sizeof path, stageFolder, gauSuperSpecialSide[p], letter))
        return;
    gapreplSuperSpecial[p] = LoadReplayFile(path);
    QvLog(QvFormatString(gapreplSuperSpecial[p] != nullptr ? "Loaded replay data (%s) for super special stage..."
                                                           : "Could not load replay data (%s) for super special stage...",
                         path));
}

void PositionSuperSpecialCars(int player)
{
    const int p = player & 1;
    QvLog(QvFormatString("PositionSuperSpecialCars... Player : %d", p));
    // These games draw the sides afresh here, replacing what LoadSuperSpecialReplay chose, and
    // keep the two players opposite.
    if ((IsTwoPlayerGame() && !gboInRallySchool) || gboNetworkGame) {
        gauSuperSpecialSide[0] = RandomSide();
        gauSuperSpecialSide[1] = static_cast<std::uint8_t>(1 - gauSuperSpecialSide[0]);
    }
    const int own = gauSuperSpecialSide[p] ? 0 : 1;
    gauSuperSpecialCarSide[0] = gauSuperSpecialSide[p];
    gauSuperSpecialCarSide[1] = static_cast<std::uint8_t>(1 - gauSuperSpecialSide[p]);
    QvLog(QvFormatString("gboDoInterior was %d Setting to TRUE", gboDoInterior));
    gboDoInterior = TRUE;
    ClearAllCarRecords();
    if (gpCarStartSet == nullptr) {
        QvTryBoolFailed("No start positions for the super-special cars", __LINE__, kSource);
        return;
    }
    // When players take turns, the turn's player is in slot 0 whichever player it is; otherwise
    // each player has a pair of slots, 0 and 1 or 2 and 3.
    BindCar(0, TakingTurns() ? 0 : 2 * p, own);
    if (gnNumMechCars > 1)
        BindCar(1, 2 * p + 1, 1 - own);
    // Turn-taking keeps both players' cars loaded, so two cars a turn make four slots to log and
    // to dirty.
    const int cars = TakingTurns() ? 2 * gnNumMechCars : gnNumMechCars;
    for (int car = 0; car < cars && car < kMaxCars; ++car)
        LogTextureRange(car);
    const bool race = TakingTurns() && !gboInRallySchool && !TimeTrial();
    if (race)
        SetUpCarDamage();
    int muddyCars = cars;
    // The second player's turn drives car 0 with the textures of slot 2. The range has to be
    // copied before SetUpCarDirt, which is then asked for that one car.
    if (p == 1 && race) {
        QvLog("Fix for 2 player alternate Rally / super special / player 2");
        muddyCars = 1;
        gCarDirtState[0].nFirstTexture = gCarDirtState[2].nFirstTexture;
        gCarDirtState[0].nEndTexture = gCarDirtState[2].nEndTexture;
    }
    QvLog(QvFormatString("gboDoInterior was %d", gboDoInterior));
    SetUpCarDirt(muddyCars);
    // Unlike the copy made during loading, this one does not look at gboCleanCarStored, so each
    // placement stores slot 0 again.
    if (CleanCopyPossible()) {
        StoreCleanCar(0);
        QvLog("Set gboStoredCleanCar TRUE");
        gboCleanCarStored = TRUE;
    }
    SetSteeringSensitivity();
    // Null in a time trial or when the recording could not be loaded.
    gpreplSuperCPU = gapreplSuperSpecial[p];
    if (TakingTurns() && !gboInRallySchool && (IsNightStage() || IsBonusBit(37, 7))) {
        for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car) {
            if (gaCarSlots[car].pModel != nullptr)
                QvCreateSlotLight(gaCarSlots[car].pModel, kCarLightRadius, car);
        }
    }
    CatsEyes_FindNearest(0);
    CatsEyes_FindNearest(1);
}
