// The collision bank: impacts by strength with their volumes, a second impact while the first
// plays, object impacts, breakage, and the thuds of landings and roll-overs.
#include "game/fx/prangsnd.h"

#include "soundfixture.h"

namespace {

using namespace sound_fixture;

// Loads the collision bank behind the sounds already present, then feeds it impacts, breakage and
// corner contacts and reads back the sample and volume of each channel. The names here count
// channels from the bank's first one, and the fixture's helpers add or subtract the counts taken
// before the load. Impacts and breakage come from direct calls, whereas thuds come from the tick
// update, which depends on how the corners stood in earlier ticks.
enum { IMPACT, OBJECT, THUD, SECOND_THUD, BREAKAGE };

class PrangSound : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(mkdata::WriteCollisionSounds(DataFolder()));
        // Both counts must be read before the load; afterwards they would point past the bank.
        mFirstChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        PrangSnd_Load();
    }

    int Sample(int channel) const
    {
        const int sample = PlayingSample(mFirstChannel + channel);
        // A silent channel gives -1 whatever the bank's offset, so two silent ones add up to -2.
        return sample < 0 ? -1 : sample - mFirstSample;
    }
    int Volume(int channel) const { return QvGetQChannelVolume(mFirstChannel + channel); }

    // Ticks of the collision update with these corners off the ground (bit n: corner n).
    static void Ticks(int count, int clear)
    {
        // With 0xFF all eight corners are in the air; with 0xF0 the lower four touch and the upper
        // four stay clear.
        for (int t = 0; t < count; ++t) {
            for (int c = 0; c < kCarCorners; ++c)
                gaCarDynamics[0].auCornerClear[c] = static_cast<std::uint8_t>((clear >> c) & 1);
            PrangSnd_Update();
        }
    }

    int mFirstChannel = 0;
    int mFirstSample = 0;
};

TEST_F(PrangSound, AnImpactPlaysTheSampleOfItsTenthAndGrowsLouderWithinIt)
{
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 48);
    EXPECT_EQ(QvGetNumQChannels(), mFirstChannel + 5);
    EXPECT_EQ(Volume(THUD), 32000);
    struct Case {
        std::int32_t strength;
        int sample;
        int volume;
    };
    // Volume climbs from 16000 within each tenth: a quarter is 2.5 tenths, so sample 2 at 16000 +
    // 8000 = 24000, while a half starts tenth 5 at 16000. Strengths above one end like one itself,
    // and negative ones like zero.
    const Case kCases[] = {
        {kOne, 9, 28800},   {kOne / 2, 5, 16000},      {kOne / 4, 2, 24000},       {13042, 1, 30400},
        {0, 0, 16000},      {3 * kOne / 2, 9, 28800},  {-kOne, 0, 16000},
    };
    const QV_VECTOR ahead = {0, 0, 10 * kOne};
    for (const Case& c : kCases) {
        // A channel still playing would keep the previous case's sample.
        QvStopQChannel(mFirstChannel + IMPACT);
        PrangSnd_Collision(c.strength, &ahead, 0);
        EXPECT_EQ(Sample(IMPACT), c.sample) << c.strength;
        EXPECT_EQ(Volume(IMPACT), c.volume) << c.strength;
    }
    PrangSnd_Collision(kOne / 4, &ahead, 0);
    // Sample 0 is still playing from the last case; a quarter strength would otherwise choose
    // sample 2.
    EXPECT_EQ(Sample(IMPACT), 0) << "a playing impact is not interrupted";
    EXPECT_EQ(Volume(IMPACT), 24000) << "but takes the new volume";

    // Set to 1 first, so the 16000 can only come from the call.
    QvSetQChannelVolume(mFirstChannel + OBJECT, 1);
    PrangSnd_Collision(kOne / 4, &ahead, 3);
    EXPECT_EQ(Volume(OBJECT), 16000) << "an object's channel gets its volume";
    EXPECT_EQ(Sample(OBJECT), -1) << "and plays nothing";
}

TEST_F(PrangSound, ImpactsAndBreakageAreQuieterFarFromTheCamera)
{
    gaCarDynamics[0].vPosition = {0, 0, 20 * kOne};
    PlaceCamera(kCameraKindNearChase, {0, 0, 0});
    const QV_VECTOR right = {10 * kOne, 0, 20 * kOne};
    PrangSnd_Collision(kOne / 2, &right, 0);
    EXPECT_EQ(Volume(IMPACT), 16000 / 3) << "a third of the volume far from the camera";
    struct Case {
        int kind;
        int samples[2];
    };
    // Kinds 2 and 3 have one sample each; the other two may give 32 or 33, hence the range.
    for (const Case& c : {Case{2, {34, 34}}, Case{3, {35, 35}}, Case{1, {32, 33}}, Case{7, {32, 33}}}) {
        QvStopQChannel(mFirstChannel + BREAKAGE);
        PrangSnd_Bump(c.kind, &right);
        EXPECT_GE(Sample(BREAKAGE), c.samples[0]) << c.kind;
        EXPECT_LE(Sample(BREAKAGE), c.samples[1]) << c.kind;
        EXPECT_EQ(Volume(BREAKAGE), 32000 / 3);
    }
}

TEST_F(PrangSound, AJumpOfMoreThanFiveTicksThudsOnceOnLandingLouderTheLonger)
{
    struct Case {
        int airTicks;
        int volume;  // 0: no thud
    };
    // Six ticks give 711 + 10666 = 11377 and twenty give 10666 + 10666 = 21332. Thirty-six would
    // give 22044 + 10666 = 32710, which is held at 32000.
    const Case kCases[] = {{3, 0}, {5, 0}, {6, 32000 / 45 + 32000 / 3}, {20, 15 * 32000 / 45 + 32000 / 3}, {36, 32000}};
    // Follows the channel expected next; a jump too short to thud does not move it on.
    int channel = THUD;
    for (const Case& c : kCases) {
        QvStopQChannel(mFirstChannel + THUD);
        QvStopQChannel(mFirstChannel + SECOND_THUD);
        gaCarDynamics[0].boLanded = 0;
        Ticks(c.airTicks, 0xFF);
        // The upper corners stay clear, so no roof thud mixes with the landing, and the extra
        // ticks would show a second thud.
        Ticks(3, 0xF0);
        if (c.volume == 0) {
            EXPECT_EQ(Sample(THUD) + Sample(SECOND_THUD), -2) << c.airTicks;
            EXPECT_EQ(gaCarDynamics[0].boLanded, 0);
            continue;
        }
        EXPECT_GE(Sample(channel), 27) << c.airTicks;
        EXPECT_LE(Sample(channel), 31);
        EXPECT_EQ(Volume(channel), c.volume) << c.airTicks;
        EXPECT_EQ(Sample(channel == THUD ? SECOND_THUD : THUD), -1) << "one thud a landing";
        EXPECT_EQ(gaCarDynamics[0].boLanded, 1);
        channel = channel == THUD ? SECOND_THUD : THUD;
    }
    gaCarMechanics[0].boUpright = 0;
    QvStopQChannel(mFirstChannel + THUD);
    QvStopQChannel(mFirstChannel + SECOND_THUD);
    // Ten ticks in the air would be enough for a thud if the car were upright.
    Ticks(10, 0xFF);
    Ticks(1, 0xF0);
    EXPECT_EQ(Sample(THUD) + Sample(SECOND_THUD), -2) << "no landing while the car is not upright";
}

TEST_F(PrangSound, EachUpperCornerTouchingDownThudsOnTheTwoChannelsInTurn)
{
    Ticks(1, 0xF0);
    // Bit 4 goes from clear to touching, and that change sets off the thud; bit 5 follows with
    // 0xC0.
    Ticks(1, 0xE0);
    EXPECT_NE(Sample(THUD), -1) << "the roof's first corner down";
    EXPECT_EQ(Sample(SECOND_THUD), -1);
    Ticks(1, 0xC0);
    EXPECT_NE(Sample(SECOND_THUD), -1);
    Ticks(1, 0xC0);
    EXPECT_EQ(Volume(SECOND_THUD), 32000);
    // Both channels are silenced so that a repeated thud could be noticed.
    QvStopQChannel(mFirstChannel + THUD);
    QvStopQChannel(mFirstChannel + SECOND_THUD);
    Ticks(1, 0xC0);
    EXPECT_EQ(Sample(THUD) + Sample(SECOND_THUD), -2) << "a corner staying down thuds once";
    gpGame_Data->auBonus[38 - 35] |= 1 << 1;
    // Lifts the upper corners again, so that the next tick is a fresh touchdown that would thud
    // without the bonus.
    Ticks(1, 0xF0);
    Ticks(1, 0x00);
    EXPECT_EQ(Sample(THUD) + Sample(SECOND_THUD), -2) << "no thuds under the hover bonus";
}

}  // namespace
