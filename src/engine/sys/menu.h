// The menu framework: a menu is a fixed record of up to 20 items with links to a parent and four
// neighbour menus. The framework owns the cursor, value stepping and the choice of the next
// menu; all drawing, sounds and screen changes are left to the owner's callbacks. One input pass
// takes a word of input flags and answers with the menu to go to; the caller runs its transition
// and then activates that menu.
#pragma once

#include "engine/sys/text.h"
#include "host/win32/windef.h"

#include <atomic>
#include <cstdint>

constexpr int QV_MENU_MAX_ITEMS = 20;

// Input flags of one pass.
constexpr int QV_MENU_LEFT = 1;
constexpr int QV_MENU_RIGHT = 2;
constexpr int QV_MENU_UP = 4;
constexpr int QV_MENU_DOWN = 8;
constexpr int QV_MENU_SELECT = 16;
constexpr int QV_MENU_BACK = 32;

// Items run up and down; any other layout swaps the two axes.
constexpr int QV_MENU_LAYOUT_VERTICAL = 1;

constexpr int QV_MENU_NO_TEXT_ID = -1;
constexpr int QV_MENU_KEEP_CURSOR = -1;

// Item types. Type 5 has no adder; it reads back like a value item.
constexpr int QV_MENU_ITEM_PLAIN = 1;
constexpr int QV_MENU_ITEM_SUBMENU = 2;
constexpr int QV_MENU_ITEM_VALUE = 3;
constexpr int QV_MENU_ITEM_FIXED_VALUE = 4;
constexpr int QV_MENU_ITEM_TYPE5 = 5;
constexpr int QV_MENU_ITEM_CARRIED_VALUE = 6;

// Slots of the four fonts and colours.
constexpr int QV_MENU_TITLE = 0;
constexpr int QV_MENU_NORMAL = 1;
constexpr int QV_MENU_CURRENT = 2;
constexpr int QV_MENU_DISABLED = 3;

// Slots of the four neighbours, reached by moving off the menu.
constexpr int QV_MENU_BEFORE_ALONG = 0;
constexpr int QV_MENU_AFTER_ALONG = 1;
constexpr int QV_MENU_BEFORE_SIDEWAYS = 2;
constexpr int QV_MENU_AFTER_SIDEWAYS = 3;

struct QV_MENU;
struct QV_MENU_ITEM;

// Given as the parent to QvInitMenu: the menu takes the menu active before it as its parent each
// time it is activated.
inline QV_MENU* const QV_MENU_ADOPT_PARENT = reinterpret_cast<QV_MENU*>(static_cast<std::intptr_t>(-1));

using QvMenuInitialiseFn = void (*)(QV_MENU* menu, BYTE arrivedByBack);
using QvMenuFn = void (*)(QV_MENU* menu);
using QvMenuExitFn = void (*)(QV_MENU* menu, BYTE leftByBack);
using QvMenuItemDrawFn = void (*)(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
using QvMenuItemSelectFn = void (*)(QV_MENU* menu, QV_MENU_ITEM* item);
// The byte tells whether something actually moved. The item is null when the cursor names none.
using QvMenuSoundFn = void (*)(QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened);

struct MenuSoundSet {
    QvMenuSoundFn pCursorMoved;
    QvMenuSoundFn pValueStepped;
    QvMenuSoundFn pSubmenuEntered;
    QvMenuSoundFn pLeftForParent;
};

struct QV_MENU_ITEM {
    const char* pText;
    int nTextId;
    int nType;
    int nId;
    QvMenuItemDrawFn pDraw;
    int* pVariable;
    int nValueCount;
    int nValue;
    int nFixedValue;
    QV_MENU* pSubmenu;
    QvMenuItemSelectFn pSelect;
    BYTE boEnabled;
    // Only exactly 1 is drawn.
    BYTE boShown;
    BYTE boWraps;
    BYTE boSelectSteps;
};

struct QV_MENU {
    const char* pTitleText;
    int nTitleTextId;
    int nLayout;
    BYTE boAlongEnabled;
    BYTE boSidewaysEnabled;
    BYTE boSelectEnabled;
    BYTE boBackEnabled;
    BYTE boWrap;
    // Never read by the framework: its owner's Initialise and Close callbacks keep it.
    BYTE boClosed;
    BYTE boAdoptParent;
    QV_MENU* pParent;
    QV_MENU* apNeighbours[4];
    int anNeighbourItemIds[4];
    int nItemCount;
    int nCurrentItem;
    int nStartItem;
    QV_MENU_ITEM aItems[QV_MENU_MAX_ITEMS];
    void* pUserData;
    QvMenuInitialiseFn pInitialise;
    QvMenuFn pHandler;
    QvMenuFn pDraw;
    QvMenuExitFn pExit;
    QvMenuFn pClose;
    // Fonts and colours serve only the draw callbacks.
    QV_FONT* apFonts[4];
    const BYTE* apColours[4];
    // The value last held by a value item of the menu.
    int nCarriedValue;
    MenuSoundSet* pSoundSet;
};

extern std::atomic<QV_MENU*> gpActiveMenu;
// The pending move, cleared when an input pass returns it.
extern std::atomic<QV_MENU*> gpNextMenu;
// Whether the last move left its menu by back or through a plain item.
extern std::atomic<BYTE> gboMenuLeftByBack;
extern std::atomic<BYTE> gboMenuInputEnabled;

void QvInitMenu(QV_MENU* menu, const char* titleText, int titleTextId, void* userData, QV_MENU* parent,
                MenuSoundSet* soundSet);

// The adders append an item; one past the capacity is refused with a report.
void QvAddMenuItem(QV_MENU* menu, const char* text, int textId);
void QvAddMenuSubmenuItem(QV_MENU* menu, const char* text, int textId, QV_MENU* submenu);
void QvAddMenuValueItem(QV_MENU* menu, const char* text, int textId, int count, int value, BYTE wraps,
                        int* variable);
void QvAddMenuType6Item(QV_MENU* menu, const char* text, int textId, int count, int value, BYTE wraps,
                        int* variable);
void QvAddMenuOnOffItem(QV_MENU* menu, const char* text, int textId, BYTE on, int* variable);
void QvAddMenuType4Item(QV_MENU* menu, const char* text, int textId, int fixedValue, int* variable);

// These act on the last added item.
void QvSetMenuItemId(QV_MENU* menu, QvMenuItemDrawFn draw, QvMenuItemSelectFn select, int id);
void QvSetMenuItemSelectSteps(QV_MENU* menu);

void QvSelectLastMenuItem(QV_MENU* menu);
void QvSetMenuStartOnLast(QV_MENU* menu);
void QvSetMenuCurrentItem(QV_MENU* menu, int index);
void QvSetMenuParent(QV_MENU* menu, QV_MENU* parent);
void QvSetMenuCallbacks(QV_MENU* menu, QvMenuInitialiseFn initialise, QvMenuFn handler, QvMenuFn draw,
                        QvMenuExitFn exit, QvMenuFn close);
void QvSetMenuFonts(QV_MENU* menu, QV_FONT* title, QV_FONT* normal, QV_FONT* current, QV_FONT* disabled);
void QvSetMenuColours(QV_MENU* menu, const BYTE* title, const BYTE* normal, const BYTE* current,
                      const BYTE* disabled);
void QvSetMenuInputs(QV_MENU* menu, BYTE along, BYTE sideways, BYTE select, BYTE back);
void QvSetMenuWrap(QV_MENU* menu, BYTE wrap);
void QvSetMenuLayout(QV_MENU* menu, int layout);
void QvSetMenuNeighbours(QV_MENU* menu, QV_MENU* beforeAlong, int beforeAlongId, QV_MENU* afterAlong,
                         int afterAlongId, QV_MENU* beforeSideways, int beforeSidewaysId, QV_MENU* afterSideways,
                         int afterSidewaysId);

int QvFindMenuItem(QV_MENU* menu, int id);
QV_MENU_ITEM* QvGetMenuItem(QV_MENU* menu, int id);
void QvSetMenuItemSubmenu(QV_MENU* menu, int id, QV_MENU* submenu);
void QvSetMenuItemEnabled(QV_MENU* menu, int id, BYTE enabled);
void QvSetMenuItemVisible(QV_MENU* menu, int id, BYTE shown);
// -1 for an item that holds no value, or no such item.
int QvGetMenuItemValue(QV_MENU* menu, int id);

// Replaces the title and item texts that have a language text id by the current language's.
void QvLookUpMenuTexts(QV_MENU* menu);
void QvRefreshMenuTexts(QV_MENU* menu);

void QvActivateMenu(QV_MENU* menu, BYTE arrivedByBack);
QV_MENU* QvProcessMenuInput(QV_MENU* menu, int flags);
// As QvProcessMenuInput, but a returned menu stays pending.
QV_MENU* QvProcessMenuInputKeepFocus(QV_MENU* menu, int flags);
QV_MENU* QvSetNextMenu(QV_MENU* menu);
void QvChangeToMenu(QV_MENU* menu);
// Returns the item count.
int QvDrawMenu(QV_MENU* menu);
BYTE QvIsMenuInputEnabled();
