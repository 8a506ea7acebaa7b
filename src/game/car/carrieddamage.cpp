#include "game/car/carrieddamage.h"

#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/car/damageeffects.h"
#include "game/car/gamebits.h"
#include "game/flow/gamestates.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int32_t kOne = 65536;
constexpr int kRallyEndStage = 5;
constexpr int kArrangementAlternate = 2;
constexpr int kLocalPlayers = 2;

struct RepairGroupRule {
    int conditionLevel;
    int fullRepairMinutes;
    int levels[5];
    int levelCount;
};

constexpr RepairGroupRule kRepairGroupRules[kRepairGroups] = {
    {4, 30, {4}, 1},
    {5, 45, {5, 0, 1, 2, 3}, 5},
    {6, 30, {6, 9, 10, 11, 12}, 5},
    {7, 60, {7}, 1},
    {8, 60, {8}, 1},
};

bool AlternatePlay()
{
    return !gboInRallySchool && GetPlayerArrangement() == kArrangementAlternate;
}

int PlayerRecords()
{
    return std::clamp(gnNumViewports, 0, kLocalPlayers);
}

int PercentOf(std::int32_t level)
{
    return static_cast<int>((static_cast<std::int64_t>(level) * 100) >> 16);
}

std::int32_t LevelOf(int percent)
{
    return (percent << 16) / 100;
}

// Whole minutes for the missing share of the condition; any damage costs at least one.
int RepairMinutes(int condition, int fullRepairMinutes)
{
    const std::int32_t share = QvFixedDiv((kFullCondition - condition) * kOne, kFullCondition * kOne);
    const int minutes = QvFixedMul(share, fullRepairMinutes * kOne) >> 16;
    return minutes == 0 && share != 0 ? 1 : minutes;
}

// A group's condition and repair time from the stored percentage of its level.
void SetRepairGroups(PLAYER_INFO* pPlayer)
{
    for (int g = 0; g < kRepairGroups; ++g) {
        const RepairGroupRule& rule = kRepairGroupRules[g];
        const int condition = kFullCondition - std::min<int>(pPlayer->auCarriedDamage[rule.conditionLevel], 100);
        REPAIR_GROUP& group = pPlayer->aRepair[g];
        group.uRepairMinutes = static_cast<BYTE>((group.uRepairMinutes & ~kRepairMinutesMask) |
                                                 (RepairMinutes(condition, rule.fullRepairMinutes) & kRepairMinutesMask));
        group.uCondition = static_cast<BYTE>((group.uCondition & ~kConditionMask) | (condition & kConditionMask));
    }
}

void StoreRecord(const DAMAGE& damage, PLAYER_INFO* player)
{
    // Stages count from 0. A rally's stage 5 hands no damage on, nor the super-special stage 6
    // that some rallies add after it: the next rally starts with a sound car. Every earlier stage
    // hands its damage on, a super-special one too: it starts sound itself, but an ordinary stage
    // after it (stage 2 of the secret-stage event, after super-special stage 1) takes its damage.
    const bool handedOn = gboInRallySchool || (gpGame_Data->uRallyStage >> 4) < kRallyEndStage;
    for (int j = 0; j < kDamageLevels; ++j) {
        const int percent = handedOn ? PercentOf(damage.DamageLevel[j]) : 0;
        player->auCarriedDamage[j] = static_cast<BYTE>(std::clamp(percent, 0, kFullCondition));
    }
    SetRepairGroups(player);
}

void LoadRecord(DAMAGE* damage, PLAYER_INFO* player, int slot)
{
    for (int g = 0; g < kRepairGroups; ++g) {
        if ((player->aRepair[g].uCondition & kConditionMask) != kFullCondition)
            continue;
        const RepairGroupRule& rule = kRepairGroupRules[g];
        for (int k = 0; k < rule.levelCount; ++k)
            player->auCarriedDamage[rule.levels[k]] = 0;
    }
    for (int j = 0; j < kDamageLevels; ++j)
        damage->DamageLevel[j] = LevelOf(std::min<int>(player->auCarriedDamage[j], kFullCondition));
    const int parts = std::clamp(damage->nNoOfParts, 0, kDamageParts);
    std::fill(damage->PartHit, damage->PartHit + parts, 0);
    UpdateDamagePenalties(damage, slot);
}

}  // namespace

void ClearRepairGroups(PLAYER_INFO* pPlayer)
{
    for (REPAIR_GROUP& group : pPlayer->aRepair) {
        group.uRepairMinutes = static_cast<BYTE>(group.uRepairMinutes & ~kRepairMinutesMask);
        group.uCondition = static_cast<BYTE>((group.uCondition & ~kConditionMask) | kFullCondition);
    }
}

void StoreCarriedDamage()
{
    if ((gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL)
        return;
    if (AlternatePlay()) {
        const int turn = guCurrentPlayer & 1;
        StoreRecord(gaDamage[0], &gpGame_Data->aPlayers[turn]);
        if (turn == 1)
            SetRepairGroups(&gpGame_Data->aPlayers[0]);
        return;
    }
    for (int r = 0; r < PlayerRecords(); ++r)
        StoreRecord(gaDamage[r], &gpGame_Data->aPlayers[r]);
}

void LoadCarriedDamage()
{
    const int records = AlternatePlay() ? kLocalPlayers : PlayerRecords();
    for (int r = 0; r < records; ++r)
        LoadRecord(&gaDamage[r], &gpGame_Data->aPlayers[r], gaCarDynamics[r].nSlot);
}
