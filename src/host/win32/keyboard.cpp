#include "host/win32/keyboard.h"

#include "host/win32/clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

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

// A key the window system lets go sooner than this after it went down reads as down until then.
constexpr std::int64_t kShortestPressNanoseconds = 50'000'000;

std::array<std::atomic<bool>, kKeyCount> gDown{};
std::array<std::atomic<bool>, kKeyCount> gPressedSinceRead{};
std::array<std::atomic<std::int64_t>, kKeyCount> gDownAt{};
// When a short press's key reads as up again; 0 when no short press holds it.
std::array<std::atomic<std::int64_t>, kKeyCount> gHeldUntil{};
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

// What the game's polls read: down while the key is held, and after a short press until it has
// lasted the shortest press.
bool ReadsDown(int virtualKey)
{
    if (gDown[virtualKey])
        return true;
    const std::int64_t until = gHeldUntil[virtualKey];
    return until != 0 && HostClockNanoseconds() < until;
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
    SetOne(virtualKey, down);
    for (const SidedKey& sided : kSidedKeys) {
        if (virtualKey == sided.left || virtualKey == sided.right)
            SetOne(sided.combined, gDown[sided.left] || gDown[sided.right]);
    }
}

void HostKeyEvent(int virtualKey, bool down)
{
    if (!InRange(virtualKey))
        return;
    if (down && !gDown[virtualKey]) {
        gDownAt[virtualKey] = HostClockNanoseconds();
    } else if (!down && gDown[virtualKey]) {
        const std::int64_t until = gDownAt[virtualKey] + kShortestPressNanoseconds;
        gHeldUntil[virtualKey] = until;
        for (const SidedKey& sided : kSidedKeys) {
            if (virtualKey == sided.left || virtualKey == sided.right)
                gHeldUntil[sided.combined] = std::max(gHeldUntil[sided.combined].load(), until);
        }
    }
    HostSetKeyState(virtualKey, down);
}

void HostReleaseAllKeys()
{
    for (auto& key : gDown)
        key = false;
    for (auto& until : gHeldUntil)
        until = 0;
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
