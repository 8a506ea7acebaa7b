// The track markers (cat's eyes) that measure each car's progress, splits, the wrong-way warning,
// the finish and the point where a car is put back on the road.
#pragma once

#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct CATS_EYE {
    std::int32_t nX, nY, nZ;           // 16.16
    std::int32_t nDirX, nDirY, nDirZ;  // crossing direction along the course, 16.16 unit vector
    std::uint8_t uSplit;               // after loading: a mask of the players yet to pass it
    std::uint8_t uNoReset;
    std::uint16_t uNumber;
};
static_assert(sizeof(CATS_EYE) == 28);
static_assert(offsetof(CATS_EYE, nDirX) == 12);
static_assert(offsetof(CATS_EYE, uSplit) == 24);
static_assert(offsetof(CATS_EYE, uNoReset) == 25);
static_assert(offsetof(CATS_EYE, uNumber) == 26);

struct SPLIT_TARGETS {
    std::uint32_t uFastest;
    std::uint32_t uSlowest;
    std::uint32_t auSplit[9];
    std::uint32_t uUnused;
    std::uint32_t uMiddle;
};
static_assert(sizeof(SPLIT_TARGETS) == 52);
static_assert(offsetof(SPLIT_TARGETS, auSplit) == 8);
static_assert(offsetof(SPLIT_TARGETS, uMiddle) == 48);

constexpr int kSplitRows = 9;
constexpr int kSplitRowEntries = 16;
constexpr int kCallIcons = 18;
constexpr int kWrongWayLimit = 5;
constexpr int kWrongWayFrames = 15;

struct SPLIT_ENTRY {
    std::uint32_t uTime;
    std::int16_t nWho;  // 0 or 1 a local player, 2 a rival
    std::uint16_t uIdentity;
};
static_assert(sizeof(SPLIT_ENTRY) == 8);

struct SPLIT_ROW {
    SPLIT_ENTRY aEntry[kSplitRowEntries];
    int nEntries;
};

struct CATS_EYE_PLAYER {
    std::int32_t nCurrent;
    std::int32_t nStartOffset;
    std::int32_t nSplitIndex;
    std::int16_t nSplitShown;
    std::uint8_t uWrongWayCount;
    std::uint8_t uWrongWayTimer;
    std::int32_t nLapsLeft;
    std::int32_t nLapFinishTime;
    std::int8_t anCallLife[kCallIcons];
};

extern CATS_EYE* gpCatsEyes;
extern std::int32_t gnNumCatsEyes;
extern CATS_EYE_PLAYER gaCatsEyePlayer[2];
extern SPLIT_TARGETS gSplitTargets;
extern std::int32_t ganSplitFraction[kSplitRows];
extern SPLIT_ROW gaSplitRow[kSplitRows];
extern int gnSplitRows;
extern std::uint32_t gauBestSplit[kSplitRows];
// Per split: while open, split times from other machines may lower the best time.
extern BOOL gboSplitNetOpen[kSplitRows];
extern std::int32_t gnLeadStampIndex;
extern std::int32_t gnLeadStampTime;
extern BOOL gboLeadFinishStamped;
// Each player's row in the rival field, which the rival field sets up with the split table.
extern std::int32_t gnPlayerDriverRow[2];

void LoadCatsEyes(char* path);
int CatsEye_Destructor();
// Clears the players' marker state for a new stage and takes the lead stamp.
void CatsEyes_ResetPlayers();
void CatsEyes_Advance(int player);
void CatsEyes_AdvanceLapped(int player);
void ReturnCarToCatsEye(int player);
void CatsEyes_FindNearest(int car);
int Osd_IsWrongWay(int player);
void TakeLeadProgressStamp();
// Side of the car against a marker: negative beyond it, positive back before it.
std::int32_t CatsEyeSide(const CATS_EYE& marker, const QV_VECTOR& car);
