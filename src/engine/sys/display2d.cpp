/*
 * Defines the shared pointer to the display record, initially null.
 */
#include "engine/sys/display2d.h"

QV_2D_DEVICE* d2d = nullptr;
