// The wait for the game's disc in the test programs. A test whose home lacks the disc would wait
// there for an Escape that nobody presses: the test programs' prompt fails the test at once
// instead, with a message. A test that means to meet the wait, and ends it itself (a scripted
// Escape or quit, a disc put in by its prompt), keeps a GameDiscPrompt while it waits.
#pragma once

#include "engine/sys/cdprompt.h"

// The prompt the test programs join the file layer to: throws, naming the home.
void FailAtTheDiscWait();

// For its life the wait shows the given prompt, by default the game's own.
class GameDiscPrompt {
public:
    explicit GameDiscPrompt(void (*prompt)() = ShowInsertCdPrompt);
    ~GameDiscPrompt();
    GameDiscPrompt(const GameDiscPrompt&) = delete;
    GameDiscPrompt& operator=(const GameDiscPrompt&) = delete;
};
