// The set-up and repair screen with its demo files: when a service is due, what a service starts
// from, what changes and repairs cost and give back, how the menus link, and what the repairs
// leave for the next stage.
#include "game/hud/setuprepair.h"

#include "common/engine_services.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/main.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/car/carrieddamage.h"
#include "game/car/damage.h"
#include "game/flow/gameservices.h"
#include "game/flow/stagefolders.h"
#include "game/hud/endstage.h"
#include "game/hud/setuprepairdraw.h"
#include "mkdata/setrep.h"

#include "../flow/flow_fixture.h"

#include <vector>

using namespace flow_fixture;

namespace {

constexpr int kEngine = REPAIR_ENGINE;
// The damage levels each group clears when it is repaired.
constexpr int kEngineLevel = 7;
constexpr int kSteeringLevels[] = {5, 0, 1, 2, 3};
// What a change of each set-up item costs, as a first run sets them.
constexpr BYTE kCosts[kSetupPairs] = {3, 15, 10, 12, 20};

class ServiceTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(mkdata::WriteSetupRepairScreen(mHome.path(), mHome.path() + "/d/game"));
        mHome.Write("registry.ini", "CDPath = d:\\\nWAVPath = d:\\\nHDPath = c:\\qvrally\\\n");
        gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
        gpGame_Data->StageSet.uStageCount = 6;
        gboFinaleDue = FALSE;
        gboRestartRequested = FALSE;
        for (PLAYER_INFO& player : gpGame_Data->aPlayers)
            for (int i = 0; i < kSetupPairs; ++i)
                player.aSetup[i].uValue = kCosts[i];
    }

    void TearDown() override
    {
        if (gSetupRepair.boEntered)
            CloseSetupRepair();
        gSetupRepair.boClosedForUpdate = gSetupRepair.boClosedForDisplay = FALSE;
        FlowTest::TearDown();
    }

    void Place(int country, int stage, int counter)
    {
        gpGame_Data->uRallyStage = static_cast<BYTE>(country | stage << 4);
        gpGame_Data->uStageCounter = static_cast<BYTE>(counter);
    }

    PLAYER_INFO& Player(int p = 0) { return gpGame_Data->aPlayers[p]; }

    void SetCondition(int group, int condition, int minutes)
    {
        Player().aRepair[group].uCondition = static_cast<BYTE>(condition);
        Player().aRepair[group].uRepairMinutes = static_cast<BYTE>(minutes);
    }

    // Enters the screen and runs it until its menus take input.
    void Enter()
    {
        for (int tick = 0; tick < 40 && gSetupRepair.nPhase != PHASE_MENUS; ++tick)
            SetupRepairUpdate();
        ASSERT_EQ(gSetupRepair.nPhase, PHASE_MENUS);
    }

    // One key pressed for a tick and let go for the next.
    void Press(int key)
    {
        HostSetKeyState(key, true);
        SetupRepairUpdate();
        HostSetKeyState(key, false);
        SetupRepairUpdate();
    }

    // The sample the screen last played, as one of its sounds.
    static int LastSound() { return QvGetQChannelSample(0) - gSetupRepair.nFirstSample; }

    // A choice selected in its menu, which then asks to go back to SETUP.
    void ChooseSetup(int item, int choice)
    {
        QV_MENU_ITEM& value = SetupChoiceMenus[item].aItems[0];
        value.nValue = choice;
        SetupChoiceMenu_SelectItem(&SetupChoiceMenus[item], &value);
        EXPECT_EQ(gpNextMenu.exchange(nullptr), &SetupMenu);
    }

    void ToggleRepair(int group) { RepairMenu_SelectItem(&RepairMenu, &RepairMenu.aItems[group]); }
};

TEST_F(ServiceTest, AServiceIsDueByTheGameTheSkillAndTheCountrysServiceStages)
{
    struct Case {
        const char* what;
        int mode;
        int skill;
        int country;
        std::vector<int> dueStages;
    };
    const Case kCases[] = {
        {"time trial", GAME_MODE_TIME_TRIAL, 2, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"lowest skill", GAME_MODE_CHAMPIONSHIP, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"country 0", GAME_MODE_CHAMPIONSHIP, 1, 0, {0, 2, 4}},
        {"country 1", GAME_MODE_SINGLE_RALLY, 2, 1, {0, 2, 5, 6}},
        {"country 7", GAME_MODE_CHAMPIONSHIP, 1, 7, {0, 2, 4, 6}},
        {"super-special country", GAME_MODE_SINGLE_RALLY, 1, 8, {0, 1, 2, 3}},
        {"no such country", GAME_MODE_SINGLE_RALLY, 1, 9, {}},
    };
    for (const Case& c : kCases) {
        gpGame_Data->uMode = static_cast<BYTE>(c.mode);
        gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
        std::vector<int> due;
        for (int stage = 0; stage < 8; ++stage) {
            Place(c.country, stage, 1);
            if (IsServiceDue())
                due.push_back(stage);
        }
        EXPECT_EQ(due, c.dueStages) << c.what;
    }

    Place(0, 0, 0);
    gboFinaleDue = TRUE;
    EXPECT_FALSE(IsServiceDue()) << "the finale";
    gboFinaleDue = FALSE;
    gpGame_Data->uFlags |= GAME_FLAG_DEMO;
    EXPECT_FALSE(IsServiceDue()) << "the demo";
    gpGame_Data->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);

    gboInRallySchool = TRUE;
    for (int task = 0; task < 5; ++task) {
        gpGame_Data->uSchoolState = static_cast<BYTE>(2 << 3 | task << 5);
        EXPECT_EQ(IsServiceDue(), task >= 3) << "hard task " << task;
        gpGame_Data->uSchoolState = static_cast<BYTE>(1 << 3 | task << 5);
        EXPECT_FALSE(IsServiceDue()) << "medium task " << task;
    }
    gboInRallySchool = FALSE;
}

// A service begins from the country's set-up and a sound car on a rally's first stage and in a
// time trial; later it keeps what the player chose and what the last stage broke, and a restart
// of a time trial keeps the player's set-up.
TEST_F(ServiceTest, AServiceStartsFromTheCountrysSetUpOnlyWhereARallyBegins)
{
    struct Case {
        const char* what;
        int mode;
        int stage;
        int counter;
        bool restart;
        bool countrySetup;
        bool soundCar;
    };
    const Case kCases[] = {
        {"championship, first stage", GAME_MODE_CHAMPIONSHIP, 0, 7, false, true, true},
        {"championship, later stage", GAME_MODE_CHAMPIONSHIP, 2, 9, false, false, false},
        {"first stage of the game", GAME_MODE_CHAMPIONSHIP, 4, 0, false, true, true},
        {"fresh time trial", GAME_MODE_TIME_TRIAL, 0, 0, false, true, true},
        {"restarted time trial", GAME_MODE_TIME_TRIAL, 0, 0, true, false, true},
    };
    for (const Case& c : kCases) {
        gpGame_Data->uMode = static_cast<BYTE>(c.mode);
        Place(4, c.stage, c.counter);
        gboRestartRequested = c.restart;
        for (SETUP_PAIR& entry : Player().aSetup)
            entry.uSetting = 0xC0;
        SetCondition(kEngine, 0x80 | 40, 0xC0 | 36);
        EnterSetupRepair();
        for (int i = 0; i < kSetupPairs; ++i) {
            const int expected = c.countrySetup ? DEFAULT_SETUP_BY_COUNTRY[4][i] : 0;
            EXPECT_EQ(Player().aSetup[i].uSetting, 0xC0 | expected | expected << 3) << c.what << " item " << i;
        }
        const REPAIR_GROUP& engine = Player().aRepair[kEngine];
        EXPECT_EQ(engine.uCondition, c.soundCar ? 0x80 | 100 : 0x80 | 40) << c.what;
        EXPECT_EQ(engine.uRepairMinutes, c.soundCar ? 0xC0 : 0xC0 | 36) << c.what;
        EXPECT_EQ(gSetupRepair.nServiceTime, kServiceBudget);
        CloseSetupRepair();
        EXPECT_EQ(SetupRepairDisplay(), 1);
        EXPECT_EQ(SetupRepairUpdate(), 1);
    }
}

// The rally school's hard tasks 3 and 4 have set-ups of their own; a task field beyond them
// chooses none.
TEST_F(ServiceTest, TheRallySchoolsServicedTasksTakeTheirOwnSetUps)
{
    gboInRallySchool = TRUE;
    const struct {
        int task;
        const BYTE* setup;
    } kCases[] = {{3, DEFAULT_SETUP_SCHOOL[0]}, {4, DEFAULT_SETUP_SCHOOL[1]}, {7, nullptr}};
    for (const auto& c : kCases) {
        gpGame_Data->uSchoolState = static_cast<BYTE>(2 << 3 | c.task << 5);
        for (SETUP_PAIR& entry : Player().aSetup)
            entry.uSetting = 0;
        SetCondition(kEngine, 40, 36);
        EnterSetupRepair();
        for (int i = 0; i < kSetupPairs; ++i)
            EXPECT_EQ(SetupChoice(Player().aSetup[i]), c.setup != nullptr ? c.setup[i] : 0) << c.task << " " << i;
        EXPECT_EQ(RepairCondition(Player().aRepair[kEngine]), 100) << "the school's car is sound";
        CloseSetupRepair();
        SetupRepairDisplay();
        SetupRepairUpdate();
    }
    gboInRallySchool = FALSE;
}

// Each item costs its minutes once in a service; a change it cannot pay is refused; a repair is
// bought whole and given back whole; undo all restores the service as it began.
TEST_F(ServiceTest, TheScreenTellsTheWindowThatNoStageRunsBehindIt)
{
    Place(0, 2, 9);
    gboStageInitialised = 1;
    EnterSetupRepair();
    EXPECT_EQ(gboStageInitialised, 0) << "a lost activation must not ask a stage to pause";
}

TEST_F(ServiceTest, ChangesAndRepairsSpendAndGiveBackServiceMinutes)
{
    Place(0, 2, 9);
    SetCondition(REPAIR_STEERING, 40, 45);
    SetCondition(kEngine, 100, 0);
    EnterSetupRepair();
    Player().aSetup[SETUP_TYRES].uSetting = static_cast<BYTE>(1 | 1 << 3);
    struct Step {
        const char* what;
        int item;
        int value;
        int minutesLeft;
        int sound;
        int choice;
    };
    const Step kSteps[] = {
        {"tyres 1 to 3", SETUP_TYRES, 3, 57, SOUND_DO, 3},
        {"tyres 3 to 2", SETUP_TYRES, 2, 57, SOUND_DO, 2},
        {"tyres 2 again", SETUP_TYRES, 2, 57, SOUND_FORWARD, 2},
        {"tyres back to 1", SETUP_TYRES, 1, 60, SOUND_UNDO, 1},
    };
    for (const Step& step : kSteps) {
        ChooseSetup(step.item, step.value);
        EXPECT_EQ(gSetupRepair.nServiceTime, step.minutesLeft) << step.what;
        EXPECT_EQ(LastSound(), step.sound) << step.what;
        EXPECT_EQ(SetupChoice(Player().aSetup[step.item]), step.choice) << step.what;
    }

    gSetupRepair.nServiceTime = 10;
    ChooseSetup(SETUP_GEAR_RATIOS, 4);
    EXPECT_EQ(LastSound(), SOUND_FORWARD) << "twenty minutes cannot be paid from ten";
    EXPECT_EQ(SetupChoice(Player().aSetup[SETUP_GEAR_RATIOS]), SetupEntryChoice(Player().aSetup[SETUP_GEAR_RATIOS]));
    EXPECT_EQ(gSetupRepair.nServiceTime, 10);

    gSetupRepair.nServiceTime = 40;
    QvStopQChannel(0);
    ToggleRepair(REPAIR_STEERING);
    EXPECT_EQ(RepairCondition(Player().aRepair[REPAIR_STEERING]), 40) << "45 minutes cannot be paid from 40";
    EXPECT_FALSE(QvIsQChannelPlaying(0)) << "and nothing is heard";
    gSetupRepair.nServiceTime = 45;
    ToggleRepair(REPAIR_STEERING);
    EXPECT_EQ(RepairCondition(Player().aRepair[REPAIR_STEERING]), 100);
    EXPECT_EQ(gSetupRepair.nServiceTime, 0);
    EXPECT_EQ(LastSound(), SOUND_DO);
    ToggleRepair(REPAIR_STEERING);
    EXPECT_EQ(RepairCondition(Player().aRepair[REPAIR_STEERING]), 40) << "selected again, the repair is undone";
    EXPECT_EQ(gSetupRepair.nServiceTime, 45);
    EXPECT_EQ(LastSound(), SOUND_UNDO);
    QvStopQChannel(0);
    ToggleRepair(kEngine);
    EXPECT_EQ(gSetupRepair.nServiceTime, 45) << "a sound group costs nothing";
    EXPECT_FALSE(QvIsQChannelPlaying(0));

    ToggleRepair(REPAIR_STEERING);
    ChooseSetup(SETUP_SUSPENSION, 0);
    ContinueMenu_SelectUndoAll(&ContinueMenu, &ContinueMenu.aItems[2]);
    EXPECT_EQ(gSetupRepair.nServiceTime, kServiceBudget);
    EXPECT_EQ(RepairCondition(Player().aRepair[REPAIR_STEERING]), 40);
    EXPECT_EQ(SetupChoice(Player().aSetup[SETUP_SUSPENSION]), SetupEntryChoice(Player().aSetup[SETUP_SUSPENSION]));
    EXPECT_EQ(SetupChoiceMenus[SETUP_SUSPENSION].aItems[0].nValue, SetupChoice(Player().aSetup[SETUP_SUSPENSION]));
    EXPECT_EQ(LastSound(), SOUND_UNDO);
}

// A repair made in the service lifts the group to sound, and the next stage then starts without
// the damage of its levels; a group left as it was brings its damage along.
TEST_F(ServiceTest, ARepairedGroupLeavesItsDamageBehindAtTheNextStage)
{
    Place(0, 2, 9);
    for (int level : kSteeringLevels)
        Player().auCarriedDamage[level] = 30;
    Player().auCarriedDamage[kEngineLevel] = 60;
    SetCondition(REPAIR_STEERING, 70, 14);
    SetCondition(kEngine, 40, 36);
    EnterSetupRepair();
    ToggleRepair(REPAIR_STEERING);
    EXPECT_EQ(gSetupRepair.nServiceTime, 46);
    CloseSetupRepair();
    ClearAllCarRecords();
    LoadCarriedDamage();
    for (int level : kSteeringLevels)
        EXPECT_EQ(gaDamage[0].DamageLevel[level], 0) << "repaired level " << level;
    EXPECT_EQ(gaDamage[0].DamageLevel[kEngineLevel], (60 << 16) / 100) << "the engine was not repaired";
}

// A stage's damage comes to the next service to be repaired, a super-special stage's too: the
// ordinary stage after one takes it on. A super-special stage 6 ends its rally and hands on a
// sound car: the service before the next stage of a super-special event, all of whose stages
// are such, must not offer (and charge for) repairs that stage never needs.
TEST_F(ServiceTest, OnlyDamageTheNextStageCarriesIsOfferedForRepair)
{
    struct Case {
        const char* what;
        int mode;
        int country, stage;
        int nextCountry, nextStage;
        int engineCondition;
    };
    const Case kCases[] = {
        {"championship stage", GAME_MODE_CHAMPIONSHIP, 0, 1, 0, 2, 50},
        {"super-special event", GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, SuperSpecialUnlockTable[0], 6,
         SuperSpecialUnlockTable[1], 6, 100},
    };
    for (const Case& c : kCases) {
        gpGame_Data->uMode = static_cast<BYTE>(c.mode);
        gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(1 << OPTIONS_SKILL_SHIFT);
        gpGame_Data->StageSet.uStageCount = 7;
        ClearRepairGroups(&Player());
        Place(c.country, c.stage, 0);
        ClearAllCarRecords();
        gaDamage[0].DamageLevel[kEngineLevel] = 1 << 15;
        StoreCarriedDamage();
        Place(c.nextCountry, c.nextStage, 1);
        ASSERT_TRUE(IsServiceDue()) << c.what;
        EnterSetupRepair();
        EXPECT_EQ(RepairCondition(Player().aRepair[kEngine]), c.engineCondition) << c.what;
        EXPECT_EQ(RepairsWanted(), c.engineCondition != 100) << c.what;
        CloseSetupRepair();
        SetupRepairUpdate();
        SetupRepairDisplay();
    }
}

// The stages the preview shows run up to the next service, or the rally's end.
TEST_F(ServiceTest, TheStagePreviewShowsTheStagesUpToTheNextService)
{
    struct Case {
        const char* what;
        int mode;
        int skill;
        int country;
        int stage;
        int stages;
        int shown;
    };
    const Case kCases[] = {
        {"lowest skill", GAME_MODE_CHAMPIONSHIP, 0, 0, 0, 3, 1},
        {"country 0, stage 2", GAME_MODE_CHAMPIONSHIP, 1, 0, 2, 6, 2},
        {"country 0, stage 4", GAME_MODE_CHAMPIONSHIP, 1, 0, 4, 6, 2},
        {"country 1, stage 2", GAME_MODE_SINGLE_RALLY, 1, 1, 2, 7, 3},
        {"country 1, stage 6", GAME_MODE_SINGLE_RALLY, 2, 1, 6, 7, 1},
        {"time trial", GAME_MODE_TIME_TRIAL, 1, 0, 2, 6, 1},
    };
    for (const Case& c : kCases) {
        gpGame_Data->uMode = static_cast<BYTE>(c.mode);
        gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
        gpGame_Data->StageSet.uStageCount = static_cast<BYTE>(c.stages);
        Place(c.country, c.stage, 9);
        ViewStagesMenu_Initialise(&ViewStagesMenu, 0);
        EXPECT_EQ(ViewStagesMenu.aItems[0].nValueCount, c.shown) << c.what;
        EXPECT_EQ(ViewStagesMenu.aItems[0].nValue, 0) << c.what;
        EXPECT_EQ(SetupRepair_GetPlaqueFrame(), 0) << c.what;
    }
}

// Every stage preview the screen can show has its picture and plaque frames among the demo's
// files: each country's stages, the rally school's lessons and the secret event's stages.
TEST_F(ServiceTest, EveryStagePreviewHasItsPictureAndPlaque)
{
    struct Case {
        const char* what;
        int country;
        int stage;
        bool school;
        bool secret;
    };
    std::vector<Case> cases = {{"rally school", 0, 0, true, false}};
    for (int country = 0; country < 8; ++country)
        cases.push_back({"country", country, 0, false, false});
    for (int stage = 0; stage < 4; ++stage)
        cases.push_back({"secret stage", 8, stage, false, true});
    Place(0, 0, 9);
    EnterSetupRepair();
    const auto loads = [](const char* path) {
        void* file = QvMallocLoadFile(path, QV_PATH_CD);
        QvHeapFree(file);
        return file != nullptr;
    };
    char path[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.country << " " << c.stage);
        gboInRallySchool = c.school ? TRUE : FALSE;
        gpGame_Data->uMode = static_cast<BYTE>(GAME_MODE_CHAMPIONSHIP | (c.secret ? MODE_SECRET_STAGE_EVENT : 0));
        Place(c.country, c.stage, 9);
        for (int picture = 0; picture < 7; ++picture) {
            ASSERT_TRUE(GetStagePicturePath(picture, path, sizeof path));
            EXPECT_TRUE(loads(path)) << path;
        }
        for (int frame = 0; frame < 15; ++frame) {
            ASSERT_TRUE(GetStagePlaquePath(path, sizeof path, frame));
            EXPECT_TRUE(loads(path)) << path;
        }
    }
    gboInRallySchool = FALSE;
}

// The keys: the cursor starts on "view stages"; up and down cross to the sections beside it, to
// REPAIR only when there is something to repair; continue fades out and ends the screen.
TEST_F(ServiceTest, TheMenusAreCrossedWithTheKeysAndRepairIsReachedOnlyWithDamage)
{
    Place(0, 2, 9);
    EnterSetupRepair();
    Enter();
    ASSERT_EQ(gSetupRepair.pCurrentMenu, &ContinueMenu);
    EXPECT_EQ(ContinueMenu.nCurrentItem, 0);
    Press(VK_UP);
    EXPECT_EQ(gSetupRepair.pCurrentMenu, &SetupMenu) << "a sound car: up from CONTINUE goes to SETUP";
    EXPECT_EQ(SetupMenu.nCurrentItem, kSetupPairs - 1);
    EXPECT_EQ(LastSound(), SOUND_UPDOWN);
    Press(VK_RETURN);
    EXPECT_EQ(gSetupRepair.pCurrentMenu, &SetupChoiceMenus[SETUP_GEAR_RATIOS]);
    Press(VK_ESCAPE);
    EXPECT_EQ(gSetupRepair.pCurrentMenu, &SetupMenu);
    EXPECT_EQ(LastSound(), SOUND_BACK);
    Press(VK_DOWN);
    EXPECT_EQ(gSetupRepair.pCurrentMenu, &ContinueMenu) << "and down from its last item past REPAIR";
    EXPECT_EQ(ContinueMenu.nCurrentItem, 1);
    CloseSetupRepair();
    SetupRepairUpdate();
    SetupRepairDisplay();

    SetCondition(kEngine, 40, 36);
    EnterSetupRepair();
    Enter();
    Press(VK_UP);
    EXPECT_EQ(gSetupRepair.pCurrentMenu, &RepairMenu) << "with damage, up from CONTINUE goes to REPAIR";
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_EQ(gSetupRepair.nServiceTime, 24) << "the engine repaired";
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(gSetupRepair.pCurrentMenu, &ContinueMenu);
    Press(VK_RETURN);
    EXPECT_EQ(gSetupRepair.nPhase, PHASE_FADING_OUT);
    int ticks = 0;
    while (SetupRepairUpdate() == 0 && ticks < 40)
        ++ticks;
    EXPECT_LE(ticks, 12) << "the fade out";
    EXPECT_FALSE(gSetupRepair.boEntered);
    EXPECT_EQ(SetupRepairDisplay(), 1) << "the display sees the close once";
    EXPECT_EQ(SetupRepairDisplay(), 0);
}

// A key that went down before the menus take input, held over from the screen before or pressed
// while the screen fades in, is no press of theirs; let go and pressed again, it is.
TEST_F(ServiceTest, AKeyDownBeforeTheMenusTakeInputIsNoPressOfTheirs)
{
    struct Case {
        const char* what;
        int key;
        bool downBeforeTheScreen;
        const QV_MENU* menuOnAPress;
        int continueItemOnAPress;
    };
    const Case kCases[] = {
        {"Return held from the results", VK_RETURN, true, &ViewStagesMenu, 0},
        {"Right held from the results", VK_RIGHT, true, &ContinueMenu, 1},
        {"Return pressed as the screen fades in", VK_RETURN, false, &ViewStagesMenu, 0},
    };
    Place(0, 2, 9);
    for (const Case& c : kCases) {
        // The screen before saw every key let go.
        ReadMenuKeys(0);
        HostSetKeyState(c.key, c.downBeforeTheScreen);
        EnterSetupRepair();
        SetupRepairUpdate();
        HostSetKeyState(c.key, true);
        Enter();
        SetupRepairUpdate();
        SetupRepairUpdate();
        EXPECT_EQ(gSetupRepair.pCurrentMenu, &ContinueMenu) << c.what;
        EXPECT_EQ(ContinueMenu.nCurrentItem, 0) << c.what;
        HostSetKeyState(c.key, false);
        SetupRepairUpdate();
        Press(c.key);
        EXPECT_EQ(gSetupRepair.pCurrentMenu, c.menuOnAPress) << c.what << ", pressed again";
        EXPECT_EQ(ContinueMenu.nCurrentItem, c.continueItemOnAPress) << c.what << ", pressed again";
        CloseSetupRepair();
        SetupRepairUpdate();
        SetupRepairDisplay();
    }
}

// Two players share the screen in turn, each with the full budget.
TEST_F(ServiceTest, TwoPlayersAreServicedInTurnEachWithTheFullBudget)
{
    Place(0, 2, 9);
    gpGame_Data->uMode = static_cast<BYTE>(GAME_MODE_CHAMPIONSHIP | 2 << MODE_ARRANGEMENT_SHIFT);
    SetCondition(kEngine, 40, 36);
    Player(1).aRepair[kEngine].uCondition = 50;
    Player(1).aRepair[kEngine].uRepairMinutes = 30;
    EnterSetupRepair();
    ASSERT_EQ(gSetupRepair.uPlayersToService, 2);
    ToggleRepair(kEngine);
    EXPECT_EQ(gSetupRepair.nServiceTime, 24);
    ContinueMenu_SelectDone(&ContinueMenu, &ContinueMenu.aItems[1]);
    for (int tick = 0; tick < 20 && gSetupRepair.uServicedPlayer == 0; ++tick)
        SetupRepairUpdate();
    EXPECT_EQ(gSetupRepair.uServicedPlayer, 1);
    EXPECT_EQ(gSetupRepair.nServiceTime, kServiceBudget) << "the second player's own budget";
    EXPECT_EQ(gSetupRepair.nPhase, PHASE_FADING_IN);
    ToggleRepair(kEngine);
    EXPECT_EQ(RepairCondition(Player(1).aRepair[kEngine]), 100);
    EXPECT_EQ(RepairCondition(Player(0).aRepair[kEngine]), 100) << "the first player's repair stays";
}

// Each service opens on "view stages", the second player's after the first left by continue, and
// the next screen's after the last left.
TEST_F(ServiceTest, EveryServiceOpensOnViewStages)
{
    Place(0, 2, 9);
    gpGame_Data->uMode = static_cast<BYTE>(GAME_MODE_CHAMPIONSHIP | 2 << MODE_ARRANGEMENT_SHIFT);
    for (const char* screen : {"the first screen", "the next screen"}) {
        EnterSetupRepair();
        for (int player = 0; player < 2; ++player) {
            Enter();
            EXPECT_EQ(gSetupRepair.uServicedPlayer, player) << screen;
            EXPECT_EQ(gSetupRepair.pCurrentMenu, &ContinueMenu) << screen << ", player " << player;
            EXPECT_EQ(ContinueMenu.nCurrentItem, 0) << screen << ", player " << player;
            Press(VK_RIGHT);
            Press(VK_RETURN);
            ASSERT_EQ(gSetupRepair.nPhase, PHASE_FADING_OUT) << screen << ", player " << player;
        }
        for (int tick = 0; tick < 20 && gSetupRepair.boEntered; ++tick)
            SetupRepairUpdate();
        ASSERT_FALSE(gSetupRepair.boEntered) << screen;
        SetupRepairDisplay();
    }
}

TEST(ServiceDrawing, TheDialLightsTwoMinutesASegment)
{
    const int kMinutes[][2] = {{60, 30}, {59, 30}, {58, 29}, {2, 1}, {1, 1}, {0, 0}, {-3, 0}};
    for (const auto& [minutes, lit] : kMinutes)
        EXPECT_EQ(DialSegmentsLit(minutes), lit) << minutes;
}

// A segment stands for k x 100 / 35 percent, and the last one lights only for a sound group.
TEST(ServiceDrawing, TheConditionBarShowsTheConditionOnEntryAndTheRepair)
{
    struct Case {
        int onEntry, current;
        int intact, repaired;
    };
    const Case kCases[] = {{100, 100, 35, 0}, {40, 40, 14, 0}, {40, 100, 14, 21}, {0, 0, 0, 0}, {99, 99, 34, 0}};
    for (const Case& c : kCases) {
        int intact = 0;
        int repaired = 0;
        for (int k = 0; k < kConditionSegments; ++k) {
            const BAR_COLOUR colour = ConditionSegmentColour(k, c.onEntry, c.current);
            intact += colour == BAR_INTACT;
            repaired += colour == BAR_REPAIRED;
        }
        EXPECT_EQ(intact, c.intact) << c.onEntry << " to " << c.current;
        EXPECT_EQ(repaired, c.repaired) << c.onEntry << " to " << c.current;
    }
}

}  // namespace
