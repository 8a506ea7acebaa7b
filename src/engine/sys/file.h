// The file layer: whole files loaded into heap memory and buffers saved as whole files, each
// name relative to one of three path kinds. Any data file may be stored compressed behind the
// "QVPR" header; loads return the bare data either way.
#pragma once

#include "host/win32/windef.h"

// Path kinds: the name is complete, or follows the hard-disk path, or the CD (data) path.
constexpr int QV_PATH_FULL = 0;
constexpr int QV_PATH_HARD_DRIVE = 1;
constexpr int QV_PATH_CD = 2;

// The file's data on the temporary heap (models, bitmaps, fonts, ...; valid until the next
// such load) or on the main heap (valid until the next screen change), or null.
void* QvMallocLoadFile(const char* name, int pathKind);
// The byte size of the data that the last load allocated.
DWORD QvGetLastFileSize();
// The full name of the first file loaded since QvForgetCutShortFile that was there but could not
// be read whole (a read that ended early, compressed data cut short); null when there was none.
const char* QvCutShortFile();
void QvForgetCutShortFile();
// Writes the buffer as the whole file (path kind 0 or 1); non-zero on success. The old file is
// replaced only once the new one is written whole.
int QvSaveFile(const char* name, int pathKind, const void* buffer, DWORD count);
// The file's size in bytes, or 0 when it can't be opened or measured.
DWORD QvGetFileSize(const char* name, int pathKind);

void QvSetHardDrivePath(const char* path);
void QvSetCDPath(const char* path);
// The path with its trailing backslash, or null while it is not set.
char* QvGetHardDrivePath();
char* QvGetCDPath();
// The file layer as a run of the program finds it: no path set and the wait for the disc not
// given up. The start-up begins with it, so that each run in one process starts alike.
void QvResetFileLayer();

// Shown on each pass of the wait for the game's disc; the front end sets it at start-up. Without
// one the wait goes on polling with nothing shown.
void QvSetInsertCdPromptHook(void (*showPrompt)());
