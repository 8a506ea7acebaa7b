// The menu at the end of a network race's stage pages: a chat window with its typing line, and
// buttons; the host also chooses the next country and stage, sends each change to the others,
// and leads everyone on to the next stage or out of the game.
#pragma once

#include <cstdint>

// The five things the menu can point at.
enum NET_MENU_RECORD_ID : std::uint8_t {
    NETMENU_CHAT = 0,
    NETMENU_STAGE = 1,
    NETMENU_COUNTRY = 2,
    NETMENU_QUIT = 3,
    NETMENU_NEXT_STAGE = 4,
};
constexpr int kNetMenuRecords = 5;

struct NetMenuRecord {
    std::uint8_t uId;
    std::int32_t nValue;
    NetMenuRecord* pUp;
    NetMenuRecord* pDown;
    NetMenuRecord* pLeft;
    NetMenuRecord* pRight;
};

extern NetMenuRecord gaNetMenuRecords[kNetMenuRecords];
extern std::uint8_t guNetMenuCurrent;
// 1 while the chat window and the choices show.
extern std::int32_t gnNetMenuPanel;

// Set up with the end-of-stage pages: the chat window empty with the chat line current, and the
// records linked as the machine's part (host or guest) and the stage allow.
void NetEndMenu_Init();
// One tick on its page kind, which it returns.
std::int32_t NetEndMenu_Update(std::int32_t kind);
// The host's choice as its stage-choice message carries it.
void NetEndMenu_TakeChoice(int country, int stage);
void DrawNetEndMenu();

// The countries and stages a network game may go on to: the highest country open at every skill
// level (at least 3), and the number of stages of a country.
int NetHighestCountry();
int NetStagesOfCountry(int country);
