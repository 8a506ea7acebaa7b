// The drawing of the end-of-stage pages over the replay of the stage: a dark page area between
// two black bands, titles, tables that scroll, car badges and country flags, and messages, in
// three result fonts loaded for the screen size. Everything is placed as fractions of the screen,
// so one layout serves every resolution.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct QV_FONT;
struct QV_QUESTION_BOX;

// The slots of the result fonts, as the pages and the question boxes name them.
constexpr int kResultFont = 108;
constexpr int kGreyResultFont = 109;
constexpr int kTitleFont = 110;

// The colours of the pages, and of the menus and questions around a stage.
constexpr BYTE kPageWhite[4] = {255, 255, 255, 255};
constexpr BYTE kPageYellow[4] = {255, 255, 0, 255};
constexpr BYTE kPageGrey[4] = {128, 128, 128, 255};

// The font pointer of a result-font slot (108 to 110); a slot without a font holds null.
QV_FONT** ResultFontSlot(int slot);
// The screen height the tables are laid out for.
int ScreenHeightForResults();

void LoadResultFonts();
void LoadResultLogos();
void ComputeResultsLayout();
// A flag (table 0, countries 0 to 7) or car badge (table 1, cars 0 to 13) at (x, y) in pixels,
// placed by the alignment code; clipped to the table window when clip is set.
void DrawResultLogo(int index, int x, int y, int table, int alignment, int clip);
// 0 both bands, 1 the top band, 2 the bottom band; every call also steps the pulse colour.
void DrawPageBars(int which);
void DrawRallyProgressLine();
void DrawEndStagePage();
// A yes-or-no question in the result fonts: the question in yellow at (0.5, y) with its alignment
// code, yes and no below it at (0.5, 0.5) and (0.5, 0.55), hung from their tops.
void SetUpResultQuestion(QV_QUESTION_BOX* box, int question, std::int32_t questionY, int questionFlags,
                         int startOnFirst);
// The pages' pieces for pages drawn elsewhere: text at a 16.16 screen place in a result font
// slot, the title in gold at the title place, the top-right line at (0.9 W - 8, 0.11 H + 1)
// pixels, the country's flag at the top right (moved down by yShift pixels), and the stage's
// name as the pages show it.
int PrintPageText(std::int32_t x, std::int32_t y, const char* text, int slot, const BYTE* colour, int alignment);
void DrawPageTitle(const char* text);
void DrawPageTopRight(const char* text);
void DrawPageFlag(int yShift, int clip);
const char* PageStageName();
// Minutes, seconds and hundredths of a time; "-" for a driver without a time.
void FormatResultTime(char* out, int size, std::uint32_t hundredths);
