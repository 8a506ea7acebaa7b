#include "frontend/frontend.h"

#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/image.h"
#include "engine/sys/pal.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/text.h"

#include <string>

namespace {

constexpr int kResolution640x480 = 2;
constexpr int kFontFlags = 0x80;
constexpr int kCentredTop = 0x12;
constexpr int kTextX = 320;
constexpr int kTextY = 440;
constexpr const char* kStartupPalette = "ini\\legal.pal";
constexpr const char* kTitleFont = "FONTS\\TITLE.FON";
constexpr const char* kPictureLanguages[] = {"ENGLISH", "FRENCH", "GERMAN", "SPANISH", "ITALIAN"};
constexpr const char* kStartupLine = "QUORVEL RALLY";

PALETTEENTRY gPalette[kPaletteEntries];
QV_FONT* gpTitleFont = nullptr;
bool gboSetUp = false;

std::string RegistryPath(const char* value)
{
    std::string path = QvReadRegistryString(value);
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

void SetupPathsFromRegistry()
{
    const std::string cd = RegistryPath("CDPath");
    QvSetCDPath(cd.empty() ? "q:\\new_fe" : (cd + "\\new_fe").c_str());
    const std::string hd = RegistryPath("HDPath");
    QvSetHardDrivePath(hd.empty() ? "c:\\ostrevan\\zevurud" : hd.c_str());
}

// Without the data disc the font is left out rather than waiting at the insert-disc prompt.
void LoadTitleFont()
{
    if (!QvIsGameCDPresent()) {
        return;
    }
    void* data = QvMallocLoadFile(kTitleFont, QV_PATH_CD);
    if (data != nullptr) {
        gpTitleFont = QvCreateFont(data, QvGetLastFileSize(), kFontFlags);
    }
}

// The picture goes to the primary and the back surface at once; a missing one shows nothing.
void ShowStartupPicture()
{
    const WORD language = QvReadLanguageSetting();
    const std::string path = RegistryPath("HDPath") + "\\ini\\" +
                             kPictureLanguages[language < std::size(kPictureLanguages) ? language : 0] +
                             "\\legal.bmp";
    void* data = QvMallocLoadFile(path.c_str(), QV_PATH_FULL);
    if (data == nullptr) {
        return;
    }
    QV_SURFACE* picture = QvImageToSurface(nullptr, data, QvGetLastFileSize(), ITS_CREATE_SURFACE);
    if (picture == nullptr) {
        return;
    }
    QV_RECT rect = picture->Rect;
    QvBlitPC(picture, &rect, &d2d->PrimarySurface, &rect, 0, 0, FALSE, 0);
    QvBlitPC(picture, &rect, &d2d->BackSurface, &rect, 0, 0, FALSE, 0);
    QvDestroySurface(picture, __FILE__, __LINE__);
}

}  // namespace

// Until the menus exist, the front end is its first screen: the start-up picture with one line
// of text, presented every frame.
int FrontendFrame()
{
    if (!gboSetUp) {
        SetupPathsFromRegistry();
        QvInitialiseDisplay(gPalette, kResolution640x480, kStartupPalette, QVID_8BIT, QV_PATH_HARD_DRIVE);
        QvInitialiseFonts(1);
        LoadTitleFont();
        ShowStartupPicture();
        gboSetUp = true;
    }
    QvPrintText(kTextX, kTextY, kStartupLine, gpTitleFont, &d2d->BackSurface, nullptr, kCentredTop);
    QvPresentFrame();
    return 0;
}
