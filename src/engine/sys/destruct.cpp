#include "engine/sys/destruct.h"

#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"

#include <cstdio>

namespace {

constexpr const char* kSource = "Lowlevel/Common/Destruct";
constexpr int kNameSize = 32;

struct DestructorEntry {
    QvDestructor function;
    char name[kNameSize];
};

DestructorEntry gaDestructors[MAX_DESTRUCTORS];
int gnNumDestructors = 0;

int FindDestructor(QvDestructor function)
{
    for (int i = 0; i < gnNumDestructors; ++i) {
        if (gaDestructors[i].function == function)
            return i;
    }
    return -1;
}

}  // namespace

int QvAddDestructor(QvDestructor function, const char* name)
{
    if (!function) {
        QvTryBoolFailed("NULL function pointer", __LINE__, kSource);
        return -1;
    }
    const char* shownName = name ? name : "";
    int existing = FindDestructor(function);
    if (existing >= 0) {
        QvTryBoolFailed(
            QvFormatString("Error : Destructor function (%s) has been previously added!", shownName),
            __LINE__, kSource);
        return existing;
    }
    if (gnNumDestructors >= MAX_DESTRUCTORS) {
        QvTryBoolFailed("Too many destructors added to the destructor-list!!!", __LINE__, kSource);
        return -1;
    }
    int index = gnNumDestructors;
    gaDestructors[index].function = function;
    std::snprintf(gaDestructors[index].name, kNameSize, "%s", shownName);
    QvLog(QvFormatString("\n*** Destructor %d = \"%s\" ***", index, gaDestructors[index].name));
    gnNumDestructors = index + 1;
    return index;
}

void QvCallDestructorsDownTo(int index)
{
    if (index < 0 || index > gnNumDestructors) {
        QvTryBoolFailed(QvFormatString("QvCallDestructorsDownTo() : Index %d is outside 0..%d",
                                       index, gnNumDestructors),
                        __LINE__, kSource);
        return;
    }
    QvLogDebugOnly(QvFormatString("\nNOW CALLING ALL DESTRUCTORS UP TO %d \n", gnNumDestructors));
    // Each entry leaves the table before it runs, so a clean-up that itself registers or
    // unwinds cannot see or call an entry twice.
    while (gnNumDestructors > index) {
        int i = gnNumDestructors - 1;
        DestructorEntry entry = gaDestructors[i];
        gnNumDestructors = i;
        char* line = QvFormatString("~:-- Calling destructor %d (%s)\n", i, entry.name);
        QvDebugOutput(line);
        QvLogDebugOnly(line);
        if (!entry.function()) {
            QvTryBoolFailed(QvFormatString("Destructor function '%s' returned FALSE,\nwhich may indicate an error!",
                                           entry.name),
                            __LINE__, kSource);
        }
    }
}

void QvCallAllDestructors()
{
    QvCallDestructorsDownTo(0);
}

void QvDumpDestructors()
{
    QvLog(QvFormatString("\nDumping %d destructors.", gnNumDestructors));
    for (int i = gnNumDestructors - 1; i >= 0; --i)
        QvDebugOutput(QvFormatString("*Dumping* Destructor %d = (%s)\n", i, gaDestructors[i].name));
}

void QvResetAll()
{
    QvReleaseDirectDrawOnReset();
    if (!QvResetDisplayDestructors()) {
        // Unwinding to 0 would destroy the heaps and every start-up module before the heaps
        // are wiped; without a display there is no screen to change.
        QvTryBoolFailed("QvResetAll() : No display has been set up, nothing is reset", __LINE__,
                        kSource);
        return;
    }
    // The text table lies in the main heap: a screen whose language file fails to load must find
    // no table rather than one in the wiped heap.
    QvFreeLanguageText();
    QvResetHeap();
    QvResetTempHeap();
}
