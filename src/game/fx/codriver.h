// The co-driver reads the pace notes aloud. A co-driver line of the stage carries a call word;
// when the car crosses it the word is queued, and spoken field by field, one recorded word per
// tick whenever the co-driver's channel has fallen silent, consecutive calls joined by "into".
// The direction words also put arrows into the player's two call slots of the on-screen display.
// The channel is shared with the count-down, the pause menu's speech test and the rally school.
#pragma once

#include <cstdint>

constexpr int kCoDriverSamples = 40;
constexpr int kCallRingSize = 8;
constexpr int kSpeechSampleRate = 11025;

// The fields of a call word, low bit first; 0 in a field says nothing.
struct CALL_FIELD {
    int nShift;
    int nBits;
    int nFirstSample;  // the sample of value 1
    int nLastValue;
};
enum CALL_FIELD_INDEX { CALL_WARNING, CALL_LONG, CALL_CORNER, CALL_DIRECTION, CALL_FEATURE, CALL_CHANGE, CALL_DONT_CUT, CALL_HAZARD, CALL_FIELDS };
constexpr CALL_FIELD kCallFields[CALL_FIELDS] = {
    {0, 2, 0, 3}, {2, 1, 2, 1}, {3, 4, 3, 8}, {7, 2, 11, 2}, {9, 3, 13, 6}, {12, 2, 19, 3}, {14, 1, 21, 1}, {15, 5, 22, 17},
};
constexpr int kIntoSample = 39;

constexpr int CallField(std::int32_t call, CALL_FIELD_INDEX field)
{
    return (call >> kCallFields[field].nShift) & ((1 << kCallFields[field].nBits) - 1);
}

// The words, in sample order, under "<speech folder>codriver\".
constexpr const char* kCoDriverSampleNames[kCoDriverSamples] = {
    "CAUTION.WAV",  "CARE.WAV",     "LONG.WAV",     "1.WAV",        "2.WAV",       "3.WAV",      "4.WAV",
    "5.WAV",        "SQUARE.WAV",   "HAIRPIN.WAV",  "TIGHTHAI.WAV", "RIGHT.WAV",   "LEFT.WAV",   "OVERCRES.WAV",
    "OVERJUMP.WAV", "OVERBR.WAV",   "UNDERBR.WAV",  "OVERFIN.WAV",  "OVERBUMP.WAV", "TIGHTENS.WAV", "OPENS.WAV",
    "DONTCUT.WAV",  "ROCKS.WAV",    "CONES.WAV",    "BAILS.WAV",    "TREES.WAV",   "TREE.WAV",   "GATE.WAV",
    "THRUGATE.WAV", "POST.WAV",     "FENCE.WAV",    "WALL.WAV",     "DITCH.WAV",   "BANK.WAV",   "TYRES.WAV",
    "WATERSP.WAV",  "LOGS.WAV",     "HOLEINS.WAV",  "HOLEOUT.WAV",  "INTO.WAV",
};

// The speech folders under the CD path by language, and the one both speech bonuses use.
constexpr const char* kSpeechFolders[] = {"sounds\\speech\\english\\", "sounds\\speech\\french\\",
                                          "sounds\\speech\\german\\", "sounds\\speech\\spanish\\",
                                          "sounds\\speech\\italian\\"};
constexpr const char* kHeliumSpeechFolder = "sounds\\speech\\helium\\";
// The speech folder of the game's language and bonuses.
const char* SpeechFolder();

// The queue of calls: the entry at the read index is the one being spoken, its fields cleared
// as they are said.
extern std::int32_t gaCallRing[kCallRingSize];
extern int gnCallWrite;
extern int gnCallRead;

void CoDriver_LoadSamples();
void CoDriver_Init();
int CoDriver_Destroy();
void CoDriver_QueueCall(int call, int player);
void CoDriver_Update();
void CoDriver_Mute();
void CoDriver_RestoreVolume();
int CoDriver_GetChannel();
int CoDriver_GetFirstSample();
void CoDriver_PlaySample(int sample, int channel, int loops);
void CoDriver_AddCallIcon(int corner, int direction, int player);
