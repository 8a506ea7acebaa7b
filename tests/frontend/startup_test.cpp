/*
 * Checks three things done around the front end's start: graphics defaults chosen from a hardware
 * class, data and settings paths taken from the registry, and the Num Lock state saved and put
 * back. The registry tests write a value with SetRegistryValue, run the start-up function, then
 * read the result from pGameInfo, the engine's getters or the disk. Values stay set between the
 * cases of a loop, so each case writes its own before the call.
 */
#include "frontend/startup.h"

#include "engine/3d/3dbmp.h"
#include "engine/3d/rendr.h"
#include "engine/sys/file.h"
#include "engine/sys/regsettings.h"
#include "frontend_fixture.h"
#include "host/win32/path.h"
#include "host/win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using frontend_fixture::FrontendTest;

void SetRegistryValue(const char* name, const char* value)
{
    HKEY key = nullptr;
    // RegOpenKeyEx does not create a key, so this one must already exist. A failed ASSERT leaves
    // only this helper; the calling test carries on.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ostrevane\\Rally\\1.00", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating null, so "12" is stored as 3 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
}

// The graphics defaults of a first run by the registry's hardware class; any class outside 0 to
// 7 counts as class 7.
TEST_F(FrontendTest, TheFirstRunDefaultsFollowTheHardwareClass)
{
    StartFrontend();
    const struct {
        const char* hardware;
        BYTE objects, view, car;
        bool weather, bitmaps;
        BYTE screen, textures;
    } kCases[] = {
        {"0", 1, 2, 2, true, false, 2, 1}, {"1", 1, 2, 2, true, true, 0, 1},  {"3", 0, 0, 0, false, false, 0, 0},
        {"4", 1, 1, 1, true, true, 0, 0},  {"7", 1, 2, 2, true, true, 2, 1},  {"12", 1, 2, 2, true, true, 2, 1},
        {"-1", 1, 2, 2, true, true, 2, 1},
    };
    for (const auto& c : kCases) {
        SetRegistryValue("Hardware", c.hardware);
        // What the settings-file loader handed the engine before: the defaults of no class.
        QvSet3DBitmapsEnabled(!c.bitmaps);
        // No case expects a limit of 3, so the last check of the loop passes only if
        // SetFirstRunDefaults hands its own limit to the engine.
        QvSetObjectDetailLimit(3);
        SetFirstRunDefaults();
        const GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
        EXPECT_EQ(graphics.uObjectPriority, c.objects) << c.hardware;
        EXPECT_EQ(graphics.auViewDetail[0], c.view) << c.hardware;
        EXPECT_EQ(graphics.auViewDetail[1], c.view) << c.hardware;
        EXPECT_EQ(graphics.uCarResolution, c.car) << c.hardware;
        EXPECT_EQ((graphics.uDisplayBits & GRAPHICS_WEATHER_EFFECTS) != 0, c.weather) << c.hardware;
        EXPECT_EQ((graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) != 0, c.bitmaps) << c.hardware;
        EXPECT_EQ(graphics.uScreenSize, c.screen) << c.hardware;
        EXPECT_EQ(graphics.uTextureDetail, c.textures) << c.hardware;
        // The last display device is expected whatever the class.
        EXPECT_EQ(graphics.uDisplayDevice, QvGetNumDisplayDevices() - 1);
        EXPECT_EQ(QvGet3DBitmapsEnabled() != 0, c.bitmaps) << c.hardware << ": the stages draw what the page shows";
        EXPECT_EQ(QvGetObjectDetailLimit(), c.objects) << c.hardware;
    }
}

TEST_F(FrontendTest, TheDataPathsComeFromTheRegistryWithOrWithoutATrailingBackslash)
{
    // A missing backslash is added and a present one is not doubled; an empty value gives a path
    // on q: instead.
    const struct {
        const char* registry;
        const char* path;
    } kCases[] = {{"d:\\", "d:\\new_fe\\"}, {"d:\\data", "d:\\data\\new_fe\\"}, {"d:\\data\\", "d:\\data\\new_fe\\"},
                  {"", "q:\\new_fe\\"}};
    for (const auto& c : kCases) {
        SetRegistryValue("CDPath", c.registry);
        SetupPathsFromRegistry();
        EXPECT_STREQ(QvGetCDPath(), c.path) << c.registry;
    }
}

// A registry that names no settings folder leaves the game its default one: the settings are
// written there, its save folder made as an installer would have, rather than lost at every save.
TEST_F(FrontendTest, WithoutASettingsFolderInTheRegistryTheSettingsAreKeptInTheDefaultOne)
{
    const std::filesystem::path folder = HostMapPath("c:\\ostrevan");
    SetRegistryValue("HDPath", "");
    SetupPathsFromRegistry();
    InitialiseGameInfo(pGameInfo);
    SaveConfigFile();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "zevurud/save/zeVurud.cfg"));
    // EXPECT does not stop the test, so the folder is removed even when the check fails.
    std::filesystem::remove_all(folder);
}

TEST_F(FrontendTest, NumLockIsRestoredToItsStateBeforeTheFrontEnd)
{
    for (const BYTE before : {0, 1}) {
        BYTE keys[256] = {};
        // Bit 0 of a key's state is its toggle, so 1 means Num Lock is on.
        keys[VK_NUMLOCK] = before;
        SetKeyboardState(keys);
        // Saving has to come before SetNumLock; afterwards the saved state would be 1 in both
        // cases, and the case starting at 0 would fail.
        SaveNumLockState();
        SetNumLock(1);
        EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
        RestoreNumLock();
        EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, before);
    }
}

}  // namespace
