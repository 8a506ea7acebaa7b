/*
 * Turns a polled key state into separate key events for the menus. ReadMenuKey compares the key
 * from QvGetPressedKey with the one remembered from the last call, and two flags carry it from
 * first report to first repeat to steady repeat.
 */
#include "engine/sys/keyrepeat.h"

#include "engine/sys/input.h"
#include "host/win32/clock.h"

#include <cstdint>

namespace {

constexpr int kNoKey = -1;

// Only the tick reads the menu key, so the state is the timer thread's own.
int gnLastKey = kNoKey;
bool gboKeyPressed = false;
bool gboKeyRepeating = false;
DWORD guLastReportTime = 0;
DWORD guNow = 0;

}  // namespace

DWORD GetMilliseconds()
{
    std::int64_t seconds = 0;
    int milliseconds = 0;
    HostWallClock(&seconds, &milliseconds);
    // The cut may wrap between two calls: from 0xFFFFFF00 to 0x100 the unsigned difference is
    // still 512.
    return static_cast<DWORD>(seconds * 1000 + milliseconds);
}

int ReadMenuKey(int* shift)
{
    const int key = QvGetPressedKey(shift);
    int result = 0;
    if (key == kNoKey) {
        gboKeyPressed = false;
        gboKeyRepeating = false;
        guLastReportTime = guNow;
        return 0;
    }
    // Changing keys without a release restarts the sequence, so the new key is reported on this
    // very call.
    if (key != gnLastKey) {
        gboKeyPressed = false;
        gboKeyRepeating = false;
        gnLastKey = key;
    }
    guNow = GetMilliseconds();
    if (!gboKeyRepeating) {
        if (!gboKeyPressed) {
            guLastReportTime = guNow;
            gboKeyPressed = true;
            result = key;
        } else if (guNow - guLastReportTime > MENU_KEY_FIRST_REPEAT_MS) {
            gboKeyRepeating = true;
            result = key;
            guLastReportTime = guNow;
        }
    } else if (guNow - guLastReportTime > MENU_KEY_REPEAT_MS) {
        result = key;
        guLastReportTime = guNow;
    }
    return result;
}
