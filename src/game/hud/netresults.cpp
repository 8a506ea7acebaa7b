/*
 * Ranks the local player and the active network players and draws the resulting tables. Order
 * gathers a stage time or rally total for each candidate and sorts them into a table, which the
 * drawing functions turn into rows. BuildNetworkStageTable also adds up the local rally total and
 * the stage wins, so it must run once per stage and before BuildNetworkRallyTable, which reads
 * that total. The stage and rally tables stay as built until the next build, while the finish
 * table is rebuilt on each draw.
 */
#include "game/hud/netresults.h"

#include "common/gamedata.h"
#include "engine/3d/3dcap.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/surf.h"
#include "game/flow/gameservices.h"
#include "game/flow/netplay.h"
#include "game/flow/stageclock.h"
#include "game/hud/endpages.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kLocal = kNetTableLocal;
// Positions are fractions of the screen with 0x10000 as the whole: names at 0.25, times at 0.75,
// and rows from 0.3 in steps of 0.075.
constexpr std::int32_t kNameX = 0x4000;
constexpr std::int32_t kTimeX = 0xC000;
constexpr std::int32_t kFirstRowY = 0x4CCC;
constexpr std::int32_t kRowStep = 0x1333;
constexpr std::int32_t kWinnerLineY = 0x7333;
constexpr std::int32_t kWinnerY = 0x8CCC;
constexpr std::int32_t kCentreX = 0x8000;
constexpr int kRowAlignment = 0x12;
constexpr BYTE kShade[4] = {0, 0, 0, 128};

enum Text {
    kTextWinner = 129,
    kTextStageResults = 185,
    kTextRallyStandings = 186,
    kTextStageNumber = 229,
};

enum class Value { StageTime, RallyTotal };

struct CANDIDATE {
    int who;  // kLocal or a network slot
    std::uint32_t value;
    DWORD id;
};

PLAYER_INFO& LocalPlayer()
{
    return gpGame_Data->aPlayers[0];
}

PLAYER_INFO& NetPlayer(int slot)
{
    return gpGame_Data->NetPlayers.aPlayers[slot];
}

PLAYER_INFO& PlayerOf(int who)
{
    return who == kLocal ? LocalPlayer() : NetPlayer(who);
}

// Local times come from this machine's own store and remote ones from the network car records.
// Both are compared as unsigned, which puts the all-ones value last.
std::uint32_t ValueOf(int who, Value value)
{
    if (who == kLocal)
        return value == Value::StageTime ? static_cast<std::uint32_t>(gnStoredStageTime[0]) : guNetLocalRallyTotal;
    return value == Value::StageTime ? gaNetRemoteCar[who].uStageTime : gaNetRemoteCar[who].uTotalTime;
}

// The players by value, the smaller first; on equal values the smaller DirectPlay id first.
// A player without a time (the all-ones value) comes after every timed one.
void Order(NET_TABLE& table, Value value, bool finishersOnly)
{
    CANDIDATE candidates[kNetTableEntries];
    int count = 0;
    // The local player is entered without a test, so a built table has at least one entry.
    candidates[count++] = {kLocal, ValueOf(kLocal, value), LocalPlayer().uPlayerId};
    for (int slot = 0; slot < kNetPlayers; ++slot) {
        // With finishersOnly, a remote player joins once its stats have been received.
        if (NetPlayer(slot).uActive == 0 || (finishersOnly && !gaNetRemoteCar[slot].boStatsReceived))
            continue;
        candidates[count++] = {slot, ValueOf(slot, value), NetPlayer(slot).uPlayerId};
    }
    bool placed[kNetTableEntries] = {};
    table.nEntries = count;
    // Picks the best unplaced candidate for each place in turn. Times 5000 (id 7), 4000 (id 9) and
    // 5000 (id 3) come out as ids 9, 3, 7. The id decides ties because the local player stands
    // first in a different list on each machine.
    for (int entry = 0; entry < count; ++entry) {
        int best = -1;
        for (int c = 0; c < count; ++c) {
            if (placed[c])
                continue;
            if (best < 0 || candidates[c].value < candidates[best].value ||
                (candidates[c].value == candidates[best].value && candidates[c].id < candidates[best].id))
                best = c;
        }
        placed[best] = true;
        const PLAYER_INFO& player = PlayerOf(candidates[best].who);
        // The name is a pointer into the player record, so the entry depends on that record
        // staying in place.
        table.aEntry[entry] = {candidates[best].who, player.szName, candidates[best].value, player.uNetResult};
    }
}

void Shade()
{
    // Without alpha textures the page is left unshaded, not covered with solid black.
    if (!QvCanAlphaTextures())
        return;
    const int w = static_cast<int>(d2d->Width);
    const int h = static_cast<int>(d2d->Height);
    QV_RECT area = {0, static_cast<std::int16_t>(h * 11 / 100), static_cast<std::int16_t>(w),
                    static_cast<std::int16_t>(h * 83 / 100 + 1)};
    QvFillPolyRect(nullptr, &area, kShade);
}

void DrawRows(const NET_TABLE& table, bool withWins)
{
    for (int i = 0; i < table.nEntries; ++i) {
        const NET_TABLE_ENTRY& entry = table.aEntry[i];
        const std::int32_t y = kFirstRowY + kRowStep * i;
        // A longer text is cut to 31 characters, which can cost a long name its win count.
        char name[32];
        if (withWins)
            std::snprintf(name, sizeof name, "%s(%u)", entry.pName, static_cast<unsigned>(entry.uStageWins));
        else
            std::snprintf(name, sizeof name, "%s", entry.pName);
        char time[16];
        FormatResultTime(time, sizeof time, entry.uTime);
        PrintPageText(kNameX, y, name, kTitleFont, kPageWhite, kRowAlignment);
        PrintPageText(kTimeX, y, time, kTitleFont, kPageWhite, kRowAlignment);
    }
}

// One log line of the table in its order, each player's name with the stage time.
void LogStageTable(const NET_TABLE& table)
{
    // The first player follows a colon and the later ones a comma, as in "2 players: A time, B
    // time".
    std::string line = QvFormatString("Network stage results of %d players", table.nEntries);
    for (int i = 0; i < table.nEntries; ++i) {
        char time[16];
        FormatResultTime(time, sizeof time, table.aEntry[i].uTime);
        line += QvFormatString("%s %s %s", i == 0 ? ":" : ",", table.aEntry[i].pName, time);
    }
    QvLog(line.c_str());
}

void DrawStageTable(const NET_TABLE& table, bool withWins)
{
    DrawPageTitle(QvGetText(kTextStageResults));
    DrawRows(table, withWins);
    DrawPageTopRight(PageStageName());
    DrawPageFlag(2, 0);
}

}  // namespace

NET_TABLE gNetStageTable = {};
NET_TABLE gNetRallyTable = {};
NET_TABLE gNetFinishTable = {};
std::uint32_t guNetLocalRallyTotal = 0;

void BuildNetworkStageTable()
{
    // The first stage of a rally starts the total again, before its own time is added.
    if (CurrentStageIndex() == 0)
        guNetLocalRallyTotal = 0;
    guNetLocalRallyTotal += static_cast<std::uint32_t>(gnStoredStageTime[0]);
    Order(gNetStageTable, Value::StageTime, false);
    LogStageTable(gNetStageTable);
    // The stage's winner has one more stage win; every entry shows its player's count after it.
    ++PlayerOf(gNetStageTable.aEntry[0].nWho).uNetResult;
    // Order copied the win counts before the winner's went up, so they are read again here.
    for (int i = 0; i < gNetStageTable.nEntries; ++i)
        gNetStageTable.aEntry[i].uStageWins = PlayerOf(gNetStageTable.aEntry[i].nWho).uNetResult;
}

void BuildNetworkRallyTable()
{
    Order(gNetRallyTable, Value::RallyTotal, false);
}

void DrawRallyResultsTable()
{
    // Done before the display test, so the table is brought up to date even when nothing can be
    // drawn.
    Order(gNetFinishTable, Value::StageTime, true);
    if (d2d == nullptr)
        return;
    ComputeResultsLayout();
    Shade();
    DrawPageBars(0);
    DrawStageTable(gNetFinishTable, false);
}

void DrawNetworkStageResults()
{
    // Win counts are shown in a time trial, where single stages are contested.
    DrawStageTable(gNetStageTable, CurrentGameKind() == GAME_MODE_TIME_TRIAL);
}

void DrawNetworkRallyStandings()
{
    DrawPageTitle(QvGetText(kTextRallyStandings));
    DrawRows(gNetRallyTable, false);
    char stage[64];
    FormatGameText(stage, sizeof stage, kTextStageNumber, CurrentStageIndex() + 1);
    DrawPageTopRight(stage);
    DrawPageFlag(-1, 1);
}

void DrawNetworkFinalResults()
{
    DrawPageTitle("FINAL RESULTS");
    PrintPageText(kCentreX, kWinnerLineY, QvGetText(kTextWinner), kTitleFont, kPageWhite, kRowAlignment);
    // Before the first rally table is built there is no winner, so the heading stands alone.
    if (gNetRallyTable.nEntries == 0)
        return;
    // The table is sorted with the smallest total first, so entry 0 is the winner.
    const NET_TABLE_ENTRY& winner = gNetRallyTable.aEntry[0];
    char time[16];
    FormatResultTime(time, sizeof time, winner.uTime);
    PrintPageText(kNameX, kWinnerY, winner.pName, kResultFont, kPageWhite, kRowAlignment);
    PrintPageText(kTimeX, kWinnerY, time, kResultFont, kPageWhite, kRowAlignment);
}
