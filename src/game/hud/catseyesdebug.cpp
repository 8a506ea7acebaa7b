/*
 * Keeps one progress text per player and a table of frame rates, and puts both out for developers.
 * While the switch is on, the format functions overwrite a player's line from the marker state,
 * and drawing works on a copy of that line taken inside the no-interrupt section. The flag stored
 * beside the text says which of the two formats it holds, and so where it is drawn. The frame-rate
 * table is only cleared and averaged here.
 */
#include "game/hud/catseyesdebug.h"

#include "engine/sys/debug.h"
#include "engine/sys/timer.h"
#include "game/hud/catseyes.h"
#include "game/hud/osd.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr DWORD kDebugWhite = 0xFFFFFF;
constexpr int kFirstLineY = 100;
constexpr int kLineStep = 10;
constexpr int kLappedX = 0;
constexpr int kLappedY = 30;
constexpr int kFpsGroup = 10;

// Written by the tick inside the no-interrupt section; the display copies them inside it too.
struct DEBUG_LINE {
    char szText[kCatsEyeDebugLineSize];
    bool boLapped;
};
DEBUG_LINE gaLine[2] = {};
bool gboFpsCleared = false;

bool ValidPlayer(int player)
{
    return player >= 0 && player <= 1;
}

}  // namespace

std::atomic<BOOL> gboCatsEyeDebug{FALSE};
std::int32_t ganCatsEyeFps[kCatsEyeFpsEntries] = {};

void ToggleCatsEyeDebug()
{
    gboCatsEyeDebug = !gboCatsEyeDebug;
}

void CatsEyeDebug_FormatLine(int player)
{
    if (!gboCatsEyeDebug || !ValidPlayer(player))
        return;
    DEBUG_LINE& line = gaLine[player];
    std::snprintf(line.szText, sizeof line.szText, "%d %s %d/%d", player, gszOsdTrackName,
                  gaCatsEyePlayer[player].nCurrent, gnNumCatsEyes);
    line.boLapped = false;
}

void CatsEyeDebug_FormatLappedLine(int player)
{
    if (!gboCatsEyeDebug || !ValidPlayer(player))
        return;
    DEBUG_LINE& line = gaLine[player];
    std::snprintf(line.szText, sizeof line.szText, "%s %d/%d", gszOsdTrackName, gaCatsEyePlayer[player].nCurrent,
                  gnNumCatsEyes);
    line.boLapped = true;
}

void CatsEyeDebug_MarkerTested()
{
    if (gboFpsCleared)
        return;
    gboFpsCleared = true;
    std::fill(std::begin(ganCatsEyeFps), std::end(ganCatsEyeFps), 0);
}

void CatsEyeDebugLine(int line, char* text, int size, bool* lapped)
{
    if (text == nullptr || size <= 0)
        return;
    // Emptied before the index check, so an unknown player still gets back an empty string, which
    // the drawing takes as nothing to show.
    text[0] = '\0';
    *lapped = false;
    if (!ValidPlayer(line))
        return;
    QvNoInterruptScope section;
    std::snprintf(text, static_cast<std::size_t>(size), "%s", gaLine[line].szText);
    *lapped = gaLine[line].boLapped;
}

void DrawCatsEyeDebugText(int line)
{
    if (!gboCatsEyeDebug)
        return;
    char text[kCatsEyeDebugLineSize];
    bool lapped = false;
    CatsEyeDebugLine(line, text, sizeof text, &lapped);
    if (text[0] == '\0')
        return;
    if (lapped)
        QvDebugText(text, kLappedX, kLappedY, kDebugWhite);
    else
        QvDebugText(text, 0, kFirstLineY + kLineStep * line, kDebugWhite);
}

void LogCatsEyeFpsInfo()
{
    QvLog("FPS INFO");
    QvLog("========");
    // Keeps the loop inside the table on a stage with more than 1000 markers; with none, only the
    // two heading lines are logged.
    const int markers = std::clamp<int>(gnNumCatsEyes, 0, kCatsEyeFpsEntries);
    for (int first = 0; first < markers; first += kFpsGroup) {
        // The last group may be short: 25 markers give 0 to 9, 10 to 19 and 20 to 24, and the last
        // sum is then divided by 5.
        const int last = std::min(first + kFpsGroup, markers) - 1;
        std::int64_t sum = 0;
        for (int i = first; i <= last; ++i)
            sum += ganCatsEyeFps[i];
        const auto average = static_cast<int>(sum / (last - first + 1));
        QvLog(QvFormatString("Average FPS for cats eyes [%d to %d] is %d", first, last, average));
    }
}
