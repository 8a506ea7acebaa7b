// The skill level menu: novice, clubman or expert.
#pragma once

#include "engine/sys/menu.h"

// Callbacks of the skill menu: opening and leaving start the panel swing, the handler advances it,
// and selecting an item stores the level.
void SkillLevelMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void SkillLevelMenu_Handler(QV_MENU* menu);
void SkillLevelMenu_Draw(QV_MENU* menu);
void SkillLevelMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void SkillLevelMenu_Close(QV_MENU* menu);
void SkillLevelMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SkillLevelMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item);
