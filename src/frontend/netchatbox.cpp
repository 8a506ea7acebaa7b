/*
 * Draws the network chat in one of two forms, closed or open. DrawNetChat copies the shared lines,
 * the input and the closed flag together, then draws from the copies, so that a message arriving
 * midway cannot mix old and new text. DrawChatLine prints the chat's own text and DrawNetMenuText
 * the hint.
 */
#include "frontend/netchatbox.h"

#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "frontend/netmenus.h"
#include "frontend/startup.h"
#include "game/flow/netchat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kClosedHintText = 222;
constexpr int kOpenHintText = 251;
constexpr int kLineX = 83;
constexpr int kInputY = 375;
constexpr int kHintX = 546;
constexpr int kHintY = 391;
constexpr int kFirstLineY = 122;
constexpr int kLineStep = 12;
constexpr int kLeftTop = 0x11;
constexpr int kRightTop = 0x13;

// Flipped on each drawing of the open chat, so the cursor's blink follows the drawing rate.
bool gboCursorShown = false;

// The chat's lines are twelve pixels apart: they are printed in the small fonts, whose lines
// are shorter than that, own lines in white and the others' in yellow.
void DrawChatLine(int x, int y, const char* text, bool highlight, int alignment)
{
    QV_FONT* font = gpFrontendFonts[highlight ? FONT_YELLOW : FONT_WHITE];
    if (font != nullptr && d2d != nullptr)
        QvPrintText(x, y, text, font, &d2d->BackSurface, nullptr, alignment);
}

}  // namespace

void DrawNetChat(QV_MENU* menu)
{
    NET_CHAT_LINE lines[kNetChatLines];
    char input[kNetChatInputChars + 1];
    bool closed = true;
    {
        QvNoInterruptScope section;
        std::copy(std::begin(gaNetChatLines), std::end(gaNetChatLines), lines);
        std::memcpy(input, gszNetChatInput, sizeof input);
        closed = gboNetChatClosed != FALSE;
    }
    // Ends the copy even if all its characters are in use.
    input[kNetChatInputChars] = '\0';
    // Zero when the menu is at rest; during a slide the chat moves with it.
    const int x = gnNetMenuX - kNetMenuRestX;
    if (closed) {
        // The last array entry is the one shown, at the height of the input line.
        DrawChatLine(x + kLineX, kInputY, lines[kNetChatLines - 1].szText, false, kLeftTop);
        DrawNetMenuText(menu, x + kHintX, kHintY, QvGetText(kClosedHintText), QV_MENU_NORMAL, kRightTop);
        return;
    }
    for (int i = 0; i < kNetChatLines; ++i)
        DrawChatLine(x + kLineX, kFirstLineY + kLineStep * i, lines[i].szText, lines[i].uHighlight != 0, kLeftTop);
    gboCursorShown = !gboCursorShown;
    // Room for a full input, the cursor character and the terminator.
    char typing[kNetChatInputChars + 2];
    std::snprintf(typing, sizeof typing, "%s%c", input, gboCursorShown ? '.' : ' ');
    DrawChatLine(x + kLineX, kInputY, typing, false, kLeftTop);
    DrawNetMenuText(menu, x + kHintX, kHintY, QvGetText(kOpenHintText), QV_MENU_NORMAL, kRightTop);
}
