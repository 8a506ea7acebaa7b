/*
 * Lets the player pick the skill level and stores it in the options. Initialise puts the cursor on
 * the stored level and swings four panels in with input off; the handler moves them and turns
 * input on when they rest. The draw places each item on its panel, and selecting one writes the
 * skill and resets the mode and stage for a new game.
 */
#include "frontend/skillmenu.h"

#include "common/gameinfo.h"
#include "frontend/screenwipe.h"
#include "frontend/widgets.h"

namespace {

constexpr int kNoviceItem = 24;
constexpr int kClubmanItem = 25;
constexpr int kExpertItem = 26;
constexpr int kBackItem = 8;
constexpr int kItems = 4;
// Items 24, 25, 26 and 8 ride on these panels, in order.
constexpr int kItemIds[kItems] = {kNoviceItem, kClubmanItem, kExpertItem, kBackItem};
constexpr SwingItem kSwingItems[kItems] = {
    {3299, 2582, 2104, 0, 0},
    {3299, 2696, 2104, 2, 2},
    {3299, 2798, 2104, 4, 4},
    {3299, 2901, 2104, 6, 6},
};
constexpr std::int32_t kTitleX = -27525;
constexpr std::int32_t kTitleY = -62259;
// Set once a championship has been won at the second level.
constexpr BYTE kExpertEarned = 0x01;

// Written by the tick's swing, read by the drawing.
SwingSlot gaSlots[kItems] = {};

// Gives -1 for an id without a panel, which the item draw then skips.
int SlotOf(int id)
{
    for (int slot = 0; slot < kItems; ++slot) {
        if (kItemIds[slot] == id)
            return slot;
    }
    return -1;
}

}  // namespace

void SkillLevelMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    // Coming back from a later menu keeps the cursor and the expert item as they were.
    if (!leftByBack) {
        const int skill = (pGameInfo->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
        // Skill 1, and the spare value 3, both land on clubman.
        const int id = skill == 0 ? kNoviceItem : (skill == 2 ? kExpertItem : kClubmanItem);
        QvSetMenuCurrentItem(menu, QvFindMenuItem(menu, id));
        QvSetMenuItemEnabled(menu, kExpertItem, (pGameInfo->auBonus[0] & kExpertEarned) != 0 ? 1 : 0);
    }
    StartSwing(&MenuSwing, kSwingItems, gaSlots, kItems, true);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SkillLevelMenu_Handler(QV_MENU* menu)
{
    if (UpdateSwing(&MenuSwing, gaSlots, kItems))
        QvSetMenuInputs(menu, 1, 1, 1, 1);
}

void SkillLevelMenu_Draw(QV_MENU* menu)
{
    DrawMenuTitle(menu, kTitleX, kTitleY, menu->pTitleText, ALIGN_TOP | ALIGN_LEFT);
}

void SkillLevelMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    StartSwing(&MenuSwing, kSwingItems, gaSlots, kItems, false);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SkillLevelMenu_Close(QV_MENU* menu)
{
    StopSwing(&MenuSwing, kSwingItems, gaSlots, kItems);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SkillLevelMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int slot = SlotOf(item->nId);
    if (slot < 0)
        return;
    DrawMenuItem(menu, item, gaSlots[slot].x, gaSlots[slot].y, item->pText, current, ALIGN_BOTTOM | ALIGN_RIGHT,
                 FALSE, TRUE);
}

void SkillLevelMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item)
{
    BYTE& options = pGameInfo->Options.uLanguageSkill;
    // Ids 24 to 26 give skills 0 to 2. Any other id, such as 8, falls outside and leaves the
    // stored skill alone.
    const int skill = item->nId - kNoviceItem;
    if (skill >= 0 && skill <= 2)
        options = static_cast<BYTE>((options & ~OPTIONS_SKILL_MASK) | (skill << OPTIONS_SKILL_SHIFT));
    // Drops the flags beside the game mode, whichever item was selected.
    pGameInfo->uMode &= MODE_GAME_MASK;
    pGameInfo->uRallyStage = 0;
}
