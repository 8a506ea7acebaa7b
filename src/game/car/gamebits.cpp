/*
 * Unpacks bits and bytes of gpGame_Data for the car code; a byte number, slot or offset out of
 * range reads as 0 instead of reaching outside the data.
 */
#include "game/car/gamebits.h"

#include "common/gamedata.h"
#include "game/flow/stagecond.h"

#include <cstring>

int gboFiftyHertz = 0;
int gnNumViewports = 1;
int gboNetworkGame = 0;
REMOTE_CAR_POSE gaRemoteCarPose[kNetworkSlots];

namespace {

constexpr int kFirstBonusByte = 35;

}  // namespace

int IsBonusBit(int nByte, int nBit)
{
    // Byte numbers start at 35, so byte 38 is auBonus[3].
    int index = nByte - kFirstBonusByte;
    if (index < 0 || index >= kBonusBytes)
        return 0;
    return (gpGame_Data->auBonus[index] >> nBit) & 1;
}

int IsSecretStageEvent()
{
    return (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT) != 0;
}

int GetPlayerArrangement()
{
    return (gpGame_Data->uMode & MODE_ARRANGEMENT_MASK) >> MODE_ARRANGEMENT_SHIFT;
}

std::uint8_t GetPlayerInfoByte(int nSlot, int nOffset)
{
    if (nSlot < 0 || nSlot > 1 || nOffset < 0 || nOffset >= kPlayerInfoSize)
        return 0;
    std::uint8_t value = 0;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&gpGame_Data->aPlayers[nSlot]) + nOffset, 1);
    return value;
}

int GetSchoolLevel()
{
    // Bits 3 and 4 hold the level and bits 5 to 7 the task: a state of 0x68 gives level 1 and task
    // 3.
    return (gpGame_Data->uSchoolState >> 3) & 3;
}

int GetSchoolTask()
{
    return (gpGame_Data->uSchoolState >> 5) & 7;
}

int IsNetworkSlotActive(int nSlot)
{
    return nSlot >= 0 && nSlot < kNetworkSlots && gpGame_Data->NetPlayers.aPlayers[nSlot].uActive != 0;
}

int IsNightStage()
{
    return GetStageTimeOfDay() == kTimeOfDayNight;
}
