// The records menus: a list of the three record tables, and the tables themselves as pages on the
// high-score panel, sliding in like the option pages: the best time of each stage of a country,
// the five best rally totals of a country and the five best championship results of a skill
// level. Under every row a player earned stands its competition code, made afresh whenever the
// page opens. The tables live in the game record; these menus only read them.
#pragma once

#include "common/records.h"
#include "engine/sys/menu.h"
#include "game/hud/hiscore.h"

#include <cstdint>

// The page's one item: the country of the stage and rally tables, the skill level of the
// championship table.
constexpr int RECORDS_COUNTRY_ITEM = 22;
constexpr int RECORDS_SKILL_ITEM = 23;

// By country (or skill level) and row; an empty string for a row no player earned.
extern char RecordCodeStrings[kRecordRallies][kStagesPerRally][kHiScoreCodeSize];

void RecordsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RecordsMenu_Handler(QV_MENU* menu);
void RecordsMenu_Draw(QV_MENU* menu);
void RecordsMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void RecordsMenu_Close(QV_MENU* menu);
void RecordsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void RecordsTableMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RecordsTableMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item);

// The tables, at the panel's corner (fractions of the screen).
void DrawStageRecordsTable(std::int32_t x, std::int32_t y, int country);
void DrawRallyRecordsTable(std::int32_t x, std::int32_t y, int country);
void DrawChampionshipRecordsTable(std::int32_t x, std::int32_t y, int skill);
// The page's chooser: the country or skill level on a lit panel between arrows.
void DrawRecordsChooser(QV_MENU* menu, std::int32_t x);

// "m:ss.hh", in a buffer the next call overwrites.
const char* FormatRecordTime(DWORD hundredths);
// Makes the code strings of the page's table.
void RefreshRecordCodes(QV_MENU* menu);
