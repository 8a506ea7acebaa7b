// A game record built as on a first run, a save folder in a temporary home, numbered language
// texts, the two keyboards found, and player 1 finished in slot 9 of a field whose drivers all
// drove: the end-of-stage machine is ticked with keys held as a player would press them.
#pragma once

#include "common/gameinfo.h"
#include "common/records.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/input.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/stageclock.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"
#include "game/hud/rivals.h"
#include "host/win32/keyboard.h"
#include "support/numbered_texts.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace results_fixture {

constexpr int kPlayerSlot = 9;
constexpr std::int32_t kPlayerTime = 9950;
constexpr WORD kRecordStageTime = 9000;

class ResultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseNumberedTexts();
        // No earlier test's display: the pages are measured on the 640 by 480 screen the results
        // take without one.
        mSavedScreen = d2d;
        d2d = nullptr;
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        InitialiseGameInfo(pGameInfo);
        QvSetHardDrivePath("c:\\qvrally\\");
        mHome.Make("c/qvrally/save/keep");
        QvSearchControllers(2);
        HostReleaseAllKeys();
        SetStage(GAME_MODE_TIME_TRIAL, 1, 0, 0);
        gpGame_Data->StageSet.uStageCount = 6;
        for (int slot = 0; slot < 16; ++slot)
            gauRivalFinishTime[slot] = 10000 + 100 * static_cast<std::uint32_t>(slot);
        gnPlayerDriverRow[0] = kPlayerSlot;
        gnStoredStageTime[0] = kPlayerTime;
        gnNumViewports = 1;
        guCurrentPlayer = 0;
        gboSuperSpecialOpponentHit = FALSE;
        gboFinaleDue = FALSE;
        gboAdvanceToNextStage = TRUE;
        gboInRallySchool = FALSE;
        gboNetworkGame = FALSE;
        gboEndStageInitialised = FALSE;
        mLeft = false;
        for (auto& rally : pGameInfo->Records.aStage) {
            for (STAGE_RECORD& record : rally)
                record.uTime = kRecordStageTime;
        }
    }

    void TearDown() override
    {
        HostReleaseAllKeys();
        std::fill(std::begin(gauRivalFinishTime), std::end(gauRivalFinishTime), 0xFFFFFFFF);
        gnPlayerDriverRow[0] = 0;
        gboEndStageInitialised = FALSE;
        gboFinaleDue = FALSE;
        gboAdvanceToNextStage = TRUE;
        guCurrentPlayer = 0;
        d2d = mSavedScreen;
    }

    static void SetStage(int mode, int skill, int country, int stage)
    {
        gpGame_Data->uMode = static_cast<BYTE>(mode);
        gpGame_Data->Options.uLanguageSkill =
            static_cast<BYTE>((gpGame_Data->Options.uLanguageSkill & ~OPTIONS_SKILL_MASK) | skill << OPTIONS_SKILL_SHIFT);
        gpGame_Data->uRallyStage = static_cast<BYTE>(stage << 4 | country);
    }

    // One tick of the machine with the keys as they are; once it has stopped, the game state leaves
    // the end of the stage in the same tick and it runs no more.
    void Tick()
    {
        if (mLeft)
            return;
        QvReadAllControllers();
        UpdateEndStage();
        if (mPages.empty() || mPages.back() != gnEndStagePageState)
            mPages.push_back(gnEndStagePageState);
        mLeft = !EndStageActive();
    }

    // A key pressed for a tick, then released for the ticks after.
    void Press(int key, int ticksAfter = 8)
    {
        HostSetKeyState(key, true);
        Tick();
        HostSetKeyState(key, false);
        for (int tick = 0; tick < ticksAfter; ++tick)
            Tick();
    }

    // The pages shown from the first, Return pressed on each until the machine stops on the menu or
    // the save prompt, which want more than Return, or leaves.
    std::vector<int> Walk(int returns)
    {
        Tick();
        for (int i = 0; i < returns && EndStageActive(); ++i) {
            if (gnEndStagePageState == ENDPAGE_MENU || gnEndStagePageState == ENDPAGE_SAVE_PROMPT)
                break;
            Press(VK_RETURN);
        }
        return mPages;
    }

    std::vector<int> mPages;
    bool mLeft = false;
    TempHome mHome;
    QV_2D_DEVICE* mSavedScreen = nullptr;
};

}  // namespace results_fixture
