// The frame counter: frames per second over every 51 displayed frames, and the developer
// overlay that shows it with the renderer's clip distances.
#pragma once

struct QV_TEXTURE;

// Once per displayed frame.
void QvCountFrame();
float QvGetFps();
// Four lines of large white debug text in the top left corner of the back surface.
void QvDrawFpsOverlay();
// The texture of "images\fps2.bmp" on the CD path, or null.
QV_TEXTURE* QvLoadFpsImage();
