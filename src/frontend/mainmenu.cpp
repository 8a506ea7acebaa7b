/*
 * Turns the main menu's wheel, draws what stands at it and ends the program from the quit menu.
 * MainMenu_Handler compares the cursor with gnLastItem and, when they differ, starts a wipe from
 * the present angle to the new item's target; gnWheelAngle carries the angle to MainMenu_Draw,
 * which shows a panel when the two agree to the whole degree. The 3D objects go by another path:
 * ResetMainMenuObjects empties their table, LoadMainMenuObjects fills it, and MainMenu_DrawItem
 * spins the current one. MainMenu_Enter clears gboLeaving and MainMenu_Exit sets it, after which
 * the item drawing only hides the objects.
 */
#include "frontend/mainmenu.h"

#include "common/gameinfo.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/text.h"
#include "engine/sys/wipe.h"
#include "frontend/frontend.h"
#include "frontend/menupictures.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/palettebank.h"
#include "frontend/screenwipe.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"

#include <atomic>
#include <string>

namespace {

constexpr int kWheelWipeType = 2;
constexpr std::int32_t kOneTurn = 0x10000;
constexpr int kDegreesPerTurn = 360;
constexpr int kShadowOffset = 2;
constexpr int kAnimX = 128;
constexpr int kAnimY = 40;
constexpr int kAnimSize = 400;
constexpr int kIconLeft = 88;
constexpr int kIconUp = 116;
constexpr int kHelpX = 320;
constexpr int kHelpY = 470;
constexpr int kObjectLoadType = 2;
constexpr int kObjectTextureFlags = 17;
constexpr int kSpanish = 3;
constexpr BYTE kEngineWhite[4] = {255, 255, 255, 255};
constexpr BYTE kAlternativeGraphics = 0x01;

// A label's strip of the label pictures and its place on the screen, in pixels.
struct MainMenuLabel {
    // stripY and stripHeight cut the label out of the picture, while x and y place it on the
    // screen; the width is kLabelWidth for them all.
    std::int16_t stripY;
    std::int16_t stripHeight;
    std::int16_t x;
    std::int16_t y;
};
constexpr int kLabelWidth = 256;
constexpr MainMenuLabel kLabels[MAIN_MENU_ITEMS] = {
    {0, 45, 178, 394},  {46, 31, 221, 410},  {78, 35, 208, 400}, {114, 42, 188, 395},
    {157, 32, 210, 405}, {190, 28, 226, 409}, {219, 37, 233, 406},
};
// Spanish and Italian labels of the second and third items are laid out differently.
constexpr MainMenuLabel kLatinRallyLabel = {46, 26, 221, 410};
constexpr MainMenuLabel kLatinTimeTrialLabel = {72, 41, 208, 400};

constexpr const char* kObjectFiles[MAIN_MENU_OBJECTS] = {"Champ.C3D",   "Rally.C3D",   "Time.C3D",
                                                         "RSchool.C3D", "Options.C3D", "Load.C3D"};
constexpr QV_VECTOR kObjectPlace = {0x4CCC, 0x1333, 20 * QV_FIXED_ONE};

// The wheel is turned by the tick and read by the drawing.
std::atomic<std::int32_t> gnWheelAngle{0};
// The item the wheel was last set or sent to, which lets the handler start one wipe for each move
// of the cursor.
std::atomic<int> gnLastItem{0};
std::atomic<bool> gboLeaving{false};
BYTE guWheelWipe = QV_NO_WIPE;
const QV_MENU* gpLastMenu = nullptr;
// No masked language is negative, so -1 matches none.
int gnLastLanguage = -1;

// The objects belong to the main thread: loaded by the set-up, spun and shown by the drawing.
QV_ACTOR* gapObjects[MAIN_MENU_OBJECTS] = {};
// Set only once the object's file has been read, so a later LoadMainMenuObjects tries the failed
// ones again.
bool gaboObjectLoaded[MAIN_MENU_OBJECTS] = {};
std::int16_t ganSpin[MAIN_MENU_OBJECTS] = {};

int Language()
{
    return pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
}

const MainMenuLabel& LabelOf(int item)
{
    // The comparison takes in Italian, numbered 4, along with Spanish, 3.
    if (Language() >= kSpanish && item == 1)
        return kLatinRallyLabel;
    if (Language() >= kSpanish && item == 2)
        return kLatinTimeTrialLabel;
    return kLabels[item];
}

void BlitStrip(QV_SURFACE* picture, const MainMenuLabel& label, int x, int y)
{
    // These rectangles hold left, top, width and height, not the right and bottom edges.
    QV_RECT source = {0, label.stripY, kLabelWidth, label.stripHeight};
    QV_RECT target = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kLabelWidth, label.stripHeight};
    QvBlitPC(picture, &source, &d2d->BackSurface, &target, 0, 0, TRUE, 0);
}

int WheelDegrees(std::int32_t angle)
{
    // The shift rounds down: 0x293E is 10558, times 360 is 3800880, which gives 57 though the
    // angle is nearly 58. Both sides of a comparison must therefore go through this function.
    return static_cast<int>((static_cast<std::int64_t>(angle) * kDegreesPerTurn) >> 16);
}

void HideObjects()
{
    for (QV_ACTOR* object : gapObjects) {
        if (object != nullptr)
            object->uDrawMask = 0;
    }
}

}  // namespace

const std::int32_t MainMenuWheelTargets[MAIN_MENU_ITEMS] = {0, 0x293E, 0x493E, 0x7333, 0x9DDD, 0xBD27, 0xDB05};
// Seven items share six icons: the first two both use icon 0, and the quit item uses icon 5.
const int MainMenuIconOfItem[MAIN_MENU_ITEMS] = {0, 0, 1, 2, 3, 4, 5};

// From item 6 to item 0 the difference is -6, so 0xDB05 becomes -0x24FB and the wheel runs up to 0
// instead of back through the other items. From 0 to 6 it starts at 0x10000 and runs down to
// 0xDB05. A step to a neighbour leaves the angle alone. The targets lie within one turn, so a
// finished wipe drops the added turn again.
std::int32_t WheelTurnStart(std::int32_t wheel, int last, int current)
{
    if (current - last > 1)
        return wheel + kOneTurn;
    if (current - last < -1)
        return wheel - kOneTurn;
    return wheel;
}

std::int32_t GetMainMenuWheel()
{
    return gnWheelAngle;
}

// The panels are drawn by the Draw callback on the main thread; drawing them here as well, on
// the tick's thread, would draw into the back surface while the frame draws into it.
void MainMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    FrontendViewport = {0, 0, static_cast<std::int16_t>(d2d->Width), static_cast<std::int16_t>(d2d->Height)};
    // Coming back to the same menu in the same language keeps the wheel where it was; otherwise it
    // is put on the item without a wipe.
    if (menu != gpLastMenu || Language() != gnLastLanguage) {
        const int item = menu->nCurrentItem >= 0 && menu->nCurrentItem < MAIN_MENU_ITEMS ? menu->nCurrentItem : 0;
        gnWheelAngle = MainMenuWheelTargets[item];
        gnLastItem = item;
        gpLastMenu = menu;
        gnLastLanguage = Language();
    }
    if (menu == &MainMenu) {
        const int remembered = pGameInfo->Options.uMainMenuPosition;
        // The quit item is not restored: a stored 6 or more puts the cursor on item 0. This runs
        // after the wheel is set, so if the cursor changes here, the handler sees the difference
        // and turns the wheel to it.
        menu->nCurrentItem = remembered < MAIN_MENU_QUIT_ITEM ? remembered : 0;
    }
    MainMenu_Enter(menu);
}

void MainMenu_Enter(QV_MENU* menu)
{
    gboLeaving = false;
    QvSetWipesInstant(1);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void MainMenu_Handler(QV_MENU* menu)
{
    // Other menus may use this handler, but only the main menu's position is remembered in the
    // options.
    if (menu == &MainMenu)
        pGameInfo->Options.uMainMenuPosition = static_cast<BYTE>(menu->nCurrentItem);
    if (QvIsWipeFinished(&guWheelWipe))
        gnWheelAngle = QvGetWipeValue(guWheelWipe);
    else
        QvSetMenuInputs(menu, 1, 1, 1, 1);
    const int current = menu->nCurrentItem;
    if (current == gnLastItem || current < 0 || current >= MAIN_MENU_ITEMS)
        return;
    // The start comes from the present angle, not from the last item's target, so a move made
    // during a turn goes on from where the wheel stands.
    const std::int32_t start = WheelTurnStart(gnWheelAngle, gnLastItem, current);
    gnWheelAngle = start;
    gnLastItem = current;
    QvStartWipe(&guWheelWipe, kWheelWipeType, MAIN_MENU_WHEEL_STEPS, 0, start, MainMenuWheelTargets[current], 0);
    QvSetMenuInputs(menu, 1, 1, 0, 0);
}

void MainMenu_Draw(QV_MENU* menu)
{
    // During a screen transition the panels and the help line are left out, but the music call
    // below is still made so that its fade goes on.
    const bool sliding = IsFrontendTransitionActive();
    if (!sliding) {
        // The seven targets fall on different whole degrees (0, 57, 102, 161, 221, 265 and 307),
        // so at most one panel is drawn, and none between them.
        for (int item = 0; item < MAIN_MENU_ITEMS; ++item)
            DrawMainMenuPanel(gnWheelAngle, item);
    }
    StartFrontendMusic();
    if (!sliding)
        QvPrintText(kHelpX, kHelpY, QvGetText(MAIN_MENU_HELP_TEXT), gpFrontendFonts[FONT_GR_INFO], &d2d->BackSurface,
                    kEngineWhite, ALIGN_MIDDLE | ALIGN_CENTRE);
}

void MainMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    gboLeaving = true;
    // Wipes are made instant when the option for sliding menus is off; MainMenu_Enter makes them
    // instant whatever the option says.
    QvSetWipesInstant((pGameInfo->Options.Graphics.uDisplayBits & GRAPHICS_MENU_SLIDES) == 0);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void MainMenu_Close(QV_MENU* menu)
{
    QvStopWipe(&guWheelWipe);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void MainMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    if (gboLeaving) {
        HideObjects();
        return;
    }
    if (!current)
        return;
    const int index = menu->nCurrentItem;
    if (index < 0 || index >= MAIN_MENU_ITEMS)
        return;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = 0;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    // Offsets are 16.16 fractions of the screen, and 0x8000 is its middle. With no offset on a
    // screen 640 wide, this gives 320 - 88 = 232.
    const int x = static_cast<int>((static_cast<std::int64_t>(dx + 0x8000) * d2d->Width) >> 16) - kIconLeft;
    const int y = static_cast<int>((static_cast<std::int64_t>(dy) * d2d->Height) >> 16) - kIconUp;
    const int icon = MainMenuIconOfItem[index];
    RequestPalette(icon, PALETTE_GROUP_OBJECTS);
    if (QV_SURFACE* picture = MenuPicture(PIC_ICON + icon))
        QvBlitToBackSurface(picture, x, y, 0, 0);
    // The quit item has an icon but no object.
    if (index < MAIN_MENU_OBJECTS)
        SpinMainMenuObject(index, MAIN_MENU_SPIN_STEP);
}

void DrawMainMenuPanel(std::int32_t wheel, int item)
{
    // One degree is about 182 units of the angle, so the wheel need not hit the target exactly.
    if (WheelDegrees(MainMenuWheelTargets[item]) != WheelDegrees(wheel))
        return;
    const MainMenuLabel& label = LabelOf(item);
    // The order makes the layers: shadow, animation picture, then the label on top. The shadow and
    // the animation picture may each be missing without stopping the label.
    if (QV_SURFACE* shadow = MenuPicture(PIC_MAIN_SHD))
        BlitStrip(shadow, label, label.x + kShadowOffset, label.y + kShadowOffset);
    QV_SURFACE* labels = MenuPicture(PIC_MAIN_SEL);
    if (labels == nullptr)
        return;
    if (QV_SURFACE* frame = MenuPicture(PIC_MAIN_ANIM + item)) {
        QV_RECT source = {0, 0, kAnimSize, kAnimSize};
        QV_RECT target = {kAnimX, kAnimY, kAnimSize, kAnimSize};
        QvBlitPC(frame, &source, &d2d->BackSurface, &target, 0, 0, TRUE, 0);
    }
    BlitStrip(labels, label, label.x, label.y);
}

void QuitMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    // The demo leaves the settings file alone. Saving and restoring Num Lock must come before
    // QvQuit, which ends the program.
    if (!(pGameInfo->uFlags & GAME_FLAG_DEMO))
        SaveConfigFile();
    RestoreNumLock();
    QvLog("!!! QUIT !!! QUIT !!! QUIT !!! QUIT !!! QUIT !!! QUIT !!! QUIT !!!");
    QvQuit();
}

// The program ends as the quit menu is entered: there is nothing to show.
void QuitMenu_Draw(QV_MENU* menu) {}

void QuitMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}

// Only forgets the actors and releases nothing. It has to run before LoadMainMenuObjects when the
// old actors are gone, since entries still marked as loaded are skipped and would keep stale
// pointers.
void ResetMainMenuObjects()
{
    for (int i = 0; i < MAIN_MENU_OBJECTS; ++i) {
        gapObjects[i] = nullptr;
        gaboObjectLoaded[i] = false;
    }
}

void LoadMainMenuObjects()
{
    for (int i = 0; i < MAIN_MENU_OBJECTS; ++i) {
        if (!gaboObjectLoaded[i])
            LoadMainMenuObject(i);
    }
}

void LoadMainMenuObject(int index)
{
    QV_ACTOR* actor = QvCreateActor(gpFrontendObjects);
    if (actor == nullptr)
        return;
    // The bonus bit picks another set of files, "g_Champ.C3D" in place of "Champ.C3D".
    const bool alternative = (pGameInfo->auBonus[0] & kAlternativeGraphics) != 0;
    const std::string path = std::string("OBJECTS\\MAINMENU\\") + (alternative ? "g_" : "") + kObjectFiles[index];
    void* image = QvMallocLoadFile(path.c_str(), QV_PATH_CD);
    if (image == nullptr)
        return;
    gapObjects[index] = actor;
    gaboObjectLoaded[index] = true;
    // QvGetLastFileSize speaks of the latest load, so no other file may be read between the load
    // and this call.
    QvProcessC3dObject(static_cast<const std::uint8_t*>(image), QvGetLastFileSize(), kObjectLoadType, actor, 0,
                       kObjectTextureFlags);
    QvHeapFree(image);
    const QV_ANGLES still{};
    QvSetActor(actor, &kObjectPlace, &still);
    ganSpin[index] = 0;
    // The object stays hidden until SpinMainMenuObject first shows it.
    actor->uDrawMask = 0;
}

void SpinMainMenuObject(int index, int step)
{
    QV_ACTOR* actor = GetMainMenuObject(index);
    if (actor == nullptr)
        return;
    // The sum is cut to 16 bits and wraps: 32760 + 8 becomes -32768. With a step of 8 the count
    // repeats after 8192 calls.
    ganSpin[index] = static_cast<std::int16_t>(ganSpin[index] + step);
    const QV_ANGLES still{};
    // The actor is first put back to no rotation and then turned by the whole count, so rounding
    // does not build up from frame to frame.
    QvSetActorRotation(actor, &still);
    const QV_VECTOR noStep{};
    const QV_ANGLES turn{0, ganSpin[index], 0, 0};
    QvMoveActor2(actor, &noStep, &turn);
    actor->uDrawMask = 0xFF;
}

QV_ACTOR* GetMainMenuObject(int index)
{
    return index >= 0 && index < MAIN_MENU_OBJECTS ? gapObjects[index] : nullptr;
}
