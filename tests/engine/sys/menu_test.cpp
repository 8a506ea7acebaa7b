/*
 * Drives the menu code with hand-made input flags and checks where the cursor, values and menus
 * go. Build makes menus whose callbacks write a line each to gEvents; a test runs
 * QvProcessMenuInput on them and compares the lines handed out by Taken with those expected, so
 * the order of calls is checked as well as the results. QvProcessMenuInput only returns the next
 * menu; QvActivateMenu must then be called to close the old one and start the new one.
 * gpActiveMenu, gpNextMenu and gboMenuLeftByBack carry state between these calls, so SetUp clears
 * them.
 */
#include "engine/sys/menu.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "support/numbered_texts.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every callback writes a line here: which callback, which menu (its user data is its name),
// which item and the byte it was given.
std::vector<std::string> gEvents;

// Build stores the menu's name as its user data, so the recording callbacks work only on menus set
// up that way.
const char* Name(QV_MENU* menu)
{
    return static_cast<const char*>(menu->pUserData);
}

std::string ItemName(QV_MENU* menu, QV_MENU_ITEM* item)
{
    // An item is named by its index in aItems, found from its address; no item at all, as when the
    // cursor is off the items, gives "none".
    return item == nullptr ? "none" : std::to_string(item - menu->aItems);
}

void Record(const std::string& what, QV_MENU* menu, const std::string& rest = "")
{
    gEvents.push_back(what + " " + Name(menu) + rest);
}

void OnInitialise(QV_MENU* menu, BYTE arrivedByBack)
{
    // The input switch is noted from inside the callback because it is off while Initialise runs
    // and on again once QvActivateMenu returns.
    Record("init", menu, " " + std::to_string(arrivedByBack) + " input " + std::to_string(QvIsMenuInputEnabled()));
}
void OnHandler(QV_MENU* menu) { Record("handler", menu); }
void OnDraw(QV_MENU* menu) { Record("draw", menu); }
void OnExit(QV_MENU* menu, BYTE leftByBack) { Record("exit", menu, " " + std::to_string(leftByBack)); }
void OnClose(QV_MENU* menu) { Record("close", menu); }
void OnItemDraw(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    Record("item", menu, " " + ItemName(menu, item) + " " + std::to_string(current));
}
void OnSelect(QV_MENU* menu, QV_MENU_ITEM* item) { Record("select", menu, " " + ItemName(menu, item)); }

// The last byte is 1 when the move or step took place and 0 when it was refused, so a refused move
// can have its own sound.
void SoundEvent(const char* what, QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened)
{
    Record(what, menu, " " + ItemName(menu, item) + " " + std::to_string(happened));
}
void OnCursor(QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened) { SoundEvent("cursor", menu, item, happened); }
void OnValue(QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened) { SoundEvent("value", menu, item, happened); }
void OnSubmenu(QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened) { SoundEvent("submenu", menu, item, happened); }
void OnParent(QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened) { SoundEvent("parent", menu, item, happened); }

MenuSoundSet gSounds = {OnCursor, OnValue, OnSubmenu, OnParent};

using Events = std::vector<std::string>;

class Menus : public testing::Test {
protected:
    void SetUp() override
    {
        // The menus are members of the fixture, so a pointer left from an earlier test would name
        // a destroyed menu, and QvActivateMenu calls Close on the menu active before.
        gpActiveMenu = nullptr;
        gpNextMenu = nullptr;
        gboMenuLeftByBack = 0;
        gEvents.clear();
        QvInitialiseHeap(1 << 20);
    }

    void TearDown() override
    {
        QvFreeLanguageText();
        QvCallAllDestructors();
    }

    // A recording menu of plain items.
    void Build(QV_MENU* menu, const char* name, int items, QV_MENU* parent = nullptr)
    {
        QvInitMenu(menu, name, QV_MENU_NO_TEXT_ID, const_cast<char*>(name), parent, &gSounds);
        QvSetMenuCallbacks(menu, OnInitialise, OnHandler, OnDraw, OnExit, OnClose);
        for (int i = 0; i < items; ++i) {
            QvAddMenuItem(menu, "item", QV_MENU_NO_TEXT_ID);
            // The id goes to the item added last, so it must be set straight after the add; ids
            // run from 100 and differ from the indexes.
            QvSetMenuItemId(menu, OnItemDraw, nullptr, 100 + i);
        }
    }

    Events Taken()
    {
        // Swapping empties gEvents, so each check sees just the lines written since the last call.
        Events events;
        events.swap(gEvents);
        return events;
    }

    QV_MENU a_{};
    QV_MENU b_{};
    QV_MENU c_{};
};

TEST_F(Menus, InitialisedMenuHasItsStartValues)
{
    MenuSoundSet sounds{};
    char data = 0;
    // Filled with junk so that a start value QvInitMenu failed to write would show, instead of
    // passing as zero.
    std::memset(&a_, 0x5A, sizeof a_);
    QvInitMenu(&a_, "Title", 7, &data, QV_MENU_ADOPT_PARENT, &sounds);
    EXPECT_STREQ(a_.pTitleText, "Title");
    EXPECT_EQ(a_.nTitleTextId, 7);
    EXPECT_EQ(a_.pUserData, &data);
    EXPECT_EQ(a_.pSoundSet, &sounds);
    EXPECT_EQ(a_.boAdoptParent, 1);
    // QV_MENU_ADOPT_PARENT is a marker and not a real menu: the parent stays null until activation
    // fills it in.
    EXPECT_EQ(a_.pParent, nullptr);
    EXPECT_EQ(a_.nLayout, 1);
    EXPECT_EQ(a_.boAlongEnabled + a_.boSidewaysEnabled + a_.boSelectEnabled + a_.boBackEnabled, 4);
    EXPECT_EQ(a_.boWrap, 0);
    EXPECT_EQ(a_.boClosed, 1);
    EXPECT_EQ(a_.nItemCount, 0);
    EXPECT_EQ(a_.nCurrentItem, 0);
    EXPECT_EQ(a_.nStartItem, -1);
    EXPECT_EQ(a_.nCarriedValue, 0);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(a_.apNeighbours[slot], nullptr);
        EXPECT_EQ(a_.anNeighbourItemIds[slot], 0);
        EXPECT_EQ(a_.apFonts[slot], nullptr);
        ASSERT_NE(a_.apColours[slot], nullptr);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(a_.apColours[slot][channel], 255);
    }
    EXPECT_EQ(a_.pInitialise, nullptr);
    EXPECT_EQ(a_.pExit, nullptr);

    QvInitMenu(&b_, nullptr, -1, nullptr, &a_, nullptr);
    EXPECT_EQ(b_.boAdoptParent, 0);
    EXPECT_EQ(b_.pParent, &a_);

    int variable = 0;
    // A start value of 5 is stored as 1, for an on/off item has the two values 0 and 1.
    QvAddMenuOnOffItem(&b_, "On", 3, 5, &variable);
    const QV_MENU_ITEM& item = b_.aItems[0];
    EXPECT_EQ(item.nType, QV_MENU_ITEM_VALUE);
    EXPECT_EQ(item.nValueCount, 2);
    EXPECT_EQ(item.nValue, 1);
    EXPECT_EQ(item.boWraps, 1);
    EXPECT_EQ(item.pVariable, &variable);
    EXPECT_EQ(item.nId, 0);
    EXPECT_EQ(item.boEnabled, 1);
    EXPECT_EQ(item.boShown, 1);
    EXPECT_EQ(item.boSelectSteps, 0);
    EXPECT_EQ(item.pSubmenu, nullptr);
}

TEST_F(Menus, CursorMovesAlongInBothLayoutsWrappingOrStoppingAtTheEnds)
{
    struct Case {
        const char* name;
        int layout;
        BYTE wrap;
        int from;
        int flags;
        int to;
        Events sounds;
    };
    // In layout 1 up and down move along the items, in layout 2 left and right do. A move stopped
    // at an end still calls the cursor sound, with 0, while a sideways press on a plain item calls
    // nothing. Up wins when it comes together with down: from item 1 the pair gives item 0.
    const Case kCases[] = {
        {"down", 1, 0, 0, QV_MENU_DOWN, 1, {"cursor A 1 1"}},
        {"up", 1, 0, 2, QV_MENU_UP, 1, {"cursor A 1 1"}},
        {"up at the first stops", 1, 0, 0, QV_MENU_UP, 0, {"cursor A 0 0"}},
        {"down at the last stops", 1, 0, 3, QV_MENU_DOWN, 3, {"cursor A 3 0"}},
        {"up at the first wraps", 1, 1, 0, QV_MENU_UP, 3, {"cursor A 3 1"}},
        {"down at the last wraps", 1, 1, 3, QV_MENU_DOWN, 0, {"cursor A 0 1"}},
        {"up wins over down", 1, 0, 1, QV_MENU_UP | QV_MENU_DOWN, 0, {"cursor A 0 1"}},
        {"left is sideways when vertical", 1, 0, 1, QV_MENU_LEFT | QV_MENU_RIGHT, 1, {}},
        {"right along a row", 2, 0, 0, QV_MENU_RIGHT, 1, {"cursor A 1 1"}},
        {"left at the first of a row stops", 2, 0, 0, QV_MENU_LEFT, 0, {"cursor A 0 0"}},
        {"right at the last of a row wraps", 2, 1, 3, QV_MENU_RIGHT, 0, {"cursor A 0 1"}},
        {"up is sideways in a row", 2, 1, 1, QV_MENU_UP | QV_MENU_DOWN, 1, {}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Build(&a_, "A", 4);
        // Without the handler callback the events hold nothing but sounds.
        a_.pHandler = nullptr;
        QvSetMenuLayout(&a_, test.layout);
        QvSetMenuWrap(&a_, test.wrap);
        QvSetMenuCurrentItem(&a_, test.from);
        EXPECT_EQ(QvProcessMenuInput(&a_, test.flags), nullptr);
        EXPECT_EQ(a_.nCurrentItem, test.to);
        EXPECT_EQ(Taken(), test.sounds);
    }
}

TEST_F(Menus, CursorSkipsDisabledAndHiddenItemsAndTakesNoMoveThatIsSwitchedOff)
{
    Build(&a_, "A", 5);
    a_.pHandler = nullptr;
    // Ids 101, 102 and 104 are items 1, 2 and 4, so a move can reach only items 0 and 3, and the
    // cursor jumps between those two.
    QvSetMenuItemEnabled(&a_, 101, 0);
    QvSetMenuItemVisible(&a_, 102, 0);
    QvSetMenuItemVisible(&a_, 104, 0);
    QvSetMenuWrap(&a_, 1);

    QvProcessMenuInput(&a_, QV_MENU_DOWN);
    EXPECT_EQ(a_.nCurrentItem, 3);
    QvProcessMenuInput(&a_, QV_MENU_DOWN);
    EXPECT_EQ(a_.nCurrentItem, 0) << "round the end past the hidden last item";
    QvProcessMenuInput(&a_, QV_MENU_UP);
    EXPECT_EQ(a_.nCurrentItem, 3);

    // A disabled current item is left forward before the input is read; shown is not looked at.
    QvSetMenuCurrentItem(&a_, 1);
    QvProcessMenuInput(&a_, 0);
    EXPECT_EQ(a_.nCurrentItem, 2);
    Taken();

    // The four switches are along, sideways, select and back; with only sideways left on, the
    // three flags passed below do nothing.
    QvSetMenuInputs(&a_, 0, 1, 0, 0);
    QvSetMenuCurrentItem(&a_, 0);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_DOWN | QV_MENU_SELECT | QV_MENU_BACK), nullptr);
    EXPECT_EQ(a_.nCurrentItem, 0);
    EXPECT_EQ(Taken(), Events{}) << "no sound, no exit";
}

TEST_F(Menus, ValuesStepWithinTheirCountOrWrap)
{
    struct Case {
        const char* name;
        int layout;
        int count;
        int value;
        BYTE wraps;
        int flags;
        int result;
        BYTE stepped;
    };
    // Layout 2 swaps the axes, so up lowers the value and down raises it. A count of 3 allows 0 to
    // 2: stepping down from 7 gives 2, the nearest allowed, and not 6, while a count of 0 leaves
    // no value to step to.
    const Case kCases[] = {
        {"up", 1, 3, 1, 0, QV_MENU_RIGHT, 2, 1},
        {"up at the last stops", 1, 3, 2, 0, QV_MENU_RIGHT, 2, 0},
        {"up at the last wraps", 1, 3, 2, 1, QV_MENU_RIGHT, 0, 1},
        {"down", 1, 3, 1, 0, QV_MENU_LEFT, 0, 1},
        {"down at the first stops", 1, 3, 0, 0, QV_MENU_LEFT, 0, 0},
        {"down at the first wraps", 1, 3, 0, 1, QV_MENU_LEFT, 2, 1},
        {"down wins over up", 1, 3, 1, 0, QV_MENU_LEFT | QV_MENU_RIGHT, 0, 1},
        {"down in a row is up", 2, 3, 1, 0, QV_MENU_UP, 0, 1},
        {"up in a row is down", 2, 3, 1, 0, QV_MENU_DOWN, 2, 1},
        // Values that were out of range when given are brought back within 0..count-1.
        {"wrapping up from past the end", 1, 3, 7, 1, QV_MENU_RIGHT, 0, 1},
        {"down from past the end", 1, 3, 7, 0, QV_MENU_LEFT, 2, 1},
        {"wrapping down from below zero", 1, 3, -4, 1, QV_MENU_LEFT, 2, 1},
        {"up from below zero", 1, 3, -4, 0, QV_MENU_RIGHT, 0, 1},
        {"no values never steps", 1, 0, 0, 1, QV_MENU_RIGHT, 0, 0},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        // No case yields -99, so the check below shows that the variable is written even when the
        // step is refused.
        int variable = -99;
        Build(&a_, "A", 0);
        a_.pHandler = nullptr;
        QvSetMenuLayout(&a_, test.layout);
        QvAddMenuValueItem(&a_, "value", -1, test.count, test.value, test.wraps, &variable);
        EXPECT_EQ(QvProcessMenuInput(&a_, test.flags), nullptr);
        EXPECT_EQ(a_.aItems[0].nValue, test.result);
        EXPECT_EQ(variable, test.result);
        EXPECT_EQ(a_.nCarriedValue, test.result);
        EXPECT_EQ(Taken(), Events{"value A 0 " + std::to_string(test.stepped)});
    }
}

TEST_F(Menus, OnOffItemTogglesOnEveryStep)
{
    Build(&a_, "A", 0);
    QvAddMenuOnOffItem(&a_, "onoff", -1, 0, nullptr);
    const int kSteps[] = {QV_MENU_RIGHT, QV_MENU_RIGHT, QV_MENU_LEFT, QV_MENU_LEFT};
    // With two values and wrapping, left and right both flip the value, which gives 1, 0, 1, 0.
    const int kValues[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        QvProcessMenuInput(&a_, kSteps[i]);
        EXPECT_EQ(QvGetMenuItemValue(&a_, 0), kValues[i]) << i;
    }
}

TEST_F(Menus, SelectStepsTheValueUnlessTheItemHasASelectCallback)
{
    // The menu has a parent, so a null result shows that select on a value item does not leave for
    // it, as it does on a plain item.
    Build(&a_, "A", 0, &b_);
    a_.pHandler = nullptr;
    QvAddMenuValueItem(&a_, "plain select", -1, 3, 0, 0, nullptr);
    QvSetMenuItemId(&a_, nullptr, nullptr, 1);
    QvSetMenuItemSelectSteps(&a_);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT), nullptr) << "a value item leads nowhere";
    EXPECT_EQ(QvGetMenuItemValue(&a_, 1), 1);
    EXPECT_EQ(Taken(), Events{"value A 0 1"});

    QvAddMenuValueItem(&a_, "with callback", -1, 3, 0, 0, nullptr);
    QvSetMenuItemId(&a_, nullptr, OnSelect, 2);
    QvSetMenuItemSelectSteps(&a_);
    QvSelectLastMenuItem(&a_);
    QvProcessMenuInput(&a_, QV_MENU_SELECT);
    EXPECT_EQ(QvGetMenuItemValue(&a_, 2), 0);
    // The callback takes the place of the step: the value stays 0, though the value sound still
    // runs first and is given a 1.
    EXPECT_EQ(Taken(), (Events{"value A 1 1", "select A 1"}));

    // Without select steps, select leaves the value alone.
    a_.aItems[0].boSelectSteps = 0;
    QvSetMenuCurrentItem(&a_, 0);
    QvProcessMenuInput(&a_, QV_MENU_SELECT);
    EXPECT_EQ(QvGetMenuItemValue(&a_, 1), 1);
    EXPECT_EQ(Taken(), Events{});
}

TEST_F(Menus, VariablesTakeValuesEveryPassAndFixedValuesOnSelect)
{
    int stepped = -1;
    int fixed = -1;
    Build(&a_, "A", 0, &b_);
    QvAddMenuValueItem(&a_, "value", -1, 4, 2, 0, &stepped);
    QvAddMenuType4Item(&a_, "fixed", -1, 42, &fixed);
    QvSetMenuItemId(&a_, nullptr, nullptr, 9);
    // A pass without input already copies the stepped value to its variable, while the fixed item
    // writes its 42 only when it is selected.
    QvProcessMenuInput(&a_, 0);
    EXPECT_EQ(stepped, 2);
    EXPECT_EQ(fixed, -1);
    QvSetMenuCurrentItem(&a_, 1);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT), nullptr);
    EXPECT_EQ(fixed, 42);
    EXPECT_EQ(QvGetMenuItemValue(&a_, 9), 42);
}

TEST_F(Menus, CarriedValueItemTakesTheLastValueShownLoweredToItsCount)
{
    Build(&a_, "A", 0);
    a_.pHandler = nullptr;
    QvAddMenuValueItem(&a_, "value", -1, 10, 7, 0, nullptr);
    QvAddMenuType6Item(&a_, "carried", -1, 4, 0, 0, nullptr);
    QvAddMenuType6Item(&a_, "carried wide", -1, 9, 0, 0, nullptr);
    // The value goes from 7 to 8 and is carried. The next item has a count of 4 and lowers it to
    // 3, so the last one gets 3 even though its count of 9 would have allowed 8.
    QvProcessMenuInput(&a_, QV_MENU_RIGHT);
    EXPECT_EQ(a_.nCarriedValue, 8);
    QvProcessMenuInput(&a_, QV_MENU_DOWN);
    EXPECT_EQ(a_.aItems[1].nValue, 3);
    EXPECT_EQ(a_.nCarriedValue, 3);
    QvProcessMenuInput(&a_, QV_MENU_DOWN);
    EXPECT_EQ(a_.aItems[2].nValue, 3) << "the carried value was lowered on the way";
}

TEST_F(Menus, SelectAndBackChooseTheNextMenu)
{
    Build(&a_, "A", 2, &c_);
    Build(&b_, "B", 1);
    a_.pHandler = nullptr;
    a_.pExit = nullptr;
    QvAddMenuSubmenuItem(&a_, "sub", -1, &b_);
    QvSetMenuItemId(&a_, nullptr, OnSelect, 7);

    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT), &c_) << "a plain item leads to the parent";
    EXPECT_EQ(Taken(), Events{"parent A 0 1"});
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_BACK), &c_);
    EXPECT_EQ(Taken(), Events{"parent A 0 1"});

    QvSetMenuCurrentItem(&a_, 2);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT), &b_);
    EXPECT_EQ(Taken(), (Events{"select A 2", "submenu A 2 1"}));
    EXPECT_EQ(gpNextMenu, nullptr) << "the move is handed over, not kept";
    // The callback still runs, but back replaces the submenu as the target, so only the parent
    // sound follows.
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT | QV_MENU_BACK), &c_) << "back wins after the select callback";
    EXPECT_EQ(Taken(), (Events{"select A 2", "parent A 2 1"}));

    QvSetMenuItemEnabled(&a_, 100, 0);
    QvSetMenuItemEnabled(&a_, 101, 0);
    QvSetMenuItemEnabled(&a_, 7, 0);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT), nullptr) << "a disabled item cannot be selected";
    EXPECT_EQ(Taken(), Events{});

    // Back on a menu without a parent goes nowhere and calls no Exit, but still plays.
    EXPECT_EQ(QvProcessMenuInput(&b_, QV_MENU_BACK), nullptr);
    EXPECT_EQ(Taken(), (Events{"parent B 0 1", "handler B"}));
}

TEST_F(Menus, MovingOffTheEndsReachesTheNeighboursOnTheirStoredItems)
{
    QV_MENU left{};
    QV_MENU right{};
    Build(&a_, "A", 3);
    Build(&b_, "B", 4);
    Build(&c_, "C", 4);
    Build(&left, "L", 2);
    Build(&right, "R", 3);
    a_.pHandler = nullptr;
    a_.pExit = nullptr;
    QvSetMenuWrap(&a_, 1);
    // The pairs are given in the order up, down, left, right, each a menu and the id of the item
    // to land on. For b_, id 102 is item 2; c_ and left have no id 55, so down lands on the first
    // item and left on the last.
    QvSetMenuNeighbours(&a_, &b_, 102, &c_, 55, &left, 55, &right, 101);

    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_UP), &b_) << "even though the menu wraps";
    EXPECT_EQ(b_.nCurrentItem, 2);
    EXPECT_EQ(a_.nCurrentItem, 0);
    // A move to a neighbour plays the cursor sound with the item being left, and the cursor of the
    // menu left behind stays put.
    EXPECT_EQ(Taken(), Events{"cursor A 0 1"});

    QvSetMenuCurrentItem(&a_, 2);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_DOWN), &c_);
    EXPECT_EQ(c_.nCurrentItem, 0) << "no item 55: the first";
    EXPECT_EQ(Taken(), Events{"cursor A 2 1"});

    QvSetMenuCurrentItem(&a_, 1);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_DOWN), nullptr) << "inside the menu the cursor moves";
    Taken();
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_LEFT), &left);
    EXPECT_EQ(left.nCurrentItem, 1) << "no item 55: the last";
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_RIGHT), &right);
    EXPECT_EQ(right.nCurrentItem, 1);
    EXPECT_EQ(Taken(), (Events{"cursor A 2 1", "cursor A 2 1"}));

    // In a row the axes swap: up and down lead sideways.
    QvSetMenuLayout(&a_, 2);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_UP), &left);
    // The cursor is on item 2, the last, so right runs off the end of the row and leads to the
    // down neighbour.
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_RIGHT), &c_);
    EXPECT_EQ(gpActiveMenu, nullptr) << "a move only names the menu; the caller activates it";
}

TEST_F(Menus, CallbacksRunInTheirOrderThroughAMoveAndBack)
{
    Build(&a_, "A", 1);
    Build(&b_, "B", 2, QV_MENU_ADOPT_PARENT);
    QvAddMenuSubmenuItem(&a_, "sub", -1, &b_);
    QvSetMenuItemId(&a_, OnItemDraw, OnSelect, 5);
    QvSetMenuStartOnLast(&a_);

    QvActivateMenu(&a_, 0);
    EXPECT_EQ(gpActiveMenu, &a_);
    EXPECT_EQ(a_.nCurrentItem, 1);
    EXPECT_EQ(QvIsMenuInputEnabled(), 1);
    EXPECT_EQ(QvDrawMenu(&a_), 2);
    EXPECT_EQ(Taken(), (Events{"init A 0 input 0", "draw A", "item A 0 0", "item A 1 1"}));

    QV_MENU* next = QvProcessMenuInput(&a_, QV_MENU_SELECT);
    EXPECT_EQ(next, &b_);
    EXPECT_EQ(gboMenuLeftByBack, 0);
    // Exit comes after the handler, and the old menu is closed only by QvActivateMenu, so between
    // the two calls it has been left but is not yet closed.
    EXPECT_EQ(Taken(), (Events{"select A 1", "submenu A 1 1", "handler A", "exit A 0"}));

    // The byte set by the pass tells the new menu's Initialise whether it was reached by going
    // back: 0 on the way into B, 1 on the return to A.
    QvActivateMenu(next, gboMenuLeftByBack);
    EXPECT_EQ(b_.pParent, &a_) << "adopted from the menu active before";
    EXPECT_EQ(Taken(), (Events{"close A", "init B 0 input 0"}));

    next = QvProcessMenuInput(&b_, QV_MENU_BACK);
    EXPECT_EQ(next, &a_);
    EXPECT_EQ(gboMenuLeftByBack, 1);
    EXPECT_EQ(Taken(), (Events{"parent B 0 1", "handler B", "exit B 1"}));
    QvActivateMenu(next, gboMenuLeftByBack);
    EXPECT_EQ(Taken(), (Events{"close B", "init A 1 input 0"}));

    QvActivateMenu(&a_, 0);
    EXPECT_EQ(Taken(), (Events{"close A", "init A 0 input 0"})) << "also when it is the same menu";
}

TEST_F(Menus, RequestedMoveSkipsTheInputOfTheNextPass)
{
    Build(&a_, "A", 2);
    QvAddMenuSubmenuItem(&a_, "sub", -1, &c_);
    QvSetMenuCurrentItem(&a_, 2);
    // The request waits in gpNextMenu; the next pass takes it before reading any input, so neither
    // up nor back has an effect.
    QvChangeToMenu(&b_);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_UP | QV_MENU_BACK), &b_);
    EXPECT_EQ(a_.nCurrentItem, 2);
    EXPECT_EQ(Taken(), Events{"exit A 0"}) << "no handler, no sound, back not counted";
    EXPECT_EQ(gpNextMenu, nullptr);

    QvSetMenuCurrentItem(&a_, 0);
    EXPECT_EQ(QvSetNextMenu(&c_), &c_);
    // On a requested move the byte given to Exit follows the kind of item under the cursor and not
    // the flags: item 2 leads to a submenu and gave 0, item 0 is plain and gives 1.
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT), &c_);
    EXPECT_EQ(Taken(), Events{"exit A 1"}) << "left through a plain item";

    // A move that the Handler requests is taken in the same pass.
    a_.pHandler = [](QV_MENU* menu) { QvChangeToMenu(menu); };
    EXPECT_EQ(QvProcessMenuInput(&a_, 0), &a_);
    EXPECT_EQ(Taken(), Events{"exit A 1"});

    // Without an Exit callback the left-by-back byte keeps its value.
    a_.pHandler = nullptr;
    a_.pExit = nullptr;
    QvSetMenuParent(&a_, &b_);
    gboMenuLeftByBack = 0;
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_BACK), &b_);
    EXPECT_EQ(gboMenuLeftByBack, 0);
}

TEST_F(Menus, KeepFocusPassLeavesItsMoveAndRestoresOnNone)
{
    Build(&a_, "A", 1, &b_);
    a_.pExit = nullptr;
    // Set to 1 so that a pass without a move can be seen to keep it and not clear it.
    gboMenuLeftByBack = 1;
    EXPECT_EQ(QvProcessMenuInputKeepFocus(&a_, 0), nullptr);
    EXPECT_EQ(gpNextMenu, nullptr);
    EXPECT_EQ(gboMenuLeftByBack, 1);
    EXPECT_EQ(QvProcessMenuInputKeepFocus(&a_, QV_MENU_BACK), &b_);
    EXPECT_EQ(gpNextMenu, &b_);
    // The move left in gpNextMenu is taken by this ordinary pass, though it has no input of its
    // own.
    EXPECT_EQ(QvProcessMenuInput(&a_, 0), &b_);
}

TEST_F(Menus, ActivationPutsTheCursorOnTheStartItemOrTheNextUsableOne)
{
    Build(&a_, "A", 4);
    QvSetMenuCurrentItem(&a_, 1);
    QvActivateMenu(&a_, 0);
    EXPECT_EQ(a_.nCurrentItem, 1) << "no start item keeps the cursor";

    QvSetMenuStartOnLast(&a_);
    QvSetMenuCurrentItem(&a_, 1);
    QvActivateMenu(&a_, 0);
    EXPECT_EQ(a_.nCurrentItem, 3);

    QvSetMenuItemVisible(&a_, 103, 0);
    QvSetMenuItemEnabled(&a_, 100, 0);
    // Item 3, the start item, is hidden and item 0 is disabled, so the search goes 3, 0, 1 and
    // stops on item 1.
    QvActivateMenu(&a_, 0);
    EXPECT_EQ(a_.nCurrentItem, 1) << "on from the start item, round to the first";

    for (int id = 100; id < 104; ++id)
        QvSetMenuItemEnabled(&a_, id, 0);
    QvActivateMenu(&a_, 0);
    EXPECT_EQ(a_.nCurrentItem, 3) << "no usable item: the start item stays";

    QvActivateMenu(nullptr, 0);
    EXPECT_EQ(gpActiveMenu, &a_) << "no menu activates nothing";
}

TEST_F(Menus, DrawingCallsTheDrawCallbackThenEachShownItem)
{
    Build(&a_, "A", 3);
    // A value of 2 is not taken as shown, although it is not zero, so the item is left out of the
    // drawing.
    a_.aItems[1].boShown = 2;
    QvSetMenuCurrentItem(&a_, 2);
    // The result counts the hidden item too: 3 is returned although two items are drawn.
    EXPECT_EQ(QvDrawMenu(&a_), 3);
    EXPECT_EQ(Taken(), (Events{"draw A", "item A 0 0", "item A 2 1"}));
    EXPECT_EQ(QvDrawMenu(nullptr), 0);
    EXPECT_EQ(QvProcessMenuInput(nullptr, QV_MENU_SELECT), nullptr);
}

TEST_F(Menus, ItemsAreFoundByIdAndReadBackByType)
{
    Build(&a_, "A", 1);
    QvAddMenuSubmenuItem(&a_, "sub", -1, &b_);
    QvSetMenuItemId(&a_, nullptr, nullptr, 2);
    QvAddMenuValueItem(&a_, "value", -1, 5, 3, 0, nullptr);
    QvSetMenuItemId(&a_, nullptr, nullptr, 3);
    QvAddMenuType4Item(&a_, "fixed", -1, 77, nullptr);
    QvSetMenuItemId(&a_, nullptr, nullptr, 4);
    QvAddMenuType6Item(&a_, "carried", -1, 5, 4, 0, nullptr);
    QvSetMenuItemId(&a_, nullptr, nullptr, 6);

    EXPECT_EQ(QvFindMenuItem(&a_, 4), 3);
    EXPECT_EQ(QvFindMenuItem(&a_, 99), -1);
    EXPECT_EQ(QvGetMenuItem(&a_, 3), &a_.aItems[2]);
    EXPECT_EQ(QvGetMenuItem(&a_, 99), nullptr);
    EXPECT_EQ(QvGetMenuItemValue(&a_, 100), -1) << "plain";
    EXPECT_EQ(QvGetMenuItemValue(&a_, 2), -1) << "submenu";
    EXPECT_EQ(QvGetMenuItemValue(&a_, 3), 3);
    EXPECT_EQ(QvGetMenuItemValue(&a_, 4), 77);
    EXPECT_EQ(QvGetMenuItemValue(&a_, 6), 4);
    // -1 stands both for an unknown id and for an item kind that has no value, so the result alone
    // does not tell them apart.
    EXPECT_EQ(QvGetMenuItemValue(&a_, 99), -1);

    QvSetMenuItemSubmenu(&a_, 2, &c_);
    QvSetMenuItemSubmenu(&a_, 3, &c_);
    EXPECT_EQ(a_.aItems[1].pSubmenu, &c_);
    EXPECT_EQ(a_.aItems[2].pSubmenu, nullptr) << "only a submenu item takes one";
    QvSetMenuItemEnabled(&a_, 99, 0);
    QvSetMenuItemVisible(&a_, 99, 0);
    for (int i = 0; i < a_.nItemCount; ++i)
        EXPECT_EQ(a_.aItems[i].boEnabled + a_.aItems[i].boShown, 2);
}

TEST_F(Menus, ReusedIdsAndSearchesWithoutAnItemAreLogged)
{
    TempHome home;
    // The variable is set before the log is opened and removed again below, so that later tests in
    // this process do not inherit it.
    setenv("QV_LOG", "1", 1);
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    Build(&a_, "A", 3);
    a_.pHandler = nullptr;
    QvAddMenuItem(&a_, "again", -1);
    // Id 101 already belongs to item 1, so giving it again is logged; 0 may be given more than
    // once.
    QvSetMenuItemId(&a_, nullptr, nullptr, 101);
    QvAddMenuItem(&a_, "none", -1);
    QvSetMenuItemId(&a_, nullptr, nullptr, 0);
    QvAddMenuItem(&a_, "none", -1);
    QvSetMenuItemId(&a_, nullptr, nullptr, 0);

    // Nothing usable: the search gives up after one round, logs it and leaves the cursor.
    QvSetMenuWrap(&a_, 1);
    for (int i = 0; i < a_.nItemCount; ++i)
        a_.aItems[i].boShown = 0;
    QvSetMenuCurrentItem(&a_, 2);
    QvProcessMenuInput(&a_, QV_MENU_DOWN);
    EXPECT_EQ(a_.nCurrentItem, 2);
    EXPECT_EQ(Taken(), Events{"cursor A 2 0"});
    QvCloseLog();
    unsetenv("QV_LOG");

    const std::string log = home.Read("c/error.txt");
    EXPECT_EQ(ReportCapture::Count(log, "*** WARNING -> MENU ITEM ID 101 RE-USED!!!\n"), 1);
    EXPECT_EQ(ReportCapture::Count(log, "RE-USED"), 1) << "id 0 is none";
    EXPECT_EQ(ReportCapture::Count(log, "*** HELP - NO MENU ITEMS AVAILABLE!!! ***"), 1);
}

TEST_F(Menus, ItemPastTheCapacityIsRefusedWithAReport)
{
    Build(&a_, "A", QV_MENU_MAX_ITEMS);
    // Copied first, because the refused add is a value item and would change nType if it overwrote
    // the last place.
    const QV_MENU_ITEM last = a_.aItems[QV_MENU_MAX_ITEMS - 1];
    ReportCapture reports;
    QvAddMenuValueItem(&a_, "21st", -1, 2, 0, 0, nullptr);
    QvSetMenuItemId(&a_, nullptr, nullptr, 555);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(a_.nItemCount, QV_MENU_MAX_ITEMS);
    EXPECT_EQ(a_.aItems[QV_MENU_MAX_ITEMS - 1].nType, last.nType);
    EXPECT_EQ(a_.aItems[QV_MENU_MAX_ITEMS - 1].nId, 555) << "the id falls on the last item held";
    EXPECT_STREQ(Name(&a_), "A") << "nothing past the items was written";
}

TEST_F(Menus, CursorOffTheItemsNamesNoItem)
{
    Build(&a_, "A", 3, &b_);
    a_.pHandler = nullptr;
    a_.pExit = nullptr;
    // Index 25 is past the three items, so there is no current item: select and right find nothing
    // to act on, while back needs no item and still leaves for the parent.
    QvSetMenuCurrentItem(&a_, 25);
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_SELECT | QV_MENU_RIGHT), nullptr);
    EXPECT_EQ(Taken(), Events{});
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_BACK), &b_);
    EXPECT_EQ(Taken(), Events{"parent A none 1"});
    QvSetMenuWrap(&a_, 1);
    QvProcessMenuInput(&a_, QV_MENU_DOWN);
    EXPECT_EQ(a_.nCurrentItem, 0) << "a search from off the items starts round the end";

    // A neighbour without items leaves its cursor on no item.
    QV_MENU empty{};
    Build(&empty, "E", 0);
    // The cursor would have to land on an item the empty menu does not have, so the pass on it
    // below must cope with no current item.
    QvSetMenuNeighbours(&a_, &empty, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    Taken();
    EXPECT_EQ(QvProcessMenuInput(&a_, QV_MENU_UP), &empty);
    EXPECT_EQ(QvProcessMenuInput(&empty, QV_MENU_SELECT | QV_MENU_DOWN), nullptr);
}

TEST_F(Menus, TextIdsAreLookedUpInTheLanguageTable)
{
    UseNumberedTexts();
    Build(&a_, "A", 0);
    a_.nTitleTextId = 12;
    QvAddMenuItem(&a_, "kept", -1);
    QvAddMenuItem(&a_, "replaced", 3);
    // A text id of -1 keeps the text given with the item; the others are replaced, 12 by "T12" and
    // 3 by "T3".
    QvRefreshMenuTexts(&a_);
    EXPECT_STREQ(a_.pTitleText, "T12");
    EXPECT_STREQ(a_.aItems[0].pText, "kept");
    EXPECT_STREQ(a_.aItems[1].pText, "T3");
    a_.aItems[1].nTextId = 4;
    QvLookUpMenuTexts(&a_);
    EXPECT_STREQ(a_.aItems[1].pText, "T4");
}

}  // namespace
