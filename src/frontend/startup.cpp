/*
 * Brings up the front end for one stay, with InitialiseFrontend as the driver. It settles the data
 * folders first, because the palette and the fonts are then read from them, then sets up the
 * display, the fonts and the 3D scene, and gives up with FALSE as soon as the display or a font
 * file fails. The scene code makes the root actor that the light and camera functions hand to the
 * engine. ShowStartupPicture, the first-run graphics defaults and the NumLock functions are
 * separate entry points; the picture needs the display to exist and shares the palette buffer with
 * the display set-up.
 */
#include "frontend/startup.h"

#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/cameras.h"
#include "engine/3d/ff.h"
#include "engine/3d/light.h"
#include "engine/3d/pblt.h"
#include "engine/3d/rendr.h"
#include "engine/sys/cmd_line.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/input.h"
#include "engine/sys/main.h"
#include "engine/sys/pal.h"
#include "engine/sys/play.h"
#include "engine/sys/regsettings.h"
#include "common/gameinfo.h"
#include "engine/sys/cdprompt.h"
#include "frontend/netmenus.h"
#include "host/win32/home.h"
#include "host/win32/keyboard.h"
#include "host/win32/path.h"
#include "host/win32/window.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kSource = "New_fe/c_files/startup";

constexpr int kResolution640x480 = 2;
constexpr int kFontSlots = 21;
constexpr int kFontFlags = 0x80;
constexpr int kKeyboards = 2;
constexpr int kLoggedControllers = 3;
constexpr std::int32_t kFarDistance = 1000 * QV_FIXED_ONE;
constexpr std::int32_t kProjectionXScale = 0x40000;
constexpr std::int32_t kProjectionYScale = 0x63333;
constexpr std::int32_t kNearPlane = QV_FIXED_ONE;
constexpr std::int32_t kLightLevel = 0xCCCC;
constexpr std::uint8_t kAmbient[4] = {127, 127, 127, 127};
// In a Windows key state the high bit means held down and the low bit means toggled on.
constexpr BYTE kNumLockOn = 0x81;

constexpr const char* kDefaultCDPath = "q:\\new_fe";
constexpr const char* kDefaultHardDrivePath = "c:\\ostrevan\\zevurud";

// The order must match FRONTEND_FONT, since one index picks both the file and the slot in
// gpFrontendFonts. A list with too few names would still compile and leave null names at its end.
constexpr std::array<const char*, kFrontendFonts> kFontFiles = {
    "FONTS\\TITLE.FON",    "FONTS\\OP_RED.FON",  "FONTS\\OPTIONS.FON", "FONTS\\OPT_GREY.FON",
    "FONTS\\RED_DY.FON",   "FONTS\\BLUE_DY.FON", "FONTS\\GREY_DY.FON", "FONTS\\GR_INFO.FON",
    "FONTS\\BL_INFO.FON",  "FONTS\\RED_LCD.FON", "FONTS\\WHITTIT.FON", "FONTS\\WHITSEAR.FON",
    "FONTS\\BLUETIT.FON",  "FONTS\\WHITE.FON",   "FONTS\\GREY.FON",    "FONTS\\YELLOW.FON",
};
constexpr const char* kPictureLanguages[] = {"ENGLISH", "FRENCH", "GERMAN", "SPANISH", "ITALIAN"};

PALETTEENTRY gaStartupPalette[kPaletteEntries] = {};
// Starts at 0, so a RestoreNumLock without an earlier SaveNumLockState switches the key off.
int gnSavedNumLock = 0;

// The graphics defaults of one hardware class.
struct FIRST_RUN_DEFAULTS {
    BYTE uObjectPriority;
    BYTE auViewDetail[2];
    BYTE uCarResolution;
    bool boWeatherEffects;
    bool bo3DBitmaps;
    BYTE uScreenSize;
    // SetFirstRunDefaults turns low texture detail on when this is 0.
    BYTE uTextureDetail;
};
constexpr FIRST_RUN_DEFAULTS kClassDefaults[] = {
    {1, {2, 2}, 2, true, false, 2, 1},  // 0
    {1, {2, 2}, 2, true, true, 0, 1},   // 1
    {0, {0, 0}, 0, false, false, 0, 0}, // 2, 3 and 6
    {1, {1, 1}, 1, true, true, 0, 0},   // 4
    {1, {2, 2}, 2, true, true, 2, 1},   // 5, whose screen and textures follow the devices, and 7
};

// The rows are not indexed by class: classes 2, 3 and 6 share row 2, and class 4 uses row 3. The
// default branch takes 5, 7 and any value out of range, negative ones included, so there is a row
// for whatever the registry holds.
const FIRST_RUN_DEFAULTS& ClassDefaults(int hardwareClass)
{
    switch (hardwareClass) {
    case 0:
        return kClassDefaults[0];
    case 1:
        return kClassDefaults[1];
    case 2:
    case 3:
    case 6:
        return kClassDefaults[2];
    case 4:
        return kClassDefaults[3];
    default:
        return kClassDefaults[4];
    }
}

// Class 5 sizes its screen and textures by the 3D devices the enumeration found, not by the
// front end's own 8-bit device, while no network link has been chosen.
void SetClassFiveScreen(GRAPHICS_OPTIONS& graphics)
{
    // With a link chosen, the row's own values stay: screen size 2 and texture detail 1. They also
    // stay when there is no tile renderer and the first hardware device has alpha textures.
    if (gnNetLinkDevice != 0)
        return;
    if (QvTileRendererFound()) {
        graphics.uScreenSize = 0;
        graphics.uTextureDetail = 0;
    } else if (!QvFirstHardwareDeviceHasAlphaTextures()) {
        graphics.uScreenSize = 1;
        graphics.uTextureDetail = 1;
    }
}

// The registry value with one trailing backslash removed.
std::string RegistryPath(const char* value)
{
    std::string path = QvReadRegistryString(value);
    // Callers append parts that begin with a backslash, so "d:\" has to become "d:" to give
    // "d:\new_fe". The empty test comes first because back() on an empty string is undefined.
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

const char* StartupPaletteFile(int first)
{
    return first ? "ini\\legal.pal" : "ini\\loading.pal";
}

void FindControllers()
{
    QvSearchControllers(kKeyboards);
    for (int n = 0; n < kLoggedControllers; ++n) {
        // A missing controller is logged with 0 buttons instead of being dereferenced.
        const QV_CONTROLLER* controller = QvGetController(n);
        QvLog(QvFormatString("controller %d type = %d", n, QvGetControllerType(n)));
        QvLog(QvFormatString("no of buttons on controller %d = %d", n,
                             controller != nullptr ? static_cast<int>(controller->uButtons) : 0));
    }
}

void InitialiseFrontendScene()
{
    QvLog("2");
    QvInit3D();
    QvLog("3");
    QvBuildTrigTables();
    // The root must exist before the lights and the camera are made further down, as both are
    // created with it.
    gpFrontendRoot = QvCreateWorldActor();
    FrontendViewport = {0, 0, static_cast<std::int16_t>(d2d->Width), static_cast<std::int16_t>(d2d->Height)};
    // Clipping, projection and full detail share one far distance, so the detail limit does not
    // fall short of the clip distance.
    gnObjectClipDistance = kFarDistance;
    QvSetProjectionMatrix(kProjectionXScale, kProjectionYScale, kFarDistance, kNearPlane);
    gnFullDetailDistance = kFarDistance;
    QvInitialise3DBitmaps();
    QvInitialised2DTriangles();
    QvInitialisePolyBlits();
    QvLog("4");
    InitialiseFrontendLights();
    InitialiseFrontendCamera();
    QvAddDestructor(ObjectsDestructor, "ObjectsDestructor");
    SetRenderState(1, 1);
}

// The settings and saved games go to the default folder: its save folder is made as an installer
// would have, or every save there would fail.
void MakeDefaultSaveFolder()
{
    // This mapped path serves the log messages alone; HostMakeSaveFolder is given the unmapped
    // folder. A failure is logged and the start-up goes on.
    const std::string save = HostMapPath(kDefaultHardDrivePath) + "/save";
    if (HostMakeSaveFolder(kDefaultHardDrivePath))
        QvLog(QvFormatString("The settings and saved games are kept in %s", save.c_str()));
    else
        QvLog(QvFormatString("The save folder %s could not be made: the settings will not be kept", save.c_str()));
}

}  // namespace

int gnFrontendCommandLineParams = 0;
QV_ACTOR* gpFrontendRoot = nullptr;
QV_ACTOR* gpFrontendCamera = nullptr;
QV_ACTOR* gpFrontendLights[2] = {};
QV_RECT FrontendViewport = {};
QV_FONT* gpFrontendFonts[kFrontendFonts] = {};

void ParseFrontendCommandLine(const char* commandLine)
{
    gnFrontendCommandLineParams = ParseCommandLine(commandLine);
    QvLog(QvFormatString("Found %d Command Line parameters\n", gnFrontendCommandLineParams));
}

void SetupPathsFromRegistry()
{
    // A value of one single backslash is stripped to nothing and so takes the default, just like a
    // missing one.
    const std::string cd = RegistryPath("CDPath");
    if (cd.empty()) {
        QvSetCDPath(kDefaultCDPath);
        QvLog(QvFormatString("\nNO REGISTRY ENTRY : CD path is %s\n", kDefaultCDPath));
    } else {
        // The registry names the folder above new_fe, while the default path already ends in it.
        // The hard drive value further down gets no such addition.
        QvSetCDPath((cd + "\\new_fe").c_str());
    }
    QvLog(QvFormatString("Using '%s' as a CD path\n", QvGetCDPath()));
    const std::string hd = RegistryPath("HDPath");
    if (hd.empty()) {
        QvSetHardDrivePath(kDefaultHardDrivePath);
        QvLog(QvFormatString("\nNO REGISTRY ENTRY : HD path is %s\n", kDefaultHardDrivePath));
        MakeDefaultSaveFolder();
    } else {
        QvSetHardDrivePath(hd.c_str());
    }
    QvLog(QvFormatString("Using '%s' as a HD path\n", QvGetHardDrivePath()));
}

BOOL InitialiseFrontend(int first)
{
    QvLog("InitialiseFrontend - start");
    SetupPathsFromRegistry();
    // Controllers and play are set up once a run; the steps below are repeated for each stay.
    if (first) {
        FindControllers();
        InitQvPlay();
    }
    // The d2d test runs after a successful set-up and catches a display that reports success
    // without a surface description. Either failure returns before fonts or scene are touched,
    // since the scene reads d2d's width and height.
    if (!QvInitialiseDisplay(gaStartupPalette, kResolution640x480, StartupPaletteFile(first), QVID_8BIT,
                             QV_PATH_HARD_DRIVE) ||
        d2d == nullptr) {
        QvTryBoolFailed("The front end's display could not be set up", __LINE__, kSource);
        return FALSE;
    }
    QvInitialiseFonts(kFontSlots);
    LoadCdPromptResources();
    // LoadFrontendFonts has already reported the missing file and posted the quit message, so
    // returning is enough.
    if (!LoadFrontendFonts())
        return FALSE;
    InitialiseFrontendScene();
    QvLog("InitialiseFrontend - end");
    return TRUE;
}

void ShowStartupPicture(int first)
{
    if (d2d == nullptr)
        return;
    // Only an 8-bit display needs the palette, and it is set before the blits so that the picture
    // appears in its own colours.
    if (d2d->Depth == 8) {
        QvLoadPalette(first ? "ini\\Legal.pal" : "ini\\Loading.pal", gaStartupPalette, QV_PATH_HARD_DRIVE);
        QvSetPalette(gaStartupPalette);
    }
    std::string path = RegistryPath("HDPath");
    if (first) {
        const WORD language = QvReadLanguageSetting();
        path += "\\ini\\";
        // A language number past the five names falls back to the first: 4 gives ITALIAN, 5 gives
        // ENGLISH.
        path += kPictureLanguages[language < std::size(kPictureLanguages) ? language : 0];
        path += "\\legal.bmp";
    } else {
        path += "\\ini\\loading.bmp";
    }
    void* data = QvMallocLoadFile(path.c_str(), QV_PATH_FULL);
    if (data == nullptr)
        return;
    // The size belongs to the most recent load, so no other file may be read between the load and
    // this call.
    QV_SURFACE* picture = QvImageToSurface(nullptr, data, QvGetLastFileSize(), ITS_CREATE_SURFACE);
    // The file data is freed before the surface is tested, so a failed conversion does not leak
    // it.
    QvHeapFree(data);
    if (picture == nullptr)
        return;
    QV_RECT rect = picture->Rect;
    // The same rectangle serves as source and target, which draws the picture unscaled. Both
    // surfaces receive it, so that it stays visible after a flip between them.
    QvBlitPC(picture, &rect, &d2d->PrimarySurface, &rect, 0, 0, FALSE, 0);
    QvBlitPC(picture, &rect, &d2d->BackSurface, &rect, 0, 0, FALSE, 0);
    QvDestroySurface(picture, kSource, __LINE__);
}

BOOL LoadFrontendFonts()
{
    // A missing file stops the loop at once: the slots before it hold new fonts, and those from it
    // onward keep what they held.
    for (int i = 0; i < kFrontendFonts; ++i) {
        void* data = QvMallocLoadFile(kFontFiles[i], QV_PATH_CD);
        if (data == nullptr) {
            ReportMissingFrontendFile(kFontFiles[i], QV_PATH_CD);
            return FALSE;
        }
        gpFrontendFonts[i] = QvCreateFont(data, QvGetLastFileSize(), kFontFlags);
        QvHeapFree(data);
    }
    return TRUE;
}

void InitialiseFrontendLights()
{
    constexpr QV_VECTOR kPositions[2] = {{30 * QV_FIXED_ONE, 20 * QV_FIXED_ONE, -50 * QV_FIXED_ONE},
                                         {-30 * QV_FIXED_ONE, 20 * QV_FIXED_ONE, 10 * QV_FIXED_ONE}};
    const QV_ANGLES angles{};
    for (int i = 0; i < 2; ++i)
        gpFrontendLights[i] = QvCreateLight(QV_LIGHT_POINT, kLightLevel, kLightLevel, kLightLevel, &kPositions[i],
                                            &angles, gpFrontendRoot);
    QvSetAmbientLightStates(kAmbient, kAmbient, kAmbient, kAmbient, kAmbient, kAmbient);
    QvLog("Lights initialised");
}

void InitialiseFrontendCamera()
{
    const QV_VECTOR origin{};
    const QV_ANGLES angles{};
    gpFrontendCamera = QvCreateCamera(&origin, &angles, nullptr, gpFrontendRoot);
    QvMarkActorDirty(gpFrontendCamera);
}

void SetFirstRunDefaults()
{
    GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
    // Takes the last device listed: with three devices this is number 2.
    graphics.uDisplayDevice = static_cast<BYTE>(QvGetNumDisplayDevices() - 1);
    QvSetDisplayDevice(graphics.uDisplayDevice);
    // The narrowing to 16 bits keeps the sign, so 0xFFFF becomes -1 and ends in the default row of
    // ClassDefaults.
    const int hardwareClass = static_cast<std::int16_t>(QvReadHardwareSetting());
    const FIRST_RUN_DEFAULTS& defaults = ClassDefaults(hardwareClass);
    graphics.uObjectPriority = defaults.uObjectPriority;
    graphics.auViewDetail[0] = defaults.auViewDetail[0];
    graphics.auViewDetail[1] = defaults.auViewDetail[1];
    graphics.uCarResolution = defaults.uCarResolution;
    // Clears just the two bits that the row decides and keeps the others; the two tests below then
    // set them again where the row says so.
    graphics.uDisplayBits = static_cast<BYTE>(graphics.uDisplayBits & ~(GRAPHICS_WEATHER_EFFECTS | GRAPHICS_3D_BITMAPS));
    if (defaults.boWeatherEffects)
        graphics.uDisplayBits |= GRAPHICS_WEATHER_EFFECTS;
    if (defaults.bo3DBitmaps)
        graphics.uDisplayBits |= GRAPHICS_3D_BITMAPS;
    graphics.uScreenSize = defaults.uScreenSize;
    graphics.uTextureDetail = defaults.uTextureDetail;
    // Must follow the copying of the row, because it overrides screen size and texture detail in
    // some cases only, and must precede the engine calls that read the result.
    if (hardwareClass == 5)
        SetClassFiveScreen(graphics);
    // The settings loader handed the engine the options these replace: this run's stages draw
    // what the detail page shows, as the next run's will.
    QvSetObjectDetailLimit(graphics.uObjectPriority);
    QvSet3DBitmapsEnabled((graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) != 0);
    QvSetLowTextureDetail(graphics.uTextureDetail == 0);
}

void SetNumLock(int on)
{
    QvLog("Num lock!");
    BYTE keys[256];
    // The whole table is read first, so that writing it back changes the NumLock entry alone.
    GetKeyboardState(keys);
    keys[VK_NUMLOCK] = on ? kNumLockOn : 0;
    SetKeyboardState(keys);
}

void SaveNumLockState()
{
    // The low bit is the toggle state; the mask drops the bit that tells whether the key is held
    // at this moment.
    gnSavedNumLock = GetKeyState(VK_NUMLOCK) & 1;
}

void RestoreNumLock()
{
    QvLog(QvFormatString("Restoring NumLock to %d", gnSavedNumLock));
    SetNumLock(gnSavedNumLock);
}

void ReportMissingFrontendFile(const char* name, int pathKind)
{
    // A player who gave up waiting for the disc has asked the run to end: the files the front
    // end then cannot read are no failure of their own.
    if (gfQuitProgram)
        return;
    // Any kind other than QV_PATH_CD is reported as a hard drive path, in the folder and in the
    // registry value named.
    const char* folder = pathKind == QV_PATH_CD ? QvGetCDPath() : QvGetHardDrivePath();
    const char* setting = pathKind == QV_PATH_CD ? "CDPath" : "HDPath";
    const std::string tried = HostMapPath((std::string(folder != nullptr ? folder : "") + name).c_str());
    // One message on the terminal: the path tried tells the player where the file was looked for.
    std::printf("ERROR!!!  File not found.\n%s\n", tried.c_str());
    // Flushed at once, so the message is out before the run ends even when the output is buffered.
    std::fflush(stdout);
    QvTryBoolFailed(QvFormatString("Front-end file %s not found at %s (folder from the registry's %s)", name,
                                   tried.c_str(), setting),
                    __LINE__, kSource);
    // This only queues the request and returns, so the caller must still back out by itself, as
    // LoadFrontendFonts does with FALSE.
    PostQuitMessage(MISSING_FRONTEND_FILE_EXIT_CODE);
}
