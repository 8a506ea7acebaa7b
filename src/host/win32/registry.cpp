/*
 * Serves registry calls from a text file and a small table of open keys. A handle is a slot number
 * whose entry tells how deep in the one key path it points, and values can be read or set only at
 * the full depth. Queries parse the file afresh, and changes read it, alter the list and write it
 * all back. The Reg functions take gRegistryMutex on entry, and the helpers rely on that, since
 * they do not lock themselves. The Host functions take no lock either.
 */
#include "host/win32/registry.h"

#include "host/win32/file.h"
#include "host/win32/path.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

// The one key the file holds, level by level below HKEY_LOCAL_MACHINE.
constexpr std::array<std::string_view, 4> kGameKey = {"SOFTWARE", "Ostrevane", "Rally", "1.00"};
constexpr int kGameKeyDepth = static_cast<int>(kGameKey.size());
constexpr int kMaxOpenKeys = 64;

// An open key is how many levels of the game key it reaches; 0 marks a free slot.
std::array<int, kMaxOpenKeys> gOpenKeyDepth{};
std::mutex gRegistryMutex;

// The casts to unsigned char matter: std::tolower is undefined for negative values other than EOF,
// which a signed char above 0x7F would give.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The result is a view into the caller's text and lives no longer than that text does.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool RegistryFileExists()
{
    std::FILE* file = std::fopen(HostRegistryFilePath().c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

// The depth of a key handle: -1 for a handle that is not an open key, 0 for the root.
int KeyDepth(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return 0;
    // A handle is the slot index plus one, so 1 means entry 0 and 64 means entry 63. That keeps
    // null from being a valid key, and the root's value lies far above the range.
    const auto slot = reinterpret_cast<std::uintptr_t>(key);
    if (slot == 0 || slot > kMaxOpenKeys)
        return -1;
    const int depth = gOpenKeyDepth[slot - 1];
    // A free slot holds 0, which is also the root's depth, so it is turned into -1 here; a closed
    // handle would otherwise pass for the root.
    return depth > 0 ? depth : -1;
}

// Follows a sub-key path ("A\B\C", one or several levels, possibly empty) down the game key.
// Returns the depth reached, or -1 when the path leaves the game key.
int FollowSubKey(int depth, LPCSTR subKey)
{
    // A null or empty path leaves the depth as it is, so opening it on an open key gives a second
    // handle to the same level.
    std::string_view rest = subKey ? subKey : "";
    while (!rest.empty()) {
        const auto cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        // Empty parts are skipped, so doubled, leading and trailing backslashes do no harm. From
        // the root, "software\\Ostrevane\" matches two levels and returns 2.
        if (part.empty())
            continue;
        // The depth is tested first because kGameKey[depth] would lie past the array once the full
        // path has been reached.
        if (depth >= kGameKeyDepth || !SameName(part, kGameKey[depth]))
            return -1;
        ++depth;
    }
    return depth;
}

// Checks the arguments of an open or a create and finds the depth that the sub-key reaches
// (-1 when it leaves the game key).
LONG FindSubKey(HKEY key, LPCSTR subKey, PHKEY result, int& depth)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    const int from = KeyDepth(key);
    if (from < 0)
        return ERROR_INVALID_HANDLE;
    // ERROR_SUCCESS means only that the arguments were good. The depth may still be -1, or 0 for
    // an empty path at the root, and the callers turn both into their own error.
    depth = FollowSubKey(from, subKey);
    return ERROR_SUCCESS;
}

// Takes the lowest free slot. The depth must be at least 1, because storing 0 would leave the slot
// marked free; both callers reject smaller depths first. With all 64 slots in use the result is
// ERROR_ACCESS_DENIED and *result is untouched.
LONG OpenSlot(int depth, PHKEY result)
{
    for (int slot = 0; slot < kMaxOpenKeys; ++slot) {
        if (gOpenKeyDepth[slot] == 0) {
            gOpenKeyDepth[slot] = depth;
            *result = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(slot + 1));
            return ERROR_SUCCESS;
        }
    }
    return ERROR_ACCESS_DENIED;
}

RegistryValue* FindValue(RegistryValues& values, std::string_view name)
{
    for (RegistryValue& value : values) {
        if (SameName(value.name, name))
            return &value;
    }
    return nullptr;
}

// One line of the file (its line feed taken off): blank, a comment, or "name = value".
std::string LineDamage(std::string_view line)
{
    // One carriage return at the end is allowed, so files with Windows line ends pass; anywhere
    // else it counts as a control character.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    for (const char c : line) {
        // As an unsigned byte, anything from 0x80 up is above ' ' and passes, so accented or UTF-8
        // text is not taken for damage.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < ' ' && c != '\t') || byte == 0x7F)
            return "a control character";
    }
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return {};
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || Trim(text.substr(0, equals)).empty())
        return "a line that is not name = value";
    return {};
}

}  // namespace

std::string HostRegistryTextDamage(std::string_view text)
{
    int number = 1;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (const std::string damage = LineDamage(text.substr(0, end)); !damage.empty())
            return damage + " in line " + std::to_string(number);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
    }
    return {};
}

std::string HostSetAsideDamagedRegistryFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    const std::string damage = HostRegistryTextDamage(text);
    if (damage.empty())
        return {};
    return path + " is damaged (" + damage + "); " + HostKeepAside(path);
}

std::string HostRegistryFilePath()
{
    return HostHomePath() + "/" + kRegistryFileName;
}

// Replaces the contents of values. False means the file could not be opened or a read error
// occurred, and after a read error the list may hold just the lines read so far.
bool HostReadRegistryFile(const std::string& path, RegistryValues& values)
{
    values.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string line;
    for (int c = std::fgetc(file);; c = std::fgetc(file)) {
        // The end of the file is handled like a line feed, so a last line without one still
        // counts.
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // The first '=' divides the line, so "a = b = c" gives the name "a" and the text "b = c".
        // Lines without '=' or with a blank name add nothing, and of repeated names the first one
        // wins.
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            const std::string_view text = line;
            const std::string_view name = Trim(text.substr(0, equals));
            if (!name.empty() && !FindValue(values, name))
                values.push_back({std::string(name), std::string(Trim(text.substr(equals + 1)))});
        }
        line.clear();
        if (c == EOF)
            break;
    }
    const bool readWell = !std::ferror(file);
    std::fclose(file);
    return readWell;
}

// Writes the whole list beside the target and then renames it over the old file. An empty list
// gives an empty file, which is how a new key is made.
bool HostWriteRegistryFile(const std::string& path, const RegistryValues& values)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool written = true;
    for (const RegistryValue& value : values)
        written = written && std::fprintf(file, "%s = %s\n", value.name.c_str(), value.text.c_str()) > 0;
    // On the disk before it replaces the old file, as the settings are: a power cut just after
    // the rename could otherwise leave an empty registry, which names no data folder to start from.
    written = written && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    // fclose stands first so that it runs even after a failed write; its own result counts too, as
    // closing can report a late write error.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    std::lock_guard lock(gRegistryMutex);
    int depth = 0;
    if (const LONG error = FindSubKey(key, subKey, result, depth); error != ERROR_SUCCESS)
        return error;
    // A key counts as existing only while the file does, so even "SOFTWARE" alone is not found
    // before the file has been made.
    if (depth <= 0 || !RegistryFileExists())
        return ERROR_FILE_NOT_FOUND;
    return OpenSlot(depth, result);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                    DWORD* disposition)
{
    std::lock_guard lock(gRegistryMutex);
    int depth = 0;
    if (const LONG error = FindSubKey(key, subKey, result, depth); error != ERROR_SUCCESS)
        return error;
    if (depth <= 0)
        return ERROR_ACCESS_DENIED;
    DWORD made = REG_OPENED_EXISTING_KEY;
    // Only the full path makes the file. Creating "SOFTWARE" alone just hands out a handle of
    // depth 1 and reports an existing key.
    if (depth == kGameKeyDepth && !RegistryFileExists()) {
        if (!HostWriteRegistryFile(HostRegistryFilePath(), {}))
            return ERROR_WRITE_FAULT;
        made = REG_CREATED_NEW_KEY;
    }
    if (disposition)
        *disposition = made;
    return OpenSlot(depth, result);
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    std::lock_guard lock(gRegistryMutex);
    const int depth = KeyDepth(key);
    if (depth < 0)
        return ERROR_INVALID_HANDLE;
    RegistryValues values;
    if (depth != kGameKeyDepth || !valueName || !HostReadRegistryFile(HostRegistryFilePath(), values))
        return ERROR_FILE_NOT_FOUND;
    const RegistryValue* value = FindValue(values, valueName);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = REG_SZ;
    const auto needed = static_cast<DWORD>(value->text.size() + 1);
    if (!dataSize)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The caller's room is read before the needed size overwrites it. For the text "640" the size
    // is 4 with its terminator: a null buffer just learns that, room for 3 gives ERROR_MORE_DATA
    // and copies nothing, and room for 4 gets the text.
    const DWORD room = *dataSize;
    *dataSize = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    std::memcpy(data, value->text.c_str(), needed);
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    std::lock_guard lock(gRegistryMutex);
    const int depth = KeyDepth(key);
    if (depth < 0)
        return ERROR_INVALID_HANDLE;
    if (depth != kGameKeyDepth)
        return ERROR_ACCESS_DENIED;
    if (!valueName || !*valueName || type != REG_SZ || (!data && dataSize))
        return ERROR_INVALID_PARAMETER;
    const auto* bytes = reinterpret_cast<const char*>(data);
    // The text ends at the first null byte or at dataSize, whichever comes first, so "abc" is
    // stored alike whether or not the caller counted the terminator.
    std::string text(bytes ? bytes : "", bytes ? strnlen(bytes, dataSize) : 0);
    const std::string_view name = valueName;
    // A line of the file holds one value: names with '=' and texts or names across lines
    // would not read back as written.
    if (name.find_first_of("=\r\n") != std::string_view::npos || Trim(name) != name ||
        text.find_first_of("\r\n") != std::string::npos || Trim(text) != text)
        return ERROR_INVALID_PARAMETER;
    const std::string path = HostRegistryFilePath();
    RegistryValues values;
    // A failed read stops the change here; writing back a partial list would drop the values that
    // were not read.
    if (!HostReadRegistryFile(path, values))
        return ERROR_FILE_NOT_FOUND;
    // An existing value keeps the spelling of its name from the file, and only its text is
    // replaced.
    if (RegistryValue* value = FindValue(values, name))
        value->text = std::move(text);
    else
        values.push_back({std::string(name), std::move(text)});
    return HostWriteRegistryFile(path, values) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(gRegistryMutex);
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    if (KeyDepth(key) < 0)
        return ERROR_INVALID_HANDLE;
    // The slot is free at once and the next open may reuse it, so a closed handle can later stand
    // for a different key.
    gOpenKeyDepth[reinterpret_cast<std::uintptr_t>(key) - 1] = 0;
    return ERROR_SUCCESS;
}
