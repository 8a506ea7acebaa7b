// The car shadow's texture images on the data disc: a black colour image and an alpha image,
// opaque in the middle and fading to clear at the edges, both 64 by 64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kShadowImageSize = 64;

// 24 bits a pixel.
std::vector<std::uint8_t> MakeShadowColourImage();
// 8 bits a pixel over a grey palette: the pixel is its alpha.
std::vector<std::uint8_t> MakeShadowAlphaImage();
// The alpha of one pixel, top row first.
std::uint8_t ShadowAlpha(int x, int y);

// Writes "images\shadpc.bmp" and "images\shadam.bmp" into the data folder; false with a message
// on the error stream when one can't be written.
bool WriteShadowImages(const std::string& dataFolder);

}  // namespace mkdata
