/*
 * Formats the built-in effect parameters and the per-surface effect weights as readable text and
 * writes them to a path the caller gives. EffectFileText builds the whole text in memory from
 * gaEffectsParameter and SURFACE_EFFECT_WEIGHTS, then SaveEffectFile hands it over in one call and
 * logs the outcome. Neither function changes the tables.
 */
#include "game/fx/effectparams.h"

#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "game/car/surfaces.h"
#include "game/fx/effectimages.h"

#include <string>

namespace {

// The rows the text file lists: the tyre marks' life and fade are left out.
constexpr int kSavedParameters = EP_TRACK_DECAY_LIFE;
// The weights of each surface's line, in the order of the file's heading.
constexpr EFFECT_WEIGHT kSavedWeights[] = {WEIGHT_MUD,        WEIGHT_DUST,       WEIGHT_WET,
                                           WEIGHT_LOOSE_SAND, WEIGHT_SOLID_SAND, WEIGHT_DRY_SNOW};

// Numbers are printed as text, so the 16.16 column is divided by 65536.0: Gravity_solid's -19661
// comes out as -0.300003.
std::string EffectFileText()
{
    std::string text;
    for (int row = 0; row < kSavedParameters; ++row) {
        const EFFECTS_PARAMETER& parameter = gaEffectsParameter[row];
        text += QvFormatString("%32s %4d %lf \n", parameter.szName, parameter.nValue, parameter.nFixed / 65536.0);
    }
    text += "     Surface Mud Dust Wet Loose Solid DrySnow\n";
    for (int surface = 0; surface < kSurfaceCount; ++surface) {
        // The weight table is indexed by effect first and surface second, so a printed row walks
        // across the effect tables at one surface.
        const auto weight = [surface](EFFECT_WEIGHT table) { return SURFACE_EFFECT_WEIGHTS[table][surface]; };
        text += QvFormatString("%14s  %2d  %2d  %2d  %2d  %2d  %2d\n", gapszSurfaceName[surface],
                               weight(kSavedWeights[0]), weight(kSavedWeights[1]), weight(kSavedWeights[2]),
                               weight(kSavedWeights[3]), weight(kSavedWeights[4]), weight(kSavedWeights[5]));
    }
    text += ".end.\n";
    text += "//Filename of this file will change when format changes\n";
    text += "//If file not found default values are used\n";
    text += "//and a new effectsvx.dat file is saved to C:\n";
    return text;
}

}  // namespace

bool SaveEffectFile(const char* path)
{
    QvLog(QvFormatString("Saving Effect File : %s", path != nullptr ? path : ""));
    const std::string text = EffectFileText();
    // A null path fails here before the save is tried and takes the same logged failure path.
    if (path == nullptr || !QvSaveFile(path, QV_PATH_FULL, text.data(), static_cast<DWORD>(text.size()))) {
        QvLog("Failed to open file");
        return false;
    }
    QvLog("Saved Effect File");
    return true;
}
