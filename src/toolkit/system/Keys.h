#pragma once

#include <SDL.h>

#include "toolkit/base/UIDefs.h"

namespace DuiLib::detail {

// Virtual key numbers for SDL's key codes and back; 0 when there is none.
WPARAM VirtualKeyFromSdl(SDL_Keycode key);
SDL_Keycode SdlKeyFromVirtualKey(WPARAM vk);
LPARAM KeyStateFromSdl(Uint16 mod);
Uint16 SdlModFromKeyState(LPARAM keys);

}  // namespace DuiLib::detail
