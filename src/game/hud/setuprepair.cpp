/*
 * Runs the service screen on which a player spends a fixed budget of minutes on car setup and
 * repairs. SetupRepairUpdate enters the screen when needed and steps its phases: fade in, menus,
 * fade out, then either the next player's service or the close. SetupRepairDisplay draws from the
 * same gSetupRepair state and raises the music volume as it goes. The menus' select callbacks
 * change the player's data and the minutes left together, while a snapshot taken at the start of
 * each service lets them undo. Closing raises one flag for the update and one for the display, and
 * the screen is not entered again until both have been consumed.
 */
#include "game/hud/setuprepair.h"

#include "common/gamedata.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/input.h"
#include "engine/sys/main.h"
#include "engine/sys/pal.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefolders.h"
#include "game/flow/welcome.h"
#include "game/fx/soundmix.h"
#include "game/hud/endstage.h"
#include "game/hud/setuprepairdraw.h"
#include "host/win32/output.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFadeSteps = 12;
constexpr int kDisplayOption = 2;
constexpr int kFontSlots = 12;
constexpr int kEffectsChannel = 0;
constexpr int kFullVolume = 32767;
// The volume climbs by one step per display call, so it takes 200 calls to go from 0 to 20000 and
// the rise follows the frame rate.
constexpr int kMusicVolumeTop = 20000;
constexpr int kMusicVolumeStep = 100;
constexpr int kSchoolHardLevel = 2;
constexpr std::int32_t kFrameWidthShare = 43253;   // 0.66
constexpr std::int32_t kFrameHeightShare = 19005;  // 0.29
constexpr const char* kPaletteFile = "ini\\setrpal.pal";
constexpr const char* kDefaultPath = "Q:\\Game\\setrep";
constexpr const char* kScreenFolder = "\\game\\setrep";
constexpr const char* kMusicFile = "\\game\\setrep\\Sound\\SETUP.WAV";
// An id none of the menus' items has: the cursor lands on the neighbour's last item going up or
// left and its first going down or right.
constexpr int kEndItem = 0;

// Indexed by setup pair, in the same order as the titles and item names below and the player's
// aSetup; reordering one means reordering them all.
constexpr int kSetupTexts[kSetupPairs] = {16, 17, 18, 19, 20};
constexpr int kRepairTexts[kRepairGroups] = {21, 22, 18, 23, 24};
constexpr int kTextViewStages = 25;
constexpr int kTextContinue = 5;
constexpr int kTextUndoAll = 26;
constexpr const char* kChoiceMenuTitles[kSetupPairs] = {"SETUP TYRES MENU", "SETUP SUSPENSION MENU",
                                                        "SETUP BRAKES MENU", "SETUP STEERING MENU",
                                                        "SETUP GEAR RATIO MENU"};
constexpr const char* kChoiceItemNames[kSetupPairs] = {"TYRES", "SUSPENSION", "BRAKES", "STEERING", "GEAR_RATIO"};

PALETTEENTRY gaSetupPalette[kPaletteEntries] = {};
// The menus receive the addresses of these two sets, so they live at file scope. EnterSetupRepair
// fills them before the first menus are built.
MenuSoundSet gMainSounds = {};
MenuSoundSet gSubSounds = {};

// The school state packs two numbers: bits 3 and 4 hold the level, the bits from 5 up the task. A
// state of 0x53 gives level 2 and task 2.
int SchoolLevel()
{
    return (gpGame_Data->uSchoolState >> 3) & 3;
}

int SchoolTask()
{
    return gpGame_Data->uSchoolState >> 5;
}

int StageCounter()
{
    return gpGame_Data->uStageCounter & STAGE_COUNTER_MASK;
}

int RallyStageCount()
{
    return gpGame_Data->StageSet.uStageCount & 0x0F;
}

bool TimeTrial()
{
    return CurrentGameKind() == GAME_MODE_TIME_TRIAL;
}

// The country's service bits, none for a country outside the table.
int ServiceMask()
{
    const int country = CurrentCountry();
    return country < kServiceCountries ? SERVICE_DUE_MASK[country] : 0;
}

// Replaces the choice bits alone. The choice on entry sits in other bits of the same byte and has
// to survive, since both undo paths read it back.
void SetChoice(SETUP_PAIR& entry, int choice)
{
    entry.uSetting = static_cast<BYTE>((entry.uSetting & ~kSetupChoiceMask) | (choice & kSetupChoiceMask));
}

void SetCondition(REPAIR_GROUP& group, int condition)
{
    group.uCondition = static_cast<BYTE>((group.uCondition & ~kConditionMask) | (condition & kConditionMask));
}

void ApplyDefaultSetup(const BYTE (&choices)[kSetupPairs])
{
    PLAYER_INFO& player = ServicedPlayer();
    for (int i = 0; i < kSetupPairs; ++i)
        SetChoice(player.aSetup[i], choices[i]);
}

// The school takes its setup from a table by task. Elsewhere the country's defaults are loaded at
// the first stage, except in a restarted time trial, which keeps the player's setup; a networked
// time trial gets them every time. In the remaining cases the setup from before carries on.
void ChooseDefaultSetup(bool first, bool timeTrial)
{
    if (gboInRallySchool) {
        // The first serviced task uses row 0. An earlier task gives a negative row, and like one
        // past the table it leaves the setup as it is.
        const int row = SchoolTask() - kFirstServicedTask;
        if (row >= 0 && row < static_cast<int>(std::size(DEFAULT_SETUP_SCHOOL)))
            ApplyDefaultSetup(DEFAULT_SETUP_SCHOOL[row]);
        return;
    }
    const bool fresh = (timeTrial && !gboRestartRequested && first) || (!timeTrial && first) ||
                       (timeTrial && gboNetworkGame);
    const int country = CurrentCountry();
    if (fresh && country < kServiceCountries)
        ApplyDefaultSetup(DEFAULT_SETUP_BY_COUNTRY[country]);
}

// Records what undo goes back to, so it must run after the default setup and the repair reset and
// before the player can change anything. The setup snapshot shares a byte with the current choice;
// the repair snapshot has a field of its own.
void TakeEntrySnapshots()
{
    PLAYER_INFO& player = ServicedPlayer();
    for (SETUP_PAIR& entry : player.aSetup)
        entry.uSetting = static_cast<BYTE>((entry.uSetting & ~kSetupEntryChoiceMask) |
                                           (SetupChoice(entry) << kSetupEntryChoiceShift));
    for (REPAIR_GROUP& group : player.aRepair)
        group.uScreenCondition =
            static_cast<BYTE>((group.uScreenCondition & ~kConditionMask) | RepairCondition(group));
}

// The menu code passes whether the cursor really moved, so a key press that changes nothing stays
// silent. The next two callbacks work the same way.
void CursorMovedSound(QV_MENU*, QV_MENU_ITEM*, BYTE happened)
{
    if (happened)
        PlaySetupSound(SOUND_UPDOWN);
}

void ValueSteppedSound(QV_MENU*, QV_MENU_ITEM*, BYTE happened)
{
    if (happened)
        PlaySetupSound(SOUND_TOGGLE);
}

void SubmenuSound(QV_MENU*, QV_MENU_ITEM*, BYTE happened)
{
    if (happened)
        PlaySetupSound(SOUND_FORWARD);
}

void BackSound(QV_MENU*, QV_MENU_ITEM*, BYTE)
{
    PlaySetupSound(SOUND_BACK);
}

// Each item opens the choice menu with the same index, which BuildChoiceMenus fills in afterwards.
void BuildSetupMenu()
{
    QvInitMenu(&SetupMenu, "SETUP MENU", QV_MENU_NO_TEXT_ID, nullptr, nullptr, &gMainSounds);
    QvSetMenuWrap(&SetupMenu, 1);
    QvSetMenuCallbacks(&SetupMenu, nullptr, nullptr, SetupMenu_Draw, nullptr, nullptr);
    for (int i = 0; i < kSetupPairs; ++i) {
        QvAddMenuSubmenuItem(&SetupMenu, nullptr, kSetupTexts[i], &SetupChoiceMenus[i]);
        // The call names no item, so it has to follow directly on the add it belongs to. Draw and
        // select callbacks get the pair's index back by subtracting the first id.
        QvSetMenuItemId(&SetupMenu, SetupMenu_DrawItem, nullptr, kFirstSetupItemId + i);
    }
    QvLookUpMenuTexts(&SetupMenu);
}

void BuildChoiceMenus()
{
    const PLAYER_INFO& player = ServicedPlayer();
    for (int i = 0; i < kSetupPairs; ++i) {
        QV_MENU* menu = &SetupChoiceMenus[i];
        QvInitMenu(menu, kChoiceMenuTitles[i], QV_MENU_NO_TEXT_ID, nullptr, &SetupMenu, &gSubSounds);
        // Starts on the player's current choice. This is the menu's only item, which is why
        // undoing everything can write to aItems[0].
        QvAddMenuValueItem(menu, kChoiceItemNames[i], QV_MENU_NO_TEXT_ID, kSetupChoices[i],
                           SetupChoice(player.aSetup[i]), 0, nullptr);
        QvSetMenuItemId(menu, SetupChoiceMenu_DrawItem, SetupChoiceMenu_SelectItem, kFirstSetupItemId + i);
    }
}

void BuildRepairMenu()
{
    QvInitMenu(&RepairMenu, "REPAIR MENU", QV_MENU_NO_TEXT_ID, nullptr, nullptr, &gMainSounds);
    QvSetMenuWrap(&RepairMenu, 1);
    QvSetMenuCallbacks(&RepairMenu, nullptr, nullptr, RepairMenu_Draw, nullptr, nullptr);
    for (int g = 0; g < kRepairGroups; ++g) {
        // One value only, so there is nothing to step through: selecting the item switches the
        // repair on or off in RepairMenu_SelectItem.
        QvAddMenuValueItem(&RepairMenu, nullptr, kRepairTexts[g], 1, 0, 0, nullptr);
        QvSetMenuItemId(&RepairMenu, RepairMenu_DrawItem, RepairMenu_SelectItem, kFirstRepairItemId + g);
    }
    QvLookUpMenuTexts(&RepairMenu);
}

void BuildContinueMenus()
{
    QvInitMenu(&ContinueMenu, "CONTINUE MENU", QV_MENU_NO_TEXT_ID, nullptr, nullptr, &gMainSounds);
    QvSetMenuLayout(&ContinueMenu, 0);
    QvSetMenuCallbacks(&ContinueMenu, nullptr, nullptr, ContinueMenu_Draw, nullptr, nullptr);
    QvAddMenuSubmenuItem(&ContinueMenu, nullptr, kTextViewStages, &ViewStagesMenu);
    QvSetMenuItemId(&ContinueMenu, ContinueMenu_DrawItem, nullptr, kViewStagesItemId);
    QvAddMenuItem(&ContinueMenu, nullptr, kTextContinue);
    QvSetMenuItemId(&ContinueMenu, ContinueMenu_DrawItem, ContinueMenu_SelectDone, kContinueItemId);
    QvAddMenuItem(&ContinueMenu, nullptr, kTextUndoAll);
    QvSetMenuItemId(&ContinueMenu, ContinueMenu_DrawItem, ContinueMenu_SelectUndoAll, kUndoAllItemId);
    QvLookUpMenuTexts(&ContinueMenu);
    QvSetMenuCurrentItem(&ContinueMenu, 0);

    QvInitMenu(&ViewStagesMenu, "VIEW STAGES", QV_MENU_NO_TEXT_ID, nullptr, &ContinueMenu, &gSubSounds);
    QvSetMenuCallbacks(&ViewStagesMenu, ViewStagesMenu_Initialise, nullptr, nullptr, nullptr, nullptr);
    // A single value for now; ViewStagesMenu_Initialise sets the real number of stages.
    QvAddMenuValueItem(&ViewStagesMenu, "", QV_MENU_NO_TEXT_ID, 1, 0, 0, nullptr);
    QvSetMenuItemId(&ViewStagesMenu, ViewStagesMenu_DrawItem, ViewStagesMenu_SelectItem, 0);
}

// REPAIR is drawn always but is reached only when the car has something to repair.
void LinkMenus()
{
    // With repairs the three menus form a ring: setup, repair, continue and back to setup. Without
    // them both ways out of setup lead to continue, and no menu names REPAIR as a neighbour. The
    // links are made once per service, when the menus are built.
    if (RepairsWanted()) {
        QvSetMenuNeighbours(&SetupMenu, &ContinueMenu, kContinueItemId, &RepairMenu, kEndItem, nullptr, 0, nullptr,
                            0);
        QvSetMenuNeighbours(&RepairMenu, &SetupMenu, kEndItem, &ContinueMenu, kContinueItemId, nullptr, 0, nullptr,
                            0);
        QvSetMenuNeighbours(&ContinueMenu, nullptr, 0, nullptr, 0, &RepairMenu, kEndItem, &SetupMenu, kEndItem);
    } else {
        QvSetMenuNeighbours(&SetupMenu, &ContinueMenu, kContinueItemId, &ContinueMenu, kContinueItemId, nullptr, 0,
                            nullptr, 0);
        QvSetMenuNeighbours(&ContinueMenu, nullptr, 0, nullptr, 0, &SetupMenu, kEndItem, &SetupMenu, kEndItem);
    }
}

void ChangeToMenu(QV_MENU* menu)
{
    gSetupRepair.pCurrentMenu = menu;
    QvActivateMenu(menu, gboMenuLeftByBack);
}

// Reads the controller of the player being serviced, not that of whoever pressed a key. Pad
// buttons are added only for a controller that exists and is not the keyboard; otherwise 0 is
// passed in their place.
DWORD ReadServiceKeys()
{
    const QV_CONTROLLER* controller = QvGetController(ServicedPlayer().Controls.uControllerNumber);
    const bool pad = controller != nullptr && controller->nType != CONTROLLER_KEYBOARD;
    return ReadMenuKeys(pad ? controller->uNewButtons : 0);
}

// A key still down from the screen before, or pressed while the menus faded in, is no press of
// theirs: the Return that led on from the results would otherwise open VIEW STAGES.
void StartTakingInput()
{
    gSetupRepair.nPhase = PHASE_MENUS;
    ReadServiceKeys();
}

void RunMenus()
{
    if (QV_MENU* next = QvProcessMenuInput(gSetupRepair.pCurrentMenu, static_cast<int>(ReadServiceKeys())))
        ChangeToMenu(next);
}

// The registry's data path with the screen's folder, or the default when the registry has none.
void SetScreenPath()
{
    const char* registry = QvReadRegistryString("CDPath");
    std::string path = registry != nullptr ? registry : "";
    if (path.empty()) {
        // The default already ends in the screen's folder, so nothing is appended to it.
        path = kDefaultPath;
    } else {
        // The folder brings its own leading separator, so a trailing one is dropped first: "D:\"
        // becomes "D:\game\setrep" and not "D:\\game\setrep".
        if (path.back() == '\\')
            path.pop_back();
        path += kScreenFolder;
    }
    QvSetCDPath(path.c_str());
    QvLog(QvFormatString("Using '%s' as a path\n", path.c_str()));
}

void SetUpScreenDisplay()
{
    QvInitialiseDisplay(gaSetupPalette, kDisplayOption, kPaletteFile, QVID_8BIT, QV_PATH_HARD_DRIVE);
    QvInitialiseFonts(kFontSlots);
    LoadCdPromptResources();
    if (d2d != nullptr) {
        QvClearSurface(&d2d->BackSurface);
        QvClearSurface(&d2d->PrimarySurface);
        // The shares are 16.16 fractions, multiplied in 64 bits and shifted back down, which
        // rounds towards zero. A 640 by 480 display gives a frame of 422 by 139.
        gSetupRepair.nFrameWidth = static_cast<int>((static_cast<std::int64_t>(d2d->Width) * kFrameWidthShare) >> 16);
        gSetupRepair.nFrameHeight =
            static_cast<int>((static_cast<std::int64_t>(d2d->Height) * kFrameHeightShare) >> 16);
    }
}

void StartMusic()
{
    const char* registry = QvReadRegistryString("WAVPath");
    std::string path = registry != nullptr ? registry : "";
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    path += kMusicFile;
    // The channel count before opening is the number of the next channel. It is taken after the
    // effects channel has been opened, so the two do not collide.
    gSetupRepair.nMusicChannel = QvGetNumQChannels();
    // Read before the stream is set up, because the stream's sample takes the next free number.
    const int sample = QvGetNumQSamples();
    QvSetUpQStream(path.c_str());
    QvOpenQChannel(gSetupRepair.nMusicChannel);
    // Silent before it starts to play; RaiseMusic then brings the volume up from the display
    // calls.
    SetMusicChannelVolume(gSetupRepair.nMusicChannel, 0);
    QvPlayQSample(sample, gSetupRepair.nMusicChannel, -1);
}

void RaiseMusic()
{
    if (gSetupRepair.nMusicVolume >= kMusicVolumeTop)
        return;
    gSetupRepair.nMusicVolume += kMusicVolumeStep;
    SetMusicChannelVolume(gSetupRepair.nMusicChannel, gSetupRepair.nMusicVolume);
}

}  // namespace

// All zero means neither entered nor closed, so the first update enters the screen.
SETUP_REPAIR gSetupRepair = {};
QV_MENU SetupMenu = {};
QV_MENU SetupChoiceMenus[kSetupPairs] = {};
QV_MENU RepairMenu = {};
QV_MENU ContinueMenu = {};
QV_MENU ViewStagesMenu = {};

// The mask keeps the index at 0 or 1. The counter runs one past the last player when the service
// ends, so after two players it stands at 2 and would otherwise index beyond them.
PLAYER_INFO& ServicedPlayer()
{
    return gpGame_Data->aPlayers[gSetupRepair.uServicedPlayer & 1];
}

int SetupChoice(const SETUP_PAIR& entry)
{
    return entry.uSetting & kSetupChoiceMask;
}

// The choice the pair had when this service began, as stored by TakeEntrySnapshots.
int SetupEntryChoice(const SETUP_PAIR& entry)
{
    return (entry.uSetting & kSetupEntryChoiceMask) >> kSetupEntryChoiceShift;
}

int SetupCost(const SETUP_PAIR& entry)
{
    return entry.uValue & kSetupCostMask;
}

int RepairCondition(const REPAIR_GROUP& group)
{
    return group.uCondition & kConditionMask;
}

// The condition the group had when this service began; a repair leaves it alone so that it can be
// undone.
int RepairEntryCondition(const REPAIR_GROUP& group)
{
    return group.uScreenCondition & kConditionMask;
}

int RepairMinutes(const REPAIR_GROUP& group)
{
    return group.uRepairMinutes & kRepairMinutesMask;
}

// Looks at the minutes and not at the condition. Making a repair does not clear its minutes, so
// the answer stays the same while the player switches repairs on and off.
bool RepairsWanted()
{
    for (const REPAIR_GROUP& group : ServicedPlayer().aRepair) {
        if (RepairMinutes(group) != 0)
            return true;
    }
    return false;
}

// A stage named on the command line is a developer's stage, driven at once without a service.
int IsServiceDue()
{
    // The school is decided first and by itself: a service comes only at its level 2, from the
    // first serviced task on.
    if (gboInRallySchool)
        return SchoolLevel() == kSchoolHardLevel && SchoolTask() >= kFirstServicedTask;
    if (gboFinaleDue || IsDemoGame() || CommandLineNamesStage())
        return 0;
    // A time trial and the lowest skill have a service before each stage, whatever the country's
    // bits say.
    if (TimeTrial() || CurrentSkill() == 0)
        return 1;
    const int stage = CurrentStageIndex();
    // Bit n of the mask stands for stage n, counted from 0: a mask of 0x14 makes stages 2 and 4
    // due. From stage 8 on there is none.
    return stage < 8 && ((ServiceMask() >> stage) & 1) != 0;
}

// Returns 1 once, in the call that finds the screen closed, and 0 otherwise. Keys are not acted on
// during either fade.
int SetupRepairUpdate()
{
    EnterSetupRepair();
    gSetupRepair.nFadeLevel = StepFade();
    switch (gSetupRepair.nPhase) {
    case PHASE_FADING_IN:
        if (IsFadeFinished())
            StartTakingInput();
        break;
    case PHASE_MENUS:
        RunMenus();
        break;
    default:
        // The fade out has ended: the next player's service starts with a fade in of its own, or
        // the screen closes when the count is reached.
        if (IsFadeFinished()) {
            ++gSetupRepair.uServicedPlayer;
            if (gSetupRepair.uServicedPlayer < gSetupRepair.uPlayersToService)
                StartPlayerService();
            else
                CloseSetupRepair();
        }
        break;
    }
    if (!gSetupRepair.boClosedForUpdate)
        return 0;
    gSetupRepair.boClosedForUpdate = FALSE;
    return 1;
}

// Returns 1 once after the close, separately from the update's own answer, so the order in which
// the two are called does not matter.
int SetupRepairDisplay()
{
    if (gSetupRepair.boClosedForDisplay) {
        gSetupRepair.boClosedForDisplay = FALSE;
        // Needed for the next visit: with the level still at its top RaiseMusic would return at
        // once, and the channel that StartMusic had set to 0 would stay silent.
        gSetupRepair.nMusicVolume = 0;
        return 1;
    }
    if (!gSetupRepair.boEntered || d2d == nullptr)
        return 0;
    RaiseMusic();
    DrawSetupRepairFrame();
    QvDrawMenu(gSetupRepair.pCurrentMenu);
    return 0;
}

void EnterSetupRepair()
{
    // The update calls this every time, so it must do nothing while the screen is open, or while
    // the update or the display has still to take note of the last close.
    if (gSetupRepair.boEntered || gSetupRepair.boClosedForUpdate || gSetupRepair.boClosedForDisplay)
        return;
    OutputDebugString("\nENTERING SETUP REPAIR\n");
    QvLog("\nENTERING SETUP REPAIR\n");
    // No stage runs behind the service screen for a lost activation to pause.
    gboStageInitialised = 0;
    gboDeactivatePause = 0;
    SetScreenPath();
    LoadLanguageText();
    SetUpScreenDisplay();
    QvInitQSound();
    QvOpenQChannel(kEffectsChannel);
    SetEffectsChannelVolume(kEffectsChannel, kFullVolume);
    // Read before the sounds are loaded: they take the numbers from here on, and PlaySetupSound
    // adds its offset to this one.
    gSetupRepair.nFirstSample = QvGetNumQSamples();
    LoadSetupRepairSounds();
    gMainSounds = {CursorMovedSound, ValueSteppedSound, SubmenuSound, nullptr};
    gSubSounds = {CursorMovedSound, ValueSteppedSound, SubmenuSound, BackSound};
    gSetupRepair.boEntered = TRUE;
    LoadSetupRepairImages();
    gSetupRepair.uServicedPlayer = 0;
    gSetupRepair.uPlayersToService =
        (IsTwoPlayerGame() || IsTwoPlayerAlternate()) && !gboInRallySchool ? 2 : 1;
    StartPlayerService();
    StartMusic();
}

// Begins one player's service. The order counts: defaults and the repair reset settle the car, the
// snapshot then records it, and the menus are built last from the result.
void StartPlayerService()
{
    const bool first = StageCounter() == 0 || CurrentStageIndex() == 0;
    const bool timeTrial = TimeTrial();
    FadeIn(kFadeSteps);
    gSetupRepair.nPhase = PHASE_FADING_IN;
    ChooseDefaultSetup(first, timeTrial);
    // Here the car starts whole. Clearing the minutes as well makes RepairsWanted false, which
    // keeps the cursor out of REPAIR.
    if (gboInRallySchool || timeTrial || first) {
        for (REPAIR_GROUP& group : ServicedPlayer().aRepair) {
            SetCondition(group, kFullCondition);
            group.uRepairMinutes = static_cast<BYTE>(group.uRepairMinutes & ~kRepairMinutesMask);
        }
    }
    // Each player gets the full budget; minutes the first leaves unspent do not pass to the
    // second.
    gSetupRepair.nServiceTime = kServiceBudget;
    gSetupRepair.nServiceBudget = kServiceBudget;
    gSetupRepair.nShownMinutes = kServiceBudget;
    TakeEntrySnapshots();
    BuildSetupRepairMenus();
}

// Built anew for every player, because the values shown and the links depend on that player's car.
// The cursor starts in the continue menu, on its first item, VIEW STAGES.
void BuildSetupRepairMenus()
{
    BuildSetupMenu();
    BuildChoiceMenus();
    BuildRepairMenu();
    BuildContinueMenus();
    LinkMenus();
    ChangeToMenu(&ContinueMenu);
}

void CloseSetupRepair()
{
    QvLog("\n****************************");
    QvLog("*** CLOSING SETUP/REPAIR ***");
    QvLog("****************************\n");
    if (d2d != nullptr) {
        QvClearSurface(&d2d->BackSurface);
        QvClearSurface(&d2d->PrimarySurface);
    }
    QvResetAll();
    // No menu is drawn through this null pointer: the display returns early, first on its closed
    // flag and then because the screen is no longer entered.
    gSetupRepair.pCurrentMenu = nullptr;
    gSetupRepair.boClosedForUpdate = TRUE;
    gSetupRepair.boClosedForDisplay = TRUE;
    gSetupRepair.boEntered = FALSE;
}

// The sound is an offset from the first sample loaded for this screen. All of them share one
// channel, so a new sound cuts off the one before.
void PlaySetupSound(int sound)
{
    QvStopQChannel(kEffectsChannel);
    QvPlayQSample(gSetupRepair.nFirstSample + sound, kEffectsChannel, 0);
    SetEffectsChannelVolume(kEffectsChannel, kFullVolume);
}

// One item costs its minutes once in a service, however often its choice changes; going back to
// the choice on entry gives them back.
void SetupChoiceMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item)
{
    const int index = item->nId - kFirstSetupItemId;
    if (index < 0 || index >= kSetupPairs)
        return;
    SETUP_PAIR& entry = ServicedPlayer().aSetup[index];
    const int browsed = item->nValue;
    const int current = SetupChoice(entry);
    const int onEntry = SetupEntryChoice(entry);
    const int cost = SetupCost(entry);
    int& time = gSetupRepair.nServiceTime;
    // With 60 minutes left and a cost of 10, leaving the entry choice brings the time to 50, a
    // further change keeps it at 50, and returning to the entry choice makes it 60 again.
    if (browsed == current) {
        PlaySetupSound(SOUND_FORWARD);
    } else if (browsed == onEntry) {
        // The current choice differs from the one on entry here, so the cost has been paid and is
        // due back.
        time += cost;
        SetChoice(entry, browsed);
        PlaySetupSound(SOUND_UNDO);
    } else if (current == onEntry && time < cost) {
        // Too few minutes to leave the entry choice: the setup stays as it was. A pair already
        // paid for never gets here, so it can still change with no time left.
        PlaySetupSound(SOUND_FORWARD);
    } else {
        if (current == onEntry)
            time -= cost;
        SetChoice(entry, browsed);
        PlaySetupSound(SOUND_DO);
    }
    // Every outcome leads back to the setup menu, the refused one included.
    QvSetNextMenu(&SetupMenu);
}

// Switches a repair on and off. With 60 minutes left, a repair of 15 brings the time to 45 and
// selecting it again restores the old condition and the 60. A group that was whole on entry has
// nothing to undo, and one that costs more than the time left does not change; neither makes a
// sound.
void RepairMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item)
{
    const int index = item->nId - kFirstRepairItemId;
    if (index < 0 || index >= kRepairGroups)
        return;
    REPAIR_GROUP& group = ServicedPlayer().aRepair[index];
    int& time = gSetupRepair.nServiceTime;
    if (RepairCondition(group) == kFullCondition) {
        if (RepairEntryCondition(group) != kFullCondition) {
            SetCondition(group, RepairEntryCondition(group));
            time += RepairMinutes(group);
            PlaySetupSound(SOUND_UNDO);
        }
    } else if (time >= RepairMinutes(group)) {
        SetCondition(group, kFullCondition);
        time -= RepairMinutes(group);
        PlaySetupSound(SOUND_DO);
    }
}

void ContinueMenu_SelectUndoAll(QV_MENU* menu, QV_MENU_ITEM* item)
{
    // The whole budget comes back at once instead of item by item, which holds only because every
    // setup choice and every repair below returns to its entry state.
    gSetupRepair.nServiceTime = gSetupRepair.nServiceBudget;
    PLAYER_INFO& player = ServicedPlayer();
    for (int i = 0; i < kSetupPairs; ++i) {
        SetChoice(player.aSetup[i], SetupEntryChoice(player.aSetup[i]));
        // The menu keeps a value of its own; without this the choice menu would open on the
        // discarded choice.
        SetupChoiceMenus[i].aItems[0].nValue = SetupChoice(player.aSetup[i]);
    }
    for (REPAIR_GROUP& group : player.aRepair)
        SetCondition(group, RepairEntryCondition(group));
    PlaySetupSound(SOUND_UNDO);
}

// Nothing has to be saved, since each selection has already changed the player's data. Changing
// the phase stops the menu input, and the update moves on when the fade is finished.
void ContinueMenu_SelectDone(QV_MENU* menu, QV_MENU_ITEM* item)
{
    gSetupRepair.nPhase = PHASE_FADING_OUT;
    FadeOut(kFadeSteps);
    PlaySetupSound(SOUND_FORWARD);
}

// The stages to look at: those up to the next service, one at the lowest skill, in a time trial
// and in the rally school.
void ViewStagesMenu_Initialise(QV_MENU* menu, BYTE arrivedByBack)
{
    int count = 1;
    if (!gboInRallySchool && !TimeTrial() && CurrentSkill() != 0) {
        const int stage = CurrentStageIndex();
        // The search starts after the current stage, whose own bit stands for the service now
        // running. At stage 2 with the next bit set at 5, the count is 3: stages 2, 3 and 4.
        int next = stage + 1;
        while (next < 8 && !((ServiceMask() >> next) & 1))
            ++next;
        // When no further service follows, the view runs to the end of the rally: at stage 4 of 6
        // it covers two stages.
        count = (next < 8 ? next : RallyStageCount()) - stage;
        if (count < 1)
            count = 1;
    }
    menu->aItems[0].nValue = 0;
    menu->aItems[0].nValueCount = count;
    // Clears what the stage preview and the typed text kept from an earlier visit, so both begin
    // again with the first stage.
    ResetStagePreview();
    ResetStageInfoTyped();
}

// There is nothing to choose in the view, so selecting only leads back to the continue menu.
void ViewStagesMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item)
{
    QvSetNextMenu(&ContinueMenu);
    PlaySetupSound(SOUND_FORWARD);
}
