#include "frontend/menusound.h"

#include "engine/sys/qsnd.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using frontend_fixture::FrontendTest;

// The music starts silent and fades in one level a drawn frame up to the options' level; a
// damaged level byte counts as the highest level.
TEST_F(FrontendTest, TheMusicFadesInOneLevelAFrameUpToTheOptionsLevel)
{
    const struct {
        BYTE level;
        int target;
    } kCases[] = {{3, 60}, {0, 0}, {0x7F, 100}};
    for (const auto& c : kCases) {
        StartOnMainMenu();
        pGameInfo->Options.uMusicLevel = c.level;
        Draw();
        EXPECT_EQ(GetMusicLevel(), 0);
        for (int frame = 1; frame <= 5; ++frame) {
            Tick();
            Draw();
            EXPECT_EQ(GetMusicLevel(), std::min(frame, c.target)) << static_cast<int>(c.level);
        }
        for (int frame = 0; frame < 120; ++frame) {
            Tick();
            Draw();
        }
        EXPECT_EQ(GetMusicLevel(), c.target) << static_cast<int>(c.level);
        QvResetAll();
        gboFrontendReinit = 1;
    }
}

// A music file that cannot be streamed takes one sample and one channel, once: later frames do
// not set it up again.
TEST_F(FrontendTest, AMissingMusicFileIsSetUpOnce)
{
    const std::filesystem::path music = std::filesystem::path(Home()) / "d/new_fe/sounds/music/frontend.wav";
    std::filesystem::rename(music, music.string() + ".aside");
    StartOnMainMenu();
    for (int frame = 0; frame < 50; ++frame) {
        Tick();
        Draw();
    }
    std::filesystem::rename(music.string() + ".aside", music);
    EXPECT_EQ(QvGetNumQSamples(), MENU_SAMPLES + 1);
    EXPECT_EQ(QvGetNumQChannels(), MENU_CHANNELS + 1);
}

// A competition code stops every channel, the music's too: the main menu starts it again from
// silence on the channel and the stream it had, without taking new ones.
TEST_F(FrontendTest, TheMusicComesBackAfterACompetitionCodeStoppedIt)
{
    pGameInfo->Options.uMusicLevel = 5;
    StartOnMainMenu();
    const int music = MenuChannel(MENU_CHANNELS);
    for (int frame = 0; frame < 10; ++frame) {
        Tick();
        Draw();
    }
    ASSERT_TRUE(QvIsQChannelPlaying(music));
    PlayCompoSound();
    ASSERT_FALSE(QvIsQChannelPlaying(music));
    Tick();
    Draw();
    EXPECT_TRUE(QvIsQChannelPlaying(music));
    EXPECT_EQ(GetMusicLevel(), 0);
    for (int frame = 0; frame < 10; ++frame) {
        Tick();
        Draw();
    }
    EXPECT_EQ(GetMusicLevel(), 10);
    EXPECT_EQ(QvGetNumQSamples(), MENU_SAMPLES + 1);
    EXPECT_EQ(QvGetNumQChannels(), MENU_CHANNELS + 1);
}

// A move that failed plays nothing; one that happened plays its sample on the menu channel at
// the effects level.
TEST_F(FrontendTest, TheMenuSoundsPlayOnlyWhenSomethingMoved)
{
    pGameInfo->Options.uEffectsLevel = 2;
    StartOnMainMenu();
    pGameInfo->Options.uEffectsLevel = 2;
    LoadMenuSounds();
    const struct {
        void (*play)(QV_MENU*, QV_MENU_ITEM*, BYTE);
        int sample;
    } kCases[] = {{PlayMenuUpDownSound, SAMPLE_UPDOWN},   {PlayMenuLeftRightSound, SAMPLE_LEFTRIGHT},
                  {PlayMenuForwardSound, SAMPLE_FORWARD}, {PlayMenuBackwardSound, SAMPLE_BACKWARD},
                  {PlayMenuWheelSound, SAMPLE_WHEEL}};
    for (const auto& c : kCases) {
        QvStopQChannel(MenuChannel(0));
        c.play(&MainMenu, nullptr, 0);
        EXPECT_FALSE(QvIsQChannelPlaying(MenuChannel(0))) << c.sample;
        c.play(&MainMenu, nullptr, 1);
        EXPECT_TRUE(QvIsQChannelPlaying(MenuChannel(0))) << c.sample;
        EXPECT_EQ(QvGetQChannelSample(MenuChannel(0)), MenuSample(c.sample));
        EXPECT_EQ(QvGetQChannelVolume(MenuChannel(0)), MENU_FULL_VOLUME * 40 / 100);
    }
    EXPECT_EQ(MainSoundSet.pValueStepped, nullptr);
    EXPECT_EQ(NameEntrySoundSet.pSubmenuEntered, PlayMenuLeftRightSound);
}

}  // namespace
