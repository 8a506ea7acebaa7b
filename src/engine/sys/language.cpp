/*
 * Builds one flat table of string pointers, a row of equal length per language, and answers
 * lookups from the chosen row. QvInitialiseLanguageText cuts each loaded block into its row,
 * QvSetLanguage moves the index where the current row starts, and QvGetText adds the text number
 * to it. These share the table and its counts, so initialising must come first; it also selects
 * language 0.
 */
#include "engine/sys/language.h"

#include "engine/sys/debug.h"
#include "engine/sys/heap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kFirstTextCharacter = 32;

const char** ppLanguageData = nullptr;
BYTE guNumLanguages = 0;
int gnStringsPerLanguage = 0;
BYTE guCurrentLanguage = 0;
int gnCurrentLanguageFirst = 0;

bool IsTextCharacter(char c)
{
    // Where char is signed, bytes from 128 up would compare as negative and cut a string at an
    // accented letter; the cast prevents that.
    return static_cast<unsigned char>(c) >= kFirstTextCharacter;
}

// A string that runs to the very end of its block has no byte left to end it in: it alone is
// copied to a block of its own.
const char* EndedCopy(const char* text, const char* end)
{
    const DWORD length = static_cast<DWORD>(end - text);
    char* copy = static_cast<char*>(QvHeapAlloc(length + 1));
    if (copy == nullptr) {
        return "";
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void CutLanguage(const char** row, int strings, char* block, DWORD size)
{
    char* text = block;
    const char* end = block + size;
    for (int n = 0; n < strings; ++n) {
        if (text >= end) {
            row[n] = "";
            continue;
        }
        const bool ended = std::find_if_not(static_cast<const char*>(text), end, IsTextCharacter) != end;
        char* next = QvNextTextString(text, end);
        row[n] = ended ? text : EndedCopy(text, end);
        text = next;
    }
}

}  // namespace

char* QvNextTextString(char* text, const char* end)
{
    while (text < end && IsTextCharacter(*text)) {
        ++text;
    }
    if (text < end) {
        *text = '\0';
    }
    // A whole run of control characters is one separator: in "AB\r\nCD" the 0 replaces \r, \n is
    // skipped and C is returned. Blank lines therefore yield no strings.
    while (text < end && !IsTextCharacter(*text)) {
        ++text;
    }
    return text;
}

void QvInitialiseLanguageText(int languages, int strings, char* const* blocks, const DWORD* sizes)
{
    guCurrentLanguage = 0;
    gnCurrentLanguageFirst = 0;
    const DWORD entries = static_cast<DWORD>(languages) * static_cast<DWORD>(strings);
    ppLanguageData = languages > 0 && strings > 0
                         ? static_cast<const char**>(QvHeapAlloc(entries * sizeof(const char*)))
                         : nullptr;
    if (ppLanguageData == nullptr) {
        QvLog("\nERROR - Cannot allocate \"ppLanguageData\"!\n");
        guNumLanguages = 0;
        gnStringsPerLanguage = 0;
        return;
    }
    guNumLanguages = static_cast<BYTE>(languages);
    gnStringsPerLanguage = strings;
    // Row 0 is filled first, because later rows without a block copy its pointers.
    for (int l = 0; l < languages; ++l) {
        const char** row = ppLanguageData + l * strings;
        if (blocks[l] != nullptr) {
            CutLanguage(row, strings, blocks[l], sizes[l]);
        } else if (l > 0) {
            std::memcpy(row, ppLanguageData, static_cast<std::size_t>(strings) * sizeof(const char*));
        } else {
            // An empty range sets the whole row to "", so no entry is left uninitialised.
            CutLanguage(row, strings, nullptr, 0);
        }
    }
}

void QvSetLanguage(int language)
{
    // A rejected number leaves the current language unchanged.
    if (language < 0 || language >= guNumLanguages) {
        QvLog(QvFormatString("ERROR - Language %d is invalid (max %d languages allowed)!", language,
                             static_cast<int>(guNumLanguages)));
        return;
    }
    guCurrentLanguage = static_cast<BYTE>(language);
    // With 200 strings per language, language 2 starts at 400 and text 5 is entry 405.
    gnCurrentLanguageFirst = language * gnStringsPerLanguage;
}

const char* QvGetText(int text)
{
    if (ppLanguageData == nullptr || text < 0 || text >= gnStringsPerLanguage) {
        QvLog(QvFormatString("ERROR - Text string %d is invalid in language %d (max %d strings allowed)!", text,
                             static_cast<int>(guCurrentLanguage), gnStringsPerLanguage));
        return kInvalidTextString;
    }
    return ppLanguageData[gnCurrentLanguageFirst + text];
}

void QvFreeLanguageText()
{
    if (ppLanguageData == nullptr) {
        return;
    }
    // Clearing the pointer and counts afterwards makes a second call do nothing and later lookups
    // return kInvalidTextString.
    QvHeapFree(ppLanguageData);
    ppLanguageData = nullptr;
    guNumLanguages = 0;
    gnStringsPerLanguage = 0;
    guCurrentLanguage = 0;
    gnCurrentLanguageFirst = 0;
}
