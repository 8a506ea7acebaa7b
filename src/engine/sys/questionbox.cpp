/*
 * Fills one static menu from the caller's box, draws it through a callback of its own and reduces
 * its input to answered or not. QvInitQuestionBox must come before the other question box calls,
 * because the draw callback takes the layout from gpQuestionBox, and the box must stay alive as
 * long as it is drawn. The width of the texts gathers in gnQuestionBoxWidth during a draw, and
 * QvDrawQuestionBox returns it.
 */
#include "engine/sys/questionbox.h"

#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"

#include <algorithm>

namespace {

// The hardware class of the software 8-bit display, which tells the answers apart by font too.
constexpr int kSoftwareClass = 6;

constexpr int kFirstAnswer = 0;
constexpr int kSecondAnswer = 1;

// Only ever widens gnQuestionBoxWidth, so a draw has to set it to 0 before its first text.
void PrintScaled(int x, int y, const char* text, QV_FONT* font, const BYTE* colour, int flags)
{
    QvPrintTextScaled(x, y, text, font, &d2d->BackSurface, colour, flags);
    gnQuestionBoxWidth = std::max(gnQuestionBoxWidth, gnLastTextWidthScaled);
}

}  // namespace

QV_MENU QuestionBoxMenu{};
QV_QUESTION_BOX* gpQuestionBox = nullptr;
int gnQuestionBoxWidth = 0;

void QvInitQuestionBox(QV_QUESTION_BOX* box)
{
    QvInitMenu(&QuestionBoxMenu, box->pQuestionText, box->nQuestionTextId, nullptr, nullptr, box->pSoundSet);
    QvAddMenuSubmenuItem(&QuestionBoxMenu, box->pFirstText, box->nFirstTextId, QV_QUESTION_ANSWERED);
    QvAddMenuSubmenuItem(&QuestionBoxMenu, box->pSecondText, box->nSecondTextId, QV_QUESTION_ANSWERED);
    QvSetMenuCallbacks(&QuestionBoxMenu, nullptr, nullptr, QuestionBoxDrawCallback, nullptr, nullptr);
    // The fonts are looked up here, once, so they must be in place before the question is set up.
    // Outside the software class both answers share one font and differ by colour alone.
    QV_FONT* const current = *box->ppCurrentAnswerFont;
    QV_FONT* const other = QvGetHardwareClass() == kSoftwareClass ? *box->ppOtherAnswerFont : current;
    QvSetMenuFonts(&QuestionBoxMenu, *box->ppQuestionFont, other, current, nullptr);
    QvSetMenuColours(&QuestionBoxMenu, box->pQuestionColour, box->pOtherAnswerColour, box->pCurrentAnswerColour,
                     nullptr);
    QvSetMenuCurrentItem(&QuestionBoxMenu, box->nStartOnFirst != 0 ? kFirstAnswer : kSecondAnswer);
    QvRefreshMenuTexts(&QuestionBoxMenu);
    gpQuestionBox = box;
}

void QuestionBoxDrawCallback(QV_MENU* menu)
{
    const QV_QUESTION_BOX* box = gpQuestionBox;
    // Any item other than the first counts as the second answer, so exactly one of the two gets
    // the current look.
    const int onFirst = menu->nCurrentItem == kFirstAnswer;
    const int firstLook = onFirst ? QV_MENU_CURRENT : QV_MENU_NORMAL;
    const int secondLook = onFirst ? QV_MENU_NORMAL : QV_MENU_CURRENT;
    gnQuestionBoxWidth = 0;
    PrintScaled(box->nQuestionX, box->nQuestionY, menu->pTitleText, menu->apFonts[QV_MENU_TITLE],
                menu->apColours[QV_MENU_TITLE], box->nQuestionFlags);
    PrintScaled(box->nFirstX, box->nFirstY, menu->aItems[kFirstAnswer].pText, menu->apFonts[firstLook],
                menu->apColours[firstLook], box->nFirstFlags);
    PrintScaled(box->nSecondX, box->nSecondY, menu->aItems[kSecondAnswer].pText, menu->apFonts[secondLook],
                menu->apColours[secondLook], box->nSecondFlags);
}

int QvDrawQuestionBox()
{
    QvDrawMenu(&QuestionBoxMenu);
    return gnQuestionBoxWidth;
}

BOOL QvProcessQuestionBox(int flags)
{
    // Any other result of the menu input, such as a pass that chooses nothing, counts as not
    // answered.
    return QvProcessMenuInput(&QuestionBoxMenu, flags) == QV_QUESTION_ANSWERED ? TRUE : FALSE;
}

BOOL QvIsQuestionBoxOnFirst()
{
    return QuestionBoxMenu.nCurrentItem == kFirstAnswer ? TRUE : FALSE;
}

void SwapBytes(void* a, void* b, int length)
{
    BYTE* first = static_cast<BYTE*>(a);
    BYTE* second = static_cast<BYTE*>(b);
    // A length of 0 or less leaves both blocks as they are.
    for (int i = 0; i < length; ++i)
        std::swap(first[i], second[i]);
}
