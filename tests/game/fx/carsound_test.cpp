// The engine sound: the family loaded by the car, the rev bands crossfading, the top loops
// following the smoothed throttle, the whine, the gear clunk, the pops and chatter on lift-off,
// the starter, and the silencing level.
#include "game/fx/carsound.h"

#include "soundfixture.h"

#include <cstring>
#include <string>

namespace {

using namespace sound_fixture;

// Offsets from mFirstChannel, in the order the car's eight channels are laid out: Channel(WHINE)
// is mFirstChannel + 4. A change in that order has to be made here too.
enum { FRONT_IDLE, REAR_IDLE, FRONT_MID, REAR_MID, WHINE, FRONT_TOP, REAR_TOP, EFFECTS };

// Load notes how many channels and samples exist and then loads the engine, so a test can address
// everything by role. Tick feeds one set of inputs, and the tests read the result back from the
// channels, never from the engine sound's own state.
class CarSound : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(mkdata::WriteEngineSounds(DataFolder()));
    }

    // Loads the engine of the first player's car choice and starts its loops.
    void Load(int choice)
    {
        gpGame_Data->aPlayers[0].uCarType = static_cast<BYTE>(choice);
        // Both counts must be taken before CarSound_LoadSamples: what it adds starts at these
        // numbers.
        mFirstChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        CarSound_LoadSamples();
        CarSound_Update(0);
    }

    // One tick of the engine sound with these inputs.
    void Tick(int revs, int gear, int throttle, int speed = 0)
    {
        // The input takes speed second, while Tick takes it last so that most tests can leave it
        // out.
        ENGINE_SOUND_INPUT input = {revs, speed, gear, throttle, 0, 0};
        CarSound_DoEngineSound(&input, 0);
    }

    // Ticks enough for a change of gear and its whine wobble to pass.
    void Settle(int revs, int gear)
    {
        // The pedal stays up here, so the smoothed throttle and the whine's ramp are down as well
        // when this returns.
        for (int t = 0; t < 30; ++t)
            Tick(revs, gear, 0);
    }

    int Channel(int role) const { return mFirstChannel + role; }
    int Volume(int role) const { return QvGetQChannelVolume(Channel(role)); }
    int Frequency(int role) const { return QvGetQChannelFrequency(Channel(role)); }
    // A silent channel reports -1. The first sample is taken off only while the channel plays, so
    // the -1 comes through unchanged for the tests to compare with.
    int Sample(int role) const { return PlayingSample(Channel(role)) - (QvIsQChannelPlaying(Channel(role)) ? mFirstSample : 0); }

    int mFirstChannel = 0;
    int mFirstSample = 0;
};

TEST_F(CarSound, TheFirstPlayersCarChoosesTheFamilyOfFourteenSamplesOnEightChannels)
{
    struct Case {
        int choice;
        bool school;
        const char* idle;
        const char* chatter;
    };
    // Choice 15 lands on the same family as choice 0, and the school replaces the family of choice
    // 0 with its own.
    const Case kCases[] = {
        {0, false, "KESTRA\\FS-KES.WAV", "CHATTER.WAV"}, {1, false, "LUMA\\FS-LUMA.WAV", "POP1.WAV"},
        {6, false, "SORAKA\\FS-SOR.WAV", "CHATTER.WAV"}, {11, false, "VOLANE\\FS-VOL.WAV", "POP1.WAV"},
        {15, false, "KESTRA\\FS-KES.WAV", "CHATTER.WAV"}, {0, true, "BREKA\\FS-BRE.WAV", "POP1.WAV"},
    };
    // Only the end of the path is compared, since the data folder stands before it. The length
    // test keeps the pointer from starting before a shorter text.
    auto endsWith = [](const char* text, const char* end) {
        return text != nullptr && std::strlen(text) >= std::strlen(end) &&
               std::strcmp(text + std::strlen(text) - std::strlen(end), end) == 0;
    };
    for (const Case& c : kCases) {
        QvQSoundDestructor();
        QvInitQSound();
        CarSound_Destroy();
        gboInRallySchool = c.school;
        Load(c.choice);
        EXPECT_EQ(QvGetNumQChannels(), mFirstChannel + 8) << c.choice;
        EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 14);
        EXPECT_TRUE(endsWith(QvGetQChannelSampleData(Channel(FRONT_IDLE)), c.idle)) << c.choice << " " << c.school;
        // No channel carries the chatter sample after a load, so it is played by hand to make its
        // file name readable.
        QvPlayQSample(mFirstSample + ENGINE_CHATTER, Channel(EFFECTS), 0);
        EXPECT_TRUE(endsWith(QvGetQChannelSampleData(Channel(EFFECTS)), c.chatter)) << c.choice << " " << c.school;
    }
    QvQSoundDestructor();
    QvInitQSound();
    CarSound_Destroy();
    gboInRallySchool = FALSE;
    gnNumViewports = 2;
    Load(0);
    EXPECT_EQ(QvGetNumQChannels(), mFirstChannel + 16) << "eight more for the second car";
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 14) << "the same family for both";
}

TEST_F(CarSound, TheRevBandsCrossfadeIdleIntoMidAndTheMidLoopsFollowTheRevs)
{
    struct Case {
        int revs;
        int idle;      // volume of both idle loops
        int mid;       // volume of both mid loops
        int midPitch;  // Hz
    };
    // The pitch rises two octaves from 2200 to 8500 revs, in steps of 50. At 5000 that is
    // 2800/6300 of the way, 11025 * 4^(4/9) = 20415 Hz. 2649 still sounds as 2600, and 3001 as
    // 3000.
    const Case kCases[] = {
        {2000, 8300, 0, 11025},    {2199, 8300, 0, 11025},    {2200, 8300, 0, 11025},
        {2600, 8300, 8300, 12039}, {2649, 8300, 8300, 12039}, {2650, 7700, 8300, 12172},
        {2900, 4100, 8300, 12860}, {3000, 0, 8300, 13147},    {3001, 0, 8300, 13147},
        {5000, 0, 8300, 20415},    {8500, 0, 8300, 44100},
    };
    Load(0);
    for (const Case& c : kCases) {
        Tick(c.revs, 0, 0);
        EXPECT_EQ(Volume(FRONT_IDLE), c.idle) << c.revs;
        EXPECT_EQ(Volume(REAR_IDLE), c.idle) << c.revs;
        EXPECT_EQ(Volume(FRONT_MID), c.mid) << c.revs;
        EXPECT_EQ(Volume(REAR_MID), c.mid) << c.revs;
        EXPECT_EQ(Frequency(FRONT_MID), c.midPitch) << c.revs;
        EXPECT_EQ(Frequency(REAR_MID), c.midPitch) << c.revs;
    }
    // The bonus bytes are numbered from 35, so byte 37 is element 2. At 8500 revs the bonus lifts
    // the pitch by 2000 Hz, from 44100 to 46100.
    gpGame_Data->auBonus[37 - 35] |= 1 << 2;
    Tick(8500, 0, 0);
    EXPECT_EQ(Frequency(FRONT_MID), 46100) << "the half-size bonus";
}

TEST_F(CarSound, TheTopLoopsFadeInTwentyAndOutTenATickWithTheThrottle)
{
    Load(0);
    // 5000 revs is as high as this can go: anything above arms the chatter, which plays on the
    // front top channel and would break the next check.
    Settle(5000, 2);
    EXPECT_EQ(Sample(FRONT_TOP), -1) << "no top loops with the pedal up";
    // The smoothed throttle gains 20 a tick and each point is worth 100 of volume, so five ticks
    // reach 10000 and the sixth stays there.
    const int rising[] = {2000, 4000, 6000, 8000, 10000, 10000};
    for (const int volume : rising) {
        Tick(5000, 2, 100);
        EXPECT_EQ(Volume(FRONT_TOP), volume);
        EXPECT_EQ(Volume(REAR_TOP), volume);
    }
    EXPECT_EQ(Sample(FRONT_TOP), ENGINE_FRONT_TOP);
    EXPECT_EQ(Sample(REAR_TOP), ENGINE_REAR_TOP);
    EXPECT_EQ(Frequency(FRONT_TOP), 20415);
    // Ten points a tick on the way down: nine ticks from 9000 to 1000, and the tenth, below,
    // reaches zero and stops both channels.
    for (int volume = 9000; volume > 0; volume -= 1000) {
        Tick(5000, 2, 0);
        EXPECT_EQ(Volume(FRONT_TOP), volume);
    }
    Tick(5000, 2, 0);
    EXPECT_EQ(Sample(FRONT_TOP), -1) << "stopped once the smoothed throttle is down";
    EXPECT_EQ(Sample(REAR_TOP), -1);
    // The throttle keeps climbing under the dip. It stands at 20 in second gear, then 40, 60 and
    // 80 in third; only the 60 is heard 2000 lower, and the 80 gives the full 8000.
    Tick(5000, 2, 100);
    Tick(5000, 3, 100);
    EXPECT_EQ(Volume(FRONT_TOP), 4000);
    Tick(5000, 3, 100);
    EXPECT_EQ(Volume(FRONT_TOP), 6000 - 2000) << "a change of gear dips the top loops for two ticks";
    Tick(5000, 3, 100);
    EXPECT_EQ(Volume(FRONT_TOP), 8000);
}

TEST_F(CarSound, TheWhineRisesWithTheHeldPedalAndIsSilentInNeutralAndAtSpeed)
{
    Load(0);
    Settle(5000, 3);
    for (int ramp = 10; ramp <= 100; ramp += 10) {
        Tick(5000, 3, 100, 100);
        // Integer arithmetic from left to right, so the order matters: a ramp of 10 gives 520 /
        // 100 = 5, then 550, and a full ramp gives 52 * 110 = 5720.
        EXPECT_EQ(Volume(WHINE), 52 * ramp / 100 * 110) << ramp;
    }
    EXPECT_EQ(Frequency(WHINE), 22611);
    Tick(5000, 3, 0, 100);
    EXPECT_EQ(Volume(WHINE), 0) << "the ramp drops the tick the pedal is released";
    // Unlike the top loops, the whine has no fade-out: one tick without the pedal and the ramp
    // begins again at 10.
    Tick(5000, 3, 100, 100);
    EXPECT_EQ(Volume(WHINE), 52 * 10 / 100 * 110);
    Tick(5000, 3, 100, 193);
    EXPECT_EQ(Volume(WHINE), 0);
    EXPECT_EQ(Frequency(WHINE), 11025);
    Settle(5000, 0);
    Tick(5000, 0, 100, 100);
    EXPECT_EQ(Volume(WHINE), 0) << "neutral";
    EXPECT_EQ(Sample(WHINE), ENGINE_WHINE) << "the loop runs on, silent";
}

TEST_F(CarSound, FirstAndReverseGearClunkOnceOnTheEffectsChannel)
{
    Load(0);
    struct Step {
        int gear;
        bool clunk;
    };
    // The clunk comes on entering gear 1 or 7, from above or below. Staying in first is silent,
    // and so is going to neutral or second.
    const Step kSteps[] = {{0, false}, {1, true}, {1, false}, {2, false}, {1, true}, {0, false}, {7, true}};
    for (const Step& s : kSteps) {
        // Emptied before every step, so that whatever Sample finds was started by this tick and
        // not left from the last clunk.
        QvStopQChannel(Channel(EFFECTS));
        Tick(3000, s.gear, 0);
        EXPECT_EQ(Sample(EFFECTS), s.clunk ? ENGINE_GEAR : -1) << s.gear;
        if (s.clunk) {
            EXPECT_EQ(Volume(EFFECTS), 10000);
        }
    }
}

TEST_F(CarSound, LiftingOffAtHighRevsChattersAndPopsAndAPopFamilyPopsEachTimeThePedalEases)
{
    Load(0);
    Settle(6000, 3);
    EXPECT_EQ(Sample(FRONT_TOP), ENGINE_CHATTER) << "after a gear above first and revs above 5000";
    EXPECT_EQ(Volume(FRONT_TOP), 10000);
    Tick(6000, 3, 100);
    Tick(6000, 3, 0);
    const int pop = Sample(EFFECTS);
    // Which of the four pop loops plays is not fixed, so the whole range is accepted.
    EXPECT_GE(pop, ENGINE_FIRST_POP_LOOP);
    EXPECT_LE(pop, ENGINE_FIRST_POP_LOOP + 3);
    EXPECT_EQ(Volume(EFFECTS), 32767 * 80 / 100) << "steady above 5500 revs";

    QvQSoundDestructor();
    QvInitQSound();
    CarSound_Destroy();
    Load(1);
    // This family goes by the pedal in gaCarMechanics, not by the throttle given to Tick, which
    // stays at 100 below. Only a fall in nAccelIn pops: from full to a half, then from a half to a
    // quarter.
    gaCarMechanics[0].nAccelIn = kOne;
    Settle(6000, 3);
    Tick(6000, 3, 100);
    gaCarMechanics[0].nAccelIn = kOne / 2;
    Tick(6000, 3, 100);
    const int first = Sample(EFFECTS);
    // The chatter's place holds POP1.WAV in this family, so the pops are counted from
    // ENGINE_CHATTER, five of them.
    EXPECT_GE(first, ENGINE_CHATTER);
    EXPECT_LE(first, ENGINE_CHATTER + 4);
    EXPECT_EQ(Volume(EFFECTS), 10000);
    EXPECT_EQ(Frequency(EFFECTS), 25440) << "at the top loops' pitch";
    Tick(6000, 3, 100);
    EXPECT_EQ(Sample(EFFECTS), -1) << "a steady pedal cuts the pop";
    gaCarMechanics[0].nAccelIn = kOne / 4;
    Tick(6000, 3, 100);
    EXPECT_GE(Sample(EFFECTS), ENGINE_CHATTER) << "another easing, another pop";
}

// A stage's engine sound starts from nothing armed: revs above 5000 on the last stage do not make
// this stage's first lift-off in second gear chatter.
TEST_F(CarSound, ANewStageForgetsWhatTheLastStageArmed)
{
    Load(0);
    // High revs in neutral arm the chatter without playing it, the state that must not outlive
    // CarSound_Destroy.
    Tick(8500, 0, 0);
    QvQSoundDestructor();
    QvInitQSound();
    CarSound_Destroy();
    Load(0);
    Settle(5000, 2);
    EXPECT_EQ(Sample(FRONT_TOP), -1);
    // One rev above the limit is enough: 5000 leaves the chatter unarmed and 5001 arms it.
    Settle(5001, 2);
    EXPECT_EQ(Sample(FRONT_TOP), ENGINE_CHATTER) << "once this stage has seen the revs";
}

TEST_F(CarSound, TheStarterTurnsWhileTheCarCranksAndThroughTheNightEvent)
{
    Load(0);
    // Load has already started the idle loop on this channel; it is stopped so that the check sees
    // the starter begin.
    QvStopQChannel(Channel(FRONT_IDLE));
    CAR_DYNAMICS& car = gaCarDynamics[0];
    car.boEngineStartPending = 1;
    car.nEngineStartCounter = 23;
    CarSound_Update(0);
    EXPECT_EQ(Sample(FRONT_IDLE), ENGINE_STARTER);
    EXPECT_EQ(Volume(FRONT_IDLE), 32767);
    car.nEngineStartCounter = 13;
    CarSound_Update(0);
    EXPECT_EQ(Sample(FRONT_IDLE), ENGINE_STARTER) << "the starter playing is left alone";
    // The pending flag is still set here, so it is the counter reaching zero that ends the starter
    // and brings the loops back.
    car.nEngineStartCounter = 0;
    CarSound_Update(0);
    EXPECT_EQ(Sample(FRONT_IDLE), ENGINE_FRONT_IDLE) << "the engine catches";
    EXPECT_EQ(Sample(REAR_MID), ENGINE_REAR_MID);

    // In the night event the starter moves to the effects channel, and the update itself sets the
    // counter to 13. Thirteen more updates run it out, and it is set again only while
    // boNightAccelerate holds.
    car.nNightEvent = 100;
    car.boNightAccelerate = 1;
    CarSound_Update(0);
    EXPECT_EQ(Sample(EFFECTS), ENGINE_STARTER);
    EXPECT_EQ(car.nEngineStartCounter, 13);
    EXPECT_EQ(Volume(FRONT_IDLE), 0) << "the engine is silent in the night event";
    for (int t = 0; t < 13; ++t)
        CarSound_Update(0);
    EXPECT_EQ(car.nEngineStartCounter, 13) << "turning again while the throttle is held";
    car.boNightAccelerate = 0;
    for (int t = 0; t < 13; ++t)
        CarSound_Update(0);
    EXPECT_EQ(Sample(EFFECTS), -1);
}

TEST_F(CarSound, LevelZeroSilencesEveryPlayingChannelWhileTheLoopsRunOn)
{
    Load(0);
    Tick(2600, 0, 0);
    ASSERT_GT(Volume(FRONT_MID), 0);
    CarSound_SetLevel(0, 0);
    // The top loops and the effects channel are left out because nothing plays on them with the
    // pedal up.
    for (const int role : {FRONT_IDLE, REAR_IDLE, FRONT_MID, REAR_MID, WHINE}) {
        EXPECT_EQ(Volume(role), 0) << role;
        EXPECT_NE(Sample(role), -1) << role;
    }
    // The level is written to the channels once and not remembered: the next engine tick sets its
    // own volumes again, so lasting silence needs the call after each tick.
    Tick(2600, 0, 0);
    EXPECT_EQ(Volume(FRONT_MID), 8300) << "the next tick brings it back";
}

}  // namespace
