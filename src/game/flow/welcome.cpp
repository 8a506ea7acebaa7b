#include "game/flow/welcome.h"

#include "common/gamedata.h"
#include "common/standin.h"
#include "game/hud/endstage.h"

namespace {

constexpr int kFadeClear = 0x10000;

int gnFadeLevel = kFadeClear;
int gnFadeStepsLeft = 0;
int gnFadeStep = 0;

}  // namespace

QV_STAND_IN int WelcomeScreenWanted()
{
    const int kind = gpGame_Data->uMode & MODE_GAME_MASK;
    if (kind != GAME_MODE_CHAMPIONSHIP && kind != GAME_MODE_SINGLE_RALLY)
        return 0;
    return gboFinaleDue || (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT) || StageOf(gpGame_Data->uRallyStage) == 0;
}

QV_STAND_IN int StepWelcomeScreen()
{
    return 1;
}

QV_STAND_IN int RunWelcomeScreen()
{
    return 1;
}

QV_STAND_IN void FadeIn(int steps)
{
    gnFadeStepsLeft = steps > 0 ? steps : 1;
    gnFadeStep = (kFadeClear - gnFadeLevel) / gnFadeStepsLeft;
}

QV_STAND_IN void FadeOut(int steps)
{
    gnFadeStepsLeft = steps > 0 ? steps : 1;
    gnFadeStep = -gnFadeLevel / gnFadeStepsLeft;
}

QV_STAND_IN int StepFade()
{
    if (gnFadeStepsLeft > 0) {
        --gnFadeStepsLeft;
        gnFadeLevel += gnFadeStep;
        if (gnFadeStepsLeft == 0)
            gnFadeLevel = gnFadeStep < 0 ? 0 : kFadeClear;
    }
    return gnFadeLevel;
}

QV_STAND_IN int IsFadeFinished()
{
    return gnFadeStepsLeft == 0;
}
