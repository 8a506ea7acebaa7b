#include "frontend/startup.h"

#include "engine/sys/cmd_line.h"
#include "engine/sys/debug.h"

int gnFrontendCommandLineParams = 0;

void ParseFrontendCommandLine(const char* commandLine)
{
    gnFrontendCommandLineParams = ParseCommandLine(commandLine);
    QvLog(QvFormatString("Found %d Command Line parameters\n", gnFrontendCommandLineParams));
}
