/*
 * Records a car's inputs tick by tick and feeds them back into the same input fields, so a run is
 * repeated by simulation rather than from stored poses. One heap block holds a header, a car
 * snapshot per scene, the packed input frames and a frame count per scene. Recording saves a
 * snapshot and then run-length packs the inputs; playback restores the snapshot and unpacks them.
 * ReplayCreate puts blocks in the record slots and LoadReplayFile in the playback slots, and the
 * start calls refuse a block that is already recording or playing. Network games also store
 * sampled car poses.
 */
#include "game/flow/replay.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/cartypes.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/car/impactdamage.h"
#include "game/car/knockmotion.h"
#include "game/car/knockobjects.h"
#include "game/car/playercontrols.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/mechanics.h"
#include "game/flow/race.h"
#include "game/flow/trackcams.h"
#include "game/fx/muddyup.h"
#include "game/fx/particles.h"
#include "game/fx/tyremarks.h"
#include "game/fx/muddywheels.h"
#include "game/hud/catseyes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* kSource = "replay";

constexpr std::int64_t kSceneSize = sizeof(REPLAY_GAME_STATESAVE);
constexpr std::int64_t kFrameSize = sizeof(REPLAY_FRAME_STATESAVE);
constexpr std::int64_t kFrameCountSize = sizeof(std::int16_t);
// The repeat count has six bits, so one frame can stand for at most 63 equal ticks.
constexpr int kMaxRepeat = 63;
// A digital input is stored as pressed or not and comes back as this value.
constexpr std::int32_t kFullInput = 65470;
constexpr int kAnalogueShift = 10;
constexpr std::int32_t kCloseSceneDistance = 50 << 16;
constexpr std::int32_t kOpenSceneDistance = 35 << 16;
constexpr int kControlSettingsOffset = 16;
constexpr int kTyreTypes = 4;
constexpr int kTouchSlots = 5;

// Fields of the car records that hold this run's addresses or identity, kept on restore.
constexpr std::size_t kMechanicsKept = 2 * sizeof(std::uint32_t);
constexpr std::size_t kDamageKept = 720;
// A stored moving object is all of its record but the actor link.
constexpr std::size_t kMovingObjectKept = sizeof(QvRef);
static_assert(sizeof(MOVING_OBJECT) == kMovingObjectSize);
struct KeptRange {
    std::size_t offset;
    std::size_t size;
};
// RestoreDynamics overwrites the whole record and then puts these ranges back, so a new field that
// holds an address or identity of this run has to be added here.
constexpr KeptRange kDynamicsKept[] = {
    {0x000, 0x020},
    {offsetof(CAR_DYNAMICS, uMatrixRef), sizeof(QvRef)},
    {offsetof(CAR_DYNAMICS, boHeadlights), sizeof(std::int32_t)},
    {offsetof(CAR_DYNAMICS, nSlot), sizeof(std::int8_t)},
};

std::uint8_t* Bytes(REPLAY_HEADER* block)
{
    return reinterpret_cast<std::uint8_t*>(block);
}

bool IsCarSlot(int slot)
{
    return slot >= 0 && slot < kMaxCars;
}

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value >= low && value <= high;
}

// The fields a file may hold only while the game is using the block.
void ClearRunTimeFields(REPLAY_HEADER* block)
{
    block->boPlaying = 0;
    block->boSceneRunning = 0;
    block->boRecording = 0;
    block->boSceneOpen = 0;
    block->boPlaySceneChanged = 0;
    block->boRecSceneChanged = 0;
    block->ucRepeatDone = 0;
    block->pPlayScene = 0;
    block->pRecScene = 0;
    block->nPlayScene = 0;
    block->nPlayFrame = 0;
}

// Returns null for a usable image, otherwise the message to report. The order matters: the header
// must be there before its fields are read, and the exact size match proves that the count array
// at the end of the block lies inside the loaded data.
const char* CheckReplayImage(const REPLAY_HEADER* block, DWORD size)
{
    if (size < sizeof(REPLAY_HEADER))
        return "Replay file shorter than its header, replay not loaded";
    if (block->nMaxScenes <= 0 || block->nMaxFrames <= 0)
        return "Replay file has no room for a scene, replay not loaded";
    if (ReplayBlockSize(block->nMaxScenes, block->nMaxFrames) != static_cast<std::int64_t>(size))
        return "Replay file size doesn't match structure size, replay not loaded";
    if (!InRange(block->nScenes, 0, block->nMaxScenes) || block->ucCarSlot >= kMaxCars)
        return "Replay file scene count or car slot out of range, replay not loaded";
    const auto* counts = reinterpret_cast<const std::int16_t*>(
        reinterpret_cast<const std::uint8_t*>(block) + ReplayBlockSize(block->nMaxScenes, block->nMaxFrames) -
        kFrameCountSize * block->nMaxScenes);
    for (int scene = 0; scene < block->nMaxScenes; ++scene) {
        // A count equal to nMaxFrames is valid: it marks a scene that ran full.
        if (!InRange(counts[scene], 0, block->nMaxFrames))
            return "Replay file frame count out of range, replay not loaded";
    }
    return nullptr;
}

// An analogue value keeps six bits: 50000 >> 10 is 48, which Expand turns back into 49152. A
// digital one keeps just whether it was non-zero.
int Magnitude(std::int32_t value, bool analogue)
{
    if (analogue)
        return (value >> kAnalogueShift) & 0x3F;
    return value != 0 ? 1 : 0;
}

std::int32_t Expand(int magnitude, bool analogue)
{
    if (analogue)
        return magnitude << kAnalogueShift;
    return magnitude != 0 ? kFullInput : 0;
}

REPLAY_INPUTS InputsOf(const CAR_MECHANICS& mechanics)
{
    return {mechanics.nSteerLeftIn, mechanics.nSteerRightIn, mechanics.nAccelIn, mechanics.nBrakeIn,
            mechanics.nHandbrakeIn, mechanics.nHopIn, mechanics.nGearRequest, mechanics.boAnalogSteer,
            mechanics.boAnalogAccel, mechanics.boAnalogBrake};
}

// Leaves bits 6 and 7, the hop and the handbrake, as they are.
void SetRepeat(REPLAY_FRAME_STATESAVE* frame, int repeat)
{
    frame->aByte[2] = static_cast<std::uint8_t>((frame->aByte[2] & 0xC0) | (repeat & 0x3F));
}

// Per scene the frame being recorded is s * m + c.
REPLAY_FRAME_STATESAVE* SceneFrame(REPLAY_HEADER* block, int scene, int frame)
{
    return ReplayFrame(block, scene * block->nMaxFrames + frame);
}

// Prepares the next scene without saving a snapshot or recording input on this tick; it sets the
// change flag and the scene's offset within the block instead. The first frame's repeat count is
// cleared because ReplayPackInput adds to whatever it finds there.
void OpenScene(REPLAY_HEADER* block)
{
    ReplayFrameCounts(block)[block->nScenes] = 0;
    SetRepeat(SceneFrame(block, block->nScenes, 0), 0);
    block->boRecSceneChanged = 1;
    block->pRecScene = static_cast<std::uint32_t>(kReplayHeaderSize + kSceneSize * block->nScenes);
    block->boSceneOpen = 1;
}

void CloseScene(REPLAY_HEADER* block)
{
    // Cleared before ReplayStopRecording can run, since that call counts a scene that is still
    // open and would count this one twice.
    block->boSceneOpen = 0;
    ++block->nScenes;
    if (block->nScenes >= block->nMaxScenes)
        ReplayStopRecording(block);
}

// The stored count is the index of the frame being written, not the number of frames. Input equal
// to that frame lengthens it; changed input or a full repeat count moves on to the next frame.
void RecordTick(REPLAY_HEADER* block)
{
    const int slot = block->ucCarSlot;
    const int scene = block->nScenes;
    std::int16_t& count = ReplayFrameCounts(block)[scene];
    REPLAY_FRAME_STATESAVE* frame = SceneFrame(block, scene, count);
    if (!ReplayFrameMatches(frame, slot)) {
        ++count;
        // With room for 100 frames the indices run from 0 to 99, so a count of 100 means the scene
        // is full.
        if (count == block->nMaxFrames) {
            CloseScene(block);
            return;
        }
        frame = SceneFrame(block, scene, count);
        SetRepeat(frame, 0);
    }
    ReplayPackCarInput(frame, slot);
}

// Without track-camera scenes, one scene follows another as they fill. With them the distance to
// the nearest track camera decides: a scene opens below 35 units and closes above 50, and the gap
// keeps a car near the limit from opening and closing scenes on alternate ticks.
void RecordBlock(REPLAY_HEADER* block)
{
    if (!block->boTrackCamScenes) {
        if (block->boSceneOpen)
            RecordTick(block);
        else
            OpenScene(block);
        return;
    }
    std::int32_t distance = 0;
    if (FindNearestTrackCamera(block->ucCarSlot, &distance) < 0)
        return;
    if (block->boSceneOpen) {
        if (distance > kCloseSceneDistance)
            CloseScene(block);
        else
            RecordTick(block);
    } else if (distance < kOpenSceneDistance) {
        OpenScene(block);
    }
}

// Returns the reason to refuse a snapshot, or null. Values that serve as indices, list lengths or
// types are checked on copies, before anything reaches the live car. Some parts are checked just
// where ReplayRestoreScene would use them: moving objects for slot 0 outside the rally school, the
// track marker and end count-down for slots 0 and 1.
const char* CheckSnapshot(const REPLAY_GAME_STATESAVE& snapshot, int slot)
{
    CAR_DYNAMICS dynamics;
    std::memcpy(&dynamics, snapshot.aDynamics, sizeof dynamics);
    CAR_MECHANICS mechanics;
    std::memcpy(&mechanics, snapshot.aMechanics, sizeof mechanics);
    if (!InRange(dynamics.nCarType, 0, kCarTypeCount - 1) || !InRange(dynamics.nTyreType, 0, kTyreTypes - 1))
        return "Replay scene car or tyre type out of range";
    if (!InRange(dynamics.nObjectsTouched, 0, kTouchSlots) || !InRange(dynamics.nObjectsTouchedPrev, 0, kTouchSlots) ||
        !InRange(dynamics.nKnockTouched, 0, kTouchSlots) || !InRange(dynamics.nKnockTouchedPrev, 0, kTouchSlots))
        return "Replay scene touch count out of range";
    if (!InRange(dynamics.nTouching, 0, kCarCorners) ||
        std::any_of(dynamics.anTouchList, dynamics.anTouchList + dynamics.nTouching,
                    [](std::int8_t point) { return !InRange(point, 0, kCarCorners - 1); }))
        return "Replay scene touching points out of range";
    for (std::int16_t surface : mechanics.anSurface) {
        if (!InRange(surface, 0, kHeightSurfaceCount - 1))
            return "Replay scene surface out of range";
    }
    if (dynamics.boDamageApplies) {
        DAMAGE damage;
        std::memcpy(&damage, snapshot.aDamage, sizeof damage);
        const std::uint8_t roles[] = {damage.uFrontPart, damage.uRearPart, damage.uSideAPart, damage.uSideBPart,
                                      damage.uGearboxPart[0], damage.uGearboxPart[1], damage.uWindowPart[0],
                                      damage.uWindowPart[1], damage.uWindowPart[2], damage.uWindowPart[3],
                                      damage.uMirrorPart, damage.uHeadlightPart[0], damage.uHeadlightPart[1]};
        // The shell part may be -1, while the role bytes are unsigned and must lie below
        // kDamageParts.
        if (!InRange(damage.nNoOfParts, 0, kDamageParts) || !InRange(damage.nShellPart, -1, kDamageParts - 1) ||
            damage.nLampsBroken > 6 ||
            std::any_of(std::begin(roles), std::end(roles), [](std::uint8_t role) { return role >= kDamageParts; }))
            return "Replay scene damage parts out of range";
    }
    if (slot == 0 && !gboInRallySchool) {
        for (int i = 0; i < gnNumMovingObjects; ++i) {
            MOVING_OBJECT object;
            std::memcpy(&object, snapshot.aMovingObjects + i * kMovingObjectSize, sizeof object);
            // Each object also carries its own index, which has to match its place in the array.
            if (MovingObjectMassClass(object) >= kMassClasses || MovingObjectState(object) > MOVING_OBJECT_OUT_OF_PLAY ||
                MovingObjectKind(object) > kHighestObjectKind || (object.uKindIndex >> kObjectIndexShift) != i)
                return "Replay scene moving object out of range";
        }
    }
    if (slot < 2) {
        // The last marker may equal gnNumCatsEyes, one past the final index, but the nearest must
        // be a real index, or 0 when the stage has none.
        if (!InRange(snapshot.nLastCatsEye, 0, gnNumCatsEyes) ||
            !InRange(snapshot.nNearestCatsEye, 0, gnNumCatsEyes > 0 ? gnNumCatsEyes - 1 : 0))
            return "Replay scene track marker out of range";
        if (!InRange(snapshot.nEndCountdown, 0, kEndCountdownStart))
            return "Replay scene end countdown out of range";
    }
    return nullptr;
}

void RestoreDynamics(const REPLAY_GAME_STATESAVE& snapshot, CAR_DYNAMICS& dynamics)
{
    std::uint8_t kept[sizeof(CAR_DYNAMICS)];
    std::memcpy(kept, &dynamics, sizeof kept);
    auto* live = reinterpret_cast<std::uint8_t*>(&dynamics);
    std::memcpy(live, snapshot.aDynamics, sizeof(CAR_DYNAMICS));
    for (const KeptRange& range : kDynamicsKept)
        std::memcpy(live + range.offset, kept + range.offset, range.size);
    // The wheel rest positions come from this run's wheel actors, not from the snapshot. A wheel
    // without an actor keeps the restored value.
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        const QV_ACTOR* actor = ActorOfRef(dynamics.auWheelActor[wheel]);
        if (actor != nullptr)
            dynamics.avWheelRest[wheel] = {actor->FileMatrix.m[3][0], actor->FileMatrix.m[3][1],
                                           actor->FileMatrix.m[3][2]};
    }
    SetCarTyreType(&dynamics, dynamics.nTyreType);
}

constexpr int kSamplePhases = 4;
constexpr std::int32_t kSampleLimit = 32761;
constexpr std::int32_t kSampleJump = 20 << 16;
constexpr std::int32_t kHalf = 0x8000;
constexpr std::int32_t kDouble = 2 << 16;
constexpr std::int32_t kPhaseStep = 0x4000;  // 0.25

int gnPositionReadIndex = 0;
int gnPositionPhase = 0;

// Takes a pointer to a header flag, so one loop answers both whether a record slot is recording
// and whether one is playing.
bool AnyRecordSlot(std::int32_t REPLAY_HEADER::*flag)
{
    for (const REPLAY_HEADER* block : gapReplayRecordSlots) {
        if (block != nullptr && block->*flag)
            return true;
    }
    return false;
}

bool NetPlayerActive(int player)
{
    return gpGame_Data->NetPlayers.aPlayers[player].uActive != 0;
}

// A rotation component of 1.0 is 65536 and does not fit in 16 bits. Halved it is 32768, still too
// large by one, so it is clamped to 32761; LoadRow doubles that to 65522, just under 1.0.
std::int16_t HalfComponent(std::int32_t value)
{
    return static_cast<std::int16_t>(std::clamp(QvFixedMul(value, kHalf), -kSampleLimit, kSampleLimit));
}

void StoreRow(std::int16_t* out, const QV_VECTOR& row)
{
    out[0] = HalfComponent(row.x);
    out[1] = HalfComponent(row.y);
    out[2] = HalfComponent(row.z);
}

QV_VECTOR LoadRow(const std::int16_t* in)
{
    return {QvFixedMul(in[0], kDouble), QvFixedMul(in[1], kDouble), QvFixedMul(in[2], kDouble)};
}

// Keeps the position at full precision and two of the three rotation rows at half scale. The third
// row is left out because MatrixOf rebuilds it as the cross product of the other two.
REPLAY_POSITION_SAMPLE SampleOf(const QV_MATRIX& pose)
{
    REPLAY_POSITION_SAMPLE sample{};
    sample.nX = pose.m[3][0];
    sample.nY = pose.m[3][1];
    sample.nZ = pose.m[3][2];
    StoreRow(sample.anRow0, GetViewRow(pose, 0));
    StoreRow(sample.anRow1, GetViewRow(pose, 1));
    return sample;
}

QV_MATRIX MatrixOf(const REPLAY_POSITION_SAMPLE& sample)
{
    QV_MATRIX m{};
    const QV_VECTOR row0 = LoadRow(sample.anRow0);
    const QV_VECTOR row1 = LoadRow(sample.anRow1);
    QV_VECTOR row2{};
    QvVecCross(&row2, &row0, &row1);
    SetViewRow(m, 0, row0);
    SetViewRow(m, 1, row1);
    SetViewRow(m, 2, row2);
    SetViewRow(m, 3, {sample.nX, sample.nY, sample.nZ});
    m.m[3][3] = QV_FIXED_ONE;
    return m;
}

// More than 20 units on one axis is enough. The difference is taken in 64 bits so that positions
// far apart can't overflow it.
bool Jumps(const REPLAY_POSITION_SAMPLE& a, const REPLAY_POSITION_SAMPLE& b)
{
    const auto far = [](std::int32_t p, std::int32_t q) {
        return std::abs(static_cast<std::int64_t>(p) - q) > kSampleJump;
    };
    return far(a.nX, b.nX) || far(a.nY, b.nY) || far(a.nZ, b.nZ);
}

void AdvancePhase()
{
    gnPositionPhase = (gnPositionPhase + 1) % kSamplePhases;
}

}  // namespace

REPLAY_POSITION_SAMPLES gaReplayPositionSamples[kNetPlayers] = {};
int gnReplayPositionSamples = 0;

REPLAY_HEADER* gpreplViewport[kMaxViewports] = {};
REPLAY_HEADER* gpreplSuperCPU = nullptr;
REPLAY_HEADER* gapReplayRecordSlots[REPLAY_RECORD_SLOTS] = {};
REPLAY_HEADER* gapReplayPlaybackSlots[REPLAY_PLAYBACK_SLOTS] = {};
int gnReplayRecordSlots = 0;
int gnReplayPlaybackSlots = 0;

// ReplayStartPlayback raises this while it changes the scene and puts the earlier value back on
// its way out.
BOOL gboRenderHold = FALSE;

// Each scene reserves room for the full number of frames, whatever it uses: 2 scenes of 100 frames
// take 2 snapshots, 200 frames and 2 counts. The sum is 64-bit so that callers can compare it with
// a 32-bit size before narrowing it.
std::int64_t ReplayBlockSize(std::int64_t scenes, std::int64_t frames)
{
    return kReplayHeaderSize + kSceneSize * scenes + kFrameSize * scenes * frames + kFrameCountSize * scenes;
}

// Empties the slots without freeing them; releasing blocks is left to Replay_Destructor, which is
// registered here.
void InitReplays()
{
    QvAddDestructor(Replay_Destructor, "Replay destructor");
    QvLog(QvFormatString("\nSize of REPLAY_GAME_STATESAVE: %d bytes", static_cast<int>(kSceneSize)));
    QvLog(QvFormatString("Size of REPLAY_FRAME_STATESAVE %d bytes\n", static_cast<int>(kFrameSize)));
    for (REPLAY_HEADER*& slot : gapReplayRecordSlots)
        slot = nullptr;
    for (REPLAY_HEADER*& slot : gapReplayPlaybackSlots)
        slot = nullptr;
    gnReplayRecordSlots = 0;
    gnReplayPlaybackSlots = 0;
    gpreplViewport[0] = gpreplViewport[1] = nullptr;
    gpreplSuperCPU = nullptr;
}

// Frees blocks through the two slot arrays alone. The viewport and opponent pointers are cleared
// without a free.
int Replay_Destructor()
{
    for (REPLAY_HEADER*& slot : gapReplayRecordSlots) {
        if (slot != nullptr)
            QvHeapFree(slot);
        slot = nullptr;
    }
    for (REPLAY_HEADER*& slot : gapReplayPlaybackSlots) {
        if (slot != nullptr)
            QvHeapFree(slot);
        slot = nullptr;
    }
    gnReplayRecordSlots = 0;
    gnReplayPlaybackSlots = 0;
    // The viewports' and the opponent's blocks went with the heap: leaving the game after the
    // screen reset must not stop their playback in the wiped heap.
    gpreplViewport[0] = gpreplViewport[1] = nullptr;
    gpreplSuperCPU = nullptr;
    return 1;
}

// Returns null when the record slots are full, a size is not positive or does not fit the header's
// 16-bit fields, the total would pass 32 bits, or the heap gives no block. The slot array keeps
// its own pointer to the block and frees it later.
REPLAY_HEADER* ReplayCreate(int scenes, int frames)
{
    if (gnReplayRecordSlots >= REPLAY_RECORD_SLOTS || scenes <= 0 || frames <= 0 || scenes > INT16_MAX ||
        frames > INT16_MAX)
        return nullptr;
    const std::int64_t size = ReplayBlockSize(scenes, frames);
    if (size > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<REPLAY_HEADER*>(QvHeapAlloc(static_cast<DWORD>(size)));
    if (block == nullptr)
        return nullptr;
    // Zeroing gives the flags and counts their idle values and also fills the snapshot bytes that
    // ReplaySaveScene skips, such as the moving objects' actor links.
    std::memset(block, 0, static_cast<std::size_t>(size));
    block->nMaxScenes = static_cast<std::int16_t>(scenes);
    block->nMaxFrames = static_cast<std::int16_t>(frames);
    ReplayFixPointers(block);
    for (REPLAY_HEADER*& slot : gapReplayRecordSlots) {
        if (slot == nullptr) {
            slot = block;
            break;
        }
    }
    ++gnReplayRecordSlots;
    return block;
}

// Checks the image before it takes a slot, so a refused file is freed and leaves the slots as they
// were.
REPLAY_HEADER* LoadReplayFile(const char* path)
{
    if (gnReplayPlaybackSlots >= REPLAY_PLAYBACK_SLOTS) {
        QvTryBoolFailed("Replay playback slots full, replay not loaded", __LINE__, kSource);
        return nullptr;
    }
    auto* block = static_cast<REPLAY_HEADER*>(QvMallocLoadFile(path, QV_PATH_FULL));
    if (block == nullptr)
        return nullptr;
    const char* fault = CheckReplayImage(block, QvGetLastFileSize());
    if (fault != nullptr) {
        QvTryBoolFailed(fault, __LINE__, kSource);
        QvHeapFree(block);
        return nullptr;
    }
    // A playing or recording flag left set in the file would make ReplayStartPlayback refuse the
    // block. The stored offsets are worked out afresh for the same reason: nothing from the last
    // use is kept.
    ClearRunTimeFields(block);
    ReplayFixPointers(block);
    gapReplayPlaybackSlots[gnReplayPlaybackSlots++] = block;
    QvLog(QvFormatString("Scene 0 size after loading: %d", ReplayFrameCounts(block)[0]));
    return block;
}

// These fields hold byte offsets from the start of the block, not addresses, so they stay right
// wherever the block is loaded.
void ReplayFixPointers(REPLAY_HEADER* block)
{
    if (block == nullptr)
        return;
    const std::int64_t n = block->nMaxScenes;
    block->pScenes = kReplayHeaderSize;
    block->pFrames = static_cast<std::uint32_t>(kReplayHeaderSize + kSceneSize * n);
    block->pFrameCounts = static_cast<std::uint32_t>(block->pFrames + kFrameSize * n * block->nMaxFrames);
}

REPLAY_GAME_STATESAVE* ReplayScene(REPLAY_HEADER* block, int scene)
{
    return reinterpret_cast<REPLAY_GAME_STATESAVE*>(Bytes(block) + kReplayHeaderSize + kSceneSize * scene);
}

// The index runs across the whole block, as the scenes' frames lie one after another: with 100
// frames a scene, frame 5 of scene 2 is index 205. nMaxScenes must be set before this is called.
REPLAY_FRAME_STATESAVE* ReplayFrame(REPLAY_HEADER* block, int index)
{
    const std::int64_t frames = kReplayHeaderSize + kSceneSize * block->nMaxScenes;
    return reinterpret_cast<REPLAY_FRAME_STATESAVE*>(Bytes(block) + frames + kFrameSize * index);
}

std::int16_t* ReplayFrameCounts(REPLAY_HEADER* block)
{
    const std::int64_t n = block->nMaxScenes;
    return reinterpret_cast<std::int16_t*>(Bytes(block) + kReplayHeaderSize + kSceneSize * n +
                                           kFrameSize * n * block->nMaxFrames);
}

int ReplayRepeatCount(const REPLAY_FRAME_STATESAVE* frame)
{
    return frame->aByte[2] & 0x3F;
}

// Sums the repeat counts, which gives recorded ticks rather than stored frames. The count is the
// index of the last frame, so that frame is included: a count of 3 adds frames 0 to 3, and a full
// scene's count of 100 is cut to 99.
std::int32_t ReplayCountFrames(const REPLAY_HEADER* constBlock)
{
    if (constBlock == nullptr)
        return 0;
    auto* block = const_cast<REPLAY_HEADER*>(constBlock);
    std::int32_t total = 0;
    for (int scene = 0; scene < block->nScenes; ++scene) {
        const int count = ReplayFrameCounts(block)[scene];
        const int last = count < block->nMaxFrames ? count : block->nMaxFrames - 1;
        for (int frame = 0; frame <= last; ++frame)
            total += ReplayRepeatCount(SceneFrame(block, scene, frame));
    }
    return total;
}

// Byte 0 holds the accelerator above the accelerator and brake analogue flags, byte 1 the brake
// above the gear request, byte 2 the repeat count with hop and handbrake on top, and byte 3 the
// steering with its side and analogue flags. One steering side is kept, and left wins when it is
// above zero. ReplayUnpackInput must follow the same layout.
void ReplayPackInput(const REPLAY_INPUTS& inputs, REPLAY_FRAME_STATESAVE* frame, int analogue, int steeringBit,
                     int acceleratorBit, int brakeBit)
{
    const bool steerAnalogue = analogue && steeringBit;
    const bool accelAnalogue = analogue && acceleratorBit;
    const bool brakeAnalogue = analogue && brakeBit;
    const bool left = inputs.nSteerLeft > 0;
    const std::int32_t steer = left ? inputs.nSteerLeft : inputs.nSteerRight;
    // Adding to the frame's own count means that packing the same input again lengthens the frame.
    // ReplayFrameMatches refuses a count of 63, so recording does not wrap back to 0.
    const int repeat = (ReplayRepeatCount(frame) + 1) % 64;
    frame->aByte[0] = static_cast<std::uint8_t>((accelAnalogue ? 1 : 0) | (brakeAnalogue ? 2 : 0) |
                                                (Magnitude(inputs.nAccelerate, accelAnalogue) << 2));
    // The gear request is stored one higher, so -1, 0 and 1 become 0, 1 and 2.
    frame->aByte[1] = static_cast<std::uint8_t>(((inputs.nGearRequest + 1) & 3) |
                                                (Magnitude(inputs.nBrake, brakeAnalogue) << 2));
    frame->aByte[2] = static_cast<std::uint8_t>(repeat | (inputs.nHop ? 0x40 : 0) | (inputs.nHandbrake ? 0x80 : 0));
    frame->aByte[3] = static_cast<std::uint8_t>(Magnitude(steer, steerAnalogue) | (left ? 0x40 : 0) |
                                                (steerAnalogue ? 0x80 : 0));
}

// Returns 1 on the last tick of a frame: with a repeat count of 3 the calls return 0, 0 and 1, and
// repeatDone is back at 0 for the next frame. The caller keeps repeatDone between ticks and must
// start it at 0.
int ReplayUnpackInput(const REPLAY_FRAME_STATESAVE* frame, REPLAY_INPUTS* inputs, std::uint8_t* repeatDone)
{
    const bool accelAnalogue = (frame->aByte[0] & 1) != 0;
    const bool brakeAnalogue = (frame->aByte[0] & 2) != 0;
    const bool steerAnalogue = (frame->aByte[3] & 0x80) != 0;
    const std::int32_t steer = Expand(frame->aByte[3] & 0x3F, steerAnalogue);
    const bool left = (frame->aByte[3] & 0x40) != 0;
    inputs->nSteerLeft = left ? steer : 0;
    inputs->nSteerRight = left ? 0 : steer;
    inputs->nAccelerate = Expand(frame->aByte[0] >> 2, accelAnalogue);
    inputs->nBrake = Expand(frame->aByte[1] >> 2, brakeAnalogue);
    inputs->nHandbrake = (frame->aByte[2] & 0x80) ? 1 : 0;
    inputs->nHop = (frame->aByte[2] & 0x40) ? 1 : 0;
    inputs->nGearRequest = static_cast<std::int8_t>((frame->aByte[1] & 3) - 1);
    inputs->boAnalogSteer = steerAnalogue ? 1 : 0;
    inputs->boAnalogAccel = accelAnalogue ? 1 : 0;
    inputs->boAnalogBrake = brakeAnalogue ? 1 : 0;
    ++*repeatDone;
    if (*repeatDone < ReplayRepeatCount(frame))
        return 0;
    *repeatDone = 0;
    return 1;
}

void ReplayPackCarInput(REPLAY_FRAME_STATESAVE* frame, int slot)
{
    // Taking turns, the car in slot 0 is driven with the controls of the player whose turn it is.
    const int player = IsTwoPlayerAlternate() && slot == 0 ? guCurrentPlayer : slot;
    // Bits 2, 1 and 0 of the settings byte choose analogue steering, accelerator and brake, but
    // they count only when the player's controls are analogue too.
    const std::uint8_t settings = GetPlayerInfoByte(player, kControlSettingsOffset);
    const int analogue = PlayerControls_IsAnalogue(player);
    ReplayPackInput(InputsOf(gaCarMechanics[slot]), frame, analogue, (settings >> 2) & 1, (settings >> 1) & 1,
                    settings & 1);
}

int ReplayUnpackCarInput(const REPLAY_FRAME_STATESAVE* frame, int slot, std::uint8_t* repeatDone)
{
    REPLAY_INPUTS inputs{};
    const int usedUp = ReplayUnpackInput(frame, &inputs, repeatDone);
    CAR_MECHANICS& mechanics = gaCarMechanics[slot];
    mechanics.nSteerLeftIn = inputs.nSteerLeft;
    mechanics.nSteerRightIn = inputs.nSteerRight;
    mechanics.nAccelIn = inputs.nAccelerate;
    mechanics.nBrakeIn = inputs.nBrake;
    mechanics.nHandbrakeIn = inputs.nHandbrake;
    mechanics.nHopIn = inputs.nHop;
    mechanics.nGearRequest = inputs.nGearRequest;
    mechanics.boAnalogSteer = inputs.boAnalogSteer;
    mechanics.boAnalogAccel = inputs.boAnalogAccel;
    mechanics.boAnalogBrake = inputs.boAnalogBrake;
    return usedUp;
}

// A repeat count of 0 marks a fresh frame, which takes whatever input comes. A count of 63 is
// full, so an input held for 100 ticks makes one frame of 63 and another of 37. Otherwise the
// present input is packed into a scratch frame and compared without the repeat bits.
int ReplayFrameMatches(const REPLAY_FRAME_STATESAVE* frame, int slot)
{
    const int repeat = ReplayRepeatCount(frame);
    if (repeat == 0)
        return 1;
    if (repeat >= kMaxRepeat)
        return 0;
    REPLAY_FRAME_STATESAVE scratch{};
    ReplayPackCarInput(&scratch, slot);
    return scratch.aByte[0] == frame->aByte[0] && scratch.aByte[1] == frame->aByte[1] &&
                   (scratch.aByte[2] & 0xC0) == (frame->aByte[2] & 0xC0) && scratch.aByte[3] == frame->aByte[3]
               ? 1
               : 0;
}

// Opens scene 0 at once, in track-camera mode too, and saves its snapshot here, which is why the
// change flag is left clear. Scenes recorded earlier in the block are dropped. Returns 0 and
// changes nothing for a null or busy block or a bad slot.
int ReplayStartRecording(REPLAY_HEADER* block, int mode, int slot)
{
    if (block == nullptr || block->boRecording || block->boPlaying || !IsCarSlot(slot))
        return 0;
    block->boTrackCamScenes = mode;
    block->ucCarSlot = static_cast<std::uint8_t>(slot);
    block->boRecording = 1;
    block->nScenes = 0;
    block->boSceneOpen = 1;
    ReplayFrameCounts(block)[0] = 0;
    SetRepeat(ReplayFrame(block, 0), 0);
    ReplaySaveScene(ReplayScene(block, 0), slot);
    block->boRecSceneChanged = 0;
    ResetPositionRecording();
    return 1;
}

// Meant for one call a game tick: repeat counts stand for ticks, so an extra or missed call would
// shift the playback.
void ReplayRecordFrame()
{
    for (REPLAY_HEADER* block : gapReplayRecordSlots) {
        if (block != nullptr && block->boRecording)
            RecordBlock(block);
    }
}

// A scene that is still open is counted among the finished ones, so its frames are not lost.
int ReplayStopRecording(REPLAY_HEADER* block)
{
    if (block == nullptr || !block->boRecording)
        return 0;
    block->boRecording = 0;
    if (block->boSceneOpen)
        ++block->nScenes;
    block->boSceneOpen = 0;
    block->boRecSceneChanged = 0;
    return 1;
}

// A hold of n starts the frame number at -n, and ReplayPlayBlock keeps the car on the snapshot
// until the number reaches 0. The slot passed in replaces the recorded one, so a replay can drive
// another car. Returns 0 when the block is busy, an argument is out of range or the snapshot is
// refused.
int ReplayStartPlayback(REPLAY_HEADER* block, int scene, int hold, int slot)
{
    if (block == nullptr || block->boRecording || block->boPlaying || !IsCarSlot(slot))
        return 0;
    const BOOL heldBefore = gboRenderHold;
    gboRenderHold = TRUE;
    QvSetBlendSortedObjects(0);
    // The render hold is already raised here, so this early way out has to put it back as well.
    if (scene < 0 || scene >= block->nScenes || hold < 0 || hold > INT16_MAX) {
        gboRenderHold = heldBefore;
        return 0;
    }
    block->ucCarSlot = static_cast<std::uint8_t>(slot);
    block->boPlaying = 1;
    block->nPlayScene = static_cast<std::int16_t>(scene);
    block->boSceneRunning = 1;
    block->nPlayFrame = static_cast<std::int16_t>(-hold);
    block->ucRepeatDone = 0;
    const int restored = ReplayRestoreScene(ReplayScene(block, scene), slot);
    block->boPlaySceneChanged = 0;
    // The car has just jumped to the snapshot, so what the earlier moment left behind is cleared.
    KillAllEffectStuff();
    for (int viewport = 0; viewport < gnNumViewports && viewport < kMaxViewports; ++viewport) {
        CleanCar(viewport);
        CleanWheels(viewport);
    }
    ResetPositionPlayback();
    gboRenderHold = heldBefore;
    // boPlaying was set before the restore, so a refused snapshot has to end the playback again.
    if (!restored)
        ReplayStopPlayback(block);
    return restored;
}

// Takes a sample of each active network player's car on every fourth tick, at phase 0. The players
// share one sample index, so it advances once for all of them. When the buffer is full sampling
// stops, but the phase goes on.
void ReplayRecordPositions()
{
    if (!gboNetworkGame || !AnyRecordSlot(&REPLAY_HEADER::boRecording))
        return;
    if (gnPositionPhase == 0 && gnReplayPositionSamples < kReplayPositionSamples) {
        for (int player = kNetPlayers - 1; player >= 0; --player) {
            if (NetPlayerActive(player))
                gaReplayPositionSamples[player][gnReplayPositionSamples] =
                    SampleOf(gaBodyPose[player + 1][kPoseCurrent]);
        }
        ++gnReplayPositionSamples;
    }
    AdvancePhase();
}

// Between two samples the display blends, a quarter of the way per tick; across a jump of more
// than 20 units it does not blend at all.
void ReplayPlayPositions()
{
    if (!gboNetworkGame || !AnyRecordSlot(&REPLAY_HEADER::boPlaying))
        return;
    // On phase 0 sample r is shown and the index moves on. In phases 1 to 3, r is therefore the
    // next sample and r - 1 the one just shown, and t is 0.25, 0.5 and 0.75 of the way between
    // them. Past the last sample the poses are left alone.
    const int r = gnPositionReadIndex;
    if (gnPositionPhase == 0 && r < gnReplayPositionSamples) {
        for (int player = 0; player < kNetPlayers; ++player) {
            if (!NetPlayerActive(player))
                continue;
            QV_MATRIX* pose = gaBodyPose[player + 1];
            pose[kPoseCurrent] = MatrixOf(gaReplayPositionSamples[player][r]);
            // Setting the previous pose as well leaves the display nothing to blend across the
            // jump.
            if (r > 0 && Jumps(gaReplayPositionSamples[player][r - 1], gaReplayPositionSamples[player][r]))
                pose[kPosePrevious] = pose[kPoseCurrent];
        }
        ++gnPositionReadIndex;
    } else if (gnPositionPhase != 0 && r > 0 && r < gnReplayPositionSamples) {
        const std::int32_t t = gnPositionPhase * kPhaseStep;
        for (int player = 0; player < kNetPlayers; ++player) {
            if (!NetPlayerActive(player))
                continue;
            QV_MATRIX* pose = gaBodyPose[player + 1];
            const REPLAY_POSITION_SAMPLE& a = gaReplayPositionSamples[player][r - 1];
            const REPLAY_POSITION_SAMPLE& b = gaReplayPositionSamples[player][r];
            if (Jumps(a, b)) {
                pose[kPoseCurrent] = pose[kPosePrevious] = MatrixOf(b);
            } else {
                const QV_MATRIX from = MatrixOf(a);
                const QV_MATRIX to = MatrixOf(b);
                InterpolateMatrix(&pose[kPoseCurrent], &from, &to, t, t, t, 0);
            }
        }
    }
    AdvancePhase();
}

void ResetPositionRecording()
{
    if (!gboNetworkGame)
        return;
    gnReplayPositionSamples = 0;
    gnPositionReadIndex = 0;
    gnPositionPhase = 0;
}

// Rewinds the reading but keeps the sample count, unlike ResetPositionRecording, so the same
// samples can be played again.
void ResetPositionPlayback()
{
    if (!gboNetworkGame)
        return;
    gnPositionReadIndex = 0;
    gnPositionPhase = 0;
}

// A block made by ReplayCreate plays from its record slot, a loaded file from its playback slot;
// empty slots are skipped in ReplayPlayBlock.
void ReplayPlayFrames()
{
    for (REPLAY_HEADER* block : gapReplayRecordSlots)
        ReplayPlayBlock(block);
    for (REPLAY_HEADER* block : gapReplayPlaybackSlots)
        ReplayPlayBlock(block);
}

void ReplayPlayBlock(REPLAY_HEADER* block)
{
    if (block == nullptr || !block->boPlaying)
        return;
    const int slot = block->ucCarSlot;
    // A later scene begins with a tick that feeds no input, just as OpenScene's tick records none.
    // The snapshot is not restored here; the flag and the offset announce it.
    if (!block->boSceneRunning) {
        block->nPlayFrame = 0;
        block->ucRepeatDone = 0;
        block->boPlaySceneChanged = 1;
        block->pPlayScene = static_cast<std::uint32_t>(kReplayHeaderSize + kSceneSize * block->nPlayScene);
        block->boSceneRunning = 1;
        return;
    }
    // With a hold of 3 the frame number goes through -3, -2 and -1, and each of these ticks
    // restores the snapshot. The first two also clear anSpin; the third keeps it, reaches 0 and
    // feeds the first input in the same tick.
    if (block->nPlayFrame < 0) {
        ReplayRestoreScene(ReplayScene(block, block->nPlayScene), slot);
        if (block->nPlayFrame != -1) {
            for (std::int32_t& spin : gaCarMechanics[slot].anSpin)
                spin = 0;
        }
        ++block->nPlayFrame;
    }
    if (block->nPlayFrame < 0)
        return;
    const std::int16_t count = ReplayFrameCounts(block)[block->nPlayScene];
    // The frame number moves on once the frame's repeats are used up. A scene with a count of 0
    // feeds nothing and is ended just below.
    if (count != 0 && block->nPlayFrame < block->nMaxFrames &&
        ReplayUnpackCarInput(SceneFrame(block, block->nPlayScene, block->nPlayFrame), slot, &block->ucRepeatDone))
        ++block->nPlayFrame;
    if (block->nPlayFrame >= count) {
        block->boSceneRunning = 0;
        ++block->nPlayScene;
        if (block->nPlayScene >= block->nScenes)
            ReplayStopPlayback(block);
    }
}

// Leaves nPlayScene and nPlayFrame where they were. Returns 0 if the block was not playing.
int ReplayStopPlayback(REPLAY_HEADER* block)
{
    if (block == nullptr || !block->boPlaying)
        return 0;
    block->boPlaying = 0;
    block->boSceneRunning = 0;
    block->boPlaySceneChanged = 0;
    return 1;
}

// The moving objects are shared by the cars, so they are saved with slot 0 alone, without the
// actor link at the front of each. The car records are saved whole, and restoring holds back the
// fields that belong to the run. The track marker and end count-down are saved for slots 0 and 1.
void ReplaySaveScene(REPLAY_GAME_STATESAVE* snapshot, int slot)
{
    if (snapshot == nullptr || !IsCarSlot(slot))
        return;
    if (slot == 0) {
        for (int i = 0; i < gnNumMovingObjects; ++i)
            std::memcpy(snapshot->aMovingObjects + i * kMovingObjectSize + kMovingObjectKept,
                        reinterpret_cast<const std::uint8_t*>(&gaMovingObjects[i]) + kMovingObjectKept,
                        kMovingObjectSize - kMovingObjectKept);
    }
    std::memcpy(snapshot->aDamage, &gaDamage[slot], sizeof(DAMAGE));
    std::memcpy(snapshot->aMechanics, &gaCarMechanics[slot], sizeof(CAR_MECHANICS));
    std::memcpy(snapshot->aDynamics, &gaCarDynamics[slot], sizeof(CAR_DYNAMICS));
    if (slot < 2) {
        const CATS_EYE_PLAYER& progress = gaCatsEyePlayer[slot];
        snapshot->nLastCatsEye = progress.nCurrent;
        snapshot->aLap[0] = static_cast<std::uint8_t>(progress.nLapsLeft);
        snapshot->nNearestCatsEye = progress.nStartOffset;
        snapshot->nEndCountdown = gnEndCountdown[slot];
    }
}

// The check comes before the first write, so a refused snapshot leaves the game as it was.
int ReplayRestoreScene(const REPLAY_GAME_STATESAVE* snapshot, int slot)
{
    if (snapshot == nullptr || !IsCarSlot(slot))
        return 0;
    const char* fault = CheckSnapshot(*snapshot, slot);
    if (fault != nullptr) {
        QvTryBoolFailed(fault, __LINE__, kSource);
        return 0;
    }
    CAR_MECHANICS& mechanics = gaCarMechanics[slot];
    std::memcpy(reinterpret_cast<std::uint8_t*>(&mechanics) + kMechanicsKept, snapshot->aMechanics + kMechanicsKept,
                sizeof(CAR_MECHANICS) - kMechanicsKept);
    CAR_DYNAMICS& dynamics = gaCarDynamics[slot];
    RestoreDynamics(*snapshot, dynamics);
    // Both poses take the restored matrix, so the display does not blend from where the car stood
    // before.
    gaBodyPose[slot][kPosePrevious] = gaBodyPose[slot][kPoseCurrent] = dynamics.mCar;
    if (dynamics.boDamageApplies)
        std::memcpy(reinterpret_cast<std::uint8_t*>(&gaDamage[slot]) + kDamageKept, snapshot->aDamage + kDamageKept,
                    sizeof(DAMAGE) - kDamageKept);
    RestoreCarMeshes(&dynamics);
    ResetWheelEmitters();
    KillAllEffectStuff();
    if (slot == 0 && !gboInRallySchool) {
        for (int i = 0; i < gnNumMovingObjects; ++i)
            std::memcpy(reinterpret_cast<std::uint8_t*>(&gaMovingObjects[i]) + kMovingObjectKept,
                        snapshot->aMovingObjects + i * kMovingObjectSize + kMovingObjectKept,
                        kMovingObjectSize - kMovingObjectKept);
        // Comes after the copy, so that it works on the restored objects.
        ResetMovingObjects(0);
    }
    if (slot < 2) {
        CATS_EYE_PLAYER& progress = gaCatsEyePlayer[slot];
        progress.nCurrent = snapshot->nLastCatsEye;
        progress.nLapsLeft = static_cast<std::int8_t>(snapshot->aLap[0]);
        progress.nStartOffset = snapshot->nNearestCatsEye;
        gnEndCountdown[slot] = snapshot->nEndCountdown;
    }
    ResetStageEndFlags();
    return 1;
}
