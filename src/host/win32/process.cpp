/*
 * Answers the process and thread priority calls from two variables. Each call first compares the
 * handle with the matching pseudo-handle, so a caller can reach just its own process or thread.
 * The class is one atomic shared by the whole process, while the thread priority is thread_local,
 * so a thread reads back what it set itself.
 */
#include "host/win32/process.h"

#include <atomic>

namespace {

// The pseudo-handles that stand for "this process" and "this thread".
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

std::atomic<DWORD> gPriorityClass{NORMAL_PRIORITY_CLASS};
thread_local int tThreadPriority = THREAD_PRIORITY_NORMAL;

bool KnownClass(DWORD priorityClass)
{
    return priorityClass == NORMAL_PRIORITY_CLASS || priorityClass == IDLE_PRIORITY_CLASS ||
           priorityClass == HIGH_PRIORITY_CLASS || priorityClass == REALTIME_PRIORITY_CLASS;
}

}  // namespace

HANDLE GetCurrentProcess()
{
    return kCurrentProcess;
}

HANDLE GetCurrentThread()
{
    return kCurrentThread;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass)
{
    if (process != kCurrentProcess || !KnownClass(priorityClass))
        return FALSE;
    gPriorityClass = priorityClass;
    return TRUE;
}

DWORD GetPriorityClass(HANDLE process)
{
    return process == kCurrentProcess ? gPriorityClass.load() : 0;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != kCurrentThread)
        return FALSE;
    // Any int is kept as given; only the process class is held to a known set.
    tThreadPriority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    return thread == kCurrentThread ? tThreadPriority : 0;
}
