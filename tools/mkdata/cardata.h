// The files that come with the demo car beside its models: the reflection shell over the roof
// and its map, the dirt regions of the body texture, and the interior models of the in-car view.
#pragma once

#include "mkdata/c3d.h"

#include <filesystem>
#include <string>

namespace mkdata {

constexpr int kDemoCarTypes = 14;

// The car model's body texture as the dirt set-up of that car type looks for it.
std::string CarBodyTextureName(int carType, bool night);
// A thin textured shell just above the roof; its texture stands in until the map replaces it.
C3dModelSpec MakeReflectionC3d();
// Four regions of the 256 x 256 body texture: rear, both sides and the floor pan.
std::string MakeDirtRegionText();
// The reflection shell of the day model and the region files of the day and night models of
// one car code, in the car folder.
bool WriteCarExtras(const std::filesystem::path& carFolder, const std::string& code);
// The reflection map and every interior model the car types name, in the car folder.
bool WriteCarFolderFiles(const std::filesystem::path& carFolder);

}  // namespace mkdata
