#include "frontend/frontend.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/3d/actor.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/input.h"
#include "engine/sys/keyrepeat.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/pal.h"
#include "engine/sys/play.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/rand.h"
#include "engine/sys/timer.h"
#include "engine/sys/wipe.h"
#include "frontend/carselect.h"
#include "frontend/controlsmenus.h"
#include "frontend/mainmenu.h"
#include "frontend/menupictures.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/netmenus.h"
#include "frontend/palettebank.h"
#include "frontend/savedgame.h"
#include "frontend/screenwipe.h"
#include "frontend/stagemessage.h"
#include "frontend/stageselect.h"
#include "frontend/startup.h"
#include "game/car/gamebits.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/stagefolders.h"
#include "game/flow/stagestart.h"
#include "host/win32/keyboard.h"
#include "host/win32/window.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr const char* kSource = "frontend";

constexpr int kLanguages = 5;
constexpr int kFrontendTextStrings = 254;
// The fifth slot takes the English file again.
constexpr std::array<const char*, kLanguages> kLanguageFiles = {
    "language\\english.txt", "language\\french.txt", "language\\german.txt", "language\\spanish.txt",
    "language\\english.txt",
};
constexpr int kUnofferedLanguage = 4;
constexpr UINT kTimerPeriodMs = 33;
constexpr int kTimeTrialCountries = 8;
constexpr UINT kTicksPerSecond = 43;
constexpr int kInvalidStateLine = 2682;

struct MenuKeyFlag {
    int key;
    int flag;
};
constexpr MenuKeyFlag kMenuKeyFlags[] = {
    {VK_ESCAPE, QV_MENU_BACK}, {VK_UP, QV_MENU_UP},       {VK_DOWN, QV_MENU_DOWN},
    {VK_LEFT, QV_MENU_LEFT},   {VK_RIGHT, QV_MENU_RIGHT}, {VK_RETURN, QV_MENU_SELECT},
};

// The demo's player car set-up: tyres, suspension, brakes, steering, gear ratios, and the level
// of the five repair groups.
constexpr BYTE kDemoSetup[kSetupPairs] = {0, 1, 1, 1, 2};
constexpr BYTE kDemoCondition = 100;

char* gapLanguageBlocks[kLanguages] = {};
// A settings file was read at the first start: its championship or rally is the game played.
bool gboSettingsLoaded = false;
// The game record holds the player's settings (from the file or the defaults), fit to be written.
bool gboSettingsInPlay = false;
DWORD gauLanguageSizes[kLanguages] = {};
PALETTEENTRY gaWorkingPalette[kPaletteEntries] = {};
// Read by the tick alone: the menu key of this tick and its shift state.
int gnMenuKey = 0;
int gnMenuKeyShift = 0;
// The stage named on the command line is started once, at the first stay's first input tick.
bool gboCommandLineStageTaken = false;
// A game has been entered and the front end has not yet taken its data back.
bool gboGameDataOut = false;

// FALSE when the English file did not load: then nothing is installed.
bool LoadFrontendLanguages()
{
    for (int i = 0; i < kLanguages; ++i) {
        gapLanguageBlocks[i] = static_cast<char*>(QvMallocLoadFile(kLanguageFiles[i], QV_PATH_CD));
        gauLanguageSizes[i] = gapLanguageBlocks[i] != nullptr ? QvGetLastFileSize() : 0;
    }
    if (gapLanguageBlocks[0] == nullptr)
        return false;
    QvInitialiseLanguageText(kLanguages, kFrontendTextStrings, gapLanguageBlocks, gauLanguageSizes);
    return true;
}

int GameInfoLanguage()
{
    return pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
}

bool IsEightBitDisplay()
{
    return d2d != nullptr && d2d->Depth == 8;
}

void TakeSettings()
{
    InitialiseGameInfo(pGameInfo);
    gboSettingsLoaded = LoadConfigFile() != 0;
    gboSettingsInPlay = true;
    pGameInfo->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    if (GameInfoLanguage() == kUnofferedLanguage)
        pGameInfo->Options.uLanguageSkill &= static_cast<BYTE>(~OPTIONS_LANGUAGE_MASK);
    QvSetWipesInstant((pGameInfo->Options.Graphics.uDisplayBits & GRAPHICS_MENU_SLIDES) == 0);
}

// The game's players come back to the menus, but neither the demo nor a lesson drove the
// player's own car: the demo set a car and set-up of its own in their records, a lesson the
// gearbox and set-up. The menus' choices stand for those.
void KeepPlayersOwnCars()
{
    if (pGameInfo->uFlags & GAME_FLAG_DEMO) {
        std::memcpy(gpGame_Data->aPlayers, pGameInfo->aPlayers, sizeof gpGame_Data->aPlayers);
        return;
    }
    if (!(pGameInfo->uArrangement & ARRANGEMENT_RALLY_SCHOOL))
        return;
    const PLAYER_INFO& own = pGameInfo->aPlayers[0];
    PLAYER_INFO& driven = gpGame_Data->aPlayers[0];
    driven.uCarType = static_cast<BYTE>((driven.uCarType & ~PLAYER_GEARBOX_BIT) | (own.uCarType & PLAYER_GEARBOX_BIT));
    std::copy(std::begin(own.aSetup), std::end(own.aSetup), driven.aSetup);
}

void TakeGameDataBack()
{
    KeepPlayersOwnCars();
    CopyGameDataToFrontendData(gpGame_Data, pGameInfo);
    GiveBackOwnSkill();
}

// FALSE while the initialisation is not finished.
bool ReinitialiseFrontend()
{
    const int first = !gboReturnedFromGame;
    SetNumLock(1);
    if (!InitialiseFrontend(first))
        return false;
    ShowStartupPicture(first);
    // A run without its English texts ends, as it does without any other front-end file; going
    // on would set the display and the 3D scene up again every frame.
    if (!LoadFrontendLanguages()) {
        ReportMissingFrontendFile(kLanguageFiles[0], QV_PATH_CD);
        return false;
    }
    if (first) {
        TakeSettings();
        ForgetLentSkill();
        ReadCommandLineSavedGame();
    } else {
        TakeGameDataBack();
        ResetNetworkPlayers(1);
    }
    gboGameDataOut = false;
    QvSetLanguage(GameInfoLanguage());
    gnFrontendFrameState = 0;
    gpFrontendObjects = QvCreateActor(gpFrontendRoot);
    gboFrontendReinit = 0;
    return true;
}

bool LoadFrontendGraphics()
{
    LoadFrontendPalettes();
    QvSetDrawAllObjects(0);
    ResetCarModelsLoaded();
    ResetStageThumbnails();
    ResetMainMenuObjects();
    if (!LoadMainMenuGraphics())
        return false;
    LoadCarModels();
    LoadMainMenuObjects();
    return true;
}

void SetUpFrontend()
{
    gboNetworkGame = 0;
    QvSetActivateDispatch(0);
    ResetNetworkPlayers(1);
    if (gnNetLinkState != 0 && CloseLink())
        gnNetLinkState = 0;
    ScreenWipe_Reset();
    if (!LoadFrontendGraphics()) {
        QvSetActivateDispatch(1);
        return;
    }
    QvLoadPalette("ini\\basepal.pal", gaWorkingPalette, QV_PATH_HARD_DRIVE);
    for (PALETTEENTRY& entry : gaWorkingPalette)
        entry.peRed = entry.peGreen = entry.peBlue = 0;
    QvResetWipes();
    BuildMenuTree();
    QvInitQSound();
    LoadMenuSounds();
    if (IsEightBitDisplay())
        QvSetPalette(gaWorkingPalette);
    gnFrontendFrameState = TICK_SLIDE;
    gnFrontendTickState = TICK_SLIDE;
    QvSetActivateDispatch(1);
    gpCurrentMenu = &MainMenu;
    StageMessage_Begin();
    QvStartTimerprocedure(kTimerPeriodMs, FrontendTimerTick, kTicksPerSecond);
    guIdleStartTime = QvGetMilliseconds();
}

void RunFrontendFrameState()
{
    if (gnFrontendFrameState == 0) {
        SetUpFrontend();
        return;
    }
    if (gnTicksSinceDraw.exchange(1) != 0)
        return;
    // The tick moves the menus and the slides the picture is drawn from: one that falls due
    // meanwhile waits for the end of the drawing.
    QvEnterCriticalSection();
    FrontendDraw();
    QvExitCriticalSection();
    if (IsEightBitDisplay())
        ApplyPendingPalette();
    QvPresentFrame();
}

// The frame after the game has cleared its flag: the front end starts again at the next frame.
void NoteGameReturned()
{
    gboFrontendReinit = 1;
    gboReturnedFromGame = TRUE;
    gboFirstGameFrame = TRUE;
}

void StartIdleDemo()
{
    const BYTE entry = DemoStageTable[DemoStageIndex(QvRand())];
    pGameInfo->uFlags |= GAME_FLAG_DEMO;
    GAME_DATA& data = *gpGame_Data;
    data.uMode = static_cast<BYTE>((data.uMode & ~(MODE_SECRET_STAGE_EVENT | MODE_SUPER_SPECIAL_EVENT |
                                                   MODE_ARRANGEMENT_MASK | MODE_GAME_MASK)) |
                                   GAME_MODE_TIME_TRIAL);
    data.uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);
    data.uRallyStage = static_cast<BYTE>((entry & 0x0F) | (((entry >> 4) - 1) << 4));
    PLAYER_INFO& player = data.aPlayers[0];
    player.uCarType &= static_cast<BYTE>(~PLAYER_CAR_TYPE_MASK);
    for (int i = 0; i < kSetupPairs; ++i)
        player.aSetup[i].uSetting = static_cast<BYTE>((player.aSetup[i].uSetting & ~kSetupChoiceMask) | kDemoSetup[i]);
    for (REPAIR_GROUP& group : player.aRepair)
        group.uCondition = static_cast<BYTE>((group.uCondition & ~kConditionMask) | kDemoCondition);
    QvChangeToMenu(&StartGameMenu);
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
}

// A stage word on the command line starts a one-player time trial of that stage at once.
// A stage named on the command line is played in the championship or rally that a settings file
// found at the start holds, as the game's own stage of its name; otherwise, and for a file of
// another name, in the conditions of the stage the settings chose last (the first country's first
// stage when they name none), a time trial when the settings hold no championship or rally.
void StartCommandLineStage()
{
    GAME_INFO& info = *pGameInfo;
    const int kind = info.uMode & MODE_GAME_MASK;
    const bool kept = gboSettingsLoaded && (kind == GAME_MODE_CHAMPIONSHIP || kind == GAME_MODE_SINGLE_RALLY);
    info.uMode = static_cast<BYTE>((info.uMode & ~MODE_GAME_MASK) | (kept ? kind : GAME_MODE_TIME_TRIAL));
    info.uArrangement &= static_cast<BYTE>(~(ARRANGEMENT_PLAYERS_MASK | ARRANGEMENT_SECRET_STAGE_EVENT |
                                             ARRANGEMENT_SUPER_SPECIAL_EVENT | ARRANGEMENT_RALLY_SCHOOL));
    int rally = RallyOf(info.uRallyStage);
    int stage = StageOf(info.uRallyStage);
    if (!(kept && CommandLineStageOf(&rally, &stage)) &&
        (!gboSettingsLoaded || rally >= kTimeTrialCountries || stage >= (info.aStageSets[rally].uStageCount & 0x0F)))
        rally = stage = 0;
    info.uRallyStage = static_cast<BYTE>(rally | stage << 4);
    info.aStageSets[rally].uStageMask = static_cast<BYTE>(1 << stage);
    QvChangeToMenu(&StartGameMenu);
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
}

bool IsNameEntryMenu(const QV_MENU* menu)
{
    return menu == &ChampionshipNameEntryMenu || menu == &RallyNameEntryMenu || menu == &TimeTrialNameEntryMenu;
}

// Player 1's pad drives the menus as the keyboard does: its directions and its first two
// buttons are the menu flags.
int MenuFlags(const QV_MENU* menu)
{
    if (IsNameEntryMenu(menu))
        return 0;
    const QV_CONTROLLER* controller = QvGetController(pGameInfo->aPlayers[0].Controls.uControllerNumber);
    if (controller == nullptr || controller->nType == CONTROLLER_KEYBOARD)
        return AddMenuKeyFlags(0);
    return AddMenuKeyFlags(static_cast<int>(controller->uNewButtons));
}

void TickInput()
{
    gnFrontendFrameState = TICK_INPUT;
    ValidatePlayerControllers();
    QvReadAllControllers();
    gnMenuKey = ReadMenuKey(&gnMenuKeyShift);
    QV_MENU* current = gpCurrentMenu;
    const int flags = MenuFlags(current);
    const DWORD now = QvGetMilliseconds();
    if (current != &MainMenu || flags != 0)
        guIdleStartTime = now;
    if (StageMessage_IsUp()) {
        StageMessage_Tick(flags);
        guIdleStartTime = now;
        return;
    }
    if (!gboCommandLineStageTaken) {
        gboCommandLineStageTaken = true;
        if (!gboReturnedFromGame && CommandLineNamesStage())
            StartCommandLineStage();
        else if (!gboReturnedFromGame)
            StartCommandLineSavedGame();
    }
    if (current == &MainMenu && now - guIdleStartTime >= IDLE_DEMO_DELAY)
        StartIdleDemo();
    if (QV_MENU* next = QvProcessMenuInput(current, flags)) {
        gpFrontendNextMenu = next;
        gnFrontendTickState = TICK_START_SLIDE;
    }
}

void TickStartSlide()
{
    gnFrontendFrameState = TICK_START_SLIDE;
    QV_MENU* current = gpCurrentMenu;
    QvProcessMenuInput(current, 0);
    ScreenWipe_Start(current, gpFrontendNextMenu);
    gnFrontendTickState = TICK_SLIDE;
}

// The game's flag goes up before the front end's goes down, so that the frame never sees
// neither set.
void TickSlide()
{
    const SlideState state = ScreenWipe_Step();
    gnFrontendFrameState = TICK_SLIDE;
    QvProcessMenuInput(gpCurrentMenu, 0);
    switch (state) {
    case SLIDE_PAST_MIDDLE_TO_GAME:
        gboGoIntoGame = TRUE;
        gboInFrontend = FALSE;
        break;
    case SLIDE_PAST_MIDDLE_TO_SCHOOL:
        QvLog("MENUMOVE_GO_TO_RALLY_SCHOOL: gpQv_Shared_Data, gpGame_Data");
        CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
        gboInRallySchool = TRUE;
        gboInFrontend = FALSE;
        break;
    case SLIDE_ENDED: {
        QV_MENU* next = gpFrontendNextMenu;
        QvActivateMenu(next, gboMenuLeftByBack);
        gpCurrentMenu = next;
        QvProcessMenuInput(next, 0);
        gnFrontendTickState = TICK_SLIDE_END;
        break;
    }
    default:
        break;
    }
}

void TickSlideEnd()
{
    const SlideState state = ScreenWipe_Step();
    gnFrontendFrameState = TICK_SLIDE_END;
    QvProcessMenuInput(gpCurrentMenu, 0);
    if (state == SLIDE_ENDED)
        gnFrontendTickState = TICK_INPUT;
}

}  // namespace

const BYTE DemoStageTable[DEMO_STAGES] = {0x20, 0x53, 0x24, 0x36, 0x48};


BYTE gboFrontendReinit = 1;
BOOL gboReturnedFromGame = FALSE;
BOOL gboFirstGameFrame = TRUE;
std::atomic<int> gnFrontendTickState{0};
std::atomic<int> gnFrontendFrameState{0};
std::atomic<int> gnTicksSinceDraw{0};
std::atomic<QV_MENU*> gpCurrentMenu{nullptr};
std::atomic<QV_MENU*> gpFrontendNextMenu{nullptr};
QV_ACTOR* gpFrontendObjects = nullptr;
std::atomic<DWORD> guIdleStartTime{0};

int FrontendFrame()
{
    if (!gboReturnedFromGame)
        SaveNumLockState();
    if (gboInFrontend) {
        if (gboFrontendReinit && !ReinitialiseFrontend())
            return 0;
        RunFrontendFrameState();
        return 0;
    }
    if (gboGoIntoGame) {
        if (gboFirstGameFrame) {
            LeaveFrontend();
            QvLog("\n\n***************************");
            QvLog("*** GOING INTO THE GAME ***");
            QvLog("***************************\n\n");
        }
        GameHandler_Frame();
        if (!gboGoIntoGame)
            NoteGameReturned();
        return 0;
    }
    // A lesson whose reference run was refused is driven as an ordinary stage, still within the school.
    if (gboInRallySchool || gboSchoolLessonRefused) {
        if (gboFirstGameFrame) {
            QvLog("_IN_RALLY_SCHOOL: gpQv_Shared_Data, gpGame_Data");
            CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
            LeaveFrontend();
            QvLog("\n\n********************************************");
            QvLog("*** GOING INTO THE RALLY SCHOOL FRONTEND ***");
            QvLog("********************************************\n\n");
        }
        GameHandler_Frame();
        if (!gboInRallySchool && !gboSchoolLessonRefused)
            NoteGameReturned();
        return 0;
    }
    QvTryBoolFailed(QvFormatString("ERROR : The game state %d is not valid", gnFrontendFrameState.load()),
                    kInvalidStateLine, kSource);
    return 0;
}

// Once a slide has handed over, the ticks that come before the screen reset stops the timer do
// nothing: the frame driver is leaving the front end and copying its data meanwhile.
void FrontendTimerTick()
{
    gnMenuKey = 0;
    if (!QvRunsNow()) {
        guIdleStartTime = QvGetMilliseconds();
        return;
    }
    gnTicksSinceDraw = 0;
    if (!gboInFrontend)
        return;
    switch (gnFrontendTickState) {
    case TICK_INPUT:
        TickInput();
        break;
    case TICK_START_SLIDE:
        TickStartSlide();
        break;
    case TICK_SLIDE:
        TickSlide();
        break;
    case TICK_SLIDE_END:
        TickSlideEnd();
        break;
    default:
        break;
    }
}

void LeaveFrontend()
{
    StopFrontendMusic();
    if (!(pGameInfo->uFlags & GAME_FLAG_DEMO))
        SaveConfigFile();
    if (d2d != nullptr) {
        QvClearSurface(&d2d->BackSurface);
        QvClearSurface(&d2d->PrimarySurface);
    }
    QvDumpDestructors();
    QvResetAll();
    gboFirstGameFrame = FALSE;
    gboGameDataOut = true;
}

// A run ended inside a game keeps what the game earned and changed (progress, bonuses, the pause
// menu's levels), as leaving the game for the menus does. The demo's data are not the player's.
void SaveSettingsAtQuit()
{
    if (!gboSettingsInPlay || (pGameInfo->uFlags & GAME_FLAG_DEMO))
        return;
    if (gboGameDataOut)
        TakeGameDataBack();
    ForgetUnconfirmedControls();
    SaveConfigFile();
}

void FrontendDraw()
{
    ScreenWipe_Apply();
    if (StageMessage_IsUp()) {
        StageMessage_Draw();
        return;
    }
    if (QvIsMenuInputEnabled())
        QvDrawMenu(gpCurrentMenu);
    QvClearZBuffer();
    const QV_VIEWPORT_RECT viewport = {FrontendViewport.x, FrontendViewport.y, FrontendViewport.width,
                                       FrontendViewport.height};
    QvRender3DObjects(gpFrontendRoot, gpFrontendCamera, &viewport, 0);
    for (QV_ACTOR* car : gapCarModels) {
        if (car != nullptr)
            car->uDrawMask = 0;
    }
    for (int i = 0; i < MAIN_MENU_OBJECTS; ++i) {
        if (QV_ACTOR* object = GetMainMenuObject(i))
            object->uDrawMask = 0;
    }
}

int AddMenuKeyFlags(int flags)
{
    for (const MenuKeyFlag& entry : kMenuKeyFlags) {
        if (gnMenuKey == entry.key)
            return flags | entry.flag;
    }
    return flags;
}

BOOL IsFrontendTransitionActive()
{
    return gnFrontendTickState != TICK_INPUT;
}

// A controller number without a record, or a joystick without a port, gives the player back
// their own keyboard with its default keys. The block becomes the keyboard's too: a pad's type
// left in it would make the keyboard's record a pad at the next start, read each tick as a pad
// without a port, and the keyboard would drive nothing.
void ValidatePlayerControllers()
{
    for (int player = 0; player < 2; ++player) {
        PLAYER_CONTROLS& controls = pGameInfo->aPlayers[player].Controls;
        const QV_CONTROLLER* controller = QvGetController(controls.uControllerNumber);
        if (controller != nullptr &&
            (controller->nType == CONTROLLER_KEYBOARD || controller->nType == CONTROLLER_NONE ||
             (controller->nPort >= 0 && controller->nPort <= 3)))
            continue;
        SetDefaultPlayerControls(player);
    }
}

void SetFrontendLanguage(int language)
{
    BYTE& options = pGameInfo->Options.uLanguageSkill;
    options = static_cast<BYTE>((options & ~OPTIONS_LANGUAGE_MASK) | (language & OPTIONS_LANGUAGE_MASK));
    QvSetLanguage(language);
    LookUpFrontendMenuTexts();
}

int GetFrontendMenuKey()
{
    return gnMenuKey;
}

int GetFrontendMenuKeyShift()
{
    return gnMenuKeyShift;
}

void ClearFrontendMenuKey()
{
    gnMenuKey = 0;
}

int DemoStageIndex(int random)
{
    const int fraction = static_cast<int>(static_cast<std::int64_t>(random) * 65536 / QV_RAND_MAX);
    return (fraction * 4) >> 16;
}
