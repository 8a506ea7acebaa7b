/*
 * Runs the swing of a list menu's items, from the tick that moves them to the frame that draws
 * them. Enter and Leave start it with opposite flags, and Update steps the slots and copies their
 * places out. Drawing reads only the atomic copies in anShownX and anShownY, so a frame does not
 * touch aSlots while a tick changes them.
 */
#include "frontend/swinglist.h"

#include "frontend/widgets.h"

namespace {

constexpr std::int32_t kTitleX = ScreenFraction(-0.42);
constexpr std::int32_t kTitleY = ScreenFraction(-0.95);

void Publish(SWING_LIST* list)
{
    for (int i = 0; i < list->nCount; ++i) {
        list->anShownX[i] = list->aSlots[i].x;
        list->anShownY[i] = list->aSlots[i].y;
    }
}

}  // namespace

void SwingList_Enter(SWING_LIST* list, QV_MENU* menu)
{
    StartSwing(&MenuSwing, list->pItems, list->aSlots.data(), list->nCount, true);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SwingList_Update(SWING_LIST* list, QV_MENU* menu)
{
    const bool resting = UpdateSwing(&MenuSwing, list->aSlots.data(), list->nCount);
    // Copied on the last step too, so the shown places end at the resting ones.
    Publish(list);
    if (resting)
        QvSetMenuInputs(menu, 1, 1, 1, 1);
}

void SwingList_Leave(SWING_LIST* list, QV_MENU* menu)
{
    StartSwing(&MenuSwing, list->pItems, list->aSlots.data(), list->nCount, false);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SwingList_Stop(SWING_LIST* list, QV_MENU* menu)
{
    StopSwing(&MenuSwing, list->pItems, list->aSlots.data(), list->nCount);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SwingList_DrawItem(SWING_LIST* list, QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    for (int slot = 0; slot < list->nCount; ++slot) {
        // The first slot carrying the item's id wins.
        if (list->pItemIds[slot] != item->nId)
            continue;
        DrawMenuItem(menu, item, list->anShownX[slot], list->anShownY[slot], item->pText, current,
                     ALIGN_RIGHT | ALIGN_BOTTOM, FALSE, TRUE);
        return;
    }
}

void DrawListMenuTitle(QV_MENU* menu)
{
    DrawMenuTitle(menu, kTitleX, kTitleY, menu->pTitleText, ALIGN_LEFT | ALIGN_TOP);
}
