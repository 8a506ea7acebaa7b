// The stage select of a time trial: the player ticks the stages of the chosen country that the
// time trial runs; the start item leads to the game.
#pragma once

#include "engine/sys/menu.h"

void SelectYourStageMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void SelectYourStageMenu_Handler(QV_MENU* menu);
void SelectYourStageMenu_Draw(QV_MENU* menu);
void SelectYourStageMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void SelectYourStageMenu_Close(QV_MENU* menu);
