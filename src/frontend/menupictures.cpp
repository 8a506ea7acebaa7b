/*
 * Loads the front end's pictures into one table indexed by MENU_PICTURE and hands them out through
 * MenuPicture. LoadMainMenuGraphics empties the table and then fills it group by group, the
 * pictures of the current language first. A missing language picture just leaves a null entry,
 * while the first missing picture of the other groups is reported and stops the loading with
 * FALSE. Both kinds are read by LoadPicture, so they get the same surface flags.
 */
#include "frontend/menupictures.h"

#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "frontend/palettebank.h"
#include "frontend/startup.h"

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kPictureFlags = ITS_CREATE_SURFACE | ITS_KEEP_INDICES;
constexpr BYTE kAlternativeGraphics = 0x01;

// Indexed by the language number. The name serves twice, as the folder and as the start of the
// animation files' names.
constexpr const char* kLanguageFolders[] = {"ENGLISH", "FRENCH", "GERMAN", "SPANISH", "ITALIAN"};
constexpr const char* kIcons[MAIN_MENU_ICONS] = {"GLOBE_CH.BMP", "GLOBE_TI.BMP", "CONE.BMP",
                                                 "SPANNER.BMP",  "DISK.BMP",     "quit.BMP"};
// Must keep the order of kIcons, since one index serves both tables. The first two icons share a
// picture here.
constexpr const char* kAlternativeIcons[MAIN_MENU_ICONS] = {"G_GLOBE.BMP", "G_GLOBE.BMP", "G_CONE.BMP",
                                                            "G_SPAN.BMP",  "G_DISK.BMP",  "G_quit.BMP"};

// Ties a place in the picture table to its file, for groups whose files follow no pattern.
struct NamedPicture {
    int picture;
    const char* file;
};

constexpr NamedPicture kCanvasPictures[] = {
    {PIC_BACKDROP, "images\\backdrop\\main.bmp"},
    {PIC_SELECT, "images\\select\\select.bmp"},
};
constexpr NamedPicture kWidgetPictures[] = {
    {PIC_OPTION, "images\\METAL\\OPTION.BMP"},     {PIC_NAME, "images\\METAL\\NAME.BMP"},
    {PIC_NAMSMALL, "images\\METAL\\NAMSMALL.BMP"}, {PIC_LOADPAN, "images\\LOAD\\LOADPAN.BMP"},
    {PIC_HIPANEL, "images\\HISCORE\\HIPANEL.BMP"}, {PIC_LIGHTOFF, "images\\LEDS\\LIGHTOFF.BMP"},
    {PIC_LIGONGR, "images\\LEDS\\LIGONGR.BMP"},    {PIC_LIGHTON, "images\\LEDS\\LIGHTON.BMP"},
    {PIC_LCD_LEF, "images\\LCDPANEL\\LCD_LEF.BMP"}, {PIC_LCD_RIG, "images\\LCDPANEL\\LCD_RIG.BMP"},
    {PIC_LCD_MID, "images\\LCDPANEL\\LCD_MID.BMP"}, {PIC_SWITCHON, "images\\SWITCHES\\SWITCHON.BMP"},
    {PIC_SWITCHOF, "images\\SWITCHES\\SWITCHOF.BMP"}, {PIC_STRIP, "images\\SLIDER\\STRIP.BMP"},
    {PIC_SLIDEBIT, "images\\SLIDER\\SLIDEBIT.BMP"}, {PIC_DONE_IN, "images\\BUTTON\\DONE_IN.BMP"},
    {PIC_DONE_OUT, "images\\BUTTON\\DONE_OUT.BMP"}, {PIC_L_INFO, "images\\INFOBOX\\L_INFO.BMP"},
    {PIC_R_INFO, "images\\INFOBOX\\R_INFO.BMP"},
};
// An entry's position is its offset from PIC_COUNTRY, so the table must keep to the ten places the
// enum leaves; an eleventh would land on PIC_CARLOGO. Entries 1 and 5 are the same file, loaded
// twice.
constexpr const char* kCountryPictures[] = {
    "COUNTRY\\UK.TIM",    "COUNTRY\\CORSICA.TIM", "COUNTRY\\INDONES.TIM", "COUNTRY\\SWEDEN.TIM",
    "COUNTRY\\NEWZEA.TIM", "COUNTRY\\CORSICA.TIM", "COUNTRY\\AUSTR.TIM",  "COUNTRY\\MONACO.TIM",
    "COUNTRY\\SSSTAGE.TIM", "COUNTRY\\SECRET.TIM",
};
// Goes with the fourteen places from PIC_CARLOGO in the same way; a longer table would write over
// PIC_FRAME and those after it.
constexpr const char* kCarLogos[] = {
    "CARLOGOS\\KESTRA.TIM", "CARLOGOS\\SOLTA.TIM",  "CARLOGOS\\BREKA.TIM",   "CARLOGOS\\TRIDENT.TIM",
    "CARLOGOS\\TR300.TIM",  "CARLOGOS\\MK2.TIM",    "CARLOGOS\\SORAKAMI.TIM", "CARLOGOS\\PICO.TIM",
    "CARLOGOS\\VELOCISS.TIM", "CARLOGOS\\CORVINA.TIM", "CARLOGOS\\VESPER.TIM", "CARLOGOS\\VOLANE.TIM",
    "CARLOGOS\\M4R.TIM",    "CARLOGOS\\ZEPHRA.TIM",
};
constexpr NamedPicture kPlayerPictures[] = {
    {PIC_FRAME, "images\\THUMBS\\FRAME.BMP"}, {PIC_1PLAY, "images\\PLAYERS\\1PLAY.BMP"},
    {PIC_2PLAY, "images\\PLAYERS\\2PLAY.BMP"}, {PIC_HOST, "images\\PLAYERS\\HOST.BMP"},
    {PIC_JOIN, "images\\PLAYERS\\JOIN.BMP"},   {PIC_NETLOGOS, "images\\NET\\LOGOS.BMP"},
    {PIC_NETPANEL, "images\\NET\\NETPANEL.BMP"},
};

// The pictures are loaded and read on the main thread.
QV_SURFACE* gapPictures[kMenuPictures] = {};

// The picture as a surface, or null when the file cannot be read.
QV_SURFACE* LoadPicture(const std::string& file)
{
    void* data = QvMallocLoadFile(file.c_str(), QV_PATH_CD);
    if (data == nullptr)
        return nullptr;
    // The size is that of the latest file read, so it must be asked for before anything else is
    // loaded.
    QV_SURFACE* surface = QvImageToSurface(nullptr, data, QvGetLastFileSize(), kPictureFlags);
    // The file's bytes are released whether or not a surface was made; the caller gets the surface
    // alone.
    QvHeapFree(data);
    return surface;
}

// A picture the menus need: one that cannot be read ends the run.
bool LoadNeededPicture(int picture, const std::string& file)
{
    gapPictures[picture] = LoadPicture(file);
    if (gapPictures[picture] != nullptr)
        return true;
    ReportMissingFrontendFile(file.c_str(), QV_PATH_CD);
    return false;
}

bool LoadNeededPictures(const NamedPicture* pictures, int count)
{
    for (int i = 0; i < count; ++i) {
        // Stops at the first failure, so the later pictures of the group keep their null entries.
        if (!LoadNeededPicture(pictures[i].picture, pictures[i].file))
            return false;
    }
    return true;
}

// The ".TIM" names of the tables are read as the ".BMP" pictures beside them.
std::string AsBmp(const char* name)
{
    // "COUNTRY\UK.TIM" becomes "images\COUNTRY\UK.BMP". Exactly the last three characters are
    // exchanged, so a name must end in a three-letter extension.
    std::string file = std::string("images\\") + name;
    file.replace(file.size() - 3, 3, "BMP");
    return file;
}

void LoadLanguagePictures()
{
    const int language = pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    // A language number past the table falls back to the English folder.
    const char* folder = kLanguageFolders[language < static_cast<int>(std::size(kLanguageFolders)) ? language : 0];
    const std::string base = std::string("IMAGES\\MAINOPTS\\") + folder + "\\";
    QvLog(QvFormatString("country for main opts sel %s", folder));
    // These results are stored unchecked: the main menu's drawing tests each of them for null and
    // leaves out what is missing.
    gapPictures[PIC_MAIN_SEL] = LoadPicture(base + "main_sel.bmp");
    QvLog(QvFormatString("country for main opts shad %s", folder));
    gapPictures[PIC_MAIN_SHD] = LoadPicture(base + "main_shd.bmp");
    QvLog(QvFormatString("country for rest of opts %s", folder));
    // For French, frame 0 is "IMAGES\MAINOPTS\FRENCH\ANIM\FRENCH0.bmp". The frame number is also
    // the menu item's, which is how the panel drawing finds it.
    for (int frame = 0; frame < MAIN_MENU_ANIM_FRAMES; ++frame)
        gapPictures[PIC_MAIN_ANIM + frame] = LoadPicture(base + "ANIM\\" + folder + std::to_string(frame) + ".bmp");
}

}  // namespace

QV_SURFACE* MenuPicture(int picture)
{
    // A number outside the table gives null, the same answer as for a picture that was not loaded.
    return picture >= 0 && picture < kMenuPictures ? gapPictures[picture] : nullptr;
}

BOOL LoadMainMenuGraphics()
{
    // Clearing comes first so that after an early return the entries not reached are null and not
    // pointers from an earlier stay. The surfaces themselves are not released here.
    for (QV_SURFACE*& picture : gapPictures)
        picture = nullptr;
    LoadLanguagePictures();
    if (!LoadNeededPictures(kCanvasPictures, static_cast<int>(std::size(kCanvasPictures))))
        return FALSE;
    // The same bonus bit chooses the main menu's 3D objects, so icons and objects change together.
    const bool alternative = (pGameInfo->auBonus[0] & kAlternativeGraphics) != 0;
    for (int icon = 0; icon < MAIN_MENU_ICONS; ++icon) {
        const char* name = alternative ? kAlternativeIcons[icon] : kIcons[icon];
        if (!LoadNeededPicture(PIC_ICON + icon, std::string("images\\CENICON\\") + name))
            return FALSE;
    }
    if (!LoadNeededPictures(kWidgetPictures, static_cast<int>(std::size(kWidgetPictures))))
        return FALSE;
    for (int country = 0; country < static_cast<int>(std::size(kCountryPictures)); ++country) {
        if (!LoadNeededPicture(PIC_COUNTRY + country, AsBmp(kCountryPictures[country])))
            return FALSE;
    }
    for (int car = 0; car < static_cast<int>(std::size(kCarLogos)); ++car) {
        if (!LoadNeededPicture(PIC_CARLOGO + car, AsBmp(kCarLogos[car])))
            return FALSE;
    }
    // The flags are loaded by their own function, but a failure there ends the loading just as a
    // missing picture does.
    if (!LoadFlagAnimations())
        return FALSE;
    return LoadNeededPictures(kPlayerPictures, static_cast<int>(std::size(kPlayerPictures)));
}
