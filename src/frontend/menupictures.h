// The front end's shared pictures: the main menu's labels and animation of the current
// language, the menu canvas, the highlight, the central icons, the widgets' parts, the country
// pictures and car logos, the flags and the players and network pictures. Loaded once per stay
// in the front end, before the menu tree is built.
#pragma once

#include "engine/sys/surf.h"

enum MENU_PICTURE : int {
    PIC_MAIN_SEL,
    PIC_MAIN_SHD,
    PIC_MAIN_ANIM,  // seven frames, one per main-menu item
    PIC_BACKDROP = PIC_MAIN_ANIM + 7,
    PIC_SELECT,
    PIC_ICON,  // six central icons
    PIC_OPTION = PIC_ICON + 6,
    PIC_NAME,
    PIC_NAMSMALL,
    PIC_LOADPAN,
    PIC_HIPANEL,
    PIC_LIGHTOFF,
    PIC_LIGONGR,
    PIC_LIGHTON,
    PIC_LCD_LEF,
    PIC_LCD_RIG,
    PIC_LCD_MID,
    PIC_SWITCHON,
    PIC_SWITCHOF,
    PIC_STRIP,
    PIC_SLIDEBIT,
    PIC_DONE_IN,
    PIC_DONE_OUT,
    PIC_L_INFO,
    PIC_R_INFO,
    PIC_COUNTRY,  // ten countries
    PIC_CARLOGO = PIC_COUNTRY + 10,  // fourteen car types
    PIC_FRAME = PIC_CARLOGO + 14,
    PIC_1PLAY,
    PIC_2PLAY,
    PIC_HOST,
    PIC_JOIN,
    PIC_NETLOGOS,
    PIC_NETPANEL,
    kMenuPictures
};

constexpr int MAIN_MENU_ANIM_FRAMES = 7;
constexpr int MAIN_MENU_ICONS = 6;

// The picture, or null when it was not loaded (a language picture may be missing).
QV_SURFACE* MenuPicture(int picture);
// FALSE when a picture the menus cannot do without is missing: the run is then asked to end.
BOOL LoadMainMenuGraphics();
