// The network race's result tables: the stage results, the rally standings and the finishers
// so far, built from the local player's times and those the other machines reported, and the
// pages that draw them.
#pragma once

#include <cstdint>

constexpr int kNetTableEntries = 8;

constexpr int kNetTableLocal = -1;

struct NET_TABLE_ENTRY {
    // kNetTableLocal for the local player, else the network slot.
    std::int32_t nWho;
    const char* pName;
    std::uint32_t uTime;  // hundredths; the all-ones value for none
    std::uint32_t uStageWins;
};

struct NET_TABLE {
    NET_TABLE_ENTRY aEntry[kNetTableEntries];
    std::int32_t nEntries;
};

extern NET_TABLE gNetStageTable;
extern NET_TABLE gNetRallyTable;
extern NET_TABLE gNetFinishTable;
// The local player's rally total of a network race, hundredths.
extern std::uint32_t guNetLocalRallyTotal;

void BuildNetworkStageTable();
void BuildNetworkRallyTable();
// Builds the finishers' table afresh and draws it over the stage.
void DrawRallyResultsTable();
void DrawNetworkStageResults();
void DrawNetworkRallyStandings();
void DrawNetworkFinalResults();
