/*
 * Turns a virtual-key code into the short text shown for that key in one of five languages.
 * KeyName checks its arguments and reads from tables that are built whole at the first request for
 * a code in range and then stay unchanged until the program ends. Each table is filled from
 * character codes, generated number-pad and function-key names and two fixed lists; whatever is
 * left gets a numbered placeholder.
 */
#include "frontend/keynames.h"

#include <array>
#include <cstdio>

namespace {

constexpr int kEnglish = 0;
constexpr int kNameSize = 16;
constexpr int kFirstPlaceholder = 2;

struct KEY_NAME {
    int code;
    const char* name;
};

// The same in every language.
constexpr KEY_NAME kCommonNames[] = {
    {0, "NUM 5"},   {8, "BACKSP"},  {9, "TAB"},     {13, "RETURN"}, {16, "SHIFT"},   {17, "CTRL"},
    {18, "ALT"},    {20, "CAPS"},   {27, "ESC"},    {32, "SPACE"},  {94, "^"},       {95, "_"},
    {106, "NUM *"}, {107, "NUM +"}, {108, "NUM 5"}, {109, "NUM -"}, {110, "NUM . "}, {111, "NUM /"},
    {186, ";"},     {187, "="},     {189, "-"},     {192, "'"},     {219, "["},      {221, "]"},
    {222, "#"},     {223, "`"},
};

struct LANGUAGE_NAME {
    int code;
    const char* names[KEY_NAME_LANGUAGES];
};

// English, French, German, Spanish, Italian (Latin-1 accents).
constexpr LANGUAGE_NAME kLanguageNames[] = {
    {33, {"PG UP", "PG SUIV.", "BILD OBEN", "RE P\xE1G", "PAG SU"}},
    {34, {"PG DOWN", "PG PREC.", "BILD UNTEN", "AV P\xE1G", "PAG GI\xD9"}},
    {35, {"END", "FIN", "ENDE", "FIN", "FINE"}},
    {36, {"HOME", "HOME", "POS 1", "INICIO", "HOME"}},
    {37, {"LEFT", "GAUCHE", "LINKS", "IZDA.", "SINISTRA"}},
    {38, {"UP", "HAUT", "OBEN", "ARRIBA", "SU"}},
    {39, {"RIGHT", "DROITE", "RECHTS", "DCHA.", "DESTRA"}},
    {40, {"DOWN", "BAS", "UNTEN", "ABAJO", "GI\xD9"}},
    {44, {"PRTSCRN", "IMPR ECRAN", "DRUCK", "IMPR PANT", "STAMP"}},
    {45, {"INSERT", "INSER", "EINFG", "INSERT", "INS"}},
    {46, {"DELETE", "SUPPR", "ENTF", "SUPR", "CANC"}},
    {47, {"PG UP", "PG SUIV.", "BILD OBEN", "RE P\xE1G", "PAG SU"}},
    {91, {"RIGHT WIN", "WIN DROIT", "WIN RECHTS", "WIN DCHA.", "WIN DESTRO"}},
    {92, {"LEFT WIN", "WIN GAUCHE", "WIN LINKS", "WIN IZDA.", "WIN SINISTRO"}},
    {93, {"MENU", "MENU", "MEN\xDC", "MEN\xDA", "MENU"}},
    {144, {"NUMLOCK", "VERR NUM", "NUMLOCK", "BLOQ NUM", "BLOC NUM"}},
    {145, {"SCRLLOCK", "ARRET DEFIL", "ROLLEN", "BLOQ DESPL", "BLOC SCORR"}},
};

constexpr int kEnglishOnlyCode = 191;
constexpr const char* kEnglishOnlyName = "??";

using NAME = std::array<char, kNameSize>;
using NAME_TABLE = std::array<NAME, KEY_NAME_CODES>;

void Put(NAME& name, const char* text)
{
    // A text longer than 15 characters is cut, and the terminating zero is kept.
    std::snprintf(name.data(), name.size(), "%s", text);
}

// The names of one language: the named keys, then a running placeholder for every other code.
NAME_TABLE BuildTable(int language)
{
    NAME_TABLE table{};
    std::array<bool, KEY_NAME_CODES> named{};
    auto name = [&](int code, const char* text) {
        Put(table[code], text);
        named[code] = true;
    };
    // Digits and capital letters are their own codes, and the codes 58 to 64 between them show
    // their ASCII character, so 58 shows a colon.
    for (int code = '0'; code <= 'Z'; ++code) {
        const char text[2] = {static_cast<char>(code), '\0'};
        name(code, text);
    }
    char text[kNameSize];
    for (int digit = 0; digit <= 9; ++digit) {
        std::snprintf(text, sizeof text, "NUM %d", digit);
        name(0x60 + digit, text);
    }
    // F1 is code 0x70 and F12 code 0x7B, hence a base one below F1.
    for (int key = 1; key <= 12; ++key) {
        std::snprintf(text, sizeof text, "F%d", key);
        name(0x6F + key, text);
    }
    for (const KEY_NAME& entry : kCommonNames)
        name(entry.code, entry.name);
    for (const LANGUAGE_NAME& entry : kLanguageNames)
        name(entry.code, entry.names[language]);
    if (language == kEnglish)
        name(kEnglishOnlyCode, kEnglishOnlyName);
    // Placeholders count the unnamed codes rather than repeat the code: 1 shows ZZ2, 7 shows ZZ8
    // and 10 shows ZZ9, because 8 and 9 have names. Naming one more key therefore renumbers the
    // placeholders after it; English names 191, so its later placeholders are one lower than in
    // the other languages.
    int placeholder = kFirstPlaceholder;
    for (int code = 0; code < KEY_NAME_CODES; ++code) {
        if (named[code])
            continue;
        std::snprintf(text, sizeof text, "ZZ%d", placeholder++);
        Put(table[code], text);
    }
    return table;
}

const std::array<NAME_TABLE, KEY_NAME_LANGUAGES>& Tables()
{
    // A function-local static is initialised once even when two threads ask together, and the
    // pointers KeyName returns into it stay valid for the rest of the run.
    static const std::array<NAME_TABLE, KEY_NAME_LANGUAGES> tables = [] {
        std::array<NAME_TABLE, KEY_NAME_LANGUAGES> built{};
        for (int language = 0; language < KEY_NAME_LANGUAGES; ++language)
            built[language] = BuildTable(language);
        return built;
    }();
    return tables;
}

}  // namespace

const char* KeyName(int language, int code)
{
    if (code < 0 || code >= KEY_NAME_CODES)
        return "ZZ";
    const int shown = language >= 0 && language < KEY_NAME_LANGUAGES ? language : kEnglish;
    return Tables()[shown][code].data();
}
