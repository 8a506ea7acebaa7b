// The front end's sounds: nineteen samples on three channels (menu sounds, jingles, spoken
// bonus words), the three sound sets the menus play through the menu framework, and the music
// streamed under the main menu, faded in by one level a drawn frame.
#pragma once

#include "engine/sys/menu.h"

constexpr int MENU_SAMPLES = 19;
constexpr int MENU_CHANNELS = 3;
constexpr int MENU_MUSIC_FULL_VOLUME = 20000;
constexpr int MENU_FULL_VOLUME = 0x7FFF;
constexpr int MENU_JINGLE_VOLUME = 10000;

// Front-end sample numbers.
enum MenuSampleNumber : int {
    SAMPLE_WHEEL,
    SAMPLE_UPDOWN,
    SAMPLE_LEFTRIGHT,
    SAMPLE_FORWARD,
    SAMPLE_BACKWARD,
    SAMPLE_BOXMOVE,
    SAMPLE_CHEAT_E,
    SAMPLE_SECRET_E,
    SAMPLE_CHEAT_F,
    SAMPLE_SECRET_F,
    SAMPLE_CHEAT_G,
    SAMPLE_SECRET_G,
    SAMPLE_CHEAT_I,
    SAMPLE_SECRET_I,
    SAMPLE_CHEAT_S,
    SAMPLE_SECRET_S,
    SAMPLE_COMPO,
    SAMPLE_CHEATON,
    SAMPLE_CHEATOFF,
};

extern MenuSoundSet StandardSoundSet;
extern MenuSoundSet NameEntrySoundSet;
extern MenuSoundSet MainSoundSet;

void LoadMenuSounds();

void PlayMenuUpDownSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved);
void PlayMenuLeftRightSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved);
void PlayMenuForwardSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved);
void PlayMenuBackwardSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved);
void PlayMenuWheelSound(QV_MENU* menu, QV_MENU_ITEM* item, BYTE moved);
void PlayMenuBoxMoveSound();
void PlayCompoSound();
void PlayCheatWordSound();
void PlayCheatOffSound();

void StartFrontendMusic();
void StopFrontendMusic();
void SetMusicLevel(int level);
int GetMusicLevel();
// The music level the options ask for, 0 to 100.
int MusicLevelTarget();
void SetMenuEffectsLevel(int percentage);
void SetMenuChannelVolume(int channel, int volume);
int MenuSample(int sample);
int MenuChannel(int channel);
