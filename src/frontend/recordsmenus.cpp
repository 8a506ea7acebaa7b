/*
 * Lists the record tables, draws each one as lines of text on its page and makes the codes printed
 * under the rows players earned. Opening a table page calls RefreshRecordCodes, which unpacks the
 * records of that table and fills RecordCodeStrings; the table's draw function then reads names,
 * cars and results from the game record and takes the code from the matching cell of that array.
 * The three tables share the array, so a table drawn without its own refresh would show another
 * table's codes. The list of tables itself passes its menu calls on to one swing list.
 */
#include "frontend/recordsmenus.h"

#include "common/gameinfo.h"
#include "engine/sys/display.h"
#include "engine/sys/language.h"
#include "frontend/carselect.h"
#include "frontend/menutree.h"
#include "frontend/optionsmenus.h"
#include "frontend/startup.h"
#include "frontend/swinglist.h"
#include "frontend/widgets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace {

constexpr SwingItem kRecordsSwingItems[] = {
    {3299, 2582, 2104, 2, 2}, {3299, 2696, 2104, 4, 4}, {3299, 2798, 2104, 6, 6}, {3299, 2901, 2104, 8, 8}};
constexpr int kRecordsItemIds[] = {21, 20, 19, 8};
SWING_LIST gRecordsList{kRecordsSwingItems, kRecordsItemIds, static_cast<int>(std::size(kRecordsItemIds))};

constexpr BYTE kHeadingGreen[4] = {0, 255, 0, 255};
constexpr BYTE kEarnedGreen[4] = {0, 255, 0, 255};
constexpr BYTE kDefaultGreen[4] = {0, 144, 96, 255};
constexpr BYTE kWhite[4] = {255, 255, 255, 255};


constexpr int kStageText = 2;
constexpr int kTimeText = 165;
constexpr int kNameText = 166;
constexpr int kWinsText = 167;
constexpr int kPointsText = 100;
// The row, country or skill value is added to these last three ids, so each set of texts must
// stand in unbroken order: row 2 prints text 151.
constexpr int kFirstPlaceText = 149;
constexpr int kFirstCountryText = 34;
constexpr int kFirstSkillText = 103;

// The table's columns and lines, from the panel's corner.
constexpr std::int32_t kHeadingLeft = 4587;
constexpr std::int32_t kStageHeadingY = 10485;
constexpr std::int32_t kStageTimeHeadingX = 47840;
// Positions are fractions of the screen with 65536 as the whole, so the third stage's line stands
// 12451 + 2 * 4784 = 22019 below the panel's corner, about a third of the screen.
constexpr std::int32_t kStageFirstLine = 12451;
constexpr std::int32_t kStageLineStep = 4784;
constexpr std::int32_t kStageNumberX = 7208;
constexpr std::int32_t kStageNameX = 9174;
constexpr std::int32_t kStageCarX = 32112;
constexpr std::int32_t kStageCodeBelow = 3080;
constexpr std::int32_t kTableHeadingY = 11141;
constexpr std::int32_t kRallyTimeHeadingX = 46530;
constexpr std::int32_t kTableFirstLine = 13107;
constexpr std::int32_t kTableLineStep = 6553;
constexpr std::int32_t kPlaceX = 5897;
constexpr std::int32_t kTableNameX = 12451;
constexpr std::int32_t kTableCarX = 34078;
constexpr std::int32_t kTableCodeBelow = 3604;
constexpr std::int32_t kWinsX = 43253;
constexpr std::int32_t kPointsHeadingX = 51772;
constexpr std::int32_t kRightColumnX = 50462;

constexpr std::int32_t kChooserY = ScreenFraction(0.2);
struct CHOOSER_LAYOUT {
    std::int32_t arrowX;
    std::int32_t panelX;
    std::int32_t panelWidth;
    std::int32_t rightArrowX;
};
constexpr CHOOSER_LAYOUT kCountryChooser = {13369, 15400, 26214, 15400 + 26869};
constexpr CHOOSER_LAYOUT kSkillChooser = {6816, 8847, 39321, 8847 + 39321};

const RECORD_TABLES& Records()
{
    return pGameInfo->Records;
}

int StageCount(int country)
{
    // Only the low four bits of uStageCount are taken as the count; the cap keeps the stage index
    // inside the record and code arrays.
    return std::min(pGameInfo->aStageSets[country].uStageCount & 0x0F, kStagesPerRally);
}

QV_SURFACE* Back()
{
    return &d2d->BackSurface;
}

// Headings are aligned by their bottom edge and cells by their top, so a heading's y is where its
// text ends and a row's y is where its text begins.
void Heading(std::int32_t x, std::int32_t y, const char* text, int across)
{
    QvPrintTextScaled(x, y, text, gpFrontendFonts[FONT_GR_INFO], Back(), kHeadingGreen, across | ALIGN_BOTTOM);
}

void Cell(std::int32_t x, std::int32_t y, const char* text, const BYTE* colour, int across)
{
    QvPrintTextScaled(x, y, text, gpFrontendFonts[FONT_RED_LCD], Back(), colour, across | ALIGN_TOP);
}

// The row's code under it; a row with a code is one a player earned.
const BYTE* RowColour(const char* code)
{
    // An empty code has the terminator as its first character, which is no digit, so the row gets
    // the default colour. The cast keeps isdigit from receiving a negative value for characters
    // above 127.
    return std::isdigit(static_cast<unsigned char>(code[0])) ? kEarnedGreen : kDefaultGreen;
}

void Code(std::int32_t x, std::int32_t y, const char* code)
{
    QvPrintTextScaled(x, y, code, gpFrontendFonts[FONT_GR_INFO], Back(), kDefaultGreen, ALIGN_LEFT | ALIGN_TOP);
}

// A stored name, which a damaged file may leave unterminated.
void Name(const char (&stored)[kPlayerNameSize], char (&name)[kPlayerNameSize])
{
    // The precision stops the read after kPlayerNameSize - 1 characters even without a terminator,
    // and snprintf ends the copy with one.
    std::snprintf(name, sizeof name, "%.*s", kPlayerNameSize - 1, stored);
}

// The random number passed in comes out of the record itself, so the same record gives the same
// code each time the page opens.
void WriteCode(int kind, std::uint32_t word, int random, char* out)
{
    EncodeHiScoreCode(0, MixHiScoreWord(word, random), HiScoreExtra(kind, random), out);
}

// Unpacks the car from bits 0 to 3, the gearbox from bit 5 and the random number from bits 6 to
// 11: a word of 355, the player mark aside, gives car 3, gearbox 1 and random 5. All countries are
// done at once, so another country on the open page needs no new codes.
void RefreshStageCodes()
{
    for (int country = 0; country < kRecordRallies; ++country) {
        for (int stage = 0; stage < kStagesPerRally; ++stage) {
            const STAGE_RECORD& record = Records().aStage[country][stage];
            char* out = RecordCodeStrings[country][stage];
            // Cleared before the test, since the cell may still hold the code of another table or
            // of an earlier opening.
            out[0] = '\0';
            if (!(record.uPacked & STAGE_PLAYER_ENTRY))
                continue;
            const std::uint32_t car = record.uPacked & 0x0F;
            const std::uint32_t gearbox = (record.uPacked >> 5) & 1;
            const int random = (record.uPacked >> 6) & 0x3F;
            WriteCode(HISCORE_STAGE, StageCodeWord(country, stage, car, gearbox, record.uTime), random, out);
        }
    }
}

// One word holds the whole result: the total time under RALLY_TIME_MASK, the car in bits 19 to 22,
// the gearbox in bit 24 and the random number in bits 25 to 30. Rows take the place of stages in
// RecordCodeStrings, so kRecordRows must not exceed kStagesPerRally.
void RefreshRallyCodes()
{
    for (int country = 0; country < kRecordRallies; ++country) {
        for (int row = 0; row < kRecordRows; ++row) {
            const DWORD packed = Records().aRally[country][row].uPacked;
            char* out = RecordCodeStrings[country][row];
            out[0] = '\0';
            if (!(packed & RALLY_PLAYER_ENTRY))
                continue;
            const std::uint32_t car = (packed >> 19) & 0x0F;
            const std::uint32_t gearbox = (packed >> 24) & 1;
            const int random = static_cast<int>((packed >> 25) & 0x3F);
            const auto total = static_cast<std::int32_t>(packed & RALLY_TIME_MASK);
            WriteCode(HISCORE_RALLY, RallyCodeWord(country, car, gearbox, total), random, out);
        }
    }
}

// The fields are spread over small members: a uCarTieBreak of 0x35 is car 3 with 5 wins, and a
// uGearboxCode of 11 is gearbox 1 with random 5. The skill level is the first index of
// RecordCodeStrings here, so kSkillLevels must not exceed kRecordRallies.
void RefreshChampionshipCodes()
{
    for (int skill = 0; skill < kSkillLevels; ++skill) {
        for (int row = 0; row < kRecordRows; ++row) {
            const CHAMPIONSHIP_RECORD& record = Records().aChampionship[skill][row];
            char* out = RecordCodeStrings[skill][row];
            out[0] = '\0';
            if (!(record.uPoints & CHAMPIONSHIP_PLAYER_ENTRY))
                continue;
            const std::uint32_t wins = record.uCarTieBreak & 0x0F;
            const std::uint32_t car = record.uCarTieBreak >> 4;
            const std::uint32_t gearbox = record.uGearboxCode & 1;
            const int random = (record.uGearboxCode >> 1) & 0x3F;
            const std::uint32_t points = record.uPoints & 0x7F;
            WriteCode(HISCORE_CHAMPIONSHIP, ChampionshipCodeWord(car, gearbox, wins, points, static_cast<std::uint32_t>(skill)),
                      random, out);
        }
    }
}

}  // namespace

char RecordCodeStrings[kRecordRallies][kStagesPerRally][kHiScoreCodeSize] = {};

void RecordsMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    SwingList_Enter(&gRecordsList, menu);
}

void RecordsMenu_Handler(QV_MENU* menu)
{
    SwingList_Update(&gRecordsList, menu);
}

void RecordsMenu_Draw(QV_MENU* menu)
{
    DrawListMenuTitle(menu);
}

void RecordsMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    SwingList_Leave(&gRecordsList, menu);
}

void RecordsMenu_Close(QV_MENU* menu)
{
    SwingList_Stop(&gRecordsList, menu);
}

void RecordsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    SwingList_DrawItem(&gRecordsList, menu, item, current);
}

void RecordsTableMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OptionPage_Enter(menu);
    RefreshRecordCodes(menu);
}

void RecordsTableMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item)
{
    QvSetNextMenu(menu->pParent);
}

void DrawStageRecordsTable(std::int32_t x, std::int32_t y, int country)
{
    // The country indexes both the records and the codes, so a value outside the rallies draws
    // nothing, not even the headings.
    if (country < 0 || country >= kRecordRallies)
        return;
    Heading(x + kHeadingLeft, y + kStageHeadingY, QvGetText(kStageText), ALIGN_LEFT);
    Heading(x + kStageTimeHeadingX, y + kStageHeadingY, QvGetText(kTimeText), ALIGN_RIGHT);
    for (int stage = 0; stage < StageCount(country); ++stage) {
        const STAGE_RECORD& record = Records().aStage[country][stage];
        const char* code = RecordCodeStrings[country][stage];
        const BYTE* colour = RowColour(code);
        const std::int32_t line = y + kStageFirstLine + stage * kStageLineStep;
        char text[kPlayerNameSize];
        std::snprintf(text, sizeof text, "%d.", stage + 1);
        Cell(x + kStageNumberX, line, text, colour, ALIGN_RIGHT);
        Name(record.szName, text);
        Cell(x + kStageNameX, line, text, colour, ALIGN_LEFT);
        Cell(x + kStageCarX, line, CarShortName(record.uPacked & 0x0F), colour, ALIGN_CENTRE);
        Cell(x + kRightColumnX, line, FormatRecordTime(record.uTime), colour, ALIGN_RIGHT);
        Code(x + kStageNameX, line + kStageCodeBelow, code);
    }
}

void DrawRallyRecordsTable(std::int32_t x, std::int32_t y, int country)
{
    if (country < 0 || country >= kRecordRallies)
        return;
    Heading(x + kHeadingLeft, y + kTableHeadingY, QvGetText(kNameText), ALIGN_LEFT);
    Heading(x + kRallyTimeHeadingX, y + kTableHeadingY, QvGetText(kTimeText), ALIGN_RIGHT);
    for (int row = 0; row < kRecordRows; ++row) {
        const RALLY_RECORD& record = Records().aRally[country][row];
        const char* code = RecordCodeStrings[country][row];
        const BYTE* colour = RowColour(code);
        const std::int32_t line = y + kTableFirstLine + row * kTableLineStep;
        char name[kPlayerNameSize];
        Name(record.szName, name);
        Cell(x + kPlaceX, line, QvGetText(kFirstPlaceText + row), colour, ALIGN_LEFT);
        Cell(x + kTableNameX, line, name, colour, ALIGN_LEFT);
        Cell(x + kTableCarX, line, CarShortName(static_cast<int>((record.uPacked >> 19) & 0x0F)), colour, ALIGN_CENTRE);
        // The mask is needed because the car, the gearbox and the random number share the word
        // with the time; without it the printed time would be far too long.
        Cell(x + kRightColumnX, line, FormatRecordTime(record.uPacked & RALLY_TIME_MASK), colour, ALIGN_RIGHT);
        Code(x + kTableNameX, line + kTableCodeBelow, code);
    }
}

void DrawChampionshipRecordsTable(std::int32_t x, std::int32_t y, int skill)
{
    if (skill < 0 || skill >= kSkillLevels)
        return;
    Heading(x + kHeadingLeft, y + kTableHeadingY, QvGetText(kNameText), ALIGN_LEFT);
    Heading(x + kWinsX, y + kTableHeadingY, QvGetText(kWinsText), ALIGN_CENTRE);
    Heading(x + kPointsHeadingX, y + kTableHeadingY, QvGetText(kPointsText), ALIGN_RIGHT);
    for (int row = 0; row < kRecordRows; ++row) {
        const CHAMPIONSHIP_RECORD& record = Records().aChampionship[skill][row];
        const char* code = RecordCodeStrings[skill][row];
        const BYTE* colour = RowColour(code);
        const std::int32_t line = y + kTableFirstLine + row * kTableLineStep;
        char text[kPlayerNameSize];
        Name(record.szName, text);
        Cell(x + kPlaceX, line, QvGetText(kFirstPlaceText + row), colour, ALIGN_LEFT);
        Cell(x + kTableNameX, line, text, colour, ALIGN_LEFT);
        Cell(x + kTableCarX, line, CarShortName(record.uCarTieBreak >> 4), colour, ALIGN_CENTRE);
        std::snprintf(text, sizeof text, "%d", record.uCarTieBreak & 0x0F);
        Cell(x + kWinsX, line, text, colour, ALIGN_CENTRE);
        std::snprintf(text, sizeof text, "%d", record.uPoints & 0x7F);
        Cell(x + kRightColumnX, line, text, colour, ALIGN_RIGHT);
        Code(x + kTableNameX, line + kTableCodeBelow, code);
    }
}

void DrawRecordsChooser(QV_MENU* menu, std::int32_t x)
{
    // The country item is looked for first and the skill item only when the menu has none; the one
    // found picks the layout, the texts and the range together. A country value of 3 prints text
    // 37 and a skill value of 1 prints text 104.
    const QV_MENU_ITEM* country = QvGetMenuItem(menu, RECORDS_COUNTRY_ITEM);
    const QV_MENU_ITEM* item = country != nullptr ? country : QvGetMenuItem(menu, RECORDS_SKILL_ITEM);
    if (item == nullptr)
        return;
    const CHOOSER_LAYOUT& layout = country != nullptr ? kCountryChooser : kSkillChooser;
    const int firstText = country != nullptr ? kFirstCountryText : kFirstSkillText;
    const int choices = country != nullptr ? kRecordRallies : kSkillLevels;
    QV_FONT* font = menu->apFonts[QV_MENU_NORMAL];
    QvPrintTextScaled(x + layout.arrowX, kChooserY, "<", font, Back(), kWhite, ALIGN_LEFT | ALIGN_TOP);
    // A value out of range leaves the panel empty instead of printing a text of another set.
    const bool known = item->nValue >= 0 && item->nValue < choices;
    DrawLcdPanel(x + layout.panelX, kChooserY, layout.panelWidth, known ? QvGetText(firstText + item->nValue) : "",
                 TRUE);
    QvPrintTextScaled(x + layout.rightArrowX, kChooserY, ">", font, Back(), kWhite, ALIGN_LEFT | ALIGN_TOP);
}

const char* FormatRecordTime(DWORD hundredths)
{
    static char text[16];
    // 12345 hundredths give 12345 / 6000 = 2 minutes, 123 % 60 = 3 seconds and 45 hundredths,
    // printed as 2:03.45. The largest DWORD gives 715827:52.95, twelve characters, so the buffer
    // holds any result.
    std::snprintf(text, sizeof text, "%u:%02u.%02u", static_cast<unsigned>(hundredths / 6000),
                  static_cast<unsigned>((hundredths / 100) % 60), static_cast<unsigned>(hundredths % 100));
    return text;
}

// Each row's word starts from the filler afresh, so that a row's code does not depend on the rows
// before it and matches the unbound code the end of its stage gave.
void RefreshRecordCodes(QV_MENU* menu)
{
    // The table is chosen by the menu's address; another menu leaves the strings as they were.
    if (menu == &StageRecordsMenu)
        RefreshStageCodes();
    else if (menu == &RallyRecordsMenu)
        RefreshRallyCodes();
    else if (menu == &ChampionshipRecordsMenu)
        RefreshChampionshipCodes();
}
