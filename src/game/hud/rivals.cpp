#include "game/hud/rivals.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/records.h"
#include "engine/sys/debug.h"
#include "engine/sys/rand.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/sstest.h"
#include "game/hud/catseyes.h"

#include <algorithm>

namespace {

constexpr int kFastHalf = 8;
constexpr int kPickedRivals = 6;
constexpr int kSlowRivalSteps = 8;
constexpr int kPaceWobble = 10;
constexpr std::uint8_t kSlowestPace = 255;
constexpr std::uint32_t kNetworkBestSplit = 1000000000;
constexpr std::uint8_t kIdentityMask = 0x0F;
constexpr std::uint8_t kLocalPlayerRow = 0x10;
constexpr std::int16_t kRivalWho = 2;

bool IsPlayerSlot(int slot, int players)
{
    for (int p = 0; p < players; ++p)
        if (gnPlayerDriverRow[p] == slot)
            return true;
    return false;
}

int Players()
{
    if (IsTwoPlayerAlternate() && !gboInRallySchool)
        return 2;
    return gnNumViewports == 2 ? 2 : 1;
}

// The slot pair of a car: the player takes the second slot unless it is taken already.
int FirstSlotOfCar(int carIndex)
{
    switch (carIndex) {
    case 1: return 10;
    case 2:
    case 5: return 8;
    case 6: return 2;
    case 7: return 12;
    case 9: return 6;
    case 10: return 4;
    case 11: return 14;
    default: return 0;
    }
}

// A 16.16 fraction from the game's random number, and the draws made of it.
std::uint32_t RandomFraction()
{
    return static_cast<std::uint32_t>(static_cast<double>(QvRand()) / QV_RAND_MAX * 65536.0);
}

std::uint32_t Draw(std::uint32_t n)
{
    return (RandomFraction() * n) >> 16;
}

// (K - 256)^2 for K drawn from 0 to 256: mostly small, sometimes up to 65536.
std::uint32_t Spread()
{
    const std::int32_t k = static_cast<std::int32_t>(Draw(257)) - 256;
    return static_cast<std::uint32_t>(k * k);
}

std::uint32_t NonZero(std::uint32_t divisor)
{
    return divisor != 0 ? divisor : 1;
}

int PaceFromCode(int code, int mid)
{
    if (code <= 1)
        return 0;
    if (code <= 5)
        return mid * (code - 1) / 5;
    if (code == 6)
        return mid;
    if (code <= 15)
        return mid + (255 - mid) * (code - 6) / 10;
    return kSlowestPace;
}

// At the lowest skill only the second half of the field starts: a car whose pair lies in the
// first half takes the pair eight slots on, so that the players are among the eight who start.
int FirstSlotOfPlayer(int player)
{
    const int first = FirstSlotOfCar(gpGame_Data->aPlayers[player].uCarType & 0x0F);
    return SkillLevel() == 0 && first < kFastHalf ? first + kFastHalf : first;
}

void TakePlayerSlots(int players)
{
    for (int p = 0; p < players; ++p) {
        const int first = FirstSlotOfPlayer(p);
        const int slot = gauRivalFinishTime[first + 1] == 0 ? first + 1 : first;
        gauRivalFinishTime[slot] = ~static_cast<std::uint32_t>(p);
        gnPlayerDriverRow[p] = slot;
        BYTE& identity = gpGame_Data->aEntrants[slot].uIndexFlags;
        identity = static_cast<BYTE>((identity & ~(kIdentityMask | kLocalPlayerRow)) | p | kLocalPlayerRow);
    }
}

// The driver row that carries a local player's mark from the stage before, or -1.
int MarkedRow(int player)
{
    for (int row = 0; row < kRivalSlots; ++row) {
        if ((gpGame_Data->aEntrants[row].uIndexFlags & (kIdentityMask | kLocalPlayerRow)) == (kLocalPlayerRow | player))
            return row;
    }
    return -1;
}

// A player's rally total and points stay the player's: a game saved while a player drove in
// another slot (at the lowest skill, before the players moved to the half of the field that
// starts) has them on the row marked as that player's, and they go with the player to the slot
// taken now. The driver whose place the player takes drives no more and keeps nothing; the row
// left keeps no points, and a row out of the championship stays out.
void CarryPlayerRecords(const int (&marked)[2], int players)
{
    CHAMPIONSHIP_ENTRANT* rows = gpGame_Data->aEntrants;
    CHAMPIONSHIP_ENTRANT carried[2] = {};
    auto moves = [&marked](int p) { return marked[p] >= 0 && marked[p] != gnPlayerDriverRow[p]; };
    for (int p = 0; p < players; ++p) {
        if (!moves(p))
            continue;
        carried[p] = rows[marked[p]];
        std::fill(std::begin(rows[marked[p]].auPoints), std::end(rows[marked[p]].auPoints), 0);
    }
    for (int p = 0; p < players; ++p) {
        if (!moves(p))
            continue;
        CHAMPIONSHIP_ENTRANT& row = rows[gnPlayerDriverRow[p]];
        row.uTotal = carried[p].uTotal;
        std::copy(std::begin(carried[p].auPoints), std::end(carried[p].auPoints), row.auPoints);
        if (row.nTieBreak >= 0)
            row.nTieBreak = std::max<signed char>(carried[p].nTieBreak, 0);
    }
}

// The slot, among those the test accepts, whose pace is strictly above every one before it.
template <typename Accept>
int HighestPaceSlot(int from, int to, Accept accept)
{
    int found = -1;
    int best = 0;
    for (int slot = from; slot < to; ++slot) {
        if (accept(slot) && gauRivalPace[slot] > best) {
            best = gauRivalPace[slot];
            found = slot;
        }
    }
    return found;
}

// The pace of the sixth-fastest rival that is not a local player's.
int SixthFastestPace()
{
    const int excluded = gnNumViewports == 2 ? 2 : 1;
    bool picked[kRivalSlots] = {};
    int pace = 0;
    for (int pick = 0; pick < kPickedRivals; ++pick) {
        int found = -1;
        for (int slot = 0; slot < kRivalSlots; ++slot) {
            if (picked[slot] || IsPlayerSlot(slot, excluded) || gauRivalPace[slot] == kSlowestPace)
                continue;
            if (found < 0 || gauRivalPace[slot] < gauRivalPace[found])
                found = slot;
        }
        if (found < 0)
            break;
        picked[found] = true;
        pace = gauRivalPace[found];
    }
    return pace;
}

void Rescale(int mid)
{
    const int highest = *std::max_element(gauRivalPace, gauRivalPace + kRivalSlots);
    const int lowest = *std::min_element(gauRivalPace, gauRivalPace + kRivalSlots);
    const int sixth = SixthFastestPace();
    if (highest <= lowest)
        return;
    for (std::uint8_t& pace : gauRivalPace) {
        const int p = pace;
        if (p == lowest)
            pace = 0;
        else if (p == highest)
            pace = kSlowestPace;
        else if (p == sixth)
            pace = static_cast<std::uint8_t>(mid);
        else if (p < sixth)
            pace = static_cast<std::uint8_t>((p - lowest) * mid / (sixth - lowest));
        else
            pace = static_cast<std::uint8_t>((p - sixth) * (255 - mid) / (highest - sixth) + mid);
    }
}

// At the lowest skill only the slow half starts, with the fast half's paces; the fastest of
// them keeps away from the player's win.
void KeepLowestSkillField(int mid)
{
    for (int i = 0; i < kFastHalf; ++i) {
        gauRivalPace[kFastHalf + i] = gauRivalPace[i];
        gauRivalPace[i] = kSlowestPace;
    }
    if (gnNumViewports == 2) {
        const int slot = HighestPaceSlot(kFastHalf, kRivalSlots, [](int s) { return !IsPlayerSlot(s, 2); });
        if (slot >= 0)
            gauRivalPace[slot] = static_cast<std::uint8_t>(mid);
        return;
    }
    const int slowest = HighestPaceSlot(kFastHalf, kRivalSlots, [](int s) { return !IsPlayerSlot(s, 1); });
    const int next =
        HighestPaceSlot(kFastHalf, kRivalSlots, [slowest](int s) { return s != slowest && !IsPlayerSlot(s, 1); });
    if (slowest >= 0)
        gauRivalPace[slowest] = kSlowestPace;
    if (next >= 0)
        gauRivalPace[next] = static_cast<std::uint8_t>(mid);
}

// The slow half spreads evenly from the fast half's slowest pace to the slowest, in its order.
void SpreadSlowHalf()
{
    const int fastest = *std::max_element(gauRivalPace, gauRivalPace + kFastHalf);
    int order[kFastHalf];
    for (int i = 0; i < kFastHalf; ++i)
        order[i] = kFastHalf + i;
    std::stable_sort(order, order + kFastHalf, [](int a, int b) { return gauRivalPace[a] < gauRivalPace[b]; });
    for (int k = 0; k < kFastHalf - 1; ++k) {
        const int wobble = static_cast<int>(Draw(kPaceWobble)) - kPaceWobble / 2;
        const int pace = fastest + (255 - fastest) * (k + 1) / kSlowRivalSteps + wobble;
        gauRivalPace[order[k]] = static_cast<std::uint8_t>(std::clamp(pace, fastest, 255));
    }
    gauRivalPace[order[kFastHalf - 1]] = kSlowestPace;
}

std::uint32_t SpreadTime(std::uint32_t range, int pace)
{
    return range - range * static_cast<std::uint32_t>(255 - pace) / 255;
}

void TimeSuperSpecialRivals()
{
    const std::uint32_t fastest = gSplitTargets.uFastest;
    const std::uint32_t range = gSplitTargets.uSlowest - fastest;
    for (int slot = 0; slot < kRivalSlots; ++slot) {
        if (gauRivalFinishTime[slot] != 0)
            continue;
        if (SkillLevel() == 0 && slot < kFastHalf) {
            gauRivalFinishTime[slot] = kRivalNoStart;
            continue;
        }
        const std::uint32_t noise = (Spread() * (fastest / 100)) >> 16;
        gauRivalFinishTime[slot] = fastest + SpreadTime(range, gauRivalPace[slot]) + noise;
    }
}

std::uint32_t SectionTarget(int row)
{
    return row == 0 ? gSplitTargets.auSplit[0] : gSplitTargets.auSplit[row] - gSplitTargets.auSplit[row - 1];
}

// Each rival's time at every split row: the section target, slowed by its pace and a random
// spread that is never negative, so no rival beats a target.
std::uint32_t TimeRival(int slot, int rows)
{
    const std::uint32_t fastest = NonZero(gSplitTargets.uFastest);
    std::uint32_t t = 0;
    for (int row = 0; row < rows; ++row) {
        SPLIT_ENTRY& entry = gaSplitRow[row].aEntry[slot];
        entry.uIdentity = static_cast<std::uint16_t>(slot);
        entry.nWho = kRivalWho;
        if (SkillLevel() == 0 && slot < kFastHalf) {
            t = kRivalNoStart;
        } else {
            const std::uint32_t d = SectionTarget(row);
            const std::uint32_t slow = gSplitTargets.uSlowest * d / fastest;
            const std::uint32_t q = gSplitTargets.uFastest / 100 * d / fastest;
            const std::uint32_t noise = (Spread() * q) >> 16;
            t = t + d + SpreadTime(slow - d, gauRivalPace[slot]) + noise;
        }
        entry.uTime = t;
    }
    return t;
}

void SortRows(int rows)
{
    for (int row = 0; row < rows; ++row) {
        SPLIT_ROW& split = gaSplitRow[row];
        std::stable_sort(split.aEntry, split.aEntry + split.nEntries,
                         [](const SPLIT_ENTRY& a, const SPLIT_ENTRY& b) { return a.uTime < b.uTime; });
    }
}

void BuildSplitTable(int rows)
{
    for (int row = 0; row < kSplitRows; ++row) {
        gaSplitRow[row].nEntries = row < rows ? kSplitRowEntries : 0;
        gauBestSplit[row] = 0;
    }
    std::uint32_t best = kRivalNoStart;
    for (int slot = 0; slot < kRivalSlots; ++slot) {
        const std::uint32_t finish = gauRivalFinishTime[slot];
        if (finish != 0) {
            const int player = static_cast<int>(~finish);
            const std::uint16_t car = static_cast<std::uint16_t>(gpGame_Data->aPlayers[player & 1].uCarType & 0x0F);
            for (int row = 0; row < rows; ++row)
                gaSplitRow[row].aEntry[slot] = {finish, static_cast<std::int16_t>(player), car};
            continue;
        }
        const std::uint32_t t = TimeRival(slot, rows);
        if (t < best) {
            best = t;
            for (int row = 0; row < rows; ++row)
                gauBestSplit[row] = gaSplitRow[row].aEntry[slot].uTime;
        }
        gauRivalFinishTime[slot] = t;
        QvLog(QvFormatString("Player %.2d: %d", slot, static_cast<int>(t)));
    }
    SortRows(rows);
}

// A stage with no target file spreads the fastest finish evenly over its split rows.
void SpreadDefaultTargets(int rows)
{
    for (int row = 0; row < kSplitRows; ++row)
        gSplitTargets.auSplit[row] =
            rows > 1 ? gSplitTargets.uFastest * static_cast<std::uint32_t>(std::min(row, rows - 1)) / (rows - 1) : 0;
}

void TakeRecordSplits()
{
    const int country = RallyOf(gpGame_Data->uRallyStage);
    const int stage = StageOf(gpGame_Data->uRallyStage);
    gauBestSplit[0] = 0;
    const STAGE_RECORD* record = GetStageRecord(country, stage);
    if (gboNetworkGame || record == nullptr)
        return;
    for (int row = 1; row < kSplitRows - 1; ++row)
        gauBestSplit[row] = record->auSplits[row - 1];
    gauBestSplit[kSplitRows - 1] = record->uTime;
}

}  // namespace

// The position board prints a rival's whole name just past its row, in the display's own font: the
// names are short enough to end, at every screen size, short of the gap time centred above the
// road.
const DRIVER_ROSTER gaDriverRoster[kRivalSlots] = {
    {"A. VOSS", "AV", 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"M. OTTO", "MO", 0, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"L. BRUN", "LB", 6, {3, 3, 3, 3, 3, 3, 3, 3, 3}},
    {"S. HAAS", "SH", 6, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
    {"R. TOTH", "RT", 10, {5, 5, 5, 5, 5, 5, 5, 5, 5}},
    {"K. ITOH", "KI", 10, {6, 6, 6, 6, 6, 6, 6, 6, 6}},
    {"J. DIAZ", "JD", 9, {7, 7, 7, 7, 7, 7, 7, 7, 7}},
    {"P. MORO", "PM", 9, {8, 8, 8, 8, 8, 8, 8, 8, 8}},
    {"E. LUND", "EL", 2, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
    {"D. AKER", "DA", 2, {10, 10, 10, 10, 10, 10, 10, 10, 10}},
    {"G. FABI", "GF", 1, {11, 11, 11, 11, 11, 11, 11, 11, 11}},
    {"T. KRAL", "TK", 1, {12, 12, 12, 12, 12, 12, 12, 12, 12}},
    {"N. ABEL", "NA", 7, {13, 13, 13, 13, 13, 13, 13, 13, 13}},
    {"V. SUND", "VS", 7, {14, 14, 14, 14, 14, 14, 14, 14, 14}},
    {"H. DORN", "HD", 11, {15, 15, 15, 15, 15, 15, 15, 15, 15}},
    {"O. RIIS", "OR", 11, {16, 16, 16, 16, 16, 16, 16, 16, 16}},
};
std::uint8_t gauRivalPace[kRivalSlots] = {};
std::uint32_t gauRivalFinishTime[kRivalSlots] = {};

int SkillLevel()
{
    return (gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
}

void Osd_ComputeLevels(std::uint32_t fastest, std::uint32_t middle, std::uint32_t slowest)
{
    const int mid = static_cast<int>((middle - fastest) * 255 / NonZero(slowest - fastest));
    const int country = std::min(RallyOf(gpGame_Data->uRallyStage), kPaceCountries - 1);
    int fastCode = 0;
    int slowCode = 0;
    for (int slot = 0; slot < kRivalSlots; ++slot) {
        const int code = gaDriverRoster[slot].auPaceCode[country];
        gauRivalPace[slot] = static_cast<std::uint8_t>(PaceFromCode(code, mid));
        if (code == 8)
            fastCode = gauRivalPace[slot];
        if (code == 9)
            slowCode = gauRivalPace[slot];
    }
    for (int slot = 0; slot < kRivalSlots; ++slot) {
        const std::int32_t spread = static_cast<std::int32_t>(Spread());
        if (slot < kFastHalf) {
            gauRivalPace[slot] = static_cast<std::uint8_t>(((gauRivalPace[slot] + spread * fastCode / 65536) % 256) / 2);
        } else {
            const int v = ((255 - gauRivalPace[slot] + spread * (255 - slowCode) / 65536) % 256) / 2;
            gauRivalPace[slot] = static_cast<std::uint8_t>(255 - v);
        }
    }
    Rescale(mid);
    if (SkillLevel() == 0)
        KeepLowestSkillField(mid);
    else
        SpreadSlowHalf();
}

void SetUpRivalField(int splitRows, bool targetsFound)
{
    const int rows = std::clamp(splitRows, 0, kSplitRows);
    for (SPLIT_ROW& row : gaSplitRow)
        row.nEntries = 0;
    const int marked[2] = {MarkedRow(0), MarkedRow(1)};
    for (int slot = 0; slot < kRivalSlots; ++slot) {
        gauRivalFinishTime[slot] = 0;
        BYTE& identity = gpGame_Data->aEntrants[slot].uIndexFlags;
        identity = static_cast<BYTE>((identity & ~(kIdentityMask | kLocalPlayerRow)) | slot);
    }
    const int players = Players();
    TakePlayerSlots(players);
    CarryPlayerRecords(marked, players);
    Osd_ComputeLevels(gSplitTargets.uFastest, gSplitTargets.uMiddle, gSplitTargets.uSlowest);
    if (!targetsFound)
        SpreadDefaultTargets(rows);
    if (IsSuperSpecialStage() && !gboInRallySchool) {
        TimeSuperSpecialRivals();
        return;
    }
    BuildSplitTable(rows);
    if (gboNetworkGame)
        std::fill(gauBestSplit, gauBestSplit + kSplitRows, kNetworkBestSplit);
    if ((gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL)
        TakeRecordSplits();
}
