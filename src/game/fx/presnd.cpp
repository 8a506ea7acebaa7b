/*
 * Loads the spoken count-down that suits the stage and plays single numbers from it on the
 * co-driver's channel. The load keeps the index of its first sample and the number of samples, and
 * playing checks against that number, so loading has to come first.
 */
#include "game/fx/presnd.h"

#include "common/engine_services.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/gamebits.h"
#include "game/flow/schoolspeech.h"
#include "game/fx/codriver.h"

#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/PreSnd";
constexpr int kPathSize = 260;

int gnFirstSample = 0;
int gnSamples = 0;
bool gboInitialised = false;

void LoadFrom(const char* folder, const char* const* names, int count)
{
    const char* cd = QvGetCDPath();
    for (int i = 0; i < count; ++i) {
        char path[kPathSize];
        // No separator is put between the parts, so the folder has to end in one.
        std::snprintf(path, sizeof path, "%s%s%s", cd != nullptr ? cd : "", folder, names[i]);
        QvLoadQSample(path, kSpeechSampleRate, 16, 0);
    }
    gnSamples = count;
}

}  // namespace

void PreSnd_Load()
{
    gnFirstSample = QvGetNumQSamples();
    // Stays 0 for a school task below 2, which makes PreSnd_Play ignore every number.
    gnSamples = 0;
    if (!gboInRallySchool) {
        char folder[kPathSize];
        std::snprintf(folder, sizeof folder, "%scountdwn\\", SpeechFolder());
        LoadFrom(folder, kCountdownSampleNames, kCountdownSamples);
    } else if (GetSchoolTask() >= kFirstSchoolCountdownTask) {
        LoadFrom(GetSchoolSoundFolder(), kSchoolCountdownSampleNames, kSchoolCountdownSamples);
    }
    PreSnd_Init();
}

void PreSnd_Init()
{
    if (gboInitialised)
        QvTryBoolFailed("PreSnd_Init() : Already initialised", __LINE__, kSource);
    QvAddDestructor(PreSnd_Destroy, "PreSnd_Destroy");
    gboInitialised = true;
}

int PreSnd_Destroy()
{
    gboInitialised = false;
    return TRUE;
}

void PreSnd_Play(int number, int player)
{
    // With the school's four samples, 3 plays and 4 is ignored.
    if (number < 0 || number >= gnSamples)
        return;
    QvPlayQSample(gnFirstSample + number, CoDriver_GetChannel(), 0);
}
