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

// What the polls read of a key the window system presses and lets go (HostKeyEvent): its changes
// in order, each put off until the polls have read the key as it was. The game polls the keyboard
// once a tick: a tap between two polls, a press and its release taken from the window system in
// one pump of a slow frame, or the short release between the two presses of a doubled letter
// typed fast would otherwise never be read. A change waits for a poll that read the key as it
// was, and a little more, so that every read of the same tick (the controllers', the menu key's)
// reads it alike; a key no poll reads changes once it has read as it was for the longest wait,
// which outlasts the ticks a starved processor misses: the menu key reads no key above the lowest
// held one, and a key it does not reach while a lower one waits must still be there when it does.
constexpr std::int64_t kSameTickNanoseconds = 15'000'000;
constexpr std::int64_t kLongestWaitNanoseconds = 250'000'000;
constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kUnread = std::numeric_limits<std::int64_t>::max();
// Changes of one key waiting to be read; one beyond them undoes the latest waiting, which is
// then never read.
constexpr std::size_t kMostWaitingChanges = 4;

struct KeyReading {
    bool down = false;
    // When the polls began to read the key so, and when one of them first did.
    std::int64_t since = kLongAgo;
    std::int64_t readAt = kUnread;
    // When the changes waiting came from the window system; each turns the key over.
    std::array<std::int64_t, kMostWaitingChanges> changes{};
    std::size_t waiting = 0;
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

// Makes the changes whose wait is over, each from the moment its wait ended.
void CatchUp(KeyReading& reading, std::int64_t now)
{
    while (reading.waiting > 0) {
        std::int64_t due = reading.since + kLongestWaitNanoseconds;
        if (reading.readAt != kUnread)
            due = std::min(due, reading.readAt + kSameTickNanoseconds);
        if (due > now)
            return;
        reading.down = !reading.down;
        reading.since = std::max(due, reading.changes[0]);
        reading.readAt = kUnread;
        std::move(reading.changes.begin() + 1, reading.changes.begin() + reading.waiting, reading.changes.begin());
        --reading.waiting;
    }
}

void Change(KeyReading& reading, bool down, std::int64_t now)
{
    CatchUp(reading, now);
    const bool latest = reading.down != (reading.waiting % 2 == 1);
    if (down == latest)
        return;
    if (reading.waiting == kMostWaitingChanges) {
        --reading.waiting;
        return;
    }
    reading.changes[reading.waiting++] = now;
    CatchUp(reading, now);
}

bool Read(KeyReading& reading, std::int64_t now)
{
    CatchUp(reading, now);
    if (reading.readAt == kUnread)
        reading.readAt = now;
    return reading.down;
}

void Set(KeyReading& reading, bool down)
{
    reading = KeyReading{};
    reading.down = down;
}

// What the game's polls read; a left or right Shift, Control or Alt holds the combined key.
bool ReadsDown(int virtualKey)
{
    const std::int64_t now = HostClockNanoseconds();
    std::lock_guard lock(gReadingMutex);
    bool down = Read(gReadings[virtualKey], now);
    for (const SidedKey& sided : kSidedKeys) {
        if (virtualKey == sided.combined)
            down = Read(gReadings[sided.left], now) || Read(gReadings[sided.right], now) || down;
    }
    return down;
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
        Set(gReadings[virtualKey], down);
    }
    SetDown(virtualKey, down);
}

void HostKeyEvent(int virtualKey, bool down)
{
    if (!InRange(virtualKey))
        return;
    {
        std::lock_guard lock(gReadingMutex);
        Change(gReadings[virtualKey], down, HostClockNanoseconds());
    }
    SetDown(virtualKey, down);
}

void HostReleaseAllKeys()
{
    for (auto& key : gDown)
        key = false;
    std::lock_guard lock(gReadingMutex);
    for (KeyReading& reading : gReadings)
        Set(reading, false);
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
