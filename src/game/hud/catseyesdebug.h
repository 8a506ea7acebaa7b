// The track markers' developer read-outs, which no game path switches on: a debug switch, off
// at start, under which the marker code writes each player's progress into a text line every
// tick for the stage display to draw, and a frame-rate table of one entry a marker with a writer
// that logs its averages.
#pragma once

#include "host/win32/windef.h"

#include <atomic>
#include <cstdint>

constexpr int kCatsEyeFpsEntries = 1000;
constexpr int kCatsEyeDebugLineSize = 96;

// Written by the main thread, read by the tick.
extern std::atomic<BOOL> gboCatsEyeDebug;
extern std::int32_t ganCatsEyeFps[kCatsEyeFpsEntries];

void ToggleCatsEyeDebug();
// The marker code's share, once per tick for a player after its marker test: "%d %s %d/%d"
// (player, track name, current marker, count), or on lapped stages "%s %d/%d".
void CatsEyeDebug_FormatLine(int player);
void CatsEyeDebug_FormatLappedLine(int player);
// The first marker test of the program's run clears the frame-rate table.
void CatsEyeDebug_MarkerTested();
// The player's line in white: at y 100 for player 0, 110 for player 1, or at (0, 30) when the
// line is a lapped stage's. Nothing while the switch is off or before a line was written.
void DrawCatsEyeDebugText(int line);
// A copy of the player's line as the display draws it, and whether it is a lapped stage's; empty
// when none was written.
void CatsEyeDebugLine(int line, char* text, int size, bool* lapped);
// "FPS INFO", "========", then the average of each ten markers of the stage.
void LogCatsEyeFpsInfo();
