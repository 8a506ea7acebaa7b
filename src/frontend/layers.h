// The joins between the layers: the engine and the game record reach the game and the front end
// only through hooks they declare, and this fills them. The program's entry calls it first.
#pragma once

void ConnectLayers();
