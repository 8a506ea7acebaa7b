/*
 * Defines the two shared flags, both FALSE at start, one atomic.
 */
#include "common/engine_services.h"

BOOL boThisIsPodiumStage = FALSE;
std::atomic<BOOL> gboInRallySchool{FALSE};
