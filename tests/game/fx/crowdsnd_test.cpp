// The crowd: spectators within 25 units cheer, louder the more of them and the farther they
// stand; the night event's sound and a storm's thunder take the channel until they have played.
#include "game/fx/crowdsnd.h"

#include "game/flow/stagecond.h"
#include "game/flow/trackobjects.h"
#include "game/flow/welcome.h"
#include "game/fx/weather.h"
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
        gWeather = WEATHER_STATE{};
        // A storm's conditions go with its test: a later test's crowd would load the thunders.
        if (mStorm)
            SetUpStageWhere([](int severity) { return severity != 3; });
        SoundTest::TearDown();
    }

    // The first stage whose weather's severity passes the test becomes the stage's conditions.
    static void SetUpStageWhere(bool (*wanted)(int severity))
    {
        bool found = false;
        for (int rally = 0; rally < 8 && !found; ++rally) {
            for (int stage = 0; stage < 7 && !found; ++stage) {
                if (wanted(LookUpStageWeatherSeverity(rally, stage))) {
                    gpGame_Data->uRallyStage = static_cast<BYTE>(rally | stage << 4);
                    found = true;
                }
            }
        }
        ASSERT_TRUE(found);
        InitStageConditions();
    }

    // The crowd of a thunderstorm's stage, its lightning running.
    void LoadStorm()
    {
        mStorm = true;
        SetUpStageWhere([](int severity) { return severity == 3; });
        CrowdNoise_Destroy();
        mChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        CrowdNoise_Load();
        ASSERT_EQ(QvGetNumQSamples(), mFirstSample + 6) << "the thunders too";
        gWeather = WEATHER_STATE{};
        gWeather.nKind = WEATHER_RAIN;
        gWeather.nSeverity = 3;
        gWeather.boSetUp = true;
        FadeIn(0);
        // A thunder an earlier test's storm left due is over with the lightning's first tick here.
        UpdateLightning();
    }

    // Lightning until its thunder is due, the crowd's tick on it, and the tick after.
    void Thunder()
    {
        for (int frame = 0; frame < 400 && !GetLightningState(); ++frame)
            UpdateLightning();
        ASSERT_TRUE(GetLightningState());
        CrowdNoise_Update();
        UpdateLightning();
        ASSERT_FALSE(GetLightningState());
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
    bool mStorm = false;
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

// The night event's sound is played once, and a storm's flash claps its thunder on one tick:
// each interrupts the crowd only while it plays, and the crowd cheers again after it.
TEST_F(CrowdSound, TheCrowdCheersAgainOnceTheNightEventOrTheThunderHasPlayed)
{
    struct Case {
        const char* name;
        bool storm;
    };
    const Case kCases[] = {{"the night event", false}, {"the thunder", true}};
    for (const Case& c : kCases) {
        if (c.storm)
            LoadStorm();
        Spectators({20});
        CrowdNoise_Update();
        ASSERT_EQ(Sample(), 0) << c.name;
        if (c.storm)
            Thunder();
        else
            CrowdNoise_PlayOnce();
        EXPECT_GE(Sample(), 1) << c.name << " takes the channel";
        CrowdNoise_Update();
        EXPECT_GE(Sample(), 1) << c.name << ": the crowd waits while it plays";
        HostAdvanceVirtualClock(5000);
        ASSERT_EQ(Sample(), -1) << c.name << " has played";
        CrowdNoise_Update();
        EXPECT_EQ(Sample(), 0) << c.name << ": the crowd again";
    }
}

}  // namespace
