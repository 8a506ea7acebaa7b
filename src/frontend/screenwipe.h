// The menu canvas and the panel swing. Every menu sits at a place on one large picture, the
// canvas; moving between menus slides the view across it to the new menu's place in 13 steps,
// and tells the tick from the sixth step on that a slide to one of the two hand-over menus has
// passed its middle. The panel swing moves a menu's items in and out along a tilted elliptical
// arc.
#pragma once

#include "engine/sys/menu.h"

#include <cstdint>

// A menu's place on the canvas (its menu's front-end data): the canvas point at the middle of
// the screen while the menu shows, in screen widths and heights (16.16).
struct MENU_CANVAS_POSITION {
    std::int32_t x;
    std::int32_t y;
};

// What a slide step reports.
enum SlideState : int {
    SLIDE_ENDED = 0,
    SLIDE_FIRST_HALF = 1,
    SLIDE_PAST_MIDDLE = 2,
    SLIDE_PAST_MIDDLE_TO_GAME = 3,
    SLIDE_PAST_MIDDLE_TO_SCHOOL = 4,
};

constexpr int SLIDE_STEPS = 13;
// The view of the main menu.
constexpr std::int32_t SLIDE_HOME_X = 0x8000;
constexpr std::int32_t SLIDE_HOME_Y = 0;

void ScreenWipe_Start(QV_MENU* from, QV_MENU* to);
SlideState ScreenWipe_Step();
// The offset widgets add to their canvas positions: 0.5 less the view's x and y, and the scale.
void ScreenWipe_GetOffset(std::int32_t* dx, std::int32_t* dy, std::int32_t* scale);
// The menu's canvas position less the view's; (0, 0) for a menu without a place.
void ScreenWipe_OffsetOf(const QV_MENU* menu, std::int32_t* dx, std::int32_t* dy);
void ScreenWipe_Apply();
void ScreenWipe_Reset();
SlideState ScreenWipe_GetState();
// Copies the screen-sized window of the canvas at the view position onto the back surface; a
// window that would leave the canvas draws nothing.
void DrawMenuBackdrop(std::int32_t x, std::int32_t y);

// The arc the panels swing on: radii in pixels (16.16) and its tilt (4096ths of a turn).
struct SwingRecord {
    std::int32_t rx;
    std::int32_t ry;
    std::int16_t tilt;
};

// One item's angles before, at rest and after, and its delays in and out in ticks.
struct SwingItem {
    std::int16_t entryAngle;
    std::int16_t restAngle;
    std::int16_t exitAngle;
    BYTE entryDelay;
    BYTE exitDelay;
};

// One item at run time: its wipe and its screen position (16.16 fractions of the screen).
struct SwingSlot {
    BYTE wipe;
    std::int32_t x;
    std::int32_t y;
};

constexpr int SWING_STEPS = 15;
extern const SwingRecord MenuSwing;

void StartSwing(const SwingRecord* swing, const SwingItem* items, SwingSlot* slots, int count, bool entering);
// TRUE when none of the items' wipes ran any more.
bool UpdateSwing(const SwingRecord* swing, SwingSlot* slots, int count);
void StopSwing(const SwingRecord* swing, const SwingItem* items, SwingSlot* slots, int count);
void SwingPosition(const SwingRecord* swing, std::int16_t angle, std::int32_t* x, std::int32_t* y);
