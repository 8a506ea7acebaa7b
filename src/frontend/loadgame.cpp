/*
 * Runs the menu that lists the saved games and resumes the chosen one. Opening it loads the slots
 * and copies what the lines and the description need; the handler then moves the list and the info
 * box by their wipes and requests a palette to suit the cursor, while the draw functions read
 * those positions and copies. The records are borrowed from the save-slot store between Initialise
 * and Close, so no pointer to one may be used after Close has freed them.
 */
#include "frontend/loadgame.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "engine/sys/wipe.h"
#include "frontend/carselect.h"
#include "frontend/menupictures.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/palettebank.h"
#include "frontend/savedgame.h"
#include "frontend/setupmenus.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"
#include "game/flow/saveslots.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::int32_t kOne = 0x10000;
constexpr int kBoxSlideSteps = 15;
constexpr int kListSlideInSteps = 20;
constexpr int kListSlideOutSteps = 15;
constexpr std::int32_t kBoxRestX = -57475;
constexpr std::int32_t kBoxY = 40960;
constexpr std::int32_t kListX = 3932;
constexpr std::int32_t kListY = 1310;
constexpr std::int32_t kTitleX = -kOne;
constexpr std::int32_t kTitleY = 56360;
constexpr int kLineX = 270;
constexpr int kLineY = 50;
constexpr int kLineStep = 17;
constexpr int kHighlightMargin = 24;
constexpr int kHighlightAbove = 2;
constexpr int kDoneLine = 12;
constexpr int kBoxStyle = ALIGN_TOP | ALIGN_LEFT;
constexpr int kLineStyle = ALIGN_TOP | ALIGN_CENTRE;
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr QV_RECT kCarView = {24, 336, 182, 128};
constexpr int kDateSize = 100;

constexpr int kDoneText = 10;
constexpr int kDoneBodyText = 148;
constexpr int kEmptyText = 101;
// How a slot whose file is there but holds no game to resume is listed.
constexpr int kDamagedText = 77;
constexpr int kStageText = 2;
constexpr int kPointsText = 100;
constexpr int kFirstSkillText = 103;

// What the menu keeps of each slot while it is open; written by Initialise on the tick, read by
// the drawing.
struct LOADED_SLOT {
    bool boValid;
    bool boDamaged;
    const SaveSlotRecord* pRecord;
    char szName[kPlayerNameSize];
    // Byte 0 holds the points; byte 1 the country in bits 0 to 2, the stage in bits 3 to 5 and the
    // skill in bits 6 and 7; byte 2 the car type. A byte 1 of 0x53 is country 3, stage 2, skill 1.
    BYTE auSummary[3];
    char szDate[kDateSize];
};

LOADED_SLOT gaSlots[LOAD_GAME_SLOTS] = {};
std::atomic<int> gnValidSlots{0};
std::atomic<std::int32_t> gnListX{kListX + kOne};
std::atomic<std::int32_t> gnListY{kListY};
BYTE guListWipe = QV_NO_WIPE;
BYTE guBoxWipe = QV_NO_WIPE;
// One buffer serves the whole list, so a line from LoadGameSlotLine lasts only until the next
// saved game is formatted. The extra 4 bytes hold the separator and the terminating zero.
char gszLine[kPlayerNameSize + kDateSize + 4] = {};

// The fraction is 16.16 of the screen's size: on a width of 640, kListX gives 3932 * 640 >> 16 =
// 38, and the starting kListX + kOne gives 678, beyond the right edge.
int PixelsOf(std::int32_t fraction, int pixels)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * pixels) >> 16);
}

const LOADED_SLOT* SlotOfItem(const QV_MENU_ITEM* item)
{
    const int slot = item->nFixedValue;
    return item->nId != LOAD_GAME_DONE_ID && slot >= 0 && slot < LOAD_GAME_SLOTS ? &gaSlots[slot] : nullptr;
}

int SummaryCountry(const LOADED_SLOT& slot)
{
    return slot.auSummary[1] & 0x07;
}

int SummaryStage(const LOADED_SLOT& slot)
{
    return (slot.auSummary[1] >> 3) & 0x07;
}

int SummarySkill(const LOADED_SLOT& slot)
{
    return slot.auSummary[1] >> 6;
}

int SummaryCar(const LOADED_SLOT& slot)
{
    return slot.auSummary[2] & PLAYER_CAR_TYPE_MASK;
}

void DrawSlotInfo(const char* title, const char* body)
{
    int px = 0;
    int py = 0;
    DrawInfoPanel(gnInfoBoxX, gnInfoBoxY, kBoxStyle & 0x0F, &px, &py, title, body);
}

// The slot under the cursor: its player, car, skill, country, the stage it goes on with and the
// points so far; its car turns beside the box once the box stands still.
void DrawSlotDescription(const LOADED_SLOT& slot)
{
    // Two bits can hold 3, but the offsets used from kFirstSkillText are 0 to 2; a 3 is shown as
    // skill 0, which keeps the text number within 103 to 105.
    const int skill = SummarySkill(slot) < 3 ? SummarySkill(slot) : 0;
    char body[160];
    std::snprintf(body, sizeof body, "%s^%s^%s^%s %d^%d %s", CarShortName(SummaryCar(slot)),
                  QvGetText(kFirstSkillText + skill), QvGetText(COUNTRY_INFO[SummaryCountry(slot)].uNameText),
                  QvGetText(kStageText), SummaryStage(slot), slot.auSummary[0], QvGetText(kPointsText));
    DrawSlotInfo(slot.szName, body);
    // The exact comparison works because the handler sets the box to kBoxRestX minus the wipe
    // value, which equals kBoxRestX only when that value is 0.
    if (gnInfoBoxX == kBoxRestX) {
        const int car = slot.pRecord->Game.aPlayers[0].uCarType & PLAYER_CAR_TYPE_MASK;
        DrawTurningCar(car, IsCarAvailable(car), false, true);
    }
}

// The list's lines are all in one font: the line under the cursor stands in a highlight box as
// tall as a line's step, so that it shows which slot is chosen.
void PrintLine(QV_MENU* menu, QV_MENU_ITEM* item, int line, const char* text, BYTE current)
{
    const int x = PixelsOf(gnListX, static_cast<int>(d2d->Width)) + kLineX;
    const int y = PixelsOf(gnListY, static_cast<int>(d2d->Height)) + kLineY + kLineStep * line;
    QV_FONT* font = menu->apFonts[MenuItemState(menu, item)];
    if (current && font != nullptr) {
        // x is the centre of the text, so the margin is shared by both sides: a text 100 pixels
        // wide gets a box of 124 that starts at x - 62.
        const int width = QvStringLength(text, font) + kHighlightMargin;
        StretchHighlight(x - width / 2, y - kHighlightAbove, width, kLineStep);
    }
    QvPrintText(x, y, text, font, &d2d->BackSurface, kWhite, kLineStyle);
}

}  // namespace

void LoadGameSlotSelect_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    SaveSlots_LoadAll();
    int valid = 0;
    for (int i = 0; i < LOAD_GAME_SLOTS; ++i) {
        LOADED_SLOT& slot = gaSlots[i];
        slot = LOADED_SLOT{};
        slot.boValid = SaveSlots_IsValid(i) != 0;
        slot.boDamaged = SaveSlots_IsDamaged(i) != 0;
        if (!slot.boValid)
            continue;
        ++valid;
        slot.pRecord = SaveSlots_Get(i);
        CopyBoundedName(slot.szName, sizeof slot.szName, slot.pRecord->Game.aPlayers[0].szName);
        SaveSlots_Summary(slot.auSummary, slot.pRecord);
        std::snprintf(slot.szDate, sizeof slot.szDate, "%s", SaveSlots_GetDate(i));
    }
    gnValidSlots = valid;
    FrontendViewport = kCarView;
    QvStartWipe(&guBoxWipe, 2, kBoxSlideSteps, 0, kOne, 0, 0);
    QvStartWipe(&guListWipe, 2, kListSlideInSteps, 0, kOne, 0, 0);
    gnInfoBoxX = kBoxRestX - kOne;
    gnInfoBoxY = kBoxY;
    gnListX = kListX + kOne;
    gnListY = kListY;
    QvLog("Init LoadGameSlotSelect_Initialise 1");
    // With no valid slot only the Done item is enabled, so the cursor has nowhere to go and its
    // sound is taken out. The sound set outlives this menu, so Exit has to restore it.
    StandardSoundSet.pCursorMoved = valid == 0 ? nullptr : PlayMenuUpDownSound;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void LoadGameSlotSelect_Handler(QV_MENU* menu)
{
    const QV_MENU_ITEM* item =
        menu->nCurrentItem >= 0 && menu->nCurrentItem < menu->nItemCount ? &menu->aItems[menu->nCurrentItem] : nullptr;
    if (item != nullptr && item->nId == LOAD_GAME_DONE_ID) {
        ForgetCurrentPalette();
        RequestPalette(CHEQUERED_FLAG, PALETTE_GROUP_FLAGS);
    } else if (const LOADED_SLOT* slot = item != nullptr ? SlotOfItem(item) : nullptr; slot != nullptr && slot->boValid) {
        RequestPalette(SummaryCar(*slot), PALETTE_GROUP_CARS);
    }
    if (QvIsWipeFinished(&guBoxWipe)) {
        gnInfoBoxX = -QvGetWipeValue(guBoxWipe) + kBoxRestX;
        gnInfoBoxY = kBoxY;
    }
    if (QvIsWipeFinished(&guListWipe)) {
        gnListX = kListX - QvGetWipeValue(guListWipe);
        gnListY = kListY;
    }
    QvSetMenuInputs(menu, 1, 1, 1, 1);
}

void LoadGameSlotSelect_Draw(QV_MENU* menu)
{
    DrawMenuTitle(menu, kTitleX, kTitleY, menu->pTitleText, ALIGN_TOP | ALIGN_LEFT);
}

void LoadGameSlotSelect_Exit(QV_MENU* menu, BYTE leftByBack)
{
    // This wipe runs from 0 to kOne and the handler subtracts it from kListX, so the list leaves
    // to the left; the box gets no leaving wipe here.
    QvStartWipe(&guListWipe, 2, kListSlideOutSteps, 0, 0, kOne, 0);
    StandardSoundSet.pCursorMoved = PlayMenuUpDownSound;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void LoadGameSlotSelect_Close(QV_MENU* menu)
{
    QvStopWipe(&guBoxWipe);
    QvStopWipe(&guListWipe);
    for (LOADED_SLOT& slot : gaSlots)
        slot.pRecord = nullptr;
    SaveSlots_Free();
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void LoadGameSlotSelect_DrawSlot(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    if (d2d == nullptr)
        return;
    const LOADED_SLOT* slot = SlotOfItem(item);
    // A slot without a valid game is disabled, while Done, which has no slot, stays enabled. This
    // comes before PrintLine, which picks the font by the item's state.
    item->boEnabled = slot == nullptr || slot->boValid ? 1 : 0;
    // The panel behind the whole list is drawn with the first slot's item alone, so that item has
    // to be drawn before the others, or the panel would cover their lines.
    if (item->nId == LOAD_GAME_FIRST_SLOT_ID) {
        if (QV_SURFACE* panel = MenuPicture(PIC_LOADPAN))
            QvBlitToBackSurface(panel, PixelsOf(gnListX, static_cast<int>(d2d->Width)),
                                PixelsOf(gnListY, static_cast<int>(d2d->Height)), 0, 0);
    }
    if (slot == nullptr) {
        if (current) {
            DrawSlotInfo(QvGetText(kDoneText), QvGetText(kDoneBodyText));
            DrawFlag(CHEQUERED_FLAG, 0);
        }
        PrintLine(menu, item, kDoneLine, item->pText, current);
        return;
    }
    if (current && slot->boValid)
        DrawSlotDescription(*slot);
    PrintLine(menu, item, item->nFixedValue, LoadGameSlotLine(item->nFixedValue), current);
}

void LoadGameSlotSelect_SelectSlot(QV_MENU* menu, QV_MENU_ITEM* item)
{
    const int slot = item->nFixedValue;
    const SaveSlotRecord* record =
        slot >= 0 && slot < LOAD_GAME_SLOTS && gaSlots[slot].boValid ? gaSlots[slot].pRecord : nullptr;
    if (record == nullptr)
        return;
    // The record is used before the move to the next menu is requested, because this menu's Close
    // frees the slots.
    LoadSavedGame(*record);
    QvSetNextMenu(&StartGameMenu);
}

const char* LoadGameSlotLine(int slot)
{
    if (slot < 0 || slot >= LOAD_GAME_SLOTS)
        return QvGetText(kEmptyText);
    if (!gaSlots[slot].boValid)
        return QvGetText(gaSlots[slot].boDamaged ? kDamagedText : kEmptyText);
    // The date text ends with the line break of the system's date format, which no font can print.
    const char* date = gaSlots[slot].szDate;
    // The length stops at the first carriage return or line feed, or takes the whole date when
    // there is none: name AB with date "Tue 12" and a line break gives "AB : Tue 12".
    const int length = static_cast<int>(std::strcspn(date, "\r\n"));
    std::snprintf(gszLine, sizeof gszLine, "%s : %.*s", gaSlots[slot].szName, length, date);
    return gszLine;
}

// The count dates from the last opening: Close leaves it as it is, and it is 0 before the first.
int LoadGameValidSlots()
{
    return gnValidSlots;
}
