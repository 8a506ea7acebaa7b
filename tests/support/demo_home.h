// The demo home for a test: every file the data generator writes for the game.
#pragma once

#include <string>

// Writes the demo home into the folder: a copy of the one the test run wrote once before its
// tests (far quicker than writing it again, above all under the sanitizers), or, for a test
// program run on its own, the home written anew. False when it could not be written.
bool WriteTestDemoHome(const std::string& folder);
// Copies the shared home in that folder while it is whole, from its mark written last to its
// removal (support/shared_home.sh); false when it is not, or went or changed during the copy.
bool TakeSharedDemoHome(const std::string& shared, const std::string& folder);
// Writes the demo home into the folder anew, in this program: every file mkdata writes.
bool WriteDemoHomeHere(const std::string& folder);
