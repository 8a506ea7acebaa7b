// What the Direct3D device can do: 36 values read from its hardware description once per device
// set-up, logged, and answered one getter each.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

void QvGet3DCapabilities();
void QvDump3DCapabilities();

std::int32_t QvIsHardwareDevice();
std::int32_t QvCanCullNone();
std::int32_t QvCanCullCW();
std::int32_t QvCanCullCCW();
std::int32_t QvCanVideoMemoryTextures();
std::int32_t QvCanSystemMemoryTextures();
std::int32_t QvCanNonLocalVideoTextures();
std::int32_t QvCanClampTextures();
std::int32_t QvCanTextureMap();
std::int32_t QvCanPerspectiveCorrect();
std::int32_t QvSquareOnlyTextures();
std::int32_t QvCanBilinearFilter();
std::int32_t QvCanMipFilter();
std::int32_t QvCanTextureTransparency();
std::int32_t QvCanBlendInvSrcAlpha();
std::int32_t QvCanBlendInvSrcColor();
std::int32_t QvCanBlendAdd();
std::int32_t QvCanBlendCopy();
std::int32_t QvCanBlendDecal();
// Also needs an alpha texture format.
std::int32_t QvCanBlendDecalAlpha();
std::int32_t QvCanBlendModulate();
// Also needs an alpha texture format.
std::int32_t QvCanBlendModulateAlpha();
std::int32_t QvCanBlendModulateMask();
// None on hardware class 7.
std::int32_t QvCanAlphaTextures();
std::int32_t QvCanStipple();
std::int32_t QvCanFlatAlpha();
std::int32_t QvCanFlatAlphaStippled();
std::int32_t QvCanGouraudAlpha();
std::int32_t QvCanGouraudAlphaStippled();
// The DDBD_ bits of the Z-buffer depths.
std::int32_t QvGetZBufferDepths();
std::int32_t QvIsZBufferlessHSR();
std::int32_t QvCanZCompareAlways();
std::int32_t QvCanFogVertex();
std::int32_t QvCanFogTable();
std::int32_t QvCanExecuteSystemMemory();
std::int32_t QvCanExecuteVideoMemory();
