// The services of the engine and the game handler that the game record, the record tables and
// the stage conditions call. Each is declared here with its own name and
// signature; the definitions in engine_services.cpp are the least that keeps the game running
// (values are stored and read back, settings read as their defaults)
// until the owning module provides the real one and the definition here is removed.
#pragma once

#include "engine/sys/qtime.h"
#include "engine/sys/regsettings.h"
#include "host/win32/windef.h"

#include <atomic>

// Game handler flags.
extern BOOL boThisIsPodiumStage;
// Written by the front end's tick at the hand-over and by the game when it returns.
extern std::atomic<BOOL> gboInRallySchool;
