/*
 * Lets a player type a name before a game and acts on the typed line. An Initialise function calls
 * OpenNameEntry, which loads the stored name and starts two slide-in wipes, then the menus for
 * leaving and accepting are set. NameEntryMenu_Handler moves the boxes and, once both rest, calls
 * NameEntryMenu_KeyInput, which edits the shared line and passes it to TakeLine on Return.
 * TakeLine tries it as a bonus name, then as an entrant code, and only then keeps it as the name.
 * With two local players the menu leads back to itself, and gnNextPlayer carries the turn to the
 * next opening.
 */
#include "frontend/nameentry.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "common/records.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "engine/sys/wipe.h"
#include "frontend/carselect.h"
#include "frontend/frontend.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/setupmenus.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"
#include "host/win32/keyboard.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::int32_t kOne = 0x10000;
constexpr int kWipeSteps = 15;
constexpr std::int32_t kChampionshipNameBoxX = 33947;
constexpr std::int32_t kNameBoxX = 32768;
constexpr std::int32_t kPanelY = 13107;
constexpr std::int32_t kTextX = 14417;
constexpr std::int32_t kTextY = 17694;
constexpr std::int32_t kLineX = 5242;
constexpr std::int32_t kLineY = 30146;
constexpr std::int32_t kLineWidth = 19660;
constexpr int kNamePanel = 2;
constexpr int kPlayerText = 95;
constexpr int kEnterNameText = 96;
constexpr int kTextStyle = ALIGN_TOP | ALIGN_CENTRE;
constexpr int kSummaryStyle = ALIGN_TOP | ALIGN_RIGHT;
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr QV_RECT kChampionshipCarView = {123, 64, 182, 128};
constexpr QV_RECT kRallyCarView = {100, 300, 182, 128};
constexpr int kNoKey = -1;
constexpr int kShortNameLength = 3;

// The bonus names live in the program scrambled, as UnscrambleString reads them.
struct BONUS_NAME {
    char szScrambled[NAME_LINE_SIZE];
};

constexpr BONUS_NAME Scrambled(const char* plain)
{
    // The value starts all zero and at most 11 of its 12 bytes are written, so the last one stays
    // a terminator; LOW GRAVITY uses all 11.
    BONUS_NAME name{};
    for (int i = 0; i < NAME_LINE_LENGTH && plain[i] != '\0'; ++i)
        name.szScrambled[i] = static_cast<char>(plain[i] ^ UNSCRAMBLE_KEY);
    return name;
}

// Position matters: entry n stands at index n - 1 here and, from entry 2 on, its toggle at
// kBonusToggles[n - 2], so a name added or moved needs the same change there.
constexpr BONUS_NAME kBonusNames[BONUS_NAMES] = {
    Scrambled("OPEN ROADS"), Scrambled("SHOWROOM"),   Scrambled("BIG BANG"),    Scrambled("GREMLINS"),
    Scrambled("PAINT POT"),  Scrambled("FEATHER"),    Scrambled("TINY CARS"),   Scrambled("BACKWARDS"),
    Scrambled("GRID LOCK"),  Scrambled("MIRROR"),     Scrambled("STORMY"),      Scrambled("NIGHT OWL"),
    Scrambled("JELLY"),      Scrambled("HOVERCRAFT"), Scrambled("ROCK SOLID"),  Scrambled("BALLOONS"),
    Scrambled("QUICK TALK"), Scrambled("SLOW MOTION"), Scrambled("LOW GRAVITY"), Scrambled("MILLENNIUM"),
    Scrambled("ZEPHYR"),     Scrambled("QUARRY"),     Scrambled("LONG MILE"),   Scrambled("SPACE WALK"),
    Scrambled("TROUT LAKE"), Scrambled("SIGNWRITER"),
};

// A toggled bit of the game record's bytes 43 to 48, and a second one some entries toggle with
// it (a second byte of 0 is none).
struct BONUS_TOGGLE {
    int byte;
    BYTE mask;
    int alsoByte;
    BYTE alsoMask;
};

// Entries 2 to 26; entry 1 opens every country and special stage instead.
constexpr BONUS_TOGGLE kBonusToggles[BONUS_NAMES - 1] = {
    {48, 0x08, 0, 0},    {44, 0x40, 0, 0},    {44, 0x80, 0, 0},    {45, 0x01, 0, 0}, {45, 0x02, 0, 0},
    {45, 0x04, 0, 0},    {45, 0x08, 0, 0},    {45, 0x10, 0, 0},    {45, 0x20, 0, 0}, {45, 0x40, 0, 0},
    {45, 0x80, 0, 0},    {46, 0x01, 0, 0},    {46, 0x02, 0, 0},    {46, 0x08, 0, 0}, {46, 0x20, 0, 0},
    {46, 0x80, 0, 0},    {47, 0x02, 0, 0},    {47, 0x04, 0, 0},    {47, 0x08, 44, 0x10},
    {48, 0x02, 44, 0x20}, {47, 0x10, 0, 0},   {47, 0x20, 0, 0},    {47, 0x40, 0, 0}, {47, 0x80, 0, 0},
    {48, 0x04, 0, 0},
};
// Byte 43 is auBonus[0], so byte 48 in the toggles above is auBonus[5].
constexpr int kFirstBonusByte = 43;

constexpr BYTE kSpecialProgressMask = 0x0E;
// The progress sits in bits 1 to 3: 5 << 1 is 0x0A, inside the mask 0x0E.
constexpr BYTE kEverySpecialStage = 5 << 1;
constexpr BYTE kEveryCountryAtEverySkill = 8 << 4;
constexpr BYTE kSchoolProgressMask = 0x1F;
// Two fields share the mask 0x1F: 2 in bits 0 and 1, and 4 in bits 2 to 4, together 0x12.
constexpr BYTE kWholeSchool = 2 | (4 << 2);

// The line belongs to the tick; the drawing copies it inside the no-interrupt section.
char gszLine[NAME_LINE_SIZE] = {};
std::atomic<int> gnPlayer{0};
// Kept apart from gnPlayer so that the entry sliding out goes on showing its own player;
// OpenNameEntry copies it into gnPlayer.
std::atomic<int> gnNextPlayer{0};
bool gboClearOnFirstKey = true;
bool gboLatch = false;
std::atomic<bool> gboLeaving{false};
// Both targets are set when a name entry menu is initialised and must be in place before the first
// key is taken.
QV_MENU* gpCancelTarget = nullptr;
QV_MENU* gpAcceptTarget = nullptr;
std::int32_t gnNameBoxBase = kNameBoxX;
std::atomic<std::int32_t> gnNameBoxX{kNameBoxX + kOne};
BYTE guNameBoxWipe = QV_NO_WIPE;
BYTE guInfoBoxWipe = QV_NO_WIPE;
// The state the last checked line gave its bonus, false when the line was no bonus name.
bool gboBonusState = false;

GAME_INFO& Info()
{
    return *pGameInfo;
}

int Arrangement()
{
    return Info().uArrangement & ARRANGEMENT_PLAYERS_MASK;
}

BYTE& BonusByte(int byte)
{
    return Info().auBonus[byte - kFirstBonusByte];
}

// The XOR flips the bit and the answer is its new state, so typing the same name again undoes it.
bool Toggle(int byte, BYTE mask)
{
    BonusByte(byte) ^= mask;
    return (BonusByte(byte) & mask) != 0;
}

void OpenEverything()
{
    GAME_INFO& info = Info();
    // Only the masked bits are replaced and the neighbours survive: 0x31 becomes 0x3B here, and a
    // uProgress of 0x23 becomes 0x83 below.
    info.auBonus[0] = static_cast<BYTE>((info.auBonus[0] & ~kSpecialProgressMask) | kEverySpecialStage);
    info.uProgress = static_cast<BYTE>((info.uProgress & 0x0F) | kEveryCountryAtEverySkill);
    BYTE& school = info.GameData.uSchoolProgress;
    school = static_cast<BYTE>((school & ~kSchoolProgressMask) | kWholeSchool);
}

// Player 1's pad answers the name entry as Return and Escape do; a keyboard types instead.
int PadKey()
{
    // Slot 0's controller is asked during the second player's entry too.
    const QV_CONTROLLER* controller = QvGetController(Info().aPlayers[0].Controls.uControllerNumber);
    if (controller == nullptr || controller->nType == CONTROLLER_KEYBOARD)
        return 0;
    if (controller->uNewButtons & QV_MENU_SELECT)
        return VK_RETURN;
    if (controller->uNewButtons & QV_MENU_BACK)
        return VK_ESCAPE;
    return 0;
}

bool IsTypedCharacter(int key)
{
    // Windows gives letters, digits and space the key codes of their ASCII characters, capitals
    // for letters, so an accepted key can be stored as a character directly. The number pad's
    // digits have other codes and are not accepted.
    return key == VK_SPACE || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

int PeriodKey()
{
    // The key that types a period depends on the keyboard layout. VkKeyScanA puts the shift state
    // in the high byte, which the mask drops to leave the key code.
    return VkKeyScanA('.') & 0xFF;
}

void KeepPlayerName()
{
    // The full name and the short name both come from the line, the short one from its first three
    // characters: ANNA gives ANN.
    PLAYER_INFO& player = Info().aPlayers[gnPlayer == 1 ? 1 : 0];
    CopyBoundedName(player.szName, kPlayerNameSize, gszLine);
    CopyBoundedName(player.szShortName, kShortNameLength + 1, gszLine);
}

// The line is taken as the player's name; the last player's entry hands the choices over.
void AcceptName(QV_MENU* menu)
{
    KeepPlayerName();
    // A single player, or the second of two, completes the entry: the front end's choices are
    // copied for the game and the turn goes back to player 0. The first of two only passes the
    // turn on.
    if (!HasTwoLocalPlayers(Arrangement()) || gnPlayer == 1) {
        QvLog("Advance to the next player: gpQv_Shared_Data, gpGame_Data");
        CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
        QvSetNextMenu(gpAcceptTarget);
        gnNextPlayer = 0;
    } else {
        QvSetNextMenu(gpAcceptTarget);
        gnNextPlayer = 1;
    }
}

void TakeLine(QV_MENU* menu)
{
    // This check comes first and has effects: a match has already switched the bonus when it
    // returns, so it must run just once per line.
    if (CheckCheatName(gszLine)) {
        // Leading back to the same menu restarts the entry. gnNextPlayer is left alone, so the
        // same player is asked again, and the stored name replaces the bonus name in the line.
        QvSetNextMenu(menu);
        if (gboBonusState)
            PlayCheatWordSound();
        else
            PlayCheatOffSound();
        return;
    }
    if (CheckEntrantCode(gszLine)) {
        Info().uEntrantCode = static_cast<WORD>(EntrantCodeNumber(gszLine));
        QvSetNextMenu(menu);
        PlayCompoSound();
        return;
    }
    AcceptName(menu);
}

// Where the entry leads when it is left or completed, by the arrangement and the player.
void ChooseTargets(QV_MENU* menu, QV_MENU* setup, QV_MENU* onePlayerGoal)
{
    const int arrangement = Arrangement();
    QV_MENU* parent = setup;
    gpCancelTarget = setup;
    // A network game goes to the connection menu first, before the test for two local players.
    if (arrangement == NETWORK_HOST || arrangement == NETWORK_JOIN) {
        gpAcceptTarget = &NetConnectionMenu;
    } else if (!HasTwoLocalPlayers(arrangement)) {
        gpAcceptTarget = onePlayerGoal;
    } else if (gnPlayer == 0) {
        // The first of two players is followed by this same menu, opened for the second.
        gpAcceptTarget = menu;
    } else {
        // For the second player, going back means the first player's entry, which is this menu
        // again; Escape resets gnNextPlayer to make that so.
        parent = menu;
        gpCancelTarget = menu;
        gpAcceptTarget = onePlayerGoal;
    }
    QvSetMenuParent(menu, parent);
}

void OpenNameEntry(QV_MENU* menu, const QV_RECT& carView, std::int32_t nameBoxBase, const char* log)
{
    gboClearOnFirstKey = true;
    gboLatch = false;
    gboLeaving = false;
    FrontendViewport = carView;
    // The turn is taken before the name is loaded, since it picks whose name fills the line;
    // ChooseTargets reads gnPlayer as well and so has to run after this function.
    gnPlayer = gnNextPlayer.load();
    SetNameLine(Info().aPlayers[gnPlayer == 1 ? 1 : 0].szName);
    gnNameBoxBase = nameBoxBase;
    // Both boxes start a whole kOne away from their rest, the name box to the right and the info
    // box to the left, so a frame drawn before the first handler step does not show them in place.
    gnNameBoxX = nameBoxBase + kOne;
    gnInfoBoxX = CurrentSetupLayout().nBoxX - kOne;
    gnInfoBoxY = CurrentSetupLayout().nBoxY;
    QvStartWipe(&guNameBoxWipe, 2, kWipeSteps, 0, kOne, 0, 0);
    if (log != nullptr)
        QvLog(log);
    QvStartWipe(&guInfoBoxWipe, 2, kWipeSteps, 0, kOne, 0, 0);
    if (log != nullptr)
        QvLog(log);
    PlayMenuBoxMoveSound();
}

}  // namespace

void ResetNameEntryPlayers()
{
    gnPlayer = 0;
    gnNextPlayer = 0;
}

void SetNextNameEntryPlayer(int player)
{
    gnNextPlayer = player == 1 ? 1 : 0;
}

int GetNameEntryPlayer()
{
    return gnPlayer;
}

const char* GetNameLine()
{
    // This is the live buffer, not a copy: its text changes with the next edit.
    return gszLine;
}

void SetNameLine(const char* text)
{
    // The line is cleared before the copy, so text must not point into gszLine itself; passing
    // GetNameLine() would leave the line empty.
    std::memset(gszLine, 0, sizeof gszLine);
    CopyBoundedName(gszLine, NAME_LINE_SIZE, text);
}

void AppendNameChar(char character)
{
    const std::size_t length = std::strlen(gszLine);
    // A character typed into a full line is dropped. At length 10 the new one goes to index 10 and
    // the zero after it to index 11, the last byte.
    if (length >= static_cast<std::size_t>(NAME_LINE_LENGTH))
        return;
    gszLine[length] = character;
    std::memset(gszLine + length + 1, 0, sizeof gszLine - length - 1);
}

void RemoveNameChar()
{
    const std::size_t length = std::strlen(gszLine);
    // An empty line stays as it is; without the test the index would wrap below zero.
    if (length > 0)
        gszLine[length - 1] = '\0';
}

bool CheckEntrantCode(const char* line)
{
    // The exact length is checked first, so the fixed positions read below all lie within the
    // line.
    if (std::strlen(line) != ENTRANT_CODE_LENGTH || std::strncmp(line, "VEV", 3) != 0)
        return false;
    for (int i = 3; i < ENTRANT_CODE_LENGTH; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
    }
    // The digits are known to be good by now, which EntrantCodeNumber relies on. The check digit
    // itself, at index 7, is not part of the number.
    return line[ENTRANT_CODE_LENGTH - 1] == ComputeEntrantCodeCheckChar(EntrantCodeNumber(line));
}

int EntrantCodeNumber(const char* line)
{
    // Reads indexes 3 to 6 without checking them: 0427 runs through 0, 4, 42 and 427. The result
    // is at most 9999, which fits the WORD it is stored in.
    int number = 0;
    for (int i = 3; i < ENTRANT_CODE_LENGTH - 1; ++i)
        number = number * 10 + (line[i] - '0');
    return number;
}

bool CheckCheatName(const char* line)
{
    for (int entry = 1; entry <= BONUS_NAMES; ++entry) {
        // The whole line must match, capitals and spaces included; a bonus name with anything
        // added is an ordinary name.
        if (std::strcmp(line, UnscrambleString(kBonusNames[entry - 1].szScrambled)) != 0)
            continue;
        // The first entry sets progress instead of flipping a bit, so repeating it changes nothing
        // and its state is on each time.
        if (entry == 1) {
            OpenEverything();
            gboBonusState = true;
            return true;
        }
        const BONUS_TOGGLE& toggle = kBonusToggles[entry - 2];
        // For entry 2, SHOWROOM, this is index 0: bit 0x08 of byte 48. Where a second bit is
        // flipped as well, the state reported is still the first one's.
        gboBonusState = Toggle(toggle.byte, toggle.mask);
        if (toggle.alsoByte != 0)
            Toggle(toggle.alsoByte, toggle.alsoMask);
        return true;
    }
    gboBonusState = false;
    return false;
}

bool GetLastBonusState()
{
    return gboBonusState;
}

const char* BonusName(int entry)
{
    // Entries count from 1; a number outside 1 to 26 gives an empty string, not a read past the
    // table.
    return entry >= 1 && entry <= BONUS_NAMES ? UnscrambleString(kBonusNames[entry - 1].szScrambled) : "";
}

void ChampionshipNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OpenNameEntry(menu, kChampionshipCarView, kChampionshipNameBoxX, "Init ChampionshipNameEntryMenu_Initialise 1");
    // The championship's targets are fixed and do not depend on the arrangement or the player, so
    // ChooseTargets is not used.
    gpCancelTarget = &ChampionshipSetupMenu;
    gpAcceptTarget = &StartGameMenu;
}

void RallyNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OpenNameEntry(menu, kRallyCarView, kNameBoxX, "Init RallyNameEntryMenu_Initialise 1");
    ChooseTargets(menu, &RallySetupMenu, &StartGameMenu);
}

void TimeTrialNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OpenNameEntry(menu, kRallyCarView, kNameBoxX, nullptr);
    // A time trial goes on to choose its stage where a rally would start the game.
    ChooseTargets(menu, &TimeTrialSetupMenu, &SelectYourStageMenu);
}

void NameEntryMenu_Handler(QV_MENU* menu)
{
    // Despite the function's name, a true answer is used here as the wipe still running, with a
    // value to read.
    const bool nameBoxMoving = QvIsWipeFinished(&guNameBoxWipe);
    const bool infoBoxMoving = QvIsWipeFinished(&guInfoBoxWipe);
    if (nameBoxMoving)
        gnNameBoxX = gnNameBoxBase + QvGetWipeValue(guNameBoxWipe);
    if (infoBoxMoving) {
        // The wipe's value is subtracted here and added for the name box, which makes the two
        // slide from opposite sides.
        gnInfoBoxX = CurrentSetupLayout().nBoxX - QvGetWipeValue(guInfoBoxWipe);
        gnInfoBoxY = CurrentSetupLayout().nBoxY;
    }
    // Keys wait until both boxes rest; gboLeaving keeps them shut out after the closing wipes have
    // run down.
    if (!nameBoxMoving && !infoBoxMoving && !gboLeaving)
        NameEntryMenu_KeyInput(menu);
}

void NameEntryMenu_KeyInput(QV_MENU* menu)
{
    int key = PadKey();
    if (key == 0)
        key = GetFrontendMenuKey();
    // Nothing is taken until all keys have been seen released once, so the key press that opened
    // the menu does not also answer it.
    if (!gboLatch && QvGetPressedKey(nullptr) != kNoKey)
        return;
    gboLatch = true;
    // The first key other than Return or Escape, even a delete, wipes the stored name so that
    // typing starts fresh. Return as the first key accepts that name unchanged.
    if (key != VK_ESCAPE && key != VK_RETURN && key != 0 && gboClearOnFirstKey) {
        SetNameLine("");
        gboClearOnFirstKey = false;
    }
    if (IsTypedCharacter(key))
        AppendNameChar(static_cast<char>(key));
    else if (key == PeriodKey())
        AppendNameChar('.');
    else if (key == VK_DELETE || key == VK_BACK)
        RemoveNameChar();
    if (key == VK_ESCAPE) {
        // Dropping the latch makes the next input wait for this key to be released.
        gboLatch = false;
        QvSetNextMenu(gpCancelTarget);
        gnNextPlayer = 0;
        return;
    }
    if (key != VK_RETURN)
        return;
    gboLatch = false;
    TakeLine(menu);
}

void NameEntryMenu_Draw(QV_MENU* menu)
{
    if (d2d == nullptr)
        return;
    char line[NAME_LINE_SIZE];
    QvEnterCriticalSection();
    // The tick may edit the line while a frame is drawn, so the frame works from this copy.
    std::memcpy(line, gszLine, sizeof line);
    QvExitCriticalSection();
    line[NAME_LINE_LENGTH] = '\0';

    // The box position and the player are read once, so the whole frame agrees on them even if the
    // tick changes them meanwhile.
    const std::int32_t nameBoxX = gnNameBoxX;
    const int player = gnPlayer;
    DrawPanel(nameBoxX, kPanelY, kNamePanel);
    QV_FONT* font = gpFrontendFonts[FONT_WHITE];
    std::int32_t y = kTextY;
    if (HasTwoLocalPlayers(Arrangement())) {
        char heading[64];
        std::snprintf(heading, sizeof heading, "%s %d", QvGetText(kPlayerText), player + 1);
        // The returned y places the next text below the heading; with one player that text takes
        // the heading's place.
        y = QvPrintTextScaled(nameBoxX + kTextX, y, heading, font, &d2d->BackSurface, kWhite, kTextStyle);
    }
    QvPrintTextScaled(nameBoxX + kTextX, y, QvGetText(kEnterNameText), font, &d2d->BackSurface, kWhite, kTextStyle);
    DrawLcdPanel(nameBoxX + kLineX, kLineY, kLineWidth, line, TRUE);
    CurrentSetupLayout().pDrawTitle(menu);
    const int car = Info().aPlayers[player].uCarType & PLAYER_CAR_TYPE_MASK;
    DrawTurningCar(car, IsCarAvailable(car), true, true);
    DrawSetupSummary(gnInfoBoxX, gnInfoBoxY, Info().uMode & MODE_GAME_MASK, player, RallyOf(Info().uRallyStage),
                     kSummaryStyle);
}

void NameEntryMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    QvStartWipe(&guNameBoxWipe, 3, kWipeSteps, 0, 0, kOne, 0);
    QvStartWipe(&guInfoBoxWipe, 3, kWipeSteps, 0, 0, kOne, 0);
    PlayMenuBoxMoveSound();
    // Stops the handler from taking keys between the end of the closing wipes and the change of
    // menu.
    gboLeaving = true;
}

void NameEntryMenu_Close(QV_MENU* menu)
{
    QvStopWipe(&guNameBoxWipe);
    QvStopWipe(&guInfoBoxWipe);
}
