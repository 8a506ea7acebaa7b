// The logged release of a DirectDraw or Direct3D interface: the count left goes to the
// debugger-only log and the pointer is cleared. Returns the count left (0 for a null pointer).
#pragma once

#include "engine/sys/debug.h"

template <typename Interface>
ULONG QvReleaseLogged(Interface*& object, const char* name)
{
    if (object == nullptr) {
        return 0;
    }
    const ULONG remaining = object->Release();
    if (remaining == 0) {
        QvLogDebugOnly(QvFormatString("RELEASE(%s) Ref = 0, set to NULL", name));
    } else {
        QvLogDebugOnly(QvFormatString("RELEASE(%s) Ref = %d", name, static_cast<int>(remaining)));
    }
    object = nullptr;
    return remaining;
}
