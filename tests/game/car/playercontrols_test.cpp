/*
 * Checks how a player's buttons, keys and stick become the steering, throttle, brake, handbrake,
 * hop and gear inputs of a car, and when Escape asks for a pause. Most tests put button bits
 * straight into a controller record and call PlayerControls_Read; others set host keys or a
 * virtual stick first and let the controller reading fill the record. The results are read back
 * from the mechanics of car 0, or from the log for the pause. The reader remembers things between
 * calls, such as held buttons and reports already made, so PlayerControls_Reset and
 * ResetPauseState mark the start of a stage.
 */
#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/input.h"
#include "game/car/carcontrols.h"
#include "game/car/playercontrols.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/pause.h"
#include "game/flow/replay.h"
#include "host/win32/keyboard.h"
#include "host/winmm/joystick.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The middle of the stick's 0 to 65535 range; 0 is full left or full forward.
constexpr DWORD kCentre = 32768;

// The six driving inputs as one value, so that a single comparison also catches an input that
// should have stayed at zero.
struct Inputs {
    std::int32_t left, right, accel, brake, handbrake, hop;
    bool operator==(const Inputs&) const = default;
};

// Runs each test against its own zeroed game data by pointing gpGame_Data at a member, and puts
// the old pointer back afterwards. The virtual stick shows up as controller 2, and players 0 and 1
// start on controllers 0 and 1.
class PlayerControls : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&m_gameData, 0, sizeof m_gameData);
        m_savedGameData = gpGame_Data;
        gpGame_Data = &m_gameData;
        HostUnplugAllJoysticks();
        HostReleaseAllKeys();
        // Plugged in before the search, which is what gives the stick its controller record.
        m_joystick = HostPlugVirtualJoystick(8);
        QvSearchControllers(2);
        // Read once with nothing held: no button an earlier test wrote stays in a record.
        QvReadAllControllers();
        ClearAllCarRecords();
        PlayerControls_Reset();
        // As a stage starts, outside the school: no player has finished it, and no pause is open.
        gboInRallySchool = FALSE;
        ResetStageEndFlags();
        ResetPauseState();
        for (int p = 0; p < 2; ++p) {
            Controls(p).uControllerNumber = static_cast<WORD>(p);
            Controls(p).nControllerType = CONTROLLER_JOYPAD;  // saved for another kind: default masks
        }
        Mech().nGearboxMode = 1;
    }

    void TearDown() override
    {
        // A pause the reads asked for is not left pending for a later test's stage.
        ResetPauseState();
        HostUnplugAllJoysticks();
        HostReleaseAllKeys();
        QvSearchControllers(2);
        gpGame_Data = m_savedGameData;
    }

    PLAYER_CONTROLS& Controls(int p) { return m_gameData.aPlayers[p].Controls; }
    static CAR_MECHANICS& Mech() { return gaCarMechanics[0]; }
    // Bonus bytes are named by numbers that start at 35, so BonusByte(37) is auBonus[2]. A number
    // below 35 would index before the array.
    std::uint8_t& BonusByte(int byte) { return m_gameData.auBonus[byte - 35]; }

    // Player 0 reads a controller whose last read gave these buttons.
    static void ReadWith(int controller, DWORD held, DWORD fresh = 0)
    {
        // Writes the record directly and does not read the hardware afterwards, since that would
        // replace these bits with the real key state. Fresh is passed separately because a new
        // press and a held button are different words in the record.
        QV_CONTROLLER* record = QvGetController(controller);
        record->uButtons = held;
        record->uNewButtons = fresh;
        PlayerControls_Read(&Mech(), 0, 0);
    }

    static Inputs Current()
    {
        const CAR_MECHANICS& m = Mech();
        return {m.nSteerLeftIn, m.nSteerRightIn, m.nAccelIn, m.nBrakeIn, m.nHandbrakeIn, m.nHopIn};
    }

    GAME_DATA m_gameData{};
    GAME_DATA* m_savedGameData = nullptr;
    int m_joystick = -1;
};

// GoogleTest finds this by argument-dependent lookup and prints the fields when a comparison
// fails, instead of raw bytes. It has to stay in the same namespace as Inputs.
void PrintTo(const Inputs& in, std::ostream* os)
{
    *os << "{" << in.left << "," << in.right << "," << in.accel << "," << in.brake << "," << in.handbrake << ","
        << in.hop << "}";
}

constexpr std::int32_t F = kFullInput;

TEST_F(PlayerControls, HeldFlagsDriveTheInputsThroughTheDefaultMasks)
{
    struct Case {
        DWORD held;
        Inputs expected;
    };
    // Left and right together cancel to nothing. The handbrake is a plain 0 or 1, unlike the
    // steering and pedals, which go to full input.
    const Case kCases[] = {
        {0x0, {0, 0, 0, 0, 0, 0}},         {0x1, {F, 0, 0, 0, 0, 0}},     {0x2, {0, F, 0, 0, 0, 0}},
        {0x3, {0, 0, 0, 0, 0, 0}},         {0x4, {0, 0, F, 0, 0, 0}},     {0x8, {0, 0, 0, F, 0, 0}},
        {0x100, {0, 0, 0, 0, 1, 0}},       {0x1 | 0x4 | 0x100, {F, 0, F, 0, 1, 0}},
    };
    for (const Case& c : kCases) {
        ReadWith(0, c.held);
        EXPECT_EQ(Current(), c.expected) << std::hex << c.held;
        EXPECT_EQ(Mech().boAnalogSteer, 0);
    }
}

TEST_F(PlayerControls, GearRequestsComeFromNewPressesExceptWithBrakeToReverse)
{
    struct Case {
        int mode;
        DWORD held, fresh;
        int expected;
    };
    // With both gear buttons newly pressed, 0x280, down wins. A button that is held but not new
    // asks for nothing, and mode 2 ignores both buttons.
    constexpr Case kCases[] = {
        {1, 0x200, 0x200, 1},  {1, 0x80, 0x80, -1}, {1, 0x280, 0x280, -1}, {1, 0x200, 0, 0},
        {0, 0x200, 0x200, 1},  {0, 0x80, 0x80, -1}, {2, 0x200, 0x200, 0},  {2, 0x80, 0x80, 0},
    };
    for (const Case& c : kCases) {
        Mech().nGearboxMode = c.mode;
        ReadWith(0, c.held, c.fresh);
        EXPECT_EQ(Mech().nGearRequest, c.expected) << c.mode << " " << std::hex << c.fresh;
    }
}

TEST_F(PlayerControls, TheViewButtonStepsTheCameraOncePerPress)
{
    // A blend runs, so a step only changes the preferred view: from the near chase to the far.
    // The cameras are given back as they were for the tests after.
    const CAMERA_VIEW displayed = gDisplayedCamera[0];
    const CAMERA_VIEW preferred = gCameraViews[1];
    gDisplayedCamera[0].nKind = kCameraKindBlend;
    gboCameraSwap[0] = 0;
    gCameraViews[1].nKind = kCameraKindNearChase;
    struct Read {
        DWORD fresh;
        bool steps;
    };
    // The second read still marks 0x40 as new, yet must not step: the reader itself waits for a
    // read with the button up. The third entry is that read, so the fourth steps again.
    constexpr Read kReads[] = {{0x40, true}, {0x40, false}, {0, false}, {0x40, true}};
    for (const Read& r : kReads) {
        // Cleared before each read, so the flag seen afterwards belongs to that read alone.
        m_gameData.aPlayers[0].uViewFlags = 0;
        ReadWith(0, r.fresh, r.fresh);
        EXPECT_EQ(m_gameData.aPlayers[0].uViewFlags, r.steps ? 1 << 2 : 0) << std::hex << r.fresh;
    }
    // The cameras are globals outside the game data that the fixture swaps, so they have to be put
    // back by hand.
    gDisplayedCamera[0] = displayed;
    gCameraViews[1] = preferred;
}

TEST_F(PlayerControls, TheControlBlocksOwnMasksServeTheTypeTheyWereSetFor)
{
    // The stored masks apply when this type matches the controller being read. The fixture stores
    // a joypad against a keyboard to get the default masks; here the two agree.
    Controls(0).nControllerType = CONTROLLER_KEYBOARD;
    Controls(0).auActionCodes[2] = 0x10;   // accelerate
    Controls(0).auActionCodes[3] = 0x20;   // brake
    Controls(0).auActionCodes[5] = 0x1000; // gear up
    // The gear bit is passed as new but not as held, so the request has to come from the new
    // presses through the player's own mask.
    ReadWith(0, 0x10 | 0x4, 0x1000);
    EXPECT_EQ(Mech().nAccelIn, F);
    EXPECT_EQ(Mech().nGearRequest, 1);
    ReadWith(0, 0x8 | 0x20);
    EXPECT_EQ(Mech().nBrakeIn, F);
}

TEST_F(PlayerControls, ScriptedKeysReachTheCarThroughTheKeyboardRecord)
{
    HostSetKeyState(VK_UP, true);
    HostSetKeyState(VK_LEFT, true);
    // The host keys reach the car in two stages: this call fills the controller records from them,
    // and PlayerControls_Read then works from the records. Left out, the car would still see the
    // previous keys.
    QvReadAllControllers();
    PlayerControls_Read(&Mech(), 0, 0);
    EXPECT_EQ(Current(), (Inputs{F, 0, F, 0, 0, 0}));
    HostSetKeyState(VK_UP, false);
    HostSetKeyState(VK_NUMPAD0, true);
    QvReadAllControllers();
    PlayerControls_Read(&Mech(), 0, 0);
    // Left was not released in between, so the steering stays at full while the throttle drops.
    EXPECT_EQ(Current(), (Inputs{F, 0, 0, 0, 1, 0}));
}

TEST_F(PlayerControls, APadPlayerAlsoDrivesWithHisKeyboard)
{
    Controls(0).uControllerNumber = 2;
    Controls(0).nControllerType = CONTROLLER_KEYBOARD;
    // The keyboard brakes and the pad accelerates, so both inputs are full only if the two records
    // are combined.
    QvGetController(0)->uButtons = 0x8;
    ReadWith(2, 0x4);
    EXPECT_EQ(Mech().nAccelIn, F);
    EXPECT_EQ(Mech().nBrakeIn, F);
}

// The last controller, 17, is read; from 18 on the player's keyboard drives, reported once a
// stage however often it is read.
TEST_F(PlayerControls, AStoredControllerBeyondTheRecordsFallsBackToTheKeyboard)
{
    struct Case {
        WORD number;
        int reports;
    };
    // 17 is the last valid number, 18 the first one past the end, and 40 one far beyond it.
    for (const Case c : {Case{17, 0}, Case{18, 1}, Case{40, 1}}) {
        // Forgets that a report was made, so each case can make its own. Without it the case for
        // 40 could be silenced by the one for 18.
        PlayerControls_Reset();
        Controls(0).uControllerNumber = c.number;
        QvGetController(0)->uButtons = 0x4;
        // Only a number inside the table has a record to write to. Its brake bit shows later
        // whether that controller was read at all.
        if (c.number < MAX_CONTROLLERS) {
            QvSetControllerType(c.number, CONTROLLER_ANALOG);
            QvGetController(c.number)->uButtons = 0x8;
        }
        ReportCapture output;
        for (int tick = 0; tick < 3; ++tick)
            PlayerControls_Read(&Mech(), 0, 0);
        const std::string report = "Player 1 names controller " + std::to_string(c.number) + ", there are 18";
        EXPECT_EQ(output.Occurrences(report), c.reports) << output.Text();
        EXPECT_EQ(Mech().nBrakeIn, c.reports == 0 ? F : 0) << c.number;
        EXPECT_EQ(Mech().nAccelIn, F) << c.number << ": the keyboard drives";
    }
    // The player still names controller 40 from the last case, so a reset alone is enough to bring
    // the report back.
    PlayerControls_Reset();
    ReportCapture output;
    PlayerControls_Read(&Mech(), 0, 0);
    EXPECT_EQ(output.Occurrences("names controller"), 1) << "a new stage reports it again";
}

TEST_F(PlayerControls, AnalogueStickGivesAxisInputsInStepsOf1024)
{
    QvSetControllerType(2, CONTROLLER_ANALOG);
    Controls(0).uControllerNumber = 2;
    // Turns on the axis options for steering, throttle and brake together. With the flags at 0, at
    // the end of the test, the same stick counts as a plain direction and gives full steering.
    Controls(0).uOptionFlags = 0x7;
    struct Case {
        DWORD x, y;
        Inputs expected;
        int analogue;
    };
    // Values are cut down to a multiple of 1024: half way left gives 29696, which is 29 * 1024,
    // and 65470 at full deflection becomes 64512, which is 63 * 1024.
    const Case kCases[] = {
        {16384, kCentre, {29696, 0, 0, 0, 0, 0}, 1},
        {65535, kCentre, {0, 65470 & ~0x3FF, 0, 0, 0, 0}, 1},
        {kCentre, 0, {0, 0, 64512, 0, 0, 0}, 1},
        {kCentre, 65535, {0, 0, 0, 64512, 0, 0}, 1},
    };
    for (const Case& c : kCases) {
        HostSetVirtualJoystick(m_joystick, c.x, c.y, 0);
        // The stick position has to be read into the record before the player's read, which
        // otherwise works from the previous position.
        QvReadController(2);
        PlayerControls_Read(&Mech(), 0, 0);
        EXPECT_EQ(Current(), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(Mech().nSteerLeftIn % 1024, 0);
        EXPECT_EQ(Mech().boAnalogSteer, c.analogue);
        EXPECT_EQ(Mech().boAnalogAccel, 1);
        EXPECT_EQ(Mech().boAnalogBrake, 1);
    }
    Controls(0).uOptionFlags = 0;
    HostSetVirtualJoystick(m_joystick, 0, kCentre, 0);
    QvReadController(2);
    PlayerControls_Read(&Mech(), 0, 0);
    EXPECT_EQ(Mech().boAnalogSteer, 0);
    EXPECT_EQ(Mech().nSteerLeftIn, F) << "without the axis option the stick is a direction";
}

// Taking turns, player two drives the car in slot 0 with his own controller; the replay behind
// the end-of-stage pages must pack what he drove, not what player one's controller would give.
TEST_F(PlayerControls, PlayerTwosTurnIsRecordedAsHisControllerDrivesIt)
{
    struct Case {
        const char* name;
        bool firstAnalogue;
        bool secondAnalogue;
        DWORD stickX;
        DWORD keys;
    };
    const Case kCases[] = {
        {"player one on keys, player two on a stick a quarter left", false, true, 16384, 0x4},
        {"player one on a stick, player two on keys right", true, false, kCentre, 0x2 | 0x4},
    };
    const GAME_DATA saved = m_gameData;
    for (const Case& c : kCases) {
        // Starts each case from the same controls, as the loop below rewrites the controller
        // numbers and option flags.
        m_gameData = saved;
        PlayerControls_Reset();
        m_gameData.uMode = GAME_MODE_SINGLE_RALLY | 2 << MODE_ARRANGEMENT_SHIFT;
        QvSetControllerType(2, CONTROLLER_ANALOG);
        HostSetVirtualJoystick(m_joystick, c.stickX, kCentre, 0);
        QvReadController(2);
        const bool analogue[2] = {c.firstAnalogue, c.secondAnalogue};
        for (int p = 0; p < 2; ++p) {
            // The player with the stick gets controller 2, and the other keeps the keyboard of his
            // own number.
            Controls(p).uControllerNumber = static_cast<WORD>(analogue[p] ? 2 : p);
            Controls(p).uOptionFlags = analogue[p] ? 0x7 : 0;
        }
        // Player one's turn, then player two's in the same slot.
        guCurrentPlayer = 0;
        QvGetController(0)->uButtons = c.keys;
        // Player one drives slot 0 first, so anything of his that the recording picked up by
        // mistake would differ from what player two drove.
        PlayerControls_Read(&Mech(), 0, 0);
        guCurrentPlayer = 1;
        QvGetController(1)->uButtons = c.keys;
        PlayerControls_Read(&Mech(), 1, 0);
        const Inputs driven = Current();
        // Packs the inputs into a frame and unpacks them into the same car. They must come back as
        // driven, and the analogue flag must be player two's.
        REPLAY_FRAME_STATESAVE frame{};
        ReplayPackCarInput(&frame, 0);
        std::uint8_t done = 0;
        ReplayUnpackCarInput(&frame, 0, &done);
        EXPECT_EQ(Current(), driven) << c.name;
        EXPECT_EQ(Mech().boAnalogSteer, c.secondAnalogue ? 1 : 0) << c.name;
    }
    guCurrentPlayer = 0;
    m_gameData = saved;
}

TEST_F(PlayerControls, MirrorAndRearSteerBitsSwapTheSteering)
{
    // Either bit on its own swaps the sides: holding left must steer right.
    for (BYTE bit : {0x10, 0x20}) {
        BonusByte(37) = bit;
        ReadWith(0, 0x1);
        EXPECT_EQ(Current(), (Inputs{0, F, 0, 0, 0, 0})) << int(bit);
    }
    // The swap applies to the axis as well: a stick pushed fully left must give a steering value
    // on the right.
    BonusByte(37) = 0x20;
    QvSetControllerType(2, CONTROLLER_ANALOG);
    Controls(0).uControllerNumber = 2;
    Controls(0).uOptionFlags = 0x4;
    HostSetVirtualJoystick(m_joystick, 0, kCentre, 0);
    QvReadController(2);
    PlayerControls_Read(&Mech(), 0, 0);
    EXPECT_EQ(Mech().nSteerLeftIn, 0);
    EXPECT_GT(Mech().nSteerRightIn, 0);
}

TEST_F(PlayerControls, AlternateKeyThrottleGivesAPulseAtEachChange)
{
    BonusByte(38) = 0x08;
    std::vector<std::int32_t> throttle;
    for (int n = 0; n < 5; ++n) {
        // Accelerate is held through all five reads, and the handbrake bit joins it on the last
        // one.
        ReadWith(0, 0x4 | 0x100 * (n == 4));
        throttle.push_back(Mech().nAccelIn);
        EXPECT_EQ(Mech().nHandbrakeIn, 0);
    }
    // The pulse falls by a third of its height at each read: 65469, 43646, 21823, then nothing.
    // The fifth read stays at zero because accelerate is still held; the handbrake has to be
    // pressed alone to count as a change.
    const std::int32_t third = 21823;
    EXPECT_EQ(throttle, (std::vector<std::int32_t>{QvFixedMul(F, 3 * third), QvFixedMul(F, 2 * third),
                                                    QvFixedMul(F, third), 0, 0}));
    ReadWith(0, 0x100);
    EXPECT_EQ(Mech().nAccelIn, QvFixedMul(F, 3 * third)) << "handbrake alone starts the next pulse";
    EXPECT_EQ(Mech().nHandbrakeIn, 0);
}

// The button gives a hop of 1 in place of the handbrake, and the hop goes back to 0 at the first
// read without it.
TEST_F(PlayerControls, TheHopBitMovesTheHandbrakeToTheHop)
{
    BonusByte(36) = 0x40;
    ReadWith(0, 0x100);
    EXPECT_EQ(Current(), (Inputs{0, 0, 0, 0, 0, 1}));
    ReadWith(0, 0);
    EXPECT_EQ(Mech().nHopIn, 0);
}

// A pause request is observed through the log, so each test runs with logging on and a temporary
// home to hold the file.
class PauseKey : public PlayerControls {
protected:
    void SetUp() override
    {
        PlayerControls::SetUp();
        // Set before the log is opened, so that logging is already on by then.
        setenv("QV_LOG", "1", 1);
        QvOpenLog("c:\\error.txt");
    }
    void TearDown() override
    {
        QvCloseLog();
        unsetenv("QV_LOG");
        // A night event left on would keep later tests from pausing.
        gaCarDynamics[1].nNightEvent = 0;
        PlayerControls::TearDown();
    }

    // Reads with Escape up or down, one read per entry, as the given car.
    static void Reads(std::initializer_list<bool> escape, int car = 0)
    {
        for (bool down : escape) {
            HostSetKeyState(VK_ESCAPE, down);
            PlayerControls_Read(&gaCarMechanics[car], car, car);
        }
        HostSetKeyState(VK_ESCAPE, false);
    }

    // What the reads logged since the last call.
    std::string TakeLog()
    {
        // Closed so that everything written is in the file before it is read. Reopening starts it
        // empty, so the next call returns only newer lines.
        QvCloseLog();
        std::string log = m_home.Read("c/error.txt");
        QvOpenLog("c:\\error.txt");
        return log;
    }

    static int Count(const std::string& log, const std::string& line)
    {
        int n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }

    TempHome m_home;
};

TEST_F(PauseKey, HoldingEscapePausesOnceUntilItIsSeenUpAgain)
{
    // The three reads with the key down each log the press, but only the first of them starts a
    // pause.
    Reads({false, true, true, true});
    std::string log = TakeLog();
    EXPECT_EQ(Count(log, "Pause Button Pressed..."), 3);
    EXPECT_EQ(Count(log, "Doing Pause Mode..."), 1);
    Reads({false, true});
    EXPECT_EQ(Count(TakeLog(), "Doing Pause Mode..."), 1);
}

TEST_F(PauseKey, NoPauseDuringANightEventNorFromTheSecondSplitScreenPlayer)
{
    // The event is set on car 1 while car 0 does the reading: the press is still logged, but no
    // pause follows.
    gaCarDynamics[1].nNightEvent = 4;
    Reads({false, true, false, true});
    std::string log = TakeLog();
    EXPECT_EQ(Count(log, "Pause Button Pressed..."), 2);
    EXPECT_EQ(Count(log, "Doing Pause Mode..."), 0);
    gaCarDynamics[1].nNightEvent = 0;
    // With the event over, player two's Escape is ignored altogether, so not even the press is
    // logged.
    Reads({false, true}, 1);
    EXPECT_EQ(Count(TakeLog(), "Pause Button Pressed..."), 0);
}

// Shift+Q leaves the pause at once, without its menu: the next stage's Escape pauses again.
TEST_F(PauseKey, EscapePausesTheStageAfterAPauseLeftWithShiftQ)
{
    HostSetKeyState(VK_SHIFT, true);
    HostSetKeyState('Q', true);
    // An assertion that stops the test, because what follows only means something once the pause
    // was left this way.
    ASSERT_EQ(PauseGame(), GAME_STATE_LEAVE);
    HostReleaseAllKeys();
    // As the next game's start does.
    ResetPauseState();
    Reads({false, true});
    EXPECT_EQ(Count(TakeLog(), "Doing Pause Mode..."), 1);
}

}  // namespace
