/*
 * The program starts in the front end, with no game running.
 */
#include "frontend/handover.h"

std::atomic<BOOL> gboInFrontend{TRUE};
std::atomic<BOOL> gboGoIntoGame{FALSE};
