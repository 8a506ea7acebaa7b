#include "game/flow/enginelinks.h"

#include "common/standin.h"

QV_STAND_IN BOOL gfIsActive = TRUE;
QV_STAND_IN BOOL gboDeactivatePause = FALSE;
QV_STAND_IN BOOL gboStageInitialised = FALSE;
QV_STAND_IN BOOL gboReactivated = FALSE;

QV_STAND_IN BOOL QvStartTimerprocedure(UINT uInterruptPeriod, void (*pFunc)(), int rate)
{
    return FALSE;
}

QV_STAND_IN void QvEnterCriticalSection() {}

QV_STAND_IN int QvExitCriticalSection()
{
    return 0;
}

QV_STAND_IN int QvGetTimerFraction()
{
    return 0;
}

QV_STAND_IN int QvSetActivateDispatch(int dispatch)
{
    return dispatch;
}

QV_STAND_IN void QvReadAllControllers() {}

QV_STAND_IN int QvGetPressedKey(int* shift)
{
    if (shift != nullptr)
        *shift = 0;
    return -1;
}

QV_STAND_IN DWORD QvGetControllerButtons()
{
    return 0;
}

QV_STAND_IN BOOL QvPresentFrame()
{
    return TRUE;
}

QV_STAND_IN void QvFlipWithPacing() {}

QV_STAND_IN void QvSetRenderBusy(int busy) {}

QV_STAND_IN void QvInitQSound() {}

QV_STAND_IN int QvGetNumQSamples()
{
    return 0;
}

QV_STAND_IN int QvGetNumQChannels()
{
    return 0;
}

QV_STAND_IN void QvSetUpQStream(const char* path) {}

QV_STAND_IN void QvOpenQChannel(int channel) {}

QV_STAND_IN void QvSetQChannelVolume(int channel, int volume) {}

QV_STAND_IN void QvPlayQSample(int sample, int channel, int loops) {}
