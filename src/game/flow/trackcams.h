// The stage's track-side cameras and the cars' start positions.
#pragma once

void LoadTrackCameras(char* path);
void LoadCarStartPositions(char* path);
void LinkTrackCameras();
