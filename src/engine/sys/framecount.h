// The frame counter: frames per second, and the triangles and vertices the 3D device drew a
// frame, over every 51 displayed frames; and the developer overlay that shows them with the
// renderer's clip distances.
#pragma once

struct QV_TEXTURE;

// Once per displayed frame.
void QvCountFrame();
float QvGetFps();
float QvGetPolygonsPerFrame();
float QvGetVerticesPerFrame();
// Four lines of large white debug text in the top left corner of the back surface.
void QvDrawFpsOverlay();
// The texture of "images\fps2.bmp" on the CD path, or null.
QV_TEXTURE* QvLoadFpsImage();
