// The game's home as the program finds it before the game starts. Without a readable home that
// holds the registry file, and the data folder that file names, the game could only wait for a
// disc that never comes; so each missing piece ends the run before it starts, in one line that
// says what is missing and how to make it. A missing save folder is made, as an installer would
// have, so that the settings are not lost at their first save.
#pragma once

#include <cstddef>
#include <string>

// Empty when the home can be used (its save folder made if it was missing); otherwise the line
// to tell the user. The registry's data and settings folders may be at most longestPathValue
// characters long, the most the game reads of a registry value.
std::string HostPrepareHome(std::size_t longestPathValue);
// Makes the save folder under a settings folder named as the game names it ("c:\qvrally\"), as
// an installer would have; false when it is missing and cannot be made.
bool HostMakeSaveFolder(const std::string& settingsFolder);
