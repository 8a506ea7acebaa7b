#include "common/engine_services.h"

#include "engine/sys/debug.h"

#include <array>
#include <bit>

namespace {

constexpr const char* kSource = "common/engine_services";

constexpr int kKeyboards = 2;
constexpr int kActionBits = 16;
constexpr int kControllers = 18;

std::array<std::array<BYTE, kActionBits>, kKeyboards> gaKeyBindings{};
std::array<int, kControllers> gaControllerTypes = [] {
    std::array<int, kControllers> types{};
    types.fill(-1);
    types[0] = types[1] = 1;
    return types;
}();
BYTE guObjectDetailLimit = 3;
int gnLowTextureDetail = 0;
int gn3DBitmapsEnabled = 1;

int ActionBitIndex(int action)
{
    if (action <= 0 || action >= (1 << kActionBits) || !std::has_single_bit(static_cast<unsigned>(action)))
        return -1;
    return std::countr_zero(static_cast<unsigned>(action));
}

}  // namespace

BOOL boThisIsPodiumStage = FALSE;
BOOL gboInRallySchool = FALSE;

int QvGetKeyBinding(int action, int keyboard)
{
    if (keyboard < 0 || keyboard >= kKeyboards) {
        QvTryBoolFailed(QvFormatString("%d is an invalid keyboard number", keyboard), __LINE__, kSource);
        return 0;
    }
    const int bit = ActionBitIndex(action);
    if (bit < 0) {
        QvTryBoolFailed("Error - invalid joypad function", __LINE__, kSource);
        return 0;
    }
    return gaKeyBindings[keyboard][bit];
}

void QvSetKeyBinding(int keyboard, int action, int key)
{
    if (action == 0)
        return;
    const int bit = ActionBitIndex(action);
    if (bit < 0 || keyboard < 0 || keyboard >= kKeyboards) {
        QvTryBoolFailed("Error - redefining keyboard - invalid joypad function", __LINE__, kSource);
        return;
    }
    gaKeyBindings[keyboard][bit] = static_cast<BYTE>(key);
}

int QvGetControllerType(int controller)
{
    if (controller < 0 || controller >= kControllers)
        return -1;
    return gaControllerTypes[controller];
}

void QvSetControllerType(int controller, int type)
{
    if (controller < 0 || controller >= kControllers)
        return;
    gaControllerTypes[controller] = type;
}

int QvPrintTextScaled(int x, int y, const char* text, QV_FONT* font, QV_SURFACE* destination,
                      const BYTE* colour, int flags)
{
    return y;
}

QV_SURFACE* QvGetBackSurface()
{
    return nullptr;
}

void QvSetObjectDetailLimit(int level)
{
    guObjectDetailLimit = static_cast<BYTE>(level);
}

BYTE QvGetObjectDetailLimit()
{
    return guObjectDetailLimit;
}

void QvSetLowTextureDetail(int low)
{
    gnLowTextureDetail = low != 0 ? 1 : 0;
}

int QvGetLowTextureDetail()
{
    return gnLowTextureDetail;
}

void QvSet3DBitmapsEnabled(int enabled)
{
    gn3DBitmapsEnabled = enabled;
}

int QvGet3DBitmapsEnabled()
{
    return gn3DBitmapsEnabled;
}

void SetSpeechVolume(int percent) {}
void SetEffectsVolume(int percent) {}
void SetMusicVolume(int percent) {}

int SetupRepair_GetPlaqueFrame()
{
    return 0;
}
