#include "frontend/layers.h"

#include "common/gamedata.h"
#include "engine/3d/c3dservices.h"
#include "engine/3d/light.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/file.h"
#include "engine/sys/main.h"
#include "engine/sys/surf.h"
#include "frontend/frontend.h"
#include "frontend/startup.h"
#include "game/car/damageparts.h"
#include "game/flow/gmhndlr.h"
#include "game/fx/soundmix.h"

namespace {

// The race and the states that interrupt or follow it draw the stage.
bool DrawingStage()
{
    const GAME_STATE state = GetGameState();
    return state >= GAME_STATE_RACE && state <= GAME_STATE_PAUSE;
}

int LitCars()
{
    return gnNumMechCars;
}

// The car loading chooses the detail before it loads the cars; until a stage's first, it is full.
int MediumDetailCars()
{
    return gboMediumDetailCar;
}

void SetSoundVolumes(int speech, int effects, int music)
{
    SetSpeechVolume(speech);
    SetEffectsVolume(effects);
    SetMusicVolume(music);
}

}  // namespace

void ConnectLayers()
{
    QvSetFrontendHooks(ParseFrontendCommandLine, FrontendFrame, SaveSettingsAtQuit);
    QvSetInsertCdPromptHook(ShowInsertCdPrompt);
    QvSetStageDrawingHook(DrawingStage);
    QvSetLitCarsHook(LitCars);
    QvSetC3dMediumDetailCarQuery(MediumDetailCars);
    SetSoundVolumesHook(SetSoundVolumes);
}
