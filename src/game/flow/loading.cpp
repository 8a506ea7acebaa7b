#include "game/flow/loading.h"

#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/surf.h"
#include "game/car/gamebits.h"
#include "game/flow/enginelinks.h"
#include "game/flow/gameservices.h"
#include "game/flow/race.h"
#include "game/flow/welcome.h"
#include "game/hud/endstage.h"
#include "host/win32/output.h"

#include <cstdio>

namespace {

constexpr const char* kSource = "Loading";

constexpr int kBarSteps = 26;
constexpr int kBarWidthOf640 = 213;
constexpr int kNarrowScreen = 512;
constexpr int kPathSize = 260;

std::uint8_t guStep = 0;
std::uint8_t guMostSteps = 0;
QV_SURFACE* gpBarSurface = nullptr;
QV_SURFACE* gpLineSurface = nullptr;

int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : 0;
}

int ScreenHeight()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 0;
}

bool FinaleScreenDue()
{
    return !gboInRallySchool && gboFinaleDue;
}

QV_SURFACE* LoadCdImage(const char* name)
{
    char path[kPathSize];
    const char* data = QvGetCDPath();
    if (std::snprintf(path, sizeof path, "%s%s", data != nullptr ? data : "", name) >= kPathSize)
        return nullptr;
    return LoadImageToSurface(nullptr, path, 1, 1, QV_PATH_FULL);
}

void ShowPicture(const char* basePath)
{
    char path[kPathSize];
    int written;
    if (gboInRallySchool) {
        const char* data = QvGetCDPath();
        written = std::snprintf(path, sizeof path, "%s\\rallschl\\images\\loading\\r_school.bmp", data != nullptr ? data : "");
    } else {
        written = std::snprintf(path, sizeof path, "%s.%s", basePath, ScreenWidth() < kNarrowScreen ? "LOL" : "LOA");
    }
    gboLoadingPictureShown = FALSE;
    if (written < 0 || written >= kPathSize) {
        QvTryBoolFailed("Loading picture path does not fit its buffer", __LINE__, kSource);
        return;
    }
    QV_SURFACE* picture = LoadImageToSurface(nullptr, path, 1, 1, QV_PATH_FULL);
    if (picture == nullptr)
        return;
    gboLoadingScreenUp = TRUE;
    QvDestroySurface(picture, kSource, __LINE__);
    gboLoadingPictureShown = TRUE;
}

}  // namespace

BOOL gboLoadingPictureShown = FALSE;
BOOL gboLoadingScreenUp = FALSE;

int LoadingBarWidth(int screenWidth, int step)
{
    return screenWidth * kBarWidthOf640 * step / (640 * kBarSteps);
}

int LoadingStep()
{
    return guStep;
}

void Loading_Begin(const char* basePath, int steps)
{
    gpBarSurface = nullptr;
    gpLineSurface = nullptr;
    if (FinaleScreenDue()) {
        CongratsScreen();
        return;
    }
    guStep = 0;
    guMostSteps = static_cast<std::uint8_t>(steps);
    ShowPicture(basePath);
    QvPresentFrame();
}

int Loading_IsShown()
{
    if (FinaleScreenDue())
        return 0;
    return gboLoadingPictureShown ? 1 : 0;
}

void Loading_Step()
{
    if (!Loading_IsShown())
        return;
    if (!gboInRallySchool) {
        Loading_DrawBar(guStep);
        if (guStep < guMostSteps)
            ++guStep;
    }
    QvPresentFrame();
}

void Loading_DrawBar(int step)
{
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    const int left = w >= kNarrowScreen ? 386 : 350;
    if (gpBarSurface == nullptr)
        gpBarSurface = LoadCdImage("IMAGES\\LOADING\\BAR.BMP");
    if (gpBarSurface != nullptr && d2d != nullptr) {
        const auto width = static_cast<std::int16_t>(LoadingBarWidth(w, step));
        QV_RECT source = {0, 0, width, static_cast<std::int16_t>(13 * h / 480)};
        QV_RECT destination = {static_cast<std::int16_t>(left * w / 640),
                               static_cast<std::int16_t>(w < kNarrowScreen ? 106 : 216 * h / 480), width,
                               source.height};
        QvBlitPC(gpBarSurface, &source, &d2d->BackSurface, &destination, 0, 0, FALSE, 0);
    }
    if (gpLineSurface == nullptr) {
        gpLineSurface = LoadCdImage("IMAGES\\LOADING\\LINE.BMP");
        return;
    }
    if (d2d != nullptr) {
        QV_RECT source = {0, 0, 1, 1};
        QV_RECT destination = {static_cast<std::int16_t>(left * w / 640), static_cast<std::int16_t>(205 * h / 480),
                               static_cast<std::int16_t>(216 * w / 640), 1};
        QvBlitPC(gpLineSurface, &source, &d2d->BackSurface, &destination, 0, 0, FALSE, 0);
    }
}

void Loading_End()
{
    if (!(gpGame_Data->uFlags & GAME_FLAG_DEMO))
        FadeIn(TicksPerSecond() / 2);
    for (int i = 0; i < 2; ++i) {
        if (d2d != nullptr)
            QvClearSurface(&d2d->BackSurface);
        QvPresentFrame();
    }
    gboLoadingScreenUp = FALSE;
}

void CongratsScreen()
{
    OutputDebugString("\nENTERING CONGRATS SCREEN\n");
    QvLog("\nENTERING CONGRATS SCREEN\n");
}
