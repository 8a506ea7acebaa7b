/*
 * Tells from a fixed list which rallies have a super-special stage, and from the game mode and
 * stage number whether the current one is.
 */
#include "game/flow/sstest.h"

#include "common/gamedata.h"
#include "host/win32/windef.h"

namespace {

constexpr BYTE kSuperSpecialRallies[] = {1, 3, 5, 7};
constexpr int kSuperSpecialStage = 6;
constexpr int kOrdinarySecretStage = 2;

}  // namespace

int HasSuperSpecialStage(int rally)
{
    for (BYTE entry : kSuperSpecialRallies) {
        if (rally == entry)
            return 1;
    }
    return 0;
}

int IsSuperSpecialStage()
{
    const BYTE mode = gpGame_Data->uMode;
    const int stage = StageOf(gpGame_Data->uRallyStage);
    // This mode is settled first: its stage 6 counts like the others except 2.
    if (mode & MODE_SECRET_STAGE_EVENT)
        return stage != kOrdinarySecretStage ? 1 : 0;
    return ((mode & MODE_SUPER_SPECIAL_EVENT) || stage == kSuperSpecialStage) ? 1 : 0;
}
