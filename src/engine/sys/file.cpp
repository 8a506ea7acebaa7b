/*
 * Joins a name to the prefix of its path kind, then loads the whole file into a heap block or
 * saves a buffer as a whole file. A load goes through zlib first: data that begins with the QVPR
 * header is unpacked from there, otherwise the file is opened again and read as it stands. The
 * prefixes, the last size, the first cut-short name and the given-up disc wait are shared state,
 * so set a path before loads that use it and read the size before the next load.
 */
#include "engine/sys/file.h"

#include "engine/sys/debug.h"
#include "engine/sys/heap.h"
#include "engine/sys/main.h"
#include "engine/sys/regsettings.h"
#include "host/backend/backend.h"
#include "host/win32/clock.h"
#include "host/win32/file.h"
#include "host/win32/keyboard.h"
#include "host/win32/output.h"
#include "host/win32/path.h"
#include "host/win32/window.h"

#include <zlib.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_file";

// QvSetHardDrivePath accepts up to MAX_PATH (260) characters; a backslash and the terminator make
// that 262, which fits here.
constexpr int kHardDrivePathSize = 264;
constexpr int kCDPathSize = 260;
constexpr int kHeaderSize = 8;
constexpr char kMagic[4] = {'Q', 'V', 'P', 'R'};
// The value GetFileSize returns on failure, so SizeOf can pass a failure straight through.
constexpr DWORD kBadSize = 0xFFFFFFFF;
constexpr DWORD kDiscPollMilliseconds = 50;

// Files converted at once into something else take the temporary heap's scratch block.
constexpr std::array<std::string_view, 8> kTempHeapExtensions = {".c3d", ".obj", ".bmp", ".sht",
                                                                 ".fon", ".shp", ".hzn", ".trg"};

char gHardDrivePath[kHardDrivePathSize];
bool gHardDrivePathSet = false;
char gCDPath[kCDPathSize];
bool gCDPathSet = false;
DWORD gLastFileSize = 0;
// Stays set until QvResetFileLayer, so later CD loads return null without waiting.
bool gCDAborted = false;
void (*gShowInsertCdPrompt)() = nullptr;
std::string gCutShortFile;

void NoteCutShort(const std::string& fullPath)
{
    if (gCutShortFile.empty())
        gCutShortFile = fullPath;
}

// Compares the last four characters, lowercased, with the table: "CAR.C3D" gives ".c3d" and
// matches, while "CAR.JPEG" gives "jpeg" and goes to the main heap.
bool GoesToTempHeap(std::string_view fullPath)
{
    if (fullPath.size() < 4)
        return false;
    char tail[4];
    for (int i = 0; i < 4; ++i)
        tail[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(fullPath[fullPath.size() - 4 + i])));
    for (std::string_view extension : kTempHeapExtensions) {
        if (extension == std::string_view(tail, 4))
            return true;
    }
    return false;
}

// The choice decides how long the data lasts: the next load of the same sort overwrites a
// temporary-heap block, while a main-heap block stays until that heap is emptied. Null means that
// the chosen heap is not set up or has no room.
void* AllocateFor(std::string_view fullPath, DWORD size)
{
    return GoesToTempHeap(fullPath) ? QvTempHeapAlloc(size) : QvHeapAlloc(size);
}

// Blocks until the disc is present or the player presses Escape, which gives up every CD load
// for the rest of the run and quits the program. No messages are handled meanwhile, but the
// keyboard goes on reaching the key table, as the system's input does while a program is busy.
// Without the quit check below a program asked to end while it waited here never ended.
void WaitForGameCD()
{
    bool prompted = false;
    while (!QvIsGameCDPresent() && !gCDAborted) {
        if (gShowInsertCdPrompt) {
            gShowInsertCdPrompt();
            prompted = true;
        }
        HostBackendPump();
        // A quit asked for from outside (Ctrl+C, SIGTERM, the script's quit) gives up the wait as
        // Escape does; the quit message stays queued for the message loop to end on.
        MSG quit;
        const bool quitWaiting = PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
        if (quitWaiting || (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
            gCDAborted = true;
            QvQuit();
        } else {
            Sleep(kDiscPollMilliseconds);
        }
    }
    // The prompt goes with the wait, so that a later wait for the disc shows it again.
    if (prompted)
        HostCloseMessageBox();
}

// Joins the prefix of the path kind and the name into full; false when the result would not
// fit a path of MAX_PATH characters.
bool JoinPath(const char* prefix, const char* name, std::string& full)
{
    full = prefix;
    full += name;
    // Strictly less, because MAX_PATH counts the terminator: 259 characters is the longest path
    // accepted.
    return full.size() < MAX_PATH;
}

// Called with the file just past the 8-byte header, and reads the unpacked data that follows. The
// caller closes the file, whatever the result.
void* ReadQvprBody(gzFile file, const std::string& fullPath, const BYTE* header)
{
    // Bytes 4 to 7 hold the unpacked size, lowest first: 00 10 00 00 gives 4096. The top byte is
    // widened before the shift, as 0x80 or more would reach the sign bit of an int.
    const DWORD size = header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<DWORD>(header[7]) << 24);
    // gzread reports its count as an int, so a size above INT_MAX could not be checked against it.
    if (size == kBadSize || size > INT_MAX) {
        QvTryBoolFailed("QvMallocLoadFile() : Error getting file size", __LINE__, kSource);
        NoteCutShort(fullPath);
        return nullptr;
    }
    void* block = AllocateFor(fullPath, size);
    if (!block)
        return nullptr;
    gLastFileSize = size;
    const int read = gzread(file, block, size);
    // gzread gives -1 on an error and a smaller count when the data ends early; both count as cut
    // short, and the report shows -1 as 0 bytes.
    if (read != static_cast<int>(size)) {
        QvTryBoolFailed(QvFormatString("QvMallocLoadFile() : Only read %d bytes of %d", read < 0 ? 0 : read,
                                       static_cast<int>(size)),
                        __LINE__, kSource);
        NoteCutShort(fullPath);
        return nullptr;
    }
    return block;
}

// The file's size in bytes, or kBadSize when it can't be measured (or is 4 GB or more).
DWORD SizeOf(HANDLE file)
{
    DWORD high = 0;
    // The high half is non-zero from 4 GB up, where the low half alone would mislead: 4 GB plus 10
    // bytes would read as 10.
    const DWORD size = GetFileSize(file, &high);
    return high ? kBadSize : size;
}

// Reads the bytes exactly as stored, so a gzip file without the QVPR header comes back still
// packed. An empty file is no failure: it yields a block of zero bytes and a last size of 0.
void* ReadPlainFile(const std::string& fullPath)
{
    HANDLE file = CreateFile(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        QvTryBoolFailed(QvFormatString("*** Error opening file '%s' for input.", fullPath.c_str()), __LINE__,
                        kSource);
        return nullptr;
    }
    const DWORD size = SizeOf(file);
    if (size == kBadSize) {
        QvTryBoolFailed("QvMallocLoadFile() : Error getting file size", __LINE__, kSource);
        CloseHandle(file);
        return nullptr;
    }
    void* block = AllocateFor(fullPath, size);
    if (!block) {
        CloseHandle(file);
        return nullptr;
    }
    gLastFileSize = size;
    DWORD read = 0;
    const BOOL readWell = ReadFile(file, block, size, &read, nullptr);
    CloseHandle(file);
    if (!readWell || read != size) {
        QvTryBoolFailed(QvFormatString("QvMallocLoadFile() : Only read %d bytes of %d", static_cast<int>(read),
                                       static_cast<int>(size)),
                        __LINE__, kSource);
        NoteCutShort(fullPath);
        return nullptr;
    }
    return block;
}

// Writes the whole buffer to a new file beside the target and moves it over the target, so a
// failed or interrupted save leaves the old file as it was.
int WriteWholeFile(const std::string& fullPath, const void* buffer, DWORD count)
{
    // Staying in the target's directory keeps the final rename on one volume, where it changes a
    // name and copies nothing.
    const std::string temporary = fullPath + ".tmp";
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QvTryBoolFailed(QvFormatString("QvSaveFile() : Could not create file %s", fullPath.c_str()), __LINE__,
                               kSource);
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, buffer, count, &written, nullptr);
    // Flushed before the rename, so that the new file does not take over the name while its data
    // is still waiting to be written.
    const BOOL flushed = wrote && FlushFileBuffers(file);
    // Closed before the rename and the delete, as Windows refuses both on a file held open without
    // delete sharing.
    CloseHandle(file);
    int result = 1;
    if (!wrote || !flushed) {
        result = QvTryBoolFailed(QvFormatString("QvSaveFile() : WriteFile() call failed (%s)", fullPath.c_str()),
                                 __LINE__, kSource);
    } else if (written != count) {
        result = QvTryBoolFailed("QvSaveFile() : Incorrect number of bytes written.", __LINE__, kSource);
    } else if (std::rename(HostMapPath(temporary.c_str()).c_str(), HostMapPath(fullPath.c_str()).c_str()) != 0) {
        result = QvTryBoolFailed(QvFormatString("QvSaveFile() : Could not replace file %s", fullPath.c_str()),
                                 __LINE__, kSource);
    }
    if (!result)
        DeleteFile(temporary.c_str());
    return result;
}

// Without a path the game can't find its files: it tells the player and quits.
void RefuseMissingPath(const char* report, const char* message, int line)
{
    QvTryBoolFailed(report, line, kSource);
    MessageBox(nullptr, message, "Error Message", MB_ICONWARNING | MB_OK);
    QvQuit();
}

}  // namespace

// A prefix that has not been set is reported but does not stop the load; the bare name is tried.
// For a CD load the wait for the disc comes before anything else, even the check for a null name.
void* QvMallocLoadFile(const char* name, int pathKind)
{
    const char* prefix = "";
    if (pathKind == QV_PATH_HARD_DRIVE) {
        if (gHardDrivePathSet)
            prefix = gHardDrivePath;
        else
            QvTryBoolFailed("QvMallocLoadFile() : HardDrive path has not been set.\nUse QvSetHardDrivePath()",
                            __LINE__, kSource);
    } else if (pathKind == QV_PATH_CD) {
        WaitForGameCD();
        if (gCDAborted)
            return nullptr;
        if (gCDPathSet)
            prefix = gCDPath;
        else
            QvTryBoolFailed("QvMallocLoadFile() : CD path has not been set.\nUse QvSetCDPath()", __LINE__, kSource);
    }
    if (!name) {
        QvTryBoolFailed("QvMallocLoadFile() : NULL filename", __LINE__, kSource);
        return nullptr;
    }
    std::string fullPath;
    if (!JoinPath(prefix, name, fullPath)) {
        QvTryBoolFailed("QvMallocLoadFile() : Filename too long", __LINE__, kSource);
        return nullptr;
    }

    // gzopen also opens uncompressed files and hands their bytes through, so a missing file is
    // caught here for both sorts, and a QVPR header is recognised without compression too.
    gzFile file = gzopen(HostMapPath(fullPath.c_str()).c_str(), "rb");
    if (!file) {
        QvTryBoolFailed(QvFormatString("*** Error opening file '%s' for input.", fullPath.c_str()), __LINE__,
                        kSource);
        return nullptr;
    }
    BYTE header[kHeaderSize];
    // A file under 8 bytes fails the first test, so memcmp never looks at bytes that were not
    // read.
    if (gzread(file, header, kHeaderSize) == kHeaderSize && std::memcmp(header, kMagic, sizeof kMagic) == 0) {
        void* block = ReadQvprBody(file, fullPath, header);
        gzclose(file);
        return block;
    }
    gzclose(file);
    return ReadPlainFile(fullPath);
}

// The pointer is into the stored string and goes stale when QvForgetCutShortFile or
// QvResetFileLayer clears it.
const char* QvCutShortFile()
{
    return gCutShortFile.empty() ? nullptr : gCutShortFile.c_str();
}

void QvForgetCutShortFile()
{
    gCutShortFile.clear();
}

// A load that fails before its block is allocated leaves the earlier figure standing, so check the
// load's result first.
DWORD QvGetLastFileSize()
{
    return gLastFileSize;
}

// The CD kind is refused. A null buffer is accepted with a count of 0, which makes an empty file.
int QvSaveFile(const char* name, int pathKind, const void* buffer, DWORD count)
{
    if (!name)
        return QvTryBoolFailed("QvSaveFile() : NULL filename", __LINE__, kSource);
    if (pathKind != QV_PATH_FULL && pathKind != QV_PATH_HARD_DRIVE)
        return QvTryBoolFailed("QvSaveFile() : Incorrect save type", __LINE__, kSource);
    if (!buffer && count)
        return QvTryBoolFailed("QvSaveFile() : NULL buffer", __LINE__, kSource);
    const char* prefix = "";
    if (pathKind == QV_PATH_HARD_DRIVE) {
        if (gHardDrivePathSet)
            prefix = gHardDrivePath;
        else
            QvTryBoolFailed("QvSaveFile() : HardDrive path has not been set.\nUse QvSetHardDrivePath()", __LINE__,
                            kSource);
    }
    std::string fullPath;
    if (!JoinPath(prefix, name, fullPath))
        return QvTryBoolFailed("QvSaveFile() : Filename is longer than MAX_PATH", __LINE__, kSource);
    return WriteWholeFile(fullPath, buffer, count);
}

// Measures the file as stored, so for a compressed one the result can differ from
// QvGetLastFileSize after a load. It neither waits for the disc nor reports an unset path. An
// empty file also gives 0.
DWORD QvGetFileSize(const char* name, int pathKind)
{
    const char* prefix = pathKind == QV_PATH_HARD_DRIVE && gHardDrivePathSet ? gHardDrivePath
                         : pathKind == QV_PATH_CD && gCDPathSet      ? gCDPath
                                                                     : "";
    if (!name) {
        QvTryBoolFailed("QvGetFileSize() : NULL filename", __LINE__, kSource);
        return 0;
    }
    std::string fullPath;
    if (!JoinPath(prefix, name, fullPath)) {
        QvTryBoolFailed("QvGetFileSize() : Filename too long", __LINE__, kSource);
        return 0;
    }
    HANDLE file = CreateFile(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        QvTryBoolFailed(QvFormatString("QvGetFileSize() : Couldn't open file %s", fullPath.c_str()), __LINE__, kSource);
        return 0;
    }
    const DWORD size = SizeOf(file);
    CloseHandle(file);
    if (size == kBadSize) {
        QvTryBoolFailed(QvFormatString("QvGetFileSize() : Error getting size of file %s", fullPath.c_str()), __LINE__,
                        kSource);
        return 0;
    }
    return size;
}

void QvSetHardDrivePath(const char* path)
{
    if (!path) {
        RefuseMissingPath("QvSetHardDrivePath() : NULL string", "Error : No HD path specified", __LINE__);
        return;
    }
    const std::size_t length = std::strlen(path);
    if (length > MAX_PATH) {
        QvTryBoolFailed("QvSetHardDrivePath() : String too long", __LINE__, kSource);
        return;
    }
    std::memcpy(gHardDrivePath, path, length + 1);
    if (length == 0 || path[length - 1] != '\\') {
        gHardDrivePath[length] = '\\';
        gHardDrivePath[length + 1] = '\0';
    }
    gHardDrivePathSet = true;
}

void QvSetCDPath(const char* path)
{
    if (!path) {
        RefuseMissingPath("QvSetCDPath() : NULL string", "Error : No CD path specified", __LINE__);
        return;
    }
    const std::size_t length = std::strlen(path);
    // Two characters are kept for the backslash and the terminator, so the longest path accepted
    // is 258.
    if (length + 2 > kCDPathSize) {
        QvTryBoolFailed("QvSetCDPath() : String too long", __LINE__, kSource);
        return;
    }
    std::memcpy(gCDPath, path, length);
    gCDPath[length] = '\\';
    gCDPath[length + 1] = '\0';
    gCDPathSet = true;
}

char* QvGetHardDrivePath()
{
    return gHardDrivePathSet ? gHardDrivePath : nullptr;
}

char* QvGetCDPath()
{
    return gCDPathSet ? gCDPath : nullptr;
}

// Clears the flags and not the path buffers, which the flags keep out of use. The prompt hook and
// the last file size survive.
void QvResetFileLayer()
{
    gHardDrivePathSet = false;
    gCDPathSet = false;
    gCDAborted = false;
    gCutShortFile.clear();
}

void QvSetInsertCdPromptHook(void (*showPrompt)())
{
    gShowInsertCdPrompt = showPrompt;
}
