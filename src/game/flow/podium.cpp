/*
 * Loads the three recorded runs of the finale, draws the captions and picture over them, and
 * answers who holds each place. LoadPodiumReplays fills gapreplPodium, whose index is the place
 * counted from 0, and InitPodiumActors looks up the two car shells once their actors exist. On
 * each draw DrawPodium pulls the shells first, then asks IsPodiumReplayOver whether to print the
 * caption of the current run or the final picture. Both take their names from PodiumDriver, which
 * reads the championship or the rally table. The race states share the replay flags, the wait
 * counter and the first-key latch.
 */
#include "game/flow/podium.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "game/car/impactdamage.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/hud/catseyes.h"
#include "game/hud/endpages.h"
#include "game/hud/rivals.h"
#include "game/hud/standings.h"
#include "game/car/playercontrols.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/Podium";

constexpr int kPathSize = 270;
constexpr int kPodiumPlaces = 3;
constexpr int kPodiumCars = 2;
constexpr std::uint32_t kBodyParentId = 5;
constexpr std::uint32_t kBodyId = 111;
constexpr std::uint32_t kIdMask = 0xFFF;
constexpr int kDrawnDetail = 0;
constexpr int kSourceDetail = 2;
constexpr int kLastRallyCountry = 7;
constexpr int kTextCongratulations = 119;
constexpr int kTextFirstPlace = 136;
constexpr int kCentredHungFromTop = 0x12;
constexpr int kLeftHungFromTop = 0x11;
constexpr int kBadgeTable = 1;
constexpr int kBadgeAlignment = 0x13;
constexpr int kTextInFront = 1;
constexpr int kTextInMiddle = 2;

constexpr BYTE kGold[4] = {247, 197, 39, 255};
constexpr BYTE kYellow[4] = {255, 255, 0, 255};
constexpr BYTE kWhite[4] = {255, 255, 255, 255};

// Turns a share of the screen into 16.16 fixed point, cutting off the remainder: 0.15 * 65536 =
// 9830.4 becomes 9830.
constexpr std::int32_t Fraction(double value)
{
    return static_cast<std::int32_t>(value * 65536);
}

// Indexed by place: the winner stands in the middle, second at the left, third at the right. The
// captions start at 45875 (about 0.7 of the height) and drop by 3276 (about 0.05) a place, so
// third is printed at 52427.
constexpr std::int32_t kPictureX[kPodiumPlaces] = {Fraction(0.5), Fraction(0.2), Fraction(0.8)};
constexpr std::int32_t kPictureY = 45875;
constexpr std::int32_t kPictureStep = 3276;
constexpr std::int32_t kCaption = Fraction(0.15);

// The shell of a podium car: its drawn vertices and the vertices they are pulled from.
struct PODIUM_BODY {
    QV_ACTOR* pBody;
    const QV_MATERIAL_GROUP* pDrawn;
    const QV_MATERIAL_GROUP* pSource;
};

// An entry with a null pBody means no shell was found, and PodiumPullBodies passes over it.
PODIUM_BODY gaPodiumBody[kPodiumCars] = {};

QV_FONT* Font(int slot)
{
    return *ResultFontSlot(slot);
}

int Print(std::int32_t x, std::int32_t y, const char* text, int font, const BYTE* colour, int alignment)
{
    return QvPrintTextScaled(x, y, text, Font(font), &d2d->BackSurface, colour, alignment);
}

bool Playing(const REPLAY_HEADER* replay)
{
    return replay != nullptr && replay->boPlaying;
}

// Gives null when the model has too few detail levels: with two levels, level 2 is out of range
// because the indices are 0 and 1.
const QV_MATERIAL_GROUP* FirstGroup(const QV_MODEL* model, int detail)
{
    return model != nullptr && detail < model->uNumDetails ? model->Detail[detail].pFirstGroup : nullptr;
}

// Searches in two steps: the part with id 5 below the car, then that part's direct children for id
// 111. A failure at either step gives an empty record instead of an error.
PODIUM_BODY FindBody(QV_ACTOR* car)
{
    QV_ACTOR* parent = car != nullptr ? QvFindActorById(car->pChild, kBodyParentId) : nullptr;
    if (parent == nullptr)
        return {};
    QvLog("Actor pointed to");
    for (QV_ACTOR* child = parent->pChild; child != nullptr; child = child->pNext) {
        QvLog("Got next actor");
        QvLog(QvFormatString("Attribute %d", static_cast<int>(child->uId & kIdMask)));
        // Only the low 12 bits identify the part, so an id of 0x106F matches as well: 0x106F &
        // 0xFFF = 0x6F = 111.
        if ((child->uId & kIdMask) != kBodyId)
            continue;
        // pModel may be read as a QV_MODEL only for an actor of the model type, so the check has
        // to come before the cast below.
        if (child->nType != QV_ACTOR_MODEL)
            return {};
        const auto* model = static_cast<const QV_MODEL*>(child->pModel);
        return {child, FirstGroup(model, kDrawnDetail), FirstGroup(model, kSourceDetail)};
    }
    return {};
}

void PrintDriverUnder(std::int32_t x, std::int32_t y, int place, const BYTE* computerColour, int alignment)
{
    const char* name = nullptr;
    int car = 0;
    bool player = false;
    if (PodiumDriver(place, &name, &car, &player))
        Print(x, y, name, kTitleFont, player ? kGold : computerColour, alignment);
}

void DrawPodiumPicture()
{
    Print(Fraction(0.5), kCaption, QvGetText(kTextCongratulations), kTitleFont, kGold, kCentredHungFromTop);
    for (int place = 0; place < kPodiumPlaces; ++place) {
        const std::int32_t y = kPictureY + kPictureStep * place;
        const int next = Print(kPictureX[place], y, QvGetText(kTextFirstPlace + place), kResultFont, kYellow,
                               kCentredHungFromTop);
        // Print's return value serves as the y of the name, which keeps the name below its place
        // title.
        PrintDriverUnder(kPictureX[place], next, place, kWhite, kCentredHungFromTop);
    }
}

void DrawRunCaption()
{
    // Runs play from third place to first, so the later places are tested first. When neither of
    // them is playing the caption falls to the winner, also in a moment when no run plays.
    const int place = Playing(gapreplPodium[2]) ? 2 : Playing(gapreplPodium[1]) ? 1 : 0;
    const char* name = nullptr;
    int car = 0;
    bool player = false;
    if (PodiumDriver(place, &name, &car, &player)) {
        // The fixed-point share becomes pixels here: at a width of 640, 640 * 9830 >> 16 = 95,
        // less 8 gives 87.
        const int x = static_cast<int>((static_cast<std::int64_t>(d2d->Width) * kCaption) >> 16) - 8;
        const int y = static_cast<int>((static_cast<std::int64_t>(d2d->Height) * kCaption) >> 16);
        DrawResultLogo(car, x, y, kBadgeTable, kBadgeAlignment, 0);
    }
    const int next = Print(kCaption, kCaption, QvGetText(kTextFirstPlace + place), kResultFont, kYellow,
                           kLeftHungFromTop);
    // The name stays null when PodiumDriver finds nobody, and then the place title stands alone.
    if (name != nullptr)
        Print(kCaption, next, name, kTitleFont, kWhite, kLeftHungFromTop);
}

// A player's place in the total-time order counted from 0; a player's row that is not placed
// stands behind every place.
unsigned PlayerPlaceFromZero(int player)
{
    // The subtraction relies on unsigned wrap: position 1 becomes 0, while position 0 becomes
    // 4294967295 and fails every "less than 3" test.
    return static_cast<unsigned>(DriverPositionByTotal(gnPlayerDriverRow[player]) - 1);
}

}  // namespace

REPLAY_HEADER* gapreplPodium[kPodiumRuns] = {};
int gnPodiumWaitTicks = 0;
BOOL gboPodiumFirstKey = FALSE;

// Must run before the finale's ticks: a wait count left from an earlier finale would cut the hold
// on the podium short.
void InitPodiumData()
{
    gboPodiumSkipRequested = FALSE;
    gnPodiumWaitTicks = 0;
    gboPodiumFirstKey = TRUE;
    QvLog("Initialised podium data...");
}

void LoadPodiumReplays(const char* basePath, int extensionPosition)
{
    for (int run = 0; run < kPodiumRuns; ++run) {
        gapreplPodium[run] = nullptr;
        char path[kPathSize];
        const int length = basePath != nullptr ? static_cast<int>(std::strlen(basePath)) : -1;
        // The bounds are tested before the formatting, so a null base path (length -1) never
        // reaches snprintf. A result as long as the buffer or longer means the name was cut, and
        // that run keeps its null entry. For "a/stage.rep" with position 7, the first name is
        // "a/stage1.REP".
        if (extensionPosition < 0 || extensionPosition > length ||
            std::snprintf(path, sizeof path, "%.*s%d.REP", extensionPosition, basePath, run + 1) >=
                static_cast<int>(sizeof path)) {
            QvTryBoolFailed("The podium run's name does not fit", __LINE__, kSource);
            continue;
        }
        QvLog(QvFormatString("Trying to load podium replay file: %s", path));
        gapreplPodium[run] = LoadReplayFile(path);
        QvLog(QvFormatString(gapreplPodium[run] != nullptr ? "Loaded replay data (%s) for podium stage..."
                                                           : "Could not load replay data (%s) for podium stage...",
                             path));
    }
}

void InitPodiumActors()
{
    for (int k = 0; k < kPodiumCars; ++k) {
        QvLog(QvFormatString("Beginning to do car %d", k));
        // Entries 0 and 1 take car slots 1 and 2; slot 0 gets no entry.
        gaPodiumBody[k] = FindBody(gaCarSlots[k + 1].pModel);
    }
}

int IsPodiumReplayOver()
{
    const REPLAY_HEADER* winner = gapreplPodium[0];
    // A run that has not begun is not playing either, so the started flag tells "not yet" from
    // "ended". A missing winner's run counts as over, which lets the finale reach the picture
    // without it.
    return winner == nullptr || (!winner->boPlaying && gaboFinaleReplayStarted[0]) ? 1 : 0;
}

int PodiumBothInTopThree()
{
    return PlayerPlaceFromZero(0) < kPodiumPlaces && PlayerPlaceFromZero(1) < kPodiumPlaces ? 1 : 0;
}

int PodiumPlayer1AheadOfPlayer2()
{
    // Two unplaced players compare as equal, so the answer is then 0.
    return PlayerPlaceFromZero(0) < PlayerPlaceFromZero(1) ? 1 : 0;
}

int PodiumPlayer1OutOfTopThree()
{
    return PlayerPlaceFromZero(0) >= kPodiumPlaces ? 1 : 0;
}

void PodiumPullBodies()
{
    if (gpCameraActor[0] == nullptr)
        return;
    const QV_MATRIX& camera = gpCameraActor[0]->WorldMatrix;
    for (const PODIUM_BODY& body : gaPodiumBody) {
        if (body.pBody == nullptr)
            continue;
        const QV_MATRIX& world = body.pBody->WorldMatrix;
        // Row 3 of a world matrix is its translation, so this is the camera's position measured
        // from the body, still along the world axes. The transform below brings it into the form
        // the vertex pull takes. It is worked out anew on each draw because the camera moves.
        const QV_VECTOR offset{camera.m[3][0] - world.m[3][0], camera.m[3][1] - world.m[3][1],
                               camera.m[3][2] - world.m[3][2]};
        QV_VECTOR point;
        MatrixTransformPointT(&point, &offset, &world);
        PullVerticesTowardPoint(&point, body.pSource, body.pDrawn);
    }
}

void DrawPodium()
{
    if (d2d == nullptr)
        return;
    DrawPageBars(0);
    PodiumPullBodies();
    QvSetTextBlitOrder(kTextInFront);
    if (IsPodiumReplayOver())
        DrawPodiumPicture();
    else
        DrawRunCaption();
    DrawRallyProgressLine();
    // Puts the text order back, or text printed after the podium would also be drawn in front.
    QvSetTextBlitOrder(kTextInMiddle);
}

// The outputs are written only when the answer is true, so callers set their own defaults first.
// On success the name is not null.
bool PodiumDriver(int place, const char** name, int* carType, bool* player)
{
    if (place < 0 || place >= kResultRows)
        return false;
    int who;
    if (CurrentCountry() >= kLastRallyCountry) {
        if (place >= gStageResults.nChampionshipRows)
            return false;
        const ChampionshipResultRow& row = gStageResults.aChampionship[place];
        *player = (row.uPlayerPoints & 1) != 0;
        who = row.uWho & kResultWhoMask;
    } else {
        if (place >= gStageResults.nRallyRows)
            return false;
        const StageResultRow& row = gStageResults.aRally[place];
        *player = (row.uWho & kResultPlayerRow) != 0;
        who = row.uWho & kResultWhoMask;
    }
    if (*player) {
        // The mask and the remainder below keep the index inside the two player records and the
        // rival roster, whatever number the row holds.
        const PLAYER_INFO& info = gpGame_Data->aPlayers[who & 1];
        *name = info.szName;
        *carType = info.uCarType & PLAYER_CAR_TYPE_MASK;
    } else {
        const DRIVER_ROSTER& driver = gaDriverRoster[who % kRivalSlots];
        *name = driver.pszName != nullptr ? driver.pszName : "";
        *carType = driver.uCarIndex;
    }
    return true;
}
