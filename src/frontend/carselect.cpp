/*
 * Draws the menus' car choice: a car or gearbox item prints its label and, while current, a panel
 * of figures beside or around a turning 3D model and its picture. Each player's car item also
 * remembers its car, which that player's gearbox item then shows, so the car item has to be drawn
 * first. Models load once under the front-end scene and stay hidden until the drawing finds the
 * info box at rest on the screen. The turn, the tilt and the last picture position are shared by
 * all the cars, so a change of car carries on from the same pose.
 */
#include "frontend/carselect.h"

#include "common/gameinfo.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "frontend/menupictures.h"
#include "frontend/palettebank.h"
#include "frontend/screenwipe.h"
#include "frontend/setupmenus.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"
#include "host/win32/keyboard.h"

#include <cstdio>
#include <string>

QV_ACTOR* gapCarModels[FRONTEND_CARS] = {};

// The index is the car number everywhere: it picks the model, the picture after PIC_CARLOGO and
// the palette, and IsCarAvailable lists cars by it. Reordering rows means changing all of these
// together.
const FRONTEND_CAR FrontendCars[FRONTEND_CARS] = {
    {"KESTRA VANTIGO WRC", "VANTIGO", "KESTRA", {300, 2520, 0}},
    {"LUMA SOLTA KIT CAR EVO2", "SOLTA", "SOLTA", {230, 2440, 1}},
    {"BREKA MIRELLA KIT CAR", "MIRELLA", "BREKA", {240, 2450, 1}},
    {"ARVO TRIDENT", "TRIDENT", "TRIDENT", {560, 2197, 0}},
    {"HALE TR300", "TR300", "TR300", {560, 2530, 0}},
    {"HALE VESPER MK II", "MK II", "MK2", {160, 2407, 2}},
    {"SORAKAMI CORSAN E4", "CORSAN", "SORAKAMI", {300, 2500, 0}},
    {"KV PICO GTI KIT CAR", "PICO", "PICO", {250, 2431, 1}},
    {"VELLAN SIGMA VELOCISSA", "VELOCISSA", "VELOCISS", {420, 2490, 0}},
    {"KAIRYU CORVINA WRC", "CORVINA", "CORVINA", {290, 2465, 0}},
    {"HALE VESPER WRC", "VESPER", "VESPER", {290, 2550, 0}},
    {"LORAINE MAXI VOLANE", "VOLANE", "VOLANE", {250, 2468, 1}},
    {"MILLENNIUM 4 RALLYE", "M4R", "M4R", {460, 2346, 0}},
    {"KAIRYU ZEPHRA GT4 WRC", "ZEPHRA", "ZEPHRA", {330, 2545, 0}},
};

namespace {

constexpr int kLoadType = QV_C3D_FRONT_END_CAR;
constexpr int kTransparent = 1;
constexpr int kTextureFlags = 24;
constexpr std::int16_t kFirstTilt = -227;
constexpr std::int16_t kTiltStep = 11;
constexpr std::int16_t kLowestTilt = -910;
constexpr std::int16_t kHighestTilt = -113;
constexpr std::int16_t kTurnStep = 22;
// Places are in 1/65536ths of a unit: 0x6666 is about 0.4 up and 0x48000 is 4.5 ahead. A model
// only waits here; PlaceTurningCar moves it to kShownPlace when its car is drawn.
constexpr QV_VECTOR kModelPlace = {0, 0x6666, 0x48000};
// Where the menus show the turning car: half a unit up and four and a half ahead.
constexpr QV_VECTOR kShownPlace = {0, 0x8000, 0x48000};
constexpr int kPictureWidth = 182;
constexpr int kPictureHeight = 128;
constexpr int kBesideBoxX = 278;
constexpr std::int32_t kPictureInBox = 14745;
// Fractions of the screen in 1/65536ths. On a 640 by 480 screen they come to 182 by 128 pixels,
// the size of the picture, which itself is not scaled.
constexpr std::int32_t kViewWidth = 18677;
constexpr std::int32_t kViewHeight = 17498;
constexpr BYTE kShown = 0xFF;

constexpr int kFirstGearboxText = 29;
constexpr int kPowerText = 169;
constexpr int kLengthText = 170;
constexpr int kDriveTexts[] = {115, 116, 117};
constexpr int kUnavailableTexts[] = {118, 119};
constexpr int kModeNameTexts[] = {0, 1, 120};
constexpr int kFirstSkillText = 103;
constexpr int kPlayerText = 95;
constexpr std::int32_t kSummaryX = 46530;
constexpr std::int32_t kChampionshipSummaryY = 19005;
constexpr std::int32_t kOnePlayerSummaryY = -13107;
constexpr std::int32_t kTwoPlayerSummaryY = -14614;
constexpr BYTE kSummaryWhite[4] = {255, 255, 255, 255};

bool gaboLoaded = false;
// The drawing's own: the turn, the tilt and where the picture stood last.
std::int16_t gnTurn = 0;
std::int16_t gnTilt = kFirstTilt;
// One position serves all the cars, so when the choice changes while the box stays put, the new
// car's model can show on its first drawing.
int gnLastPictureX = -1;
int gnLastPictureY = -1;
// The car each player's car item showed last, for the gearbox items.
int ganRememberedCar[2] = {};

bool IsCar(int car)
{
    return car >= 0 && car < FRONTEND_CARS;
}

// The fraction is in 1/65536ths: 14745 of 640 pixels gives 143. The product is 64 bits wide so
// that large wipe offsets cannot overflow it. The shift rounds down, so a place just left of the
// screen gives -1, not 0, and LiesOnScreen rejects it.
int PixelsOf(std::int32_t fraction, int pixels)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * pixels) >> 16);
}

bool LiesOnScreen(int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && x + width <= static_cast<int>(d2d->Width) && y + height <= static_cast<int>(d2d->Height);
}

void StepTiltAndTurn()
{
    // The high bit means the key is down now; F9 wins when both are held. The limit is tested
    // before the step, so the last step can pass it: from -227 in steps of 11 the tilt reaches
    // -909, then -920, and stops there.
    if ((GetAsyncKeyState(VK_F9) & 0x8000) && gnTilt > kLowestTilt)
        gnTilt = static_cast<std::int16_t>(gnTilt - kTiltStep);
    else if ((GetAsyncKeyState(VK_F10) & 0x8000) && gnTilt < kHighestTilt)
        gnTilt = static_cast<std::int16_t>(gnTilt + kTiltStep);
    // The turn runs on without a limit and wraps in 16 bits: 32758 plus 22 becomes -32756.
    gnTurn = static_cast<std::int16_t>(gnTurn + kTurnStep);
}

// The pose is built afresh on each call: first the tilt and place are set, then the turn is
// applied. gnTurn is the whole turn so far, not one frame's step, so leaving out the reset would
// pile the turns up.
void PlaceTurningCar(QV_ACTOR* actor)
{
    const QV_ANGLES tilt{gnTilt, 0, 0, 0};
    QvSetActorRotation(actor, &tilt);
    QvSetActorPosition(actor, &kShownPlace);
    const QV_VECTOR still{};
    const QV_ANGLES turn{0, gnTurn, 0, 0};
    QvMoveActor2(actor, &still, &turn);
}

void DrawCarItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current, int player)
{
    // The item's value is a place in the set-up list, not a car number, so it goes through
    // SetupCarAt first.
    const int car = SetupCarAt(item->nValue);
    const bool available = IsCarAvailable(car);
    if (item->boEnabled)
        NoteChoiceAvailable(available);
    // Stored even when the item is not current, because the gearbox item needs the car while the
    // cursor is on itself.
    ganRememberedCar[player] = car;
    DrawSetupItemLabel(menu, item, CarFullName(car), current);
    if (current)
        DrawCarInfo(car, available);
}

// Until the player's car item has been drawn once, the remembered car is 0, the first of the
// table.
void DrawGearItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current, int player)
{
    DrawSetupItemLabel(menu, item, GearboxText(item->nValue), current);
    if (current)
        DrawCarInfo(ganRememberedCar[player], IsCarAvailable(ganRememberedCar[player]));
}

// The format must take a string and then an int, in that order. A result over 127 characters is
// cut.
std::string FormatText(const char* format, const char* text, int number)
{
    char line[128];
    std::snprintf(line, sizeof line, format, text, number);
    return line;
}

}  // namespace

void LoadCarModels()
{
    if (gaboLoaded)
        return;
    for (int car = 0; car < FRONTEND_CARS; ++car)
        LoadCarModel(car);
    // Set even if some models failed to load; those stay as they are until ResetCarModelsLoaded
    // allows another round.
    gaboLoaded = true;
}

// A model file that cannot be read leaves its actor empty and hidden.
void LoadCarModel(int car)
{
    // Cleared first, so a car outside the table or a failed actor leaves null, which the drawing
    // code checks for.
    gapCarModels[car] = nullptr;
    char path[64];
    QV_ACTOR* actor = GetCarModelPath(path, sizeof path, car) ? QvCreateActor(gpFrontendRoot) : nullptr;
    if (actor == nullptr)
        return;
    gapCarModels[car] = actor;
    if (void* image = QvMallocLoadFile(path, QV_PATH_CD)) {
        // The size is that of the most recent load, so no other file may be loaded between the two
        // calls. The image is needed only during this call and is freed after it.
        QvProcessC3dObject(static_cast<const std::uint8_t*>(image), QvGetLastFileSize(), kLoadType, actor,
                           kTransparent, kTextureFlags);
        QvHeapFree(image);
    }
    const QV_ANGLES angles{gnTilt, 0, 0, 0};
    QvSetActor(actor, &kModelPlace, &angles);
    actor->uDrawMask = 0;
}

// Only forgets the pointers and frees no actor; the next LoadCarModels creates all of them again.
void ResetCarModelsLoaded()
{
    gaboLoaded = false;
    for (QV_ACTOR*& model : gapCarModels)
        model = nullptr;
}

bool GetCarModelPath(char* buffer, int size, int car)
{
    if (!IsCar(car))
        return false;
    const int written = std::snprintf(buffer, static_cast<std::size_t>(size), "Objects\\Cars\\%s.c3d",
                                      FrontendCars[car].pModelStem);
    // snprintf returns the length it needed, so a path that was cut short also fails. The longest
    // stems have 8 letters and give 25 characters, 26 bytes with the terminator.
    return written > 0 && written < size;
}

// Skill 0 allows only the club cars. Skill 1 allows the works cars, the club cars once bit 0 of
// the first bonus byte is set, and the remaining six (3, 4, 5, 8, 12 and 13) only in a time trial.
// Higher skills allow every car in the table.
bool IsCarAvailable(int car)
{
    if (!IsCar(car))
        return false;
    const bool clubCar = car == 1 || car == 2 || car == 7 || car == 11;
    const bool worksCar = car == 0 || car == 6 || car == 9 || car == 10;
    switch (ChosenSkill()) {
    case 0:
        return clubCar;
    case 1:
        if (worksCar)
            return true;
        if (clubCar)
            return (pGameInfo->auBonus[0] & 0x01) != 0;
        return (pGameInfo->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL;
    default:
        return true;
    }
}

const char* CarFullName(int car)
{
    return IsCar(car) ? FrontendCars[car].pFullName : "";
}

const char* CarShortName(int car)
{
    return IsCar(car) ? FrontendCars[car].pShortName : "";
}

const char* GearboxText(int gearbox)
{
    return QvGetText(kFirstGearboxText + (gearbox & 1));
}

std::int16_t GetCarTilt()
{
    return gnTilt;
}

// The panel is drawn before the picture, which lies inside the box when the low four bits of the
// style are 1 and would otherwise be covered.
void DrawCarInfo(int car, bool available)
{
    const SETUP_LAYOUT& layout = CurrentSetupLayout();
    DrawCarStats(car, gnInfoBoxX, gnInfoBoxY, layout.nBoxStyle, available);
    DrawTurningCar(car, available, (layout.nBoxStyle & 0x0F) != 1, true);
}

void DrawTurningCar(int car, bool available, bool besideBox, bool spin)
{
    if (!IsCar(car) || d2d == nullptr)
        return;
    const int width = static_cast<int>(d2d->Width);
    const int height = static_cast<int>(d2d->Height);
    if (spin)
        StepTiltAndTurn();
    QV_ACTOR* actor = gapCarModels[car];
    if (actor != nullptr)
        PlaceTurningCar(actor);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = 0;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    // Beside the box, 278 is added in pixels after the conversion; inside it, the offset is a
    // fraction and grows with the screen width.
    const int x = besideBox ? PixelsOf(dx + gnInfoBoxX, width) + kBesideBoxX
                            : PixelsOf(dx + gnInfoBoxX + kPictureInBox, width);
    const int y = PixelsOf(dy + gnInfoBoxY, height);
    // The model shows only once the box has come to rest wholly on the screen.
    if (actor != nullptr) {
        // Any movement since the last drawing, such as a wipe sliding the box, hides the model at
        // once. It returns on the first drawing at an unchanged place, if its view fits the
        // screen. The picture below is drawn in either case.
        const bool still = x == gnLastPictureX && y == gnLastPictureY;
        if (!still)
            actor->uDrawMask = 0;
        else if (LiesOnScreen(x, y, PixelsOf(kViewWidth, width), PixelsOf(kViewHeight, height)))
            actor->uDrawMask = kShown;
    }
    gnLastPictureX = x;
    gnLastPictureY = y;
    if (QV_SURFACE* picture = MenuPicture(PIC_CARLOGO + car)) {
        QV_RECT source = {0, 0, kPictureWidth, kPictureHeight};
        QV_RECT target = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kPictureWidth, kPictureHeight};
        QvBlitPC(picture, &source, &d2d->BackSurface, &target, 0, 0, FALSE, 0);
    }
    // The palette is requested only when the car changes; recording the car here keeps later
    // frames from asking again.
    if (car != GetShownCar()) {
        RequestPalette(car, PALETTE_GROUP_CARS);
        SetShownFlagAndCar(NO_FLAG_SHOWN, car);
    }
}

void DrawCarStats(int car, std::int32_t x, std::int32_t y, int style, bool available)
{
    if (!IsCar(car))
        return;
    std::string body;
    if (available) {
        const CAR_STATS& stats = FrontendCars[car].Stats;
        char figures[128];
        std::snprintf(figures, sizeof figures, "%s: %d BHP^%s: %d MM^", QvGetText(kPowerText),
                      static_cast<int>(stats.nPower), QvGetText(kLengthText), static_cast<int>(stats.nLength));
        body = figures;
        // A drive kind outside the three texts adds no line.
        if (stats.nDriveKind >= 0 && stats.nDriveKind < static_cast<int>(std::size(kDriveTexts)))
            body += QvGetText(kDriveTexts[stats.nDriveKind]);
    } else {
        body = QvGetText(kUnavailableTexts[ChosenSkill() == 0 ? 0 : 1]);
    }
    int px = 0;
    int py = 0;
    DrawInfoPanel(x, y, style & 0x0F, &px, &py, CarShortName(car), body.c_str());
}

void DrawSetupSummary(std::int32_t x, std::int32_t y, int mode, int player, int country, int style)
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = 0;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    x += dx;
    y += dy;
    const GAME_INFO& info = *pGameInfo;
    const int arrangement = info.uArrangement & ARRANGEMENT_PLAYERS_MASK;
    const bool championship = mode == GAME_MODE_CHAMPIONSHIP;
    const bool twoPlayers = HasTwoLocalPlayers(arrangement);
    y += championship ? kChampionshipSummaryY : (twoPlayers ? kTwoPlayerSummaryY : kOnePlayerSummaryY);

    // Skill, mode, country and arrangement each fall back to entry 0 when out of range, so the
    // text lookups stay inside their tables.
    const int skill = ChosenSkill() < 3 ? ChosenSkill() : 0;
    std::string first = std::string(QvGetText(kModeNameTexts[mode >= 0 && mode < 3 ? mode : 0])) + "^" +
                        QvGetText(kFirstSkillText + skill) + "^";
    if (!championship) {
        const int countryText = COUNTRY_INFO[country >= 0 && country < COUNTRIES ? country : 0].uNameText;
        first += std::string("^") + QvGetText(ARRANGEMENT_TEXTS[arrangement < PLAYER_ARRANGEMENTS ? arrangement : 0]) +
                 "^" + QvGetText(countryText) + "^";
    }
    std::string second;
    if (!championship && twoPlayers)
        second = FormatText("%s %d^", QvGetText(kPlayerText), player + 1);
    // Any player number but 1 reads the first player. uCarType packs the car number and the
    // gearbox bit together, so each is masked out.
    const PLAYER_INFO& chosen = info.aPlayers[player == 1 ? 1 : 0];
    second += std::string(CarFullName(chosen.uCarType & PLAYER_CAR_TYPE_MASK)) + "^" +
              GearboxText((chosen.uCarType & PLAYER_GEARBOX_BIT) != 0 ? 1 : 0) + "^";

    QV_FONT* font = gpFrontendFonts[FONT_GR_INFO];
    // The first block's return value is the height at which the second begins, so the car follows
    // however many lines came before.
    const int next = QvPrintTextScaled(x + kSummaryX, y, first.c_str(), font, &d2d->BackSurface, kSummaryWhite, style);
    QvPrintTextScaled(x + kSummaryX, next, second.c_str(), font, &d2d->BackSurface, kSummaryWhite, style);
}

void SetupMenu_DrawCar1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    DrawCarItem(menu, item, current, 0);
}

void SetupMenu_DrawCar2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    DrawCarItem(menu, item, current, 1);
}

void SetupMenu_DrawGear1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    DrawGearItem(menu, item, current, 0);
}

void SetupMenu_DrawGear2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    DrawGearItem(menu, item, current, 1);
}
