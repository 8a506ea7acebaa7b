// The program's command line, split once at start-up into at most five words handed out by
// number.
#pragma once

#include "host/win32/windef.h"

constexpr int MAX_PARAMS = 5;

extern int gnNumCommandLineParams;

// Returns the number of words; an empty command line switches the log off.
int ParseCommandLine(const char* commandLine);
// Returns word n, or none.
const char* GetCommandLineParameter(unsigned index);
BOOL FreeCommandLine();
