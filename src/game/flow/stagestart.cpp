#include "game/flow/stagestart.h"

#include "common/gamedata.h"
#include "common/engine_services.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/line.h"
#include "engine/3d/pblt.h"
#include "engine/3d/rendr.h"
#include "engine/3d/shad.h"
#include "engine/3d/tblk.h"
#include "engine/sys/cmd_line.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/image.h"
#include "engine/sys/pal.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/timebar.h"
#include "engine/sys/cdprompt.h"
#include "game/car/carrecords.h"
#include "game/car/cartypes.h"
#include "game/car/collide.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/car/knockobjects.h"
#include "game/car/movingscenery.h"
#include "game/car/walllines.h"
#include "game/flow/carload.h"
#include "engine/sys/display.h"
#include "engine/sys/main.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamedisp.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/loading.h"
#include "game/flow/netplay.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefiles.h"
#include "game/flow/superspecial.h"
#include "game/flow/trackcams.h"
#include "game/flow/trackobjects.h"
#include "game/flow/welcome.h"
#include "game/fx/carsound.h"
#include "game/fx/codriver.h"
#include "game/fx/crowdsnd.h"
#include "game/fx/effects.h"
#include "game/fx/lights.h"
#include "game/fx/muddyup.h"
#include "game/fx/prangsnd.h"
#include "game/fx/presnd.h"
#include "game/fx/surfacenoise.h"
#include "game/fx/weathsnd.h"
#include "game/hud/catseyes.h"
#include "game/hud/credits.h"
#include "game/hud/endpages.h"
#include "game/hud/endspeech.h"
#include "game/hud/endstage.h"
#include "game/hud/osd.h"
#include "game/hud/standings.h"
#include "host/win32/output.h"
#include "host/win32/path.h"
#include "host/win32/window.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSource = "Game/C_Files/StageStart";

constexpr DWORD kLowVideoMemoryBytes = 1536000;
constexpr int kReplayFramesPerTick = 300;
constexpr int kExtensionLength = 4;
constexpr int kCloseSteps = 6;
constexpr int kSoftwareHardwareClass = 6;
constexpr int kCarPaletteColours = 64;
constexpr BYTE kPaletteReadOnly = 0x40;
constexpr BYTE kPaletteReadOnlyKept = 0x44;
constexpr int kStageFonts = 13;
constexpr const char* kLoadPaletteFile = "ini\\loadpal.pal";
constexpr int kStageNotLoadedSize = 160;

// The palette the software class's display is set up with before the stage palette exists.
PALETTEENTRY gaLoadPalette[kPaletteEntries] = {};
// Written by the stage's display function and read by the menus' set-up, both on the main thread.
char gszStageNotLoaded[kStageNotLoadedSize] = {};
// The first file of the stage or its cars that was there but could not be read whole.
std::string gDamagedStageFile;

constexpr std::array<const char*, 13> kCarPalettes = {
    "\\palettes\\cars\\kes64.pal", "\\palettes\\cars\\lum64.pal", "\\palettes\\cars\\bre64.pal",
    "\\palettes\\cars\\tri64.pal", "\\palettes\\cars\\tr364.pal", "\\palettes\\cars\\mk264.pal",
    "\\palettes\\cars\\sor64.pal", "\\palettes\\cars\\kv64.pal",  "\\palettes\\cars\\vlc64.pal",
    "\\palettes\\cars\\cvn64.pal", "\\palettes\\cars\\tun64.pal", "\\palettes\\cars\\vol64.pal",
    "\\palettes\\cars\\m4r64.pal",
};
constexpr const char* kSharedCarPalette = "\\palettes\\cars\\cars64.pal";
constexpr std::array<const char*, 8> kCountryPalettes = {
    "\\palettes\\countries\\nz.pal",  "\\palettes\\countries\\gre.pal", "\\palettes\\countries\\mon.pal",
    "\\palettes\\countries\\aus.pal", "\\palettes\\countries\\swe.pal", "\\palettes\\countries\\cor.pal",
    "\\palettes\\countries\\ind.pal", "\\palettes\\countries\\uk.pal",
};

void Step()
{
    Loading_Step();
}

void Steps(int count)
{
    for (int i = 0; i < count; ++i)
        Step();
}

// The base path: the command line's stage word with "xxx" for its extension, or the data path
// and the stage folder. FALSE, with a report, when the path does not fit.
bool BuildStageBasePath()
{
    gszStageFolder[0] = '\0';
    gboCommandLineStage = GetStageFolderName(gszStageFolder, sizeof gszStageFolder);
    if (gboCommandLineStage) {
        const char* word = GetCommandLineParameter(0);
        const std::size_t length = std::strlen(word);
        std::snprintf(gszStageBasePath, sizeof gszStageBasePath, "%.*sxxx", static_cast<int>(length - 3), word);
        return true;
    }
    const char* data = QvGetCDPath();
    const int written =
        std::snprintf(gszStageBasePath, sizeof gszStageBasePath, "%s%s", data != nullptr ? data : "", gszStageFolder);
    if (written < 0 || written + kExtensionLength >= kStageBasePathSize) {
        QvTryBoolFailed("The stage's base path does not fit its buffer", __LINE__, kSource);
        gszStageBasePath[0] = '\0';
        return false;
    }
    return true;
}

void LoadStageReplays(int extensionPosition)
{
    if (gboInRallySchool) {
        LoadSchoolControlsImage();
        CreateViewportReplays();
    } else if (IsDemoGame()) {
        if (SetStageExtension(gszStageBasePath, extensionPosition, ".REP"))
            gpreplViewport[0] = LoadReplayFile(gszStageBasePath);
    } else if (boThisIsPodiumStage) {
        LoadPodiumReplays(gszStageBasePath, extensionPosition);
        if (RallyOf(gpGame_Data->uRallyStage) == 7) {
            LoadDonutReplay(gszStageFolder);
            BuildCreditsList(ChampionshipPosition(gnPlayerDriverRow[0]) == 1 ? 1 : 0);
        }
    } else {
        if (!gboNetworkGame && IsSuperSpecialStage()) {
            if (!IsTwoPlayerGame())
                LoadSuperSpecialReplay(gszStageFolder, 0);
            if (IsTwoPlayerAlternate())
                LoadSuperSpecialReplay(gszStageFolder, 1);
        }
        CreateViewportReplays();
    }
}

// In alternate play the cars load before the turn's player moves into slot 0, so the clean copy
// is of the slot the loading was for.
void StoreCleanCarOnce()
{
    if (gboCleanCarStored)
        return;
    if (QvGetHardwareClass() != kSoftwareHardwareClass && QvGet3DBitmapsEnabled() && !gboCarDirtBlocked[0] &&
        !gboCarDirtBlocked[1])
        StoreCleanCar(DriverOfSlot(0));
    gboCleanCarStored = TRUE;
}

void LoadStageSounds()
{
    LoadPauseSounds();
    CarSound_LoadSamples();
    PrangSnd_Load();
    CoDriver_LoadSamples();
    PreSnd_Load();
    if (gnNumViewports == 1) {
        SurfaceNoise_Load(gszStageBasePath);
        WeatherNoise_Load();
        CrowdNoise_Load();
    }
    LoadSplitTimeSounds();
    if (gnNumViewports == 1)
        LoadEndStageSpeech();
}

// Every car shows its own colours only when one player's car is the only one in view.
// Players taking turns drive one car on the road: the palette is that of the turn's car.
const char* CarPaletteFile()
{
    const int arrangement = (gpGame_Data->uMode & MODE_ARRANGEMENT_MASK) >> MODE_ARRANGEMENT_SHIFT;
    const int carType = gpGame_Data->aPlayers[DriverOfSlot(0)].uCarType & 0x0F;
    const bool shared = (arrangement != 0 && arrangement != 2) || (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT) ||
                        boThisIsPodiumStage;
    if (shared || carType >= static_cast<int>(kCarPalettes.size()))
        return kSharedCarPalette;
    return kCarPalettes[carType];
}

const char* CountryPaletteFile()
{
    const int country = RallyOf(gpGame_Data->uRallyStage);
    return kCountryPalettes[country < static_cast<int>(kCountryPalettes.size()) ? country : 0];
}

// A stage that cannot be loaded leaves the game, not the program: the stage states go the way
// every game ends back to the menus, which show the player the screen's words (a second line
// under "THE STAGE COULD NOT BE LOADED") before their main menu; the terminal and the log say
// what is missing. Nothing is saved on the way, and a stage named on the command line is not
// tried again: the command line is let go, so that the menus' games drive their own stages. What
// the load made so far is released with the stage's display, as a complete load's would be.
void AbandonStage(const std::string& report, const std::string& line, const std::string& screen)
{
    QvTryBoolFailed(report.c_str(), __LINE__, kSource);
    QvAddDestructor(ObjectsDestructor, "ObjectsDestructor");
    gboStageLoadFailed = TRUE;
    if (CommandLineNamesStage())
        FreeCommandLine();
    // A player who gave up waiting for the disc has asked the run to end: the files the load then
    // could not read are no failure of the stage's own.
    if (gfQuitProgram)
        return;
    HostWarn("Game: " + line);
    std::snprintf(gszStageNotLoaded, sizeof gszStageNotLoaded, "THE STAGE COULD NOT BE LOADED^%s", screen.c_str());
}

std::string StageFileLine(const char* what, const char* file)
{
    return QvFormatString("the stage's %s %s (%s) could not be loaded; scripts/run writes the demo data", what, file,
                          HostMapPath(file).c_str());
}

// The file's own name, as the screen's capitals show it: the base path's last part.
std::string StageFileName(const char* file)
{
    const char* slash = std::strrchr(file, '\\');
    std::string name = slash != nullptr ? slash + 1 : file;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// A lesson without its reference run is driven as an ordinary stage, without the school's
// state machine: it starts from the count-down that starts the stage clock (the lesson's start
// was set up for the school, whose state machine starts the clock), and leaving it goes back to
// the school's menus.
void RunLessonAsStage()
{
    gboInRallySchool = FALSE;
    gboSchoolLessonRefused = TRUE;
    InitPlayerStageState(0);
}

// The damaged file named by a loader, or one the file layer could not read whole.
bool FindDamagedStageFile()
{
    if (const char* cut = QvCutShortFile(); cut != nullptr && gDamagedStageFile.empty())
        gDamagedStageFile = cut;
    return !gDamagedStageFile.empty();
}

// A file that is there but cannot be read whole is refused with its stage, as a missing track
// is: a stage built of what such a file held is no stage to drive.
void AbandonDamagedStage()
{
    const char* file = gDamagedStageFile.c_str();
    AbandonStage(QvFormatString("Stage file cannot be read whole: %s", file),
                 QvFormatString("the stage's file %s (%s) cannot be read whole; scripts/run writes the demo data",
                                file, HostMapPath(file).c_str()),
                 "ITS FILE " + StageFileName(file) + " IS DAMAGED");
}

// Every car stands on the stage's start positions: without them no car can be set up.
void AbandonCars(int extensionPosition)
{
    if (FindDamagedStageFile()) {
        AbandonDamagedStage();
        return;
    }
    if (gpCarStartSet == nullptr && SetStageExtension(gszStageBasePath, extensionPosition, ".csp")) {
        AbandonStage("The stage's cars could not be loaded: it has no start positions",
                     StageFileLine("start positions", gszStageBasePath),
                     "ITS START POSITIONS " + StageFileName(gszStageBasePath) + " ARE MISSING");
        return;
    }
    // The stage is named by its base name: the path ends in the extension of the last file loaded.
    AbandonStage("The stage's cars could not be loaded",
                 QvFormatString("the cars of stage %.*s could not be loaded (the log names the file); scripts/run "
                                "writes the demo data",
                                extensionPosition, gszStageBasePath),
                 "ITS CARS COULD NOT BE LOADED");
}

// The stage's own display: 8-bit with the loading palette on the software class, else 16-bit;
// both surfaces cleared, the fonts and the insert-disc prompt ready.
bool SetUpStageDisplay()
{
    const int option = gpGame_Data->Options.Graphics.uScreenSize;
    const bool software = QvGetHardwareClass() == kSoftwareHardwareClass;
    const BOOL set = software ? QvInitialiseDisplay(gaLoadPalette, option, kLoadPaletteFile, QVID_8BIT,
                                                    QV_PATH_HARD_DRIVE)
                              : QvInitialiseDisplay(nullptr, option, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE);
    if (!set || !IsDisplaySetUp())
        return false;
    QvClearSurface(&d2d->BackSurface);
    QvClearSurface(&d2d->PrimarySurface);
    QvInitialiseFonts(kStageFonts);
    LoadCdPromptResources();
    return true;
}

}  // namespace

const STAGE_LOADERS kStageLoaders = {
    LoadTrackAndHeightData, LoadWallLines,     LoadObjectFile,        MovingScenery_Load,
    LoadShtFile,            LoadHorizonSettings, LoadHorizon,         LoadTrackCameras,
    LoadCarStartPositions,  LoadCatsEyes,      ReverseWallLines,      LinkTrackCameras,
    LoadAnimationFile,      LoadCars,
};
STAGE_LOADERS gStageLoaders = kStageLoaders;

BOOL gboStageDataLoaded = FALSE;
BOOL gboCommandLineStage = FALSE;
BOOL gboSplitScreenHorizontal = FALSE;
BOOL gboLowVideoMemory = FALSE;
BOOL gboCleanCarStored = FALSE;
BOOL gboStageLoadFailed = FALSE;
BOOL gboSchoolLessonRefused = FALSE;
char gszStageBasePath[kStageBasePathSize] = {};
char gszStageFolder[kStageFolderSize] = {};
QV_RECT gaViewportRects[kViewportRects] = {};
PALETTEENTRY gaStagePalette[kPaletteEntries] = {};

void BuildStagePalette()
{
    PALETTEENTRY carPalette[kPaletteEntries] = {};
    QvLoadPalette(CarPaletteFile(), carPalette, QV_PATH_CD);
    QvLoadPalette(CountryPaletteFile(), gaStagePalette, QV_PATH_CD);
    for (int i = 0; i < kCarPaletteColours; ++i) {
        gaStagePalette[i].peRed = carPalette[i].peRed;
        gaStagePalette[i].peGreen = carPalette[i].peGreen;
        gaStagePalette[i].peBlue = carPalette[i].peBlue;
    }
    for (int i = 0; i < kPaletteEntries; ++i)
        gaStagePalette[i].peFlags = (i == 0 || i == kPaletteEntries - 1) ? kPaletteReadOnly : kPaletteReadOnlyKept;
}

BOOL SetStageExtension(char* basePath, int extensionPosition, const char* extension)
{
    if (basePath == nullptr || extensionPosition < 0 || std::strlen(extension) != kExtensionLength ||
        static_cast<std::size_t>(extensionPosition) + kExtensionLength > std::strlen(basePath)) {
        QvTryBoolFailed("No room for the stage file's extension", __LINE__, kSource);
        return FALSE;
    }
    // The extension ends the path, whatever a loader left after it.
    std::memcpy(basePath + extensionPosition, extension, kExtensionLength + 1);
    return TRUE;
}

void FillViewportRects(int width, int height)
{
    const auto w = static_cast<std::int16_t>(width);
    const auto h = static_cast<std::int16_t>(height);
    const auto halfW = static_cast<std::int16_t>(width / 2);
    const auto halfH = static_cast<std::int16_t>(height / 2);
    gaViewportRects[0] = {0, 0, w, h};
    gaViewportRects[1] = {0, 0, w, halfH};
    gaViewportRects[2] = {0, halfH, w, halfH};
    gaViewportRects[3] = {0, 0, halfW, h};
    gaViewportRects[4] = {halfW, 0, halfW, h};
    gaViewportRect[0] = gaViewportRects[0];
}

const char* StageNotLoadedMessage()
{
    return gszStageNotLoaded;
}

void ForgetStageNotLoadedMessage()
{
    gszStageNotLoaded[0] = '\0';
}

BOOL IsStageDataLoaded()
{
    return gboStageDataLoaded;
}

BOOL IsCommandLineStage()
{
    return gboCommandLineStage;
}

int StageData_Destructor()
{
    gboStageDataLoaded = FALSE;
    return 1;
}

void CreateViewportReplays()
{
    const int frames = kReplayFramesPerTick * TicksPerSecond();
    for (int v = 0; v < gnNumViewports && v < kMaxViewports; ++v)
        gpreplViewport[v] = ReplayCreate(1, frames);
}

void RefuseDamagedStageFile(const char* path)
{
    if (gDamagedStageFile.empty() && path != nullptr)
        gDamagedStageFile = path;
}

const char* DamagedStageFile()
{
    return gDamagedStageFile.empty() ? nullptr : gDamagedStageFile.c_str();
}

void ForgetDamagedStageFile()
{
    gDamagedStageFile.clear();
    QvForgetCutShortFile();
}

void LoadStageData(char* basePath, int extensionPosition)
{
    // Each loader's files are looked at once it returns: the first damaged one abandons the stage,
    // and the loading ends there.
    auto load = [&](const char* extension, void (*loader)(char*)) {
        if (SetStageExtension(basePath, extensionPosition, extension))
            loader(basePath);
        if (!FindDamagedStageFile())
            return true;
        AbandonDamagedStage();
        return false;
    };
    QvAddDestructor(StageData_Destructor, "Stage Data Destructor");
    ForgetDamagedStageFile();
    if (SetStageExtension(basePath, extensionPosition, ".c3d") && QvGetFileSize(basePath, QV_PATH_FULL) == 0) {
        AbandonStage(QvFormatString("Stage track could not be loaded: %s", basePath), StageFileLine("track", basePath),
                     "ITS TRACK " + StageFileName(basePath) + " IS MISSING OR EMPTY");
        return;
    }
    if (!load(".c3d", gStageLoaders.pLoadTrackAndHeightData))
        return;
    QvSetAllTrackBlocksVisible(0);
    Step();
    if (!load(".dat", gStageLoaders.pLoadWallLines))
        return;
    guObjectActorsFirst = guNumActors;
    if (!load(".obj", gStageLoaders.pLoadObjectFile))
        return;
    guObjectActorsEnd = guNumActors;
    Step();
    QvLog(QvFormatString("Object actors range: %d to %d", static_cast<int>(guObjectActorsFirst),
                         static_cast<int>(guObjectActorsEnd)));
    if (!load(".moj", gStageLoaders.pMovingScenery_Load))
        return;
    Step();
    if (!load(".sht", gStageLoaders.pLoadShtFile))
        return;
    if (!load(".ars", gStageLoaders.pLoadHorizonSettings))
        return;
    Step();
    if (!load(".hzn", gStageLoaders.pLoadHorizon))
        return;
    Step();
    if (!load(".tsc", gStageLoaders.pLoadTrackCameras))
        return;
    if (!load(".csp", gStageLoaders.pLoadCarStartPositions))
        return;
    Step();
    if (!load(".cat", gStageLoaders.pLoadCatsEyes))
        return;
    if (!gboInRallySchool && IsBonusBit(37, 3) && !IsSuperSpecialStage())
        gStageLoaders.pReverseWallLines();
    gStageLoaders.pLinkTrackCameras();
    Step();
    if (SetStageExtension(basePath, extensionPosition, ".spl"))
        EnableSplitTimes(basePath);
    ResetSplitTimes();
    Step();
    if (!load(".anm", gStageLoaders.pLoadAnimationFile))
        return;
    if (gboInRallySchool && SetStageExtension(basePath, extensionPosition, ".rsf")) {
        if (InitRallySchool(basePath)) {
            gboInRallySchool = TRUE;
        } else {
            QvLog("\nFailed to init rally school - NOT IN RALLY SCHOOL\n");
            RunLessonAsStage();
        }
    }
    InitGhost();
    if (!gboInRallySchool && !IsTwoPlayerGame() && SetStageExtension(basePath, extensionPosition, ".fuz")) {
        InitGhost();
        LoadGhost(basePath);
    }
    Step();
}

void DispInitStage()
{
    QvLog("\n********************************");
    QvLog("** FUNCTION : DispInitStage() **");
    QvLog("********************************\n");
    if (IsDisplaySetUp())
        return;
    gboStageLoadFailed = FALSE;
    gnNetPlayers = NetPlay_CountPlayers(0);
    NetPlay_ActivateJoined();
    SetGameCDPath();
    QvSetDrawAllObjects(IsTwoPlayerGame());
    if (!SetUpStageDisplay()) {
        AbandonStage("The stage's display could not be set up", "the stage's display could not be set up",
                     "ITS DISPLAY COULD NOT BE SET UP");
        return;
    }
    if (!BuildStageBasePath()) {
        AbandonStage("The stage's path could not be built",
                     QvFormatString("the path of stage %s does not fit the game's path buffer", gszStageFolder),
                     "ITS PATH IS TOO LONG");
        return;
    }
    Osd_SetTrackName(gszStageFolder);
    QvLog(QvFormatString("\nUsing %s for path in game\n", gszStageBasePath));
    // The loading picture lies beside the stage's files under their base name: a stage named on
    // the command line brings its placeholder extension, which the picture's name does not take.
    char loadingBase[kStageBasePathSize];
    const int baseLength =
        static_cast<int>(std::strlen(gszStageBasePath)) - (gboCommandLineStage ? kExtensionLength : 0);
    std::snprintf(loadingBase, sizeof loadingBase, "%.*s", baseLength, gszStageBasePath);
    Loading_Begin(loadingBase, kStageLoadingSteps);
    if (QvGetHardwareClass() == kSoftwareHardwareClass) {
        BuildStagePalette();
        QvStorePalette(gaStagePalette);
    }
    QvInit3D();
    gboLowVideoMemory = QvGetDeviceVRAM(gpGame_Data->Options.Graphics.uDisplayDevice) < kLowVideoMemoryBytes;
    gboSplitScreenHorizontal = !(gpGame_Data->Options.Graphics.uDisplayBits & GRAPHICS_SPLIT_SIDE_BY_SIDE);
    QvInitQSound();
    QvInitialised2DTriangles();
    if (!gboCommandLineStage)
        std::strcat(gszStageBasePath, ".BFP");
    const int extensionPosition = static_cast<int>(std::strlen(gszStageBasePath)) - kExtensionLength;

    QvInitialisePolyBlits();
    Step();
    QvInitialise3DBitmaps();
    Step();
    QvCreateWorldActor();
    Step();
    CreateSceneLight();
    QvInitialiseLines();
    Step();
    QvInitialiseShadows();
    Osd_Initialise();
    PreStageInitHook();
    SetGlowEffectsEnabled();
    LoadHeadGlowTextures();
    if (gboGoIntoGame)
        LoadResultLogos();
    Step();
    InitReplays();

    LoadStageData(gszStageBasePath, extensionPosition);
    if (gboStageLoadFailed)
        return;

    QvLog("\n Loading Fonts..");
    LoadTimeDigitFont();
    LoadResultFonts();
    QvLog("Fonts Loaded\n");
    LoadStageReplays(extensionPosition);

    // Only the cars' own files count from here: the replays and the ghost have their own rules.
    QvForgetCutShortFile();
    const int carsLoaded = gStageLoaders.pLoadCars(1);
    if (!carsLoaded || FindDamagedStageFile()) {
        AbandonCars(extensionPosition);
        return;
    }
    StoreCleanCarOnce();
    if (gboNetworkGame)
        NetPlay_LoadRemoteCars();
    if (boThisIsPodiumStage)
        InitPodiumActors();
    else if ((gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_CHAMPIONSHIP && IsSuperSpecialStage())
        InitialisePullActor();
    if (!gboInRallySchool && IsSuperSpecialStage())
        PositionSuperSpecialCars(0);
    Step();
    LoadStageSounds();
    Step();

    QvInitialiseTrackBlocks();
    Step();
    InitialiseTrackObjects();
    InitialiseMovableObjects();
    MovingScenery_Check();
    ResetObjectFlags();
    Step();
    InitMovingObjects();
    Step();
    InitCameras();
    Step();
    FillViewportRects(static_cast<int>(d2d->Width), static_cast<int>(d2d->Height));
    SetRenderState(1, 1);
    Step();
    SetCurrentCar(&gaCarDynamics[0], &gaCarMechanics[0]);
    QvAddDestructor(ObjectsDestructor, "ObjectsDestructor");
    Steps(2);
    InitialiseStageEffects(gpCameraActor[0]);
    Step();
    QvDumpDestructors();
    ResetStageEndFlags();
    QvResetTimeBars();
    Steps(kCloseSteps);
    Loading_End();

    FadeOut(1);
    while (!IsFadeFinished())
        StepFade();
    if (QvGetHardwareClass() == kSoftwareHardwareClass)
        QvSetPalette(gaStagePalette);
    gboStageDataLoaded = TRUE;
    if (!IsDemoGame())
        StartForceFeedback();
    if (boThisIsPodiumStage)
        StartFrontEndMusic();
    gboStageInitialised = TRUE;
}
