// The demo cars' models, one set a car type, and the files that come beside them: the reflection
// shell over the roof and its map, the dirt regions of the body texture, the interior models of
// the in-car view, and the tyre and lamp glow pictures.
#pragma once

#include "mkdata/c3d.h"

#include <filesystem>
#include <string>

namespace mkdata {

constexpr int kDemoCarTypes = 14;

// The car model's body texture as the dirt set-up of that car type looks for it.
std::string CarBodyTextureName(int carType, bool night);
// A thin textured shell just above the car type's roof, its vertices in the car's own frame as the
// damage code keeps the shell's; its texture stands in until the map replaces it.
C3dModelSpec MakeReflectionC3d(int carType);
// Four regions of the 256 x 256 body texture: rear, both sides and the floor pan.
std::string MakeDirtRegionText();
// The reflection shell of the day model and the region files of the day and night models of
// one car code, in the car folder.
bool WriteCarExtras(const std::filesystem::path& carFolder, const std::string& code, int carType);
// One car type's day, medium-detail and night models in its paint, with its reflection shell
// and region files, in the car folder.
bool WriteCarModels(const std::filesystem::path& carFolder, int carType);
// The reflection map and every interior model the car types name, in the car folder.
bool WriteCarFolderFiles(const std::filesystem::path& carFolder);
// The tyre pictures of every car type's wheel folder ("images\Wheels\<code>"), clean, muddy and
// dusty, sharp and blurred, for low-profile and normal tyres, and the head-lamp and brake-lamp
// glows ("images\headglow.bmp", "images\bglow2.bmp"), under the data folder.
bool WriteCarImages(const std::string& dataFolder);

// Every car type's models, the car folder's shared files and the car images, under the data
// folder.
bool WriteDemoCars(const std::filesystem::path& dataFolder);

}  // namespace mkdata
