/*
 * Chooses, plays and scores the instructor's spoken remarks while a rally school lesson runs. The
 * intro, verdict and advice samples are loaded one after another, and a remark is a number counted
 * from the first advice sample, so the load order and the number tables must agree. AdviceStep
 * speaks about events, reversing and standing still, while ChooseLineAdvice grades the driving
 * against a set of line differences. Both end in SaySchoolRemark, which plays the sample, stamps
 * the quiet times and queues criticism. RateAdviceHeed then takes marks from the pupil while a
 * queued remark goes unheeded. The state is shared through gSchoolSpeech.
 */
#include "game/flow/schoolspeech.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/rand.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/car/damage.h"
#include "game/car/knockobjects.h"
#include "game/flow/school.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolmarks.h"
#include "game/flow/stageclock.h"
#include "game/fx/codriver.h"
#include "game/fx/soundmix.h"
#include "game/hud/catseyes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "rs_speech";
constexpr int kPathSize = 260;
constexpr int kSampleRate = 11025;
constexpr int kChannelVolume = 32000;
constexpr int kLanguages = 5;
constexpr const char* kLanguageFolders[kLanguages] = {"english\\", "french\\", "german\\", "spanish\\",
                                                      "italian\\"};
constexpr int kVerdicts = 8;
constexpr int kReaction = 3 << 16;
constexpr std::int32_t kSlowSpeed = 19660;
constexpr std::int32_t kStoppedSpeed = 4000;
constexpr std::int32_t kSideways = 30000;
constexpr std::int32_t kBarelySideways = 1000;
// The waits here are in hundredths of a second, as Now() gives them: 20 is a fifth of a second and
// 500 is five seconds.
constexpr int kCollisionWait = 20;
constexpr int kStandingWait = 500;
constexpr int kReverseWait = 500;
constexpr int kNearEndMarkers = 20;
constexpr int kNearEndFirstTask = 200;
constexpr int kReverseGear = 7;
constexpr int kFirstGrass = 20;
constexpr int kLastGrass = 29;
constexpr int kWheels = 4;
// An index, not a count: the one entry of PartDamage that DamageSum leaves out.
constexpr int kDamagePartsSkipped = 12;
constexpr std::int32_t kHardHit = 19660;

// The graded categories' folders under "advice\", in the order they are loaded, with their
// sample counts; a category's first folder holds its too-much (or wrong) remarks.
struct AdviceFolder {
    const char* name;
    int samples;
};
// The position of a file in this list is its remark number, so adding or removing one shifts every
// later number, including those written out as literals such as 55 and 77 to 86.
constexpr AdviceFolder kGradedFolders[] = {
    {"speed\\toofast", 7},    {"speed\\correct", 7},     {"speed\\tooslow", 7},    {"dirctn\\wrong", 5},
    {"dirctn\\correct", 5},   {"sliding\\toomuch", 3},   {"sliding\\correct", 3},  {"sliding\\toolttle", 3},
    {"position\\wrong", 1},   {"position\\correct", 1},  {"brake\\toomuch", 1},    {"brake\\correct", 1},
    {"brake\\toolttle", 1},   {"hndbrake\\toomuch", 1},  {"hndbrake\\correct", 1}, {"hndbrake\\toolttle", 1},
};
// Index into kGradedFolders of each category's first folder. The verdict is added to it: sliding
// starts at 5, so its verdict 2 is folder 7, "sliding\\toolttle".
constexpr int kFirstFolderOf[kGradedCategories] = {0, 3, 5, 8, 10, 13};
// Files in each folder of a category. The random variant is drawn from this, so it must not exceed
// the folder's sample count or the choice runs into the next folder.
constexpr int kVariantsOf[kGradedCategories] = {7, 5, 3, 1, 1, 1};

// The other groups: the folder under "advice\", how many files, and where their names start.
struct AdviceGroup {
    const char* log;
    const char* name;
    int samples;
};
constexpr AdviceGroup kDamageGroup = {"Offset for Damage: %d", "damage\\damage", 10};
constexpr AdviceGroup kOtherGroups[] = {
    {"Offset for Post Crash: %d", "apcrash\\", 3}, {"Offset for Sniper: %d", "sniper\\", 5},
    {"Offset for Fail: %d", "failing\\", 11},      {"Offset for Object: %d", "objects\\", 6},
    {"Offset for Near finish: %d", "nearend\\", 4},
};
// Loaded for looping tasks alone. In other tasks the numbers from 87 on do not belong to cone
// remarks, which is why the cone remarks are made only when Looping() holds.
constexpr AdviceGroup kConeGroups[] = {
    {"Offset for Close Cones: %d", "cones\\tooclose\\", 1},
    {"Offset for Wide Cones: %d", "cones\\toowide\\", 3},
};
// Running totals of the files loaded before each category. Speed has 3 folders of 7, so direction
// starts at 21; direction has 2 of 5, so sliding starts at 31. The ten damage files are shared as
// 5, 3 and 2, and the eleven failing files from 66 also hold the start at 73.
constexpr int kFirstSampleOf[kSchoolRemarkCategories] = {0, 21, 31, 40, 42, 45, 48, 53, 56,
                                                         58, 61, 66, 73, 77, 83, 87, 88};
constexpr const char* kCategoryNames[kSchoolRemarkCategories] = {
    "Speed",       "Direction", "Sliding", "Position", "Brake",           "Handbrake",
    "Damage Level 1", "Damage Level 2", "Damage Level 3", "After crash", "Sniper", "Failed",
    "About to Fail", "Object Specific", "Near End", "Close to Cone", "Wide of Cone"};

char gszSoundFolder[32] = "rallschl\\sounds\\english\\";

SCHOOL_RUN& Run()
{
    return gSchoolRun;
}

std::int32_t Now()
{
    return GetTimerHundredths(0, 0);
}

// Gives 0 to range - 1; a range of zero or less gives 0 instead of dividing by zero.
int Random(int range)
{
    return range > 0 ? QvRand() % range : 0;
}

bool Looping()
{
    return Run().boLooping;
}

const CAR_DYNAMICS& Car()
{
    return gaCarDynamics[0];
}

CAR_MECHANICS& Mechanics()
{
    return gaCarMechanics[0];
}

std::int32_t SidewaysSpeed()
{
    return std::abs(QvVecDot(&Car().avRow[2], &Car().vVelocity));
}

// The name is formatted first and then put behind the CD path and the language folder, so callers
// pass only the part below that folder. A null CD path counts as empty. The format attribute lets
// the compiler check the arguments.
void LoadSample(const char* format, ...) __attribute__((format(printf, 1, 2)));

void LoadSample(const char* format, ...)
{
    char name[kPathSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    char path[2 * kPathSize];
    const char* cd = QvGetCDPath();
    std::snprintf(path, sizeof path, "%s%s%s", cd != nullptr ? cd : "", GetSchoolSoundFolder(), name);
    QvLoadQSample(path, kSampleRate, 16, 0);
}

// The channel count before opening serves as the new channel's number, so nothing may open another
// channel between the two calls.
int OpenSpeechChannel()
{
    const int channel = QvGetNumQChannels();
    QvOpenQChannel(channel);
    SetSpeechChannelVolume(channel, kChannelVolume);
    return channel;
}

// Bounded by both the car's own part count and the array size, so a larger nNoOfParts cannot read
// past PartDamage.
std::int32_t DamageSum()
{
    const DAMAGE& damage = gaDamage[0];
    std::int32_t sum = 0;
    for (int part = 0; part < damage.nNoOfParts && part < kDamageParts; ++part) {
        if (part != kDamagePartsSkipped)
            sum += damage.PartDamage[part];
    }
    return sum;
}

void RebaseSchoolDamage()
{
    gSchoolSpeech.nDamageBaseline = DamageSum();
}

bool SchoolDamageIncreased()
{
    return DamageSum() > gSchoolSpeech.nDamageBaseline;
}

// The quiet time is drawn anew on each call, from 400 to 800 hundredths. A gap under four seconds
// is always too short and one of eight or more always long enough; between them repeated calls may
// differ. The absolute value keeps a clock that has gone back from blocking speech until it
// catches up.
bool IsSchoolTooSoonToSpeak()
{
    return std::abs(Now() - gSchoolSpeech.nLastRemarkTime) < (Random(5) + 4) * 100;
}

// The same test with a shorter gap of one or two seconds, counted from the last important remark,
// which holds back event remarks too.
bool IsSchoolTooSoonAfterImportant()
{
    return std::abs(Now() - gSchoolSpeech.nLastImportantTime) < (Random(2) + 1) * 100;
}

bool AllWheelsOn(int first, int last)
{
    for (int wheel = 0; wheel < kWheels; ++wheel) {
        const int surface = Mechanics().anSurface[wheel];
        if (surface < first || surface > last)
            return false;
    }
    return true;
}

bool AnyWheelOn(int surface)
{
    for (int wheel = 0; wheel < kWheels; ++wheel) {
        if (Mechanics().anSurface[wheel] == surface)
            return true;
    }
    return false;
}

// New entries go to the end with age 0, so the oldest is at the front; a full queue drops that one
// to make room.
void QueueSchoolRemark(int category)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (s.nHeedCount >= kSchoolHeedQueue) {
        std::memmove(s.anHeedCategory, s.anHeedCategory + 1, sizeof(int) * (kSchoolHeedQueue - 1));
        std::memmove(s.anHeedAge, s.anHeedAge + 1, sizeof(std::int32_t) * (kSchoolHeedQueue - 1));
        --s.nHeedCount;
    }
    s.anHeedCategory[s.nHeedCount] = category;
    s.anHeedAge[s.nHeedCount] = 0;
    ++s.nHeedCount;
}

void AgeSchoolRemarks()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    // Ages are in 16.16 seconds. At 25 steps a second a step is 65536 / 25 = 2621, so an entry
    // passes kReaction (196608) on its 76th step, just after three seconds.
    const std::int32_t step = 65536 / (gboFiftyHertz ? 50 : 25);
    int old = 0;
    for (int k = 0; k < s.nHeedCount; ++k) {
        s.anHeedAge[k] += step;
        if (s.anHeedAge[k] > kReaction)
            ++old;
    }
    // The expired entries are at the front because the queue is in order of arrival, so taking
    // that many from the front removes the right ones. Category and age must be moved together.
    for (; old > 0 && s.nHeedCount > 0; --old) {
        std::memmove(s.anHeedCategory, s.anHeedCategory + 1, sizeof(int) * (kSchoolHeedQueue - 1));
        std::memmove(s.anHeedAge, s.anHeedAge + 1, sizeof(std::int32_t) * (kSchoolHeedQueue - 1));
        --s.nHeedCount;
    }
}

std::int32_t ConeDistanceSum()
{
    std::int64_t sum = 0;
    // Held at the ends of 32 bits, as the school's mean distance to the cones is.
    for (int k = 0; k < gnNumMovingObjects; ++k) {
        const QV_VECTOR& centre = gaMovingObjects[k].vCentre;
        const QV_VECTOR& car = Car().vPosition;
        const QV_VECTOR d = {HeldDifference(car.x, centre.x), HeldDifference(car.y, centre.y),
                             HeldDifference(car.z, centre.z)};
        sum += QvVecLength(&d);
    }
    return static_cast<std::int32_t>(sum);
}

// Takes marks for one queued remark. The score only goes down here, and the value stored for
// speed, brakes or cones becomes the one the next rating is compared with, so the pupil has to
// keep improving from call to call.
void RateOne(int category)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    switch (category) {
    case REMARK_SPEED:
        s.anVerdict[REMARK_SPEED] = 0;
        if (Car().nSpeed >= s.anHeedSpeed[0])
            --s.nListeningScore;
        s.anHeedSpeed[0] = Car().nSpeed;
        break;
    case REMARK_SLIDING:
        s.anVerdict[REMARK_SLIDING] = 0;
        if (SidewaysSpeed() != 0)
            --s.nListeningScore;
        break;
    case REMARK_POSITION:
        // Costs a mark on every rating while it is queued; nothing the pupil does is measured.
        --s.nListeningScore;
        break;
    case REMARK_BRAKE:
        s.anVerdict[REMARK_BRAKE] = 0;
        if (Mechanics().nBrake > s.nHeedBrake)
            --s.nListeningScore;
        s.nHeedBrake = Mechanics().nBrake;
        break;
    case REMARK_HANDBRAKE:
        s.anVerdict[REMARK_HANDBRAKE] = 0;
        if (Mechanics().nHandbrake > s.nHeedHandbrake)
            --s.nListeningScore;
        s.nHeedHandbrake = Mechanics().nHandbrake;
        break;
    case REMARK_DAMAGE_1:
    case REMARK_DAMAGE_2:
    case REMARK_DAMAGE_3:
    case REMARK_AFTER_CRASH:
    case REMARK_OBJECT:
        if (SchoolDamageIncreased())
            --s.nListeningScore;
        break;
    case REMARK_SNIPER:
        // The idle remark asks for more speed, so here the mark is lost when the car has not gone
        // faster since the last rating.
        if (Car().nSpeed <= s.anHeedSpeed[1])
            --s.nListeningScore;
        s.anHeedSpeed[1] = Car().nSpeed;
        break;
    case REMARK_FAILED:
        // Charged on each rating as well: a remark rated 75 times before it expires at 25 steps a
        // second costs 750.
        s.nListeningScore -= 10;
        break;
    case REMARK_ABOUT_TO_FAIL:
        --s.nListeningScore;
        break;
    case REMARK_CLOSE_TO_CONE:
        if (Looping()) {
            const std::int32_t cones = ConeDistanceSum();
            if (cones < s.anHeedCones[0])
                --s.nListeningScore;
            s.anHeedCones[0] = cones;
        }
        break;
    case REMARK_WIDE_OF_CONE:
        if (Looping()) {
            const std::int32_t cones = ConeDistanceSum();
            if (cones >= s.anHeedCones[1])
                --s.nListeningScore;
            s.anHeedCones[1] = cones;
        }
        break;
    default:
        break;
    }
}

// Kind of the last object struck, and the remark it calls for.
void ChooseCollisionRemark()
{
    // Only picks the remark and leaves it pending; RemarkOnSchoolEvents speaks it later. A lighter
    // hit gives a general remark or, about half the time, one for the kind of object if that kind
    // has a sample. A hard hit depends on whether the car is rolling over.
    SCHOOL_SPEECH& s = gSchoolSpeech;
    int category = REMARK_DAMAGE_1;
    int sample = kFirstSampleOf[REMARK_DAMAGE_1] + Random(5);
    const char* log = "RSPS_DAMAGE_1 collision\n";
    if (s.nLastDamageStrength < kHardHit) {
        if (Random(2) == 0) {
            switch (GetLastHitObjectKind()) {
            case 5:
                category = REMARK_OBJECT, sample = 79, log = "METAL collision\n";
                break;
            case 8:
                category = REMARK_OBJECT, sample = 78, log = "HAY_BALE collision\n";
                break;
            case 13:
                category = REMARK_OBJECT, sample = 80 + Random(3), log = "PLASTIC collision\n";
                break;
            case 16:
                category = REMARK_OBJECT, sample = 77, log = "RUBBER collision\n";
                break;
            default:
                break;
            }
        }
    } else if (!Car().boRolling) {
        category = REMARK_DAMAGE_2, sample = kFirstSampleOf[REMARK_DAMAGE_2] + Random(3),
        log = "RSPS_DAMAGE_2 collision\n";
    } else {
        category = REMARK_DAMAGE_3, sample = kFirstSampleOf[REMARK_DAMAGE_3] + Random(2),
        log = "RSPS_DAMAGE_3 collision\n";
    }
    QvLog(log);
    // Keeps the same knock from being chosen again. RemarkOnSchoolEvents clears it once the car is
    // no longer rolling.
    s.boInCollision = TRUE;
    s.boRemarkPending = TRUE;
    s.nPendingCategory = category;
    s.nPendingSample = sample;
    s.nCollisionTime = Now();
}

bool SayNearEnd()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (s.boNearEndSaid)
        return false;
    int sample = -1;
    // Each sort of task has its own sign of the end: time on the first easy task, the loop number
    // on looping ones, and fewer than 20 markers left on the others.
    if (IsFirstEasyTask(Run().nLevel, Run().nTask)) {
        if (Now() > kNearEndFirstTask)
            sample = 85 + Random(2);
    } else if (Looping()) {
        if (GetSchoolLoopNumber() >= kSchoolLoops)
            sample = 84;
    } else if (gnNumCatsEyes - gaCatsEyePlayer[0].nCurrent < kNearEndMarkers) {
        sample = 83;
    }
    if (sample < 0)
        return false;
    s.boNearEndSaid = TRUE;
    SaySchoolRemark(REMARK_NEAR_END, -1, sample);
    return true;
}

bool IsSchoolGoingWrongWay()
{
    return Looping() ? gSchoolLines.boWrongWay != 0 : Osd_IsWrongWay(0) != 0;
}

// Returns 1 when something was said, which keeps AdviceStep from adding another remark. The order
// is the priority: a pending collision remark, the end of a roll, new damage, grass, the near end,
// then the wrong way.
int RemarkOnSchoolEvents()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    // Asked once and kept, because the call also moves the damage baseline while a voice is
    // playing.
    const bool busy = IsSchoolSpeechBusy();
    if (s.boRemarkPending && !busy) {
        // A pending remark waits a little over 20 hundredths after the hit, and until then the
        // other events are not looked at.
        if (Now() - s.nCollisionTime <= kCollisionWait)
            return 0;
        s.boRemarkPending = FALSE;
        SaySchoolRemark(s.nPendingCategory, -1, s.nPendingSample);
        return 1;
    }
    if (IsSchoolTooSoonAfterImportant())
        return 0;
    // The collision lasts while the car rolls. If any pass found it rolling, the after-crash
    // remark follows when it stops; a plain knock just ends here.
    if (s.boInCollision) {
        if (Car().boRolling) {
            s.boLongCollision = TRUE;
        } else {
            s.boInCollision = FALSE;
            if (s.boLongCollision) {
                s.boLongCollision = FALSE;
                SaySchoolRemark(REMARK_AFTER_CRASH, -1, kFirstSampleOf[REMARK_AFTER_CRASH] + Random(3));
                return 1;
            }
        }
    }
    // Damage taken while a voice plays is absorbed by the baseline, but a newly hit object still
    // gets through. Its remark stays pending until the channels are free.
    if ((SchoolDamageIncreased() || s.boNewObjectHit) && !s.boInCollision) {
        QvLog("KERASH!!!\n");
        ChooseCollisionRemark();
        return 0;
    }
    if (busy)
        return 0;
    if (!Looping() && !IsFirstEasyTask(Run().nLevel, Run().nTask) && !IsSchoolTooSoonToSpeak() && !s.boInCollision &&
        AllWheelsOn(kFirstGrass, kLastGrass)) {
        // Kind 0 makes this a wrong-position remark, which SaySchoolRemark also counts as
        // important.
        SaySchoolRemark(REMARK_POSITION, 0, kFirstSampleOf[REMARK_POSITION]);
        return 1;
    }
    if (SayNearEnd())
        return 1;
    if (gSchoolLines.boHeadingForFinish || IsSchoolTooSoonToSpeak())
        return 0;
    if (IsSchoolGoingWrongWay()) {
        SayWrongWayRemark(0);
        s.boWrongWayArmed = FALSE;
        return 1;
    }
    // The first pass that finds the car going the right way again refills the wrong-way pool.
    // Until then the pool shrinks with each remark, which is what leads on to the fail remarks.
    if (!s.boWrongWayArmed) {
        SayWrongWayRemark(1);
        s.boWrongWayArmed = TRUE;
    }
    return 0;
}

int RemarkInReverse()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    // The first call only starts the clock. It restarts after each remark, so two of these are
    // always more than 500 hundredths apart.
    if (!s.boReverseArmed) {
        s.boReverseArmed = TRUE;
        s.nReverseStart = Now();
        return 0;
    }
    if (Now() - s.nReverseStart <= kReverseWait || AnyWheelOn(0) || AnyWheelOn(15) ||
        Mechanics().nGear != kReverseGear)
        return 0;
    // Sample 55 is the last of the three second-level damage samples, so it is booked under that
    // category.
    SaySchoolRemark(REMARK_DAMAGE_2, -1, 55);
    s.nReverseStart = Now();
    return 1;
}

// The unsaid numbers of first..last move to the front of the pool.
void RefillPool(int* pool, const BOOL* used, int first, int last)
{
    // Packs the unsaid numbers in rising order; places after them keep old values. The caller's
    // count must equal the number of unsaid ones. After 2 is drawn from 0 to 4, the pool begins 0,
    // 1, 3, 4 and the count is 4.
    int place = 0;
    for (int n = first; n <= last; ++n) {
        if (!used[n])
            pool[place++] = n;
    }
}

void PlayOnAdviceChannel(int sample)
{
    QvPlayQSample(sample, gSchoolSpeech.nAdviceChannel, 0);
}

}  // namespace

SCHOOL_SPEECH gSchoolSpeech = {};

void LoadSchoolTaskSpeech()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    s.nIntroSample = QvGetNumQSamples();
    s.nSpeechChannel = OpenSpeechChannel();
    const int task = Run().nTask;
    // Tasks 0 and 1 have their own intro folder with three variants; later tasks share folder 2
    // with four.
    const int folder = task < 2 ? task : 2;
    const int variant = Random(task < 2 ? 3 : 4);
    LoadSample("intro%d\\%d.wav", folder, variant);
    QvLog(QvFormatString("total wavs loaded: %d", QvGetNumQSamples()));
    // Taken before the loop so that a verdict number can simply be added to it.
    s.nFirstExitSample = QvGetNumQSamples();
    for (int k = 0; k < kVerdicts; ++k)
        LoadSample("exit\\%d.wav", k);
}

void OpenSchoolAdviceChannel()
{
    gSchoolSpeech.nAdviceChannel = OpenSpeechChannel();
}

// Loads the advice in the order that kFirstSampleOf assumes. The first sample number must be taken
// before any of it is loaded, since remark numbers count from there.
void LoadSchoolAdvice()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    s.nRemarksSaid = 0;
    s.nFirstAdviceSample = QvGetNumQSamples();
    OpenSchoolAdviceChannel();
    constexpr const char* kGradedLogs[] = {"Offset for Speed: %d",    "Offset for Direction: %d",
                                           "Offset for Siding: %d",   "Offset for Position: %d",
                                           "Offset for Braking: %d",  "Offset for Hand Brake: %d"};
    int category = 0;
    for (int f = 0; f < static_cast<int>(std::size(kGradedFolders)); ++f) {
        if (category < kGradedCategories && f == kFirstFolderOf[category]) {
            QvLog(QvFormatString(kGradedLogs[category], QvGetNumQSamples() - s.nFirstAdviceSample));
            ++category;
        }
        for (int k = 0; k < kGradedFolders[f].samples; ++k)
            LoadSample("advice\\%s\\%d.wav", kGradedFolders[f].name, k);
    }
    QvLog(QvFormatString(kDamageGroup.log, QvGetNumQSamples() - s.nFirstAdviceSample));
    for (int k = 0; k < kDamageGroup.samples; ++k)
        LoadSample("advice\\%s%d.wav", kDamageGroup.name, k);
    for (const AdviceGroup& group : kOtherGroups) {
        QvLog(QvFormatString(group.log, QvGetNumQSamples() - s.nFirstAdviceSample));
        for (int k = 0; k < group.samples; ++k)
            LoadSample("advice\\%s%d.wav", group.name, k);
    }
    if (Looping()) {
        for (const AdviceGroup& group : kConeGroups) {
            QvLog(QvFormatString(group.log, QvGetNumQSamples() - s.nFirstAdviceSample));
            for (int k = 0; k < group.samples; ++k)
                LoadSample("advice\\%s%d.wav", group.name, k);
        }
    }
    QvLog(QvFormatString("TOTAL WAVS NOW LOADED: %d", QvGetNumQSamples()));
    QvLog(QvFormatString("Offset for Task Specific: %d", QvGetNumQSamples() - s.nFirstAdviceSample));
    if (IsFirstEasyTask(Run().nLevel, Run().nTask)) {
        for (int k = 0; k < 2; ++k)
            LoadSample("easy\\task1\\intask\\%d.wav", k);
    }
    for (int offset : kFirstSampleOf)
        QvLog(QvFormatString("Offset: %d", offset));
    s.nLastImportantTime = 0;
    s.nLastRemarkTime = 0;
    s.boRemarkPending = FALSE;
    // With a reset argument these two say nothing and only fill their pools, which must be done
    // before the first draw.
    SayWrongWayRemark(1);
    SayFailRemark(1);
}

void PlaySchoolIntroSpeech()
{
    QvPlayQSample(gSchoolSpeech.nIntroSample, gSchoolSpeech.nSpeechChannel, 0);
}

int GetSchoolSpeechChannel()
{
    return gSchoolSpeech.nSpeechChannel;
}

// Sums the eight stored scores and picks one of the eight exit samples: 0 up to 40, 1 to 3 up to
// 70, 4 to 6 up to 75, and 7 above. A total of 72 gives 4, 5 or 6. It plays on the advice channel,
// so that one must be open.
void PlaySchoolVerdictSpeech()
{
    int total = 0;
    for (int category = 0; category < 8; ++category)
        total += StoredSchoolScore(category);
    QvLog(QvFormatString("RS\t\t\t\ttotal mark for the rally school : %d", total));
    int verdict = 7;
    if (total <= 40)
        verdict = 0;
    else if (total <= 70)
        verdict = 1 + Random(3);
    else if (total <= 75)
        verdict = 4 + Random(3);
    PlayOnAdviceChannel(gSchoolSpeech.nFirstExitSample + verdict);
}

void AdviceStep()
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    // Read once per step and kept, so that the event checks below work from the same answer.
    s.boNewObjectHit = WasNewObjectHit();
    int said = RemarkOnSchoolEvents();
    // Checked after the events, which have their own shorter quiet time; reversing and idle
    // remarks must wait for the full one.
    if (IsSchoolSpeechBusy() || IsSchoolTooSoonToSpeak())
        return;
    if (said == 0)
        said = RemarkInReverse();
    if (said == 0)
        SayIdleRemark(Now(), 0);
}

// Ages the queue first, so remarks past their reaction time are dropped before they can cost
// another mark.
void RateAdviceHeed()
{
    AgeSchoolRemarks();
    for (int k = 0; k < gSchoolSpeech.nHeedCount; ++k)
        RateOne(gSchoolSpeech.anHeedCategory[k]);
}

// Brings differences of very different size to a common scale so that their magnitudes can be
// compared. Integer division drops the fraction: outside looping tasks a speed difference of 199
// becomes 0.
void ScaleLineDifferences(std::int32_t* d)
{
    d[LINE_POSITION] /= 61250;
    d[LINE_SLIDING] /= 500;
    d[LINE_HANDBRAKE] /= 100;
    d[LINE_SPEED] /= Looping() ? 1000 : 200;
    // Being too close weighs more than being too wide: -150000 becomes -50, but 150000 becomes 18.
    if (Looping())
        d[LINE_CONE] /= d[LINE_CONE] > 0 ? 8000 : 3000;
    // Copies the full size of the destination, so d must hold at least that many entries.
    std::memcpy(gSchoolSpeech.anLastComparison, d, sizeof gSchoolSpeech.anLastComparison);
}

// Gives each category a verdict, clears differences that should not be spoken about, and speaks on
// the largest one left. It changes d, so callers must not count on the old values afterwards.
void ChooseLineAdvice(std::int32_t* d)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (IsSchoolSpeechBusy() || IsSchoolTooSoonToSpeak())
        return;
    int* v = s.anVerdict;
    // Verdicts are offsets into the category's folders: 0 too much or wrong, 1 correct, 2 too
    // little; -1 means nothing to say.
    v[REMARK_SPEED] = d[LINE_SPEED] > 40 ? 0 : d[LINE_SPEED] < -10 ? 2 : 1;
    if (Looping()) {
        v[REMARK_DIRECTION] = -1;
        d[LINE_DIRECTION] = 0;
    } else {
        const int limit = Run().nTask == 0 ? 20 : 340;
        v[REMARK_DIRECTION] = std::abs(d[LINE_DIRECTION]) > limit ? 0 : 1;
    }
    // Divided only after the verdict was judged on the full value; this smaller figure is what
    // competes with the other categories.
    d[LINE_DIRECTION] /= 10;
    if (Looping()) {
        v[REMARK_POSITION] = -1;
        d[LINE_POSITION] = 0;
    } else {
        // More than 40 off gives -1 but leaves the difference as it is, so position can still be
        // the largest and then no graded remark is made.
        v[REMARK_POSITION] = std::abs(d[LINE_POSITION]) <= 40 ? 1 : -1;
    }
    if (d[LINE_SLIDING] < -55 && d[LINE_SPEED] > -5) {
        v[REMARK_SLIDING] = 2;
    } else if (d[LINE_SLIDING] > 55) {
        v[REMARK_SLIDING] = 0;
    } else if (SidewaysSpeed() > kSideways && d[LINE_SLIDING] >= -55) {
        v[REMARK_SLIDING] = 1;
    } else {
        v[REMARK_SLIDING] = -1;
        d[LINE_SLIDING] = 0;
    }
    // A brake or handbrake difference of exactly t or -t matches none of the ranges below and
    // gives no verdict.
    const int t = Looping() ? 45 : 30;
    if (d[LINE_BRAKE] > t && d[LINE_SPEED] < 0) {
        v[REMARK_BRAKE] = 0;
    } else if (d[LINE_BRAKE] < -t && d[LINE_SPEED] < 0) {
        v[REMARK_BRAKE] = 2;
    } else if (d[LINE_BRAKE] > -t && d[LINE_BRAKE] < t) {
        v[REMARK_BRAKE] = 1;
    } else {
        v[REMARK_BRAKE] = -1;
        d[LINE_BRAKE] = 0;
    }
    if (d[LINE_HANDBRAKE] > t) {
        v[REMARK_HANDBRAKE] = 0;
    } else if (d[LINE_HANDBRAKE] < -t) {
        v[REMARK_HANDBRAKE] = 2;
    } else if (d[LINE_HANDBRAKE] > -t && d[LINE_HANDBRAKE] < t) {
        v[REMARK_HANDBRAKE] = 1;
    } else {
        v[REMARK_HANDBRAKE] = -1;
        d[LINE_HANDBRAKE] = 0;
    }
    // A remark the pupil is already acting on is not made.
    if (d[LINE_HANDBRAKE] < -30 && Mechanics().nHandbrakeIn != 0)
        d[LINE_HANDBRAKE] = 0;
    if (d[LINE_SLIDING] < -55 && SidewaysSpeed() < kBarelySideways)
        d[LINE_SLIDING] = 0;
    // These two checks apply only without analogue acceleration; any brake or accelerator input
    // then counts as already acting on the advice.
    if (!Mechanics().boAnalogAccel) {
        if (d[LINE_BRAKE] < -30 && Mechanics().nBrakeIn != 0)
            d[LINE_BRAKE] = 0;
        if (d[LINE_SPEED] < -10 && Mechanics().nAccelIn != 0)
            d[LINE_SPEED] = 0;
    }
    constexpr int kOrder[kGradedCategories] = {LINE_SPEED, LINE_DIRECTION, LINE_SLIDING,
                                               LINE_POSITION, LINE_BRAKE, LINE_HANDBRAKE};
    // The loop index is also the remark category, so kOrder must follow the order of the REMARK_
    // values. The comparison is strict: a tie goes to the earlier category, and with no difference
    // at all speed is chosen.
    int category = REMARK_SPEED;
    int largest = 0;
    for (int c = 0; c < kGradedCategories; ++c) {
        const int magnitude = std::abs(d[kOrder[c]]);
        QvLog(QvFormatString("%d", magnitude));
        if (magnitude > largest) {
            largest = magnitude;
            category = c;
        }
    }
    // The cones win a tie with the graded categories. If the distance is within both limits, the
    // graded remark is still made.
    if (Looping() && std::abs(d[LINE_CONE]) >= largest) {
        const int wide = Run().nTask == 1 && Run().nLevel != kSchoolEasy ? 10 : 40;
        if (d[LINE_CONE] < -40) {
            SaySchoolRemark(REMARK_CLOSE_TO_CONE, -1, kFirstSampleOf[REMARK_CLOSE_TO_CONE]);
            return;
        }
        if (d[LINE_CONE] > wide) {
            SaySchoolRemark(REMARK_WIDE_OF_CONE, -1, kFirstSampleOf[REMARK_WIDE_OF_CONE] + Random(3));
            return;
        }
    }
    const int verdict = v[category];
    const int folder = kFirstFolderOf[category] + verdict;
    // The last too-fast sample is always used when the car is also moving sideways; otherwise any
    // of the seven may come up, that one included.
    const bool tooFastSliding = category == REMARK_SPEED && SidewaysSpeed() != 0 && verdict == 0;
    const int variant = tooFastSliding ? 6 : Random(kVariantsOf[category]);
    if (verdict != -1) {
        // Adds up the files of the folders before the chosen one. Sliding too little is folder 7:
        // 21 + 10 + 3 + 3 = 37, so the remark is 37, 38 or 39.
        int start = 0;
        for (int f = 0; f < folder; ++f)
            start += kGradedFolders[f].samples;
        SaySchoolRemark(category, verdict, start + variant);
    }
    QvLog(QvFormatString("RS           line is %d, rand shift is %d", category, variant));
}

// Times how long the car stays below kSlowSpeed. Reaching that speed disarms the timer, and the
// next slow call, or a reset, starts it from the given clock. After a remark it is disarmed too,
// so a standing car must wait the full time again.
int SayIdleRemark(std::int32_t clock, int reset)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (Car().nSpeed >= kSlowSpeed) {
        s.boIdleArmed = FALSE;
        return 0;
    }
    if (!s.boIdleArmed || reset) {
        s.boIdleArmed = TRUE;
        s.nIdleStart = clock;
        return 0;
    }
    if (clock - s.nIdleStart <= kStandingWait)
        return 0;
    SaySchoolRemark(REMARK_SNIPER, -1, kFirstSampleOf[REMARK_SNIPER] + Random(5));
    s.boIdleArmed = FALSE;
    return 1;
}

void SayLapsDone()
{
    SaySchoolRemark(REMARK_NEAR_END, -1, 86);
}

// Not a plain query: while any of the three channels plays, it moves the damage baseline to the
// present damage, so damage done during speech is not remarked on afterwards.
BOOL IsSchoolSpeechBusy()
{
    const SCHOOL_SPEECH& s = gSchoolSpeech;
    const bool busy = QvIsQChannelPlaying(CoDriver_GetChannel()) || QvIsQChannelPlaying(s.nSpeechChannel) ||
                      QvIsQChannelPlaying(s.nAdviceChannel);
    if (busy)
        RebaseSchoolDamage();
    return busy;
}

// All remarks go through here. The sample counts from the first advice sample, so LoadSchoolAdvice
// must have run.
void SaySchoolRemark(int category, int kind, int sample)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (category < 0 || category >= kSchoolRemarkCategories) {
        QvTryBoolFailed(QvFormatString("No remark category %d", category), __LINE__, kSource);
        return;
    }
    // Praise (kind 1) is not queued, as there is nothing for the pupil to act on; -1 marks remarks
    // without a grade.
    if (kind == 0 || kind == 2 || kind == -1)
        QueueSchoolRemark(category);
    // Praise counts here too, which softens the average that SchoolListeningScore works out.
    ++s.nRemarksSaid;
    QvLog(QvFormatString("RS     %s remark, sample %d", kCategoryNames[category], sample));
    PlayOnAdviceChannel(s.nFirstAdviceSample + sample);
    s.nLastRemarkTime = Now();
    // The range takes in damage, after-crash, idle, failed and object remarks; these, with a wrong
    // position, start the important quiet time.
    if ((category >= REMARK_DAMAGE_1 && category <= REMARK_OBJECT) || (category == REMARK_POSITION && kind == 0))
        s.nLastImportantTime = s.nLastRemarkTime;
    // The damage so far is now dealt with; without this the same damage would call for another
    // remark.
    RebaseSchoolDamage();
}

void SayWrongWayRemark(int reset)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (reset) {
        for (int n = 0; n < 5; ++n) {
            s.anWrongWayPool[n] = n;
            s.aboWrongWayUsed[n] = FALSE;
        }
        s.nWrongWayCount = 5;
        return;
    }
    // The pool starts at 5, so two wrong-way remarks bring it to 3 and the third call goes on to
    // the fail remarks instead.
    if (s.nWrongWayCount <= 3) {
        SayFailRemark(0);
        s.boFailPoolArmed = FALSE;
        return;
    }
    // The first wrong-way remark after a run of fail remarks refills the fail pool.
    if (!s.boFailPoolArmed) {
        SayFailRemark(1);
        s.boFailPoolArmed = TRUE;
    }
    const int p = s.anWrongWayPool[Random(s.nWrongWayCount)];
    SaySchoolRemark(REMARK_DIRECTION, 0, kFirstSampleOf[REMARK_DIRECTION] + p);
    QvLog(QvFormatString("random %d, wavs left %d", p, s.nWrongWayCount - 1));
    s.aboWrongWayUsed[p] = TRUE;
    --s.nWrongWayCount;
    RefillPool(s.anWrongWayPool, s.aboWrongWayUsed, 0, 4);
}

// Steps up the warnings. From a fresh pool in stage 1, two remarks lead to stage 2, two more set
// boFailed, and the next call ends the run.
void SayFailRemark(int reset)
{
    SCHOOL_SPEECH& s = gSchoolSpeech;
    if (reset) {
        for (int n = 0; n < 11; ++n) {
            s.anFailPool[n] = n;
            s.aboFailUsed[n] = FALSE;
        }
        s.nFailCount = 4;
        // A stage already reached is kept, so refilling the pool does not bring stage 2 back to 1;
        // ResetSchoolFailStage does that.
        if (s.nFailStage == 0)
            s.nFailStage = 1;
        return;
    }
    // The last warning has been given already, so this call says nothing: it marks the run
    // abandoned, stops the recording and ends it.
    if (Run().boFailed) {
        Run().boAbandoned = TRUE;
        StopSchoolRecording();
        EndSchoolRun();
        return;
    }
    if (s.nFailStage != 2) {
        const int p = s.anFailPool[Random(s.nFailCount)];
        SaySchoolRemark(REMARK_FAILED, -1, kFirstSampleOf[REMARK_FAILED] + p);
        s.aboFailUsed[p] = TRUE;
        --s.nFailCount;
        RefillPool(s.anFailPool, s.aboFailUsed, 0, 3);
        if (s.nFailCount <= 2) {
            s.nFailStage = 2;
            s.nFailCount = 7;
            for (int n = 4; n <= 10; ++n) {
                s.anFailPool[n] = n;
                s.aboFailUsed[n] = FALSE;
            }
        }
        return;
    }
    if (Car().nSpeed <= kStoppedSpeed) {
        for (int n = 5; n <= 10; ++n)
            s.aboFailUsed[n] = FALSE;
    }
    const int p = s.anFailPool[Random(s.nFailCount)];
    SaySchoolRemark(REMARK_FAILED, -1, kFirstSampleOf[REMARK_FAILED] + p);
    s.aboFailUsed[p] = TRUE;
    --s.nFailCount;
    RefillPool(s.anFailPool, s.aboFailUsed, 4, 6);
    // Stage 2 begins with a count of 7, so its second remark brings it to 5 and fails the run; the
    // run itself goes on until the next call.
    if (s.nFailCount <= 5)
        Run().boFailed = TRUE;
}

void SchoolNoteDamage(std::int32_t amount)
{
    gSchoolSpeech.nLastDamageStrength = amount;
}

// Rebuilds the folder from the language option on each call and returns a shared buffer, so the
// text may change with the next call.
const char* GetSchoolSoundFolder()
{
    const int language = gpGame_Data->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    // A language outside the table leaves the buffer as it was, which is English until another
    // language has been set.
    if (language < kLanguages)
        std::snprintf(gszSoundFolder, sizeof gszSoundFolder, "rallschl\\sounds\\%s", kLanguageFolders[language]);
    return gszSoundFolder;
}

// Mean marks lost per remark, made positive, so a higher figure means less heed: -37 over 5
// remarks gives 7. With no remarks it is 0, which also avoids dividing by zero.
int SchoolListeningScore()
{
    const SCHOOL_SPEECH& s = gSchoolSpeech;
    QvLog(QvFormatString("listening b4 scale: %d", s.nListeningScore));
    return s.nRemarksSaid != 0 ? std::abs(s.nListeningScore / s.nRemarksSaid) : 0;
}

void ResetSchoolFailStage()
{
    gSchoolSpeech.nFailStage = 1;
}
