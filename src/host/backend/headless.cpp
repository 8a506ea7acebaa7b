/*
 * Plays a timed script against the virtual clock and remembers which picture was shown last. The
 * script comes from a file on the first pump, or from HeadlessSetScript, and is kept sorted by
 * time; each pump runs the commands that are due and stops at the first that is not. A wait holds
 * back the rest until its file exists, and the time it took then shifts the later commands. For
 * dumps, a flag chooses between the game's own picture, which present.cpp makes on demand, and a
 * composed frame stored here.
 */
#include "host/backend/headless.h"

#include "host/backend/present.h"

#include "host/win32/clock.h"
#include "host/win32/keyboard.h"
#include "host/win32/output.h"
#include "host/win32/window.h"
#include "host/winmm/timer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::int64_t kNanosPerMilli = 1000000;
constexpr int kKeyCount = 256;

// A pump can come with every virtual millisecond, so the file system is asked about a waited-for
// file at most once in this many.
constexpr std::int64_t kWaitCheckMilliseconds = 10;

std::vector<ScriptCommand> gScript;
size_t gNextCommand = 0;
bool gScriptLoaded = false;
// How long the script's waits have held it, and the file it waits for now.
std::int64_t gWaitedMilliseconds = 0;
// Empty means that no wait is running.
std::string gWaitFile;
// The virtual time at which the running wait was due, earlier waits included, and below it the
// time of the last look for the file.
std::int64_t gWaitStart = 0;
std::int64_t gWaitChecked = 0;
// The frame shown last: the game's own (present.h keeps it), or another kept here.
HostFrame gLastFrame;
bool gboGameFrameShown = false;
HostViewRect gWindowSize{};

void LoadScriptFromEnvironment()
{
    // Set before anything can fail, so that a missing or unreadable script is reported once and
    // not again at every pump.
    gScriptLoaded = true;
    const char* path = std::getenv("QV_SCRIPT");
    if (!path || !*path)
        return;
    std::ifstream in(path);
    std::vector<ScriptCommand> commands;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        ScriptCommand command;
        ScriptLine kind = HeadlessParseScriptLine(line, &command);
        if (kind == ScriptLine::Command)
            commands.push_back(command);
        else if (kind == ScriptLine::Bad)
            HostWarn("QV_SCRIPT line " + std::to_string(number) + " ignored: " + line);
    }
    // A folder opens as a file would, and fails only when read.
    if (!in.is_open() || in.bad()) {
        HostWarn(std::string("QV_SCRIPT: cannot read ") + path);
        return;
    }
    HeadlessSetScript(std::move(commands));
}

void Run(const ScriptCommand& command)
{
    switch (command.action) {
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp:
        HostPostKey(command.virtualKey, command.action == ScriptAction::KeyDown);
        break;
    case ScriptAction::Dump:
        // Asking for the last frame may convert the game's surface; the picture is cached, so the
        // second call below costs nothing more.
        if (HeadlessLastFrame().pixels.empty())
            HostWarn("QV_SCRIPT dump " + command.file + ": no frame has been presented yet");
        else if (!HostWriteBmp(command.file, HeadlessLastFrame()))
            HostWarn("QV_SCRIPT dump " + command.file + ": cannot write the file");
        break;
    case ScriptAction::Quit:
        PostQuitMessage(0);
        break;
    // As the desktop tells a window that another took the keyboard, or gave it back.
    case ScriptAction::FocusOut:
        HostReleaseAllKeys();
        PostMessage(HostMainWindow(), WM_ACTIVATEAPP, FALSE, 0);
        break;
    case ScriptAction::FocusIn:
        PostMessage(HostMainWindow(), WM_ACTIVATEAPP, TRUE, 0);
        break;
    case ScriptAction::Wait:
        gWaitFile = command.file;
        // Counted from when the wait was due, not from when it ran. A wait at 1000 whose file is
        // found at 1250 makes gWaitedMilliseconds 250, and a command written for 1500 then runs at
        // 1750.
        gWaitStart = command.milliseconds + gWaitedMilliseconds;
        gWaitChecked = HostClockNanoseconds() / kNanosPerMilli;
        break;
    }
}

// Still waiting for the file; once it is there the time waited is added to every later command.
bool Waiting(std::int64_t now)
{
    if (gWaitFile.empty())
        return false;
    if (now - gWaitChecked < kWaitCheckMilliseconds)
        return true;
    gWaitChecked = now;
    std::error_code ignored;
    // With the error code passed, a failed look does not throw; it counts as "not there yet" and
    // is tried again later.
    if (!std::filesystem::exists(gWaitFile, ignored))
        return true;
    gWaitedMilliseconds += now - gWaitStart;
    gWaitFile.clear();
    return false;
}

bool ParseWhole(const std::string& word, std::int64_t* value)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Fifteen digits at most keep the value far below the 64-bit limit, so stoll cannot throw. A
    // sign is no digit, so negative times and key codes are refused too.
    if (word.empty() || word.size() > 15 || !std::all_of(word.begin(), word.end(), digit))
        return false;
    *value = std::stoll(word);
    return true;
}

}  // namespace

ScriptLine HeadlessParseScriptLine(const std::string& line, ScriptCommand* out)
{
    // Without a '#', find gives npos and the whole line is kept. Words end at white space, so a
    // file name can hold neither a space nor a '#'.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string time;
    std::string verb;
    if (!(words >> time))
        return ScriptLine::Blank;
    ScriptCommand command{};
    std::string extra;
    if (!ParseWhole(time, &command.milliseconds) || !(words >> verb))
        return ScriptLine::Bad;
    if (verb == "key") {
        std::string key;
        std::string direction;
        std::int64_t code;
        // "250 key 13 down" gives milliseconds 250, virtualKey 13 and KeyDown; code 256 is already
        // refused.
        if (!(words >> key >> direction) || !ParseWhole(key, &code) || code >= kKeyCount)
            return ScriptLine::Bad;
        if (direction != "down" && direction != "up")
            return ScriptLine::Bad;
        command.action = direction == "down" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
        command.virtualKey = static_cast<int>(code);
    } else if (verb == "dump") {
        if (!(words >> command.file))
            return ScriptLine::Bad;
        command.action = ScriptAction::Dump;
    } else if (verb == "quit") {
        command.action = ScriptAction::Quit;
    } else if (verb == "focus") {
        std::string direction;
        if (!(words >> direction) || (direction != "out" && direction != "in"))
            return ScriptLine::Bad;
        command.action = direction == "out" ? ScriptAction::FocusOut : ScriptAction::FocusIn;
    } else if (verb == "wait") {
        if (!(words >> command.file))
            return ScriptLine::Bad;
        command.action = ScriptAction::Wait;
    } else {
        return ScriptLine::Bad;
    }
    // A word left over makes the whole line bad; *out is written only for a complete command.
    if (words >> extra)
        return ScriptLine::Bad;
    *out = command;
    return ScriptLine::Command;
}

void HeadlessSetScript(std::vector<ScriptCommand> commands)
{
    std::stable_sort(commands.begin(), commands.end(), [](const ScriptCommand& a, const ScriptCommand& b) {
        return a.milliseconds < b.milliseconds;
    });
    gScript = std::move(commands);
    gNextCommand = 0;
    gScriptLoaded = true;
    gWaitedMilliseconds = 0;
    gWaitFile.clear();
}

bool HeadlessOpenWindow()
{
    return true;
}

void HeadlessCloseWindow()
{
    // Only the picture goes: the window's size and the script's progress stay as they are.
    gLastFrame = {};
    gboGameFrameShown = false;
}

void HeadlessSizeWindow(int width, int height)
{
    gWindowSize = {0, 0, width, height};
}

HostViewRect HeadlessWindowSize()
{
    return gWindowSize;
}

void HeadlessPump()
{
    // A script given through HeadlessSetScript before the first pump sets this flag too, and
    // QV_SCRIPT is then not read.
    if (!gScriptLoaded)
        LoadScriptFromEnvironment();
    std::int64_t now = HostClockNanoseconds() / kNanosPerMilli;
    // Waiting must come before the time test: when the file turns up it raises
    // gWaitedMilliseconds, which the test then reads. A wait run by this loop stops it at the next
    // turn.
    while (gNextCommand < gScript.size() && !Waiting(now) &&
           gScript[gNextCommand].milliseconds + gWaitedMilliseconds <= now)
        Run(gScript[gNextCommand++]);
}

void HeadlessIdle()
{
    HostAdvanceVirtualClock(1);
}

void HeadlessKeepFrame(HostFrame frame)
{
    // The game's own picture is left alone, so the next movie frame is again laid over the game's
    // frame and not over this one.
    gLastFrame = std::move(frame);
    gboGameFrameShown = false;
}

void HeadlessShowGameFrame()
{
    gboGameFrameShown = true;
}

const HostFrame& HeadlessLastFrame()
{
    return gboGameFrameShown ? HostGameFramePicture() : gLastFrame;
}
