// The engine's log and failure reports. A failed check never stops the program: it writes an
// "ASSERT() failed!" block to the log and to the debugger output, and the caller goes on or
// returns its own failure value.
#pragma once

#include "host/win32/windef.h"

int QvOpenLog(const char* path);
int QvLog(const char* text);
int QvLogDebugOnly(const char* text);
void QvDisableLog();
void QvSetLogFlush(int value);
void QvCloseLog();
// Writes the block at the append position kept since the log was opened.
int QvLogAppendBlock(const void* bytes, int count);

// Formats with the Windows wvsprintf rules into a 512-character buffer of the calling thread;
// the result is overwritten by the thread's next call.
char* QvFormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debugger output: reaches the developer whether or not the log is switched on.
void QvDebugOutput(const char* text);

int QvTryBoolFailed(const char* message, int line, const char* file);
int QvTryFuncBoolFailed(const char* message, int line, const char* file);
int QvTryDDFailed(HRESULT result, int line, const char* file);
int QvTryD3DFailed(HRESULT result, int line, const char* file);
const char* QvDDErrorText(HRESULT result);
const char* QvD3DErrorText(HRESULT result);

void QvStartStopwatch();
// Writes the time since the start as seconds with six decimals and "s"; buffer holds 32.
void QvStopwatchText(char* buffer);

constexpr int MAX_TRACE_EVENTS = 10000;
void QvTraceEvent(const char* name, const char* text);
void QvDumpTrace();

// Logs the free space of the drive named by the text's first character.
void QvLogFreeDiskSpace(const char* drive);

// The developer site's copies of the log on its network folder, numbered 1 to 99.
const char* GetMessageFileCopyPath(int number);
int QvFindFreeLogCopyNumber();
const char* QvGetUserName();
void QvCopyLogFile();
// Asks in a message box whether to copy the log to the network folder, and copies it on Yes.
void QvAskCopyLogFile();

// One line of developer text on the display's back surface, drawn through GDI; the colour word
// holds red in its lowest byte, blue in the next and green in the third. Nothing is drawn while
// the back surface cannot give its device context.
void QvDebugText(const char* text, int x, int y, DWORD colour);
// The same in a large bold font whose height follows the display's width.
void QvDebugTextLarge(const char* text, int x, int y, DWORD colour);
