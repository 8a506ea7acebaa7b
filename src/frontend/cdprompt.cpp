#include "frontend/cdprompt.h"

#include "engine/sys/regsettings.h"
#include "host/win32/output.h"

#include <array>

namespace {

// The message-box forms, in the registry's language order.
constexpr std::array<const char*, 5> kInsertCdMessages = {
    "PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT",
    "VEUILLEZ INSERER LE CD QUORVEL RALLY DANS LE LECTEUR OU APPUYER SUR ECHAP",
    "BITTE QUORVEL RALLY-CD INS LAUFWERK EINLEGEN ODER ESC DR\xDC" "CKEN",
    "INTRODUCE EL CD DE QUORVEL RALLY EN LA UNIDAD O PULSA ESCAPE",
    "INSERISCI IL CD DI QUORVEL RALLY NELL'UNIT\xC0 O PREMI ESC",
};

}  // namespace

// Until the prompt's picture can be drawn on a display, the prompt is its message box.
void ShowInsertCdPrompt()
{
    const WORD language = QvReadLanguageSetting();
    MessageBox(nullptr, kInsertCdMessages[language < kInsertCdMessages.size() ? language : 0], "Error Message",
               MB_ICONWARNING | MB_OK);
}
