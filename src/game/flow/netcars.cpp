// The other players' cars of a network race: their models loaded with the stage, kept out of
// sight until the start, faded in after it, labelled with their players' names and places, and
// offered in turn to the end-of-stage replay.
#include "game/flow/netplay.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/3d/line.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "game/car/carmaths.h"
#include "game/car/gamebits.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/race.h"
#include "game/flow/sstest.h"
#include "game/flow/stagefolders.h"
#include "game/flow/trackcams.h"
#include "game/fx/effects.h"
#include "game/hud/catseyes.h"
#include "game/hud/endpages.h"
#include "host/win32/keyboard.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/NetPlay";
constexpr int kRemoteCarLoadType = 6;
constexpr int kRemoteCarTextureFlags = 2;
constexpr std::uint32_t kWheelIds[kCarWheels] = {1, 2, 3, 4};
constexpr std::uint8_t kEveryViewport = 0xFF;
constexpr int kFadedInAlpha = 100;
constexpr std::int32_t kTagHeight = QV_FIXED_ONE;
constexpr std::int32_t kTagRange = 100 * QV_FIXED_ONE;
constexpr int kPausedText = 312;
constexpr int kTagAlignment = 0x22;
constexpr DWORD kDebugWhite = 0xFFFFFF;
constexpr BYTE kLineWhite[4] = {255, 255, 255, 255};
constexpr int kTrackCameraKind = 11;

// The replay car: 0 the own car, k the car of network slot k - 1.
int gnReplayCar = 0;
bool gboF10WasDown = false;

bool Active(int i)
{
    return gpGame_Data->NetPlayers.aPlayers[i].uActive != 0;
}

// Network player i has car slot i + 1, since slot 0 is the own car. NetPlay_LoadRemoteCars clears
// the pointer for an inactive player.
QV_ACTOR* RemoteActor(int i)
{
    return gaCarSlots[i + 1].pModel;
}

void SetNodeDrawMask(QV_ACTOR* actor, std::uint8_t mask)
{
    for (; actor != nullptr; actor = actor->pNext) {
        actor->uDrawMask = mask;
        SetNodeDrawMask(actor->pChild, mask);
    }
}

void LoadRemoteCar(int i)
{
    char folder[kCarPathSize];
    char prefix[kCarPathSize];
    const int carType = GetCarObjectPaths(i, folder, sizeof folder, prefix, sizeof prefix);
    char name[kCarPathSize];
    char path[2 * kCarPathSize];
    // snprintf returns the length it wanted to write, so a result that reaches the buffer size
    // means a cut path, which is refused rather than opened.
    if (!CarModelName(name, sizeof name, prefix, "", false, true) ||
        std::snprintf(path, sizeof path, "%s\\%s", folder, name) >= static_cast<int>(sizeof path)) {
        QvTryBoolFailed("Remote car model name does not fit", __LINE__, kSource);
        return;
    }
    auto* image = static_cast<const std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_CD));
    // Without its model the player keeps its slot but has no car to place, turn or label.
    if (image == nullptr) {
        QvTryBoolFailed(QvFormatString("Remote car %s could not be loaded", path), __LINE__, kSource);
        return;
    }
    // QvGetLastFileSize names no file, so no other load may come between loading the image and
    // this call.
    QV_ACTOR* root = QvProcessC3dObject(image, QvGetLastFileSize(), kRemoteCarLoadType, gpWorldActor, 1,
                                        kRemoteCarTextureFlags);
    QvHeapFree(const_cast<std::uint8_t*>(image));
    if (root == nullptr)
        return;
    CAR_SLOT& slot = gaCarSlots[i + 1];
    slot = {};
    slot.uCarType = static_cast<std::uint8_t>(carType);
    slot.pBody = root;
    slot.pModel = root;
    // Hidden from every viewport until NetPlay_DrawNameTags restores the mask when its delay runs
    // out.
    SetNodeDrawMask(root, 0);
    root->uDrawFlag = 0;
    root->uDetailClass = 0;
    for (int wheel = 0; wheel < kCarWheels; ++wheel)
        slot.apWheel[wheel] = QvFindActorById(root->pChild, kWheelIds[wheel]);
    NET_REMOTE_CAR& car = gaNetRemoteCar[i];
    if (gpCarStartSet != nullptr)
        car.vPosition = gpCarStartSet->avPosition[0];
    const QV_ANGLES level{};
    QvSetActorPosition(root, &car.vPosition);
    QvSetActorRotation(root, &level);
    NetPlay_SetNodeFade(root, 0);
}

// The tag is anchored one unit up the y axis from the car, and its opacity is the lesser of a
// distance limit and a fade-in limit.
void DrawNameTag(int i, std::int32_t fadeTicks)
{
    std::int32_t at[2];
    const QV_VECTOR above{0, kTagHeight, 0};
    const std::int32_t depth = ProjectPointToScreen(RemoteActor(i), gpCameraActor[0], at, &above);
    if (depth <= 0 || depth >= kTagRange)
        return;
    // Fades linearly with distance: at 25 units the quotient is 63, which leaves an alpha of 192.
    int alpha = 255 - static_cast<int>((static_cast<std::int64_t>(depth) * 255) / kTagRange);
    // A full count-down gives 0 here, half of it about 128 and an ended one 255, so the tags
    // appear along with the cars.
    alpha = std::min(alpha, 255 - gnNetFadeCountdown * 255 / fadeTicks);
    // Screen coordinates are 16.16 fractions of the screen; an anchor on or past an edge draws no
    // tag.
    if (at[0] <= 0 || at[0] >= QV_FIXED_ONE || at[1] <= 0 || at[1] >= QV_FIXED_ONE)
        return;
    const PLAYER_INFO& player = gpGame_Data->NetPlayers.aPlayers[i];
    char text[64];
    // A count-down longer than fadeTicks makes alpha negative; the clamp stops it wrapping to an
    // opaque byte value.
    BYTE colour[4] = {255, 255, 255, static_cast<BYTE>(std::clamp(alpha, 0, 255))};
    if (gaNetRemoteCar[i].boPaused) {
        std::snprintf(text, sizeof text, "%s %s", player.szName, QvGetText(kPausedText));
        colour[1] = colour[2] = 0;
    } else {
        const int place = NetPlay_RacePosition(i);
        char number[16] = "";
        if (place > 0)
            std::snprintf(number, sizeof number, "%d", place);
        const GAME_STATE state = GetGameState();
        if (state == GAME_STATE_END_STAGE || state == GAME_STATE_LEAVE)
            std::snprintf(text, sizeof text, "%s", player.szName);
        else
            std::snprintf(text, sizeof text, "%s %s", number, player.szName);
    }
    QV_FONT* font = *ResultFontSlot(kResultFont);
    if (font != nullptr)
        QvPrintTextScaled(at[0], at[1], text, font, &d2d->BackSurface, colour, kTagAlignment);
}

bool F10Pressed()
{
    // The top bit of the result means held now; the shift drops the low bit, which only tells of a
    // press since an earlier call.
    const bool down = (GetAsyncKeyState(VK_F10) >> 8) != 0;
    const bool pressed = down && !gboF10WasDown;
    gboF10WasDown = down;
    return pressed;
}

}  // namespace

std::int32_t gnNetNameTagDelay = 0;
BOOL gboNetFadeIn = FALSE;
std::int32_t gnNetFadeCountdown = 0;

void NetPlay_LoadRemoteCars()
{
    gnReplayCar = 0;
    for (int i = 0; i < kNetPlayers; ++i) {
        if (Active(i)) {
            if (IsSuperSpecialStage())
                gboDoInterior = FALSE;
            LoadRemoteCar(i);
        } else {
            gaCarSlots[i + 1].pBody = nullptr;
            gaCarSlots[i + 1].pModel = nullptr;
        }
    }
}

// Takes null, so a player whose car did not load can be passed in. Only the children's siblings
// are walked, which leaves the siblings of the first actor alone.
void NetPlay_SetNodeFade(QV_ACTOR* actor, int level)
{
    if (actor == nullptr)
        return;
    if (actor->nType == QV_ACTOR_MODEL && actor->pModel != nullptr)
        QvSetModelAlpha(static_cast<QV_MODEL*>(actor->pModel), level);
    for (QV_ACTOR* child = actor->pChild; child != nullptr; child = child->pNext)
        NetPlay_SetNodeFade(child, level);
}

// Both count-downs drop by at most one a call, so the delay and the ten-second fade keep time only
// when this is called once per tick.
void NetPlay_DrawNameTags()
{
    const std::int32_t fadeTicks = 10 * TicksPerSecond();
    // The tests stop at the first false one, so the count drops only while tags are due; the block
    // runs as the count goes from 1 to 0.
    if (gboNetNameTagsDue && gnNetNameTagDelay > 0 && --gnNetNameTagDelay == 0) {
        gboNetFadeIn = TRUE;
        for (int i = 0; i < kNetPlayers; ++i) {
            if (Active(i) && RemoteActor(i) != nullptr)
                SetNodeDrawMask(RemoteActor(i), kEveryViewport);
        }
    }
    if (gboNetFadeIn && gnNetFadeCountdown > 0) {
        --gnNetFadeCountdown;
        // With a fadeTicks of 600, a count of 300 gives level 50 and a count of 0 gives the full
        // 100.
        const int alpha = kFadedInAlpha - gnNetFadeCountdown * kFadedInAlpha / fadeTicks;
        for (int i = 0; i < kNetPlayers; ++i) {
            if (Active(i))
                NetPlay_SetNodeFade(RemoteActor(i), alpha);
        }
    }
    // Tested after the count-downs, so the cars go on fading in even when no tags can be drawn.
    if (!gboNetRaceStarted || d2d == nullptr)
        return;
    for (int i = 0; i < kNetPlayers; ++i) {
        if (Active(i))
            DrawNameTag(i, fadeTicks);
    }
}

void NetPlay_DrawDebug()
{
    QvDebugText(QvFormatString("Local Player   nhead:%d, time: %d", gnLeadStampIndex, gnLeadStampTime), 20, 190,
                kDebugWhite);
    for (int i = 0; i < kNetPlayers; ++i) {
        const char* name = gpGame_Data->NetPlayers.aPlayers[i].szName;
        const NET_REMOTE_CAR& car = gaNetRemoteCar[i];
        const char* line = Active(i) ? QvFormatString("%s missed: %d(%d). received:%d)", name, car.nMissedTicks,
                                                      car.nMostMissed, car.nReceivedCount)
                                     : QvFormatString("%s: DEAD", name);
        QvDebugText(line, 20, 200 + 10 * i, kDebugWhite);
    }
}

// Each active player gets two lines from the own car, one to vPosition and one to
// vReceivedPosition; their ends part when the two positions differ.
void NetPlay_DrawLines()
{
    const QV_VECTOR& local = gaCarDynamics[0].vPosition;
    for (int i = 0; i < kNetPlayers; ++i) {
        if (!Active(i))
            continue;
        const NET_REMOTE_CAR& car = gaNetRemoteCar[i];
        QvDrawLine(&local, &car.vPosition, kLineWhite, nullptr);
        QvDrawLine(&local, &car.vReceivedPosition, kLineWhite, nullptr);
    }
}

void NetPlay_DrawReplayDebug()
{
    QvDebugText(QvFormatString("nNetworkReplayCar %d", gnReplayCar), 20, 190, kDebugWhite);
    for (int i = 0; i < kNetPlayers; ++i) {
        if (!Active(i))
            continue;
        const NET_REMOTE_CAR& car = gaNetRemoteCar[i];
        QvDebugText(QvFormatString("%s head:%d, (%d %d)", gpGame_Data->NetPlayers.aPlayers[i].szName,
                                   car.nReportedMarker, car.nReportedMarker, static_cast<int>(car.uReportedMarkerTime)),
                    20, 200 + 10 * i, kDebugWhite);
    }
}

// The replay car moves on when F10 is pressed or when the player being watched is no longer
// active. The search runs upward only and falls back to 0, the own car, when no later player is
// active.
void NetPlay_ReplayCarSelect()
{
    if (!gboNetworkGame)
        return;
    const bool gone = gnReplayCar > 0 && !Active(gnReplayCar - 1);
    // F10Pressed comes first so that it runs on each call that gets here and its record of the key
    // stays current.
    if (!F10Pressed() && !gone)
        return;
    int next = 0;
    // gnReplayCar is one more than its player's index, so it is itself the index of the next
    // player: from 2 (player 1) the search starts at player 2, and finding player 3 gives 4.
    for (int i = gnReplayCar; i < kNetPlayers; ++i) {
        if (Active(i)) {
            next = i + 1;
            break;
        }
    }
    if (next == gnReplayCar)
        return;
    gnReplayCar = next;
    SetCameraTarget(1, 1, 0, next);
    SetCameraMode(0, kTrackCameraKind, 0, FindNearestTrackCamera(next, nullptr));
}
