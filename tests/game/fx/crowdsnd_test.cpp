// The crowd: spectators within 25 units cheer, louder the more of them and the farther they
// stand; the night event's sound takes the channel until it has played.
#include "game/fx/crowdsnd.h"

#include "game/flow/trackobjects.h"
#include "soundfixture.h"

#include <vector>

namespace {

using namespace sound_fixture;

class CrowdSound : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(mkdata::WriteWeatherSounds(DataFolder()));
        gnNumSpectatorPoints = 0;
        mChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        CrowdNoise_Load();
    }

    void TearDown() override
    {
        gnNumSpectatorPoints = 0;
        SoundTest::TearDown();
    }

    // Spectators at these distances straight ahead of the car.
    static void Spectators(const std::vector<int>& units)
    {
        gnNumSpectatorPoints = static_cast<int>(units.size());
        for (std::size_t i = 0; i < units.size(); ++i)
            gaSpectatorPoints[i] = {0, 0, units[i] * kOne};
    }

    int Sample() const
    {
        const int sample = PlayingSample(mChannel);
        return sample < 0 ? -1 : sample - mFirstSample;
    }

    int mChannel = 0;
    int mFirstSample = 0;
};

TEST_F(CrowdSound, SpectatorsWithin25UnitsCheerByTheSumOfTheirSquaredDistances)
{
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 2) << "the crowd and the night event, no thunder";
    struct Case {
        std::vector<int> units;
        int volume;  // -1: silent
    };
    const Case kCases[] = {
        {{20}, 2560}, {{20, 20, 20, 20}, 10240}, {{10}, 640}, {{25}, -1}, {{24, 30, 40}, 576 * 32000 / 5000},
        {std::vector<int>(20, 20), 32000}, {{}, -1},
    };
    for (const Case& c : kCases) {
        Spectators(c.units);
        CrowdNoise_Update();
        EXPECT_EQ(Sample(), c.volume < 0 ? -1 : 0) << c.units.size();
        if (c.volume >= 0) {
            EXPECT_EQ(QvGetQChannelVolume(mChannel), c.volume) << c.units.size();
        }
    }
}

TEST_F(CrowdSound, TheNightEventsSoundHoldsTheChannelUntilItHasPlayed)
{
    Spectators({20});
    CrowdNoise_Update();
    CrowdNoise_PlayOnce();
    EXPECT_EQ(Sample(), 1);
    EXPECT_EQ(QvGetQChannelVolume(mChannel), 32767);
    EXPECT_TRUE(gboCrowdNightSound);
    CrowdNoise_Update();
    EXPECT_EQ(Sample(), 1) << "the crowd waits";
    CrowdNoise_PlayOnce();
    EXPECT_TRUE(gboCrowdNightSound) << "still playing";
    HostAdvanceVirtualClock(3000);
    CrowdNoise_PlayOnce();
    EXPECT_FALSE(gboCrowdNightSound);
    EXPECT_EQ(Sample(), -1) << "the call that ends the wait plays nothing";
    CrowdNoise_Update();
    EXPECT_EQ(Sample(), 0) << "the crowd again";

    CrowdNoise_PlayOnce();
    CrowdNoise_Destroy();
    CrowdNoise_Load();
    EXPECT_FALSE(gboCrowdNightSound) << "a new stage's crowd is not kept quiet by the last one's";
}

}  // namespace
