// The stage's scenery objects and knock-able objects, set up from the object actors.
#pragma once

void InitialiseTrackObjects();
void InitialiseMovableObjects();
void ResetObjectFlags();
