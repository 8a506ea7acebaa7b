/*
 * Reads the settings as text through QvReadRegistryString, and the other functions interpret that
 * text: a language index, a number or a path to probe. They share one static buffer, so each
 * result has to be used or copied before the next read.
 */
#include "engine/sys/regsettings.h"

#include "host/win32/file.h"
#include "host/win32/registry.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::array<const char*, 4> kSettingsKey = {"SOFTWARE", "Ostrevane", "Rally", "1.00"};
constexpr std::array<std::string_view, 5> kLanguages = {"ENGLISH", "FRENCH", "GERMAN", "SPANISH", "ITALIAN"};
// Every copy of the game data holds this car model.
constexpr std::string_view kProbeFile = "\\game\\objects\\cars\\kestra.c3d";

char gRegistryString[QV_REGISTRY_STRING_SIZE];

}  // namespace

char* QvReadRegistryString(const char* valueName)
{
    // Slot 0 is the predefined root, and each key opened is the parent of the next.
    std::array<HKEY, kSettingsKey.size() + 1> keys{};
    keys[0] = HKEY_LOCAL_MACHINE;
    std::size_t opened = 0;
    while (opened < kSettingsKey.size() &&
           RegOpenKeyEx(keys[opened], kSettingsKey[opened], 0, KEY_READ, &keys[opened + 1]) == ERROR_SUCCESS)
        ++opened;
    DWORD size = sizeof gRegistryString;
    DWORD type = 0;
    // A missing key, a failed query (a value too long for the buffer included) and a value that
    // isn't a string all end as an empty text.
    if (opened != kSettingsKey.size() ||
        RegQueryValueEx(keys[opened], valueName, nullptr, &type, reinterpret_cast<BYTE*>(gRegistryString), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        gRegistryString[0] = '\0';
    // Registry strings may be stored without a terminator, so the last byte is forced to zero.
    gRegistryString[sizeof gRegistryString - 1] = '\0';
    // Closes from the innermost key outwards and stops before slot 0, which wasn't opened here.
    for (; opened > 0; --opened)
        RegCloseKey(keys[opened]);
    return gRegistryString;
}

WORD QvReadLanguageSetting()
{
    // The match is exact and case-sensitive, so "French" reads as 0.
    const std::string_view language = QvReadRegistryString("Language");
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (language == kLanguages[i])
            return static_cast<WORD>(i);
    }
    return 0;
}

int QvReadHardwareSetting()
{
    return std::atoi(QvReadRegistryString("Hardware"));
}

int QvIsGameCDPresent()
{
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", QvReadRegistryString("CDPath"));
    std::size_t length = std::strlen(path);
    // The probe path brings its own leading backslash, so "D:\" is cut to "D:" first.
    if (length > 0 && path[length - 1] == '\\')
        path[--length] = '\0';
    if (length + kProbeFile.size() >= sizeof path)
        return 0;
    std::memcpy(path + length, kProbeFile.data(), kProbeFile.size());
    path[length + kProbeFile.size()] = '\0';
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}
