#include "engine/sys/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFormatBufferSize = 512;
constexpr int kLogPathSize = 64;
constexpr const char* kBang = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";

FILE* gLogFile = nullptr;
char gLogPath[kLogPathSize];
int gLogOpened = 0;
int gLogOff = 1;
int gLogFlush = 1;

// Shared in the original design; one per thread here so that a tick and the main thread
// cannot overwrite each other's text.
thread_local char tFormatBuffer[kFormatBufferSize];

int QvReportError(const char* text, const char* title, int line, const char* file)
{
    (void)title;
    QvLog("");
    QvLog(kBang);
    QvLog("ASSERT() failed!");
    QvLog(QvFormatString("Line %d, in %s", line, file));
    QvLog(text);
    QvLog(kBang);
    QvLog("");

    QvDebugOutput("\n");
    QvDebugOutput(kBang);
    QvDebugOutput("\nASSERT() failed!\n");
    QvDebugOutput(QvFormatString("Line %d, in %s\n", line, file));
    QvDebugOutput(text);
    QvDebugOutput("\n");
    QvDebugOutput(kBang);
    QvDebugOutput("\n\n");
    return 0;
}

int ReportWithFrame(const char* withMessage, const char* withoutMessage, const char* title,
                    const char* message, int line, const char* file)
{
    char text[kFormatBufferSize];
    if (message) {
        char copy[kFormatBufferSize];
        std::snprintf(copy, sizeof copy, "%s", message);
        std::snprintf(text, sizeof text, withMessage, line, file, copy);
    } else {
        std::snprintf(text, sizeof text, withoutMessage, line, file);
    }
    return QvReportError(text, title, line, file);
}

}  // namespace

void QvDebugOutput(const char* text)
{
    std::fputs(text, stderr);
}

int QvOpenLog(const char* path)
{
    std::snprintf(gLogPath, sizeof gLogPath, "%s", path);
    gLogFile = std::fopen(path, "wb");
    gLogOpened = gLogFile != nullptr;
    return gLogOpened;
}

int QvLog(const char* text)
{
    if (gLogOff)
        return 1;
    if (!gLogOpened)
        return 0;
    std::fputs(text, gLogFile);
    std::fputc('\r', gLogFile);
    std::fputc('\n', gLogFile);
    if (gLogFlush)
        std::fflush(gLogFile);
    return 1;
}

int QvLogDebugOnly(const char*)
{
    return 1;
}

void QvDisableLog()
{
    gLogOff = 1;
}

void QvSetLogFlush(int value)
{
    gLogFlush = value;
}

void QvCloseLog()
{
    if (gLogFile)
        std::fclose(gLogFile);
    gLogFile = nullptr;
    gLogOpened = 0;
}

char* QvFormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(tFormatBuffer, sizeof tFormatBuffer, format, args);
    va_end(args);
    return tFormatBuffer;
}

int QvTryBoolFailed(const char* message, int line, const char* file)
{
    return ReportWithFrame(
        "TRYBOOL failed on line %d, in file %s\n\n%s\n\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "TRYBOOL failed on line %d, in file %s\n\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "TRYBOOL error", message, line, file);
}

int QvTryFuncBoolFailed(const char* message, int line, const char* file)
{
    return ReportWithFrame(
        "TRYFUNCBOOL failed on line %d, in file %s\n\n%s\n\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "TRYFUNCBOOL failed on line %d, in file %s\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "TRYFUNCBOOL error", message, line, file);
}
