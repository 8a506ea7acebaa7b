/*
 * Runs the pages shown when a stage ends as a state machine, one page kind at a time.
 * UpdateEndStage sets the machine up on its first tick, reads the keys into gEndStage and calls
 * the handler for gnEndStagePageState, whose return value becomes the next page. The Offer
 * functions store records and choose code pages, and the Leave functions pick what follows and
 * write championship progress. Continue, restart and quit shut the machine down and differ in the
 * flags they leave: gboAdvanceToNextStage, gboRestartRequested and gboFinaleDue.
 */
#include "game/hud/endstage.h"

#include "common/gamedata.h"
#include "common/records.h"
#include "engine/sys/debug.h"
#include "engine/sys/input.h"
#include "engine/sys/menu.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/questionbox.h"
#include "engine/sys/rand.h"
#include "game/car/carrecords.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/netplay.h"
#include "game/flow/pause.h"
#include "game/flow/race.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagefolders.h"
#include "game/hud/catseyes.h"
#include "game/hud/endpages.h"
#include "game/hud/gamesave.h"
#include "game/hud/netendmenu.h"
#include "game/hud/standings.h"
#include "host/win32/keyboard.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

constexpr const char* kSource = "Game/C_Files/EndStage";

// Read by the display of every stage state, outside the tick.
std::atomic<BOOL> gboEndStageActive{FALSE};

using Handler = std::int32_t (*)();

// Ticks for which UpdateEndStage does nothing but count down after a page change, so keys are not
// read and the new page's handler first runs on the sixth tick.
constexpr BYTE kPageChangeWait = 5;
constexpr int kTableRowsOnPage = 8;
constexpr int kLowestSkillRows = 8;
constexpr int kRows = 16;
// The last rally position that still goes on to the championship standings; a lower place goes to
// the out page.
constexpr int kRallyOutPlace = 6;
constexpr int kPodiumPlaces = 3;
constexpr int kBonusCarCameraKind = 9;
constexpr int kBonusCarSlot = 2;
constexpr int kSpecialCountries = 4;
constexpr BYTE kSpecialStageProgressDone = 5;
// Bits 1 to 3 of auBonus[0] hold the special-stage progress; the other bits of that byte belong to
// something else and must be kept.
constexpr BYTE kSpecialProgressMask = 0x0E;

// The entrant code selects one competition by its range: stage, rally or championship. The ranges
// do not overlap, and 0 lies in none of them, so it brings up no entry-code page.
constexpr int kStageEntryFirst = 1;
constexpr int kStageEntryLast = 3000;
constexpr int kRallyEntryFirst = 3001;
constexpr int kRallyEntryLast = 6000;
constexpr int kChampionshipEntryFirst = 6001;
constexpr int kChampionshipEntryLast = 9999;

constexpr int kTextQuitQuestion = 13;
constexpr int kTextRestartRally = 225;
constexpr int kTextRestartStage = 227;

// Indexed by country, one byte each: bit n says whether the save prompt follows stage index n.
// SavePromptDue reads it only above the lowest skill.
constexpr std::array<BYTE, 8> kSavePromptStages = {0x2A, 0x72, 0x2A, 0x6A, 0x2A, 0x72, 0x2A, 0x2A};

constexpr int kQuestionFlags = 0x12;
constexpr std::int32_t kQuestionY = 0x6666;

QV_QUESTION_BOX gQuitBox = {};
QV_QUESTION_BOX gRestartBox = {};

bool TimeTrial()
{
    return CurrentGameKind() == GAME_MODE_TIME_TRIAL;
}

bool Return()
{
    return gEndStage.boReturnPressed != FALSE;
}

bool RecordsAllowedNow()
{
    return RecordsAllowed(reinterpret_cast<const BYTE*>(&gpGame_Data->uEntrantCode)) != 0;
}

int EntrantNumber()
{
    return gpGame_Data->uEntrantCode;
}

bool AnyTwoPlayerMode()
{
    return IsTwoPlayerGame() || IsTwoPlayerAlternate();
}

bool NetHost()
{
    return gboNetHost != FALSE;
}

std::int32_t NetMenuKind()
{
    return NetHost() ? ENDPAGE_NET_MENU_HOST : ENDPAGE_NET_MENU_GUEST;
}

// The player's row in the entrant and result arrays. A row outside 0 to 15 becomes 0, so the
// result can be used as an index without another check.
int PlayerSlot(int player)
{
    const int slot = gnPlayerDriverRow[player & 1];
    return slot >= 0 && slot < kRows ? slot : 0;
}

const PLAYER_INFO& Player(int player)
{
    return gpGame_Data->aPlayers[player & 1];
}

int Car(int player)
{
    return Player(player).uCarType & PLAYER_CAR_TYPE_MASK;
}

int Gearbox(int player)
{
    return (Player(player).uCarType & PLAYER_GEARBOX_BIT) != 0 ? 1 : 0;
}

// Replaces the whole menu. The list may hold at most three actions, the size of auAction. Two
// actions with item 1 selected pack to 2 | 1 << 4, or 0x12.
void SetMenu(std::initializer_list<BYTE> actions, int selected)
{
    END_STAGE_MENU& menu = gEndStage.Menu;
    menu = END_STAGE_MENU{};
    int count = 0;
    for (BYTE action : actions)
        menu.auAction[count++] = action;
    menu.uPacked = static_cast<BYTE>(count | selected << 4);
}

// Keeps the item count in the low four bits and replaces only the selection above it.
void SelectMenuItem(int item)
{
    END_STAGE_MENU& menu = gEndStage.Menu;
    menu.uPacked = static_cast<BYTE>((menu.uPacked & 0x0F) | item << 4);
}

// Both questions start on no.
void SetUpQuestion(QV_QUESTION_BOX* box, int question)
{
    SetUpResultQuestion(box, question, kQuestionY, kQuestionFlags, 0);
    QvInitQuestionBox(box);
}

DWORD Player1NewButtons()
{
    const QV_CONTROLLER* controller = QvGetController(gpGame_Data->aPlayers[0].Controls.uControllerNumber);
    return controller != nullptr ? controller->uNewButtons : 0;
}

// The keys held now: the controller's held buttons and the menu keys of the keyboard.
DWORD ReadHeldMenuKeys(DWORD padFlags)
{
    constexpr std::array<std::pair<int, DWORD>, 6> kKeys = {{
        {VK_ESCAPE, QV_MENU_BACK}, {VK_UP, QV_MENU_UP}, {VK_DOWN, QV_MENU_DOWN},
        {VK_LEFT, QV_MENU_LEFT}, {VK_RIGHT, QV_MENU_RIGHT}, {VK_RETURN, QV_MENU_SELECT},
    }};
    DWORD flags = padFlags;
    for (const auto& [key, flag] : kKeys) {
        // GetAsyncKeyState reports a key that is down in the top bit and an earlier press in the
        // lowest bit. The shift drops the low byte, so only a key down now counts.
        if ((GetAsyncKeyState(key) >> 8) != 0)
            flags |= flag;
    }
    return flags;
}

void ClearEndStageKeys()
{
    gEndStage.boReturnPressed = gEndStage.boLeftPressed = gEndStage.boRightPressed = FALSE;
    gEndStage.boUpPressed = gEndStage.boDownPressed = FALSE;
    gEndStage.boUpHeld = gEndStage.boDownHeld = FALSE;
    gEndStage.boUpScrolls = gEndStage.boDownScrolls = FALSE;
}

const QV_CONTROLLER* FirstPlayersController()
{
    return QvGetController(gpGame_Data->aPlayers[0].Controls.uControllerNumber);
}

// The menu keys held now: the first player's buttons and the keyboard's.
DWORD HeldEndStageKeys()
{
    const QV_CONTROLLER* controller = FirstPlayersController();
    return ReadHeldMenuKeys(controller != nullptr ? controller->uButtons : 0);
}

// Select, left and right come as new presses from ReadMenuKeys, while up and down are also needed
// as holds, so their presses are worked out here by comparing with the last reading. The pressed
// flags must be set before the held flags are overwritten, or no press would ever be seen.
void ReadEndStageKeys()
{
    const QV_CONTROLLER* controller = FirstPlayersController();
    const DWORD pressed = ReadMenuKeys(controller != nullptr ? controller->uNewButtons : 0);
    gEndStage.boReturnPressed = (pressed & QV_MENU_SELECT) != 0;
    gEndStage.boLeftPressed = (pressed & QV_MENU_LEFT) != 0;
    gEndStage.boRightPressed = (pressed & QV_MENU_RIGHT) != 0;
    const DWORD held = HeldEndStageKeys();
    const BOOL upHeld = (held & QV_MENU_UP) != 0;
    const BOOL downHeld = (held & QV_MENU_DOWN) != 0;
    gEndStage.boUpPressed = upHeld && !gEndStage.boUpHeld;
    gEndStage.boDownPressed = downHeld && !gEndStage.boDownHeld;
    gEndStage.boUpHeld = upHeld;
    gEndStage.boDownHeld = downHeld;
    // Stays set from a press until the key is released. A key already down at InitEndStage has its
    // held flag set there, gives no press, and so cannot scroll until it is let go and pressed
    // again.
    gEndStage.boUpScrolls = upHeld && (gEndStage.boUpScrolls || gEndStage.boUpPressed);
    gEndStage.boDownScrolls = downHeld && (gEndStage.boDownScrolls || gEndStage.boDownPressed);
}

int RowHeight()
{
    return ScreenHeightForResults() * 37 / 480;
}

// The rally index's last stage: 6 with a super-special stage, else 5.
int LastStageOfCountry()
{
    return HasSuperSpecialStage(CurrentCountry()) ? 6 : 5;
}

// Called by InitEndStage after each turn of alternate play. The first turn only saves its time;
// the second also puts both times in player order for the ranking and exchanges the two rows of
// split times.
void StoreTurnTimes()
{
    gnResultPlayers = 2;
    // A turn that touched the recorded opponent is out of the stage, as a lone player is: its clock
    // stopped at the touch, and the hand-over's set-up clears the touch before the turns are ranked.
    gEndStage.anTurnTime[guCurrentPlayer & 1] =
        gboSuperSpecialOpponentHit ? static_cast<std::int32_t>(kOutTime) : gnStoredStageTime[0];
    if (guCurrentPlayer != 1)
        return;
    gnStoredStageTime[0] = gEndStage.anTurnTime[0];
    gnStoredStageTime[1] = gEndStage.anTurnTime[1];
    for (int split = 0; split < kSplitTimeEntries; ++split)
        std::swap(gSplitTimeTable[0][split], gSplitTimeTable[1][split]);
}

// The order of the tests matters: alternate play comes first, so a super-special stage driven in
// turns opens on the turn result and not on the head-to-head page.
std::int32_t FirstPage()
{
    if (IsTwoPlayerAlternate())
        return ENDPAGE_TURN_RESULT;
    if (gboNetworkGame)
        return ENDPAGE_NET_STAGE_RESULTS;
    if (IsSuperSpecialStage() && !TimeTrial())
        return ENDPAGE_HEAD_TO_HEAD;
    return ENDPAGE_STAGE_RESULTS;
}

// The bonus car of a special country, won by winning its super-special stage: the first of the
// four whose bit is still clear.
bool UnlockSpecialCountryCar()
{
    for (int entry = 0; entry < kSpecialCountries; ++entry) {
        const BYTE bit = static_cast<BYTE>(1 << entry);
        // Only an entry for the current country with a clear bit is taken, so winning the same
        // stage again finds nothing and the function returns false.
        if (SuperSpecialUnlockTable[entry] != CurrentCountry() || (gpGame_Data->auBonus[1] & bit))
            continue;
        gpGame_Data->auBonus[1] |= bit;
        gpGame_Data->Options.uLanguageSkill |= OPTIONS_RECORD_CHANGED;
        ++gpGame_Data->Options.uBonusCarsEarned;
        return true;
    }
    return false;
}

// Puts the won car on display behind the page: slot 2 is bound to its own dynamics and drawn in
// every viewport, slot 0's car is parked, and the first camera changes to the bonus car's kind.
void ShowBonusCar()
{
    BindCarActors(kBonusCarSlot, &gaCarDynamics[kBonusCarSlot]);
    ParkCarSlot(0);
    SetCarSlotDrawMask(kBonusCarSlot, kCarSlotInEveryViewport);
    SetCameraMode(0, kBonusCarCameraKind, 0, 0);
}

std::int32_t LeaveStageResults()
{
    // Places the table for the rally standings, which are the next table to be shown, so that the
    // player's row is in view when that page opens.
    ScrollResultsToRow(gStageResults.nRallyPosition[0]);
    if (TimeTrial())
        return ENDPAGE_MENU;
    // The unlock must stay last in this condition, because it changes the saved bonus bits as it
    // answers. Moved forward, it would award the car without a win.
    if (CurrentGameKind() == GAME_MODE_CHAMPIONSHIP && IsSuperSpecialStage() && gStageResults.nStagePosition[0] == 1 &&
        UnlockSpecialCountryCar()) {
        ShowBonusCar();
        return ENDPAGE_CAR_UNLOCKED;
    }
    return ENDPAGE_RALLY_STANDINGS;
}

// Chooses what follows the rally standings. In mid-rally that is the save prompt or the menu;
// after a finished rally only a championship goes further, to its standings or, below sixth place,
// to the out page.
std::int32_t LeaveRallyStandings()
{
    ScrollResultsToRow(gStageResults.nChampionshipPosition);
    if (!RallyIsDone())
        return SavePromptDue() ? ENDPAGE_SAVE_PROMPT : ENDPAGE_MENU;
    if (CurrentGameKind() != GAME_MODE_CHAMPIONSHIP)
        return ENDPAGE_MENU;
    if (gStageResults.nRallyPosition[0] > kRallyOutPlace) {
        // Without this the game flow would find the TRUE set by InitEndStage and move on, although
        // the player is out of the championship. The menu then offers no quit and starts on
        // continue.
        gboAdvanceToNextStage = FALSE;
        SetMenu({ENDMENU_RESTART, ENDMENU_CONTINUE}, 1);
        return ENDPAGE_OUT;
    }
    return ENDPAGE_CHAMPIONSHIP_STANDINGS;
}

// Flags the options as changed and raises the result counter by the given amount. The counter is
// one byte and wraps past 255.
void MarkProgress(int counterRise)
{
    gpGame_Data->Options.uLanguageSkill |= OPTIONS_RECORD_CHANGED;
    gpGame_Data->Options.uResultCounter = static_cast<BYTE>(gpGame_Data->Options.uResultCounter + counterRise);
}

int SpecialStageProgress()
{
    return (gpGame_Data->auBonus[0] & kSpecialProgressMask) >> 1;
}

void SetSpecialStageProgress(int progress)
{
    gpGame_Data->auBonus[0] =
        static_cast<BYTE>((gpGame_Data->auBonus[0] & ~kSpecialProgressMask) | ((progress << 1) & kSpecialProgressMask));
}

// Opening the next countries at the lowest skill.
void OpenCountriesAtLowestSkill()
{
    // The low four bits of uProgress count the countries open at the lowest skill. Finishing
    // country 2 with 3 open raises the count to 4; with 4 already open, 3 is less than 4 and
    // nothing changes, so repeating an earlier rally earns nothing.
    const int country = CurrentCountry();
    const int opened = gpGame_Data->uProgress & 0x0F;
    if (country + 1 < opened)
        return;
    gpGame_Data->uProgress = static_cast<BYTE>((gpGame_Data->uProgress & 0xF0) | ((country + 2) & 0x0F));
    MarkProgress(country + 1 > 3 ? 3 : 2);
}

void OpenCountriesAtEverySkill()
{
    // The high four bits of uProgress count the countries open above the lowest skill. For country
    // 3 with 4 open there and 6 at the lowest skill, count is 5 and lowest stays 6, giving 0x56.
    const int country = CurrentCountry();
    const int opened = gpGame_Data->uProgress >> 4;
    if (country + 1 >= opened) {
        const int count = (country + 2) & 0x0F;
        // The lowest skill's championships may have opened more countries than this one has.
        const int lowest = std::max(gpGame_Data->uProgress & 0x0F, count);
        gpGame_Data->uProgress = static_cast<BYTE>(lowest | count << 4);
        MarkProgress(country + 1 > 3 ? 6 : 5);
    }
    // Progress rises by one for every two countries: countries 0 and 1 give 1, 2 and 3 give 2, and
    // country 6 gives 4. It is only ever raised here; the last value, 5, is set when the
    // championship ends.
    if ((country + 2) / 2 > SpecialStageProgress()) {
        SetSpecialStageProgress((country + 2) / 2);
        MarkProgress(1);
    }
    // Above the lowest skill each rally that is not the championship's last has its own finale,
    // given for a place in the first three.
    gboFinaleDue = gStageResults.nRallyPosition[0] <= kPodiumPlaces ? TRUE : FALSE;
}

// Decides how a finished rally ends. The last rally, country 7 or country 5 at the lowest skill,
// opens no more countries; an earlier one does, and then goes to the save prompt, the finale's
// menu or the rally-over page.
std::int32_t LeaveChampionshipStandings()
{
    ScrollResultsToRow(gStageResults.nStagePosition[0]);
    SetMenu({ENDMENU_CONTINUE}, 0);
    const int country = CurrentCountry();
    const int skill = CurrentSkill();
    if (skill > 0 && country >= 7) {
        SetSpecialStageProgress(kSpecialStageProgressDone);
        // A place in the first three of either the rally or the championship is enough for the
        // finale; only missing both leads to the championship-over page.
        if (gStageResults.nRallyPosition[0] > kPodiumPlaces && gStageResults.nChampionshipPosition > kPodiumPlaces)
            return ENDPAGE_CHAMPIONSHIP_OVER;
        gboFinaleDue = TRUE;
        return ENDPAGE_MENU;
    }
    if (skill == 0 && country >= 5)
        return ENDPAGE_CHAMPIONSHIP_OVER;
    if (skill == 0)
        OpenCountriesAtLowestSkill();
    else
        OpenCountriesAtEverySkill();
    if (SavePromptDue())
        return ENDPAGE_SAVE_PROMPT;
    return gboFinaleDue ? ENDPAGE_MENU : ENDPAGE_RALLY_OVER;
}

// Runs once, when the stage results are left. It adds to the record table, so a later page must
// not lead back to the stage results, or the same time would be entered twice.
std::int32_t OfferStageRecords()
{
    if (!RecordsAllowedNow())
        return LeaveStageResults();
    for (int player = 0; player < gnResultPlayers; ++player) {
        DWORD splits[kSplitTimes];
        // Entry 0 of the player's split row is passed over, and only the low 16 bits of each split
        // go into the record.
        for (int split = 0; split < kSplitTimes; ++split)
            splits[split] = static_cast<DWORD>(gSplitTimeTable[player][split + 1]) & 0xFFFF;
        const std::uint32_t time = gStageResults.auStageTime[PlayerSlot(player)];
        if (AddStageRecord(CurrentCountry(), CurrentStageIndex(), Player(player).szName, Car(player), splits, time, Gearbox(player),
                           nRandom)) {
            // Both players share this one code buffer. If both set a record, the count is 2 but
            // the code and uStageRecordPlayer are those of player 1, who is handled last.
            GenerateHiScoreString(HISCORE_STAGE, player, static_cast<std::int32_t>(time),
                                  gEndStage.aszCode[CODE_STAGE_RECORD], 0);
            gEndStage.uStageRecordPlayer = static_cast<BYTE>(player);
            ++gEndStage.uStageRecords;
        }
    }
    const int entrant = EntrantNumber();
    // An entry code is made only for a lone player, and is shown whether or not a record was set.
    // Its page comes before the record page, and StageEntryCodePage then makes the same choice as
    // the last line here.
    if (!AnyTwoPlayerMode() && entrant >= kStageEntryFirst && entrant <= kStageEntryLast) {
        GenerateHiScoreString(HISCORE_STAGE, 0, static_cast<std::int32_t>(gStageResults.auStageTime[PlayerSlot(0)]),
                              gEndStage.aszCode[CODE_STAGE_ENTRY], entrant);
        return ENDPAGE_STAGE_ENTRY_CODE;
    }
    return gEndStage.uStageRecords > 0 ? ENDPAGE_STAGE_RECORD : LeaveStageResults();
}

// Called on every tick of the rally standings: it scrolls the table until select is pressed, and
// only then looks at records. Those are kept only after the country's last stage, and never for
// the single-rally special event.
std::int32_t OfferRallyRecords()
{
    ScrollResultsTable(gEndStage.uRowsShown - kTableRowsOnPage);
    if (!Return())
        return ENDPAGE_RALLY_STANDINGS;
    if (CurrentGameKind() == GAME_MODE_SINGLE_RALLY && (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT))
        return LeaveRallyStandings();
    if (CurrentStageIndex() != LastStageOfCountry() || !RecordsAllowedNow())
        return LeaveRallyStandings();
    std::uint32_t totals[2] = {};
    for (int player = 0; player < gnResultPlayers; ++player) {
        totals[player] = gpGame_Data->aEntrants[PlayerSlot(player)].uTotal;
        const int row = AddRallyRecord(CurrentCountry(), Player(player).szName, Car(player), totals[player], Gearbox(player),
                                       nRandom);
        gEndStage.anRallyRecordRow[player] = row;
        // The list holds just the players who made the table, in the order they were added; a row
        // of -1 means no record.
        if (row >= 0)
            gEndStage.auRallyRecordPlayers[gEndStage.uRallyRecordCount++] = static_cast<BYTE>(player);
    }
    // Puts the player with the higher row first. Equal rows, such as 2 and 2, also put player 1
    // first, since that record was added after player 0's.
    if (gEndStage.uRallyRecordCount == 2 && gEndStage.anRallyRecordRow[1] <= gEndStage.anRallyRecordRow[0])
        std::swap(gEndStage.auRallyRecordPlayers[0], gEndStage.auRallyRecordPlayers[1]);
    // Only the player at the head of the list gets a rally record code, so the order must be
    // settled before this.
    if (gEndStage.uRallyRecordCount > 0) {
        const int first = gEndStage.auRallyRecordPlayers[0];
        GenerateHiScoreString(HISCORE_RALLY, first, static_cast<std::int32_t>(totals[first]),
                              gEndStage.aszCode[CODE_RALLY_RECORD], 0);
    }
    const int entrant = EntrantNumber();
    if (!AnyTwoPlayerMode() && entrant >= kRallyEntryFirst && entrant <= kRallyEntryLast) {
        GenerateHiScoreString(HISCORE_RALLY, 0, static_cast<std::int32_t>(totals[0]),
                              gEndStage.aszCode[CODE_RALLY_ENTRY], entrant);
        return ENDPAGE_RALLY_ENTRY_CODE;
    }
    return gEndStage.uRallyRecordCount > 0 ? ENDPAGE_RALLY_RECORD : LeaveRallyStandings();
}

// Scrolls the championship standings until select is pressed. Records are offered only once the
// last rally is done; otherwise it goes straight on to LeaveChampionshipStandings.
std::int32_t OfferChampionshipRecords()
{
    ScrollResultsTable(gEndStage.uRowsShown - kTableRowsOnPage);
    if (!Return())
        return ENDPAGE_CHAMPIONSHIP_STANDINGS;
    const int slot = PlayerSlot(0);
    const int wins = gpGame_Data->aEntrants[slot].nTieBreak;
    const int lastRally = CurrentSkill() == 0 ? 5 : 7;
    int points = 0;
    // The last rally is included, so the points of six rallies are added at the lowest skill and
    // of eight at the others.
    for (int rally = 0; rally <= lastRally; ++rally)
        points += gpGame_Data->aEntrants[slot].auPoints[rally];
    if (CurrentCountry() < lastRally || !RallyIsDone() || !RecordsAllowedNow())
        return LeaveChampionshipStandings();
    gEndStage.nChampionshipRecordRow =
        AddChampionshipRecord(Player(0).szName, Car(0), wins, points, CurrentSkill(), Gearbox(0), nRandom);
    gEndStage.boChampionshipRecord = gEndStage.nChampionshipRecordRow >= 0 ? 1 : 0;
    if (gEndStage.boChampionshipRecord)
        GenerateHiScoreString(HISCORE_CHAMPIONSHIP, 0, points, gEndStage.aszCode[CODE_CHAMPIONSHIP_RECORD], 0);
    const int entrant = EntrantNumber();
    if (entrant >= kChampionshipEntryFirst && entrant <= kChampionshipEntryLast) {
        GenerateHiScoreString(HISCORE_CHAMPIONSHIP, 0, points, gEndStage.aszCode[CODE_CHAMPIONSHIP_ENTRY], entrant);
        return ENDPAGE_CHAMPIONSHIP_ENTRY_CODE;
    }
    return gEndStage.boChampionshipRecord ? ENDPAGE_CHAMPIONSHIP_RECORD : LeaveChampionshipStandings();
}

// A time trial's table does not scroll. Elsewhere the limit is the rows shown less the eight on a
// page: 0 at the lowest skill, so nothing moves, and 8 with all sixteen rows.
std::int32_t StageResultsPage()
{
    if (!TimeTrial())
        ScrollResultsTable(gEndStage.uRowsShown - kTableRowsOnPage);
    return Return() ? OfferStageRecords() : ENDPAGE_STAGE_RESULTS;
}

// Takes one key a tick, right before left before select. The selection stops at both ends, and the
// sound is played only when it has moved.
std::int32_t MenuPage()
{
    const int count = EndMenuCount(gEndStage.Menu);
    const int selected = EndMenuSelected(gEndStage.Menu);
    if (gEndStage.boRightPressed) {
        if (selected < count - 1) {
            SelectMenuItem(selected + 1);
            PauseSnd_PlayUpDown(nullptr, nullptr, 1);
        }
    } else if (gEndStage.boLeftPressed) {
        if (selected > 0) {
            SelectMenuItem(selected - 1);
            PauseSnd_PlayUpDown(nullptr, nullptr, 1);
        }
    } else if (Return()) {
        switch (gEndStage.Menu.auAction[selected]) {
        case ENDMENU_RESTART:
            SetUpQuestion(&gRestartBox, TimeTrial() ? kTextRestartStage : kTextRestartRally);
            return ENDPAGE_RESTART_CONFIRM;
        case ENDMENU_CONTINUE:
            // Leaves gboAdvanceToNextStage as the earlier pages set it, so continue moves on after
            // a normal stage but not after the out page. EndStageQuit would clear it.
            StopEndStage();
            return ENDPAGE_LEAVE;
        default:
            SetUpQuestion(&gQuitBox, kTextQuitQuestion);
            return ENDPAGE_QUIT_CONFIRM;
        }
    }
    return ENDPAGE_MENU;
}

std::int32_t SavePromptPage()
{
    if (UpdateGameSavePrompt())
        return ENDPAGE_SAVE_PROMPT;
    // The prompt appears both in mid-rally and after a rally. After a finished rally this repeats
    // the choice at the end of LeaveChampionshipStandings, which the prompt had put off.
    if (RallyIsDone())
        return gboFinaleDue ? ENDPAGE_MENU : ENDPAGE_RALLY_OVER;
    return ENDPAGE_MENU;
}

std::int32_t HeadToHeadPage()
{
    if (!Return())
        return ENDPAGE_HEAD_TO_HEAD;
    if (IsTwoPlayerAlternate() && guCurrentPlayer == 0) {
        StopEndStage();
        return ENDPAGE_LEAVE;
    }
    return ENDPAGE_STAGE_RESULTS;
}

std::int32_t OutPage()
{
    if (!Return())
        return ENDPAGE_OUT;
    // Needed when a touched opponent led here straight from InitEndStage, which had just set the
    // flag to TRUE.
    gboAdvanceToNextStage = FALSE;
    return ENDPAGE_MENU;
}

// Both questions are answered with player 1's menu keys; a first answer is yes.
int AnswerQuestion()
{
    // Controller number 0 gives no buttons here, so the question is then answered from the
    // keyboard alone. The result is 0 while the question is open, 1 for its first answer and 2 for
    // the other.
    const DWORD buttons = gpGame_Data->aPlayers[0].Controls.uControllerNumber != 0 ? Player1NewButtons() : 0;
    if (!QvProcessQuestionBox(static_cast<int>(ReadMenuKeys(buttons))))
        return 0;
    return QvIsQuestionBoxOnFirst() ? 1 : 2;
}

std::int32_t QuitConfirmPage()
{
    switch (AnswerQuestion()) {
    case 1:
        EndStageQuit();
        return ENDPAGE_LEAVE;
    case 2:
        // The menu itself was not touched, so it comes back with the same item selected.
        return ENDPAGE_MENU;
    default:
        return ENDPAGE_QUIT_CONFIRM;
    }
}

std::int32_t RestartConfirmPage()
{
    switch (AnswerQuestion()) {
    case 1:
        // Both calls ask for a restart and shut the pages down; RequestStageRestart also withdraws
        // a finale that may already be due.
        if (TimeTrial())
            RestartStage();
        else
            RequestStageRestart();
        return ENDPAGE_LEAVE;
    case 2:
        return ENDPAGE_MENU;
    default:
        return ENDPAGE_RESTART_CONFIRM;
    }
}

std::int32_t LeavePage()
{
    EndStageQuit();
    return ENDPAGE_LEAVE;
}

std::int32_t StageRecordPage()
{
    return Return() ? LeaveStageResults() : ENDPAGE_STAGE_RECORD;
}

std::int32_t RallyRecordPage()
{
    return Return() ? LeaveRallyStandings() : ENDPAGE_RALLY_RECORD;
}

std::int32_t ChampionshipRecordPage()
{
    return Return() ? LeaveChampionshipStandings() : ENDPAGE_CHAMPIONSHIP_RECORD;
}

std::int32_t StageEntryCodePage()
{
    if (!Return())
        return ENDPAGE_STAGE_ENTRY_CODE;
    return gEndStage.uStageRecords > 0 ? ENDPAGE_STAGE_RECORD : LeaveStageResults();
}

std::int32_t RallyEntryCodePage()
{
    if (!Return())
        return ENDPAGE_RALLY_ENTRY_CODE;
    return gEndStage.uRallyRecordCount > 0 ? ENDPAGE_RALLY_RECORD : LeaveRallyStandings();
}

std::int32_t ChampionshipEntryCodePage()
{
    if (!Return())
        return ENDPAGE_CHAMPIONSHIP_ENTRY_CODE;
    return gEndStage.boChampionshipRecord ? ENDPAGE_CHAMPIONSHIP_RECORD : LeaveChampionshipStandings();
}

std::int32_t CarUnlockedPage()
{
    return Return() ? ENDPAGE_RALLY_STANDINGS : ENDPAGE_CAR_UNLOCKED;
}

// After player 0's turn the pages go to the hand-over; after player 1's both times are known and
// the stage results can be shown.
std::int32_t TurnResultPage()
{
    if (!Return())
        return ENDPAGE_TURN_RESULT;
    return guCurrentPlayer == 1 ? ENDPAGE_STAGE_RESULTS : ENDPAGE_HAND_OVER;
}

std::int32_t ChampionshipOverPage()
{
    return Return() ? ENDPAGE_MENU : ENDPAGE_CHAMPIONSHIP_OVER;
}

std::int32_t RallyOverPage()
{
    return Return() ? ENDPAGE_MENU : ENDPAGE_RALLY_OVER;
}

// The network pages run from stage results to rally standings, final results and the host's or
// guest's menu. They never pass through the Offer functions, so no records or codes are made on
// this path.
std::int32_t NetStageResultsPage()
{
    if (!Return())
        return ENDPAGE_NET_STAGE_RESULTS;
    return TimeTrial() ? NetMenuKind() : ENDPAGE_NET_RALLY_STANDINGS;
}

// The final stage of a rally in a network race: the special countries' event runs one stage in
// each of its countries, every one the seventh, and ends in the last country.
bool NetFinalStage()
{
    return IsFinalStageOfRally() != 0;
}

std::int32_t NetRallyStandingsPage()
{
    if (!Return())
        return ENDPAGE_NET_RALLY_STANDINGS;
    return NetFinalStage() ? ENDPAGE_NET_FINAL_RESULTS : NetMenuKind();
}

std::int32_t NetFinalResultsPage()
{
    return Return() ? NetMenuKind() : ENDPAGE_NET_FINAL_RESULTS;
}

std::int32_t HandOverPage()
{
    if (!Return())
        return ENDPAGE_HAND_OVER;
    // Clears the set-up flag, so the second turn's end starts the machine afresh. The first turn's
    // time stays in gEndStage, and InitEndStage carries it over.
    StopEndStage();
    return ENDPAGE_LEAVE;
}

std::int32_t NetMenuHostPage()
{
    return NetEndMenu_Update(ENDPAGE_NET_MENU_HOST);
}

std::int32_t NetMenuGuestPage()
{
    return NetEndMenu_Update(ENDPAGE_NET_MENU_GUEST);
}

std::int32_t ChampionshipStandingsPage()
{
    return OfferChampionshipRecords();
}

std::int32_t RallyStandingsPage()
{
    return OfferRallyRecords();
}

// Returns the current state, so the machine stays where it is and no page change is noticed.
std::int32_t NoPage()
{
    return gnEndStagePageState;
}

// Indexed by EndStagePageKind, so the order must follow the enumerators' values. Kinds 0 and 7
// have no enumerator and are filled with NoPage to keep the later handlers in their places.
constexpr std::array<Handler, kEndStagePageKinds> kPageHandlers = {
    NoPage,
    StageResultsPage,
    RallyStandingsPage,
    ChampionshipStandingsPage,
    MenuPage,
    SavePromptPage,
    HeadToHeadPage,
    NoPage,
    OutPage,
    QuitConfirmPage,
    RestartConfirmPage,
    LeavePage,
    StageRecordPage,
    RallyRecordPage,
    ChampionshipRecordPage,
    StageEntryCodePage,
    RallyEntryCodePage,
    ChampionshipEntryCodePage,
    CarUnlockedPage,
    TurnResultPage,
    ChampionshipOverPage,
    RallyOverPage,
    NetStageResultsPage,
    NetRallyStandingsPage,
    NetFinalResultsPage,
    HandOverPage,
    NetMenuHostPage,
    NetMenuGuestPage,
};

// On these pages UpdateEndStage leaves the key flags in gEndStage alone, so they keep the values
// of the page before. They are read afresh before the next handler that uses them.
bool ReadsOwnInput(std::int32_t kind)
{
    return kind == ENDPAGE_SAVE_PROMPT || kind == ENDPAGE_QUIT_CONFIRM || kind == ENDPAGE_RESTART_CONFIRM;
}

void Deactivate()
{
    gboEndStageActive = FALSE;
    gboEndStageInitialised = FALSE;
}

}  // namespace

END_STAGE gEndStage = {};
// Cleared whenever the pages are shut down, which makes the next UpdateEndStage set everything up
// again.
BOOL gboEndStageInitialised = FALSE;
std::int32_t gnEndStagePageState = 0;
BOOL gboRestartRequested = FALSE;
BOOL gboFinaleDue = FALSE;
std::uint8_t nRandom = 0;

// Held to 1 to 3, so a cleared menu still counts as one item and the count never passes the end of
// auAction.
int EndMenuCount(const END_STAGE_MENU& menu)
{
    return std::clamp(menu.uPacked & 0x0F, 1, 3);
}

// The packed selection can be as high as 15; it is held to the last item, so it can index auAction
// directly.
int EndMenuSelected(const END_STAGE_MENU& menu)
{
    return std::min(menu.uPacked >> 4, EndMenuCount(menu) - 1);
}

void InitEndStage()
{
    // The first player's turn time waits through the second player's turn.
    const END_STAGE kept = gEndStage;
    gEndStage = END_STAGE{};
    std::copy(std::begin(kept.anTurnTime), std::end(kept.anTurnTime), gEndStage.anTurnTime);
    gEndStage.boKeysEnabled = TRUE;
    // The keyboard's accelerator is the up arrow: a key still held from the drive is no press on
    // the pages, and does not scroll the table away from the player's row.
    const DWORD held = HeldEndStageKeys();
    gEndStage.boUpHeld = (held & QV_MENU_UP) != 0;
    gEndStage.boDownHeld = (held & QV_MENU_DOWN) != 0;
    NetEndMenu_Init();
    const double fraction = static_cast<double>(QvRand()) / QV_RAND_MAX;
    // Scales the fraction to 0 to 63 in whole numbers: 0.5 becomes 32768 * 63 / 65536, or 31, and
    // only a fraction of 1 reaches 63.
    nRandom = static_cast<std::uint8_t>(static_cast<std::int64_t>(fraction * 65536) * 63 / 65536);
    gEndStage.uRowsShown = CurrentSkill() == 0 ? kLowestSkillRows : kRows;
    gboAdvanceToNextStage = TRUE;
    ComputeResultsLayout();
    gboEndStageActive = TRUE;
    gboEndStageInitialised = TRUE;
    // Row 0 is a valid record row, so the cleared structure's zeros must be replaced with -1 for
    // no record.
    gEndStage.anRallyRecordRow[0] = gEndStage.anRallyRecordRow[1] = -1;
    gEndStage.nChampionshipRecordRow = -1;
    gnResultPlayers = gnNumViewports == 2 ? 2 : 1;
    // Comes after gnResultPlayers is set from the viewports, because alternate play has one
    // viewport's worth of driving but two results, and before ComputeStageResults, so that the
    // turns are ranked with both times in place.
    if (IsTwoPlayerAlternate())
        StoreTurnTimes();
    gnEndStagePageState = FirstPage();
    if (!gboNetworkGame) {
        // A touched opponent overrides the page chosen by FirstPage: the player is out, and the
        // menu has no quit item.
        if (gboSuperSpecialOpponentHit) {
            SetMenu({ENDMENU_RESTART, ENDMENU_CONTINUE}, 1);
            gnEndStagePageState = ENDPAGE_OUT;
        } else {
            SetMenu({ENDMENU_RESTART, ENDMENU_CONTINUE, ENDMENU_QUIT}, 1);
        }
    }
    gEndStage.uWait = 0;
    ComputeStageResults();
    ScrollResultsToRow(gStageResults.nStagePosition[0]);
    gboRestartRequested = FALSE;
}

void UpdateEndStage()
{
    if (!gboEndStageInitialised)
        InitEndStage();
    // The count runs before any key is read, so a press made during the wait does not reach the
    // handlers from here.
    if (gEndStage.uWait > 0) {
        --gEndStage.uWait;
        return;
    }
    const std::int32_t kind = gnEndStagePageState;
    NetPlay_ReplayCarSelect();
    if (!ReadsOwnInput(kind)) {
        if (gEndStage.boKeysEnabled)
            ReadEndStageKeys();
        else
            ClearEndStageKeys();
    }
    // The state must be checked before it indexes the table. An unknown kind is reported and then
    // treated as a quit.
    if (kind < 0 || kind >= kEndStagePageKinds) {
        QvTryBoolFailed(QvFormatString("No end-of-stage page %d", kind), __LINE__, kSource);
        gnEndStagePageState = LeavePage();
    } else {
        gnEndStagePageState = kPageHandlers[kind]();
    }
    // Compared with the kind at the start of the tick, so every change sounds and starts the wait,
    // including the change to the leave page.
    if (gnEndStagePageState != kind) {
        PauseSnd_PlayForward(nullptr, nullptr, 1);
        gEndStage.uWait = kPageChangeWait;
    }
}

int EndStageActive()
{
    return gboEndStageActive;
}

int EndStageDeferred()
{
    return 0;
}

// Silences the sound channels and shuts the pages down without touching the advance, restart or
// finale flags, so callers must set those themselves.
void StopEndStage()
{
    QvStopAllQChannels();
    Deactivate();
}

void ResetEndStage()
{
    Deactivate();
}

void RequestStageRestart()
{
    gboRestartRequested = TRUE;
    gboFinaleDue = FALSE;
    StopEndStage();
}

void RestartStage()
{
    QvLog("RestartStage RestartStage RestartStage RestartStage");
    gboRestartRequested = TRUE;
    StopEndStage();
}

// Unlike StopEndStage, this also cancels the move to the next stage and any finale.
void EndStageQuit()
{
    QvLog("EndStageQuit EndStageQuit EndStageQuit EndStageQuit");
    QvStopAllQChannels();
    gboAdvanceToNextStage = FALSE;
    gboFinaleDue = FALSE;
    Deactivate();
}

// The special event ends in country 7 whatever the stage. Otherwise countries above 7 end at stage
// index 3, odd countries at 6 and even ones at 5.
int IsFinalStageOfRally()
{
    const int country = CurrentCountry();
    if (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT)
        return country == 7;
    if (country > 7)
        return CurrentStageIndex() == 3;
    return CurrentStageIndex() == ((country & 1) ? 6 : 5);
}

int SavePromptDue()
{
    if (CurrentGameKind() != GAME_MODE_CHAMPIONSHIP)
        return 0;
    const int country = CurrentCountry();
    const int stage = CurrentStageIndex();
    // At the lowest skill the prompt follows each stage, except from stage index 2 onwards in
    // country 5, that championship's last.
    if (CurrentSkill() == 0)
        return country == 5 && stage >= 2 ? 0 : 1;
    // Keeps the index inside the table; countries beyond it have no prompt.
    if (country >= static_cast<int>(kSavePromptStages.size()))
        return 0;
    return (kSavePromptStages[country] >> stage) & 1;
}

// Places the drawn table between the last two ticks. The fraction is in 65536ths and 0x8000 rounds
// to the nearest pixel: a step of -5 at a fraction of 0x8000 gives -2, and at 0x10000 the full -5.
void SetResultsScrollBlend(std::int32_t fraction)
{
    const std::int32_t step = gEndStage.nOffset - gEndStage.nPreviousOffset;
    const std::int64_t blended = static_cast<std::int64_t>(step) * fraction + 0x8000;
    gEndStage.nDrawnOffset = static_cast<std::int16_t>(gEndStage.nPreviousOffset + (blended >> 16));
}

void ScrollResultsToRow(int place)
{
    const int last = std::max(0, gEndStage.uRowsShown - kTableRowsOnPage);
    // Puts the place fifth on the page where the table allows it. With sixteen rows, place 10
    // gives top row 5, and place 16 is held to 8 so that the page stays full.
    gEndStage.nTopRow = std::clamp(place - 5, 0, last);
    const auto offset = static_cast<std::int16_t>(-RowHeight() * gEndStage.nTopRow);
    // All three offsets are set together so that the next drawing does not slide in from the old
    // position.
    gEndStage.nOffset = gEndStage.nPreviousOffset = gEndStage.nDrawnOffset = offset;
    gEndStage.boMovingDown = gEndStage.boMovingUp = FALSE;
}

void ScrollResultsTable(int rows)
{
    const int height = ScreenHeightForResults();
    const int rowHeight = height * 37 / 480;
    const int step = height * 5 / 480;
    gEndStage.nPreviousOffset = gEndStage.nOffset;
    // A new row starts only when the last one has come to rest, so a held key scrolls row by row.
    // With up and down both held, nothing starts.
    if (!gEndStage.boMovingDown && !gEndStage.boMovingUp) {
        if (gEndStage.boDownScrolls && !gEndStage.boUpScrolls && gEndStage.nTopRow < rows) {
            ++gEndStage.nTopRow;
            gEndStage.boMovingDown = TRUE;
        } else if (gEndStage.boUpScrolls && !gEndStage.boDownScrolls && gEndStage.nTopRow > 0) {
            --gEndStage.nTopRow;
            gEndStage.boMovingUp = TRUE;
        }
    }
    // Offsets are negative as the table moves up. At a height of 480 a row is 37 and a step 5, so
    // a row takes eight ticks, the last one cut from 5 to 2 by the limit at the target.
    const int target = -rowHeight * gEndStage.nTopRow;
    if (gEndStage.boMovingDown) {
        gEndStage.nOffset = static_cast<std::int16_t>(std::max(target, gEndStage.nOffset - step));
        gEndStage.boMovingDown = gEndStage.nOffset != target;
    } else if (gEndStage.boMovingUp) {
        gEndStage.nOffset = static_cast<std::int16_t>(std::min(target, gEndStage.nOffset + step));
        gEndStage.boMovingUp = gEndStage.nOffset != target;
    }
}
