// What impacts do to the car's shapes: the dents, the smashed parts and the wobble mode. The
// dynamics step calls its wobble once per car and step while the mode is on.
#pragma once

void WobbleCarMesh(int carIndex);
