/*
 * Draws the car shadow as two BMP files of the same size. The colour image is plain black, and the
 * shape lies wholly in the alpha image, where ShadowAlpha turns each pixel's distance from the
 * middle into an opacity.
 */
#include "mkdata/shadow.h"

#include "mkdata/bmp.h"
#include "mkdata/qvpr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

namespace {

// Fully opaque out to this distance from the middle, clear from the edge's distance on.
constexpr double kOpaqueRadius = 16.0;
constexpr double kClearRadius = 32.0;

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    if (WriteBytes(path.string(), bytes))
        return true;
    std::fprintf(stderr, "mkdata: can't write %s\n", path.c_str());
    return false;
}

}  // namespace

std::uint8_t ShadowAlpha(int x, int y)
{
    // 31.5 for 64 pixels: the middle falls between pixels 31 and 32, which keeps the disc
    // symmetrical.
    const double middle = (kShadowImageSize - 1) / 2.0;
    const double distance = std::hypot(x - middle, y - middle);
    // A corner, about 44.5 from the middle, clamps to 0; pixel (0, 31), at about 31.504, still
    // gets 0.031, an alpha of 8.
    const double opacity = std::clamp((kClearRadius - distance) / (kClearRadius - kOpaqueRadius), 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255.0 * opacity));
}

std::vector<std::uint8_t> MakeShadowColourImage()
{
    const std::vector<std::uint8_t> black(kShadowImageSize * kShadowImageSize * 3, 0);
    return MakeBmp(kShadowImageSize, kShadowImageSize, 24, {}, black);
}

std::vector<std::uint8_t> MakeShadowAlphaImage()
{
    // Entry i is grey i, so an alpha can be stored directly as a palette index.
    std::vector<PALETTEENTRY> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::vector<std::uint8_t> alphas;
    alphas.reserve(kShadowImageSize * kShadowImageSize);
    for (int y = 0; y < kShadowImageSize; ++y)
        for (int x = 0; x < kShadowImageSize; ++x)
            alphas.push_back(ShadowAlpha(x, y));
    return MakeBmp(kShadowImageSize, kShadowImageSize, 8, greys, alphas);
}

bool WriteShadowImages(const std::string& dataFolder)
{
    const std::filesystem::path images = std::filesystem::path(dataFolder) / "images";
    std::error_code error;
    std::filesystem::create_directories(images, error);
    if (error) {
        std::fprintf(stderr, "mkdata: can't make %s: %s\n", images.c_str(), error.message().c_str());
        return false;
    }
    // The alpha image isn't attempted once the colour image has failed.
    return Write(images / "shadpc.bmp", MakeShadowColourImage()) && Write(images / "shadam.bmp", MakeShadowAlphaImage());
}

}  // namespace mkdata
