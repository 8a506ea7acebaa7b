#include "game/fx/codriver.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/schoolspeech.h"
#include "game/fx/soundmix.h"
#include "game/hud/osd.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr const char* kSource = "Game/C_Files/CoDriver";

constexpr int kSpeechVolume = 32000;
constexpr int kFastSpeechFrequency = 16640;
constexpr int kSpokenSchoolLevel = 2;
constexpr int kIconsPerDirection = 9;
constexpr int kSlots = 2;
constexpr int kPathSize = 260;
constexpr int kLanguageMask = 0x07;

int gnFirstSample = 0;
int gnChannel = 0;
int gnLastCorner = 0;
bool gboIntoSaid = false;
bool gboInitialised = false;

int Next(int index)
{
    return (index + 1) % kCallRingSize;
}

// A field's value as a word to say; 0 for none, and for a value no word stands for.
int FieldValue(std::int32_t call, CALL_FIELD_INDEX field)
{
    const int value = CallField(call, field);
    return value <= kCallFields[field].nLastValue ? value : 0;
}

std::int32_t ClearField(std::int32_t call, CALL_FIELD_INDEX field)
{
    const CALL_FIELD& f = kCallFields[field];
    return call & ~(((1 << f.nBits) - 1) << f.nShift);
}

std::int32_t MirrorDirection(std::int32_t call)
{
    const int direction = CallField(call, CALL_DIRECTION);
    if (direction != 1 && direction != 2)
        return call;
    return ClearField(call, CALL_DIRECTION) | ((3 - direction) << kCallFields[CALL_DIRECTION].nShift);
}

void RestoreSpeechVolume()
{
    SetSpeechChannelVolume(gnChannel, kSpeechVolume);
}

// Drops a player's oldest arrow when a slot is wanted.
void RemoveOldestIcon(int player)
{
    if (gaCallSlots[player].nCount != 0)
        Osd_RemoveCallArrow(gaCallSlots[player].anIcon[0], player);
}

// Says the first field of the call that has a word, and clears it.
std::int32_t SpeakOneField(std::int32_t call)
{
    for (int f = 0; f < CALL_FIELDS; ++f) {
        const auto field = static_cast<CALL_FIELD_INDEX>(f);
        if (CallField(call, field) == 0)
            continue;
        const int value = FieldValue(call, field);
        call = ClearField(call, field);
        if (value == 0)
            return call;
        CoDriver_PlaySample(gnFirstSample + kCallFields[field].nFirstSample + value - 1, gnChannel, 0);
        if (field == CALL_CORNER)
            gnLastCorner = value;
        if (field == CALL_DIRECTION) {
            if (!gboIntoSaid)
                RemoveOldestIcon(0);
            CoDriver_AddCallIcon(gnLastCorner, value, 0);
            gboIntoSaid = false;
        }
        return call;
    }
    return call;
}

}  // namespace

std::int32_t gaCallRing[kCallRingSize] = {};
int gnCallWrite = 0;
int gnCallRead = 0;

const char* SpeechFolder()
{
    if (IsBonusBit(38, 5) || IsBonusBit(37, 2))
        return kHeliumSpeechFolder;
    const int language = gpGame_Data->Options.uLanguageSkill & kLanguageMask;
    return language < static_cast<int>(std::size(kSpeechFolders)) ? kSpeechFolders[language] : kSpeechFolders[0];
}

void CoDriver_LoadSamples()
{
    gnFirstSample = QvGetNumQSamples();
    gnChannel = QvGetNumQChannels();
    QvOpenQChannel(gnChannel);
    RestoreSpeechVolume();
    if (IsTwoPlayerGame()) {
        // Split screen never initialises the module, but its ring is still read: a call the stage
        // before left queued is dropped here, or its words would be the sounds loaded after.
        gnCallWrite = 0;
        gnCallRead = 0;
        return;
    }
    const char* cd = QvGetCDPath();
    for (const char* name : kCoDriverSampleNames) {
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s%scodriver\\%s", cd != nullptr ? cd : "", SpeechFolder(), name);
        QvLoadQSample(path, kSpeechSampleRate, 16, 0);
    }
    CoDriver_Init();
}

void CoDriver_Init()
{
    if (gboInitialised)
        QvTryBoolFailed("CoDriver_Init() : Already inited", __LINE__, kSource);
    QvAddDestructor(CoDriver_Destroy, "CoDriver_Destroy");
    gnCallWrite = 0;
    gnCallRead = 0;
    // A call half said when the last stage ended goes with the ring, its corner with it.
    gnLastCorner = 0;
    gboIntoSaid = false;
    for (CALL_SLOTS& slots : gaCallSlots)
        slots.nCount = 0;
    gboInitialised = true;
}

int CoDriver_Destroy()
{
    gboInitialised = false;
    return TRUE;
}

void CoDriver_QueueCall(int call, int player)
{
    if (player < 0 || player >= kSlots)
        return;
    if (IsBonusBit(37, 5))
        call = MirrorDirection(call);
    if (gnNumViewports == 1 && (gnNumMechCars == 1 || player == 0)) {
        gaCallRing[gnCallWrite] = call;
        gnCallWrite = Next(gnCallWrite);
        // A full ring drops its oldest call rather than reading as empty.
        if (gnCallWrite == gnCallRead)
            gnCallRead = Next(gnCallRead);
        return;
    }
    const int direction = FieldValue(call, CALL_DIRECTION);
    if (direction == 0)
        return;
    RemoveOldestIcon(player);
    CoDriver_AddCallIcon(FieldValue(call, CALL_CORNER), direction, player);
}

void CoDriver_Update()
{
    if (IsBonusBit(38, 6))
        QvSetQChannelFrequency(gnChannel, kFastSpeechFrequency);
    if (gboInRallySchool && QvIsQChannelPlaying(GetSchoolSpeechChannel()))
        return;
    if (QvIsQChannelPlaying(gnChannel) || gnCallRead == gnCallWrite)
        return;
    std::int32_t& call = gaCallRing[gnCallRead];
    if (call == 0) {
        // The corner is kept only for its own call's arrow: a call without one shows the plain arrow.
        gnLastCorner = 0;
        gnCallRead = Next(gnCallRead);
        if (gnCallRead != gnCallWrite && FieldValue(gaCallRing[gnCallRead], CALL_CORNER) != 0) {
            gboIntoSaid = true;
            CoDriver_PlaySample(gnFirstSample + kIntoSample, gnChannel, 0);
            RestoreSpeechVolume();
        }
        return;
    }
    call = SpeakOneField(call);
    RestoreSpeechVolume();
}

void CoDriver_Mute()
{
    SetSpeechChannelVolume(gnChannel, 0);
}

void CoDriver_RestoreVolume()
{
    RestoreSpeechVolume();
}

int CoDriver_GetChannel()
{
    return gnChannel;
}

int CoDriver_GetFirstSample()
{
    return gnFirstSample;
}

void CoDriver_PlaySample(int sample, int channel, int loops)
{
    if (gboInRallySchool && GetSchoolLevel() != kSpokenSchoolLevel)
        return;
    QvPlayQSample(sample, channel, loops);
}

void CoDriver_AddCallIcon(int corner, int direction, int player)
{
    if (player < 0 || player >= kSlots || direction < 1 || direction > 2)
        return;
    CALL_SLOTS& slots = gaCallSlots[player];
    if (slots.nCount >= kSlots)
        Osd_RemoveCallArrow(slots.anIcon[0], player);
    // The display drops the oldest arrow; a slot is written only once one is free.
    if (slots.nCount < 0 || slots.nCount >= kSlots)
        return;
    slots.anIcon[slots.nCount] = corner + (direction - 1) * kIconsPerDirection;
    ++slots.nCount;
}
