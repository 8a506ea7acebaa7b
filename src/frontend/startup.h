// The front end's part of the program's start-up.
#pragma once

// The number of command-line words, kept for the front end.
extern int gnFrontendCommandLineParams;

// Splits the command line into words and logs how many there were.
void ParseFrontendCommandLine(const char* commandLine);
