// The damage each driven car carries into the next stage.
#pragma once

void StoreCarriedDamage();
