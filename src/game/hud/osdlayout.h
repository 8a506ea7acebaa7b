// The files the on-screen display reads for each screen class and the pieces of its gauge
// sheets. The gauges are laid out in pixels of the 640 x 480 screen and carried to the other
// classes by one scale about the lower gauge panel's corner; the data generator draws its sheets
// to the same pieces.
#pragma once

#include "engine/3d/pblt.h"

#include <cstdint>

enum OSD_SCREEN_CLASS { OSD_CLASS_320, OSD_CLASS_512, OSD_CLASS_640, OSD_CLASS_800, OSD_CLASSES };

// Any width but the four supported ones is laid out as 640.
constexpr OSD_SCREEN_CLASS OsdScreenClass(int width)
{
    return width == 320 ? OSD_CLASS_320 : width == 512 ? OSD_CLASS_512 : width == 800 ? OSD_CLASS_800 : OSD_CLASS_640;
}

constexpr const char* kOsdClassFolder[OSD_CLASSES] = {"320x240", "512x384", "640x480", "800x600"};

enum OSD_FONT_KIND { OSD_FONT_OPTION, OSD_FONT_PLACES, OSD_FONT_MODERN, OSD_FONT_CLASSIC, OSD_FONT_KINDS };
constexpr const char* kOsdFontFile[OSD_FONT_KINDS] = {"option.fon", "placenum.fon", "numbers.fon", "classic.fon"};

// The option font has a file of its own at 800; the others take the 640 one.
constexpr OSD_SCREEN_CLASS OsdFontClass(OSD_FONT_KIND kind, OSD_SCREEN_CLASS screen)
{
    return screen == OSD_CLASS_800 && kind != OSD_FONT_OPTION ? OSD_CLASS_640 : screen;
}

constexpr int kOsdCommonImages = 32;
constexpr const char* kOsdLowCommonFolder = "images\\osdnew\\low\\common\\";
constexpr const char* kOsdHighCommonFolder = "images\\osdnew\\High\\common\\";
constexpr const char* kOsdVerticalBarLow = "verbar.bmp";

enum OSD_COMMON_IMAGE {
    OSD_HBAR,
    OSD_TOP_LEFT_CORNER,
    OSD_CURVE,
    OSD_VBAR,
    OSD_BAR_CAP,
    OSD_RED_SPOT,
    OSD_WHITE,
    OSD_HBAR_END,
    OSD_GREY_BAR,
    OSD_RED_ARROW,
    OSD_LOGO_ARVO,
    OSD_LOGO_SORAKAMI,
    OSD_LOGO_HALE,
    OSD_LOGO_KAIRYU,
    OSD_LOGO_VOLANE,
    OSD_LOGO_PICO,
    OSD_LOGO_VELLAN,
    OSD_LOGO_MK2,
    OSD_LOGO_TR300,
    OSD_LOGO_LUMA,
    OSD_LOGO_BREKA,
    OSD_LOGO_KESTRA,
    OSD_GREEN_SPOT,
    OSD_RED,
    OSD_GREEN,
    OSD_BLUE,
    OSD_BLACK,
    OSD_HBAR_END2,
    OSD_GREY,
    OSD_GREY2,
    OSD_LOGO_ZEPHRA,
    OSD_LOGO_MR4,
};

// The high table's names; the low table calls the vertical bar kOsdVerticalBarLow.
constexpr const char* kOsdCommonImage[kOsdCommonImages] = {
    "hbar.bmp",     "tlc.bmp",      "curve.bmp",     "vbar.bmp",      "pbartop.bmp",   "redspot.bmp",
    "white.bmp",    "hbarend.bmp",  "greybar.bmp",   "redarra.bmp",   "arvo.bmp",      "sorakami.bmp",
    "hale.bmp",     "kairyu.bmp",   "volane.bmp",    "pico.bmp",      "vellan.bmp",    "mk2.bmp",
    "tr300.bmp",    "luma.bmp",     "breka.bmp",     "kestra.bmp",    "greenspot.bmp", "red.bmp",
    "green.bmp",    "blue.bmp",     "black.bmp",     "hbarend2.bmp",  "grey.bmp",      "grey2.bmp",
    "zephra.bmp",   "mr4.bmp",
};

constexpr int kOsdCarIndices = 14;
constexpr OSD_COMMON_IMAGE kOsdCarLogo[kOsdCarIndices] = {
    OSD_LOGO_KESTRA, OSD_LOGO_LUMA,   OSD_LOGO_BREKA,  OSD_LOGO_ARVO, OSD_LOGO_TR300,
    OSD_LOGO_MK2,    OSD_LOGO_SORAKAMI, OSD_LOGO_PICO, OSD_LOGO_VELLAN, OSD_LOGO_KAIRYU,
    OSD_LOGO_HALE,   OSD_LOGO_VOLANE, OSD_LOGO_MR4,    OSD_LOGO_ZEPHRA,
};

// A piece of a gauge sheet: where it lies in the sheet and where it is drawn, in pixels, at its
// size in the sheet.
struct OSD_GAUGE_PIECE {
    QV_BLIT_RECT source;
    std::int16_t x;
    std::int16_t y;
};

constexpr int kModernRevSegments = 15;
enum OSD_MODERN_PIECE { OSD_LOWER_PANEL, OSD_UPPER_PANEL, OSD_MILES_LABEL, OSD_KILOMETRES_LABEL, OSD_REV_SEGMENT_0 };
constexpr int kModernPieces = OSD_REV_SEGMENT_0 + kModernRevSegments;

constexpr OSD_GAUGE_PIECE kModernGauge640[kModernPieces] = {
    {{35, 127, 147, 71}, 487, 402},  {{135, 41, 47, 87}, 587, 316},  {{111, 20, 18, 9}, 521, 440},
    {{148, 20, 17, 8}, 521, 440},    {{3, 119, 14, 6}, 492, 464},    {{19, 114, 25, 11}, 498, 459},
    {{51, 112, 34, 13}, 508, 457},   {{89, 112, 42, 13}, 523, 457},  {{3, 96, 46, 13}, 546, 457},
    {{51, 91, 48, 18}, 570, 452},    {{3, 72, 44, 21}, 584, 444},    {{89, 71, 42, 22}, 589, 433},
    {{3, 51, 41, 20}, 590, 422},     {{51, 51, 41, 19}, 590, 411},   {{3, 31, 41, 17}, 590, 400},
    {{51, 30, 41, 15}, 590, 389},    {{3, 15, 41, 14}, 590, 378},    {{51, 17, 41, 12}, 590, 368},
    {{3, 2, 41, 11}, 590, 357},
};

// The classic dial: three images, the third drawn in two pieces.
constexpr int kClassicDialImages = 3;
constexpr int kClassicDialPieces = 4;
struct OSD_DIAL_PIECE {
    int image;
    OSD_GAUGE_PIECE piece;
};
constexpr OSD_DIAL_PIECE kClassicDial640[kClassicDialPieces] = {
    {0, {{1, 1, 256, 64}, 374, 412}},
    {1, {{2, 5, 5, 212}, 629, 252}},
    {2, {{3, 1, 104, 148}, 525, 264}},
    {2, {{36, 164, 52, 47}, 578, 310}},
};
constexpr char kClassicDialLetter[kClassicDialImages] = {'a', 'b', 'c'};

// Sizes scale by num / den; places scale about the lower panel's corner, which lands at the
// class's own place for it.
struct OSD_CLASS_SCALE {
    int num;
    int den;
    std::int16_t cornerX;
    std::int16_t cornerY;
};
constexpr std::int16_t kGaugeCorner640X = 487;
constexpr std::int16_t kGaugeCorner640Y = 402;
constexpr OSD_CLASS_SCALE kOsdClassScale[OSD_CLASSES] = {
    {1, 2, 243, 201}, {4, 5, 389, 321}, {1, 1, kGaugeCorner640X, kGaugeCorner640Y}, {181, 147, 611, 502}};

constexpr OSD_GAUGE_PIECE OsdGaugePiece(const OSD_GAUGE_PIECE& at640, OSD_SCREEN_CLASS screen)
{
    const OSD_CLASS_SCALE& s = kOsdClassScale[screen];
    auto size = [&s](int v) { return static_cast<std::int16_t>(v * s.num / s.den); };
    return {{size(at640.source.x), size(at640.source.y), size(at640.source.width), size(at640.source.height)},
            static_cast<std::int16_t>((at640.x - kGaugeCorner640X) * s.num / s.den + s.cornerX),
            static_cast<std::int16_t>((at640.y - kGaugeCorner640Y) * s.num / s.den + s.cornerY)};
}

constexpr const char* kOsdRevFolder = "images\\osdnew\\revs\\";
constexpr const char* kOsdClassicDialFolder = "images\\osdnew\\revs\\classic\\";
constexpr const char* kOsdLowClassicFolder = "images\\osdnew\\Low\\classic\\";
constexpr const char* kOsdHighClassicFolder = "images\\osdnew\\High\\classic\\";
constexpr const char* kOsdNeedleImage = "needle.bmp";
constexpr int kClassicWheelImages = 21;
// From this wheel image on, the high table takes the low folder's images.
constexpr int kClassicWheelFromLow = 16;

constexpr const char* kOsdStartSignImage = "images\\go!.bmp";
constexpr const char* kOsdCountdownImage = "images\\cntdown2.bmp";
constexpr const char* kOsdCallIconImage = "images\\osdnew\\arrws.bmp";
