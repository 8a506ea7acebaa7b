#include "game/flow/enginelinks.h"

#include "common/standin.h"

QV_STAND_IN BOOL SendData(const void* buffer, DWORD size, DWORD flags, DWORD to)
{
    return FALSE;
}
