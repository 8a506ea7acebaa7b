// Replay blocks and files, the input packing, and a recorded drive played back bit for bit.
#include "game/flow/replay.h"

#include "../car/collidefixture.h"
#include "stagefixture.h"
#include "engine/3d/rendr.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/hud/catseyes.h"
#include "mkdata/qvpr.h"
#include "game/flow/mechanics.h"
#include "game/flow/race.h"
#include "game/flow/trackcams.h"
#include "mkdata/stage.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What a pressed digital control reads back as after packing. The scripts below hold controls at
// this value so that what is recorded and what is played back compare equal. It is no multiple of
// 1024, the step the analogue packing case uses, whose largest value is 63 * 1024 = 64512.
constexpr std::int32_t kFull = 65470;

// The counts are cut to 16 bits, so 32767 is the largest that keeps its value. A file that is to
// be accepted needs recorded no greater than scenes; every other field stays zero until a test
// sets it.
REPLAY_HEADER Header(int scenes, int frames, int recorded)
{
    REPLAY_HEADER header{};
    header.nMaxScenes = static_cast<std::int16_t>(scenes);
    header.nMaxFrames = static_cast<std::int16_t>(frames);
    header.nScenes = static_cast<std::int16_t>(recorded);
    return header;
}

// The third byte carries the number of ticks the frame lasts; the counting test adds up exactly
// these values.
REPLAY_FRAME_STATESAVE FrameOfRepeat(int repeat)
{
    return {{0, 1, static_cast<std::uint8_t>(repeat), 0}};
}

class ReplayFiles : public StageFixture {
protected:
    // InitReplays leaves the block tables empty, which the slot tests count on: one loads five
    // blocks from the start, another expects no slot in use after its refusals.
    void SetUp() override
    {
        StageFixture::SetUp();
        InitReplays();
    }

    // Sends the bytes through a real file, so the size check sees a true file length. Each call
    // writes the same name again; null means the loader refused it.
    REPLAY_HEADER* Load(const std::vector<std::uint8_t>& bytes)
    {
        return LoadReplayFile(Write("test.rep", bytes));
    }
};

TEST_F(ReplayFiles, AcceptedOnlyAtTheSizeItsHeaderGives)
{
    // One scene of 7500 frames: 64 bytes of header, 86508 for the scene's snapshot, 7500 * 4 =
    // 30000 for the frames and 2 for the frame count make 116574.
    const std::vector<std::uint8_t> exact = mkdata::MakeReplayFile(Header(1, 7500, 1), {}, {});
    ASSERT_EQ(exact.size(), 116574u);
    EXPECT_NE(Load(exact), nullptr);
    // One byte either way must be refused, so a longer file is not read as a good one with
    // something behind it.
    for (int change : {-1, 1}) {
        std::vector<std::uint8_t> bytes = exact;
        bytes.resize(bytes.size() + change);
        ReportCapture reports;
        EXPECT_EQ(Load(bytes), nullptr);
        EXPECT_TRUE(reports.Has("Replay file size doesn't match structure size, replay not loaded"));
    }
}

TEST_F(ReplayFiles, ShortOrInconsistentFilesAreRefusedWithAReport)
{
    // The name is only for the failure message, since all cases run through one loop.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Two scenes recorded in a block that holds one; the file's length still agrees with its
    // header, so only the scene check can catch it. The two frame count cases below are built the
    // same way, with 11 and -1 for a scene of 10 frames.
    std::vector<std::uint8_t> tooManyScenes = mkdata::MakeReplayFile(Header(1, 10, 2), {}, {});
    const std::int16_t badCount[] = {11};
    std::vector<std::uint8_t> frameCountOver = mkdata::MakeReplayFile(Header(1, 10, 1), {}, badCount);
    const std::int16_t negativeCount[] = {-1};
    std::vector<std::uint8_t> frameCountNegative = mkdata::MakeReplayFile(Header(1, 10, 1), {}, negativeCount);
    std::vector<std::uint8_t> badSlot = mkdata::MakeReplayFile(Header(1, 10, 1), {}, {});
    // Header() sets only the counts, so the slot is written straight into the finished image at
    // its offset.
    badSlot[offsetof(REPLAY_HEADER, ucCarSlot)] = 8;
    // A header whose 32-bit size would wrap to the file's own length.
    REPLAY_HEADER huge = Header(32767, 32767, 0);
    const Case cases[] = {
        {"empty", {}},
        {"shorter than a header", std::vector<std::uint8_t>(63, 0)},
        {"no scenes", mkdata::MakeReplayFile(Header(0, 10, 0), {}, {})},
        {"negative frames", mkdata::MakeReplayFile(Header(1, -5, 0), {}, {})},
        {"huge", std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&huge),
                                           reinterpret_cast<std::uint8_t*>(&huge) + sizeof huge)},
        {"more scenes recorded than held", tooManyScenes},
        {"frame count above capacity", frameCountOver},
        {"negative frame count", frameCountNegative},
        {"car slot out of range", badSlot},
    };
    for (const Case& c : cases) {
        ReportCapture reports;
        EXPECT_EQ(Load(c.bytes), nullptr) << c.name;
        // For the empty file the count is compared with itself, so only the refusal is tested
        // there; each other case must make exactly one report.
        EXPECT_EQ(reports.Count(), c.bytes.empty() ? reports.Count() : 1) << c.name;
    }
    // A refused file must not use up a playback slot, or a few bad files would shut out good ones.
    EXPECT_EQ(gnReplayPlaybackSlots, 0);
}

TEST_F(ReplayFiles, LoadingRebuildsAddressesAndClearsRunTimeFields)
{
    REPLAY_HEADER header = Header(2, 3, 1);
    // The run-time fields are stored with values other than zero, so a loader that kept them as
    // read would fail the checks below.
    header.boPlaying = 1;
    header.boRecording = 1;
    header.boSceneOpen = 1;
    header.nPlayFrame = -40;
    header.nPlayScene = 9;
    header.ucRepeatDone = 50;
    std::vector<std::uint8_t> bytes = mkdata::MakeReplayFile(header, {}, {});
    auto* stored = reinterpret_cast<REPLAY_HEADER*>(bytes.data());
    // Addresses in a file mean nothing to the program that loads it. These are filled with a
    // useless value to show that the loader works out its own from the counts.
    stored->pScenes = stored->pFrames = stored->pFrameCounts = 0xDEADBEEF;
    REPLAY_HEADER* block = Load(bytes);
    ASSERT_NE(block, nullptr);
    // The rebuilt addresses are offsets from the block's start. For two scenes of three frames the
    // snapshots begin at 64, the frames at 64 + 2 * 86508 = 173080, and the frame counts 2 * 3 * 4
    // = 24 bytes further on, at 173104.
    EXPECT_EQ(block->pScenes, 64u);
    EXPECT_EQ(block->pFrames, 64u + 2 * 86508u);
    EXPECT_EQ(block->pFrameCounts, 64u + 2 * 86508u + 4 * 2 * 3u);
    EXPECT_EQ(block->boPlaying, 0);
    EXPECT_EQ(block->boRecording, 0);
    EXPECT_EQ(block->boSceneOpen, 0);
    EXPECT_EQ(block->nPlayFrame, 0);
    EXPECT_EQ(block->nPlayScene, 0);
    EXPECT_EQ(block->ucRepeatDone, 0);
}

TEST_F(ReplayFiles, SixthBlockOfEitherTableIsRefused)
{
    const std::vector<std::uint8_t> bytes = mkdata::MakeReplayFile(Header(1, 4, 1), {}, {});
    for (int i = 0; i < REPLAY_PLAYBACK_SLOTS; ++i)
        ASSERT_NE(Load(bytes), nullptr);
    ReportCapture reports;
    EXPECT_EQ(Load(bytes), nullptr);
    EXPECT_EQ(reports.Count(), 1);
    // The refused sixth load leaves the count at the table's size, not one past it.
    EXPECT_EQ(gnReplayPlaybackSlots, REPLAY_PLAYBACK_SLOTS);

    // Recording blocks have a table of their own, so they can still be made while the playback
    // table is full.
    REPLAY_HEADER* made[REPLAY_RECORD_SLOTS] = {};
    for (REPLAY_HEADER*& block : made)
        block = ReplayCreate(1, 10);
    EXPECT_EQ(ReplayCreate(1, 10), nullptr);
    // The sixth request must not push out a block that an earlier call handed over.
    for (int i = 0; i < REPLAY_RECORD_SLOTS; ++i)
        EXPECT_EQ(gapReplayRecordSlots[i], made[i]);
}

TEST_F(ReplayFiles, CountFramesAddsRepeatsUpToTheLastFrameWritten)
{
    const REPLAY_FRAME_STATESAVE frames[] = {FrameOfRepeat(63), FrameOfRepeat(10), FrameOfRepeat(4), FrameOfRepeat(9)};
    // A scene's count is the index of the last frame written, not the number of frames. With 2,
    // frames 0 to 2 are added, 63 + 10 + 4 = 77, and the 9 of frame 3 is left out.
    const std::int16_t counts[] = {2};
    REPLAY_HEADER* block = Load(mkdata::MakeReplayFile(Header(1, 4, 1), frames, counts));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ReplayCountFrames(block), 77);
    // A filled scene has a count equal to its capacity, 4, although its last frame is 3. The sum
    // has to stop there: 63 + 10 + 4 + 9 = 86.
    const std::int16_t full[] = {4};
    REPLAY_HEADER* filled = Load(mkdata::MakeReplayFile(Header(1, 4, 1), frames, full));
    EXPECT_EQ(ReplayCountFrames(filled), 86);
}

TEST(ReplayInput, PackedInputsReadBackAsTheyWereMeant)
{
    struct Case {
        const char* name;
        REPLAY_INPUTS in;
        // 0 is a digital device, 1 an analogue device with its settings bits on, 2 an analogue
        // device with them off.
        int analogue;
        REPLAY_INPUTS out;
    };
    // A digital frame only keeps whether a control was used, so a throttle of 3000 comes back as
    // kFull. The analogue values are whole multiples of 1024, which the packed steps hold without
    // loss. In the last case the device is analogue but its bits are off, so a steer of 20 * 1024
    // also comes back as kFull.
    const Case cases[] = {
        {"digital steer right", {0, kFull, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {0, kFull, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"digital steer left, partial throttle reads full", {kFull, 0, 3000, 0, 1, 0, 1, 0, 0, 0}, 0,
         {kFull, 0, kFull, 0, 1, 0, 1, 0, 0, 0}},
        {"analogue steps of 1024", {0, 20 * 1024, 63 * 1024, 5 * 1024, 0, 1, -1, 1, 1, 1}, 1,
         {0, 20 * 1024, 63 * 1024, 5 * 1024, 0, 1, -1, 1, 1, 1}},
        {"analogue device without the settings bits packs digitally", {0, 20 * 1024, 0, 0, 0, 0, 0, 0, 0, 0}, 2,
         {0, kFull, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        REPLAY_FRAME_STATESAVE frame{};
        const int bits = c.analogue == 1 ? 1 : 0;
        ReplayPackInput(c.in, &frame, c.analogue != 0, bits, bits, bits);
        REPLAY_INPUTS out{};
        std::uint8_t done = 0;
        EXPECT_EQ(ReplayUnpackInput(&frame, &out, &done), 1) << c.name;
        EXPECT_EQ(out.nSteerLeft, c.out.nSteerLeft) << c.name;
        EXPECT_EQ(out.nSteerRight, c.out.nSteerRight) << c.name;
        EXPECT_EQ(out.nAccelerate, c.out.nAccelerate) << c.name;
        EXPECT_EQ(out.nBrake, c.out.nBrake) << c.name;
        EXPECT_EQ(out.nHandbrake, c.out.nHandbrake) << c.name;
        EXPECT_EQ(out.nHop, c.out.nHop) << c.name;
        EXPECT_EQ(out.nGearRequest, c.out.nGearRequest) << c.name;
        EXPECT_EQ(out.boAnalogSteer, c.out.boAnalogSteer) << c.name;
        EXPECT_EQ(out.boAnalogAccel, c.out.boAnalogAccel) << c.name;
        // A freshly packed frame already stands for one tick; holding the same input raises this
        // number.
        EXPECT_EQ(ReplayRepeatCount(&frame), 1) << c.name;
    }
}

// The least of the driver controls: pedals from the recorded inputs and an automatic up-shift
// that reads only the car's own records, so that a replayed drive repeats it.
void InputControls(CAR_MECHANICS* mech, CAR_DYNAMICS*, int)
{
    // Any pedal input other than zero gives the full force, so only whether the pedal is pressed
    // matters to the drive.
    mech->nThrottle = mech->nAccelIn ? mech->nFullThrottle : 0;
    mech->nBrake = mech->nBrakeIn ? mech->nFullBrake : 0;
    // A shift takes two calls: one notes the next gear as pending, the following one engages it.
    // Both marks live in the car's record, so a snapshot taken between the two calls still resumes
    // properly. Nothing here shifts down.
    if (mech->boGearChange) {
        mech->nGear = static_cast<std::int8_t>(mech->uPendingGear);
        mech->boGearChange = 0;
    } else if (mech->nAccelIn && mech->nGear == kGearNeutral) {
        mech->nGear = 1;
    } else if (mech->nGear >= 1 && mech->nGear < kGearTop &&
               mech->nRevs >= QvFixedMul(mech->anUpShift[mech->nGear], mech->nMaxRevs)) {
        mech->uPendingGear = static_cast<std::uint8_t>(mech->nGear + 1);
        mech->boGearChange = 1;
    }
}

// FNV-1a over the raw bytes of the first car's three records. Padding and fields that do not
// affect the drive count too, so two hashes agree only when the playback has brought back the
// records as a whole, not merely the position.
std::uint64_t HashCar()
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    add(&gaCarDynamics[0], sizeof(CAR_DYNAMICS));
    add(&gaCarMechanics[0], sizeof(CAR_MECHANICS));
    add(&gaDamage[0], sizeof(DAMAGE));
    return hash;
}

class ReplayDrive : public CarFixture {
protected:
    void SetUp() override
    {
        CarFixture::SetUp();
        InitReplays();
        // Set after the base set-up, so that the drive obeys the recorded inputs alone. The replay
        // repeats only what the car's records and those inputs determine.
        gpfnProcessCarControls = InputControls;
        gnNumCatsEyes = 0;
        CatsEyes_ResetPlayers();
        // The countdown goes into the snapshot and must lie in the range a restore accepts; the
        // range test further down has 101 refused.
        gnEndCountdown[0] = 100;
    }
    // Throttle for ticks 0 to 119, left for 60 to 89, right for 100 to 109, the handbrake for tick
    // 140 alone, and brakes from 150. Each change of input starts a new frame, so moving a
    // boundary changes the tick count that the playback test expects.
    static void Script(int tick)
    {
        CAR_MECHANICS& mech = gaCarMechanics[0];
        mech.nAccelIn = tick < 120 ? kFull : 0;
        mech.nBrakeIn = tick >= 150 ? kFull : 0;
        mech.nSteerLeftIn = tick >= 60 && tick < 90 ? kFull : 0;
        mech.nSteerRightIn = tick >= 100 && tick < 110 ? kFull : 0;
        mech.nHandbrakeIn = tick == 140 ? 1 : 0;
    }
};

TEST_F(ReplayDrive, PlaybackFromTheSnapshotRepeatsEveryTickBitForBit)
{
    PlaceCar(0, 0);
    REPLAY_HEADER* block = ReplayCreate(1, 7500);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(ReplayStartRecording(block, 0, 0), 1);
    std::vector<std::uint64_t> recorded;
    // Inputs are set, recorded and only then used by the tick. The playback loop keeps the same
    // order, ReplayPlayFrames standing where the recording call stood; swapping the steps would
    // shift the inputs by one tick.
    for (int tick = 0; tick < 200; ++tick) {
        Script(tick);
        ReplayRecordFrame();
        Tick();
        recorded.push_back(HashCar());
    }
    ASSERT_EQ(ReplayStopRecording(block), 1);
    // The last frame is taken off the total: 200 ticks recorded less the 50 ticks of braking leave
    // 150.
    const std::int32_t played = ReplayCountFrames(block) - ReplayRepeatCount(ReplayFrame(block, ReplayFrameCounts(block)[0]));

    // The car is moved far off first, so the hashes can match only if starting the playback
    // restores the snapshot.
    PlaceCar(0, 0, QV_VECTOR{100 * kOne, 2 * kOne, 50 * kOne});
    ASSERT_EQ(ReplayStartPlayback(block, 0, 0, 0), 1);
    int tick = 0;
    for (; block->boPlaying && tick < 200; ++tick) {
        ReplayPlayFrames();
        Tick();
        // Checked on every tick and fatal, so a failure names the first tick that went astray and
        // not the many that follow from it.
        ASSERT_EQ(HashCar(), recorded[static_cast<std::size_t>(tick)]) << "tick " << tick;
    }
    // The frame still open when the recording stopped (the brakes from tick 150) is not played.
    EXPECT_EQ(tick, played);
    // The plain number guards against the recording and the counting being wrong in the same way.
    EXPECT_EQ(tick, 150);
}

// A drive through cones, into a crate and along a post: the knocked objects fly and the car takes
// its blows, and played back from the snapshot the car and every object go the same way.
class ReplayCollisions : public CollideFixture {
protected:
    void SetUp() override
    {
        CollideFixture::SetUp();
        InitReplays();
        gpfnProcessCarControls = InputControls;
        gnNumCatsEyes = 0;
        CatsEyes_ResetPlayers();
        gnEndCountdown[0] = 100;
    }

    // Carries on the car's hash over the raw record of each moving object in table order, so an
    // object in the wrong state or place fails the tick even when the car is right.
    static std::uint64_t HashScene()
    {
        std::uint64_t hash = HashCar();
        for (int i = 0; i < gnNumMovingObjects; ++i) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&gaMovingObjects[i]);
            for (std::size_t b = 0; b < sizeof(MOVING_OBJECT); ++b)
                hash = (hash ^ bytes[b]) * 1099511628211ull;
        }
        return hash;
    }

    // Held throttle is split after 63 ticks, so the closed frames last 63 + 7 + 10 + 20 = 100
    // ticks. The coasting from tick 100 is the last frame and is not played, which is why the
    // playback is asked only for more than 90.
    static void Script(int tick)
    {
        CAR_MECHANICS& mech = gaCarMechanics[0];
        mech.nAccelIn = tick < 100 ? kFull : 0;
        mech.nSteerRightIn = tick >= 70 && tick < 80 ? kFull : 0;
    }
};

TEST_F(ReplayCollisions, KnockedObjectsAndBlowsReplayTickForTick)
{
    CarAt(0, -400 * kOne, 0);
    // Three cones at -385, -381 and -377 along the drive, the first and last half a unit to either
    // side of the middle one.
    for (int i = 0; i < 3; ++i)
        AddKnockable((-385 + 4 * i) * kOne, (i - 1) * kOne / 2, {kOne / 4, kOne / 2, kOne / 4}, 0, 0x0B);
    AddKnockable(-365 * kOne, 0, {kOne, kOne / 2, kOne}, 1);
    AddScenery(-330 * kOne, 2 * kOne, {kOne / 4, 2 * kOne, kOne / 4});
    REPLAY_HEADER* block = ReplayCreate(1, 7500);
    ASSERT_EQ(ReplayStartRecording(block, 0, 0), 1);
    std::vector<std::uint64_t> recorded;
    int touches = 0;
    for (int tick = 0; tick < 160; ++tick) {
        Script(tick);
        ReplayRecordFrame();
        CollideTick();
        // Adds up the contacts of every tick. Without the check below, a drive that missed
        // everything would replay perfectly and prove nothing.
        touches += gaCarDynamics[0].nObjectsTouched + gaCarDynamics[0].nKnockTouched;
        recorded.push_back(HashScene());
    }
    ASSERT_EQ(ReplayStopRecording(block), 1);
    EXPECT_GT(touches, 3);
    int flown = 0;
    // An object counts as struck if it has left its origin along x or is no longer in state 0, so
    // one still in motion is found as well.
    for (int i = 0; i < gnNumMovingObjects; ++i)
        flown += gaMovingObjects[i].vCentre.x != gaMovingObjects[i].vOrigin.x || MovingObjectState(gaMovingObjects[i]) != 0;
    EXPECT_EQ(flown, gnNumMovingObjects) << "every object was struck";

    // Lifts every object and marks it as moving, so that the snapshot has to restore the objects
    // as well as the car.
    for (int i = 0; i < gnNumMovingObjects; ++i) {
        gaMovingObjects[i].vCentre.y += 10 * kOne;
        SetMovingObjectState(gaMovingObjects[i], MOVING_OBJECT_MOVING);
    }
    PlaceCar(0, 0, QV_VECTOR{100 * kOne, 2 * kOne, 50 * kOne});
    ASSERT_EQ(ReplayStartPlayback(block, 0, 0, 0), 1);
    int tick = 0;
    for (; block->boPlaying && tick < 160; ++tick) {
        ReplayPlayFrames();
        CollideTick();
        ASSERT_EQ(HashScene(), recorded[static_cast<std::size_t>(tick)]) << "tick " << tick;
    }
    EXPECT_GT(tick, 90);
}

TEST_F(ReplayDrive, HeldInputsMakeFramesOfAtMostSixtyThreeTicks)
{
    PlaceCar(0, 0);
    REPLAY_HEADER* block = ReplayCreate(1, 7500);
    ReplayStartRecording(block, 0, 0);
    // Only the recording is exercised: no car tick runs, and the same input is offered 100 times.
    for (int tick = 0; tick < 100; ++tick) {
        Script(0);
        ReplayRecordFrame();
    }
    ReplayStopRecording(block);
    // The index of the last frame is 1, so there are two frames: 63 ticks fill the first and the
    // other 37 go into the second.
    EXPECT_EQ(ReplayFrameCounts(block)[0], 1);
    EXPECT_EQ(ReplayRepeatCount(ReplayFrame(block, 0)), 63);
    EXPECT_EQ(ReplayRepeatCount(ReplayFrame(block, 1)), 37);

    ReplayStartPlayback(block, 0, 0, 0);
    int ticks = 0;
    while (block->boPlaying && ticks < 200) {
        ReplayPlayFrames();
        ++ticks;
    }
    // The second frame was still open when recording stopped, so playback ends after the 63 ticks
    // of the first.
    EXPECT_EQ(ticks, 63);
}

TEST_F(ReplayDrive, AFullBlockStopsRecording)
{
    PlaceCar(0, 0);
    REPLAY_HEADER* block = ReplayCreate(1, 10);
    ReplayStartRecording(block, 0, 0);
    for (int tick = 0; tick < 30; ++tick) {
        // The throttle changes on every tick, so each tick needs a frame of its own and the ten
        // frames are used up well before tick 30.
        gaCarMechanics[0].nAccelIn = tick % 2 ? kFull : 0;
        ReplayRecordFrame();
    }
    // Nobody called ReplayStopRecording: the block stopped itself, kept its scene, and left the
    // count at the capacity.
    EXPECT_EQ(block->boRecording, 0);
    EXPECT_EQ(block->nScenes, 1);
    EXPECT_EQ(ReplayFrameCounts(block)[0], 10);
}

TEST_F(ReplayDrive, HoldRestoresTheSceneAndClearsWheelSpinBeforeTheFirstFrame)
{
    PlaceCar(0, 0);
    REPLAY_HEADER* block = ReplayCreate(1, 100);
    // This spin is in the snapshot, which lets the loop below tell a restored value from a cleared
    // one.
    gaCarMechanics[0].anSpin[0] = 555;
    ReplayStartRecording(block, 0, 0);
    for (int tick = 0; tick < 5; ++tick) {
        gaCarMechanics[0].nAccelIn = tick < 2 ? kFull : 0;
        ReplayRecordFrame();
    }
    ReplayStopRecording(block);
    QvSetBlendSortedObjects(1);
    ASSERT_EQ(ReplayStartPlayback(block, 0, 3, 0), 1);
    // The hold of three ticks is counted up from -3. The first two calls reach -2 and -1 and hold
    // the scene; the third reaches 0 and plays the first frame.
    EXPECT_EQ(block->nPlayFrame, -3);
    EXPECT_EQ(QvGetBlendSortedObjects(), 0) << "a replay draws its late near objects unblended";
    for (int tick = 0; tick < 3; ++tick) {
        // Both fields are spoilt before every call, so each held tick must write them again. Held
        // ticks give no spin and no throttle; on the third call the snapshot's 555 and the first
        // frame's throttle appear.
        gaCarMechanics[0].anSpin[0] = 1234;
        gaCarMechanics[0].nAccelIn = 77;
        ReplayPlayFrames();
        EXPECT_EQ(gaCarMechanics[0].anSpin[0], tick < 2 ? 0 : 555) << tick;
        EXPECT_EQ(gaCarMechanics[0].nAccelIn, tick < 2 ? 0 : kFull) << tick;
    }
}

TEST_F(ReplayDrive, StartsAreRefusedOnBusyBlocksAndMissingScenes)
{
    PlaceCar(0, 0);
    REPLAY_HEADER* block = ReplayCreate(2, 10);
    // Nothing is recorded yet, and the refusal must also leave the render hold off.
    EXPECT_EQ(ReplayStartPlayback(block, 0, 0, 0), 0);
    EXPECT_EQ(gboRenderHold, FALSE);
    ASSERT_EQ(ReplayStartRecording(block, 0, 0), 1);
    EXPECT_EQ(ReplayStartRecording(block, 0, 0), 0);
    QvSetBlendSortedObjects(1);
    EXPECT_EQ(ReplayStartPlayback(block, 0, 0, 0), 0);
    EXPECT_EQ(QvGetBlendSortedObjects(), 1) << "a block that is recording is refused before anything changes";
    ReplayStopRecording(block);
    // The block has room for scene 1 but only scene 0 was begun. The next line asks for car slot
    // 8, which is out of range.
    EXPECT_EQ(ReplayStartPlayback(block, 1, 0, 0), 0);
    EXPECT_EQ(ReplayStartPlayback(block, 0, 0, 8), 0);
    EXPECT_EQ(ReplayStartRecording(nullptr, 0, 0), 0);
    EXPECT_EQ(ReplayStopPlayback(nullptr), 0);
}

TEST_F(ReplayDrive, SnapshotWithAnIndexOutOfRangeIsNotRestored)
{
    PlaceCar(0, 0);
    gaCarDynamics[0].boDamageApplies = 1;
    // One blank object gives the last two cases a record to spoil.
    gnNumMovingObjects = 1;
    gaMovingObjects[0] = MOVING_OBJECT{};
    REPLAY_GAME_STATESAVE* snapshot = new REPLAY_GAME_STATESAVE;
    ReplaySaveScene(snapshot, 0);
    const std::uint64_t before = HashCar();
    struct Case {
        const char* name;
        void (*spoil)(REPLAY_GAME_STATESAVE&);
    };
    // Each case writes one byte at a field's offset within the raw snapshot. A touching point is
    // looked at only if the touch count covers it, so that case sets the count to 1 as well.
    // Marker 1 is out of range because the fixture has no markers, and object index 1 because
    // record 0 must carry index 0.
    const Case cases[] = {
        {"car type", [](REPLAY_GAME_STATESAVE& s) { s.aDynamics[offsetof(CAR_DYNAMICS, nCarType)] = 14; }},
        {"tyre type", [](REPLAY_GAME_STATESAVE& s) { s.aDynamics[offsetof(CAR_DYNAMICS, nTyreType)] = 4; }},
        {"touch count", [](REPLAY_GAME_STATESAVE& s) { s.aDynamics[offsetof(CAR_DYNAMICS, nObjectsTouched)] = 6; }},
        {"touching points", [](REPLAY_GAME_STATESAVE& s) { s.aDynamics[offsetof(CAR_DYNAMICS, nTouching)] = 9; }},
        {"touching point",
         [](REPLAY_GAME_STATESAVE& s) {
             s.aDynamics[offsetof(CAR_DYNAMICS, nTouching)] = 1;
             s.aDynamics[offsetof(CAR_DYNAMICS, anTouchList)] = 8;
         }},
        {"surface", [](REPLAY_GAME_STATESAVE& s) { s.aMechanics[offsetof(CAR_MECHANICS, anSurface)] = 120; }},
        {"marker", [](REPLAY_GAME_STATESAVE& s) { s.nLastCatsEye = 1; }},
        {"nearest marker", [](REPLAY_GAME_STATESAVE& s) { s.nNearestCatsEye = -1; }},
        {"end countdown", [](REPLAY_GAME_STATESAVE& s) { s.nEndCountdown = 101; }},
        {"damage record's shell part", [](REPLAY_GAME_STATESAVE& s) { s.aDamage[offsetof(DAMAGE, nShellPart)] = 30; }},
        {"damage record's mirror part", [](REPLAY_GAME_STATESAVE& s) { s.aDamage[offsetof(DAMAGE, uMirrorPart)] = 30; }},
        {"moving object's mass class",
         [](REPLAY_GAME_STATESAVE& s) { s.aMovingObjects[offsetof(MOVING_OBJECT, uMotion)] = 3; }},
        {"moving object's own index",
         [](REPLAY_GAME_STATESAVE& s) { s.aMovingObjects[offsetof(MOVING_OBJECT, uKindIndex)] = 1 << 5; }},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, so that one case's damage does not cause the next one's refusal.
        REPLAY_GAME_STATESAVE spoilt = *snapshot;
        c.spoil(spoilt);
        // The 5 shows whether a refused restore wrote anything: all checks have to come before the
        // first change to the car.
        gaCarMechanics[0].nAccelIn = 5;
        ReportCapture reports;
        EXPECT_EQ(ReplayRestoreScene(&spoilt, 0), 0) << c.name;
        EXPECT_EQ(reports.Count(), 1) << c.name;
        EXPECT_EQ(gaCarMechanics[0].nAccelIn, 5) << c.name;
        gaCarMechanics[0].nAccelIn = 0;
    }
    // The unspoilt snapshot is accepted, so the refusals above came from the spoilt bytes alone.
    EXPECT_EQ(ReplayRestoreScene(snapshot, 0), 1);
    EXPECT_EQ(HashCar(), before);
    delete snapshot;
    gnNumMovingObjects = 0;
}

}  // namespace

namespace {

class ReplayTrackCamScenes : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        InitReplays();
        // A single camera at the origin, so the car's x is its distance from the nearest camera.
        const TRACK_CAMERA camera = {0, 0, 0, 1, 0, 0};
        LoadTrackCameras(Write("st0.tsc", mkdata::MakeTrackCameraFile(std::span(&camera, 1))));
    }

    // Places the car and then records one tick. Distances are 16.16 fixed point; changing steer
    // between calls is what starts a new frame.
    void At(std::int32_t distance, bool steer)
    {
        gaCarDynamics[0].vPosition = {distance, 0, 0};
        gaCarMechanics[0].nSteerLeftIn = steer ? kFull : 0;
        ReplayRecordFrame();
    }
};

TEST_F(ReplayTrackCamScenes, ScenesCloseBeyondFiftyAndOpenWithinThirtyFive)
{
    REPLAY_HEADER* block = ReplayCreate(3, 50);
    At(0, false);
    ASSERT_EQ(ReplayStartRecording(block, 1, 0), 1);
    At(10 * 65536, true);
    At(49 * 65536, false);
    EXPECT_EQ(block->boSceneOpen, 1);
    At(51 * 65536, false);
    EXPECT_EQ(block->boSceneOpen, 0);
    EXPECT_EQ(block->nScenes, 1);
    At(40 * 65536, false);
    EXPECT_EQ(block->boSceneOpen, 0) << "between 35.0 and 50.0 nothing changes";
    At(30 * 65536, false);
    EXPECT_EQ(block->boSceneOpen, 1);
    EXPECT_EQ(block->boRecSceneChanged, 1);
    EXPECT_EQ(ReplayFrameCounts(block)[1], 0);
    At(20 * 65536, true);
    At(20 * 65536, false);
    // Steering at 20 is frame 0 and letting go is frame 1. The tick at 30 that opened the scene
    // wrote no frame, or this count would be 2. Scene 0 has the same two frames, from 10 and 49.
    EXPECT_EQ(ReplayFrameCounts(block)[1], 1);
    EXPECT_EQ(ReplayFrameCounts(block)[0], 1);
}

class ReplayPositions : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        gboNetworkGame = 1;
        m_gameData.NetPlayers.aPlayers[0].uActive = 1;
        // The recording table points at a member of the fixture, so TearDown has to take it out
        // again before the fixture goes.
        gapReplayRecordSlots[0] = &m_block;
        m_block.boRecording = 1;
        ResetPositionRecording();
    }
    void TearDown() override
    {
        gapReplayRecordSlots[0] = nullptr;
        gboNetworkGame = 0;
        StageFixture::TearDown();
    }

    // The remote car of network player 0 drives its display slot 1.
    static void PlaceRemote(std::int32_t x)
    {
        QV_MATRIX& pose = gaBodyPose[1][kPoseCurrent];
        pose = QV_MATRIX{};
        pose.m[0][0] = pose.m[1][1] = pose.m[2][2] = pose.m[3][3] = QV_FIXED_ONE;
        pose.m[3][0] = x;
    }

    // Turns the same block from recording to playing and starts the samples from the beginning;
    // the samples themselves stay.
    void Play()
    {
        m_block.boRecording = 0;
        m_block.boPlaying = 1;
        ResetPositionPlayback();
    }

    REPLAY_HEADER m_block{};
};

TEST_F(ReplayPositions, SamplesEveryFourthTickAndBlendsBetweenThemOnPlayback)
{
    for (int tick = 0; tick < 8; ++tick) {
        PlaceRemote((10 + tick) * QV_FIXED_ONE);
        ReplayRecordPositions();
    }
    // The samples are taken on ticks 0 and 4, at x = 10 and 14.
    ASSERT_EQ(gnReplayPositionSamples, 2);
    EXPECT_EQ(gaReplayPositionSamples[0][1].nX, 14 * QV_FIXED_ONE);
    // Half of 1.0 is 32768, one more than a signed 16-bit value holds, so a slightly smaller
    // figure is stored. Doubled, it gives 65522, just short of 65536.
    EXPECT_EQ(gaReplayPositionSamples[0][1].anRow0[0], 32761) << "axes stored halved, within 16 bits";
    Play();
    // Four ticks lead from sample to sample, each moving a quarter of the way from 10 to 14. After
    // the last sample the car stays at 14.
    const std::int32_t expected[] = {10, 11, 12, 13, 14, 14};
    for (std::int32_t x : expected) {
        ReplayPlayPositions();
        EXPECT_EQ(gaBodyPose[1][kPoseCurrent].m[3][0], x * QV_FIXED_ONE);
    }
    EXPECT_EQ(gaBodyPose[1][kPoseCurrent].m[0][0], 2 * 32761) << "the axes come back doubled";
}

TEST_F(ReplayPositions, AJumpOfMoreThanTwentyIsNotBlended)
{
    for (int tick = 0; tick < 8; ++tick) {
        PlaceRemote((tick < 4 ? 0 : 25) * QV_FIXED_ONE);
        ReplayRecordPositions();
    }
    Play();
    ReplayPlayPositions();
    // Cleared so that the check below can see it being written. After a jump the previous pose has
    // to move along with the current one, or drawing between the two would sweep the car across
    // the gap. A blend would have given 6.25 here.
    gaBodyPose[1][kPosePrevious] = QV_MATRIX{};
    ReplayPlayPositions();
    EXPECT_EQ(gaBodyPose[1][kPoseCurrent].m[3][0], 25 * QV_FIXED_ONE);
    EXPECT_EQ(gaBodyPose[1][kPosePrevious].m[3][0], 25 * QV_FIXED_ONE);
}

TEST_F(ReplayPositions, NothingOutsideANetworkGame)
{
    gboNetworkGame = 0;
    PlaceRemote(3 * QV_FIXED_ONE);
    ReplayRecordPositions();
    EXPECT_EQ(gnReplayPositionSamples, 0);
}

}  // namespace
