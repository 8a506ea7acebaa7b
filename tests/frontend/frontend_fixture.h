// The front end over the demo home: one home written once for the whole test program (the
// settings file and the registry are put back before every test), fresh heaps, the game window,
// and the front end brought up by its first frame with the timer stopped, so that a test gives
// it its ticks itself.
#pragma once

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/timer.h"
#include "frontend/frontend.h"
#include "frontend/menutree.h"
#include "game/flow/gamestates.h"
#include "host/win32/clock.h"
#include "host/win32/keyboard.h"
#include "host/win32/window.h"
#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/startup.h"
#include "support/demo_home.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace frontend_fixture {

// The home every front-end test reads; written on first use.
inline const TempHome& DemoHome()
{
    static const TempHome home;
    static const bool written = WriteTestDemoHome(home.path());
    EXPECT_TRUE(written);
    return home;
}

inline std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class FrontendTest : public testing::Test {
protected:
    void SetUp() override
    {
        const TempHome& home = DemoHome();
        ::setenv("QV_HOME", home.path().c_str(), 1);
        static const std::string registry = ReadWhole(std::filesystem::path(home.path()) / "registry.ini");
        home.Write("registry.ini", registry);
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(home.path()) / "c/qvrally/save/zeVurud.cfg", ignored);
        HostReleaseAllKeys();
        QvInitialiseTempHeap(0x300000);
        QvInitialiseHeap(0xE80000);
        ASSERT_TRUE(InitGameWindow(nullptr, &ghMainWindow, "Quorvel Rally", QvWindowProc));
        gfIsActive = TRUE;
        gfQuitProgram = 0;
        // The game record outlives a test: cleared, it is built afresh as on a first start.
        *pGameInfo = GAME_INFO{};
        gboInFrontend = TRUE;
        gboGoIntoGame = FALSE;
        gboInRallySchool = FALSE;
        gboFrontendReinit = 1;
        gboReturnedFromGame = FALSE;
        gboFirstGameFrame = TRUE;
    }

    void TearDown() override
    {
        QvStopTimerProcedure();
        QvReleaseDirectDrawOnReset();
        // The texts lie in the heap that the clean-ups give back.
        QvFreeLanguageText();
        QvCallAllDestructors();
        if (IsWindow(ghMainWindow))
            DestroyWindow(ghMainWindow);
        ghMainWindow = nullptr;
        UnregisterClass("Quorvel Rally", nullptr);
        while (QuitCode() != -1) {
        }
    }

    const std::string& Home() const { return DemoHome().path(); }
    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::path(Home()) / relative);
    }

    // The first frame: the front end starts up and builds its menus; the timer is stopped so
    // that the test ticks it.
    void StartFrontend()
    {
        FrontendFrame();
        QvStopTimerProcedure();
    }

    // The tick after the given milliseconds of the virtual clock.
    static void Tick(int milliseconds = 23)
    {
        HostSetVirtualClock(HostClockNanoseconds() + static_cast<std::int64_t>(milliseconds) * 1000000);
        FrontendTimerTick();
    }

    // Ticks until the slide that opens the front end has ended and the main menu takes input.
    void StartOnMainMenu()
    {
        StartFrontend();
        for (int tick = 0; tick < 20 && gnFrontendTickState != TICK_INPUT; ++tick)
            Tick();
        ASSERT_EQ(gnFrontendTickState, TICK_INPUT);
        ASSERT_EQ(gpCurrentMenu, &MainMenu);
    }

    // A key pressed for one tick and let go, then ticks until the move it started has ended and
    // the menu takes every input again (the main menu's wheel keeps select and back off while it
    // turns; a set-up menu's panels swing in for up to 27 ticks after its slide).
    static void Press(int key)
    {
        HostSetKeyState(key, true);
        Tick();
        HostSetKeyState(key, false);
        for (int tick = 0; tick < 60 && gboInFrontend; ++tick) {
            Tick();
            const QV_MENU* menu = gpCurrentMenu;
            if (gnFrontendTickState == TICK_INPUT && menu != nullptr && menu->boSelectEnabled)
                break;
        }
    }

    // One drawn and presented frame.
    static void Draw()
    {
        gnTicksSinceDraw = 0;
        FrontendFrame();
    }

    // The wParam of the quit message waiting in the queue, or -1 without one.
    static int QuitCode()
    {
        MSG message{};
        if (!PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            return -1;
        return static_cast<int>(message.wParam);
    }

    // The 8-bit index at (x, y) of a display surface.
    static BYTE PixelAt(QV_SURFACE& surface, int x, int y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const BYTE value = static_cast<const BYTE*>(desc.lpSurface)[y * desc.lPitch + x];
        EXPECT_EQ(surface.lpSurface->Unlock(nullptr), DD_OK);
        return value;
    }

    // How many pixels of the rectangle hold the index.
    static int PixelsOf(QV_SURFACE& surface, int x0, int y0, int x1, int y1, BYTE index)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                count += static_cast<const BYTE*>(desc.lpSurface)[y * desc.lPitch + x] == index ? 1 : 0;
        }
        EXPECT_EQ(surface.lpSurface->Unlock(nullptr), DD_OK);
        return count;
    }
};

}  // namespace frontend_fixture
