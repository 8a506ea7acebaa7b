#include "game/flow/trackcams.h"

#include "common/standin.h"

QV_STAND_IN void LoadTrackCameras(char* path) {}

QV_STAND_IN void LoadCarStartPositions(char* path) {}

QV_STAND_IN void LinkTrackCameras() {}
