// The stage's lights: the light level of its time of day handed to the renderer's ambient
// states, and the scene's point light.
#pragma once

void InitialiseStageLights();
void CreateSceneLight();
