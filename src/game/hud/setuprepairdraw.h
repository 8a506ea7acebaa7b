// The drawing of the set-up and repair screen and the files it loads from its own data folder:
// eleven fonts, the backdrop, the service dial, the section icons, the arrows, the stage pictures
// and plaque animations of the stage preview, the highlight bar's colour and the effect sounds.
// The header, the SETUP and REPAIR sections with their condition bars, the choice view, the
// CONTINUE line and the stage preview are drawn by callbacks on the screen's menus.
#pragma once

#include "engine/sys/menu.h"

constexpr int kStagePictures = 7;
constexpr int kPlaqueFrames = 15;
constexpr int kDialSegments = 30;
constexpr int kConditionSegments = 35;

enum BAR_COLOUR { BAR_INTACT, BAR_REPAIRED, BAR_MISSING };

// The picture of stage index i of the current country (or secret stage, or school task); false
// when it has none.
bool GetStagePicturePath(int index, char* path, int size);
bool GetStagePlaquePath(char* path, int size, int index);
void LoadSetupRepairImages();
void LoadSetupRepairSounds();

// The whole screen but the current menu: the backdrop, the header and the section icon.
void DrawSetupRepairFrame();
// The dial segments lit for the minutes shown.
int DialSegmentsLit(int shownMinutes);
// The colour of condition-bar segment k for the condition on entry and the current one.
BAR_COLOUR ConditionSegmentColour(int segment, int onEntry, int current);
// The stage preview starts its plaque animation again.
void ResetStagePreview();
int SetupRepair_GetPlaqueFrame();

void SetupMenu_Draw(QV_MENU* menu);
void SetupMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void RepairMenu_Draw(QV_MENU* menu);
void RepairMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void ContinueMenu_Draw(QV_MENU* menu);
void ContinueMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupChoiceMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void ViewStagesMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
