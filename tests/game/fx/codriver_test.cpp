// The co-driver: calls spoken word by word as the channel falls silent, joined by "into", the
// arrows of the direction words, the full queue, mirror mode, words no table entry stands for,
// split screen, the rally school's silence and the speech volume.
#include "game/fx/codriver.h"

#include "game/fx/presnd.h"
#include "game/hud/osd.h"
#include "soundfixture.h"

#include <vector>

namespace {

using namespace sound_fixture;

// Packs a call as the queue takes it: warning in bits 0 to 2, corner in 3 to 6, direction in 7 and
// 8, feature in 9 to 14, hazard from 15 up. Zero in a field means no word. Call(1, 3, kLeft, 1) is
// 1 + 24 + 256 + 512 = 793. Nothing is masked, so too large a value spills into the next field.
constexpr std::int32_t Call(int warning, int corner, int direction, int feature = 0, int hazard = 0)
{
    return warning | corner << 3 | direction << 7 | feature << 9 | hazard << 15;
}

// Directions as a call holds them, not to be mixed up with the sample numbers of the spoken words
// below.
constexpr int kRight = 1;
constexpr int kLeft = 2;
// Samples: the word for corner n is n + 2, right 11, left 12, over crest 13, hazard n is n + 21.
constexpr int kCaution = 0;
constexpr int kRightWord = 11;
constexpr int kLeftWord = 12;
constexpr int kOverCrest = 13;
// The last of the forty samples, numbered from 0.
constexpr int kInto = 39;

// Tests queue packed calls, let Speak run the updates against the virtual clock, and compare the
// sample numbers heard and the arrows left in gaCallSlots.
class CoDriver : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(mkdata::WriteSpeechSounds(DataFolder()));
        // The slots are global and would carry arrows over from an earlier test; a count of 0
        // makes them empty.
        for (CALL_SLOTS& slots : gaCallSlots)
            slots = CALL_SLOTS{{255, 255}, 0};
    }

    void Load()
    {
        // Taken before loading: the co-driver's channel is the next one created, and its words
        // start at the next sample.
        mChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        CoDriver_LoadSamples();
    }

    // The words said, one per silence of the channel, tick by tick until the queue is empty.
    std::vector<int> Speak()
    {
        std::vector<int> words;
        // An empty queue is not the end while the last word still sounds. The limit of 2000 ticks,
        // 80 seconds of virtual time, ends the loop if the queue never empties.
        for (int tick = 0; tick < 2000 && (gnCallRead != gnCallWrite || QvIsQChannelPlaying(mChannel)); ++tick) {
            // Read before the update, so a word counts once, on the tick that turns silence into
            // sound, however many ticks it lasts. Words passed over in silence are not recorded.
            const bool silent = !QvIsQChannelPlaying(mChannel);
            CoDriver_Update();
            if (silent && QvIsQChannelPlaying(mChannel))
                words.push_back(QvGetQChannelSample(mChannel) - mFirstSample);
            // Without this the playing word would never end and the next could not start.
            HostAdvanceVirtualClock(40);
        }
        return words;
    }

    static std::vector<int> Icons(int player)
    {
        const CALL_SLOTS& slots = gaCallSlots[player];
        return std::vector<int>(slots.anIcon, slots.anIcon + slots.nCount);
    }

    int mChannel = 0;
    int mFirstSample = 0;
};

TEST_F(CoDriver, ACallIsSpokenWordByWordAndItsDirectionPutsUpAnArrow)
{
    Load();
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 40);
    CoDriver_QueueCall(Call(1, 3, kLeft, 1), 0);
    EXPECT_EQ(Speak(), (std::vector<int>{kCaution, 3 + 2, kLeftWord, kOverCrest}));
    // A right-hand arrow is the corner's number and a left-hand one is that plus 9, so left three
    // is 12.
    EXPECT_EQ(Icons(0), (std::vector<int>{3 + 9})) << "left-hand three";
}

TEST_F(CoDriver, AQueuedCallWithACornerIsIntroducedByIntoAndItsArrowJoinsThePrevious)
{
    struct Case {
        std::int32_t second;
        std::vector<int> words;
        std::vector<int> icons;
    };
    // Only a second call with a corner gets "into" and a second arrow. The crest alone follows
    // directly and leaves the first arrow by itself.
    const Case kCases[] = {
        {Call(0, 4, kLeft), {2 + 2, kRightWord, kInto, 4 + 2, kLeftWord}, {2, 4 + 9}},
        {Call(0, 0, 0, 1), {2 + 2, kRightWord, kOverCrest}, {2}},
    };
    Load();
    for (const Case& c : kCases) {
        CoDriver_Destroy();
        CoDriver_Init();
        CoDriver_QueueCall(Call(0, 2, kRight), 0);
        CoDriver_QueueCall(c.second, 0);
        EXPECT_EQ(Speak(), c.words);
        EXPECT_EQ(Icons(0), c.icons);
    }
}

// A call's arrow carries its own corner: one without a corner shows the plain arrow, as in split
// screen, not the number of the corner called before it.
TEST_F(CoDriver, AnArrowShowsTheCornerOfItsOwnCall)
{
    struct Case {
        const char* name;
        std::int32_t call;
        std::vector<int> icons;
    };
    const Case kCases[] = {
        {"caution left", Call(1, 0, kLeft), {0 + 9}},
        {"left, a corner no word stands for", Call(0, 12, kLeft), {0 + 9}},
        {"four left", Call(0, 4, kLeft), {4 + 9}},
    };
    Load();
    for (const Case& c : kCases) {
        CoDriver_Destroy();
        CoDriver_Init();
        // Seven is said to the end first: a corner left over from it would show as 7 + 9 = 16 in
        // place of the plain 9.
        CoDriver_QueueCall(Call(0, 7, kRight), 0);
        Speak();
        CoDriver_QueueCall(c.call, 0);
        Speak();
        EXPECT_EQ(Icons(0), c.icons) << c.name;
    }
}

// A stage left while a call is half said (a restart from the pause after the word "seven"): the
// next stage's first arrow is of its own call.
TEST_F(CoDriver, ACallHalfSaidWhenTheStageEndsLeavesNoCornerForTheNextStagesArrow)
{
    Load();
    CoDriver_QueueCall(Call(0, 7, kRight), 0);
    // A single update says a single word, so the direction is still waiting when the stage is torn
    // down.
    CoDriver_Update();
    ASSERT_EQ(QvGetQChannelSample(mChannel) - mFirstSample, 7 + 2) << "the corner is said";
    CoDriver_Destroy();
    Load();
    CoDriver_QueueCall(Call(1, 0, kLeft), 0);
    Speak();
    EXPECT_EQ(Icons(0), (std::vector<int>{0 + 9})) << "caution left, not seven left";
}

TEST_F(CoDriver, AFullQueueDropsItsOldestCallsAndWordsNoTableStandsForAreSilent)
{
    Load();
    for (int hazard = 1; hazard <= 9; ++hazard)
        CoDriver_QueueCall(Call(0, 0, 0, 0, hazard), 0);
    // Hazards 1 to 9 are samples 22 to 30; the first two calls have been pushed out, which leaves
    // 24 to 30.
    EXPECT_EQ(Speak(), (std::vector<int>{24, 25, 26, 27, 28, 29, 30})) << "the seven newest";

    // By the plain offsets, corner 12 would be sample 14, another word, and hazard 20 would be
    // sample 41, past the last one.
    CoDriver_QueueCall(Call(0, 12, kRight, 7, 20), 0);
    EXPECT_EQ(Speak(), (std::vector<int>{kRightWord})) << "corner 12, feature 7 and hazard 20 say nothing";
}

TEST_F(CoDriver, MirrorModeSwapsLeftAndRight)
{
    Load();
    gpGame_Data->auBonus[37 - 35] |= 1 << 5;
    CoDriver_QueueCall(Call(0, 5, kLeft), 0);
    EXPECT_EQ(Speak(), (std::vector<int>{5 + 2, kRightWord}));
    // The arrow is mirrored with the word: a plain 5, without the 9 of a left-hand corner.
    EXPECT_EQ(Icons(0), (std::vector<int>{5}));
}

TEST_F(CoDriver, SplitScreenShowsEachPlayersArrowsAndSpeaksNothing)
{
    gnNumViewports = 2;
    gnNumMechCars = 2;
    gpGame_Data->uMode = 1 << MODE_ARRANGEMENT_SHIFT;
    Load();
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample) << "no words loaded";
    EXPECT_EQ(QvGetNumQChannels(), mChannel + 1) << "the channel is still there for the count-down";
    // In split screen the arrow goes up as the call is queued. No update runs before the checks,
    // and the read and write positions stay equal.
    CoDriver_QueueCall(Call(1, 5, kLeft), 1);
    CoDriver_QueueCall(Call(1, 5, 0), 0);
    EXPECT_EQ(gnCallWrite, gnCallRead);
    EXPECT_EQ(Icons(1), (std::vector<int>{5 + 9}));
    EXPECT_TRUE(Icons(0).empty()) << "a call without a direction shows nothing";
}

TEST_F(CoDriver, ACallLeftQueuedWhenAStageEndsIsNotSpokenInTheSplitScreenStageAfterIt)
{
    Load();
    CoDriver_QueueCall(Call(1, 3, kLeft), 0);
    CoDriver_Destroy();
    gnNumViewports = 2;
    gnNumMechCars = 2;
    gpGame_Data->uMode = 1 << MODE_ARRANGEMENT_SHIFT;
    Load();
    // With no co-driver words loaded, the count-down's samples begin at mFirstSample, so a call
    // left in the queue would play one of them.
    PreSnd_Load();
    ASSERT_GT(QvGetNumQSamples(), mFirstSample) << "the count-down's words follow the co-driver's channel";
    EXPECT_EQ(Speak(), std::vector<int>{}) << "the count-down's words, said for the old call";
}

TEST_F(CoDriver, TheRallySchoolBelowTheHardLevelStepsThroughTheWordsInSilence)
{
    Load();
    gboInRallySchool = TRUE;
    // The school's level sits from bit 3 up: 1 is below hard and silent, 2 speaks.
    gpGame_Data->uSchoolState = 1 << 3;
    CoDriver_QueueCall(Call(1, 3, kLeft), 0);
    EXPECT_TRUE(Speak().empty());
    EXPECT_EQ(gnCallRead, gnCallWrite) << "every word consumed";
    gpGame_Data->uSchoolState = 2 << 3;
    CoDriver_QueueCall(Call(1, 0, 0), 0);
    EXPECT_EQ(Speak(), (std::vector<int>{kCaution}));
}

TEST_F(CoDriver, TheWordsComeAtTheSpeechVolumeMutedAndRestoredAndFastUnderItsBonus)
{
    SetSpeechVolume(50);
    Load();
    EXPECT_EQ(QvGetQChannelVolume(mChannel), 16000);
    CoDriver_Mute();
    EXPECT_EQ(QvGetQChannelVolume(mChannel), 0);
    CoDriver_RestoreVolume();
    EXPECT_EQ(QvGetQChannelVolume(mChannel), 16000);
    // The volume is zero but the channel still plays, so Speak hears the word and the queue moves
    // on as usual.
    SetSpeechVolume(0);
    CoDriver_QueueCall(Call(1, 0, 0), 0);
    EXPECT_EQ(Speak(), (std::vector<int>{kCaution})) << "said, silently";
    EXPECT_EQ(QvGetQChannelVolume(mChannel), 0);
    gpGame_Data->auBonus[38 - 35] |= 1 << 6;
    // The update sets the faster rate even with nothing left to say.
    CoDriver_Update();
    EXPECT_EQ(QvGetQChannelFrequency(mChannel), 16640);
}

}  // namespace
