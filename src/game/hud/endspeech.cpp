/*
 * Picks and plays a spoken remark that suits the player's finishing position after a stage, a
 * rally or a championship. LoadEndStageSpeech must run first: it records the first sample number
 * and the channel that playback later uses. Each result then goes through a table of remark
 * numbers, where the position selects a group and a random draw selects the entry. A position
 * outside the groups gives -1, which plays nothing, and network games stay silent.
 */
#include "game/hud/endspeech.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/rand.h"
#include "game/car/gamebits.h"
#include "game/fx/soundmix.h"
#include "game/hud/standings.h"

#include <array>
#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/EndSnd";

constexpr int kRate = 11025;
constexpr int kBits = 16;
constexpr int kLowestSkillField = 8;
constexpr int kField = 16;
constexpr int kStageRemarkOdds = 5;

constexpr std::array<const char*, 5> kLanguageFolders = {
    "sounds\\speech\\english\\", "sounds\\speech\\french\\", "sounds\\speech\\german\\",
    "sounds\\speech\\spanish\\", "sounds\\speech\\italian\\",
};
constexpr const char* kHeliumFolder = "sounds\\speech\\helium\\";

// The remarks of the first three places, of places 4 to 6 and of the places after them.
struct REMARK_GROUPS {
    // The arrays have a fixed size, so the count says how many leading entries may be drawn; zeros
    // past it are padding, not remark 0.
    std::array<int, 4> top;
    int topCount;
    std::array<int, 5> middle;
    int middleCount;
    std::array<int, 3> rest;
};

// For example, position 5 after a stage draws index 0 to 3 of the middle group, giving remark 2,
// 3, 4 or 8.
constexpr REMARK_GROUPS kStageRemarks = {{0, 1, 9, 10}, 4, {2, 3, 4, 8, 0}, 4, {5, 6, 7}};
constexpr REMARK_GROUPS kRallyRemarks = {{11, 14, 10, 9}, 4, {2, 3, 4, 0, 0}, 3, {12, 13, 15}};
constexpr REMARK_GROUPS kChampionshipRemarks = {{14, 10, 9, 0}, 3, {2, 3, 4, 15, 1}, 5, {12, 13, 7}};

int gnFirstSample = 0;
int gnSpeechChannel = 0;
BOOL gboInitialised = FALSE;

// The last position that still earns a remark: 8 when the skill field is 0, otherwise 16. At skill
// 0, position 9 therefore gives -1.
int Lowest()
{
    const int skill = (gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
    return skill == 0 ? kLowestSkillField : kField;
}

int Choose(const REMARK_GROUPS& groups, int position)
{
    if (position >= 1 && position <= 3)
        return groups.top[QvRand() % groups.topCount];
    if (position >= 4 && position <= 6)
        return groups.middle[QvRand() % groups.middleCount];
    if (position >= 7 && position <= Lowest())
        return groups.rest[QvRand() % static_cast<int>(groups.rest.size())];
    return -1;
}

// The bonus bits are tested first, so they override the language; a language number beyond the
// table falls back to entry 0, English.
const char* SpeechFolder()
{
    if (IsBonusBit(38, 5) || IsBonusBit(37, 2))
        return kHeliumFolder;
    const int language = gpGame_Data->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    return kLanguageFolders[language < static_cast<int>(kLanguageFolders.size()) ? language : 0];
}

void Say(int remark)
{
    if (remark < 0 || gboNetworkGame)
        return;
    SetSpeechChannelVolume(gnSpeechChannel, kEndStageSpeechVolume);
    QvPlayQSample(gnFirstSample + remark, gnSpeechChannel, 0);
}

}  // namespace

int ChooseStageRemark(int position)
{
    return Choose(kStageRemarks, position);
}

int ChooseRallyRemark(int position)
{
    return Choose(kRallyRemarks, position);
}

int ChooseChampionshipRemark(int position)
{
    return Choose(kChampionshipRemarks, position);
}

void LoadEndStageSpeech()
{
    // Taken before the loop loads anything, so that gnFirstSample + remark finds the right sample;
    // loading order must follow remark order.
    gnFirstSample = QvGetNumQSamples();
    gnSpeechChannel = QvGetNumQChannels();
    QvOpenQChannel(gnSpeechChannel);
    SetSpeechChannelVolume(gnSpeechChannel, kEndStageSpeechVolume);
    const char* root = QvGetCDPath();
    for (int remark = 0; remark < kEndStageRemarks; ++remark) {
        char path[260];
        // Files are numbered from 1 and remarks from 0, so remark 9 comes from 10.WAV.
        std::snprintf(path, sizeof path, "%s%sendstage\\%d.WAV", root != nullptr ? root : "", SpeechFolder(),
                      remark + 1);
        QvLoadQSample(path, kRate, kBits, 0);
    }
    EndSnd_Init();
}

void EndSnd_Init()
{
    if (gboInitialised) {
        QvTryBoolFailed("EndSnd_Init() : Already initialised", __LINE__, kSource);
        return;
    }
    QvAddDestructor(EndSnd_Destroy, "EndSnd_Destroy");
    gboInitialised = TRUE;
}

int EndSnd_Destroy()
{
    gboInitialised = FALSE;
    return 1;
}

void SayStageEndComment()
{
    // Only about one stage in five gets a remark, while rally and championship ends skip this
    // draw.
    if (gboNetworkGame || QvRand() % kStageRemarkOdds != 0)
        return;
    Say(ChooseStageRemark(gStageResults.nStagePosition[0]));
}

void SayRallyEndComment()
{
    Say(ChooseRallyRemark(gStageResults.nRallyPosition[0]));
}

void SayChampionshipEndComment()
{
    Say(ChooseChampionshipRemark(gStageResults.nChampionshipPosition));
}
