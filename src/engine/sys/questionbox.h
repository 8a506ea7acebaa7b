// The question box: a two-answer question drawn over a screen and answered with the menu keys,
// built on one static menu whose title is the question and whose two items are the answers.
// Choosing either answer ends the question; the caller then asks which answer held the cursor.
#pragma once

#include "engine/sys/menu.h"

#include <cstdint>

// Where both answers lead: never activated, it only marks that an answer was chosen.
inline QV_MENU* const QV_QUESTION_ANSWERED = reinterpret_cast<QV_MENU*>(static_cast<std::intptr_t>(-2));

// Positions are 16.16 fractions of the screen; alignment flags as for QvPrintText. Kept by
// pointer while the question is up and read again at every draw.
struct QV_QUESTION_BOX {
    int nQuestionX;
    int nQuestionY;
    const char* pQuestionText;
    int nQuestionTextId;
    int nQuestionFlags;
    int nFirstX;
    int nFirstY;
    const char* pFirstText;
    int nFirstTextId;
    int nFirstFlags;
    int nSecondX;
    int nSecondY;
    const char* pSecondText;
    int nSecondTextId;
    int nSecondFlags;
    QV_FONT** ppQuestionFont;
    QV_FONT** ppCurrentAnswerFont;
    // Used only on hardware class 6.
    QV_FONT** ppOtherAnswerFont;
    const BYTE* pQuestionColour;
    const BYTE* pOtherAnswerColour;
    const BYTE* pCurrentAnswerColour;
    MenuSoundSet* pSoundSet;
    // Not 0 puts the cursor on the first answer.
    int nStartOnFirst;
};

extern QV_MENU QuestionBoxMenu;
extern QV_QUESTION_BOX* gpQuestionBox;
// The widest of the three texts at the last draw, a 16.16 fraction of the screen width.
extern int gnQuestionBoxWidth;

void QvInitQuestionBox(QV_QUESTION_BOX* box);
int QvDrawQuestionBox();
// One input pass with the menu flags; TRUE when an answer was chosen in it.
BOOL QvProcessQuestionBox(int flags);
BOOL QvIsQuestionBoxOnFirst();
void QuestionBoxDrawCallback(QV_MENU* menu);

// Exchanges the first length bytes of a and b.
void SwapBytes(void* a, void* b, int length);
