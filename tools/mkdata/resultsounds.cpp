#include "mkdata/resultsounds.h"

#include "mkdata/qvpr.h"
#include "mkdata/wav.h"

#include <filesystem>

namespace mkdata {

namespace {

constexpr int kMenuRate = 22050;
constexpr int kSpeechRate = 11025;
constexpr double kRemarkSeconds = 0.4;
constexpr double kLoudness = 0.5;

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

constexpr const char* kSpeechFolders[] = {"english", "french", "german", "spanish", "italian", "helium"};

bool WriteTone(const std::filesystem::path& path, int rate, double from, double to, double seconds)
{
    return WriteFileInFolders(path, MakeWav(rate, MakeTone(rate, from, to, seconds, kLoudness)));
}

// Each remark is its own short glide, so that a test hears which one played; the helium voice is
// an octave up.
bool WriteRemarks(const std::filesystem::path& folder, double pitch)
{
    for (int remark = 0; remark < kEndStageRemarkFiles; ++remark) {
        const double from = pitch * (1.0 + remark / 16.0);
        const std::filesystem::path path = folder / (std::to_string(remark + 1) + ".WAV");
        if (!WriteTone(path, kSpeechRate, from, from * 0.75, kRemarkSeconds))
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
    for (const char* language : kSpeechFolders) {
        const bool helium = std::string(language) == "helium";
        if (!WriteRemarks(sounds / "speech" / language / "endstage", helium ? 440.0 : 220.0))
            return false;
    }
    return true;
}

}  // namespace mkdata
