#include "frontend/frontend.h"

#include "host/backend/present.h"

#include <array>

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

std::array<BYTE, kScreenWidth * kScreenHeight> gBackBuffer{};
std::array<PALETTEENTRY, 256> gPalette{};

}  // namespace

// Until the menus exist, every frame is a cleared screen.
int FrontendFrame()
{
    gBackBuffer.fill(0);
    HostPresentFrame(gBackBuffer.data(), kScreenWidth, kScreenWidth, kScreenHeight, 8, gPalette.data());
    return 0;
}
