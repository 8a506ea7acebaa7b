/*
 * Runs the rally school's screens as a state machine whose current screen, level and task share
 * one byte of the game record, uSchoolState. UpdateSchoolFrontend reads the keys and moves between
 * screens, while RunSchoolFrontend draws the current one and moves on from the two movie screens
 * itself. Both load the resources on demand through SetUpSchoolFrontend and return 1 when a visit
 * ends. A chosen lesson passes through the zoom movie, the task movie and a fading still, and then
 * the front end closes. The marks screen later turns a pass into progress and leads to the menus
 * or to a level's completion screen. The two halves share gFront, which holds the fade, the menu
 * being shown and the pending requests to close.
 */
#include "game/flow/schoolmenu.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/cameras.h"
#include "engine/3d/pblt.h"
#include "engine/3d/rendr.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/menu.h"
#include "engine/sys/pal.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/video.h"
#include "engine/sys/wipe.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/school.h"
#include "game/flow/schoolmarks.h"
#include "game/fx/soundmix.h"
#include "host/win32/output.h"
#include "host/win32/window.h"
#include "host/winmm/timer.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSource = "rs_menu";
constexpr int kPathSize = 260;
constexpr int kDisplayOption = 2;
constexpr int kFontSlots = 7;
constexpr int kFadeSteps = 6;
constexpr int kFadeStepsFast = 12;
constexpr int kAnimationFrames = 31;
constexpr int kWipeFrames = 22;
constexpr DWORD kAnimationStepMs = 55;
constexpr DWORD kImageFlags = 129;
constexpr DWORD kTickFlags = 1;
constexpr int kMenuChannel = 0;
constexpr int kMenuChannelVolume = 32000;
constexpr int kSoundVolume = 32767;
constexpr int kMenuSounds = 5;
// uSchoolState holds the screen in bits 0 to 2, the level in bits 3 and 4 and the task in bits 5
// to 7. Medium (1) with its third task (2) is 1 << 3 | 2 << 5 = 72, plus the screen number.
constexpr int kSchoolScreenMask = 0x07;
constexpr int kLevelShift = 3;
constexpr int kTaskShift = 5;
constexpr int kLanguages = 5;
// The menu keys of a keyboard are read from the keyboard itself.
constexpr int kKeyboardController = 1;
// Text positions are fractions of the screen in this fixed-point unit, so 19661 is 0.3 of the
// width or height whatever the display mode. Blit, by contrast, takes pixels.
constexpr std::int32_t kOne = QV_FIXED_ONE;

// The order must match kFontFiles. COM_FONT has to stay last, because LoadSchoolFrontend loads the
// fonts before it and leaves it to the completion screen.
enum Font { BLAKTIP, GREYTIP, REDTIP, CO_BOLD, FATWRIT, COM_FONT, kFonts };
constexpr const char* kFontFiles[kFonts] = {"FONTS\\BLAKTIP.FON", "FONTS\\GREYTIP.FON", "FONTS\\REDTIP.FON",
                                            "FONTS\\CO_BOLD.FON", "FONTS\\FATWRIT.FON", "FONTS\\COM_FONT.FON"};
// The order must match kImageFiles, and TICK must stay last: the loading loop in
// LoadSchoolFrontend stops before it and skips COM_BACK by name.
enum Image { PASS, FAIL, RESULTS, RSBACK, RSLOGO, VIDEO001, COM_BACK, TICK, kImages };
constexpr const char* kImageFiles[kImages] = {
    "IMAGES\\RESULTS\\PASSFAIL\\PASS.BMP", "IMAGES\\RESULTS\\PASSFAIL\\FAIL.BMP", "IMAGES\\RESULTS\\RESULTS.BMP",
    "IMAGES\\MENU\\RSBACK.BMP",            "IMAGES\\MENU\\RSLOGO.BMP",            "IMAGES\\MENU\\VIDEO001.BMP",
    "IMAGES\\MENU\\COM_BACK.BMP",          "IMAGES\\MENU\\TICK.BMP"};
enum Palette { RESULTS_PAL, CABIN_PAL, COMPLETE_PAL, kPalettes };
constexpr const char* kPaletteFiles[kPalettes] = {"palettes\\results.pal", "palettes\\cabin.pal",
                                                  "palettes\\complet.pal"};
// The position in this list is the sample number given to PlayMenuSound, so reordering the files
// changes which sound a menu action makes.
constexpr const char* kMenuSoundFiles[kMenuSounds] = {"sounds\\menu\\WHEEL.wav", "sounds\\menu\\UPDOWN.wav",
                                                      "sounds\\menu\\TOGGLE.wav", "sounds\\menu\\SELECT.wav",
                                                      "sounds\\menu\\BACK.wav"};
constexpr const char* kLevelFolders[kSchoolLevels] = {"AVI\\EASY\\", "AVI\\MEDIUM\\", "AVI\\HARD\\"};
constexpr const char* kLanguageFolders[kLanguages] = {"ENGLISH\\", "FRENCH\\", "GERMAN\\", "SPANISH\\",
                                                      "ITALIAN\\"};
// Rows are padded by repeating the last text, as easy has three tasks, medium four and hard five.
// GetSchoolTaskTextId clamps the task as well, so the padding is not reached through it.
constexpr int kTaskTexts[kSchoolLevels][kSchoolMaxTasks] = {{51, 52, 53, 53, 53}, {54, 55, 56, 57, 57},
                                                            {54, 55, 56, 57, 58}};
constexpr int kTextSchoolTitle = 46;
constexpr int kTextFirstLevel = 47;
constexpr int kTextExit = 50;
constexpr int kTextBack = 9;
constexpr int kTextMarks = 278;
constexpr int kTextFirstCategory = 279;
constexpr int kTextInstruction = 285;
constexpr int kTextSetupMark = 286;
constexpr int kTextTotal = 124;
constexpr int kTextPassMark = 291;
constexpr int kTextCompletion = 120;
constexpr int kTextFirstLevelDone = 246;
constexpr int kCentredMiddle = 18;

// State shared by the update and drawing halves. The flags are requests that one function raises
// and another consumes, so a new path out of a screen has to set the same ones.
struct SchoolFrontend {
    BOOL boSetUp;
    // Tells RunSchoolFrontend to return 1 once. While it or boLeaveRequest is set,
    // SetUpSchoolFrontend refuses to load the screens again.
    BOOL boClosing;
    BOOL boLeaveRequest;
    // Separates leaving the school from closing the screens to start a lesson: both end in
    // CloseSchoolFrontend, but SchoolFrontendFinished reports true only with this set.
    BOOL boExitChosen;
    BOOL boMarksLeaving;
    BOOL boCompletionLeaving;
    // Written by DrawSchoolMarks and read by SchoolMarksInput, so the marks have to be drawn
    // before the player leaves them.
    BOOL boPassed;
    // The level just finished, or -1 when the last marks finished none. It is kept apart from
    // Level(), which has already moved to the next level by the time the completion screen is
    // drawn.
    int nLevelCompleted;
    QV_MENU* pCurrent;
    BYTE uFade;
    // The fade writes the first three bytes and leaves the fourth at 255. Print and PrintRevealed
    // use this colour, so a fade changes the text and not the pictures behind it.
    BYTE aTextColour[4];
    int nFrame;
    int nDirection;
    DWORD uLastStep;
    QV_MENU* pLastDrawn;
    int nRevealed;
    int nCharacters;
};

SchoolFrontend gFront = {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, 0, nullptr, QV_NO_WIPE, {0, 0, 0, 255},
                         0,     1,     0,     nullptr, 0, 0};
QV_FONT* gapFonts[kFonts] = {};
QV_SURFACE* gapImages[kImages] = {};
QV_SURFACE* gapFan[kAnimationFrames] = {};
QV_SURFACE* gapPlant[kAnimationFrames] = {};
// One slot longer than the number of frames, because the wipe files are numbered from 1 and are
// stored under their own number. Slot 0 stays null.
QV_SURFACE* gapWipe[kWipeFrames + 1] = {};
PALETTEENTRY gaPalettes[kPalettes][256] = {};
QV_ACTOR* gpRoot = nullptr;
QV_ACTOR* gpCamera = nullptr;

QV_MENU SchoolMenu;
QV_MENU SchoolLevelMenus[kSchoolLevels];
// An empty menu used as a marker: the task items lead to it, and UpdateSchoolFrontend takes its
// arrival as the start of a lesson instead of activating it.
QV_MENU SchoolStartTarget;
MenuSoundSet SchoolSoundSet;

int Screen()
{
    return gpGame_Data->uSchoolState & kSchoolScreenMask;
}

void SetScreen(int screen)
{
    gpGame_Data->uSchoolState = static_cast<BYTE>((gpGame_Data->uSchoolState & ~kSchoolScreenMask) | screen);
}

// The two bits can hold 3, which is no level, so that value reads as the first level and keeps the
// table lookups in range.
int Level()
{
    const int level = (gpGame_Data->uSchoolState >> kLevelShift) & 3;
    return level < kSchoolLevels ? level : 0;
}

// The stored task may be one past the end after the hard level is finished. It then reads as 0
// here, whereas MenuTask lets it through as the "back" item.
int Task()
{
    const int task = gpGame_Data->uSchoolState >> kTaskShift;
    return task < GetSchoolTaskCount(Level()) ? task : 0;
}

// The level menu's cursor: the task, or the menu's "back" one past the last task once the level
// is done.
int MenuTask()
{
    const int task = gpGame_Data->uSchoolState >> kTaskShift;
    return task <= GetSchoolTaskCount(Level()) ? task : 0;
}

// Replaces level and task together and keeps the screen bits, just as SetScreen keeps the lesson
// bits, so the two can be called in either order. The arguments are not masked: the level must fit
// two bits and the task three.
void SetLesson(int level, int task)
{
    gpGame_Data->uSchoolState =
        static_cast<BYTE>((gpGame_Data->uSchoolState & kSchoolScreenMask) | level << kLevelShift | task << kTaskShift);
}

// The highest opened level is in bits 0 and 1 of uSchoolProgress. An impossible 3 is held at the
// last level here, while Level falls back to the first.
int HighestLevel()
{
    const int level = gpGame_Data->uSchoolProgress & 3;
    return level < kSchoolLevels ? level : kSchoolLevels - 1;
}

int HighestTask()
{
    return (gpGame_Data->uSchoolProgress >> 2) & 7;
}

// The mask ~0x1F keeps the upper three bits of the byte, which belong to neither value. Level 1
// with task 2 is stored as 1 | 2 << 2 = 9.
void SetProgress(int level, int task)
{
    gpGame_Data->uSchoolProgress =
        static_cast<BYTE>((gpGame_Data->uSchoolProgress & ~0x1F) | (level & 3) | (task & 7) << 2);
}

int FadeSteps()
{
    return gboFiftyHertz ? kFadeStepsFast : kFadeSteps;
}

// Starting a fade replaces the running one in gFront.uFade. The values from and to are text
// brightness, so 0 to 255 brings the text in and 255 to 0 takes it out.
void StartFade(int from, int to)
{
    QvStartWipe(&gFront.uFade, 0, FadeSteps(), 0, from, to, 0);
}

// A front-end file that is missing ends the program through its normal shut-down, as a failure.
void MissingFile(const char* name)
{
    const char* cd = QvGetCDPath();
    std::printf("ERROR!!!  File not found.\n%s%s\n", cd != nullptr ? cd : "", name);
    QvLog(QvFormatString("ERROR!!!  File not found: %s%s", cd != nullptr ? cd : "", name));
    PostQuitMessage(1);
    QvQuit();
}

// The first missing file ends the program: the files after it are not looked for, so that the
// terminal names that one file and not every file of a missing folder.
void* LoadFrontendFile(const char* name)
{
    if (gfQuitProgram)
        return nullptr;
    void* data = QvMallocLoadFile(name, QV_PATH_CD);
    if (data == nullptr)
        MissingFile(name);
    return data;
}

// The file buffer is freed as soon as the font is made. QvGetLastFileSize refers to the latest
// load, so no other file may be loaded between the two calls.
QV_FONT* LoadFont(const char* name)
{
    void* data = LoadFrontendFile(name);
    if (data == nullptr)
        return nullptr;
    QV_FONT* font = QvCreateFont(data, QvGetLastFileSize(), 0);
    QvHeapFree(data);
    return font;
}

QV_SURFACE* LoadImage(const char* name, DWORD flags)
{
    void* data = LoadFrontendFile(name);
    if (data == nullptr)
        return nullptr;
    QV_SURFACE* surface = QvImageToSurface(nullptr, data, QvGetLastFileSize(), flags);
    QvHeapFree(data);
    return surface;
}

// A null surface is skipped, so a screen can be drawn while an image is absent, for example after
// CloseSchoolFrontend has cleared the slots.
void Blit(QV_SURFACE* surface, int x, int y)
{
    if (surface != nullptr && d2d != nullptr)
        QvBlitToBackSurface(surface, x, y, 0, 0);
}

void Print(std::int32_t x, std::int32_t y, const char* text, Font font, int flags)
{
    if (d2d != nullptr && gapFonts[font] != nullptr)
        QvPrintTextScaled(x, y, text, gapFonts[font], &d2d->BackSurface, gFront.aTextColour, flags);
}

// The queued text is drawn by the 3D device's 2D pass.
void FinishFrame()
{
    if (gpRoot == nullptr || d2d == nullptr)
        return;
    const QV_VIEWPORT_RECT viewport = {0, 0, static_cast<std::int16_t>(d2d->Width),
                                       static_cast<std::int16_t>(d2d->Height)};
    QvRender3DObjects(gpRoot, gpCamera, &viewport, 0);
}

// All menu sounds share one channel, and stopping it first lets a new sound cut off the one
// before.
void PlayMenuSound(int sample)
{
    QvStopQChannel(kMenuChannel);
    QvPlayQSample(sample, kMenuChannel, 0);
    SetEffectsChannelVolume(kMenuChannel, kSoundVolume);
}

// The registry value may end in a backslash, which is dropped so that it is not doubled: "D:\"
// becomes "D:\Game\RallSchl". Without a usable value the path on drive Q is taken. It has to run
// before the first file is loaded with QV_PATH_CD.
void SetSchoolCDPath()
{
    std::string path;
    if (const char* value = QvReadRegistryString("CDPath"))
        path = value;
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    QvSetCDPath(path.empty() ? "Q:\\Game\\RallSchl" : (path + "\\Game\\RallSchl").c_str());
}

// The argument must begin with a backslash, because a trailing one is removed from the registry
// value and none is added.
std::string AviPath(const char* rest)
{
    std::string path;
    if (const char* value = QvReadRegistryString("AVIPath"))
        path = value;
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path + rest;
}

// Draws the current fan and plant frame, then moves on by at most one frame per call once more
// than 55 ms have passed. A slow display therefore slows the animation rather than skipping
// frames. The unsigned subtraction stays right when timeGetTime wraps to 0.
void AnimateSchoolFan()
{
    Blit(gapFan[gFront.nFrame], 366, 184);
    Blit(gapPlant[gFront.nFrame], 183, 130);
    const DWORD now = timeGetTime();
    if (now - gFront.uLastStep <= kAnimationStepMs)
        return;
    gFront.uLastStep = now;
    gFront.nFrame += gFront.nDirection;
    // The frames run back and forth: after 30 comes 29, and after 0 comes 1. Stepping past the end
    // by one and turning to the neighbour shows each end frame for a single step and keeps the
    // index inside the arrays.
    if (gFront.nFrame >= kAnimationFrames) {
        gFront.nFrame = kAnimationFrames - 2;
        gFront.nDirection = -1;
    } else if (gFront.nFrame < 0) {
        gFront.nFrame = 1;
        gFront.nDirection = 1;
    }
}

void DrawSchoolMenuBackground()
{
    Blit(gapImages[RSBACK], 0, 0);
    AnimateSchoolFan();
}

void CursorMoved(QV_MENU*, QV_MENU_ITEM*, BYTE)
{
    PlayMenuSound(1);
}

void ValueStepped(QV_MENU*, QV_MENU_ITEM*, BYTE)
{
    PlayMenuSound(2);
}

void PlaySchoolWipe(QV_MENU*, QV_MENU_ITEM*);
void ChooseSchoolExit(QV_MENU*, QV_MENU_ITEM*);

// Backing out of the top menu has no parent to go to, so it is handled like choosing the exit
// item. From a level menu it plays the same wipe as a chosen item.
void LeftForParent(QV_MENU* menu, QV_MENU_ITEM* item, BYTE)
{
    if (menu == &SchoolMenu)
        ChooseSchoolExit(menu, item);
    else
        PlaySchoolWipe(menu, item);
}

// Runs to its end inside the callback, so no input is handled meanwhile. Each pass copies the
// visible picture into the back surface before drawing over it, which keeps the menu text on
// screen without calling DrawSchoolMenu.
void PlaySchoolWipe(QV_MENU*, QV_MENU_ITEM*)
{
    PlayMenuSound(3);
    if (d2d == nullptr)
        return;
    for (int frame = 1; frame <= kWipeFrames; ++frame) {
        QvClearSurface(&d2d->BackSurface);
        QV_RECT whole = d2d->PrimarySurface.Rect;
        QvBlitPC(&d2d->PrimarySurface, &whole, &d2d->BackSurface, &whole, 0, 0, FALSE, 0);
        AnimateSchoolFan();
        Blit(gapWipe[frame], 444, 66);
        QvPresentFrame();
    }
}

// The exit is not immediate. The LEAVING screen goes on drawing the menu while its text fades, and
// SchoolStillInput closes the front end when the fade is over.
void ChooseSchoolExit(QV_MENU*, QV_MENU_ITEM*)
{
    StartFade(255, 0);
    gFront.boExitChosen = TRUE;
    SetScreen(SCHOOL_SCREEN_LEAVING);
}

// Returns 0 while a fade runs and 1 when none does. A zero from QvIsWipeFinished is taken as the
// end of the fade, here and in SchoolFrontendFinished, whatever the name suggests. At the end the
// colour keeps its last value.
int StepSchoolFade(QV_MENU* = nullptr)
{
    if (!QvIsWipeFinished(&gFront.uFade))
        return 1;
    const auto value = static_cast<BYTE>(QvGetWipeValue(gFront.uFade));
    gFront.aTextColour[0] = gFront.aTextColour[1] = gFront.aTextColour[2] = value;
    return 0;
}

void StepSchoolFadeHandler(QV_MENU* menu)
{
    StepSchoolFade(menu);
}

// The top menu's title is left out because DrawSchoolMenu shows the logo in its place. The count
// must cover the same strings that are printed there, or the reveal would stop early.
int MenuCharacters(QV_MENU* menu)
{
    int count = menu != &SchoolMenu && menu->pTitleText != nullptr ? static_cast<int>(std::strlen(menu->pTitleText)) : 0;
    for (int k = 0; k < menu->nItemCount; ++k) {
        if (menu->aItems[k].pText != nullptr)
            count += static_cast<int>(std::strlen(menu->aItems[k].pText));
    }
    return count;
}

// Prints the revealed part of a string where the whole string, centred on x 0.82, would start;
// false when the string is not complete.
bool PrintRevealed(std::int32_t y, const char* text, Font font, int* left, std::int32_t* bottom)
{
    const int length = static_cast<int>(std::strlen(text));
    // left is the number of characters still to be shown this frame, and each string takes its
    // share. With 12 revealed and a title of 10, the title is complete and the first item shows 2.
    const int shown = *left < length ? *left : length;
    *left -= shown;
    if (d2d == nullptr || gapFonts[font] == nullptr)
        return shown == length;
    // Half the width of the whole string is taken off 0.82, so the text does not shift as letters
    // appear. A string 100 pixels wide on a 640-pixel screen starts at 53740 - 5120 = 48620.
    const std::int32_t x = 53740 - static_cast<std::int32_t>(static_cast<std::int64_t>(QvStringLength(text, gapFonts[font])) *
                                                          kOne / d2d->Width / 2);
    // Only the high half of the alignment value is passed on, 18 & 0xF0 = 16, because x is already
    // the place where the string starts. Keeping the low bits would align the partial string a
    // second time.
    const std::string part(text, static_cast<std::size_t>(shown));
    *bottom = QvPrintTextScaled(x, y, part.c_str(), gapFonts[font], &d2d->BackSurface, gFront.aTextColour,
                                kCentredMiddle & 0xF0);
    return shown == length;
}

void DrawSchoolMenu(QV_MENU* menu)
{
    DrawSchoolMenuBackground();
    // A different menu starts the typewriter effect again. The comparison is by address, which is
    // why SetUpSchoolFrontend clears pLastDrawn: the menus are static and would otherwise look
    // already shown after a reload.
    if (menu != gFront.pLastDrawn) {
        gFront.pLastDrawn = menu;
        gFront.nRevealed = 0;
        gFront.nCharacters = MenuCharacters(menu);
    }
    if (gFront.nRevealed <= gFront.nCharacters)
        ++gFront.nRevealed;
    // Drawing stops at the first unfinished string, so later items appear only after the ones
    // above them are complete. nRevealed grows by one per drawn frame and stops at one more than
    // the character count.
    int left = gFront.nRevealed;
    std::int32_t y = 26214;  // 0.4
    std::int32_t bottom = 0;
    if (menu == &SchoolMenu) {
        Blit(gapImages[RSLOGO], 454, 96);
    } else {
        if (menu->pTitleText != nullptr && !PrintRevealed(13107, menu->pTitleText, BLAKTIP, &left, &bottom))
            return;
        y = 19661;  // 0.3
    }
    for (int k = 0; k < menu->nItemCount; ++k) {
        const QV_MENU_ITEM& item = menu->aItems[k];
        // Being disabled takes precedence over being selected, so a locked item stays grey even
        // under the cursor.
        const Font font = !item.boEnabled ? GREYTIP : k == menu->nCurrentItem ? REDTIP : BLAKTIP;
        const std::int32_t at = k == menu->nItemCount - 1 ? 36045 : y;  // the last item at 0.55
        if (!PrintRevealed(at, item.pText != nullptr ? item.pText : "", font, &left, &bottom))
            return;
        y = bottom + 196;
    }
}

void BuildMenu(QV_MENU* menu, int title, QV_MENU* parent)
{
    QvInitMenu(menu, nullptr, title, nullptr, parent, &SchoolSoundSet);
}

// Called after the items have been added, since it refreshes their texts. StepSchoolFadeHandler is
// what moves the fade on the menu screen; the other screens call StepSchoolFade from their input
// functions.
void FinishMenu(QV_MENU* menu)
{
    QvSetMenuCallbacks(menu, nullptr, StepSchoolFadeHandler, DrawSchoolMenu, nullptr, nullptr);
    QvSetMenuFonts(menu, gapFonts[BLAKTIP], gapFonts[BLAKTIP], gapFonts[REDTIP], gapFonts[REDTIP]);
    QvSetMenuWrap(menu, 0);
    QvRefreshMenuTexts(menu);
}

// Brings the menus in line with the saved progress and must be called after either byte changes.
// With the highest level 1 and task 2, the whole easy level is open, medium is open up to its
// third task and hard is locked. The "back" and exit items are not touched.
void UpdateSchoolMenus()
{
    for (int level = 0; level < kSchoolLevels; ++level) {
        QvSetMenuItemEnabled(&SchoolMenu, level, level <= HighestLevel());
        QV_MENU* menu = &SchoolLevelMenus[level];
        if (level == Level())
            QvSetMenuCurrentItem(menu, MenuTask());
        for (int task = 0; task < GetSchoolTaskCount(level); ++task)
            QvSetMenuItemEnabled(menu, task,
                                 level < HighestLevel() || (level == HighestLevel() && task <= HighestTask()));
    }
    QvSetMenuCurrentItem(&SchoolMenu, Level());
}

// The items are added in task and level order because their positions are later used as the task
// and level numbers. "Back" follows the last task, which is the position MenuTask may return, and
// exit follows the last level.
void BuildSchoolMenus()
{
    SchoolSoundSet = {CursorMoved, ValueStepped, nullptr, LeftForParent};
    QvInitMenu(&SchoolStartTarget, nullptr, QV_MENU_NO_TEXT_ID, nullptr, nullptr, &SchoolSoundSet);
    BuildMenu(&SchoolMenu, kTextSchoolTitle, nullptr);
    for (int level = 0; level < kSchoolLevels; ++level) {
        QV_MENU* menu = &SchoolLevelMenus[level];
        BuildMenu(menu, kTextFirstLevel + level, &SchoolMenu);
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            QvAddMenuSubmenuItem(menu, nullptr, GetSchoolTaskTextId(level, task), &SchoolStartTarget);
            // The call names no item, so it stays directly after the one that adds the item it is
            // meant for.
            QvSetMenuItemId(menu, nullptr, PlaySchoolWipe, task);
        }
        QvAddMenuItem(menu, nullptr, kTextBack);
        QvSetMenuItemId(menu, nullptr, PlaySchoolWipe, GetSchoolTaskCount(level));
        FinishMenu(menu);
        QvAddMenuSubmenuItem(&SchoolMenu, nullptr, kTextFirstLevel + level, menu);
        QvSetMenuItemId(&SchoolMenu, nullptr, PlaySchoolWipe, level);
    }
    QvAddMenuItem(&SchoolMenu, nullptr, kTextExit);
    QvSetMenuItemId(&SchoolMenu, nullptr, ChooseSchoolExit, kSchoolLevels);
    FinishMenu(&SchoolMenu);
    gFront.pCurrent = &SchoolMenu;
    QvActivateMenu(&SchoolMenu, 0);
    UpdateSchoolMenus();
}

void LoadSchoolMenuSounds()
{
    // This must come straight after QvInitQSound, before other samples are loaded, so that the
    // sample numbers start at 0 and follow kMenuSoundFiles.
    QvOpenQChannel(kMenuChannel);
    SetEffectsChannelVolume(kMenuChannel, kMenuChannelVolume);
    for (const char* name : kMenuSoundFiles) {
        const char* cd = QvGetCDPath();
        QvLoadQSample((std::string(cd != nullptr ? cd : "") + name).c_str(), 11025, 16, 0);
    }
}

void SetUpScene()
{
    QvInit3D();
    gpRoot = QvCreateWorldActor();
    const QV_VECTOR origin{};
    const QV_ANGLES angles{};
    gpCamera = QvCreateCamera(&origin, &angles, nullptr, gpRoot);
    QvInitialisePolyBlits();
}

// The same number picks the file and the slot, so frames must have room for count + first entries.
void LoadAnimation(QV_SURFACE** frames, int count, const char* format, int first)
{
    for (int k = 0; k < count; ++k) {
        char name[kPathSize];
        std::snprintf(name, sizeof name, format, k + first);
        frames[k + first] = LoadImage(name, kImageFlags);
    }
}

// The order matters: the CD path is needed by the file loads, the display by the surfaces, and the
// fonts by FinishMenu. The completion screen's font and two images are left for
// LoadSchoolCompletionScreen.
void LoadSchoolFrontend()
{
    OutputDebugString("ENTERING SCHOOL FRONTEND\n");
    // No stage runs behind the school's screens for a lost activation to pause.
    gboStageInitialised = 0;
    SetSchoolCDPath();
    LoadLanguageText();
    QvLog(QvFormatString("Using '%s' as a path..........................", QvGetCDPath()));
    QvInitialiseDisplay(nullptr, kDisplayOption, "ini\\schlpal.pal", QVID_8BIT, QV_PATH_CD);
    QvInitialiseFonts(kFontSlots);
    LoadCdPromptResources();
    SetUpScene();
    QvInitQSound();
    LoadSchoolMenuSounds();
    for (int font = 0; font < COM_FONT; ++font)
        gapFonts[font] = LoadFont(kFontFiles[font]);
    gapFonts[COM_FONT] = nullptr;
    for (int image = 0; image < TICK; ++image) {
        if (image != COM_BACK)
            gapImages[image] = LoadImage(kImageFiles[image], kImageFlags);
    }
    LoadAnimation(gapFan, kAnimationFrames, "IMAGES\\MENU\\FAN\\FAN%d.BMP", 0);
    LoadAnimation(gapPlant, kAnimationFrames, "IMAGES\\MENU\\PLANT\\PLANT%d.BMP", 0);
    // Two calls are needed because the first nine names carry a leading zero: WIPE01 to WIPE09,
    // then WIPE10 to WIPE22.
    LoadAnimation(gapWipe, 9, "IMAGES\\MENU\\WIPE\\WIPE0%d.BMP", 1);
    LoadAnimation(gapWipe, kWipeFrames - 9, "IMAGES\\MENU\\WIPE\\WIPE%d.BMP", 10);
    for (int palette = 0; palette < kPalettes; ++palette)
        QvLoadPalette(kPaletteFiles[palette], gaPalettes[palette], QV_PATH_CD);
    BuildSchoolMenus();
    StartFade(0, 255);
}

// Loads only the slots that are still null, so a second completed level in the same visit reuses
// them.
void LoadSchoolCompletionScreen()
{
    if (gapFonts[COM_FONT] == nullptr)
        gapFonts[COM_FONT] = LoadFont(kFontFiles[COM_FONT]);
    if (gapImages[COM_BACK] == nullptr)
        gapImages[COM_BACK] = LoadImage(kImageFiles[COM_BACK], kImageFlags);
    if (gapImages[TICK] == nullptr)
        gapImages[TICK] = LoadImage(kImageFiles[TICK], kTickFlags);
    StartFade(0, 255);
}

void SetUpSchoolFrontend()
{
    // Both entry points call this each time, so it must do nothing once loaded. Without the checks
    // for a pending close, the call right after CloseSchoolFrontend would load everything again.
    if (gFront.boSetUp || gFront.boClosing || gFront.boLeaveRequest)
        return;
    LoadSchoolFrontend();
    StartFade(0, 255);
    gFront.boSetUp = TRUE;
    gFront.boClosing = gFront.boLeaveRequest = gFront.boExitChosen = FALSE;
    gFront.pLastDrawn = nullptr;
}

void ShowPalette(Palette palette)
{
    QvSetPalette(gaPalettes[palette]);
}

void ReloadCabinPalette()
{
    QvLoadPalette(kPaletteFiles[CABIN_PAL], gaPalettes[CABIN_PAL], QV_PATH_CD);
    ShowPalette(CABIN_PAL);
}

// Presenting the still twice puts it into both buffers, so that neither of them shows an older
// picture around the movie.
void ShowStillTwice()
{
    if (d2d == nullptr)
        return;
    for (int buffer = 0; buffer < 2; ++buffer) {
        QvClearSurface(&d2d->BackSurface);
        Blit(gapImages[VIDEO001], 0, 0);
        QvPresentFrame();
    }
}

// Moves to the task movie itself, as UpdateSchoolFrontend has no case for the movie screens. The
// next RunSchoolFrontend call then plays the second movie.
void PlayZoomMovie()
{
    Blit(gapImages[RSBACK], 0, 0);
    const QV_MOVIE_RECT whole = {0, 0, static_cast<std::int16_t>(d2d != nullptr ? d2d->Width : 640),
                                 static_cast<std::int16_t>(d2d != nullptr ? d2d->Height : 480)};
    QvPlayMovie(AviPath("\\game\\rallschl\\avi\\zoom.avi").c_str(), &whole, 0);
    ShowStillTwice();
    SetScreen(SCHOOL_SCREEN_TASK_MOVIE);
}

// Starts the spoken introduction. The next free sample and channel numbers are read before
// anything is opened, because the new sample takes the count as its number. Files are numbered
// from 1 and tasks from 0, so the second easy task in English is AVI\EASY\ENGLISH\2.wav.
void PlayIntroduction()
{
    const int language = gpGame_Data->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    const char* folder = "";
    if (language < kLanguages)
        folder = kLanguageFolders[language];
    else
        QvTryBoolFailed("invalid language in switch", __LINE__, kSource);
    char path[kPathSize];
    const char* cd = QvGetCDPath();
    std::snprintf(path, sizeof path, "%s%s%s%d.wav", cd != nullptr ? cd : "", kLevelFolders[Level()], folder,
                  Task() + 1);
    const int sample = QvGetNumQSamples();
    const int channel = QvGetNumQChannels();
    QvOpenQChannel(channel);
    SetEffectsChannelVolume(channel, kMenuChannelVolume);
    QvLoadQSample(path, 11025, 16, 0);
    QvPlayQSample(sample, channel, 0);
}

void PlayTaskMovie()
{
    ShowStillTwice();
    PlayIntroduction();
    char rest[kPathSize];
    std::snprintf(rest, sizeof rest, "\\game\\rallschl\\%s%d.avi", kLevelFolders[Level()], Task() + 1);
    const QV_MOVIE_RECT rect = {80, 32, 320, 208};
    QvPlayMovie(AviPath(rest).c_str(), &rect, 0);
    // The fade starts after the movie call and runs on the STILL screen, where its end closes the
    // front end so that the lesson can begin.
    StartFade(255, 0);
    gpGame_Data->aPlayers[0].uCarType &= static_cast<BYTE>(~0x10);
    SetScreen(SCHOOL_SCREEN_STILL);
}

void DrawSchoolStill()
{
    Blit(gapImages[VIDEO001], 0, 0);
}

// The number of lines also sets the maximum total: 70 points normally, and 60 for the third hard
// task, which leaves out the last line.
int ShownCategories()
{
    return Level() == kSchoolHard && Task() == 2 ? 6 : 7;
}

void DrawSchoolMarks()
{
    Blit(gapImages[RESULTS], 0, 0);
    Print(19661, 15729, QvGetText(GetSchoolTaskTextId(Level(), Task())), CO_BOLD, 49);
    Print(55050, 15729, QvGetText(kTextMarks), CO_BOLD, 50);
    const bool setupTask = Level() == kSchoolHard && (Task() == 3 || Task() == 4);
    const int lines = ShownCategories();
    int total = 0;
    for (int i = 0; i < lines; ++i) {
        const std::int32_t y = 19005 + 3801 * i;  // 0.29 + 0.058 i
        int text = kTextFirstCategory + i;
        // The seventh line takes stored category 7, instruction, and passes over 6, gears, so the
        // gears score is neither shown nor counted. In the last two hard tasks the same score is
        // labelled as the setup mark.
        int score = StoredSchoolScore(i == 6 ? 7 : i);
        if (i == 6)
            text = setupTask ? kTextSetupMark : kTextInstruction;
        Print(19661, y, QvGetText(text), FATWRIT, 33);
        char figure[16];
        std::snprintf(figure, sizeof figure, "%d/%d", score, 10);
        Print(55050, y, figure, FATWRIT, 34);
        total += score;
    }
    const int maximum = 10 * lines;
    Print(49152, 52953, QvGetText(kTextTotal), CO_BOLD, 35);
    char figure[32];
    std::snprintf(figure, sizeof figure, "%d/%d", total, maximum);
    Print(55050, 52953, figure, CO_BOLD, 34);
    gFront.boPassed = SchoolRunPassed(total, maximum);
    Blit(gapImages[gFront.boPassed ? PASS : FAIL], 236, 320);
    char pass[128];
    std::snprintf(pass, sizeof pass, "     %s (%d/%d) ", QvGetText(kTextPassMark), maximum * 3 / 4 + 1, maximum);
    Print(49349, 15729, pass, CO_BOLD, 51);
}

// Uses nLevelCompleted for the heading, the tasks and the closing text. After easy is completed
// Level() already gives medium, whose name and four tasks would be wrong here.
void DrawSchoolCompletion()
{
    const int level = gFront.nLevelCompleted;
    Blit(gapImages[COM_BACK], 0, 0);
    Print(19661, 21037, QvGetText(kTextFirstLevel + level), COM_FONT, 49);
    for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
        Print(19661, 24969 + 4129 * task, QvGetText(GetSchoolTaskTextId(level, task)), COM_FONT, 49);
        // The ticks are placed in pixels and the texts in fixed point, but both step by 0.063 of
        // the height per task (4129 / 65536), so they stay level. A change of line spacing has to
        // be made in both.
        if (d2d != nullptr)
            Blit(gapImages[TICK], static_cast<int>(0.649 * d2d->Width), static_cast<int>((0.348 + 0.063 * task) * d2d->Height));
    }
    Print(32768, 50528, QvGetText(kTextCompletion), COM_FONT, 34);
    Print(32768, 43123, QvGetText(kTextFirstLevelDone + level), COM_FONT, kCentredMiddle);
}

bool LeaveKey(DWORD keys)
{
    return (keys & (QV_MENU_SELECT | QV_MENU_BACK)) != 0;
}

// Opens the menu of the current level directly instead of the top menu. UpdateSchoolMenus then
// puts the cursor on the stored task, which after a pass is the next one.
void ReturnToMenus()
{
    SetScreen(SCHOOL_SCREEN_MENUS);
    gFront.pCurrent = &SchoolLevelMenus[Level()];
    QvActivateMenu(gFront.pCurrent, 0);
    UpdateSchoolMenus();
}

// Works in two stages: a key starts the fade-out and sets boMarksLeaving, and the first call after
// the fade does the leaving. Keys are ignored while a fade runs, so one press cannot count twice.
void SchoolMarksInput(DWORD keys)
{
    if (StepSchoolFade() == 0)
        return;
    if (!gFront.boMarksLeaving) {
        if (LeaveKey(keys)) {
            StartFade(255, 0);
            gFront.boMarksLeaving = TRUE;
        }
        return;
    }
    // Has to come before the test below, since it sets nLevelCompleted, to -1 when no level was
    // finished.
    AdvanceSchoolProgress(gFront.boPassed);
    gFront.boMarksLeaving = FALSE;
    if (gFront.nLevelCompleted >= 0) {
        LoadSchoolCompletionScreen();
        SetScreen(SCHOOL_SCREEN_COMPLETION);
        StartFade(0, 255);
        return;
    }
    ReturnToMenus();
}

void SchoolCompletionInput(DWORD keys)
{
    if (StepSchoolFade() == 0)
        return;
    if (!gFront.boCompletionLeaving) {
        if (LeaveKey(keys)) {
            StartFade(255, 0);
            gFront.boCompletionLeaving = TRUE;
        }
        return;
    }
    gFront.boCompletionLeaving = FALSE;
    if (gFront.nLevelCompleted == kSchoolHard) {
        // After the hard level the visit ends. The first two flags make UpdateSchoolFrontend and
        // RunSchoolFrontend each return 1, and the third makes SchoolFrontendFinished true, the
        // fade being over.
        gFront.boLeaveRequest = gFront.boClosing = gFront.boExitChosen = TRUE;
        SetScreen(SCHOOL_SCREEN_FINISHED);
        return;
    }
    // pCurrent is left as it is, and the top menu's cursor moves to the level that
    // AdvanceSchoolProgress has just selected.
    SetScreen(SCHOOL_SCREEN_MENUS);
    UpdateSchoolMenus();
}

void SchoolStillInput()
{
    if (StepSchoolFade() != 0)
        CloseSchoolFrontend();
}

DWORD ReadSchoolKeys()
{
    const QV_CONTROLLER* controller = QvGetController(gpGame_Data->aPlayers[0].Controls.uControllerNumber);
    // A missing controller and a keyboard both pass no buttons, and ReadMenuKeys still supplies
    // the keyboard's keys.
    const bool pad = controller != nullptr && controller->nType != kKeyboardController;
    return ReadMenuKeys(pad ? controller->uNewButtons : 0);
}

}  // namespace

// Three, four and five tasks for levels 0, 1 and 2. The argument is not checked, so callers pass a
// level already in range.
int GetSchoolTaskCount(int level)
{
    return level + 3;
}

// Out-of-range arguments are clamped rather than refused: level 0 with task 4 gives the text of
// its last task, 53.
int GetSchoolTaskTextId(int level, int task)
{
    if (level < 0 || level >= kSchoolLevels)
        level = 0;
    if (task < 0)
        task = 0;
    const int last = GetSchoolTaskCount(level) - 1;
    return kTaskTexts[level][task < last ? task : last];
}

// Moves the lesson to the next task after a pass and opens it if it was still locked. Passing task
// 2 of easy gives 3, which equals the task count, so easy is recorded as completed and the lesson
// becomes medium, task 0. A failed run changes neither saved byte, so the same task is offered
// again.
void AdvanceSchoolProgress(bool passed)
{
    gFront.nLevelCompleted = -1;
    if (!passed)
        return;
    int level = Level();
    int task = (Task() + 1) & 7;
    if (task >= GetSchoolTaskCount(level)) {
        gFront.nLevelCompleted = level;
        // After the hard level the task stays one past its last, on the hard menu's "back".
        if (level < kSchoolHard) {
            task = 0;
            ++level;
            // Progress only moves forward: repeating an easy lesson when hard is already open must
            // not lock anything again.
            if (level > HighestLevel())
                SetProgress(level, 0);
        }
    } else if (level == HighestLevel() && task > HighestTask()) {
        SetProgress(HighestLevel(), HighestTask() + 1);
    }
    SetLesson(level, task);
}

int UpdateSchoolFrontend()
{
    SetUpSchoolFrontend();
    const DWORD keys = ReadSchoolKeys();
    switch (Screen()) {
    case SCHOOL_SCREEN_MENUS:
        if (QV_MENU* next = QvProcessMenuInput(gFront.pCurrent, static_cast<int>(keys))) {
            gFront.pCurrent = next;
            if (next == &SchoolStartTarget) {
                // The cursors of the two menus are the choice itself: the top menu still stands on
                // the level that was opened, and that level's menu on the task.
                const int level = SchoolMenu.nCurrentItem;
                const int task = SchoolLevelMenus[level].nCurrentItem;
                SetLesson(level, task);
                SetScreen(SCHOOL_SCREEN_ZOOM);
            } else {
                QvActivateMenu(next, 0);
            }
        }
        break;
    case SCHOOL_SCREEN_STILL:
    case SCHOOL_SCREEN_LEAVING:
        SchoolStillInput();
        break;
    case SCHOOL_SCREEN_MARKS:
        SchoolMarksInput(keys);
        break;
    case SCHOOL_SCREEN_COMPLETION:
        SchoolCompletionInput(keys);
        break;
    default:
        break;
    }
    if (!gFront.boLeaveRequest)
        return 0;
    // The request is consumed here, so the end of a visit is reported once.
    gFront.boLeaveRequest = FALSE;
    return 1;
}

int RunSchoolFrontend()
{
    // The pending close is handled before set-up and drawing, since the images, the fonts and the
    // scene are already gone by then.
    if (gFront.boClosing) {
        gFront.boClosing = FALSE;
        return 1;
    }
    SetUpSchoolFrontend();
    if (d2d == nullptr)
        return 0;
    switch (Screen()) {
    case SCHOOL_SCREEN_MENUS:
    case SCHOOL_SCREEN_LEAVING:
        ShowPalette(CABIN_PAL);
        QvDrawMenu(gFront.pCurrent);
        break;
    case SCHOOL_SCREEN_ZOOM:
        ReloadCabinPalette();
        PlayZoomMovie();
        break;
    case SCHOOL_SCREEN_TASK_MOVIE:
        ReloadCabinPalette();
        PlayTaskMovie();
        break;
    case SCHOOL_SCREEN_STILL:
        DrawSchoolStill();
        break;
    case SCHOOL_SCREEN_MARKS:
        ShowPalette(RESULTS_PAL);
        DrawSchoolMarks();
        break;
    case SCHOOL_SCREEN_COMPLETION:
        ShowPalette(COMPLETE_PAL);
        DrawSchoolCompletion();
        break;
    default:
        break;
    }
    // Called after the screen's own drawing, because the text queued by Print reaches the picture
    // only through this pass.
    FinishFrame();
    if (!gFront.boClosing)
        return 0;
    gFront.boClosing = FALSE;
    gFront.boLeaveRequest = FALSE;
    return 1;
}

// True only when the player chose to leave and the text has faded out. After a lesson's still it
// is false, which tells a caller that a run follows.
int SchoolFrontendFinished()
{
    return gFront.boExitChosen && !QvIsWipeFinished(&gFront.uFade);
}

// QvResetAll comes first, and the pointers are then cleared rather than freed one by one. The
// nulls matter: FinishFrame and Blit skip them, and LoadSchoolCompletionScreen loads only into
// empty slots.
void CloseSchoolFrontend()
{
    QvResetAll();
    gFront.boClosing = TRUE;
    gFront.boLeaveRequest = TRUE;
    gFront.boSetUp = FALSE;
    gpRoot = gpCamera = nullptr;
    for (QV_FONT*& font : gapFonts)
        font = nullptr;
    for (QV_SURFACE*& image : gapImages)
        image = nullptr;
}

// Leaving the school closes its screens twice, by the tick and by the display, and the second
// close is consumed by nothing: a visit after it would take the closing for its own and go
// straight back to the main menu.
void OpenSchoolFrontend()
{
    gFront.boClosing = gFront.boLeaveRequest = gFront.boExitChosen = FALSE;
}
