#include "engine/sys/cdprompt.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/pal.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/text.h"
#include "host/win32/output.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPictureFile = "ini\\Loaded.bmp";
constexpr const char* kPaletteFile = "ini\\LoadPal.pal";
constexpr const char* kFontFile = "ini\\cdfont.fon";
constexpr DWORD kPictureFlags = ITS_CREATE_SURFACE | ITS_KEEP_INDICES;
constexpr int kFontFlags = 0x80;
constexpr int kMessageX = 0x8000;
constexpr int kMessageY = 0x9EB8;
constexpr int kCentredBothWays = 0x22;
constexpr char kLineBreak = '^';

// In the registry's language order; '^' breaks the line on the screen, a space in the box.
constexpr std::array<const char*, 5> kInsertCdMessages = {
    "PLEASE INSERT QUORVEL RALLY CD-ROM^INTO DRIVE OR PRESS ESCAPE TO EXIT",
    "VEUILLEZ INSERER LE CD QUORVEL RALLY^DANS LE LECTEUR OU APPUYER SUR ECHAP",
    "BITTE QUORVEL RALLY-CD^INS LAUFWERK EINLEGEN ODER ESC DR\xDC" "CKEN",
    "INTRODUCE EL CD DE QUORVEL RALLY^EN LA UNIDAD O PULSA ESCAPE",
    "INSERISCI IL CD DI QUORVEL RALLY^NELL'UNIT\xC0 O PREMI ESC",
};

char gUnscrambled[UNSCRAMBLE_BUFFER_SIZE];

QV_SURFACE* gpPromptSurface = nullptr;
PALETTEENTRY gaPromptPalette[256];
QV_FONT* gpPromptFont = nullptr;

const char* InsertCdMessage()
{
    const WORD language = QvReadLanguageSetting();
    return kInsertCdMessages[language < kInsertCdMessages.size() ? language : 0];
}

// The picture's surface and the font go with the screen that loaded them: the screen reset
// destroys every created surface and font, and the next screen loads the prompt again.
int CdPromptDestructor()
{
    gpPromptSurface = nullptr;
    gpPromptFont = nullptr;
    return TRUE;
}

bool CanDrawPrompt()
{
    return d2d != nullptr && d2d->BackSurface.lpSurface != nullptr && d2d->PrimarySurface.lpSurface != nullptr &&
           d2d->lpDD != nullptr && gpPromptSurface != nullptr;
}

void DrawPrompt()
{
    if (d2d->Depth == 8)
        QvSetPalette(gaPromptPalette);
    QV_RECT whole = gpPromptSurface->Rect;
    QV_RECT at = {0, 0, whole.width, whole.height};
    QvBlitPC(gpPromptSurface, &whole, &d2d->BackSurface, &at, 0, 0, FALSE, 0);
    QvPrintTextScaled(kMessageX, kMessageY, InsertCdMessage(), gpPromptFont, &d2d->BackSurface, nullptr,
                      kCentredBothWays);
    QvPresentFrame();
}

void ShowPromptBox()
{
    char box[128];
    std::snprintf(box, sizeof box, "%s", InsertCdMessage());
    for (char* c = box; *c != '\0'; ++c) {
        if (*c == kLineBreak)
            *c = ' ';
    }
    MessageBox(nullptr, box, "Error Message", MB_ICONWARNING | MB_OK);
}

}  // namespace

void LoadCdPromptResources()
{
    QvAddDestructor(CdPromptDestructor, "CdPromptDestructor");
    if (void* picture = QvMallocLoadFile(kPictureFile, QV_PATH_HARD_DRIVE); picture != nullptr) {
        const DWORD flags = gpPromptSurface != nullptr ? kPictureFlags & ~ITS_CREATE_SURFACE : kPictureFlags;
        if (QV_SURFACE* surface = QvImageToSurface(gpPromptSurface, picture, QvGetLastFileSize(), flags))
            gpPromptSurface = surface;
        QvHeapFree(picture);
    }
    QvLoadPalette(kPaletteFile, gaPromptPalette, QV_PATH_HARD_DRIVE);
    if (void* font = QvMallocLoadFile(kFontFile, QV_PATH_HARD_DRIVE); font != nullptr) {
        gpPromptFont = QvCreateFont(font, QvGetLastFileSize(), kFontFlags);
        QvHeapFree(font);
    }
}

// Until the prompt's picture can be drawn on a display, the prompt is its message box.
void ShowInsertCdPrompt()
{
    if (CanDrawPrompt())
        DrawPrompt();
    else
        ShowPromptBox();
}

// The length is measured again before each byte, so a byte that unscrambles to 0 ends the text.
const char* UnscrambleString(const char* text)
{
    std::snprintf(gUnscrambled, sizeof gUnscrambled, "%s", text != nullptr ? text : "");
    for (std::size_t i = 0; i < std::strlen(gUnscrambled); ++i)
        gUnscrambled[i] = static_cast<char>(gUnscrambled[i] ^ UNSCRAMBLE_KEY);
    return gUnscrambled;
}
