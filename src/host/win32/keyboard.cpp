#include "host/win32/keyboard.h"

#include "host/win32/clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

constexpr int kKeyCount = 256;

struct SidedKey {
    int left, right, combined;
};
constexpr std::array<SidedKey, 3> kSidedKeys{{
    {VK_LSHIFT, VK_RSHIFT, VK_SHIFT},
    {VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
    {VK_LMENU, VK_RMENU, VK_MENU},
}};

// What the polls read of a key the window system presses and lets go (HostKeyEvent): each press
// reads as down for at least the shortest press, and a release before the key's next press as up
// for at least the shortest release, the next press put off until then and read as down for at
// least the shortest release too. The shortest release outlasts the front end's tick (23 ms),
// whose menu key counts a press again only after a read with the key up; kept short, and a press
// put off held no longer than its own shortest press needs, a fast typist's next key still reads
// on its own after a doubled letter.
constexpr std::int64_t kShortestPressNanoseconds = 50'000'000;
constexpr std::int64_t kShortestReleaseNanoseconds = 30'000'000;
constexpr std::int64_t kHeld = std::numeric_limits<std::int64_t>::max();
// When a key set down at once, with no shortest press, went down.
constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min();
// Presses of one key being read or waiting to be; a key pressed again while as many wait loses
// that press.
constexpr std::size_t kMostReadPresses = 4;

// One press as the polls read it: down from `from` until `until` (kHeld while the key is held).
struct ReadPress {
    std::int64_t from, until, pressedAt;
};

// A key's presses in order; the last one is the latest.
struct KeyReading {
    std::array<ReadPress, kMostReadPresses> presses{};
    std::size_t count = 0;
};

std::array<std::atomic<bool>, kKeyCount> gDown{};
std::array<std::atomic<bool>, kKeyCount> gPressedSinceRead{};
// What the polls read; the window system's pump writes it, the polls read it from either thread.
std::mutex gReadingMutex;
std::array<KeyReading, kKeyCount> gReadings{};
// The toggle states (NumLock, Caps Lock, ...) the program has written; no key of the host's
// keyboard is switched by them.
std::array<std::atomic<bool>, kKeyCount> gToggled{};

bool InRange(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < kKeyCount;
}

void SetOne(int virtualKey, bool down)
{
    bool was = gDown[virtualKey].exchange(down);
    if (down && !was)
        gPressedSinceRead[virtualKey] = true;
}

// The key as the window system has it now; a left or right Shift, Control or Alt also moves the
// combined key, which is down while either side is.
void SetDown(int virtualKey, bool down)
{
    SetOne(virtualKey, down);
    for (const SidedKey& sided : kSidedKeys) {
        if (virtualKey == sided.left || virtualKey == sided.right)
            SetOne(sided.combined, gDown[sided.left] || gDown[sided.right]);
    }
}

// Forgets the presses that have been read to their end.
void DropReadPresses(KeyReading& reading, std::int64_t now)
{
    std::size_t ended = 0;
    while (ended < reading.count && reading.presses[ended].until <= now)
        ++ended;
    std::move(reading.presses.begin() + ended, reading.presses.begin() + reading.count, reading.presses.begin());
    reading.count -= ended;
}

void ReadPressDown(KeyReading& reading, std::int64_t now)
{
    std::int64_t from = now;
    if (reading.count > 0) {
        const ReadPress& latest = reading.presses[reading.count - 1];
        if (latest.until == kHeld)
            return;
        from = std::max(now, latest.until + kShortestReleaseNanoseconds);
    }
    DropReadPresses(reading, now);
    if (reading.count == kMostReadPresses)
        return;
    reading.presses[reading.count++] = {from, kHeld, now};
}

void ReadPressUp(KeyReading& reading, std::int64_t now)
{
    if (reading.count == 0)
        return;
    ReadPress& latest = reading.presses[reading.count - 1];
    if (latest.until == kHeld)
        latest.until = std::max({now, latest.pressedAt + kShortestPressNanoseconds,
                                 latest.from + kShortestReleaseNanoseconds});
}

bool ReadingDown(const KeyReading& reading, std::int64_t now)
{
    for (std::size_t i = 0; i < reading.count; ++i) {
        if (reading.presses[i].from <= now && now < reading.presses[i].until)
            return true;
    }
    return false;
}

// What the game's polls read; a left or right Shift, Control or Alt holds the combined key.
bool ReadsDown(int virtualKey)
{
    const std::int64_t now = HostClockNanoseconds();
    std::lock_guard lock(gReadingMutex);
    if (ReadingDown(gReadings[virtualKey], now))
        return true;
    for (const SidedKey& sided : kSidedKeys) {
        if (virtualKey == sided.combined)
            return ReadingDown(gReadings[sided.left], now) || ReadingDown(gReadings[sided.right], now);
    }
    return false;
}

}  // namespace

SHORT GetAsyncKeyState(int virtualKey)
{
    if (!InRange(virtualKey))
        return 0;
    int state = ReadsDown(virtualKey) ? 0x8000 : 0;
    if (gPressedSinceRead[virtualKey].exchange(false))
        state |= 1;
    return static_cast<SHORT>(state);
}

SHORT GetKeyState(int virtualKey)
{
    if (!InRange(virtualKey))
        return 0;
    return static_cast<SHORT>((ReadsDown(virtualKey) ? 0x8000 : 0) | (gToggled[virtualKey] ? 1 : 0));
}

BOOL GetKeyboardState(BYTE* keys)
{
    if (keys == nullptr)
        return FALSE;
    for (int key = 0; key < kKeyCount; ++key)
        keys[key] = static_cast<BYTE>((ReadsDown(key) ? 0x80 : 0) | (gToggled[key] ? 1 : 0));
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keys)
{
    if (keys == nullptr)
        return FALSE;
    for (int key = 0; key < kKeyCount; ++key)
        gToggled[key] = (keys[key] & 1) != 0;
    return TRUE;
}

void HostSetKeyState(int virtualKey, bool down)
{
    if (!InRange(virtualKey))
        return;
    {
        std::lock_guard lock(gReadingMutex);
        KeyReading& reading = gReadings[virtualKey];
        reading.count = 0;
        if (down)
            reading.presses[reading.count++] = {kLongAgo, kHeld, kLongAgo};
    }
    SetDown(virtualKey, down);
}

void HostKeyEvent(int virtualKey, bool down)
{
    if (!InRange(virtualKey))
        return;
    {
        std::lock_guard lock(gReadingMutex);
        if (down)
            ReadPressDown(gReadings[virtualKey], HostClockNanoseconds());
        else
            ReadPressUp(gReadings[virtualKey], HostClockNanoseconds());
    }
    SetDown(virtualKey, down);
}

void HostReleaseAllKeys()
{
    for (auto& key : gDown)
        key = false;
    std::lock_guard lock(gReadingMutex);
    for (KeyReading& reading : gReadings)
        reading.count = 0;
}

bool HostIsKeyDown(int virtualKey)
{
    return InRange(virtualKey) && gDown[virtualKey];
}

int HostMessageKey(int virtualKey)
{
    for (const SidedKey& sided : kSidedKeys) {
        if (virtualKey == sided.left || virtualKey == sided.right)
            return sided.combined;
    }
    return virtualKey;
}

// A keyboard of the United States layout.
SHORT VkKeyScanA(char character)
{
    struct Punctuation {
        char plain;
        char shifted;
        int key;
    };
    constexpr Punctuation kPunctuation[] = {
        {';', ':', VK_OEM_1}, {'=', '+', VK_OEM_PLUS},  {',', '<', VK_OEM_COMMA}, {'-', '_', VK_OEM_MINUS},
        {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2}, {'`', '~', VK_OEM_3},     {'[', '{', VK_OEM_4},
        {'\\', '|', VK_OEM_5}, {']', '}', VK_OEM_6},     {'\'', '"', VK_OEM_7},
    };
    constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    constexpr SHORT kShift = 0x100;
    if (character >= 'a' && character <= 'z')
        return static_cast<SHORT>(character - 'a' + 'A');
    if ((character >= 'A' && character <= 'Z'))
        return static_cast<SHORT>(kShift | character);
    if ((character >= '0' && character <= '9') || character == ' ')
        return static_cast<SHORT>(character);
    if (character == '\r' || character == '\n')
        return VK_RETURN;
    if (character == '\t')
        return VK_TAB;
    for (int digit = 0; digit < 10; ++digit) {
        if (character == kShiftedDigits[digit])
            return static_cast<SHORT>(kShift | ('0' + digit));
    }
    for (const Punctuation& entry : kPunctuation) {
        if (character == entry.plain)
            return static_cast<SHORT>(entry.key);
        if (character == entry.shifted)
            return static_cast<SHORT>(kShift | entry.key);
    }
    return -1;
}
