// Moving scenery files (.moj): loaded, each record bound to an actor standing at its start point
// (in both views), stepped and placed for a while at both tick rates. The first byte picks the
// tick rate and how many ticks to run.
#include "fuzz/support.h"

#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "game/car/gamebits.h"
#include "game/car/movingscenery.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::Round round;
    gboFiftyHertz = data[0] & 1;
    const int ticks = data[0] >> 1;
    std::string path = fuzz::Place("input.moj", data + 1, size - 1);
    MovingScenery_Load(path.data());
    QV_ACTOR* root = QvCreateWorldActor();
    for (std::size_t at = 1; at + kMovingSceneryRecordSize <= size; at += kMovingSceneryRecordSize) {
        MOVING_SCENERY record;
        std::memcpy(&record, data + at, sizeof record);
        for (int view = 0; view < kMovingSceneryViews; ++view) {
            QV_ACTOR* actor = QvCreateActor(root);
            if (actor == nullptr)
                break;
            MatrixIdentity(&actor->LocalMatrix);
            actor->LocalMatrix.m[3][0] = record.nX;
            actor->LocalMatrix.m[3][1] = record.nY;
            actor->LocalMatrix.m[3][2] = record.nZ;
            MovingScenery_Bind(view, actor);
        }
    }
    MovingScenery_Check();
    for (int tick = 0; tick < ticks; ++tick) {
        MovingScenery_Step(0);
        MovingScenery_Update(0, QV_FIXED_ONE / 2);
    }
    gnNumMovingScenery = 0;
    gboFiftyHertz = 0;
    return 0;
}
