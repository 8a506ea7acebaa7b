/*
 * Carries the Win32 file and search calls out on POSIX descriptors and directory listings.
 * CreateFile and FindFirstFile map the path, build an OpenFile or a Search and register it; the
 * pointer to that object is the handle. The other handle calls look it up in gHandles first, so an
 * unknown handle, or one of the wrong kind, fails without being followed. CloseHandle or FindClose
 * takes the object out of the set and destroys it. HostReadWholeFile is built on these same calls,
 * while HostKeepAside works on a host path directly.
 */
#include "host/win32/file.h"

#include "host/win32/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kAsideCopies = 9;

std::string AsideCopyName(const std::string& path, int copy)
{
    return path + ".bad" + (copy == 1 ? std::string() : std::to_string(copy));
}

// Picks the first free name: ".bad", then ".bad2" up to ".bad9". The ninth is returned without a
// check, so once all are taken it is the one used again.
std::string AsideName(const std::string& path)
{
    int copy = 1;
    struct stat info;
    // lstat does not follow links, so a dangling link still counts as a name in use.
    while (copy < kAsideCopies && ::lstat(AsideCopyName(path, copy).c_str(), &info) == 0)
        ++copy;
    return AsideCopyName(path, copy);
}

// The virtual destructor lets Release destroy either kind through the base, and makes the
// dynamic_cast that tells them apart possible.
struct HostObject {
    virtual ~HostObject() = default;
};

struct OpenFile : HostObject {
    int fd;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() override { ::close(fd); }
};

// The matches are gathered once by FindFirstFile; next is the index of the one FindNextFile hands
// out.
struct Search : HostObject {
    std::vector<WIN32_FIND_DATA> matches;
    size_t next = 0;
};

// Every handle given out, so that a stale or made-up handle is refused instead of followed.
std::mutex gHandlesMutex;
// Owns its objects through raw pointers, from Register until Release; touch it only with
// gHandlesMutex held.
std::set<HostObject*> gHandles;

HANDLE Register(std::unique_ptr<HostObject> object)
{
    std::lock_guard lock(gHandlesMutex);
    // The handle is the HostObject pointer itself, not one to the derived type, so that the cast
    // back from HANDLE in Lookup and Release is exact.
    HostObject* raw = object.release();
    gHandles.insert(raw);
    return raw;
}

template <typename T>
T* Lookup(HANDLE handle)
{
    std::lock_guard lock(gHandlesMutex);
    // The set is searched by pointer value, and the object is dereferenced only once found there.
    // A handle of another kind gives null through the cast.
    auto found = gHandles.find(static_cast<HostObject*>(handle));
    return found == gHandles.end() ? nullptr : dynamic_cast<T*>(*found);
}

template <typename T>
BOOL Release(HANDLE handle)
{
    // Declared outside the locked block so that the destructor, which may close a descriptor, runs
    // after the mutex is released.
    std::unique_ptr<HostObject> owned;
    {
        std::lock_guard lock(gHandlesMutex);
        auto found = gHandles.find(static_cast<HostObject*>(handle));
        if (found == gHandles.end() || !dynamic_cast<T*>(*found))
            return FALSE;
        owned.reset(*found);
        gHandles.erase(found);
    }
    return TRUE;
}

// Translates the access and disposition into open flags, or -1 for an unknown disposition. Access
// without GENERIC_WRITE opens read-only, even when GENERIC_READ is absent too.
int OpenFlags(DWORD access, DWORD disposition)
{
    int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS: return flags | O_CREAT | O_TRUNC;
    case OPEN_EXISTING: return flags;
    case OPEN_ALWAYS: return flags | O_CREAT;
    case TRUNCATE_EXISTING: return flags | O_TRUNC;
    default: return -1;
    }
}

void FillFound(WIN32_FIND_DATA* found, const std::string& name, const struct stat& info)
{
    *found = {};
    found->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    auto size = static_cast<std::uint64_t>(info.st_size);
    // The size is split in two halves: 5 GiB gives high 1 and low 1073741824.
    found->nFileSizeLow = static_cast<DWORD>(size);
    found->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    std::snprintf(found->cFileName, sizeof found->cFileName, "%s", name.c_str());
}

}  // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD access, DWORD, LPVOID, DWORD disposition, DWORD, HANDLE)
{
    int flags = OpenFlags(access, disposition);
    // Truncation needs write access, because O_TRUNC on a read-only open is not defined by POSIX.
    if (!fileName || flags < 0 || (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
        return INVALID_HANDLE_VALUE;
    int fd = ::open(HostMapPath(fileName).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    struct stat info;
    // POSIX lets a folder be opened for reading, so folders have to be turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return Register(std::make_unique<OpenFile>(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPVOID)
{
    if (bytesRead)
        *bytesRead = 0;
    OpenFile* open = Lookup<OpenFile>(file);
    if (!open || (!buffer && bytesToRead))
        return FALSE;
    DWORD total = 0;
    // One read may return less than asked, so it repeats until the count is met or the file ends.
    // Reaching the end is a success with a smaller count; an error returns FALSE with *bytesRead
    // still 0.
    while (total < bytesToRead) {
        ssize_t got = ::read(open->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FALSE;
        if (got == 0)
            break;
        total += static_cast<DWORD>(got);
    }
    if (bytesRead)
        *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, LPVOID)
{
    if (bytesWritten)
        *bytesWritten = 0;
    OpenFile* open = Lookup<OpenFile>(file);
    if (!open || (!buffer && bytesToWrite))
        return FALSE;
    DWORD total = 0;
    while (total < bytesToWrite) {
        ssize_t put = ::write(open->fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        total += static_cast<DWORD>(put);
    }
    // Unlike a failed read, a write that stops partway reports the bytes it did put before
    // returning FALSE.
    if (bytesWritten)
        *bytesWritten = total;
    return total == bytesToWrite;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod)
{
    OpenFile* open = Lookup<OpenFile>(file);
    // Indexed by moveMethod, in the order FILE_BEGIN, FILE_CURRENT, FILE_END; the check below
    // keeps the index in range.
    constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!open || moveMethod > FILE_END)
        return INVALID_SET_FILE_POINTER;
    // With a high half the low one is taken as unsigned: high 1 and low 0 is 4294967296, high -1
    // and low -16 is -16. Without it the distance is signed by itself, so -16 moves back 16 bytes.
    std::int64_t offset = distanceHigh ? (std::int64_t{*distanceHigh} << 32) | static_cast<DWORD>(distance)
                                       : std::int64_t{distance};
    off_t at = ::lseek(open->fd, static_cast<off_t>(offset), kWhence[moveMethod]);
    if (at < 0)
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
    return static_cast<DWORD>(at);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    OpenFile* open = Lookup<OpenFile>(file);
    struct stat info;
    if (!open || ::fstat(open->fd, &info) != 0)
        return INVALID_FILE_SIZE;
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE file)
{
    OpenFile* open = Lookup<OpenFile>(file);
    return open && ::fsync(open->fd) == 0;
}

BOOL CloseHandle(HANDLE object)
{
    // Every registered object is a HostObject, so this closes searches as well as files, while
    // FindClose accepts searches only.
    return Release<HostObject>(object);
}

BOOL DeleteFile(LPCSTR fileName)
{
    if (!fileName)
        return FALSE;
    std::string mapped = HostMapPath(fileName);
    struct stat info;
    if (::stat(mapped.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return FALSE;
    return ::unlink(mapped.c_str()) == 0;
}

// Lists the whole folder at once, so files added or removed later don't change the results. Names
// match without regard to case and come in the order readdir gives them; an entry that can't be
// examined is left out.
HANDLE FindFirstFile(LPCSTR fileName, WIN32_FIND_DATA* found)
{
    if (!fileName || !found)
        return INVALID_HANDLE_VALUE;
    std::string mapped = HostMapPath(fileName);
    size_t slash = mapped.rfind('/');
    std::string folder = mapped.substr(0, slash);
    std::string pattern = mapped.substr(slash + 1);
    auto search = std::make_unique<Search>();
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            struct stat info;
            if (::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0 &&
                ::stat((folder + "/" + entry->d_name).c_str(), &info) == 0) {
                search->matches.emplace_back();
                FillFound(&search->matches.back(), entry->d_name, info);
            }
        }
        ::closedir(dir);
    }
    if (search->matches.empty())
        return INVALID_HANDLE_VALUE;
    *found = search->matches[0];
    // Match 0 has just been handed out, so FindNextFile goes on from 1.
    search->next = 1;
    return Register(std::move(search));
}

BOOL FindNextFile(HANDLE handle, WIN32_FIND_DATA* found)
{
    Search* search = Lookup<Search>(handle);
    if (!search || !found || search->next >= search->matches.size())
        return FALSE;
    *found = search->matches[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    return Release<Search>(search);
}

// Empty bytes stand for an empty file as well as for one that can't be opened, is too large or
// comes up short.
std::vector<std::uint8_t> HostReadWholeFile(LPCSTR fileName)
{
    HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    std::vector<std::uint8_t> bytes;
    DWORD read = 0;
    // A non-zero high half means 4 GiB or more, beyond what a single ReadFile count can express.
    if (size != INVALID_FILE_SIZE && high == 0) {
        bytes.resize(size);
        if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size)
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

// Renames the file and returns a phrase for the caller's message, such as "it is kept as " and the
// new name. On failure the phrase names the place it could not be moved to.
std::string HostKeepAside(const std::string& path)
{
    const std::string aside = AsideName(path);
    return (std::rename(path.c_str(), aside.c_str()) == 0 ? "it is kept as " : "it could not be moved to ") + aside;
}
