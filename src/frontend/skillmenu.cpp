#include "frontend/skillmenu.h"

#include "common/standin.h"
#include "frontend/standinmenu.h"

QV_STAND_IN void SkillLevelMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void SkillLevelMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void SkillLevelMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void SkillLevelMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void SkillLevelMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void SkillLevelMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SkillLevelMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item) {}
