/*
 * Keeps a scrolling list of chat lines and the one line being typed. NetChatTypingKeys turns a key
 * into an edit of gszNetChatInput, and on Return the line is put after the local player's name,
 * added to gaNetChatLines and sent to the others. The latch works apart from this:
 * NetChatTypingKeys does not consult it, so a caller that wants held keys ignored asks
 * TakeNetChatLatch first and calls ResetNetChatLatch when typing starts again.
 */
#include "game/flow/netchat.h"

#include "common/gameinfo.h"
#include "engine/sys/input.h"
#include "engine/sys/play.h"
#include "game/flow/netmsg.h"
#include "host/win32/keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNoKey = -1;

bool gboLatched = false;

int KeyOf(char character)
{
    // VkKeyScanA puts the shift state in the high byte; only the virtual key is compared.
    return VkKeyScanA(character) & 0xFF;
}

// The character a key types while typing, or 0.
char TypedCharacter(int key, int shift)
{
    if (key == VK_SPACE)
        return ' ';
    if (key >= 'A' && key <= 'Z')
        return static_cast<char>(key);
    // Marks are tried before digits, so on a layout where an unshifted mark shares a digit key,
    // the mark wins.
    const char* punctuation = shift ? ":?!()" : ".,'";
    for (const char* c = punctuation; *c != '\0'; ++c) {
        if (key == KeyOf(*c))
            return *c;
    }
    if (!shift && key >= '0' && key <= '9')
        return static_cast<char>(key);
    return 0;
}

void FormatOwnLine(char* line, int size)
{
    const char* name = pGameInfo->aPlayers[0].szName;
    std::snprintf(line, static_cast<std::size_t>(size), "%.*s: %s", kPlayerNameSize - 1, name, gszNetChatInput);
}

}  // namespace

NET_CHAT_LINE gaNetChatLines[kNetChatLines] = {};
char gszNetChatInput[kNetChatInputChars + 1] = {};
BOOL gboNetChatClosed = TRUE;

void ClearNetChat()
{
    for (NET_CHAT_LINE& line : gaNetChatLines)
        line = NET_CHAT_LINE{};
    gszNetChatInput[0] = '\0';
}

void AddNetChatLine(const char* text, int highlight)
{
    std::copy(std::begin(gaNetChatLines) + 1, std::end(gaNetChatLines), std::begin(gaNetChatLines));
    NET_CHAT_LINE& last = gaNetChatLines[kNetChatLines - 1];
    std::snprintf(last.szText, sizeof last.szText, "%.*s", kNetChatLineSize - 1, text != nullptr ? text : "");
    last.uHighlight = static_cast<BYTE>(highlight != 0);
}

void AddNetChatChar(char character)
{
    const std::size_t length = std::strlen(gszNetChatInput);
    if (length >= kNetChatInputChars)
        return;
    gszNetChatInput[length] = character;
    gszNetChatInput[length + 1] = '\0';
}

void SendNetChatLine()
{
    // NetMsg_Read drops a message that is not exactly its type's size, so the whole record is
    // sent, however short the text.
    NetChatMsg message{NET_MSG_CHAT, {}};
    FormatOwnLine(message.szText, sizeof message.szText);
    SendData(&message, sizeof message, QV_SEND_GUARANTEED, NET_TO_ALL);
    gszNetChatInput[0] = '\0';
}

void NetChatTypingKeys(int key, int shift)
{
    if (key == VK_RETURN) {
        // An empty line says nothing: it is neither shown nor sent.
        if (gszNetChatInput[0] == '\0')
            return;
        char line[kNetChatLineSize];
        // The copy is made before SendNetChatLine empties the typed line.
        FormatOwnLine(line, sizeof line);
        AddNetChatLine(line, 0);
        SendNetChatLine();
        return;
    }
    if (key == VK_DELETE || key == VK_BACK) {
        const std::size_t length = std::strlen(gszNetChatInput);
        if (length > 0)
            gszNetChatInput[length - 1] = '\0';
        return;
    }
    if (const char character = TypedCharacter(key, shift))
        AddNetChatChar(character);
}

bool TakeNetChatLatch()
{
    // Once set, the latch stays set until it is reset, so later key presses are let through.
    if (!gboLatched && QvGetPressedKey(nullptr) != kNoKey)
        return false;
    gboLatched = true;
    return true;
}

void ResetNetChatLatch()
{
    gboLatched = false;
}
