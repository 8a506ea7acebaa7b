/*
 * Runs the set-up menus of the championship, the rally and the time trial on one shared set of
 * state. A menu's Initialise first records its layout and game mode, then fills the items from the
 * game info and starts the panel swing and the box slide with input off. The handler moves both
 * along and switches input on once the swing is over. The item draws keep dependent items in step
 * and collect whether the choices are available, which the start item, drawn last, turns into its
 * own enabled state. Exit writes the choices back to the game info, and Close stops the movement.
 */
#include "frontend/setupmenus.h"

#include "common/gameinfo.h"
#include "engine/sys/display.h"
#include "engine/sys/language.h"
#include "engine/sys/wipe.h"
#include "frontend/carselect.h"
#include "frontend/menupictures.h"
#include "frontend/menutree.h"
#include "frontend/nameentry.h"
#include "frontend/palettebank.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"

#include <string>

std::atomic<std::int32_t> gnInfoBoxX{0};
std::atomic<std::int32_t> gnInfoBoxY{0};

namespace {

constexpr std::int32_t kOne = 0x10000;
constexpr int kBoxSlideSteps = 15;
constexpr int kItemStyle = ALIGN_TOP | ALIGN_LEFT;
constexpr int kBoxStyle = ALIGN_TOP | ALIGN_LEFT;
constexpr int kChampionshipTitleStyle = ALIGN_TOP | ALIGN_RIGHT;
constexpr int kRallyTitleStyle = ALIGN_BOTTOM | ALIGN_RIGHT;
constexpr int kPictureBesideBox = 144;

constexpr int kPlayersLabelText = 182;
constexpr int kPlayersTitleText = 31;
constexpr int kPlayersBodyText = 32;
constexpr int kStartText = 24;
constexpr int kCountryUnavailableText = 140;
constexpr int kTimeTrialStartText = 33;
// Indexed by skill 0 to 2, like the rally's list below; skill value 3 has no entry, so the start
// item maps it to 0 first.
constexpr int kChampionshipStartTexts[] = {171, 172, 173};
constexpr int kRallyStartTexts[] = {174, 175, 176};

// The eight base cars by car id, in list order, then the bonus cars by bit of the bonus mask.
constexpr int kBaseCars[RALLY_COUNTRIES] = {0, 6, 10, 9, 11, 1, 7, 2};
// The place in this list is the bit number in the bonus mask: bit 0 adds car 5, bit 5 adds car 13.
// With the eight base cars the full list is 14 long, exactly MAX_SETUP_CARS.
constexpr int kBonusCars[] = {5, 4, 8, 3, 12, 13};
constexpr BYTE kBonusCarMask = 0x3F;
// Byte 48 bit 3 puts the first four bonus cars in the list.
constexpr BYTE kFourBonusCarsBit = 0x08;
constexpr BYTE kFourBonusCarsMask = 0x0F;

constexpr BYTE kSpecialProgressMask = 0x0E;
constexpr int kSpecialProgressShift = 1;
constexpr BYTE kSecretStageBits = 0xF0;
constexpr int kSpecialStagesForRally = 4;

// The swing of each item and the slot it rides on: players 0, car 1, gearbox 1, car 2,
// gearbox 2, country, start.
struct ITEM_SLOT {
    int id;
    int slot;
};
// Slots follow the rows of a layout's aSwing, not the item ids: the first gearbox has id 4 but
// rides on slot 2.
constexpr ITEM_SLOT kItemSlots[] = {
    {SETUP_PLAYERS_ITEM, 0}, {SETUP_CAR1_ITEM, 1},    {SETUP_GEAR1_ITEM, 2}, {SETUP_CAR2_ITEM, 3},
    {SETUP_GEAR2_ITEM, 4},   {SETUP_COUNTRY_ITEM, 5}, {SETUP_START_ITEM, 6},
};

constexpr QV_RECT kChampionshipCarView = {308, 64, 182, 128};
constexpr QV_RECT kRallyCarView = {272, 300, 182, 128};

// One copy for the three menus: only one of them is open at a time. The tick writes the box
// place, the swing and the current layout; the drawing reads them.
std::atomic<const SETUP_LAYOUT*> gpLayout{&ChampionshipSetupLayout};
SwingSlot gaSwingSlots[SETUP_SWING_ITEMS] = {};
BYTE guBoxWipe = QV_NO_WIPE;
// Set by the rally and time-trial openers before SetupMenu_Initialise; the championship's opener
// leaves it as it was.
int gnCountryCount = RALLY_COUNTRIES;
// Drawn only: the items of one draw pass AND into it, the start item takes it over.
bool gboAllChoicesAvailable = true;
std::atomic<bool> gboTimeTrialRules{false};
int ganCarList[MAX_SETUP_CARS] = {};
std::atomic<int> gnCarCount{0};

GAME_INFO& Info()
{
    return *pGameInfo;
}

int GameMode()
{
    return Info().uMode & MODE_GAME_MASK;
}

// Bits 1 to 3 of the first bonus byte as a number from 0 to 7: 0x0A gives 5, the lowest value that
// opens the super-special country to a rally.
int SpecialProgress()
{
    return (Info().auBonus[0] & kSpecialProgressMask) >> kSpecialProgressShift;
}

bool AnySecretStage()
{
    return (Info().auBonus[4] & kSecretStageBits) != 0;
}

const char* Text(int number)
{
    return QvGetText(number);
}

// An id without an entry falls back to slot 0, the players' panel.
int SlotOfItem(int id)
{
    for (const ITEM_SLOT& entry : kItemSlots) {
        if (entry.id == id)
            return entry.slot;
    }
    return 0;
}

// Showing and enabling go together, because the country's draw leaves a disabled item out of the
// availability check.
void SetItemVisible(QV_MENU* menu, int id, bool shown)
{
    QvSetMenuItemEnabled(menu, id, shown ? 1 : 0);
    QvSetMenuItemVisible(menu, id, shown ? 1 : 0);
}

void DrawSetupInfo(const char* title, const char* body)
{
    // These two only fill DrawInfoPanel's pointer parameters; nothing here reads them afterwards.
    int px = 0;
    int py = 0;
    DrawInfoPanel(gnInfoBoxX, gnInfoBoxY, SetupInfoBoxVariant(), &px, &py, title, body);
}

// The players picture of the arrangement, where a flag would wave.
void DrawPlayersPicture(int arrangement)
{
    // One player, and a value that fits none of the cases below, keeps this picture.
    int picture = PIC_1PLAY;
    if (HasTwoLocalPlayers(arrangement))
        picture = PIC_2PLAY;
    else if (arrangement == NETWORK_HOST)
        picture = PIC_HOST;
    else if (arrangement == NETWORK_JOIN)
        picture = PIC_JOIN;
    QV_SURFACE* surface = MenuPicture(picture);
    if (surface == nullptr || d2d == nullptr)
        return;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = 0;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    // Canvas place plus view offset is a 16.16 fraction of the screen, multiplied in 64 bits so
    // that it can't overflow. A sum of 0x8000 on a screen 640 wide gives 320, and the picture then
    // starts 144 pixels further right, at 464.
    const int x = static_cast<int>((static_cast<std::int64_t>(gnInfoBoxX + dx) * d2d->Width) >> 16) + kPictureBesideBox;
    const int y = static_cast<int>((static_cast<std::int64_t>(gnInfoBoxY + dy) * d2d->Height) >> 16);
    QvBlitToBackSurface(surface, x, y, 0, 0);
}

// The car item's value: its stored car, or the first car of the list that may be chosen.
void ChooseAvailableCar(QV_MENU* menu, int id, int storedCar)
{
    QV_MENU_ITEM* item = QvGetMenuItem(menu, id);
    if (item == nullptr)
        return;
    // The item's value is a position in the car list, not a car id, so BuildSetupCarList must have
    // run. Stored car 10 becomes value 2; a car no longer in the list becomes 0.
    item->nValueCount = SetupCarCount();
    item->nValue = FindCarInList(storedCar);
    if (IsCarAvailable(SetupCarAt(item->nValue)))
        return;
    // Takes the first available car in list order. When none is available the value stays at the
    // stored car's position.
    for (int position = 0; position < SetupCarCount(); ++position) {
        if (IsCarAvailable(SetupCarAt(position))) {
            item->nValue = position;
            return;
        }
    }
}

void SetGearboxItem(QV_MENU* menu, int id, const PLAYER_INFO& player)
{
    if (QV_MENU_ITEM* item = QvGetMenuItem(menu, id))
        item->nValue = (player.uCarType & PLAYER_GEARBOX_BIT) != 0 ? 1 : 0;
}

void SetCountryItem(QV_MENU* menu)
{
    QV_MENU_ITEM* item = QvGetMenuItem(menu, SETUP_COUNTRY_ITEM);
    if (item == nullptr)
        return;
    // Needs the game mode and gnCountryCount already set, as both decide how many choices the item
    // has.
    const int stored = RallyOf(Info().uRallyStage);
    // A rally's super-special stage is its ninth choice; the secret stages are driven only in
    // a time trial.
    item->nValueCount = GameMode() == GAME_MODE_TIME_TRIAL || gnCountryCount != COUNTRIES ? gnCountryCount
                                                                                          : SECRET_COUNTRY;
    // A country stored under wider rules, such as 9 from a time trial, falls back to 0 when this
    // menu offers fewer.
    item->nValue = stored < item->nValueCount ? stored : 0;
}

// Replaces the car and gearbox bits of the byte and leaves its other bits alone. Masking the car
// keeps a large id from spilling into them.
void WritePlayerCar(PLAYER_INFO& player, int car, int gearbox)
{
    player.uCarType = static_cast<BYTE>((player.uCarType & ~(PLAYER_CAR_TYPE_MASK | PLAYER_GEARBOX_BIT)) |
                                        (car & PLAYER_CAR_TYPE_MASK) | ((gearbox & 1) ? PLAYER_GEARBOX_BIT : 0));
}

// Turns the item's list position back into a car id, the reverse of ChooseAvailableCar.
void WriteItemCar(QV_MENU* menu, PLAYER_INFO& player, int carItem, int gearItem)
{
    WritePlayerCar(player, SetupCarAt(QvGetMenuItemValue(menu, carItem)), QvGetMenuItemValue(menu, gearItem));
}

// Must come before SetupMenu_Initialise, which starts the swing from the current layout and reads
// the game mode to size the country item.
void OpenSetupMenu(const SETUP_LAYOUT& layout, const QV_RECT& carView, int mode)
{
    SetShownFlagAndCar(NO_FLAG_SHOWN, NO_CAR_SHOWN);
    gpLayout = &layout;
    FrontendViewport = carView;
    // Only the game-mode bits change; the rest of the byte survives.
    Info().uMode = static_cast<BYTE>((Info().uMode & ~MODE_GAME_MASK) | mode);
}

// The rally and the time trial share their look but for the title.
constexpr SETUP_LAYOUT RallyFamilyLayout(QvMenuFn drawTitle)
{
    // Rows are in slot order. The start item's panel, slot 6, sets off at once and each slot
    // before it two ticks later than the next, up to 12 ticks for the players' panel. They come in
    // from angle 2048, half a turn, and leave towards 0.
    return {{{2048, 938, 0, 12, 12},
             {2048, 860, 0, 10, 10},
             {2048, 798, 0, 8, 8},
             {2048, 716, 0, 6, 6},
             {2048, 648, 0, 4, 4},
             {2048, 557, 0, 2, 2},
             {2048, 409, 0, 0, 0}},
            57147,
            40960,
            kBoxStyle,
            &MenuSwing,
            kItemStyle,
            drawTitle};
}

void DrawSetupTitle(int text, std::int32_t x, std::int32_t y, int style, QV_MENU* menu)
{
    DrawMenuTitle(menu, x, y, Text(text), style);
}

}  // namespace

// The all-zero rows are slots 0, 3 and 4: the players' item and the second car and gearbox, which
// SetupMenu_Exit doesn't read for a championship.
const SETUP_LAYOUT ChampionshipSetupLayout = {
    {{0, 0, 0, 0, 0},
     {0, 1365, 2048, 0, 0},
     {0, 1285, 2048, 2, 2},
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0},
     {0, 1137, 0, 0, 0},
     {0, 1206, 2048, 4, 4}},
    69337,
    -56688,
    kBoxStyle,
    &MenuSwing,
    kItemStyle,
    ChampionshipSetupMenu_Draw,
};

const SETUP_LAYOUT RallySetupLayout = RallyFamilyLayout(RallySetupMenu_Draw);
const SETUP_LAYOUT TimeTrialSetupLayout = RallyFamilyLayout(TimeTrialSetupMenu_Draw);

int ChosenSkill()
{
    return (pGameInfo->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
}

// Never null: the pointer starts at the championship's layout, and only OpenSetupMenu changes it,
// to the address of another static layout.
const SETUP_LAYOUT& CurrentSetupLayout()
{
    return *gpLayout.load();
}

// The low four bits of the box style: 1 is the box whose picture stands right of its place.
int SetupInfoBoxVariant()
{
    return CurrentSetupLayout().nBoxStyle & 0x0F;
}

// Both halves of uProgress count opened countries. With 0x35, lowest is 5 and every is 3: a rally
// offers countries 0 to 2 at any skill and 3 and 4 at skill 0 only, while a time trial offers 0 to
// 4 whatever the skill.
bool IsCountryAvailable(int country)
{
    const int progress = SpecialProgress();
    const int lowest = Info().uProgress & 0x0F;
    const int every = Info().uProgress >> 4;
    if (country < 0 || country >= COUNTRIES)
        return false;
    if (gboTimeTrialRules) {
        // In a time trial a single point of special progress opens both special countries; the
        // rally below asks for more than four for the super-special one.
        if (country == SUPER_SPECIAL_COUNTRY || country == SECRET_COUNTRY)
            return progress > 0;
        // The first four countries are open from the start.
        return country <= 3 || country < lowest || country < every;
    }
    if (country == SUPER_SPECIAL_COUNTRY)
        return progress > kSpecialStagesForRally;
    return country < every || (ChosenSkill() == 0 && country < lowest);
}

// The setting stays until the next call, so it has to be made before IsCountryAvailable or
// DrawCountryInfo is used for a menu with other rules.
void SetTimeTrialCountryRules(bool timeTrial)
{
    gboTimeTrialRules = timeTrial;
}

// An unavailable country keeps its name and flag; only the description gives way to the text
// saying so. A number outside the table draws nothing.
void DrawCountryInfo(int country)
{
    if (country < 0 || country >= COUNTRIES)
        return;
    const COUNTRY_INFO_ROW& row = COUNTRY_INFO[country];
    const bool available = IsCountryAvailable(country);
    DrawSetupInfo(Text(row.uNameText), Text(available ? row.uDescriptionText : kCountryUnavailableText));
    DrawFlag(static_cast<int>(row.uFlag), 0);
}

void BuildSetupCarList()
{
    int count = 0;
    for (int car : kBaseCars)
        ganCarList[count++] = car;
    BYTE mask = Info().auBonus[1] & kBonusCarMask;
    // ORed in, so a car unlocked both ways is still listed once.
    if (Info().auBonus[5] & kFourBonusCarsBit)
        mask |= kFourBonusCarsMask;
    // With bonus bits 0x21 alone, cars 5 and 13 land at positions 8 and 9 and the count is 10. If
    // the four-car bit is set too, the mask is 0x2F and the count 13.
    for (int bit = 0; bit < static_cast<int>(std::size(kBonusCars)); ++bit) {
        if (mask & (1 << bit))
            ganCarList[count++] = kBonusCars[bit];
    }
    // Stored last, once the entries it covers are filled in.
    gnCarCount = count;
}

int SetupCarCount()
{
    return gnCarCount;
}

int SetupCarAt(int position)
{
    return position >= 0 && position < gnCarCount ? ganCarList[position] : kBaseCars[0];
}

// Position 0 also belongs to car 0, so a caller can't tell a missing car from the first base car.
int FindCarInList(int car)
{
    for (int position = 0; position < gnCarCount; ++position) {
        if (ganCarList[position] == car)
            return position;
    }
    return 0;
}

// One unavailable choice holds the flag down for the rest of the draw pass;
// SetupMenu_DrawStartItem raises it again.
void NoteChoiceAvailable(bool available)
{
    gboAllChoicesAvailable = gboAllChoicesAvailable && available;
}

// A slot out of range reads slot 0 instead of running past the array.
void GetSetupSwingPosition(int slot, std::int32_t* x, std::int32_t* y)
{
    const SwingSlot& swing = gaSwingSlots[slot >= 0 && slot < SETUP_SWING_ITEMS ? slot : 0];
    *x = swing.x;
    *y = swing.y;
}

void DrawSetupItemLabel(QV_MENU* menu, QV_MENU_ITEM* item, const char* label, BYTE current)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetSetupSwingPosition(SlotOfItem(item->nId), &x, &y);
    DrawMenuItem(menu, item, x, y, label, current, CurrentSetupLayout().nItemStyle, FALSE, TRUE);
}

void ChampionshipSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OpenSetupMenu(ChampionshipSetupLayout, kChampionshipCarView, GAME_MODE_CHAMPIONSHIP);
    // Clears the upper four bits. SetupMenu_Exit keeps those bits and writes country 0 for this
    // menu, so a championship leaves with the whole byte at 0.
    Info().uRallyStage &= 0x0F;
    SetupMenu_Initialise(menu);
}

void RallySetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OpenSetupMenu(RallySetupLayout, kRallyCarView, GAME_MODE_SINGLE_RALLY);
    // Special progress of 5 or more sets all ten here, which SetCountryItem cuts to nine for a
    // rally, leaving out the secret country.
    gnCountryCount = SpecialProgress() <= kSpecialStagesForRally ? RALLY_COUNTRIES : COUNTRIES;
    SetupMenu_Initialise(menu);
}

void TimeTrialSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OpenSetupMenu(TimeTrialSetupLayout, kRallyCarView, GAME_MODE_TIME_TRIAL);
    // Gives 8 choices without special progress, 9 with it, and 10 once a secret stage is open as
    // well.
    if (SpecialProgress() == 0)
        gnCountryCount = RALLY_COUNTRIES;
    else
        gnCountryCount = AnySecretStage() ? COUNTRIES : COUNTRIES - 1;
    SetupMenu_Initialise(menu);
}

void SetupMenu_Initialise(QV_MENU* menu)
{
    const GAME_INFO& info = Info();
    if (QV_MENU_ITEM* players = QvGetMenuItem(menu, SETUP_PLAYERS_ITEM)) {
        const int arrangement = info.uArrangement & ARRANGEMENT_PLAYERS_MASK;
        // A stored arrangement that this menu's item doesn't offer becomes one player.
        players->nValue = arrangement < players->nValueCount ? arrangement : ONE_PLAYER;
    }
    // Comes before the car items are set, since their values and counts are taken from this list.
    BuildSetupCarList();
    ChooseAvailableCar(menu, SETUP_CAR1_ITEM, info.aPlayers[0].uCarType & PLAYER_CAR_TYPE_MASK);
    SetGearboxItem(menu, SETUP_GEAR1_ITEM, info.aPlayers[0]);
    ChooseAvailableCar(menu, SETUP_CAR2_ITEM, info.aPlayers[1].uCarType & PLAYER_CAR_TYPE_MASK);
    SetGearboxItem(menu, SETUP_GEAR2_ITEM, info.aPlayers[1]);
    SetCountryItem(menu);
    const SETUP_LAYOUT& layout = CurrentSetupLayout();
    StartSwing(layout.pSwing, layout.aSwing, gaSwingSlots, SETUP_SWING_ITEMS, true);
    QvStartWipe(&guBoxWipe, 2, kBoxSlideSteps, 0, kOne, 0, 0);
    // One screen width right of its resting place, where the wipe also begins, so the box isn't
    // drawn at rest before the first tick.
    gnInfoBoxX = layout.nBoxX + kOne;
    gnInfoBoxY = layout.nBoxY;
    // Input stays off until the handler finds the swing over.
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void ChampionshipSetupMenu_Handler(QV_MENU* menu)
{
    const SETUP_LAYOUT& layout = CurrentSetupLayout();
    // A true result goes with reading the wipe's value, which is the distance still to the right
    // of the resting place; on a false one the box stays where it was last put.
    if (QvIsWipeFinished(&guBoxWipe)) {
        gnInfoBoxX = QvGetWipeValue(guBoxWipe) + layout.nBoxX;
        gnInfoBoxY = layout.nBoxY;
    }
    if (UpdateSwing(layout.pSwing, gaSwingSlots, SETUP_SWING_ITEMS))
        QvSetMenuInputs(menu, 1, 1, 1, 1);
}

// The movement depends only on the current layout, so the championship's handler serves here
// unchanged.
void SetupMenu_Handler(QV_MENU* menu)
{
    ChampionshipSetupMenu_Handler(menu);
}

void ChampionshipSetupMenu_Draw(QV_MENU* menu)
{
    DrawSetupTitle(0, 116326, -62259, kChampionshipTitleStyle, menu);
}

void RallySetupMenu_Draw(QV_MENU* menu)
{
    DrawSetupTitle(1, 103219, 63897, kRallyTitleStyle, menu);
}

void TimeTrialSetupMenu_Draw(QV_MENU* menu)
{
    DrawSetupTitle(120, 103219, 63897, kRallyTitleStyle, menu);
}

// leftByBack isn't read: the choices are stored whichever way the menu is left.
void SetupMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    const SETUP_LAYOUT& layout = CurrentSetupLayout();
    StartSwing(layout.pSwing, layout.aSwing, gaSwingSlots, SETUP_SWING_ITEMS, false);
    QvStartWipe(&guBoxWipe, 3, kBoxSlideSteps, 0, 0, kOne, 0);
    QvSetMenuInputs(menu, 0, 0, 0, 0);

    GAME_INFO& info = Info();
    int arrangement = ONE_PLAYER;
    int country = 0;
    WriteItemCar(menu, info.aPlayers[0], SETUP_CAR1_ITEM, SETUP_GEAR1_ITEM);
    // For the championship, arrangement and country keep the defaults above and the second
    // player's car is left untouched.
    if (menu != &ChampionshipSetupMenu) {
        arrangement = QvGetMenuItemValue(menu, SETUP_PLAYERS_ITEM);
        WriteItemCar(menu, info.aPlayers[1], SETUP_CAR2_ITEM, SETUP_GEAR2_ITEM);
        country = QvGetMenuItemValue(menu, SETUP_COUNTRY_ITEM);
    }
    // Both values are packed into bit fields below, so anything out of range is replaced before it
    // can reach neighbouring bits.
    if (arrangement < 0 || arrangement >= PLAYER_ARRANGEMENTS)
        arrangement = ONE_PLAYER;
    if (country < 0 || country >= COUNTRIES)
        country = 0;
    info.uRallyStage = static_cast<BYTE>((info.uRallyStage & 0xF0) | country);
    BYTE bits = static_cast<BYTE>(arrangement);
    // The secret country sets both event bits, the super-special country just this one. Choosing
    // country 9 when the stage byte is 0x20 stores 0x29 there and sets both.
    if (country == SUPER_SPECIAL_COUNTRY || country == SECRET_COUNTRY)
        bits |= ARRANGEMENT_SUPER_SPECIAL_EVENT;
    if (country == SECRET_COUNTRY)
        bits |= ARRANGEMENT_SECRET_STAGE_EVENT;
    // The old arrangement and event bits are cleared first, or those of an earlier choice would
    // remain.
    info.uArrangement = static_cast<BYTE>(
        (info.uArrangement & ~(ARRANGEMENT_PLAYERS_MASK | ARRANGEMENT_SECRET_STAGE_EVENT |
                               ARRANGEMENT_SUPER_SPECIAL_EVENT)) |
        bits);
    ResetNameEntryPlayers();
}

// Stores nothing; the choices were already written by SetupMenu_Exit.
void SetupMenu_Close(QV_MENU* menu)
{
    const SETUP_LAYOUT& layout = CurrentSetupLayout();
    StopSwing(layout.pSwing, layout.aSwing, gaSwingSlots, SETUP_SWING_ITEMS);
    QvStopWipe(&guBoxWipe);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

// The second car and gearbox belong to two players on this machine; a network join takes its
// country from the host.
void SetupMenu_DrawPlayersItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int arrangement = item->nValue >= 0 && item->nValue < PLAYER_ARRANGEMENTS ? item->nValue : ONE_PLAYER;
    const bool two = HasTwoLocalPlayers(arrangement);
    // Repeated on each draw, so the items follow as soon as the player changes the arrangement.
    SetItemVisible(menu, SETUP_CAR2_ITEM, two);
    SetItemVisible(menu, SETUP_GEAR2_ITEM, two);
    SetItemVisible(menu, SETUP_COUNTRY_ITEM, arrangement != NETWORK_JOIN);
    DrawSetupItemLabel(menu, item, Text(kPlayersLabelText), current);
    if (!current)
        return;
    const std::string body = std::string(Text(ARRANGEMENT_TEXTS[arrangement])) + "^" + Text(kPlayersBodyText);
    DrawSetupInfo(Text(kPlayersTitleText), body.c_str());
    DrawPlayersPicture(arrangement);
}

void SetupMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int country = item->nValue >= 0 && item->nValue < COUNTRIES ? item->nValue : 0;
    // Set before the availability is asked for, here and in DrawCountryInfo below.
    SetTimeTrialCountryRules(menu == &TimeTrialSetupMenu);
    // A disabled country, as for a network join, must not hold back the start item.
    if (item->boEnabled)
        NoteChoiceAvailable(IsCountryAvailable(country));
    DrawSetupItemLabel(menu, item, Text(COUNTRY_INFO[country].uNameText), current);
    if (current)
        DrawCountryInfo(country);
}

void SetupMenu_DrawStartItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    // Taking the flag over and raising it again starts the next draw pass afresh. A choice drawn
    // after this item would count towards the following pass instead.
    item->boEnabled = gboAllChoicesAvailable ? 1 : 0;
    gboAllChoicesAvailable = true;
    DrawSetupItemLabel(menu, item, Text(kStartText), current);
    if (!current)
        return;
    const int skill = ChosenSkill() < 3 ? ChosenSkill() : 0;
    int body = kTimeTrialStartText;
    if (GameMode() == GAME_MODE_CHAMPIONSHIP)
        body = kChampionshipStartTexts[skill];
    else if (GameMode() == GAME_MODE_SINGLE_RALLY)
        body = kRallyStartTexts[skill];
    DrawSetupInfo(Text(kStartText), Text(body));
    DrawFlag(CHEQUERED_FLAG, 0);
}
