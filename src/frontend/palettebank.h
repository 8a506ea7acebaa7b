// The front end's palette bank and its waving flags. On an 8-bit display each picture group
// (flags, the main menu's objects, the option screens, cars, the network menus) has palettes of
// its own: they are all loaded once into a bank, requested from either thread by the drawing and
// menu code, and applied by the frame driver once per frame on the main thread. The ten country
// flags wave through fifteen frames each.
#pragma once

#include "host/win32/windef.h"

enum PaletteGroup : int {
    PALETTE_GROUP_NONE = 0,
    PALETTE_GROUP_FLAGS = 1,
    PALETTE_GROUP_OBJECTS = 2,
    PALETTE_GROUP_OPTIONS = 3,
    PALETTE_GROUP_CARS = 4,
    PALETTE_GROUP_NETWORK = 5,
};

constexpr int PALETTE_BANK_SIZE = 256;
constexpr int NO_PALETTE = -1;
constexpr int FLAGS = 10;
constexpr int FLAG_FRAMES = 15;
constexpr int FLAG_WIDTH = 182;
constexpr int FLAG_HEIGHT = 128;
constexpr int NO_FLAG_SHOWN = -2;
constexpr int NO_CAR_SHOWN = -1;
constexpr int CHEQUERED_FLAG = 9;

// Which flag and car the set-up menus show last; a change requests the new picture's palette.
void SetShownFlagAndCar(int flag, int car);
int GetShownFlag();
int GetShownCar();

void LoadFrontendPalettes();
// The bank index the request names; it becomes the pending palette unless it is the current one.
int RequestPalette(int index, int group);
int GetPaletteInGroup(int group);
// Forgets the current palette, so that the next request of any palette is applied.
void ForgetCurrentPalette();
void ApplyPendingPalette();
int GetPaletteCount();
const PALETTEENTRY* GetBankPalette(int index);

// FALSE when a frame is missing: the run is then asked to end.
BOOL LoadFlagAnimations();
void DrawFlag(int flag, int secondPosition);
void DrawStageSelectFlag(int country);
int GetFlagFrame();
