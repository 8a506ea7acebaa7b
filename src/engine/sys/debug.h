// The engine's log and failure reports. A failed check never stops the program: it writes an
// "ASSERT() failed!" block to the log and to the debugger output, and the caller goes on or
// returns its own failure value.
#pragma once

int QvOpenLog(const char* path);
int QvLog(const char* text);
int QvLogDebugOnly(const char* text);
void QvDisableLog();
void QvSetLogFlush(int value);
void QvCloseLog();

// Formats with the Windows wvsprintf rules into a 512-character buffer of the calling thread;
// the result is overwritten by the thread's next call.
char* QvFormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debugger output: reaches the developer whether or not the log is switched on.
void QvDebugOutput(const char* text);

int QvTryBoolFailed(const char* message, int line, const char* file);
int QvTryFuncBoolFailed(const char* message, int line, const char* file);
