/*
 * Slides the view across one large backdrop picture from menu to menu, and swings menu items in
 * and out along a tilted ellipse. ScreenWipe_Start notes the start and the distance, each
 * ScreenWipe_Step moves the view and returns the state, and the drawing side reads the view to
 * place the backdrop and the menus. StartSwing, UpdateSwing and StopSwing work on the caller's
 * slots and keep no state here. Positions are fixed-point fractions of the screen, 65536 being its
 * full size.
 */
#include "frontend/screenwipe.h"

#include "common/gameinfo.h"
#include "engine/3d/ff.h"
#include "engine/sys/display.h"
#include "engine/sys/wipe.h"
#include "frontend/menupictures.h"
#include "frontend/menutree.h"

#include <atomic>

namespace {

enum MoveCode : int {
    MOVE_ANY = SLIDE_PAST_MIDDLE,
    MOVE_TO_GAME = SLIDE_PAST_MIDDLE_TO_GAME,
    MOVE_TO_SCHOOL = SLIDE_PAST_MIDDLE_TO_SCHOOL,
};

// Where the canvas picture's pixel (0, 0) lies relative to the view position, in pixels: the
// screen's middle is 320 and 240 pixels in, whatever the screen size.
constexpr int kCanvasOriginX = 320;
constexpr int kCanvasOriginY = 240;
constexpr std::int32_t kHalf = 0x8000;

// The view is written by the tick and read by the drawing.
std::atomic<std::int32_t> gnViewX{SLIDE_HOME_X};
std::atomic<std::int32_t> gnViewY{SLIDE_HOME_Y};
std::atomic<int> gnSlideState{SLIDE_ENDED};
std::int32_t gnStartX = SLIDE_HOME_X;
std::int32_t gnStartY = SLIDE_HOME_Y;
std::int32_t gnDistanceX = 0;
std::int32_t gnDistanceY = 0;
BYTE guSlideWipe = QV_NO_WIPE;
int gnMoveCode = MOVE_ANY;
int gnStepCount = 0;
int gnStepTotal = SLIDE_STEPS;

const MENU_CANVAS_POSITION* CanvasPosition(const QV_MENU* menu)
{
    return menu != nullptr ? static_cast<const MENU_CANVAS_POSITION*>(menu->pUserData) : nullptr;
}

// Half a screen, 0x8000, at 640 pixels gives 320; the product is taken in 64 bits so that a far
// position does not overflow.
int PixelsOf(std::int32_t fraction, int pixels)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * pixels) >> 16);
}

}  // namespace

const SwingRecord MenuSwing = {464 * QV_FIXED_ONE, 388 * QV_FIXED_ONE, 227};

void ScreenWipe_Start(QV_MENU* from, QV_MENU* to)
{
    // Starts from where the view is now, not from a menu's place, so a slide begun during another
    // does not jump.
    gnStartX = gnViewX;
    gnStartY = gnViewY;
    const MENU_CANVAS_POSITION* target = CanvasPosition(to);
    gnDistanceX = target != nullptr ? target->x - gnStartX : 0;
    gnDistanceY = target != nullptr ? target->y - gnStartY : 0;
    QvStartWipe(&guSlideWipe, 2, SLIDE_STEPS, 0, 0, QV_FIXED_ONE, 0);
    if (to == &StartGameMenu) {
        gnMoveCode = MOVE_TO_GAME;
    } else if (to == &GoToRallySchoolMenu) {
        gnMoveCode = MOVE_TO_SCHOOL;
        pGameInfo->uArrangement |= ARRANGEMENT_RALLY_SCHOOL;
    } else {
        gnMoveCode = MOVE_ANY;
    }
    gnStepTotal = SLIDE_STEPS;
    gnStepCount = 0;
    gnSlideState = SLIDE_FIRST_HALF;
}

SlideState ScreenWipe_Step()
{
    // Despite its name, QvIsWipeFinished is true here while the wipe still has a value to apply.
    if (QvIsWipeFinished(&guSlideWipe)) {
        const std::int32_t v = QvGetWipeValue(guSlideWipe);
        // x follows the square of v and y follows v itself, so the path bends: at v = 0.5 the view
        // has covered a quarter of its distance in x and half of it in y.
        gnViewX = gnStartX + QvFixedMul(QvFixedMul(v, v), gnDistanceX);
        gnViewY = gnStartY + QvFixedMul(v, gnDistanceY);
        // The equality makes the change happen once; the move code then stays the state until the
        // wipe ends.
        if (++gnStepCount == gnStepTotal / 2)
            gnSlideState = gnMoveCode;
    } else {
        gnSlideState = SLIDE_ENDED;
    }
    return static_cast<SlideState>(gnSlideState.load());
}

void ScreenWipe_GetOffset(std::int32_t* dx, std::int32_t* dy, std::int32_t* scale)
{
    *dx = kHalf - gnViewX;
    *dy = kHalf - gnViewY;
    *scale = QV_FIXED_ONE;
}

void ScreenWipe_OffsetOf(const QV_MENU* menu, std::int32_t* dx, std::int32_t* dy)
{
    // The offset shrinks to 0 as the view arrives at the menu's place; a menu without a place gets
    // 0 throughout and does not slide.
    const MENU_CANVAS_POSITION* place = CanvasPosition(menu);
    *dx = place != nullptr ? place->x - gnViewX : 0;
    *dy = place != nullptr ? place->y - gnViewY : 0;
}

void ScreenWipe_Apply()
{
    DrawMenuBackdrop(gnViewX, gnViewY);
}

void ScreenWipe_Reset()
{
    gnViewX = SLIDE_HOME_X;
    gnViewY = SLIDE_HOME_Y;
}

SlideState ScreenWipe_GetState()
{
    return static_cast<SlideState>(gnSlideState.load());
}

void DrawMenuBackdrop(std::int32_t x, std::int32_t y)
{
    QV_SURFACE* canvas = MenuPicture(PIC_BACKDROP);
    if (d2d == nullptr || canvas == nullptr)
        return;
    const int width = static_cast<int>(d2d->Width);
    const int height = static_cast<int>(d2d->Height);
    const int px = PixelsOf(x, width) + kCanvasOriginX;
    const int py = PixelsOf(y, height) + kCanvasOriginY;
    // A window that would reach past the canvas is not drawn at all, rather than clipped.
    if (px < 0 || py < 0 || px + width > canvas->Rect.width || py + height > canvas->Rect.height)
        return;
    QV_RECT source = {static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), static_cast<std::int16_t>(width),
                      static_cast<std::int16_t>(height)};
    QV_RECT target = {0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    QvBlitPC(canvas, &source, &d2d->BackSurface, &target, 0, 0, FALSE, 0);
}

void StartSwing(const SwingRecord* swing, const SwingItem* items, SwingSlot* slots, int count, bool entering)
{
    for (int i = 0; i < count; ++i) {
        const SwingItem& item = items[i];
        if (entering)
            QvStartWipe(&slots[i].wipe, 2, SWING_STEPS, item.entryDelay, item.entryAngle, item.restAngle, 0);
        else
            QvStartWipe(&slots[i].wipe, 2, SWING_STEPS, item.exitDelay, item.restAngle, item.exitAngle, 0);
    }
}

bool UpdateSwing(const SwingRecord* swing, SwingSlot* slots, int count)
{
    bool ran = false;
    for (int i = 0; i < count; ++i) {
        if (!QvIsWipeFinished(&slots[i].wipe))
            continue;
        const auto angle = static_cast<std::int16_t>(QvGetWipeValue(slots[i].wipe));
        SwingPosition(swing, angle, &slots[i].x, &slots[i].y);
        ran = true;
    }
    // True once no slot ran in this call, which holds at once for a count of 0; a slot that has
    // ended keeps its last place.
    return !ran;
}

void StopSwing(const SwingRecord* swing, const SwingItem* items, SwingSlot* slots, int count)
{
    for (int i = 0; i < count; ++i)
        QvStopWipe(&slots[i].wipe);
}

void SwingPosition(const SwingRecord* swing, std::int16_t angle, std::int32_t* x, std::int32_t* y)
{
    // The ellipse is centred on the middle of the screen's top edge: angle 0 gives y = ry /
    // Height, for MenuSwing 388 / 480 = 0.81 on a screen 480 pixels high.
    const std::int32_t s = QvFixedMul(swing->rx, QvSin(angle));
    const std::int32_t c = QvFixedMul(swing->ry, QvCos(angle));
    const std::int32_t tilt = gTanTable[swing->tilt & QV_ANGLE_MASK];
    *x = (s - QvFixedMul(tilt, c)) / static_cast<int>(d2d->Width) + kHalf;
    *y = c / static_cast<int>(d2d->Height);
}
