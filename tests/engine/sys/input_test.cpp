/*
 * Runs the controller and keyboard layer against simulated joysticks and keys. A search fills the
 * controller records, keyboards first and then joysticks; the reads turn positions and keys into
 * flags kept in those records, which the next read compares with to find new presses. The records
 * and bindings are global, so the fixture resets them around each test, and a search has to come
 * before the reads. The last tests save the controls to a file and load them back.
 */
#include "engine/sys/analog.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/input.h"
#include "host/win32/keyboard.h"
#include "host/winmm/joystick.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Middle of an axis that runs from 0 to 65535; a joystick resting here sets no direction flag.
constexpr DWORD kCentre = 32768;

class Input : public testing::Test {
protected:
    // A search keeps what the records last read; each test starts with nothing held on them.
    void SetUp() override
    {
        HostUnplugAllJoysticks();
        HostReleaseAllKeys();
        for (int n = 0; n < MAX_CONTROLLERS; ++n)
            QvGetController(n)->uButtons = 0;
    }
    void TearDown() override
    {
        HostUnplugAllJoysticks();
        HostReleaseAllKeys();
        QvSearchControllers(2);
    }

    // Two keyboards and the given number of joypads, found by a search.
    DWORD Search(int joypads, int keyboards = 2)
    {
        for (int n = 0; n < joypads; ++n)
            HostPlugVirtualJoystick(12);
        // The result has one bit for each record in use, so two keyboards and two joypads give
        // binary 1111, or 0xF.
        return QvSearchControllers(keyboards);
    }

    static void Keys(std::initializer_list<int> keys, bool down)
    {
        for (int key : keys)
            HostSetKeyState(key, down);
    }
};

TEST_F(Input, SearchGivesKeyboardsFirstThenOneJoypadPerJoystick)
{
    EXPECT_EQ(Search(2), 0xFu);
    const int types[] = {CONTROLLER_KEYBOARD, CONTROLLER_KEYBOARD, CONTROLLER_JOYPAD, CONTROLLER_JOYPAD,
                         CONTROLLER_NONE};
    const int ports[] = {-1, -1, 0, 1, -1};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(QvGetControllerType(n), types[n]) << n;
        EXPECT_EQ(QvGetController(n)->nPort, ports[n]) << n;
    }
    EXPECT_EQ(QvGetControllerState(2), 12);
    EXPECT_EQ(QvGetControllerState(0), 0);
    EXPECT_EQ(QvGetController(3)->anButtonMap[11], 1 << 11);
    EXPECT_FALSE(QvHasForceFeedback());

    struct Binding {
        int bit, keyboard0, keyboard1;
    };
    constexpr Binding kDefaults[] = {
        {0x1, VK_LEFT, 'A'}, {0x2, VK_RIGHT, 'S'}, {0x40, VK_PRIOR, VK_F1},
        {0x200, VK_INSERT, VK_TAB}, {0x8000, VK_NUMPAD9, VK_NUMPAD9},
    };
    for (const Binding& b : kDefaults) {
        EXPECT_EQ(QvGetKeyBinding(b.bit, 0), b.keyboard0) << b.bit;
        EXPECT_EQ(QvGetKeyBinding(b.bit, 1), b.keyboard1) << b.bit;
    }
}

TEST_F(Input, JoysticksBeyondTheLastRecordAreLeftOut)
{
    EXPECT_EQ(Search(16, 3), (1u << MAX_CONTROLLERS) - 1);
    // Three keyboards fill records 0 to 2, so the joystick on port n sits in record n + 3 and
    // record 17 holds port 14.
    EXPECT_EQ(QvGetController(17)->nPort, 14);
    EXPECT_EQ(QvGetController(MAX_CONTROLLERS), nullptr);
}

TEST_F(Input, AForceFeedbackJoystickIsCounted)
{
    HostPlugVirtualJoystick(4, true);
    QvSearchControllers(2);
    EXPECT_TRUE(QvHasForceFeedback());
}

TEST_F(Input, JoypadPositionsAndButtonsBecomeFlags)
{
    Search(1);
    struct Case {
        DWORD x, y, buttons;
        DWORD expected;
    };
    // The limits are exact: x = 9999 is left but y = 10000 is not up, and x = 55537 is right but y
    // = 55536 is not down. Button bit n comes out as bit n + 4, so 0x800 gives 0x8000, and 0x10000
    // is added when a button is down but not for a direction alone. Bit 12 would be a thirteenth
    // button on a 12-button joystick, and gives nothing.
    constexpr Case kCases[] = {
        {kCentre, kCentre, 0, 0},
        {0, kCentre, 0x1, 0x1 | 0x10 | 0x10000},
        {9999, 10000, 0, 0x1},
        {55537, 55536, 0, 0x2},
        {kCentre, 0, 0, 0x4},
        {kCentre, 65535, 0x800, 0x8 | 0x8000 | 0x10000},
        {kCentre, kCentre, 0x1000, 0},
    };
    for (const Case& c : kCases) {
        HostSetVirtualJoystick(0, c.x, c.y, c.buttons);
        QvGetController(2)->uButtons = 0;
        ASSERT_NE(QvReadController(2), nullptr);
        EXPECT_EQ(QvGetController(2)->uButtons, c.expected) << c.x << "," << c.y << " " << c.buttons;
    }
}

TEST_F(Input, NewButtonsAreThoseThatWentDownSinceTheLastRead)
{
    Search(1);
    HostSetVirtualJoystick(0, 0, kCentre, 0x1);
    // Left (0x1), the first button (0x10) and the flag for a button being down (0x10000) are all
    // new on the first read. When the second button joins them, only 0x20 is new, since 0x10000
    // was already set.
    EXPECT_EQ(QvReadController(2)->uNewButtons, 0x10011u);
    EXPECT_EQ(QvReadController(2)->uNewButtons, 0u);
    HostSetVirtualJoystick(0, 0, kCentre, 0x3);
    EXPECT_EQ(QvReadController(2)->uNewButtons, 0x20u);
    Keys({VK_RETURN}, true);
    QvReadAllControllers();
    // New presses are judged record by record and then joined: Return is new on keyboard 0 and
    // gives 0x10 and 0x10000, although the joypad has held both flags since earlier reads.
    EXPECT_EQ(QvGetControllerNewButtons(), 0x10u | 0x10000u);
    EXPECT_EQ(QvGetControllerButtons(), 0x1u | 0x10 | 0x20 | 0x10000);
    QvReadAllControllers();
    EXPECT_EQ(QvGetControllerNewButtons(), 0u);
}

TEST_F(Input, AJoystickThatStopsAnsweringGivesNoButtons)
{
    Search(1);
    HostSetVirtualJoystick(0, 0, kCentre, 0x1);
    QvReadController(2);
    HostUnplugJoystick(0);
    // A joypad read that fails clears the record's buttons, so a lost joystick does not leave a
    // button held down.
    EXPECT_EQ(QvReadJoypad(QvGetController(2)), 0);
    EXPECT_EQ(QvGetController(2)->uButtons, 0u);
}

TEST_F(Input, ReadsOutsideTheRecordsOrWithoutAPortGiveNone)
{
    Search(0);
    EXPECT_EQ(QvReadController(MAX_CONTROLLERS), nullptr);
    EXPECT_EQ(QvReadController(-1), nullptr);
    QvSetControllerType(2, CONTROLLER_JOYPAD);
    EXPECT_EQ(QvReadController(2), nullptr) << "a joypad record with port -1";
    ReportCapture reports;
    QvGetController(3)->nType = CONTROLLER_JOYPAD;
    QvGetController(3)->nPort = 4;
    EXPECT_EQ(QvReadJoypad(QvGetController(3)), 0);
    EXPECT_EQ(QvReadJoypad(QvGetController(0)), 0);
    EXPECT_TRUE(reports.Has("QvReadJoypad() : Port must be between 0 and 3 (4)"));
    EXPECT_TRUE(reports.Has("not a pad"));
}

TEST_F(Input, AnalogueAxesLoseTheDeadZoneAndSetDirectionsPastHalfDeflection)
{
    Search(1);
    QvSetControllerType(2, CONTROLLER_ANALOG);
    struct Case {
        DWORD x;
        std::int32_t axis;
        DWORD buttons;
    };
    // A distance from the centre of up to 2000 counts as 0, and the rest is stretched to the full
    // range: x = 0 leaves 32768 - 2000 = 30768, which becomes -65536. Half of that, 15384, gives
    // 32768 and no flag yet; one step more gives 32770 and sets 0x2.
    constexpr Case kCases[] = {
        {34768, 0, 0},           {30768, 0, 0},        {65535, 65532, 0x2}, {0, -65536, 0x1},
        {kCentre + 2000 + 15384, 32768, 0}, {kCentre + 2000 + 15385, 32770, 0x2},
    };
    for (const Case& c : kCases) {
        HostSetVirtualJoystick(0, c.x, kCentre, 0);
        const QV_CONTROLLER* record = QvReadController(2);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->anAxis[0], c.axis) << c.x;
        EXPECT_EQ(record->uButtons, c.buttons) << c.x;
    }
    HostSetVirtualJoystick(0, kCentre, 0, 0x2);
    EXPECT_EQ(QvReadController(2)->uButtons, 0x4u | 0x20 | 0x10000);

    HostUnplugJoystick(0);
    // A failed analogue read returns 0 but, in contrast to the joypad read, keeps the old values;
    // -65536 is the y axis from the read with y = 0.
    EXPECT_EQ(QvReadAnalogController(QvGetController(2)), 0);
    EXPECT_EQ(QvGetController(2)->anAxis[1], -65536) << "the record is left as it was";
}

TEST_F(Input, KeyboardsReadTheirBoundKeys)
{
    Search(0);
    struct Case {
        std::initializer_list<int> keys;
        int keyboard;
        DWORD expected;
    };
    // Left wins when both Left and Right are down. Escape on keyboard 1 is bound to two functions
    // and sets 0x20 and 0x400 together, and Left belongs to keyboard 0, so keyboard 1 ignores it.
    const Case kCases[] = {
        {{}, 0, 0},
        {{VK_LEFT, VK_RIGHT}, 0, 0x1},
        {{VK_RIGHT}, 0, 0x2},
        {{VK_RETURN}, 0, 0x10 | 0x10000},
        {{'A', 'R'}, 1, 0x1 | 0x4},
        {{VK_ESCAPE}, 1, 0x20 | 0x400 | 0x10000},
        {{VK_LEFT}, 1, 0},
    };
    for (const Case& c : kCases) {
        Keys(c.keys, true);
        EXPECT_EQ(QvReadController(c.keyboard)->uButtons, c.expected) << c.keyboard;
        Keys(c.keys, false);
    }
    QV_CONTROLLER* keyboard = QvGetController(0);
    keyboard->auKeys[16] = 'Z';
    Keys({'Z'}, true);
    EXPECT_EQ(QvReadController(0)->uButtons, 0x4000u | 0x10000) << "key 16 is a second key for bit 14";
}

TEST_F(Input, BindingsAreNamedByBitAndCheckedBeforeUse)
{
    Search(0);
    // The setter takes the keyboard first and the bit second; the getter takes them the other way
    // round.
    QvSetKeyBinding(1, 0x100, 'K');
    EXPECT_EQ(QvGetKeyBinding(0x100, 1), 'K');
    QvSetKeyBinding(1, 0, 'J');
    EXPECT_EQ(QvGetKeyBinding(0x100, 1), 'K');

    ReportCapture reports;
    EXPECT_EQ(QvGetKeyBinding(0x100, 2), 0);
    EXPECT_EQ(QvGetKeyBinding(0x100, -1), 0);
    // A function must be a single bit no higher than 0x8000, so 0x3, 0x10000 and 0x30 are refused.
    EXPECT_EQ(QvGetKeyBinding(0x3, 0), 0);
    EXPECT_EQ(QvGetKeyBinding(0x10000, 0), 0);
    QvSetKeyBinding(0, 0x30, 'X');
    QvSetKeyBinding(18, 0x1, 'X');
    // A key code must fit in a byte; cut down to one, 256 + 'X' would wrongly bind 'X'.
    QvSetKeyBinding(0, 0x1, 256 + 'X');
    EXPECT_EQ(QvGetKeyBinding(0x1, 0), VK_LEFT);
    EXPECT_TRUE(reports.Has("2 is an invalid keyboard number"));
    EXPECT_TRUE(reports.Has("Error - invalid joypad function"));
    EXPECT_TRUE(reports.Has("Error - redefining keyboard - invalid joypad function"));
    EXPECT_EQ(reports.Count(), 7);
}

TEST_F(Input, KeyboardSnapshotTellsPressesHoldsAndReleases)
{
    // Presses and releases come from comparing two polls, so the old snapshot is emptied first to
    // make 'G' count as newly down.
    QvClearKeyboardState();
    Keys({'G'}, true);
    QvPollKeyboard();
    EXPECT_EQ(QvGetKeyState('G', QV_KEY_PRESSED), 1);
    EXPECT_EQ(QvGetKeyState('G', QV_KEY_HELD), 1);
    EXPECT_EQ(QvGetKeyState('G', QV_KEY_RELEASED), 0);
    EXPECT_EQ(QvAnyKeyPressed(), 1);
    QvPollKeyboard();
    EXPECT_EQ(QvGetKeyState('G', QV_KEY_PRESSED), 0);
    EXPECT_EQ(QvGetKeyState('G', QV_KEY_HELD), 1);
    EXPECT_EQ(QvAnyKeyPressed(), 0) << "the key stayed down";
    Keys({'G'}, false);
    QvPollKeyboard();
    EXPECT_EQ(QvGetKeyState('G', QV_KEY_RELEASED), 1);
    EXPECT_EQ(QvGetKeyState('G', 0), 0);
    EXPECT_EQ(QvGetKeyState(300, QV_KEY_HELD), 0);
    Keys({'G'}, true);
    QvPollKeyboard();
    EXPECT_EQ(QvAnyKeyPressed(), 1) << "a poll with no key down rearms it";
    Keys({'G'}, false);
}

TEST_F(Input, PressedKeyIsTheLowestDownWithShiftApart)
{
    int shift = -1;
    EXPECT_EQ(QvGetPressedKey(&shift), -1);
    EXPECT_EQ(shift, 0);
    Keys({VK_LSHIFT, 'W', 'E'}, true);
    // 'E' (69) comes before 'W' (87), and the shift key is told through the argument, not as the
    // key returned.
    EXPECT_EQ(QvGetPressedKey(&shift), 'E');
    EXPECT_EQ(shift, 1);
    EXPECT_EQ(QvGetPressedKey(nullptr), 'E');
    Keys({VK_LSHIFT, 'W', 'E'}, false);
}

TEST_F(Input, ConnectedJoysticksLeaveAGapAfterTheKeyboards)
{
    Search(2);
    // 0x1B is binary 11011: bits 0 and 1 are the keyboards, bit 2 stays clear, and the joysticks
    // in records 2 and 3 take bits 3 and 4, one above their record numbers.
    EXPECT_EQ(QvGetConnectedJoysticks(), 0x1Bu);
}

// A joystick plugged in while the program runs is taken into the first record after the
// keyboards that holds none, keeping a joystick type the settings gave that record; one already
// held is not taken twice, and the system's name for it can be read.
TEST_F(Input, AJoystickPluggedInLaterIsTakenIntoAFreeRecord)
{
    Search(1);
    // Record 3 has a type but no port, so it still counts as free and takes the next joystick
    // while staying analogue.
    QvSetControllerType(3, CONTROLLER_ANALOG);
    EXPECT_EQ(QvFindNewJoysticks(), 0);
    const int second = HostPlugVirtualJoystick(6);
    const int third = HostPlugVirtualJoystick(4);
    EXPECT_EQ(QvFindNewJoysticks(), 2);
    EXPECT_EQ(QvFindNewJoysticks(), 0);
    const struct {
        int record, type, port, buttons;
    } kRecords[] = {{2, CONTROLLER_JOYPAD, 0, 12}, {3, CONTROLLER_ANALOG, second, 6}, {4, CONTROLLER_JOYPAD, third, 4}};
    for (const auto& r : kRecords) {
        EXPECT_EQ(QvGetControllerType(r.record), r.type) << r.record;
        EXPECT_EQ(QvGetController(r.record)->nPort, r.port) << r.record;
        EXPECT_EQ(QvGetController(r.record)->nButtonCount, r.buttons) << r.record;
    }
    HostSetVirtualJoystick(third, kCentre, kCentre, 0x2);
    EXPECT_EQ(QvReadController(4)->uButtons & 0xFFFF, 0x20u);

    char name[MAXPNAMELEN];
    EXPECT_TRUE(QvGetJoystickName(second, name, sizeof name));
    EXPECT_STREQ(name, "Virtual joystick");
    EXPECT_FALSE(QvGetJoystickName(5, name, sizeof name));
    EXPECT_STREQ(name, "");
}

TEST_F(Input, SensitivityBelongsToAnalogueControllersOnly)
{
    Search(0);
    ReportCapture reports;
    EXPECT_EQ(QvGetControllerSensitivity(0), 2);
    QvSetControllerType(5, CONTROLLER_ANALOG_2);
    QvSetControllerSensitivity(5, 3);
    // Only reading the sensitivity of the keyboard in record 0 is reported, though it still
    // returns 2; setting it on the analogue record makes no report.
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Has("QvGetControllerSensitivity: Cannot get the sensitivity of controller 0"));
}

TEST(AnalogJoystick, SecondReaderScalesToItsRange)
{
    HostUnplugAllJoysticks();
    const int id = HostPlugVirtualJoystick(2);
    HostSetVirtualJoystick(id, 65535, 32767, 0x3);
    QV_ANALOG_JOYSTICK out{};
    ASSERT_EQ(QvReadAnalogJoystick(id, &out), 1);
    // The range 0 to 65535 is brought to a scale where the far end is 512 and the middle, 32767,
    // is 0.
    EXPECT_EQ(out.nX, 512);
    EXPECT_EQ(out.nY, 0);
    EXPECT_EQ(out.uButtons, 0x3u);
    QvSetAnalogDeadZone(20000, 0);
    EXPECT_EQ(gAnalogSettings.nDeadZoneX, 2000) << "both must lie within 0..16384";
    HostUnplugAllJoysticks();
    EXPECT_EQ(QvReadAnalogJoystick(id, &out), 0);
}

// Adds the heaps, game path and temporary directory that saving and loading the controls need;
// c:\qvrally appears there as c/qvrally.
class ControlFile : public Input {
protected:
    void SetUp() override
    {
        Input::SetUp();
        QvInitialiseTempHeap(1 << 16);
        QvInitialiseHeap(1 << 16);
        QvSetHardDrivePath("c:\\qvrally");
        home.Make("c/qvrally/CONTROL.DAT");
    }
    void TearDown() override
    {
        QvCallAllDestructors();
        Input::TearDown();
    }
    TempHome home;
};

TEST_F(ControlFile, IsTakenOnlyAtExactlyItsSize)
{
    Search(1);
    QvSetKeyBinding(0, 0x10, 'P');
    ASSERT_NE(QvSaveControls(), 0);
    const std::string saved = home.Read("c/qvrally/CONTROL.DAT");
    ASSERT_EQ(saved.size(), CONTROL_FILE_SIZE);

    // A search without the joystick puts back the default keys and an empty record 2, so 'P' and
    // the joypad type can only come from the file.
    HostUnplugAllJoysticks();
    QvSearchControllers(2);
    EXPECT_EQ(QvLoadControls(), 1);
    EXPECT_EQ(QvGetKeyBinding(0x10, 0), 'P');
    EXPECT_EQ(QvGetControllerType(2), CONTROLLER_JOYPAD);

    for (DWORD size : {CONTROL_FILE_SIZE - 1, CONTROL_FILE_SIZE + 1, DWORD{0}}) {
        QvSearchControllers(2);
        std::string image = saved;
        image.resize(size, '\xFF');
        home.Write("c/qvrally/CONTROL.DAT", image);
        ReportCapture reports;
        EXPECT_EQ(QvLoadControls(), 0) << size;
        EXPECT_EQ(reports.Count(), 1) << size;
        EXPECT_EQ(QvGetKeyBinding(0x10, 0), VK_RETURN) << size;
        EXPECT_EQ(QvGetControllerType(2), CONTROLLER_NONE) << size;
    }
}

TEST_F(ControlFile, AMissingFileIsReportedAndChangesNothing)
{
    Search(0);
    ReportCapture reports;
    EXPECT_EQ(QvLoadControls(), 0);
    EXPECT_TRUE(reports.Has("*** Error opening 'control.dat' file for input."));
    EXPECT_EQ(QvGetControllerType(0), CONTROLLER_KEYBOARD);
}

}  // namespace
