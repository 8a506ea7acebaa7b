#include "engine/sys/main.h"

#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/timer.h"
#include "host/backend/headless.h"
#include "host/win32/process.h"
#include "host/winmm/timer.h"
#include "support/disc_wait.h"
#include "support/temp_home.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class WindowProcedure : public testing::Test {
protected:
    TempHome home;
    void SetUp() override
    {
        ASSERT_TRUE(InitGameWindow(nullptr, &ghMainWindow, "Quorvel Rally", QvWindowProc));
        gboStageInitialised = 0;
        gboDeactivatePause = 0;
    }
    // The window's clean-up destroys it and gives back its class.
    void TearDown() override { QvCallAllDestructors(); }
};

TEST_F(WindowProcedure, TheWindowIsActiveFromItsCreation)
{
    EXPECT_EQ(gfIsActive, 1);
}

struct SwallowedCase {
    UINT message;
    WPARAM wParam;
};

class Swallowed : public WindowProcedure, public testing::WithParamInterface<SwallowedCase> {};

// Alt+F4, the system menu keys, the screen saver and monitor power-down leave the game alone.
TEST_P(Swallowed, LeavesTheWindowAlone)
{
    EXPECT_EQ(SendMessage(ghMainWindow, GetParam().message, GetParam().wParam, 0), 0);
    EXPECT_TRUE(IsWindow(ghMainWindow));
    EXPECT_EQ(gfIsActive, 1);
}

INSTANTIATE_TEST_SUITE_P(Messages, Swallowed,
                         testing::Values(SwallowedCase{WM_CLOSE, 0}, SwallowedCase{WM_SYSCOMMAND, SC_CLOSE},
                                         SwallowedCase{WM_SYSCOMMAND, SC_KEYMENU},
                                         SwallowedCase{WM_SYSCOMMAND, SC_MOUSEMENU | 2},
                                         SwallowedCase{WM_SYSCOMMAND, SC_SCREENSAVE},
                                         SwallowedCase{WM_SYSCOMMAND, SC_MONITORPOWER},
                                         SwallowedCase{WM_SYSKEYDOWN, 0x73}, SwallowedCase{WM_ERASEBKGND, 0},
                                         SwallowedCase{WM_PAINT, 0}, SwallowedCase{WM_PALETTECHANGED, 0}));

struct ActivationCase {
    int stageInitialised;
    WPARAM active;
    int pauseRequest;
};

class Activation : public WindowProcedure, public testing::WithParamInterface<ActivationCase> {};

TEST_P(Activation, LosingFocusDuringAStageAsksForAPause)
{
    gboStageInitialised = GetParam().stageInitialised;
    SendMessage(ghMainWindow, WM_ACTIVATEAPP, GetParam().active, 0);
    EXPECT_EQ(gfIsActive, static_cast<int>(GetParam().active));
    EXPECT_EQ(gboDeactivatePause, GetParam().pauseRequest);
}

INSTANTIATE_TEST_SUITE_P(Focus, Activation,
                         testing::Values(ActivationCase{1, FALSE, 1}, ActivationCase{0, FALSE, 0},
                                         ActivationCase{1, TRUE, 0}));

TEST_F(WindowProcedure, FullScreenHidesTheCursorOverTheWindow)
{
    SendMessage(ghMainWindow, WM_SETCURSOR, 0, 0);
    EXPECT_EQ(SetCursor(LoadCursor(nullptr, IDC_ARROW)), nullptr);
}

TEST_F(WindowProcedure, PumpDispatchesAndLeavesTheQuitForTheLoop)
{
    PostMessage(ghMainWindow, WM_ACTIVATEAPP, FALSE, 0);
    PostQuitMessage(3);
    PostMessage(ghMainWindow, WM_ACTIVATEAPP, TRUE, 0);
    QvPumpMessages();
    EXPECT_EQ(gfIsActive, 0);
    MSG message;
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, WM_ACTIVATEAPP);
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.wParam, 3u);
}

TEST(StateHandler, SuspendAndResumePairUp)
{
    struct Step {
        void (*call)();
        const char* report;
    };
    const Step steps[] = {
        {QvSuspendStateHandler, nullptr},
        {QvSuspendStateHandler, "QvSuspendStateHandler() : Already suspended"},
        {QvResumeStateHandler, nullptr},
        {QvResumeStateHandler, "QvResumeStateHandler() : Not suspended previously"},
        {QvSuspendStateHandler, nullptr},
        {QvResumeStateHandler, nullptr},
    };
    for (const Step& step : steps) {
        testing::internal::CaptureStderr();
        step.call();
        std::string out = testing::internal::GetCapturedStderr();
        if (step.report)
            EXPECT_NE(out.find(step.report), std::string::npos) << step.report;
        else
            EXPECT_EQ(out.find("ASSERT() failed!"), std::string::npos);
    }
}

TEST(Switches, SettersKeepTheirValue)
{
    EXPECT_EQ(QvSetActivateDispatch(0), 0);
    EXPECT_EQ(gfDispatchActivateApp, 0);
    EXPECT_EQ(QvSetActivateDispatch(1), 1);
    QvQuit();
    EXPECT_EQ(gfQuitProgram, 1);
    gfQuitProgram = 0;
}

void DeactivateFromTheTimer(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    PostMessage(HostMainWindow(), WM_ACTIVATEAPP, FALSE, 0);
}

// Without the data disc the run waits at the insert-disc prompt. The timer thread posts a loss
// of focus during the wait, which the prompt's own loop takes as a message box's loop does; the
// script's quit then ends the wait and the program normally. The run starts on the clock as the
// earlier tests left it, without a quit asked for, and leaves the disc's wait given up behind it
// to no later test. Both come well after the start-up's measure of the processor's speed, which
// sleeps a second of the clock or more.
TEST(WholeRun, FocusLossAndQuitWhileWaitingForTheDisc)
{
    GameDiscPrompt prompt;
    TempHome home;
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    gfQuitProgram = 0;
    const DWORD start = timeGetTime();
    timeSetEvent(3200, 0, DeactivateFromTheTimer, 0, TIME_ONESHOT);
    HeadlessSetScript({{start + 3500, ScriptAction::Quit, 0, ""}});
    char commandLine[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL), 0);
    EXPECT_EQ(gfIsActive, 0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
    EXPECT_GE(timeGetTime(), start + 3500);
    EXPECT_EQ(ghMainWindow, nullptr) << "the clean-up destroyed the window";
    QvResetFileLayer();
    gfQuitProgram = 0;
    // The quit that ended the wait stays queued, as the wait leaves it for the loop; the process
    // would end here.
    MSG left;
    while (PeekMessage(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// A failure found in a frame (a missing file) asks for a quit with its own exit code and raises
// the quit flag so that nothing more is loaded; the flag ends the loop before the message is
// taken, and the run must still end with the failure's code.
int FailInTheFrame()
{
    PostQuitMessage(1);
    QvQuit();
    return 0;
}

TEST(WholeRun, AFailureThatAlsoRaisesTheQuitFlagEndsWithItsCode)
{
    TempHome home;
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    gfQuitProgram = 0;
    QvSetFrontendHooks(nullptr, FailInTheFrame, nullptr);
    HeadlessSetScript({{timeGetTime() + 5000, ScriptAction::Quit, 0, ""}});
    char commandLine[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL), 1);
    // The run ended before the script's quit, which would end a later test's wait.
    HeadlessSetScript({});
    QvSetFrontendHooks(nullptr, nullptr, nullptr);
    QvResetFileLayer();
    gfQuitProgram = 0;
    MSG left;
    while (PeekMessage(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace
