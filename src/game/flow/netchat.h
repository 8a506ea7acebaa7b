// The network chat: the last twenty lines said in a session, the line being typed, and the keys
// that type it. The front end's staging menu shows it; during a race the game's network code
// adds the lines that arrive, and the end-of-stage network menu shows and types them too.
#pragma once

#include "host/win32/windef.h"

constexpr int kNetChatLines = 20;
constexpr int kNetChatLineSize = 276;
constexpr int kNetChatInputChars = 50;

struct NET_CHAT_LINE {
    char szText[kNetChatLineSize];
    // 1 for a line received from another player, 0 for the local player's own.
    BYTE uHighlight;
};

extern NET_CHAT_LINE gaNetChatLines[kNetChatLines];
extern char gszNetChatInput[kNetChatInputChars + 1];
// The menu keys drive the staging menu while the chat is closed; open, they type.
extern BOOL gboNetChatClosed;

void ClearNetChat();
void AddNetChatLine(const char* text, int highlight);
void AddNetChatChar(char character);
// The local player's line, "name: line", shown unhighlighted and sent to every player; the
// typed line is then empty.
void SendNetChatLine();
// One tick of the typing keys: Return sends, Delete and Backspace remove the last character,
// and space, letters, digits and a little punctuation are typed. Keys held when typing begins
// are ignored until let go.
void NetChatTypingKeys(int key, int shift);
// A key held when typing starts is ignored until none is held: false while that lasts. The
// latch is let go when typing starts again.
bool TakeNetChatLatch();
void ResetNetChatLatch();
