// The headless backend: no window, a virtual clock, input from a script (QV_SCRIPT=file) and
// the last presented frame kept for the script's dumps.
//
// Script: one command a line, times in milliseconds of the virtual clock since the start,
// '#' starts a comment:
//   <ms> key <VK> down      <ms> key <VK> up      (VK in decimal, 0..255)
//   <ms> dump <file.bmp>    (the frame presented last, as a 24-bit BMP)
//   <ms> quit               (the normal shut-down, as SIGTERM)
//   <ms> wait <file>        (the later commands wait until the file exists; their times then
//                            count on from when it appeared, as if the wait had taken no time)
// A wait lets a test keep programs that talk over the network in step: each runs its virtual
// clock as fast as it can go, while the network's answers take real time.
#pragma once

#include "host/backend/frame.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ScriptAction { KeyDown, KeyUp, Dump, Quit, Wait, FocusOut, FocusIn };

struct ScriptCommand {
    std::int64_t milliseconds;
    ScriptAction action;
    int virtualKey;
    std::string file;
};

enum class ScriptLine { Command, Blank, Bad };

ScriptLine HeadlessParseScriptLine(const std::string& line, ScriptCommand* out);
// Replaces the script; commands run in time order, those of one time in file order.
void HeadlessSetScript(std::vector<ScriptCommand> commands);

bool HeadlessOpenWindow();
// The window's picture goes with it: a dump before the next frame finds none.
void HeadlessCloseWindow();
// The window has no pixels of its own: only the size the game last gave it is kept.
void HeadlessSizeWindow(int width, int height);
HostViewRect HeadlessWindowSize();
// Runs the script's commands that are due on the virtual clock.
void HeadlessPump();
// The program found nothing to do: the virtual clock moves on by one millisecond.
void HeadlessIdle();
void HeadlessKeepFrame(HostFrame frame);
// The game's last frame (HostGameFramePicture) is the one shown now.
void HeadlessShowGameFrame();
// The frame presented last; empty (0 x 0) before the first.
const HostFrame& HeadlessLastFrame();
