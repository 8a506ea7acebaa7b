// The demo home: the registry file, the hard-disk folder for settings and saves, and the CD
// folder holding the game data, laid out the way the host maps drive letters.
#pragma once

#include "mkdata/rallystages.h"

#include <string>

namespace mkdata {

constexpr const char* kDemoHardDrivePath = "c:\\qvrally\\";
constexpr const char* kDemoCDPath = "d:\\";
// The registry's hardware class: the one the renderer is, whose first run has every effect on.
constexpr const char* kDemoHardwareClass = "5";
// The folder under the home that the data path names: stages and car models.
constexpr const char* kDemoDataFolder = "d/game";
// The car model whose presence tells the game that its data are at the data path.
constexpr const char* kDiscProbeFile = "d/game/objects/cars/kestra.c3d";

// Writes the demo home into folder (created when missing); false with a message on the error
// stream when something could not be written.
bool WriteDemoHome(const std::string& folder, StageLengths lengths = StageLengths::Table);

}  // namespace mkdata
