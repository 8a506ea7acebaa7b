// The network link's send that the game flow makes, under its own name and signature. The link
// is not built yet: its definition here is a stand-in.
#pragma once

#include "host/win32/windef.h"

// Delivery flags of SendData: guaranteed, and guaranteed with high priority.
constexpr DWORD QV_SEND_GUARANTEED = 1;
constexpr DWORD QV_SEND_GUARANTEED_HIGH_PRIORITY = 3;

// Sends the buffer to one player by its DirectPlay id, or to every other player with id 0.
BOOL SendData(const void* buffer, DWORD size, DWORD flags, DWORD to);
