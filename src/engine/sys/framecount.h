// The frame counter: frames per second over every 51 displayed frames.
#pragma once

// Once per displayed frame.
void QvCountFrame();
float QvGetFps();
