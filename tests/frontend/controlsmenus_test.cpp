#include "frontend/controlsmenus.h"

#include "engine/sys/input.h"
#include "frontend/optionsmenus.h"
#include "frontend_fixture.h"
#include "host/winmm/joystick.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace {

using frontend_fixture::FrontendTest;

constexpr int kAccelerate = 2;
constexpr int kBrake = 3;
constexpr int kHandbrake = 4;
constexpr int kGearUp = 5;
constexpr int kChangeView = 7;
constexpr int kDoneItem = 3;
constexpr DWORD kCentre = 32768;

using Keys = std::array<int, CONTROL_ACTIONS>;

class ControlsTest : public FrontendTest {
protected:
    void TearDown() override
    {
        FrontendTest::TearDown();
        HostUnplugAllJoysticks();
    }

    // A key pressed for one tick, then ticks until the menu takes every input again.
    static void Step(int key)
    {
        HostSetKeyState(key, true);
        Tick();
        HostSetKeyState(key, false);
        Settle();
    }

    static void Settle()
    {
        for (int tick = 0; tick < 80; ++tick) {
            Tick();
            const QV_MENU* menu = gpCurrentMenu;
            if (gnFrontendTickState == TICK_INPUT && menu != nullptr && menu->boSelectEnabled && menu->boAlongEnabled)
                return;
        }
    }

    // From the main menu through the options and the settings to the player's controls.
    void OpenControls(int player)
    {
        StartOnMainMenu();
        for (int i = 0; i < 4; ++i)
            Step(VK_RIGHT);
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &OptionsMenu);
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &SettingsMenu);
        for (int i = 0; i < 2 + player; ++i)
            Step(VK_DOWN);
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &ControlsMenu);
    }

    // The controls page's done item: on to the redefinition for a keyboard or a pad.
    static void ChooseController()
    {
        ControlsMenu.nCurrentItem = kDoneItem;
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &RedefineKeysMenu);
    }

    static void ConfirmKeys()
    {
        RedefineKeysMenu.nCurrentItem = QvFindMenuItem(&RedefineKeysMenu, 9);
        Step(VK_RETURN);
    }

    // Steps the controls page's controller one way and confirms it with its keys as they stand.
    static void TakeController(int direction)
    {
        ControlsMenu.nCurrentItem = 0;
        Step(direction);
        ChooseController();
        ConfirmKeys();
        ASSERT_EQ(gpCurrentMenu, &SettingsMenu);
    }

    static void Capture(int action)
    {
        RedefineKeysMenu.nCurrentItem = QvFindMenuItem(&RedefineKeysMenu, action);
        Step(VK_RETURN);
        ASSERT_EQ(GetControlPageState(), CONTROL_PAGE_CAPTURE);
    }

    // A joystick picked on the controls page and not yet confirmed: a pad on its keys page, a
    // stick on its switches.
    struct UNCONFIRMED {
        const char* name;
        int kind;
        const QV_MENU* page;
    };
    static constexpr UNCONFIRMED kUnconfirmed[] = {
        {"a pad, on its keys page", 0, &RedefineKeysMenu},
        {"a stick, on its switches", 1, &ControllerSetupMenu},
    };

    // From the controls page, the first joystick of the kind, and its done item pressed.
    static void PickJoystick(const UNCONFIRMED& c)
    {
        ControlsMenu.nCurrentItem = 0;
        Step(VK_RIGHT);
        SetMenuItemValue(&ControlsMenu, 19, c.kind);
        ControlsMenu.nCurrentItem = kDoneItem;
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, c.page) << c.name;
    }

    static void BackToSettings()
    {
        for (int i = 0; i < 3 && gpCurrentMenu != &SettingsMenu; ++i)
            Step(VK_ESCAPE);
        ASSERT_EQ(gpCurrentMenu, &SettingsMenu);
    }

    static Keys WorkingKeys()
    {
        Keys keys{};
        for (int i = 0; i < CONTROL_ACTIONS; ++i)
            keys[i] = GetWorkingKey(i);
        return keys;
    }
};

// A keyboard's action takes the key pressed; a key another action had moves that action to the
// redefined action's old key; Escape leaves the binding as it was. The capture ends each time.
TEST_F(ControlsTest, KeyboardKeysAreTakenSwappedOrLeftByEscape)
{
    OpenControls(0);
    ChooseController();
    const Keys start = WorkingKeys();
    struct Case {
        const char* name;
        int action;
        int key;
        Keys keys;
    };
    Keys free = start;
    free[kAccelerate] = 'W';
    Keys swapped = start;
    swapped[kAccelerate] = start[0];
    swapped[0] = start[kAccelerate];
    const Case kCases[] = {
        {"a free key", kAccelerate, 'W', free},
        {"another action's key", kAccelerate, start[0], swapped},
        {"Escape", kBrake, VK_ESCAPE, start},
    };
    for (const Case& c : kCases) {
        QvActivateMenu(&RedefineKeysMenu, 0);
        Settle();
        Capture(c.action);
        Step(c.key);
        EXPECT_EQ(GetControlPageState(), CONTROL_PAGE_KEYS) << c.name;
        EXPECT_EQ(WorkingKeys(), c.keys) << c.name;
        EXPECT_TRUE(RedefineKeysMenu.boSelectEnabled) << c.name;
    }

    // Done keeps the bindings in the player's block, the controller's copy and the keyboard.
    Capture(kAccelerate);
    Step('W');
    ConfirmKeys();
    EXPECT_EQ(gpCurrentMenu, &SettingsMenu);
    const PLAYER_CONTROLS& block = pGameInfo->aPlayers[0].Controls;
    EXPECT_EQ(block.anKeyCodes[kAccelerate], 'W');
    EXPECT_EQ(block.auActionCodes[kAccelerate], QV_BUTTON_UP);
    EXPECT_EQ(block.nControllerType, CONTROLLER_KEYBOARD);
    EXPECT_EQ(pGameInfo->aControllerControls[0].anKeyCodes[kAccelerate], 'W');
    EXPECT_EQ(QvGetKeyBinding(QV_BUTTON_UP, 0), 'W');
}

// A pad's action takes exactly one new button, never the stick's left or right, from the action
// that had it; a key in its place only when the other player does not drive with it. On done,
// actions left without a button get the free ones, the stick's up and down spared on a pad of
// six buttons or more.
TEST_F(ControlsTest, APadTakesOneButtonOrAKeyNobodyElseDrivesWith)
{
    const int pad = HostPlugVirtualJoystick(8);
    OpenControls(0);
    Step(VK_RIGHT);
    EXPECT_EQ(QvGetMenuItemValue(&ControlsMenu, 18), 1);
    EXPECT_EQ(QvGetMenuItemValue(&ControlsMenu, 19), 0) << "a digital pad";
    ChooseController();
    EXPECT_EQ(RedefineKeysMenu.aItems[0].boShown, 0) << "the stick steers";
    EXPECT_EQ(GetWorkingMask(kChangeView), 0x40);

    Capture(kGearUp);
    const int otherPlayersKey = pGameInfo->aPlayers[1].Controls.anKeyCodes[0];
    Step(otherPlayersKey);
    EXPECT_EQ(GetControlPageState(), CONTROL_PAGE_CAPTURE) << "the other player's key is refused";
    Step('G');
    EXPECT_EQ(GetControlPageState(), CONTROL_PAGE_KEYS);
    EXPECT_EQ(GetWorkingKey(kGearUp), 'G');
    EXPECT_EQ(GetWorkingMask(kGearUp), 0);

    Capture(kHandbrake);
    const struct {
        DWORD x;
        DWORD buttons;
    } kIgnored[] = {{kCentre, 0x3}, {0, 0}};
    for (const auto& press : kIgnored) {
        HostSetVirtualJoystick(pad, press.x, kCentre, press.buttons);
        Tick();
        HostSetVirtualJoystick(pad, kCentre, kCentre, 0);
        Tick();
        EXPECT_EQ(GetControlPageState(), CONTROL_PAGE_CAPTURE) << press.buttons;
    }
    HostSetVirtualJoystick(pad, kCentre, kCentre, 0x4);
    Tick();
    HostSetVirtualJoystick(pad, kCentre, kCentre, 0);
    Settle();
    EXPECT_EQ(GetControlPageState(), CONTROL_PAGE_KEYS);
    EXPECT_EQ(GetWorkingMask(kHandbrake), 0x40);
    EXPECT_EQ(GetWorkingMask(kChangeView), 0) << "the button's old action lost it";

    ConfirmKeys();
    const PLAYER_CONTROLS& block = pGameInfo->aPlayers[0].Controls;
    EXPECT_EQ(block.uControllerNumber, 2);
    EXPECT_EQ(block.nControllerType, CONTROLLER_JOYPAD);
    EXPECT_EQ(block.auActionCodes[kGearUp], 0x10);
    EXPECT_EQ(block.auActionCodes[kChangeView], 0x20);
    EXPECT_EQ(block.anKeyCodes[kGearUp], 'G');
    EXPECT_EQ(pGameInfo->aControllerControls[2].auActionCodes[kHandbrake], 0x40);
}

// A pad player who gives every action a key, on a pad of six buttons or more where fewer free
// buttons are left than actions, drives each action with its own key and nothing else.
TEST_F(ControlsTest, APadPlayerWhoGivesEveryActionAKeyHasEachKeyDriveItsAction)
{
    HostPlugVirtualJoystick(8);
    OpenControls(0);
    Step(VK_RIGHT);
    ChooseController();
    const int kKeys[CONTROL_ACTIONS] = {0, 0, 'Z', 'X', 'C', 'V', 'B', 'N'};
    for (int action = kAccelerate; action < CONTROL_ACTIONS; ++action) {
        Capture(action);
        Step(kKeys[action]);
    }
    ConfirmKeys();
    ASSERT_EQ(gpCurrentMenu, &SettingsMenu);

    const PLAYER_CONTROLS& block = pGameInfo->aPlayers[0].Controls;
    for (int action = kAccelerate; action < CONTROL_ACTIONS; ++action) {
        const WORD mask = block.auActionCodes[action];
        EXPECT_EQ(block.anKeyCodes[action], kKeys[action]) << action;
        EXPECT_EQ(QvGetKeyBinding(mask, 0), kKeys[action]) << action;
        for (int other = 0; other < CONTROL_ACTIONS; ++other)
            EXPECT_TRUE(other == action || block.auActionCodes[other] != mask) << action << " shares with " << other;
    }
}

// A pad plugged in while the controls page is open is offered at once and drives once chosen.
TEST_F(ControlsTest, APadPluggedInWhileTheControlsAreOpenIsOffered)
{
    OpenControls(1);
    QV_MENU_ITEM* controller = QvGetMenuItem(&ControlsMenu, 18);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->nValueCount, 1) << "the keyboard alone";
    EXPECT_EQ(QvGetMenuItem(&ControlsMenu, 19)->boEnabled, 0);

    const int pad = HostPlugVirtualJoystick(4);
    Tick();
    EXPECT_EQ(controller->nValueCount, 2);
    Step(VK_RIGHT);
    EXPECT_EQ(QvGetMenuItem(&ControlsMenu, 19)->boEnabled, 1);
    ChooseController();
    const PLAYER_CONTROLS& block = pGameInfo->aPlayers[1].Controls;
    EXPECT_EQ(block.uControllerNumber, 2);
    EXPECT_EQ(QvGetControllerType(2), CONTROLLER_JOYPAD);
    EXPECT_EQ(QvGetController(2)->nPort, pad);

    HostSetVirtualJoystick(pad, kCentre, kCentre, 0x1);
    Tick();
    EXPECT_EQ(QvGetController(2)->uNewButtons & 0xFFFF, QV_BUTTON_1);
}

// With more joysticks plugged in than the game reads, the controller item stops at the last it
// reads, and that one, chosen, drives.
TEST_F(ControlsTest, OnlyTheJoysticksTheGameReadsAreOffered)
{
    int fourth = -1;
    for (int i = 0; i < 4; ++i)
        fourth = HostPlugVirtualJoystick(8);
    HostPlugVirtualJoystick(8);
    OpenControls(0);
    EXPECT_EQ(QvGetMenuItem(&ControlsMenu, 18)->nValueCount, 5) << "the keyboard and four joysticks";
    Step(VK_LEFT);
    ChooseController();
    ConfirmKeys();
    ASSERT_EQ(gpCurrentMenu, &SettingsMenu);
    const PLAYER_CONTROLS& block = pGameInfo->aPlayers[0].Controls;
    EXPECT_EQ(block.uControllerNumber, 5);
    EXPECT_EQ(block.nControllerType, CONTROLLER_JOYPAD);
    HostSetVirtualJoystick(fourth, kCentre, kCentre, 0x1);
    Tick();
    EXPECT_EQ(QvGetController(5)->uNewButtons & 0xFFFF, QV_BUTTON_1);
}

// A player who picks a pad or a stick and then backs out, from the keys page or from the stick's
// switches, keeps the controls they had: the keyboard still drives, the joystick keeps its kind,
// and the page shows the keyboard again.
TEST_F(ControlsTest, BackingOutOfAPadsSetUpKeepsTheControlsThePlayerHad)
{
    HostPlugVirtualJoystick(8);
    OpenControls(0);
    const PLAYER_CONTROLS before = pGameInfo->aPlayers[0].Controls;
    ASSERT_EQ(before.nControllerType, CONTROLLER_KEYBOARD);
    const int joystickType = QvGetControllerType(2);
    for (const auto& c : kUnconfirmed) {
        ASSERT_NO_FATAL_FAILURE(PickJoystick(c));
        ASSERT_NO_FATAL_FAILURE(BackToSettings()) << c.name;

        const PLAYER_CONTROLS& after = pGameInfo->aPlayers[0].Controls;
        EXPECT_EQ(after.uControllerNumber, before.uControllerNumber) << c.name;
        EXPECT_EQ(after.nControllerType, before.nControllerType) << c.name;
        EXPECT_EQ(after.uOptionFlags, before.uOptionFlags) << c.name;
        EXPECT_EQ(QvGetControllerType(2), joystickType) << c.name;
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &ControlsMenu) << c.name;
        EXPECT_EQ(QvGetMenuItemValue(&ControlsMenu, 18), 0) << c.name << ": the keyboard is shown";
    }
}

// A pad player who opens the keys page for the keyboard, which puts both keyboards to their
// default keys, and backs out of it has confirmed nothing: whether they then confirm the pad
// again or leave the controls, the other player's keyboard still answers to that player's keys.
TEST_F(ControlsTest, BackingOutOfAKeyboardsKeysLeavesTheOtherPlayersKeys)
{
    HostPlugVirtualJoystick(8);
    OpenControls(0);
    TakeController(VK_RIGHT);
    ASSERT_EQ(pGameInfo->aPlayers[0].Controls.nControllerType, CONTROLLER_JOYPAD);

    const struct {
        const char* name;
        bool padAgain;
    } kCases[] = {{"the pad confirmed again", true}, {"the controls left", false}};
    for (const auto& c : kCases) {
        pGameInfo->aPlayers[1].Controls.anKeyCodes[kAccelerate] = 'W';
        ApplyPlayerKeyBindings();
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &ControlsMenu) << c.name;
        ControlsMenu.nCurrentItem = 0;
        Step(VK_LEFT);
        ChooseController();
        Step(VK_ESCAPE);
        ASSERT_EQ(gpCurrentMenu, &ControlsMenu) << c.name;
        if (c.padAgain) {
            TakeController(VK_RIGHT);
        } else {
            Step(VK_ESCAPE);
        }
        ASSERT_EQ(gpCurrentMenu, &SettingsMenu) << c.name;
        EXPECT_EQ(pGameInfo->aPlayers[0].Controls.nControllerType, CONTROLLER_JOYPAD) << c.name;
        EXPECT_EQ(QvGetKeyBinding(QV_BUTTON_UP, 1), 'W') << c.name;
    }
}


// A pad player who takes the keyboard with no keyboard block kept, which puts both keyboards to
// their default keys as the keys page opens, and confirms it leaves the other player's keyboard
// answering to that player's own keys, as their block and the settings say.
TEST_F(ControlsTest, ConfirmingAKeyboardLeavesTheOtherPlayersKeys)
{
    HostPlugVirtualJoystick(8);
    OpenControls(1);
    TakeController(VK_RIGHT);
    ASSERT_EQ(pGameInfo->aPlayers[1].Controls.nControllerType, CONTROLLER_JOYPAD);
    pGameInfo->aPlayers[0].Controls.anKeyCodes[kAccelerate] = 'W';
    ApplyPlayerKeyBindings();

    Step(VK_RETURN);
    ASSERT_EQ(gpCurrentMenu, &ControlsMenu);
    TakeController(VK_LEFT);
    const PLAYER_CONTROLS& taken = pGameInfo->aPlayers[1].Controls;
    EXPECT_EQ(taken.nControllerType, CONTROLLER_KEYBOARD);
    EXPECT_EQ(QvGetKeyBinding(QV_BUTTON_UP, 1), taken.anKeyCodes[kAccelerate]);
    EXPECT_EQ(QvGetKeyBinding(QV_BUTTON_UP, 0), 'W') << "the other player's key";
}

// A program ended by its window's close button half-way through a choice of controller keeps in
// its settings the controls the player had, for the next start to drive with: not the pad or stick
// picked and never confirmed. A choice confirmed with the keys page's done item is kept.
TEST_F(ControlsTest, QuittingHalfWayThroughAChoiceOfControllerKeepsTheControlsThePlayerHad)
{
    HostPlugVirtualJoystick(8);
    OpenControls(0);
    const PLAYER_CONTROLS before = pGameInfo->aPlayers[0].Controls;
    ASSERT_EQ(before.nControllerType, CONTROLLER_KEYBOARD);
    const auto saved = [&] {
        SaveSettingsAtQuit();
        GAME_INFO info{};
        std::ifstream file(std::filesystem::path(Home()) / "c/qvrally/save/zeVurud.cfg", std::ios::binary);
        file.read(reinterpret_cast<char*>(&info), sizeof info);
        return info.aPlayers[0].Controls;
    };
    for (const auto& c : kUnconfirmed) {
        ASSERT_NO_FATAL_FAILURE(PickJoystick(c));
        const PLAYER_CONTROLS kept = saved();
        EXPECT_EQ(kept.uControllerNumber, before.uControllerNumber) << c.name;
        EXPECT_EQ(kept.nControllerType, before.nControllerType) << c.name;
        EXPECT_EQ(kept.uOptionFlags, before.uOptionFlags) << c.name;
        ASSERT_NO_FATAL_FAILURE(BackToSettings()) << c.name;
        Step(VK_RETURN);
        ASSERT_EQ(gpCurrentMenu, &ControlsMenu) << c.name;
    }

    ControlsMenu.nCurrentItem = 0;
    Step(VK_RIGHT);
    SetMenuItemValue(&ControlsMenu, 19, 0);
    ChooseController();
    RedefineKeysMenu.nCurrentItem = QvFindMenuItem(&RedefineKeysMenu, 9);
    HostSetKeyState(VK_RETURN, true);
    Tick();
    HostSetKeyState(VK_RETURN, false);
    const PLAYER_CONTROLS confirmed = saved();
    EXPECT_EQ(confirmed.uControllerNumber, 2) << "confirmed, while the slide still shows the keys page";
    EXPECT_EQ(confirmed.nControllerType, CONTROLLER_JOYPAD);
}

}  // namespace
