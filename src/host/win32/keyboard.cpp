#include "host/win32/keyboard.h"

#include <array>
#include <atomic>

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

std::array<std::atomic<bool>, kKeyCount> gDown{};
std::array<std::atomic<bool>, kKeyCount> gPressedSinceRead{};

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

}  // namespace

SHORT GetAsyncKeyState(int virtualKey)
{
    if (!InRange(virtualKey))
        return 0;
    int state = gDown[virtualKey] ? 0x8000 : 0;
    if (gPressedSinceRead[virtualKey].exchange(false))
        state |= 1;
    return static_cast<SHORT>(state);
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

void HostReleaseAllKeys()
{
    for (auto& key : gDown)
        key = false;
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
