// The services of the engine, the game handler and the sound layer that the game record, the
// record tables and the stage conditions call. Each is declared here with its own name and
// signature; the definitions in engine_services.cpp are the least that keeps the game running
// (values are stored and read back, settings read as their defaults, texts as their numbers)
// until the owning module provides the real one and the definition here is removed.
#pragma once

#include "engine/sys/qtime.h"
#include "engine/sys/regsettings.h"
#include "host/win32/windef.h"

struct QV_FONT;
struct QV_SURFACE;

// Input layer: key bindings of keyboards 0 and 1 by action bit, controller record types.
int QvGetKeyBinding(int action, int keyboard);
void QvSetKeyBinding(int keyboard, int action, int key);
int QvGetControllerType(int controller);
void QvSetControllerType(int controller, int type);

// Text printing at 16.16 fractions of the screen; returns the next line's y.
int QvPrintTextScaled(int x, int y, const char* text, QV_FONT* font, QV_SURFACE* destination,
                      const BYTE* colour, int flags);
// The display's back surface, the target of all 2D drawing.
QV_SURFACE* QvGetBackSurface();

// Renderer detail switches.
void QvSetObjectDetailLimit(int level);
BYTE QvGetObjectDetailLimit();
void QvSetLowTextureDetail(int low);
int QvGetLowTextureDetail();
void QvSet3DBitmapsEnabled(int enabled);
int QvGet3DBitmapsEnabled();

// Sound layer volumes, in per cent.
void SetSpeechVolume(int percent);
void SetEffectsVolume(int percent);
void SetMusicVolume(int percent);

// Game handler flags.
extern BOOL boThisIsPodiumStage;
extern BOOL gboInRallySchool;

// Set-up and repair screen: the frame of its plaque; the stage panel types out at frame 14.
int SetupRepair_GetPlaqueFrame();
