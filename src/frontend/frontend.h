// The front end's frame driver, called once per pass of the message loop while the program is
// active.
#pragma once

int FrontendFrame();
