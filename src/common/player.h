// The player records shared by the game record, the in-game block and the network players.
// They are stored whole in the settings file and the save slots, so every offset is fixed.
#pragma once

#include "host/win32/windef.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

constexpr int kPlayerNameSize = 12;
constexpr int kControlSlots = 8;

// A player's controller and the keys bound to its eight input actions.
struct PLAYER_CONTROLS {
    BYTE uOptionFlags;               // bits 0-2 controller options, bit 3 force feedback
    BYTE uUnused1;
    WORD uControllerNumber;          // 0-1 a keyboard, higher a joystick number + 1
    std::int32_t nControllerType;    // -1 none
    std::int32_t anSetupValues[6];
    WORD auActionCodes[kControlSlots];
    BYTE auUnused48[4];
    std::int32_t anKeyCodes[kControlSlots];
};
static_assert(sizeof(PLAYER_CONTROLS) == 84);
static_assert(offsetof(PLAYER_CONTROLS, uControllerNumber) == 2);
static_assert(offsetof(PLAYER_CONTROLS, nControllerType) == 4);
static_assert(offsetof(PLAYER_CONTROLS, anSetupValues) == 8);
static_assert(offsetof(PLAYER_CONTROLS, auActionCodes) == 32);
static_assert(offsetof(PLAYER_CONTROLS, anKeyCodes) == 52);

constexpr BYTE PLAYER_CONTROLS_FORCE_FEEDBACK = 0x08;

// One car set-up choice: byte 0 bits 0-5 a value of the set-up screen, byte 1 bits 0-2 the
// chosen setting and bits 3-5 a second value of that screen.
struct SETUP_PAIR {
    BYTE uValue;
    BYTE uSetting;
};

// One repair group: bits 0-5 repair minutes, bits 0-6 condition in per cent, bits 0-6 the
// set-up screen's copy of the condition; the top bits are kept on every write.
struct REPAIR_GROUP {
    BYTE uRepairMinutes;
    BYTE uCondition;
    BYTE uScreenCondition;
};

constexpr int kSetupPairs = 5;
constexpr int kRepairGroups = 5;

// The fields of a set-up choice and a repair group.
constexpr BYTE kSetupCostMask = 0x3F;
constexpr BYTE kSetupChoiceMask = 0x07;
constexpr BYTE kSetupEntryChoiceMask = 0x38;
constexpr int kSetupEntryChoiceShift = 3;
constexpr BYTE kRepairMinutesMask = 0x3F;
constexpr BYTE kConditionMask = 0x7F;
constexpr int kFullCondition = 100;
constexpr int kDamageLevels = 13;

struct PLAYER_INFO {
    char szName[kPlayerNameSize];    // at most 11 characters, terminated
    char szShortName[4];
    PLAYER_CONTROLS Controls;
    SETUP_PAIR aSetup[kSetupPairs];  // tyres, suspension, brakes, steering, gear ratios
    REPAIR_GROUP aRepair[kRepairGroups];
    BYTE auCarriedDamage[kDamageLevels];
    BYTE uCarType;                   // bits 0-3 car type, bit 4 gearbox, bits 5-7 kept
    BYTE uViewFlags;
    DWORD uPlayerId;                 // network identity
    DWORD uActive;
    DWORD uJoining;
    DWORD uNetResult;
};
static_assert(sizeof(PLAYER_INFO) == 156);
static_assert(offsetof(PLAYER_INFO, szShortName) == 12);
static_assert(offsetof(PLAYER_INFO, Controls) == 16);
static_assert(offsetof(PLAYER_INFO, aSetup) == 100);
static_assert(offsetof(PLAYER_INFO, aRepair) == 110);
static_assert(offsetof(PLAYER_INFO, auCarriedDamage) == 125);
static_assert(offsetof(PLAYER_INFO, uCarType) == 138);
static_assert(offsetof(PLAYER_INFO, uViewFlags) == 139);
static_assert(offsetof(PLAYER_INFO, uPlayerId) == 140);
static_assert(offsetof(PLAYER_INFO, uActive) == 144);
static_assert(offsetof(PLAYER_INFO, uJoining) == 148);
static_assert(offsetof(PLAYER_INFO, uNetResult) == 152);

constexpr BYTE PLAYER_CAR_TYPE_MASK = 0x0F;
constexpr BYTE PLAYER_GEARBOX_BIT = 0x10;

// The stages of one rally: which are to be driven, and how many it has.
struct RALLY_STAGE_SET {
    BYTE uStageMask;                 // bit s = stage s is driven
    BYTE uStageCount;                // bits 0-3 stage count, bits 4-7 a championship value
};
static_assert(sizeof(RALLY_STAGE_SET) == 2);

constexpr int kNetPlayers = 7;

struct NET_PLAYER_BLOCK {
    DWORD uLinkValue;
    DWORD uSystemFlag;
    PLAYER_INFO aPlayers[kNetPlayers];
    BYTE uNetOptions;
    BYTE uNetRate;
    BYTE auUnused[2];
};
static_assert(sizeof(NET_PLAYER_BLOCK) == 1104);
static_assert(offsetof(NET_PLAYER_BLOCK, aPlayers) == 8);
static_assert(offsetof(NET_PLAYER_BLOCK, uNetOptions) == 1100);
static_assert(offsetof(NET_PLAYER_BLOCK, uNetRate) == 1101);

// Copies a name into a fixed field of `size` bytes, cut to fit and always terminated. Control
// characters become spaces: a name field in the settings file holds text only, and one that
// does not makes the next start refuse the whole file.
void CopyBoundedName(char* destination, int size, const char* source);
