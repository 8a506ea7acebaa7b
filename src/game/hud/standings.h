// The results of the sixteen drivers of the field at the end of a stage: the stage order, the
// rally standings by total time, the points of a finished rally, the championship table and the
// places of the local players in each, and the time-trial table against the stage record.
#pragma once

#include "common/player.h"

#include <cstdint>

constexpr int kResultRows = 16;
constexpr int kRalliesInChampionship = 8;
constexpr int kTimeTrialTimes = 8;
// A rival who does not start, and a driver who is out.
constexpr std::uint32_t kNoStartTime = 0xFFFFFFFF;
constexpr std::uint32_t kOutTime = 0xFFFFFFFE;
// A row's byte: bits 0-4 the driver slot, or on a local player's row the player number with
// this bit set.
constexpr BYTE kResultPlayerRow = 0x20;
constexpr BYTE kResultWhoMask = 0x1F;

struct StageResultRow {
    std::uint32_t uTime;
    BYTE uWho;
};

struct ChampionshipResultRow {
    BYTE auPoints[kRalliesInChampionship];
    BYTE uPlayerPoints;  // bit 0 a local player's row, bits 1-7 the points
    BYTE uWho;           // bits 0-4 the driver slot or the player number
};

// The stored stage record, then each local player: split times 1 to 7 and the stage time.
struct TIME_TRIAL_TABLE {
    char szRecordName[kPlayerNameSize];
    std::uint32_t auRecord[kTimeTrialTimes];
    std::uint32_t auPlayer[2][kTimeTrialTimes];
};

struct STAGE_RESULTS {
    std::uint32_t auStageTime[kResultRows];
    StageResultRow aStage[kResultRows];
    StageResultRow aRally[kResultRows];
    ChampionshipResultRow aChampionship[kResultRows];
    int nStageRows;
    int nRallyRows;
    int nChampionshipRows;
    // 1-based; 0 when not placed.
    int nStagePosition[2];
    int nRallyPosition[2];
    int nChampionshipPosition;
    TIME_TRIAL_TABLE TimeTrial;
    int nOpponentSlot;
};

extern STAGE_RESULTS gStageResults;
// The local players whose results the end of the stage shows: 1, or 2 with two players.
extern int gnResultPlayers;
extern BOOL gboNetResultsReady;

// At the lowest skill a rally has three stages; otherwise the rally's own count.
bool RallyIsDone();
void ComputeStageResults();
void OverrideSuperSpecialTime(int slot);
int ChampionshipPosition(int driverRow);
int DriverAtChampionshipPosition(int place);
int DriverPositionByTotal(int driverRow);
int DriverAtTotalPosition(int place);
// The points of a driver row over the rallies up to and including the current one.
int DriverChampionshipPoints(int driverRow);
