/*
 * Shows a stage-loading failure in a question box over the menus. Begin copies the pending
 * message, clears the original and raises a flag; while the flag is up Tick feeds the box and Draw
 * paints it, and the answer or the back key lowers it.
 */
#include "frontend/stagemessage.h"

#include "engine/sys/debug.h"
#include "engine/sys/menu.h"
#include "engine/sys/questionbox.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/startup.h"
#include "frontend/widgets.h"
#include "game/flow/stagestart.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr int kBackToMainMenuText = 148;
constexpr int kMessageSize = 160;
constexpr std::int32_t kCentre = ScreenFraction(0.5);
constexpr std::int32_t kMessageY = ScreenFraction(0.35);
constexpr std::int32_t kAnswerY = ScreenFraction(0.55);
constexpr int kCentred = ALIGN_TOP | ALIGN_CENTRE;
constexpr char kNoAnswer[] = "";

// The question box keeps a pointer to this buffer, so it has to outlive StageMessage_Begin.
char gszMessage[kMessageSize] = {};
QV_QUESTION_BOX gMessageBox = {};
std::atomic<BOOL> gboMessageUp{FALSE};

}  // namespace

void StageMessage_Begin()
{
    const char* message = StageNotLoadedMessage();
    if (*message == '\0')
        return;
    // Copied before the original is forgotten; text beyond 159 characters is cut off.
    std::snprintf(gszMessage, sizeof gszMessage, "%s", message);
    ForgetStageNotLoadedMessage();
    // The second answer stays empty and the cursor never reaches it: only Return and Escape are
    // passed on.
    gMessageBox = QV_QUESTION_BOX{kCentre, kMessageY, gszMessage, -1, kCentred,
                                  kCentre, kAnswerY, nullptr, kBackToMainMenuText, kCentred,
                                  kCentre, kAnswerY, kNoAnswer, -1, kCentred,
                                  &gpFrontendFonts[FONT_OPTIONS], &gpFrontendFonts[FONT_OP_RED],
                                  &gpFrontendFonts[FONT_OPT_GREY], MenuWhite, MenuGrey, MenuWhite,
                                  &StandardSoundSet, 1};
    QvInitQuestionBox(&gMessageBox);
    QvLog("The menus open with the message that the stage could not be loaded");
    // Raised last, when the box is ready to be processed and drawn.
    gboMessageUp = TRUE;
}

BOOL StageMessage_IsUp()
{
    return gboMessageUp;
}

void StageMessage_Tick(int menuFlags)
{
    // Back closes the message without asking the box, and only the select bit is passed on to it.
    if ((menuFlags & QV_MENU_BACK) != 0 || QvProcessQuestionBox(menuFlags & QV_MENU_SELECT))
        gboMessageUp = FALSE;
}

void StageMessage_Draw()
{
    if (gboMessageUp)
        QvDrawQuestionBox();
}
