/*
 * Turns the finish times of a stage into the tables the end of the stage shows, and answers
 * questions about places and points. ComputeStageResults collects the times in gStageResults, adds
 * them to the totals in gpGame_Data, and then builds the stage, rally and championship orders.
 * Each step reads what the one before it wrote: totals decide the rally order, a finished rally's
 * order writes points, and points decide the championship. Because times are added to running
 * totals, a second run for the same stage would count it twice. The place queries sort
 * gpGame_Data's rows afresh and do not read the finished tables.
 */
#include "game/hud/standings.h"

#include "common/gamedata.h"
#include "common/records.h"
#include "engine/sys/debug.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagefolders.h"
#include "game/hud/catseyes.h"
#include "game/hud/netresults.h"
#include "game/hud/rivals.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {

// Points for rally places one to six; lower places get 0. CountWins recognises a win by its
// points, so the first entry must equal kWinPoints and no other entry may.
constexpr std::array<BYTE, 6> kRallyPoints = {10, 6, 4, 3, 2, 1};
constexpr BYTE kWinPoints = 10;
constexpr int kLowestSkillDrivers = 8;
// A stage index counted from 0, so 2 is the third stage.
constexpr int kLowestSkillLastStage = 2;
constexpr int kReplayLeadTicks = 103;
constexpr int kRecordSplits = 7;

bool IsDriverSlot(int slot)
{
    return slot >= 0 && slot < kResultRows;
}

// The slot a local player drives in place of; a value outside the field counts as no slot.
int PlayerSlot(int player)
{
    const int slot = gnPlayerDriverRow[player];
    return IsDriverSlot(slot) ? slot : -1;
}

// The rallies up to and including the current country, as far as the points bytes go.
int RalliesCounted()
{
    // Country 0 counts one rally, country 3 counts four. The cap keeps the loops inside auPoints
    // when the country index lies past the championship.
    return std::min(CurrentCountry() + 1, kRalliesInChampionship);
}

int RowPoints(const CHAMPIONSHIP_ENTRANT& row)
{
    int points = 0;
    for (int rally = 0; rally < RalliesCounted(); ++rally)
        points += row.auPoints[rally];
    return points;
}

// Points weigh above wins, which never reach 100; a driver out of the championship without
// points has the key -1 and is not placed.
std::int64_t ChampionshipKey(const CHAMPIONSHIP_ENTRANT& row)
{
    // With 26 points and 2 wins the key is 2602. A tie-break of -1 with 6 points gives 599: still
    // placed, but behind a winless driver who has the same 6 points and the key 600.
    return static_cast<std::int64_t>(RowPoints(row)) * 100 + row.nTieBreak;
}

// Sixteen passes, each placing the best driver not yet placed whose key may be placed; on equal
// keys the lower slot wins. order[r] is the slot of pass r, -1 when nobody was left.
using Better = std::function<bool(std::int64_t, std::int64_t)>;
using Placeable = std::function<bool(std::int64_t)>;

std::array<int, kResultRows> Order(const std::array<std::int64_t, kResultRows>& keys, const Better& better,
                                   const Placeable& placeable)
{
    std::array<int, kResultRows> order{};
    std::array<bool, kResultRows> placed{};
    for (int pass = 0; pass < kResultRows; ++pass) {
        int best = -1;
        for (int slot = 0; slot < kResultRows; ++slot) {
            if (placed[slot] || !placeable(keys[slot]))
                continue;
            // The comparison has to be strict, as an equal key must not displace the lower slot
            // already found.
            if (best < 0 || better(keys[slot], keys[best]))
                best = slot;
        }
        // Once a pass finds nobody, the later ones find nobody either, so every -1 stands at the
        // end and callers may stop at the first.
        order[pass] = best;
        if (best >= 0)
            placed[best] = true;
    }
    return order;
}

// Widening the unsigned totals to 64 bits keeps kOutTime a large positive key, so drivers who are
// out sort behind those with real totals.
std::array<std::int64_t, kResultRows> TotalKeys()
{
    std::array<std::int64_t, kResultRows> keys{};
    for (int slot = 0; slot < kResultRows; ++slot)
        keys[slot] = gpGame_Data->aEntrants[slot].uTotal;
    return keys;
}

std::array<std::int64_t, kResultRows> ChampionshipKeys()
{
    std::array<std::int64_t, kResultRows> keys{};
    for (int slot = 0; slot < kResultRows; ++slot)
        keys[slot] = ChampionshipKey(gpGame_Data->aEntrants[slot]);
    return keys;
}

std::array<int, kResultRows> TotalOrder()
{
    // Nobody is refused here: all sixteen slots get a place, those who are out sharing one key and
    // following each other in slot order.
    return Order(TotalKeys(), std::less<>(), [](std::int64_t) { return true; });
}

std::array<int, kResultRows> ChampionshipOrder()
{
    return Order(ChampionshipKeys(), std::greater<>(), [](std::int64_t key) { return key > -1; });
}

// Gives the place counted from 1, or 0 for a slot that was not placed. The slot must be a valid
// one, since -1 would match the first empty pass.
int PlaceOf(const std::array<int, kResultRows>& order, int slot)
{
    for (int pass = 0; pass < kResultRows; ++pass) {
        if (order[pass] == slot)
            return pass + 1;
    }
    return 0;
}

// The row's byte for the driver of a pass, noting a local player's place on the way.
BYTE RowWho(int slot, int pass, int* player1Place, int* player2Place)
{
    // Player one's row gets 0x20 and player two's 0x21; other rows carry the plain slot. A player
    // without a slot has -1, which matches no row, so the place keeps the value it had before.
    if (slot == PlayerSlot(0)) {
        *player1Place = pass + 1;
        return kResultPlayerRow;
    }
    if (gnResultPlayers == 2 && slot == PlayerSlot(1)) {
        if (player2Place != nullptr)
            *player2Place = pass + 1;
        return kResultPlayerRow | 1;
    }
    return static_cast<BYTE>(slot);
}

// The rivals' times go in first and the local players' times then overwrite the slots they drive
// in, so the order of the two steps matters.
void TakeStageTimes()
{
    std::copy(std::begin(gauRivalFinishTime), std::end(gauRivalFinishTime), gStageResults.auStageTime);
    for (int player = 0; player < gnResultPlayers && player < 2; ++player) {
        if (const int slot = PlayerSlot(player); slot >= 0)
            gStageResults.auStageTime[slot] = static_cast<std::uint32_t>(gnStoredStageTime[player]);
    }
}

// With two players at once the opponent's time is already in the table. Against the computer it is
// worked out here from the replay, which must happen after TakeStageTimes or it would be
// overwritten. The slot stored may be -1, so users check it.
void ChooseOpponent()
{
    int slot = 0;
    if (IsTwoPlayerGame()) {
        slot = PlayerSlot(1);
    } else if (IsTwoPlayerAlternate()) {
        slot = guOpponentDriverRow[guCurrentPlayer & 1];
    } else {
        slot = guOpponentDriverRow[0];
        OverrideSuperSpecialTime(slot);
    }
    gStageResults.nOpponentSlot = slot;
}

void FillTimeTrialTable()
{
    TIME_TRIAL_TABLE& table = gStageResults.TimeTrial;
    // Clearing first leaves the name and record times at zero when the stage has no record.
    table = TIME_TRIAL_TABLE{};
    if (const STAGE_RECORD* record = GetStageRecord(CurrentCountry(), StageOf(gpGame_Data->uRallyStage))) {
        CopyBoundedName(table.szRecordName, sizeof table.szRecordName, record->szName);
        for (int split = 0; split < kRecordSplits; ++split)
            table.auRecord[split] = record->auSplits[split];
        table.auRecord[kRecordSplits] = record->uTime;
    }
    // Column 0 of the split table is skipped: splits 1 to 7 land at indices 0 to 6, and the stage
    // time follows at index 7.
    for (int player = 0; player < gnResultPlayers && player < 2; ++player) {
        for (int split = 0; split < kRecordSplits; ++split)
            table.auPlayer[player][split] = static_cast<std::uint32_t>(gSplitTimeTable[player][split + 1]);
        table.auPlayer[player][kRecordSplits] = static_cast<std::uint32_t>(gnStoredStageTime[player]);
    }
}

// A stage time that is no time (a driver out, or one who did not start) puts the driver out of
// the rally instead of being added to the total, and a driver out stays out.
void AddStageTimesToTotals()
{
    for (int slot = 0; slot < kResultRows; ++slot) {
        CHAMPIONSHIP_ENTRANT& row = gpGame_Data->aEntrants[slot];
        const std::uint32_t time = gStageResults.auStageTime[slot];
        // kOutTime is the smaller of the two special values, so >= catches both. Adding to a total
        // already at kOutTime would wrap round: 0xFFFFFFFE plus 5 gives 3, which would lead the
        // rally.
        if ((CurrentSkill() == 0 && slot < kLowestSkillDrivers) || time >= kOutTime || row.uTotal >= kOutTime)
            row.uTotal = kOutTime;
        else
            row.uTotal += time;
    }
}

void FillStageOrder()
{
    std::array<std::int64_t, kResultRows> keys{};
    for (int slot = 0; slot < kResultRows; ++slot)
        keys[slot] = gStageResults.auStageTime[slot];
    // Drivers who are out still get a row, behind the finishers, while those who did not start get
    // none. The table may therefore have fewer than sixteen rows.
    const auto order = Order(keys, std::less<>(), [](std::int64_t key) { return key < kNoStartTime; });
    gStageResults.nStageRows = 0;
    for (int pass = 0; pass < kResultRows && order[pass] >= 0; ++pass) {
        const int slot = order[pass];
        gStageResults.aStage[pass] = {gStageResults.auStageTime[slot],
                                      RowWho(slot, pass, &gStageResults.nStagePosition[0],
                                             &gStageResults.nStagePosition[1])};
        ++gStageResults.nStageRows;
    }
}

// Orders the field by total time and, once the rally is done, stores each driver's points in his
// championship row. The points are assigned, not added, and must be there before
// FillChampionshipOrder reads them.
void FillRallyOrder()
{
    const auto order = TotalOrder();
    const bool done = RallyIsDone();
    const int country = CurrentCountry();
    gStageResults.nRallyRows = 0;
    for (int pass = 0; pass < kResultRows && order[pass] >= 0; ++pass) {
        const int slot = order[pass];
        CHAMPIONSHIP_ENTRANT& row = gpGame_Data->aEntrants[slot];
        gStageResults.aRally[pass] = {row.uTotal, RowWho(slot, pass, &gStageResults.nRallyPosition[0],
                                                          &gStageResults.nRallyPosition[1])};
        ++gStageResults.nRallyRows;
        if (done && country < kRalliesInChampionship)
            row.auPoints[country] = pass < static_cast<int>(kRallyPoints.size()) ? kRallyPoints[pass] : 0;
    }
}

void CountWins()
{
    for (CHAMPIONSHIP_ENTRANT& row : gpGame_Data->aEntrants) {
        // A negative value marks a driver out of the championship and has to survive the recount.
        if (row.nTieBreak < 0)
            continue;
        int wins = 0;
        for (int rally = 0; rally < RalliesCounted(); ++rally)
            wins += row.auPoints[rally] == kWinPoints ? 1 : 0;
        row.nTieBreak = static_cast<signed char>(wins);
    }
}

void FillChampionshipOrder()
{
    // The sort keys include the wins, so these must be recounted from the points before the order
    // is taken.
    CountWins();
    const auto order = ChampionshipOrder();
    gStageResults.nChampionshipRows = 0;
    for (int pass = 0; pass < kResultRows && order[pass] >= 0; ++pass) {
        const int slot = order[pass];
        const CHAMPIONSHIP_ENTRANT& row = gpGame_Data->aEntrants[slot];
        ChampionshipResultRow& out = gStageResults.aChampionship[pass];
        out = ChampionshipResultRow{};
        std::copy_n(row.auPoints, RalliesCounted(), out.auPoints);
        const BYTE who = RowWho(slot, pass, &gStageResults.nChampionshipPosition, nullptr);
        const bool player = (who & kResultPlayerRow) != 0;
        // The product's low bit is the player flag and the points sit above it: a player with 26
        // points gives 53. Eight rallies at 10 points make 80, which fits the seven bits.
        out.uPlayerPoints = static_cast<BYTE>((player ? 1 : 0) | (RowPoints(row) % 128) << 1);
        // The player flag already sits in uPlayerPoints, so only the bare player number or slot is
        // kept here.
        out.uWho = static_cast<BYTE>(player ? who & 1 : slot);
        ++gStageResults.nChampionshipRows;
    }
}

}  // namespace

STAGE_RESULTS gStageResults = {};
int gnResultPlayers = 1;
BOOL gboNetResultsReady = FALSE;

bool RallyIsDone()
{
    // The super-special rally drives the seventh stage of four countries in turn; every one of
    // them is past the stage count, and the rally ends only with the last country's.
    if (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT)
        return RallyOf(gpGame_Data->uRallyStage) == SuperSpecialUnlockTable[kSuperSpecialCountries - 1];
    const int stage = StageOf(gpGame_Data->uRallyStage);
    if (CurrentSkill() == 0)
        return stage >= kLowestSkillLastStage;
    // The low four bits hold the stage count, and stages count from 0: with a count of 6 the rally
    // is done at stage 5.
    return stage >= (gpGame_Data->StageSet.uStageCount & 0x0F) - 1;
}

void ComputeStageResults()
{
    // RowWho writes a place only when it meets the player's row, so without this reset an unplaced
    // player would keep the place from the stage before.
    gStageResults.nStagePosition[0] = gStageResults.nStagePosition[1] = 0;
    gStageResults.nRallyPosition[0] = gStageResults.nRallyPosition[1] = 0;
    gStageResults.nChampionshipPosition = 0;
    TakeStageTimes();
    const bool superSpecial = IsSuperSpecialStage() != 0;
    if (superSpecial)
        ChooseOpponent();
    // When two players take turns, the tables wait for the second turn; filling them after both
    // would add the stage to the totals twice.
    const bool firstTurn = IsTwoPlayerAlternate() && guCurrentPlayer == 0;
    if (!firstTurn) {
        if (CurrentGameKind() == GAME_MODE_TIME_TRIAL) {
            FillTimeTrialTable();
        } else {
            // Marking both cars out must come before the times are added, because that step
            // carries kOutTime into the rally totals.
            if (gboSuperSpecialOpponentHit) {
                // Taking turns, the touch is the turn just driven.
                const int touching = IsTwoPlayerAlternate() ? guCurrentPlayer & 1 : 0;
                if (const int slot = PlayerSlot(touching); slot >= 0)
                    gStageResults.auStageTime[slot] = kOutTime;
                if (IsDriverSlot(gStageResults.nOpponentSlot))
                    gStageResults.auStageTime[gStageResults.nOpponentSlot] = kOutTime;
            }
            AddStageTimesToTotals();
            FillStageOrder();
            FillRallyOrder();
            FillChampionshipOrder();
        }
    }
    if (gboNetworkGame) {
        BuildNetworkStageTable();
        if (CurrentGameKind() == GAME_MODE_SINGLE_RALLY)
            BuildNetworkRallyTable();
        // Set last, when the network tables are built.
        gboNetResultsReady = TRUE;
    }
}

void OverrideSuperSpecialTime(int slot)
{
    QvLog("OverrideSuperSpecialTime:");
    if (!IsDriverSlot(slot))
        return;
    std::uint32_t time = 0;
    if (gpreplSuperCPU == nullptr) {
        QvLog("  The opponent has no replay: its time is 0");
    } else {
        // The frame count is capped at 32767 before the cast, so a long replay cannot turn
        // negative.
        const auto length = static_cast<std::int16_t>(std::min(ReplayCountFrames(gpreplSuperCPU), 0x7FFF));
        const int ticks = std::max(0, length - kReplayLeadTicks + SuperCPUStartFrame());
        // Converts ticks to hundredths of a second: 1200 ticks at 30 a second would give 4000, or
        // 40 seconds.
        time = static_cast<std::uint32_t>(ticks) * 100 / static_cast<std::uint32_t>(TicksPerSecond());
    }
    gStageResults.auStageTime[slot] = time;
    QvLog(QvFormatString("  Set time[%d] to %d", slot, static_cast<int>(time)));
}

// Sorts by the points now in gpGame_Data and the wins last counted. The result is 0 for a row
// outside the field or a driver who is not placed.
int ChampionshipPosition(int driverRow)
{
    return IsDriverSlot(driverRow) ? PlaceOf(ChampionshipOrder(), driverRow) : 0;
}

// Places count from 1; one beyond the last placed driver gives -1.
int DriverAtChampionshipPosition(int place)
{
    const auto order = ChampionshipOrder();
    for (int slot = 0; slot < kResultRows; ++slot) {
        if (PlaceOf(order, slot) == place)
            return slot;
    }
    return -1;
}

// Every valid row has a place from 1 to 16, as drivers who are out are ranked too; 0 means a row
// outside the field.
int DriverPositionByTotal(int driverRow)
{
    return IsDriverSlot(driverRow) ? PlaceOf(TotalOrder(), driverRow) : 0;
}

int DriverAtTotalPosition(int place)
{
    const auto order = TotalOrder();
    for (int slot = 0; slot < kResultRows; ++slot) {
        if (PlaceOf(order, slot) == place)
            return slot;
    }
    return -1;
}

int DriverChampionshipPoints(int driverRow)
{
    return IsDriverSlot(driverRow) ? RowPoints(gpGame_Data->aEntrants[driverRow]) : 0;
}
