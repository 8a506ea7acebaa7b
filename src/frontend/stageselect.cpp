/*
 * Lets the player tick which stages of the chosen country to drive. Opening derives the shown,
 * open and ticked items from the game info, then slides the box in and swings the first stage's
 * picture into place. The tick advances the wipes and leaves positions and the shown stage in
 * shared variables; the drawing reads them and loads a country's pictures when first needed. Start
 * leads on only while an open stage is ticked. Leaving stores the ticks as a bit mask, and going
 * forward also copies the front-end data to the game data.
 */
#include "frontend/stageselect.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "common/records.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/language.h"
#include "engine/sys/pal.h"
#include "engine/sys/text.h"
#include "engine/sys/wipe.h"
#include "frontend/menupictures.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/nameentry.h"
#include "frontend/palettebank.h"
#include "frontend/screenwipe.h"
#include "frontend/setupmenus.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"
#include "host/win32/file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr std::int32_t kOne = 0x10000;
constexpr int kSlideSteps = 15;
constexpr int kSwingSteps = 15;
constexpr int kQuickSwingSteps = 10;
// Angles on the menu arc in 4096ths of a turn. A picture comes in from 1706 to 910; on a cursor
// move it goes on to 113, while leaving the menu takes it back to 1706.
constexpr std::int16_t kSwingOutside = 1706;
constexpr std::int16_t kSwingRest = 910;
constexpr std::int16_t kSwingAway = 113;
constexpr int kThumbnailLeft = 30;
constexpr int kThumbnailInset = 4;
constexpr int kCaptionAbove = 5;
constexpr std::int32_t kPanelX = 0x8000;
constexpr std::int32_t kPanelY = 3932;
constexpr std::int32_t kHeadingX = 47185;
constexpr std::int32_t kHeadingY = 6553;
constexpr std::int32_t kRowX = 42598;
constexpr std::int32_t kTickX = 39321;
constexpr std::int32_t kFirstRowY = 13107;
constexpr std::int32_t kRowStep = 5242;
constexpr std::int32_t kStartX = 43909;
constexpr std::int32_t kStartY = 50462;
constexpr DWORD kThumbnailFlags = ITS_CREATE_SURFACE | ITS_KEEP_INDICES;
constexpr int kHeadingText = 47;
constexpr int kStartText = 24;
// Counted from 0, so this is the seventh stage.
constexpr int kSpecialStage = 6;
constexpr int kSuperSpecialStages = 4;

// The four countries with a seventh, super-special stage; in this order they are also the four
// stages of the super-special country.
constexpr int kSeventhStageCountries[kSuperSpecialStages] = {1, 3, 5, 7};
// The secret country's items follow the secret-stage bits of byte 47 crosswise.
constexpr BYTE kSecretStageBits[kSuperSpecialStages] = {0x10, 0x20, 0x80, 0x40};

constexpr const char* kThumbnailFolders[RALLY_COUNTRIES] = {"NZ\\NEWZ", "GR\\GRE", "MC\\MC", "AU\\AUS",
                                                            "SW\\SWE",  "CO\\COR", "IN\\IND", "UK\\UK"};
// In the order of kSeventhStageCountries, so one index picks the picture, the caption and the best
// time.
constexpr const char* kSuperSpecialThumbnails[kSuperSpecialStages] = {"super\\gre007.bmp", "super\\aus007.bmp",
                                                                      "super\\cor007.bmp", "super\\uk007.bmp"};
constexpr const char* kSecretThumbnails[kSuperSpecialStages] = {"secret\\quarry.bmp", "secret\\mile.bmp",
                                                                "secret\\space.bmp", "secret\\trout.bmp"};
constexpr const char* kPalettePrefixes[COUNTRIES] = {"NZ\\BASENZ_", "GR\\FGRE_", "MO\\FMON_", "AU\\FAUS_",
                                                     "SW\\FSWE_",   "CO\\FCOR_", "IN\\FIND_", "UK\\FUK_",
                                                     "SS\\FSS_",    "SECRET\\FSEC_"};

constexpr BYTE kCaptionWhite[4] = {255, 255, 255, 255};

// One country's stage pictures and their palettes; loaded by the drawing on the main thread, the
// first time the country is shown in a front-end stay.
struct COUNTRY_THUMBNAILS {
    // Says that loading was tried, not that it succeeded; a picture that failed stays null and is
    // skipped by the drawing.
    bool boLoaded;
    QV_SURFACE* apPictures[STAGE_ITEMS];
    PALETTEENTRY aaPalettes[STAGE_ITEMS][kPaletteEntries];
};
COUNTRY_THUMBNAILS gaThumbnails[COUNTRIES] = {};

// Written by the tick, read by the drawing.
std::atomic<int> gnCountry{0};
// How far the box still is from its resting place, in screen widths (16.16); kOne is a whole
// screen to the right.
std::atomic<std::int32_t> gnBoxX{kOne};
// Lags behind the cursor while the old picture is still swinging out.
std::atomic<int> gnShownStage{NO_STAGE_SHOWN};
std::atomic<std::int32_t> gnThumbnailX{0};
std::atomic<std::int32_t> gnThumbnailY{0};
// Keeps SwingThumbnail from bringing in another picture once the menu is being left.
std::atomic<bool> gboLeaving{false};
BYTE guBoxWipe = QV_NO_WIPE;
BYTE guInfoBoxWipe = QV_NO_WIPE;
BYTE guSwingIn = QV_NO_WIPE;
BYTE guSwingOut = QV_NO_WIPE;
// Remembers that an out swing was running, so that its end can be noticed on the first tick after
// it.
bool gboSwingingOut = false;

GAME_INFO& Info()
{
    return *pGameInfo;
}

// A stored value beyond the table becomes country 0, as the result indexes the picture and
// stage-set arrays.
int ChosenCountry()
{
    const int country = RallyOf(Info().uRallyStage);
    return country < COUNTRIES ? country : 0;
}

bool IsSeventhStageCountry(int country)
{
    return country == 1 || country == 3 || country == 5 || country == 7;
}

int PixelsOf(std::int32_t fraction, int pixels)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * pixels) >> 16);
}

QV_SURFACE* LoadThumbnail(const char* name)
{
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%simages\\thumbs\\%s", QvGetCDPath(), name);
    void* image = QvMallocLoadFile(path, QV_PATH_FULL);
    if (image == nullptr)
        return nullptr;
    // QvGetLastFileSize refers to the latest load, so no other file may be loaded in between. The
    // file's bytes are released once the surface has been made.
    QV_SURFACE* surface = QvImageToSurface(nullptr, image, QvGetLastFileSize(), kThumbnailFlags);
    QvHeapFree(image);
    return surface;
}

// A palette that cannot be read leaves the front end's own in its place.
void LoadThumbnailPalette(int country, int stage, PALETTEENTRY* palette)
{
    if (const PALETTEENTRY* base = GetBankPalette(0))
        std::copy(base, base + kPaletteEntries, palette);
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%spalettes\\thumbs\\%s%d.pal", QvGetCDPath(), kPalettePrefixes[country],
                  stage + 1);
    QvLoadPalette(path, palette, QV_PATH_FULL);
}

COUNTRY_THUMBNAILS& Thumbnails(int country)
{
    COUNTRY_THUMBNAILS& thumbnails = gaThumbnails[country];
    if (thumbnails.boLoaded)
        return thumbnails;
    // Set before the loading, so a missing file isn't looked for again at every draw.
    thumbnails.boLoaded = true;
    const int count = PreviewStageCount(country);
    // For country 0 the first stage gives the name NZ\NEWZ001.bmp; the two special countries use
    // fixed names instead. Palette files are numbered from 1 as well.
    for (int stage = 0; stage < count; ++stage) {
        char name[64];
        if (country == SUPER_SPECIAL_COUNTRY)
            std::snprintf(name, sizeof name, "%s", kSuperSpecialThumbnails[stage]);
        else if (country == SECRET_COUNTRY)
            std::snprintf(name, sizeof name, "%s", kSecretThumbnails[stage]);
        else
            std::snprintf(name, sizeof name, "%s%.3d.bmp", kThumbnailFolders[country], stage + 1);
        thumbnails.apPictures[stage] = LoadThumbnail(name);
        LoadThumbnailPalette(country, stage, thumbnails.aaPalettes[stage]);
    }
    return thumbnails;
}

// The stage items of the country: shown when the country has the stage, enabled when it is open.
void SetStageItems(QV_MENU* menu, int country)
{
    const GAME_INFO& info = Info();
    const int progress = (info.auBonus[0] & 0x0E) >> 1;
    const int lowest = info.uProgress & 0x0F;
    const int every = info.uProgress >> 4;
    const BYTE mask = info.aStageSets[country].uStageMask;
    // The first STAGE_ITEMS entries of the menu have to be the stage items in order, because the
    // index serves as the stage number too.
    for (int i = 0; i < STAGE_ITEMS; ++i) {
        bool shown = false;
        bool enabled = false;
        if (country == SUPER_SPECIAL_COUNTRY) {
            // Stages that aren't reached yet are hidden here, whereas the secret country shows all
            // four and only disables the closed ones.
            shown = enabled = i < progress && i < kSuperSpecialStages;
        } else if (country == SECRET_COUNTRY) {
            shown = i < kSuperSpecialStages;
            enabled = shown && (info.auBonus[4] & kSecretStageBits[i]) != 0;
        } else {
            shown = i < kSpecialStage || IsSeventhStageCountry(country);
            // With uProgress 0x35, countries 0 to 2 have all their stages open, 3 and 4 the first
            // three, and later ones only the first.
            enabled = shown && (country < every || (country < lowest && i < 3) || i == 0);
        }
        QV_MENU_ITEM& item = menu->aItems[i];
        item.boShown = shown ? 1 : 0;
        item.boEnabled = enabled ? 1 : 0;
        // A mask of 0x05 ticks the first and third stages. Closed stages get their stored tick as
        // well, which is why IsStageTicked also looks at boEnabled.
        item.nValue = (mask >> i) & 1;
    }
}

// A tick kept from an earlier visit stays on a stage closed since (a secret stage's bonus name
// typed again), where the player cannot take it off: only an open stage's tick is raced.
bool IsStageTicked(const QV_MENU_ITEM& item)
{
    return item.nValue != 0 && item.boEnabled != 0;
}

bool AnyStageTicked(const QV_MENU* menu)
{
    for (int i = 0; i < STAGE_ITEMS; ++i) {
        if (IsStageTicked(menu->aItems[i]))
            return true;
    }
    return false;
}

void StartSwingIn(int steps)
{
    QvStartWipe(&guSwingIn, 2, steps, 0, kSwingOutside, kSwingRest, 0);
}

// The wipe's value is an angle, which SwingPosition turns into a place on the screen.
void PlaceThumbnail(BYTE wipe)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    SwingPosition(&MenuSwing, static_cast<std::int16_t>(QvGetWipeValue(wipe)), &x, &y);
    gnThumbnailX = x;
    gnThumbnailY = y;
}

// The picture of the stage under the cursor swings out before the next one swings in.
void SwingThumbnail(QV_MENU* menu)
{
    // One branch runs per tick, with a running swing ahead of a cursor move, so a move made during
    // a swing waits until the swing is over.
    const int cursor = menu->nCurrentItem;
    if (QvIsWipeFinished(&guSwingIn)) {
        PlaceThumbnail(guSwingIn);
    } else if (QvIsWipeFinished(&guSwingOut)) {
        PlaceThumbnail(guSwingOut);
        gboSwingingOut = true;
    } else if (gboSwingingOut) {
        gboSwingingOut = false;
        // Takes the cursor as it is now, not as it was when the swing began, so several quick
        // moves cost only one change of picture.
        gnShownStage = cursor;
        if (cursor != NO_STAGE_SHOWN && !gboLeaving) {
            StartSwingIn(kQuickSwingSteps);
            QvLog("Init SelectYourStageMenu_Handler 1");
        }
    } else if (cursor != gnShownStage) {
        // With no picture on show there is nothing to swing out, so the new one comes in at once.
        if (gnShownStage == NO_STAGE_SHOWN) {
            gnShownStage = cursor;
            StartSwingIn(kQuickSwingSteps);
            QvLog("Init SelectYourStageMenu_Handler 2");
        } else {
            QvStartWipe(&guSwingOut, 3, kQuickSwingSteps, 0, kSwingRest, kSwingAway, 0);
            QvLog("Init SelectYourStageMenu_Handler 3");
        }
    }
}

// The best time of the stage item, in hundredths.
int BestTime(int country, int item)
{
    const RECORD_TABLES& records = Info().Records;
    // Item 2 of the super-special country is the seventh stage of country 5 and shares its record.
    if (country == SUPER_SPECIAL_COUNTRY)
        return records.aStage[kSeventhStageCountries[item % kSuperSpecialStages]][kSpecialStage].uTime;
    if (country == SECRET_COUNTRY)
        return records.aSecretStage[item].uTime;
    return records.aStage[country][item].uTime;
}

void DrawThumbnail(int country)
{
    // Read once, since the tick may change the stage between the range check and the uses below.
    const int shown = gnShownStage;
    if (shown == NO_STAGE_SHOWN || shown >= PreviewStageCount(country))
        return;
    COUNTRY_THUMBNAILS& thumbnails = Thumbnails(country);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = 0;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    const int x = PixelsOf(gnThumbnailX + dx, static_cast<int>(d2d->Width)) + kThumbnailLeft;
    const int y = PixelsOf(gnThumbnailY + dy, static_cast<int>(d2d->Height));
    // With 8-bit colour each picture needs its own palette on the display.
    if (d2d->Depth == 8)
        QvSetPalette(thumbnails.aaPalettes[shown]);
    QV_SURFACE* frame = MenuPicture(PIC_FRAME);
    if (frame != nullptr)
        QvBlitToBackSurface(frame, x, y, 0, 0);
    if (QV_SURFACE* picture = thumbnails.apPictures[shown])
        QvBlitToBackSurface(picture, x + kThumbnailInset, y + kThumbnailInset, 0, 0);
    // The super-special country's pictures are named after the country each stage belongs to, and
    // a seventh stage after its own country; the others carry their stage name.
    const char* caption = nullptr;
    if (country == SUPER_SPECIAL_COUNTRY)
        caption = QvGetText(COUNTRY_INFO[kSeventhStageCountries[shown]].uNameText);
    else if (shown < kSpecialStage)
        caption = GetStageName(country, shown);
    else
        caption = QvGetText(COUNTRY_INFO[country].uNameText);
    // The caption is placed by the frame's size, so without a frame there is none.
    if (caption != nullptr && frame != nullptr)
        QvPrintText(x + frame->Rect.width / 2, y + frame->Rect.height - kCaptionAbove, caption,
                    gpFrontendFonts[FONT_WHITE], &d2d->BackSurface, kCaptionWhite, ALIGN_BOTTOM | ALIGN_CENTRE);
}

void DrawStageRows(QV_MENU* menu, int country, std::int32_t boxX)
{
    const int count = CountryStageCount(country);
    for (int i = 0; i < count; ++i) {
        QV_MENU_ITEM& item = menu->aItems[i];
        if (item.boShown != 1)
            continue;
        const int time = BestTime(country, i);
        char label[4];
        // The "SS" format uses no argument; C allows the extra one and ignores it.
        std::snprintf(label, sizeof label, i < kSpecialStage ? "%d " : "SS", i + 1);
        char row[64];
        // Times are in hundredths, 6000 to the minute: 12345 is printed as 2:03.45.
        std::snprintf(row, sizeof row, "%s      %d:%02d.%02d", label, time / 6000, time / 100 % 60, time % 100);
        const std::int32_t y = kFirstRowY + i * kRowStep;
        DrawMenuItemText(menu, &item, boxX + kRowX, y, row, kOne, ALIGN_TOP | ALIGN_LEFT);
        DrawLedRow(boxX + kTickX, y, 2, item.nValue, FALSE, FALSE, FALSE);
    }
}

}  // namespace

// The low four bits of the stage set's count, capped at the number of stage items; 0 for a country
// outside the table. This governs the rows and the saved mask, while PreviewStageCount governs the
// pictures.
int CountryStageCount(int country)
{
    if (country < 0 || country >= COUNTRIES)
        return 0;
    const int count = Info().aStageSets[country].uStageCount & 0x0F;
    return count < STAGE_ITEMS ? count : STAGE_ITEMS;
}

int PreviewStageCount(int country)
{
    if (country == SUPER_SPECIAL_COUNTRY || country == SECRET_COUNTRY)
        return kSuperSpecialStages;
    return IsSeventhStageCountry(country) ? STAGE_ITEMS : kSpecialStage;
}

int ShownStage()
{
    return gnShownStage;
}

// Releases no surface; it only forgets the pictures, so each country loads them again when next
// drawn.
void ResetStageThumbnails()
{
    for (COUNTRY_THUMBNAILS& thumbnails : gaThumbnails) {
        thumbnails.boLoaded = false;
        for (QV_SURFACE*& picture : thumbnails.apPictures)
            picture = nullptr;
    }
}

void SelectYourStageMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    const int country = ChosenCountry();
    gnCountry = country;
    gboLeaving = false;
    gboSwingingOut = false;
    SetShownFlagAndCar(NO_FLAG_SHOWN, NO_CAR_SHOWN);
    SetStageItems(menu, country);
    QvSetMenuCurrentItem(menu, 0);
    // Matches the cursor set above, so the first ticks find no change of stage and start no swing
    // out.
    gnShownStage = 0;
    gnBoxX = kOne;
    QvStartWipe(&guBoxWipe, 2, kSlideSteps, 0, kOne, 0, 0);
    QvStartWipe(&guInfoBoxWipe, 2, kSlideSteps, 0, kOne, 0, 0);
    PlayMenuBoxMoveSound();
    StartSwingIn(kSwingSteps);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void SelectYourStageMenu_Handler(QV_MENU* menu)
{
    // A true result goes with a new value to read; on a false one the box has arrived and input is
    // switched on, apart from the second kind.
    if (QvIsWipeFinished(&guBoxWipe))
        gnBoxX = QvGetWipeValue(guBoxWipe);
    else
        QvSetMenuInputs(menu, 1, 0, 1, 1);
    if (QvIsWipeFinished(&guInfoBoxWipe)) {
        // The value is subtracted, so this box comes from the left, unlike in the set-up menus: a
        // resting place of 57147 starts at -8389.
        gnInfoBoxX = CurrentSetupLayout().nBoxX - QvGetWipeValue(guInfoBoxWipe);
        gnInfoBoxY = CurrentSetupLayout().nBoxY;
    }
    SwingThumbnail(menu);
    int open = 0;
    for (int i = 0; i < STAGE_ITEMS; ++i)
        open += menu->aItems[i].boEnabled != 0 && menu->aItems[i].boShown != 0 ? 1 : 0;
    // With a single open stage its tick is set again on each tick, so it can't be taken off. The
    // secret country is left out because its first stage may be the closed one.
    if (open <= 1 && gnCountry != SECRET_COUNTRY)
        menu->aItems[0].nValue = 1;
}

void SelectYourStageMenu_Draw(QV_MENU* menu)
{
    if (d2d == nullptr)
        return;
    const int country = gnCountry;
    const bool ticked = AnyStageTicked(menu);
    QV_MENU* goal = (Info().uArrangement & ARRANGEMENT_PLAYERS_MASK) == NETWORK_HOST ? &NetConnectionMenu
                                                                                     : &StartGameMenu;
    // Without a ticked stage the start item leads nowhere. A network host goes on to the
    // connection menu, everyone else to the start of the game.
    QvSetMenuItemSubmenu(menu, STAGE_SELECT_START_ITEM, ticked ? goal : nullptr);
    // Drawn first, so the sliding panel and its rows lie over it.
    DrawThumbnail(country);
    const std::int32_t boxX = gnBoxX;
    DrawPanel(boxX + kPanelX, kPanelY, PANEL_NAME);
    TimeTrialSetupMenu_Draw(menu);
    QvPrintTextScaled(boxX + kHeadingX, kHeadingY, QvGetText(kHeadingText), menu->apFonts[QV_MENU_TITLE],
                      &d2d->BackSurface, menu->apColours[QV_MENU_TITLE], ALIGN_TOP | ALIGN_CENTRE);
    DrawStageRows(menu, country, boxX);
    QV_MENU_ITEM* start = QvGetMenuItem(menu, STAGE_SELECT_START_ITEM);
    if (start != nullptr) {
        start->boEnabled = ticked ? 1 : 0;
        const bool current = menu->nCurrentItem == STAGE_SELECT_START_ITEM;
        DrawMenuItemCentred(menu, start, boxX + kStartX, kStartY, QvGetText(kStartText), current,
                            ALIGN_TOP | ALIGN_CENTRE, nullptr, TRUE);
    }
    DrawStageSelectFlag(country);
}

void SelectYourStageMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    gboLeaving = true;
    QvStartWipe(&guBoxWipe, 3, kSlideSteps, 0, 0, kOne, 0);
    QvStartWipe(&guInfoBoxWipe, 3, kSlideSteps, 0, 0, kOne, 0);
    PlayMenuBoxMoveSound();
    QvStartWipe(&guSwingOut, 3, kSwingSteps, 0, kSwingRest, kSwingOutside, 0);

    const int country = gnCountry;
    const int count = CountryStageCount(country);
    // Bits from the country's stage count upwards stay 0, and so do ticks on closed stages. Ticks
    // on the first and third stages give 0x05.
    BYTE mask = 0;
    for (int i = 0; i < count; ++i)
        mask |= static_cast<BYTE>((IsStageTicked(menu->aItems[i]) ? 1 : 0) << i);
    Info().aStageSets[country].uStageMask = mask;
    if (leftByBack) {
        // Going back returns to the last name typed: the second player's when two share this
        // machine, otherwise the first's.
        SetNextNameEntryPlayer(HasTwoLocalPlayers(Info().uArrangement & ARRANGEMENT_PLAYERS_MASK) ? 1 : 0);
        return;
    }
    QvLog("Stage select: gpQv_Shared_Data, gpGame_Data");
    // Only on the way forward, and after the mask is stored, so that the game data is made from
    // the new choice.
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
}

// All four wipes are stopped, as the menu may close with any of them still running.
void SelectYourStageMenu_Close(QV_MENU* menu)
{
    QvStopWipe(&guBoxWipe);
    QvStopWipe(&guInfoBoxWipe);
    QvStopWipe(&guSwingIn);
    QvStopWipe(&guSwingOut);
}
