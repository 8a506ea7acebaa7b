/*
 * Runs the in-game pause: its menus, their sounds and the flags by which the rest of the game
 * learns what was chosen. DoPauseMode raises the request, StartPauseMenu answers it by silencing
 * the stage and building the menus, PausePollInput then feeds keys to the current menu and
 * DrawPauseMenu paints it. The ways out through the menus all go through PauseResume, and a chosen
 * quit or restart is left in a flag that stands until ResetPauseState. LoadPauseSounds has to run
 * before a menu sound is played. The menu handlers write the options straight into gpGame_Data.
 */
#include "game/flow/pause.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/3dcap.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/menu.h"
#include "engine/sys/pal.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/school.h"
#include "game/flow/stagestart.h"
#include "game/fx/carsound.h"
#include "game/fx/codriver.h"
#include "game/fx/prangsnd.h"
#include "game/fx/soundmix.h"
#include "game/fx/surfacenoise.h"
#include "game/hud/endpages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The values index kSampleFiles and are also offsets from gnFirstSample, so the enum, the file
// table and the order of loading have to agree.
enum PauseSample { kForward, kBackward, kLeftRight, kUpDown, kPauseSamples };
constexpr const char* kSource = "Pause";
constexpr const char* kSampleFiles[kPauseSamples] = {"FORWARD.WAV", "BACKWARD.WAV", "LEFTRIGH.WAV", "UPDOWN.WAV"};
constexpr int kSampleRate = 22050;
constexpr int kSampleBits = 16;
constexpr int kFullVolume = 32767;
// The top level, 5, gives 5 * 6550 = 32750, just under kFullVolume.
constexpr int kVolumeTestStep = 6550;
constexpr int kPrangTestSample = 7;
constexpr int kLevelPercent = 20;
constexpr int kLevels = 6;
constexpr int kInfoLevels = 3;
constexpr int kTopLevel = 5;

// Item ids of the menus.
constexpr int kCallIconsItem = 1;
constexpr int kInfoLevelItem = 2;
constexpr int kSpeechItem = 3;
constexpr int kSplitLayoutItem = 4;
constexpr int kEffectsItem = 5;
constexpr int kFeedbackItem = 7;

// Language texts of the menus.
constexpr int kTextSound = 1;
constexpr int kTextView = 2;
constexpr int kTextQuit = 3;
constexpr int kTextContinue = 5;
constexpr int kTextSoundTitle = 6;
constexpr int kTextSpeechVolume = 7;
constexpr int kTextEffectsVolume = 8;
constexpr int kTextBack = 9;
constexpr int kTextViewTitle = 10;
constexpr int kTextCallIcons = 11;
constexpr int kTextSplitLayout = 12;
constexpr int kTextQuitQuestion = 13;
constexpr int kTextYes = 14;
constexpr int kTextNo = 15;
constexpr int kTextRestartRally = 224;
constexpr int kTextRestartRallyQuestion = 225;
constexpr int kTextRestartStage = 226;
constexpr int kTextRestartStageQuestion = 227;
constexpr int kTextInfoLevel = 234;
constexpr int kTextOn = 235;
constexpr int kTextOff = 236;
constexpr int kTextTimes = 237;
constexpr int kTextTimesAndBoard = 238;
constexpr int kTextAboveAndBelow = 240;
constexpr int kTextSideBySide = 241;
constexpr int kTextFeedbackTitle = 251;
constexpr int kTextFeedback = 274;

constexpr std::int32_t kCentre = 0x8000;
constexpr std::int32_t kTitleY = 22936;
constexpr std::int32_t kTitleGap = 1638;
constexpr std::int32_t kLineGap = 655;
constexpr std::int32_t kPanelMargin = 6553;
constexpr std::int32_t kPanelFoot = 1310;
constexpr std::int32_t kPanelTop = 19660;
constexpr int kCentred = 0x12;
constexpr int kSoftwareHardwareClass = 6;
constexpr int kKeyboardController = 1;

constexpr BYTE kShade[4] = {0, 0, 0, 128};
constexpr BYTE kDarkGrey[4] = {20, 20, 20, 255};

// Raised and read on the game tick, read by the display.
std::atomic<int> gboPausePending{0};
std::atomic<int> gboPauseBegan{0};
std::atomic<int> gboResumed{0};
std::atomic<int> gboClosed{0};
std::atomic<int> gboQuitChosen{0};
std::atomic<int> gboRestartChosen{0};
std::atomic<int> gboSchoolAbortChosen{0};
std::atomic<int> gboInputArmed{0};
// A controller number, not a player index; PausingPlayer turns it into one.
int gnPausingController = 0;

// The parent of the main menu, with nothing in it: reaching it resumes the game.
QV_MENU gOutsideMenu{};
QV_MENU gMainMenu{};
QV_MENU gSoundMenu{};
QV_MENU gViewMenu{};
QV_MENU gFeedbackMenu{};
QV_MENU gQuitMenu{};
QV_MENU gRestartMenu{};
QV_MENU* gpCurrentMenu = &gOutsideMenu;
MenuSoundSet gMenuSounds{};
MenuSoundSet gSoundMenuSounds{};

// Reset by each draw.
std::int32_t gnPanelWidth = 0;
std::int32_t gnLinePosition = 0;

int gnMenuChannel = 0;
int gnFirstSample = 0;

// Asked both when the main menu gets its restart item and when the restart question is built, so
// the item never leads to a menu that was not built for this pause.
bool PlayerOnRestartMenus()
{
    return !gboInRallySchool && !gboNetworkGame;
}

bool TimeTrial()
{
    return (gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL;
}

void PlayMenuSample(int sample, BYTE play)
{
    if (!play)
        return;
    SetEffectsChannelVolume(gnMenuChannel, kFullVolume);
    // The menu sounds share one channel, so a new one cuts off the one before.
    QvStopQChannel(gnMenuChannel);
    QvPlayQSample(gnFirstSample + sample, gnMenuChannel, 0);
}

QV_FONT* ResultFont(int slot)
{
    return *ResultFontSlot(slot);
}

// Gives every menu the main menu as its parent. For the main menu itself that would be a loop, so
// BuildMainMenu sets its parent to gOutsideMenu straight afterwards.
void PrepareMenu(QV_MENU* menu, int titleText, MenuSoundSet* sounds)
{
    QvInitMenu(menu, nullptr, titleText, nullptr, &gMainMenu, sounds);
    QvSetMenuWrap(menu, 1);
    // On this one hardware class the lines not selected take a grey font; elsewhere they share the
    // font of the selected line and differ by the colour PrintPauseLine passes.
    QV_FONT* normal = QvGetHardwareClass() == kSoftwareHardwareClass ? ResultFont(kGreyResultFont) : ResultFont(kResultFont);
    QvSetMenuFonts(menu, ResultFont(kTitleFont), normal, ResultFont(kResultFont), ResultFont(kResultFont));
}

void Finish(QV_MENU* menu)
{
    QvRefreshMenuTexts(menu);
}

void PauseMenu_NoHandler(QV_MENU* menu) {}

// Prints at gnLinePosition and moves it below the line, then widens gnPanelWidth if this line is
// the longest so far. DrawPanel sizes the panel from both.
void PrintPauseLine(const char* text, QV_MENU* menu, BYTE current)
{
    if (d2d == nullptr)
        return;
    QV_FONT* font = menu->apFonts[current ? QV_MENU_CURRENT : QV_MENU_NORMAL];
    gnLinePosition = QvPrintTextScaled(kCentre, gnLinePosition, text != nullptr ? text : "", font, &d2d->BackSurface,
                                       current ? kPageWhite : kPageGrey, kCentred) +
                     kLineGap;
    gnPanelWidth = std::max(gnPanelWidth, gnLastTextWidthScaled);
}

// Starts the layout that the items continue: it sets the line position and the panel width afresh,
// so it has to be drawn before them.
void DrawPauseTitle(QV_MENU* menu)
{
    if (d2d == nullptr)
        return;
    const char* title = menu->pTitleText != nullptr ? menu->pTitleText : "";
    gnLinePosition = QvPrintTextScaled(kCentre, kTitleY, title, menu->apFonts[QV_MENU_TITLE], &d2d->BackSurface,
                                       kPageYellow, kCentred) +
                     kTitleGap;
    // With an empty title, as on the main menu, the width starts from 0 and the items alone decide
    // it.
    gnPanelWidth = title[0] != '\0' ? gnLastTextWidthScaled : 0;
}

void DrawPauseItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    PrintPauseLine(item->pText, menu, current);
}

const char* ItemText(const QV_MENU_ITEM* item)
{
    return item->pText != nullptr ? item->pText : "";
}

void DrawOnOffItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s - %s", ItemText(item), QvGetText(item->nValue == 1 ? kTextOn : kTextOff));
    PrintPauseLine(line, menu, current);
}

// Shows the level as five marks, so 3 gives "OOO--"; level 0 shows the text for off instead.
void DrawVolumeItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    char line[128];
    if (item->nValue == 0) {
        std::snprintf(line, sizeof line, "%s - %s", ItemText(item), QvGetText(kTextOff));
    } else {
        char marks[kTopLevel + 1] = {};
        for (int i = 0; i < kTopLevel; ++i)
            marks[i] = i < item->nValue ? 'O' : '-';
        std::snprintf(line, sizeof line, "%s - %s", ItemText(item), marks);
    }
    PrintPauseLine(line, menu, current);
}

void DrawInfoLevelItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    constexpr int kLevelTexts[kInfoLevels] = {kTextOff, kTextTimes, kTextTimesAndBoard};
    char line[128];
    // The clamp keeps the index inside the three texts. A 3, which the two bits stored by
    // PauseViewMenu_Handler could hold, is shown as the highest level.
    std::snprintf(line, sizeof line, "%s - %s", ItemText(item), QvGetText(kLevelTexts[std::clamp(item->nValue, 0, 2)]));
    PrintPauseLine(line, menu, current);
}

// Drawing is what applies a changed layout to the running stage; PauseViewMenu_Handler only stores
// the setting. The comparison keeps the cameras from being snapped again on every frame.
void DrawSplitLayoutItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const BOOL aboveAndBelow = item->nValue == 1;
    // The stage is frozen, so the cameras are aimed and shown in the new layout at once rather
    // than on the first tick after the pause.
    if (gboSplitScreenHorizontal != aboveAndBelow) {
        gboSplitScreenHorizontal = aboveAndBelow;
        for (int player = 0; player < 2; ++player) {
            SnapCamera(player);
            UpdateReplayCamera(player);
        }
    }
    char line[128];
    std::snprintf(line, sizeof line, "%s - %s", ItemText(item),
                  QvGetText(gboSplitScreenHorizontal ? kTextAboveAndBelow : kTextSideBySide));
    PrintPauseLine(line, menu, current);
}

void PauseContinueSelected(QV_MENU* menu, QV_MENU_ITEM* item)
{
    PauseResume();
}

// PauseResume leaves the choice flags alone, and PauseRestartChosen does not clear this one when
// read, so it stays raised until ResetPauseState.
void PauseRestartSelected(QV_MENU* menu, QV_MENU_ITEM* item)
{
    PauseResume();
    gboRestartChosen = 1;
}

// In the rally school a quit only abandons the run: gboQuitChosen stays down and the abort flag is
// raised in its place.
void PauseQuitSelected(QV_MENU* menu, QV_MENU_ITEM* item)
{
    PauseResume();
    if (gboInRallySchool) {
        gboSchoolAbortChosen = 1;
        AbandonSchoolRun();
    } else {
        gboQuitChosen = 1;
    }
}

BYTE LevelOf(BYTE level)
{
    return level & LEVEL_MASK;
}

// Replaces the level and keeps the byte's bits outside LEVEL_MASK, which is why the options are
// not simply assigned.
void SetLevel(BYTE& byte, int level)
{
    byte = static_cast<BYTE>((byte & ~LEVEL_MASK) | (level & LEVEL_MASK));
}

// Loads the items from the options. This has to come before the handler runs, because the handler
// copies the items back and would otherwise overwrite the stored levels.
void PauseSoundMenu_Initialise(QV_MENU* menu, BYTE arrivedByBack)
{
    if (arrivedByBack)
        return;
    if (QV_MENU_ITEM* effects = QvGetMenuItem(menu, kEffectsItem))
        effects->nValue = LevelOf(gpGame_Data->Options.uEffectsLevel);
    if (QV_MENU_ITEM* speech = QvGetMenuItem(menu, kSpeechItem))
        speech->nValue = LevelOf(gpGame_Data->Options.uSpeechLevel);
}

// Stores and applies the levels on each call, so a change is heard during the pause: level 3
// becomes 60 per cent. Without a speech item, as in a two-player game, the stored speech level is
// kept and applied as it is.
void PauseSoundMenu_Handler(QV_MENU* menu)
{
    if (const QV_MENU_ITEM* effects = QvGetMenuItem(menu, kEffectsItem))
        SetLevel(gpGame_Data->Options.uEffectsLevel, effects->nValue);
    if (const QV_MENU_ITEM* speech = QvGetMenuItem(menu, kSpeechItem))
        SetLevel(gpGame_Data->Options.uSpeechLevel, speech->nValue);
    SetEffectsVolume(LevelOf(gpGame_Data->Options.uEffectsLevel) * kLevelPercent);
    SetSpeechVolume(LevelOf(gpGame_Data->Options.uSpeechLevel) * kLevelPercent);
}

BYTE& DisplayBits()
{
    return gpGame_Data->Options.Graphics.uDisplayBits;
}

void PauseViewMenu_Initialise(QV_MENU* menu, BYTE arrivedByBack)
{
    if (arrivedByBack)
        return;
    if (QV_MENU_ITEM* icons = QvGetMenuItem(menu, kCallIconsItem))
        icons->nValue = (DisplayBits() & GRAPHICS_CALL_ICONS) != 0 ? 1 : 0;
    if (QV_MENU_ITEM* level = QvGetMenuItem(menu, kInfoLevelItem))
        level->nValue = (DisplayBits() & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT;
    // The layout item shows the layout the game has, rather than switching it on opening.
    if (QV_MENU_ITEM* layout = QvGetMenuItem(menu, kSplitLayoutItem))
        layout->nValue = gboSplitScreenHorizontal ? 1 : 0;
}

// An item left out by BuildViewMenu is not found here, and its bits in the options stay as they
// were. The layout bit is inverted against the item: 1, above and below, clears the side-by-side
// bit.
void PauseViewMenu_Handler(QV_MENU* menu)
{
    if (const QV_MENU_ITEM* icons = QvGetMenuItem(menu, kCallIconsItem)) {
        if (icons->nValue == 1)
            DisplayBits() |= GRAPHICS_CALL_ICONS;
        else
            DisplayBits() &= static_cast<BYTE>(~GRAPHICS_CALL_ICONS);
    }
    if (const QV_MENU_ITEM* level = QvGetMenuItem(menu, kInfoLevelItem))
        DisplayBits() = static_cast<BYTE>((DisplayBits() & ~GRAPHICS_INFO_LEVEL_MASK) |
                                          ((level->nValue & 3) << GRAPHICS_INFO_LEVEL_SHIFT));
    // The layout is the players' setting as the front end's options hold it: the stage times are
    // placed by it, and the next stage and the saved settings start from it.
    if (const QV_MENU_ITEM* layout = QvGetMenuItem(menu, kSplitLayoutItem)) {
        if (layout->nValue == 1)
            DisplayBits() &= static_cast<BYTE>(~GRAPHICS_SPLIT_SIDE_BY_SIDE);
        else
            DisplayBits() |= GRAPHICS_SPLIT_SIDE_BY_SIDE;
    }
}

PLAYER_CONTROLS& PausingControls()
{
    return gpGame_Data->aPlayers[PausingPlayer()].Controls;
}

void PauseFeedbackMenu_Initialise(QV_MENU* menu, BYTE arrivedByBack)
{
    if (QV_MENU_ITEM* feedback = QvGetMenuItem(menu, kFeedbackItem))
        feedback->nValue = (PausingControls().uOptionFlags & PLAYER_CONTROLS_FORCE_FEEDBACK) != 0 ? 1 : 0;
}

void PauseFeedbackMenu_Handler(QV_MENU* menu)
{
    const QV_MENU_ITEM* feedback = QvGetMenuItem(menu, kFeedbackItem);
    if (feedback == nullptr)
        return;
    BYTE& flags = PausingControls().uOptionFlags;
    if (feedback->nValue == 1)
        flags |= PLAYER_CONTROLS_FORCE_FEEDBACK;
    else
        flags &= static_cast<BYTE>(~PLAYER_CONTROLS_FORCE_FEEDBACK);
}

// QvSetMenuItemId names no item and works on the one just added, so the two calls must stay
// together in this order. Id 0 is for items that no handler looks up.
void AddSubmenuItem(QV_MENU* menu, int text, QV_MENU* submenu)
{
    QvAddMenuSubmenuItem(menu, nullptr, text, submenu);
    QvSetMenuItemId(menu, DrawPauseItem, nullptr, 0);
}

void AddBackItem(QV_MENU* menu)
{
    QvAddMenuItem(menu, nullptr, kTextBack);
    QvSetMenuItemId(menu, DrawPauseItem, nullptr, 0);
}

// The submenus are linked by address here, before they are built; BuildPauseMenus fills them
// before the main menu is activated. The cursor starts on the last item, so Continue has to be
// added last.
void BuildMainMenu()
{
    QvInitMenu(&gOutsideMenu, nullptr, QV_MENU_NO_TEXT_ID, nullptr, nullptr, nullptr);
    PrepareMenu(&gMainMenu, QV_MENU_NO_TEXT_ID, &gMenuSounds);
    QvSetMenuParent(&gMainMenu, &gOutsideMenu);
    AddSubmenuItem(&gMainMenu, kTextSound, &gSoundMenu);
    AddSubmenuItem(&gMainMenu, kTextView, &gViewMenu);
    if (PlayerOnRestartMenus())
        AddSubmenuItem(&gMainMenu, TimeTrial() ? kTextRestartStage : kTextRestartRally, &gRestartMenu);
    AddSubmenuItem(&gMainMenu, kTextQuit, &gQuitMenu);
    QvAddMenuItem(&gMainMenu, nullptr, kTextContinue);
    QvSetMenuItemId(&gMainMenu, DrawPauseItem, PauseContinueSelected, 0);
    QvSetMenuStartOnLast(&gMainMenu);
    QvSetMenuCallbacks(&gMainMenu, nullptr, PauseMenu_NoHandler, DrawPauseTitle, nullptr, nullptr);
    Finish(&gMainMenu);
}

void BuildSoundMenu()
{
    PrepareMenu(&gSoundMenu, kTextSoundTitle, &gSoundMenuSounds);
    // Speech has to be the first item, since PauseSnd_PlayVolumeTest knows it by position 0. In a
    // two-player game it is left out and effects takes that position.
    if (!IsTwoPlayerGame()) {
        QvAddMenuValueItem(&gSoundMenu, nullptr, kTextSpeechVolume, kLevels, kLevels - 1, 0, nullptr);
        QvSetMenuItemId(&gSoundMenu, DrawVolumeItem, nullptr, kSpeechItem);
    }
    QvAddMenuValueItem(&gSoundMenu, nullptr, kTextEffectsVolume, kLevels, kLevels - 1, 0, nullptr);
    QvSetMenuItemId(&gSoundMenu, DrawVolumeItem, nullptr, kEffectsItem);
    AddBackItem(&gSoundMenu);
    QvSetMenuCallbacks(&gSoundMenu, PauseSoundMenu_Initialise, PauseSoundMenu_Handler, DrawPauseTitle, nullptr,
                       nullptr);
    Finish(&gSoundMenu);
}

void BuildViewMenu()
{
    PrepareMenu(&gViewMenu, kTextViewTitle, &gMenuSounds);
    QvAddMenuOnOffItem(&gViewMenu, nullptr, kTextCallIcons, 1, nullptr);
    QvSetMenuItemId(&gViewMenu, DrawOnOffItem, nullptr, kCallIconsItem);
    if (!gboFiftyHertz) {
        QvAddMenuValueItem(&gViewMenu, nullptr, kTextInfoLevel, kInfoLevels, kInfoLevels - 1, 0, nullptr);
        QvSetMenuItemId(&gViewMenu, DrawInfoLevelItem, nullptr, kInfoLevelItem);
    }
    if (IsTwoPlayerGame() && !gboInRallySchool) {
        QvAddMenuOnOffItem(&gViewMenu, nullptr, kTextSplitLayout, 1, nullptr);
        QvSetMenuItemId(&gViewMenu, DrawSplitLayoutItem, nullptr, kSplitLayoutItem);
    }
    AddBackItem(&gViewMenu);
    QvSetMenuCallbacks(&gViewMenu, PauseViewMenu_Initialise, PauseViewMenu_Handler, DrawPauseTitle, nullptr, nullptr);
    Finish(&gViewMenu);
}

void BuildFeedbackMenu()
{
    PrepareMenu(&gFeedbackMenu, kTextFeedbackTitle, &gMenuSounds);
    QvAddMenuOnOffItem(&gFeedbackMenu, nullptr, kTextFeedback, 1, nullptr);
    QvSetMenuItemId(&gFeedbackMenu, DrawOnOffItem, nullptr, kFeedbackItem);
    AddBackItem(&gFeedbackMenu);
    QvSetMenuCallbacks(&gFeedbackMenu, PauseFeedbackMenu_Initialise, PauseFeedbackMenu_Handler, DrawPauseTitle,
                       nullptr, nullptr);
    Finish(&gFeedbackMenu);
}

// The cursor starts on No, so a select pressed straight away does not carry out the question. Only
// Yes has a select function.
void BuildQuestionMenu(QV_MENU* menu, int question, QvMenuItemSelectFn yes)
{
    PrepareMenu(menu, question, &gMenuSounds);
    QvAddMenuItem(menu, nullptr, kTextYes);
    QvSetMenuItemId(menu, DrawPauseItem, yes, 0);
    QvAddMenuItem(menu, nullptr, kTextNo);
    QvSetMenuItemId(menu, DrawPauseItem, nullptr, 0);
    QvSetMenuStartOnLast(menu);
    QvSetMenuCallbacks(menu, nullptr, nullptr, DrawPauseTitle, nullptr, nullptr);
    Finish(menu);
}

// The two sets differ only in the left and right sound: on the sound menu, changing a level plays
// a sample at the new volume.
void FillSoundSets()
{
    gMenuSounds = {PauseSnd_PlayUpDown, PauseSnd_PlayLeftRight, PauseSnd_PlayForward, PauseSnd_PlayBack};
    gSoundMenuSounds = {PauseSnd_PlayUpDown, PauseSnd_PlayVolumeTest, PauseSnd_PlayForward, PauseSnd_PlayBack};
}

// Runs anew for each pause, because the items depend on the session: time trial or rally, one or
// two players, school or network game.
void BuildPauseMenus()
{
    FillSoundSets();
    BuildMainMenu();
    BuildSoundMenu();
    BuildViewMenu();
    BuildFeedbackMenu();
    BuildQuestionMenu(&gQuitMenu, kTextQuitQuestion, PauseQuitSelected);
    if (PlayerOnRestartMenus())
        BuildQuestionMenu(&gRestartMenu, TimeTrial() ? kTextRestartStageQuestion : kTextRestartRallyQuestion,
                          PauseRestartSelected);
    gpCurrentMenu = &gMainMenu;
    QvActivateMenu(&gMainMenu, 0);
}

// The first player's menu keys: of the keyboard alone when the first player plays on a
// keyboard, else of the controller with the keyboard's.
DWORD ReadPauseKeys()
{
    const QV_CONTROLLER* controller = QvGetController(gpGame_Data->aPlayers[0].Controls.uControllerNumber);
    if (controller == nullptr || controller->nType == kKeyboardController)
        return ReadMenuKeys(0);
    // Only the menu bits are let through. Another controller button held down would otherwise keep
    // the keys from reading 0, and PausePollInput arms the menu only on 0.
    constexpr DWORD kMenuButtons = QV_MENU_LEFT | QV_MENU_RIGHT | QV_MENU_UP | QV_MENU_DOWN | QV_MENU_SELECT |
                                   QV_MENU_BACK;
    return ReadMenuKeys(controller->uButtons & kMenuButtons);
}

// Works from what the lines just printed left behind, so it can only follow QvDrawMenu. For
// example, a longest line of 9831 plus the margin gives 16384, a quarter of the screen: at 640
// across, the panel starts at 240 and is 160 wide.
void DrawPanel()
{
    const std::int32_t width = gnPanelWidth + kPanelMargin;
    gnLinePosition += kPanelFoot;
    const auto screenW = static_cast<std::int64_t>(d2d->Width);
    const auto screenH = static_cast<std::int64_t>(d2d->Height);
    QV_RECT panel = {static_cast<std::int16_t>(((0x8000 - width / 2) * screenW) >> 16),
                     static_cast<std::int16_t>((kPanelTop * screenH) >> 16),
                     static_cast<std::int16_t>((width * screenW) >> 16),
                     static_cast<std::int16_t>(((gnLinePosition - kPanelTop) * screenH) >> 16)};
    QvFillRect(nullptr, &panel, QvCanAlphaTextures() ? kShade : kDarkGrey);
}

}  // namespace

// Returns 1 when it has opened the menu and 0 when no pause is asked for. The pending flag is
// lowered here, while gboDeactivatePause stays up until PauseResume.
int StartPauseMenu()
{
    if (!gboPausePending && !gboDeactivatePause)
        return 0;
    CarSound_SetLevel(0, 0);
    if (IsTwoPlayerGame() && !gboInRallySchool)
        CarSound_SetLevel(0, 1);
    SurfaceNoise_StopAll();
    CoDriver_Mute();
    BuildPauseMenus();
    gboPausePending = 0;
    return 1;
}

void ResetPauseState()
{
    gboPausePending = 0;
    gboPauseBegan = 0;
    gboResumed = 0;
    gboClosed = 0;
    gboQuitChosen = 0;
    gboRestartChosen = 0;
    gboSchoolAbortChosen = 0;
    // Shift+Q leaves the pause without its menu's resume: the menu's input, left armed, would
    // keep Escape from pausing the next stage.
    gboInputArmed = 0;
}

// Only records the request. Resumed and closed flags that nobody collected after an earlier pause
// are cleared, or they would end this one at once.
void DoPauseMode(int controller)
{
    gboPausePending = 1;
    gboPauseBegan = 1;
    gnPausingController = controller;
    gboResumed = 0;
    gboClosed = 0;
    QvLog("In DoPauseMode...");
}

int IsPauseInputArmed()
{
    return gboInputArmed;
}

// Reading lowers the flag, so each pause is reported to one caller once.
int PauseBegan()
{
    return gboPauseBegan.exchange(0);
}

// PauseResume raises a separate flag for this and for PauseClosed, so reading one does not use up
// the other. The co-driver's volume, muted by StartPauseMenu, comes back here, so this has to be
// polled after a resume.
int PauseResumed()
{
    if (!gboResumed.exchange(0))
        return 0;
    CoDriver_RestoreVolume();
    return 1;
}

int PauseClosed()
{
    return gboClosed.exchange(0);
}

int PauseQuitChosen()
{
    return gboQuitChosen;
}

int PauseRestartChosen()
{
    return gboRestartChosen;
}

int PauseSchoolAbortChosen()
{
    return gboSchoolAbortChosen;
}

// Takes no input until one poll has found no key held, so the key that opened the pause does not
// close it again. If it is held for three polls and let go on the fourth, that poll arms the menu
// and the fifth is the first to act.
void PausePollInput()
{
    const DWORD keys = ReadPauseKeys();
    // When armed, the back key ends the pause from whichever menu is open; it does not step up one
    // menu.
    if ((keys & QV_MENU_BACK) && gboInputArmed) {
        PauseResume();
        return;
    }
    if (gboInputArmed) {
        // Keeps DrawPauseMenu, which takes the same section, from drawing while the current menu
        // is being changed.
        QvEnterCriticalSection();
        QV_MENU* next = QvProcessMenuInput(gpCurrentMenu, static_cast<int>(keys));
        // Leaving the main menu leads to its empty parent, which counts as a resume. A null result
        // means that there is no menu to change to.
        if (next == &gOutsideMenu) {
            gpCurrentMenu = &gOutsideMenu;
            PauseResume();
        } else if (next != nullptr) {
            gpCurrentMenu = next;
            QvActivateMenu(next, gboMenuLeftByBack);
        }
        QvExitCriticalSection();
    }
    if (keys == 0)
        gboInputArmed = 1;
}

// Draws the lines first and the panel second, because the panel's size is known only once the
// lines have been laid out. On gOutsideMenu neither is drawn.
void DrawPauseMenu()
{
    if (d2d == nullptr)
        return;
    QvEnterCriticalSection();
    QvSetTextBlitOrder(1);
    gnPanelWidth = 0;
    gnLinePosition = kTitleY;
    if (gpCurrentMenu != &gOutsideMenu) {
        QvDrawMenu(gpCurrentMenu);
        DrawPanel();
    }
    QvSetTextBlitOrder(2);
    QvExitCriticalSection();
}

// The counts taken before opening and loading serve as the numbers of the new channel and the
// first new sample, so both must be read first.
void LoadPauseSounds()
{
    gnMenuChannel = QvGetNumQChannels();
    gnFirstSample = QvGetNumQSamples();
    QvOpenQChannel(gnMenuChannel);
    SetEffectsChannelVolume(gnMenuChannel, kFullVolume);
    const char* root = QvGetCDPath();
    for (const char* file : kSampleFiles) {
        char path[260];
        // No separator is put between the root and "sounds", so the root has to end in one;
        // without a root the path is relative.
        std::snprintf(path, sizeof path, "%ssounds\\menu\\%s", root != nullptr ? root : "", file);
        QvLoadQSample(path, kSampleRate, kSampleBits, 0);
    }
}

// Disarming the input makes the next pause wait for the keys to be released again.
void PauseResume()
{
    gboDeactivatePause = 0;
    gboResumed = 1;
    gboClosed = 1;
    gboInputArmed = 0;
}

void PauseSnd_PlayForward(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play)
{
    PlayMenuSample(kForward, play);
}

void PauseSnd_PlayBack(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play)
{
    PlayMenuSample(kBackward, play);
}

void PauseSnd_PlayLeftRight(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play)
{
    PlayMenuSample(kLeftRight, play);
}

void PauseSnd_PlayUpDown(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play)
{
    PlayMenuSample(kUpDown, play);
}

// Plays a sample at the level just set: level 3 gives a channel volume of 19650. Without an item
// the top level is used, and a negative channel means nothing is played.
void PauseSnd_PlayVolumeTest(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play)
{
    if (!play)
        return;
    const int level = item != nullptr ? item->nValue : kTopLevel;
    const bool speech = menu != nullptr && menu->nCurrentItem == 0 && !IsTwoPlayerGame();
    const int channel = speech ? CoDriver_GetChannel() : PrangSnd_GetChannel();
    const int sample = speech ? CoDriver_GetFirstSample() : PrangSnd_GetFirstSample() + kPrangTestSample;
    if (channel < 0)
        return;
    if (QvIsQChannelPlaying(channel))
        QvStopQChannel(channel);
    QvSetQChannelVolume(channel, level * kVolumeTestStep);
    QvPlayQSample(sample, channel, 0);
}

// Without a surface the back buffer is filled. The result is 1 in every case; a missing surface or
// a failed blit is only reported through the QvTry calls.
int FillPauseRect(QV_SURFACE* surface, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                  BYTE red, BYTE green, BYTE blue)
{
    QV_SURFACE* target = surface != nullptr ? surface : d2d != nullptr ? &d2d->BackSurface : nullptr;
    if (target == nullptr || target->lpSurface == nullptr) {
        QvTryBoolFailed("FillPauseRect(): no surface to fill", __LINE__, kSource);
        return 1;
    }
    DDBLTFX fill{};
    fill.dwSize = sizeof fill;
    fill.dwFillColor = QvFindNearestColour(red, green, blue);
    // The right and bottom edges are exclusive: x 10 and width 20 fill columns 10 to 29.
    RECT rect = {x, y, x + width, y + height};
    if (const HRESULT result = target->lpSurface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
        result != DD_OK)
        QvTryDDFailed(result, __LINE__, kSource);
    return 1;
}

QV_MENU* CurrentPauseMenu()
{
    return gpCurrentMenu;
}

// The first match wins, so player 0 is returned if both have the same controller, and also if
// neither has the one that paused.
int PausingPlayer()
{
    for (int player = 0; player < 2; ++player) {
        if (gpGame_Data->aPlayers[player].Controls.uControllerNumber == gnPausingController)
            return player;
    }
    return 0;
}
