// The list menus of the options branch (options, settings and records): their items swing in
// along the panel arc when the menu opens and out when it is left, and the menu takes no input
// while any of them moves. The tick moves the items; the frame draws them where the tick last
// put them.
#pragma once

#include "engine/sys/wipe.h"
#include "frontend/screenwipe.h"

#include <array>
#include <atomic>
#include <cstdint>

constexpr int SWING_LIST_MAX_ITEMS = 5;

// Slots whose handles name no wipe yet.
constexpr std::array<SwingSlot, SWING_LIST_MAX_ITEMS> NoSwingSlots()
{
    std::array<SwingSlot, SWING_LIST_MAX_ITEMS> slots{};
    for (SwingSlot& slot : slots)
        slot.wipe = QV_NO_WIPE;
    return slots;
}

struct SWING_LIST {
    const SwingItem* pItems;
    // The menu item id shown on each swing slot.
    const int* pItemIds;
    int nCount;
    std::array<SwingSlot, SWING_LIST_MAX_ITEMS> aSlots = NoSwingSlots();
    std::array<std::atomic<std::int32_t>, SWING_LIST_MAX_ITEMS> anShownX{};
    std::array<std::atomic<std::int32_t>, SWING_LIST_MAX_ITEMS> anShownY{};
};

// Initialise: the entry swing starts and the inputs go off.
void SwingList_Enter(SWING_LIST* list, QV_MENU* menu);
// Handler: the items move a step; once none moves the inputs come on.
void SwingList_Update(SWING_LIST* list, QV_MENU* menu);
// Exit: the exit swing starts and the inputs go off.
void SwingList_Leave(SWING_LIST* list, QV_MENU* menu);
// Close: the item wipes are freed and the inputs go off.
void SwingList_Stop(SWING_LIST* list, QV_MENU* menu);
// Item draw: the item at its slot's place, right and bottom aligned, in its box when current.
// An item on no slot is not drawn.
void SwingList_DrawItem(SWING_LIST* list, QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
// The list menus' title, at the top left of the menu's place.
void DrawListMenuTitle(QV_MENU* menu);
