// Real joysticks through SDL: opened as they arrive, each given a joystick id of the system
// joystick interface, and their axes, buttons and hat published once per event pump.
#pragma once

#include <SDL_joystick.h>

union SDL_Event;

void SdlOpenJoysticks();
void SdlCloseJoysticks();
// Device arrivals and removals; other events are ignored.
void SdlJoystickDeviceEvent(const SDL_Event& event);
void SdlPublishJoysticks();
// The open joystick that holds the id, or null.
SDL_Joystick* SdlJoystickOfId(int joystickId);
