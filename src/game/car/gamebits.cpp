#include "game/car/gamebits.h"

std::uint8_t* gpCarGameData = nullptr;

int gboInRallySchool = 0;
int boThisIsPodiumStage = 0;
int gboFiftyHertz = 0;
int gnNumViewports = 1;
int gboNightStage = 0;
int gboWetStage = 0;
int gboSuperSpecialStage = 0;
int gnGameState = 0;

namespace {

std::uint8_t GameDataByte(int nOffset)
{
    return gpCarGameData == nullptr ? 0 : gpCarGameData[nOffset];
}

}  // namespace

int IsBonusBit(int nByte, int nBit)
{
    return (GameDataByte(nByte) >> nBit) & 1;
}

int IsSecretStageEvent()
{
    return (GameDataByte(kGameDataModeByte) >> 6) & 1;
}

int GetPlayerArrangement()
{
    return (GameDataByte(kGameDataModeByte) >> 2) & 7;
}

std::uint8_t GetPlayerInfoByte(int nSlot, int nOffset)
{
    if (nSlot < 0 || nSlot > 1 || nOffset < 0 || nOffset >= kPlayerInfoSize)
        return 0;
    return GameDataByte(kGameDataPlayerInfo + nSlot * kPlayerInfoSize + nOffset);
}

int GetSchoolLevel()
{
    return (GameDataByte(kGameDataSchoolByte) >> 3) & 3;
}

int GetSchoolTask()
{
    return (GameDataByte(kGameDataSchoolByte) >> 5) & 7;
}

int (*gpfnGameRand)() = nullptr;

int GameRand()
{
    return gpfnGameRand != nullptr ? gpfnGameRand() : 0;
}
