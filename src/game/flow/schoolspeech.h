// The instructor of the rally school: the spoken introduction before a lesson, advice after each
// school line, remarks on collisions, damage, standing still, leaving the track, going the wrong
// way and nearing the end, the failure warnings that can end a run, and the verdict after it.
// Every remark is a sample of the pupil's language loaded with the lesson's stage.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

// The remark categories.
enum SCHOOL_REMARK : int {
    REMARK_SPEED = 0,
    REMARK_DIRECTION = 1,
    REMARK_SLIDING = 2,
    REMARK_POSITION = 3,
    REMARK_BRAKE = 4,
    REMARK_HANDBRAKE = 5,
    REMARK_DAMAGE_1 = 6,
    REMARK_DAMAGE_2 = 7,
    REMARK_DAMAGE_3 = 8,
    REMARK_AFTER_CRASH = 9,
    REMARK_SNIPER = 10,
    REMARK_FAILED = 11,
    REMARK_ABOUT_TO_FAIL = 12,
    REMARK_OBJECT = 13,
    REMARK_NEAR_END = 14,
    REMARK_CLOSE_TO_CONE = 15,
    REMARK_WIDE_OF_CONE = 16,
};
constexpr int kSchoolRemarkCategories = 17;
constexpr int kGradedCategories = 6;
constexpr int kSchoolHeedQueue = 5;

struct SCHOOL_SPEECH {
    int nIntroSample;
    int nFirstExitSample;
    int nFirstAdviceSample;
    int nSpeechChannel;
    int nAdviceChannel;
    int anVerdict[kGradedCategories];
    std::int32_t anLastComparison[7];
    int anHeedCategory[kSchoolHeedQueue];
    std::int32_t anHeedAge[kSchoolHeedQueue];
    int nHeedCount;
    int nListeningScore;
    int nRemarksSaid;
    std::int32_t nLastRemarkTime;
    std::int32_t nLastImportantTime;
    std::int32_t nLastDamageStrength;
    std::int32_t nDamageBaseline;
    BOOL boInCollision;
    BOOL boLongCollision;
    BOOL boRemarkPending;
    int nPendingCategory;
    int nPendingSample;
    std::int32_t nCollisionTime;
    BOOL boNewObjectHit;
    BOOL boIdleArmed;
    std::int32_t nIdleStart;
    BOOL boReverseArmed;
    std::int32_t nReverseStart;
    BOOL boNearEndSaid;
    BOOL boOffTrack;
    BOOL boWrongWayArmed;
    int anWrongWayPool[5];
    BOOL aboWrongWayUsed[5];
    int nWrongWayCount;
    BOOL boFailPoolArmed;
    int anFailPool[11];
    BOOL aboFailUsed[11];
    int nFailCount;
    int nFailStage;
    std::int32_t anHeedSpeed[2];
    std::int32_t nHeedBrake;
    std::int32_t nHeedHandbrake;
    std::int32_t anHeedCones[2];
};

extern SCHOOL_SPEECH gSchoolSpeech;

void LoadSchoolTaskSpeech();
void LoadSchoolAdvice();
// A lesson without advice still has its own channel for the verdict.
void OpenSchoolAdviceChannel();
void PlaySchoolIntroSpeech();
int GetSchoolSpeechChannel();
void PlaySchoolVerdictSpeech();
void AdviceStep();
void RateAdviceHeed();
void ChooseLineAdvice(std::int32_t* differences);
void ScaleLineDifferences(std::int32_t* differences);
int SayIdleRemark(std::int32_t clock, int reset);
void SayLapsDone();
BOOL IsSchoolSpeechBusy();
void SaySchoolRemark(int category, int kind, int sample);
void SayFailRemark(int reset);
void SayWrongWayRemark(int reset);
// The impact damage hands on every amount it applies.
void SchoolNoteDamage(std::int32_t amount);
// "rallschl\sounds\" and the folder of the game's language.
const char* GetSchoolSoundFolder();
int SchoolListeningScore();
// The failure warnings start again from their first stage.
void ResetSchoolFailStage();
