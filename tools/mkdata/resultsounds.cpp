/*
 * Makes the menu tones and the spoken remarks and writes them below the "sounds" folder.
 * WriteResultSounds goes through the tone table first, then one remark folder for each language,
 * then the helium folder. The helpers return false on a failed write, which stops the run at once
 * and leaves the earlier files in place.
 */
#include "mkdata/resultsounds.h"

#include "game/hud/endspeech.h"
#include "mkdata/language.h"
#include "mkdata/qvpr.h"
#include "mkdata/spokenlines.h"
#include "mkdata/wav.h"

#include <filesystem>
#include <string>

namespace mkdata {

namespace {

constexpr int kMenuRate = 22050;
constexpr double kLoudness = 0.5;

// A tone runs from the first pitch to the second; equal values hold it steady.
struct MenuSound {
    const char* name;
    double fromHertz;
    double toHertz;
};

// Forward rises, back falls; the cursor and value sounds are short clicks of two pitches.
constexpr MenuSound kMenuSounds[] = {
    {"FORWARD.WAV", 660.0, 990.0}, {"BACKWARD.WAV", 990.0, 660.0},
    {"LEFTRIGH.WAV", 880.0, 880.0}, {"UPDOWN.WAV", 1320.0, 1320.0},
};
constexpr double kMenuSoundSeconds = 0.12;

bool WriteTone(const std::filesystem::path& path, int rate, double from, double to, double seconds)
{
    return WriteFileInFolders(path, MakeWav(rate, MakeTone(rate, from, to, seconds, kLoudness)));
}

// The sixteen remarks of a speech folder in the language, at the pitch given.
bool WriteRemarks(const std::filesystem::path& folder, int language, Pitch pitch)
{
    for (int remark = 0; remark < kEndStageRemarks; ++remark) {
        // Remarks count from 0 but their files from 1, so remark 0 goes to "1.WAV".
        const std::filesystem::path file = folder / (std::to_string(remark + 1) + ".WAV");
        if (!WriteSpokenSample(file, SpeechSet::Remarks, remark, language, pitch))
            return false;
    }
    return true;
}

}  // namespace

bool WriteResultSounds(const std::string& dataFolder)
{
    const std::filesystem::path sounds = std::filesystem::path(dataFolder) / "sounds";
    for (const MenuSound& sound : kMenuSounds) {
        if (!WriteTone(sounds / "menu" / sound.name, kMenuRate, sound.fromHertz, sound.toHertz, kMenuSoundSeconds))
            return false;
    }
    for (int language = 0; language < kLanguageCount; ++language) {
        if (!WriteRemarks(sounds / "speech" / kLanguageNames[language] / "endstage", language, Pitch::Plain))
            return false;
    }
    // The helium folder is no language of its own: it speaks language 0 again, and only the pitch
    // and the folder differ from that language's pass in the loop.
    return WriteRemarks(sounds / "speech" / "helium" / "endstage", 0, Pitch::Helium);
}

}  // namespace mkdata
