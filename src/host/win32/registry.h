// The registry as the game uses it: one key, HKEY_LOCAL_MACHINE\SOFTWARE\Ostrevane\Rally\1.00,
// whose string values live in "registry.ini" in the game's home folder as "name = value"
// lines. Keys are opened level by level or several levels at once; names of keys and values
// compare without regard to case, as on Windows. The file is read on every query and rewritten
// through a temporary file and a rename on every change, so a changed file is seen at once and
// an interrupted write never loses the old one.
#pragma once

#include "host/win32/windef.h"

#include <string>
#include <string_view>
#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_SZ = 1;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                    REGSAM access, void* security, PHKEY result, DWORD* disposition);
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegCloseKey(HKEY key);

// The file behind the key, and its reader and writer (also used to write a new home).
struct RegistryValue {
    std::string name;
    std::string text;
};
using RegistryValues = std::vector<RegistryValue>;

constexpr const char* kRegistryFileName = "registry.ini";

std::string HostRegistryFilePath();
// Why the text cannot be a registry file (every line blank, a comment or "name = value", and
// text only), or empty when it can.
std::string HostRegistryTextDamage(std::string_view text);
// Moves a damaged registry file aside (as <path>.bad, or a numbered copy beside earlier ones) and
// says so in one sentence; empty when the file is missing or sound.
std::string HostSetAsideDamagedRegistryFile(const std::string& path);
bool HostReadRegistryFile(const std::string& path, RegistryValues& values);
bool HostWriteRegistryFile(const std::string& path, const RegistryValues& values);
