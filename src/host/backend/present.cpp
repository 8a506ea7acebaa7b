#include "host/backend/present.h"

#include "host/backend/backend.h"
#include "host/backend/headless.h"
#include "host/backend/sdl.h"
#include "host/win32/output.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<DWORD> gFramesPresented{0};
HostFrame gGameFrame;

void Show(HostFrame frame)
{
    if (HostIsHeadless())
        HeadlessKeepFrame(std::move(frame));
    else
        SdlShowFrame(frame);
    ++gFramesPresented;
}

}  // namespace

void HostPresentFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                      const PALETTEENTRY* palette)
{
    HostFrame frame;
    if (!HostConvertFrame(pixels, pitchBytes, width, height, bitsPerPixel, palette, &frame)) {
        OutputDebugString("HostPresentFrame: frame refused (bad size, depth or palette)\n");
        return;
    }
    gGameFrame = frame;
    Show(std::move(frame));
}

void HostPresentMovieFrame(const HostFrame& picture, int x, int y, int width, int height)
{
    HostFrame frame = gGameFrame;
    if (frame.width == 0) {
        frame.width = x + width;
        frame.height = y + height;
        if (frame.width <= 0 || frame.height <= 0 || frame.width > kHostMaxFrameSide || frame.height > kHostMaxFrameSide)
            return;
        frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
    }
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= frame.height)
            continue;
        const int sy = row * picture.height / height;
        for (int column = 0; column < width; ++column) {
            const int tx = x + column;
            if (tx < 0 || tx >= frame.width)
                continue;
            const int sx = column * picture.width / width;
            frame.pixels[static_cast<std::size_t>(ty) * frame.width + tx] =
                picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx];
        }
    }
    Show(std::move(frame));
}

void HostForgetGameFrame()
{
    gGameFrame = {};
}

DWORD HostFramesPresented()
{
    return gFramesPresented;
}
