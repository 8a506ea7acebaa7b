// The stage select of a time trial: the player ticks the stages of the chosen country that the
// time trial runs, beside each stage's best time, while a framed picture of the stage under the
// cursor swings in; the start item leads to the game.
#pragma once

#include "engine/sys/menu.h"

constexpr int STAGE_ITEMS = 7;
constexpr int STAGE_SELECT_START_ITEM = 7;
constexpr int NO_STAGE_SHOWN = 7;

// The stages the country offers, and how many of them have a picture to show.
int CountryStageCount(int country);
int PreviewStageCount(int country);
// The stage item whose picture is swinging or shown, NO_STAGE_SHOWN for none.
int ShownStage();
// Forgets the stage pictures, whose surfaces every front-end stay makes anew.
void ResetStageThumbnails();

void SelectYourStageMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void SelectYourStageMenu_Handler(QV_MENU* menu);
void SelectYourStageMenu_Draw(QV_MENU* menu);
void SelectYourStageMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void SelectYourStageMenu_Close(QV_MENU* menu);
