/*
 * Draws a menu as one plain column. The place comes from the menu's pUserData, read as a canvas
 * position: the title goes above it and the shown items run down from a quarter of the screen
 * above it, each turned into text by ItemText. A menu without that data draws nothing.
 */
#include "frontend/standinmenu.h"

#include "frontend/screenwipe.h"
#include "frontend/widgets.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::int32_t kTitleAbove = 0x6147;   // 0.38 of the screen above the menu's place
constexpr std::int32_t kListAbove = 0x4000;    // 0.25
constexpr std::int32_t kListHeight = 0x9999;   // 0.6
constexpr std::int32_t kMaxItemStep = 0x0E14;  // 0.055
constexpr std::int32_t kTextLeft = 0x3333;     // 0.2 left of the middle

// A two-valued item reads ON or OFF; with other counts the value is shown from one, so nValue 0
// reads 1.
void ItemText(const QV_MENU_ITEM& item, char* text, int size)
{
    const char* label = item.pText != nullptr ? item.pText : "";
    if (item.nType != QV_MENU_ITEM_VALUE)
        std::snprintf(text, static_cast<std::size_t>(size), "%s", label);
    else if (item.nValueCount == 2)
        std::snprintf(text, static_cast<std::size_t>(size), "%s  %s", label, item.nValue ? "ON" : "OFF");
    else
        std::snprintf(text, static_cast<std::size_t>(size), "%s  %d", label, item.nValue + 1);
}

}  // namespace

void DrawStandInMenu(QV_MENU* menu)
{
    const auto* place = static_cast<const MENU_CANVAS_POSITION*>(menu->pUserData);
    if (place == nullptr)
        return;
    if (menu->pTitleText != nullptr)
        DrawMenuTitle(menu, place->x, place->y - kTitleAbove, menu->pTitleText, ALIGN_TOP | ALIGN_CENTRE);
    const int count = std::clamp(menu->nItemCount, 0, QV_MENU_MAX_ITEMS);
    // Ten items keep the full step of 3604, while 11 squeeze it to 39321 / 11 = 3574. Hidden items
    // count here, though they take no row.
    const std::int32_t step = count > 0 ? std::min(kMaxItemStep, kListHeight / count) : 0;
    std::int32_t y = place->y - kListAbove;
    for (int i = 0; i < count; ++i) {
        QV_MENU_ITEM& item = menu->aItems[i];
        if (item.boShown != 1)
            continue;
        char text[64];
        ItemText(item, text, sizeof text);
        DrawMenuItem(menu, &item, place->x - kTextLeft, y, text, i == menu->nCurrentItem, ALIGN_TOP | ALIGN_LEFT, FALSE,
                     TRUE);
        y += step;
    }
}
