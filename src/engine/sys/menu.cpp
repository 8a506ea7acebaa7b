/*
 * Keeps menus as plain records that owners build with an initialiser, adders and setters, then
 * runs them one input pass at a time. QvActivateMenu closes the previously active menu, settles
 * the cursor on a usable item and initialises the new one. QvProcessMenuInput turns input flags
 * into cursor moves, value steps or a pending move in gpNextMenu, and returns that move for the
 * caller to activate. Owner callbacks run inside both and may set gpNextMenu themselves. The
 * record must be initialised before anything is added, and setters for the last item must follow
 * its adder.
 */
#include "engine/sys/menu.h"

#include "engine/sys/debug.h"
#include "engine/sys/language.h"

#include <algorithm>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_menu";

constexpr BYTE kWhite[4] = {255, 255, 255, 255};

// The items the record holds, whatever its count says.
int ItemCount(const QV_MENU* menu)
{
    // A count of 25 reads as 20 and one of -3 as 0, so loops over the items stay inside aItems.
    return std::clamp(menu->nItemCount, 0, QV_MENU_MAX_ITEMS);
}

bool IsItem(const QV_MENU* menu, int index)
{
    return index >= 0 && index < ItemCount(menu);
}

// The item under the cursor, or null when the cursor names none.
QV_MENU_ITEM* CurrentItem(QV_MENU* menu)
{
    return IsItem(menu, menu->nCurrentItem) ? &menu->aItems[menu->nCurrentItem] : nullptr;
}

// The cursor may rest only where this holds when StepCursor or QvActivateMenu places it; any
// non-zero boShown passes here.
bool IsUsable(const QV_MENU_ITEM& item)
{
    return item.boEnabled != 0 && item.boShown != 0;
}

bool IsSteppedValue(const QV_MENU_ITEM* item)
{
    return item->nType == QV_MENU_ITEM_VALUE || item->nType == QV_MENU_ITEM_CARRIED_VALUE;
}

bool IsPlain(const QV_MENU_ITEM* item)
{
    return item != nullptr && item->nType == QV_MENU_ITEM_PLAIN;
}

// The pointer to member picks which sound of the set to play, so all four share the null checks. A
// menu without a set, or with an empty slot, stays silent.
void PlaySound(QvMenuSoundFn MenuSoundSet::*slot, QV_MENU* menu, QV_MENU_ITEM* item, BYTE happened)
{
    if (menu->pSoundSet != nullptr && menu->pSoundSet->*slot != nullptr)
        (menu->pSoundSet->*slot)(menu, item, happened);
}

// A new item at the end of the menu, cleared and given its type; null when the menu is full.
QV_MENU_ITEM* AddItem(QV_MENU* menu, const char* text, int textId, int type)
{
    // Tests the raw count, not the clamped one, because the raw count becomes the index of the new
    // item.
    if (menu->nItemCount < 0 || menu->nItemCount >= QV_MENU_MAX_ITEMS) {
        QvTryBoolFailed(QvFormatString("Menu item refused - a menu holds %d items", QV_MENU_MAX_ITEMS), __LINE__,
                        kSource);
        return nullptr;
    }
    // The slot is cleared whole, so fields an adder does not set read as id 0, null callbacks and
    // no variable.
    QV_MENU_ITEM* item = &menu->aItems[menu->nItemCount++];
    *item = QV_MENU_ITEM{};
    item->boEnabled = 1;
    item->boShown = 1;
    item->pText = text;
    item->nTextId = textId;
    item->nType = type;
    return item;
}

// The starting value is stored as given and the variable is not written here; it first receives
// the value when an input pass runs with the cursor on this item.
void AddValueItem(QV_MENU* menu, const char* text, int textId, int type, int count, int value, BYTE wraps,
                  int* variable)
{
    if (QV_MENU_ITEM* item = AddItem(menu, text, textId, type)) {
        item->nValueCount = count;
        item->nValue = value;
        item->boWraps = wraps;
        item->pVariable = variable;
    }
}

// An empty menu gives index -1, which IsItem rejects, so the result is null.
QV_MENU_ITEM* LastItem(QV_MENU* menu)
{
    return IsItem(menu, menu->nItemCount - 1) ? &menu->aItems[menu->nItemCount - 1] : nullptr;
}

// Moves the cursor one item at a time (direction -1 or +1, round the ends) to the next item that
// is enabled and shown. A search that passes every item without finding one is logged and leaves
// the cursor where it was.
bool StepCursor(QV_MENU* menu, int direction)
{
    const int count = ItemCount(menu);
    int index = menu->nCurrentItem;
    // The starting item is tested last: from item 1 of 3 going forward the order is 2, 0, 1. If it
    // is the only usable one, the cursor stays put and the step still counts as made.
    for (int passed = 0; passed < count; ++passed) {
        index += direction;
        if (index < 0 || index >= count)
            index = direction < 0 ? count - 1 : 0;
        if (IsUsable(menu->aItems[index])) {
            menu->nCurrentItem = index;
            return true;
        }
    }
    QvLog("*** HELP - NO MENU ITEMS AVAILABLE!!! ***");
    return false;
}

// Makes the neighbour in the slot the pending move, its cursor on its item with the stored id or
// else on its last or first item.
void MoveToNeighbour(QV_MENU* menu, int slot, bool landOnLast)
{
    QV_MENU* neighbour = menu->apNeighbours[slot];
    gpNextMenu = neighbour;
    // The stored id is looked up in the neighbour, so the slot must not be null; callers test that
    // first. The landing item is not checked for being usable, as QvActivateMenu moves on from an
    // unusable one, and a start item set in the neighbour overrides this cursor.
    const int index = QvFindMenuItem(neighbour, menu->anNeighbourItemIds[slot]);
    if (index >= 0)
        neighbour->nCurrentItem = index;
    else
        neighbour->nCurrentItem = landOnLast ? ItemCount(neighbour) - 1 : 0;
}

// At the edge a neighbour menu takes precedence over wrapping. With 4 items and the cursor on 3,
// moving on goes to the neighbour if there is one, else round to 0 if boWrap is set, else nowhere.
void MoveAlong(QV_MENU* menu, bool before)
{
    const int neighbour = before ? QV_MENU_BEFORE_ALONG : QV_MENU_AFTER_ALONG;
    const int end = before ? 0 : ItemCount(menu) - 1;
    const bool inside = before ? menu->nCurrentItem > 0 : menu->nCurrentItem < end;
    BYTE moved = 0;
    if (menu->nCurrentItem == end && menu->apNeighbours[neighbour] != nullptr) {
        MoveToNeighbour(menu, neighbour, before);
        moved = 1;
    } else if (inside || menu->boWrap != 0) {
        moved = StepCursor(menu, before ? -1 : 1) ? 1 : 0;
    }
    // The sound is played even when nothing moved, with 0 as the last argument, and gets the item
    // under the cursor after the move.
    PlaySound(&MenuSoundSet::pCursorMoved, menu, CurrentItem(menu), moved);
}

// Values stay within 0..count-1; an item with no values never steps.
BYTE StepValueDown(QV_MENU_ITEM* item)
{
    // Without wrapping, a value of 0 refuses the step. With wrapping and 4 values, 0 becomes -1
    // and then 3; a value that started beyond the range, such as 9, also comes back to 3.
    if (item->nValueCount <= 0 || (item->nValue <= 0 && item->boWraps == 0))
        return 0;
    --item->nValue;
    if (item->nValue < 0 || item->nValue >= item->nValueCount)
        item->nValue = item->nValueCount - 1;
    return 1;
}

BYTE StepValueUp(QV_MENU_ITEM* item, bool keepValue)
{
    if (item->nValueCount <= 0 || (item->nValue >= item->nValueCount - 1 && item->boWraps == 0))
        return 0;
    // With keepValue the step is reported but the value stays, so the item's select callback,
    // called later in the same pass, sees it unchanged. Otherwise, with 3 values and wrapping, 2
    // becomes 3 and then 0.
    if (!keepValue) {
        ++item->nValue;
        if (item->nValue < 0 || item->nValue >= item->nValueCount)
            item->nValue = 0;
    }
    return 1;
}

void CallExit(QV_MENU* menu, bool back)
{
    // The exit callback runs only when a move is pending, whether this pass chose it or it was set
    // beforehand.
    if (menu->pExit == nullptr || gpNextMenu == nullptr)
        return;
    // The condition groups as (back or plain item), then 1 or 0. It looks at the item under the
    // cursor, not at the flags that caused the move.
    const BYTE leftByBack = back || IsPlain(CurrentItem(menu)) ? 1 : 0;
    // Stored before the callback, so that code reading the global from inside pExit gets the same
    // answer as its argument.
    gboMenuLeftByBack = leftByBack;
    menu->pExit(menu, leftByBack);
}

}  // namespace

std::atomic<QV_MENU*> gpActiveMenu{nullptr};
std::atomic<QV_MENU*> gpNextMenu{nullptr};
std::atomic<BYTE> gboMenuLeftByBack{0};
// Drops to 0 only while QvActivateMenu runs an initialise callback. The input pass does not test
// it; callers ask through QvIsMenuInputEnabled.
std::atomic<BYTE> gboMenuInputEnabled{1};

// Wipes the whole record, so it must come before every adder and setter. The title, user data and
// sound set are kept as pointers and must outlive the menu.
void QvInitMenu(QV_MENU* menu, const char* titleText, int titleTextId, void* userData, QV_MENU* parent,
                MenuSoundSet* soundSet)
{
    *menu = QV_MENU{};
    menu->pTitleText = titleText;
    menu->nTitleTextId = titleTextId;
    menu->pUserData = userData;
    menu->pSoundSet = soundSet;
    // The adopt marker is not a real menu, so it becomes a flag and pParent stays null until
    // activation supplies the parent.
    if (parent == QV_MENU_ADOPT_PARENT)
        menu->boAdoptParent = 1;
    else
        menu->pParent = parent;
    menu->nLayout = QV_MENU_LAYOUT_VERTICAL;
    QvSetMenuInputs(menu, 1, 1, 1, 1);
    // This value is no valid index, so activation leaves the cursor where it was last time.
    menu->nStartItem = QV_MENU_KEEP_CURSOR;
    QvSetMenuColours(menu, kWhite, kWhite, kWhite, kWhite);
    menu->boClosed = 1;
}

void QvAddMenuItem(QV_MENU* menu, const char* text, int textId)
{
    AddItem(menu, text, textId, QV_MENU_ITEM_PLAIN);
}

void QvAddMenuSubmenuItem(QV_MENU* menu, const char* text, int textId, QV_MENU* submenu)
{
    if (QV_MENU_ITEM* item = AddItem(menu, text, textId, QV_MENU_ITEM_SUBMENU))
        item->pSubmenu = submenu;
}

void QvAddMenuValueItem(QV_MENU* menu, const char* text, int textId, int count, int value, BYTE wraps,
                        int* variable)
{
    AddValueItem(menu, text, textId, QV_MENU_ITEM_VALUE, count, value, wraps, variable);
}

// When the cursor arrives on such an item along the menu, the item takes over the value last held
// by a value item there, instead of keeping its own.
void QvAddMenuType6Item(QV_MENU* menu, const char* text, int textId, int count, int value, BYTE wraps,
                        int* variable)
{
    AddValueItem(menu, text, textId, QV_MENU_ITEM_CARRIED_VALUE, count, value, wraps, variable);
}

void QvAddMenuOnOffItem(QV_MENU* menu, const char* text, int textId, BYTE on, int* variable)
{
    // Two wrapping values make either direction a toggle: up from 1 gives 2 and then 0, down from
    // 0 gives -1 and then 1.
    AddValueItem(menu, text, textId, QV_MENU_ITEM_VALUE, 2, on != 0 ? 1 : 0, 1, variable);
}

// The variable receives fixedValue only when the item is selected, so several items can share one
// variable as alternatives.
void QvAddMenuType4Item(QV_MENU* menu, const char* text, int textId, int fixedValue, int* variable)
{
    if (QV_MENU_ITEM* item = AddItem(menu, text, textId, QV_MENU_ITEM_FIXED_VALUE)) {
        item->nFixedValue = fixedValue;
        item->pVariable = variable;
    }
}

void QvSetMenuItemId(QV_MENU* menu, QvMenuItemDrawFn draw, QvMenuItemSelectFn select, int id)
{
    QV_MENU_ITEM* last = LastItem(menu);
    if (last == nullptr)
        return;
    last->nId = id;
    last->pDraw = draw;
    last->pSelect = select;
    // Id 0 serves as no id and may repeat. Another repeated id is only logged; lookups then find
    // the earlier item.
    if (id == 0)
        return;
    for (const QV_MENU_ITEM* item = menu->aItems; item != last; ++item) {
        if (item->nId == id)
            QvLog(QvFormatString("*** WARNING -> MENU ITEM ID %d RE-USED!!!\n", id));
    }
}

void QvSetMenuItemSelectSteps(QV_MENU* menu)
{
    if (QV_MENU_ITEM* last = LastItem(menu))
        last->boSelectSteps = 1;
}

// On an empty menu this gives -1, which names no item. A valid start item replaces this cursor at
// activation.
void QvSelectLastMenuItem(QV_MENU* menu)
{
    menu->nCurrentItem = menu->nItemCount - 1;
}

// Stores the index as it is now: after 5 items it is 4, and stays 4 if more are added. It applies
// at each activation, unlike a cursor set once.
void QvSetMenuStartOnLast(QV_MENU* menu)
{
    menu->nStartItem = menu->nItemCount - 1;
}

// The index is not checked. One out of range counts as no current item until activation falls back
// to searching from item 0.
void QvSetMenuCurrentItem(QV_MENU* menu, int index)
{
    menu->nCurrentItem = index;
}

// A menu that adopts its parent has this replaced at its next activation.
void QvSetMenuParent(QV_MENU* menu, QV_MENU* parent)
{
    menu->pParent = parent;
}

// Any callback may be null. The handler ends each pass that began with no move pending, exit runs
// when a move is pending, and close runs when QvActivateMenu brings in the next menu.
void QvSetMenuCallbacks(QV_MENU* menu, QvMenuInitialiseFn initialise, QvMenuFn handler, QvMenuFn draw,
                        QvMenuExitFn exit, QvMenuFn close)
{
    menu->pInitialise = initialise;
    menu->pHandler = handler;
    menu->pDraw = draw;
    menu->pExit = exit;
    menu->pClose = close;
}

void QvSetMenuFonts(QV_MENU* menu, QV_FONT* title, QV_FONT* normal, QV_FONT* current, QV_FONT* disabled)
{
    menu->apFonts[QV_MENU_TITLE] = title;
    menu->apFonts[QV_MENU_NORMAL] = normal;
    menu->apFonts[QV_MENU_CURRENT] = current;
    menu->apFonts[QV_MENU_DISABLED] = disabled;
}

// Only the pointers are kept, so the colour bytes must stay alive as long as the menu draws with
// them.
void QvSetMenuColours(QV_MENU* menu, const BYTE* title, const BYTE* normal, const BYTE* current,
                      const BYTE* disabled)
{
    menu->apColours[QV_MENU_TITLE] = title;
    menu->apColours[QV_MENU_NORMAL] = normal;
    menu->apColours[QV_MENU_CURRENT] = current;
    menu->apColours[QV_MENU_DISABLED] = disabled;
}

void QvSetMenuInputs(QV_MENU* menu, BYTE along, BYTE sideways, BYTE select, BYTE back)
{
    menu->boAlongEnabled = along;
    menu->boSidewaysEnabled = sideways;
    menu->boSelectEnabled = select;
    menu->boBackEnabled = back;
}

void QvSetMenuWrap(QV_MENU* menu, BYTE wrap)
{
    menu->boWrap = wrap;
}

void QvSetMenuLayout(QV_MENU* menu, int layout)
{
    menu->nLayout = layout;
}

// In a vertical layout, along means up and down and sideways means left and right; other layouts
// swap them. An id matters only where its neighbour is not null.
void QvSetMenuNeighbours(QV_MENU* menu, QV_MENU* beforeAlong, int beforeAlongId, QV_MENU* afterAlong,
                         int afterAlongId, QV_MENU* beforeSideways, int beforeSidewaysId, QV_MENU* afterSideways,
                         int afterSidewaysId)
{
    menu->apNeighbours[QV_MENU_BEFORE_ALONG] = beforeAlong;
    menu->anNeighbourItemIds[QV_MENU_BEFORE_ALONG] = beforeAlongId;
    menu->apNeighbours[QV_MENU_AFTER_ALONG] = afterAlong;
    menu->anNeighbourItemIds[QV_MENU_AFTER_ALONG] = afterAlongId;
    menu->apNeighbours[QV_MENU_BEFORE_SIDEWAYS] = beforeSideways;
    menu->anNeighbourItemIds[QV_MENU_BEFORE_SIDEWAYS] = beforeSidewaysId;
    menu->apNeighbours[QV_MENU_AFTER_SIDEWAYS] = afterSideways;
    menu->anNeighbourItemIds[QV_MENU_AFTER_SIDEWAYS] = afterSidewaysId;
}

// Returns the first match, so searching for 0 finds the first item that was given no id.
int QvFindMenuItem(QV_MENU* menu, int id)
{
    for (int index = 0; index < ItemCount(menu); ++index) {
        if (menu->aItems[index].nId == id)
            return index;
    }
    return -1;
}

QV_MENU_ITEM* QvGetMenuItem(QV_MENU* menu, int id)
{
    const int index = QvFindMenuItem(menu, id);
    return index >= 0 ? &menu->aItems[index] : nullptr;
}

void QvSetMenuItemSubmenu(QV_MENU* menu, int id, QV_MENU* submenu)
{
    QV_MENU_ITEM* item = QvGetMenuItem(menu, id);
    if (item != nullptr && item->nType == QV_MENU_ITEM_SUBMENU)
        item->pSubmenu = submenu;
}

void QvSetMenuItemEnabled(QV_MENU* menu, int id, BYTE enabled)
{
    if (QV_MENU_ITEM* item = QvGetMenuItem(menu, id))
        item->boEnabled = enabled;
}

void QvSetMenuItemVisible(QV_MENU* menu, int id, BYTE shown)
{
    if (QV_MENU_ITEM* item = QvGetMenuItem(menu, id))
        item->boShown = shown;
}

int QvGetMenuItemValue(QV_MENU* menu, int id)
{
    const QV_MENU_ITEM* item = QvGetMenuItem(menu, id);
    if (item == nullptr)
        return -1;
    // A fixed-value item answers with its own constant, whatever its variable holds now.
    switch (item->nType) {
    case QV_MENU_ITEM_FIXED_VALUE:
        return item->nFixedValue;
    case QV_MENU_ITEM_VALUE:
    case QV_MENU_ITEM_TYPE5:
    case QV_MENU_ITEM_CARRIED_VALUE:
        return item->nValue;
    default:
        return -1;
    }
}

void QvLookUpMenuTexts(QV_MENU* menu)
{
    if (menu->nTitleTextId != QV_MENU_NO_TEXT_ID)
        menu->pTitleText = QvGetText(menu->nTitleTextId);
    for (int index = 0; index < ItemCount(menu); ++index) {
        QV_MENU_ITEM& item = menu->aItems[index];
        if (item.nTextId != QV_MENU_NO_TEXT_ID)
            item.pText = QvGetText(item.nTextId);
    }
}

void QvRefreshMenuTexts(QV_MENU* menu)
{
    QvLookUpMenuTexts(menu);
}

// A null menu changes nothing, so the active menu stays open.
void QvActivateMenu(QV_MENU* menu, BYTE arrivedByBack)
{
    if (menu == nullptr)
        return;
    const int count = ItemCount(menu);
    if (IsItem(menu, menu->nStartItem))
        menu->nCurrentItem = menu->nStartItem;
    // Searches from the cursor onwards and round the end: with 4 items, the cursor on 2 and items
    // 2 and 3 unusable, it lands on 0. If no item is usable the cursor stays as it was.
    int index = IsItem(menu, menu->nCurrentItem) ? menu->nCurrentItem : 0;
    for (int passed = 0; passed < count; ++passed, index = (index + 1) % count) {
        if (IsUsable(menu->aItems[index])) {
            menu->nCurrentItem = index;
            break;
        }
    }
    QV_MENU* previous = gpActiveMenu;
    // Closed before gpActiveMenu changes, so the close callback still finds its own menu active.
    if (previous != nullptr && previous->pClose != nullptr)
        previous->pClose(previous);
    if (menu->boAdoptParent != 0)
        menu->pParent = previous;
    // Set before pInitialise, so the callback already sees the new menu as the active one.
    gpActiveMenu = menu;
    if (menu->pInitialise != nullptr) {
        gboMenuInputEnabled = 0;
        menu->pInitialise(menu, arrivedByBack);
        gboMenuInputEnabled = 1;
    }
}

// One pass runs in a fixed order: cursor, carried value, sideways move or value step, variable,
// select callback, choice of the next menu, handler, exit.
QV_MENU* QvProcessMenuInput(QV_MENU* menu, int flags)
{
    if (menu == nullptr)
        return nullptr;
    bool back = false;
    // With a move already pending the flags are ignored, and the pass only runs the exit callback
    // and hands the move over.
    if (gpNextMenu == nullptr) {
        const bool vertical = menu->nLayout == QV_MENU_LAYOUT_VERTICAL;
        bool select = menu->boSelectEnabled != 0 && (flags & QV_MENU_SELECT) != 0;
        back = menu->boBackEnabled != 0 && (flags & QV_MENU_BACK) != 0;
        bool before = false;
        bool after = false;
        if (menu->boAlongEnabled != 0) {
            before = (flags & (vertical ? QV_MENU_UP : QV_MENU_LEFT)) != 0;
            after = (flags & (vertical ? QV_MENU_DOWN : QV_MENU_RIGHT)) != 0;
        }
        bool downStep = false;
        bool upStep = false;
        // Movement along the menu wins over sideways: up and left together in a vertical menu only
        // move the cursor.
        if (menu->boSidewaysEnabled != 0 && !before && !after) {
            downStep = (flags & (vertical ? QV_MENU_LEFT : QV_MENU_UP)) != 0;
            upStep = (flags & (vertical ? QV_MENU_RIGHT : QV_MENU_DOWN)) != 0;
        }

        const int count = ItemCount(menu);
        // Moves off an item that was disabled while the cursor stood on it. The counter stops the
        // search after one round when every item is disabled.
        for (int passed = 0; passed < count && IsItem(menu, menu->nCurrentItem) &&
                             menu->aItems[menu->nCurrentItem].boEnabled == 0;
             ++passed)
            menu->nCurrentItem = (menu->nCurrentItem + 1) % count;

        if (before)
            MoveAlong(menu, true);
        else if (after)
            MoveAlong(menu, false);

        QV_MENU_ITEM* item = CurrentItem(menu);
        // Select applies to the item under the cursor after the move, and a disabled item cannot
        // be selected.
        select = select && item != nullptr && item->boEnabled != 0;

        if ((before || after) && item != nullptr && item->nType == QV_MENU_ITEM_CARRIED_VALUE) {
            // Clamped to the new item's range: a carried 5 on an item with 3 values becomes 2.
            // This happens before stepping, so it does not undo a step.
            if (menu->nCarriedValue >= item->nValueCount)
                menu->nCarriedValue = item->nValueCount - 1;
            item->nValue = menu->nCarriedValue;
        }

        // A sideways neighbour takes precedence over stepping, so values cannot be stepped in a
        // direction that has one.
        if (downStep && menu->apNeighbours[QV_MENU_BEFORE_SIDEWAYS] != nullptr) {
            MoveToNeighbour(menu, QV_MENU_BEFORE_SIDEWAYS, true);
            PlaySound(&MenuSoundSet::pCursorMoved, menu, item, 1);
        } else if (upStep && menu->apNeighbours[QV_MENU_AFTER_SIDEWAYS] != nullptr) {
            MoveToNeighbour(menu, QV_MENU_AFTER_SIDEWAYS, false);
            PlaySound(&MenuSoundSet::pCursorMoved, menu, item, 1);
        } else if (item != nullptr && IsSteppedValue(item)) {
            if (downStep) {
                PlaySound(&MenuSoundSet::pValueStepped, menu, item, StepValueDown(item));
            } else if (upStep || (select && item->boSelectSteps != 0)) {
                const bool keepValue = select && item->pSelect != nullptr;
                PlaySound(&MenuSoundSet::pValueStepped, menu, item, StepValueUp(item, keepValue));
            }
            // Ordinary value items record their value here too, so the next carried-value item
            // reached along the menu picks it up.
            menu->nCarriedValue = item->nValue;
        }

        // A stepped item writes its variable on every pass, even with no step, so a change made
        // elsewhere is overwritten while the cursor rests here. This comes before pSelect, which
        // therefore finds the variable up to date.
        if (item != nullptr && item->pVariable != nullptr) {
            if (IsSteppedValue(item))
                *item->pVariable = item->nValue;
            else if (select)
                *item->pVariable = item->nFixedValue;
        }

        // Runs before the framework picks the next menu. A plain or submenu item then overwrites a
        // move the callback set, while a callback that changes pSubmenu is still in time.
        if (select && item->pSelect != nullptr)
            item->pSelect(menu, item);
        if (back || (select && item->nType == QV_MENU_ITEM_PLAIN)) {
            // Without a parent this leaves no move pending.
            gpNextMenu = menu->pParent;
            PlaySound(&MenuSoundSet::pLeftForParent, menu, item, 1);
        } else if (select && item->nType == QV_MENU_ITEM_SUBMENU) {
            gpNextMenu = item->pSubmenu;
            PlaySound(&MenuSoundSet::pSubmenuEntered, menu, item, 1);
        }

        // Runs after the choice above, so the handler can replace or cancel it through gpNextMenu.
        if (menu->pHandler != nullptr)
            menu->pHandler(menu);
    }
    // Must come before the exchange below, since it acts only while gpNextMenu is set; the exit
    // callback can still redirect the move.
    CallExit(menu, back);
    return gpNextMenu.exchange(nullptr);
}

// The inner pass clears gpNextMenu, so a returned menu is put back. Until it is cleared, later
// calls take no input, run the exit callback again and return the same move.
QV_MENU* QvProcessMenuInputKeepFocus(QV_MENU* menu, int flags)
{
    QV_MENU* const nextBefore = gpNextMenu;
    const BYTE leftByBackBefore = gboMenuLeftByBack;
    QV_MENU* const next = QvProcessMenuInput(menu, flags);
    if (next != nullptr) {
        gpNextMenu = next;
    } else {
        gpNextMenu = nextBefore;
        gboMenuLeftByBack = leftByBackBefore;
    }
    return next;
}

// Only marks the move; the caller of the input pass still has to activate the menu. Null cancels a
// pending move.
QV_MENU* QvSetNextMenu(QV_MENU* menu)
{
    gpNextMenu = menu;
    return menu;
}

void QvChangeToMenu(QV_MENU* menu)
{
    gpNextMenu = menu;
}

int QvDrawMenu(QV_MENU* menu)
{
    if (menu == nullptr)
        return 0;
    // The menu's own drawing comes first, so the items are painted over it.
    if (menu->pDraw != nullptr)
        menu->pDraw(menu);
    for (int index = 0; index < ItemCount(menu); ++index) {
        QV_MENU_ITEM* item = &menu->aItems[index];
        if (item->boShown == 1 && item->pDraw != nullptr)
            item->pDraw(menu, item, index == menu->nCurrentItem ? 1 : 0);
    }
    return menu->nItemCount;
}

BYTE QvIsMenuInputEnabled()
{
    return gboMenuInputEnabled;
}
