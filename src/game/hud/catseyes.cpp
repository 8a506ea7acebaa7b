/*
 * Follows each car along the stage's chain of track markers and derives from it the split times,
 * the wrong-way warning, the finish and the place a recovered car is put back. LoadCatsEyes reads
 * the markers and target times, turns them round for a reversed stage and numbers the splits;
 * CatsEyes_ResetPlayers then starts both players at the chain's head. CatsEyes_Advance, or
 * CatsEyes_AdvanceLapped on a circuit, tests the car against the next marker and the one behind
 * it, moving nCurrent by one marker at most per call. Recovery reads the same nCurrent, and the
 * lead stamp records when player 0's last changed.
 */
#include "game/hud/catseyes.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/play.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/car/recovery.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/netmsg.h"
#include "game/flow/race.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/hud/catseyesdebug.h"
#include "game/hud/osd.h"
#include "game/hud/rivals.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr const char* kSource = "Game/C_Files/CatsEyes";

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kFarComponent = 100 * kOne;
// Dividing by 512 keeps a distant vector small: 200 units, 13107200 in fixed point, become 25600.
// The direction is all that is needed, so the lost length does no harm.
constexpr std::int32_t kFarDivisor = 512;
constexpr std::int32_t kNearMarker = 5 * kOne;
constexpr std::int32_t kDirectionLimit = 2 * kOne;
// A squared distance in whole units: a marker 100 units away or farther is not considered.
constexpr std::int32_t kNearestLimit = 10000;
constexpr std::uint32_t kDefaultFastest = 6000;
constexpr std::uint32_t kDefaultSlowest = 12000;
constexpr std::uint32_t kDefaultMiddle = 8000;
constexpr int kInnerSplits = 7;
constexpr std::size_t kExtensionLength = 4;
constexpr const char* kTargetEndings[] = {"n.cjp", "i.cjp", "e.cjp"};
constexpr int kSkillLevels = 3;

// Filled and freed within LoadCatsEyes; what outlives it is the copy in gSplitTargets.
const SPLIT_TARGETS* gapTargets[kSkillLevels] = {};

// Asked once for the markers and once for the target times, which must be turned round together or
// the splits would be compared with the wrong end of the stage.
bool Reversed()
{
    return !gboInRallySchool && IsBonusBit(37, 3) && !IsSuperSpecialStage();
}

// Null when the skill level has no file of its own or its file was refused; the default finish
// times then stand.
const SPLIT_TARGETS* SkillTargets()
{
    const int skill = SkillLevel();
    return skill < kSkillLevels ? gapTargets[skill] : nullptr;
}

// Each target file read in turn; one shorter than a whole record is refused. A target file's name
// is the marker file's with its ending in place of the dot and extension; the marker file's path
// is the stage's base path, which is left as it was handed over.
void LoadSplitTargetFiles(const char* markerPath)
{
    const std::size_t length = std::strlen(markerPath);
    for (int level = 0; level < kSkillLevels; ++level) {
        gapTargets[level] = nullptr;
        if (length < kExtensionLength)
            continue;
        // With a marker path ending in "stage.cat", the three levels read "stagen.cjp",
        // "stagei.cjp" and "stagee.cjp".
        const std::string path = std::string(markerPath, length - kExtensionLength) + kTargetEndings[level];
        const void* image = QvMallocLoadFile(path.c_str(), QV_PATH_FULL);
        if (image == nullptr)
            continue;
        // The size belongs to the last file loaded, so it is checked before the next one is read.
        if (QvGetLastFileSize() < sizeof(SPLIT_TARGETS)) {
            QvTryBoolFailed(QvFormatString("Split target file too short: %s", path.c_str()), __LINE__, kSource);
            QvHeapFree(const_cast<void*>(image));
            continue;
        }
        gapTargets[level] = static_cast<const SPLIT_TARGETS*>(image);
    }
}

void FreeSplitTargetFiles()
{
    for (const SPLIT_TARGETS*& targets : gapTargets) {
        if (targets != nullptr)
            QvHeapFree(const_cast<SPLIT_TARGETS*>(targets));
        // Cleared so that SkillTargets cannot hand out freed memory after the load.
        targets = nullptr;
    }
}

// A marker file is refused when a crossing direction is no unit vector (a component beyond two
// units either way could not be turned round), or when a marker lies so far out that a car put
// back on it would leave the 32-bit world.
bool MarkersAreSound()
{
    const auto beyond = [](std::int32_t value, std::int32_t limit) { return value > limit || value < -limit; };
    for (int i = 0; i < gnNumCatsEyes; ++i) {
        const CATS_EYE& m = gpCatsEyes[i];
        if (beyond(m.nDirX, kDirectionLimit) || beyond(m.nDirY, kDirectionLimit) || beyond(m.nDirZ, kDirectionLimit)) {
            QvTryBoolFailed(QvFormatString("Track marker %d has no unit direction", i), __LINE__, kSource);
            return false;
        }
        if (beyond(m.nX, kWorldEdge) || beyond(m.nY, kWorldEdge) || beyond(m.nZ, kWorldEdge)) {
            QvTryBoolFailed(QvFormatString("Track marker %d lies beyond the world's edge", i), __LINE__, kSource);
            return false;
        }
    }
    return true;
}

void ReverseMarker(CATS_EYE& marker)
{
    marker.nDirX = -marker.nDirX;
    marker.nDirY = -marker.nDirY;
    marker.nDirZ = -marker.nDirZ;
    // Numbers are mirrored along with places: of 100 markers, number 0 becomes 99 and number 30
    // becomes 69.
    marker.uNumber = static_cast<std::uint16_t>(gnNumCatsEyes - 1 - marker.uNumber);
}

void ReverseMarkers()
{
    // The two ends walk towards each other. With an odd count they meet on the middle marker,
    // which must be turned once only, as a second turn would undo the first.
    for (int front = 0, back = gnNumCatsEyes - 1; front <= back; ++front, --back) {
        std::swap(gpCatsEyes[front], gpCatsEyes[back]);
        ReverseMarker(gpCatsEyes[front]);
        if (front != back)
            ReverseMarker(gpCatsEyes[back]);
    }
}

void TakeDefaultFinishTargets()
{
    gSplitTargets.uFastest = kDefaultFastest;
    gSplitTargets.uSlowest = kDefaultSlowest;
    gSplitTargets.uMiddle = kDefaultMiddle;
}

// The rival field spreads its drivers between the fastest and the slowest finish, so those must
// bracket the middle one.
void TakeSplitTargets()
{
    const SPLIT_TARGETS* file = SkillTargets();
    // Cleared and given defaults first, so that a stage without a file shows no split times of the
    // stage before but still has finish times for the rivals.
    gSplitTargets = {};
    TakeDefaultFinishTargets();
    if (file == nullptr)
        return;
    gSplitTargets = *file;
    const SPLIT_TARGETS& t = gSplitTargets;
    if (!(t.uFastest < t.uSlowest && t.uFastest <= t.uMiddle && t.uMiddle <= t.uSlowest)) {
        QvTryBoolFailed(QvFormatString("Split target finish times out of order: %u %u %u", t.uFastest, t.uMiddle,
                                       t.uSlowest),
                        __LINE__, kSource);
        // Only the three finish times are replaced; the split times read from the file are kept.
        TakeDefaultFinishTargets();
    }
    if (!Reversed())
        return;
    // Each stretch keeps its length but is driven in the opposite order. With a first split of
    // 1000, a last of 9000 and a seventh of 7500, the third split of the reversed stage is 1000 +
    // 9000 - 7500 = 2500, and the first and last stay as they were. The copy is needed because the
    // loop overwrites the table it is derived from.
    const SPLIT_TARGETS forward = *file;
    for (int i = 0; i < kSplitRows; ++i)
        gSplitTargets.auSplit[i] = forward.auSplit[0] + forward.auSplit[8] - forward.auSplit[8 - i];
}

void CheckSplitCount()
{
    // The count is checked only where a target file exists and the stage is an ordinary one.
    if (SkillTargets() == nullptr || IsSuperSpecialStage() || boThisIsPodiumStage ||
        gboInRallySchool)
        return;
    int count = 0;
    for (int i = 1; i < gnNumCatsEyes - 1; ++i)
        count += gpCatsEyes[i].uSplit != 0 ? 1 : 0;
    if (count != kInnerSplits)
        QvTryBoolFailed(QvFormatString("%d splits, should be 7 (not including start finish)", count), __LINE__,
                        kSource);
}

// The split display and the best-time table have room for nine rows; split markers beyond the
// ninth are taken as plain markers.
void MarkSplits()
{
    int splits = 0;
    for (int i = 0; i < gnNumCatsEyes; ++i) {
        CATS_EYE& marker = gpCatsEyes[i];
        if (marker.uSplit == 0)
            continue;
        if (splits == kSplitRows) {
            QvTryBoolFailed(QvFormatString("Split marker %d beyond the ninth ignored", i), __LINE__, kSource);
            marker.uSplit = 0;
            continue;
        }
        // One bit for each driver, all set: CatsEyes_Advance clears a driver's bit when he passes,
        // so driving back over the marker records no second time.
        marker.uSplit = 255;
        ++splits;
    }
}

// The number of split rows, which the split fractions place along the chain.
int ComputeSplitFractions()
{
    // Rows without a split marker stay at one, the end of the chain.
    for (std::int32_t& fraction : ganSplitFraction)
        fraction = kOne;
    int n = 0;
    // A split on the very first marker is the start line and takes row 0 at fraction 0.
    if (gnNumCatsEyes > 0 && gpCatsEyes[0].uSplit != 0) {
        ganSplitFraction[0] = 0;
        n = 1;
    }
    for (int i = 1; i < gnNumCatsEyes; ++i) {
        if (gpCatsEyes[i].uSplit == 0)
            continue;
        if (n < kSplitRows)
            ganSplitFraction[n] = QvFixedDiv(i * kOne, gnNumCatsEyes * kOne);
        ++n;
    }
    return n;
}

// Sorts the fastest time to the front, passing over the row until nothing moves. Equal times are
// not swapped, so they keep their order and the loop ends.
void SortRow(SPLIT_ROW& row)
{
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < row.nEntries; ++i) {
            if (row.aEntry[i].uTime > row.aEntry[i + 1].uTime) {
                std::swap(row.aEntry[i], row.aEntry[i + 1]);
                swapped = true;
            }
        }
    }
}

// Enters the time a driver reached his next split into that split's row, sends it to the other
// machines in a network game and starts the split display. The index begins at -1, so the first
// split passed fills row 0.
void RecordSplit(CATS_EYE_PLAYER& state, int player, int bit)
{
    ++state.nSplitIndex;
    const std::int32_t time = GetTimerHundredths(0, player);
    // The index has already moved on, so this keeps a split past the last row out of the tables.
    if (state.nSplitIndex >= kSplitRows)
        return;
    if (gboNetworkGame && !gboStageOver) {
        const NetSplitTimeMsg message{NET_MSG_SPLIT_TIME, static_cast<std::int16_t>(state.nSplitIndex), {},
                                      static_cast<std::uint32_t>(time)};
        SendData(&message, sizeof message, QV_SEND_GUARANTEED, NET_TO_ALL);
    }
    SPLIT_ROW& row = gaSplitRow[state.nSplitIndex];
    for (int i = 0; i < row.nEntries; ++i) {
        if (row.aEntry[i].nWho == bit) {
            row.aEntry[i].uTime = static_cast<std::uint32_t>(time);
            break;
        }
    }
    SortRow(row);
    const bool timeTrial = (gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL;
    if (!timeTrial && !gboNetworkGame) {
        // The row has just been sorted, so the first entry that is not the driver's own is the
        // fastest of his opponents.
        for (int i = 0; i < row.nEntries && i < 8; ++i) {
            if (row.aEntry[i].nWho != bit) {
                gauBestSplit[state.nSplitIndex] = row.aEntry[i].uTime;
                break;
            }
        }
    }
    state.nSplitShown = static_cast<std::int16_t>(state.nSplitIndex);
    gaSplitDisplay[player].nSplit = state.nSplitShown;
    gaSplitDisplay[player].nFrame = 0;
}

// A call icon shows for a number of markers passed.
void CountDownCallIcons(CATS_EYE_PLAYER& state, int player)
{
    for (int icon = 0; icon < kCallIcons; ++icon) {
        std::int8_t& life = state.anCallLife[icon];
        // An icon at zero is already gone and is left alone; one given a life of 2 is removed at
        // the second marker passed.
        if (life > 0 && --life <= 0)
            Osd_RemoveCallArrow(icon, player);
    }
}

// Steps one marker back. The count rises to kWrongWayLimit and stays there, and each further step
// back restarts the timer; passing a marker forwards clears the count.
void DriveBack(CATS_EYE_PLAYER& state)
{
    if (state.uWrongWayCount == kWrongWayLimit)
        state.uWrongWayTimer = kWrongWayFrames;
    else
        ++state.uWrongWayCount;
    --state.nCurrent;
    TakeLeadProgressStamp();
}

// Brings an index past the end back onto the chain: with 100 markers, 130 becomes 30. A negative
// index is returned unchanged.
int WrapMarker(std::int32_t k)
{
    while (k > gnNumCatsEyes - 1)
        k -= gnNumCatsEyes;
    return k;
}

// On the secret stage that crosses its own finish line early, the finish counts only once the
// player has been timed at the fourth split.
bool FinishAllowed(int player)
{
    constexpr int kLoopedSecretStage = 2;
    constexpr int kLoopSplit = 4;
    if (!IsSecretStageEvent() || StageOf(gpGame_Data->uRallyStage) != kLoopedSecretStage)
        return true;
    return gaOsdPlayer[player].auSplitResult[kLoopSplit] != 0;
}

bool OtherCarNear(int car, const CATS_EYE& marker)
{
    const int other = car == 0 ? 1 : 0;
    // The near zone is a square of five units either way in x and z; height is not compared.
    const QV_VECTOR& position = gaCarDynamics[other].vPosition;
    const std::int32_t dx = marker.nX - position.x;
    const std::int32_t dz = marker.nZ - position.z;
    return dx <= kNearMarker && dx >= -kNearMarker && dz <= kNearMarker && dz >= -kNearMarker;
}

}  // namespace

CATS_EYE* gpCatsEyes = nullptr;
std::int32_t gnNumCatsEyes = 0;
CATS_EYE_PLAYER gaCatsEyePlayer[2] = {};
SPLIT_TARGETS gSplitTargets = {};
std::int32_t ganSplitFraction[kSplitRows] = {};
SPLIT_ROW gaSplitRow[kSplitRows] = {};
int gnSplitRows = 0;
std::uint32_t gauBestSplit[kSplitRows] = {};
BOOL gboSplitNetOpen[kSplitRows] = {};
std::int32_t gnLeadStampIndex = -1;
std::int32_t gnLeadStampTime = 0;
BOOL gboLeadFinishStamped = FALSE;
std::int32_t gnPlayerDriverRow[2] = {};

void LoadCatsEyes(char* path)
{
    gpCatsEyes = static_cast<CATS_EYE*>(QvMallocLoadFile(path, QV_PATH_FULL));
    // Taken before the target files are read, since they replace the last file's size. Bytes short
    // of a whole marker at the end are dropped.
    gnNumCatsEyes = gpCatsEyes != nullptr ? static_cast<std::int32_t>(QvGetLastFileSize() / sizeof(CATS_EYE)) : 0;
    LoadSplitTargetFiles(path);
    // Without usable markers the count is zero, on which the advance functions return at once and
    // a recovery leaves the car where it stands.
    if (gpCatsEyes == nullptr || gnNumCatsEyes == 0 || !MarkersAreSound()) {
        gpCatsEyes = nullptr;
        gnNumCatsEyes = 0;
        gnSplitRows = 0;
        FreeSplitTargetFiles();
        return;
    }
    // The markers are turned before the splits are counted and placed, so the rows and fractions
    // run in driving order.
    if (Reversed())
        ReverseMarkers();
    TakeSplitTargets();
    // Must come before MarkSplits, which strips the surplus split markers that this check is meant
    // to report.
    CheckSplitCount();
    MarkSplits();
    gnSplitRows = ComputeSplitFractions();
    // SkillTargets is asked while the files are still loaded; after the release below it would
    // answer null.
    SetUpRivalField(gnSplitRows, SkillTargets() != nullptr);
    FreeSplitTargetFiles();
    QvAddDestructor(CatsEye_Destructor, "CatsEye_Destructor");
}

// The marker array goes with the heap that the screen reset clears.
int CatsEye_Destructor()
{
    gnSplitRows = 0;
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
    return 1;
}

void CatsEyes_ResetPlayers()
{
    for (CATS_EYE_PLAYER& state : gaCatsEyePlayer) {
        state = {};
        state.nSplitIndex = -1;
        state.nSplitShown = -1;
        state.nLapsLeft = 1;
    }
    // No marker has the index -1, so the stamp taken below always records the start at marker 0.
    gnLeadStampIndex = -1;
    gboLeadFinishStamped = FALSE;
    TakeLeadProgressStamp();
}

// Tells which side of a marker the car is on: positive while the marker is still ahead in its
// crossing direction, negative once the car has passed it, whatever the distance. Height is left
// out, so a car above or below the marker is judged by its place on the ground plan.
std::int32_t CatsEyeSide(const CATS_EYE& marker, const QV_VECTOR& car)
{
    // Widened to 64 bits, as the difference of two 32-bit positions may not fit in 32. After the
    // division it does again.
    std::int64_t x = std::int64_t{marker.nX} - car.x;
    std::int64_t z = std::int64_t{marker.nZ} - car.z;
    if (x > kFarComponent || x < -kFarComponent || z > kFarComponent || z < -kFarComponent) {
        x /= kFarDivisor;
        z /= kFarDivisor;
    }
    const QV_VECTOR v = {static_cast<std::int32_t>(x), 0, static_cast<std::int32_t>(z)};
    QV_VECTOR n{};
    QvVecNormalise(&n, &v);
    const QV_VECTOR direction = {marker.nDirX, marker.nDirY, marker.nDirZ};
    return QvVecDot(&direction, &n);
}

// Notes the time at which player 0 reached his present marker, so it is called wherever nCurrent
// changes. Once the ninth split has been shown, one last stamp is taken and the record then stays
// as it is.
void TakeLeadProgressStamp()
{
    const CATS_EYE_PLAYER& lead = gaCatsEyePlayer[0];
    if (lead.nCurrent != gnLeadStampIndex && lead.nSplitShown < 8) {
        gnLeadStampIndex = lead.nCurrent;
        gnLeadStampTime = GetTimerHundredths(0, 0);
    } else if (lead.nSplitShown == 8 && !gboLeadFinishStamped) {
        gboLeadFinishStamped = TRUE;
        gnLeadStampIndex = lead.nCurrent;
        gnLeadStampTime = GetTimerHundredths(0, 0);
    }
}

// Takes one player along a stage driven from end to end. A passed marker moves him on; failing
// that, finding the marker behind him in front of the car again moves him back.
void CatsEyes_Advance(int player)
{
    if (player < 0 || player > 1 || gnNumCatsEyes == 0)
        return;
    CatsEyeDebug_MarkerTested();
    // When two players drive in turn, the split bit and table entry are those of the driver at the
    // wheel, while position and progress are read under the player passed in.
    const int bit = !gboInRallySchool && IsTwoPlayerAlternate() ? guCurrentPlayer : player;
    CATS_EYE_PLAYER& state = gaCatsEyePlayer[player];
    const QV_VECTOR& car = gaCarDynamics[player].vPosition;
    const std::int32_t i = state.nCurrent;
    if (i >= 0 && i < gnNumCatsEyes) {
        CATS_EYE& marker = gpCatsEyes[i];
        if (CatsEyeSide(marker, car) < 0) {
            if (i == 0)
                state.uWrongWayTimer = 0;
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
            if (marker.uSplit & mask) {
                marker.uSplit = static_cast<std::uint8_t>(marker.uSplit & ~mask);
                // Comes before nCurrent moves on: the last split then already shows when
                // TakeLeadProgressStamp runs, and the finish is stamped with the new index.
                RecordSplit(state, player, bit);
            }
            state.uWrongWayCount = 0;
            ++state.nCurrent;
            TakeLeadProgressStamp();
            CountDownCallIcons(state, player);
        } else if (i > 0 && CatsEyeSide(gpCatsEyes[i - 1], car) > 0) {
            DriveBack(state);
        }
    }
    // Tested on each call and not just at the last marker, so a finish held back by FinishAllowed
    // can still be granted later. PlayerStageFinished keeps it from being given twice.
    if (state.nCurrent >= gnNumCatsEyes && !gboInRallySchool && !PlayerStageFinished(player) &&
        FinishAllowed(player))
        FinishPlayerStage(player);
    CatsEyeDebug_FormatLine(player);
    Osd_UpdateBonusMeter(player);
}

// The same walk on a circuit. nCurrent counts from the player's own starting marker, nStartOffset
// turns it into a place in the array, and nLapsLeft changes as the count wraps either way.
void CatsEyes_AdvanceLapped(int player)
{
    if (player < 0 || player > 1 || gnNumCatsEyes == 0)
        return;
    CatsEyeDebug_MarkerTested();
    CATS_EYE_PLAYER& state = gaCatsEyePlayer[player];
    const QV_VECTOR& car = gaCarDynamics[player].vPosition;
    const int k = WrapMarker(state.nCurrent + state.nStartOffset);
    if (k < 0)
        return;
    if (CatsEyeSide(gpCatsEyes[k], car) < 0) {
        state.uWrongWayTimer = 0;
        state.uWrongWayCount = 0;
        ++state.nCurrent;
        TakeLeadProgressStamp();
        CountDownCallIcons(state, player);
        if (state.nCurrent >= gnNumCatsEyes) {
            state.nCurrent = 0;
            TakeLeadProgressStamp();
            --state.nLapsLeft;
            QvLog(QvFormatString("Positive wrap for player %d", player));
        } else if (state.nCurrent == 1 && state.nLapsLeft < 1) {
            state.nLapFinishTime = GetTimerHundredths(0, player);
            FinishPlayerStage(player);
        }
    } else if (k > 0 && CatsEyeSide(gpCatsEyes[k - 1], car) > 0) {
        DriveBack(state);
        // Backing over the starting point gives back the lap. With an offset of 5 and nCurrent 0,
        // marker 4 ahead of the car again leaves -1, which becomes the last marker of the lap
        // before.
        if (state.nCurrent < 0) {
            state.nCurrent = gnNumCatsEyes - 1;
            ++state.nLapsLeft;
            TakeLeadProgressStamp();
            QvLog(QvFormatString("Negative wrap for player %d", player));
        }
    }
    CatsEyeDebug_FormatLappedLine(player);
    Osd_UpdateBonusMeter(player);
}

// Chooses a marker clear of the other car and hands it to RecoverCar as place and heading. It does
// nothing unless the car has asked for recovery.
void ReturnCarToCatsEye(int car)
{
    if (car < 0 || car > 1)
        return;
    CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    // A finished car is put back no more, but a recovery under way when it crossed the line runs
    // out: stopped half-way, its tint would keep the player's view dark to the stage's end.
    const bool finished = !gboInRallySchool && gnEndCountdown[car] != kEndCountdownStart;
    if (!dynamics.boRecoveryRequest || (finished && !gaCarMechanics[car].boRecovering))
        return;
    CATS_EYE_PLAYER& state = gaCatsEyePlayer[car];
    if (gnNumCatsEyes == 0) {
        // With no markers the car is recovered on the spot, keeping its own heading.
        const QV_VECTOR heading = dynamics.avRow[0];
        RecoverCar(&dynamics, &gaCarMechanics[car], &dynamics.vPosition, &heading, 0);
        return;
    }
    std::int32_t k = 0;
    if (IsSuperSpecialStage() && !gboInRallySchool) {
        k = WrapMarker(state.nCurrent + state.nStartOffset);
        // Walks back round the circuit past markers the other car is close to. The guard ends the
        // search after one full round.
        for (int guard = 0; guard < gnNumCatsEyes && OtherCarNear(car, gpCatsEyes[k]); ++guard) {
            --k;
            if (k < 0)
                k += gnNumCatsEyes;
        }
        if (state.nCurrent < 0) {
            state.nCurrent += gnNumCatsEyes;
            TakeLeadProgressStamp();
        }
    } else {
        // Past the last marker the index equals the count, so the last marker is used.
        k = state.nCurrent < gnNumCatsEyes ? state.nCurrent : gnNumCatsEyes - 1;
        if (IsTwoPlayerHeadToHead() && !gboInRallySchool) {
            while (k >= 0 && OtherCarNear(car, gpCatsEyes[k])) {
                if (--k < 0) {
                    // The other car blocks each marker back to the start, so the car goes to the
                    // second marker, or to the only one there is.
                    k = gnNumCatsEyes > 1 ? 1 : 0;
                    break;
                }
            }
        }
        // Runs after the search for a free marker, so a marker that forbids a reset is never
        // chosen unless it is the first.
        while (k > 0 && gpCatsEyes[k].uNoReset)
            --k;
        if (k < 0)
            k = 0;
        // The player's progress falls back with the car, so the marker he stands on is the next he
        // has to pass.
        state.nCurrent = k;
        TakeLeadProgressStamp();
    }
    const CATS_EYE& marker = gpCatsEyes[k];
    const QV_VECTOR position = {marker.nX, marker.nY, marker.nZ};
    const QV_VECTOR direction = {marker.nDirX, marker.nDirY, marker.nDirZ};
    RecoverCar(&dynamics, &gaCarMechanics[car], &position, &direction, 0);
}

// Sets the starting marker that the lapped functions count from. Distances are squared in whole
// units, so a marker 3 and 4 units away on two axes scores 25; of equal ones the first wins. With
// none within 100 units the offset stays 0.
void CatsEyes_FindNearest(int car)
{
    if (car < 0 || car > 1)
        return;
    CATS_EYE_PLAYER& state = gaCatsEyePlayer[car];
    state.nStartOffset = 0;
    const QV_VECTOR& position = gaCarDynamics[car].vPosition;
    std::int64_t best = kNearestLimit;
    for (int i = 0; i < gnNumCatsEyes; ++i) {
        const std::int64_t dx = (std::int64_t{gpCatsEyes[i].nX} - position.x) >> 16;
        const std::int64_t dy = (std::int64_t{gpCatsEyes[i].nY} - position.y) >> 16;
        const std::int64_t dz = (std::int64_t{gpCatsEyes[i].nZ} - position.z) >> 16;
        const std::int64_t distance = dx * dx + dy * dy + dz * dz;
        if (distance < best) {
            best = distance;
            state.nStartOffset = i;
        }
    }
}

int Osd_IsWrongWay(int player)
{
    // Shows from the moment the count reaches its limit until the next marker is passed forwards;
    // a player number out of range is never going the wrong way.
    return player >= 0 && player <= 1 && gaCatsEyePlayer[player].uWrongWayCount == kWrongWayLimit ? 1 : 0;
}
