// Each player's on-screen display over the stage: the gauges of the car's layout, the position
// board, the progress bar with its splits, the co-driver's call icons and the messages. It is
// laid out in 640 x 480 design units scaled to the screen, the gauges in pixels of the screen
// class, and moved into the player's half of a split screen.
#pragma once

#include "engine/3d/pblt.h"
#include "host/win32/windef.h"

#include <cstdint>

struct QV_FONT;
struct QV_TEXTURE;

constexpr int kOsdPlayers = 2;
constexpr int kBoardRows = 4;
constexpr int kOsdSplits = 9;
constexpr int kCallSlots = 2;
constexpr std::int32_t kNoCallIcon = 255;
constexpr std::uint8_t kNoBoardIdentity = 255;
constexpr std::uint8_t kNoPosition = 100;
constexpr int kPositionFlashFrames = 15;

// The co-driver's calls on screen: two icon numbers (0 to 17, kNoCallIcon when empty) and how
// many are active. The co-driver fills them; the display shows and clears them.
struct CALL_SLOTS {
    std::int32_t anIcon[kCallSlots];
    std::int32_t nCount;
};

struct OSD_PLAYER {
    std::int32_t nProgress;     // 16.16 share of the markers passed
    std::int32_t nBonusMeter;   // 16.16
    std::int32_t nRevs;         // modern: rev fraction 16.16; classic: needle degrees
    std::int32_t nSpeed;        // miles or kilometres an hour; classic: degrees of the speed wheel
    std::int32_t nGear;         // 0 neutral, 7 reverse
    std::int32_t anBoardFlag[kBoardRows];       // 1 when the row is a local player
    std::uint8_t auBoardRow[kBoardRows];        // 0-based positions shown
    std::uint8_t auBoardIdentity[kBoardRows];   // rival slot or car index
    std::uint8_t uBoardHighlight;
    std::uint8_t uPosition;       // 0-based; kNoPosition before the first split
    std::uint8_t uPositionDrawn;
    std::int32_t nFlashTimer;
    std::uint8_t auSplitResult[kOsdSplits];  // 0 not yet, 1 faster than the best, 255 slower
    CALL_SLOTS ShownCalls;
    std::int32_t nCallHoldTimer;
    BYTE aPositionColour[4];  // the split-screen position text
    BOOL boClassic;
    std::int32_t anIconX[18];   // design units
    std::int32_t anIconY[18];
};

// The network race's places, first to last: the local player (kLocalPlace), a network player's
// index, or kEmptyPlace for a place nobody has reached; the car shown at each place, and each
// network player's progress.
constexpr int kNetRacePlaces = 8;
constexpr std::int32_t kLocalPlace = -1;
constexpr std::int32_t kEmptyPlace = -2;
struct OSD_NET_RANKING {
    std::int32_t anPlace[kNetRacePlaces];
    std::uint8_t auCar[kNetRacePlaces];
    std::int32_t anProgress[kNetRacePlaces - 1];
    int nPlaces;
};

extern BOOL gboPlayerActive[2];
extern BOOL gboOsdDebug;
// What the count-down and the start signs draw with; none until the display has loaded them.
extern QV_TEXTURE* gpCountdownTexture;
extern QV_TEXTURE* gpStartSignTexture;
extern QV_FONT* gpOsdTitleFont;
// The stage-end message has been sent this stage (a network race hides the display after it).
extern BOOL gboStatsSent;
// The player's stage-end message has silenced the engine; the stage's start clears it.
extern BOOL gboStageEndMessage[2];
extern OSD_PLAYER gaOsdPlayer[kOsdPlayers];
extern CALL_SLOTS gaCallSlots[kOsdPlayers];
extern OSD_NET_RANKING gNetRanking;
// The progress bar's length in design units, from the layout set up last.
extern std::int32_t gnProgressBarLength;
extern char gszOsdTrackName[64];

void Osd_SetTrackName(char* path);
void Osd_Initialise();
void Osd_ResetTimers();
// Design units to screen pixels: x and w by width / 640, y and h by height / 480.
QV_BLIT_RECT Osd_ScaleRect(const QV_BLIT_RECT& rect);
void Osd_UpdateGauges(int player);
// The network race's places, each tick: the players by the markers they reported last, the
// earlier of two at one marker first.
void RankNetworkPlayers();
void Osd_DrawPlayer(int player);
// Sets the stage-over flag once the end countdowns of the players shown have run out, and shows
// the player's end message meanwhile.
void DrawStageEndMessage(int player);
// Marks split 1-8 of the player's progress bar as gained (1) or lost.
void Osd_SetSplitReached(int split, int faster, int player);
// Takes the oldest call icon off the player's display.
void Osd_RemoveCallArrow(int icon, int player);
// The centre of a message in the player's view, 16.16 fractions of the screen.
void Osd_MessagePosition(int player, std::int32_t* x, std::int32_t* y);
// Per tick: how far the car's bonus action has charged again.
void Osd_UpdateBonusMeter(int player);
// The car index whose layout and logo the player's display shows.
int Osd_PlayerCarIndex(int player);
