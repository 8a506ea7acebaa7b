// The flags of the hand-over between the front end and the game: the front end's tick clears
// gboInFrontend and raises gboGoIntoGame when play starts; the game lowers gboGoIntoGame and
// raises gboInFrontend again when it returns. They live apart from the frame driver so that the
// game links them without the whole front end.
#pragma once

#include "host/win32/windef.h"

#include <atomic>

extern std::atomic<BOOL> gboInFrontend;
extern std::atomic<BOOL> gboGoIntoGame;
