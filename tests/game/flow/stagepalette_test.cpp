/*
 * Builds stage palettes from files written into the temporary home and checks which file each
 * range of colours came from. Every file is filled with a single red value of its own, so the red
 * of an entry in gaStagePalette identifies its source. The tests set the cars, mode and country in
 * the game data, call BuildStagePalette and look at both sides of the border between entries 63
 * and 64.
 */
#include "game/flow/stagestart.h"

#include "game/flow/carload.h"
#include "game/flow/gameservices.h"
#include "mkdata/pal.h"

#include "flow_fixture.h"

#include <array>
#include <string>

using namespace flow_fixture;

namespace {

std::string PaletteOf(BYTE red)
{
    std::array<PALETTEENTRY, 256> entries{};
    for (PALETTEENTRY& entry : entries)
        entry.peRed = red;
    const std::vector<std::uint8_t> bytes = mkdata::MakePal(entries);
    return {bytes.begin(), bytes.end()};
}

class StagePalette : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        mHome.Write("d/game/palettes/cars/tri64.pal", PaletteOf(30));
        mHome.Write("d/game/palettes/cars/cars64.pal", PaletteOf(40));
        mHome.Write("d/game/palettes/countries/nz.pal", PaletteOf(10));
        mHome.Write("d/game/palettes/countries/aus.pal", PaletteOf(20));
        SetGameCDPath();
    }
};

struct PALETTE_CASE {
    const char* name;
    BYTE carType;
    BYTE mode;
    BYTE country;
    BYTE carRed;
    BYTE countryRed;
};

class StagePaletteChoice : public StagePalette, public testing::WithParamInterface<PALETTE_CASE> {};

TEST_P(StagePaletteChoice, TakesTheCarsFirstSixtyFourColoursOverTheCountrys)
{
    const PALETTE_CASE& c = GetParam();
    gpGame_Data->aPlayers[0].uCarType = c.carType;
    gpGame_Data->uMode = c.mode;
    gpGame_Data->uRallyStage = c.country;
    BuildStagePalette();
    EXPECT_EQ(gaStagePalette[0].peRed, c.carRed);
    EXPECT_EQ(gaStagePalette[63].peRed, c.carRed);
    EXPECT_EQ(gaStagePalette[64].peRed, c.countryRed);
    EXPECT_EQ(gaStagePalette[255].peRed, c.countryRed);
    // The end entries 0 and 255 lack the 0x04 bit that their neighbours 1 and 254 carry.
    EXPECT_EQ(gaStagePalette[0].peFlags, 0x40);
    EXPECT_EQ(gaStagePalette[1].peFlags, 0x44);
    EXPECT_EQ(gaStagePalette[254].peFlags, 0x44);
    EXPECT_EQ(gaStagePalette[255].peFlags, 0x40);
}

// Red 30 is the car's own file, 40 the shared car file, 20 and 10 the two countries. Car 13 falls
// back to 40 and country 9 to the first country's 10.
INSTANTIATE_TEST_SUITE_P(
    Choices, StagePaletteChoice,
    testing::Values(PALETTE_CASE{"OwnCar", 3, 0, 3, 30, 20},
                    PALETTE_CASE{"SplitScreenSharesTheCarPalette", 3, 1 << MODE_ARRANGEMENT_SHIFT, 0, 40, 10},
                    PALETTE_CASE{"CarWithoutAPalette", 13, 0, 0, 40, 10},
                    PALETTE_CASE{"CountryBeyondTheTableTakesTheFirst", 3, 0, 9, 30, 10}),
    [](const testing::TestParamInfo<PALETTE_CASE>& info) { return info.param.name; });

// Players taking turns drive one car on the road: each turn's stage shows the car of the player
// whose turn it is, in that car's colours.
TEST_F(StagePalette, PlayersTakingTurnsEachDriveInTheirOwnCarsColours)
{
    mHome.Write("d/game/palettes/cars/kes64.pal", PaletteOf(50));
    gpGame_Data->aPlayers[0].uCarType = 3;
    gpGame_Data->aPlayers[1].uCarType = 0;
    // Arrangement 2 keeps each car's own palette, unlike arrangement 1 in the split-screen case
    // above.
    gpGame_Data->uMode = 2 << MODE_ARRANGEMENT_SHIFT;
    for (const int turn : {0, 1}) {
        gnCarLoadPlayer = turn;
        BuildStagePalette();
        EXPECT_EQ(gaStagePalette[1].peRed, turn == 0 ? 30 : 50) << "player " << turn + 1 << "'s turn";
        EXPECT_EQ(gaStagePalette[64].peRed, 10);
    }
    // The turn is a global, so later tests must find it at the first player again.
    gnCarLoadPlayer = 0;
}

}  // namespace
