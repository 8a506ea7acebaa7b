/*
 * Splits the command line at spaces into separately allocated words and hands them out by index.
 * ParseCommandLine fills gapParams and sets the parsed flag, without which GetCommandLineParameter
 * refuses to answer; it also registers FreeCommandLine, which releases the words and clears the
 * flag. Only the space separates words, so quotes and tabs stay part of a word.
 */
#include "engine/sys/cmd_line.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <cstdlib>
#include <cstring>

int gnNumCommandLineParams = 0;

namespace {

constexpr const char* kSource = "Lowlevel/Pc/cmd_line";
constexpr std::size_t kWordBufferSize = 260;

// Owned malloc copies; the entries from gnNumCommandLineParams on are null.
char* gapParams[MAX_PARAMS];
BOOL gboCommandLineParsed = FALSE;

void ForgetWords()
{
    for (char*& word : gapParams) {
        std::free(word);
        word = nullptr;
    }
    gnNumCommandLineParams = 0;
}

// Copies the word that starts at text into buffer, cut to the buffer's size, and returns where
// the word ends.
const char* ReadWord(const char* text, char (&buffer)[kWordBufferSize])
{
    std::size_t length = 0;
    while (text[length] != '\0' && text[length] != ' ')
        ++length;
    // A long word keeps its first 259 characters, but the return value skips all of it, so its
    // tail is not taken for another word.
    std::size_t kept = length < kWordBufferSize - 1 ? length : kWordBufferSize - 1;
    std::memcpy(buffer, text, kept);
    buffer[kept] = '\0';
    return text + length;
}

char* CopyWord(const char* word)
{
    std::size_t length = std::strlen(word);
    auto* copy = static_cast<char*>(std::malloc(length + 2));
    if (!copy) {
        QvTryBoolFailed("Mem alloc failed", __LINE__, kSource);
        return nullptr;
    }
    std::memcpy(copy, word, length + 1);
    return copy;
}

}  // namespace

int ParseCommandLine(const char* commandLine)
{
    if (gboCommandLineParsed)
        QvTryBoolFailed("Command line already parsed", __LINE__, kSource);
    // A second parse replaces the words of the first rather than losing them.
    ForgetWords();
    if (!commandLine || commandLine[0] == '\0') {
        gboCommandLineParsed = FALSE;
        QvDisableLog();
        return 0;
    }
    const char* text = commandLine;
    while (*text != '\0') {
        while (*text == ' ')
            ++text;
        // Tested after the spaces are skipped, so spaces behind the fifth word are not reported as
        // extra words.
        if (gnNumCommandLineParams == MAX_PARAMS) {
            if (*text != '\0') {
                QvTryBoolFailed(QvFormatString("Command line has more than %d parameters, the rest are ignored",
                                               MAX_PARAMS),
                                __LINE__, kSource);
            }
            break;
        }
        char word[kWordBufferSize];
        text = ReadWord(text, word);
        char* copy = CopyWord(word);
        // The words copied before the failure stay stored and counted.
        if (!copy)
            break;
        gapParams[gnNumCommandLineParams++] = copy;
    }
    gboCommandLineParsed = TRUE;
    QvAddDestructor(FreeCommandLine, "Command line string destructor");
    return gnNumCommandLineParams;
}

// The word stays owned here and is valid until the next parse or FreeCommandLine. A negative
// number passed as index turns into a large unsigned value and fails the MAX_PARAMS check.
const char* GetCommandLineParameter(unsigned index)
{
    if (!gboCommandLineParsed) {
        QvTryBoolFailed("Command line has not been parsed", __LINE__, kSource);
        return nullptr;
    }
    if (index >= static_cast<unsigned>(MAX_PARAMS)) {
        QvTryBoolFailed("GetCommandLineParameter() : Parameter number is > MAX_PARAMS", __LINE__, kSource);
        return nullptr;
    }
    if (index >= static_cast<unsigned>(gnNumCommandLineParams)) {
        QvTryBoolFailed("GetCommandLineParameter() : Parameter number is > gnNumCommandLineParams", __LINE__,
                        kSource);
        return nullptr;
    }
    return gapParams[index];
}

BOOL FreeCommandLine()
{
    // The words are gone: later questions are answered as if nothing had been parsed.
    ForgetWords();
    gboCommandLineParsed = FALSE;
    return TRUE;
}
