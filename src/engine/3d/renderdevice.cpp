#include "engine/3d/renderdevice.h"

#include "engine/3d/rendr.h"

namespace {
QvRenderDevice* gpRenderDevice = nullptr;
}

void QvSetRenderDevice(QvRenderDevice* device)
{
    gpRenderDevice = device;
    QvResetRenderStateCaches();
}

QvRenderDevice* QvGetRenderDevice()
{
    return gpRenderDevice;
}
