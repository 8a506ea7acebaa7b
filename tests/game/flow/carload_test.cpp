// Car loading decisions: model detail, how many cars are loaded and driven, model file names.
#include "game/flow/carload.h"

#include "game/car/damageparts.h"
#include "stagefixture.h"

#include <gtest/gtest.h>

namespace {

// Each test writes the globals the car loader reads and then asks it for a decision. What the
// tests here change beyond the base fixture's own state has to be put back in TearDown, since
// globals outlive a test.
class CarLoading : public StageFixture {
protected:
    void TearDown() override
    {
        boThisIsPodiumStage = FALSE;
        gboNetworkGame = 0;
        StageFixture::TearDown();
    }

    void Arrange(int game, int arrangement, bool superSpecial)
    {
        // The mode, the arrangement and the super-special flag share one byte, so the arrangement
        // is shifted above the game mode before the parts are joined. The OR yields an int, hence
        // the cast.
        m_gameData.uMode = static_cast<BYTE>(game | (arrangement << MODE_ARRANGEMENT_SHIFT) |
                                             (superSpecial ? MODE_SUPER_SPECIAL_EVENT : 0));
    }
};

TEST_F(CarLoading, MediumDetailByResolutionPodiumAndSplitScreen)
{
    struct Case {
        int resolution;
        bool podium;
        int arrangement;
        bool medium;
    };
    // Resolution 0 gives medium detail and 2 never does. Resolution 1 depends on the scene: the
    // podium and arrangement 1 drop to medium, while arrangement 2 keeps full detail.
    const Case cases[] = {
        {0, false, 0, true}, {1, false, 0, false}, {1, true, 0, true}, {1, false, 1, true},
        {1, false, 2, false}, {2, true, 1, false}, {2, false, 0, false},
    };
    for (const Case& c : cases) {
        m_gameData.Options.Graphics.uCarResolution = static_cast<BYTE>(c.resolution);
        boThisIsPodiumStage = c.podium;
        Arrange(GAME_MODE_SINGLE_RALLY, c.arrangement, false);
        EXPECT_EQ(MediumDetailWanted(), c.medium) << c.resolution << " " << c.podium << " " << c.arrangement;
    }
}

TEST_F(CarLoading, CarsLoadedAndDriven)
{
    struct Case {
        const char* name;
        int game;
        int arrangement;
        bool superSpecial;
        bool podium;
        bool school;
        int viewports;
        CAR_COUNTS counts;
    };
    // The school row also carries arrangement 2, the super-special flag and two viewports, yet
    // expects a single car, so the school has to win over all three.
    const Case cases[] = {
        {"one player", GAME_MODE_SINGLE_RALLY, 0, false, false, false, 1, {1, 1}},
        {"split screen", GAME_MODE_SINGLE_RALLY, 1, false, false, false, 2, {2, 2}},
        {"taking turns", GAME_MODE_SINGLE_RALLY, 2, false, false, false, 1, {2, 1}},
        {"championship super-special", GAME_MODE_CHAMPIONSHIP, 0, true, false, false, 1, {3, 2}},
        {"rally super-special taking turns", GAME_MODE_SINGLE_RALLY, 2, true, false, false, 1, {4, 2}},
        {"time trial super-special", GAME_MODE_TIME_TRIAL, 0, true, false, false, 1, {1, 1}},
        {"podium", GAME_MODE_CHAMPIONSHIP, 0, false, true, false, 1, {3, 1}},
        {"school", GAME_MODE_SINGLE_RALLY, 2, true, false, true, 2, {1, 1}},
    };
    for (const Case& c : cases) {
        Arrange(c.game, c.arrangement, c.superSpecial);
        boThisIsPodiumStage = c.podium;
        gboInRallySchool = c.school;
        gnNumViewports = c.viewports;
        const CAR_COUNTS counts = ChooseCarCounts();
        EXPECT_EQ(counts.load, c.counts.load) << c.name;
        EXPECT_EQ(counts.mechanics, c.counts.mechanics) << c.name;
    }
}

TEST(CarModelName, DetailAndNightVariants)
{
    struct Case {
        const char* prefix;
        bool night;
        bool medium;
        const char* name;
    };
    // With medium detail a night prefix loses its five-letter ending and borrows the day model:
    // KESNIGHT becomes KES, then "day", "med" and ".C3D".
    const Case cases[] = {
        {"KESDAY", false, false, "KESDAY.C3D"},
        {"KESDAY", false, true, "KESDAYmed.C3D"},
        {"KESNIGHT", true, false, "KESNIGHT.C3D"},
        {"KESNIGHT", true, true, "KESdaymed.C3D"},
    };
    for (const Case& c : cases) {
        char name[32];
        ASSERT_TRUE(CarModelName(name, sizeof name, c.prefix, "", c.night, c.medium));
        EXPECT_STREQ(name, c.name);
    }
    // KESDAYmed.C3D is 13 characters and needs 14 bytes with its terminator, so 8 bytes must make
    // the call return false.
    char small[8];
    EXPECT_FALSE(CarModelName(small, sizeof small, "KESDAY", "", false, true));
    EXPECT_FALSE(CarModelName(small, sizeof small, "KES", "", true, true)) << "shorter than the dropped ending";
}

}  // namespace
