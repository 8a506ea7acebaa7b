// The developer's snapshot keys: a free camera per viewport moved with the keyboard, looking at a
// point that follows the car, through which every viewport is drawn for a picture of the stage.
// The keys are read straight from the keyboard, outside the game's control settings; no path of the
// game reads them, so that a player's keypad / never swaps the pause menu for free cameras.
#pragma once

struct QV_ACTOR;

// Reads the keys once; numeric-keypad / switches the mode on, * off.
void SnapshotKeys();
// Draws every viewport once and presents the frame.
void SnapshotRender();
int IsSnapshotModeOn();
int SnapshotEffectsWanted();
// The viewport's snapshot camera; none before the mode was first switched on in this stage.
QV_ACTOR* SnapshotCamera(int viewport);
