/*
 * Plays the menus' effects and the front-end music on the sound mixer. LoadMenuSounds must run
 * first: it notes how many samples and channels the mixer already has, and MenuSample and
 * MenuChannel add those counts to the menus' own numbers. The music is driven by repeated calls of
 * StartFrontendMusic, which opens the stream, starts it again after a stop and raises its volume
 * step by step. Effects and music have separate levels, both taken from the options as
 * percentages.
 */
#include "frontend/menusound.h"

#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/regsettings.h"
#include "game/flow/gmhndlr.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

constexpr const char* kSource = "New_fe/c_files/m_sound";

constexpr int kSampleRate = 22050;
constexpr int kSampleBits = 16;
constexpr int kLevelSteps = 5;
constexpr int kPercentPerLevelStep = 20;
constexpr int kNoChannel = -1;
constexpr int kMusicPathSize = 260;

// The order must follow the SAMPLE_ numbers, because a sample is found by adding its number to
// that of the first one loaded.
constexpr const char* kSampleFiles[MENU_SAMPLES] = {
    "WHEEL.WAV",    "UPDOWN.WAV",   "LEFTRIGH.WAV", "FORWARD.WAV",  "BACKWARD.WAV", "BOXMOVE.WAV", "CHEAT_E.WAV",
    "SECRET_E.WAV", "CHEAT_F.WAV",  "SECRET_F.WAV", "CHEAT_G.WAV",  "SECRET_G.WAV", "CHEAT_I.WAV", "SECRET_I.WAV",
    "CHEAT_S.WAV",  "SECRET_S.WAV", "COMPO.WAV",    "CHEATON.WAV",  "CHEATOFF.WAV",
};
// The spoken word of each language: English, French, German, Spanish, Italian.
constexpr int kCheatWords[] = {SAMPLE_CHEAT_E, SAMPLE_CHEAT_F, SAMPLE_CHEAT_G, SAMPLE_CHEAT_S, SAMPLE_CHEAT_I};

// The menu sounds share one channel, so a new one cuts off the last. The jingle and the spoken
// word have their own and can sound together.
constexpr int kMenuChannel = 0;
constexpr int kJingleChannel = 1;
constexpr int kWordChannel = 2;

std::atomic<int> gnFirstSample{0};
std::atomic<int> gnFirstChannel{0};
std::atomic<int> gnEffectsPercentage{0};
// The music belongs to the main thread's drawing. Its channel and sample are taken once a stay:
// a stream that does not play is not set up again, so that a missing music file cannot use up
// the mixer's sample table. One that played and was stopped starts again on them.
int gnMusicChannel = kNoChannel;
int gnMusicSample = 0;
bool gboMusicStreams = false;

// A level byte of the options (0 to 5; a damaged settings file may hold more) as a percentage.
int LevelPercentage(BYTE level)
{
    // Level 3 gives 60 percent; a masked value above 5 is held at 100.
    return std::clamp(level & LEVEL_MASK, 0, kLevelSteps) * kPercentPerLevelStep;
}

void RestartOnMenuChannel(int sample)
{
    QvStopQChannel(MenuChannel(kMenuChannel));
    QvPlayQSample(MenuSample(sample), MenuChannel(kMenuChannel), 0);
    SetMenuChannelVolume(MenuChannel(kMenuChannel), MENU_FULL_VOLUME);
}

void PlayMusicFromSilence()
{
    // The level goes to zero before the stream plays, so that nothing is heard at the channel's
    // old volume; StartFrontendMusic then brings it up.
    SetMusicLevel(0);
    QvPlayQSample(gnMusicSample, gnMusicChannel, -1);
}

void StartMusicStream()
{
    char path[kMusicPathSize];
    // When the path does not fit, gnMusicChannel stays at kNoChannel, so the next call of
    // StartFrontendMusic tries again.
    if (!BuildFrontEndMusicPath(QvReadRegistryString("WAVPath"), path, sizeof path)) {
        QvTryBoolFailed("WAVPath is too long for the music path", __LINE__, kSource);
        return;
    }
    // Both counts are read before the stream and the channel are added, since the present count is
    // the number the next one gets.
    gnMusicChannel = QvGetNumQChannels();
    gnMusicSample = QvGetNumQSamples();
    QvSetUpQStream(path);
    QvOpenQChannel(gnMusicChannel);
    PlayMusicFromSilence();
    // Remembers whether the stream ever played. If it did not, StartFrontendMusic leaves it silent
    // instead of starting it on every frame.
    gboMusicStreams = QvIsQChannelPlaying(gnMusicChannel) != FALSE;
}

}  // namespace

MenuSoundSet StandardSoundSet = {};
MenuSoundSet NameEntrySoundSet = {};
MenuSoundSet MainSoundSet = {};

void LoadMenuSounds()
{
    gnEffectsPercentage = LevelPercentage(pGameInfo->Options.uEffectsLevel);
    // These must be read before the channels are opened and the samples loaded below, or the
    // menus' numbers would point past their own sounds.
    gnFirstSample = QvGetNumQSamples();
    gnFirstChannel = QvGetNumQChannels();
    // Forgetting the channel makes the first StartFrontendMusic of this stay set up a new stream.
    gnMusicChannel = kNoChannel;
    gboMusicStreams = false;
    for (int channel = 0; channel < MENU_CHANNELS; ++channel)
        QvOpenQChannel(QvGetNumQChannels());
    SetMenuChannelVolume(MenuChannel(kMenuChannel), MENU_FULL_VOLUME);
    const char* cdPath = QvGetCDPath();
    // Without a CD path the samples are looked for in "sounds\" relative to the current directory.
    const std::string folder = std::string(cdPath != nullptr ? cdPath : "") + "sounds\\";
    for (const char* file : kSampleFiles)
        QvLoadQSample((folder + file).c_str(), kSampleRate, kSampleBits, 0);
    StandardSoundSet = {PlayMenuUpDownSound, PlayMenuLeftRightSound, PlayMenuForwardSound, PlayMenuBackwardSound};
    NameEntrySoundSet = {PlayMenuUpDownSound, PlayMenuUpDownSound, PlayMenuLeftRightSound, PlayMenuBackwardSound};
    MainSoundSet = {PlayMenuWheelSound, nullptr, PlayMenuForwardSound, nullptr};
}

void PlayMenuUpDownSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved)
{
    if (moved) {
        QvStopQChannel(MenuChannel(kMenuChannel));
        QvPlayQSample(MenuSample(SAMPLE_UPDOWN), MenuChannel(kMenuChannel), 0);
    }
    // The volume is set even when nothing moved, so a change of the effects level reaches a sound
    // that is still playing.
    SetMenuChannelVolume(MenuChannel(kMenuChannel), MENU_FULL_VOLUME);
}

void PlayMenuLeftRightSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved)
{
    if (moved) {
        QvStopQChannel(MenuChannel(kMenuChannel));
        QvPlayQSample(MenuSample(SAMPLE_LEFTRIGHT), MenuChannel(kMenuChannel), 0);
    }
    SetMenuChannelVolume(MenuChannel(kMenuChannel), MENU_FULL_VOLUME);
}

void PlayMenuForwardSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved)
{
    if (moved)
        RestartOnMenuChannel(SAMPLE_FORWARD);
}

void PlayMenuBackwardSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved)
{
    if (moved)
        RestartOnMenuChannel(SAMPLE_BACKWARD);
}

void PlayMenuWheelSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved)
{
    if (moved)
        RestartOnMenuChannel(SAMPLE_WHEEL);
}

void PlayMenuBoxMoveSound()
{
    RestartOnMenuChannel(SAMPLE_BOXMOVE);
}

void PlayCompoSound()
{
    // Silences the music too. The stream is started again from zero volume by the next
    // StartFrontendMusic, which finds its channel idle.
    QvStopAllQChannels();
    QvPlayQSample(MenuSample(SAMPLE_COMPO), MenuChannel(kMenuChannel), 0);
    SetMenuChannelVolume(MenuChannel(kMenuChannel), MENU_FULL_VOLUME);
}

void PlayCheatWordSound()
{
    const int language = pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    // The table is needed because the samples lie in another order than the languages: Italian's
    // come before Spanish's. A language past the table gets the English word.
    const int word = kCheatWords[language < static_cast<int>(std::size(kCheatWords)) ? language : 0];
    // Both channels are stopped before either sample starts, so a repeated cheat plays its word
    // and jingle together from the beginning.
    QvStopQChannel(MenuChannel(kWordChannel));
    QvStopQChannel(MenuChannel(kJingleChannel));
    QvPlayQSample(MenuSample(word), MenuChannel(kWordChannel), 0);
    SetMenuChannelVolume(MenuChannel(kWordChannel), MENU_FULL_VOLUME);
    QvPlayQSample(MenuSample(SAMPLE_CHEATON), MenuChannel(kJingleChannel), 0);
    SetMenuChannelVolume(MenuChannel(kJingleChannel), MENU_JINGLE_VOLUME);
}

void PlayCheatOffSound()
{
    QvPlayQSample(MenuSample(SAMPLE_CHEATOFF), MenuChannel(kJingleChannel), 0);
    SetMenuChannelVolume(MenuChannel(kJingleChannel), MENU_FULL_VOLUME);
}

// Meant to be called on every drawn frame. The first call sets up the stream, a call that finds it
// stopped may restart it, and the others each raise the level by one until it reaches the target.
// A level already above the target is not lowered here.
void StartFrontendMusic()
{
    if (gnMusicChannel == kNoChannel) {
        StartMusicStream();
        return;
    }
    if (!QvIsQChannelPlaying(gnMusicChannel)) {
        // A competition code's jingle stops every channel, the music's among them.
        if (gboMusicStreams)
            PlayMusicFromSilence();
        return;
    }
    if (GetMusicLevel() < MusicLevelTarget())
        SetMusicLevel(GetMusicLevel() + 1);
}

// Keeps the channel and sample numbers, so a later StartFrontendMusic plays the same stream again;
// the menu drawing must have ended for the silence to last.
void StopFrontendMusic()
{
    if (gnMusicChannel != kNoChannel && QvIsQChannelPlaying(gnMusicChannel))
        QvStopQChannel(gnMusicChannel);
}

void SetMusicLevel(int level)
{
    // Before the stream is set up there is no channel to change, and the call does nothing.
    if (gnMusicChannel != kNoChannel)
        QvSetQChannelVolume(gnMusicChannel, level * MENU_MUSIC_FULL_VOLUME / 100);
}

int GetMusicLevel()
{
    // The level is worked back from the channel's own volume, so the fade needs no counter of its
    // own. Without a channel it is 0.
    return gnMusicChannel != kNoChannel ? QvGetQChannelVolume(gnMusicChannel) * 100 / MENU_MUSIC_FULL_VOLUME : 0;
}

int MusicLevelTarget()
{
    return LevelPercentage(pGameInfo->Options.uMusicLevel);
}

void SetMenuEffectsLevel(int percentage)
{
    // Only stores the figure; a channel keeps its volume until SetMenuChannelVolume is next called
    // for it.
    gnEffectsPercentage = percentage;
}

void SetMenuChannelVolume(int channel, int volume)
{
    // At 60 percent a volume of 50 becomes 30. Multiplying before dividing keeps the whole-number
    // division from turning every percentage below 100 into 0.
    QvSetQChannelVolume(channel, volume * gnEffectsPercentage / 100);
}

int MenuSample(int sample)
{
    // If the mixer held 10 samples at loading, sample 2, LEFTRIGH.WAV, is number 12.
    return gnFirstSample + sample;
}

int MenuChannel(int channel)
{
    return gnFirstChannel + channel;
}
