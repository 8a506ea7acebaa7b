// The one way a finished frame leaves the game: the display layer hands the back buffer over
// after a flip. The SDL backend shows it scaled in the window; the headless backend keeps it for
// the script's frame dumps.
#pragma once

#include "host/backend/frame.h"
#include "host/win32/windef.h"

// pixels: height rows of pitchBytes each; bitsPerPixel 8 (expanded through palette, 256
// entries) or 16 (RGB 5-6-5, palette ignored).
void HostPresentFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                      const PALETTEENTRY* palette);
// The picture of the game's last frame; empty (0 x 0) when none has been presented.
const HostFrame& HostGameFramePicture();
// How many frames have been presented so far.
DWORD HostFramesPresented();
// A movie's picture shown over the last frame the game presented, scaled into the rectangle
// (pixels of that frame); the game's own next frame replaces it.
void HostPresentMovieFrame(const HostFrame& picture, int x, int y, int width, int height);
// The window closed: its last game frame goes with it, and a movie in the next window is shown
// over nothing.
void HostForgetGameFrame();
