// A car on generated flat ground, with an in-game data block of the test's own, stepped as the
// mechanics tick steps it.
#pragma once

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/tblk.h"
#include "game/car/cartypes.h"
#include "game/car/damage.h"
#include "game/car/damageeffects.h"
#include "game/car/drawnbody.h"
#include "game/car/dynamics.h"
#include "game/car/gamebits.h"
#include "game/car/groundcontact.h"
#include "game/car/heightdata.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/trackobjects.h"
#include "game/fx/muddyup.h"
#include "game/testscreen.h"
#include "heightstage.h"
#include "mkdata/hpc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Gives a test a ground, eight car slots and one plain actor per slot, all in engine globals. A
// test sets its choices through PlayerByte and BonusByte, then calls PlaceCar, which reads them,
// and after that Tick. The saved pointers are put back in TearDown, so derived fixtures must call
// the base SetUp before their own work.
class CarFixture : public testing::Test {
protected:
    static constexpr std::int32_t kOne = mkdata::kHpcOne;

    void SetUp() override
    {
        m_screen.Enter();
        std::memset(&m_gameData, 0, sizeof(m_gameData));
        m_savedGameData = gpGame_Data;
        gpGame_Data = &m_gameData;
        // Kept so that a test may put in its own control function and TearDown can restore the
        // real one.
        m_savedControls = gpfnProcessCarControls;
        gnNumViewports = 2;  // no engine start-up sweep
        gboFiftyHertz = 0;
        gboInRallySchool = 0;
        SetPhysicsRate(25 * kOne);
        LoadGround(DRY_TARMAC);
        ClearAllCarRecords();
        ResetStageEndFlags();
        std::memset(gaDamage, 0, sizeof(gaDamage));
        ResetCarDirtState();
        // Drops the actors an earlier test left, before the new world root is made.
        ObjectsDestructor();
        // As a stage's start finds its knock-able objects: none among no actors.
        InitialiseMovableObjects();
        // The ground has no wall lines: a stage another test loaded may have left its freed ones.
        QvSetTrackWallLines(nullptr, 0);
        gpHorizonActor = nullptr;
        QV_ACTOR* root = QvCreateWorldActor();
        // The loop variable is a reference to the pointer, so the array itself is filled. The
        // dummy model lets the actors be moved without any mesh.
        for (QV_ACTOR*& actor : m_carActors) {
            actor = QvCreateActor(root);
            QvSetActorModel(actor, QV_ACTOR_DUMMY, nullptr);
            QvUpdateActorMatrix(actor);
        }
    }

    void TearDown() override
    {
        m_stage.Leave();
        ObjectsDestructor();
        gpfnProcessCarControls = m_savedControls;
        gpGame_Data = m_savedGameData;
        gnNumViewports = 1;
        m_screen.Leave();
    }

    // 4 x 4 level-0 boxes of flat ground at height 1.0, in 16-unit cells.
    void LoadGround(std::int16_t surface)
    {
        // 64 cells of 16 units span 1024 units, from -512 to 512 on both axes, so each of the 4
        // boxes along a side covers 256 units.
        mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
            -512 * kOne, -512 * kOne, 64, 64, 16 * kOne, [](std::int32_t, std::int32_t) { return kOne; },
            [surface](int, int) { return surface; });
        // Kept in a member, so the bytes outlive this call and stay in place while the stage is
        // loaded.
        m_ground = mkdata::HpcBytes(mkdata::HpcBuild(mesh, 64));
        ASSERT_EQ(m_stage.Load(m_ground), 1);
    }

    // Gives write access by byte offset into the player's record, so the offsets tests pass depend
    // on the layout of that record.
    std::uint8_t& PlayerByte(int slot, int offset)
    {
        return reinterpret_cast<std::uint8_t*>(&m_gameData.aPlayers[slot])[offset];
    }

    // The numbering starts at 35: byte 37 is auBonus[2], and a number below 35 would index before
    // the array.
    std::uint8_t& BonusByte(int byte) { return m_gameData.auBonus[byte - 35]; }

    void PlaceCar(int slot = 0, int carType = 0, QV_VECTOR position = QV_VECTOR{-400 * kOne, 2 * kOne, 0})
    {
        InitialiseCar(&gaCarDynamics[slot], &gaCarMechanics[slot], m_carActors[slot], carType, &position, slot);
        // SetUp zeroed the damage records, so the brakes need their 1.0 back before the penalties
        // are worked out.
        gaDamage[slot].BrakeEfficiency = kOne;
        UpdateDamagePenalties(&gaDamage[slot], slot);
    }

    // All the cars are moved first; only then are wheels, ground contact and body updated, from
    // the last car down to the first. The order list has eight entries, so cars must not exceed
    // that.
    void Tick(int cars = 1)
    {
        std::int16_t order[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, static_cast<std::int16_t>(cars));
        for (int k = cars - 1; k >= 0; --k) {
            UpdateWheelRotation(&gaCarDynamics[k], &gaCarMechanics[k]);
            ResolveCarGroundContact(&gaCarDynamics[k], &gaCarMechanics[k]);
            UpdateCarBodyVisual(&gaCarDynamics[k], &gaCarMechanics[k]);
        }
    }

    GAME_DATA m_gameData;
    GAME_DATA* m_savedGameData = nullptr;
    CarControlsFunction m_savedControls = nullptr;
    std::vector<std::uint8_t> m_ground;
    HeightStage m_stage;
    QV_ACTOR* m_carActors[kMaxCars] = {};
    TestScreen m_screen;
};
