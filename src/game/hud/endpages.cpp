/*
 * Draws the pages that follow a stage, a rally or a championship, one at a time as
 * gnEndStagePageState selects. DrawEndStagePage holds the critical section while the shade, the
 * black bars and then the page itself are laid down. Pages read their rows, places and times from
 * gStageResults and gEndStage without changing them. Positions come from gLayout, so
 * ComputeResultsLayout has to run for the present screen size, and the fonts and logos have to be
 * loaded, before a page is drawn. The printing, logo and question helpers are also open to other
 * pages.
 */
#include "game/hud/endpages.h"

#include "common/gamedata.h"
#include "common/records.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/pblt.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/language.h"
#include "engine/sys/questionbox.h"
#include "engine/sys/surf.h"
#include "engine/sys/texmaker.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/replay.h"
#include "game/flow/saveslots.h"
#include "game/flow/sstest.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"
#include "game/hud/gamesave.h"
#include "game/hud/netendmenu.h"
#include "game/hud/netresults.h"
#include "game/hud/rivals.h"
#include "game/hud/standings.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/EndPages";

// A 16.16 fraction of the screen, truncated as the layout takes it.
constexpr std::int32_t Fraction(double value)
{
    return static_cast<std::int32_t>(value * 65536);
}

int Of(int size, std::int32_t fraction)
{
    // The product is taken in 64 bits and truncated like the fraction itself, so results can fall
    // one pixel short: 640 times Fraction(0.05), which is 3276, gives 31 and not 32.
    return static_cast<int>((static_cast<std::int64_t>(size) * fraction) >> 16);
}

constexpr int kResultFonts = 3;
constexpr int kPulseSteps = 16;
constexpr int kRowsBelowTop = 8;
constexpr int kTimeTrialSections = 8;
constexpr int kLowestSkillColumns = 6;
constexpr int kColumns = 8;
constexpr int kLogoBadgeTwelve = 12;
// The hardware class that shades the page area without alpha textures.
constexpr int kShadedPagesHardwareClass = 3;
constexpr int kHeadline = 0x12;
constexpr int kTitleAlignment = 0x31;

constexpr BYTE kGold[4] = {240, 186, 0, 255};
constexpr BYTE kBlack[4] = {0, 0, 0, 255};
constexpr BYTE kShade[4] = {0, 0, 0, 128};
constexpr BYTE kDarkGrey[4] = {20, 20, 20, 255};
// The first and last rows are equal, so the colour cycle closes without a jump.
constexpr BYTE kPulseTable[3][3] = {{255, 209, 0}, {243, 84, 0}, {255, 209, 0}};

constexpr std::int32_t kHalf = Fraction(0.5);

// Language texts of the pages.
enum PageText {
    kTextContinue = 5,
    kTextNameHeading = 34,
    kTextTimeHeading = 35,
    kTextStage = 37,
    kTextQuit = 50,
    // A base to which the country index is added: countries 0 to 7 take texts 60 to 67, right up
    // to the next entry.
    kTextFirstCountry = 60,
    kTextSuperSpecial = 68,
    kTextSecretStages = 69,
    kTextCongratulations = 119,
    kTextChampionshipOver = 120,
    kTextCarHeading = 122,
    kTextPositionHeading = 123,
    kTextTotalHeading = 124,
    kTextHeadToHead = 127,
    kTextTouchedOpponent = 128,
    kTextWinner = 129,
    kTextLoser = 130,
    kTextOut = 134,
    kTextStageResults = 185,
    kTextRallyStandings = 186,
    kTextTimeTrial = 190,
    kTextFirstPlace = 195,
    kTextNewRecord = 211,
    kTextNewPlace = 212,
    // The skill is added to this and to the next base. Skills 0 to 2 take 213 to 215 and 216 to
    // 218; a higher one would run into the texts that follow.
    kTextChampionRecord = 213,
    kTextChampionPlace = 216,
    kTextChampionshipRecordTitle = 219,
    kTextRallyRecordTitle = 220,
    kTextStageRecordTitle = 221,
    kTextCode = 222,
    kTextPoints = 223,
    kTextRestartRally = 224,
    kTextRestartStage = 226,
    kTextStageNumber = 229,
    kTextCountryStandings = 230,
    kTextRallyOf = 231,
    kTextChampionship = 232,
    kTextLastRally = 233,
    kTextBonusCarTitle = 262,
    kTextBonusCarWon = 263,
    kTextPlayerTurn = 264,
    kTextFourthOrWorse = 265,
    kTextTryAgain = 268,
    kTextFirstA = 269,
    kTextFirstB = 270,
    kTextSecondA = 271,
    kTextPodiumB = 273,
    kTextThirdA = 272,
    kTextRallyFinished = 287,
    kTextRallyFinishedSkill = 288,
    kTextNoChampionship = 298,
    kTextStageEntryTitle = 309,
};

struct LOGO_REGION {
    std::int16_t u, v, width, height;
};

// Regions of the logo image, indexed by country. Their sizes double as the size on a 640 by 480
// screen.
constexpr std::array<LOGO_REGION, 8> kFlags = {{
    {0, 0, 24, 12}, {0, 48, 24, 12}, {0, 60, 24, 12}, {0, 12, 24, 12},
    {0, 24, 24, 12}, {0, 72, 24, 12}, {0, 60, 24, 12}, {0, 36, 24, 12},
}};
// Indexed by car type. Entry 12 is cut from the second logo image, which is why it has the same
// origin as a flag.
constexpr std::array<LOGO_REGION, 14> kBadges = {{
    {76, 44, 52, 22}, {24, 22, 52, 22}, {24, 0, 52, 22},  {76, 0, 52, 22},  {76, 22, 52, 22},
    {76, 22, 52, 22}, {24, 66, 52, 22}, {76, 66, 52, 22}, {76, 88, 52, 22}, {24, 88, 52, 22},
    {76, 22, 52, 22}, {24, 44, 52, 22}, {0, 0, 52, 22},   {24, 88, 52, 22},
}};

constexpr const char* kLogoFile = "images\\logos2.bmp";
constexpr const char* kBadgeTwelveFile = "images\\logos3.bmp";

// Pixel positions for one screen size. The row and heading places are anchors for the alignment
// codes, so they are not always a text's top left corner.
struct RESULTS_LAYOUT {
    int width, height;
    int titleX, titleY, topRightX, headingY;
    int rowHeight, firstRowY;
    int badgeX, positionX, nameX, timeX;
    int championshipPositionX, championshipNameX, firstPointsX, pointsSpacing, totalX;
    QV_RECT window;
};

QV_FONT* gapResultFont[kResultFonts] = {};
QV_FONT* gpNoFont = nullptr;
QV_TEXTURE* gpLogoTexture = nullptr;
QV_TEXTURE* gpBadgeTwelveTexture = nullptr;
RESULTS_LAYOUT gLayout = {};
int gnPulseStep = 0;
// The colour that marks local players and headlines. StepPulse changes the first three channels in
// place, so every user of the pointer pulses in step.
BYTE gaPulse[4] = {255, 209, 0, 255};

int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : 640;
}

QV_FONT* Font(int slot)
{
    return *ResultFontSlot(slot);
}

QV_SURFACE* Back()
{
    return &d2d->BackSurface;
}

bool TimeTrial()
{
    return (gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL;
}

bool SecretStages()
{
    return (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT) != 0;
}

const char* Text(int number)
{
    return QvGetText(number);
}

// A formatted line for the pages; the language files give some of the formats.
const char* Line(const char* format, ...)
{
    // One static buffer serves all calls, so a result must be used up before the next call, and
    // must not itself be passed in as an argument.
    static char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

// A language text formatted with one argument, in a buffer of its own.
template <typename Argument>
const char* TextLine(int text, Argument argument)
{
    // Being static inside a template, the buffer is separate for each argument type: a number and
    // a text can be held at once, two numbers cannot.
    static char line[256];
    FormatGameText(line, sizeof line, text, argument);
    return line;
}

const char* CountryName()
{
    return Text(kTextFirstCountry + CurrentCountry());
}

// Prints at a fraction of the screen and returns the next line's place.
int Print(std::int32_t x, std::int32_t y, const char* text, int slot, const BYTE* colour, int alignment = kHeadline)
{
    return QvPrintTextScaled(x, y, text, Font(slot), Back(), colour, alignment);
}

void PrintAt(int x, int y, const char* text, int slot, const BYTE* colour, int alignment)
{
    QvPrintText(x, y, text, Font(slot), Back(), colour, alignment);
}

void Title(int text)
{
    DrawPageTitle(Text(text));
}

// The top-right text stands on the title line, moved for the narrow screens' fonts.
void TopRight(const char* text)
{
    const int w = ScreenWidth();
    // Pixels added to the title line: 1 down at 320 wide, 1 up at 512 and 3 up at every other
    // width.
    const int adjust = w == 320 ? 1 : w == 512 ? -1 : -3;
    PrintAt(gLayout.topRightX - 8, gLayout.titleY + adjust, text, kResultFont, kPageWhite, 0x33);
}

void Flag(int yShift, int clip)
{
    DrawResultLogo(CurrentCountry(), gLayout.topRightX, gLayout.titleY + yShift, 0, kTitleAlignment, clip);
}

const char* StageName()
{
    if (IsSuperSpecialStage())
        return Text(kTextSuperSpecial);
    const char* name = GetStageName(CurrentCountry(), CurrentStageIndex());
    return name != nullptr ? name : "";
}

void WhiteLine(int x, int y, int width, int height)
{
    QV_RECT rect = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
                    static_cast<std::int16_t>(height)};
    QvFillPolyRect(nullptr, &rect, kPageWhite);
}

void HeadingLine()
{
    const int x = Of(gLayout.width, Fraction(0.05));
    WhiteLine(x, gLayout.headingY, gLayout.width - 2 * x, 1);
}

// The row's driver: a local player's name and car, or a rival's from the field.
void RowDriver(BYTE who, const char** name, int* car, bool* player)
{
    *player = (who & kResultPlayerRow) != 0;
    // For a player row the lowest bit picks the player, and the car type is masked because its
    // field holds other bits as well.
    if (*player) {
        const PLAYER_INFO& record = gpGame_Data->aPlayers[who & 1];
        *name = record.szName;
        *car = record.uCarType & PLAYER_CAR_TYPE_MASK;
        return;
    }
    const DRIVER_ROSTER& rival = gaDriverRoster[who & kResultWhoMask & 0x0F];
    *name = rival.pszName != nullptr ? rival.pszName : "";
    *car = rival.uCarIndex;
}

bool RowShown(int row)
{
    const int top = gEndStage.nTopRow;
    // One row above the top row is let through, and rows up to eight below it, so that rows
    // sliding in or out at the edges are drawn. With top row 3 these are rows 2 to 11, as far as
    // uRowsShown has revealed them.
    return row > top - 2 && row <= top + kRowsBelowTop && row < gEndStage.uRowsShown;
}

int RowY(int row)
{
    // Rows are counted from the start of the table, not from the top row, so scrolling comes
    // wholly from nDrawnOffset. On a 480-line screen, row 2 with no offset stands at 138 + 2 * 37
    // = 212.
    return gLayout.firstRowY + row * gLayout.rowHeight + gEndStage.nDrawnOffset;
}

void ResultsHeadings()
{
    const int y = gLayout.headingY;
    PrintAt(gLayout.badgeX, y, Text(kTextCarHeading), kTitleFont, kPageWhite, 0x32);
    PrintAt(gLayout.positionX, y, Text(kTextPositionHeading), kTitleFont, kPageWhite, 0x32);
    PrintAt(gLayout.nameX, y, Text(kTextNameHeading), kTitleFont, kPageWhite, 0x31);
    PrintAt(gLayout.timeX, y, Text(kTextTimeHeading), kTitleFont, kPageWhite, 0x32);
}

void ResultsTable(const StageResultRow* rows, int count)
{
    QvSetTextOffset(&gLayout.window);
    for (int row = 0; row < count; ++row) {
        if (!RowShown(row))
            continue;
        const char* name = nullptr;
        int car = 0;
        bool player = false;
        RowDriver(rows[row].uWho, &name, &car, &player);
        const BYTE* colour = player ? gaPulse : kPageWhite;
        const int y = RowY(row);
        char time[16];
        FormatResultTime(time, sizeof time, rows[row].uTime);
        PrintAt(gLayout.positionX, y, Line("%d", row + 1), kTitleFont, colour, 0x22);
        PrintAt(gLayout.nameX, y, name, kResultFont, colour, 0x21);
        PrintAt(gLayout.timeX, y, time, kTitleFont, colour, 0x22);
        DrawResultLogo(car, gLayout.badgeX, y, 1, 0x22, 1);
    }
    // The text window has to be taken off again, or the heading line and whatever is printed next
    // would still be subject to it.
    QvSetTextOffset(nullptr);
}

// Prints one driver's times downwards. The array holds running times, so a section is the
// difference from the entry before: 3000 then 6500 shows 30.00 and 35.00 seconds. A super special
// stage has just its final time shown.
void TimeTrialColumn(int x, const char* name, const std::uint32_t* times, const BYTE* colour)
{
    const int h = gLayout.height;
    const int firstY = Of(h, Fraction(0.23));
    const int spacing = Of(h, Fraction(0.06));
    char time[16];
    if (IsSuperSpecialStage()) {
        PrintAt(x, firstY + 3 * spacing, name, kTitleFont, colour, 0x22);
        FormatResultTime(time, sizeof time, times[kTimeTrialSections - 1]);
        PrintAt(x, firstY + 4 * spacing, time, kTitleFont, colour, 0x22);
        return;
    }
    PrintAt(x, firstY, name, kTitleFont, colour, 0x22);
    for (int k = 0; k < kTimeTrialSections; ++k) {
        // A record edited by hand may hold a time before the one it follows: that gap is none.
        const std::uint32_t section = k == 0 ? times[0] : times[k] - std::min(times[k], times[k - 1]);
        FormatResultTime(time, sizeof time, section);
        PrintAt(x, firstY + (k + 1) * spacing, time, kResultFont, colour, 0x22);
    }
    FormatResultTime(time, sizeof time, times[kTimeTrialSections - 1]);
    // The sections take places 1 to 8, so place 10 leaves an empty line above the total.
    PrintAt(x, firstY + 10 * spacing, time, kTitleFont, colour, 0x22);
}

void TimeTrialTable()
{
    const TIME_TRIAL_TABLE& table = gStageResults.TimeTrial;
    const int w = gLayout.width;
    const bool two = gnResultPlayers == 2 && !gboInRallySchool;
    // The record stands in the first column and players follow from the second. With one player,
    // or in the rally school, the third value is a filler that is not read.
    const std::array<int, 3> columns = two ? std::array<int, 3>{Of(w, Fraction(0.18)), Of(w, kHalf), Of(w, Fraction(0.82))}
                                           : std::array<int, 3>{Of(w, Fraction(0.33)), Of(w, Fraction(0.66)), 0};
    TimeTrialColumn(columns[0], table.szRecordName, table.auRecord, kPageWhite);
    for (int player = 0; player < (two ? 2 : 1); ++player)
        TimeTrialColumn(columns[player + 1], gpGame_Data->aPlayers[player].szName, table.auPlayer[player], gaPulse);
}

void StageResultsPage()
{
    if (TimeTrial()) {
        Title(kTextTimeTrial);
        TimeTrialTable();
    } else {
        Title(kTextStageResults);
        ResultsHeadings();
        ResultsTable(gStageResults.aStage, gStageResults.nStageRows);
        HeadingLine();
    }
    TopRight(StageName());
    Flag(2, 0);
}

void RallyStandingsPage()
{
    if (RallyIsDone()) {
        Print(Fraction(0.05), Fraction(0.11), TextLine(kTextRallyOf, CountryName()), kTitleFont, kGold,
              kTitleAlignment);
    } else {
        Title(kTextRallyStandings);
        TopRight(TextLine(kTextStageNumber, CurrentStageIndex() + 1));
    }
    Flag(-1, 1);
    ResultsHeadings();
    ResultsTable(gStageResults.aRally, gStageResults.nRallyRows);
    HeadingLine();
}

bool LastRallyOfChampionship()
{
    // Countries count from 0, so the last one is index 5 at the lowest skill and 7 at the others.
    // This has to agree with the 6 and 8 columns of the championship table.
    return CurrentCountry() > (CurrentSkill() == 0 ? 4 : 6);
}

void ChampionshipPage()
{
    const int w = gLayout.width;
    const int h = gLayout.height;
    Title(LastRallyOfChampionship() ? kTextLastRally : kTextChampionship);
    TopRight(TextLine(kTextCountryStandings, CountryName()));
    Flag(-1, 1);
    const int columns = CurrentSkill() == 0 ? kLowestSkillColumns : kColumns;
    // With two columns fewer the table starts one column spacing further right: 0.436 is 0.371
    // plus 0.065.
    const int firstX = CurrentSkill() == 0 ? Of(w, Fraction(0.436)) : gLayout.firstPointsX;
    const int spacing = gLayout.pointsSpacing;
    PrintAt(gLayout.championshipPositionX, gLayout.headingY, Text(kTextPositionHeading), kResultFont, kPageWhite, 0x32);
    PrintAt(gLayout.championshipNameX, gLayout.headingY, Text(kTextNameHeading), kResultFont, kPageWhite, 0x31);
    PrintAt(gLayout.totalX, gLayout.headingY, Text(kTextTotalHeading), kResultFont, kPageWhite, 0x32);
    for (int k = 0; k < columns; ++k)
        DrawResultLogo(k, firstX + k * spacing, gLayout.headingY, 0, 0x32, 0);
    QvSetTextOffset(&gLayout.window);
    for (int row = 0; row < gStageResults.nChampionshipRows; ++row) {
        if (!RowShown(row))
            continue;
        const ChampionshipResultRow& result = gStageResults.aChampionship[row];
        // The lowest bit marks a local player and the points stand above it: a value of 37 is a
        // player with 18 points. Readers of the points must shift it out first.
        const bool player = (result.uPlayerPoints & 1) != 0;
        const char* name = player ? gpGame_Data->aPlayers[result.uWho & 1].szName
                                  : gaDriverRoster[result.uWho & 0x0F].pszName;
        const BYTE* colour = player ? gaPulse : kPageWhite;
        const int y = RowY(row);
        PrintAt(gLayout.championshipPositionX, y, Line("%d", row + 1), kTitleFont, colour, 0x22);
        PrintAt(gLayout.championshipNameX, y, name != nullptr ? name : "", kResultFont, colour, 0x21);
        for (int k = 0; k < columns; ++k) {
            // Rallies after the present one show a dash, so that they are not mistaken for a score
            // of nothing.
            const char* points = k <= CurrentCountry() ? Line("%02d", result.auPoints[k]) : "-";
            PrintAt(firstX + k * spacing, y, points, kResultFont, colour, 0x22);
        }
        PrintAt(gLayout.totalX, y, Line("%d", result.uPlayerPoints >> 1), kTitleFont, colour, 0x22);
    }
    QvSetTextOffset(nullptr);
    HeadingLine();
    const int top = Of(h, Fraction(0.17));
    const int height = Of(h, Fraction(0.75));
    WhiteLine(Of(w, Fraction(0.11)), top, 1, height);
    // Runs one past the column count, because the last column needs a line on its right side too.
    for (int k = 0; k <= columns; ++k)
        WhiteLine(firstX - spacing / 2 - 1 + k * spacing, top, 1, height);
}

void MenuPage()
{
    // Indexed by the number of items less one, then by the item, so a menu may hold up to three.
    // An empty menu never reaches the table, as the loop does not run.
    static constexpr std::int32_t kPlaces[3][3] = {
        {kHalf, 0, 0}, {Fraction(0.3), Fraction(0.7), 0}, {Fraction(0.2), kHalf, Fraction(0.8)}};
    const END_STAGE_MENU& menu = gEndStage.Menu;
    const int count = EndMenuCount(menu);
    const int selected = EndMenuSelected(menu);
    for (int item = 0; item < count; ++item) {
        // Quit is the text for any action other than restart and continue, so a new action needs
        // its own case here.
        int text = kTextQuit;
        if (menu.auAction[item] == ENDMENU_RESTART)
            text = TimeTrial() ? kTextRestartStage : kTextRestartRally;
        else if (menu.auAction[item] == ENDMENU_CONTINUE)
            text = kTextContinue;
        const bool current = item == selected;
        Print(kPlaces[count - 1][item], Fraction(0.95), Text(text), current ? kResultFont : kGreyResultFont,
              current ? kPageWhite : kPageGrey);
    }
    if (IsTwoPlayerGame()) {
        const int view = GetCameraView(0) & 1;
        Print(Fraction(0.05), Fraction(0.15), gpGame_Data->aPlayers[view].szName, kResultFont, kPageWhite, 0x11);
    }
}

void Badges(int car, std::int32_t y)
{
    const int w = gLayout.width;
    const int pixelY = Of(gLayout.height, y);
    DrawResultLogo(car, Of(w, Fraction(0.3)), pixelY, 1, 0x12, 1);
    DrawResultLogo(car, Of(w, Fraction(0.7)), pixelY, 1, 0x12, 1);
}

const char* NameAndTime(const char* name, std::uint32_t time)
{
    // The time is formatted into a local buffer and then copied into the one owned by Line, so the
    // result lasts only until the next Line call.
    char formatted[16];
    FormatResultTime(formatted, sizeof formatted, time);
    return Line("%s^%s", name, formatted);
}

struct DRIVER_LINE {
    const char* name;
    int car;
    std::uint32_t time;
    const BYTE* colour;
};

// Sets the local driver against the opponent of a super special stage and prints the faster one as
// winner. The opponent is the second player in a two-player game outside the rally school,
// otherwise a rival from the roster.
void HeadToHeadPage()
{
    const int local = IsTwoPlayerAlternate() ? guCurrentPlayer & 1 : 0;
    // Both slots are clamped before use, since they index the stage times and the roster directly.
    const int localSlot = std::clamp(gnPlayerDriverRow[local], 0, kResultRows - 1);
    const int opponentSlot = std::clamp(gStageResults.nOpponentSlot, 0, kResultRows - 1);
    DRIVER_LINE player = {gpGame_Data->aPlayers[local].szName, gpGame_Data->aPlayers[local].uCarType & 0x0F,
                          gStageResults.auStageTime[localSlot], gaPulse};
    DRIVER_LINE opponent = {};
    if (IsTwoPlayerGame() && !gboInRallySchool)
        opponent = {gpGame_Data->aPlayers[1].szName, gpGame_Data->aPlayers[1].uCarType & 0x0F,
                    gStageResults.auStageTime[opponentSlot], gaPulse};
    else
        opponent = {gaDriverRoster[opponentSlot].pszName, gaDriverRoster[opponentSlot].uCarIndex,
                    gStageResults.auStageTime[opponentSlot], kPageWhite};
    // The comparison is strict, so equal times give the win to the opponent.
    const bool playerWon = player.time < opponent.time;
    const DRIVER_LINE& winner = playerWon ? player : opponent;
    const DRIVER_LINE& loser = playerWon ? opponent : player;
    Title(kTextHeadToHead);
    Print(kHalf, Fraction(0.25), Text(kTextWinner), kTitleFont, kGold);
    Print(kHalf, Fraction(0.35), NameAndTime(winner.name, winner.time), kTitleFont, winner.colour);
    Badges(winner.car, Fraction(0.35));
    Print(kHalf, Fraction(0.6), Text(kTextLoser), kTitleFont, kGold);
    Print(kHalf, Fraction(0.7), NameAndTime(loser.name, loser.time), kTitleFont, loser.colour);
    Badges(loser.car, Fraction(0.7));
    TopRight(CountryName());
    Flag(-1, 1);
}

void OutPage()
{
    Print(kHalf, Fraction(0.2), Text(kTextOut), kTitleFont, gaPulse);
    Print(kHalf, Fraction(0.4), Text(gboSuperSpecialOpponentHit ? kTextTouchedOpponent : kTextNoChampionship),
          kResultFont, kPageWhite, 0x22);
}

void QuestionPage()
{
    // The question is drawn first because its returned width, a fraction of the screen, sizes the
    // box. A width of 0.3 gives a box of 0.4, from 0.3 to 0.7 across.
    const int boxWidth = QvDrawQuestionBox() + Fraction(0.1);
    const int w = gLayout.width;
    const int h = gLayout.height;
    QV_RECT box = {static_cast<std::int16_t>(Of(w, kHalf - boxWidth / 2)), static_cast<std::int16_t>(Of(h, Fraction(0.37))),
                   static_cast<std::int16_t>(Of(w, boxWidth)), static_cast<std::int16_t>(Of(h, Fraction(0.26)))};
    QvFillRect(nullptr, &box, QvCanAlphaTextures() ? kShade : kDarkGrey);
}

// The driver's time in the stage order, for the record and code pages.
std::uint32_t StageTimeOf(int player)
{
    if (TimeTrial())
        return gStageResults.TimeTrial.auPlayer[player & 1][kTimeTrialSections - 1];
    // Places count from 1. A place of 0 or one beyond the table yields kNoStartTime rather than a
    // read outside the rows; the rally total below follows the same rule.
    const int place = gStageResults.nStagePosition[player & 1];
    return place >= 1 && place <= kResultRows ? gStageResults.aStage[place - 1].uTime : kNoStartTime;
}

std::uint32_t RallyTotalOf(int player)
{
    const int place = gStageResults.nRallyPosition[player & 1];
    return place >= 1 && place <= kResultRows ? gStageResults.aRally[place - 1].uTime : kNoStartTime;
}

int ChampionshipPointsOf()
{
    const int place = gStageResults.nChampionshipPosition;
    return place >= 1 && place <= kResultRows ? gStageResults.aChampionship[place - 1].uPlayerPoints >> 1 : 0;
}

const char* RecordCountryName()
{
    return SecretStages() ? Text(kTextSecretStages) : CountryName();
}

void RecordPage(int player, int title, const char* line1, const char* line2, const char* code)
{
    Title(title);
    Print(kHalf, Fraction(0.25), Text(kTextCongratulations), kTitleFont, gaPulse, 0x22);
    Print(kHalf, Fraction(0.35), line1, kResultFont, kPageWhite);
    // The second line may still lie in the buffer owned by Line, so it has to be printed before
    // the code line below writes there.
    Print(kHalf, Fraction(0.6), line2, kTitleFont, gaPulse);
    Badges(gpGame_Data->aPlayers[player & 1].uCarType & 0x0F, Fraction(0.6));
    if (!SecretStages())
        Print(kHalf, Fraction(0.8), Line("%s: %s", Text(kTextCode), code), kResultFont, kPageWhite);
}

void StageRecordPage()
{
    const int player = gEndStage.uStageRecordPlayer & 1;
    char line1[256];
    // The short form leaves out the stage number and the name. In the rally school and on secret
    // stages the long form is used even for a super special stage.
    if (IsSuperSpecialStage() && !gboInRallySchool && !SecretStages())
        std::snprintf(line1, sizeof line1, "%s^%s - %s", Text(kTextNewRecord), CountryName(), Text(kTextSuperSpecial));
    else
        std::snprintf(line1, sizeof line1, "%s^%s - %s %d ( %s )", Text(kTextNewRecord), RecordCountryName(),
                      Text(kTextStage), CurrentStageIndex() + 1, StageName());
    RecordPage(player, kTextStageRecordTitle, line1,
               NameAndTime(gpGame_Data->aPlayers[player].szName, StageTimeOf(player)),
               gEndStage.aszCode[CODE_STAGE_RECORD]);
}

void RallyRecordPage()
{
    const int player = gEndStage.auRallyRecordPlayers[0] & 1;
    const int row = gEndStage.anRallyRecordRow[player];
    char line1[320];
    // Rows count from 0: row 0 is a new record, row 1 the second place, whose wording is found by
    // adding the row to the text of the first.
    const char* place = row == 0 ? Text(kTextNewRecord) : TextLine(kTextNewPlace, Text(kTextFirstPlace + row));
    std::snprintf(line1, sizeof line1, "%s^%s", place, CountryName());
    RecordPage(player, kTextRallyRecordTitle, line1,
               NameAndTime(gpGame_Data->aPlayers[player].szName, RallyTotalOf(player)),
               gEndStage.aszCode[CODE_RALLY_RECORD]);
}

void ChampionshipRecordPage()
{
    const int row = gEndStage.nChampionshipRecordRow;
    const int skill = CurrentSkill();
    char line1[256];
    if (row == 0)
        std::snprintf(line1, sizeof line1, "%s", Text(kTextChampionRecord + skill));
    else
        FormatGameText(line1, sizeof line1, kTextChampionPlace + skill, Text(kTextFirstPlace + row));
    char line2[320];
    std::snprintf(line2, sizeof line2, "%s^%s", gpGame_Data->aPlayers[0].szName,
                  TextLine(kTextPoints, ChampionshipPointsOf()));
    RecordPage(0, kTextChampionshipRecordTitle, line1, line2, gEndStage.aszCode[CODE_CHAMPIONSHIP_RECORD]);
}

void EntryCodePage(int title, const char* line1, const char* line2, const char* code)
{
    Title(title);
    Print(kHalf, Fraction(0.25), line1, kResultFont, kPageWhite);
    Print(kHalf, Fraction(0.4), line2, kTitleFont, kPageWhite);
    Badges(gpGame_Data->aPlayers[0].uCarType & 0x0F, Fraction(0.4));
    const int entrant = gpGame_Data->uEntrantCode;
    // The entrant number is padded to four digits and followed by its check character, so entrant
    // 42 begins with VEV0042.
    Print(kHalf, Fraction(0.6), Line("VEV%04d%c: %s", entrant, ComputeEntrantCodeCheckChar(entrant), code), kTitleFont,
          gaPulse);
}

void StageEntryCodePage()
{
    char line1[256];
    if (IsSuperSpecialStage() && !gboInRallySchool)
        std::snprintf(line1, sizeof line1, "%s - %s", CountryName(), Text(kTextSuperSpecial));
    else
        std::snprintf(line1, sizeof line1, "%s - %s %d ( %s )", CountryName(), Text(kTextStage), CurrentStageIndex() + 1,
                      StageName());
    char line2[64];
    // Copied out because EntryCodePage formats its own code line through the same static buffer. A
    // name and time longer than 63 characters are cut.
    std::snprintf(line2, sizeof line2, "%s", NameAndTime(gpGame_Data->aPlayers[0].szName, StageTimeOf(0)));
    EntryCodePage(kTextStageEntryTitle, line1, line2, gEndStage.aszCode[CODE_STAGE_ENTRY]);
}

void RallyEntryCodePage()
{
    char line2[64];
    std::snprintf(line2, sizeof line2, "%s", NameAndTime(gpGame_Data->aPlayers[0].szName, RallyTotalOf(0)));
    EntryCodePage(kTextStageEntryTitle + 1, CountryName(), line2, gEndStage.aszCode[CODE_RALLY_ENTRY]);
}

void ChampionshipEntryCodePage()
{
    char line2[320];
    std::snprintf(line2, sizeof line2, "%s^%s", gpGame_Data->aPlayers[0].szName,
                  TextLine(kTextPoints, ChampionshipPointsOf()));
    EntryCodePage(kTextStageEntryTitle + 2, "", line2, gEndStage.aszCode[CODE_CHAMPIONSHIP_ENTRY]);
}

void CarUnlockedPage()
{
    Title(kTextBonusCarTitle);
    Print(kHalf, Fraction(0.25), Text(kTextCongratulations), kTitleFont, gaPulse);
    Print(kHalf, Fraction(0.35), Text(kTextBonusCarWon), kResultFont, kPageWhite);
    const int car = gaCarDynamics[2].nCarType & 0x0F;
    Print(kHalf, Fraction(0.6), GetCarName(car), kTitleFont, gaPulse, 0x22);
    // This is the width of the text printed last, so no other print may come between the car's
    // name and this line. A name 0.3 wide gives 0.2: one badge ends at 0.3 and the other starts at
    // 0.7.
    const std::int32_t d = gnLastTextWidthScaled / 2 + Fraction(0.05);
    const int w = gLayout.width;
    const int y = Of(gLayout.height, Fraction(0.6));
    DrawResultLogo(car, Of(w, kHalf - d), y, 1, 0x23, 1);
    DrawResultLogo(car, Of(w, kHalf + d), y, 1, 0x21, 1);
}

void TurnResultPage()
{
    // On a super special stage the turn is shown as a duel instead, except in a time trial, which
    // has no opponent to compare.
    if (IsSuperSpecialStage() && !TimeTrial()) {
        HeadToHeadPage();
        return;
    }
    const int player = guCurrentPlayer & 1;
    Title(kTextStageResults);
    TopRight(StageName());
    Flag(-1, 0);
    Print(kHalf, Fraction(0.3), TextLine(kTextPlayerTurn, player + 1), kTitleFont, kGold);
    Print(kHalf, Fraction(0.5), NameAndTime(gpGame_Data->aPlayers[player].szName, gEndStage.anTurnTime[player]),
          kTitleFont, gaPulse);
    Badges(gpGame_Data->aPlayers[player].uCarType & 0x0F, Fraction(0.5));
}

void ChampionshipOverPage()
{
    // Two lines for each of the first three places; second and third share the lower one. The
    // third number of each row is not read.
    static constexpr std::array<int, 3> kPlaceLines[3] = {
        {kTextFirstA, kTextFirstB, 0}, {kTextSecondA, kTextPodiumB, 0}, {kTextThirdA, kTextPodiumB, 0}};
    Print(kHalf, Fraction(0.25), Text(kTextChampionshipOver), kTitleFont, gaPulse);
    const int place = gStageResults.nChampionshipPosition;
    // The default covers fourth and worse, and also a place of 0. The skill is held to 2 so that
    // it stays within the three texts.
    int first = kTextFourthOrWorse + std::min(CurrentSkill(), 2);
    int second = kTextTryAgain;
    if (place >= 1 && place <= 3) {
        first = kPlaceLines[place - 1][0];
        second = kPlaceLines[place - 1][1];
    }
    Print(kHalf, Fraction(0.4), Text(first), kResultFont, kPageWhite);
    Print(kHalf, Fraction(0.5), Text(second), kResultFont, kPageWhite);
}

void RallyOverPage()
{
    Print(kHalf, Fraction(0.4), TextLine(kTextRallyFinished, CountryName()), kTitleFont, gaPulse);
    Print(kHalf, Fraction(0.6), Text(kTextRallyFinishedSkill + std::min(CurrentSkill(), 2)), kResultFont, kPageWhite);
}

void HandOverPage()
{
    Print(kHalf, Fraction(0.95), Text(kTextContinue), kResultFont, kPageWhite);
}

void StepPulse()
{
    const int entry = gnPulseStep / 8;
    const int part = gnPulseStep % 8;
    for (int channel = 0; channel < 3; ++channel) {
        const int from = kPulseTable[entry][channel];
        const int to = kPulseTable[entry + 1][channel];
        // Blends between neighbouring table rows in eighths. Step 4 lies halfway from the first
        // row to the second and gives 249, 147, 0. The highest step, 15, uses rows 1 and 2, so the
        // read one row ahead stays inside the table.
        gaPulse[channel] = static_cast<BYTE>(from + (to - from) * part / 8);
    }
    gnPulseStep = (gnPulseStep + 1) % kPulseSteps;
}

bool DrawsPageArea(std::int32_t kind)
{
    // The range test relies on the order of the page numbers: a page kind placed between these two
    // ends gets the shade unless it is excluded here.
    return kind >= ENDPAGE_STAGE_RESULTS && kind <= ENDPAGE_RALLY_OVER && kind != ENDPAGE_MENU &&
           kind != ENDPAGE_QUIT_CONFIRM && kind != ENDPAGE_RESTART_CONFIRM && kind != ENDPAGE_LEAVE;
}

void DrawPage(std::int32_t kind)
{
    switch (kind) {
    case ENDPAGE_STAGE_RESULTS:
        StageResultsPage();
        break;
    case ENDPAGE_RALLY_STANDINGS:
        RallyStandingsPage();
        break;
    case ENDPAGE_CHAMPIONSHIP_STANDINGS:
        ChampionshipPage();
        break;
    case ENDPAGE_MENU:
        MenuPage();
        break;
    case ENDPAGE_SAVE_PROMPT:
        DrawGameSavePrompt();
        break;
    case ENDPAGE_HEAD_TO_HEAD:
        HeadToHeadPage();
        break;
    case ENDPAGE_OUT:
        OutPage();
        break;
    case ENDPAGE_QUIT_CONFIRM:
    case ENDPAGE_RESTART_CONFIRM:
        QuestionPage();
        break;
    case ENDPAGE_STAGE_RECORD:
        StageRecordPage();
        break;
    case ENDPAGE_RALLY_RECORD:
        RallyRecordPage();
        break;
    case ENDPAGE_CHAMPIONSHIP_RECORD:
        ChampionshipRecordPage();
        break;
    case ENDPAGE_STAGE_ENTRY_CODE:
        StageEntryCodePage();
        break;
    case ENDPAGE_RALLY_ENTRY_CODE:
        RallyEntryCodePage();
        break;
    case ENDPAGE_CHAMPIONSHIP_ENTRY_CODE:
        ChampionshipEntryCodePage();
        break;
    case ENDPAGE_CAR_UNLOCKED:
        CarUnlockedPage();
        break;
    case ENDPAGE_TURN_RESULT:
        TurnResultPage();
        break;
    case ENDPAGE_CHAMPIONSHIP_OVER:
        ChampionshipOverPage();
        break;
    case ENDPAGE_RALLY_OVER:
        RallyOverPage();
        break;
    case ENDPAGE_HAND_OVER:
        HandOverPage();
        break;
    case ENDPAGE_NET_STAGE_RESULTS:
        DrawNetworkStageResults();
        break;
    case ENDPAGE_NET_RALLY_STANDINGS:
        DrawNetworkRallyStandings();
        break;
    case ENDPAGE_NET_FINAL_RESULTS:
        DrawNetworkFinalResults();
        break;
    case ENDPAGE_NET_MENU_HOST:
    case ENDPAGE_NET_MENU_GUEST:
        DrawNetEndMenu();
        break;
    default:
        break;
    }
}

QV_FONT* LoadResultFont(const char* folder, const char* name)
{
    char path[64];
    std::snprintf(path, sizeof path, "fonts\\%s\\%s", folder, name);
    void* data = QvMallocLoadFile(path, QV_PATH_CD);
    // The size belongs to the file loaded last, so no other load may come between the two calls. A
    // file that can't be loaded leaves the font slot null.
    return data != nullptr ? QvCreateFont(data, QvGetLastFileSize(), 0) : nullptr;
}

QV_TEXTURE* LoadLogo(const char* name)
{
    void* data = QvMallocLoadFile(name, QV_PATH_CD);
    if (data == nullptr)
        return nullptr;
    QV_TEXTURE* texture = QvImageToTexture(data, QvGetLastFileSize(), 1);
    TextureLoadedHook(texture);
    return texture;
}

void DrawPageWhole()
{
    // The display is tested here once for all pages, since Back takes the surface from d2d without
    // looking.
    if (gboPlayerSwitch || gboRenderHold || d2d == nullptr)
        return;
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    const std::int32_t kind = gnEndStagePageState;
    if (DrawsPageArea(kind) && (QvCanAlphaTextures() || QvGetHardwareClass() == kShadedPagesHardwareClass)) {
        // The extra line closes the gap that truncation leaves above the bottom bar: at 480 lines
        // the area starts at 52 and is 399 high, ending at 451 where the bar begins.
        QV_RECT area = {0, static_cast<std::int16_t>(Of(gLayout.height, Fraction(0.11))),
                        static_cast<std::int16_t>(gLayout.width),
                        static_cast<std::int16_t>(Of(gLayout.height, Fraction(0.83)) + 1)};
        QvFillRect(nullptr, &area, kShade);
    }
    DrawPageBars(0);
    const bool networkTable = kind >= ENDPAGE_NET_STAGE_RESULTS && kind <= ENDPAGE_NET_FINAL_RESULTS;
    // While waiting, or until the network results are in, the shade and bars are still drawn and
    // the pulse still runs; just the page is held back.
    if (gEndStage.uWait == 0 && (!networkTable || gboNetResultsReady))
        DrawPage(kind);
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
}

}  // namespace

int PrintPageText(std::int32_t x, std::int32_t y, const char* text, int slot, const BYTE* colour, int alignment)
{
    return Print(x, y, text, slot, colour, alignment);
}

void DrawPageTitle(const char* text)
{
    Print(Fraction(0.05), Fraction(0.11), text, kTitleFont, kGold, kTitleAlignment);
}

// The network pages' line stands one pixel below the title line at every screen size; the
// solo pages' line moves with the font of each size.
void DrawPageTopRight(const char* text)
{
    PrintAt(gLayout.topRightX - 8, gLayout.titleY + 1, text, kResultFont, kPageWhite, 0x33);
}

void DrawPageFlag(int yShift, int clip)
{
    Flag(yShift, clip);
}

const char* PageStageName()
{
    return StageName();
}

// Hands out the address of a slot rather than the font, so a holder such as a question box follows
// the slot when a font is loaded into it later.
QV_FONT** ResultFontSlot(int slot)
{
    if (slot < kResultFont || slot > kTitleFont) {
        QvTryBoolFailed(QvFormatString("No result font in slot %d", slot), __LINE__, kSource);
        // Cleared on each use, because the caller gets a writable address and could have stored
        // something there before.
        gpNoFont = nullptr;
        return &gpNoFont;
    }
    return &gapResultFont[slot - kResultFont];
}

int ScreenHeightForResults()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 480;
}

void LoadResultFonts()
{
    const int width = ScreenWidth();
    // Widths other than 320, 512 and 640 all take the largest set. Its folder is not used for the
    // title font, which comes from the 640x480 folder at those widths.
    const char* folder = width == 320 ? "320x240" : width == 512 ? "512x384" : width == 640 ? "640x480" : "800x600";
    const char* titleFolder = width == 320 || width == 512 ? folder : "640x480";
    gapResultFont[0] = LoadResultFont(folder, "result.fon");
    gapResultFont[1] = LoadResultFont(folder, "resultgr.fon");
    gapResultFont[2] = LoadResultFont(titleFolder, "title.fon");
}

void LoadResultLogos()
{
    gpLogoTexture = LoadLogo(kLogoFile);
    gpBadgeTwelveTexture = LoadLogo(kBadgeTwelveFile);
}

// Works out all pixel positions from the current screen size. It stores them rather than following
// the display, so it has to run again after a change of size.
void ComputeResultsLayout()
{
    RESULTS_LAYOUT& l = gLayout;
    const int w = ScreenWidth();
    const int h = ScreenHeightForResults();
    l.width = w;
    l.height = h;
    l.titleX = Of(w, Fraction(0.05));
    l.titleY = Of(h, Fraction(0.11));
    l.topRightX = Of(w, Fraction(0.9));
    l.headingY = Of(h, Fraction(0.21));
    l.rowHeight = h * 37 / 480;
    // Half a row is added because the table texts and badges are centred on their y. At 480 lines
    // the rows are 37 high and the first is centred on 120 + 18 = 138.
    l.firstRowY = h / 4 + l.rowHeight / 2;
    l.badgeX = Of(w, Fraction(0.15));
    l.positionX = Of(w, Fraction(0.31));
    l.nameX = Of(w, Fraction(0.46));
    l.timeX = Of(w, Fraction(0.85));
    l.championshipPositionX = Of(w, Fraction(0.08));
    l.championshipNameX = Of(w, Fraction(0.12));
    l.firstPointsX = Of(w, Fraction(0.371));
    l.pointsSpacing = Of(w, Fraction(0.065));
    l.totalX = Of(w, Fraction(0.905));
    // Starts a quarter down the screen. At 480 lines that is 120 with a height of 331, which ends
    // at 451, the top of the bottom bar.
    l.window = {0, static_cast<std::int16_t>(h / 4), static_cast<std::int16_t>(w),
                static_cast<std::int16_t>(Of(h, Fraction(0.69)))};
}

void DrawResultLogo(int index, int x, int y, int table, int alignment, int clip)
{
    const bool badges = table == 1;
    const int count = badges ? static_cast<int>(kBadges.size()) : static_cast<int>(kFlags.size());
    // An index outside the table draws nothing, so callers may pass a car or country number
    // unchecked.
    if (index < 0 || index >= count)
        return;
    QV_TEXTURE* texture = badges && index == kLogoBadgeTwelve ? gpBadgeTwelveTexture : gpLogoTexture;
    if (texture == nullptr)
        return;
    const LOGO_REGION& region = badges ? kBadges[index] : kFlags[index];
    // Table sizes are for 640 by 480 and are scaled by whole division: at 800 by 600 a 52 by 22
    // badge becomes 65 by 27.
    const int w = region.width * ScreenWidth() / 640;
    const int h = region.height * ScreenHeightForResults() / 480;
    int left = x;
    // The low digit places the logo across: 2 centres it on x, 3 ends it at x, and other values
    // start it there.
    switch (alignment & 0x0F) {
    case 2:
        left = x - w / 2;
        break;
    case 3:
        left = x - w;
        break;
    default:
        break;
    }
    int top = y;
    switch (alignment >> 4) {
    case 2:
        top = y - h / 2;
        break;
    case 3:
        // Puts the bottom edge half a logo above y, as for the flag on the title line: 12 high at
        // y 52 gives top 34 and bottom 46.
        top = y - 3 * h / 2;
        break;
    default:
        break;
    }
    const QV_BLIT_RECT source = {region.u, region.v, region.width, region.height};
    const QV_BLIT_RECT destination = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                      static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
    const int screenH = ScreenHeightForResults();
    // The clipping window covers the table area, from a quarter down the screen to the bottom bar,
    // so badges of scrolling rows do not spill over the headings.
    const QV_BLIT_RECT window = {0, static_cast<std::int16_t>(screenH / 4), static_cast<std::int16_t>(ScreenWidth()),
                                 static_cast<std::int16_t>(Of(screenH, Fraction(0.94)) - screenH / 4)};
    QvPolyAlphaBlit(&source, &destination, texture, kPageWhite, BLIT_TO_FRONT, 0, 0, 0, 0, clip ? &window : nullptr, 0);
}

// Takes 0 for both bars, 1 for the top and 2 for the bottom. Each call also moves the pulse one
// step of sixteen, so drawing the bars in two calls makes the colour run twice as fast.
void DrawPageBars(int which)
{
    const int w = ScreenWidth();
    const int h = ScreenHeightForResults();
    const int bottom = Of(h, Fraction(0.94));
    if (which == 0 || which == 1) {
        QV_RECT top = {0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(Of(h, Fraction(0.11)))};
        QvFillRect(nullptr, &top, kBlack);
    }
    if (which == 0 || which == 2) {
        // The height is what remains below the truncated top edge, so the band reaches the last
        // line at any screen size.
        QV_RECT band = {0, static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(w),
                        static_cast<std::int16_t>(h - bottom)};
        QvFillRect(nullptr, &band, kBlack);
    }
    StepPulse();
}

void DrawRallyProgressLine()
{
    if (d2d == nullptr)
        return;
    const char* title = LastRallyOfChampionship() ? Text(kTextLastRally) : TextLine(kTextRallyOf, CountryName());
    Print(Fraction(0.05), Fraction(0.11), title, kTitleFont, kGold, kTitleAlignment);
}

void DrawEndStagePage()
{
    QvEnterCriticalSection();
    // The page is drawn by a function of its own so that its early return still comes back here
    // and the section is left.
    DrawPageWhole();
    QvExitCriticalSection();
}

void SetUpResultQuestion(QV_QUESTION_BOX* box, int question, std::int32_t questionY, int questionFlags,
                         int startOnFirst)
{
    constexpr int kTextYes = 14;
    constexpr int kTextNo = 15;
    *box = QV_QUESTION_BOX{};
    // Places are 16.16 fractions of the screen. The box was cleared just before, so fields not set
    // here start at zero.
    box->nQuestionX = box->nFirstX = box->nSecondX = kHalf;
    box->nQuestionY = questionY;
    box->nFirstY = kHalf;
    box->nSecondY = Fraction(0.55);
    box->nQuestionTextId = question;
    box->nFirstTextId = kTextYes;
    box->nSecondTextId = kTextNo;
    box->nQuestionFlags = questionFlags;
    box->nFirstFlags = box->nSecondFlags = kHeadline;
    // The box is given slot addresses, not fonts, so the slots are read when the question is
    // drawn.
    box->ppQuestionFont = ResultFontSlot(kTitleFont);
    box->ppCurrentAnswerFont = ResultFontSlot(kResultFont);
    box->ppOtherAnswerFont = ResultFontSlot(kGreyResultFont);
    box->pQuestionColour = kPageYellow;
    box->pCurrentAnswerColour = kPageWhite;
    box->pOtherAnswerColour = kPageGrey;
    box->nStartOnFirst = startOnFirst;
}

void FormatResultTime(char* out, int size, std::uint32_t hundredths)
{
    if (hundredths >= kOutTime) {
        std::snprintf(out, static_cast<std::size_t>(size), "-");
        return;
    }
    // Splits hundredths into minutes, seconds and hundredths: 12345 gives 2, then 123 % 60 = 3,
    // then 45, shown as 02:03.45. Minutes are not wrapped at 60, so an hour reads 60:00.00.
    std::snprintf(out, static_cast<std::size_t>(size), "%02u:%02u.%02u", hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
}
