// What impacts do to the car's shapes: the dents, the smashed parts and the wobble mode. The
// dynamics step calls its wobble once per car and step while the mode is on; a replay restore
// rebuilds the drawn shapes from the restored damage.
#pragma once

struct CAR_DYNAMICS;

void WobbleCarMesh(int carIndex);
void RestoreCarMeshes(CAR_DYNAMICS* car);
