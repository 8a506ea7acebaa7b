// Knock-able scenery objects: their track-block lists and their motion once hit.
#pragma once

void InitMovingObjects();
void UpdateMovingObjectBlocks();
void UpdateMovingObjects();
