/*
 * Gives the rally-school hooks bodies that do nothing or return zero.
 */
#include "game/car/wallcalls.h"

#include "common/standin.h"

QV_STAND_IN void SchoolNoteDamage(std::int32_t) {}

QV_STAND_IN void RallySchoolLineCrossed(int) {}

QV_STAND_IN int IsSchoolLineRecording()
{
    return 0;
}
