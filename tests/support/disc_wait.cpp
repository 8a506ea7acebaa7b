/*
 * Makes a wait for the disc fail the test with an exception; a GameDiscPrompt swaps in another
 * prompt for its lifetime, and its destructor sets the failing one again, not whichever was set
 * before.
 */
#include "support/disc_wait.h"

#include "engine/sys/file.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

void FailAtTheDiscWait()
{
    const char* home = std::getenv("QV_HOME");
    throw std::runtime_error(std::string("the test waits for the game's disc, which its home (") +
                             (home != nullptr ? home : "QV_HOME unset") +
                             ") lacks: a home copied half-made, or a test that meant to wait without a GameDiscPrompt");
}

GameDiscPrompt::GameDiscPrompt(void (*prompt)())
{
    QvSetInsertCdPromptHook(prompt);
}

GameDiscPrompt::~GameDiscPrompt()
{
    QvSetInsertCdPromptHook(FailAtTheDiscWait);
}
