// The services of the engine, the game handler and the sound layer that the game record, the
// record tables and the stage conditions call. Each is declared here with its own name and
// signature; the definitions in engine_services.cpp are the least that keeps the game running
// (values are stored and read back, settings read as their defaults)
// until the owning module provides the real one and the definition here is removed.
#pragma once

#include "engine/sys/qtime.h"
#include "engine/sys/regsettings.h"
#include "host/win32/windef.h"

// Sound layer volumes, in per cent.
void SetSpeechVolume(int percent);
void SetEffectsVolume(int percent);
void SetMusicVolume(int percent);
// A channel's volume (0 to 32767) scaled by the sound-effects percentage.
void SetEffectsChannelVolume(int channel, int volume);
// A channel's volume (0 to 32767) scaled by the speech percentage.
void SetSpeechChannelVolume(int channel, int volume);

// Game handler flags.
extern BOOL boThisIsPodiumStage;
extern BOOL gboInRallySchool;
// Up while the stage's loading screen shows its picture.
extern BOOL gboLoadingScreenUp;

// Set-up and repair screen: the frame of its plaque; the stage panel types out at frame 14.
int SetupRepair_GetPlaqueFrame();
