// The pictures of the stage effects on the data disc: every particle image set (puffs of dust,
// sand and snow, clods, stones, grass, leaves and water splashes, in each country's colours where
// the game looks per country), the snow flake, and the sky's sun, halo, lens-flare sprites, moon,
// star and craft. Colour 0 of every picture is its transparent colour.
#pragma once

#include "mkdata/paint.h"

#include <string>

namespace mkdata {

// Image `index` of a set (the game's EFFECT_IMAGE_SET) in a country's colours.
Picture MakeEffectPicture(int set, int index, int country);
// The sky's pictures, each holding the lower right quarter of its sprite (centre at texel 0, 0).
enum class SkySprite { Sun, Halo, Flare1, Flare2, Flare3, Flare4, Flare5, Flare6, Flare7, Moon, Star, Craft, Flake };
Picture MakeSkySprite(SkySprite sprite);

// Writes every effect picture under the data folder; false with a message when one can't be.
bool WriteEffectImages(const std::string& dataFolder);

}  // namespace mkdata
