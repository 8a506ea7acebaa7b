// The damage each driven car carries into the next stage: the thirteen damage levels as whole
// percentages in the players' records, and five repair groups derived from them.
#pragma once

#include "common/player.h"

void StoreCarriedDamage();
void LoadCarriedDamage();
// Every group of the player's record at condition 100 with nothing to repair.
void ClearRepairGroups(PLAYER_INFO* pPlayer);
