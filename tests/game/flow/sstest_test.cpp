/*
 * Checks which rallies have a seventh stage and when the current stage counts as the super
 * special, read from the mode bits and the packed rally and stage in gpGame_Data.
 */
#include "game/flow/sstest.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"

#include <gtest/gtest.h>

TEST(SuperSpecial, RalliesWithASeventhStage)
{
    for (int rally = -1; rally <= 10; ++rally)
        EXPECT_EQ(HasSuperSpecialStage(rally), rally == 1 || rally == 3 || rally == 5 || rally == 7) << rally;
}

TEST(SuperSpecial, CurrentStageByEventAndStageIndex)
{
    struct Case {
        BYTE mode;
        int stage;
        int expected;
    };
    constexpr BYTE kBoth = MODE_SECRET_STAGE_EVENT | MODE_SUPER_SPECIAL_EVENT;
    // Stage 6 counts in every mode listed with it. The super special event alone also takes stages
    // 0 and 2, the secret stage event 0 but not 2, and both together 3 but not 2.
    constexpr Case kCases[] = {
        {0, 0, 0}, {0, 5, 0}, {0, 6, 1}, {MODE_GAME_MASK, 6, 1},
        {MODE_SUPER_SPECIAL_EVENT, 0, 1}, {MODE_SUPER_SPECIAL_EVENT, 2, 1},
        {MODE_SECRET_STAGE_EVENT, 0, 1}, {MODE_SECRET_STAGE_EVENT, 2, 0}, {MODE_SECRET_STAGE_EVENT, 6, 1},
        {kBoth, 2, 0}, {kBoth, 3, 1},
    };
    for (const Case& c : kCases) {
        for (int rally : {0, 3, 8}) {
            gpGame_Data->uMode = c.mode;
            gpGame_Data->uRallyStage = static_cast<BYTE>((c.stage << 4) | rally);
            EXPECT_EQ(IsSuperSpecialStage(), c.expected) << int(c.mode) << " stage " << c.stage << " rally " << rally;
        }
    }
}
