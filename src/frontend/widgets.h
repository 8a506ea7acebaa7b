// The drawing widgets of the menus' Draw and item draw callbacks: titles and items with their
// highlight box and value arrows, LCD text panels, switches, rows of lights, the done button,
// metal panels and info boxes. Positions are 16.16 fractions of the screen; the title, item and
// info widgets add the canvas slide's offset, so that they move with the canvas.
#pragma once

#include "engine/sys/menu.h"

#include <cstdint>

// Text alignment: low four bits across (1 left, 2 centred, 3 right), high four down (0x10 top,
// 0x20 centred, 0x30 standing above y).
constexpr int ALIGN_LEFT = 0x01;
constexpr int ALIGN_CENTRE = 0x02;
constexpr int ALIGN_RIGHT = 0x03;
constexpr int ALIGN_TOP = 0x10;
constexpr int ALIGN_MIDDLE = 0x20;
constexpr int ALIGN_BOTTOM = 0x30;

// A 16.16 fraction of the screen, truncated as the layouts take it.
constexpr std::int32_t ScreenFraction(double value)
{
    return static_cast<std::int32_t>(value * 65536);
}

constexpr int PANEL_NAME = 0;
constexpr int PANEL_OPTION = 1;
constexpr int PANEL_HISCORE = 3;

constexpr int ARROW_PHASES = 16;
extern const int ArrowWobble[ARROW_PHASES];
extern int gnArrowPhase;

// The font and colour slot of the item's state: current, else normal when enabled, else
// disabled.
int MenuItemState(const QV_MENU* menu, const QV_MENU_ITEM* item);
// The colour scaled by a 16.16 brightness on red, green and blue.
void ScaleColour(const BYTE* colour, std::int32_t brightness, BYTE* scaled);

void DrawMenuItemText(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t x, std::int32_t y, const char* text,
                      std::int32_t brightness, int alignment);
// The same at a pixel position, through the printer that does not scale it.
void DrawMenuItemTextUnscaled(QV_MENU* menu, QV_MENU_ITEM* item, int x, int y, const char* text,
                              std::int32_t brightness, int alignment);
void DrawMenuTitle(QV_MENU* menu, std::int32_t x, std::int32_t y, const char* text, int alignment);
void DrawMenuItem(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t x, std::int32_t y, const char* text,
                  BOOL highlight, int alignment, BOOL freeze, BOOL box);
void DrawMenuItemCentred(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t x, std::int32_t y, const char* text,
                         BOOL highlight, int alignment, const BYTE* unused, BOOL box);
void DrawLcdPanel(std::int32_t x, std::int32_t y, std::int32_t width, const char* text, BOOL lit);
void DrawSwitch(std::int32_t x, std::int32_t y, BOOL on, const char* text);
void DrawDoneButton(std::int32_t x, std::int32_t y, BOOL pressed);
void DrawPanel(std::int32_t x, std::int32_t y, int kind);
void DrawPanelAt(std::int32_t x, std::int32_t y, int kind);
void DrawOptionPanel(std::int32_t x, std::int32_t y);
void DrawLedRow(std::int32_t x, std::int32_t y, int count, int level, BOOL current, BOOL fill, BOOL green);
// The strip eight pixels below the position, and its knob along it by value / range of the strip's
// and the knob's widths together; no knob for an empty range.
void DrawSlider(std::int32_t x, std::int32_t y, int range, int value);
void DrawInfoBox(std::int32_t x, std::int32_t y, int variant);
// Returns the box's pixel position through px and py.
void DrawInfoPanel(std::int32_t x, std::int32_t y, int variant, int* px, int* py, const char* heading,
                   const char* body);

// The "select" picture stretched over a highlight box given in pixels, clipped to the screen.
void StretchHighlight(int left, int top, int width, int height);
// The highlight box of an item, in pixels, clipped to the screen; false when nothing is left.
bool ClipToScreen(int* left, int* top, int* width, int* height);
