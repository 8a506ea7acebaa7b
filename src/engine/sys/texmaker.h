// The texture makers: an image file already in memory made into a texture of the device's
// standard format in the first free slot of the texture table, padded to a square where the
// device needs it, with its Direct3D textures and handles and, on the software device, a
// material of its own. Between a screen change and the next 3D set-up there is no standard
// format: a texture asked for then is refused with a report, and no slot is taken.
#pragma once

#include "engine/3d/mats.h"

#include <cstdint>

// Texture flags.
constexpr DWORD QVTF_BMP = 1;
constexpr DWORD QVTF_TIM = 2;
constexpr DWORD QVTF_KEEP_SOURCE = 4;
constexpr DWORD QVTF_KEY_COLOUR = 8;
// On the software device an 8-bit image keeps its own indices instead of being mapped onto the
// stored display palette.
constexpr DWORD QVTF_KEEP_INDICES = 16;
// With the low texture detail on, a texture of at least 64 x 64 is made at a quarter (or half)
// of its size.
constexpr DWORD QVTF_MAY_QUARTER = 32;
constexpr DWORD QVTF_MAY_HALVE = 64;
// With QVTF_KEY_COLOUR, palettised textures on 3D hardware get the key colour too.
constexpr DWORD QVTF_KEY_COLOUR_8BIT = 128;

// Dispatches on QVTF_BMP or QVTF_TIM.
QV_TEXTURE* QvImageToTexture(const void* image, DWORD size, DWORD flags);
// A 4- or 8-bit BMP image; `size` is its length in bytes. An image whose header or pixels do
// not fit in it is refused.
QV_TEXTURE* QvBmpToTexture(const void* image, DWORD size, DWORD flags);
// A 4- or 8-bit TIM image with sides of 1 to 512 16-bit units, a power of two each.
QV_TEXTURE* QvTimToTexture(const void* image, DWORD size, DWORD flags);
// A 16-bit texture with alpha from a 24-bit colour BMP and an 8-bit alpha BMP of width x height
// pixels, both loaded from the CD path. Null when the device has no alpha texture format or a
// file can't be loaded.
QV_TEXTURE* QvBmpToAlphaTexture(const char* colourName, const char* alphaName, int width, int height);
// A display palette of the 255 colours (to 4 bits a channel) most used by the textures'
// palettes, entry 0 black; set as the display palette on the software device with palettised
// textures.
void QvBuildSharedPalette();
