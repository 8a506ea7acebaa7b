// The end of a stage: the stage-end message, and the machine of result pages shown over the
// replay of the stage (results, standings, records, competition codes, a won bonus car, the
// save prompt and a small menu to restart, carry on or quit), with the flags the game flow reads
// when it leaves the end of the stage.
#pragma once

#include "game/hud/hiscore.h"
#include "host/win32/windef.h"

#include <cstdint>

enum EndStagePageKind : std::int32_t {
    ENDPAGE_STAGE_RESULTS = 1,
    ENDPAGE_RALLY_STANDINGS = 2,
    ENDPAGE_CHAMPIONSHIP_STANDINGS = 3,
    ENDPAGE_MENU = 4,
    ENDPAGE_SAVE_PROMPT = 5,
    ENDPAGE_HEAD_TO_HEAD = 6,
    ENDPAGE_OUT = 8,
    ENDPAGE_QUIT_CONFIRM = 9,
    ENDPAGE_RESTART_CONFIRM = 10,
    ENDPAGE_LEAVE = 11,
    ENDPAGE_STAGE_RECORD = 12,
    ENDPAGE_RALLY_RECORD = 13,
    ENDPAGE_CHAMPIONSHIP_RECORD = 14,
    ENDPAGE_STAGE_ENTRY_CODE = 15,
    ENDPAGE_RALLY_ENTRY_CODE = 16,
    ENDPAGE_CHAMPIONSHIP_ENTRY_CODE = 17,
    ENDPAGE_CAR_UNLOCKED = 18,
    ENDPAGE_TURN_RESULT = 19,
    ENDPAGE_CHAMPIONSHIP_OVER = 20,
    ENDPAGE_RALLY_OVER = 21,
    ENDPAGE_NET_STAGE_RESULTS = 22,
    ENDPAGE_NET_RALLY_STANDINGS = 23,
    ENDPAGE_NET_FINAL_RESULTS = 24,
    ENDPAGE_HAND_OVER = 25,
    ENDPAGE_NET_MENU_HOST = 26,
    ENDPAGE_NET_MENU_GUEST = 27,
};
constexpr int kEndStagePageKinds = 28;

constexpr BYTE ENDMENU_RESTART = 0;
constexpr BYTE ENDMENU_CONTINUE = 1;
constexpr BYTE ENDMENU_QUIT = 2;

struct END_STAGE_MENU {
    BYTE auAction[3];
    BYTE uPacked;  // bits 0-3 the item count, bits 4-7 the selected item
};

int EndMenuCount(const END_STAGE_MENU& menu);
int EndMenuSelected(const END_STAGE_MENU& menu);

enum EndStageCode {
    CODE_STAGE_RECORD,
    CODE_STAGE_ENTRY,
    CODE_RALLY_RECORD,
    CODE_RALLY_ENTRY,
    CODE_CHAMPIONSHIP_RECORD,
    CODE_CHAMPIONSHIP_ENTRY,
    kEndStageCodes
};

// What the machine keeps between ticks and the pages draw.
struct END_STAGE {
    BYTE uWait;
    BOOL boReturnPressed;
    BOOL boLeftPressed;
    BOOL boRightPressed;
    BOOL boUpPressed;
    BOOL boDownPressed;
    BOOL boUpHeld;
    BOOL boDownHeld;
    // A hold of up or down that began with a press on the pages: only such a hold scrolls a table.
    BOOL boUpScrolls;
    BOOL boDownScrolls;
    BOOL boKeysEnabled;
    BYTE uRowsShown;
    std::int32_t nTopRow;
    std::int16_t nOffset;
    std::int16_t nPreviousOffset;
    std::int16_t nDrawnOffset;
    BOOL boMovingDown;
    BOOL boMovingUp;
    END_STAGE_MENU Menu;
    BYTE uStageRecords;
    BYTE uStageRecordPlayer;
    std::int32_t anRallyRecordRow[2];
    BYTE auRallyRecordPlayers[2];
    BYTE uRallyRecordCount;
    std::int32_t nChampionshipRecordRow;
    BYTE boChampionshipRecord;
    // Each player's stage time in alternate two-player play, by player number.
    std::int32_t anTurnTime[2];
    char aszCode[kEndStageCodes][kHiScoreCodeSize];
};

extern END_STAGE gEndStage;
extern BOOL gboEndStageInitialised;
extern std::int32_t gnEndStagePageState;
extern BOOL gboRestartRequested;
// The championship's podium finale comes next.
extern BOOL gboFinaleDue;
// One random number 0 to 63 per end of stage, mixed into every competition code made from it.
extern std::uint8_t nRandom;

void InitEndStage();
void UpdateEndStage();
int EndStageActive();
int EndStageDeferred();
void StopEndStage();
// A stage's set-up: the results of the stage before, set up at its finish line, are neither set up
// nor showing, though a pause may have left that stage before its pages.
void ResetEndStage();
void RequestStageRestart();
void RestartStage();
void EndStageQuit();
int IsFinalStageOfRally();
// Whether the save prompt follows this stage of a championship.
int SavePromptDue();
void SetResultsScrollBlend(std::int32_t fraction);
// The table's top row for a place in it, and both offsets at once.
void ScrollResultsToRow(int place);
// One tick of the table's scroll, for a table of rows.
void ScrollResultsTable(int rows);
