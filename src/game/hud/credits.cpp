/*
 * Builds a wrapping list of 70 text lines and shows it either as a roll up the screen or as a
 * one-line ticker. BuildCreditsList must run first: it records whether the championship was won,
 * which decides the heading, the finale replay and what StartCredits unlocks. UpdateCredits and
 * UpdateCreditsTicker then move the positions tick by tick, and the draw functions only read them.
 * Roll and ticker share the first-line index, so running one moves the other's place in the list.
 */
#include "game/hud/credits.h"

#include "common/gamedata.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/menu.h"
#include "engine/sys/text.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/welcome.h"
#include "game/hud/endpages.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/Credits";

constexpr int kTextCongratulations = 119;
constexpr int kTextProgrammers = 293;
constexpr int kTextClubmanHeading = 294;
constexpr int kTextClubmanWon = 295;
constexpr int kTextHeading = 296;
constexpr int kTextHeadingWon = 297;
constexpr int kTextDevelopment = 300;
constexpr int kTextDesign = 317;

constexpr int kHeadingLine = 2;
constexpr int kProgrammersLine = 10;
constexpr int kDevelopmentLine = 12;
constexpr int kFirstDeveloperLine = 13;
constexpr int kFirstTesterLine = 44;
constexpr int kDesignLine = 56;
constexpr int kFirstDesignerLine = 57;

constexpr int kHeadingSize = 512;
constexpr int kPathSize = 260;
constexpr int kRollStep = 2;
constexpr int kLineSpacingDivisor = 7;
// The numbers are not the running order: a line slides in, holds, slides out and pauses before the
// next one slides in.
constexpr int kTickerPhaseSlideIn = 0;
constexpr int kTickerPhasePause = 1;
constexpr int kTickerPhaseSlideOut = 2;
constexpr int kTickerPhaseHold = 3;
constexpr int kTickerHoldTicks = 50;
constexpr int kTickerPauseTicks = 20;
constexpr int kTickerStep = 40;
constexpr int kDesignWidth = 640;
constexpr int kFinaleCamera = 9;
constexpr DWORD kLeaveKeys = QV_MENU_SELECT | QV_MENU_BACK;
constexpr int kCentredHungFromTop = 0x12;
constexpr BYTE kYellow[4] = {255, 255, 0, 255};
constexpr BYTE kWonBonusBit = 0x01;
constexpr BYTE kWonOptionBits = OPTIONS_RECORD_CHANGED | OPTIONS_BONUS_EARNED;

constexpr const char* kDevelopers[] = {
    "ALDEN MARSH",   "BRYONY TAIT",   "CASPAR LUND",   "DELIA FORGE",  "EMRYS COLE",    "FENELLA ROOK",
    "GIDEON HALE",   "HESTER VAUGHN", "IVO PELL",      "JUNO ASHBY",   "KIT MORROW",    "LEONIE DRAKE",
    "MILO GRANGER",  "NELL OKAFOR",   "OSWIN REID",    "PERRY LANE",   "QUILLA STONE",  "RUFUS VALE",
    "SABINE HOLT",   "TOBIAS WREN",   "UMA FAIRLEY",   "VANCE HOLLIS", "WILLA CROFT",   "XAVI MORENO",
    "YARA QUINN",    "ZEKE HARROW",   "AMBROSE KEEL",  "BEATRIX NOLL",
};
constexpr const char* kTesters[] = {
    "CORIN BLAKE", "DORIAN FELL", "ESME GARLAND", "FINN HARCOURT", "GRETA INGLE",
    "HUGO JARVIS", "ISLA KEMBLE", "JASPER LOWE",  "KATYA MERCER",  "LIAM NORTHEY",
};
constexpr const char* kDesigners[] = {"MAREN OSBORNE", "NOAH PRESCOTT", "OPAL REDFERN"};
// The counts must fit the gaps between the fixed lines: developers fill 13 to 40 before the rule
// at 41, testers 44 to 53 before 54, designers 57 to 59 before 60.
static_assert(std::size(kDevelopers) == 28 && std::size(kTesters) == 10 && std::size(kDesigners) == 3);

// The heading's last three lines, shown once the championship is won; the program keeps them
// scrambled, each behind the separator that leads it into the heading.
struct SCRAMBLED_HEADING_PART {
    char szSeparator[4];
    ScrambledText<12> Text;
};
static_assert(sizeof(SCRAMBLED_HEADING_PART) == 16);
constexpr SCRAMBLED_HEADING_PART kHeadingParts[] = {{"^^", "THANK YOU"}, {"^", "FOR DRIVING"}, {"^", "WITH US"}};

const char* gapLine[kCreditLines] = {};
char gszHeading[kHeadingSize] = {};

BOOL gboWon = FALSE;
// The roll and the ticker are stepped by the finale's and the demo's ticks and drawn by the
// display.
std::atomic<BOOL> gboRunning{FALSE};
std::atomic<int> gnRollY{0};
std::atomic<int> gnFirstLine{0};
std::atomic<int> gnTickerX{kDesignWidth};
std::atomic<int> gnTickerPreviousX{kDesignWidth};
std::atomic<int> gnTickerDrawnX{kDesignWidth};
int gnTickerPhase = kTickerPhaseSlideIn;
int gnTickerCounter = 0;
BOOL gboTickerStarted = FALSE;

REPLAY_HEADER* gpreplDonut = nullptr;
BOOL gboDonutLoaded = FALSE;

QV_FONT* Font()
{
    return *ResultFontSlot(kTitleFont);
}

int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : kDesignWidth;
}

int ScreenHeight()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 0;
}

void AppendHeading(const char* text)
{
    // Appending starts at the present terminator, so the heading must already be a valid string;
    // text beyond the 512 bytes is cut off.
    const std::size_t used = std::strlen(gszHeading);
    std::snprintf(gszHeading + used, sizeof gszHeading - used, "%s", text != nullptr ? text : "");
}

void BuildHeading()
{
    gszHeading[0] = '\0';
    if (CurrentSkill() == 1) {
        AppendHeading(QvGetText(kTextClubmanHeading));
        if (gboWon)
            AppendHeading(QvGetText(kTextClubmanWon));
        return;
    }
    AppendHeading(QvGetText(kTextHeading));
    if (!gboWon)
        return;
    AppendHeading(QvGetText(kTextHeadingWon));
    for (const SCRAMBLED_HEADING_PART& part : kHeadingParts) {
        AppendHeading(part.szSeparator);
        AppendHeading(UnscrambleString(part.Text.text));
    }
}

void FillNames(int first, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        gapLine[first + i] = names[i];
}

// The fixed lines of the list: rules, gaps, the testers' label and the end markers.
void FillFixedLines()
{
    // Blanks the whole list first, so the language texts have to be put in after this function has
    // run.
    for (const char*& line : gapLine)
        line = "";
    gapLine[11] = gapLine[41] = gapLine[54] = gapLine[60] = "---";
    gapLine[43] = "Q.A.:";
    gapLine[68] = "*";
    gapLine[69] = "  ";
    FillNames(kFirstDeveloperLine, kDevelopers, static_cast<int>(std::size(kDevelopers)));
    FillNames(kFirstTesterLine, kTesters, static_cast<int>(std::size(kTesters)));
    FillNames(kFirstDesignerLine, kDesigners, static_cast<int>(std::size(kDesigners)));
}

int HalfWidth(int line)
{
    return QvStringLength(CreditLine(line), Font()) / 2;
}

void PlaceTickerOffScreen(int line)
{
    // The line is centred on x, so half its width beyond the right edge hides it just outside: 640
    // wide and a half width of 100 give 740. The previous x is set too, or the blend would sweep
    // the text back across the screen.
    const int x = ScreenWidth() + HalfWidth(line);
    gnTickerX = x;
    gnTickerPreviousX = x;
}

}  // namespace

const char* CreditLine(int line)
{
    // The second remainder brings negative numbers into range: -1 gives -1, then 69, and stays 69.
    const char* text = gapLine[((line % kCreditLines) + kCreditLines) % kCreditLines];
    return text != nullptr ? text : "";
}

void LoadDonutReplay(const char* stageFolder)
{
    char data[kPathSize];
    const char* cd = QvGetCDPath();
    std::snprintf(data, sizeof data, "%s", cd != nullptr ? cd : "");
    const std::size_t length = std::strlen(data);
    // The path format below adds its own backslash, so one at the end of the folder is dropped.
    if (length > 0 && data[length - 1] == '\\')
        data[length - 1] = '\0';
    char path[kPathSize];
    gpreplDonut = nullptr;
    const int written = std::snprintf(path, sizeof path, "%s\\%s.DNT", data, stageFolder);
    // A name that was cut short is not opened; the pointer stays null and PlayDonutReplay then
    // does nothing.
    if (written < 0 || written >= static_cast<int>(sizeof path))
        QvTryBoolFailed("The finale replay's name does not fit", __LINE__, kSource);
    else
        gpreplDonut = LoadReplayFile(path);
    gboDonutLoaded = gpreplDonut != nullptr;
    QvLog(QvFormatString(gboDonutLoaded ? "Loaded finale replay %s" : "No finale replay %s", path));
}

void PlayDonutReplay()
{
    // The loaded flag is tested first because it vouches for the pointer read last. While the
    // replay is playing, further calls change nothing.
    if (!gboDonutLoaded || !gboWon || gpreplDonut->boPlaying)
        return;
    SetCameraTarget(1, 0, 0, 0);
    SetCameraMode(0, kFinaleCamera, 0, 0);
    ReplayStartPlayback(gpreplDonut, 0, 0, 0);
}

void BuildCreditsList(int winner)
{
    gboRunning = FALSE;
    // Only the low byte counts as the result, and it must be set before BuildHeading reads it.
    gboWon = (winner & 0xFF) != 0;
    gnRollY = ScreenHeight();
    gnFirstLine = 0;
    FillFixedLines();
    gapLine[0] = QvGetText(kTextCongratulations);
    BuildHeading();
    gapLine[kHeadingLine] = gszHeading;
    gapLine[kProgrammersLine] = QvGetText(kTextProgrammers);
    gapLine[kDevelopmentLine] = QvGetText(kTextDevelopment);
    gapLine[kDesignLine] = QvGetText(kTextDesign);
}

// Raises the stored skill by one after a win, up to 2: 0 becomes 1 and 1 becomes 2. StartCredits
// already calls this, and a further call while gboWon is still set would raise it again.
void UnlockAfterChampionshipWin()
{
    if (!gboWon)
        return;
    BYTE& skillByte = gpGame_Data->Options.uLanguageSkill;
    const int skill = CurrentSkill();
    if (skill == 1 && !(gpGame_Data->auBonus[0] & kWonBonusBit)) {
        gpGame_Data->auBonus[0] |= kWonBonusBit;
        skillByte |= kWonOptionBits;
    }
    // The skill shares its byte with other options, so only its own bits are replaced and the ones
    // set just above survive.
    if (skill < 2)
        skillByte = static_cast<BYTE>((skillByte & ~OPTIONS_SKILL_MASK) | ((skill + 1) << OPTIONS_SKILL_SHIFT));
}

void StartCredits()
{
    UnlockAfterChampionshipWin();
    gboRunning = TRUE;
}

int CreditsRunning()
{
    return gboRunning ? 1 : 0;
}

void ResetCredits()
{
    gboRunning = FALSE;
}

int UpdateCredits()
{
    const QV_CONTROLLER* controller = QvGetController(gpGame_Data->aPlayers[0].Controls.uControllerNumber);
    const bool leave = (ReadMenuKeys(controller != nullptr ? controller->uNewButtons : 0) & kLeaveKeys) != 0;
    // At 50 ticks a second the fade gets 25 ticks, half a second; at other rates it gets 12. The
    // roll still moves on in this tick.
    if (leave)
        FadeOut(TicksPerSecond() == 50 ? 25 : 12);
    const int y = gnRollY - kRollStep;
    const int first = gnFirstLine;
    if (y > -QvStringHeight(CreditLine(first), Font())) {
        gnRollY = y;
    } else {
        // The next line takes over exactly where it was being drawn. On a 480-line screen the
        // spacing is 68, so with a 20-pixel font a line reaching -20 hands over to the next at 48
        // and nothing jumps.
        gnRollY = y + ScreenHeight() / kLineSpacingDivisor;
        gnFirstLine = (first + 1) % kCreditLines;
    }
    return leave ? 1 : 0;
}

void DrawCredits()
{
    if (d2d == nullptr)
        return;
    const int height = ScreenHeight();
    const int spacing = height / kLineSpacingDivisor;
    int line = gnFirstLine;
    // The spacing test ends the loop on a height below 7, where the division gives 0 and y would
    // never advance.
    for (int y = gnRollY; y < height && spacing > 0; y += spacing) {
        QvPrintText(ScreenWidth() / 2, y, CreditLine(line), Font(), &d2d->BackSurface, kYellow, kCentredHungFromTop);
        line = (line + 1) % kCreditLines;
    }
}

int CreditsFirstLine()
{
    return gnFirstLine;
}

int CreditsRollY()
{
    return gnRollY;
}

void ResetCreditsTicker()
{
    gboTickerStarted = FALSE;
}

void UpdateCreditsTicker()
{
    // Saved on every tick, even in the phases that stand still, so that the blend has no movement
    // left over from the last slide.
    gnTickerPreviousX = gnTickerX.load();
    if (!gboTickerStarted) {
        gnFirstLine = kTickerFirstLine;
        gnTickerCounter = 0;
        gboTickerStarted = TRUE;
        PlaceTickerOffScreen(kTickerFirstLine);
        gnTickerPhase = kTickerPhaseSlideIn;
    }
    const int width = ScreenWidth();
    const int step = width * kTickerStep / kDesignWidth;
    switch (gnTickerPhase) {
    case kTickerPhaseSlideIn:
        gnTickerX -= step;
        // The stop is a limit, not an exact place: at 640 wide a line starting at 740 goes down in
        // steps of 40 to 340, which is above 323, and comes to rest at 300.
        if (gnTickerX <= width / 2 + 3)
            gnTickerPhase = kTickerPhaseHold;
        break;
    case kTickerPhaseHold:
        // The count goes up before the test, so the hold ends on its 51st tick and the pause on
        // its 21st.
        if (++gnTickerCounter > kTickerHoldTicks) {
            gnTickerPhase = kTickerPhaseSlideOut;
            gnTickerCounter = 0;
        }
        break;
    case kTickerPhaseSlideOut:
        gnTickerX -= step;
        // Once the centre is more than half a width left of the edge, the line is out of sight and
        // may be exchanged.
        if (gnTickerX < -HalfWidth(gnFirstLine)) {
            const int next = gnFirstLine >= kTickerLastLine ? kTickerFirstLine : gnFirstLine + 1;
            gnFirstLine = next;
            PlaceTickerOffScreen(next);
            gnTickerPhase = kTickerPhasePause;
        }
        break;
    default:
        if (++gnTickerCounter > kTickerPauseTicks) {
            gnTickerPhase = kTickerPhaseSlideIn;
            gnTickerCounter = 0;
        }
        break;
    }
}

void SetCreditsTickerBlend(std::int32_t fraction)
{
    const int previous = gnTickerPreviousX;
    const std::int64_t moved = static_cast<std::int64_t>(gnTickerX - previous) * fraction;
    // The fraction is 16.16, with 0x8000 added for rounding: from 740 to 700 at one half gives
    // 720. The 64-bit product keeps a wide move from overflowing.
    gnTickerDrawnX = previous + static_cast<int>((moved + 0x8000) >> 16);
}

void DrawCreditsTicker()
{
    if (d2d == nullptr || Font() == nullptr)
        return;
    QvPrintText(gnTickerDrawnX, ScreenHeight() - 2 * Font()->nHeight, CreditLine(gnFirstLine), Font(), &d2d->BackSurface,
                kYellow, kCentredHungFromTop);
}

int CreditsTickerX()
{
    return gnTickerX;
}

int CreditsTickerDrawnX()
{
    return gnTickerDrawnX;
}
