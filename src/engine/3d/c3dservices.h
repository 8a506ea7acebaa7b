// The model loader's services in the program: the device's texture table and the texture
// makers, the material maker, the animated-texture table, the ambient colours and the device
// facts. The loader uses this table unless a test puts its own in place.
#pragma once

#include "engine/3d/c3d.h"

const QV_C3D_SERVICES* QvGetProgramC3dServices();

// Whether cars load at medium detail is the game's choice; the game names its answer here. Until
// it does, cars load at full detail.
void QvSetC3dMediumDetailCarQuery(int (*query)());
