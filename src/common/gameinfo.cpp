/*
 * Fills, loads and saves the game record behind pGameInfo. InitialiseGameInfo points gpGame_Data
 * into the record and fills in defaults when the magic, size or key check fails. LoadConfigFile
 * replaces the whole record with the settings file's image if that passes its checks, then hands
 * the graphics options to the engine; SaveConfigFile writes the record back as raw bytes. Many
 * bytes hold several fields, so most defaults go in through masks that keep the neighbouring bits.
 * Key bindings live both in the engine and in each player's control block, and the functions here
 * copy them either way.
 */
#include "common/gameinfo.h"

#include "common/engine_services.h"
#include "common/settingscheck.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/qtime.h"
#include "engine/sys/rand.h"
#include "engine/sys/regsettings.h"
#include "host/win32/computer.h"
#include "host/win32/file.h"
#include "host/win32/output.h"
#include "host/win32/path.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSource = "New_fe/c_files/gameinfo";

constexpr DWORD kGameInfoSize = sizeof(GAME_INFO);
constexpr int kComputerNameBufferSize = 255;
constexpr int kDefaultNameText = 95;
constexpr DWORD kFastCpuClockHz = 198000000;

struct KEY_BINDING_DEFAULT {
    WORD uAction;
    BYTE auKey[2];                   // player 1, player 2
};

// The first eight are also the eight control slots of a player, in slot order.
constexpr KEY_BINDING_DEFAULT kDefaultKeys[] = {
    {1, {37, 65}},   {2, {39, 83}},   {4, {38, 82}},  {8, {40, 68}},  {256, {100, 84}},
    {512, {104, 9}}, {128, {98, 81}}, {64, {102, 92}}, {1024, {27, 27}},
};
// The ninth row has no slot in a player's record: SetDefaultPlayerKeys binds it, while
// SetKeyboardControls stops after eight.
static_assert(std::size(kDefaultKeys) == kControlSlots + 1);

struct SETUP_DEFAULT {
    BYTE uValue;
    BYTE uSetting;
};
// Values must stay below 64 and settings below 8, because SetDefaultPlayer ORs them unmasked into
// fields of six and three bits.
constexpr SETUP_DEFAULT kDefaultSetup[kSetupPairs] = {{3, 0}, {15, 1}, {10, 1}, {12, 1}, {20, 2}};

constexpr BYTE kDefaultCarSound = 0x85;
constexpr BYTE kDefaultLevel = 3;
constexpr BYTE kDefaultProgress = 0x11;
constexpr BYTE kUndamaged = 100;

// Bits of the bonus bytes 43-48 that a fresh record clears; the others are kept.
constexpr BYTE kBonusDefaultClear[kBonusBytes] = {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x0B};

// Rallies count from 0: 1, 3, 5 and 7 have seven stages, 0, 2, 4 and 6 have six, and 8 and 9 have
// four.
constexpr BYTE StageCountOfRally(int rally)
{
    if (rally >= 8)
        return 4;
    return (rally & 1) ? 7 : 6;
}

// A record of zeros fails on the magic alone. The key must also match its stored complement, so a
// change to just one of the two shows up.
bool IsValidGameInfo(const GAME_INFO& info)
{
    return info.uMagic == GAME_INFO_MAGIC && info.uSize == kGameInfoSize &&
           info.uKeyComplement == static_cast<DWORD>(~info.uKey);
}

// QvRand gives 15 bits, so the shifts by 20 and 10 make the three draws overlap and cover all 32
// bits; what the first pushes past bit 31 is lost. GAME_INFO_KEY_BITS then forces bits 25, 27, 29
// and 31 on.
DWORD DrawKey()
{
    const DWORD first = static_cast<DWORD>(QvRand());
    const DWORD second = static_cast<DWORD>(QvRand());
    const DWORD third = static_cast<DWORD>(QvRand());
    return ((first << 20) ^ (second << 10) ^ third) | GAME_INFO_KEY_BITS;
}

void SetDefaultOptions(GAME_INFO& info)
{
    GAME_OPTIONS& options = info.Options;
    const int language = QvReadLanguageSetting();
    options.uLanguageSkill = static_cast<BYTE>((language & OPTIONS_LANGUAGE_MASK) |
                                               (1 << OPTIONS_SKILL_SHIFT) | OPTIONS_LANGUAGE_SETTLED);
    options.uRecordsEntered = 0;
    options.uResultCounter = 0;
    options.uBonusCarsEarned = 0;
    options.uMainMenuPosition = 0;
    info.uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    info.GameData.uSchoolState = 0;
    info.GameData.uSchoolProgress = 0;

    GRAPHICS_OPTIONS& graphics = options.Graphics;
    graphics.uDisplayBits = DefaultDisplayBits(QvGetCpuClockSpeed());
    graphics.uDisplayDevice = 0;
    graphics.uHardwareClass = 0;
    graphics.uScreenSize = 2;
    graphics.uTextureDetail = 1;
    graphics.uObjectPriority = 3;
    graphics.auViewDetail[0] = 2;
    graphics.auViewDetail[1] = 2;
    graphics.uCarResolution = 1;
    options.GAME_PACING_OPTION = 0;

    options.uCarSound = kDefaultCarSound;
    options.uEffectsLevel = static_cast<BYTE>((options.uEffectsLevel & ~LEVEL_MASK) | kDefaultLevel);
    options.uSpeechLevel = static_cast<BYTE>((options.uSpeechLevel & ~LEVEL_MASK) | kDefaultLevel);
    options.uMusicLevel = static_cast<BYTE>((options.uMusicLevel & ~LEVEL_MASK) | kDefaultLevel);
}

void SetDefaultGameChoice(GAME_INFO& info)
{
    info.uMode = 0;
    info.uRallyStage = 0;
    // Clears bits 0 to 5, which hold the players field and the three event flags, and keeps bits 6
    // and 7.
    info.uArrangement &= 0xC0;
    info.uProgress = kDefaultProgress;
    // A bit set in the table is cleared in the record: 0x7F keeps bit 7 of its byte, and 0x0B
    // clears only bits 0, 1 and 3.
    for (int i = 0; i < kBonusBytes; ++i)
        info.auBonus[i] &= static_cast<BYTE>(~kBonusDefaultClear[i]);
    info.uEntrantCode = 0;
    for (int rally = 0; rally < kRallies; ++rally) {
        RALLY_STAGE_SET& set = info.aStageSets[rally];
        set.uStageMask = 0;
        set.uStageCount = static_cast<BYTE>((set.uStageCount & 0xF0) | StageCountOfRally(rally));
    }
}

// Player 0 gets the computer's name, cut to 11 characters. If Windows cannot supply it, and for
// player 1, the name is the default text followed by the number counted from 1, so p = 1 ends in "
// 2".
void SetDefaultPlayerName(PLAYER_INFO& player, int p)
{
    if (p == 0) {
        char computerName[kComputerNameBufferSize];
        DWORD size = sizeof computerName;
        if (GetComputerNameA(computerName, &size)) {
            CopyBoundedName(player.szName, kPlayerNameSize, computerName);
            return;
        }
    }
    const std::string name = std::string(QvGetText(kDefaultNameText)) + ' ' + std::to_string(p + 1);
    CopyBoundedName(player.szName, kPlayerNameSize, name.c_str());
}

// The block of the player's own keyboard with the keys its record holds. The switches are kept
// for a stick chosen again.
void SetKeyboardControls(PLAYER_CONTROLS& controls, int p)
{
    controls.nControllerType = CONTROLLER_KEYBOARD;
    controls.uControllerNumber = static_cast<WORD>(p);
    // Key codes are read back from the engine, not from kDefaultKeys, so the block shows the
    // bindings in force. A caller who wants the defaults here must call SetDefaultPlayerKeys
    // first, as SetDefaultPlayerControls does.
    for (int slot = 0; slot < kControlSlots; ++slot) {
        controls.auActionCodes[slot] = kDefaultKeys[slot].uAction;
        controls.anKeyCodes[slot] = QvGetKeyBinding(kDefaultKeys[slot].uAction, p);
    }
}

void SetDefaultPlayer(PLAYER_INFO& player, int p)
{
    player.uViewFlags &= static_cast<BYTE>(~0x7C);
    SetDefaultPlayerName(player, p);
    player.uCarType &= static_cast<BYTE>(~(PLAYER_CAR_TYPE_MASK | PLAYER_GEARBOX_BIT));

    player.Controls.uOptionFlags &= 0xF0;
    SetKeyboardControls(player.Controls, p);

    for (int i = 0; i < kSetupPairs; ++i) {
        SETUP_PAIR& pair = player.aSetup[i];
        // The top two bits survive: an old byte of 0xD5 with a default of 3 becomes 0xC0 | 3 =
        // 0xC3.
        pair.uValue = static_cast<BYTE>((pair.uValue & 0xC0) | kDefaultSetup[i].uValue);
        pair.uSetting = static_cast<BYTE>((pair.uSetting & 0xF8) | kDefaultSetup[i].uSetting);
    }
    for (REPAIR_GROUP& group : player.aRepair) {
        group.uRepairMinutes &= 0xC0;
        group.uCondition = static_cast<BYTE>((group.uCondition & 0x80) | kUndamaged);
    }
    std::memset(player.auCarriedDamage, 0, sizeof player.auCarriedDamage);
}

// Needs gpGame_Data set beforehand, because the last step copies from the record into the block it
// points to. That copy comes after the defaults are in place; moved up, it would work from values
// not yet reset.
void SetDefaultGameInfo(GAME_INFO& info)
{
    QvLog(QvFormatString("GAME_INFO is using %d bytes", static_cast<int>(kGameInfoSize)));
    info.uMagic = GAME_INFO_MAGIC;
    info.uSize = kGameInfoSize;
    info.uKey = DrawKey();
    info.uKeyComplement = ~info.uKey;

    ClearInGameData(&info.GameData);
    SetDefaultOptions(info);
    SetDefaultGameChoice(info);
    for (int p = 0; p < 2; ++p)
        SetDefaultPlayer(info.aPlayers[p], p);
    for (PLAYER_CONTROLS& controls : info.aControllerControls)
        controls.nControllerType = -1;
    for (PLAYER_INFO& player : info.NetPlayers.aPlayers) {
        player.uPlayerId = 0;
        player.uActive = 0;
        player.uJoining = 0;
        player.uNetResult = 0;
        player.szName[0] = '\0';
    }
    info.Records = gDefaultRecordTables;

    QvLog("Ensure that the in game data is initialised: pGameInfo, gpGame_Data (gpqv_shared_data)");
    CopyFrontendDataToGameData(&info, gpGame_Data);
}

// What makes a loaded settings file unfit to be taken, or empty when it can be taken.
std::string SettingsFileDamage(const void* block, DWORD size)
{
    // The size must match before the cast below, or the checks would read past the end of a short
    // block.
    if (size != kGameInfoSize)
        return std::to_string(size) + " bytes, not " + std::to_string(kGameInfoSize);
    const char* damage = SettingsImageDamage(*static_cast<const GAME_INFO*>(block));
    return damage ? damage : "";
}

std::string SettingsFilePath()
{
    const char* folder = QvGetHardDrivePath();
    return HostMapPath((std::string(folder ? folder : "") + SETTINGS_FILE_NAME).c_str());
}

// A damaged file is moved aside, not written over by the next save: what the player had there
// may still be worth having.
void SetAsideDamagedSettings(const std::string& damage)
{
    const std::string path = SettingsFilePath();
    const std::string line = "the settings file " + path + " is damaged (" + damage + "); " + HostKeepAside(path) +
                             " and the game starts from the defaults";
    HostWarn("Quorvel Rally: " + line);
    QvLog(line.c_str());
}

// Takes a loaded settings image; returns whether it was taken.
bool TakeSettingsImage(const void* block, DWORD size)
{
    if (!block)
        return false;
    if (const std::string damage = SettingsFileDamage(block, size); !damage.empty()) {
        SetAsideDamagedSettings(damage);
        return false;
    }
    // Copied in place, so gpGame_Data, when it points into this record, stays valid and now sees
    // the loaded block. The key bindings can be applied only after this, since they are read out
    // of pGameInfo.
    std::memcpy(pGameInfo, block, kGameInfoSize);
    std::memset(&pGameInfo->NetPlayers, 0, sizeof pGameInfo->NetPlayers);
    ApplyPlayerKeyBindings();
    for (const PLAYER_INFO& player : pGameInfo->aPlayers) {
        const PLAYER_CONTROLS& controls = player.Controls;
        if (controls.nControllerType == -1)
            continue;
        // Numbers 0 to 17 are valid. A larger one is reported and skipped, and the rest of the
        // file is still taken.
        if (controls.uControllerNumber >= kControllers) {
            QvTryBoolFailed(QvFormatString("Settings name controller %d, there are %d",
                                           controls.uControllerNumber, kControllers),
                            __LINE__, kSource);
            continue;
        }
        QvSetControllerType(controls.uControllerNumber, controls.nControllerType);
    }
    return true;
}

void HandOptionsToEngine(const GRAPHICS_OPTIONS& graphics)
{
    QvSetDisplayDevice(graphics.uDisplayDevice);
    QvSetHardwareClass(graphics.uHardwareClass);
    QvSetObjectDetailLimit(graphics.uObjectPriority);
    // The engine's switch is the reverse of the option: detail 0 turns low textures on, anything
    // else turns them off.
    QvSetLowTextureDetail(graphics.uTextureDetail == 0 ? 1 : 0);
    QvSet3DBitmapsEnabled((graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) ? 1 : 0);
}

}  // namespace

GAME_INFO gGameInfo;
GAME_INFO* pGameInfo = &gGameInfo;

// The menu slides need a clock above the limit; exactly 198,000,000 Hz does not get them.
BYTE DefaultDisplayBits(DWORD cpuClockHz)
{
    BYTE bits = GRAPHICS_CALL_ICONS | (2 << GRAPHICS_INFO_LEVEL_SHIFT) | GRAPHICS_WEATHER_EFFECTS |
                GRAPHICS_3D_BITMAPS;
    if (cpuClockHz > kFastCpuClockHz)
        bits |= GRAPHICS_MENU_SLIDES;
    return bits;
}

// A record that is already valid keeps its contents and only has gpGame_Data set. That pointer is
// set first because SetDefaultGameInfo uses it. The return value is 1 either way.
int InitialiseGameInfo(GAME_INFO* info)
{
    gpGame_Data = &info->GameData;
    if (!IsValidGameInfo(*info))
        SetDefaultGameInfo(*info);
    return 1;
}

int LoadConfigFile()
{
    void* block = QvMallocLoadFile(SETTINGS_FILE_NAME, QV_PATH_HARD_DRIVE);
    // The size is that of the last file loaded, so it is asked for before any other file is
    // touched.
    const bool taken = TakeSettingsImage(block, block ? QvGetLastFileSize() : 0);
    if (block)
        QvHeapFree(block);
    // With no file taken, the hardware class comes from the separate hardware setting; the other
    // options stay as the record held them.
    if (!taken)
        pGameInfo->Options.Graphics.uHardwareClass = static_cast<BYTE>(QvReadHardwareSetting());
    HandOptionsToEngine(pGameInfo->Options.Graphics);
    // The engine runs a class beyond its highest as another; the display page and the file keep
    // the class that runs, not one the page has no name for.
    pGameInfo->Options.Graphics.uHardwareClass = static_cast<BYTE>(QvGetHardwareClass());
    return taken ? 1 : 0;
}

void SaveConfigFile()
{
    // While a demo runs nothing is written, and the settings file keeps what it had.
    if (pGameInfo->uFlags & GAME_FLAG_DEMO)
        return;
    // The log alone would leave the player believing the settings kept.
    if (!QvSaveFile(SETTINGS_FILE_NAME, QV_PATH_HARD_DRIVE, pGameInfo, kGameInfoSize))
        HostWarn("Quorvel Rally: the settings could not be written to " + SettingsFilePath() +
                 "; changes to them will be lost when the game ends");
}

void SetDefaultPlayerKeys(int player)
{
    if (player < 0 || player > 1) {
        QvTryBoolFailed(QvFormatString("No default keys for player %d", player), __LINE__, kSource);
        return;
    }
    for (const KEY_BINDING_DEFAULT& binding : kDefaultKeys)
        QvSetKeyBinding(player, binding.uAction, binding.auKey[player]);
}

void SetDefaultPlayerControls(int player)
{
    SetDefaultPlayerKeys(player);
    // The call above has already reported a bad number but returns nothing, so the range is tested
    // again before aPlayers is indexed.
    if (player < 0 || player > 1)
        return;
    QvSetControllerType(player, CONTROLLER_KEYBOARD);
    SetKeyboardControls(pGameInfo->aPlayers[player].Controls, player);
}

// Carries both players' saved slots from the record to the engine, the opposite direction to
// SetKeyboardControls.
void ApplyPlayerKeyBindings()
{
    for (int p = 0; p < 2; ++p) {
        const PLAYER_CONTROLS& controls = pGameInfo->aPlayers[p].Controls;
        for (int slot = 0; slot < kControlSlots; ++slot)
            QvSetKeyBinding(p, controls.auActionCodes[slot], controls.anKeyCodes[slot]);
    }
}
