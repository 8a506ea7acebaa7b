// Files by Windows path (mapped by HostMapPath): create, read, write, seek, flush, delete, and
// the search for a file by name.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr int MAX_PATH = 260;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

HANDLE CreateFile(LPCSTR fileName, DWORD access, DWORD shareMode, LPVOID security, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPVOID overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);
BOOL DeleteFile(LPCSTR fileName);
// The name may end in a pattern with '*' and '?', matched without regard to case.
HANDLE FindFirstFile(LPCSTR fileName, WIN32_FIND_DATA* found);
BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* found);
BOOL FindClose(HANDLE search);

// The whole of a file by Windows path; empty when it is missing, a folder or cannot be read.
std::vector<std::uint8_t> HostReadWholeFile(LPCSTR fileName);

// Moves a damaged file (a host path) aside for its owner to look at, never over an earlier copy:
// to <path>.bad, then <path>.bad2 to <path>.bad9; once all nine are there, the ninth is the one
// replaced, so that the copies stop piling up. Says so as the reports put it: "it is kept as
// <aside>", or "it could not be moved to <aside>" when the move failed.
std::string HostKeepAside(const std::string& path);
