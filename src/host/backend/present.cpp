/*
 * Takes finished frames from the game and from movies, passes them to the backend in use and
 * counts them. Headless, a game frame is only copied and becomes a picture when
 * HostGameFramePicture is first asked for it; with SDL it is converted and shown at once. Movie
 * frames are composed on a copy of that picture, so the game's frame stays as it was.
 */
#include "host/backend/present.h"

#include "host/backend/backend.h"
#include "host/backend/headless.h"
#include "host/backend/sdl.h"
#include "host/win32/output.h"

#include <atomic>
#include <utility>

namespace {

// Atomic, so that another thread may read the count while frames are presented. Refused frames are
// not counted.
std::atomic<DWORD> gFramesPresented{0};
// The game's last frame. Headless, most frames are never looked at: the surface's rows are kept
// as presented, and made a picture only when a dump, a test or a movie over them asks for one.
HostSurfaceFrame gGameSurface;
HostFrame gGamePicture;
bool gboGamePictureMade = false;

void Refuse()
{
    OutputDebugString("HostPresentFrame: frame refused (bad size, depth or palette)\n");
}

}  // namespace

void HostPresentFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                      const PALETTEENTRY* palette)
{
    if (HostIsHeadless()) {
        if (!HostCopySurfaceFrame(pixels, pitchBytes, width, height, bitsPerPixel, palette, &gGameSurface))
            return Refuse();
        // The cached picture belongs to the previous surface; without this a dump would show the
        // old frame.
        gboGamePictureMade = false;
        HeadlessShowGameFrame();
    } else {
        if (!HostConvertFrame(pixels, pitchBytes, width, height, bitsPerPixel, palette, &gGamePicture))
            return Refuse();
        gboGamePictureMade = true;
        SdlShowFrame(gGamePicture);
    }
    ++gFramesPresented;
}

const HostFrame& HostGameFramePicture()
{
    if (!gboGamePictureMade) {
        // Before the first frame the surface is 0 x 0 and cannot be converted; the empty picture
        // is then cached like any other.
        if (!HostConvertSurfaceFrame(gGameSurface, &gGamePicture))
            gGamePicture = {};
        gboGamePictureMade = true;
    }
    return gGamePicture;
}

void HostPresentMovieFrame(const HostFrame& picture, int x, int y, int width, int height)
{
    HostFrame frame = HostGameFramePicture();
    if (frame.width == 0) {
        // With no game frame the canvas is black and reaches just to the movie's far corner: 320 x
        // 240 at (100, 50) gives 420 x 290.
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
        // Nearest-row scaling: a picture 120 rows high shown at 240 uses each row twice, and row
        // 239 takes source row 119, so the index stays inside the picture.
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
    if (HostIsHeadless())
        HeadlessKeepFrame(std::move(frame));
    else
        SdlShowFrame(frame);
    ++gFramesPresented;
}

void HostForgetGameFrame()
{
    gGameSurface = {};
    gGamePicture = {};
    // True, because the empty picture is already the right one for no frame.
    gboGamePictureMade = true;
}

DWORD HostFramesPresented()
{
    return gFramesPresented;
}
