/*
 * Turns a distance on the x-z plane into a 16.16 fog factor and stores its whole part as the alpha
 * of vertex specular colours. QvSetFog supplies the range and QvSetFogMaximum the floor, both kept
 * in file-level state that QvFogFactor reads for QvApplyFogToVertices. The calculation does not
 * consult the enabled flag, so a caller that wants fog only when it is on must ask QvIsFogEnabled
 * first.
 */
#include "engine/3d/fog.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/ff.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"

#include <cmath>

namespace {

constexpr std::int32_t kNoFog = 255 * QV_FIXED_ONE;
// The strongest factor must still fit the alpha byte: a strength of 0 means no fog at all.
constexpr std::int32_t kStrongestLimit = 255 * QV_FIXED_ONE;

std::int32_t gFogStart = 0;
std::int32_t gFogEnd = 0;
D3DCOLOR gFogColour = 0;
// A floor in spite of its name: the lowest factor QvFogFactor returns beyond the start distance.
// While it is 0, fog can become complete.
std::int32_t gFogMaximum = 0;
std::int32_t gFogEnabled = 0;
std::int32_t gFogAmount = 0;

std::int32_t GroundDistance(std::int32_t dx, std::int32_t dz)
{
    const auto square = [](std::int32_t a) {
        return static_cast<std::uint32_t>((static_cast<std::int64_t>(a) * a) >> 16);
    };
    return static_cast<std::int32_t>(QvFixedSqrt(square(dx) + square(dz)));
}

D3DCOLOR FogSpecular(std::int32_t factor)
{
    return static_cast<D3DCOLOR>(static_cast<std::uint32_t>(factor >> 16) & 0xFF) << 24;
}

} // namespace

void QvSetFog(std::int32_t start, std::int32_t end, D3DCOLOR colour)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (device && device->Facts().zBufferlessHSR)
        return;
    gFogStart = start;
    gFogEnd = end;
    gFogColour = colour;
    // The range above is kept even without a device or vertex fog; only the render state and the
    // flag depend on them.
    if (device && device->Facts().fogVertex) {
        d3d->RenderStates.nFogEnable = 1;
        device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
        gFogEnabled = 1;
        device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, colour);
    }
}

void QvDisableFog()
{
    d3d->RenderStates.nFogEnable = 0;
    if (QvRenderDevice* device = QvGetRenderDevice())
        device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    gFogEnabled = 0;
}

void QvSetFogMaximum(float strength)
{
    const auto r = static_cast<std::int32_t>(std::lround((1.0 - strength) * 65536.0));
    // A strength of 0.5 gives 128.0. A strength of 0 gives 256.0, whose low byte is 0 and would
    // read as full fog, hence the cap.
    const std::int32_t maximum = QvFixedMul(256 * QV_FIXED_ONE, r);
    gFogMaximum = maximum > kStrongestLimit ? kStrongestLimit : maximum;
}

void QvSetFogMode(std::int32_t amount)
{
    gFogAmount = amount;
}

std::int32_t QvGetFogMode()
{
    return gFogAmount;
}

std::int32_t QvIsFogEnabled()
{
    return gFogEnabled;
}

std::int32_t QvFogFactor(std::int32_t distance)
{
    if (distance < gFogStart)
        return kNoFog;
    if (distance > gFogEnd)
        return gFogMaximum;
    // With start 100.0 and end 355.0 the slope is 1.0, so distance 300.0 gives 55.0; a floor of
    // 128.0 would replace that.
    const std::int32_t factor = QvFixedMul(QvFixedDiv(kNoFog, gFogEnd - gFogStart), gFogEnd - distance);
    return factor < gFogMaximum ? gFogMaximum : factor;
}

void QvApplyFogToVertices(D3DLVERTEX* vertices, std::uint32_t count, std::int32_t distance, std::int32_t cameraX,
                          std::int32_t, std::int32_t cameraZ)
{
    if (distance != 0) {
        const D3DCOLOR specular = FogSpecular(QvFogFactor(distance));
        for (std::uint32_t i = 0; i < count; ++i)
            vertices[i].specular = specular;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto x = static_cast<std::int32_t>(vertices[i].x * 65536.0f);
        const auto z = static_cast<std::int32_t>(vertices[i].z * 65536.0f);
        vertices[i].specular = FogSpecular(QvFogFactor(GroundDistance(x - cameraX, z - cameraZ)));
    }
}
