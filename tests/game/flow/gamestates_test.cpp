#include "game/flow/gamestates.h"

#include "game/flow/gamedisp.h"
#include "game/flow/stagefolders.h"
#include "game/hud/endstage.h"
#include "host/win32/keyboard.h"

#include "flow_fixture.h"

using namespace flow_fixture;

namespace {

struct STEP_CASE {
    const char* name;
    int kind;
    int skill;
    BYTE modeBits;
    int country;
    int stage;
    int stageCount;
    int counter;
    int result;
    int nextCountry;
    int nextStage;
};

class StepOntoNext : public FlowTest, public testing::WithParamInterface<STEP_CASE> {};

TEST_P(StepOntoNext, MovesTheProgressOnOrEndsTheGame)
{
    const STEP_CASE& c = GetParam();
    gpGame_Data->uMode = static_cast<BYTE>(c.kind | c.modeBits);
    gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
    gpGame_Data->uRallyStage = static_cast<BYTE>(c.country | c.stage << 4);
    gpGame_Data->StageSet.uStageCount = static_cast<BYTE>(c.stageCount);
    // Stages 1 and 4 chosen for the time trial.
    gpGame_Data->StageSet.uStageMask = 0x12;
    gpGame_Data->uStageCounter = static_cast<BYTE>(c.counter);
    EXPECT_EQ(StepOntoNextStage(), c.result);
    EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, c.counter + 1);
    if (c.result) {
        EXPECT_EQ(RallyOf(gpGame_Data->uRallyStage), c.nextCountry);
        EXPECT_EQ(StageOf(gpGame_Data->uRallyStage), c.nextStage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Games, StepOntoNext,
    testing::Values(
        STEP_CASE{"ChampionshipNextStage", GAME_MODE_CHAMPIONSHIP, 1, 0, 0, 0, 6, 0, 1, 0, 1},
        STEP_CASE{"ChampionshipNextCountry", GAME_MODE_CHAMPIONSHIP, 1, 0, 0, 5, 6, 5, 1, 1, 0},
        STEP_CASE{"ChampionshipWon", GAME_MODE_CHAMPIONSHIP, 2, 0, 7, 6, 7, 40, 0, 0, 0},
        STEP_CASE{"LowestSkillRallyOfThree", GAME_MODE_CHAMPIONSHIP, 0, 0, 0, 2, 6, 2, 1, 1, 0},
        STEP_CASE{"LowestSkillSixCountries", GAME_MODE_CHAMPIONSHIP, 0, 0, 5, 2, 6, 17, 0, 0, 0},
        STEP_CASE{"RallyNextStage", GAME_MODE_SINGLE_RALLY, 1, 0, 3, 4, 6, 4, 1, 3, 5},
        STEP_CASE{"RallyOver", GAME_MODE_SINGLE_RALLY, 1, 0, 3, 5, 6, 5, 0, 0, 0},
        STEP_CASE{"LowestSkillRallyOver", GAME_MODE_SINGLE_RALLY, 0, 0, 3, 2, 6, 2, 0, 0, 0},
        STEP_CASE{"SuperSpecialSeries", GAME_MODE_SINGLE_RALLY, 1, MODE_SUPER_SPECIAL_EVENT, 1, 6, 6, 0, 1, 3, 6},
        STEP_CASE{"SuperSpecialSeriesEnds", GAME_MODE_SINGLE_RALLY, 1, MODE_SUPER_SPECIAL_EVENT, 7, 6, 6, 3, 0, 0, 0},
        STEP_CASE{"TimeTrialSecondChosenStage", GAME_MODE_TIME_TRIAL, 1, 0, 2, 1, 6, 0, 1, 2, 4},
        STEP_CASE{"TimeTrialNoStageLeft", GAME_MODE_TIME_TRIAL, 1, 0, 2, 4, 6, 1, 0, 0, 0}),
    [](const testing::TestParamInfo<STEP_CASE>& info) { return info.param.name; });

using Progress = FlowTest;

TEST_F(Progress, ChampionshipCountryStepsSetTheNewRallysStageCount)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gpGame_Data->Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
    gpGame_Data->uRallyStage = 1 | 6 << 4;
    gpGame_Data->StageSet.uStageCount = 7;
    gpGame_Data->aEntrants[3].uTotal = 1234;
    EXPECT_EQ(StepOntoNextStage(), 1);
    EXPECT_EQ(RallyOf(gpGame_Data->uRallyStage), 2);
    EXPECT_EQ(gpGame_Data->StageSet.uStageCount & 0x0F, 6) << "country 2 has no super-special stage";
    EXPECT_EQ(gpGame_Data->aEntrants[3].uTotal, 0u);
}

TEST_F(Progress, ARestartRewindsTheChampionshipToTheRallysFirstStage)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gpGame_Data->uRallyStage = 2 | 3 << 4;
    gpGame_Data->uStageCounter = 0xC0 | 9;
    gpGame_Data->aEntrants[5].uTotal = 99;
    gpGame_Data->aEntrants[5].auPoints[1] = 7;
    gboRestartRequested = TRUE;
    EXPECT_EQ(LeaveGameState(), GAME_STATE_WELCOME);
    EXPECT_EQ(gpGame_Data->uStageCounter, 0xC0 | 6) << "back by the stage index, top bits kept";
    EXPECT_EQ(gpGame_Data->uRallyStage, 2);
    EXPECT_EQ(gpGame_Data->aEntrants[5].uTotal, 0u);
    EXPECT_EQ(gpGame_Data->aEntrants[5].auPoints[1], 7);
    gboRestartRequested = FALSE;
}

TEST_F(Progress, ANewGameAtTheLowestSkillSitsEightDriversOut)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gpGame_Data->Options.uLanguageSkill = 0;
    gpGame_Data->uRallyStage = 4 | 2 << 4;
    InitGame();
    EXPECT_EQ(gpGame_Data->uRallyStage, 0);
    int out = 0;
    for (int i = 0; i < kChampionshipEntrants; ++i) {
        EXPECT_EQ(gpGame_Data->aEntrants[i].uIndexFlags & 0x0F, i);
        out += gpGame_Data->aEntrants[i].nTieBreak < 0;
    }
    EXPECT_EQ(out, 8);
}

TEST_F(Progress, TheAlternatePlayersTurnFollowsThePlayerOnesWithoutSteppingOn)
{
    StartTimeTrial();
    gpGame_Data->uMode |= 2 << MODE_ARRANGEMENT_SHIFT;
    guCurrentPlayer = 0;
    EXPECT_EQ(LeaveGameState(), GAME_STATE_RACE);
    EXPECT_EQ(guCurrentPlayer, 1);
    EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, 0);
    DispLeaveGame();
    EXPECT_EQ(LeaveGameState(), GAME_STATE_BACK_TO_FRONTEND) << "after player two's turn the one-stage trial ends";
}

}  // namespace

namespace {

TEST_F(FlowTest, ShiftAndQLeaveThePauseAtOnce)
{
    HostReleaseAllKeys();
    HostSetKeyState(VK_SHIFT, true);
    HostSetKeyState('Q', true);
    EXPECT_EQ(PauseGame(), GAME_STATE_LEAVE);
    HostReleaseAllKeys();
}

}  // namespace
