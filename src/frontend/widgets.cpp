/*
 * Turns 16.16 screen fractions into pixels and draws pictures, boxes and text onto the display's
 * back surface. DrawMenuTitle, DrawMenuItem and DrawInfoPanel first ask ScreenWipe_GetOffset for a
 * shift and a scale, add the shift while still in fractions and use the scale as brightness. Item
 * fonts and colours come from the menu's tables, indexed by MenuItemState. The one value kept here
 * between calls is gnArrowPhase, which all value arrows share.
 */
#include "frontend/widgets.h"

#include "engine/sys/display.h"
#include "engine/sys/text.h"
#include "frontend/menupictures.h"
#include "frontend/screenwipe.h"
#include "frontend/startup.h"

#include <algorithm>

namespace {

constexpr std::int32_t kOne = 0x10000;
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kOpaqueBlack[4] = {0, 0, 0, 255};
constexpr BYTE kLcdLit[4] = {255, 0, 0, 255};
constexpr BYTE kLcdUnlit[4] = {128, 0, 0, 255};

// Used only when the menu has no font for the current item.
constexpr int kHighlightHeight = 33;
constexpr int kCentredHighlightHeight = 20;
constexpr int kHighlightAbove = 2;
constexpr int kArrowInset = 25;
constexpr int kLcdEdge = 14;
// The middle strip's own pixels: its surface is wider, each row padded to a multiple of four.
constexpr QV_RECT kLcdMiddleSource = {0, 0, 17, 34};
constexpr int kLightGap = 2;
constexpr int kSliderStripDrop = 8;

int ScreenWidth()
{
    return static_cast<int>(d2d->Width);
}

int ScreenHeight()
{
    return static_cast<int>(d2d->Height);
}

// 0x8000 on a 640-pixel screen gives 320. The shift rounds down, so a place just off the left edge
// becomes -1, not 0.
int PixelX(std::int32_t x)
{
    return static_cast<int>((static_cast<std::int64_t>(x) * ScreenWidth()) >> 16);
}

int PixelY(std::int32_t y)
{
    return static_cast<int>((static_cast<std::int64_t>(y) * ScreenHeight()) >> 16);
}

QV_SURFACE* BackSurface()
{
    return &d2d->BackSurface;
}

// A picture that is not there is skipped, so the rest of a widget still draws.
void BlitPicture(int picture, int x, int y)
{
    if (QV_SURFACE* surface = MenuPicture(picture))
        QvBlitToBackSurface(surface, x, y, 0, 0);
}

QV_FONT* StateFont(const QV_MENU* menu, const QV_MENU_ITEM* item)
{
    return menu->apFonts[MenuItemState(menu, item)];
}

// The box reaches as far below the current item's line as it starts above it, so that the item
// stands in its middle whatever the font's height (33 pixels for a line of 29).
int HighlightHeight(const QV_MENU* menu)
{
    const QV_FONT* font = menu->apFonts[QV_MENU_CURRENT];
    return font != nullptr ? font->nHeight + 2 * kHighlightAbove : kHighlightHeight;
}

}  // namespace

void StretchHighlight(int left, int top, int width, int height)
{
    // The source is the whole picture and the target the clipped box, so a box cut by the screen
    // edge squeezes the picture instead of cropping it. Clipping comes before the casts to 16
    // bits.
    QV_SURFACE* select = MenuPicture(PIC_SELECT);
    if (select == nullptr || !ClipToScreen(&left, &top, &width, &height))
        return;
    QV_RECT source = select->Rect;
    QV_RECT target = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(width),
                      static_cast<std::int16_t>(height)};
    QvBlitPC(select, &source, BackSurface(), &target, 0, 0, TRUE, 0);
}


// Pixels the arrows are shifted by in each phase, swinging between 2 and -2 over one round.
const int ArrowWobble[ARROW_PHASES] = {0, 0, 1, 1, 2, 2, 1, 1, 0, 0, -1, -1, -2, -2, -1, -1};
int gnArrowPhase = 0;

// The index comes from pointer subtraction, so the item must be an element of this menu's aItems.
// Being current is tested first, so a disabled item that is current still gets the current slot.
int MenuItemState(const QV_MENU* menu, const QV_MENU_ITEM* item)
{
    if (item - menu->aItems == menu->nCurrentItem)
        return QV_MENU_CURRENT;
    return item->boEnabled ? QV_MENU_NORMAL : QV_MENU_DISABLED;
}

// A null colour counts as white. Brightness 0x8000 turns 255 into 127, results above 255 are held
// there, and alpha is copied unscaled, so dimming does not change it.
void ScaleColour(const BYTE* colour, std::int32_t brightness, BYTE* scaled)
{
    const BYTE* from = colour != nullptr ? colour : kWhite;
    for (int i = 0; i < 3; ++i)
        scaled[i] = static_cast<BYTE>(std::clamp((from[i] * brightness) >> 16, 0, 255));
    scaled[3] = from[3];
}

// Cutting the left or top edge also takes the lost pixels off the size: left -10 with width 50
// becomes left 0 with width 40. The values change in place even when the result is false.
bool ClipToScreen(int* left, int* top, int* width, int* height)
{
    if (*left < 0) {
        *width += *left;
        *left = 0;
    }
    if (*top < 0) {
        *height += *top;
        *top = 0;
    }
    *width = std::min(*width, ScreenWidth() - *left);
    *height = std::min(*height, ScreenHeight() - *top);
    return *width > 0 && *height > 0;
}

void DrawMenuItemText(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t x, std::int32_t y, const char* text,
                      std::int32_t brightness, int alignment)
{
    BYTE colour[4];
    const int state = MenuItemState(menu, item);
    ScaleColour(menu->apColours[state], brightness, colour);
    QvPrintTextScaled(x, y, text, menu->apFonts[state], BackSurface(), colour, alignment);
}

void DrawMenuItemTextUnscaled(QV_MENU* menu, QV_MENU_ITEM* item, int x, int y, const char* text,
                              std::int32_t brightness, int alignment)
{
    BYTE colour[4];
    const int state = MenuItemState(menu, item);
    ScaleColour(menu->apColours[state], brightness, colour);
    QvPrintText(x, y, text, menu->apFonts[state], BackSurface(), colour, alignment);
}

void DrawMenuTitle(QV_MENU* menu, std::int32_t x, std::int32_t y, const char* text, int alignment)
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = kOne;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    BYTE colour[4];
    // The wipe's scale dims the colour here; it does not change the size of the text.
    ScaleColour(menu->apColours[QV_MENU_TITLE], scale, colour);
    QvPrintTextScaled(x + dx, y + dy, text, menu->apFonts[QV_MENU_TITLE], BackSurface(), colour, alignment);
}

// The box is worked out first because the arrows are placed from its left edge and width, even
// when box is false and no picture is drawn. The text then goes over the box.
void DrawMenuItem(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t x, std::int32_t y, const char* text,
                  BOOL highlight, int alignment, BOOL freeze, BOOL box)
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = kOne;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    x += dx;
    y += dy;
    const int width = ScreenWidth();
    int left = 0;
    int top = 0;
    int boxWidth = 0;
    if (highlight) {
        QV_FONT* font = StateFont(menu, item);
        const int textWidth = font != nullptr ? QvStringLength(text, font) : 0;
        // At 640 pixels wide the four fractions come to 19, 38, 12 and 25 pixels: for left-aligned
        // text the box starts 31 before the text and is 63 wider, which leaves 32 after it.
        left = PixelX(x) - ((width * 0x7AE) >> 16);
        top = PixelY(y) - kHighlightAbove;
        boxWidth = textWidth;
        if ((alignment & 0x0F) == ALIGN_RIGHT)
            left -= textWidth;
        // Bottom-aligned text stands above y, so the box goes up by the height of the current
        // font, the same font HighlightHeight measures.
        if ((alignment & 0xF0) == ALIGN_BOTTOM && menu->apFonts[QV_MENU_CURRENT] != nullptr)
            top -= menu->apFonts[QV_MENU_CURRENT]->nHeight;
        boxWidth += (width * 0xF5C) >> 16;
        left -= (width * 0x51E) >> 16;
        boxWidth += (width * 0xA3D) >> 16;
        if (box)
            StretchHighlight(left, top, boxWidth, HighlightHeight(menu));
    }
    DrawMenuItemText(menu, item, x, y, text, scale, alignment);
    if (!highlight || item->nType != QV_MENU_ITEM_VALUE)
        return;
    BYTE white[4];
    ScaleColour(kWhite, scale, white);
    white[3] = 255;
    QV_FONT* current = menu->apFonts[QV_MENU_CURRENT];
    const int wobble = ArrowWobble[gnArrowPhase];
    // A value that does not wrap loses the arrow at its end: with nValueCount 4, value 3 has no
    // right arrow and value 0 no left one. The wobble is added on one side and subtracted on the
    // other, so the arrows move apart and together.
    if (item->boWraps || item->nValue < item->nValueCount - 1)
        QvPrintText(left + boxWidth - kArrowInset + wobble, top, ">", current, BackSurface(), white, ALIGN_TOP | ALIGN_LEFT);
    if (item->boWraps || item->nValue > 0)
        QvPrintText(left + kArrowInset - wobble, top, "<", current, BackSurface(), white, ALIGN_TOP | ALIGN_RIGHT);
    // One step for each highlighted value item drawn, so the wobble's speed follows the number of
    // draws. With freeze the arrows are drawn but the phase stays.
    if (!freeze)
        gnArrowPhase = (gnArrowPhase + 1) % ARROW_PHASES;
}

// Unlike DrawMenuItem this takes no shift from the screen wipe and prints at full brightness. The
// box is centred on x with five pixels to spare on each side of the text, whatever the alignment.
void DrawMenuItemCentred(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t x, std::int32_t y, const char* text,
                         BOOL highlight, int alignment, const BYTE* unused, BOOL box)
{
    if (highlight && box) {
        QV_FONT* font = StateFont(menu, item);
        const int boxWidth = (font != nullptr ? QvStringLength(text, font) : 0) + 10;
        StretchHighlight(PixelX(x) - boxWidth / 2, PixelY(y) - 2, boxWidth, kCentredHighlightHeight);
    }
    DrawMenuItemText(menu, item, x, y, text, kOne, alignment);
}

void DrawLcdPanel(std::int32_t x, std::int32_t y, std::int32_t width, const char* text, BOOL lit)
{
    const int left = PixelX(x);
    const int top = PixelY(y - 0x147);
    BlitPicture(PIC_LCD_LEF, left, top);
    // A width of 0x4000 on 640 pixels is 160: with 14 set aside for each end the middle is
    // stretched to 132 and the right end starts at left + 146. With no room for a middle the right
    // end starts at left + 14.
    const int middleWidth = PixelX(width) - 2 * kLcdEdge;
    QV_SURFACE* middle = MenuPicture(PIC_LCD_MID);
    if (middle != nullptr && middleWidth > 0) {
        QV_RECT source = kLcdMiddleSource;
        QV_RECT target = {static_cast<std::int16_t>(left + kLcdEdge), static_cast<std::int16_t>(top),
                          static_cast<std::int16_t>(middleWidth), source.height};
        QvBlitPC(middle, &source, BackSurface(), &target, 0, 0, TRUE, 0);
    }
    BlitPicture(PIC_LCD_RIG, left + kLcdEdge + std::max(middleWidth, 0), top);
    QvPrintTextScaled(x + width / 2, y + 0x28F, text, gpFrontendFonts[FONT_RED_LCD], BackSurface(),
                      lit ? kLcdLit : kLcdUnlit, ALIGN_TOP | ALIGN_CENTRE);
}

void DrawSwitch(std::int32_t x, std::int32_t y, BOOL on, const char* text)
{
    BlitPicture(on ? PIC_SWITCHON : PIC_SWITCHOF, PixelX(x - 0xCCC), PixelY(y - 0x51E));
    QvPrintTextScaled(x, y, text, gpFrontendFonts[on ? FONT_RED_DY : FONT_BLUE_DY], BackSurface(), kWhite,
                      ALIGN_TOP | ALIGN_LEFT);
}

void DrawDoneButton(std::int32_t x, std::int32_t y, BOOL pressed)
{
    BlitPicture(pressed ? PIC_DONE_IN : PIC_DONE_OUT, PixelX(x - 0xE14), PixelY(y - 0x83));
}

void DrawPanel(std::int32_t x, std::int32_t y, int kind)
{
    // A kind that matches none of the three below, such as 2, keeps this picture.
    int picture = PIC_NAMSMALL;
    if (kind == PANEL_NAME)
        picture = PIC_NAME;
    else if (kind == PANEL_OPTION)
        picture = PIC_OPTION;
    else if (kind == PANEL_HISCORE)
        picture = PIC_HIPANEL;
    BlitPicture(picture, PixelX(x), PixelY(y));
}

void DrawPanelAt(std::int32_t x, std::int32_t y, int kind)
{
    DrawPanel(x, y, kind);
}

void DrawOptionPanel(std::int32_t x, std::int32_t y)
{
    DrawPanel(x, y, PANEL_OPTION);
}

void DrawLedRow(std::int32_t x, std::int32_t y, int count, int level, BOOL current, BOOL fill, BOOL green)
{
    QV_SURFACE* greenLight = MenuPicture(PIC_LIGONGR);
    // The spacing comes from the green picture whichever light is drawn, so the lights keep their
    // places as they change.
    const int step = (greenLight != nullptr ? greenLight->Rect.width : 0) + kLightGap;
    int px = PixelX(x);
    const int py = PixelY(y) + 1;
    // Counting starts at 1, so a count of 5 draws four lights. Level 2 lights the second, with
    // fill the first as well, and level 0 leaves the row dark.
    for (int i = 1; i < count; ++i, px += step) {
        const bool on = i == level || (i < level && fill);
        int picture = PIC_LIGHTOFF;
        if (on)
            picture = green && !current ? PIC_LIGONGR : PIC_LIGHTON;
        BlitPicture(picture, px, py);
    }
}

void DrawSlider(std::int32_t x, std::int32_t y, int range, int value)
{
    QV_SURFACE* strip = MenuPicture(PIC_STRIP);
    QV_SURFACE* knob = MenuPicture(PIC_SLIDEBIT);
    const int left = PixelX(x);
    const int top = PixelY(y);
    // Drawn ahead of the checks, so an empty range still shows its strip.
    BlitPicture(PIC_STRIP, left, top + kSliderStripDrop);
    if (range <= 0 || strip == nullptr || knob == nullptr)
        return;
    // With a strip of 100, a knob of 20 and value 5 of 10, the knob goes 60 pixels along.
    const int travel = strip->Rect.width + knob->Rect.width;
    BlitPicture(PIC_SLIDEBIT, left + static_cast<int>(std::int64_t{value} * travel / range), top);
}

// Both variants show the right-hand picture; the left-hand one is loaded and never drawn.
void DrawInfoBox(std::int32_t x, std::int32_t y, int variant)
{
    if (variant == 1)
        BlitPicture(PIC_R_INFO, PixelX(x) + 142, PixelY(y) - 2);
    else
        BlitPicture(PIC_R_INFO, PixelX(x) + 105, PixelY(y));
}

void DrawInfoPanel(std::int32_t x, std::int32_t y, int variant, int* px, int* py, const char* heading,
                   const char* body)
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = kOne;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    BYTE colour[4];
    ScaleColour(kWhite, scale, colour);
    colour[3] = 255;
    x += dx;
    y += dy;
    DrawInfoBox(x, y, variant);
    // px and py are taken before the text offsets are added to x and y. Both pointers are written
    // on either path, so neither may be null.
    if (variant == 1) {
        *px = PixelX(x + 0x35C2);
        x += 0x353;
    } else {
        *px = PixelX(x);
        x += 0x4C08;
    }
    *py = PixelY(y);
    x += 0x8147;
    y += 0x28F;
    // The body is placed from the value this returns, so the heading has to be printed first. The
    // heading stays black; only the body's colour follows the wipe's scale.
    const std::int32_t next = QvPrintTextScaled(x, y + 0x51E, heading, gpFrontendFonts[FONT_BL_INFO], BackSurface(),
                                                kOpaqueBlack, ALIGN_TOP | ALIGN_LEFT);
    QvPrintTextScaled(x, next + 0x51E, body, gpFrontendFonts[FONT_GR_INFO], BackSurface(), colour,
                      ALIGN_TOP | ALIGN_LEFT);
}
