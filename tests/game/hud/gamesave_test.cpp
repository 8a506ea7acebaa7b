#include "game/hud/gamesave.h"

#include "game/flow/saveslots.h"

#include "results_fixture.h"

#include <filesystem>
#include <string>

using namespace results_fixture;

namespace {

class SavePromptTest : public ResultsTest {
protected:
    void SetUp() override
    {
        ResultsTest::SetUp();
        SetStage(GAME_MODE_CHAMPIONSHIP, 1, 0, 1);
        gboFiftyHertz = FALSE;
    }

    void TearDown() override
    {
        gboFiftyHertz = FALSE;
        ResultsTest::TearDown();
    }

    // One tick of the prompt with the key pressed (0 for none); 1 while the prompt runs.
    int Step(int key = 0)
    {
        if (key != 0)
            HostSetKeyState(key, true);
        QvReadAllControllers();
        const int running = UpdateGameSavePrompt();
        if (key != 0)
            HostSetKeyState(key, false);
        QvReadAllControllers();
        return running;
    }

    // A key pressed on one tick and released on the next, as a player presses it.
    void Press(int key)
    {
        Step(key);
        Step();
    }

    // Ticks until the prompt ends, at most a limit; the count of ticks it ran.
    int Finish(int limit = 200)
    {
        for (int tick = 0; tick < limit; ++tick) {
            if (!Step())
                return tick;
        }
        return -1;
    }

    // Yes to the question, and the list of slots with the first selected: the list opens on the
    // slot chosen in an earlier prompt.
    void OpenList()
    {
        Step();
        Step(VK_RETURN);
        Step();
        for (int i = 0; i < kSaveSlots; ++i)
            Press(VK_UP);
    }

    bool SlotSaved(int slot) const
    {
        return std::filesystem::exists(mHome.path() + "/c/qvrally/save/SAVESLOT" + std::to_string(slot) + ".qvs");
    }
};

TEST_F(SavePromptTest, NoToTheQuestionEndsThePromptAtOnce)
{
    Step();
    Step(VK_DOWN);
    Step(VK_RETURN);
    EXPECT_EQ(Step(), 0);
    EXPECT_FALSE(SlotSaved(0));
}

// Yes opens the slots; an empty slot is saved after a short message, and a message of a second
// follows: two half-seconds are 24 ticks at 25 a second and 50 at 50.
TEST_F(SavePromptTest, AnEmptySlotIsSavedAfterItsMessages)
{
    for (const bool fifty : {false, true}) {
        SetUp();
        gboFiftyHertz = fifty;
        OpenList();
        Step(VK_RETURN);
        EXPECT_EQ(Finish(), fifty ? 55 : 29) << (fifty ? "at 50" : "at 25");
        EXPECT_TRUE(SlotSaved(0));
        std::filesystem::remove(mHome.path() + "/c/qvrally/save/SAVESLOT0.qvs");
    }
}

// A save folder that cannot be written (here a file stands in its place) does not have the game
// reported saved: the prompt says it was not and asks again, and no ends it.
TEST_F(SavePromptTest, ASlotThatCannotBeWrittenIsNotReportedSaved)
{
    std::filesystem::remove_all(mHome.path() + "/c/qvrally/save");
    mHome.Write("c/qvrally/save");
    OpenList();
    Step(VK_RETURN);
    EXPECT_EQ(Finish(), -1) << "the prompt goes on to the question";
    Step(VK_DOWN);
    Step(VK_RETURN);
    EXPECT_EQ(Step(), 0);
}

// The list runs from slot 0 to the cancel entry, the thirteenth line; cancelling goes back to the
// question.
TEST_F(SavePromptTest, TheListStopsAtItsEndsAndCancelAsksAgain)
{
    OpenList();
    Press(VK_UP);
    EXPECT_EQ(GameSaveSelectedSlot(), 0);
    for (int i = 0; i < 15; ++i)
        Press(VK_DOWN);
    EXPECT_EQ(GameSaveSelectedSlot(), kSaveSlots);
    Step(VK_RETURN);
    for (int tick = 0; tick < 24; ++tick)
        EXPECT_EQ(Step(), 1);
    Step();
    Press(VK_DOWN);
    Step(VK_RETURN);
    EXPECT_EQ(Step(), 0) << "back at the question, no ends the prompt";
    for (int slot = 0; slot < kSaveSlots; ++slot)
        EXPECT_FALSE(SlotSaved(slot)) << slot;
}

// A used slot asks before it is overwritten, starting on no; no goes back to the question, and the
// next prompt opens the list on the slot chosen last.
TEST_F(SavePromptTest, AUsedSlotIsOverwrittenOnlyWhenConfirmed)
{
    ASSERT_EQ(SaveSlots_Save(3), 1);
    const std::string first = mHome.Read("c/qvrally/save/SAVESLOT3.qvs");
    OpenList();
    for (int i = 0; i < 3; ++i)
        Press(VK_DOWN);
    Step(VK_RETURN);
    Step();
    Step(VK_RETURN);
    for (int tick = 0; tick < 25; ++tick)
        Step();
    EXPECT_EQ(mHome.Read("c/qvrally/save/SAVESLOT3.qvs"), first) << "no kept the saved game";
    Step();
    Step(VK_RETURN);
    Step();
    EXPECT_EQ(GameSaveSelectedSlot(), 3);
    Step(VK_RETURN);
    Press(VK_UP);
    Step(VK_RETURN);
    EXPECT_GT(Finish(), 0);
    EXPECT_NE(mHome.Read("c/qvrally/save/SAVESLOT3.qvs"), first) << "yes wrote the slot again";
}

}  // namespace
