/*
 * Works out which files a stage and its cars are loaded from, using the game data, the driver
 * standings and the command line. A stage path is chosen from the podium, rally school, secret
 * stage or ordinary country layout, unless the command line names a stage itself. For a car, the
 * slot is first turned into a car type by the kind of game, and the type then gives the folder and
 * the file prefix. Choosing a super-special opponent this way also records the driver's row in
 * guOpponentDriverRow, which the plain query for the opponent's car does not do.
 */
#include "game/flow/stagefolders.h"

#include "common/gamedata.h"
#include "engine/sys/cmd_line.h"
#include "engine/sys/debug.h"
#include "game/flow/gameservices.h"
#include "game/flow/sstest.h"
#include "game/flow/stagecond.h"
#include "game/hud/catseyes.h"
#include "game/hud/rivals.h"
#include "game/hud/standings.h"
#include "game/car/gamebits.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kSource = "Game/C_Files/StageFolders";

constexpr int kCountries = 8;
// The podium sits beside the ordinary stages as number 8 of its country, as in "NZ\\8\\NZ8".
constexpr int kPodiumStageNumber = 8;
constexpr int kSchoolLevels = 3;
constexpr int kSecretStages = 4;
constexpr int kCommandLineStageNumbers = 12;
// A stage's files share a base name of the country's code and the stage's number: "AU1".
constexpr int kCountryCodeLength = 2;
constexpr std::size_t kStageBaseNameLength = kCountryCodeLength + 1;
// Counts the dot and three characters.
constexpr std::size_t kExtensionLength = 4;
// A super-special stage races the recordings its stage folder holds, which a stage named on the
// command line is not given: it is driven as the stage the settings choose.
constexpr int kOrdinaryStages = 6;
constexpr int kChampionship = GAME_MODE_CHAMPIONSHIP;
constexpr int kTimeTrial = GAME_MODE_TIME_TRIAL;
constexpr int kSchoolCarType = 2;

// The position in this list is the country number used in the rally byte and returned by
// CommandLineStageOf, so the order must not change.
constexpr std::array<const char*, kCountries> kCountryFolders = {"NZ", "GR", "MC", "AU", "SW", "CO", "IN", "UK"};
constexpr std::array<const char*, kSchoolLevels> kSchoolLevelNames = {"EASY", "MEDIUM", "HARD"};
constexpr std::array<const char*, kSecretStages> kSecretStagePaths = {
    "SECRET\\DANGER\\DANGER", "SECRET\\MILEHIGH\\MILEHIGH", "SECRET\\KORVAL\\KORVAL", "SECRET\\TROUT\\TROUT",
};
constexpr std::array<const char*, kCarTypes> kCarCodes = {
    "KES", "LUM", "BRE", "TRI", "TR3", "MK2", "SOR", "KV", "VLC", "KAI", "TUN", "VOL", "M4R", "ZEP",
};
constexpr const char* kCarFolderName = "";


// Writes the text and returns true, or reports and leaves the buffer as it was when the text
// does not fit.
bool WriteBounded(char* buffer, int size, const char* text)
{
    // The terminator needs a byte too: "NZ\\3\\NZ3" has 8 characters and is refused by a buffer of
    // 8.
    if (buffer == nullptr || size <= 0 || std::strlen(text) >= static_cast<std::size_t>(size)) {
        QvTryBoolFailed("Path does not fit its buffer", __LINE__, kSource);
        return false;
    }
    std::strcpy(buffer, text);
    return true;
}

// Takes the stage number counted from one. Country 3 with number 2 gives "AU\\2\\AU2". On an
// invalid country the text is not written, so the caller must not use it.
bool CountryStagePath(char* text, int size, int country, int stageNumber)
{
    if (country < 0 || country >= kCountries) {
        QvTryBoolFailed(QvFormatString("Invalid country %d", country), __LINE__, kSource);
        return false;
    }
    const char* code = kCountryFolders[country];
    std::snprintf(text, static_cast<std::size_t>(size), "%s\\%d\\%s%d", code, stageNumber, code, stageNumber);
    return true;
}

// Falls back to type 0 after reporting, so that the result can index kCarCodes.
int ValidCarType(int carType)
{
    if (carType >= 0 && carType < kCarTypes)
        return carType;
    QvTryBoolFailed(QvFormatString("Invalid car type %d", carType), __LINE__, kSource);
    return 0;
}

int LocalPlayerCar(int player)
{
    if (player < 0 || player > 1)
        return 0;
    return ValidCarType(gpGame_Data->aPlayers[player].uCarType & 0x0F);
}

// A row outside the roster, such as a negative one, quietly gives car type 0.
int DriverCar(int driverRow)
{
    if (driverRow < 0 || driverRow >= kDriverRows)
        return 0;
    return ValidCarType(gaDriverRoster[driverRow].uCarIndex);
}

int PodiumCar(int carSlot)
{
    if (carSlot > 2)
        return 0;
    const int place = carSlot + 1;
    // From rally 7 on the places come from the championship standings, and before that from the
    // driver totals. A place held by a local player takes the car from the player's settings
    // instead of the roster; the second player is only looked for in the totals branch with two
    // viewports.
    if (RallyOf(gpGame_Data->uRallyStage) >= 7) {
        if (ChampionshipPosition(gnPlayerDriverRow[0]) == place)
            return LocalPlayerCar(0);
        return DriverCar(DriverAtChampionshipPosition(place));
    }
    if (DriverPositionByTotal(gnPlayerDriverRow[0]) == place)
        return LocalPlayerCar(0);
    if (gnNumViewports == 2 && DriverPositionByTotal(gnPlayerDriverRow[1]) == place)
        return LocalPlayerCar(1);
    const int row = DriverAtTotalPosition(place);
    const int carType = DriverCar(row);
    QvLog(QvFormatString("Doing player %d...  car type set to %d, player index: %d", carSlot + 1, carType, row));
    return carType;
}

int SuperSpecialUnlockCar()
{
    const int country = RallyOf(gpGame_Data->uRallyStage);
    for (int i = 0; i < kSuperSpecialCountries; ++i) {
        if (SuperSpecialUnlockTable[i] == country)
            return SuperSpecialUnlockTable[kSuperSpecialCountries + i];
    }
    return 0;
}

// Stores the opponent's row as a side effect, with 0 standing in for a negative row, while the car
// lookup still gets the original row.
int OpponentCar(int player)
{
    const int row = SuperSpecialOpponentRow(player);
    guOpponentDriverRow[player] = static_cast<std::uint8_t>(row < 0 ? 0 : row);
    return DriverCar(row);
}

// The order of the cases decides: the podium comes first, then the school's fixed car, then the
// championship's unlock car for slots from 2 up, and only then the pairing of players with
// opponents. Moving the unlock test below the pairing would give those slots a player or an
// opponent in a one-player game.
int CarTypeForSlot(int carSlot)
{
    if (boThisIsPodiumStage && !gboInRallySchool)
        return PodiumCar(carSlot);
    if (gboInRallySchool)
        return kSchoolCarType;
    const int kind = gpGame_Data->uMode & MODE_GAME_MASK;
    if (kind == kChampionship && carSlot >= 2 && IsSuperSpecialStage())
        return SuperSpecialUnlockCar();
    if (IsSuperSpecialStage() && !IsTwoPlayerGame()) {
        // Slots come in pairs, the player in the even one and the opponent in the odd one: slot 2
        // is player 1, and slot 3 is that player's opponent. In an alternating time trial the slot
        // number is the player number instead.
        const int player = carSlot / 2;
        if (IsTwoPlayerAlternate() && kind == kTimeTrial)
            return LocalPlayerCar(carSlot);
        if (carSlot % 2 == 0)
            return LocalPlayerCar(player);
        return OpponentCar(player);
    }
    return LocalPlayerCar(carSlot);
}

// The car type indexes the table unchecked, so callers pass it through ValidCarType first. Type 0
// by night gives the prefix "KESNIGHT". If the folder does not fit, the prefix is left unwritten
// as well.
bool WriteCarPaths(int carType, const char* lighting, char* folder, int folderSize, char* prefix, int prefixSize)
{
    char text[kCarFolderSize];
    std::snprintf(text, sizeof text, "OBJECTS\\CARS\\%s", kCarFolderName);
    if (!WriteBounded(folder, folderSize, text))
        return false;
    std::snprintf(text, sizeof text, "%s%s", kCarCodes[carType], lighting);
    return WriteBounded(prefix, prefixSize, text);
}

}  // namespace

int CommandLineSaveSlot()
{
    if (gnNumCommandLineParams < 1)
        return -1;
    const char* word = GetCommandLineParameter(0);
    if (word == nullptr)
        return -1;
    // Comparing with the printed number accepts only the exact spellings "0" to "11"; "07", "12"
    // and "3x" all give -1.
    for (int n = 0; n < kCommandLineStageNumbers; ++n) {
        char number[4];
        std::snprintf(number, sizeof number, "%d", n);
        if (std::strcmp(word, number) == 0)
            return n;
    }
    return -1;
}

bool CommandLineNamesStage()
{
    if (gnNumCommandLineParams < 1 || CommandLineSaveSlot() >= 0)
        return false;
    const char* word = GetCommandLineParameter(0);
    if (word == nullptr)
        return false;
    const std::size_t length = std::strlen(word);
    // The length is tested first, so that the index of the dot is only formed for a word of
    // accepted length.
    if (length < kMinCommandLineStageLength || length > kMaxCommandLineStageLength || word[length - 4] != '.') {
        QvTryBoolFailed(QvFormatString("Command-line stage path refused: %d characters, not %d to %d with an extension",
                                       static_cast<int>(length), kMinCommandLineStageLength,
                                       kMaxCommandLineStageLength),
                        __LINE__, kSource);
        return false;
    }
    return true;
}

// Takes the name after the last slash of either kind, so "tracks/au3.xyz" gives country 3 and
// stage 2, counted from zero. The comparison ignores case. The outputs are only written on
// success; a name of another length, an unknown code or a number outside 1 to 6 gives false.
bool CommandLineStageOf(int* country, int* stage)
{
    if (!CommandLineNamesStage())
        return false;
    const char* word = GetCommandLineParameter(0);
    const char* base = word;
    for (const char* c = word; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/')
            base = c + 1;
    }
    const std::size_t length = std::strlen(base);
    if (length != kStageBaseNameLength + kExtensionLength)
        return false;
    const int number = base[kCountryCodeLength] - '0';
    for (int c = 0; c < kCountries; ++c) {
        if (strncasecmp(base, kCountryFolders[c], kCountryCodeLength) == 0 && number >= 1 &&
            number <= kOrdinaryStages) {
            *country = c;
            *stage = number - 1;
            return true;
        }
    }
    return false;
}

// The first half holds countries and the second half the car type for each, at the same offset.
// With four countries, country 5 is found at index 2 and gets entry 6, car type 8.
const BYTE SuperSpecialUnlockTable[2 * kSuperSpecialCountries] = {1, 3, 5, 7, 5, 4, 8, 3};

int SuperSpecialOpponentRow(int player)
{
    const int e = DriverPositionByTotal(gnPlayerDriverRow[player & 1]) - 1;
    // Neighbours in the standings race each other: e counts from zero, so third place (2) meets
    // fourth (3) and the reverse.
    int p = e % 2 == 0 ? e + 1 : e - 1;
    if (IsTwoPlayerAlternate()) {
        const int other = DriverPositionByTotal(gnPlayerDriverRow[(player & 1) ^ 1]) - 1;
        // When both players fall in the same pair they would meet each other, so each is moved to
        // the next pair: 2 and 3 become 4 and 5. Pair 7 steps back instead, 14 and 15 becoming 12
        // and 13.
        if (other / 2 == e / 2)
            p = e / 2 == 7 ? e - 2 : e + 2;
    }
    return DriverAtTotalPosition(p + 1);
}

int SuperSpecialOpponentCar(int player)
{
    return DriverCar(SuperSpecialOpponentRow(player));
}
std::uint8_t guOpponentDriverRow[2] = {};

// Returns 1 only when the command line names the stage, and then leaves the buffer untouched. A
// result of 0 covers both a written path and a failure that was reported.
int GetStageFolderName(char* buffer, int size)
{
    if (CommandLineNamesStage()) {
        QvLog("GETTING IN HERE !!!!!!!!!!!!!!!!!!!!!!!!!!!");
        return 1;
    }
    char text[kStageFolderSize];
    const int country = RallyOf(gpGame_Data->uRallyStage);
    const int stage = StageOf(gpGame_Data->uRallyStage);
    if (boThisIsPodiumStage) {
        if (!CountryStagePath(text, sizeof text, country, kPodiumStageNumber))
            return 0;
        QvLog(QvFormatString("\nPodium filename : %s\n", text));
    } else if (gboInRallySchool) {
        // Bits 3 and 4 hold the level and the bits above them the task, counted from zero. The
        // state 0x4A gives level 1 and task 3, so the path ends in "MEDIUM\\TASK3\\TASK3".
        int level = (gpGame_Data->uSchoolState >> 3) & 3;
        if (level >= kSchoolLevels) {
            QvTryBoolFailed(QvFormatString("Invalid rally-school level %d", level), __LINE__, kSource);
            level = 0;
        }
        const int task = (gpGame_Data->uSchoolState >> 5) + 1;
        std::snprintf(text, sizeof text, "RALLSCHL\\TRACKS\\%s\\TASK%d\\TASK%d", kSchoolLevelNames[level], task, task);
    } else if (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT) {
        if (stage >= kSecretStages) {
            QvTryBoolFailed(QvFormatString("Invalid secret stage %d", stage), __LINE__, kSource);
            return 0;
        }
        std::snprintf(text, sizeof text, "%s", kSecretStagePaths[stage]);
    } else if (!CountryStagePath(text, sizeof text, country, stage + 1)) {
        return 0;
    }
    WriteBounded(buffer, size, text);
    return 0;
}

int SetPlayerCarTypes(int carSlot, char* folder, int folderSize, char* prefix, int prefixSize)
{
    // Only the night value selects the night files; the other times of day share the day set.
    const char* lighting = GetStageTimeOfDay() == kTimeOfDayNight ? "NIGHT" : "DAY";
    // Checked here once more because the unlock table's entries come back without a check of their
    // own.
    const int carType = ValidCarType(CarTypeForSlot(carSlot));
    WriteCarPaths(carType, lighting, folder, folderSize, prefix, prefixSize);
    return carType;
}

int GetCarObjectPaths(int netPlayer, char* folder, int folderSize, char* prefix, int prefixSize)
{
    if (netPlayer < 0 || netPlayer >= kNetPlayers) {
        QvTryBoolFailed(QvFormatString("Invalid network player %d", netPlayer), __LINE__, kSource);
        netPlayer = 0;
    }
    const int carType = ValidCarType(gpGame_Data->NetPlayers.aPlayers[netPlayer].uCarType & 0x0F);
    // Network cars take the day files whatever the stage's time of day. The type is returned even
    // when a path did not fit.
    WriteCarPaths(carType, "DAY", folder, folderSize, prefix, prefixSize);
    return carType;
}
